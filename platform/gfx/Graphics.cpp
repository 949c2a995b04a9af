/*
 * Answers adapter, display-mode, capability and format queries from a table of adapter profiles
 * built once at creation, and hands device creation on to Device::Create. CreateGraphics starts
 * SDL video and makes a throwaway OpenGL context to probe the one implementation that all adapters
 * share. It then restores whatever context was current before. BuildAdapters copies that probe
 * once per display, or once per entry of the simulated list when SimulateAdapters has set one, and
 * lays that entry's overrides on top. The simulated list is process-wide and read only at
 * creation, so SimulateAdapters must come before CreateGraphics. Every query reaches adapters_
 * through Profile, which yields null for an ordinal out of range.
 */
#include "platform/gfx/Graphics.h"

#include "platform/gfx/Constants.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/GlContext.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/os/DebugOutput.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <utility>

namespace Platform::Gfx
{
namespace
{

// Holds the process-wide simulated adapter list. As a function-local static it is built on first
// use, so it does not depend on the order of static initialisation. A disengaged optional means
// real displays are enumerated. An engaged but empty vector means zero adapters.
std::optional<std::vector<SimulatedAdapter>>& Simulated()
{
    static std::optional<std::vector<SimulatedAdapter>> simulated;
    return simulated;
}

// Depth formats a real adapter offers for depth-stencil surfaces.
const std::vector<std::uint32_t> kDepthFormats = {Format::D16, Format::D24S8, Format::D24X8, Format::D32,
                                                  Format::D24FS8};

// Counts the power-of-two sample counts from 2 up to 16 that do not exceed maxSamples. For
// example, 8 gives 2, 4 and 8, so 3 levels; 6 gives 2 levels; 0 or 1 gives 0; any value of 16 or
// more gives 4.
std::uint32_t LevelsForSamples(std::uint32_t maxSamples)
{
    std::uint32_t levels = 0;
    for (std::uint32_t samples = 2; samples <= 16 && samples <= maxSamples; samples *= 2)
    {
        ++levels;
    }
    return levels;
}

std::string GlString(GLenum name)
{
    // A null result from glGetString becomes an empty string, since constructing std::string from
    // a null pointer is undefined.
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

GLint GlInteger(GLenum name)
{
    // Starts at 0, so a query that leaves value untouched reads as 0.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// What every adapter of this machine shares: one OpenGL implementation.
AdapterProfile ProbeOpenGl()
{
    // Must run with an OpenGL context current. The queried values come from the live
    // implementation; the remaining limits are fixed and the same on every machine.
    AdapterProfile profile;
    Caps& caps = profile.caps;
    caps.Caps2 = Caps2Bit::DynamicTextures;
    caps.PresentationIntervals = PresentInterval::One | PresentInterval::Immediate;
    caps.DevCaps = DevCapsBit::HwTransformAndLight;
    caps.StencilCaps = StencilCapsBit::Keep | StencilCapsBit::Zero | StencilCapsBit::Replace |
                       StencilCapsBit::IncrSat | StencilCapsBit::DecrSat | StencilCapsBit::Invert |
                       StencilCapsBit::Incr | StencilCapsBit::Decr | StencilCapsBit::TwoSided;
    // Any size of texture: no power-of-two or square-only restriction.
    caps.TextureCaps = TextureCapsBit::Perspective | TextureCapsBit::Alpha | TextureCapsBit::Projected |
                       TextureCapsBit::CubeMap | TextureCapsBit::VolumeMap | TextureCapsBit::MipMap |
                       TextureCapsBit::MipVolumeMap | TextureCapsBit::MipCubeMap;
    const auto maxTexture = static_cast<std::uint32_t>(GlInteger(GL_MAX_TEXTURE_SIZE));
    caps.MaxTextureWidth = maxTexture;
    caps.MaxTextureHeight = maxTexture;
    caps.MaxVolumeExtent = static_cast<std::uint32_t>(GlInteger(GL_MAX_3D_TEXTURE_SIZE));
    // Reports 16 when the anisotropic filtering extension is present, otherwise 1.
    caps.MaxAnisotropy = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ? 16 : 1;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.MaxPrimitiveCount = 0xFFFFF;
    caps.MaxStreams = 16;
    caps.MaxStreamStride = 255;
    caps.VertexShaderVersion = 0xFFFE0300u;
    caps.MaxVertexShaderConst = 256;
    caps.PixelShaderVersion = 0xFFFF0300u;
    caps.NumSimultaneousRTs = 1;
    caps.NumberOfAdaptersInGroup = 1;

    profile.identifier.Driver = "OpenGL";
    profile.identifier.Description = GlString(GL_RENDERER);
    int major = 0;
    int minor = 0;
    // Parses only the leading major.minor of GL_VERSION, and both stay 0 if the string does not
    // start with digits. For "4.6.0 ..." the result packs 4 into bits 48 to 63 and 6 into bits 32
    // to 47, giving 0x0004000600000000.
    std::sscanf(GlString(GL_VERSION).c_str(), "%d.%d", &major, &minor);
    profile.identifier.DriverVersion =
        (static_cast<std::uint64_t>(major) << 48) | (static_cast<std::uint64_t>(minor) << 32);
    profile.maxSamples = static_cast<std::uint32_t>(GlInteger(GL_MAX_SAMPLES));
    // A maxSamples of 0, where multisampling is not offered, gives 0 levels.
    profile.multiSampleLevels = LevelsForSamples(profile.maxSamples);
    profile.depthFormats = kDepthFormats;
    // True when clip control is usable. Epoxy encodes version 4.5 as 45, where it is core; below
    // that the extension must be present.
    profile.bottomFirstTargets = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
    return profile;
}

std::vector<AdapterProfile> BuildAdapters(const AdapterProfile& base)
{
    // A negative SDL count is clamped to 1, which also keeps the modulo below from dividing by
    // zero.
    const int displays = std::max(1, SDL_GetNumVideoDisplays());
    std::vector<AdapterProfile> adapters;
    const auto& simulated = Simulated();
    // A simulated list sets the adapter count outright, however many displays exist.
    const std::size_t count = simulated ? simulated->size() : static_cast<std::size_t>(displays);
    for (std::size_t i = 0; i < count; ++i)
    {
        AdapterProfile adapter = base;
        const auto ordinal = static_cast<std::uint32_t>(i);
        // Adapters beyond the display count wrap around. With 2 displays, adapters 0, 1 and 2 land
        // on displays 0, 1 and 0.
        adapter.display = static_cast<int>(i) % displays;
        // Each real adapter is the master of its own group. A simulated entry overrides these
        // group fields below.
        adapter.caps.AdapterOrdinal = ordinal;
        adapter.caps.MasterAdapterOrdinal = ordinal;
        const char* displayName = SDL_GetDisplayName(adapter.display);
        // Gives, for example, "display 1 (name)", or just "display 1" when SDL has no name.
        adapter.identifier.DeviceName = "display " + std::to_string(adapter.display) +
                                        (displayName ? std::string(" (") + displayName + ")" : "");
        if (simulated)
        {
            const SimulatedAdapter& description = (*simulated)[i];
            Caps& caps = adapter.caps;
            caps.MasterAdapterOrdinal = description.masterAdapterOrdinal;
            caps.AdapterOrdinalInGroup = description.adapterOrdinalInGroup;
            caps.NumberOfAdaptersInGroup = description.numberOfAdaptersInGroup;
            if (description.description)
            {
                adapter.identifier.Description = *description.description;
            }
            // An absent optional field keeps the probed value.
            caps.VertexShaderVersion = description.vertexShaderVersion.value_or(caps.VertexShaderVersion);
            caps.MaxVertexShaderConst = description.maxVertexShaderConst.value_or(caps.MaxVertexShaderConst);
            caps.Caps2 = description.caps2.value_or(caps.Caps2);
            // These optional flags only ever remove a capability, and only when explicitly false.
            // True or absent keeps the probed bit, so simulation cannot add two-sided stencil or
            // hardware transform the implementation lacks.
            if (description.twoSidedStencil && !*description.twoSidedStencil)
            {
                caps.StencilCaps &= ~StencilCapsBit::TwoSided;
            }
            if (description.hardwareTransformAndLight && !*description.hardwareTransformAndLight)
            {
                caps.DevCaps &= ~DevCapsBit::HwTransformAndLight;
            }
            if (description.depthFormats)
            {
                adapter.depthFormats = *description.depthFormats;
            }
            if (description.multiSampleLevels)
            {
                // Clamped to the probed count, so a simulated adapter can report fewer levels but
                // never more. Asking for 4 on a probe with 3 gives 3.
                adapter.multiSampleLevels =
                    std::min(*description.multiSampleLevels, adapter.multiSampleLevels);
            }
        }
        adapters.push_back(std::move(adapter));
    }
    return adapters;
}

// Lists the display's SDL modes as X8R8G8B8. A mode is dropped when it matches an earlier one on
// width, height and refresh rate, such as one that differs only in SDL's pixel format; first-seen
// order is kept. The list is rebuilt on every call, so a count and the indices used later agree
// only while the display's modes stay unchanged. A negative SDL count leaves the list empty.
std::vector<DisplayMode> ModesOf(int display)
{
    std::vector<DisplayMode> modes;
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i)
    {
        SDL_DisplayMode sdlMode;
        // A mode SDL fails to return is skipped, which shifts later indices down.
        if (SDL_GetDisplayMode(display, i, &sdlMode) != 0)
        {
            continue;
        }
        DisplayMode mode{static_cast<std::uint32_t>(sdlMode.w), static_cast<std::uint32_t>(sdlMode.h),
                         static_cast<std::uint32_t>(sdlMode.refresh_rate), Format::X8R8G8B8};
        const bool known = std::any_of(modes.begin(), modes.end(), [&](const DisplayMode& other) {
            return std::tie(other.Width, other.Height, other.RefreshRate) ==
                   std::tie(mode.Width, mode.Height, mode.RefreshRate);
        });
        if (!known)
        {
            modes.push_back(mode);
        }
    }
    return modes;
}

// Formats accepted for sampled textures, plain surfaces and volumes. Depth and render-target
// checks use their own lists.
bool IsTextureFormat(std::uint32_t format)
{
    switch (format)
    {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
    case Format::A4R4G4B4:
    case Format::A8:
    case Format::L8:
    case Format::A8L8:
    case Format::L16:
    case Format::R16F:
    case Format::G16R16F:
    case Format::A16B16G16R16F:
    case Format::R32F:
    case Format::G32R32F:
    case Format::A32B32G32R32F:
    case Format::Dxt1:
    case Format::Dxt3:
    case Format::Dxt5:
        return true;
    default:
        return false;
    }
}

bool Contains(const std::vector<std::uint32_t>& values, std::uint32_t value)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace

Graphics::Graphics(std::vector<AdapterProfile> adapters) : adapters_(std::move(adapters)) {}

// Balances the SDL_InitSubSystem in CreateGraphics. SDL counts subsystem initialisations, so video
// stays up for any other user.
Graphics::~Graphics()
{
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Graphics* CreateGraphics(std::uint32_t version)
{
    // Only interface versions 31 and 32 are accepted. Any other version returns null before the
    // heap setting or SDL is touched.
    if (version != 31 && version != 32)
    {
        return nullptr;
    }
    // Drawing frees large blocks of memory at the end of every frame and takes them again in the next.
    // By default the C library hands a freed top of the heap back to the system each time, and the next
    // frame pays a page fault for every page of it: that doubled a 3D frame's processor time, by how the
    // heap happened to lie. The process keeps up to 256 MB of freed heap instead.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    // Past this point each failure path must quit the subsystem itself, because no Graphics exists
    // yet to do it in its destructor.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    {
        WriteDebugOutput(
            (std::string("CreateGraphics: cannot start SDL video: ") + SDL_GetError() + "\n").c_str());
        return nullptr;
    }
    AdapterProfile base;
    {
        // The caller's current window and context are saved, because making the probe context
        // replaces the current one.
        SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
        SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
        std::unique_ptr<GlContext> probe = GlContext::Make();
        if (!probe)
        {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return nullptr;
        }
        base = ProbeOpenGl();
        // The probe is destroyed before the restore, so the caller's context ends up current. When
        // there was none, nothing is restored.
        probe.reset();
        if (previousContext)
        {
            SDL_GL_MakeCurrent(previousWindow, previousContext);
        }
    }
    // BuildAdapters needs no GL context, only SDL display queries, so it runs after the probe is
    // gone.
    return new Graphics(BuildAdapters(base));
}

void SimulateAdapters(std::vector<SimulatedAdapter> adapters)
{
    // Affects only Graphics objects created afterwards, since existing ones already hold their
    // adapter tables.
    Simulated() = std::move(adapters);
}

void StopSimulatingAdapters()
{
    // Later creations go back to one adapter per display.
    Simulated().reset();
}

const AdapterProfile* Graphics::Profile(std::uint32_t adapter) const
{
    // The single ordinal check used by every query. Out of range gives null, which each caller
    // turns into InvalidCall, 0 or a null monitor.
    return adapter < adapters_.size() ? &adapters_[adapter] : nullptr;
}

std::uint32_t Graphics::GetAdapterCount() const
{
    return static_cast<std::uint32_t>(adapters_.size());
}

Result Graphics::GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t,
                                      AdapterIdentifier* identifier) const
{
    // The unnamed flags argument is ignored.
    const AdapterProfile* profile = Profile(adapter);
    if (!profile || !identifier)
    {
        return InvalidCall;
    }
    *identifier = profile->identifier;
    return Ok;
}

std::uint32_t Graphics::GetAdapterModeCount(std::uint32_t adapter, std::uint32_t format) const
{
    const AdapterProfile* profile = Profile(adapter);
    // Only X8R8G8B8 has modes, so any other format, or a bad adapter, counts 0.
    if (!profile || format != Format::X8R8G8B8)
    {
        return 0;
    }
    return static_cast<std::uint32_t>(ModesOf(profile->display).size());
}

Result Graphics::EnumAdapterModes(std::uint32_t adapter, std::uint32_t format, std::uint32_t mode,
                                  DisplayMode* displayMode) const
{
    // A bad adapter, pointer or index gives InvalidCall, while an unsupported format gives
    // NotAvailable. The index addresses the same deduplicated list that GetAdapterModeCount
    // counts.
    const AdapterProfile* profile = Profile(adapter);
    if (!profile || !displayMode)
    {
        return InvalidCall;
    }
    if (format != Format::X8R8G8B8)
    {
        return NotAvailable;
    }
    const std::vector<DisplayMode> modes = ModesOf(profile->display);
    if (mode >= modes.size())
    {
        return InvalidCall;
    }
    *displayMode = modes[mode];
    return Ok;
}

Result Graphics::GetAdapterDisplayMode(std::uint32_t adapter, DisplayMode* mode) const
{
    const AdapterProfile* profile = Profile(adapter);
    if (!profile || !mode)
    {
        return InvalidCall;
    }
    SDL_DisplayMode current;
    // Read live from SDL rather than from the profile, so it follows mode changes.
    if (SDL_GetCurrentDisplayMode(profile->display, &current) != 0)
    {
        return NotAvailable;
    }
    *mode = {static_cast<std::uint32_t>(current.w), static_cast<std::uint32_t>(current.h),
             static_cast<std::uint32_t>(current.refresh_rate), Format::X8R8G8B8};
    return Ok;
}

Result Graphics::GetDeviceCaps(std::uint32_t adapter, std::uint32_t deviceType, Caps* caps) const
{
    const AdapterProfile* profile = Profile(adapter);
    // HAL and reference types get identical caps; only DeviceType in the copy differs.
    if (!profile || !caps || (deviceType != DeviceType::Hal && deviceType != DeviceType::Ref))
    {
        return InvalidCall;
    }
    *caps = profile->caps;
    caps->DeviceType = deviceType;
    return Ok;
}

MonitorHandle Graphics::GetAdapterMonitor(std::uint32_t adapter) const
{
    const AdapterProfile* profile = Profile(adapter);
    return profile ? MonitorOfDisplay(profile->display) : nullptr;
}

Result Graphics::CheckDeviceFormat(std::uint32_t adapter, std::uint32_t, std::uint32_t, std::uint32_t usage,
                                   std::uint32_t resourceType, std::uint32_t format) const
{
    // The two unnamed arguments are ignored. Usage is decided first: depth-stencil wins when both
    // usage bits are set, and only without either bit does the resource type alone decide.
    const AdapterProfile* profile = Profile(adapter);
    if (!profile)
    {
        return InvalidCall;
    }
    // The resource types a render target may be. Volumes are excluded.
    const bool imageType = resourceType == ResourceType::Surface || resourceType == ResourceType::Texture ||
                           resourceType == ResourceType::CubeTexture;
    if (usage & Usage::DepthStencil)
    {
        // Depth-stencil buffers are surfaces only: the device makes no depth textures.
        return resourceType == ResourceType::Surface && Contains(profile->depthFormats, format)
                   ? Ok
                   : NotAvailable;
    }
    if (usage & Usage::RenderTarget)
    {
        return imageType && IsRenderTargetFormat(format) ? Ok : NotAvailable;
    }
    switch (resourceType)
    {
    case ResourceType::Surface:
    case ResourceType::Texture:
    case ResourceType::CubeTexture:
    case ResourceType::VolumeTexture:
    case ResourceType::Volume:
        return IsTextureFormat(format) ? Ok : NotAvailable;
    case ResourceType::VertexBuffer:
        // A vertex buffer accepts any format value.
        return Ok;
    case ResourceType::IndexBuffer:
        return format == Format::Index16 || format == Format::Index32 ? Ok : NotAvailable;
    default:
        return NotAvailable;
    }
}

Result Graphics::CheckDepthStencilMatch(std::uint32_t adapter, std::uint32_t, std::uint32_t,
                                        std::uint32_t renderTargetFormat, std::uint32_t depthFormat) const
{
    const AdapterProfile* profile = Profile(adapter);
    if (!profile)
    {
        return InvalidCall;
    }
    // Only 32-bit ARGB and XRGB targets pair with depth. The depth format must be one the adapter
    // lists, so a simulated depth list narrows the matches.
    const bool target = renderTargetFormat == Format::A8R8G8B8 || renderTargetFormat == Format::X8R8G8B8;
    return target && Contains(profile->depthFormats, depthFormat) ? Ok : NotAvailable;
}

Result Graphics::CheckDeviceMultiSampleType(std::uint32_t adapter, std::uint32_t, std::uint32_t format, bool,
                                            std::uint32_t multiSampleType, std::uint32_t* qualityLevels) const
{
    const AdapterProfile* profile = Profile(adapter);
    if (!profile)
    {
        return InvalidCall;
    }
    // Zeroed first, so a NotAvailable return still leaves a defined count.
    if (qualityLevels)
    {
        *qualityLevels = 0;
    }
    // A format that is neither a render-target format nor one of the adapter's depth formats
    // cannot be multisampled at all.
    if (!IsRenderTargetFormat(format) && !Contains(profile->depthFormats, format))
    {
        return NotAvailable;
    }
    std::uint32_t levels = 0;
    if (multiSampleType == MultiSample::None)
    {
        levels = 1;
    }
    else if (multiSampleType == MultiSample::NonMaskable)
    {
        // Non-maskable sampling reports the adapter's level count as its quality levels, so 0
        // levels gives NotAvailable.
        levels = profile->multiSampleLevels;
    }
    else if (multiSampleType <= 16)
    {
        // The largest sample count the adapter's levels allow.
        const std::uint32_t limit = profile->multiSampleLevels ? (2u << (profile->multiSampleLevels - 1)) : 0;
        levels = multiSampleType <= limit ? 1 : 0;
    }
    if (levels == 0)
    {
        return NotAvailable;
    }
    if (qualityLevels)
    {
        *qualityLevels = levels;
    }
    return Ok;
}

Result Graphics::CreateDevice(std::uint32_t adapter, std::uint32_t deviceType, WindowHandle focusWindow,
                              std::uint32_t behaviorFlags, PresentParameters* records, Device** device)
{
    const AdapterProfile* profile = Profile(adapter);
    if (!profile || !records || !device || (deviceType != DeviceType::Hal && deviceType != DeviceType::Ref))
    {
        return InvalidCall;
    }
    // An adapter-group device can only be created on a group's first adapter, the one with ordinal
    // 0 in its group.
    if ((behaviorFlags & CreateFlag::AdapterGroupDevice) && profile->caps.AdapterOrdinalInGroup != 0)
    {
        return InvalidCall;
    }
    // Passes the profile stored in adapters_, so the device sees the same caps and depth formats
    // the queries reported.
    return Device::Create(*this, *profile, adapter, deviceType, focusWindow, behaviorFlags, records, device);
}

} // namespace Platform::Gfx
