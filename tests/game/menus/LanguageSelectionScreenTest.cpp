// The language selection as the first screen of the running game, with a real "config.xml" in the
// harness's working folder, the test book and layout of data/options and a stand-in "loadsavedgames".
// Clicks and Escape are real input events, so these tests run alone.
#include "game/menus/LanguageSelectionScreen.h"
#include "foundation/ConfigFile.h"
#include "game/application/QuarrowApplication.h"
#include "game/application/QuarrowUI.h"
#include "game/content/FileTranslator.h"
#include "game/savegame/SaveGameManager.h"
#include "game/screen/ScreenFader.h"
#include "tests/game/harness/GameHarness.h"
#include "tests/game/harness/RecordingSoundDevice.h"
#include "tests/game/menus/MenuTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using GameTesting::GameHarness;
using GameTesting::RecordingSoundDevice;
using GameTesting::SoundEvent;
using MenuTesting::ColourAt;

// Checks each language's word, index and folder in both directions, then that words and indices
// outside the table are refused. The rows fix the order English 0, German 1, French 2, Spanish 3,
// Italian 4.
TEST(LanguageWordsTest, IndexWordAndFolderOfEachLanguage)
{
    const struct
    {
        const char* word;
        std::int32_t index;
        const char* folder;
    } rows[] = {{"english", 0, "english/"},
                {"german", 1, "german/"},
                {"french", 2, "french/"},
                {"spanish", 3, "spanish/"},
                {"italian", 4, "italian/"}};
    for (const auto& row : rows)
    {
        EXPECT_EQ(row.index, CLanguageSelectionScreen::GetLanguageIndex(row.word));
        EXPECT_STREQ(row.word, CLanguageSelectionScreen::GetLanguageWord(row.index));
        EXPECT_EQ(row.folder, CLanguageSelectionScreen::GetLanguageFolder(row.index));
    }
    // A word must match exactly: "German" (capital) and "english " (trailing space) both give -1.
    // So does "ask", which is a configuration value and not a language.
    for (const char* word : {"ask", "", "German", "english "})
    {
        EXPECT_EQ(-1, CLanguageSelectionScreen::GetLanguageIndex(word)) << word;
    }
    // An index below 0 or above 4 gives no error here; the folder falls back to "english/".
    for (const std::int32_t index : {-1, 5, 100})
    {
        EXPECT_EQ("english/", CLanguageSelectionScreen::GetLanguageFolder(index)) << index;
    }
}

class LanguageSelectionTest : public ::testing::Test
{
protected:
    // The game is destroyed while the recording device is still installed; only then is the device
    // taken out.
    void TearDown() override
    {
        game.reset();
        RecordingSoundDevice::Uninstall();
    }

    // The game on the configuration text (none: the harness's own for the language), started, with the
    // stand-in next screen; no frame run yet.
    ::testing::AssertionResult StartGame(const std::string& language, const std::string& configText = "")
    {
        // A second call in one test drops the previous game and its frames, so LowestFader and
        // frames.back() see only this run.
        game.reset();
        frames.clear();
        game = std::make_unique<GameHarness>(MenuTesting::OptionsSettings(language));
        if (!configText.empty())
        {
            // The file is written after the harness exists, which gives the folder, and before
            // Start reads it. It replaces the configuration written for the language argument.
            std::ofstream(game->Folder() / "config.xml") << configText;
        }
        // A failed start is returned unchanged, so the caller's ASSERT_TRUE shows the harness's
        // own message.
        if (::testing::AssertionResult started = game->Start(); !started)
        {
            return started;
        }
        // Set again on every start, since each StartGame builds a new game.
        sound = &RecordingSoundDevice::Install();
        MenuTesting::AddStandIns(*game, {"loadsavedgames"});
        // Only frames of a running game are kept, each as the current screen name and the fader
        // value.
        game->SetFrameHook([this] {
            if (game->IsRunning())
            {
                frames.push_back({game->Screens().GetCurrentScreenName(), game->UI().GetFader()->GetValue()});
            }
        });
        // Clicks and key presses are real input events, so the game window must have the focus.
        game->FocusWindow();
        return ::testing::AssertionSuccess();
    }
    CLanguageSelectionScreen& Screen()
    {
        return *static_cast<CLanguageSelectionScreen*>(game->Screens().FindScreen("languageselection"));
    }
    UILib::CWindow& Button(const char* name)
    {
        UILib::CWindow* button = Screen().GetPanel()->FindChildByName(BaseLib::CString(name), true);
        EXPECT_NE(nullptr, button) << name;
        return *button;
    }
    ::testing::AssertionResult WaitForButtons()
    {
        // The buttons are only usable once the page's states reach "MainMenu"; earlier states
        // ignore them.
        return game->RunUntil([&] { return Screen().GetStates().GetCurrentStateName() == "MainMenu"; },
                              "the language buttons");
    }
    ::testing::AssertionResult WaitForNextScreen()
    {
        // Reaching "loadsavedgames" means the language screen has finished its way out.
        return game->RunUntil([&] { return game->Screens().GetCurrentScreenName() == "loadsavedgames"; },
                              "loadsavedgames");
    }
    std::string Language() const { return game->UI().GetFileTranslator()->GetLanguageFolder(); }
    std::int32_t LanguageIndex() const { return game->UI().GetSaveGameManager()->GetLanguageIndex(); }
    // Starts at 1.0, so no frames, or a fader that never dips, gives 1.0. A result of 0.0 means at
    // least one frame was fully faded.
    float LowestFader() const
    {
        float lowest = 1.0f;
        for (const auto& frame : frames)
        {
            lowest = std::min(lowest, frame.fader);
        }
        return lowest;
    }

    struct Frame
    {
        std::string screen;
        float fader;
    };
    std::unique_ptr<GameHarness> game;
    RecordingSoundDevice* sound = nullptr;
    std::vector<Frame> frames;
};

// An unreadable path gives an empty string, not an error.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// "application/language" as a fresh configuration object reads it from the file.
std::string ConfiguredLanguage(const std::filesystem::path& path)
{
    // The entry is declared before Load so the value the file holds can be read back; nothing of
    // the running game's configuration is used.
    BaseLib::CConfigFile configuration;
    configuration.AddStringEntry("application/language", "", "ask",
                                 "ask english german french italian spanish");
    EXPECT_TRUE(configuration.Load(path.string()));
    return configuration.GetString("application/language");
}

TEST_F(LanguageSelectionTest, AConfiguredLanguageAppliesAndTheGameGoesStraightOn)
{
    ASSERT_TRUE(StartGame("german"));
    ASSERT_TRUE(game->RunFrames(1));
    EXPECT_EQ("loadsavedgames", game->Screens().GetCurrentScreenName());
    // The language screen was current first, so it counts as the previous screen although none of
    // it was shown.
    EXPECT_EQ("languageselection", game->Screens().GetPreviousScreenName());
    EXPECT_EQ("german/", Language());
    EXPECT_EQ(1, LanguageIndex());
    // The folder goes after the "interface>" prefix: "interface>x.xml" becomes
    // "interface>german/x.xml".
    EXPECT_EQ("interface>german/x.xml", game->UI().GetFileTranslator()->Translate("interface>x.xml"));
    // Nothing was built, nothing faded, nothing played.
    EXPECT_EQ(nullptr, Screen().GetPanel());
    EXPECT_EQ(1.0f, LowestFader());
    EXPECT_EQ(0u, sound->Count(SoundEvent::Play));
    // No trace line names the page's layout file, so the layout was never loaded.
    EXPECT_EQ(std::string::npos, game->Trace().find("languageselectionscreen.xml"));
    // A configured language is left in the file unchanged.
    EXPECT_EQ("german", ConfiguredLanguage(game->Folder() / "config.xml"));
}

// "ask": five buttons; French is chosen, written into "config.xml" with the rest of the file kept, and
// applies; the page fades to black on its way on. The next start in the same folder asks no more.
TEST_F(LanguageSelectionTest, TheChosenLanguageIsWrittenSoTheNextStartAsksNoMore)
{
    ASSERT_TRUE(StartGame("ask"));
    ASSERT_TRUE(WaitForButtons());
    EXPECT_EQ("languageselection", game->Screens().GetCurrentScreenName());
    // Until a choice is made the folder is "english/", index 0 in the table above.
    EXPECT_EQ("english/", Language());

    // The page as drawn: each button's colour on page 1 of the book.
    ASSERT_TRUE(game->Screenshot(QUARROW_TEST_OUTPUT_DIR, "language_selection"));
    int width = 0;
    int height = 0;
    const GameTesting::Pixels picture = game->ReadFrame(width, height);
    ASSERT_FALSE(picture.empty());
    // The book's frame at index 1 is the page this screen shows on. Each button's centre must lie
    // strictly inside it on screen.
    const BaseLib::CRect page = game->WindowPixels(*CGiantBookUIScreen::GetPageFrame(1));
    const struct
    {
        const char* name;
        std::uint32_t colour;
    } buttons[] = {{"englishbutton", 0xC81E1Eu},
                   {"germanbutton", 0x1EA028u},
                   {"frenchbutton", 0x1E3CC8u},
                   {"spanishbutton", 0xC8B414u},
                   {"italianbutton", 0xB428A0u}};
    for (const auto& button : buttons)
    {
        SCOPED_TRACE(button.name);
        EXPECT_TRUE(Button(button.name).IsVisible());
        const BaseLib::CPoint centre = game->CentreOf(Button(button.name));
        EXPECT_TRUE(centre.x > page.left && centre.x < page.right && centre.y > page.top &&
                    centre.y < page.bottom);
        EXPECT_EQ(button.colour, ColourAt(picture, width, centre));
    }
    EXPECT_TRUE(GameHarness::WritePicture(QUARROW_TEST_OUTPUT_DIR, "language_selection_read_back", width,
                                          height, picture));

    // Escape is no way out of here.
    ASSERT_TRUE(game->PressKey("Escape"));
    // Thirty frames give any reaction to Escape time to show; neither the screen nor its state
    // changes.
    ASSERT_TRUE(game->RunFrames(30));
    EXPECT_EQ("languageselection", game->Screens().GetCurrentScreenName());
    EXPECT_EQ("MainMenu", Screen().GetStates().GetCurrentStateName());

    // The configuration the game loaded is the one in this test's folder, so writing it touches
    // only this folder.
    const std::string configFile = game->Game().GetConfigFileName();
    EXPECT_TRUE(std::filesystem::equivalent(configFile, game->Folder() / "config.xml"));
    // From here LowestFader sees only the way from the click to the next screen.
    frames.clear();
    ASSERT_TRUE(game->Click(game->CentreOf(Button("frenchbutton"))));
    // The file already holds "french" right after the click, before the next screen is reached.
    EXPECT_EQ(1u, sound->Count(SoundEvent::Play, "sound>menuactivate.wav"));
    EXPECT_EQ("french", ConfiguredLanguage(configFile));
    const std::string written = ReadFile(configFile);
    // The comment and the renderer entry survive, so the write keeps the rest of the file and does
    // not write only the language.
    EXPECT_NE(std::string::npos, written.find("<!--")) << written;
    EXPECT_NE(std::string::npos, written.find("<renderer>3d</renderer>")) << written;
    ASSERT_TRUE(WaitForNextScreen());
    EXPECT_EQ("french/", Language());
    EXPECT_EQ(2, LanguageIndex());
    // The fader reaches 0 and is still 0 in the last recorded frame, so the switch happens while
    // the screen is faded out.
    EXPECT_EQ(0.0f, LowestFader());
    EXPECT_EQ(0.0f, frames.back().fader);
    // The page went with the screen.
    ASSERT_TRUE(game->RunFrames(1));
    EXPECT_EQ(nullptr, Screen().GetPanel());

    // Although the argument says "ask", the written text replaces the configuration file, so its
    // "french" applies and no page is built.
    ASSERT_TRUE(StartGame("ask", written));
    ASSERT_TRUE(game->RunFrames(1));
    EXPECT_EQ("loadsavedgames", game->Screens().GetCurrentScreenName());
    EXPECT_EQ("french/", Language());
    EXPECT_EQ(2, LanguageIndex());
    EXPECT_EQ(nullptr, Screen().GetPanel());
}

// A configuration file that cannot be replaced: one trace line names it, the language applies for this
// run, the game goes on, and the file's place is left as it was.
TEST_F(LanguageSelectionTest, AConfigurationThatCannotBeWrittenIsTracedAndTheGameGoesOn)
{
    ASSERT_TRUE(StartGame("ask"));
    ASSERT_TRUE(WaitForButtons());
    const std::filesystem::path configFile = game->Game().GetConfigFileName();
    std::filesystem::remove(configFile);
    // The configuration's path becomes a directory, so a file can no longer be written there.
    std::filesystem::create_directory(configFile);
    // A file inside keeps the directory from being removed the way an empty one could be.
    std::ofstream(configFile / "keep.txt") << "in the way\n";
    const auto entries = [&] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(game->Folder()))
        {
            names.insert(entry.path().filename().string());
        }
        return names;
    };
    // The folder's listing is taken now and compared after the click, so any file left beside the
    // configuration would show.
    const std::set<std::string> before = entries();

    ASSERT_TRUE(game->Click(game->CentreOf(Button("germanbutton"))));
    ASSERT_TRUE(WaitForNextScreen());
    // Exactly one line mentions a failed write, and the next check shows it is the line that names
    // the configuration path.
    EXPECT_EQ(1u, MenuTesting::TraceLinesWith(game->Trace(), "could not be written"));
    EXPECT_EQ(1u, MenuTesting::TraceLinesWith(game->Trace(), configFile.string() + " could not be written"));
    EXPECT_EQ("german/", Language());
    EXPECT_EQ(1, LanguageIndex());
    EXPECT_TRUE(std::filesystem::is_directory(configFile));
    EXPECT_EQ(before, entries());
}

} // namespace
