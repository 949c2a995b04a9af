/*
 * Shows one folder as a list box whose items fall into three consecutive index ranges: subfolders,
 * then files matching the filter patterns, then the drives when the folder is "/" or a drive root.
 * m_folderCount and m_fileCount mark where each range ends, and m_driveRoots holds the drive roots
 * in the same order as the drive items. SetDirectory, SelectPath and SetFilter change m_folder or
 * m_patterns and call Refresh, which reads the folder once and rebuilds every item. OpenSelected,
 * reached by Return or a double click, moves into a folder or drive, or reports a file through a
 * posted "FBLChFil" message and the m_onFileChosen callback.
 */
#include "ui/controls/FileBrowserList.h"

#include "foundation/Debug.h"
#include "platform/os/Files.h"
#include "ui/WindowManager.h"

#include <algorithm>
#include <utility>

namespace UILib
{

using BaseLib::CPoint;
using BaseLib::CString;

namespace
{

// The window system's key codes of "sKeyDown" used here.
enum : std::uint32_t
{
    KeyReturn = 260,
    KeyEscape = 266,
};

CFileBrowserList::DriveSource& CurrentDriveSource()
{
    // One source serves every list in the process. An empty function means Platform::ListDrives is
    // used.
    static CFileBrowserList::DriveSource source;
    return source;
}

std::vector<Platform::DriveInfo> ListCurrentDrives()
{
    const CFileBrowserList::DriveSource& source = CurrentDriveSource();
    return source ? source() : Platform::ListDrives();
}

std::string ToStd(const CString& text)
{
    // Copies exactly GetLength bytes rather than reading up to a terminator.
    return std::string(static_cast<const char*>(text), static_cast<std::size_t>(text.GetLength()));
}

CString ToCString(const std::string& text)
{
    return CString(text.c_str());
}

std::string WithSlashes(std::string path)
{
    // Paths are kept with forward slashes, so the "/" searches below also split
    // backslash-separated paths.
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Names beginning with "." are hidden, except "..".
bool IsHidden(const std::string& name)
{
    return !name.empty() && name[0] == '.' && name != "..";
}

// Every entry of the folder ("." and ".." included). False when the folder cannot be read: the
// pattern "*.*" always matches ".", so no answer means exactly that.
bool ScanFolder(const std::string& folder, std::vector<Platform::FoundEntry>& entries)
{
    Platform::FoundEntry entry;
    // The folder must end in "/", because the pattern is appended directly; SetDirectory and
    // OpenSelected keep that form.
    Platform::FindHandle listing = Platform::FindFirst(folder + "*.*", entry);
    if (listing == nullptr)
    {
        return false;
    }
    do
    {
        // Entries are appended after any already in the vector, and the handle is closed only
        // after the last FindNext.
        entries.push_back(std::move(entry));
    } while (Platform::FindNext(listing, entry));
    Platform::FindClose(listing);
    return true;
}

} // namespace

CFileBrowserList::DriveSource CFileBrowserList::SetDriveSource(DriveSource source)
{
    // Returns the previous source so a caller can put it back. Passing an empty function restores
    // Platform::ListDrives.
    return std::exchange(CurrentDriveSource(), std::move(source));
}

CFileBrowserList::CFileBrowserList()
    : m_folderIcon("std_folder.png"), m_driveIcon("std_drive.png"), m_cdDriveIcon("std_drivecd.png"),
      m_removableDriveIcon("std_drivefloppy.png"), m_networkDriveIcon("std_drivenetwork.png"),
      m_fileIcon("std_file.png"), m_folder("/")
{
    // m_folder starts as "/" so it has a value even if "." cannot be resolved. SetDirectory then
    // lists the current folder.
    m_patterns.push_back("*.*");
    SetDirectory(".");
}

CFileBrowserList::~CFileBrowserList() = default;

CWindow* CFileBrowserList::Create()
{
    return new CFileBrowserList();
}

const CBitmap& CFileBrowserList::GetDriveIcon(Platform::DriveKind kind) const
{
    switch (kind)
    {
    case Platform::DriveKind::Removable:
        return m_removableDriveIcon;
    case Platform::DriveKind::Remote:
        return m_networkDriveIcon;
    case Platform::DriveKind::CdRom:
        return m_cdDriveIcon;
    default:
        // Fixed drives and every other kind share the plain drive icon.
        return m_driveIcon;
    }
}

CBitmap CFileBrowserList::GetEntryIcon(std::int32_t index) const
{
    // An invalid index gives an empty bitmap.
    return IsValidIndex(index) ? m_items[static_cast<std::size_t>(index)].bitmap : CBitmap();
}

void CFileBrowserList::SetDirectory(const CString& path)
{
    // GetFullPath turns a relative path into an absolute one. An empty result leaves m_folder and
    // the items unchanged.
    std::string full = WithSlashes(Platform::GetFullPath(ToStd(path)));
    if (full.empty())
    {
        BaseLib::DebugOutput("File browser: no absolute path for '%s'; the folder stays '%s'\n",
                             static_cast<const char*>(path), static_cast<const char*>(m_folder));
        return;
    }
    if (full.back() != '/')
    {
        // The trailing "/" lets Refresh, GetSelectedPath and OpenSelected append names directly.
        full.push_back('/');
    }
    m_folder = ToCString(full);
    Refresh();
}

bool CFileBrowserList::SelectPath(const CString& path)
{
    const std::string text = WithSlashes(ToStd(path));
    const std::size_t slash = text.rfind('/');
    // Splits at the last slash. Example: "docs\\a.txt" becomes folder "docs/" and name "a.txt". A
    // path without a slash keeps the current folder, and one ending in "/" only changes the folder
    // and returns false.
    const std::string folderPart = slash == std::string::npos ? std::string() : text.substr(0, slash + 1);
    const std::string namePart = slash == std::string::npos ? text : text.substr(slash + 1);
    if (!folderPart.empty())
    {
        SetDirectory(ToCString(folderPart));
    }
    if (namePart.empty())
    {
        return false;
    }
    // Two names may differ only in letter case: the exact one wins over the case-blind prefix.
    const CString name = ToCString(namePart);
    const std::int32_t exact = FindItem(name);
    if (exact >= 0)
    {
        Select(exact);
        return true;
    }
    return SelectByPrefix(name, true);
}

void CFileBrowserList::SetFilter(const CString& patterns)
{
    m_patterns.clear();
    std::string text = ToStd(patterns);
    // Blanks and tabs are removed, then ";" separates the patterns. Example: "*.txt; *.log" gives
    // "*.txt" and "*.log". A trailing ";" adds an empty pattern, and an empty string falls back to
    // "*.*".
    std::erase_if(text, [](char c) { return c == ' ' || c == '\t'; });
    if (text.empty())
    {
        m_patterns.push_back("*.*");
    }
    else
    {
        std::size_t start = 0;
        for (;;)
        {
            const std::size_t cut = text.find(';', start);
            // When no ";" is left, substr with npos takes the rest of the text.
            m_patterns.push_back(ToCString(text.substr(start, cut == std::string::npos ? cut : cut - start)));
            if (cut == std::string::npos)
            {
                break;
            }
            start = cut + 1;
        }
    }
    Refresh();
}

CString CFileBrowserList::GetSelectedPath() const
{
    const std::int32_t selected = GetSelectedIndex();
    if (selected < 0)
    {
        return CString();
    }
    if (IsDriveEntry(selected))
    {
        // Drive items follow all folders and files, so this subtraction gives the drive's position
        // in m_driveRoots.
        const std::size_t drive = static_cast<std::size_t>(selected - m_folderCount - m_fileCount);
        return drive < m_driveRoots.size() ? ToCString(m_driveRoots[drive]) : CString();
    }
    // Folder and file items are names inside m_folder, which already ends in "/".
    return m_folder + GetItemText(selected);
}

bool CFileBrowserList::IsFolderEntry(std::int32_t index) const
{
    if (index < 0 || index >= m_folderCount)
    {
        return false;
    }
    const CString text = GetItemText(index);
    // "." and ".." are navigation entries, handled separately in OpenSelected.
    return text != ".." && text != ".";
}

bool CFileBrowserList::IsFileEntry(std::int32_t index) const
{
    return index >= m_folderCount && index < m_folderCount + m_fileCount;
}

bool CFileBrowserList::IsDriveEntry(std::int32_t index) const
{
    return index >= m_folderCount + m_fileCount && index < GetItemCount();
}

bool CFileBrowserList::IsDriveRoot(const std::vector<Platform::DriveInfo>& drives) const
{
    // "/" stands for the level above every drive, where the drives are listed.
    if (m_folder == "/")
    {
        return true;
    }
    return std::any_of(drives.begin(), drives.end(), [this](const Platform::DriveInfo& drive) {
        return m_folder == ToCString(drive.root + "/");
    });
}

void CFileBrowserList::Refresh()
{
    // The refill tells its listeners once, with entry 0 selected (or the selection gone when nothing is
    // listed).
    const bool hadSelection = GetSelectedIndex() >= 0;
    ResetSelection();
    RemoveAllItems();
    m_folderCount = 0;
    m_fileCount = 0;
    m_driveCount = 0;
    m_driveRoots.clear();

    const std::string folder = ToStd(m_folder);
    const bool atRoot = folder == "/";
    std::vector<std::string> folders;
    std::vector<std::string> files;
    // One listing serves every pattern: a pattern's scan of the folder gives the names of the listing
    // that match it.
    std::vector<Platform::FoundEntry> entries;
    const bool readable = ScanFolder(folder, entries);
    if (readable)
    {
        for (const Platform::FoundEntry& entry : entries)
        {
            // "." is never listed, hidden names are skipped, and ".." is left out at "/" since
            // nothing lies above it.
            if (entry.folder && entry.name != "." && !IsHidden(entry.name) && !(atRoot && entry.name == ".."))
            {
                folders.push_back(entry.name);
            }
        }
        // Files are gathered pattern by pattern over the same listing.
        for (const CString& pattern : m_patterns)
        {
            const std::string wildcard = ToStd(pattern);
            for (const Platform::FoundEntry& entry : entries)
            {
                if (!entry.folder && !IsHidden(entry.name) && Platform::MatchesWildcard(entry.name, wildcard))
                {
                    files.push_back(entry.name);
                }
            }
        }
    }
    else
    {
        // No entries would leave no way out: ".." still leads up.
        BaseLib::DebugOutput("File browser: cannot read the folder '%s'\n", folder.c_str());
        if (!atRoot)
        {
            folders.push_back("..");
        }
    }
    // std::sort on std::string compares bytes, so upper-case names sort before lower-case ones,
    // and ".." comes ahead of names starting with a digit or letter.
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());

    for (const std::string& name : folders)
    {
        AddItem(ToCString(name), m_folderIcon);
    }
    // Each count is set after its adds, in item order, so the three index ranges line up with the
    // items.
    m_folderCount = static_cast<std::int32_t>(folders.size());
    for (const std::string& name : files)
    {
        AddItem(ToCString(name), m_fileIcon);
    }
    m_fileCount = static_cast<std::int32_t>(files.size());

    const std::vector<Platform::DriveInfo> drives = ListCurrentDrives();
    if (IsDriveRoot(drives))
    {
        for (const Platform::DriveInfo& drive : drives)
        {
            m_driveRoots.push_back(drive.root);
            // Each drive shows as "root: label". Its root is stored at the same position so
            // GetSelectedPath and OpenSelected can map back to it.
            AddItem(ToCString(drive.root + ": " + drive.label), GetDriveIcon(drive.kind));
            ++m_driveCount;
        }
    }
    if (IsEmpty() && hadSelection)
    {
        NotifyChange();
    }
}

void CFileBrowserList::OpenSelected()
{
    const std::int32_t selected = GetSelectedIndex();
    if (selected < 0)
    {
        return;
    }
    const CString text = GetItemText(selected);
    // ".." goes up one level. Example: "/home/user/" loses its trailing slashes, is cut after the
    // last "/" and becomes "/home/". "C:/" has no slash left after "C:", so it becomes "/", where
    // the drives are listed.
    if (text == ".." && IsValidIndex(selected) && selected < m_folderCount)
    {
        std::string folder = ToStd(m_folder);
        while (!folder.empty() && folder.back() == '/')
        {
            folder.pop_back();
        }
        const std::size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? std::string("/") : folder.substr(0, slash + 1);
        m_folder = ToCString(folder);
        Refresh();
    }
    else if (text == "." && selected < m_folderCount)
    {
        Refresh();
    }
    else if (IsDriveEntry(selected))
    {
        // A drive root gets a trailing "/" so names can be appended to it later.
        std::string root = m_driveRoots[static_cast<std::size_t>(selected - m_folderCount - m_fileCount)];
        if (root.back() != '/')
        {
            root.push_back('/');
        }
        m_folder = ToCString(root);
        Refresh();
    }
    else if (IsFolderEntry(selected))
    {
        // m_folder ends in "/", so appending the name and "/" keeps that form.
        m_folder = m_folder + text + "/";
        Refresh();
    }
    else if (IsFileEntry(selected))
    {
        // A file does not change the folder; the choice is only reported.
        NotifyFileChosen();
    }
}

bool CFileBrowserList::NotifyFileChosen()
{
    // With events suppressed, nothing is posted or called, though the call still returns true.
    if (AreEventsSuppressed())
    {
        return true;
    }
    if (CWindowManager* manager = CWindowManager::GetInstance(); manager != nullptr && GetParentHandle() != 0)
    {
        // The parent learns of the chosen file through a posted message, and the callback below
        // runs as well, both in this call.
        manager->PostMessage(GetParentHandle(),
                             CWindowMessage("FBLChFil", CWindowMessage::Input, 0, GetHandle()));
    }
    if (m_onFileChosen.IsSet())
    {
        m_onFileChosen(this);
    }
    return true;
}

bool CFileBrowserList::OnKeyDown(std::uint32_t key, std::uint8_t modifiers)
{
    // Escape is checked before the disabled test, so it reaches the list box even when this list
    // is disabled.
    if (key == KeyEscape)
    {
        // Escape stays the list box's: it passes on to a dialog holding the list.
        return CListBox::OnKeyDown(key, modifiers);
    }
    if (IsDisabled())
    {
        return true;
    }
    // Return opens the selection instead of going to the list box.
    if (key == KeyReturn)
    {
        OpenSelected();
        return true;
    }
    return CListBox::OnKeyDown(key, modifiers);
}

bool CFileBrowserList::OnLButtonDblClk(CPoint& point, std::uint8_t)
{
    if (IsDisabled())
    {
        return true;
    }
    SelectItemAtPoint(point);
    // Only a file keeps the list as it is; a folder or drive opened refills it.
    const bool file = IsFileEntry(GetSelectedIndex());
    OpenSelected();
    if (file && GetSelectedIndex() >= 0)
    {
        // The double click is reported only when a file was opened and an item is still selected.
        NotifyDoubleClick();
    }
    return true;
}

} // namespace UILib
