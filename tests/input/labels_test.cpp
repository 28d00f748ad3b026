// Labels of keys, controller buttons and controllers, in the language this process runs in
// (ctest runs these once under a Portuguese and once under an English locale).
#include <string>

#include "app/lang.h"
#include "app/settings.h"
#include "input_fixture.h"

using Labels = InputTest;

namespace {

// An expected label in both languages. The column is picked when get() is called, so one table
// serves both locale runs.
struct Text {
    const char* pt;
    const char* en;
    std::string get() const { return lang_is_portuguese() ? pt : en; }
};

// For labels that do not depend on the language.
Text same(const char* both) { return {both, both}; }

// Vendor and product ids that SDL knows the controller type of.
constexpr Uint16 xbox_vendor = 0x045e, xbox360_product = 0x028e;
constexpr Uint16 sony_vendor = 0x054c, ps4_product = 0x09cc;
constexpr Uint16 nintendo_vendor = 0x057e, switch_pro_product = 0x2009;

}  // namespace

TEST_F(Labels, KeyboardLabels) {
    // The locale that ctest sets decides the language, so both columns get checked.
    const char* lang = SDL_getenv("LANG");
    // Only the first two letters count, so "pt_BR.UTF-8" matches.
    const bool pt_locale = lang && SDL_strncmp(lang, "pt", 2) == 0;
    const bool en_locale = lang && SDL_strncmp(lang, "en", 2) == 0;
    // With LANG unset or set to another language there is nothing to compare against. The labels
    // below are then checked only in the language the program reports.
    if (pt_locale || en_locale) {
        EXPECT_EQ(lang_is_portuguese(), pt_locale);
    }
    struct Case {
        const char* action;
        int32_t scancode;  // saved in key.<action>; -100 keeps the default
        Text label;
    };
    // The first eight rows check the default key of each action, the rest rebind "a". Of the
    // numbers without a name, 300 lies within SDL's 512 scancodes, while -5 and 100000 lie
    // outside, so both the unnamed and the out-of-range path are covered.
    const Case cases[] = {
        {"up", -100, same("\xE2\x86\x91")},
        {"down", -100, same("\xE2\x86\x93")},
        {"left", -100, same("\xE2\x86\x90")},
        {"right", -100, same("\xE2\x86\x92")},
        {"b", -100, same("Z")},
        {"a", -100, same("X")},
        {"select", -100, {"Shift dir.", "Right Shift"}},
        {"start", -100, same("Enter")},
        {"a", SDL_SCANCODE_SPACE, {"Espa\xC3\xA7o", "Space"}},
        {"a", SDL_SCANCODE_LCTRL, {"Ctrl esq.", "Left Ctrl"}},
        {"a", SDL_SCANCODE_LSHIFT, {"Shift esq.", "Left Shift"}},
        {"a", SDL_SCANCODE_RCTRL, {"Ctrl dir.", "Right Ctrl"}},
        {"a", SDL_SCANCODE_A, same("A")},
        {"a", SDL_SCANCODE_F11, same("F11")},
        {"a", SDL_SCANCODE_F19, same("F19")},  // a scancode name where the keyboard maps no key
        {"a", 0, same("?")},                   // neither a key name nor a scancode name
        {"a", 1, same("?")},
        {"a", 300, same("?")},
        {"a", -5, same("?")},
        {"a", 100000, same("?")},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        // An action missing from the map falls back to its default key, which the -100 rows rely
        // on.
        Settings.key.clear();
        if (cases[i].scancode != -100) Settings.key[cases[i].action] = cases[i].scancode;
        // Turns the name into the action number the label function takes, such as 4 for "b" and 5
        // for "a". The search has no end test, so a name used in the table must exist in
        // action_names.
        int action = 0;
        while (std::string(action_names[action]) != cases[i].action) ++action;
        EXPECT_EQ(key_binding_label(action), cases[i].label.get());
    }
}

TEST_F(Labels, ControllerLabelsFollowTheConnectedDevices) {
    // Which devices are attached for a row. In the two mixed gamepad setups the order in the name
    // is the order of attaching, and so the order of the instance ids.
    enum Setup { nothing, standard, xbox, playstation, nintendo, ps_then_xbox, xbox_then_ps, joystick, both };
    struct Case {
        Setup setup;
        Text b, a, select, start, up;  // the labels of the default bindings
    };
    // With no device connected there is no controller type to go by, so the label carries both
    // names of the button.
    const Text south_text = same("A / \xC3\x97"), east_text = same("B / \xE2\x97\x8B");
    const Text view = same("View / Share"), menu = same("Menu / Options");
    const Text dpad_up = {"Direcional \xE2\x86\x91", "D-pad \xE2\x86\x91"};
    const Text cross = same("\xC3\x97"), circle = same("\xE2\x97\x8B");
    // The default bindings are positions: "b" is SDL's A, the bottom button, and "a" is SDL's B,
    // the right one. A Nintendo pad has these two letters the other way round, so its row expects
    // "B" for b and "A" for a. A plain joystick shows the saved 1-based numbers instead.
    const Case cases[] = {
        {nothing, south_text, east_text, view, menu, dpad_up},
        {standard, same("A"), same("B"), view, menu, dpad_up},
        {xbox, same("A"), same("B"), view, menu, dpad_up},
        {playstation, cross, circle, view, menu, dpad_up},
        {nintendo, same("B"), same("A"), view, menu, dpad_up},
        {ps_then_xbox, cross, circle, view, menu, dpad_up},  // the lower instance id decides
        {xbox_then_ps, same("A"), same("B"), view, menu, dpad_up},
        {joystick, {"Bot\xC3\xA3o 2", "Button 2"}, {"Bot\xC3\xA3o 3", "Button 3"}, {"Bot\xC3\xA3o 9", "Button 9"},
         {"Bot\xC3\xA3o 10", "Button 10"}, {"Direcional", "D-pad"}},
        {both, same("A"), same("B"), view, menu, dpad_up},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const Case& c = cases[i];
        switch (c.setup) {
        case nothing: break;
        case standard: attach_gamepad("Virtual"); break;
        case xbox: attach_gamepad("Xbox", xbox_vendor, xbox360_product); break;
        case playstation: attach_gamepad("PS", sony_vendor, ps4_product); break;
        case nintendo: attach_gamepad("Switch", nintendo_vendor, switch_pro_product); break;
        case ps_then_xbox:
            attach_gamepad("PS", sony_vendor, ps4_product);
            attach_gamepad("Xbox", xbox_vendor, xbox360_product);
            break;
        case xbox_then_ps:
            attach_gamepad("Xbox", xbox_vendor, xbox360_product);
            attach_gamepad("PS", sony_vendor, ps4_product);
            break;
        case joystick: attach_joystick("Stick", 2, 12, 1); break;
        // The joystick is attached first and gets the lower id, yet the row expects gamepad
        // labels: a gamepad goes before a joystick whatever the order.
        case both:
            attach_joystick("Stick", 2, 12, 1);
            attach_gamepad("Pad");
            break;
        }
        // The labels depend on open devices, and a device is opened only when its added event is
        // handled.
        pump();
        // Actions 4, 5, 6, 7 and 0 are b, a, select, start and up.
        EXPECT_EQ(pad_binding_label(4), c.b.get());
        EXPECT_EQ(pad_binding_label(5), c.a.get());
        EXPECT_EQ(pad_binding_label(6), c.select.get());
        EXPECT_EQ(pad_binding_label(7), c.start.get());
        EXPECT_EQ(pad_binding_label(0), c.up.get());
        // Detaches this row's devices before the next row. Otherwise the pad of the "standard" row
        // would keep the lowest id and decide the labels of the rows after it.
        TearDown();
    }
}

TEST_F(Labels, ControllerLabelsOfOtherBindings) {
    struct Case {
        // False leaves nothing connected, which is why the pad rows expect the combined names such
        // as "LB / L1".
        bool joystick_only;
        const char* map;  // "pad" or "joy"
        int32_t value;    // bound to "b"
        Text label;
    };
    // For joysticks 0 and below mean no button. The value 17 still gets a number although the
    // stick has 12 buttons, so the label does not depend on the device's button count.
    const Case cases[] = {
        {false, "pad", SDL_CONTROLLER_BUTTON_GUIDE, same("guide")},  // SDL's own name
        {false, "pad", -1, same("?")},
        {false, "pad", 99, same("?")},
        {false, "pad", SDL_CONTROLLER_BUTTON_MISC1, same("misc1")},
        {false, "pad", SDL_CONTROLLER_BUTTON_Y, same("Y / \xE2\x96\xB3")},
        {false, "pad", SDL_CONTROLLER_BUTTON_X, same("X / \xE2\x96\xA1")},
        {false, "pad", SDL_CONTROLLER_BUTTON_LEFTSTICK, same("L3")},
        {false, "pad", SDL_CONTROLLER_BUTTON_RIGHTSTICK, same("R3")},
        {false, "pad", SDL_CONTROLLER_BUTTON_LEFTSHOULDER, same("LB / L1")},
        {false, "pad", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, same("RB / R1")},
        {false, "pad", SDL_CONTROLLER_BUTTON_DPAD_LEFT, {"Direcional \xE2\x86\x90", "D-pad \xE2\x86\x90"}},
        {true, "joy", 0, same("\xE2\x80\x94")},
        {true, "joy", -1, same("\xE2\x80\x94")},
        {true, "joy", 17, {"Bot\xC3\xA3o 17", "Button 17"}},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const Case& c = cases[i];
        // Clears both maps, so a "b" saved by an earlier row cannot affect this one.
        Settings = SettingsRecord{};
        (std::string(c.map) == "pad" ? Settings.pad : Settings.joy)["b"] = c.value;
        if (c.joystick_only) attach_joystick("Stick", 2, 12, 1);
        pump();
        EXPECT_EQ(pad_binding_label(4), c.label.get());
        TearDown();
    }
}

TEST_F(Labels, ControllerNamesGamepadsFirstInIdOrder) {
    EXPECT_EQ(connected_controller_names(), "");
    attach_joystick("Stick", 2, 12, 1);
    pump();
    EXPECT_EQ(connected_controller_names(), "Stick");
    // "Pad two" is attached first, so sorting by name would give a different result from sorting
    // by id. The stick has the lowest id of the three and still comes last.
    attach_gamepad("Pad two");
    attach_gamepad("Pad one");
    pump();
    EXPECT_EQ(connected_controller_names(), "Pad two + Pad one + Stick");
}
