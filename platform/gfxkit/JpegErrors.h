#pragma once

// Only for the platform layer's files that call libjpeg; jpeglib.h must come first (after <cstdio>).
#include <csetjmp>
#include <cstdio>

namespace Platform::GfxKit
{

// libjpeg's error manager with a way back: libjpeg ends the process on an error unless its handler
// jumps back to the caller's setjmp. The text of the error that ended the work is kept in message.
struct JpegErrorJump
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = {};
};

// The error handler: keeps libjpeg's message and jumps back.
[[noreturn]] inline void JumpOnJpegError(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrorJump*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

} // namespace Platform::GfxKit
