// The open-file dialog: zenity, or else kdialog, found on PATH and run as a child process (from an
// argument list, never a shell) on the core's worker thread (dialog_core.cpp); its exit code and
// output are the answer.
#include "platform/dialog_core.h"

#include "platform/process.h"

#include <string>
#include <vector>

// A dialog program under way: killed by the shut-down, never reaped while listed.
struct DialogShown {
    PlatformProcess* program = nullptr;
};

namespace {

std::vector<std::string> zenity_args(const DialogRequest& request) {
    std::vector<std::string> args = {"zenity", "--file-selection"};
    if (request.many) {
        args.push_back("--multiple");
        args.push_back("--separator=\n");
    }
    if (!request.location.empty()) args.push_back("--filename=" + request.location);
    for (const DialogFilter& f : request.filters)
        args.push_back("--file-filter=" + f.name + " | " + dialog_join(f.globs, " "));
    return args;
}

// kdialog's filter is one text, a line per filter: "*.nes *.zip|ROM (.nes, .zip)".
std::vector<std::string> kdialog_args(const DialogRequest& request) {
    std::vector<std::string> args = {"kdialog", "--getopenfilename",
                                     request.location.empty() ? "." : request.location};
    std::vector<std::string> lines;
    for (const DialogFilter& f : request.filters) lines.push_back(dialog_join(f.globs, " ") + "|" + f.name);
    if (!lines.empty()) args.push_back(dialog_join(lines, "\n"));
    if (request.many) {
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

// Runs one dialog program to its end. Exit 0 gives the paths, exit 1 is a cancel. False (and the
// outcome untouched) when the program could not be started.
bool run_program(const std::vector<std::string>& args, bool many, std::vector<std::string>* paths,
                 DialogOutcome* outcome) {
    DialogShown shown;
    const DialogStart start = dialog_start_listed(&shown, [&] {
        shown.program = platform_process_spawn(args, true);
        return shown.program != nullptr;
    });
    if (start == DialogStart::kNotStarted) return false;
    *outcome = DialogOutcome::kFailed;
    if (start == DialogStart::kClosing) return true;
    std::string answer = platform_process_read_stdout(shown.program);
    dialog_unlist(&shown);  // off the list before it is reaped: a kill must never reach a pid used again
    int code = -1;
    platform_process_wait(shown.program, true, &code);
    platform_process_destroy(shown.program);
    if (code == 1) *outcome = DialogOutcome::kCancelled;
    if (code != 0) return true;
    if (many) {
        *paths = split_lines(answer);
    } else {
        // One path: the whole answer but its final line break, as a file name may hold one.
        if (!answer.empty() && answer.back() == '\n') answer.pop_back();
        paths->assign(answer.empty() ? 0 : 1, answer);
    }
    *outcome = paths->empty() ? DialogOutcome::kCancelled : DialogOutcome::kChosen;
    return true;
}

}  // namespace

// Neither program is told its parent window.
void* dialog_parent_handle(SDL_Window*) { return nullptr; }

// The chosen filter is not reported by either program.
DialogOutcome dialog_show(const DialogRequest& request, std::vector<std::string>* paths, int*) {
    DialogOutcome outcome = DialogOutcome::kFailed;  // neither program found
    if (!run_program(zenity_args(request), request.many, paths, &outcome))
        run_program(kdialog_args(request), request.many, paths, &outcome);
    return outcome;
}

void dialog_ask_to_close(DialogShown* shown) { platform_process_kill(shown->program); }
