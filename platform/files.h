// Whole-file save, remove, rename-over and exists: what SDL 2 lacks of SDL 3's file calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Writes `len` bytes to `path`, creating or truncating it, and flushes them to disk before
// returning. False on any failure; a file that was opened but not wholly written (a short write,
// a failed flush) is removed, so no partial file remains.
bool platform_save_file(const std::string& path, const void* data, size_t len);
// The same into a file made anew: `path` is created exclusively (O_CREAT | O_EXCL, CREATE_NEW),
// so nothing already there (a file, FIFO or link) is ever opened. False when it could not be
// made, with *existed telling whether something already stood under `path`.
bool platform_save_new_file(const std::string& path, const void* data, size_t len, bool* existed);
// Opens `path` for reading ("rb") only when it names a regular file. A folder, FIFO or device is
// refused without being opened, and one swapped in meanwhile is opened without waiting and then
// refused, so this never blocks. Null when refused or not opened; the caller closes with fclose.
FILE* platform_open_regular_file(const std::string& path);
enum PlatformRead { PLATFORM_READ_OK, PLATFORM_READ_FAILED, PLATFORM_READ_TOO_LARGE };
// Reads `f` from its position to its end into `out`, which changes only on success. FAILED when
// a read fails part-way (an error, told apart from the end), TOO_LARGE as soon as the file is
// known to hold more than `limit` bytes (before they are read).
PlatformRead platform_read_to_end(FILE* f, std::vector<uint8_t>& out, uint64_t limit);
// Removes a file (or empty folder). False when nothing was removed, a missing path included.
bool platform_remove_path(const std::string& path);
// Moves `from` to `to` in one step, replacing `to` when it exists.
bool platform_rename_path(const std::string& from, const std::string& to);
// The names of the regular files in `folder` (links are not followed); empty when unreadable.
std::vector<std::string> platform_list_regular_files(const std::string& folder);
// True when something (file or folder) exists under `path`.
bool platform_path_exists(const std::string& path);
// What tells a changed file from the one seen before: its size and modification time. False
// (and both left as they were) when nothing is found under `path`.
bool platform_file_stamp(const std::string& path, uint64_t* size, int64_t* mtime);
