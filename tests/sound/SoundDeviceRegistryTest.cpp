/*
 * Checks the process-wide sound device registry through FakeDevice objects: slot numbering and
 * reuse, the counter-driven Tick, the background update thread and teardown through
 * DestroyInstance. A last test covers the CEvent wrapper. Each fixture test destroys any instance
 * before and after it runs, so Registry() always starts from a freshly built one and no devices or
 * threads carry over between tests. Devices are heap-allocated and handed to the registry. Those
 * still registered are destroyed by DestroyInstance, and a registered device deleted earlier
 * empties its own slot.
 */
#include "sound/SoundDeviceRegistry.h"

#include "FakeDevice.h"
#include "foundation/ResourceRegistry.h"
#include "platform/Counter.h"
#include "platform/os/Sleep.h"
#include "platform/os/Sync.h"
#include "sound/Event.h"

#include <gtest/gtest.h>

using SoundLib::CSoundDeviceRegistry;

namespace
{

// Every test starts without a registry and leaves none behind.
class SoundDeviceRegistry : public ::testing::Test
{
protected:
    // Another test or suite may have left an instance behind, so one is cleared before the first
    // GetInstance.
    void SetUp() override { CSoundDeviceRegistry::DestroyInstance(); }
    void TearDown() override { CSoundDeviceRegistry::DestroyInstance(); }

    // GetInstance builds the instance when none exists, as the last part of
    // DestroyInstanceDestroysEveryDeviceInIndexOrder shows.
    CSoundDeviceRegistry& Registry() { return *CSoundDeviceRegistry::GetInstance(); }
};

} // namespace

TEST_F(SoundDeviceRegistry, StartsEmptyWithTheWaveRegistryAndNoThread)
{
    CSoundDeviceRegistry& registry = Registry();
    EXPECT_EQ(registry.GetDeviceCount(), 0);
    EXPECT_FALSE(registry.HasUpdateThread());
    EXPECT_EQ(registry.GetPathAliases(), nullptr);
    ASSERT_NE(registry.GetWaveRegistry(), nullptr);
    // Pins the default memory limit of the wave registry that a new instance creates.
    EXPECT_EQ(registry.GetWaveRegistry()->GetMemoryLimit(), 0x1000000u);
}

TEST_F(SoundDeviceRegistry, SlotsKeepTheirIndicesAndEmptySlotsAreReused)
{
    CSoundDeviceRegistry& registry = Registry();
    auto* a = new FakeDevice("a");
    auto* b = new FakeDevice("b");
    auto* c = new FakeDevice("c");
    // Indices are handed out in registration order, starting at 0.
    EXPECT_EQ(registry.Register(a), 0);
    EXPECT_EQ(registry.Register(b), 1);
    EXPECT_EQ(registry.Register(c), 2);

    registry.Unregister(b);
    EXPECT_FALSE(registry.Contains(b));
    EXPECT_EQ(registry.GetDevice(1), nullptr);
    EXPECT_EQ(registry.GetDeviceCount(), 3); // the empty slot counts
    registry.Unregister(b);                  // unknown now: ignored
    delete b;                                // not registered: its destructor leaves the slots alone
    EXPECT_EQ(registry.GetDeviceCount(), 3);

    auto* d = new FakeDevice("d");
    // The first empty slot is reused, so d lands at 1 while a and c keep 0 and 2.
    EXPECT_EQ(registry.Register(d), 1);
    EXPECT_EQ(registry.GetDevice(0), a);
    EXPECT_EQ(registry.GetDevice(1), d);
    EXPECT_EQ(registry.GetDevice(2), c);

    // A device built with false as its third argument is refused with -1 and takes no slot.
    FakeDevice invalid("invalid", nullptr, false);
    EXPECT_EQ(registry.Register(&invalid), -1);
    EXPECT_EQ(registry.GetDeviceCount(), 3);
    EXPECT_FALSE(registry.Contains(&invalid));

    // Indices below 0 or at the count give null instead of failing.
    EXPECT_EQ(registry.GetDevice(-1), nullptr);
    EXPECT_EQ(registry.GetDevice(3), nullptr);
}

TEST_F(SoundDeviceRegistry, DeletingARegisteredDeviceEmptiesItsSlot)
{
    CSoundDeviceRegistry& registry = Registry();
    auto* a = new FakeDevice("a");
    ASSERT_EQ(registry.Register(a), 0);
    // The slot stays and only its pointer clears, so the count remains 1.
    delete a;
    EXPECT_EQ(registry.GetDevice(0), nullptr);
    EXPECT_EQ(registry.GetDeviceCount(), 1);
}

TEST_F(SoundDeviceRegistry, TickUpdatesEveryDeviceWithTheCounterInMilliseconds)
{
    // A counter of 5 × frequency ticks converts to 5 × 1000 = 5000 ms in Tick.
    Platform::CounterOverrideScope counter(5 * Platform::CounterFrequency());
    CSoundDeviceRegistry& registry = Registry();
    auto* a = new FakeDevice("a");
    auto* gone = new FakeDevice("gone");
    auto* c = new FakeDevice("c");
    registry.Register(a);
    registry.Register(gone);
    registry.Register(c);
    // The emptied slot is skipped by Tick, so gone records no update.
    registry.Unregister(gone);

    registry.Tick();
    EXPECT_EQ(registry.GetTime(), 5000);
    EXPECT_EQ(a->Updates(), std::vector<std::int64_t>{5000});
    EXPECT_EQ(c->Updates(), std::vector<std::int64_t>{5000});
    EXPECT_TRUE(gone->Updates().empty());
    // Once unregistered, gone is not freed by the registry, so the test deletes it.
    delete gone;

    // Each Tick appends one update: 5000 + 33 = 5033 ms.
    counter.AdvanceMilliseconds(33);
    registry.Tick();
    EXPECT_EQ(a->Updates(), (std::vector<std::int64_t>{5000, 5033}));
}

TEST_F(SoundDeviceRegistry, UpdateThreadTicksUntilStopped)
{
    CSoundDeviceRegistry& registry = Registry();
    auto* device = new FakeDevice("a");
    device->updateEvent = Platform::CreateEvent(false, false);
    registry.Register(device);

    registry.StopUpdateThread(); // none runs: nothing happens
    EXPECT_FALSE(registry.HasUpdateThread());

    registry.StartUpdateThread();
    ASSERT_TRUE(registry.HasUpdateThread());
    const std::uint32_t id = registry.GetUpdateThreadId();
    EXPECT_NE(id, 0u);
    registry.StartUpdateThread();
    EXPECT_EQ(registry.GetUpdateThreadId(), id);

    // Two updates: the thread goes on ticking after its first one.
    for (int i = 0; i < 2; ++i)
    {
        // The 5000 ms bound makes a stalled thread fail the test instead of hanging it.
        ASSERT_EQ(Platform::WaitFor(device->updateEvent, 5000), Platform::WaitResult::Signalled);
    }

    registry.StopUpdateThread();
    EXPECT_FALSE(registry.HasUpdateThread());
    EXPECT_EQ(registry.GetUpdateThreadId(), 0u);
    const std::size_t count = device->Updates().size();
    // If the update count is unchanged 100 ms later, no tick ran after StopUpdateThread returned.
    Platform::Sleep(100);
    EXPECT_EQ(device->Updates().size(), count);

    // The event is closed here, before TearDown destroys the device that holds it.
    Platform::CloseHandle(device->updateEvent);
    device->updateEvent = nullptr;
}

TEST_F(SoundDeviceRegistry, DestroyInstanceDestroysEveryDeviceInIndexOrder)
{
    std::vector<std::string> log;
    CSoundDeviceRegistry& registry = Registry();
    registry.Register(new FakeDevice("first", &log));
    auto* emptied = new FakeDevice("emptied", &log);
    registry.Register(emptied);
    registry.Register(new FakeDevice("third", &log));
    registry.Unregister(emptied);
    delete emptied;
    // Leaves a thread running, so DestroyInstance has to stop it as well; the fresh instance below
    // reports none.
    registry.StartUpdateThread();

    CSoundDeviceRegistry::DestroyInstance();
    // Only the two devices still registered appear, in slot order.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(CSoundDeviceRegistry::GetExistingInstance(), nullptr);

    CSoundDeviceRegistry* fresh = CSoundDeviceRegistry::GetInstance();
    EXPECT_EQ(CSoundDeviceRegistry::GetExistingInstance(), fresh);
    EXPECT_EQ(fresh->GetDeviceCount(), 0);
    EXPECT_EQ(fresh->GetDevice(0), nullptr);
    EXPECT_FALSE(fresh->HasUpdateThread());
}

TEST_F(SoundDeviceRegistry, ADeviceOutlivingTheRegistryDoesNotMakeANewOne)
{
    auto* device = new FakeDevice("late");
    Registry().Register(device);
    Registry().Unregister(device);
    CSoundDeviceRegistry::DestroyInstance();
    // Deleting a device after the registry is gone must not call GetInstance, which would build a
    // new registry.
    delete device;
    EXPECT_EQ(CSoundDeviceRegistry::GetExistingInstance(), nullptr);
}

TEST(SoundEvent, ManualResetStaysSetAutomaticResetReleasesOneWait)
{
    SoundLib::CEvent manual;
    ASSERT_TRUE(manual.Create(false));
    EXPECT_EQ(Platform::WaitFor(manual.GetHandle(), 0), Platform::WaitResult::TimedOut); // not set at first
    manual.Set();
    EXPECT_TRUE(manual.Wait());
    // A manual-reset event stays signalled after a wait has returned.
    EXPECT_EQ(Platform::WaitFor(manual.GetHandle(), 0), Platform::WaitResult::Signalled);
    manual.Close();
    EXPECT_EQ(manual.GetHandle(), nullptr);

    SoundLib::CEvent automatic;
    ASSERT_TRUE(automatic.Create(true));
    automatic.Set();
    EXPECT_TRUE(automatic.Wait());
    // The automatic event was cleared by the one wait, so a zero-timeout poll times out.
    EXPECT_EQ(Platform::WaitFor(automatic.GetHandle(), 0), Platform::WaitResult::TimedOut);
    automatic.Close();
}
