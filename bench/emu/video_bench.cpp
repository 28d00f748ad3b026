// The video callback's conversion of one 256 x 224 frame (XRGB8888 and RGB565, rows padded to a
// 320-pixel pitch as our core sends them), reported as a ratio to memcpy of the frame's bytes.
// Both are timed in the same iterations, so they see the same machine state.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "emu/emu.h"

namespace {

constexpr unsigned kWidth = 256, kHeight = 224, kPitchPixels = 320;

// Page-aligned bytes. The baseline's source and destination both start on a page: on some CPUs
// glibc's large memcpy (rep movsb) slows down tenfold when the two sit a few bytes apart modulo
// 4096, which would make the ratio say more about the heap than about the conversion.
struct PageBuffer {
    std::vector<uint8_t> storage;
    uint8_t* data;
    explicit PageBuffer(size_t n) : storage(n + 4096, 0) {
        const uintptr_t p = reinterpret_cast<uintptr_t>(storage.data());
        data = storage.data() + ((4096 - p % 4096) % 4096);
    }
};

void convert(benchmark::State& state, int32_t format, size_t bytes_per_pixel) {
    emu_environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format);
    const size_t pitch = kPitchPixels * bytes_per_pixel;
    PageBuffer src(pitch * kHeight);
    for (size_t i = 0; i < pitch * kHeight; ++i) src.data[i] = static_cast<uint8_t>(i * 37 + 11);
    const size_t frame_bytes = static_cast<size_t>(kWidth) * kHeight * bytes_per_pixel;
    PageBuffer copy(frame_bytes);
    emu_video_refresh(src.data, kWidth, kHeight, pitch);  // sizes the pixel array once

    using clock = std::chrono::steady_clock;
    double convert_s = 0, memcpy_s = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        emu_video_refresh(src.data, kWidth, kHeight, pitch);
        benchmark::DoNotOptimize(VideoFrame.pixels.data());
        benchmark::ClobberMemory();
        const auto t1 = clock::now();
        std::memcpy(copy.data, src.data, frame_bytes);
        benchmark::DoNotOptimize(copy.data);
        benchmark::ClobberMemory();
        const auto t2 = clock::now();
        const double c = std::chrono::duration<double>(t1 - t0).count();
        convert_s += c;
        memcpy_s += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(c);
    }
    // Above 1: slower than copying the frame's bytes once.
    state.counters["ratio_to_memcpy"] = memcpy_s > 0 ? convert_s / memcpy_s : 0;
    state.counters["memcpy_us"] = memcpy_s * 1e6 / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame_bytes));
}

// The plain conversion: each pixel's channels shifted out and widened, one pixel at a time.
void plain_rgb565(const uint8_t* src, uint32_t* dst, unsigned width, unsigned height, size_t pitch) {
    for (unsigned y = 0; y < height; ++y, src += pitch, dst += width) {
        const uint16_t* row = reinterpret_cast<const uint16_t*>(src);
        for (unsigned x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            const uint32_t r5 = p >> 11, g6 = (p >> 5) & 0x3F, b5 = p & 0x1F;
            dst[x] = 0xFF000000u | ((r5 << 3) | (r5 >> 2)) << 16 | ((g6 << 2) | (g6 >> 4)) << 8 |
                     ((b5 << 3) | (b5 >> 2));
        }
    }
}

// The video callback's RGB565 conversion against the plain loop on the same frame, alternating;
// "ratio" is ours over the plain loop's (at most 1: at least as fast).
void BM_Rgb565VsPlainLoop(benchmark::State& state) {
    int32_t format = RETRO_PIXEL_FORMAT_RGB565;
    emu_environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format);
    const size_t pitch = kPitchPixels * 2;
    PageBuffer src(pitch * kHeight);
    for (size_t i = 0; i < pitch * kHeight; ++i) src.data[i] = static_cast<uint8_t>(i * 37 + 11);
    std::vector<uint32_t> plain(size_t(kWidth) * kHeight);
    emu_video_refresh(src.data, kWidth, kHeight, pitch);
    using clock = std::chrono::steady_clock;
    double ours_s = 0, plain_s = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        emu_video_refresh(src.data, kWidth, kHeight, pitch);
        benchmark::DoNotOptimize(VideoFrame.pixels.data());
        benchmark::ClobberMemory();
        const auto t1 = clock::now();
        plain_rgb565(src.data, plain.data(), kWidth, kHeight, pitch);
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
        const auto t2 = clock::now();
        ours_s += std::chrono::duration<double>(t1 - t0).count();
        plain_s += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    if (plain != VideoFrame.pixels) state.SkipWithError("the conversions disagree");
    state.counters["ratio"] = plain_s > 0 ? ours_s / plain_s : 0;
    state.counters["plain_us"] = plain_s * 1e6 / static_cast<double>(state.iterations());
}

void BM_VideoXrgb8888(benchmark::State& state) { convert(state, RETRO_PIXEL_FORMAT_XRGB8888, 4); }
void BM_VideoRgb565(benchmark::State& state) { convert(state, RETRO_PIXEL_FORMAT_RGB565, 2); }

}  // namespace

BENCHMARK(BM_VideoXrgb8888)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VideoRgb565)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Rgb565VsPlainLoop)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK_MAIN();
