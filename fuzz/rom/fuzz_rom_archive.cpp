// libFuzzer entry over rom_install_from_file: each input is written to a file and offered as
// the player's file, which mostly exercises the archive path (inputs beginning "PK").
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_folder.h"
#include "rom/rom.h"

namespace {
std::string input_path;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    input_path = fuzz_folder() + "/input.zip";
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
