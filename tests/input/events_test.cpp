// The event handler on SDL's real queue: hot-plug, captures, held keys, repeats, the menu request.
#include <algorithm>
#include <string>

#include "app/settings.h"
#include "input_fixture.h"

using Events = InputTest;

namespace {

bool capture_active() {
    int32_t action = 0;
    bool controller = false;
    return rebind_state(action, controller);
}

}  // namespace

TEST_F(Events, HotPlugInEitherOrderOpensOnceAndCloses) {
    struct Case {
        bool gamepad;
        bool reverse_added;
        bool reverse_removed;
    };
    const Case cases[] = {
        {true, false, false}, {true, true, false}, {true, false, true}, {true, true, true},
        {false, false, false}, {false, false, true},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const Case& c = cases[i];
        const SDL_JoystickID id = c.gamepad ? attach_gamepad("Pad") : attach_joystick("Stick", 2, 4, 1);
        std::vector<SDL_Event> added = drain();
        // A gamepad is reported twice (as a joystick and as a gamepad), a plain joystick once.
        ASSERT_EQ(added.size(), c.gamepad ? 2u : 1u);
        if (c.reverse_added) std::reverse(added.begin(), added.end());
        for (const SDL_Event& e : added) input_handle_event(e);
        EXPECT_EQ(open_gamepads.count(id), c.gamepad ? 1u : 0u);
        EXPECT_EQ(open_joysticks.count(id), c.gamepad ? 0u : 1u);
        EXPECT_EQ(only_joysticks_connected(), !c.gamepad);

        detach(id);
        std::vector<SDL_Event> removed;
        for (const SDL_Event& e : drain()) {
            if (e.type == SDL_JOYDEVICEREMOVED || e.type == SDL_CONTROLLERDEVICEREMOVED) removed.push_back(e);
        }
        // SDL 2 reports a gamepad-removed event for plain joysticks too; both kinds are handled alike.
        EXPECT_EQ(removed.size(), 2u);
        if (c.reverse_removed) std::reverse(removed.begin(), removed.end());
        for (const SDL_Event& e : removed) input_handle_event(e);
        for (const SDL_Event& e : removed) input_handle_event(e);  // reports for closed ids are ignored
        EXPECT_TRUE(open_gamepads.empty());
        EXPECT_TRUE(open_joysticks.empty());
    }
}

TEST_F(Events, DevicesAreKeptUnderTheirInstanceId) {
    // Device indices move when an earlier device goes; the instance id does not.
    const SDL_JoystickID first = attach_joystick("First", 2, 4, 1);
    const SDL_JoystickID second = attach_gamepad("Second");
    detach(first);  // before the added events are taken
    pump();
    EXPECT_TRUE(open_joysticks.empty());
    ASSERT_EQ(open_gamepads.size(), 1u);
    EXPECT_EQ(open_gamepads.begin()->first, second);
    EXPECT_STREQ(SDL_GameControllerName(open_gamepads.begin()->second), "Second");

    const SDL_JoystickID third = attach_joystick("Third", 2, 4, 1);
    pump();
    ASSERT_EQ(open_joysticks.count(third), 1u);
    EXPECT_STREQ(SDL_JoystickName(open_joysticks[third]), "Third");
}

TEST_F(Events, CapturesCompleteOrWaitAsTheInputKindSays) {
    enum Kind { key_down, key_up, pad_press, joy_press };
    struct Input {
        Kind kind;
        int code;  // scancode, gamepad button or joystick button index
    };
    struct Case {
        int action;
        bool controller;
        std::vector<Input> inputs;
        bool still_waiting;
        const char* lines;   // binding lines afterwards ("" = nothing bound)
        bool held;           // the last key pressed is held afterwards
        bool menu_request;
    };
    const Case cases[] = {
        // Escape ends any capture with nothing bound, not held, no request; its key-up is harmless.
        {5, false, {{key_down, SDL_SCANCODE_ESCAPE}, {key_up, SDL_SCANCODE_ESCAPE}}, false, "", false, false},
        {5, true, {{key_down, SDL_SCANCODE_ESCAPE}}, false, "", false, false},
        // A key completes a keyboard capture and is not held afterwards; F11 and Return bind too.
        {7, false, {{key_down, SDL_SCANCODE_S}}, false, "key.start=22\n", false, false},
        {5, false, {{key_down, SDL_SCANCODE_F11}}, false, "key.a=68\n", false, false},
        {4, false, {{key_down, SDL_SCANCODE_RETURN}}, false, "key.b=40\nkey.start=29\n", false, false},
        // A key during a controller capture is held, binds nothing.
        {5, true, {{key_down, SDL_SCANCODE_Z}}, true, "", true, false},
        // A gamepad button during a keyboard capture binds nothing; Guide there raises the request.
        {5, false, {{pad_press, SDL_CONTROLLER_BUTTON_A}}, true, "", false, false},
        {5, false, {{pad_press, SDL_CONTROLLER_BUTTON_GUIDE}}, true, "", false, true},
        // Controller capture of "a": Guide and the D-pad are ignored, SOUTH binds with swap.
        {5, true,
         {{pad_press, SDL_CONTROLLER_BUTTON_GUIDE}, {pad_press, SDL_CONTROLLER_BUTTON_DPAD_UP}},
         true, "", false, false},
        {5, true,
         {{pad_press, SDL_CONTROLLER_BUTTON_DPAD_UP}, {pad_press, SDL_CONTROLLER_BUTTON_A}},
         false, "pad.a=0\npad.b=1\n", false, false},
        // A direction accepts the D-pad, and ignores joystick buttons.
        {0, true, {{joy_press, 0}, {pad_press, SDL_CONTROLLER_BUTTON_DPAD_DOWN}}, false,
         "pad.down=11\npad.up=12\n", false, false},
        // A joystick button is stored 1-based; the gamepad's own joystick reports bind nothing there.
        {4, true, {{joy_press, 0}}, false, "joy.b=1\n", false, false},
        {6, true, {{joy_press, 9}}, false, "joy.select=10\njoy.start=9\n", false, false},
        // No capture: Guide raises the request.
        {-1, false, {{pad_press, SDL_CONTROLLER_BUTTON_GUIDE}}, false, "", false, true},
    };
    const SDL_JoystickID pad = attach_gamepad("Pad");
    const SDL_JoystickID joy = attach_joystick("Stick", 2, 12, 1);
    pump();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const Case& c = cases[i];
        SetUp();
        if (c.action >= 0) rebind_begin(c.action, c.controller);
        int last_key = -1;
        for (const Input& in : c.inputs) {
            switch (in.kind) {
            case key_down:
                push_key(SDL_Scancode(in.code), true);
                last_key = in.code;
                break;
            case key_up: push_key(SDL_Scancode(in.code), false); break;
            case pad_press: press(pad, in.code); break;
            case joy_press: press(joy, in.code); break;
            }
            pump();
        }
        EXPECT_EQ(capture_active(), c.still_waiting);
        EXPECT_EQ(binding_lines(), c.lines);
        EXPECT_EQ(read_config(), *c.lines ? std::string(default_lines) + c.lines : std::string());
        if (last_key >= 0) {
            EXPECT_EQ(held_scancodes.count(last_key) == 1, c.held);
        }
        EXPECT_EQ(input_take_menu_request(), c.menu_request);
    }
}

TEST_F(Events, KeyCompletingACaptureCountsOnlyAfterItsNextPress) {
    rebind_begin(7, false);
    push_key(SDL_SCANCODE_S, true);
    pump();
    EXPECT_EQ(input_poll_pad_mask(true), 0);
    push_key(SDL_SCANCODE_S, false);
    push_key(SDL_SCANCODE_S, true);
    pump();
    EXPECT_EQ(input_poll_pad_mask(true), 0x08);
}

TEST_F(Events, FocusLossReleasesHeldKeysAndKeepsTheCapture) {
    push_key(SDL_SCANCODE_LEFT, true);
    push_key(SDL_SCANCODE_Z, true);
    pump();
    EXPECT_EQ(input_poll_pad_mask(true), 0x41);
    push_focus_lost();
    pump();
    EXPECT_EQ(input_poll_pad_mask(true), 0);
    EXPECT_TRUE(held_scancodes.empty());

    push_key(SDL_SCANCODE_LEFT, true);
    pump();
    rebind_begin(2, true);
    push_focus_lost();
    pump();
    EXPECT_TRUE(capture_active());
    EXPECT_TRUE(held_scancodes.empty());
}

TEST_F(Events, RepeatsAndTheMenuRequestOncePerPress) {
    struct Step {
        SDL_Scancode scancode;
        bool down;
        bool repeat;
        bool request;  // what input_take_menu_request gives after the step
        bool held;     // whether the key is held after the step
    };
    const Step steps[] = {
        {SDL_SCANCODE_ESCAPE, true, false, true, true},
        {SDL_SCANCODE_ESCAPE, true, true, false, true},  // a held Escape that repeats
        {SDL_SCANCODE_ESCAPE, true, true, false, true},
        {SDL_SCANCODE_ESCAPE, false, false, false, false},
        {SDL_SCANCODE_ESCAPE, true, false, true, true},
        {SDL_SCANCODE_ESCAPE, false, false, false, false},
        {SDL_SCANCODE_X, true, true, false, false},  // a repeat alone does not hold the key
        {SDL_SCANCODE_X, true, false, false, true},
        {SDL_SCANCODE_X, false, false, false, false},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        push_key(steps[i].scancode, steps[i].down, steps[i].repeat);
        pump();
        EXPECT_EQ(input_take_menu_request(), steps[i].request);
        EXPECT_FALSE(input_take_menu_request());  // one request is taken once
        EXPECT_EQ(held_scancodes.count(steps[i].scancode) == 1, steps[i].held);
    }
}

TEST(InputHints, JoystickEventsStayInTheForegroundAndButtonsKeepTheirPositions) {
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS), "0");
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS), "0");
}
