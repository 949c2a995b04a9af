/*
 * A framed container: a transparent client area sits inside the frame, inset by the
 * visualization's group-box metrics, and is resized with the box. Paint fills the background when
 * asked to and then draws the frame with its caption. The caption and the background switch are
 * offered as editable properties through a table built once.
 */
#include "ui/controls/GroupBox.h"

#include "ui/Panel.h"
#include "ui/Visualization.h"
#include "ui/controls/Label.h"
#include "ui/controls/PropertyTable.h"

#include <algorithm>

namespace UILib
{

namespace
{

// The fill style passed to FillBackground for a group box.
constexpr std::int32_t GroupBoxFillStyle = 0;

const CPropertyTable<CGroupBox>& GroupBoxProperties()
{
    // The table is filled on the first call only and shared by every group box.
    static const CPropertyTable<CGroupBox> table = [] {
        CPropertyTable<CGroupBox> t;
        t.String("Text", "Caption shown in the frame", BaseLib::CString(), &CGroupBox::SetText,
                 &CGroupBox::GetText);
        t.Bool("Background", "Fill background with color?", true, &CGroupBox::SetBackground,
               &CGroupBox::GetBackground);
        return t;
    }();
    return table;
}

} // namespace

CGroupBox::CGroupBox()
{
    m_text = "GroupBox";
    AttachClientArea(new CTransparentWindow());
    ApplyVisualization();
}

CWindow* CGroupBox::Create()
{
    return new CGroupBox();
}

BaseLib::CString CGroupBox::GetDebugDescription() const
{
    return BaseLib::CString("CGroupBox Label = ") + m_text;
}

void CGroupBox::GetProperties(CPropertyList& list)
{
    CWindow::GetProperties(list);
    GroupBoxProperties().AppendTo(list, this);
}

void CGroupBox::SetText(const BaseLib::CString& text)
{
    // The caption repaints only when it changes.
    if (!(text == m_text))
    {
        m_text = text;
        Invalidate(false);
    }
}

void CGroupBox::SetBackground(bool on)
{
    SwitchBackground(*this, m_background, on);
}

bool CGroupBox::ApplyVisualization()
{
    if (CVisualization* visualization = VisualizationOf(*this))
    {
        const CVisualizationMetrics& metrics = visualization->GetMetrics();
        // Without a visualization, the previous insets are kept.
        m_insets = BaseLib::CRect(metrics.groupBoxInsetLeft, metrics.groupBoxInsetTop,
                                  metrics.groupBoxInsetRight, metrics.groupBoxInsetBottom);
    }
    if (CWindow* clientArea = GetClientArea())
    {
        clientArea->SetPosition(m_insets.left, m_insets.top);
    }
    // Resizes the client area to fit the new insets.
    OnSize();
    return CWindow::ApplyVisualization();
}

bool CGroupBox::OnSize()
{
    if (CWindow* clientArea = GetClientArea())
    {
        // A box 100 wide with insets of 8 on each side gets an 84-wide client area; at a width of
        // 10 it is held at 0 instead of going negative.
        clientArea->SetSize(std::max(m_width - m_insets.right - m_insets.left, 0),
                            std::max(m_height - m_insets.bottom - m_insets.top, 0));
    }
    return true;
}

void CGroupBox::Paint(CDrawContext& context)
{
    CVisualization* visualization = VisualizationOf(*this);
    if (visualization == nullptr)
    {
        return;
    }
    if (m_background)
    {
        visualization->FillBackground(context, GetClientRect(), GroupBoxFillStyle);
    }
    // The frame is drawn after the fill, so that it stays on top of it.
    visualization->DrawGroupFrame(context, GetClientRect(), m_text);
}

} // namespace UILib
