// Benchmarks of the ROM installation. Each reports "ratio": its time over the time of reading
// and writing the same bytes (the floor any installer pays), measured alternately in the same run.
#include <benchmark/benchmark.h>
#include <zip.h>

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

Bytes slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A scratch folder that also serves as the preferences root, set before pref_path() is first used.
const std::string& scratch() {
    static const std::string dir = [] {
        std::string d = (std::filesystem::temp_directory_path() / "vigil-rom-bench").string() + "/";
        std::filesystem::create_directories(d);
        setenv("XDG_DATA_HOME", d.c_str(), 1);
        return d;
    }();
    return dir;
}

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
        patch_time += seconds_since(t);
        state.SetIterationTime(seconds_since(t));
        // The floor: read the source and the patch, write as many bytes as the target holds.
        t = Clock::now();
        copy.resize(out.size());
        std::memcpy(copy.data(), source.data(), std::min(source.size(), copy.size()));
        if (copy.size() > source.size())
            std::memcpy(copy.data() + source.size(), patch.data, std::min(size_t(patch.len), copy.size() - source.size()));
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
    zip_source_t* src = z ? zip_source_buffer(z, base.data(), base.size(), 0) : nullptr;
    if (!src || zip_file_add(z, "base.nes", src, 0) < 0 || zip_close(z) != 0) {
        state.SkipWithError("could not write the .zip");
        return;
    }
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
        install_time += seconds_since(t);
        state.SetIterationTime(seconds_since(t));
        // The floor: read the .zip whole and write both files the same way.
        t = Clock::now();
        Bytes zip_bytes;
        read_file(zip_path, zip_bytes);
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
    scratch();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(scratch(), ec);
    return 0;
}
