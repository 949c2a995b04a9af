/*
 * Builds the list of mounted drives from a Linux mount table. ListDrives reads each line's device,
 * mount point and file system type, and decodes the escaped mount point. It drops pseudo file
 * systems, repeated roots and missing folders, then classifies the rest by type and by where they
 * are mounted. A drive's label comes from matching its resolved device against the resolved links
 * of a label folder. The table text, folder test and label folder arrive in a DriveSources value,
 * which SystemDriveSources fills from the live system. The result always contains "/" and is
 * sorted by root.
 */
#include "platform/os/Drives.h"

#include "platform/os/Files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <sstream>
#include <system_error>

namespace Platform
{

namespace
{

namespace fs = std::filesystem;

// The mount table writes blanks, tabs, newlines and backslashes in names as "\" and three octal digits.
std::string DecodeOctalEscapes(const std::string& text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // Three characters must follow the backslash. "\040" gives 0, then 4, then 4*8+0 = 32, a
        // blank. A code such as "\777" (511) fails the value test below, so its backslash is
        // copied unchanged.
        if (text[i] == '\\' && i + 3 < text.size())
        {
            bool octal = true;
            int value = 0;
            for (std::size_t k = 1; octal && k <= 3; ++k)
            {
                const char digit = text[i + k];
                octal = digit >= '0' && digit <= '7';
                value = value * 8 + (digit - '0');
            }
            if (octal && value < 256)
            {
                decoded.push_back(static_cast<char>(value));
                // Moving by three lands on the last digit, and the loop's own ++i steps past it.
                i += 3;
                continue;
            }
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}

// udev names its label links with "\x" and two hex digits for bytes it does not keep as they are.
std::string DecodeHexEscapes(const std::string& text)
{
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // For example, "\x2f" passes both hex checks and stoi("2f", 16) gives 47, the byte '/'.
        // Any other backslash is kept as written.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3])))
        {
            decoded.push_back(static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16)));
            i += 3;
            continue;
        }
        decoded.push_back(text[i]);
    }
    return decoded;
}

bool IsPseudoFileSystem(const std::string& type)
{
    // A mount whose type is in this set never becomes a drive.
    static const std::set<std::string> pseudo = {
        "proc",        "sysfs",     "cgroup",     "cgroup2",    "devtmpfs", "devpts",
        "tmpfs",       "squashfs",  "securityfs", "debugfs",    "tracefs",  "configfs",
        "fusectl",     "mqueue",    "hugetlbfs",  "pstore",     "bpf",      "binfmt_misc",
        "autofs",      "efivarfs",  "ramfs",      "rpc_pipefs", "nsfs",     "fuse.gvfsd-fuse",
        "fuse.portal", "selinuxfs", "rootfs"};
    return pseudo.count(type) != 0;
}

bool IsNetworkFileSystem(const std::string& type)
{
    static const std::set<std::string> network = {
        "nfs",        "nfs4",  "cifs",  "smb3",        "smbfs", "ncpfs",     "afs",           "9p",
        "fuse.sshfs", "sshfs", "davfs", "fuse.davfs2", "ceph",  "glusterfs", "fuse.glusterfs"};
    return network.count(type) != 0;
}

DriveKind KindOf(const std::string& root, const std::string& type)
{
    // Network types are checked first, so an NFS share mounted under /media is still Remote rather
    // than Removable.
    if (IsNetworkFileSystem(type))
    {
        return DriveKind::Remote;
    }
    if (type == "iso9660" || type == "udf")
    {
        return DriveKind::CdRom;
    }
    if (root.starts_with("/media/") || root.starts_with("/run/media/"))
    {
        return DriveKind::Removable;
    }
    return DriveKind::Fixed;
}

// The device a path names once every link is followed; the path itself when it cannot be resolved.
std::string ResolvedDevice(const std::string& device)
{
    std::error_code error;
    const fs::path resolved = fs::canonical(device, error);
    // When the path cannot be resolved, the original text is compared as it is.
    return error ? device : resolved.string();
}

// The label whose link in the label folder leads to the device; empty when none does.
std::string LabelOf(const std::string& device, const std::string& labelFolder)
{
    // Only absolute device paths can have a link in the label folder, so names such as "tmpfs" or
    // "server:/share" get no label.
    if (device.empty() || device[0] != '/' || labelFolder.empty())
    {
        return {};
    }
    const std::string wanted = ResolvedDevice(device);
    std::error_code error;
    fs::directory_iterator it(labelFolder, error);
    // A listing error ends the search quietly. The first link, in directory order, that resolves
    // to the same device gives the label.
    for (; !error && it != fs::directory_iterator(); it.increment(error))
    {
        if (ResolvedDevice(it->path().string()) == wanted)
        {
            return DecodeHexEscapes(it->path().filename().string());
        }
    }
    return {};
}

} // namespace

DriveSources SystemDriveSources()
{
    DriveSources sources;
    // The read's result is not checked: a failed read leaves mountTable empty, and ListDrives then
    // lists only "/".
    ReadWholeFile("/proc/self/mounts", sources.mountTable);
    sources.isFolder = [](const std::string& path) {
        std::error_code error;
        // An error while checking counts as "not a folder".
        return fs::is_directory(path, error);
    };
    return sources;
}

std::vector<DriveInfo> ListDrives(const DriveSources& sources)
{
    std::vector<DriveInfo> drives;
    std::set<std::string> roots;
    std::istringstream lines(sources.mountTable);
    std::string line;
    bool rootListed = false;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string device;
        std::string mountPoint;
        std::string type;
        // Lines with fewer than three fields are skipped.
        if (!(fields >> device >> mountPoint >> type))
        {
            continue;
        }
        std::string root = DecodeOctalEscapes(mountPoint);
        // Trailing slashes are removed but a lone "/" is kept, so "/mnt/x//" becomes "/mnt/x".
        while (root.size() > 1 && root.back() == '/')
        {
            root.pop_back();
        }
        // The roots set means the first line for a mount point wins, and later lines for the same
        // root are dropped.
        if (root.empty() || root[0] != '/' || IsPseudoFileSystem(type) || roots.count(root) != 0)
        {
            continue;
        }
        // "/" is exempt from the folder test, and an empty isFolder callable disables the test.
        if (root != "/" && sources.isFolder && !sources.isFolder(root))
        {
            continue;
        }
        roots.insert(root);
        rootListed = rootListed || root == "/";
        drives.push_back(
            {root, KindOf(root, type), LabelOf(DecodeOctalEscapes(device), sources.labelFolder)});
    }
    if (!rootListed)
    {
        // Reached when the table lacked "/" or listed it only with a pseudo type; such a root gets
        // no label.
        drives.push_back({"/", DriveKind::Fixed, {}});
    }
    // Sorting uses byte order, so "/" comes before "/home", which comes before "/media/usb".
    std::sort(drives.begin(), drives.end(),
              [](const DriveInfo& a, const DriveInfo& b) { return a.root < b.root; });
    return drives;
}

std::vector<DriveInfo> ListDrives()
{
    return ListDrives(SystemDriveSources());
}

} // namespace Platform
