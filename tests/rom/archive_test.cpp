// The player's file: .nes or .zip (archives written with libzip here), the read, open and
// no-ROM messages, the size bounds, and every message in both languages.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "app/lang.h"
#include "rom/crc32.h"
#include "rom/rom.h"
#include "rom_fixtures.h"

namespace {

struct Texts {
    const char* pt;
    const char* en;
    std::string now() const { return lang_is_portuguese() ? pt : en; }
};
const Texts kNotNes = {"Esse arquivo não é uma ROM de NES (.nes).", "That file is not an NES ROM (.nes)."};
const Texts kRead = {"Não consegui ler esse arquivo.", "Couldn't read that file."};
const Texts kOpen = {"Não consegui abrir o .zip.", "Couldn't open the .zip."};
const Texts kNoRom = {"Esse .zip não tem nenhuma ROM .nes dentro.", "That .zip has no .nes ROM inside."};

// The 22-byte end record of an archive without entries (libzip writes no file for one).
const Bytes kEmptyZip = {'P', 'K', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Flips a byte of the first entry's data: its local header is at 0, the data follows its name.
void damage_first_entry(const std::string& path) {
    Bytes z = slurp(path);
    const size_t name_len = z[26] | z[27] << 8, extra_len = z[28] | z[29] << 8;
    z[30 + name_len + extra_len + 100] ^= 0xFF;
    write_bytes(path, z);
}

using RomArchive = RomTest;

}  // namespace

TEST_F(RomArchive, Entries) {
    const Bytes base = standin_base();
    const Bytes junk(2048, 0x33);
    const std::string cut_name = std::string(507, 'a') + ".nes" + ".bak";  // 511 bytes end in ".nes"
    const std::string long_name = std::string(600, 'b') + ".nes";        // cut before its ".nes"
    struct Case {
        const char* label;
        std::vector<ZipEntry> entries;
        bool damage_first;
        bool ok;
        std::string message;
    };
    const Case cases[] = {
        {"stored", {{"base.nes", base}}, false, true, ""},
        {"deflated in a folder, upper case", {{"roms/", {}}, {"roms/Base.NES", base, true}}, false, true, ""},
        {"shortest name", {{"readme.txt", to_bytes("hi")}, {"x.nes", base, true}}, false, true, ""},
        {"name cut to 511 bytes", {{cut_name, base}}, false, true, ""},
        {"name cut before .nes", {{long_name, base}}, false, false, kNoRom.now()},
        {"only .nes, .nes.bak, folder", {{".nes", base}, {"b.nes.bak", base}, {"c.nes/", {}}}, false, false,
         kNoRom.now()},
        {"damaged first, good second", {{"a.nes", base}, {"b.nes", base, true}}, true, true, ""},
        {"damaged only", {{"a.nes", base}}, true, false, kNoRom.now()},
        {"wrong first .nes entry", {{"a.nes", junk}, {"b.nes", base}}, false, false, ""},
        {"no .nes entry", {{"base.rom", base}}, false, false, kNoRom.now()},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        SetUp();
        const std::string path = dir.path + "rom" + std::to_string(i) + ".dat";  // the name does not matter
        ASSERT_TRUE(write_zip(path, c.entries)) << "case " << i;
        if (c.damage_first) damage_first_entry(path);
        std::string error = "before";
        EXPECT_EQ(rom_install_from_file(path, error), c.ok) << "case " << i << ": " << c.label << ": " << error;
        if (c.ok) {
            EXPECT_EQ(error, "before") << "case " << i;
            EXPECT_EQ(installed(), standin_game()) << "case " << i;
        } else {
            EXPECT_FALSE(file_exists(pref + "original.nes")) << "case " << i;
            if (!c.message.empty()) {
                EXPECT_EQ(error, c.message) << "case " << i << ": " << c.label;
            }
        }
    }
    // The wrong first entry fails as the wrong ROM, with that entry's own CRC-32.
    SetUp();
    const std::string path = dir.path + "wrong.zip";
    ASSERT_TRUE(write_zip(path, {{"a.nes", junk}, {"b.nes", base}}));
    std::string error;
    EXPECT_FALSE(rom_install_from_file(path, error));
    char crc_text[16];
    std::snprintf(crc_text, sizeof crc_text, "%08X", unsigned(crc32_update(junk.data(), junk.size(), 0)));
    EXPECT_NE(error.find(crc_text), std::string::npos) << error;
}

TEST_F(RomArchive, FilesThatAreNotArchives) {
    const Bytes base = standin_base();
    ASSERT_TRUE(write_zip(dir.path + "good.zip", {{"base.nes", base}}));
    const Bytes good_zip = slurp(dir.path + "good.zip");
    Bytes stub = to_bytes("MZ");  // an archive behind a program stub is not taken for one
    stub.insert(stub.end(), good_zip.begin(), good_zip.end());
    struct Case {
        const char* label;
        Bytes file;
        bool ok;
        std::string message;
    };
    const Case cases[] = {
        {"plain .nes", base, true, ""},
        {"empty file", {}, false, kNotNes.now()},
        {"4 bytes PK", to_bytes("PK\x03\x04"), false, kNotNes.now()},
        {"5 bytes PK", Bytes{0x50, 0x4B, 3, 4, 0}, false, kOpen.now()},
        {"truncated archive", Bytes(good_zip.begin(), good_zip.begin() + good_zip.size() / 2), false, kOpen.now()},
        {"empty archive", kEmptyZip, false, kNoRom.now()},
        {"archive behind a stub", stub, false, ""},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        SetUp();
        const std::string path = dir.path + "file" + std::to_string(i);
        write_bytes(path, c.file);
        std::string error = "before";
        EXPECT_EQ(rom_install_from_file(path, error), c.ok) << "case " << i << ": " << c.label << ": " << error;
        if (!c.message.empty()) {
            EXPECT_EQ(error, c.message) << "case " << i << ": " << c.label;
        }
        if (!c.ok) {
            EXPECT_NE(error, "before") << "case " << i << ": " << c.label;
        }
    }
    std::string error;
    EXPECT_FALSE(rom_install_from_file(dir.path + "missing.nes", error));
    EXPECT_EQ(error, kRead.now());
}

// Files and entries over 64 MiB are refused before they are read whole.
TEST_F(RomArchive, SizeBounds) {
    const std::string big = dir.path + "big.nes";
    {
        FILE* f = std::fopen(big.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(ftruncate(fileno(f), off_t(rom_max_file_size) + 1), 0);  // sparse: nothing written
        std::fclose(f);
    }
    std::string error;
    EXPECT_FALSE(rom_install_from_file(big, error));
    EXPECT_EQ(error, kNotNes.now());

    // An entry that unpacks to 64 MiB + 1 counts as one that does not extract: the next is taken.
    const std::string zip = dir.path + "bomb.zip";
    ASSERT_TRUE(
        write_zip(zip, {{"huge.nes", Bytes(rom_max_file_size + 1, 0), true}, {"base.nes", standin_base(), true}}));
    error.clear();
    EXPECT_TRUE(rom_install_from_file(zip, error)) << error;
    EXPECT_EQ(installed(), standin_game());
    SetUp();
    ASSERT_TRUE(write_zip(zip, {{"huge.nes", Bytes(rom_max_file_size + 1, 0), true}}));
    EXPECT_FALSE(rom_install_from_file(zip, error));
    EXPECT_EQ(error, kNoRom.now());
}

// Only a regular file is opened: a FIFO, folder or device gets the read message at once, and so
// does a file whose read fails (not taken for an empty, too short file).
TEST_F(RomArchive, WhatIsNoReadableFileGetsTheReadMessage) {
    const std::vector<std::string> paths = make_irregular_files(dir.path, ".nes");
    ASSERT_FALSE(paths.empty());
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::string error;
        EXPECT_TRUE(returns_promptly([&] { EXPECT_FALSE(rom_install_from_file(path, error)); }, paths[0]))
            << "the read waited on the FIFO";
        EXPECT_EQ(error, kRead.now());
    }
}

// The archive is read from the file, not whole: one far larger than any ROM installs from the
// entry after a 65 MiB one, which (over 64 MiB) counts as one that does not extract.
TEST_F(RomArchive, LargeArchiveInstallsItsRom) {
    const std::string zip = dir.path + "large.zip";
    ASSERT_TRUE(write_zip(zip, {{"big.nes", Bytes(65u << 20, 0)}, {"base.nes", standin_base()}}));
    ASSERT_GT(std::filesystem::file_size(zip), rom_max_file_size);
    std::string error;
    EXPECT_TRUE(rom_install_from_file(zip, error)) << error;
    EXPECT_EQ(installed(), standin_game());
}

namespace {

// Installs `file` in a fresh process with the given locale and its own preferences folder.
// With `patch`, the file's bytes are installed under that patch file instead of the embedded one.
std::string probe(const std::string& locale, const std::string& file, const std::string& pref_root,
                  const std::string& patch = "") {
    std::string cmd = "env -i LANG=" + locale + " XDG_DATA_HOME='" + pref_root + "' '" VIGIL_ROM_PROBE "' '" +
                      file + "'";
    if (!patch.empty()) cmd += " '" + patch + "'";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return "popen failed";
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

}  // namespace

TEST_F(RomArchive, MessagesInBothLanguages) {
    const Bytes junk(1024, 0x42);
    write_bytes(dir.path + "junk.nes", junk);
    write_bytes(dir.path + "tiny.nes", to_bytes("NES\x1a"));
    write_bytes(dir.path + "empty.zip", kEmptyZip);
    write_bytes(dir.path + "trunc.zip", to_bytes("PK\x03\x04zzzz"));
    write_bytes(dir.path + "base.nes", standin_base());
    char crc_text[16];
    std::snprintf(crc_text, sizeof crc_text, "%08X", unsigned(crc32_update(junk.data(), junk.size(), 0)));
    const std::string c = crc_text;
    struct Case {
        const char* file;
        std::string pt, en;
    };
    const Case cases[] = {
        {"junk.nes",
         "Essa não é a ROM certa (CRC32 " + c +
             "). O jogo precisa de Morrowgate III - Vorlath's Bane (USA), CRC32 ED2465BE.",
         "Wrong ROM (CRC32 " + c + "). The game needs Morrowgate III - Vorlath's Bane (USA), CRC32 ED2465BE."},
        {"tiny.nes", kNotNes.pt, kNotNes.en},
        {"empty.zip", kNoRom.pt, kNoRom.en},
        {"trunc.zip", kOpen.pt, kOpen.en},
        {"missing.nes", kRead.pt, kRead.en},
        {"base.nes", "ok", "ok"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        TempDir root_pt, root_en;
        EXPECT_EQ(probe("pt_BR.UTF-8", dir.path + cases[i].file, root_pt.path), cases[i].pt) << "case " << i;
        EXPECT_EQ(probe("en_US.UTF-8", dir.path + cases[i].file, root_en.path), cases[i].en) << "case " << i;
    }
    // The damaged-patch message, in both languages: the right ROM under 100 bytes that are no patch.
    write_bytes(dir.path + "cut.bps", Bytes(100, 0x42));
    {
        TempDir root_pt, root_en;
        EXPECT_EQ(probe("pt_BR.UTF-8", dir.path + "base.nes", root_pt.path, dir.path + "cut.bps"),
                  "O patch do jogo dentro do app está danificado. Baixe o app de novo.");
        EXPECT_EQ(probe("en_US.UTF-8", dir.path + "base.nes", root_en.path, dir.path + "cut.bps"),
                  "The game patch inside the app is damaged. Download the app again.");
    }
    // The write message, in both languages: "original.nes" taken by a folder that is not empty.
    TempDir root_pt, root_en;
    for (const std::string& root : {root_pt.path, root_en.path}) {
        const std::string p = root + "TERVIK/The Vigil of Embers/original.nes/";
        std::filesystem::create_directories(p);
        write_bytes(p + "inside", to_bytes("x"));
    }
    EXPECT_EQ(probe("pt_BR.UTF-8", dir.path + "base.nes", root_pt.path), "Não consegui gravar na pasta do app.");
    EXPECT_EQ(probe("en_US.UTF-8", dir.path + "base.nes", root_en.path), "Couldn't write to the app folder.");
}
