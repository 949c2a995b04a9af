#pragma once

#include <cstddef>

namespace BaseLib
{

// The memory this process can use now: the smallest of the physical memory, its control group's limit
// and the memory available, read anew at each call. SIZE_MAX when nothing tells.
std::size_t GetUsableMemoryBytes();

} // namespace BaseLib
