// Shared set-up of the controls' tests.
#include "input_fixture.h"

#include <cstdio>

#include "app/paths.h"
#include "app/settings.h"
#include "test_support.h"

namespace {

// SDL and the preferences folder live for the whole test process: pref_path() is cached on first use.
class SdlEnvironment : public ::testing::Environment {
public:
    // The preferences root is redirected before SDL starts, so no later call can cache the real
    // folder. A failed SDL_Init ends this method at the assert, and the hints are then not set.
    void SetUp() override {
        set_pref_root(root.path);
        ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER | SDL_INIT_VIDEO), 0) << SDL_GetError();
        input_set_hints();
    }
    void TearDown() override { SDL_Quit(); }
    // A member rather than a local in SetUp, so the object lives as long as the environment, which
    // googletest owns.
    TempDir root;
};

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new SdlEnvironment);

// Looks up a device that is already open and opens nothing itself, so there is nothing to close.
// It works only after pump() has handed over the added event. For a device that is not open it
// records a failure and returns null.
SDL_Joystick* handle(SDL_JoystickID id) {
    // The controls keep the device open; the tests use the same handle to move its inputs.
    SDL_Joystick* j = SDL_JoystickFromInstanceID(id);
    EXPECT_NE(j, nullptr) << "device " << id << " is not open";
    return j;
}

// An SDL device index shifts when an earlier device goes, so it is turned into the lasting
// instance id at once.
SDL_JoystickID attach(const SDL_VirtualJoystickDesc& desc) {
    int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    return SDL_JoystickGetDeviceInstanceID(index);
}

}  // namespace

const char* InputTest::default_lines = "filter=0\ntv_aspect=1\ninteger_scale=0\nfullscreen=0\nvolume=0.800\n";

// Besides googletest, the capture test calls this by hand before each of its cases. Attached
// devices therefore stay, and only settings, capture, request, held keys and config.ini are reset.
void InputTest::SetUp() {
    Settings = SettingsRecord{};
    rebind_cancel();
    // Called for its side effect: a request left over from an earlier case is taken and dropped.
    input_take_menu_request();
    held_scancodes.clear();
    std::remove(config_path().c_str());
    pump();
    input_poll_pad_mask(true);  // the game runs from the start of each case, nothing held
}

void InputTest::TearDown() {
    // Counting down keeps the remaining indices valid. Counting up over devices 0, 1 and 2 would
    // detach 0, then find the old 2 at index 1 and miss the old 1.
    for (int i = SDL_NumJoysticks() - 1; i >= 0; --i) {
        if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
    }
    // The maps checked below are emptied by handling the removal events, so these must be pumped
    // first.
    pump();
    EXPECT_TRUE(open_gamepads.empty());
    EXPECT_TRUE(open_joysticks.empty());
}

SDL_JoystickID InputTest::attach_gamepad(const char* name, Uint16 vendor, Uint16 product) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    // Indices 0 to 14, so SDL_CONTROLLER_BUTTON_DPAD_RIGHT (14) is the last one this device has.
    desc.nbuttons = 15;  // up to the D-pad, in SDL's gamepad button order
    desc.vendor_id = vendor;
    desc.product_id = product;
    desc.name = name;
    return attach(desc);
}

SDL_JoystickID InputTest::attach_joystick(const char* name, int axes, int buttons, int hats) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    // With this type SDL makes no gamepad mapping for the device, so it is reported as a plain
    // joystick only.
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = Uint16(axes);
    desc.nbuttons = Uint16(buttons);
    desc.nhats = Uint16(hats);
    desc.name = name;
    return attach(desc);
}

// SDL 2 detaches and classifies by index, so the id is searched for anew on each call.
int InputTest::device_index(SDL_JoystickID id) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
    }
    ADD_FAILURE() << "no device " << id;
    return -1;
}

void InputTest::detach(SDL_JoystickID id) { SDL_JoystickDetachVirtual(device_index(id)); }

void InputTest::pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) input_handle_event(e);
}

std::vector<SDL_Event> InputTest::drain() {
    std::vector<SDL_Event> events;
    SDL_Event e;
    while (SDL_PollEvent(&e)) events.push_back(e);
    return events;
}

// A pushed event does not change SDL's own keyboard state; only code that handles the event sees
// the key.
void InputTest::push_key(SDL_Scancode scancode, bool down, bool repeat) {
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    // SDL_PushEvent returns 1 when queued, 0 when filtered out and a negative value on error.
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void InputTest::tap_key(SDL_Scancode scancode) {
    push_key(scancode, true);
    push_key(scancode, false);
    pump();
}

void InputTest::push_focus_lost() {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void InputTest::set_button(SDL_JoystickID id, int button, bool down) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(handle(id), button, down ? SDL_PRESSED : SDL_RELEASED), 0) << SDL_GetError();
}

void InputTest::set_axis(SDL_JoystickID id, int axis, Sint16 value) {
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(handle(id), axis, value), 0) << SDL_GetError();
}

void InputTest::set_hat(SDL_JoystickID id, Uint8 value) {
    ASSERT_EQ(SDL_JoystickSetVirtualHat(handle(id), 0, value), 0) << SDL_GetError();
}

// The pump in the middle is needed because SDL samples a virtual device's state. A press and
// release set between two samples would leave no change to report.
void InputTest::press(SDL_JoystickID id, int button) {
    set_button(id, button, true);
    pump();
    set_button(id, button, false);
    pump();
    // On a plain joystick the same number is an ordinary button, so the wait applies to gamepads
    // only.
    if (button == SDL_CONTROLLER_BUTTON_GUIDE && SDL_IsGameController(device_index(id))) {
        // SDL holds back a Guide release that comes within 250 ms of its press, and drops further
        // presses until it has sent it.
        SDL_Delay(260);
        pump();
    }
}

// Groups come as key, pad, joy, and std::map sorts the actions by name inside each. Tests compare
// this text directly, so "key.b=40" has to stand before "key.start=29".
std::string InputTest::binding_lines() {
    std::string out;
    const std::pair<const char*, const std::map<std::string, int32_t>*> maps[] = {
        {"key.", &Settings.key}, {"pad.", &Settings.pad}, {"joy.", &Settings.joy}};
    for (const auto& m : maps) {
        for (const auto& entry : *m.second) out += m.first + entry.first + "=" + std::to_string(entry.second) + "\n";
    }
    return out;
}

std::string InputTest::config_path() { return pref_path() + "config.ini"; }

std::string InputTest::read_config() {
    std::vector<uint8_t> bytes = slurp(config_path());
    return std::string(bytes.begin(), bytes.end());
}
