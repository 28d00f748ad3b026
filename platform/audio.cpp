// Audio streams over one SDL 2 output device. The device runs in callback mode; its callback pulls
// from every stream that is not paused, scales each by its gain and mixes them with clipping.
// Each stream converts its own format to the device's with an SDL_AudioStream.
//
// [SECTION] STATE
// [SECTION] QUEUE ACCOUNTING
// [SECTION] AUDIO THREAD
// [SECTION] DEVICE
// [SECTION] STREAMS
//
// Threads: the main thread opens, puts, queries and destroys; SDL's audio thread mixes. Everything a
// stream holds is touched only under the device lock (SDL 2's mixer mutex, which SDL holds around
// the callback and which is recursive, so a get-callback may put from inside the callback).
#include "platform/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

// [SECTION] STATE

struct PlatformAudioStream {
    int channels = 0;
    int rate = 0;
    int frame_bytes = 0;  // in the stream's own format
    int device_rate = 0;  // the device's format, fixed when the stream opens
    int device_frame_bytes = 0;
    PlatformAudioCallback callback = nullptr;
    void* userdata = nullptr;
    SDL_AudioStream* conv = nullptr;  // stream format -> device format
    float gain = 1.0f;
    bool paused = true;  // a stream starts paused, as SDL 3's device streams do
    // Since the last clear: frames put (stream rate) and frames taken out (device rate). Their
    // difference is what is still queued, including what the resampler holds back.
    int64_t in_frames = 0;
    int64_t out_frames = 0;
    uint64_t puts = 0;  // successful puts, so the mixer can tell whether a get-callback gave data
    // After running dry, silence is fed behind the resampler's held-back tail to let it out.
    bool draining = false;
    int64_t pad_frames = 0;
};

struct AudioDevice {
    SDL_AudioDeviceID id = 0;
    SDL_AudioSpec spec = {};
    int frame_bytes = 0;
    std::vector<PlatformAudioStream*> streams;
    std::vector<float> mix;        // one accumulator per sample of a device buffer
    std::vector<int16_t> scratch;  // one stream's converted samples
    std::vector<uint8_t> silence;  // zero input frames
    PlatformAudioTap tap = nullptr;
    void* tap_userdata = nullptr;
};
// Never destroyed: a process may end with the device still open (no SDL_Quit), and SDL's audio
// thread then keeps mixing while static objects are torn down.
static AudioDevice& g_audio = *new AudioDevice;

// The device format asked for; SDL may give another rate or channel count, which the streams'
// converters then target. The sample format is always S16 (SDL converts on its side if needed).
static const int kDeviceRate = 48000;
static const int kDeviceChannels = 2;
static const int kDeviceSamples = 1024;  // about 21 ms per callback at 48 kHz
static const int kSilenceFrames = 512;   // SDL 2's resampler holds back up to 512 input frames

// [SECTION] QUEUE ACCOUNTING

// Frames of the stream's own format put and not yet played.
static int64_t queued_frames(const PlatformAudioStream* s) {
    int64_t consumed = s->out_frames * s->rate / s->device_rate;
    return std::min(std::max<int64_t>(s->in_frames - consumed, 0), s->in_frames);
}

// Stream-format frames that play for as long as `device_frames` device frames (rounded up).
static int stream_frames_for(const PlatformAudioStream* s, int device_frames) {
    return (int)(((int64_t)device_frames * s->rate + s->device_rate - 1) / s->device_rate);
}

static void reset_queue(PlatformAudioStream* s) {
    SDL_AudioStreamClear(s->conv);
    s->in_frames = s->out_frames = 0;
    s->draining = false;
    s->pad_frames = 0;
}

// [SECTION] AUDIO THREAD

// Device frames that play the stream's `frames` (rounded up).
static int64_t device_frames_for(const PlatformAudioStream* s, int64_t frames) {
    return (frames * s->device_rate + s->rate - 1) / s->rate;
}

static int take(PlatformAudioStream* s, uint8_t* dst, int bytes) {
    // While draining, only the real tail comes out; the silence fed behind it is dropped.
    int fb = s->device_frame_bytes;
    if (s->draining) bytes = (int)std::min<int64_t>(bytes, device_frames_for(s, queued_frames(s)) * fb);
    if (bytes <= 0) return 0;
    int got = SDL_AudioStreamGet(s->conv, dst, bytes);
    if (got <= 0) return 0;
    got -= got % fb;
    s->out_frames += got / fb;
    if (s->draining && queued_frames(s) == 0) reset_queue(s);
    return got;
}

static void put_silence(PlatformAudioStream* s, int64_t frames) {
    int chunk = (int)g_audio.silence.size() / s->frame_bytes;
    while (frames > 0) {
        int n = (int)std::min<int64_t>(frames, chunk);
        if (SDL_AudioStreamPut(s->conv, g_audio.silence.data(), n * s->frame_bytes) != 0) return;
        frames -= n;
    }
}

// The stream ran dry, but a resampler still holds real sound that must play: feed silence behind
// it to push it out. Once every real frame is out the stream starts afresh (see take).
static int drain(PlatformAudioStream* s, uint8_t* dst, int bytes) {
    int got = 0;
    for (int tries = 0; tries < 2 && got < bytes && queued_frames(s) > 0; tries++) {
        int64_t pad = std::max<int64_t>(queued_frames(s), kSilenceFrames) + 64;
        put_silence(s, pad);
        s->pad_frames += pad;
        s->draining = true;
        got += take(s, dst + got, bytes - got);
    }
    if (queued_frames(s) == 0 && s->in_frames > 0) reset_queue(s);
    return got;
}

// Fills up to `bytes` device-format bytes from one stream; returns how many it got.
static int pull(PlatformAudioStream* s, uint8_t* dst, int bytes) {
    int got = take(s, dst, bytes);
    // A resampler holds some input back, so a first answer may still leave a little missing.
    for (int tries = 0; got < bytes && s->callback && tries < 3; tries++) {
        int fb = s->device_frame_bytes;
        int additional = stream_frames_for(s, (bytes - got) / fb) * s->frame_bytes;
        int total = stream_frames_for(s, bytes / fb) * s->frame_bytes;
        uint64_t puts_before = s->puts;
        s->callback(s->userdata, s, additional, total);
        if (s->puts == puts_before) break;
        got += take(s, dst + got, bytes - got);
    }
    if (got < bytes) got += drain(s, dst + got, bytes - got);
    return got;
}

static void mix_add(float* acc, const int16_t* samples, int count, float gain) {
    for (int i = 0; i < count; i++) acc[i] += (float)samples[i] * gain;
}

static void mix_store(int16_t* out, const float* acc, int count) {
    for (int i = 0; i < count; i++) {
        float v = std::nearbyint(acc[i]);
        out[i] = (int16_t)std::min(32767.0f, std::max(-32768.0f, v));
    }
}

static void SDLCALL device_callback(void*, Uint8* out, int len) {
    AudioDevice& d = g_audio;
    int samples = len / 2;
    if ((int)d.mix.size() < samples) d.mix.resize((size_t)samples);
    if ((int)d.scratch.size() < samples) d.scratch.resize((size_t)samples);
    std::fill(d.mix.begin(), d.mix.begin() + samples, 0.0f);
    uint8_t* scratch = reinterpret_cast<uint8_t*>(d.scratch.data());
    for (PlatformAudioStream* s : d.streams) {
        if (s->paused) continue;
        int got = pull(s, scratch, len - len % d.frame_bytes);
        mix_add(d.mix.data(), d.scratch.data(), got / 2, s->gain);
    }
    int16_t* out16 = reinterpret_cast<int16_t*>(out);
    mix_store(out16, d.mix.data(), samples);
    if (d.tap) d.tap(d.tap_userdata, out16, len / d.frame_bytes, d.spec.channels);
}

// [SECTION] DEVICE

static bool open_device() {
    SDL_AudioSpec want = {};
    want.freq = kDeviceRate;
    want.format = AUDIO_S16SYS;
    want.channels = kDeviceChannels;
    want.samples = kDeviceSamples;
    want.callback = device_callback;
    SDL_AudioSpec have = {};
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                               SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE |
                                                   SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (id == 0) return false;
    g_audio.id = id;
    g_audio.spec = have;
    g_audio.frame_bytes = 2 * have.channels;
    size_t samples = (size_t)have.samples * have.channels;
    g_audio.mix.assign(samples, 0.0f);
    g_audio.scratch.assign(samples, 0);
    g_audio.silence.assign((size_t)kSilenceFrames * 2 * 8, 0);  // 512 frames of up to 8 channels
    return true;
}

static void close_device() {
    if (g_audio.id) SDL_CloseAudioDevice(g_audio.id);
    g_audio.id = 0;
    g_audio.spec = {};
    g_audio.frame_bytes = 0;
}

// SDL_Quit (or quitting the audio subsystem) closes the device behind our back; the streams still
// open then are orphans that play nowhere, and the next open starts a new device. A device that
// was lost (disconnected) reads the same but is still open, and SDL keeps calling its callback:
// it is closed first (which ends its thread; a no-op for a device SDL already closed), so no two
// devices ever mix into the same buffers and the stream list is not changed under a running mixer.
static void forget_lost_device() {
    if (g_audio.id && SDL_GetAudioDeviceStatus(g_audio.id) == SDL_AUDIO_STOPPED) {
        SDL_CloseAudioDevice(g_audio.id);
        g_audio.id = 0;
        g_audio.streams.clear();
    }
}

int platform_audio_device_rate() {
    forget_lost_device();
    return g_audio.id ? g_audio.spec.freq : 0;
}

void platform_audio_set_tap(PlatformAudioTap tap, void* userdata) {
    if (g_audio.id) SDL_LockAudioDevice(g_audio.id);
    g_audio.tap = tap;
    g_audio.tap_userdata = userdata;
    if (g_audio.id) SDL_UnlockAudioDevice(g_audio.id);
}

// [SECTION] STREAMS

PlatformAudioStream* platform_audio_open(int channels, int rate, PlatformAudioCallback callback, void* userdata) {
    if (channels < 1 || channels > 8 || rate < 1 || rate > 768000) {
        SDL_SetError("audio stream: bad format (%d channels, %d Hz)", channels, rate);
        return nullptr;
    }
    forget_lost_device();
    bool opened_now = false;
    if (!g_audio.id) {
        if (!open_device()) return nullptr;
        opened_now = true;
    }
    SDL_AudioStream* conv = SDL_NewAudioStream(AUDIO_S16LSB, (Uint8)channels, rate, AUDIO_S16SYS,
                                               g_audio.spec.channels, g_audio.spec.freq);
    if (!conv) {
        if (opened_now) close_device();
        return nullptr;
    }
    PlatformAudioStream* s = new PlatformAudioStream;
    s->channels = channels;
    s->rate = rate;
    s->frame_bytes = 2 * channels;
    s->callback = callback;
    s->userdata = userdata;
    s->conv = conv;
    s->device_rate = g_audio.spec.freq;
    s->device_frame_bytes = g_audio.frame_bytes;
    SDL_LockAudioDevice(g_audio.id);
    g_audio.streams.push_back(s);
    SDL_UnlockAudioDevice(g_audio.id);
    if (opened_now) SDL_PauseAudioDevice(g_audio.id, 0);
    return s;
}

void platform_audio_lock(PlatformAudioStream* s) {
    if (s && g_audio.id) SDL_LockAudioDevice(g_audio.id);
}

void platform_audio_unlock(PlatformAudioStream* s) {
    if (s && g_audio.id) SDL_UnlockAudioDevice(g_audio.id);
}

bool platform_audio_put(PlatformAudioStream* s, const void* data, int bytes) {
    if (!s || bytes < 0 || (bytes > 0 && !data) || bytes % s->frame_bytes != 0) return false;
    if (bytes == 0) return true;
    platform_audio_lock(s);
    if (s->draining) {
        // The silence behind the old tail now plays before this data: it counts as queued.
        s->in_frames += s->pad_frames;
        s->draining = false;
        s->pad_frames = 0;
    }
    bool ok = SDL_AudioStreamPut(s->conv, data, bytes) == 0;
    if (ok) {
        s->in_frames += bytes / s->frame_bytes;
        s->puts++;
    }
    platform_audio_unlock(s);
    return ok;
}

int platform_audio_queued(PlatformAudioStream* s) {
    if (!s) return -1;
    platform_audio_lock(s);
    int64_t bytes = queued_frames(s) * s->frame_bytes;
    platform_audio_unlock(s);
    return (int)std::min<int64_t>(bytes, 0x7fffffff);
}

void platform_audio_clear(PlatformAudioStream* s) {
    if (!s) return;
    platform_audio_lock(s);
    reset_queue(s);
    platform_audio_unlock(s);
}

void platform_audio_set_gain(PlatformAudioStream* s, float gain) {
    if (!s || !(gain >= 0.0f)) return;  // negative or NaN: refused, the gain stays as it was
    platform_audio_lock(s);
    s->gain = gain;
    platform_audio_unlock(s);
}

float platform_audio_gain(PlatformAudioStream* s) {
    if (!s) return 0.0f;
    platform_audio_lock(s);
    float gain = s->gain;
    platform_audio_unlock(s);
    return gain;
}

static void set_paused(PlatformAudioStream* s, bool paused) {
    if (!s) return;
    platform_audio_lock(s);
    s->paused = paused;
    platform_audio_unlock(s);
}

void platform_audio_pause(PlatformAudioStream* s) { set_paused(s, true); }
void platform_audio_resume(PlatformAudioStream* s) { set_paused(s, false); }

bool platform_audio_paused(PlatformAudioStream* s) {
    if (!s) return true;
    platform_audio_lock(s);
    bool paused = s->paused;
    platform_audio_unlock(s);
    return paused;
}

void platform_audio_destroy(PlatformAudioStream* s) {
    if (!s) return;
    bool last = false;
    if (g_audio.id) {
        SDL_LockAudioDevice(g_audio.id);
        auto it = std::find(g_audio.streams.begin(), g_audio.streams.end(), s);
        if (it != g_audio.streams.end()) {
            g_audio.streams.erase(it);
            last = g_audio.streams.empty();
        }
        SDL_UnlockAudioDevice(g_audio.id);
    }
    SDL_FreeAudioStream(s->conv);
    delete s;
    if (last) close_device();  // joins the audio thread: never under the lock
}
