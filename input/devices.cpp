// The live side of the controls: SDL hints, the event handler (held keys, device hot-plug, capture
// completion, menu request) and the per-frame pad mask.
#include <cstdint>

#include "app/settings.h"
#include "input/input.h"
#include "input/input_internal.h"

std::set<int32_t> held_scancodes;
std::map<SDL_JoystickID, SDL_GameController*> open_gamepads;
std::map<SDL_JoystickID, SDL_Joystick*> open_joysticks;

namespace {

// Keys and buttons already down when the game took over from the menus (the Enter or the A that
// chose "Play" or "Continue"): each reaches the game only once released and pressed again.
std::set<int32_t> held_off_keys;
std::map<SDL_JoystickID, std::set<int32_t>> held_off_pad_buttons, held_off_joy_buttons;
bool polled_running = false;  // the previous poll was for the running game

constexpr int action_up = 0, action_down = 1, action_left = 2, action_right = 3;

bool is_button_action(int action) { return action >= 4 && action <= 7; }

// [SECTION] Events

void on_key_down(const SDL_KeyboardEvent& key) {
    if (key.repeat) return;
    const int32_t scancode = key.keysym.scancode;
    if (rebind.action < 0) {
        if (scancode == SDL_SCANCODE_ESCAPE) menu_request = true;
        held_scancodes.insert(scancode);
        return;
    }
    if (scancode == SDL_SCANCODE_ESCAPE) {
        rebind.action = -1;  // the binding stays as it was
        return;
    }
    if (!rebind.controller) {
        // The key that completes the capture is not held: the game sees it only on its next press.
        bind_action(Settings.key, rebind.action, scancode, key_binding);
        return;
    }
    held_scancodes.insert(scancode);
}

void on_joystick_button_down(const SDL_JoyButtonEvent& button) {
    // Gamepads report their buttons as joystick buttons too; only plain joysticks count here.
    if (open_joysticks.find(button.which) == open_joysticks.end()) return;
    if (rebind.action >= 0 && rebind.controller && is_button_action(rebind.action)) {
        bind_action(Settings.joy, rebind.action, int32_t(button.button) + 1, joy_binding);  // stored 1-based
    }
}

void on_gamepad_button_down(const SDL_ControllerButtonEvent& button) {
    const int32_t b = button.button;
    if (rebind.action >= 0 && rebind.controller) {
        if (b == SDL_CONTROLLER_BUTTON_GUIDE) return;
        const bool dpad = b >= SDL_CONTROLLER_BUTTON_DPAD_UP && b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
        if (dpad && is_button_action(rebind.action)) return;
        bind_action(Settings.pad, rebind.action, b, pad_binding);
        return;
    }
    if (b == SDL_CONTROLLER_BUTTON_GUIDE) menu_request = true;
}

// SDL 2 gives added events a device index; the device is opened by index and kept under its
// instance id. Gamepads arrive twice (joystick and controller added): the second finds it open.
void on_device_added(int device_index) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    if (id < 0) return;  // the index no longer names a device
    // The kind is chosen once, at the first report; a later report never moves or doubles it.
    if (open_gamepads.count(id) || open_joysticks.count(id)) return;
    if (SDL_IsGameController(device_index)) {
        // A gamepad that fails to open is left out; it is not tried as a plain joystick.
        if (SDL_GameController* gamepad = SDL_GameControllerOpen(device_index)) open_gamepads[id] = gamepad;
        return;
    }
    if (SDL_Joystick* joystick = SDL_JoystickOpen(device_index)) open_joysticks[id] = joystick;
}

// Removed events carry the instance id; an id in neither map (the second report) is ignored.
void on_device_removed(SDL_JoystickID id) {
    auto gamepad = open_gamepads.find(id);
    if (gamepad != open_gamepads.end()) {
        SDL_GameControllerClose(gamepad->second);
        open_gamepads.erase(gamepad);
    }
    auto joystick = open_joysticks.find(id);
    if (joystick != open_joysticks.end()) {
        SDL_JoystickClose(joystick->second);
        open_joysticks.erase(joystick);
    }
}

void on_button_up(std::map<SDL_JoystickID, std::set<int32_t>>& held_off, SDL_JoystickID id, int32_t button) {
    auto device = held_off.find(id);
    if (device != held_off.end()) device->second.erase(button);
}

// [SECTION] Pad mask

bool is_held_off(const std::map<SDL_JoystickID, std::set<int32_t>>& held_off, SDL_JoystickID id, int32_t button) {
    auto device = held_off.find(id);
    return device != held_off.end() && device->second.count(button) != 0;
}

void hold_off_what_is_down() {
    held_off_keys = held_scancodes;
    held_off_pad_buttons.clear();
    held_off_joy_buttons.clear();
    for (const auto& gamepad : open_gamepads) {
        for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
            if (SDL_GameControllerGetButton(gamepad.second, SDL_GameControllerButton(b)))
                held_off_pad_buttons[gamepad.first].insert(b);
    }
    for (const auto& joystick : open_joysticks) {
        for (int b = 0; b < SDL_JoystickNumButtons(joystick.second); ++b)
            if (SDL_JoystickGetButton(joystick.second, b)) held_off_joy_buttons[joystick.first].insert(b);
    }
}

uint16_t action_bit(int action) { return uint16_t(1u << action_retro_id(action)); }

// Strictly beyond half deflection: raw 16384 and above, or -16384 and below.
void apply_stick(uint16_t& mask, int16_t horizontal, int16_t vertical) {
    const float x = float(horizontal) / 32767.0f;
    const float y = float(vertical) / 32767.0f;
    if (y < -0.5f) mask |= action_bit(action_up);
    else if (y > 0.5f) mask |= action_bit(action_down);
    if (x < -0.5f) mask |= action_bit(action_left);
    else if (x > 0.5f) mask |= action_bit(action_right);
}

bool gamepad_button_down(SDL_GameController* gamepad, int32_t button) {
    // A binding that is no gamepad button never reads as pressed (and is never cast to the enum).
    if (button < 0 || button >= SDL_CONTROLLER_BUTTON_MAX) return false;
    return SDL_GameControllerGetButton(gamepad, SDL_GameControllerButton(button)) != 0;
}

void add_gamepad(uint16_t& mask, SDL_JoystickID id, SDL_GameController* gamepad) {
    for (int a = 0; a < action_count; ++a) {
        const int32_t button = pad_binding(a);
        if (gamepad_button_down(gamepad, button) && !is_held_off(held_off_pad_buttons, id, button))
            mask |= action_bit(a);
    }
    apply_stick(mask, SDL_GameControllerGetAxis(gamepad, SDL_CONTROLLER_AXIS_LEFTX),
                SDL_GameControllerGetAxis(gamepad, SDL_CONTROLLER_AXIS_LEFTY));
}

void add_joystick(uint16_t& mask, SDL_JoystickID id, SDL_Joystick* joystick) {
    const int buttons = SDL_JoystickNumButtons(joystick);
    for (int a = 4; a < action_count; ++a) {
        const int64_t n = int64_t(joy_binding(a)) - 1;
        if (n >= 0 && n < buttons && SDL_JoystickGetButton(joystick, int(n)) &&
            !is_held_off(held_off_joy_buttons, id, int32_t(n)))
            mask |= action_bit(a);
    }
    if (SDL_JoystickNumHats(joystick) > 0) {
        const Uint8 hat = SDL_JoystickGetHat(joystick, 0);
        if (hat & SDL_HAT_UP) mask |= action_bit(action_up);
        if (hat & SDL_HAT_DOWN) mask |= action_bit(action_down);
        if (hat & SDL_HAT_LEFT) mask |= action_bit(action_left);
        if (hat & SDL_HAT_RIGHT) mask |= action_bit(action_right);
    }
    if (SDL_JoystickNumAxes(joystick) >= 2) {
        apply_stick(mask, SDL_JoystickGetAxis(joystick, 0), SDL_JoystickGetAxis(joystick, 1));
    }
}

void cancel_opposites(uint16_t& mask, int one, int other) {
    const uint16_t both = action_bit(one) | action_bit(other);
    if ((mask & both) == both) mask &= uint16_t(~both);
}

}  // namespace

void input_set_hints() {
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
    // SDL 2 would otherwise swap Nintendo face buttons to match their labels.
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
}

void input_handle_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {  // a capture continues
            held_scancodes.clear();
            held_off_keys.clear();
        }
        break;
    case SDL_KEYDOWN: on_key_down(event.key); break;
    case SDL_KEYUP:
        held_scancodes.erase(event.key.keysym.scancode);
        held_off_keys.erase(event.key.keysym.scancode);
        break;
    case SDL_JOYBUTTONDOWN: on_joystick_button_down(event.jbutton); break;
    case SDL_JOYBUTTONUP: on_button_up(held_off_joy_buttons, event.jbutton.which, event.jbutton.button); break;
    case SDL_CONTROLLERBUTTONUP: on_button_up(held_off_pad_buttons, event.cbutton.which, event.cbutton.button); break;
    case SDL_JOYDEVICEADDED: on_device_added(event.jdevice.which); break;
    case SDL_CONTROLLERDEVICEADDED: on_device_added(event.cdevice.which); break;
    case SDL_JOYDEVICEREMOVED: on_device_removed(event.jdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: on_device_removed(event.cdevice.which); break;
    case SDL_CONTROLLERBUTTONDOWN: on_gamepad_button_down(event.cbutton); break;
    default: break;  // motion, focus gained and the rest
    }
}

uint16_t input_poll_pad_mask(bool running) {
    if (!running || rebind.action >= 0) {
        polled_running = false;
        return 0;
    }
    if (!polled_running) hold_off_what_is_down();
    polled_running = true;
    uint16_t mask = 0;
    for (int a = 0; a < action_count; ++a) {
        const int32_t key = key_binding(a);
        if (held_scancodes.count(key) && !held_off_keys.count(key)) mask |= action_bit(a);
    }
    for (const auto& gamepad : open_gamepads) add_gamepad(mask, gamepad.first, gamepad.second);
    for (const auto& joystick : open_joysticks) add_joystick(mask, joystick.first, joystick.second);
    cancel_opposites(mask, action_up, action_down);
    cancel_opposites(mask, action_left, action_right);
    return mask;
}

bool only_joysticks_connected() { return open_gamepads.empty() && !open_joysticks.empty(); }
