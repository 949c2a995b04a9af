// The tutorials: the levels that carry a lesson (basic and jungle 1 to 4, and where a list first shows a
// kind of block those do not teach) name an environment of their region's scene whose "sequence" is the
// level's intro script in sequences/tutorial/. Each script passes the shared
// script check, is written for its own board, gives the controls back and lets the level end only once it
// is solved; played through the game with the level's replay it leads the level to its end.
#include "foundation/Xml.h"
#include "game/application/QuarrowUI.h"
#include "game/context/GameContext.h"
#include "game/input/QuarrowInputChannel.h"
#include "game/puzzle/PuzzleScreen.h"
#include "game/screen/ScreenFader.h"
#include "game/sequences/DialogBox.h"
#include "game/sequences/QuarrowSequencePlayer.h"
#include "game/sequences/SequenceDialog.h"
#include "game/world/QuarrowWorld.h"
#include "mediagen/content/GameMoveSearch.h"
#include "puzzle/Block.h"
#include "puzzle/EditablePuzzle.h"
#include "tests/game/puzzle/PuzzleScreenTesting.h"
#include "tests/media/SequenceScriptCheck.h"
#include "tests/media/WindowSystemFixture.h"
#include "tests/support/TutorialLessons.h"
#include "ui/controls/Button.h"
#include "ui/controls/Label.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const fs::path kMedia = QUARROW_MEDIA_DIR;

using Tutorial = GameTesting::TutorialLesson;

std::vector<Tutorial> Tutorials()
{
    return GameTesting::TutorialLessons();
}

// The tutorial's level file in the media folder: its XML form, or its binary form where that is kept.
std::string LevelPath(const Tutorial& tutorial)
{
    const fs::path stem = kMedia / "levels" / tutorial.LevelStem();
    const fs::path xml = fs::path(stem).concat(".xml");
    return (fs::is_regular_file(xml) ? xml : fs::path(stem).concat(".blvl")).string();
}

std::string Name(const ::testing::TestParamInfo<Tutorial>& info)
{
    return info.param.Lesson();
}

std::string Printed(const TiXmlElement* element)
{
    TiXmlPrinter printer;
    element->Accept(&printer);
    return printer.CStr();
}

// The window system with the dialog box's pictures and fonts found as the game finds them.
class TutorialScriptTest : public MediaTesting::WindowSystemFixture,
                           public ::testing::WithParamInterface<Tutorial>
{
protected:
    void SetUp() override
    {
        MediaTesting::WindowSystemFixture::SetUp();
        system->GetBitmapFactory()->AddSearchPath(aliases.ResolvePath("interface>").c_str());
    }
};

// One way through a script as far as the checks need it: where it stands and what it has done.
struct Walk
{
    const TiXmlElement* element;
    bool controlsOff;
    bool solved;  // a wait or a switch has seen the puzzle solved
    bool ended;   // "ended" set to "true"
    int switches; // scene switches taken, bounding loops
};

bool HasChild(const TiXmlElement* element, const char* name)
{
    return element->FirstChildElement(name) != nullptr;
}

const TiXmlElement* FirstScriptElement(const TiXmlElement* scene)
{
    const TiXmlElement* script = scene != nullptr ? scene->FirstChildElement("script") : nullptr;
    return script != nullptr ? script->FirstChildElement() : nullptr;
}

const TiXmlElement* SceneById(const TiXmlElement* root, const std::string& id)
{
    for (const TiXmlElement* scene = root->FirstChildElement("scene"); scene != nullptr;
         scene = scene->NextSiblingElement("scene"))
    {
        if (scene->Attribute("id") != nullptr && id == scene->Attribute("id"))
        {
            return scene;
        }
    }
    return nullptr;
}

// Follows every way through the script (a conditional switch both taken and not, a wait for any
// condition passed by each of its conditions) and names each way that ends with the controls off, or
// without "ended" set after the puzzle was seen solved, or that sets "ended" before that.
std::vector<std::string> CheckEveryWay(const TiXmlElement* root)
{
    std::vector<std::string> problems;
    std::vector<Walk> open = {{FirstScriptElement(root->FirstChildElement("scene")), false, false, false, 0}};
    std::set<std::string> reported;
    const auto report = [&](const std::string& problem) {
        if (reported.insert(problem).second)
        {
            problems.push_back(problem);
        }
    };
    while (!open.empty())
    {
        Walk walk = open.back();
        open.pop_back();
        const TiXmlElement* scene = nullptr;
        bool branched = false; // the way goes on in the ways pushed
        while (walk.element != nullptr)
        {
            const std::string name = walk.element->Value();
            scene = walk.element->Parent()->Parent()->ToElement();
            const TiXmlElement* next = walk.element->NextSiblingElement();
            if (name == "disablegamecontrols")
            {
                walk.controlsOff = true;
            }
            else if (name == "enablegamecontrols")
            {
                walk.controlsOff = false;
            }
            else if (name == "setvariable" &&
                     std::string(walk.element->Attribute("key") ? walk.element->Attribute("key") : "") ==
                         "ended")
            {
                if (!walk.solved)
                {
                    report("\"ended\" is set before the puzzle is solved: " + Printed(walk.element));
                }
                walk.ended = std::string(walk.element->Attribute("value") ? walk.element->Attribute("value")
                                                                          : "") == "true";
            }
            else if (name == "waitforall" && HasChild(walk.element, "puzzlesolved"))
            {
                walk.solved = true;
            }
            else if (name == "waitforany")
            {
                // Each condition may be the one that lets the script on.
                for (const TiXmlElement* condition = walk.element->FirstChildElement(); condition != nullptr;
                     condition = condition->NextSiblingElement())
                {
                    Walk way = walk;
                    way.solved = walk.solved || std::string(condition->Value()) == "puzzlesolved";
                    way.element = next;
                    open.push_back(way);
                }
                branched = true;
                break;
            }
            else if (name == "switchtoscene" || name == "switchtosceneifall" || name == "switchtosceneifany")
            {
                if (++walk.switches > 16)
                {
                    report("a loop of scene switches");
                    branched = true;
                    break;
                }
                Walk taken = walk;
                taken.solved =
                    walk.solved || (name == "switchtosceneifall" && HasChild(walk.element, "puzzlesolved"));
                taken.element = FirstScriptElement(SceneById(root, walk.element->Attribute("id")));
                open.push_back(taken);
                if (name == "switchtoscene")
                {
                    branched = true;
                    break;
                }
            }
            else if (name == "endsequence")
            {
                scene = nullptr;
                walk.element = nullptr;
                break;
            }
            walk.element = next;
        }
        if (branched)
        {
            continue;
        }
        if (scene != nullptr)
        {
            // The script's end goes on with the next scene in the file.
            const TiXmlElement* following = scene->NextSiblingElement("scene");
            if (following != nullptr)
            {
                walk.element = FirstScriptElement(following);
                open.push_back(walk);
                continue;
            }
        }
        if (walk.controlsOff)
        {
            report("a way through the script ends with the game controls off");
        }
        if (!walk.ended)
        {
            report("a way through the script ends without setting \"ended\" to \"true\"");
        }
    }
    return problems;
}

} // namespace

// The level names its tutorial environment, which has the region's model and lights and names the
// script, which exists.
TEST_P(TutorialScriptTest, TheLevelNamesItsEnvironmentWhichNamesTheScriptInTheRegionsScene)
{
    const Tutorial& tutorial = GetParam();
    CEditablePuzzle puzzle;
    ASSERT_TRUE(puzzle.LoadFile(LevelPath(tutorial)));
    EXPECT_EQ("tutorial_" + tutorial.Lesson(), puzzle.GetEnvironmentName());

    TiXmlDocument own;
    TiXmlDocument region;
    ASSERT_TRUE(BaseLib::XmlLoadFile(
        own, (kMedia / "environments" / ("tutorial_" + tutorial.Lesson() + ".xml")).string()));
    ASSERT_TRUE(
        BaseLib::XmlLoadFile(region, (kMedia / "environments" / (tutorial.region + "1.xml")).string()));
    const TiXmlElement* sequence = own.RootElement()->FirstChildElement("sequence");
    ASSERT_NE(nullptr, sequence);
    EXPECT_EQ("tutorial/" + tutorial.Lesson() + ".xml", BaseLib::XmlGetStringAttribute(sequence, "name", ""));
    EXPECT_TRUE(fs::is_regular_file(kMedia / "sequences" / "tutorial" / (tutorial.Lesson() + ".xml")));
    for (const char* part : {"model", "lights"})
    {
        ASSERT_NE(nullptr, own.RootElement()->FirstChildElement(part)) << part;
        EXPECT_EQ(Printed(region.RootElement()->FirstChildElement(part)),
                  Printed(own.RootElement()->FirstChildElement(part)))
            << part;
    }
}

TEST_P(TutorialScriptTest, PassesTheScriptCheck)
{
    for (const std::string& problem : MediaTesting::CheckSequenceScript(
             kMedia / "sequences" / "tutorial" / (GetParam().Lesson() + ".xml"), kMedia))
    {
        ADD_FAILURE() << problem;
    }
}

// The tutorial box, board cells of its own level, markers, no endless wait; every way through gives the
// controls back and sets "ended" only after the puzzle is solved.
TEST_P(TutorialScriptTest, IsWrittenForItsBoardGivesTheControlsBackAndEndsOnlyOnceSolved)
{
    const Tutorial& tutorial = GetParam();
    CEditablePuzzle puzzle;
    ASSERT_TRUE(puzzle.LoadFile(LevelPath(tutorial)));
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile(
        (kMedia / "sequences" / "tutorial" / (tutorial.Lesson() + ".xml")).string().c_str()));
    int boxes = 0;
    int markers = 0;
    bool waitsForTheSolution = false;
    std::function<void(const TiXmlElement*)> visit = [&](const TiXmlElement* element) {
        const std::string name = element->Value();
        const bool resource = std::string(element->Parent()->Value()) == "resources";
        EXPECT_TRUE(name != "waitforever" && name != "mapcellmarker") << Printed(element);
        if (name == "dialogbox" && resource)
        {
            ++boxes;
            EXPECT_STREQ("tutorial", element->Attribute("mode")) << Printed(element);
        }
        waitsForTheSolution = waitsForTheSolution || name == "puzzlesolved";
        const bool shownMarker = name == "blockmarker" && BaseLib::XmlGetBoolAttribute(element, "show", true);
        markers += shownMarker ? 1 : 0;
        if (shownMarker || name == "blockat" || name == "noblockat")
        {
            int x = -1;
            int y = -1;
            element->QueryIntAttribute("x", &x);
            element->QueryIntAttribute("y", &y);
            EXPECT_TRUE(x >= 0 && x < puzzle.GetWidth() && y >= 0 && y < puzzle.GetHeight())
                << Printed(element) << " is not a cell of the " << puzzle.GetWidth() << " x "
                << puzzle.GetHeight() << " board";
        }
        for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
        {
            visit(child);
        }
    };
    visit(document.RootElement());
    EXPECT_GT(boxes, 0);
    EXPECT_GT(markers, 0);
    EXPECT_TRUE(waitsForTheSolution);
    for (const std::string& problem : CheckEveryWay(document.RootElement()))
    {
        ADD_FAILURE() << problem;
    }
    // The first marker stands on a block the player can move: it names the first move.
    const TiXmlElement* first = nullptr;
    std::function<void(const TiXmlElement*)> find = [&](const TiXmlElement* element) {
        for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr && first == nullptr;
             child = child->NextSiblingElement())
        {
            if (std::string(child->Value()) == "blockmarker")
            {
                first = child;
            }
            find(child);
        }
    };
    find(document.RootElement());
    ASSERT_NE(nullptr, first);
    int x = 0;
    int y = 0;
    first->QueryIntAttribute("x", &x);
    first->QueryIntAttribute("y", &y);
    EXPECT_FALSE(puzzle.GetGrid().IsCellEmpty(x, y)) << Printed(first);
}

namespace
{

// How far a page asks the marked block to go: the words that follow the marker's direction ("down,
// south") up to the next direction the page names. "as far as it goes", "all the way" and "to the exit"
// send the block until something stops it, "by one cell" and "by two cells" say the cells; a page that
// says nothing asks for one cell.
struct Distance
{
    int cells; // 0: as far as it goes
    // The words in each translation, for a distance the page names; empty for none.
    std::map<std::string, std::string> translated;
};

Distance DistanceAsked(const std::string& page, const std::string& direction)
{
    const std::map<std::string, std::string> screen = {
        {"north", "up"}, {"south", "down"}, {"west", "left"}, {"east", "right"}};
    const std::regex pair("\\b(up|down|left|right), (north|south|west|east)\\b");
    std::smatch match;
    std::string words = page;
    const std::regex own("\\b" + screen.at(direction) + ", " + direction + "\\b");
    if (std::regex_search(page, match, own))
    {
        words = match.suffix().str();
        if (std::smatch next; std::regex_search(words, next, pair))
        {
            words = next.prefix().str();
        }
    }
    const struct
    {
        const char* english;
        Distance distance;
    } distances[] = {
        {"as far as it goes",
         {0,
          {{"german", "so weit es geht"},
           {"french", "jusqu'au bout"},
           {"spanish", "hasta el fondo"},
           {"italian", "fin dove va"}}}},
        {"all the way|\\b(to|onto|on) (the|its) exit", {0, {}}},
        {"by one cell\\b",
         {1,
          {{"german", "ein Feld"},
           {"french", "d'une case"},
           {"spanish", "una casilla"},
           {"italian", "di una casella"}}}},
        {"by two cells\\b",
         {2,
          {{"german", "zwei Felder"},
           {"french", "de deux cases"},
           {"spanish", "dos casillas"},
           {"italian", "di due caselle"}}}},
    };
    for (const auto& named : distances)
    {
        if (std::regex_search(words, std::regex(named.english)))
        {
            return named.distance;
        }
    }
    return {1, {}};
}

// A step of the lesson's first scene: the pages shown since the step before ended (their text, one page a
// line, and their places among the script's pages), the direction marker it shows (none on a page that
// hands the rest of the level over) and the waits in a row that end it.
struct Step
{
    std::string page;
    std::vector<size_t> pageIndices;
    const TiXmlElement* marker = nullptr;
    std::vector<const TiXmlElement*> waits;
};

// The steps in order; the wait for the intro, before any page, is no step.
std::vector<Step> LessonSteps(const TiXmlDocument& document)
{
    std::vector<Step> steps;
    Step step;
    size_t pages = 0;
    for (const TiXmlElement* element = FirstScriptElement(document.RootElement()->FirstChildElement("scene"));
         element != nullptr; element = element->NextSiblingElement())
    {
        const std::string name = element->Value();
        if (name.starts_with("waitfor"))
        {
            step.waits.push_back(element);
            const TiXmlElement* next = element->NextSiblingElement();
            if (next == nullptr || !std::string(next->Value()).starts_with("waitfor"))
            {
                if (!step.pageIndices.empty() || step.marker != nullptr)
                {
                    steps.push_back(step);
                }
                step = {};
            }
        }
        else if (name == "dialogtextsequence")
        {
            step.page += (step.page.empty() ? "" : "\n") + CQuarrowSequencePlayer::DialogText(element);
            step.pageIndices.push_back(pages++);
        }
        else if (name == "blockmarker" && BaseLib::XmlGetBoolAttribute(element, "show", true))
        {
            step.marker = element;
        }
    }
    return steps;
}

// A step's marker: the move it asks for, with the pages and waits of its step.
struct MarkedMove
{
    std::string page;
    std::vector<size_t> pageIndices;
    std::string direction;
    int x;
    int y;
    int cells;
    std::vector<const TiXmlElement*> waits;
};

std::vector<MarkedMove> MarkedMoves(const TiXmlDocument& document)
{
    std::vector<MarkedMove> moves;
    for (const Step& step : LessonSteps(document))
    {
        if (step.marker == nullptr)
        {
            continue;
        }
        MarkedMove move{step.page,
                        step.pageIndices,
                        BaseLib::XmlGetStringAttribute(step.marker, "direction", "north"),
                        BaseLib::XmlGetIntAttribute(step.marker, "x", 0),
                        BaseLib::XmlGetIntAttribute(step.marker, "y", 0),
                        BaseLib::XmlGetIntAttribute(step.marker, "cells", 1),
                        step.waits};
        moves.push_back(move);
    }
    return moves;
}

// Whether the board at rest lets a step's waits pass, one after the other.
bool StepPasses(const CPuzzle& puzzle, const std::vector<const TiXmlElement*>& waits)
{
    const auto holds = [&](const TiXmlElement* condition) {
        const std::string name = condition->Value();
        const int x = BaseLib::XmlGetIntAttribute(condition, "x", 0);
        const int y = BaseLib::XmlGetIntAttribute(condition, "y", 0);
        if (name == "blockat" || name == "noblockat")
        {
            return puzzle.GetGrid().IsCellEmpty(x, y) == (name == "noblockat");
        }
        if (name != "puzzlesolved")
        {
            ADD_FAILURE() << "a lesson's step waits on " << Printed(condition);
        }
        return name == "puzzlesolved" && puzzle.IsSolved();
    };
    return !waits.empty() && std::all_of(waits.begin(), waits.end(), [&](const TiXmlElement* wait) {
        std::vector<const TiXmlElement*> conditions;
        for (const TiXmlElement* condition = wait->FirstChildElement(); condition != nullptr;
             condition = condition->NextSiblingElement())
        {
            conditions.push_back(condition);
        }
        return std::string(wait->Value()) == "waitforany"
                   ? std::any_of(conditions.begin(), conditions.end(), holds)
                   : std::all_of(conditions.begin(), conditions.end(), holds);
    });
}

// The texts of a script's pages in order.
std::vector<std::string> PageTexts(const std::string& path)
{
    std::vector<std::string> pages;
    TiXmlDocument document;
    if (!document.LoadFile(path.c_str()))
    {
        ADD_FAILURE() << path;
        return pages;
    }
    std::function<void(const TiXmlElement*)> visit = [&](const TiXmlElement* element) {
        for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
        {
            if (std::string(child->Value()) == "dialogtextsequence")
            {
                pages.push_back(CQuarrowSequencePlayer::DialogText(child));
            }
            visit(child);
        }
    };
    visit(document.RootElement());
    return pages;
}

void Settle(CPuzzle& puzzle)
{
    for (int step = 0; step < 10000 && (step == 0 || puzzle.IsMoving()); ++step)
    {
        puzzle.Update(0.02);
    }
}

// The board's index in the map of legs, or -1.
int64_t BoardIndex(const GameMoveSearch::LegMap& map, const CPuzzle& puzzle)
{
    std::vector<BaseLib::CRectF> rects;
    for (const CBlock* block : puzzle.GetBlocks())
    {
        if (block->IsMovable())
        {
            rects.push_back(block->GetRect());
        }
    }
    for (size_t board = 0; board < map.legsToSolve.size(); ++board)
    {
        if (std::equal(rects.begin(), rects.end(), map.Board(board), [](const auto& a, const auto& b) {
                return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
            }))
        {
            return static_cast<int64_t>(board);
        }
    }
    return -1;
}

// A marked block dragged that many cells (until it stops for 0) and let go: how far it went.
float DragMarked(CPuzzle& board, const MarkedMove& move, int cells)
{
    const float dx = move.direction == "east" ? 1.0f : (move.direction == "west" ? -1.0f : 0.0f);
    const float dy = move.direction == "south" ? 1.0f : (move.direction == "north" ? -1.0f : 0.0f);
    const CBlock* block = nullptr;
    for (const CBlock* candidate : board.GetBlocks())
    {
        const BaseLib::CRectF& r = candidate->GetRect();
        if (candidate->IsSolid() && candidate->IsGrabbable() && r.left < move.x + 0.5f &&
            move.x + 0.5f < r.right && r.top < move.y + 0.5f && move.y + 0.5f < r.bottom)
        {
            block = candidate;
        }
    }
    if (block == nullptr)
    {
        ADD_FAILURE() << "no block to grab at the marker (" << move.x << ", " << move.y << ")";
        return 0.0f;
    }
    const float far =
        cells > 0 ? static_cast<float>(cells) : static_cast<float>(board.GetWidth() + board.GetHeight());
    const BaseLib::CRectF before = block->GetRect();
    board.SelectBlock(block->GetId());
    board.DragBlock(block->GetId(), before.left + dx * far, before.top + dy * far);
    Settle(board);
    board.ReleaseBlock(block->GetId());
    Settle(board);
    const BaseLib::CRectF& after = block->GetRect();
    return (after.left - before.left) * dx + (after.top - before.top) * dy;
}

} // namespace

// Each marked move made as its step's pages say (one cell where they name no distance, until the block
// stops where they say "as far as it goes", the cells they name), one after another from the start, is
// one straight drag that completes the step: the cell the script then waits for is empty, and the
// lesson's moves so far lie on a shortest way, so that following the lesson earns three stars. Where the
// pages name the distance, each translation of them names it too.
TEST_P(TutorialScriptTest, EachMarkedMoveMadeAsItsPageSaysCompletesItsStep)
{
    const Tutorial& tutorial = GetParam();
    const std::string script = (kMedia / "sequences" / "tutorial" / (tutorial.Lesson() + ".xml")).string();
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile(script.c_str()));
    CEditablePuzzle puzzle;
    ASSERT_TRUE(puzzle.LoadFile(LevelPath(tutorial)));
    CEditablePuzzle mapped;
    ASSERT_TRUE(mapped.LoadFile(LevelPath(tutorial)));
    const GameMoveSearch::LegMap map = GameMoveSearch().MapLegs(mapped, 1000000);
    ASSERT_TRUE(map.complete);
    const int32_t par = puzzle.GetParSolveMoves();

    std::map<std::string, std::vector<std::string>> translations;
    for (const char* language : {"german", "french", "spanish", "italian"})
    {
        translations[language] =
            PageTexts((kMedia / "sequences" / "tutorial" / language / (tutorial.Lesson() + ".xml")).string());
    }
    const std::vector<MarkedMove> moves = MarkedMoves(document);
    ASSERT_FALSE(moves.empty());
    size_t legs = 0;
    std::vector<int> distances; // of the moves made so far, as drag takes them
    for (const MarkedMove& move : moves)
    {
        SCOPED_TRACE(move.page);
        const Distance distance = DistanceAsked(move.page, move.direction);
        for (const auto& [language, words] : distance.translated)
        {
            const std::vector<std::string>& pages = translations[language];
            std::string step;
            for (const size_t index : move.pageIndices)
            {
                ASSERT_LT(index, pages.size()) << language;
                step += pages[index] + "\n";
            }
            EXPECT_NE(std::string::npos, step.find(words))
                << language << " does not say \"" << words << "\": " << step;
        }

        // Before the move, and let go short of the marker's cells, the step does not pass: its arrow and
        // page stay true.
        for (int shorter = 0; shorter < move.cells; ++shorter)
        {
            CEditablePuzzle tried;
            ASSERT_TRUE(tried.LoadFile(LevelPath(tutorial)));
            for (size_t made = 0; made < legs; ++made)
            {
                DragMarked(tried, moves[made], distances[made]);
            }
            if (shorter == 0 || DragMarked(tried, move, shorter) == static_cast<float>(shorter))
            {
                EXPECT_FALSE(StepPasses(tried, move.waits)) << "the step passes with its block let go "
                                                            << shorter << " of " << move.cells << " cells";
            }
        }
        const float moved = DragMarked(puzzle, move, distance.cells);
        distances.push_back(distance.cells);
        ++legs;
        EXPECT_TRUE(distance.cells > 0 ? moved == static_cast<float>(distance.cells) : moved >= 1.0f)
            << "the block goes " << moved << " cells " << move.direction;
        // The arrow stays until its block has gone that far.
        EXPECT_EQ(moved, static_cast<float>(move.cells)) << "the marker's \"cells\"";
        EXPECT_TRUE(StepPasses(puzzle, move.waits)) << "the move made, the step does not pass";
        const int64_t board = BoardIndex(map, puzzle);
        ASSERT_GE(board, 0) << "the board is not one that legs reach";
        EXPECT_EQ(par, legs + map.legsToSolve[static_cast<size_t>(board)])
            << "after " << legs << " marked moves the level takes "
            << map.legsToSolve[static_cast<size_t>(board)] << " more; par " << par;
    }
}

namespace
{

const char* const kTranslations[] = {"german", "french", "spanish", "italian"};

// What a page says in one language: the compass points of the moves it names (the way each language
// names a move's way), and whether it names an exit.
struct Wording
{
    const char* language;
    const char* move;                          // its group 1 the compass point in the language's words
    std::map<std::string, std::string> points; // the language's compass points in English
    const char* exit;
};

const Wording kWordings[] = {
    {"english", "\\b(?:up|down|left|right), (north|south|west|east)\\b", {}, "\\bexits?\\b"},
    {"german",
     "nach (Norden|Süden|Westen|Osten)\\b",
     {{"Norden", "north"}, {"Süden", "south"}, {"Westen", "west"}, {"Osten", "east"}},
     "Ausg(a|ä)ng"},
    {"french",
     "(?:\\bau |à l')(nord|sud|ouest|est)\\b",
     {{"nord", "north"}, {"sud", "south"}, {"ouest", "west"}, {"est", "east"}},
     "\\bsorties?\\b"},
    {"spanish",
     "\\bal (norte|sur|oeste|este)\\b",
     {{"norte", "north"}, {"sur", "south"}, {"oeste", "west"}, {"este", "east"}},
     "\\bsalidas?\\b"},
    {"italian",
     "\\ba (nord|sud|ovest|est)\\b",
     {{"nord", "north"}, {"sud", "south"}, {"ovest", "west"}, {"est", "east"}},
     "\\buscit[ae]\\b"},
};

const Wording& WordingOf(const std::string& language)
{
    for (const Wording& wording : kWordings)
    {
        if (language == wording.language)
        {
            return wording;
        }
    }
    throw std::invalid_argument(language);
}

// The compass points of the moves a page names, in its order, in English.
std::vector<std::string> PointsNamed(const Wording& wording, const std::string& page)
{
    std::vector<std::string> points;
    const std::regex move(wording.move);
    for (auto it = std::sregex_iterator(page.begin(), page.end(), move); it != std::sregex_iterator(); ++it)
    {
        const std::string point = (*it)[1].str();
        points.push_back(wording.points.empty() ? point : wording.points.at(point));
    }
    return points;
}

std::string ScriptPath(const Tutorial& tutorial, const std::string& language)
{
    const fs::path folder = kMedia / "sequences" / "tutorial";
    return ((language == "english" ? folder : folder / language) / (tutorial.Lesson() + ".xml")).string();
}

// Every "Text" a layout shows.
std::vector<std::string> LayoutTexts(const fs::path& path)
{
    std::vector<std::string> texts;
    TiXmlDocument document;
    if (!document.LoadFile(path.string().c_str(), TIXML_ENCODING_UTF8))
    {
        ADD_FAILURE() << path;
        return texts;
    }
    std::function<void(const TiXmlElement*)> visit = [&](const TiXmlElement* element) {
        if (std::string(element->Value()) == "property" &&
            BaseLib::XmlGetStringAttribute(element, "name", "") == "Text")
        {
            texts.push_back(BaseLib::XmlGetStringAttribute(element, "value", ""));
        }
        for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
        {
            visit(child);
        }
    };
    visit(document.RootElement());
    return texts;
}

} // namespace

// The lesson leaves no move unsaid and hands over when its arrows end: the pages of a step that waits for
// its marked block to move name that one move, and those of the last step, which waits for the solution,
// name every move that is left (the marked moves so far are one each), the last of them onto an exit. A
// lesson that leaves moves to the player after its last arrow says so on a page once that arrow's move is
// made; a player who reads the pages never waits for one that comes only once the level is solved.
TEST_P(TutorialScriptTest, EachStepNamesItsMovesAndTheLastEndsOnAnExit)
{
    const Tutorial& tutorial = GetParam();
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile(ScriptPath(tutorial, "english").c_str()));
    CEditablePuzzle puzzle;
    ASSERT_TRUE(puzzle.LoadFile(LevelPath(tutorial)));
    const std::vector<Step> steps = LessonSteps(document);
    ASSERT_FALSE(steps.empty());
    size_t marked = 0;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const Step& step = steps[i];
        SCOPED_TRACE(step.page);
        const TiXmlElement* wait = step.waits.back();
        const bool last = wait->FirstChildElement("puzzlesolved") != nullptr &&
                          wait->FirstChildElement("blockat") == nullptr &&
                          wait->FirstChildElement("noblockat") == nullptr;
        EXPECT_EQ(last, i + 1 == steps.size()) << "only the last step waits for the solution alone";
        EXPECT_TRUE(last || step.marker != nullptr) << "a step before the last marks its move";
        EXPECT_FALSE(step.pageIndices.empty()) << "a step without a page";
        const size_t left = static_cast<size_t>(puzzle.GetParSolveMoves()) - marked;
        const size_t named = PointsNamed(WordingOf("english"), step.page).size();
        EXPECT_EQ(last ? left : 1u, named) << "moves named by the step's pages";
        if (last && step.marker != nullptr)
        {
            EXPECT_EQ(1u, left)
                << "moves are left after the last arrow's: once it is made, a page should say so";
        }
        marked += step.marker != nullptr ? 1 : 0;
        if (last)
        {
            std::smatch final;
            const std::regex move(WordingOf("english").move);
            for (auto it = std::sregex_iterator(step.page.begin(), step.page.end(), move);
                 it != std::sregex_iterator(); ++it)
            {
                final = *it;
            }
            EXPECT_TRUE(std::regex_search(final.suffix().str(), std::regex(WordingOf("english").exit)))
                << "the last move named does not end on an exit";
        }
    }
}

namespace
{

// Whether the moves made so far, then one straight drag of some block in each of these ways in turn (the
// ways from the next on), solve the level, each drag on a shortest way to the solution.
bool SolvedInTheseWays(const std::string& level, std::vector<std::pair<MarkedMove, int>>& made,
                       const std::vector<std::string>& ways, size_t next, const GameMoveSearch::LegMap& map)
{
    CEditablePuzzle board;
    if (!board.LoadFile(level))
    {
        ADD_FAILURE() << level;
        return false;
    }
    for (const auto& [move, cells] : made)
    {
        DragMarked(board, move, cells);
    }
    if (next == ways.size())
    {
        return board.IsSolved();
    }
    const int64_t index = BoardIndex(map, board);
    if (index < 0 || static_cast<size_t>(map.legsToSolve[static_cast<size_t>(index)]) != ways.size() - next)
    {
        return false;
    }
    for (const CBlock* block : board.GetBlocks())
    {
        if (!block->IsSolid() || !block->IsGrabbable() || !block->IsMovable())
        {
            continue;
        }
        const BaseLib::CRectF& r = block->GetRect();
        for (int cells = 1; cells <= board.GetWidth() + board.GetHeight(); ++cells)
        {
            const MarkedMove move{"",    {}, ways[next], static_cast<int>(r.left), static_cast<int>(r.top),
                                  cells, {}};
            CEditablePuzzle tried;
            tried.LoadFile(level);
            for (const auto& [earlier, earlierCells] : made)
            {
                DragMarked(tried, earlier, earlierCells);
            }
            if (DragMarked(tried, move, cells) != static_cast<float>(cells))
            {
                break;
            }
            made.emplace_back(move, cells);
            const bool solved = SolvedInTheseWays(level, made, ways, next + 1, map);
            made.pop_back();
            if (solved)
            {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// The moves a lesson leaves to the player after its last arrow, made in the ways its last pages name them,
// one straight drag of some block each, solve the level in par from where the arrows leave it: the pages
// can be followed as they stand.
TEST_P(TutorialScriptTest, TheMovesLeftToThePlayerCanBeMadeAsTheLastPagesNameThem)
{
    const Tutorial& tutorial = GetParam();
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile(ScriptPath(tutorial, "english").c_str()));
    const std::vector<Step> steps = LessonSteps(document);
    ASSERT_FALSE(steps.empty());
    if (steps.back().marker != nullptr)
    {
        return; // the last arrow's move ends the level
    }
    CEditablePuzzle mapped;
    ASSERT_TRUE(mapped.LoadFile(LevelPath(tutorial)));
    const GameMoveSearch::LegMap map = GameMoveSearch().MapLegs(mapped, 1000000);
    ASSERT_TRUE(map.complete);
    std::vector<std::pair<MarkedMove, int>> made;
    for (const MarkedMove& move : MarkedMoves(document))
    {
        made.emplace_back(move, DistanceAsked(move.page, move.direction).cells);
    }
    const std::vector<std::string> ways = PointsNamed(WordingOf("english"), steps.back().page);
    EXPECT_TRUE(SolvedInTheseWays(LevelPath(tutorial), made, ways, 0, map))
        << "no drags " << ::testing::PrintToString(ways)
        << " solve the level after the arrows' moves: " << steps.back().page;
}

// Each translated page names the moves of its English page, the same compass points in the same order,
// and names an exit where the English page does and only there.
TEST_P(TutorialScriptTest, EachTranslatedPageNamesTheMovesAndExitsOfItsEnglishPage)
{
    const Tutorial& tutorial = GetParam();
    const std::vector<std::string> english = PageTexts(ScriptPath(tutorial, "english"));
    const Wording& base = WordingOf("english");
    for (const char* language : kTranslations)
    {
        const Wording& wording = WordingOf(language);
        const std::vector<std::string> pages = PageTexts(ScriptPath(tutorial, language));
        ASSERT_EQ(english.size(), pages.size()) << language;
        for (size_t i = 0; i < pages.size(); ++i)
        {
            EXPECT_EQ(PointsNamed(base, english[i]), PointsNamed(wording, pages[i]))
                << language << " page " << i + 1 << ": " << pages[i] << "\n  english: " << english[i];
            EXPECT_EQ(std::regex_search(english[i], std::regex(base.exit)),
                      std::regex_search(pages[i], std::regex(wording.exit)))
                << language << " page " << i + 1
                << " and its English page differ in naming an exit: " << pages[i]
                << "\n  english: " << english[i];
        }
    }
}

// The pages speak of the game as it shows itself, in every language: a dragged block follows the pointer
// and stays where it is let go (none of them slides on by itself), and a page names a reward (stars,
// coins, gold) only in the words of the result page that gives it.
TEST_P(TutorialScriptTest, SpeaksOfDragsAndRewardsAsTheGameShowsThem)
{
    const Tutorial& tutorial = GetParam();
    const struct
    {
        const char* language;
        const char* slides;
        std::vector<const char*> rewards;
    } wordings[] = {
        {"english", "\\bslides? until\\b", {"\\bstars?\\b", "\\bcoins?\\b", "\\bgold\\b"}},
        {"german", "gleite[nt]?, bis\\b", {"\\bSterne?n?\\b", "\\bMünzen?\\b", "\\bGold\\b"}},
        {"french", "\\bglissen?t? jusqu'à ce\\b", {"étoiles?\\b", "\\bpièces?\\b", "\\b[dl]'or\\b"}},
        {"spanish", "\\bdesliza hasta que\\b", {"\\bestrellas?\\b", "\\bmonedas?\\b", "\\boro\\b"}},
        {"italian", "\\bscivola finché\\b", {"\\bstell[ae]\\b", "\\bmonet[ae]\\b", "\\boro\\b"}},
    };
    for (const auto& wording : wordings)
    {
        const fs::path interface = kMedia / "interface";
        const std::vector<std::string> result = LayoutTexts(
            (std::string(wording.language) == "english" ? interface : interface / wording.language) /
            "gameresultscreen.xml");
        ASSERT_FALSE(result.empty()) << wording.language;
        for (const std::string& page : PageTexts(ScriptPath(tutorial, wording.language)))
        {
            EXPECT_FALSE(std::regex_search(page, std::regex(wording.slides, std::regex::icase)))
                << wording.language << ": a dragged block does not slide on: " << page;
            for (const char* reward : wording.rewards)
            {
                const std::regex named(reward, std::regex::icase);
                if (!std::regex_search(page, named))
                {
                    continue;
                }
                EXPECT_TRUE(
                    std::any_of(result.begin(), result.end(),
                                [&](const std::string& text) { return std::regex_search(text, named); }))
                    << wording.language << ": the result page shows no \"" << reward << "\": " << page;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tutorials, TutorialScriptTest, ::testing::ValuesIn(Tutorials()), Name);

// The check of every way finds a script that leaves the controls off, one that never sets "ended" and
// one that sets it before the solution.
TEST(TutorialWaysCheckTest, FindsEachFault)
{
    const struct
    {
        const char* script;
        const char* fault;
    } cases[] = {
        {"<sequence><scene><script><disablegamecontrols/><waitforall><puzzlesolved/></waitforall>"
         "<setvariable key=\"ended\" value=\"true\"/></script></scene></sequence>",
         "controls off"},
        {"<sequence><scene><script><waitforany><noblockat/><puzzlesolved/></waitforany>"
         "<switchtosceneifall id=\"b\"><puzzlesolved/></switchtosceneifall></script></scene>"
         "<scene id=\"b\"><script><setvariable key=\"ended\" value=\"true\"/></script></scene></sequence>",
         "before the puzzle is solved"},
        {"<sequence><scene><script><waitforall><puzzlesolved/></waitforall>"
         "<switchtosceneifany id=\"b\"><blockat/></switchtosceneifany><setvariable key=\"ended\" "
         "value=\"true\"/>"
         "<endsequence/></script></scene><scene "
         "id=\"b\"><script><cleardialogbox/></script></scene></sequence>",
         "without setting"},
    };
    for (const auto& c : cases)
    {
        TiXmlDocument document;
        document.Parse(c.script);
        ASSERT_NE(nullptr, document.RootElement()) << c.script;
        std::string all;
        for (const std::string& problem : CheckEveryWay(document.RootElement()))
        {
            all += problem + "\n";
        }
        EXPECT_NE(std::string::npos, all.find(c.fault)) << c.script << "\n" << all;
    }
    TiXmlDocument sound;
    sound.Parse("<sequence><scene><script><disablegamecontrols/><enablegamecontrols/><waitforany><blockat/>"
                "<puzzlesolved/></waitforany><waitforall><puzzlesolved/></waitforall>"
                "<setvariable key=\"ended\" value=\"true\"/></script></scene></sequence>");
    EXPECT_TRUE(CheckEveryWay(sound.RootElement()).empty());
}

namespace
{

using GameTesting::GameHarness;
using namespace PuzzleScreenTesting;

class TutorialRunTest : public ::testing::TestWithParam<Tutorial>
{
protected:
    void TearDown() override { game.reset(); }

    std::unique_ptr<GameHarness> game;
};

} // namespace

// The level in the 2D puzzle screen of the running game with its intro script: a click on the cut-scene
// window hurries each page's typing as a player's would, continue is pressed as soon as it is offered,
// and the level's replay is pushed through the game input channel move by move while the controls are
// on and no page is shown. After each move that does not solve the level, undo takes the script back to
// where it waited before the move, and redo brings the same pages again. The screen leaves "Playing" for
// its "Outro" with the level solved, "ended" set and the controls on; the first page is written over its
// board.
TEST_P(TutorialRunTest, LeadsTheLevelToItsEndWithTheReplayAndContinuePressedWhenOffered)
{
    const Tutorial& tutorial = GetParam();
    GameTesting::GameSettings settings;
    settings.renderer = "2d";
    game = std::make_unique<GameHarness>(settings);
    ASSERT_TRUE(game->Start());
    NameStates(*game);
    for (const char* name : {"levelselection", "map", "gameresult"})
    {
        game->AddScreen(name, new StandInScreen(&game->UI()));
    }
    ASSERT_TRUE(game->SwitchTo("levelselection"));
    game->UI().GetFader()->SetTarget(0.0f, 0.0f);

    int pages = 0;
    std::vector<std::string> read;
    bool leftPlaying = false;
    std::string endedAtTheEnd;
    bool controlsOnAtTheEnd = false;
    bool solvedAtTheEnd = false;
    std::string lastState;
    game->SetFrameHook([&] {
        CPuzzleScreen* screen = CurrentPuzzleScreen(*game);
        if (screen == nullptr)
        {
            return;
        }
        const std::string state = screen->GetStateName();
        if (lastState == "Playing" && state == "Outro" && !leftPlaying)
        {
            leftPlaying = true;
            CQuarrowSequencePlayer* player = screen->GetSequencePlayer();
            endedAtTheEnd = player != nullptr ? player->GetVariable("ended") : "(no player)";
            controlsOnAtTheEnd = game->GameCommands().IsUserControlEnabled();
            solvedAtTheEnd = game->World().GetGameContext()->GetState() == CPuzzleScreen::kStateLevelSolved;
        }
        lastState = state;
        CSequenceDialog* dialog = screen->GetSequenceDialog();
        CQuarrowSequencePlayer* player = screen->GetSequencePlayer();
        if (dialog == nullptr || player == nullptr || !screen->IsCutsceneWindowVisible())
        {
            return;
        }
        if (dialog->IsContinueOffered())
        {
            ++pages;
            CDialogBox* box = player->GetDialogBox();
            EXPECT_TRUE(box != nullptr && box->IsVisible() &&
                        !std::string(box->GetTextLabel()->GetText()).empty())
                << "page " << pages << " shows no text";
            read.emplace_back(box != nullptr ? static_cast<const char*>(box->GetTextLabel()->GetText()) : "");
            if (pages == 1)
            {
                int width = 0;
                int height = 0;
                const GameTesting::Pixels frame = game->ReadFrame(width, height);
                EXPECT_TRUE(GameHarness::WritePicture(QUARROW_TEST_OUTPUT_DIR,
                                                      "tutorial_" + tutorial.Lesson() + "_page1", width,
                                                      height, frame));
            }
            dialog->GetContinueButton()->NotifyClick();
        }
        else if (player->GetDialogBox() != nullptr && !player->GetDialogBox()->IsFinished())
        {
            // A click on the window while the page types.
            BaseLib::CPoint point(10, 10);
            screen->GetCutsceneWindow()->OnLButtonDown(point, 0);
        }
    });

    ASSERT_TRUE(EnterLevel(*game, "ingame2d", tutorial.map, tutorial.level - 1));
    ASSERT_NE(std::string::npos,
              game->World().GetGameContext()->GetCurrentLevelFile().find(tutorial.LevelStem()));
    CPuzzleScreen* screen = CurrentPuzzleScreen(*game);
    ASSERT_NE(nullptr, screen);
    ASSERT_NE(nullptr, screen->GetSequencePlayer()) << "the level has no intro script";

    const auto playing = [&] {
        return game->RunUntil(
            [&] {
                return game->GameCommands().IsUserControlEnabled() && !screen->IsCutsceneWindowVisible() &&
                       screen->GetStateName() == "Playing";
            },
            "the controls on and no page shown", 3000);
    };
    const CEditablePuzzle& puzzle = *game->World().GetPuzzle();
    int undone = 0;
    for (const ReplayMove& move : ReadReplay(tutorial.LevelStem()))
    {
        ASSERT_TRUE(playing());
        CQuarrowSequencePlayer& player = *screen->GetSequencePlayer();
        const TiXmlElement* waiting = player.GetCurrentElement();
        const int moves = puzzle.GetMoveCount();
        const size_t pagesBefore = read.size();
        ASSERT_TRUE(PushMove(*game, move));
        if (puzzle.IsSolved() || puzzle.GetMoveCount() != moves + 1)
        {
            continue;
        }
        ASSERT_TRUE(playing());
        const std::vector<std::string> after(read.begin() + static_cast<std::ptrdiff_t>(pagesBefore),
                                             read.end());
        SCOPED_TRACE("move " + std::to_string(moves + 1) + (after.empty() ? "" : ", then " + after.front()));
        game->GameCommands().PushUndo();
        ASSERT_TRUE(game->RunFrames(2));
        ASSERT_TRUE(playing());
        EXPECT_EQ(moves, puzzle.GetMoveCount());
        EXPECT_EQ(waiting, player.GetCurrentElement())
            << "undo leaves the script at line " << player.GetCurrentElement()->Row() << ", not at line "
            << waiting->Row();
        const size_t pagesUndone = read.size();
        game->GameCommands().PushRedo();
        ASSERT_TRUE(game->RunFrames(2));
        ASSERT_TRUE(playing());
        EXPECT_EQ(moves + 1, puzzle.GetMoveCount());
        EXPECT_EQ(after, std::vector<std::string>(read.begin() + static_cast<std::ptrdiff_t>(pagesUndone),
                                                  read.end()))
            << "redo shows other pages";
        undone += after.empty() ? 0 : 1;
    }
    EXPECT_GE(undone, tutorial.TeachesTheMoves() ? 1 : 0) << "no step ended by a move was undone";
    ASSERT_TRUE(game->RunUntil([&] { return leftPlaying; }, "the outro", 3000));
    EXPECT_TRUE(solvedAtTheEnd);
    EXPECT_EQ("true", endedAtTheEnd);
    EXPECT_TRUE(controlsOnAtTheEnd);
    EXPECT_EQ("gameresult", screen->GetPendingScreenName());
    EXPECT_GE(pages, 3);
}

INSTANTIATE_TEST_SUITE_P(Tutorials, TutorialRunTest, ::testing::ValuesIn(Tutorials()), Name);
