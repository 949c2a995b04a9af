/*
 * Provides keyboard, mouse and game-controller devices on top of SDL behind the Device interface,
 * plus an InputObject that creates them by identifier and lists attached controllers. CreateInput
 * takes a hold on SDL's joystick subsystem, counted in s_joystickUsers together with each
 * controller device and each attached virtual controller, and the subsystem is quit when the last
 * hold is released. A device needs its matching data format before Acquire succeeds. Its state is
 * read only while it is acquired and, for foreground devices, while its window is the active one;
 * losing the window drops the acquisition. Controller identifiers carry SDL's joystick instance
 * id, so the current index is looked up afresh each time it is needed.
 */
#include "platform/input/InputDevices.h"

#include "platform/os/DebugOutput.h"
#include "platform/os/InputState.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace Platform::Input
{

// Fixed identifiers that CreateDevice compares against to hand out the keyboard and the mouse; the
// two differ only in data1.
const DeviceId SystemKeyboard{0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const DeviceId SystemMouse{0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

namespace
{

// Set by FailInputCreation; while true, CreateInput answers Fail.
bool s_failInput = false;
// Joystick index at which CreateDevice refuses a controller; -1 affects nothing, because a
// negative index is already refused before this is compared.
int s_failCreation = -1;
// Joystick index whose controller device rejects SetDataFormat; only values of 0 or more take
// effect.
int s_failFormat = -1;
int s_joystickUsers = 0; // input objects and test attachments holding SDL's joystick support

// A controller's identifier: a fixed tag and SDL's instance id of the joystick.
DeviceId ControllerId(SDL_JoystickID instance)
{
    // The instance id goes into data1 and fixed values into the other fields, so IsControllerId
    // can tell a controller id from the keyboard and mouse ids and recover the instance.
    return DeviceId{static_cast<std::uint32_t>(instance), 0x4A53, 0x5444, {'Q', 'C', 'T', 'R', 'L', 0, 0, 1}};
}

// Checks the two fixed words first, then rebuilds the whole id from data1 so that data4 is
// compared as well; an id with the right words but other trailing bytes is rejected.
bool IsControllerId(const DeviceId& id)
{
    return id.data2 == 0x4A53 && id.data3 == 0x5444 &&
           id == ControllerId(static_cast<SDL_JoystickID>(id.data1));
}

// Takes one hold on SDL's joystick subsystem and starts it only for the first holder; answers
// false with no hold taken when it cannot start. Each true answer must be matched by one
// ReleaseJoysticks.
bool HoldJoysticks()
{
    // Whether the program's window is active is the devices' own test (foreground devices read only then);
    // SDL must not drop controller changes on its own view of the keyboard focus, which some video
    // drivers never set.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (s_joystickUsers == 0 && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
    {
        WriteDebugOutput((std::string("Input: no joystick support: ") + SDL_GetError() + "\n").c_str());
        return false;
    }
    // Counted only after a successful start, so a failed first call leaves the count at 0 and the
    // next call tries again.
    ++s_joystickUsers;
    return true;
}

void ReleaseJoysticks()
{
    // A release with no holds is ignored, so the count never goes negative; the subsystem is quit
    // when the last hold goes.
    if (s_joystickUsers > 0 && --s_joystickUsers == 0)
    {
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
}

// Maps SDL's instance id to the current device index, which shifts as controllers come and go. For
// example, instance 7 at index 1 answers 1 until the controller at index 0 is removed, and then 0;
// it answers -1 when no attached joystick has that id.
int IndexOfInstance(SDL_JoystickID instance)
{
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i)
    {
        if (SDL_JoystickGetDeviceInstanceID(i) == instance)
        {
            return i;
        }
    }
    return -1;
}

// Hundredths of degrees clockwise from up for SDL's hat bits.
std::uint32_t PovOfHat(Uint8 hat)
{
    switch (hat)
    {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    // SDL_HAT_CENTERED and any value not listed above read as centred.
    default:
        return PovCentred;
    }
}

void CopyName(char (&out)[260], const char* name)
{
    // The output is 260 bytes, so at most 259 characters are copied and the text is always
    // terminated; a null name gives an empty string.
    std::snprintf(out, sizeof(out), "%s", name != nullptr ? name : "");
}

// Upper bounds on the axes, buttons and hats that are reported and read; larger SDL counts are
// clipped to them.
constexpr std::uint32_t kMaxAxes = 8;
constexpr std::uint32_t kMaxButtons = 128;
constexpr std::uint32_t kMaxPovs = 4;
// Axis names used by EnumObjects, in the same order in which ReadController fills x, y, z, rx, ry,
// rz and the two sliders.
const char* const kAxisNames[kMaxAxes] = {"X Axis",     "Y Axis",     "Z Axis", "X Rotation",
                                          "Y Rotation", "Z Rotation", "Slider", "Slider"};

// The SDL-backed device: the keyboard reads the key-state record of the window layer, the mouse the
// movement and buttons it collects, a controller SDL's joystick.
class SystemDevice final : public Device
{
public:
    enum class Kind
    {
        Keyboard,
        Mouse,
        Controller
    };

    // A controller takes its own joystick hold, so SDL's joystick subsystem keeps running while
    // the device exists. Every axis starts with the range 0..65535.
    SystemDevice(Kind kind, const DeviceId& id, SDL_Joystick* joystick)
        : m_kind(kind), m_id(id), m_joystick(joystick)
    {
        if (m_kind == Kind::Controller)
        {
            HoldJoysticks();
        }
        for (Range& range : m_ranges)
        {
            range = Range{0, 65535};
        }
    }

    Result SetDataFormat(DataFormat format) override
    {
        // Each kind accepts only its own format, and anything else is InvalidArg; m_formatSet is
        // the first thing Acquire checks.
        const bool fits = (m_kind == Kind::Keyboard && format == DataFormat::Keyboard) ||
                          (m_kind == Kind::Mouse && format == DataFormat::Mouse) ||
                          (m_kind == Kind::Controller && format == DataFormat::Joystick);
        if (!fits)
        {
            return InvalidArg;
        }
        // Forced failure for the controller whose instance currently sits at index s_failFormat.
        if (m_kind == Kind::Controller && s_failFormat >= 0 && m_joystick != nullptr &&
            IndexOfInstance(SDL_JoystickInstanceID(m_joystick)) == s_failFormat)
        {
            return InvalidArg;
        }
        m_formatSet = true;
        return Ok;
    }

    Result SetCooperativeLevel(WindowHandle window, std::uint32_t flags) override
    {
        // Exactly one of exclusive and non-exclusive, and exactly one of foreground and
        // background, must be set; both or neither is InvalidArg. For example,
        // Exclusive|Foreground with a null window is refused, while Exclusive|Background with a
        // null window is accepted. Any other bits are kept in m_flags as given.
        const std::uint32_t mode = flags & (CooperativeExclusive | CooperativeNonExclusive);
        const std::uint32_t scope = flags & (CooperativeForeground | CooperativeBackground);
        if ((mode != CooperativeExclusive && mode != CooperativeNonExclusive) ||
            (scope != CooperativeForeground && scope != CooperativeBackground) ||
            (window == nullptr && scope == CooperativeForeground))
        {
            return InvalidArg;
        }
        m_flags = flags;
        m_window = window;
        return Ok;
    }

    // The order of the checks decides the answer: with no format set the answer is NotInitialized
    // even when the device is already acquired, and a foreground device outside its active window
    // gets OtherHasPriority. Only after both does a repeated Acquire report NoEffect.
    Result Acquire() override
    {
        if (!m_formatSet)
        {
            return NotInitialized;
        }
        if (!WindowAllows())
        {
            return OtherHasPriority;
        }
        if (m_acquired)
        {
            return NoEffect;
        }
        SetAcquired(true);
        return Ok;
    }

    Result Unacquire() override
    {
        // Also NoEffect after CheckReadable has dropped the acquisition because the window lost
        // focus.
        if (!m_acquired)
        {
            return NoEffect;
        }
        SetAcquired(false);
        return Ok;
    }

    // Only a controller has anything to refresh, through SDL_JoystickUpdate. On success every kind
    // answers NoEffect rather than Ok.
    Result Poll() override
    {
        if (const Result r = CheckReadable(); r != Ok)
        {
            return r;
        }
        if (m_kind == Kind::Controller)
        {
            SDL_JoystickUpdate();
        }
        return NoEffect;
    }

    Result GetDeviceState(std::uint32_t size, void* data) override
    {
        // The buffer must be exactly the kind's state size: 256 bytes, a MouseState or a
        // JoystickState, and larger buffers are refused too. Size is checked before acquisition,
        // so a wrong size gives InvalidArg even when the device is not acquired.
        const std::uint32_t expected = m_kind == Kind::Keyboard ? 256u
                                       : m_kind == Kind::Mouse
                                           ? static_cast<std::uint32_t>(sizeof(MouseState))
                                           : static_cast<std::uint32_t>(sizeof(JoystickState));
        if (data == nullptr || size != expected)
        {
            return InvalidArg;
        }
        if (const Result r = CheckReadable(); r != Ok)
        {
            return r;
        }
        switch (m_kind)
        {
        case Kind::Keyboard:
            // The press counts from the previous read are handed in and updated through
            // m_keyPresses.
            ReadKeyCodeStates(*static_cast<std::uint8_t(*)[256]>(data), m_keyPresses);
            break;
        case Kind::Mouse:
            ReadMouse(*static_cast<MouseState*>(data));
            break;
        case Kind::Controller:
            ReadController(*static_cast<JoystickState*>(data));
            break;
        }
        return Ok;
    }

    Result GetCapabilities(DeviceCaps* caps) override
    {
        if (caps == nullptr || caps->size != DeviceCapsSize)
        {
            return InvalidArg;
        }
        *caps = DeviceCaps{};
        caps->size = DeviceCapsSize;
        caps->flags = DeviceAttached;
        caps->deviceType = DeviceType();
        switch (m_kind)
        {
        case Kind::Keyboard:
            caps->buttons = 256;
            break;
        case Kind::Mouse:
            caps->axes = 3;
            caps->buttons = 5;
            break;
        case Kind::Controller:
            caps->axes = AxisCount();
            caps->buttons =
                std::min<std::uint32_t>(std::max(SDL_JoystickNumButtons(m_joystick), 0), kMaxButtons);
            caps->povs = std::min<std::uint32_t>(std::max(SDL_JoystickNumHats(m_joystick), 0), kMaxPovs);
            break;
        }
        return Ok;
    }

    Result GetDeviceInfo(DeviceInstanceRecord* info) override
    {
        if (info == nullptr || info->size != DeviceInstanceRecordSize)
        {
            return InvalidArg;
        }
        *info = DeviceInstanceRecord{};
        info->size = DeviceInstanceRecordSize;
        // Instance and product both carry the device id, and both names carry the same text; a
        // controller's name comes from SDL and is empty when SDL gives none.
        info->instance = m_id;
        info->product = m_id;
        info->deviceType = DeviceType();
        const char* name = m_kind == Kind::Keyboard ? "Keyboard"
                           : m_kind == Kind::Mouse  ? "Mouse"
                                                    : SDL_JoystickName(m_joystick);
        CopyName(info->instanceName, name);
        CopyName(info->productName, name);
        return Ok;
    }

    Result EnumObjects(ObjectCallback callback, void* context, std::uint32_t flags) override
    {
        if (callback == nullptr)
        {
            return InvalidArg;
        }
        // Only axes are listed: a controller's as absolute axes and the mouse's as relative ones.
        // The keyboard lists nothing, and neither does a flag mask without the device's axis kind.
        // The callback ends the walk by answering false, and the result is Ok either way.
        const std::uint32_t kind = m_kind == Kind::Controller ? ObjectAbsoluteAxis
                                   : m_kind == Kind::Mouse    ? ObjectRelativeAxis
                                                              : 0;
        if ((flags & kind) == 0)
        {
            return Ok;
        }
        const std::uint32_t axes = m_kind == Kind::Mouse ? 3 : AxisCount();
        for (std::uint32_t axis = 0; axis < axes; ++axis)
        {
            ObjectInstance object;
            // Four bytes per axis, so axis 2 lies at offset 8.
            object.offset = axis * 4;
            object.type = ObjectTypeWord(kind, axis);
            // The mouse's third axis is its wheel; its first two take the X and Y names.
            CopyName(object.name, m_kind == Kind::Mouse && axis == 2 ? "Wheel" : kAxisNames[axis]);
            if (!callback(object, context))
            {
                break;
            }
        }
        return Ok;
    }

    Result SetProperty(Property property, const PropertyRange& range) override
    {
        // Only a controller's Range property is accepted, and the minimum must be below the
        // maximum.
        if (m_kind != Kind::Controller || property != Property::Range || range.minimum >= range.maximum)
        {
            return InvalidArg;
        }
        // By device with object 0 sets every slot, including slots for axes the controller lacks.
        if (range.how == PropertyByDevice && range.object == 0)
        {
            for (Range& r : m_ranges)
            {
                r = Range{range.minimum, range.maximum};
            }
            return Ok;
        }
        const std::uint32_t axis = ObjectInstanceOf(range.object);
        // Otherwise the object must name an axis by id, and its instance number must be below the
        // controller's axis count.
        if (range.how != PropertyById || (range.object & ObjectAxis) == 0 || axis >= AxisCount())
        {
            return InvalidArg;
        }
        m_ranges[axis] = Range{range.minimum, range.maximum};
        return Ok;
    }

    std::uint32_t AddRef() override { return ++m_refs; }

    // The device deletes itself when the count reaches 0; the count starts at 1 for the reference
    // handed to the creator.
    std::uint32_t Release() override
    {
        const std::uint32_t count = --m_refs;
        if (count == 0)
        {
            delete this;
        }
        return count;
    }

    bool IsAcquired() const override { return m_acquired; }

private:
    struct Range
    {
        std::int32_t minimum;
        std::int32_t maximum;
    };

    // Private, so only Release destroys the device. Unacquiring first keeps the shared mouse count
    // right; then the joystick is closed and the controller's subsystem hold is given back.
    ~SystemDevice() override
    {
        SetAcquired(false);
        if (m_joystick != nullptr)
        {
            SDL_JoystickClose(m_joystick);
        }
        if (m_kind == Kind::Controller)
        {
            ReleaseJoysticks();
        }
    }

    bool WindowAllows() const
    {
        // Background devices always pass; foreground devices pass only while their window is the
        // one GetActiveWindow reports.
        return (m_flags & CooperativeForeground) == 0 || GetActiveWindow() == m_window;
    }

    // Ok when the state may be read; a device whose window stopped being active loses its acquisition.
    Result CheckReadable()
    {
        if (!m_acquired)
        {
            return NotAcquired;
        }
        if (!WindowAllows())
        {
            SetAcquired(false);
            return InputLost;
        }
        return Ok;
    }

    void SetAcquired(bool acquired)
    {
        // Acts only on a real change, so the mouse count moves by exactly one per change.
        if (m_acquired == acquired)
        {
            return;
        }
        m_acquired = acquired;
        if (m_kind == Kind::Keyboard && acquired)
        {
            // Acquiring the keyboard takes a fresh reading of the press counts into m_keyPresses
            // as the baseline for the next read.
            ReadKeyCodePresses(m_keyPresses);
        }
        if (m_kind == Kind::Mouse)
        {
            s_acquiredMice += acquired ? 1 : -1;
            if (acquired)
            {
                CollectMouseMovement(m_window);
            }
            else if (s_acquiredMice == 0)
            {
                // Collection is given no window once the last acquired mouse lets go; while
                // another mouse stays acquired, collection is left as it is.
                CollectMouseMovement(nullptr);
            }
        }
    }

    std::uint32_t DeviceType() const
    {
        return m_kind == Kind::Keyboard ? DeviceTypeKeyboard
               : m_kind == Kind::Mouse  ? DeviceTypeMouse
                                        : DeviceTypeGamepad;
    }

    std::uint32_t AxisCount() const
    {
        // 0 for a device without a joystick; otherwise SDL's count clipped to 0..kMaxAxes.
        return m_joystick == nullptr
                   ? 0
                   : std::min<std::uint32_t>(std::max(SDL_JoystickNumAxes(m_joystick), 0), kMaxAxes);
    }

    static void ReadMouse(MouseState& state)
    {
        const MouseMovement movement = TakeMouseMovement();
        state = MouseState{};
        state.x = movement.x;
        state.y = movement.y;
        state.wheel = movement.wheel;
        // Bit i of the mask gives 0x80 in buttons[i]: a mask of 0b101 marks buttons 0 and 2 as
        // down, and bits above 4 are ignored.
        const std::uint32_t buttons = MouseButtonsDown();
        for (int i = 0; i < 5; ++i)
        {
            state.buttons[i] = (buttons & (1u << i)) != 0 ? 0x80 : 0;
        }
    }

    void ReadController(JoystickState& state) const
    {
        // Cleared first, so axes and buttons the controller lacks read 0; all four povs are always
        // written, and absent ones read PovCentred.
        state = JoystickState{};
        std::int32_t* axes[kMaxAxes] = {&state.x,  &state.y,  &state.z,          &state.rx,
                                        &state.ry, &state.rz, &state.sliders[0], &state.sliders[1]};
        for (std::uint32_t axis = 0; axis < AxisCount(); ++axis) // axes the controller lacks stay 0
        {
            const Range& range = m_ranges[axis];
            // With the default range 0..65535 the span is 65535, so raw -32768 gives 0, 0 gives
            // 32768 and 32767 gives 65535. With -1000..1000, raw 0 gives lround(-1000 +
            // 32768*2000/65535) = lround(0.0153) = 0.
            const std::int64_t raw = SDL_JoystickGetAxis(m_joystick, static_cast<int>(axis));
            // -32768 .. 32767 onto the range, to the nearest integer.
            const double span = static_cast<double>(range.maximum) - range.minimum;
            *axes[axis] = static_cast<std::int32_t>(
                std::lround(range.minimum + static_cast<double>(raw + 32768) * span / 65535.0));
        }
        const int hats = std::min(std::max(SDL_JoystickNumHats(m_joystick), 0), static_cast<int>(kMaxPovs));
        for (int pov = 0; pov < static_cast<int>(kMaxPovs); ++pov)
        {
            state.povs[pov] = pov < hats ? PovOfHat(SDL_JoystickGetHat(m_joystick, pov)) : PovCentred;
        }
        const int buttons =
            std::min(std::max(SDL_JoystickNumButtons(m_joystick), 0), static_cast<int>(kMaxButtons));
        for (int button = 0; button < buttons; ++button)
        {
            // 0x80 marks a pressed button, as for the mouse.
            state.buttons[button] = SDL_JoystickGetButton(m_joystick, button) != 0 ? 0x80 : 0;
        }
    }

    // Shared by every mouse device, so releasing one mouse does not stop collection while another
    // is still acquired.
    static inline int s_acquiredMice = 0;

    Kind m_kind;
    DeviceId m_id;
    SDL_Joystick* m_joystick; // a controller's
    bool m_formatSet = false;
    std::uint32_t m_flags = 0;
    WindowHandle m_window = nullptr;
    bool m_acquired = false;
    // The presses of each key the last read saw: a key pressed since then reads as down once.
    std::uint32_t m_keyPresses[256] = {};
    // Starts at 1 for the reference that CreateDevice hands out.
    std::uint32_t m_refs = 1;
    // Output range for each axis slot, set by SetProperty; ReadController maps each raw axis onto
    // its slot.
    Range m_ranges[kMaxAxes];
};

} // namespace

InputObject::~InputObject()
{
    // Gives back the joystick hold that CreateInput took.
    ReleaseJoysticks();
}

Result InputObject::CreateDevice(const DeviceId& id, Device** device)
{
    *device = nullptr;
    // The keyboard and mouse match fixed ids and need no SDL device.
    if (id == SystemKeyboard)
    {
        *device = new SystemDevice(SystemDevice::Kind::Keyboard, id, nullptr);
        return Ok;
    }
    if (id == SystemMouse)
    {
        *device = new SystemDevice(SystemDevice::Kind::Mouse, id, nullptr);
        return Ok;
    }
    if (!IsControllerId(id))
    {
        return ClassNotRegistered;
    }
    // The instance id is turned back into the joystick's current index. An unknown or detached id,
    // the forced-failure index and a joystick SDL cannot open all give ClassNotRegistered, with
    // *device left null.
    const int index = IndexOfInstance(static_cast<SDL_JoystickID>(id.data1));
    if (index < 0 || index == s_failCreation)
    {
        return ClassNotRegistered;
    }
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (joystick == nullptr)
    {
        WriteDebugOutput(
            (std::string("Input: controller cannot be opened: ") + SDL_GetError() + "\n").c_str());
        return ClassNotRegistered;
    }
    *device = new SystemDevice(SystemDevice::Kind::Controller, id, joystick);
    return Ok;
}

Result InputObject::EnumDevices(std::uint32_t deviceClass, EnumCallback callback, void* context,
                                std::uint32_t)
{
    // Only the game-controller class is listed, and the last flags argument is not used.
    if (deviceClass != DeviceClassGameController || callback == nullptr)
    {
        return InvalidArg;
    }
    // Refreshes SDL's joystick state before counting.
    SDL_JoystickUpdate();
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i)
    {
        DeviceInstance instance;
        // Each entry carries the instance-based id, which CreateDevice still accepts if indices
        // shift before it is called.
        instance.instance = ControllerId(SDL_JoystickGetDeviceInstanceID(i));
        instance.name = SDL_JoystickNameForIndex(i);
        if (!callback(instance, context))
        {
            break;
        }
    }
    return Ok;
}

std::uint32_t InputObject::AddRef()
{
    return ++refs_;
}

std::uint32_t InputObject::Release()
{
    // Deletes itself at 0; the destructor then gives back the joystick hold.
    const std::uint32_t count = --refs_;
    if (count == 0)
    {
        delete this;
    }
    return count;
}

Result CreateInput(InstanceHandle, std::uint32_t version, InputObject** input)
{
    *input = nullptr;
    // Only the exact InputVersion is accepted, and the instance handle is not used.
    if (version != InputVersion)
    {
        return InvalidArg;
    }
    // A forced failure, or failure to start joystick support, gives Fail with *input left null;
    // otherwise the new object keeps one joystick hold until it is destroyed.
    if (s_failInput || !HoldJoysticks())
    {
        return Fail;
    }
    *input = new InputObject();
    return Ok;
}

void FailInputCreation(bool fail)
{
    s_failInput = fail;
}

void FailControllerCreation(int index)
{
    s_failCreation = index;
}

void FailControllerDataFormat(int index)
{
    s_failFormat = index;
}

int AttachVirtualController(int axes, int buttons, int hats)
{
    // Takes a hold that lasts as long as the virtual controller; the answer is SDL's device index
    // for it.
    if (!HoldJoysticks())
    {
        return -1;
    }
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, hats);
    if (index < 0)
    {
        WriteDebugOutput((std::string("Input: no virtual controller: ") + SDL_GetError() + "\n").c_str());
        // On failure the hold is given back and the negative index is passed on.
        ReleaseJoysticks();
    }
    return index;
}

bool DetachVirtualController(int index)
{
    if (SDL_JoystickDetachVirtual(index) != 0)
    {
        return false;
    }
    // Only a successful detach gives back the hold that the attach took.
    ReleaseJoysticks();
    return true;
}

namespace
{

// Sets a value on a virtual controller through an opened handle (SDL keeps the value with the device).
template <typename Set> bool SetVirtual(int index, Set set)
{
    // With no hold, joystick support has not been started here, so nothing is opened. Otherwise a
    // fresh handle is opened and closed for each value, and SDL's answer of 0 means success.
    if (s_joystickUsers == 0)
    {
        return false;
    }
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (joystick == nullptr)
    {
        return false;
    }
    const bool ok = set(joystick) == 0;
    SDL_JoystickClose(joystick);
    return ok;
}

} // namespace

bool SetVirtualControllerAxis(int index, int axis, std::int16_t value)
{
    // The lambda captures by reference and runs before SetVirtual returns.
    return SetVirtual(index, [&](SDL_Joystick* j) { return SDL_JoystickSetVirtualAxis(j, axis, value); });
}

bool SetVirtualControllerButton(int index, int button, bool down)
{
    return SetVirtual(index,
                      [&](SDL_Joystick* j) { return SDL_JoystickSetVirtualButton(j, button, down ? 1 : 0); });
}

bool SetVirtualControllerHat(int index, int hat, std::uint8_t value)
{
    return SetVirtual(index, [&](SDL_Joystick* j) { return SDL_JoystickSetVirtualHat(j, hat, value); });
}

int AttachedControllerCount()
{
    // 0 without a hold, instead of asking SDL while this code has not started its joystick
    // support.
    return s_joystickUsers > 0 ? SDL_NumJoysticks() : 0;
}

} // namespace Platform::Input
