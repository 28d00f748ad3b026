// The application state the menus, the test mode and the main loop share.
#pragma once
#include <cstdint>
#include <string>

enum Screen : int32_t { SCREEN_FIRST_RUN = 0, SCREEN_HOME = 1, SCREEN_GAME = 2 };
enum Panel : int32_t { PANEL_NONE = 0, PANEL_CONTROLS = 1, PANEL_VIDEO_SOUND = 2 };

struct PlayState {
    bool paused = false;         // the pause menu is up
    bool started = false;        // a game was started in this run; never cleared
    bool reset_confirm = false;  // the reset confirmation popup is open
    bool quit = false;           // the main loop ends after this iteration
};

struct AppState {
    Screen screen = SCREEN_FIRST_RUN;
    Panel panel = PANEL_NONE;
    PlayState play;
    std::string install_error;  // last ROM installation failure (first-run card)
    std::string fatal_error;    // emulator start failure (error popup while not empty)
    bool focused = true;        // the window has focus; stays true in test mode
};

// Main thread only.
extern AppState app_state;
