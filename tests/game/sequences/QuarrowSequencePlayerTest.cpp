// The game's cut-scene player inside the running game (the headless harness): the world's real input
// channel and puzzle, a cut-scene window with both buttons clicked at its window pixels, fixture scripts
// in the run's folder.
#include "SequenceBench.h"
#include "tests/game/harness/GameHarness.h"
#include "tests/game/harness/RecordingSoundDevice.h"

#include "game/ambience/AtmoPlayer.h"
#include "game/application/QuarrowUI.h"
#include "game/content/FileTranslator.h"
#include "game/input/QuarrowInputChannel.h"
#include "game/puzzle/ArrowMarkerEntityNode.h"
#include "game/sequences/DialogBox.h"
#include "game/sequences/QuarrowSequencePlayer.h"
#include "game/sequences/SequenceDialog.h"
#include "game/world/QuarrowWorld.h"
#include "puzzle/Block.h"
#include "puzzle/EditablePuzzle.h"
#include "ui/BitmapFactory.h"
#include "ui/Panel.h"
#include "ui/TextureCanvas.h"
#include "ui/UILibSystem.h"
#include "ui/WindowManager.h"
#include "ui/controls/Button.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using BaseLib::CColor;
using BaseLib::CPoint;
using GameTesting::GameHarness;
using GameTesting::GameSettings;

namespace
{

constexpr double FrameSeconds = 0.02;
const CColor CanvasColour(40, 60, 200, 255);
// A 6 × 3 board with an exit east of the middle row: two linked "A" cells at (0, 0) and (1, 0), a "B" at
// (0, 2) and the player "P" at (5, 1), one cell short of the exit.
const char* const Grid = "AA----\n-----PE\nB-----\n";

// The host of the tests: a cut-scene window over the whole screen (continue and skip buttons at the
// bottom, the canvas a coloured panel over its top 400 rows) and a player on it with the world's
// channel, the user interface and a show-sequence callback that records what it is told.
class CutScene
{
public:
    CutScene(GameHarness& game, bool withDialog) : m_game(game)
    {
        UILib::CUILibSystem::GetInstance()->GetBitmapFactory()->AddSearchPath(
            (SequenceTesting::MediaFolder() + "/").c_str());
        window = new UILib::CWindow();
        window->SetName("cutscenewindow");
        window->SetSize(640, 480);
        window->SetPosition(0, 0);
        window->SetAlwaysOnTop(true);
        canvas = new UILib::CPanel();
        canvas->SetName("cutscenecanvas");
        canvas->SetColor(CanvasColour);
        canvas->SetSize(640, 400);
        canvas->SetPosition(0, 0);
        window->AddChild(canvas->GetHandle());
        for (const auto& [name, x] : {std::pair("continuebutton", 500), std::pair("skipbutton", 40)})
        {
            auto* button = new UILib::CButton();
            button->SetName(name);
            button->SetSize(100, 40);
            button->SetPosition(x, 430);
            window->AddChild(button->GetHandle());
        }
        UILib::CWindowManager::GetInstance()->AddToLayer(window, 0);
        if (withDialog)
        {
            dialog = std::make_unique<CSequenceDialog>(window);
        }
        player = std::make_unique<CQuarrowSequencePlayer>();
        player->SetCanvas(canvas);
        player->SetUserInterface(&game.UI());
        player->SetSequenceDialog(dialog.get());
        player->SetInputChannel(&game.GameCommands());
        player->SetPuzzle(game.World().GetPuzzle());
        player->SetCallbacks(this, &CutScene::Shown, nullptr);
        player->RegisterCommands();
    }
    ~CutScene()
    {
        m_game.SetFrameHook({});
        player->Shutdown();
        player.reset();
        dialog.reset();
        window->Destroy();
    }

    // The script "<sequence>" + scenes + "</sequence>" as a file of the run's folder; its path.
    std::string Script(const std::string& name, const std::string& scenes) const
    {
        const std::filesystem::path path = m_game.Folder() / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "<sequence>" << scenes << "</sequence>";
        return path.string();
    }
    // One scene of that script.
    static std::string Scene(const std::string& script, const std::string& resources = "")
    {
        return "<scene id=\"a\"><resources>" + resources + "</resources><script>" + script +
               "</script></scene>";
    }
    void Play(const std::string& path)
    {
        ASSERT_TRUE(player->Load(path)) << path;
        player->Start();
    }
    // Every frame the harness runs ends with one update of the player.
    void UpdateEveryFrame()
    {
        m_game.SetFrameHook([this] { player->Update(FrameSeconds); });
    }
    std::string Typed() const
    {
        CDialogBox* box = player->GetDialogBox();
        return box != nullptr ? std::string(static_cast<const char*>(box->GetTextLabel()->GetText()))
                              : "<no box>";
    }

    UILib::CWindow* window = nullptr;
    UILib::CPanel* canvas = nullptr;
    std::unique_ptr<CSequenceDialog> dialog;
    std::unique_ptr<CQuarrowSequencePlayer> player;
    std::vector<bool> shown;

private:
    static void Shown(void* object, bool flag) { static_cast<CutScene*>(object)->shown.push_back(flag); }

    GameHarness& m_game;
};

// The window as large as the window system's layout, so that layout points are window pixels.
GameSettings Small()
{
    GameSettings settings;
    settings.width = 640;
    settings.height = 480;
    return settings;
}

// A game started with the fixture board as its level.
::testing::AssertionResult StartWithLevel(GameHarness& game)
{
    std::ofstream(game.Folder() / "grid.txt") << Grid;
    if (::testing::AssertionResult started = game.Start(); !started)
    {
        return started;
    }
    game.PostWorldCommand("StartLevel", "grid.txt");
    if (::testing::AssertionResult ran = game.RunFrames(2); !ran)
    {
        return ran;
    }
    if (game.World().GetPuzzle() == nullptr)
    {
        return ::testing::AssertionFailure() << "no puzzle after StartLevel: " << game.Trace();
    }
    return ::testing::AssertionSuccess();
}

std::vector<GameCommand> TakeCommands(CQuarrowInputChannel& channel)
{
    std::vector<GameCommand> commands;
    for (; channel.HasCommands(); channel.Pop())
    {
        commands.push_back(channel.Front());
    }
    return commands;
}

// A lesson on the fixture board run without the world's step: the test steps the puzzle and the player
// itself, holds, drags and lets go of blocks, and reads the arrow as the world would show it from the
// commands the player pushes. Counts the pages the host is asked to place, and keeps the cells the page
// talks about as the last placing saw them.
class LessonBoard
{
public:
    struct Arrow
    {
        bool shown = false;
        std::int32_t direction = -1;
        float x = -1.0f;
        float y = -1.0f;
        bool operator==(const Arrow&) const = default;
    };

    LessonBoard(GameHarness& game, CutScene& scene)
        : puzzle(*game.World().GetPuzzle()), channel(game.GameCommands()), m_scene(scene)
    {
        channel.Clear();
        channel.SetUserControlEnabled(true);
        scene.player->SetDialogBoxPlacer([this](CDialogBox&) {
            ++placements;
            placedCells = m_scene.player->CellsMarkedNext();
        });
    }
    ~LessonBoard() { m_scene.player->SetDialogBoxPlacer({}); }
    LessonBoard(const LessonBoard&) = delete;
    LessonBoard& operator=(const LessonBoard&) = delete;

    std::int32_t IdAt(float x, float y) const
    {
        for (const CBlock* block : puzzle.GetBlocks())
        {
            if (block->GetRect().left == x && block->GetRect().top == y)
            {
                return block->GetId();
            }
        }
        return -1;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            puzzle.Update(FrameSeconds);
            m_scene.player->Update(FrameSeconds);
            for (const GameCommand& command : TakeCommands(channel))
            {
                ++commands;
                if (command.kind == GameCommandKind::ShowDirectionArrow)
                {
                    arrow = {true, command.param, command.x, command.y};
                }
                else if (command.kind == GameCommandKind::HideDirectionArrow)
                {
                    arrow = {};
                }
            }
        }
    }
    // The block held and dragged, the script run while it is held, then let go and the board at rest.
    void Drag(std::int32_t id, float x, float y)
    {
        puzzle.SelectBlock(id);
        puzzle.DragBlock(id, x, y);
        Frames(1);
        puzzle.ReleaseBlock(id);
        for (int i = 0; i < 200 && (i == 0 || puzzle.IsMoving()); ++i)
        {
            Frames(1);
        }
        Frames(5);
    }
    void Take(void (CPuzzle::*command)())
    {
        (puzzle.*command)();
        Frames(5);
    }
    // The page in the box, typed and still to type; "<hidden>" without a shown box.
    std::string Page() const
    {
        const CDialogBox* box = m_scene.player->GetDialogBox();
        return box != nullptr && box->IsVisible() ? m_scene.Typed() + box->GetPendingText() : "<hidden>";
    }
    // "scene:element", with "#step" for an element that carries a "step" attribute.
    std::string At() const
    {
        const TiXmlElement* element = m_scene.player->GetCurrentElement();
        if (element == nullptr)
        {
            return m_scene.player->GetSceneId() + ":<none>";
        }
        const char* step = element->Attribute("step");
        return m_scene.player->GetSceneId() + ":" + element->Value() +
               (step != nullptr ? "#" + std::string(step) : "");
    }

    CEditablePuzzle& puzzle;
    CQuarrowInputChannel& channel;
    Arrow arrow;
    int commands = 0;
    int placements = 0;
    std::vector<CPoint> placedCells;

private:
    CutScene& m_scene;
};

const std::string SevenLines = "one<br/>two<br/>three<br/>four<br/>five<br/>six<br/>seven";

class QuarrowSequencePlayerTest : public ::testing::Test
{
};

// Script element → the commands pushed, in order, on a board with a held block.
TEST_F(QuarrowSequencePlayerTest, CommandsPushTheirGameCommandsAndSwitchTheControls)
{
    GameHarness game(Small());
    ASSERT_TRUE(StartWithLevel(game));
    CutScene scene(game, true);
    CQuarrowInputChannel& channel = game.GameCommands();
    using K = GameCommandKind;
    const struct
    {
        const char* element;
        std::vector<GameCommand> pushed;
    } rows[] = {
        {"<blockmarker x=\"2\" y=\"1\"/>", {{K::ShowDirectionArrow, 0, 2, 1}}},
        {"<blockmarker x=\"2\" y=\"1\" direction=\"south\"/>", {{K::ShowDirectionArrow, 1, 2, 1}}},
        {"<blockmarker x=\"2\" y=\"1\" direction=\"west\"/>", {{K::ShowDirectionArrow, 2, 2, 1}}},
        {"<blockmarker type=\"direction\" x=\"4\" y=\"0\" direction=\"east\"/>",
         {{K::ShowDirectionArrow, 3, 4, 0}}},
        {"<blockmarker x=\"2\" y=\"1\" direction=\"up\"/>", {{K::ShowDirectionArrow, 0, 2, 1}}},
        {"<blockmarker type=\"pointer\" x=\"3\" y=\"2\" direction=\"east\"/>", {{K::ShowPointer, -1, 3, 2}}},
        {"<blockmarker show=\"false\"/>", {{K::HideDirectionArrow, -1, 0, 0}}},
        {"<blockmarker show=\"false\" type=\"pointer\" direction=\"east\"/>", {{K::HidePointer, -1, 0, 0}}},
        {"<mapcellmarker x=\"3\" y=\"4\"/>", {{K::ShowMapHighlight, -1, 3.5f, 4.5f}}},
        {"<mapcellmarker show=\"false\" x=\"3\" y=\"4\"/>", {{K::HideMapHighlight, -1, 0, 0}}},
        {"<rumbleeffect/>", {}},
    };
    channel.SetUserControlEnabled(true);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.element);
        channel.Clear();
        scene.Play(scene.Script("row.xml",
                                CutScene::Scene(std::string(row.element) +
                                                "<setvariable key=\"done\" value=\"yes\"/><waitforever/>")));
        scene.player->Update(FrameSeconds);
        EXPECT_EQ("yes", scene.player->GetVariable("done")) << "the command finished at once";
        const std::vector<GameCommand> pushed = TakeCommands(channel);
        ASSERT_EQ(row.pushed.size(), pushed.size());
        for (std::size_t i = 0; i < pushed.size(); ++i)
        {
            EXPECT_EQ(row.pushed[i].kind, pushed[i].kind);
            EXPECT_EQ(row.pushed[i].param, pushed[i].param);
            EXPECT_EQ(row.pushed[i].x, pushed[i].x);
            EXPECT_EQ(row.pushed[i].y, pushed[i].y);
        }
        EXPECT_TRUE(channel.IsUserControlEnabled());
        EXPECT_TRUE(scene.shown.empty());
    }

    // The player holds the "A" block: switching the controls off lets go of it first, then the channel
    // drops what would play.
    CEditablePuzzle& puzzle = *game.World().GetPuzzle();
    for (CBlock* block : puzzle.GetBlocks())
    {
        if (block->GetRect().left == 0.0f && block->GetRect().top == 0.0f)
        {
            puzzle.SelectBlock(block->GetId());
        }
    }
    ASSERT_NE(-1, puzzle.GetSelectedBlockId());
    channel.Clear();
    scene.Play(scene.Script("controls.xml",
                            CutScene::Scene("<disablegamecontrols/><setvariable key=\"off\" value=\"yes\"/>"
                                            "<waitforall><timerelapsed time=\"0.01\"/></waitforall>"
                                            "<enablegamecontrols/><waitforever/>")));
    scene.shown.clear();
    scene.player->Update(FrameSeconds);
    EXPECT_EQ("yes", scene.player->GetVariable("off"));
    std::vector<GameCommand> pushed = TakeCommands(channel);
    ASSERT_EQ(1u, pushed.size());
    EXPECT_EQ(K::ReleaseBlock, pushed[0].kind);
    EXPECT_EQ(puzzle.GetSelectedBlockId(), pushed[0].param);
    EXPECT_FALSE(channel.IsUserControlEnabled());
    EXPECT_EQ(std::vector<bool>{true}, scene.shown);
    channel.PushGrabBlock(pushed[0].param);
    EXPECT_FALSE(channel.HasCommands());

    scene.player->Update(FrameSeconds);
    EXPECT_TRUE(channel.IsUserControlEnabled());
    EXPECT_EQ((std::vector<bool>{true, false}), scene.shown);

    // Nothing held: nothing released. Without a channel nothing is pushed and one trace says so.
    puzzle.ReleaseBlock(puzzle.GetSelectedBlockId());
    scene.Play(
        scene.Script("controls.xml",
                     CutScene::Scene("<disablegamecontrols/><hidesequence/><showsequence/><waitforever/>")));
    scene.shown.clear();
    scene.player->Update(FrameSeconds);
    EXPECT_FALSE(channel.HasCommands());
    EXPECT_EQ((std::vector<bool>{true, false, true}), scene.shown);
    channel.SetUserControlEnabled(true);

    scene.player->SetInputChannel(nullptr);
    const std::size_t traced = game.Trace().size();
    scene.Play(
        scene.Script("markers.xml",
                     CutScene::Scene("<blockmarker/><mapcellmarker/><disablegamecontrols/><waitforever/>")));
    scene.player->Update(FrameSeconds);
    EXPECT_FALSE(channel.HasCommands());
    EXPECT_TRUE(channel.IsUserControlEnabled());
    const std::string trace = game.Trace().substr(traced);
    EXPECT_NE(std::string::npos, trace.find("no game input channel")) << trace;
}

// The board conditions on the fixture board, before and after a solve, and on the map (no puzzle).
TEST_F(QuarrowSequencePlayerTest, BoardConditionsReadTheRunningPuzzleAndNeverHoldWithoutOne)
{
    GameHarness game(Small());
    ASSERT_TRUE(StartWithLevel(game));
    CutScene scene(game, true);
    const struct
    {
        const char* condition;
        bool holds;
        bool holdsWhenSolved;
    } rows[] = {
        {"<blockat x=\"1\" y=\"0\"/>", true, true},
        {"<noblockat x=\"1\" y=\"0\"/>", false, false},
        {"<blockat x=\"3\" y=\"0\"/>", false, false},
        {"<noblockat x=\"3\" y=\"0\"/>", true, true},
        // The wall west of the board stands in the grid's ring; cells beyond the ring count as empty.
        {"<blockat x=\"-1\" y=\"1\"/>", true, true},
        {"<noblockat x=\"-1\" y=\"1\"/>", false, false},
        {"<blockat x=\"9\" y=\"9\"/>", false, false},
        {"<noblockat x=\"9\" y=\"9\"/>", true, true},
        {"<puzzlesolved/>", false, true},
    };
    const auto holds = [&](const char* condition) {
        scene.Play(
            scene.Script("condition.xml", "<scene id=\"a\"><script><switchtosceneifall id=\"yes\">" +
                                              std::string(condition) +
                                              "</switchtosceneifall><waitforever/></script></scene>"
                                              "<scene id=\"yes\"><script><waitforever/></script></scene>"));
        scene.player->Update(FrameSeconds);
        return scene.player->GetSceneId() == "yes";
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(row.holds, holds(row.condition)) << row.condition;
    }
    // In the player's hand, even unmoved, a block leaves the board undecided: nothing on it holds.
    CEditablePuzzle& held = *game.World().GetPuzzle();
    held.SelectBlock(held.GetBlocks().front()->GetId());
    ASSERT_NE(-1, held.GetSelectedBlockId());
    for (const auto& row : rows)
    {
        EXPECT_FALSE(holds(row.condition)) << row.condition << " while a block is held";
    }
    held.ReleaseBlock(held.GetSelectedBlockId());

    // The player walks out through the exit.
    CEditablePuzzle& puzzle = *game.World().GetPuzzle();
    CBlock* player = nullptr;
    for (CBlock* block : puzzle.GetBlocks())
    {
        if (std::string(block->GetTypeName()) == "player")
        {
            player = block;
        }
    }
    ASSERT_NE(nullptr, player);
    puzzle.SelectBlock(player->GetId());
    puzzle.DragBlock(player->GetId(), 9, 1);
    puzzle.ReleaseBlock(player->GetId());
    ASSERT_TRUE(game.RunUntil([&] { return puzzle.IsSolved(); }, "the solve", 100));
    for (const auto& row : rows)
    {
        EXPECT_EQ(row.holdsWhenSolved, holds(row.condition)) << row.condition << " when solved";
    }

    scene.player->SetPuzzle(nullptr);
    for (const auto& row : rows)
    {
        EXPECT_FALSE(holds(row.condition)) << row.condition << " without a puzzle";
    }
}

// A direction arrow stands for a move of the block on its cell: it goes once the block rests a cell (or
// the cells it names) or more the way it points, and comes back when undo puts the block back; a move
// another way or a block still held leave it shown, and an arrow the script has hidden stays hidden.
TEST_F(QuarrowSequencePlayerTest, ADirectionArrowGoesOnceItsBlockHasMadeTheMoveAndComesBackWithUndo)
{
    GameHarness game(Small());
    ASSERT_TRUE(StartWithLevel(game));
    CutScene scene(game, true);
    scene.UpdateEveryFrame();
    CEditablePuzzle& puzzle = *game.World().GetPuzzle();
    std::int32_t a = -1;
    for (const CBlock* block : puzzle.GetBlocks())
    {
        a = block->GetRect().left == 0.0f && block->GetRect().top == 0.0f ? block->GetId() : a;
    }
    ASSERT_NE(-1, a) << "the first \"A\" block";
    const auto shown = [&] { return game.World().GetArrowMarker(0)->GetParent() != nullptr; };
    const auto atRest = [&] {
        return game.RunUntil([&] { return !puzzle.IsMoving(); }, "the board at rest", 200) &&
               game.RunFrames(2);
    };
    const auto drag = [&](float x, float y, bool release) {
        puzzle.SelectBlock(a);
        puzzle.DragBlock(a, x, y);
        if (release)
        {
            puzzle.ReleaseBlock(a);
        }
        return atRest();
    };
    const auto take = [&](void (CPuzzle::*command)()) {
        (puzzle.*command)();
        return atRest();
    };

    scene.Play(scene.Script("arrow.xml", CutScene::Scene("<blockmarker x=\"0\" y=\"0\" direction=\"east\"/>"
                                                         "<waitforever/>")));
    ASSERT_TRUE(game.RunFrames(2));
    EXPECT_TRUE(shown());
    ASSERT_TRUE(drag(0.0f, 1.0f, true));
    EXPECT_TRUE(shown()) << "moved south, not east";
    ASSERT_TRUE(take(&CPuzzle::Undo));
    ASSERT_TRUE(drag(1.0f, 0.0f, false));
    EXPECT_TRUE(shown()) << "still held";
    puzzle.ReleaseBlock(a);
    ASSERT_TRUE(atRest());
    EXPECT_FALSE(shown()) << "one cell east, at rest";
    ASSERT_TRUE(take(&CPuzzle::Undo));
    EXPECT_TRUE(shown()) << "back where it stood";
    ASSERT_TRUE(take(&CPuzzle::Redo));
    EXPECT_FALSE(shown()) << "east again";

    ASSERT_TRUE(take(&CPuzzle::Undo));
    scene.Play(scene.Script("hidden.xml", CutScene::Scene("<blockmarker x=\"0\" y=\"0\" direction=\"east\"/>"
                                                          "<blockmarker show=\"false\"/><waitforever/>")));
    ASSERT_TRUE(game.RunFrames(2));
    EXPECT_FALSE(shown());
    ASSERT_TRUE(drag(1.0f, 0.0f, true));
    ASSERT_TRUE(take(&CPuzzle::Undo));
    EXPECT_FALSE(shown()) << "the script hid it";

    // An arrow that asks for two cells stays through the first.
    scene.Play(scene.Script("far.xml", CutScene::Scene("<blockmarker x=\"0\" y=\"0\" direction=\"east\" "
                                                       "cells=\"2\"/><waitforever/>")));
    ASSERT_TRUE(game.RunFrames(2));
    ASSERT_TRUE(drag(1.0f, 0.0f, true));
    EXPECT_TRUE(shown()) << "one cell of two";
    ASSERT_TRUE(drag(2.0f, 0.0f, true));
    EXPECT_FALSE(shown()) << "two cells";
}

// A lesson of three steps on the fixture board: "B" one cell east, the "A" pair east until (1, 0) is
// empty (its page left up while the step waits), the player onto the exit. Undo, redo, restart and a drag
// that undoes a step's move take the script back to the step whose move the board no longer has: its
// arrow (and its page) back, no later arrow; the same move or redo takes it forward again.
TEST_F(QuarrowSequencePlayerTest, TheLessonGoesBackToTheStepWhoseMoveTheBoardTakesBack)
{
    GameHarness game(Small());
    ASSERT_TRUE(StartWithLevel(game));
    CutScene scene(game, false);
    LessonBoard board(game, scene);
    CEditablePuzzle& puzzle = board.puzzle;
    const std::int32_t a = board.IdAt(0.0f, 0.0f);
    const std::int32_t b = board.IdAt(0.0f, 2.0f);
    ASSERT_TRUE(a != -1 && b != -1);
    using Arrow = LessonBoard::Arrow;
    const Arrow eastOnB{true, 3, 0.0f, 2.0f};
    const Arrow eastOnA{true, 3, 1.0f, 0.0f};
    const Arrow eastOnPlayer{true, 3, 5.0f, 1.0f};

    scene.Play(scene.Script(
        "steps.xml",
        CutScene::Scene(
            "<blockmarker x=\"0\" y=\"2\" direction=\"east\"/>\n"
            "<waitforany step=\"1\"><noblockat x=\"0\" y=\"2\"/><puzzlesolved/></waitforany>\n"
            "<blockmarker show=\"false\"/><disablegamecontrols/>\n"
            "<dialogtextsequence characterdelay=\"0\">Now A.</dialogtextsequence>\n"
            "<enablegamecontrols/><blockmarker x=\"1\" y=\"0\" direction=\"east\" cells=\"2\"/>\n"
            "<waitforany step=\"2\"><noblockat x=\"1\" y=\"0\"/><puzzlesolved/></waitforany>\n"
            "<blockmarker show=\"false\"/><disablegamecontrols/>\n"
            "<dialogtextsequence characterdelay=\"0\">Now you.</dialogtextsequence>\n"
            "<hidedialogbox/><enablegamecontrols/><blockmarker x=\"5\" y=\"1\" direction=\"east\"/>\n"
            "<waitforall step=\"3\"><puzzlesolved/></waitforall><waitforever/>",
            "<dialogbox mode=\"tutorial\"/>")));
    board.Frames(3);
    const std::string step1 = "a:waitforany#1";
    const std::string step2 = "a:waitforany#2";
    const std::string step3 = "a:waitforall#3";
    const auto expect = [&](const std::string& where, const Arrow& shown, const std::string& text,
                            int moves) {
        EXPECT_EQ(where, board.At());
        EXPECT_TRUE(board.arrow == shown) << "the arrow " << board.arrow.shown << " " << board.arrow.direction
                                          << " at (" << board.arrow.x << ", " << board.arrow.y << ")";
        EXPECT_EQ(text, board.Page());
        EXPECT_EQ(moves, puzzle.GetMoveCount());
        EXPECT_TRUE(board.channel.IsUserControlEnabled());
    };
    {
        SCOPED_TRACE("the start");
        expect(step1, eastOnB, "<hidden>", 0);
        EXPECT_EQ(0u, scene.player->GetPassedWaitCount());
    }
    board.Drag(b, 1.0f, 2.0f);
    {
        SCOPED_TRACE("step 1 made: its page stays up while step 2 waits");
        expect(step2, eastOnA, "Now A.", 1);
        EXPECT_EQ(1u, scene.player->GetPassedWaitCount());
    }
    scene.shown.clear();
    board.Take(&CPuzzle::Undo);
    {
        SCOPED_TRACE("undo: step 1 again, the page it had not");
        expect(step1, eastOnB, "<hidden>", 0);
        EXPECT_EQ(0u, scene.player->GetPassedWaitCount());
        EXPECT_EQ(std::vector<bool>{false}, scene.shown) << "the cut-scene hidden as while step 1 waited";
    }
    board.Take(&CPuzzle::Redo);
    {
        SCOPED_TRACE("redo: step 2 again");
        expect(step2, eastOnA, "Now A.", 1);
        EXPECT_EQ(1u, scene.player->GetPassedWaitCount());
    }
    board.Drag(a, 2.0f, 0.0f);
    {
        SCOPED_TRACE("step 2 made");
        expect(step3, eastOnPlayer, "<hidden>", 2);
    }
    board.Take(&CPuzzle::Undo);
    {
        SCOPED_TRACE("undo: step 2 with its page");
        expect(step2, eastOnA, "Now A.", 1);
    }
    board.Drag(a, 2.0f, 0.0f);
    // The pair dragged on, back into (1, 0): the same blocks again, so still the second move.
    board.Drag(a, 1.0f, 0.0f);
    {
        SCOPED_TRACE("step 2's move undone by the next drag of the same pair");
        expect(step2, eastOnA, "Now A.", 2);
    }
    board.Drag(a, 3.0f, 0.0f);
    {
        SCOPED_TRACE("step 2 made again");
        expect(step3, eastOnPlayer, "<hidden>", 2);
    }
    board.Take(&CPuzzle::Undo);
    board.Take(&CPuzzle::Undo);
    {
        SCOPED_TRACE("two undos: step 1");
        expect(step1, eastOnB, "<hidden>", 0);
    }
    board.Take(&CPuzzle::Redo);
    board.Take(&CPuzzle::Redo);
    {
        SCOPED_TRACE("two redos: step 3");
        expect(step3, eastOnPlayer, "<hidden>", 2);
    }
    puzzle.Restart(false);
    board.Frames(5);
    {
        SCOPED_TRACE("restart: the first step that asks for a move");
        expect(step1, eastOnB, "<hidden>", 0);
        EXPECT_EQ(0u, scene.player->GetPassedWaitCount());
    }
    // A move of another block leaves the step where it is; taking it back too.
    board.Drag(b, 1.0f, 2.0f);
    board.Drag(board.IdAt(5.0f, 1.0f), 4.0f, 1.0f);
    board.Take(&CPuzzle::Undo);
    {
        SCOPED_TRACE("a later move taken back");
        expect(step2, eastOnA, "Now A.", 1);
    }
}

// A wait on the board is met once the move is made and let go. The "A" pair dragged east a quarter cell a
// frame, two cells, empties the wait's cell while the player still holds it: the wait holds on, and the
// controls stay with the player, the pair in hand. Let go, the wait passes at rest, its move counted.
TEST_F(QuarrowSequencePlayerTest, AWaitOnTheBoardPassesOnlyOnceTheBlockIsLetGo)
{
    GameHarness game(Small());
    ASSERT_TRUE(StartWithLevel(game));
    CutScene scene(game, false);
    CQuarrowInputChannel& channel = game.GameCommands();
    channel.SetUserControlEnabled(true);
    CEditablePuzzle& puzzle = *game.World().GetPuzzle();
    std::int32_t a = -1;
    for (const CBlock* block : puzzle.GetBlocks())
    {
        a = block->GetRect().left == 0.0f && block->GetRect().top == 0.0f ? block->GetId() : a;
    }
    ASSERT_NE(-1, a);
    scene.Play(scene.Script(
        "drag.xml", CutScene::Scene("<blockmarker x=\"1\" y=\"0\" direction=\"east\" cells=\"2\"/>"
                                    "<waitforany><noblockat x=\"1\" y=\"0\"/><puzzlesolved/></waitforany>"
                                    "<disablegamecontrols/><setvariable key=\"passed\" value=\"yes\"/>"
                                    "<waitforever/>")));
    scene.UpdateEveryFrame();
    ASSERT_TRUE(game.RunFrames(2));
    channel.PushGrabBlock(a);
    for (int quarter = 1; quarter <= 8; ++quarter)
    {
        channel.PushMoveBlock(a, 0.25f * static_cast<float>(quarter), 0.0f);
        ASSERT_TRUE(game.RunFrames(1));
    }
    ASSERT_TRUE(game.RunFrames(20));
    ASSERT_TRUE(puzzle.GetGrid().IsCellEmpty(1, 0)) << "the pair held two cells east";
    EXPECT_EQ("", scene.player->GetVariable("passed")) << "passed in the middle of the drag";
    EXPECT_EQ(a, puzzle.GetSelectedBlockId()) << "the pair taken out of the player's hand";
    EXPECT_TRUE(channel.IsUserControlEnabled());

    channel.PushReleaseBlock(a);
    ASSERT_TRUE(game.RunUntil([&] { return scene.player->GetVariable("passed") == "yes"; }, "the wait", 100));
    EXPECT_FALSE(puzzle.IsMoving());
    EXPECT_EQ(1, puzzle.GetMoveCount());
    EXPECT_EQ(2.0f, puzzle.FindBlockById(a)->GetRect().left);
    EXPECT_FALSE(channel.IsUserControlEnabled());
    EXPECT_EQ(1u, scene.player->GetPassedWaitCount());
}

// Undo takes a lesson back as forward play had it, whatever its waits join to the board: a hint shown
// after a timer, a wait for the board and the page's typing, a variable set after the wait, the timer, a
// page across a scene switch. On the fixture board "B" one cell east is each step's move. Each check runs
// an action, then says where the script stands, the page in the box, the variables "v" and "h", the box's
// delay per character (-1: not read) and the cells the last placed page talks about. Every row counts the
// pages placed, and once played nothing moves on its own for ten seconds (no rewind, no page, no marker):
// no script goes round through the rewind.
TEST_F(QuarrowSequencePlayerTest, UndoBringsBackWhatTheStepFoundAndNothingGoesRound)
{
    GameHarness game(Small());
    ASSERT_TRUE(StartWithLevel(game));
    CutScene scene(game, false);
    LessonBoard board(game, scene);
    const std::int32_t b = board.IdAt(0.0f, 2.0f);
    ASSERT_NE(-1, b);

    enum class Act
    {
        Wait,
        MoveB,
        HostSetsH,
        Undo,
        Redo
    };
    struct Check
    {
        Act act;
        const char* at;
        const char* page;
        const char* variables;
        float delay;
        std::vector<CPoint> cells;
    };
    struct Row
    {
        const char* name;
        std::string scenes;
        std::vector<Check> checks;
        int placements;
    };
    const std::string box = "<dialogbox mode=\"tutorial\"/>";
    const std::string markB = "<enablegamecontrols/><blockmarker x=\"0\" y=\"2\" direction=\"east\"/>";
    const std::string bMoved = "<noblockat x=\"0\" y=\"2\"/>";
    const std::vector<CPoint> cellsOfB{{0, 2}, {1, 2}};
    const std::vector<CPoint> cellsOfA{{1, 0}, {2, 0}};
    const Row rows[] = {
        {"a hint after half a second without a move, then the timer started again",
         CutScene::Scene(markB + "<starttimer/><waitforany step=\"hint\">" + bMoved +
                             "<timerelapsed time=\"0.5\"/></waitforany>"
                             "<dialogtextsequence characterdelay=\"0\">Drag B east.</dialogtextsequence>"
                             "<starttimer/><waitforany step=\"move\">" +
                             bMoved +
                             "<timerelapsed time=\"30\"/></waitforany>"
                             "<dialogtextsequence characterdelay=\"0\">Now you.</dialogtextsequence>"
                             "<waitforever step=\"end\"/>",
                         box),
         {{Act::Wait, "a:waitforany#move", "Drag B east.", "", 0.0f, {}},
          {Act::MoveB, "a:waitforever#end", "Now you.", "", 0.0f, {}},
          // The hint's wait passed by its timer: undo takes back the move, not the hint.
          {Act::Undo, "a:waitforany#move", "Drag B east.", "", 0.0f, {}},
          {Act::Redo, "a:waitforever#end", "Now you.", "", 0.0f, {}}},
         4},
        {"a wait for the board and the page typed, a slower page after it",
         CutScene::Scene("<dialogtextsequence characterdelay=\"0.02\">First page.</dialogtextsequence>" +
                             markB + "<waitforall step=\"move\">" + bMoved +
                             "<dialogbox/></waitforall>"
                             "<dialogtextsequence characterdelay=\"0.05\">Second page.</dialogtextsequence>"
                             "<waitforever step=\"end\"/>",
                         box),
         {{Act::Wait, "a:waitforall#move", "First page.", "", 0.02f, cellsOfB},
          {Act::MoveB, "a:waitforever#end", "Second page.", "", 0.05f, {}},
          {Act::Wait, "a:waitforever#end", "Second page.", "", 0.05f, {}},
          {Act::Undo, "a:waitforall#move", "First page.", "", 0.02f, cellsOfB},
          {Act::Redo, "a:waitforever#end", "Second page.", "", 0.05f, {}}},
         4},
        {"a variable set after the wait, which the wait also reads, and one the host sets",
         CutScene::Scene(markB + "<waitforany step=\"move\">" + bMoved +
                             "<testvariable key=\"v\" value=\"set\"/></waitforany>"
                             "<setvariable key=\"v\" value=\"set\"/>"
                             "<dialogtextsequence characterdelay=\"0\">Set.</dialogtextsequence>"
                             "<waitforever step=\"end\"/>",
                         box),
         {{Act::Wait, "a:waitforany#move", "<hidden>", "", -1.0f, {}},
          {Act::MoveB, "a:waitforever#end", "Set.", "v=set", 0.0f, {}},
          {Act::HostSetsH, "a:waitforever#end", "Set.", "v=set h=host", 0.0f, {}},
          {Act::Undo, "a:waitforany#move", "<hidden>", "h=host", -1.0f, {}},
          {Act::Redo, "a:waitforever#end", "Set.", "v=set h=host", 0.0f, {}}},
         2},
        {"a wait for the board and three seconds, the timer started again after it",
         CutScene::Scene(markB + "<waitforall step=\"move\">" + bMoved +
                             "<timerelapsed time=\"3\"/></waitforall><starttimer/>"
                             "<dialogtextsequence characterdelay=\"0\">Moved.</dialogtextsequence>"
                             "<waitforever step=\"end\"/>",
                         box),
         {{Act::MoveB, "a:waitforall#move", "<hidden>", "", -1.0f, {}},
          {Act::Wait, "a:waitforever#end", "Moved.", "", 0.0f, {}},
          {Act::Undo, "a:waitforall#move", "<hidden>", "", -1.0f, {}},
          // The three seconds had passed when the wait did: redo passes it at once.
          {Act::Redo, "a:waitforever#end", "Moved.", "", 0.0f, {}}},
         2},
        {"a page brought back across a scene switch",
         CutScene::Scene("<dialogtextsequence characterdelay=\"0.02\">Drag B east.</dialogtextsequence>" +
                             markB + "<waitforany step=\"move\">" + bMoved +
                             "</waitforany><switchtoscene id=\"b\"/>",
                         box) +
             "<scene id=\"b\"><resources>" + box +
             "</resources><script><dialogtextsequence>Now A.</dialogtextsequence>"
             "<blockmarker x=\"1\" y=\"0\" direction=\"east\" cells=\"2\"/><waitforever step=\"end\"/>"
             "</script></scene>",
         {{Act::Wait, "a:waitforany#move", "Drag B east.", "", 0.02f, cellsOfB},
          {Act::MoveB, "b:waitforever#end", "Now A.", "", 0.0f, cellsOfA},
          {Act::Undo, "a:waitforany#move", "Drag B east.", "", 0.02f, cellsOfB},
          {Act::Redo, "b:waitforever#end", "Now A.", "", 0.0f, cellsOfA}},
         4},
    };
    const auto variables = [&] {
        std::string text;
        for (const char* key : {"v", "h"})
        {
            if (scene.player->HasVariable(key))
            {
                text += (text.empty() ? "" : " ") + std::string(key) + "=" + scene.player->GetVariable(key);
            }
        }
        return text;
    };
    int index = 0;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        scene.player->Stop();
        board.puzzle.Restart(false);
        board.Frames(5);
        board.placements = 0;
        board.placedCells.clear();
        scene.Play(scene.Script("row" + std::to_string(index++) + ".xml", row.scenes));
        for (const Check& check : row.checks)
        {
            switch (check.act)
            {
            case Act::Wait:
                board.Frames(60);
                break;
            case Act::MoveB:
                board.Drag(b, 1.0f, 2.0f);
                break;
            case Act::HostSetsH:
                scene.player->SetVariable("h", "host");
                break;
            case Act::Undo:
                board.Take(&CPuzzle::Undo);
                break;
            case Act::Redo:
                board.Take(&CPuzzle::Redo);
                break;
            }
            // Long enough for a page brought back and the slowest page after it to type.
            board.Frames(60);
            SCOPED_TRACE("after check " + std::to_string(&check - row.checks.data()));
            EXPECT_EQ(check.at, board.At());
            EXPECT_EQ(check.page, board.Page());
            EXPECT_EQ(check.variables, variables());
            if (check.delay >= 0.0f)
            {
                ASSERT_NE(nullptr, scene.player->GetDialogBox());
                EXPECT_FLOAT_EQ(check.delay, scene.player->GetDialogBox()->GetCharacterDelay());
            }
            EXPECT_EQ(check.cells, board.placedCells);
        }
        EXPECT_EQ(row.placements, board.placements);
        const std::string at = board.At();
        const int placements = board.placements;
        const int commands = board.commands;
        const std::size_t passed = scene.player->GetPassedWaitCount();
        board.Frames(500);
        EXPECT_EQ(at, board.At());
        EXPECT_EQ(placements, board.placements);
        EXPECT_EQ(commands, board.commands);
        EXPECT_EQ(passed, scene.player->GetPassedWaitCount());
    }
}

// The host's ambience fades over the script's duration like the script's own sounds, and stops with them.
TEST_F(QuarrowSequencePlayerTest, TheAmbienceFadesAndStopsWithTheScriptsSounds)
{
    GameHarness game(Small());
    ASSERT_TRUE(game.Start());
    ASSERT_TRUE(game.RunFrames(1));
    GameTesting::RecordingSoundDevice& device = GameTesting::RecordingSoundDevice::Install();
    {
        CutScene scene(game, true);
        const std::string loop = "sound>fixture_wind.wav";
        const std::string own = "sound>fixture_bell.wav";
        CAtmoPlayer ambience;
        ambience.SetLoop(loop);
        scene.player->SetAmbience(&ambience);
        const std::string sounds = "<sounds><sound id=\"bell\" file=\"" + own + "\" loop=\"true\"/></sounds>";
        for (const char* command : {"<fadeoutallsound duration=\"2\"/>", "<stopallsound/>"})
        {
            SCOPED_TRACE(command);
            ASSERT_TRUE(ambience.Play());
            device.ClearLog();
            scene.Play(scene.Script("sounds.xml", CutScene::Scene(std::string("<startsound id=\"bell\"/>") +
                                                                      command + "<waitforever/>",
                                                                  sounds)));
            scene.player->Update(FrameSeconds);
            EXPECT_FALSE(device.IsPlaying(loop));
            EXPECT_FALSE(device.IsPlaying(own));
            if (std::string(command).find("fade") != std::string::npos)
            {
                for (const std::string& file : {loop, own})
                {
                    const auto fades = device.Records(GameTesting::SoundEvent::Fade, file);
                    ASSERT_EQ(1u, fades.size()) << file;
                    EXPECT_EQ(0.0f, fades[0].value) << file;
                    EXPECT_EQ(2000, fades[0].durationMs) << file;
                }
            }
            else
            {
                EXPECT_EQ(1u, device.Count(GameTesting::SoundEvent::Stop, loop));
                EXPECT_EQ(0u, device.Count(GameTesting::SoundEvent::Fade, loop));
            }
            scene.player->Stop();
        }
        scene.player->SetAmbience(nullptr);
    }
    GameTesting::RecordingSoundDevice::Uninstall();
}

// The language copy of a script wins when it exists.
TEST_F(QuarrowSequencePlayerTest, ScriptsLoadInTheChosenLanguageWhenACopyExists)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("Quarrow sequence language-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    GameSettings settings = Small();
    settings.aliases = {{"sequence", folder.string()}};
    GameHarness game(settings);
    ASSERT_TRUE(game.Start());
    CutScene scene(game, true);
    for (const char* language : {"base", "german"})
    {
        const std::filesystem::path path =
            folder / "map" / (std::string(language) == "base" ? "" : "german/") / "intro.xml";
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << "<sequence>"
                            << CutScene::Scene(std::string("<setvariable key=\"file\" value=\"") + language +
                                               "\"/><waitforever/>")
                            << "</sequence>";
    }
    ASSERT_NE(nullptr, CFileTranslator::GetInstance());
    CFileTranslator::GetInstance()->SetLanguageFolder("german/");
    for (const char* expected : {"german", "base"})
    {
        SCOPED_TRACE(expected);
        ASSERT_TRUE(scene.player->Load("sequence>map/intro.xml"));
        scene.player->Start();
        scene.player->Update(FrameSeconds);
        EXPECT_EQ(expected, scene.player->GetVariable("file"));
        std::filesystem::remove_all(folder / "map" / "german");
    }
    std::filesystem::remove_all(folder);
}

// A host without the cut-scene window's dialog (and perhaps without a box) never waits for a button.
TEST_F(QuarrowSequencePlayerTest, WithoutADialogTheTextRunsToItsEndWithoutInput)
{
    GameHarness game(Small());
    ASSERT_TRUE(game.Start());
    for (const bool withBox : {true, false})
    {
        SCOPED_TRACE(withBox ? "with a box" : "without a box");
        CutScene scene(game, false);
        scene.Play(scene.Script(
            "plain.xml",
            CutScene::Scene(
                "<dialogtextsequence characterdelay=\"0.01\">" + SevenLines +
                    "</dialogtextsequence><setvariable key=\"done\" value=\"yes\"/><waitforever/>",
                withBox ? "<dialogbox mode=\"tutorial\"/>" : "")));
        EXPECT_EQ(withBox, scene.player->GetDialogBox() != nullptr);
        int updates = 0;
        for (; updates < 200 && scene.player->GetVariable("done").empty(); ++updates)
        {
            scene.player->Update(FrameSeconds);
        }
        EXPECT_EQ("yes", scene.player->GetVariable("done"));
        if (withBox)
        {
            EXPECT_EQ("seven", scene.Typed());
        }
        EXPECT_FALSE(scene.player->IsTextSequenceRunning());
    }
}

// The box's style follows "mode", its picture "orientation"; a second box resource replaces the first.
TEST_F(QuarrowSequencePlayerTest, DialogBoxResourcesMakeOneBoxOfTheirStyle)
{
    GameHarness game(Small());
    ASSERT_TRUE(game.Start());
    CutScene scene(game, true);
    const auto boxesOnCanvas = [&] {
        int count = 0;
        for (std::int32_t i = 0; i < scene.canvas->GetChildCount(); ++i)
        {
            const UILib::CWindow* child =
                UILib::CWindowManager::GetInstance()->Resolve(scene.canvas->GetChildHandle(i));
            count += child != nullptr && std::string(child->GetClassName()) == "CDialogBox";
        }
        return count;
    };
    for (const auto& [mode, style] : {std::pair("tutorial", 1), std::pair("extro", 2), std::pair("map", 0)})
    {
        scene.Play(scene.Script(
            "box.xml", CutScene::Scene("<waitforever/>", "<dialogbox mode=\"extro\"/><dialogbox mode=\"" +
                                                             std::string(mode) + "\"/>")));
        ASSERT_NE(nullptr, scene.player->GetDialogBox()) << mode;
        EXPECT_EQ(style, scene.player->GetDialogBox()->GetStyle()) << mode;
        EXPECT_FALSE(scene.player->GetDialogBox()->IsVisible()) << mode;
        ASSERT_TRUE(game.RunFrames(1));
        EXPECT_EQ(1, boxesOnCanvas()) << mode;
    }
    for (const auto& [word, orientation] : {std::pair("neutral", 1), std::pair("left", 2),
                                            std::pair("right", 3), std::pair("up", 0), std::pair("", 0)})
    {
        const std::string attribute = *word != '\0' ? std::string(" orientation=\"") + word + "\"" : "";
        scene.Play(scene.Script("box.xml", CutScene::Scene("<dialogtextsequence" + attribute +
                                                               ">x</dialogtextsequence><waitforever/>",
                                                           "<dialogbox mode=\"tutorial\"/>")));
        scene.player->Update(FrameSeconds);
        ASSERT_NE(nullptr, scene.player->GetDialogBox());
        EXPECT_EQ(orientation, scene.player->GetDialogBox()->GetOrientation()) << word;
        EXPECT_TRUE(scene.player->GetDialogBox()->IsVisible()) << word;
    }
    scene.player->Stop();
    EXPECT_EQ(nullptr, scene.player->GetDialogBox());
    ASSERT_TRUE(game.RunFrames(1));
    EXPECT_EQ(0, boxesOnCanvas());
}

// Injected input needs the display's focus to itself: these run alone.
class QuarrowSequencePlayerInputTest : public ::testing::Test
{
};

TEST_F(QuarrowSequencePlayerInputTest, SevenLinesComeInPagesOfThreeEachWaitingForContinue)
{
    GameHarness game(Small());
    ASSERT_TRUE(game.Start());
    CutScene scene(game, true);
    game.FocusWindow();
    scene.Play(scene.Script("pages.xml",
                            CutScene::Scene("<setbrightness value=\"1\"/>"
                                            "<dialogtextsequence characterdelay=\"0.04\">" +
                                                SevenLines +
                                                "</dialogtextsequence>"
                                                "<setvariable key=\"done\" value=\"yes\"/><waitforever/>",
                                            "<dialogbox/>")));
    scene.UpdateEveryFrame();
    ASSERT_TRUE(game.RunFrames(2));
    UILib::CButton& continueButton = *scene.dialog->GetContinueButton();
    const CPoint freeArea = game.WindowPoint(CPoint(300, 415));
    const char* const pages[] = {"one\ntwo\nthree", "four\nfive\nsix", "seven"};
    for (int page = 0; page < 3; ++page)
    {
        SCOPED_TRACE(page);
        EXPECT_TRUE(continueButton.IsDisabled()) << "offered while typing";
        EXPECT_NE(pages[page], scene.Typed());
        // A click on the window while the page types: faster typing, no confirmation.
        ASSERT_TRUE(game.Click(freeArea));
        EXPECT_FLOAT_EQ(0.004f, scene.player->GetDialogBox()->GetCurrentDelay());
        ASSERT_TRUE(game.RunUntil([&] { return !continueButton.IsDisabled(); }, "the continue button"));
        EXPECT_EQ(pages[page], scene.Typed());
        EXPECT_EQ("", scene.player->GetVariable("done"));
        ASSERT_TRUE(game.Click(game.CentreOf(continueButton)));
        ASSERT_TRUE(game.RunFrames(1));
    }
    EXPECT_EQ("yes", scene.player->GetVariable("done"));
    EXPECT_TRUE(continueButton.IsDisabled());
}

TEST_F(QuarrowSequencePlayerInputTest, SkipFadesToBlackUnlessBlackAlreadyAndTheNextSequenceStartsAfresh)
{
    GameHarness game(Small());
    ASSERT_TRUE(game.Start());
    CutScene scene(game, true);
    game.FocusWindow();
    const std::string resources = "<dialogbox mode=\"tutorial\"/>";
    const std::string text =
        "<dialogtextsequence characterdelay=\"0\">first<br/>page</dialogtextsequence><waitforever/>";
    const UILib::CButton& skipButton = *scene.dialog->GetSkipButton();
    // The frames in which the player first saw the skip and the end (the frame hook outlives each round).
    int skipFrame = -1;
    int endFrame = -1;
    for (const bool black : {true, false})
    {
        SCOPED_TRACE(black ? "already black" : "bright");
        scene.Play(scene.Script(
            "skip.xml", CutScene::Scene((black ? "" : "<setbrightness value=\"1\"/>") + text, resources)));
        skipFrame = -1;
        endFrame = -1;
        game.SetFrameHook([&] {
            scene.player->Update(FrameSeconds);
            if (skipFrame < 0 && scene.player->IsSkipRequested())
            {
                skipFrame = game.Frames();
            }
            if (endFrame < 0 && scene.player->IsFinished())
            {
                endFrame = game.Frames();
            }
        });
        ASSERT_TRUE(game.Click(CPoint(600, 100)));
        ASSERT_TRUE(game.RunUntil([&] { return scene.player->IsWaitingForConfirm(); }, "the first page"));
        scene.shown.clear();
        ASSERT_TRUE(game.Click(game.CentreOf(skipButton)));
        ASSERT_TRUE(game.RunUntil([&] { return endFrame >= 0; }, "the end"));
        ASSERT_GE(skipFrame, 0);
        UILib::CPanel* panel = scene.player->GetBrightnessPanel();
        ASSERT_NE(nullptr, panel);
        const auto* canvas = dynamic_cast<UILib::CTextureCanvas*>(panel->GetCanvas(false));
        ASSERT_NE(nullptr, canvas);
        EXPECT_EQ(1.0f, canvas->GetTransparency());
        if (black)
        {
            EXPECT_EQ(skipFrame, endFrame);
        }
        else
        {
            // 0.5 s at 0.02 s a frame.
            EXPECT_NEAR(25, endFrame - skipFrame, 2);
            ASSERT_TRUE(game.RunFrames(1));
            int width = 0;
            int height = 0;
            const GameTesting::Pixels frame = game.ReadFrame(width, height);
            ASSERT_EQ(640, width);
            GameHarness::WritePicture(QUARROW_TEST_OUTPUT_DIR, "cutscene_skipped", width, height, frame);
            for (const CPoint point : {CPoint(5, 5), CPoint(512, 200), CPoint(634, 395)})
            {
                EXPECT_EQ(0xFF000000u, frame[static_cast<std::size_t>(point.y) * width + point.x])
                    << point.x << ", " << point.y;
            }
            // Below the canvas the window itself still shows.
            EXPECT_NE(0xFF000000u, frame[static_cast<std::size_t>(440) * width + 300]);
        }
        EXPECT_EQ(std::vector<bool>{false}, scene.shown);
        EXPECT_FALSE(scene.player->IsTextSequenceRunning());
    }

    // The same player runs the next sequence: its own first page shows.
    scene.Play(scene.Script(
        "next.xml",
        CutScene::Scene("<dialogtextsequence characterdelay=\"0\">second</dialogtextsequence><waitforever/>",
                        resources)));
    ASSERT_TRUE(game.RunUntil([&] { return scene.player->IsWaitingForConfirm(); }, "the next page"));
    EXPECT_EQ("second", scene.Typed());
    EXPECT_FALSE(scene.dialog->GetContinueButton()->IsDisabled());
}

} // namespace
