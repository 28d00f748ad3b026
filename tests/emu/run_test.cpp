// Running the game: start, frames, reset, battery save and the sound stream, with our stand-in
// core (8 KiB battery RAM; each A press adds one to the 32-bit count at offset 0).
#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/settings.h"
#include "emu/emu.h"
#include "emu_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kRam = 8192;
constexpr uint16_t kA = 1u << RETRO_DEVICE_ID_JOYPAD_A;

std::string pattern(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(i * 13 + 5));
    return s;
}

// One step of a battery-save script, run in order inside the child.
enum Op {
    kFrames,      // run n frames
    kPressA,      // one frame with A held (the RAM changes)
    kRemove,      // delete the save file (any later write brings it back)
    kBlock,       // no file may grow (as on a full disk): writes fail
    kUnblock,
    kShutdown,
    kAbsent,      // expect: no save file
    kSavedRam,    // expect: the file holds exactly the RAM
    kRamPrefix,   // expect: the RAM begins with the first n bytes of the initial file, zeros after
};
struct Step {
    Op op;
    int n = 0;
};

void set_file_size_limit(rlim_t bytes) {
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    limit.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

void run_script(const PrefFolder& pref, const std::string* initial, const std::vector<Step>& steps) {
    pref.use();
    std::string error;
    ASSERT_TRUE(emu_start(error)) << error;
    signal(SIGXFSZ, SIG_IGN);  // a write past the size limit then fails with EFBIG
    int i = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("step " + std::to_string(i++));
        switch (s.op) {
        case kFrames: frames(s.n); break;
        case kPressA: frames(1, kA); break;
        case kRemove: fs::remove(pref.srm()); break;
        case kBlock: set_file_size_limit(0); break;
        case kUnblock: set_file_size_limit(RLIM_INFINITY); break;
        case kShutdown: emu_shutdown(); break;
        case kAbsent: EXPECT_FALSE(file_exists(pref.srm())); break;
        case kSavedRam: EXPECT_EQ(slurp(pref.srm()), ram_bytes()); break;
        case kRamPrefix: {
            ASSERT_NE(initial, nullptr);
            std::vector<uint8_t> expect(kRam, 0);
            std::memcpy(expect.data(), initial->data(), static_cast<size_t>(s.n));
            EXPECT_EQ(ram_bytes(), expect);
            break;
        }
        }
    }
}

}  // namespace

TEST(EmuRun, BatterySave) {
    const std::string same(kRam, '\0');  // what the core's RAM holds at start
    const std::string empty, shorter = pattern(100), longer = pattern(kRam + 100), full = pattern(kRam);
    struct Case {
        const char* label;
        const std::string* file;  // the save file before the start, or none
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"no file: 59 frames write nothing, the 60th writes the RAM", nullptr,
         {{kFrames, 59}, {kAbsent}, {kFrames, 1}, {kSavedRam}}},
        {"written once; unchanged afterwards: no write, not at shut-down either", nullptr,
         {{kFrames, 60}, {kSavedRam}, {kRemove}, {kFrames, 120}, {kAbsent}, {kShutdown}, {kAbsent}}},
        {"shorter file: its prefix is loaded, the 60th frame rewrites it at the RAM's length", &shorter,
         {{kRamPrefix, 100}, {kFrames, 60}, {kSavedRam}}},
        {"empty file: nothing loaded, the 60th frame writes the RAM", &empty,
         {{kRamPrefix, 0}, {kRemove}, {kFrames, 60}, {kSavedRam}}},
        {"longer file: the RAM's length is loaded and rewritten", &longer,
         {{kRamPrefix, static_cast<int>(kRam)}, {kFrames, 60}, {kSavedRam}}},
        {"a file equal to the RAM is never rewritten", &same,
         {{kRemove}, {kFrames, 180}, {kAbsent}, {kShutdown}, {kAbsent}}},
        {"a change is saved at the next 60th frame", &full,
         {{kRamPrefix, static_cast<int>(kRam)}, {kRemove}, {kFrames, 60}, {kAbsent}, {kPressA}, {kFrames, 58},
          {kAbsent}, {kFrames, 1}, {kSavedRam}}},
        {"a change is saved at shut-down", &full, {{kRemove}, {kPressA}, {kShutdown}, {kSavedRam}}},
        {"a failed write is tried again 60 frames later", nullptr,
         {{kBlock}, {kFrames, 60}, {kAbsent}, {kUnblock}, {kFrames, 59}, {kAbsent}, {kFrames, 1}, {kSavedRam}}},
        {"a failed write is tried again at shut-down", &full,
         {{kRemove}, {kPressA}, {kBlock}, {kFrames, 59}, {kAbsent}, {kUnblock}, {kShutdown}, {kSavedRam}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n++) + ": " + c.label);
        PrefFolder pref;
        spit(pref.rom(), nes_image());
        if (c.file) spit(pref.srm(), *c.file);
        EXPECT_EQ(0, in_child([&] { run_script(pref, c.file, c.steps); }));
    }
}

TEST(EmuRun, NothingBeforeTheStart) {
    PrefFolder pref;
    spit(pref.rom(), nes_image());
    EXPECT_EQ(0, in_child([&] {
        pref.use();
        EXPECT_FALSE(emu_is_running());
        emu_run_frame();
        emu_reset();
        emu_save_sram(true);
        emu_shutdown();
        EXPECT_EQ(VideoFrame.frame_counter, 0u);
        EXPECT_EQ(retro_run, nullptr);  // nothing was loaded
        EXPECT_EQ(emu_audio_stream, nullptr);
    }));
    EXPECT_FALSE(file_exists(pref.srm()));
    EXPECT_EQ(std::distance(fs::directory_iterator(pref.pref_dir), fs::directory_iterator()), 1);  // the ROM
}

TEST(EmuRun, FramesReachTheCoreAndItsPicture) {
    PrefFolder pref;
    spit(pref.rom(), nes_image());
    EXPECT_EQ(0, in_child([&] {
        pref.use();
        std::string error;
        ASSERT_TRUE(emu_start(error)) << error;
        EXPECT_TRUE(emu_is_running());
        frames(3);
        uint32_t w = 0, h = 0;
        uint64_t counter = 0;
        emu_get_frame(w, h, counter);
        EXPECT_EQ(w, 256u);  // the overscan options cut 8 lines off the top and the bottom
        EXPECT_EQ(h, 224u);
        EXPECT_EQ(counter, 3u);
        frames(5, kA);  // the core's 8th frame is a repeat: not counted
        emu_get_frame(w, h, counter);
        EXPECT_EQ(counter, 7u);
        EXPECT_EQ(ram_bytes()[0], 1u);  // one press, held for five frames

        // A second start loads nothing again: a new load would have cleared the core's RAM.
        std::string again = "untouched";
        EXPECT_TRUE(emu_start(again));
        EXPECT_EQ(again, "untouched");
        EXPECT_EQ(ram_bytes()[0], 1u);
    }));
}

// A core may start with its pad unplugged (Nestopia does); the variant of ours that does the same
// takes a plug only before its first frame, so an A held on that frame counts only when the host
// plugged the pad in right after the load.
TEST(EmuRun, PadIsPluggedBeforeTheFirstFrame) {
    for (const char* unplugged : {"0", "1"}) {
        SCOPED_TRACE(std::string("case VIGIL_CORE_UNPLUGGED=") + unplugged);
        PrefFolder pref;
        spit(pref.rom(), nes_image());
        EXPECT_EQ(0, in_child([&] {
            pref.use();
            setenv("VIGIL_CORE_UNPLUGGED", unplugged, 1);
            std::string error;
            ASSERT_TRUE(emu_start(error)) << error;
            frames(1, kA);
            EXPECT_EQ(ram_bytes()[0], 1u);
            frames(1);
            frames(1, kA);
            EXPECT_EQ(ram_bytes()[0], 2u);
        }));
    }
}

TEST(EmuRun, StreamAndReset) {
    PrefFolder pref;
    spit(pref.rom(), nes_image());
    EXPECT_EQ(0, in_child([&] {
        pref.use();
        setenv("SDL_AUDIODRIVER", "dummy", 0);  // CI sets it; a plain run should not need a sound card
        ASSERT_TRUE(SDL_Init(SDL_INIT_AUDIO) == 0) << SDL_GetError();
        std::string error = "untouched";
        ASSERT_TRUE(emu_start(error));
        ASSERT_NE(emu_audio_stream, nullptr) << "no sound device (SDL_AUDIODRIVER=dummy expected)";
        EXPECT_FLOAT_EQ(platform_audio_gain(emu_audio_stream), Settings.volume);
        EXPECT_FLOAT_EQ(platform_audio_gain(emu_audio_stream), 0.8f);
        EXPECT_FALSE(platform_audio_paused(emu_audio_stream));

        // A second start does nothing: same stream, error untouched.
        PlatformAudioStream* first = emu_audio_stream;
        EXPECT_TRUE(emu_start(error));
        EXPECT_EQ(emu_audio_stream, first);
        EXPECT_EQ(error, "untouched");

        // Reset drops the queued sound, writes nothing and keeps the save test's frame count.
        frames(30);
        EXPECT_GT(platform_audio_queued(emu_audio_stream), 0);
        emu_reset();
        EXPECT_EQ(platform_audio_queued(emu_audio_stream), 0);
        frames(29);
        EXPECT_FALSE(file_exists(pref.srm()));
        frames(1);
        EXPECT_TRUE(file_exists(pref.srm()));

        emu_shutdown();
        EXPECT_EQ(emu_audio_stream, nullptr);
        EXPECT_TRUE(emu_is_running());
        SDL_Quit();
    }));
}
