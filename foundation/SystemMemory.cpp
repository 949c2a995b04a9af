/*
 * Forwards the query to the platform layer.
 */
#include "foundation/SystemMemory.h"

#include "platform/os/MemoryLimit.h"

namespace BaseLib
{

std::size_t GetUsableMemoryBytes()
{
    return Platform::GetUsableMemoryBytes();
}

} // namespace BaseLib
