// The tutorials' direction words and edges agree with where the marked block goes on the 2D and the 3D
// board and with the marker arrow's point in 3D, and the lesson box placed for the page leaves those cells
// in sight on both boards; the lessons' first pages as pictures, clear of the HUD;
// basic 1 played through its lesson with the mouse, and basic 7 and swamp 1 with their arrows followed.
#include "tests/game/puzzle/BoardAtRest.h"

#include "game/puzzle/LessonBoxPlacement.h"
#include "game/puzzle/LessonSight.h"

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

// Every page, and every direction marker with the pages shown since the script last waited before it (a
// step may name its move on any of its pages).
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
            if (name.starts_with("waitfor"))
            {
                page.clear();
            }
            else if (name == "dialogtextsequence")
            {
                pages.push_back(PageText(step));
                page += (page.empty() ? "" : " ") + pages.back();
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
            // Window pixels: the 2D board view's point on its playing field.
            const std::function<CVector2(float, float)> pixel = [&](float x, float y) {
                if (screen2d != nullptr)
                {
                    const BaseLib::CPoint field = screen2d->GetPlayingField()->GetScreenPosition();
                    const BaseLib::CPoint at = screen2d->GetBoardView()->CellToScreen(x, y);
                    return CVector2(static_cast<float>(field.x + at.x), static_cast<float>(field.y + at.y));
                }
                return board.BoardPixel(x, y);
            };
            ASSERT_TRUE(screen2d != nullptr || screenName == "ingame3d");
            // The tutorial's text box as the screen places it on the canvas, clear of the HUD's timer and
            // buttons.
            auto* screen = dynamic_cast<CPuzzleScreen*>(game->Screens().GetCurrentScreen());
            UILib::CWindow* root = screen->GetRootPanel();
            BaseLib::CSize picture;
            {
                UILib::CWindow* canvas = root->FindChildByName("cutscenecanvas", true);
                ASSERT_NE(canvas, nullptr);
                auto* dialog = new CDialogBox(1);
                canvas->AddChild(dialog->GetHandle());
                dialog->SetOrientation(1);
                picture = BaseLib::CSize(dialog->GetBitmap().GetWidth(), dialog->GetBitmap().GetHeight());
                screen->PlaceDialogBox(*dialog);
                const BaseLib::CPoint at = dialog->GetScreenPosition();
                const BaseLib::CRect box(at.x, at.y, at.x + dialog->GetSize().cx,
                                         at.y + dialog->GetSize().cy);
                dialog->Delete();
                EXPECT_FALSE(box.IsEmpty()) << "no box placed";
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
            // The box as the screen places it for a page: the window, the HUD and the page buttons as they
            // stand, and the points of the cells the page keeps in sight, on this board.
            const auto screenRect = [](const UILib::CWindow& window) {
                const BaseLib::CPoint at = window.GetScreenPosition();
                return BaseLib::CRect(at.x, at.y, at.x + window.GetSize().cx, at.y + window.GetSize().cy);
            };
            const UILib::CWindow* hud = root->FindChildByName("hud", true);
            const UILib::CWindow* buttons =
                screen->GetCutsceneWindow()->FindChildByName("continuebutton", true);
            ASSERT_TRUE(hud != nullptr && buttons != nullptr);
            const CLessonBoxPlacement placement(
                UILib::CWindowManager::GetInstance()->GetLayerRoot(0)->GetSize(), screenRect(*hud),
                screenRect(*buttons), picture);
            const BoardToScreen toScreen = [&](float x, float y, BaseLib::CPoint& at) {
                const CVector2 p = pixel(x, y);
                at = BaseLib::CPoint(static_cast<int>(p.x), static_cast<int>(p.y));
                return true;
            };
            const auto boxFor = [&](const std::vector<BaseLib::CPoint>& marked) {
                return placement.Place(LessonPointsInSight(LessonCellsInSight(puzzle, marked), toScreen));
            };
            const auto clearOfTheBox = [&](const BaseLib::CRect& box, float left,
                                           float top) -> ::testing::AssertionResult {
                const LessonCell cell{{static_cast<int>(left), static_cast<int>(top)}};
                for (const BaseLib::CPoint& at : LessonPointsInSight({&cell, 1}, toScreen))
                {
                    const CVector2 p(static_cast<float>(at.x), static_cast<float>(at.y));
                    if (Inside(box, p))
                    {
                        return ::testing::AssertionFailure()
                               << "the text box " << box.left << ", " << box.top << ", " << box.right << ", "
                               << box.bottom << " covers the cell (" << left << ", " << top << ") at "
                               << Describe(p);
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
                const BaseLib::CRect box = boxFor({{marker.x, marker.y},
                                                   {marker.x + static_cast<int>(direction->dx),
                                                    marker.y + static_cast<int>(direction->dy)}});
                EXPECT_TRUE(clearOfTheBox(box, x - 0.5f, y - 0.5f));
                EXPECT_TRUE(clearOfTheBox(box, x - 0.5f + direction->dx, y - 0.5f + direction->dy));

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
            const BaseLib::CRect box = boxFor({});
            for (const std::string& page : pages)
            {
                for (const Edge& edge : EdgesNamed(page))
                {
                    SCOPED_TRACE(edge.clause);
                    const CBlock& named = edge.exit ? *exit : *player;
                    EXPECT_TRUE(OnSide(edge.side, middle, middleOf(named)));
                    EXPECT_TRUE(clearOfTheBox(box, named.GetRect().left, named.GetRect().top));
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
// of the HUD's timer and buttons and of every corner of the cells the page keeps in sight.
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
    for (const LessonCell& cell :
         LessonCellsInSight(*game->World().GetPuzzle(), screen->GetSequencePlayer()->CellsMarkedNext()))
    {
        for (const int x : {cell.cell.x, cell.cell.x + 1})
        {
            for (const int y : {cell.cell.y, cell.cell.y + 1})
            {
                EXPECT_FALSE(Inside(box, board.BoardPixel(static_cast<float>(x), static_cast<float>(y))))
                    << "the box covers the cell (" << cell.cell.x << ", " << cell.cell.y << ")";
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
            // The world's steps run on their own clock: the move counts in one of the next.
            EXPECT_TRUE(
                game->RunUntil([&] { return puzzle.GetMoveCount() == moves + 1; }, "the move counted", 60))
                << "the drag on the page moved nothing";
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
// gone, also where a page then hands the rest of the level over; the HUD's undo brings block and arrow
// back.
TEST_F(TutorialArrowInputTest, AnArrowGoesOnceItsBlockHasMadeTheMoveAndUndoBringsItBack)
{
    Start(1024, 768, true);
    BoardAtRest board(*game);
    // On the 2D board its view draws the arrow exactly while the world shows it.
    const auto arrowShown = [&] {
        const bool shown = game->World().GetArrowMarker(0)->GetParent() != nullptr;
        const auto* screen2d = dynamic_cast<CPuzzleScreen2D*>(game->Screens().GetCurrentScreen());
        const UILib::CLabel* label =
            screen2d != nullptr ? screen2d->GetBoardView()->GetMarkerLabel(0) : nullptr;
        if (label != nullptr && label->IsVisible() != shown)
        {
            ADD_FAILURE() << "the 2D arrow is " << (label->IsVisible() ? "shown" : "hidden")
                          << " against the world's";
        }
        return shown;
    };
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
                // The step's marker: the one before its wait (none on the page that hands the rest over).
                const TiXmlElement* marker = nullptr;
                const TiXmlElement* wait = player.GetCurrentElement()->NextSiblingElement();
                for (; wait != nullptr && !std::string(wait->Value()).starts_with("waitfor");
                     wait = wait->NextSiblingElement())
                {
                    marker = std::string(wait->Value()) == "blockmarker" ? wait : marker;
                }
                ASSERT_TRUE(ClickWindow(*game, "continuebutton"));
                if (!asks)
                {
                    continue;
                }
                if (marker == nullptr)
                {
                    // The moves left are the player's: the arrows' are made.
                    break;
                }
                waitsForTheEnd = wait != nullptr && wait->FirstChildElement("noblockat") == nullptr &&
                                 wait->FirstChildElement("blockat") == nullptr;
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

// Pixels of the 2D lesson arrow (lesson_arrow_*.png): its shaft's gold and its dark edge.
constexpr std::uint32_t kArrowGold = 0xFFC719u;
constexpr std::uint32_t kArrowEdge = 0x5C3C08u;

bool Near(std::uint32_t pixel, std::uint32_t colour, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8)
    {
        if (std::abs(static_cast<int>((pixel >> shift) & 0xFFu) -
                     static_cast<int>((colour >> shift) & 0xFFu)) > tolerance)
        {
            return false;
        }
    }
    return true;
}

// Basic 1 and basic 3 played through their lessons with the mouse on the 2D board in the two smallest
// windows, each marked block dragged as far as its arrow's cells. While a move is asked the arrow lies
// over its cell, its shaft's gold in the cell's middle and its dark edge around it, drawn above the block
// (written as lesson_arrow2d_<lesson>_<width>x<height>_<step>.png); once the block has made the move, the
// arrow is gone from the picture.
TEST_F(TutorialArrowInputTest, OnTheFlatBoardTheArrowIsDrawnOverItsCellUntilItsBlockHasMadeTheMove)
{
    for (const Window size : {Window{640, 480}, Window{800, 600}})
    {
        game.reset();
        ASSERT_NO_FATAL_FAILURE(Start(size.width, size.height, true));
        BoardAtRest board(*game);
        for (const Tutorial& tutorial :
             {Tutorial{"basic01", {0, 0, 0, 0}}, Tutorial{"basic03", {0, 2, 0, 0}}})
        {
            const std::string name =
                tutorial.lesson + "_" + std::to_string(size.width) + "x" + std::to_string(size.height);
            SCOPED_TRACE(name);
            ASSERT_TRUE(board.Enter(tutorial.level, "ingame2d"));
            auto* screen = dynamic_cast<CPuzzleScreen2D*>(game->Screens().GetCurrentScreen());
            ASSERT_NE(screen, nullptr);
            ASSERT_NE(screen->GetSequencePlayer(), nullptr) << "the level has no lesson";
            CQuarrowSequencePlayer& player = *screen->GetSequencePlayer();
            const CEditablePuzzle& puzzle = *game->World().GetPuzzle();
            int step = 0;
            while (!puzzle.IsSolved())
            {
                ASSERT_TRUE(game->RunUntil(
                    [&] {
                        return player.IsTextSequenceRunning() && screen->GetSequenceDialog() != nullptr &&
                               screen->GetSequenceDialog()->IsContinueOffered();
                    },
                    "a page typed"));
                const bool asks = player.IsPageAskingForMove();
                const TiXmlElement* marker =
                    asks ? player.GetCurrentElement()->NextSiblingElement("blockmarker") : nullptr;
                ASSERT_TRUE(ClickWindow(*game, "continuebutton"));
                if (!asks)
                {
                    continue;
                }
                ASSERT_NE(marker, nullptr) << "no marker follows the page";
                const auto [page, word, x, y] = MarkerOf(marker);
                int cells = 1;
                marker->QueryIntAttribute("cells", &cells);
                const Direction* direction = DirectionNamed(word);
                ASSERT_NE(direction, nullptr);
                ++step;
                SCOPED_TRACE("step " + std::to_string(step));
                ASSERT_TRUE(game->RunUntil(
                    [&] {
                        const UILib::CLabel* arrow = screen->GetBoardView()->GetMarkerLabel(0);
                        return arrow != nullptr && arrow->IsVisible();
                    },
                    "the arrow drawn"));
                ASSERT_TRUE(game->RunFrames(1));

                // The arrow's cell in window pixels.
                const BaseLib::CPoint corner =
                    PressPoint(*game, board, screen, static_cast<float>(x), static_cast<float>(y));
                const BaseLib::CPoint end =
                    PressPoint(*game, board, screen, static_cast<float>(x + 1), static_cast<float>(y + 1));
                const BaseLib::CRect cell(corner.x, corner.y, end.x, end.y);
                const auto edgePixels = [&](const GameTesting::Pixels& frame, int width, int height) {
                    int count = 0;
                    for (int py = std::max(cell.top, 0); py < std::min(cell.bottom, height); ++py)
                    {
                        for (int px = std::max(cell.left, 0); px < std::min(cell.right, width); ++px)
                        {
                            count += Near(frame[static_cast<std::size_t>(py * width + px)], kArrowEdge, 16);
                        }
                    }
                    return count;
                };
                int width = 0;
                int height = 0;
                GameTesting::Pixels frame = game->ReadFrame(width, height);
                ASSERT_EQ(frame.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
                EXPECT_TRUE(GameHarness::WritePicture(QUARROW_TEST_OUTPUT_DIR,
                                                      "lesson_arrow2d_" + name + "_" + std::to_string(step),
                                                      width, height, frame));
                ASSERT_TRUE(cell.left >= 0 && cell.top >= 0 && cell.right <= width && cell.bottom <= height)
                    << "the arrow's cell leaves the window";
                const BaseLib::CPoint middle((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
                EXPECT_TRUE(Near(frame[static_cast<std::size_t>(middle.y * width + middle.x)], kArrowGold, 8))
                    << "the cell's middle is not the arrow's gold";
                const int edge = edgePixels(frame, width, height);
                EXPECT_GT(edge, cell.right - cell.left) << "the arrow's dark edge in its cell";

                // The block dragged as far as the arrow asks, and let go there.
                const auto at = [&](float along) {
                    return PressPoint(*game, board, screen,
                                      static_cast<float>(x) + 0.5f + direction->dx * along,
                                      static_cast<float>(y) + 0.5f + direction->dy * along);
                };
                const int moves = puzzle.GetMoveCount();
                ASSERT_TRUE(game->MouseMove(at(0.0f)));
                ASSERT_TRUE(game->RunFrames(1));
                ASSERT_TRUE(game->MouseButton(at(0.0f), true));
                for (float along = 0.25f; along <= static_cast<float>(cells); along += 0.25f)
                {
                    ASSERT_TRUE(game->RunFrames(2));
                    ASSERT_TRUE(game->MouseMove(at(along)));
                }
                ASSERT_TRUE(game->RunFrames(2));
                ASSERT_TRUE(game->MouseButton(at(static_cast<float>(cells)), false));
                ASSERT_TRUE(SettleBlocks(*game));
                // A block let go on the exit is counted once it has come to rest there.
                ASSERT_TRUE(
                    game->RunUntil([&] { return puzzle.GetMoveCount() == moves + 1; }, "the move counted"));
                ASSERT_TRUE(
                    game->RunUntil([&] { return !screen->GetBoardView()->GetMarkerLabel(0)->IsVisible(); },
                                   "the arrow gone", 60));
                EXPECT_FALSE(game->World().GetBoardMarker(0).shown);
                if (puzzle.IsSolved())
                {
                    break;
                }
                ASSERT_TRUE(game->RunFrames(1));
                // The next page's box may have come over the cell by now.
                const CDialogBox* box = player.GetDialogBox();
                if (box == nullptr || !box->IsVisible() ||
                    game->WindowPixels(*box).Intersection(cell).IsEmpty())
                {
                    frame = game->ReadFrame(width, height);
                    EXPECT_LT(edgePixels(frame, width, height), edge / 10) << "the arrow still drawn";
                }
            }
            EXPECT_TRUE(puzzle.IsSolved());
            EXPECT_GE(step, 2);
        }
    }
}

} // namespace
