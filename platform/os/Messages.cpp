/*
 * Turns SDL events into queued window messages and hands them out through PeekMessageA.
 * ConvertPendingEvents drains SDL's queue into the input queue: a converter for each event kind
 * picks the target window, packs the parameters and stamps the last pointer point on the message.
 * PostMessageA, PostQuitMessage and TranslateMessage add to a separate posted queue. A read takes
 * from the posted queue first, then the input queue, then makes a WM_PAINT for an invalid visible
 * window. Converting updates convertedKeys at once, while taking a message replays its key data
 * into takenKeys. All state is shared through Windows().
 */
#include "platform/os/Messages.h"

#include "platform/os/KeyState.h"
#include "platform/os/SessionEnd.h"
#include "platform/os/WindowAccess.h"
#include "platform/os/WindowSystem.h"

#include <algorithm>
#include <cstdio>

namespace Platform
{

namespace
{

// A typed code point waiting for TranslateMessage; outside the 16-bit message numbers, never dispatched.
constexpr std::uint32_t kTypedCodePoint = 0xFFFF0102;

// Focus events older than this after ShowWindow asked for focus are taken as they come.
constexpr std::uint32_t kFocusRequestMilliseconds = 1000;

// Receives every SDL event that ConvertEvent does not handle itself; when it is null, those events
// are dropped.
OtherEventListener otherEventListener = nullptr;

// Linear search of the window list that skips records marked as destroying, so a window being torn
// down no longer gets messages or keyboard focus through this lookup.
WindowRecord* LiveRecord(WindowHandle window)
{
    for (const auto& record : Windows().windows)
    {
        if (record.get() == window && !record->destroying)
        {
            return record.get();
        }
    }
    return nullptr;
}

// The x value goes in the low 16 bits and the y value in the high 16 bits, each truncated to 16
// bits, so negative coordinates survive as two's complement words. For example, (-1, 2) packs to
// 0x0002FFFF.
MessageSecond PackPoint(std::int32_t x, std::int32_t y)
{
    const std::uint32_t packed =
        static_cast<std::uint16_t>(x) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16);
    return static_cast<MessageSecond>(packed);
}

// Returns the new element so callers can set keyCode or locks right after queuing. Deque push_back
// leaves references to existing elements valid, and callers use this one at once.
QueuedMessage& Queue(std::deque<QueuedMessage>& queue, WindowHandle window, std::uint32_t number,
                     MessageFirst first, MessageSecond second, std::uint32_t time, std::int32_t keySlot = -1,
                     bool keyDown = false)
{
    QueuedMessage queued;
    queued.message.window = window;
    queued.message.message = number;
    queued.message.first = first;
    queued.message.second = second;
    queued.message.time = time;
    // Stamps the screen point as it stands now; mouse converters call RememberScreenPoint before
    // queuing so the message carries its own position.
    queued.message.point = Windows().lastScreenPoint;
    queued.keyIndex = keySlot;
    queued.keyDown = keyDown;
    queue.push_back(queued);
    return queue.back();
}

// The window that gets keyboard input: the event's own window, else the active one.
WindowRecord* KeyboardTarget(std::uint32_t sdlId)
{
    // Falls back to the active window when SDL names no known window for the event.
    if (WindowRecord* record = FindWindowBySdlId(sdlId))
    {
        return record;
    }
    return LiveRecord(Windows().active);
}

// Converts one key press or release into a key-down or key-up message. When the key is Alt-held
// without Control, or F10, the message uses the SYS variant. Keys that map to virtual key 0, and
// events with no target, are dropped before any key state changes.
void ConvertKey(const SDL_KeyboardEvent& event)
{
    WindowRecord* target = KeyboardTarget(event.windowID);
    const SDL_Keycode key = event.keysym.sym;
    const SDL_Scancode scancode = event.keysym.scancode;
    const std::uint32_t virtualKey = VirtualKeyOf(key, scancode);
    if (target == nullptr || virtualKey == 0)
    {
        return;
    }
    const bool down = event.type == SDL_KEYDOWN;
    const std::int32_t slot = KeySlotOf(key, scancode, virtualKey);
    // convertedKeys changes at conversion time, so the Alt/Control test below sees the modifier
    // state that includes this very event.
    KeyStates& keys = Windows().convertedKeys;
    keys.Apply(slot, down);
    const bool system = (keys.AltDown() && !keys.ControlDown()) || virtualKey == VK_F10;
    const std::uint32_t number =
        down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // Low word repeat count 1, scancode in bits 16 to 23. For example, scancode 4 pressed for the
    // first time gives 0x00040001.
    std::uint32_t second = 1 | ((static_cast<std::uint32_t>(scancode) & 0xFF) << 16);
    // Bit 30 marks an auto-repeat of a held key.
    if (down && event.repeat != 0)
    {
        second |= 1u << 30;
    }
    // Bit 31 marks a release; scancode 4 released gives 0x80040001.
    if (!down)
    {
        second |= 1u << 31;
    }
    auto& input = Windows().input;
    // AltGr becomes two messages. Only the first carries the key slot, press state and key code,
    // so takenKeys is updated once, when that first message is taken.
    if (slot == kSlotAltGr)
    {
        // AltGr stands for Control and Alt pressed together; for the keyboard device it stays right Alt.
        Queue(input, target, number, VK_CONTROL, static_cast<MessageSecond>(second), event.timestamp, slot,
              down)
            .keyCode = KeyCodeOf(scancode);
        // Queued with slot -1 and no key code, so taking it leaves the key state as the Control
        // message set it.
        Queue(input, target, number, VK_MENU, static_cast<MessageSecond>(second), event.timestamp);
        return;
    }
    // Only this message and the AltGr Control message carry keyCode, which Take passes to
    // takenKeys.ApplyKeyCode.
    Queue(input, target, number, virtualKey, static_cast<MessageSecond>(second), event.timestamp, slot, down)
        .keyCode = KeyCodeOf(scancode);
}

// Decodes the UTF-8 text of the event into code points and queues each one as a kTypedCodePoint
// message. TranslateMessage later turns these into WM_CHAR. The loop stops at the first zero byte
// or at the end of the fixed text buffer.
void ConvertText(const SDL_TextInputEvent& event)
{
    WindowRecord* target = KeyboardTarget(event.windowID);
    if (target == nullptr)
    {
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(event.text);
    for (std::size_t i = 0; i < sizeof(event.text) && bytes[i] != 0;)
    {
        std::uint32_t codePoint = bytes[i];
        int extra = 0;
        // The lead byte sets how many continuation bytes follow and keeps its payload bits. For
        // example, C3 A9 gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        if (codePoint >= 0xF0)
        {
            codePoint &= 0x07;
            extra = 3;
        }
        else if (codePoint >= 0xE0)
        {
            codePoint &= 0x0F;
            extra = 2;
        }
        else if (codePoint >= 0xC0)
        {
            codePoint &= 0x1F;
            extra = 1;
        }
        else if (codePoint >= 0x80)
        {
            // A continuation byte that has no lead byte is skipped on its own, so decoding goes on
            // with the next byte.
            ++i; // a stray continuation byte
            continue;
        }
        ++i;
        bool complete = true;
        // On a bad or missing continuation byte, the loop breaks before i passes that byte. The
        // outer loop then reads it again as a new lead byte, so only the broken sequence is lost.
        for (int k = 0; k < extra; ++k, ++i)
        {
            if (i >= sizeof(event.text) || (bytes[i] & 0xC0) != 0x80)
            {
                complete = false;
                break;
            }
            codePoint = (codePoint << 6) | (bytes[i] & 0x3F);
        }
        // Incomplete sequences queue nothing.
        if (complete)
        {
            Queue(Windows().input, target, kTypedCodePoint, codePoint, 1, event.timestamp);
        }
    }
}

// The client point in picture pixels, when the device told a picture size: mapped back through where
// the present shows the picture (PictureArea), so a click lands on what is shown under it.
Point ScaledClientPoint(const WindowRecord& record, std::int32_t x, std::int32_t y)
{
    // SDL reports mouse positions in window coordinates. When the device reported a picture size,
    // they are rescaled so a click maps to the picture pixel that is drawn under it.
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(record.sdl, &width, &height);
    if (record.pictureWidth > 0 && record.pictureHeight > 0 && width > 0 && height > 0)
    {
        const WindowRect shown = PictureArea(record.pictureWidth, record.pictureHeight, width, height);
        const auto back = [](std::int32_t at, std::int32_t from, std::int32_t to, int picture) {
            // Rounded down, also left of or above the picture.
            const std::int64_t scaled = std::int64_t{at - from} * picture;
            const std::int64_t size = to - from;
            // Division that rounds toward minus infinity. With the picture shown from 0 to 800 and
            // 400 pixels wide, x = 401 gives 401*400/800 = 200. A point at -1 gives -((400 + 799)
            // / 800) = -1, not 0.
            return static_cast<std::int32_t>(scaled >= 0 ? scaled / size : -((-scaled + size - 1) / size));
        };
        x = back(x, shown.left, shown.right, record.pictureWidth);
        y = back(y, shown.top, shown.bottom, record.pictureHeight);
    }
    return Point{x, y};
}

// The window that gets a mouse event and the point in its client coordinates: the capture window when
// one is set (the point moved from the event's window into it), else the event's window.
WindowRecord* MouseTarget(std::uint32_t sdlId, std::int32_t& x, std::int32_t& y)
{
    // A capture window takes every mouse event, even one over another window or one SDL gives no
    // window for. Without a capture, the event's own window, which may be null, is the target.
    WindowRecord* source = FindWindowBySdlId(sdlId);
    WindowRecord* capture = LiveRecord(Windows().capture);
    if (capture == nullptr)
    {
        return source;
    }
    if (source != nullptr && source != capture)
    {
        int sx = 0;
        int sy = 0;
        int cx = 0;
        int cy = 0;
        SDL_GetWindowPosition(source->sdl, &sx, &sy);
        SDL_GetWindowPosition(capture->sdl, &cx, &cy);
        // Moves the point by the difference of the window origins. For example, with the source at
        // (100, 100), the capture at (300, 50) and x = 10, the new x is 10 + 100 - 300 = -190.
        x += sx - cx;
        y += sy - cy;
    }
    return capture;
}

MessageFirst MouseBits()
{
    const WindowSystem& system = Windows();
    // The button bits come from ConvertButton, and Shift and Control come from the converted key
    // state, the state at conversion rather than at take time.
    MessageFirst bits = system.buttons;
    if (system.convertedKeys.ShiftDown())
    {
        bits |= MK_SHIFT;
    }
    if (system.convertedKeys.ControlDown())
    {
        bits |= MK_CONTROL;
    }
    return bits;
}

// Screen point = window position + unscaled client point. Queue stamps it on every later message
// until the next mouse event updates it.
void RememberScreenPoint(const WindowRecord& record, std::int32_t x, std::int32_t y)
{
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(record.sdl, &wx, &wy);
    Windows().lastScreenPoint = Point{wx + x, wy + y};
}

// Whether the mouse device collects movement now.
bool CollectingMouse()
{
    const WindowSystem& system = Windows();
    return system.mouseCollector != nullptr && system.mouseCollector == system.active;
}

// Relative motion is added to the device totals while collecting, even when no window takes the
// move message.
void ConvertMotion(const SDL_MouseMotionEvent& event)
{
    if (CollectingMouse())
    {
        Windows().mouseX += event.xrel;
        Windows().mouseY += event.yrel;
    }
    std::int32_t x = event.x;
    std::int32_t y = event.y;
    WindowRecord* target = MouseTarget(event.windowID, x, y);
    if (target == nullptr)
    {
        return;
    }
    RememberScreenPoint(*target, x, y);
    const Point point = ScaledClientPoint(*target, x, y);
    // The client point is rescaled to the picture before packing, while the stamped screen point
    // stays unscaled.
    Queue(Windows().input, target, WM_MOUSEMOVE, MouseBits(), PackPoint(point.x, point.y), event.timestamp);
}

// The mouse device's button bit: left 0, right 1, middle 2, X1 3, X2 4.
std::uint32_t DeviceButtonBit(std::uint8_t button)
{
    // These bits feed Windows().mouseButtons, a separate mask from the MK_ bits that messages
    // carry, and they include X1 and X2, which make no messages.
    switch (button)
    {
    case SDL_BUTTON_LEFT:
        return 1u << 0;
    case SDL_BUTTON_RIGHT:
        return 1u << 1;
    case SDL_BUTTON_MIDDLE:
        return 1u << 2;
    case SDL_BUTTON_X1:
        return 1u << 3;
    case SDL_BUTTON_X2:
        return 1u << 4;
    default:
        return 0;
    }
}

// Updates the device button mask first, for all five buttons, then makes a message only for left,
// right and middle.
void ConvertButton(const SDL_MouseButtonEvent& event)
{
    const std::uint32_t deviceBit = DeviceButtonBit(event.button);
    std::uint32_t& deviceButtons = Windows().mouseButtons;
    deviceButtons =
        event.type == SDL_MOUSEBUTTONDOWN ? (deviceButtons | deviceBit) : (deviceButtons & ~deviceBit);
    std::uint32_t bit = 0;
    std::uint32_t downNumber = 0;
    switch (event.button)
    {
    case SDL_BUTTON_LEFT:
        bit = MK_LBUTTON;
        downNumber = WM_LBUTTONDOWN;
        break;
    case SDL_BUTTON_RIGHT:
        bit = MK_RBUTTON;
        downNumber = WM_RBUTTONDOWN;
        break;
    case SDL_BUTTON_MIDDLE:
        bit = MK_MBUTTON;
        downNumber = WM_MBUTTONDOWN;
        break;
    default:
        return;
    }
    std::int32_t x = event.x;
    std::int32_t y = event.y;
    WindowRecord* target = MouseTarget(event.windowID, x, y);
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    WindowSystem& system = Windows();
    // The MK_ mask is updated even when no window is the target, so later messages report which
    // buttons are really held.
    system.buttons = down ? (system.buttons | bit) : (system.buttons & ~bit);
    if (target == nullptr)
    {
        return;
    }
    // Relies on the numbering down, up = down + 1, double-click = down + 2. A double-click is made
    // only for an even click count on a class with CS_DBLCLKS, so clicks 2 and 4 give a
    // double-click and click 3 gives a plain down.
    std::uint32_t number = downNumber;
    if (!down)
    {
        number = downNumber + 1;
    }
    else if (event.clicks >= 2 && event.clicks % 2 == 0 && (target->windowClass->style & CS_DBLCLKS) != 0)
    {
        number = downNumber + 2;
    }
    RememberScreenPoint(*target, x, y);
    const Point point = ScaledClientPoint(*target, x, y);
    Queue(system.input, target, number, MouseBits(), PackPoint(point.x, point.y), event.timestamp);
}

void ConvertWheel(const SDL_MouseWheelEvent& event)
{
    // Notches are made positive away from the user whatever SDL's flipped setting says, and the
    // device total grows by WHEEL_DELTA per notch.
    const std::int32_t notches = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.y : event.y;
    if (CollectingMouse())
    {
        Windows().mouseWheel += notches * WHEEL_DELTA;
    }
    std::int32_t x = event.mouseX;
    std::int32_t y = event.mouseY;
    WindowRecord* target = MouseTarget(event.windowID, x, y);
    // The device total is already updated before this exit, so a wheel event with no target or a
    // zero vertical step still counts for collection.
    if (target == nullptr || event.y == 0)
    {
        return;
    }
    const std::int32_t delta = notches * WHEEL_DELTA;
    const Point point = ScaledClientPoint(*target, x, y);
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(target->sdl, &wx, &wy);
    // The high word holds the signed delta as 16 bits; -1 notch gives -120, stored as 0xFF88. The
    // low word keeps the button and modifier bits.
    const MessageFirst first =
        (MouseBits() & 0xFFFF) | (static_cast<MessageFirst>(static_cast<std::uint16_t>(delta)) << 16);
    // Unlike the other mouse messages, the point here is offset by the window position.
    Queue(Windows().input, target, WM_MOUSEWHEEL, first, PackPoint(wx + point.x, wy + point.y),
          event.timestamp);
}

// Whether a focus event still describes an earlier request than the last ShowWindow.
bool IsStaleFocusEvent(WindowRecord* record, std::uint32_t time)
{
    // After ShowWindow asks for focus for one window, focus events for other windows are ignored
    // for up to a second, so an older change cannot undo the request.
    WindowSystem& system = Windows();
    if (system.focusRequested == nullptr)
    {
        return false;
    }
    // The requested window's event ends the wait.
    if (system.focusRequested == record)
    {
        system.focusRequested = nullptr;
        return false;
    }
    // Unsigned subtraction. With the request at 5000, an event for another window at 5400 is
    // stale, while one at 6200 clears the request and is taken.
    if (time - system.focusRequestTime > kFocusRequestMilliseconds)
    {
        system.focusRequested = nullptr;
        return false;
    }
    return true;
}

// Handles SDL window events for known windows: repaint marking, close, pointer enter and leave,
// focus changes and minimising. Events for unknown windows are ignored.
void ConvertWindowEvent(const SDL_WindowEvent& event)
{
    WindowRecord* record = FindWindowBySdlId(event.windowID);
    if (record == nullptr)
    {
        return;
    }
    WindowSystem& system = Windows();
    switch (event.event)
    {
    // Only marks the window; TakePaint makes the WM_PAINT when a read finds no queued message.
    case SDL_WINDOWEVENT_EXPOSED:
        record->invalid = true;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        Queue(system.input, record, WM_CLOSE, 0, 0, event.timestamp);
        break;
    case SDL_WINDOWEVENT_ENTER:
        system.pointerWindow = record;
        ApplyWindowCursor(record);
        break;
    case SDL_WINDOWEVENT_LEAVE:
        if (system.pointerWindow == record)
        {
            system.pointerWindow = nullptr;
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // The previous active window gets its deactivation queued before the new window's
        // activation, so they arrive in that order.
        if (!IsStaleFocusEvent(record, event.timestamp) && system.active != record)
        {
            if (WindowRecord* previous = LiveRecord(system.active))
            {
                Queue(system.input, previous, WM_ACTIVATE, WA_INACTIVE, 0, event.timestamp);
            }
            system.active = record;
            // The lock toggles start from the system's: they change while no window of the program has the
            // focus, and GetKeyState reads them from the moment this activation is taken.
            const std::int32_t locks = SystemLocks();
            system.convertedKeys.ApplyLocks(locks);
            // The lock state rides on the message, and Take copies it into takenKeys when this
            // activation is taken.
            Queue(system.input, record, WM_ACTIVATE, WA_ACTIVE, 0, event.timestamp).locks = locks;
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (!IsStaleFocusEvent(record, event.timestamp) && system.active == record)
        {
            system.active = nullptr;
            Queue(system.input, record, WM_ACTIVATE, WA_INACTIVE, 0, event.timestamp);
        }
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        record->minimised = false;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        record->minimised = true;
        if (system.active == record)
        {
            system.active = nullptr;
        }
        // The code is WA_INACTIVE with a high word of 1, which marks the window as minimised. It
        // is queued even when the window was not active.
        Queue(system.input, record, WM_ACTIVATE, WA_INACTIVE | 0x10000u, 0, event.timestamp);
        break;
    default:
        break;
    }
}

// SDL's quit request (SIGINT, SIGTERM), a hang-up and a lost display reach every window as WM_CLOSE.
void QueueCloseForEveryWindow(std::uint32_t time)
{
    // Windows being destroyed are skipped.
    for (const auto& record : Windows().windows)
    {
        if (!record->destroying)
        {
            Queue(Windows().input, record.get(), WM_CLOSE, 0, 0, time);
        }
    }
}

// Sends each SDL event to its converter. Text editing and keymap changes are consumed here on
// purpose, so the other-event listener never sees them.
void ConvertEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        ConvertKey(event.key);
        break;
    case SDL_TEXTINPUT:
        ConvertText(event.text);
        break;
    case SDL_MOUSEMOTION:
        ConvertMotion(event.motion);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        ConvertButton(event.button);
        break;
    case SDL_MOUSEWHEEL:
        ConvertWheel(event.wheel);
        break;
    case SDL_WINDOWEVENT:
        ConvertWindowEvent(event.window);
        break;
    case SDL_QUIT:
        QueueCloseForEveryWindow(event.quit.timestamp);
        break;
    case SDL_TEXTEDITING:
    case SDL_KEYMAPCHANGED:
        break;
    default:
        if (otherEventListener != nullptr)
        {
            otherEventListener(event);
        }
        break;
    }
}

bool Matches(const Message& message, WindowHandle window, std::uint32_t first, std::uint32_t last)
{
    if (window != nullptr && message.window != window)
    {
        return false;
    }
    // A range of 0, 0 accepts any message number; otherwise both ends are inclusive.
    if (first == 0 && last == 0)
    {
        return true;
    }
    return message.message >= first && message.message <= last;
}

// Gives the first matching message in queue order. When removing, it first replays the message's
// key slot, key code and lock state into takenKeys, so key state follows the messages in the order
// they are taken.
bool Take(std::deque<QueuedMessage>& queue, Message* out, WindowHandle window, std::uint32_t first,
          std::uint32_t last, bool remove)
{
    for (auto it = queue.begin(); it != queue.end(); ++it)
    {
        if (!Matches(it->message, window, first, last))
        {
            continue;
        }
        *out = it->message;
        if (remove)
        {
            KeyStates& taken = Windows().takenKeys;
            taken.Apply(it->keyIndex, it->keyDown);
            taken.ApplyKeyCode(it->keyCode, it->keyDown);
            taken.ApplyLocks(it->locks);
            // The iterator is invalid after erase; the function returns at once.
            queue.erase(it);
        }
        return true;
    }
    return false;
}

bool TakePaint(Message* out, WindowHandle window, std::uint32_t first, std::uint32_t last)
{
    // Gives a paint message only when the range is 0, 0 or includes WM_PAINT.
    if (!(first == 0 && last == 0) && !(WM_PAINT >= first && WM_PAINT <= last))
    {
        return false;
    }
    WindowSystem& system = Windows();
    const std::size_t count = system.windows.size();
    // The search starts at paintTurn and afterwards moves it past the window found. For example,
    // with 3 windows and paintTurn 1, a hit at i = 1 (index 2) sets paintTurn to 0.
    for (std::size_t i = 0; i < count; ++i)
    {
        // Windows take turns, so one that is never validated does not starve the others.
        WindowRecord* record = system.windows[(system.paintTurn + i) % count].get();
        // Only live, invalid, visible windows qualify, and they must match the window filter when
        // one is given. The window stays invalid, so the message comes again until it is
        // validated.
        if (record->destroying || !record->invalid || (record->style & WS_VISIBLE) == 0 ||
            (window != nullptr && window != record))
        {
            continue;
        }
        system.paintTurn = (system.paintTurn + i + 1) % count;
        *out = Message{};
        out->window = record;
        out->message = WM_PAINT;
        // A paint message gets the current time because no SDL event made it.
        out->time = SDL_GetTicks();
        out->point = system.lastScreenPoint;
        return true;
    }
    return false;
}

} // namespace

// Replaces any earlier listener; null turns forwarding off.
void SetOtherEventListener(OtherEventListener listener)
{
    otherEventListener = listener;
}

// Does nothing until the window system holds the video subsystem. After SDL's queue is drained, a
// pending session end closes every window.
void ConvertPendingEvents()
{
    if (!Windows().videoHeld)
    {
        return;
    }
    SDL_PumpEvents();
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
    {
        ConvertEvent(event);
    }
    if (TakeSessionEnd())
    {
        QueueCloseForEveryWindow(SDL_GetTicks());
    }
}

// Clears both queues of every message for this handle, so no later read can return a message for
// it.
void DropMessagesOf(WindowHandle window)
{
    WindowSystem& system = Windows();
    for (auto* queue : {&system.posted, &system.input})
    {
        queue->erase(
            std::remove_if(queue->begin(), queue->end(),
                           [&](const QueuedMessage& queued) { return queued.message.window == window; }),
            queue->end());
    }
}

bool PeekMessageA(Message* message, WindowHandle window, std::uint32_t first, std::uint32_t last,
                  std::uint32_t remove)
{
    if (message == nullptr)
    {
        return false;
    }
    ConvertPendingEvents();
    WindowSystem& system = Windows();
    const bool removing = (remove & PM_REMOVE) != 0;
    // The posted queue comes before input and paint, so characters made by TranslateMessage are
    // read before later key events.
    return Take(system.posted, message, window, first, last, removing) ||
           Take(system.input, message, window, first, last, removing) ||
           TakePaint(message, window, first, last);
}

// Turns kTypedCodePoint messages into WM_CHAR and makes control characters from key-downs. Either
// way, the character is put on the posted queue.
bool TranslateMessage(const Message* message)
{
    if (message == nullptr || LiveRecord(message->window) == nullptr)
    {
        return false;
    }
    WindowSystem& system = Windows();
    if (message->message == kTypedCodePoint)
    {
        // Window characters are 16-bit, so code points above U+FFFF are traced and dropped.
        if (message->first > 0xFFFF)
        {
            char text[96];
            std::snprintf(text, sizeof(text), "typed character U+%04lX dropped: window characters are 16-bit",
                          static_cast<unsigned long>(message->first));
            TraceWindowing(text);
            return false;
        }
        Queue(system.posted, message->window, WM_CHAR, message->first, message->second, message->time);
        return true;
    }
    if (message->message != WM_KEYDOWN)
    {
        return false;
    }
    // Backspace, Tab, Return and Escape give their own virtual-key values as characters.
    MessageFirst character = 0;
    const MessageFirst key = message->first;
    if (key == VK_BACK || key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE)
    {
        character = key;
    }
    else if (key >= 'A' && key <= 'Z' && system.takenKeys.ControlDown() && !system.takenKeys.AltDown())
    {
        // Control+letter gives 1 to 26; for example, Control+C gives 3. It reads takenKeys, the
        // modifier state as of the messages taken so far.
        character = key - 'A' + 1;
    }
    if (character == 0)
    {
        return false;
    }
    Queue(system.posted, message->window, WM_CHAR, character, message->second, message->time);
    return true;
}

MessageResult DispatchMessageA(const Message* message)
{
    // Typed code points exist only for TranslateMessage and never reach a procedure.
    if (message == nullptr || message->message == kTypedCodePoint)
    {
        return 0;
    }
    return SendMessageA(message->window, message->message, message->first, message->second);
}

// Calls the procedure at once, with no queuing, and returns what it returns.
MessageResult SendMessageA(WindowHandle window, std::uint32_t message, MessageFirst first,
                           MessageSecond second)
{
    WindowRecord* record = LiveRecord(window);
    if (record == nullptr)
    {
        return 0;
    }
    return record->windowClass->procedure(window, message, first, second);
}

bool PostMessageA(WindowHandle window, std::uint32_t message, MessageFirst first, MessageSecond second)
{
    // A null window is allowed and posts a message with no window, such as a thread message.
    if (window != nullptr && LiveRecord(window) == nullptr)
    {
        return false;
    }
    Queue(Windows().posted, window, message, first, second, SDL_GetTicks());
    return true;
}

// WM_QUIT has no window, so it matches only reads with no window filter.
void PostQuitMessage(std::int32_t exitCode)
{
    Queue(Windows().posted, nullptr, WM_QUIT, static_cast<MessageFirst>(exitCode), 0, SDL_GetTicks());
}

// Every message that is not WM_CLOSE or WM_PAINT is ignored and gives 0.
MessageResult DefWindowProcA(WindowHandle window, std::uint32_t message, MessageFirst, MessageSecond)
{
    if (message == WM_CLOSE)
    {
        DestroyWindow(window);
    }
    else if (message == WM_PAINT)
    {
        // A window nobody paints is painted by default: validated, so WM_PAINT stops coming.
        ValidateRect(window, nullptr);
    }
    return 0;
}

} // namespace Platform
