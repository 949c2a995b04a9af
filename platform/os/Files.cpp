/*
 * Maps paths to existing entries regardless of letter case before they are opened, removed or
 * listed, then passes the result to the standard library or POSIX. LocateFile walks a path one
 * component at a time, keeping the parts it found and falling back to the text as written once a
 * component is missing. OpenFile, RemoveFile, IsSymbolicLink, ReadWholeFile and FindFirst all
 * build on it. ReadWholeFile serves strings and byte vectors from one template, checking the size
 * limit both before and during the read. The Find functions take one sorted snapshot of a folder
 * into a heap FindRecord, which FindNext walks by index and FindClose frees.
 */
#include "platform/os/Files.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace Platform
{

namespace
{

char FoldByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || byte == 0xC4 || byte == 0xD6 || byte == 0xDC)
    {
        // Adding 32 moves each listed capital to its lower form; for example, 'Q' (81) becomes 'q'
        // (113).
        return static_cast<char>(byte + 32);
    }
    return c;
}

bool Exists(const std::string& path)
{
    std::error_code error;
    // symlink_status does not follow links, so a dangling link still counts as existing; an error
    // counts as missing.
    return fs::exists(fs::symlink_status(path, error));
}

// The entry of `folder` whose folded name is `folded`, the first in byte order; empty when none is.
std::string FindEntryCaseBlind(const std::string& folder, const std::string& folded)
{
    std::error_code error;
    // An empty folder means the current folder; this happens for the first component of a relative
    // path.
    fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), error);
    std::string best;
    for (; !error && it != fs::directory_iterator(); it.increment(error))
    {
        std::string name = it->path().filename().string();
        // When names tie on their folded form, the smallest byte string wins, so the result does
        // not depend on directory order. "Save.DAT" beats "save.dat" because 'S' (83) is less than
        // 's' (115).
        if (FoldNameCase(name) == folded && (best.empty() || name < best))
        {
            best = std::move(name);
        }
    }
    return best;
}

bool MatchFrom(std::string_view name, std::string_view pattern)
{
    // Iterative match with backtracking to the last "*".
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starPattern = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size())
    {
        // For example, name "abc" with pattern "a*c": 'a' matches, then the '*' records pattern
        // position 1 and name position 1. 'c' against 'b' fails, so the loop backtracks to name
        // position 2, where 'c' matches and the whole pattern is used.
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n]))
        {
            ++n;
            ++p;
        }
        else if (p < pattern.size() && pattern[p] == '*')
        {
            starPattern = p++;
            starName = n;
        }
        else if (starPattern != std::string_view::npos)
        {
            p = starPattern + 1;
            n = ++starName;
        }
        else
        {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "abc" matches "abc*".
    while (p < pattern.size() && pattern[p] == '*')
    {
        ++p;
    }
    return p == pattern.size();
}

} // namespace

std::string FoldNameCase(std::string_view name)
{
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), FoldByte);
    return folded;
}

std::string LocateFile(const std::string& path)
{
    // An existing path is returned unchanged without listing any folder.
    if (path.empty() || Exists(path))
    {
        return path;
    }
    std::string located;
    std::size_t start = 0;
    bool lost = false; // a component was not found: the rest stays as written
    // Using "<=" lets a trailing "/" produce a final empty component; the loop ends when start
    // passes the end by one.
    while (start <= path.size())
    {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string component = path.substr(start, end - start);
        std::string chosen = component;
        // Empty components (from a leading "/" or "//"), "." and ".." are copied as written, so
        // "/a" starts located as "/".
        if (!lost && !component.empty() && component != "." && component != "..")
        {
            // The exact spelling is preferred. For "Data/save.dat" with only a folder "data" on
            // disk, "Data" is missing, the case-blind search finds "data", and "data/save.dat" is
            // tried next.
            if (!Exists(located + component))
            {
                const std::string found = FindEntryCaseBlind(located, FoldNameCase(component));
                if (found.empty())
                {
                    // Once a component is missing its folder cannot be listed, so every later
                    // component is kept as written.
                    lost = true;
                }
                else
                {
                    chosen = found;
                }
            }
        }
        located += chosen;
        if (end < path.size())
        {
            located += '/';
        }
        start = end + 1;
    }
    return located;
}

bool IsFolder(const std::string& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
}

bool RemoveFile(const std::string& path)
{
    const std::string located = LocateFile(path);
    std::error_code error;
    // symlink_status is used, so a link to a folder is not refused and fs::remove deletes the link
    // itself.
    if (fs::is_directory(fs::symlink_status(located, error)))
    {
        return false;
    }
    // fs::remove answers false when nothing was there.
    return fs::remove(located, error) && !error;
}

bool IsSymbolicLink(const std::string& path)
{
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(LocateFile(path), error));
}

void FailWritesPastFileSizeLimit()
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

std::string ExecutableFolder()
{
    std::error_code error;
    // /proc/self/exe is a link to the executable's full path.
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error || !executable.has_parent_path())
    {
        return std::string();
    }
    std::string folder = executable.parent_path().string();
    if (!folder.ends_with('/'))
    {
        folder += '/';
    }
    return folder;
}

std::FILE* OpenFile(const std::string& path, const char* mode)
{
    const std::string located = LocateFile(path);
    // located is empty only when path was empty.
    if (located.empty() || IsFolder(located))
    {
        return nullptr;
    }
    return std::fopen(located.c_str(), mode);
}

namespace
{

template <typename Bytes>
FileRead ReadWholeFileInto(const std::string& path, Bytes& contents, std::size_t maxBytes)
{
    contents.clear();
    std::FILE* file = OpenFile(path, "rb");
    if (file == nullptr)
    {
        return FileRead::CannotOpen;
    }
    // The size, where the system knows it, reserves the room once and refuses a file too large unread.
    struct stat status = {};
    // Files that are not regular or report size 0 skip this check and are limited only by the loop
    // below.
    if (::fstat(::fileno(file), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
    {
        if (static_cast<std::uint64_t>(status.st_size) > maxBytes)
        {
            std::fclose(file);
            return FileRead::TooLarge;
        }
        contents.reserve(static_cast<std::size_t>(status.st_size));
    }
    FileRead result = FileRead::Read;
    char chunk[65536];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
    {
        // The comparison is written as a subtraction so it cannot overflow when maxBytes is
        // SIZE_MAX. size never exceeds maxBytes here. For example, with a limit of 100, 90 held
        // and 20 read, 20 > 10 gives TooLarge.
        if (got > maxBytes - contents.size())
        {
            result = FileRead::TooLarge;
            break;
        }
        contents.insert(contents.end(), chunk, chunk + got);
    }
    // A TooLarge result is kept even if the stream also reports an error.
    if (result == FileRead::Read && std::ferror(file) != 0)
    {
        result = FileRead::CannotRead;
    }
    std::fclose(file);
    if (result != FileRead::Read)
    {
        contents.clear();
    }
    return result;
}

} // namespace

FileRead ReadWholeFile(const std::string& path, std::string& contents, std::size_t maxBytes)
{
    return ReadWholeFileInto(path, contents, maxBytes);
}

FileRead ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& contents, std::size_t maxBytes)
{
    return ReadWholeFileInto(path, contents, maxBytes);
}

std::string GetFullPath(const std::string& path)
{
    std::error_code error;
    const fs::path current = fs::current_path(error);
    if (error)
    {
        return {};
    }
    // "/" replaces the current folder when the path is absolute. Normalising "/home/u" joined with
    // "a/../b" gives "/home/u/b".
    return (current / fs::path(path)).lexically_normal().string();
}

struct FindRecord
{
    std::vector<FoundEntry> entries;
    std::size_t next = 0;
};

bool MatchesWildcard(std::string_view name, std::string_view pattern)
{
    const std::string foldedName = FoldNameCase(name);
    const std::string foldedPattern = FoldNameCase(pattern);
    if (MatchFrom(foldedName, foldedPattern))
    {
        return true;
    }
    const std::string_view anyExtension = ".*";
    // For example, "readme" does not match "read*.*" because it has no dot. Stripping ".*" leaves
    // "read*", which matches.
    return foldedPattern.ends_with(anyExtension) && foldedName.find('.') == std::string::npos &&
           MatchFrom(foldedName, std::string_view(foldedPattern).substr(0, foldedPattern.size() - 2));
}

FindHandle FindFirst(const std::string& pattern, FoundEntry& entry)
{
    const std::size_t slash = pattern.rfind('/');
    const std::string folder = slash == std::string::npos
                                   ? std::string(".")
                                   : (slash == 0 ? std::string("/") : pattern.substr(0, slash));
    const std::string namePattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    // A pattern ending in "/" has no name part and lists nothing.
    if (namePattern.empty())
    {
        return nullptr;
    }
    const std::string located = LocateFile(folder);
    std::error_code error;
    fs::directory_iterator it(located, error);
    if (error)
    {
        return nullptr;
    }
    auto* record = new FindRecord;
    // directory_iterator skips "." and "..", so they are added by hand when the pattern matches
    // them.
    for (const char* own : {".", ".."})
    {
        if (MatchesWildcard(own, namePattern))
        {
            record->entries.push_back({own, true, 0});
        }
    }
    for (; !error && it != fs::directory_iterator(); it.increment(error))
    {
        std::string name = it->path().filename().string();
        if (!MatchesWildcard(name, namePattern))
        {
            continue;
        }
        std::error_code statError;
        const bool isFolder = it->is_directory(statError);
        // is_directory follows links. A stat error makes the entry a non-folder with size 0.
        const std::uint64_t size = isFolder ? 0 : it->file_size(statError);
        record->entries.push_back({std::move(name), isFolder, statError ? 0 : size});
    }
    std::sort(record->entries.begin(), record->entries.end(),
              [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
    // FindNext hands out the first entry and moves next to 1. An empty listing is freed here, so
    // every non-null handle has yielded an entry.
    if (!FindNext(record, entry))
    {
        delete record;
        return nullptr;
    }
    return record;
}

bool FindNext(FindHandle listing, FoundEntry& entry)
{
    // A null handle simply reports no more entries.
    if (listing == nullptr || listing->next >= listing->entries.size())
    {
        return false;
    }
    entry = listing->entries[listing->next++];
    return true;
}

void FindClose(FindHandle listing)
{
    delete listing;
}

} // namespace Platform
