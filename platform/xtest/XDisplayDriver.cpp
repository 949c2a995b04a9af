/*
 * Drives an X server for tests. Connect opens the display, checks for XTest and DAMAGE, and
 * installs a process-wide Xlib error handler that drops every protocol error, so requests about
 * windows that have vanished fail quietly. FindWindow polls the root window's children for a
 * viewable window with the wanted title and fills in its geometry through Refresh. MovePointer,
 * Button and Key send synthetic input and flush it at once. WatchFrames creates one damage record
 * and drops its first report; after that, FramesShown drains damage notifications, counting each
 * one and emptying the region again.
 */
#include "platform/xtest/XDisplayDriver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <bit>
#include <chrono>
#include <thread>

namespace Platform::XTest
{

namespace
{

// The connection is kept as void* so the header needs no Xlib types; every method casts it back
// here.
Display* AsDisplay(void* display)
{
    return static_cast<Display*>(display);
}

// Windows that vanish between a query and the next request answer errors, which must not end the
// process as Xlib's default handler would.
int IgnoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

std::string TitleOf(Display* display, Window window)
{
    // With only_if_exists set to True, an atom that no client has created yields None and is not
    // created, which sends the lookup to the WM_NAME fallback.
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", True);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", True);
    if (netName != None && utf8 != None)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        // Asks for up to 1024 32-bit units of the UTF-8 name. With format 8, count is a byte
        // count, so the string copies exactly that many bytes and a longer title is cut.
        if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                               &data) == Success &&
            data != nullptr)
        {
            std::string title(reinterpret_cast<char*>(data), count);
            XFree(data);
            return title;
        }
    }
    char* name = nullptr;
    // The fallback reads WM_NAME, whose text is taken up to its first zero byte.
    if (XFetchName(display, window, &name) && name != nullptr)
    {
        std::string title(name);
        XFree(name);
        return title;
    }
    // A window with neither property yields an empty title.
    return {};
}

} // namespace

std::unique_ptr<XDisplayDriver> XDisplayDriver::Connect(std::string& error)
{
    // XOpenDisplay with a null name uses the DISPLAY environment variable.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        error = "no X server (is DISPLAY set?)";
        return nullptr;
    }
    int event = 0;
    int firstError = 0;
    int major = 0;
    int minor = 0;
    // Only the presence of XTest matters here: its event base, error base and version are
    // discarded, and firstError is reused as scratch by the DAMAGE query below.
    if (!XTestQueryExtension(display, &event, &firstError, &major, &minor))
    {
        XCloseDisplay(display);
        error = "the X server lacks the XTest extension";
        return nullptr;
    }
    // damageEvent is the server's event base for DAMAGE. XDamageNotify is an offset from it, so
    // WatchFrames and FramesShown look for damageEvent + XDamageNotify.
    int damageEvent = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &firstError))
    {
        XCloseDisplay(display);
        error = "the X server lacks the DAMAGE extension";
        return nullptr;
    }
    // Installed only after both checks pass, so a failed Connect leaves Xlib's handler in place.
    // The handler is process-wide and stays set after this object closes its connection.
    XSetErrorHandler(&IgnoreErrors);
    return std::unique_ptr<XDisplayDriver>(new XDisplayDriver(display, damageEvent));
}

XDisplayDriver::XDisplayDriver(void* display, int damageEvent)
    : m_display(display), m_damageEvent(damageEvent)
{}

XDisplayDriver::~XDisplayDriver()
{
    // The server frees the damage records with the connection (a record whose window is gone is freed
    // already, and destroying it again would be an error).
    XCloseDisplay(AsDisplay(m_display));
}

bool XDisplayDriver::FindWindow(const std::string& title, double seconds, TopLevelWindow& found)
{
    Display* display = AsDisplay(m_display);
    // The deadline is fixed before the first scan, so a search with zero or negative seconds still
    // scans once.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;)
    {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        bool hit = false;
        // XQueryTree lists the root's direct children in stacking order, bottom first.
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        {
            // Topmost first: the last child lies on top.
            for (unsigned int i = count; i-- > 0 && !hit;)
            {
                // The loop counts down, so the topmost match wins. A match whose Refresh fails
                // because the window just vanished leaves hit false, and the scan goes on with the
                // next lower window.
                XWindowAttributes attributes;
                if (XGetWindowAttributes(display, children[i], &attributes) &&
                    attributes.map_state == IsViewable && TitleOf(display, children[i]) == title)
                {
                    found.id = children[i];
                    hit = Refresh(found);
                }
            }
            if (children != nullptr)
            {
                XFree(children);
            }
        }
        if (hit)
        {
            return true;
        }
        if (std::chrono::steady_clock::now() >= end)
        {
            return false;
        }
        // The deadline is checked before the pause, so a scan may begin up to 50 ms after the
        // deadline and still succeed.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool XDisplayDriver::Refresh(TopLevelWindow& window)
{
    Display* display = AsDisplay(m_display);
    XWindowAttributes attributes;
    // The size comes from the attributes, which give the inside size without the border.
    if (!XGetWindowAttributes(display, window.id, &attributes))
    {
        return false;
    }
    Window child = 0;
    int x = 0;
    int y = 0;
    // Translating the window's own origin (0,0) to root coordinates gives its position on the
    // screen, whatever frames the window manager puts around it.
    if (!XTranslateCoordinates(display, window.id, DefaultRootWindow(display), 0, 0, &x, &y, &child))
    {
        return false;
    }
    window.x = x;
    window.y = y;
    window.width = attributes.width;
    window.height = attributes.height;
    return true;
}

void XDisplayDriver::MovePointer(int x, int y)
{
    Display* display = AsDisplay(m_display);
    // Moves the pointer to an absolute point on the default screen; CurrentTime here means no
    // delay.
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    // Flushing sends the event now instead of leaving it in Xlib's output buffer. It does not wait
    // for the server to handle it; Sync does that.
    XFlush(display);
}

void XDisplayDriver::Button(int button, bool down)
{
    Display* display = AsDisplay(m_display);
    XTestFakeButtonEvent(display, static_cast<unsigned int>(button), down ? True : False, CurrentTime);
    XFlush(display);
}

bool XDisplayDriver::Key(const std::string& keysym, bool down)
{
    Display* display = AsDisplay(m_display);
    // XStringToKeysym takes the keysym name itself, such as "Return" or "a".
    const KeySym symbol = XStringToKeysym(keysym.c_str());
    if (symbol == NoSymbol)
    {
        return false;
    }
    // A keysym that the current keymap puts on no key gives keycode 0.
    const KeyCode code = XKeysymToKeycode(display, symbol);
    if (code == 0)
    {
        return false;
    }
    XKeyboardControl control;
    control.key = code;
    // On a press, the key's autorepeat is switched off before the fake press. On a release, it is
    // set back to the server default after the fake release. The order of the two requests around
    // the event matters.
    control.auto_repeat_mode = down ? AutoRepeatModeOff : AutoRepeatModeDefault;
    if (down)
    {
        XChangeKeyboardControl(display, KBKey | KBAutoRepeatMode, &control);
    }
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
    if (!down)
    {
        XChangeKeyboardControl(display, KBKey | KBAutoRepeatMode, &control);
    }
    XFlush(display);
    return true;
}

void XDisplayDriver::Sync()
{
    // With discard set to False, XSync waits for the round trip and keeps queued events, so
    // pending damage notifications are not lost.
    XSync(AsDisplay(m_display), False);
}

void XDisplayDriver::WatchFrames(const TopLevelWindow& window)
{
    Display* display = AsDisplay(m_display);
    // One report each time the window's damaged region turns from empty to not empty; FramesShown
    // empties it again. (A record of a window watched before stays with the connection.)
    m_damage = XDamageCreate(display, window.id, XDamageReportNonEmpty);
    // The server reports the whole window damaged as the record is made: that report is no frame.
    XSync(display, False);
    XEvent event;
    // Drops every queued damage notification of this connection, including the first whole-window
    // report, which the sync above guarantees has arrived.
    while (XCheckTypedEvent(display, m_damageEvent + XDamageNotify, &event))
    {}
    // Empties the record's region so that the next draw makes it non-empty again and brings a
    // fresh report; the second sync waits until the server has done this.
    XDamageSubtract(display, m_damage, None, None);
    XSync(display, False);
    m_frames = 0;
}

long XDisplayDriver::FramesShown()
{
    Display* display = AsDisplay(m_display);
    // Without a damage record the count is returned unchanged.
    if (m_damage == 0)
    {
        return m_frames;
    }
    // The sync brings in every event the server sent for earlier requests, so draws the server
    // took before this call are counted.
    XSync(display, False);
    XEvent event;
    while (XCheckTypedEvent(display, m_damageEvent + XDamageNotify, &event))
    {
        ++m_frames;
        XDamageSubtract(display, m_damage, None, None);
        // Sent at once: a draw that reaches the server before the region is emptied would go unreported.
        XFlush(display);
    }
    return m_frames;
}

bool XDisplayDriver::Capture(const TopLevelWindow& window, std::vector<std::uint32_t>& pixels, int& width,
                             int& height)
{
    Display* display = AsDisplay(m_display);
    // A refreshed copy is used, so the caller's window keeps its stored geometry while the capture
    // uses the current size.
    TopLevelWindow now = window;
    if (!Refresh(now))
    {
        return false;
    }
    // XGetImage yields null when the server refuses the request, for example for a window that is
    // not viewable; the ignoring error handler keeps this from ending the process.
    XImage* image = XGetImage(display, window.id, 0, 0, static_cast<unsigned>(now.width),
                              static_cast<unsigned>(now.height), AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        return false;
    }
    width = now.width;
    height = now.height;
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Scales a channel of any width to 0..255. The shift moves the masked bits down to bit 0, and
    // dividing by the mask's own shifted value maps the maximum to 255. For a red mask of 0xF800,
    // the shift is 11 and the maximum 31, so a value of 16 gives 16*255/31 = 131.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        const int shift = std::countr_zero(mask);
        return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / (mask >> shift));
    };
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // XGetPixel handles the image's byte order and bits per pixel, so the loop works for
            // any ZPixmap layout, at one call per pixel.
            const unsigned long pixel = XGetPixel(image, x, y);
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)] = 0xFF000000u | channel(pixel, image->red_mask) << 16 |
                                                  channel(pixel, image->green_mask) << 8 |
                                                  channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return true;
}

} // namespace Platform::XTest
