/*
 * Shows modal message boxes through SDL, or answers them without showing. ShowMessageBox records
 * the caption and text, then tries in order an installed answerer, the unattended environment
 * variable, an invisible video driver and an ending session; each of these answers at once. Only
 * after them does ShowSdlBox build SDL's button data from the style and block on the box. If a
 * signal ends the box, the session is marked as ending, the box is answered with UnattendedAnswer
 * and the signal is passed on. One mutex guards the answerer and the last caption and text; a
 * second mutex, inside ShowSdlBox, shows boxes one at a time.
 */
#include "platform/os/MessageBox.h"

#include "platform/os/BoxProcessTie.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/SessionEnd.h"

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Platform
{

namespace
{

struct Button
{
    int answer;
    const char* label;
};

// An unknown kind, MessageBoxOk included, gets the single OK button.
std::vector<Button> ButtonsOf(std::uint32_t style)
{
    switch (style & MessageBoxKindMask)
    {
    case MessageBoxOkCancel:
        return {{MessageBoxAnswerOk, "OK"}, {MessageBoxAnswerCancel, "Cancel"}};
    case MessageBoxAbortRetryIgnore:
        return {{MessageBoxAnswerAbort, "Abort"},
                {MessageBoxAnswerRetry, "Retry"},
                {MessageBoxAnswerIgnore, "Ignore"}};
    case MessageBoxYesNoCancel:
        return {{MessageBoxAnswerYes, "Yes"}, {MessageBoxAnswerNo, "No"}, {MessageBoxAnswerCancel, "Cancel"}};
    case MessageBoxYesNo:
        return {{MessageBoxAnswerYes, "Yes"}, {MessageBoxAnswerNo, "No"}};
    case MessageBoxRetryCancel:
        return {{MessageBoxAnswerRetry, "Retry"}, {MessageBoxAnswerCancel, "Cancel"}};
    default:
        return {{MessageBoxAnswerOk, "OK"}};
    }
}

// Index of the default button; a default beyond the last button falls back to the first.
std::size_t DefaultIndex(std::uint32_t style, std::size_t buttonCount)
{
    // The default-button field sits in bits 8..11. MessageBoxDefaultButton2 gives index 1.
    // MessageBoxDefaultButton3 on a Yes/No box gives 2, which is past its two buttons, so the
    // result is 0.
    const std::size_t index = (style & MessageBoxDefaultMask) >> 8;
    return index < buttonCount ? index : 0;
}

// Names an answer for the debug trace; an unknown answer shows as "?".
const char* AnswerName(int answer)
{
    switch (answer)
    {
    case MessageBoxAnswerOk:
        return "OK";
    case MessageBoxAnswerCancel:
        return "Cancel";
    case MessageBoxAnswerAbort:
        return "Abort";
    case MessageBoxAnswerRetry:
        return "Retry";
    case MessageBoxAnswerIgnore:
        return "Ignore";
    case MessageBoxAnswerYes:
        return "Yes";
    case MessageBoxAnswerNo:
        return "No";
    default:
        return "?";
    }
}

std::mutex& AnswererMutex()
{
    static std::mutex mutex;
    return mutex;
}

MessageBoxAnswerer& CurrentAnswerer()
{
    // Empty until SetMessageBoxAnswerer installs one; guarded by AnswererMutex.
    static MessageBoxAnswerer answerer;
    return answerer;
}

// Guarded by AnswererMutex.
std::string& LastCaption()
{
    static std::string caption;
    return caption;
}

std::string& LastText()
{
    static std::string text;
    return text;
}

// Video drivers that have no screen a person could look at.
bool IsInvisibleVideoDriver(const char* name)
{
    return name != nullptr && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0);
}

// what: what became of the box, "not shown" unless it was closed unanswered.
int AnswerUnattended(const char* text, const char* caption, std::uint32_t style, const char* reason,
                     const char* what = "not shown")
{
    const int answer = UnattendedAnswer(style);
    // The trace carries the caption, what became of the box, the reason, the answer's name and the
    // full text, as in: Message box "Save" not shown (no screen), answered OK:
    const std::string trace = std::string("Message box \"") + caption + "\" " + what + " (" + reason +
                              "), answered " + AnswerName(answer) + ":\n" + text + "\n";
    WriteDebugOutput(trace.c_str());
    return answer;
}

SDL_MessageBoxFlags IconFlag(std::uint32_t style)
{
    switch (style & MessageBoxIconMask)
    {
    case MessageBoxIconError:
        return SDL_MESSAGEBOX_ERROR;
    case MessageBoxIconWarning:
        return SDL_MESSAGEBOX_WARNING;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

// Set once a signal ended a box: the game is ending, and no box is shown any more.
std::atomic<bool> g_SessionEnding{false};

// Shows the box through SDL, one box at a time. Returns false when it cannot be shown. endSignal: the
// signal that ended the box before it was answered (its process ended with it), else 0.
bool ShowSdlBox(const char* text, const char* caption, std::uint32_t style, int& answer, int& endSignal)
{
    const std::vector<Button> buttons = ButtonsOf(style);
    const std::size_t defaultIndex = DefaultIndex(style, buttons.size());
    // cancelAnswer starts as the default button's answer and becomes Cancel once a Cancel button
    // is seen; that is what a close without a button returns.
    int cancelAnswer = buttons[defaultIndex].answer;
    std::vector<SDL_MessageBoxButtonData> data;
    for (std::size_t i = 0; i < buttons.size(); ++i)
    {
        Uint32 flags = 0;
        if (i == defaultIndex)
        {
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        }
        if (buttons[i].answer == MessageBoxAnswerCancel)
        {
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            cancelAnswer = MessageBoxAnswerCancel;
        }
        // Each button's id is its answer, so the id SDL reports as chosen is returned unchanged.
        data.push_back(SDL_MessageBoxButtonData{flags, buttons[i].answer, buttons[i].label});
    }
    const SDL_MessageBoxData box{static_cast<Uint32>(IconFlag(style) | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT),
                                 nullptr,
                                 caption,
                                 text,
                                 static_cast<int>(data.size()),
                                 data.data(),
                                 nullptr};
    // The lock is held for the whole time the box shows, so concurrent callers wait for the box
    // before them.
    static std::mutex showing;
    const std::lock_guard lock(showing);
    int chosen = -1;
    const BoxProcessTie tie;
    MessageBoxEndWatch watch;
    const bool shown = SDL_ShowMessageBox(&box, &chosen) == 0;
    // The watch is stopped before the result is checked, so a signal during the box is reported
    // even when SDL also failed.
    endSignal = watch.Stop();
    if (!shown || endSignal != 0)
    {
        return false;
    }
    // Closing the box without a button answers as the escape key would.
    answer = chosen >= 0 ? chosen : cancelAnswer;
    return true;
}

} // namespace

bool IsUnattended()
{
    const char* value = std::getenv(UnattendedVariable);
    // Unset, empty and "0" all count as attended.
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}

int UnattendedAnswer(std::uint32_t style)
{
    switch (style & MessageBoxKindMask)
    {
    case MessageBoxAbortRetryIgnore:
        return MessageBoxAnswerIgnore;
    case MessageBoxRetryCancel:
        return MessageBoxAnswerCancel;
    case MessageBoxYesNo:
    // Yes/No kinds answer with their default button: Yes/No with MessageBoxDefaultButton2 answers
    // No.
    case MessageBoxYesNoCancel: {
        const std::vector<Button> buttons = ButtonsOf(style);
        return buttons[DefaultIndex(style, buttons.size())].answer;
    }
    default:
        return MessageBoxAnswerOk;
    }
}

MessageBoxAnswerer SetMessageBoxAnswerer(MessageBoxAnswerer answerer)
{
    const std::lock_guard lock(AnswererMutex());
    // The swap happens under the lock, so the caller gets back exactly the answerer it displaced.
    return std::exchange(CurrentAnswerer(), std::move(answerer));
}

int ShowMessageBox(const char* text, const char* caption, std::uint32_t style)
{
    text = text != nullptr ? text : "";
    caption = caption != nullptr ? caption : "";
    MessageBoxAnswerer answerer;
    {
        const std::lock_guard lock(AnswererMutex());
        // The answerer is copied under the lock and called after the lock is released. An answerer
        // may therefore itself call SetMessageBoxAnswerer or ShowMessageBox, which lock the same
        // std::mutex.
        answerer = CurrentAnswerer();
        // The caption and text are recorded before any way of answering, so they reflect every box
        // asked for.
        LastCaption() = caption;
        LastText() = text;
    }
    if (answerer)
    {
        return answerer(text, caption, style);
    }
    if (IsUnattended())
    {
        return AnswerUnattended(text, caption, style, "unattended run");
    }
    const char* driver =
        SDL_WasInit(SDL_INIT_VIDEO) != 0 ? SDL_GetCurrentVideoDriver() : std::getenv("SDL_VIDEODRIVER");
    if (IsInvisibleVideoDriver(driver))
    {
        return AnswerUnattended(text, caption, style, "no screen");
    }
    if (g_SessionEnding.load())
    {
        return AnswerUnattended(text, caption, style, "the game is ending");
    }
    int answer = 0;
    int endSignal = 0;
    if (ShowSdlBox(text, caption, style, answer, endSignal))
    {
        return answer;
    }
    if (endSignal != 0)
    {
        // The answer that goes on without a step repeated; the signal then ends the game as it would have
        // without the box (SDL's close request, the hang-up watch, or the end of the process).
        g_SessionEnding = true;
        // sigabbrev_np gives the signal's name without the SIG prefix, or null for an unknown
        // number; hence the added prefix and the "?".
        const char* name = sigabbrev_np(endSignal);
        const std::string reason = std::string("SIG") + (name != nullptr ? name : "?") + " ended its process";
        answer = AnswerUnattended(text, caption, style, reason.c_str(), "closed");
        PassOnSignal(endSignal);
        return answer;
    }
    // When the box was neither shown nor ended by a signal, SDL's error text becomes the reason.
    const std::string reason = std::string("cannot be shown: ") + SDL_GetError();
    return AnswerUnattended(text, caption, style, reason.c_str());
}

int MessageBoxA(WindowHandle, const char* text, const char* caption, std::uint32_t style)
{
    return ShowMessageBox(text, caption, style);
}

std::string LastMessageBoxCaption()
{
    const std::lock_guard lock(AnswererMutex());
    return LastCaption();
}

std::string LastMessageBoxText()
{
    const std::lock_guard lock(AnswererMutex());
    return LastText();
}

} // namespace Platform
