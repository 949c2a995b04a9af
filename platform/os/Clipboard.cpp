/*
 * Wraps SDL's clipboard text in an open and close protocol: OpenClipboard starts SDL video once
 * for the life of the program, and the set, empty and get calls work only between an open and a
 * close.
 */
#include "platform/os/Clipboard.h"

#include "platform/os/DebugOutput.h"

#include <SDL.h>

#include <string>

namespace Platform
{

namespace
{

// A single flag shared by every caller, so opening twice needs only one close.
bool clipboardOpen = false;

// SDL keeps the clipboard inside its video subsystem: take one reference and keep it.
bool ClipboardVideo()
{
    // Runs once; a failure is remembered and never retried.
    static const bool started = [] {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            WriteDebugOutput(
                (std::string("Clipboard: cannot start SDL video: ") + SDL_GetError() + "\n").c_str());
            return false;
        }
        return true;
    }();
    return started;
}

} // namespace

bool OpenClipboard()
{
    if (!ClipboardVideo())
    {
        return false;
    }
    clipboardOpen = true;
    return true;
}

bool EmptyClipboard()
{
    // Emptying is done by setting empty text.
    return clipboardOpen && SDL_SetClipboardText("") == 0;
}

bool SetClipboardText(const std::string& text)
{
    return clipboardOpen && SDL_SetClipboardText(text.c_str()) == 0;
}

std::string GetClipboardText()
{
    // Empty when the clipboard is closed or holds no text; SDL's copy is freed once it has been
    // copied.
    if (!clipboardOpen || SDL_HasClipboardText() != SDL_TRUE)
    {
        return std::string();
    }
    char* text = SDL_GetClipboardText();
    std::string result = text != nullptr ? text : "";
    SDL_free(text);
    return result;
}

bool CloseClipboard()
{
    // Answers whether the clipboard was open, so a second close answers false.
    const bool wasOpen = clipboardOpen;
    clipboardOpen = false;
    return wasOpen;
}

} // namespace Platform
