// Texts for the Controls panel: the bound key, the bound controller button, the controller names.
#include <string>

#include "app/lang.h"
#include "input/input.h"

namespace {

// Builds the display texts for bindings and controllers from the current language, settings and
// open devices. Nothing is cached, so a rebind, a hot-plug or a language change shows at the next
// call. Key labels try a short table of own texts, then SDL's names, then a question mark.
// Controller labels first choose by what is connected: plain joysticks alone use the joystick
// binding, while otherwise the gamepad binding is shown, with the first gamepad's own face symbol
// where it has one and a general button text where not.
const char* pick(const char* pt, const char* en) { return lang_is_portuguese() ? pt : en; }

// Null and empty are treated alike because SDL returns an empty string, not null, for a scancode
// without a name.
std::string nonempty_or(const char* text, const char* fallback) {
    return text && *text ? std::string(text) : std::string(fallback);
}

// [SECTION] Keyboard

struct KeyText {
    int32_t scancode;
    const char* pt;
    const char* en;
};

// Searched before SDL's names, so an entry here wins. The texts are UTF-8 written as hex escapes;
// an escape swallows every hex digit after it, so a following letter from a to f would need a
// split literal.
const KeyText key_texts[] = {
    {SDL_SCANCODE_RETURN, "Enter", "Enter"},
    {SDL_SCANCODE_SPACE, "Espa\xC3\xA7o", "Space"},
    {SDL_SCANCODE_RIGHT, "\xE2\x86\x92", "\xE2\x86\x92"},
    {SDL_SCANCODE_LEFT, "\xE2\x86\x90", "\xE2\x86\x90"},
    {SDL_SCANCODE_DOWN, "\xE2\x86\x93", "\xE2\x86\x93"},
    {SDL_SCANCODE_UP, "\xE2\x86\x91", "\xE2\x86\x91"},
    {SDL_SCANCODE_LCTRL, "Ctrl esq.", "Left Ctrl"},
    {SDL_SCANCODE_LSHIFT, "Shift esq.", "Left Shift"},
    {SDL_SCANCODE_RCTRL, "Ctrl dir.", "Right Ctrl"},
    {SDL_SCANCODE_RSHIFT, "Shift dir.", "Right Shift"},
};

// [SECTION] Gamepad

// SDL 2 has no button-label query; the face labels follow the controller's type.
enum class FaceLabel { unknown, a, b, x, y, cross, circle, square, triangle };

FaceLabel face_label(SDL_GameController* gamepad, int32_t button) {
    // Lets through only 0 to 3, the indexes of the four-entry tables below, which follow SDL's
    // order A, B, X, Y (south, east, west, north). Negative and non-face bindings stop here.
    if (button < SDL_CONTROLLER_BUTTON_A || button > SDL_CONTROLLER_BUTTON_Y) return FaceLabel::unknown;
    static const FaceLabel playstation[4] = {FaceLabel::cross, FaceLabel::circle, FaceLabel::square,
                                             FaceLabel::triangle};
    // Button 0 is the south button, printed B on these pads. This holds because input_set_hints
    // turns off SDL's swapping by label; with the swap on, these labels would be wrong.
    static const FaceLabel nintendo[4] = {FaceLabel::b, FaceLabel::a, FaceLabel::y, FaceLabel::x};
    static const FaceLabel standard[4] = {FaceLabel::a, FaceLabel::b, FaceLabel::x, FaceLabel::y};
    switch (SDL_GameControllerGetType(gamepad)) {
    case SDL_CONTROLLER_TYPE_PS3:
    case SDL_CONTROLLER_TYPE_PS4:
    case SDL_CONTROLLER_TYPE_PS5: return playstation[button];
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT:
    case SDL_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_PAIR: return nintendo[button];
    default: return standard[button];
    }
}

const char* face_label_text(FaceLabel label) {
    switch (label) {
    case FaceLabel::a: return "A";
    case FaceLabel::b: return "B";
    case FaceLabel::x: return "X";
    case FaceLabel::y: return "Y";
    case FaceLabel::cross: return "\xC3\x97";         // ×
    case FaceLabel::circle: return "\xE2\x97\x8B";    // ○
    case FaceLabel::square: return "\xE2\x96\xA1";    // □
    case FaceLabel::triangle: return "\xE2\x96\xB3";  // △
    case FaceLabel::unknown: break;
    }
    // Null tells pad_binding_label to fall back to the general button text.
    return nullptr;
}

struct ButtonText {
    int32_t button;
    const char* pt;
    const char* en;
};

// Used when no gamepad is open, or for buttons without a face symbol. The face entries name both
// label families because the controller's type is then unknown.
const ButtonText button_texts[] = {
    {SDL_CONTROLLER_BUTTON_A, "A / \xC3\x97", "A / \xC3\x97"},
    {SDL_CONTROLLER_BUTTON_B, "B / \xE2\x97\x8B", "B / \xE2\x97\x8B"},
    {SDL_CONTROLLER_BUTTON_X, "X / \xE2\x96\xA1", "X / \xE2\x96\xA1"},
    {SDL_CONTROLLER_BUTTON_Y, "Y / \xE2\x96\xB3", "Y / \xE2\x96\xB3"},
    {SDL_CONTROLLER_BUTTON_BACK, "View / Share", "View / Share"},
    {SDL_CONTROLLER_BUTTON_START, "Menu / Options", "Menu / Options"},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, "L3", "L3"},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, "R3", "R3"},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "LB / L1", "LB / L1"},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "RB / R1", "RB / R1"},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, "Direcional \xE2\x86\x91", "D-pad \xE2\x86\x91"},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "Direcional \xE2\x86\x93", "D-pad \xE2\x86\x93"},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "Direcional \xE2\x86\x90", "D-pad \xE2\x86\x90"},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "Direcional \xE2\x86\x92", "D-pad \xE2\x86\x92"},
};

std::string gamepad_button_text(int32_t button) {
    for (const ButtonText& t : button_texts) {
        if (t.button == button) return pick(t.pt, t.en);
    }
    // Guide and everything unlisted: SDL's own name, "?" where it has none.
    const char* name = nullptr;
    // Saved bindings may hold any number, so the range is checked before the cast to the enum.
    if (button >= 0 && button < SDL_CONTROLLER_BUTTON_MAX) {
        name = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(button));
    }
    return name ? std::string(name) : std::string("?");
}

}  // namespace

std::string key_binding_label(int action) {
    const int32_t s = key_binding(action);
    for (const KeyText& t : key_texts) {
        if (t.scancode == s) return pick(t.pt, t.en);
    }
    // Stored numbers are not range-checked; SDL names nothing outside its scancode range.
    if (s < 0 || s >= SDL_NUM_SCANCODES) return "?";
    // Going through the keycode names the key by the current keyboard layout: the position of
    // scancode Z reads "W" on a French AZERTY keyboard. The scancode name is the fallback for keys
    // whose keycode has no name.
    const char* key_name = SDL_GetKeyName(SDL_GetKeyFromScancode(SDL_Scancode(s)));
    if (key_name && *key_name) return key_name;
    return nonempty_or(SDL_GetScancodeName(SDL_Scancode(s)), "?");
}

std::string pad_binding_label(int action) {
    // With no device open at all, the gamepad binding is still shown. With both kinds open, only
    // the gamepad binding is.
    if (open_gamepads.empty() && !open_joysticks.empty()) {
        // Joystick directions come from the hat and axes, so any saved direction entry is ignored
        // here as in the pad mask.
        if (action_is_direction(action)) return pick("Direcional", "D-pad");
        const int32_t j = joy_binding(action);
        if (j <= 0) return "\xE2\x80\x94";  // —
        // The stored number is already 1-based and is shown as it is: 2 reads "Button 2" and
        // stands for SDL's button index 1.
        return std::string(pick("Bot\xC3\xA3o ", "Button ")) + std::to_string(j);
    }
    const int32_t b = pad_binding(action);
    if (!open_gamepads.empty()) {
        // The map is ordered by instance id, so begin() is the lowest id still open; other
        // gamepads do not affect the label.
        if (const char* face = face_label_text(face_label(open_gamepads.begin()->second, b))) return face;
    }
    return gamepad_button_text(b);
}

std::string connected_controller_names() {
    std::string names;
    // A flag rather than a test for an empty result, so the separator stays right even after a
    // device with an empty name.
    bool first = true;
    auto append = [&](const char* name) {
        if (!first) names += " + ";
        first = false;
        names += name;
    };
    for (const auto& gamepad : open_gamepads) {
        const char* name = SDL_GameControllerName(gamepad.second);
        append(name ? name : "Gamepad");
    }
    for (const auto& joystick : open_joysticks) {
        const char* name = SDL_JoystickName(joystick.second);
        append(name ? name : "Joystick");
    }
    return names;
}
