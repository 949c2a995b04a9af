#pragma once

// The crash tests' switches, read from the environment of a program the tests crash on purpose: faults
// and hangs inside the report, a shorter watchdog and a reporter process that died. Only test programs
// link them; the shipped game's reports never fault or hang on purpose.
namespace Platform
{

// Call once the crash reporter is installed. Sets in its capture block what the environment asks:
// "QUARROW_CRASH_TEST_FAULT_IN_WALK", "QUARROW_CRASH_TEST_FAULT_OUTSIDE" and "QUARROW_CRASH_TEST_HANG" set
// to 1, "QUARROW_CRASH_TEST_WATCHDOG" in seconds. With "QUARROW_CRASH_TEST_KILL_REPORTER" set to 1 it
// kills the reporter process and returns once it has died, so that the next report finds it dead.
void ApplyCrashTestSwitches();

} // namespace Platform
