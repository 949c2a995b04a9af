/*
 * Exercises the current level by replaying planned drags, one per update. Update rebuilds the plan
 * whenever the puzzle's change number differs from the one it was built for, then calls Step. Step
 * takes moves from the back of m_plan and feeds them to the game input channel as a grab, a move
 * and a release.
 */
#include "tools/StressTester.h"

#include "foundation/Debug.h"
#include "foundation/Random.h"
#include "framework/CommandQueue.h"
#include "game/input/QuarrowInputChannel.h"
#include "game/world/QuarrowWorld.h"
#include "puzzle/Block.h"
#include "puzzle/EditablePuzzle.h"

#include <algorithm>

CStressTester::CStressTester(CQuarrowWorld* world) : m_world(world) {}

std::vector<float> CStressTester::SweepDistances()
{
    std::vector<float> distances;
    // The step is added to a single-precision running sum, so the values drift from exact tenths,
    // and rounding decides whether the end near 4 is reached.
    for (float d = -4.0f; d <= 4.0f; d += 0.2f)
    {
        distances.push_back(d);
    }
    return distances;
}

void CStressTester::Update(double)
{
    CEditablePuzzle* puzzle = m_world->GetPuzzle();
    if (puzzle == nullptr)
    {
        // The plan is cleared only once after the puzzle goes away. The -1 marker then makes any
        // later puzzle trigger a rebuild.
        if (m_seenPuzzle != -1)
        {
            m_plan.clear();
            m_seenPuzzle = -1;
        }
        return;
    }
    if (static_cast<std::int64_t>(puzzle->GetChangeNumber()) != m_seenPuzzle)
    {
        m_seenPuzzle = puzzle->GetChangeNumber();
        BuildPlan(*puzzle);
    }
    Step(*puzzle);
}

void CStressTester::BuildPlan(const CEditablePuzzle& puzzle)
{
    m_plan.clear();
    for (float d : SweepDistances())
    {
        for (const CBlock* block : puzzle.GetBlocks())
        {
            if (!block->IsGrabbable())
            {
                continue;
            }
            const std::int32_t id = block->GetId();
            // Each distance yields four moves per grabbable block. For example, 2 blocks and 40
            // distances give 320 moves, 160 of them with key -1.
            m_plan.push_back({id, d, 0.0f, -1});
            m_plan.push_back({id, 0.0f, d, -1});
            m_plan.push_back({id, d, 0.0f, BaseLib::Random()});
            m_plan.push_back({id, 0.0f, d, BaseLib::Random()});
        }
    }
    // The stable sort keeps the key -1 moves at the front in build order. Because Step pops from
    // the back, the random-keyed moves play first, highest key first. The sweep then runs from
    // distance 4 down to -4, last block first, dy before dx.
    std::stable_sort(m_plan.begin(), m_plan.end(),
                     [](const Move& a, const Move& b) { return a.key < b.key; });
}

void CStressTester::Step(CEditablePuzzle& puzzle)
{
    if (m_plan.empty())
    {
        if (GameLib::CCommandQueue* queue = m_world->GetCommandQueue())
        {
            queue->PostCommand("SetSolved", std::string());
        }
        return;
    }
    // Waiting for rest means each drag starts from the block's settled rect.
    if (puzzle.IsMoving())
    {
        return;
    }
    CQuarrowInputChannel* channel = m_world->GetGameInputChannel();
    while (!m_plan.empty())
    {
        const Move move = m_plan.back();
        m_plan.pop_back();
        // A block can go while the plan stands (a dispenser's, an edit): its moves are dropped.
        const CBlock* block = puzzle.FindBlockById(move.blockId);
        if (block == nullptr)
        {
            continue;
        }
        // Without a channel the move is still consumed.
        if (channel != nullptr)
        {
            const BaseLib::CRectF& rect = block->GetRect();
            channel->PushGrabBlock(move.blockId);
            // The target is absolute. A block whose left edge is 3 with dx -0.4 is dragged to x
            // 2.6.
            channel->PushMoveBlock(move.blockId, rect.left + move.dx, rect.top + move.dy);
            channel->PushReleaseBlock(move.blockId);
        }
        return;
    }
}
