// Audio streams over one SDL 2 output device, behaving as SDL 3's device streams do: several
// streams play at once, each with its own format, gain, pause state and optional get-callback.
#pragma once
#include <cstdint>

struct PlatformAudioStream;  // opaque

// Called on the audio thread, under the device lock, when the device needs more of this stream
// than it holds: `additional` bytes are missing of the `total` bytes requested (both in the
// stream's own format). The callback puts data with platform_audio_put.
typedef void (*PlatformAudioCallback)(void* userdata, PlatformAudioStream* stream, int additional, int total);

// Opens a stream of signed 16-bit little-endian samples with `channels` channels at `rate` Hz.
// The first open also opens the shared output device (SDL's audio subsystem must be started).
// The stream starts paused. Returns null when no output device can be opened or the format is bad.
PlatformAudioStream* platform_audio_open(int channels, int rate, PlatformAudioCallback callback, void* userdata);
// Queues `bytes` bytes (whole sample frames) for playing. False on a bad argument or no memory.
bool platform_audio_put(PlatformAudioStream* stream, const void* data, int bytes);
// Bytes queued and not yet played, in the stream's own format; -1 for a null stream.
int platform_audio_queued(PlatformAudioStream* stream);
// Drops everything queued.
void platform_audio_clear(PlatformAudioStream* stream);
void platform_audio_set_gain(PlatformAudioStream* stream, float gain);
float platform_audio_gain(PlatformAudioStream* stream);
void platform_audio_pause(PlatformAudioStream* stream);
void platform_audio_resume(PlatformAudioStream* stream);
bool platform_audio_paused(PlatformAudioStream* stream);
// The device lock: while held, the audio thread neither mixes nor calls any get-callback.
void platform_audio_lock(PlatformAudioStream* stream);
void platform_audio_unlock(PlatformAudioStream* stream);
// Stops and frees the stream; the device closes when the last stream is gone. Null is ignored.
void platform_audio_destroy(PlatformAudioStream* stream);
// The shared device's output rate, or 0 while no device is open (for tests and diagnostics).
int platform_audio_device_rate();

// Test seam: when set, called on the audio thread (under the device lock) with every mixed device
// buffer just before it goes out: `frames` frames of `channels` interleaved samples. Null removes it.
typedef void (*PlatformAudioTap)(void* userdata, const int16_t* samples, int frames, int channels);
void platform_audio_set_tap(PlatformAudioTap tap, void* userdata);
