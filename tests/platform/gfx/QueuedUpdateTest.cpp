// A texture updated while draws that sample it are still queued: every draw shows the texture as it was
// when it was drawn, and the update goes to another storage instead of making the driver wait for
// those draws; mipmaps made on their own are made when a draw samples them.

#include "tests/platform/gfx/DrawFixture.h"

namespace GfxTesting
{
namespace
{

constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

class QueuedUpdateTest : public DrawFixture
{
protected:
    void TearDown() override
    {
        device->SetTexture(0, nullptr);
        for (Surface* picture : pictures)
        {
            picture->Release();
        }
        if (texture)
        {
            texture->Release();
        }
        DrawFixture::TearDown();
    }

    // Draws the texture point-sampled into a new 2 × 1 target of its own, kept unread.
    void Draw()
    {
        Surface* picture = nullptr;
        ASSERT_EQ(Ok, device->CreateRenderTarget(2, 1, Format::A8R8G8B8, 0, 0, false, &picture, nullptr));
        pictures.push_back(picture);
        ASSERT_EQ(Ok, device->SetRenderTarget(0, picture));
        ASSERT_EQ(Ok, device->SetDepthStencilSurface(nullptr));
        ASSERT_EQ(Ok, device->Clear(0, nullptr, ClearFlag::Target, 0, 1.0f, 0));
        device->SetTexture(0, texture);
        device->SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Point);
        device->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Point);
        ASSERT_EQ(Ok, DrawQuad(-0.5f, -0.5f, 1.5f, 0.5f, 0.5f, 0, textureProgram));
    }

    // One pixel of the texture's first level through a lock of that pixel alone.
    void Write(std::int32_t x, std::uint32_t argb)
    {
        const Rect pixel{x, 0, x + 1, 1};
        LockedRect locked;
        ASSERT_EQ(Ok, texture->LockRect(0, &locked, &pixel, 0));
        ArgbToPixel(Format::A8R8G8B8, argb, static_cast<std::uint8_t*>(locked.pBits));
        ASSERT_EQ(Ok, texture->UnlockRect(0));
    }

    void Present() { ASSERT_EQ(Ok, device->Present(nullptr, nullptr, nullptr, nullptr)); }

    // Every picture drawn, read back only now.
    std::vector<std::vector<std::uint32_t>> ReadAll()
    {
        std::vector<std::vector<std::uint32_t>> read;
        for (Surface* picture : pictures)
        {
            read.push_back(Pixels(picture));
        }
        return read;
    }

    Texture* texture = nullptr;
    std::vector<Surface*> pictures;
};

TEST_F(QueuedUpdateTest, EachDrawShowsTheTextureAsItWasAndNoUpdateWritesUnderAQueuedDraw)
{
    texture = MakeTexture(2, 1, {kRed, kRed});
    ASSERT_NE(nullptr, texture);
    const DeviceCounters before = device->Counters();
    Draw();
    Write(0, kGreen); // drawn in this frame: another storage, made whole from the texture's memory
    Draw();
    Present();
    Write(1, kBlue); // the frame presented: in place
    Draw();
    Write(0, kWhite); // back to the first storage, which takes both pixels it missed first
    Draw();
    const std::vector<std::vector<std::uint32_t>> expected = {
        {kRed, kRed}, {kGreen, kRed}, {kGreen, kBlue}, {kWhite, kBlue}};
    EXPECT_EQ(expected, ReadAll());
    EXPECT_EQ(2u, device->Counters().storageRenewals - before.storageRenewals);
    EXPECT_EQ(0u, device->Counters().updatesInUse - before.updatesInUse);
}

// More updates between draws of one frame than a texture holds storages: the last ones are written in
// place (the driver waits for the draws then), and still every draw shows its own picture.
TEST_F(QueuedUpdateTest, UpdatesBeyondTheStoragesAreWrittenInPlaceAndStillRight)
{
    texture = MakeTexture(2, 1, {kRed, kRed});
    ASSERT_NE(nullptr, texture);
    const DeviceCounters before = device->Counters();
    const std::uint32_t colours[] = {kRed, kGreen, kBlue, kWhite, kGreen, kRed};
    std::vector<std::vector<std::uint32_t>> expected;
    for (const std::uint32_t colour : colours)
    {
        Write(1, colour);
        Draw();
        expected.push_back({kRed, colour});
    }
    EXPECT_EQ(expected, ReadAll());
    // The first update precedes every draw; the next three go to new storages, the last two in place.
    EXPECT_EQ(3u, device->Counters().storageRenewals - before.storageRenewals);
    EXPECT_EQ(2u, device->Counters().updatesInUse - before.updatesInUse);
}

// A texture that makes its own mipmaps makes them at the draw that samples them with a mipmap filter,
// from the first level as that draw sees it; draws without a mipmap filter make none.
TEST_F(QueuedUpdateTest, OwnMipmapsAreMadeWhenADrawSamplesThem)
{
    ASSERT_EQ(Ok, device->CreateTexture(2, 2, 0, Usage::AutoGenMipMap, Format::A8R8G8B8, Pool::Managed,
                                        &texture, nullptr));
    const auto fill = [&](std::uint32_t argb) {
        LockedRect locked;
        ASSERT_EQ(Ok, texture->LockRect(0, &locked, nullptr, 0));
        for (int i = 0; i < 4; ++i)
        {
            ArgbToPixel(Format::A8R8G8B8, argb,
                        static_cast<std::uint8_t*>(locked.pBits) + (i / 2) * locked.Pitch + (i % 2) * 4);
        }
        ASSERT_EQ(Ok, texture->UnlockRect(0));
    };
    // The 2 × 2 level drawn into one pixel: with a mipmap filter it reads the 1 × 1 level.
    const auto drawSmall = [&](std::uint32_t mipFilter) {
        UseTarget(1, 1, 0);
        device->SetTexture(0, texture);
        device->SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Point);
        device->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Point);
        device->SetSamplerState(0, SamplerState::MipFilter, mipFilter);
        EXPECT_EQ(Ok, DrawQuad(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0, textureProgram));
        return Pixels(target)[0];
    };
    const DeviceCounters before = device->Counters();
    fill(kGreen);
    EXPECT_EQ(kGreen, drawSmall(TextureFilter::None));
    EXPECT_EQ(0u, device->Counters().mipmapGenerations - before.mipmapGenerations);
    EXPECT_EQ(kGreen, drawSmall(TextureFilter::Point));
    EXPECT_EQ(kGreen, drawSmall(TextureFilter::Point));
    EXPECT_EQ(1u, device->Counters().mipmapGenerations - before.mipmapGenerations);
    fill(kBlue);
    EXPECT_EQ(kBlue, drawSmall(TextureFilter::Point));
    EXPECT_EQ(2u, device->Counters().mipmapGenerations - before.mipmapGenerations);
}

} // namespace
} // namespace GfxTesting
