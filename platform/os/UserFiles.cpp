/*
 * Decides where the player's files are read and written. It gathers the environment and two probes
 * of the working folder into a UserFolderFacts, then hands that to the pure ChooseUserFolder.
 * UserFilePath and UserFileReadPath collect these facts again at every call, so the answer follows
 * changes in the folder or the environment. UserFilePath makes the missing folders along a chosen
 * user path and falls back to the bare name, with a trace, whenever no user folder is usable.
 * RemoveStaleProbes clears leftover files that match the name form WorkingFolderTakesAFile uses
 * for its probes.
 */
#include "platform/os/UserFiles.h"

#include "platform/os/DebugOutput.h"
#include "platform/os/Files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Platform
{

namespace
{

bool IsAbsolute(std::string_view path)
{
    // An empty value is not absolute, so an unset variable (given as an empty view) is skipped.
    return !path.empty() && path.front() == '/';
}

// "<base>/<tail>/quarrow/" with the base's trailing separators dropped.
std::string QuarrowFolderBelow(std::string_view base, std::string_view tail)
{
    // Trailing slashes go but a lone "/" stays, which then becomes empty: base "/home/a//" with
    // tail ".config" gives "/home/a/.config/quarrow/", and base "/" with no tail gives
    // "/quarrow/".
    while (base.size() > 1 && base.back() == '/')
    {
        base.remove_suffix(1);
    }
    std::string folder(base == "/" ? std::string_view() : base);
    if (!tail.empty())
    {
        folder += '/';
        folder += tail;
    }
    return folder + "/quarrow/";
}

std::string_view Environment(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

constexpr char ProbePrefix[] = ".quarrow-probe-";

// Creating a file exclusively is the one test that also holds for root on a read-only mount.
bool WorkingFolderTakesAFile()
{
    char probe[] = ".quarrow-probe-XXXXXX";
    // mkostemp replaces the six X's; this ties the template's length to ProbePrefix plus six, the
    // length RemoveStaleProbes looks for.
    static_assert(sizeof probe == sizeof ProbePrefix + 6);
    const int fd = ::mkostemp(probe, O_CLOEXEC);
    if (fd < 0)
    {
        return false;
    }
    ::close(fd);
    ::unlink(probe);
    return true;
}

bool WorkingFolderIsHome(std::string_view home)
{
    if (home.empty())
    {
        return false;
    }
    std::error_code error;
    // canonical resolves links, so a working folder reached through a link to home still counts as
    // home. Any error, such as a HOME naming a missing folder, counts as not home.
    const std::filesystem::path working = std::filesystem::canonical(".", error);
    if (error)
    {
        return false;
    }
    const std::filesystem::path homeFolder = std::filesystem::canonical(std::filesystem::path(home), error);
    return !error && working == homeFolder;
}

UserFolderFacts CurrentFacts()
{
    UserFolderFacts facts;
    facts.home = Environment("HOME");
    facts.xdgConfigHome = Environment("XDG_CONFIG_HOME");
    facts.xdgDataHome = Environment("XDG_DATA_HOME");
    facts.workingFolderWritable = WorkingFolderTakesAFile();
    facts.workingFolderIsHome = WorkingFolderIsHome(facts.home);
    return facts;
}

// Makes every missing folder of `folder` (an absolute path) with mode 0700. Empty on success, else the
// reason with the folder that could not be made.
std::string MakeFolders(const std::string& folder)
{
    // The scan starts at 1 so the leading "/" is not tried. For "/a/b/" it tries "/a", then
    // "/a/b", and skips "/a/b/" and any empty step of a doubled slash because they end in '/'.
    std::size_t end = 1;
    while (end <= folder.size())
    {
        end = folder.find('/', end);
        if (end == std::string::npos)
        {
            end = folder.size();
        }
        const std::string part = folder.substr(0, end);
        ++end;
        if (part.empty() || part.back() == '/')
        {
            continue;
        }
        if (::mkdir(part.c_str(), 0700) == 0)
        {
            continue;
        }
        // errno is saved before stat can change it. A name that exists but is not a folder is
        // reported as ENOTDIR.
        const int reason = errno;
        struct stat status = {};
        if (reason == EEXIST && ::stat(part.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        {
            continue;
        }
        return part + ": " + std::strerror(reason == EEXIST ? ENOTDIR : reason);
    }
    return std::string();
}

void TraceUserFoldersOnce(const UserFolderFacts& facts)
{
    static std::once_flag traced;
    std::call_once(traced, [&facts] {
        // This runs only after a user folder was chosen, so a writable working folder must be the
        // home folder.
        const std::string why = facts.workingFolderWritable ? "is the home folder" : "cannot take a file";
        const UserFolderChoice config = ChooseUserFolder(UserFileKind::Config, facts);
        const UserFolderChoice data = ChooseUserFolder(UserFileKind::Data, facts);
        WriteDebugOutput(("User files: the working folder " + why + "; configuration goes to " +
                          config.folder + ", saved games and pictures to " + data.folder + "\n")
                             .c_str());
    });
}

bool Exists(const std::string& path)
{
    struct stat status = {};
    return ::stat(LocateFile(path).c_str(), &status) == 0;
}

std::string FolderOf(const std::string& path)
{
    // The folder keeps its trailing slash: "a/b/c.png" gives "a/b/", and a name with no slash
    // gives an empty string, for which MakeFolders makes nothing.
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

UserFolderChoice ChooseUserFolder(UserFileKind kind, const UserFolderFacts& facts)
{
    UserFolderChoice choice;
    // The working folder wins whenever it takes files and is not home, whatever the environment
    // says.
    if (facts.workingFolderWritable && !facts.workingFolderIsHome)
    {
        return choice;
    }
    const std::string_view xdg = kind == UserFileKind::Config ? facts.xdgConfigHome : facts.xdgDataHome;
    // The XDG variable comes before HOME; a relative value of either is ignored.
    if (IsAbsolute(xdg))
    {
        choice.place = UserFolderChoice::Place::UserFolder;
        choice.folder = QuarrowFolderBelow(xdg, "");
    }
    else if (IsAbsolute(facts.home))
    {
        choice.place = UserFolderChoice::Place::UserFolder;
        choice.folder =
            QuarrowFolderBelow(facts.home, kind == UserFileKind::Config ? ".config" : ".local/share");
    }
    else
    {
        choice.place = UserFolderChoice::Place::NoUserFolder;
    }
    return choice;
}

std::string UserFilePath(UserFileKind kind, const std::string& name)
{
    // Collecting the facts runs the file probe again on every call.
    const UserFolderFacts facts = CurrentFacts();
    const UserFolderChoice choice = ChooseUserFolder(kind, facts);
    switch (choice.place)
    {
    case UserFolderChoice::Place::WorkingFolder:
        return name;
    case UserFolderChoice::Place::NoUserFolder:
        WriteDebugOutput(("User files: " + name + " stays in the working folder, which " +
                          (facts.workingFolderWritable ? "is the home folder" : "cannot take a file") +
                          ": no absolute HOME or " +
                          (kind == UserFileKind::Config ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME") +
                          " names a user folder\n")
                             .c_str());
        return name;
    case UserFolderChoice::Place::UserFolder:
        break;
    }
    TraceUserFoldersOnce(facts);
    const std::string path = choice.folder + name;
    // The folder is taken from the full path, so a sub-folder inside `name` is made too.
    const std::string failure = MakeFolders(FolderOf(path));
    if (!failure.empty())
    {
        WriteDebugOutput(
            ("User files: cannot make the folder " + failure + "; " + name + " stays in the working folder\n")
                .c_str());
        return name;
    }
    return path;
}

std::size_t RemoveStaleProbes()
{
    std::size_t removed = 0;
    std::error_code error;
    // A listing error ends the loop. A probe that cannot be unlinked is simply not counted.
    for (std::filesystem::directory_iterator it(".", error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        // Only names made of exactly the prefix plus six characters match, the form the probe
        // template produces.
        if (name.size() == sizeof ProbePrefix - 1 + 6 &&
            name.compare(0, sizeof ProbePrefix - 1, ProbePrefix) == 0 && it->is_regular_file(error) &&
            ::unlink(it->path().c_str()) == 0)
        {
            ++removed;
        }
    }
    return removed;
}

std::string UserFileReadPath(UserFileKind kind, const std::string& name)
{
    const UserFolderChoice choice = ChooseUserFolder(kind, CurrentFacts());
    if (choice.place != UserFolderChoice::Place::UserFolder)
    {
        return name;
    }
    const std::string path = choice.folder + name;
    // The working folder's file is used only when the user folder has none, so once the player's
    // own file exists it always wins.
    if (!Exists(path) && Exists(name))
    {
        return name;
    }
    return path;
}

} // namespace Platform
