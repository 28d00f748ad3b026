// Ends its process with an audio stream still playing and SDL never quit, the way a program may
// leave on an error path. Exit code 0 unless something fails (under AddressSanitizer, a mixer
// that touches torn-down state ends the process with an error report instead).
#include "platform/audio.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Registered before any static object of the program exists, so it runs after every static
// destructor: the audio thread gets many device buffers' time to run during the exit (and a
// sanitizer the time to finish its report).
void slow_exit() { sleep_ms(1000); }
__attribute__((constructor(101))) void register_slow_exit() { std::atexit(slow_exit); }

}  // namespace

int main() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 2;
    static std::vector<int16_t>* pcm = new std::vector<int16_t>(48000 * 2, 500);  // one second
    PlatformAudioStream* s = platform_audio_open(2, 48000, nullptr, nullptr);
    if (!s || !platform_audio_put(s, pcm->data(), (int)pcm->size() * 2)) return 3;
    platform_audio_resume(s);
    sleep_ms(50);
    return 0;
}
