// The open-file dialog's shared core (dialog_core.cpp): the request copied for the worker, the
// registry of dialogs under way, the worker thread and the shut-down. Each platform's file
// (dialog.cpp, dialog_win.cpp) adds only how a dialog is shown, answered and asked to close.
#pragma once
#include <functional>
#include <string>
#include <vector>

struct SDL_Window;

// One filter as the worker gets it: the name shown and its globs ("*.nes", "*.zip"; "*" for all).
struct DialogFilter {
    std::string name;
    std::vector<std::string> globs;
};

// Everything a worker reads, copied when the dialog is asked for.
struct DialogRequest {
    std::vector<DialogFilter> filters;  // those with at least one glob, in the caller's order
    std::string location;               // UTF-8; empty: the system chooses
    bool many = false;
    void* parent = nullptr;             // the parent window's system handle, or null
};

enum class DialogOutcome { kFailed, kCancelled, kChosen };

// "nes;zip" -> {"*.nes", "*.zip"}; "*" -> {"*"}; empty entries are dropped, null gives none.
std::vector<std::string> dialog_globs(const char* pattern);
// The parts with `sep` between them.
std::string dialog_join(const std::vector<std::string>& parts, const char* sep);

// [SECTION] The core, for the platform's file

// What a platform lists while its dialog shows, so that the shut-down can ask it to close; each
// platform's file defines it. The worker owns it.
struct DialogShown;
enum class DialogStart { kStarted, kNotStarted, kClosing };
// Calls `start` and, when it succeeds, lists `shown`, both under the registry's lock, so that a
// shut-down meanwhile either finds the dialog or forbids it (kClosing: `start` is not called).
DialogStart dialog_start_listed(DialogShown* shown, const std::function<bool()>& start);
// Takes `shown` off the list; before what it names is freed, so no close request reaches it after.
void dialog_unlist(DialogShown* shown);

// [SECTION] What each platform's file provides

// The system handle of `window` for DialogRequest::parent, on the caller's thread; null for none.
void* dialog_parent_handle(SDL_Window* window);
// Shows the dialog on the calling worker thread and waits for its answer: the chosen paths
// (UTF-8) and the chosen filter's index, left at -1 when the system does not say.
DialogOutcome dialog_show(const DialogRequest& request, std::vector<std::string>* paths, int* filter);
// Asks one listed dialog to close, under the registry's lock; asked again every 100 ms until its
// worker has called back or the shut-down stops waiting.
void dialog_ask_to_close(DialogShown* shown);
