#pragma once

#include <cstddef>

// The files and memory of the crash report. Each call is one system call that is safe in a fault
// handler: nothing is allocated and no lock is taken.
namespace Platform
{

// Creates the file at path for writing, or empties an existing one (permission bits 0644 less the
// umask; not inherited by programs this process starts). The descriptor, or -1 with errno set.
int CreateReportFile(const char* path);

// Closes a descriptor CreateReportFile gave: 0, or the errno of the failure.
int CloseReportFile(int fd);

// True when something exists at path.
bool ReportFileExists(const char* path);

// size bytes of zeroed read-write memory that processes forked later share with this one, never
// released. Null with errno set when it cannot be had.
void* MapSharedMemory(std::size_t size);

} // namespace Platform
