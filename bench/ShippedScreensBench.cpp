// The real screens as a player reaches them, with the shipped defaults (the game's test harness, one
// 1024 × 768 windowed head, sound off, "graphic/antialiasing" at its default 2; run under a display:
// xvfb-run -a -s "-screen 0 1280x1024x24"): the start-up, the logo hurried by a key, then
//   Shipped/MainMenu: the book's main menu standing still;
//   Shipped/PageTurns: the book turning from the main menu to the game menu (Play) and back (Back), each
//     turn a block timed from the click until the page stands ready, with the tiles uploaded a frame;
//   Shipped/Level2D: level 12 of the basic levels played in the 2D renderer, a level without a lesson (a
//     5 × 5 board like the fifth's: two linked player blocks, plain blocks, walls, an exit on the east
//     side), so that no lesson box is drawn over the board;
//   Shipped/Lesson2D: level 5 of the basic levels played in the 2D renderer, its lesson's first page up
//     and typed out to the end (the cursor resting, as a player reads), so that the box stands still; its
//     blocks alternate with blocks of the same board with the box hidden, and it prints the ratios, each
//     round's pair of blocks, the draws made with blending and the tiles uploaded a frame while the rest
//     of the page typed;
//   Shipped/Level3D: level 5 of the basic levels played in the 3D renderer, its lesson box standing;
//   all reached with the menus clicked as a player clicks them, the cursor resting.
// Each case runs blocks of 30 frames (ten, QUARROW_BENCH_ROUNDS changes the count) and prints the median
// block's frames per second, wall, main-thread and process processor milliseconds per frame, and the
// device's clears, resolves, fills of samples, whole pictures copied into or out of the window and
// presents and the canvases' tile uploads per frame. Level3D alternates its blocks with blocks of the
// level's twin (the scene's meshes, particles, materials, lights and samples and the HUD's window layer
// tiles with their uploads, in a bare OpenGL window) and prints the ratios.
// QUARROW_BENCH_ANTIALIASING gives "graphic/antialiasing" another value (off, 0 ... 3) and
// QUARROW_BENCH_WINDOW another window size (1280x1024).
// Run with LP_NUM_THREADS=0 the process time is all the drawing; unset, the driver draws on its own
// threads as in the shipped game.
#include "bench/SceneTwin.h"
#include "engine/EngineController.h"
#include "framework/CameraNode.h"
#include "framework/UIScreen.h"
#include "game/application/QuarrowUI.h"
#include "game/menus/BookMenuScreen.h"
#include "game/menus/GiantBookUIScreen.h"
#include "game/puzzle/GameCameraNode.h"
#include "game/puzzle/PuzzleScreen.h"
#include "game/savegame/SaveGameList.h"
#include "game/screen/ScreenFader.h"
#include "game/sequences/DialogBox.h"
#include "game/sequences/QuarrowSequencePlayer.h"
#include "game/sequences/SequenceDialog.h"
#include "game/world/QuarrowWorld.h"
#include "platform/gfx/Device.h"
#include "tests/game/harness/GameHarness.h"
#include "ui/Window.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace
{

using GameTesting::GameHarness;

CBookMenuScreen* Page(GameHarness& game, const std::string& name)
{
    return dynamic_cast<CBookMenuScreen*>(game.Screens().FindScreen(name));
}

// The page is current, takes input, and neither fades nor turns.
bool PageReady(GameHarness& game, const std::string& name)
{
    CBookMenuScreen* page = Page(game, name);
    const UILib::CWindow* book = CGiantBookUIScreen::GetBook();
    return game.Screens().GetCurrentScreenName() == name && page != nullptr &&
           page->GetStates().GetCurrentStateName() == "MainMenu" && !game.UI().GetFader()->IsFading() &&
           !(book != nullptr && book->IsAnyAnimationPlaying(true));
}

bool ClickOn(GameHarness& game, const std::string& page, const std::string& button)
{
    if (!game.RunUntil([&] { return PageReady(game, page); }, "the page " + page, 1500))
    {
        std::fprintf(stderr, "no page %s: %s\n", page.c_str(), game.Describe().c_str());
        return false;
    }
    UILib::CWindow* found =
        Page(game, page)->GetPanel()->FindChildByName(BaseLib::CString(button.c_str()), true);
    return found != nullptr && game.Click(game.CentreOf(*found));
}

// The shipped defaults, or what the environment asks for instead.
GameTesting::GameSettings ShippedSettings()
{
    GameTesting::GameSettings settings;
    const char* antialiasing = std::getenv("QUARROW_BENCH_ANTIALIASING");
    settings.config = {{"graphic/antialiasing", antialiasing != nullptr ? antialiasing : "2"}};
    if (const char* window = std::getenv("QUARROW_BENCH_WINDOW"))
    {
        if (std::sscanf(window, "%dx%d", &settings.width, &settings.height) != 2 || settings.width < 1 ||
            settings.height < 1)
        {
            std::fprintf(stderr, "QUARROW_BENCH_WINDOW \"%s\" is no WIDTHxHEIGHT: 1024x768 taken\n", window);
            settings.width = 1024;
            settings.height = 768;
        }
    }
    return settings;
}

// Start-up to the main menu as a player goes: the language page where it is asked, the logo hurried. The
// player has solved the basic levels before `openLevel`, so that it is open. Null, with the benchmark
// marked skipped, where the menu was not reached.
std::unique_ptr<GameHarness> StartToMainMenu(benchmark::State& state, const std::string& renderer,
                                             int openLevel)
{
    GameTesting::GameSettings settings = ShippedSettings();
    settings.renderer = renderer;
    settings.startFlow = true;
    auto game = std::make_unique<GameHarness>(settings);
    CSaveGameList list;
    MapProgress& basic = list.Get(list.Add())->GetProgress().GetMapProgress(0);
    for (int level = 0; level + 1 < openLevel; ++level)
    {
        basic.GetLevelRecord(level).SetSolved(20);
    }
    std::ofstream(game->Folder() / CSaveGameList::FileName, std::ios::binary) << list.WriteToBytes();
    if (!game->Start())
    {
        state.SkipWithError("the main menu was not reached");
        return nullptr;
    }
    game->FocusWindow();
    game->MouseMove(BaseLib::CPoint(1000, 20));
    for (int press = 0; press < 120 && !PageReady(*game, "mainmenu"); ++press)
    {
        if (PageReady(*game, "languageselection"))
        {
            ClickOn(*game, "languageselection", "englishbutton");
            continue;
        }
        game->PressKey("A");
        for (int frame = 0; frame < 23 && !PageReady(*game, "mainmenu"); ++frame)
        {
            game->RunFrames(1);
        }
    }
    if (!PageReady(*game, "mainmenu"))
    {
        state.SkipWithError("the main menu was not reached");
        return nullptr;
    }
    game->MouseMove(BaseLib::CPoint(1000, 20));
    return game;
}

bool ToBasicLevel(GameHarness& game, int level)
{
    const auto click = [&](const char* page, const char* button) {
        const bool clicked = ClickOn(game, page, button);
        if (!clicked)
        {
            std::fprintf(stderr, "could not click %s on %s: %s\n", button, page, game.Describe().c_str());
        }
        return clicked;
    };
    if (!(click("mainmenu", "playbutton") && click("gamemenu", "freeplaybutton") &&
          click("freeplay", "basicbutton") &&
          click("levelselection", ("levelnumberbutton" + std::to_string(level)).c_str())))
    {
        return false;
    }
    const ::testing::AssertionResult playing = game.RunUntil(
        [&] {
            auto* screen = dynamic_cast<CPuzzleScreen*>(game.Screens().GetCurrentScreen());
            return screen != nullptr && screen->GetStateName() == "Playing";
        },
        "the level playing", 3000);
    if (!playing)
    {
        std::fprintf(stderr, "%s\n", playing.message());
        return false;
    }
    game.MouseMove(BaseLib::CPoint(1000, 20));
    return game.RunFrames(100);
}

// Waits until the lesson's page stands typed out with its continue button offered, as it does when the
// player has read it without clicking; prints and counts the tiles uploaded a frame while the rest of the
// page typed.
bool PageTypedOut(benchmark::State& state, GameHarness& game)
{
    const std::uint64_t uploadsBefore = GameHarness::TileUploads();
    int frames = 0;
    const ::testing::AssertionResult typed = game.RunUntil(
        [&] {
            auto* screen = dynamic_cast<CPuzzleScreen*>(game.Screens().GetCurrentScreen());
            const CQuarrowSequencePlayer* player = screen != nullptr ? screen->GetSequencePlayer() : nullptr;
            const CDialogBox* box = player != nullptr ? player->GetDialogBox() : nullptr;
            const bool finished = box != nullptr && box->IsVisible() && box->IsFinished();
            frames += finished ? 0 : 1;
            return finished && screen->GetSequenceDialog() != nullptr &&
                   screen->GetSequenceDialog()->IsContinueOffered();
        },
        "the lesson's page typed out", 3000);
    if (!typed)
    {
        std::fprintf(stderr, "%s\n", typed.message());
        return false;
    }
    const double typing =
        frames > 0 ? static_cast<double>(GameHarness::TileUploads() - uploadsBefore) / frames : 0.0;
    std::printf("\n  while the rest of the page typed: %d frames, %.2f tiles uploaded a frame", frames,
                typing);
    state.counters["typing_tile_uploads_per_frame"] = typing;
    return game.RunFrames(30);
}

// twin, when given, draws a block of frames in its own window after each block of the game's.
void MeasureFrames(benchmark::State& state, GameHarness& game, const char* what,
                   Platform::BareGl::BareWindow* bare = nullptr,
                   Platform::BareGl::LitSceneFrame* twin = nullptr)
{
    using namespace BenchTwin;
    Platform::Gfx::Device* device = game.World().GetOwner()->GetDevice();
    const Platform::Gfx::DeviceCounters before = device->Counters();
    const std::uint64_t uploadsBefore = GameHarness::TileUploads();
    bool running = true;
    std::vector<Block> blocks;
    std::vector<Block> twinBlocks;
    std::uint64_t twinUploads = 0;
    for (int block = 0; block < Blocks() && running; ++block)
    {
        const std::uint64_t blockUploads = GameHarness::TileUploads();
        blocks.push_back(RunBlock([&] { running = running && game.RunFrames(1); }));
        if (twin != nullptr)
        {
            // The twin uploads as many of the HUD's tiles a frame as the game's block just did.
            twin->Layer().SetUploadsPerFrame(static_cast<double>(GameHarness::TileUploads() - blockUploads) /
                                             BlockFrames);
            bare->Show();
            bare->MakeCurrent();
            twinBlocks.push_back(RunBlock([twin, &twinUploads] {
                twin->Draw();
                twinUploads += twin->Layer().TilesUploaded();
            }));
            bare->Hide();
        }
    }
    if (!running)
    {
        state.SkipWithError("the game stopped");
        return;
    }
    const Platform::Gfx::DeviceCounters& after = device->Counters();
    const double n = static_cast<double>(blocks.size() * BlockFrames);
    const GameTesting::GameSettings settings = ShippedSettings();
    std::printf("\n  %s, %d × %d, antialiasing %s, blocks of %d frames, %d blocks; %s\n", what,
                settings.width, settings.height, settings.config.front().second.c_str(), BlockFrames,
                Blocks(), MachineLoad().c_str());
    const CaseFigures a = Medians(blocks);
    Report(state, "a", what, a, 0.0, static_cast<double>(after.drawCalls - before.drawCalls) / n);
    if (twin != nullptr)
    {
        const CaseFigures b = Medians(twinBlocks);
        Report(state, "b", "its twin: the level's meshes, particles, lights, HUD tiles", b,
               static_cast<double>(twin->TriangleCount()), static_cast<double>(twin->DrawCount()));
        std::printf(
            "  (b) per frame: %llu clears, %llu resolves, %d shadow maps read a lit pixel, %llu HUD draws, "
            "%.2f tiles uploaded\n",
            static_cast<unsigned long long>(twin->ClearCount()),
            static_cast<unsigned long long>(twin->ResolveCount()), twin->ShadowMapsRead(),
            static_cast<unsigned long long>(twin->Layer().DrawCount()),
            static_cast<double>(twinUploads) / static_cast<double>(twinBlocks.size() * BlockFrames));
        ReportRatios(state, a, b);
    }
    std::printf(
        "  per frame: %.2f clears, %.2f resolves, %.2f sample fills, %.2f depth clears carried out, %.2f "
        "pictures copied, %.2f presents, %.2f tiles uploaded\n",
        static_cast<double>(after.clears - before.clears) / n,
        static_cast<double>(after.resolves - before.resolves) / n,
        static_cast<double>(after.sampleFills - before.sampleFills) / n,
        static_cast<double>(after.depthClearsDone - before.depthClearsDone) / n,
        static_cast<double>(after.pictureCopies - before.pictureCopies) / n,
        static_cast<double>(after.presents - before.presents) / n,
        static_cast<double>(GameHarness::TileUploads() - uploadsBefore) / n);
    state.counters["resolves_per_frame"] = static_cast<double>(after.resolves - before.resolves) / n;
    state.counters["sample_fills_per_frame"] =
        static_cast<double>(after.sampleFills - before.sampleFills) / n;
    state.counters["picture_copies_per_frame"] =
        static_cast<double>(after.pictureCopies - before.pictureCopies) / n;
    state.counters["tile_uploads_per_frame"] =
        static_cast<double>(GameHarness::TileUploads() - uploadsBefore) / n;
}

void BM_ShippedMainMenu(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::unique_ptr<GameHarness> game = StartToMainMenu(state, "3d", 5);
        if (game == nullptr)
        {
            return;
        }
        game->RunFrames(50);
        MeasureFrames(state, *game, "Shipped/MainMenu: the book's main menu");
    }
}
BENCHMARK(BM_ShippedMainMenu)->Name("Shipped/MainMenu")->Iterations(1)->Unit(benchmark::kMillisecond);

// Turns alternate between Play on the main menu and Back on the game menu; each is one block, its frames
// from the click to the next page standing ready.
void MeasurePageTurns(benchmark::State& state, GameHarness& game)
{
    using namespace BenchTwin;
    Platform::Gfx::Device* device = game.World().GetOwner()->GetDevice();
    const Platform::Gfx::DeviceCounters before = device->Counters();
    const std::uint64_t uploadsBefore = GameHarness::TileUploads();
    std::vector<Block> blocks;
    int frames = 0;
    for (int turn = 0; turn < 2 * Blocks(); ++turn)
    {
        const bool forward = turn % 2 == 0;
        const std::string from = forward ? "mainmenu" : "gamemenu";
        const std::string to = forward ? "gamemenu" : "mainmenu";
        const std::string button = forward ? "playbutton" : "backbutton";
        UILib::CWindow* found = nullptr;
        if (game.RunUntil([&] { return PageReady(game, from); }, "the page " + from, 1500))
        {
            found = Page(game, from)->GetPanel()->FindChildByName(BaseLib::CString(button.c_str()), true);
        }
        if (found == nullptr)
        {
            state.SkipWithError(("no " + button + " on " + from).c_str());
            return;
        }
        const int firstFrame = game.Frames();
        const BlockClock clock;
        const bool turned = game.Click(game.CentreOf(*found)) &&
                            game.RunUntil([&] { return PageReady(game, to); }, "the page " + to, 1500);
        const int turnFrames = game.Frames() - firstFrame;
        if (!turned || turnFrames < 1)
        {
            state.SkipWithError(("the book did not turn to " + to).c_str());
            return;
        }
        blocks.push_back(clock.PerFrame(turnFrames));
        frames += turnFrames;
        game.MouseMove(BaseLib::CPoint(1000, 20));
    }
    const Platform::Gfx::DeviceCounters& after = device->Counters();
    const double n = static_cast<double>(frames);
    const GameTesting::GameSettings settings = ShippedSettings();
    std::printf("\n  Shipped/PageTurns, %d × %d, antialiasing %s, %d turns of %.1f frames on average; %s\n",
                settings.width, settings.height, settings.config.front().second.c_str(),
                static_cast<int>(blocks.size()), n / static_cast<double>(blocks.size()),
                MachineLoad().c_str());
    Report(state, "a", "the book's page turns", Medians(blocks), 0.0,
           static_cast<double>(after.drawCalls - before.drawCalls) / n);
    const double uploads = static_cast<double>(GameHarness::TileUploads() - uploadsBefore) / n;
    std::printf("  per frame: %.2f draws blended, %.2f tiles uploaded\n",
                static_cast<double>(after.blendedDrawCalls - before.blendedDrawCalls) / n, uploads);
    state.counters["tile_uploads_per_frame"] = uploads;
}

void BM_ShippedPageTurns(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::unique_ptr<GameHarness> game = StartToMainMenu(state, "3d", 5);
        if (game == nullptr)
        {
            return;
        }
        game->RunFrames(50);
        MeasurePageTurns(state, *game);
    }
}
BENCHMARK(BM_ShippedPageTurns)->Name("Shipped/PageTurns")->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ShippedLevel(benchmark::State& state, const std::string& renderer)
{
    const int level = renderer == "2d" ? 12 : 5;
    for (auto _ : state)
    {
        std::unique_ptr<GameHarness> game = StartToMainMenu(state, renderer, level);
        if (game == nullptr)
        {
            return;
        }
        if (!ToBasicLevel(*game, level))
        {
            state.SkipWithError("the basic level was not reached");
            return;
        }
        if (renderer == "2d")
        {
            MeasureFrames(state, *game, "Shipped/Level2D: basic level 12, 2D");
            continue;
        }
        auto* screen = dynamic_cast<CPuzzleScreen*>(game->Screens().GetCurrentScreen());
        const GameTesting::GameSettings settings = ShippedSettings();
        auto bare = Platform::BareGl::BareWindow::Open("bare", 0, 0, settings.width, settings.height);
        if (screen == nullptr || bare == nullptr || game->UI().GetRenderer() == nullptr ||
            game->UI().GetCamera() == nullptr)
        {
            state.SkipWithError("no twin of the 3D level");
            return;
        }
        Platform::BareGl::LitScene twinScene =
            BenchTwin::TwinScene(*game->World().GetSceneManager(), *game->UI().GetRenderer(),
                                 *game->UI().GetCamera()->GetCamera(), game->World().GetOwner()->GetDevice());
        twinScene.windowLayer =
            BenchTwin::MeasuredLayer(BenchTwin::BlockFrames, [&game] { game->RunFrames(1); });
        Platform::BareGl::LitSceneFrame twin(*bare, twinScene);
        bare->Hide();
        MeasureFrames(state, *game, "Shipped/Level3D: basic level 5, 3D", bare.get(), &twin);
    }
}
BENCHMARK_CAPTURE(BM_ShippedLevel, 2d, std::string("2d"))
    ->Name("Shipped/Level2D")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Blocks of frames with the lesson's box standing alternate with blocks of the same board with the box
// hidden (the cut-scene window's buttons stay), so that the box's own cost is the difference of the two.
void MeasureBoxShownAndHidden(benchmark::State& state, GameHarness& game, CDialogBox& box)
{
    using namespace BenchTwin;
    Platform::Gfx::Device* device = game.World().GetOwner()->GetDevice();
    struct Case
    {
        std::vector<Block> blocks;
        std::uint64_t draws = 0;
        std::uint64_t blendedDraws = 0;
        std::uint64_t uploads = 0;
        std::uint64_t clears = 0;
        std::uint64_t resolves = 0;
        std::uint64_t pictureCopies = 0;
    };
    Case cases[2];
    bool running = true;
    for (int block = 0; block < 2 * Blocks() && running; ++block)
    {
        Case& measured = cases[block % 2];
        box.SetVisible(block % 2 == 0);
        running = game.RunFrames(2);
        const Platform::Gfx::DeviceCounters before = device->Counters();
        const std::uint64_t uploads = GameHarness::TileUploads();
        measured.blocks.push_back(RunBlock([&] { running = running && game.RunFrames(1); }));
        const Platform::Gfx::DeviceCounters& after = device->Counters();
        measured.draws += after.drawCalls - before.drawCalls;
        measured.blendedDraws += after.blendedDrawCalls - before.blendedDrawCalls;
        measured.uploads += GameHarness::TileUploads() - uploads;
        measured.clears += after.clears - before.clears;
        measured.resolves += after.resolves - before.resolves;
        measured.pictureCopies += after.pictureCopies - before.pictureCopies;
    }
    box.SetVisible(true);
    if (!running)
    {
        state.SkipWithError("the game stopped");
        return;
    }
    const GameTesting::GameSettings settings = ShippedSettings();
    std::printf("\n  Shipped/Lesson2D, %d × %d, antialiasing %s, blocks of %d frames, %d blocks each; %s\n",
                settings.width, settings.height, settings.config.front().second.c_str(), BlockFrames,
                Blocks(), MachineLoad().c_str());
    const char* const names[2] = {"basic level 5, 2D, its page typed out", "the same with the box hidden"};
    CaseFigures figures[2];
    for (int i = 0; i < 2; ++i)
    {
        const Case& c = cases[i];
        const double n = static_cast<double>(c.blocks.size() * BlockFrames);
        figures[i] = Medians(c.blocks);
        const std::string key = i == 0 ? "a" : "b";
        Report(state, key.c_str(), names[i], figures[i], 0.0, static_cast<double>(c.draws) / n);
        std::printf("  (%s) per frame: %.2f draws blended, %.2f clears, %.2f resolves, %.2f pictures copied, "
                    "%.2f tiles uploaded\n",
                    key.c_str(), static_cast<double>(c.blendedDraws) / n, static_cast<double>(c.clears) / n,
                    static_cast<double>(c.resolves) / n, static_cast<double>(c.pictureCopies) / n,
                    static_cast<double>(c.uploads) / n);
        state.counters[key + "_tile_uploads_per_frame"] = static_cast<double>(c.uploads) / n;
        state.counters[key + "_blended_draws"] = static_cast<double>(c.blendedDraws) / n;
    }
    // Each round's pair of blocks as frames per second of processor time: on a shared machine a round
    // compares the two cases under the same load.
    for (std::size_t round = 0; round < cases[0].blocks.size() && round < cases[1].blocks.size(); ++round)
    {
        std::printf("  round %zu: (a) %6.1f, (b) %6.1f frames/s of processor time\n", round + 1,
                    1000.0 / cases[0].blocks[round].processMs, 1000.0 / cases[1].blocks[round].processMs);
    }
    // The box's share of a frame: what its frames take beyond the same frames without it.
    const auto over = [](double x, double y) { return y > 0.0 ? x / y : 0.0; };
    const double share = figures[0].processMs > 0.0
                             ? (figures[0].processMs - figures[1].processMs) / figures[0].processMs
                             : 0.0;
    std::printf(
        "  (a)/(b) wall = %.2f, process = %.2f; the box's share of a frame's processor time = %.1f %%\n",
        over(figures[0].wallMs, figures[1].wallMs), over(figures[0].processMs, figures[1].processMs),
        100.0 * share);
    state.counters["a_over_b"] = over(figures[0].wallMs, figures[1].wallMs);
    state.counters["a_over_b_process"] = over(figures[0].processMs, figures[1].processMs);
    state.counters["box_share"] = share;
}

void BM_ShippedLesson2D(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::unique_ptr<GameHarness> game = StartToMainMenu(state, "2d", 5);
        if (game == nullptr)
        {
            return;
        }
        if (!ToBasicLevel(*game, 5) || !PageTypedOut(state, *game))
        {
            state.SkipWithError("the basic level's lesson page was not reached");
            return;
        }
        auto* screen = dynamic_cast<CPuzzleScreen*>(game->Screens().GetCurrentScreen());
        MeasureBoxShownAndHidden(state, *game, *screen->GetSequencePlayer()->GetDialogBox());
    }
}
BENCHMARK(BM_ShippedLesson2D)->Name("Shipped/Lesson2D")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShippedLevel, 3d, std::string("3d"))
    ->Name("Shipped/Level3D")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
