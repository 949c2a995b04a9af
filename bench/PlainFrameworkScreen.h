#pragma once

// The framework application's plain frame, as framework_end_to_end draws it: one screen with a full-size
// see-through panel on layer 0 holding a 100 × 60 box, over the world's clear.
#include "framework/UIScreen.h"
#include "framework/UserInterface.h"
#include "ui/Panel.h"
#include "ui/UILibSystem.h"
#include "ui/WindowManager.h"

namespace BenchTwin
{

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

} // namespace BenchTwin
