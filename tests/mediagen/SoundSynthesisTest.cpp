/*
 * Checks the synthesis helpers on small signals. Tones must keep pitch and drop partials above
 * half the rate. Glides move geometrically, noise repeats for a seed, filters pass their band, and
 * envelopes interpolate between points. Mixing, fades, peak normalisation and rotating a loop to a
 * zero crossing are covered too. The WAV writer must emit 16-bit mono PCM with only three chunks,
 * and samples must round and clamp.
 */
#include "mediagen/sounds/SoundSynthesis.h"
#include "mediagen/sounds/WaveFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

using namespace MediaGen;

namespace
{

// Rising zero crossings: the number of whole cycles of a plain tone.
int RisingCrossings(const Signal& signal)
{
    // Counts each step from a negative sample to a non-negative one.
    int crossings = 0;
    for (std::size_t i = 1; i < signal.size(); ++i)
    {
        crossings += signal[i - 1] < 0.0 && signal[i] >= 0.0 ? 1 : 0;
    }
    return crossings;
}

// Largest absolute value from index `from` on; 0 for an empty or silent signal.
double Peak(const Signal& signal, std::size_t from = 0)
{
    double peak = 0.0;
    for (std::size_t i = from; i < signal.size(); ++i)
    {
        peak = std::max(peak, std::abs(signal[i]));
    }
    return peak;
}

} // namespace

TEST(SoundSynthesis, TonesKeepTheirPitchAndLeaveOutPartialsThatWouldFoldBack)
{
    const Signal tone = Tone(SoundRate, Constant(100.0));
    EXPECT_EQ(tone[0], 0.0);
    // A 100 Hz sine from 0 over one second has its 100th rising crossing just past the last
    // sample, so 99 are seen.
    EXPECT_EQ(RisingCrossings(tone), 99); // the 100th cycle ends on the first sample after the second
    EXPECT_NEAR(Peak(tone), 1.0, 1e-3);

    // 8 kHz fits below half the rate, its second partial (16 kHz) does not.
    EXPECT_NEAR(Peak(Tone(1000, Constant(8000.0), {0.0, 1.0})), 0.0, 0.0);
    EXPECT_GT(Peak(Tone(1000, Constant(5000.0), {0.0, 1.0})), 0.9);

    const Curve glide = Glide(200.0, 100.0, 0.5);
    EXPECT_DOUBLE_EQ(glide(0.0), 200.0);
    // Halfway through the glide the value is the geometric mean of the two ends: the square root
    // of 200 × 100, about 141.4.
    EXPECT_NEAR(glide(0.25), std::sqrt(2.0) * 100.0, 1e-9);
    // Past its duration the glide holds the end value.
    EXPECT_DOUBLE_EQ(glide(0.7), 100.0);
    EXPECT_NEAR(NoteFrequency(57), 220.0, 1e-9);
}

TEST(SoundSynthesis, NoiseRepeatsForItsSeedAndDiffersBetweenSeeds)
{
    const Signal a = Noise(5000, 7);
    // Same seed, same samples; another seed must differ.
    EXPECT_EQ(a, Noise(5000, 7));
    EXPECT_NE(a, Noise(5000, 8));
    const auto [low, high] = std::minmax_element(a.begin(), a.end());
    EXPECT_GE(*low, -1.0);
    EXPECT_LT(*high, 1.0);
    // Samples stay in [-1, 1) yet reach beyond ±0.99, and over 5000 samples the mean stays within
    // 0.05 of 0.
    EXPECT_LT(*low, -0.99);
    EXPECT_GT(*high, 0.99);
    double mean = 0.0;
    for (const double value : a)
    {
        // Each value is divided before it is added, so the sum is already the mean.
        mean += value / static_cast<double>(a.size());
    }
    EXPECT_NEAR(mean, 0.0, 0.05);
}

TEST(SoundSynthesis, FiltersPassTheirBandAndDampTheRest)
{
    struct Case
    {
        FilterKind kind;
        // The gain must fall within [gainAtLeast, gainAtMost].
        double cutoff, q, toneHz, gainAtLeast, gainAtMost;
    };
    const Case cases[] = {
        {FilterKind::LowPass, 500.0, 0.707, 100.0, 0.95, 1.05},
        {FilterKind::LowPass, 500.0, 0.707, 5000.0, 0.0, 0.02},
        {FilterKind::HighPass, 2000.0, 0.707, 8000.0, 0.9, 1.1},
        {FilterKind::HighPass, 2000.0, 0.707, 100.0, 0.0, 0.01},
        {FilterKind::BandPass, 1000.0, 4.0, 1000.0, 0.95, 1.05},
        {FilterKind::BandPass, 1000.0, 0.707, 1000.0, 0.95, 1.05},
        {FilterKind::BandPass, 1000.0, 4.0, 100.0, 0.0, 0.05},
        {FilterKind::BandPass, 1000.0, 4.0, 8000.0, 0.0, 0.05},
    };
    for (const Case& c : cases)
    {
        // Half a second of a plain tone at the case's pitch.
        Signal signal = Tone(SoundRate / 2, Constant(c.toneHz));
        Filter(signal, c.kind, Constant(c.cutoff), c.q);
        // The first tenth of a second is skipped so the filter's start-up does not count toward
        // the gain.
        const double gain = Peak(signal, SoundRate / 10); // past the filter's settling
        EXPECT_GE(gain, c.gainAtLeast)
            << static_cast<int>(c.kind) << " at " << c.cutoff << ", tone " << c.toneHz;
        EXPECT_LE(gain, c.gainAtMost)
            << static_cast<int>(c.kind) << " at " << c.cutoff << ", tone " << c.toneHz;
    }

    // A centre swept across the whole band, past both ends, stays bounded.
    Signal noise = Noise(SoundRate, 3);
    // The centre starts at -5000 when t is 0 and rises 40000 per unit of t. It passes both ends of
    // the band, and the peak must stay below 4.
    Filter(
        noise, FilterKind::BandPass, [](double t) { return t * 40000.0 - 5000.0; }, 8.0);
    EXPECT_LT(Peak(noise), 4.0);
}

TEST(SoundSynthesis, EnvelopesMixingAndLevels)
{
    // Before the first point the level holds 0.5. At 0.35, halfway from 0.1 (0.5) to 0.6 (1.0), it
    // is 0.75. At 0.7, halfway from 0.6 to 0.8 (0.0), it is 0.5.
    const Signal envelope = Envelope(SampleCount(1.0), {{0.1, 0.5}, {0.6, 1.0}, {0.8, 0.0}});
    EXPECT_DOUBLE_EQ(envelope[0], 0.5);
    EXPECT_NEAR(envelope[static_cast<std::size_t>(SampleCount(0.35))], 0.75, 1e-4);
    EXPECT_NEAR(envelope[static_cast<std::size_t>(SampleCount(0.7))], 0.5, 1e-4);
    EXPECT_DOUBLE_EQ(envelope.back(), 0.0);

    Signal target(4, 1.0);
    // Adds the source, times 2, from index 3, growing the target to 6 samples. Index 3 becomes 1 +
    // 2 = 3, index 4 becomes 4 and index 5 becomes 6.
    Mix(target, {1.0, 2.0, 3.0}, 2.0, 3);
    EXPECT_EQ(target, (Signal{1.0, 1.0, 1.0, 3.0, 4.0, 6.0}));
    // Adds from index 5 and wraps past the end without growing the target. Index 5 becomes 7, then
    // indexes 0 and 1 become 2.
    MixWrapped(target, {1.0, 1.0, 1.0}, 1.0, 5);
    EXPECT_EQ(target, (Signal{2.0, 2.0, 1.0, 3.0, 4.0, 7.0}));

    Signal sound = Noise(2000, 4);
    FadeEdges(sound, 0.01, 0.02);
    EXPECT_EQ(sound.front(), 0.0);
    EXPECT_EQ(sound.back(), 0.0);
    // -1 dB sets the peak to 10^(-1/20), about 0.891.
    NormalisePeak(sound, -1.0);
    EXPECT_NEAR(Peak(sound), std::pow(10.0, -1.0 / 20.0), 1e-12);
    Signal silence(100, 0.0);
    // A silent signal stays silent rather than being scaled.
    NormalisePeak(silence, -1.0);
    EXPECT_EQ(silence, Signal(100, 0.0));
}

TEST(SoundSynthesis, ALoopTurnedToItsZeroCrossingPlaysTheSameAndJoinsWithoutAJump)
{
    // One period of a loop that starts in the middle of a wave: a 50 Hz tone a third of a period in.
    const int length = SoundRate / 10;
    Signal loop(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
    {
        loop[static_cast<std::size_t>(i)] =
            std::sin(2.0 * std::numbers::pi * (50.0 * i / SoundRate + 1.0 / 3.0)) +
            0.3 * std::sin(2.0 * std::numbers::pi * 150.0 * i / SoundRate);
    }
    Signal turned = loop;
    // Rotates the loop so it starts on a non-negative sample whose predecessor, now the last
    // sample, is negative.
    StartAtZeroCrossing(turned);
    EXPECT_GE(turned.front(), 0.0);
    EXPECT_LT(turned.back(), 0.0);
    double largestStep = 0.0;
    for (std::size_t i = 1; i < turned.size(); ++i)
    {
        largestStep = std::max(largestStep, std::abs(turned[i] - turned[i - 1]));
    }
    // The jump from the last sample back to the first is no larger than any step inside the loop.
    EXPECT_LE(turned.front() - turned.back(), largestStep);
    // The same loop, only started elsewhere.
    const auto start = std::search(loop.begin(), loop.end(), turned.begin(), turned.begin() + 100);
    ASSERT_NE(start, loop.end());
    Signal again(start, loop.end());
    again.insert(again.end(), loop.begin(), start);
    EXPECT_EQ(again, turned);
}

TEST(WaveFileWriter, SixteenBitMonoPcmWithNothingButItsThreeChunks)
{
    // The expected bytes are laid out field by field, in the order RIFF header, fmt chunk, data
    // chunk, so a mismatch points to one field.
    const std::string bytes = WaveFileBytes({0, 1, -1, 32767, -32768}, 22050);
    const std::string expected = std::string("RIFF") + std::string("\x2e\x00\x00\x00", 4) + "WAVE" + "fmt " +
                                 std::string("\x10\x00\x00\x00", 4) + std::string("\x01\x00\x01\x00", 4) +
                                 std::string("\x22\x56\x00\x00", 4) + std::string("\x44\xac\x00\x00", 4) +
                                 std::string("\x02\x00\x10\x00", 4) + "data" +
                                 std::string("\x0a\x00\x00\x00", 4) +
                                 std::string("\x00\x00\x01\x00\xff\xff\xff\x7f\x00\x80", 10);
    EXPECT_EQ(bytes, expected);
}

TEST(WaveFileWriter, SamplesAreRoundedAndClampedToSixteenBits)
{
    struct Case
    {
        double value;
        std::int16_t sample;
    };
    // Samples scale by 32767 and round to nearest, so 0.5 gives 16384 and -1.0 gives -32767.
    // Beyond ±1 they clamp to 32767 and -32768; infinity clamps high and NaN gives 0.
    const Case cases[] = {{0.0, 0},
                          {1.0, 32767},
                          {-1.0, -32767},
                          {0.5, 16384},
                          {-0.5, -16384},
                          {0.25 / 32767.0, 0},
                          {0.75 / 32767.0, 1},
                          {2.0, 32767},
                          {-2.0, -32768},
                          {std::numeric_limits<double>::infinity(), 32767},
                          {std::nan(""), 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(ToPcm16({c.value})[0], c.sample) << c.value;
    }
}
