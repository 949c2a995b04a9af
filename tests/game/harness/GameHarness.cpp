/*
 * Runs the game's own application headless in a fresh temporary folder and drives it frame by
 * frame for tests. The constructor saves the working folder, HOME and message-box answerer,
 * replaces them and writes config.xml. Start then builds the HarnessGame subclass and runs its
 * start-up and object creation. RunFrames and RunUntil store a stop condition and enter the engine
 * loop through RunLoop. HarnessGame::Tick advances the counter, runs the frame, counts it in
 * AfterFrame and quits the loop when the condition holds, so the next run can enter the loop
 * again. Input methods inject events into head 0's window and run frames in between; Finish and
 * the destructor undo everything in reverse.
 */
#include "tests/game/harness/GameHarness.h"

#include "bench/twin/WindowLayerTwin.h"
#include "engine/DisplayHead.h"
#include "foundation/PathAliases.h"
#include "framework/CommandQueue.h"
#include "framework/UIScreen.h"
#include "game/application/QuarrowApplication.h"
#include "game/application/QuarrowUI.h"
#include "game/context/GameContext.h"
#include "game/input/QuarrowInputChannel.h"
#include "game/savegame/QuarrowSaveGame.h"
#include "game/savegame/SaveGameList.h"
#include "game/savegame/SaveGameManager.h"
#include "game/world/QuarrowWorld.h"
#include "platform/Counter.h"
#include "platform/gfx/Picture.h"
#include "platform/gfx/Surface.h"
#include "platform/gfx/SwapChain.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/MessageBox.h"
#include "platform/os/Thread.h"
#include "tests/support/CrashTrace.h"
#include "tests/support/ProgramRun.h"
#include "ui/UILibSystem.h"
#include "ui/Window.h"
#include "ui/WindowManager.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace GameTesting
{

// The game's own application with the harness's hooks: each frame lasts the settings' frame time on the
// counter, the harness looks after each frame whether to stop the loop, and the test's path aliases
// follow the game's.
class GameHarness::HarnessGame : public CQuarrowApplication
{
public:
    explicit HarnessGame(GameHarness& harness)
        : CQuarrowApplication(Platform::GetModuleHandleA(nullptr)), m_harness(harness)
    {
        // The developer switch comes first and further switches follow after one space: developer
        // with "-x" gives "-devmode true -x", without developer just "-x".
        m_commandLine = harness.m_settings.developer ? "-devmode true" : "";
        if (!harness.m_settings.commandLine.empty())
        {
            m_commandLine += (m_commandLine.empty() ? "" : " ") + harness.m_settings.commandLine;
        }
        if (harness.m_settings.frameSeconds > 0.0)
        {
            // Ticks per frame are seconds times the counter's frequency, truncated: 0.02 s at
            // 10,000,000 ticks per second gives 200,000. With frameSeconds 0 this stays 0 and
            // Start makes no counter override.
            m_frameTicks = static_cast<std::uint64_t>(harness.m_settings.frameSeconds *
                                                      static_cast<double>(Platform::CounterFrequency()));
        }
    }

    void Tick() override
    {
        // The counter moves on by one frame before the game's tick, so every tick sees exactly one
        // frame time pass.
        Platform::AdvanceCounterOverride(m_frameTicks);
        CQuarrowApplication::Tick();
        // The game's own quit is recorded before the stop condition is looked at, so
        // RunUntilStopped can tell it from the harness's pause.
        if (IsQuitting())
        {
            m_harness.m_quitByGame = true;
        }
        // The frame is counted and the hook run before the stop condition, so a condition such as
        // m_frames >= end already sees this frame.
        m_harness.AfterFrame();
        // The condition is asked only while the game is not quitting; m_pausing marks the
        // following Quit as the harness's.
        if (!IsQuitting() && m_harness.m_stopCondition && m_harness.m_stopCondition())
        {
            m_pausing = true;
            Quit();
        }
    }

    void RegisterPathAliases() override
    {
        // The game's aliases are registered first so that the settings' aliases, registered
        // afterwards under the same names, take their place.
        CQuarrowApplication::RegisterPathAliases();
        for (const auto& [alias, folder] : m_harness.m_settings.aliases)
        {
            GetPathAliases().RegisterPathAlias(alias, folder, false, false);
        }
    }

    // The engine's loop, entered once per run of frames: it ends when the harness stops it (true, and
    // the loop may be entered again) or when the game quits (false).
    bool RunUntilStopped()
    {
        // Cleared on every entry so a pause from an earlier run is not taken for this one.
        m_pausing = false;
        Run();
        // Only a pause the harness made, with no quit from the game, clears the application's quit
        // flag so Run can be entered again.
        if (m_pausing && !m_harness.m_quitByGame)
        {
            m_quit = false;
            return true;
        }
        return false;
    }

    // Reads the first record of the display settings.
    Platform::WindowHandle Window() const { return m_displaySettings.records[0].hDeviceWindow; }

    bool initialised = false;
    // Finish calls DestroyGameObjects only when this is set, and IsRunning requires it.
    bool objectsCreated = false;

private:
    GameHarness& m_harness;
    std::uint64_t m_frameTicks = 0;
    bool m_pausing = false;
};

namespace
{

// Every program that runs the game under the harness reports a crash with its stacks on standard error.
// The software OpenGL driver's threads are the run's choice (LP_NUM_THREADS): the test runs set 0, so it
// draws on the game's own thread; left unset, the driver keeps its default, as in the shipped game.
[[maybe_unused]] const bool g_crashTraceInstalled = TestProgram::InstallCrashTrace();

// A screen that does nothing: where the harness holds the start.
class IdleScreen : public GameLib::CUIScreen
{
public:
    void Update() override {}
    // The screen deletes itself, matching its heap allocation in Start; AddScreen releases a
    // replaced screen this way.
    void Release() override { delete this; }
};

// Names a game-context state for Describe; numbers outside the table, such as -1 or 10, give
// "unknown".
const char* GameStateName(std::int32_t state)
{
    static const char* const names[] = {"NoGame",         "GameOpen",       "LevelRunning", "LevelSolved",
                                        "SolverRunning",  "RefinerRunning", "MapRunning",   "MapExitTaken",
                                        "MapLevelChosen", "SequencePending"};
    return state >= 0 && state < static_cast<std::int32_t>(std::size(names)) ? names[state] : "unknown";
}

// Searches back for count + 1 newlines, the first one being the text's trailing newline:
// "a\nb\nc\n" with count 1 finds the newlines at 5 and 3 and returns "c\n". With fewer newlines
// than that the whole text comes back.
std::string LastLines(const std::string& text, int count)
{
    std::size_t at = text.size();
    for (int i = 0; i <= count && at != std::string::npos && at > 0; ++i)
    {
        at = text.rfind('\n', at - 1);
    }
    return at == std::string::npos ? text : text.substr(at + 1);
}

// "config.xml" from "section/key" paths: each path's elements nested, siblings in name order.
struct ConfigNode
{
    // A std::map, so siblings are written in name order; value is written only for nodes without
    // children.
    std::map<std::string, ConfigNode> children;
    std::string value;
};

// A leaf is written with its value, an inner node with its children; a leaf with an empty value
// gives "<name></name>".
void WriteNode(std::ostream& out, const std::string& name, const ConfigNode& node)
{
    out << "<" << name << ">";
    if (node.children.empty())
    {
        out << node.value;
    }
    for (const auto& [childName, child] : node.children)
    {
        WriteNode(out, childName, child);
    }
    out << "</" << name << ">";
}

} // namespace

GameHarness::GameHarness(GameSettings settings) : m_settings(std::move(settings))
{
    TestProgram::PrepareDisplay();
    m_trace = std::make_unique<Platform::DebugOutputCapture>();
    // Process id, test suite and name, and a run number keep folders apart between parallel
    // programs and between harnesses in one test, e.g. "Quarrow Harness-4242-Suite-Case-1".
    std::string name = "Quarrow Harness-" + std::to_string(::getpid());
    if (const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info())
    {
        name += std::string("-") + test->test_suite_name() + "-" + test->name();
    }
    // Counts across every harness made in this process.
    static int s_runs = 0;
    name += "-" + std::to_string(++s_runs);
    // A parameterised test's name holds slashes: the folder stays one folder, which the end removes whole.
    std::replace(name.begin(), name.end(), '/', '_');
    // Saved so the destructor can go back to it.
    m_previousFolder = std::filesystem::current_path();
    m_folder = std::filesystem::temp_directory_path() / name;
    TestProgram::EnterEmptyFolder(m_folder);
    // HOME is only restored by the destructor when it was set here.
    if (const char* home = std::getenv("HOME"))
    {
        m_previousHome = home;
    }
    std::filesystem::create_directories(m_folder / "home");
    setenv("HOME", (m_folder / "home").c_str(), 1);
    // Each box is recorded in order and answered at once; the previous answerer is kept for the
    // destructor.
    m_previousAnswerer =
        Platform::SetMessageBoxAnswerer([this](const char* text, const char* caption, std::uint32_t style) {
            m_boxes.push_back(std::string(caption) + "|" + text);
            return Platform::UnattendedAnswer(style);
        });
    // Written in the constructor so the file is in place before Start's start-up reads it.
    WriteConfig();
}

GameHarness::~GameHarness()
{
    // The game is taken down first, while its folder and HOME still exist.
    Finish();
    // The trace is still captured here; m_trace is reset last so output during take-down is kept
    // too.
    if (testing::Test::HasFailure())
    {
        std::cerr << "The game's trace ended with:\n" << LastLines(Trace(), 40) << std::endl;
    }
    m_counter.reset();
    Platform::SetMessageBoxAnswerer(m_previousAnswerer);
    if (m_previousHome)
    {
        setenv("HOME", m_previousHome->c_str(), 1);
    }
    std::error_code error;
    // Both calls take an error_code so the destructor does not throw when the folder cannot be
    // entered or removed.
    std::filesystem::current_path(m_previousFolder, error);
    std::filesystem::remove_all(m_folder, error);
    m_trace.reset();
}

void GameHarness::WriteConfig() const
{
    std::vector<std::pair<std::string, std::string>> keys = {
        {"application/windowsize/cx", std::to_string(m_settings.width)},
        {"application/windowsize/cy", std::to_string(m_settings.height)},
        {"application/fullscreen", "false"},
        {"application/mediadir", QUARROW_MEDIA_DIR},
        {"application/language", m_settings.language},
        {"startup/renderer", m_settings.renderer},
        {"graphic/antialiasing", "off"},
        {"sound/soundenabled", "false"}};
    // Settings' keys come after the defaults, so in the loop below a later key with the same path
    // overwrites the default's value.
    keys.insert(keys.end(), m_settings.config.begin(), m_settings.config.end());
    ConfigNode root;
    for (const auto& [path, value] : keys)
    {
        ConfigNode* node = &root;
        std::stringstream parts(path);
        for (std::string part; std::getline(parts, part, '/');)
        {
            // operator[] makes any missing element on the way, e.g. "application/windowsize/cx"
            // makes application, windowsize and cx.
            node = &node->children[part];
        }
        // A path given as a leaf drops anything nested under it, e.g. "application/windowsize" set
        // after the cx and cy keys removes them.
        node->children.clear();
        node->value = value;
    }
    std::ofstream file(m_folder / "config.xml");
    WriteNode(file, "configuration", root);
    file << "\n";
}

::testing::AssertionResult GameHarness::Start()
{
    // m_started stays set even when the start fails, so a second Start always fails.
    if (m_started)
    {
        return ::testing::AssertionFailure() << "the harness runs the game once";
    }
    m_started = true;
    if (m_settings.frameSeconds > 0.0)
    {
        // The override starts from the real counter's current reading; each Tick moves it on by
        // m_frameTicks.
        m_counter = std::make_unique<Platform::CounterOverrideScope>(Platform::ReadCounter());
    }
    // The game's focus and pointer are the ones the test gives it (FocusWindow, the mouse calls): other
    // test programs show their windows on the same display, and each takes the display's focus (losing it
    // would stop the game's input and drop it to the lowest priority) and, shown or closed under the
    // display's pointer, moves the pointer over this window between a test's press and its release.
    Platform::KeepInjectedInput(true);
    m_game = std::make_unique<HarnessGame>(*this);
    m_game->initialised = true;
    // The game binds its main thread to the first processor. Test programs run many games side by side,
    // and all of them on that one processor makes each crawl: the thread gets its processors back once
    // the start-up has bound it (and started what it checks against that binding).
    const std::uint64_t processors = Platform::GetCurrentThreadProcessors();
    const bool initialised = m_game->Init();
    Platform::SetCurrentThreadProcessors(processors);
    // On a failed start Finish takes down what exists; objectsCreated is still false, so
    // DestroyGameObjects is skipped.
    if (!initialised || m_game->IsQuitting())
    {
        Finish();
        return ::testing::AssertionFailure() << "the game's start-up failed; its trace ended with:\n"
                                             << LastLines(Trace(), 20);
    }
    m_game->CreateGameObjects();
    m_game->objectsCreated = true;
    if (m_game->IsQuitting())
    {
        Finish();
        return ::testing::AssertionFailure()
               << "the game quit while it created its objects; its trace ended with:\n"
               << LastLines(Trace(), 20);
    }
    // The idle screen takes the game's "loadsavedgames" name; AddScreen releases the game's screen
    // under it.
    if (!m_settings.startFlow)
    {
        // The language page goes on in the first frame; the step after it waits here instead.
        AddScreen("loadsavedgames", new IdleScreen());
    }
    return ::testing::AssertionSuccess();
}

void GameHarness::Finish()
{
    // Returns at once without a game, so calls from a failed Start and then from the destructor
    // are harmless.
    if (m_game == nullptr)
    {
        return;
    }
    // Objects are destroyed before Shutdown, and injected input is kept until the game is gone.
    if (m_game->objectsCreated)
    {
        m_game->DestroyGameObjects();
    }
    m_game->Shutdown();
    m_game.reset();
    Platform::KeepInjectedInput(false);
    // The application switched the window system's own cursors off for the process.
    UILib::SetSystemCursorsEnabled(true);
}

bool GameHarness::IsRunning() const
{
    // False once the game quit on its own, though m_game exists until Finish.
    return m_game != nullptr && m_game->objectsCreated && !m_quitByGame;
}

int GameHarness::Frames() const
{
    return m_frames;
}

void GameHarness::AfterFrame()
{
    // Called from HarnessGame::Tick after every frame of the loop.
    ++m_frames;
    if (m_frameHook)
    {
        m_frameHook();
    }
}

bool GameHarness::RunLoop()
{
    const bool kept = m_game->RunUntilStopped();
    // Cleared after every run because RunUntil's condition refers to that call's locals; a later
    // Tick must not call it.
    m_stopCondition = nullptr;
    return kept;
}

::testing::AssertionResult GameHarness::RunFrames(int count)
{
    if (!IsRunning())
    {
        return ::testing::AssertionFailure() << "the game is not running";
    }
    if (count <= 0)
    {
        return ::testing::AssertionSuccess();
    }
    // The end is absolute: at frame 10 with count 3 the loop stops after the frame that makes
    // m_frames 13.
    const int end = m_frames + count;
    m_stopCondition = [this, end] { return m_frames >= end; };
    if (!RunLoop())
    {
        return ::testing::AssertionFailure()
               << "the game quit after frame " << m_frames << " of " << end << "; " << Describe();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult GameHarness::RunUntil(const std::function<bool()>& condition,
                                                 const std::string& what, int frameLimit)
{
    if (!IsRunning())
    {
        return ::testing::AssertionFailure() << "the game is not running";
    }
    // A condition that already holds needs no frame.
    if (condition())
    {
        return ::testing::AssertionSuccess();
    }
    const int start = m_frames;
    bool held = false;
    // held keeps the last check's answer so the result can tell a held condition from the limit.
    // With start 50 and frameLimit 600 the loop stops after frame 650 at the latest; UntilItEnds
    // is never reached, since the difference cannot exceed the int maximum.
    m_stopCondition = [&] {
        held = condition();
        return held || m_frames - start >= frameLimit;
    };
    if (!RunLoop())
    {
        return ::testing::AssertionFailure() << "the game quit after " << m_frames - start
                                             << " frames waiting for " << what << "; " << Describe();
    }
    // The condition is checked even on the limit's last frame, so a hold then still counts as
    // success.
    if (held)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << what << " did not hold within " << m_frames - start << " frames; " << Describe();
}

CQuarrowApplication& GameHarness::Game() const
{
    return *m_game;
}

CQuarrowUI& GameHarness::UI() const
{
    // The user interface is taken to be the game's CQuarrowUI.
    return *static_cast<CQuarrowUI*>(m_game->GetUserInterface());
}

CQuarrowWorld& GameHarness::World() const
{
    return *m_game->GetWorld();
}

GameLib::CUIScreenStateMachine& GameHarness::Screens() const
{
    return *UI().GetScreenStateMachine();
}

Platform::WindowHandle GameHarness::Window() const
{
    return m_game != nullptr ? m_game->Window() : nullptr;
}

std::string GameHarness::Describe() const
{
    // Checked first so Describe can be used in failure messages after the game has gone or before
    // its objects exist.
    if (m_game == nullptr || m_game->GetUserInterface() == nullptr || m_game->GetWorld() == nullptr)
    {
        return "the game is not running";
    }
    std::ostringstream text;
    const std::string screen = Screens().GetCurrentScreenName();
    text << "screen \"" << screen << "\"";
    // A screen is looked up only when one is current.
    GameLib::CUIScreen* current = screen.empty() ? nullptr : Screens().FindScreen(screen);
    if (current != nullptr && m_screenStateReader)
    {
        text << " in state " << m_screenStateReader(*current);
    }
    if (const GameContext* context = World().GetGameContext())
    {
        text << ", game state " << context->GetState() << " (" << GameStateName(context->GetState()) << ")";
    }
    text << ", pending world commands:";
    const GameLib::CCommandQueue* queue = World().GetCommandQueue();
    if (queue == nullptr || queue->IsEmpty())
    {
        text << " none";
    }
    else
    {
        for (const GameLib::TCommand& command : queue->GetPending())
        {
            text << " " << command.name << "(\"" << command.argument << "\")";
        }
    }
    return text.str();
}

void GameHarness::SetScreenStateReader(std::function<std::string(GameLib::CUIScreen& screen)> reader)
{
    m_screenStateReader = std::move(reader);
}

void GameHarness::SetFrameHook(std::function<void()> hook)
{
    m_frameHook = std::move(hook);
}

std::int32_t GameHarness::PostWorldCommand(const std::string& name, const std::string& argument)
{
    return World().GetCommandQueue()->PostCommand(name, argument);
}

CQuarrowInputChannel& GameHarness::GameCommands() const
{
    return *World().GetGameInputChannel();
}

void GameHarness::AddScreen(const std::string& name, GameLib::CUIScreen* screen)
{
    // Looked up before AddScreen puts the new screen under the name.
    GameLib::CUIScreen* replaced = Screens().FindScreen(name);
    Screens().AddScreen(name, screen);
    // The game's own screen under the name is the harness's to end (the machine keeps no replaced one).
    if (replaced != nullptr && replaced != screen && replaced != Screens().GetCurrentScreen())
    {
        replaced->Release();
    }
}

bool GameHarness::SwitchTo(const std::string& name)
{
    return Screens().SwitchTo(name);
}

CQuarrowSaveGame& GameHarness::AddProfile(const std::string& name)
{
    CSaveGameList& list = UI().GetSaveGameManager()->GetSaveGameList();
    CQuarrowSaveGame* profile = list.Get(list.Add());
    profile->SetName(name);
    return *profile;
}

void GameHarness::FocusWindow()
{
    // Lock toggles are cleared, then focus is taken and given in that order, so the game sees a
    // focus gain even when it thought it had focus.
    Platform::InjectLockState(false, false, false);
    Platform::InjectFocus(Window(), false);
    Platform::InjectFocus(Window(), true);
}

bool GameHarness::KeyDown(const std::string& key)
{
    return Platform::InjectKey(Window(), key.c_str(), true);
}

bool GameHarness::KeyUp(const std::string& key)
{
    return Platform::InjectKey(Window(), key.c_str(), false);
}

::testing::AssertionResult GameHarness::PressKey(const std::string& key, int heldFrames)
{
    if (!KeyDown(key))
    {
        return ::testing::AssertionFailure() << "the key \"" << key << "\" was refused";
    }
    // With heldFrames 1 a press takes two frames in all; with 0 the down and up are taken in the
    // same frame.
    if (::testing::AssertionResult run = RunFrames(heldFrames); !run)
    {
        return run;
    }
    if (!KeyUp(key))
    {
        return ::testing::AssertionFailure() << "the key \"" << key << "\" was refused on release";
    }
    return RunFrames(1);
}

bool GameHarness::MouseMove(const BaseLib::CPoint& at)
{
    return Platform::InjectMouseMove(Window(), at.x, at.y);
}

bool GameHarness::MouseButton(const BaseLib::CPoint& at, bool down, Platform::InjectedButton button)
{
    return Platform::InjectMouseButton(Window(), button, down, at.x, at.y);
}

::testing::AssertionResult GameHarness::Click(const BaseLib::CPoint& at, Platform::InjectedButton button)
{
    // Step 0 moves, step 1 presses, step 2 releases, each followed by one frame: three frames in
    // all.
    for (int step = 0; step < 3; ++step)
    {
        const bool injected = step == 0 ? MouseMove(at) : MouseButton(at, step == 1, button);
        if (!injected)
        {
            return ::testing::AssertionFailure()
                   << "the mouse event at (" << at.x << ", " << at.y << ") was refused";
        }
        if (::testing::AssertionResult run = RunFrames(1); !run)
        {
            return run;
        }
    }
    return ::testing::AssertionSuccess();
}

BaseLib::CPoint GameHarness::WindowPoint(const BaseLib::CPoint& layoutPoint) const
{
    // The platform maps a window pixel back through where the present shows the picture (scaled evenly,
    // centred, bars around it), truncating; the smallest window pixel that lands on the point is the
    // picture's place plus the ceiling of point × shown size / picture size.
    Platform::WindowRect client{};
    const UILib::CWindowManager* windows = UILib::CWindowManager::GetInstance();
    const UILib::CWindow* root = windows != nullptr ? windows->GetLayerRoot(0) : nullptr;
    if (root == nullptr || !Platform::GetClientRect(Window(), &client))
    {
        // Without a layer root or client rectangle the layout point is returned as it is.
        return layoutPoint;
    }
    const std::int32_t pictureWidth = root->GetSize().cx;
    const std::int32_t pictureHeight = root->GetSize().cy;
    const std::int32_t clientWidth = client.right - client.left;
    const std::int32_t clientHeight = client.bottom - client.top;
    // A client the picture's size, or an empty picture, needs no mapping.
    if (pictureWidth <= 0 || pictureHeight <= 0 ||
        (clientWidth == pictureWidth && clientHeight == pictureHeight))
    {
        return layoutPoint;
    }
    const Platform::WindowRect shown =
        Platform::PictureArea(pictureWidth, pictureHeight, clientWidth, clientHeight);
    // 64-bit products avoid overflow; (value × to + from - 1) / from is the ceiling for
    // non-negative values. With the picture 800 wide shown 1000 wide from x 10, point 3 gives 10 +
    // ceil(3000 / 800) = 14, and 14 maps back to 3.2, truncated 3, while 13 gives 2.4, truncated
    // 2.
    const auto scale = [](std::int64_t value, std::int64_t to, std::int64_t from) {
        return static_cast<std::int32_t>((value * to + from - 1) / from);
    };
    return BaseLib::CPoint(shown.left + scale(layoutPoint.x, shown.right - shown.left, pictureWidth),
                           shown.top + scale(layoutPoint.y, shown.bottom - shown.top, pictureHeight));
}

BaseLib::CRect GameHarness::WindowPixels(const UILib::CWindow& window) const
{
    const BaseLib::CRect layout = window.GetVisibleScreenRect();
    // Both corners are mapped as points, so the right and bottom edges round up like any other
    // point.
    const BaseLib::CPoint topLeft = WindowPoint(BaseLib::CPoint(layout.left, layout.top));
    const BaseLib::CPoint bottomRight = WindowPoint(BaseLib::CPoint(layout.right, layout.bottom));
    return BaseLib::CRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

std::uint64_t GameHarness::TileUploads()
{
    return BenchTwin::TileUploads();
}

// Depth-first from each layer root; a hidden window is skipped with all its children. The stack
// makes the highest layer and the last child searched first, and the first match is returned.
UILib::CWindow* GameHarness::FindShownWindow(const std::string& name)
{
    UILib::CWindowManager* windows = UILib::CWindowManager::GetInstance();
    if (windows == nullptr)
    {
        return nullptr;
    }
    std::vector<UILib::CWindow*> open;
    for (std::int32_t layer = 0; layer < windows->GetLayerCount(); ++layer)
    {
        open.push_back(windows->GetLayerRoot(layer));
    }
    while (!open.empty())
    {
        UILib::CWindow* window = open.back();
        open.pop_back();
        if (window == nullptr || !window->IsVisible())
        {
            continue;
        }
        if (std::string(static_cast<const char*>(window->GetName())) == name)
        {
            return window;
        }
        for (std::int32_t i = 0; i < window->GetChildCount(); ++i)
        {
            open.push_back(windows->Resolve(window->GetChildHandle(i)));
        }
    }
    return nullptr;
}

BaseLib::CPoint GameHarness::CentreOf(const UILib::CWindow& window) const
{
    const BaseLib::CRect layout = window.GetVisibleScreenRect();
    return WindowPoint(BaseLib::CPoint((layout.left + layout.right) / 2, (layout.top + layout.bottom) / 2));
}

Pixels GameHarness::ReadFrame(int& width, int& height) const
{
    Pixels pixels;
    // Zeroed first so a caller sees 0 by 0 whenever the read fails.
    width = 0;
    height = 0;
    Platform::Gfx::Surface* backBuffer = nullptr;
    auto& heads = m_game->GetHeads();
    if (heads.empty() || heads[0]->swapChain == nullptr ||
        Platform::Gfx::Failed(heads[0]->swapChain->GetBackBuffer(0, 0, &backBuffer)))
    {
        ADD_FAILURE() << "head 0 has no back buffer";
        return pixels;
    }
    if (Platform::Gfx::Failed(Platform::Gfx::ReadSurfacePixels(backBuffer, pixels)))
    {
        ADD_FAILURE() << "head 0's back buffer could not be read";
        pixels.clear();
    }
    else
    {
        width = static_cast<int>(heads[0]->backBufferWidth);
        height = static_cast<int>(heads[0]->backBufferHeight);
    }
    // The back buffer got from the swap chain is released on both paths.
    backBuffer->Release();
    return pixels;
}

::testing::AssertionResult GameHarness::Screenshot(const std::string& folder, const std::string& name)
{
    if (!IsRunning())
    {
        return ::testing::AssertionFailure() << "the game is not running";
    }
    // A fixed file in the harness folder; the old one is removed so a frame that writes none makes
    // the copy fail instead of copying a stale picture.
    const std::string base = (m_folder / "harness-screenshot").string();
    std::error_code error;
    std::filesystem::remove(base + ".png", error);
    // Requested before the frame so that the frame's present writes it.
    m_game->GetHeads()[0]->RequestScreenshot(base, true);
    if (::testing::AssertionResult run = RunFrames(1); !run)
    {
        return run;
    }
    std::filesystem::create_directories(folder, error);
    // copy_file sets error afresh, so only the copy's outcome is reported.
    std::filesystem::copy_file(base + ".png", std::filesystem::path(folder) / (name + ".png"),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error)
    {
        return ::testing::AssertionFailure()
               << "the screenshot could not be copied to " << folder << ": " << error.message();
    }
    return ::testing::AssertionSuccess();
}

bool GameHarness::WritePicture(const std::string& folder, const std::string& name, int width, int height,
                               const Pixels& pixels)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A folder that could not be made shows up as WritePng's failure.
    return Platform::Gfx::WritePng(folder + "/" + name + ".png", static_cast<std::uint32_t>(width),
                                   static_cast<std::uint32_t>(height), pixels, false);
}

std::string GameHarness::Trace() const
{
    // Empty once the destructor has reset the capture.
    return m_trace != nullptr ? m_trace->Text() : std::string();
}

} // namespace GameTesting
