/*
 * Checks a queue of game commands: which pushes are dropped while user control is off, which kind
 * and fields each queued record carries, and that records come out first in, first out. Every case
 * builds a fresh channel, so no queue or control setting carries over between cases or between the
 * disabled and enabled runs.
 */
#include "game/input/QuarrowInputChannel.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

TEST(QuarrowInputChannel, PlayCommandsPassOnlyWithUserControlAndEveryRecordCarriesItsFields)
{
    // One push call, the record it must queue, and whether it is dropped while user control is
    // off.
    struct Case
    {
        std::function<void(CQuarrowInputChannel&)> push;
        GameCommand expected;
        bool gated;
    };
    using K = GameCommandKind;
    // Rows follow GameCommandKind's order, and the loop checks that row i expects the kind of
    // value i, so a kind added or moved breaks this table before anything else. The first eleven
    // rows are gated; the last nine queue either way.
    const Case cases[] = {
        {[](auto& c) { c.PushGrabBlock(7); }, {K::GrabBlock, 7, 0, 0}, true},
        {[](auto& c) { c.PushMoveBlock(7, 1.5f, 2.25f); }, {K::MoveBlock, 7, 1.5f, 2.25f}, true},
        {[](auto& c) { c.PushReleaseBlock(7); }, {K::ReleaseBlock, 7, 0, 0}, true},
        {[](auto& c) { c.PushRestart(); }, {K::RestartPuzzle, -1, 0, 0}, true},
        {[](auto& c) { c.PushUndo(); }, {K::UndoMove, -1, 0, 0}, true},
        {[](auto& c) { c.PushRedo(); }, {K::RedoMove, -1, 0, 0}, true},
        {[](auto& c) { c.PushMapWalkTo(3, 4); }, {K::MapWalkTo, -1, 3, 4}, true},
        {[](auto& c) { c.PushMapEnterCell(3, 4); }, {K::MapEnterCell, -1, 3, 4}, true},
        {[](auto& c) { c.PushMapStartLevel(3, 4); }, {K::MapStartLevel, -1, 3, 4}, true},
        {[](auto& c) { c.PushMapExit(3, 4); }, {K::MapExit, -1, 3, 4}, true},
        {[](auto& c) { c.PushSelectMap(2); }, {K::SelectMap, 2, 0, 0}, true},
        {[](auto& c) { c.PushLeaveMap(); }, {K::LeaveMap, -1, 0, 0}, false},
        {[](auto& c) { c.PushShowMapHighlight(0.5f, 6); }, {K::ShowMapHighlight, -1, 0.5f, 6}, false},
        {[](auto& c) { c.PushHideMapHighlight(); }, {K::HideMapHighlight, -1, 0, 0}, false},
        {[](auto& c) { c.PushShowDirectionArrow(3, 1, 2); }, {K::ShowDirectionArrow, 3, 1, 2}, false},
        {[](auto& c) { c.PushHideDirectionArrow(); }, {K::HideDirectionArrow, -1, 0, 0}, false},
        {[](auto& c) { c.PushShowPointer(1, 2); }, {K::ShowPointer, -1, 1, 2}, false},
        {[](auto& c) { c.PushHidePointer(); }, {K::HidePointer, -1, 0, 0}, false},
        {[](auto& c) { c.PushCutsceneDone(); }, {K::CutsceneDone, -1, 0, 0}, false},
        {[](auto& c) { c.PushCheat(); }, {K::Cheat, -1, 0, 0}, false},
    };
    // Twenty rows, GrabBlock (0) through Cheat (19); a new kind needs a new row here as well.
    ASSERT_EQ(20u, std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        EXPECT_EQ(static_cast<std::int32_t>(i), static_cast<std::int32_t>(c.expected.kind));
        for (bool enabled : {false, true})
        {
            SCOPED_TRACE(std::to_string(i) + (enabled ? " enabled" : " disabled"));
            CQuarrowInputChannel channel;
            channel.SetUserControlEnabled(enabled);
            c.push(channel);
            // An ungated command queues either way, a gated one only with control on:
            // PushGrabBlock with control off leaves the queue empty, while PushLeaveMap still
            // queues LeaveMap.
            const bool queued = enabled || !c.gated;
            ASSERT_EQ(queued, channel.HasCommands());
            EXPECT_EQ(queued, channel.ContainsCommand(c.expected.kind));
            // A kind that was not pushed must not be found, Cheat for the first row and GrabBlock
            // for all others, so ContainsCommand cannot pass by answering true.
            EXPECT_FALSE(
                channel.ContainsCommand(i == 0 ? GameCommandKind::Cheat : GameCommandKind::GrabBlock));
            if (queued)
            {
                const GameCommand& front = channel.Front();
                EXPECT_EQ(c.expected.param, front.param);
                EXPECT_EQ(c.expected.x, front.x);
                EXPECT_EQ(c.expected.y, front.y);
            }
        }
    }
}

TEST(QuarrowInputChannel, CommandsComeOutInTheOrderTheyWentIn)
{
    CQuarrowInputChannel channel;
    channel.SetUserControlEnabled(true);
    channel.PushGrabBlock(1);
    channel.PushMoveBlock(1, 2, 3);
    channel.PushCheat();
    std::vector<GameCommandKind> kinds;
    // Front reads the oldest record and Pop removes it; the loop stops when HasCommands turns
    // false.
    for (; channel.HasCommands(); channel.Pop())
    {
        kinds.push_back(channel.Front().kind);
    }
    EXPECT_EQ((std::vector<GameCommandKind>{GameCommandKind::GrabBlock, GameCommandKind::MoveBlock,
                                            GameCommandKind::Cheat}),
              kinds);
    // Clear must empty a queue that still holds a command.
    channel.PushUndo();
    channel.Clear();
    EXPECT_FALSE(channel.HasCommands());
}

} // namespace
