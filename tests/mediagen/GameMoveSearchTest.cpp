// The search over the game's moves: one grab dragged along any path is one move, so it finds solutions
// the solver, which counts every straight leg, counts longer.
#include "mediagen/content/GameMoveSearch.h"
#include "mediagen/content/LevelSource.h"
#include "puzzle/Block.h"
#include "puzzle/EditablePuzzle.h"
#include "puzzle/PuzzleSolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Each case is solved by PuzzleSolver, which counts every straight leg, and by GameMoveSearch,
// which counts a whole grab as one move. In the first case the solver needs 2 legs to go round
// block "a", and the search needs 1 move.
TEST(GameMoveSearchTest, CountsAGrabAlongAnyPathAsOneMove)
{
    const struct
    {
        const char* what;
        const char* board;
        const char* exit;
        const char* grid;
        const char* legend;
        // The solver's count of straight legs for the level.
        int32_t solverMoves;
        // The fewest moves when one grab, dragged along any path, counts as one move.
        int32_t gameMoves;
    } cases[] = {
        {"the player dragged round the block in its row", "field_4x4", "east 1", "....\nPa..\n....\n....\n",
         "P player\na normal\n", 2, 1},
        {"a player of two cells kept to its row waits for the bar to leave it", "field_4x4", "east 1",
         "....\nPPa.\n..a.\n....\n", "P player 1\na normal 2\n", 2, 2},
        {"a bar pushes the spring out of the player's column and comes back in the same grab", "field_6x6",
         "north 2", "......\n......\n......\n..fgg.\n..P..x\n..P..x\n",
         "P player 1\nf flex\ng normal 2\nx normal 3\n", 4, 2},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        // A minimal level source: set, environment, board, exit, then grid and legend.
        const std::string text = std::string("gfxset jungle\nenvironment basic1\nboard ") + test.board +
                                 "\nexit " + test.exit + "\ngrid\n" + test.grid + "legend\n" + test.legend;
        MediaGen::LevelSource source;
        std::string error;
        ASSERT_TRUE(MediaGen::ParseLevelSource("t.txt", text, source, error)) << error;
        CEditablePuzzle puzzle;
        MediaGen::BuildLevelPuzzle(source, puzzle);
        PuzzleSolver solver;
        // The solver works on the same puzzle object and is detached before the search is handed
        // that puzzle.
        solver.SetPuzzle(&puzzle);
        ASSERT_EQ(PuzzleSolver::StatusSolved, solver.Solve());
        EXPECT_EQ(test.solverMoves, solver.GetCurrentMove());
        solver.SetPuzzle(nullptr);

        GameMoveSearch search;
        // Not within one move fewer, and found at the count.
        const GameMoveSearch::Result fewer = search.Search(puzzle, test.gameMoves - 1, 100000);
        EXPECT_EQ(GameMoveSearch::Outcome::NotWithin, fewer.outcome);
        // The limit is the solver's count, which is no smaller than gameMoves. The search must
        // still report the smaller count it finds.
        const GameMoveSearch::Result found = search.Search(puzzle, test.solverMoves, 100000);
        EXPECT_EQ(GameMoveSearch::Outcome::Solved, found.outcome);
        EXPECT_EQ(test.gameMoves, found.moves);
        // The puzzle is left at its start, ready to be played.
        EXPECT_TRUE(puzzle.IsRecording());
        EXPECT_EQ(0, puzzle.GetMoveCount());
        EXPECT_FALSE(puzzle.IsSolved());
    }
}

// The player at (1, 1) is walled in by obstacles on all four sides, so no move limit helps. A
// board bound of 3 ends the search first with TooManyBoards.
TEST(GameMoveSearchTest, EndsWithoutASolutionOrAtTheBoardLimit)
{
    MediaGen::LevelSource source;
    std::string error;
    // The player is shut in by obstacles.
    ASSERT_TRUE(MediaGen::ParseLevelSource("t.txt",
                                           "gfxset jungle\nenvironment basic1\nboard field_4x4\nexit east "
                                           "1\ngrid\n.o..\noPo.\n.o..\n...a\nlegend\n"
                                           "P player\no obstacle\na normal\n",
                                           source, error))
        << error;
    CEditablePuzzle puzzle;
    MediaGen::BuildLevelPuzzle(source, puzzle);
    GameMoveSearch search;
    EXPECT_EQ(GameMoveSearch::Outcome::NotWithin, search.Search(puzzle, 50, 100000).outcome);
    EXPECT_EQ(GameMoveSearch::Outcome::TooManyBoards, search.Search(puzzle, 50, 3).outcome);
}

// The map of the boards that legs reach: every board's distance is the solver's count from that board, a
// solved board's is 0, and one from which no legs lead to a solution has none.
TEST(GameMoveSearchTest, MapsTheFewestLegsFromEveryBoardToASolution)
{
    const struct
    {
        const char* what;
        const char* board;
        const char* exit;
        const char* grid;
        const char* legend;
        // Legs from the start board, which is board 0 of the map.
        int32_t startLegs;
        // Whether some board reached has no way to a solution and is stored as -1.
        bool someWithout;
    } cases[] = {
        {"a bar leaves the player's row", "field_4x4", "east 1", "....\nPPa.\n..a.\n....\n",
         "P player 1\na normal 2\n", 2, false},
        {"a coloured block pushed into the exit stays there for good", "field_4x4", "east 1",
         "....\nPP.r\n....\n....\n", "P player 1\nr colored_red\n", 2, true},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        const std::string text = std::string("gfxset jungle\nenvironment basic1\nboard ") + test.board +
                                 "\nexit " + test.exit + "\ngrid\n" + test.grid + "legend\n" + test.legend;
        MediaGen::LevelSource source;
        std::string error;
        ASSERT_TRUE(MediaGen::ParseLevelSource("t.txt", text, source, error)) << error;
        CEditablePuzzle puzzle;
        MediaGen::BuildLevelPuzzle(source, puzzle);
        GameMoveSearch search;
        // Explores every board that legs reach from the start, up to the board bound.
        const GameMoveSearch::LegMap map = search.MapLegs(puzzle, 100000);
        ASSERT_TRUE(map.complete);
        ASSERT_FALSE(map.legsToSolve.empty());
        EXPECT_EQ(test.startLegs, map.legsToSolve[0]);
        EXPECT_EQ(test.someWithout,
                  std::find(map.legsToSolve.begin(), map.legsToSolve.end(), -1) != map.legsToSolve.end());
        // Each board holds one position per movable block, in the order GetBlocks returns them.
        // stateCount must equal that number of blocks.
        std::vector<CBlock*> movable;
        for (CBlock* block : puzzle.GetBlocks())
        {
            if (block->IsMovable())
            {
                movable.push_back(block);
            }
        }
        ASSERT_EQ(movable.size(), map.stateCount);
        for (size_t board = 0; board < map.legsToSolve.size(); ++board)
        {
            // The board as the start of a puzzle of its own.
            CEditablePuzzle start;
            // Each board is rebuilt as a fresh puzzle from the same source, with its movable
            // blocks moved in the same order the map stores them.
            MediaGen::BuildLevelPuzzle(source, start);
            size_t k = 0;
            for (CBlock* block : start.GetBlocks())
            {
                if (block->IsMovable())
                {
                    block->MoveTo(map.Board(board)[k++]);
                }
            }
            // Taking the snapshot makes this board the puzzle's start, and Update(0.0) settles it
            // before IsSolved is asked.
            start.TakeStartSnapshot();
            start.Update(0.0);
            if (map.legsToSolve[board] == 0)
            {
                EXPECT_TRUE(start.IsSolved()) << "board " << board;
                continue;
            }
            PuzzleSolver solver;
            solver.SetPuzzle(&start);
            const int32_t status = solver.Solve();
            // A distance of -1 must match the solver finding no solution from that board.
            if (map.legsToSolve[board] < 0)
            {
                EXPECT_EQ(PuzzleSolver::StatusNoSolution, status) << "board " << board;
            }
            else
            {
                EXPECT_EQ(PuzzleSolver::StatusSolved, status) << "board " << board;
                EXPECT_EQ(map.legsToSolve[board], solver.GetCurrentMove()) << "board " << board;
            }
            solver.SetPuzzle(nullptr);
        }
        // Past the bound the map is given up.
        const GameMoveSearch::LegMap bounded = search.MapLegs(puzzle, 3);
        EXPECT_FALSE(bounded.complete);
        EXPECT_TRUE(bounded.tooManyBoards);
        EXPECT_TRUE(bounded.legsToSolve.empty());
        EXPECT_EQ(0, puzzle.GetMoveCount());
        EXPECT_TRUE(puzzle.IsRecording());
    }
}

} // namespace
