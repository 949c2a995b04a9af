/*
 * Runs a device on one OpenGL context. It owns the context, four framebuffer objects, the implicit
 * swap chains built from presentation records, and the bound targets, textures, streams, buffers
 * and shaders, which it swaps through Rebind. Create validates the records, makes the context and
 * framebuffers, then builds the swap chains and resets the states. Reset drops the bindings,
 * refuses while a child blocks it, and rebuilds the chains. A clear of a whole depth-stencil
 * surface is stored on the surface as a waiting clear, and BindTargets or ClearWaitingDepth
 * carries it out later, when the buffer is next needed.
 */
#include "platform/gfx/Device.h"

#include "platform/gfx/AdapterProfile.h"
#include "platform/gfx/Binding.h"
#include "platform/gfx/Buffer.h"
#include "platform/gfx/DeviceChild.h"
#include "platform/gfx/GlContext.h"
#include "platform/gfx/Graphics.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/gfx/Shader.h"
#include "platform/gfx/Surface.h"
#include "platform/gfx/SwapChain.h"
#include "platform/gfx/Texture.h"
#include "platform/gfx/Trace.h"
#include "platform/gfx/VertexDeclaration.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cassert>

namespace Platform::Gfx
{
namespace
{

std::uint32_t FloatBits(float value)
{
    // Render states keep float values as their bit patterns in 32-bit slots.
    return std::bit_cast<std::uint32_t>(value);
}

} // namespace

// The render states' values after creation and after every reset.
std::array<std::uint32_t, RenderStateCount> DefaultRenderStates(bool depthBuffer)
{
    namespace RS = RenderState;
    // The array is value-initialised, so every state not set below starts at zero.
    std::array<std::uint32_t, RenderStateCount> states{};
    // The depth test starts enabled only when a depth-stencil surface is bound.
    states[RS::ZEnable] = depthBuffer ? 1 : 0;
    states[RS::FillMode] = Fill::Solid;
    states[RS::ShadeMode] = 2; // Gouraud
    states[RS::ZWriteEnable] = 1;
    states[RS::LastPixel] = 1;
    states[RS::SrcBlend] = Blend::One;
    states[RS::DestBlend] = Blend::Zero;
    states[RS::CullMode] = Cull::CounterClockwise;
    states[RS::ZFunc] = Compare::LessEqual;
    states[RS::AlphaFunc] = Compare::Always;
    states[RS::FogEnd] = FloatBits(1.0f);
    states[RS::FogDensity] = FloatBits(1.0f);
    states[RS::StencilFail] = StencilOperation::Keep;
    states[RS::StencilZFail] = StencilOperation::Keep;
    states[RS::StencilPass] = StencilOperation::Keep;
    states[RS::StencilFunc] = Compare::Always;
    states[RS::StencilMask] = 0xFFFFFFFFu;
    states[RS::StencilWriteMask] = 0xFFFFFFFFu;
    states[RS::TextureFactor] = 0xFFFFFFFFu;
    states[RS::Clipping] = 1;
    states[RS::Lighting] = 1;
    states[RS::ColorVertex] = 1;
    states[RS::LocalViewer] = 1;
    states[RS::DiffuseMaterialSource] = 1;  // first vertex colour
    states[RS::SpecularMaterialSource] = 2; // second vertex colour
    states[RS::PointSize] = FloatBits(1.0f);
    states[RS::PointSizeMin] = FloatBits(1.0f);
    states[RS::PointScaleA] = FloatBits(1.0f);
    states[RS::MultiSampleAntialias] = 1;
    states[RS::MultiSampleMask] = 0xFFFFFFFFu;
    states[RS::DebugMonitorToken] = 0xF;
    states[RS::PointSizeMax] = FloatBits(64.0f);
    states[RS::ColorWriteEnable] = 0xF;
    states[RS::BlendOp] = BlendOperation::Add;
    states[RS::PositionDegree] = 3; // cubic
    states[RS::NormalDegree] = 1;   // linear
    states[RS::MinTessellationLevel] = FloatBits(1.0f);
    states[RS::MaxTessellationLevel] = FloatBits(1.0f);
    states[RS::AdaptiveTessZ] = FloatBits(1.0f);
    states[RS::CcwStencilFail] = StencilOperation::Keep;
    states[RS::CcwStencilZFail] = StencilOperation::Keep;
    states[RS::CcwStencilPass] = StencilOperation::Keep;
    states[RS::CcwStencilFunc] = Compare::Always;
    states[RS::ColorWriteEnable1] = 0xF;
    states[RS::ColorWriteEnable2] = 0xF;
    states[RS::ColorWriteEnable3] = 0xF;
    states[RS::BlendFactor] = 0xFFFFFFFFu;
    states[RS::SrcBlendAlpha] = Blend::One;
    states[RS::DestBlendAlpha] = Blend::Zero;
    states[RS::BlendOpAlpha] = BlendOperation::Add;
    return states;
}

namespace
{

Rect Intersect(const Rect& a, const Rect& b)
{
    // An empty overlap is clamped to zero width or height instead of being inverted. Example:
    // {0,0,100,100} and {150,10,200,50} give left 150 and right 100, so right becomes 150.
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.right < r.left)
    {
        r.right = r.left;
    }
    if (r.bottom < r.top)
    {
        r.bottom = r.top;
    }
    return r;
}

Rect WholeOf(const Surface* surface)
{
    // With no surface the rectangle is all zeros, so the viewport and scissor derived from it are
    // empty.
    if (!surface)
    {
        return {};
    }
    return {0, 0, static_cast<std::int32_t>(surface->Desc().Width),
            static_cast<std::int32_t>(surface->Desc().Height)};
}

bool HasStencil(std::uint32_t depthFormat)
{
    // The OpenGL format decides whether the stencil shares the attachment, and so which attachment
    // point is used.
    return GlFormatOf(depthFormat).format == GL_DEPTH_STENCIL;
}

} // namespace

namespace
{

// Counts devices constructed and not yet destroyed; it is atomic, so LiveDeviceCount may read it
// from any thread.
std::atomic<int> s_liveDevices{0};

} // namespace

Device::Device(Graphics& graphics, const AdapterProfile& profile)
    : graphics_(&graphics), profile_(std::make_unique<AdapterProfile>(profile)),
      thread_(std::this_thread::get_id())
{
    // This Hold is paired with the Drop at the end of the destructor.
    graphics_->Hold();
    ++s_liveDevices;
}

int Device::LiveDeviceCount()
{
    return s_liveDevices.load();
}

Device::~Device()
{
    --s_liveDevices;
    // Each cached per-FVF declaration holds one reference, which is given back here.
    for (auto& [fvf, declaration] : fvfDeclarations_)
    {
        declaration->Drop();
    }
    fvfDeclarations_.clear();
    // The context is null when GlContext::Make failed in Create, and then no OpenGL objects exist.
    if (context_)
    {
        MakeCurrent();
        DropGeneratedShaders();
        DeleteDrawObjects();
        // Objects still listed belong to owners that outlive the device through a caller's leak;
        // their storage goes with the context.
        for (DeviceChild* child : children_)
        {
            // This runs with the context current; a child that zeroes its handles here, as Buffer
            // does, skips the deletion in its own destructor.
            child->FreeGlObjects();
        }
        const GLuint framebuffers[] = {drawFramebuffer_, readFramebuffer_, copyFramebuffer_,
                                       depthFramebuffer_};
        glDeleteFramebuffers(4, framebuffers);
        context_.reset();
    }
    graphics_->Drop();
}

Result Device::Create(Graphics& graphics, const AdapterProfile& profile, std::uint32_t adapter,
                      std::uint32_t deviceType, WindowHandle focusWindow, std::uint32_t behaviorFlags,
                      PresentParameters* records, Device** device)
{
    // A group device builds one swap chain per adapter in the group, and at least one, so records
    // must hold that many entries.
    const std::uint32_t count = (behaviorFlags & CreateFlag::AdapterGroupDevice)
                                    ? std::max(1u, profile.caps.NumberOfAdaptersInGroup)
                                    : 1;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        if (!records[i].hDeviceWindow)
        {
            // The default window is written back into the caller's array.
            records[i].hDeviceWindow = focusWindow;
        }
    }
    auto* created = new Device(graphics, profile);
    created->creation_ = {adapter, deviceType, focusWindow, behaviorFlags};
    created->context_ = GlContext::Make();
    if (!created->context_)
    {
        // Release gives back the only reference, which destroys the half-built device.
        created->Release();
        return NotAvailable;
    }
    created->MakeCurrent();
    glGenFramebuffers(1, &created->drawFramebuffer_);
    glGenFramebuffers(1, &created->readFramebuffer_);
    glGenFramebuffers(1, &created->copyFramebuffer_);
    glGenFramebuffers(1, &created->depthFramebuffer_);
    // The depth framebuffer only ever holds a depth attachment; with no draw or read buffer it can
    // be complete without colour.
    glBindFramebuffer(GL_FRAMEBUFFER, created->depthFramebuffer_);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    created->CreateDrawObjects();
    // Reset later expects this same number of records.
    created->implicitCount_ = count;
    const Result built = created->BuildSwapChains(records, count);
    if (Failed(built))
    {
        created->Release();
        return built;
    }
    *device = created;
    return Ok;
}

void Device::MakeCurrent()
{
    // MakeCurrent reports a switch only when the context actually changed, so the counters count
    // real switches.
    if (context_->MakeCurrent())
    {
        ++counters_.contextSwitches;
        ++contextTenure_;
    }
}

bool Device::MakeCurrentOn(WindowHandle window)
{
    SDL_Window* target = SdlWindowOf(window);
    bool switched = false;
    // The callee sets switched; with no SDL window the call is not made and the result is false.
    const bool current = target && context_->MakeCurrentOn(target, switched);
    if (switched)
    {
        ++counters_.contextSwitches;
        ++contextTenure_;
    }
    return current;
}

void Device::SetSwapInterval(WindowHandle window, std::uint32_t presentationInterval)
{
    if (SDL_Window* target = SdlWindowOf(window))
    {
        // Immediate maps to 0 and every other interval to 1.
        context_->SetSwapInterval(target, presentationInterval == PresentInterval::Immediate ? 0 : 1);
    }
}

void Device::AssertThread() const
{
    // The check exists only in builds without NDEBUG.
    assert(std::this_thread::get_id() == thread_ && "device called from another thread");
}

void Device::RegisterChild(DeviceChild* child)
{
    children_.push_back(child);
}

void Device::UnregisterChild(DeviceChild* child)
{
    // Only the first match is removed; an unknown child is ignored.
    const auto found = std::find(children_.begin(), children_.end(), child);
    if (found != children_.end())
    {
        children_.erase(found);
    }
}

void Device::OnUnreferenced()
{
    // Bindings are dropped before the implicit swap chains are released.
    DropBindings();
    ReleaseImplicitObjects();
}

Result Device::ValidateRecord(PresentParameters& record) const
{
    SDL_Window* window = SdlWindowOf(record.hDeviceWindow);
    if (!window)
    {
        Trace("presentation record without a window");
        return InvalidCall;
    }
    // ValidateRecord also fills defaults into the record: Unknown becomes X8R8G8B8, a back-buffer
    // count of 0 becomes 1, and a zero size comes from the window.
    if (record.BackBufferFormat == Format::Unknown)
    {
        record.BackBufferFormat = Format::X8R8G8B8;
    }
    if (record.BackBufferFormat != Format::X8R8G8B8 && record.BackBufferFormat != Format::A8R8G8B8)
    {
        Trace("back-buffer format " + std::to_string(record.BackBufferFormat) + " refused");
        return InvalidCall;
    }
    // Counts above 3 are refused before a zero count is raised to 1.
    if (record.BackBufferCount > 3)
    {
        Trace("more than 3 back buffers refused");
        return InvalidCall;
    }
    record.BackBufferCount = std::max(1u, record.BackBufferCount);
    if (record.EnableAutoDepthStencil && !IsDepthFormat(record.AutoDepthStencilFormat))
    {
        Trace("depth-stencil format " + std::to_string(record.AutoDepthStencilFormat) + " refused");
        return InvalidCall;
    }
    if (record.MultiSampleType != MultiSample::None)
    {
        if (!MultiSampleAllowed(record.BackBufferFormat, record.MultiSampleType, record.MultiSampleQuality))
        {
            Trace("multisampling " + std::to_string(record.MultiSampleType) + " quality " +
                  std::to_string(record.MultiSampleQuality) + " refused");
            return InvalidCall;
        }
    }
    // Each zero dimension is taken from the window on its own. Example: width 800 and height 0 on
    // a 1024x768 window give 800x768.
    if (record.BackBufferWidth == 0 || record.BackBufferHeight == 0)
    {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(window, &width, &height);
        record.BackBufferWidth =
            record.BackBufferWidth ? record.BackBufferWidth : static_cast<std::uint32_t>(width);
        record.BackBufferHeight =
            record.BackBufferHeight ? record.BackBufferHeight : static_cast<std::uint32_t>(height);
    }
    // The window itself may report a zero size, and such a record is still refused.
    if (record.BackBufferWidth == 0 || record.BackBufferHeight == 0)
    {
        return InvalidCall;
    }
    return Ok;
}

Result Device::BuildSwapChains(PresentParameters* records, std::uint32_t count)
{
    // Every record is validated before any swap chain is made, so a bad record leaves no partial
    // set.
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const Result valid = ValidateRecord(records[i]);
        if (Failed(valid))
        {
            return valid;
        }
    }
    for (std::uint32_t i = 0; i < count; ++i)
    {
        SwapChain* swapChain = Adopt(SwapChain::Make(*this, records[i], true));
        if (!swapChain)
        {
            // On failure, the chains made so far are given back.
            ReleaseImplicitObjects();
            return OutOfVideoMemory;
        }
        swapChains_.push_back(swapChain);
    }
    // The first chain's back buffer and automatic depth surface become the bound targets;
    // ResetStates must come after, since the default ZEnable depends on the depth binding.
    Rebind(renderTarget_, swapChains_[0]->BackBuffer());
    Rebind(depthStencil_, swapChains_[0]->AutoDepthStencil());
    targetsDirty_ = true;
    ResetStates();
    return Ok;
}

void Device::ReleaseImplicitObjects()
{
    std::vector<SwapChain*> swapChains;
    // The member list is emptied before any Drop runs.
    swapChains.swap(swapChains_);
    for (SwapChain* swapChain : swapChains)
    {
        swapChain->Drop();
    }
}

void Device::DropBindings()
{
    Rebind<Surface>(renderTarget_, nullptr);
    Rebind<Surface>(depthStencil_, nullptr);
    for (BaseTexture*& texture : textures_)
    {
        Rebind<BaseTexture>(texture, nullptr);
    }
    for (Stream& stream : streams_)
    {
        Rebind<VertexBuffer>(stream.buffer, nullptr);
        stream = {};
    }
    Rebind<IndexBuffer>(indices_, nullptr);
    Rebind<VertexDeclaration>(declaration_, nullptr);
    fvf_ = 0;
    Rebind<Shader>(vertexShader_, nullptr);
    Rebind<Shader>(pixelShader_, nullptr);
    // The next BindTargets attaches the targets afresh, and any open scene is ended.
    targetsDirty_ = true;
    inScene_ = false;
}

void Device::ResetStates()
{
    defaultStates_ = DefaultRenderStates(depthStencil_ != nullptr);
    renderStates_ = defaultStates_;
    const Rect whole = WholeOf(renderTarget_);
    // The viewport covers the whole target with a depth range from 0 to 1.
    viewport_ = {0,    0,   static_cast<std::uint32_t>(whole.right), static_cast<std::uint32_t>(whole.bottom),
                 0.0f, 1.0f};
    scissor_ = whole;
    // The software flag returns to what the creation flags asked for.
    softwareVertexProcessing_ = (creation_.BehaviorFlags & CreateFlag::SoftwareVertexProcessing) != 0;
    ResetDrawStates();
}

bool Device::FullScreenWindowMinimised() const
{
    // Windowed swap chains, or none at all, never lose the device this way.
    if (swapChains_.empty() || swapChains_[0]->Record().Windowed)
    {
        return false;
    }
    // Only a minimised window loses the device: one that merely lost the focus (another window in front,
    // a resize, the mode switch of a reset) is still drawn into and shows at the next frame.
    return Platform::IsIconic(swapChains_[0]->Record().hDeviceWindow);
}

Result Device::TestCooperativeLevel()
{
    AssertThread();
    if (FullScreenWindowMinimised())
    {
        loss_ = Loss::Lost;
        // The marker lets a restored window go straight to NotReset without counting passes.
        lostByMinimise_ = true;
        return DeviceLost;
    }
    // A simulated loss answers DeviceLost lostPasses_ more times and then DeviceNotReset. Example:
    // with 2 passes the calls return Lost, Lost, then NotReset.
    if (loss_ == Loss::Lost)
    {
        if (lostByMinimise_)
        {
            lostByMinimise_ = false;
            loss_ = Loss::NotReset;
        }
        else if (lostPasses_ > 0)
        {
            --lostPasses_;
            return DeviceLost;
        }
        else
        {
            loss_ = Loss::NotReset;
        }
    }
    // Without a loss the result is Ok.
    return loss_ == Loss::NotReset ? DeviceNotReset : Ok;
}

void Device::SimulateDeviceLoss(std::uint32_t lostPasses)
{
    loss_ = Loss::Lost;
    lostPasses_ = lostPasses;
    lostByMinimise_ = false;
}

Result Device::Reset(PresentParameters* records)
{
    AssertThread();
    if (!records)
    {
        return InvalidCall;
    }
    MakeCurrent();
    // The bindings are dropped even when the reset is refused; every failure path leaves the
    // device in NotReset.
    DropBindings();
    std::string blockers;
    for (const DeviceChild* child : children_)
    {
        if (child->BlocksReset())
        {
            blockers += (blockers.empty() ? "" : ", ") + child->Describe();
        }
    }
    if (!blockers.empty())
    {
        Trace("reset refused, still referenced: " + blockers);
        loss_ = Loss::NotReset;
        return InvalidCall;
    }
    for (std::uint32_t i = 0; i < implicitCount_; ++i)
    {
        // A record without a window keeps the window of the chain at the same index.
        if (!records[i].hDeviceWindow && i < swapChains_.size())
        {
            records[i].hDeviceWindow = swapChains_[i]->Record().hDeviceWindow;
        }
        const Result valid = ValidateRecord(records[i]);
        if (Failed(valid))
        {
            loss_ = Loss::NotReset;
            return valid;
        }
    }
    // The old chains go only after every record has passed validation.
    ReleaseImplicitObjects();
    const Result built = BuildSwapChains(records, implicitCount_);
    if (Failed(built))
    {
        loss_ = Loss::NotReset;
        return built;
    }
    // A successful reset clears every trace of loss.
    loss_ = Loss::None;
    lostPasses_ = 0;
    lostByMinimise_ = false;
    return Ok;
}

std::uint32_t Device::GetNumberOfSwapChains() const
{
    return static_cast<std::uint32_t>(swapChains_.size());
}

Result Device::GetSwapChain(std::uint32_t index, SwapChain** swapChain)
{
    AssertThread();
    if (!swapChain || index >= swapChains_.size())
    {
        return InvalidCall;
    }
    // The caller receives its own reference.
    swapChains_[index]->AddRef();
    *swapChain = swapChains_[index];
    return Ok;
}

Result Device::CreateAdditionalSwapChain(PresentParameters* record, SwapChain** swapChain)
{
    AssertThread();
    if (!record || !swapChain)
    {
        return InvalidCall;
    }
    PresentParameters checked = *record;
    const Result valid = ValidateRecord(checked);
    if (Failed(valid))
    {
        return valid;
    }
    MakeCurrent();
    // This chain is not added to swapChains_, and the caller owns it; the record, with its
    // defaults filled, is written back only on success.
    SwapChain* made = SwapChain::Make(*this, checked, false);
    if (!made)
    {
        return OutOfVideoMemory;
    }
    *record = checked;
    *swapChain = made;
    return Ok;
}

Result Device::GetBackBuffer(std::uint32_t swapChain, std::uint32_t index, std::uint32_t type,
                             Surface** surface)
{
    if (swapChain >= swapChains_.size())
    {
        return InvalidCall;
    }
    return swapChains_[swapChain]->GetBackBuffer(index, type, surface);
}

Result Device::Present(const Rect* source, const Rect* destination, WindowHandle window, const void* dirty)
{
    AssertThread();
    if (IsLost())
    {
        return DeviceLost;
    }
    for (SwapChain* swapChain : swapChains_)
    {
        const Result presented = swapChain->Present(source, destination, window, dirty, 0);
        if (Failed(presented))
        {
            return presented;
        }
        // The window override applies only to the first chain; later chains present to their own
        // windows.
        window = nullptr;
    }
    return Ok;
}

Result Device::GetCreationParameters(DeviceCreationParameters* parameters) const
{
    if (!parameters)
    {
        return InvalidCall;
    }
    *parameters = creation_;
    return Ok;
}

Result Device::GetDeviceCaps(Caps* caps) const
{
    return graphics_->GetDeviceCaps(creation_.AdapterOrdinal, creation_.DeviceType, caps);
}

Result Device::GetDirect3D(Graphics** graphics)
{
    if (!graphics)
    {
        return InvalidCall;
    }
    graphics_->AddRef();
    *graphics = graphics_;
    return Ok;
}

Result Device::GetDisplayMode(std::uint32_t swapChain, DisplayMode* mode)
{
    if (swapChain >= swapChains_.size())
    {
        return InvalidCall;
    }
    return swapChains_[swapChain]->GetDisplayMode(mode);
}

bool Device::MultiSampleAllowed(std::uint32_t format, std::uint32_t type, std::uint32_t quality) const
{
    if (type == MultiSample::None)
    {
        return true;
    }
    std::uint32_t levels = 0;
    // The quality must be below the reported level count. Example: 3 levels allow qualities 0 to
    // 2.
    return Succeeded(graphics_->CheckDeviceMultiSampleType(creation_.AdapterOrdinal, creation_.DeviceType,
                                                           format, true, type, &levels)) &&
           quality < levels;
}

Result Device::CreateRenderTarget(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                  std::uint32_t multiSampleType, std::uint32_t multiSampleQuality, bool,
                                  Surface** surface, void* sharedHandle)
{
    AssertThread();
    if (!surface || sharedHandle || width == 0 || height == 0 || !IsRenderTargetFormat(format))
    {
        return InvalidCall;
    }
    if (!MultiSampleAllowed(format, multiSampleType, multiSampleQuality))
    {
        return InvalidCall;
    }
    SurfaceDesc desc;
    desc.Format = format;
    desc.Usage = Usage::RenderTarget;
    desc.MultiSampleType = multiSampleType;
    desc.MultiSampleQuality = multiSampleQuality;
    desc.Width = width;
    desc.Height = height;
    Surface* made = Surface::MakeRenderTarget(*this, desc, false);
    if (!made)
    {
        return OutOfVideoMemory;
    }
    *surface = made;
    return Ok;
}

Result Device::CreateDepthStencilSurface(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                         std::uint32_t multiSampleType, std::uint32_t multiSampleQuality,
                                         bool, Surface** surface, void* sharedHandle)
{
    AssertThread();
    if (!surface || sharedHandle || width == 0 || height == 0 || !IsDepthFormat(format))
    {
        return InvalidCall;
    }
    if (!MultiSampleAllowed(format, multiSampleType, multiSampleQuality))
    {
        return InvalidCall;
    }
    SurfaceDesc desc;
    desc.Format = format;
    desc.Usage = Usage::DepthStencil;
    desc.MultiSampleType = multiSampleType;
    desc.MultiSampleQuality = multiSampleQuality;
    desc.Width = width;
    desc.Height = height;
    Surface* made = Surface::MakeDepthStencil(*this, desc, false);
    if (!made)
    {
        return OutOfVideoMemory;
    }
    *surface = made;
    return Ok;
}

Result Device::CreateOffscreenPlainSurface(std::uint32_t width, std::uint32_t height, std::uint32_t format,
                                           std::uint32_t pool, Surface** surface, void* sharedHandle)
{
    AssertThread();
    // Plain surfaces must fit within the caps' texture size and have either a known pixel size or
    // a compressed format; depth formats and pools past Scratch are refused.
    if (!surface || sharedHandle || width == 0 || height == 0 || width > profile_->caps.MaxTextureWidth ||
        height > profile_->caps.MaxTextureHeight || (BytesPerPixel(format) == 0 && !IsCompressed(format)) ||
        IsDepthFormat(format) || pool > Pool::Scratch)
    {
        return InvalidCall;
    }
    SurfaceDesc desc;
    desc.Format = format;
    desc.Pool = pool;
    desc.Width = width;
    desc.Height = height;
    *surface = Surface::MakePlain(*this, desc);
    return Ok;
}

Result Device::ReadPixels(Surface* surface, std::vector<std::uint32_t>& pixels)
{
    AssertThread();
    if (!surface || surface->GetKind() == Surface::Kind::DepthStencil)
    {
        return InvalidCall;
    }
    const SurfaceDesc& desc = surface->Desc();
    // The product is formed in size_t, so large surfaces cannot overflow 32 bits.
    const std::size_t count = static_cast<std::size_t>(desc.Width) * desc.Height;
    pixels.resize(count);
    // Plain surfaces are converted from their CPU memory into ARGB one pixel at a time, with no
    // OpenGL read.
    if (surface->GetKind() == Surface::Kind::Plain)
    {
        const std::uint32_t bytes = BytesPerPixel(desc.Format);
        if (bytes == 0)
        {
            return InvalidCall;
        }
        const std::uint8_t* memory = surface->Memory().data();
        for (std::size_t i = 0; i < count; ++i)
        {
            pixels[i] = PixelToArgb(desc.Format, memory + i * bytes);
        }
        return Ok;
    }
    BindForReading(*surface);
    // Each pixel takes 4 bytes, so rows come back tightly packed.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // GL_BGRA with GL_UNSIGNED_INT_8_8_8_8_REV yields one ARGB value per 32-bit word, whatever the
    // host's byte order.
    glReadPixels(0, 0, static_cast<GLsizei>(desc.Width), static_cast<GLsizei>(desc.Height), GL_BGRA,
                 GL_UNSIGNED_INT_8_8_8_8_REV, pixels.data());
    EndReading();
    // OpenGL's row 0 is the surface's first stored row, so bottom-first surfaces are turned over
    // to make pixels[0] the top row.
    if (surface->RowsBottomFirst())
    {
        TurnRowsOver(reinterpret_cast<std::uint8_t*>(pixels.data()), desc.Width * sizeof(std::uint32_t),
                     desc.Height);
    }
    // Formats without alpha read with an opaque top byte.
    if (!HasAlpha(desc.Format))
    {
        for (std::uint32_t& pixel : pixels)
        {
            pixel |= 0xFF000000u;
        }
    }
    return Ok;
}

Result Device::GetRenderTargetData(Surface* renderTarget, Surface* destination)
{
    AssertThread();
    if (!renderTarget || !destination || renderTarget->GetKind() != Surface::Kind::RenderTarget ||
        destination->GetKind() != Surface::Kind::Plain ||
        renderTarget->Desc().Width != destination->Desc().Width ||
        renderTarget->Desc().Height != destination->Desc().Height ||
        renderTarget->Desc().Format != destination->Desc().Format)
    {
        return InvalidCall;
    }
    // Read in the format's own layout: a detour through 8-bit channels would lose float and 10-bit ones.
    const Rect whole = WholeOf(renderTarget);
    std::vector<std::uint8_t> bytes;
    if (!renderTarget->ReadRect(whole, bytes))
    {
        return InvalidCall;
    }
    // The unused bits of the X formats read as set, as every read-back of pixels gives them.
    const std::uint32_t format = renderTarget->Desc().Format;
    // The top byte of each pixel gets its unused bits set. Example: a 4-byte step touches bytes 3,
    // 7 and 11, and X1R5G5B5 sets only the high bit of its second byte.
    if (format == Format::X8R8G8B8 || format == Format::X1R5G5B5)
    {
        const std::size_t step = BytesPerPixel(format);
        for (std::size_t i = step - 1; i < bytes.size(); i += step)
        {
            bytes[i] |= format == Format::X8R8G8B8 ? 0xFF : 0x80; // the top byte of the pixel
        }
    }
    return destination->WriteRect(whole, bytes.data()) ? Ok : InvalidCall;
}

Result Device::SetRenderTarget(std::uint32_t index, Surface* surface)
{
    AssertThread();
    // Only target index 0 is supported.
    if (index != 0 || !surface || surface->GetKind() != Surface::Kind::RenderTarget)
    {
        return InvalidCall;
    }
    Rebind(renderTarget_, surface);
    targetsDirty_ = true;
    // Binding a target resets the viewport and scissor to its full size.
    const Rect whole = WholeOf(surface);
    viewport_ = {0,    0,   static_cast<std::uint32_t>(whole.right), static_cast<std::uint32_t>(whole.bottom),
                 0.0f, 1.0f};
    scissor_ = whole;
    return Ok;
}

Result Device::GetRenderTarget(std::uint32_t index, Surface** surface)
{
    if (!surface || index != 0)
    {
        return InvalidCall;
    }
    if (!renderTarget_)
    {
        *surface = nullptr;
        return NotFound;
    }
    renderTarget_->AddRef();
    *surface = renderTarget_;
    return Ok;
}

Result Device::SetDepthStencilSurface(Surface* surface)
{
    AssertThread();
    if (surface && surface->GetKind() != Surface::Kind::DepthStencil)
    {
        return InvalidCall;
    }
    Rebind(depthStencil_, surface);
    targetsDirty_ = true;
    return Ok;
}

Result Device::GetDepthStencilSurface(Surface** surface)
{
    if (!surface)
    {
        return InvalidCall;
    }
    if (!depthStencil_)
    {
        *surface = nullptr;
        return NotFound;
    }
    depthStencil_->AddRef();
    *surface = depthStencil_;
    return Ok;
}

Result Device::SetViewport(const Viewport* viewport)
{
    AssertThread();
    if (!viewport)
    {
        return InvalidCall;
    }
    const Rect whole = WholeOf(renderTarget_);
    // The sums are formed in 64 bits, so a large X plus Width cannot wrap; the check applies only
    // while a target is bound.
    if (renderTarget_ && (static_cast<std::int64_t>(viewport->X) + viewport->Width > whole.right ||
                          static_cast<std::int64_t>(viewport->Y) + viewport->Height > whole.bottom))
    {
        return InvalidCall;
    }
    viewport_ = *viewport;
    return Ok;
}

Result Device::GetViewport(Viewport* viewport) const
{
    if (!viewport)
    {
        return InvalidCall;
    }
    *viewport = viewport_;
    return Ok;
}

Result Device::SetScissorRect(const Rect* rect)
{
    // Empty rectangles, where left equals right, are allowed.
    if (!rect || rect->left > rect->right || rect->top > rect->bottom)
    {
        return InvalidCall;
    }
    scissor_ = *rect;
    return Ok;
}

Result Device::GetScissorRect(Rect* rect) const
{
    if (!rect)
    {
        return InvalidCall;
    }
    *rect = scissor_;
    return Ok;
}

bool Device::BindTargets(bool withWaitingDepth)
{
    if (!renderTarget_)
    {
        return false;
    }
    using Holder = Surface::Holder;
    // A picture held by the window is drawn in the default framebuffer. Marking the targets dirty
    // makes the next off-window bind attach them again.
    if (renderTarget_->PictureHolder() == Holder::Window && EnterWindowOf(*renderTarget_))
    {
        // Draws here use neither depth nor stencil: the window has none.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        targetsDirty_ = true;
        depthBound_ = false;
        return true;
    }
    MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer_);
    // When the attachments are unchanged since the last bind, only the waiting clears are carried
    // out.
    if (!targetsDirty_)
    {
        ClearWhatWaits(withWaitingDepth);
        return true;
    }
    // Both kinds are detached first, so the colour point never holds a texture and a renderbuffer
    // at once.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    // A multisampled target whose picture is in its texture alone draws there, without its depth
    // buffer (whose samples would not match): such draws use neither depth nor stencil.
    const bool intoSamples =
        renderTarget_->GlSamples() > 0 && renderTarget_->PictureHolder() != Holder::Texture;
    if (intoSamples)
    {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  renderTarget_->GlRenderbuffer());
    }
    else
    {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, renderTarget_->GlTextureTarget(),
                               renderTarget_->GlTexture(), static_cast<GLint>(renderTarget_->GlLevel()));
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    // Depth is attached to a single-sample target, or to a multisampled one drawing into its
    // samples, but not while a multisampled target draws into its texture.
    depthBound_ = depthStencil_ && (intoSamples || renderTarget_->GlSamples() == 0);
    if (depthBound_)
    {
        const GLenum attachment =
            HasStencil(depthStencil_->Desc().Format) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER,
                                  depthStencil_->GlRenderbuffer());
    }
    // An incomplete framebuffer leaves targetsDirty_ set, so the next call attaches everything
    // again.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
    {
        Trace("the render target and depth-stencil surface cannot be drawn together (" +
              renderTarget_->Describe() + (depthStencil_ ? ", " + depthStencil_->Describe() : std::string()) +
              ")");
        return false;
    }
    targetsDirty_ = false;
    ClearWhatWaits(withWaitingDepth);
    return true;
}

std::uint32_t Device::SetDepthClearValues(const Surface::PendingClear& waiting)
{
    // The write masks are opened so the clear is not blocked. Z is clamped to [0,1] and only the
    // low 8 stencil bits are used; for example, 0x1FF clears to 0xFF.
    GLbitfield mask = 0;
    if ((waiting.flags & ClearFlag::ZBuffer) != 0)
    {
        mask |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE);
        glClearDepth(std::clamp(waiting.z, 0.0f, 1.0f));
    }
    if ((waiting.flags & ClearFlag::Stencil) != 0)
    {
        mask |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xFF);
        glClearStencil(static_cast<GLint>(waiting.stencil & 0xFF));
    }
    return mask;
}

void Device::ClearWhatWaits(bool withWaitingDepth)
{
    GLbitfield mask = 0;
    // A deferred colour clear applies only when the target is multisampled and its picture is in
    // the samples; in any case the request is consumed.
    if (samplesWaitForColour_ && renderTarget_->GlSamples() > 0 &&
        renderTarget_->PictureHolder() == Surface::Holder::Samples)
    {
        mask |= GL_COLOR_BUFFER_BIT;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        SetClearColour(samplesColour_);
    }
    samplesWaitForColour_ = false;
    const Surface::PendingClear waiting =
        withWaitingDepth && depthBound_ ? depthStencil_->WaitingClear() : Surface::PendingClear{};
    // A framebuffer clears the area its attachments share: the whole depth surface only when the target
    // is as large.
    const SurfaceDesc& depth = depthStencil_ ? depthStencil_->Desc() : SurfaceDesc{};
    // The waiting depth clear joins this one only when the depth surface matches the target's
    // size. Example: with a 800x600 target and a 1024x768 depth surface, it keeps waiting.
    if (waiting.flags != 0 && depth.Width == renderTarget_->Desc().Width &&
        depth.Height == renderTarget_->Desc().Height)
    {
        depthStencil_->SetWaitingClear({});
        ++counters_.depthClearsDone;
        mask |= SetDepthClearValues(waiting);
    }
    if (mask == 0)
    {
        return;
    }
    // The scissor is turned off, so the clear reaches every pixel the attachments share.
    glDisable(GL_SCISSOR_TEST);
    glClear(mask);
    // The next draw sets the masks and the scissor it wants again.
    RenderStatesTouched();
}

Result Device::Clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, std::uint32_t color,
                     float z, std::uint32_t stencil)
{
    AssertThread();
    // Refused calls are counted too.
    ++counters_.clears;
    const std::uint32_t all = ClearFlag::Target | ClearFlag::ZBuffer | ClearFlag::Stencil;
    if ((flags & ~all) != 0 || (count > 0 && !rects))
    {
        return InvalidCall;
    }
    if ((flags & (ClearFlag::ZBuffer | ClearFlag::Stencil)) && !depthStencil_)
    {
        return InvalidCall;
    }
    if ((flags & ClearFlag::Stencil) && !HasStencil(depthStencil_->Desc().Format))
    {
        return InvalidCall;
    }
    // This returns only after validation, so a lost device still refuses bad flags; a lost device
    // with no target returns Ok.
    if (IsLost() || flags == 0)
    {
        return Ok;
    }
    if (!renderTarget_)
    {
        return InvalidCall;
    }
    std::vector<Rect> pieces;
    {
        // The area is the viewport, cut to the target and, when the scissor test is on, to the
        // scissor. With no rectangles it is cleared whole; otherwise each rectangle is cut to it.
        Rect area{static_cast<std::int32_t>(viewport_.X), static_cast<std::int32_t>(viewport_.Y),
                  static_cast<std::int32_t>(viewport_.X + viewport_.Width),
                  static_cast<std::int32_t>(viewport_.Y + viewport_.Height)};
        area = Intersect(area, WholeOf(renderTarget_));
        if (renderStates_[RenderState::ScissorTestEnable])
        {
            area = Intersect(area, scissor_);
        }
        if (count == 0)
        {
            pieces.push_back(area);
        }
        for (std::uint32_t i = 0; i < count; ++i)
        {
            pieces.push_back(Intersect(area, rects[i]));
        }
    }
    // A piece covers a rectangle only on an exact match. Example: a 640x480 viewport on a 640x480
    // target with count 0 covers the target.
    const auto covers = [&pieces](const Rect& whole) {
        return std::any_of(pieces.begin(), pieces.end(), [&whole](const Rect& piece) {
            return piece.left == whole.left && piece.top == whole.top && piece.right == whole.right &&
                   piece.bottom == whole.bottom;
        });
    };
    const std::uint32_t depthFlags = flags & (ClearFlag::ZBuffer | ClearFlag::Stencil);
    if (depthFlags != 0)
    {
        // The new flags join those already waiting; an earlier stencil value survives a later
        // Z-only clear.
        Surface::PendingClear waiting = depthStencil_->WaitingClear();
        if (covers(WholeOf(depthStencil_)))
        {
            // The whole buffer: it waits for the first draw that tests or writes it.
            waiting.flags |= depthFlags;
            waiting.z = (depthFlags & ClearFlag::ZBuffer) != 0 ? z : waiting.z;
            waiting.stencil = (depthFlags & ClearFlag::Stencil) != 0 ? stencil : waiting.stencil;
            depthStencil_->SetWaitingClear(waiting);
            // The depth bits are removed from flags, so only the target's colour goes on to be
            // cleared now.
            flags &= ~depthFlags;
            if (flags == 0)
            {
                return Ok;
            }
        }
        else
        {
            // Part of it: what waits comes first.
            ClearWaitingDepth(*depthStencil_);
        }
    }
    // The write masks and the scissor test below are also draw states.
    RenderStatesTouched();
    GLbitfield mask = 0;
    if (flags & ClearFlag::Target)
    {
        mask |= GL_COLOR_BUFFER_BIT;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        SetClearColour(color);
    }
    if (flags & ClearFlag::ZBuffer)
    {
        mask |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE);
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
    }
    if (flags & ClearFlag::Stencil)
    {
        mask |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xFF);
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
    }
    // Multisampled targets and back buffers choose where their picture lives before binding.
    if (renderTarget_->GlSamples() > 0 || renderTarget_->IsBackBuffer())
    {
        const bool wholeColour = (flags & ClearFlag::Target) != 0 && covers(WholeOf(renderTarget_));
        const bool depth = (flags & (ClearFlag::ZBuffer | ClearFlag::Stencil)) != 0;
        if (wholeColour && !depth)
        {
            // The picture is one colour now: it can stay single-sample until a draw needs samples, and a
            // back buffer drawn where it is shown takes it in its window.
            SetTargetHolder(DrawsInWindow(*renderTarget_) ? Surface::Holder::Window
                                                          : Surface::Holder::Texture);
            renderTarget_->SetUniformColour(true, color);
        }
        else if (wholeColour)
        {
            // The depth buffer goes with the target's own storage; its old colour is all cleared away.
            SetTargetHolder(renderTarget_->GlSamples() > 0 ? Surface::Holder::Samples
                                                           : Surface::Holder::Texture);
        }
        else
        {
            PrepareTargetFor(depth);
        }
    }
    if (!BindTargets())
    {
        return InvalidCall;
    }
    glEnable(GL_SCISSOR_TEST);
    const auto targetHeight = static_cast<std::int32_t>(renderTarget_->Desc().Height);
    for (const Rect& piece : pieces)
    {
        // Pieces that were cut down to nothing are skipped.
        if (piece.right <= piece.left || piece.bottom <= piece.top)
        {
            continue;
        }
        // Rows stored top first make a rectangle's top OpenGL's lower y; stored bottom first, its bottom.
        const std::int32_t y = renderTarget_->RowsBottomFirst() ? targetHeight - piece.bottom : piece.top;
        glScissor(piece.left, y, piece.right - piece.left, piece.bottom - piece.top);
        glClear(mask);
    }
    glDisable(GL_SCISSOR_TEST);
    return Ok;
}

void Device::ClearWaitingDepth(Surface& depthStencil)
{
    const Surface::PendingClear waiting = depthStencil.WaitingClear();
    if (waiting.flags == 0)
    {
        return;
    }
    depthStencil.SetWaitingClear({});
    ++counters_.depthClearsDone;
    MakeCurrent();
    // The separate depth framebuffer holds this surface alone, so the whole surface is cleared
    // whatever size the target has; it is detached afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, depthFramebuffer_);
    const GLenum attachment =
        HasStencil(depthStencil.Desc().Format) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, depthStencil.GlRenderbuffer());
    glDisable(GL_SCISSOR_TEST);
    glClear(SetDepthClearValues(waiting));
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, 0);
    // The next draw binds its own framebuffer again and sets the masks it wants.
    RenderStatesTouched();
    // The framebuffer binding changed, so the next draw must attach its targets again.
    targetsDirty_ = true;
}

Result Device::BeginScene()
{
    AssertThread();
    // Nested BeginScene calls are refused, as is an EndScene without a matching BeginScene.
    if (inScene_)
    {
        return InvalidCall;
    }
    inScene_ = true;
    return Ok;
}

Result Device::EndScene()
{
    AssertThread();
    if (!inScene_)
    {
        return InvalidCall;
    }
    inScene_ = false;
    return Ok;
}

Result Device::SetRenderState(std::uint32_t state, std::uint32_t value)
{
    AssertThread();
    // Refused calls are counted too.
    ++counters_.renderStates;
    if (state >= RenderStateCount)
    {
        return InvalidCall;
    }
    // Only the stored value and NoteUnappliedState change here; no OpenGL call is made.
    renderStates_[state] = value;
    NoteUnappliedState(state, value);
    return Ok;
}

Result Device::GetRenderState(std::uint32_t state, std::uint32_t* value) const
{
    if (!value || state >= RenderStateCount)
    {
        return InvalidCall;
    }
    *value = renderStates_[state];
    return Ok;
}

Result Device::SetSoftwareVertexProcessing(bool software)
{
    softwareVertexProcessing_ = software;
    return Ok;
}

} // namespace Platform::Gfx
