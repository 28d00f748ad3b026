// The installed stand-in game is a game our libretro core runs.
#include <gtest/gtest.h>

#include <set>

#include "app/paths.h"
#include "emu/emu.h"
#include "rom/rom.h"
#include "rom_fixtures.h"

using RomGame = RomTest;

TEST_F(RomGame, InstalledGameRunsInTheCore) {
    std::string error;
    ASSERT_TRUE(rom_install(standin_base(), error)) << error;
    // The install above must come first, since the core loads the file it wrote.
    ASSERT_TRUE(emu_load_core(installed_rom_path(), error)) << error;
    ASSERT_NE(retro_run, nullptr);
    for (int i = 0; i < 3; ++i) retro_run();
    uint32_t w = 0, h = 0;
    uint64_t counter = 0;
    const uint32_t* px = emu_get_frame(w, h, counter);
    EXPECT_GT(counter, 0u);
    // A set keeps one copy of each pixel value, so a frame filled with a single colour gives size
    // 1 and fails.
    std::set<uint32_t> colours(px, px + size_t(w) * h);
    EXPECT_GT(colours.size(), 1u) << "a picture, not a blank screen";
}
