// Embedded files: exact-name lookup and the facts callers rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/embedded.h"

TEST(Embedded, MusicScriptIsTheExactText) {
    EmbeddedFile f = embedded_file("musica.json");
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
        ASSERT_GE(f.len, c.magic_len) << c.name;
        EXPECT_EQ(std::memcmp(f.data, c.magic, c.magic_len), 0) << c.name;
    }
    EmbeddedFile icon = embedded_file("icon.bmp");
    EXPECT_EQ(icon.len, 16438u);
    EXPECT_GE(embedded_file("hack.bps").len, 16u);
}

TEST(Embedded, OnlyExactNamesMatch) {
    for (const char* name : {"HACK.BPS", "hack.bps ", "", "icon.png", "assets/hack.bps", " musica.json"}) {
        EmbeddedFile f = embedded_file(name);
        EXPECT_EQ(f.data, nullptr) << "'" << name << "'";
        EXPECT_EQ(f.len, 0u) << "'" << name << "'";
    }
    EmbeddedFile a = embedded_file("musica.json"), b = embedded_file("musica.json");
    EXPECT_EQ(a.data, b.data);
    EXPECT_EQ(a.len, b.len);
}
