// Controls: the eight NES pad actions, their keyboard/gamepad/joystick bindings, device hot-plug,
// the per-frame pad mask, binding captures, the menu request and the labels the Controls panel shows.
// Everything here runs on the main thread; no function checks its action argument (0-7).
#pragma once
#include <SDL.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

// [SECTION] Actions and bindings

constexpr int action_count = 8;  // 0 up, 1 down, 2 left, 3 right, 4 b, 5 a, 6 select, 7 start

// Names in index order; also the keys of Settings.key/.pad/.joy and, behind "key."/"pad."/"joy.",
// of config.ini.
extern const char* const action_names[action_count];
// libretro joypad id of each action; the action's pad-mask bit is 1 << id.
extern const int32_t action_retro_ids[action_count];

// Defaults by action index: SDL scancodes, SDL gamepad buttons, 1-based joystick buttons (-1 none).
extern const int32_t default_key_bindings[action_count];
extern const int32_t default_pad_bindings[action_count];
extern const int32_t default_joy_bindings[action_count];

// Effective bindings: the entry of the action's name in the settings map, else the default.
int32_t key_binding(int action);
int32_t pad_binding(int action);
int32_t joy_binding(int action);  // 0 or less means no button

int32_t action_retro_id(int action);
bool action_is_direction(int action);  // true for 0-3

// Binds `action` to `value` in `map`, first giving the target's old effective binding to every
// other action whose effective binding (`lookup`, same device as `map`) equals `value`.
// Ends the capture and saves the settings.
using BindingLookup = int32_t (*)(int action);
void bind_action(std::map<std::string, int32_t>& map, int action, int32_t value, BindingLookup lookup);

// A binding capture: `action` waits for a new input (-1: none); `controller` tells whether a
// controller button (true) or a key (false) is awaited.
struct RebindState {
    int32_t action = -1;
    bool controller = false;
};

// Starts a capture, replacing one under way.
void rebind_begin(int action, bool controller);
// Copies both fields out; true while a capture is active.
bool rebind_state(int32_t& action, bool& controller);
// Ends a capture (if any); the controller flag keeps its value.
void rebind_cancel();
// Empties Settings.key/.pad/.joy (every entry) and saves the settings; a capture continues.
void bindings_reset_defaults();
// True once after Escape (outside a capture) or Guide (outside a controller capture).
bool input_take_menu_request();

// [SECTION] Devices, events and the pad mask

// Keys down as far as the key events tell, and the open devices by SDL instance id (ascending id
// is the order everywhere; the lowest-id gamepad is "the first gamepad"). A device is in one map
// at most. Read by the labels; owned by input_handle_event.
extern std::set<int32_t> held_scancodes;
extern std::map<SDL_JoystickID, SDL_GameController*> open_gamepads;
extern std::map<SDL_JoystickID, SDL_Joystick*> open_joysticks;

// Once at start-up, after SDL_Init and settings_load, before the window is created: no joystick
// events in the background; gamepad button 0 is always the south button.
void input_set_hints();
// Every SDL event the main loop does not consume itself.
void input_handle_event(const SDL_Event& event);
// The 16-bit libretro pad mask for this frame; 0 when `running` is false or a capture is active.
uint16_t input_poll_pad_mask(bool running);
// True when no gamepad is open but at least one plain joystick is.
bool only_joysticks_connected();

// [SECTION] Labels (UTF-8, in the player's language, built anew on each call)

// The key bound to `action`: own texts for a few keys, else SDL's key or scancode name, else "?".
std::string key_binding_label(int action);
// The controller button bound to `action`: the first gamepad's face label, else by button number;
// with only plain joysticks open, the joystick binding ("Button 2", "D-pad", "—").
std::string pad_binding_label(int action);
// Names of the open gamepads, then the plain joysticks, joined by " + "; empty when none is open.
std::string connected_controller_names();
