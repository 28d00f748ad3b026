// Recording "menu.wav": the whole recorder mode (a child process of the launcher, as the player
// starts it) against our core alone running the same frames with the same Start presses under a
// bare front end that only counts the sound. The "overhead" counter is the ratio of the two: what
// the host, the capture, the cut and the file cost on top of the core itself.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "emu/retro_api.h"
#include "platform/process.h"

namespace {

const char* const kRecorder = VIGIL_RECORDER_EXE;
const char* const kGame = VIGIL_STANDIN_GAME;
// The embedded script's loopEnd plus the recorder's 4096-frame tail, and its first Start press
// (the only one our core's tune depends on).
const uint64_t kNeededFrames = 1885029 + 4096;
const unsigned kPressFrame = 100, kPressLength = 6;

// [SECTION] Bare front end over our core
struct BareCore {
    retro_run_fn run = nullptr;
    retro_reset_fn reset = nullptr;
    bool ok = false;
};
uint64_t bare_captured = 0;
uint16_t bare_mask = 0;

bool bare_environment(unsigned cmd, void* data) {
    if (cmd == RETRO_ENVIRONMENT_GET_CAN_DUPE) {
        *static_cast<bool*>(data) = true;
        return true;
    }
    return cmd == RETRO_ENVIRONMENT_SET_PIXEL_FORMAT;
}
void bare_video(const void*, unsigned, unsigned, size_t) {}
void bare_sample(int16_t, int16_t) { bare_captured++; }
size_t bare_batch(const int16_t*, size_t frames) {
    bare_captured += frames;
    return frames;
}
void bare_poll() {}
int16_t bare_input(unsigned port, unsigned device, unsigned, unsigned id) {
    if (port != 0 || device != RETRO_DEVICE_JOYPAD || id > 15) return 0;
    return int16_t((bare_mask >> id) & 1);
}

template <typename Fn>
bool bind(void* lib, const char* name, Fn& out) {
    out = reinterpret_cast<Fn>(SDL_LoadFunction(lib, name));
    return out != nullptr;
}

const BareCore& bare_core() {
    static std::vector<uint8_t> rom;
    static BareCore core = [] {
        BareCore c;
        void* lib = SDL_LoadObject(VIGIL_OUR_CORE);
        retro_set_environment_fn set_env;
        retro_set_video_refresh_fn set_video;
        retro_set_audio_sample_fn set_sample;
        retro_set_audio_sample_batch_fn set_batch;
        retro_set_input_poll_fn set_poll;
        retro_set_input_state_fn set_input;
        retro_init_fn init;
        retro_load_game_fn load;
        if (!lib || !bind(lib, "retro_set_environment", set_env) || !bind(lib, "retro_set_video_refresh", set_video) ||
            !bind(lib, "retro_set_audio_sample", set_sample) || !bind(lib, "retro_set_audio_sample_batch", set_batch) ||
            !bind(lib, "retro_set_input_poll", set_poll) || !bind(lib, "retro_set_input_state", set_input) ||
            !bind(lib, "retro_init", init) || !bind(lib, "retro_load_game", load) || !bind(lib, "retro_run", c.run) ||
            !bind(lib, "retro_reset", c.reset))
            return c;
        set_env(bare_environment);
        init();
        set_video(bare_video);
        set_sample(bare_sample);
        set_batch(bare_batch);
        set_poll(bare_poll);
        set_input(bare_input);
        size_t size = 0;
        void* bytes = SDL_LoadFile(kGame, &size);
        if (!bytes) return c;
        rom.assign(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + size);
        SDL_free(bytes);
        retro_game_info game{kGame, rom.data(), rom.size(), nullptr};
        c.ok = load(&game);
        return c;
    }();
    return core;
}

// Runs the core from a fresh start until it has made the sound the recorder needs; returns the frames.
int run_bare(const BareCore& core) {
    core.reset();
    bare_captured = 0;
    int frames = 0;
    while (bare_captured < kNeededFrames && frames < 36000) {
        bare_mask = unsigned(frames) - kPressFrame < kPressLength ? 1u << RETRO_DEVICE_ID_JOYPAD_START : 0;
        core.run();
        frames++;
    }
    return frames;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// [SECTION] Benchmark
void BM_RecordMenuWav(benchmark::State& state) {
    const BareCore& core = bare_core();
    if (!core.ok) {
        state.SkipWithError("our core could not be loaded");
        return;
    }
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "vigil-music-bench";
    std::filesystem::create_directories(dir);
    setenv("XDG_DATA_HOME", dir.c_str(), 1);  // the recorder's preferences folder
    const std::string out = (dir / "menu.tmp.wav").string();

    double record_s = 0, core_s = 0;
    int frames = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        PlatformProcess* child = platform_process_spawn({kRecorder, "--musica-gravar", kGame, out});
        int code = -1;
        if (!child || !platform_process_wait(child, true, &code) || code != 0) {
            platform_process_destroy(child);
            state.SkipWithError("the recorder failed");
            break;
        }
        platform_process_destroy(child);
        const double rec = seconds_since(t0);
        t0 = std::chrono::steady_clock::now();
        frames = run_bare(core);
        const double bare = seconds_since(t0);
        state.SetIterationTime(rec);
        record_s += rec;
        core_s += bare;
    }
    state.counters["frames"] = frames;
    state.counters["core_ms"] = benchmark::Counter(core_s * 1000, benchmark::Counter::kAvgIterations);
    state.counters["overhead"] = core_s > 0 ? record_s / core_s : 0;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_RecordMenuWav)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
