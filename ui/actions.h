// Menu actions and ROM intake: what the menus, the main loop and the test script do to the
// application state, and the hand-over of the open-file dialog's answer to the main thread.
#pragma once
#include <atomic>
#include <mutex>
#include <string>

struct SDL_Window;

// The launcher's main window, set by the main function once it exists (null before): the
// window the full-screen flip and the open-file dialog act on.
extern SDL_Window* main_window;

// Guards pending_path and the dialog callback's clearing of dialog_open.
extern std::mutex ui_mutex;
// The path chosen in the dialog, waiting for the main thread; empty when nothing waits.
extern std::string pending_path;
// An open-file dialog is showing; a second one is not opened.
extern std::atomic<bool> dialog_open;
// Menu clock times (ui_clock() seconds): end of the "ROM verified!" flash on the first-run card
// (0 when none is running) and end of the in-game hint.
extern float verified_until;
extern float hint_until;

// The menus' clock: SDL_GetTicks() milliseconds as a 32-bit float divided by 1000.
float ui_clock();

// Starts the emulator if it does not run yet (a failure goes to app_state.fatal_error and
// changes nothing else), then shows the game unpaused with no panel.
void ui_play();
// Closes the reset popup, else the panel, else flips the pause on the game screen.
void ui_back();
// Flips the main window between full screen and windowed (following its actual flags), stores
// the new state in Settings.fullscreen and saves the settings.
void toggle_fullscreen();
// Offers a ROM file (command line, dropped file); null is ignored.
void ui_take_rom_path(const char* path);
// Opens the open-file dialog unless one is already showing.
void ui_open_file_dialog();
// The dialog's answer, possibly on another thread: `files` is null on error, empty when cancelled.
void file_dialog_callback(void* userdata, const char* const* files, int filter);
// Installs a ROM file unless a game was started in this run; the outcome lands in app_state
// (install_error, screen) and verified_until.
void rom_install_from_path(const std::string& path);
// Main thread, at the start of each menu frame: installs a path the dialog left in pending_path,
// holding ui_mutex for the whole installation.
void ui_take_pending_path();
