/*
 * Helpers a screen uses to place its windows. ScreenLayerRoot returns null unless the window
 * system, its window factory and the window manager all exist. CreateScreenPanel returns a panel
 * with no parent, which the caller must hang somewhere.
 */
#include "game/screen/ScreenPanel.h"

#include "ui/Panel.h"
#include "ui/UILibSystem.h"
#include "ui/Window.h"
#include "ui/WindowManager.h"

UILib::CWindow* ScreenLayerRoot()
{
    const UILib::CUILibSystem* system = UILib::CUILibSystem::GetInstance();
    UILib::CWindowManager* windows = UILib::CWindowManager::GetInstance();
    if (system == nullptr || system->GetWindowFactory() == nullptr || windows == nullptr)
    {
        return nullptr;
    }
    return windows->GetLayerRoot(0);
}

UILib::CPanel* CreateScreenPanel(const BaseLib::CSize& size, const BaseLib::CColor& color)
{
    auto* panel = new UILib::CPanel();
    panel->SetColor(color);
    panel->SetPosition(0, 0);
    panel->SetSize(size.cx, size.cy);
    return panel;
}
