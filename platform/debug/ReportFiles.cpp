/*
 * Wraps single system calls for the crash report: create and close the report file, test whether a
 * path exists and map shared anonymous memory, reporting failure as -1, an errno value or null.
 */
#include "platform/debug/ReportFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace Platform
{

int CreateReportFile(const char* path)
{
    return ::open(path, O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
}

int CloseReportFile(int fd)
{
    return ::close(fd) == 0 ? 0 : errno;
}

bool ReportFileExists(const char* path)
{
    return ::access(path, F_OK) == 0;
}

void* MapSharedMemory(std::size_t size)
{
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

} // namespace Platform
