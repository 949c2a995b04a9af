// The map's sounds and the regions' ambiences as the game loads them: PCM of the game's format with only
// their format and data chunks, the loops 3 to 5 s long and joined end to start without a click, the
// one-shots short enough for the ambience's pauses, every peak near -1 dBFS, and all of them small.
#include "foundation/PathAliases.h"
#include "sound/SoundDeviceRegistry.h"
#include "sound/WaveResource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using SoundLib::CSoundDeviceRegistry;

// One row per sound file. The loop flag picks the length window (3 to 5 s for loops, above 0.05 s
// and up to 0.6 s for one-shots) and decides whether the seam test checks the file.
struct MapSound
{
    const char* file; // under "sound>"
    bool loop;
};

// All three tests walk this whole table, so a row added here must meet the format, length, peak,
// seam and total-size rules; three rows are loops.
const MapSound kSounds[] = {
    {"openlock.wav", false},       {"treasure.wav", false},         {"key_pickup.wav", false},
    {"pylon.wav", false},          {"jungle/jungleloop.wav", true}, {"jungle/jbird00.wav", false},
    {"jungle/jbird01.wav", false}, {"jungle/jbird02.wav", false},   {"jungle/jbird03.wav", false},
    {"jungle/jbird04.wav", false}, {"swamp/swamploop.wav", true},   {"swamp/duck.wav", false},
    {"swamp/frogs00.wav", false},  {"swamp/frogs01.wav", false},    {"swamp/frogs02.wav", false},
    {"swamp/frogs03.wav", false},  {"swamp/frogs04.wav", false},    {"cave/drop00.wav", false},
    {"cave/drop01.wav", false},    {"cave/drop02.wav", false},      {"temple/temple01.wav", true},
};

// The only sample rate accepted; it also turns frame counts into seconds, e.g. 66150 frames /
// 22050 = 3.0 s, the shortest loop allowed.
constexpr std::uint32_t Rate = 22050;

// Reads the data bytes as 16-bit samples, low byte first. This relies on the mono 16-bit format
// the first test asserts; an odd last byte is dropped by the halving.
std::vector<std::int16_t> SamplesOf(const SoundLib::CWaveResource& wave)
{
    std::vector<std::int16_t> samples(wave.dataSize / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
    {
        samples[i] = static_cast<std::int16_t>(wave.data[2 * i] | (wave.data[2 * i + 1] << 8));
    }
    return samples;
}

class MapSounds : public ::testing::Test
{
protected:
    // Any registry left by an earlier test is destroyed before the alias is bound, so the registry
    // GetInstance builds sees this fixture's aliases; it keeps only a pointer to them, hence
    // TearDown.
    void SetUp() override
    {
        CSoundDeviceRegistry::DestroyInstance();
        m_aliases.RegisterPathAlias("sound", (fs::path(QUARROW_MEDIA_DIR) / "sounds").string());
        CSoundDeviceRegistry::GetInstance()->SetPathAliases(&m_aliases);
    }
    void TearDown() override { CSoundDeviceRegistry::DestroyInstance(); }

    BaseLib::CPathAliases m_aliases;
};

TEST_F(MapSounds, EachLoadsAsTheGamesPcmWithItsLengthAndPeak)
{
    for (const MapSound& sound : kSounds)
    {
        SCOPED_TRACE(sound.file);
        auto wave = SoundLib::GetWaveResource(std::string("sound>") + sound.file);
        ASSERT_TRUE(wave);
        ASSERT_EQ(wave->GetState(), BaseLib::ResourceLoaded);
        const Platform::WaveFormat& format = wave->format;
        // Packing the six fields into vectors reports every mismatch in one message: PCM tag 1,
        // one channel, 22050 Hz, 44100 bytes per second, two-byte blocks, 16 bits.
        EXPECT_EQ(
            (std::vector<std::uint32_t>{format.formatTag, format.channels, format.samplesPerSec,
                                        format.avgBytesPerSec, format.blockAlign, format.bitsPerSample}),
            (std::vector<std::uint32_t>{1, 1, Rate, 2 * Rate, 2, 16}));
        const double seconds = static_cast<double>(wave->frameCount) / Rate;
        if (sound.loop)
        {
            EXPECT_GE(seconds, 3.0);
            EXPECT_LE(seconds, 5.0);
        }
        else
        {
            EXPECT_GT(seconds, 0.05);
            EXPECT_LE(seconds, 0.6);
        }
        int peak = 0;
        for (const std::int16_t sample : SamplesOf(*wave))
        {
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        // A peak of 29205 gives about -1.0 dB. The 0.3 tolerance admits roughly 28200 to 30230,
        // and a silent file gives minus infinity and fails.
        const double peakDbfs = 20.0 * std::log10(peak / 32768.0);
        EXPECT_NEAR(peakDbfs, -1.0, 0.3);

        // Nothing but "fmt " and "data".
        std::ifstream file(fs::path(QUARROW_MEDIA_DIR) / "sounds" / sound.file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // "data" at offset 36 means the fmt chunk is exactly 16 bytes, and a total of 44 plus the
        // data length leaves room for no other chunk.
        ASSERT_GE(bytes.size(), 44u);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(bytes.substr(36, 4), "data");
        EXPECT_EQ(bytes.size(), 44u + wave->dataSize);
    }
}

TEST_F(MapSounds, LoopsJoinTheirEndToTheirStartWithoutAClick)
{
    for (const MapSound& sound : kSounds)
    {
        if (!sound.loop)
        {
            continue;
        }
        SCOPED_TRACE(sound.file);
        auto wave = SoundLib::GetWaveResource(std::string("sound>") + sound.file);
        ASSERT_TRUE(wave && wave->GetState() == BaseLib::ResourceLoaded);
        const std::vector<std::int16_t> samples = SamplesOf(*wave);
        ASSERT_GE(samples.size(), 2u);
        // The largest jump between neighbouring samples measures the file's own roughness, which
        // the ends and the seam are judged against; the subtraction is done in int, so it cannot
        // wrap.
        int largestStep = 0;
        for (std::size_t i = 1; i < samples.size(); ++i)
        {
            largestStep = std::max(largestStep, std::abs(samples[i] - samples[i - 1]));
        }
        const int first = samples.front();
        const int last = samples.back();
        // Both ends within one step of zero, on either side of it...
        EXPECT_LE(std::abs(first), largestStep);
        EXPECT_LE(std::abs(last), largestStep);
        // A last sample of -80 and a first of 120, with a largest step of 250, pass all three
        // checks.
        EXPECT_TRUE((first >= 0 && last <= 0) || (first <= 0 && last >= 0)) << first << " after " << last;
        // ...and the step across the seam no larger than any inside the file.
        EXPECT_LE(std::abs(first - last), largestStep);
    }
}

TEST_F(MapSounds, TogetherStayUnder700KB)
{
    std::uintmax_t bytes = 0;
    for (const MapSound& sound : kSounds)
    {
        // file_size throws for a missing file, which fails the test instead of counting zero
        // bytes.
        bytes += fs::file_size(fs::path(QUARROW_MEDIA_DIR) / "sounds" / sound.file);
    }
    EXPECT_LT(bytes, 700u * 1024u) << bytes << " bytes";
}

} // namespace
