// Embedded files: exact-name lookup and the facts callers rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/embedded.h"

TEST(Embedded, MusicScriptIsTheExactText) {
    EmbeddedFile f = embedded_file("musica.json");
    // The fatal checks come first because the string below is built from this pointer and length;
    // a null pointer there would be undefined behaviour. The text is exactly 146 characters, so a
    // trailing newline or a counted terminator would fail.
    ASSERT_NE(f.data, nullptr);
    ASSERT_EQ(f.len, 146u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data), f.len),
              "{\"script\": [[100, 8], [400, 8], [450, 8], [470, 8], [490, 8], [510, 8], [530, 8]], "
              "\"startSample\": 464043, \"loopStart\": 864112, \"loopEnd\": 1885029}");
}

TEST(Embedded, FilesKeepTheirFormats) {
    struct Case {
        const char* name;
        const char* magic;
        // Given by hand because strlen would stop at once on the font's magic, which begins with a
        // zero byte.
        size_t magic_len;
    } cases[] = {
        {"hack.bps", "BPS1", 4},
        {"fundo.png", "\x89PNG", 4},
        {"logo.png", "\x89PNG", 4},
        {"PlayfairDisplaySC-Regular.ttf", "\x00\x01\x00\x00", 4},
        {"icon.bmp", "BM", 2},
    };
    for (const Case& c : cases) {
        EmbeddedFile f = embedded_file(c.name);
        ASSERT_NE(f.data, nullptr) << c.name;
        // Must be fatal: memcmp would otherwise read past the end of a shorter file.
        ASSERT_GE(f.len, c.magic_len) << c.name;
        EXPECT_EQ(std::memcmp(f.data, c.magic, c.magic_len), 0) << c.name;
    }
    // The pictures' sizes and colour types, from the PNG header (big-endian width and height at
    // byte 16, colour type at byte 25: 2 RGB, 6 RGBA).
    const struct {
        const char* name;
        uint32_t width, height;
        int colour_type;
    } pictures[] = {{"fundo.png", 1280, 720, 2}, {"logo.png", 600, 330, 6}};
    for (const auto& p : pictures) {
        EmbeddedFile f = embedded_file(p.name);
        // 8 signature bytes, 4 of chunk length, 4 of chunk type and 13 of IHDR data make 29, which
        // covers each offset read below.
        ASSERT_GE(f.len, 29u) << p.name;
        // Each byte is widened to unsigned before its shift, so a high top byte cannot overflow a
        // signed int. Width 1280 is stored as 00 00 05 00, and 5 << 8 gives 1280.
        auto be32 = [&](int at) {
            return uint32_t(f.data[at]) << 24 | uint32_t(f.data[at + 1]) << 16 | uint32_t(f.data[at + 2]) << 8 |
                   f.data[at + 3];
        };
        EXPECT_EQ(std::memcmp(f.data + 12, "IHDR", 4), 0) << p.name;
        EXPECT_EQ(be32(16), p.width) << p.name;
        EXPECT_EQ(be32(20), p.height) << p.name;
        EXPECT_EQ(f.data[24], 8) << p.name;  // bit depth
        EXPECT_EQ(f.data[25], p.colour_type) << p.name;
    }
    EmbeddedFile icon = embedded_file("icon.bmp");
    // 54 header bytes plus 64 * 64 pixels of 4 bytes: 54 + 16384 = 16438.
    EXPECT_EQ(icon.len, 16438u);
    ASSERT_GE(icon.len, 54u);
    auto le32 = [&](int at) {
        return uint32_t(icon.data[at]) | uint32_t(icon.data[at + 1]) << 8 | uint32_t(icon.data[at + 2]) << 16 |
               uint32_t(icon.data[at + 3]) << 24;
    };
    EXPECT_EQ(le32(10), 54u);                          // pixels at offset 54
    EXPECT_EQ(le32(18), 64u);                          // width
    EXPECT_EQ(le32(22), 64u);                          // height, positive: bottom-up rows
    EXPECT_EQ(icon.data[28] | icon.data[29] << 8, 32);  // bits per pixel
    int opaque = 0;
    // Alpha is the last of a pixel's 4 bytes, so the first stands at 57 and the last at 57 + 4 *
    // 4095 = 16437, the file's final byte.
    for (uint64_t i = 54 + 3; i < icon.len; i += 4) opaque += icon.data[i] == 255;
    EXPECT_EQ(opaque, 64 * 64);
    EXPECT_GE(embedded_file("hack.bps").len, 16u);
}

TEST(Embedded, OnlyExactNamesMatch) {
    for (const char* name : {"HACK.BPS", "hack.bps ", "", "icon.png", "assets/hack.bps", " musica.json"}) {
        EmbeddedFile f = embedded_file(name);
        EXPECT_EQ(f.data, nullptr) << "'" << name << "'";
        EXPECT_EQ(f.len, 0u) << "'" << name << "'";
    }
    EmbeddedFile a = embedded_file("musica.json"), b = embedded_file("musica.json");
    // Compares addresses, not contents: a lookup that made a new copy for each call would fail
    // here.
    EXPECT_EQ(a.data, b.data);
    EXPECT_EQ(a.len, b.len);
}
