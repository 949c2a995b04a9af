#pragma once

// What the benchmarks of a game frame beside its bare OpenGL twin share: the alternating blocks and their
// figures (TwinBlocks.h), the twin of a lit scene (LitSceneTwin.h) and the HUD's windows as overlay quads.
#include "bench/LitSceneTwin.h"
#include "bench/TwinBlocks.h"
#include "ui/Window.h"
#include "ui/WindowManager.h"

#include <vector>

namespace BenchTwin
{

// Every shown window below the window, in screen pixels, as the twin's overlay quads.
inline void CollectOverlays(const UILib::CWindow& window, std::vector<Platform::BareGl::OverlayQuad>& quads)
{
    UILib::CWindowManager* windows = UILib::CWindowManager::GetInstance();
    for (std::int32_t i = 0; i < window.GetChildCount(); ++i)
    {
        const UILib::CWindow* child = windows->Resolve(window.GetChildHandle(i));
        if (child == nullptr || !child->IsVisible())
        {
            continue;
        }
        const BaseLib::CPoint at = child->GetScreenPosition();
        quads.push_back({at.x, at.y, child->GetSize().cx, child->GetSize().cy, 0x40202020u});
        CollectOverlays(*child, quads);
    }
}

} // namespace BenchTwin
