#include "game/savegame/ProfileSearch.h"

#include "foundation/Archive.h"
#include "game/savegame/ByteBufferStream.h"
#include "game/savegame/FileFaults.h"
#include "game/savegame/ProfileLayout.h"

#include <algorithm>
#include <limits>
#include <string>
#include <zlib.h>

namespace
{

// The profiles follow a header of two 32-bit fields.
constexpr std::size_t FirstPlace = 8;
constexpr std::size_t NoPlace = std::numeric_limits<std::size_t>::max();
// The most bytes two profiles found may share: zeros fewer than a name length's four.
constexpr std::size_t JunctionMost = 3;

// A run of bytes read as a profile through CQuarrowSaveGame::Serialize: the profile when it reads exactly
// as long as the run, else null with what stopped it.
struct RunRead
{
    std::unique_ptr<CQuarrowSaveGame> saveGame;
    ProgressRecord::ReadFault fault = ProgressRecord::ReadFault::None;
    // With a fault: where in the run the faulty field starts.
    std::size_t faultAt = 0;
};

RunRead ReadRun(std::string_view run)
{
    CByteBufferStream stream{std::string(run)};
    BaseLib::CArchiveBinaryStream archive(&stream, BaseLib::CArchive::ModeLoad);
    RunRead read;
    auto saveGame = std::make_unique<CQuarrowSaveGame>();
    std::uint32_t faultBytesBack = 0;
    read.fault = saveGame->Serialize(archive, &faultBytesBack);
    if (read.fault != ProgressRecord::ReadFault::None)
    {
        read.faultAt = static_cast<std::size_t>(stream.Tell()) - faultBytesBack;
    }
    else if (!archive.HasFailed() && stream.IsAtEnd())
    {
        read.saveGame = std::move(saveGame);
    }
    return read;
}

} // namespace

// The CRC-32 of any run of the bytes at the cost of a few multiplications: the CRC-32 of every prefix is
// kept, and that of a run is the prefix up to its end less the prefix before it carried past the run
// (the CRC is linear). The carry for each run length is made once.
class ProfileSearch::RunChecks
{
public:
    // Every prefix is written once here, so the array is left uninitialised before.
    explicit RunChecks(std::string_view bytes) : m_prefixes(new std::uint32_t[bytes.size() + 1])
    {
        // The register of zlib's CRC-32, byte by byte through its table: the prefix is its complement.
        const z_crc_t* table = ::get_crc_table();
        std::uint32_t crc = 0xFFFFFFFFu;
        m_prefixes[0] = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i)
        {
            crc = table[(crc ^ static_cast<unsigned char>(bytes[i])) & 0xFFu] ^ (crc >> 8);
            m_prefixes[i + 1] = ~crc;
        }
    }

    // The CRC-32 of length bytes from start; the caller keeps the run inside the bytes.
    std::uint32_t Of(std::size_t start, std::size_t length)
    {
        if (length != m_lastLength)
        {
            const auto [carry, made] = m_carries.try_emplace(length, 0);
            if (made)
            {
                carry->second = ::crc32_combine_gen(static_cast<z_off_t>(length));
            }
            m_lastLength = length;
            m_lastCarry = carry->second;
        }
        return static_cast<std::uint32_t>(
            ::crc32_combine_op(m_prefixes[start], m_prefixes[start + length], m_lastCarry));
    }

    // The CRC-32 of length zero bytes.
    std::uint32_t OfZeros(std::size_t length)
    {
        if (length != m_zerosLength)
        {
            m_zerosLength = length;
            const std::string zeros(length, '\0');
            m_zerosCrc = static_cast<std::uint32_t>(
                ::crc32_z(0L, reinterpret_cast<const Bytef*>(zeros.data()), zeros.size()));
        }
        return m_zerosCrc;
    }

private:
    std::unique_ptr<std::uint32_t[]> m_prefixes;
    std::unordered_map<std::size_t, uLong> m_carries;
    std::size_t m_lastLength = 0;
    uLong m_lastCarry = 0;
    std::size_t m_zerosLength = 0;
    std::uint32_t m_zerosCrc = 0;
};

ProfileSearch::ProfileSearch(std::string_view content, const std::vector<std::uint32_t>& profileChecks,
                             FaultNotes& notes)
    : m_content(content), m_checks(profileChecks), m_notes(notes),
      m_runs(std::make_unique<RunChecks>(content)), m_listedLow(1u << 16, false),
      m_profiles(profileChecks.size())
{
    // Copies of one profile share its CRC-32: each CRC-32 names its profiles in file order.
    for (std::size_t i = 0; i < profileChecks.size(); ++i)
    {
        m_carriers[profileChecks[i]].profiles.push_back(static_cast<std::int32_t>(i));
        m_listedLow[profileChecks[i] & 0xFFFFu] = true;
    }
    SetPlace(FirstPlace, 0);
}

ProfileSearch::~ProfileSearch() = default;

std::size_t ProfileSearch::ZerosEnd(std::size_t offset) const
{
    // How far zeros run matters only as far as a profile reaches (about 13 KiB at the most); a run reaching
    // past what was looked at has its CRC-32 taken the ordinary way.
    constexpr std::size_t Reach = 1u << 14;
    const std::string_view ahead = m_content.substr(offset, Reach);
    return offset + std::min(ahead.find_first_not_of('\0'), ahead.size());
}

void ProfileSearch::SetPlace(std::size_t offset, std::int32_t index)
{
    m_places[offset] = index;
    if (offset >= m_scanAt)
    {
        m_nextPlace = std::min(m_nextPlace, offset);
    }
}

std::unique_ptr<CQuarrowSaveGame> ProfileSearch::Read(std::size_t start, std::size_t length,
                                                      std::int32_t index)
{
    RunRead read = ReadRun(m_content.substr(start, length));
    if (read.fault != ProgressRecord::ReadFault::None)
    {
        // Its CRC-32 holds, so its lengths and place do too: only the profile itself is refused.
        m_notes.Note(start + read.faultAt, FileFault::HoldsValue, index, DescribeReadFault(read.fault));
    }
    else if (!read.saveGame)
    {
        m_notes.Note(start, FileFault::ReadsShorter, index);
    }
    return std::move(read.saveGame);
}

void ProfileSearch::Take(std::int32_t index, std::size_t start, std::size_t length, bool inPlace,
                         std::unique_ptr<CQuarrowSaveGame> saveGame)
{
    Profile& slot = m_profiles[static_cast<std::size_t>(index)];
    if (slot.saveGame)
    {
        // A run found out of place gives way to the one in the profile's place.
        m_notes.Note(slot.start, FileFault::OutOfPlace, slot.start, index);
        const auto end = m_places.find(slot.start + slot.length);
        if (end != m_places.end() && end->second == index + 1)
        {
            m_places.erase(end);
        }
    }
    if (inPlace)
    {
        m_inPlaceRuns.emplace(start, index);
    }
    m_inPlaceCount += (inPlace ? 1 : 0) - (slot.saveGame && slot.inPlace ? 1 : 0);
    m_foundCount += slot.saveGame ? 0 : 1;
    slot.saveGame = std::move(saveGame);
    slot.start = start;
    slot.length = length;
    slot.inPlace = inPlace;
    SetPlace(start + length, index + 1);
}

void ProfileSearch::NotePlace(std::size_t offset, std::int32_t placed, std::size_t length,
                              const Carriers* carriers, std::int32_t taken)
{
    const auto count = static_cast<std::int32_t>(m_profiles.size());
    if (placed >= count)
    {
        m_notes.NoteBytesFollow(offset, m_content.size() - offset);
        return;
    }
    // A profile found elsewhere already is not missing here.
    if (m_profiles[static_cast<std::size_t>(placed)].saveGame)
    {
        return;
    }
    if (length == 0)
    {
        m_notes.Note(offset, FileFault::LengthUnreadable, placed);
    }
    else if (carriers == nullptr)
    {
        m_notes.Note(offset, FileFault::CheckFails, placed);
    }
    else if (taken < 0)
    {
        m_notes.Note(offset, FileFault::CopyStandsInPlace, carriers->profiles.front(), placed);
    }
    else
    {
        m_notes.Note(offset, FileFault::OtherStandsInPlace, taken, placed);
    }
}

void ProfileSearch::FindListedRuns()
{
    const auto count = static_cast<std::int32_t>(m_profiles.size());
    m_nextPlace = m_places.empty() ? NoPlace : m_places.begin()->first;
    m_zerosEnd = ZerosEnd(0);
    // The bytes of the profiles found in their place, after their first, which this pass goes past.
    std::vector<std::pair<std::size_t, std::size_t>> passedOver;
    for (m_scanAt = 0; m_scanAt < m_content.size(); ++m_scanAt)
    {
        // Every profile in its place (a file without damage to them) and where the last ends passed:
        // nothing after it can change what is kept.
        if (m_inPlaceCount == count &&
            m_scanAt > (count == 0 ? FirstPlace : m_profiles.back().start + m_profiles.back().length))
        {
            break;
        }
        const std::size_t end = TryRunAt(m_scanAt, true);
        if (end != 0)
        {
            passedOver.emplace_back(std::max(m_scanAt + 1, end - JunctionMost), end);
            m_scanAt = end - 1;
        }
    }
    // A profile may start inside the last bytes of one in its place where damage moved it onto bytes both
    // share (zeros deleted at the end of the one before): while one is missing, they are tried too, once.
    for (const auto& [from, to] : passedOver)
    {
        m_zerosEnd = ZerosEnd(from);
        for (m_scanAt = from; m_scanAt < to && m_foundCount < count; ++m_scanAt)
        {
            TryRunAt(m_scanAt, false);
        }
    }
    DropSharedRuns();
}

std::int32_t ProfileSearch::SharesWith(const std::map<std::size_t, std::int32_t>& runs, std::size_t start,
                                       std::size_t length) const
{
    const std::size_t end = start + length;
    // The runs that start before this one ends, the latest first: where one ends before this one starts, so
    // do all before it.
    for (auto run = runs.lower_bound(end); run != runs.begin();)
    {
        --run;
        const Profile& other = m_profiles[static_cast<std::size_t>(run->second)];
        const std::size_t otherEnd = other.start + other.length;
        if (otherEnd <= start)
        {
            return -1;
        }
        const std::size_t from = std::max(start, other.start);
        const std::size_t to = std::min(end, otherEnd);
        const bool junction =
            to - from <= JunctionMost &&
            m_content.substr(from, to - from).find_first_not_of('\0') == std::string_view::npos;
        if (!junction)
        {
            return run->second;
        }
    }
    return -1;
}

void ProfileSearch::DropSharedRuns()
{
    // Those in place first (they share no byte), then the others from the file's start.
    std::vector<std::int32_t> found;
    for (std::size_t i = 0; i < m_profiles.size(); ++i)
    {
        if (m_profiles[i].saveGame)
        {
            found.push_back(static_cast<std::int32_t>(i));
        }
    }
    std::stable_sort(found.begin(), found.end(), [this](std::int32_t a, std::int32_t b) {
        const Profile& first = m_profiles[static_cast<std::size_t>(a)];
        const Profile& second = m_profiles[static_cast<std::size_t>(b)];
        return first.inPlace != second.inPlace ? first.inPlace : first.start < second.start;
    });
    std::map<std::size_t, std::int32_t> kept;
    for (const std::int32_t index : found)
    {
        Profile& profile = m_profiles[static_cast<std::size_t>(index)];
        const std::int32_t other = SharesWith(kept, profile.start, profile.length);
        if (other >= 0)
        {
            m_notes.Note(profile.start, FileFault::SharesBytes, profile.start, index, other);
            profile.saveGame.reset();
            --m_foundCount;
            continue;
        }
        kept.emplace(profile.start, index);
    }
}

std::size_t ProfileSearch::TryRunAt(std::size_t at, bool firstPass)
{
    const auto count = static_cast<std::int32_t>(m_profiles.size());
    std::int32_t placed = -1;
    if (firstPass && at == m_nextPlace)
    {
        placed = m_places.at(at);
        const auto next = m_places.upper_bound(at);
        m_nextPlace = next != m_places.end() ? next->first : NoPlace;
    }
    const std::size_t length = ProfileLayout::LengthAt(m_content, at);
    Carriers* carriers = nullptr;
    std::uint32_t crc = 0;
    if (length != 0)
    {
        // A run of zero bytes (the commonest damage) carries the CRC-32 of the profile zeros read as.
        if (m_zerosEnd < at)
        {
            m_zerosEnd = ZerosEnd(at);
        }
        crc = m_zerosEnd >= at + length ? m_runs->OfZeros(length) : m_runs->Of(at, length);
        if (m_listedLow[crc & 0xFFFFu])
        {
            const auto listed = m_carriers.find(crc);
            carriers = listed != m_carriers.end() ? &listed->second : nullptr;
        }
    }
    if (carriers == nullptr)
    {
        if (placed >= 0)
        {
            NotePlace(at, placed, length, nullptr, -1);
        }
        return 0;
    }
    // The profile whose place this is, where the run carries its CRC-32 and it is not found in its place
    // already; else the first that carries it and is still missing; else the run is a copy.
    std::int32_t index = -1;
    bool inPlace = false;
    if (placed >= 0 && placed < count && m_checks[static_cast<std::size_t>(placed)] == crc &&
        !m_profiles[static_cast<std::size_t>(placed)].inPlace)
    {
        index = placed;
        inPlace = true;
    }
    else
    {
        while (carriers->firstMissing < carriers->profiles.size() &&
               m_profiles[static_cast<std::size_t>(carriers->profiles[carriers->firstMissing])].saveGame)
        {
            ++carriers->firstMissing;
        }
        if (carriers->firstMissing < carriers->profiles.size())
        {
            index = carriers->profiles[carriers->firstMissing];
        }
    }
    if (placed >= 0 && !inPlace)
    {
        NotePlace(at, placed, length, carriers, index);
    }
    // Runs that carry a listed CRC-32 and do not read are designed, or the game wrote a value it now
    // refuses: they may lie over a profile's start once, but their reading is held to a pass over the
    // bytes, and past it to runs that do not start inside one that did not read.
    // Nor do they share bytes with a profile found in its place, which stays.
    if (index < 0 || (at < m_failedReadEnd && m_failedReadBytes >= m_content.size()) ||
        SharesWith(m_inPlaceRuns, at, length) >= 0)
    {
        return 0;
    }
    std::unique_ptr<CQuarrowSaveGame> saveGame = Read(at, length, index);
    if (!saveGame)
    {
        m_failedReadEnd = std::max(m_failedReadEnd, at + length);
        m_failedReadBytes += length;
        return 0;
    }
    Take(index, at, length, inPlace, std::move(saveGame));
    const auto next = m_places.upper_bound(inPlace ? at + length - 1 : at);
    m_nextPlace = next != m_places.end() ? next->first : NoPlace;
    return inPlace ? at + length : 0;
}

void ProfileSearch::NoteMissing(std::size_t count)
{
    std::size_t place = FirstPlace;
    for (std::size_t index = 0; index < std::min(count, m_profiles.size()); ++index)
    {
        const Profile& slot = m_profiles[index];
        if (!slot.saveGame)
        {
            m_notes.Note(place, FileFault::NotFound, index);
            return;
        }
        place = slot.start + slot.length;
    }
}
