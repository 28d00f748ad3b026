// The open-file dialog, on a worker thread: on Windows the system's common item dialog; elsewhere
// zenity, or else kdialog, run as a child process.
#pragma once

struct SDL_Window;

// One filter: a name shown to the player and a pattern list such as "nes;zip" or "*".
struct PlatformDialogFilter {
    const char* name;
    const char* pattern;
};

// `files` is a null-terminated list of UTF-8 paths: null after an error (no dialog program found,
// it failed), an empty list (first entry null) when the player cancelled. The list lives only for
// the duration of the call. The callback may run on another thread.
typedef void (*PlatformDialogCallback)(void* userdata, const char* const* files, int filter);

// Shows the dialog asynchronously and returns at once. `filters` must stay valid until the callback.
// `window` (may be null) is the dialog's parent where the system has one: on Windows the dialog
// stays above it and gets no taskbar button of its own.
void platform_show_open_file_dialog(PlatformDialogCallback callback, void* userdata, SDL_Window* window,
                                    const PlatformDialogFilter* filters, int nfilters,
                                    const char* default_location, bool allow_many);
// Shut-down: ends every dialog (program) still showing, so that no dialog outlives the launcher,
// and waits (up to 2 s) for their callbacks, which get the error answer (a null list).
void platform_close_file_dialogs();

