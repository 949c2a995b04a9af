// The start-up step that reads the saved games and the profile page, in the running game with a small
// test layout of the page (data/profile/filemenuscreen.xml: bare slots and buttons over coloured panels).
// The page's tests click and type with real input events, so they run alone.
#include "framework/UIScreen.h"
#include "game/application/QuarrowApplication.h"
#include "game/application/QuarrowUI.h"
#include "game/menus/BookMenuScreen.h"
#include "game/menus/FileMenuScreen.h"
#include "game/menus/LoadSavedGamesScreen.h"
#include "game/menus/SavedGamesDamagedScreen.h"
#include "game/savegame/QuarrowSaveGame.h"
#include "game/savegame/SaveGameList.h"
#include "game/savegame/SaveGameManager.h"
#include "game/screen/ScreenFader.h"
#include "game/world/QuarrowWorld.h"
#include "platform/injection/EventInjection.h"
#include "platform/os/ComputerName.h"
#include "tests/game/harness/GameHarness.h"
#include "tests/game/harness/RecordingSoundDevice.h"
#include "ui/Window.h"
#include "ui/WindowManager.h"
#include "ui/controls/EditControl.h"
#include "ui/controls/Label.h"
#include "ui/controls/ToggleButton.h"

#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace
{

using GameTesting::GameHarness;
using GameTesting::GameSettings;
using GameTesting::RecordingSoundDevice;
using GameTesting::SoundEvent;

// Where the page leads: a screen that only stands there.
class StandInScreen : public CQuarrowUIScreen
{
public:
    StandInScreen(CQuarrowUI* ui, CQuarrowWorld* world) : CQuarrowUIScreen(ui, world) {}
    void Update() override {}
};

GameSettings ProfileSettings()
{
    GameSettings settings;
    settings.aliases = {{"interface", std::string(QUARROW_TEST_DATA_DIR) + "/profile"}};
    return settings;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> NamesOf(const CSaveGameList& list)
{
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < list.GetCount(); ++i)
    {
        names.push_back(list.Get(i)->GetName());
    }
    return names;
}

// The game's own start, as a player's runs, with the shipped layouts in the language.
GameSettings StartIn(const char* language)
{
    GameSettings settings;
    settings.startFlow = true;
    settings.language = language;
    return settings;
}

// The start-up step in the harness's working folder, reached by the game's own start: what the file holds
// decides the profiles, and every visit ends on the logo.
TEST(LoadSavedGamesTest, ReadsTheFileMakesSureOfOneProfileAndGoesOnToTheLogo)
{
    CSaveGameList two;
    two.Get(two.Add())->SetName("Ann");
    two.Get(two.Add())->SetName("Bob");
    two.SetCurrentIndex(0);
    const std::string twoProfiles = two.WriteToBytes();
    const struct
    {
        const char* what;
        const std::string* file; // null: none
        std::vector<std::string> names;
        std::int32_t current;
    } rows[] = {{"no file", nullptr, {Platform::GetComputerName()}, 0},
                {"two profiles", &twoProfiles, {"Ann", "Bob"}, 0}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        GameSettings settings = ProfileSettings();
        settings.startFlow = true;
        GameHarness game(settings);
        if (row.file != nullptr)
        {
            std::ofstream(game.Folder() / CSaveGameList::FileName, std::ios::binary) << *row.file;
        }
        ASSERT_TRUE(game.Start());
        game.AddScreen("logo", new StandInScreen(&game.UI(), &game.World()));
        // The game's own start: the language page, configured, goes on to the saved games at once.
        ASSERT_TRUE(
            game.RunUntil([&] { return game.Screens().GetCurrentScreenName() == "logo"; }, "the logo"));
        EXPECT_EQ("loadsavedgames", game.Screens().GetPreviousScreenName());
        const CSaveGameList& list = game.UI().GetSaveGameManager()->GetSaveGameList();
        EXPECT_EQ(row.names, NamesOf(list));
        EXPECT_EQ(row.current, list.GetCurrentIndex());
        EXPECT_FALSE(std::filesystem::exists(game.Folder() / "savedgames.bin.damaged"));

        // A second visit loads again: the profile made here stays, as nothing was written.
        auto* screen = static_cast<CLoadSavedGamesScreen*>(game.Screens().FindScreen("loadsavedgames"));
        ASSERT_TRUE(game.SwitchTo("loadsavedgames"));
        EXPECT_FALSE(screen->IsLoaded());
        ASSERT_TRUE(
            game.RunUntil([&] { return game.Screens().GetCurrentScreenName() == "logo"; }, "the logo again"));
        EXPECT_EQ(row.names, NamesOf(list));
    }
}

// The names of the profiles "savedgames.bin" in folder holds; null when it does not parse.
std::unique_ptr<std::vector<std::string>> NamesOnDisk(const std::filesystem::path& folder)
{
    CSaveGameList list;
    CSaveGameList::ParseFault fault;
    if (!list.ParseBytes(ReadFile(folder / CSaveGameList::FileName), "", fault))
    {
        return nullptr;
    }
    return std::make_unique<std::vector<std::string>>(NamesOf(list));
}

// Runs the game's start until the damage page waits for the player; answers the page.
CSavedGamesDamagedScreen* RunToDamagePage(GameHarness& game)
{
    auto* page = static_cast<CSavedGamesDamagedScreen*>(game.Screens().FindScreen("savedgamesdamaged"));
    EXPECT_NE(page, nullptr);
    if (page == nullptr || !game.RunUntil(
                               [&] {
                                   return game.Screens().GetCurrentScreenName() == "savedgamesdamaged" &&
                                          page->GetStates().GetCurrentStateName() == "MainMenu";
                               },
                               "the damage page"))
    {
        return nullptr;
    }
    return page;
}

UILib::CWindow* PageWindow(CSavedGamesDamagedScreen& page, const char* name)
{
    UILib::CWindow* found = page.GetPanel()->FindChildByName(BaseLib::CString(name), true);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

std::string PageText(CSavedGamesDamagedScreen& page, const char* name)
{
    auto* label = static_cast<UILib::CLabel*>(PageWindow(page, name));
    return label != nullptr ? std::string(static_cast<const char*>(label->GetText())) : std::string();
}

// Damaged saved games in the harness's working folder, through the game's own start with the shipped
// layouts in German: every profile whose own check holds is kept wherever the damage lies, the kept
// profiles are on disk while the page after the language tells how many they are, how many were lost,
// whether they were proved by their checks or read before the damage where no whole check proved them, and
// where the file went, and the page waits for its one button before the start goes on with exactly them.
TEST(SavedGamesDamagedTest, TheNextPageTellsWhatWasKeptWhichIsOnDiskAndWaitsForItsButton)
{
    CSaveGameList three;
    three.Get(three.Add())->SetName("Ann");
    three.Get(three.Add())->SetName("Bob");
    three.Get(three.Add())->SetName("Cid");
    three.Get(1)->GetProgress().SetTreasureGold(40);
    const std::string good = three.WriteToBytes();
    const std::size_t profileSize = 4 + 3 + 6 + 4857;
    const std::size_t second = 8 + profileSize; // where Bob's profile starts
    const auto changed = [&good](std::size_t offset) {
        std::string bytes = good;
        bytes[offset] = static_cast<char>(bytes[offset] ^ 4);
        return bytes;
    };
    std::string checkFails = good;
    checkFails.back() = static_cast<char>(checkFails.back() ^ 1);
    const std::size_t check = 8 + 3 * profileSize; // where the check starts
    // Zeros over the third profile's counters and the check: without the check, the third profile is
    // followed by zeros, not by the end.
    std::string zeroedTail = good;
    zeroedTail.replace(check - 20, good.size() - (check - 20), good.size() - (check - 20), '\0');
    // A file without a check whose header counts 259 profiles.
    std::string countDamaged = good.substr(0, check);
    countDamaged.replace(4, 4, std::string("\0\0\x01\x03", 4));
    const std::string copyInFront =
        good.substr(0, 8) + good.substr(8 + 2 * profileSize, profileSize) + good.substr(8);
    // Zeros from inside the third profile over the check's mark and its CRC-32s, its count and the file's
    // CRC-32 left: the third profile is damaged, the first two are proved by the profile after each.
    std::string zeroedMark = good;
    zeroedMark.replace(check - 300, good.size() - 8 - (check - 300), good.size() - 8 - (check - 300), '\0');
    std::string markChanged = good;
    markChanged[check + 1] = 'B';
    // Cut inside the check, after the first CRC-32: the second and third profiles stand before the cut.
    const std::string cutInTheCheck = good.substr(0, check + 8);
    // Zeros over the second profile's CRC-32 and the check's count: only the CRC-32s prove profiles, and
    // no whole source counts them.
    std::string countAndCrcZeroed = good;
    countAndCrcZeroed.replace(check + 8, 4, std::string(4, '\0'));
    countAndCrcZeroed.replace(good.size() - 8, 4, std::string(4, '\0'));
    countAndCrcZeroed.replace(4, 4, std::string("\0\0\0\x07", 4));
    const std::string computer = Platform::GetComputerName();
    const struct
    {
        const char* what;
        std::string bytes;
        std::vector<std::string> names; // the profiles after the start, and on disk
        const char* kept;               // as the page shows them
        const char* lost;               // null: the page says how many is not known (the file does not say)
        bool checked; // each kept proved by its own check: the page says so, else "read before the damage"
    } rows[] = {
        {"a byte of the first profile's name changed", changed(8 + 5), {"Bob", "Cid"}, "2", "1", true},
        {"a byte inside the first profile changed", changed(300), {"Bob", "Cid"}, "2", "1", true},
        {"a byte inside the second profile changed", changed(second + 4000), {"Ann", "Cid"}, "2", "1", true},
        {"a byte inside the third profile changed",
         changed(8 + 2 * profileSize + 2000),
         {"Ann", "Bob"},
         "2",
         "1",
         true},
        {"the first profile's name length changed", changed(8 + 3), {"Bob", "Cid"}, "2", "1", true},
        {"the second profile's map 1 level count changed",
         changed(second + 3 + 22 + 1605 + 3),
         {"Ann", "Cid"},
         "2",
         "1",
         true},
        {"cut at the second profile's start", good.substr(0, second), {"Ann"}, "1", nullptr, false},
        {"cut inside the second profile", good.substr(0, second + 100), {"Ann"}, "1", nullptr, false},
        {"cut inside the first profile", good.substr(0, 40), {computer}, "0", nullptr, false},
        {"cut inside the third profile", good.substr(0, check - 100), {"Ann", "Bob"}, "2", "1", false},
        {"the file's check fails", checkFails, {"Ann", "Bob", "Cid"}, "3", "0", true},
        {"zeros over the third profile's counters and the check",
         zeroedTail,
         {"Ann", "Bob"},
         "2",
         "1",
         false},
        {"the header counts 259 and there is no check",
         countDamaged,
         {"Ann", "Bob", "Cid"},
         "3",
         nullptr,
         false},
        {"a copy of the third profile before the first", copyInFront, {"Ann", "Bob", "Cid"}, "3", "0", true},
        {"zeros from inside the third profile over the check's mark, 8 bytes before the end",
         zeroedMark,
         {"Ann", "Bob"},
         "2",
         "1",
         false},
        {"a byte of the check's mark changed", markChanged, {"Ann", "Bob", "Cid"}, "3", "0", true},
        {"cut inside the check", cutInTheCheck, {"Ann", "Bob", "Cid"}, "3", "0", false},
        {"the second CRC-32, the check's count and the header's count damaged",
         countAndCrcZeroed,
         {"Ann", "Cid"},
         "2",
         nullptr,
         true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        GameHarness game(StartIn("german"));
        std::ofstream(game.Folder() / CSaveGameList::FileName, std::ios::binary) << row.bytes;
        ASSERT_TRUE(game.Start());
        game.AddScreen("logo", new StandInScreen(&game.UI(), &game.World()));
        game.FocusWindow();
        CSavedGamesDamagedScreen* page = RunToDamagePage(game);
        ASSERT_NE(page, nullptr);
        // What the page promises is on disk already, whatever the player does next.
        const auto onDisk = NamesOnDisk(game.Folder());
        ASSERT_NE(onDisk, nullptr);
        EXPECT_EQ(*onDisk, row.names);
        EXPECT_EQ(PageText(*page, "keptlabel"), row.kept);
        if (row.lost != nullptr)
        {
            EXPECT_EQ(PageText(*page, "lostlabel"), row.lost);
        }
        for (const char* shown : {"keptcaption", "keptlabel", "movedlabel"})
        {
            EXPECT_TRUE(PageWindow(*page, shown)->IsVisible()) << shown;
        }
        for (const char* counted : {"lostcaption", "lostlabel"})
        {
            EXPECT_EQ(PageWindow(*page, counted)->IsVisible(), row.lost != nullptr) << counted;
        }
        EXPECT_EQ(PageWindow(*page, "lostunknowntext")->IsVisible(), row.lost == nullptr);
        EXPECT_EQ(PageText(*page, "lostunknowntext"),
                  "Wie viele Profile sich nicht finden oder lesen ließen, ist nicht bekannt.");
        EXPECT_EQ(PageWindow(*page, "damagedtext")->IsVisible(), row.checked);
        EXPECT_EQ(PageWindow(*page, "uncheckedtext")->IsVisible(), !row.checked);
        for (const char* hidden : {"notmovedlabel", "notkeptlabel", "unreadabletext", "unwritabletext",
                                   "writtenlabel", "writtenpathlabel"})
        {
            EXPECT_FALSE(PageWindow(*page, hidden)->IsVisible()) << hidden;
        }
        EXPECT_EQ(PageText(*page, row.checked ? "damagedtext" : "uncheckedtext"),
                  row.checked ? "Die Spielstände waren beschädigt. Jedes Profil, das seine eigene Prüfsumme "
                                "als vollständig erwies, wurde behalten."
                              : "Die Spielstände waren beschädigt. Ohne vollständige Prüfsumme wurden die "
                                "Profile behalten, die vor der Beschädigung vollständig gelesen wurden.");
        std::string path = PageText(*page, "pathlabel");
        std::erase(path, '\n');
        const std::filesystem::path damaged =
            std::filesystem::canonical(game.Folder()) / "savedgames.bin.damaged";
        EXPECT_EQ(path, damaged.string());
        EXPECT_EQ(ReadFile(damaged), row.bytes) << "the damaged file is kept whole";
        EXPECT_EQ(PageText(*page, "movedlabel"), "Die beschädigte Datei wurde für dich aufbewahrt als:");

        // The page waits for the player; its one button goes on.
        ASSERT_TRUE(game.RunFrames(50));
        EXPECT_EQ(game.Screens().GetCurrentScreenName(), "savedgamesdamaged");
        ASSERT_TRUE(game.Click(game.CentreOf(*PageWindow(*page, "okbutton"))));
        ASSERT_TRUE(
            game.RunUntil([&] { return game.Screens().GetCurrentScreenName() == "logo"; }, "the logo"));
        const CSaveGameList& list = game.UI().GetSaveGameManager()->GetSaveGameList();
        EXPECT_EQ(NamesOf(list), row.names);
        EXPECT_EQ(list.GetLoadDamage(), nullptr);
        if (HasFailure())
        {
            break;
        }
    }
}

// Saved games the game cannot read or cannot write, in the player's language (French here): the page's
// variant says so and where, the entry in the folder stays exactly as it was, and nothing is written
// over it. A file the player may not read is read, when the tests run as root, with the file system
// rights of an ordinary user (the game's thread alone), as root reads whatever the mode says; a link
// that points at itself is a file nobody can open. A save that cannot be written is made with a file
// size limit, which holds for root as well: the game's own start keeps it from ending the process (the
// test leaves the signal of the limit as it comes), so the write fails as on a full disk, leaves no
// temporary file, and the page says so.
TEST(SavedGamesDamagedTest, SavedGamesThatCannotBeReadOrWrittenAreToldAndLeftAsTheyAre)
{
    namespace fs = std::filesystem;
    CSaveGameList two;
    two.Get(two.Add())->SetName("Ann");
    two.Get(two.Add())->SetName("Bob");
    const std::string good = two.WriteToBytes();
    enum class Entry
    {
        Folder,
        LinkToItself,
        UnreadableMode,
        FileTooLargeToWrite,
    };
    const struct
    {
        const char* what;
        Entry entry;
        const char* text; // the variant's text shown
    } rows[] = {
        {"a folder", Entry::Folder, "unreadabletext"},
        {"a link to itself", Entry::LinkToItself, "unreadabletext"},
        {"a file without read permission", Entry::UnreadableMode, "unreadabletext"},
        {"a file that cannot be written", Entry::FileTooLargeToWrite, "unwritabletext"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        GameHarness game(StartIn("french"));
        const fs::path entry = game.Folder() / CSaveGameList::FileName;
        switch (row.entry)
        {
        case Entry::Folder:
            fs::create_directory(entry);
            std::ofstream(entry / "inside", std::ios::binary) << "kept";
            break;
        case Entry::LinkToItself:
            fs::create_symlink(CSaveGameList::FileName, entry);
            break;
        case Entry::UnreadableMode:
            std::ofstream(entry, std::ios::binary) << good;
            fs::permissions(entry, fs::perms::none);
            // An ordinary user may enter the folder, but not read the file.
            fs::permissions(game.Folder(), fs::perms::owner_all | fs::perms::group_read |
                                               fs::perms::group_exec | fs::perms::others_read |
                                               fs::perms::others_exec);
            break;
        case Entry::FileTooLargeToWrite:
            // A list larger than the limit below: the start's save of it fails as on a full disk.
            {
                CSaveGameList many;
                for (int i = 0; i < 8; ++i)
                {
                    many.Add();
                }
                std::ofstream(entry, std::ios::binary) << many.WriteToBytes();
            }
            break;
        }
        const auto entryState = [&] {
            std::error_code error;
            return std::make_tuple(
                fs::symlink_status(entry, error).type(),
                fs::is_symlink(entry, error) ? fs::read_symlink(entry, error).string() : std::string(),
                row.entry == Entry::Folder ? ReadFile(entry / "inside") : std::string(),
                row.entry == Entry::Folder || row.entry == Entry::LinkToItself ? std::string()
                                                                               : ReadFile(entry));
        };
        const auto before = entryState();
        if (row.entry == Entry::FileTooLargeToWrite)
        {
            // As the game is started: an earlier game of this process set its own disposition.
            std::signal(SIGXFSZ, SIG_DFL);
        }
        ASSERT_TRUE(game.Start());
        game.AddScreen("logo", new StandInScreen(&game.UI(), &game.World()));
        game.FocusWindow();

        rlimit limit = {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit saved = limit;
        if (row.entry == Entry::FileTooLargeToWrite)
        {
            limit.rlim_cur = 4096;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        }
        const bool asUser = row.entry == Entry::UnreadableMode && ::geteuid() == 0;
        if (asUser)
        {
            ::setfsuid(65534);
            ASSERT_EQ(::setfsuid(65534), 65534) << "the file system user cannot be changed";
        }
        CSavedGamesDamagedScreen* page = RunToDamagePage(game);
        ::setrlimit(RLIMIT_FSIZE, &saved);
        if (asUser)
        {
            ::setfsuid(0);
        }
        ASSERT_NE(page, nullptr);

        EXPECT_TRUE(PageWindow(*page, row.text)->IsVisible());
        EXPECT_TRUE(PageWindow(*page, "wherelabel")->IsVisible());
        // A file that could not be read stays, so no save may go there: progress is not kept. A save that
        // failed says so in its own text.
        const bool unread = row.entry != Entry::FileTooLargeToWrite;
        EXPECT_EQ(PageWindow(*page, "notkeptlabel")->IsVisible(), unread);
        for (const char* hidden :
             {"damagedtext", "uncheckedtext", "keptcaption", "keptlabel", "lostcaption", "lostlabel",
              "lostunknowntext", "movedlabel", "notmovedlabel", "writtenlabel", "writtenpathlabel"})
        {
            EXPECT_FALSE(PageWindow(*page, hidden)->IsVisible()) << hidden;
        }
        const std::string texts[] = {PageText(*page, "unreadabletext"), PageText(*page, "unwritabletext"),
                                     PageText(*page, "notkeptlabel")};
        EXPECT_EQ(texts[0], "Les parties sauvegardées n'ont pas pu être lues. Elles restent telles quelles.");
        EXPECT_EQ(texts[1],
                  "Les parties sauvegardées ne peuvent pas être écrites. Ta progression ne sera pas "
                  "gardée tant que ce n'est pas réparé.");
        EXPECT_EQ(texts[2],
                  "Les parties sauvegardées ne peuvent pas être écrites\u00a0: ta progression ne sera "
                  "pas gardée tant que ce n'est pas réparé.");
        // No temporary file of a write that failed is left beside the file.
        for (const auto& inFolder : fs::directory_iterator(game.Folder()))
        {
            const std::string name = inFolder.path().filename().string();
            EXPECT_FALSE(name.starts_with(std::string(CSaveGameList::FileName) + ".")) << name;
        }
        std::string path = PageText(*page, "pathlabel");
        std::erase(path, '\n');
        EXPECT_EQ(path, (fs::canonical(game.Folder()) / CSaveGameList::FileName).string());

        ASSERT_TRUE(game.Click(game.CentreOf(*PageWindow(*page, "okbutton"))));
        ASSERT_TRUE(
            game.RunUntil([&] { return game.Screens().GetCurrentScreenName() == "logo"; }, "the logo"));
        // The game goes on with the profiles read, or a fresh one; a file it could not read it never
        // writes over.
        CSaveGameList& list = game.UI().GetSaveGameManager()->GetSaveGameList();
        const bool read = row.entry == Entry::FileTooLargeToWrite;
        EXPECT_EQ(NamesOf(list), std::vector<std::string>(read ? 8 : 1, Platform::GetComputerName()));
        if (!read)
        {
            EXPECT_FALSE(list.Save());
        }
        EXPECT_EQ(entryState(), before);
        std::error_code error;
        EXPECT_FALSE(fs::exists(game.Folder() / "savedgames.bin.damaged", error));
        if (HasFailure())
        {
            break;
        }
    }
}

// Saved games read from the working folder and written to the player's data folder, because the working
// folder cannot take a file (when the tests run as root, the game's thread has the file system rights of
// an ordinary user while the start reads and writes them), in Spanish: the page names the place they go
// to from now on, and says that progress is not kept only when the data folder cannot take them either.
TEST(SavedGamesDamagedTest, SavedGamesWrittenElsewhereThanTheyWereReadNameThePlaceTheyGoTo)
{
    namespace fs = std::filesystem;
    CSaveGameList three;
    three.Get(three.Add())->SetName("Ann");
    three.Get(three.Add())->SetName("Bob");
    three.Get(three.Add())->SetName("Cid");
    std::string damaged = three.WriteToBytes();
    damaged[8 + 3] = static_cast<char>(damaged[8 + 3] ^ 4); // Ann's name length
    const std::string computer = Platform::GetComputerName();
    // The data folder comes from HOME alone, which the harness sets.
    const std::string variables[] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME"};
    std::vector<std::pair<std::string, std::string>> restore;
    for (const std::string& variable : variables)
    {
        if (const char* value = std::getenv(variable.c_str()))
        {
            restore.emplace_back(variable, value);
            ::unsetenv(variable.c_str());
        }
    }
    const struct
    {
        const char* what;
        bool readable;
        bool homeTakesThem;
        const char* text;               // the left page's text shown
        std::vector<std::string> names; // the profiles after the start, and in the data folder
    } rows[] = {
        {"a damaged file, the data folder takes the profiles kept",
         true,
         true,
         "damagedtext",
         {"Bob", "Cid"}},
        {"a file that cannot be read, the data folder takes a new one",
         false,
         true,
         "unreadabletext",
         {computer}},
        {"a damaged file, no folder takes the profiles kept", true, false, "damagedtext", {"Bob", "Cid"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        GameHarness game(StartIn("spanish"));
        const fs::path file = game.Folder() / CSaveGameList::FileName;
        std::ofstream(file, std::ios::binary) << damaged;
        if (!row.readable)
        {
            fs::permissions(file, fs::perms::none);
        }
        fs::permissions(game.Folder() / "home", row.homeTakesThem
                                                    ? fs::perms::all
                                                    : fs::perms::owner_read | fs::perms::owner_exec |
                                                          fs::perms::others_read | fs::perms::others_exec);
        ASSERT_TRUE(game.Start());
        game.AddScreen("logo", new StandInScreen(&game.UI(), &game.World()));
        game.FocusWindow();
        const bool asUser = ::geteuid() == 0;
        const auto folderMode = fs::status(game.Folder()).permissions();
        if (asUser)
        {
            ::setfsuid(65534);
            ASSERT_EQ(::setfsuid(65534), 65534) << "the file system user cannot be changed";
        }
        else
        {
            fs::permissions(game.Folder(), fs::perms::owner_read | fs::perms::owner_exec);
        }
        CSavedGamesDamagedScreen* page = RunToDamagePage(game);
        if (asUser)
        {
            ::setfsuid(0);
        }
        fs::permissions(game.Folder(), folderMode);
        ASSERT_NE(page, nullptr);

        const fs::path dataFile = game.Folder() / "home/.local/share/quarrow" / CSaveGameList::FileName;
        EXPECT_TRUE(PageWindow(*page, row.text)->IsVisible());
        EXPECT_EQ(PageWindow(*page, "notmovedlabel")->IsVisible(), row.readable);
        EXPECT_EQ(PageWindow(*page, "wherelabel")->IsVisible(), !row.readable);
        EXPECT_EQ(PageWindow(*page, "writtenlabel")->IsVisible(), row.homeTakesThem);
        EXPECT_EQ(PageWindow(*page, "writtenpathlabel")->IsVisible(), row.homeTakesThem);
        EXPECT_EQ(PageWindow(*page, "notkeptlabel")->IsVisible(), !row.homeTakesThem);
        EXPECT_EQ(PageText(*page, "writtenlabel"), "A partir de ahora tu progreso se guarda aquí:");
        std::string path = PageText(*page, "pathlabel");
        std::erase(path, '\n');
        EXPECT_EQ(path, (fs::canonical(game.Folder()) / CSaveGameList::FileName).string());
        std::string written = PageText(*page, "writtenpathlabel");
        std::erase(written, '\n');
        EXPECT_EQ(written, row.homeTakesThem ? dataFile.string() : std::string());
        if (row.homeTakesThem)
        {
            const auto inData = NamesOnDisk(dataFile.parent_path());
            ASSERT_NE(inData, nullptr);
            EXPECT_EQ(*inData, row.names);
        }
        else
        {
            EXPECT_FALSE(fs::exists(dataFile));
        }
        // The file read stays as it was, where it was.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(ReadFile(file), damaged);
        EXPECT_EQ(NamesOf(game.UI().GetSaveGameManager()->GetSaveGameList()), row.names);
        if (HasFailure())
        {
            break;
        }
    }
    for (const auto& [variable, value] : restore)
    {
        ::setenv(variable.c_str(), value.c_str(), 1);
    }
}

// A save that fails during play is told once, by a line on the next page of the book the player sees,
// in their language; saves that fail again do not tell it again, and one that fails after a save went
// through does.
TEST(SavedGamesDamagedTest, ASaveThatFailsLaterIsToldOnceOnTheNextPage)
{
    GameHarness game;
    ASSERT_TRUE(game.Start());
    game.AddProfile("Ann");
    CSaveGameList& list = game.UI().GetSaveGameManager()->GetSaveGameList();
    const std::filesystem::path file = game.Folder() / CSaveGameList::FileName;
    // A file this list has not read stands in the way: no save writes over it.
    std::ofstream(file, std::ios::binary) << "another's";
    const auto lineOn = [&](const char* screen) -> UILib::CWindow* {
        auto* page = static_cast<CBookMenuScreen*>(game.Screens().FindScreen(screen));
        // The page's state changes in its first frame: until then it says where its last visit ended. Its
        // panel shows once the book has turned to it.
        if (!game.SwitchTo(screen) || !game.RunFrames(1) ||
            !game.RunUntil(
                [&] {
                    return page->GetStates().GetCurrentStateName() == "MainMenu" &&
                           page->GetPanel()->IsVisible();
                },
                screen))
        {
            ADD_FAILURE() << screen;
            return nullptr;
        }
        return page->GetPanel()->FindChildByName(BaseLib::CString("savefailedline"), true);
    };
    const std::string text = "Your progress could not be saved and will not be kept until this is fixed.";

    EXPECT_FALSE(list.Save());
    UILib::CWindow* line = lineOn("mainmenu");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->IsVisible());
    EXPECT_EQ(std::string(static_cast<const char*>(static_cast<UILib::CLabel*>(line)->GetText())), text);
    EXPECT_FALSE(list.Save());
    line = lineOn("options");
    EXPECT_TRUE(line == nullptr || !line->IsVisible()) << "told once";
    line = lineOn("mainmenu");
    EXPECT_FALSE(line->IsVisible());
    EXPECT_EQ(ReadFile(file), "another's");

    std::filesystem::remove(file);
    EXPECT_TRUE(list.Save());
    EXPECT_EQ(list.GetSaveFault(), nullptr);
    // The file the list wrote is now a folder (as if the player made one there): the write fails.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_FALSE(list.Save());
    line = lineOn("options");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->IsVisible()) << "a new failure after a save went through is told again";
    std::filesystem::remove(file);
}

class FileMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        game = std::make_unique<GameHarness>(ProfileSettings());
        ASSERT_TRUE(game->Start());
        sound = &RecordingSoundDevice::Install();
        game->AddScreen("mainmenu", new StandInScreen(&game->UI(), &game->World()));
        game->FocusWindow();
    }
    void TearDown() override
    {
        game.reset();
        RecordingSoundDevice::Uninstall();
    }

    CFileMenuScreen& Page() { return *static_cast<CFileMenuScreen*>(game->Screens().FindScreen("filemenu")); }
    CSaveGameList& Profiles() { return game->UI().GetSaveGameManager()->GetSaveGameList(); }
    void AddProfiles(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
        {
            game->AddProfile(name);
        }
    }
    // Switches to the page and waits until it takes the player's input.
    ::testing::AssertionResult Open()
    {
        if (!game->SwitchTo("filemenu"))
        {
            return ::testing::AssertionFailure() << "no screen filemenu";
        }
        return game->RunUntil([&] { return Page().GetStates().GetCurrentStateName() == "MainMenu"; },
                              "the page");
    }
    UILib::CWindow& Window(const std::string& name)
    {
        UILib::CWindow* window = Page().GetPanel()->FindChildByName(BaseLib::CString(name.c_str()), true);
        EXPECT_NE(nullptr, window) << name;
        return *window;
    }
    UILib::CToggleButton& Slot(int number)
    {
        return static_cast<UILib::CToggleButton&>(Window("profile" + std::to_string(number)));
    }
    std::string NameShown(int number)
    {
        return static_cast<const char*>(
            static_cast<UILib::CLabel*>(Slot(number).FindChildByName(BaseLib::CString("label"), false))
                ->GetText());
    }
    bool Visible(const std::string& name) { return Window(name).IsVisible(); }
    bool Enabled(const std::string& name) { return !Window(name).IsDisabled(); }
    ::testing::AssertionResult ClickOn(const std::string& name)
    {
        return game->Click(game->CentreOf(Window(name)));
    }
    // Each character as a key press with the text the system types for it.
    ::testing::AssertionResult Type(const std::string& text)
    {
        for (const char c : text)
        {
            const std::string key = c == ' '   ? std::string("Space")
                                    : c == '!' ? std::string("1")
                                               : std::string(1, static_cast<char>(std::toupper(c)));
            if (!game->KeyDown(key) || !Platform::InjectText(game->Window(), std::string(1, c).c_str()))
            {
                return ::testing::AssertionFailure() << "the key " << key << " was refused";
            }
            if (::testing::AssertionResult run = game->RunFrames(1); !run)
            {
                return run;
            }
            if (!game->KeyUp(key))
            {
                return ::testing::AssertionFailure() << "the key " << key << " was refused on release";
            }
            if (::testing::AssertionResult run = game->RunFrames(1); !run)
            {
                return run;
            }
        }
        return ::testing::AssertionSuccess();
    }
    std::string EditText() { return static_cast<const char*>(Page().GetNameEdit()->GetText()); }

    std::unique_ptr<GameHarness> game;
    RecordingSoundDevice* sound = nullptr;
};

// Star totals at the counters' limits: the most a file may hold, and what play can raise in memory
// beyond it, show as the total held to the 32-bit range.
TEST_F(FileMenuTest, StarTotalsAtTheLimitsShowWithoutOverflow)
{
    Profiles().Clear();
    CQuarrowSaveGame& most = game->AddProfile("Most");
    most.GetProgress().SetTreasureGold(ProgressRecord::MaxCounter);
    most.GetProgress().GetMapProgress(1).GetLevelRecord(0).RaiseRating(3);
    CQuarrowSaveGame& beyond = game->AddProfile("Beyond");
    beyond.GetProgress().SetTreasureGold(std::numeric_limits<std::int32_t>::max());
    beyond.GetProgress().GetMapProgress(2).GetLevelRecord(5).RaiseRating(2);
    ASSERT_TRUE(Open());
    EXPECT_STREQ("1000003", static_cast<UILib::CLabel&>(Window("profile1_goldlabel")).GetText());
    EXPECT_STREQ("2147483647", static_cast<UILib::CLabel&>(Window("profile2_goldlabel")).GetText());
}

// Which slots show and which buttons act, for lists of one, three, seven and nine profiles.
TEST_F(FileMenuTest, SlotsAndButtonsFollowTheProfiles)
{
    const struct
    {
        int count;
        std::int32_t current;
        bool canAdd;    // new and copy
        bool canDelete; // delete
        bool canRename;
    } rows[] = {{1, 0, true, false, true},
                {3, 1, true, true, true},
                {7, 6, false, true, true},
                // More than the page holds (from a file): the first seven show, none as current.
                {9, 8, false, true, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.count);
        Profiles().Clear();
        for (int i = 0; i < row.count; ++i)
        {
            game->AddProfile("P" + std::to_string(i)).GetProgress().SetTreasureGold(10 * i + 1);
        }
        Profiles().SetCurrentIndex(row.current);
        ASSERT_TRUE(Open());
        for (int slot = 1; slot <= CFileMenuScreen::SlotCount; ++slot)
        {
            SCOPED_TRACE(slot);
            const bool used = slot <= row.count;
            const bool current = slot - 1 == row.current;
            const std::string prefix = "profile" + std::to_string(slot);
            EXPECT_EQ(used, Slot(slot).IsVisible());
            EXPECT_EQ(used, Visible(prefix + "_coin"));
            EXPECT_EQ(used, Visible(prefix + "_goldlabel"));
            EXPECT_EQ(current, Visible(prefix + "_flag"));
            EXPECT_EQ(current, Slot(slot).GetState());
            if (used)
            {
                EXPECT_EQ("P" + std::to_string(slot - 1), NameShown(slot));
                EXPECT_STREQ(std::to_string(10 * (slot - 1) + 1).c_str(),
                             static_cast<UILib::CLabel&>(Window(prefix + "_goldlabel")).GetText());
            }
        }
        EXPECT_EQ(row.canAdd, Enabled("newbutton"));
        EXPECT_EQ(row.canAdd, Enabled("copybutton"));
        EXPECT_EQ(row.canDelete, Enabled("deletebutton"));
        EXPECT_EQ(row.canRename, Enabled("renamebutton"));
        // A disabled button does nothing.
        const std::int32_t count = Profiles().GetCount();
        if (!row.canAdd)
        {
            ASSERT_TRUE(ClickOn("newbutton"));
            ASSERT_TRUE(ClickOn("copybutton"));
            EXPECT_EQ(count, Profiles().GetCount());
        }
    }

    // A slot pressed becomes current with the activate sound.
    sound->ClearLog();
    ASSERT_TRUE(ClickOn("profile3"));
    EXPECT_EQ(2, Profiles().GetCurrentIndex());
    EXPECT_TRUE(Slot(3).GetState());
    EXPECT_FALSE(Slot(1).GetState());
    EXPECT_TRUE(Visible("profile3_flag"));
    EXPECT_TRUE(Enabled("renamebutton"));
    EXPECT_EQ(1u, sound->Count(SoundEvent::Play, "sound>menuactivate.wav"));
    // Pressing the current slot again keeps it current and pressed.
    ASSERT_TRUE(ClickOn("profile3"));
    EXPECT_EQ(2, Profiles().GetCurrentIndex());
    EXPECT_TRUE(Slot(3).GetState());
}

TEST_F(FileMenuTest, CopyAndNewAddAProfileAndNewStartsItsRename)
{
    AddProfiles({"Ann", "Bob"});
    Profiles().GetCurrent()->GetProgress().SetTreasureGold(42);
    ASSERT_TRUE(Open());
    ASSERT_TRUE(ClickOn("copybutton"));
    ASSERT_EQ(3, Profiles().GetCount());
    EXPECT_EQ(2, Profiles().GetCurrentIndex());
    EXPECT_EQ("Bob", NameShown(3));
    EXPECT_EQ(42, Profiles().Get(2)->GetProgress().GetTreasureGold());
    EXPECT_FALSE(Page().IsRenaming());

    ASSERT_TRUE(ClickOn("newbutton"));
    ASSERT_EQ(4, Profiles().GetCount());
    EXPECT_EQ(3, Profiles().GetCurrentIndex());
    EXPECT_EQ(0, Profiles().Get(3)->GetProgress().GetTreasureGold());
    ASSERT_TRUE(Page().IsRenaming());
    EXPECT_EQ(Platform::GetComputerName(), EditText());
    for (const char* button : {"newbutton", "copybutton", "deletebutton", "renamebutton"})
    {
        EXPECT_FALSE(Enabled(button)) << button;
    }
    EXPECT_TRUE(Enabled("backbutton"));
    // The field lies over the new slot's name and has the keyboard.
    UILib::CEditControl& edit = *Page().GetNameEdit();
    const UILib::CWindow& name = *Slot(4).FindChildByName(BaseLib::CString("label"), false);
    EXPECT_EQ(name.GetScreenPosition().x, edit.GetScreenPosition().x);
    EXPECT_EQ(name.GetScreenPosition().y, edit.GetScreenPosition().y);
    EXPECT_EQ(name.GetSize().cx, edit.GetSize().cx);
    EXPECT_EQ(edit.GetHandle(), UILib::CWindowManager::GetInstance()->GetFocus());
    EXPECT_EQ(CFileMenuScreen::NameLimit, edit.GetTextLimit());
    EXPECT_FALSE(edit.GetFrame());

    ASSERT_TRUE(game->PressKey("Backspace"));
    ASSERT_TRUE(Type("Cy"));
    ASSERT_TRUE(game->PressKey("Return"));
    EXPECT_FALSE(Page().IsRenaming());
    EXPECT_EQ(Platform::GetComputerName().substr(0, Platform::GetComputerName().size() - 1) + "Cy",
              Profiles().Get(3)->GetName());
    EXPECT_EQ(Profiles().Get(3)->GetName(), NameShown(4));
    EXPECT_EQ(0, Page().GetNameEdit()->GetParentHandle());
    EXPECT_TRUE(Enabled("renamebutton"));
}

// The confirmation is modal: nothing else on the page takes a click while it shows. No deletes nothing,
// yes deletes the current profile.
TEST_F(FileMenuTest, DeleteAsksFirstAndOnlyYesDeletes)
{
    AddProfiles({"Ann", "Bob", "Cy"});
    Profiles().SetCurrentIndex(1);
    ASSERT_TRUE(Open());
    UILib::CWindowManager& windows = *UILib::CWindowManager::GetInstance();
    for (const bool yes : {false, true})
    {
        SCOPED_TRACE(yes ? "yes" : "no");
        ASSERT_TRUE(ClickOn("deletebutton"));
        EXPECT_TRUE(Visible("confirmdialog"));
        EXPECT_TRUE(Visible("darkeningpanel"));
        EXPECT_EQ(&Window("confirmdialog"), windows.GetTopModalWindow());
        ASSERT_TRUE(ClickOn("newbutton"));
        ASSERT_TRUE(ClickOn("profile1"));
        EXPECT_EQ(3, Profiles().GetCount());
        EXPECT_EQ(1, Profiles().GetCurrentIndex());
        ASSERT_TRUE(ClickOn(yes ? "yesbutton" : "nobutton"));
        EXPECT_FALSE(Visible("confirmdialog"));
        EXPECT_FALSE(Visible("darkeningpanel"));
        EXPECT_EQ(nullptr, windows.GetTopModalWindow());
    }
    EXPECT_EQ((std::vector<std::string>{"Ann", "Cy"}), NamesOf(Profiles()));
    EXPECT_EQ(1, Profiles().GetCurrentIndex());
    EXPECT_FALSE(Slot(3).IsVisible());
    EXPECT_EQ("Cy", NameShown(2));
    // The page works again.
    ASSERT_TRUE(ClickOn("profile1"));
    EXPECT_EQ(0, Profiles().GetCurrentIndex());

    // Leaving with the confirmation open leaves no modal window behind.
    ASSERT_TRUE(ClickOn("deletebutton"));
    ASSERT_TRUE(game->SwitchTo("mainmenu"));
    EXPECT_EQ(nullptr, windows.GetTopModalWindow());
}

TEST_F(FileMenuTest, RenameTakesFourteenCharactersAndAnEmptyNameIsTheComputers)
{
    AddProfiles({"Ann"});
    ASSERT_TRUE(Open());
    ASSERT_TRUE(ClickOn("renamebutton"));
    ASSERT_TRUE(Page().IsRenaming());
    EXPECT_EQ("Ann", EditText());
    EXPECT_EQ(3, Page().GetNameEdit()->GetModel().GetCursor());
    ASSERT_TRUE(Type("bcdefghijkl"));
    EXPECT_EQ("Annbcdefghijkl", EditText());
    // The fifteenth character changes nothing.
    ASSERT_TRUE(Type("z"));
    EXPECT_EQ("Annbcdefghijkl", EditText());
    ASSERT_TRUE(game->PressKey("Return"));
    EXPECT_EQ("Annbcdefghijkl", Profiles().Get(0)->GetName());

    ASSERT_TRUE(ClickOn("renamebutton"));
    for (int i = 0; i < 14; ++i)
    {
        ASSERT_TRUE(game->PressKey("Backspace"));
    }
    EXPECT_EQ("", EditText());
    ASSERT_TRUE(game->PressKey("Return"));
    EXPECT_EQ(Platform::GetComputerName(), Profiles().Get(0)->GetName());
    EXPECT_EQ(Platform::GetComputerName(), NameShown(1));
}

// The rename names the profile it began on, however the player ends it: by pressing another slot (with or
// without a change), by typing a name with spaces and Enter (which presses no slot), by Escape (the page
// stays until the next Escape).
TEST_F(FileMenuTest, ARenameNamesTheProfileItBeganOn)
{
    AddProfiles({"Ann", "Bob", "Cy"});
    Profiles().SetCurrentIndex(1);
    ASSERT_TRUE(Open());
    ASSERT_TRUE(ClickOn("renamebutton"));
    ASSERT_TRUE(Type("x"));
    ASSERT_TRUE(ClickOn("profile1"));
    EXPECT_FALSE(Page().IsRenaming());
    EXPECT_EQ((std::vector<std::string>{"Ann", "Bobx", "Cy"}), NamesOf(Profiles()));
    EXPECT_EQ(0, Profiles().GetCurrentIndex());

    // Unchanged text: the slot pressed ends the rename all the same.
    ASSERT_TRUE(ClickOn("profile2"));
    ASSERT_TRUE(ClickOn("renamebutton"));
    ASSERT_TRUE(ClickOn("profile3"));
    EXPECT_FALSE(Page().IsRenaming());
    EXPECT_EQ(0, Page().GetNameEdit()->GetParentHandle());
    EXPECT_EQ(2, Profiles().GetCurrentIndex());
    EXPECT_EQ((std::vector<std::string>{"Ann", "Bobx", "Cy"}), NamesOf(Profiles()));

    // Spaces and Enter go to the name alone.
    ASSERT_TRUE(ClickOn("profile1"));
    ASSERT_TRUE(ClickOn("renamebutton"));
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(game->PressKey("Backspace"));
    }
    ASSERT_TRUE(Type("Ann Lee"));
    ASSERT_TRUE(game->PressKey("Return"));
    ASSERT_TRUE(game->PressKey("Space"));
    EXPECT_EQ((std::vector<std::string>{"Ann Lee", "Bobx", "Cy"}), NamesOf(Profiles()));
    EXPECT_EQ(0, Profiles().GetCurrentIndex());
    EXPECT_TRUE(Slot(1).GetState());
    EXPECT_EQ("Ann Lee", NameShown(1));

    // Escape confirms; the next Escape leaves.
    ASSERT_TRUE(ClickOn("renamebutton"));
    ASSERT_TRUE(Type("!"));
    ASSERT_TRUE(game->PressKey("Escape"));
    EXPECT_FALSE(Page().IsRenaming());
    EXPECT_EQ("Ann Lee!", Profiles().Get(0)->GetName());
    ASSERT_TRUE(game->RunFrames(40));
    EXPECT_EQ("filemenu", game->Screens().GetCurrentScreenName());
    EXPECT_EQ("MainMenu", Page().GetStates().GetCurrentStateName());
    ASSERT_TRUE(game->PressKey("Escape"));
    ASSERT_TRUE(game->RunUntil([&] { return game->Screens().GetCurrentScreenName() == "mainmenu"; },
                               "the main menu"));
}

// Escape and the back button fade out to the main menu, and the list written on leaving reads back as
// the page showed it; a rename still running when the page is left is confirmed first.
TEST_F(FileMenuTest, LeavingFadesToTheMainMenuAndWritesTheProfiles)
{
    AddProfiles({"Ann", "Bob"});
    for (const bool escape : {true, false})
    {
        SCOPED_TRACE(escape ? "Escape" : "backbutton");
        ASSERT_TRUE(Open());
        EXPECT_TRUE(game->UI().IsCursorShown());
        ASSERT_TRUE(ClickOn("copybutton"));
        ASSERT_TRUE(ClickOn("renamebutton"));
        ASSERT_TRUE(Type(escape ? "E" : "B"));
        sound->ClearLog();
        if (escape)
        {
            // The first Escape ends the rename.
            ASSERT_TRUE(game->PressKey("Escape"));
            ASSERT_TRUE(game->PressKey("Escape"));
        }
        else
        {
            ASSERT_TRUE(ClickOn("backbutton"));
            EXPECT_EQ(1u, sound->Count(SoundEvent::Play, "sound>menucancel.wav"));
        }
        EXPECT_EQ("FadeOut", Page().GetStates().GetCurrentStateName());
        int frames = 0;
        ASSERT_TRUE(game->RunUntil(
            [&] {
                ++frames;
                return game->Screens().GetCurrentScreenName() == "mainmenu";
            },
            "the main menu"));
        EXPECT_NEAR(25, frames, 2);
        EXPECT_EQ(0.0f, game->UI().GetFader()->GetValue());
        EXPECT_FALSE(Page().GetPanel()->IsVisible());
        EXPECT_FALSE(game->UI().IsCursorShown());
        EXPECT_FALSE(Page().IsRenaming());

        CSaveGameList written;
        ASSERT_TRUE(written.Load());
        EXPECT_EQ(NamesOf(Profiles()), NamesOf(written));
        EXPECT_EQ(Profiles().GetCurrentIndex(), written.GetCurrentIndex());
    }
    EXPECT_EQ((std::vector<std::string>{"Ann", "Bob", "BobE", "BobEB"}), NamesOf(Profiles()));
}

// Every change on the page is on disk as soon as it is made, so the game ended on the page loses none:
// a copy, a rename, a delete, the profile chosen, and a new profile under the computer's name while its
// rename still waits for the player, when SIGTERM (a session's end) comes.
TEST_F(FileMenuTest, EveryChangeIsWrittenAtOnceSoTheGameEndedOnThePageLosesNone)
{
    AddProfiles({"Ann", "Bob"});
    const auto onDisk = [&] {
        CSaveGameList list;
        CSaveGameList::ParseFault fault;
        list.ParseBytes(ReadFile(game->Folder() / CSaveGameList::FileName), "", fault);
        return std::make_pair(NamesOf(list), list.GetCurrentIndex());
    };
    using Disk = std::pair<std::vector<std::string>, std::int32_t>;
    ASSERT_TRUE(Open());
    ASSERT_TRUE(ClickOn("copybutton"));
    EXPECT_EQ(onDisk(), Disk({"Ann", "Bob", "Bob"}, 2));
    ASSERT_TRUE(ClickOn("renamebutton"));
    ASSERT_TRUE(Type("2"));
    ASSERT_TRUE(game->PressKey("Return"));
    EXPECT_EQ(onDisk(), Disk({"Ann", "Bob", "Bob2"}, 2));
    ASSERT_TRUE(ClickOn("profile2"));
    EXPECT_EQ(onDisk(), Disk({"Ann", "Bob", "Bob2"}, 1));
    ASSERT_TRUE(ClickOn("deletebutton"));
    ASSERT_TRUE(ClickOn("yesbutton"));
    EXPECT_EQ(onDisk(), Disk({"Ann", "Bob2"}, 1));
    ASSERT_TRUE(ClickOn("newbutton"));
    ASSERT_TRUE(Page().IsRenaming());
    const std::string computer = Platform::GetComputerName();
    EXPECT_EQ(onDisk(), Disk({"Ann", "Bob2", computer}, 2));

    // The session ends: SIGTERM is the game's close request, and the game ends on the page.
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    const ::testing::AssertionResult run = game->RunFrames(100);
    EXPECT_NE(std::string(run.message()).find("the game quit after frame"), std::string::npos)
        << run.message();
    EXPECT_TRUE(game->Game().IsQuitting());
    EXPECT_EQ(onDisk(), Disk({"Ann", "Bob2", computer}, 2));
}

// The page with three profiles, the second current, read back: each slot's face, the flag beside the
// current one only, a coin beside each used slot.
TEST_F(FileMenuTest, ThePageShowsTheProfilesSlots)
{
    AddProfiles({"Ann", "Bob", "Cy"});
    Profiles().Get(0)->GetProgress().SetTreasureGold(12);
    Profiles().Get(2)->GetProgress().SetTreasureGold(3);
    Profiles().SetCurrentIndex(1);
    ASSERT_TRUE(Open());
    ASSERT_TRUE(game->RunFrames(2));
    const std::string folder = QUARROW_TEST_OUTPUT_DIR;
    ASSERT_TRUE(game->Screenshot(folder, "profile_page"));
    int width = 0;
    int height = 0;
    const GameTesting::Pixels picture = game->ReadFrame(width, height);
    ASSERT_EQ(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), picture.size());
    ASSERT_FALSE(picture.empty());
    EXPECT_TRUE(GameHarness::WritePicture(folder, "profile_page_read_back", width, height, picture));
    const auto at = [&](const BaseLib::CPoint& p) {
        return picture[static_cast<std::size_t>(p.y) * static_cast<std::size_t>(width) +
                       static_cast<std::size_t>(p.x)] &
               0xFFFFFFu;
    };
    for (int slot = 1; slot <= 4; ++slot)
    {
        SCOPED_TRACE(slot);
        const std::string prefix = "profile" + std::to_string(slot);
        const BaseLib::CRect face = game->WindowPixels(Window(prefix + "_face"));
        EXPECT_EQ(0xE6DCBEu, at(BaseLib::CPoint(face.right - 5, face.top + 3)));
        const BaseLib::CPoint flag = game->CentreOf(Window(prefix + "_flag"));
        EXPECT_EQ(slot == 2 ? 0xE61E1Eu : 0x3C3C46u, at(flag));
        const BaseLib::CPoint coin = game->WindowPoint(BaseLib::CPoint(360, 20 + (slot - 1) * 55 + 22));
        EXPECT_EQ(slot <= 3 ? 0xF0BE14u : 0x3C3C46u, at(coin));
    }
    // The names are drawn: dark pixels on the first slot's face, left of its middle.
    const BaseLib::CRect name =
        game->WindowPixels(*Slot(1).FindChildByName(BaseLib::CString("label"), false));
    int dark = 0;
    for (int y = name.top; y < name.bottom; ++y)
    {
        for (int x = name.left; x < name.left + 60; ++x)
        {
            dark += (at(BaseLib::CPoint(x, y)) & 0xFFu) < 0x80u;
        }
    }
    EXPECT_GT(dark, 10);
}

// The page with the game's own layout and pictures: every window it looks for is there, and a rename
// shows over the slot it names.
TEST_F(FileMenuTest, TheGamesOwnPageHasEveryWindow)
{
    game.reset();
    game = std::make_unique<GameHarness>();
    ASSERT_TRUE(game->Start());
    game->AddScreen("mainmenu", new StandInScreen(&game->UI(), &game->World()));
    game->FocusWindow();
    AddProfiles({"Ann", "Bob", "Cy"});
    Profiles().Get(0)->GetProgress().SetTreasureGold(12);
    Profiles().SetCurrentIndex(1);
    ASSERT_TRUE(Open());
    EXPECT_EQ(std::string::npos, game->Trace().find("FileMenu:")) << game->Trace();
    EXPECT_FALSE(Visible("confirmdialog"));
    EXPECT_FALSE(Visible("darkeningpanel"));
    EXPECT_EQ("Bob", NameShown(2));
    ASSERT_TRUE(ClickOn("renamebutton"));
    ASSERT_TRUE(Page().IsRenaming());
    ASSERT_TRUE(Type(" Lee"));
    ASSERT_TRUE(game->Screenshot(QUARROW_TEST_OUTPUT_DIR, "profile_page_media_rename"));
    ASSERT_TRUE(game->PressKey("Return"));
    EXPECT_EQ("Bob Lee", Profiles().Get(1)->GetName());
    ASSERT_TRUE(ClickOn("deletebutton"));
    EXPECT_TRUE(Visible("confirmdialog"));
    ASSERT_TRUE(game->Screenshot(QUARROW_TEST_OUTPUT_DIR, "profile_page_media_confirm"));
    // The confirmation shows undarkened in front of the darkening.
    int width = 0;
    int height = 0;
    const GameTesting::Pixels picture = game->ReadFrame(width, height);
    ASSERT_FALSE(picture.empty());
    const auto brightness = [&](int x, int y) {
        const std::uint32_t p = picture[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                        static_cast<std::size_t>(x)];
        return static_cast<int>(((p >> 16) & 0xFFu) + ((p >> 8) & 0xFFu) + (p & 0xFFu));
    };
    const BaseLib::CRect dialog = game->WindowPixels(Window("confirmdialog"));
    const int middle = (dialog.top + dialog.bottom) / 2;
    EXPECT_GT(brightness(dialog.left + 20, middle), brightness(dialog.left - 20, middle) + 150);
    ASSERT_TRUE(ClickOn("nobutton"));
    EXPECT_EQ(3, Profiles().GetCount());
}

// The game's own page in a player's hands: a pressed slot keeps its coin and gold count drawn over it,
// and a new profile's name field, holding the computer's name with the caret at its end, takes
// Ctrl+A, typing over the selection and Backspace.
TEST_F(FileMenuTest, TheGamesOwnSlotsKeepTheirCoinAndGoldAndTheNewNameTakesItsKeys)
{
    game.reset();
    game = std::make_unique<GameHarness>();
    ASSERT_TRUE(game->Start());
    game->AddScreen("mainmenu", new StandInScreen(&game->UI(), &game->World()));
    game->FocusWindow();
    AddProfiles({"Ann", "Bob"});
    Profiles().Get(0)->GetProgress().SetTreasureGold(12);
    Profiles().Get(1)->GetProgress().SetTreasureGold(34);
    ASSERT_TRUE(Open());
    int width = 0;
    int height = 0;
    const auto pixelsOf = [&](const GameTesting::Pixels& picture, const std::string& name) {
        const BaseLib::CRect box = game->WindowPixels(Window(name));
        std::vector<std::uint32_t> area;
        for (int y = box.top; y < box.bottom; ++y)
        {
            for (int x = box.left; x < box.right; ++x)
            {
                area.push_back(picture[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                       static_cast<std::size_t>(x)] &
                               0xFFFFFFu);
            }
        }
        return area;
    };
    // The middle of the coin and the gold count's digits, drawn before any press.
    const GameTesting::Pixels before = game->ReadFrame(width, height);
    ASSERT_FALSE(before.empty());
    for (int press = 0; press < 2; ++press)
    {
        ASSERT_TRUE(ClickOn("profile1"));
        ASSERT_TRUE(ClickOn("profile2"));
    }
    ASSERT_TRUE(game->RunFrames(2));
    const GameTesting::Pixels after = game->ReadFrame(width, height);
    for (const char* name : {"profile1_coin", "profile2_coin", "profile1_goldlabel", "profile2_goldlabel"})
    {
        SCOPED_TRACE(name);
        const BaseLib::CRect box = game->WindowPixels(Window(name));
        const std::size_t middle =
            static_cast<std::size_t>((box.top + box.bottom) / 2) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>((box.left + box.right) / 2);
        if (std::string(name).find("coin") != std::string::npos)
        {
            EXPECT_EQ(before[middle] & 0xFFFFFFu, after[middle] & 0xFFFFFFu) << "the coin's middle";
        }
        // The digits' ink: the darkest pixels of the area are as dark after the presses as before.
        const std::vector<std::uint32_t> a = pixelsOf(before, name);
        const std::vector<std::uint32_t> b = pixelsOf(after, name);
        const auto darkest = [](const std::vector<std::uint32_t>& area) {
            int least = 3 * 255;
            for (std::uint32_t p : area)
            {
                least =
                    std::min(least, static_cast<int>(((p >> 16) & 0xFFu) + ((p >> 8) & 0xFFu) + (p & 0xFFu)));
            }
            return least;
        };
        EXPECT_LE(darkest(b), darkest(a) + 30);
    }

    ASSERT_TRUE(ClickOn("newbutton"));
    ASSERT_TRUE(Page().IsRenaming());
    UILib::CEditControl& edit = *Page().GetNameEdit();
    const std::string proposal = Platform::GetComputerName();
    ASSERT_EQ(proposal, EditText());
    EXPECT_EQ(edit.GetModel().GetLength(), edit.GetModel().GetCursor()) << "the caret at the name's end";
    EXPECT_EQ(0, edit.GetModel().GetSelectionLength());
    EXPECT_TRUE(edit.IsCaretShown());
    EXPECT_LT(edit.GetCaretPoint().x, edit.GetSize().cx) << "the caret lies inside the field";
    ASSERT_TRUE(game->KeyDown("Left Ctrl"));
    ASSERT_TRUE(game->PressKey("A"));
    ASSERT_TRUE(game->KeyUp("Left Ctrl"));
    ASSERT_TRUE(game->RunFrames(1));
    EXPECT_EQ(static_cast<std::int32_t>(proposal.size()), edit.GetModel().GetSelectionLength());
    ASSERT_TRUE(Type("Zoe"));
    EXPECT_EQ("Zoe", EditText()) << "typing replaces the selected proposal";
    ASSERT_TRUE(game->PressKey("Backspace"));
    EXPECT_EQ("Zo", EditText());
    ASSERT_TRUE(game->PressKey("Return"));
    EXPECT_EQ("Zo", Profiles().Get(2)->GetName());
}

} // namespace
