#pragma once

// The framework application's plain frame, as framework_end_to_end and bench_frame_vs_bare_gl draw it:
// the world's clear under one screen whose full-size see-through panel on layer 0 holds a 100 × 60 box.
#include "framework/GameLibApplication.h"
#include "framework/UIScreen.h"
#include "framework/UserInterface.h"
#include "framework/World.h"
#include "ui/Panel.h"
#include "ui/UILibSystem.h"
#include "ui/WindowManager.h"

namespace FrameworkTesting
{

// The one screen: it does not hide the scene; a full-size panel of white with alpha 0 lets the scene
// show through layer 0, with a 100 × 60 panel of (200, 40, 40) at (20, 20) inside it.
class PlainScreen : public GameLib::CUIScreen
{
public:
    void Update() override {}
    void OnActivate() override
    {
        UILib::CWindowManager* windows = UILib::CUILibSystem::GetInstance()->GetWindowManager();
        const BaseLib::CRect area = windows->GetLayerRoot(0)->GetClientRect();
        auto* panel = new UILib::CPanel();
        panel->SetSize(area.right - area.left, area.bottom - area.top);
        panel->SetColor(BaseLib::CColor(255, 255, 255, 0));
        windows->AddToLayer(panel, 0);
        auto* box = new UILib::CPanel();
        box->SetSize(100, 60);
        box->SetPosition(20, 20);
        box->SetColor(BaseLib::CColor(200, 40, 40, 255));
        panel->AddChild(box->GetHandle());
    }
    void Release() override { delete this; }
};

class PlainInterface : public GameLib::CUserInterface
{
public:
    using CUserInterface::CUserInterface;
    void CreateScreens() override
    {
        m_screenStateMachine->AddScreen("plain", new PlainScreen());
        m_screenStateMachine->SwitchTo("plain");
    }
};

// The framework's world and the plain screen's interface as the game objects.
class PlainApplication : public GameLib::CGameLibApplication
{
public:
    using CGameLibApplication::CGameLibApplication;

    void CreateGameObjects() override
    {
        RegisterPathAliases();
        m_world = new GameLib::CWorld(this);
        m_world->Initialize();
        m_userInterface = new PlainInterface(this);
        m_userInterface->Initialize();
    }
};

} // namespace FrameworkTesting
