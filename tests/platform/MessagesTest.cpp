/*
 * Checks that events injected through the platform layer reach a recording window's procedure as
 * Windows-style messages, with key and mouse parameters packed the way Windows packs them. Each
 * test makes windows with the fixture's Make, injects events, runs Pump to translate and dispatch
 * the queue, then compares the recorded messages that SeenOf picks out. Other tests cover key
 * state updating as messages are taken, capture, peeking, painting going idle and the quit
 * message. Tests that press keys or buttons release them and pump again before they end.
 */
#include "WindowFixture.h"

#include "platform/injection/EventInjection.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/KeyState.h"

#include <functional>

using namespace Platform;
using WindowTest::Packed;
using WindowTest::Pump;
using WindowTest::Seen;
using WindowTest::seen;

namespace
{

// Scancodes as they appear in the expected key bits; each fits in the eight bits that start at bit
// 16.
constexpr std::uint32_t kScanA = 4, kScanC = 6, kScanQ = 20, kScanReturn = 40, kScanF4 = 61;
constexpr std::uint32_t kScanLeftCtrl = 224, kScanLeftShift = 225, kScanLeftAlt = 226, kScanRightAlt = 230;

// Builds a key message's second parameter in the Windows layout: repeat count 1 in the low word,
// the scancode from bit 16, bit 30 when the key was already down, and bit 31 on release. For
// example, KeyBits(kScanA) is 0x40001 and KeyBits(kScanA, true) is 0x80040001.
MessageSecond KeyBits(std::uint32_t scancode, bool up = false, bool repeat = false)
{
    std::uint32_t bits = 1 | (scancode << 16);
    bits |= repeat ? (1u << 30) : 0;
    bits |= up ? (1u << 31) : 0;
    return static_cast<MessageSecond>(bits);
}

// One injection scenario: its label for SCOPED_TRACE, the calls it makes on the window, and the
// messages expected in order as message number, first parameter and second parameter.
struct InputCase
{
    const char* name;
    std::function<void(WindowHandle)> inject;
    std::vector<std::tuple<std::uint32_t, MessageFirst, MessageSecond>> expected;
};

class Messages : public WindowTest::WindowFixture
{
};

TEST_F(Messages, InjectedInputArrivesAsWindowMessages)
{
    // Hidden window: the system sends it nothing of its own, so only injected events arrive.
    WindowHandle window = Make(50, 60, 320, 240);
    // The loop adds the window to each expected entry, so the cases list only the number and the
    // parameters.
    const std::vector<InputCase> cases = {
        {"key A down, repeat, up",
         [](WindowHandle w) {
             InjectKey(w, "A", true);
             // The fourth argument marks a repeat, which sets bit 30 without any key up in
             // between.
             InjectKey(w, "A", true, true);
             InjectKey(w, "A", false);
         },
         {{WM_KEYDOWN, 'A', KeyBits(kScanA)},
          {WM_KEYDOWN, 'A', KeyBits(kScanA, false, true)},
          {WM_KEYUP, 'A', KeyBits(kScanA, true)}}},
        {"Alt+F4 gives the system variants",
         [](WindowHandle w) {
             // Holding Alt makes the keys system keys, but the Alt release itself comes back as a
             // plain WM_KEYUP, as expected below.
             InjectKey(w, "Left Alt", true);
             InjectKey(w, "F4", true);
             InjectKey(w, "F4", false);
             InjectKey(w, "Left Alt", false);
         },
         {{WM_SYSKEYDOWN, VK_MENU, KeyBits(kScanLeftAlt)},
          {WM_SYSKEYDOWN, VK_F4, KeyBits(kScanF4)},
          {WM_SYSKEYUP, VK_F4, KeyBits(kScanF4, true)},
          {WM_KEYUP, VK_MENU, KeyBits(kScanLeftAlt, true)}}},
        {"Return gives its character",
         [](WindowHandle w) {
             // TranslateMessage turns the key down into WM_CHAR 13, which carries the same key
             // bits as the key down.
             InjectKey(w, "Return", true);
             InjectKey(w, "Return", false);
         },
         {{WM_KEYDOWN, VK_RETURN, KeyBits(kScanReturn)},
          {WM_CHAR, 13, KeyBits(kScanReturn)},
          {WM_KEYUP, VK_RETURN, KeyBits(kScanReturn, true)}}},
        {"Control+C gives character 3",
         [](WindowHandle w) {
             // With Control held, C translates to control character 3 rather than to 'c'.
             InjectKey(w, "Left Ctrl", true);
             InjectKey(w, "C", true);
             InjectKey(w, "C", false);
             InjectKey(w, "Left Ctrl", false);
         },
         {{WM_KEYDOWN, VK_CONTROL, KeyBits(kScanLeftCtrl)},
          {WM_KEYDOWN, 'C', KeyBits(kScanC)},
          {WM_CHAR, 3, KeyBits(kScanC)},
          {WM_KEYUP, 'C', KeyBits(kScanC, true)},
          {WM_KEYUP, VK_CONTROL, KeyBits(kScanLeftCtrl, true)}}},
        {"typed e-acute", [](WindowHandle w) { InjectText(w, "\xC3\xA9"); }, {{WM_CHAR, 0xE9, 1}}},
        {"code points above 16 bits are dropped",
         [](WindowHandle w) {
             // Text is delivered as UTF-8, and each character becomes one WM_CHAR whose second
             // parameter is only the repeat count 1. The four-byte character between a and b lies
             // above 16 bits, so it gives no message and is only traced, which the check after the
             // loop confirms.
             InjectText(w, "a\xF0\x9F\x98\x80"
                           "b");
         },
         {{WM_CHAR, 'a', 1}, {WM_CHAR, 'b', 1}}},
        {"move to a negative x",
         [](WindowHandle w) { InjectMouseMove(w, -5, 300); },
         {{WM_MOUSEMOVE, 0, Packed(-5, 300)}}},
        {"left press with Shift",
         [](WindowHandle w) {
             // Holding Shift shows as MK_SHIFT in both button messages; the button's own flag is
             // present on the press and gone on the release.
             InjectKey(w, "Left Shift", true);
             InjectMouseButton(w, InjectedButton::Left, true, 10, 20);
             InjectMouseButton(w, InjectedButton::Left, false, 10, 20);
             InjectKey(w, "Left Shift", false);
         },
         {{WM_KEYDOWN, VK_SHIFT, KeyBits(kScanLeftShift)},
          {WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, Packed(10, 20)},
          {WM_LBUTTONUP, MK_SHIFT, Packed(10, 20)},
          {WM_KEYUP, VK_SHIFT, KeyBits(kScanLeftShift, true)}}},
        {"right and middle buttons",
         [](WindowHandle w) {
             // The first parameter lists the buttons held after each event, so the middle press
             // shows both buttons and the right release shows none.
             InjectMouseButton(w, InjectedButton::Right, true, 1, 2);
             InjectMouseButton(w, InjectedButton::Middle, true, 1, 2);
             InjectMouseButton(w, InjectedButton::Middle, false, 1, 2);
             InjectMouseButton(w, InjectedButton::Right, false, 1, 2);
         },
         {{WM_RBUTTONDOWN, MK_RBUTTON, Packed(1, 2)},
          {WM_MBUTTONDOWN, MK_RBUTTON | MK_MBUTTON, Packed(1, 2)},
          {WM_MBUTTONUP, MK_RBUTTON, Packed(1, 2)},
          {WM_RBUTTONUP, 0, Packed(1, 2)}}},
        {"wheel two notches down, point on the screen",
         [](WindowHandle w) { InjectMouseWheel(w, -2, 100, 40); },
         {{WM_MOUSEWHEEL, 0xFF100000u, Packed(150, 100)}}},
        {"second click on a class with double clicks",
         [](WindowHandle w) {
             // The last argument is the click count. On the Recorder class, which has CS_DBLCLKS,
             // the second press arrives as WM_LBUTTONDBLCLK, while both releases stay
             // WM_LBUTTONUP.
             InjectMouseButton(w, InjectedButton::Left, true, 3, 4, 1);
             InjectMouseButton(w, InjectedButton::Left, false, 3, 4, 1);
             InjectMouseButton(w, InjectedButton::Left, true, 3, 4, 2);
             InjectMouseButton(w, InjectedButton::Left, false, 3, 4, 2);
         },
         {{WM_LBUTTONDOWN, MK_LBUTTON, Packed(3, 4)},
          {WM_LBUTTONUP, 0, Packed(3, 4)},
          {WM_LBUTTONDBLCLK, MK_LBUTTON, Packed(3, 4)},
          {WM_LBUTTONUP, 0, Packed(3, 4)}}},
    };
    // Collects debug output over the whole loop so that the dropped character's trace can be
    // checked at the end.
    DebugOutputCapture traces;
    for (const InputCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clearing the record for each case keeps every comparison to that case's messages alone.
        seen.clear();
        c.inject(window);
        Pump();
        std::vector<Seen> expected;
        for (const auto& [number, first, second] : c.expected)
        {
            expected.push_back(Seen{window, number, first, second});
        }
        // SeenOf keeps the recorded order and picks only these input messages, so any other
        // messages the procedure receives do not enter the comparison.
        EXPECT_EQ(SeenOf({WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP, WM_CHAR, WM_MOUSEMOVE,
                          WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_RBUTTONUP,
                          WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MOUSEWHEEL}),
                  expected);
    }
    // The trace text must name the dropped code point.
    EXPECT_NE(traces.Text().find("U+1F600"), std::string::npos) << "the dropped character is traced";
}

TEST_F(Messages, SecondClickWithoutDoubleClickStyleStaysAPress)
{
    // PlainRecorder lacks CS_DBLCLKS, so a press with click count 2 must stay a WM_LBUTTONDOWN.
    WindowHandle window = Make(0, 0, 100, 100, "PlainRecorder");
    InjectMouseButton(window, InjectedButton::Left, true, 3, 4, 2);
    Pump();
    EXPECT_EQ(SeenOf({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<Seen>{{window, WM_LBUTTONDOWN, MK_LBUTTON, Packed(3, 4)}}));
    // Releasing and pumping leaves the button up and the queue empty.
    InjectMouseButton(window, InjectedButton::Left, false, 3, 4, 2);
    Pump();
}

TEST_F(Messages, AltGrCountsAsControlAndAltAndTypesOnlyItsCharacter)
{
    WindowHandle window = Make();
    // The AltGr key as SDL reports it (right Alt, or the mode key of some layouts), then Q giving '@'
    // as on a German layout.
    for (const char* keyName : {static_cast<const char*>(nullptr), "ModeSwitch"})
    {
        // A null key name stands for the plain right Alt case and is labelled that way in the
        // trace.
        SCOPED_TRACE(keyName != nullptr ? keyName : "Right Alt");
        seen.clear();
        // Both variants carry the Right Alt scancode, as the expected key bits show.
        InjectKey(window, "Right Alt", true, false, keyName);
        InjectKey(window, "Q", true);
        InjectText(window, "@");
        Pump();
        // Checked after the first pump and before the releases: AltGr must hold both Control and
        // Alt.
        EXPECT_LT(GetKeyState(VK_CONTROL), 0);
        EXPECT_LT(GetKeyState(VK_MENU), 0);
        InjectKey(window, "Q", false);
        InjectKey(window, "Right Alt", false, false, keyName);
        Pump();
        // AltGr gives two WM_KEYDOWN messages, Control then Alt, both with the right Alt scancode,
        // and Q stays a plain WM_KEYDOWN. WM_SYSKEYDOWN is in the filter to prove that none
        // arrive. The only character is the injected '@', with no extra character from translating
        // Q.
        EXPECT_EQ(SeenOf({WM_KEYDOWN, WM_SYSKEYDOWN, WM_CHAR}),
                  (std::vector<Seen>{{window, WM_KEYDOWN, VK_CONTROL, KeyBits(kScanRightAlt)},
                                     {window, WM_KEYDOWN, VK_MENU, KeyBits(kScanRightAlt)},
                                     {window, WM_KEYDOWN, 'Q', KeyBits(kScanQ)},
                                     {window, WM_CHAR, '@', 1}}));
        // Once the releases are taken, neither key is held, so the next variant starts clean.
        EXPECT_GE(GetKeyState(VK_CONTROL), 0);
        EXPECT_GE(GetKeyState(VK_MENU), 0);
    }
}

TEST_F(Messages, MousePointsAreScaledToThePictureSize)
{
    WindowHandle window = Make(10, 20, 1280, 960);
    // Mouse points are scaled from the window size to the picture size: 1280 by 960 onto 640 by
    // 480 halves them, so 1278, 2 becomes 639, 1.
    SetWindowPictureSize(window, 640, 480);
    InjectMouseButton(window, InjectedButton::Left, true, 1278, 2);
    // A wheel message carries a screen point: the window origin 10, 20 plus the scaled point. Its
    // first parameter holds the delta 120 for one notch up in the high word, plus MK_LBUTTON
    // because the button is still held. In the first test, two notches down give 0xFF10, which is
    // -240, and the point 100, 40 plus the origin 50, 60 gives 150, 100.
    InjectMouseWheel(window, 1, 1278, 2);
    InjectMouseButton(window, InjectedButton::Left, false, 1278, 2);
    Pump();
    EXPECT_EQ(
        SeenOf({WM_LBUTTONDOWN, WM_MOUSEWHEEL}),
        (std::vector<Seen>{{window, WM_LBUTTONDOWN, MK_LBUTTON, Packed(639, 1)},
                           {window, WM_MOUSEWHEEL, (120u << 16) | MK_LBUTTON, Packed(10 + 639, 20 + 1)}}));
}

TEST_F(Messages, KeyStateFollowsTheMessagesTaken)
{
    WindowHandle window = Make();
    InjectKey(window, "Left Ctrl", true);
    // GetKeyState changes only as key messages are taken from the queue, not when the event is
    // injected.
    EXPECT_GE(GetKeyState(VK_CONTROL), 0) << "not taken from the queue yet";
    Pump();
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    // Both Control keys map to VK_CONTROL, and the state stays down until the last of them is
    // released.
    InjectKey(window, "Right Ctrl", true);
    InjectKey(window, "Left Ctrl", false);
    Pump();
    EXPECT_LT(GetKeyState(VK_CONTROL), 0) << "the right key still holds Control";
    InjectKey(window, "Right Ctrl", false);
    Pump();
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);

    // The low bit of VK_CAPITAL is the toggle and the sign is the held state. The starting toggle
    // is read first so the test works whichever way it was set.
    const bool toggled = (GetKeyState(VK_CAPITAL) & 1) != 0;
    InjectKey(window, "CapsLock", true);
    // A repeat of CapsLock must not flip the toggle a second time.
    InjectKey(window, "CapsLock", true, true);
    Pump();
    EXPECT_EQ((GetKeyState(VK_CAPITAL) & 1) != 0, !toggled) << "a repeat does not toggle again";
    EXPECT_LT(GetKeyState(VK_CAPITAL), 0);
    // Releasing the key keeps the toggle but clears the held state.
    InjectKey(window, "CapsLock", false);
    Pump();
    EXPECT_EQ((GetKeyState(VK_CAPITAL) & 1) != 0, !toggled);
    EXPECT_GE(GetKeyState(VK_CAPITAL), 0);
}

TEST_F(Messages, CaptureSendsMouseMessagesOfOtherWindowsToTheCaptureWindow)
{
    WindowHandle first = Make(0, 0, 200, 200);
    WindowHandle second = Make(300, 0, 200, 200);
    // SetCapture returns the previous capture window, and there is none here.
    EXPECT_EQ(SetCapture(first), nullptr);
    EXPECT_EQ(GetCapture(), first);
    // While first holds capture, a move over second goes to first, with the point converted to
    // first's client coordinates. Second lies 300 to the right, so 5, 6 becomes 305, 6.
    InjectMouseMove(second, 5, 6);
    Pump();
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    // After the release, the same move reaches second with its own point.
    InjectMouseMove(second, 5, 6);
    Pump();
    EXPECT_EQ(SeenOf({WM_MOUSEMOVE}), (std::vector<Seen>{{first, WM_MOUSEMOVE, 0, Packed(305, 6)},
                                                         {second, WM_MOUSEMOVE, 0, Packed(5, 6)}}));
}

TEST_F(Messages, PeekWithoutRemovingLeavesTheMessageAndFiltersByNumber)
{
    WindowHandle window = Make();
    InjectKey(window, "A", true);
    InjectMouseMove(window, 1, 1);
    Message message;
    // A filtered PM_NOREMOVE peek finds the mouse move behind the key down and leaves it in the
    // queue.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_MOUSEMOVE);
    // An unfiltered removing peek takes the key down first, which shows the queue order was kept.
    ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    ASSERT_TRUE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_MOUSEMOVE);
    // Releases A and drains the queue so the key is not left down.
    InjectKey(window, "A", false);
    Pump();
}

TEST_F(Messages, DefaultProcedureValidatesOnPaintSoTheLoopGoesIdle)
{
    WindowHandle window = Make();
    ShowWindow(window, SW_SHOW);
    // Invalidating the shown window queues WM_PAINT until something validates the window.
    InvalidateRect(window, nullptr, false);
    // Everything the window has waiting is taken; WM_PAINT comes once, then nothing more.
    int paints = 0;
    int taken = 0;
    Message message;
    // The cap of 1000 stops the loop if WM_PAINT kept coming. Record hands WM_PAINT to
    // DefWindowProcA, which must validate the window for the loop to go idle.
    while (taken < 1000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    {
        ++taken;
        paints += message.message == WM_PAINT ? 1 : 0;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    EXPECT_LT(taken, 1000) << "the loop never went idle";
    EXPECT_EQ(paints, 1);
    // Once the window is painted, no further WM_PAINT is waiting.
    EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    // Invalidated again, it is painted again.
    InvalidateRect(window, nullptr, false);
    // Invalidating again brings a new WM_PAINT, and dispatching it validates the window once more.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
    DispatchMessageA(&message);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(Messages, QuitMessageHasNoWindowAndDispatchCallsNothing)
{
    Make();
    // Drains what window creation queued and clears the record, so only the quit message's effects
    // remain.
    Pump();
    seen.clear();
    // The exit code travels in the first parameter.
    PostQuitMessage(7);
    Message message;
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.first, 7u);
    EXPECT_EQ(message.window, nullptr);
    // A message without a window reaches no procedure: DispatchMessageA returns 0 and nothing is
    // recorded.
    EXPECT_EQ(DispatchMessageA(&message), 0);
    EXPECT_TRUE(seen.empty());
}

} // namespace
