// The executable's own path, the preferences and executable folders, the shared data files' paths,
// whole-file read and the atomic write through a ".tmp" file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The running executable's full path in UTF-8, set once at the start of app_main.
extern std::string exe_path_str;

// The preferences folder with its trailing separator ("./" when SDL reports none); cached.
std::string pref_path();
// The executable's folder with its trailing separator, or "./".
std::string base_path();
std::string installed_rom_path();  // "The Vigil of Embers.nes"
std::string original_rom_path();   // "original.nes"
std::string sram_path();           // "The Vigil of Embers.srm"
std::string menu_music_path();     // "menu.wav"

// Reads the whole file into `out`. False (and `out` untouched) when it cannot be read, a read
// fails part-way, `path` is no regular file (a folder, FIFO or device is never opened), or it
// holds more than `limit` bytes (refused before they are read): each caller passes the most its
// file may hold, so a huge file costs no memory.
bool read_file(const std::string& path, std::vector<uint8_t>& out, uint64_t limit);
// Writes a temporary file of its own beside `path` (temporary_path), flushed to disk, then renames
// it over `path` in one step, so a crash leaves either the old or the new content under `path`,
// and two writers of the same file (two launchers on one preferences folder) never touch each
// other's temporary. False when the temporary could not be written (`path` untouched, a partly
// written temporary removed) or the rename failed (the new content stays in the temporary).
bool write_file_atomic(const std::string& path, const void* data, size_t length);
// The names write_file_atomic tries, one after another, while each one is taken.
inline constexpr int write_file_attempts = 16;
// A name for a temporary of `path` that no other write uses: `path` + ".tmp." + this process's
// id + "-" + a count. Nothing is created.
std::string temporary_path(const std::string& path);
// Removes the temporaries (temporary_path names, also of a temporary) of the preferences folder's
// own files that a run which has ended left behind, e.g. when it was killed while writing. Those of
// a process still running, and every other file, are left alone. Call at start-up.
void remove_stale_temporaries();
