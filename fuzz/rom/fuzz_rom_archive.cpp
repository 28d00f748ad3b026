// libFuzzer entry over rom_install_from_file: each input is written to a file and offered as
// the player's file, which mostly exercises the archive path (inputs beginning "PK").
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "rom/rom.h"

namespace {
std::string fuzz_dir;
std::string input_path;

void remove_fuzz_dir() {
    std::error_code ec;
    std::filesystem::remove_all(fuzz_dir, ec);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char tmpl[] = "/tmp/vigil-fuzz-rom-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) std::abort();
    // Preferences go to the fuzzer's own folder, never the user's.
    setenv("XDG_DATA_HOME", dir, 1);
    fuzz_dir = dir;
    input_path = fuzz_dir + "/input.zip";
    std::atexit(remove_fuzz_dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(input_path.c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    if (!written) return 0;
    std::string error;
    rom_install_from_file(input_path, error);
    return 0;
}
