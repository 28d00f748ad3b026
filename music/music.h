// Title music: the recorder mode that records "menu.wav" from the installed game in a child
// process, and the player that loops it on the menu screens.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/process.h"

// ---------------------------------------------------------------------------------------------
// Recorder mode ("--musica-gravar ROM OUT"), run before anything of SDL starts.
// ---------------------------------------------------------------------------------------------

// The recorder mode: argv[2] is the ROM handed to the core, argv[3] the WAV file to write.
// Returns the process exit code: 0 written, 2 too few arguments, 3 invalid musica.json,
// 4 the core failed to load (its message on standard error), 5 too little sound in 36,000
// frames, 6 the file could not be saved.
int music_record(int argc, char** argv);

// Appends a 16-bit little-endian field whose value is below 256: the value's low byte, then 0.
void put_u16_le(std::vector<uint8_t>& out, int value);

// ---------------------------------------------------------------------------------------------
// Player and the recorder child (main thread, except the stream callback).
// ---------------------------------------------------------------------------------------------

// Once per main-loop iteration: reaps a finished recorder child (never blocking), then plays
// (active) or pauses (not active) the title music at gain volume x 0.85, loading "menu.wav"
// when it is not loaded yet and starting one recorder child after a failed load (also over a
// damaged "menu.wav", once per run). A file that failed is read again only when its size or
// modification time changed or a child ended.
void music_update(bool active, float volume);
// Moves playing back to the first frame and drops what the stream holds; nothing without a stream.
void music_rewind();
// Starts the recorder child unless one runs, "menu.wav" exists or no game is installed.
void music_spawn_recorder();
// Drops the loaded music and its stream, allows a new recorder attempt and removes "menu.wav".
// A recorder child still running goes on; its output is moved into place when it ends with 0.
void music_discard();
// The get-callback of music_stream, on the audio thread under the stream's lock: puts
// additional / 4 whole frames, wrapping from the last frame to music_loop_frame.
void music_stream_callback(void* userdata, PlatformAudioStream* stream, int additional_amount, int total_amount);
// Loads "menu.wav" into music_samples and opens music_stream (paused). False when the file is
// missing, shorter than 64 bytes, not "RIFF", has no "data" chunk, a rate outside 8,000 to
// 192,000 Hz, or no stream opened; the "fmt " rate and "loop" frame read before a failure stay set.
bool music_load();

// Player state, shared with the tests. The audio thread touches music_samples and
// music_loop_frame only while music_stream exists, and music_pos only under the stream lock.
extern PlatformAudioStream* music_stream;  // exists exactly while music_loaded
extern std::vector<int16_t> music_samples; // interleaved stereo, left first
extern uint64_t music_pos;                 // next frame the callback plays
extern uint64_t music_loop_frame;          // frame played after the last one
extern int32_t music_rate;                 // frames per second of music_stream (48000 at start)
extern bool music_loaded;
extern bool music_playing;
extern bool recorder_tried;                // no further child from music_update until music_discard
extern PlatformProcess* recorder_process;  // the running recorder child until reaped
