/*
 * Finds the direct children of a process by scanning the numeric entries of /proc and reading the
 * parent id from each one's stat line.
 */
#include "platform/os/ChildProcesses.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>

namespace Platform
{

std::set<pid_t> ChildProcesses(pid_t parent)
{
    std::set<pid_t> children;
    std::error_code error;
    // An iteration error ends the scan and keeps what was found so far.
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end;
         it.increment(error))
    {
        const std::string name = it->path().filename().string();
        pid_t pid = 0;
        // Non-numeric entries such as self, and the parent itself, are skipped.
        if (std::from_chars(name.data(), name.data() + name.size(), pid).ec != std::errc() || pid == parent)
        {
            continue;
        }
        // "pid (name) state ppid ...": the name may hold spaces and parentheses, the last ")" ends it.
        std::ifstream stat(it->path() / "stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos || close + 4 >= line.size())
        {
            continue;
        }
        pid_t itsParent = 0;
        // The parent id starts 4 characters after the last ')': a space, one state letter, then a
        // space. For example "12 (a) b) S 34 ..." gives 34. A process that exits during the scan
        // gives an empty line and is skipped.
        const char* at = line.data() + close + 4;
        if (std::from_chars(at, line.data() + line.size(), itsParent).ec == std::errc() &&
            itsParent == parent)
        {
            children.insert(pid);
        }
    }
    return children;
}

} // namespace Platform
