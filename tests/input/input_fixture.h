// Fixture for the controls' tests: SDL started once per process (joystick, gamepad, video), the
// preferences folder in a temporary folder, and real virtual devices driven through SDL's queue.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/input.h"
#include "test_support.h"

class InputTest : public ::testing::Test {
protected:
    void SetUp() override;     // default settings, no capture, no request, no held keys, no config.ini
    void TearDown() override;  // detaches every virtual device and hands the removals to the controls

    // Attaches a virtual game controller (the standard 15 buttons, 6 axes); returns its instance id.
    // Nothing is opened until pump() hands the added events to the controls.
    static SDL_JoystickID attach_gamepad(const char* name, Uint16 vendor = 0, Uint16 product = 0);
    // Attaches a virtual plain joystick (not a gamepad).
    static SDL_JoystickID attach_joystick(const char* name, int axes, int buttons, int hats);
    // Detaches the virtual device with this instance id.
    static void detach(SDL_JoystickID id);
    static int device_index(SDL_JoystickID id);

    // Takes every pending event from SDL's queue and hands it to input_handle_event.
    static void pump();
    // Takes every pending event without handing it on (for tests that reorder them).
    static std::vector<SDL_Event> drain();

    static void push_key(SDL_Scancode scancode, bool down, bool repeat = false);
    static void tap_key(SDL_Scancode scancode);  // down and up, pumped
    static void push_focus_lost();

    // Device state of a virtual device, applied on the next pump().
    static void set_button(SDL_JoystickID id, int button, bool down);
    static void set_axis(SDL_JoystickID id, int axis, Sint16 value);
    static void set_hat(SDL_JoystickID id, Uint8 value);
    static void press(SDL_JoystickID id, int button);  // down, pump, up, pump

    // The binding lines of config.ini for the current Settings maps ("key.a=22\n...").
    static std::string binding_lines();
    static std::string config_path();
    static std::string read_config();  // empty when missing
    static const char* default_lines;  // the five scalar lines of the default record
};
