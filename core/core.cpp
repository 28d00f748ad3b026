// Our stand-in NES core: a small libretro core that behaves, as far as a host can see, like the
// NES core the launcher loads (it emulates nothing). It serves the launcher where Debian's
// Nestopia is not installed and gives the tests a real shared library that shows on demand what a
// real core cannot.
//
// What a host sees:
// - every usual libretro entry point; serialisation answers "not supported";
// - retro_load_game refuses data that does not begin with "NES" 1A;
// - at load it asks SET_PIXEL_FORMAT, GET_CAN_DUPE, GET_SYSTEM_DIRECTORY, GET_SAVE_DIRECTORY and
//   GET_VARIABLE for the seven nestopia_* options, and honours the overscan ones (8 + 8 lines off
//   gives 256 x 224); each frame it asks GET_VARIABLE_UPDATE;
// - the picture: a tile pattern derived from every byte of the ROM (no tile redder than it is
//   blue, so the menus' red accents stand out over any game), the frame number in digits,
//   and one box per joypad id (0 to 15) that lights while that button is held; rows have a pitch
//   of 320 pixels; every 8th frame is a repeat (null data) when the host allows it;
// - the sound: 16-bit stereo at 48000 Hz, floor((n+1) r / f) - floor(n r / f) frames in video frame
//   n (f = 60.0988 Hz, about 798.7 at 48000 Hz), through audio_sample_batch, and one sample at a
//   time through audio_sample in every 6th frame. Silence until Start is first seen held; from the
//   first sample of that frame a tune whose every value depends only on (samples since then) mod
//   1,020,917, so any cut of exactly that length loops seamlessly;
// - 8 KiB of battery RAM (memory id 0): a 32-bit little-endian count of A presses at offset 0, the
//   count's low byte at offset 4 + count mod 8188; 2 KiB of system RAM (id 2) filled with the
//   nestopia_ram_power_state value;
// - retro_reset restarts the game (frame number, tune, inputs); the battery RAM keeps its bytes.
// - port 0 holds a joypad unless the host sets it to another device before the first frame.
//
// Test-only variants, read from the environment at retro_init:
//   VIGIL_CORE_RGB565=1     ask for RGB565 pixels instead of XRGB8888
//   VIGIL_CORE_RATE=<Hz>    report this sample rate (0, negative or "nan" too: then the sound is
//                           still made at 48000 Hz); fractions are kept, 44100.9 reports 44100.9
//   VIGIL_CORE_SILENT=1     call no sound callback at all
//   VIGIL_CORE_UNPLUGGED=1  port 0 starts unconnected, as in Nestopia: no input is read (the
//                           input callbacks are not even called) unless the host set port 0 to
//                           RETRO_DEVICE_JOYPAD with retro_set_controller_port_device before the
//                           first retro_run; a later call comes too late, the ports are fixed then
// Built with VIGIL_CORE_NO_UNLOAD, the library lacks retro_unload_game (target
// nestopia_libretro_no_unload, in bin/variants/no_unload/); with VIGIL_CORE_NO_DEINIT it lacks
// retro_deinit (nestopia_libretro_no_deinit, in bin/variants/no_deinit/); with
// VIGIL_CORE_NO_PORT_DEVICE it lacks retro_set_controller_port_device, an entry point a host
// may do without (nestopia_libretro_no_port_device, in bin/variants/no_port_device/).
#define VIGIL_LIBRETRO_CORE 1
#include "emu/retro_api.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// [SECTION] State

constexpr unsigned kFullWidth = 256;
constexpr unsigned kFullHeight = 240;
constexpr unsigned kRowPixels = 320;  // the pitch, wider than any picture row
constexpr double kFps = 60.0988;
constexpr double kDefaultRate = 48000.0;
constexpr uint32_t kLoopFrames = 1020917;  // the tune's period in sample frames
constexpr size_t kBatteryBytes = 8192;
constexpr size_t kSystemBytes = 2048;

retro_environment_t environ_cb = nullptr;
retro_video_refresh_t video_cb = nullptr;
retro_audio_sample_t sample_cb = nullptr;
retro_audio_sample_batch_t batch_cb = nullptr;
retro_input_poll_t poll_cb = nullptr;
retro_input_state_t input_cb = nullptr;

struct Options {
    unsigned top = 0, bottom = 0, left = 0, right = 0;
    bool no_sprite_limit = false;
    bool audio_filter = false;
    uint8_t ram_power = 0;
};

struct Core {
    // Chosen at retro_init from the environment.
    bool want_rgb565 = false;
    bool silent = false;
    double reported_rate = kDefaultRate;
    double rate = kDefaultRate;  // the rate the sound is made at
    // Learnt from the host at load.
    bool can_dupe = false;
    Options options;
    unsigned port0_device = RETRO_DEVICE_JOYPAD;  // as set by the host
    bool ports_fixed = false;                     // the first frame has run
    // The game.
    bool loaded = false;
    std::vector<uint32_t> background32;  // kRowPixels x kFullHeight, XRGB8888
    std::vector<uint16_t> background16;  // the same in RGB565
    std::vector<uint32_t> frame32;
    std::vector<uint16_t> frame16;
    uint8_t battery[kBatteryBytes] = {};
    uint8_t system_ram[kSystemBytes] = {};
    uint64_t frame = 0;          // frames run since load or reset
    uint64_t samples_out = 0;    // sample frames made since load or reset
    int64_t tune_start = -1;     // samples_out when Start was first seen, or -1
    bool a_was_held = false;
    std::vector<int16_t> sound;  // one frame's interleaved samples
};
Core core;

// [SECTION] Options

const char* get_variable(const char* key) {
    retro_variable var{key, nullptr};
    if (!environ_cb || !environ_cb(RETRO_ENVIRONMENT_GET_VARIABLE, &var)) return nullptr;
    return var.value;
}

unsigned overscan(const char* key, unsigned limit) {
    const char* v = get_variable(key);
    if (!v) return 0;
    const long n = std::strtol(v, nullptr, 10);
    return n < 0 ? 0u : (static_cast<unsigned long>(n) > limit ? limit : static_cast<unsigned>(n));
}

void read_options() {
    Options o;
    o.top = overscan("nestopia_overscan_v_top", 24);
    o.bottom = overscan("nestopia_overscan_v_bottom", 24);
    o.left = overscan("nestopia_overscan_h_left", 24);
    o.right = overscan("nestopia_overscan_h_right", 24);
    const char* v = get_variable("nestopia_nospritelimit");
    o.no_sprite_limit = v && std::strcmp(v, "enabled") == 0;
    v = get_variable("nestopia_audio_filter");
    o.audio_filter = v && std::strcmp(v, "disabled") != 0;
    v = get_variable("nestopia_ram_power_state");
    o.ram_power = v ? static_cast<uint8_t>(std::strtoul(v, nullptr, 0)) : 0;
    core.options = o;
}

unsigned visible_width() { return kFullWidth - core.options.left - core.options.right; }
unsigned visible_height() { return kFullHeight - core.options.top - core.options.bottom; }

// [SECTION] Picture

uint16_t to_rgb565(uint32_t c) {
    return static_cast<uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
}

// 32 x 30 tiles, each coloured from a ROM byte mixed with a hash of the whole file, so two ROMs
// that differ anywhere look different.
void build_background(const uint8_t* rom, size_t size) {
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ rom[i]) * 1099511628211ull;
    core.background32.assign(static_cast<size_t>(kRowPixels) * kFullHeight, 0u);
    for (unsigned ty = 0; ty < kFullHeight / 8; ++ty) {
        for (unsigned tx = 0; tx < kFullWidth / 8; ++tx) {
            const size_t tile = ty * 32 + tx;
            const uint8_t b = rom[(16 + tile * 131) % size];
            const uint64_t mix = (hash ^ (tile * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
            uint32_t c = static_cast<uint32_t>((mix >> 24) ^ (b * 0x010101u)) & 0x7F7F7F;
            // Red never exceeds blue, so no tile looks like the menus' red accents, whatever the ROM.
            if ((c >> 16) > (c & 0xFF)) c = (c & 0x00FFFF) | ((c & 0xFF) << 16);
            for (unsigned y = 0; y < 8; ++y)
                for (unsigned x = 0; x < 8; ++x)
                    core.background32[(ty * 8 + y) * kRowPixels + tx * 8 + x] = (x == 0 || y == 0) ? c >> 1 : c;
        }
    }
    core.background16.resize(core.background32.size());
    for (size_t i = 0; i < core.background32.size(); ++i) core.background16[i] = to_rgb565(core.background32[i]);
}

const uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

template <typename Pixel>
void fill(Pixel* buf, unsigned x0, unsigned y0, unsigned w, unsigned h, Pixel c) {
    for (unsigned y = y0; y < y0 + h; ++y)
        for (unsigned x = x0; x < x0 + w; ++x) buf[y * kRowPixels + x] = c;
}

// The frame number in 3 x 5 digits scaled by 2, then one 12 x 12 box per joypad id.
template <typename Pixel>
void draw_overlay(Pixel* buf, uint16_t buttons, Pixel lit, Pixel dark) {
    char text[24];
    const int n = std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(core.frame));
    for (int i = 0; i < n; ++i) {
        const uint8_t* glyph = kDigits[text[i] - '0'];
        for (unsigned row = 0; row < 5; ++row)
            for (unsigned col = 0; col < 3; ++col)
                if (glyph[row] & (4u >> col)) fill(buf, 16 + i * 8 + col * 2, 16 + row * 2, 2, 2, lit);
    }
    for (unsigned id = 0; id < 16; ++id)
        fill(buf, 16 + id * 14, 204, 12, 12, (buttons >> id) & 1u ? lit : dark);
}

void send_picture(uint16_t buttons) {
    const unsigned w = visible_width(), h = visible_height();
    const size_t first = static_cast<size_t>(core.options.top) * kRowPixels + core.options.left;
    if (core.want_rgb565) {
        core.frame16 = core.background16;
        draw_overlay<uint16_t>(core.frame16.data(), buttons, 0xFFFF, 0x2104);
        video_cb(core.frame16.data() + first, w, h, kRowPixels * 2);
    } else {
        core.frame32 = core.background32;
        draw_overlay<uint32_t>(core.frame32.data(), buttons, 0x00FFFFFF, 0x00202020);
        video_cb(core.frame32.data() + first, w, h, kRowPixels * 4);
    }
}

// [SECTION] Sound

// MIDI note numbers, 0 a rest: 64 melody steps over the loop, the bass changing every 4 steps.
const uint8_t kMelody[64] = {
    69, 72, 76, 72, 74, 77, 81, 77, 76, 72, 69, 0,  71, 74, 79, 74, 72, 76, 79, 84, 83, 79, 76, 0,
    74, 77, 81, 86, 84, 81, 77, 74, 76, 0,  76, 79, 81, 79, 76, 72, 74, 72, 71, 67, 69, 0,  69, 0,
    64, 67, 69, 72, 74, 76, 79, 81, 79, 76, 74, 72, 71, 72, 69, 0,
};
const uint8_t kBass[16] = {45, 41, 43, 40, 45, 41, 43, 43, 38, 40, 41, 43, 45, 41, 40, 45};

double note_hz_table[128];  // filled at retro_init

double note_hz(uint8_t note) { return note_hz_table[note & 127]; }

// One stereo frame of the tune at position u (0 <= u < kLoopFrames). Every oscillator restarts
// at its note's first sample, so the value depends on u alone.
void tune_at(uint32_t u, int16_t& left, int16_t& right) {
    const uint32_t step = static_cast<uint32_t>(static_cast<uint64_t>(u) * 64 / kLoopFrames);
    const uint32_t step_start = static_cast<uint32_t>((static_cast<uint64_t>(step) * kLoopFrames + 63) / 64);
    const uint32_t bar_start = static_cast<uint32_t>((static_cast<uint64_t>(step / 4 * 4) * kLoopFrames + 63) / 64);
    double melody = 0.0;
    if (kMelody[step]) {
        const double t = (u - step_start) / core.rate;
        const double phase = t * note_hz(kMelody[step]);
        const double envelope = std::fmax(0.0, 1.0 - t * 2.5);
        melody = (phase - std::floor(phase) < 0.5 ? 1.0 : -1.0) * envelope;
    }
    const double phase = (u - bar_start) / core.rate * note_hz(kBass[step / 4]);
    const double frac = phase - std::floor(phase);
    const double bass = 4.0 * std::fabs(frac - 0.5) - 1.0;  // triangle
    left = static_cast<int16_t>(std::lrint(melody * 7000.0 + bass * 4000.0));
    right = static_cast<int16_t>(std::lrint(melody * 4500.0 + bass * 6000.0));
}

uint64_t samples_before(uint64_t frame) { return static_cast<uint64_t>(std::floor(frame * core.rate / kFps)); }

void send_sound() {
    const uint64_t count = samples_before(core.frame + 1) - samples_before(core.frame);
    if (core.silent) {
        core.samples_out += count;
        return;
    }
    core.sound.resize(count * 2);
    for (uint64_t i = 0; i < count; ++i) {
        int16_t l = 0, r = 0;
        const int64_t t = static_cast<int64_t>(core.samples_out + i) - core.tune_start;
        if (core.tune_start >= 0 && t >= 0) tune_at(static_cast<uint32_t>(t % kLoopFrames), l, r);
        core.sound[2 * i] = l;
        core.sound[2 * i + 1] = r;
    }
    core.samples_out += count;
    if (core.frame % 6 == 5) {
        for (uint64_t i = 0; i < count; ++i) sample_cb(core.sound[2 * i], core.sound[2 * i + 1]);
        return;
    }
    // A host may take fewer frames than offered; the rest is offered again.
    size_t done = 0;
    while (done < count) {
        const size_t took = batch_cb(core.sound.data() + 2 * done, count - done);
        if (took == 0) break;
        done += took;
    }
}

void restart_game() {
    core.frame = 0;
    core.samples_out = 0;
    core.tune_start = -1;
    core.a_was_held = false;
}

bool env_flag(const char* name) {
    const char* v = std::getenv(name);
    return v && std::strcmp(v, "1") == 0;
}

}  // namespace

// [SECTION] Entry points

unsigned retro_api_version(void) { return RETRO_API_VERSION; }

void retro_get_system_info(retro_system_info* info) {
    std::memset(info, 0, sizeof *info);
    info->library_name = "Vigil stand-in NES";
    info->library_version = "1.0";
    info->valid_extensions = "nes";
    info->need_fullpath = false;
    info->block_extract = false;
}

void retro_get_system_av_info(retro_system_av_info* info) {
    std::memset(info, 0, sizeof *info);
    info->geometry.base_width = visible_width();
    info->geometry.base_height = visible_height();
    info->geometry.max_width = kFullWidth;
    info->geometry.max_height = kFullHeight;
    info->geometry.aspect_ratio = 4.0f / 3.0f;
    info->timing.fps = kFps;
    info->timing.sample_rate = core.reported_rate;
}

void retro_set_environment(retro_environment_t cb) { environ_cb = cb; }
void retro_set_video_refresh(retro_video_refresh_t cb) { video_cb = cb; }
void retro_set_audio_sample(retro_audio_sample_t cb) { sample_cb = cb; }
void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb) { batch_cb = cb; }
void retro_set_input_poll(retro_input_poll_t cb) { poll_cb = cb; }
void retro_set_input_state(retro_input_state_t cb) { input_cb = cb; }
#ifndef VIGIL_CORE_NO_PORT_DEVICE
void retro_set_controller_port_device(unsigned port, unsigned device) {
    if (port == 0 && !core.ports_fixed) core.port0_device = device;
}
#endif

void retro_init(void) {
    core.want_rgb565 = env_flag("VIGIL_CORE_RGB565");
    core.silent = env_flag("VIGIL_CORE_SILENT");
    core.port0_device = env_flag("VIGIL_CORE_UNPLUGGED") ? RETRO_DEVICE_NONE : RETRO_DEVICE_JOYPAD;
    core.ports_fixed = false;
    const char* rate = std::getenv("VIGIL_CORE_RATE");
    core.reported_rate = rate ? std::strtod(rate, nullptr) : kDefaultRate;
    core.rate = core.reported_rate > 0.0 ? core.reported_rate : kDefaultRate;  // NaN gives the default
    for (int n = 0; n < 128; ++n) note_hz_table[n] = 440.0 * std::pow(2.0, (n - 69) / 12.0);
}

#ifndef VIGIL_CORE_NO_DEINIT
void retro_deinit(void) { core.loaded = false; }
#endif

bool retro_load_game(const retro_game_info* game) {
    core.loaded = false;
    if (!game || !game->data || game->size < 16 || std::memcmp(game->data, "NES\x1A", 4) != 0) return false;
    if (!environ_cb) return false;
    retro_pixel_format format = core.want_rgb565 ? RETRO_PIXEL_FORMAT_RGB565 : RETRO_PIXEL_FORMAT_XRGB8888;
    if (!environ_cb(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) return false;
    bool dupe = false;
    core.can_dupe = environ_cb(RETRO_ENVIRONMENT_GET_CAN_DUPE, &dupe) && dupe;
    // Folders are asked as a real core asks them; this one keeps nothing there.
    const char* dir = nullptr;
    environ_cb(RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY, &dir);
    dir = nullptr;
    environ_cb(RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY, &dir);
    read_options();

    build_background(static_cast<const uint8_t*>(game->data), game->size);
    std::memset(core.battery, 0, sizeof core.battery);
    std::memset(core.system_ram, core.options.ram_power, sizeof core.system_ram);
    restart_game();
    core.loaded = true;
    return true;
}

bool retro_load_game_special(unsigned, const retro_game_info*, size_t) { return false; }

#ifndef VIGIL_CORE_NO_UNLOAD
void retro_unload_game(void) { core.loaded = false; }
#endif

unsigned retro_get_region(void) { return 0; }  // NTSC

void retro_run(void) {
    if (!core.loaded) return;
    bool update = false;
    if (environ_cb(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &update) && update) read_options();

    core.ports_fixed = true;
    uint16_t buttons = 0;
    if (core.port0_device == RETRO_DEVICE_JOYPAD) {
        poll_cb();
        for (unsigned id = 0; id < 16; ++id)
            if (input_cb(0, RETRO_DEVICE_JOYPAD, 0, id)) buttons |= static_cast<uint16_t>(1u << id);
    }

    if (core.tune_start < 0 && (buttons >> RETRO_DEVICE_ID_JOYPAD_START) & 1u)
        core.tune_start = static_cast<int64_t>(core.samples_out);
    const bool a_held = (buttons >> RETRO_DEVICE_ID_JOYPAD_A) & 1u;
    if (a_held && !core.a_was_held) {
        uint32_t count = 0;
        std::memcpy(&count, core.battery, 4);
        ++count;
        std::memcpy(core.battery, &count, 4);
        core.battery[4 + count % (kBatteryBytes - 4)] = static_cast<uint8_t>(count);
    }
    core.a_was_held = a_held;

    if (core.can_dupe && core.frame % 8 == 7)
        video_cb(nullptr, visible_width(), visible_height(), kRowPixels * (core.want_rgb565 ? 2 : 4));
    else
        send_picture(buttons);
    send_sound();
    ++core.frame;
}

void retro_reset(void) { restart_game(); }

size_t retro_serialize_size(void) { return 0; }
bool retro_serialize(void*, size_t) { return false; }
bool retro_unserialize(const void*, size_t) { return false; }
void retro_cheat_reset(void) {}
void retro_cheat_set(unsigned, bool, const char*) {}

void* retro_get_memory_data(unsigned id) {
    if (!core.loaded) return nullptr;
    if (id == RETRO_MEMORY_SAVE_RAM) return core.battery;
    if (id == RETRO_MEMORY_SYSTEM_RAM) return core.system_ram;
    return nullptr;
}

size_t retro_get_memory_size(unsigned id) {
    if (!core.loaded) return 0;
    if (id == RETRO_MEMORY_SAVE_RAM) return kBatteryBytes;
    if (id == RETRO_MEMORY_SYSTEM_RAM) return kSystemBytes;
    return 0;
}
