// A level's surroundings: environment files, the defaults that replace missing media names, the lights
// built from the environment, and the whole level scene that "StartLevel" builds and "ShutLevel" takes
// down, with the arrow markers the cut-scenes show through the input channel.
#include "WorldFixture.h"
#include "engine/Camera.h"
#include "engine/ModelFactory.h"
#include "framework/LightSourceNode.h"
#include "framework/ModelNode.h"
#include "framework/SceneManager.h"
#include "game/content/EnvironmentDescription.h"
#include "game/content/LevelList.h"
#include "game/content/PuzzleResourceDefaults.h"
#include "game/input/QuarrowInputChannel.h"
#include "game/puzzle/ArrowMarkerEntityNode.h"
#include "game/puzzle/PuzzleEntityNode.h"
#include "platform/os/DebugOutput.h"
#include "tests/game/harness/RecordingSoundDevice.h"
#include "tests/media/MediaFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using BaseLib::CVector3;

// Compares each component separately against an absolute tolerance rather than measuring distance.
// A NaN component never counts as near, because every comparison with it is false.
bool Near(const CVector3& a, const CVector3& b, float tolerance = 1e-5f)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}

// Counts lines that contain part at least once, not occurrences. For example, "a\nab a" with "a"
// gives 2.
int CountLines(const std::string& text, const std::string& part)
{
    int lines = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        lines += line.find(part) != std::string::npos;
    }
    return lines;
}

// Adds nothing to TempFolderTest; the cases use its WriteFile and PathOf helpers.
class EnvironmentFileTest : public TempFolderTest
{
};

TEST_F(EnvironmentFileTest, FilesReadAsTheirElementsSayWithDefaultsForWhatIsMissingOrUnusable)
{
    const LightDescription kept{{0.0f, 0.0f, 1.0f}, {0.5f, 0.5f, 0.5f}, false};
    // The lights the description holds before loading, so a failed load can be seen to leave them
    // untouched.
    const std::vector<LightDescription> before{kept};
    const LightDescription plain; // (0, 1, 0), white, shadow
    struct Case
    {
        const char* name;
        const char* text;
        bool loads;
        const char* model;
        const char* sequence;
        std::vector<LightDescription> lights;
        int traces; // lines naming the file
    };
    // Directions are normalised: "0 0 -2" becomes (0, 0, -1), and "3 0 4", of length 5, becomes
    // (0.6, 0, 0.8). Zero, NaN, infinite and two-component directions fall back to the default
    // light, and the baddirs case leaves three trace lines naming the file. "YES" reads as a
    // shadow, while "0" and "On" read as none. A wrong root or broken XML fails and keeps the
    // earlier lights, but model and sequence come back empty. A good file without lights clears
    // them.
    const Case cases[] = {
        {"full",
         "<environment><model name=\"env_basic.x\"/><sequence name=\"intro\"/><lights>"
         "<light dir=\"0 0 -2\" color=\"1 0.5 0.25\" shadow=\"false\"/><light/></lights></environment>",
         true,
         "env_basic.x",
         "intro",
         {{{0.0f, 0.0f, -1.0f}, {1.0f, 0.5f, 0.25f}, false}, plain},
         0},
        {"nolights", "<environment><model name=\"m\"/></environment>", true, "m", "", {}, 0},
        {"emptylights", "<environment><lights/></environment>", true, "", "", {}, 0},
        {"wrongroot", "<environmnt><model name=\"m\"/><lights><light/></lights></environmnt>", false, "", "",
         before, 0},
        {"notxml", "<environment><model", false, "", "", before, 0},
        {"shadows",
         "<environment><lights><light shadow=\"YES\"/><light shadow=\"0\"/><light shadow=\"On\"/><light/>"
         "</lights></environment>",
         true,
         "",
         "",
         {plain, {plain.direction, plain.colour, false}, {plain.direction, plain.colour, false}, plain},
         0},
        {"baddirs",
         "<environment><lights><light dir=\"0 0 0\"/><light dir=\"nan nan nan\"/><light dir=\"inf 0 0\"/>"
         "<light dir=\"1 2\" color=\"0 1\"/><light dir=\"3 0 4\"/></lights></environment>",
         true,
         "",
         "",
         {plain, plain, plain, plain, {{0.6f, 0.0f, 0.8f}, plain.colour, true}},
         3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string file = std::string(c.name) + ".xml";
        WriteFile(file, c.text);
        EnvironmentDescription description;
        // Every field is preset to a marker value so each check shows whether the loader overwrote
        // it.
        description.modelName = "old";
        description.sequenceName = "old";
        description.lights = before;
        // Captures debug output so the lines naming the file can be counted after the load.
        Platform::DebugOutputCapture capture;
        EXPECT_EQ(c.loads, LoadEnvironmentDescription(description, PathOf(file)));
        // The file name is recorded whether or not the load succeeds.
        EXPECT_EQ(PathOf(file), description.fileName);
        EXPECT_EQ(c.model, description.modelName);
        EXPECT_EQ(c.sequence, description.sequenceName);
        ASSERT_EQ(c.lights.size(), description.lights.size());
        for (std::size_t i = 0; i < c.lights.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_TRUE(Near(c.lights[i].direction, description.lights[i].direction))
                << description.lights[i].direction.ToString();
            EXPECT_TRUE(Near(c.lights[i].colour, description.lights[i].colour));
            EXPECT_EQ(c.lights[i].shadow, description.lights[i].shadow);
        }
        EXPECT_EQ(c.traces, CountLines(capture.Text(), PathOf(file))) << capture.Text();
    }
    // A file that is not there fails the same way.
    EnvironmentDescription description;
    description.lights = before;
    // A file that cannot be opened returns false and keeps the single earlier light.
    EXPECT_FALSE(LoadEnvironmentDescription(description, PathOf("absent.xml")));
    EXPECT_EQ(1u, description.lights.size());
}

// "model>" is prefixed and ".x" is appended only when the name lacks it. The dot in "env.v2/" is
// not taken as an extension, and an empty name yields an empty file.
TEST(EnvironmentModelFileTest, EmptyNamesLoadNothingAndBareNamesGetTheModelExtension)
{
    EXPECT_EQ("", EnvironmentModelFile(""));
    EXPECT_EQ("model>jungle_env.x", EnvironmentModelFile("jungle_env"));
    EXPECT_EQ("model>jungle_env.x", EnvironmentModelFile("jungle_env.x"));
    EXPECT_EQ("model>env.v2/jungle.x", EnvironmentModelFile("env.v2/jungle"));
}

// A media folder of the test's own: gfx sets "gs_plastic" and "jungle" with a board and one block model
// each, and the environment "jungle1".
class ResourceDefaultsTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // Aliases point at the temp folder first so the files written next resolve through
        // "model>" and "environment>". Only the files' existence matters, hence the one-character
        // content. The gs_plastic set has a 6x6 board only.
        TempFolderTest::SetUp();
        aliases.RegisterPathAlias("model", PathOf("models"));
        aliases.RegisterPathAlias("environment", PathOf("environments"));
        for (const char* file :
             {"models/gs_plastic/field_6x6.x", "models/jungle/field_6x6.x", "models/jungle/field_8x6.x",
              "models/jungle/blk_red.x", "models/jungle/blk_default.x", "environments/jungle1.xml",
              "environments/swamp1.xml"})
        {
            WriteFile(file, "x");
        }
    }

    // The block list is resized to the puzzle's block count, so a shorter list leaves the
    // remaining blocks with empty model names.
    void Name(const char* gfx, const char* board, const char* environment, std::vector<std::string> blocks)
    {
        puzzle.SetGfxSetName(gfx);
        puzzle.SetBoardName(board);
        puzzle.SetEnvironmentName(environment);
        blocks.resize(puzzle.GetBlocks().size());
        for (std::size_t i = 0; i < blocks.size(); ++i)
        {
            puzzle.GetBlocks()[i]->SetModelName(blocks[i]);
        }
    }

    std::vector<std::string> BlockModels() const
    {
        std::vector<std::string> names;
        for (const CBlock* block : puzzle.GetBlocks())
        {
            names.push_back(block->GetModelName());
        }
        return names;
    }

    BaseLib::CPathAliases aliases;
    CEditablePuzzle puzzle;
};

TEST_F(ResourceDefaultsTest, MissingNamesGetDefaultsThatExistAndPresentOnesStay)
{
    // At least three blocks are needed because the "missing block models" case names three.
    WriteFile("grid.txt", GameTesting::kGrid);
    ASSERT_TRUE(puzzle.BuildFromCharGrid(PathOf("grid.txt")));
    ASSERT_GE(puzzle.GetBlocks().size(), 3u);
    const std::vector<std::string> both{"gs_plastic", "jungle"};
    struct Case
    {
        const char* name;
        std::vector<std::string> gfxSets;
        const char* gfx;
        const char* board;
        const char* environment;
        std::vector<std::string> blocks;
        const char* gfxAfter;
        const char* boardAfter;
        const char* environmentAfter;
        std::vector<std::string> blocksAfter;
    };
    // An unknown or empty gfx set becomes a listed set other than gs_plastic (jungle, in either
    // order). It falls back to gs_plastic only when that is the sole set, and stays as it is with
    // no sets. A board or block with no file under the resulting set becomes field_6x6 or
    // blk_default; for example, field_8x6 and blk_red under gs_plastic. Empty block names stay
    // empty. An unknown environment becomes jungle1.
    const Case cases[] = {
        {"unknown gfx, gs_plastic first",
         both,
         "cave",
         "field_8x6",
         "swamp1",
         {"blk_red"},
         "jungle",
         "field_8x6",
         "swamp1",
         {"blk_red"}},
        {"unknown gfx, gs_plastic alone",
         {"gs_plastic"},
         "cave",
         "field_8x6",
         "swamp1",
         {"blk_red"},
         "gs_plastic",
         "field_6x6",
         "swamp1",
         {"blk_default"}},
        {"unknown gfx, another first",
         {"jungle", "gs_plastic"},
         "",
         "field_6x6",
         "swamp1",
         {},
         "jungle",
         "field_6x6",
         "swamp1",
         {}},
        {"no gfx sets",
         {},
         "cave",
         "field_8x6",
         "swamp1",
         {"blk_red"},
         "cave",
         "field_6x6",
         "swamp1",
         {"blk_default"}},
        {"missing board", both, "jungle", "field_9x9", "swamp1", {}, "jungle", "field_6x6", "swamp1", {}},
        {"missing environment",
         both,
         "jungle",
         "field_6x6",
         "lava3",
         {},
         "jungle",
         "field_6x6",
         "jungle1",
         {}},
        {"missing block models",
         both,
         "jungle",
         "field_6x6",
         "swamp1",
         {"blk_gone", "", "blk_red"},
         "jungle",
         "field_6x6",
         "swamp1",
         {"blk_default", "", "blk_red"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Name(c.gfx, c.board, c.environment, c.blocks);
        std::vector<std::string> expected = c.blocksAfter;
        // Padded the same way Name pads the block names, so unnamed blocks are expected to be
        // empty.
        expected.resize(puzzle.GetBlocks().size());
        ApplyPuzzleResourceDefaults(puzzle, c.gfxSets, aliases);
        EXPECT_EQ(c.gfxAfter, puzzle.GetGfxSetName());
        EXPECT_EQ(c.boardAfter, puzzle.GetBoardName());
        EXPECT_EQ(c.environmentAfter, puzzle.GetEnvironmentName());
        EXPECT_EQ(expected, BlockModels());
    }
    // Everything present: no setter runs, so the change number stays.
    Name("jungle", "field_8x6", "swamp1", {"blk_red", "", "blk_default"});
    // The change number shows whether any setter ran, because a setter call would change it.
    const auto change = puzzle.GetChangeNumber();
    ApplyPuzzleResourceDefaults(puzzle, both, aliases);
    EXPECT_EQ(change, puzzle.GetChangeNumber());
    EXPECT_EQ("field_8x6", puzzle.GetBoardName());
    // A default that is missing itself is kept, and not replaced by anything else.
    fs::remove(PathOf("models/jungle/field_6x6.x"));
    fs::remove(PathOf("environments/jungle1.xml"));
    Name("jungle", "field_6x6", "jungle1", {});
    const auto change2 = puzzle.GetChangeNumber();
    ApplyPuzzleResourceDefaults(puzzle, both, aliases);
    // Both names now equal defaults whose files are gone, yet no setter runs, so a missing default
    // is never swapped for another name.
    EXPECT_EQ(change2, puzzle.GetChangeNumber());
}

// The lights of the environment "jungle1" of the test's own folder, built by a level start.
class LevelLightsTest : public GameTesting::WorldFixture
{
};

TEST_F(LevelLightsTest, EachLightHangsInAnOrthonormalFrameWhoseThirdRowIsItsDirection)
{
    // Points the environment alias at the temp folder so the level's "jungle1" environment is the
    // file written below.
    controller.GetPathAliases().RegisterPathAlias("environment", PathOf("environments"));
    const float s = 1.0f / std::sqrt(3.0f);
    // Axis, diagonal and (0, 1, 0) directions are written doubled, so the frames can only match if
    // the loader normalises them. The blue channel (0.1 times the index) tells the lights apart,
    // and the shadow flag alternates.
    const std::vector<CVector3> directions{{1, 0, 0}, {-1, 0, 0}, {0, 0, -1}, {s, -s, s}, {0, 1, 0}};
    std::string text = "<environment><lights>";
    for (std::size_t i = 0; i < directions.size(); ++i)
    {
        const CVector3& d = directions[i];
        text += "<light dir=\"" + std::to_string(d.x * 2) + " " + std::to_string(d.y * 2) + " " +
                std::to_string(d.z * 2) + "\" color=\"0.25 0.5 " +
                std::to_string(0.1 * static_cast<double>(i)) + "\" shadow=\"" +
                (i % 2 == 0 ? "true" : "false") + "\"/>";
    }
    WriteFile("environments/jungle1.xml", text + "</lights></environment>");
    world.LoadLevel(PathOf("grid.txt"));
    ASSERT_NE(nullptr, world.GetPuzzle());
    ASSERT_EQ("jungle1", world.GetPuzzle()->GetEnvironmentName());
    GameLib::CTransformNode* lights = world.GetLightsNode();
    ASSERT_NE(nullptr, lights);
    // The lights node hangs directly under the scene root.
    EXPECT_EQ(world.GetSceneManager()->GetRootNode(), lights->GetParent());
    ASSERT_EQ(directions.size(), lights->GetChildCount());
    for (std::size_t i = 0; i < directions.size(); ++i)
    {
        SCOPED_TRACE(directions[i].ToString());
        // Each light is a transform frame holding exactly one light source node.
        auto* frame = static_cast<GameLib::CTransformNode*>(lights->GetChild(i));
        ASSERT_TRUE(frame->IsKindOf(typeid(GameLib::CTransformNode)));
        const BaseLib::CMatrix& m = frame->GetLocalTransform();
        CVector3 rows[3];
        // Rows must be unit length with a zero fourth column, and pairwise dot products near zero
        // make the rotation orthonormal.
        for (int r = 0; r < 3; ++r)
        {
            rows[r] = {m.m[r][0], m.m[r][1], m.m[r][2]};
            EXPECT_EQ(0.0f, m.m[r][3]);
            EXPECT_NEAR(1.0f, rows[r].Length(), 1e-5f);
        }
        EXPECT_NEAR(0.0f, rows[0].Dot(rows[1]), 1e-5f);
        EXPECT_NEAR(0.0f, rows[0].Dot(rows[2]), 1e-5f);
        EXPECT_NEAR(0.0f, rows[1].Dot(rows[2]), 1e-5f);
        EXPECT_TRUE(Near(directions[i], rows[2])) << rows[2].ToString();
        EXPECT_EQ(1.0f, m.m[3][3]);
        // The frame only rotates; its translation row stays at the origin.
        EXPECT_TRUE(Near(CVector3(0, 0, 0), {m.m[3][0], m.m[3][1], m.m[3][2]}));
        ASSERT_EQ(1u, frame->GetChildCount());
        auto* source = static_cast<GameLib::CLightSourceNode*>(frame->GetChild(0));
        ASSERT_TRUE(source->IsKindOf(typeid(GameLib::CLightSourceNode)));
        const Qen::CLightDescription& light = *source->GetLight();
        EXPECT_EQ(0, light.type);
        EXPECT_TRUE(Near(CVector3(0.25f, 0.5f, 0.1f * static_cast<float>(i)), light.colour));
        EXPECT_EQ(i % 2 == 0, light.castsShadows);
        // The renderer reads the direction from the world matrix.
        EXPECT_TRUE(Near(directions[i], light.direction)) << light.direction.ToString();
    }
    // The camera animation name is built from the puzzle's gfx set and board names under the
    // "animation>" alias.
    EXPECT_EQ("animation>camera_" + world.GetPuzzle()->GetGfxSetName() + "_" +
                  world.GetPuzzle()->GetBoardName() + ".x",
              world.GetCameraAnimationName());
    // Shutting the level removes the lights node and every root child, and clears the camera
    // animation name.
    world.ShutLevel();
    EXPECT_EQ(nullptr, world.GetLightsNode());
    EXPECT_EQ(0u, world.GetSceneManager()->GetRootNode()->GetChildCount());
    EXPECT_EQ("", world.GetCameraAnimationName());
}

// The file a model node's model was loaded from; empty without a model.
std::string ModelFile(const GameLib::CModelNode& node)
{
    // Only models whose parameters are the model factory's parameter type carry a file name; a
    // missing model or missing parameters give an empty string.
    const BaseLib::CResourcePtr<Qen::CModel> model = node.GetModel();
    if (!model || model->GetParameters() == nullptr)
    {
        return "";
    }
    return static_cast<const Qen::CModelFactory::TModelParameters*>(model->GetParameters())->fileName;
}

// The committed levels in a world on a real device with the game's aliases.
class LevelSceneTest : public MediaTesting::MediaFixture
{
protected:
    void SetUp() override
    {
        MediaTesting::MediaFixture::SetUp();
        // Level files resolve through the "level" alias into the media folder's levels directory.
        // The recording sound device is installed before Initialize so the world picks it up, and
        // TearDown undoes these steps in reverse.
        controller.GetPathAliases().RegisterPathAlias("level",
                                                      MediaTesting::MediaFolder().string() + "/levels");
        GameTesting::RecordingSoundDevice::Install();
        world.Initialize();
        context = world.GetGameContext();
        root = world.GetSceneManager()->GetRootNode();
    }
    void TearDown() override
    {
        world.Shutdown();
        GameTesting::RecordingSoundDevice::Uninstall();
        MediaTesting::MediaFixture::TearDown();
    }

    // Posting and then processing at once makes each command's effect visible as soon as Command
    // returns.
    void Command(const char* name, const std::string& argument = "")
    {
        world.GetCommandQueue()->PostCommand(name, argument);
        world.ProcessCommands();
    }

    std::vector<GameLib::CSceneGraphNode*> RootChildren() const
    {
        std::vector<GameLib::CSceneGraphNode*> children;
        for (std::size_t i = 0; i < root->GetChildCount(); ++i)
        {
            children.push_back(root->GetChild(i));
        }
        return children;
    }

    // The level's nodes as the root holds them: environment model, lights, puzzle, markers detached.
    void ExpectLevelScene(const std::vector<GameLib::CSceneGraphNode*>& before)
    {
        // Level nodes are appended after whatever the root held before, in environment, lights,
        // puzzle order.
        std::vector<GameLib::CSceneGraphNode*> expected = before;
        expected.push_back(world.GetEnvironmentNode());
        expected.push_back(world.GetLightsNode());
        expected.push_back(world.GetPuzzleNode());
        EXPECT_EQ(expected, RootChildren());
        EXPECT_NE(nullptr, world.GetEnvironmentNode());
        EXPECT_NE(nullptr, world.GetLightsNode());
        EXPECT_NE(nullptr, world.GetPuzzleNode());
        for (int marker : {0, 1})
        {
            ASSERT_NE(nullptr, world.GetArrowMarker(marker));
            EXPECT_EQ(nullptr, world.GetArrowMarker(marker)->GetParent());
        }
        // One light frame per light in the loaded environment.
        EXPECT_EQ(world.GetEnvironment().lights.size(), world.GetLightsNode()->GetChildCount());
        EXPECT_EQ(GameContext::LevelRunning, context->GetState());
    }

    CQuarrowWorld world{&controller};
    GameContext* context = nullptr;
    GameLib::CTransformNode* root = nullptr;
};

TEST_F(LevelSceneTest, EveryLevelStartsWithItsWholeSceneAndShutsBackToTheRootItHadWithoutAMissingFile)
{
    // A node of another owner stays through every level.
    GameLib::CTransformNode* other = GameLib::CTransformNode::Create();
    root->AddChild(other);
    const std::vector<GameLib::CSceneGraphNode*> before = RootChildren();
    Platform::DebugOutputCapture capture;
    int levels = 0;
    // Walks the level lists of map indices 0 to 4 and starts and shuts every level they name.
    for (int32_t index = 0; index < 5; ++index)
    {
        for (const std::string& file : LoadLevelList(GetMapFileName(index), controller.GetPathAliases()))
        {
            SCOPED_TRACE(file);
            // Each start begins from GameOpen, the state a shut level returns to.
            context->SetState(GameContext::GameOpen);
            Command("StartLevel", file);
            ASSERT_NE(nullptr, world.GetPuzzle());
            ExpectLevelScene(before);
            const EnvironmentDescription& environment = world.GetEnvironment();
            // The recorded environment file is the resolved path of the puzzle's environment name
            // plus ".xml".
            EXPECT_EQ(controller.GetPathAliases().ResolvePath(
                          "environment>" + world.GetPuzzle()->GetEnvironmentName() + ".xml"),
                      environment.fileName);
            EXPECT_FALSE(environment.lights.empty());
            EXPECT_EQ(EnvironmentModelFile(environment.modelName), ModelFile(*world.GetEnvironmentNode()));
            EXPECT_NE("", ModelFile(*world.GetEnvironmentNode()));
            // One simulation step runs before the shut, so a level is also taken down after it has
            // run.
            world.Step(0.02);
            Command("ShutLevel");
            EXPECT_EQ(before, RootChildren());
            EXPECT_EQ(GameContext::GameOpen, context->GetState());
            EXPECT_EQ(nullptr, world.GetPuzzle());
            EXPECT_EQ(nullptr, world.GetPuzzleNode());
            EXPECT_EQ(nullptr, world.GetEnvironmentNode());
            EXPECT_EQ(nullptr, world.GetLightsNode());
            EXPECT_EQ(nullptr, world.GetArrowMarker(0));
            EXPECT_EQ(nullptr, world.GetArrowMarker(1));
            ++levels;
        }
    }
    EXPECT_EQ(344, levels);
    // Output is lowercased so the failure phrases match whatever case the messages use. Each
    // phrase is counted per line over every level started.
    std::string lowered = capture.Text();
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    for (const char* fault : {"could not", "cannot", "missing", "not found", "no such"})
    {
        EXPECT_EQ(0, CountLines(lowered, fault)) << fault << "\n" << capture.Text();
    }
    // The fixture's boxes list stays empty across all levels.
    EXPECT_EQ(std::vector<std::string>{}, boxes);
}

// A second start (also with a marker shown) replaces the first level's nodes: none stays in the scene.
TEST_F(LevelSceneTest, TwoStartsInARowLeaveExactlyOneLevelsNodes)
{
    const std::string file = (MediaTesting::MediaFolder() / "levels" / "swamp" / "01.xml").string();
    const std::vector<GameLib::CSceneGraphNode*> before = RootChildren();
    // Counts every node the scene manager holds, attached to the root or not.
    const auto countNodes = [this] {
        GameLib::CSceneManager::NodeArray all;
        return world.GetSceneManager()->GetAllNodes(all);
    };
    Command("StartLevel", file);
    const std::size_t nodes = countNodes();
    // A marker is shown before the restarts so a restart also has to remove an attached marker.
    world.GetGameInputChannel()->PushShowDirectionArrow(1, 2.0f, 3.0f);
    world.Step(0.02);
    Command("StartLevel", file);
    Command("StartLevel", file);
    ExpectLevelScene(before);
    // The same node count as after one start means the earlier starts left no nodes behind.
    EXPECT_EQ(nodes, countNodes());
    for (int i = 0; i < 3; ++i)
    {
        world.Step(0.02);
    }
    Command("ShutLevel");
    EXPECT_EQ(before, RootChildren());
}

TEST_F(LevelSceneTest, MarkersStandOnTheCellsWorldPointTurnedByTheirDirectionAndLeaveWhenHidden)
{
    constexpr float pi = std::numbers::pi_v<float>;
    struct Level
    {
        const char* file;
        int width;
        int height;
    };
    // A 6x6 and an 8x6 board, so the centring offset is checked at zero and at one.
    for (const Level& level : {Level{"basic/02.xml", 6, 6}, Level{"basic/21.xml", 8, 6}})
    {
        SCOPED_TRACE(level.file);
        Command("StartLevel", (MediaTesting::MediaFolder() / "levels" / level.file).string());
        ASSERT_EQ(level.width, world.GetPuzzle()->GetWidth());
        ASSERT_EQ(level.height, world.GetPuzzle()->GetHeight());
        CQuarrowInputChannel& channel = *world.GetGameInputChannel();
        CArrowMarkerEntityNode* arrow = world.GetArrowMarker(0);
        CArrowMarkerEntityNode* pointer = world.GetArrowMarker(1);
        // Half of the board's excess over 6x6 cells. For example, width 8 gives dx = 1, so cell x
        // 7 lands at world x 6, while cell y is negated and shifted by dy.
        const float dx = (static_cast<float>(level.width) - 6.0f) * 0.5f;
        const float dy = (static_cast<float>(level.height) - 6.0f) * 0.5f;

        const struct
        {
            int direction;
            float angle;
        } turns[] = {{0, pi}, {1, 0.0f}, {2, -pi / 2}, {3, pi / 2}};
        for (const auto& turn : turns)
        {
            SCOPED_TRACE(turn.direction);
            channel.PushShowDirectionArrow(turn.direction, 7.0f, 2.0f);
            world.Step(0.02);
            EXPECT_EQ(root, arrow->GetParent());
            const BaseLib::CMatrix& m = arrow->GetLocalTransform();
            EXPECT_NEAR(std::cos(turn.angle), m.m[0][0], 1e-5f);
            EXPECT_NEAR(std::sin(turn.angle), m.m[0][1], 1e-5f);
            EXPECT_TRUE(Near(CVector3(7.0f - dx, -2.0f + dy, 0.0f), arrow->GetPosition()))
                << arrow->GetPosition().ToString();
            // The board marker records the shown flag, cell coordinates and direction as pushed.
            EXPECT_EQ((BoardMarker{true, 7.0f, 2.0f, turn.direction}), world.GetBoardMarker(0));
        }
        const std::vector<GameLib::CSceneGraphNode*> children = RootChildren();
        // Four shows in a row attach the arrow once, not once per show.
        EXPECT_EQ(1, std::count(children.begin(), children.end(), arrow));
        EXPECT_EQ(nullptr, pointer->GetParent());
        EXPECT_FALSE(world.GetBoardMarker(1).shown);

        channel.PushShowPointer(1.0f, 4.0f);
        world.Step(0.02);
        EXPECT_EQ(root, pointer->GetParent());
        EXPECT_EQ((BoardMarker{true, 1.0f, 4.0f, -1}), world.GetBoardMarker(1));
        EXPECT_TRUE(Near(CVector3(1.0f - dx, -4.0f + dy, 0.0f), pointer->GetPosition()));
        // The pointer keeps the turn it had (none) under direction -1.
        EXPECT_NEAR(1.0f, pointer->GetLocalTransform().m[0][0], 1e-5f);

        channel.PushHideDirectionArrow();
        world.Step(0.02);
        EXPECT_EQ(nullptr, arrow->GetParent());
        EXPECT_FALSE(world.GetBoardMarker(0).shown);
        EXPECT_EQ(root, pointer->GetParent());
        // A second hide of an already hidden pointer changes nothing.
        channel.PushHidePointer();
        channel.PushHidePointer();
        world.Step(0.02);
        EXPECT_EQ(nullptr, pointer->GetParent());
        EXPECT_FALSE(world.GetBoardMarker(1).shown);
        // A marker left shown goes with its level.
        channel.PushShowDirectionArrow(2, 1.0f, 1.0f);
        world.Step(0.02);
        ASSERT_TRUE(world.GetBoardMarker(0).shown);
        Command("ShutLevel");
        // Shutting the level clears the marker's shown flag.
        EXPECT_FALSE(world.GetBoardMarker(0).shown);
    }
    EXPECT_EQ(std::vector<std::string>{}, boxes);
}

// Environment model names as files name them: none, bare, with the extension.
TEST_F(LevelSceneTest, TheEnvironmentModelIsLoadedByItsNameWithTheModelExtensionOrNotAtAll)
{
    // A fresh folder replaces the environment alias, so jungle1.xml is whatever this test writes.
    const fs::path folder = fs::path(testing::TempDir()) / "quarrow_level_scene_environments";
    fs::create_directories(folder);
    controller.GetPathAliases().RegisterPathAlias("environment", folder.string());
    const struct
    {
        const char* name;
        const char* file;
    } cases[] = {{"", ""}, {"env_jungle", "model>env_jungle.x"}, {"env_jungle.x", "model>env_jungle.x"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The file is rewritten before each start so every case loads its own model name.
        std::ofstream(folder / "jungle1.xml")
            << "<environment><model name=\"" << c.name << "\"/></environment>";
        // A jungle level past the tutorials stands in the region's own environment.
        Command("StartLevel", (MediaTesting::MediaFolder() / "levels" / "jungle" / "05.xml").string());
        ASSERT_EQ("jungle1", world.GetPuzzle()->GetEnvironmentName());
        ASSERT_NE(nullptr, world.GetEnvironmentNode());
        EXPECT_EQ(root, world.GetEnvironmentNode()->GetParent());
        EXPECT_EQ(c.file, ModelFile(*world.GetEnvironmentNode()));
        // No lights element: no lights.
        EXPECT_EQ(0u, world.GetLightsNode()->GetChildCount());
        Command("ShutLevel");
    }
    // Removes the folder so later tests do not find this environment file.
    fs::remove_all(folder);
    EXPECT_EQ(std::vector<std::string>{}, boxes);
}

} // namespace
