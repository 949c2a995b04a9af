#pragma once

#include "foundation/Color.h"
#include "foundation/Point.h"

namespace UILib
{
class CPanel;
class CWindow;
} // namespace UILib

// Where a screen's windows go: layer 0's root window, while the window system runs with its window
// factory; null otherwise (the screen then has no windows).
UILib::CWindow* ScreenLayerRoot();

// A new panel of the size (as a rule the layer root's) at (0, 0), in the colour (an alpha of 0 leaves it
// see-through): the frame a screen loads its layout into. It is nobody's child yet; the screen hangs it
// where it belongs, before or after filling it.
UILib::CPanel* CreateScreenPanel(const BaseLib::CSize& size, const BaseLib::CColor& color);
