/*
 * Tests the UI library's timers, typed animation tracks and window animations, all against a clock
 * the tests set by hand through the time override. The Timers fixture starts the clock at 1.0 with
 * one top-level owner window, and PassAt moves the clock, runs one timer pass and returns the
 * fired handles in delivery order. Track tests use Bound to tie a property description to a local
 * value, so a track's Apply can be checked by reading that value. Window tests load animations
 * from XML layouts, write them back with SaveXml, and step them through the manager's Update. Each
 * fixture that sets the override puts it back to -1.0 in TearDown.
 */
#include "UiFixture.h"

#include "foundation/PropertyDescription.h"
#include "ui/Clock.h"
#include "ui/WindowAnimation.h"

#include <tinyxml.h>

#include <cmath>

using BaseLib::CGenericProperty;
using BaseLib::CPoint;
using UILib::CGenericAnimationTrack;
using UILib::CWindow;
using UILib::CWindowAnimation;
using UILib::CWindowAnimationSet;
using UILib::CWindowMessage;
using UiTest::CTestWindow;

namespace
{

// Timers

class Timers : public UiTest::UiFixture
{
protected:
    // Due times are counted from 1.0 here, with intervals in milliseconds and times in seconds: a
    // 100 ms timer set now is due at 1.1. The owner lists "Timer" as consumed so its own timer
    // messages land in received.
    void SetUp() override
    {
        UILib::SetTimeOverride(1.0);
        owner = Child(nullptr, "owner", 0, 0, 10, 10);
        owner->consumed = {"Timer"};
        manager->AddLayer(owner); // deleted at shut-down
    }
    // Resets the override before the base fixture tears down.
    void TearDown() override
    {
        UILib::SetTimeOverride(-1.0);
        UiFixture::TearDown();
    }
    // Runs one pass at the given time; the timer handles of the "Timer" messages it sent.
    std::vector<UILib::Handle> PassAt(double time)
    {
        // The override is set before the pass, so ProcessTimers compares due times with this time.
        // Clearing received first leaves only this pass's messages.
        UILib::SetTimeOverride(time);
        owner->received.clear();
        manager->ProcessTimers();
        std::vector<UILib::Handle> fired;
        // Each delivered message must be a "Timer" input message; its first field carries the
        // timer handle.
        for (const CWindowMessage& message : owner->received)
        {
            EXPECT_TRUE(message.Is("Timer"));
            EXPECT_TRUE(message.IsInput());
            fired.push_back(message.first);
        }
        return fired;
    }
    using Fired = std::vector<UILib::Handle>;

    CTestWindow* owner = nullptr;
};

TEST_F(Timers, OneShotPeriodicAndZero)
{
    const UILib::Handle once = owner->SetTimer(100, false);
    // 1.05 is before the due time 1.1, so nothing fires yet.
    EXPECT_EQ(PassAt(1.05), Fired{});
    EXPECT_EQ(PassAt(1.1), Fired{once});
    EXPECT_FALSE(manager->KillTimer(once)) << "a fired one-shot timer is gone";
    EXPECT_EQ(PassAt(2.0), Fired{});

    // Set at 2.0 with a 100 ms period. Each pass lies 0.35 s after the last, which spans more than
    // three periods, yet each pass fires it exactly once.
    const UILib::Handle periodic = owner->SetTimer(100, true);
    for (int frame = 1; frame <= 4; ++frame)
    {
        EXPECT_EQ(PassAt(2.0 + 0.35 * frame), Fired{periodic}) << "frame " << frame;
    }
    // Killing a live timer returns true; a second kill finds nothing.
    EXPECT_TRUE(owner->KillTimer(periodic));
    EXPECT_FALSE(owner->KillTimer(periodic));

    // A zero interval fires on the next pass but not on the one after. SetTimerInterval then
    // fails, so the timer is gone even though it was set as periodic.
    const UILib::Handle zero = owner->SetTimer(0, true);
    EXPECT_EQ(PassAt(3.5), Fired{zero});
    EXPECT_EQ(PassAt(3.6), Fired{});
    EXPECT_FALSE(manager->SetTimerInterval(zero, 10));
}

TEST_F(Timers, EarlierDueFiresFirstAndIntervalsReArm)
{
    // Set first but due later (1.2 against 1.1): the pass at 1.3 delivers by due time, not by
    // order of creation.
    const UILib::Handle later = owner->SetTimer(200, false);
    const UILib::Handle earlier = owner->SetTimer(100, false);
    EXPECT_EQ(PassAt(1.3), (Fired{earlier, later}));

    const UILib::Handle t = owner->SetTimer(1000, false);
    EXPECT_TRUE(manager->SetTimerInterval(t, 50)); // due 1.35, now periodic
    EXPECT_EQ(PassAt(1.35), Fired{t});
    // Re-armed from 1.35 to 1.40, which 1.41 has passed, so it fires again.
    EXPECT_EQ(PassAt(1.41), Fired{t});
}

TEST_F(Timers, DeletingTheOwnerKillsItsTimers)
{
    CTestWindow* other = Child(nullptr, "other", 0, 0, 10, 10);
    const UILib::Handle t = other->SetTimer(10, true);
    // The deleted window's timer is gone: it cannot be killed and never fires.
    other->Delete();
    EXPECT_FALSE(manager->KillTimer(t));
    EXPECT_EQ(PassAt(5.0), Fired{});
}

// Each delivered timer sets a new zero-interval one from inside the pass. Every pass still
// delivers exactly one, so a timer added during a pass waits for the next pass.
TEST_F(Timers, AHandlerSettingZeroTimersGetsOnePerPass)
{
    owner->onMessage = [this](const CWindowMessage& message) {
        if (message.Is("Timer"))
        {
            owner->SetTimer(0, false);
        }
        return false;
    };
    owner->SetTimer(0, false);
    // The clock stands still during the pass, as under the framework's frame time.
    for (int pass = 0; pass < 3; ++pass)
    {
        EXPECT_EQ(PassAt(2.0).size(), 1u) << "pass " << pass;
    }
}

TEST_F(Timers, UnhandledTimerIsConsumedWithAWarning)
{
    // plain has no consumed list, so nothing handles its timer message.
    CTestWindow* plain = Child(owner, "plain", 0, 0, 5, 5);
    const UILib::Handle t = plain->SetTimer(0, false);
    Platform::DebugOutputCapture capture;
    PassAt(1.0);
    EXPECT_NE(capture.Text().find("unhandled timer"), std::string::npos) << capture.Text();
    // 16 bytes hold the eight hex digits of the handle and the terminator. The warning must name
    // the handle in this form.
    char handleText[16];
    std::snprintf(handleText, sizeof(handleText), "%08x", t);
    EXPECT_NE(capture.Text().find(handleText), std::string::npos);
    // The unhandled message is not passed up to the parent owner.
    EXPECT_TRUE(owner->received.empty()) << "not bubbled";
}

// Tracks

template <typename Description, typename Value> struct Bound
{
    Description description;
    Value value{};
    // The property carries the addresses of value and description, so what a track applies through
    // it lands in value.
    CGenericProperty Property() { return CGenericProperty(&value, &description); }
};

// Returns null when the property's type has no track kind, as for the filename property below.
// Keys are added in the given order from their text form.
std::unique_ptr<CGenericAnimationTrack> TrackWithKeys(CGenericProperty property,
                                                      std::vector<std::pair<float, std::string>> keys)
{
    auto track = UILib::CreateAnimationTrack(property);
    EXPECT_NE(track, nullptr);
    if (track != nullptr)
    {
        for (const auto& [time, text] : keys)
        {
            track->AddKeyFromText(time, text);
        }
    }
    return track;
}

// Reads the key count from the track's lookup table and each key back as text, in key order.
std::vector<std::string> KeyTexts(const CGenericAnimationTrack& track)
{
    std::vector<std::string> texts;
    for (int i = 0; i < track.GetLookUpTable().GetKeyCount(); ++i)
    {
        texts.push_back(track.GetKeyValueText(i));
    }
    return texts;
}

TEST(AnimationTracks, FloatLinear)
{
    // The last two numbers bound the value to -100 … 100, as the 500 key below shows.
    Bound<BaseLib::CPropertyDescriptionGenericScalar<float>, float> f{{"F", "", 0.0f, -100.0f, 100.0f}};
    auto track = TrackWithKeys(f.Property(), {{0.0f, "0"}, {1.0f, "10"}});
    // Floats interpolate linearly, so 0.5 lies halfway at 5. Times outside the keys hold the
    // nearest end key: 2.0 gives 10 and -1.0 gives 0.
    EXPECT_EQ(track->GetInterpolation(), 1);
    const std::pair<float, float> cases[] = {{0.5f, 5.0f}, {2.0f, 10.0f}, {-1.0f, 0.0f}};
    for (const auto& [time, expected] : cases)
    {
        track->Apply(time);
        EXPECT_EQ(f.value, expected) << time;
    }
    EXPECT_EQ(track->GetValueText(0.5f), "5");
    track->AddKeyFromText(1.0f, "20"); // an equal time replaces
    EXPECT_EQ(KeyTexts(*track), (std::vector<std::string>{"0", "20"}));
    // The description's bounds apply.
    track->AddKeyFromText(3.0f, "500");
    // The key at 3.0 holds 500, which the upper bound cuts to 100.
    track->Apply(3.0f);
    EXPECT_EQ(f.value, 100.0f);
}

TEST(AnimationTracks, BoolAndEnumerationStep)
{
    Bound<BaseLib::CPropertyDescriptionGenericBool, bool> b{{"B", "", false}};
    auto boolTrack = TrackWithKeys(b.Property(), {{0.0f, "false"}, {1.0f, "true"}});
    // Bools step rather than blend: 0.99 still holds the earlier key, and the value turns only at
    // the next key's time.
    EXPECT_EQ(boolTrack->GetInterpolation(), 0);
    boolTrack->Apply(0.99f);
    EXPECT_FALSE(b.value);
    boolTrack->Apply(1.0f);
    EXPECT_TRUE(b.value);

    // Enum keys are indices into "a b c". At 0.5 the value is still index 0, not a blend towards
    // 2, and the key texts stay indices.
    Bound<BaseLib::CPropertyDescriptionGenericEnum, int> e{{"E", "", "a", "a b c"}};
    auto enumTrack = TrackWithKeys(e.Property(), {{0.0f, "0"}, {1.0f, "2"}});
    EXPECT_EQ(enumTrack->GetInterpolation(), 0);
    enumTrack->Apply(0.5f);
    EXPECT_EQ(e.value, 0);
    enumTrack->Apply(1.0f);
    EXPECT_EQ(e.value, 2);
    EXPECT_EQ(KeyTexts(*enumTrack), (std::vector<std::string>{"0", "2"}));
}

TEST(AnimationTracks, VectorColourAndOthers)
{
    Bound<BaseLib::CPropertyDescriptionGenericScalar<BaseLib::CVector3>, BaseLib::CVector3> v{
        {"V", "", {}, {-10, -10, -10}, {10, 10, 10}}};
    // A vector key is read from "(x, y, z)" and written back in the same form.
    auto vectorTrack = TrackWithKeys(v.Property(), {{0.0f, "(1.5, -2, 3.25)"}});
    vectorTrack->Apply(0.0f);
    EXPECT_EQ(v.value.x, 1.5f);
    EXPECT_EQ(v.value.y, -2.0f);
    EXPECT_EQ(v.value.z, 3.25f);
    EXPECT_EQ(KeyTexts(*vectorTrack), (std::vector<std::string>{"(1.5, -2, 3.25)"}));

    Bound<BaseLib::CPropertyDescriptionGenericColor, BaseLib::CColor> c{{"C", "", {}}};
    // A three-part colour gets alpha 255 when read. Applying before the first key gives that key's
    // colour.
    auto colourTrack = TrackWithKeys(c.Property(), {{0.0f, "(255, 0, 0)"}, {1.0f, "(0, 0, 255, 128)"}});
    EXPECT_EQ(KeyTexts(*colourTrack), (std::vector<std::string>{"(255, 0, 0, 255)", "(0, 0, 255, 128)"}));
    colourTrack->Apply(-1.0f);
    EXPECT_EQ(c.value, BaseLib::CColor(255, 0, 0, 255));

    Bound<BaseLib::CPropertyDescriptionGenericString<BaseLib::CString>, BaseLib::CString> s{{"S", "", ""}};
    auto stringTrack = TrackWithKeys(s.Property(), {{0.0f, "one"}, {1.0f, "two"}});
    // Strings step too: at 0.7 the value is still the key at 0.
    stringTrack->Apply(0.7f);
    EXPECT_EQ(s.value, "one");

    Bound<BaseLib::CPropertyDescriptionGenericFilename<std::string>, std::string> file{
        {"File", "", "", "*.png", "", false}};
    // Filename properties have no track kind, so no track is made.
    EXPECT_EQ(UILib::CreateAnimationTrack(file.Property()), nullptr);
}

// Animations

// A float property whose value equals the animation time: keys (0, 0) and (10, 10), linear.
struct TimeProbe
{
    Bound<BaseLib::CPropertyDescriptionGenericScalar<float>, float> f{{"F", "", 0.0f, -100.0f, 100.0f}};
    CWindowAnimationSet set;
    CWindowAnimation* animation = nullptr;

    // With keys at 0 and 10, the value equals the time anywhere in 0 … 10. A length below 10
    // therefore cuts the animation before its last key, and the value shows where playback
    // stopped.
    TimeProbe(float length, bool loop)
    {
        animation = set.GetOrCreateAnimation("a");
        set.AddKey(*animation, 0.0f, f.Property(), "0");
        set.AddKey(*animation, 10.0f, f.Property(), "10");
        animation->SetLength(length);
        animation->SetLoop(loop);
    }
};

TEST(WindowAnimations, PlayForwardReverseAndLoop)
{
    TimeProbe forward(2.0f, false);
    // Six 0.5 s updates run past the 2.0 length. The value stops at 2.0 and the animation stops.
    // applied skips repeats, so the last two updates add nothing.
    forward.set.Play("a", 1.0f, false);
    std::vector<float> applied;
    for (int frame = 0; frame < 6; ++frame)
    {
        forward.set.Update(0.5f);
        if (applied.empty() || applied.back() != forward.f.value)
        {
            applied.push_back(forward.f.value);
        }
    }
    EXPECT_EQ(applied, (std::vector<float>{0.5f, 1.0f, 1.5f, 2.0f}));
    EXPECT_FALSE(forward.set.IsPlaying("a"));

    TimeProbe reverse(2.0f, false);
    // Played reversed at speed 2, the animation starts at its length, 2.0. A 0.5 s update moves
    // the time back by 1.0; the next 0.75 s would go below 0, so the value stops at 0 and playback
    // ends.
    reverse.set.Play("a", 2.0f, true);
    EXPECT_EQ(reverse.animation->GetTime(), 2.0f);
    reverse.set.Update(0.5f);
    EXPECT_EQ(reverse.f.value, 1.0f);
    reverse.set.Update(0.75f);
    EXPECT_EQ(reverse.f.value, 0.0f);
    EXPECT_FALSE(reverse.set.IsAnyPlaying());

    TimeProbe looping(2.0f, true);
    // SetTime applies at once, with no Update. On a looping animation of length 2, the time 2.5
    // wraps to 0.5.
    looping.animation->SetTime(2.5f);
    EXPECT_EQ(looping.f.value, 0.5f);

    TimeProbe empty(0.0f, true);
    // With zero length the time stays 0 and the animation never reaches an end, so it keeps
    // playing.
    empty.set.Play("a", 1.0f, false);
    empty.set.Update(1.3f);
    EXPECT_EQ(empty.animation->GetTime(), 0.0f);
    EXPECT_TRUE(empty.set.IsPlaying("a"));
}

// A window with a float and a colour property besides the base ones.
class CAnimatedWindow : public CWindow
{
public:
    // The base properties come first, then Alpha (bounded 0 … 1) and Tint, so animation tracks
    // with those names can bind to this window. The descriptions are static and shared by every
    // instance; each list entry pairs them with this window.
    void GetProperties(UILib::CPropertyList& list) override
    {
        CWindow::GetProperties(list);
        static const BaseLib::CPropertyDescriptionScalar<CAnimatedWindow, float> alpha(
            "Alpha", "", 1.0f, 0.0f, 1.0f, &CAnimatedWindow::SetAlpha, &CAnimatedWindow::GetAlpha);
        static const BaseLib::CPropertyDescriptionColor<CAnimatedWindow> tint(
            "Tint", "", BaseLib::CColor(), &CAnimatedWindow::SetTint, &CAnimatedWindow::GetTint);
        list.emplace_back(this, &alpha);
        list.emplace_back(this, &tint);
    }
    void SetAlpha(float value) { m_alpha = value; }
    float GetAlpha() const { return m_alpha; }
    void SetTint(const BaseLib::CColor& value) { m_tint = value; }
    BaseLib::CColor GetTint() const { return m_tint; }

private:
    float m_alpha = 1.0f;
    BaseLib::CColor m_tint;
};

class AnimatedWindows : public UiTest::UiFixture
{
protected:
    // Resets the override, which the position test sets.
    void TearDown() override
    {
        UILib::SetTimeOverride(-1.0);
        UiFixture::TearDown();
    }
    // Returns the root element, which belongs to document, so the caller's document must outlive
    // it.
    static TiXmlElement* Parse(TiXmlDocument& document, const char* text)
    {
        document.Parse(text);
        EXPECT_FALSE(document.Error()) << document.ErrorDesc();
        return document.RootElement();
    }
    // Serialises through SaveXml and prints the document, so two windows can be compared as text.
    static std::string Written(CWindow& window)
    {
        TiXmlDocument document;
        window.SaveXml(&document, false);
        TiXmlPrinter printer;
        document.Accept(&printer);
        return printer.CStr();
    }
};

TEST_F(AnimatedWindows, LengthsFromTheLayout)
{
    TiXmlDocument document;
    CWindow window;
    ASSERT_TRUE(window.LoadXml(Parse(document, R"xml(<window>
        <animation name="five"><track name="Position"><key time="0" value="(0, 0)"/><key time="5" value="(5, 0)"/></track></animation>
        <animation name="one"><track name="Position"><key time="1" value="(1, 0)"/></track></animation>
        <animation name="inf" length="inf" loop="YES"><track name="Position"><key time="nan" value="(1, 0)"/></track></animation>
        <animation length="9"/>
        </window>)xml")));
    const CWindowAnimationSet* set = window.GetAnimations();
    ASSERT_NE(set, nullptr);
    // The animation without a name is not kept, so only three remain.
    EXPECT_EQ(set->GetCount(), 3u);
    // "five" takes the time of its last key as its length. "one", keyed only at 1, and "inf",
    // whose length is not finite, both get 3.
    EXPECT_EQ(set->FindAnimation("five")->GetLength(), 5.0f);
    EXPECT_EQ(set->FindAnimation("one")->GetLength(), 3.0f);
    const CWindowAnimation* inf = set->FindAnimation("inf");
    EXPECT_EQ(inf->GetLength(), 3.0f);
    // "YES" is read as a true loop flag, and the key time "nan" is read as 0.
    EXPECT_TRUE(inf->GetLoop());
    EXPECT_EQ(inf->GetTracks()[0]->GetLookUpTable().GetKey(0), 0.0f);
}

TEST_F(AnimatedWindows, ReadWriteReadGivesTheSameKeys)
{
    const char* layout = R"xml(<window type="CWindow">
        <animation name="show" length="2" loop="false">
          <track name="Alpha" interpolation="2"><key time="0" value="0"/><key time="1.5" value="0.75"/></track>
          <track name="Position"><key time="0" value="(-10, 20)"/><key time="2" value="(30, 40)"/></track>
          <track name="Tint"><key time="0" value="(255, 0, 0, 255)"/><key time="2" value="(10, 20, 30, 40)"/></track>
          <track name="Visible"><key time="0" value="true"/><key time="2" value="false"/></track>
        </animation></window>)xml";
    TiXmlDocument document;
    CAnimatedWindow first;
    ASSERT_TRUE(first.LoadXml(Parse(document, layout)));
    const std::string once = Written(first);
    // The written layout gives the colour all four parts and keeps the interpolation setting.
    EXPECT_NE(once.find(R"xml(value="(255, 0, 0, 255)")xml"), std::string::npos) << once;
    EXPECT_NE(once.find(R"xml(interpolation="2")xml"), std::string::npos);

    TiXmlDocument again;
    CAnimatedWindow second;
    ASSERT_TRUE(second.LoadXml(Parse(again, once.c_str())));
    // A second read and write, and then a third, give the same text as the first write.
    EXPECT_EQ(Written(second), once);
    TiXmlDocument third;
    CAnimatedWindow last;
    ASSERT_TRUE(last.LoadXml(Parse(third, Written(second).c_str())));
    EXPECT_EQ(Written(last), once);

    // A track without keys is not written.
    CWindowAnimationSet& set = last.EnsureAnimations();
    // The current property list is fetched so a track can be made for its first entry.
    UILib::CPropertyList list;
    last.GetProperties(list);
    set.GetOrCreateAnimation("show")->GetOrCreateTrack(list[0]); // "Name", no keys
    EXPECT_EQ(Written(last), once);
}

TEST_F(AnimatedWindows, PositionTrackMovesTheWindowFrameByFrame)
{
    TiXmlDocument document;
    CWindow* window = Child(nullptr, "w", 0, 0, 10, 10);
    ASSERT_TRUE(window->LoadXml(Parse(document, R"xml(<window>
        <animation name="slide" length="1"><track name="Position"><key time="0" value="(0, 0)"/><key time="1" value="(100, 0)"/></track></animation>
        <animation name="cut"><track name="Size"><key time="0" value="(20, 20)"/></track><track name="Bogus"/><track name="Position"><key time="0" value="(7, 7)"/></track></animation>
        <animation name="after"><track name="Position"><key time="0" value="(1, 1)"/></track></animation>
        </window>)xml")));
    // An unknown track name ends only its own animation's tracks.
    EXPECT_EQ(window->GetAnimations()->FindAnimation("cut")->GetTracks().size(), 1u);
    // Only "cut" lost tracks; the next animation is read in full.
    EXPECT_EQ(window->GetAnimations()->FindAnimation("after")->GetTracks().size(), 1u);

    // One Update at 100.0 sets the frame time that the 0.25 s steps are measured from. Each step
    // moves the 1 s slide a quarter of the way, 25 pixels. The last step is past the end, so the
    // window stays at 100 and the animation stops.
    UILib::SetTimeOverride(100.0);
    manager->Update();
    window->PlayAnimation("slide", false, 1.0f, false);
    std::vector<CPoint> path;
    for (double t : {100.25, 100.5, 100.75, 101.0, 101.25})
    {
        UILib::SetTimeOverride(t);
        manager->Update();
        path.push_back(window->GetPosition());
    }
    EXPECT_EQ(path, (std::vector<CPoint>{{25, 0}, {50, 0}, {75, 0}, {100, 0}, {100, 0}}));
    EXPECT_FALSE(window->IsAnyAnimationPlaying(false));

    // Recursive operations reach the children.
    CWindow* parent = Child(nullptr, "p", 0, 0, 10, 10);
    parent->AddChild(window->GetHandle());
    parent->PlayAnimation("slide", true, 1.0f, true);
    // Only the recursive query sees the child's animation; the parent has no "slide" of its own.
    EXPECT_TRUE(parent->IsAnimationPlaying("slide", true));
    EXPECT_FALSE(parent->IsAnimationPlaying("slide", false));
    // Setting the time recursively places the child at once: 0.5 of the slide is 50 pixels.
    parent->SetAnimationTime("slide", 0.5f, true);
    EXPECT_EQ(window->GetPosition(), CPoint(50, 0));
    parent->Delete();
}

TEST_F(AnimatedWindows, BindTracksFollowsTheCurrentPropertyList)
{
    Bound<BaseLib::CPropertyDescriptionGenericScalar<float>, float> oldTarget{
        {"Level", "", 0.0f, 0.0f, 10.0f}};
    Bound<BaseLib::CPropertyDescriptionGenericScalar<float>, float> newTarget{
        {"Level", "", 0.0f, 0.0f, 10.0f}};
    CWindowAnimationSet set;
    CWindowAnimation* animation = set.GetOrCreateAnimation("a");
    // The track is made against oldTarget, and both properties are named "Level".
    set.AddKey(*animation, 0.0f, oldTarget.Property(), "4");

    // Binding re-points the track, by property name, to newTarget's value. The old target is no
    // longer written.
    set.BindTracks({newTarget.Property()});
    animation->SetTime(0.0f);
    EXPECT_EQ(newTarget.value, 4.0f);
    EXPECT_EQ(oldTarget.value, 0.0f);

    // With an empty list the track is unbound: SetTime does not apply it, and WriteXml writes no
    // track element for it.
    set.BindTracks({});
    newTarget.value = 0.0f;
    animation->SetTime(0.0f);
    EXPECT_EQ(newTarget.value, 0.0f) << "unbound tracks are not applied";
    TiXmlElement element("window");
    set.WriteXml(&element);
    EXPECT_EQ(element.FirstChildElement("animation")->FirstChildElement("track"), nullptr);

    // Binding again to a matching property restores both apply and write.
    set.BindTracks({newTarget.Property()});
    animation->SetTime(0.0f);
    EXPECT_EQ(newTarget.value, 4.0f) << "bound again";
}

} // namespace
