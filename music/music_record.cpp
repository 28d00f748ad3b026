// Recorder mode: runs the installed game headless with the scripted presses of "musica.json",
// captures its sound, cuts an intro and a seamless loop out of it and writes them as a WAV file
// with a "loop" chunk. One straight run in its own process; nothing of SDL is started.
//
// [SECTION] musica.json
// [SECTION] WAV assembly
// [SECTION] Recorder
#include <cstdio>
#include <string>
#include <vector>

#include "app/embedded.h"
#include "app/paths.h"
#include "emu/emu.h"
#include "music/music.h"
#include "music/music_script.h"

// [SECTION] musica.json
// Read by music_script_read (music/music_script.cpp); here only the limits and the masks.
namespace {

const int kMaxFrames = 36000;   // frames the recorder runs at most before giving up
const int kPressFrames = 6;     // a press holds its mask on frame .. frame + 5
const int64_t kTailFrames = 4096;  // captured beyond loopEnd before the cut

uint16_t script_mask(const std::vector<MusicPress>& script, int64_t frame) {
    uint16_t mask = 0;
    for (const MusicPress& p : script) {
        if (p.frame <= frame && frame <= int64_t(p.frame) + (kPressFrames - 1)) mask |= uint16_t(p.mask & 0xFFFF);
    }
    return mask;
}

int invalid_script() {
    std::fputs("musica.json invalido\n", stderr);
    return 3;
}

// [SECTION] WAV assembly
void put_u32_le(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; i++) out.push_back(uint8_t(v >> (8 * i)));
}

void put_tag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

void put_samples(std::vector<uint8_t>& out, const std::vector<int16_t>& samples) {
    for (int16_t s : samples) {
        out.push_back(uint8_t(uint16_t(s) & 0xFF));
        out.push_back(uint8_t(uint16_t(s) >> 8));
    }
}

// The rate truncated toward zero; a value no integer holds counts as 0.
int64_t whole_rate(double rate) {
    if (!(rate > -9.0e18 && rate < 9.0e18)) return 0;
    return int64_t(rate);
}

int16_t clamp_sample(double v) {
    const int64_t t = int64_t(v);  // toward zero; |v| stays within the 16-bit range mixed from
    if (t < -32768) return -32768;
    if (t > 32767) return 32767;
    return int16_t(t);
}

}  // namespace

void put_u16_le(std::vector<uint8_t>& out, int value) {
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(0);
}

// [SECTION] Recorder
int music_record(int argc, char** argv) {
    if (argc < 4) return 2;

    const EmbeddedFile json = embedded_file("musica.json");
    const std::string text =
        json.data ? std::string(reinterpret_cast<const char*>(json.data), size_t(json.len)) : std::string();
    MusicScript parsed;
    std::string why;
    if (!music_script_read(text, parsed, why)) return invalid_script();
    const int32_t start_sample = parsed.start_sample, loop_start = parsed.loop_start, loop_end = parsed.loop_end;
    const std::vector<MusicPress>& script = parsed.presses;

    recording = true;
    std::string error;
    if (!emu_load_core(argv[2], error)) {
        std::vector<int16_t>().swap(audio_capture);  // whatever the core made while loading
        std::fprintf(stderr, "%s\n", error.c_str());
        return 4;
    }

    // The cross-fade reads the loop's last n frames and the n captured frames before loopStart:
    // a script that leaves fewer is refused like any invalid one. n follows the rate the core
    // reported, so this is the one script check that has to wait for the core.
    const int64_t fade = whole_rate(core_sample_rate) / 100;
    if (fade > 0 && (int64_t(loop_end) - loop_start < fade || loop_start < fade)) {
        std::vector<int16_t>().swap(audio_capture);
        return invalid_script();
    }

    const int64_t needed = int64_t(loop_end) + kTailFrames;
    for (int i = 0;; i++) {
        if (int64_t(audio_capture.size() / 2) >= needed) break;
        if (i == kMaxFrames) {
            std::vector<int16_t>().swap(audio_capture);
            return 5;
        }
        emu_pad_mask = script_mask(script, i);
        retro_run();
    }

    const size_t intro_begin = size_t(start_sample) * 2;
    const size_t loop_begin = size_t(loop_start) * 2;
    const size_t loop_stop = size_t(loop_end) * 2;
    const std::vector<int16_t> intro(audio_capture.begin() + intro_begin, audio_capture.begin() + loop_begin);
    std::vector<int16_t> loop(audio_capture.begin() + loop_begin, audio_capture.begin() + loop_stop);

    // The loop's tail slides toward the sound just before loopStart, so wrapping from its last
    // frame to its first continues the way the capture did.
    const size_t loop_frames = loop.size() / 2;
    for (int64_t j = 0; j < fade; j++) {
        const double w = double(j) / double(fade);
        for (size_t ch = 0; ch < 2; ch++) {
            int16_t& a = loop[(loop_frames - size_t(fade) + size_t(j)) * 2 + ch];
            const int16_t b = audio_capture[(size_t(loop_start) - size_t(fade) + size_t(j)) * 2 + ch];
            a = clamp_sample(a * (1.0 - w) + b * w);
        }
    }
    std::vector<int16_t>().swap(audio_capture);

    const uint32_t rate = uint32_t(uint64_t(whole_rate(core_sample_rate)));
    const uint32_t data_bytes = uint32_t((uint64_t(loop_end) - uint64_t(start_sample)) * 4);
    std::vector<uint8_t> out;
    out.reserve(56 + size_t(data_bytes));
    put_tag(out, "RIFF");
    put_u32_le(out, 48 + data_bytes);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_u32_le(out, 16);
    put_u16_le(out, 1);   // integer PCM
    put_u16_le(out, 2);   // channels
    put_u32_le(out, rate);
    put_u32_le(out, rate * 4);
    put_u16_le(out, 4);   // bytes per frame
    put_u16_le(out, 16);  // bits per sample
    put_tag(out, "loop");
    put_u32_le(out, 4);
    put_u32_le(out, uint32_t(loop_start - start_sample));
    put_tag(out, "data");
    put_u32_le(out, data_bytes);
    put_samples(out, intro);
    put_samples(out, loop);

    // Through a temporary of its own: nothing already under argv[3] (or a name beside it) is opened.
    return write_file_atomic(argv[3], out.data(), out.size()) ? 0 : 6;
}
