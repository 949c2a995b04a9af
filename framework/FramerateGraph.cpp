/*
 * Draws a scrolling frame-time graph as a textured quad in the bottom-left corner of the back
 * buffer. CreateDeviceObjects makes a width x height 16-bit texture, a four-vertex quad and a
 * vertex program. AddFrame rewrites one texture column per call and advances a ring position. Draw
 * binds everything and shifts the texture coordinates by that ring position, so the newest column
 * sits at the right edge. Any creation failure releases every device object together, and AddFrame
 * and Draw return early when their objects are missing, so a graph whose creation failed draws
 * nothing.
 */
#include "framework/FramerateGraph.h"

#include "engine/DeviceStateMgr.h"
#include "engine/EngineController.h"
#include "foundation/Debug.h"
#include "platform/gfx/Constants.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Shader.h"
#include "platform/gfx/Surface.h"
#include "platform/gfx/SwapChain.h"
#include "platform/gfx/Texture.h"
#include "platform/gfx/VertexDeclaration.h"

#include <cmath>
#include <cstring>

namespace GameLib
{

using namespace Platform::Gfx;

namespace
{

// Back-buffer pixels to clip space with c1 = (2 / width, -2 / height, 0, 1); the texture coordinates
// shifted by c0.xy (the ring position), the wrap addressing scrolling the strip.
constexpr const char* kGraphVertexProgram = R"(
layout(location = 0) in vec4 Position;
layout(location = 8) in vec4 TexCoord0;
layout(std140) uniform VertexConstants { vec4 c[256]; };
void main()
{
    gl_Position = Position * c[1] + vec4(-1.0, 1.0, 0.0, 0.0);
    StageTexCoord0 = vec4(TexCoord0.xy + c[0].xy, 0.0, 1.0);
}
)";

// One vertex of the graph quad: a back-buffer pixel position with z fixed at 0.5, then one texture
// coordinate pair, matching kGraphFvf and the stream stride set in Draw.
struct GraphVertex
{
    float x, y, z, u, v;
};
static_assert(sizeof(GraphVertex) == 20);

// Position plus one texture coordinate set, in the field order of GraphVertex.
constexpr std::uint32_t kGraphFvf = Fvf::Xyz | (1u << Fvf::TexCountShift);

} // namespace

// A null engine falls back to the global engine controller.
CFramerateGraph::CFramerateGraph(Qen::CEngineController* engine)
    : m_engine(engine != nullptr ? engine : Qen::CEngineController::GetEngine())
{}

CFramerateGraph::~CFramerateGraph()
{
    ReleaseDeviceObjects();
}

void CFramerateGraph::CreateDeviceObjects(std::int32_t width, std::int32_t height)
{
    Device* device = m_engine->GetDevice();
    Caps caps;
    device->GetDeviceCaps(&caps);
    // Without dynamic texture support nothing is created and the sizes stay as they were, so
    // AddFrame and Draw keep returning early.
    if ((caps.Caps2 & Caps2Bit::DynamicTextures) == 0)
    {
        return;
    }
    m_width = width;
    m_height = height;
    SwapChain* swapChain = nullptr;
    Surface* backBuffer = nullptr;
    // The back-buffer size sets the clip-space scale in Draw and places the quad on the bottom
    // edge; if either query fails the previous values are kept.
    if (Succeeded(device->GetSwapChain(0, &swapChain)) &&
        Succeeded(swapChain->GetBackBuffer(0, BackBufferTypeMono, &backBuffer)))
    {
        SurfaceDesc desc;
        backBuffer->GetDesc(&desc);
        m_backBufferWidth = static_cast<std::int32_t>(desc.Width);
        m_backBufferHeight = static_cast<std::int32_t>(desc.Height);
    }
    // Each object is released whether or not the queries succeeded, since each pointer is only set
    // when its call hands one back.
    if (backBuffer != nullptr)
    {
        backBuffer->Release();
    }
    if (swapChain != nullptr)
    {
        swapChain->Release();
    }
    // A new texture starts writing at column 0.
    m_column = 0;

    BaseLib::CResourcePtr<Qen::CTexture> made;
    // A4R4G4B4 takes two bytes per texel, which is why each cleared row below is width * 2 bytes.
    m_engine->GetTextureFactory()->CreateTexture(made, width, height, 1, Usage::Dynamic, Format::A4R4G4B4,
                                                 Pool::Default, nullptr, nullptr, nullptr, "");
    m_texture = made;
    auto* texture = m_texture ? static_cast<Texture*>(m_texture->GetTexture()) : nullptr;
    LockedRect locked;
    if (texture == nullptr || Failed(texture->LockRect(0, &locked, nullptr, 0)))
    {
        BaseLib::DebugOutput("CFramerateGraph: could not make its %d x %d texture; the graph does not draw\n",
                             width, height);
        ReleaseDeviceObjects();
        return;
    }
    // Columns not written yet draw nothing.
    for (std::int32_t y = 0; y < height; ++y)
    {
        // Rows are reached through Pitch because a locked row may be longer than width * 2 bytes;
        // zeroed texels also have zero alpha, which the blending in Draw turns into no visible
        // change.
        std::memset(static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::ptrdiff_t>(y) * locked.Pitch,
                    0, static_cast<std::size_t>(width) * 2);
    }
    texture->UnlockRect(0);

    const auto w = static_cast<float>(width);
    const auto b = static_cast<float>(m_backBufferHeight);
    const auto h = static_cast<float>(height);
    // The quad spans x 0..width and rises height pixels from the back-buffer bottom, with v = 0 at
    // the bottom, so texture row 0 lands on the bottom edge and longer bars reach higher. Example:
    // a back buffer 768 high and height 64 give y from 768 up to 704.
    const GraphVertex vertices[4] = {
        {0.0f, b, 0.5f, 0.0f, 0.0f},
        {w, b, 0.5f, 1.0f, 0.0f},
        {w, b - h, 0.5f, 1.0f, 1.0f},
        {0.0f, b - h, 0.5f, 0.0f, 1.0f},
    };
    m_engine->GetVertexBufferFactory()->GetVertexBuffer(m_vertexBuffer, sizeof vertices, Usage::WriteOnly, {},
                                                        "CFramerateGraph-Vertices");
    // A nonzero result from SetData counts as failure.
    if (!m_vertexBuffer || m_vertexBuffer->SetData(vertices) != 0)
    {
        BaseLib::DebugOutput("CFramerateGraph: could not fill its vertex buffer; the graph does not draw\n");
        ReleaseDeviceObjects();
        return;
    }

    // A shader left from an earlier call is released before a new one takes its place.
    if (m_vertexShader != nullptr)
    {
        m_vertexShader->Release();
        m_vertexShader = nullptr;
    }
    std::string log;
    // On failure the device's log text is traced and everything is released, so Draw finds no
    // shader and returns.
    if (Failed(device->CreateVertexShader(kGraphVertexProgram, &m_vertexShader, &log)))
    {
        BaseLib::DebugOutput("CFramerateGraph: vertex program: %s\n", log.c_str());
        m_vertexShader = nullptr;
        ReleaseDeviceObjects();
    }
}

// Leaves every object empty so the null checks in AddFrame and Draw skip them; a second call finds
// nothing left to release.
void CFramerateGraph::ReleaseDeviceObjects()
{
    m_texture.Clear();
    m_vertexBuffer.Clear();
    if (m_vertexShader != nullptr)
    {
        m_vertexShader->Release();
        m_vertexShader = nullptr;
    }
}

void CFramerateGraph::AddFrame(float seconds)
{
    auto* texture = m_texture ? static_cast<Texture*>(m_texture->GetTexture()) : nullptr;
    if (texture == nullptr)
    {
        return;
    }
    // The texture's full height stands for 0.1 s. Example: height 64 gives 640 rows per second, so
    // a 1/60 s frame yields a bar of 10 rows (10.67 truncated), and any frame of 0.1 s or more
    // fills the column.
    const double rowsPerSecond = m_height / 0.1;
    const auto bar = static_cast<std::int32_t>(rowsPerSecond * seconds);
    // Only the column being replaced is locked, so pBits points at its first row and each further
    // row is one Pitch on.
    const Rect column{m_column, 0, m_column + 1, m_height};
    LockedRect locked;
    if (Failed(texture->LockRect(0, &locked, &column, 0)))
    {
        return;
    }
    const auto texel = [&](std::int32_t row) -> std::uint16_t& {
        return *reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(locked.pBits) +
                                                 static_cast<std::ptrdiff_t>(row) * locked.Pitch);
    };
    // Rows below bar take the bar colour and the rest the background, overwriting what this column
    // held one lap ago.
    for (std::int32_t y = 0; y < m_height; ++y)
    {
        texel(y) = y < bar ? kBar : kBackground;
    }
    // Grid rows every 0.01 s, t kept as a 32-bit float as it grows: eleven rows, the last just under the top.
    for (float t = 0.0f; t < 0.1; t = static_cast<float>(t + 0.01))
    {
        const auto row = static_cast<std::int32_t>(rowsPerSecond * t);
        // Grid marks go only over background, so a bar hides the lines it passes.
        if (row >= 0 && row < m_height && texel(row) != kBar)
        {
            texel(row) = kGrid;
        }
    }
    texture->UnlockRect(0);
    // The ring position wraps after width columns.
    m_column = (m_column + 1) % m_width;
}

void CFramerateGraph::Draw()
{
    auto* texture = m_texture ? m_texture->GetTexture() : nullptr;
    VertexBuffer* buffer = m_vertexBuffer ? m_vertexBuffer->GetBuffer() : nullptr;
    if (texture == nullptr || buffer == nullptr || m_vertexShader == nullptr)
    {
        return;
    }
    Device* device = m_engine->GetDevice();
    Qen::CDeviceStateMgr* states = m_engine->GetStateManager();
    states->SetVertexShader(m_vertexShader);
    // Set explicitly: when no canvas drew before, an effect pass may have left a pixel program bound.
    states->SetPixelShader(nullptr);
    states->SetFVF(kGraphFvf);
    states->SetStreamSource(0, buffer, 0, sizeof(GraphVertex));
    // The quad is drawn without indices; the device is unbound directly and the manager's cached
    // value set to match, so the two agree for later callers.
    if (states->CachedIndexBuffer() != nullptr)
    {
        device->SetIndices(nullptr);
        states->CachedIndexBuffer() = nullptr;
    }
    states->SetTexture(0, texture);

    // Shifting u by column / width makes the left edge sample the next column to be written, the
    // oldest, while wrap addressing brings the newest column, the one just before it, to the right
    // edge. Example: width 100 and column 30 give c0.x = 0.3.
    const float c0[4] = {
        static_cast<float>(std::fmod(static_cast<double>(m_column) / static_cast<double>(m_width), 1.0)),
        0.0f, 0.0f, 0.0f};
    // With the program's offset this maps x = 0 to -1 and y = back-buffer height to -b * 2 / b + 1
    // = -1, the bottom edge.
    const float c1[4] = {static_cast<float>(2.0 / m_backBufferWidth),
                         static_cast<float>(-2.0 / m_backBufferHeight), 0.0f, 1.0f};
    states->SetVertexShaderConstantF(0, c0, 1);
    states->SetVertexShaderConstantF(1, c1, 1);

    states->SetRenderState(RenderState::ZEnable, 0);
    states->SetRenderState(RenderState::CullMode, Cull::None);
    states->SetTextureStageState(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    states->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    states->SetTextureStageState(1, TextureStageState::ColorOp, TextureOp::Disable);
    states->SetTextureStageState(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
    states->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Texture);
    states->SetTextureStageState(1, TextureStageState::AlphaOp, TextureOp::Disable);
    states->SetRenderState(RenderState::ClipPlaneEnable, 0);
    states->SetRenderState(RenderState::AlphaTestEnable, 0);
    // Result = texel colour × texel alpha + scene × (1 − texel alpha).
    states->SetRenderState(RenderState::AlphaBlendEnable, 1);
    states->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    states->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    states->SetSamplerState(0, SamplerState::AddressU, TextureAddress::Wrap);
    // A fan of two triangles covers the four quad vertices.
    device->DrawPrimitive(PrimitiveType::TriangleFan, 0, 2);
}

} // namespace GameLib
