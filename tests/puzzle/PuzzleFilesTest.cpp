/*
 * Checks that puzzles survive saving and loading as XML and as the .blvl binary form, that the
 * block factory knows each type name, and that bad, damaged or oversized files are refused without
 * a crash. Most tests build a puzzle with BuildEveryKind or BuildTwoBlocks, save it into the
 * fixture's temporary folder, load it into a fresh CPuzzle and compare it block by block with
 * ExpectSamePuzzle; golden files under QUARROW_TEST_DATA_DIR pin the exact bytes of the two-block
 * puzzle. Refusals are checked by the answer, by the trace that DebugOutputCapture catches and by
 * Boards::GridMatchesBlocks on whatever the puzzle holds afterwards. One test covers how a meta
 * block description reads and writes its XML element.
 */
#include "Boards.h"
#include "GridCheck.h"

#include "puzzle/BlockFactory.h"
#include "puzzle/ColoredBlock.h"
#include "puzzle/EditablePuzzle.h"
#include "puzzle/FlexBlock.h"
#include "puzzle/MagnetBlock.h"
#include "puzzle/MetaBlockDescription.h"
#include "puzzle/PlayerBlock.h"

#include "foundation/Xml.h"
#include "platform/os/DebugOutput.h"
#include "tests/platform/TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include <sys/resource.h>

using BaseLib::CRectF;

namespace
{

// An editable puzzle whose names and counts a test sets, as the editors do.
class TestPuzzle : public CEditablePuzzle
{
public:
    // Sets the three names a saved file carries, straight into the protected members.
    void SetNames(const std::string& gfxSet, const std::string& environment, const std::string& board)
    {
        m_gfxSetName = gfxSet;
        m_environmentName = environment;
        m_boardName = board;
    }
    void SetCounts(int32_t min, int32_t par)
    {
        m_minSolveMoves = min;
        m_parSolveMoves = par;
    }
};

// MoveTo places and sizes the block before AddBlock hands it to the puzzle; w and h default to one
// cell, and callers pass only names that CreateBlockByType knows.
CBlock* AddByType(CPuzzle& puzzle, const char* type, float x, float y, float w = 1.0f, float h = 1.0f)
{
    CBlock* block = CreateBlockByType(&puzzle, type);
    block->MoveTo(CRectF(x, y, x + w, y + h));
    puzzle.AddBlock(block);
    return block;
}

// Every kind and argument, links on all four sides, positions on 1/64 that "%g" would round.
void BuildEveryKind(TestPuzzle& puzzle)
{
    puzzle.ResizeBoard(9, 7);
    puzzle.SetNames("desert", "desert2", "field_9x7");
    puzzle.SetCounts(12, 15);
    const char* types[] = {"normal",
                           "player",
                           "bridge",
                           "flex",
                           "weakflex",
                           "magnet_pulling",
                           "magnet_pushing",
                           "obstacle",
                           "wall",
                           "linked",
                           "levelsolvedtrigger",
                           "colored_red",
                           "colored_yellow",
                           "colored_blue",
                           "colored_green",
                           "colored_black",
                           "colored_white",
                           "colored_orange"};
    // Each block sits 65/64 right of the last, so x runs on 1/64 steps up to 17 × 65/64 =
    // 17.265625, past the 9-cell width.
    float x = 0.0f;
    for (const char* type : types)
    {
        CBlock* block = AddByType(puzzle, type, x, 6.0f);
        block->SetModelName(std::string("blk_") + type);
        x += 1.015625f;
    }
    // A centre block with a neighbour on all four sides, so every link field is written and read
    // back; the south one is a flex block 0.25 high.
    CBlock* centre = AddByType(puzzle, "normal", 3.015625f, 2.5f);
    CBlock* north = AddByType(puzzle, "normal", 3.015625f, 1.5f);
    CBlock* south = AddByType(puzzle, "flex", 3.015625f, 3.5f, 1.0f, 0.25f);
    CBlock* west = AddByType(puzzle, "normal", 2.015625f, 2.5f);
    CBlock* east = AddByType(puzzle, "linked", 4.015625f, 2.5f);
    centre->SetNeighbour(DirectionNorth, north);
    centre->SetNeighbour(DirectionSouth, south);
    centre->SetNeighbour(DirectionWest, west);
    centre->SetNeighbour(DirectionEast, east);
    centre->SetPriority(1);
    // Both builders end with TakeStartSnapshot once every block and link is in place.
    puzzle.TakeStartSnapshot();
}

// Neighbours are compared by id, because the two puzzles hold different objects; -1 means none, as
// in the binary records.
int32_t NeighbourId(const CBlock* block, BlockDirection d)
{
    const CBlock* neighbour = block->GetNeighbour(d);
    return neighbour != nullptr ? neighbour->GetId() : -1;
}

// Blocks are compared by index, so a load must keep the saved order; the ASSERT on the count stops
// before indexing past the shorter list.
void ExpectSamePuzzle(const CPuzzle& loaded, const CPuzzle& saved)
{
    EXPECT_EQ(loaded.GetWidth(), saved.GetWidth());
    EXPECT_EQ(loaded.GetHeight(), saved.GetHeight());
    EXPECT_EQ(loaded.GetGfxSetName(), saved.GetGfxSetName());
    EXPECT_EQ(loaded.GetEnvironmentName(), saved.GetEnvironmentName());
    EXPECT_EQ(loaded.GetBoardName(), saved.GetBoardName());
    EXPECT_EQ(loaded.GetMinSolveMoves(), saved.GetMinSolveMoves());
    EXPECT_EQ(loaded.GetParSolveMoves(), saved.GetParSolveMoves());
    ASSERT_EQ(loaded.GetBlocks().size(), saved.GetBlocks().size());
    for (size_t i = 0; i < saved.GetBlocks().size(); ++i)
    {
        const CBlock* a = loaded.GetBlocks()[i];
        const CBlock* b = saved.GetBlocks()[i];
        EXPECT_STREQ(a->GetTypeName(), b->GetTypeName()) << i;
        EXPECT_EQ(a->GetKind(), b->GetKind()) << i;
        EXPECT_EQ(a->GetId(), b->GetId()) << i;
        EXPECT_EQ(a->GetRect(), b->GetRect()) << i << " " << b->GetTypeName();
        EXPECT_EQ(a->GetPriority(), b->GetPriority()) << i;
        EXPECT_EQ(a->GetModelName(), b->GetModelName()) << i;
        EXPECT_EQ(a->CanMoveX(), b->CanMoveX()) << i;
        EXPECT_EQ(a->CanMoveY(), b->CanMoveY()) << i;
        for (BlockDirection d : {DirectionNorth, DirectionSouth, DirectionWest, DirectionEast})
        {
            EXPECT_EQ(NeighbourId(a, d), NeighbourId(b, d)) << i << " side " << d;
        }
    }
    EXPECT_TRUE(Boards::GridMatchesBlocks(loaded));
}

std::string ReadGolden(const char* name)
{
    // A missing file gives an empty string, so the golden comparison fails rather than throwing.
    std::ifstream file(std::string(QUARROW_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The two-block puzzle of the golden files.
void BuildTwoBlocks(TestPuzzle& puzzle)
{
    puzzle.ResizeBoard(4, 3);
    puzzle.SetNames("jungle", "jungle1", "field_4x3");
    puzzle.SetCounts(2, 3);
    CBlock* left = AddByType(puzzle, "player", 0, 1);
    CBlock* right = AddByType(puzzle, "normal", 1, 1, 1.0f, 1.5f);
    // Ids 7 and 8 are set as if read from a file, so the golden bytes do not depend on the ids
    // earlier tests used up.
    left->SetIdFromFile(7);
    right->SetIdFromFile(8);
    // This one link is all that is made, yet the saved second record names 7 as the normal block's
    // west neighbour.
    left->SetNeighbour(DirectionEast, right);
    left->SetModelName("blk_player");
    puzzle.TakeStartSnapshot();
}

using PuzzleFiles = TempFolderTest;

} // namespace

TEST(BlockFactory, CreatesEveryKindByItsExactName)
{
    CPuzzle puzzle;
    struct Case
    {
        const char* type;
        int32_t kind;
        const char* written;
    } cases[] = {
        {"normal", 0, "normal"},
        {"player", 1, "player"},
        {"bridge", 8, "bridge"},
        {"flex", 5, "flex"},
        {"weakflex", 5, "weakflex"},
        {"magnet", 6, "magnet_pulling"},
        {"magnet_northpole", 6, "magnet_pushing"},
        {"magnet_southpole", 6, "magnet_pulling"},
        {"magnet_pulling", 6, "magnet_pulling"},
        {"magnet_pushing", 6, "magnet_pushing"},
        {"obstacle", 4, "obstacle"},
        {"wall", 2, "wall"},
        {"linked", 7, "linked"},
        {"levelsolvedtrigger", 3, "levelsolvedtrigger"},
        {"colored_yellow", 9, "colored_yellow"},
        {"colored_red", 9, "colored_red"},
        {"colored_green", 9, "colored_green"},
        {"colored_blue", 9, "colored_blue"},
        {"colored_orange", 9, "colored_orange"},
        {"colored_white", 9, "colored_white"},
        {"colored_black", 9, "colored_black"},
    };
    // The kinds and the names written back are pinned per name; the older names magnet,
    // magnet_northpole and magnet_southpole map to magnet_pulling or magnet_pushing.
    for (const Case& c : cases)
    {
        // Creating a block does not add it to the puzzle, as the empty list at the end shows, so
        // each is owned and freed by the unique_ptr.
        std::unique_ptr<CBlock> block(CreateBlockByType(&puzzle, c.type));
        ASSERT_NE(block, nullptr) << c.type;
        EXPECT_EQ(block->GetKind(), c.kind) << c.type;
        EXPECT_STREQ(block->GetTypeName(), c.written) << c.type;
        EXPECT_EQ(block->GetPuzzle(), &puzzle);
    }
    EXPECT_EQ(static_cast<CMagnetBlock*>(
                  std::unique_ptr<CBlock>(CreateBlockByType(&puzzle, "magnet_northpole")).get())
                  ->GetMode(),
              1);
    // Names are matched exactly: another case, a shortened name, an empty name, an unknown colour
    // and a trailing space each give null.
    for (const char* unknown : {"Normal", "magnet_north", "", "colored_purple", "flex "})
    {
        EXPECT_EQ(CreateBlockByType(&puzzle, unknown), nullptr) << unknown;
    }
    EXPECT_TRUE(puzzle.GetBlocks().empty());
}

TEST_F(PuzzleFiles, XmlRoundTripKeepsEveryBlockExactly)
{
    TestPuzzle saved;
    BuildEveryKind(saved);
    ASSERT_TRUE(saved.SaveXml(PathOf("every.xml")));
    // Saving sets the puzzle's file name, and loading sets it on the loaded puzzle.
    EXPECT_EQ(saved.GetFileName(), PathOf("every.xml"));
    CPuzzle loaded;
    ASSERT_TRUE(loaded.LoadXml(PathOf("every.xml")));
    EXPECT_EQ(loaded.GetFileName(), PathOf("every.xml"));
    ExpectSamePuzzle(loaded, saved);
    // The XML keeps 65/64 in full instead of a six-digit rounding.
    EXPECT_NE(ReadFile("every.xml").find("<x>1.015625</x>"), std::string::npos);
}

TEST_F(PuzzleFiles, BinaryRoundTripKeepsEveryBlockExactly)
{
    TestPuzzle saved;
    BuildEveryKind(saved);
    ASSERT_TRUE(saved.SaveBinary(PathOf("every.blvl")));
    CPuzzle loaded;
    ASSERT_TRUE(loaded.LoadBinary(PathOf("every.blvl")));
    ExpectSamePuzzle(loaded, saved);
}

TEST_F(PuzzleFiles, GoldenFilesOfATwoBlockPuzzle)
{
    TestPuzzle puzzle;
    BuildTwoBlocks(puzzle);
    ASSERT_TRUE(puzzle.SaveXml(PathOf("two.xml")));
    ASSERT_TRUE(puzzle.SaveBinary(PathOf("two.blvl")));
    // The saves must match the golden files byte for byte, and each golden file must load back
    // into the same puzzle.
    EXPECT_EQ(ReadFile("two.xml"), ReadGolden("two_blocks.xml"));
    EXPECT_EQ(ReadFile("two.blvl"), ReadGolden("two_blocks.blvl"));

    for (const char* golden : {"two_blocks.xml", "two_blocks.blvl"})
    {
        CPuzzle loaded;
        const std::string path = std::string(QUARROW_TEST_DATA_DIR) + "/" + golden;
        ASSERT_TRUE(std::string(golden).ends_with(".xml") ? loaded.LoadXml(path) : loaded.LoadBinary(path));
        ExpectSamePuzzle(loaded, puzzle);
    }
}

TEST_F(PuzzleFiles, BinaryLayoutFollowsTheRecordTable)
{
    TestPuzzle puzzle;
    BuildTwoBlocks(puzzle);
    ASSERT_TRUE(puzzle.SaveBinary(PathOf("two.blvl")));
    const std::string bytes = ReadFile("two.blvl");
    // Reads a big-endian signed 32-bit number at a byte offset.
    auto int32At = [&](size_t offset) {
        return static_cast<int32_t>(
            static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset])) << 24 |
            static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + 1])) << 16 |
            static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + 2])) << 8 |
            static_cast<uint32_t>(static_cast<unsigned char>(bytes[offset + 3])));
    };
    // The header holds width 4, height 3, min 2 and par 3; each string follows as a 4-byte length
    // and its characters without a terminator, so jungle1 takes 20-26, the next length sits at 27,
    // field_4x3 takes 31-39, the next length sits at 40, jungle takes 44-49, and the block count 2
    // sits at 50.
    EXPECT_EQ(int32At(0), 4);
    EXPECT_EQ(int32At(4), 3);
    EXPECT_EQ(int32At(8), 2);
    EXPECT_EQ(int32At(12), 3);
    // environment, board, gfxset
    EXPECT_EQ(int32At(16), 7);
    EXPECT_EQ(bytes.substr(20, 7), "jungle1");
    EXPECT_EQ(bytes.substr(31, 9), "field_4x3");
    EXPECT_EQ(bytes.substr(44, 6), "jungle");
    EXPECT_EQ(int32At(50), 2);
    // First record: "player", id 7, x 0, y 1 * 4096, 4096 by 4096, priority 0, north, south, west, east.
    EXPECT_EQ(bytes.substr(58, 6), "player");
    // A record is a type whose length sits at 54 and 118, then id, x, y, width, height, priority
    // and the north, south, west and east ids, -1 for none, then a length-prefixed model name.
    const int32_t first[] = {7, 0, 4096, 4096, 4096, 0, -1, -1, -1, 8};
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(int32At(64 + 4 * i), first[i]) << i;
    }
    EXPECT_EQ(int32At(104), 10);
    EXPECT_EQ(bytes.substr(108, 10), "blk_player");
    // Second record: the west neighbour comes before the east one, height 1.5 cells.
    EXPECT_EQ(bytes.substr(122, 6), "normal");
    const int32_t second[] = {8, 4096, 4096, 4096, 6144, 0, -1, -1, 7, -1};
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(int32At(128 + 4 * i), second[i]) << i;
    }
    // The normal block has no model name; its length 0 ends the file at 172 bytes.
    EXPECT_EQ(int32At(168), 0);
    EXPECT_EQ(bytes.size(), 172u);
}

TEST_F(PuzzleFiles, XmlDefaultsAndReadNumbers)
{
    struct Case
    {
        const char* text;
        int32_t width, height, min, par;
    } cases[] = {
        {"<puzzle/>", 6, 6, -1, -1},
        {"<puzzle gridsizex=\"0\" gridsizey=\"-3\"/>", 6, 6, -1, -1},
        {"<puzzle gridsizex=\" 010\" gridsizey=\"7x\" minsolvemoves=\"abc\" parsolvemoves=\"+4\"/>", 10, 7, 0,
         4},
        {"<puzzle gridsizex=\"99999999999\" gridsizey=\"2\"/>", -1, 0, 0, 0}, // refused
    };
    // Traced: no size, or 0 and -3, falls back to 6 by 6 and missing counts to -1; " 010" reads
    // 10, "7x" 7, "abc" 0 and "+4" 4; 99999999999, beyond int32, refuses the whole file, which the
    // row marks with width -1.
    for (const Case& c : cases)
    {
        WriteFile("p.xml", c.text);
        CPuzzle puzzle;
        const bool loaded = puzzle.LoadXml(PathOf("p.xml"));
        EXPECT_EQ(loaded, c.width > 0) << c.text;
        if (!loaded)
        {
            continue;
        }
        EXPECT_EQ(puzzle.GetWidth(), c.width) << c.text;
        EXPECT_EQ(puzzle.GetHeight(), c.height) << c.text;
        EXPECT_EQ(puzzle.GetMinSolveMoves(), c.min) << c.text;
        EXPECT_EQ(puzzle.GetParSolveMoves(), c.par) << c.text;
        // The graphics set defaults to jungle when the file names none.
        EXPECT_EQ(puzzle.GetGfxSetName(), "jungle");
    }
}

TEST_F(PuzzleFiles, ReadingAnIdRaisesTheIdCounter)
{
    WriteFile("p.xml", "<puzzle><block type=\"magnet_southpole\" id=\"41\"><pos><x>1</x><y>2</y></pos>"
                       "<size><x>1</x><y>1</y></size><priority>yes</priority></block></puzzle>");
    TestPuzzle puzzle;
    // magnet_southpole reads as magnet_pulling and the priority text yes as 1; the id 41 raises
    // the counter so that a new block gets at least 43.
    ASSERT_TRUE(puzzle.LoadXml(PathOf("p.xml")));
    ASSERT_EQ(puzzle.GetBlocks().size(), 1u);
    const CBlock* block = puzzle.GetBlocks()[0];
    EXPECT_EQ(block->GetId(), 41);
    EXPECT_STREQ(block->GetTypeName(), "magnet_pulling");
    EXPECT_EQ(block->GetRect(), CRectF(1, 2, 2, 3));
    EXPECT_EQ(block->GetPriority(), 1);
    CBlock fresh(&puzzle);
    EXPECT_GE(fresh.GetId(), 43);
    ASSERT_TRUE(puzzle.SaveXml(PathOf("back.xml")));
    EXPECT_NE(ReadFile("back.xml").find("type=\"magnet_pulling\""), std::string::npos);
}

TEST_F(PuzzleFiles, IdsThatWouldOverflowTheCounterAreRefused)
{
    // The two-block puzzle with the player's id 7 replaced, in both formats; the other block links to it.
    std::string xml = ReadGolden("two_blocks.xml");
    const std::string binary = ReadGolden("two_blocks.blvl");
    // In XML it replaces the 6-character id="7" and the 14-character <neighbor_w>7< so the normal
    // block's link follows the new id; in .blvl it writes the id big-endian at 64 and at 160, 128
    // + 4 × 8 being the ninth number of the second record.
    const auto withId = [&](int32_t id, bool asXml) {
        if (asXml)
        {
            std::string text = xml;
            text.replace(text.find("id=\"7\""), 6, "id=\"" + std::to_string(id) + "\"");
            text.replace(text.find("<neighbor_w>7<"), 14, "<neighbor_w>" + std::to_string(id) + "<");
            return text;
        }
        std::string bytes = binary;
        for (size_t offset : {64, 160}) // the player's id, the normal block's west neighbour
        {
            for (int i = 0; i < 4; ++i)
            {
                bytes[offset + i] = static_cast<char>(static_cast<uint32_t>(id) >> (24 - 8 * i));
            }
        }
        return bytes;
    };
    // Only 0 up to CBlock::MaxFileId loads; one above it, the top of int32 and both negatives here
    // are refused.
    const struct
    {
        int32_t id;
        bool accepted;
    } cases[] = {{INT32_MAX, false}, {INT32_MAX - 1, false}, {CBlock::MaxFileId + 1, false},
                 {-1, false},        {INT32_MIN, false},     {0, true},
                 {1000000, true}};
    // The largest id is checked without loading it, which would raise this process's counter near the top.
    EXPECT_TRUE(CBlock::IsFileId(CBlock::MaxFileId));
    EXPECT_FALSE(CBlock::IsFileId(CBlock::MaxFileId + 1));
    for (const bool asXml : {true, false})
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::to_string(c.id) + (asXml ? " in XML" : " in .blvl"));
            const std::string name = asXml ? "ids.xml" : "ids.blvl";
            WriteFile(name, withId(c.id, asXml));
            TestPuzzle puzzle;
            // The puzzle already holds the two blocks, so an empty list after a refusal shows the
            // load cleared it instead of keeping the old ones.
            BuildTwoBlocks(puzzle);
            const int32_t counter = CBlock::GetIdCounter();
            Platform::DebugOutputCapture capture;
            const bool loaded = asXml ? puzzle.LoadXml(PathOf(name)) : puzzle.LoadBinary(PathOf(name));
            EXPECT_EQ(loaded, c.accepted);
            EXPECT_TRUE(Boards::GridMatchesBlocks(puzzle));
            if (c.accepted)
            {
                ASSERT_EQ(puzzle.GetBlocks().size(), 2u);
                EXPECT_EQ(puzzle.GetBlocks()[0]->GetId(), c.id);
                EXPECT_EQ(puzzle.GetBlocks()[1]->GetNeighbour(DirectionWest), puzzle.GetBlocks()[0]);
                // An accepted id leaves the counter above it, so later blocks cannot be given the
                // same id.
                EXPECT_GT(CBlock::GetIdCounter(), c.id);
            }
            else
            {
                EXPECT_TRUE(puzzle.GetBlocks().empty());
                EXPECT_EQ(CBlock::GetIdCounter(), counter + 1); // the refused block's own construction
                // The trace is one line naming the file, the refused id and the allowed range, and
                // nothing else.
                EXPECT_EQ(capture.Text(), "Puzzle: \"" + PathOf(name) + "\": block id " +
                                              std::to_string(c.id) + " is outside 0 to " +
                                              std::to_string(CBlock::MaxFileId) + "\n");
            }
            // The next block still gets a fresh id above every other (the sanitizer build checks the sum).
            CBlock fresh(&puzzle);
            EXPECT_GT(fresh.GetId(), 0);
        }
    }
}

TEST_F(PuzzleFiles, BadXmlFiles)
{
    TestPuzzle puzzle;
    BuildTwoBlocks(puzzle);
    WriteFile("level.xml", "<level gridsizex=\"3\"/>");
    // A root other than puzzle is refused, yet the old blocks stay and the file name is already
    // taken from the path.
    EXPECT_FALSE(puzzle.LoadXml(PathOf("level.xml")));
    EXPECT_EQ(puzzle.GetBlocks().size(), 2u);
    EXPECT_EQ(puzzle.GetFileName(), PathOf("level.xml"));

    WriteFile("broken.xml", "<puzzle><block></puzzle>");
    EXPECT_FALSE(puzzle.LoadXml(PathOf("broken.xml")));
    EXPECT_FALSE(puzzle.LoadXml(PathOf("missing.xml")));
    // A broken tag and a missing file likewise leave the two blocks.
    EXPECT_EQ(puzzle.GetBlocks().size(), 2u);

    // Nested deeper than the parser's stack would take.
    {
        std::string deep = "<puzzle>";
        for (int i = 0; i < 100000; ++i)
        {
            deep += "<a>";
        }
        WriteFile("deep.xml", deep + "</puzzle>");
        Platform::DebugOutputCapture capture;
        // The refusal is traced with the file name, and the two blocks remain.
        EXPECT_FALSE(puzzle.LoadXml(PathOf("deep.xml")));
        EXPECT_NE(capture.Text().find("deep.xml"), std::string::npos);
    }
    EXPECT_EQ(puzzle.GetBlocks().size(), 2u);

    WriteFile("huge.xml",
              "<puzzle gridsizex=\"5\" gridsizey=\"2000000000\"><block type=\"normal\" id=\"1\"/></puzzle>");
    {
        Platform::DebugOutputCapture capture;
        // A height of 2000000000 is refused with a trace naming the file and the number, and the
        // old 4-wide board stays.
        EXPECT_FALSE(puzzle.LoadXml(PathOf("huge.xml")));
        EXPECT_NE(capture.Text().find("huge.xml"), std::string::npos);
        EXPECT_NE(capture.Text().find("2000000000"), std::string::npos);
    }
    EXPECT_EQ(puzzle.GetBlocks().size(), 2u);
    EXPECT_EQ(puzzle.GetWidth(), 4);

    WriteFile("unknown.xml", "<puzzle gridsizex=\"3\" gridsizey=\"3\"><block type=\"teleporter\" id=\"5\"/>"
                             "<block type=\"normal\" id=\"6\"><pos><x>2</x><y>1</y></pos>"
                             "<size><x>1</x><y>1</y></size></block></puzzle>");
    Platform::DebugOutputCapture capture;
    // An unknown type is traced and skipped while the load succeeds; the old blocks are replaced
    // and only the normal block at (2,1) remains.
    EXPECT_TRUE(puzzle.LoadXml(PathOf("unknown.xml")));
    EXPECT_NE(capture.Text().find("teleporter"), std::string::npos);
    ASSERT_EQ(puzzle.GetBlocks().size(), 1u);
    EXPECT_EQ(puzzle.GetBlocks()[0]->GetRect(), CRectF(2, 1, 3, 2));
}

// LoadFile picks the reader by the name and keeps why it refused a file, as its trace says it; a load
// that succeeds clears the reason.
TEST_F(PuzzleFiles, LoadFileTellsWhyItRefusesAFile)
{
    TestPuzzle source;
    BuildTwoBlocks(source);
    ASSERT_TRUE(source.SaveXml(PathOf("good.xml")));
    ASSERT_TRUE(source.SaveBinary(PathOf("good.blvl")));
    WriteFile("good.txt", "A--\n-PE\n");
    WriteFile("level.xml", "<level gridsizex=\"3\"/>");
    WriteFile("broken.xml", "<puzzle><block></puzzle>");
    WriteFile("empty.txt", "  \n");
    // One byte, too short to hold even the width.
    WriteFile("short.blvl", "\x04");
    std::filesystem::create_directories(PathOf("folder.xml"));
    const struct
    {
        const char* file;
        const char* reason; // empty: the file loads
    } cases[] = {
        {"good.xml", ""},
        {"good.blvl", ""},
        {"good.txt", ""},
        {"folder.xml", "folder.xml\" is a folder, not a level file"},
        {"missing.xml", "cannot read \""},
        {"broken.xml", "broken.xml\" is not XML: "},
        {"level.xml", "level.xml\" is not a puzzle"},
        {"missing.blvl", "cannot open \""},
        {"short.blvl", "short.blvl\" is short or damaged"},
        {"empty.txt", "empty.txt\" gives a board of 0 by 0 cells"},
        {"missing.txt", "cannot read the character grid \""},
    };
    // One puzzle serves every case, so each check of GetLoadError covers only the last load.
    TestPuzzle puzzle;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        Platform::DebugOutputCapture capture;
        // The extension picks the reader: .xml, .blvl, or .txt for a character grid; the answer is
        // true exactly when no reason is expected.
        EXPECT_EQ(puzzle.LoadFile(PathOf(c.file)), std::string(c.reason).empty());
        if (std::string(c.reason).empty())
        {
            EXPECT_EQ(puzzle.GetLoadError(), "");
            continue;
        }
        EXPECT_NE(puzzle.GetLoadError().find(c.reason), std::string::npos) << puzzle.GetLoadError();
        // The same reason also reaches the trace after the "Puzzle: " prefix, ending in a newline.
        EXPECT_NE(capture.Text().find("Puzzle: " + puzzle.GetLoadError() + "\n"), std::string::npos)
            << capture.Text();
    }
}

TEST_F(PuzzleFiles, BadBinaryFilesAnswerFalseWithoutACrash)
{
    TestPuzzle source;
    BuildEveryKind(source);
    ASSERT_TRUE(source.SaveBinary(PathOf("every.blvl")));
    const std::string bytes = ReadFile("every.blvl");

    // Cut at every length: never a crash, false, the puzzle empty and consistent.
    for (size_t length = 0; length < bytes.size(); length += 7)
    {
        // Lengths 0, 7, 14 and on stay below the full size, so every file here is cut short
        // somewhere.
        WriteFile("short.blvl", bytes.substr(0, length));
        CPuzzle puzzle;
        EXPECT_FALSE(puzzle.LoadBinary(PathOf("short.blvl"))) << length;
        EXPECT_TRUE(puzzle.GetBlocks().empty()) << length;
        EXPECT_TRUE(Boards::GridMatchesBlocks(puzzle));
    }

    // A garbage block count.
    std::string huge = bytes;
    // Traced: 16 bytes of numbers, then 4 + 7 for desert2, 4 + 9 for field_9x7 and 4 + 6 for
    // desert make 50, the first byte of the block count; 0x7f there makes the count over two
    // billion.
    const size_t countOffset = 16 + 4 + 7 + 4 + 9 + 4 + 6; // after "desert2", "field_9x7", "desert"
    huge[countOffset] = '\x7f';
    WriteFile("count.blvl", huge);
    // This puzzle object is reused for the remaining cases of the test.
    CPuzzle puzzle;
    EXPECT_FALSE(puzzle.LoadBinary(PathOf("count.blvl")));
    EXPECT_TRUE(puzzle.GetBlocks().empty());

    // A huge board.
    std::string wide = bytes;
    // The width's top byte becomes 0x40, a width of over a billion cells, which is refused with a
    // trace naming the file.
    wide[0] = '\x40';
    WriteFile("wide.blvl", wide);
    Platform::DebugOutputCapture capture;
    EXPECT_FALSE(puzzle.LoadBinary(PathOf("wide.blvl")));
    EXPECT_NE(capture.Text().find("wide.blvl"), std::string::npos);

    // An unknown type: the rest cannot be read.
    std::string unknown = bytes;
    // The first "normal" is the first record's type, ahead of its model name blk_normal.
    const size_t type = unknown.find("normal");
    unknown.replace(type, 6, "nornal");
    WriteFile("unknown.blvl", unknown);
    EXPECT_FALSE(puzzle.LoadBinary(PathOf("unknown.blvl")));
    EXPECT_TRUE(puzzle.GetBlocks().empty());
    EXPECT_FALSE(puzzle.LoadBinary(PathOf("missing.blvl")));
}

// A few kilobytes of blocks as large as the board, stacked: each is entered in every cell, so without a
// bound a small file takes gigabytes and minutes. Both forms give up early with a trace.
TEST_F(PuzzleFiles, BlocksStackedOverTheWholeBoardAreRefused)
{
    TestPuzzle stacked;
    stacked.ResizeBoard(200, 200);
    for (int i = 0; i < 20; ++i)
    {
        // Each block covers 200 × 200 = 40000 cells, so twenty of them would make 800000 cell
        // entries.
        AddByType(stacked, "normal", 0, 0, 200, 200);
    }
    ASSERT_TRUE(stacked.SaveXml(PathOf("stacked.xml")));
    ASSERT_TRUE(stacked.SaveBinary(PathOf("stacked.blvl")));
    for (const char* name : {"stacked.xml", "stacked.blvl"})
    {
        Platform::DebugOutputCapture capture;
        CPuzzle puzzle;
        const bool xml = std::string(name).ends_with(".xml");
        EXPECT_FALSE(xml ? puzzle.LoadXml(PathOf(name)) : puzzle.LoadBinary(PathOf(name))) << name;
        EXPECT_NE(capture.Text().find(name), std::string::npos) << capture.Text();
        EXPECT_TRUE(puzzle.GetBlocks().empty()) << name;
        EXPECT_TRUE(Boards::GridMatchesBlocks(puzzle)) << name;
    }

    // A real board covered once, walls and all, loads.
    TestPuzzle full;
    BuildEveryKind(full);
    // The 9 × 6 normal blocks cover every cell of rows 0 to 5 on top of BuildEveryKind's blocks,
    // overlaps included, and the file still loads.
    for (int y = 0; y < 6; ++y)
    {
        for (int x = 0; x < 9; ++x)
        {
            AddByType(full, "normal", static_cast<float>(x), static_cast<float>(y));
        }
    }
    ASSERT_TRUE(full.SaveXml(PathOf("full.xml")));
    CPuzzle loaded;
    EXPECT_TRUE(loaded.LoadXml(PathOf("full.xml")));
}

TEST_F(PuzzleFiles, SavingIntoAMissingFolderAnswersFalse)
{
    TestPuzzle puzzle;
    BuildTwoBlocks(puzzle);
    // The rectangle is taken before the saves, to show that a failed save moves no block.
    const CRectF before = puzzle.GetBlocks()[0]->GetRect();
    Platform::DebugOutputCapture capture;
    EXPECT_FALSE(puzzle.SaveXml(PathOf("nowhere/p.xml")));
    EXPECT_FALSE(puzzle.SaveBinary(PathOf("nowhere/p.blvl")));
    // The failed binary save is traced with its path.
    EXPECT_NE(capture.Text().find("nowhere/p.blvl"), std::string::npos);
    EXPECT_EQ(puzzle.GetBlocks()[0]->GetRect(), before);
}

// A save that fails partway (here the process may write only a few bytes into any file) leaves the file
// that was there as it was, and nothing beside it.
TEST_F(PuzzleFiles, AFailedSaveLeavesTheOldFileAsItWas)
{
    // The threadsafe style has the death test's child re-run the test binary up to this test
    // rather than carry on from a bare fork of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool binary : {false, true})
    {
        const std::string path = PathOf(binary ? "kept.blvl" : "kept.xml");
        const auto save = [binary, &path](TestPuzzle& puzzle) {
            return binary ? puzzle.SaveBinary(path) : puzzle.SaveXml(path);
        };
        TestPuzzle kept;
        BuildTwoBlocks(kept);
        ASSERT_TRUE(save(kept));
        const std::string before = ReadBytes(path);
        ASSERT_GT(before.size(), 16u);
        // In a process of its own, which may write only 16 bytes into any file.
        const auto saveAnotherUnderALimit = [&save] {
            // The limit caps every file the child writes at 16 bytes; ignoring SIGXFSZ makes a
            // write past it fail with an error instead of ending the process, so the save has to
            // notice and answer false.
            rlimit limit = {};
            limit.rlim_cur = limit.rlim_max = 16;
            std::signal(SIGXFSZ, SIG_IGN);
            ::setrlimit(RLIMIT_FSIZE, &limit);
            TestPuzzle other;
            BuildEveryKind(other);
            // _Exit ends the child at once: code 1 when the save answered false, 0 if it claimed
            // success.
            std::_Exit(save(other) ? 0 : 1);
        };
        EXPECT_EXIT(saveAnotherUnderALimit(), testing::ExitedWithCode(1), "") << path;
        // Back in the parent, the earlier file must be unchanged byte for byte.
        EXPECT_EQ(ReadBytes(path), before) << path;
    }
    // Only kept.xml and kept.blvl may be in the folder, so no temporary file from either failed
    // save is left.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(Root()), std::filesystem::directory_iterator()), 2);
}

TEST(MetaBlockDescription, ReadsAndWritesItsElement)
{
    TiXmlDocument document;
    document.Parse("<metablockdescription name=\"corner\"><block type=\"normal\"/>"
                   "<block type=\"linked\" model=\"m1\" modelhorizontal=\"m1h\"/></metablockdescription>");
    CMetaBlockDescription description;
    description.GetParts().push_back({"flex", "kept"});
    // Load appends to the parts already there: the part pushed above stays first.
    description.Load(document.RootElement());
    EXPECT_EQ(description.GetName(), "corner");
    ASSERT_EQ(description.GetParts().size(), 3u);
    EXPECT_EQ(description.GetParts()[0].model, "kept");
    EXPECT_EQ(description.GetParts()[1].type, "normal");
    EXPECT_EQ(description.GetParts()[1].model, "");
    // Given both model and modelhorizontal, the part keeps modelhorizontal's m1h as its model.
    EXPECT_EQ(description.GetParts()[2].model, "m1h");

    TiXmlElement written("metablockdescription");
    description.SaveXml(&written);
    std::string text;
    BaseLib::XmlNodeToString(text, &written);
    // Saving writes that value as model and leaves modelhorizontal out.
    EXPECT_NE(text.find("<block type=\"linked\" model=\"m1h\""), std::string::npos) << text;
    EXPECT_EQ(text.find("modelhorizontal"), std::string::npos);

    CMetaBlockDescription empty;
    empty.SetName("none");
    TiXmlElement bare("metablockdescription");
    empty.SaveXml(&bare);
    // With no parts the element gets no children and the name as its only attribute.
    EXPECT_EQ(bare.FirstChildElement(), nullptr);
    EXPECT_STREQ(bare.Attribute("name"), "none");
    EXPECT_EQ(bare.FirstAttribute()->Next(), nullptr);

    // Copies keep the parts and the name.
    const CMetaBlockDescription copy = description;
    EXPECT_EQ(copy.GetParts().size(), 3u);
    EXPECT_EQ(copy.GetName(), "corner");
}

namespace
{

// Positions of an XML text that lie in element text or attribute values, where damage leaves the markup
// intact.
std::vector<size_t> ValuePositions(const std::string& text)
{
    std::vector<size_t> positions;
    bool inTag = false;
    bool inQuote = false;
    // Outside tags every character is text; '<' opens a tag, '>' closes it, and a quote inside a
    // tag opens a value that runs to the next quote. For <x a="1">2</x> it returns {6, 9}, the 1
    // and the 2.
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inQuote)
        {
            if (c == '"')
            {
                inQuote = false;
            }
            else
            {
                positions.push_back(i);
            }
        }
        else if (inTag)
        {
            // A quote leaves inTag set, so the tag goes on after its quoted value.
            inTag = c != '>';
            inQuote = c == '"';
        }
        else if (c == '<')
        {
            inTag = true;
        }
        else
        {
            positions.push_back(i);
        }
    }
    return positions;
}

} // namespace

// Seeded random damage to valid files of every kind: loading never crashes; it answers false, or gives a
// consistent puzzle that survives play steps and saves to a file that reads back the same. Most XML damage
// falls on element text and attribute values, so that the damaged numbers and names are read.
TEST_F(PuzzleFiles, DamagedFilesNeverCrashTheLoader)
{
    TestPuzzle source;
    BuildEveryKind(source);
    ASSERT_TRUE(source.SaveXml(PathOf("every.xml")));
    ASSERT_TRUE(source.SaveBinary(PathOf("every.blvl")));
    // A fixed seed gives the same damage on every run, so a failing round can be replayed.
    std::mt19937 random(20261210);
    const std::string noise = "0123456789-+.eExna \x7f\xff";
    for (const std::string name : {"every.xml", "every.blvl"})
    {
        const bool xml = name.ends_with(".xml");
        const std::string original = ReadFile(name);
        for (int round = 0; round < 500; ++round)
        {
            std::string bytes = original;
            // One to three edits per round, stopping if erasures empty the file.
            for (int i = 1 + static_cast<int>(random() % 3); i > 0 && !bytes.empty(); --i)
            {
                size_t at = random() % bytes.size();
                if (xml && round % 8 != 0)
                {
                    // Seven XML rounds in eight aim at value positions, recomputed before each
                    // edit because earlier edits shift the text; every eighth round may hit markup
                    // as well.
                    const std::vector<size_t> positions = ValuePositions(bytes);
                    at = positions[random() % positions.size()];
                }
                // One in five a random byte, two in five one noise character, one in five erases 1
                // to 4 bytes, and the rest insert 1 to 4 copies of one noise character.
                switch (random() % 5)
                {
                case 0:
                    bytes[at] = static_cast<char>(random());
                    break;
                case 1:
                case 2:
                    bytes[at] = noise[random() % noise.size()];
                    break;
                case 3:
                    bytes.erase(at, 1 + random() % 4);
                    break;
                default:
                    bytes.insert(at, 1 + random() % 4, noise[random() % noise.size()]);
                    break;
                }
            }
            WriteFile("damaged", bytes);
            Platform::DebugOutputCapture quiet;
            TestPuzzle puzzle;
            const bool loaded =
                xml ? puzzle.LoadXml(PathOf("damaged")) : puzzle.LoadBinary(PathOf("damaged"));
            // The grid must match the blocks whether the load succeeded or not.
            ASSERT_TRUE(Boards::GridMatchesBlocks(puzzle)) << name << " round " << round;
            if (!loaded)
            {
                // A refused binary load leaves no blocks; a refused XML load may keep them, as the
                // bad-XML test shows.
                EXPECT_TRUE(xml || puzzle.GetBlocks().empty()) << name << " round " << round;
                continue;
            }
            for (int step = 0; step < 5; ++step)
            {
                // Five play steps of 0.05 run on the loaded puzzle before it is saved.
                puzzle.Update(0.05);
            }
            TestPuzzle reloaded;
            ASSERT_TRUE(xml ? puzzle.SaveXml(PathOf("first")) : puzzle.SaveBinary(PathOf("first")));
            ASSERT_TRUE(xml ? reloaded.LoadXml(PathOf("first")) : reloaded.LoadBinary(PathOf("first")))
                << name << " round " << round;
            ASSERT_TRUE(xml ? reloaded.SaveXml(PathOf("second")) : reloaded.SaveBinary(PathOf("second")));
            // The damaged file itself need not survive, so the second save is compared with the
            // first: after one round trip the saved form must stay the same.
            EXPECT_EQ(ReadFile("second"), ReadFile("first")) << name << " round " << round;
        }
    }
}
