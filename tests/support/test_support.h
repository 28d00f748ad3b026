// Shared test fixtures: a temporary folder that SDL uses as the preferences folder, and on POSIX
// an X server of a test's own.
#pragma once
#ifndef _WIN32
#include <sys/types.h>
#endif

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>

// A fresh folder under the system's temporary folder, removed with everything in it on destruction.
// On POSIX it lies in a folder of the process's own, which is removed when the process ends, even
// when it is killed.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string path;  // with a trailing '/'
};

// Points XDG_DATA_HOME (SDL's preferences root on Linux) at `dir`, so pref_path() resolves to
// dir + "TERVIK/The Vigil of Embers/". Call before the first pref_path() of the process. On Windows
// it does nothing: the preferences folder stays under %APPDATA% (tests using it run one at a time).
void set_pref_root(const std::string& dir);
// Sets an environment variable of this process (setenv, or _putenv_s on Windows).
void set_env(const char* name, const char* value);

// The paths below are UTF-8 on every system (on Windows too).

std::vector<uint8_t> slurp(const std::string& path);  // empty when missing
void spit(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
// Runs `call` and answers whether it returned within a few seconds. If it did not, it is taken
// to be waiting on the FIFO `fifo`, which is then opened for writing once so that the call ends.
bool returns_promptly(const std::function<void()>& call, const std::string& fifo);
// POSIX: writes an executable shell script `dir` + `name` that writes its pid to a file, then waits
// `seconds` (a stand-in for a dialog program that stays open). Returns the pid file's path.
std::string write_waiting_program(const std::string& dir, const std::string& name, int seconds);
// The pid the file at `path` holds; 0 when there is none.
int read_pid(const std::string& path);
// POSIX: what may stand in a file's place but is no regular file, made in `dir` under names that
// end in `suffix`: a FIFO (first, for returns_promptly), a folder, a link to /dev/null, and
// /proc/self/mem (a regular file whose first read fails). Empty when one could not be made.
std::vector<std::string> make_irregular_files(const std::string& dir, const std::string& suffix);

#ifndef _WIN32
// An X server of a test's own (Xvfb), so that focus, pointer, keyboard and clipboard belong to one
// test: without a window manager every new window takes the focus, so keys typed on a shared
// display land in whichever test opened a window last. `xresources` (e.g. "Xft.dpi: 192") is
// loaded into its resource database, as a desktop does. Without `key_repeat` a key held down
// stays one press, however slowly the frames come. The server ends with the test process, even
// when that is killed.
struct VirtualDisplay {
    explicit VirtualDisplay(const std::string& screen = "1280x1024x24", int dpi = 0,
                            const std::string& xresources = "", bool key_repeat = true);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    bool ok() const { return !name.empty(); }
    // Runs xdotool on this display; true when every command of the chain ran. `out` gets its
    // standard output without the last line break.
    bool xdotool(const std::string& args, std::string* out = nullptr) const;
    std::string name;  // ":N", empty when the server did not start
    pid_t pid = -1;
};

// Runs a shell command with DISPLAY set to `display`, bounded in time; returns its standard output.
// `status` gets its exit code (-1 when it did not end normally).
std::string run_on_display(const std::string& display, const std::string& command, int* status = nullptr);

// The full path of a program on PATH, or empty.
std::string on_path(const std::string& name);
// Answers the dialog window of X class `window_class` on `display` with one `key` (an xdotool key
// name): waits for the window itself (--sync), gives it the focus and presses the key, again while
// no answer comes, up to three times: a key that came before the dialog had read its folder may go
// unheeded, as a person's would. `answered(seconds)` waits up to that long for the answer; without
// it, the answer is the window leaving the screen. False, with a failure added, when none came: the
// window is then killed (a leftover dialog would hold the test's output open).
bool answer_dialog(const VirtualDisplay& display, const std::string& window_class, const std::string& key,
                   const std::function<bool(int seconds)>& answered = {});
#endif

// Attaches a virtual SDL game controller with every standard button and axis and opens it.
// `index` gets its device index (for SDL_JoystickDetachVirtual); null when SDL refuses.
SDL_GameController* open_virtual_gamepad(int& index);
