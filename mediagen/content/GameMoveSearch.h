#pragma once

#include "foundation/Rect.h"
#include "puzzle/BoardExplorer.h"

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

class CPuzzle;

// The fewest moves that solve a puzzle as the game counts them, by breadth-first search. The solver
// counts each straight leg of one block as a move; the game counts a commit of the board at rest: one
// grab, dragged along any path of legs until it is let go, is one move, and further grabs whose commit
// moves exactly the same blocks again are the same move. One step of this search is such a move: a grab
// of any block followed by any legs, then any number of grabs that move the same blocks.
//
// Every leg is made through the puzzle's own rules (select, Move with limit 1000, the board settling
// while held where flexible or magnet blocks stand, release, settle), as the solver makes its moves, so
// the two counts compare like for like. Offline work for the level step: it keeps every board it meets
// and every leg between them.
class GameMoveSearch final : private SearchClient
{
public:
    enum class Outcome
    {
        // Solved in `moves`.
        Solved,
        // No solution within the moves asked for.
        NotWithin,
        // More boards than the limit.
        TooManyBoards
    };

    struct Result
    {
        Outcome outcome = Outcome::NotWithin;
        int32_t moves = 0;
        // Boards at rest given a move count, and every board met (at rest or held).
        int64_t boards = 0;
        int64_t boardsMet = 0;
    };

    // Every board at rest that legs (the solver's moves: one straight move of one block) reach from a
    // puzzle's start, and the fewest legs from each to a solved board.
    struct LegMap
    {
        // Rects per board: the movable blocks' rects in block-list order.
        size_t stateCount = 0;
        // The boards' rects one board after another, the start first.
        std::vector<BaseLib::CRectF> rects;
        // Per board: the fewest legs to a solved board; -1 when no legs reach one.
        std::vector<int32_t> legsToSolve;
        // False when the start never comes to rest or the boards passed the limit (then tooManyBoards):
        // the map is then empty.
        bool complete = false;
        bool tooManyBoards = false;

        const BaseLib::CRectF* Board(size_t board) const { return rects.data() + board * stateCount; }
    };

    GameMoveSearch() = default;

    // Searches from the puzzle's start for a solution of at most maxMoves moves. The puzzle is left at its
    // start with recording on and its histories empty. maxBoards bounds the boards kept (each ten legs
    // or grabs' ends kept count as one board more).
    Result Search(CPuzzle& puzzle, int32_t maxMoves, int64_t maxBoards);
    // Maps every board at rest that legs reach from the puzzle's start (not going on from solved
    // boards), under the same bound and leaving the puzzle as Search does. The generator's tool: the
    // board farthest from a solution is the hardest start the pieces give.
    LegMap MapLegs(CPuzzle& puzzle, int64_t maxBoards);

private:
    // One leg of a block from a board: the board while the block is still held, and where it rests once
    // let go.
    struct Leg
    {
        uint32_t block;
        uint32_t held;
        uint32_t rest;
    };
    // A grab's end: the board at rest and the blocks that stand elsewhere than where the grab began.
    struct Commit
    {
        uint32_t board;
        uint32_t moved;
    };

    // Readies the search over the puzzle's start: the tables emptied, the puzzle released, restarted and
    // not recording. End frees the boards and leaves the puzzle at its start, recording again.
    void Begin(CPuzzle& puzzle, int64_t maxBoards);
    void End();

    SearchInterrupt CheckInterrupt() override { return SearchInterrupt::None; }
    // A leg of the block m_legBlock made by the explorer's trial moves.
    bool HandleChild(SolverNode* child) override;
    bool HandleChildLeavesBoard() const override { return true; }

    // The index of the board standing on the puzzle now, added when new; UINT32_MAX past the limit.
    uint32_t Intern();
    // The index of the node's board; the node is kept when new, else freed.
    uint32_t Intern(SolverNode* node);
    void ComputeLegs(uint32_t board);
    // The board's commits. With stopAtSolved, answers true (leaving them unknown) as soon as a grab
    // solves the board.
    bool ComputeCommits(uint32_t board, bool stopAtSolved);
    // The index of a moved set (bits by movable index) in m_movedSets.
    uint32_t MovedSet(uint32_t from, uint32_t to);

    CPuzzle* m_puzzle = nullptr;
    BoardExplorer m_explorer;
    // A moved set being made: one bit per movable block.
    std::vector<uint64_t> m_words;
    int64_t m_maxBoards = 0;
    bool m_overLimit = false;
    uint32_t m_legBlock = 0;
    std::vector<SolverNode*> m_boards;
    // The boards by key (open addressing, a power of two of slots, kNone for an empty slot).
    std::vector<uint32_t> m_table;
    // Per board: solved once settled at rest (known for boards reached by letting go), its legs (in
    // m_legs from m_legStart, UINT32_MAX until made) and its commits (likewise).
    std::vector<uint8_t> m_solved;
    std::vector<uint32_t> m_legStart;
    std::vector<uint32_t> m_legEnd;
    std::vector<Leg> m_legs;
    std::vector<uint32_t> m_commitStart;
    std::vector<uint32_t> m_commitEnd;
    std::vector<Commit> m_commits;
    std::vector<uint64_t> m_movedSets;
    std::unordered_multimap<uint64_t, uint32_t> m_movedSetsByHash;
    // Stamps marking boards met by the walk in progress.
    std::vector<uint32_t> m_heldMark;
    std::vector<uint32_t> m_restMark;
    uint32_t m_stamp = 0;
};
