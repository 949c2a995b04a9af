// The tutorials' direction words and edges agree with where the marked block goes on the 2D and the 3D
// board and with the marker arrow's point in 3D; the lessons' first pages as pictures, clear of the HUD;
// basic 1 played through its lesson with the mouse, and basic 7 and swamp 1 with their arrows followed.
#include "tests/game/puzzle/BoardAtRest.h"

namespace
{

using namespace BoardAtRestTesting;

// The lessons' scripts: a page's direction words against the move of the block its marker shows, and its
// edges against where the player's block and the exit stand, on the 2D board and on the 3D board at rest.
// The words are the English scripts'; the translations follow them sentence by sentence.
struct Tutorial
{
    std::string lesson; // "basic01"
    Level level;
};

std::vector<Tutorial> Tutorials()
{
    std::vector<Tutorial> tutorials;
    for (const GameTesting::TutorialLesson& lesson : GameTesting::TutorialLessons())
    {
        tutorials.push_back({lesson.Lesson(), {lesson.map, lesson.level - 1, 0, 0}});
    }
    return tutorials;
}

// A page's text with its line breaks as full stops.
std::string PageText(const TiXmlElement* element)
{
    std::string text;
    for (const TiXmlNode* node = element->FirstChild(); node != nullptr; node = node->NextSibling())
    {
        text += node->ToText() != nullptr ? node->Value() : ". ";
    }
    return text;
}

struct Marker
{
    std::string page;
    std::string direction;
    int x;
    int y;
};

// A "blockmarker" element's direction and cell, after the page.
Marker MarkerOf(const TiXmlElement* element, const std::string& page = "")
{
    Marker marker{page, element->Attribute("direction") != nullptr ? element->Attribute("direction") : "", 0,
                  0};
    element->QueryIntAttribute("x", &marker.x);
    element->QueryIntAttribute("y", &marker.y);
    return marker;
}

// Every page, and every direction marker with the page shown last before it.
void ReadScript(const std::string& lesson, std::vector<std::string>& pages, std::vector<Marker>& markers)
{
    const std::string path = std::string(QUARROW_MEDIA_DIR) + "/sequences/tutorial/" + lesson + ".xml";
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile(path.c_str())) << path;
    std::string page;
    for (const TiXmlElement* scene = document.RootElement()->FirstChildElement("scene"); scene != nullptr;
         scene = scene->NextSiblingElement("scene"))
    {
        const TiXmlElement* script = scene->FirstChildElement("script");
        for (const TiXmlElement* step = script != nullptr ? script->FirstChildElement() : nullptr;
             step != nullptr; step = step->NextSiblingElement())
        {
            const std::string name = step->Value();
            if (name == "dialogtextsequence")
            {
                page = PageText(step);
                pages.push_back(page);
            }
            else if (name == "blockmarker" && step->Attribute("direction") != nullptr)
            {
                markers.push_back(MarkerOf(step, page));
            }
        }
    }
}

struct Direction
{
    const char* compass;
    const char* screen;
    int code; // the arrow's direction code
    float dx;
    float dy;
};

const Direction kDirections[] = {{"north", "up", 0, 0.0f, -1.0f},
                                 {"south", "down", 1, 0.0f, 1.0f},
                                 {"west", "left", 2, -1.0f, 0.0f},
                                 {"east", "right", 3, 1.0f, 0.0f}};

const Direction* DirectionNamed(const std::string& word)
{
    for (const Direction& direction : kDirections)
    {
        if (word == direction.compass || word == direction.screen)
        {
            return &direction;
        }
    }
    return nullptr;
}

bool Names(const std::string& text, const std::string& word)
{
    return std::regex_search(text, std::regex("\\b" + word + "\\b", std::regex::icase));
}

// The screen step from `from` to `to` goes the direction's way: along its axis more than across it.
::testing::AssertionResult Goes(const Direction& direction, const CVector2& from, const CVector2& to)
{
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float along = dx * direction.dx + dy * direction.dy;
    const float across = std::fabs(dx * direction.dy - dy * direction.dx);
    if (along > across)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "the screen step (" << dx << ", " << dy << ") does not go " << direction.screen;
}

// An edge a page names, and whether it is the exit's (else the player's block's).
struct Edge
{
    std::string side; // "left", "right", "top", "bottom"
    bool exit;
    std::string clause;
};

std::vector<Edge> EdgesNamed(const std::string& page)
{
    std::vector<Edge> edges;
    const std::regex clauses("[^.,:;!?]+");
    const std::regex edge("\\b(left|right|top|bottom) (edge|end)\\b", std::regex::icase);
    for (auto clause = std::sregex_iterator(page.begin(), page.end(), clauses);
         clause != std::sregex_iterator(); ++clause)
    {
        const std::string text = clause->str();
        std::smatch match;
        if (std::regex_search(text, match, edge))
        {
            edges.push_back(
                {match[1].str(), Names(text, "exit") || Names(text, "gap") || match[2].str() == "end", text});
        }
    }
    return edges;
}

::testing::AssertionResult OnSide(const std::string& side, const CVector2& middle, const CVector2& at)
{
    const bool on = side == "left" ? at.x < middle.x
                                   : (side == "right" ? at.x > middle.x
                                                      : (side == "top" ? at.y < middle.y : at.y > middle.y));
    if (on)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << Describe(at) << " is not on the " << side << " of the board's middle " << Describe(middle);
}

class TutorialDirectionsTest : public BoardAtRestTest
{
};

TEST_F(TutorialDirectionsTest, EveryDirectionWordAndEdgeReadsRightOnBothScreens)
{
    // The game's default window, where the text box must clear the HUD.
    Start(1024, 768);
    BoardAtRest board(*game);
    for (const Tutorial& tutorial : Tutorials())
    {
        SCOPED_TRACE(tutorial.lesson);
        std::vector<std::string> pages;
        std::vector<Marker> markers;
        ReadScript(tutorial.lesson, pages, markers);
        ASSERT_FALSE(markers.empty());

        // A pair such as "up, north" names one direction twice.
        const std::regex pair("\\b(up|down|left|right), (north|south|west|east)\\b", std::regex::icase);
        for (const std::string& page : pages)
        {
            for (auto match = std::sregex_iterator(page.begin(), page.end(), pair);
                 match != std::sregex_iterator(); ++match)
            {
                EXPECT_EQ(DirectionNamed((*match)[1].str()), DirectionNamed((*match)[2].str()))
                    << match->str();
            }
        }

        // Both boards: cell (x, y) to pixels, with the player's block and the exit.
        for (const std::string screenName : {"ingame2d", "ingame3d"})
        {
            SCOPED_TRACE(screenName);
            ASSERT_TRUE(board.Enter(tutorial.level, screenName));
            const CPuzzle& puzzle = *game->World().GetPuzzle();
            const auto* screen2d = dynamic_cast<CPuzzleScreen2D*>(game->Screens().GetCurrentScreen());
            const std::function<CVector2(float, float)> pixel = [&](float x, float y) {
                if (screen2d != nullptr)
                {
                    const BaseLib::CPoint at = screen2d->GetBoardView()->CellToScreen(x, y);
                    return CVector2(static_cast<float>(at.x), static_cast<float>(at.y));
                }
                return board.BoardPixel(x, y);
            };
            ASSERT_TRUE(screen2d != nullptr || screenName == "ingame3d");
            // In 3D, the tutorial's text box as the screen places it on the canvas, clear of the HUD's
            // timer and buttons; the cells a page talks about must stay clear of it too.
            BaseLib::CRect box;
            if (screen2d == nullptr)
            {
                auto* screen = dynamic_cast<CPuzzleScreen*>(game->Screens().GetCurrentScreen());
                UILib::CWindow* root = screen->GetRootPanel();
                UILib::CWindow* canvas = root->FindChildByName("cutscenecanvas", true);
                ASSERT_NE(canvas, nullptr);
                auto* dialog = new CDialogBox(1);
                canvas->AddChild(dialog->GetHandle());
                dialog->SetOrientation(1);
                screen->PlaceDialogBox(*dialog);
                const BaseLib::CPoint at = dialog->GetScreenPosition();
                box = BaseLib::CRect(at.x, at.y, at.x + dialog->GetSize().cx, at.y + dialog->GetSize().cy);
                dialog->Delete();
                for (const char* name : {"timelabel", "undobutton", "redobutton", "menubutton"})
                {
                    UILib::CWindow* control = root->FindChildByName(name, true);
                    ASSERT_NE(control, nullptr) << name;
                    const BaseLib::CPoint c = control->GetScreenPosition();
                    const BaseLib::CRect rect(c.x, c.y, c.x + control->GetSize().cx,
                                              c.y + control->GetSize().cy);
                    EXPECT_TRUE(rect.Intersection(box).IsEmpty()) << "the text box covers the HUD's " << name;
                }
            }
            const auto clearOfTheBox = [&](float left, float top) -> ::testing::AssertionResult {
                for (const float x : {left, left + 1.0f})
                {
                    for (const float y : {top, top + 1.0f})
                    {
                        if (Inside(box, pixel(x, y)))
                        {
                            return ::testing::AssertionFailure()
                                   << "the text box " << box.left << ", " << box.top << ", " << box.right
                                   << ", " << box.bottom << " covers the cell (" << left << ", " << top
                                   << ")";
                        }
                    }
                }
                return ::testing::AssertionSuccess();
            };

            for (const Marker& marker : markers)
            {
                SCOPED_TRACE(marker.page);
                const Direction* direction = DirectionNamed(marker.direction);
                ASSERT_NE(direction, nullptr) << marker.direction;
                EXPECT_TRUE(Names(marker.page, direction->compass) && Names(marker.page, direction->screen))
                    << "the page does not name " << direction->screen << ", " << direction->compass;
                const float x = static_cast<float>(marker.x) + 0.5f;
                const float y = static_cast<float>(marker.y) + 0.5f;
                EXPECT_TRUE(Goes(*direction, pixel(x, y), pixel(x + direction->dx, y + direction->dy)));
                EXPECT_TRUE(clearOfTheBox(x - 0.5f, y - 0.5f));
                EXPECT_TRUE(clearOfTheBox(x - 0.5f + direction->dx, y - 0.5f + direction->dy));

                if (screen2d == nullptr)
                {
                    // The 3D marker arrow stands on the cell and points along its node's -Y.
                    game->GameCommands().PushShowDirectionArrow(direction->code, static_cast<float>(marker.x),
                                                                static_cast<float>(marker.y));
                    ASSERT_TRUE(game->RunFrames(1));
                    CArrowMarkerEntityNode* arrow = game->World().GetArrowMarker(0);
                    ASSERT_NE(arrow, nullptr);
                    ASSERT_NE(arrow->GetParent(), nullptr) << "the arrow is shown";
                    const BaseLib::CMatrix& m = arrow->GetWorldTransform();
                    const CVector3 at(m.m[3][0], m.m[3][1], m.m[3][2]);
                    const CVector3 point(-m.m[1][0], -m.m[1][1], -m.m[1][2]);
                    EXPECT_LT((board.Pixel(at) + pixel(x, y) * -1.0f).Length(), 2.0f)
                        << "the arrow stands on its cell";
                    EXPECT_TRUE(Goes(*direction, board.Pixel(at), board.Pixel(at + point * 0.5f)))
                        << "the arrow";
                    game->GameCommands().PushHideDirectionArrow();
                    ASSERT_TRUE(game->RunFrames(1));
                }
            }

            const CBlock* player = nullptr;
            const CBlock* exit = nullptr;
            for (const CBlock* block : puzzle.GetBlocks())
            {
                player = block->GetKind() == KindPlayer ? block : player;
                exit = block->GetKind() == KindLevelSolvedTrigger ? block : exit;
            }
            ASSERT_NE(player, nullptr);
            ASSERT_NE(exit, nullptr);
            const auto middleOf = [&](const CBlock& block) {
                const BaseLib::CRectF& r = block.GetRect();
                return pixel((r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f);
            };
            const CVector2 middle = pixel(static_cast<float>(puzzle.GetWidth()) * 0.5f,
                                          static_cast<float>(puzzle.GetHeight()) * 0.5f);
            for (const std::string& page : pages)
            {
                for (const Edge& edge : EdgesNamed(page))
                {
                    SCOPED_TRACE(edge.clause);
                    const CBlock& named = edge.exit ? *exit : *player;
                    EXPECT_TRUE(OnSide(edge.side, middle, middleOf(named)));
                    EXPECT_TRUE(clearOfTheBox(named.GetRect().left, named.GetRect().top));
                }
            }
        }
    }
}

// Every lesson past the eight that teach the moves: its first page typed out on the 3D screen, written as
// a picture, with its text shown.
TEST_F(TutorialDirectionsTest, EachLessonsFirstPageInThreeDimensionsIsWrittenAsAPicture)
{
    Start(1024, 768, true);
    BoardAtRest board(*game);
    for (const GameTesting::TutorialLesson& lesson : GameTesting::TutorialLessons())
    {
        if (lesson.TeachesTheMoves())
        {
            continue;
        }
        SCOPED_TRACE(lesson.Lesson());
        ASSERT_TRUE(board.Enter({lesson.map, lesson.level - 1, 0, 0}));
        auto* screen = dynamic_cast<CPuzzleScreen*>(game->Screens().GetCurrentScreen());
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->GetSequencePlayer(), nullptr) << "the level has no intro script";
        ASSERT_TRUE(TypeOutPage(*game, *screen));
        CDialogBox* dialog = screen->GetSequencePlayer()->GetDialogBox();
        ASSERT_TRUE(dialog != nullptr && dialog->IsVisible());
        EXPECT_FALSE(std::string(dialog->GetTextLabel()->GetText()).empty());
        int width = 0;
        int height = 0;
        const GameTesting::Pixels frame = game->ReadFrame(width, height);
        EXPECT_TRUE(GameHarness::WritePicture(QUARROW_TEST_OUTPUT_DIR, "lesson_" + lesson.Lesson() + "_3d",
                                              width, height, frame));
    }
}

// The first lesson's first page on the 3D screen in the game's default window: the text box stands clear
// of the HUD's timer and buttons and of the player's block and the exit that the page talks about.
TEST_F(TutorialDirectionsTest, TheFirstPageInThreeDimensionsLeavesTheHudAndTheCellsItNamesInSight)
{
    Start(1024, 768, true);
    BoardAtRest board(*game);
    ASSERT_TRUE(board.Enter({0, 0, 4, 4}));
    auto* screen = dynamic_cast<CPuzzleScreen*>(game->Screens().GetCurrentScreen());
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->GetSequencePlayer(), nullptr) << "the level has no intro script";
    ASSERT_TRUE(TypeOutPage(*game, *screen));
    int width = 0;
    int height = 0;
    const GameTesting::Pixels frame = game->ReadFrame(width, height);
    EXPECT_TRUE(GameHarness::WritePicture(QUARROW_TEST_OUTPUT_DIR, "tutorial_basic01_3d_page1", width, height,
                                          frame));

    CDialogBox* dialog = screen->GetSequencePlayer()->GetDialogBox();
    ASSERT_TRUE(dialog != nullptr && dialog->IsVisible());
    const BaseLib::CPoint at = dialog->GetScreenPosition();
    const BaseLib::CRect box(at.x, at.y, at.x + dialog->GetSize().cx, at.y + dialog->GetSize().cy);
    const BaseLib::CSize root = UILib::CWindowManager::GetInstance()->GetLayerRoot(0)->GetSize();
    EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= root.cx && box.bottom <= root.cy)
        << "the box leaves the window";
    for (const char* name : {"timelabel", "undobutton", "redobutton", "menubutton"})
    {
        UILib::CWindow* control = screen->GetRootPanel()->FindChildByName(name, true);
        ASSERT_NE(control, nullptr) << name;
        const BaseLib::CPoint c = control->GetScreenPosition();
        const BaseLib::CRect rect(c.x, c.y, c.x + control->GetSize().cx, c.y + control->GetSize().cy);
        EXPECT_TRUE(rect.Intersection(box).IsEmpty()) << "the text box covers the HUD's " << name;
    }
    for (const CBlock* block : game->World().GetPuzzle()->GetBlocks())
    {
        if (block->GetKind() != KindPlayer && block->GetKind() != KindLevelSolvedTrigger)
        {
            continue;
        }
        const BaseLib::CRectF& r = block->GetRect();
        for (const float x : {r.left, r.right})
        {
            for (const float y : {r.top, r.bottom})
            {
                EXPECT_FALSE(Inside(box, board.BoardPixel(x, y)))
                    << "the box covers block " << block->GetId();
            }
        }
    }
}

// Basic 1 played through its lesson with the mouse on the 3D board and on the 2D board. Where a page asks for
// a move (the script gives the controls back right after it), the block the script then marks is dragged
// straight from the page, while the page still types and after it has been typed: that one drag moves the
// block (the move count rises by one). While any page shows, the script holds the controls, and the HUD's
// undo and redo and the menu's restart show that they cannot act.
TEST_F(TutorialDirectionsTest, APageAskingForAMoveTakesTheDragAndTheHudShowsWhatCannotAct)
{
    Start(1024, 768, true);
    BoardAtRest board(*game);
    for (const std::string screenName : {"ingame3d", "ingame2d"})
    {
        SCOPED_TRACE(screenName);
        ASSERT_TRUE(board.Enter({0, 0, 4, 4}, screenName));
        auto* screen = dynamic_cast<CPuzzleScreen*>(game->Screens().GetCurrentScreen());
        ASSERT_NE(screen, nullptr);
        const auto* screen2d = dynamic_cast<CPuzzleScreen2D*>(screen);
        ASSERT_NE(screen->GetSequencePlayer(), nullptr) << "the level has no lesson";
        CQuarrowSequencePlayer& player = *screen->GetSequencePlayer();
        const auto buttonDisabled = [&](const char* name) {
            UILib::CWindow* button = screen->GetRootPanel()->FindChildByName(name, true);
            EXPECT_NE(button, nullptr) << name;
            return button != nullptr && button->IsDisabled();
        };
        const CEditablePuzzle& puzzle = *game->World().GetPuzzle();
        const auto blockAt = [&](int x, int y) -> const CBlock* {
            for (const CBlock* block : puzzle.GetBlocks())
            {
                const BaseLib::CRectF& r = block->GetRect();
                if (block->GetKind() != KindLevelSolvedTrigger && r.left < static_cast<float>(x) + 0.5f &&
                    static_cast<float>(x) + 0.5f < r.right && r.top < static_cast<float>(y) + 0.5f &&
                    static_cast<float>(y) + 0.5f < r.bottom)
                {
                    return block;
                }
            }
            return nullptr;
        };
        const auto ended = [&] { return player.IsFinished() || player.GetVariable("ended") == "true"; };
        int asked = 0;
        bool undoHeld = false;
        while (!ended())
        {
            ASSERT_TRUE(game->RunUntil(
                [&] {
                    CSequenceDialog* dialog = screen->GetSequenceDialog();
                    return ended() || player.IsPageAskingForMove() ||
                           (player.IsTextSequenceRunning() && dialog != nullptr &&
                            dialog->IsContinueOffered());
                },
                "a page, or the lesson's end"));
            if (ended())
            {
                break;
            }
            const char* text = player.GetCurrentElement()->GetText();
            SCOPED_TRACE(std::string("the page ") + (text != nullptr ? text : ""));
            // The script holds the controls while its page shows.
            EXPECT_TRUE(buttonDisabled("undobutton"));
            EXPECT_TRUE(buttonDisabled("redobutton"));
            EXPECT_TRUE(buttonDisabled("resetbutton"));
            undoHeld = undoHeld || puzzle.CanUndo();
            if (!player.IsPageAskingForMove())
            {
                ASSERT_TRUE(ClickWindow(*game, "continuebutton"));
                continue;
            }
            ++asked;
            if (asked % 2 == 0)
            {
                ASSERT_TRUE(game->RunUntil([&] { return screen->GetSequenceDialog()->IsContinueOffered(); },
                                           "the page typed"));
            }
            // The block the script marks once the page has gone, and where its marker points.
            const TiXmlElement* element = player.GetCurrentElement()->NextSiblingElement("blockmarker");
            ASSERT_NE(element, nullptr) << "no marker follows the page";
            const auto [page, word, x, y] = MarkerOf(element);
            const Direction* direction = DirectionNamed(word);
            ASSERT_NE(direction, nullptr);
            const CBlock* block = blockAt(x, y);
            ASSERT_NE(block, nullptr);
            const BaseLib::CRectF before = block->GetRect();
            const int moves = puzzle.GetMoveCount();

            const auto at = [&](float step) {
                return PressPoint(*game, board, screen2d, static_cast<float>(x) + 0.5f + direction->dx * step,
                                  static_cast<float>(y) + 0.5f + direction->dy * step);
            };
            ASSERT_TRUE(game->MouseMove(at(0.0f)));
            ASSERT_TRUE(game->RunFrames(1));
            ASSERT_TRUE(game->MouseButton(at(0.0f), true));
            ASSERT_TRUE(game->RunFrames(1));
            // Along the marker up to the board's edge and onto the ring beyond it, where an exit lies: the
            // block slides until something stops it, one move however far.
            const int toEdge = direction->dx > 0.0f   ? puzzle.GetWidth() - x
                               : direction->dx < 0.0f ? x + 1
                               : direction->dy > 0.0f ? puzzle.GetHeight() - y
                                                      : y + 1;
            float step = 0.0f;
            while (step < static_cast<float>(toEdge))
            {
                step += 0.25f;
                ASSERT_TRUE(game->MouseMove(at(step)));
                ASSERT_TRUE(game->RunFrames(2));
            }
            ASSERT_TRUE(game->MouseButton(at(step), false));
            ASSERT_TRUE(SettleBlocks(*game));
            ASSERT_TRUE(game->RunFrames(1));
            EXPECT_EQ(puzzle.GetMoveCount(), moves + 1) << "the drag on the page moved nothing";
            const BaseLib::CRectF& after = block->GetRect();
            EXPECT_GT((after.left - before.left) * direction->dx + (after.top - before.top) * direction->dy,
                      0.5f)
                << "the marked block did not go " << direction->screen;
            ASSERT_FALSE(HasFailure());
        }
        EXPECT_GE(asked, 1) << "the lesson's pages that ask for a move";
        EXPECT_TRUE(undoHeld) << "no page showed while a move could be taken back";
    }
}

// The game with the mouse: its window must have the display to itself, so these cases run on their own.
class TutorialArrowInputTest : public BoardAtRestTest
{
};

// Basic 7 and swamp 1 played through their lessons with the mouse on both boards, each marked block
// dragged one cell the way its arrow points, as their pages ask. Once the block rests there the arrow is
// gone, also where the script waits on for the level's end; the HUD's undo brings block and arrow back.
TEST_F(TutorialArrowInputTest, AnArrowGoesOnceItsBlockHasMadeTheMoveAndUndoBringsItBack)
{
    Start(1024, 768, true);
    BoardAtRest board(*game);
    const auto arrowShown = [&] { return game->World().GetArrowMarker(0)->GetParent() != nullptr; };
    for (const Tutorial& tutorial : {Tutorial{"basic07", {0, 6, 0, 0}}, Tutorial{"swamp01", {2, 0, 0, 0}}})
    {
        for (const std::string screenName : {"ingame3d", "ingame2d"})
        {
            SCOPED_TRACE(tutorial.lesson + " " + screenName);
            ASSERT_TRUE(board.Enter(tutorial.level, screenName));
            auto* screen = dynamic_cast<CPuzzleScreen*>(game->Screens().GetCurrentScreen());
            ASSERT_NE(screen, nullptr);
            const auto* screen2d = dynamic_cast<CPuzzleScreen2D*>(screen);
            ASSERT_NE(screen->GetSequencePlayer(), nullptr) << "the level has no lesson";
            CQuarrowSequencePlayer& player = *screen->GetSequencePlayer();
            const CEditablePuzzle& puzzle = *game->World().GetPuzzle();
            bool waitsForTheEnd = false;
            while (!waitsForTheEnd)
            {
                ASSERT_TRUE(game->RunUntil(
                    [&] {
                        return player.IsTextSequenceRunning() && screen->GetSequenceDialog() != nullptr &&
                               screen->GetSequenceDialog()->IsContinueOffered();
                    },
                    "a page typed"));
                const char* text = player.GetCurrentElement()->GetText();
                SCOPED_TRACE(std::string("the page ") + (text != nullptr ? text : ""));
                const bool asks = player.IsPageAskingForMove();
                const TiXmlElement* marker =
                    asks ? player.GetCurrentElement()->NextSiblingElement("blockmarker") : nullptr;
                ASSERT_TRUE(ClickWindow(*game, "continuebutton"));
                if (!asks)
                {
                    continue;
                }
                ASSERT_NE(marker, nullptr) << "no marker follows the page";
                const TiXmlElement* wait = marker->NextSiblingElement();
                waitsForTheEnd = wait != nullptr && wait->FirstChildElement("noblockat") == nullptr;
                const auto [page, word, x, y] = MarkerOf(marker);
                const Direction* direction = DirectionNamed(word);
                ASSERT_NE(direction, nullptr);
                ASSERT_TRUE(game->RunUntil(arrowShown, "the arrow"))
                    << "the script at " << player.GetCurrentElement()->Value() << ", a page "
                    << (player.IsTextSequenceRunning() ? "shown" : "gone");

                // One cell along the arrow, pressed on the block and let go there.
                const auto at = [&](float step) {
                    return PressPoint(*game, board, screen2d,
                                      static_cast<float>(x) + 0.5f + direction->dx * step,
                                      static_cast<float>(y) + 0.5f + direction->dy * step);
                };
                const int moves = puzzle.GetMoveCount();
                ASSERT_TRUE(game->MouseMove(at(0.0f)));
                ASSERT_TRUE(game->RunFrames(1));
                ASSERT_TRUE(game->MouseButton(at(0.0f), true));
                for (float step = 0.25f; step <= 1.0f; step += 0.25f)
                {
                    ASSERT_TRUE(game->RunFrames(2));
                    ASSERT_TRUE(game->MouseMove(at(step)));
                }
                ASSERT_TRUE(game->RunFrames(2));
                ASSERT_TRUE(game->MouseButton(at(1.0f), false));
                ASSERT_TRUE(SettleBlocks(*game));
                ASSERT_TRUE(game->RunFrames(2));
                ASSERT_EQ(puzzle.GetMoveCount(), moves + 1) << "the drag moved nothing";
                // The arrow's command reaches the world in one of its next steps, which run on their own
                // clock.
                EXPECT_TRUE(game->RunUntil([&] { return !arrowShown(); }, "the arrow gone", 60))
                    << "the block went " << direction->screen << " and rests";
            }
            EXPECT_FALSE(puzzle.IsSolved());
            ASSERT_TRUE(ClickWindow(*game, "undobutton"));
            ASSERT_TRUE(SettleBlocks(*game));
            EXPECT_TRUE(game->RunUntil(arrowShown, "the arrow back", 60)) << "undo put the block back";
        }
    }
}

} // namespace
