// libFuzzer entry over musica.json's reader (the recorder's, and the build's product check): a
// script it accepts keeps the promises the recorder relies on.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "music/music_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MusicScript script;
    std::string error;
    if (!music_script_read(std::string(reinterpret_cast<const char*>(data), size), script, error)) return 0;
    if (script.start_sample < 0 || script.loop_start <= script.start_sample || script.loop_end <= script.loop_start ||
        script.presses.empty())
        std::abort();
    return 0;
}
