/*
 * Defines three stock screens: in-game, main menu and loading. Each builds a panel in the first UI
 * layer, loads its layout into it and keeps it hidden until activated. In-game and menu screens
 * step a state machine from Start through FadeIn to an active state and FadeOut, then hand the
 * stored screen name to their owner once the world's command queue is empty and no layer is
 * fading. The loading screen does the same with a numbered phase, posting the level load between
 * its fade-in and fade-out.
 */
#include "framework/StockScreens.h"

#include "framework/CommandQueue.h"
#include "framework/ScreenWindows.h"
#include "framework/UserInterface.h"
#include "framework/World.h"
#include "ui/Panel.h"
#include "ui/TextureCanvas.h"
#include "ui/controls/BasicButton.h"
#include "ui/controls/Label.h"

namespace GameLib
{

namespace
{

// Both fades of every screen last half a second.
constexpr float kFadeSeconds = 0.5f;

// White text without background, centred in the panel: what a screen shows without its layout.
void AddFallbackLabel(UILib::CPanel* panel, const char* text)
{
    auto* label = new UILib::CLabel();
    label->SetFontColor(BaseLib::CColor(255, 255, 255, 255));
    label->SetBackground(false);
    label->SetText(text);
    panel->AddChild(label->GetHandle());
    // Centred only after joining the panel.
    label->CenterInParent();
}

void PostWorldCommand(CWorld* world, const char* name, const std::string& argument)
{
    // Without a world or its queue the command is dropped with no trace.
    if (world != nullptr && world->GetCommandQueue() != nullptr)
    {
        world->GetCommandQueue()->PostCommand(name, argument);
    }
}

// The world has taken every command posted to it.
bool WorldIsIdle(const CWorld* world)
{
    // A missing world or queue counts as idle, so fade-outs are not held up waiting for it.
    return world == nullptr || world->GetCommandQueue() == nullptr ||
           world->GetCommandQueue()->GetCount() == 0;
}

void SetPanelShown(UILib::CPanel* panel, bool shown)
{
    if (panel != nullptr)
    {
        panel->SetVisible(shown);
    }
}

void SetPanelEnabled(UILib::CPanel* panel, bool enabled)
{
    if (panel != nullptr)
    {
        panel->SetDisabled(!enabled);
    }
}

} // namespace

// In-game screen.

CIngameScreen::CIngameScreen(CUserInterface* userInterface, CWorld* world)
    : m_userInterface(userInterface), m_world(world)
{
    // SetupStates enters "Start", whose update starts the fade-in on the first Update.
    CreateWindows();
    SetupStates();
    SetPanelShown(m_panel, false);
}

CUIScreen* CIngameScreen::Create(CUserInterface* userInterface, CWorld* world)
{
    return new CIngameScreen(userInterface, world);
}

void CIngameScreen::CreateWindows()
{
    // A fully transparent background, so only the layout's own windows show.
    m_panel = CreateScreenPanel(BaseLib::CColor(255, 255, 255, 0));
    if (m_panel == nullptr)
    {
        return;
    }
    AddToFirstLayer(m_panel);
    // A failed load here adds no fallback label.
    LoadLayoutInto("interface>ingamescreen.xml", m_panel);
}

void CIngameScreen::SetupStates()
{
    m_states.AddState("Start", this, &CIngameScreen::StartUpdate);
    m_states.AddState("FadeIn", this, &CIngameScreen::FadeInEnter, &CIngameScreen::FadeInUpdate);
    m_states.AddState("Game", this, &CIngameScreen::GameEnter, &CIngameScreen::GameUpdate,
                      &CIngameScreen::GameLeave);
    m_states.AddState("FadeOut", this, &CIngameScreen::FadeOutEnter, &CIngameScreen::FadeOutUpdate);
    m_states.SetState("Start");
}

void CIngameScreen::Update()
{
    m_states.UpdateState();
}

void CIngameScreen::OnActivate()
{
    SetPanelShown(m_panel, true);
    // The player controls the world only while this screen is active.
    PostWorldCommand(m_world, "SetUserControlEnabled", "true");
    // Restarting from Start makes every activation fade in again, even when Start is already
    // current.
    m_states.SetState("Start");
}

void CIngameScreen::OnDeactivate()
{
    PostWorldCommand(m_world, "SetUserControlEnabled", "false");
    SetPanelShown(m_panel, false);
}

void CIngameScreen::Release()
{
    delete this;
}

void CIngameScreen::StartUpdate()
{
    m_states.SetState("FadeIn");
}

void CIngameScreen::FadeInEnter()
{
    FadeFirstLayerTo(255, kFadeSeconds);
}

void CIngameScreen::FadeInUpdate()
{
    // Waits for every layer, not only the one this screen faded.
    if (!IsAnyLayerAnimating())
    {
        m_states.SetState("Game");
    }
}

void CIngameScreen::GameEnter()
{
    // The panel takes input only during the Game state.
    SetPanelEnabled(m_panel, true);
}

void CIngameScreen::GameUpdate()
{
    if (ConsumeGuiAction(m_userInterface, "quit"))
    {
        // The "quit" action in play returns to the menu screen.
        LeaveFor("menu");
    }
}

void CIngameScreen::GameLeave()
{
    SetPanelEnabled(m_panel, false);
}

void CIngameScreen::FadeOutEnter()
{
    FadeFirstLayerTo(0, kFadeSeconds);
}

void CIngameScreen::FadeOutUpdate()
{
    // Also waits for the world to take every posted command before the screen changes.
    if (WorldIsIdle(m_world) && !IsAnyLayerAnimating())
    {
        GetOwner()->SwitchTo(m_nextScreen);
        m_nextScreen.clear();
    }
}

void CIngameScreen::LeaveFor(const std::string& name)
{
    // Stored before the state change, since FadeOut reads it when it finishes.
    m_nextScreen = name;
    m_states.SetState("FadeOut");
}

// Menu screen.

CMenuScreen::CMenuScreen(CUserInterface* userInterface, CWorld* world)
    : m_userInterface(userInterface), m_world(world)
{
    CreateWindows();
    SetupStates();
    SetPanelShown(m_panel, false);
}

CUIScreen* CMenuScreen::Create(CUserInterface* userInterface, CWorld* world)
{
    return new CMenuScreen(userInterface, world);
}

void CMenuScreen::CreateWindows()
{
    m_panel = CreateScreenPanel(BaseLib::CColor(255, 255, 255, 0));
    if (m_panel == nullptr)
    {
        return;
    }
    AddToFirstLayer(m_panel);
    if (!LoadLayoutInto("interface>mainmenuscreen.xml", m_panel))
    {
        // Shown only when the layout fails to load.
        AddFallbackLabel(m_panel, "press start");
    }
    // Searched recursively by name; a missing control or one that is not a button is left unbound,
    // and the keyboard actions still work.
    if (auto* start = dynamic_cast<UILib::CBasicButton*>(m_panel->FindChildByName("startbutton", true)))
    {
        start->SetOnClick(UILib::CButtonCallback::Bind(this, &CMenuScreen::OnStartButton));
    }
    if (auto* quit = dynamic_cast<UILib::CBasicButton*>(m_panel->FindChildByName("quitbutton", true)))
    {
        quit->SetOnClick(UILib::CButtonCallback::Bind(this, &CMenuScreen::OnQuitButton));
    }
}

void CMenuScreen::SetupStates()
{
    m_states.AddState("Start", this, &CMenuScreen::StartUpdate);
    m_states.AddState("FadeIn", this, &CMenuScreen::FadeInEnter, &CMenuScreen::FadeInUpdate);
    m_states.AddState("MainMenu", this, &CMenuScreen::MainMenuEnter, &CMenuScreen::MainMenuUpdate,
                      &CMenuScreen::MainMenuLeave);
    m_states.AddState("FadeOut", this, &CMenuScreen::FadeOutEnter, &CMenuScreen::FadeOutUpdate);
    m_states.SetState("Start");
}

void CMenuScreen::Update()
{
    m_states.UpdateState();
}

void CMenuScreen::OnActivate()
{
    SetPanelShown(m_panel, true);
    m_userInterface->SetCursorVisible(true);
    m_states.SetState("Start");
}

void CMenuScreen::OnDeactivate()
{
    SetPanelShown(m_panel, false);
    m_userInterface->SetCursorVisible(false);
    // Puts the first layer's canvas back at 255 after the fade-out has taken it to 0.
    if (UILib::CTextureCanvas* canvas = GetFirstLayerTextureCanvas())
    {
        canvas->SetTransparencyLevel(255);
    }
}

void CMenuScreen::Release()
{
    delete this;
}

void CMenuScreen::OnStartButton(UILib::CBasicButton*)
{
    // Buttons go through the same fade-out as the keyboard actions.
    LeaveFor("ingame");
}

void CMenuScreen::OnQuitButton(UILib::CBasicButton*)
{
    LeaveFor("shutdown");
}

void CMenuScreen::StartUpdate()
{
    m_states.SetState("FadeIn");
}

void CMenuScreen::FadeInEnter()
{
    FadeFirstLayerTo(255, kFadeSeconds);
}

void CMenuScreen::FadeInUpdate()
{
    if (!IsAnyLayerAnimating())
    {
        m_states.SetState("MainMenu");
    }
}

void CMenuScreen::MainMenuEnter()
{
    SetPanelEnabled(m_panel, true);
}

void CMenuScreen::MainMenuUpdate()
{
    // Escape is bound to "quit", "menu" and "anybutton": "quit" is asked first, and "menu" keeps the
    // Escape key's "anybutton" from starting the game.
    if (ConsumeGuiAction(m_userInterface, "quit"))
    {
        LeaveFor("shutdown");
    }
    else if (ConsumeGuiAction(m_userInterface, "anybutton"))
    {
        // A press that also raised "menu" came from Escape and does not start the game.
        if (!ConsumeGuiAction(m_userInterface, "menu"))
        {
            LeaveFor("ingame");
        }
    }
}

void CMenuScreen::MainMenuLeave()
{
    SetPanelEnabled(m_panel, false);
}

void CMenuScreen::FadeOutEnter()
{
    FadeFirstLayerTo(0, kFadeSeconds);
}

void CMenuScreen::FadeOutUpdate()
{
    if (WorldIsIdle(m_world) && !IsAnyLayerAnimating())
    {
        GetOwner()->SwitchTo(m_nextScreen);
        m_nextScreen.clear();
    }
}

void CMenuScreen::LeaveFor(const std::string& name)
{
    m_nextScreen = name;
    m_states.SetState("FadeOut");
}

// Loading screen.

CLoadingScreen::CLoadingScreen(CUserInterface* userInterface, CWorld* world)
    : m_userInterface(userInterface), m_world(world)
{
    CreateWindows();
    SetPanelShown(m_panel, false);
    m_phase = 0;
    // Where loading leads unless the startup mode says otherwise.
    m_nextScreen = "menu";
}

CUIScreen* CLoadingScreen::Create(CUserInterface* userInterface, CWorld* world)
{
    return new CLoadingScreen(userInterface, world);
}

void CLoadingScreen::CreateWindows()
{
    // An opaque black panel covers the scene while loading.
    m_panel = CreateScreenPanel(BaseLib::CColor(0, 0, 0, 255));
    if (m_panel == nullptr)
    {
        return;
    }
    AddToFirstLayer(m_panel);
    if (!LoadLayoutInto("interface>loadingscreen.xml", m_panel))
    {
        AddFallbackLabel(m_panel, "loading...");
    }
}

void CLoadingScreen::Update()
{
    switch (m_phase)
    {
    case 0:
        // Starts the fade-in once and moves on the same frame; phase 1 waits for it to finish.
        FadeFirstLayerTo(255, kFadeSeconds);
        m_phase = 1;
        break;
    case 1:
        if (!IsAnyLayerAnimating())
        {
            m_phase = 2;
        }
        break;
    case 2:
        // The load command is posted and the fade-out starts in the same frame.
        StartLoading();
        m_phase = 3;
        FadeFirstLayerTo(0, kFadeSeconds);
        break;
    case 3:
        if (WorldIsIdle(m_world) && !IsAnyLayerAnimating())
        {
            // A "single_level" startup mode skips the menu and goes straight to play.
            const std::string next = ReadConfigString(m_userInterface, "startup/mode") == "single_level"
                                         ? std::string("ingame")
                                         : m_nextScreen;
            GetOwner()->SwitchTo(next);
            // Back to phase 0, so a later activation runs the whole sequence again.
            m_phase = 0;
        }
        break;
    default:
        break;
    }
}

void CLoadingScreen::OnActivate()
{
    m_phase = 0;
    SetPanelShown(m_panel, true);
}

void CLoadingScreen::OnDeactivate()
{
    SetPanelShown(m_panel, false);
}

void CLoadingScreen::Release()
{
    delete this;
}

void CLoadingScreen::StartLoading()
{
    // The level name is passed as read from the configuration.
    PostWorldCommand(m_world, "LoadLevel", ReadConfigString(m_userInterface, "startup/level"));
    m_userInterface->ResetTimeStep();
}

} // namespace GameLib
