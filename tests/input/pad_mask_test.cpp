// The pad mask from held keys, gamepad buttons and sticks, joystick buttons, hats and axes.
#include <functional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "input_fixture.h"

using PadMask = InputTest;

namespace {

// One bit for each action, so inputs can be combined with OR. The bit of "a" lies above the low
// byte, so the mask needs 16 bits.
constexpr uint16_t up = 0x10, down = 0x20, left = 0x40, right = 0x80, b = 0x01, a = 0x100, select_bit = 0x04,
                   start = 0x08;

}  // namespace

TEST_F(PadMask, HeldKeysWithOppositeDirectionsCancelling) {
    struct Case {
        std::vector<SDL_Scancode> keys;
        uint16_t mask;
    };
    // Opposite directions remove each other and leave the rest. In the third row up, down and
    // right give 0x10 | 0x20 | 0x80 = 0xB0, and dropping the up and down pair leaves 0x80. The
    // four button keys together give 0x10D.
    const Case cases[] = {
        {{SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT}, 0},
        {{SDL_SCANCODE_UP, SDL_SCANCODE_LEFT}, uint16_t(up | left)},
        {{SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_RIGHT}, right},
        {{SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_RETURN},
         uint16_t(b | a | select_bit | start)},
        {{SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_Z, SDL_SCANCODE_X,
          SDL_SCANCODE_RSHIFT, SDL_SCANCODE_RETURN},
         uint16_t(b | a | select_bit | start)},
        {{SDL_SCANCODE_A, SDL_SCANCODE_ESCAPE}, 0},  // unbound keys
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        for (SDL_Scancode k : cases[i].keys) push_key(k, true);
        pump();
        // The row with Escape raises a menu request; it is dropped here so that it does not stay
        // pending.
        input_take_menu_request();
        EXPECT_EQ(input_poll_pad_mask(true), cases[i].mask);
        // Each row has to end with no key down, since the next one expects only its own keys in
        // the mask.
        for (SDL_Scancode k : cases[i].keys) push_key(k, false);
        pump();
        EXPECT_EQ(input_poll_pad_mask(true), 0);
    }
}

TEST_F(PadMask, ZeroDuringACaptureOrWhenNotRunning) {
    const SDL_JoystickID pad = attach_gamepad("Pad");
    pump();
    push_key(SDL_SCANCODE_Z, true);
    set_button(pad, SDL_CONTROLLER_BUTTON_START, true);
    pump();
    EXPECT_EQ(input_poll_pad_mask(true), b | start);
    // This poll also tells the controls that the game is not running.
    EXPECT_EQ(input_poll_pad_mask(false), 0);
    // Both kinds of capture must silence the whole mask, whichever device the held input belongs
    // to.
    for (bool controller : {false, true}) {
        rebind_begin(5, controller);
        EXPECT_EQ(input_poll_pad_mask(true), 0) << "controller capture " << controller;
        rebind_cancel();
    }
    // What stayed down through it reaches the game once released and pressed again.
    EXPECT_EQ(input_poll_pad_mask(true), 0);
    push_key(SDL_SCANCODE_Z, false);
    set_button(pad, SDL_CONTROLLER_BUTTON_START, false);
    // The release needs its own pump. Setting the button up and down again before SDL samples the
    // device would show no change, and Start would still count as held from before.
    pump();
    push_key(SDL_SCANCODE_Z, true);
    set_button(pad, SDL_CONTROLLER_BUTTON_START, true);
    pump();
    EXPECT_EQ(input_poll_pad_mask(true), b | start);
}

// The key or button that chose "Play" or "Continue" is still down when the game takes over: the
// game sees it only after it was released and pressed again (the release and the press may both
// come between two polls). What is pressed after the take-over counts at once.
TEST_F(PadMask, InputsDownWhenTheGameTakesOverCountAfterTheirNextPress) {
    const SDL_JoystickID pad = attach_gamepad("Pad");
    const SDL_JoystickID joy = attach_joystick("Stick", 2, 12, 1);
    pump();
    struct Case {
        const char* name;
        // The pump is part of the function, so every call is seen as a separate change. The
        // lambdas for the devices refer to pad and joy, which must outlive the table.
        std::function<void(bool)> set;  // holds or releases the input (pumped)
        uint16_t bit;
    };
    // Each row uses a default binding: Return for start, the gamepad's A for b, and joystick
    // button index 9, saved as 10, for start.
    const Case cases[] = {
        {"key", [](bool down) { push_key(SDL_SCANCODE_RETURN, down); pump(); }, start},
        {"gamepad button", [&](bool down) { set_button(pad, SDL_CONTROLLER_BUTTON_A, down); pump(); }, b},
        {"joystick button", [&](bool down) { set_button(joy, 9, down); pump(); }, start},  // "start" = 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row must begin with a poll outside the game; only then is the next poll a take-over
        // that ignores what is down.
        EXPECT_EQ(input_poll_pad_mask(false), 0);  // the menus
        c.set(true);
        EXPECT_EQ(input_poll_pad_mask(true), 0) << "the press that started the game reached it";
        // A second poll makes sure the input stays ignored for as long as it is held, not just in
        // the first poll.
        EXPECT_EQ(input_poll_pad_mask(true), 0);
        // No poll comes between this release and the next press, so the release has to be noticed
        // while the events are handled.
        c.set(false);
        c.set(true);
        EXPECT_EQ(input_poll_pad_mask(true), c.bit) << "the next press was lost";
        // From here the game has been running throughout, so an ordinary release and press must
        // work at once.
        c.set(false);
        EXPECT_EQ(input_poll_pad_mask(true), 0);
        c.set(true);
        EXPECT_EQ(input_poll_pad_mask(true), c.bit);
        // Leaves the input up, so it cannot add its bit to the next row.
        c.set(false);
    }
}

TEST_F(PadMask, StickThresholdsOnGamepadsAndJoysticks) {
    struct Case {
        Sint16 value;
        uint16_t horizontal;  // bits from the horizontal axis at this value
        uint16_t vertical;
    };
    // The limit is inclusive and the same on both sides: 16384 and -16384 count, 16383 and -16383
    // do not. The value -32768 is tested because its positive counterpart does not fit in a
    // Sint16. Positive vertical values mean down.
    const Case cases[] = {
        {16383, 0, 0}, {16384, right, down}, {32767, right, down},
        {-16383, 0, 0}, {-16384, left, up}, {-32768, left, up}, {0, 0, 0},
    };
    const SDL_JoystickID pad = attach_gamepad("Pad");
    const SDL_JoystickID joy = attach_joystick("Stick", 2, 12, 1);
    pump();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        // The same numbers are expected from both kinds of device, so a separate threshold for one
        // of them would fail here.
        for (SDL_JoystickID device : {pad, joy}) {
            for (int axis : {0, 1}) {  // SDL_CONTROLLER_AXIS_LEFTX/LEFTY, joystick axes 0/1
                SCOPED_TRACE("case " + std::to_string(i) + (device == pad ? " gamepad" : " joystick") + " axis " +
                             std::to_string(axis));
                set_axis(device, axis, cases[i].value);
                pump();
                EXPECT_EQ(input_poll_pad_mask(true), axis == 0 ? cases[i].horizontal : cases[i].vertical);
                // Back to the centre, so the next combination of device and axis is measured
                // alone.
                set_axis(device, axis, 0);
                pump();
            }
        }
    }
}

TEST_F(PadMask, KeyboardAndStickCancelTogether) {
    const SDL_JoystickID pad = attach_gamepad("Pad");
    pump();
    push_key(SDL_SCANCODE_UP, true);
    set_axis(pad, SDL_CONTROLLER_AXIS_LEFTY, 32767);
    set_axis(pad, SDL_CONTROLLER_AXIS_LEFTX, -20000);
    pump();
    // Key up, stick down and stick left make 0x10 | 0x20 | 0x40 = 0x70. The vertical pair cancels
    // although it comes from two devices, and 0x40 remains.
    EXPECT_EQ(input_poll_pad_mask(true), left);
}

TEST_F(PadMask, JoystickHatDirectionsAndDiagonals) {
    struct Case {
        Uint8 hat;
        uint16_t mask;
    };
    // SDL's diagonal hat values are two direction bits together, so each must set two mask bits.
    // SDL_HAT_RIGHTUP, for example, gives 0x80 | 0x10 = 0x90.
    const Case cases[] = {
        {SDL_HAT_CENTERED, 0},          {SDL_HAT_UP, up},
        {SDL_HAT_RIGHT, right},         {SDL_HAT_DOWN, down},
        {SDL_HAT_LEFT, left},           {SDL_HAT_RIGHTUP, uint16_t(right | up)},
        {SDL_HAT_RIGHTDOWN, uint16_t(right | down)}, {SDL_HAT_LEFTUP, uint16_t(left | up)},
        {SDL_HAT_LEFTDOWN, uint16_t(left | down)},
    };
    const SDL_JoystickID joy = attach_joystick("Stick", 2, 12, 1);
    pump();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        // A hat holds one value at a time, so each row replaces the last and no release is needed
        // in between.
        set_hat(joy, cases[i].hat);
        pump();
        EXPECT_EQ(input_poll_pad_mask(true), cases[i].mask);
    }
}

TEST_F(PadMask, JoystickButtonsWithinItsButtonCount) {
    struct Case {
        int32_t binding;  // joy.a as saved
        int pressed;      // SDL button index held
        uint16_t mask;
    };
    // The saved number is one more than SDL's index. On this stick with four buttons, 4 means
    // index 3 and works, while 5 would mean index 4, which does not exist, so it gives nothing.
    // Values of 0 and -1 give no button either.
    const Case cases[] = {
        {3, 2, a},    // the default: SDL button 2
        {1, 0, a},
        {4, 3, a},    // the last button of four
        {5, 3, 0},    // beyond the button count
        {0, 0, 0},    // no button
        {-1, 0, 0},
        {3, 1, b},    // SDL button 1 is b's default
    };
    const SDL_JoystickID joy = attach_joystick("Small", 2, 4, 0);
    pump();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        // Only "a" is overridden; "b" keeps its default, which the last row uses.
        Settings.joy["a"] = cases[i].binding;
        set_button(joy, cases[i].pressed, true);
        pump();
        EXPECT_EQ(input_poll_pad_mask(true), cases[i].mask);
        set_button(joy, cases[i].pressed, false);
        pump();
    }
}

TEST_F(PadMask, JoystickWithOneAxisOrNoHatGivesNoSuchDirections) {
    const SDL_JoystickID one_axis = attach_joystick("One axis", 1, 4, 0);
    pump();
    set_axis(one_axis, 0, -32768);
    pump();
    // The axis is fully to the left, yet no direction is expected: a joystick with a single axis
    // gives no stick directions, not even horizontal ones.
    EXPECT_EQ(input_poll_pad_mask(true), 0);
    // Shows that the device is still being read and only its directions are left out.
    set_button(one_axis, 1, true);
    pump();
    EXPECT_EQ(input_poll_pad_mask(true), b);
}

TEST_F(PadMask, GamepadButtonsAndBindingsThatAreNoButton) {
    struct Case {
        const char* action;
        int32_t binding;  // pad.<action>; -100 leaves the default
        int pressed;
        uint16_t mask;
    };
    // A saved value replaces the default even when it names no button. With "a" bound to 99 or -1,
    // pressing B gives 0; falling back to the default would give 0x100.
    const Case cases[] = {
        {"b", -100, SDL_CONTROLLER_BUTTON_A, b},
        {"a", -100, SDL_CONTROLLER_BUTTON_B, a},
        {"select", -100, SDL_CONTROLLER_BUTTON_BACK, select_bit},
        {"start", -100, SDL_CONTROLLER_BUTTON_START, start},
        {"up", -100, SDL_CONTROLLER_BUTTON_DPAD_UP, up},
        {"right", -100, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, right},
        {"a", SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_Y, a},
        {"a", 99, SDL_CONTROLLER_BUTTON_B, 0},
        {"a", -1, SDL_CONTROLLER_BUTTON_B, 0},
        {"b", SDL_CONTROLLER_BUTTON_GUIDE, SDL_CONTROLLER_BUTTON_GUIDE, b},
    };
    const SDL_JoystickID pad = attach_gamepad("Pad");
    pump();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        // Removes the binding of the previous row, so that a row with -100 really tests the
        // defaults.
        Settings.pad.clear();
        if (cases[i].binding != -100) Settings.pad[cases[i].action] = cases[i].binding;
        set_button(pad, cases[i].pressed, true);
        pump();
        EXPECT_EQ(input_poll_pad_mask(true), cases[i].mask);
        set_button(pad, cases[i].pressed, false);
        pump();
        // The Guide row also raises a menu request, which is dropped here.
        input_take_menu_request();
    }
}

TEST_F(PadMask, SeveralDevicesAreOredBeforeCancelling) {
    const SDL_JoystickID pad1 = attach_gamepad("Pad one");
    const SDL_JoystickID pad2 = attach_gamepad("Pad two");
    const SDL_JoystickID joy = attach_joystick("Stick", 2, 12, 1);
    pump();
    set_button(pad1, SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    set_hat(joy, SDL_HAT_DOWN);
    set_button(pad2, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    set_button(joy, 1, true);  // b
    pump();
    // Up from the first pad and down from the hat cancel across devices. Left (0x40) from the
    // second pad and b (0x01) from the joystick remain, giving 0x41.
    EXPECT_EQ(input_poll_pad_mask(true), left | b);
    set_axis(joy, 0, 32767);  // right from the joystick against left from the second pad
    push_key(SDL_SCANCODE_X, true);
    pump();
    // Everything set earlier is still held, so now both direction pairs cancel. What is left is b
    // from the joystick and a from the keyboard, 0x101.
    EXPECT_EQ(input_poll_pad_mask(true), b | a);
}
