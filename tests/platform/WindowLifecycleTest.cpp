/*
 * Tests the platform's window layer: class registration and sizing, when paint messages arrive,
 * close and quit handling, activation order, and the remembered process priority class. Windows
 * come from the fixture's Make, which by default gives a 320 by 240 client area with the
 * WS_OVERLAPPEDWINDOW style and no WS_VISIBLE bit. Each test injects display events or calls the
 * API, then reads the shared `seen` list for the messages the window procedure received, clearing
 * that list between steps.
 */
#include "WindowFixture.h"

#include "platform/injection/EventInjection.h"

using namespace Platform;
using WindowTest::Pump;
using WindowTest::Seen;
using WindowTest::seen;

namespace
{

// Adds nothing to the shared fixture; TEST_F needs a fixture type, and this one gives these tests
// their own suite name.
class WindowLifecycle : public WindowTest::WindowFixture
{
};

TEST_F(WindowLifecycle, ClassesAreUniqueByNameAndUnknownClassesMakeNoWindow)
{
    // The same record is reused for the second registration with only the procedure and name
    // changed; both calls are expected to answer 0.
    WindowClass record;
    record.procedure = &WindowTest::Record;
    record.className = "Recorder";
    EXPECT_EQ(RegisterClassExA(&record), 0);
    record.procedure = nullptr;
    record.className = "Other";
    EXPECT_EQ(RegisterClassExA(&record), 0);
    EXPECT_EQ(CreateWindowExA(0, "Unknown", "t", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);

    WindowHandle window = Make();
    EXPECT_FALSE(UnregisterClassA("Recorder", nullptr)) << "a window of the class exists";
    WindowRect rect{0, 0, 640, 480};
    // With these styles the adjusted rectangle stays 640 by 480, so no frame size is added.
    EXPECT_TRUE(AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, false, WS_EX_APPWINDOW));
    EXPECT_EQ(rect.right, 640);
    EXPECT_EQ(rect.bottom, 480);
    // The same rectangle is overwritten with the client area of a window from Make.
    EXPECT_TRUE(GetClientRect(window, &rect));
    EXPECT_EQ(rect.right, 320);
    EXPECT_EQ(rect.bottom, 240);
    EXPECT_TRUE(seen.empty()) << "creation sends no message";
}

TEST_F(WindowLifecycle, PaintComesOnlyWhenTheQueueIsEmptyAndUntilValidated)
{
    // Visible by its style but not mapped: other programs on the display cannot expose or focus it.
    WindowHandle window = Make();
    Message message;
    // Make's style lacks WS_VISIBLE, so even a newly invalid window queues no WM_PAINT.
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) << "a hidden window does not paint";
    SetWindowLongA(window, GWL_STYLE, static_cast<std::int32_t>(WS_POPUP | WS_VISIBLE));

    InjectKey(window, "A", true);
    InjectKey(window, "A", false);
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_KEYUP);
    // Both key messages come out first, because WM_PAINT is only produced once nothing else waits;
    // it then repeats on every peek while the window stays invalid.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(message.message, WM_PAINT) << "a new window is invalid, and stays so until validated";
        EXPECT_EQ(message.window, window);
    }
    // A null rectangle validates the whole window, which is what stops the paints.
    EXPECT_TRUE(ValidateRect(window, nullptr));
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));

    InjectExpose(window);
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_PAINT);

    // Removing the WM_PAINT at 66 did not validate the window, so it is still invalid and
    // UpdateWindow calls the procedure directly.
    seen.clear();
    EXPECT_TRUE(UpdateWindow(window));
    EXPECT_EQ(seen, (std::vector<Seen>{{window, WM_PAINT, 0, 0}})) << "called directly while invalid";
    ValidateRect(window, nullptr);
    seen.clear();
    // After validation UpdateWindow has nothing to paint and calls nothing.
    UpdateWindow(window);
    EXPECT_TRUE(seen.empty());
    InvalidateRect(window, nullptr, false);
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_PAINT);
}

TEST_F(WindowLifecycle, ShownWindowPaintsAfterWaitingMessages)
{
    WindowHandle window = Make();
    ShowWindow(window, SW_SHOWDEFAULT);
    InjectKey(window, "A", true);
    Message message;
    // The filter range runs from WM_PAINT to WM_KEYDOWN, so both messages pass it; the waiting key
    // still comes out before the paint.
    ASSERT_TRUE(PeekMessageA(&message, window, WM_PAINT, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(message.message, WM_KEYDOWN);
    ASSERT_TRUE(PeekMessageA(&message, window, WM_PAINT, WM_KEYDOWN, PM_REMOVE));
    EXPECT_EQ(message.message, WM_PAINT);
    // The key is released and the queue pumped before the test ends, leaving no key held down.
    InjectKey(window, "A", false);
    Pump();
}

TEST_F(WindowLifecycle, CloseReachesTheProcedureAndDefaultHandlingDestroys)
{
    WindowHandle kept = Make();
    // While refuseClose is set, the procedure sees WM_CLOSE but the window receives no WM_DESTROY
    // and survives.
    WindowTest::refuseClose = true;
    InjectClose(kept);
    Pump();
    EXPECT_EQ(SeenOf({WM_CLOSE, WM_DESTROY}), (std::vector<Seen>{{kept, WM_CLOSE, 0, 0}}));
    EXPECT_TRUE(IsWindow(kept));

    // Without refusal the close reaches default handling, which destroys the window and sends
    // WM_DESTROY.
    WindowTest::refuseClose = false;
    seen.clear();
    InjectClose(kept);
    Pump();
    EXPECT_EQ(SeenOf({WM_CLOSE, WM_DESTROY}),
              (std::vector<Seen>{{kept, WM_CLOSE, 0, 0}, {kept, WM_DESTROY, 0, 0}}));
    EXPECT_FALSE(IsWindow(kept));
}

TEST_F(WindowLifecycle, QuitRequestAsksEveryWindowToClose)
{
    WindowHandle first = Make();
    WindowHandle second = Make();
    // Refusal keeps both windows alive; the quit request gives each one WM_CLOSE, in creation
    // order.
    WindowTest::refuseClose = true;
    InjectQuit();
    Pump();
    EXPECT_EQ(SeenOf({WM_CLOSE}), (std::vector<Seen>{{first, WM_CLOSE, 0, 0}, {second, WM_CLOSE, 0, 0}}));
}

TEST_F(WindowLifecycle, ShowActivatesAndTheLastShownWindowStaysActive)
{
    WindowHandle head0 = Make(0, 0);
    WindowHandle head1 = Make(50, 50);
    // SetWindowLongA answers the previous style, here Make's default.
    EXPECT_EQ(SetWindowLongA(head0, GWL_STYLE, static_cast<std::int32_t>(WS_POPUP | WS_VISIBLE)),
              static_cast<std::int32_t>(WS_OVERLAPPEDWINDOW));
    EXPECT_EQ(static_cast<std::uint32_t>(GetWindowLongA(head0, GWL_STYLE)), WS_POPUP | WS_VISIBLE);
    EXPECT_TRUE(seen.empty()) << "restyling sends nothing";
    EXPECT_EQ(GetActiveWindow(), nullptr);

    // Showing activates: head1 becomes active, then loses activation when head0 is shown after it.
    ShowWindow(head1, SW_SHOWDEFAULT);
    ShowWindow(head0, SW_SHOWDEFAULT);
    EXPECT_EQ(seen, (std::vector<Seen>{{head1, WM_ACTIVATE, WA_ACTIVE, 0},
                                       {head1, WM_ACTIVATE, WA_INACTIVE, 0},
                                       {head0, WM_ACTIVATE, WA_ACTIVE, 0}}));
    EXPECT_EQ(GetActiveWindow(), head0);

    // What the system's late answers to the two focus requests do is checked by the two-head program,
    // which runs alone on the display.
}

TEST_F(WindowLifecycle, FocusAndMinimiseGiveActivationMessages)
{
    // Hidden, so only injected events concern it.
    WindowHandle window = Make();
    // Keeps only this window's WM_ACTIVATE messages and clears `seen`, so each check sees just the
    // events since the last one.
    const auto activations = [&] {
        std::vector<Seen> mine;
        for (const Seen& s : SeenOf({WM_ACTIVATE}))
        {
            if (s.window == window)
            {
                mine.push_back(s);
            }
        }
        seen.clear();
        return mine;
    };
    InjectFocus(window, true);
    Pump();
    EXPECT_EQ(activations(), (std::vector<Seen>{{window, WM_ACTIVATE, WA_ACTIVE, 0}}));
    // A second focus-in on the active window sends nothing.
    InjectFocus(window, true);
    Pump();
    EXPECT_TRUE(activations().empty()) << "already active";
    InjectMinimise(window);
    Pump();
    // The deactivation caused by minimising carries an extra bit beside WA_INACTIVE in its first
    // parameter.
    EXPECT_EQ(activations(), (std::vector<Seen>{{window, WM_ACTIVATE, WA_INACTIVE | 0x10000u, 0}}));
    // A focus-in and a focus-out pumped together give two separate messages, in order, rather than
    // cancelling out.
    InjectFocus(window, true);
    InjectFocus(window, false);
    Pump();
    EXPECT_EQ(activations(), (std::vector<Seen>{{window, WM_ACTIVATE, WA_ACTIVE, 0},
                                                {window, WM_ACTIVATE, WA_INACTIVE, 0}}));
}

TEST_F(WindowLifecycle, PriorityClassIsRemembered)
{
    EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS));
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), IDLE_PRIORITY_CLASS);
    // The class is set back to NORMAL_PRIORITY_CLASS, the one the test leaves in place.
    EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS));
    EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), NORMAL_PRIORITY_CLASS);
    // An unrecognised class value is refused.
    EXPECT_FALSE(SetPriorityClass(GetCurrentProcess(), 0x1234));
}

} // namespace
