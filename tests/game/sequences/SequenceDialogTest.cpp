/*
 * Drives CSequenceDialog through a cut-scene window built by the bench, and checks what GetPressed
 * reports after clicks and key presses. While a page types, a click or a key only asks for faster
 * typing. After ShowContinue(true) the same input confirms: it answers PressedContinue and
 * disables the continue button again. A key that the host's hook claims asks for nothing. A window
 * without one of the named buttons still works and traces one line naming it. Each request is used
 * up by the read that reports it.
 */
#include "SequenceBench.h"

#include "game/sequences/SequenceDialog.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/KeyState.h"
#include "ui/controls/Button.h"

#include <string>

using namespace SequenceTesting;

namespace
{

class SequenceDialogTest : public SequenceTest
{
protected:
    // The host's cut-scene window: 400 × 300 at (0, 0), with the buttons asked for at the bottom.
    UILib::CWindow* MakeWindow(bool withContinue, bool withSkip)
    {
        UILib::CWindow* window = Make<UILib::CWindow>(0, 0, 400, 300);
        // The window and button names are what the dialog's trace quotes when a button is not
        // there, as the third test checks.
        window->SetName("cutscene");
        if (withContinue)
        {
            // Continue covers x 300 to 380 and y 260 to 290, so the click at (340, 275) lands on
            // it. Skip covers x 20 to 100, which (60, 275) hits, and (200, 100) misses both
            // buttons.
            Make<UILib::CButton>(300, 260, 80, 30, window)->SetName("continuebutton");
        }
        if (withSkip)
        {
            Make<UILib::CButton>(20, 260, 80, 30, window)->SetName("skipbutton");
        }
        return window;
    }
    static std::pair<std::int32_t, bool> Poll(CSequenceDialog& dialog)
    {
        std::int32_t pressed = -1;
        bool fast = false;
        const bool any = dialog.GetPressed(pressed, fast);
        // GetPressed's return must agree with the press it reports: true exactly when pressed is
        // not PressedNone.
        EXPECT_EQ(any, pressed != CSequenceDialog::PressedNone);
        return {pressed, fast};
    }
};

TEST_F(SequenceDialogTest, ClicksAndKeysTypeFasterUntilContinuingIsOffered)
{
    UILib::CWindow* window = MakeWindow(true, true);
    CSequenceDialog dialog(window);
    ASSERT_NE(dialog.GetContinueButton(), nullptr);
    ASSERT_NE(dialog.GetSkipButton(), nullptr);
    EXPECT_EQ(Poll(dialog), std::make_pair(CSequenceDialog::PressedNone, false));

    Click(200, 100);
    EXPECT_EQ(Poll(dialog), std::make_pair(CSequenceDialog::PressedNone, true))
        << "a click while a page types";
    // With no new input the second poll reports no faster typing, so the first read used up the
    // click's request.
    EXPECT_EQ(Poll(dialog), std::make_pair(CSequenceDialog::PressedNone, false)) << "read once";

    window->Activate();
    KeyPress(Platform::VK_SPACE);
    EXPECT_EQ(Poll(dialog), std::make_pair(CSequenceDialog::PressedNone, true)) << "a key while a page types";

    // This click comes before continuing is offered, and ShowContinue(true) drops it rather than
    // letting it confirm.
    Click(200, 100);
    dialog.ShowContinue(true);
    EXPECT_FALSE(dialog.GetContinueButton()->IsDisabled());
    EXPECT_EQ(Poll(dialog), std::make_pair(CSequenceDialog::PressedNone, false))
        << "offering clears the request";

    Click(200, 100);
    // Once continuing is offered, a click anywhere in the window confirms, disables the continue
    // button and withdraws the offer.
    EXPECT_EQ(Poll(dialog), std::make_pair(CSequenceDialog::PressedContinue, false));
    EXPECT_TRUE(dialog.GetContinueButton()->IsDisabled());
    EXPECT_FALSE(dialog.IsContinueOffered());

    dialog.ShowContinue(true);
    KeyPress(Platform::VK_RETURN);
    EXPECT_EQ(Poll(dialog), std::make_pair(CSequenceDialog::PressedContinue, false)) << "a key confirms too";

    dialog.ShowContinue(true);
    Click(340, 275);
    // A frame passes between a click on a button and the poll; the clicks that miss both buttons
    // need none.
    Frame();
    EXPECT_EQ(Poll(dialog), std::make_pair(CSequenceDialog::PressedContinue, false)) << "the button itself";
    EXPECT_TRUE(dialog.GetContinueButton()->IsDisabled());

    Click(60, 275);
    Frame();
    // Skip is reported even though continuing is not offered here, because the confirmation above
    // withdrew the offer.
    EXPECT_EQ(Poll(dialog).first, CSequenceDialog::PressedSkip);
    // Withdrawing the offer leaves the continue button disabled.
    dialog.ShowContinue(false);
    EXPECT_TRUE(dialog.GetContinueButton()->IsDisabled());
}

// A key the host claims (the 3D board's camera keys) neither confirms a page nor types faster; the others
// still do.
TEST_F(SequenceDialogTest, AKeyTheHostClaimsAsksForNothing)
{
    UILib::CWindow* window = MakeWindow(true, true);
    CSequenceDialog dialog(window);
    // Only VK_LEFT is claimed, so VK_RETURN below still confirms.
    dialog.SetKeyHook([](std::uint32_t key) { return key == Platform::VK_LEFT; });
    window->Activate();
    KeyPress(Platform::VK_LEFT);
    EXPECT_EQ(Poll(dialog), std::make_pair(CSequenceDialog::PressedNone, false)) << "while a page types";
    dialog.ShowContinue(true);
    KeyPress(Platform::VK_LEFT);
    // A claimed key neither confirms nor withdraws the offer, as the next check shows.
    EXPECT_EQ(Poll(dialog), std::make_pair(CSequenceDialog::PressedNone, false)) << "once it is typed";
    EXPECT_TRUE(dialog.IsContinueOffered());
    KeyPress(Platform::VK_RETURN);
    EXPECT_EQ(Poll(dialog), std::make_pair(CSequenceDialog::PressedContinue, false));
}

TEST_F(SequenceDialogTest, AWindowWithoutAButtonWorksWithoutItAndSaysSoOnce)
{
    UILib::CWindow* window = MakeWindow(true, false);
    std::string traced;
    {
        // The capture starts before the dialog is built, so what the constructor traces about the
        // absent skip button is counted.
        Platform::DebugOutputCapture trace;
        CSequenceDialog dialog(window);
        traced = trace.Text();
        EXPECT_EQ(dialog.GetSkipButton(), nullptr);
        Click(200, 100);
        EXPECT_EQ(Poll(dialog), std::make_pair(CSequenceDialog::PressedNone, true));
        dialog.ShowContinue(true);
        Click(200, 100);
        EXPECT_EQ(Poll(dialog).first, CSequenceDialog::PressedContinue);
    }
    // Exactly one line over the construction, two polls and an offer: the absent button is traced
    // once, not on each poll.
    EXPECT_EQ(std::count(traced.begin(), traced.end(), '\n'), 1) << traced;
    EXPECT_NE(traced.find("cutscene"), std::string::npos) << traced;
    EXPECT_NE(traced.find("skipbutton"), std::string::npos) << traced;

    // A window with no button at all; the dialog is gone before the window, and input no longer reaches it.
    UILib::CWindow* bare = MakeWindow(false, false);
    {
        CSequenceDialog dialog(bare);
        dialog.ShowContinue(true);
        Click(200, 100);
        EXPECT_EQ(Poll(dialog).first, CSequenceDialog::PressedContinue);
    }
    Click(200, 100);
}

} // namespace
