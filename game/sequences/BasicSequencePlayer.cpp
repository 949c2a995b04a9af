/*
 * Extends the sequence player with script commands for a timer, string variables, a brightness
 * overlay, gliding bitmap layers, sounds and ambient players, player confirmation and a dialog
 * box. RegisterCommands binds element names to these actions, conditions and resources, and Update
 * advances the timer, the glides and the ambient players each frame. Windows are kept as handles
 * and resolved through the window manager on each use, so a window destroyed elsewhere reads as
 * null. Leaving a scene destroys its layers and dialog box; ending a sequence drops its sounds.
 * SaveScriptState and RestoreScriptState roll back the variables written since a snapshot.
 */
#include "game/sequences/BasicSequencePlayer.h"

#include "foundation/Debug.h"
#include "foundation/Helpers.h"
#include "framework/UserInterface.h"
#include "game/ambience/AtmoPlayer.h"
#include "game/sequences/DialogBox.h"
#include "sound/Sound.h"
#include "ui/Panel.h"
#include "ui/TextureCanvas.h"
#include "ui/WindowManager.h"
#include "ui/controls/Label.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{

// The farthest a picture is placed: a glide's target may lie far outside any screen, and the window
// system adds sizes to positions.
constexpr double MaxPixel = 1 << 30;

// floor(value + 0.5), within ±MaxPixel.
std::int32_t ToPixel(float value)
{
    // Floor of value + 0.5 rounds halves upward: 2.5 gives 3 and -2.5 gives -2. The work is done
    // in double so that large floats reach the clamp intact; infinities clamp to ±MaxPixel.
    const double rounded = std::floor(static_cast<double>(value) + 0.5);
    if (std::isnan(rounded))
    {
        return 0;
    }
    // Clamping before the cast keeps the converted value inside the int32 range.
    return static_cast<std::int32_t>(std::clamp(rounded, -MaxPixel, MaxPixel));
}

// The two numbers of a "pos" written " x , y ", each saturated; a missing one counts as 0.
void ParsePosition(const std::string& text, std::int32_t& x, std::int32_t& y)
{
    // Both values are reset first, so every early return leaves the missing numbers at 0.
    x = 0;
    y = 0;
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0)
    {
        ++at;
    }
    // The sign is skipped only to test for a digit; x is parsed from `at`, so the parser still
    // sees the sign. For " -12 , 7", at is 1, digits is 2 and x is -12.
    std::size_t digits = at < text.size() && (text[at] == '+' || text[at] == '-') ? at + 1 : at;
    // If no digit follows the optional sign (for example "abc" or "-"), both values stay 0.
    if (digits >= text.size() || std::isdigit(static_cast<unsigned char>(text[digits])) == 0)
    {
        return;
    }
    x = BaseLib::ParseDecimalInt(text.c_str() + at);
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])) != 0)
    {
        ++digits;
    }
    while (digits < text.size() && std::isspace(static_cast<unsigned char>(text[digits])) != 0)
    {
        ++digits;
    }
    // Without a comma, y stays 0. Otherwise y is parsed from the text right after the comma, " 7"
    // in the example above.
    if (digits < text.size() && text[digits] == ',')
    {
        y = BaseLib::ParseDecimalInt(text.c_str() + digits + 1);
    }
}

} // namespace

CBasicSequencePlayer::~CBasicSequencePlayer()
{
    // Sounds are stopped and dropped first, then the layer windows and the brightness panel are
    // destroyed.
    UnloadSounds();
    DestroyLayers();
    if (UILib::CWindow* panel = Resolve(m_brightnessPanel))
    {
        panel->Destroy();
    }
}

void CBasicSequencePlayer::SetCanvas(UILib::CWindow* canvas)
{
    // Only the handle is kept. A null canvas stores 0, which Resolve turns back into null.
    m_canvas = canvas != nullptr ? canvas->GetHandle() : 0;
}

UILib::CWindow* CBasicSequencePlayer::Resolve(UILib::Handle handle) const
{
    UILib::CWindowManager* manager = UILib::CWindowManager::GetInstance();
    // Handle 0 or a missing window manager gives null. Otherwise the result is whatever the
    // manager resolves, which is null for a destroyed window.
    return handle != 0 && manager != nullptr ? manager->Resolve(handle) : nullptr;
}

UILib::CWindow* CBasicSequencePlayer::GetCanvas() const
{
    return Resolve(m_canvas);
}

UILib::CPanel* CBasicSequencePlayer::GetBrightnessPanel() const
{
    // The static_cast relies on this handle only ever being set to the panel made in
    // RegisterCommands.
    return static_cast<UILib::CPanel*>(Resolve(m_brightnessPanel));
}

UILib::CWindow* CBasicSequencePlayer::GetLayerWindow(const std::string& id) const
{
    const auto found = m_layers.find(id);
    return found != m_layers.end() ? Resolve(found->second.window) : nullptr;
}

SoundLib::CSound* CBasicSequencePlayer::GetSound(const std::string& id) const
{
    const auto found = m_sounds.find(id);
    return found != m_sounds.end() ? found->second.get() : nullptr;
}

void CBasicSequencePlayer::RegisterCommands()
{
    // The base class registers its commands first. "dialogbox" is registered three times, as a
    // resource, an action and a condition.
    CSequencePlayer::RegisterCommands();
    using Self = CBasicSequencePlayer;
    RegisterAction("starttimer", ActionDelegate(this, &Self::StartTimer));
    RegisterCondition("timerelapsed", ConditionDelegate(this, &Self::TimerElapsed));
    RegisterAction("setvariable", ActionDelegate(this, &Self::SetVariableAction));
    RegisterCondition("testvariable", ConditionDelegate(this, &Self::TestVariable));
    RegisterAction("setbrightness", ActionDelegate(this, &Self::SetBrightness));
    RegisterCondition("brightness", ConditionDelegate(this, &Self::Brightness));
    RegisterResource("bg", ResourceDelegate(this, &Self::Background));
    RegisterAction("movebg", ActionDelegate(this, &Self::MoveBackground));
    RegisterCondition("bgmovementfinished", ConditionDelegate(this, &Self::BackgroundMovementFinished));
    RegisterResource("sounds", ResourceDelegate(this, &Self::Sounds));
    RegisterAction("startsound", ActionDelegate(this, &Self::StartSound));
    RegisterAction("stopsound", ActionDelegate(this, &Self::StopSound));
    RegisterAction("stopallsound", ActionDelegate(this, &Self::StopAllSoundsAction));
    RegisterAction("fadeoutallsound", ActionDelegate(this, &Self::FadeOutAllSoundsAction));
    RegisterAction("fadeinsound", ActionDelegate(this, &Self::FadeInSound));
    RegisterAction("fadeoutsound", ActionDelegate(this, &Self::FadeOutSound));
    RegisterAction("unloadsoundresources", ActionDelegate(this, &Self::UnloadSoundResources));
    RegisterCondition("soundfinished", ConditionDelegate(this, &Self::SoundFinished));
    RegisterAction("requestplayerconfirm", ActionDelegate(this, &Self::RequestPlayerConfirmAction));
    RegisterCondition("playerconfirm", ConditionDelegate(this, &Self::PlayerConfirm));
    RegisterResource("dialogbox", ResourceDelegate(this, &Self::DialogBoxResource));
    RegisterAction("dialogbox", ActionDelegate(this, &Self::DialogBoxAction));
    RegisterAction("hidedialogbox", ActionDelegate(this, &Self::HideDialogBoxAction));
    RegisterCondition("dialogbox", ConditionDelegate(this, &Self::DialogBoxFinished));

    // The panel is built after registration, so every command exists even without a canvas; the
    // brightness commands then do nothing.
    UILib::CWindow* canvas = GetCanvas();
    if (canvas == nullptr)
    {
        BaseLib::DebugOutput(
            "CBasicSequencePlayer: no canvas window, so no brightness panel and no pictures\n");
        return;
    }
    // If RegisterCommands runs again while the panel still exists, the existing panel is kept.
    if (Resolve(m_brightnessPanel) != nullptr)
    {
        return;
    }
    // As large as the canvas window and unscaled: the window system clips a window with its own canvas to
    // its client rectangle, so a small panel scaled up would darken only its own few pixels.
    const BaseLib::CSize size = canvas->GetSize();
    auto* panel = new UILib::CPanel();
    panel->SetColor(BaseLib::CColor(0, 0, 0, 255));
    panel->SetSize(size.cx, size.cy);
    panel->SetPosition(0, 0);
    panel->SetOwnCanvas(true);
    // Transparency 1 makes the black panel start invisible. This is set only when the canvas is a
    // texture canvas.
    if (auto* texture = dynamic_cast<UILib::CTextureCanvas*>(panel->GetCanvas(false)))
    {
        texture->SetTransparency(1.0f);
    }
    panel->SetAlwaysOnTop(true);
    canvas->AddChild(panel->GetHandle());
    // The handle is stored only after the panel hangs on the canvas, so Resolve finds it from here
    // on.
    m_brightnessPanel = panel->GetHandle();
}

void CBasicSequencePlayer::Shutdown()
{
    CSequencePlayer::Shutdown();
    if (UILib::CWindow* panel = Resolve(m_brightnessPanel))
    {
        panel->Destroy();
    }
    // The handle is zeroed so that a later RegisterCommands builds a fresh panel.
    m_brightnessPanel = 0;
}

void CBasicSequencePlayer::Update(double dt)
{
    CSequencePlayer::Update(dt);
    // Each frame the timer advances first, then the layer glides, then every ambient player.
    m_timer.Advance(static_cast<float>(dt));
    AdvanceGlides(static_cast<float>(dt));
    for (CAtmoPlayer* ambient : m_ambient)
    {
        ambient->Update(dt);
    }
}

void CBasicSequencePlayer::OnSequenceStart()
{
    // The write counter m_scriptWrites is not reset, so write numbers keep rising from one
    // sequence to the next.
    m_variables.clear();
    m_lastScriptWrite.clear();
}

void CBasicSequencePlayer::OnSequenceEnd()
{
    for (auto& [id, sound] : m_sounds)
    {
        // Each sound gets a 0.05 s fade-out before the map drops it.
        sound->FadeOut(0.05f);
    }
    m_sounds.clear();
    // m_ambient holds raw pointers to players owned by m_sounds, so it is cleared together with
    // that map.
    m_ambient.clear();
}

void CBasicSequencePlayer::OnSceneEnter()
{
    CSequencePlayer::OnSceneEnter();
    // Every scene entry restarts the timer from 0 and clears any pending or given confirmation.
    m_timer.SetTime(0.0);
    m_timer.Resume();
    m_confirmRequested = false;
    m_confirmed = false;
}

void CBasicSequencePlayer::OnSceneLeave()
{
    DestroyLayers();
    DeleteDialogBox();
}

void CBasicSequencePlayer::PlayerConfirmed()
{
    m_confirmRequested = false;
    m_confirmed = true;
}

void CBasicSequencePlayer::RequestPlayerConfirm()
{
    m_confirmRequested = true;
    m_confirmed = false;
}

void CBasicSequencePlayer::StopAllSounds()
{
    for (auto& [id, sound] : m_sounds)
    {
        sound->Stop();
    }
}

void CBasicSequencePlayer::FadeOutAllSounds(float seconds)
{
    for (auto& [id, sound] : m_sounds)
    {
        sound->FadeOut(seconds);
    }
}

CBasicSequencePlayer::ScriptState CBasicSequencePlayer::SaveScriptState() const
{
    // The write counter is captured with the variables. RestoreScriptState compares later writes
    // against it.
    return {m_variables, m_scriptWrites, m_timer, m_confirmRequested, m_confirmed};
}

void CBasicSequencePlayer::RestoreScriptState(const ScriptState& state)
{
    // Only keys whose last script write comes after the snapshot are touched. With a snapshot
    // count of 3, a key last written at 5 gets back its saved value, or is erased if it did not
    // exist then. Keys set only through SetVariable never enter m_lastScriptWrite and keep their
    // values.
    for (const auto& [key, write] : m_lastScriptWrite)
    {
        if (write <= state.writes)
        {
            continue;
        }
        const auto saved = state.variables.find(key);
        if (saved != state.variables.end())
        {
            m_variables[key] = saved->second;
        }
        else
        {
            m_variables.erase(key);
        }
    }
    // The timer and the confirmation flags are restored whole. m_lastScriptWrite itself is not
    // rewound.
    m_timer = state.timer;
    m_confirmRequested = state.confirmRequested;
    m_confirmed = state.confirmed;
}

void CBasicSequencePlayer::SetVariable(const std::string& key, const std::string& value)
{
    // No write number is recorded here, so a restore leaves values set this way alone.
    m_variables[key] = value;
}

std::string CBasicSequencePlayer::GetVariable(const std::string& key) const
{
    const auto found = m_variables.find(key);
    return found != m_variables.end() ? found->second : std::string();
}

// Commands

bool CBasicSequencePlayer::StartTimer(const TiXmlElement*, double)
{
    m_timer.SetTime(0.0);
    m_timer.Resume();
    // Every action in this class returns false.
    return false;
}

bool CBasicSequencePlayer::TimerElapsed(const TiXmlElement* element)
{
    // Without a "time" attribute the limit is 0, so the condition holds at once.
    return GetFloatAttribute(element, "time", 0.0f) <= m_timer.GetTime();
}

bool CBasicSequencePlayer::SetVariableAction(const TiXmlElement* element, double)
{
    const std::string key = GetAttribute(element, "key");
    SetVariable(key, GetAttribute(element, "value"));
    // The counter is incremented before it is stored, so the first write gets 1 and a snapshot
    // taken at 0 rolls back every script write.
    m_lastScriptWrite[key] = ++m_scriptWrites;
    return false;
}

bool CBasicSequencePlayer::TestVariable(const TiXmlElement* element)
{
    const auto found = m_variables.find(GetAttribute(element, "key"));
    // A missing key never matches, not even an empty "value".
    return found != m_variables.end() && found->second == GetAttribute(element, "value");
}

bool CBasicSequencePlayer::SetBrightness(const TiXmlElement* element, double)
{
    UILib::CPanel* panel = GetBrightnessPanel();
    if (panel == nullptr)
    {
        return false;
    }
    const float value = GetFloatAttribute(element, "value", 1.0f);
    const float duration = GetFloatAttribute(element, "duration", 0.0f);
    // A value above 1 turns the panel white; any other value keeps it black.
    panel->SetColor(value > 1.0f ? BaseLib::CColor(255, 255, 255, 255) : BaseLib::CColor(0, 0, 0, 255));
    // Exactly 1 picks "fadeout" and any other value picks "fadein". A duration of 2 s plays the
    // animation at speed 0.5.
    const char* animation = value == 1.0f ? "fadeout" : "fadein";
    if (duration > 0.0f)
    {
        panel->PlayAnimation(animation, true, 1.0f / duration, false);
    }
    else
    {
        // With no positive duration, the animation jumps straight to its end through the largest
        // float time.
        panel->SetAnimationTime(animation, std::numeric_limits<float>::max(), true);
    }
    return false;
}

bool CBasicSequencePlayer::Brightness(const TiXmlElement*)
{
    UILib::CPanel* panel = GetBrightnessPanel();
    // The condition holds without a panel, or once no animation on the panel is playing.
    return panel == nullptr || !panel->IsAnyAnimationPlaying(true);
}

void CBasicSequencePlayer::Background(const TiXmlElement* element)
{
    UILib::CWindow* canvas = GetCanvas();
    if (canvas == nullptr)
    {
        TraceOnce(element, "the picture has no canvas window to go into\n");
        return;
    }
    BitmapLayer layer;
    // Layers without a "priority" get -1.
    layer.priority = GetIntAttribute(element, "priority", -1);
    const std::string id = GetAttribute(element, "id");
    const TiXmlElement* bitmap = element->FirstChildElement("bitmap");
    auto* label = new UILib::CLabel();
    label->SetText(""); // a picture that does not load leaves an empty layer, not the label's default text
    label->SetOwnCanvas(true);
    if (bitmap != nullptr)
    {
        label->SetBitmapFile(GetAttribute(bitmap, "file").c_str());
    }
    // The label takes its size from the loaded bitmap.
    label->SizeToContent(true);
    label->SetWriteAlpha(true);
    label->SetPosition(0, 0);
    canvas->AddChild(label->GetHandle());
    layer.window = label->GetHandle();

    // A layer of the same id goes, window and all: nothing would destroy its window any more.
    const auto old = m_layers.find(id);
    // The old window is destroyed only after the new label is already on the canvas. The
    // assignment below then replaces the entry, so each id keeps one layer.
    if (old != m_layers.end())
    {
        if (UILib::CWindow* window = Resolve(old->second.window))
        {
            window->Destroy();
        }
    }
    m_layers[id] = layer;

    // Highest priority first, each to the front: the lowest value ends in front.
    std::vector<const BitmapLayer*> order;
    for (const auto& [key, stored] : m_layers)
    {
        order.push_back(&stored);
    }
    // Sorted by descending priority, so with priorities 5, 0 and -1 the layer with -1 is activated
    // last and ends in front. The stable sort keeps equal priorities in m_layers' iteration order.
    std::stable_sort(order.begin(), order.end(),
                     [](const BitmapLayer* a, const BitmapLayer* b) { return a->priority > b->priority; });
    if (UILib::CWindowManager* manager = UILib::CWindowManager::GetInstance())
    {
        for (const BitmapLayer* stored : order)
        {
            manager->ActivateWindow(stored->window, false);
        }
    }
    if (m_userInterface != nullptr)
    {
        m_userInterface->ResetTimeStep();
    }
}

bool CBasicSequencePlayer::MoveBackground(const TiXmlElement* element, double)
{
    // FindLayer returns only layers whose window resolves, so window below is never null.
    BitmapLayer* layer = FindLayer(element);
    if (layer == nullptr)
    {
        return false;
    }
    UILib::CWindow* window = Resolve(layer->window);
    std::int32_t x = 0;
    std::int32_t y = 0;
    ParsePosition(GetAttribute(element, "pos"), x, y);
    // The glide starts from the current position, so a new move picks up wherever an earlier glide
    // left the layer.
    const BaseLib::CPoint position = window->GetPosition();
    layer->startX = static_cast<float>(position.x);
    layer->startY = static_cast<float>(position.y);
    // The target is -2 times the "pos" value: "10,20" gives (-20, -40).
    layer->targetX = -2.0f * static_cast<float>(x);
    layer->targetY = -2.0f * static_cast<float>(y);
    layer->progress = 0.0f;
    layer->duration = GetFloatAttribute(element, "duration", 0.0f);
    layer->soft = GetBoolAttribute(element, "soft", false);
    if (layer->duration == 0.0f)
    {
        // A zero duration places the layer at once, and AdvanceGlides skips it from then on.
        window->SetPosition(ToPixel(layer->targetX), ToPixel(layer->targetY));
    }
    return false;
}

bool CBasicSequencePlayer::BackgroundMovementFinished(const TiXmlElement* element)
{
    const BitmapLayer* layer = FindLayer(element);
    // A missing layer counts as finished. A glide reaches exactly 1 through the std::min in
    // AdvanceGlides.
    return layer == nullptr || layer->progress == 1.0f;
}

void CBasicSequencePlayer::Sounds(const TiXmlElement* element)
{
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        // The element name picks the kind; elements other than "sound" and "atmo" are skipped.
        const std::string kind = child->Value();
        const std::string id = GetAttribute(child, "id");
        if (kind == "sound")
        {
            auto sound = std::make_unique<SoundLib::CMultiChannelSound>();
            sound->SetFile(GetAttribute(child, "file"));
            sound->SetLooping(GetBoolAttribute(child, "loop", false));
            StoreSound(id, std::move(sound), nullptr);
        }
        else if (kind == "atmo")
        {
            auto player = std::make_unique<CAtmoPlayer>();
            // The loop file is set only when the attribute is present. Without the other
            // attributes, pauses range from 1 to 2.5 s and pitch from 0.9 to 1.1.
            if (child->Attribute("loopfile") != nullptr)
            {
                player->SetLoop(GetAttribute(child, "loopfile"));
            }
            player->SetPauseRange(GetFloatAttribute(child, "minpause", 1.0f),
                                  GetFloatAttribute(child, "maxpause", 2.5f));
            player->SetPitchRange(GetFloatAttribute(child, "minpitch", 0.9f),
                                  GetFloatAttribute(child, "maxpitch", 1.1f));
            for (const TiXmlElement* sample = child->FirstChildElement("sample"); sample != nullptr;
                 sample = sample->NextSiblingElement("sample"))
            {
                player->AddOneShot(GetAttribute(sample, "file"));
            }
            // The raw pointer is taken before the move, so m_ambient can point at the player that
            // m_sounds will own.
            CAtmoPlayer* ambient = player.get();
            StoreSound(id, std::move(player), ambient);
        }
    }
}

void CBasicSequencePlayer::StoreSound(const std::string& id, std::unique_ptr<SoundLib::CSound> sound,
                                      CAtmoPlayer* ambient)
{
    // A scene entered again makes its sounds again: the old ones must not play on unowned.
    const auto old = m_sounds.find(id);
    if (old != m_sounds.end())
    {
        // The old sound is stopped and its ambient pointer removed before the assignment below
        // destroys it, so no dangling pointer stays in m_ambient.
        old->second->Stop();
        m_ambient.erase(std::remove(m_ambient.begin(), m_ambient.end(), old->second.get()), m_ambient.end());
    }
    m_sounds[id] = std::move(sound);
    if (ambient != nullptr)
    {
        m_ambient.push_back(ambient);
    }
}

bool CBasicSequencePlayer::StartSound(const TiXmlElement* element, double)
{
    if (SoundLib::CSound* sound = FindSound(element))
    {
        sound->Play();
    }
    return false;
}

bool CBasicSequencePlayer::StopSound(const TiXmlElement* element, double)
{
    if (SoundLib::CSound* sound = FindSound(element))
    {
        sound->Stop();
    }
    return false;
}

bool CBasicSequencePlayer::StopAllSoundsAction(const TiXmlElement*, double)
{
    StopAllSounds();
    return false;
}

bool CBasicSequencePlayer::FadeOutAllSoundsAction(const TiXmlElement* element, double)
{
    // Without a "duration" attribute the fade lasts 0 s.
    FadeOutAllSounds(GetFloatAttribute(element, "duration", 0.0f));
    return false;
}

bool CBasicSequencePlayer::FadeInSound(const TiXmlElement* element, double)
{
    if (SoundLib::CSound* sound = FindSound(element))
    {
        // Fades in to volume 100.
        sound->FadeIn(GetFloatAttribute(element, "duration", 0.0f), 100.0f);
    }
    return false;
}

bool CBasicSequencePlayer::FadeOutSound(const TiXmlElement* element, double)
{
    if (SoundLib::CSound* sound = FindSound(element))
    {
        sound->FadeOut(GetFloatAttribute(element, "duration", 0.0f));
    }
    return false;
}

bool CBasicSequencePlayer::UnloadSoundResources(const TiXmlElement*, double)
{
    UnloadSounds();
    return false;
}

bool CBasicSequencePlayer::SoundFinished(const TiXmlElement* element)
{
    SoundLib::CSound* sound = FindSound(element);
    // An unknown id counts as finished.
    return sound == nullptr || !sound->IsPlaying();
}

bool CBasicSequencePlayer::RequestPlayerConfirmAction(const TiXmlElement*, double)
{
    RequestPlayerConfirm();
    return false;
}

bool CBasicSequencePlayer::PlayerConfirm(const TiXmlElement*)
{
    // This reads only m_confirmed: PlayerConfirmed sets it, and RequestPlayerConfirm and scene
    // entry clear it.
    return m_confirmed;
}

void CBasicSequencePlayer::DialogBoxResource(const TiXmlElement* element)
{
    CreateDialogBox(element);
}

bool CBasicSequencePlayer::DialogBoxAction(const TiXmlElement* element, double)
{
    PrepareDialogBox(element);
    if (m_dialogBox == nullptr)
    {
        TraceOnce(element, "there is no dialog box to show the text\n");
        return false;
    }
    const float delay = GetFloatAttribute(element, "characterdelay", -1.0f);
    // -1 marks the attribute as absent, and the box keeps its current delay.
    if (delay != -1.0f)
    {
        m_dialogBox->SetCharacterDelay(delay);
    }
    std::string text;
    // Text nodes are joined in order, <br> adds a newline and <space width> adds that many spaces
    // clamped to 0–31 (width 40 gives 31); other elements are ignored.
    for (const TiXmlNode* node = element->FirstChild(); node != nullptr; node = node->NextSibling())
    {
        if (const TiXmlText* words = node->ToText())
        {
            text += words->Value();
        }
        else if (const TiXmlElement* child = node->ToElement())
        {
            const std::string name = child->Value();
            if (name == "br")
            {
                text += '\n';
            }
            else if (name == "space")
            {
                text.append(static_cast<std::size_t>(std::clamp(GetIntAttribute(child, "width", 0), 0, 31)),
                            ' ');
            }
        }
    }
    m_dialogBox->Clear();
    m_dialogBox->WrapText(text);
    m_dialogBox->SetText(text);
    return false;
}

bool CBasicSequencePlayer::HideDialogBoxAction(const TiXmlElement*, double)
{
    HideDialogBox();
    return false;
}

bool CBasicSequencePlayer::DialogBoxFinished(const TiXmlElement*)
{
    // With no dialog box the condition holds at once.
    return m_dialogBox == nullptr || m_dialogBox->IsFinished();
}

// Helpers

SoundLib::CSound* CBasicSequencePlayer::FindSound(const TiXmlElement* element)
{
    const std::string id = GetAttribute(element, "id");
    SoundLib::CSound* sound = GetSound(id);
    if (sound == nullptr)
    {
        // The trace goes through TraceOnce, keyed by the element.
        TraceOnce(element, "no sound has the id '" + id + "'\n");
    }
    return sound;
}

CBasicSequencePlayer::BitmapLayer* CBasicSequencePlayer::FindLayer(const TiXmlElement* element)
{
    const std::string id = GetAttribute(element, "id");
    const auto found = m_layers.find(id);
    // A layer whose window is gone counts as missing, just like an unknown id.
    if (found == m_layers.end() || Resolve(found->second.window) == nullptr)
    {
        TraceOnce(element, "no picture has the id '" + id + "'\n");
        return nullptr;
    }
    return &found->second;
}

void CBasicSequencePlayer::UnloadSounds()
{
    // Stopped first: a deleted sound leaves its voice playing unowned.
    for (auto& [id, sound] : m_sounds)
    {
        sound->Stop();
    }
    m_sounds.clear();
    m_ambient.clear();
}

void CBasicSequencePlayer::DestroyLayers()
{
    for (const auto& [id, layer] : m_layers)
    {
        if (UILib::CWindow* window = Resolve(layer.window))
        {
            window->Destroy();
        }
    }
    // The handles are dropped only after every window they resolve to has been destroyed.
    m_layers.clear();
}

void CBasicSequencePlayer::AdvanceGlides(float dt)
{
    for (auto& [id, layer] : m_layers)
    {
        // The first pass advances progress on every timed layer; the second pass places the
        // windows.
        if (layer.duration > 0.0f)
        {
            layer.progress = std::min(layer.progress + dt / layer.duration, 1.0f);
        }
    }
    for (auto& [id, layer] : m_layers)
    {
        // Written as a negation so that zero, negative and NaN durations are all skipped.
        if (!(layer.duration > 0.0f))
        {
            continue;
        }
        UILib::CWindow* window = Resolve(layer.window);
        if (window == nullptr)
        {
            continue;
        }
        float t = layer.progress;
        if (layer.soft)
        {
            // The soft glide eases in and out quadratically: t = 0.25 gives 0.125, t = 0.75 gives
            // 0.875, and both halves meet at 0.5.
            t = t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        }
        // Linear blend from start to target: start 0, target -20 and t = 0.5 give -10.
        window->SetPosition(ToPixel(layer.startX * (1.0f - t) + layer.targetX * t),
                            ToPixel(layer.startY * (1.0f - t) + layer.targetY * t));
    }
}
