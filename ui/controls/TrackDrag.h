#pragma once

#include "foundation/Point.h"

#include <cstdint>

namespace UILib
{

class CWindow;

// The drag of a scroll bar's thumb or a slider's knob along its track: the press that grabs it, where
// the mouse puts it, and the release. The window holds the mouse capture while the drag lasts.
class CTrackDrag
{
public:
    // Starts a drag grabbed at point (client coordinates), whose offset from thumbTopLeft is kept;
    // puts the window on top of the mouse-capture stack.
    void Begin(CWindow& window, const BaseLib::CPoint& point, const BaseLib::CPoint& thumbTopLeft);
    // Ends a drag in progress and releases the window's mouse capture; false when no drag was on.
    bool End(CWindow& window);
    bool IsDragging() const { return m_dragging; }
    // Where the thumb's top (vertical) or left edge goes for the mouse at point: the point less the grab
    // offset, along the track's axis.
    std::int64_t ThumbEdge(const BaseLib::CPoint& point, bool vertical) const;

private:
    bool m_dragging = false;
    BaseLib::CPoint m_grab;
};

// The position that a thumb offset pixels along a track with room pixels to move in gives, for
// positions 0 to largest: floor(largest × offset / room + 0.5), the quotient computed in single
// precision, then kept within the 32-bit range (the control limits it further). room must be positive.
std::int32_t DraggedPosition(std::int64_t largest, std::int64_t offset, std::int64_t room);

} // namespace UILib
