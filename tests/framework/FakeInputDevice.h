/*
 * Scripts an input device for tests: the bytes it copies out, the result each call returns, and
 * counts and records of the calls it receives. A failed read can change after a successful
 * Acquire, which sets a recovered flag so that reads answer readAfterAcquire. Only GetDeviceState
 * clears that flag, so later reads fall back to readResult, while Poll leaves the flag alone. Size
 * state at construction to the exact byte count callers will request, because GetDeviceState
 * refuses any other size.
 */
#pragma once

#include "platform/input/InputDevices.h"

#include <cstring>
#include <vector>

// A scripted input device: the state it hands out, the results it answers and the calls it got.
namespace InputTest
{

using namespace Platform::Input;

class FakeInputDevice final : public Device
{
public:
    // Bytes GetDeviceState copies (256 for a keyboard, a MouseState or a JoystickState).
    std::vector<std::uint8_t> state;
    DeviceCaps caps;
    const char* name = "Fake pad";
    Result readResult = Ok;    // of GetDeviceState and Poll
    Result acquireResult = Ok; // of Acquire
    // Results of the reads after an Acquire that succeeded (then readResult again).
    Result readAfterAcquire = Ok;
    int acquireCalls = 0;
    int pollCalls = 0;
    int readCalls = 0;
    std::vector<PropertyRange> ranges; // SetProperty calls
    bool stopEnumerationAfterFirst = false;

    explicit FakeInputDevice(std::size_t stateSize) : state(stateSize, 0) {}
    ~FakeInputDevice() override = default;

    // Writes the high bit for a pressed key and zero for a released one. The key indexes state
    // directly, so a 256-byte state covers every key value.
    void SetKey(std::uint8_t key, bool down) { state[key] = down ? 0x80 : 0; }
    // Views the raw bytes as T in place, so writes through the reference change what later reads
    // copy out. state must hold at least sizeof(T) bytes.
    template <typename T> T& StateAs() { return *reinterpret_cast<T*>(state.data()); }

    Result SetDataFormat(DataFormat) override { return Ok; }
    Result SetCooperativeLevel(Platform::WindowHandle, std::uint32_t) override { return Ok; }
    Result Acquire() override
    {
        ++acquireCalls;
        // Any non-negative result counts as success and arms readAfterAcquire for the reads that
        // follow.
        if (acquireResult >= 0)
        {
            m_recovered = true;
        }
        return acquireResult;
    }
    Result Unacquire() override { return Ok; }
    Result Poll() override
    {
        ++pollCalls;
        // A failing read result passes through unchanged; otherwise Poll answers NoEffect rather
        // than Ok.
        return CurrentReadResult() < 0 ? CurrentReadResult() : NoEffect;
    }
    Result GetDeviceState(std::uint32_t size, void* data) override
    {
        ++readCalls;
        const Result result = CurrentReadResult();
        // The recovered answer lasts for one GetDeviceState only, whether or not that read fails.
        m_recovered = false;
        if (result < 0)
        {
            return result;
        }
        // A size mismatch is refused before any copy, so the caller never receives a partial
        // structure.
        if (size != state.size())
        {
            return InvalidArg;
        }
        std::memcpy(data, state.data(), size);
        return Ok;
    }
    Result GetCapabilities(DeviceCaps* out) override
    {
        // The caller must set the size field. Copying caps overwrites that field, so it is written
        // back afterwards.
        if (out->size != DeviceCapsSize)
        {
            return InvalidArg;
        }
        *out = caps;
        out->size = DeviceCapsSize;
        return Ok;
    }
    Result GetDeviceInfo(DeviceInstanceRecord* out) override
    {
        if (out->size != DeviceInstanceRecordSize)
        {
            return InvalidArg;
        }
        *out = DeviceInstanceRecord{};
        out->size = DeviceInstanceRecordSize;
        std::strcpy(out->productName, name);
        return Ok;
    }
    Result EnumObjects(ObjectCallback callback, void* context, std::uint32_t flags) override
    {
        // Reports one absolute axis per caps.axes, and only when ObjectAxis is among the flags. It
        // stops early when the callback returns false, or after one object if
        // stopEnumerationAfterFirst is set. With 3 axes and a callback that always returns true,
        // the callback runs three times.
        for (std::uint32_t axis = 0; axis < caps.axes && (flags & ObjectAxis) != 0; ++axis)
        {
            ObjectInstance object;
            object.type = ObjectTypeWord(ObjectAbsoluteAxis, axis);
            if (!callback(object, context) || stopEnumerationAfterFirst)
            {
                break;
            }
        }
        return Ok;
    }
    Result SetProperty(Property, const PropertyRange& range) override
    {
        ranges.push_back(range);
        return Ok;
    }
    // The counts are fixed at 1, so Release never frees the fake and its owner controls its
    // lifetime.
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
    // Follows readResult alone, whatever Acquire returned.
    bool IsAcquired() const override { return readResult >= 0; }

private:
    // Chosen by m_recovered, which a successful Acquire sets and each GetDeviceState clears.
    Result CurrentReadResult() const { return m_recovered ? readAfterAcquire : readResult; }
    bool m_recovered = false;
};

} // namespace InputTest
