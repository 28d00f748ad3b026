// The emulator host: loads the libretro NES core beside the executable, answers its callbacks,
// and runs the installed game (frames, reset, battery save, sound stream). Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "emu/retro_api.h"
#include "platform/audio.h"

// [SECTION] Shared state

// The latest emulator picture: 0xAARRGGBB words, rows packed, top row first. Before the core's
// first frame it reads as a black 256 x 224 picture with counter 0; repeated frames don't count.
struct VideoFrameRecord {
    std::vector<uint32_t> pixels = std::vector<uint32_t>(256 * 240, 0u);
    uint32_t width = 256;
    uint32_t height = 224;
    uint64_t frame_counter = 0;
};
extern VideoFrameRecord VideoFrame;

extern bool core_rgb565;          // the core asked for RGB565; false means XRGB8888
extern double core_sample_rate;   // Hz; 48000.0 until the core reports a positive rate
extern uint16_t emu_pad_mask;     // answered to the core; bit number = libretro joypad id
extern bool recording;            // recorder mode: pictures ignored, sound into audio_capture
extern std::vector<int16_t> audio_capture;     // interleaved stereo captured while recording
extern PlatformAudioStream* emu_audio_stream;  // the game's sound stream, or null

// The core's entry points the host calls after loading (null until emu_load_core bound them).
// The recorder calls retro_run itself once per frame.
extern retro_run_fn retro_run;
extern retro_reset_fn retro_reset;
extern retro_get_memory_data_fn retro_get_memory_data;
extern retro_get_memory_size_fn retro_get_memory_size;

// The core's file name beside the executable: "nestopia_libretro" + ".dll" / ".dylib" / ".so".
extern const char* const emu_core_file_name;

// [SECTION] Core loading (shared with the title-music recorder)

// Loads the core library from base_path(), binds its entry points, hands over the callbacks and
// loads the game at rom_path. On failure replaces `error` with a text in the player's language
// and returns false (nothing is undone); on success `error` is left as it was.
bool emu_load_core(const std::string& rom_path, std::string& error);

// The latest frame: writes its size and counter, returns its first pixel word. The pointer is
// valid until the next video callback that changes width x height.
const uint32_t* emu_get_frame(uint32_t& width, uint32_t& height, uint64_t& counter);

// [SECTION] The callbacks handed to the core (called from inside calls into it)

bool emu_environment(unsigned cmd, void* data);
void emu_video_refresh(const void* data, unsigned width, unsigned height, size_t pitch);
void emu_audio_sample(int16_t left, int16_t right);
size_t emu_audio_sample_batch(const int16_t* data, size_t frames);
void emu_input_poll();
int16_t emu_input_state(unsigned port, unsigned device, unsigned index, unsigned id);

// [SECTION] Running the game

// Starts the installed game once per process: core, battery save, sound stream. True at once
// when already started; on failure `error` holds the loader's text and a later call tries again.
bool emu_start(std::string& error);
bool emu_is_running();
// One frame of the core; every 60th call writes the battery save if it changed. No-op before start.
void emu_run_frame();
// Restarts the game and drops the sound queued but not yet played. No-op before start.
void emu_reset();
// Writes the battery save when the RAM differs from the last bytes read or written (or always,
// with force). A failed write is tried again at the next call.
void emu_save_sram(bool force);
// Final save and closing of the sound stream; the core stays loaded. No-op before start.
void emu_shutdown();
void emu_set_pad_mask(uint16_t mask);
