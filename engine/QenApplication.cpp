/*
 * Owns the program's windows, graphics object, adapter records, input devices and main loop, and
 * publishes itself so the static window procedure can route messages to it. RunApplication drives
 * the order: Init builds everything, then CreateGameObjects, Run, DestroyGameObjects, and Shutdown
 * undoes Init in reverse. Run drains pending messages, then either ticks a frame or, once the
 * device is lost or a reset was requested, notifies heads and registries and resets the device.
 * Quit and FailStart only set flags, which the loop and RunApplication check.
 */
#include "engine/QenApplication.h"

#include "engine/AdapterRecord.h"
#include "engine/DeviceStateMgr.h"
#include "engine/DisplayHead.h"
#include "foundation/Debug.h"
#include "foundation/ResourceRegistry.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Graphics.h"
#include "platform/gfx/SwapChain.h"
#include "platform/input/InputDevices.h"
#include "platform/os/Cursor.h"
#include "platform/os/MessageBox.h"
#include "platform/os/Sleep.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace Qen
{

using namespace Platform::Gfx;

namespace
{

// Set by the constructor and cleared only by the destructor of that same object, so a newer
// instance replaces an older one as the message target.
CQenApplication* s_application = nullptr;

constexpr const char* kClassName = "QenApplication";
constexpr const char* kCaption = "critical error";
// The only key OnKeyDown reacts to; it toggles every head between windowed and full screen.
constexpr std::uint32_t kEscape = 0x1B;
// Given to every window when head 0 is not windowed.
constexpr std::uint32_t kFullScreenStyle = Platform::WS_POPUP | Platform::WS_VISIBLE;

// The orders in which the registries hear of a loss and of a reset.
constexpr EngineRegistry kLostOrder[] = {TextureRegistry,      SecondRegistry,   IndexBufferRegistry,
                                         VertexBufferRegistry, SurfaceRegistry,  MaterialRegistry,
                                         ModelRegistry,        AnimationRegistry};
// Both lists name the same eight registries in different orders; any registry that is null is
// skipped.
constexpr EngineRegistry kResetOrder[] = {TextureRegistry,     SurfaceRegistry,      ModelRegistry,
                                          IndexBufferRegistry, VertexBufferRegistry, SecondRegistry,
                                          MaterialRegistry,    AnimationRegistry};

// The cursor is shown first only when asked; the box has no owner window.
void ShowError(const char* text, bool showCursor)
{
    if (showCursor)
    {
        Platform::ShowCursor(true);
    }
    Platform::MessageBoxA(nullptr, text, kCaption, Platform::MessageBoxIconError);
}

// The context must point to a std::vector of device ids; each enumerated device's instance id is
// appended to it.
bool CollectController(const Platform::Input::DeviceInstance& instance, void* context)
{
    static_cast<std::vector<Platform::Input::DeviceId>*>(context)->push_back(instance.instance);
    return true;
}

} // namespace

// Publishes this object before any window exists, so messages sent during window creation already
// reach it. It also fills the class that CreateWindows registers.
CQenApplication::CQenApplication(Platform::InstanceHandle instance) : m_instance(instance)
{
    s_application = this;
    m_windowClass.style = Platform::CS_OWNDC;
    m_windowClass.procedure = &CQenApplication::WindowProc;
    m_windowClass.instance = instance;
    m_windowClass.icon = Platform::LoadIconA(nullptr, Platform::IDI_APPLICATION);
    m_windowClass.cursor = Platform::LoadCursorA(nullptr, Platform::IDC_ARROW);
    m_windowClass.className = kClassName;
}

// Deletes only the records Shutdown has not deleted already, because Shutdown empties the list
// after deleting.
CQenApplication::~CQenApplication()
{
    if (s_application == this)
    {
        s_application = nullptr;
    }
    for (CAdapterRecord* record : m_adapters)
    {
        delete record;
    }
}

CQenApplication* CQenApplication::GetApplication()
{
    return s_application;
}

void CQenApplication::Quit()
{
    m_quit = true;
}

void CQenApplication::FailStart()
{
    m_startFailed = true;
    Quit();
}

void CQenApplication::RequestDeviceReset()
{
    m_lost = true;
}

// Each step depends on the previous ones: adapters come from the graphics object, the device is
// created for the windows the records now hold, and input binds to head 0's window. On false,
// RunApplication skips the game objects but still calls Shutdown.
bool CQenApplication::Init()
{
    m_graphicsObject = CreateGraphics(m_version31 ? 31 : 32);
    if (m_graphicsObject == nullptr)
    {
        ReportDirectXMissing();
        return false;
    }
    m_adapters = EnumerateAdapters(m_graphicsObject, m_deviceType, &m_specialAdapter);
    SelectAdapter();
    // The enumeration may fill m_specialAdapter; when the option is set and it did, it overrides
    // the first adapter chosen just above.
    if (m_preferSpecialAdapter && m_specialAdapter != nullptr)
    {
        m_displaySettings.SetAdapter(m_specialAdapter);
    }
    if (!CreateWindows())
    {
        return false;
    }
    if (!m_displaySettings.CreateDevice(*this, *this, m_graphicsObject, &m_createdDevice))
    {
        return false;
    }
    InitEngine(m_createdDevice, m_graphicsObject);
    return SetUpInput();
}

void CQenApplication::SelectAdapter()
{
    m_displaySettings.SetAdapter(m_adapters.empty() ? nullptr : m_adapters.front());
}

bool CQenApplication::CreateWindows()
{
    Platform::RegisterClassExA(&m_windowClass);
    m_classRegistered = true;
    // Clamped to the range 0 to kMaxHeads, so a bad head count never indexes past the records.
    const int heads = std::clamp(m_displaySettings.headCount, 0, CDisplaySettings::kMaxHeads);
    for (int i = 0; i < heads; ++i)
    {
        PresentParameters& record = m_displaySettings.records[i];
        // AdjustWindowRectEx grows this client rectangle to the full window size, so the client
        // area matches the back buffer. Each head is offset by 50 pixels (head 2 starts at
        // 100,100).
        Platform::WindowRect rect{0, 0, static_cast<std::int32_t>(record.BackBufferWidth),
                                  static_cast<std::int32_t>(record.BackBufferHeight)};
        Platform::AdjustWindowRectEx(&rect, m_windowStyle, false, Platform::WS_EX_APPWINDOW);
        Platform::WindowHandle window =
            Platform::CreateWindowExA(0, m_windowClass.className, m_windowClass.className, m_windowStyle,
                                      50 * i, 50 * i, rect.right - rect.left, rect.bottom - rect.top,
                                      Platform::GetDesktopWindow(), nullptr, m_instance, nullptr);
        // Head 0's flag decides the style for every window, so all heads share one mode.
        if (m_displaySettings.records[0].Windowed != 1)
        {
            Platform::SetWindowLongA(window, Platform::GWL_STYLE,
                                     static_cast<std::int32_t>(kFullScreenStyle));
        }
        record.hDeviceWindow = window;
    }
    return true;
}

// A mouse or keyboard that cannot be created is skipped, but one that is created and cannot be
// configured fails the start. The same holds for controllers.
bool CQenApplication::SetUpInput()
{
    using namespace Platform::Input;
    if (Failed(CreateInput(m_instance, InputVersion, &m_input)) || m_input == nullptr)
    {
        ShowError("SDL2Create failed !\nthis program needs SDL2", false);
        return false;
    }
    Platform::WindowHandle window = m_displaySettings.records[0].hDeviceWindow;
    if (Succeeded(m_input->CreateDevice(SystemMouse, &m_mouse)))
    {
        if (Failed(m_mouse->SetDataFormat(DataFormat::Mouse)) ||
            Failed(m_mouse->SetCooperativeLevel(window, m_mouseFlags)))
        {
            return false;
        }
    }
    if (Succeeded(m_input->CreateDevice(SystemKeyboard, &m_keyboard)))
    {
        if (Failed(m_keyboard->SetDataFormat(DataFormat::Keyboard)) ||
            Failed(m_keyboard->SetCooperativeLevel(window, m_keyboardFlags)))
        {
            return false;
        }
    }
    std::vector<DeviceId> found;
    m_input->EnumDevices(DeviceClassGameController, &CollectController, &found, EnumAttachedOnly);
    // Sized to the found list so that slot i belongs to found[i]; a slot stays null when that
    // device cannot be created.
    m_controllers.assign(found.size(), nullptr);
    for (std::size_t i = 0; i < found.size(); ++i)
    {
        if (Failed(m_input->CreateDevice(found[i], &m_controllers[i])))
        {
            m_controllers[i] = nullptr; // passed over from here on
            continue;
        }
        if (Failed(m_controllers[i]->SetDataFormat(DataFormat::Joystick)) ||
            Failed(m_controllers[i]->SetCooperativeLevel(window, m_controllerFlags)))
        {
            return false;
        }
    }
    return true;
}

// Each device is unacquired before it is released, and the pointers are nulled, so a second call
// releases nothing.
void CQenApplication::ReleaseInput()
{
    for (Platform::Input::Device** device : {&m_keyboard, &m_mouse})
    {
        if (*device != nullptr)
        {
            (*device)->Unacquire();
            std::exchange(*device, nullptr)->Release();
        }
    }
    for (Platform::Input::Device* controller : m_controllers)
    {
        if (controller != nullptr)
        {
            controller->Unacquire();
            controller->Release();
        }
    }
    m_controllers.clear();
    if (m_input != nullptr)
    {
        std::exchange(m_input, nullptr)->Release();
    }
}

// Releases in reverse order of Init: input, engine, heads and device, then adapter records,
// windows and window class, and the graphics object last. The local steps test what they release,
// so they also cope with an Init that stopped part way.
void CQenApplication::Shutdown()
{
    ReleaseInput();
    ShutdownEngine();
    ReleaseHeadsAndDevice(m_createdDevice);
    // Adapter records hold the graphics object: they go before its last release.
    for (CAdapterRecord* record : m_adapters)
    {
        delete record;
    }
    m_adapters.clear();
    m_specialAdapter = nullptr;
    m_displaySettings.chosenAdapter = nullptr;
    if (m_classRegistered)
    {
        // The class cannot be unregistered while one of its windows lives.
        for (PresentParameters& record : m_displaySettings.records)
        {
            if (record.hDeviceWindow != nullptr && Platform::IsWindow(record.hDeviceWindow))
            {
                Platform::DestroyWindow(record.hDeviceWindow);
            }
            record.hDeviceWindow = nullptr;
        }
        Platform::UnregisterClassA(m_windowClass.className, m_instance);
        m_classRegistered = false;
    }
    if (m_graphicsObject != nullptr)
    {
        std::exchange(m_graphicsObject, nullptr)->Release();
    }
}

// Regaining focus acquires every input device and restores normal priority. OnDeactivate mirrors
// this and drops to idle priority.
void CQenApplication::OnActivate()
{
    for (Platform::Input::Device* device : {m_mouse, m_keyboard})
    {
        if (device != nullptr)
        {
            device->Acquire();
        }
    }
    for (Platform::Input::Device* controller : m_controllers)
    {
        if (controller != nullptr)
        {
            controller->Acquire();
        }
    }
    Platform::SetPriorityClass(Platform::GetCurrentProcess(), Platform::NORMAL_PRIORITY_CLASS);
}

void CQenApplication::OnDeactivate()
{
    for (Platform::Input::Device* device : {m_mouse, m_keyboard})
    {
        if (device != nullptr)
        {
            device->Unacquire();
        }
    }
    for (Platform::Input::Device* controller : m_controllers)
    {
        if (controller != nullptr)
        {
            controller->Unacquire();
        }
    }
    Platform::SetPriorityClass(Platform::GetCurrentProcess(), Platform::IDLE_PRIORITY_CLASS);
}

void CQenApplication::ReportDirectXMissing()
{
    ShowError(
        "OpenGL 3.3 is required to run this application.\nYou can find a OpenGL 3.3 distribution on the CD.",
        true);
}

void CQenApplication::ReportCreateDeviceFailed(Result result)
{
    // snprintf truncates a message that would not fit in 2048 bytes.
    char text[2048];
    std::snprintf(text, sizeof text, "%s%s",
                  "OpenGL 3.3-CreateDevice failed !\n hardware accelleration needed! \n", ErrorName(result));
    ShowError(text, true);
}

// Heads drop their swap chains first, then registries hear of the loss in kLostOrder. Finally the
// state cache is invalidated, so states are set again after the reset rather than assumed.
void CQenApplication::OnDeviceLost()
{
    for (CDisplayHead* head : m_heads)
    {
        head->AttachSwapChain(nullptr);
    }
    for (EngineRegistry registry : kLostOrder)
    {
        if (m_registries[registry] != nullptr)
        {
            m_registries[registry]->SendEvent("devicelost");
        }
    }
    if (m_stateManager != nullptr)
    {
        m_stateManager->InvalidateCache();
    }
}

// Head i takes the device's swap chain i while the device has that many, otherwise an additional
// chain built from records[i]. With two heads and one device chain, head 1 gets a new chain. A
// failure hands the head null, and the local reference is released once the head has been given
// the pointer.
void CQenApplication::OnDeviceReset()
{
    for (std::size_t i = 0; i < m_heads.size(); ++i)
    {
        SwapChain* swapChain = nullptr;
        const auto index = static_cast<std::uint32_t>(i);
        const Result result =
            index < m_device->GetNumberOfSwapChains()
                ? m_device->GetSwapChain(index, &swapChain)
                : m_device->CreateAdditionalSwapChain(&m_displaySettings.records[i], &swapChain);
        if (Failed(result))
        {
            BaseLib::DebugOutput("Head %zu: no swap chain after the reset (%s)\n", i, ErrorName(result));
        }
        m_heads[i]->AttachSwapChain(swapChain);
        if (swapChain != nullptr)
        {
            swapChain->Release();
        }
    }
    for (EngineRegistry registry : kResetOrder)
    {
        if (m_registries[registry] != nullptr)
        {
            m_registries[registry]->SendEvent("devicereset");
        }
    }
}

bool CQenApplication::OnKeyDown(std::uint32_t virtualKey)
{
    if (virtualKey != kEscape)
    {
        return false;
    }
    // Flips from head 0's value: if records[0].Windowed is 1, every record becomes 0, otherwise
    // every record becomes 1.
    const std::int32_t windowed = m_displaySettings.records[0].Windowed != 1 ? 1 : 0;
    for (PresentParameters& record : m_displaySettings.records)
    {
        record.Windowed = windowed;
    }
    // The actual switch happens in Run's loop, which resets the device with the updated records.
    RequestDeviceReset();
    return true;
}

bool CQenApplication::OnClose()
{
    // With no hook, closing goes ahead; a hook returning false keeps WM_CLOSE from its default
    // handling.
    return m_closeHook ? m_closeHook() : true;
}

// Returning true lets each message continue to the built-in handling below; false ends it with 0.
bool CQenApplication::HandleMessage(Platform::WindowHandle, std::uint32_t, Platform::MessageFirst,
                                    Platform::MessageSecond)
{
    return true;
}

// Only frames driven by Run's idle loop tick; paint-triggered frames do nothing here.
void CQenApplication::Frame(bool fromPaint)
{
    if (!fromPaint)
    {
        Tick();
    }
}

void CQenApplication::Run()
{
    // Windows are shown from the highest head down, so head 0 is shown last.
    for (int i = std::clamp(m_displaySettings.headCount, 0, CDisplaySettings::kMaxHeads) - 1; i >= 0; --i)
    {
        Platform::ShowWindow(m_displaySettings.records[i].hDeviceWindow, Platform::SW_SHOWDEFAULT);
        Platform::UpdateWindow(m_displaySettings.records[i].hDeviceWindow);
    }
    m_running = true;
    bool resetFailing = false; // traced once per run of failed resets
    // Pending messages are always drained before any frame or reset is attempted.
    while (!m_quit)
    {
        Platform::Message message;
        if (Platform::PeekMessageA(&message, nullptr, 0, 0, Platform::PM_REMOVE))
        {
            Platform::TranslateMessage(&message);
            Platform::DispatchMessageA(&message);
            continue;
        }
        const Result state = m_device->TestCooperativeLevel();
        // m_lost can also be set by RequestDeviceReset while the device reports no problem, which
        // leads straight to the reset branch.
        if (state == DeviceLost || state == DeviceNotReset)
        {
            m_lost = true;
        }
        if (!m_lost)
        {
            Frame(false);
        }
        else if (state == DeviceLost)
        {
            // A lost device cannot be reset yet, so the loop polls it every 500 ms.
            Platform::Sleep(500);
        }
        else
        {
            OnDeviceLost();
            // Resetting with the records applies any change made to them, such as the Windowed
            // flags from OnKeyDown.
            const Result reset = m_device->Reset(m_displaySettings.records);
            if (Failed(reset))
            {
                // Re-creating resources on a device that was not reset would fail silently: try again later.
                if (!resetFailing)
                {
                    // Traced only for the first failure in a row; resetFailing is cleared on
                    // success.
                    BaseLib::DebugOutput("Device reset failed (%s); retrying\n", ErrorName(reset));
                }
                resetFailing = true;
                Platform::Sleep(500);
                continue;
            }
            resetFailing = false;
            OnDeviceReset();
            m_lost = false;
        }
    }
    m_running = false;
    // Ensures IsQuitting reports true to RunApplication however the loop ended.
    Quit();
}

// Messages arriving while no instance is published go straight to the default procedure.
Platform::MessageResult CQenApplication::WindowProc(Platform::WindowHandle window, std::uint32_t message,
                                                    Platform::MessageFirst first,
                                                    Platform::MessageSecond second)
{
    if (s_application == nullptr)
    {
        return Platform::DefWindowProcA(window, message, first, second);
    }
    return s_application->HandleWindowMessage(window, message, first, second);
}

Platform::MessageResult CQenApplication::HandleWindowMessage(Platform::WindowHandle window,
                                                             std::uint32_t message,
                                                             Platform::MessageFirst first,
                                                             Platform::MessageSecond second)
{
    // HandleMessage is asked only while not quitting; after Quit, every message reaches the
    // switch.
    if (!m_quit && !HandleMessage(window, message, first, second))
    {
        return 0;
    }
    switch (message)
    {
    case Platform::WM_DESTROY:
    case Platform::WM_QUIT:
        Quit();
        return 0;
    case Platform::WM_ACTIVATE:
        // Any other activation state, including inactive, counts as deactivation.
        if (first == Platform::WA_ACTIVE || first == Platform::WA_CLICKACTIVE)
        {
            OnActivate();
        }
        else
        {
            OnDeactivate();
        }
        return 0;
    case Platform::WM_PAINT:
        // Frames are drawn only while Run is looping. ValidateRect marks the window as painted, so
        // WM_PAINT does not arrive again at once.
        if (m_running && !m_quit)
        {
            Frame(true);
            Platform::ValidateRect(window, nullptr);
        }
        return 0;
    case Platform::WM_CLOSE:
        if (OnClose())
        {
            return Platform::DefWindowProcA(window, message, first, second);
        }
        return 0;
    case Platform::WM_KEYDOWN:
        // OnKeyDown's result is ignored; every key-down message returns 0.
        OnKeyDown(static_cast<std::uint32_t>(first));
        return 0;
    default:
        return Platform::DefWindowProcA(window, message, first, second);
    }
}

// Returns 0 when the application was already quitting before Init or ended normally. It returns
// StartFailedStatus when Init failed or FailStart was called, for example from CreateGameObjects.
// In that case Run is skipped but DestroyGameObjects and Shutdown still run.
int RunApplication(CQenApplication* application)
{
    if (application->IsQuitting())
    {
        return 0;
    }
    const bool started = application->Init();
    if (started && !application->IsQuitting())
    {
        application->CreateGameObjects();
        if (!application->IsQuitting())
        {
            application->Run();
        }
        application->DestroyGameObjects();
    }
    application->Shutdown();
    // Shutdown runs after every Init call, including one that failed.
    return !started || application->HasStartFailed() ? StartFailedStatus : 0;
}

} // namespace Qen
