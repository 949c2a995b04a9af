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

// A parse tells only its first fault: the fault is recorded and `whole` turns false the first time.
void NoteFirstFault(bool& whole, CSaveGameList::ParseFault& fault, std::size_t offset, std::string reason)
{
    if (whole)
    {
        fault.offset = offset;
        fault.reason = std::move(reason);
        whole = false;
    }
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
    // Only the first fault is told.
    bool whole = true;
    const auto note = [&](std::size_t offset, std::string reason) {
        NoteFirstFault(whole, fault, offset, std::move(reason));
    };
    const bool countValid = count >= 0 && count <= MaxCount;
    if (!countValid)
    {
        note(4, "a profile count of " + std::to_string(count) + ", outside 0.." + std::to_string(MaxCount));
    }
    // Nothing but what follows a profile proves it: the next profile, or the end of the profiles (the
    // file's end, or the mark of a check cut short or damaged). The profiles are read one after another
    // as far as they read, whatever the header counts (the count may be the damage). A profile followed
    // by bytes that do not read as one (zeros, leftovers, the middle of another whose length was
    // damaged) may hold the start of the damage and is not kept. Zero bytes read as valid values, so a
    // run of nothing but zero bytes is never taken for a profile.
    enum class Read
    {
        Whole,
        // The data ends inside it; what was there read.
        Cut,
        // A length or value no profile holds, or nothing but zero bytes.
        Refused,
    };
    struct Profile
    {
        Read read = Read::Whole;
        std::unique_ptr<CQuarrowSaveGame> saveGame;
    };
    std::vector<Profile> profiles;
    // Whether the profiles end where the file's end or a check's mark follows the last one read whole.
    bool endReached = false;
    CByteBufferStream stream{std::string(content)};
    BaseLib::CArchiveBinaryStream archive(&stream, BaseLib::CArchive::ModeLoad);
    std::int32_t header[2] = {};
    archive.Serialize(header[0]);
    archive.Serialize(header[1]);
    for (std::size_t at = 8;;)
    {
        const auto i = static_cast<std::int32_t>(profiles.size());
        const std::string_view rest = content.substr(at);
        const bool mark = !rest.empty() &&
                          rest.substr(0, 4) ==
                              std::string_view(CheckMark, 4).substr(0, std::min<std::size_t>(rest.size(), 4));
        if (countValid && i == count && !rest.empty())
        {
            note(at, mark ? std::string("the check after the last profile is cut short or damaged")
                     : rest.size() == 1 ? std::string("1 byte follows the last profile")
                                        : std::to_string(rest.size()) + " bytes follow the last profile");
        }
        if (rest.empty() || mark)
        {
            if (countValid && i < count)
            {
                note(at, mark ? std::string("the check after the last profile is cut short or damaged")
                              : "the data ends inside profile " + std::to_string(i));
            }
            endReached = true;
            break;
        }
        if (i == MaxCount)
        {
            break;
        }
        Profile profile;
        std::size_t end = content.size();
        if (rest.size() < 4)
        {
            profile.read = Read::Cut;
            note(content.size(), "the data ends inside profile " + std::to_string(i));
        }
        else if (const std::int32_t nameLength = BigEndianAt(content, at);
                 nameLength < 0 || nameLength > CQuarrowSaveGame::MaxNameLength)
        {
            profile.read = Read::Refused;
            note(at, "profile " + std::to_string(i) + " has a name length of " + std::to_string(nameLength) +
                         ", outside 0.." + std::to_string(CQuarrowSaveGame::MaxNameLength));
        }
        else
        {
            profile.saveGame = std::make_unique<CQuarrowSaveGame>();
            std::uint32_t faultBytesBack = 0;
            const ProgressRecord::ReadFault readFault = profile.saveGame->Serialize(archive, &faultBytesBack);
            if (archive.HasFailed())
            {
                profile.read = Read::Cut;
                note(content.size(), "the data ends inside profile " + std::to_string(i));
            }
            else if (readFault != ProgressRecord::ReadFault::None)
            {
                profile.read = Read::Refused;
                note(static_cast<std::size_t>(stream.Tell()) - faultBytesBack,
                     "profile " + std::to_string(i) + " holds " + DescribeReadFault(readFault));
            }
            else
            {
                end = static_cast<std::size_t>(stream.Tell());
            }
        }
        const std::string_view bytes = content.substr(at, end - at);
        if (profile.read != Read::Refused && bytes.find_first_not_of('\0') == std::string_view::npos)
        {
            profile.read = Read::Refused;
            note(at, "profile " + std::to_string(i) + " is nothing but zero bytes");
        }
        const bool goOn = profile.read == Read::Whole;
        // Past the header's count only what reads as a profile is one.
        if (goOn || i < count || profile.read == Read::Cut)
        {
            profiles.push_back(std::move(profile));
        }
        if (!goOn)
        {
            break;
        }
        at = end;
    }

    // A profile read whole is kept when the next one reads (whole, or as far as the data goes) or the
    // profiles end after it.
    for (std::size_t i = 0; i < profiles.size(); ++i)
    {
        const bool followed = i + 1 < profiles.size() ? profiles[i + 1].read != Read::Refused : endReached;
        if (profiles[i].read == Read::Whole && followed)
        {
            parsed.saveGames.push_back(std::move(profiles[i].saveGame));
            parsed.fileIndices.push_back(static_cast<std::int32_t>(i));
        }
    }
    // How many the file held comes from what was found: the header's count only where the profiles
    // found agree with it.
    const auto found = static_cast<std::int32_t>(profiles.size());
    parsed.headerCount = count;
    parsed.found = found;
    parsed.total = countValid && found == count ? count : -1;
    return whole;
}

bool CSaveGameList::ParseChecked(std::string_view content, std::int32_t count,
                                 const std::vector<std::uint32_t>& profileChecks, ParseFault& fault,
                                 Parsed& parsed)
{
    // Only the first fault is told, but every profile whose own check holds is kept.
    bool whole = true;
    const auto note = [&](std::size_t offset, std::string reason) {
        NoteFirstFault(whole, fault, offset, std::move(reason));
    };
    const auto bytesFollow = [](std::size_t extra) {
        return extra == 1 ? std::string("1 byte follows the last profile")
                          : std::to_string(extra) + " bytes follow the last profile";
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

    // Each profile of the check as found: read, and whether it chains (it starts where the profiles do
    // or where one found ends) or was found elsewhere (a copy out of place, or a run in damage that
    // matches by chance).
    struct Found
    {
        std::unique_ptr<CQuarrowSaveGame> saveGame;
        bool chained = false;
    };
    std::vector<Found> found(static_cast<std::size_t>(expected));
    std::int32_t foundCount = 0;
    std::int32_t unchained = 0;
    // The profile a run carrying one of the check's CRC-32s is taken for: the next one expected where
    // it carries that one's, else the first not found yet that carries it; where all that carry it are
    // found, a run that chains takes the place of one found elsewhere. -1: a copy of a profile found,
    // kept once.
    std::int32_t next = 0;
    const auto choose = [&](const std::vector<std::int32_t>& carriers, bool chained) {
        if (next < expected && !found[static_cast<std::size_t>(next)].saveGame &&
            std::binary_search(carriers.begin(), carriers.end(), next))
        {
            return next;
        }
        for (const std::int32_t index : carriers)
        {
            if (!found[static_cast<std::size_t>(index)].saveGame)
            {
                return index;
            }
        }
        for (const std::int32_t index : carriers)
        {
            if (chained && !found[static_cast<std::size_t>(index)].chained)
            {
                return index;
            }
        }
        return -1;
    };
    // Reads the run as profile index and keeps it; a run that does not read is refused with the fault.
    const auto take = [&](std::size_t at, std::size_t length, std::int32_t index, bool chained) {
        CByteBufferStream stream{std::string(content.substr(at, length))};
        BaseLib::CArchiveBinaryStream archive(&stream, BaseLib::CArchive::ModeLoad);
        auto saveGame = std::make_unique<CQuarrowSaveGame>();
        std::uint32_t faultBytesBack = 0;
        const ProgressRecord::ReadFault readFault = saveGame->Serialize(archive, &faultBytesBack);
        if (readFault != ProgressRecord::ReadFault::None)
        {
            // Its CRC-32 holds, so its lengths and place do too: only the profile itself is refused.
            note(at + static_cast<std::size_t>(stream.Tell()) - faultBytesBack,
                 "profile " + std::to_string(index) + " holds " + DescribeReadFault(readFault));
            return;
        }
        if (archive.HasFailed() || !stream.IsAtEnd())
        {
            note(at, "profile " + std::to_string(index) + " does not read as long as it is stored");
            return;
        }
        Found& slot = found[static_cast<std::size_t>(index)];
        foundCount += slot.saveGame ? 0 : 1;
        unchained += (slot.saveGame && !slot.chained ? -1 : 0) + (chained ? 0 : 1);
        slot.saveGame = std::move(saveGame);
        slot.chained = chained;
    };

    // One pass over the bytes: a profile kept proves where it ends; where the next one is not there,
    // every later byte is tried as the start of a profile: a length read there and the CRC-32 of that
    // many bytes, which must be the check of a profile. The runs taken are passed over; where a
    // profile is still missing at the end, a second pass looks inside them (a run matching by chance
    // may cover another's start), so that each byte is tried at most twice.
    std::vector<std::pair<std::size_t, std::size_t>> passedOver;
    std::size_t chainEnd = 8;
    for (std::size_t at = chainEnd; at < content.size() && (foundCount < expected || unchained > 0);)
    {
        const std::size_t length = ProfileLength(content, at);
        const bool chained = at == chainEnd;
        const std::vector<std::int32_t>* carriers = nullptr;
        if (length != 0)
        {
            const auto carried = profilesByCheck.find(runs.Of(at, length));
            carriers = carried != profilesByCheck.end() ? &carried->second : nullptr;
        }
        const std::int32_t index = carriers != nullptr ? choose(*carriers, chained) : -1;
        if (whole && chained && (carriers == nullptr || index != next))
        {
            note(chainEnd,
                 next >= expected ? bytesFollow(content.size() - chainEnd)
                 : carriers == nullptr
                     ? (length == 0 ? "the length of profile " + std::to_string(next) + " cannot be read"
                                    : "the check of profile " + std::to_string(next) + " fails")
                 : index < 0 ? "a copy of profile " + std::to_string(carriers->front()) +
                                   " stands where profile " + std::to_string(next) + " should"
                             : "profile " + std::to_string(index) + " stands where profile " +
                                   std::to_string(next) + " should");
        }
        if (carriers == nullptr)
        {
            ++at;
            continue;
        }
        if (index >= 0)
        {
            take(at, length, index, chained);
        }
        // Where it ends, the profile after it is expected (after the last that shares its CRC-32 when it is
        // a copy).
        next = (index >= 0 ? index : carriers->back()) + 1;
        passedOver.emplace_back(at, length);
        at += length;
        chainEnd = at;
    }
    for (std::size_t range = 0, at = 0; range < passedOver.size() && foundCount < expected; ++range)
    {
        const auto [start, length] = passedOver[range];
        for (at = std::max(at, start + 1); at < start + length && foundCount < expected;)
        {
            const std::size_t runLength = ProfileLength(content, at);
            std::int32_t index = -1;
            if (runLength != 0)
            {
                const auto carriers = profilesByCheck.find(runs.Of(at, runLength));
                if (carriers != profilesByCheck.end())
                {
                    const auto missing =
                        std::find_if(carriers->second.begin(), carriers->second.end(), [&](std::int32_t i) {
                            return !found[static_cast<std::size_t>(i)].saveGame;
                        });
                    index = missing != carriers->second.end() ? *missing : -1;
                }
            }
            if (index < 0)
            {
                ++at;
                continue;
            }
            take(at, runLength, index, false);
            at += runLength;
        }
    }
    for (std::int32_t i = 0; i < expected; ++i)
    {
        if (!found[static_cast<std::size_t>(i)].saveGame)
        {
            note(chainEnd, "profile " + std::to_string(i) + " cannot be found");
        }
    }
    if (chainEnd != content.size())
    {
        note(chainEnd, bytesFollow(content.size() - chainEnd));
    }
    for (std::int32_t i = 0; i < expected; ++i)
    {
        if (found[static_cast<std::size_t>(i)].saveGame)
        {
            parsed.saveGames.push_back(std::move(found[static_cast<std::size_t>(i)].saveGame));
            parsed.fileIndices.push_back(i);
        }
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
    else if (lost < 0 && parsed.headerCount.has_value())
    {
        keptText += "; its header counts " + std::to_string(*parsed.headerCount) + ", " +
                    std::to_string(parsed.found) +
                    " were found: how many could not be found or read is "
                    "not known";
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
