/*
 * Drives a window manager through UiFixture's helpers and checks where mouse, keyboard, posted and
 * size messages land, in what order, and what they do to focus, activation, tooltips and cursors.
 * Each Routing test builds windows under a root layer, clears the shared log, sends input, then
 * compares the log with expected entries or compares the manager's focus, tooltip and cursor state
 * with expected values. Log entries read window name, colon, message name. Children are placed
 * relative to their parent, so each hit point below is the sum of the offsets down the tree. The
 * Clipboard suite switches SDL to its offscreen driver before any of its tests run.
 */
#include "UiFixture.h"

#include "platform/os/Cursor.h"
#include "ui/Clock.h"

#include <cstdlib>

using BaseLib::CPoint;
using UILib::CWindow;
using UILib::CWindowMessage;
using UiTest::CTestWindow;

namespace
{

using Log = std::vector<std::string>;

// One layer: root (0, 0, 300, 200) holding the windows each test makes.
class Routing : public UiTest::UiFixture
{
protected:
    // Makes root the only layer, so a point outside every child a test creates still hits root.
    void SetUp() override
    {
        root = Child(nullptr, "root", 0, 0, 300, 200);
        manager->AddLayer(root);
    }
    void TearDown() override
    {
        // Sets the clock override back to -1.0 after every test, because the tooltip test pins the
        // time with SetTimeOverride.
        UILib::SetTimeOverride(-1.0);
        UiFixture::TearDown();
    }

    // Filled by SetUp before each test body runs; every test parents its windows here.
    CTestWindow* root = nullptr;
};

TEST_F(Routing, CaptureWheelAndKeys)
{
    CTestWindow* a = Child(root, "a", 10, 10, 50, 50);
    CTestWindow* b = Child(root, "b", 100, 10, 50, 50);
    // Both windows consume the three messages, so nothing bubbles on to root and each log entry
    // names the window that received the message.
    for (CTestWindow* w : {a, b})
    {
        w->consumed = {"MLBUp", "sKeyDown", "MWheel"};
    }
    b->Activate();
    manager->SetMouseCapture(a);
    log.clear();
    // With a captured, the button-up at (120, 20) lies inside b (100…150 across), yet it goes to
    // a. The key goes to the active window b, and the wheel goes to a.
    Mouse("MLBUp", 120, 20);
    Key("sKeyDown", 'K');
    Mouse("MWheel", 20, 20);
    EXPECT_EQ(log, (Log{"a:MLBUp", "b:sKeyDown", "a:MWheel"})) << "the wheel follows the capture";
    manager->ReleaseMouseCapture(a);
    log.clear();
    // Once the capture is released, the wheel at (20, 20) lies over a but goes to b, the window
    // with the focus.
    Mouse("MWheel", 20, 20);
    EXPECT_EQ(log, (Log{"b:MWheel"})) << "the wheel goes to the focus, not to the window under the mouse";
}

TEST_F(Routing, ModalWindowBlocksClicksOutsideIt)
{
    CTestWindow* outside = Child(root, "outside", 10, 10, 50, 50);
    CTestWindow* exempt = Child(root, "exempt", 10, 100, 50, 50);
    // dialog spans 100…200 across and 10…110 down, and inner spans 110…130 across and 20…40 down;
    // the exemption is set after the push.
    CTestWindow* dialog = Child(root, "dialog", 100, 10, 100, 100);
    CTestWindow* inner = Child(dialog, "inner", 10, 10, 20, 20);
    inner->Activate();
    manager->PushModalWindow(dialog);
    exempt->SetExemptFromModal(true);
    log.clear();

    // (20, 20) is over outside, so the click is blocked: nothing is logged and the focus stays
    // with inner.
    Mouse("MLBDwn", 20, 20);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(manager->GetFocus(), inner->GetHandle());
    outside->Activate();
    EXPECT_EQ(manager->GetFocus(), inner->GetHandle()) << "a sibling of the modal window is not activated";

    // (20, 110) is over exempt (10…60, 100…150). The exemption lets the click through, exempt
    // consumes nothing so the click bubbles to root, and exempt takes the focus.
    Mouse("MLBDwn", 20, 110);
    EXPECT_EQ(LogOf({"MLBDwn"}), (Log{"exempt:MLBDwn", "root:MLBDwn"}));
    EXPECT_EQ(manager->GetFocus(), exempt->GetHandle());

    // An unhandled message bubbles up to the modal window and stops there.
    log.clear();
    // (115, 25) is over inner; nothing consumes the message, so it climbs to dialog and, as the
    // comment above says, stops there.
    Mouse("MRBDwn", 115, 25);
    EXPECT_EQ(log, (Log{"inner:MRBDwn", "dialog:MRBDwn"}));
}

TEST_F(Routing, UnhandledMessagesBubbleToTheRoot)
{
    CTestWindow* a = Child(root, "a", 10, 10, 100, 100);
    Child(a, "b", 10, 10, 20, 20);
    log.clear();
    // On screen b spans 20…40, so (25, 25) hits b. No window consumes the message, so it climbs
    // through a to root.
    Mouse("MRBDwn", 25, 25);
    EXPECT_EQ(log, (Log{"b:MRBDwn", "a:MRBDwn", "root:MRBDwn"}));
}

TEST_F(Routing, MouseEnterAndLeave)
{
    CTestWindow* parent = Child(root, "P", 10, 10, 100, 100);
    CTestWindow* child = Child(parent, "C", 10, 10, 50, 50);
    CTestWindow* grandchild = Child(child, "G", 5, 5, 10, 10);
    CTestWindow* sibling = Child(parent, "S", 70, 10, 20, 20);
    // Only windows that call EnableMouseEnterLeave get MEnter and MLeave. Consuming them keeps
    // each logged entry a window's own event, not one bubbled up from a child.
    for (CTestWindow* w : {parent, child, grandchild, sibling})
    {
        w->EnableMouseEnterLeave();
        w->consumed = {"MEnter", "MLeave"};
    }
    Mouse("MMove", 200, 150); // over the root only
    log.clear();
    // On screen P spans 10…110, C spans 20…70 and G spans 25…35. (27, 27) lies inside all three,
    // and the enters run from the innermost window outward.
    Mouse("MMove", 27, 27); // into the grandchild
    EXPECT_EQ(LogOf({"MEnter", "MLeave"}), (Log{"G:MEnter", "C:MEnter", "P:MEnter"}));

    log.clear();
    // (22, 22) lies in C but outside G (25…35).
    Mouse("MMove", 22, 22); // grandchild -> child
    EXPECT_EQ(LogOf({"MEnter", "MLeave"}), (Log{"C:MLeave", "G:MLeave", "C:MEnter"}));

    log.clear();
    Mouse("MMove", 15, 15); // child -> its tracking parent: ascending handles, then enter again
    EXPECT_EQ(LogOf({"MEnter", "MLeave"}), (Log{"P:MLeave", "C:MLeave", "P:MEnter"}));

    // Moving back into C sets up the child-to-sibling step; the log of this move is cleared
    // without being checked.
    Mouse("MMove", 22, 22); // back into the child
    log.clear();
    Mouse("MMove", 85, 25); // child -> sibling: the common parent hears nothing
    // S spans 80…100 across and 20…40 down on screen, so (85, 25) is in S and outside C.
    EXPECT_EQ(LogOf({"MEnter", "MLeave"}), (Log{"C:MLeave", "S:MEnter"}));
}

TEST_F(Routing, ActivationOrderAndFocusMessages)
{
    CTestWindow* a = Child(root, "A", 10, 10, 50, 50);
    CTestWindow* b = Child(root, "B", 30, 30, 50, 50);
    b->SetAlwaysOnTop(true);
    CTestWindow* c = Child(root, "C", 150, 10, 50, 50);
    // (15, 15) hits only A, since B begins at 30. The click raises A among root's children, but B
    // is always on top and stays last, so the order becomes C, A, B.
    Mouse("MLBDwn", 15, 15);
    ASSERT_EQ(root->GetChildCount(), 3);
    EXPECT_EQ(root->GetChildHandle(0), c->GetHandle());
    EXPECT_EQ(root->GetChildHandle(1), a->GetHandle());
    EXPECT_EQ(root->GetChildHandle(2), b->GetHandle());
    EXPECT_EQ(manager->GetFocus(), a->GetHandle());

    CTestWindow* p = Child(root, "P", 0, 100, 100, 100);
    CTestWindow* x = Child(p, "X", 0, 0, 10, 10);
    CTestWindow* y = Child(p, "Y", 20, 0, 10, 10);
    CTestWindow* q = Child(root, "Q", 200, 100, 100, 100);
    CTestWindow* z = Child(q, "Z", 0, 0, 10, 10);
    p->EnableActivationNotifications();
    q->EnableActivationNotifications();
    // Filters the log down to the activation messages, leaving out any other traffic the
    // activations cause.
    const auto focusLog = [&] { return LogOf({"WndAct", "WndDeact", "WndActI", "WndDactI"}); };
    log.clear();
    // X is inside P and the previous focus A is not. P asked for activation notifications, so it
    // gets WndActI when the focus moves in from outside.
    x->Activate();
    EXPECT_EQ(focusLog(), (Log{"X:WndAct", "A:WndDeact", "P:WndActI"}));
    log.clear();
    // The focus moves within P, so P gets neither WndActI nor WndDactI.
    y->Activate();
    EXPECT_EQ(focusLog(), (Log{"Y:WndAct", "X:WndDeact"}));
    log.clear();
    // The focus leaves P for Q: after the windows' own pair, Q hears WndActI and P hears WndDactI.
    z->Activate();
    EXPECT_EQ(focusLog(), (Log{"Z:WndAct", "Y:WndDeact", "Q:WndActI", "P:WndDactI"}));

    // Right and middle buttons never move the focus.
    Mouse("MRBDwn", 5, 105);
    Mouse("MMBDwn", 5, 105);
    // (5, 105) is over X (0…10, 100…110), yet the focus stays on Z.
    EXPECT_EQ(manager->GetFocus(), z->GetHandle());

    // Disabling the focused window hands the focus to its nearest enabled ancestor.
    z->SetDisabled(true);
    // Z is disabled and Q is its nearest enabled ancestor, so the focus moves to Q.
    EXPECT_EQ(manager->GetFocus(), q->GetHandle());
    // Hiding the focused window drops the focus.
    log.clear();
    q->SetVisible(false);
    // Q held the focus when it was hidden, so only Q gets WndDeact; Z had already lost the focus
    // when it was disabled.
    EXPECT_EQ(manager->GetFocus(), 0u);
    EXPECT_EQ(focusLog(), (Log{"Q:WndDeact"}));
}

// Records the arguments of the bound mouse and key callbacks so the test can check what reached
// them.
class CReceiver
{
public:
    void OnClick(CWindow* window, CPoint& point) { clicks.emplace_back(window, point); }
    void OnKey(CWindow*, std::uint32_t key, std::uint8_t modifiers) { keys.emplace_back(key, modifiers); }
    std::vector<std::pair<CWindow*, CPoint>> clicks;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> keys;
};

TEST_F(Routing, CallbacksAndSuppression)
{
    CTestWindow* w = Child(root, "w", 40, 30, 50, 50);
    CReceiver receiver;
    log.clear();
    // (40, 30) is w's top-left corner; w consumes nothing, so the press bubbles to root.
    Mouse("MLBDwn", 40, 30);
    EXPECT_EQ(LogOf({"MLBDwn"}), (Log{"w:MLBDwn", "root:MLBDwn"}));

    w->SetOnLButtonDown(UILib::CMouseCallback::Bind(&receiver, &CReceiver::OnClick));
    w->SetOnKeyDown(UILib::CKeyCallback::Bind(&receiver, &CReceiver::OnKey));
    log.clear();
    // Once a left-button callback is bound, the press stops at w. The callback receives w and the
    // point in w's own coordinates: (40, 30) minus w's origin (40, 30) gives (0, 0).
    Mouse("MLBDwn", 40, 30);
    EXPECT_EQ(LogOf({"MLBDwn"}), (Log{"w:MLBDwn"}));
    ASSERT_EQ(receiver.clicks.size(), 1u);
    EXPECT_EQ(receiver.clicks[0].first, w);
    EXPECT_EQ(receiver.clicks[0].second, CPoint(0, 0));

    // The counts returned are 1 after one SuppressEvents and 0 after the matching ResumeEvents.
    EXPECT_EQ(w->SuppressEvents(), 1);
    log.clear();
    // While w is suppressed its key callback is skipped, and the key travels as a plain message
    // from w up to root.
    Key("sKeyDown", 260, 3);
    EXPECT_TRUE(receiver.keys.empty());
    EXPECT_EQ(log, (Log{"w:sKeyDown", "root:sKeyDown"}));
    EXPECT_EQ(w->ResumeEvents(), 0);
    // After resuming, the callback receives key 260 with modifiers 3.
    Key("sKeyDown", 260, 3);
    EXPECT_EQ(receiver.keys, (std::vector<std::pair<std::uint32_t, std::uint8_t>>{{260, 3}}));
}

TEST_F(Routing, SizeMessages)
{
    CTestWindow* parent = Child(root, "P", 0, 0, 100, 100);
    CTestWindow* child = Child(parent, "C", 0, 0, 10, 10);
    log.clear();
    // C is already 10 × 10, so setting that size again sends nothing.
    child->SetSize(10, 10);
    EXPECT_TRUE(log.empty());
    child->SetSize(20, 10);
    // A real change to 20 × 10: C gets sWSize, and its parent gets sChWSize and consumes it.
    EXPECT_EQ(log, (Log{"C:sWSize", "P:sChWSize"})) << "sChWSize is consumed by the parent";
    log.clear();
    // Widening P to 120 × 100 gives P sWSize and root sChWSize, then PWndSize is logged at C, at P
    // and at root.
    parent->SetSize(120, 100);
    EXPECT_EQ(log, (Log{"P:sWSize", "root:sChWSize", "C:PWndSize", "P:PWndSize", "root:PWndSize"}));
    log.clear();
    // Suppression still applies the new size but sends no message.
    child->SuppressEvents();
    child->SetSize(30, 30);
    EXPECT_EQ(child->GetSize(), BaseLib::CSize(30, 30));
    EXPECT_TRUE(log.empty());
}

TEST_F(Routing, PostedMessagesDrainOncePerFrame)
{
    CTestWindow* parent = Child(root, "P", 0, 0, 100, 100);
    CTestWindow* child = Child(parent, "C", 0, 0, 10, 10);
    parent->consumed = {"sKeyDown", "BtnClick", "RBtnClr"};
    // The child consumes nothing, so each message's route depends on bubbling. A Ping makes it
    // post a Pong while the queue is being drained.
    child->onMessage = [&](const CWindowMessage& message) {
        if (message.Is("Ping"))
        {
            manager->PostMessage(child->GetHandle(), CWindowMessage("Pong"));
        }
        return false;
    };
    // Nothing below is delivered until UpdateWindowAnimations. sKeyDown and BtnClick carry the
    // Input flag and RBtnClr does not; one Ping goes to handle 0.
    manager->PostMessage(child->GetHandle(), CWindowMessage("sKeyDown", CWindowMessage::Input, 'X'));
    child->PostNotification(child->GetHandle(), CWindowMessage("BtnClick", CWindowMessage::Input, 0, 7));
    manager->PostMessage(child->GetHandle(), CWindowMessage("RBtnClr", 0, 0, 7));
    manager->PostMessage(child->GetHandle(), CWindowMessage("Ping"));
    manager->PostMessage(0, CWindowMessage("Ping"));
    log.clear();
    manager->UpdateWindowAnimations();
    // Input messages bubble from C to P, which consumes them. RBtnClr, without the flag, stays at
    // C. The Ping sent to handle 0 is logged by no window. The Pong posted during this drain is
    // not delivered in it.
    EXPECT_EQ(log, (Log{"C:sKeyDown", "P:sKeyDown", "C:BtnClick", "P:BtnClick", "C:RBtnClr", "C:Ping"}));
    log.clear();
    manager->UpdateWindowAnimations();
    // The next frame delivers the Pong queued during the previous drain.
    EXPECT_EQ(log, (Log{"C:Pong"}));

    // Suppressed: notifications are not posted, and unhandled input is not passed up.
    child->SuppressEvents();
    child->PostNotification(child->GetHandle(), CWindowMessage("BtnClick", CWindowMessage::Input));
    manager->PostMessage(child->GetHandle(), CWindowMessage("sKeyDown", CWindowMessage::Input, 'Y'));
    log.clear();
    manager->UpdateWindowAnimations();
    // The suppressed notification is never queued, and the key is logged at C alone, not passed on
    // to P.
    EXPECT_EQ(log, (Log{"C:sKeyDown"}));
}

TEST_F(Routing, HandlersThatDeleteTheirWindowEndTheBubbling)
{
    CTestWindow* parent = Child(root, "P", 0, 0, 100, 100);
    CTestWindow* child = Child(parent, "C", 10, 10, 10, 10);
    // The handler deletes its own window and reports the message as handled. The log shows the
    // parent never receives the message, and the parent ends with no children.
    child->onMessage = [child](const CWindowMessage& message) {
        if (message.Is("MRBDwn"))
        {
            child->Delete();
            return true;
        }
        return false;
    };
    log.clear();
    Mouse("MRBDwn", 12, 12);
    EXPECT_EQ(log, (Log{"C:MRBDwn"}));
    EXPECT_EQ(parent->GetChildCount(), 0);

    // A child deleting its parent from a posted message: the drain ends, the queue goes with it.
    CTestWindow* doomed = Child(root, "D", 0, 0, 100, 100);
    CTestWindow* inner = Child(doomed, "I", 0, 0, 10, 10);
    inner->onMessage = [doomed](const CWindowMessage& message) {
        if (message.Is("Boom"))
        {
            doomed->Delete();
            return true;
        }
        return false;
    };
    // Two messages are queued for I. Handling Boom deletes D and, with it, I, so After is never
    // delivered.
    manager->PostMessage(inner->GetHandle(), CWindowMessage("Boom", CWindowMessage::Input));
    manager->PostMessage(inner->GetHandle(), CWindowMessage("After", CWindowMessage::Input));
    log.clear();
    manager->UpdateWindowAnimations();
    EXPECT_EQ(log, (Log{"I:Boom"}));
}

TEST_F(Routing, TooltipAfterOneSecondOfRest)
{
    CTestWindow* owner = Child(root, "owner", 50, 50, 100, 100);
    // On screen inner spans 60…80, so (65, 65) below is over inner. inner has no text; the text is
    // found on its parent, owner.
    CTestWindow* inner = Child(owner, "inner", 10, 10, 20, 20);
    Child(root, "plain", 200, 50, 50, 50);
    owner->SetTooltipText("hello");

    UILib::SetTimeOverride(10.0);
    Mouse("MMove", 65, 65); // over inner, whose parent has the text
    // By time 10 the mouse has come to rest, but with no creator installed no tip is made.
    manager->Update();
    EXPECT_EQ(manager->GetTooltip(), 0u) << "no creator installed";

    BaseLib::CString shownText;
    UILib::Handle shownOwner = 0;
    manager->SetTooltipCreator(
        [&](UILib::Handle ownerHandle) {
            shownOwner = ownerHandle;
            CWindow* tip = new CTestWindow("tip");
            tip->SetSize(40, 12);
            return tip;
        },
        [&](CWindow*, const BaseLib::CString& text) { shownText = text; });
    // At 10.99 there is still no tip; at 11.0, one second after the move at 10.0, it appears.
    UILib::SetTimeOverride(10.99);
    manager->Update();
    EXPECT_EQ(manager->GetTooltip(), 0u);
    UILib::SetTimeOverride(11.0);
    manager->Update();
    // The creator receives owner's handle and the text setter receives owner's text. The tip is
    // placed under root at (65, 53), which is the mouse x and the mouse y minus the tip's 12-pixel
    // height.
    CWindow* tip = manager->Resolve(manager->GetTooltip());
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(shownOwner, owner->GetHandle());
    EXPECT_EQ(shownText, "hello");
    EXPECT_EQ(tip->GetPosition(), CPoint(65, 53));
    EXPECT_EQ(tip->GetParent(), root);
    (void)inner;

    // Over a window without text (and no ancestor with one) nothing is shown.
    tip->Delete();
    // (210, 60) is over plain, and plain's only ancestor is root, which has no text.
    Mouse("MMove", 210, 60);
    UILib::SetTimeOverride(20.0);
    manager->Update();
    EXPECT_EQ(manager->Resolve(manager->GetTooltip()), nullptr);
}

TEST_F(Routing, CursorShapes)
{
    CTestWindow* hand = Child(root, "hand", 0, 0, 50, 50);
    hand->SetCursorType(11);
    CTestWindow* cross = Child(root, "cross", 100, 0, 50, 50);
    cross->SetCursorType(7);
    // inherit spans 10…20 inside hand and asks for type 0.
    CTestWindow* inherit = Child(hand, "inherit", 10, 10, 10, 10);
    inherit->SetCursorType(0);

    // The shapes Platform::GetCursor is compared against below.
    const auto handCursor = Platform::LoadCursorA(nullptr, Platform::IDC_HAND);
    const auto arrow = Platform::LoadCursorA(nullptr, Platform::IDC_ARROW);
    Mouse("MMove", 5, 5);
    EXPECT_EQ(Platform::GetCursor(), handCursor);
    EXPECT_STREQ(manager->GetCursorTypeName(), "CT_Hand");
    Mouse("MMove", 105, 5);
    // The name reported for type 7 is CT_Cross, while the shape expected on screen is the arrow.
    EXPECT_EQ(Platform::GetCursor(), arrow);
    EXPECT_STREQ(manager->GetCursorTypeName(), "CT_Cross");
    Mouse("MMove", 15, 15); // type 0 takes its parent's
    EXPECT_EQ(Platform::GetCursor(), handCursor);

    // The unknown type 99 leaves the hand shape in place.
    manager->SetCursorType(99);
    EXPECT_EQ(Platform::GetCursor(), handCursor);
    // With system cursors switched off, moving over cross and then asking for the default both
    // leave the hand shape.
    manager->SetSystemCursorsEnabled(false);
    Mouse("MMove", 105, 5);
    manager->SetDefaultCursor();
    EXPECT_EQ(Platform::GetCursor(), handCursor);
    // Turns system cursors back on before the test ends.
    manager->SetSystemCursorsEnabled(true);
}

// The process-wide switch reaches the running manager at once and is every later manager's start value.
TEST_F(Routing, ProcessWideSystemCursorSwitch)
{
    UILib::SetSystemCursorsEnabled(false);
    manager->SetCursorType(11);
    // While the switch is off, the name for type 11 comes back empty.
    EXPECT_STREQ(manager->GetCursorTypeName(), "");

    // The window system has one manager at a time: the old one goes before the next is made.
    manager.reset();
    manager = std::make_unique<UILib::CWindowManager>();
    manager->SetCursorType(11);
    EXPECT_STREQ(manager->GetCursorTypeName(), "");

    // Turning the switch back on restores the names, for this manager and for the one made next.
    UILib::SetSystemCursorsEnabled(true);
    manager->SetCursorType(11);
    EXPECT_STREQ(manager->GetCursorTypeName(), "CT_Hand");
    manager = std::make_unique<UILib::CWindowManager>();
    manager->SetCursorType(7);
    EXPECT_STREQ(manager->GetCursorTypeName(), "CT_Cross");
}

// SDL's offscreen driver keeps the clipboard inside the process, so test processes running at the same
// time never share it through the X display.
class Clipboard : public UiTest::UiFixture
{
protected:
    // Runs once for the suite, before any of its fixtures are constructed; the final 1 overwrites
    // any value already in the environment.
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
};

TEST_F(Clipboard, EmptyTextAndUtf8RoundTrip)
{
    // Each write follows its own OpenClipboard. An empty text has to come back empty.
    ASSERT_TRUE(manager->OpenClipboard());
    EXPECT_TRUE(manager->SetClipboardText(""));
    EXPECT_EQ(manager->GetClipboardText(), "");
    ASSERT_TRUE(manager->OpenClipboard());
    // The text is split into two literals because a hex escape consumes every hex digit that
    // follows it, and e is a hex digit: joined, the last escape would swallow the e.
    EXPECT_TRUE(manager->SetClipboardText("Gr\xC3\xBC\xC3\x9F"
                                          "e"));
    EXPECT_EQ(manager->GetClipboardText(), "Gr\xC3\xBC\xC3\x9F"
                                           "e");
}

} // namespace
