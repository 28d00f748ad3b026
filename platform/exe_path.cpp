// The running executable's own path, asked of the system; argv0 when it cannot say.
#include "platform/exe_path.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/text.h"

std::string platform_exe_path(const char* argv0) {
    // 4096 UTF-16 units; a count of 4096 means the path was cut short, 0 that the call failed.
    wchar_t buffer[4096];
    DWORD n = GetModuleFileNameW(nullptr, buffer, 4096);
    if (n >= 1 && n <= 4095) {
        const std::string path = platform_utf8(std::wstring(buffer, n));
        if (!path.empty()) return path;
    }
    return argv0 ? argv0 : "";
}

#else
#include <unistd.h>
#include <vector>

std::string platform_exe_path(const char* argv0) {
#ifdef __linux__
    // readlink does not say when it truncated, so grow the buffer until the answer fits.
    std::vector<char> buf(1024);
    while (buf.size() <= (1u << 20)) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) break;
        if ((size_t)n < buf.size()) return std::string(buf.data(), (size_t)n);
        buf.resize(buf.size() * 2);
    }
#endif
    return argv0 ? argv0 : "";
}
#endif
