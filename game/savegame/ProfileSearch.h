#pragma once

#include "game/savegame/QuarrowSaveGame.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class FaultNotes;

// The profiles of a saved-games file whose check lists their CRC-32s, found wherever the damage left them:
// a profile whose place a damaged length or header hides, or that a copy or a swap moved, is found at any
// byte where a run of its length and CRC-32 starts, the header's bytes included. A profile is proved by
// its own CRC-32 alone. No two profiles found share a byte, but for a junction: fewer bytes than a name
// length, all zeros, that end one and start the next (zeros deleted at a profile's end make its run end on
// the next one's first). A caller runs the passes in order:
//   FindListedRuns       every byte of the file: the runs that carry one of the check's CRC-32s and read
//                        as a profile;
//   NoteMissing          a note of the first profile not found.
// Work is bounded on any file: each byte is tried twice at the most, for a few operations (a length from six
// fields, a CRC-32 from two kept ones, a look-up); a profile is read whole at most twice (out of its
// place, then in it); and runs that carry a CRC-32 but do not read are read over as many bytes as the file
// holds, and past that never over each other.
class ProfileSearch
{
public:
    struct Profile
    {
        // Null while not found.
        std::unique_ptr<CQuarrowSaveGame> saveGame;
        std::size_t start = 0;
        std::size_t length = 0;
        // Where the profile belongs: right after the one before it (the first right after the header).
        bool inPlace = false;
    };

    // content: the file's bytes up to the check's mark; profileChecks: the CRC-32s the check lists, one a
    // profile in file order (a CRC-32 listed n times is n profiles, copies of one another). Both must
    // outlive the search. Faults go to notes, which must outlive it too.
    ProfileSearch(std::string_view content, const std::vector<std::uint32_t>& profileChecks,
                  FaultNotes& notes);
    ~ProfileSearch();
    ProfileSearch(const ProfileSearch&) = delete;
    ProfileSearch& operator=(const ProfileSearch&) = delete;

    // One pass over the bytes: where the length read at a byte gives a run whose CRC-32 the check lists
    // for a profile, the run is read as that profile: the one whose place it stands in where it carries
    // that one's CRC-32, else the first not found yet that carries it (copies of one profile share a
    // CRC-32). A run found out of its place gives way to one that carries the same CRC-32 in that profile's
    // place (a run that only matches by chance or by design cannot take a profile's place). A run that
    // carries a CRC-32 found already is a copy and is passed over, and so is one that shares bytes with a
    // profile found in its place. The pass goes past the bytes of a profile found in its place, and tries
    // its last bytes (a junction) after it only while a profile is missing. Last, of runs found out of
    // place that share bytes, the one nearest the file's start is kept.
    void FindListedRuns();
    // Notes the first of the first count profiles not found.
    void NoteMissing(std::size_t count);

    // One a CRC-32 the check lists, in file order.
    std::vector<Profile>& Profiles() { return m_profiles; }
    std::int32_t CountFound() const { return m_foundCount; }

private:
    class RunChecks;
    struct Carriers
    {
        // The profiles that carry one CRC-32, in file order, and the first of them that may still be
        // missing (those before it are found).
        std::vector<std::int32_t> profiles;
        std::size_t firstMissing = 0;
    };

    // Tries the run at offset (FindListedRuns): the end of the profile taken there in its place, else 0. The
    // first pass notes what stands in each profile's place; the second, over the bytes it went past, does
    // not look for places.
    std::size_t TryRunAt(std::size_t offset, bool firstPass);
    // Where the zero bytes from offset end, looked for as far as the longest profile reaches.
    std::size_t ZerosEnd(std::size_t offset) const;
    // Where profile index belongs from now on (the profile count: where the profiles end).
    void SetPlace(std::size_t offset, std::int32_t index);
    // The run read as profile index; null, with a note, when it does not read as long as it is stored.
    std::unique_ptr<CQuarrowSaveGame> Read(std::size_t start, std::size_t length, std::int32_t index);
    void Take(std::int32_t index, std::size_t start, std::size_t length, bool inPlace,
              std::unique_ptr<CQuarrowSaveGame> saveGame);
    // Notes what stands where profile placed belongs, when it is not that profile.
    void NotePlace(std::size_t offset, std::int32_t placed, std::size_t length, const Carriers* carriers,
                   std::int32_t taken);
    // The profile of runs (by start) with which the run at start shares more than a junction; -1 for none.
    // The runs share no more than junctions with one another.
    std::int32_t SharesWith(const std::map<std::size_t, std::int32_t>& runs, std::size_t start,
                            std::size_t length) const;
    // Drops the runs found out of place that share bytes with one in place or one nearer the file's start.
    void DropSharedRuns();

    std::string_view m_content;
    const std::vector<std::uint32_t>& m_checks;
    FaultNotes& m_notes;
    std::unique_ptr<RunChecks> m_runs;
    std::unordered_map<std::uint32_t, Carriers> m_carriers;
    // A quick refusal of CRC-32s the check does not list, by their low 16 bits.
    std::vector<bool> m_listedLow;
    std::vector<Profile> m_profiles;
    std::int32_t m_inPlaceCount = 0;
    std::int32_t m_foundCount = 0;
    // Where each profile's place starts, as far as the profiles before it are found, and the first place
    // the pass over the bytes has not reached yet.
    std::map<std::size_t, std::int32_t> m_places;
    // The profiles found in their place, by where they start.
    std::map<std::size_t, std::int32_t> m_inPlaceRuns;
    std::size_t m_scanAt = 0;
    // Where the zero bytes at the pass's byte end (ZerosEnd).
    std::size_t m_zerosEnd = 0;
    std::size_t m_nextPlace = 0;
    // The end of the last run that carried a listed CRC-32 and did not read, and the bytes such runs held.
    std::size_t m_failedReadEnd = 0;
    std::size_t m_failedReadBytes = 0;
};
