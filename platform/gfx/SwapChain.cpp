/*
 * Implements SwapChain, which pairs a back-buffer render target shown in an SDL window with an
 * optional automatic depth-stencil buffer. Make builds both surfaces, using the same size and
 * multisampling, and then applies the windowed or full-screen mode. Present either swaps the
 * picture where the device drew it in the window, or resolves the back buffer and blits its
 * texture into the window's default framebuffer before swapping. Swap chains that are not implicit
 * are counted on the device from construction to destruction.
 */
#include "platform/gfx/SwapChain.h"

#include "platform/gfx/AdapterProfile.h"
#include "platform/gfx/Binding.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/GlContext.h"
#include "platform/gfx/Surface.h"
#include "platform/gfx/Trace.h"

namespace Platform::Gfx
{
namespace
{

// An SDL mode of the window's display with exactly this size, for a real full-screen mode change.
bool FindMode(SDL_Window* window, std::uint32_t width, std::uint32_t height, SDL_DisplayMode& found)
{
    // A negative display index leaves count at 0, so no mode is found. The first mode of exactly
    // the right size is taken, whatever its refresh rate.
    const int display = SDL_GetWindowDisplayIndex(window);
    const int count = display >= 0 ? SDL_GetNumDisplayModes(display) : 0;
    for (int i = 0; i < count; ++i)
    {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(display, i, &mode) == 0 && static_cast<std::uint32_t>(mode.w) == width &&
            static_cast<std::uint32_t>(mode.h) == height)
        {
            found = mode;
            return true;
        }
    }
    return false;
}

} // namespace

SwapChain::SwapChain(Device& device, const PresentParameters& record, bool implicit)
    : DeviceChild(device, implicit), record_(record), implicit_(implicit)
{
    if (!implicit_)
    {
        // Only additional swap chains are counted; the destructor takes this count back.
        device.CountAdditionalSwapChain(1);
    }
}

SwapChain::~SwapChain()
{
    if (!implicit_)
    {
        OwnerDevice().CountAdditionalSwapChain(-1);
    }
    if (backBuffer_)
    {
        // Each surface is dropped only if it was made, because Make may release a chain whose
        // surfaces failed.
        backBuffer_->Drop();
    }
    if (autoDepth_)
    {
        autoDepth_->Drop();
    }
}

SwapChain* SwapChain::Make(Device& device, const PresentParameters& record, bool implicit)
{
    if (!SdlWindowOf(record.hDeviceWindow))
    {
        Trace("a swap chain needs a window");
        return nullptr;
    }
    auto* swapChain = new SwapChain(device, record, implicit);
    SurfaceDesc desc;
    desc.Format = record.BackBufferFormat;
    desc.Usage = Usage::RenderTarget;
    desc.MultiSampleType = record.MultiSampleType;
    desc.MultiSampleQuality = record.MultiSampleQuality;
    desc.Width = record.BackBufferWidth;
    desc.Height = record.BackBufferHeight;
    swapChain->backBuffer_ = Adopt(Surface::MakeRenderTarget(device, desc, true));
    if (swapChain->backBuffer_)
    {
        // Whether rows are held bottom first comes from the adapter profile, which lets such back
        // buffers be drawn straight into the window.
        swapChain->backBuffer_->SetShownIn(record.hDeviceWindow, device.Profile().bottomFirstTargets);
    }
    if (record.EnableAutoDepthStencil)
    {
        // The depth-stencil buffer reuses the back buffer's size and multisample settings, so the
        // two can be attached together.
        desc.Format = record.AutoDepthStencilFormat;
        desc.Usage = Usage::DepthStencil;
        swapChain->autoDepth_ = Adopt(Surface::MakeDepthStencil(device, desc, true));
    }
    if (!swapChain->backBuffer_ || (record.EnableAutoDepthStencil && !swapChain->autoDepth_))
    {
        // A chain missing a surface it asked for is released, and its destructor drops whichever
        // surface was made.
        swapChain->Release();
        return nullptr;
    }
    swapChain->ApplyWindowMode();
    return swapChain;
}

void SwapChain::ApplyWindowMode()
{
    SDL_Window* window = SdlWindowOf(record_.hDeviceWindow);
    const auto width = static_cast<int>(record_.BackBufferWidth);
    const auto height = static_cast<int>(record_.BackBufferHeight);
    if (record_.Windowed)
    {
        // The window leaves full screen before it is resized, so the new size applies to the
        // windowed client area.
        SDL_SetWindowFullscreen(window, 0);
        SDL_SetWindowSize(window, width, height);
    }
    else
    {
        SDL_DisplayMode mode;
        // An exact display mode is tried first. If none is found, or setting it fails, desktop
        // full screen is used, and the picture is then scaled by CopyIntoWindow. Only the failure
        // of both is traced.
        if (FindMode(window, record_.BackBufferWidth, record_.BackBufferHeight, mode) &&
            SDL_SetWindowDisplayMode(window, &mode) == 0 &&
            SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) == 0)
        {
            // A real mode of the display: the picture fills the screen one to one.
        }
        else if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        {
            Trace(std::string("cannot make the window full screen: ") + SDL_GetError());
        }
    }
    // Mouse points arrive in back-buffer pixels whatever size the window's client area has.
    SetWindowPictureSize(record_.hDeviceWindow, width, height);
}

Result SwapChain::Present(const Rect* source, const Rect* destination, WindowHandle window, const void*,
                          std::uint32_t)
{
    Device& device = OwnerDevice();
    device.AssertThread();
    if (device.IsLost())
    {
        // A lost device returns before the present counter goes up, so lost frames are not
        // counted.
        return DeviceLost;
    }
    ++device.Counters().presents;
    const WindowHandle shown = window ? window : record_.hDeviceWindow;
    SDL_Window* target = SdlWindowOf(shown);
    if (!target)
    {
        return InvalidCall;
    }
    // The whole picture into its own window: swapped where it was drawn, when it was. Otherwise it is
    // taken out of its window before the context goes to another one.
    const bool asDrawn = !source && !destination && shown == record_.hDeviceWindow;
    // Only an unscaled present into the chain's own window may swap in place, and only when the
    // device says the picture is still in that window.
    const bool inPlace = asDrawn ? device.ReadyToSwapInPlace(*backBuffer_) : false;
    if (!asDrawn)
    {
        // Any other present needs the picture in the texture before MakeCurrentOn may move the
        // context to another window.
        device.TakePictureFromWindow(*backBuffer_);
    }
    // The context stays on this window afterwards: the next present into it needs no switch, and
    // drawing does not care which window the context is current on.
    if (!device.MakeCurrentOn(shown))
    {
        return InvalidCall;
    }
    // The swap interval belongs to each window, so it is set on every present for the window being
    // shown.
    device.SetSwapInterval(shown, record_.PresentationInterval);
    if (!inPlace)
    {
        CopyIntoWindow(source, destination, target);
    }
    SDL_GL_SwapWindow(target);
    device.FramePresented();
    return Ok;
}

void SwapChain::CopyIntoWindow(const Rect* source, const Rect* destination, SDL_Window* target)
{
    Device& device = OwnerDevice();
    // The copy reads the texture, so a multisampled picture still in its samples is resolved
    // first.
    backBuffer_->Resolve();
    ++device.Counters().pictureCopies;
    Rect from{0, 0, static_cast<std::int32_t>(record_.BackBufferWidth),
              static_cast<std::int32_t>(record_.BackBufferHeight)};
    if (source)
    {
        from = *source;
    }
    int windowWidth = 0;
    int windowHeight = 0;
    SDL_GL_GetDrawableSize(target, &windowWidth, &windowHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, device.ReadFramebuffer());
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backBuffer_->GlTexture(),
                           0);
    // Draw framebuffer 0 is the default framebuffer of the window the context is current on.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Both the blit and the clear of the bars obey the scissor test and the colour mask.
    // RenderStatesTouched marks the device's cached state as stale.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    device.RenderStatesTouched();
    Rect to{0, 0, windowWidth, windowHeight};
    if (destination)
    {
        to = *destination;
    }
    else
    {
        // A window of another size or shape (a window manager's resize, a wider screen) shows the
        // picture scaled evenly and centred, black bars around it; the mouse maps back the same way.
        const WindowRect area =
            PictureArea(from.right - from.left, from.bottom - from.top, windowWidth, windowHeight);
        to = Rect{area.left, area.top, area.right, area.bottom};
        // The window is cleared black only when the centred picture leaves bars, and a picture
        // that fills the window is drawn over everything anyway.
        if (area.right - area.left != windowWidth || area.bottom - area.top != windowHeight)
        {
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    }
    const bool sameSize =
        (from.right - from.left) == (to.right - to.left) && (from.bottom - from.top) == (to.bottom - to.top);
    // Rectangles count rows from the top; the back buffer and the window both hold their bottom row
    // first.
    const auto height = static_cast<std::int32_t>(record_.BackBufferHeight);
    // Top-based rectangles are turned into bottom-based ones. With a back buffer 600 high, source
    // rows 100 to 200 become 400 to 500. Same-size copies use nearest filtering, and scaled copies
    // use linear filtering.
    glBlitFramebuffer(from.left, height - from.bottom, from.right, height - from.top, to.left,
                      windowHeight - to.bottom, to.right, windowHeight - to.top, GL_COLOR_BUFFER_BIT,
                      sameSize ? GL_NEAREST : GL_LINEAR);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

Result SwapChain::GetBackBuffer(std::uint32_t index, std::uint32_t type, Surface** surface)
{
    // Only back buffer 0 of the mono type exists.
    if (!surface || index != 0 || type != BackBufferTypeMono)
    {
        return InvalidCall;
    }
    // The caller receives a reference of its own and must release it.
    backBuffer_->AddRef();
    *surface = backBuffer_;
    return Ok;
}

Result SwapChain::GetPresentParameters(PresentParameters* record) const
{
    if (!record)
    {
        return InvalidCall;
    }
    *record = record_;
    return Ok;
}

Result SwapChain::GetDisplayMode(DisplayMode* mode) const
{
    if (!mode)
    {
        return InvalidCall;
    }
    SDL_Window* window = SdlWindowOf(record_.hDeviceWindow);
    // With no window, or a negative display index, display 0 is reported.
    const int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    SDL_DisplayMode current;
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &current) != 0)
    {
        return NotAvailable;
    }
    *mode = {static_cast<std::uint32_t>(current.w), static_cast<std::uint32_t>(current.h),
             static_cast<std::uint32_t>(current.refresh_rate), Format::X8R8G8B8};
    return Ok;
}

std::string SwapChain::Describe() const
{
    return std::string(implicit_ ? "implicit" : "additional") + " swap chain " +
           std::to_string(record_.BackBufferWidth) + "x" + std::to_string(record_.BackBufferHeight);
}

bool SwapChain::BlocksReset() const
{
    // Any outstanding reference to a swap chain holds up a reset.
    return RefCount() > 0;
}

} // namespace Platform::Gfx
