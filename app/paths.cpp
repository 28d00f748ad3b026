// Data paths and file access.
#include "app/paths.h"

#include <SDL.h>

#include <cstdio>

#include "platform/files.h"

std::string pref_path() {
    static std::string cached;
    if (cached.empty()) {
        char* p = SDL_GetPrefPath("TERVIK", "The Vigil of Embers");
        cached = p ? p : "./";
        SDL_free(p);
    }
    return cached;
}

std::string base_path() {
    // SDL 2 hands over its answer, so it is released here.
    char* p = SDL_GetBasePath();
    std::string out = p ? p : "./";
    SDL_free(p);
    return out;
}

std::string installed_rom_path() { return pref_path() + "The Vigil of Embers.nes"; }
std::string original_rom_path() { return pref_path() + "original.nes"; }
std::string sram_path() { return pref_path() + "The Vigil of Embers.srm"; }
std::string menu_music_path() { return pref_path() + "menu.wav"; }

bool read_file(const std::string& path, std::vector<uint8_t>& out, uint64_t limit) {
    // Regular files only: a FIFO or device in a file's place must not hang the launcher. Not
    // SDL_LoadFile, which takes a read error part-way for the end of the file.
    FILE* f = platform_open_regular_file(path);
    if (!f) return false;
    const PlatformRead r = platform_read_to_end(f, out, limit);
    std::fclose(f);
    return r == PLATFORM_READ_OK;
}

bool write_file_atomic(const std::string& path, const void* data, size_t length) {
    const std::string tmp = path + ".tmp";
    if (!platform_save_file(tmp, data, length)) return false;
    // Renaming over the old file replaces it in one step: there is never a moment without it.
    return platform_rename_path(tmp, path);
}
