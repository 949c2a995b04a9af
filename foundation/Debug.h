#pragma once

#include <cstdint>

// The debug trace every subsystem writes through, and the error box.
namespace BaseLib
{

// Formats printf-style into a 4096-byte buffer (a longer text is cut to 4095 characters) and passes
// it unchanged to the debugger output; callers put in their own line breaks. Never fails; safe
// from any thread.
void DebugOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Notes for the game's developers (a line per collision, per frame and the like): written as DebugOutput
// writes while developer traces are on, dropped otherwise. They are on in every build but the release
// build; there developer mode (SetDeveloperTraces) or the environment variable QUARROW_DEVELOPER_TRACE
// set to anything but "0" turns them on. Errors and warnings a user must see go through DebugOutput.
void DeveloperTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Switches developer traces on or off from now on; safe from any thread.
void SetDeveloperTraces(bool on);
bool AreDeveloperTracesOn();

// Formats printf-style into a 16384-byte buffer (cut to 16383 characters), shows the cursor, traces
// "MB:\n" and the text, shows a box with caption and text, kept above every window, and hides the
// cursor again. style takes the button kind, icon and default button of platform/os/MessageBox.h.
// Blocks until the user answers and returns the answer; in unattended runs the box is answered at
// once without repeating a step (see Platform::ShowMessageBox). Never fails.
int DebugMessageBox(std::uint32_t style, const char* caption, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

} // namespace BaseLib
