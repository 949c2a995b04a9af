#pragma once

#include "platform/gfx/Records.h"
#include "platform/gfx/Results.h"

#include <cstdint>
#include <memory>
#include <vector>

// What the device has done to the display, as tests and diagnostics read it, and what a user or another
// program does to the display, as tests play it.
namespace Platform::Gfx
{

// True while the window is shown full screen (a real mode or the desktop's size).
bool IsWindowFullScreen(WindowHandle window);

// Gives a window a new client size, as a user dragging its frame would (the device's picture keeps its
// size and is scaled into the window). For tests of windows whose size changed.
void ResizeWindowClient(WindowHandle window, int width, int height);

// Has the X server keep the window's pixels in a storage of the window's own (the Composite extension's
// automatic redirection) from now on, so that ReadWindowPixels reads what the presents put there even
// where other windows cover it: tests that share their display with other programs' windows. Call it
// before presenting. False where the display cannot (another video driver, no Composite extension).
bool KeepWindowPixels(WindowHandle window);

// Reads what the display shows of the window's client area (what the presents into it put there) as
// 0xAARRGGBB pixels, top row first, width × height of them. The window must be shown and, unless its
// pixels are kept (KeepWindowPixels), not covered.
// NotAvailable where the display cannot be read back (a video driver other than X11); InvalidCall for
// an unknown window.
Result ReadWindowPixels(WindowHandle window, std::vector<std::uint32_t>& pixels, int& width, int& height);

// True while anything (a window, the graphics object) keeps SDL video started.
bool IsVideoStarted();

// Asks the display to give its focus to the window, as a user clicking it would. The display answers
// with focus events that the window layer converts when it next reads its messages.
void GiveDisplayFocus(WindowHandle window);
// True once the display's focus is on the window (as far as the events read so far tell).
bool HasDisplayFocus(WindowHandle window);

// A shown window that no window class of the layer stands behind, as another program's would: it takes
// the display's focus from the layer's windows without being one of them. Needs SDL video started.
class ForeignWindow
{
public:
    ForeignWindow();
    ~ForeignWindow();
    ForeignWindow(const ForeignWindow&) = delete;
    ForeignWindow& operator=(const ForeignWindow&) = delete;

    bool IsOpen() const;
    void TakeDisplayFocus();
    bool HasDisplayFocus() const;

private:
    struct Window;
    std::unique_ptr<Window> m_window;
};

} // namespace Platform::Gfx
