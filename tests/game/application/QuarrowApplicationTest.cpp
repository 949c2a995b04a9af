/*
 * Starts the game's application class outside the harness and checks what it sets up before and at
 * the start of a run. Each test gets a fresh working folder, with HOME pointed at a folder of its
 * own and XDG_CONFIG_HOME cleared. TestGame exposes the protected window class record and display
 * settings, and quits a run after quitAfter frames, with an optional per-frame hook. Tests write
 * config.xml through WriteGameConfig, then either call LoadConfiguration and RegisterPathAliases
 * or run the whole application through Qen::RunApplication. They then read back the configuration,
 * the path aliases, the message boxes and the trace output, and the fixture restores both
 * variables and the system cursors afterwards.
 */
#include "game/application/QuarrowApplication.h"
#include "engine/QenApplication.h"
#include "foundation/ConfigFile.h"
#include "foundation/PathAliases.h"
#include "foundation/Paths.h"
#include "game/context/GameContext.h"
#include "game/world/QuarrowWorld.h"
#include "platform/os/Cursor.h"
#include "platform/os/DebugOutput.h"
#include "platform/os/MessageBox.h"
#include "tests/support/ApplicationTest.h"
#include "ui/WindowManager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace
{

// The game's application with its class record and display settings in view; its frames end the run
// after `quitAfter` of them.
class TestGame : public CQuarrowApplication
{
public:
    // Built with the running module's handle; the tests read Class() and Settings() right after
    // construction, without loading anything, so the constructor alone must fill both.
    TestGame() : CQuarrowApplication(Platform::GetModuleHandleA(nullptr)) {}

    // Runs the game's own frame, then the hook, then counts. With quitAfter at its default of 2,
    // the second Tick calls Quit, so a run that starts ends after two frames;
    // MissingMediaIsToldInABoxAndTheRunEnds expects ticks to stay 0 because no frame runs.
    void Tick() override
    {
        CQuarrowApplication::Tick();
        if (onTick)
        {
            onTick(*this);
        }
        if (++ticks >= quitAfter)
        {
            Quit();
        }
    }

    const Platform::WindowClass& Class() const { return m_windowClass; }
    const Qen::CDisplaySettings& Settings() const { return m_displaySettings; }

    // ticks counts completed Tick calls, quitAfter is the count at which Quit is called, and
    // onTick, when set, sees the game after each frame's own work.
    int ticks = 0;
    int quitAfter = 2;
    std::function<void(TestGame&)> onTick;
};

// A fresh working folder per test; the home folder and the configuration folder of the environment, and
// the window system's system cursors, are put back afterwards.
class GameApplicationTest : public TestSupport::ApplicationTest
{
protected:
    // The environment is read before it is changed, so TearDown puts back the values the process
    // had rather than the ones set here; a variable that was unset keeps an empty optional and is
    // unset again.
    void SetUp() override
    {
        ApplicationTest::SetUp();
        for (auto& [name, value] : m_saved)
        {
            if (const char* text = std::getenv(name))
            {
                value = text;
            }
        }
        // Home is elsewhere unless a test says otherwise: "config.xml" stays in the working folder.
        std::filesystem::create_directories(Folder() / "home");
        setenv("HOME", (Folder() / "home").c_str(), 1);
        // With XDG_CONFIG_HOME cleared, the user's configuration folder follows HOME;
        // ConfigurationFileByThePlayerFileRule relies on this when it expects .config/quarrow
        // under the folder it sets as HOME.
        unsetenv("XDG_CONFIG_HOME");
    }
    void TearDown() override
    {
        // Turned back on because a window manager made during a test starts with system cursors
        // off, as the first test shows.
        UILib::SetSystemCursorsEnabled(true);
        for (const auto& [name, value] : m_saved)
        {
            if (value)
            {
                setenv(name, value->c_str(), 1);
            }
            else
            {
                unsetenv(name);
            }
        }
        ApplicationTest::TearDown();
    }

    // Writes config.xml into the current folder with a 320 × 240 window, no fullscreen,
    // antialiasing off and sound disabled. `application` is pasted as raw XML inside
    // <application>, so callers pass whole elements such as <language>german</language>.
    static void WriteGameConfig(const std::string& application)
    {
        std::ofstream("config.xml")
            << "<configuration><application><windowsize><cx>320</cx><cy>240</cy></windowsize>"
               "<fullscreen>false</fullscreen>"
            << application
            << "</application><graphic><antialiasing>off</antialiasing></graphic>"
               "<sound><soundenabled>false</soundenabled></sound></configuration>\n";
    }

private:
    // One entry per variable that TearDown restores; the optional stays empty when the variable
    // was not set at SetUp.
    std::pair<const char*, std::optional<std::string>> m_saved[2] = {{"HOME", {}}, {"XDG_CONFIG_HOME", {}}};
};

TEST_F(GameApplicationTest, TheClassRecordTheCursorAndTheDepthFormat)
{
    // With the cursor file in the working folder the class record gets a cursor; the next test
    // leaves the file out and expects none.
    std::filesystem::copy_file(QUARROW_TEST_DATA_DIR "/ombrel.cur", "ombrel.cur");
    TestGame game;
    EXPECT_STREQ("Ombrel", game.Class().className);
    EXPECT_EQ(0x48u, game.Class().style);
    EXPECT_EQ(Platform::LoadIconA(Platform::GetModuleHandleA(nullptr), 101), game.Class().icon);
    EXPECT_NE(nullptr, game.Class().cursor);
    // Every display settings record must carry the same depth-stencil format, so any record in the
    // list is covered.
    for (const Platform::Gfx::PresentParameters& record : game.Settings().records)
    {
        EXPECT_EQ(77u, record.AutoDepthStencilFormat);
    }
    // The window manager is made later, at start-up: it starts with system cursors off.
    UILib::CWindowManager manager;
    manager.SetCursorType(11);
    EXPECT_STREQ("", manager.GetCursorTypeName());
}

TEST_F(GameApplicationTest, WithoutACursorFileTheDefaultCursorStandsWithoutABox)
{
    // The capture is made before the game so the constructor's trace naming the missing cursor
    // file is caught; the missing file is only traced, with no box.
    Platform::DebugOutputCapture trace;
    TestGame game;
    EXPECT_EQ(nullptr, game.Class().cursor);
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(std::string::npos, trace.Text().find("ombrel.cur"));
}

TEST_F(GameApplicationTest, TheLanguageKeyIsWrittenWithItsDescriptionAndClampedToItsValues)
{
    // An unknown language is replaced by "ask", and LoadConfiguration itself writes the corrected
    // value back to config.xml together with its description comment.
    WriteGameConfig("<language>klingon</language>");
    TestGame game;
    game.LoadConfiguration();
    EXPECT_EQ("ask", game.GetConfiguration()->GetString("application/language"));
    EXPECT_NE(nullptr, game.GetConfiguration()->FindEntry("application/mediadir")); // the framework's keys
    const std::string written = ReadFile("config.xml");
    EXPECT_NE(
        std::string::npos,
        written.find("<!-- game language; 'ask' will display a selection screen before the game starts -->"));
    EXPECT_NE(std::string::npos, written.find("<language>ask</language>"));

    // Loading again on the same game rereads the file, so a valid language written now replaces
    // the earlier value.
    WriteGameConfig("<language>german</language>");
    game.LoadConfiguration();
    EXPECT_EQ("german", game.GetConfiguration()->GetString("application/language"));
}

TEST_F(GameApplicationTest, EveryContentAliasResolvesIntoItsFolderOfTheMediaFolder)
{
    const std::string media = (Folder() / "content").string();
    WriteGameConfig("<mediadir>" + media + "</mediadir>");
    std::filesystem::create_directory(media);
    TestGame game;
    game.LoadConfiguration();
    // Captured only around RegisterPathAliases: with the media folder present, no trace line
    // mentions the media folder.
    Platform::DebugOutputCapture trace;
    game.RegisterPathAliases();
    EXPECT_EQ(std::string::npos, trace.Text().find("media folder"));
    // Each alias paired with the media subfolder it must map to; two aliases can share a folder,
    // e.g. both texture and xfl-texture resolve "…>x" to <media>/textures/x.
    const char* const folders[][2] = {{"texture", "textures"},  {"xfl-texture", "textures"},
                                      {"shader", "shader"},     {"xfl-shader", "shader"},
                                      {"model", "models"},      {"animation", "animations"},
                                      {"sound", "sounds"},      {"interface", "interface"},
                                      {"level", "levels"},      {"environment", "environments"},
                                      {"sequence", "sequences"}};
    const BaseLib::CPathAliases& aliases = game.GetPathAliases();
    for (const auto& [alias, folder] : folders)
    {
        EXPECT_EQ(BaseLib::NormalizePath(media + "/" + folder + "/x"),
                  aliases.ResolvePath(std::string(alias) + ">x"))
            << alias;
    }
    // Not registered: the unknown alias is dropped.
    EXPECT_EQ("x", aliases.ResolvePath("fx-texture>x"));
}

// A media folder that does not exist, or one without a file the start needs, is told in a box that names
// it, in the configured language; the run then ends before its first frame, without a world, and reports
// the failed start.
TEST_F(GameApplicationTest, MissingMediaIsToldInABoxAndTheRunEnds)
{
    const std::filesystem::path content = Folder() / "content";
    // media is the configured folder, left the one required file not created (nullptr for none),
    // language the configured language, and text the expected box text. "nowhere" is a relative
    // path that is never created, while "content" stands for the absolute content path.
    struct Case
    {
        const char* media;
        const char* left;
        const char* language;
        std::string text;
    };
    // Normalised once, because the missing-file messages name the file under the normalised media
    // path.
    const std::string path = BaseLib::NormalizePath(content.string());
    const Case cases[] = {
        {"nowhere", nullptr, "english",
         "The game's media folder was not found:\nnowhere\n\nCheck \"application/mediadir\" in config.xml."},
        {"nowhere", nullptr, "german",
         "Der Medienordner des Spiels wurde nicht gefunden:\nnowhere\n\nPrüfe \"application/mediadir\" in "
         "config.xml."},
        {"content", "shader/scene.fx", "french",
         "Un fichier dont le jeu a besoin est introuvable :\n" + path +
             "/shader/scene.fx\n\nLe dossier des médias du jeu est incomplet."},
        {"content", "interface/bigbook.xml", "ask",
         "A file the game needs was not found:\n" + path +
             "/interface/bigbook.xml\n\nThe game's media folder is incomplete."},
    };
    std::vector<std::string> boxes;
    // Every box is recorded as caption|text and answered without a user; the previous answerer is
    // kept so it can be put back after the loop.
    const Platform::MessageBoxAnswerer previous =
        Platform::SetMessageBoxAnswerer([&](const char* text, const char* caption, std::uint32_t style) {
            boxes.push_back(std::string(caption) + "|" + text);
            return Platform::UnattendedAnswer(style);
        });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.media) + " " + (c.left != nullptr ? c.left : ""));
        // Rebuilt for each case from the start's list of required files, each holding one byte,
        // leaving out only c.left, so a case misses exactly one file or none.
        std::filesystem::remove_all(content);
        for (const char* file : CQuarrowApplication::RequiredContent())
        {
            if (c.left == nullptr || std::string(file) != c.left)
            {
                std::filesystem::create_directories((content / file).parent_path());
                std::ofstream(content / file) << "x";
            }
        }
        const std::string media = std::string(c.media) == "content" ? content.string() : c.media;
        WriteGameConfig("<mediadir>" + media + "</mediadir><language>" + c.language + "</language>");
        boxes.clear();
        TestGame game;
        // The start fails before the first frame: no Tick ran, neither world nor user interface
        // exists, and exactly one box with the caption "critical error" was shown; the "ask" case
        // expects the English text.
        EXPECT_EQ(Qen::StartFailedStatus, Qen::RunApplication(&game));
        EXPECT_EQ(0, game.ticks);
        EXPECT_EQ(nullptr, game.GetWorld());
        EXPECT_EQ(nullptr, game.GetUserInterface());
        ASSERT_EQ(1u, boxes.size());
        EXPECT_EQ("critical error|" + c.text, boxes[0]);
    }
    Platform::SetMessageBoxAnswerer(previous);
}

TEST_F(GameApplicationTest, ConfigurationFileByThePlayerFileRule)
{
    // XDG_CONFIG_HOME is unset by SetUp, so the user file sits under HOME/.config/quarrow.
    const std::filesystem::path userFile = Folder() / ".config/quarrow/config.xml";
    {
        // Started in the home folder itself: the file goes to the user's configuration folder.
        setenv("HOME", Folder().c_str(), 1);
        // With HOME equal to the working folder, LoadConfiguration creates the user file and no
        // config.xml beside it.
        TestGame game;
        game.LoadConfiguration();
        EXPECT_TRUE(std::filesystem::is_regular_file(userFile));
        EXPECT_FALSE(std::filesystem::exists("config.xml"));
    }
    {
        // A file of the working folder seeds a user file that does not exist yet, and stays as it was.
        std::filesystem::remove(userFile);
        // HOME is still the working folder from the block above, so after the removal the user
        // file is missing, and this shipped config.xml seeds it.
        WriteGameConfig("<language>german</language>");
        const std::string shipped = ReadFile("config.xml");
        TestGame game;
        game.LoadConfiguration();
        EXPECT_EQ("german", game.GetConfiguration()->GetString("application/language"));
        EXPECT_NE(std::string::npos, ReadFile(userFile).find("<language>german</language>"));
        // Seeding copies the content but leaves the working folder's file byte for byte as
        // written.
        EXPECT_EQ(shipped, ReadFile("config.xml"));
    }
    {
        // Home elsewhere: the working folder's own file.
        setenv("HOME", (Folder() / "home").c_str(), 1);
        // Removed so the run has to create the working folder's file itself rather than find one.
        std::filesystem::remove("config.xml");
        TestGame game;
        game.LoadConfiguration();
        // The relative name shows that the working folder's file is used while HOME is elsewhere,
        // and nothing is made under that home.
        EXPECT_EQ("config.xml", game.GetConfigFileName());
        EXPECT_TRUE(std::filesystem::is_regular_file("config.xml"));
        EXPECT_FALSE(std::filesystem::exists(Folder() / "home/.config"));
    }
}

} // namespace
