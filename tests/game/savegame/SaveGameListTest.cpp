/*
 * Tests of CSaveGameList and its profiles: the exact bytes Save writes, round trips through Load,
 * how the current index follows Add, AddCopy, Delete and Clear, and the defaults of a profile and
 * of SaveGameManager. Expected files are built by hand: a big-endian current index and profile
 * count, each profile's bytes, then the check WithCheck appends. The fixture, used here under the
 * name SaveGameList, supplies ReadFile, WriteFile and FillTwoProfiles.
 */
#include "game/savegame/SaveGameList.h"

#include "foundation/Archive.h"
#include "foundation/Crc32.h"
#include "game/savegame/ByteBufferStream.h"
#include "game/savegame/SaveGameManager.h"
#include "platform/os/ComputerName.h"
#include "platform/os/DebugOutput.h"
#include "tests/game/savegame/SavedGamesFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using SaveGameList = SavedGamesFolder;

// Gives the bytes SerializeProgress writes for a record, which the one-profile layout below
// embeds.
std::string ProgressBytes(const ProgressRecord& record)
{
    // SerializeProgress is called on a copy because the record arrives const.
    ProgressRecord copy = record;
    CByteBufferStream stream;
    {
        // The archive sits in its own scope, so it is gone before the stream's bytes are taken.
        BaseLib::CArchiveBinaryStream archive(&stream, BaseLib::CArchive::ModeSave);
        copy.SerializeProgress(archive);
    }
    return stream.GetBytes();
}

std::string BigEndian(std::uint32_t value)
{
    // Most significant byte first: 1 gives "\0\0\0\1" and 0xFFFFFFFF gives four 0xFF bytes.
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// The check the file carries after the bytes the format defines: the mark, each profile's CRC-32, the
// count, and the CRC-32 of everything before it.
std::string WithCheck(const std::string& content, const std::vector<std::string>& profiles)
{
    // With no profiles this is the content, "QCHK" and a count of 0, then the CRC-32 of all of
    // those bytes.
    std::string bytes = content + "QCHK";
    for (const std::string& profile : profiles)
    {
        bytes += BigEndian(BaseLib::Crc32(profile));
    }
    bytes += BigEndian(static_cast<std::uint32_t>(profiles.size()));
    return bytes + BigEndian(BaseLib::Crc32(bytes));
}

void ExpectSameProfiles(const CSaveGameList& actual, const CSaveGameList& expected)
{
    // An ASSERT, so a count mismatch stops the loop before it indexes past the shorter list.
    ASSERT_EQ(actual.GetCount(), expected.GetCount());
    EXPECT_EQ(actual.GetCurrentIndex(), expected.GetCurrentIndex());
    for (std::int32_t i = 0; i < expected.GetCount(); ++i)
    {
        EXPECT_EQ(actual.Get(i)->GetName(), expected.Get(i)->GetName()) << "profile " << i;
        EXPECT_EQ(actual.Get(i)->GetOptions(), expected.Get(i)->GetOptions()) << "profile " << i;
        EXPECT_EQ(actual.Get(i)->GetProgress(), expected.Get(i)->GetProgress()) << "profile " << i;
    }
}

} // namespace

TEST_F(SaveGameList, EmptyListIsEightBytesAndItsCheckAndLoadsBackEmpty)
{
    CSaveGameList list;
    ASSERT_TRUE(list.Save());
    // The header is the current index -1 as 0xFFFFFFFF, then a count of 0.
    EXPECT_EQ(ReadFile(CSaveGameList::FileName), WithCheck(std::string("\xFF\xFF\xFF\xFF\0\0\0\0", 8), {}));

    CSaveGameList loaded;
    // A profile is added first, so a count of 0 after Load shows that Load replaces the list's
    // contents.
    loaded.Add();
    ASSERT_TRUE(loaded.Load());
    EXPECT_EQ(loaded.GetCount(), 0);
    EXPECT_EQ(loaded.GetCurrentIndex(), -1);
}

TEST_F(SaveGameList, OneProfileFileHoldsNameWithoutTerminatorOptionsAndRecord)
{
    CSaveGameList list;
    CQuarrowSaveGame& profile = *list.Get(list.Add());
    profile.SetName("Ann");
    profile.GetOptions() = {0, 1, 2.5f};
    profile.GetProgress().SetTreasureGold(7);
    ASSERT_TRUE(list.Save());
    // Name length 3 and "Ann" with no terminator, then the options: two bytes, 0 and 1, and 2.5f
    // as the little-endian float bytes 00 00 20 40.
    const std::string profileBytes = std::string("\0\0\0\3Ann"
                                                 "\0\1\0\0\x20\x40",
                                                 13) +
                                     ProgressBytes(profile.GetProgress());
    // The header names profile 0 as current and counts 1 profile.
    const std::string expected = std::string("\0\0\0\0\0\0\0\1", 8) + profileBytes;
    EXPECT_EQ(ReadFile(CSaveGameList::FileName), WithCheck(expected, {profileBytes}));
    // 8 header bytes plus 13 bytes of name and options make 21; the progress record adds 4857.
    EXPECT_EQ(expected.size(), 21u + 4857u);
}

TEST_F(SaveGameList, TwoProfilesRoundTrip)
{
    CSaveGameList list;
    FillTwoProfiles(list);
    // Profile 1's progress is made to differ so that a mix-up between profiles would show in the
    // comparison.
    list.Get(1)->GetProgress().SetFigurePosition(-1.0f, 2.0f);
    ASSERT_TRUE(list.Save());

    CSaveGameList loaded;
    ASSERT_TRUE(loaded.Load());
    ExpectSameProfiles(loaded, list);
    // Writing the loaded list again must give the saved file byte for byte.
    EXPECT_EQ(loaded.WriteToBytes(), ReadFile(CSaveGameList::FileName));
}

TEST_F(SaveGameList, AddCopyDeleteAndClearKeepTheCurrentIndexValid)
{
    Platform::DebugOutputCapture trace;
    CSaveGameList list;
    EXPECT_EQ(list.GetCurrent(), nullptr);
    EXPECT_EQ(list.Add(), 0);
    list.Get(0)->SetName("first");
    list.Get(0)->GetProgress().SetPylonCount(4);
    EXPECT_EQ(list.Add(), 1);
    EXPECT_EQ(list.AddCopy(0), 2);
    EXPECT_EQ(list.GetCurrentIndex(), 2);
    EXPECT_EQ(list.GetCurrent()->GetName(), "first");
    EXPECT_EQ(list.GetCurrent()->GetProgress().GetPylonCount(), 4);
    EXPECT_TRUE(list.SetCurrentIndex(1));
    EXPECT_EQ(list.GetCurrentIndex(), 1);
    EXPECT_TRUE(list.SetCurrentIndex(2));
    // Calls within range leave no trace.
    EXPECT_EQ(trace.Text(), "");

    // Outside the list: null or nothing changes, each with a trace.
    EXPECT_EQ(list.Get(3), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);
    EXPECT_EQ(list.AddCopy(7), -1);
    list.Delete(3);
    EXPECT_FALSE(list.SetCurrentIndex(3));
    EXPECT_FALSE(list.SetCurrentIndex(-1));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.GetCurrentIndex(), 2);
    const std::string traced = trace.Text();
    // One trace line for each of the six out-of-range calls above.
    EXPECT_EQ(std::count(traced.begin(), traced.end(), '\n'), 6) << traced;

    list.Delete(2); // the last while current: the one before becomes current
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetCurrentIndex(), 1);
    list.Delete(0); // before the current one: the index still names a profile
    EXPECT_EQ(list.GetCurrentIndex(), 0);
    EXPECT_EQ(list.GetCurrent(), list.Get(0));
    list.Delete(0); // the only one
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCurrentIndex(), -1);

    list.Add();
    list.Add();
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetCurrentIndex(), -1);
}

TEST_F(SaveGameList, FileWithNoProfilesKeepsItsCurrentIndexButNamesNoProfile)
{
    // The header names profile 3 as current and counts 0 profiles.
    WriteFile(CSaveGameList::FileName, std::string("\0\0\0\3\0\0\0\0", 8));
    CSaveGameList list;
    ASSERT_TRUE(list.Load());
    // The stored index is kept as read even though it names no profile.
    EXPECT_EQ(list.GetCurrentIndex(), 3);
    EXPECT_EQ(list.GetCurrent(), nullptr);
    // The first profile added becomes current, replacing the dangling index.
    EXPECT_EQ(list.Add(), 0);
    EXPECT_EQ(list.GetCurrentIndex(), 0);
}

TEST(SaveGame, ResetGivesDefaultsAndTheComputerNameAssignCopiesAll)
{
    CQuarrowSaveGame profile;
    EXPECT_EQ(profile.GetName(), Platform::GetComputerName());
    EXPECT_EQ(profile.GetOptions(), (SaveGameOptions{1, 1, 1.1f}));
    EXPECT_EQ(profile.GetProgress(), ProgressRecord());

    CQuarrowSaveGame other;
    other.SetName("other");
    other.GetOptions() = {0, 0, 3.0f};
    other.GetProgress().SetPreviousMap(2);
    profile.Assign(other);
    EXPECT_EQ(profile.GetName(), "other");
    EXPECT_EQ(profile.GetOptions(), other.GetOptions());
    EXPECT_EQ(profile.GetProgress(), other.GetProgress());

    profile.Reset();
    EXPECT_EQ(profile.GetName(), Platform::GetComputerName());
    EXPECT_EQ(profile.GetOptions(), SaveGameOptions());
    EXPECT_EQ(profile.GetProgress(), ProgressRecord());
}

TEST(SaveGameManager, StartsEmptyAndAnswersDefaultOptionsWithoutAProfile)
{
    SaveGameManager manager;
    EXPECT_EQ(manager.GetLanguageIndex(), 0);
    EXPECT_EQ(manager.GetPlayMode(), 2);
    EXPECT_EQ(manager.GetSelectedLevel(), 0);
    EXPECT_EQ(manager.GetSaveGameList().GetCount(), 0);

    // With no profile, the options returned are not stored anywhere, so a later read gives
    // defaults again.
    manager.GetCurrentOptions().music = 0;
    EXPECT_EQ(manager.GetCurrentOptions(), SaveGameOptions())
        << "what is written with no profile is kept nowhere";

    // Once a profile exists, writes through GetCurrentOptions reach the current profile's options.
    manager.GetSaveGameList().Add();
    manager.GetCurrentOptions().cameraValue = 2.0f;
    EXPECT_EQ(manager.GetSaveGameList().GetCurrent()->GetOptions().cameraValue, 2.0f);
}
