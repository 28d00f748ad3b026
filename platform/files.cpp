// Whole-file save, remove, rename-over and exists on stdio, POSIX and std::filesystem.
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "platform/text.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::filesystem::path fs_path(const std::string& utf8) {
#ifdef _WIN32
    return std::filesystem::path(platform_utf16(utf8));
#else
    return std::filesystem::path(utf8);
#endif
}

}  // namespace

namespace {

// Writes `len` bytes to `f`, flushed to disk, and closes it; a file not wholly written is removed.
bool write_and_close(FILE* f, const std::string& path, const void* data, size_t len) {
    bool ok = len == 0 || std::fwrite(data, 1, len, f) == len;
    ok = std::fflush(f) == 0 && ok;
    // The data must be on the disk before a rename makes it the file of record.
#ifdef _WIN32
    ok = ok && _commit(_fileno(f)) == 0;
#else
    ok = ok && fsync(fileno(f)) == 0;
#endif
    ok = std::fclose(f) == 0 && ok;
    if (!ok) platform_remove_path(path);  // what was written is not the content asked for
    return ok;
}

// Creates `path` for writing only if nothing stands there; never follows a link or opens a FIFO.
FILE* create_new(const std::string& path, bool* existed) {
    *existed = false;
#ifdef _WIN32
    HANDLE h = CreateFileW(platform_utf16(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        *existed = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), 0);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    FILE* f = _fdopen(fd, "wb");
    if (!f) _close(fd);
#else
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        *existed = errno == EEXIST;
        return nullptr;
    }
    FILE* f = fdopen(fd, "wb");
    if (!f) close(fd);
#endif
    if (!f) platform_remove_path(path);
    return f;
}

}  // namespace

bool platform_save_file(const std::string& path, const void* data, size_t len) {
#ifdef _WIN32
    FILE* f = _wfopen(platform_utf16(path).c_str(), L"wb");
#else
    FILE* f = std::fopen(path.c_str(), "wb");
#endif
    return f && write_and_close(f, path, data, len);
}

bool platform_save_new_file(const std::string& path, const void* data, size_t len, bool* existed) {
    FILE* f = create_new(path, existed);
    return f && write_and_close(f, path, data, len);
}

FILE* platform_open_regular_file(const std::string& path) {
#ifdef _WIN32
    FILE* f = _wfopen(platform_utf16(path).c_str(), L"rb");
    if (!f) return nullptr;
    struct _stat64 st;
    if (_fstat64(_fileno(f), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
        std::fclose(f);
        return nullptr;
    }
    return f;
#else
    // Looked at first: opening a FIFO waits for a writer, and opening a device may act on it.
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    // Something swapped in since is opened without waiting and refused by the second look.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* f = fdopen(fd, "rb");
    if (!f) close(fd);
    return f;
#endif
}

namespace {

// Bytes from the position of `f` to its end as the file system reports them; 0 when unknown.
uint64_t bytes_left(FILE* f) {
#ifdef _WIN32
    const int64_t pos = _ftelli64(f);  // not ftell: its long is 32 bits here
    struct _stat64 st;
    if (pos < 0 || _fstat64(_fileno(f), &st) != 0) return 0;
#else
    const off_t pos = ftello(f);
    struct stat st;
    if (pos < 0 || fstat(fileno(f), &st) != 0) return 0;
#endif
    return uint64_t(st.st_size) > uint64_t(pos) ? uint64_t(st.st_size) - uint64_t(pos) : 0;
}

}  // namespace

PlatformRead platform_read_to_end(FILE* f, std::vector<uint8_t>& out, uint64_t limit) {
    const uint64_t expected = bytes_left(f);
    if (expected > limit) return PLATFORM_READ_TOO_LARGE;
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(expected));
    std::vector<uint8_t> chunk(64 * 1024);
    for (;;) {
        // fread's short count alone does not tell the end from an error; ferror does.
        const size_t got = std::fread(chunk.data(), 1, chunk.size(), f);
        if (got > limit - bytes.size()) return PLATFORM_READ_TOO_LARGE;  // grew while read
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(got));
        if (got < chunk.size()) break;
    }
    if (std::ferror(f)) return PLATFORM_READ_FAILED;
    out.swap(bytes);
    return PLATFORM_READ_OK;
}

bool platform_remove_path(const std::string& path) {
    std::error_code ec;
    return std::filesystem::remove(fs_path(path), ec) && !ec;
}

bool platform_rename_path(const std::string& from, const std::string& to) {
#ifdef _WIN32
    // A reader that holds the old file open for a moment (another program, a virus scanner)
    // makes the replacement fail with a sharing violation: try again for up to about 200 ms.
    const std::wstring wfrom = platform_utf16(from), wto = platform_utf16(to);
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

std::vector<std::string> platform_list_regular_files(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(fs_path(folder), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec) || it->is_symlink(type_ec)) continue;
        const std::string name = it->path().filename().u8string();
        names.push_back(name);
    }
    return names;
}

bool platform_path_exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(fs_path(path), ec) && !ec;
}

bool platform_file_stamp(const std::string& path, uint64_t* size, int64_t* mtime) {
    std::error_code ec;
    const std::filesystem::path p = fs_path(path);
    const uintmax_t bytes = std::filesystem::file_size(p, ec);
    if (ec) return false;
    const std::filesystem::file_time_type when = std::filesystem::last_write_time(p, ec);
    if (ec) return false;
    *size = bytes;
    *mtime = int64_t(when.time_since_epoch().count());
    return true;
}
