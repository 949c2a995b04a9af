/*
 * Keeps named keyframe animations for a window and reads and writes them as "animation" elements
 * of a layout. A CWindowAnimationSet owns its animations, each CWindowAnimation owns one track per
 * property name, and BindTracks binds each track to the property of the same name in a property
 * list. Play starts an animation, Update advances every playing one, and SetTime applies the
 * resulting time to all of that animation's tracks.
 */
#include "ui/WindowAnimation.h"

#include "foundation/Xml.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdio>

namespace UILib
{

namespace
{

std::string FormatFloat(float value)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    return text;
}

// A float attribute that must be a finite number; anything else gives the default.
float FiniteAttribute(const TiXmlElement* element, const char* name, float defaultValue)
{
    const float value = BaseLib::XmlGetFloatAttribute(element, name, defaultValue);
    return std::isfinite(value) ? value : defaultValue;
}

} // namespace

// Only sets the starting point; the tracks see the new time on the next Advance or SetTime. A
// reversed run starts at m_length and counts down to 0.
void CWindowAnimation::Start(bool reverse)
{
    m_playing = true;
    m_reverse = reverse;
    m_time = reverse ? m_length : 0.0f;
}

void CWindowAnimation::SetTime(float t)
{
    // A looping animation never stops by itself; the others clamp at the end they run towards and
    // stop playing, and the tracks still get that end time once.
    if (m_loop)
    {
        // A length of 0 has no remainder to take: the animation stays at its start.
        t = m_length > 0.0f ? std::fmod(t, m_length) : 0.0f;
    }
    else if (!m_reverse)
    {
        // Written as !(t < m_length) so that a NaN time also ends at the length.
        if (!(t < m_length))
        {
            t = m_length;
            m_playing = false;
        }
    }
    else if (t <= 0.0f)
    {
        t = 0.0f;
        m_playing = false;
    }
    m_time = t;
    for (const auto& track : m_tracks)
    {
        track->Apply(t);
    }
}

void CWindowAnimation::Advance(float elapsed)
{
    // The speed scales the step and reverse subtracts it: speed 2, elapsed 0.1 and reverse move a
    // time of 1 to 0.8.
    SetTime(m_time + m_speed * (m_reverse ? -elapsed : elapsed));
}

CGenericAnimationTrack* CWindowAnimation::FindTrack(const std::string& name) const
{
    for (const auto& track : m_tracks)
    {
        if (track->GetName() == name)
        {
            return track.get();
        }
    }
    return nullptr;
}

// Null for a property without a description or when CreateAnimationTrack makes no track. The
// returned pointer outlives later push_backs, since each track is held by its own unique_ptr.
CGenericAnimationTrack* CWindowAnimation::GetOrCreateTrack(const BaseLib::CGenericProperty& property)
{
    if (property.GetDescription() == nullptr)
    {
        return nullptr;
    }
    if (CGenericAnimationTrack* existing = FindTrack(property.GetDescription()->GetName()))
    {
        return existing;
    }
    std::unique_ptr<CGenericAnimationTrack> track = CreateAnimationTrack(property);
    if (track == nullptr)
    {
        return nullptr;
    }
    m_tracks.push_back(std::move(track));
    return m_tracks.back().get();
}

CWindowAnimation* CWindowAnimationSet::GetOrCreateAnimation(const std::string& name)
{
    if (CWindowAnimation* existing = FindAnimation(name))
    {
        return existing;
    }
    m_animations.push_back(std::make_unique<CWindowAnimation>(name));
    return m_animations.back().get();
}

CWindowAnimation* CWindowAnimationSet::FindAnimation(const std::string& name) const
{
    for (const auto& animation : m_animations)
    {
        if (animation->GetName() == name)
        {
            return animation.get();
        }
    }
    return nullptr;
}

// An unknown name is ignored; the speed stays with the animation for later Advance calls.
void CWindowAnimationSet::Play(const std::string& name, float speed, bool reverse)
{
    if (CWindowAnimation* animation = FindAnimation(name))
    {
        animation->SetSpeed(speed);
        animation->Start(reverse);
    }
}

bool CWindowAnimationSet::IsPlaying(const std::string& name) const
{
    const CWindowAnimation* animation = FindAnimation(name);
    return animation != nullptr && animation->IsPlaying();
}

bool CWindowAnimationSet::IsAnyPlaying() const
{
    for (const auto& animation : m_animations)
    {
        if (animation->IsPlaying())
        {
            return true;
        }
    }
    return false;
}

// A non-looping animation that reaches its end is stopped by SetTime and so is skipped from the
// next call on.
void CWindowAnimationSet::Update(float elapsed)
{
    for (const auto& animation : m_animations)
    {
        if (animation->IsPlaying())
        {
            animation->Advance(elapsed);
        }
    }
}

// Each track is first made unbound, so a track whose name is missing from the list stays unbound
// and WriteXml leaves it out.
void CWindowAnimationSet::BindTracks(const CPropertyList& list)
{
    for (const auto& animation : m_animations)
    {
        for (const auto& track : animation->GetTracks())
        {
            track->SetUnbound();
            for (const BaseLib::CGenericProperty& property : list)
            {
                if (property.GetDescription()->GetName() == track->GetName())
                {
                    track->SetProperty(property);
                    break;
                }
            }
        }
    }
}

// The length grows to the latest key time even when no track can be made: a key at 5 in an
// animation of length 3 makes it 5.
bool CWindowAnimationSet::AddKey(CWindowAnimation& animation, float time,
                                 const BaseLib::CGenericProperty& property, const std::string& valueText)
{
    animation.SetLength(std::max(animation.GetLength(), time));
    CGenericAnimationTrack* track = animation.GetOrCreateTrack(property);
    if (track == nullptr)
    {
        return false;
    }
    track->AddKeyFromText(time, valueText);
    return true;
}

void CWindowAnimationSet::ReadXml(const TiXmlElement* windowElement, const CPropertyList& list)
{
    for (const TiXmlElement* element = windowElement->FirstChildElement("animation"); element != nullptr;
         element = element->NextSiblingElement("animation"))
    {
        const char* name = element->Attribute("name");
        if (name == nullptr)
        {
            continue;
        }
        // An animation named twice in the layout is reused, its length reset to the new attribute
        // (3 by default) and then grown by the keys.
        CWindowAnimation* animation = GetOrCreateAnimation(name);
        animation->SetLength(FiniteAttribute(element, "length", 3.0f));
        animation->SetLoop(BaseLib::XmlGetBoolAttribute(element, "loop", false));
        for (const TiXmlElement* trackElement = element->FirstChildElement("track"); trackElement != nullptr;
             trackElement = trackElement->NextSiblingElement("track"))
        {
            const char* trackName = trackElement->Attribute("name");
            if (trackName == nullptr)
            {
                continue;
            }
            // The track must name a property in the list; the first property with that name is
            // taken.
            const BaseLib::CGenericProperty* property = nullptr;
            for (const BaseLib::CGenericProperty& candidate : list)
            {
                if (candidate.GetDescription()->GetName() == trackName)
                {
                    property = &candidate;
                    break;
                }
            }
            if (property == nullptr)
            {
                break; // the rest of this animation's tracks are not read
            }
            // Every child element counts as a key, whatever its tag; a missing time reads as 0 and
            // a missing value as empty text.
            for (const TiXmlElement* key = trackElement->FirstChildElement(); key != nullptr;
                 key = key->NextSiblingElement())
            {
                AddKey(*animation, FiniteAttribute(key, "time", 0.0f), *property,
                       BaseLib::XmlGetStringAttribute(key, "value", ""));
            }
            // Tracks are made only by AddKey, so an interpolation on a track without keys finds no
            // track and is dropped.
            if (trackElement->Attribute("interpolation") != nullptr)
            {
                if (CGenericAnimationTrack* track = animation->FindTrack(trackName))
                {
                    track->SetInterpolation(BaseLib::XmlGetIntAttribute(trackElement, "interpolation", 0));
                }
            }
        }
    }
}

void CWindowAnimationSet::WriteXml(TiXmlElement* windowElement) const
{
    for (const auto& animation : m_animations)
    {
        auto* element = new TiXmlElement("animation");
        windowElement->LinkEndChild(element);
        element->SetAttribute("name", animation->GetName());
        element->SetAttribute("loop", animation->GetLoop() ? "true" : "false");
        element->SetAttribute("length", FormatFloat(animation->GetLength()));
        for (const auto& track : animation->GetTracks())
        {
            const BaseLib::CGenericLookUpTable& table = track->GetLookUpTable();
            // Unbound or keyless tracks are skipped, but the animation element itself is written
            // even when it ends up with no tracks.
            if (!track->IsBound() || table.GetKeyCount() == 0)
            {
                continue;
            }
            auto* trackElement = new TiXmlElement("track");
            element->LinkEndChild(trackElement);
            trackElement->SetAttribute("name", track->GetName());
            trackElement->SetAttribute("interpolation", track->GetInterpolation());
            for (std::int32_t i = 0; i < table.GetKeyCount(); ++i)
            {
                auto* key = new TiXmlElement("key");
                trackElement->LinkEndChild(key);
                key->SetAttribute("time", FormatFloat(table.GetKey(i)));
                // The key's own value: evaluating the table at the key would scale colours by 255/256.
                key->SetAttribute("value", track->GetKeyValueText(i));
            }
        }
    }
}

} // namespace UILib
