// Test mode: the launcher driven without a person. VIGIL_TESTE keeps the window counting as
// focused, VIGIL_ROTEIRO replays timed commands against the application state, and VIGIL_SAIDA
// receives BMP screenshots of the finished frame.
#include "app/test_mode.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "app/app_state.h"
#include "app/settings.h"
#include "ui/actions.h"
#include "video/gl.h"

bool test_mode = false;
std::vector<ScriptEntry> test_script;
uint16_t forced_pad_bits = 0;
std::string shot_dir;
std::string shot_name;

namespace {

// The leading decimal number as atoi reads it (white space, a sign, digits, 0 when there is
// none), but held to the 32-bit range where atoi would wrap: 4294967296 is not 0.
int32_t read_number(const char* text) {
    const long long value = std::strtoll(text, nullptr, 10);  // itself held to the 64-bit range
    return (int32_t)std::min<long long>(std::max<long long>(value, INT32_MIN), INT32_MAX);
}

}  // namespace

std::vector<ScriptEntry> test_parse_script(const char* text) {
    std::vector<ScriptEntry> script;
    if (text == nullptr) return script;
    const std::string all(text);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        const std::string token = all.substr(start, end - start);
        start = end + 1;
        const size_t colon = token.find(':');
        if (colon == std::string::npos) continue;  // also skips empty tokens
        // The leading number stops at the ':'.
        script.push_back(ScriptEntry{read_number(token.c_str()), token.substr(colon + 1)});
    }
    return script;
}

void test_mode_init() { test_mode = SDL_getenv("VIGIL_TESTE") != nullptr; }

void test_read_script() {
    test_script = test_parse_script(SDL_getenv("VIGIL_ROTEIRO"));
    const char* dir = SDL_getenv("VIGIL_SAIDA");
    shot_dir = dir != nullptr ? dir : "";
}

namespace {

struct WordCommand {
    const char* word;
    void (*run)();
};

// Whole commands, compared exactly and case-sensitively; tested before the prefixed ones.
const WordCommand kWordCommands[] = {
    {"play", [] { ui_play(); }},
    {"home",
     [] {
         app_state.play.paused = false;
         app_state.screen = SCREEN_HOME;
     }},
    {"quit", [] { app_state.play.quit = true; }},
    {"pause", [] { app_state.play.paused = true; }},
    {"resume", [] { app_state.play.paused = false; }},
    {"video", [] { app_state.panel = PANEL_VIDEO_SOUND; }},
    {"controls", [] { app_state.panel = PANEL_CONTROLS; }},
    {"close", [] { app_state.panel = PANEL_NONE; }},
    {"reset", [] { app_state.play.reset_confirm = true; }},
};

bool starts_with(const std::string& text, const char* prefix, std::string& rest) {
    const size_t n = std::strlen(prefix);
    if (text.compare(0, n, prefix) != 0) return false;
    rest = text.substr(n);
    return true;
}

}  // namespace

void test_run_command(const std::string& command) {
    for (const WordCommand& c : kWordCommands) {
        if (command == c.word) {
            c.run();
            return;
        }
    }
    std::string rest;
    if (starts_with(command, "filter=", rest)) {
        Settings.filter = read_number(rest.c_str());  // unbounded; the loader bounds it
    } else if (starts_with(command, "pad=", rest)) {
        forced_pad_bits = (uint16_t)((uint32_t)read_number(rest.c_str()) & 0xFFFFu);
    } else if (starts_with(command, "shot=", rest)) {
        shot_name = rest;  // empty cancels a pending shot
    }
}

void test_run_commands(int32_t iteration) {
    for (const ScriptEntry& entry : test_script) {
        if (entry.frame == iteration) test_run_command(entry.command);
    }
}

void test_take_screenshot(int width, int height) {
    if (shot_name.empty() || shot_dir.empty()) return;
    if (width > 0 && height > 0) {
        const size_t pitch = (size_t)width * 4;
        std::vector<uint8_t> pixels(pitch * (size_t)height, 0);
        gl_read_pixels_rgba(width, height, pixels.data());
        // GL's rows run bottom to top, the file's top to bottom.
        std::vector<uint8_t> row(pitch);
        for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
            uint8_t* a = pixels.data() + (size_t)top * pitch;
            uint8_t* b = pixels.data() + (size_t)bottom * pitch;
            std::memcpy(row.data(), a, pitch);
            std::memcpy(a, b, pitch);
            std::memcpy(b, row.data(), pitch);
        }
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), width, height, 32, (int)pitch,
                                                                  SDL_PIXELFORMAT_ABGR8888);
        if (surface != nullptr) {
            const std::string path = shot_dir + "/" + shot_name + ".bmp";
            SDL_SaveBMP(surface, path.c_str());  // a failure is silent
            SDL_FreeSurface(surface);
        }
    }
    shot_name.clear();
}
