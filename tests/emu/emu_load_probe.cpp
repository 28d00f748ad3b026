// A launcher stand-in for the loader's failure paths: it loads the core beside itself, so a test
// copies it into a folder with or without a core. Prints "ok" (the core loaded and delivered a
// frame) or the error text.
// Usage: emu_load_probe LANG PREF_ROOT load|start ROM
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "emu/emu.h"

int main(int argc, char** argv) {
    if (argc < 5) return 2;
    // SDL 2 takes the preferred locale from LANG first, then LANGUAGE.
    setenv("LANG", argv[1], 1);
    unsetenv("LANGUAGE");
    setenv("XDG_DATA_HOME", argv[2], 1);
    std::string error;
    if (std::strcmp(argv[3], "start") == 0) {
        // A failed start leaves the game stopped; frames do nothing; the next start tries again.
        const bool first = emu_start(error);
        emu_run_frame();
        std::string again;
        const bool second = emu_start(again);
        std::printf("%s|%d|%d|%s|%d", error.c_str(), first, emu_is_running(), again.c_str(), second);
        return 0;
    }
    if (!emu_load_core(argv[4], error)) {
        std::printf("%s", error.c_str());
        return 0;
    }
    retro_run();
    std::printf("%s", VideoFrame.frame_counter == 1 ? "ok" : "no frame");
    return 0;
}
