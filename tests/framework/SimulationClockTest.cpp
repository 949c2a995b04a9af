/*
 * Tests a fixed-step simulation clock and a timer. Each test builds a WorldClock, whose clock
 * calls StepLog::OnStep once per simulation step, so the log's two vectors record each step's
 * length and the simulated time the clock reported during that step. Frames go in through Advance,
 * and the results come back through the clock's getters: step count, accumulator, simulated time,
 * time and delta. Reset and Init are checked for which settings each keeps and which it drops. The
 * timer test holds the platform counter in an override scope, so elapsed time follows only the
 * test's own advances.
 */
#include "framework/SimulationClock.h"
#include "framework/Timer.h"
#include "platform/Counter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using GameLib::CSimulationClock;

// Records the length of every step the clock runs and the simulated time it has then.
struct StepLog
{
    // Runs inside each step, so GetSimulatedTime here gives the time that step starts at: the
    // numbering test expects 0 for step 0 and 0.02 for step 1.
    void OnStep(double length)
    {
        lengths.push_back(length);
        times.push_back(clock->GetSimulatedTime());
    }
    // OnStep reads through this pointer, so it must be set before the first step; WorldClock sets
    // it first in its constructor.
    CSimulationClock* clock = nullptr;
    std::vector<double> lengths;
    std::vector<double> times;
};

// The world's clock: fixed steps of 0.02 s with a step log.
struct WorldClock
{
    WorldClock()
    {
        log.clock = &clock;
        clock.SetStepLength(0.02);
        // Binds the log object together with its member function; the log sits in the same
        // WorldClock as the clock, so it lives as long as the clock can call it.
        clock.SetStepCallback(CSimulationClock::StepCallback(&log, &StepLog::OnStep));
    }
    CSimulationClock clock;
    StepLog log;
};

TEST(SimulationClockTest, FramesRunTheStepsTheirScaledTimeAllows)
{
    struct Case
    {
        const char* what;
        std::vector<double> frames; // the last frame is the one checked
        double factor;
        bool paused;
        std::int32_t mode;
        // Counted only over the last frame, from the log size taken just before that frame's
        // Advance.
        std::size_t stepsInLastFrame;
        double accumulatorLeft;
    } cases[] = {
        {"0.05 s: two steps", {0.05}, 1.0, false, 0, 2, 0.01},
        {"then 0.01 s: one step", {0.05, 0.01}, 1.0, false, 0, 1, 0.0},
        {"paused", {0.05}, 1.0, true, 0, 0, 0.0},
        {"0.5 s at factor 1", {0.5}, 1.0, false, 0, 24, 0.02},
        {"0.5 s at factor 5", {0.5}, 5.0, false, 0, 124, 0.02},
        {"a 2 s stall passed in as 0.5 s", {0.5}, 1.0, false, 0, 24, 0.02},
        {"the frame after the stall", {0.5, 1.0 / 60.0}, 1.0, false, 0, 1, 0.5 + 1.0 / 60.0 - 0.5},
        {"variable mode", {0.05}, 1.0, false, 1, 1, 0.0},
        {"a mode that runs no step", {0.05}, 1.0, false, 2, 0, 0.05},
    };
    // Worked case: 0.05 s at 0.02 s per step runs two steps and leaves 0.01; a following 0.01 s
    // brings the accumulator to 0.02, which is one more step with nothing left. At factor 5 the
    // 0.5 s frame counts as 2.5 s. Mode 1 spends the whole frame in one step, and mode 2 runs no
    // step and keeps all 0.05 s, hence its looser 1.0 bound on the accumulator.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh clock per case, so no step count or accumulator carries over from one case to
        // the next.
        WorldClock world;
        world.clock.SetTimeFactor(c.factor);
        world.clock.SetPaused(c.paused);
        world.clock.SetMode(c.mode);
        std::size_t before = 0;
        for (double frame : c.frames)
        {
            before = world.log.lengths.size();
            world.clock.Advance(frame);
        }
        EXPECT_EQ(world.log.lengths.size() - before, c.stepsInLastFrame);
        EXPECT_NEAR(world.clock.GetAccumulator(), c.accumulatorLeft, 1e-9);
        EXPECT_LT(world.clock.GetAccumulator(), c.mode == 2 ? 1.0 : 0.02) << "under one step length";
        // In every case, time is the simulated time plus the accumulator not yet spent on a step.
        EXPECT_DOUBLE_EQ(world.clock.GetTime(),
                         world.clock.GetSimulatedTime() + world.clock.GetAccumulator());
    }
}

TEST(SimulationClockTest, StepsAreNumberedFromZeroAndPausedTimeStands)
{
    WorldClock world;
    // -1 before any step: steps are numbered from 0 and the count names the last step run.
    EXPECT_EQ(world.clock.GetStepCount(), -1);
    world.clock.Advance(0.045);
    ASSERT_EQ(world.log.times.size(), 2u);
    EXPECT_EQ(world.log.times[0], 0.0);
    EXPECT_EQ(world.log.times[1], 0.02);
    EXPECT_EQ(world.log.lengths[0], 0.02);
    EXPECT_EQ(world.clock.GetStepCount(), 1);
    // Step 1 starts at 0.02 and 0.005 of the 0.045 s is left over, so time reads 0.02 + 0.005 =
    // 0.025; delta, measured from 0, is the same.
    EXPECT_NEAR(world.clock.GetTime(), 0.025, 1e-12);
    EXPECT_NEAR(world.clock.GetDelta(), 0.025, 1e-12);

    world.clock.SetPaused(true);
    // A whole paused second runs no step, leaves time where it was and gives a delta of 0.
    world.clock.Advance(1.0);
    EXPECT_EQ(world.log.times.size(), 2u);
    EXPECT_NEAR(world.clock.GetTime(), 0.025, 1e-12);
    EXPECT_EQ(world.clock.GetDelta(), 0.0);

    world.clock.SetPaused(false);
    world.clock.SetMode(CSimulationClock::kVariableStep);
    // Variable step: the 0.005 left from the fixed steps plus this 0.05 s runs as one 0.055 s step
    // and empties the accumulator.
    world.clock.Advance(0.05);
    ASSERT_EQ(world.log.lengths.size(), 3u);
    EXPECT_NEAR(world.log.lengths[2], 0.055, 1e-12) << "the whole accumulator";
    EXPECT_EQ(world.clock.GetAccumulator(), 0.0);

    // A mode that runs no step still moves time.
    world.clock.SetMode(2);
    world.clock.Advance(0.5);
    EXPECT_EQ(world.log.lengths.size(), 3u);
    EXPECT_NEAR(world.clock.GetDelta(), 0.5, 1e-12);
}

TEST(SimulationClockTest, TimeNeverDriftsFromTheSummedFrameTime)
{
    WorldClock world;
    for (int frame = 0; frame < 6000; ++frame)
    {
        world.clock.Advance(1.0 / 60.0);
    }
    // 6000 frames of 1/60 s sum to 100 s; the 4999 steps are numbered 0 to 4998, so simulated time
    // is the start of the last one.
    EXPECT_EQ(world.log.lengths.size(), 4999u);
    EXPECT_EQ(world.clock.GetSimulatedTime(), 4998 * 0.02);
    EXPECT_NEAR(world.clock.GetTime(), 99.98, 1e-9) << "the total minus one step";
}

TEST(SimulationClockTest, ResetKeepsModeStepLengthAndCallbackAndInitDropsThem)
{
    WorldClock world;
    world.clock.SetMode(CSimulationClock::kVariableStep);
    world.clock.SetTimeFactor(3.0);
    world.clock.SetPaused(true);
    world.clock.SetPaused(false);
    world.clock.Advance(0.1);
    world.clock.SetPaused(true);

    // Reset clears the running state, the factor and the pause, but keeps what WorldClock's
    // constructor and SetMode set.
    world.clock.Reset();
    EXPECT_EQ(world.clock.GetMode(), CSimulationClock::kVariableStep);
    EXPECT_EQ(world.clock.GetStepLength(), 0.02);
    EXPECT_TRUE(world.clock.HasStepCallback());
    EXPECT_EQ(world.clock.GetTimeFactor(), 1.0);
    EXPECT_FALSE(world.clock.IsPaused());
    EXPECT_EQ(world.clock.GetStepCount(), -1);
    for (double value : {world.clock.GetAccumulator(), world.clock.GetSimulatedTime(), world.clock.GetTime(),
                         world.clock.GetDelta()})
    {
        EXPECT_EQ(value, 0.0);
    }

    // Init goes back to the defaults: fixed steps of 1 s and no callback, so the log stops
    // growing.
    world.clock.Init();
    EXPECT_EQ(world.clock.GetMode(), CSimulationClock::kFixedSteps);
    EXPECT_EQ(world.clock.GetStepLength(), 1.0);
    EXPECT_FALSE(world.clock.HasStepCallback());
    const std::size_t steps = world.log.lengths.size();
    world.clock.Advance(2.5);
    // 2.5 s at 1 s per step runs steps 0 and 1 and leaves 0.5 s in the accumulator.
    EXPECT_EQ(world.clock.GetStepCount(), 1) << "two steps of 1 s";
    EXPECT_EQ(world.log.lengths.size(), steps) << "no callback any more";
}

TEST(TimerTest, TheFirstReadingStartsTheTimerAndTheNextAnswersTheCounterTime)
{
    Platform::CounterOverrideScope counter(1000);
    GameLib::CTimer timer;
    // The first reading starts the timer and returns 0.
    EXPECT_EQ(timer.GetElapsedSeconds(), 0.0);
    counter.AdvanceMilliseconds(250);
    EXPECT_DOUBLE_EQ(timer.GetElapsedSeconds(), 0.25);
    // Each reading measures from the one before it, so reading again without moving the counter
    // gives 0.
    EXPECT_EQ(timer.GetElapsedSeconds(), 0.0);
}

} // namespace
