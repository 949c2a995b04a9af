#pragma once

#include "platform/Counter.h"

#include <cstdint>

namespace BaseLib
{

// A stopwatch over the performance counter (the platform's high-resolution monotonic tick count) that
// answers the time between two readings; the framework knows it as GameLib::CTimer. Not the pausable
// clock BaseLib::CTimer. Header-only; one thread at a time.
class CStopwatch
{
public:
    // Not started.
    CStopwatch() = default;

    // Seconds since the previous call, and the current counter value is kept for the next one. The first
    // call on a stopwatch that is not started starts it and answers 0. Never fails; never negative.
    double GetElapsedSeconds()
    {
        const std::uint64_t now = Platform::ReadCounter();
        const std::uint64_t last = m_lastCount;
        m_lastCount = now;
        if (last == 0)
        {
            return 0.0;
        }
        return static_cast<double>(now - last) / static_cast<double>(Platform::CounterFrequency());
    }

private:
    // The counter value of the last reading; 0 while not started.
    std::uint64_t m_lastCount = 0;
};

} // namespace BaseLib
