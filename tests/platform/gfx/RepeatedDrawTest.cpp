// Draws one after another: what changes between two draws must reach the second, whether it was set
// through the device, changed back, or disturbed by a clear, an upload or a reset in between.

#include "tests/platform/gfx/DrawFixture.h"

namespace GfxTesting
{
namespace
{

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;

// The sum of two registers far apart, so that a change to one must not lose the other.
constexpr const char* kRegisterPixelProgram = R"(
layout(std140) uniform PixelConstants { vec4 c[256]; };
in vec4 vColor;
in vec2 vTexCoord;
void main()
{
    FragmentColor = c[0] + c[200];
}
)";

// Integer register 0 as a colour of 0 .. 255.
constexpr const char* kIntegerPixelProgram = R"(
in vec4 vColor;
in vec2 vTexCoord;
void main()
{
    FragmentColor = vec4(PixelIntConstants[0]) / 255.0;
}
)";

class RepeatedDrawTest : public DrawFixture
{
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        std::string log;
        ASSERT_EQ(Ok, device->CreatePixelShader(kRegisterPixelProgram, &registerProgram, &log)) << log;
        for (Shader*& program : integerPrograms)
        {
            ASSERT_EQ(Ok, device->CreatePixelShader(kIntegerPixelProgram, &program, &log)) << log;
        }
    }

    void TearDown() override
    {
        for (Shader* program : {registerProgram, integerPrograms[0], integerPrograms[1]})
        {
            if (program)
            {
                program->Release();
            }
        }
        DrawFixture::TearDown();
    }

    // Draws the whole 2 × 2 target with the program and answers its top-left pixel.
    std::uint32_t DrawAll(Shader* program, std::uint32_t color = kWhite)
    {
        EXPECT_EQ(Ok, DrawQuad(-0.5f, -0.5f, 1.5f, 1.5f, 0.5f, color, program));
        return Pixels(target)[0];
    }

    void SetRegister(std::uint32_t index, std::uint32_t argb)
    {
        const float value[4] = {
            static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f};
        ASSERT_EQ(Ok, device->SetPixelShaderConstantF(index, value, 1));
    }

    void SetInteger(std::uint32_t argb)
    {
        const std::int32_t value[4] = {
            static_cast<std::int32_t>((argb >> 16) & 0xFF), static_cast<std::int32_t>((argb >> 8) & 0xFF),
            static_cast<std::int32_t>(argb & 0xFF), static_cast<std::int32_t>(argb >> 24)};
        ASSERT_EQ(Ok, device->SetPixelShaderConstantI(0, value, 1));
    }

    Shader* registerProgram = nullptr;
    Shader* integerPrograms[2] = {};
};

TEST_F(RepeatedDrawTest, ConstantsChangedBetweenDrawsReachTheNextDraw)
{
    UseTarget(2, 2, kBlack);
    struct Step
    {
        std::uint32_t index;
        std::uint32_t value;
        std::uint32_t expected;
    };
    const Step registerSteps[] = {
        {0, kRed, kRed}, {200, kBlue, 0xFFFF00FFu}, // the high register joins the low one
        {0, 0, kBlue},                              // the low one goes, the high one stays
        {200, 0, 0},     {200, kGreen, kGreen},     // back to a value the buffer held before
    };
    for (const Step& step : registerSteps)
    {
        SetRegister(step.index, step.value);
        EXPECT_EQ(step.expected, DrawAll(registerProgram))
            << "register " << step.index << std::hex << " = " << step.value;
    }

    // Two programs read the same integer register: each must see its latest value, whichever program
    // drew last with an older one.
    const struct
    {
        std::uint32_t value;
        int program;
    } integerSteps[] = {{kRed, 0}, {kRed, 1}, {kGreen, 1}, {kGreen, 0}, {kRed, 0}, {kRed, 1}};
    for (const auto& step : integerSteps)
    {
        SetInteger(step.value);
        EXPECT_EQ(step.value, DrawAll(integerPrograms[step.program]))
            << "program " << step.program << std::hex << " value " << step.value;
    }
}

TEST_F(RepeatedDrawTest, DrawsSendOnlyTheConstantRegistersThatChanged)
{
    UseTarget(2, 2, kBlack);
    SetRegister(0, kRed);
    SetRegister(200, 0);
    EXPECT_EQ(kRed, DrawAll(registerProgram));
    const std::uint64_t& sent = device->Counters().constantBytes;
    struct Step
    {
        const char* what;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> writes; // register, colour
        std::uint64_t bytes;                                         // vertex and pixel constants
        std::uint32_t expected;
    };
    const Step steps[] = {
        {"nothing written", {}, 0, kRed},
        {"the same value again", {{0, kRed}}, 0, kRed},
        {"one register", {{200, kBlue}}, 16, 0xFFFF00FFu},
        {"both ends, the middle unwritten", {{0, kGreen}, {200, kGreen}}, 201 * 16, kGreen},
        {"both ends, one of them unchanged", {{0, kGreen}, {200, kRed}}, 16, 0xFFFFFF00u},
        {"a register no program reads", {{100, kWhite}}, 16, 0xFFFFFF00u},
    };
    for (const Step& step : steps)
    {
        for (const auto& [index, value] : step.writes)
        {
            SetRegister(index, value);
        }
        const std::uint64_t before = sent;
        EXPECT_EQ(step.expected, DrawAll(registerProgram)) << step.what;
        EXPECT_EQ(step.bytes, sent - before) << step.what;
    }
    // Another program over unchanged registers sends none either.
    const std::uint64_t before = sent;
    EXPECT_EQ(kWhite, DrawAll(colourProgram));
    EXPECT_EQ(0u, sent - before);
}

TEST_F(RepeatedDrawTest, StatesToggledBackAndForthAndClearsBetweenDraws)
{
    UseTarget(2, 2, kBlack);
    // Red only, then the same draw after a clear, which writes every channel itself.
    device->SetRenderState(RenderState::ColorWriteEnable, 1);
    EXPECT_EQ(kRed, DrawAll(colourProgram));
    ASSERT_EQ(Ok, device->Clear(0, nullptr, ClearFlag::Target, kBlack, 1.0f, 0));
    EXPECT_EQ(kRed, DrawAll(colourProgram));
    device->SetRenderState(RenderState::ColorWriteEnable, 0xF);
    EXPECT_EQ(kWhite, DrawAll(colourProgram));

    // Blending on, off and on again over blue.
    const struct
    {
        std::uint32_t blend;
        std::uint32_t expected;
    } blendSteps[] = {{1, 0xBF80007Fu}, {0, 0x80FF0000u}, {1, 0xBF80007Fu}};
    device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    for (const auto& step : blendSteps)
    {
        ASSERT_EQ(Ok, device->Clear(0, nullptr, ClearFlag::Target, kBlue, 1.0f, 0));
        device->SetRenderState(RenderState::AlphaBlendEnable, step.blend);
        const std::uint32_t got = DrawAll(colourProgram, 0x80FF0000u);
        EXPECT_TRUE(NearColor(step.expected, got)) << "blend " << step.blend << std::hex << ": " << got;
    }
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);

    // The alpha test on, off and on again with one program (a draw without the test links the program
    // without it): alpha 0x80 fails "greater than 0x80" only while the test is on.
    device->SetRenderState(RenderState::AlphaFunc, Compare::Greater);
    device->SetRenderState(RenderState::AlphaRef, 0x80);
    for (const std::uint32_t test : {1u, 0u, 1u, 0u})
    {
        ASSERT_EQ(Ok, device->Clear(0, nullptr, ClearFlag::Target, kBlue, 1.0f, 0));
        device->SetRenderState(RenderState::AlphaTestEnable, test);
        EXPECT_EQ(test ? kBlue : 0x80FF0000u, DrawAll(colourProgram, 0x80FF0000u)) << "alpha test " << test;
    }
    device->SetRenderState(RenderState::AlphaTestEnable, 0);

    // The scissor test holds for a second draw after a clear, which scissors by itself and stops.
    const Rect scissor{1, 1, 2, 2};
    device->SetScissorRect(&scissor);
    device->SetRenderState(RenderState::ScissorTestEnable, 1);
    for (int pass = 0; pass < 2; ++pass)
    {
        device->SetRenderState(RenderState::ScissorTestEnable, 0);
        ASSERT_EQ(Ok, device->Clear(0, nullptr, ClearFlag::Target, kBlack, 1.0f, 0));
        device->SetRenderState(RenderState::ScissorTestEnable, 1);
        DrawAll(colourProgram, kGreen);
        EXPECT_EQ((std::vector<std::uint32_t>{kBlack, kBlack, kBlack, kGreen}), Pixels(target)) << pass;
    }
    EXPECT_EQ(Ok, SaveSurfaceToPng(target, OutputPath("repeated-draws-scissor.png")));
    device->SetRenderState(RenderState::ScissorTestEnable, 0);
}

TEST_F(RepeatedDrawTest, TextureStagesFollowUploadsAndDeletedTextures)
{
    UseTarget(2, 2, kBlack);
    Texture* red = MakeTexture(1, 1, {kRed});
    device->SetTexture(0, red);
    EXPECT_EQ(kRed, DrawAll(textureProgram));
    // Filling another texture binds it for the upload; the stage must still read its own.
    Texture* green = MakeTexture(1, 1, {kGreen});
    EXPECT_EQ(kRed, DrawAll(textureProgram));
    // A texture made after one is deleted may get its name; drawn with, it must be bound again.
    device->SetTexture(0, nullptr);
    red->Release();
    Texture* blue = MakeTexture(1, 1, {kBlue});
    device->SetTexture(0, blue);
    EXPECT_EQ(kBlue, DrawAll(textureProgram));
    device->SetTexture(0, green);
    EXPECT_EQ(kGreen, DrawAll(textureProgram));
    device->SetTexture(0, blue);
    EXPECT_EQ(kBlue, DrawAll(textureProgram));
    device->SetTexture(0, nullptr);
    green->Release();
    blue->Release();
}

TEST_F(RepeatedDrawTest, VertexInputsFollowStreamOffsetsIndexBuffersAndDeletedBuffers)
{
    UseTarget(2, 2, kBlack);
    // Whole-target quads (two triangles each, as a list of six vertices) of the given colours.
    const auto makeVertices = [this](std::initializer_list<std::uint32_t> colours) {
        std::vector<TestVertex> vertices;
        for (std::uint32_t colour : colours)
        {
            for (const auto& [x, y] : {std::pair{-1.0f, 1.0f},
                                       {1.0f, 1.0f},
                                       {-1.0f, -1.0f},
                                       {1.0f, 1.0f},
                                       {1.0f, -1.0f},
                                       {-1.0f, -1.0f}})
            {
                vertices.push_back({x, y, 0.5f, 1.0f, colour, 0.0f, 0.0f});
            }
        }
        VertexBuffer* buffer = nullptr;
        EXPECT_EQ(Ok,
                  device->CreateVertexBuffer(static_cast<std::uint32_t>(vertices.size() * sizeof(TestVertex)),
                                             Usage::WriteOnly, 0, Pool::Managed, &buffer, nullptr));
        void* data = nullptr;
        EXPECT_EQ(Ok, buffer->Lock(0, 0, &data, 0));
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(TestVertex));
        EXPECT_EQ(Ok, buffer->Unlock());
        return buffer;
    };
    const auto makeIndices = [this](std::uint16_t first) {
        IndexBuffer* buffer = nullptr;
        EXPECT_EQ(Ok, device->CreateIndexBuffer(6 * 2, 0, Format::Index16, Pool::Managed, &buffer, nullptr));
        void* data = nullptr;
        EXPECT_EQ(Ok, buffer->Lock(0, 0, &data, 0));
        for (std::uint16_t i = 0; i < 6; ++i)
        {
            static_cast<std::uint16_t*>(data)[i] = static_cast<std::uint16_t>(first + i);
        }
        EXPECT_EQ(Ok, buffer->Unlock());
        return buffer;
    };
    const auto draw = [this](std::uint32_t offsetQuads, bool indexed) {
        device->SetVertexDeclaration(declaration);
        device->SetVertexShader(vertexProgram);
        device->SetPixelShader(colourProgram);
        EXPECT_EQ(Ok, device->BeginScene());
        if (indexed)
        {
            EXPECT_EQ(Ok, device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 0, 12, 0, 2));
        }
        else
        {
            EXPECT_EQ(Ok, device->DrawPrimitive(PrimitiveType::TriangleList, offsetQuads * 6, 2));
        }
        EXPECT_EQ(Ok, device->EndScene());
        return Pixels(target)[3];
    };

    VertexBuffer* redGreen = makeVertices({kRed, kGreen});
    // The same buffer at another stream offset, then back.
    const struct
    {
        std::uint32_t offset;
        std::uint32_t expected;
    } offsets[] = {{0, kRed}, {6, kGreen}, {0, kRed}};
    for (const auto& step : offsets)
    {
        device->SetStreamSource(0, redGreen, step.offset * sizeof(TestVertex), sizeof(TestVertex));
        EXPECT_EQ(step.expected, draw(0, false)) << "offset " << step.offset;
    }
    device->SetStreamSource(0, redGreen, 0, sizeof(TestVertex));
    EXPECT_EQ(kGreen, draw(1, false)) << "first vertex of the draw";

    // Index buffers swapped between draws.
    IndexBuffer* indices[2] = {makeIndices(0), makeIndices(6)};
    for (int pass = 0; pass < 3; ++pass)
    {
        device->SetIndices(indices[pass % 2]);
        EXPECT_EQ(pass % 2 ? kGreen : kRed, draw(0, true)) << "index buffer " << pass % 2;
    }
    device->SetIndices(nullptr);
    for (IndexBuffer* buffer : indices)
    {
        buffer->Release();
    }

    // A buffer made after the drawn one was deleted may get its name: the draw must read the new one.
    device->SetStreamSource(0, nullptr, 0, 0);
    redGreen->Release();
    VertexBuffer* blue = makeVertices({kBlue});
    device->SetStreamSource(0, blue, 0, sizeof(TestVertex));
    EXPECT_EQ(kBlue, draw(0, false));
    device->SetStreamSource(0, nullptr, 0, 0);
    blue->Release();
}

TEST_F(RepeatedDrawTest, SamplerStatesChangedBetweenDrawsReachTheNextDraw)
{
    UseTarget(1, 1, kBlack);
    Texture* redBlue = MakeTexture(2, 1, {kRed, kBlue});
    device->SetTexture(0, redBlue);
    device->SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Point);
    device->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Point);
    // u = 1.25 wraps to the red texel and clamps to the blue one.
    const auto draw = [this](std::uint32_t address) {
        device->SetSamplerState(0, SamplerState::AddressU, address);
        EXPECT_EQ(Ok,
                  DrawQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, kWhite, textureProgram, 1.25f, 0.5f, 1.25f, 0.5f));
        return Pixels(target)[0];
    };
    for (int pass = 0; pass < 2; ++pass)
    {
        EXPECT_EQ(kRed, draw(TextureAddress::Wrap)) << pass;
        EXPECT_EQ(kBlue, draw(TextureAddress::Clamp)) << pass;
    }
    // Many sets of states (here a bias that changes every draw) keep reaching the draws.
    for (std::uint32_t step = 0; step < 150; ++step)
    {
        const float bias = static_cast<float>(step) / 1000.0f;
        std::uint32_t bits = 0;
        std::memcpy(&bits, &bias, sizeof(bits));
        device->SetSamplerState(0, SamplerState::MipMapLodBias, bits);
        const bool wrap = step % 3 != 0;
        ASSERT_EQ(wrap ? kRed : kBlue, draw(wrap ? TextureAddress::Wrap : TextureAddress::Clamp)) << step;
    }
    device->SetTexture(0, nullptr);
    redBlue->Release();
}

TEST_F(RepeatedDrawTest, AfterAResetDrawsSeeTheDefaultConstantsAndStates)
{
    UseTarget(2, 2, kBlack);
    SetRegister(0, kRed);
    SetInteger(kWhite);
    EXPECT_EQ(kRed, DrawAll(registerProgram));
    device->SetRenderState(RenderState::ColorWriteEnable, 2); // green only
    ASSERT_EQ(Ok, device->Clear(0, nullptr, ClearFlag::Target, kBlack, 1.0f, 0));
    EXPECT_EQ(kGreen, DrawAll(integerPrograms[0]));

    target->Release();
    target = nullptr;
    PresentParameters record = Record(windows[0], 64, 64);
    ASSERT_EQ(Ok, device->Reset(&record));
    UseTarget(2, 2, kBlue);
    EXPECT_EQ(0u, DrawAll(registerProgram));
    ASSERT_EQ(Ok, device->Clear(0, nullptr, ClearFlag::Target, kBlue, 1.0f, 0));
    EXPECT_EQ(0u, DrawAll(integerPrograms[0]));
    EXPECT_EQ(kWhite, DrawAll(colourProgram));
}

} // namespace
} // namespace GfxTesting
