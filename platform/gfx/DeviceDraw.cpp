// The device's resources, bindings, states and draws: everything a draw reads, turned into OpenGL
// state when the draw is made.

#include "platform/gfx/Device.h"

#include "platform/gfx/AdapterProfile.h"
#include "platform/gfx/Binding.h"
#include "platform/gfx/Buffer.h"
#include "platform/gfx/GlContext.h"
#include "platform/gfx/Graphics.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/gfx/Shader.h"
#include "platform/gfx/Surface.h"
#include "platform/gfx/Texture.h"
#include "platform/gfx/Trace.h"
#include "platform/gfx/VertexDeclaration.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Platform::Gfx
{
namespace
{

// Maps an engine comparison number to an OpenGL depth or stencil function by indexing the table.
// Indexes 0 and 1 both give GL_NEVER, and any value of 9 or more gives GL_ALWAYS. For example, 4
// gives GL_LEQUAL and 8 gives GL_ALWAYS.
GLenum CompareFunction(std::uint32_t function)
{
    static constexpr GLenum kFunctions[] = {GL_NEVER,   GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                            GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return function < 9 ? kFunctions[function] : GL_ALWAYS;
}

// Maps an engine blend factor to an OpenGL one. A factor with no case here gives GL_ONE, so that
// term passes through the blend unscaled.
GLenum BlendFactor(std::uint32_t factor)
{
    switch (factor)
    {
    case Blend::Zero:
        return GL_ZERO;
    case Blend::One:
        return GL_ONE;
    case Blend::SrcColor:
        return GL_SRC_COLOR;
    case Blend::InvSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha:
    case 12: // source alpha for both, an old form
        return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha:
    case 13:
        return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha:
        return GL_DST_ALPHA;
    case Blend::InvDestAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor:
        return GL_DST_COLOR;
    case Blend::InvDestColor:
        return GL_ONE_MINUS_DST_COLOR;
    case Blend::SrcAlphaSat:
        return GL_SRC_ALPHA_SATURATE;
    // The constant colour these two factors read is set by glBlendColor in ApplyRenderStates, from
    // the BlendFactor render state.
    case Blend::BlendFactor:
        return GL_CONSTANT_COLOR;
    case Blend::InvBlendFactor:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        return GL_ONE;
    }
}

// Add and every unlisted operation fall to the default GL_FUNC_ADD.
GLenum BlendEquation(std::uint32_t operation)
{
    switch (operation)
    {
    case BlendOperation::Subtract:
        return GL_FUNC_SUBTRACT;
    case BlendOperation::RevSubtract:
        return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOperation::Min:
        return GL_MIN;
    case BlendOperation::Max:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// Works like CompareFunction. Index 0 and anything of 9 or more give GL_KEEP, so an unknown
// operation leaves the stencil value alone. For example, 3 gives GL_REPLACE and 7 gives
// GL_INCR_WRAP.
GLenum StencilOp(std::uint32_t operation)
{
    static constexpr GLenum kOperations[] = {GL_KEEP, GL_KEEP,   GL_ZERO,      GL_REPLACE,  GL_INCR,
                                             GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return operation < 9 ? kOperations[operation] : GL_KEEP;
}

// hasMirrorOnce comes from CreateDrawObjects. Without it, MirrorOnce degrades to clamping at the
// edge rather than failing. Wrap and every unlisted mode give GL_REPEAT.
GLint AddressMode(std::uint32_t mode, bool hasMirrorOnce)
{
    switch (mode)
    {
    case TextureAddress::Mirror:
        return GL_MIRRORED_REPEAT;
    case TextureAddress::Clamp:
        return GL_CLAMP_TO_EDGE;
    case TextureAddress::Border:
        return GL_CLAMP_TO_BORDER;
    case TextureAddress::MirrorOnce:
        return hasMirrorOnce ? GL_MIRROR_CLAMP_TO_EDGE : GL_CLAMP_TO_EDGE;
    default:
        return GL_REPEAT;
    }
}

// Render and sampler states carry floats as their bit patterns in a 32-bit integer. bit_cast
// reinterprets those bits without any numeric conversion: 0x3F800000 gives 1.0f, not about a
// billion.
float FloatOf(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// Vertices a primitive count takes; 0 for an unknown type.
std::uint32_t VertexCountOf(std::uint32_t type, std::uint32_t primitives, GLenum& mode)
{
    // mode is written only for known types; for an unknown type the caller's initial value stays.
    // Worked counts: 10 primitives give 30 vertices as a triangle list, 12 as a strip or fan, 20
    // as a line list and 11 as a line strip. A zero return makes PrepareDraw refuse the draw.
    switch (type)
    {
    case PrimitiveType::PointList:
        mode = GL_POINTS;
        return primitives;
    case PrimitiveType::LineList:
        mode = GL_LINES;
        return primitives * 2;
    case PrimitiveType::LineStrip:
        mode = GL_LINE_STRIP;
        return primitives + 1;
    case PrimitiveType::TriangleList:
        mode = GL_TRIANGLES;
        return primitives * 3;
    case PrimitiveType::TriangleStrip:
        mode = GL_TRIANGLE_STRIP;
        return primitives + 2;
    case PrimitiveType::TriangleFan:
        mode = GL_TRIANGLE_FAN;
        return primitives + 2;
    default:
        return 0;
    }
}

// Holds the size, type and normalised arguments that ApplyVertexInput passes to
// glVertexAttribPointer for one declaration element type.
struct AttributeFormat
{
    GLint size;
    GLenum type;
    GLboolean normalized;
};

// An unknown element type gives size 0 and type 0.
AttributeFormat AttributeFormatOf(std::uint8_t type)
{
    switch (type)
    {
    case DeclType::Float1:
        return {1, GL_FLOAT, GL_FALSE};
    case DeclType::Float2:
        return {2, GL_FLOAT, GL_FALSE};
    case DeclType::Float3:
        return {3, GL_FLOAT, GL_FALSE};
    case DeclType::Float4:
        return {4, GL_FLOAT, GL_FALSE};
    case DeclType::Color:
        // Bytes blue, green, red, alpha arrive as (red, green, blue, alpha).
        return {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE};
    case DeclType::UByte4:
        return {4, GL_UNSIGNED_BYTE, GL_FALSE};
    case DeclType::Short2:
        return {2, GL_SHORT, GL_FALSE};
    case DeclType::Short4:
        return {4, GL_SHORT, GL_FALSE};
    case DeclType::UByte4N:
        return {4, GL_UNSIGNED_BYTE, GL_TRUE};
    case DeclType::Short2N:
        return {2, GL_SHORT, GL_TRUE};
    case DeclType::Short4N:
        return {4, GL_SHORT, GL_TRUE};
    case DeclType::UShort2N:
        return {2, GL_UNSIGNED_SHORT, GL_TRUE};
    case DeclType::UShort4N:
        return {4, GL_UNSIGNED_SHORT, GL_TRUE};
    // The two packed types are read as four components of 10, 10, 10 and 2 bits. UDec3 gives raw
    // unsigned integers; Dec3N is normalised from signed values.
    case DeclType::UDec3:
        return {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE};
    case DeclType::Dec3N:
        return {4, GL_INT_2_10_10_10_REV, GL_TRUE};
    // Half-float pairs and quads stay unnormalised, like the 32-bit float types.
    case DeclType::Float16x2:
        return {2, GL_HALF_FLOAT, GL_FALSE};
    case DeclType::Float16x4:
        return {4, GL_HALF_FLOAT, GL_FALSE};
    default:
        return {0, 0, GL_FALSE};
    }
}

// Render states the draw applies; setting any other one to a value of its own is traced once.
bool IsAppliedRenderState(std::uint32_t state)
{
    namespace RS = RenderState;
    // NoteUnappliedState searches this list linearly, and only when a state is set to something
    // other than its default. A state found here is never traced, whatever its value.
    static constexpr std::uint32_t kApplied[] = {
        RS::ZEnable,
        RS::FillMode,
        RS::ZWriteEnable,
        RS::AlphaTestEnable,
        RS::SrcBlend,
        RS::DestBlend,
        RS::CullMode,
        RS::ZFunc,
        RS::AlphaRef,
        RS::AlphaFunc,
        RS::AlphaBlendEnable,
        RS::StencilEnable,
        RS::StencilFail,
        RS::StencilZFail,
        RS::StencilPass,
        RS::StencilFunc,
        RS::StencilRef,
        RS::StencilMask,
        RS::StencilWriteMask,
        RS::TextureFactor,
        RS::ClipPlaneEnable,
        RS::MultiSampleAntialias,
        RS::ColorWriteEnable,
        RS::BlendOp,
        RS::ScissorTestEnable,
        RS::SlopeScaleDepthBias,
        RS::TwoSidedStencilMode,
        RS::CcwStencilFail,
        RS::CcwStencilZFail,
        RS::CcwStencilPass,
        RS::CcwStencilFunc,
        RS::BlendFactor,
        RS::DepthBias,
        RS::SeparateAlphaBlendEnable,
        RS::SrcBlendAlpha,
        RS::DestBlendAlpha,
        RS::BlendOpAlpha,
        RS::Lighting,
        RS::Ambient,
        RS::ShadeMode,
        RS::LastPixel,
        RS::DitherEnable,
        RS::Clipping,
        RS::ColorVertex,
    };
    return std::find(std::begin(kApplied), std::end(kApplied), state) != std::end(kApplied);
}

// Each stage has 256 registers of four 4-byte floats, so 256 × 16 = 4096 bytes. The uniform buffer
// holds two such halves: vertex registers at offset 0 and pixel registers at 4096.
constexpr std::uint32_t kConstantBytes = 256 * 16;
// Once the sampler object cache reaches this many entries, ApplySamplers deletes all of them and
// starts again.
constexpr std::size_t kMaxSamplerObjects = 64;
// These binding points tie the two halves bound in CreateDrawObjects to the uniform blocks named
// in ProgramFor. Both places must use the same numbers.
constexpr std::uint32_t kVertexConstantBinding = 0;
constexpr std::uint32_t kPixelConstantBinding = 1;

} // namespace

// ---------------------------------------------------------------------------------------------
// Objects

void Device::CreateDrawObjects()
{
    // Needs a current context. It records once the extensions that SamplerFor consults for every
    // new sampler object.
    hasAnisotropy_ = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");
    // epoxy reports the version as ten times major plus minor, so 44 is OpenGL 4.4, where the
    // mirror-clamp address mode is core.
    hasMirrorOnce_ =
        epoxy_gl_version() >= 44 || epoxy_has_gl_extension("GL_ARB_texture_mirror_clamp_to_edge");
    glGenVertexArrays(1, &vertexArray_);
    // One buffer holds both stages' registers. It stays bound, and the binding points stay with its
    // two halves: nothing else binds uniform buffers.
    glGenBuffers(1, &constantBuffer_);
    glBindBuffer(GL_UNIFORM_BUFFER, constantBuffer_);
    // Allocates 2 × 4096 = 8192 bytes with undefined contents. The whole range is marked dirty
    // just below, so the first draw overwrites it.
    glBufferData(GL_UNIFORM_BUFFER, 2 * kConstantBytes, nullptr, GL_DYNAMIC_DRAW);
    // SendConstants writes at these same byte offsets (0 and kConstantBytes), so the halves and
    // the binding points must keep matching.
    glBindBufferRange(GL_UNIFORM_BUFFER, kVertexConstantBinding, constantBuffer_, 0, kConstantBytes);
    glBindBufferRange(GL_UNIFORM_BUFFER, kPixelConstantBinding, constantBuffer_, kConstantBytes,
                      kConstantBytes);
    glBindBuffer(GL_UNIFORM_BUFFER, constantBuffer_);
    for (ConstantBlock* block : {&vertexConstants_, &pixelConstants_})
    {
        // Marking all 256 registers written makes the first UploadConstants send each block in
        // full, replacing the buffer's undefined bytes.
        block->Written(0, 256); // the new buffer holds nothing yet
    }
    // A new vertex array starts with every attribute disabled. ForgetAppliedState deliberately
    // leaves this mask alone, because it describes the vertex array itself.
    enabledAttributes_ = 0;
    ForgetAppliedState();
}

// Drops every shadow of OpenGL state the draw path keeps: the bound program, the applied render
// states, the texture units, the vertex input, the constant attribute values and each program's
// uniform values. The next PrepareDraw then sets all of them again. It is needed after code that
// changes that state behind the draw path, as FillSamples does, and it deletes no objects.
void Device::ForgetAppliedState()
{
    usedProgram_ = 0;
    appliedStatesValid_ = false;
    unitsValid_ = false;
    vertexInputValid_ = false;
    defaultedAttributes_ = 0;
    for (auto& entry : programs_)
    {
        entry.second.uploaded = false;
    }
}

// Deletes the device's GL objects. The fill program and its vertex array are zeroed so that a
// later FillSamples builds them again, because it tests fillProgram_ for zero.
void Device::DeleteDrawObjects()
{
    glDeleteProgram(fillProgram_);
    fillProgram_ = 0;
    glDeleteVertexArrays(1, &fillVertexArray_);
    fillVertexArray_ = 0;
    for (auto& [shaders, program] : programs_)
    {
        glDeleteProgram(program.program);
    }
    programs_.clear();
    DeleteSamplerObjects();
    glDeleteBuffers(1, &constantBuffer_);
    constantBuffer_ = 0;
    glDeleteVertexArrays(1, &vertexArray_);
}

// Puts every stage's sampler and texture stage states back to their defaults. It also zeroes all
// shader constants, drops transforms, material and lights, and forgets applied state, so the next
// draw sends everything anew.
void Device::ResetDrawStates()
{
    for (std::uint32_t stage = 0; stage < StageCount; ++stage)
    {
        auto& sampler = samplerStates_[stage];
        // The array is zeroed first, so only the nonzero defaults below need setting.
        // samplerDirty_ then makes ApplySamplers find or build a sampler object for the restored
        // values.
        sampler.fill(0);
        sampler[SamplerState::AddressU] = TextureAddress::Wrap;
        sampler[SamplerState::AddressV] = TextureAddress::Wrap;
        sampler[SamplerState::AddressW] = TextureAddress::Wrap;
        sampler[SamplerState::MagFilter] = TextureFilter::Point;
        sampler[SamplerState::MinFilter] = TextureFilter::Point;
        sampler[SamplerState::MaxAnisotropy] = 1;
        sampler[SamplerState::DisplacementMapOffset] = 256;
        samplerDirty_[stage] = true;
        auto& states = stageStates_[stage];
        states.fill(0);
        states[1] = stage == 0 ? 4 : 1; // colour operation: modulate on stage 0, else disabled
        states[2] = 2;                  // colour argument 1: texture
        states[3] = 1;                  // colour argument 2: current
        states[4] = stage == 0 ? 2 : 1; // alpha operation: first argument on stage 0, else disabled
        states[5] = 2;                  // alpha argument 1: texture
        states[6] = 1;                  // alpha argument 2: current
        states[11] = stage;             // texture coordinate index
        states[26] = 1;                 // colour argument 0: current
        states[27] = 1;                 // alpha argument 0: current
        states[28] = 1;                 // result argument: current
    }
    for (ConstantBlock* block : {&vertexConstants_, &pixelConstants_})
    {
        std::fill(block->registers.begin(), block->registers.end(), 0.0f);
        // Marks all 256 registers dirty so the zeros reach the uniform buffer on the next draw,
        // not just the shadow copy.
        block->Written(0, 256);
    }
    vertexInts_.fill(0);
    vertexBools_.fill(0);
    pixelInts_.fill(0);
    pixelBools_.fill(0);
    ForgetAppliedState();
    transforms_.clear();
    material_ = {};
    lights_.clear();
    enabledLights_.clear();
    nPatchSegments_ = 0.0f;
}

// Only a value that differs from defaultStates_, for a state not on the applied list, is reported.
// The state number itself is the trace key, so each such state is reported at most once, whatever
// value it later takes.
void Device::NoteUnappliedState(std::uint32_t state, std::uint32_t value)
{
    if (value != defaultStates_[state] && !IsAppliedRenderState(state))
    {
        TraceOnce(state, "render state " + std::to_string(state) + " is stored but has no effect");
    }
}

// traced_ is searched linearly, and nothing here ever removes a key. Each key therefore writes at
// most one line. Callers must give different kinds of message keys that cannot collide.
void Device::TraceOnce(std::uint32_t key, const std::string& line)
{
    if (std::find(traced_.begin(), traced_.end(), key) == traced_.end())
    {
        traced_.push_back(key);
        Trace(line);
    }
}

// ---------------------------------------------------------------------------------------------
// Creation

Result Device::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                             std::uint32_t usage, std::uint32_t format, std::uint32_t pool, Texture** texture,
                             void* sharedHandle)
{
    // Refuses a missing out-pointer, a shared handle, a zero or over-limit size, a pool past
    // Scratch, render-target or depth usage outside the Default pool, any depth-stencil texture,
    // and a format the graphics object rejects against an X8R8G8B8 display. The out-pointer is
    // written only on success.
    AssertThread();
    const Caps& caps = profile_->caps;
    if (!texture || sharedHandle || width == 0 || height == 0 || width > caps.MaxTextureWidth ||
        height > caps.MaxTextureHeight || pool > Pool::Scratch ||
        ((usage & (Usage::RenderTarget | Usage::DepthStencil)) && pool != Pool::Default) ||
        (usage & Usage::DepthStencil) ||
        Failed(graphics_->CheckDeviceFormat(creation_.AdapterOrdinal, creation_.DeviceType, Format::X8R8G8B8,
                                            usage, ResourceType::Texture, format)))
    {
        return InvalidCall;
    }
    Texture* made = Texture::Make(*this, width, height, levels, usage, format, pool);
    // A failure inside Make is reported as lack of video memory, since the arguments have already
    // passed validation.
    if (!made)
    {
        return OutOfVideoMemory;
    }
    *texture = made;
    return Ok;
}

Result Device::CreateCubeTexture(std::uint32_t edge, std::uint32_t levels, std::uint32_t usage,
                                 std::uint32_t format, std::uint32_t pool, CubeTexture** texture,
                                 void* sharedHandle)
{
    AssertThread();
    // A cube texture has one edge length, so only MaxTextureWidth limits it. Like CreateTexture,
    // it refuses depth-stencil usage outright.
    if (!texture || sharedHandle || edge == 0 || edge > profile_->caps.MaxTextureWidth ||
        pool > Pool::Scratch || ((usage & Usage::RenderTarget) && pool != Pool::Default) ||
        (usage & Usage::DepthStencil) ||
        Failed(graphics_->CheckDeviceFormat(creation_.AdapterOrdinal, creation_.DeviceType, Format::X8R8G8B8,
                                            usage, ResourceType::CubeTexture, format)))
    {
        return InvalidCall;
    }
    CubeTexture* made = CubeTexture::Make(*this, edge, levels, usage, format, pool);
    if (!made)
    {
        return OutOfVideoMemory;
    }
    *texture = made;
    return Ok;
}

Result Device::CreateVolumeTexture(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                   std::uint32_t levels, std::uint32_t usage, std::uint32_t format,
                                   std::uint32_t pool, VolumeTexture** texture, void* sharedHandle)
{
    AssertThread();
    // All three dimensions share one limit. Volume textures refuse render-target and depth usage
    // in every pool, and refuse compressed formats as well.
    const std::uint32_t extent = profile_->caps.MaxVolumeExtent;
    if (!texture || sharedHandle || width == 0 || height == 0 || depth == 0 || width > extent ||
        height > extent || depth > extent || pool > Pool::Scratch ||
        (usage & (Usage::RenderTarget | Usage::DepthStencil)) || IsCompressed(format) ||
        Failed(graphics_->CheckDeviceFormat(creation_.AdapterOrdinal, creation_.DeviceType, Format::X8R8G8B8,
                                            usage, ResourceType::VolumeTexture, format)))
    {
        return InvalidCall;
    }
    VolumeTexture* made = VolumeTexture::Make(*this, width, height, depth, levels, usage, format, pool);
    if (!made)
    {
        return OutOfVideoMemory;
    }
    *texture = made;
    return Ok;
}

Result Device::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf,
                                  std::uint32_t pool, VertexBuffer** buffer, void* sharedHandle)
{
    AssertThread();
    // Only the out-pointer, the shared handle, the length and the pool are checked here; usage and
    // fvf pass straight to Make.
    if (!buffer || sharedHandle || length == 0 || pool > Pool::Scratch)
    {
        return InvalidCall;
    }
    *buffer = VertexBuffer::Make(*this, length, usage, fvf, pool);
    return Ok;
}

Result Device::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t format,
                                 std::uint32_t pool, IndexBuffer** buffer, void* sharedHandle)
{
    AssertThread();
    // Index buffers accept only the 16-bit and 32-bit index formats; any other format is refused
    // before Make runs.
    if (!buffer || sharedHandle || length == 0 || pool > Pool::Scratch ||
        (format != Format::Index16 && format != Format::Index32))
    {
        return InvalidCall;
    }
    *buffer = IndexBuffer::Make(*this, length, usage, format, pool);
    return Ok;
}

Result Device::CreateVertexDeclaration(const VertexElement* elements, VertexDeclaration** declaration)
{
    AssertThread();
    if (!elements || !declaration)
    {
        return InvalidCall;
    }
    // Make rejecting the element array counts as a bad call, not as lack of memory. The false flag
    // is what distinguishes these declarations from the ones SetFVF builds with true.
    VertexDeclaration* made = VertexDeclaration::Make(*this, elements, false);
    if (!made)
    {
        return InvalidCall;
    }
    *declaration = made;
    return Ok;
}

Result Device::CreateVertexShader(const char* source, Shader** shader, std::string* log)
{
    AssertThread();
    if (!shader)
    {
        return InvalidCall;
    }
    *shader = Shader::Make(*this, Shader::Stage::Vertex, source, log);
    // A source that does not compile leaves a null shader, reported as a bad call. The compiler's
    // text goes to log when one is given.
    return *shader ? Ok : InvalidCall;
}

Result Device::CreatePixelShader(const char* source, Shader** shader, std::string* log)
{
    AssertThread();
    if (!shader)
    {
        return InvalidCall;
    }
    *shader = Shader::Make(*this, Shader::Stage::Pixel, source, log);
    return *shader ? Ok : InvalidCall;
}

// Finds or links the program for a shader pair and alpha-test flag by a linear search of
// programs_. Without alpha test it links the pixel shader's variant that lacks the test. When that
// variant does not exist or does not link, it recurses once with alphaTest set, and the full
// shader then serves the draw. Only a failure of the alpha-test variant is reported, to log or to
// the trace.
Device::Program* Device::ProgramFor(Shader* vertexShader, Shader* pixelShader, std::string* log,
                                    bool alphaTest)
{
    const auto key = std::make_pair(vertexShader, pixelShader);
    for (auto& [shaders, program] : programs_)
    {
        if (shaders == key && program.alphaTest == alphaTest)
        {
            return &program;
        }
    }
    // Linking and uniform queries need this device's context current.
    MakeCurrent();
    const std::uint32_t plain = alphaTest ? 0 : pixelShader->GlShaderWithoutAlphaTest();
    if (!alphaTest && plain == 0)
    {
        return ProgramFor(vertexShader, pixelShader, log, true);
    }
    Program made;
    made.alphaTest = alphaTest;
    made.program = glCreateProgram();
    glAttachShader(made.program, vertexShader->GlShader());
    glAttachShader(made.program, alphaTest ? pixelShader->GlShader() : plain);
    glLinkProgram(made.program);
    GLint linked = GL_FALSE;
    glGetProgramiv(made.program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        GLint length = 0;
        glGetProgramiv(made.program, GL_INFO_LOG_LENGTH, &length);
        // At least one character is allocated, so data() stays writable when the log length is 0.
        // The text is then cut at the first NUL, because the reported length counts the
        // terminator.
        std::string text(static_cast<std::size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(made.program, length, nullptr, text.data());
        text.resize(std::min(text.size(), text.find('\0')));
        glDeleteProgram(made.program);
        if (!alphaTest)
        {
            return ProgramFor(vertexShader, pixelShader, log, true);
        }
        if (log)
        {
            *log = text;
        }
        else
        {
            Trace("programs do not link: " + text);
        }
        return nullptr;
    }
    const GLuint program = made.program;
    // Each stage's uniform block is tied to the binding point of its half of the shared buffer. A
    // program that declares no such block skips the step.
    const GLuint vertexBlock = glGetUniformBlockIndex(program, "VertexConstants");
    if (vertexBlock != GL_INVALID_INDEX)
    {
        glUniformBlockBinding(program, vertexBlock, kVertexConstantBinding);
    }
    const GLuint pixelBlock = glGetUniformBlockIndex(program, "PixelConstants");
    if (pixelBlock != GL_INVALID_INDEX)
    {
        glUniformBlockBinding(program, pixelBlock, kPixelConstantBinding);
    }
    // glUniform1i acts on the program in use, so the program is bound here. Recording it in
    // usedProgram_ spares PrepareDraw a second glUseProgram call.
    glUseProgram(program);
    usedProgram_ = program;
    for (std::uint32_t stage = 0; stage < StageCount; ++stage)
    {
        // SamplerN is pointed at texture unit N, which matches ApplySamplers binding stage N's
        // texture to GL_TEXTURE0 + N. A program without that sampler skips it.
        const GLint location = glGetUniformLocation(program, ("Sampler" + std::to_string(stage)).c_str());
        if (location >= 0)
        {
            glUniform1i(location, static_cast<GLint>(stage));
        }
    }
    // A location of -1 means the program lacks that uniform, and UploadConstants skips every
    // negative location.
    made.pixelOffset = glGetUniformLocation(program, "quarrow_PixelOffset");
    made.alphaFunction = glGetUniformLocation(program, "quarrow_AlphaFunction");
    made.alphaReference = glGetUniformLocation(program, "quarrow_AlphaReference");
    made.vertexInts = glGetUniformLocation(program, "VertexIntConstants");
    made.vertexBools = glGetUniformLocation(program, "VertexBoolConstants");
    made.pixelInts = glGetUniformLocation(program, "PixelIntConstants");
    made.pixelBools = glGetUniformLocation(program, "PixelBoolConstants");
    made.transform = glGetUniformLocation(program, "quarrow_Transform");
    made.viewport = glGetUniformLocation(program, "quarrow_Viewport");
    made.textureFactor = glGetUniformLocation(program, "quarrow_TextureFactor");
    // The program is cached under both shaders and its alpha-test flag. The returned pointer
    // addresses the stored entry, and PrepareDraw uses it straight away.
    programs_.emplace_back(key, made);
    return &programs_.back().second;
}

Result Device::CheckProgramLink(Shader* vertexShader, Shader* pixelShader, std::string* log)
{
    AssertThread();
    if (!vertexShader || !pixelShader || vertexShader->GetStage() != Shader::Stage::Vertex ||
        pixelShader->GetStage() != Shader::Stage::Pixel)
    {
        return InvalidCall;
    }
    std::string text;
    // When the caller gives no log, a local string takes the text, so a failed link is returned
    // quietly instead of being traced.
    return ProgramFor(vertexShader, pixelShader, log ? log : &text) ? Ok : InvalidCall;
}

// Removes every cached program that uses the shader in either stage. If one of them is in use,
// usedProgram_ is cleared so the next draw binds a program again. Without a context there is
// nothing to delete.
void Device::ForgetShader(Shader* shader)
{
    if (!context_)
    {
        return;
    }
    MakeCurrent();
    std::erase_if(programs_, [this, shader](const auto& entry) {
        if (entry.first.first == shader || entry.first.second == shader)
        {
            if (entry.second.program == usedProgram_)
            {
                usedProgram_ = 0;
            }
            glDeleteProgram(entry.second.program);
            return true;
        }
        return false;
    });
}

// ---------------------------------------------------------------------------------------------
// Copies

Result Device::UpdateTexture(BaseTexture* source, BaseTexture* destination)
{
    AssertThread();
    // Source and destination must be different textures of the same type, format and face count.
    // Sizes are matched below.
    if (!source || !destination || source == destination || source->GetType() != destination->GetType() ||
        source->Format() != destination->Format() || source->FaceCount() != destination->FaceCount())
    {
        return InvalidCall;
    }
    // The source level whose size is the destination's first.
    std::uint32_t skip = 0;
    const std::uint32_t sourceLevels = source->GetLevelCount();
    // Steps down the source mip chain to the level whose size equals the destination's first
    // level. For example, a 256×256 source with 9 levels and a 64×64 destination give skip 2.
    while (skip < sourceLevels && (source->LevelWidth(skip) != destination->LevelWidth(0) ||
                                   source->LevelHeight(skip) != destination->LevelHeight(0) ||
                                   source->LevelDepth(skip) != destination->LevelDepth(0)))
    {
        ++skip;
    }
    const std::uint32_t levels = destination->GetLevelCount();
    // The destination's levels must all exist in the source after the skipped ones. With skip 2
    // and 9 source levels, the destination may have up to 7 levels.
    if (skip + levels > sourceLevels)
    {
        return InvalidCall;
    }
    const std::uint32_t format = destination->Format();
    for (std::uint32_t face = 0; face < destination->FaceCount(); ++face)
    {
        for (std::uint32_t level = 0; level < levels; ++level)
        {
            const std::vector<std::uint8_t> bytes = source->ReadLevel(face, skip + level);
            const std::uint32_t width = destination->LevelWidth(level);
            // columns counts blocks for compressed formats, so width 10 gives 3. rows and pitch
            // come from the format helpers in the same units, which is what WriteRect expects.
            const std::uint32_t rows = RowCountOf(format, destination->LevelHeight(level));
            const std::uint32_t columns = IsCompressed(format) ? (width + 3) / 4 : width;
            const std::uint32_t pitch = RowPitchOf(format, width);
            // A volume's slices lie one after the other: as rows of a taller image.
            const std::uint32_t slices = destination->LevelDepth(level);
            // A volume level is copied whole into the level's memory and uploaded in one step,
            // instead of going through WriteRect.
            if (slices > 1)
            {
                std::vector<std::uint8_t>& memory = destination->LevelMemory(face, level);
                std::copy(bytes.begin(), bytes.end(), memory.begin());
                destination->UploadLevel(face, level);
                continue;
            }
            // A 2D face level is written as one rectangle starting at the origin, in pixels or
            // blocks as the format needs.
            destination->WriteRect(
                face, level, {0, 0, static_cast<std::int32_t>(columns), static_cast<std::int32_t>(rows)},
                bytes.data(), pitch);
        }
    }
    return Ok;
}

Result Device::UpdateSurface(Surface* source, const Rect* sourceRect, Surface* destination,
                             const Platform::Point* destinationPoint)
{
    AssertThread();
    // Only plain colour surfaces of the same format take part. Depth-stencil and multisampled
    // surfaces on either side are refused.
    if (!source || !destination || source == destination ||
        source->Desc().Format != destination->Desc().Format ||
        source->GetKind() == Surface::Kind::DepthStencil ||
        destination->GetKind() == Surface::Kind::DepthStencil || source->GlSamples() > 0 ||
        destination->GlSamples() > 0)
    {
        return InvalidCall;
    }
    const SurfaceDesc& from = source->Desc();
    Rect rect{0, 0, static_cast<std::int32_t>(from.Width), static_cast<std::int32_t>(from.Height)};
    if (sourceRect)
    {
        rect = *sourceRect;
    }
    const std::int32_t x = destinationPoint ? destinationPoint->x : 0;
    const std::int32_t y = destinationPoint ? destinationPoint->y : 0;
    const SurfaceDesc& to = destination->Desc();
    // Wide arithmetic: edges near the largest coordinate must not wrap round into the surface.
    const std::int64_t wideWidth = std::int64_t{rect.right} - rect.left;
    const std::int64_t wideHeight = std::int64_t{rect.bottom} - rect.top;
    // The rectangle must lie inside the source and, once moved to the point, inside the
    // destination. For example, with two 100×100 surfaces, source rectangle {10,10,50,60} is
    // 40×50. At point (60,60), 60+40 = 100 fits, but 60+50 = 110 exceeds the height, so the call
    // is refused.
    if (rect.left < 0 || rect.top < 0 || wideWidth <= 0 || wideHeight <= 0 ||
        rect.right > std::int64_t{from.Width} || rect.bottom > std::int64_t{from.Height} || x < 0 || y < 0 ||
        x + wideWidth > std::int64_t{to.Width} || y + wideHeight > std::int64_t{to.Height})
    {
        return InvalidCall;
    }
    const auto width = static_cast<std::int32_t>(wideWidth);
    const auto height = static_cast<std::int32_t>(wideHeight);
    Rect sourceUnits = rect;
    Rect destinationUnits{x, y, x + width, y + height};
    if (IsCompressed(from.Format))
    {
        // Whole blocks only.
        if (rect.left % 4 || rect.top % 4 || x % 4 || y % 4)
        {
            return InvalidCall;
        }
        // Turns a pixel rectangle into a block rectangle, rounding the right and bottom edges up
        // so that a part block is included. For example, {4,8,10,13} becomes {1,2,3,4}.
        auto blocks = [](Rect r) {
            return Rect{r.left / 4, r.top / 4, (r.right + 3) / 4, (r.bottom + 3) / 4};
        };
        sourceUnits = blocks(rect);
        destinationUnits = blocks(destinationUnits);
    }
    // Kept from copy to copy, so repeated uploads (a canvas's tiles every frame) allocate nothing.
    static thread_local std::vector<std::uint8_t> bytes;
    // ReadRect fills the reused buffer in the source's units, and WriteRect reads it back in the
    // destination's units. Both work in blocks for compressed formats.
    if (!source->ReadRect(sourceUnits, bytes) || !destination->WriteRect(destinationUnits, bytes.data()))
    {
        return InvalidCall;
    }
    return Ok;
}

// ---------------------------------------------------------------------------------------------
// Bindings and states

Result Device::SetTexture(std::uint32_t stage, BaseTexture* texture)
{
    AssertThread();
    // The counter counts every call, including those refused for a bad stage.
    ++counters_.textures;
    if (stage >= StageCount)
    {
        return InvalidCall;
    }
    // Rebind only stores the texture for the stage. The OpenGL binding is made later, in
    // ApplySamplers at the next draw.
    Rebind(textures_[stage], texture);
    return Ok;
}

Result Device::GetTexture(std::uint32_t stage, BaseTexture** texture)
{
    if (!texture || stage >= StageCount)
    {
        return InvalidCall;
    }
    *texture = textures_[stage];
    if (*texture)
    {
        (*texture)->AddRef();
    }
    return Ok;
}

Result Device::SetSamplerState(std::uint32_t sampler, std::uint32_t type, std::uint32_t value)
{
    AssertThread();
    ++counters_.samplerStates;
    // Type 0 is refused, so valid types run from 1 to SamplerStateCount - 1. Only a real change
    // marks the stage dirty, so setting the same value again costs no sampler lookup at the next
    // draw.
    if (sampler >= StageCount || type == 0 || type >= SamplerStateCount)
    {
        return InvalidCall;
    }
    if (samplerStates_[sampler][type] != value)
    {
        samplerStates_[sampler][type] = value;
        samplerDirty_[sampler] = true;
    }
    return Ok;
}

Result Device::GetSamplerState(std::uint32_t sampler, std::uint32_t type, std::uint32_t* value) const
{
    if (!value || sampler >= StageCount || type == 0 || type >= SamplerStateCount)
    {
        return InvalidCall;
    }
    *value = samplerStates_[sampler][type];
    return Ok;
}

Result Device::SetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t value)
{
    AssertThread();
    ++counters_.textureStageStates;
    // Unlike sampler states, type 0 is accepted here, and a value is stored whether or not it
    // changed.
    if (stage >= StageCount || type >= TextureStageStateCount)
    {
        return InvalidCall;
    }
    stageStates_[stage][type] = value;
    return Ok;
}

Result Device::GetTextureStageState(std::uint32_t stage, std::uint32_t type, std::uint32_t* value) const
{
    if (!value || stage >= StageCount || type >= TextureStageStateCount)
    {
        return InvalidCall;
    }
    *value = stageStates_[stage][type];
    return Ok;
}

Result Device::SetVertexShader(Shader* shader)
{
    AssertThread();
    ++counters_.shaders;
    // A null shader is accepted and clears the binding. A shader of the other stage is refused.
    if (shader && shader->GetStage() != Shader::Stage::Vertex)
    {
        return InvalidCall;
    }
    Rebind(vertexShader_, shader);
    return Ok;
}

Result Device::GetVertexShader(Shader** shader)
{
    if (!shader)
    {
        return InvalidCall;
    }
    *shader = vertexShader_;
    if (*shader)
    {
        (*shader)->AddRef();
    }
    return Ok;
}

Result Device::SetPixelShader(Shader* shader)
{
    AssertThread();
    ++counters_.shaders;
    if (shader && shader->GetStage() != Shader::Stage::Pixel)
    {
        return InvalidCall;
    }
    Rebind(pixelShader_, shader);
    return Ok;
}

Result Device::GetPixelShader(Shader** shader)
{
    if (!shader)
    {
        return InvalidCall;
    }
    *shader = pixelShader_;
    if (*shader)
    {
        (*shader)->AddRef();
    }
    return Ok;
}

namespace
{

// width is the number of values per register: 4 for integer vectors and 1 for booleans. The test
// count > total - start avoids the overflow that start + count could cause. For example, with 16
// registers, start 10 and count 7, 7 > 6 refuses the call.
template <typename T, typename Registers>
Result StoreRegisters(Registers& registers, std::uint32_t width, std::uint32_t start, const T* data,
                      std::uint32_t count)
{
    const std::size_t total = registers.size() / width;
    if (!data || start > total || count > total - start)
    {
        return InvalidCall;
    }
    std::copy_n(data, static_cast<std::size_t>(count) * width, registers.begin() + start * width);
    return Ok;
}

// Always reads four values per register, so it suits only the float blocks.
template <typename T, typename Registers>
Result LoadRegisters(const Registers& registers, std::uint32_t start, T* data, std::uint32_t count)
{
    const std::size_t total = registers.size() / 4;
    if (!data || start > total || count > total - start)
    {
        return InvalidCall;
    }
    std::copy_n(registers.begin() + start * 4, static_cast<std::size_t>(count) * 4, data);
    return Ok;
}

} // namespace

Result Device::SetVertexShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count)
{
    AssertThread();
    ++counters_.constants;
    // Float constants go through ConstantBlock::Store, which tracks the changed range. Integer and
    // boolean arrays have no such range; UploadConstants compares them whole.
    return vertexConstants_.Store(start, data, count);
}

Result Device::GetVertexShaderConstantF(std::uint32_t start, float* data, std::uint32_t count) const
{
    return LoadRegisters(vertexConstants_.registers, start, data, count);
}

Result Device::SetVertexShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count)
{
    AssertThread();
    ++counters_.constants;
    return StoreRegisters(vertexInts_, 4, start, data, count);
}

Result Device::SetVertexShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count)
{
    AssertThread();
    ++counters_.constants;
    return StoreRegisters(vertexBools_, 1, start, data, count);
}

Result Device::SetPixelShaderConstantF(std::uint32_t start, const float* data, std::uint32_t count)
{
    AssertThread();
    ++counters_.constants;
    return pixelConstants_.Store(start, data, count);
}

Result Device::GetPixelShaderConstantF(std::uint32_t start, float* data, std::uint32_t count) const
{
    return LoadRegisters(pixelConstants_.registers, start, data, count);
}

Result Device::SetPixelShaderConstantI(std::uint32_t start, const std::int32_t* data, std::uint32_t count)
{
    AssertThread();
    ++counters_.constants;
    return StoreRegisters(pixelInts_, 4, start, data, count);
}

Result Device::SetPixelShaderConstantB(std::uint32_t start, const std::int32_t* data, std::uint32_t count)
{
    AssertThread();
    ++counters_.constants;
    return StoreRegisters(pixelBools_, 1, start, data, count);
}

Result Device::SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                               std::uint32_t stride)
{
    AssertThread();
    ++counters_.streamSources;
    // Offset and stride are stored unchecked. The draws test reads against buffer sizes with
    // StreamsHold, and ApplyVertexInput points attributes with these values.
    if (stream >= StreamCount)
    {
        return InvalidCall;
    }
    Rebind(streams_[stream].buffer, buffer);
    streams_[stream].offset = offset;
    streams_[stream].stride = stride;
    return Ok;
}

Result Device::GetStreamSource(std::uint32_t stream, VertexBuffer** buffer, std::uint32_t* offset,
                               std::uint32_t* stride)
{
    if (stream >= StreamCount || !buffer || !offset || !stride)
    {
        return InvalidCall;
    }
    *buffer = streams_[stream].buffer;
    if (*buffer)
    {
        (*buffer)->AddRef();
    }
    *offset = streams_[stream].offset;
    *stride = streams_[stream].stride;
    return Ok;
}

Result Device::SetIndices(IndexBuffer* buffer)
{
    AssertThread();
    // A null buffer is accepted; DrawIndexedPrimitive then refuses to draw until indices are set
    // again.
    Rebind(indices_, buffer);
    return Ok;
}

Result Device::GetIndices(IndexBuffer** buffer)
{
    if (!buffer)
    {
        return InvalidCall;
    }
    *buffer = indices_;
    if (*buffer)
    {
        (*buffer)->AddRef();
    }
    return Ok;
}

Result Device::SetVertexDeclaration(VertexDeclaration* declaration)
{
    AssertThread();
    Rebind(declaration_, declaration);
    // An explicitly set declaration makes GetFVF report 0.
    fvf_ = 0;
    return Ok;
}

Result Device::GetVertexDeclaration(VertexDeclaration** declaration)
{
    if (!declaration)
    {
        return InvalidCall;
    }
    *declaration = declaration_;
    if (*declaration)
    {
        (*declaration)->AddRef();
    }
    return Ok;
}

Result Device::SetFVF(std::uint32_t fvf)
{
    AssertThread();
    // FVF 0 means no declaration at all, so draws are refused until one is set.
    if (fvf == 0)
    {
        Rebind<VertexDeclaration>(declaration_, nullptr);
        fvf_ = 0;
        return Ok;
    }
    VertexDeclaration* found = nullptr;
    // Each FVF is added at most once, since a new entry is made only when this search finds none.
    // A declaration is built once per FVF and reused afterwards.
    for (const auto& [known, declaration] : fvfDeclarations_)
    {
        if (known == fvf)
        {
            found = declaration;
        }
    }
    if (!found)
    {
        std::vector<VertexElement> elements = ElementsOfFvf(fvf);
        if (elements.empty())
        {
            return InvalidCall;
        }
        // Make expects the end marker, just as caller-supplied element arrays end with one.
        elements.push_back(DeclarationEnd);
        found = Adopt(VertexDeclaration::Make(*this, elements.data(), true));
        fvfDeclarations_.emplace_back(fvf, found);
    }
    Rebind(declaration_, found);
    fvf_ = fvf;
    return Ok;
}

Result Device::GetFVF(std::uint32_t* fvf) const
{
    if (!fvf)
    {
        return InvalidCall;
    }
    *fvf = fvf_;
    return Ok;
}

Result Device::SetTransform(std::uint32_t state, const Matrix* matrix)
{
    AssertThread();
    if (!matrix)
    {
        return InvalidCall;
    }
    // Transforms live in a small list keyed by state. Setting a known state replaces its matrix; a
    // new state is appended.
    for (auto& [known, stored] : transforms_)
    {
        if (known == state)
        {
            stored = *matrix;
            return Ok;
        }
    }
    transforms_.emplace_back(state, *matrix);
    return Ok;
}

Result Device::GetTransform(std::uint32_t state, Matrix* matrix) const
{
    if (!matrix)
    {
        return InvalidCall;
    }
    *matrix = Matrix{};
    for (const auto& [known, stored] : transforms_)
    {
        if (known == state)
        {
            *matrix = stored;
        }
    }
    return Ok;
}

Result Device::SetMaterial(const Material* material)
{
    if (!material)
    {
        return InvalidCall;
    }
    material_ = *material;
    return Ok;
}

Result Device::GetMaterial(Material* material) const
{
    if (!material)
    {
        return InvalidCall;
    }
    *material = material_;
    return Ok;
}

Result Device::SetLight(std::uint32_t index, const Light* light)
{
    if (!light)
    {
        return InvalidCall;
    }
    for (auto& [known, stored] : lights_)
    {
        if (known == index)
        {
            stored = *light;
            return Ok;
        }
    }
    lights_.emplace_back(index, *light);
    return Ok;
}

Result Device::GetLight(std::uint32_t index, Light* light) const
{
    if (!light)
    {
        return InvalidCall;
    }
    for (const auto& [known, stored] : lights_)
    {
        if (known == index)
        {
            *light = stored;
            return Ok;
        }
    }
    // Unlike GetTransform, asking for a light that was never set is a bad call.
    return InvalidCall;
}

Result Device::LightEnable(std::uint32_t index, bool enable)
{
    const bool known =
        std::any_of(lights_.begin(), lights_.end(), [index](const auto& l) { return l.first == index; });
    if (!known)
    {
        // Enabling a light never set gives it the default light first.
        lights_.emplace_back(index, Light{});
    }
    // Erasing first keeps a light in the enabled list at most once. Enabling it again moves it to
    // the end.
    std::erase(enabledLights_, index);
    if (enable)
    {
        enabledLights_.push_back(index);
    }
    return Ok;
}

Result Device::GetLightEnable(std::uint32_t index, bool* enable) const
{
    if (!enable)
    {
        return InvalidCall;
    }
    *enable = std::find(enabledLights_.begin(), enabledLights_.end(), index) != enabledLights_.end();
    return Ok;
}

Result Device::SetNPatchMode(float segments)
{
    // The value is only stored; nothing in the draw path reads it.
    nPatchSegments_ = segments;
    return Ok;
}

// ---------------------------------------------------------------------------------------------
// Draws

void Device::SetMirroredView(bool mirrored)
{
    // The stored states are invalidated only on a real change, which makes the next
    // ApplyRenderStates run and call glFrontFace again.
    if (mirrored != mirroredView_)
    {
        mirroredView_ = mirrored;
        appliedStatesValid_ = false;
    }
}

// Sets OpenGL's fixed-function state from the render states, viewport, scissor and bound targets.
// It needs a render target, and PrepareDraw calls it after BindTargets, so the target's row order
// is known. A byte comparison with the last applied snapshot skips all the work when nothing
// changed.
void Device::ApplyRenderStates()
{
    namespace RS = RenderState;
    const auto& rs = renderStates_;
    // Everything below follows from these: when none changed since the last draw, and nothing else
    // touched the OpenGL state they set, the context still holds it.
    const SurfaceDesc& target = renderTarget_->Desc();
    AppliedStates now;
    now.renderStates = rs;
    now.viewport = viewport_;
    now.scissor = scissor_;
    now.depthStencil = depthStencil_ != nullptr;
    now.targetWidth = target.Width;
    now.targetHeight = target.Height;
    now.rowsBottomFirst = renderTarget_->RowsBottomFirst();
    const bool same =
        appliedStatesValid_ && now.rowsBottomFirst == appliedStates_.rowsBottomFirst &&
        std::memcmp(&now.renderStates, &appliedStates_.renderStates, sizeof now.renderStates) == 0 &&
        std::memcmp(&now.viewport, &appliedStates_.viewport, sizeof now.viewport) == 0 &&
        std::memcmp(&now.scissor, &appliedStates_.scissor, sizeof now.scissor) == 0 &&
        now.depthStencil == appliedStates_.depthStencil && now.targetWidth == appliedStates_.targetWidth &&
        now.targetHeight == appliedStates_.targetHeight;
    if (same)
    {
        return;
    }
    appliedStates_ = now;
    appliedStatesValid_ = true;
    // The depth test needs both the state and a bound depth-stencil surface; with no surface it is
    // always off. The depth write mask below is set either way.
    if (rs[RS::ZEnable] && depthStencil_)
    {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunction(rs[RS::ZFunc]));
    }
    else
    {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs[RS::ZWriteEnable] ? GL_TRUE : GL_FALSE);
    glPolygonMode(GL_FRONT_AND_BACK, rs[RS::FillMode] == Fill::Point       ? GL_POINT
                                     : rs[RS::FillMode] == Fill::Wireframe ? GL_LINE
                                                                           : GL_FILL);
    // Rows are stored top first, which mirrors every picture vertically in OpenGL's terms: a triangle
    // that runs clockwise on the screen is counter-clockwise for OpenGL. So OpenGL's front faces are
    // the screen's clockwise ones; a mirrored view mirrors that once more. A target holding its rows
    // bottom first turns the window's y over (the upper-left origin), which also turns the faces and
    // the rule for pixel centres on an edge back as they are in a target stored top first.
    glFrontFace(mirroredView_ ? GL_CW : GL_CCW);
    // The clip origin is set only on profiles flagged for bottom-first targets, and it follows the
    // target just bound.
    if (Profile().bottomFirstTargets)
    {
        glClipControl(now.rowsBottomFirst ? GL_UPPER_LEFT : GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    }
    // Because OpenGL's front faces are the screen's clockwise ones, culling the engine's
    // counter-clockwise faces culls OpenGL's back faces. Any other value turns culling off.
    switch (rs[RS::CullMode])
    {
    case Cull::CounterClockwise:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    case Cull::Clockwise:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    default:
        glDisable(GL_CULL_FACE);
        break;
    }
    if (rs[RS::AlphaBlendEnable])
    {
        glEnable(GL_BLEND);
        const bool separate = rs[RS::SeparateAlphaBlendEnable] != 0;
        // Without separate alpha blending, the alpha channel uses the colour factors and
        // operation.
        glBlendFuncSeparate(BlendFactor(rs[RS::SrcBlend]), BlendFactor(rs[RS::DestBlend]),
                            BlendFactor(separate ? rs[RS::SrcBlendAlpha] : rs[RS::SrcBlend]),
                            BlendFactor(separate ? rs[RS::DestBlendAlpha] : rs[RS::DestBlend]));
        glBlendEquationSeparate(BlendEquation(rs[RS::BlendOp]),
                                BlendEquation(separate ? rs[RS::BlendOpAlpha] : rs[RS::BlendOp]));
        // The factor is packed as alpha, red, green and blue bytes from the top. For example,
        // 0x80FF0000 gives (1, 0, 0, about 0.502).
        const std::uint32_t factor = rs[RS::BlendFactor];
        glBlendColor(static_cast<float>((factor >> 16) & 0xFF) / 255.0f,
                     static_cast<float>((factor >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(factor & 0xFF) / 255.0f, static_cast<float>(factor >> 24) / 255.0f);
    }
    else
    {
        glDisable(GL_BLEND);
    }
    if (rs[RS::StencilEnable] && depthStencil_)
    {
        glEnable(GL_STENCIL_TEST);
        // Only the low 8 bits of the reference are used; the read mask is passed through whole.
        const auto reference = static_cast<GLint>(rs[RS::StencilRef] & 0xFF);
        const GLuint mask = rs[RS::StencilMask];
        glStencilFuncSeparate(GL_FRONT, CompareFunction(rs[RS::StencilFunc]), reference, mask);
        glStencilOpSeparate(GL_FRONT, StencilOp(rs[RS::StencilFail]), StencilOp(rs[RS::StencilZFail]),
                            StencilOp(rs[RS::StencilPass]));
        // The counter-clockwise operations of two-sided stencil belong to OpenGL's back faces.
        const bool twoSided = rs[RS::TwoSidedStencilMode] != 0;
        glStencilFuncSeparate(GL_BACK, CompareFunction(rs[twoSided ? RS::CcwStencilFunc : RS::StencilFunc]),
                              reference, mask);
        glStencilOpSeparate(GL_BACK, StencilOp(rs[twoSided ? RS::CcwStencilFail : RS::StencilFail]),
                            StencilOp(rs[twoSided ? RS::CcwStencilZFail : RS::StencilZFail]),
                            StencilOp(rs[twoSided ? RS::CcwStencilPass : RS::StencilPass]));
        // The stencil write mask applies to both faces.
        glStencilMask(rs[RS::StencilWriteMask]);
    }
    else
    {
        glDisable(GL_STENCIL_TEST);
    }
    // Bit 1 enables red, 2 green, 4 blue and 8 alpha. For example, 7 writes colour but leaves
    // alpha alone.
    const std::uint32_t write = rs[RS::ColorWriteEnable];
    glColorMask((write & 1) != 0, (write & 2) != 0, (write & 4) != 0, (write & 8) != 0);
    if (rs[RS::ScissorTestEnable])
    {
        // Clipped to the target first, so that edges far outside it cannot overflow the size.
        const SurfaceDesc& whole = renderTarget_->Desc();
        // For example, on an 800×600 target, scissor {-50,100,900,700} becomes {0,100,800,600}.
        // For a bottom-first target its OpenGL y is 600 - 600 = 0, and its size is 800×500.
        const std::int32_t left = std::clamp(scissor_.left, 0, static_cast<std::int32_t>(whole.Width));
        const std::int32_t top = std::clamp(scissor_.top, 0, static_cast<std::int32_t>(whole.Height));
        const std::int32_t right = std::clamp(scissor_.right, left, static_cast<std::int32_t>(whole.Width));
        const std::int32_t bottom = std::clamp(scissor_.bottom, top, static_cast<std::int32_t>(whole.Height));
        glEnable(GL_SCISSOR_TEST);
        glScissor(left, now.rowsBottomFirst ? static_cast<std::int32_t>(whole.Height) - bottom : top,
                  right - left, bottom - top);
    }
    else
    {
        glDisable(GL_SCISSOR_TEST);
    }
    // Both biases are floats stored as bits. A bias of 0.0001 becomes about 1677.7 OpenGL units,
    // and polygon offset stays off when both are zero.
    const float bias = FloatOf(rs[RS::DepthBias]);
    const float slope = FloatOf(rs[RS::SlopeScaleDepthBias]);
    if (bias != 0.0f || slope != 0.0f)
    {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // The engine's bias is in depth units; OpenGL's in steps of a 24-bit depth buffer.
        glPolygonOffset(slope, bias * 16777216.0f);
    }
    else
    {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    if (rs[RS::MultiSampleAntialias])
    {
        glEnable(GL_MULTISAMPLE);
    }
    else
    {
        glDisable(GL_MULTISAMPLE);
    }
    if (rs[RS::ClipPlaneEnable] != 0)
    {
        // The offset puts this key in its own range, apart from the plain render-state numbers
        // NoteUnappliedState uses.
        TraceOnce(0x10000 + RS::ClipPlaneEnable, "user clip planes are not applied");
    }
    // For a bottom-first target the viewport's top edge is flipped. With target height 600, Y 100
    // and height 200, OpenGL's y is 600 - 100 - 200 = 300. The 64-bit sum keeps large values from
    // wrapping.
    const auto viewportTop = static_cast<std::int64_t>(viewport_.Y);
    const std::int64_t viewportY =
        now.rowsBottomFirst ? std::int64_t{target.Height} - viewportTop - viewport_.Height : viewportTop;
    glViewport(static_cast<GLint>(viewport_.X), static_cast<GLint>(viewportY),
               static_cast<GLsizei>(viewport_.Width), static_cast<GLsizei>(viewport_.Height));
    glDepthRange(viewport_.MinZ, viewport_.MaxZ);
}

// Returns a sampler object for a stage's states. The key is the run of states starting at
// AddressU, as many as SamplerKey holds, so states outside that run do not tell samplers apart.
// Cached objects are found by a linear search; a miss builds and caches a new one.
std::uint32_t Device::SamplerFor(const std::array<std::uint32_t, SamplerStateCount>& s)
{
    SamplerKey key;
    std::copy_n(s.begin() + SamplerState::AddressU, key.size(), key.begin());
    for (const auto& [made, sampler] : samplerObjects_)
    {
        if (made == key)
        {
            return sampler;
        }
    }
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, AddressMode(s[SamplerState::AddressU], hasMirrorOnce_));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, AddressMode(s[SamplerState::AddressV], hasMirrorOnce_));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, AddressMode(s[SamplerState::AddressW], hasMirrorOnce_));
    const std::uint32_t border = s[SamplerState::BorderColor];
    // Border colours use the same alpha, red, green and blue byte order as the blend factor.
    const float color[4] = {
        static_cast<float>((border >> 16) & 0xFF) / 255.0f, static_cast<float>((border >> 8) & 0xFF) / 255.0f,
        static_cast<float>(border & 0xFF) / 255.0f, static_cast<float>(border >> 24) / 255.0f};
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, color);
    // Every filter value from Linear upward, Anisotropic included, counts as linear filtering.
    const bool magLinear = s[SamplerState::MagFilter] >= TextureFilter::Linear;
    const bool minLinear = s[SamplerState::MinFilter] >= TextureFilter::Linear;
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    GLint minFilter = minLinear ? GL_LINEAR : GL_NEAREST;
    // With any other mip filter value, such as None, the minifying filter keeps its non-mipmapped
    // form, so only the top level is sampled.
    switch (s[SamplerState::MipFilter])
    {
    case TextureFilter::Point:
        minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        break;
    case TextureFilter::Linear:
    case TextureFilter::Anisotropic:
        minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        break;
    default:
        break;
    }
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, FloatOf(s[SamplerState::MipMapLodBias]));
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, static_cast<float>(s[SamplerState::MaxMipLevel]));
    if (hasAnisotropy_)
    {
        const bool anisotropic = s[SamplerState::MinFilter] == TextureFilter::Anisotropic ||
                                 s[SamplerState::MagFilter] == TextureFilter::Anisotropic;
        // Anisotropy applies only when a filter is anisotropic, and then it is at least 1, so a
        // stored 0 cannot reach OpenGL.
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            anisotropic ? static_cast<float>(std::max(1u, s[SamplerState::MaxAnisotropy]))
                                        : 1.0f);
    }
    samplerObjects_.emplace_back(key, sampler);
    return sampler;
}

void Device::DeleteSamplerObjects()
{
    // Deleting a sampler object also unbinds it from any unit holding it, so callers must reset
    // their record of bound samplers.
    for (const auto& [key, sampler] : samplerObjects_)
    {
        glDeleteSamplers(1, &sampler);
    }
    samplerObjects_.clear();
}

// Binds each stage's texture and sampler object to the unit of the same number, as ProgramFor set
// the program's samplers. It keeps a record of each unit's target, texture and sampler, and issues
// calls only where that record differs.
void Device::ApplySamplers()
{
    // A unit is only touched when what it should hold differs from what the last draw bound there.
    // Other code binds and deletes textures on unit 0 only between draws and says so
    // (TextureBindingsTouched); every draw leaves unit 0 active, and so does a texture that makes its
    // mipmaps here, before the units are looked at.
    for (std::uint32_t stage = 0; stage < StageCount; ++stage)
    {
        if (BaseTexture* texture = textures_[stage])
        {
            // Told whether the stage samples mip levels, each bound texture does its own
            // preparation first. This happens before the units are inspected, because it may bind
            // on unit 0.
            texture->PrepareForDraw(samplerStates_[stage][SamplerState::MipFilter] != TextureFilter::None);
        }
    }
    // After ForgetAppliedState the record cannot be trusted, so every unit is treated as unknown
    // once and rebound.
    const bool known = unitsValid_;
    unitsValid_ = true;
    std::uint32_t active = 0;
    // Tracks the active unit locally. It starts at 0 because every draw leaves unit 0 active,
    // which spares redundant glActiveTexture calls.
    auto activate = [&active](std::uint32_t stage) {
        if (active != stage)
        {
            glActiveTexture(GL_TEXTURE0 + stage);
            active = stage;
        }
    };
    if (samplerObjects_.size() >= kMaxSamplerObjects)
    {
        // A caller that keeps making new sampler states (a bias that changes every frame) must not
        // grow the set without end: start it again. Deleting them unbinds them from their units.
        DeleteSamplerObjects();
        for (BoundUnit& unit : units_)
        {
            unit.sampler = 0;
        }
    }
    for (std::uint32_t stage = 0; stage < StageCount; ++stage)
    {
        BaseTexture* texture = textures_[stage];
        BoundUnit& unit = units_[stage];
        if (!known)
        {
            unit = {}; // target 0: unknown, so the stage is bound again
        }
        // An empty stage binds texture 0 on the 2D target, so a unit never keeps an old texture.
        const GLenum target = texture ? texture->GlTarget() : GL_TEXTURE_2D;
        const GLuint name = texture ? texture->GlTexture() : 0;
        if (unit.target != target || unit.texture != name)
        {
            activate(stage);
            glBindTexture(target, name);
            unit.target = target;
            unit.texture = name;
        }
        if (!texture)
        {
            continue;
        }
        // unit.sampler is 0 after a forget or after the cache was cleared, which forces a sampler
        // to be chosen even when the states did not change. glBindSampler takes the unit number,
        // so the active unit does not matter here.
        if (samplerDirty_[stage] || unit.sampler == 0)
        {
            samplerDirty_[stage] = false;
            const auto& states = samplerStates_[stage];
            if (states[SamplerState::SrgbTexture] != 0)
            {
                TraceOnce(0x20000 + SamplerState::SrgbTexture, "sRGB sampling is not applied");
            }
            const std::uint32_t sampler = SamplerFor(states);
            if (unit.sampler != sampler)
            {
                glBindSampler(stage, sampler);
                unit.sampler = sampler;
            }
        }
    }
    // Restores unit 0 as the active unit, as the code that binds textures between draws expects.
    activate(0);
}

// Points the vertex array's attribute locations at the bound streams, following the current
// declaration. It needs a declaration, which PrepareDraw checks. It also enables exactly the
// locations used and gives every other location a constant value.
void Device::ApplyVertexInput()
{
    // The vertex array keeps what earlier draws pointed its locations at; only locations whose buffer,
    // format, stride or offset differ are set again. Deleting a buffer (BuffersTouched) or a reset
    // forgets it all, since a new buffer may get a deleted one's name.
    const bool known = vertexInputValid_;
    vertexInputValid_ = true;
    if (!known)
    {
        glBindVertexArray(vertexArray_);
        boundAttributes_ = {};
        boundIndices_ = 0;
    }
    std::uint32_t enabled = 0;
    for (const VertexElement& element : declaration_->Elements())
    {
        // An element whose usage has no location is skipped and reported once.
        const int location = AttributeLocation(element.Usage, element.UsageIndex);
        if (location < 0)
        {
            // The key is 0x30000 plus usage × 256 plus index. For example, usage 5 with index 1
            // gives 0x30501.
            const std::uint32_t key = 0x30000 + element.Usage * 256u + element.UsageIndex;
            // The line is only written out once; checked first so that later draws build no text.
            if (std::find(traced_.begin(), traced_.end(), key) == traced_.end())
            {
                TraceOnce(key, "vertex element of usage " + std::to_string(element.Usage) + " index " +
                                   std::to_string(element.UsageIndex) + " has no attribute location");
            }
            continue;
        }
        const Stream& stream = streams_[element.Stream];
        // An element whose stream has no buffer stays disabled, so its location reads a constant
        // value.
        if (!stream.buffer)
        {
            continue;
        }
        // The buffer name is part of the comparison, so moving the same layout to another buffer
        // points the location again. The final offset is the stream's offset plus the element's.
        const BoundAttribute wanted{stream.buffer->GlBuffer(), element.Type, stream.stride,
                                    static_cast<std::uintptr_t>(stream.offset) + element.Offset};
        BoundAttribute& bound = boundAttributes_[static_cast<std::size_t>(location)];
        if (!known || !(bound == wanted))
        {
            const AttributeFormat format = AttributeFormatOf(element.Type);
            glBindBuffer(GL_ARRAY_BUFFER, wanted.buffer);
            glVertexAttribPointer(static_cast<GLuint>(location), format.size, format.type, format.normalized,
                                  static_cast<GLsizei>(wanted.stride),
                                  reinterpret_cast<const void*>(wanted.offset));
            bound = wanted;
        }
        // One bit per location collects the set this draw reads from arrays.
        enabled |= 1u << location;
    }
    // Locations read from arrays in this draw lose their current value.
    defaultedAttributes_ &= ~enabled;
    const std::uint32_t wasEnabled = enabledAttributes_; // the vertex array's own, kept across a forget
    // The loop runs when the enabled set changed, or when some location is neither enabled nor
    // already holding its constant. For example, going from locations 0 and 1 enabled to only 0
    // disables location 1 and gives it (0, 0, 0, 1).
    if (enabled != wasEnabled || (~enabled & ~defaultedAttributes_ & 0xFFFFu) != 0)
    {
        for (GLuint location = 0; location < 16; ++location)
        {
            const std::uint32_t bit = 1u << location;
            if ((enabled & bit) && !(wasEnabled & bit))
            {
                glEnableVertexAttribArray(location);
            }
            else if ((wasEnabled & bit) && !(enabled & bit))
            {
                glDisableVertexAttribArray(location);
            }
            if (!(enabled & bit) && !(defaultedAttributes_ & bit))
            {
                // Inputs the declaration lacks read (0, 0, 0, 1).
                glVertexAttrib4f(location, 0.0f, 0.0f, 0.0f, 1.0f);
                defaultedAttributes_ |= bit;
            }
        }
    }
    enabledAttributes_ = enabled;
    // The element array binding is part of the vertex array's state, so it is tracked with the
    // attributes and rebound after a forget.
    const std::uint32_t indices = indices_ ? indices_->GlBuffer() : 0;
    if (!known || boundIndices_ != indices)
    {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        boundIndices_ = indices;
    }
}

namespace
{

// Copies value into shadow and answers true when it differs from what the shadow held.
template <typename T> bool Changed(T& shadow, const T& value, bool known)
{
    // The comparison is byte by byte. When the shadow is not known, the value is always copied and
    // reported as changed, so the first upload after a forget sends everything.
    if (known && std::memcmp(&shadow, &value, sizeof(T)) == 0)
    {
        return false;
    }
    shadow = value;
    return true;
}

} // namespace

Result Device::ConstantBlock::Store(std::uint32_t first, const float* data, std::uint32_t count)
{
    // Registers run from 0 to 255. For example, first 250 with count 7 is refused because 7 > 6. A
    // count of 0 succeeds and marks nothing.
    if (!data || first > 256 || count > 256 - first)
    {
        return InvalidCall;
    }
    float* at = &registers[static_cast<std::size_t>(first) * 4];
    const std::size_t bytes = static_cast<std::size_t>(count) * 4 * sizeof(float);
    // Values the registers already hold change nothing: callers such as effects set all their
    // parameters before every draw.
    if (bytes != 0 && std::memcmp(at, data, bytes) != 0)
    {
        std::memcpy(at, data, bytes);
        Written(first, count);
    }
    return Ok;
}

// Grows the dirty range to span both the old and the new registers, gaps included. For example,
// dirty [0,4) followed by a write of 10..11 gives [0,12), and registers 4 to 9 are sent again.
void Device::ConstantBlock::Written(std::uint32_t first, std::uint32_t count)
{
    if (count == 0)
    {
        return;
    }
    const bool any = dirtyEnd > dirtyBegin;
    dirtyBegin = any ? std::min(dirtyBegin, first) : first;
    dirtyEnd = any ? std::max(dirtyEnd, first + count) : first + count;
}

// Writes the dirty range into the buffer, relying on the constant buffer staying bound to
// GL_UNIFORM_BUFFER since CreateDrawObjects. For example, pixel registers [2,5) go to byte 4096 +
// 32 as 48 bytes. The range is emptied before the send.
void Device::SendConstants(ConstantBlock& block, std::uint32_t bufferOffset)
{
    const std::size_t first = static_cast<std::size_t>(block.dirtyBegin) * 4;
    const std::size_t floats = static_cast<std::size_t>(block.dirtyEnd - block.dirtyBegin) * 4;
    block.dirtyBegin = 0;
    block.dirtyEnd = 0;
    glBufferSubData(GL_UNIFORM_BUFFER, static_cast<GLintptr>(bufferOffset + first * sizeof(float)),
                    static_cast<GLsizeiptr>(floats * sizeof(float)), &block.registers[first]);
    counters_.constantBytes += floats * sizeof(float);
}

void Device::UploadConstants(Program& program)
{
    // Only the registers that changed since the last draw go, as one range per stage; a draw after
    // which nothing changed sends none.
    if (vertexConstants_.dirtyEnd > vertexConstants_.dirtyBegin)
    {
        SendConstants(vertexConstants_, 0);
    }
    if (pixelConstants_.dirtyEnd > pixelConstants_.dirtyBegin)
    {
        SendConstants(pixelConstants_, kConstantBytes);
    }
    // A program keeps its uniforms' values between draws: send those that differ from the last ones.
    const bool known = program.uploaded;
    // After ForgetAppliedState, uploaded is false, so every uniform below is sent whatever its
    // shadow holds.
    program.uploaded = true;
    if (program.vertexInts >= 0 && Changed(program.vertexIntsValue, vertexInts_, known))
    {
        glUniform4iv(program.vertexInts, 16, vertexInts_.data());
    }
    if (program.vertexBools >= 0 && Changed(program.vertexBoolsValue, vertexBools_, known))
    {
        glUniform1iv(program.vertexBools, 16, vertexBools_.data());
    }
    if (program.pixelInts >= 0 && Changed(program.pixelIntsValue, pixelInts_, known))
    {
        glUniform4iv(program.pixelInts, 16, pixelInts_.data());
    }
    if (program.pixelBools >= 0 && Changed(program.pixelBoolsValue, pixelBools_, known))
    {
        glUniform1iv(program.pixelBools, 16, pixelBools_.data());
    }
    if (program.pixelOffset >= 0)
    {
        // This is the reciprocal of the viewport size, with each dimension at least 1 to avoid
        // dividing by zero. An 800-pixel width gives 0.00125.
        const std::array<float, 4> offset{1.0f / static_cast<float>(std::max(1u, viewport_.Width)),
                                          1.0f / static_cast<float>(std::max(1u, viewport_.Height)), 0.0f,
                                          0.0f};
        if (Changed(program.pixelOffsetValue, offset, known))
        {
            glUniform4fv(program.pixelOffset, 1, offset.data());
        }
    }
    if (program.transform >= 0)
    {
        // World × view × projection for row vectors; GLSL reads the rows as columns, so the program
        // multiplies the matrix by the position.
        Matrix parts[3];
        GetTransform(TransformState::World, &parts[0]);
        GetTransform(TransformState::View, &parts[1]);
        GetTransform(TransformState::Projection, &parts[2]);
        Matrix product = parts[0];
        // Each element of each product is summed in double and rounded to float once. Transforms
        // never set come in as default matrices from GetTransform.
        for (int part = 1; part < 3; ++part)
        {
            Matrix next;
            for (int r = 0; r < 4; ++r)
            {
                for (int c = 0; c < 4; ++c)
                {
                    double sum = 0.0;
                    for (int k = 0; k < 4; ++k)
                    {
                        sum += static_cast<double>(product.m[r][k]) * parts[part].m[k][c];
                    }
                    next.m[r][c] = static_cast<float>(sum);
                }
            }
            product = next;
        }
        if (Changed(program.transformValue, product, known))
        {
            // The matrix is passed untransposed, as the comment above requires.
            glUniformMatrix4fv(program.transform, 1, GL_FALSE, &product.m[0][0]);
        }
    }
    if (program.viewport >= 0)
    {
        // Width and height are at least 1 here, like the pixel offset. X and Y are sent as stored.
        const std::array<float, 4> rectangle{static_cast<float>(viewport_.X), static_cast<float>(viewport_.Y),
                                             static_cast<float>(std::max(1u, viewport_.Width)),
                                             static_cast<float>(std::max(1u, viewport_.Height))};
        if (Changed(program.viewportValue, rectangle, known))
        {
            glUniform4fv(program.viewport, 1, rectangle.data());
        }
    }
    if (program.textureFactor >= 0)
    {
        const std::uint32_t factor = renderStates_[RenderState::TextureFactor];
        // The shadow holds the packed value, so one 32-bit comparison decides the send. The
        // channels follow the same byte order as the blend factor.
        if (Changed(program.textureFactorValue, factor, known))
        {
            glUniform4f(program.textureFactor, static_cast<float>((factor >> 16) & 0xFF) / 255.0f,
                        static_cast<float>((factor >> 8) & 0xFF) / 255.0f,
                        static_cast<float>(factor & 0xFF) / 255.0f,
                        static_cast<float>(factor >> 24) / 255.0f);
        }
    }
    const bool alphaTest = renderStates_[RenderState::AlphaTestEnable] != 0;
    if (program.alphaFunction >= 0)
    {
        // Function 0 is sent whenever the alpha test is off, whatever AlphaFunc holds.
        const auto function = alphaTest ? static_cast<GLint>(renderStates_[RenderState::AlphaFunc]) : 0;
        if (Changed(program.alphaFunctionValue, function, known))
        {
            glUniform1i(program.alphaFunction, function);
        }
    }
    if (program.alphaReference >= 0)
    {
        // Only the low 8 bits are used, and they are sent as a float from 0 to 255, not
        // normalised.
        const std::uint32_t reference = renderStates_[RenderState::AlphaRef] & 0xFF;
        if (Changed(program.alphaReferenceValue, reference, known))
        {
            glUniform1f(program.alphaReference, static_cast<float>(reference));
        }
    }
}

void Device::SetTargetHolder(Surface::Holder holder)
{
    SetHolder(*renderTarget_, holder);
}

// Before a draw, moves the render target's picture to where the draw will write it. needsStorage
// is true when the draw needs the multisample storage, for antialiasing or for depth. Otherwise
// the picture is resolved once and the draw goes to single-sample storage. The Samples, Texture,
// Window and Resolved holders record where the current picture lives.
void Device::PrepareTargetFor(bool needsStorage)
{
    using Holder = Surface::Holder;
    const Holder holder = renderTarget_->PictureHolder();
    // A single-sample target has no sample storage to fill; only a draw with depth needs its
    // picture taken out of the window.
    if (renderTarget_->GlSamples() == 0)
    {
        // A single-sample back buffer: draws with depth go into its texture, with the depth buffer.
        if (needsStorage)
        {
            TakePictureFromWindow(*renderTarget_);
        }
        renderTarget_->SetUniformColour(false);
        return;
    }
    if (!needsStorage)
    {
        // The picture is resolved once (it would be for the present anyway) and drawn on single-sample:
        // the window layer over a 3D scene writes each pixel once, not once per sample. A back buffer
        // drawn where it is shown is resolved straight into its window.
        if (holder == Holder::Samples && DrawsInWindow(*renderTarget_))
        {
            ResolveIntoWindow(*renderTarget_);
        }
        else if (holder == Holder::Window)
        {
            renderTarget_->SetUniformColour(false);
        }
        else
        {
            renderTarget_->Resolve();
            SetTargetHolder(Holder::Texture);
        }
        return;
    }
    std::uint32_t colour = 0;
    // HoldsUniformColour also reports the colour, which the filling step below uses.
    if (holder == Holder::Window && !renderTarget_->HoldsUniformColour(colour))
    {
        TakePictureFromWindow(*renderTarget_);
    }
    // The holder is read again because TakePictureFromWindow may have just changed it.
    if (renderTarget_->PictureHolder() == Holder::Texture || renderTarget_->PictureHolder() == Holder::Window)
    {
        if (renderTarget_->HoldsUniformColour(colour))
        {
            // One colour: the samples take it in the framebuffer the draw binds next, with no switch of
            // framebuffer between (which a tiling rasteriser pays for with a flush).
            ++counters_.sampleFills;
            // This is counted here as well, so the counter matches a fill carried out by
            // FillSamples.
            samplesWaitForColour_ = true;
            samplesColour_ = colour;
        }
        else
        {
            FillSamples(*renderTarget_);
        }
    }
    // From here on, the sample storage is the only place that holds the picture.
    SetTargetHolder(Holder::Samples);
}

// Copies a target's single-sample picture into its multisample renderbuffer through
// copyFramebuffer_. A uniform colour is a clear; any other picture is drawn with the fill program.
// Scissor and colour mask are changed, so render states are marked touched. The target's holder
// becomes Resolved.
void Device::FillSamples(Surface& target)
{
    ++counters_.sampleFills;
    const auto width = static_cast<GLsizei>(target.Desc().Width);
    const auto height = static_cast<GLsizei>(target.Desc().Height);
    glBindFramebuffer(GL_FRAMEBUFFER, copyFramebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.GlRenderbuffer());
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    std::uint32_t colour = 0;
    if (target.HoldsUniformColour(colour))
    {
        SetClearColour(colour);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    else
    {
        if (!fillProgram_)
        {
            // One triangle over the whole target; each sample takes its pixel's texel as stored.
            const char* vertexSource =
                "#version 330 core\n"
                "void main()\n"
                "{\n"
                "    vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
                "    gl_Position = vec4(corner, 0.0, 1.0);\n"
                "}\n";
            const char* pixelSource = "#version 330 core\n"
                                      "uniform sampler2D picture;\n"
                                      "out vec4 colour;\n"
                                      "void main()\n"
                                      "{\n"
                                      "    colour = texelFetch(picture, ivec2(gl_FragCoord.xy), 0);\n"
                                      "}\n";
            const GLuint vertex = Shader::CompileGl(GL_VERTEX_SHADER, vertexSource);
            const GLuint pixel = Shader::CompileGl(GL_FRAGMENT_SHADER, pixelSource);
            fillProgram_ = glCreateProgram();
            glAttachShader(fillProgram_, vertex);
            glAttachShader(fillProgram_, pixel);
            glLinkProgram(fillProgram_);
            // The linked program keeps the compiled code, so the shader objects can be deleted
            // right away.
            glDeleteShader(vertex);
            glDeleteShader(pixel);
            glUseProgram(fillProgram_);
            glUniform1i(glGetUniformLocation(fillProgram_, "picture"), 0);
            // This vertex array stays empty, because positions come from gl_VertexID. A draw still
            // needs one bound.
            glGenVertexArrays(1, &fillVertexArray_);
        }
        glViewport(0, 0, width, height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_MULTISAMPLE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glUseProgram(fillProgram_);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, target.GlTexture());
        glBindSampler(0, 0);
        glBindVertexArray(fillVertexArray_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        // The draw path sets again what this changed: program, states, unit 0, vertex array.
        ForgetAppliedState();
    }
    // Detaching leaves copyFramebuffer_ without the target's renderbuffer once the fill is done.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    RenderStatesTouched();
    // This makes the draw path bind its own framebuffer again, since copyFramebuffer_ is now
    // bound.
    targetsDirty_ = true;
    target.SetPictureHolder(Surface::Holder::Resolved);
}

// Runs before every draw in a fixed order: count and validate, settle the target's storage, bind
// targets, carry out any waiting depth clear, then choose shaders and program and set uniforms,
// render states, samplers and vertex input. UploadConstants must follow glUseProgram, because
// glUniform calls act on the program in use. A lost device returns False, which the draw calls
// treat as a skipped draw.
Result Device::PrepareDraw(std::uint32_t type, std::uint32_t primitiveCount, std::uint32_t& mode,
                           std::uint32_t& vertexCount)
{
    AssertThread();
    ++counters_.drawCalls;
    // This counter, like the draw count, also counts draws refused below.
    counters_.blendedDrawCalls += renderStates_[RenderState::AlphaBlendEnable] != 0 ? 1 : 0;
    GLenum glMode = GL_TRIANGLES;
    vertexCount = VertexCountOf(type, primitiveCount, glMode);
    mode = glMode;
    // Outside a scene, without a declaration, or with an unknown primitive type, the draw is
    // refused. A list type with count 0 also gives 0 vertices, but a strip or fan with count 0
    // gives 2 and passes.
    if (!inScene_ || !declaration_ || vertexCount == 0)
    {
        return InvalidCall;
    }
    if (IsLost())
    {
        return False;
    }
    namespace RS = RenderState;
    const bool usesDepth =
        depthStencil_ && (renderStates_[RS::ZEnable] != 0 || renderStates_[RS::StencilEnable] != 0);
    // A multisampled target needs its samples for antialiasing or depth. A single-sample back
    // buffer needs storage only for depth.
    if (renderTarget_ && renderTarget_->GlSamples() > 0)
    {
        PrepareTargetFor(renderStates_[RS::MultiSampleAntialias] != 0 || usesDepth);
    }
    else if (renderTarget_ && renderTarget_->IsBackBuffer())
    {
        PrepareTargetFor(usesDepth);
    }
    if (!BindTargets(usesDepth))
    {
        return InvalidCall;
    }
    // A waiting depth clear the draw's framebuffer could not take is carried out in one of its own.
    if (usesDepth && depthStencil_->WaitingClear().flags != 0)
    {
        ClearWaitingDepth(*depthStencil_);
        if (!BindTargets())
        {
            return InvalidCall;
        }
    }
    Shader* vertexShader = nullptr;
    Shader* pixelShader = nullptr;
    const Result chosen = ChooseShaders(vertexShader, pixelShader);
    if (Failed(chosen))
    {
        return chosen;
    }
    Program* program =
        ProgramFor(vertexShader, pixelShader, nullptr, renderStates_[RenderState::AlphaTestEnable] != 0);
    if (!program)
    {
        return InvalidCall;
    }
    // ProgramFor may already have bound a freshly linked program, so the recorded program is
    // compared before binding.
    if (usedProgram_ != program->program)
    {
        glUseProgram(program->program);
        usedProgram_ = program->program;
    }
    UploadConstants(*program);
    ApplyRenderStates();
    ApplySamplers();
    ApplyVertexInput();
    return Ok;
}

Result Device::DrawPrimitive(std::uint32_t type, std::uint32_t startVertex, std::uint32_t primitiveCount)
{
    std::uint32_t mode = 0;
    std::uint32_t vertexCount = 0;
    const Result prepared = PrepareDraw(type, primitiveCount, mode, vertexCount);
    if (prepared != Ok)
    {
        // A result that is not Ok but not a failure either skips the draw and reports success.
        return Failed(prepared) ? prepared : Ok;
    }
    // The vertex range is checked against the stream buffers before OpenGL reads it.
    if (!StreamsHold(startVertex, vertexCount))
    {
        Trace("a draw reads vertices past the end of a vertex buffer: refused");
        return InvalidCall;
    }
    glDrawArrays(mode, static_cast<GLint>(startVertex), static_cast<GLsizei>(vertexCount));
    return Ok;
}

Result Device::DrawIndexedPrimitive(std::uint32_t type, std::int32_t baseVertex, std::uint32_t minIndex,
                                    std::uint32_t vertices, std::uint32_t startIndex,
                                    std::uint32_t primitiveCount)
{
    if (!indices_)
    {
        // Counted like PrepareDraw would count it, so refused indexed draws still appear in the
        // totals.
        ++counters_.drawCalls;
        return InvalidCall;
    }
    std::uint32_t mode = 0;
    std::uint32_t vertexCount = 0;
    const Result prepared = PrepareDraw(type, primitiveCount, mode, vertexCount);
    if (prepared != Ok)
    {
        return Failed(prepared) ? prepared : Ok;
    }
    const bool wide = indices_->IndexFormat() == Format::Index32;
    // The offset is in bytes. For example, startIndex 100 with 16-bit indices gives 200, and 300
    // indices then end at byte 800, which must not pass the buffer's size.
    const std::uintptr_t offset = static_cast<std::uintptr_t>(startIndex) * (wide ? 4 : 2);
    if (offset + static_cast<std::uintptr_t>(vertexCount) * (wide ? 4 : 2) > indices_->Size())
    {
        Trace("an indexed draw reads past the end of its index buffer: refused");
        return InvalidCall;
    }
    // The range checked starts at baseVertex + minIndex and covers vertices entries. The 64-bit
    // sum keeps a negative base vertex from wrapping.
    if (!StreamsHold(static_cast<std::int64_t>(baseVertex) + minIndex, vertices))
    {
        Trace("an indexed draw's vertex range runs past the end of a vertex buffer: refused");
        return InvalidCall;
    }
    // The offset is passed as a pointer into the element array buffer that ApplyVertexInput bound.
    // baseVertex is added to each index as it is read.
    glDrawElementsBaseVertex(mode, static_cast<GLsizei>(vertexCount),
                             wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(offset), baseVertex);
    return Ok;
}

} // namespace Platform::Gfx
