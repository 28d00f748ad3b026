// Our stand-in core as the title-music recorder and the renderer see it, loaded by the host.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "emu/emu.h"
#include "emu_fixture.h"

namespace {

// The recorder's embedded script and cut.
const int kPresses[] = {100, 400, 450, 470, 490, 510, 530};
// These are positions in sample frames, one left and one right value each, so every index into
// audio_capture below is doubled. The loop is 1885029 - 864112 = 1020917 sample frames long.
constexpr size_t kStartSample = 464043, kLoopStart = 864112, kLoopEnd = 1885029;
// Length of the cross-fade in sample frames. The seam check starts this far before kLoopStart,
// because the fade blends that stretch with the one before kLoopEnd.
constexpr size_t kFade = 480;

// Holds Start for six frames from each entry of kPresses: frames 100 to 105 give the Start bit,
// 106 gives 0. The entries are at least 20 apart, so there is a release between any two presses
// and each counts as a new one.
uint16_t script_mask(int frame) {
    for (int p : kPresses)
        if (frame >= p && frame <= p + 5) return 1u << RETRO_DEVICE_ID_JOYPAD_START;
    return 0;
}

// Callbacks of a bare front end that drives the core without the host: A is always held.
int input_calls = 0;
// Accepts the pixel format and refuses every other request, so the core has to run without any
// further service from the front end.
bool bare_environment(unsigned cmd, void*) { return cmd == RETRO_ENVIRONMENT_SET_PIXEL_FORMAT; }
void bare_video(const void*, unsigned, unsigned, size_t) {}
void bare_sample(int16_t, int16_t) {}
// Returning the full count tells the core that all of its sound was taken.
size_t bare_batch(const int16_t*, size_t frames) { return frames; }
void bare_poll() {}
// Counts the call before looking at the id, so a read of any button shows up in input_calls, not
// just a read of A.
int16_t bare_input(unsigned, unsigned, unsigned, unsigned id) {
    ++input_calls;
    return id == RETRO_DEVICE_ID_JOYPAD_A ? 1 : 0;
}

// Looks up one function of the loaded core. A missing name is recorded as a failure but still
// returned as null, since gtest's ASSERT macros can't be used in a function that returns a value;
// the caller has to stop before calling through it.
template <typename Fn>
Fn entry(void* lib, const char* name) {
    Fn fn = reinterpret_cast<Fn>(SDL_LoadFunction(lib, name));
    EXPECT_NE(fn, nullptr) << name;
    return fn;
}

}  // namespace

// The unplugged variant, driven directly: what the host's tests rely on to see a missing plug.
TEST(StandInCore, UnpluggedVariantReadsThePadOnlyWhenPluggedBeforeTheFirstFrame) {
    enum Plug { kNever, kBefore, kAfter, kOtherPort, kNoDevice };
    struct Case {
        const char* label;
        const char* unplugged;  // VIGIL_CORE_UNPLUGGED
        Plug plug;
        bool reads;
    };
    const Case cases[] = {
        {"plugged from the start: read without a call", "0", kNever, true},
        {"unplugged, no call: nothing read", "1", kNever, false},
        {"unplugged, a joypad on port 0 before the first frame", "1", kBefore, true},
        {"unplugged, a joypad on port 0 after the first frame: too late", "1", kAfter, false},
        {"unplugged, a joypad on port 1 only", "1", kOtherPort, false},
        {"plugged from the start, port 0 set to no device", "0", kNoDevice, false},
    };
    // The game info below points into this string rather than owning a copy, so it is declared
    // outside the loop and outlives each child's use of it.
    const std::string rom = nes_image();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n++) + ": " + c.label);
        // A child per case gives each one a freshly loaded core, its own environment variable and
        // input_calls starting at 0. A crash also fails the case, as in_child then returns 128
        // plus the signal.
        EXPECT_EQ(0, in_child([&] {
            setenv("VIGIL_CORE_UNPLUGGED", c.unplugged, 1);
            void* lib = SDL_LoadObject(VIGIL_OUR_CORE);
            ASSERT_NE(lib, nullptr) << SDL_GetError();
            auto run = entry<retro_run_fn>(lib, "retro_run");
            auto plug = entry<retro_set_controller_port_device_fn>(lib, "retro_set_controller_port_device");
            auto ram = entry<retro_get_memory_data_fn>(lib, "retro_get_memory_data");
            // Stops here if a lookup failed, before run, plug or ram could be called as a null
            // pointer.
            ASSERT_FALSE(HasFailure());
            // libretro wants the environment callback before retro_init, and the other callbacks
            // before the first retro_run.
            entry<retro_set_environment_fn>(lib, "retro_set_environment")(bare_environment);
            entry<retro_init_fn>(lib, "retro_init")();
            entry<retro_set_video_refresh_fn>(lib, "retro_set_video_refresh")(bare_video);
            entry<retro_set_audio_sample_fn>(lib, "retro_set_audio_sample")(bare_sample);
            entry<retro_set_audio_sample_batch_fn>(lib, "retro_set_audio_sample_batch")(bare_batch);
            entry<retro_set_input_poll_fn>(lib, "retro_set_input_poll")(bare_poll);
            entry<retro_set_input_state_fn>(lib, "retro_set_input_state")(bare_input);
            const retro_game_info game{"game.nes", rom.data(), rom.size(), nullptr};
            ASSERT_TRUE(entry<retro_load_game_fn>(lib, "retro_load_game")(&game));
            if (c.plug == kBefore) plug(0, RETRO_DEVICE_JOYPAD);
            if (c.plug == kOtherPort) plug(1, RETRO_DEVICE_JOYPAD);
            if (c.plug == kNoDevice) plug(0, RETRO_DEVICE_NONE);
            run();
            if (c.plug == kAfter) plug(0, RETRO_DEVICE_JOYPAD);
            // The second frame gives a plug made after the first one its chance to have an effect;
            // without it the kAfter case would prove nothing.
            run();
            EXPECT_EQ(input_calls > 0, c.reads) << input_calls << " input calls";
            // A is down through both frames, yet the expected count is 1, because the core counts
            // presses and not frames held.
            EXPECT_EQ(static_cast<const uint8_t*>(ram(RETRO_MEMORY_SAVE_RAM))[0], c.reads ? 1u : 0u);
        }));
    }
}

TEST(StandInCore, RecorderCaptureLoopsSeamlessly) {
    const char* rates[] = {"48000", "44100"};
    int n = 0;
    for (const char* rate : rates) {
        SCOPED_TRACE("case " + std::to_string(n++) + ": " + rate);
        PrefFolder pref;
        spit(pref.rom(), nes_image());
        EXPECT_EQ(0, in_child([&] {
            pref.use();
            setenv("VIGIL_CORE_RATE", rate, 1);
            recording = true;
            std::string error;
            ASSERT_TRUE(emu_load_core(pref.rom(), error)) << error;
            int frame = 0;
            // The extra 4096 sample frames are what the seam check reads past kLoopEnd. At 48000
            // Hz that takes about 2366 frames, at 44100 Hz about 2575; the limit of 36000 only
            // keeps the loop from running on forever.
            while (audio_capture.size() / 2 < kLoopEnd + 4096 && frame < 36000) {
                // The mask is chosen by the number of frames already run, so the first press acts
                // on the frame after 100 silent ones. At 48000 Hz the first frame brings 798
                // sample frames and the second 799, as the running total is rounded down, not each
                // share.
                emu_pad_mask = script_mask(frame);
                retro_run();
                ++frame;
                // Every frame brings its share of floor(frames x rate / 60.0988) sample frames.
                ASSERT_EQ(audio_capture.size() / 2, static_cast<size_t>(std::floor(frame * core_sample_rate / 60.0988)))
                    << "after frame " << frame;
            }
            ASSERT_GE(audio_capture.size() / 2, kLoopEnd + 4096);
            // Sound produced by the 100 frames before the first press: floor(100 x 48000 /
            // 60.0988) = 79868 sample frames at 48000 Hz, 73379 at 44100 Hz.
            const size_t tune_start = static_cast<size_t>(std::floor(100 * core_sample_rate / 60.0988));
            bool silent_before = true, sound_after = false;
            for (size_t i = 0; i < 2 * tune_start; ++i) silent_before = silent_before && audio_capture[i] == 0;
            for (size_t i = 2 * tune_start; i < 2 * (tune_start + 4800); ++i)
                sound_after = sound_after || audio_capture[i] != 0;
            EXPECT_TRUE(silent_before);
            EXPECT_TRUE(sound_after);
            // Around the cut the sound before loopStart equals the sound before loopEnd, so the
            // cross-fade changes nothing and the wrap is seamless.
            for (size_t i = 2 * (kLoopStart - kFade); i < 2 * (kLoopStart + 4096); ++i)
                ASSERT_EQ(audio_capture[i], audio_capture[i + 2 * (kLoopEnd - kLoopStart)]) << "sample " << i;
            // ... and it is a tune, not a constant: the intro and the loop carry sound.
            std::set<int16_t> levels(audio_capture.begin() + 2 * kStartSample, audio_capture.begin() + 2 * kLoopEnd);
            // The set keeps distinct values only, so silence or a constant level would leave a
            // single entry.
            EXPECT_GT(levels.size(), 100u);
        }));
    }
}

TEST(StandInCore, SilentVariantMakesNoSound) {
    PrefFolder pref;
    spit(pref.rom(), nes_image());
    EXPECT_EQ(0, in_child([&] {
        pref.use();
        setenv("VIGIL_CORE_SILENT", "1", 1);
        recording = true;
        std::string error;
        ASSERT_TRUE(emu_load_core(pref.rom(), error)) << error;
        // 200 frames take in the first press at frame 100, which starts the tune in the normal
        // variant. The capture must then hold no samples at all, not merely zeros.
        for (int i = 0; i < 200; ++i) {
            emu_pad_mask = script_mask(i);
            retro_run();
        }
        EXPECT_TRUE(audio_capture.empty());
    }));
}

TEST(StandInCore, PictureShowsRomFrameAndButtons) {
    PrefFolder pref;
    const std::string rom_a = pref.pref_dir + "a.nes", rom_b = pref.pref_dir + "b.nes";
    spit(rom_a, nes_image(1));
    spit(rom_b, nes_image(2));
    for (const char* rgb565 : {"0", "1"}) {
        SCOPED_TRACE(std::string("case RGB565=") + rgb565);
        EXPECT_EQ(0, in_child([&] {
            pref.use();
            setenv("VIGIL_CORE_RGB565", rgb565, 1);
            std::string error;
            ASSERT_TRUE(emu_load_core(rom_b, error)) << error;
            retro_run();
            const std::vector<uint32_t> b = picture();
            // Loads the second ROM over the first in the same child; everything from here on is
            // compared against a.nes.
            ASSERT_TRUE(emu_load_core(rom_a, error)) << error;
            EXPECT_EQ(core_rgb565, rgb565[0] == '1');
            retro_run();
            const std::vector<uint32_t> idle = picture();
            EXPECT_EQ(idle.size(), 256u * 224u);
            EXPECT_NE(idle, b);  // another ROM looks different
            retro_run();
            EXPECT_NE(picture(), idle);  // the frame number shows

            // Each joypad id lights its own pixels: none shared with another id.
            std::vector<int> owner(idle.size(), -1);
            for (unsigned id = 0; id < 16; ++id) {
                SCOPED_TRACE("button " + std::to_string(id));
                // Resetting brings the frame number back to that of the idle picture, so the
                // button is the only difference. Without it the changing number would be taken for
                // pixels of the button.
                retro_reset();
                emu_pad_mask = static_cast<uint16_t>(1u << id);
                retro_run();
                const std::vector<uint32_t> pressed = picture();
                int changed = 0;
                for (size_t i = 0; i < idle.size(); ++i) {
                    if (pressed[i] == idle[i]) continue;
                    ++changed;
                    // An owner of -1 means no earlier id changed this pixel.
                    EXPECT_EQ(owner[i], -1) << "pixel " << i << " also belongs to id " << owner[i];
                    owner[i] = static_cast<int>(id);
                }
                EXPECT_GT(changed, 0);
            }
        }));
    }
}

TEST(StandInCore, BatteryRamCountsPressesAndSurvivesReset) {
    PrefFolder pref;
    spit(pref.rom(), nes_image());
    EXPECT_EQ(0, in_child([&] {
        pref.use();
        std::string error;
        ASSERT_TRUE(emu_load_core(pref.rom(), error)) << error;
        ASSERT_EQ(retro_get_memory_size(RETRO_MEMORY_SAVE_RAM), 8192u);
        // Fetched once and read again after the frames and after the reset, so the test also
        // relies on the core keeping its RAM at the same address.
        const uint8_t* ram = static_cast<const uint8_t*>(retro_get_memory_data(RETRO_MEMORY_SAVE_RAM));
        const uint16_t a = 1u << RETRO_DEVICE_ID_JOYPAD_A;
        const uint16_t masks[] = {0, a, a, 0, a, 0, 0, a};  // three presses, one held for two frames
        for (uint16_t m : masks) {
            emu_pad_mask = m;
            retro_run();
        }
        // The presses are the changes from 0 to a, at the second, fifth and eighth masks. Counting
        // held frames instead would give 4.
        EXPECT_EQ(ram[0], 3u);
        retro_reset();
        EXPECT_EQ(ram[0], 3u);
    }));
}
