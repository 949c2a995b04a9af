/*
 * Plays a horizontal strip bitmap as an animation. The strip's width divided by the frame count is
 * one frame, and Paint draws the current frame centred in the window. Playback runs on one-shot
 * timers: Start arms one for the speed, and each firing in OnTimer advances the frame for the mode
 * and re-arms. At a loop turn the new timer also waits the loop delay. A timer handle of 0 means
 * no timer is pending. Properties come from a table built once and are appended after the window's
 * own.
 */
#include "ui/controls/SimpleAnimatedLabel.h"

#include "ui/DrawContext.h"
#include "ui/controls/AnimatedLabel.h"
#include "ui/controls/Label.h"
#include "ui/controls/PropertyTable.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace UILib
{

using BaseLib::CPoint;
using BaseLib::CRect;
using BaseLib::CString;

namespace
{

// Upper bound for every int property of this label.
constexpr int LargestInt = std::numeric_limits<int>::max();

// Built on the first call as a function-local static; later calls return the same table, with
// setters and getters bound by member pointer.
const CPropertyTable<CSimpleAnimatedLabel>& SimpleAnimatedLabelProperties()
{
    using L = CSimpleAnimatedLabel;
    static const CPropertyTable<L> table = [] {
        CPropertyTable<L> t;
        t.Filename("Bitmap", "Bitmap that appears on label", ImageFileFilter, &L::SetBitmapFile,
                   &L::GetBitmapFile);
        t.Bool("Background", "Fill background with color?", true, &L::SetBackground, &L::GetBackground);
        t.Enum("AnimMode", "Animation Mode", "Forwards",
               "Forwards Backwards PingPong ForwardsOnce BackwardsOnce", &L::SetAnimMode, &L::GetAnimMode);
        // Default 1, lowest 1: a layout can never ask for zero frames.
        t.Scalar<int>("Frames", "Number of Frames", 1, 1, LargestInt, &L::SetFrameCount, &L::GetFrameCount);
        // A layout cannot ask for less than 100 ms per frame; the registered default is the
        // description's only (a new label plays at 40 ms).
        t.Scalar<int>("Speed (ms/frame)", "Animation speed in ms per frame", 1, 100, LargestInt, &L::SetSpeed,
                      &L::GetSpeed);
        // No delay by default; negative delays are refused here and in SetLoopDelay.
        t.Scalar<int>("Loop Delay (ms)", "Delay between two loop cycles in ms", 0, 0, LargestInt,
                      &L::SetLoopDelay, &L::GetLoopDelay);
        // The property allows any non-negative frame; SetCurrentFrame then clamps it to the frame
        // count.
        t.Scalar<int>("Current Frame", "Current frame", 0, 0, LargestInt, &L::SetCurrentFrame,
                      &L::GetCurrentFrame);
        t.Bool("Playing", "start or stop the animation", false, &L::SetPlaying, &L::IsPlaying);
        return t;
    }();
    return table;
}

} // namespace

CSimpleAnimatedLabel::CSimpleAnimatedLabel()
{
    SetSize(30, 30);
    // Called qualified, so only this class's version runs. CWindow's ApplyVisualization is then
    // called directly rather than this class's override, which would fit to content a second time.
    CSimpleAnimatedLabel::FitToContent(false);
    CWindow::ApplyVisualization();
}

CSimpleAnimatedLabel::~CSimpleAnimatedLabel()
{
    // Releases a pending one-shot timer, if any, before the window is gone.
    KillFrameTimer();
}

CWindow* CSimpleAnimatedLabel::Create()
{
    return new CSimpleAnimatedLabel();
}

void CSimpleAnimatedLabel::GetProperties(CPropertyList& list)
{
    CWindow::GetProperties(list);
    SimpleAnimatedLabelProperties().AppendTo(list, this);
}

void CSimpleAnimatedLabel::SetBitmapFile(const CString& file)
{
    // An empty name, or the file already loaded, keeps the current bitmap; only a different file
    // reloads and repaints.
    if (file.GetLength() == 0 || !m_bitmap.IsDifferentFile(file))
    {
        return;
    }
    m_bitmap = CBitmap(file);
    Invalidate(false);
}

void CSimpleAnimatedLabel::SetBackground(bool on)
{
    SwitchBackground(*this, m_background, on);
}

void CSimpleAnimatedLabel::SetAnimMode(int mode)
{
    m_mode = mode;
    // Any mode change makes PingPong start upwards again.
    m_pingPongUp = true;
}

void CSimpleAnimatedLabel::SetFrameCount(int frames)
{
    // Counts below 1 become 1, which keeps the divisions by m_frameCount in FitToContent and Paint
    // defined. The current frame is not lowered here, so it may stay above the new count.
    frames = std::max(frames, 1);
    if (frames != m_frameCount)
    {
        m_frameCount = frames;
        Invalidate(false);
    }
}

void CSimpleAnimatedLabel::SetLoopDelay(int milliseconds)
{
    // Negative delays become 0.
    m_loopDelayMs = std::max(milliseconds, 0);
}

void CSimpleAnimatedLabel::SetCurrentFrame(int frame)
{
    // The count is at least 1, so the bounds are valid; with 4 frames, 9 becomes 3 and -2 becomes
    // 0.
    frame = std::clamp(frame, 0, m_frameCount - 1);
    if (frame != m_currentFrame)
    {
        m_currentFrame = frame;
        Invalidate(false);
    }
}

void CSimpleAnimatedLabel::SetPlaying(bool playing)
{
    // A second Start while playing restarts the timer, because Start kills the pending one first.
    if (playing)
    {
        Start();
    }
    else
    {
        KillFrameTimer();
    }
}

void CSimpleAnimatedLabel::KillFrameTimer()
{
    // 0 marks "no timer", so killing twice is harmless.
    if (m_timer != 0)
    {
        KillTimer(m_timer);
        m_timer = 0;
    }
}

void CSimpleAnimatedLabel::Start()
{
    // Only one timer is ever pending for the frames.
    KillFrameTimer();
    // Armed for one speed interval; each firing in OnTimer arms the next.
    m_timer = SetTimer(TimerInterval(m_speedMs), false);
}

bool CSimpleAnimatedLabel::OnTimer(Handle timer)
{
    // Zero and foreign handles belong to the base window.
    if (timer == 0 || timer != m_timer)
    {
        return CWindow::OnTimer(timer);
    }
    // A one-shot timer's handle is dead once it fired.
    m_timer = 0;
    const int count = m_frameCount;
    // With one frame there is nothing to step, and no timer is re-armed, so playback stops.
    if (count < 2)
    {
        return true;
    }
    // 64 bits: a current frame left above a lowered count may sit at the top of the int range.
    std::int64_t frame = m_currentFrame;
    std::int64_t interval = m_speedMs;
    switch (m_mode)
    {
    case Forwards:
        // With 4 frames: 0, 1, 2, 3, then 4 wraps to 0 and that tick waits speed plus loop delay.
        if (++frame >= count)
        {
            frame = 0;
            interval += m_loopDelayMs;
        }
        break;
    case Backwards:
        // Going below 0 wraps to the last frame, with the loop delay.
        if (--frame < 0)
        {
            frame = count - 1;
            interval += m_loopDelayMs;
        }
        break;
    case ForwardsOnce:
    case BackwardsOnce:
        // Past either end the method returns before re-arming, and m_timer is already 0, so
        // playback stops.
        frame += m_mode == ForwardsOnce ? 1 : -1;
        if (frame < 0 || frame >= count)
        {
            // Played once: the last frame stays and the animation ends.
            return true;
        }
        break;
    case PingPong:
        if (m_pingPongUp)
        {
            // With 4 frames the sequence runs 0 1 2 3 2 1 0, then up again. The turn at the top
            // steps straight to count-2, so the top frame is shown once. Only the turn at 0 adds
            // the loop delay.
            if (++frame >= count)
            {
                frame = count - 2;
                m_pingPongUp = false;
            }
            // Two frames turn straight back to frame 0: that is the turn at the start, held once for the
            // speed plus the loop delay (not a second time at the next tick).
            if (!m_pingPongUp && frame <= 0)
            {
                m_pingPongUp = true;
                frame = 0;
                interval += m_loopDelayMs;
            }
        }
        else if (--frame <= 0)
        {
            m_pingPongUp = true;
            frame = 0;
            interval += m_loopDelayMs;
        }
        break;
    default:
        break;
    }
    // Each branch either resets the frame or moves it one step, so the value fits an int again.
    m_currentFrame = static_cast<int>(frame);
    // The interval is summed in 64 bits, so speed plus delay near the int limit does not overflow.
    m_timer = SetTimer(TimerInterval(interval), false);
    Invalidate(false);
    return true;
}

void CSimpleAnimatedLabel::FitToContent(bool exact)
{
    if (!m_bitmap.IsValid())
    {
        return;
    }
    // Integer division: a 120 px strip with 4 frames gives 30 px frames.
    const std::int32_t frameWidth = m_bitmap.GetWidth() / m_frameCount;
    if (exact)
    {
        // Exact fitting sets the size; otherwise only the minimum size is given the frame size.
        SetSize(frameWidth, m_bitmap.GetHeight());
    }
    else
    {
        EnsureMinimumSize(BaseLib::CSize(frameWidth, m_bitmap.GetHeight()));
    }
}

bool CSimpleAnimatedLabel::ApplyVisualization()
{
    // Refit to the current bitmap and frame count before the base applies its visualization.
    FitToContent(false);
    return CWindow::ApplyVisualization();
}

void CSimpleAnimatedLabel::Paint(CDrawContext& context)
{
    // The background is painted even without a valid bitmap.
    PaintAnimationBackground(*this, context, &m_bitmap, m_background);
    if (!m_bitmap.IsValid())
    {
        return;
    }
    const std::int32_t frameWidth = m_bitmap.GetWidth() / m_frameCount;
    // A strip narrower than the frame count gives a 0 px frame, and nothing is drawn.
    if (frameWidth == 0)
    {
        return;
    }
    const std::int32_t stripHeight = m_bitmap.GetHeight();
    // Centred: a 50 px window with 30 px frames gives x0 = 10, and a taller strip gives a negative
    // offset.
    const std::int32_t x0 = (m_width - frameWidth) / 2;
    const std::int32_t y0 = (m_height - stripHeight) / 2;
    // The strip's origin is shifted left so the current frame lands at x0. With x0 10, frame 2 and
    // width 30 the origin is -50. 64 bits hold frame × width for frames up to the int limit.
    const std::int64_t stripX = std::int64_t{x0} - std::int64_t{m_currentFrame} * frameWidth;
    if (stripX < std::numeric_limits<std::int32_t>::min())
    {
        return; // the frame lies beyond the strip's end: nothing of it is in the box
    }
    // The destination is exactly one frame; the last argument is the inverse of GetWriteAlpha.
    context.DrawBitmapSection(CRect(x0, y0, x0 + frameWidth, y0 + stripHeight),
                              CPoint(static_cast<std::int32_t>(stripX), y0), m_bitmap, !GetWriteAlpha());
}

} // namespace UILib
