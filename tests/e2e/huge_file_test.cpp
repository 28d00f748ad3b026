// Every file the launcher reads whole, made huge (a sparse terabyte): each reader refuses it as a
// file it cannot use, with its own outcome, and the process goes on (no allocation of the size the
// file reports). Each case runs in a child of its own, so an abort shows as its exit code.
#include <gtest/gtest.h>
#include <imgui.h>
#include <unistd.h>

#include <string>

#include "app/paths.h"
#include "app/settings.h"
#include "emu/emu.h"
#include "emu_fixture.h"
#include "music/music.h"
#include "rom/rom.h"
#include "ui/ui.h"

namespace {

constexpr off_t kHuge = off_t(1) << 40;

void make_huge(const std::string& path) {
    spit(path, "");
    ASSERT_EQ(truncate(path.c_str(), kHuge), 0) << path;
}

TEST(HugeFiles, EveryReaderRefusesThemAndGoesOn) {
    struct Case {
        const char* label;
        const char* name;                 // in the preferences folder, or "" for a path of its own
        std::function<void(const PrefFolder&)> check;
    } cases[] = {
        {"config.ini: the defaults stay", "config.ini", [](const PrefFolder&) {
             SettingsRecord s;
             s.filter = 2;
             settings_load(s);
             EXPECT_EQ(s.filter, 2);
         }},
        {"the installed game for the core: its read message", "The Vigil of Embers.nes", [](const PrefFolder& p) {
             std::string error;
             EXPECT_FALSE(emu_load_core(p.rom(), error));
             EXPECT_TRUE(error == "Couldn't read the game." || error == "Não consegui ler o jogo.") << error;
         }},
        {"the battery save: the game starts without it", "The Vigil of Embers.srm", [](const PrefFolder& p) {
             spit(p.rom(), nes_image());
             std::string error;
             EXPECT_TRUE(emu_start(error)) << error;
         }},
        {"the installed game at start: no intact game", "The Vigil of Embers.nes", [](const PrefFolder&) {
             EXPECT_FALSE(rom_check_installed());
         }},
        {"original.nes at start: no intact game", "original.nes", [](const PrefFolder&) {
             EXPECT_FALSE(rom_check_installed());
         }},
        {"menu.wav: not loaded", "menu.wav", [](const PrefFolder&) { EXPECT_FALSE(music_load()); }},
        {"the player's ROM file: the not-NES message", "", [](const PrefFolder& p) {
             const std::string path = p.root.path + "huge.nes";
             make_huge(path);
             std::string error;
             EXPECT_FALSE(rom_install_from_file(path, error));
             EXPECT_NE(error.find("NES"), std::string::npos) << error;
         }},
        {"a font file: not loaded", "", [](const PrefFolder& p) {
             const std::string path = p.root.path + "huge.ttf";
             make_huge(path);
             ImGui::CreateContext();
             const char* paths[] = {path.c_str(), nullptr};
             EXPECT_EQ(ui_load_font_first_found(paths, false), nullptr);
             ImGui::DestroyContext();
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << n++ << ": " << c.label);
        PrefFolder pref;
        if (*c.name) make_huge(pref.pref_dir + c.name);
        EXPECT_EQ(0, in_child([&] {
            pref.use();
            c.check(pref);
        }));
    }
}

}  // namespace
