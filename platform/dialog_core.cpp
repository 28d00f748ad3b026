// The open-file dialog's shared core: the request copied for a detached worker thread, the
// registry of dialogs under way and the shut-down that closes them. How a dialog is shown and
// closed is the platform's (dialog.cpp: zenity or kdialog; dialog_win.cpp: IFileOpenDialog).
//
// [SECTION] Filter patterns
// [SECTION] Registry
// [SECTION] Worker
// [SECTION] Entry points
#include "platform/dialog_core.h"

#include "platform/dialog.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

// [SECTION] Filter patterns

std::vector<std::string> dialog_globs(const char* pattern) {
    std::vector<std::string> globs;
    const std::string p = pattern ? pattern : "";
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(';', start);
        if (end == std::string::npos) end = p.size();
        const std::string ext = p.substr(start, end - start);
        if (ext == "*") globs.push_back("*");
        else if (!ext.empty()) globs.push_back("*." + ext);
        start = end + 1;
    }
    return globs;
}

std::string dialog_join(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); i++) out += (i ? sep : "") + parts[i];
    return out;
}

// [SECTION] Registry

namespace {

// The dialogs under way, for the shut-down. Never destroyed: a worker may outlive static data.
struct Running {
    std::mutex m;
    std::condition_variable cv;
    std::vector<DialogShown*> shown;  // dialogs showing, each until its worker unlists it
    int workers = 0;                  // workers that have not called back yet
    bool closing = false;             // no further dialog is shown; those showing answer with an error
};
Running& running() {
    static Running* r = new Running;
    return *r;
}

}  // namespace

DialogStart dialog_start_listed(DialogShown* shown, const std::function<bool()>& start) {
    Running& r = running();
    std::lock_guard<std::mutex> hold(r.m);
    if (r.closing) return DialogStart::kClosing;
    if (!start()) return DialogStart::kNotStarted;
    r.shown.push_back(shown);
    return DialogStart::kStarted;
}

void dialog_unlist(DialogShown* shown) {
    Running& r = running();
    std::lock_guard<std::mutex> hold(r.m);
    r.shown.erase(std::remove(r.shown.begin(), r.shown.end(), shown), r.shown.end());
}

// [SECTION] Worker

namespace {

void dialog_thread(PlatformDialogCallback callback, void* userdata, DialogRequest request) {
    std::vector<std::string> paths;
    int filter = -1;
    DialogOutcome outcome = dialog_show(request, &paths, &filter);
    Running& r = running();
    {
        std::lock_guard<std::mutex> hold(r.m);
        if (r.closing) outcome = DialogOutcome::kFailed;  // closed by the shut-down, not by the player
    }
    std::vector<const char*> list;
    if (outcome == DialogOutcome::kChosen)
        for (const std::string& path : paths) list.push_back(path.c_str());
    list.push_back(nullptr);
    callback(userdata, outcome == DialogOutcome::kFailed ? nullptr : list.data(), filter);
    std::lock_guard<std::mutex> hold(r.m);
    r.workers--;
    r.cv.notify_all();
}

}  // namespace

// [SECTION] Entry points

void platform_show_open_file_dialog(PlatformDialogCallback callback, void* userdata, SDL_Window* window,
                                    const PlatformDialogFilter* filters, int nfilters,
                                    const char* default_location, bool allow_many) {
    if (!callback) return;
    // Copied now, so the worker never reads the caller's memory.
    DialogRequest request;
    for (int i = 0; filters && i < nfilters; i++) {
        DialogFilter f;
        f.name = filters[i].name ? filters[i].name : "";
        f.globs = dialog_globs(filters[i].pattern);
        if (!f.globs.empty()) request.filters.push_back(f);
    }
    request.location = default_location ? default_location : "";
    request.many = allow_many;
    request.parent = window ? dialog_parent_handle(window) : nullptr;
    Running& r = running();
    {
        std::lock_guard<std::mutex> hold(r.m);
        r.workers++;
    }
    // Detached: the dialog may outlive every caller's frame; it owns all it touches but the callback.
    try {
        std::thread(dialog_thread, callback, userdata, std::move(request)).detach();
    } catch (const std::system_error&) {
        {
            std::lock_guard<std::mutex> hold(r.m);
            r.workers--;
        }
        callback(userdata, nullptr, -1);  // no thread to run it on: an error like any other
    }
}

void platform_close_file_dialogs() {
    Running& r = running();
    std::unique_lock<std::mutex> hold(r.m);
    r.closing = true;
    // Each dialog showing is asked to close, again every 100 ms, as one may still be coming up.
    // Its worker then calls back; a dialog slow to go is not waited for beyond 2 s.
    for (int i = 0; i < 20 && r.workers > 0; i++) {
        for (DialogShown* shown : r.shown) dialog_ask_to_close(shown);
        r.cv.wait_for(hold, std::chrono::milliseconds(100), [&] { return r.workers == 0; });
    }
    r.closing = r.workers > 0;  // a worker still under way shows no second dialog
}
