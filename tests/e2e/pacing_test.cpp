// The main loop's pacing as a player sees it: Debian's Nestopia plays the stand-in game's variant
// whose picture changes every frame, and the loop runs as the launcher runs it (its own iterations,
// menus, drawing and sleeps) on a real window and SDL's audio driver. The display is the loop's own
// seam: the real swap, then, for a display with vsync, a wait to the next tick of a clock of the
// display's rate (Xvfb itself has no vsync). Counted: the frames the core ran, the swaps that showed
// a new one, and what the audio device consumed. This program sits in the launcher's folder, so
// that the host loads the Nestopia beside it. Each case runs in a process of its own under ctest.
#include <SDL.h>
#include <sys/resource.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/app.h"
#include "app/app_state.h"
#include "app/settings.h"
#include "app/test_mode.h"
#include "emu/emu.h"
#include "emu_fixture.h"
#include "platform/audio.h"
#include "video/gl.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kDebianCore = VIGIL_DEBIAN_NESTOPIA;
const std::string kMovingGame = VIGIL_STANDIN_MOVING;
constexpr double kWarmUp = 1.0, kSpan = 10.0;  // seconds
constexpr double kSamplesPerFrame = 800.0;     // Nestopia: 48000 Hz at 60.0 frames a second

double now_s() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }

// [SECTION] The display and the counts

struct Display {
    int hz = 60;
    bool waits = false;  // the swap waits for the next refresh, as with vsync
    double epoch = 0;
};
Display display;

struct Counts {
    std::atomic<bool> on{false};
    uint64_t ran = 0, swaps = 0, shown = 0, skipped = 0;  // main thread only
    int64_t last_shown = -1;
    std::atomic<uint64_t> consumed{0};  // device frames
    std::atomic<int> underruns{0};
};
Counts counts;

void display_swap(SDL_Window* window) {
    SDL_GL_SwapWindow(window);
    if (display.waits) {
        const double ticks = std::floor((now_s() - display.epoch) * display.hz) + 1;
        std::this_thread::sleep_for(std::chrono::duration<double>(display.epoch + ticks / display.hz - now_s()));
    }
    // The frame this swap showed is the last one the picture output uploaded.
    const int64_t frame = gl_renderer.last_counter;
    if (counts.on && frame != counts.last_shown) {
        ++counts.shown;
        if (counts.last_shown >= 0 && frame > counts.last_shown + 1)
            counts.skipped += uint64_t(frame - counts.last_shown - 1);
    }
    if (counts.on) ++counts.swaps;
    counts.last_shown = frame;
}
int display_hz(SDL_Window*) { return display.hz; }

retro_run_fn core_run = nullptr;
void counted_run() {
    core_run();
    if (counts.on) ++counts.ran;
}

// After the device took its buffer, an empty stream is one that ran dry.
void tap(void*, const int16_t*, int frames, int) {
    if (!counts.on) return;
    counts.consumed += uint64_t(frames);
    if (platform_audio_queued(emu_audio_stream) == 0) ++counts.underruns;
}

// [SECTION] The cases

struct Case {
    const char* name;
    int hz;
    bool vsync;  // what the loop was told the vsync request answered
    bool waits;  // whether the swap really waits
    // The dummy driver plays 1024 frames every 21 ms, 1.1 % faster than 48 kHz: a 60 Hz display can
    // not show all of 60.7 frames a second. The disk driver with a 22 ms delay plays 3.5 % slower.
    bool slow_device;
};

class LoopPacing : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        if (!fs::exists(kDebianCore)) GTEST_SKIP() << "Debian's Nestopia core is not installed";
        const fs::path beside = fs::read_symlink("/proc/self/exe").parent_path() / emu_core_file_name;
        ASSERT_EQ(slurp(beside.string()), slurp(kDebianCore)) << "not Debian's Nestopia beside this program";
        const Case& c = GetParam();
        if (c.slow_device) {
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
            setenv("SDL_DISKAUDIODELAY", "22", 1);
        }
        // A desktop gives the game in front the CPU it asks for. On a machine busy with other work,
        // this process's threads (the loop, SDL's audio thread, llvmpipe's, all started below and
        // so inheriting it) come first where that is allowed, so that the cases measure the loop's
        // pacing, not the scheduler; without the right to, the priority stays as it was.
        (void)setpriority(PRIO_PROCESS, 0, -10);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO), 0) << SDL_GetError();
        app_request_gl_context();
        window = SDL_CreateWindow("pacing", 0, 0, 980, 800, SDL_WINDOW_OPENGL);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        ASSERT_TRUE(gl_renderer_init());
        ASSERT_TRUE(app_start_menus(window, context));

        pref.use();
        fs::copy_file(kMovingGame, pref.rom());
        std::string error;
        ASSERT_TRUE(emu_start(error)) << error;
        ASSERT_NE(emu_audio_stream, nullptr);
        core_run = retro_run;
        retro_run = counted_run;
        platform_audio_set_tap(tap, nullptr);
        test_mode = true;  // the game keeps running without focus
        app_state.screen = SCREEN_GAME;
        app_state.focused = true;
        app_state.play.started = true;
        display = Display{c.hz, c.waits, now_s()};
        app_display = AppDisplay{display_swap, display_hz};
    }
    void TearDown() override {
        platform_audio_set_tap(nullptr, nullptr);
        emu_shutdown();
        if (ImGui::GetCurrentContext()) {
            ImGui_ImplOpenGL3_Shutdown();
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext();
        }
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }

    // Runs the loop for the warm-up, then counts over the span. Returns the iterations counted.
    int run_loop() {
        app_loop_begin(GetParam().vsync);
        const double start = now_s();
        int iteration = 0, counted = 0;
        int queued0 = 0, queued1 = 0;
        for (; now_s() - start < kWarmUp; ++iteration) app_iterate(window, iteration);
        platform_audio_lock(emu_audio_stream);
        queued0 = platform_audio_queued(emu_audio_stream);
        counts.on = true;
        platform_audio_unlock(emu_audio_stream);
        const double t0 = now_s();
        for (; now_s() - t0 < kSpan; ++iteration, ++counted) app_iterate(window, iteration);
        platform_audio_lock(emu_audio_stream);
        counts.on = false;
        queued1 = platform_audio_queued(emu_audio_stream);
        platform_audio_unlock(emu_audio_stream);
        seconds = now_s() - t0;
        queued_change = double(queued1 - queued0) / 4.0;
        return counted;
    }

    PrefFolder pref;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    double seconds = 0, queued_change = 0;
};

TEST_P(LoopPacing, EveryEmulatedFrameIsDrawnAndTheSoundKeepsPace) {
    const Case& c = GetParam();
    const int iterations = run_loop();
    const double device = double(counts.consumed) * core_sample_rate / platform_audio_device_rate();
    std::printf("%s: %.2f frames run, %.2f shown, %.2f swaps, %.2f iterations a second; %llu skipped; "
                "device %.0f Hz; %d underruns\n",
                c.name, counts.ran / seconds, counts.shown / seconds, counts.swaps / seconds, iterations / seconds,
                (unsigned long long)counts.skipped, device / seconds, counts.underruns.load());
    ASSERT_GT(counts.ran, 50 * kSpan) << "the game hardly ran";
    EXPECT_GE(double(counts.shown), 0.99 * double(counts.ran)) << counts.skipped << " frames never shown";
    // A display faster than the game shows every frame; so does the loop's own sleep, which lets an
    // iteration that found the sound short be followed at once by the next.
    if (c.hz > 60 || !c.waits) {
        EXPECT_EQ(counts.skipped, 0u);
    }
    EXPECT_EQ(counts.underruns, 0);
    // The sound of the frames run is what the device played plus what it still holds.
    const double emulated = double(counts.ran) * kSamplesPerFrame;
    EXPECT_NEAR(emulated / (device + queued_change), 1.0, 0.001);
    // Without a swap that waits, the loop's own sleep paces it: about one iteration per refresh.
    if (!c.waits) {
        EXPECT_LE(iterations / seconds, 1.1 * c.hz);
    }
}

const Case kCases[] = {
    {"display_60_hz_with_vsync", 60, true, true, true},
    {"display_60_hz_without_vsync", 60, false, false, false},
    {"display_144_hz_with_vsync", 144, true, true, false},
    // A driver that grants vsync but returns from the swap at once: paced as without vsync.
    {"vsync_granted_but_not_honoured", 60, true, false, false},
};
INSTANTIATE_TEST_SUITE_P(Refresh, LoopPacing, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
