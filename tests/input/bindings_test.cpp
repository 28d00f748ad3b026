// Bindings: defaults and look-ups, rebinding with swap, restoring the defaults, the capture state.
#include <map>
#include <string>

#include "app/settings.h"
#include "input_fixture.h"

using Bindings = InputTest;

namespace {

using Map = std::map<std::string, int32_t>;

}  // namespace

TEST_F(Bindings, WithoutBindingLinesEveryLookupGivesTheDefaults) {
    spit(config_path(), "filter=1\nvolume=0.5\n");
    settings_load(Settings);
    const int32_t keys[] = {82, 81, 80, 79, 29, 27, 229, 40};
    const int32_t pads[] = {11, 12, 13, 14, 0, 1, 4, 6};
    const int32_t joys[] = {-1, -1, -1, -1, 2, 3, 9, 10};
    const int32_t bits[] = {0x10, 0x20, 0x40, 0x80, 0x01, 0x100, 0x04, 0x08};
    for (int a = 0; a < action_count; ++a) {
        EXPECT_EQ(key_binding(a), keys[a]) << "action " << a;
        EXPECT_EQ(pad_binding(a), pads[a]) << "action " << a;
        EXPECT_EQ(joy_binding(a), joys[a]) << "action " << a;
        EXPECT_EQ(1 << action_retro_id(a), bits[a]) << "action " << a;
        EXPECT_EQ(action_is_direction(a), a < 4) << "action " << a;
    }
}

TEST_F(Bindings, RebindingSwapsWithEveryOtherActionHoldingTheValue) {
    enum Device { key, pad, joy };
    struct Case {
        Device device;
        Map before;  // the device's saved entries
        int action;
        int32_t value;
        const char* lines;  // binding lines of config.ini afterwards
    };
    const Case cases[] = {
        {key, {}, 4, 82, "key.b=82\nkey.up=29\n"},             // b to the Up arrow: up takes Z
        {key, {}, 5, 29, "key.a=29\nkey.b=27\n"},              // a to Z: b takes X
        {pad, {}, 6, 0, "pad.b=4\npad.select=0\n"},            // select to SOUTH: b takes BACK
        {joy, {}, 7, 2, "joy.b=10\njoy.start=2\n"},            // start to joystick button 1
        {key, {}, 5, 22, "key.a=22\n"},                        // a value no other action holds
        {key, {}, 5, 27, "key.a=27\n"},                        // its own value: an explicit entry
        {key, {{"up", 29}}, 5, 29, "key.a=29\nkey.b=27\nkey.up=27\n"},  // two others hold Z
        {pad, {{"start", 6}}, 4, 1, "pad.a=0\npad.b=1\npad.start=6\n"},  // explicit default kept
        {joy, {{"a", 9}}, 6, 9, "joy.a=9\njoy.select=9\n"},   // select's own value held by a too
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const Case& c = cases[i];
        Settings = SettingsRecord{};
        Map* maps[] = {&Settings.key, &Settings.pad, &Settings.joy};
        const BindingLookup lookups[] = {key_binding, pad_binding, joy_binding};
        *maps[c.device] = c.before;
        rebind_begin(c.action, c.device != key);
        bind_action(*maps[c.device], c.action, c.value, lookups[c.device]);
        int32_t action = 0;
        bool controller = false;
        EXPECT_FALSE(rebind_state(action, controller));
        EXPECT_EQ(action, -1);
        EXPECT_EQ(binding_lines(), c.lines);
        EXPECT_EQ(read_config(), std::string(default_lines) + c.lines);
    }
}

TEST_F(Bindings, RestoringTheDefaultsEmptiesTheMapsAndLeavesTheCapture) {
    spit(config_path(), "key.a=22\nkey.UP=3\npad.b=2\njoy.start=1\njoy.=5\n");
    settings_load(Settings);
    ASSERT_EQ(binding_lines(), "key.UP=3\nkey.a=22\npad.b=2\njoy.=5\njoy.start=1\n");
    rebind_begin(3, false);
    bindings_reset_defaults();
    EXPECT_EQ(read_config(), default_lines);
    EXPECT_EQ(key_binding(5), 27);
    EXPECT_EQ(pad_binding(4), 0);
    EXPECT_EQ(joy_binding(7), 10);
    int32_t action = -1;
    bool controller = true;
    EXPECT_TRUE(rebind_state(action, controller));
    EXPECT_EQ(action, 3);
    EXPECT_FALSE(controller);
}

TEST_F(Bindings, CaptureStateFollowsBeginAndCancel) {
    struct Step {
        int begin;  // action to begin, or -1 for a cancel
        bool controller;
        bool active;
        int32_t action;
        bool flag;
    };
    const Step steps[] = {
        {-1, false, false, -1, false},  // cancel without a capture changes nothing
        {5, true, true, 5, true},
        {2, false, true, 2, false},     // a second begin replaces action and flag
        {7, true, true, 7, true},
        {-1, false, false, -1, true},   // the flag keeps its last value
        {-1, false, false, -1, true},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        if (steps[i].begin >= 0) rebind_begin(steps[i].begin, steps[i].controller);
        else rebind_cancel();
        int32_t action = 99;
        bool flag = !steps[i].flag;
        EXPECT_EQ(rebind_state(action, flag), steps[i].active);
        EXPECT_EQ(action, steps[i].action);
        EXPECT_EQ(flag, steps[i].flag);
    }
    EXPECT_FALSE(file_exists(config_path()));  // nothing here saves
}
