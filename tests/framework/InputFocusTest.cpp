/*
 * Checks the keyboard wrapper over a platform keyboard device across a focus loss, handled as the
 * engine does it: unacquire on deactivation, acquire on activation. While the device is unacquired
 * every key reads up with no held time. A key that is still down when the device is acquired again
 * counts as a new press.
 */
#include "framework/InputDevices.h"

#include "platform/injection/EventInjection.h"
#include "platform/input/KeyCodes.h"
#include "tests/platform/WindowFixture.h"

namespace
{

using namespace Platform;
using namespace Platform::Input;
using WindowTest::Pump;

class InputFocus : public WindowTest::WindowFixture
{
};

// The keyboard wrapper on the platform's keyboard device, with the window deactivated and activated
// again as the engine handles it (unacquire on deactivation, acquire on activation).
TEST_F(InputFocus, KeysReadUpWhileTheWindowIsInactiveAndAKeyStillHeldCountsAsPressedAgain)
{
    WindowHandle window = Make();
    ShowWindow(window, SW_SHOW);
    Pump();
    InputObject* input = nullptr;
    ASSERT_EQ(CreateInput(nullptr, InputVersion, &input), Ok);
    Device* device = nullptr;
    ASSERT_EQ(input->CreateDevice(SystemKeyboard, &device), Ok);
    ASSERT_EQ(device->SetDataFormat(DataFormat::Keyboard), Ok);
    ASSERT_EQ(device->SetCooperativeLevel(window, CooperativeNonExclusive | CooperativeForeground), Ok);
    ASSERT_EQ(device->Acquire(), Ok);
    {
        GameLib::CKeyboardDevice keyboard(device);
        InjectKey(window, "Right", true);
        InjectKey(window, "Left", true);
        Pump();
        // Held time adds each poll's elapsed time while the key stays down, so two polls of 0.1
        // give 0.2.
        keyboard.Poll(0.1f);
        keyboard.Poll(0.1f);
        ASSERT_TRUE(keyboard.IsKeyDown(KeyRight));
        EXPECT_FLOAT_EQ(keyboard.GetHeldTime(KeyRight), 0.2f);

        InjectFocus(window, false);
        Pump();
        device->Unacquire();
        InjectKey(window, "Left", false); // released while the window is inactive
        Pump();
        // Two polls, so the keys read up on every frame without the device and not only on the
        // first one.
        for (int frame = 0; frame < 2; ++frame)
        {
            keyboard.Poll(0.1f);
            EXPECT_FALSE(keyboard.IsAnyKeyDown());
            EXPECT_EQ(keyboard.GetHeldTime(KeyRight), 0.0f);
        }

        InjectFocus(window, true);
        Pump();
        ASSERT_EQ(device->Acquire(), Ok);
        keyboard.Poll(0.1f);
        EXPECT_TRUE(keyboard.WasKeyPressed(KeyRight));
        EXPECT_FALSE(keyboard.IsKeyDown(KeyLeft));
        // The held time starts again from this poll's 0.1 instead of going on from 0.2.
        EXPECT_FLOAT_EQ(keyboard.GetHeldTime(KeyRight), 0.1f);
        keyboard.Poll(0.1f);
        EXPECT_FALSE(keyboard.WasKeyPressed(KeyRight));
        EXPECT_TRUE(keyboard.IsKeyDown(KeyRight));
        // Right is released before the wrapper and the device go away, so no injected key stays
        // down.
        InjectKey(window, "Right", false);
        Pump();
    }
    device->Release();
    input->Release();
}

} // namespace
