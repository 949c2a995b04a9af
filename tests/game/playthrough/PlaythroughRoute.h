#pragma once

// The route of the play-through: what the in-process twin finds out on each of the three starts and the
// run of the shipped game follows. A start is a list of steps in the order the twin met them; each step
// names the window it waits on, that window's area in window pixels and the twin's picture of it taken
// while the screen stood still, and where to click, press or release. The pictures are compared and
// written with the end-to-end run's helpers.
#include "tests/game/e2e/E2ERoute.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Playthrough
{

using EndToEnd::Area;
using EndToEnd::Picture;

// The most a reference picture's area may differ, as the mean per colour channel (the end-to-end rule).
constexpr double kMatchLimit = EndToEnd::kMatchLimit;
// The fixed frame step of the twin, in seconds; frame counts in the table are in these frames.
constexpr double kFrameSeconds = 1.0 / 30.0;
// A name, picture or output field that holds nothing.
constexpr const char* kNone = "-";
// The window name of a step whose area is the whole window (the logos have no named window).
constexpr const char* kWholeWindow = "window";

// What the run does at a step. "Target" is the step's window, area and picture; "after" is its second
// window, area and picture (what must show once the step is done); "page" its third (a cut-scene page).
// A step's target matches when the area's mean difference to the picture is at most kMatchLimit in two
// captures 100 ms apart and, when `before` names a picture, the area lies nearer the picture than that.
enum class StepKind
{
    // A letter key every half second until the next step's target matches (the logo's "anybutton" takes
    // keys, not the mouse). No target of its own.
    Key,
    // Wait for the target, then click (x, y). The next step's target must follow; when it does not, the
    // click is repeated, at most twice (screens ignore clicks while they fade).
    Click,
    // Wait for the target; nothing is clicked.
    Check,
    // A map cell: wait for the target (the HUD "hud" before the walk: the map takes clicks), click the
    // cell at (x, y), then the same cell again to hurry the figure; (toX, toY) is where the twin's second
    // click found the cell, its view scrolled with the walking figure. Arrival is the "after" picture (the
    // HUD as the figure stands on the cell: its mood picture, level label, coins, and the play, open or leave
    // button). `frames`: the twin's walk from the first click to arrival.
    Cell,
    // A cut-scene in the map's cut-scene window: while a page types, a click at (x, y) on the window makes
    // it type faster; when the target (the continue button, enabled) matches, it is clicked at its
    // centre. `presses` pages in all. The first page typed out matches `page` (in `pageArea`), the last
    // page `lastPage`; the cut-scene is over when the "after" picture (the HUD again) matches.
    Cutscene,
    // One move of the level's replay (`move`, from 1): wait for the target (the moves label before it),
    // press at (x, y), move to (toX, toY) in four steps a frame apart, release; then the "after" picture
    // (the moves label after the move; "-" after the level's last move, which ends the level). `frames`
    // is how many frames the blocks took to come to rest after the release in the twin.
    Move,
    // The pages of a level's tutorial before move `move` (one more than the replay's moves: after the
    // last): the cut-scene window of the puzzle screen, answered as a Cutscene step is (hurry point,
    // continue button target, `presses`, first page `page`). `frames`: from the last press until the
    // level took moves again in the twin.
    Tutorial,
    // The result page: the target is "goldlabel3" (three gold); a Click on "continuebutton" follows.
    Result,
    // After a forward exit: the target is the map-selection dialog; then (x, y), the centre of the next
    // region's button (named in `note`), is clicked as a Click step clicks.
    Region
};

// The kind's word in the route file ("key", "click", "check", "cell", "cutscene", "move", "tutorial",
// "result", "region").
const char* StepKindName(StepKind kind);
// False when the word names no kind.
bool ParseStepKind(const std::string& word, StepKind& kind);

struct Step
{
    StepKind kind = StepKind::Check;
    // The target: a window by the name the window manager knows it by (kWholeWindow for the whole
    // window), its area, the twin's picture of it (a file in the start's folder) and, where two pages
    // look alike there, the picture the area showed on the page before it ("-" for none).
    std::string window = kNone;
    Area area;
    std::string picture = kNone;
    std::string before = kNone;
    // The click, press or hurry point in window pixels, and the second point (release, hurry again).
    int x = 0;
    int y = 0;
    int toX = 0;
    int toY = 0;
    // What must show once the step is done ("-": nothing of its own, the next step's target follows).
    std::string afterWindow = kNone;
    Area afterArea;
    std::string after = kNone;
    // Cut-scene and tutorial pages: the area of the page (the cut-scene frame), its first page typed out
    // and its last page typed out.
    Area pageArea;
    std::string page = kNone;
    std::string lastPage = kNone;
    // Continue presses of a cut-scene or tutorial; the replay's move number (from 1) of a move or of the
    // move a tutorial's pages come before; frames the twin took (see the kinds).
    int presses = 0;
    int move = 0;
    int frames = 0;
    // The file name the run saves its whole-window capture under when the target (Cutscene, Tutorial:
    // the first page) matches, and when the last page of a cut-scene matches ("-": none). These are the
    // start's output pictures ("playthrough_jungle.png", ...).
    std::string output = kNone;
    std::string lastOutput = kNone;
    // What the step is about, for messages: the region and cell, the level file, the region button.
    std::string note = kNone;
};

// One start of the game.
struct Start
{
    // "first", "again" or "german": the folder's name under RouteRoot().
    std::string name;
    // "application/language" of the start's "config.xml" ("ask", "german"; "-": the file the start
    // before it left).
    std::string language = kNone;
    int windowWidth = 0;
    int windowHeight = 0;
    // Where the pointer rests before the first step: a corner no control covers.
    int restX = 0;
    int restY = 0;
    // The output pictures the start's run must have written in the end, in the order of the steps.
    std::vector<std::string> outputs;
    std::vector<Step> steps;
};

// The tests' output folder of the play-through (".../test-output/game/playthrough").
std::filesystem::path RouteRoot();
// The folder of one start under it.
std::filesystem::path StartFolder(const std::string& start);

// "route.txt" in the folder: a line per start field, then one "step" line per step of
// "field=value" words (every field written; values hold no spaces). False when it cannot be written
// (a value with white space, or the file) or read (error names the file, the line and what is wrong).
bool WriteStart(const std::filesystem::path& folder, const Start& start, std::string& error);
bool ReadStart(const std::filesystem::path& folder, Start& start, std::string& error);

} // namespace Playthrough
