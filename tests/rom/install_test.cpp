// Installing the stand-in base (with and without a header), the refusals and what they leave on
// disk, and the installed-game check at start.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "app/embedded.h"
#include "app/lang.h"
#include "app/paths.h"
#include "rom/crc32.h"
#include "platform/files.h"
#include "rom/rom.h"
#include "temporaries.h"
#include "rom/rom_internal.h"
#include "rom_fixtures.h"

namespace {

// No temporary of a write is left in the preferences folder.
bool no_temporaries_left() {
    // A match anywhere in the name counts, and the first one ends the search; an empty folder
    // gives true.
    for (const std::string& name : platform_list_regular_files(pref_path()))
        if (name.find(".tmp.") != std::string::npos) return false;
    return true;
}


// The expected texts follow the language of the running process, so these tests hold in Portuguese
// and in English.
const char* not_nes() {
    return lang_is_portuguese() ? "Esse arquivo não é uma ROM de NES (.nes)." : "That file is not an NES ROM (.nes).";
}
const char* write_failed() {
    return lang_is_portuguese() ? "Não consegui gravar na pasta do app." : "Couldn't write to the app folder.";
}
// `crc` is that of the image as checked, without its header. It prints as eight upper-case digits
// with leading zeros, so 0x42 would read 00000042.
std::string wrong_rom(uint32_t crc) {
    char buf[400];
    std::snprintf(buf, sizeof buf,
                  lang_is_portuguese() ? "Essa não é a ROM certa (CRC32 %08X). O jogo precisa de %s, CRC32 %s."
                                       : "Wrong ROM (CRC32 %08X). The game needs %s, CRC32 %s.",
                  unsigned(crc), "Morrowgate III - Vorlath's Bane (USA)", "ED2465BE");
    return buf;
}
const char* damaged_patch() {
    return lang_is_portuguese() ? "O patch do jogo dentro do app está danificado. Baixe o app de novo."
                                : "The game patch inside the app is damaged. Download the app again.";
}
uint32_t crc(const Bytes& b) { return crc32_update(b.data(), b.size(), 0); }

// Joins the two as they are, with no check of the header's length or content, so the tests can
// also build trainer and too-short files.
Bytes with_header(const Bytes& header, const Bytes& image) {
    Bytes out = header;
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

using RomInstall = RomTest;

}  // namespace

TEST_F(RomInstall, StandinBaseWithAndWithoutHeader) {
    const Bytes base = standin_base();
    const Bytes source = standin_source();
    ASSERT_EQ(crc(base), 0xED2465BEu);
    ASSERT_EQ(Bytes(source.begin(), source.begin() + 16), Bytes(rom_canonical_header, rom_canonical_header + 16));
    // Byte 6 is 0x52 here and 0x53 in the next header: bit 2, the trainer flag, is clear in both,
    // so the image starts right after the 16 bytes.
    const Bytes battery = {0x4E, 0x45, 0x53, 0x1A, 0x10, 0x10, 0x52, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
    const Bytes nes2 = {0x4E, 0x45, 0x53, 0x1A, 0x10, 0x10, 0x53, 0x08, 1, 2, 3, 4, 5, 6, 7, 8};
    const Bytes files[] = {base, source, with_header(battery, base), with_header(nes2, base)};
    for (size_t i = 0; i < 4; ++i) {
        // Each case needs a folder without the last case's files; otherwise a game installed
        // earlier could satisfy the checks.
        SetUp();
        spit(pref + "menu.wav", "old music");
        std::string error = "untouched";
        EXPECT_TRUE(rom_install(files[i], error)) << "case " << i << ": " << error;
        EXPECT_EQ(error, "untouched") << "case " << i;
        // original.nes does not keep the file's own header: all four inputs must end as the
        // canonical header plus the base.
        EXPECT_EQ(original(), source) << "case " << i;
        EXPECT_EQ(installed(), standin_game()) << "case " << i;
        EXPECT_FALSE(file_exists(pref + "menu.wav")) << "case " << i << ": old title music dropped";
        EXPECT_TRUE(no_temporaries_left()) << "case " << i;
    }
}

TEST_F(RomInstall, RefusedFilesLeaveTheInstalledGame) {
    const Bytes base = standin_base();
    Bytes trainer_header(rom_canonical_header, rom_canonical_header + 16);
    // Bit 2 of byte 6 is the iNES flag for a 512-byte trainer between header and image.
    trainer_header[6] |= 0x04;
    Bytes trainer = with_header(trainer_header, Bytes(512, 0x77));
    trainer.insert(trainer.end(), base.begin(), base.end());
    // Only the 16 header bytes come off, so the expected CRC-32 covers the 512 trainer bytes and
    // the base, which makes it the wrong ROM.
    const Bytes trainer_image(trainer.begin() + 16, trainer.end());
    Bytes changed = base;
    changed[1000] ^= 1;
    Bytes plus_one = base;
    plus_one.push_back(0);
    const Bytes junk1024(1024, 0x42);

    struct Case {
        const char* label;
        Bytes file;
        std::string message;
    };
    // The lower bound is 1024 bytes of image, counted after a header is taken off: 16 + 1023 =
    // 1039 bytes still get the not-NES message, while 1024 without a header get as far as the
    // CRC-32.
    const Case cases[] = {
        {"empty", {}, not_nes()},
        {"header only", Bytes(rom_canonical_header, rom_canonical_header + 16), not_nes()},
        {"1023 bytes", Bytes(1023, 0x42), not_nes()},
        {"1023 bytes behind a header",
         with_header(Bytes(rom_canonical_header, rom_canonical_header + 16), Bytes(1023, 1)), not_nes()},
        {"1024 bytes, not the ROM", junk1024, wrong_rom(crc(junk1024))},
        {"a trainer kept in the image", trainer, wrong_rom(crc(trainer_image))},
        {"one byte changed", changed, wrong_rom(crc(changed))},
        {"one byte more", plus_one, wrong_rom(crc(plus_one))},
    };
    // An installed game stands before each refusal and must stay as it was.
    std::string error;
    // Installed once for the whole loop, with no SetUp between cases, so damage done by one
    // refusal would also show in the later ones.
    ASSERT_TRUE(rom_install(base, error));
    spit(pref + "menu.wav", "music");
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        std::string err = "before";
        EXPECT_FALSE(rom_install(cases[i].file, err)) << "case " << i << ": " << cases[i].label;
        EXPECT_EQ(err, cases[i].message) << "case " << i << ": " << cases[i].label;
        EXPECT_EQ(installed(), standin_game()) << "case " << i;
        EXPECT_EQ(original(), standin_source()) << "case " << i;
        EXPECT_TRUE(file_exists(pref + "menu.wav")) << "case " << i << ": music kept";
    }
}

// A patch that fails in any way gives the damaged-patch message and writes nothing.
TEST_F(RomInstall, DamagedPatch) {
    const EmbeddedFile hack = embedded_file("hack.bps");
    ASSERT_NE(hack.data, nullptr);
    const Bytes good(hack.data, hack.data + hack.len);
    Bytes flipped = good;
    // One changed bit keeps the length and the magic, so it is left to the patch's CRC-32 to give
    // it away.
    flipped[good.size() / 2] ^= 0x01;
    Bytes magic = good;
    magic[3] = '2';
    struct Case {
        const char* label;
        bool missing;
        Bytes patch;
    };
    // 15 bytes is one less than the smallest patch: 4 of magic and three CRC-32 words of 4 make
    // 16. Cutting the last byte shifts the trailer, so the final four bytes are no longer the
    // stored patch CRC-32.
    const Case cases[] = {
        {"missing", true, {}},
        {"empty", false, {}},
        {"15 bytes", false, Bytes(good.begin(), good.begin() + 15)},
        {"wrong magic", false, magic},
        {"one bit flipped", false, flipped},
        {"cut short", false, Bytes(good.begin(), good.end() - 1)},
    };
    std::string error;
    ASSERT_TRUE(rom_install(standin_base(), error)) << error;
    spit(pref + "menu.wav", "music");
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        std::string err = "before";
        // The base is the right one in each case, so the message must name the patch and not the
        // ROM.
        EXPECT_FALSE(rom_install_with_patch(standin_base(), c.missing ? nullptr : c.patch.data(), c.patch.size(), err))
            << "case " << i << ": " << c.label;
        EXPECT_EQ(err, damaged_patch()) << "case " << i << ": " << c.label;
        EXPECT_EQ(installed(), standin_game()) << "case " << i;
        EXPECT_EQ(original(), standin_source()) << "case " << i;
        EXPECT_TRUE(file_exists(pref + "menu.wav")) << "case " << i << ": music kept";
        EXPECT_TRUE(no_temporaries_left()) << "case " << i;
    }
    // The same road with the intact patch installs, as rom_install does.
    SetUp();
    error = "untouched";
    EXPECT_TRUE(rom_install_with_patch(standin_base(), good.data(), good.size(), error)) << error;
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(installed(), standin_game());
    EXPECT_EQ(original(), standin_source());
}

// Every temporary name a write tries taken beforehand makes that write fail, also for a user who
// may write anywhere.
TEST_F(RomInstall, WriteFailures) {
    const Bytes base = standin_base();
    const Bytes old_game = to_bytes("previous game");
    const Bytes old_original = to_bytes("previous original");

    // "original.nes" cannot be written: nothing is written.
    write_bytes(installed_rom_path(), old_game);
    write_bytes(original_rom_path(), old_original);
    // original.nes is the first file rom_install writes, so blocking it must stop the install
    // before the game is touched.
    occupy_next_temporaries(original_rom_path());
    std::string error;
    EXPECT_FALSE(rom_install(base, error));
    EXPECT_EQ(error, write_failed());
    EXPECT_EQ(original(), old_original);
    EXPECT_EQ(installed(), old_game);

    // The installed game cannot be written: the new "original.nes" stays, the old game too,
    // and the next start rebuilds the game from it.
    SetUp();
    write_bytes(installed_rom_path(), old_game);
    // The 1 leaves room for the write of original.nes, which has to succeed here for the failure
    // to fall on the game.
    const std::vector<std::string> taken = occupy_next_temporaries(installed_rom_path(), 1);  // after original.nes
    error.clear();
    EXPECT_FALSE(rom_install(base, error));
    EXPECT_EQ(error, write_failed());
    EXPECT_EQ(original(), standin_source());
    EXPECT_EQ(installed(), old_game);
    // The rebuild writes the game again and could meet the same taken names, so they are freed
    // first.
    for (const std::string& t : taken) std::filesystem::remove(t);
    EXPECT_TRUE(rom_check_installed());
    EXPECT_EQ(installed(), standin_game());
}

TEST_F(RomInstall, CheckInstalled) {
    const Bytes game = standin_game();
    struct Case {
        const char* label;
        Bytes installed;  // empty: no file
        Bytes original;   // empty: no file
        bool result;
        bool rebuilt;
    };
    Bytes damaged = game;
    // The length stays the same, so only a check of the content can tell this game from the intact
    // one.
    damaged[70000] ^= 0x10;
    Bytes original_bad = standin_source();
    // Byte 100 lies behind the 16-byte header, in the image, so the CRC-32 no longer matches.
    original_bad[100] ^= 1;
    // An intact game is enough by itself: a missing original.nes is neither an error nor
    // recreated. An original.nes without a header is accepted, and the rebuild writes it back with
    // the canonical one.
    const Case cases[] = {
        {"intact", game, standin_source(), true, false},
        {"intact without original.nes", game, {}, true, false},
        {"damaged, rebuilt", damaged, standin_source(), true, true},
        {"missing, rebuilt", {}, standin_source(), true, true},
        {"original.nes without header, rebuilt", {}, standin_base(), true, true},
        {"neither", {}, {}, false, false},
        {"damaged, original.nes no longer passes", damaged, original_bad, false, false},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        SetUp();
        if (!c.installed.empty()) write_bytes(installed_rom_path(), c.installed);
        if (!c.original.empty()) write_bytes(original_rom_path(), c.original);
        spit(pref + "menu.wav", "music");
        EXPECT_EQ(rom_check_installed(), c.result) << "case " << i << ": " << c.label;
        // A rebuild drops the title music; otherwise nothing is written or removed.
        EXPECT_EQ(file_exists(pref + "menu.wav"), !c.rebuilt) << "case " << i << ": " << c.label;
        if (c.rebuilt) {
            EXPECT_EQ(installed(), game) << "case " << i;
            EXPECT_EQ(original(), standin_source()) << "case " << i;
        } else {
            // Where the case has no file, the expected bytes are empty, so a game written by
            // mistake would show here.
            EXPECT_EQ(installed(), c.installed) << "case " << i;
            EXPECT_EQ(original(), c.original) << "case " << i;
        }
    }
}

TEST(RomNames, RequiredRom) {
    EXPECT_STREQ(required_rom_name, "Morrowgate III - Vorlath's Bane (USA)");
    EXPECT_STREQ(required_rom_crc, "ED2465BE");
}
