// Actions, bindings with their defaults, rebinding with swap, the capture state and the menu request.
#include "input/input.h"

#include "app/settings.h"
#include "input/input_internal.h"

// Holds the action-indexed tables and resolves an action's binding for each kind of device: the
// settings entry under the action's name, else the built-in default. The pad mask and the labels
// both read through the same three getters, so a rebind shows in both at the next call. A capture
// starts in rebind_begin, and the event handler completes it by passing the captured input to
// bind_action. The capture state and the menu flag are globals shared with that handler.
const char* const action_names[action_count] = {"up", "down", "left", "right", "b", "a", "select", "start"};
const int32_t action_retro_ids[action_count] = {4, 5, 6, 7, 0, 8, 2, 3};

const int32_t default_key_bindings[action_count] = {
    SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT,
    SDL_SCANCODE_Z,  SDL_SCANCODE_X,    SDL_SCANCODE_RSHIFT, SDL_SCANCODE_RETURN};
// NES b sits on SDL's A (south) button and a on its B (east) button.
const int32_t default_pad_bindings[action_count] = {
    SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_BACK, SDL_CONTROLLER_BUTTON_START};
// Plain joysticks take their directions from hat 0 and axes 0/1, never from a binding.
const int32_t default_joy_bindings[action_count] = {-1, -1, -1, -1, 2, 3, 9, 10};

static_assert(SDL_SCANCODE_UP == 82 && SDL_SCANCODE_Z == 29 && SDL_SCANCODE_RSHIFT == 229,
              "scancodes are stored in config.ini by number");
static_assert(SDL_CONTROLLER_BUTTON_A == 0 && SDL_CONTROLLER_BUTTON_BACK == 4 && SDL_CONTROLLER_BUTTON_START == 6 &&
                  SDL_CONTROLLER_BUTTON_DPAD_UP == 11 && SDL_CONTROLLER_BUTTON_DPAD_RIGHT == 14,
              "gamepad buttons are stored in config.ini by number");

RebindState rebind;
bool menu_request = false;

namespace {

// Presence decides, not value: a saved 0 or -1 still overrides the default. Saved numbers come
// back unchecked, so callers must range-check before using one as an index or enum.
int32_t lookup(const std::map<std::string, int32_t>& map, int action, const int32_t* defaults) {
    auto it = map.find(action_names[action]);
    return it != map.end() ? it->second : defaults[action];
}

}  // namespace

int32_t key_binding(int action) { return lookup(Settings.key, action, default_key_bindings); }
int32_t pad_binding(int action) { return lookup(Settings.pad, action, default_pad_bindings); }
int32_t joy_binding(int action) { return lookup(Settings.joy, action, default_joy_bindings); }

int32_t action_retro_id(int action) { return action_retro_ids[action]; }
bool action_is_direction(int action) { return action >= 0 && action <= 3; }

void bind_action(std::map<std::string, int32_t>& map, int action, int32_t value, BindingLookup binding) {
    // Effective bindings are compared, so a default counts like a saved entry; both ends of a swap
    // get explicit entries.
    const int32_t previous = binding(action);
    // With default keys, binding b to X (27) finds a on 27 and gives it b's old Z (29); b then
    // takes 27. Every action sharing the value receives the old one.
    for (int i = 0; i < action_count; ++i) {
        if (i != action && binding(i) == value) map[action_names[i]] = previous;
    }
    map[action_names[action]] = value;
    rebind.action = -1;
    settings_save(Settings);
}

void rebind_begin(int action, bool controller) {
    rebind.action = action;
    rebind.controller = controller;
}

bool rebind_state(int32_t& action, bool& controller) {
    action = rebind.action;
    controller = rebind.controller;
    return rebind.action >= 0;
}

void rebind_cancel() { rebind.action = -1; }

void bindings_reset_defaults() {
    Settings.key.clear();
    Settings.pad.clear();
    Settings.joy.clear();
    settings_save(Settings);
}

// Reading clears the flag, so several presses between two calls count as one request.
bool input_take_menu_request() {
    bool was = menu_request;
    menu_request = false;
    return was;
}
