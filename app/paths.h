// The preferences and executable folders, the shared data files' paths, whole-file read and
// the atomic write through a ".tmp" file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
// Writes `path` + ".tmp", flushed to disk, then renames it over `path` in one step, so a crash
// leaves either the old or the new content under `path`. False when the temporary file could not
// be written (`path` untouched, a partly written ".tmp" removed) or the rename failed (the new
// content stays in the ".tmp").
bool write_file_atomic(const std::string& path, const void* data, size_t length);
