// A multisampled target keeps its picture single-sample while nothing needs the samples: every frame
// must read back exactly as the same frame drawn into the samples throughout.

#include "tests/platform/gfx/DrawFixture.h"

#include "platform/gfx/Picture.h"

#include <algorithm>
#include <functional>

namespace GfxTesting
{
namespace
{

constexpr std::uint32_t kSize = 64;
constexpr std::uint32_t kBackground = 0xFF204060u;

class MultisampleTest : public DrawFixture
{
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        std::uint32_t levels = 0;
        if (Failed(graphics->CheckDeviceMultiSampleType(0, DeviceType::Hal, Format::A8R8G8B8, true,
                                                        MultiSample::NonMaskable, &levels)))
        {
            GTEST_SKIP() << "no multisampling here";
        }
        ASSERT_EQ(Ok, device->CreateRenderTarget(kSize, kSize, Format::A8R8G8B8, MultiSample::NonMaskable, 0,
                                                 false, &target, nullptr));
        ASSERT_GT(target->GlSamples(), 0u);
        ASSERT_EQ(Ok, device->CreateDepthStencilSurface(kSize, kSize, Format::D24S8, MultiSample::NonMaskable,
                                                        0, false, &depth, nullptr));
        ASSERT_EQ(Ok, device->SetRenderTarget(0, target));
        ASSERT_EQ(Ok, device->SetDepthStencilSurface(depth));
        device->SetRenderState(RenderState::CullMode, Cull::None);
    }

    void TearDown() override
    {
        if (depth)
        {
            depth->Release();
        }
        DrawFixture::TearDown();
    }

    // A triangle whose long edge crosses pixels, so antialiasing leaves colours between its own and the
    // background's along it.
    void DrawSlantedTriangle(std::uint32_t color, float z)
    {
        auto x = [](float pixels) { return pixels / static_cast<float>(kSize) * 2.0f - 1.0f; };
        auto y = [](float pixels) { return 1.0f - pixels / static_cast<float>(kSize) * 2.0f; };
        const TestVertex vertices[] = {
            {x(4.0f), y(6.0f), z, 1, color, 0, 0},
            {x(60.0f), y(20.0f), z, 1, color, 0, 0},
            {x(10.0f), y(58.0f), z, 1, color, 0, 0},
        };
        EXPECT_EQ(Ok, DrawVertices(vertices, 3, PrimitiveType::TriangleList, 1, colourProgram));
    }

    void SetDrawStates(bool antialias, bool depthTest, bool blend)
    {
        device->SetRenderState(RenderState::MultiSampleAntialias, antialias ? 1 : 0);
        device->SetRenderState(RenderState::ZEnable, depthTest ? 1 : 0);
        device->SetRenderState(RenderState::ZWriteEnable, depthTest ? 1 : 0);
        device->SetRenderState(RenderState::AlphaBlendEnable, blend ? 1 : 0);
        device->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
        device->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    }

    // Runs the frame after a clear that keeps the picture single-sample (colour alone) and after one
    // that puts it in the samples (a depth clear of part of the buffer needs them); answers both
    // pictures and the counters' changes of the first.
    struct Result2
    {
        std::vector<std::uint32_t> single;
        std::vector<std::uint32_t> samples;
        std::uint64_t resolves = 0;
        std::uint64_t fills = 0;
    };
    Result2 RunBothWays(const std::function<void()>& frame)
    {
        Result2 result;
        SetDrawStates(false, false, false);
        const DeviceCounters before = device->Counters();
        EXPECT_EQ(Ok, device->Clear(0, nullptr, ClearFlag::Target, kBackground, 1.0f, 0));
        frame();
        result.single = Pixels(target);
        result.resolves = device->Counters().resolves - before.resolves;
        result.fills = device->Counters().sampleFills - before.sampleFills;
        SetDrawStates(false, false, false);
        EXPECT_EQ(Ok, device->Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer | ClearFlag::Stencil,
                                    kBackground, 1.0f, 0));
        const Rect corner{0, 0, 1, 1};
        EXPECT_EQ(Ok, device->Clear(1, &corner, ClearFlag::ZBuffer, 0, 1.0f, 0));
        EXPECT_EQ(Surface::Holder::Samples, target->PictureHolder());
        frame();
        result.samples = Pixels(target);
        return result;
    }

    // Flat frames show only their few colours and blends; antialiased edges add the in-between ones.
    static std::size_t DistinctColours(std::vector<std::uint32_t> pixels)
    {
        std::sort(pixels.begin(), pixels.end());
        return static_cast<std::size_t>(std::unique(pixels.begin(), pixels.end()) - pixels.begin());
    }

    Surface* depth = nullptr;
};

TEST_F(MultisampleTest, FramesDrawnSingleSampleMatchTheSameFramesDrawnIntoTheSamples)
{
    constexpr std::uint32_t kRed = 0xFFE01010u;
    constexpr std::uint32_t kHalfGreen = 0x8010E010u;
    constexpr std::uint32_t kBlue = 0xFF1010E0u;
    struct Case
    {
        const char* name;
        const char* file;
        std::function<void()> frame;
        std::uint64_t fills;  // copies of the single-sample picture into the samples
        bool antialiasedEdge; // the frame's picture shows an antialiased edge
    };
    const Case cases[] = {
        // The window layer's frame: nothing needs the samples, so nothing is resolved either.
        {"flat", "multisample-flat.png",
         [&] {
             SetDrawStates(false, false, false);
             EXPECT_EQ(Ok, DrawQuad(-0.5f, -0.5f, 31.5f, 63.5f, 0.5f, kRed, colourProgram));
             DrawSlantedTriangle(kRed, 0.5f);
             SetDrawStates(false, false, true);
             EXPECT_EQ(Ok, DrawQuad(15.5f, 15.5f, 47.5f, 47.5f, 0.5f, kHalfGreen, colourProgram));
         },
         0, false},
        // A flat picture, then an antialiased draw: the picture is copied into the samples first.
        {"flat then antialiased", "multisample-flat-then-antialiased.png",
         [&] {
             SetDrawStates(false, false, true);
             EXPECT_EQ(Ok, DrawQuad(-0.5f, -0.5f, 40.5f, 40.5f, 0.5f, kHalfGreen, colourProgram));
             SetDrawStates(true, false, false);
             DrawSlantedTriangle(kBlue, 0.5f);
         },
         1, true},
        // A colour clear, a depth clear and depth-tested draws (the puzzle board's frame): the samples
        // take the clear colour.
        {"depth after a colour clear", "multisample-depth-after-colour-clear.png",
         [&] {
             EXPECT_EQ(Ok, device->Clear(0, nullptr, ClearFlag::ZBuffer, 0, 1.0f, 0));
             SetDrawStates(true, true, false);
             DrawSlantedTriangle(kBlue, 0.3f);
             EXPECT_EQ(Ok, DrawQuad(-0.5f, -0.5f, 63.5f, 31.5f, 0.6f, kRed, colourProgram));
         },
         1, true},
        // A partial colour clear stays single-sample.
        {"partial clear", "multisample-partial-clear.png",
         [&] {
             const Rect corner{8, 8, 24, 24};
             EXPECT_EQ(Ok, device->Clear(1, &corner, ClearFlag::Target, kBlue, 1.0f, 0));
             SetDrawStates(false, false, true);
             DrawSlantedTriangle(kHalfGreen, 0.5f);
         },
         0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Result2 result = RunBothWays(c.frame);
        EXPECT_EQ(Ok, SaveSurfaceToPng(target, OutputPath(c.file)));
        ASSERT_EQ(result.single.size(), result.samples.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < result.single.size(); ++i)
        {
            differing += result.single[i] != result.samples[i] ? 1 : 0;
        }
        EXPECT_EQ(0u, differing);
        EXPECT_EQ(c.fills, result.fills);
        EXPECT_EQ(c.fills == 0 ? 0u : 1u, result.resolves);
        if (c.antialiasedEdge)
        {
            EXPECT_GT(DistinctColours(result.single), 6u) << "the antialiased draw left no edge colours";
        }
        else
        {
            EXPECT_LE(DistinctColours(result.single), 6u);
        }
    }
}

TEST_F(MultisampleTest, ReadingTwiceResolvesOnceAndAFullColourClearLeavesTheSamples)
{
    EXPECT_EQ(Ok, device->Clear(0, nullptr, ClearFlag::Target | ClearFlag::ZBuffer, kBackground, 1.0f, 0));
    SetDrawStates(true, false, false);
    DrawSlantedTriangle(0xFFFFFFFFu, 0.5f);
    const std::uint64_t before = device->Counters().resolves;
    const std::vector<std::uint32_t> first = Pixels(target);
    const std::vector<std::uint32_t> second = Pixels(target);
    EXPECT_EQ(first, second);
    EXPECT_EQ(before + 1, device->Counters().resolves);

    // After a whole colour clear the picture is the clear colour, whatever the samples held.
    EXPECT_EQ(Ok, device->Clear(0, nullptr, ClearFlag::Target, 0xFF000000u, 1.0f, 0));
    for (std::uint32_t pixel : Pixels(target))
    {
        ASSERT_EQ(0xFF000000u, pixel);
    }
    EXPECT_EQ(before + 1, device->Counters().resolves);
}

TEST_F(MultisampleTest, AWholeDepthClearWaitsForTheFirstDrawThatTestsDepth)
{
    constexpr std::uint32_t kRed = 0xFFE01010u;
    constexpr std::uint32_t kBlue = 0xFF1010E0u;
    const std::uint32_t everything = ClearFlag::Target | ClearFlag::ZBuffer | ClearFlag::Stencil;
    struct Case
    {
        const char* name;
        std::function<void()> frame;
        std::uint64_t fills;       // the clear colour given to the samples
        std::uint64_t depthClears; // the waiting depth clear carried out
        std::uint64_t resolves;    // before the window layer's draw or at the read
        bool antialiasedEdge;
    };
    const Case cases[] = {
        // A page without a 3D scene: the clear costs neither the samples nor the depth buffer.
        {"window layer alone",
         [&] {
             SetDrawStates(false, false, false);
             EXPECT_EQ(Ok, DrawQuad(47.5f, 47.5f, 63.5f, 63.5f, 0.5f, kRed, colourProgram));
         },
         0, 0, 0, false},
        // A 3D page: depth-tested antialiased draws, then the window layer: one resolve in all.
        {"scene then window layer",
         [&] {
             SetDrawStates(true, true, false);
             DrawSlantedTriangle(kBlue, 0.3f);
             EXPECT_EQ(Ok, DrawQuad(-0.5f, -0.5f, 63.5f, 31.5f, 0.6f, kRed, colourProgram));
             SetDrawStates(false, false, false);
             EXPECT_EQ(Ok, DrawQuad(47.5f, 47.5f, 63.5f, 63.5f, 0.5f, kRed, colourProgram));
         },
         1, 1, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Leftovers of an earlier frame in the samples and the depth buffer.
        SetDrawStates(true, true, false);
        DrawSlantedTriangle(0xFFFFFFFFu, 0.1f);
        Pixels(target);
        const DeviceCounters before = device->Counters();
        EXPECT_EQ(Ok, device->Clear(0, nullptr, everything, kBackground, 1.0f, 0));
        c.frame();
        const std::vector<std::uint32_t> picture = Pixels(target);
        EXPECT_EQ(c.fills, device->Counters().sampleFills - before.sampleFills);
        EXPECT_EQ(c.depthClears, device->Counters().depthClearsDone - before.depthClearsDone);
        EXPECT_EQ(c.resolves, device->Counters().resolves - before.resolves);
        EXPECT_EQ(c.antialiasedEdge, DistinctColours(picture) > 6u);
        EXPECT_EQ(kRed, picture[(kSize - 1) * kSize + kSize - 1]) << "the window layer's quad";
        EXPECT_EQ(kBackground, picture[(kSize - 1) * kSize])
            << "the bottom left corner keeps the clear colour";
    }

    // The waiting clear's depth is the last whole clear's: at 0 a quad at 0.5 fails the test, at 1 it
    // passes.
    for (const float z : {0.0f, 1.0f})
    {
        SCOPED_TRACE(z);
        EXPECT_EQ(Ok, device->Clear(0, nullptr, everything, kBackground, 1.0f - z, 0));
        EXPECT_EQ(Ok, device->Clear(0, nullptr, ClearFlag::ZBuffer, 0, z, 0));
        SetDrawStates(false, true, false);
        EXPECT_EQ(Ok, DrawQuad(-0.5f, -0.5f, 63.5f, 63.5f, 0.5f, kRed, colourProgram));
        EXPECT_EQ(z == 0.0f ? kBackground : kRed, Pixels(target)[kSize * kSize / 2 + kSize / 2]);
    }
}

} // namespace
} // namespace GfxTesting
