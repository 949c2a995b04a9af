/*
 * Checks CHandleTable, which maps 32-bit handles to object pointers, and CHandleArray's storage.
 * The checks show the layout: the low 16 bits are the slot index and the high 16 a serial, so the
 * first handle is 0x10000. Releasing a slot and reusing it changes the serial, so old handles stop
 * resolving. Freed slots are reused most recent first, the serial never wraps to 0, and 0 is the
 * failure value of a full table.
 */
#include "ui/HandleTable.h"
#include "platform/os/DebugOutput.h"

#include <gtest/gtest.h>

#include <vector>

using UILib::CHandleTable;
using UILib::Handle;

namespace
{

// Used only for distinct addresses; their values are never read.
int objects[4];

TEST(HandleTable, HandlesResolveOnlyWhileTheirSlotHoldsTheirObject)
{
    CHandleTable table("test");
    const Handle first = table.Create(&objects[0]);
    EXPECT_EQ(first, 0x10000u);
    EXPECT_EQ(table.Resolve(first), &objects[0]);

    // Released: stale, also once the slot is reused by another object.
    EXPECT_TRUE(table.Release(first));
    EXPECT_EQ(table.Resolve(first), nullptr);
    // A second release of the same handle fails, so double releases are reported.
    EXPECT_FALSE(table.Release(first));
    const Handle reused = table.Create(&objects[1]);
    // Same slot 0 as before, but a new serial, so the old handle stays stale.
    EXPECT_EQ(reused & 0xFFFF, 0u);
    EXPECT_NE(reused, first);
    EXPECT_EQ(table.Resolve(first), nullptr);
    EXPECT_EQ(table.Resolve(reused), &objects[1]);

    // An index at or beyond the entry count, and 0, resolve to nothing.
    EXPECT_EQ(table.Resolve(0x10000u | table.GetEntryCount()), nullptr);
    EXPECT_EQ(table.Resolve(0x10000u | 0xFFFF), nullptr);
    EXPECT_EQ(table.Resolve(0), nullptr);
}

TEST(HandleTable, ReusesTheSlotFreedLastFirst)
{
    CHandleTable table("test");
    const Handle a = table.Create(&objects[0]);
    const Handle b = table.Create(&objects[1]);
    table.Create(&objects[2]);
    table.Release(a);
    table.Release(b);
    // b was freed last, so its slot comes back first.
    EXPECT_EQ(table.Create(&objects[3]) & 0xFFFF, b & 0xFFFF);
    EXPECT_EQ(table.Create(&objects[3]) & 0xFFFF, a & 0xFFFF);
    // Free slots are reused before the table grows.
    EXPECT_EQ(table.GetEntryCount(), 3u);
    EXPECT_EQ(table.GetFreeCount(), 0u);
}

TEST(HandleTable, SerialSkipsZeroWhenItWraps)
{
    CHandleTable table("test");
    // 65539 cycles on one slot take the serial through 0xFFFF and back around, and it must skip 0
    // every time.
    for (int i = 0; i < 65536 + 3; ++i)
    {
        const Handle handle = table.Create(&objects[0]);
        ASSERT_NE(handle >> 16, 0u) << "cycle " << i;
        ASSERT_NE(handle, 0u);
        ASSERT_TRUE(table.Release(handle));
    }
}

TEST(HandleTable, FullTableRefusesAndTraces)
{
    CHandleTable table("crowded");
    for (std::uint32_t i = 0; i < CHandleTable::MaxEntries; ++i)
    {
        ASSERT_NE(table.Create(&objects[0]), 0u);
    }
    Platform::DebugOutputCapture capture;
    // The refusal returns 0 and traces the table's name.
    EXPECT_EQ(table.Create(&objects[1]), 0u);
    EXPECT_NE(capture.Text().find("crowded"), std::string::npos) << capture.Text();
    // Slot 0's handle still names its own object.
    EXPECT_EQ(table.Resolve(0x10000u), &objects[0]);
}

TEST(HandleTable, IterationAndClear)
{
    CHandleTable table("test");
    std::vector<Handle> handles;
    for (int i = 0; i < 40; ++i)
    {
        handles.push_back(table.Create(&objects[i % 4]));
    }
    table.Release(handles[3]);
    std::vector<std::uint32_t> visited;
    for (std::uint32_t i = 0; i < table.GetEntryCount(); ++i)
    {
        // A freed slot gives 0 from HandleAt, which is how iteration skips it.
        if (table.HandleAt(i) != 0)
        {
            visited.push_back(i);
        }
    }
    EXPECT_EQ(visited.size(), 39u);
    // Slot 3 was released, so the fourth visited slot is 4.
    EXPECT_EQ(visited[3], 4u);
    table.Clear();
    EXPECT_EQ(table.GetEntryCount(), 0u);
    // Clear empties the table, and old handles resolve to nothing.
    EXPECT_EQ(table.Resolve(handles[0]), nullptr);
}

TEST(HandleArray, StorageMovesInBlocksOf32AndMoveShifts)
{
    UILib::CHandleArray array;
    for (Handle h = 1; h <= 33; ++h)
    {
        array.Append(h);
    }
    // 33 handles need two blocks of 32.
    EXPECT_EQ(array.GetCapacity(), 64u);
    array.RemoveAt(0);
    // At 32 entries the storage shrinks back to one block.
    EXPECT_EQ(array.GetCapacity(), 32u);
    // After the removal, index 31 holds 33. Moving it to 0 shifts the others right: 33, 2, 3, …
    array.Move(31, 0);
    EXPECT_EQ(array[0], 33u);
    EXPECT_EQ(array[1], 2u);
    // Moving index 0 to 2 gives 2, 3, 33, 4, …
    array.Move(0, 2);
    EXPECT_EQ(array[0], 2u);
    EXPECT_EQ(array[2], 33u);
    while (!array.IsEmpty())
    {
        array.PopBack();
    }
    // Removing the last entry frees all storage.
    EXPECT_EQ(array.GetCapacity(), 0u);
}

} // namespace
