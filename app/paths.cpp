// Data paths and file access.
#include "app/paths.h"

#include <SDL.h>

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

bool read_file(const std::string& path, std::vector<uint8_t>& out) {
    // SDL would take a folder's seek size for its length and try to allocate that.
    if (platform_is_directory(path)) return false;
    size_t size = 0;
    void* buf = SDL_LoadFile(path.c_str(), &size);
    if (!buf) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(buf);
    out.assign(bytes, bytes + size);
    SDL_free(buf);
    return true;
}

bool write_file_atomic(const std::string& path, const void* data, size_t length) {
    const std::string tmp = path + ".tmp";
    if (!platform_save_file(tmp, data, length)) return false;
    // Renaming over the old file replaces it in one step: there is never a moment without it.
    return platform_rename_path(tmp, path);
}
