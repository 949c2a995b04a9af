// The search over the game's moves: one grab dragged along any path is one move, so it finds solutions
// the solver, which counts every straight leg, counts longer.
#include "mediagen/GameMoveSearch.h"
#include "mediagen/LevelSource.h"
#include "puzzle/EditablePuzzle.h"
#include "puzzle/PuzzleSolver.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(GameMoveSearchTest, CountsAGrabAlongAnyPathAsOneMove)
{
    const struct
    {
        const char* what;
        const char* board;
        const char* exit;
        const char* grid;
        const char* legend;
        int32_t solverMoves;
        int32_t gameMoves;
    } cases[] = {
        {"the player dragged round the block in its row", "field_4x4", "east 1", "....\nPa..\n....\n....\n",
         "P player\na normal\n", 2, 1},
        {"a player of two cells kept to its row waits for the bar to leave it", "field_4x4", "east 1",
         "....\nPPa.\n..a.\n....\n", "P player 1\na normal 2\n", 2, 2},
        {"a bar pushes the spring out of the player's column and comes back in the same grab", "field_6x6",
         "north 2", "......\n......\n......\n..fgg.\n..P..x\n..P..x\n",
         "P player 1\nf flex\ng normal 2\nx normal 3\n",
         4, 2},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        const std::string text = std::string("gfxset jungle\nenvironment basic1\nboard ") + test.board + "\nexit " +
                                 test.exit + "\ngrid\n" + test.grid + "legend\n" + test.legend;
        MediaGen::LevelSource source;
        std::string error;
        ASSERT_TRUE(MediaGen::ParseLevelSource("t.txt", text, source, error)) << error;
        CEditablePuzzle puzzle;
        MediaGen::BuildLevelPuzzle(source, puzzle);
        PuzzleSolver solver;
        solver.SetPuzzle(&puzzle);
        ASSERT_EQ(PuzzleSolver::StatusSolved, solver.Solve());
        EXPECT_EQ(test.solverMoves, solver.GetCurrentMove());
        solver.SetPuzzle(nullptr);

        GameMoveSearch search;
        // Not within one move fewer, and found at the count.
        const GameMoveSearch::Result fewer = search.Search(puzzle, test.gameMoves - 1, 100000);
        EXPECT_EQ(GameMoveSearch::Outcome::NotWithin, fewer.outcome);
        const GameMoveSearch::Result found = search.Search(puzzle, test.solverMoves, 100000);
        EXPECT_EQ(GameMoveSearch::Outcome::Solved, found.outcome);
        EXPECT_EQ(test.gameMoves, found.moves);
        // The puzzle is left at its start, ready to be played.
        EXPECT_TRUE(puzzle.IsRecording());
        EXPECT_EQ(0, puzzle.GetMoveCount());
        EXPECT_FALSE(puzzle.IsSolved());
    }
}

TEST(GameMoveSearchTest, EndsWithoutASolutionOrAtTheBoardLimit)
{
    MediaGen::LevelSource source;
    std::string error;
    // The player is shut in by obstacles.
    ASSERT_TRUE(MediaGen::ParseLevelSource(
        "t.txt", "gfxset jungle\nenvironment basic1\nboard field_4x4\nexit east 1\ngrid\n.o..\noPo.\n.o..\n...a\nlegend\n"
                 "P player\no obstacle\na normal\n",
        source, error))
        << error;
    CEditablePuzzle puzzle;
    MediaGen::BuildLevelPuzzle(source, puzzle);
    GameMoveSearch search;
    EXPECT_EQ(GameMoveSearch::Outcome::NotWithin, search.Search(puzzle, 50, 100000).outcome);
    EXPECT_EQ(GameMoveSearch::Outcome::TooManyBoards, search.Search(puzzle, 50, 3).outcome);
}

} // namespace
