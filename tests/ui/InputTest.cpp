/*
 * Checks CWindowManager::TranslateInput, which turns platform messages into CWindowMessage codes
 * delivered to the active layer's root window. The fixture registers a hidden host window whose
 * procedure forwards each message to the manager before default handling. It adds a 320 × 240 root
 * that handles and records everything. Modifier keys come from a test double installed with
 * SetModifierReader, so table cases can set them directly. Other tests inject real key and mouse
 * events and pump the platform queue to cover the whole path.
 */
#include "UiFixture.h"

#include "platform/injection/EventInjection.h"
#include "platform/os/KeyState.h"
#include "platform/os/Messages.h"
#include "platform/os/Window.h"

#include <cstdlib>

using namespace Platform;
using UILib::CWindowManager;
using UILib::CWindowMessage;

namespace
{

// Bits seen in the cases: 1 Shift, 2 Control, 4 Alt.
std::uint8_t heldModifiers = 0;
std::uint8_t HeldModifiersDouble()
{
    return heldModifiers;
}

// The default procedure runs whatever TranslateInput returns, and only if a manager exists is the
// message translated.
MessageResult HostProcedure(WindowHandle window, std::uint32_t message, MessageFirst first,
                            MessageSecond second)
{
    if (CWindowManager* manager = CWindowManager::GetInstance())
    {
        manager->TranslateInput(window, message, first, second);
    }
    return DefWindowProcA(window, message, first, second);
}

// A hidden platform window whose procedure hands every message to TranslateInput, as the framework
// does, and one layer with a root window that handles (and records) everything.
class Input : public UiTest::UiFixture
{
protected:
    static void SetUpTestSuite()
    {
        // Without a display the tests still run, on SDL's offscreen driver.
        if (std::getenv("DISPLAY") == nullptr && std::getenv("SDL_VIDEODRIVER") == nullptr)
        {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        }
    }

    void SetUp() override
    {
        WindowClass record;
        // Double-click styles make the platform report double-click messages to the host.
        record.style = CS_DBLCLKS;
        record.procedure = &HostProcedure;
        record.className = "UiInputHost";
        ASSERT_NE(RegisterClassExA(&record), 0);
        host = CreateWindowExA(0, "UiInputHost", "ui", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240,
                               GetDesktopWindow(), nullptr, nullptr, nullptr);
        ASSERT_NE(host, nullptr);
        root = new UiTest::CTestWindow("root");
        root->SetSize(320, 240);
        root->onMessage = [](const CWindowMessage&) { return true; };
        manager->AddLayer(root);
        root->Activate();
        // Reset per test, so a held value from the table does not carry over.
        heldModifiers = 0;
    }

    void TearDown() override
    {
        // The real modifier reader is restored before the fixture tears the manager down.
        CWindowManager::SetModifierReader(nullptr);
        UiFixture::TearDown();
        DestroyWindow(host);
        // Unregistering the class lets the next SetUp register it again.
        UnregisterClassA("UiInputHost", nullptr);
    }

    void Pump()
    {
        Message message;
        // At most 1000 messages per pump, so a message that keeps reappearing cannot hang the
        // test.
        for (int i = 0; i < 1000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i)
        {
            TranslateMessage(&message);
            DispatchMessageA(&message);
            if (message.message == WM_PAINT)
            {
                // Validating the host after a paint keeps the platform from generating the paint
                // again and again.
                ValidateRect(host, nullptr);
            }
        }
    }

    std::vector<CWindowMessage> ReceivedOf(const char* code) const
    {
        std::vector<CWindowMessage> result;
        for (const CWindowMessage& message : root->received)
        {
            if (message.Is(code))
            {
                result.push_back(message);
            }
        }
        return result;
    }

    WindowHandle host = nullptr;
    UiTest::CTestWindow* root = nullptr;
};

struct TranslationCase
{
    const char* name;
    std::uint32_t message;
    MessageFirst first;
    MessageSecond second;
    std::uint8_t held;
    // expectedFirst and expectedSecond are compared only when something was delivered; result is
    // TranslateInput's return value.
    const char* code; // nullptr: nothing delivered
    std::uint32_t expectedFirst;
    std::uint32_t expectedSecond;
    bool result;
};

TEST_F(Input, TranslationTable)
{
    CWindowManager::SetModifierReader(&HeldModifiersDouble);
    // The point 5, 6 packed as the platform puts it in the second parameter.
    const MessageSecond at56 = static_cast<MessageSecond>(CWindowMessage::PackPoint(5, 6));
    // Key codes are remapped on key down: Return 260, Backspace 257, Page Up 268, Left 272, Delete
    // 281, numeric pad 0 286, and F1 302 through F12 313. Letters pass unchanged, with the
    // modifiers in second. Key up keeps the raw code. Characters are dropped with Control or Alt
    // alone but kept with both. For the wheel, the delta -120 goes to the high half of second
    // (0xFF88) and the modifiers to the low half. The point moves into first. A middle double
    // click is not delivered.
    const TranslationCase cases[] = {
        {"Return", WM_KEYDOWN, VK_RETURN, 0, 0, "sKeyDown", 260, 0, false},
        {"F1", WM_KEYDOWN, VK_F1, 0, 0, "sKeyDown", 302, 0, false},
        {"F12", WM_KEYDOWN, VK_F1 + 11, 0, 0, "sKeyDown", 313, 0, false},
        {"numeric pad 0", WM_KEYDOWN, VK_NUMPAD0, 0, 0, "sKeyDown", 286, 0, false},
        {"Backspace", WM_KEYDOWN, VK_BACK, 0, 0, "sKeyDown", 257, 0, false},
        {"Page Up", WM_KEYDOWN, VK_PRIOR, 0, 0, "sKeyDown", 268, 0, false},
        {"Delete", WM_KEYDOWN, VK_DELETE, 0, 0, "sKeyDown", 281, 0, false},
        {"A unchanged", WM_KEYDOWN, 'A', 0, 0, "sKeyDown", 'A', 0, false},
        {"system key Left with Alt", WM_SYSKEYDOWN, VK_LEFT, 0, 4, "sKeyDown", 272, 4, false},
        {"key up raw", WM_KEYUP, VK_RETURN, 0, 1, "sKeyUp", VK_RETURN, 1, false},
        {"Shift + A", WM_CHAR, 'A', 0, 1, "sCharKey", 'A', 0, false},
        {"Control + character 3", WM_CHAR, 3, 0, 2, nullptr, 0, 0, false},
        {"Alt + a", WM_CHAR, 'a', 0, 4, nullptr, 0, 0, false},
        {"Control + Alt + @", WM_CHAR, '@', 0, 6, "sCharKey", '@', 0, false},
        {"middle double click", WM_MBUTTONDBLCLK, 0, at56, 0, nullptr, 0, 0, true},
        {"wheel", WM_MOUSEWHEEL, static_cast<MessageFirst>(static_cast<std::uint16_t>(-120)) << 16, at56, 2,
         "MWheel", CWindowMessage::PackPoint(5, 6), 0xFF880002u, false},
        {"right double click", WM_RBUTTONDBLCLK, 0, at56, 0, "MRBDbl", CWindowMessage::PackPoint(5, 6), 0,
         false},
        {"not an input message", WM_ACTIVATE, WA_ACTIVE, 0, 0, nullptr, 0, 0, true},
    };
    for (const TranslationCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        root->received.clear();
        heldModifiers = c.held;
        // Only the middle double click and WM_ACTIVATE expect true here.
        EXPECT_EQ(manager->TranslateInput(host, c.message, c.first, c.second), c.result);
        if (c.code == nullptr)
        {
            EXPECT_TRUE(root->received.empty());
            continue;
        }
        ASSERT_EQ(root->received.size(), 1u);
        const CWindowMessage& got = root->received[0];
        // The code is printed as its 8 bytes.
        EXPECT_TRUE(got.Is(c.code)) << std::string(got.code, 8);
        EXPECT_EQ(got.first, c.expectedFirst);
        EXPECT_EQ(got.second, c.expectedSecond);
        EXPECT_TRUE(got.IsInput());
    }
}

TEST_F(Input, MovesAreFilteredAndButtonsTakeThePlatformCapture)
{
    const MessageSecond at = static_cast<MessageSecond>(CWindowMessage::PackPoint(30, 40));
    EXPECT_FALSE(manager->TranslateInput(host, WM_MOUSEMOVE, 0, at));
    // The second move to the same point is filtered out.
    EXPECT_FALSE(manager->TranslateInput(host, WM_MOUSEMOVE, 0, at));
    EXPECT_EQ(ReceivedOf("MMove").size(), 1u);
    EXPECT_EQ(manager->GetLastMousePosition(), BaseLib::CPoint(30, 40));

    EXPECT_FALSE(manager->TranslateInput(host, WM_LBUTTONDOWN, MK_LBUTTON, at));
    // A button press captures the mouse for the host, and the release frees it.
    EXPECT_EQ(GetCapture(), host);
    EXPECT_FALSE(manager->TranslateInput(host, WM_LBUTTONUP, 0, at));
    EXPECT_EQ(GetCapture(), nullptr);

    // A move over no window is dropped and leaves the last position, so the move back is not filtered.
    const MessageSecond outside = static_cast<MessageSecond>(CWindowMessage::PackPoint(-3, 40));
    // Negative x is over no window, so the move is not delivered and the last position stays at
    // 30, 40.
    manager->TranslateInput(host, WM_MOUSEMOVE, 0, outside);
    EXPECT_EQ(manager->GetLastMousePosition(), BaseLib::CPoint(30, 40));
    // Because the last position is still 30, 40, this move equals it and adds no MMove, as the
    // next check expects.
    manager->TranslateInput(host, WM_MOUSEMOVE, 0, at);
    EXPECT_EQ(ReceivedOf("MMove").size(), 1u) << "same point as the last delivered one";
}

TEST_F(Input, EndToEndThroughThePlatformQueue)
{
    // Control held down while C is pressed and released.
    InjectKey(host, "Left Ctrl", true);
    InjectKey(host, "C", true);
    InjectKey(host, "C", false);
    InjectKey(host, "Left Ctrl", false);
    Pump();
    // Control + C yields no character message.
    EXPECT_TRUE(ReceivedOf("sCharKey").empty());
    const auto keyDowns = ReceivedOf("sKeyDown");
    // The first key down is Control itself, the second is C carrying the Control modifier.
    ASSERT_EQ(keyDowns.size(), 2u);
    EXPECT_EQ(keyDowns[1].first, static_cast<std::uint32_t>('C'));
    EXPECT_EQ(keyDowns[1].GetModifiers(), CWindowMessage::Control);

    root->received.clear();
    // Right Alt injected as a mode switch, the way a layout produces @ from a level-3 key.
    InjectKey(host, "Right Alt", true, false, "ModeSwitch");
    InjectKey(host, "Q", true);
    InjectText(host, "@");
    // Pumped before the releases, so the character arrives while the keys are still held.
    Pump();
    InjectKey(host, "Q", false);
    InjectKey(host, "Right Alt", false, false, "ModeSwitch");
    Pump();
    const auto characters = ReceivedOf("sCharKey");
    // Control plus Alt from the mode switch still lets the character through.
    ASSERT_EQ(characters.size(), 1u);
    EXPECT_EQ(characters[0].first, static_cast<std::uint32_t>('@'));

    InjectMouseButton(host, InjectedButton::Left, true, 10, 20);
    InjectMouseButton(host, InjectedButton::Left, false, 10, 20);
    Pump();
    const auto downs = ReceivedOf("MLBDwn");
    const auto ups = ReceivedOf("MLBUp");
    ASSERT_EQ(downs.size(), 1u);
    ASSERT_EQ(ups.size(), 1u);
    // Mouse messages carry the packed point in first.
    EXPECT_EQ(downs[0].first, CWindowMessage::PackPoint(10, 20));
    EXPECT_EQ(ups[0].first, CWindowMessage::PackPoint(10, 20));
    EXPECT_EQ(GetCapture(), nullptr);
}

} // namespace
