/*
 * Tests for key-framed animation sets, the compressed sets built from their Compress output, and
 * animation controllers that write sampled poses into registered matrices. A set is created with a
 * name, a tick rate, a playback type and a fixed number of animation slots. Scale, rotation and
 * translation keys are then registered per target name, and GetSRT samples them at a time in
 * seconds. A controller maps output names to caller-owned matrices and binds sets to tracks.
 * AdvanceTime blends the enabled tracks and writes every output whose name an animation targets.
 * Objects are reference counted, so the tests hold them through Release-calling pointers and check
 * the counts they expect.
 */
#include "platform/gfxkit/anim/AnimationController.h"
#include "platform/gfxkit/anim/AnimationSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace
{

using namespace Platform::GfxKit;
using Platform::Gfx::InvalidCall;
using Platform::Gfx::InvalidData;
using Platform::Gfx::NoInterface;
using Platform::Gfx::Ok;
using Platform::Gfx::Result;

// The deleter drops one reference with Release instead of deleting, so the reference counts
// asserted below include each Held the test keeps.
template <typename T> struct ReleaseOf
{
    void operator()(T* object) const { object->Release(); }
};
template <typename T> using Held = std::unique_ptr<T, ReleaseOf<T>>;

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
// returning void. The default of 4800 ticks per second matches the key times used throughout.
Held<KeyframedAnimationSet> MakeSet(const char* name, std::uint32_t playback, std::uint32_t animations,
                                    double ticks = 4800)
{
    KeyframedAnimationSet* set = nullptr;
    EXPECT_EQ(Ok, CreateKeyframedAnimationSet(name, ticks, playback, animations, 0, nullptr, &set));
    return Held<KeyframedAnimationSet>(set);
}

// One target "bone" moving from (0, 0, 0) at tick 0 to (4, 0, 0) at tick 9600 (2 s at 4800 per second).
Held<KeyframedAnimationSet> Slide(std::uint32_t playback)
{
    // Gives one animation slot, so the later registration under another name is refused.
    Held<KeyframedAnimationSet> set = MakeSet("slide", playback, 1);
    const KeyVector3 keys[] = {{0, {0, 0, 0}}, {9600, {4, 0, 0}}};
    // The counts are scale, rotation and translation keys in that order, followed by the three key
    // arrays in the same order: here only two translation keys.
    EXPECT_EQ(Ok, set->RegisterAnimationSRTKeys("bone", 0, 0, 2, nullptr, nullptr, keys, nullptr));
    return set;
}

// Compares element by element; a tolerance of 0 demands exact equality.
void ExpectNear(const Matrix& expected, const Matrix& actual, float tolerance)
{
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            EXPECT_NEAR(expected.m[r][c], actual.m[r][c], tolerance) << "row " << r << " column " << c;
        }
    }
}

Quaternion AxisAngle(Vector3 axis, float angle)
{
    Quaternion q;
    QuaternionRotationAxis(&q, &axis, angle);
    return q;
}

TEST(AnimationSetTest, PeriodPositionsAndInterpolation)
{
    Held<KeyframedAnimationSet> loop = Slide(PlaybackType::Loop);
    // The period is the last key time over the tick rate: 9600 / 4800 = 2 s.
    EXPECT_DOUBLE_EQ(2.0, loop->GetPeriod());
    EXPECT_STREQ("slide", loop->GetName());
    EXPECT_EQ(4800.0, loop->GetSourceTicksPerSecond());

    Vector3 scale, translation;
    // Rotation is seeded with a non-identity value so that the identity read back proves GetSRT
    // wrote it.
    Quaternion rotation{1, 1, 1, 1};
    // 1 s is 4800 ticks, halfway between the keys, so x is 2.
    ASSERT_EQ(Ok, loop->GetSRT(1.0, 0, &scale, &rotation, &translation));
    EXPECT_FLOAT_EQ(2.0f, translation.x);
    EXPECT_EQ(1.0f, scale.y); // kinds without keys are their identity
    EXPECT_EQ(0.0f, rotation.x);
    EXPECT_EQ(1.0f, rotation.w);
    // GetSRT does not apply the playback type. At 7 s a Loop set would wrap to 1 s, yet the last
    // key's value of 4 comes back.
    ASSERT_EQ(Ok, loop->GetSRT(7.0, 0, nullptr, nullptr, &translation));
    EXPECT_EQ(4.0f, translation.x); // the last key holds after the keys
    // Index 1 is past the only animation.
    EXPECT_EQ(InvalidCall, loop->GetSRT(0, 1, &scale, &rotation, &translation));

    struct Case
    {
        std::uint32_t playback;
        double time;
        double expected;
    };
    // Worked cases with a 2 s period. Loop 3.0 wraps to 1.0 and Loop −0.5 wraps to 1.5. Loop 4.0
    // gives 0, not 2. Once clamps into [0, 2]. PingPong bounces over 4 s, so 3.0 returns to 1.0
    // and 4.5 to 0.5.
    const Case cases[] = {
        {PlaybackType::Loop, 3.0, 1.0},     {PlaybackType::Once, 3.0, 2.0},
        {PlaybackType::PingPong, 3.0, 1.0}, {PlaybackType::Loop, -0.5, 1.5},
        {PlaybackType::Once, -1.0, 0.0},    {PlaybackType::PingPong, 4.5, 0.5},
        {PlaybackType::PingPong, 1.5, 1.5}, {PlaybackType::Loop, 4.0, 0.0},
    };
    for (const Case& c : cases)
    {
        Held<KeyframedAnimationSet> set = Slide(c.playback);
        EXPECT_NEAR(c.expected, set->GetPeriodicPosition(c.time), 1e-12)
            << "playback " << c.playback << " at " << c.time;
    }

    // The index is seeded with 7 so that reading 0 shows the lookup wrote it.
    std::uint32_t index = 7;
    const char* name = nullptr;
    EXPECT_EQ(Ok, loop->GetAnimationIndexByName("bone", &index));
    EXPECT_EQ(0u, index);
    EXPECT_NE(Ok, loop->GetAnimationIndexByName("other", &index));
    EXPECT_EQ(Ok, loop->GetAnimationNameByIndex(0, &name));
    EXPECT_STREQ("bone", name);
    // The set was made for one animation.
    const KeyVector3 key = {0, {1, 1, 1}};
    // The one slot is already used, so the registration fails and the count stays at one.
    EXPECT_EQ(InvalidCall, loop->RegisterAnimationSRTKeys("more", 1, 0, 0, &key, nullptr, nullptr, nullptr));
    EXPECT_EQ(1u, loop->GetNumAnimations());
}

TEST(AnimationSetTest, RotationFollowsTheShorterArcAndKeysAtZeroGiveNoPeriod)
{
    Held<KeyframedAnimationSet> set = MakeSet("turn", PlaybackType::Loop, 2);
    const Vector3 y{0, 1, 0};
    // The second key is written as its negative: the same rotation, the shorter arc still taken.
    Quaternion end = AxisAngle(y, 1.2f);
    // Negating every component gives the same rotation, so interpolation must still take the short
    // arc from 0.2 to 1.2 rad.
    end = {-end.x, -end.y, -end.z, -end.w};
    const KeyQuaternion keys[] = {{0, AxisAngle(y, 0.2f)}, {480, end}};
    ASSERT_EQ(Ok, set->RegisterAnimationSRTKeys("arm", 0, 2, 0, nullptr, keys, nullptr, nullptr));
    Quaternion half;
    // 0.05 s is 240 ticks, halfway to the key at 480, so this is the t = 0.5 sample.
    ASSERT_EQ(Ok, set->GetSRT(0.05, 0, nullptr, &half, nullptr));
    Quaternion expected;
    QuaternionSlerp(&expected, &keys[0].Value, &keys[1].Value, 0.5f);
    // 0.7 rad is the midpoint of 0.2 and 1.2 about the same axis. Magnitudes are compared because
    // the sampled quaternion may come back negated.
    const Quaternion direct = AxisAngle(y, 0.7f);
    EXPECT_NEAR(expected.w, half.w, 1e-6);
    EXPECT_NEAR(std::fabs(direct.y), std::fabs(half.y), 1e-5);
    EXPECT_NEAR(std::fabs(direct.w), std::fabs(half.w), 1e-5);

    Held<KeyframedAnimationSet> still = MakeSet("still", PlaybackType::Loop, 1);
    const KeyVector3 atZero[] = {{0, {1, 2, 3}}};
    // A single key at tick 0 makes the period zero.
    ASSERT_EQ(Ok, still->RegisterAnimationSRTKeys("arm", 0, 0, 1, nullptr, nullptr, atZero, nullptr));
    EXPECT_EQ(0.0, still->GetPeriod());
    // With a zero period, every time maps to position 0, including negative ones.
    for (double t : {0.0, 0.7, 123.0, -4.0})
    {
        EXPECT_EQ(0.0, still->GetPeriodicPosition(t));
    }
}

TEST(AnimationSetTest, DecomposedFrameMatrixAnimatesBackToItself)
{
    Matrix scaling, rotation, translation, frame, temp;
    MatrixScaling(&scaling, 1.5f, 0.5f, 2.0f);
    const Vector3 axis{0.3f, -1.0f, 0.6f};
    MatrixRotationAxis(&rotation, &axis, 2.1f);
    MatrixTranslation(&translation, -3, 4, 7.5f);
    MatrixMultiply(&frame, MatrixMultiply(&temp, &scaling, &rotation), &translation);

    KeyVector3 s, t;
    KeyQuaternion r;
    // The composed matrix is split back into one scale, one rotation and one translation key.
    ASSERT_EQ(Ok, MatrixDecompose(&s.Value, &r.Value, &t.Value, &frame));
    Held<KeyframedAnimationSet> set = MakeSet("rest", PlaybackType::Once, 1, 60);
    ASSERT_EQ(Ok, set->RegisterAnimationSRTKeys("frame", 1, 1, 1, &s, &r, &t, nullptr));

    AnimationController* raw = nullptr;
    // The first three capacities are outputs, sets and tracks, as in ControllerTest::Controller
    // below.
    ASSERT_EQ(Ok, CreateAnimationController(1, 1, 1, 1, &raw));
    Held<AnimationController> controller(raw);
    Matrix output;
    ASSERT_EQ(Ok, controller->RegisterAnimationOutput("frame", &output, nullptr, nullptr, nullptr));
    ASSERT_EQ(Ok, controller->SetTrackAnimationSet(0, set.get()));
    ASSERT_EQ(Ok, controller->SetTrackEnable(0, true));
    // With single keys the pose is constant, so any time rebuilds the decomposed matrix to within
    // 1e-5.
    ASSERT_EQ(Ok, controller->AdvanceTime(0.25, nullptr));
    ExpectNear(frame, output, 1e-5f);
}

TEST(AnimationSetTest, CompressionDropsKeysItCanRebuild)
{
    Held<KeyframedAnimationSet> set = MakeSet("walk", PlaybackType::PingPong, 2);
    std::vector<KeyVector3> line;
    // Eleven keys evenly spaced in both time and space lie on a line, so interpolating between the
    // ends rebuilds them and compression keeps two.
    for (int i = 0; i <= 10; ++i)
    {
        line.push_back({float(i * 480), {float(i), float(2 * i), -0.5f * float(i)}});
    }
    // A bend: straight to (2, 0, 0), then straight up.
    const KeyVector3 bend[] = {
        {0, {0, 0, 0}}, {480, {1, 0, 0}}, {960, {2, 0, 0}}, {1440, {2, 1, 0}}, {1920, {2, 2, 0}}};
    std::vector<KeyQuaternion> turn;
    // The rotation steps a constant 0.4 rad every 800 ticks, so slerp between the ends reproduces
    // every key and two are kept.
    for (int i = 0; i <= 6; ++i)
    {
        turn.push_back({float(i * 800), AxisAngle({0, 0, 1}, 0.4f * float(i))});
    }
    ASSERT_EQ(Ok, set->RegisterAnimationSRTKeys("hip", 0, 7, 11, nullptr, turn.data(), line.data(), nullptr));
    // Five scale keys with a corner at tick 960 that a straight line cannot rebuild; the ends and
    // the corner make the three expected at 389.
    ASSERT_EQ(Ok, set->RegisterAnimationSRTKeys("knee", 5, 0, 0, bend, nullptr, nullptr, nullptr));

    ByteBuffer* data = nullptr;
    ASSERT_EQ(Ok, set->Compress(0, 0.001f, nullptr, &data));
    Held<ByteBuffer> held(data);
    CompressedAnimationSet* raw = nullptr;
    // The compressed set is rebuilt from the original's name, tick rate and playback type together
    // with the compressed bytes.
    ASSERT_EQ(Ok, CreateCompressedAnimationSet(set->GetName(), set->GetSourceTicksPerSecond(),
                                               set->GetPlaybackType(), data, 0, nullptr, &raw));
    Held<CompressedAnimationSet> compressed(raw);

    EXPECT_STREQ("walk", compressed->GetName());
    // Both animations of "hip" end at tick 4800 (10 × 480 and 6 × 800), so each set's period is 1
    // s.
    EXPECT_EQ(set->GetPeriod(), compressed->GetPeriod());
    EXPECT_EQ(PlaybackType::PingPong, compressed->GetPlaybackType());
    ASSERT_EQ(2u, compressed->GetNumAnimations());
    const char* name = nullptr;
    ASSERT_EQ(Ok, compressed->GetAnimationNameByIndex(1, &name));
    EXPECT_STREQ("knee", name);
    EXPECT_EQ(2u, compressed->Animations()[0].translation.size());
    EXPECT_EQ(2u, compressed->Animations()[0].rotation.size());
    EXPECT_EQ(3u, compressed->Animations()[1].scale.size());

    // Samples every 0.037 s across the period. Rotations are compared by magnitude because q and
    // −q are the same rotation.
    for (double t = 0; t <= set->GetPeriod(); t += 0.037)
    {
        for (std::uint32_t a = 0; a < 2; ++a)
        {
            Vector3 s0, s1, t0, t1;
            Quaternion r0, r1;
            ASSERT_EQ(Ok, set->GetSRT(t, a, &s0, &r0, &t0));
            ASSERT_EQ(Ok, compressed->GetSRT(t, a, &s1, &r1, &t1));
            EXPECT_NEAR(t0.x, t1.x, 1e-4) << t;
            EXPECT_NEAR(t0.y, t1.y, 1e-4) << t;
            EXPECT_NEAR(t0.z, t1.z, 1e-4) << t;
            EXPECT_NEAR(s0.x, s1.x, 1e-4) << t;
            EXPECT_NEAR(s0.y, s1.y, 1e-4) << t;
            EXPECT_NEAR(std::fabs(r0.z), std::fabs(r1.z), 1e-4) << t;
            EXPECT_NEAR(std::fabs(r0.w), std::fabs(r1.w), 1e-4) << t;
        }
    }

    // Only key-framed sets answer to the key-framed interface.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(NoInterface, compressed->QueryInterface(KeyframedAnimationSetId, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(Ok, compressed->QueryInterface(AnimationSetId, &object));
    // The successful query added a reference, and releasing it leaves the count at the one the
    // Held keeps.
    EXPECT_EQ(1u, compressed->Release());
    EXPECT_EQ(Ok, set->QueryInterface(KeyframedAnimationSetId, &object));
    // The key-framed query returns the object as its AnimationSet base pointer.
    EXPECT_EQ(static_cast<AnimationSet*>(set.get()), object);
    EXPECT_EQ(1u, set->Release());

    // Negative, NaN and infinite lossiness are each refused, and the output pointer is cleared.
    for (float lossiness :
         {-0.1f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        ByteBuffer* refused = reinterpret_cast<ByteBuffer*>(1);
        EXPECT_EQ(InvalidCall, set->Compress(0, lossiness, nullptr, &refused));
        EXPECT_EQ(nullptr, refused);
    }
}

TEST(AnimationSetTest, DamagedCompressedDataIsRefused)
{
    Held<KeyframedAnimationSet> set = Slide(PlaybackType::Loop);
    ByteBuffer* data = nullptr;
    ASSERT_EQ(Ok, set->Compress(0, 0.02f, nullptr, &data));
    Held<ByteBuffer> good(data);
    const auto* bytes = static_cast<const std::uint8_t*>(good->GetBufferPointer());
    // Keeps a copy of the valid bytes, and each damaged case is built from it.
    const std::vector<std::uint8_t> original(bytes, bytes + good->GetBufferSize());

    // Overwrites four bytes at the offset in host byte order.
    const auto patched = [&](std::size_t at, std::uint32_t word) {
        std::vector<std::uint8_t> copy = original;
        std::memcpy(copy.data() + at, &word, 4);
        return copy;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::uint32_t nanBits;
    // Copies the NaN's bit pattern into an integer so it can be written as a word.
    std::memcpy(&nanBits, &nan, 4);
    // Layout: magic, count, name length, "bone", three counts, then the first key's time at 28.
    std::vector<std::vector<std::uint8_t>> damaged = {
        {},
        patched(0, 0x12345678u),                                         // not our magic
        patched(4, 0xFFFFFFFFu),                                         // huge animation count
        patched(8, 0x7FFFFFFFu),                                         // name longer than the block
        patched(24, 0x40000000u),                                        // huge translation key count
        patched(28, nanBits),                                            // a time that is not a number
        std::vector<std::uint8_t>(original.begin(), original.end() - 1), // cut short
    };
    // A valid block with one extra byte appended is also refused, so the data must fill the buffer
    // exactly.
    damaged.push_back(original);
    damaged.back().push_back(0); // a byte left over
    for (std::size_t i = 0; i < damaged.size(); ++i)
    {
        ByteBuffer* block = nullptr;
        // The buffer is sized to the case; for the empty case the copy is skipped.
        ASSERT_EQ(Ok, CreateBuffer(static_cast<std::uint32_t>(damaged[i].size()), &block));
        Held<ByteBuffer> held(block);
        if (!damaged[i].empty())
        {
            std::memcpy(block->GetBufferPointer(), damaged[i].data(), damaged[i].size());
        }
        // Seeded non-null so that the refusal is seen to clear it.
        CompressedAnimationSet* out = reinterpret_cast<CompressedAnimationSet*>(1);
        EXPECT_EQ(InvalidData, CreateCompressedAnimationSet("x", 4800, 0, block, 0, nullptr, &out))
            << "case " << i;
        EXPECT_EQ(nullptr, out);
    }
}

class ControllerTest : public ::testing::Test
{
protected:
    // The capacities are outputs, animation sets and tracks.
    Held<AnimationController> Controller(std::uint32_t outputs, std::uint32_t sets, std::uint32_t tracks)
    {
        AnimationController* controller = nullptr;
        EXPECT_EQ(Ok, CreateAnimationController(outputs, sets, tracks, 1, &controller));
        return Held<AnimationController>(controller);
    }

    // Tags a matrix with a value in row 0, column 1, so an output the controller never wrote can
    // be recognised.
    static Matrix Marker(float value)
    {
        Matrix m;
        m.m[0][1] = value;
        return m;
    }
};

TEST_F(ControllerTest, TracksWriteIntoRegisteredOutputs)
{
    Held<AnimationController> controller = Controller(2, 2, 2);
    Matrix upper = Marker(7), lower = Marker(8), moved = Marker(9);
    ASSERT_EQ(Ok, controller->RegisterAnimationOutput("upper", &upper, nullptr, nullptr, nullptr));
    ASSERT_EQ(Ok, controller->RegisterAnimationOutput("lower", &lower, nullptr, nullptr, nullptr));
    // Both output slots are in use.
    EXPECT_EQ(InvalidCall, controller->RegisterAnimationOutput("third", &moved, nullptr, nullptr, nullptr));

    Held<KeyframedAnimationSet> set = MakeSet("slide", PlaybackType::Loop, 1);
    const KeyVector3 keys[] = {{0, {0, 0, 0}}, {9600, {4, 0, 0}}};
    ASSERT_EQ(Ok, set->RegisterAnimationSRTKeys("lower", 0, 0, 2, nullptr, nullptr, keys, nullptr));
    ASSERT_EQ(Ok, controller->RegisterAnimationSet(set.get()));
    // Registering the same set twice is refused, so its count stays at 2: the caller and the
    // controller.
    EXPECT_EQ(InvalidCall, controller->RegisterAnimationSet(set.get()));
    EXPECT_EQ(2u, set->RefCount());
    ASSERT_EQ(Ok, controller->SetTrackAnimationSet(0, set.get()));
    ASSERT_EQ(Ok, controller->SetTrackEnable(0, true));
    ASSERT_EQ(Ok, controller->SetTrackWeight(0, 1));
    // 0.5 s is 2400 ticks, a quarter of the slide, so x is 1. AdvanceTime(0) writes the outputs
    // without moving the tracks.
    ASSERT_EQ(Ok, controller->SetTrackPosition(0, 0.5));
    ASSERT_EQ(Ok, controller->AdvanceTime(0, nullptr));
    Matrix expected;
    MatrixTranslation(&expected, 1, 0, 0);
    ExpectNear(expected, lower, 0);
    ExpectNear(Marker(7), upper, 0); // not animated: left as it was

    // The same name again: the writes move to the new matrix and no slot is taken.
    ASSERT_EQ(Ok, controller->RegisterAnimationOutput("lower", &moved, nullptr, nullptr, nullptr));
    ASSERT_EQ(Ok, controller->SetTrackSpeed(0, 2));
    ASSERT_EQ(Ok, controller->AdvanceTime(0.25, nullptr)); // 0.5 + 0.25 × 2 = 1.0 s
    MatrixTranslation(&expected, 2, 0, 0);
    ExpectNear(expected, moved, 0);
    MatrixTranslation(&expected, 1, 0, 0);
    // The old matrix keeps its last value once writes have moved away from it.
    ExpectNear(expected, lower, 0);

    // A clone with larger maximums drives the same outputs with the shared set.
    AnimationController* raw = nullptr;
    // A clone whose output maximum (1) is below the two outputs already registered is refused and
    // its pointer cleared.
    EXPECT_EQ(InvalidCall, controller->CloneAnimationController(1, 2, 2, 1, &raw));
    EXPECT_EQ(nullptr, raw);
    ASSERT_EQ(Ok, controller->CloneAnimationController(4, 64, 2, 1, &raw));
    Held<AnimationController> clone(raw);
    EXPECT_EQ(64u, clone->GetMaxNumAnimationSets());
    EXPECT_EQ(5u, set->RefCount()); // the caller, both controllers' registrations, both tracks
    AnimationSet* got = nullptr;
    ASSERT_EQ(Ok, clone->GetAnimationSet(0, &got));
    EXPECT_EQ(static_cast<AnimationSet*>(set.get()), got);
    got->Release();
    // 1.5 s slides to x = 3, written into the same caller-owned matrix that the first controller
    // used.
    ASSERT_EQ(Ok, clone->SetTrackPosition(0, 1.5));
    ASSERT_EQ(Ok, clone->AdvanceTime(0, nullptr));
    MatrixTranslation(&expected, 3, 0, 0);
    ExpectNear(expected, moved, 0);

    controller.reset();
    // After the first controller is released, three references remain: the caller's, the clone's
    // registration and the clone's track.
    EXPECT_EQ(3u, set->RefCount());
    ASSERT_EQ(Ok, clone->UnregisterAnimationSet(set.get()));
    EXPECT_EQ(0u, clone->GetNumAnimationSets());
    EXPECT_EQ(2u, set->RefCount()); // the track still plays it
}

TEST_F(ControllerTest, TracksOnOneOutputBlendByWeight)
{
    Held<AnimationController> controller = Controller(1, 2, 2);
    Vector3 translation;
    Quaternion rotation;
    Matrix matrix;
    ASSERT_EQ(Ok, controller->RegisterAnimationOutput("joint", &matrix, nullptr, &rotation, &translation));
    Held<KeyframedAnimationSet> first = MakeSet("a", PlaybackType::Loop, 1);
    Held<KeyframedAnimationSet> second = MakeSet("b", PlaybackType::Loop, 1);
    const KeyVector3 at0[] = {{0, {0, 0, 0}}};
    const KeyVector3 at4[] = {{0, {4, 0, 0}}};
    const KeyQuaternion turned[] = {{0, AxisAngle({0, 1, 0}, 1.0f)}};
    ASSERT_EQ(Ok, first->RegisterAnimationSRTKeys("joint", 0, 0, 1, nullptr, nullptr, at0, nullptr));
    ASSERT_EQ(Ok, second->RegisterAnimationSRTKeys("joint", 0, 1, 1, nullptr, turned, at4, nullptr));
    for (std::uint32_t track = 0; track < 2; ++track)
    {
        ASSERT_EQ(Ok, controller->SetTrackAnimationSet(track, track == 0 ? first.get() : second.get()));
        ASSERT_EQ(Ok, controller->SetTrackEnable(track, true));
    }
    ASSERT_EQ(Ok, controller->SetTrackWeight(0, 1));
    // Weights 1 and 3 blend 3/4 of the second track. Translation is 0 × 1/4 + 4 × 3/4 = 3, and
    // rotation is 3/4 of 1 rad, which is 0.75 rad.
    ASSERT_EQ(Ok, controller->SetTrackWeight(1, 3));
    ASSERT_EQ(Ok, controller->AdvanceTime(0, nullptr));
    EXPECT_FLOAT_EQ(3.0f, translation.x);
    const Quaternion expected = AxisAngle({0, 1, 0}, 0.75f);
    EXPECT_NEAR(expected.y, rotation.y, 1e-6);
    // Row 3, column 0 of the output matrix holds the x translation.
    EXPECT_NEAR(3.0f, matrix.m[3][0], 1e-6);

    // A disabled track neither moves nor contributes.
    ASSERT_EQ(Ok, controller->SetTrackEnable(1, false));
    // With only track 0 playing, translation returns to 0 and rotation to identity.
    ASSERT_EQ(Ok, controller->AdvanceTime(1.0, nullptr));
    EXPECT_EQ(0.0f, translation.x);
    EXPECT_EQ(0.0f, rotation.y);
}

} // namespace
