// Cost of one game-frame draw at the launcher's default window size (980 x 800) for each filter,
// with a new frame uploaded every time as while the game runs. Each mode also reports its time as a
// ratio to Smooth (plain bilinear) measured in the same run. Needs a display (Xvfb is fine).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "app/settings.h"
#include "emu/emu.h"
#include "video/gl.h"

namespace {

constexpr int kW = 980, kH = 800;
using FinishFn = void(APIENTRY*)();
FinishFn finish = nullptr;  // waits for the draw to land: llvmpipe renders on its own threads
double smooth_seconds = 0;  // per draw, set by the Smooth run

// CPU time of the whole process (every llvmpipe thread included), in seconds.
double process_cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

void draw_mode(benchmark::State& state, int32_t mode) {
    Settings.filter = mode;
    gl_clear_window(kW, kH);
    gl_draw_game_frame(kW, kH);  // builds the filter's program outside the timing
    finish();
    const double cpu_start = process_cpu_seconds();
    double seconds = 0;  // the draws alone, each with its upload, until the picture is finished
    for (auto _ : state) {
        gl_clear_window(kW, kH);  // not counted: the same for every mode
        finish();
        const auto start = std::chrono::steady_clock::now();
        VideoFrame.frame_counter++;
        gl_draw_game_frame(kW, kH);
        finish();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    const double per_draw = seconds / double(state.iterations());
    // All threads' CPU per draw (the clear included): what a drawn frame costs the machine.
    state.counters["process_cpu_ms"] = (process_cpu_seconds() - cpu_start) * 1e3 / double(state.iterations());
    if (mode == FILTER_SMOOTH)
        smooth_seconds = per_draw;
    state.counters["vs_smooth"] = smooth_seconds > 0 ? per_draw / smooth_seconds : 0;
}

}  // namespace

// Smooth first, so the others can be set against it.
BENCHMARK_CAPTURE(draw_mode, smooth, FILTER_SMOOTH)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(draw_mode, sharp, FILTER_SHARP)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(draw_mode, scanlines, FILTER_SCANLINES)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(draw_mode, crt, FILTER_CRT)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("video bench", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context || !gl_renderer_init()) {
        std::fprintf(stderr, "no GL 3.2 core context: %s\n", SDL_GetError());
        return 1;
    }
    finish = reinterpret_cast<FinishFn>(SDL_GL_GetProcAddress("glFinish"));
    // A busy NES-sized picture, so the filters sample varied texels.
    VideoFrame.width = 256;
    VideoFrame.height = 224;
    VideoFrame.pixels.resize(256 * 224);
    for (size_t i = 0; i < VideoFrame.pixels.size(); i++)
        VideoFrame.pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
