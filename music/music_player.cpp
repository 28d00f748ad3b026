// Title-music player: loads "menu.wav", loops it on its own audio stream through a get-callback,
// and starts, polls and reaps the recorder child that makes the file.
//
// [SECTION] State
// [SECTION] Loading menu.wav
// [SECTION] Stream callback
// [SECTION] Recorder child
// [SECTION] Main-loop entry points
#include "music/music.h"

#include <cstring>

#include "app/paths.h"
#include "platform/files.h"

// [SECTION] State
// music_samples and music_loop_frame change only while no stream exists, so the callback never
// sees them move; music_pos is shared with the callback under the stream lock.
PlatformAudioStream* music_stream = nullptr;
std::vector<int16_t> music_samples;
uint64_t music_pos = 0;
uint64_t music_loop_frame = 0;
int32_t music_rate = 48000;
bool music_loaded = false;
bool music_playing = false;
bool recorder_tried = false;
PlatformProcess* recorder_process = nullptr;

static const float kMusicGain = 0.85f;
// The rates the device is opened at: SDL 2 sizes its buffers from the rate, and a rate of a few
// hertz makes it allocate hundreds of megabytes or overrun them. Outside this, a file is unusable.
static const int32_t kMinRate = 8000;
static const int32_t kMaxRate = 192000;
// The recorder's 36,000 frames at 48 kHz make at most 115 MB; a larger file is no recording.
static const uint64_t kMaxWavBytes = 128ull * 1024 * 1024;

// "menu.wav" as it was when it last failed to load. A failed file is read again only once it has
// changed, so a large damaged one costs one read, not one per main-loop iteration.
struct WavStamp {
    bool known = false;  // a failed load is remembered
    bool exists = false;
    uint64_t size = 0;
    int64_t mtime = 0;
};
static WavStamp failed_stamp;

static WavStamp wav_stamp() {
    WavStamp s;
    s.known = true;
    s.exists = platform_file_stamp(menu_music_path(), &s.size, &s.mtime);
    return s;
}

static bool same_stamp(const WavStamp& a, const WavStamp& b) {
    return a.known && b.known && a.exists == b.exists && a.size == b.size && a.mtime == b.mtime;
}

// The running child's output: a name of its own beside "menu.wav", so that another launcher's
// child on the same folder never writes, moves or removes it.
static std::string recorder_output;

// [SECTION] Loading menu.wav
static uint32_t read_u32_le(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool music_load() {
    if (music_stream) return true;  // the samples may change only while no callback can run
    std::vector<uint8_t> file;
    if (!read_file(menu_music_path(), file, kMaxWavBytes)) return false;
    const size_t size = file.size();
    if (size < 64 || std::memcmp(file.data(), "RIFF", 4) != 0) return false;

    // Chunk walk: no pad byte after odd sizes; nothing is read past the end of the file.
    size_t off = 12;
    bool found_data = false;
    size_t data_off = 0;
    uint64_t data_size = 0;
    while (size - off >= 8) {
        const uint8_t* id = file.data() + off;
        const uint64_t chunk = read_u32_le(id + 4);
        const size_t body = off + 8;
        if (std::memcmp(id, "data", 4) == 0) {
            found_data = true;
            data_off = body;
            data_size = chunk;
            break;
        }
        if (std::memcmp(id, "fmt ", 4) == 0 && size - body >= 8) {
            music_rate = int32_t(read_u32_le(file.data() + body + 4));
        } else if (std::memcmp(id, "loop", 4) == 0 && size - body >= 4) {
            music_loop_frame = read_u32_le(file.data() + body);
        }
        if (8 + chunk > size - off) break;  // the next chunk would begin beyond the end
        off += size_t(8 + chunk);
    }
    if (!found_data) return false;
    if (music_rate < kMinRate || music_rate > kMaxRate) return false;

    uint64_t len = data_size < size - data_off ? data_size : uint64_t(size - data_off);
    len -= len % 4;
    music_samples.resize(size_t(len / 2));
    const uint8_t* src = file.data() + data_off;
    for (size_t i = 0; i < music_samples.size(); i++) {
        music_samples[i] = int16_t(uint16_t(src[2 * i] | src[2 * i + 1] << 8));
    }
    const uint64_t frames = len / 4;
    if (music_loop_frame >= frames) music_loop_frame = 0;

    music_pos = 0;
    music_stream = platform_audio_open(2, music_rate, music_stream_callback, nullptr);
    music_loaded = music_stream != nullptr;
    return music_loaded;
}

// [SECTION] Stream callback
void music_stream_callback(void* userdata, PlatformAudioStream* stream, int additional_amount, int total_amount) {
    (void)userdata;
    (void)total_amount;
    if (music_samples.empty() || additional_amount < 4) return;
    const uint64_t frames = music_samples.size() / 2;
    const int count = additional_amount / 4;
    std::vector<int16_t> buffer(size_t(count) * 2);
    for (int i = 0; i < count; i++) {
        if (music_pos >= frames) music_pos = music_loop_frame;
        buffer[2 * size_t(i)] = music_samples[2 * music_pos];
        buffer[2 * size_t(i) + 1] = music_samples[2 * music_pos + 1];
        music_pos++;
    }
    platform_audio_put(stream, buffer.data(), count * 4);
}

// [SECTION] Recorder child
// Starts the child unless one runs or no game is installed, whatever "menu.wav" holds.
static void start_recorder() {
    if (recorder_process) return;
    const std::string rom = installed_rom_path();
    if (!platform_path_exists(rom)) return;
    // Argument list, no shell: the paths reach the child unchanged. A failed start is silent.
    recorder_output = temporary_path(menu_music_path());
    recorder_process = platform_process_spawn({exe_path_str, "--musica-gravar", rom, recorder_output}, false);
}

void music_spawn_recorder() {
    if (platform_path_exists(menu_music_path())) return;
    start_recorder();
}

// Polls the child once without blocking; on its end moves or drops its output.
static void reap_recorder() {
    if (!recorder_process) return;
    int code = -1;
    if (!platform_process_wait(recorder_process, false, &code)) return;
    platform_process_destroy(recorder_process);
    recorder_process = nullptr;
    failed_stamp = WavStamp();  // the child may have replaced the file: read it again
    if (code == 0) {
        platform_remove_path(menu_music_path());
        platform_rename_path(recorder_output, menu_music_path());
    } else {
        platform_remove_path(recorder_output);
        recorder_tried = true;
    }
}

// [SECTION] Main-loop entry points
void music_update(bool active, float volume) {
    reap_recorder();
    if (!active) {
        if (music_playing && music_stream) {
            platform_audio_pause(music_stream);
            music_playing = false;
        }
        return;
    }
    if (!music_loaded) {
        const WavStamp now = wav_stamp();
        if (same_stamp(now, failed_stamp)) return;  // the file that failed, unchanged
        failed_stamp = music_load() ? WavStamp() : now;
    }
    if (!music_loaded) {
        // A "menu.wav" that does not load (missing or damaged) is recorded anew, once per run.
        if (!recorder_tried && !recorder_process) {
            recorder_tried = true;
            start_recorder();
        }
        return;
    }
    platform_audio_set_gain(music_stream, volume * kMusicGain);
    if (!music_playing) {
        platform_audio_resume(music_stream);
        music_playing = true;
    }
}

void music_rewind() {
    if (!music_stream) return;
    platform_audio_lock(music_stream);
    music_pos = 0;
    platform_audio_clear(music_stream);
    platform_audio_unlock(music_stream);
}

void music_discard() {
    if (music_stream) {
        platform_audio_destroy(music_stream);
        music_stream = nullptr;
    }
    music_loaded = false;
    music_playing = false;
    recorder_tried = false;
    failed_stamp = WavStamp();
    music_samples.clear();
    platform_remove_path(menu_music_path());
}
