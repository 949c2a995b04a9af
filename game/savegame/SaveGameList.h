#pragma once

#include "game/savegame/QuarrowSaveGame.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class FaultNotes;
struct SavedGamesCheck;
namespace LostCount
{
struct Evidence;
}

// The player profiles, one of them current, and their file "savedgames.bin": the current index and the
// count (32-bit big-endian, -1 for no current profile), then the profiles in list order, then the check
// of the content (SavedGamesCheck): the mark "QCHK", the CRC-32 of each profile's bytes, the count again
// and last the CRC-32 of every byte before it (all 32-bit big-endian). A reader of the profiles alone
// stops before the check; a file without one (written before files carried it) is read once as it stands
// and gets one at the next save.
//
// The file is never left half-written: a save replaces it whole or not at all. A file that does not
// parse or whose check fails is refused and moved aside whole, and the profiles kept are written in its
// place at once. In a file that carries a check (whole, or any part of it found), a profile is kept only
// where its own CRC-32 stands in what is left of the check's list (ProfileSearch), wherever the damage
// moved it, a profile that stands twice once and no two sharing a byte; the one exception is a file cut
// short inside its check (or its end zeroed from inside it), whose every profile before the cut is kept
// where the CRC-32s left prove theirs and the profiles chain from the header to the mark. Without a check
// (UncheckedProfiles), a profile is kept only where what follows it proves its length: the next profile,
// or the end of the profiles; one followed by other bytes (zeros, leftovers) may hold the damage and is not
// kept. A file that cannot be read is never written over, nor is one this list has not read.
class CSaveGameList
{
public:
    static constexpr const char* FileName = "savedgames.bin";
    // Bounds of what a file may hold; anything beyond is damage.
    static constexpr std::int32_t MaxCount = 1024;
    static constexpr std::size_t MaxFileSize = 16u << 20;

    // What a parse found wrong: where, and what.
    struct ParseFault
    {
        std::size_t offset = 0;
        std::string reason;
    };

    // A file Load refused: damaged (how many profiles it kept, where the file went) or unreadable.
    struct LoadDamage
    {
        enum class Kind
        {
            // It was read and did not parse or its check failed.
            Damaged,
            // It is there but could not be read (a folder, no permission, a read error): it stays as it is
            // and this list never writes over it.
            Unreadable,
        };
        Kind kind = Kind::Damaged;
        // Whether the file carried a check and each profile kept was proved by its own CRC-32 there; false
        // for a file without one (each kept proved its length by what follows it), or one cut short inside
        // its check where some kept were before the cut that took their CRC-32s.
        bool checked = false;
        std::int32_t keptProfiles = 0;
        // The file's profiles that could not be found or read, or were read but not proved; -1 when how
        // many the file held is not known: no source the damage cannot have made says it (LostCount).
        std::int32_t lostProfiles = -1;
        // The refused file's new path, absolute; empty when it could not be moved and stays as it was.
        std::string movedTo;
        // The path it was read from, absolute.
        std::string path;
    };

    // The failure of the last Save, standing until a Save succeeds.
    struct SaveFault
    {
        // The path that could not be written, absolute.
        std::string path;
        // Whether the player has been told (TakeUntoldSaveFault); saves that fail again do not clear it.
        bool told = false;
    };

    // Empty, no current profile.
    CSaveGameList();
    ~CSaveGameList();
    CSaveGameList(const CSaveGameList&) = delete;
    CSaveGameList& operator=(const CSaveGameList&) = delete;

    std::int32_t GetCount() const { return static_cast<std::int32_t>(m_SaveGames.size()); }
    // -1 for none; valid whenever the list is not empty.
    std::int32_t GetCurrentIndex() const { return m_CurrentIndex; }
    // Null, with a trace, for an index outside the list.
    CQuarrowSaveGame* Get(std::int32_t index) const;
    // Null while the list is empty, whatever the index says.
    CQuarrowSaveGame* GetCurrent() const;

    // Makes profile index current; an index outside the list changes nothing, traces and answers false.
    bool SetCurrentIndex(std::int32_t index);
    // Appends a profile with defaults and makes it current; answers its index.
    std::int32_t Add();
    // Appends a copy of profile index and makes it current; answers its index, or -1 with a trace for
    // an index outside the list (nothing changes).
    std::int32_t AddCopy(std::int32_t index);
    // Deletes profile index; when the current index is then not below the count it moves down by one
    // (deleting the only profile leaves -1). An index outside the list changes nothing and traces.
    void Delete(std::int32_t index);
    // Deletes every profile; no current profile.
    void Clear();

    // Replaces the player's "savedgames.bin" (Platform::UserFilePath) with the list. True only when the
    // file now holds exactly the list. False, with one trace line, when the write failed (the file keeps
    // what it held), when the file exists and this list has not read it (Load) nor written it before, or
    // when the list's bytes would not read back (more than MaxCount profiles): nothing is written that
    // Load would refuse. A failure stands in GetSaveFault until a save succeeds.
    bool Save();
    const SaveFault* GetSaveFault() const { return m_SaveFault.has_value() ? &*m_SaveFault : nullptr; }
    // The absolute path the last successful Save wrote; empty before one.
    const std::string& GetSavedPath() const { return m_SavedPath; }
    // The standing save failure the player has not been told of, now marked told; null when there is
    // none or it was told before.
    const SaveFault* TakeUntoldSaveFault();
    // Reads the player's "savedgames.bin" (Platform::UserFileReadPath) into the list, after removing the
    // temporary files that saves killed midway left beside it. True when the file was read whole. False,
    // leaving the list as it was, when the file is missing. False when it is there but cannot be read:
    // the list stays as it was, the file is never written over and GetLoadDamage tells it (Unreadable).
    // False too when it is damaged (it does not parse, its check fails, or it is above MaxFileSize): the
    // file is traced with the offset and reason and renamed in its folder to "savedgames.bin.damaged"
    // (or ".damaged1", ".damaged2", ... when taken; none is ever replaced), the list holds the profiles
    // kept (current as the file said when kept, else the first), they are saved at once in its place
    // (a failure stands in GetSaveFault) and GetLoadDamage tells it. A damaged file that cannot be moved
    // stays as it is and is not written over.
    bool Load();
    // What the last Load refused; null when it refused nothing (or after ForgetLoadDamage).
    const LoadDamage* GetLoadDamage() const { return m_LoadDamage.has_value() ? &*m_LoadDamage : nullptr; }
    void ForgetLoadDamage() { m_LoadDamage.reset(); }

    // The list as the file's bytes, with the check.
    std::string WriteToBytes() const;
    // Parses the file's bytes and on success replaces the list with what they hold. On failure answers
    // false, fills fault and leaves the list as it was. Parsing fails where the data ends inside a field,
    // bytes remain after the last profile (or the check is cut short), the count lies outside 0..1024, a
    // name length outside 0..1024, a profile holds a value no progress record can hold, or the check
    // (of the file or of a profile) fails. A current index outside the profiles of a non-empty list
    // becomes 0, traced under sourceName.
    bool ParseBytes(std::string_view bytes, const std::string& sourceName, ParseFault& fault);

    // The stored length of the profile at start in bytes, from its name length and level counts alone
    // (what the search for profiles past damage reads); 0 when a length is outside what a save writes or
    // the profile would run past the end. ProfileLayout learns it from what CQuarrowSaveGame::Serialize
    // writes.
    static std::size_t ProfileLength(std::string_view bytes, std::size_t start);

    // How a profile kept from a damaged file was proved to be the one the game wrote.
    enum class Proof
    {
        // By its CRC-32 in the file's check.
        OwnCheck,
        // The file was cut short inside its check (or its end zeroed from inside it) and took this
        // profile's CRC-32: by standing before the cut, where the profiles chain from the header to the
        // mark and every CRC-32 left proves its profile in its place.
        BeforeTheCut,
        // The file shows no check: by the profile, or the end of the profiles, after it (its length only).
        NoCheck,
    };
    // What a parse found: the profiles kept of damaged bytes, and how the file counted them.
    struct Parsed
    {
        std::vector<std::unique_ptr<CQuarrowSaveGame>> saveGames;
        // Each kept profile's index in the file (past MaxCount for one whose CRC-32 only the remains of
        // another check list), and how it was proved.
        std::vector<std::int32_t> fileIndices;
        std::vector<Proof> proofs;
        // The list's current index: the file's current profile where kept, else 0 (-1 with none kept).
        std::int32_t current = -1;
        // Whether a check was found.
        bool checked = false;
        // The profiles the file held, from a source the damage did not touch (LostCount); -1 where not
        // known. Never fewer than those kept, never more than the bytes could hold.
        std::int32_t total = -1;
        // Without a check: the header's count, and the profiles found (each one read whole, read in part
        // or refused in the header's count, and each one read whole past it).
        std::optional<std::int32_t> headerCount;
        std::int32_t found = 0;
    };
    // The parse behind ParseBytes and Load, for a reader that wants what damaged bytes still hold: true
    // with everything in parsed; false with the first fault and, in parsed, the profiles kept. Every place
    // a check may stand is weighed in one search (SavedGamesCheck); a file that shows no mark and whose
    // count proves no profile is read as one without a check. A current index outside the profiles of a
    // whole non-empty file becomes 0, traced under sourceName.
    static bool Parse(std::string_view bytes, const std::string& sourceName, ParseFault& fault,
                      Parsed& parsed);

private:
    // The profiles of a file cut short inside its check at markAt (or its end zeroed from inside it), whose
    // profiles chain from the header to the mark, as many as it counts; the first proved of them keep their
    // CRC-32s. False, with nothing in parsed, where one of them does not read.
    static bool ParseCutShort(std::string_view bytes, std::size_t markAt, std::size_t proved,
                              FaultNotes& notes, Parsed& parsed, LostCount::Evidence& evidence);
    // The profiles of a file with what is left of its check, searched for through ProfileSearch with the
    // CRC-32s of every place the check may stand (count: the header's). False, with nothing in parsed,
    // where no mark was found and the count's CRC-32s prove no profile: such a file shows no check. What
    // decides how many profiles the file held goes to evidence.
    static bool ParseWithCheck(std::string_view bytes, const SavedGamesCheck& check, std::int32_t count,
                               FaultNotes& notes, Parsed& parsed, LostCount::Evidence& evidence);
    // The whole file at path into bytes: read, missing (nothing at all is there), unreadable (with why), or
    // above MaxFileSize (not read).
    struct FileRead
    {
        enum class Result
        {
            Read,
            Missing,
            Unreadable,
            TooLarge,
        };
        Result result = Result::Read;
        std::string reason;
    };
    static FileRead ReadWhole(const std::string& path, std::string& bytes);
    // After a damaged file at path was parsed: the list takes the profiles kept, the file goes aside, the
    // damage is traced and stands in GetLoadDamage, and the profiles kept are saved in its place.
    void KeepWhatIsLeft(const std::string& path, const ParseFault& fault, Parsed& parsed);
    // Renames the refused file at path aside without replacing any file; the new name, or empty when it
    // stays where it is.
    static std::string MoveAside(const std::string& path);

    std::vector<std::unique_ptr<CQuarrowSaveGame>> m_SaveGames;
    std::int32_t m_CurrentIndex = -1;
    // The file this list may replace: the one it read, found missing, or wrote. Empty before any.
    std::string m_OwnedPath;
    std::optional<LoadDamage> m_LoadDamage;
    std::optional<SaveFault> m_SaveFault;
    std::string m_SavedPath;
};
