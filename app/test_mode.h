// Test mode: a timed script of commands from VIGIL_ROTEIRO, forced pad bits, and BMP screenshots
// of the window into VIGIL_SAIDA.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ScriptEntry {
    int32_t frame;        // the main-loop iteration in which the command runs (first is 0)
    std::string command;  // verbatim
};

// Values fixed at start-up (test_mode) or kept by the loop for the whole run.
extern bool test_mode;                        // "VIGIL_TESTE" is present
extern std::vector<ScriptEntry> test_script;  // in script order
extern uint16_t forced_pad_bits;              // OR-ed into the pad mask while the game runs
extern std::string shot_dir;                  // "VIGIL_SAIDA", empty when absent
extern std::string shot_name;                 // pending screenshot, empty when none

// Cuts a script at ';' into entries "number:command"; tokens without ':' are skipped.
std::vector<ScriptEntry> test_parse_script(const char* text);
// Reads "VIGIL_TESTE" into test_mode (called first thing in app_main).
void test_mode_init();
// Reads "VIGIL_ROTEIRO" and "VIGIL_SAIDA" (called once, after the window is shown).
void test_read_script();
// Runs one command against the application state and the settings.
void test_run_command(const std::string& command);
// Runs every entry of `iteration`, in script order.
void test_run_commands(int32_t iteration);
// Writes the pending screenshot from the back buffer of `width` x `height` pixels, if any.
void test_take_screenshot(int width, int height);
