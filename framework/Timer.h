#pragma once

#include "foundation/Stopwatch.h"

namespace GameLib
{

// The framework's high-resolution timer: a stopwatch over the performance counter that answers the
// seconds between two readings (BaseLib::CStopwatch, which the libraries below the framework, the puzzle
// solver among them, use under that name). Not the pausable clock BaseLib::CTimer.
using CTimer = BaseLib::CStopwatch;

} // namespace GameLib
