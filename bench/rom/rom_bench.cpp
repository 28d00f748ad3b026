// Benchmarks of the ROM installation. Each reports "ratio": its time over the time of reading
// and writing the same bytes (the floor any installer pays), measured alternately in the same run.
#include <benchmark/benchmark.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/embedded.h"
#include "app/paths.h"
#include "rom/bps.h"
#include "rom/rom.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// A file that cannot be opened gives an empty vector and no error, so it shows up only when a
// caller uses the bytes.
Bytes slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A scratch folder that also serves as the preferences root, set before pref_path() is first used.
const std::string& scratch() {
    // The lambda runs once, on the first call, so the folder and the environment variable are set
    // together. The path ends in a slash because callers append bare file names to it.
    static const std::string dir = [] {
        std::string d = (std::filesystem::temp_directory_path() / "vigil-rom-bench").string() + "/";
        std::filesystem::create_directories(d);
        setenv("XDG_DATA_HOME", d.c_str(), 1);
        return d;
    }();
    return dir;
}

// [SECTION] A straightforward applier: the baseline
// BPS as the format's description reads, one byte at a time: a bytewise table CRC and one append
// per output byte. It checks what bps_apply checks, so both do the same work.
uint32_t bytewise_crc(const uint8_t* p, size_t n) {
    static uint32_t table[256];
    static bool built = false;
    if (!built) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // Bits leave at the low end, as the reflected CRC-32 polynomial requires. For i = 128,
            // seven plain shifts bring c to 1 and the eighth step gives 0xEDB88320.
            for (int k = 0; k < 8; ++k) c = (c & 1u) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
            table[i] = c;
        }
        built = true;
    }
    // The register starts as all ones and is inverted at the end, so empty input gives 0.
    uint32_t reg = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) reg = table[(reg ^ p[i]) & 0xFF] ^ (reg >> 8);
    return ~reg;
}

// Built byte by byte, so neither the pointer's alignment nor the machine's byte order matters: 78
// 56 34 12 gives 0x12345678.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A patch is "BPS1", three numbers, metadata, the actions and a 12-byte footer with the CRCs of
// source, target and patch. The minimum of 16 bytes keeps every len - 12 below from wrapping. On
// failure out is left untouched.
bool straightforward_bps(const Bytes& source, const uint8_t* patch, size_t len, Bytes& out) {
    if (len < 16 || std::memcmp(patch, "BPS1", 4) != 0) return false;
    if (bytewise_crc(patch, len - 4) != le32(patch + len - 4)) return false;
    if (bytewise_crc(source.data(), source.size()) != le32(patch + len - 12)) return false;
    size_t pos = 4;
    bool bad = false;
    // Seven bits per byte, lowest group first; a set top bit marks the last byte. Adding scale
    // after each continuing byte gives longer encodings their own range: 80 is 0, 00 80 is 128 and
    // 00 81 is 256. Running off the end sets bad, which stays set, so callers may test it after
    // several reads.
    auto number = [&]() {
        uint64_t v = 0, scale = 1;
        for (;;) {
            if (pos >= len) {
                bad = true;
                return v;
            }
            const uint8_t b = patch[pos++];
            v += uint64_t(b & 0x7F) * scale;
            if (b & 0x80) return v;
            scale <<= 7;
            v += scale;
        }
    };
    // Declarators in one declaration are initialised left to right, so the three calls read the
    // fields in patch order.
    const uint64_t source_size = number(), target_size = number(), metadata = number();
    if (bad || source_size != source.size()) return false;
    Bytes output;
    output.reserve(size_t(target_size));
    pos += size_t(metadata);
    // Both offsets carry over from one copy action to the next; each action stores only a signed
    // step from where the last one of its kind ended.
    int64_t source_offset = 0, target_offset = 0;
    while (pos < len - 12) {
        const uint64_t v = number();
        // The low two bits select the action and the rest is the length minus one: v = 22 means
        // action 2 with length 6.
        const uint64_t length = (v >> 2) + 1;
        if (bad || output.size() + length > target_size) return false;
        switch (v & 3) {
        case 0:
            if (output.size() + length > source.size()) return false;
            // The index is the output's current length, which grows with each append, so bytes
            // come from the same position in the source as they take in the target.
            for (uint64_t i = 0; i < length; ++i) output.push_back(source[output.size()]);
            break;
        case 1:
            // Literal bytes must end before the footer.
            if (pos + length > len - 12) return false;
            for (uint64_t i = 0; i < length; ++i) output.push_back(patch[pos++]);
            break;
        default: {
            const uint64_t d = number();
            if (bad) return false;
            int64_t& offset = (v & 3) == 2 ? source_offset : target_offset;
            // The lowest bit of d is the sign: 6 moves forward by 3, 7 moves back by 3.
            offset += (d & 1) ? -int64_t(d >> 1) : int64_t(d >> 1);
            if (offset < 0) return false;
            for (uint64_t i = 0; i < length; ++i) {
                if ((v & 3) == 2) {
                    if (size_t(offset) >= source.size()) return false;
                    output.push_back(source[size_t(offset++)]);
                } else {
                    // Checked per byte because the output grows during the copy. A run may read
                    // bytes it has just written: starting at the last byte with length 5 repeats
                    // that byte five times, which one block copy would not do.
                    if (size_t(offset) >= output.size()) return false;
                    output.push_back(output[size_t(offset++)]);
                }
            }
        }
        }
    }
    if (output.size() != target_size) return false;
    if (bytewise_crc(output.data(), output.size()) != le32(patch + len - 8)) return false;
    out.swap(output);
    return true;
}

// bps_apply on the embedded patch against the straightforward applier on the same bytes, in
// alternate iterations; "speedup" is the straightforward applier's time over ours.
void BM_BpsApplyVsStraightforward(benchmark::State& state) {
    const Bytes source = slurp(VIGIL_BUILD_DIR "/assets/standin-base-headered.nes");
    const EmbeddedFile patch = embedded_file("hack.bps");
    Bytes ours, theirs;
    double ours_s = 0, theirs_s = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        const bool ok = bps_apply(source.data(), source.size(), patch.data, size_t(patch.len), ours);
        const double a = seconds_since(t);
        t = Clock::now();
        const bool ok2 = straightforward_bps(source, patch.data, size_t(patch.len), theirs);
        const double b = seconds_since(t);
        // Compared after both clocks have stopped, so the check costs neither side any time.
        if (!ok || !ok2 || ours != theirs) {
            state.SkipWithError("the two appliers disagree on the embedded patch");
            break;
        }
        ours_s += a;
        theirs_s += b;
        state.SetIterationTime(a);
    }
    state.counters["speedup"] = ours_s > 0 ? theirs_s / ours_s : 0;
    // Avoids dividing by zero when no iteration was completed.
    const double iterations = double(std::max<int64_t>(1, int64_t(state.iterations())));
    state.counters["straightforward_ms"] = theirs_s * 1e3 / iterations;
}
BENCHMARK(BM_BpsApplyVsStraightforward)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_BpsApplyEmbedded(benchmark::State& state) {
    const Bytes source = slurp(VIGIL_BUILD_DIR "/assets/standin-base-headered.nes");
    const EmbeddedFile patch = embedded_file("hack.bps");
    Bytes out, copy;
    double patch_time = 0, copy_time = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        if (!bps_apply(source.data(), source.size(), patch.data, size_t(patch.len), out)) {
            state.SkipWithError("the embedded patch failed");
            break;
        }
        const double patch_seconds = seconds_since(t);
        patch_time += patch_seconds;
        state.SetIterationTime(patch_seconds);
        // The floor: read the source and the patch, write as many bytes as the target holds.
        t = Clock::now();
        // copy outlives the loop, so once it has the target's size this resize does no work and
        // the floor is just the copying.
        copy.resize(out.size());
        std::memcpy(copy.data(), source.data(), std::min(source.size(), copy.size()));
        if (copy.size() > source.size())
            std::memcpy(copy.data() + source.size(), patch.data,
                        std::min(size_t(patch.len), copy.size() - source.size()));
        // Without these two the compiler could drop copies whose result nobody reads. They must
        // come before the clock is read.
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        copy_time += seconds_since(t);
    }
    state.counters["ratio"] = copy_time > 0 ? patch_time / copy_time : 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_BpsApplyEmbedded)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_InstallFromZip(benchmark::State& state) {
    const std::string dir = scratch();
    const Bytes base = slurp(VIGIL_BUILD_DIR "/assets/standin-base.nes");
    const std::string zip_path = dir + "base.zip";
    int err = 0;
    zip_t* z = zip_open(zip_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // The final 0 leaves the buffer's ownership here. libzip reads it only when the archive is
    // closed, so base must live until then.
    zip_source_t* src = z ? zip_source_buffer(z, base.data(), base.size(), 0) : nullptr;
    if (!src || zip_file_add(z, "base.nes", src, 0) < 0 || zip_close(z) != 0) {
        state.SkipWithError("could not write the .zip");
        return;
    }
    // Loaded before the loop, so the floor's timing covers reading only the .zip.
    const Bytes game = slurp(VIGIL_BUILD_DIR "/assets/standin-game.nes");
    const Bytes source = slurp(VIGIL_BUILD_DIR "/assets/standin-base-headered.nes");
    double install_time = 0, io_time = 0;
    for (auto _ : state) {
        std::string error;
        auto t = Clock::now();
        if (!rom_install_from_file(zip_path, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        const double install_seconds = seconds_since(t);
        install_time += install_seconds;
        state.SetIterationTime(install_seconds);
        // The floor: read the .zip whole and write both files the same way.
        t = Clock::now();
        Bytes zip_bytes;
        read_file(zip_path, zip_bytes, rom_max_file_size);
        write_file_atomic(dir + "floor-original.nes", source.data(), source.size());
        write_file_atomic(dir + "floor-game.nes", game.data(), game.size());
        benchmark::DoNotOptimize(zip_bytes.data());
        io_time += seconds_since(t);
    }
    state.counters["ratio"] = io_time > 0 ? install_time / io_time : 0;
}
BENCHMARK(BM_InstallFromZip)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must come before the benchmarks run, so that the installer sees the scratch preferences root
    // from its first lookup.
    scratch();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code overload does not throw, so a failed clean-up leaves the exit code at 0.
    std::filesystem::remove_all(scratch(), ec);
    return 0;
}
