// Shared test fixtures.
#include "test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>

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
TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vigil-test-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    char* p = mkdtemp(buf.data());
    path = p ? std::string(p) + "/" : std::string("./");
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
    if (mkfifo(fifo.c_str(), 0600) != 0 || mkdir(folder.c_str(), 0700) != 0 || symlink("/dev/null", device.c_str()) != 0)
        return {};
    return {fifo, folder, device, "/proc/self/mem"};
}

int read_pid(const std::string& path) {
    const std::vector<uint8_t> text = slurp(path);
    return std::atoi(std::string(text.begin(), text.end()).c_str());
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
