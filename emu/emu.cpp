// The emulator host: a libretro front end for the one NES core beside the executable, and the
// installed game's life cycle on top of it.
//
// [SECTION] State
// [SECTION] Core loading
// [SECTION] Environment
// [SECTION] Video
// [SECTION] Sound
// [SECTION] Input
// [SECTION] Running the game
// [SECTION] Battery save
#include "emu/emu.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "app/lang.h"
#include "app/paths.h"
#include "app/settings.h"

// [SECTION] State

VideoFrameRecord VideoFrame;
bool core_rgb565 = false;
double core_sample_rate = 48000.0;
uint16_t emu_pad_mask = 0;
bool recording = false;
std::vector<int16_t> audio_capture;
PlatformAudioStream* emu_audio_stream = nullptr;

retro_run_fn retro_run = nullptr;
retro_reset_fn retro_reset = nullptr;
retro_get_memory_data_fn retro_get_memory_data = nullptr;
retro_get_memory_size_fn retro_get_memory_size = nullptr;

#if defined(_WIN32)
const char* const emu_core_file_name = "nestopia_libretro.dll";
#elif defined(__APPLE__)
const char* const emu_core_file_name = "nestopia_libretro.dylib";
#else
const char* const emu_core_file_name = "nestopia_libretro.so";
#endif

namespace {

// Once loaded, the library is never released: the core's code must outlive every call into it.
void* core_library = nullptr;
// Answered as the core's system and save folder; its characters must stay where they are
// between loads, since the core may keep the pointer.
std::string core_dir;
// The largest files read whole: NES images run to a few MiB, battery RAM to tens of KiB.
const uint64_t kMaxGameBytes = 64ull * 1024 * 1024;
const uint64_t kMaxSaveBytes = 1024 * 1024;
// The game the core was given; kept for the rest of the process (a core may keep pointers).
std::string rom_path_str;
std::vector<uint8_t> rom_data;

bool emu_started = false;
std::vector<uint8_t> sram_snapshot;  // the battery-save bytes last read from or written to the file
int32_t sram_frame_count = 0;        // emu_run_frame calls since the last periodic save test

struct CoreVariable {
    const char* key;
    const char* value;
};
// The options answered to the core, searched in this order. Nestopia's overscan keys come in two
// generations: older cores know only the on/off pair, which crops 8 lines top and bottom and no
// columns, the same 256 x 224 picture the newer per-edge keys give. Unanswered, Nestopia's audio
// type is mono, which it writes to the left channel only.
constexpr CoreVariable core_variables[] = {
    {"nestopia_overscan_v_top", "8"},      {"nestopia_overscan_v_bottom", "8"},
    {"nestopia_overscan_h_left", "0"},     {"nestopia_overscan_h_right", "0"},
    {"nestopia_nospritelimit", "disabled"}, {"nestopia_audio_filter", "disabled"},
    {"nestopia_ram_power_state", "0x00"},  {"nestopia_overscan_v", "enabled"},
    {"nestopia_overscan_h", "disabled"},   {"nestopia_audio_type", "stereo"},
};
// True when no key stands in two rows, the count taken from the table itself: of two rows with
// one key, the first would hide the second.
template <size_t N>
constexpr bool keys_unique(const CoreVariable (&rows)[N]) {
    for (size_t i = 0; i < N; i++)
        for (size_t j = i + 1; j < N; j++)
            if (std::string_view(rows[i].key) == rows[j].key) return false;
    return true;
}
static_assert(keys_unique(core_variables), "each core option answered by one row");

const char* pick(const char* pt, const char* en) { return lang_is_portuguese() ? pt : en; }

bool fail(std::string& error, const std::string& text) {
    error = text;
    return false;
}

template <typename Fn>
bool load_sym(const char* name, Fn& out) {
    out = reinterpret_cast<Fn>(SDL_LoadFunction(core_library, name));
    return out != nullptr;
}

}  // namespace

// [SECTION] Core loading

bool emu_load_core(const std::string& rom_path, std::string& error) {
    const std::string lib_path = base_path() + emu_core_file_name;
    core_library = SDL_LoadObject(lib_path.c_str());
    if (!core_library)
        return fail(error, std::string(pick("Não achei o emulador: ", "Emulator not found: ")) + lib_path);

    // Looked up in this order, stopping at the first missing one; deinit and unload_game are
    // required although the host never calls them.
    retro_set_environment_fn set_environment = nullptr;
    retro_set_video_refresh_fn set_video_refresh = nullptr;
    retro_set_audio_sample_fn set_audio_sample = nullptr;
    retro_set_audio_sample_batch_fn set_audio_sample_batch = nullptr;
    retro_set_input_poll_fn set_input_poll = nullptr;
    retro_set_input_state_fn set_input_state = nullptr;
    retro_init_fn init = nullptr;
    retro_load_game_fn load_game = nullptr;
    retro_get_system_av_info_fn get_system_av_info = nullptr;
    retro_deinit_fn deinit = nullptr;
    retro_unload_game_fn unload_game = nullptr;
    const bool complete =
        load_sym("retro_set_environment", set_environment) && load_sym("retro_set_video_refresh", set_video_refresh) &&
        load_sym("retro_set_audio_sample", set_audio_sample) &&
        load_sym("retro_set_audio_sample_batch", set_audio_sample_batch) &&
        load_sym("retro_set_input_poll", set_input_poll) && load_sym("retro_set_input_state", set_input_state) &&
        load_sym("retro_init", init) && load_sym("retro_load_game", load_game) &&
        load_sym("retro_get_system_av_info", get_system_av_info) && load_sym("retro_run", retro_run) &&
        load_sym("retro_reset", retro_reset) && load_sym("retro_get_memory_data", retro_get_memory_data) &&
        load_sym("retro_get_memory_size", retro_get_memory_size) && load_sym("retro_deinit", deinit) &&
        load_sym("retro_unload_game", unload_game);
    if (!complete) return fail(error, pick("O emulador está incompleto.", "The emulator is incomplete."));

    core_dir = pref_path();
    set_environment(emu_environment);
    init();
    set_video_refresh(emu_video_refresh);
    set_audio_sample(emu_audio_sample);
    set_audio_sample_batch(emu_audio_sample_batch);
    set_input_poll(emu_input_poll);
    set_input_state(emu_input_state);

    if (!read_file(rom_path, rom_data, kMaxGameBytes))
        return fail(error, pick("Não consegui ler o jogo.", "Couldn't read the game."));
    rom_path_str = rom_path;

    retro_game_info game{};
    game.path = rom_path_str.c_str();
    game.data = rom_data.data();
    game.size = rom_data.size();
    game.meta = nullptr;
    if (!load_game(&game)) return fail(error, pick("O emulador recusou a ROM.", "The emulator refused the ROM."));

    // A core may start with its controller ports unconnected (Nestopia does) and then reads no
    // input at all: plug a joypad into port 0 before the first frame. Cores without the entry
    // point read the pad anyway.
    retro_set_controller_port_device_fn set_port_device = nullptr;
    if (load_sym("retro_set_controller_port_device", set_port_device)) set_port_device(0, RETRO_DEVICE_JOYPAD);

    retro_system_av_info av{};
    get_system_av_info(&av);
    if (av.timing.sample_rate > 0.0) core_sample_rate = av.timing.sample_rate;  // false for NaN too
    return true;
}

const uint32_t* emu_get_frame(uint32_t& width, uint32_t& height, uint64_t& counter) {
    width = VideoFrame.width;
    height = VideoFrame.height;
    counter = VideoFrame.frame_counter;
    return VideoFrame.pixels.data();
}

// [SECTION] Environment

bool emu_environment(unsigned cmd, void* data) {
    // Every command answered here reads or writes its data: without any, it is refused.
    if (!data) return false;
    // Compared whole: commands carrying the experimental or private flag bits are refused.
    switch (cmd) {
    case RETRO_ENVIRONMENT_GET_CAN_DUPE:
        *static_cast<bool*>(data) = true;
        return true;
    case RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY:
    case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY:
        *static_cast<const char**>(data) = core_dir.c_str();
        return true;
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT: {
        int32_t format = 0;
        std::memcpy(&format, data, sizeof format);
        if (format == RETRO_PIXEL_FORMAT_XRGB8888) core_rgb565 = false;
        else if (format == RETRO_PIXEL_FORMAT_RGB565) core_rgb565 = true;
        else return false;  // 0RGB1555 and anything else: frames keep the previous setting
        return true;
    }
    case RETRO_ENVIRONMENT_GET_VARIABLE: {
        retro_variable* var = static_cast<retro_variable*>(data);
        var->value = nullptr;
        if (!var->key) return false;
        for (const CoreVariable& row : core_variables) {
            if (std::strcmp(var->key, row.key) == 0) {
                var->value = row.value;
                return true;
            }
        }
        return false;  // the core falls back to its own default
    }
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
        *static_cast<bool*>(data) = false;  // the options never change while running
        return true;
    default:
        return false;
    }
}

// [SECTION] Video

namespace {

// RGB565 widened to 8 bits per channel by repeating each channel's top bits (0x1F -> 0xFF). Every
// output bit comes from one byte of the little-endian pixel, so one table per byte, OR-ed, gives
// the word: red from the high byte, blue from the low byte, green's top three bits (and its two
// repeated bits) from the high byte and its low three bits from the low byte.
struct Rgb565Tables {
    uint32_t lo[256];
    uint32_t hi[256];
    Rgb565Tables() : lo(), hi() {
        for (uint32_t v = 0; v < 256; ++v) {
            const uint32_t b5 = v & 0x1F, g_lo = v >> 5;  // low byte: gggbbbbb
            const uint32_t r5 = v >> 3, g_hi = v & 0x07;  // high byte: rrrrrggg
            lo[v] = (((b5 << 3) | (b5 >> 2)) | (g_lo << 10));
            hi[v] = 0xFF000000u | (((r5 << 3) | (r5 >> 2)) << 16) | (((g_hi << 5) | (g_hi >> 1)) << 8);
        }
    }
};
const Rgb565Tables rgb565_tables;

void rgb565_row(const uint8_t* src, uint32_t* dst, unsigned width) {
    unsigned x = 0;
#if defined(__SSE2__) || defined(_M_X64)
    // Eight pixels at a time, each channel widened in its 16-bit lane with the same shifts:
    // red (p >> 8 & 0xF8) | p >> 13, green (p >> 3 & 0xFC) | (p >> 9 & 3),
    // blue (p << 3 & 0xF8) | (p >> 2 & 7); then interleaved as the bytes B, G, R, 0xFF.
    const __m128i m_f8 = _mm_set1_epi16(0xF8), m_fc = _mm_set1_epi16(0xFC), m_03 = _mm_set1_epi16(0x03),
                  m_07 = _mm_set1_epi16(0x07), alpha = _mm_set1_epi16(static_cast<short>(0xFF00));
    for (; x + 8 <= width; x += 8) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * x));
        const __m128i r = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(p, 8), m_f8), _mm_srli_epi16(p, 13));
        const __m128i g = _mm_or_si128(_mm_and_si128(_mm_srli_epi16(p, 3), m_fc),
                                       _mm_and_si128(_mm_srli_epi16(p, 9), m_03));
        const __m128i b = _mm_or_si128(_mm_and_si128(_mm_slli_epi16(p, 3), m_f8),
                                       _mm_and_si128(_mm_srli_epi16(p, 2), m_07));
        const __m128i bg = _mm_or_si128(b, _mm_slli_epi16(g, 8));
        const __m128i ra = _mm_or_si128(r, alpha);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_unpacklo_epi16(bg, ra));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x + 4), _mm_unpackhi_epi16(bg, ra));
    }
#endif
    for (; x < width; ++x) dst[x] = rgb565_tables.hi[src[2 * x + 1]] | rgb565_tables.lo[src[2 * x]];
}

}  // namespace

void emu_video_refresh(const void* data, unsigned width, unsigned height, size_t pitch) {
    // Null data repeats the previous frame (GET_CAN_DUPE): nothing changes, the counter stays.
    if (!data || recording) return;
    const size_t count = static_cast<size_t>(width) * height;
    if (VideoFrame.pixels.size() != count) VideoFrame.pixels.resize(count, 0u);
    VideoFrame.width = width;
    VideoFrame.height = height;
    const uint8_t* src = static_cast<const uint8_t*>(data);
    uint32_t* dst = VideoFrame.pixels.data();
    for (unsigned y = 0; count != 0 && y < height; ++y, src += pitch, dst += width) {
        if (!core_rgb565) {
            std::memcpy(dst, src, static_cast<size_t>(width) * 4);  // bytes past width x 4 are padding
            continue;
        }
        rgb565_row(src, dst, width);
    }
    ++VideoFrame.frame_counter;
}

// [SECTION] Sound

void emu_audio_sample(int16_t left, int16_t right) {
    if (recording) {
        audio_capture.push_back(left);
        audio_capture.push_back(right);
    } else if (emu_audio_stream) {
        const int16_t frame[2] = {left, right};
        platform_audio_put(emu_audio_stream, frame, sizeof frame);
    }
}

size_t emu_audio_sample_batch(const int16_t* data, size_t frames) {
    if (recording) {
        audio_capture.insert(audio_capture.end(), data, data + 2 * frames);
    } else if (emu_audio_stream) {
        platform_audio_put(emu_audio_stream, data, static_cast<int>(frames * 4));
    }
    return frames;
}

// [SECTION] Input

// The pad mask is stored before each frame runs, so there is nothing to poll.
void emu_input_poll() {}

int16_t emu_input_state(unsigned port, unsigned device, unsigned /*index*/, unsigned id) {
    if (port != 0 || device != RETRO_DEVICE_JOYPAD) return 0;
    if (id == RETRO_DEVICE_ID_JOYPAD_MASK) return static_cast<int16_t>(emu_pad_mask);
    if (id < 16) return static_cast<int16_t>((emu_pad_mask >> id) & 1u);
    return 0;
}

// [SECTION] Running the game

bool emu_start(std::string& error) {
    if (emu_started) return true;
    if (!emu_load_core(installed_rom_path(), error)) return false;

    uint8_t* ram = static_cast<uint8_t*>(retro_get_memory_data(RETRO_MEMORY_SAVE_RAM));
    const size_t ram_size = retro_get_memory_size(RETRO_MEMORY_SAVE_RAM);
    std::vector<uint8_t> file;
    if (ram && ram_size && read_file(sram_path(), file, kMaxSaveBytes)) {
        // The common prefix is loaded; the RAM's tail keeps the core's own bytes. An empty file
        // loads nothing (its data pointer may be null, which memcpy must not get).
        const size_t common = std::min(file.size(), ram_size);
        if (common) std::memcpy(ram, file.data(), common);
        sram_snapshot = file;
    }

    // The rate's fraction is dropped; a rate beyond int's range is passed as 0, which opens nothing.
    const int rate = core_sample_rate < 2147483647.0 ? static_cast<int>(core_sample_rate) : 0;
    emu_audio_stream = platform_audio_open(2, rate, nullptr, nullptr);
    if (emu_audio_stream) {
        platform_audio_set_gain(emu_audio_stream, Settings.volume);
        platform_audio_resume(emu_audio_stream);
    }
    // Without a stream the game runs silent and the main loop paces frames by the clock.
    emu_started = true;
    return true;
}

bool emu_is_running() { return emu_started; }

void emu_run_frame() {
    if (!emu_started) return;
    retro_run();
    // The save test runs on every 60th call counted from the start; a reset doesn't restart it.
    if (++sram_frame_count > 59) {
        sram_frame_count = 0;
        emu_save_sram(false);
    }
}

void emu_reset() {
    if (!emu_started) return;
    retro_reset();
    // Sound of the game before the reset must not be heard after it.
    if (emu_audio_stream) platform_audio_clear(emu_audio_stream);
}

void emu_shutdown() {
    if (!emu_started) return;
    emu_save_sram(false);
    if (emu_audio_stream) {
        platform_audio_destroy(emu_audio_stream);
        emu_audio_stream = nullptr;
    }
}

void emu_set_pad_mask(uint16_t mask) { emu_pad_mask = mask; }

// [SECTION] Battery save

void emu_save_sram(bool force) {
    if (!emu_started) return;
    const uint8_t* ram = static_cast<const uint8_t*>(retro_get_memory_data(RETRO_MEMORY_SAVE_RAM));
    const size_t ram_size = retro_get_memory_size(RETRO_MEMORY_SAVE_RAM);
    if (!ram || !ram_size) return;
    if (!force && sram_snapshot.size() == ram_size && std::memcmp(sram_snapshot.data(), ram, ram_size) == 0) return;
    // The snapshot follows the file only once the write succeeded: a failed save (disk full,
    // folder gone) stays different from the RAM and is tried again at the next test.
    if (write_file_atomic(sram_path(), ram, ram_size)) sram_snapshot.assign(ram, ram + ram_size);
}
