// A back buffer drawn where it is shown: the window's own framebuffer holds the picture, so that the
// present swaps it without copying it. The states of the picture: platform/gfx/README.md.

#include "platform/gfx/Device.h"

#include "platform/gfx/Binding.h"
#include "platform/gfx/GlContext.h"
#include "platform/gfx/Surface.h"
#include "platform/gfx/SwapChain.h"
#include "platform/gfx/Trace.h"

namespace Platform::Gfx
{

bool Device::DrawsInWindow(const Surface& target) const
{
    if (!target.RowsBottomFirst() || IsLost() || swapChains_.size() != 1 || additionalSwapChains_ != 0 ||
        swapChains_[0]->BackBuffer() != &target || LiveDeviceCount() != 1)
    {
        return false;
    }
    Surface& backBuffer = *swapChains_[0]->BackBuffer();
    // The window has no alpha of its own: a picture whose alpha counts stays in its storage.
    if (backBuffer.InWindow().refused || target.Desc().Format != Format::X8R8G8B8)
    {
        return false;
    }
    SDL_Window* window = SdlWindowOf(target.ShownIn());
    int width = 0;
    int height = 0;
    if (window)
    {
        SDL_GL_GetDrawableSize(window, &width, &height);
    }
    return static_cast<std::uint32_t>(width) == target.Desc().Width &&
           static_cast<std::uint32_t>(height) == target.Desc().Height;
}

void Device::SetHolder(Surface& surface, Surface::Holder holder)
{
    using Holder = Surface::Holder;
    // Where draws go: the samples (or, single-sample, the texture), the texture alone, or the window.
    const auto place = [&surface](Holder h) {
        if (h == Holder::Window)
        {
            return 2;
        }
        return h == Holder::Texture && surface.GlSamples() > 0 ? 1 : 0;
    };
    if (&surface == renderTarget_ && place(surface.PictureHolder()) != place(holder))
    {
        targetsDirty_ = true;
    }
    if (holder == Holder::Window)
    {
        MakeCurrentOn(surface.ShownIn());
        surface.InWindow().tenure = contextTenure_;
        surface.InWindow().presented = false;
    }
    surface.SetPictureHolder(holder);
    surface.SetUniformColour(false);
}

bool Device::EnterWindowOf(Surface& backBuffer)
{
    MakeCurrentOn(backBuffer.ShownIn());
    Surface::WindowPicture& inWindow = backBuffer.InWindow();
    if (inWindow.tenure == contextTenure_)
    {
        return true;
    }
    // The driver frees a window's framebuffer when the context leaves the window (another context made
    // current on this thread): what was drawn there is gone.
    Trace("the picture drawn in the window of " + backBuffer.Describe() +
          " was lost when the context left the window; that back buffer is drawn off screen from now on");
    inWindow.refused = true;
    SetHolder(backBuffer, Surface::Holder::Texture);
    return false;
}

void Device::ResolveIntoWindow(Surface& target)
{
    MakeCurrentOn(target.ShownIn());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              target.GlRenderbuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const auto width = static_cast<GLint>(target.Desc().Width);
    const auto height = static_cast<GLint>(target.Desc().Height);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    RenderStatesTouched();
    // Both hold their bottom row first: a plain resolve, as multisampled copies must be.
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ++counters_.resolves;
    SetHolder(target, Surface::Holder::Window);
}

bool Device::ReadyToSwapInPlace(Surface& backBuffer)
{
    using Holder = Surface::Holder;
    if (!DrawsInWindow(backBuffer))
    {
        TakePictureFromWindow(backBuffer);
        return false;
    }
    if (backBuffer.PictureHolder() == Holder::Samples)
    {
        ResolveIntoWindow(backBuffer);
    }
    if (backBuffer.PictureHolder() != Holder::Window || !EnterWindowOf(backBuffer))
    {
        return false;
    }
    backBuffer.InWindow().presented = true;
    return true;
}

void Device::TakePictureFromWindow(Surface& backBuffer)
{
    if (backBuffer.PictureHolder() != Surface::Holder::Window || !EnterWindowOf(backBuffer))
    {
        return;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copyFramebuffer_);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, backBuffer.GlTexture(),
                           0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    RenderStatesTouched();
    std::uint32_t colour = 0;
    if (backBuffer.HoldsUniformColour(colour))
    {
        // Nothing drawn since the whole clear (a scene with depth follows it): the texture takes the colour.
        SetClearColour(colour);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    else
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        const auto width = static_cast<GLint>(backBuffer.Desc().Width);
        const auto height = static_cast<GLint>(backBuffer.Desc().Height);
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        ++counters_.pictureCopies;
    }
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const bool uniform = backBuffer.HoldsUniformColour(colour);
    SetHolder(backBuffer, Surface::Holder::Texture);
    backBuffer.SetUniformColour(uniform, colour);
}

void Device::BindForReading(Surface& surface)
{
    MakeCurrent();
    if (surface.PictureHolder() == Surface::Holder::Window && EnterWindowOf(surface))
    {
        // Asked for after a present that swapped it: from now on the back buffer keeps its pictures
        // where they can be read after the frame.
        Surface::WindowPicture& inWindow = surface.InWindow();
        inWindow.refused = inWindow.refused || inWindow.presented;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        return;
    }
    surface.Resolve();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, surface.GlTextureTarget(),
                           surface.GlTexture(), static_cast<GLint>(surface.GlLevel()));
}

void Device::EndReading()
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    targetsDirty_ = true;
}

} // namespace Platform::Gfx
