// The map's hint scripts: for each of the four regions a "needkey_" and a "needgold_" script at the top
// of the sequence folder and the "needkey_<colour>" script of each of its key locks in its folder, each
// passing the script check; and at every key lock of the four maps, with every set of keys a player can
// hold there, the hint the lock plays names the lock's colour in every language.
#include "game/map/Map.h"
#include "game/savegame/ProgressRecord.h"
#include "game/sequences/DialogBox.h"
#include "game/sequences/QuarrowSequencePlayer.h"
#include "game/sequences/SequenceDialog.h"
#include "mediagen/texts/Translations.h"
#include "platform/os/DebugOutput.h"
#include "tests/media/SequenceScriptCheck.h"
#include "tests/media/ShippedMaps.h"
#include "tests/media/WindowSystemFixture.h"
#include "ui/BitmapPng.h"
#include "ui/WindowFactory.h"
#include "ui/controls/Button.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using BaseLib::CColor;
using BaseLib::CPoint;

// The window system with the dialog box's pictures and fonts found as the game finds them.
class ScriptCheckTest : public MediaTesting::WindowSystemFixture
{
protected:
    void SetUp() override
    {
        MediaTesting::WindowSystemFixture::SetUp();
        system->GetBitmapFactory()->AddSearchPath(aliases.ResolvePath("interface>").c_str());
    }

    void Frame(double dt)
    {
        clock += dt;
        UILib::SetTimeOverride(clock);
        manager->Update();
    }

    // Plays the script in the map's cut-scene window as the map screen plays it: the key variables set
    // every frame from keys (yellow, red, blue), each page handed to page once typed out in the box the
    // scene's "dialogbox" resource made, and then continued; with hurry
    // a click on the window while a page types, which types it ten times faster. Answers the pages seen;
    // fails the test when the script does not load or is still playing after a minute.
    int PlayInCutsceneWindow(const fs::path& script, const std::array<bool, 3>& keys, bool hurry,
                             const std::function<void(CDialogBox& box)>& page)
    {
        auto* panel = static_cast<UILib::CPanel*>(UILib::CPanel::Create());
        panel->SetColor(CColor(60, 110, 70, 255)); // stands in for the map behind the cut-scene
        panel->SetSize(MediaTesting::ScreenWidth, MediaTesting::ScreenHeight);
        root->AddChild(panel->GetHandle());
        EXPECT_TRUE(system->GetWindowFactory()->LoadLayoutWindows("interface>mapscreen_cutscenewindow.xml",
                                                                  panel, nullptr));
        UILib::CWindow* window = root->FindChildByName("cutscenewindow", true);
        UILib::CWindow* canvas = root->FindChildByName("cutscenecanvas", true);
        if (window == nullptr || canvas == nullptr)
        {
            ADD_FAILURE() << "the cut-scene window lacks its window or canvas";
            panel->Delete();
            return 0;
        }
        window->SetVisible(true);
        panel->PlayAnimation("cutscene", true, 2.0f, false);
        for (int i = 0; i < 60; ++i)
        {
            Frame(1.0 / 60.0);
        }

        CSequenceDialog dialog(window);
        CQuarrowSequencePlayer player;
        player.SetCanvas(canvas);
        player.SetSequenceDialog(&dialog);
        player.RegisterCommands();
        int pages = 0;
        if (player.Load(script.string()))
        {
            player.Start();
            constexpr double dt = 1.0 / 30.0;
            for (double simulated = 0.0; simulated < 60.0 && !player.IsFinished(); simulated += dt)
            {
                const char* const names[] = {"hasyellowkey", "hasredkey", "hasbluekey"};
                for (int key = 0; key < 3; ++key)
                {
                    player.SetVariable(names[key], keys[key] ? "true" : "false");
                }
                player.Update(dt);
                Frame(dt);
                CDialogBox* dialogBox = player.GetDialogBox();
                if (dialog.IsContinueOffered())
                {
                    ++pages;
                    EXPECT_NE(nullptr, dialogBox) << "continue offered without a box";
                    if (dialogBox != nullptr)
                    {
                        page(*dialogBox);
                    }
                    dialog.GetContinueButton()->NotifyClick();
                }
                else if (hurry && dialogBox != nullptr && !dialogBox->IsFinished())
                {
                    CPoint point(10, 10);
                    window->OnLButtonDown(point, 0);
                }
            }
            EXPECT_TRUE(player.IsFinished()) << script << " is still playing after a minute";
        }
        else
        {
            ADD_FAILURE() << script << " does not load";
        }
        player.Shutdown();
        panel->Delete();
        return pages;
    }

    double clock = 0.0;
};

class HintScriptsTest : public ScriptCheckTest, public ::testing::WithParamInterface<std::string>
{
};

std::string Name(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name = fs::path(info.param).parent_path().string();
    return (name.empty() ? "" : name + "_") + fs::path(info.param).stem().string();
}

const char* const kRegions[] = {"jungle", "swamp", "cave", "temple"};

// Below media/sequences: each region's "needkey_" and "needgold_" script, then the key locks' own
// hints in the region folders ("swamp/needkey_red.xml").
std::vector<std::string> HintScripts()
{
    std::vector<std::string> scripts;
    for (const char* kind : {"needkey_", "needgold_"})
    {
        for (const char* region : kRegions)
        {
            scripts.push_back(std::string(kind) + region + ".xml");
        }
    }
    for (const char* region : kRegions)
    {
        std::set<std::string> own;
        for (const fs::directory_entry& entry :
             fs::directory_iterator(fs::path(QUARROW_MEDIA_DIR) / "sequences" / region))
        {
            const std::string file = entry.path().filename().string();
            if (entry.is_regular_file() && file.rfind("needkey_", 0) == 0)
            {
                own.insert(std::string(region) + "/" + file);
            }
        }
        scripts.insert(scripts.end(), own.begin(), own.end());
    }
    return scripts;
}

} // namespace

TEST_P(HintScriptsTest, PassesTheScriptCheck)
{
    const fs::path media = QUARROW_MEDIA_DIR;
    const fs::path script = media / "sequences" / GetParam();
    ASSERT_TRUE(fs::is_regular_file(script));
    for (const std::string& problem : MediaTesting::CheckSequenceScript(script, media))
    {
        ADD_FAILURE() << problem;
    }
}

// A hint uses the map's box (no "mode") and has no board command: there is no puzzle on the map.
TEST_P(HintScriptsTest, UsesTheMapBoxAndNoBoardCommand)
{
    TiXmlDocument document;
    ASSERT_TRUE(document.LoadFile((fs::path(QUARROW_MEDIA_DIR) / "sequences" / GetParam()).string().c_str()));
    int boxes = 0;
    std::function<void(const TiXmlElement*)> visit = [&](const TiXmlElement* element) {
        const std::string name = element->Value();
        EXPECT_TRUE(name != "blockat" && name != "noblockat" && name != "puzzlesolved" &&
                    name != "disablegamecontrols" && name != "waitforever")
            << name;
        if (name == "dialogbox" && std::string(element->Parent()->Value()) == "resources")
        {
            ++boxes;
            EXPECT_EQ(nullptr, element->Attribute("mode"));
        }
        for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
        {
            visit(child);
        }
    };
    visit(document.RootElement());
    EXPECT_GT(boxes, 0);
}

INSTANTIATE_TEST_SUITE_P(Hints, HintScriptsTest, ::testing::ValuesIn(HintScripts()), Name);

// The check itself finds each kind of fault in a script written to fail it.
TEST_F(ScriptCheckTest, FindsEachKindOfFault)
{
    const fs::path script =
        fs::temp_directory_path() / ("faulty_script_" + std::to_string(::getpid()) + ".xml");
    {
        std::ofstream file(script);
        file << "<sequence><scene id=\"a\"><resources><dialogbox/><fog/></resources><script>"
                "<dialogbox>Straße</dialogbox>"
                "<dialogbox>one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
                "fifteen sixteen seventeen eighteen nineteen twenty twenty-one twenty-two twenty-three "
                "twenty-four twenty-five twenty-six twenty-seven twenty-eight twenty-nine thirty</dialogbox>"
                "<waitforall><nosuchcondition/></waitforall><jump/>"
                "<switchtoscene id=\"b\"/><switchtosequence file=\"nosuchfile.xml\"/>"
                "</script></scene></sequence>";
    }
    const std::vector<std::string> problems = MediaTesting::CheckSequenceScript(script, QUARROW_MEDIA_DIR);
    fs::remove(script);
    std::string all;
    for (const std::string& problem : problems)
    {
        all += problem + "\n";
    }
    for (const char* expected : {"'ß' has no glyph", "more than three lines", "no scene 'b'",
                                 "no sequence file 'nosuchfile.xml'", "resource with the name 'fog'",
                                 "condition with the name 'nosuchcondition'", "action with the name 'jump'"})
    {
        EXPECT_NE(std::string::npos, all.find(expected)) << expected << " not in:\n" << all;
    }
}

namespace
{

struct HintRun
{
    std::string script;
    bool allKeys;
};

class HintRunTest : public ScriptCheckTest, public ::testing::WithParamInterface<HintRun>
{
};

std::string RunName(const ::testing::TestParamInfo<HintRun>& info)
{
    return fs::path(info.param.script).stem().string() + (info.param.allKeys ? "_allkeys" : "_nokeys");
}

std::vector<HintRun> HintRuns()
{
    std::vector<HintRun> runs;
    for (const char* kind : {"needkey_", "needgold_"})
    {
        for (const char* region : {"jungle", "swamp", "cave", "temple"})
        {
            for (const bool allKeys : {false, true})
            {
                runs.push_back({std::string(kind) + region + ".xml", allKeys});
            }
        }
    }
    return runs;
}

} // namespace

// The hint plays in the map's cut-scene window as the map screen plays it (the key variables set every
// frame) to its end within a minute, continue pressed whenever it is offered; each page offered is typed
// out in the box, and the jungle's pages are written for a person to look at.
TEST_P(HintRunTest, PlaysToItsEndWithContinuePressedWhenOffered)
{
    const HintRun& run = GetParam();
    const fs::path output = QUARROW_TEST_OUTPUT_DIR;
    fs::create_directories(output);
    int pages = 0;
    const std::array<bool, 3> keys = {run.allKeys, run.allKeys, run.allKeys};
    const int played = PlayInCutsceneWindow(
        fs::path(QUARROW_MEDIA_DIR) / "sequences" / run.script, keys, false, [&](CDialogBox& box) {
            ++pages;
            manager->PaintLayers();
            // The page is typed out: the box shows dark letter pixels in its text area.
            const UILib::CCanvas* boxCanvas = box.GetCanvas(false);
            ASSERT_NE(nullptr, boxCanvas);
            const BaseLib::CSize size = box.GetSize();
            UILib::CBitmap picture(size.cx, size.cy, true);
            BaseLib::CColor* pixels = picture.GetWritablePixels();
            int ink = 0;
            for (int y = 0; y < size.cy; ++y)
            {
                for (int x = 0; x < size.cx; ++x)
                {
                    const CColor pixel = boxCanvas->GetPixel(x, y);
                    pixels[y * size.cx + x] = pixel;
                    const bool inText = x >= 14 && x < 14 + 474 && y >= 20 && y < 20 + 90;
                    ink += inText && pixel.GetAlpha() == 255 && pixel.GetRed() < 80 ? 1 : 0;
                }
            }
            EXPECT_GT(ink, 500) << "page " << pages;
            if (run.script.find("jungle") != std::string::npos)
            {
                EXPECT_TRUE(UILib::WriteBitmapPng(
                    (output / ("hint_" + RunName({run, 0}) + "_page" + std::to_string(pages) + ".png"))
                        .string(),
                    picture));
            }
        });
    EXPECT_GE(played, 1);
}

INSTANTIATE_TEST_SUITE_P(Hints, HintRunTest, ::testing::ValuesIn(HintRuns()), RunName);

namespace
{

using Keys = std::array<bool, 3>; // yellow, red, blue held

// A key lock of a map, the keys a player can hold when trying it without its key, and the hint each
// try makes pending.
struct LockTry
{
    std::string region;
    CPoint cell;
    int kind = 0; // the key the lock takes: 0 yellow, 1 red, 2 blue
    std::map<Keys, std::string> hints;
};

template <typename Visit> void ForEachCell(CMap& map, Visit visit)
{
    for (int y = 0; y < map.GetSize().cy; ++y)
    {
        for (int x = 0; x < map.GetSize().cx; ++x)
        {
            visit(x, y, map.GetCell(x, y));
        }
    }
}

// The map of index started from the record with every level it reveals solved (three gold each), again
// until no more is revealed: all a player can do without taking a key or opening a lock.
std::unique_ptr<CMap> SettledMap(ProgressRecord& record, int index)
{
    std::unique_ptr<CMap> map = MediaTesting::LoadShippedMap(index);
    for (bool solvedMore = true; solvedMore;)
    {
        map->LoadProgress(record);
        solvedMore = false;
        ForEachCell(*map, [&](int, int, const MapCell& cell) {
            if (cell.IsRevealed() && cell.HasPuzzle() && !cell.IsSolved())
            {
                LevelRecord& level = record.GetMapProgress(index).GetLevelRecord(cell.puzzle);
                level.SetSolved(10);
                level.RaiseRating(3);
                solvedMore = true;
            }
        });
    }
    return map;
}

// Every point a player can reach on the map by the map's own rules, one key taken or one lock opened at
// a time in every order: at each, every key lock in reach that the keys held do not open is tried, and
// the hint it makes pending is kept with the keys held.
void ExploreKeyLocks(const ProgressRecord& from, int index, std::set<std::vector<std::int64_t>>& seen,
                     std::map<std::pair<int, int>, LockTry>& locks)
{
    ProgressRecord record = from;
    std::unique_ptr<CMap> map = SettledMap(record, index);
    std::vector<std::int64_t> state;
    ForEachCell(*map, [&](int, int, const MapCell& cell) { state.push_back(cell.state); });
    for (int key = 0; key < 3; ++key)
    {
        state.push_back(map->GetKeyCount(key));
    }
    if (!seen.insert(state).second)
    {
        return;
    }
    const Keys held = {map->GetKeyCount(0) > 0, map->GetKeyCount(1) > 0, map->GetKeyCount(2) > 0};
    std::vector<std::pair<CPoint, bool>> steps; // the cell, and whether it is a lock to open
    ForEachCell(*map, [&](int x, int y, const MapCell& cell) {
        if (!cell.IsRevealed())
        {
            return;
        }
        const std::uint32_t needed = cell.flags & MapCell::NeedsAnyKey;
        if ((cell.flags & (MapCell::ProvidesKeyA | MapCell::ProvidesKeyB | MapCell::ProvidesKeyC)) != 0 &&
            (cell.state & MapCell::StateKeysTaken) == 0)
        {
            steps.emplace_back(CPoint(x, y), false);
        }
        if (!map->IsCellLocked(x, y))
        {
            return;
        }
        steps.emplace_back(CPoint(x, y), true);
        for (int kind = 0; kind < 3 && needed != 0; ++kind)
        {
            if ((needed & (MapCell::NeedsKeyA << kind)) != 0 && map->GetKeyCount(kind) == 0)
            {
                ProgressRecord trial = record;
                std::unique_ptr<CMap> tried = SettledMap(trial, index);
                std::string hint;
                EXPECT_FALSE(tried->EnterCell(x, y));
                EXPECT_TRUE(tried->TakePendingSequence(hint)) << x << ", " << y;
                LockTry& lock = locks[{x, y}];
                lock.region = kRegions[index - 1];
                lock.cell = CPoint(x, y);
                lock.kind = kind;
                lock.hints[held] = hint;
            }
        }
    });
    for (const auto& [cell, open] : steps)
    {
        ProgressRecord next = record;
        std::unique_ptr<CMap> step = SettledMap(next, index);
        if (open)
        {
            if (!step->EnterCell(cell.x, cell.y))
            {
                continue;
            }
        }
        else
        {
            step->VisitCell(cell.x, cell.y);
        }
        step->SaveProgress(next);
        ExploreKeyLocks(next, index, seen, locks);
    }
}

// The words for the three key colours in each language, as whole words in any case and form.
const std::map<std::string, std::array<const char*, 3>>& ColourWords()
{
    static const std::map<std::string, std::array<const char*, 3>> words = {
        {"english", {"yellow", "red", "blue"}},
        {"german", {"gelb(e|en|er|es|em)?", "rot(e|en|er|es|em)?", "blau(e|en|er|es|em)?"}},
        {"french", {"jaunes?", "rouges?", "bleue?s?"}},
        {"spanish", {"amarill[oa]s?", "roj[oa]s?", "azul(es)?"}},
        {"italian", {"giall[oaei]", "ross[oaei]", "blu"}},
    };
    return words;
}

} // namespace

// At every key lock of the four maps, with every set of keys a player can hold there without the lock's
// key (the map's own rules give them), the lock's hint plays to its end in the map's cut-scene window in
// every language and names the lock's colour and no other.
TEST_F(ScriptCheckTest, EveryKeyLockNamesItsColourWithEveryKeysAPlayerCanHoldInEveryLanguage)
{
    std::map<std::pair<int, int>, LockTry> all[4];
    {
        Platform::DebugOutputCapture quiet;
        for (int index = 1; index <= 4; ++index)
        {
            ProgressRecord record;
            record.SetCurrentMap(index);
            record.GetMapProgress(index).SetOpen(true);
            std::set<std::vector<std::int64_t>> seen;
            ExploreKeyLocks(record, index, seen, all[index - 1]);
            // Every key lock of the map is in reach of some point and tried there.
            std::unique_ptr<CMap> map = SettledMap(record, index);
            std::size_t keyLocks = 0;
            ForEachCell(*map, [&](int, int, const MapCell& cell) {
                keyLocks += (cell.flags & MapCell::NeedsAnyKey) != 0 ? 1 : 0;
            });
            EXPECT_EQ(keyLocks, all[index - 1].size()) << kRegions[index - 1];
        }
    }
    std::vector<std::string> languages = {"english"};
    for (const MediaGen::TranslationLanguage& language : MediaGen::TranslationLanguages())
    {
        languages.push_back(language.name);
    }
    for (int index = 1; index <= 4; ++index)
    {
        for (const auto& [cell, lock] : all[index - 1])
        {
            std::string sets;
            for (const auto& [keys, hint] : lock.hints)
            {
                sets +=
                    std::string(" ") + (keys[0] ? "Y" : "-") + (keys[1] ? "R" : "-") + (keys[2] ? "B" : "-");
            }
            std::printf("%s (%d, %d), %s key: keys held%s\n", lock.region.c_str(), lock.cell.x, lock.cell.y,
                        ColourWords().at("english")[lock.kind], sets.c_str());
            for (const auto& [keys, hint] : lock.hints)
            {
                const std::string where = lock.region + " (" + std::to_string(lock.cell.x) + ", " +
                                          std::to_string(lock.cell.y) + ") holding " + (keys[0] ? "Y" : "-") +
                                          (keys[1] ? "R" : "-") + (keys[2] ? "B" : "-") + ": " + hint;
                SCOPED_TRACE(where);
                for (const std::string& language : languages)
                {
                    const fs::path script =
                        fs::path(QUARROW_MEDIA_DIR) /
                        (language == "english" ? "sequences/" + hint
                                               : MediaGen::TranslatedCopyPath("sequences/" + hint, language));
                    std::string told;
                    PlayInCutsceneWindow(script, keys, true, [&](CDialogBox& box) {
                        told += std::string(static_cast<const char*>(box.GetTextLabel()->GetText())) + "\n";
                    });
                    for (int kind = 0; kind < 3; ++kind)
                    {
                        const std::regex word(std::string("\\b(") + ColourWords().at(language)[kind] + ")\\b",
                                              std::regex::icase);
                        EXPECT_EQ(kind == lock.kind, std::regex_search(told, word))
                            << language << (kind == lock.kind ? " does not name " : " names ")
                            << ColourWords().at("english")[kind] << ":\n"
                            << told;
                    }
                }
            }
        }
    }
}
