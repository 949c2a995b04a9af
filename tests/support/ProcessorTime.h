#pragma once
// The processor time the calling thread has used: a bound on the work of a call that a loaded machine does
// not stretch as it stretches the wall clock (a call that loops for ever still ends at ctest's time limit).

#include <ctime>

namespace TestSupport
{

inline double ThreadProcessorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace TestSupport
