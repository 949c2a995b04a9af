// The screen base's end of a fade-out, which the menu pages and the map screen leave through.
#include "game/screen/QuarrowUIScreen.h"
#include "framework/CommandQueue.h"
#include "framework/StateMachine.h"
#include "game/application/QuarrowUI.h"
#include "game/screen/ScreenFader.h"
#include "game/world/QuarrowWorld.h"
#include "tests/game/harness/GameHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using GameTesting::GameHarness;

// Fades out towards the screen its next names; it may post a world command in the same update first,
// as a page does that starts the game on its way out.
class LeavingScreen : public CQuarrowUIScreen
{
public:
    LeavingScreen(GameUserInterface* ui, GameWorld* world) : CQuarrowUIScreen(ui, world)
    {
        m_states.AddState("FadeIn", this, &LeavingScreen::UpdateFadeIn);
        m_states.AddState("FadeOut", this, &LeavingScreen::UpdateFadeOut);
    }

    void Update() override
    {
        if (!m_postFirst.empty())
        {
            GetWorld()->GetCommandQueue()->PostCommand(m_postFirst, "false");
            m_postFirst.clear();
        }
        m_states.UpdateState();
    }

    void Leave(const std::string& next, const std::string& postFirst)
    {
        m_next = next;
        m_postFirst = postFirst;
        m_states.SetState("FadeOut");
    }

    const std::string& GetNext() const { return m_next; }
    std::string GetStateName() const { return m_states.GetCurrentStateName(); }

private:
    void UpdateFadeIn() {}
    void UpdateFadeOut() { FinishFadeOut(m_next, m_states, "Leaving", "the page"); }

    GameLib::CStateMachine m_states;
    std::string m_next;
    std::string m_postFirst;
};

class StandInScreen : public CQuarrowUIScreen
{
public:
    using CQuarrowUIScreen::CQuarrowUIScreen;
    void Update() override {}
};

// The switch waits for the fader and for the world's commands; a name without a screen brings the
// page back, traced, instead of leaving the player before a black picture.
TEST(QuarrowUIScreenTest, AFadeOutSwitchesOnceTheFaderAndTheWorldAreStillAndComesBackFromAMissingScreen)
{
    struct Case
    {
        const char* what;
        const char* next;
        bool fading;
        const char* postFirst;
        // After one frame, and once the fade and the command are through.
        const char* screenAfterOneFrame;
        const char* screenAtLast;
        const char* stateAtLast;
    };
    const Case cases[] = {
        {"a screen that exists", "target", false, "", "target", "target", "FadeOut"},
        {"no such screen", "nowhere", false, "", "leaving", "leaving", "FadeIn"},
        {"the fader still moving", "target", true, "", "leaving", "target", "FadeOut"},
        {"a world command posted first", "target", false, "SetPause", "leaving", "target", "FadeOut"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameHarness game;
        ASSERT_TRUE(game.Start());
        auto* leaving = new LeavingScreen(&game.UI(), &game.World());
        game.AddScreen("leaving", leaving);
        game.AddScreen("target", new StandInScreen(&game.UI(), &game.World()));
        ASSERT_TRUE(game.SwitchTo("leaving"));
        ASSERT_TRUE(game.RunUntil([&] { return !game.UI().GetFader()->IsFading(); }, "a still fader"));
        if (c.fading)
        {
            game.UI().GetFader()->SetTarget(0.0f, 0.5f);
        }
        leaving->Leave(c.next, c.postFirst);

        ASSERT_TRUE(game.RunFrames(1));
        EXPECT_EQ(c.screenAfterOneFrame, game.Screens().GetCurrentScreenName());
        if (game.Screens().GetCurrentScreenName() == "leaving" && leaving->GetStateName() == "FadeOut")
        {
            EXPECT_EQ(c.next, leaving->GetNext()) << "the name waits with the switch";
        }
        ASSERT_TRUE(game.RunUntil([&] { return !game.UI().GetFader()->IsFading(); }, "the fade's end"));
        ASSERT_TRUE(game.RunFrames(2));
        EXPECT_EQ(c.screenAtLast, game.Screens().GetCurrentScreenName());
        EXPECT_EQ(c.stateAtLast, leaving->GetStateName());
        EXPECT_EQ("", leaving->GetNext());
        const bool traced =
            game.Trace().find("Leaving: there is no screen \"nowhere\"; the page stays") != std::string::npos;
        EXPECT_EQ(std::string(c.next) == "nowhere", traced);
    }
}

} // namespace
