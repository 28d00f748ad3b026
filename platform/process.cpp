// Child processes from an argument list: posix_spawnp on POSIX, CreateProcessW on Windows.
// Nothing goes through a shell, so no argument can change which program runs or what it does.
//
// [SECTION] Windows
// [SECTION] POSIX
#include "platform/process.h"

#include <cstdint>
#include <cstring>

#ifdef _WIN32
// [SECTION] Windows
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/text.h"

struct PlatformProcess {
    HANDLE process = nullptr;
    HANDLE out = nullptr;  // read end of the standard output pipe, or null
    bool done = false;
    bool killed = false;  // ended by platform_process_kill: reported as -1, as a signal is
    int code = -1;
};

// Quotes one argument so that the child's C runtime (CommandLineToArgvW rules) gets it back
// verbatim: backslashes are literal except before a quote, where they are doubled.
static void append_quoted(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            backslashes++;
            continue;
        }
        if (c == L'"') line.append(backslashes * 2 + 1, L'\\');
        else line.append(backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

PlatformProcess* platform_process_spawn(const std::vector<std::string>& args, bool capture_stdout) {
    if (args.empty() || args[0].empty()) return nullptr;
    std::wstring line;
    for (size_t i = 0; i < args.size(); i++) {
        if (i) line += L' ';
        append_quoted(line, platform_utf16(args[i]));
    }

    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE null_in = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr);
    HANDLE out_read = nullptr, out_write = nullptr;
    if (capture_stdout) {
        if (!CreatePipe(&out_read, &out_write, &inherit, 0)) out_read = out_write = nullptr;
        else SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);  // only the write end goes to the child
    }

    STARTUPINFOW si = {};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = null_in;
    si.hStdOutput = out_write ? out_write : GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION pi = {};
    BOOL ok = CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                             nullptr, &si, &pi);
    if (null_in != INVALID_HANDLE_VALUE) CloseHandle(null_in);
    if (out_write) CloseHandle(out_write);
    if (!ok || (capture_stdout && !out_read)) {
        if (ok) {
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
        if (out_read) CloseHandle(out_read);
        return nullptr;
    }
    CloseHandle(pi.hThread);
    PlatformProcess* p = new PlatformProcess;
    p->process = pi.hProcess;
    p->out = out_read;
    return p;
}

bool platform_process_wait(PlatformProcess* p, bool block, int* code) {
    if (!p) return false;
    if (!p->done) {
        if (WaitForSingleObject(p->process, block ? INFINITE : 0) != WAIT_OBJECT_0) return false;
        DWORD exit_code = 0;
        p->code = !p->killed && GetExitCodeProcess(p->process, &exit_code) ? (int)exit_code : -1;
        p->done = true;
    }
    if (code) *code = p->code;
    return true;
}

std::string platform_process_read_stdout(PlatformProcess* p) {
    std::string text;
    if (!p || !p->out) return text;
    char buf[4096];
    DWORD n = 0;
    while (ReadFile(p->out, buf, sizeof(buf), &n, nullptr) && n > 0) text.append(buf, n);
    CloseHandle(p->out);
    p->out = nullptr;
    return text;
}

void platform_process_destroy(PlatformProcess* p) {
    if (!p) return;
    if (p->out) CloseHandle(p->out);
    CloseHandle(p->process);
    delete p;
}

void platform_process_kill(PlatformProcess* p) {
    if (p && !p->done && TerminateProcess(p->process, 1)) p->killed = true;
}

unsigned long platform_process_id() { return GetCurrentProcessId(); }

bool platform_process_running(unsigned long id) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(id));
    if (!h) return GetLastError() == ERROR_ACCESS_DENIED;  // it exists, but is not ours to look at
    DWORD code = 0;
    const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return running;
}

#else
// [SECTION] POSIX
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

struct PlatformProcess {
    pid_t pid = -1;
    int out = -1;  // read end of the standard output pipe, or -1
    bool done = false;
    int code = -1;
};

PlatformProcess* platform_process_spawn(const std::vector<std::string>& args, bool capture_stdout) {
    if (args.empty() || args[0].empty()) return nullptr;
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    // Close-on-exec, so a child started meanwhile by another thread never holds our pipe open.
    int pipe_fds[2] = {-1, -1};
    if (capture_stdout && pipe2(pipe_fds, O_CLOEXEC) != 0) return nullptr;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (capture_stdout) posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);

    pid_t pid = -1;
    // glibc reports a program that cannot be executed (missing, not executable) as the result.
    int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (capture_stdout) close(pipe_fds[1]);
    if (err != 0) {
        if (capture_stdout) close(pipe_fds[0]);
        return nullptr;
    }
    PlatformProcess* p = new PlatformProcess;
    p->pid = pid;
    p->out = capture_stdout ? pipe_fds[0] : -1;
    return p;
}

bool platform_process_wait(PlatformProcess* p, bool block, int* code) {
    if (!p) return false;
    if (!p->done) {
        int status = 0;
        pid_t r;
        do {
            r = waitpid(p->pid, &status, block ? 0 : WNOHANG);
        } while (r < 0 && errno == EINTR);
        if (r == 0) return false;  // still running
        // r < 0: the child was reaped elsewhere; it has ended all the same, its code is unknown.
        p->code = (r > 0 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
        p->done = true;
    }
    if (code) *code = p->code;
    return true;
}

std::string platform_process_read_stdout(PlatformProcess* p) {
    std::string text;
    if (!p || p->out < 0) return text;
    char buf[4096];
    for (;;) {
        ssize_t n = read(p->out, buf, sizeof(buf));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, (size_t)n);
    }
    close(p->out);
    p->out = -1;
    return text;
}

void platform_process_destroy(PlatformProcess* p) {
    if (!p) return;
    if (p->out >= 0) close(p->out);
    delete p;
}

void platform_process_kill(PlatformProcess* p) {
    if (p && !p->done) kill(p->pid, SIGKILL);
}

unsigned long platform_process_id() { return static_cast<unsigned long>(getpid()); }

bool platform_process_running(unsigned long id) {
    if (id == 0 || id > static_cast<unsigned long>(INT32_MAX)) return false;
    return kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}
#endif
