// libFuzzer entry over the reader of menu.wav: each input is written as menu.wav in the fuzzer's
// preferences folder and loaded as the menus load it (SDL's dummy audio driver takes the stream),
// then discarded. Loaded music starts its loop inside itself, at a rate the stream accepts.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "app/paths.h"
#include "fuzz/fuzz_folder.h"
#include "music/music.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_folder();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_AUDIO) != 0) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* f = std::fopen(menu_music_path().c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    std::fclose(f);
    if (!written) return 0;
    // What a failed load leaves set is not carried into the next input.
    music_rate = 48000;
    music_loop_frame = 0;
    if (music_load()) {
        const uint64_t frames = music_samples.size() / 2;
        if (music_rate < 8000 || music_rate > 192000 || (frames > 0 && music_loop_frame >= frames) ||
            (frames == 0 && music_loop_frame != 0))
            std::abort();
    }
    music_discard();
    return 0;
}
