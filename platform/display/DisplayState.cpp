/*
 * Connects the layer's window handles to SDL and, for keeping and reading pixels, to the X11
 * display underneath. Each public function first resolves the handle with SdlWindowOf; when no SDL
 * window stands behind it, the function does nothing, answers false or answers an error.
 * KeepWindowPixels and ReadWindowPixels both reach X through SDL's window-manager info and act
 * only when that reports X11. The two focus helpers are shared by the handle-based functions and
 * by ForeignWindow, which owns a plain SDL window through its hidden Window record and destroys it
 * with itself.
 */
#include "platform/display/DisplayState.h"

#include "platform/os/WindowAccess.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

#include <bit>

namespace Platform::Gfx
{

bool IsWindowFullScreen(WindowHandle window)
{
    SDL_Window* sdlWindow = SdlWindowOf(window);
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains this bit, so a desktop-sized window counts as full
    // screen as well as a real mode change.
    return sdlWindow && (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_FULLSCREEN) != 0;
}

void ResizeWindowClient(WindowHandle window, int width, int height)
{
    if (SDL_Window* sdlWindow = SdlWindowOf(window))
    {
        SDL_SetWindowSize(sdlWindow, width, height);
    }
}

bool KeepWindowPixels(WindowHandle window)
{
    SDL_Window* sdlWindow = SdlWindowOf(window);
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the caller's SDL version in the record before it will fill the
    // rest.
    SDL_VERSION(&info.version);
    if (!sdlWindow || !SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11)
    {
        return false;
    }
    Display* display = info.info.x11.display;
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 2;
    // Redirection needs version 0.2 or later of the extension.
    if (!XCompositeQueryExtension(display, &event, &error) ||
        !XCompositeQueryVersion(display, &major, &minor) || (major == 0 && minor < 2))
    {
        return false;
    }
    // Automatic: the server itself still shows the window where it is not covered.
    XCompositeRedirectWindow(display, info.info.x11.window, CompositeRedirectAutomatic);
    // Waits for the server so the redirection is in place before the caller's first present.
    XSync(display, False);
    return true;
}

Result ReadWindowPixels(WindowHandle window, std::vector<std::uint32_t>& pixels, int& width, int& height)
{
    SDL_Window* sdlWindow = SdlWindowOf(window);
    if (!sdlWindow)
    {
        return InvalidCall;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(sdlWindow, &info) || info.subsystem != SDL_SYSWM_X11)
    {
        return NotAvailable;
    }
    // A hidden window has nothing on the display to read, so it answers the same as a display that
    // cannot be read.
    if ((SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_SHOWN) == 0)
    {
        return NotAvailable;
    }
    // The read covers the current client size, so after ResizeWindowClient the pixels come back at
    // the new size.
    SDL_GetWindowSize(sdlWindow, &width, &height);
    // The display's own copy: what the swaps into the window left on the screen. A window partly off
    // the screen answers an error, which must not end the process as Xlib's own handler would.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    // Waiting here makes any error the request raised reach the ignoring handler before the
    // previous handler is restored.
    XSync(info.info.x11.display, False);
    XSetErrorHandler(previous);
    if (!image)
    {
        return NotAvailable;
    }
    // Sized before filling so every index below is in range; an earlier content of the vector is
    // overwritten.
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const unsigned long pixel = XGetPixel(image, x, y);
            const auto channel = [pixel](unsigned long mask) {
                // Scales a channel of any bit width to 0…255: for a 5-bit mask 0xF800 the shift is
                // 11 and the maximum 31, so a raw 31 gives 255 and a raw 16 gives 16 × 255 / 31 =
                // 131.
                const int shift = std::countr_zero(mask);
                return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / (mask >> shift));
            };
            // Alpha is set opaque; row y starts at y × width, so rows come out top row first.
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)] = 0xFF000000u | channel(image->red_mask) << 16 |
                                                  channel(image->green_mask) << 8 | channel(image->blue_mask);
        }
    }
    // The image is freed only on the success path; the failure above has no image to free.
    XDestroyImage(image);
    return Ok;
}

bool IsVideoStarted()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

namespace
{

void FocusSdlWindow(SDL_Window* window)
{
    if (window != nullptr)
    {
        // Raises before asking for input focus so that the window is on top when the focus request
        // arrives.
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
    }
}

bool SdlWindowHasFocus(SDL_Window* window)
{
    return window != nullptr && (SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

} // namespace

void GiveDisplayFocus(WindowHandle window)
{
    FocusSdlWindow(SdlWindowOf(window));
}

bool HasDisplayFocus(WindowHandle window)
{
    return SdlWindowHasFocus(SdlWindowOf(window));
}

struct ForeignWindow::Window
{
    SDL_Window* sdl = nullptr;
};

ForeignWindow::ForeignWindow() : m_window(std::make_unique<Window>())
{
    // A failed creation leaves sdl null, which IsOpen reports and which the destructor and focus
    // methods check before use.
    m_window->sdl = SDL_CreateWindow("foreign", 0, 0, 64, 64, SDL_WINDOW_SHOWN);
}

ForeignWindow::~ForeignWindow()
{
    if (m_window->sdl != nullptr)
    {
        SDL_DestroyWindow(m_window->sdl);
    }
}

bool ForeignWindow::IsOpen() const
{
    return m_window->sdl != nullptr;
}

void ForeignWindow::TakeDisplayFocus()
{
    FocusSdlWindow(m_window->sdl);
}

bool ForeignWindow::HasDisplayFocus() const
{
    return SdlWindowHasFocus(m_window->sdl);
}

} // namespace Platform::Gfx
