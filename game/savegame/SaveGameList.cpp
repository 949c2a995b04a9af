#include "game/savegame/SaveGameList.h"

#include "foundation/Archive.h"
#include "foundation/Crc32.h"
#include "foundation/Debug.h"
#include "game/savegame/ByteBufferStream.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Files.h"
#include "platform/os/UserFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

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

bool PathExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(Platform::LocateFile(path), error);
}

} // namespace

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
    const auto fail = [&fault](std::size_t offset, std::string reason) {
        fault.offset = offset;
        fault.reason = std::move(reason);
        return false;
    };
    const CheckFields check = FindCheckFields(bytes);
    parsed.checked = check.found;
    const std::string_view content = bytes.substr(0, check.contentSize);
    CByteBufferStream stream{std::string(content)};
    BaseLib::CArchiveBinaryStream archive(&stream, BaseLib::CArchive::ModeLoad);

    std::int32_t current = -1;
    std::int32_t count = 0;
    archive.Serialize(current);
    archive.Serialize(count);
    if (archive.HasFailed())
    {
        return fail(content.size(), "the data ends inside the header");
    }
    parsed.current = current;
    if (count < 0 || count > MaxCount)
    {
        return fail(4, "a profile count of " + std::to_string(count) + ", outside 0.." +
                           std::to_string(MaxCount));
    }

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
        if (check.found && !check.holds)
        {
            const auto end = static_cast<std::size_t>(stream.Tell());
            if (static_cast<std::size_t>(i) >= check.profileChecks.size() ||
                BaseLib::Crc32(content.substr(start, end - start)) !=
                    check.profileChecks[static_cast<std::size_t>(i)])
            {
                return fail(start, "the check of profile " + std::to_string(i) + " fails");
            }
        }
        parsed.saveGames.push_back(std::move(saveGame));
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
    if (check.found && check.profileChecks.size() != static_cast<std::size_t>(count))
    {
        return fail(content.size(), "the check counts " + std::to_string(check.profileChecks.size()) +
                                        " profiles, the file " + std::to_string(count));
    }
    if (check.found && !check.holds)
    {
        return fail(0, "the check of the file fails outside its profiles");
    }

    if (count > 0 && (current < 0 || current >= count))
    {
        BaseLib::DebugOutput(
            "Saved games: %s names profile %d as current in a list of %d; profile 0 becomes current\n",
            sourceName.c_str(), current, count);
        parsed.current = 0;
    }
    return true;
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

    std::ifstream file;
    if (!Platform::OpenFileStream(file, path, std::ios::in | std::ios::binary))
    {
        const int reason = errno;
        if (!PathExists(path))
        {
            m_OwnedPath = path;
            return false;
        }
        BaseLib::DebugOutput("Saved games: %s cannot be read (%s)\n", path.c_str(),
                             reason != 0 ? std::strerror(reason) : "not a file");
        return false;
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
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (file.bad())
        {
            BaseLib::DebugOutput("Saved games: %s cannot be read\n", path.c_str());
            return false;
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

    // Damage: what was read whole before it stays, the file goes aside whole for the player to keep.
    const auto kept = static_cast<std::int32_t>(parsed.saveGames.size());
    m_SaveGames = std::move(parsed.saveGames);
    m_CurrentIndex = kept == 0 ? -1 : (parsed.current >= 0 && parsed.current < kept ? parsed.current : 0);
    const std::string movedTo = MoveAside(path);
    const std::string keptText =
        std::to_string(kept) + (kept == 1 ? " profile" : " profiles") + " read whole before the damage kept";
    LoadDamage damage;
    damage.keptProfiles = kept;
    std::error_code error;
    damage.path = std::filesystem::absolute(path, error).string();
    if (movedTo.empty())
    {
        BaseLib::DebugOutput(
            "Saved games: %s refused at byte %zu: %s; it could not be renamed and stays as it is; %s\n",
            path.c_str(), fault.offset, fault.reason.c_str(), keptText.c_str());
    }
    else
    {
        BaseLib::DebugOutput("Saved games: %s refused at byte %zu: %s; moved to %s; %s\n", path.c_str(),
                             fault.offset, fault.reason.c_str(), movedTo.c_str(), keptText.c_str());
        damage.movedTo = std::filesystem::absolute(movedTo, error).string();
        // The file is out of the way: the profiles kept may be saved in its place.
        m_OwnedPath = path;
    }
    m_LoadDamage = std::move(damage);
    return false;
}

bool CSaveGameList::Save()
{
    const std::string bytes = WriteToBytes();
    const std::string path = Platform::UserFilePath(Platform::UserFileKind::Data, FileName);
    if (Platform::LocateFile(path) != m_OwnedPath && PathExists(path))
    {
        BaseLib::DebugOutput("Saved games: %s not written: the file exists and this list has not read it\n",
                             path.c_str());
        return false;
    }
    CSaveGameList readBack;
    ParseFault fault;
    if (!readBack.ParseBytes(bytes, path, fault))
    {
        BaseLib::DebugOutput("Saved games: %s not written: the list would not read back (byte %zu: %s)\n",
                             path.c_str(), fault.offset, fault.reason.c_str());
        return false;
    }
    errno = 0;
    if (!Platform::ReplaceFileContents(path, bytes))
    {
        const int reason = errno;
        BaseLib::DebugOutput("Saved games: %s could not be written (%s); the file keeps what it held\n",
                             path.c_str(), reason != 0 ? std::strerror(reason) : "reason unknown");
        return false;
    }
    m_OwnedPath = Platform::LocateFile(path);
    return true;
}
