// ROM installation: header handling, the size and CRC-32 check, the canonical source image, the
// embedded patch, the two stored files, and the installed-game check at start.
#include "rom/rom.h"

#include <SDL.h>

#include "app/embedded.h"
#include "app/lang.h"
#include "app/paths.h"
#include "music/music.h"
#include "rom/bps.h"
#include "rom/crc32.h"
#include "rom/rom_internal.h"

namespace {

enum RomMessage { MSG_NOT_NES, MSG_WRONG_ROM, MSG_BAD_PATCH, MSG_WRITE, MSG_COUNT };

struct TextPair {
    const char* pt;
    const char* en;
};

// The wrong-ROM texts are formats: the image's CRC-32, then the required name and CRC.
const TextPair rom_messages[] = {
    {"Esse arquivo não é uma ROM de NES (.nes).", "That file is not an NES ROM (.nes)."},
    {"Essa não é a ROM certa (CRC32 %08X). O jogo precisa de %s, CRC32 %s.",
     "Wrong ROM (CRC32 %08X). The game needs %s, CRC32 %s."},
    {"O patch do jogo dentro do app está danificado. Baixe o app de novo.",
     "The game patch inside the app is damaged. Download the app again."},
    {"Não consegui gravar na pasta do app.", "Couldn't write to the app folder."},
};
static_assert(sizeof(rom_messages) / sizeof(rom_messages[0]) == MSG_COUNT, "one text pair per message");

const char* text(RomMessage m) { return lang_is_portuguese() ? rom_messages[m].pt : rom_messages[m].en; }

bool fail(std::string& error, RomMessage m) {
    error = text(m);
    return false;
}

bool fail_wrong_rom(std::string& error, uint32_t crc) {
    char buf[400];
    SDL_snprintf(buf, sizeof buf, text(MSG_WRONG_ROM), unsigned(crc), required_rom_name, required_rom_crc);
    error = buf;
    return false;
}

const size_t kHeaderSize = 16;
const size_t kMinImage = 1024;

// The patch records its target's CRC-32 as the little-endian word 8 bytes before its end.
uint32_t patch_target_crc() {
    const EmbeddedFile patch = embedded_file("hack.bps");
    if (!patch.data || patch.len <= 12) return 0;
    const unsigned char* p = patch.data + patch.len - 8;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

const char* rom_not_nes_text() { return text(MSG_NOT_NES); }

bool rom_install(const std::vector<uint8_t>& file, std::string& error) {
    const EmbeddedFile patch = embedded_file("hack.bps");
    return rom_install_with_patch(file, patch.data, size_t(patch.len), error);
}

bool rom_install_with_patch(const std::vector<uint8_t>& file, const uint8_t* patch, size_t patch_len,
                            std::string& error) {
    // Only the signature is looked at; a header is taken to be exactly 16 bytes.
    size_t start = 0;
    if (file.size() >= kHeaderSize && file[0] == 0x4E && file[1] == 0x45 && file[2] == 0x53 && file[3] == 0x1A)
        start = kHeaderSize;
    const size_t image_len = file.size() - start;
    if (image_len < kMinImage) return fail(error, MSG_NOT_NES);

    const uint8_t* image = file.data() + start;
    const uint32_t crc = crc32_update(image, image_len, 0);
    if (crc != required_rom_crc_value || image_len != required_rom_size) return fail_wrong_rom(error, crc);

    std::vector<uint8_t> source(rom_canonical_header, rom_canonical_header + kHeaderSize);
    source.insert(source.end(), image, image + image_len);

    std::vector<uint8_t> game;
    if (!patch || !bps_apply(source.data(), source.size(), patch, patch_len, game))
        return fail(error, MSG_BAD_PATCH);

    if (!write_file_atomic(original_rom_path(), source.data(), source.size())) return fail(error, MSG_WRITE);
    // A failure here leaves the new "original.nes" in place; the next start rebuilds from it.
    if (!write_file_atomic(installed_rom_path(), game.data(), game.size())) return fail(error, MSG_WRITE);

    // The title music belonged to the game installed before.
    music_discard();
    music_spawn_recorder();
    return true;
}

bool rom_check_installed() {
    std::vector<uint8_t> bytes;
    if (read_file(installed_rom_path(), bytes, rom_max_file_size) &&
        crc32_update(bytes.data(), bytes.size(), 0) == patch_target_crc())
        return true;
    bytes.clear();
    if (!read_file(original_rom_path(), bytes, rom_max_file_size)) return false;
    std::string ignored;
    return rom_install(bytes, ignored);
}
