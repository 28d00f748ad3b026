// Our own declarations of the public libretro interface, shared by the emulator host (emu/) and
// our stand-in core (core/): records, callback and entry-point types, and the constants we use.
#pragma once
#include <cstddef>
#include <cstdint>

#define RETRO_API_VERSION 1

// Devices and the joypad's button ids (the pad mask's bit numbers).
#define RETRO_DEVICE_NONE 0u
#define RETRO_DEVICE_JOYPAD 1u
#define RETRO_DEVICE_ID_JOYPAD_B 0u
#define RETRO_DEVICE_ID_JOYPAD_Y 1u
#define RETRO_DEVICE_ID_JOYPAD_SELECT 2u
#define RETRO_DEVICE_ID_JOYPAD_START 3u
#define RETRO_DEVICE_ID_JOYPAD_UP 4u
#define RETRO_DEVICE_ID_JOYPAD_DOWN 5u
#define RETRO_DEVICE_ID_JOYPAD_LEFT 6u
#define RETRO_DEVICE_ID_JOYPAD_RIGHT 7u
#define RETRO_DEVICE_ID_JOYPAD_A 8u
#define RETRO_DEVICE_ID_JOYPAD_X 9u
#define RETRO_DEVICE_ID_JOYPAD_L 10u
#define RETRO_DEVICE_ID_JOYPAD_R 11u
#define RETRO_DEVICE_ID_JOYPAD_L2 12u
#define RETRO_DEVICE_ID_JOYPAD_R2 13u
#define RETRO_DEVICE_ID_JOYPAD_L3 14u
#define RETRO_DEVICE_ID_JOYPAD_R3 15u
#define RETRO_DEVICE_ID_JOYPAD_MASK 256u  // all 16 buttons at once, bit number = id

// Memory regions.
#define RETRO_MEMORY_SAVE_RAM 0u
#define RETRO_MEMORY_RTC 1u
#define RETRO_MEMORY_SYSTEM_RAM 2u
#define RETRO_MEMORY_VIDEO_RAM 3u

// Environment commands (the few we name; a host refuses every other one).
#define RETRO_ENVIRONMENT_SET_ROTATION 1u
#define RETRO_ENVIRONMENT_GET_OVERSCAN 2u
#define RETRO_ENVIRONMENT_GET_CAN_DUPE 3u             // data: bool*
#define RETRO_ENVIRONMENT_SET_MESSAGE 6u
#define RETRO_ENVIRONMENT_SHUTDOWN 7u
#define RETRO_ENVIRONMENT_SET_PERFORMANCE_LEVEL 8u
#define RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY 9u      // data: const char**
#define RETRO_ENVIRONMENT_SET_PIXEL_FORMAT 10u         // data: const enum retro_pixel_format*
#define RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS 11u
#define RETRO_ENVIRONMENT_GET_VARIABLE 15u             // data: struct retro_variable*
#define RETRO_ENVIRONMENT_SET_VARIABLES 16u
#define RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE 17u      // data: bool*
#define RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME 18u
#define RETRO_ENVIRONMENT_GET_LIBRETRO_PATH 19u
#define RETRO_ENVIRONMENT_GET_LOG_INTERFACE 27u
#define RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY 31u       // data: const char**
#define RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO 32u
#define RETRO_ENVIRONMENT_EXPERIMENTAL 0x10000u        // flag bit OR-ed into unstable commands
#define RETRO_ENVIRONMENT_PRIVATE 0x20000u             // flag bit of front-end private commands

// Pixel formats a core may ask for with SET_PIXEL_FORMAT (a 32-bit value).
enum retro_pixel_format {
    RETRO_PIXEL_FORMAT_0RGB1555 = 0,
    RETRO_PIXEL_FORMAT_XRGB8888 = 1,
    RETRO_PIXEL_FORMAT_RGB565 = 2,
    RETRO_PIXEL_FORMAT_UNKNOWN = 0x7fffffff
};

struct retro_game_info {
    const char* path;  // may be null
    const void* data;  // the file's bytes, unless the core needs the full path
    size_t size;
    const char* meta;
};

struct retro_system_info {
    const char* library_name;
    const char* library_version;
    const char* valid_extensions;  // "nes|fds", ...
    bool need_fullpath;
    bool block_extract;
};

struct retro_game_geometry {
    unsigned base_width;
    unsigned base_height;
    unsigned max_width;
    unsigned max_height;
    float aspect_ratio;  // 0 or less: width / height
};

struct retro_system_timing {
    double fps;
    double sample_rate;
};

struct retro_system_av_info {
    struct retro_game_geometry geometry;
    struct retro_system_timing timing;
};

struct retro_variable {
    const char* key;
    const char* value;  // written by the host; null when it has no value
};

// Callbacks the host hands to the core.
typedef bool (*retro_environment_t)(unsigned cmd, void* data);
typedef void (*retro_video_refresh_t)(const void* data, unsigned width, unsigned height, size_t pitch);
typedef void (*retro_audio_sample_t)(int16_t left, int16_t right);
typedef size_t (*retro_audio_sample_batch_t)(const int16_t* data, size_t frames);
typedef void (*retro_input_poll_t)(void);
typedef int16_t (*retro_input_state_t)(unsigned port, unsigned device, unsigned index, unsigned id);

// Types of the core's entry points, as a host binds them by name.
typedef unsigned (*retro_api_version_fn)(void);
typedef void (*retro_set_environment_fn)(retro_environment_t);
typedef void (*retro_set_video_refresh_fn)(retro_video_refresh_t);
typedef void (*retro_set_audio_sample_fn)(retro_audio_sample_t);
typedef void (*retro_set_audio_sample_batch_fn)(retro_audio_sample_batch_t);
typedef void (*retro_set_input_poll_fn)(retro_input_poll_t);
typedef void (*retro_set_input_state_fn)(retro_input_state_t);
typedef void (*retro_set_controller_port_device_fn)(unsigned port, unsigned device);
typedef void (*retro_init_fn)(void);
typedef void (*retro_deinit_fn)(void);
typedef bool (*retro_load_game_fn)(const struct retro_game_info* game);
typedef void (*retro_unload_game_fn)(void);
typedef void (*retro_get_system_av_info_fn)(struct retro_system_av_info* info);
typedef void (*retro_run_fn)(void);
typedef void (*retro_reset_fn)(void);
typedef void* (*retro_get_memory_data_fn)(unsigned id);
typedef size_t (*retro_get_memory_size_fn)(unsigned id);

// A core defines its entry points with C linkage and default visibility. The prototypes are seen
// only by a core's own sources (VIGIL_LIBRETRO_CORE), because the host keeps function pointers
// of the same names.
#if defined(_WIN32)
#define RETRO_API extern "C" __declspec(dllexport)
#else
#define RETRO_API extern "C" __attribute__((visibility("default")))
#endif

#ifdef VIGIL_LIBRETRO_CORE
RETRO_API unsigned retro_api_version(void);
RETRO_API void retro_get_system_info(struct retro_system_info* info);
RETRO_API void retro_get_system_av_info(struct retro_system_av_info* info);
RETRO_API void retro_set_environment(retro_environment_t cb);
RETRO_API void retro_set_video_refresh(retro_video_refresh_t cb);
RETRO_API void retro_set_audio_sample(retro_audio_sample_t cb);
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb);
RETRO_API void retro_set_input_poll(retro_input_poll_t cb);
RETRO_API void retro_set_input_state(retro_input_state_t cb);
RETRO_API void retro_set_controller_port_device(unsigned port, unsigned device);
RETRO_API void retro_init(void);
RETRO_API void retro_deinit(void);
RETRO_API bool retro_load_game(const struct retro_game_info* game);
RETRO_API bool retro_load_game_special(unsigned type, const struct retro_game_info* info, size_t num);
RETRO_API void retro_unload_game(void);
RETRO_API unsigned retro_get_region(void);
RETRO_API void retro_run(void);
RETRO_API void retro_reset(void);
RETRO_API size_t retro_serialize_size(void);
RETRO_API bool retro_serialize(void* data, size_t size);
RETRO_API bool retro_unserialize(const void* data, size_t size);
RETRO_API void retro_cheat_reset(void);
RETRO_API void retro_cheat_set(unsigned index, bool enabled, const char* code);
RETRO_API void* retro_get_memory_data(unsigned id);
RETRO_API size_t retro_get_memory_size(unsigned id);
#endif
