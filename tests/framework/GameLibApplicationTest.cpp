/*
 * Runs the framework application through start-up, its frame loop and cleanup under a recording
 * test application. The tests check the order of recorded calls, which objects are made and freed,
 * how configuration files are read and written back, the command-line switches, the display
 * settings applied per adapter, single-instance locking, the choice of sound device and the
 * processors each thread may use. Most tests write a configuration, then steer RunApplication
 * through the quitAfter, onTick and afterStartup hooks. Two helpers read a written configuration
 * back as group/name entries together with their preceding comments, and a third reads a thread's
 * processor set as a bit mask.
 */
#include "engine/AdapterRecord.h"
#include "framework/DebugStatistics.h"
#include "platform/gfx/Graphics.h"
#include "platform/input/InputDevices.h"
#include "platform/os/CommandLine.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/NamedMutex.h"
#include "sound/SoundDevice.h"
#include "sound/SoundDeviceRegistry.h"
#include "tests/framework/ApplicationFixture.h"
#include "ui/UILibSystem.h"
#include "ui/WindowFactory.h"

#include <tinyxml.h>

#include <cstdlib>
#include <dirent.h>
#include <map>
#include <sched.h>
#include <sys/wait.h>

namespace FrameworkTesting
{
namespace
{

const char* const kInstanceName = "Harwen - GameLibApplication";

TEST_F(ApplicationTest, ARunGoesThroughStartupGameObjectsFramesAndCleanupInOrder)
{
    WriteConfig();
    int shown = 5;
    // Points a debug statistic slot at a local variable. Cleanup must drop the slot, which the
    // count of zero below checks.
    GameLib::DebugStatistics::GetSlot("i shown = %d") = &shown;
    TestApplication application(false);
    // Two ticks, so the expected list holds two Tick, Update and Frame rounds.
    application.quitAfter = 2;
    application.afterStartup = [](TestApplication& a) {
        // The mutex is held while the program runs.
        EXPECT_NE(nullptr, a.GetInstanceMutex());
        EXPECT_NE(nullptr, a.GetConfiguration());
    };
    EXPECT_EQ(0, Qen::RunApplication(&application));
    // Game objects are created after Startup succeeds and destroyed before Cleanup. The user
    // interface shuts down and is deleted before the world, the reverse of their Initialize order.
    // The mutex goes last.
    const std::vector<std::string> expected = {"IsAlreadyRunning",
                                               "Initialize",
                                               "StartSound device bound",
                                               "StartUILib",
                                               "Startup true",
                                               "CreateGameObjects",
                                               "RegisterPathAliases",
                                               "world Initialize",
                                               "ui Initialize",
                                               "Tick",
                                               "ui Update",
                                               "world Update 0.250000",
                                               "ui Frame",
                                               "Tick",
                                               "ui Update",
                                               "world Update 0.250000",
                                               "ui Frame",
                                               "DestroyGameObjects",
                                               "ui Shutdown",
                                               "ui deleted",
                                               "world Shutdown",
                                               "world deleted",
                                               "Cleanup",
                                               "StopSound",
                                               "StopUILib",
                                               "DeleteConfiguration, engine down",
                                               "no mutex"};
    EXPECT_EQ(expected, application.calls);
    EXPECT_EQ(nullptr, application.GetWorld());
    EXPECT_EQ(nullptr, application.GetUserInterface());
    EXPECT_EQ(nullptr, SoundLib::CSoundDeviceRegistry::GetExistingInstance());
    EXPECT_EQ(nullptr, UILib::CUILibSystem::GetInstance());
    EXPECT_EQ(0u, GameLib::DebugStatistics::GetCount());
    // The name is free again for the next copy.
    EXPECT_EQ(nullptr, Platform::OpenNamedMutex(kInstanceName));
    // Sevens are placed first so that the expected values show FillPair wrote both entries.
    std::uint32_t pair[2] = {7, 7};
    application.FillPair(pair);
    EXPECT_EQ(1u, pair[0]);
    EXPECT_EQ(0u, pair[1]);
}

TEST_F(ApplicationTest, TheFrameworksOwnGameObjectsBelongToThisApplication)
{
    WriteConfig();
    TestApplication application;
    application.recordGameObjects = false;
    application.quitAfter = 1;
    application.onTick = [](TestApplication& a) {
        ASSERT_NE(nullptr, a.GetWorld());
        ASSERT_NE(nullptr, a.GetUserInterface());
        EXPECT_EQ(&a, a.GetWorld()->GetOwner());
        EXPECT_NE(nullptr, a.GetWorld()->GetSimulationClock()); // initialised
        EXPECT_EQ(&a, a.GetUserInterface()->GetApplication());
        // The controls were registered before the window system started.
        EXPECT_TRUE(UILib::CUILibSystem::GetInstance()->GetWindowFactory()->IsClassRegistered("CButton"));
        // The window system resolves through the engine's aliases; so does sound.
        EXPECT_EQ(&a.GetPathAliases(), UILib::CUILibSystem::GetInstance()->GetPathAliases());
        EXPECT_EQ(&a.GetPathAliases(), SoundLib::CSoundDeviceRegistry::GetInstance()->GetPathAliases());
    };
    Qen::RunApplication(&application);
    EXPECT_EQ(1, application.ticks);
    EXPECT_EQ(nullptr, application.GetWorld());
    EXPECT_EQ(nullptr, application.GetUserInterface());
}

TEST_F(ApplicationTest, AFailedEngineStartStillStartsSoundAndWindowsAndCleansUpEverything)
{
    WriteConfig();
    // Failing input creation makes the engine's start fail. It is switched back right after the
    // run so that later tests start normally.
    Platform::Input::FailInputCreation(true);
    TestApplication application;
    bool soundDevice = false;
    bool windowSystem = false;
    application.afterStartup = [&](TestApplication&) {
        SoundLib::CSoundDeviceRegistry* registry = SoundLib::CSoundDeviceRegistry::GetExistingInstance();
        soundDevice = registry != nullptr && registry->GetDevice(0) != nullptr;
        windowSystem = UILib::CUILibSystem::GetInstance() != nullptr;
    };
    Qen::RunApplication(&application);
    Platform::Input::FailInputCreation(false);
    EXPECT_FALSE(application.startupResult);
    EXPECT_TRUE(soundDevice);
    EXPECT_TRUE(windowSystem);
    // After Startup false no game objects are made and no ticks run, yet cleanup still stops sound
    // and the window system and drops the configuration.
    const std::vector<std::string> expected = {"Initialize", "StartSound device bound",
                                               "StartUILib", "Startup false",
                                               "Cleanup",    "StopSound",
                                               "StopUILib",  "DeleteConfiguration, engine down",
                                               "no mutex"};
    EXPECT_EQ(expected, application.calls);
    EXPECT_EQ(nullptr, SoundLib::CSoundDeviceRegistry::GetExistingInstance());
    EXPECT_EQ(nullptr, UILib::CUILibSystem::GetInstance());
    EXPECT_EQ(nullptr, application.GetConfiguration());
}

TEST_F(ApplicationTest, DeviceLossReachesTheUserInterfaceBeforeTheEngineAndResetAfterIt)
{
    WriteConfig();
    TestApplication application;
    application.quitAfter = 3;
    // The reset is requested on the first tick, leaving two more ticks for the loss and reset to
    // be handled.
    application.onTick = [](TestApplication& a) {
        if (a.ticks == 1)
        {
            a.RequestDeviceReset();
        }
    };
    Qen::RunApplication(&application);
    const auto lost =
        std::find(application.calls.begin(), application.calls.end(), "ui OnDeviceLost, heads attached");
    const auto reset =
        std::find(application.calls.begin(), application.calls.end(), "ui OnDeviceReset, heads attached");
    EXPECT_NE(application.calls.end(), lost);
    EXPECT_NE(application.calls.end(), reset);
    // Iterators into the same list compare by position, so the loss notice must come earlier than
    // the reset notice.
    EXPECT_LT(lost, reset);
    EXPECT_EQ(3, application.ticks);
}

TEST_F(ApplicationTest, KeysAndMessagesGetTheUserInterfacesAnswerAndTrueWithoutOne)
{
    TestApplication application;
    // Before game objects exist, keys and messages answer true.
    const std::int32_t windowed = application.GetDisplaySettings().records[0].Windowed;
    // Escape does not toggle full screen as the engine would.
    EXPECT_TRUE(application.OnKeyDown(0x1B));
    EXPECT_EQ(windowed, application.GetDisplaySettings().records[0].Windowed);
    EXPECT_FALSE(application.IsLost());
    EXPECT_TRUE(application.HandleMessage(nullptr, Platform::WM_KEYDOWN, 0x1B, 0));

    // With the recording interface in place, its answers for keys and messages are passed straight
    // back.
    application.CreateGameObjects();
    RecordingUserInterface* ui = application.RecordingUI();
    ui->keyAnswer = false;
    ui->messageAnswer = false;
    EXPECT_FALSE(application.OnKeyDown(0x21));
    EXPECT_FALSE(application.HandleMessage(nullptr, Platform::WM_KEYDOWN, 0x21, 0));
    ui->keyAnswer = true;
    ui->messageAnswer = true;
    EXPECT_TRUE(application.OnKeyDown(0x1B));
    EXPECT_TRUE(application.HandleMessage(nullptr, Platform::WM_KEYDOWN, 0x1B, 0));
    // Even when the interface accepts escape, the windowed flag stays unchanged.
    EXPECT_EQ(windowed, application.GetDisplaySettings().records[0].Windowed);
    application.DestroyGameObjects();
}

// The text of the comments right before an element, joined with "|".
std::string CommentsBefore(const TiXmlElement* element)
{
    // Walks backwards over adjacent comment nodes and stops at the first node that is not a
    // comment. Inserting each text at the front restores file order. Only spaces are trimmed.
    std::vector<std::string> texts;
    for (const TiXmlNode* node = element->PreviousSibling(); node != nullptr && node->ToComment() != nullptr;
         node = node->PreviousSibling())
    {
        std::string text = node->Value();
        // For an all-space text, find_first_not_of gives npos and the erase empties the string. On
        // the next line, npos + 1 wraps to 0 and erase(0) leaves it empty.
        text.erase(0, text.find_first_not_of(' '));
        text.erase(text.find_last_not_of(' ') + 1);
        texts.insert(texts.begin(), text);
    }
    std::string joined;
    for (const std::string& text : texts)
    {
        // Comments "a" then "b" join as "a|b", and a single comment has no separator.
        joined += (joined.empty() ? "" : "|") + text;
    }
    return joined;
}

// Every value element of the file as "group/name" → (comments, value text; "cx x cy" for a size).
std::map<std::string, std::pair<std::string, std::string>> ReadEntries(const std::string& path)
{
    std::map<std::string, std::pair<std::string, std::string>> entries;
    TiXmlDocument document;
    // A failed parse adds a test failure and returns an empty map, so the caller's checks fail as
    // well.
    if (!document.LoadFile(path.c_str()))
    {
        ADD_FAILURE() << path << " does not parse";
        return entries;
    }
    const TiXmlElement* root = document.RootElement();
    EXPECT_EQ(std::string("configuration"), root->Value());
    for (const TiXmlElement* group = root->FirstChildElement(); group != nullptr;
         group = group->NextSiblingElement())
    {
        for (const TiXmlElement* entry = group->FirstChildElement(); entry != nullptr;
             entry = entry->NextSiblingElement())
        {
            std::string value;
            // An entry with a cx child is a size: <cx>800</cx><cy>600</cy> gives "800x600". A cy
            // child must be present next to it.
            if (const TiXmlElement* cx = entry->FirstChildElement("cx"))
            {
                value = std::string(cx->GetText()) + "x" + entry->FirstChildElement("cy")->GetText();
            }
            else
            {
                // An element without text maps to an empty string.
                value = entry->GetText() != nullptr ? entry->GetText() : "";
            }
            // The key is group/name, such as "application/windowsize". A key that repeats keeps
            // its last entry.
            entries[std::string(group->Value()) + "/" + entry->Value()] = {CommentsBefore(entry), value};
        }
    }
    return entries;
}

TEST_F(ApplicationTest, AFirstStartWritesEveryKeyWithItsDescriptionAndDefault)
{
    TestApplication application;
    // Without a file to read, loading writes every key with its description comments and default
    // value.
    application.LoadConfiguration();
    const std::map<std::string, std::pair<std::string, std::string>> expected = {
        {"application/mediadir",
         {"path to folder that contains content files|Default Value: ../media", "../media"}},
        {"application/windowsize",
         {"Screen or window resolution in pixels|Possible Values: (320, 200) - (2048, 2048)|Default Value: "
          "(1024, 768)",
          "1024x768"}},
        {"application/fullscreen",
         {"determines whether the application runs in fullscreen or in windowed mode|Possible Values: true, "
          "false|Default Value: true",
          "true"}},
        {"application/tripplebuffering",
         {"enables/disables tripple buffering|Possible Values: true, false|Default Value: true", "true"}},
        {"application/monitoraspect",
         {"sets the physical aspect ratio of the monitor|Possible Values: 4:3, 16:10, 16:9, "
          "autodetect|Default "
          "Value: autodetect",
          "autodetect"}},
        {"graphic/antialiasing",
         {"sets the anti-aliasing quality level|Possible Values: off, 0, 1, 2, 3|Default Value: 2", "2"}},
        {"sound/soundenabled",
         {"Determines whether sound AND music is enabled (false = complete silence!)|Possible Values: true, "
          "false|Default Value: true",
          "true"}},
        {"sound/eaxenabled",
         {"Determines whether EAX 2.0 Extensions will be used if available|Possible Values: true, "
          "false|Default "
          "Value: false",
          "false"}},
    };
    EXPECT_EQ(expected, ReadEntries("config.xml"));
}

TEST_F(ApplicationTest, AFileIsReadAndWrittenBackWithEveryKey)
{
    // A partial file: one size value, plus an unknown group that must survive the write-back.
    std::ofstream("config.xml")
        << "<configuration><application><windowsize><cx>800</cx><cy>600</cy></windowsize>"
           "</application><extra><unknown>1</unknown></extra></configuration>\n";
    TestApplication application;
    application.LoadConfiguration();
    EXPECT_EQ(BaseLib::CSize(800, 600), application.GetConfiguration()->GetSize("application/windowsize"));
    const auto entries = ReadEntries("config.xml");
    EXPECT_EQ(9u, entries.size()); // the eight keys and the value of a key registered later, if ever
    ASSERT_EQ(1u, entries.count("application/windowsize"));
    EXPECT_EQ("800x600", entries.at("application/windowsize").second);
    ASSERT_EQ(1u, entries.count("extra/unknown"));
    EXPECT_EQ("1", entries.at("extra/unknown").second);
    EXPECT_EQ("true", entries.at("sound/soundenabled").second);
    // A file that parses leaves no .bad copy.
    EXPECT_FALSE(std::filesystem::exists("config.xml.bad"));
}

TEST_F(ApplicationTest, AFileThatDoesNotParseIsKeptAsideAndDefaultsAreWritten)
{
    // The closing tag's name is misspelt, so this text does not parse.
    const std::string broken = "<configuration><application><windowsize><cx>800</cx><cy>600</cy></windowsize>"
                               "</applicaton></configuration>\n";
    // An older .bad file already exists, and it must be replaced by the broken text.
    std::ofstream("config.xml.bad") << "an older one";
    std::ofstream("config.xml") << broken;
    Platform::DebugOutputCapture capture;
    TestApplication application;
    application.LoadConfiguration();
    EXPECT_EQ(BaseLib::CSize(1024, 768), application.GetConfiguration()->GetSize("application/windowsize"));
    EXPECT_EQ(broken, ReadFile("config.xml.bad"));
    EXPECT_EQ(8u, ReadEntries("config.xml").size());
    const std::string warning =
        "Warning: config.xml could not be read; defaults used, the old file is kept as config.xml.bad\n";
    const std::string text = capture.Text();
    EXPECT_NE(std::string::npos, text.find(warning)) << text;
    // The first and last "Warning" coincide, so exactly one warning was printed.
    EXPECT_EQ(text.find("Warning"), text.rfind("Warning")) << text;
}

TEST_F(ApplicationTest, TheThreeSwitchesSetDeveloperModeFullScreenAndTheSpecialAdapter)
{
    struct Case
    {
        const char* commandLine;
        bool developer;
        bool fullScreen;
        bool special;
    };
    // Without developer mode, full screen stays at the config's true. Developer mode turns it off
    // unless "-fullscreen true" follows. The value word matches "true" in any case or "1", while
    // "yes" does not switch. -perfhud sets only the special-adapter choice.
    const Case cases[] = {
        {"", false, true, false},
        {"-devmode false", false, true, false},
        {"-devmode true", true, false, false},
        {"-devmode true -fullscreen true", true, true, false},
        {"-devmode true -fullscreen", true, false, false}, // no value word: no effect
        {"-fullscreen", false, true, false},
        {"-devmode TRUE", true, false, false},
        {"-devmode 1", true, false, false},
        {"-devmode yes", false, true, false},
        {"-perfhud 1", false, true, true},
    };
    for (const Case& c : cases)
    {
        TestApplication application(true, c.commandLine);
        application.LoadConfiguration();
        application.ParseCommandLine();
        EXPECT_EQ(c.developer, application.IsDeveloperMode()) << c.commandLine;
        EXPECT_EQ(c.fullScreen, application.GetConfiguration()->GetBool("application/fullscreen"))
            << c.commandLine;
        EXPECT_EQ(c.special, application.GetPreferSpecialAdapter()) << c.commandLine;
    }
    // Without a text of its own the application reads the process's command line.
    const std::string previous = Platform::ProcessCommandLine();
    Platform::SetProcessCommandLine("-devmode 1");
    GameLib::CGameLibApplication fromProcess(nullptr, true);
    Platform::SetProcessCommandLine(previous);
    EXPECT_EQ("-devmode 1", fromProcess.GetCommandLine());
}

// Reads the adapters of the simulated graphics object into the application, as the engine's start-up does.
class AdapterApplication : public TestApplication
{
public:
    // Fills m_adapters and m_specialAdapter the way the engine's start-up does, ready for
    // ApplyConfig.
    explicit AdapterApplication(Platform::Gfx::Graphics* graphics)
    {
        m_adapters = Qen::EnumerateAdapters(graphics, 1, &m_specialAdapter);
    }
};

// Each adapter is one of a group of two. The master ordinal picks the group, and inGroup picks its
// place in it.
Platform::Gfx::SimulatedAdapter GroupMember(std::uint32_t master, std::uint32_t inGroup)
{
    Platform::Gfx::SimulatedAdapter adapter;
    adapter.masterAdapterOrdinal = master;
    adapter.adapterOrdinalInGroup = inGroup;
    adapter.numberOfAdaptersInGroup = 2;
    return adapter;
}

TEST_F(ApplicationTest, ApplyConfigFillsEveryRecordOfEveryHeadAndAdapter)
{
    // Four simulated adapters in two groups of two. The test expects two adapter records with two
    // monitors each.
    Platform::Gfx::SimulateAdapters(
        {GroupMember(0, 0), GroupMember(0, 1), GroupMember(2, 0), GroupMember(2, 1)});
    Platform::Gfx::Graphics* graphics = Platform::Gfx::CreateGraphics(32);
    Platform::Gfx::StopSimulatingAdapters();
    ASSERT_NE(nullptr, graphics);
    struct Case
    {
        std::map<std::string, std::string> values;
        std::int32_t physicalWidth; // 0: as detected
        std::int32_t physicalHeight;
        std::uint32_t multiSampleType; // ~0u: as before
        std::uint32_t backBuffers;
        std::int32_t windowed;
    };
    // Antialiasing "0" or absent gives type 1, with the quality taken from the config. "off" keeps
    // the type 0 and quality 5 set below. An aspect replaces the detected millimetres: 16:9 gives
    // 160×90, 16:10 gives 160×100 and 4:3 gives 40×30. Turning off tripplebuffering drops the back
    // buffers from 2 to 1.
    const Case cases[] = {
        {{}, 0, 0, 1, 2, 0},
        {{{"graphic/antialiasing", "0"}}, 0, 0, 1, 2, 0},
        {{{"graphic/antialiasing", "off"}, {"application/fullscreen", "false"}}, 0, 0, ~0u, 2, 1},
        {{{"application/monitoraspect", "16:9"}, {"application/tripplebuffering", "false"}},
         160,
         90,
         1,
         1,
         0},
        {{{"application/monitoraspect", "16:10"}}, 160, 100, 1, 2, 0},
        {{{"application/monitoraspect", "4:3"}, {"application/windowsize", "640x480"}}, 40, 30, 1, 2, 0},
    };
    for (const Case& c : cases)
    {
        // Collects the overridden keys for failure messages.
        std::string label;
        {
            // Each case builds a fresh application in its own block, so no setting carries over
            // between cases.
            AdapterApplication application(graphics);
            ASSERT_EQ(2u, application.GetAdapters().size());
            std::vector<std::pair<std::int32_t, std::int32_t>> detected;
            for (Qen::CAdapterRecord* adapter : application.GetAdapters())
            {
                ASSERT_EQ(2u, adapter->monitors.size());
                for (const Qen::CMonitorEntry& monitor : adapter->monitors)
                {
                    detected.emplace_back(monitor.widthMillimetres, monitor.heightMillimetres);
                }
            }
            application.LoadConfiguration();
            BaseLib::CConfigFile& config = *application.GetConfiguration();
            for (const auto& [key, value] : c.values)
            {
                // FindEntry's result is dereferenced directly, so each key in the table must be
                // registered.
                config.SetValueFromString(value.c_str(), *config.FindEntry(key));
                label += key + "=" + value + " ";
            }
            Qen::CDisplaySettings& settings = application.GetDisplaySettings();
            // Gives the settings a known prior multisample state. Only the "off" case expects it
            // to survive, as type 0 and quality 5.
            settings.SetMultiSampling(false, 5, -1);
            const std::uint32_t flags = settings.behaviorFlags;
            application.ApplyConfig();

            EXPECT_EQ(application.GetAdapters().front(), settings.chosenAdapter) << label;
            // ApplyConfig adds the 4 bit to the behaviour flags and keeps every bit that was
            // already set.
            EXPECT_EQ(flags | 4u, settings.behaviorFlags) << label;
            std::size_t at = 0;
            for (Qen::CAdapterRecord* adapter : application.GetAdapters())
            {
                for (const Qen::CMonitorEntry& monitor : adapter->monitors)
                {
                    // Monitors are visited in the same adapter-then-monitor order as when detected
                    // was filled, so at indexes the matching pair.
                    const auto expected = c.physicalWidth != 0
                                              ? std::make_pair(c.physicalWidth, c.physicalHeight)
                                              : detected[at];
                    EXPECT_EQ(expected, std::make_pair(monitor.widthMillimetres, monitor.heightMillimetres))
                        << label;
                    ++at;
                }
            }
            const BaseLib::CSize size = config.GetSize("application/windowsize");
            for (const Platform::Gfx::PresentParameters& record : settings.records)
            {
                EXPECT_EQ(static_cast<std::uint32_t>(size.cx), record.BackBufferWidth) << label;
                EXPECT_EQ(static_cast<std::uint32_t>(size.cy), record.BackBufferHeight) << label;
                EXPECT_EQ(c.windowed, record.Windowed) << label;
                EXPECT_EQ(c.backBuffers, record.BackBufferCount) << label;
                EXPECT_EQ(c.multiSampleType == ~0u ? 0u : c.multiSampleType, record.MultiSampleType) << label;
                // With antialiasing on, the quality is the configured number: "2" gives 2.
                const std::uint32_t quality =
                    c.multiSampleType == ~0u
                        ? 5u
                        : static_cast<std::uint32_t>(std::stoi(config.GetString("graphic/antialiasing")));
                EXPECT_EQ(quality, record.MultiSampleQuality) << label;
            }
        }
    }
    // Released once, after the last case's application has gone out of scope.
    graphics->Release();
}

TEST_F(ApplicationTest, ASecondCopyIsRefusedWhileTheFirstHoldsTheName)
{
    WriteConfig();
    // Taking the name first makes the test application the second copy.
    Platform::Handle held = Platform::CreateNamedMutex(kInstanceName);
    ASSERT_NE(nullptr, held);
    {
        TestApplication second(false);
        EXPECT_EQ(Qen::StartFailedStatus, Qen::RunApplication(&second));
        // A refused start skips Initialize, yet still runs Cleanup and releases its own resources.
        EXPECT_EQ((std::vector<std::string>{"IsAlreadyRunning", "Startup false", "Cleanup", "StopSound",
                                            "StopUILib", "DeleteConfiguration, engine down", "no mutex"}),
                  second.calls);
        // Each message box is recorded as three fields joined by "|".
        EXPECT_EQ(
            (std::vector<std::string>{"Error|another Instance of this application is already running!|16"}),
            boxes);
        EXPECT_EQ("Error", Platform::LastMessageBoxCaption());
        EXPECT_EQ(nullptr, second.Window(0)); // no window was made
    }
    // The refused copy closed only its own handle: the name is still held.
    Platform::Handle probe = Platform::OpenNamedMutex(kInstanceName);
    EXPECT_NE(nullptr, probe);
    Platform::CloseHandle(probe);
    Platform::CloseHandle(held);

    // Once the name is released, a new run starts and holds the name during its tick.
    TestApplication first(false);
    first.quitAfter = 1;
    bool heldWhileRunning = false;
    first.onTick = [&](TestApplication&) {
        Platform::Handle running = Platform::OpenNamedMutex(kInstanceName);
        heldWhileRunning = running != nullptr;
        Platform::CloseHandle(running);
    };
    Qen::RunApplication(&first);
    EXPECT_TRUE(first.startupResult);
    EXPECT_TRUE(heldWhileRunning);
}

TEST_F(ApplicationTest, ALockLeftByACopyThatEndedDoesNotBlock)
{
    WriteConfig();
    // A child process takes the lock and exits without releasing it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::_exit(Platform::CreateNamedMutex(kInstanceName) != nullptr ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    // Exit code 0 means the child did create the lock.
    ASSERT_EQ(0, WEXITSTATUS(status));
    TestApplication application(false);
    application.quitAfter = 1;
    Qen::RunApplication(&application);
    EXPECT_TRUE(application.startupResult);
    // No message box means the leftover lock was not mistaken for a running copy.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ApplicationTest, SoundOffGivesTheSilentDeviceWithoutAThreadAndSoundOnTheRealOneWithIt)
{
    // Runs once with sound disabled and once with it enabled in the written config.
    for (const bool enabled : {false, true})
    {
        WriteConfig(enabled);
        TestApplication application;
        application.quitAfter = 1;
        std::string name;
        bool thread = false;
        application.afterStartup = [&](TestApplication&) {
            SoundLib::CSoundDeviceRegistry* registry = SoundLib::CSoundDeviceRegistry::GetInstance();
            ASSERT_EQ(1, registry->GetDeviceCount());
            name = registry->GetDevice(0)->GetName();
            thread = registry->HasUpdateThread();
        };
        Qen::RunApplication(&application);
        EXPECT_EQ(enabled ? "DirectSound8 Default Device" : "Null Sound Device", name);
        // The update thread exists only alongside the real device.
        EXPECT_EQ(enabled, thread);
    }
}

// The processors a thread of this process may run on.
std::uint64_t ThreadProcessors(pid_t thread)
{
    // Returns 0 when the set cannot be read. Only the first 64 processors are reflected, so
    // processors 0 and 2 give 0b101 = 5.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(thread, sizeof set, &set) != 0)
    {
        return 0;
    }
    std::uint64_t mask = 0;
    for (int cpu = 0; cpu < 64; ++cpu)
    {
        if (CPU_ISSET(cpu, &set))
        {
            mask |= std::uint64_t{1} << cpu;
        }
    }
    return mask;
}

TEST_F(ApplicationTest, OnlyTheMainThreadIsBoundToTheFirstProcessor)
{
    // With one processor, binding to the first processor cannot be told apart from no binding.
    if (__builtin_popcountll(StartProcessors()) < 2)
    {
        GTEST_SKIP() << "one processor";
    }
    WriteConfig(true);
    TestApplication application;
    std::map<pid_t, std::uint64_t> others;
    std::uint64_t main = 0;
    // Samples while the program runs, recording every thread listed under /proc/self/task except
    // the calling one, each with its processor mask.
    application.afterStartup = [&](TestApplication& a) {
        EXPECT_TRUE(SoundLib::CSoundDeviceRegistry::GetInstance()->HasUpdateThread());
        main = Platform::GetCurrentThreadProcessors();
        DIR* tasks = ::opendir("/proc/self/task");
        ASSERT_NE(nullptr, tasks);
        while (const dirent* entry = ::readdir(tasks))
        {
            // atoi gives 0 for "." and "..", which the > 0 test skips.
            const pid_t thread = static_cast<pid_t>(std::atoi(entry->d_name));
            if (thread > 0 && thread != ::gettid())
            {
                others[thread] = ThreadProcessors(thread);
            }
        }
        ::closedir(tasks);
        // Ends the run once the threads have been sampled.
        a.Quit();
    };
    Qen::RunApplication(&application);
    // The first processor where the process has it; a start without it keeps the start's set.
    EXPECT_EQ((StartProcessors() & 1) != 0 ? 1u : StartProcessors(), main);
    // Under ctest on a machine of more than two processors the launcher starts every test program without
    // processor 0, so that game programs run side by side do not all draw there.
    if (std::getenv("QUARROW_STARTED_WITHOUT_PROCESSOR_0") != nullptr)
    {
        EXPECT_EQ(0u, StartProcessors() & 1);
        EXPECT_EQ(0u, main & 1);
    }
    EXPECT_GE(others.size(), 2u); // at least the sound update and the streaming thread
    // Every other thread may run on each processor the process started with. The software OpenGL driver
    // sets its own threads' sets to every processor of the machine, wider than a start under taskset.
    for (const auto& [thread, processors] : others)
    {
        // processors & start equals start exactly when the thread may run on every starting
        // processor. Extra processors are allowed.
        EXPECT_EQ(StartProcessors(), processors & StartProcessors())
            << "thread " << thread << " " << ReadFile("/proc/self/task/" + std::to_string(thread) + "/comm");
    }
}

} // namespace
} // namespace FrameworkTesting
