/*
 * Replaces a file's whole content by writing a temporary sibling and renaming it over the target,
 * and also removes siblings left behind by interrupted replacements. ReplaceFileContents locates
 * the target and proves it is writable. It then resolves the real path, so a symbolic link's
 * destination is replaced rather than the link itself, and it writes and syncs a temporary file
 * named from that path. RemoveStaleReplacements resolves the same real path and deletes regular
 * files beside it whose names fit the temporary pattern. CreateTemporary's names and
 * IsTemporaryName's test share SuffixLength and the alphabet, so these must change together.
 */
#include "platform/os/FileReplace.h"

#include "platform/os/Files.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform
{

namespace
{

constexpr std::size_t SuffixLength = 6;
// This alphabet has 62 letters and digits, which are exactly the characters IsTemporaryName
// accepts in a suffix.
constexpr char SuffixLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool WriteAll(int fd, std::string_view contents)
{
    while (!contents.empty())
    {
        // write may store fewer bytes than asked, so the loop drops what was written and retries
        // the rest. A call interrupted by a signal is repeated; any other error answers false.
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return false;
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The real path the target has or will have: the file's own when it exists, else its real folder and
// its name. Empty when the folder does not exist.
std::string ResolveTarget(const std::string& located, bool exists)
{
    char resolved[PATH_MAX];
    if (exists)
    {
        return ::realpath(located.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
    }
    const std::size_t slash = located.rfind('/');
    // "notes" gives folder "." and "/x" gives "/". "a/b/c" gives "a/b" with name "c".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : located.substr(0, slash);
    const std::string name = slash == std::string::npos ? located : located.substr(slash + 1);
    // The name is empty when the located path ends in "/"; that case, and a folder that does not
    // exist, give an empty result.
    if (name.empty() || ::realpath(folder.c_str(), resolved) == nullptr)
    {
        return std::string();
    }
    const std::string realFolder = resolved;
    // This avoids "//name" when the real folder is the root.
    return (realFolder == "/" ? realFolder : realFolder + "/") + name;
}

// Creates "<finalPath>.XXXXXX" exclusively with the mode (less the umask); the descriptor, or -1.
int CreateTemporary(const std::string& finalPath, mode_t mode, std::string& temporary)
{
    // The counter is shared by every call and thread, so two calls seeded in the same clock tick
    // still produce different values.
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t seed =
        static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // Only EEXIST leads to another name. Any other failure returns -1 at once, with errno set by
    // open; after 100 taken names the result is also -1.
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        std::uint64_t value = seed + counter.fetch_add(1) * 0xBF58476D1CE4E5B9ull;
        value ^= value >> 31;
        temporary = finalPath + ".";
        for (std::size_t i = 0; i < SuffixLength; ++i)
        {
            // Each step takes the lowest base-62 digit of value. sizeof minus one leaves out the
            // string's terminator.
            temporary += SuffixLetters[value % (sizeof SuffixLetters - 1)];
            value /= sizeof SuffixLetters - 1;
        }
        // O_EXCL with O_CREAT fails on any existing entry, including a symbolic link, so only a
        // freshly created file is ever written.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
        {
            return fd;
        }
        // Advancing the seed gives the next attempt a new starting value.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    }
    return -1;
}

bool IsTemporaryName(const std::string& entry, const std::string& name)
{
    // The entry must be the name, a dot and exactly six characters. For "save.dat" that is 8 + 1 +
    // 6 = 15 bytes, as in "save.dat.Ab3xYz".
    if (entry.size() != name.size() + 1 + SuffixLength || entry.compare(0, name.size(), name) != 0 ||
        entry[name.size()] != '.')
    {
        return false;
    }
    for (std::size_t i = name.size() + 1; i < entry.size(); ++i)
    {
        const char c = entry[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
        {
            return false;
        }
    }
    return true;
}

} // namespace

bool ReplaceFileContents(const std::string& path, std::string_view contents)
{
    const std::string located = LocateFile(path);
    struct stat before = {};
    // stat follows links, so "existed" describes the file a link leads to.
    const bool existed = ::stat(located.c_str(), &before) == 0;
    // A folder is refused, because renaming a file over it would fail anyway.
    if (existed && S_ISDIR(before.st_mode))
    {
        return false;
    }
    mode_t mode = 0666;
    if (existed)
    {
        // Proves that the target may be written before anything is touched; it is neither created nor
        // truncated.
        const int target = ::open(located.c_str(), O_WRONLY | O_CLOEXEC);
        if (target < 0)
        {
            return false;
        }
        struct stat status = {};
        const bool statted = ::fstat(target, &status) == 0;
        ::close(target);
        if (!statted)
        {
            return false;
        }
        // Keeps all twelve permission bits, including set-id and sticky, from the file a link
        // points to.
        mode = status.st_mode & 07777;
    }
    const std::string finalPath = ResolveTarget(located, existed);
    if (finalPath.empty())
    {
        return false;
    }
    std::string temporary;
    // For an existing target the temporary file starts as 0600, so no one else can read it before
    // fchmod sets the target's bits. A new file gets 0666, which open reduces by the umask.
    const int fd = CreateTemporary(finalPath, existed ? 0600 : mode, temporary);
    if (fd < 0)
    {
        return false;
    }
    bool ok = WriteAll(fd, contents);
    // A new file keeps the permission bits it was created with (0666 less the umask).
    ok = ok && (!existed || ::fchmod(fd, mode) == 0);
    // fsync runs before the rename, so the name never points at content that has not reached the
    // disk.
    ok = ok && ::fsync(fd) == 0;
    // close runs even after an earlier failure, so the descriptor is always released; a failing
    // close also makes the call fail.
    ok = ::close(fd) == 0 && ok;
    // The temporary file sits in the same folder as finalPath, so the rename stays on one file
    // system and swaps the name in a single step.
    ok = ok && ::rename(temporary.c_str(), finalPath.c_str()) == 0;
    if (!ok)
    {
        ::unlink(temporary.c_str());
    }
    return ok;
}

std::size_t RemoveStaleReplacements(const std::string& path)
{
    const std::string located = LocateFile(path);
    struct stat status = {};
    // stat decides whether ResolveTarget resolves the file itself or only its folder, matching how
    // ReplaceFileContents named its temporary files.
    const std::string finalPath = ResolveTarget(located, ::stat(located.c_str(), &status) == 0);
    if (finalPath.empty())
    {
        return 0;
    }
    const std::size_t slash = finalPath.rfind('/');
    // finalPath comes from realpath and is absolute, so a slash is always found. Position 0 means
    // the file lies directly under "/".
    const std::string folder = slash == 0 ? "/" : finalPath.substr(0, slash);
    const std::string name = finalPath.substr(slash + 1);
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr)
    {
        return 0;
    }
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(directory))
    {
        const std::string entryName = entry->d_name;
        struct stat entryStatus = {};
        const std::string entryPath = (folder == "/" ? folder : folder + "/") + entryName;
        // lstat keeps links and folders that happen to fit the pattern; only regular files are
        // removed. Only successful unlinks are counted.
        if (IsTemporaryName(entryName, name) && ::lstat(entryPath.c_str(), &entryStatus) == 0 &&
            S_ISREG(entryStatus.st_mode) && ::unlink(entryPath.c_str()) == 0)
        {
            ++removed;
        }
    }
    ::closedir(directory);
    return removed;
}

} // namespace Platform
