// Installs one file in a fresh process and prints "ok" or the error text, so each language
// can be checked with its own locale. With a second argument, the file's bytes are installed
// under that patch file instead of the embedded one.
#include <SDL.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "rom/rom.h"
#include "rom/rom_internal.h"

namespace {
std::vector<uint8_t> read_all(const char* path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 2;
    SDL_Init(0);
    std::string error;
    bool ok;
    if (argc == 3) {
        const std::vector<uint8_t> patch = read_all(argv[2]);
        ok = rom_install_with_patch(read_all(argv[1]), patch.data(), patch.size(), error);
    } else {
        ok = rom_install_from_file(argv[1], error);
    }
    std::printf("%s", ok ? "ok" : error.c_str());
    SDL_Quit();
    return 0;
}
