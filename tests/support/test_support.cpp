// Shared test fixtures.
#include "test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef _WIN32
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#ifdef _WIN32
// A new folder of a name nobody else holds (CreateDirectoryW fails on an existing one).
TempDir::TempDir() {
    std::wstring base = std::filesystem::temp_directory_path().wstring();
    path = "./";
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        std::wstring name = base + L"vigil-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(attempt);
        if (CreateDirectoryW(name.c_str(), nullptr)) {
            path = std::filesystem::path(name).u8string() + "/";
            break;
        }
    }
}
#else
namespace {

// A new folder named `tmpl` with its XXXXXX made unique; empty when none could be made.
std::string make_unique_folder(const std::string& tmpl) {
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    const char* p = mkdtemp(buf.data());
    return p ? std::string(p) : std::string();
}

// The folder that every TempDir of this process lies in. A watcher process removes it once this
// process has ended, however it ended (a failed assertion's exit, a crash, a time-out's SIGKILL),
// together with whatever the test's children left there: it waits for the end of a pipe whose
// writing end only this process holds (closed in the programs it starts). The watcher is no
// descendant of the test (forked twice) and has a session of its own, so that nothing that ends
// the test's process tree or group ends it too, and it holds none of the test's output, so that
// nobody waits on it.
const std::string& process_root() {
    static const std::string root = [] {
        const std::string dir =
            make_unique_folder((std::filesystem::temp_directory_path() / "vigil-test-XXXXXX").string());
        int fds[2];
        if (dir.empty() || pipe(fds) != 0) return dir;
        const pid_t pid = fork();
        if (pid == 0) {
            setsid();
            if (fork() != 0) _exit(0);
            dup2(fds[0], 0);
            const int null_fd = open("/dev/null", O_WRONLY);
            if (null_fd >= 0) {
                dup2(null_fd, 1);
                dup2(null_fd, 2);
            }
            for (int fd = 3; fd < 1024; ++fd) close(fd);
            // Removed again a moment later: a child of the test killed with it may still have
            // been writing there.
            execl("/bin/sh", "sh", "-c", "cat >/dev/null; rm -rf -- \"$0\"; sleep 1; rm -rf -- \"$0\"", dir.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[0]);
        if (pid > 0) {
            waitpid(pid, nullptr, 0);  // the first fork, which ends at once
            fcntl(fds[1], F_SETFD, FD_CLOEXEC);  // left open: its close at this process's end is the signal
        } else {
            close(fds[1]);
        }
        return dir;
    }();
    return root;
}

}  // namespace

TempDir::TempDir() {
    const std::string& root = process_root();
    const std::string p = root.empty() ? std::string() : make_unique_folder(root + "/t-XXXXXX");
    path = p.empty() ? std::string("./") : p + "/";
}
#endif

static std::filesystem::path fs_path(const std::string& utf8) { return std::filesystem::u8path(utf8); }

TempDir::~TempDir() {
    std::error_code ec;
    if (path != "./") std::filesystem::remove_all(fs_path(path), ec);
}

void set_env(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

#ifdef _WIN32
// SDL asks the shell for the roaming application-data folder, which no variable redirects.
void set_pref_root(const std::string&) {}
#else
void set_pref_root(const std::string& dir) { set_env("XDG_DATA_HOME", dir.c_str()); }
#endif

std::vector<uint8_t> slurp(const std::string& path) {
    std::ifstream f(fs_path(path), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void spit(const std::string& path, const std::string& bytes) {
    std::ofstream f(fs_path(path), std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(fs_path(path), ec);
}

#ifndef _WIN32  // FIFOs are POSIX's
bool returns_promptly(const std::function<void()>& call, const std::string& fifo) {
    std::future<void> done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return true;
    // Opened both ways: a call waiting to read gets its end of file, one waiting to write its
    // reader (kept until the call ends, so that its write does not meet a closed pipe).
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
    done.wait();
    if (reader >= 0) close(reader);
    return false;
}

std::string write_waiting_program(const std::string& dir, const std::string& name, int seconds) {
    const std::string pid_file = dir + name + ".pid";
    // Written under another name and moved, so a reader never sees half a pid.
    spit(dir + name, "#!/bin/sh\necho $$ > '" + pid_file + ".part'; mv '" + pid_file + ".part' '" + pid_file +
                         "'\nexec sleep " + std::to_string(seconds) + "\n");
    chmod((dir + name).c_str(), 0755);
    return pid_file;
}

std::vector<std::string> make_irregular_files(const std::string& dir, const std::string& suffix) {
    const std::string fifo = dir + "fifo" + suffix, folder = dir + "folder" + suffix, device = dir + "device" + suffix;
    if (mkfifo(fifo.c_str(), 0600) != 0 || mkdir(folder.c_str(), 0700) != 0 ||
        symlink("/dev/null", device.c_str()) != 0)
        return {};
    return {fifo, folder, device, "/proc/self/mem"};
}

int read_pid(const std::string& path) {
    const std::vector<uint8_t> text = slurp(path);
    return std::atoi(std::string(text.begin(), text.end()).c_str());
}

VirtualDisplay::VirtualDisplay(const std::string& screen, int dpi, const std::string& xresources, bool key_repeat) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                                     "-nolisten", "tcp"};
    if (dpi > 0) args.insert(args.end(), {"-dpi", std::to_string(dpi)});
    if (!key_repeat) args.push_back("-r");
    // An X server resets when its last client leaves, and its resources go with it.
    if (!xresources.empty()) args.push_back("-noreset");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
        // SIGTERM, not SIGKILL: the server then removes its lock file and socket from /tmp.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(125);
        const int null_fd = open("/dev/null", O_WRONLY);
        if (null_fd >= 0) {
            dup2(null_fd, 1);
            dup2(null_fd, 2);
        }
        for (int fd = 3; fd < 256; ++fd)
            if (fd != fds[1]) close(fd);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (pid > 0 && poll(&p, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (!number.empty()) name = ":" + number;
    if (!name.empty() && !xresources.empty()) {
        TempDir dir;
        spit(dir.path + "resources", xresources + "\n");
        // Without the preprocessor: the lines are taken as they stand.
        const std::string merged = run_on_display(name, "xrdb -nocpp -merge " + dir.path + "resources && " +
                                                            "DISPLAY=" + name + " xrdb -query");
        if (merged.find(xresources.substr(0, xresources.find(':'))) == std::string::npos) {
            ADD_FAILURE() << "xrdb did not take " << xresources;
            name.clear();
        }
    }
}

VirtualDisplay::~VirtualDisplay() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

bool VirtualDisplay::xdotool(const std::string& args, std::string* out) const {
    int status = -1;
    std::string text = run_on_display(name, "xdotool " + args, &status);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    if (out) *out = text;
    return status == 0;
}

std::string run_on_display(const std::string& display, const std::string& command, int* status) {
    // Bounded: an X client that waits for something that never comes (a focus, a selection)
    // cannot hold the test.
    const std::string cmd = "DISPLAY=" + display + " timeout -k 2 30 " + command + " 2>/dev/null";
    if (status) *status = -1;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "";
    std::string out;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int code = pclose(p);
    if (status && code != -1 && WIFEXITED(code)) *status = WEXITSTATUS(code);
    return out;
}

std::string on_path(const std::string& name) {
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string file = dirs.substr(start, end - start) + "/" + name;
        if (end > start && access(file.c_str(), X_OK) == 0) return file;
        start = end + 1;
    }
    return "";
}

bool answer_dialog(const VirtualDisplay& display, const std::string& window_class, const std::string& key,
                   const std::function<bool(int seconds)>& answered) {
    const std::string shown_windows = "--onlyvisible --class " + window_class;
    // --sync waits for the window itself (bounded by run_on_display's time limit).
    std::string window;
    display.xdotool("search --sync " + shown_windows, &window);
    window = window.substr(0, window.find('\n'));
    if (window.empty()) {
        ADD_FAILURE() << window_class << "'s window never showed";
        return false;
    }
    const auto closed = [&](int seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        do {
            std::string shown;
            display.xdotool("search " + shown_windows, &shown);
            if (("\n" + shown + "\n").find("\n" + window + "\n") == std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    };
    const std::function<bool(int)> wait = answered ? answered : std::function<bool(int)>(closed);
    for (int press = 0; press < 3; press++) {
        if (!display.xdotool("windowfocus --sync " + window + " key --clearmodifiers " + key)) break;
        if (wait(8)) return true;
    }
    if (wait(2)) return true;
    display.xdotool("windowkill " + window);
    ADD_FAILURE() << "no answer from the dialog";
    return false;
}
#endif

SDL_GameController* open_virtual_gamepad(int& index) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    index = SDL_JoystickAttachVirtualEx(&desc);
    return index >= 0 ? SDL_GameControllerOpen(index) : nullptr;
}
