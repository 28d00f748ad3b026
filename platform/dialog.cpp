// The open-file dialog: zenity, or else kdialog, found on PATH and run as a child process (from an
// argument list, never a shell) on a worker thread, whose answer goes to the caller's callback.
#include "platform/dialog.h"

#include "platform/process.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The dialogs under way, for the shut-down. Never destroyed: a worker may outlive static data.
struct Running {
    std::mutex m;
    std::condition_variable cv;
    std::vector<PlatformProcess*> programs;  // started, not yet ended (never reaped while listed)
    int workers = 0;                         // workers that have not called back yet
    bool closing = false;                    // no further program is started
};
Running& running() {
    static Running* r = new Running;
    return *r;
}

struct Filter {
    std::string name;
    std::vector<std::string> globs;  // "*.nes", "*.zip"; "*" for everything
};

// "nes;zip" -> {"*.nes", "*.zip"}; "*" -> {"*"}.
std::vector<std::string> globs_of(const char* pattern) {
    std::vector<std::string> globs;
    std::string p = pattern ? pattern : "";
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(';', start);
        if (end == std::string::npos) end = p.size();
        std::string ext = p.substr(start, end - start);
        if (ext == "*") globs.push_back("*");
        else if (!ext.empty()) globs.push_back("*." + ext);
        start = end + 1;
    }
    return globs;
}

std::string join(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); i++) out += (i ? sep : "") + parts[i];
    return out;
}

std::vector<std::string> zenity_args(const std::vector<Filter>& filters, const std::string& location, bool many) {
    std::vector<std::string> args = {"zenity", "--file-selection"};
    if (many) {
        args.push_back("--multiple");
        args.push_back("--separator=\n");
    }
    if (!location.empty()) args.push_back("--filename=" + location);
    for (const Filter& f : filters) args.push_back("--file-filter=" + f.name + " | " + join(f.globs, " "));
    return args;
}

// kdialog's filter is one text, a line per filter: "*.nes *.zip|ROM (.nes, .zip)".
std::vector<std::string> kdialog_args(const std::vector<Filter>& filters, const std::string& location, bool many) {
    std::vector<std::string> args = {"kdialog", "--getopenfilename", location.empty() ? "." : location};
    std::vector<std::string> lines;
    for (const Filter& f : filters) lines.push_back(join(f.globs, " ") + "|" + f.name);
    if (!lines.empty()) args.push_back(join(lines, "\n"));
    if (many) {
        args.push_back("--multiple");
        args.push_back("--separate-output");
    }
    return args;
}

// The answer, one path per line; the last line break is not part of the last path.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> paths;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) paths.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return paths;
}

enum class Outcome { kNoProgram, kFailed, kCancelled, kChosen };

// Runs one dialog program to its end. Exit 0 gives the paths, exit 1 is a cancel.
Outcome run_dialog(const std::vector<std::string>& args, bool many, std::vector<std::string>* paths) {
    Running& r = running();
    PlatformProcess* p = nullptr;
    {
        // Started and listed in one step, so a shut-down meanwhile either finds it or forbids it.
        std::lock_guard<std::mutex> hold(r.m);
        if (r.closing) return Outcome::kFailed;
        p = platform_process_spawn(args, true);
        if (!p) return Outcome::kNoProgram;
        r.programs.push_back(p);
    }
    std::string answer = platform_process_read_stdout(p);
    {
        // Off the list before it is reaped: a kill must never reach a pid used again.
        std::lock_guard<std::mutex> hold(r.m);
        r.programs.erase(std::find(r.programs.begin(), r.programs.end(), p));
    }
    int code = -1;
    platform_process_wait(p, true, &code);
    platform_process_destroy(p);
    if (code == 1) return Outcome::kCancelled;
    if (code != 0) return Outcome::kFailed;
    if (many) {
        *paths = split_lines(answer);
    } else {
        // One path: the whole answer but its final line break, as a file name may hold one.
        if (!answer.empty() && answer.back() == '\n') answer.pop_back();
        paths->assign(answer.empty() ? 0 : 1, answer);
    }
    return paths->empty() ? Outcome::kCancelled : Outcome::kChosen;
}

void dialog_thread(PlatformDialogCallback callback, void* userdata, std::vector<Filter> filters,
                   std::string location, bool many) {
    std::vector<std::string> paths;
    Outcome outcome = run_dialog(zenity_args(filters, location, many), many, &paths);
    if (outcome == Outcome::kNoProgram) outcome = run_dialog(kdialog_args(filters, location, many), many, &paths);

    std::vector<const char*> list;
    for (const std::string& path : paths) list.push_back(path.c_str());
    list.push_back(nullptr);
    bool error = outcome == Outcome::kNoProgram || outcome == Outcome::kFailed;
    if (outcome == Outcome::kCancelled) list.assign(1, nullptr);
    // The chosen filter is not reported by either program.
    callback(userdata, error ? nullptr : list.data(), -1);
    Running& r = running();
    std::lock_guard<std::mutex> hold(r.m);
    r.workers--;
    r.cv.notify_all();
}

}  // namespace

void platform_show_open_file_dialog(PlatformDialogCallback callback, void* userdata,
                                    const PlatformDialogFilter* filters, int nfilters,
                                    const char* default_location, bool allow_many) {
    if (!callback) return;
    // Copied now, so the worker never reads the caller's memory.
    std::vector<Filter> copies;
    for (int i = 0; filters && i < nfilters; i++) {
        Filter f;
        f.name = filters[i].name ? filters[i].name : "";
        f.globs = globs_of(filters[i].pattern);
        if (!f.globs.empty()) copies.push_back(f);
    }
    std::string location = default_location ? default_location : "";
    Running& r = running();
    {
        std::lock_guard<std::mutex> hold(r.m);
        r.workers++;
    }
    // Detached: the dialog may outlive every caller's frame; it owns all it touches but the callback.
    try {
        std::thread(dialog_thread, callback, userdata, std::move(copies), std::move(location), allow_many).detach();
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
    for (PlatformProcess* p : r.programs) platform_process_kill(p);
    // Each worker then reaps its program and calls back; a program slow to end is not waited for.
    r.cv.wait_for(hold, std::chrono::seconds(2), [&] { return r.workers == 0; });
    r.closing = r.workers > 0;  // a worker still under way starts no second program
}
