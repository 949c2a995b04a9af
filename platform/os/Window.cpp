/*
 * Emulates a Win32-style window API on top of SDL. Classes and windows are records owned by the
 * shared WindowSystem singleton, and handles are raw pointers to those records; each call checks a
 * handle by a linear search (Live) before using it. Registering a class or creating a window first
 * holds SDL video through HoldVideo. Unregistering the last class and destroying the last window
 * lets video go through ReleaseVideoWhenUnused, which also resets the queues and the key state.
 * WM_DESTROY, WM_ACTIVATE and WM_PAINT are sent by calling the class procedure directly, and the
 * process priority class is mapped onto nice values.
 */
#include "platform/os/Window.h"

#include "platform/os/Cursor.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/Messages.h"
#include "platform/os/SessionEnd.h"
#include "platform/os/WindowAccess.h"
#include "platform/os/WindowSystem.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Platform
{

namespace
{

// Stands for the desktop; only ever compared, never dereferenced.
WindowRecord desktopRecord;

WindowClassEntry* FindClass(const char* name)
{
    // The name is compared with each std::string entry by content. A null name matches no class.
    if (name == nullptr)
    {
        return nullptr;
    }
    for (const auto& entry : Windows().classes)
    {
        if (entry->name == name)
        {
            return entry.get();
        }
    }
    return nullptr;
}

// A handle counts only while a record with that exact address is in the list, so a destroyed
// window's handle fails here. The desktop handle and null both map to null, so neither is ever
// treated as a real window. Live does not check the destroying flag; DestroyWindow checks it
// itself.
WindowRecord* Live(WindowHandle window)
{
    if (window == nullptr || window == &desktopRecord)
    {
        return nullptr;
    }
    for (const auto& record : Windows().windows)
    {
        if (record.get() == window)
        {
            return record.get();
        }
    }
    return nullptr;
}

void ApplyBorder(WindowRecord& record)
{
    // A popup is never bordered and never resizable, even when WS_THICKFRAME is also set.
    const bool popup = (record.style & WS_POPUP) != 0;
    SDL_SetWindowBordered(record.sdl, popup ? SDL_FALSE : SDL_TRUE);
    SDL_SetWindowResizable(record.sdl,
                           (!popup && (record.style & WS_THICKFRAME) != 0) ? SDL_TRUE : SDL_FALSE);
}

// The process-wide priority state: the class last accepted, whether the nice value is currently
// lowered, and the nice value to restore.
std::uint32_t priorityClass = NORMAL_PRIORITY_CLASS;
bool priorityLowered = false;
int normalNice = 0;

// Whether this process could go back from the idle nice value to the normal one: raising priority
// needs privilege or a nice limit that allows it.
bool CanRaisePriorityBackTo(int niceValue)
{
    // Root may always raise its priority again.
    if (geteuid() == 0)
    {
        return true;
    }
    rlimit limit{};
    if (getrlimit(RLIMIT_NICE, &limit) != 0)
    {
        return false;
    }
    // RLIMIT_NICE allows nice values down to 20 minus the limit. With a limit of 20, the lowest
    // allowed value is 0, so a normal nice of 0 can be restored. With a limit of 0, the lowest is
    // 20, so it cannot.
    const long lowestAllowed = 20 - static_cast<long>(limit.rlim_cur);
    return limit.rlim_cur == RLIM_INFINITY || niceValue >= lowestAllowed;
}

} // namespace

InstanceHandle GetModuleHandleA(const char* moduleName)
{
    // Only compared, never dereferenced.
    static char programInstance;
    // Only the program itself, asked with a null name, gets a handle; the address is stable and
    // unique for the process's lifetime.
    return moduleName == nullptr ? reinterpret_cast<InstanceHandle>(&programInstance) : nullptr;
}

WindowSystem& Windows()
{
    static WindowSystem system;
    return system;
}

WindowRecord* FindWindowBySdlId(std::uint32_t id)
{
    for (const auto& record : Windows().windows)
    {
        // Records being destroyed are skipped, so SDL events that arrive during WM_DESTROY reach
        // no window.
        if (record->sdlId == id && !record->destroying)
        {
            return record.get();
        }
    }
    return nullptr;
}

bool HoldVideo()
{
    WindowSystem& system = Windows();
    // Holding is idempotent; setup runs only on the first successful hold after video was
    // released.
    if (system.videoHeld)
    {
        return true;
    }
    // Closing the last window must give WM_CLOSE once, not a quit request on top of it.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        TraceWindowing(std::string("cannot start SDL video: ") + SDL_GetError());
        return false;
    }
    system.videoHeld = true;
    StartSessionEndWatch();
    // A fresh video start syncs cursor visibility with the display count. It also copies the
    // system's lock toggles into both key-state sets so the first messages see the right Caps, Num
    // and Scroll state.
    SDL_ShowCursor(CursorDisplayCount() >= 0 ? SDL_ENABLE : SDL_DISABLE);
    const std::int32_t locks = SystemLocks();
    system.takenKeys.ApplyLocks(locks);
    system.convertedKeys.ApplyLocks(locks);
    return true;
}

void ReleaseVideoWhenUnused()
{
    WindowSystem& system = Windows();
    // Video goes only when no class and no window is left.
    if (!system.videoHeld || !system.classes.empty() || !system.windows.empty())
    {
        return;
    }
    // Queued messages, key and button state and the mouse collector are cleared before video
    // stops, so nothing left over refers to windows of the earlier run.
    system.posted.clear();
    system.input.clear();
    system.takenKeys = KeyStates{};
    system.convertedKeys = KeyStates{};
    system.buttons = 0;
    system.mouseButtons = 0;
    system.mouseCollector = nullptr;
    FreeSdlCursors();
    system.videoHeld = false;
    StopSessionEndWatch();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void TraceWindowing(const std::string& text)
{
    WriteDebugOutput((text + "\n").c_str());
}

std::uint16_t RegisterClassExA(const WindowClass* windowClass)
{
    // Incomplete records and duplicate names are rejected before HoldVideo, so a refused
    // registration never starts video.
    if (windowClass == nullptr || windowClass->className == nullptr || windowClass->procedure == nullptr ||
        FindClass(windowClass->className) != nullptr)
    {
        return 0;
    }
    if (!HoldVideo())
    {
        return 0;
    }
    auto entry = std::make_unique<WindowClassEntry>();
    entry->name = windowClass->className;
    entry->style = windowClass->style;
    entry->procedure = windowClass->procedure;
    entry->icon = windowClass->icon;
    entry->cursor = windowClass->cursor;
    Windows().classes.push_back(std::move(entry));
    // The number is derived from the count: the first class gives 0xC001, the second 0xC002.
    return static_cast<std::uint16_t>(0xC000 + Windows().classes.size());
}

bool UnregisterClassA(const char* className, InstanceHandle)
{
    WindowClassEntry* entry = FindClass(className);
    if (entry == nullptr)
    {
        return false;
    }
    auto& windows = Windows().windows;
    // The class stays registered while a window of it exists, because each window record points at
    // its class entry.
    if (std::any_of(windows.begin(), windows.end(), [&](const auto& w) { return w->windowClass == entry; }))
    {
        return false;
    }
    auto& classes = Windows().classes;
    classes.erase(
        std::find_if(classes.begin(), classes.end(), [&](const auto& c) { return c.get() == entry; }));
    ReleaseVideoWhenUnused();
    return true;
}

bool AdjustWindowRectEx(WindowRect* rect, std::uint32_t, bool, std::uint32_t)
{
    // The style, menu and extended-style arguments are ignored.
    return rect != nullptr;
}

WindowHandle CreateWindowExA(std::uint32_t, const char* className, const char* title, std::uint32_t style,
                             std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                             WindowHandle, MenuHandle, InstanceHandle, void*)
{
    WindowClassEntry* entry = FindClass(className);
    if (entry == nullptr)
    {
        TraceWindowing(std::string("CreateWindowExA: unknown window class ") +
                       (className ? className : "(null)"));
        return nullptr;
    }
    if (!HoldVideo())
    {
        return nullptr;
    }
    const std::uint32_t hidden = SDL_WINDOW_HIDDEN;
    const char* text = title != nullptr ? title : "";
    // Sizes are clamped to at least 1, so 0 x 480 becomes 1 x 480.
    width = std::max(width, 1);
    height = std::max(height, 1);
    auto record = std::make_unique<WindowRecord>();
    record->sdl = SDL_CreateWindow(text, x, y, width, height, hidden | SDL_WINDOW_OPENGL);
    // hasOpenGl reflects only the first attempt; the fallback window below keeps it false.
    record->hasOpenGl = record->sdl != nullptr;
    if (record->sdl == nullptr)
    {
        // A video driver without OpenGL still gets a window; the device layer sees WindowHasOpenGl false.
        TraceWindowing(std::string("no OpenGL window: ") + SDL_GetError());
        record->sdl = SDL_CreateWindow(text, x, y, width, height, hidden);
    }
    if (record->sdl == nullptr)
    {
        TraceWindowing(std::string("CreateWindowExA: ") + SDL_GetError());
        // If this failure left nothing else using video, the video subsystem is released again.
        ReleaseVideoWhenUnused();
        return nullptr;
    }
    record->sdlId = SDL_GetWindowID(record->sdl);
    WatchDisplayConnection(record->sdl);
    record->windowClass = entry;
    // WS_VISIBLE is dropped because the SDL window is created hidden; the window becomes visible
    // only through ShowWindow.
    record->style = style & ~WS_VISIBLE;
    record->cursor = entry->cursor;
    ApplyBorder(*record);
    // The raw handle is taken before the move. The record is heap-owned, so the pointer stays
    // valid after push_back.
    WindowHandle handle = record.get();
    Windows().windows.push_back(std::move(record));
    ApplyClassIcon(handle);
    return handle;
}

bool IsWindow(WindowHandle window)
{
    return Live(window) != nullptr;
}

bool DestroyWindow(WindowHandle window)
{
    WindowRecord* record = Live(window);
    if (record == nullptr || record->destroying)
    {
        return false;
    }
    // destroying is set before WM_DESTROY, so a nested DestroyWindow from the procedure returns
    // false. Live still accepts the handle, so the procedure can keep using other calls.
    record->destroying = true;
    record->windowClass->procedure(window, WM_DESTROY, 0, 0);
    WindowSystem& system = Windows();
    // Every shared slot naming this window is cleared. No WM_ACTIVATE is sent when the active
    // window is destroyed.
    for (WindowHandle* slot :
         {&system.active, &system.capture, &system.pointerWindow, &system.focusRequested})
    {
        if (*slot == window)
        {
            *slot = nullptr;
        }
    }
    // The SDL mouse capture ends whenever no capture window is left after the clearing.
    if (system.capture == nullptr)
    {
        SDL_CaptureMouse(SDL_FALSE);
    }
    DropMessagesOf(window);
    // When the display connection is lost, the SDL window is not destroyed; only the record is
    // removed.
    if (!IsDisplayLost())
    {
        SDL_DestroyWindow(record->sdl);
    }
    auto& windows = system.windows;
    windows.erase(
        std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.get() == record; }));
    ReleaseVideoWhenUnused();
    return true;
}

std::int32_t SetWindowLongA(WindowHandle window, std::int32_t index, std::int32_t value)
{
    WindowRecord* record = Live(window);
    if (record == nullptr || index != GWL_STYLE)
    {
        return 0;
    }
    // The previous value is read through GetWindowLongA, so it includes WS_VISIBLE while the
    // window is shown.
    const std::int32_t previous = GetWindowLongA(window, index);
    // The new value replaces the whole style, including WS_VISIBLE, which ShowWindow counts as
    // visible.
    record->style = static_cast<std::uint32_t>(value);
    ApplyBorder(*record);
    return previous;
}

std::int32_t GetWindowLongA(WindowHandle window, std::int32_t index)
{
    const WindowRecord* record = Live(window);
    if (record == nullptr || index != GWL_STYLE)
    {
        return 0;
    }
    return static_cast<std::int32_t>(record->style | (record->shown ? WS_VISIBLE : 0));
}

bool ShowWindow(WindowHandle window, std::int32_t command)
{
    WindowRecord* record = Live(window);
    if (record == nullptr)
    {
        return false;
    }
    // Either flag counts, so a visible bit set through SetWindowLongA makes the window count as
    // visible before.
    const bool wasVisible = record->shown || (record->style & WS_VISIBLE) != 0;
    WindowSystem& system = Windows();
    if (command == SW_HIDE)
    {
        SDL_HideWindow(record->sdl);
        record->shown = false;
        record->style &= ~WS_VISIBLE;
        // active is cleared before WA_INACTIVE is sent, so during that message GetActiveWindow
        // already returns null.
        if (system.active == window)
        {
            system.active = nullptr;
            SendActivate(window, WA_INACTIVE);
        }
        return wasVisible;
    }
    SDL_ShowWindow(record->sdl);
    SDL_RaiseWindow(record->sdl);
    SDL_SetWindowInputFocus(record->sdl);
    record->shown = true;
    record->style |= WS_VISIBLE;
    // The request time lets the event conversion ignore stale focus events for a while.
    system.focusRequested = window;
    system.focusRequestTime = SDL_GetTicks();
    // Re-showing the already active window sends no WM_ACTIVATE. On a change, lock toggles are
    // refreshed first, then the previous window gets WA_INACTIVE before this one gets WA_ACTIVE.
    if (system.active != window)
    {
        WindowHandle previous = system.active;
        system.active = window;
        const std::int32_t locks = SystemLocks();
        system.takenKeys.ApplyLocks(locks);
        system.convertedKeys.ApplyLocks(locks);
        if (previous != nullptr)
        {
            SendActivate(previous, WA_INACTIVE);
        }
        SendActivate(window, WA_ACTIVE);
    }
    return wasVisible;
}

void SendActivate(WindowHandle window, std::uint32_t code)
{
    if (WindowRecord* record = Live(window))
    {
        record->windowClass->procedure(window, WM_ACTIVATE, code, 0);
    }
}

bool UpdateWindow(WindowHandle window)
{
    WindowRecord* record = Live(window);
    if (record == nullptr)
    {
        return false;
    }
    // UpdateWindow leaves the invalid flag set; WM_PAINT repeats on each call until the procedure
    // calls ValidateRect.
    if (record->invalid)
    {
        record->windowClass->procedure(window, WM_PAINT, 0, 0);
    }
    return true;
}

bool ValidateRect(WindowHandle window, const WindowRect*)
{
    WindowRecord* record = Live(window);
    if (record == nullptr)
    {
        return false;
    }
    record->invalid = false;
    return true;
}

bool InvalidateRect(WindowHandle window, const WindowRect*, bool)
{
    WindowRecord* record = Live(window);
    if (record == nullptr)
    {
        return false;
    }
    record->invalid = true;
    return true;
}

WindowHandle GetDesktopWindow()
{
    return &desktopRecord;
}

bool GetClientRect(WindowHandle window, WindowRect* rect)
{
    WindowRecord* record = Live(window);
    if (record == nullptr || rect == nullptr)
    {
        return false;
    }
    int width = 0;
    int height = 0;
    // The origin is always (0, 0); only the current SDL size is read.
    SDL_GetWindowSize(record->sdl, &width, &height);
    *rect = WindowRect{0, 0, width, height};
    return true;
}

bool IsIconic(WindowHandle window)
{
    const WindowRecord* record = Live(window);
    return record != nullptr && record->minimised;
}

WindowHandle GetActiveWindow()
{
    return Windows().active;
}

WindowHandle SetCapture(WindowHandle window)
{
    WindowSystem& system = Windows();
    WindowHandle previous = system.capture;
    // For a handle that is not a live window, capture is left unchanged and the current capture
    // window is returned.
    if (Live(window) == nullptr)
    {
        return previous;
    }
    system.capture = window;
    // SDL refuses without mouse focus (for example under a test without a pointer); the capture
    // window still gets the mouse messages of the program's windows.
    SDL_CaptureMouse(SDL_TRUE);
    return previous;
}

bool ReleaseCapture()
{
    Windows().capture = nullptr;
    // Release is unconditional and always succeeds, even with no capture set.
    SDL_CaptureMouse(SDL_FALSE);
    return true;
}

WindowHandle GetCapture()
{
    return Windows().capture;
}

SDL_Window* SdlWindowOf(WindowHandle window)
{
    const WindowRecord* record = Live(window);
    return record != nullptr ? record->sdl : nullptr;
}

WindowHandle WindowOfSdlWindow(SDL_Window* sdlWindow)
{
    if (sdlWindow == nullptr)
    {
        return nullptr;
    }
    for (const auto& record : Windows().windows)
    {
        // Unlike FindWindowBySdlId, this also finds records that are being destroyed.
        if (record->sdl == sdlWindow)
        {
            return record.get();
        }
    }
    return nullptr;
}

bool WindowHasOpenGl(WindowHandle window)
{
    const WindowRecord* record = Live(window);
    return record != nullptr && record->hasOpenGl;
}

void SetWindowPictureSize(WindowHandle window, int width, int height)
{
    if (WindowRecord* record = Live(window))
    {
        // Negative sizes become 0, which means no scaling.
        record->pictureWidth = std::max(width, 0);
        record->pictureHeight = std::max(height, 0);
    }
}

WindowRect PictureArea(int pictureWidth, int pictureHeight, int clientWidth, int clientHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || clientWidth <= 0 || clientHeight <= 0)
    {
        return WindowRect{0, 0, std::max(clientWidth, 0), std::max(clientHeight, 0)};
    }
    // The side that limits the scale fills the client area; the other is scaled by the same factor.
    const std::int64_t widthByHeight = std::int64_t{clientWidth} * pictureHeight;
    const std::int64_t heightByWidth = std::int64_t{clientHeight} * pictureWidth;
    std::int32_t width = clientWidth;
    std::int32_t height = clientHeight;
    if (widthByHeight > heightByWidth)
    {
        width = static_cast<std::int32_t>(heightByWidth / pictureHeight);
    }
    else if (widthByHeight < heightByWidth)
    {
        height = static_cast<std::int32_t>(widthByHeight / pictureWidth);
    }
    // Odd leftovers round down, so a one-pixel excess goes to the right or bottom bar.
    const std::int32_t left = (clientWidth - width) / 2;
    const std::int32_t top = (clientHeight - height) / 2;
    return WindowRect{left, top, left + width, top + height};
}

ProcessHandle GetCurrentProcess()
{
    // A fixed value; the priority functions ignore the handle anyway.
    return -1;
}

bool SetPriorityClass(ProcessHandle, std::uint32_t newClass)
{
    if (newClass != NORMAL_PRIORITY_CLASS && newClass != IDLE_PRIORITY_CLASS)
    {
        return false;
    }
    // The current nice value is saved only on the first move to idle. If lowering is not allowed
    // or fails, the class is still recorded and true is returned.
    if (newClass == IDLE_PRIORITY_CLASS && !priorityLowered)
    {
        errno = 0;
        const int current = getpriority(PRIO_PROCESS, 0);
        if (errno == 0 && CanRaisePriorityBackTo(current) && setpriority(PRIO_PROCESS, 0, 19) == 0)
        {
            normalNice = current;
            priorityLowered = true;
        }
    }
    else if (newClass == NORMAL_PRIORITY_CLASS && priorityLowered)
    {
        // Failure to restore the nice value is not reported; the flag is cleared regardless.
        setpriority(PRIO_PROCESS, 0, normalNice);
        priorityLowered = false;
    }
    priorityClass = newClass;
    return true;
}

std::uint32_t GetPriorityClass(ProcessHandle)
{
    return priorityClass;
}

} // namespace Platform
