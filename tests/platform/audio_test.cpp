// Audio streams on SDL's dummy driver, which consumes at real-time speed and plays nothing. The mixed
// output is read through the audio tap.
#include "platform/audio.h"
#include "platform/process.h"
#include "test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// The last mixed buffer and how many have gone out.
struct Capture {
    std::mutex m;
    int buffers = 0;
    std::vector<int16_t> last;
};

void capture_tap(void* userdata, const int16_t* samples, int frames, int channels) {
    Capture* c = static_cast<Capture*>(userdata);
    std::lock_guard<std::mutex> hold(c->m);
    c->buffers++;
    c->last.assign(samples, samples + frames * channels);
}

// Waits until `n` more buffers have been mixed and returns the last one (empty on a timeout).
std::vector<int16_t> later_buffer(Capture& c, int n) {
    int target;
    {
        std::lock_guard<std::mutex> hold(c.m);
        target = c.buffers + n;
    }
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        {
            std::lock_guard<std::mutex> hold(c.m);
            if (c.buffers >= target) return c.last;
        }
        sleep_ms(2);
    }
    return {};
}

// A get-callback that answers every request with exactly the bytes missing, all of one value.
struct Feed {
    std::mutex m;
    int16_t value = 0;
    int frame_bytes = 4;
    int calls = 0;
    int bad_requests = 0;  // amounts that are not whole frames, or more missing than requested
};

void feed_callback(void* userdata, PlatformAudioStream* stream, int additional, int total) {
    Feed* f = static_cast<Feed*>(userdata);
    std::lock_guard<std::mutex> hold(f->m);
    f->calls++;
    if (additional <= 0 || additional > total || additional % f->frame_bytes || total % f->frame_bytes)
        f->bad_requests++;
    std::vector<int16_t> samples((size_t)additional / 2, f->value);
    platform_audio_put(stream, samples.data(), additional);
}

class Audio : public testing::Test {
protected:
    void SetUp() override {
        set_env("SDL_AUDIODRIVER", "dummy");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    }
    void TearDown() override {
        platform_audio_set_tap(nullptr, nullptr);
        for (PlatformAudioStream* s : streams) platform_audio_destroy(s);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    PlatformAudioStream* open(int channels, int rate, PlatformAudioCallback cb = nullptr, void* ud = nullptr) {
        PlatformAudioStream* s = platform_audio_open(channels, rate, cb, ud);
        if (s) streams.push_back(s);
        return s;
    }
    void destroy(PlatformAudioStream* s) {
        for (size_t i = 0; i < streams.size(); i++)
            if (streams[i] == s) streams.erase(streams.begin() + (long)i);
        platform_audio_destroy(s);
    }
    // Queues `seconds` of one constant value; returns the bytes put.
    static int put_constant(PlatformAudioStream* s, int channels, int rate, double seconds, int16_t value) {
        std::vector<int16_t> samples((size_t)(rate * seconds) * channels, value);
        int bytes = (int)(samples.size() * 2);
        EXPECT_TRUE(platform_audio_put(s, samples.data(), bytes));
        return bytes;
    }
    std::vector<PlatformAudioStream*> streams;
};

TEST_F(Audio, DeviceOpensWithTheFirstStreamAndClosesWithTheLast) {
    EXPECT_EQ(platform_audio_device_rate(), 0);
    PlatformAudioStream* a = open(2, 48000);
    ASSERT_NE(a, nullptr) << SDL_GetError();
    EXPECT_EQ(platform_audio_device_rate(), 48000);
    EXPECT_TRUE(platform_audio_paused(a));  // a stream starts paused
    EXPECT_EQ(platform_audio_queued(a), 0);
    PlatformAudioStream* b = open(1, 22050);
    ASSERT_NE(b, nullptr);
    destroy(a);
    EXPECT_EQ(platform_audio_device_rate(), 48000);
    destroy(b);
    EXPECT_EQ(platform_audio_device_rate(), 0);
}

TEST_F(Audio, BadFormatOrNoDeviceGivesNull) {
    const int formats[][2] = {{0, 48000}, {9, 48000}, {2, 0}, {-1, 44100}, {2, -48000}};
    for (int i = 0; i < 5; i++) EXPECT_EQ(open(formats[i][0], formats[i][1]), nullptr) << "case " << i;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);  // no audio subsystem: no device can be opened
    EXPECT_EQ(open(2, 48000), nullptr);
    EXPECT_EQ(platform_audio_device_rate(), 0);
}

TEST_F(Audio, PutRefusesBadArguments) {
    PlatformAudioStream* s = open(2, 48000);
    ASSERT_NE(s, nullptr);
    int16_t frame[4] = {1, 2, 3, 4};
    struct Case {
        PlatformAudioStream* stream;
        const void* data;
        int bytes;
        bool ok;
    } cases[] = {
        {s, frame, 8, true}, {s, frame, 0, true},     {s, frame, 3, false},
        {s, frame, -4, false}, {s, nullptr, 4, false}, {nullptr, frame, 4, false},
    };
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(platform_audio_put(cases[i].stream, cases[i].data, cases[i].bytes), cases[i].ok) << "case " << i;
    EXPECT_EQ(platform_audio_queued(s), 8);
    EXPECT_EQ(platform_audio_queued(nullptr), -1);
}

TEST_F(Audio, GainIsKeptAndNegativeRefused) {
    PlatformAudioStream* s = open(2, 48000);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(platform_audio_gain(s), 1.0f);
    const float values[] = {0.25f, -1.0f, NAN, 0.0f, 2.0f};
    const float expect[] = {0.25f, 0.25f, 0.25f, 0.0f, 2.0f};
    for (int i = 0; i < 5; i++) {
        platform_audio_set_gain(s, values[i]);
        EXPECT_EQ(platform_audio_gain(s), expect[i]) << "case " << i;
    }
}

// Queued bytes count in the stream's own format and drain at its own rate, in real time, down to
// zero, whether or not the stream is converted to the device's format.
TEST_F(Audio, QueuedDrainsAtRealTimeSpeed) {
    const int formats[][2] = {{2, 48000}, {1, 24000}, {2, 44100}, {1, 32040}};
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        int channels = formats[i][0], rate = formats[i][1];
        PlatformAudioStream* s = open(channels, rate);
        ASSERT_NE(s, nullptr);
        int bytes = put_constant(s, channels, rate, 0.5, 1000);
        EXPECT_EQ(platform_audio_queued(s), bytes);
        Clock::time_point start = Clock::now();
        platform_audio_resume(s);
        sleep_ms(250);
        int queued = platform_audio_queued(s);
        double expected = seconds_since(start) * rate * channels * 2;
        double slack = 2 * 1024.0 * rate / 48000 * channels * 2;  // two device buffers
        EXPECT_GE(bytes - queued, 0.5 * expected - slack);
        EXPECT_LE(bytes - queued, 1.5 * expected + slack);
        while (platform_audio_queued(s) > 0 && seconds_since(start) < 5) sleep_ms(5);
        EXPECT_EQ(platform_audio_queued(s), 0);
        EXPECT_GE(seconds_since(start), 0.4);  // not faster than real time
        destroy(s);
    }
}

TEST_F(Audio, ClearEmptiesTheQueue) {
    PlatformAudioStream* s = open(2, 44100);
    ASSERT_NE(s, nullptr);
    put_constant(s, 2, 44100, 0.5, 1000);
    platform_audio_clear(s);
    EXPECT_EQ(platform_audio_queued(s), 0);
    int bytes = put_constant(s, 2, 44100, 0.1, 1000);
    EXPECT_EQ(platform_audio_queued(s), bytes);  // counting starts again from nothing
    platform_audio_resume(s);
    sleep_ms(30);
    platform_audio_clear(s);
    EXPECT_EQ(platform_audio_queued(s), 0);
}

TEST_F(Audio, PauseAndLockStopConsumption) {
    PlatformAudioStream* s = open(2, 48000);
    ASSERT_NE(s, nullptr);
    int bytes = put_constant(s, 2, 48000, 1.0, 1000);
    sleep_ms(100);
    EXPECT_EQ(platform_audio_queued(s), bytes);  // new streams start paused

    platform_audio_resume(s);
    EXPECT_FALSE(platform_audio_paused(s));
    sleep_ms(100);
    int playing = platform_audio_queued(s);
    EXPECT_LT(playing, bytes);

    platform_audio_pause(s);
    EXPECT_TRUE(platform_audio_paused(s));
    int paused = platform_audio_queued(s);
    sleep_ms(100);
    EXPECT_EQ(platform_audio_queued(s), paused);

    platform_audio_resume(s);
    platform_audio_lock(s);
    int locked = platform_audio_queued(s);
    sleep_ms(100);
    EXPECT_EQ(platform_audio_queued(s), locked);
    platform_audio_unlock(s);
    sleep_ms(100);
    EXPECT_LT(platform_audio_queued(s), locked);
}

TEST_F(Audio, TwoStreamsPlayAtOnce) {
    PlatformAudioStream* a = open(2, 48000);
    PlatformAudioStream* b = open(1, 22050);
    ASSERT_TRUE(a && b);
    int bytes_a = put_constant(a, 2, 48000, 1.0, 1000);
    int bytes_b = put_constant(b, 1, 22050, 1.0, 1000);
    platform_audio_lock(a);
    platform_audio_resume(a);
    platform_audio_resume(b);
    platform_audio_unlock(a);
    sleep_ms(200);
    // Both lost about the same share of their second of sound.
    double share_a = 1.0 - (double)platform_audio_queued(a) / bytes_a;
    double share_b = 1.0 - (double)platform_audio_queued(b) / bytes_b;
    EXPECT_GT(share_a, 0.05);
    EXPECT_GT(share_b, 0.05);
    EXPECT_NEAR(share_a, share_b, 0.06);
}

// Two streams of the device's own format, so the mixed samples are exact.
TEST_F(Audio, MixAppliesGainsAndClips) {
    struct Case {
        int16_t a;
        float gain_a;
        int16_t b;
        float gain_b;
        bool b_paused;
        int16_t expect;
    } cases[] = {
        {1000, 1.0f, 2000, 1.0f, false, 3000},     {1000, 0.5f, 0, 1.0f, false, 500},
        {1000, 0.0f, 2000, 1.0f, false, 2000},     {1000, 2.0f, -500, 0.5f, false, 1750},
        {30000, 1.0f, 30000, 1.0f, false, 32767},  {-30000, 1.0f, -30000, 1.0f, false, -32768},
        {1000, 1.0f, 2000, 1.0f, true, 1000},
    };
    Capture capture;
    platform_audio_set_tap(capture_tap, &capture);
    for (int i = 0; i < (int)(sizeof(cases) / sizeof(cases[0])); i++) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        const Case& c = cases[i];
        PlatformAudioStream* a = open(2, 48000);
        PlatformAudioStream* b = open(2, 48000);
        ASSERT_TRUE(a && b);
        put_constant(a, 2, 48000, 0.5, c.a);
        put_constant(b, 2, 48000, 0.5, c.b);
        platform_audio_set_gain(a, c.gain_a);
        platform_audio_set_gain(b, c.gain_b);
        platform_audio_lock(a);
        platform_audio_resume(a);
        if (!c.b_paused) platform_audio_resume(b);
        platform_audio_unlock(a);
        std::vector<int16_t> out = later_buffer(capture, 3);
        ASSERT_FALSE(out.empty());
        int wrong = 0;
        for (int16_t v : out) wrong += v != c.expect;
        EXPECT_EQ(wrong, 0) << "first sample " << out[0] << ", expected " << c.expect;
        destroy(a);
        destroy(b);
    }
}

// A get-callback stream is asked for what is missing only while it plays, and mixes with a push
// stream; also when it is converted from another rate and channel count.
TEST_F(Audio, GetCallbackStreamMixesWithPushStream) {
    const int formats[][2] = {{2, 48000}, {1, 24000}};
    Capture capture;
    platform_audio_set_tap(capture_tap, &capture);
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        Feed feed;
        feed.value = 2000;
        feed.frame_bytes = 2 * formats[i][0];
        PlatformAudioStream* music = open(formats[i][0], formats[i][1], feed_callback, &feed);
        PlatformAudioStream* push = open(2, 48000);
        ASSERT_TRUE(music && push);
        put_constant(push, 2, 48000, 1.0, 1000);
        platform_audio_resume(push);
        later_buffer(capture, 3);
        {
            std::lock_guard<std::mutex> hold(feed.m);
            EXPECT_EQ(feed.calls, 0);  // paused: never asked
        }
        platform_audio_resume(music);
        std::vector<int16_t> out = later_buffer(capture, 5);
        ASSERT_FALSE(out.empty());
        int wrong = 0;
        for (int16_t v : out) wrong += std::abs(v - 3000) > 30;  // resampling ripples a little
        EXPECT_EQ(wrong, 0) << "first sample " << out[0];
        {
            std::lock_guard<std::mutex> hold(feed.m);  // never held while taking the device lock
            EXPECT_GE(feed.calls, 5);
            EXPECT_EQ(feed.bad_requests, 0);
        }
        destroy(music);
        destroy(push);
    }
}

// Quitting SDL's audio closes the device behind the streams' back: they stay valid but play nowhere,
// and new streams get a new device.
TEST_F(Audio, NewDeviceAfterAudioRestart) {
    PlatformAudioStream* old1 = open(2, 48000);
    PlatformAudioStream* old2 = open(1, 22050);
    ASSERT_TRUE(old1 && old2);
    int bytes_old = put_constant(old2, 1, 22050, 0.1, 1000);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0);
    PlatformAudioStream* s = open(2, 48000);
    ASSERT_NE(s, nullptr);
    int bytes = put_constant(s, 2, 48000, 0.5, 1000);
    platform_audio_resume(s);
    platform_audio_resume(old2);
    sleep_ms(150);
    EXPECT_LT(platform_audio_queued(s), bytes);
    destroy(old1);
    EXPECT_EQ(platform_audio_device_rate(), 48000);  // an orphan does not close the new device
    destroy(s);
    EXPECT_EQ(platform_audio_device_rate(), 0);
    EXPECT_EQ(platform_audio_queued(old2), bytes_old);
}

// A process may end with a stream still playing and SDL never quit; SDL's audio thread then keeps
// mixing while the program's static objects are torn down, and must find nothing freed.
TEST(AudioExit, EndingTheProcessWithAStreamPlaying) {
    set_env("SDL_AUDIODRIVER", "dummy");
    PlatformProcess* p = platform_process_spawn({VIGIL_AUDIO_EXIT_HELPER});
    ASSERT_NE(p, nullptr);
    int code = -200;
    ASSERT_TRUE(platform_process_wait(p, true, &code));
    platform_process_destroy(p);
    EXPECT_EQ(code, 0);
}

}  // namespace
