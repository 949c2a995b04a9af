/*
 * Opens a stand-alone SDL window with its own OpenGL 3.3 core context, then makes it current,
 * swaps it, shows it, hides it and tears it down. Open sets the context attributes, creates the
 * window and the context, and restores the depth attribute. The destructor releases the context,
 * then the window, then the video subsystem reference that Open took.
 */
#include "platform/baregl/BareWindow.h"

#include <SDL.h>

#include <cstdio>

namespace Platform::BareGl
{

std::unique_ptr<BareWindow> BareWindow::Open(const char* title, int x, int y, int width, int height)
{
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        std::fprintf(stderr, "bare OpenGL: no video: %s\n", SDL_GetError());
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // Once this holds the window, any early return destroys it, and the destructor frees whatever
    // was made and balances the SDL_InitSubSystem call above.
    std::unique_ptr<BareWindow> made(new BareWindow());
    made->window_ = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    // The context takes its depth buffer from the attributes when it is made, not only the window.
    made->context_ = made->window_ ? SDL_GL_CreateContext(static_cast<SDL_Window*>(made->window_)) : nullptr;
    // The device's windows and contexts are made with its own attributes (no depth buffer); put them back.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    if (!made->window_)
    {
        std::fprintf(stderr, "bare OpenGL: no window: %s\n", SDL_GetError());
        return nullptr;
    }
    if (!made->context_)
    {
        std::fprintf(stderr, "bare OpenGL: no context: %s\n", SDL_GetError());
        return nullptr;
    }
    // A swap interval of 0 turns vsync off, so Swap does not wait for the display's refresh.
    SDL_GL_SetSwapInterval(0);
    // The drawable size can differ from the window size on high-DPI displays; Width and Height
    // report these drawable pixels, which the viewport and the readback use.
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(made->window_), &made->width_, &made->height_);
    return made;
}

BareWindow::~BareWindow()
{
    if (context_)
    {
        // The context is detached only when it is the current one, so a context that another
        // window made current on this thread is left alone.
        if (SDL_GL_GetCurrentContext() == context_)
        {
            SDL_GL_MakeCurrent(nullptr, nullptr);
        }
        SDL_GL_DeleteContext(context_);
    }
    if (window_)
    {
        SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void BareWindow::MakeCurrent()
{
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), context_);
}

void BareWindow::Swap()
{
    SDL_GL_SwapWindow(static_cast<SDL_Window*>(window_));
}

void BareWindow::Show()
{
    SDL_ShowWindow(static_cast<SDL_Window*>(window_));
    SDL_RaiseWindow(static_cast<SDL_Window*>(window_));
}

void BareWindow::Hide()
{
    SDL_HideWindow(static_cast<SDL_Window*>(window_));
}

} // namespace Platform::BareGl
