// Whole-file save, remove, rename-over and exists: what SDL 2 lacks of SDL 3's file calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Writes `len` bytes to `path`, creating or truncating it, and flushes them to disk before
// returning. False on any failure; a partly written file may then remain.
bool platform_save_file(const std::string& path, const void* data, size_t len);
// Removes a file (or empty folder). False when nothing was removed, a missing path included.
bool platform_remove_path(const std::string& path);
// Moves `from` to `to` in one step, replacing `to` when it exists.
bool platform_rename_path(const std::string& from, const std::string& to);
// True when something (file or folder) exists under `path`.
bool platform_path_exists(const std::string& path);
// True when `path` names a folder.
bool platform_is_directory(const std::string& path);
// What tells a changed file from the one seen before: its size and modification time. False
// (and both left as they were) when nothing is found under `path`.
bool platform_file_stamp(const std::string& path, uint64_t* size, int64_t* mtime);
