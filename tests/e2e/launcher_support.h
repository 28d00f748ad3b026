// Running the built launcher as a child process in a temporary home, and reading what it leaves
// behind (screenshots, config.ini, the preferences folder).
#pragma once
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

// One launcher process: its arguments (after the program name), environment changes on top of
// the test's own environment, and its working folder.
struct LauncherRun {
    std::string exe;  // empty: launcher_path()
    std::vector<std::string> args;
    std::map<std::string, std::string> env;  // set
    std::vector<std::string> unset;          // removed
    std::string cwd;                         // empty: the test's own
    std::string output;                      // a file for stdout and stderr; empty: the test's own
};

// A temporary home for launcher runs: XDG_* folders, the screenshot folder "shots/".
struct LauncherHome {
    TempDir dir;
    std::string pref() const;   // the launcher's preferences folder (created)
    std::string shots() const;  // the screenshot folder (created)
    // The environment of a test-mode run with `script` and screenshots into shots().
    LauncherRun run(const std::string& script, const std::vector<std::string>& args = {}) const;
    // Copies the preferences folder of an installed game (see installed_pref) into pref().
    void install() const;
};

// Path of the built launcher and of the stand-in base ROM the player would offer.
std::string launcher_path();
std::string standin_base_rom();

// Starts the launcher; returns its pid (fails the test on error).
pid_t launcher_spawn(const LauncherRun& run);
// Waits up to timeout_ms for the process: its exit code, 128 + signal, or -1 after a timeout (the
// process and everything it started are then killed, unless `kill_on_timeout` is false) or for
// a pid that fork did not give.
int launcher_wait(pid_t pid, int timeout_ms, bool kill_on_timeout = true);
int launcher_run(const LauncherRun& run, int timeout_ms = 60000);

// A preferences folder with the stand-in game installed and its title music recorded, made once
// per test process by a launcher run with the base ROM as its first argument.
const std::string& installed_pref();

// A screenshot read back through SDL's BMP reader, as RGBA bytes, top row first.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    bool ok() const { return width > 0 && height > 0; }
    const uint8_t* at(int x, int y) const { return &rgba[((size_t)y * width + x) * 4]; }
};
Shot load_shot(const std::string& path);

// The pixel of the game picture at frame coordinates (fx, fy) of a 256 x 224 frame drawn with the
// default settings into a window of the shot's size.
const uint8_t* game_pixel(const Shot& shot, double fx, double fy);
// One of the stand-in core's 16 joypad boxes (lit white while its button is held).
bool pad_box_lit(const Shot& shot, int id);
bool pad_box_dark(const Shot& shot, int id);

// The value of `key` in an ini text ("" when absent).
std::string ini_value(const std::string& text, const std::string& key);
std::string read_text(const std::string& path);
// Polls until `pred` holds or timeout_ms passes; returns the last result.
template <typename Pred>
bool wait_until(Pred pred, int timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= end) return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
