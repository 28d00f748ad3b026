// Whole-file save, remove, rename-over and exists on stdio, POSIX and std::filesystem.
#include "platform/files.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
std::wstring widen(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring out(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), n);
    return out;
}
#endif

std::filesystem::path fs_path(const std::string& utf8) {
#ifdef _WIN32
    return std::filesystem::path(widen(utf8));
#else
    return std::filesystem::path(utf8);
#endif
}

}  // namespace

bool platform_save_file(const std::string& path, const void* data, size_t len) {
#ifdef _WIN32
    FILE* f = _wfopen(widen(path).c_str(), L"wb");
#else
    FILE* f = std::fopen(path.c_str(), "wb");
#endif
    if (!f) return false;
    bool ok = len == 0 || std::fwrite(data, 1, len, f) == len;
    ok = std::fflush(f) == 0 && ok;
    // The data must be on the disk before a rename makes it the file of record.
#ifdef _WIN32
    ok = ok && _commit(_fileno(f)) == 0;
#else
    ok = ok && fsync(fileno(f)) == 0;
#endif
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

bool platform_remove_path(const std::string& path) {
    std::error_code ec;
    return std::filesystem::remove(fs_path(path), ec) && !ec;
}

bool platform_rename_path(const std::string& from, const std::string& to) {
#ifdef _WIN32
    // A reader that holds the old file open for a moment (another program, a virus scanner)
    // makes the replacement fail with a sharing violation: try again for up to about 200 ms.
    const std::wstring wfrom = widen(from), wto = widen(to);
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(wfrom.c_str(), wto.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        const DWORD error = GetLastError();
        if (attempt >= 100 || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED)) return false;
        Sleep(2);
    }
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

bool platform_path_exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(fs_path(path), ec) && !ec;
}

bool platform_is_directory(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(fs_path(path), ec) && !ec;
}
