// Installs one file in a fresh process and prints "ok" or the error text, so each language
// can be checked with its own locale.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "rom/rom.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    SDL_Init(0);
    std::string error;
    const bool ok = rom_install_from_file(argv[1], error);
    std::printf("%s", ok ? "ok" : error.c_str());
    SDL_Quit();
    return 0;
}
