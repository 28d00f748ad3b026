// Core loading and the libretro callbacks, with our stand-in core as the real shared library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/paths.h"
#include "emu/emu.h"
#include "emu_fixture.h"
#include "platform/process.h"

namespace fs = std::filesystem;

namespace {

// The build passes these paths in as macros. The probe looks for the core in its own folder, so
// where its binary sits decides which core a case gets.
const std::string kProbe = VIGIL_LOAD_PROBE;  // beside our core
const std::string kNoUnloadCore = VIGIL_NO_UNLOAD_CORE;
const std::string kNoDeinitCore = VIGIL_NO_DEINIT_CORE;
const std::string kNoPortDeviceCore = VIGIL_NO_PORT_DEVICE_CORE;

// Runs the probe as a child process and returns its standard output. A spawn failure or a non-zero
// exit becomes a text in angle brackets, which no expected string matches, so a crash shows up as
// a failed comparison with its code.
std::string run_probe(const std::string& exe, const std::string& lang, const std::string& pref_root,
                      const std::string& mode, const std::string& rom) {
    PlatformProcess* p = platform_process_spawn({exe, lang, pref_root, mode, rom}, true);
    if (!p) return "<no process>";
    // The output is read before the wait, because a child that fills the pipe while nobody reads
    // it would never exit.
    const std::string out = platform_process_read_stdout(p);
    // Starts at -1 so that a wait that stores no code is reported as a failure and not as a clean
    // exit.
    int code = -1;
    platform_process_wait(p, true, &code);
    platform_process_destroy(p);
    return code == 0 ? out : "<exit " + std::to_string(code) + ">";
}

}  // namespace

// [SECTION] Loading

TEST(EmuLoad, EveryFailureRowAndSuccess) {
    // Which core the probe finds beside itself. Every value but kBesideCore makes the test copy
    // the probe into the case's own folder.
    enum Where { kBesideCore, kNoCore, kNoUnload, kNoDeinit, kNoPortDevice };
    struct Case {
        Where where;
        const char* rom;  // file content; null: no file at all
        const char* lang;
        std::string expect;  // "@" stands for the probe's folder
    };
    // Each failing row breaks one thing only: rows about the core carry a good NES header, and
    // rows about the ROM use the complete core. "NES\x1B" differs from the accepted header in its
    // last byte alone, so all four bytes must be checked. Rows in two languages pin the translated
    // texts.
    const Case cases[] = {
        {kNoCore, "NES\x1A", "en_US.UTF-8", "Emulator not found: @nestopia_libretro.so"},
        {kNoCore, "NES\x1A", "pt_BR.UTF-8", "Não achei o emulador: @nestopia_libretro.so"},
        {kNoUnload, "NES\x1A", "en_US.UTF-8", "The emulator is incomplete."},
        {kNoUnload, "NES\x1A", "pt_BR.UTF-8", "O emulador está incompleto."},
        {kNoDeinit, "NES\x1A", "en_US.UTF-8", "The emulator is incomplete."},
        {kBesideCore, nullptr, "en_US.UTF-8", "Couldn't read the game."},
        {kBesideCore, nullptr, "pt_BR.UTF-8", "Não consegui ler o jogo."},
        {kBesideCore, "NES\x1B", "en_US.UTF-8", "The emulator refused the ROM."},
        {kBesideCore, "PK\x03\x04", "pt_BR.UTF-8", "O emulador recusou a ROM."},
        {kBesideCore, "NES\x1A", "en_US.UTF-8", "ok"},
        // The port entry point is optional: a core without it loads and runs.
        {kNoPortDevice, "NES\x1A", "en_US.UTF-8", "ok"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n++));
        TempDir dir;
        std::string exe = kProbe;
        // With kBesideCore the probe runs where it was built, next to the complete core. Otherwise
        // it is copied to the empty folder, and the incomplete cores are installed under the real
        // core's file name, since that is the name the loader looks for. kNoCore copies no core at
        // all.
        if (c.where != kBesideCore) {
            exe = dir.path + "emu_load_probe";
            fs::copy_file(kProbe, exe);
            if (c.where == kNoUnload) fs::copy_file(kNoUnloadCore, dir.path + "nestopia_libretro.so");
            if (c.where == kNoDeinit) fs::copy_file(kNoDeinitCore, dir.path + "nestopia_libretro.so");
            if (c.where == kNoPortDevice) fs::copy_file(kNoPortDeviceCore, dir.path + "nestopia_libretro.so");
        }
        const std::string rom = dir.path + "game.nes";
        // The file is the 4 header bytes plus 60 filler bytes, 64 in all. A null rom leaves the
        // path pointing at nothing, which gives the unreadable-game rows.
        if (c.rom) spit(rom, std::string(c.rom) + std::string(60, '\x01'));
        std::string expect = c.expect;
        // The folder path ends in a separator, so replacing "@" directly in front of the file name
        // gives the full path the message must show.
        if (expect.find('@') != std::string::npos) expect.replace(expect.find('@'), 1, dir.path);
        EXPECT_EQ(run_probe(exe, c.lang, dir.path, "load", rom), expect);
    }
}

// The ROM is put in place first, so the absent core is the only reason left for the start to fail.
TEST(EmuLoad, AFailedStartLeavesTheGameStoppedAndIsTriedAgain) {
    PrefFolder pref;
    spit(pref.rom(), nes_image());
    const std::string exe = pref.root.path + "emu_load_probe";
    fs::copy_file(kProbe, exe);
    const std::string err = "Emulator not found: " + pref.root.path + "nestopia_libretro.so";
    // The probe prints first error, first result, running flag, second error, second result. Both
    // errors must be the same full text, which shows that the second start really tried again and
    // did not just return false. Start mode ignores the last argument, but the probe exits with 2
    // when it is absent.
    EXPECT_EQ(run_probe(exe, "en_US.UTF-8", pref.root.path, "start", ""), err + "|0|0|" + err + "|0");
    // The probe also ran a frame between the two starts; with no game running it must not create a
    // battery save.
    EXPECT_FALSE(file_exists(pref.srm()));
}

// A rate counts only when it is above zero. Zero, negative and NaN all give 48000, and a
// fractional rate such as 44100.9 is kept without rounding.
TEST(EmuLoad, SampleRateFromTheCoreOrTheFallback) {
    struct Case {
        const char* rate;  // VIGIL_CORE_RATE; null: unset
        double expect;
    };
    const Case cases[] = {{nullptr, 48000.0}, {"44100", 44100.0}, {"44100.9", 44100.9},
                          {"0", 48000.0},     {"-1", 48000.0},    {"nan", 48000.0}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n++));
        PrefFolder pref;
        spit(pref.rom(), nes_image());
        // The loaded core, its rate and the environment variables belong to the process, so each
        // case gets a child of its own and leaves nothing behind for the next one.
        EXPECT_EQ(0, in_child([&] {
            pref.use();
            if (c.rate) setenv("VIGIL_CORE_RATE", c.rate, 1);
            // A successful load must not write to the error text, so it starts with a marker that
            // would show any change.
            std::string error = "untouched";
            ASSERT_TRUE(emu_load_core(pref.rom(), error));
            EXPECT_EQ(error, "untouched");
            EXPECT_EQ(core_sample_rate, c.expect);
        }));
    }
}

// [SECTION] Environment

TEST(EmuEnvironment, Commands) {
    PrefFolder pref;
    spit(pref.rom(), nes_image());
    EXPECT_EQ(0, in_child([&] {
        pref.use();
        std::string error;
        ASSERT_TRUE(emu_load_core(pref.rom(), error)) << error;

        // The flag is set to the opposite of the expected answer before each call, so a handler
        // that returns true without storing anything is caught.
        bool flag = false;
        EXPECT_TRUE(emu_environment(RETRO_ENVIRONMENT_GET_CAN_DUPE, &flag));
        EXPECT_TRUE(flag);
        flag = true;
        EXPECT_TRUE(emu_environment(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &flag));
        EXPECT_FALSE(flag);
        for (unsigned cmd : {RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY, RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY}) {
            const char* dir = nullptr;
            EXPECT_TRUE(emu_environment(cmd, &dir));
            ASSERT_NE(dir, nullptr);
            EXPECT_EQ(std::string(dir), pref_path());
            EXPECT_EQ(std::string(dir), pref.pref_dir);
        }

        // Pixel format: a sequence, since each step starts from the previous one's state.
        struct Step {
            int32_t format;
            bool result, rgb565_after;
        };
        // Format 2 is RGB565 and 1 is XRGB8888; 0 and 3 are refused and must keep the current
        // choice. That is why 0 is tried twice: once with RGB565 on, once with it off. The last
        // step leaves RGB565 off, the state the refused commands below are checked against.
        const Step steps[] = {{2, true, true}, {0, false, true}, {1, true, false},
                              {0, false, false}, {3, false, false}, {2, true, true}, {1, true, false}};
        int n = 0;
        for (const Step& s : steps) {
            SCOPED_TRACE("format step " + std::to_string(n++));
            int32_t format = s.format;
            EXPECT_EQ(emu_environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format), s.result);
            EXPECT_EQ(core_rgb565, s.rgb565_after);
        }

        struct Var {
            const char* key;
            const char* value;  // null: none
        };
        // Keys must match exactly. The rows without a value are near misses: a shared prefix,
        // upper case, one letter short, a trailing space, and a null key, which must not crash the
        // look-up.
        const Var vars[] = {
            {"nestopia_overscan_v_top", "8"},       {"nestopia_overscan_v_bottom", "8"},
            {"nestopia_overscan_h_left", "0"},      {"nestopia_overscan_h_right", "0"},
            {"nestopia_nospritelimit", "disabled"}, {"nestopia_audio_filter", "disabled"},
            {"nestopia_ram_power_state", "0x00"},   {"nestopia_overscan_v", "enabled"},
            {"nestopia_overscan_h", "disabled"},    {"nestopia_audio_type", "stereo"},
            {"nestopia_overscan_v_", nullptr},
            {"nestopia_overscan", nullptr},         {"nestopia_palette", nullptr},
            {"NESTOPIA_RAM_POWER_STATE", nullptr},  {"nestopia_ram_power_stat", nullptr},
            {"nestopia_ram_power_state ", nullptr}, {"", nullptr},
            {nullptr, nullptr},
        };
        n = 0;
        for (const Var& v : vars) {
            SCOPED_TRACE("variable case " + std::to_string(n++));
            // The value starts as "stale" because an unknown key must do more than return false:
            // it has to set the value to null, or a core that ignores the result would read an old
            // pointer.
            retro_variable var{v.key, "stale"};
            EXPECT_EQ(emu_environment(RETRO_ENVIRONMENT_GET_VARIABLE, &var), v.value != nullptr);
            if (v.value) {
                ASSERT_NE(var.value, nullptr);
                EXPECT_STREQ(var.value, v.value);
            } else {
                EXPECT_EQ(var.value, nullptr);
            }
        }

        // Refused commands leave their data alone, whatever it is.
        const unsigned refused[] = {1u, 2u, 6u, 27u, 32u, 0u, 16u, 18u,
                                    RETRO_ENVIRONMENT_GET_CAN_DUPE | RETRO_ENVIRONMENT_EXPERIMENTAL,
                                    RETRO_ENVIRONMENT_GET_VARIABLE | RETRO_ENVIRONMENT_EXPERIMENTAL,
                                    RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY | RETRO_ENVIRONMENT_PRIVATE,
                                    RETRO_ENVIRONMENT_SET_PIXEL_FORMAT | RETRO_ENVIRONMENT_EXPERIMENTAL,
                                    RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE | RETRO_ENVIRONMENT_EXPERIMENTAL};
        n = 0;
        // The last five entries are supported commands with a flag bit added. They count as
        // different commands, so the host must compare the full number and not mask the flag off.
        for (unsigned cmd : refused) {
            SCOPED_TRACE("refused case " + std::to_string(n++));
            unsigned char data[32];
            std::memset(data, 0xA5, sizeof data);
            data[0] = 2;  // a valid RGB565 request, were it read
            unsigned char before[32];
            std::memcpy(before, data, sizeof data);
            EXPECT_FALSE(emu_environment(cmd, data));
            EXPECT_EQ(std::memcmp(before, data, sizeof data), 0);
            EXPECT_FALSE(core_rgb565);
        }
    }));
}

// A core that hands over no data gets false, and nothing is read or written through it.
TEST(EmuEnvironment, NullDataIsRefused) {
    const unsigned cmds[] = {RETRO_ENVIRONMENT_GET_CAN_DUPE,        RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY,
                             RETRO_ENVIRONMENT_SET_PIXEL_FORMAT,    RETRO_ENVIRONMENT_GET_VARIABLE,
                             RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY,
                             RETRO_ENVIRONMENT_GET_LOG_INTERFACE};
    PrefFolder pref;
    spit(pref.rom(), nes_image());
    for (unsigned cmd : cmds) {
        SCOPED_TRACE("command " + std::to_string(cmd));
        // A child per command, so that a crash names its command; the state around the call is
        // the loaded core's, with RGB565 chosen so that a change of the format would show.
        EXPECT_EQ(0, in_child([&] {
            pref.use();
            // Must be set before the load, because the core asks for its pixel format while it is
            // being loaded. The assertion after the load confirms that the starting state is the
            // intended one.
            setenv("VIGIL_CORE_RGB565", "1", 1);
            std::string error;
            ASSERT_TRUE(emu_load_core(pref.rom(), error)) << error;
            ASSERT_TRUE(core_rgb565);
            EXPECT_FALSE(emu_environment(cmd, nullptr));
            EXPECT_TRUE(core_rgb565);
        }));
    }
}

// [SECTION] Video

TEST(EmuVideo, BeforeTheFirstFrame) {
    EXPECT_EQ(0, in_child([] {
        uint32_t w = 0, h = 0;
        uint64_t counter = 99;
        // The counter enters as 99 and the sizes as 0, so the checks prove that all three are
        // written even when no core is loaded. The picture is 256 x 224 pixels of plain 0, alpha
        // byte included.
        const uint32_t* px = emu_get_frame(w, h, counter);
        EXPECT_EQ(w, 256u);
        EXPECT_EQ(h, 224u);
        EXPECT_EQ(counter, 0u);
        ASSERT_NE(px, nullptr);
        for (uint32_t i = 0; i < w * h; ++i) ASSERT_EQ(px[i], 0u) << "pixel " << i;
    }));
}

TEST(EmuVideo, Rgb565Widening) {
    EXPECT_EQ(0, in_child([] {
        // Worked example: 0x8410 has red 16, green 32 and blue 16. Red and blue become 128 | 4 =
        // 0x84, green becomes 128 | 2 = 0x82, and alpha is always 0xFF, giving 0xFF848284.
        const uint16_t in[] = {0xFFFF, 0x0000, 0xF800, 0x07E0, 0x001F, 0x8410};
        const uint32_t out[] = {0xFFFFFFFF, 0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF848284};
        int32_t format = RETRO_PIXEL_FORMAT_RGB565;
        ASSERT_TRUE(emu_environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format));
        // Little-endian bytes, one row with 4 bytes of padding.
        uint8_t row[16] = {};
        // Bytes are written low first by hand, so 0x07E0 is stored as E0 07 whatever the byte
        // order of the machine running the test.
        for (int i = 0; i < 6; ++i) {
            row[2 * i] = static_cast<uint8_t>(in[i] & 0xFF);
            row[2 * i + 1] = static_cast<uint8_t>(in[i] >> 8);
        }
        emu_video_refresh(row, 6, 1, sizeof row);
        uint32_t w = 0, h = 0;
        uint64_t counter = 0;
        const uint32_t* px = emu_get_frame(w, h, counter);
        EXPECT_EQ(w, 6u);
        EXPECT_EQ(h, 1u);
        EXPECT_EQ(counter, 1u);
        for (int i = 0; i < 6; ++i) EXPECT_EQ(px[i], out[i]) << "case " << i;

        // Every value, against the widening rule: each channel's top bits repeated below it.
        std::vector<uint8_t> all(65536 * 2);
        for (uint32_t p = 0; p < 65536; ++p) {
            all[2 * p] = static_cast<uint8_t>(p & 0xFF);
            all[2 * p + 1] = static_cast<uint8_t>(p >> 8);
        }
        // 256 x 256 is exactly 65536 pixels, and a pitch of 512 bytes leaves no padding, so pixel
        // p holds value p.
        emu_video_refresh(all.data(), 256, 256, 512);
        // The pointer is fetched again because storing a larger frame may move the pixels.
        px = emu_get_frame(w, h, counter);
        for (uint32_t p = 0; p < 65536; ++p) {
            const uint32_t r5 = p >> 11, g6 = (p >> 5) & 0x3F, b5 = p & 0x1F;
            // Repeating the top bits makes the full range reachable: 31 becomes 248 | 7 = 255,
            // while 0 stays 0.
            const uint32_t expect = 0xFF000000u | (((r5 << 3) | (r5 >> 2)) << 16) | (((g6 << 2) | (g6 >> 4)) << 8) |
                                    ((b5 << 3) | (b5 >> 2));
            ASSERT_EQ(px[p], expect) << "value " << p;
        }
    }));
}

TEST(EmuVideo, PitchPackingNullFramesAndCounting) {
    EXPECT_EQ(0, in_child([] {
        // 3 x 2 XRGB8888 with a pitch of 5 pixels; the padding must not show up.
        std::vector<uint32_t> src = {0x00112233, 0xAA445566, 0x00778899, 0xEEEEEEEE, 0xEEEEEEEE,
                                     0x01020304, 0x05060708, 0x090A0B0C, 0xEEEEEEEE, 0xEEEEEEEE};
        // The pitch is in bytes: 20 per row, so the second row starts at src[5] although only
        // three pixels are visible.
        emu_video_refresh(src.data(), 3, 2, 5 * 4);
        uint32_t w = 0, h = 0;
        uint64_t counter = 0;
        const uint32_t* px = emu_get_frame(w, h, counter);
        const std::vector<uint32_t> packed = {0x00112233, 0xAA445566, 0x00778899, 0x01020304, 0x05060708, 0x090A0B0C};
        EXPECT_EQ(std::vector<uint32_t>(px, px + w * h), packed);
        // Storage follows the visible size, 3 x 2, and not the 10 source pixels. The top byte
        // passes through unchanged in this format, as 0xAA445566 shows.
        EXPECT_EQ(VideoFrame.pixels.size(), 6u);
        EXPECT_EQ(counter, 1u);

        // Null data (a repeat) and any frame while recording leave everything as it was.
        std::vector<uint32_t> other(16 * 16, 0x00FFFFFF);
        emu_video_refresh(nullptr, 16, 16, 64);
        // The flag is a global set by hand here. It has to be off again before the empty frames
        // below, or they would be dropped as well.
        recording = true;
        emu_video_refresh(other.data(), 16, 16, 64);
        recording = false;
        px = emu_get_frame(w, h, counter);
        EXPECT_EQ(w, 3u);
        EXPECT_EQ(h, 2u);
        EXPECT_EQ(counter, 1u);
        EXPECT_EQ(std::vector<uint32_t>(px, px + w * h), packed);

        // An empty frame still counts.
        emu_video_refresh(other.data(), 0, 0, 0);
        emu_get_frame(w, h, counter);
        // Going from 1 to 2 also confirms that neither the null frame nor the recorded one was
        // counted.
        EXPECT_EQ(counter, 2u);
        EXPECT_EQ(w * h, 0u);
        // A zero width with a height of 5 has no pixels, yet the height is still reported as
        // given.
        emu_video_refresh(other.data(), 0, 5, 64);
        emu_get_frame(w, h, counter);
        EXPECT_EQ(counter, 3u);
        EXPECT_EQ(h, 5u);
    }));
}

// [SECTION] Sound and input

TEST(EmuAudio, WithoutStreamDropsAndRecordingCaptures) {
    EXPECT_EQ(0, in_child([] {
        const int16_t batch[6] = {1, -1, 2, -2, 3, -3};
        // The count is in stereo frames, so six samples are 3. All are reported as consumed even
        // though no stream exists and the sound is dropped.
        EXPECT_EQ(emu_audio_sample_batch(batch, 3), 3u);
        emu_audio_sample(7, -7);
        EXPECT_TRUE(audio_capture.empty());
        recording = true;
        EXPECT_EQ(emu_audio_sample_batch(batch, 3), 3u);
        emu_audio_sample(7, -7);
        // Batches and single samples land in one buffer, in call order, as left and right pairs.
        // Nothing from before the flag was set may appear.
        EXPECT_EQ(audio_capture, (std::vector<int16_t>{1, -1, 2, -2, 3, -3, 7, -7}));
    }));
}

TEST(EmuInput, StateTable) {
    struct Case {
        uint16_t mask;
        unsigned port, device, index, id;
        int16_t expect;
    };
    // Mask 0x0108 has bits 3 and 8 set. Only port 0 with device 1, the joypad, answers, and the
    // index is ignored. Id 256 asks for the whole mask as a signed 16-bit value, so 0xFFFF reads
    // as -1. Ids 16, 255 and 300 name no button and give 0, while bit 15 alone must read as 1 and
    // not as a negative number.
    const Case cases[] = {
        {0x0108, 1, 1, 0, 8, 0},   {0x0108, 0, 3, 0, 8, 0},     {0x0108, 0, 1, 0, 3, 1},
        {0x0108, 0, 1, 0, 8, 1},   {0x0108, 0, 1, 0, 4, 0},     {0x0108, 0, 1, 0, 256, 0x0108},
        {0x0108, 0, 1, 0, 16, 0},  {0x0108, 0, 1, 0, 300, 0},   {0x0108, 0, 1, 5, 8, 1},
        {0x0108, 0, 0, 0, 8, 0},   {0xFFFF, 0, 1, 0, 256, -1},  {0x8000, 0, 1, 0, 15, 1},
        {0x8000, 0, 1, 0, 255, 0}, {0x0000, 0, 1, 0, 256, 0},
    };
    EXPECT_EQ(0, in_child([&] {
        int n = 0;
        for (const Case& c : cases) {
            // Set, poll, then read follows the order of a real frame. One child serves the whole
            // table because each case sets its own mask first.
            emu_set_pad_mask(c.mask);
            emu_input_poll();
            EXPECT_EQ(emu_input_state(c.port, c.device, c.index, c.id), c.expect) << "case " << n;
            ++n;
        }
    }));
}
