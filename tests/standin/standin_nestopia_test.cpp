// The stand-in game in Debian's Nestopia: the picture, one indicator per button, the A-press count
// in battery RAM, the tune from the first Start press, reset, and the benchmarks' variant whose
// picture changes every frame. Each case runs in a process of
// its own (the core is one per process) and drives the core as a minimal front end would.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "emu/retro_api.h"
#include "test_support.h"

namespace {

constexpr unsigned kWidth = 256, kHeight = 240;  // no overscan option answered: the whole picture
constexpr unsigned kFirstLine = 8, kLastLine = 231;
constexpr size_t kBatteryBytes = 8192;
// One pass of the tune: 1,020,917 stereo frames of sound (the title music's loop), a little over
// 1276 video frames.
constexpr size_t kTuneSound = 1020917;
constexpr int kTuneFrames = 1276;

// [SECTION] A minimal front end

struct Frontend {
    std::vector<uint32_t> picture;  // the last frame, XRGB8888 without the top byte
    unsigned width = 0, height = 0;
    std::vector<int16_t> audio;     // interleaved stereo
    uint16_t buttons = 0;           // bit = joypad id
    bool input_read = false;
};
Frontend fe;

bool environment(unsigned cmd, void* data) {
    static TempDir folder;
    static const char* path = folder.path.c_str();
    if (!data) return false;
    switch (cmd) {
        case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
            return *static_cast<const retro_pixel_format*>(data) == RETRO_PIXEL_FORMAT_XRGB8888;
        case RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY:
        case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY:
            *static_cast<const char**>(data) = path;
            return true;
        default:
            return false;
    }
}

void video(const void* data, unsigned w, unsigned h, size_t pitch) {
    if (!data) return;
    fe.width = w;
    fe.height = h;
    fe.picture.resize(size_t(w) * h);
    for (unsigned y = 0; y < h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(data) + y * pitch);
        for (unsigned x = 0; x < w; ++x) fe.picture[size_t(y) * w + x] = row[x] & 0x00FFFFFF;
    }
}

void sample(int16_t l, int16_t r) {
    fe.audio.push_back(l);
    fe.audio.push_back(r);
}
size_t batch(const int16_t* data, size_t frames) {
    fe.audio.insert(fe.audio.end(), data, data + 2 * frames);
    return frames;
}
void poll() {}
int16_t input(unsigned port, unsigned device, unsigned, unsigned id) {
    if (port != 0 || device != RETRO_DEVICE_JOYPAD) return 0;
    fe.input_read = true;
    if (id == RETRO_DEVICE_ID_JOYPAD_MASK) return int16_t(fe.buttons);
    return id < 16 ? int16_t((fe.buttons >> id) & 1u) : 0;
}

class StandinGameInNestopia : public ::testing::Test {
protected:
    void SetUp() override {
        lib = dlopen(VIGIL_NES_CORE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        auto set_env = bind<retro_set_environment_fn>("retro_set_environment");
        auto set_video = bind<retro_set_video_refresh_fn>("retro_set_video_refresh");
        auto set_sample = bind<retro_set_audio_sample_fn>("retro_set_audio_sample");
        auto set_batch = bind<retro_set_audio_sample_batch_fn>("retro_set_audio_sample_batch");
        auto set_poll = bind<retro_set_input_poll_fn>("retro_set_input_poll");
        auto set_input = bind<retro_set_input_state_fn>("retro_set_input_state");
        auto init = bind<retro_init_fn>("retro_init");
        auto load = bind<retro_load_game_fn>("retro_load_game");
        auto set_port = bind<void (*)(unsigned, unsigned)>("retro_set_controller_port_device");
        run_fn = bind<retro_run_fn>("retro_run");
        reset_fn = bind<retro_reset_fn>("retro_reset");
        auto memory_data = bind<retro_get_memory_data_fn>("retro_get_memory_data");
        auto memory_size = bind<retro_get_memory_size_fn>("retro_get_memory_size");
        ASSERT_FALSE(HasFailure());

        set_env(environment);
        init();
        set_video(video);
        set_sample(sample);
        set_batch(batch);
        set_poll(poll);
        set_input(input);
        rom = slurp(game_path);
        ASSERT_FALSE(rom.empty());
        const retro_game_info game{game_path, rom.data(), rom.size(), nullptr};
        ASSERT_TRUE(load(&game));
        set_port(0, RETRO_DEVICE_JOYPAD);
        ASSERT_EQ(memory_size(RETRO_MEMORY_SAVE_RAM), kBatteryBytes);
        battery = static_cast<uint8_t*>(memory_data(RETRO_MEMORY_SAVE_RAM));
        ASSERT_NE(battery, nullptr);
    }

    template <typename Fn>
    Fn bind(const char* name) {
        void* f = dlsym(lib, name);
        EXPECT_NE(f, nullptr) << name;
        return reinterpret_cast<Fn>(f);
    }

    void run(int frames, uint16_t buttons = 0) {
        fe.buttons = buttons;
        for (int i = 0; i < frames; ++i) run_fn();
        fe.buttons = 0;
    }
    void press(unsigned id) {  // held for two frames, then released for two
        run(2, uint16_t(1u << id));
        run(2);
    }
    uint32_t count() const {
        return uint32_t(battery[0]) | uint32_t(battery[1]) << 8 | uint32_t(battery[2]) << 16 |
               uint32_t(battery[3]) << 24;
    }
    // Root mean square of the samples from `from` (an index into fe.audio) on.
    static double loudness(size_t from, size_t to = SIZE_MAX) {
        to = std::min(to, fe.audio.size());
        double sum = 0;
        for (size_t i = from; i < to; ++i) sum += double(fe.audio[i]) * fe.audio[i];
        return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
    }

    const char* game_path = VIGIL_STANDIN_GAME;
    void* lib = nullptr;
    retro_run_fn run_fn = nullptr;
    retro_reset_fn reset_fn = nullptr;
    std::vector<uint8_t> rom;
    uint8_t* battery = nullptr;
};

// The benchmarks' variant of the game, whose picture scrolls.
class MovingStandinInNestopia : public StandinGameInNestopia {
protected:
    MovingStandinInNestopia() { game_path = VIGIL_STANDIN_MOVING; }
};

// Pixels that differ between two pictures of the same size.
std::vector<size_t> changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    std::vector<size_t> out;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) out.push_back(i);
    return out;
}

}  // namespace

// [SECTION] Picture

TEST_F(StandinGameInNestopia, TitlePictureOfSeveralColoursInsideTheCroppedLines) {
    run(30);
    ASSERT_EQ(fe.width, kWidth);
    ASSERT_EQ(fe.height, kHeight);
    std::set<uint32_t> inside;
    for (unsigned y = kFirstLine; y <= kLastLine; ++y)
        for (unsigned x = 0; x < kWidth; ++x) inside.insert(fe.picture[y * kWidth + x]);
    EXPECT_GE(inside.size(), 8u) << "a title picture of several colours";
    // The 8 lines that an overscan crop hides at the top and bottom hold nothing but the backdrop.
    const uint32_t backdrop = fe.picture[0];
    for (unsigned y = 0; y < kHeight; ++y) {
        if (y >= kFirstLine && y <= kLastLine) continue;
        for (unsigned x = 0; x < kWidth; ++x) ASSERT_EQ(fe.picture[y * kWidth + x], backdrop) << x << "," << y;
    }
}

// Without input the title picture stays the same from frame to frame, the tune playing or not; the
// benchmarks' variant changes it in every frame.
TEST_F(StandinGameInNestopia, WithoutInputTheTitlePictureStaysStill) {
    run(30);
    press(RETRO_DEVICE_ID_JOYPAD_START);
    run(30);
    for (int f = 0; f < 20; ++f) {
        const std::vector<uint32_t> before = fe.picture;
        run(1);
        ASSERT_TRUE(changed(before, fe.picture).empty()) << "frame " << f;
    }
}

TEST_F(MovingStandinInNestopia, ThePictureChangesInEveryFrame) {
    run(30);
    press(RETRO_DEVICE_ID_JOYPAD_START);
    for (int f = 0; f < 300; ++f) {
        const std::vector<uint32_t> before = fe.picture;
        run(1);
        ASSERT_FALSE(changed(before, fe.picture).empty()) << "frame " << f;
    }
}

TEST_F(StandinGameInNestopia, EachButtonChangesItsOwnIndicatorWhileHeld) {
    const unsigned ids[8] = {RETRO_DEVICE_ID_JOYPAD_B,     RETRO_DEVICE_ID_JOYPAD_A,    RETRO_DEVICE_ID_JOYPAD_SELECT,
                             RETRO_DEVICE_ID_JOYPAD_START, RETRO_DEVICE_ID_JOYPAD_UP,   RETRO_DEVICE_ID_JOYPAD_DOWN,
                             RETRO_DEVICE_ID_JOYPAD_LEFT,  RETRO_DEVICE_ID_JOYPAD_RIGHT};
    run(30);
    EXPECT_TRUE(fe.input_read) << "the pad is read once port 0 is a joypad";
    std::vector<uint32_t> idle = fe.picture;
    std::vector<std::set<size_t>> regions;
    for (unsigned id : ids) {
        SCOPED_TRACE("button " + std::to_string(id));
        run(3, uint16_t(1u << id));
        const std::vector<size_t> diff = changed(idle, fe.picture);
        ASSERT_FALSE(diff.empty()) << "the picture changes while the button is held";
        for (size_t i : diff) {
            ASSERT_GE(i / kWidth, kFirstLine);
            ASSERT_LE(i / kWidth, kLastLine);
        }
        regions.emplace_back(diff.begin(), diff.end());
        run(3);
        // Released, the indicator goes back (A also leaves its count one higher on screen).
        if (id != RETRO_DEVICE_ID_JOYPAD_A) {
            EXPECT_EQ(changed(idle, fe.picture).size(), 0u);
        }
        idle = fe.picture;
    }
    for (size_t a = 0; a < regions.size(); ++a)
        for (size_t b = a + 1; b < regions.size(); ++b)
            for (size_t i : regions[a])
                ASSERT_EQ(regions[b].count(i), 0u) << "buttons " << a << " and " << b << " share a pixel";
}

// [SECTION] Battery RAM

TEST_F(StandinGameInNestopia, APressesCountInTheFirstFourBytesAndOnScreen) {
    // A count left by an earlier session, the rest of the RAM as a pattern that must stay.
    for (size_t i = 4; i < kBatteryBytes; ++i) battery[i] = uint8_t(i * 7 + 3);
    const std::vector<uint8_t> rest(battery + 4, battery + kBatteryBytes);
    const uint32_t start = 0x01FFFFFEu;  // carries into the third and fourth bytes
    std::memcpy(battery, &start, 4);
    run(10);
    const std::vector<uint32_t> shown_start = fe.picture;

    for (int i = 0; i < 5; ++i) press(RETRO_DEVICE_ID_JOYPAD_A);
    run(20, 1u << RETRO_DEVICE_ID_JOYPAD_A);  // held: one press, however long
    run(2);
    press(RETRO_DEVICE_ID_JOYPAD_B);
    EXPECT_EQ(count(), start + 6);
    EXPECT_EQ(std::vector<uint8_t>(battery + 4, battery + kBatteryBytes), rest) << "only bytes 0..3 are written";
    EXPECT_FALSE(changed(shown_start, fe.picture).empty()) << "the new count is shown";

    // The picture follows the RAM: put the old count back (as a loaded save would) and it shows.
    std::memcpy(battery, &start, 4);
    run(3);
    EXPECT_TRUE(changed(shown_start, fe.picture).empty());
}

// [SECTION] Sound and reset

TEST_F(StandinGameInNestopia, SilentUntilStartThenATuneThatLoops) {
    run(120);
    press(RETRO_DEVICE_ID_JOYPAD_A);
    EXPECT_EQ(loudness(0), 0.0) << "silence before Start";
    ASSERT_GT(fe.audio.size(), 0u);

    run(2, 1u << RETRO_DEVICE_ID_JOYPAD_START);
    const size_t tune = fe.audio.size();
    const size_t per_frame = tune / 126;  // sample values per frame so far
    // Every second of three times the tune's length has sound.
    for (int second = 0; second < 3 * kTuneFrames / 60; ++second) {
        const size_t from = fe.audio.size();
        run(60);
        ASSERT_GT(loudness(from), 300.0) << "second " << second;
    }
    // It loops: the loudness of each frame of the first pass matches the second pass.
    auto frame_loudness = [&](size_t from) { return loudness(from, from + per_frame); };
    double diff = 0, total = 0;
    for (int f = 0; f < kTuneFrames; ++f) {
        const size_t first = tune + size_t(f) * per_frame;
        diff += std::fabs(frame_loudness(first) - frame_loudness(first + 2 * kTuneSound));
        total += frame_loudness(first);
    }
    EXPECT_LT(diff, 0.1 * total);
}

TEST_F(StandinGameInNestopia, ResetStopsTheTuneAndKeepsTheBatteryRam) {
    run(10);
    run(2, 1u << RETRO_DEVICE_ID_JOYPAD_START);
    press(RETRO_DEVICE_ID_JOYPAD_A);
    press(RETRO_DEVICE_ID_JOYPAD_A);
    run(60);
    const uint32_t before = count();
    const std::vector<uint8_t> ram(battery, battery + kBatteryBytes);
    ASSERT_GT(loudness(fe.audio.size() - 2 * 800 * 30), 300.0);

    reset_fn();
    run(5);
    const size_t after_reset = fe.audio.size();
    run(120);
    EXPECT_EQ(loudness(after_reset), 0.0) << "the tune waits for Start again";
    EXPECT_EQ(count(), before);
    EXPECT_EQ(std::vector<uint8_t>(battery, battery + kBatteryBytes), ram);

    run(2, 1u << RETRO_DEVICE_ID_JOYPAD_START);
    const size_t again = fe.audio.size();
    run(60);
    EXPECT_GT(loudness(again), 300.0);
}
