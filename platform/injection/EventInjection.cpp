/*
 * Builds SDL events by hand and pushes them onto SDL's queue as if the system had sent them, each
 * aimed at the SDL window behind a WindowHandle. Injected focus and mouse events carry a mark, so
 * an SDL event filter can tell them apart from the system's own. While the atomic keep flag is
 * set, the filter drops the unmarked ones. The filter is installed lazily, when input starts being
 * kept or when an injected focus arrives while it is kept, and it stays installed afterwards.
 */
#include "platform/injection/EventInjection.h"

#include "platform/os/WindowAccess.h"
#include "platform/os/WindowSystem.h"

#include <atomic>
#include <cstring>

namespace Platform
{

namespace
{

// The mark an injected event carries: a focus event in its first datum, which SDL leaves zero in its own,
// a mouse event as its mouse (SDL's own are 0, or its touch mouse's all ones).
constexpr Sint32 kInjectedMark = 0x51F0C05;
// Same bits as the focus mark, placed in the mouse's "which" field of motion, button and wheel
// events.
constexpr Uint32 kInjectedMouse = static_cast<Uint32>(kInjectedMark);

// Atomic because it is read from inside SDL's filter callback as well as set by the functions
// here.
std::atomic<bool> g_keepInjectedInput{false};

// Whether the event is the system's own focus or mouse event, which kept injected input drops.
bool SystemFocusOrMouse(const SDL_Event& event)
{
    // Key, text, quit and non-focus window events always pass, injected or not.
    switch (event.type)
    {
    case SDL_WINDOWEVENT:
        return (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) &&
               event.window.data1 != kInjectedMark;
    case SDL_MOUSEMOTION:
        return event.motion.which != kInjectedMouse;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return event.button.which != kInjectedMouse;
    case SDL_MOUSEWHEEL:
        return event.wheel.which != kInjectedMouse;
    default:
        return false;
    }
}

// SDL's event filter while injected input is kept: the system's focus and mouse events never reach the
// queue.
int DropSystemInput(void*, SDL_Event* event)
{
    // SDL drops an event when its filter returns 0, so with the flag off every event is kept.
    return g_keepInjectedInput.load() && SystemFocusOrMouse(*event) ? 0 : 1;
}

// SDL forgets its filter when its events stop (video quit) and empties its queue when one is set: the
// filter is set once per start of SDL's events and stays, doing nothing while injected input is not kept.
void InstallInputFilter()
{
    SDL_EventFilter filter = nullptr;
    void* data = nullptr;
    // The filter is set only when none is set or another one is, because each set also empties
    // SDL's pending queue.
    if (SDL_GetEventFilter(&filter, &data) == SDL_FALSE || filter != &DropSystemInput)
    {
        SDL_SetEventFilter(&DropSystemInput, nullptr);
    }
}

bool Push(SDL_Event& event)
{
    // The event starts zeroed, so it is stamped with the current tick count, as SDL does for the
    // events it posts.
    event.common.timestamp = SDL_GetTicks();
    return SDL_PushEvent(&event) == 1;
}

bool PushWindowEvent(WindowHandle window, SDL_WindowEventID id, Sint32 first = 0)
{
    SDL_Window* sdl = SdlWindowOf(window);
    if (sdl == nullptr)
    {
        return false;
    }
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(sdl);
    event.window.event = static_cast<Uint8>(id);
    event.window.data1 = first;
    return Push(event);
}

} // namespace

bool InjectKey(WindowHandle window, const char* positionName, bool down, bool repeat, const char* keyName)
{
    SDL_Window* sdl = SdlWindowOf(window);
    // An unknown position name or a window that is not live fails before anything is pushed.
    const SDL_Scancode scancode = SDL_GetScancodeFromName(positionName);
    if (sdl == nullptr || scancode == SDL_SCANCODE_UNKNOWN)
    {
        return false;
    }
    // Without keyName, the symbol is whatever the current layout maps that scancode to.
    const SDL_Keycode key =
        keyName != nullptr ? SDL_GetKeyFromName(keyName) : SDL_GetKeyFromScancode(scancode);
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(sdl);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = key;
    return Push(event);
}

bool InjectText(WindowHandle window, const char* utf8)
{
    SDL_Window* sdl = SdlWindowOf(window);
    // The text plus its terminator must fit SDL's fixed buffer, so with SDL's 32-byte field at
    // most 31 bytes are accepted.
    if (sdl == nullptr || utf8 == nullptr || std::strlen(utf8) >= SDL_TEXTINPUTEVENT_TEXT_SIZE)
    {
        return false;
    }
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = SDL_GetWindowID(sdl);
    std::strcpy(event.text.text, utf8);
    return Push(event);
}

bool InjectMouseMove(WindowHandle window, std::int32_t x, std::int32_t y, std::int32_t relativeX,
                     std::int32_t relativeY)
{
    SDL_Window* sdl = SdlWindowOf(window);
    if (sdl == nullptr)
    {
        return false;
    }
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(sdl);
    event.motion.which = kInjectedMouse;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.xrel = relativeX;
    event.motion.yrel = relativeY;
    return Push(event);
}

bool InjectMouseButton(WindowHandle window, InjectedButton button, bool down, std::int32_t x, std::int32_t y,
                       std::uint8_t clicks)
{
    SDL_Window* sdl = SdlWindowOf(window);
    if (sdl == nullptr)
    {
        return false;
    }
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = SDL_GetWindowID(sdl);
    event.button.which = kInjectedMouse;
    // Any value other than Left or Middle becomes the right button.
    event.button.button = button == InjectedButton::Left     ? SDL_BUTTON_LEFT
                          : button == InjectedButton::Middle ? SDL_BUTTON_MIDDLE
                                                             : SDL_BUTTON_RIGHT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = clicks;
    event.button.x = x;
    event.button.y = y;
    return Push(event);
}

bool InjectMouseWheel(WindowHandle window, std::int32_t notches, std::int32_t x, std::int32_t y)
{
    SDL_Window* sdl = SdlWindowOf(window);
    if (sdl == nullptr)
    {
        return false;
    }
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = SDL_GetWindowID(sdl);
    event.wheel.which = kInjectedMouse;
    event.wheel.y = notches;
    event.wheel.preciseY = static_cast<float>(notches);
    // The direction is "normal", so the sign of notches reaches the program unflipped.
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    event.wheel.mouseX = x;
    event.wheel.mouseY = y;
    return Push(event);
}

bool InjectFocus(WindowHandle window, bool gained, bool asSystem)
{
    if (!asSystem)
    {
        // Clearing the pending focus request lets this focus count at once, even right after a
        // show asked for focus; with asSystem the request stays in force.
        Windows().focusRequested = nullptr;
    }
    if (g_keepInjectedInput.load())
    {
        // SDL may have dropped the filter when its events restarted, so an injected focus while
        // input is kept puts it back.
        InstallInputFilter();
    }
    return PushWindowEvent(window, gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST,
                           kInjectedMark);
}

void KeepInjectedInput(bool keep)
{
    // The flag is stored before the filter is installed. Turning it off leaves the filter in
    // place, where it lets every event through.
    g_keepInjectedInput.store(keep);
    if (keep)
    {
        InstallInputFilter();
    }
}

bool InjectExpose(WindowHandle window)
{
    return PushWindowEvent(window, SDL_WINDOWEVENT_EXPOSED);
}

bool InjectMinimise(WindowHandle window)
{
    return PushWindowEvent(window, SDL_WINDOWEVENT_MINIMIZED);
}

bool InjectRestore(WindowHandle window)
{
    return PushWindowEvent(window, SDL_WINDOWEVENT_RESTORED);
}

bool InjectClose(WindowHandle window)
{
    return PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
}

bool InjectLockState(bool capsLock, bool numLock, bool scrollLock)
{
    if (!Windows().videoHeld)
    {
        return false;
    }
    // Only the three lock bits are replaced. For example, with Shift held and Caps on, (false,
    // true, false) keeps Shift, clears Caps and sets Num.
    const int others = SDL_GetModState() & ~(KMOD_CAPS | KMOD_NUM | KMOD_SCROLL);
    SDL_SetModState(static_cast<SDL_Keymod>(others | (capsLock ? KMOD_CAPS : 0) | (numLock ? KMOD_NUM : 0) |
                                            (scrollLock ? KMOD_SCROLL : 0)));
    return true;
}

bool InjectQuit()
{
    if (!Windows().videoHeld)
    {
        return false;
    }
    SDL_Event event{};
    // A quit event carries no window, so only the window layer running is checked.
    event.type = SDL_QUIT;
    return Push(event);
}

} // namespace Platform
