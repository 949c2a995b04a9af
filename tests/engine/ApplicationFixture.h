/*
 * Provides the shared pieces for the engine application tests: a resource that logs the events it
 * hears, an application subclass that records its lifecycle and draws a few frames, and a gtest
 * fixture. Most TestApplication overrides call the base version and push their own name onto
 * calls, so tests can compare the exact order. Optional std::function hooks run after the base
 * work in SelectAdapter, CreateGameObjects and OnDeviceLost, and near the end of each Tick.
 * CreateGameObjects puts one RecordingResource into each engine registry, and all of them write to
 * the application's events vector, so the order in which the engine notifies registries shows in
 * that log. ApplicationTest answers every message box itself and keeps its text in boxes.
 */
#pragma once

#include "engine/DisplayHead.h"
#include "engine/QenApplication.h"
#include "foundation/Resource.h"
#include "foundation/ResourceRegistry.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Surface.h"
#include "platform/gfx/SwapChain.h"
#include "platform/os/MessageBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace EngineTesting
{

// A resource that writes every event it hears into a shared log as "event:name".
class RecordingResource : public BaseLib::CResource
{
public:
    RecordingResource(const std::string& name, std::vector<std::string>* log) : CResource(nullptr), m_log(log)
    {
        // The id becomes the suffix HandleEvent adds after the colon, so each log entry names the
        // registry whose resource heard the event, as in "devicelost:texture".
        SetId(name);
    }
    std::uint32_t GetSize() const override { return 0; }
    void HandleEvent(std::string event) override { m_log->push_back(event + ":" + GetId()); }

private:
    // Not owned: it points at TestApplication::events. That vector is a member, so it is destroyed
    // only after the destructor body has deleted the resources.
    std::vector<std::string>* m_log;
};

// CreateGameObjects indexes this array by registry number, so entry i names the resource put in
// registry i. It must have at least EngineRegistryCount entries.
inline const char* const kRegistryNames[] = {"texture", "second",   "indexbuffer", "vertexbuffer",
                                             "surface", "material", "model",       "animation"};

// An application that keeps every base slot, records which ran, and whose Tick clears each head to its
// colour, presents it and quits after `quitAfter` frames. Hooks let a test act at the points it needs.
class TestApplication : public Qen::CQenApplication
{
public:
    // Head count and window size are written in the constructor, before any run, so start-up finds
    // the tests' small windows and chosen head count.
    explicit TestApplication(int heads = 1, int width = 160, int height = 120)
        : CQenApplication(Platform::GetModuleHandleA(nullptr))
    {
        m_displaySettings.headCount = heads;
        m_displaySettings.SetWindowSize(BaseLib::CSize(width, height));
    }

    // Deletes the resources that CreateGameObjects created. The resources vector is the only list
    // this class keeps of them.
    ~TestApplication() override
    {
        for (RecordingResource* resource : resources)
        {
            delete resource;
        }
    }

    bool Init() override
    {
        calls.push_back("Init");
        // Kept so a test can tell an Init that failed from one that never ran. The member stays
        // false by default.
        initResult = CQenApplication::Init();
        return initResult;
    }
    void Shutdown() override
    {
        calls.push_back("Shutdown");
        CQenApplication::Shutdown();
    }
    void SelectAdapter() override
    {
        // The hook runs after the base has chosen the adapter, so it can override what the base
        // just set, as the refused-device test does with the back buffer format.
        CQenApplication::SelectAdapter();
        if (onSelectAdapter)
        {
            onSelectAdapter(*this);
        }
    }
    // One recording resource in each registry.
    void CreateGameObjects() override
    {
        calls.push_back("CreateGameObjects");
        for (int i = 0; i < Qen::EngineRegistryCount; ++i)
        {
            auto* resource = new RecordingResource(kRegistryNames[i], &events);
            // The loop counter is cast back to the registry enum, which relies on registries being
            // numbered from 0 to EngineRegistryCount - 1.
            GetRegistry(static_cast<Qen::EngineRegistry>(i))->AddResource(resource);
            resources.push_back(resource);
        }
        if (onCreateGameObjects)
        {
            onCreateGameObjects(*this);
        }
    }
    // Records the call without calling the base.
    void DestroyGameObjects() override { calls.push_back("DestroyGameObjects"); }
    void Run() override
    {
        calls.push_back("Run");
        CQenApplication::Run();
    }
    void OnDeviceLost() override
    {
        calls.push_back("OnDeviceLost");
        CQenApplication::OnDeviceLost();
        if (onDeviceLost)
        {
            onDeviceLost(*this);
        }
    }
    void OnDeviceReset() override
    {
        calls.push_back("OnDeviceReset");
        CQenApplication::OnDeviceReset();
    }
    void Frame(bool fromPaint) override
    {
        // Only frames caused by a paint are recorded; ordinary frames show up as ticks.
        if (fromPaint)
        {
            calls.push_back("Frame(paint)");
        }
        CQenApplication::Frame(fromPaint);
    }
    bool HandleMessage(Platform::WindowHandle window, std::uint32_t message, Platform::MessageFirst first,
                       Platform::MessageSecond second) override
    {
        // Every message number is kept before the base handles it, so tests can count messages
        // such as WM_PAINT.
        messages.push_back(message);
        return CQenApplication::HandleMessage(window, message, first, second);
    }
    void Tick() override
    {
        ++ticks;
        // With the two default colours, head 0 gets the first, head 1 the second and a third head
        // the first again, from i % 2.
        for (std::size_t i = 0; i < m_heads.size(); ++i)
        {
            ClearAndPresent(i, colours[i % colours.size()]);
        }
        if (onTick)
        {
            onTick(*this);
        }
        // The hook runs before this check, so it can quit earlier or act on the last frame. With
        // the default quitAfter of 3, the third Tick quits.
        if (ticks >= quitAfter)
        {
            Quit();
        }
    }

    void ClearAndPresent(std::size_t head, std::uint32_t colour)
    {
        Platform::Gfx::SwapChain* swapChain = m_heads[head]->swapChain;
        // A head without a swap chain is skipped, and nothing is presented for it.
        if (swapChain == nullptr)
        {
            return;
        }
        Platform::Gfx::Surface* backBuffer = nullptr;
        // If the back buffer cannot be had, nothing is cleared, but the chain still presents.
        // Release balances the reference that GetBackBuffer handed out.
        if (Platform::Gfx::Succeeded(swapChain->GetBackBuffer(0, 0, &backBuffer)))
        {
            m_device->SetRenderTarget(0, backBuffer);
            m_device->Clear(0, nullptr, Platform::Gfx::ClearFlag::Target, colour, 1.0f, 0);
            backBuffer->Release();
        }
        swapChain->Present(nullptr, nullptr, nullptr, nullptr, 0);
    }

    // No bounds check: head must be below the number of records.
    Platform::WindowHandle Window(int head) { return m_displaySettings.records[head].hDeviceWindow; }
    void SetVersion31(bool on) { m_version31 = on; }

    std::vector<std::string> calls;
    std::vector<std::string> events;
    std::vector<std::uint32_t> messages;
    std::vector<RecordingResource*> resources;
    // Must stay non-empty, because Tick takes i modulo its size.
    std::vector<std::uint32_t> colours{0xFF204080u, 0xFF408020u};
    int ticks = 0;
    int quitAfter = 3;
    bool initResult = false;
    std::function<void(TestApplication&)> onSelectAdapter;
    std::function<void(TestApplication&)> onCreateGameObjects;
    std::function<void(TestApplication&)> onTick;
    std::function<void(TestApplication&)> onDeviceLost;
};

class ApplicationTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // With neither a display nor a chosen SDL driver, the offscreen driver is selected so
        // windows can still be made. A driver already set, such as the dummy one a test needs, is
        // kept.
        if (std::getenv("DISPLAY") == nullptr && std::getenv("SDL_VIDEODRIVER") == nullptr)
        {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);
        }
    }
    void SetUp() override
    {
        // Each box is answered OK at once and logged as "caption|text", so start-up errors never
        // block the run and tests can match the exact text.
        m_previousAnswerer =
            Platform::SetMessageBoxAnswerer([this](const char* text, const char* caption, std::uint32_t) {
                boxes.push_back(std::string(caption) + "|" + text);
                return Platform::MessageBoxAnswerOk;
            });
    }
    // Puts back the answerer saved in SetUp, so code after the test sees the answerer it had
    // before.
    void TearDown() override { Platform::SetMessageBoxAnswerer(m_previousAnswerer); }

    std::vector<std::string> boxes;

private:
    Platform::MessageBoxAnswerer m_previousAnswerer;
};

} // namespace EngineTesting
