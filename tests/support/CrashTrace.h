#pragma once

// A test program that dies of a fault (a segfault, an abort from the C library's heap checks) says where:
// the game's crash reporter writes its text report with every thread's stack next to the executable, and
// the report is then copied to standard error, which the test log keeps.
namespace TestProgram
{

// Installs the crash reporter (stacks with function, module and source line; no dump, no variables) and
// the copy to standard error. Call it while the program has one thread: a namespace-scope initialiser.
// Does nothing in sanitizer builds, whose own reports serve, or when the reporter is installed already.
// True when installed by this call.
bool InstallCrashTrace();

} // namespace TestProgram
