#include "game/savegame/SaveGameList.h"

#include "foundation/Archive.h"
#include "foundation/Crc32.h"
#include "foundation/Debug.h"
#include "game/savegame/ByteBufferStream.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Files.h"
#include "platform/os/UserFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_map>
#include <zlib.h>

namespace
{

constexpr char CheckMark[4] = {'Q', 'C', 'H', 'K'};

// The 32-bit big-endian value at offset; the caller checks that four bytes are there.
std::int32_t BigEndianAt(std::string_view bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
    {
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    }
    return static_cast<std::int32_t>(value);
}

void AppendBigEndian(std::string& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        bytes.push_back(static_cast<char>((value >> shift) & 0xFFu));
    }
}

// The check after the profiles, found from the end of the file: the mark, one CRC-32 a profile, their
// count, the CRC-32 of every byte before it.
struct CheckFields
{
    bool found = false;
    // The bytes the format defines: all of them when no check was found.
    std::size_t contentSize = 0;
    std::vector<std::uint32_t> profileChecks;
    // Whether the CRC-32 of the whole file holds.
    bool holds = false;
};

CheckFields FindCheckFields(std::string_view bytes)
{
    CheckFields check;
    check.contentSize = bytes.size();
    // At least the header before the mark, the count and the file's CRC.
    if (bytes.size() < 8 + 4 + 4 + 4)
    {
        return check;
    }
    const std::int32_t count = BigEndianAt(bytes, bytes.size() - 8);
    if (count < 0 || count > CSaveGameList::MaxCount)
    {
        return check;
    }
    const std::size_t fields = 4 + 4 * static_cast<std::size_t>(count) + 8;
    if (bytes.size() < 8 + fields)
    {
        return check;
    }
    const std::size_t mark = bytes.size() - fields;
    if (bytes.substr(mark, 4) != std::string_view(CheckMark, 4))
    {
        return check;
    }
    check.found = true;
    check.contentSize = mark;
    for (std::int32_t i = 0; i < count; ++i)
    {
        check.profileChecks.push_back(
            static_cast<std::uint32_t>(BigEndianAt(bytes, mark + 4 + 4 * static_cast<std::size_t>(i))));
    }
    check.holds = BaseLib::Crc32(bytes.substr(0, bytes.size() - 4)) ==
                  static_cast<std::uint32_t>(BigEndianAt(bytes, bytes.size() - 4));
    return check;
}

// The CRC-32 of any run of the bytes at the cost of a few multiplications: the CRC-32 of every prefix is
// kept, and that of a run is the prefix up to its end less the prefix before it carried past the run
// (the CRC is linear). The carry for each run length is made once.
class RunChecks
{
public:
    explicit RunChecks(std::string_view bytes) : m_prefixes(bytes.size() + 1)
    {
        uLong crc = ::crc32(0L, Z_NULL, 0);
        m_prefixes[0] = static_cast<std::uint32_t>(crc);
        for (std::size_t i = 0; i < bytes.size(); ++i)
        {
            crc = ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + i), 1);
            m_prefixes[i + 1] = static_cast<std::uint32_t>(crc);
        }
    }

    // The CRC-32 of length bytes from start; the caller keeps the run inside the bytes.
    std::uint32_t Of(std::size_t start, std::size_t length)
    {
        const auto [carry, made] = m_carries.try_emplace(length, 0);
        if (made)
        {
            carry->second = ::crc32_combine_gen(static_cast<z_off_t>(length));
        }
        return static_cast<std::uint32_t>(
            ::crc32_combine_op(m_prefixes[start], m_prefixes[start + length], carry->second));
    }

private:
    std::vector<std::uint32_t> m_prefixes;
    std::unordered_map<std::size_t, uLong> m_carries;
};

// Whether anything is at the path, a link to nowhere or to itself included; where the system cannot say
// (a folder on the way that may not be searched), something may be.
bool PathExists(const std::string& path)
{
    struct stat entry = {};
    return ::lstat(Platform::LocateFile(path).c_str(), &entry) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

} // namespace

std::size_t CSaveGameList::ProfileLength(std::string_view content, std::size_t start)
{
    // The name's length and each map's level count (all big-endian) decide the length; the rest is fixed:
    // the flags and camera value, the current map and the figure, per map its records (8 bytes each, at
    // most RecordCount), its cell states (not map 0) and its open flag, and last the pylons, the treasure
    // gold and the three key counts.
    std::size_t at = start;
    const auto fits = [&](std::size_t bytes) { return at <= content.size() && content.size() - at >= bytes; };
    if (!fits(4))
    {
        return 0;
    }
    const std::int32_t nameLength = BigEndianAt(content, at);
    if (nameLength < 0 || nameLength > CQuarrowSaveGame::MaxNameLength)
    {
        return 0;
    }
    at += 4 + static_cast<std::size_t>(nameLength) + 1 + 1 + 4 + 4 + 4 + 4;
    for (int map = 0; map < ProgressRecord::MapCount; ++map)
    {
        if (!fits(4))
        {
            return 0;
        }
        const std::int32_t levels = BigEndianAt(content, at);
        if (levels < 0)
        {
            return 0;
        }
        at += 4 + 8 * static_cast<std::size_t>(std::min(levels, MapProgress::RecordCount)) +
              (map != 0 ? 4 * static_cast<std::size_t>(MapProgress::CellCount) : 0) + 1;
    }
    at += 4 + 4 + 12;
    return fits(0) ? at - start : 0;
}

CSaveGameList::CSaveGameList() = default;

CSaveGameList::~CSaveGameList() = default;

CQuarrowSaveGame* CSaveGameList::Get(std::int32_t index) const
{
    if (index < 0 || index >= GetCount())
    {
        BaseLib::DebugOutput("Saved games: no profile %d in a list of %d\n", index, GetCount());
        return nullptr;
    }
    return m_SaveGames[static_cast<std::size_t>(index)].get();
}

CQuarrowSaveGame* CSaveGameList::GetCurrent() const
{
    if (m_SaveGames.empty() || m_CurrentIndex < 0 || m_CurrentIndex >= GetCount())
    {
        return nullptr;
    }
    return m_SaveGames[static_cast<std::size_t>(m_CurrentIndex)].get();
}

bool CSaveGameList::SetCurrentIndex(std::int32_t index)
{
    if (Get(index) == nullptr)
    {
        return false;
    }
    m_CurrentIndex = index;
    return true;
}

std::int32_t CSaveGameList::Add()
{
    m_SaveGames.push_back(std::make_unique<CQuarrowSaveGame>());
    m_CurrentIndex = GetCount() - 1;
    return m_CurrentIndex;
}

std::int32_t CSaveGameList::AddCopy(std::int32_t index)
{
    const CQuarrowSaveGame* original = Get(index);
    if (original == nullptr)
    {
        return -1;
    }
    auto copy = std::make_unique<CQuarrowSaveGame>();
    copy->Assign(*original);
    m_SaveGames.push_back(std::move(copy));
    m_CurrentIndex = GetCount() - 1;
    return m_CurrentIndex;
}

void CSaveGameList::Delete(std::int32_t index)
{
    if (Get(index) == nullptr)
    {
        return;
    }
    m_SaveGames.erase(m_SaveGames.begin() + index);
    if (m_CurrentIndex >= GetCount())
    {
        --m_CurrentIndex;
    }
}

void CSaveGameList::Clear()
{
    m_SaveGames.clear();
    m_CurrentIndex = -1;
}

std::string CSaveGameList::WriteToBytes() const
{
    CByteBufferStream stream;
    std::vector<std::uint32_t> profileChecks;
    {
        BaseLib::CArchiveBinaryStream archive(&stream, BaseLib::CArchive::ModeSave);
        std::int32_t current = m_CurrentIndex;
        std::int32_t count = GetCount();
        archive.Serialize(current);
        archive.Serialize(count);
        for (const auto& saveGame : m_SaveGames)
        {
            const auto start = static_cast<std::size_t>(stream.Tell());
            saveGame->Serialize(archive);
            profileChecks.push_back(BaseLib::Crc32(
                std::string_view(stream.GetBytes()).substr(start, stream.GetBytes().size() - start)));
        }
    }
    std::string bytes = stream.GetBytes();
    bytes.append(CheckMark, 4);
    for (const std::uint32_t check : profileChecks)
    {
        AppendBigEndian(bytes, check);
    }
    AppendBigEndian(bytes, static_cast<std::uint32_t>(profileChecks.size()));
    AppendBigEndian(bytes, BaseLib::Crc32(bytes));
    return bytes;
}

bool CSaveGameList::Parse(std::string_view bytes, const std::string& sourceName, ParseFault& fault,
                          Parsed& parsed)
{
    const CheckFields check = FindCheckFields(bytes);
    parsed.checked = check.found;
    const std::string_view content = bytes.substr(0, check.contentSize);
    if (content.size() < 8)
    {
        fault.offset = content.size();
        fault.reason = "the data ends inside the header";
        return false;
    }
    const std::int32_t current = BigEndianAt(content, 0);
    const std::int32_t count = BigEndianAt(content, 4);
    const bool whole = check.found ? ParseChecked(content, count, check.profileChecks, fault, parsed)
                                   : ParseUnchecked(content, count, fault, parsed);
    if (whole && check.found && !check.holds)
    {
        fault.offset = 0;
        fault.reason = "the check of the file fails outside its profiles";
    }
    const bool parsedWhole = whole && (!check.found || check.holds);

    // The current index names a profile of the file; it follows that profile into the list, or the first
    // profile kept stands in for it.
    const auto kept = static_cast<std::int32_t>(parsed.fileIndices.size());
    const auto found = std::find(parsed.fileIndices.begin(), parsed.fileIndices.end(), current);
    if (found != parsed.fileIndices.end())
    {
        parsed.current = static_cast<std::int32_t>(found - parsed.fileIndices.begin());
    }
    else
    {
        parsed.current = kept == 0 ? current : 0;
        if (parsedWhole && kept > 0)
        {
            BaseLib::DebugOutput(
                "Saved games: %s names profile %d as current in a list of %d; profile 0 becomes current\n",
                sourceName.c_str(), current, kept);
        }
    }
    return parsedWhole;
}

bool CSaveGameList::ParseUnchecked(std::string_view content, std::int32_t count, ParseFault& fault,
                                   Parsed& parsed)
{
    const auto fail = [&fault](std::size_t offset, std::string reason) {
        fault.offset = offset;
        fault.reason = std::move(reason);
        return false;
    };
    if (count < 0 || count > MaxCount)
    {
        return fail(4, "a profile count of " + std::to_string(count) + ", outside 0.." +
                           std::to_string(MaxCount));
    }
    parsed.total = count;
    CByteBufferStream stream{std::string(content)};
    BaseLib::CArchiveBinaryStream archive(&stream, BaseLib::CArchive::ModeLoad);
    std::int32_t header[2] = {};
    archive.Serialize(header[0]);
    archive.Serialize(header[1]);
    for (std::int32_t i = 0; i < count; ++i)
    {
        const auto start = static_cast<std::size_t>(stream.Tell());
        if (content.size() - start < 4)
        {
            return fail(content.size(), "the data ends inside profile " + std::to_string(i));
        }
        const std::int32_t nameLength = BigEndianAt(content, start);
        if (nameLength < 0 || nameLength > CQuarrowSaveGame::MaxNameLength)
        {
            return fail(start, "profile " + std::to_string(i) + " has a name length of " +
                                   std::to_string(nameLength) + ", outside 0.." +
                                   std::to_string(CQuarrowSaveGame::MaxNameLength));
        }
        auto saveGame = std::make_unique<CQuarrowSaveGame>();
        std::uint32_t faultBytesBack = 0;
        const ProgressRecord::ReadFault readFault = saveGame->Serialize(archive, &faultBytesBack);
        if (archive.HasFailed())
        {
            return fail(content.size(), "the data ends inside profile " + std::to_string(i));
        }
        if (readFault != ProgressRecord::ReadFault::None)
        {
            return fail(static_cast<std::size_t>(stream.Tell()) - faultBytesBack,
                        "profile " + std::to_string(i) + " holds " + DescribeReadFault(readFault));
        }
        parsed.saveGames.push_back(std::move(saveGame));
        parsed.fileIndices.push_back(i);
    }
    if (!stream.IsAtEnd())
    {
        const auto end = static_cast<std::size_t>(stream.Tell());
        const std::string_view extra = content.substr(end);
        if (extra.substr(0, 4) ==
            std::string_view(CheckMark, 4).substr(0, std::min<std::size_t>(extra.size(), 4)))
        {
            return fail(end, "the check after the last profile is cut short or damaged");
        }
        return fail(end, extra.size() == 1 ? std::string("1 byte follows the last profile")
                                           : std::to_string(extra.size()) + " bytes follow the last profile");
    }
    return true;
}

bool CSaveGameList::ParseChecked(std::string_view content, std::int32_t count,
                                 const std::vector<std::uint32_t>& profileChecks, ParseFault& fault,
                                 Parsed& parsed)
{
    // Only the first fault is told, but every profile whose own check holds is kept.
    bool whole = true;
    const auto note = [&](std::size_t offset, std::string reason) {
        if (whole)
        {
            fault.offset = offset;
            fault.reason = std::move(reason);
            whole = false;
        }
    };
    const auto expected = static_cast<std::int32_t>(profileChecks.size());
    parsed.total = expected;
    if (count < 0 || count > MaxCount)
    {
        note(4, "a profile count of " + std::to_string(count) + ", outside 0.." + std::to_string(MaxCount));
    }
    else if (count != expected)
    {
        note(4,
             "the file counts " + std::to_string(count) + " profiles, its check " + std::to_string(expected));
    }
    // The check's count decides how many profiles there are: each of them has a CRC-32 that proves it.
    // Copies of one profile share it, so each CRC-32 names its profiles in file order.
    std::unordered_map<std::uint32_t, std::vector<std::int32_t>> profilesByCheck;
    for (std::int32_t i = 0; i < expected; ++i)
    {
        profilesByCheck[profileChecks[static_cast<std::size_t>(i)]].push_back(i);
    }
    RunChecks runs(content);
    // The first profile not found yet, and where it starts unless a length before it is damaged. A
    // profile kept proves where it ends; where the next one is not there, every later byte is tried as
    // its start or that of one after it: a length read there and the CRC-32 of that many bytes, which
    // must be the check of a profile not found yet.
    std::int32_t next = 0;
    std::size_t chainEnd = 8;
    for (std::size_t at = chainEnd; at < content.size() && next < expected;)
    {
        const std::size_t length = ProfileLength(content, at);
        std::int32_t index = -1;
        if (length != 0)
        {
            const auto found = profilesByCheck.find(runs.Of(at, length));
            if (found != profilesByCheck.end())
            {
                const auto later = std::lower_bound(found->second.begin(), found->second.end(), next);
                index = later != found->second.end() ? *later : -1;
            }
        }
        if (whole && (index != next || at != chainEnd))
        {
            note(chainEnd, length == 0 && at == chainEnd
                               ? "the length of profile " + std::to_string(next) + " cannot be read"
                               : "the check of profile " + std::to_string(next) + " fails");
        }
        if (index < 0)
        {
            ++at;
            continue;
        }
        const std::string_view profile = content.substr(at, length);
        CByteBufferStream stream{std::string(profile)};
        BaseLib::CArchiveBinaryStream archive(&stream, BaseLib::CArchive::ModeLoad);
        auto saveGame = std::make_unique<CQuarrowSaveGame>();
        std::uint32_t faultBytesBack = 0;
        const ProgressRecord::ReadFault readFault = saveGame->Serialize(archive, &faultBytesBack);
        if (readFault != ProgressRecord::ReadFault::None)
        {
            // Its CRC-32 holds, so its lengths and place do too: only the profile itself is refused.
            note(at + static_cast<std::size_t>(stream.Tell()) - faultBytesBack,
                 "profile " + std::to_string(index) + " holds " + DescribeReadFault(readFault));
        }
        else if (archive.HasFailed() || !stream.IsAtEnd())
        {
            note(at, "profile " + std::to_string(index) + " does not read as long as it is stored");
        }
        else
        {
            parsed.saveGames.push_back(std::move(saveGame));
            parsed.fileIndices.push_back(index);
        }
        next = index + 1;
        at += length;
        chainEnd = at;
    }
    if (next < expected)
    {
        note(chainEnd, "profile " + std::to_string(next) + " cannot be found");
    }
    else if (chainEnd != content.size())
    {
        const std::size_t extra = content.size() - chainEnd;
        note(chainEnd, extra == 1 ? std::string("1 byte follows the last profile")
                                  : std::to_string(extra) + " bytes follow the last profile");
    }
    return whole;
}

bool CSaveGameList::ParseBytes(std::string_view bytes, const std::string& sourceName, ParseFault& fault)
{
    Parsed parsed;
    if (!Parse(bytes, sourceName, fault, parsed))
    {
        return false;
    }
    m_SaveGames = std::move(parsed.saveGames);
    m_CurrentIndex = parsed.current;
    return true;
}

std::string CSaveGameList::MoveAside(const std::string& path)
{
    for (int attempt = 0; attempt < 10000; ++attempt)
    {
        const std::string target =
            path + ".damaged" + (attempt == 0 ? std::string() : std::to_string(attempt));
        // A hard link is made only where no file is, so no earlier damaged file is ever replaced.
        if (::link(path.c_str(), target.c_str()) == 0)
        {
            if (::unlink(path.c_str()) == 0)
            {
                return target;
            }
            ::unlink(target.c_str());
            return std::string();
        }
        if (errno == EEXIST)
        {
            continue;
        }
        // A file system without hard links: a rename to a name found free.
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::symlink_status(target, error)))
        {
            continue;
        }
        std::filesystem::rename(path, target, error);
        return error ? std::string() : target;
    }
    return std::string();
}

bool CSaveGameList::Load()
{
    const std::string path =
        Platform::LocateFile(Platform::UserFileReadPath(Platform::UserFileKind::Data, FileName));
    m_OwnedPath.clear();
    m_LoadDamage.reset();
    // What saves killed midway left: their temporary files and the working folder's probes.
    Platform::RemoveStaleReplacements(path);
    Platform::RemoveStaleProbes();

    std::error_code error;
    const std::string absolutePath = std::filesystem::absolute(path, error).string();
    // Something is there that cannot be read: it stays as it is, and as this list never read it, no save
    // writes over it.
    const auto unreadable = [&](const std::string& reason) {
        BaseLib::DebugOutput("Saved games: %s cannot be read (%s); it is left as it is and never written "
                             "over\n",
                             path.c_str(), reason.c_str());
        LoadDamage damage;
        damage.kind = LoadDamage::Kind::Unreadable;
        damage.path = absolutePath;
        m_LoadDamage = std::move(damage);
        return false;
    };

    std::ifstream file;
    errno = 0;
    if (!Platform::OpenFileStream(file, path, std::ios::in | std::ios::binary))
    {
        const int reason = errno;
        // Only a path where nothing is (not even a dangling link) counts as no file; anything else that
        // does not open, such as a folder on the way that may not be searched, is unreadable.
        if (!PathExists(path))
        {
            m_OwnedPath = path;
            return false;
        }
        return unreadable(Platform::IsFolder(path) ? std::string("it is a folder")
                          : reason != 0            ? std::string(std::strerror(reason))
                                                   : std::string("it does not open"));
    }

    std::string bytes;
    ParseFault fault;
    Parsed parsed;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size < 0 || static_cast<std::uint64_t>(size) > MaxFileSize)
    {
        fault.offset = MaxFileSize;
        fault.reason = "the file is larger than " + std::to_string(MaxFileSize >> 20) + " MiB";
    }
    else
    {
        errno = 0;
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (file.bad())
        {
            const int reason = errno;
            return unreadable(reason != 0 ? std::strerror(reason) : "a read error");
        }
        file.close();
        if (Parse(bytes, path, fault, parsed))
        {
            if (!parsed.checked)
            {
                BaseLib::DebugOutput("Saved games: %s carries no check of its content (it was written before "
                                     "saves had one); it gets one at the next save\n",
                                     path.c_str());
            }
            m_SaveGames = std::move(parsed.saveGames);
            m_CurrentIndex = parsed.current;
            m_OwnedPath = path;
            return true;
        }
    }
    file.close();

    // Damage: the profiles kept stay, the file goes aside whole for the player to keep.
    const auto kept = static_cast<std::int32_t>(parsed.saveGames.size());
    m_SaveGames = std::move(parsed.saveGames);
    m_CurrentIndex = kept == 0 ? -1 : parsed.current;
    const std::string movedTo = MoveAside(path);
    const std::int32_t lost = parsed.total >= kept ? parsed.total - kept : -1;
    std::string keptText =
        std::to_string(kept) + (kept == 1 ? " profile" : " profiles") +
        (parsed.checked ? " kept, each proved by its own check" : " read whole before the damage kept");
    if (lost > 0)
    {
        keptText += "; " + std::to_string(lost) + " of the file's " + std::to_string(parsed.total) +
                    " could not be found or read";
    }
    LoadDamage damage;
    damage.checked = parsed.checked;
    damage.keptProfiles = kept;
    damage.lostProfiles = lost;
    damage.path = absolutePath;
    if (movedTo.empty())
    {
        BaseLib::DebugOutput(
            "Saved games: %s refused at byte %zu: %s; it could not be renamed and stays as it is; %s\n",
            path.c_str(), fault.offset, fault.reason.c_str(), keptText.c_str());
        m_LoadDamage = std::move(damage);
        return false;
    }
    BaseLib::DebugOutput("Saved games: %s refused at byte %zu: %s; moved to %s; %s\n", path.c_str(),
                         fault.offset, fault.reason.c_str(), movedTo.c_str(), keptText.c_str());
    damage.movedTo = std::filesystem::absolute(movedTo, error).string();
    m_LoadDamage = std::move(damage);
    // The file is out of the way: the profiles kept go in its place at once, so that what the player is
    // told was kept is on disk whatever happens next.
    m_OwnedPath = path;
    Save();
    return false;
}

const CSaveGameList::SaveFault* CSaveGameList::TakeUntoldSaveFault()
{
    if (!m_SaveFault.has_value() || m_SaveFault->told)
    {
        return nullptr;
    }
    m_SaveFault->told = true;
    return &*m_SaveFault;
}

bool CSaveGameList::Save()
{
    const std::string bytes = WriteToBytes();
    const std::string path = Platform::UserFilePath(Platform::UserFileKind::Data, FileName);
    const auto failed = [&] {
        std::error_code error;
        const bool told = m_SaveFault.has_value() && m_SaveFault->told;
        m_SaveFault = SaveFault{std::filesystem::absolute(path, error).string(), told};
        return false;
    };
    if (Platform::LocateFile(path) != m_OwnedPath && PathExists(path))
    {
        BaseLib::DebugOutput("Saved games: %s not written: the file exists and this list has not read it\n",
                             path.c_str());
        return failed();
    }
    CSaveGameList readBack;
    ParseFault fault;
    if (!readBack.ParseBytes(bytes, path, fault))
    {
        BaseLib::DebugOutput("Saved games: %s not written: the list would not read back (byte %zu: %s)\n",
                             path.c_str(), fault.offset, fault.reason.c_str());
        return failed();
    }
    errno = 0;
    if (!Platform::ReplaceFileContents(path, bytes))
    {
        const int reason = errno;
        BaseLib::DebugOutput("Saved games: %s could not be written (%s); the file keeps what it held\n",
                             path.c_str(), reason != 0 ? std::strerror(reason) : "reason unknown");
        return failed();
    }
    m_OwnedPath = Platform::LocateFile(path);
    std::error_code error;
    m_SavedPath = std::filesystem::absolute(m_OwnedPath, error).string();
    m_SaveFault.reset();
    return true;
}
