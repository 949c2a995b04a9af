/*
 * Builds an offscreen framebuffer with one colour and one depth renderbuffer, multisampled when
 * samples is above 0. Bind makes it the draw target, and IntoWindow blits it into the window,
 * resolving any samples on the way.
 */
#include "platform/baregl/PictureTarget.h"

#include <epoxy/gl.h>

#include <cstdio>

namespace Platform::BareGl
{

PictureTarget::PictureTarget(int width, int height, int samples, std::uint32_t depthFormat)
    : width_(width), height_(height)
{
    // Both renderbuffers get the same size and sample count, as a complete framebuffer needs.
    const auto storage = [&](GLuint& renderbuffer, GLenum format) {
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        if (samples > 0)
        {
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
        }
        else
        {
            glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
        }
    };
    storage(colour_, GL_RGBA8);
    storage(depth_, depthFormat);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    // A depth-stencil format takes the combined attachment, so its stencil is attached too; any
    // other format takes depth alone.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                              depthFormat == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                 : GL_DEPTH_ATTACHMENT,
                              GL_RENDERBUFFER, depth_);
    // An incomplete framebuffer is only reported; the object is built regardless.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    {
        std::fprintf(stderr, "bare OpenGL: the picture's framebuffer is incomplete\n");
    }
    // Left unbound, so nothing draws into the picture until Bind.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

PictureTarget::~PictureTarget()
{
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(1, &colour_);
    glDeleteRenderbuffers(1, &depth_);
}

void PictureTarget::Bind()
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

void PictureTarget::IntoWindow()
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Equal rectangles on both sides, as a multisampled source resolves only into a copy of the
    // same size; with samples, this blit is the resolve.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

} // namespace Platform::BareGl
