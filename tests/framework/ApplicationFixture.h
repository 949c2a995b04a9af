/*
 * Test doubles for the framework application. TestApplication overrides its start-up, frame and
 * shut-down slots so that each one appends a line to its `calls` log and then runs the framework's
 * own version, so a test can compare the order of steps against an expected list. With
 * recordGameObjects set, CreateGameObjects builds a RecordingWorld and a RecordingUserInterface
 * that hold the same `calls` vector by reference, so world and UI events interleave with the
 * application's own in one log. Tests hook in through afterStartup, which runs at the end of Init,
 * and onTick, which runs after each framework tick and before the quit check.
 */
#pragma once

#include "engine/DisplayHead.h"
#include "foundation/ConfigFile.h"
#include "framework/GameLibApplication.h"
#include "framework/UserInterface.h"
#include "framework/World.h"
#include "platform/os/Thread.h"
#include "tests/support/ApplicationTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace FrameworkTesting
{

// The fresh working folder per test, shared with the game's tests.
using TestSupport::ApplicationTest;

// A world that writes its calls into the application's log.
class RecordingWorld : public GameLib::CWorld
{
public:
    // The log is held by reference, so the vector must outlive the world, whose destructor still
    // writes to it.
    RecordingWorld(Qen::CEngineController* owner, std::vector<std::string>& log) : CWorld(owner), m_log(log)
    {}
    ~RecordingWorld() override { m_log.push_back("world deleted"); }
    void Initialize() override
    {
        m_log.push_back("world Initialize");
        CWorld::Initialize();
    }
    void Shutdown() override
    {
        m_log.push_back("world Shutdown");
        CWorld::Shutdown();
    }
    void Update(double frameTime) override
    {
        // std::to_string of a double prints six decimals, so a frame time of 0.25 logs as "world
        // Update 0.250000".
        m_log.push_back("world Update " + std::to_string(frameTime));
        CWorld::Update(frameTime);
    }

private:
    std::vector<std::string>& m_log;
};

// A user interface that writes its calls into the log, answers keys and messages as told and gives a
// fixed time step.
class RecordingUserInterface : public GameLib::CUserInterface
{
public:
    RecordingUserInterface(GameLib::CGameLibApplication* application, std::vector<std::string>& log)
        : CUserInterface(application), m_log(log)
    {}
    ~RecordingUserInterface() override { m_log.push_back("ui deleted"); }
    void Initialize() override { m_log.push_back("ui Initialize"); }
    void Shutdown() override { m_log.push_back("ui Shutdown"); }
    void Update() override
    {
        m_log.push_back("ui Update");
        // Each Update sets the inherited time step to a fixed 0.25, so frame times in the log are
        // predictable.
        m_timeStep = 0.25;
    }
    void Frame() override { m_log.push_back("ui Frame"); }
    void OnDeviceLost() override;
    void OnDeviceReset() override;
    bool OnKeyDown(std::uint32_t virtualKey) override
    {
        m_log.push_back("ui OnKeyDown " + std::to_string(virtualKey));
        // Returns whatever the test stored in keyAnswer, so the test chooses the answer the
        // framework sees.
        return keyAnswer;
    }
    bool HandleMessage(Platform::WindowHandle, std::uint32_t, Platform::MessageFirst,
                       Platform::MessageSecond) override
    {
        // Nothing is logged here; only the answer is under the test's control.
        return messageAnswer;
    }

    bool keyAnswer = true;
    bool messageAnswer = true;

private:
    std::vector<std::string>& m_log;
};

// The framework application with every slot kept, recording the order in which they run; its Tick runs
// the framework's tick and quits after `quitAfter` frames. With `recordGameObjects` it makes recording
// world and user-interface objects the way a game makes its own; otherwise the framework's.
class TestApplication : public GameLib::CGameLibApplication
{
public:
    explicit TestApplication(bool allowSeveralInstances = true, const std::string& commandLine = "")
        : CGameLibApplication(Platform::GetModuleHandleA(nullptr), allowSeveralInstances, commandLine)
    {}

    bool Init() override
    {
        // The base result is stored so a test can inspect it afterwards. afterStartup runs whether
        // start-up succeeded or failed, and always before Init returns.
        startupResult = CGameLibApplication::Init();
        calls.push_back(startupResult ? "Startup true" : "Startup false");
        if (afterStartup)
        {
            afterStartup(*this);
        }
        return startupResult;
    }
    void Shutdown() override
    {
        calls.push_back("Cleanup");
        CGameLibApplication::Shutdown();
        // Logged after the base shutdown, so this entry tells whether that shutdown left the
        // instance mutex in place.
        calls.push_back(GetInstanceMutex() != nullptr ? "mutex kept" : "no mutex");
    }
    bool IsAlreadyRunning() override
    {
        calls.push_back("IsAlreadyRunning");
        return CGameLibApplication::IsAlreadyRunning();
    }
    void SelectAdapter() override
    {
        // Logged as "Initialize", the name that expected call lists use for this step.
        calls.push_back("Initialize");
        CGameLibApplication::SelectAdapter();
    }
    void StartSound() override
    {
        // Bound: on the first processor alone, or, for a process started without it, on the processors
        // the process started with (which the platform layer's new threads get).
        std::uint64_t start = 0;
        // A probe thread writes its own processor mask into start and is waited for, so start
        // holds the processors that a new platform thread gets.
        Platform::Handle probe = Platform::StartThread(
            [](void* out) -> std::uint32_t {
                *static_cast<std::uint64_t*>(out) = Platform::GetCurrentThreadProcessors();
                return 0;
            },
            &start, 0, nullptr);
        Platform::WaitFor(probe);
        Platform::CloseHandle(probe);
        // If the probe's mask includes processor 0 (bit 0), the current thread must run on that
        // processor alone (mask 1); otherwise it must match the probe's mask. For example, start =
        // 0b0111 expects 1, and start = 0b1110 expects 0b1110.
        const bool bound = Platform::GetCurrentThreadProcessors() == ((start & 1) != 0 ? 1 : start);
        calls.push_back(std::string("StartSound") + (GetDevice() != nullptr ? " device" : " no device") +
                        (bound ? " bound" : " unbound"));
        CGameLibApplication::StartSound();
    }
    void StartUILib() override
    {
        calls.push_back("StartUILib");
        CGameLibApplication::StartUILib();
    }
    void CreateGameObjects() override
    {
        calls.push_back("CreateGameObjects");
        // When recordGameObjects is false, the framework's own CreateGameObjects runs instead of
        // the recording objects below.
        if (!recordGameObjects)
        {
            CGameLibApplication::CreateGameObjects();
            return;
        }
        // Aliases come first, then the world, then the UI, and each object is initialised right
        // after it is made.
        RegisterPathAliases();
        m_world = new RecordingWorld(this, calls);
        m_world->Initialize();
        m_userInterface = new RecordingUserInterface(this, calls);
        m_userInterface->Initialize();
    }
    void DestroyGameObjects() override
    {
        calls.push_back("DestroyGameObjects");
        CGameLibApplication::DestroyGameObjects();
    }
    // Only logs; the base registration is never run.
    void RegisterPathAliases() override { calls.push_back("RegisterPathAliases"); }
    void Tick() override
    {
        ++ticks;
        calls.push_back("Tick");
        CGameLibApplication::Tick();
        if (onTick)
        {
            onTick(*this);
        }
        // Checked after onTick, so a hook that changes ticks or quitAfter takes effect in the same
        // tick. With the default of 3, the third Tick calls Quit.
        if (ticks >= quitAfter)
        {
            Quit();
        }
    }
    void StopSound() override
    {
        calls.push_back("StopSound");
        CGameLibApplication::StopSound();
    }
    void StopUILib() override
    {
        calls.push_back("StopUILib");
        CGameLibApplication::StopUILib();
    }
    void DeleteConfiguration() override
    {
        // Records whether the device is already gone at this point, so a test can place this step
        // relative to the engine's shutdown.
        calls.push_back(GetDevice() == nullptr ? "DeleteConfiguration, engine down" : "DeleteConfiguration");
        CGameLibApplication::DeleteConfiguration();
    }

    RecordingUserInterface* RecordingUI() const
    {
        // Valid only when recordGameObjects was true; with the framework's own UI, this
        // static_cast yields a pointer of the wrong type.
        return static_cast<RecordingUserInterface*>(m_userInterface);
    }
    // Nothing checks head, so it must be a valid index into the display records.
    Platform::WindowHandle Window(int head) { return m_displaySettings.records[head].hDeviceWindow; }

    std::vector<std::string> calls;
    bool recordGameObjects = true;
    bool startupResult = false;
    int ticks = 0;
    int quitAfter = 3;
    std::function<void(TestApplication&)> afterStartup;
    std::function<void(TestApplication&)> onTick;
};

inline void RecordingUserInterface::OnDeviceLost()
{
    // The heads still hold their swap chains until the engine's part runs.
    auto& heads = m_application->GetHeads();
    // Looks only at the first head, so at least one head must exist. The log shows whether it
    // still had its swap chain when the UI was told.
    m_log.push_back(std::string("ui OnDeviceLost") +
                    (heads[0]->swapChain != nullptr ? ", heads attached" : ""));
}

inline void RecordingUserInterface::OnDeviceReset()
{
    auto& heads = m_application->GetHeads();
    m_log.push_back(std::string("ui OnDeviceReset") +
                    (heads[0]->swapChain != nullptr ? ", heads attached" : ""));
}

} // namespace FrameworkTesting
