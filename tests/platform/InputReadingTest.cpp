/*
 * Drives the input layer's keyboard, mouse and game-controller devices through injected window
 * events and a virtual controller, and checks what their state reads answer. The fixture makes one
 * window, shows it, waits until it is active and then creates the input object. Each test acquires
 * devices through Acquired, which records them so that TearDown releases them; TearDown also
 * detaches any virtual controller and releases the input object. Injected events reach a device
 * only after Pump takes them from the queue. Later tests check that a lost focus unacquires
 * devices, and that KeepInjectedInput makes the window ignore the display's focus and pointer
 * changes.
 */
#include "WindowFixture.h"

#include "platform/display/DisplayState.h"
#include "platform/injection/EventInjection.h"
#include "platform/input/InputDevices.h"
#include "platform/input/KeyCodes.h"
#include "platform/os/KeyState.h"
#include "platform/xtest/XDisplayDriver.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Platform;
using namespace Platform::Input;
using WindowTest::Packed;
using WindowTest::Pump;
using WindowTest::Seen;
using WindowTest::seen;

// One shown, active window and the input object; devices made here are released at the end.
class InputReading : public WindowTest::WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        m_window = Make();
        ShowWindow(m_window, SW_SHOW);
        // The server's focus event comes some time after the window shows, later on a loaded machine:
        // waited for as long as it takes (ctest's time limit ends a wait for a focus that never comes).
        for (Pump(); GetActiveWindow() != m_window; Pump())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(CreateInput(nullptr, InputVersion, &m_input), Ok);
    }

    void TearDown() override
    {
        // Reset in TearDown, so it runs even when an assertion ended the test early.
        KeepInjectedInput(false);
        for (Device* device : m_devices)
        {
            // Released in TearDown, after the test's last read, so an assertion that ends a test
            // early does not leave them held.
            device->Release();
        }
        // -1 means the test attached no virtual controller.
        if (m_virtual >= 0)
        {
            DetachVirtualController(m_virtual);
        }
        if (m_input != nullptr)
        {
            m_input->Release();
        }
        WindowFixture::TearDown();
    }

    // The device made, given its format and the engine's cooperative level, and acquired.
    Device* Acquired(const DeviceId& id, DataFormat format)
    {
        Device* device = nullptr;
        // On failure the device stays null and the caller's ASSERT_NE ends the test. Only a device
        // that was actually made is recorded for release.
        EXPECT_EQ(m_input->CreateDevice(id, &device), Ok);
        if (device == nullptr)
        {
            return nullptr;
        }
        m_devices.push_back(device);
        EXPECT_EQ(device->SetDataFormat(format), Ok);
        EXPECT_EQ(device->SetCooperativeLevel(m_window, CooperativeNonExclusive | CooperativeForeground), Ok);
        EXPECT_EQ(device->Acquire(), Ok);
        return device;
    }

    struct Keys
    {
        // One byte per key code, as the keyboard format is read; 0x80 means the key is down.
        std::uint8_t bytes[256];
    };
    static Keys Read(Device* keyboard)
    {
        // keys starts zeroed, so a failed read answers every key up.
        Keys keys{};
        EXPECT_EQ(keyboard->GetDeviceState(256, keys.bytes), Ok);
        return keys;
    }

    WindowHandle m_window = nullptr;
    InputObject* m_input = nullptr;
    std::vector<Device*> m_devices;
    int m_virtual = -1;
};

TEST_F(InputReading, KeyboardBytesChangeWhenTheKeyMessagesAreTaken)
{
    Device* keyboard = Acquired(SystemKeyboard, DataFormat::Keyboard);
    ASSERT_NE(keyboard, nullptr);
    // Injected events only queue. The device state changes when Pump takes them, as the next two
    // reads show.
    InjectKey(m_window, "Return", true);
    InjectKey(m_window, "Keypad Enter", true);
    InjectKey(m_window, "Right Alt", true);
    EXPECT_EQ(Read(keyboard).bytes[KeyReturn], 0) << "not taken from the queue yet";
    Pump();
    Keys keys = Read(keyboard);
    EXPECT_EQ(keys.bytes[KeyReturn], 0x80);
    EXPECT_EQ(keys.bytes[KeyNumpadEnter], 0x80);
    EXPECT_EQ(keys.bytes[KeyRightAlt], 0x80);
    // Right Alt makes GetKeyState report Control down, yet the keyboard device's byte for left
    // Control stays 0.
    EXPECT_EQ(keys.bytes[KeyLeftControl], 0) << "AltGr holds Control for GetKeyState only";
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    EXPECT_LT(GetKeyState(VK_MENU), 0);

    // A repeat of a key that is down keeps it down; the other two keys go up.
    InjectKey(m_window, "Return", true, true); // automatic repeat
    InjectKey(m_window, "Keypad Enter", false);
    InjectKey(m_window, "Right Alt", false);
    Pump();
    keys = Read(keyboard);
    EXPECT_EQ(keys.bytes[KeyReturn], 0x80);
    EXPECT_EQ(keys.bytes[KeyNumpadEnter], 0);
    EXPECT_EQ(keys.bytes[KeyRightAlt], 0);
    InjectKey(m_window, "Return", false);
    Pump();
    EXPECT_EQ(Read(keyboard).bytes[KeyReturn], 0);

    std::uint8_t small[16];
    // A buffer smaller than the 256 key bytes is refused.
    EXPECT_EQ(keyboard->GetDeviceState(sizeof(small), small), InvalidArg);
}

// A frame reads the keyboard once; a binding fires on a read that finds the key down after one that
// found it up. Between reads the keys go down and up as listed: a tap shorter than a frame still fires
// once, a held key once, and no press fires twice.
TEST_F(InputReading, EveryPressBetweenTwoReadsIsReadAsDownOnce)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> frames; // per frame the key events before its read: 'd' down, 'u' up
        int downs;                       // reads that find the key down after an up one
        bool downAtTheEnd;               // the last read
    };
    // Trace of "two taps in one frame": d, u, d, u are injected before one Pump. That read still
    // finds Escape down, since it was pressed after the last read, so downs becomes 1. The next
    // read finds it up, giving 1 down and ending with the key up.
    const Case cases[] = {
        {"tap between two frames", {"du", "", ""}, 1, false},
        {"held over three frames", {"d", "", "", "u", ""}, 1, false},
        {"two taps in one frame", {"dudu", "", ""}, 1, false},
        {"a tap, then a frame, then a tap", {"du", "", "du", ""}, 2, false},
        {"down and still held", {"d", "", ""}, 1, true},
        {"nothing", {"", ""}, 0, false},
    };
    Device* keyboard = Acquired(SystemKeyboard, DataFormat::Keyboard);
    ASSERT_NE(keyboard, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case must start with Escape up; a case that ends with the key down releases it at
        // the end of its loop.
        bool last = (Read(keyboard).bytes[KeyEscape] & 0x80) != 0;
        ASSERT_FALSE(last);
        int downs = 0;
        for (const std::string& frame : c.frames)
        {
            for (char event : frame)
            {
                InjectKey(m_window, "Escape", event == 'd');
            }
            Pump();
            const bool now = (Read(keyboard).bytes[KeyEscape] & 0x80) != 0;
            // Counts only changes from up to down between successive reads, as a binding would.
            downs += now && !last ? 1 : 0;
            last = now;
        }
        EXPECT_EQ(downs, c.downs);
        EXPECT_EQ(last, c.downAtTheEnd);
        // A key left down is released and read, so the next case starts with it up.
        if (last)
        {
            InjectKey(m_window, "Escape", false);
            Pump();
            Read(keyboard);
        }
    }
}

TEST_F(InputReading, LockTogglesStartFromTheSystemsWhenTheWindowGainsTheFocus)
{
    // Caps Lock and Num Lock are set opposite to each other in each round. Losing and then
    // regaining the focus makes the window take the system's toggles, which the low bit of
    // GetKeyState reports.
    for (bool caps : {true, false, true})
    {
        SCOPED_TRACE(caps ? "Caps Lock on" : "Caps Lock off");
        ASSERT_TRUE(InjectLockState(caps, !caps, false));
        InjectFocus(m_window, false);
        InjectFocus(m_window, true);
        Pump();
        EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, caps ? 1 : 0);
        EXPECT_EQ(GetKeyState(VK_NUMLOCK) & 1, caps ? 0 : 1);
    }
    // Both locks are switched off so the display is not left with a lock on.
    InjectLockState(false, false, false);
}

TEST_F(InputReading, MouseMovementAccumulatesWhileAcquiredAndAReadHandsItOver)
{
    InjectMouseMove(m_window, 10, 10, 50, 50); // before the device is acquired: not collected
    Pump();
    Device* mouse = Acquired(SystemMouse, DataFormat::Mouse);
    ASSERT_NE(mouse, nullptr);
    DeviceCaps caps;
    // GetCapabilities checks the size field first, so a record whose size is unset is refused.
    EXPECT_EQ(mouse->GetCapabilities(&caps), InvalidArg) << "size field not set";
    caps.size = DeviceCapsSize;
    ASSERT_EQ(mouse->GetCapabilities(&caps), Ok);
    EXPECT_EQ(caps.axes, 3u);
    EXPECT_EQ(caps.buttons, 5u);
    // Polling the mouse answers NoEffect, not Ok.
    EXPECT_EQ(mouse->Poll(), NoEffect);

    InjectMouseMove(m_window, 15, 7, 5, -3);
    InjectMouseMove(m_window, 17, 6, 2, -1);
    InjectMouseWheel(m_window, 1, 17, 6);
    InjectMouseWheel(m_window, 1, 17, 6);
    InjectMouseButton(m_window, InjectedButton::Right, true, 17, 6);
    Pump();
    MouseState state;
    // The movement since the device was acquired is summed: x is 5 + 2 = 7 and y is -3 - 1 = -4.
    // Two wheel steps of 1 give 240, which is 120 each. Only the right button, at index 1, is
    // down.
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), Ok);
    EXPECT_EQ(state.x, 7);
    EXPECT_EQ(state.y, -4);
    EXPECT_EQ(state.wheel, 240);
    EXPECT_EQ(state.buttons[0], 0);
    EXPECT_EQ(state.buttons[1], 0x80);
    EXPECT_EQ(state.buttons[2], 0);

    InjectMouseButton(m_window, InjectedButton::Right, false, 17, 6);
    InjectMouseButton(m_window, InjectedButton::Middle, true, 17, 6);
    Pump();
    // The previous read handed the movement over, so x, y and the wheel read 0 even though nothing
    // moved back. The buttons give their present state: right is up and middle, at index 2, is
    // down.
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), Ok);
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.y, 0);
    EXPECT_EQ(state.wheel, 0);
    EXPECT_EQ(state.buttons[1], 0);
    EXPECT_EQ(state.buttons[2], 0x80);
    // Middle is released so that no button stays down after the test.
    InjectMouseButton(m_window, InjectedButton::Middle, false, 17, 6);
    Pump();
}

bool CountObject(const ObjectInstance& object, void* context)
{
    auto* types = static_cast<std::vector<std::uint32_t>*>(context);
    types->push_back(object.type);
    // Goes on until 100 objects have been seen, so all six axes are counted.
    return types->size() < 100;
}

bool StopAfterTwo(const ObjectInstance&, void* context)
{
    // The first call leaves the counter at 1, and 1 < 2, so enumeration goes on. The second call
    // leaves it at 2, and 2 < 2 is false, so enumeration stops with the counter at 2.
    return ++*static_cast<int*>(context) < 2;
}

bool FindByName(const DeviceInstance& instance, void* context)
{
    auto* found = static_cast<std::pair<std::string, DeviceId>*>(context);
    found->first = instance.name != nullptr ? instance.name : "";
    found->second = instance.instance;
    return true; // the last one attached is ours
}

TEST_F(InputReading, AVirtualControllerReportsItsAxesButtonsAndHat)
{
    // 6 axes, 12 buttons and one hat, which the capability counts below must match.
    m_virtual = AttachVirtualController(6, 12, 1);
    ASSERT_GE(m_virtual, 0);
    std::pair<std::string, DeviceId> found;
    // FindByName overwrites its result on every call, so it keeps the last attached controller's
    // name and id.
    ASSERT_EQ(m_input->EnumDevices(DeviceClassGameController, &FindByName, &found, EnumAttachedOnly), Ok);
    Device* pad = Acquired(found.second, DataFormat::Joystick);
    ASSERT_NE(pad, nullptr);

    DeviceCaps caps;
    caps.size = DeviceCapsSize;
    ASSERT_EQ(pad->GetCapabilities(&caps), Ok);
    EXPECT_EQ(caps.axes, 6u);
    EXPECT_EQ(caps.buttons, 12u);
    EXPECT_EQ(caps.povs, 1u);
    DeviceInstanceRecord info;
    EXPECT_EQ(pad->GetDeviceInfo(&info), InvalidArg) << "size field not set";
    info.size = DeviceInstanceRecordSize;
    ASSERT_EQ(pad->GetDeviceInfo(&info), Ok);
    EXPECT_EQ(std::string(info.productName), found.first);
    EXPECT_EQ(std::string(info.instanceName), found.first);

    std::vector<std::uint32_t> types;
    ASSERT_EQ(pad->EnumObjects(&CountObject, &types, ObjectAxis), Ok);
    ASSERT_EQ(types.size(), 6u);
    for (std::uint32_t axis = 0; axis < 6; ++axis)
    {
        // Axis i answers the type word built from ObjectAbsoluteAxis and i.
        EXPECT_EQ(types[axis], ObjectTypeWord(ObjectAbsoluteAxis, axis));
    }
    int calls = 0;
    pad->EnumObjects(&StopAfterTwo, &calls, ObjectAxis);
    EXPECT_EQ(calls, 2);

    for (std::uint32_t axis = 0; axis < 5; ++axis) // axis 5 keeps the default range 0 .. 65535
    {
        // Axes 0 to 4 take the range -129 to 128. Below, axis number 6 lies past the six axes and
        // is refused.
        EXPECT_EQ(pad->SetProperty(Property::Range, PropertyRange{types[axis], PropertyById, -129, 128}), Ok);
    }
    EXPECT_EQ(pad->SetProperty(Property::Range,
                               PropertyRange{ObjectTypeWord(ObjectAbsoluteAxis, 6), PropertyById, -129, 128}),
              InvalidArg);

    // The raw values map onto each axis's range: -32768 to the low end, -129, and 32767 to the
    // high end, 128. Axis 5, read as rz, keeps its default range, so 32767 reads as 65535.
    ASSERT_TRUE(SetVirtualControllerAxis(m_virtual, 0, -32768));
    ASSERT_TRUE(SetVirtualControllerAxis(m_virtual, 1, 0));
    ASSERT_TRUE(SetVirtualControllerAxis(m_virtual, 2, 32767));
    ASSERT_TRUE(SetVirtualControllerAxis(m_virtual, 5, 32767));
    ASSERT_TRUE(SetVirtualControllerButton(m_virtual, 4, true));
    ASSERT_TRUE(SetVirtualControllerHat(m_virtual, 0, 2)); // right
    // Polling the controller also answers NoEffect.
    EXPECT_EQ(pad->Poll(), NoEffect);
    JoystickState state;
    ASSERT_EQ(pad->GetDeviceState(sizeof(state), &state), Ok);
    EXPECT_EQ(state.x, -129);
    EXPECT_EQ(state.y, 0);
    EXPECT_EQ(state.z, 128);
    EXPECT_EQ(state.rz, 65535);
    EXPECT_EQ(state.sliders[0], 0) << "no such axis";
    EXPECT_EQ(state.buttons[4], 0x80);
    EXPECT_EQ(state.buttons[3], 0);
    // Hat positions read in hundredths of a degree, so right is 9000. The second hat slot, which
    // this controller lacks, reads PovCentred.
    EXPECT_EQ(state.povs[0], 9000u);
    EXPECT_EQ(state.povs[1], PovCentred);

    // Down and left together read 22500, that is, 225 degrees.
    ASSERT_TRUE(SetVirtualControllerHat(m_virtual, 0, 4 | 8)); // down and left
    pad->Poll();
    ASSERT_EQ(pad->GetDeviceState(sizeof(state), &state), Ok);
    EXPECT_EQ(state.povs[0], 22500u);
}

TEST_F(InputReading, AFocusLossLosesTheDevicesUntilTheWindowIsActiveAgain)
{
    Device* keyboard = Acquired(SystemKeyboard, DataFormat::Keyboard);
    Device* mouse = Acquired(SystemMouse, DataFormat::Mouse);
    ASSERT_NE(keyboard, nullptr);
    ASSERT_NE(mouse, nullptr);
    InjectFocus(m_window, false);
    Pump();
    std::uint8_t keys[256];
    // After the focus is lost, the first read reports InputLost and later reads report
    // NotAcquired. Acquiring while the window is inactive answers OtherHasPriority.
    EXPECT_EQ(keyboard->GetDeviceState(256, keys), InputLost);
    EXPECT_EQ(keyboard->GetDeviceState(256, keys), NotAcquired);
    EXPECT_EQ(mouse->Poll(), InputLost);
    EXPECT_EQ(mouse->Poll(), NotAcquired);
    EXPECT_EQ(keyboard->Acquire(), OtherHasPriority);
    // Only a non-negative answer is required from Unacquire here.
    EXPECT_GE(keyboard->Unacquire(), 0);

    InjectFocus(m_window, true);
    Pump();
    // Once the window is active again, Acquire succeeds and reads work.
    EXPECT_EQ(keyboard->Acquire(), Ok);
    EXPECT_EQ(keyboard->GetDeviceState(256, keys), Ok);
}

TEST_F(InputReading, AWindowThatKeepsItsInjectedFocusLosesNothingWhenTheDisplayFocusesAnotherProgram)
{
    Device* keyboard = Acquired(SystemKeyboard, DataFormat::Keyboard);
    ASSERT_NE(keyboard, nullptr);
    std::uint8_t keys[256];
    Gfx::ForeignWindow other;
    ASSERT_TRUE(other.IsOpen());
    // Pumped until the display's focus events for both windows have been read and converted.
    const auto toOther = [&] {
        // The other window takes the display's focus, and pumping goes on until both windows'
        // focus events have been read and converted.
        other.TakeDisplayFocus();
        for (Pump(); !other.HasDisplayFocus() || Gfx::HasDisplayFocus(m_window); Pump())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Pump();
    };

    KeepInjectedInput(true);
    toOther();
    // While injected input is kept, the display focusing another program leaves the window active
    // and the keyboard acquired.
    EXPECT_EQ(GetActiveWindow(), m_window);
    EXPECT_EQ(keyboard->GetDeviceState(256, keys), Ok);
    InjectFocus(m_window, false);
    Pump();
    EXPECT_EQ(GetActiveWindow(), nullptr) << "an injected focus still counts";
    InjectFocus(m_window, true);
    Pump();

    // Not kept: the display's focus counts again.
    Gfx::GiveDisplayFocus(m_window);
    // Waits until the display has focused this window again, before keeping is turned off.
    for (Pump(); !Gfx::HasDisplayFocus(m_window); Pump())
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    KeepInjectedInput(false);
    toOther();
    EXPECT_EQ(GetActiveWindow(), nullptr);
    // Without keeping, the display's focus change makes the window inactive, and the next read
    // reports InputLost.
    EXPECT_EQ(keyboard->GetDeviceState(256, keys), InputLost);
}

TEST_F(InputReading, AWindowThatKeepsItsInjectedInputTakesNoMouseMoveOfTheDisplays)
{
    std::string error;
    std::unique_ptr<XTest::XDisplayDriver> driver = XTest::XDisplayDriver::Connect(error);
    ASSERT_NE(driver, nullptr) << error;
    XTest::TopLevelWindow shown;
    // Tries again, with Pump between tries, until the display shows the window titled test.
    while (!driver->FindWindow("test", 0.5, shown))
    {
        Pump();
    }
    // The display's pointer moved over the window, as another program's window shown or closed under it
    // moves it to the program's eyes.
    const auto displayMove = [&](int x, int y) {
        // Moves the display's own pointer to a point given relative to the window's position, then
        // syncs with the display so the move is sent.
        driver->MovePointer(shown.x + x, shown.y + y);
        driver->Sync();
    };
    const auto moves = [] { return SeenOf({WM_MOUSEMOVE}); };

    // Not kept: the display's move comes through, where the display put the pointer (waited for as long
    // as it takes; ctest's time limit ends a wait that never ends).
    seen.clear();
    displayMove(40, 30);
    for (Pump(); moves().empty(); Pump())
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The display's move arrives with coordinates relative to the window: (40, 30).
    EXPECT_EQ(moves(), (std::vector<Seen>{{m_window, WM_MOUSEMOVE, 0, Packed(40, 30)}}));

    // Kept: the display's pointer moves elsewhere between the injected press and release, and the window
    // sees only what was injected, the release where the press was.
    KeepInjectedInput(true);
    seen.clear();
    InjectMouseMove(m_window, 7, 9);
    InjectMouseButton(m_window, InjectedButton::Left, true, 7, 9);
    Pump();
    displayMove(90, 70);
    // Half a second of pumping gives the display's move time to arrive, so its absence shows it
    // was ignored, not merely late.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (Pump(); std::chrono::steady_clock::now() < until; Pump())
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    InjectMouseButton(m_window, InjectedButton::Left, false, 7, 9);
    Pump();
    // Only the injected move, press and release are seen, all at (7, 9); the display's move to
    // (90, 70) never reaches the window.
    EXPECT_EQ(SeenOf({WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}),
              (std::vector<Seen>{{m_window, WM_MOUSEMOVE, 0, Packed(7, 9)},
                                 {m_window, WM_LBUTTONDOWN, MK_LBUTTON, Packed(7, 9)},
                                 {m_window, WM_LBUTTONUP, 0, Packed(7, 9)}}));
}

} // namespace
