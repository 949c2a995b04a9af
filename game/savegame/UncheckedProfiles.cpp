#include "game/savegame/UncheckedProfiles.h"

#include "foundation/Archive.h"
#include "game/savegame/ArchiveWords.h"
#include "game/savegame/ByteBufferStream.h"
#include "game/savegame/FileFaults.h"
#include "game/savegame/SavedGamesCheck.h"

#include <algorithm>
#include <string>

namespace
{

enum class ReadAs
{
    Whole,
    // The data ends inside it; what was there read.
    Cut,
    // A length or value no profile holds, or nothing but zero bytes.
    Refused,
};

struct Profile
{
    ReadAs read = ReadAs::Whole;
    std::unique_ptr<CQuarrowSaveGame> saveGame;
};

} // namespace

UncheckedProfiles UncheckedProfiles::Read(std::string_view content, std::int32_t count, std::int32_t maxCount,
                                          FaultNotes& notes)
{
    const bool countValid = count >= 0 && count <= maxCount;
    if (!countValid)
    {
        notes.Note(4, FileFault::CountOutside, count, maxCount);
    }
    std::vector<Profile> profiles;
    // Whether the profiles end where the file's end or a check's mark follows the last one read whole, and
    // whether what follows the header's count of profiles leaves the count in doubt.
    bool endReached = false;
    bool countInDoubt = false;
    CByteBufferStream stream{std::string(content)};
    BaseLib::CArchiveBinaryStream archive(&stream, BaseLib::CArchive::ModeLoad);
    stream.Seek(8);
    for (std::size_t at = 8;;)
    {
        const auto i = static_cast<std::int32_t>(profiles.size());
        const std::string_view rest = content.substr(at);
        const bool mark = !rest.empty() && rest.substr(0, 4) == SavedGamesCheck::Mark.substr(
                                                                    0, std::min<std::size_t>(rest.size(), 4));
        if (countValid && i == count && !rest.empty())
        {
            mark ? notes.Note(at, FileFault::CheckCut) : notes.NoteBytesFollow(at, rest.size());
            // Anything but zeros after the count's profiles may be one more. Zeros are no profile, but where
            // they reach back over the count itself (a count of 0), they may have made it.
            const std::size_t lastByte = content.find_last_not_of('\0');
            const bool zerosOverCount = lastByte == std::string_view::npos || lastByte < 7;
            countInDoubt =
                !mark && (rest.find_first_not_of('\0') != std::string_view::npos || zerosOverCount);
        }
        if (rest.empty() || mark)
        {
            if (countValid && i < count)
            {
                mark ? notes.Note(at, FileFault::CheckCut) : notes.Note(at, FileFault::DataEndsInside, i);
            }
            endReached = true;
            break;
        }
        if (i == maxCount)
        {
            break;
        }
        Profile profile;
        std::size_t end = content.size();
        if (rest.size() < 4)
        {
            profile.read = ReadAs::Cut;
            notes.Note(content.size(), FileFault::DataEndsInside, i);
        }
        else if (const auto nameLength = static_cast<std::int32_t>(BigEndianWordAt(content, at));
                 nameLength < 0 || nameLength > CQuarrowSaveGame::MaxNameLength)
        {
            profile.read = ReadAs::Refused;
            notes.Note(at, FileFault::NameLengthOutside, i, nameLength, CQuarrowSaveGame::MaxNameLength);
        }
        else
        {
            profile.saveGame = std::make_unique<CQuarrowSaveGame>();
            std::uint32_t faultBytesBack = 0;
            const ProgressRecord::ReadFault readFault = profile.saveGame->Serialize(archive, &faultBytesBack);
            if (archive.HasFailed())
            {
                profile.read = ReadAs::Cut;
                notes.Note(content.size(), FileFault::DataEndsInside, i);
            }
            else if (readFault != ProgressRecord::ReadFault::None)
            {
                profile.read = ReadAs::Refused;
                notes.Note(static_cast<std::size_t>(stream.Tell()) - faultBytesBack, FileFault::HoldsValue, i,
                           DescribeReadFault(readFault));
            }
            else
            {
                end = static_cast<std::size_t>(stream.Tell());
            }
        }
        // Fewer bytes than a name length are what a cut left of the next profile, whatever they hold.
        const std::string_view bytes = content.substr(at, end - at);
        if (profile.read != ReadAs::Refused && bytes.size() >= 4 &&
            bytes.find_first_not_of('\0') == std::string_view::npos)
        {
            profile.read = ReadAs::Refused;
            notes.Note(at, FileFault::NothingButZeros, i);
        }
        const bool goOn = profile.read == ReadAs::Whole;
        // Past the header's count only what reads whole is a profile: leftovers the data ends inside are not.
        if (goOn || i < count)
        {
            profiles.push_back(std::move(profile));
        }
        if (!goOn)
        {
            break;
        }
        at = end;
    }

    // A profile read whole is kept when the next one reads whole, or the data ends inside the next one (the
    // header counts it), or the profiles end after it.
    UncheckedProfiles result;
    for (std::size_t i = 0; i < profiles.size(); ++i)
    {
        const bool followed = i + 1 < profiles.size() ? profiles[i + 1].read != ReadAs::Refused : endReached;
        if (profiles[i].read == ReadAs::Whole && followed)
        {
            result.kept.push_back(std::move(profiles[i].saveGame));
            result.fileIndices.push_back(static_cast<std::int32_t>(i));
        }
    }
    result.found = static_cast<std::int32_t>(profiles.size());
    result.countAgrees = countValid && result.found == count && !countInDoubt;
    return result;
}
