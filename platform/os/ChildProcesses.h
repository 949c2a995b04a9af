#pragma once

#include <set>

#include <sys/types.h>

namespace Platform
{

// The processes whose parent is the given one (read from /proc); empty where /proc cannot be read.
std::set<pid_t> ChildProcesses(pid_t parent);

} // namespace Platform
