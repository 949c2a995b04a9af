#include "game/savegame/SaveGameList.h"

#include "foundation/Archive.h"
#include "foundation/Crc32.h"
#include "foundation/Debug.h"
#include "game/savegame/ArchiveWords.h"
#include "game/savegame/ByteBufferStream.h"
#include "game/savegame/FileFaults.h"
#include "game/savegame/LostCount.h"
#include "game/savegame/ProfileLayout.h"
#include "game/savegame/ProfileSearch.h"
#include "game/savegame/SavedGamesCheck.h"
#include "game/savegame/UncheckedProfiles.h"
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

namespace
{

// Whether anything is at the path, a link to nowhere or to itself included; where the system cannot say
// (a folder on the way that may not be searched), something may be.
bool PathExists(const std::string& path)
{
    struct stat entry = {};
    return ::lstat(Platform::LocateFile(path).c_str(), &entry) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

} // namespace

std::size_t CSaveGameList::ProfileLength(std::string_view bytes, std::size_t start)
{
    return ProfileLayout::LengthAt(bytes, start);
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
    SavedGamesCheck::Append(bytes, profileChecks);
    return bytes;
}

namespace
{

// The most profiles the bytes before contentEnd could hold, those kept (of keptBytes) among them.
std::int32_t MostHeld(std::size_t contentEnd, std::size_t keptBytes, std::int32_t kept)
{
    const std::size_t rest = contentEnd > 8 + keptBytes ? contentEnd - 8 - keptBytes : 0;
    return kept + static_cast<std::int32_t>(
                      std::min<std::size_t>(rest / ProfileLayout::ShortestLength(), CSaveGameList::MaxCount));
}

// What the page's trace says was kept and lost.
std::string KeptText(const CSaveGameList::Parsed& parsed)
{
    const auto kept = static_cast<std::int32_t>(parsed.saveGames.size());
    const auto beforeTheCut = static_cast<std::int32_t>(
        std::count(parsed.proofs.begin(), parsed.proofs.end(), CSaveGameList::Proof::BeforeTheCut));
    std::string text = std::to_string(kept) + (kept == 1 ? " profile" : " profiles");
    if (parsed.checked && beforeTheCut == 0)
    {
        text += " kept, each proved by its own check";
    }
    else if (parsed.checked)
    {
        text += " kept: " + std::to_string(kept - beforeTheCut) + " proved by their own check, " +
                std::to_string(beforeTheCut) + " before the cut that took their check";
    }
    else
    {
        text += " read whole before the damage kept";
    }
    const std::int32_t lost = parsed.total >= kept ? parsed.total - kept : -1;
    if (lost > 0)
    {
        text += "; " + std::to_string(lost) + " of the file's " + std::to_string(parsed.total) +
                " could not be found or read";
    }
    else if (lost < 0 && parsed.headerCount.has_value())
    {
        text += "; its header counts " + std::to_string(*parsed.headerCount) + ", " +
                std::to_string(parsed.found) +
                " were found: how many could not be found or read is not known";
    }
    else if (lost < 0)
    {
        text += "; how many could not be found or read is not known";
    }
    return text;
}

} // namespace

bool CSaveGameList::ParseCutShort(std::string_view bytes, std::size_t markAt, std::size_t proved,
                                  FaultNotes& notes, Parsed& parsed, LostCount::Evidence& evidence)
{
    std::vector<std::unique_ptr<CQuarrowSaveGame>> saveGames;
    for (std::size_t at = 8; at < markAt;)
    {
        const std::size_t length = ProfileLayout::LengthAt(bytes, at);
        CByteBufferStream stream{std::string(bytes.substr(at, length))};
        BaseLib::CArchiveBinaryStream archive(&stream, BaseLib::CArchive::ModeLoad);
        auto saveGame = std::make_unique<CQuarrowSaveGame>();
        if (saveGame->Serialize(archive) != ProgressRecord::ReadFault::None || archive.HasFailed() ||
            !stream.IsAtEnd())
        {
            return false;
        }
        saveGames.push_back(std::move(saveGame));
        at += length;
    }
    notes.Note(markAt, FileFault::CheckCut);
    for (std::size_t i = 0; i < saveGames.size(); ++i)
    {
        parsed.saveGames.push_back(std::move(saveGames[i]));
        parsed.fileIndices.push_back(static_cast<std::int32_t>(i));
        parsed.proofs.push_back(i < proved ? Proof::OwnCheck : Proof::BeforeTheCut);
    }
    parsed.checked = true;
    // The profiles chain from the header, as many as it counts, to the check's mark.
    evidence.kept = static_cast<std::int32_t>(parsed.saveGames.size());
    evidence.mostHeld = evidence.kept;
    evidence.headerMeetsTheEnd = true;
    return true;
}

bool CSaveGameList::ParseWithCheck(std::string_view bytes, const SavedGamesCheck& check, std::int32_t count,
                                   FaultNotes& notes, Parsed& parsed, LostCount::Evidence& evidence)
{
    if (check.candidates.empty())
    {
        return false;
    }
    const SavedGamesCheck::Candidate& first = check.candidates.front();
    const bool whole = first.found == SavedGamesCheck::Found::Whole;
    const auto listed = static_cast<std::int32_t>(first.entries.size());
    if (count < 0 || count > MaxCount)
    {
        notes.Note(4, FileFault::CountOutside, count, MaxCount);
    }
    else if (whole && count != listed)
    {
        notes.Note(4, FileFault::CountDisagrees, count, listed);
    }
    switch (first.found)
    {
    case SavedGamesCheck::Found::Whole:
    case SavedGamesCheck::Found::Cut:
        break;
    case SavedGamesCheck::Found::ByChain:
        notes.Note(first.markAt, FileFault::CheckCut);
        break;
    case SavedGamesCheck::Found::ByMark:
        notes.Note(bytes.size() - 8, FileFault::CheckCountDamaged);
        break;
    case SavedGamesCheck::Found::ByCount:
        notes.Note(first.markAt, FileFault::CheckMarkDamaged);
        break;
    }
    // Every place the check may stand is weighed in one search: the CRC-32s of the most trusted first, in
    // its order, then those of the others it does not list as often (a CRC-32 listed n times is n copies).
    // Where a check's mark is damaged, a profile may have been moved over it and the list's first CRC-32s
    // and still be proved by its own further on: the search runs up to the count there.
    std::vector<std::uint32_t> crcs;
    std::unordered_map<std::uint32_t, std::int32_t> listedTimes;
    std::size_t contentEnd = 0;
    std::size_t searchEnd = 0;
    for (const SavedGamesCheck::Candidate& candidate : check.candidates)
    {
        std::unordered_map<std::uint32_t, std::int32_t> times;
        for (const std::uint32_t crc : candidate.entries)
        {
            if (++times[crc] > listedTimes[crc])
            {
                ++listedTimes[crc];
                crcs.push_back(crc);
            }
        }
        contentEnd = std::max(contentEnd, candidate.markAt);
        searchEnd =
            std::max(searchEnd, candidate.found == SavedGamesCheck::Found::ByCount ? bytes.size() - 8
                                                                                   : candidate.markAt);
    }
    ProfileSearch search(bytes.substr(0, searchEnd), crcs, notes);
    search.FindListedRuns();
    search.NoteMissing(first.entries.size());
    // A count alone that proves no profile is four bytes like any other: the file shows no check.
    const bool markFound = std::any_of(check.candidates.begin(), check.candidates.end(),
                                       [](const SavedGamesCheck::Candidate& candidate) {
                                           return candidate.found != SavedGamesCheck::Found::ByCount;
                                       });
    if (!markFound && search.CountFound() == 0)
    {
        return false;
    }
    if (!notes.Any() && !first.holds)
    {
        notes.Note(0, FileFault::FileCheckFails);
    }
    parsed.checked = true;
    std::vector<ProfileSearch::Profile>& profiles = search.Profiles();
    std::size_t keptBytes = 0;
    bool keptPastTheCount = false;
    bool keptUnlisted = false;
    for (std::size_t i = 0; i < profiles.size(); ++i)
    {
        if (profiles[i].saveGame)
        {
            const bool listedHere = i < first.entries.size();
            keptPastTheCount = keptPastTheCount || (listedHere && static_cast<std::int32_t>(i) >= count);
            keptUnlisted = keptUnlisted || !listedHere;
            parsed.saveGames.push_back(std::move(profiles[i].saveGame));
            parsed.fileIndices.push_back(static_cast<std::int32_t>(listedHere ? i : MaxCount + i));
            parsed.proofs.push_back(Proof::OwnCheck);
            keptBytes += profiles[i].length;
        }
    }
    evidence.kept = static_cast<std::int32_t>(parsed.saveGames.size());
    evidence.mostHeld = MostHeld(contentEnd, keptBytes, evidence.kept);
    if (whole)
    {
        evidence.wholeCheck = listed;
        evidence.wholeCheckHolds = first.holds;
        evidence.wholeCheckListsEveryKept = !keptUnlisted;
    }
    evidence.foundPastHeader = keptPastTheCount;
    evidence.headerMeetsTheEnd = check.chained == count;
    return true;
}

bool CSaveGameList::Parse(std::string_view bytes, const std::string& sourceName, ParseFault& fault,
                          Parsed& parsed)
{
    FaultNotes notes;
    if (bytes.size() < 8)
    {
        notes.Note(bytes.size(), FileFault::HeaderCut);
    }
    const std::int32_t current =
        bytes.size() >= 8 ? static_cast<std::int32_t>(BigEndianWordAt(bytes, 0)) : -1;
    const std::int32_t count = bytes.size() >= 8 ? static_cast<std::int32_t>(BigEndianWordAt(bytes, 4)) : -1;
    SavedGamesCheck check = SavedGamesCheck::Find(bytes, MaxCount);
    LostCount::Evidence evidence;
    evidence.header = count >= 0 && count <= MaxCount ? count : -1;
    evidence.endCount = check.endCount;
    bool checked = false;
    if (!notes.Any())
    {
        FaultNotes checkedNotes;
        Parsed checkedParse;
        // The cut check the profiles chain to, where it is weighed first, is read as that where they read;
        // else every other place the check may stand is searched (the cut check is a reading of the chain,
        // no list of its own).
        const bool cut =
            !check.candidates.empty() && check.candidates.front().found == SavedGamesCheck::Found::Cut;
        checked = cut && ParseCutShort(bytes, check.candidates.front().markAt,
                                       check.candidates.front().entries.size(), checkedNotes, checkedParse,
                                       evidence);
        std::erase_if(check.candidates, [](const SavedGamesCheck::Candidate& candidate) {
            return candidate.found == SavedGamesCheck::Found::Cut;
        });
        checked = checked || ParseWithCheck(bytes, check, count, checkedNotes, checkedParse, evidence);
        if (checked)
        {
            notes = std::move(checkedNotes);
            parsed = std::move(checkedParse);
        }
    }
    if (!checked && !notes.Any())
    {
        UncheckedProfiles read = UncheckedProfiles::Read(bytes, count, MaxCount, notes);
        parsed.saveGames = std::move(read.kept);
        parsed.fileIndices = std::move(read.fileIndices);
        parsed.proofs.assign(parsed.fileIndices.size(), Proof::NoCheck);
        parsed.headerCount = count;
        parsed.found = read.found;
        evidence.kept = static_cast<std::int32_t>(parsed.saveGames.size());
        // As many whole profiles as the bytes hold, and one the data ends inside.
        evidence.mostHeld = MostHeld(bytes.size(), 0, 0) + 1;
        evidence.foundPastHeader = read.found > count;
        evidence.headerMeetsTheEnd = read.countAgrees;
    }
    parsed.total = LostCount::ProfilesHeld(evidence).held;
    const bool whole = !notes.Any();
    fault.offset = notes.Offset();
    fault.reason = notes.Reason();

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
        if (whole && kept > 0)
        {
            BaseLib::DebugOutput(
                "Saved games: %s names profile %d as current in a list of %d; profile 0 becomes current\n",
                sourceName.c_str(), current, kept);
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

CSaveGameList::FileRead CSaveGameList::ReadWhole(const std::string& path, std::string& bytes)
{
    std::ifstream file;
    errno = 0;
    if (!Platform::OpenFileStream(file, path, std::ios::in | std::ios::binary))
    {
        const int reason = errno;
        // Only a path where nothing is (not even a dangling link) counts as no file; anything else that
        // does not open, such as a folder on the way that may not be searched, is unreadable.
        if (!PathExists(path))
        {
            return {FileRead::Result::Missing, ""};
        }
        return {FileRead::Result::Unreadable, Platform::IsFolder(path) ? std::string("it is a folder")
                                              : reason != 0            ? std::string(std::strerror(reason))
                                                                       : std::string("it does not open")};
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size < 0 || static_cast<std::uint64_t>(size) > MaxFileSize)
    {
        return {FileRead::Result::TooLarge, ""};
    }
    errno = 0;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad())
    {
        const int reason = errno;
        return {FileRead::Result::Unreadable, reason != 0 ? std::strerror(reason) : "a read error"};
    }
    return {FileRead::Result::Read, ""};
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

    std::string bytes;
    const FileRead read = ReadWhole(path, bytes);
    if (read.result == FileRead::Result::Missing)
    {
        m_OwnedPath = path;
        return false;
    }
    if (read.result == FileRead::Result::Unreadable)
    {
        // It stays as it is, and as this list never read it, no save writes over it.
        BaseLib::DebugOutput(
            "Saved games: %s cannot be read (%s); it is left as it is and never written over\n", path.c_str(),
            read.reason.c_str());
        std::error_code error;
        LoadDamage damage;
        damage.kind = LoadDamage::Kind::Unreadable;
        damage.path = std::filesystem::absolute(path, error).string();
        m_LoadDamage = std::move(damage);
        return false;
    }
    ParseFault fault{MaxFileSize, DescribeFileFault(FileFault::TooLarge, std::to_string(MaxFileSize >> 20))};
    Parsed parsed;
    if (read.result == FileRead::Result::TooLarge || !Parse(bytes, path, fault, parsed))
    {
        KeepWhatIsLeft(path, fault, parsed);
        return false;
    }
    if (!parsed.checked)
    {
        BaseLib::DebugOutput(
            "Saved games: %s carries no check of its content (it was written before saves had "
            "one); it gets one at the next save\n",
            path.c_str());
    }
    m_SaveGames = std::move(parsed.saveGames);
    m_CurrentIndex = parsed.current;
    m_OwnedPath = path;
    return true;
}

void CSaveGameList::KeepWhatIsLeft(const std::string& path, const ParseFault& fault, Parsed& parsed)
{
    // The profiles kept stay, the file goes aside whole for the player to keep.
    std::error_code error;
    LoadDamage damage;
    damage.path = std::filesystem::absolute(path, error).string();
    damage.keptProfiles = static_cast<std::int32_t>(parsed.saveGames.size());
    damage.lostProfiles = parsed.total >= damage.keptProfiles ? parsed.total - damage.keptProfiles : -1;
    // Proved by their own checks, each; or, in a file cut short inside its check, some by standing before
    // the cut.
    damage.checked =
        parsed.checked && std::count(parsed.proofs.begin(), parsed.proofs.end(), Proof::BeforeTheCut) == 0;
    const std::string keptText = KeptText(parsed);
    m_SaveGames = std::move(parsed.saveGames);
    m_CurrentIndex = m_SaveGames.empty() ? -1 : parsed.current;
    const std::string movedTo = MoveAside(path);
    if (movedTo.empty())
    {
        BaseLib::DebugOutput(
            "Saved games: %s refused at byte %zu: %s; it could not be renamed and stays as it is; %s\n",
            path.c_str(), fault.offset, fault.reason.c_str(), keptText.c_str());
        m_LoadDamage = std::move(damage);
        return;
    }
    BaseLib::DebugOutput("Saved games: %s refused at byte %zu: %s; moved to %s; %s\n", path.c_str(),
                         fault.offset, fault.reason.c_str(), movedTo.c_str(), keptText.c_str());
    damage.movedTo = std::filesystem::absolute(movedTo, error).string();
    m_LoadDamage = std::move(damage);
    // The file is out of the way: the profiles kept go in its place at once, so that what the player is
    // told was kept is on disk whatever happens next.
    m_OwnedPath = path;
    Save();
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
