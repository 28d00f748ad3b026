// Reading the player's file: an NES image as it is, or the first ".nes" entry of a .zip that
// extracts, handed to rom_install. An image and an entry are bounded in size, since they are read
// whole into memory; an archive is read from the file as its entries need.
#include <SDL.h>
#include <zip.h>

#include <cstdio>
#include <cstring>

#include "app/lang.h"
#include "platform/files.h"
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

// The file's first bytes decide: at least 5 of them, beginning with "PK".
bool is_archive(const uint8_t* head, size_t n) { return n >= 5 && head[0] == 'P' && head[1] == 'K'; }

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

// Puts the first ".nes" entry that extracts into `bytes`. The archive is read from the open file
// `f`, which this closes, so an archive of any size is read only as far as its entries need.
ArchiveResult take_rom_entry(FILE* f, std::vector<uint8_t>& bytes) {
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t* src = zip_source_filep_create(f, 0, -1, &err);  // owns `f` from here on
    zip_error_fini(&err);
    if (!src) {
        std::fclose(f);
        return ARCHIVE_UNOPENED;
    }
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
    // Only a regular file is opened: a FIFO, device or folder gets the read message.
    FILE* f = platform_open_regular_file(path);
    if (!f) return fail(error, MSG_READ);
    uint8_t head[5];
    const size_t head_len = std::fread(head, 1, sizeof head, f);
    if (std::ferror(f)) {
        std::fclose(f);
        return fail(error, MSG_READ);
    }
    std::vector<uint8_t> bytes;
    if (is_archive(head, head_len)) {
        const ArchiveResult r = take_rom_entry(f, bytes);
        if (r == ARCHIVE_UNOPENED) return fail(error, MSG_OPEN);
        if (r == ARCHIVE_NO_ROM) return fail(error, MSG_NO_ROM);
        return rom_install(bytes, error);
    }
    // An image is read whole, bounded: one over rom_max_file_size is refused unread.
    const PlatformRead read = std::fseek(f, 0, SEEK_SET) == 0 ? platform_read_to_end(f, bytes, rom_max_file_size)
                                                              : PLATFORM_READ_FAILED;
    std::fclose(f);
    if (read == PLATFORM_READ_FAILED) return fail(error, MSG_READ);
    if (read == PLATFORM_READ_TOO_LARGE) {
        // Too large to be a ROM at all: the installer's own not-NES message.
        error = rom_not_nes_text();
        return false;
    }
    return rom_install(bytes, error);
}
