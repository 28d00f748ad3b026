// Menu actions and ROM intake: start or continue the game, go back, flip full screen, and take in
// a ROM offered by the command line, a dropped file or the open-file dialog. The dialog may
// answer on another thread; its path waits in pending_path until the next menu frame.
#include "ui/actions.h"

#include <SDL.h>

#include "app/app_state.h"
#include "app/settings.h"
#include "emu/emu.h"
#include "platform/dialog.h"
#include "rom/rom.h"

SDL_Window* main_window = nullptr;
std::mutex ui_mutex;
std::string pending_path;
std::atomic<bool> dialog_open{false};
float verified_until = 0.0f;
float hint_until = 0.0f;

namespace {

const float kHintSeconds = 4.5f;
const float kVerifiedSeconds = 0.9f;

// Must stay valid until the dialog's callback: static storage.
const PlatformDialogFilter kRomFilters[] = {
    {"ROM (.nes, .zip)", "nes;zip"},
    {"*", "*"},
};

}  // namespace

float ui_clock() { return (float)SDL_GetTicks64() / 1000.0f; }

void ui_play() {
    if (!emu_is_running()) {
        std::string error;
        if (!emu_start(error)) {
            app_state.fatal_error = error;
            return;
        }
        app_state.play.started = true;
        hint_until = ui_clock() + kHintSeconds;
    }
    app_state.play.paused = false;
    app_state.screen = SCREEN_GAME;
    app_state.panel = PANEL_NONE;
}

void ui_back() {
    if (app_state.play.reset_confirm) {
        app_state.play.reset_confirm = false;
    } else if (app_state.panel != PANEL_NONE) {
        app_state.panel = PANEL_NONE;
    } else if (app_state.screen == SCREEN_GAME) {
        app_state.play.paused = !app_state.play.paused;
    }
}

void toggle_fullscreen() {
    // Follows the window's actual state, which the system may have changed behind the setting.
    const bool to_fullscreen =
        main_window == nullptr || (SDL_GetWindowFlags(main_window) & SDL_WINDOW_FULLSCREEN) == 0;
    Settings.fullscreen = to_fullscreen;
    if (main_window != nullptr) SDL_SetWindowFullscreen(main_window, to_fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    settings_save(Settings);
}

void ui_take_rom_path(const char* path) {
    if (path == nullptr) return;
    rom_install_from_path(std::string(path));
}

void ui_open_file_dialog() {
    bool expected = false;
    if (!dialog_open.compare_exchange_strong(expected, true)) return;  // one dialog at a time
    platform_show_open_file_dialog(file_dialog_callback, nullptr, main_window, kRomFilters, 2, nullptr, false);
}

void file_dialog_callback(void* /*userdata*/, const char* const* files, int /*filter*/) {
    std::lock_guard<std::mutex> lock(ui_mutex);
    dialog_open = false;
    if (files != nullptr && files[0] != nullptr) pending_path = files[0];
}

void ui_take_pending_path() {
    // The installation runs with the mutex held, so a callback arriving meanwhile waits.
    std::lock_guard<std::mutex> lock(ui_mutex);
    if (pending_path.empty()) return;
    const std::string path = pending_path;
    pending_path.clear();
    rom_install_from_path(path);
}

void rom_install_from_path(const std::string& path) {
    if (app_state.play.started) return;  // once a game ran in this run, offered ROMs are ignored
    std::string error;
    if (rom_install_from_file(path, error)) {
        app_state.install_error.clear();
        if (app_state.screen == SCREEN_FIRST_RUN) {
            verified_until = ui_clock() + kVerifiedSeconds;
        } else {
            app_state.screen = SCREEN_HOME;
        }
    } else {
        app_state.install_error = error;
        app_state.screen = SCREEN_FIRST_RUN;
    }
}
