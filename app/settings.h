// The settings record and config.ini: every choice of the player that outlives a run.
#pragma once
#include <cstdint>
#include <map>
#include <string>

struct SettingsRecord {
    int32_t filter = 0;          // FilterMode: 0 Sharp, 1 Smooth, 2 Scanlines, 3 CRT
    bool tv_aspect = true;       // 8:7 picture
    bool integer_scale = false;  // whole multiples only
    bool fullscreen = false;
    float volume = 0.8f;         // 0 to 1
    std::map<std::string, int32_t> key;  // action name -> SDL scancode
    std::map<std::string, int32_t> pad;  // action name -> SDL gamepad button
    std::map<std::string, int32_t> joy;  // action name -> 1-based joystick button
};

// The one settings record, holding its defaults before main runs.
extern SettingsRecord Settings;

// Fills `s` from config.ini in the preferences folder; a missing or unreadable file leaves it as is.
void settings_load(SettingsRecord& s);
// Writes the whole record to config.ini (atomically). A failure is not reported.
void settings_save(const SettingsRecord& s);

// The text settings_save writes, and the parser settings_load applies (exposed for tests).
std::string settings_format(const SettingsRecord& s);
void settings_parse(SettingsRecord& s, const char* text, size_t len);
