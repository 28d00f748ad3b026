// Shared test fixtures: a temporary folder that SDL uses as the preferences folder.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>

// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;  // with a trailing '/'
};

// Points XDG_DATA_HOME (SDL's preferences root on Linux) at `dir`, so pref_path() resolves to
// dir + "TERVIK/The Vigil of Embers/". Call before the first pref_path() of the process.
void set_pref_root(const std::string& dir);

std::vector<uint8_t> slurp(const std::string& path);  // empty when missing
void spit(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
// Runs `call` and answers whether it returned within a few seconds. If it did not, it is taken
// to be waiting on the FIFO `fifo`, which is then opened for writing once so that the call ends.
bool returns_promptly(const std::function<void()>& call, const std::string& fifo);

// Attaches a virtual SDL game controller with every standard button and axis and opens it.
// `index` gets its device index (for SDL_JoystickDetachVirtual); null when SDL refuses.
SDL_GameController* open_virtual_gamepad(int& index);
