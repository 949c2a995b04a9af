#pragma once

// The puzzle screens' tests of the board at rest share these: a level entered as a player reaches it with
// the camera brought to rest by the intro flight, board cells to window pixels, and the fixture that starts
// the game in a window of a given size.
#include "tests/game/puzzle/PuzzleScreenTesting.h"

#include "engine/Camera.h"
#include "foundation/Matrix.h"
#include "framework/SceneManager.h"
#include "game/puzzle/ArrowMarkerEntityNode.h"
#include "game/puzzle/GameCameraNode.h"
#include "game/puzzle/PuzzleEntityNode.h"
#include "game/puzzle/PuzzleRenderer2D.h"
#include "game/puzzle/PuzzleScreen2D.h"
#include "game/puzzle/PuzzleScreen3D.h"
#include "game/sequences/DialogBox.h"
#include "game/sequences/QuarrowSequencePlayer.h"
#include "game/sequences/SequenceDialog.h"
#include "platform/Counter.h"
#include "puzzle/Block.h"
#include "tests/support/TutorialLessons.h"
#include "ui/controls/Label.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace BoardAtRestTesting
{

using BaseLib::CVector2;
using BaseLib::CVector3;
using GameTesting::GameHarness;
using GameTesting::GameSettings;
using namespace PuzzleScreenTesting;

struct Level
{
    int map;
    int index;
    int width;
    int height;
};

// The level a test plays on the 3D screen, the camera brought to rest by the intro flight (hurried five
// times as a click hurries it, unless told otherwise).
class BoardAtRest
{
public:
    explicit BoardAtRest(GameHarness& game) : m_game(game) {}

    // hurry: the intro flight five times faster, as a click makes it (or as SetHurriedIntroSpeed says).
    ::testing::AssertionResult Enter(const Level& level, const std::string& screen = "ingame3d",
                                     bool hurry = true)
    {
        if (m_game.Screens().GetCurrentScreenName() == "ingame3d" ||
            m_game.Screens().GetCurrentScreenName() == "ingame2d")
        {
            m_game.SwitchTo("levelselection");
            if (auto result = m_game.RunFrames(1); !result)
            {
                return result;
            }
        }
        m_game.PostWorldCommand("StartGame");
        m_game.PostWorldCommand("SetMap", std::to_string(level.map));
        if (auto result = m_game.RunFrames(1); !result)
        {
            return result;
        }
        m_game.PostWorldCommand("SwitchToLevel", std::to_string(level.index));
        if (auto result = m_game.RunFrames(1); !result)
        {
            return result;
        }
        const std::string expected = std::to_string(level.index + 1);
        const std::string file = m_game.World().GetGameContext()->GetCurrentLevelFile();
        // The level's file: its XML form, or its binary form where that is kept.
        const std::string stem = "/" + std::string(expected.size() < 2 ? "0" : "") + expected + ".";
        if (file.find(stem + "xml") == std::string::npos && file.find(stem + "blvl") == std::string::npos)
        {
            return ::testing::AssertionFailure() << "level " << level.index << " of map " << level.map
                                                 << " is not the level loaded: " << file;
        }
        if (!m_game.SwitchTo(screen))
        {
            return ::testing::AssertionFailure() << "no screen " << screen;
        }
        if (screen == "ingame3d")
        {
            if (auto result = m_game.RunUntil([&] { return PuzzleStateOf(m_game) == "Intro"; }, "the intro");
                !result)
            {
                return result;
            }
            if (hurry)
            {
                m_game.UI().GetCamera()->SetIntroSpeed(m_hurriedIntroSpeed);
            }
        }
        if (auto result = m_game.RunUntil([&] { return PuzzleStateOf(m_game) == "Playing"; }, "playing");
            !result)
        {
            return result;
        }
        // One more frame draws with the camera's resting pose.
        return m_game.RunFrames(1);
    }

    // Board coordinates (cell (x, y) spans [x, x + 1] × [y, y + 1]) at height z to the scene.
    CVector3 World(float x, float y, float z) const
    {
        GameLib::CSceneManager::NodeArray nodes;
        m_game.World().GetSceneManager()->GetNodesOfType(typeid(CPuzzleEntityNode), nodes);
        if (nodes.size() != 1)
        {
            ADD_FAILURE() << nodes.size() << " puzzle nodes";
            return {};
        }
        BaseLib::CVector4 world;
        BaseLib::TransformVector4(world, BaseLib::CVector4(CVector3(x - 0.5f, -(y - 0.5f), z), 1.0f),
                                  nodes.front()->GetWorldTransform());
        return {world.x, world.y, world.z};
    }

    // A scene point to the layout's pixels (layer 0's root) as the game camera shows it.
    CVector2 Pixel(const CVector3& point) const
    {
        BaseLib::CVector4 clip;
        BaseLib::TransformVector4(clip, BaseLib::CVector4(point, 1.0f),
                                  m_game.UI().GetCamera()->GetCamera()->viewProjection);
        const BaseLib::CSize root = UILib::CWindowManager::GetInstance()->GetLayerRoot(0)->GetSize();
        return {(clip.x / clip.w + 1.0f) * 0.5f * static_cast<float>(root.cx),
                (1.0f - clip.y / clip.w) * 0.5f * static_cast<float>(root.cy)};
    }
    CVector2 BoardPixel(float x, float y, float z = 0.0f) const { return Pixel(World(x, y, z)); }

    // The hurried flight's speed; a test that looks only at the resting camera may pass the flight at once
    // (the glide onto the board and the pitch's turn keep their own speeds, so the camera rests as it
    // would).
    void SetHurriedIntroSpeed(float speed) { m_hurriedIntroSpeed = speed; }

private:
    GameHarness& m_game;
    float m_hurriedIntroSpeed = 5.0f;
};

// The window point where the mouse presses a block at board point (x, y): on the 2D screen the board
// view's point on its playing field, on the 3D screen the block's top, where the cursor picks it.
inline BaseLib::CPoint PressPoint(GameHarness& game, const BoardAtRest& board,
                                  const CPuzzleScreen2D* screen2d, float x, float y)
{
    if (screen2d != nullptr)
    {
        const BaseLib::CPoint field = screen2d->GetPlayingField()->GetScreenPosition();
        const BaseLib::CPoint cell = screen2d->GetBoardView()->CellToScreen(x, y);
        return game.WindowPoint(BaseLib::CPoint(field.x + cell.x, field.y + cell.y));
    }
    const CVector2 p = board.BoardPixel(x, y, 0.7f);
    return game.WindowPoint(BaseLib::CPoint(static_cast<int>(p.x), static_cast<int>(p.y)));
}

// The lesson's page typed out, hurried by clicks on the cut-scene window as a player's click hurries it,
// then one more frame drawn with it.
inline ::testing::AssertionResult TypeOutPage(GameHarness& game, CPuzzleScreen& screen)
{
    if (auto result = game.RunUntil(
            [&] {
                CDialogBox* box = screen.GetSequencePlayer()->GetDialogBox();
                if (box != nullptr && !box->IsFinished())
                {
                    BaseLib::CPoint point(10, 10);
                    screen.GetCutsceneWindow()->OnLButtonDown(point, 0);
                }
                return screen.GetSequenceDialog() != nullptr &&
                       screen.GetSequenceDialog()->IsContinueOffered();
            },
            "the page typed");
        !result)
    {
        return result;
    }
    return game.RunFrames(1);
}

inline bool Inside(const BaseLib::CRect& rect, const CVector2& p)
{
    return p.x > static_cast<float>(rect.left) && p.x < static_cast<float>(rect.right) &&
           p.y > static_cast<float>(rect.top) && p.y < static_cast<float>(rect.bottom);
}

inline std::string Describe(const CVector2& p)
{
    return "(" + std::to_string(static_cast<int>(p.x)) + ", " + std::to_string(static_cast<int>(p.y)) + ")";
}

struct Window
{
    int width;
    int height;
};

inline void PrintTo(const Window& window, std::ostream* out)
{
    *out << window.width << " x " << window.height;
}

// The game started for a test, in a window of a given size; Param is the test's parameter.
template <typename Param> class BoardAtRestFixture : public ::testing::TestWithParam<Param>
{
protected:
    // frameSeconds: how long every frame lasts (the harness's fixed frame time).
    void Start(int width, int height, bool tutorials = false, double frameSeconds = 0.02)
    {
        GameSettings settings;
        settings.width = width;
        settings.height = height;
        settings.frameSeconds = frameSeconds;
        if (!tutorials)
        {
            WithoutTutorials(settings);
        }
        game = std::make_unique<GameHarness>(settings);
        ASSERT_TRUE(game->Start());
        NameStates(*game);
        for (const char* name : {"levelselection", "map", "gameresult"})
        {
            game->AddScreen(name, new StandInScreen(&game->UI()));
        }
    }

    std::unique_ptr<GameHarness> game;
};

using BoardAtRestTest = BoardAtRestFixture<Window>;

} // namespace BoardAtRestTesting
