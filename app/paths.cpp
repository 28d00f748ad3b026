// Data paths and file access.
#include "app/paths.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>

#include "platform/files.h"
#include "platform/process.h"

std::string exe_path_str;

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

std::string temporary_path(const std::string& path) {
    static std::atomic<unsigned long> count{0};
    return path + ".tmp." + std::to_string(platform_process_id()) + "-" + std::to_string(++count);
}

bool write_file_atomic(const std::string& path, const void* data, size_t length) {
    // Made exclusively: whatever already stands under a name (another writer's temporary, a FIFO,
    // a link) is never opened; the next name is tried instead.
    for (int attempt = 0; attempt < write_file_attempts; ++attempt) {
        const std::string tmp = temporary_path(path);
        bool existed = false;
        if (platform_save_new_file(tmp, data, length, &existed))
            // Renaming over the old file replaces it in one step: there is never a moment without it.
            return platform_rename_path(tmp, path);
        if (!existed) return false;
    }
    return false;
}

namespace {

// The files of the preferences folder that are written through temporaries.
const char* const own_files[] = {"config.ini", "The Vigil of Embers.srm", "original.nes", "The Vigil of Embers.nes",
                                 "menu.wav"};

// Splits `name` = base + ".tmp." + id + "-" + count; false when it is no such name.
bool split_temporary(const std::string& name, std::string& base, unsigned long& id) {
    const size_t dash = name.rfind('-');
    const size_t tmp = name.rfind(".tmp.", dash);
    if (dash == std::string::npos || tmp == std::string::npos || dash == tmp + 5 || dash + 1 == name.size())
        return false;
    for (size_t i = tmp + 5; i < name.size(); ++i)
        if (i != dash && (name[i] < '0' || name[i] > '9')) return false;
    if (dash - (tmp + 5) > 9) return false;  // no process id has more digits
    base = name.substr(0, tmp);
    id = std::stoul(name.substr(tmp + 5, dash - (tmp + 5)));
    return true;
}

bool is_own_file(const std::string& base) {
    for (const char* own : own_files)
        if (base == own) return true;
    std::string inner;
    unsigned long ignored = 0;
    return split_temporary(base, inner, ignored) && is_own_file(inner);  // the recorder's temporary
}

}  // namespace

void remove_stale_temporaries() {
    const std::string folder = pref_path();
    for (const std::string& name : platform_list_regular_files(folder)) {
        std::string base;
        unsigned long id = 0;
        if (!split_temporary(name, base, id) || !is_own_file(base)) continue;
        if (id != platform_process_id() && !platform_process_running(id)) platform_remove_path(folder + name);
    }
}
