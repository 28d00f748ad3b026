// Reading the player's file: an NES image as it is, or the first ".nes" entry of a .zip that
// extracts, handed to rom_install. Both the file and the entry are bounded in size, since they
// are read whole into memory.
#include <SDL.h>
#include <zip.h>

#include <cstring>

#include "app/lang.h"
#include "rom/rom.h"
#include "rom/rom_internal.h"

namespace {

enum FileMessage { MSG_READ, MSG_OPEN, MSG_NO_ROM, MSG_COUNT };

struct TextPair {
    const char* pt;
    const char* en;
};

const TextPair file_messages[] = {
    {"Não consegui ler esse arquivo.", "Couldn't read that file."},
    {"Não consegui abrir o .zip.", "Couldn't open the .zip."},
    {"Esse .zip não tem nenhuma ROM .nes dentro.", "That .zip has no .nes ROM inside."},
};
static_assert(sizeof(file_messages) / sizeof(file_messages[0]) == MSG_COUNT, "one text pair per message");

bool fail(std::string& error, FileMessage m) {
    error = lang_is_portuguese() ? file_messages[m].pt : file_messages[m].en;
    return false;
}

const size_t kChunk = 64 * 1024;
const size_t kNameBuffer = 512;  // a stored name is cut to its first 511 bytes

enum ReadResult { READ_OK, READ_FAILED, READ_TOO_LARGE };

// Reads the whole file, refusing one that is (or turns out to be) over rom_max_file_size before
// reading more than that. An empty file reads successfully.
ReadResult read_bounded(const std::string& path, std::vector<uint8_t>& out) {
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) return READ_FAILED;
    const Sint64 size = SDL_RWsize(rw);
    if (size > Sint64(rom_max_file_size)) {
        SDL_RWclose(rw);
        return READ_TOO_LARGE;
    }
    std::vector<uint8_t> bytes;
    if (size > 0) bytes.reserve(size_t(size));
    uint8_t chunk[kChunk];
    for (;;) {
        const size_t got = SDL_RWread(rw, chunk, 1, sizeof chunk);
        if (got == 0) break;
        if (bytes.size() + got > rom_max_file_size) {
            SDL_RWclose(rw);
            return READ_TOO_LARGE;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    SDL_RWclose(rw);
    out.swap(bytes);
    return READ_OK;
}

bool is_archive(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 5 && bytes[0] == 'P' && bytes[1] == 'K';
}

// The whole stored name (folders included) is longer than 4 bytes and ends in ".nes", any case.
bool is_nes_name(const char* name) {
    const size_t n = std::strlen(name);
    return n > 4 && SDL_strcasecmp(name + n - 4, ".nes") == 0;
}

// Extracts entry `index` whole. False for a damaged (CRC or size mismatch), unsupported or
// encrypted entry, and for one that unpacks to more than rom_max_file_size.
bool extract_entry(zip_t* archive, zip_uint64_t index, std::vector<uint8_t>& out) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, 0, &st) != 0) return false;
    if ((st.valid & ZIP_STAT_SIZE) && st.size > rom_max_file_size) return false;
    zip_file_t* f = zip_fopen_index(archive, index, 0);
    if (!f) return false;
    std::vector<uint8_t> bytes;
    if (st.valid & ZIP_STAT_SIZE) bytes.reserve(size_t(st.size));
    uint8_t chunk[kChunk];
    bool ok = true;
    // Reading to the end is what makes libzip compare the entry's CRC-32.
    for (;;) {
        const zip_int64_t got = zip_fread(f, chunk, sizeof chunk);
        if (got < 0) { ok = false; break; }
        if (got == 0) break;
        if (bytes.size() + size_t(got) > rom_max_file_size) { ok = false; break; }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    zip_fclose(f);
    if (!ok || ((st.valid & ZIP_STAT_SIZE) && bytes.size() != st.size)) return false;
    out.swap(bytes);
    return true;
}

enum ArchiveResult { ARCHIVE_ENTRY, ARCHIVE_UNOPENED, ARCHIVE_NO_ROM };

// Replaces `bytes` (the archive) with the first ".nes" entry that extracts.
ArchiveResult take_rom_entry(std::vector<uint8_t>& bytes) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
    zip_error_fini(&err);
    if (!src) return ARCHIVE_UNOPENED;
    zip_error_init(&err);
    zip_t* archive = zip_open_from_source(src, ZIP_RDONLY, &err);
    zip_error_fini(&err);
    if (!archive) {
        zip_source_free(src);
        return ARCHIVE_UNOPENED;
    }
    std::vector<uint8_t> entry;
    bool found = false;
    for (zip_uint64_t i = 0; !found && zip_int64_t(i) < zip_get_num_entries(archive, 0); ++i) {
        // Raw names: the stored bytes, as the archive holds them, never re-encoded.
        const char* stored = zip_get_name(archive, i, ZIP_FL_ENC_RAW);
        if (!stored) continue;
        char name[kNameBuffer];
        SDL_strlcpy(name, stored, sizeof name);
        if (!is_nes_name(name)) continue;
        found = extract_entry(archive, i, entry);
    }
    zip_discard(archive);  // read only: closes without writing and frees the source
    if (!found) return ARCHIVE_NO_ROM;
    bytes.swap(entry);
    return ARCHIVE_ENTRY;
}

}  // namespace

bool rom_install_from_file(const std::string& path, std::string& error) {
    std::vector<uint8_t> bytes;
    const ReadResult read = read_bounded(path, bytes);
    if (read == READ_FAILED) return fail(error, MSG_READ);
    if (read == READ_TOO_LARGE) {
        // Too large to be a ROM at all: the installer's own not-NES message.
        error = rom_not_nes_text();
        return false;
    }
    if (is_archive(bytes)) {
        const ArchiveResult r = take_rom_entry(bytes);
        if (r == ARCHIVE_UNOPENED) return fail(error, MSG_OPEN);
        if (r == ARCHIVE_NO_ROM) return fail(error, MSG_NO_ROM);
    }
    return rom_install(bytes, error);
}
