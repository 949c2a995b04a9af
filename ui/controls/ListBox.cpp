/*
 * A scrollable list window. It keeps a vector of items, each with a text, an optional icon bitmap,
 * an optional data object that is released unless marked to be kept, and a selected flag, and
 * paints them as rows of one common height. MeasureRows takes that height from the visualization's
 * row font and the tallest icon. OnSize turns it into whole visible rows, creates or removes a
 * child scroll bar held only by its handle, and clamps m_topIndex and m_rowOffset; most item
 * changes run it again. Selection lives in the per-item flags, m_selectedCount and the lead index
 * m_selected, with m_caret and m_anchor for keys and Shift ranges. Each change is reported to the
 * parent as "LBoxChng" and to the onChange callback unless events are suppressed. A left press
 * captures the mouse and starts a timer whose ticks step the selection while the pointer is above
 * or below the window; button up, Escape and deactivation stop it.
 */
#include "ui/controls/ListBox.h"

#include "ui/DrawContext.h"
#include "ui/Visualization.h"
#include "ui/WindowManager.h"
#include "ui/controls/Label.h"
#include "ui/controls/ScrollBar.h"

#include <algorithm>
#include <cstring>

namespace UILib
{

using BaseLib::CPoint;
using BaseLib::CRect;
using BaseLib::CString;

namespace
{

// The window system's key codes of "sKeyDown" used here.
enum : std::uint32_t
{
    // Compared against the key passed to OnKeyDown; any other key is swallowed there without
    // effect.
    KeyEscape = 266,
    KeyEnd = 270,
    KeyHome = 271,
    KeyUp = 273,
    KeyDown = 275,
};

// Indices and styles passed to the visualization: the row text font, the border and frame style,
// and the fills for the inner area and for selected rows.
constexpr std::int32_t RowFont = 3;
constexpr std::int32_t FrameStyle = 1;
constexpr std::int32_t FillInside = 2;
constexpr std::int32_t FillSelected = 4;
constexpr std::int32_t AlignLeft = 1;
constexpr std::int32_t AlignCentre = 0;
// The wheel delta is divided by this to get whole rows: a delta of 240 scrolls two rows toward the
// top, and a delta of 60 truncates to 0.
constexpr std::int32_t WheelNotch = 120;

// ASCII-only case folding that does not depend on the locale; every other byte is returned
// unchanged.
char AsciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

CListBox::CListBox()
{
    // ApplyVisualization measures the rows and borders so that OnSize has a row height to work
    // with.
    SetSize(100, 150);
    ApplyVisualization();
}

CListBox::~CListBox()
{
    // Each item's data is released unless SetKeepItemData marked it as kept.
    for (Item& item : m_items)
    {
        ReleaseData(item);
    }
    KillAutoScrollTimer();
}

CWindow* CListBox::Create()
{
    return new CListBox();
}

CScrollBar* CListBox::GetScrollBar() const
{
    CWindowManager* manager = CWindowManager::GetInstance();
    return manager != nullptr && m_scrollBar != 0 ? static_cast<CScrollBar*>(manager->Resolve(m_scrollBar))
                                                  : nullptr;
}

void CListBox::ReleaseData(Item& item)
{
    // The pointer is cleared whether or not it was released, so a second call does nothing.
    if (item.data != nullptr && !item.keepData)
    {
        item.data->Release();
    }
    item.data = nullptr;
}

void CListBox::KillAutoScrollTimer()
{
    // A handle of 0 means no timer is running; resetting it keeps the next kill from hitting a
    // stale handle.
    if (m_autoScrollTimer != 0)
    {
        KillTimer(m_autoScrollTimer);
        m_autoScrollTimer = 0;
    }
}

// Metrics and layout

std::int32_t CListBox::FontRowHeight() const
{
    // Without a visualization the row height is 0, and OnSize and HitTest then do nothing.
    // Otherwise the font height is raised by a tenth and truncated: 20 gives 22 and 15 gives 16.
    CVisualization* visualization = VisualizationOf(*this);
    if (visualization == nullptr)
    {
        return 0;
    }
    // The single-precision 1.1, as the rows have always been measured.
    return static_cast<std::int32_t>(static_cast<float>(visualization->GetFontMetrics(RowFont).height) *
                                     1.1f);
}

void CListBox::MeasureRows()
{
    // Recomputed from scratch so that removed or replaced icons can shrink the rows again.
    // Example: a font row of 22 and icons of 16×24 and 32×16 give a row height of 24 and an icon
    // column of 32.
    m_rowHeight = FontRowHeight();
    m_iconWidth = 0;
    for (const Item& item : m_items)
    {
        if (item.bitmap.IsValid())
        {
            m_iconWidth = std::max(m_iconWidth, item.bitmap.GetWidth());
            m_rowHeight = std::max(m_rowHeight, item.bitmap.GetHeight());
        }
    }
}

bool CListBox::ApplyVisualization()
{
    // The font's rows, still raised by the item icons: a new theme must not let tall icons overlap.
    MeasureRows();
    // Without a visualization the previous border widths stay. OnSize places the scroll bar from
    // these, so they are read first.
    if (CVisualization* visualization = VisualizationOf(*this))
    {
        m_borders = visualization->GetBorderWidths(FrameStyle);
    }
    OnSize();
    return CWindow::ApplyVisualization();
}

bool CListBox::OnSize()
{
    // No layout is possible without a row height; the scroll state is left as it was.
    if (m_rowHeight <= 0)
    {
        return true;
    }
    const std::int32_t inner = InnerHeight();
    // Only whole rows count: an inner height of 100 with rows of 22 gives 4.
    m_visibleRows = inner / m_rowHeight;
    CScrollBar* bar = GetScrollBar();
    // A bar is needed only when scrolling is enabled and the items outnumber the whole visible
    // rows.
    if (m_scrollBarEnabled && m_visibleRows < GetItemCount())
    {
        if (bar == nullptr)
        {
            bar = new CScrollBar();
            bar->SetName("__scrollbar");
            m_scrollBar = bar->GetHandle();
            AddChild(m_scrollBar);
        }
        bar->SetSize(0, inner); // a vertical bar keeps its own width
        bar->SetPosition(m_width - m_borders.right - bar->GetSize().cx, m_borders.top);
        // The range is the last item index and the page is the visible rows, so the bar's
        // positions are top indices.
        bar->SetRange(GetItemCount() - 1);
        bar->SetPageSize(m_visibleRows);
        bar->SetScrollPos(m_topIndex);
    }
    else if (bar != nullptr)
    {
        // The child is unlinked before the bar is deleted, and the handle is cleared so
        // GetScrollBar stops resolving it.
        RemoveChild(m_scrollBar);
        bar->Delete();
        bar = nullptr;
        m_scrollBar = 0;
    }
    // No row may stay out of reach: without a bar everything fits from the top, with one the top index
    // never lies beyond the bar's last page.
    if (bar == nullptr)
    {
        m_topIndex = 0;
        m_rowOffset = 0;
    }
    else if (m_topIndex > GetItemCount() - m_visibleRows)
    {
        m_topIndex = std::max(GetItemCount() - m_visibleRows, 0);
        m_rowOffset = 0;
    }
    // Rows that became shorter (an icon or the font changed) leave at most the top index's row cut off;
    // a larger offset would hide the rows below it as well, the selected one among them.
    m_rowOffset = std::max(m_rowOffset, -m_rowHeight);
    return true;
}

void CListBox::SetScrollBarEnabled(bool enabled)
{
    // OnSize runs at once, so the bar appears or disappears without waiting for a resize.
    m_scrollBarEnabled = enabled;
    OnSize();
}

// Items

std::int32_t CListBox::AddItem(const CString& text, CListItemData* data, const CBitmap& bitmap)
{
    // The new item's icon can only enlarge the rows here, so no full re-measure is needed. The
    // data pointer is released later by ReleaseData unless it is marked to be kept. Returns the
    // new item's index.
    const std::int32_t index = GetItemCount();
    Item item;
    item.text = text;
    item.bitmap = bitmap;
    item.data = data;
    m_items.push_back(std::move(item));
    if (bitmap.IsValid())
    {
        m_iconWidth = std::max(m_iconWidth, bitmap.GetWidth());
        m_rowHeight = std::max(m_rowHeight, bitmap.GetHeight());
    }
    OnSize();
    // The first item added to an empty list is selected, which also sends a change notification.
    if (GetItemCount() == 1)
    {
        Select(0);
    }
    Invalidate(false);
    return index;
}

std::int32_t CListBox::AddItem(const CString& text, CListItemData* data)
{
    return AddItem(text, data, CBitmap());
}

std::int32_t CListBox::AddItem(const CString& text, const CBitmap& bitmap)
{
    return AddItem(text, nullptr, bitmap);
}

std::int32_t CListBox::AddItem(const CString& text)
{
    return AddItem(text, nullptr, CBitmap());
}

CString CListBox::GetItemText(std::int32_t index) const
{
    // An index out of range gives an empty string.
    return IsValidIndex(index) ? m_items[static_cast<std::size_t>(index)].text : CString();
}

std::int32_t CListBox::FindItem(const CString& text) const
{
    // Returns the first exact match in list order, or -1 when there is none.
    for (std::size_t i = 0; i < m_items.size(); ++i)
    {
        if (m_items[i].text == text)
        {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

void CListBox::SetItemText(std::int32_t index, const CString& text)
{
    if (IsValidIndex(index))
    {
        m_items[static_cast<std::size_t>(index)].text = text;
        // Only repainted: a new text changes no row metrics.
        Invalidate(false);
    }
}

void CListBox::SetItemBitmap(std::int32_t index, const CBitmap& bitmap)
{
    if (IsValidIndex(index))
    {
        m_items[static_cast<std::size_t>(index)].bitmap = bitmap;
        // A full re-measure, because the replaced icon may have been the tallest or the widest.
        MeasureRows();
        OnSize();
    }
}

CListItemData* CListBox::GetItemData(std::int32_t index) const
{
    return IsValidIndex(index) ? m_items[static_cast<std::size_t>(index)].data : nullptr;
}

void CListBox::SetKeepItemData(std::int32_t index, bool keep)
{
    if (IsValidIndex(index))
    {
        // A kept data object is never released by removal, clearing or destruction; it stays with
        // the caller.
        m_items[static_cast<std::size_t>(index)].keepData = keep;
    }
}

bool CListBox::IsItemSelected(std::int32_t index) const
{
    return IsValidIndex(index) && m_items[static_cast<std::size_t>(index)].selected;
}

std::int32_t CListBox::RemoveItem(std::int32_t index)
{
    // An index out of range changes nothing and returns the unchanged count.
    if (!IsValidIndex(index))
    {
        return GetItemCount();
    }
    // Deselecting before erasing keeps m_selectedCount right and sends the notification while the
    // index still names the item.
    DeselectItem(index);
    ReleaseData(m_items[static_cast<std::size_t>(index)]);
    m_items.erase(m_items.begin() + index);
    // The positions behind the removed item follow their items; caret and anchor stay on an item.
    const std::int32_t last = GetItemCount() - 1;
    // Example: removing item 2 moves a caret at 5 to 4. A caret at 2 stays and names the following
    // item.
    for (std::int32_t* position : {&m_selected, &m_caret, &m_anchor})
    {
        if (*position > index)
        {
            --*position;
        }
    }
    // When the list becomes empty, last is -1, so caret and anchor become -1.
    m_caret = std::min(m_caret, last);
    m_anchor = std::min(m_anchor, last);
    MeasureRows();
    OnSize();
    Invalidate(false);
    return GetItemCount();
}

void CListBox::RemoveAllItems()
{
    // Select(-1) clears the selection with at most one notification before the items and their
    // data go.
    m_caret = -1;
    m_anchor = -1;
    Select(-1);
    for (Item& item : m_items)
    {
        ReleaseData(item);
    }
    m_items.clear();
    OnSize();
    Invalidate(false);
}

void CListBox::SortItems()
{
    // Cleared first, with a notification, because the stored indices would name other items once
    // the order changes. The stable sort keeps items with equal texts in their order.
    ClearSelection();
    std::stable_sort(m_items.begin(), m_items.end(), [](const Item& a, const Item& b) {
        // strcmp compares unsigned bytes; the empty text comes first.
        return std::strcmp(a.text, b.text) < 0;
    });
    Invalidate(false);
}

// Selection

bool CListBox::NotifyChange()
{
    // The parent is sent the message by handle, then the callback runs; both are skipped while
    // events are suppressed. Always returns true.
    if (!AreEventsSuppressed())
    {
        if (m_parent != 0)
        {
            SendNotification(CWindowMessage("LBoxChng", CWindowMessage::Input, 0, m_handle), m_parent);
        }
        if (m_onChange.IsSet())
        {
            m_onChange(this);
        }
    }
    return true;
}

bool CListBox::NotifyDoubleClick()
{
    // The same path as NotifyChange, with the message "LBoxDClk" and the double-click callback.
    if (!AreEventsSuppressed())
    {
        if (m_parent != 0)
        {
            SendNotification(CWindowMessage("LBoxDClk", CWindowMessage::Input, 0, m_handle), m_parent);
        }
        if (m_onDoubleClick.IsSet())
        {
            m_onDoubleClick(this);
        }
    }
    return true;
}

std::int32_t CListBox::Select(std::int32_t index)
{
    // A negative index or an empty list clears the selection; the return value is then -1.
    if (index < 0 || IsEmpty())
    {
        if (m_selected >= 0)
        {
            ClearSelection();
        }
        return m_selected;
    }
    // An index past the end is clamped: 12 in a list of 10 selects 9.
    index = std::min(index, GetItemCount() - 1);
    // Selecting the sole selected item again does nothing and sends no notification.
    if (m_selectedCount == 1 && index == m_selected)
    {
        return m_selected;
    }
    // Any earlier selection, including a multiple one, is dropped without its own notification, so
    // the whole change reports once.
    ResetSelection();
    m_selected = index;
    m_items[static_cast<std::size_t>(index)].selected = true;
    m_selectedCount = 1;
    NotifyChange();
    EnsureSelectedVisible();
    Invalidate(false);
    return m_selected;
}

std::int32_t CListBox::AddToSelection(std::int32_t index, bool exclusive)
{
    // A single-select list, or an exclusive call, replaces the selection through Select; the count
    // is returned either way.
    if (exclusive || !m_multiSelect)
    {
        Select(index);
        return m_selectedCount;
    }
    if (!IsValidIndex(index))
    {
        return m_selectedCount;
    }
    Item& item = m_items[static_cast<std::size_t>(index)];
    // An item that is already selected is left alone with no notification. A newly added item
    // becomes the lead index.
    if (!item.selected)
    {
        item.selected = true;
        ++m_selectedCount;
        m_selected = index;
        EnsureSelectedVisible();
        Invalidate(false);
        NotifyChange();
    }
    return m_selectedCount;
}

std::int32_t CListBox::DeselectItem(std::int32_t index)
{
    if (!IsValidIndex(index))
    {
        return m_selectedCount;
    }
    // In single-select mode only the selected item can be deselected, and that clears the
    // selection.
    if (!m_multiSelect)
    {
        if (index == m_selected)
        {
            ClearSelection();
        }
        return m_selectedCount;
    }
    Item& item = m_items[static_cast<std::size_t>(index)];
    if (item.selected)
    {
        item.selected = false;
        --m_selectedCount;
        // The lead moves to the highest index still selected: from {1, 4, 7} with lead 7,
        // deselecting 7 makes 4 the lead. With none left it stays -1.
        if (index == m_selected)
        {
            m_selected = -1;
            for (std::int32_t i = GetItemCount() - 1; i >= 0 && m_selectedCount > 0; --i)
            {
                if (m_items[static_cast<std::size_t>(i)].selected)
                {
                    m_selected = i;
                    break;
                }
            }
        }
        Invalidate(false);
        NotifyChange();
    }
    return m_selectedCount;
}

void CListBox::SelectRange(std::int32_t a, std::int32_t b)
{
    if (!m_multiSelect || IsEmpty())
    {
        return;
    }
    const std::int32_t last = GetItemCount() - 1;
    // Both ends are clamped and ordered: 8 and -3 in a list of 5 select 0 to 4.
    const std::int32_t lo = std::clamp(std::min(a, b), 0, last);
    const std::int32_t hi = std::clamp(std::max(a, b), 0, last);
    ResetSelection();
    for (std::int32_t i = lo; i <= hi; ++i)
    {
        m_items[static_cast<std::size_t>(i)].selected = true;
        ++m_selectedCount;
    }
    // The lead is the higher end whichever way the range was given. The whole range replaces the
    // old selection with one notification.
    m_selected = hi;
    EnsureSelectedVisible();
    Invalidate(false);
    NotifyChange();
}

void CListBox::ResetSelection()
{
    // Sends no notification; callers that need one go through ClearSelection.
    if (m_selectedCount > 0)
    {
        // In single-select mode only the lead item's flag can be set, so only it is cleared.
        if (m_multiSelect)
        {
            for (Item& item : m_items)
            {
                item.selected = false;
            }
        }
        else if (IsValidIndex(m_selected))
        {
            m_items[static_cast<std::size_t>(m_selected)].selected = false;
        }
        m_selectedCount = 0;
        m_selected = -1;
        Invalidate(false);
    }
}

void CListBox::ClearSelection()
{
    // Notifies only when something was selected, so clearing an empty selection is silent.
    if (m_selectedCount > 0)
    {
        ResetSelection();
        NotifyChange();
    }
}

void CListBox::EnsureSelectedVisible()
{
    // Scrolls as little as needed to bring the lead row into view. It does nothing before any
    // layout or without a lead.
    if (m_visibleRows <= 0 || m_selected < 0)
    {
        return;
    }
    if (m_selected >= m_topIndex + m_visibleRows)
    {
        // The selected row ends exactly at the inner bottom; the row above the first whole one is cut.
        m_topIndex = m_selected - m_visibleRows;
        const std::int32_t inner = InnerHeight();
        if (inner > 0 && m_rowHeight > 0)
        {
            // Example: an inner height of 100, rows of 22, 4 visible rows and a lead of 9 give top
            // 5 and offset 12 - 22 = -10. Rows 5 to 9 then span -10 to 100, so row 9 ends exactly
            // at the inner bottom.
            m_rowOffset = inner % m_rowHeight - m_rowHeight;
        }
    }
    else if (m_selected <= m_topIndex)
    {
        // This also covers a lead on a partly cut top row; it is shown whole from the top.
        m_topIndex = m_selected;
        m_rowOffset = 0;
    }
    if (CScrollBar* bar = GetScrollBar())
    {
        bar->SetScrollPos(m_topIndex);
    }
}

bool CListBox::SelectByFirstLetter(std::uint32_t character)
{
    // Only nonzero ASCII codes are matched; any other code changes nothing.
    if (character == 0 || character > 0x7F)
    {
        return false;
    }
    const char wanted = AsciiUpper(static_cast<char>(character));
    const std::int32_t count = GetItemCount();
    const auto matches = [&](std::int32_t i) {
        const CString& text = m_items[static_cast<std::size_t>(i)].text;
        return text.GetLength() > 0 && AsciiUpper(static_cast<const char*>(text)[0]) == wanted;
    };
    // The search starts after the lead and wraps around, skipping the lead itself, so repeated
    // presses cycle through the items with that letter. With 5 items and lead 3 the order is 4, 0,
    // 1, 2. With no lead, the extra step covers indices 0 to count - 1, and an empty list runs no
    // step at all.
    for (std::int32_t step = 1; step < count + (m_selected < 0 ? 1 : 0); ++step)
    {
        // From the item after the selected one round to the one before it.
        const std::int32_t i = (m_selected + step) % count;
        if (matches(i))
        {
            Select(i);
            return true;
        }
    }
    return false;
}

bool CListBox::SelectByPrefix(const CString& text, bool ignoreCase)
{
    // An empty prefix never matches.
    const std::int32_t length = text.GetLength();
    if (length == 0)
    {
        return false;
    }
    const CString wanted = ignoreCase ? text.ToLower() : text;
    // The first item in list order whose first length bytes match is selected; shorter texts are
    // skipped.
    for (std::size_t i = 0; i < m_items.size(); ++i)
    {
        const CString& itemText = m_items[i].text;
        if (itemText.GetLength() < length)
        {
            continue;
        }
        const CString start = ignoreCase ? itemText.Left(length).ToLower() : itemText.Left(length);
        if (std::memcmp(static_cast<const char*>(start), static_cast<const char*>(wanted),
                        static_cast<std::size_t>(length)) == 0)
        {
            Select(static_cast<std::int32_t>(i));
            return true;
        }
    }
    return false;
}

void CListBox::SetMultiSelect(bool multiSelect)
{
    if (multiSelect == m_multiSelect)
    {
        return;
    }
    // Leaving multi-select keeps only the lead. The selection is cleared and the lead selected
    // again, which can notify twice; with no lead the selection stays empty.
    if (!multiSelect)
    {
        const std::int32_t keep = m_selected;
        ClearSelection();
        Select(keep);
        Invalidate(false);
    }
    m_multiSelect = multiSelect;
}

std::int32_t CListBox::HitTest(const CPoint& point) const
{
    if (m_rowHeight <= 0)
    {
        return -1;
    }
    // Example: top border 2, offset -10, top index 5 and rows of 22 put y = 50 in row (50 + 10 -
    // 2) / 22 + 5 = 7. Indices past the last item give -1, and callers take only results of 0 or
    // more.
    const std::int32_t row = (point.y - m_rowOffset - m_borders.top) / m_rowHeight + m_topIndex;
    return row >= GetItemCount() ? -1 : row;
}

void CListBox::SelectItemAtPoint(const CPoint& point)
{
    // Only points within the window's height select anything, and they always replace the
    // selection.
    if (point.y >= 0 && point.y < m_height)
    {
        const std::int32_t row = HitTest(point);
        if (row >= 0)
        {
            AddToSelection(row, true);
        }
    }
}

// Painting

void CListBox::Paint(CDrawContext& context)
{
    // Nothing is painted without a visualization. The borders are read again here, so a theme
    // change is followed even before ApplyVisualization.
    CVisualization* visualization = VisualizationOf(*this);
    if (visualization == nullptr)
    {
        return;
    }
    const bool disabled = IsDisabled();
    m_borders = visualization->GetBorderWidths(FrameStyle);
    const CRect client = GetClientRect();
    const CRect inner(client.left + m_borders.left, client.top + m_borders.top,
                      client.right - m_borders.right, client.bottom - m_borders.bottom);
    visualization->FillBackground(context, inner, FillInside);

    // The text column starts after the icon column, which is as wide as the widest icon, whether
    // or not this row has an icon.
    const std::int32_t textLeft = inner.left + m_iconWidth + TextInset;
    const std::int32_t textRight = inner.right - TextInset;
    // The offset is zero or negative, so the first row can begin above the inner area and be shown
    // cut.
    std::int32_t rowTop = inner.top + m_rowOffset;
    // Only the rows that show are visited, whatever the item count.
    for (std::int32_t i = std::max(m_topIndex, 0);
         i < GetItemCount() && rowTop < inner.bottom && m_rowHeight > 0; ++i, rowTop += m_rowHeight)
    {
        const Item& item = m_items[static_cast<std::size_t>(i)];
        const std::int32_t rowBottom = rowTop + m_rowHeight;
        std::uint32_t flags = disabled ? TextDisabled : 0u;
        // A disabled list shows no selection fill, and its text stays in the disabled style.
        if (item.selected && !disabled)
        {
            visualization->FillBackground(context, CRect(inner.left, rowTop, inner.right, rowBottom),
                                          FillSelected);
            flags = TextHighlighted;
        }
        if (item.bitmap.IsValid())
        {
            // The icon column starts at the window's left edge.
            const CPoint at((m_iconWidth - item.bitmap.GetWidth()) / 2,
                            rowTop + (m_rowHeight - item.bitmap.GetHeight()) / 2);
            context.DrawBitmap(at, item.bitmap, true);
        }
        visualization->DrawIndexedText(context, RowFont, CRect(textLeft, rowTop, textRight, rowBottom),
                                       AlignLeft, AlignCentre, item.text, flags);
    }
    // The frame is drawn last, over the client area, in state 1 while the list is disabled.
    visualization->DrawFrame(context, client, FrameStyle, disabled ? 1 : 0);
}

// Messages, mouse and keys

bool CListBox::OnMessage(const CWindowMessage& message)
{
    // Only this list's own timer counts. Each tick moves the selection one row up while the
    // pointer is above the window (stopping at item 0) or one row down while it is below (Select
    // clamps at the last item). Without a manager the origin is used, which moves nothing.
    if (message.Is("Timer") && m_autoScrollTimer != 0 && message.first == m_autoScrollTimer)
    {
        CWindowManager* manager = CWindowManager::GetInstance();
        const CPoint point = ScreenToClient(manager != nullptr ? manager->GetLastMousePosition() : CPoint());
        if (point.y < 0 && m_selected > 0)
        {
            Select(m_selected - 1);
        }
        else if (point.y >= m_height)
        {
            Select(m_selected + 1);
        }
        return true;
    }
    if (message.Is("MWheel"))
    {
        if (CScrollBar* bar = GetScrollBar())
        {
            // The bar's position is changed here; the list's top index follows when the "BtnClick"
            // handling below reads it.
            bar->SetScrollPos(bar->GetScrollPos() - message.GetWheelDelta() / WheelNotch);
        }
        return true;
    }
    if (message.Is("BtnClick"))
    {
        if (CScrollBar* bar = GetScrollBar())
        {
            // The top index follows the bar. At position 0 the offset is cleared, at the bar's
            // range it gets the same bottom-aligned offset as EnsureSelectedVisible, and in
            // between it is kept.
            const std::int32_t position = bar->GetScrollPos();
            m_topIndex = position;
            if (position == 0)
            {
                m_rowOffset = 0;
            }
            else if (position == bar->GetRange() && m_rowHeight > 0)
            {
                m_rowOffset = InnerHeight() % m_rowHeight - m_rowHeight;
            }
            Invalidate(false);
        }
        return true;
    }
    if (message.Is("sKeyUp"))
    {
        // Key releases are consumed so that they go no further.
        return true;
    }
    return CWindow::OnMessage(message);
}

bool CListBox::OnLButtonDown(CPoint& point, std::uint8_t modifiers)
{
    // A disabled list consumes the press without selecting, capturing or starting the timer.
    if (IsDisabled())
    {
        return true;
    }
    const std::int32_t row = HitTest(point);
    if (row >= 0)
    {
        m_caret = row;
        // Ctrl toggles an item in multi-select mode and otherwise selects it alone; either way the
        // clicked row becomes the anchor.
        if ((modifiers & CWindowMessage::Control) != 0)
        {
            if (m_multiSelect && IsItemSelected(row))
            {
                DeselectItem(row);
            }
            else
            {
                AddToSelection(row, !m_multiSelect);
            }
            m_anchor = row;
        }
        else if ((modifiers & CWindowMessage::Shift) != 0 && m_multiSelect)
        {
            // Shift extends from a valid anchor and leaves the anchor where it is, so repeated
            // Shift clicks pivot on one item. Shift on the anchor itself does nothing, and Shift
            // in single-select mode acts as a plain click.
            if (IsValidIndex(m_anchor) && m_anchor != row)
            {
                SelectRange(m_anchor, row);
            }
        }
        else
        {
            Select(row);
            m_anchor = row;
        }
    }
    // The drag starts even on a point below the last item. The old timer is killed first so that
    // only one ever runs.
    m_dragging = true;
    if (CWindowManager* manager = CWindowManager::GetInstance())
    {
        manager->SetMouseCapture(this);
    }
    Invalidate(false);
    KillAutoScrollTimer();
    m_autoScrollTimer = SetTimer(AutoScrollMs, true);
    return true;
}

bool CListBox::OnMouseMove(CPoint& point, std::uint8_t modifiers)
{
    if (!m_dragging)
    {
        return true;
    }
    const std::int32_t row = HitTest(point);
    if (row >= 0)
    {
        // Shift in multi-select mode stretches the range from the anchor; otherwise the row under
        // the pointer replaces the selection.
        if (m_multiSelect && (modifiers & CWindowMessage::Shift) != 0 && IsValidIndex(m_anchor))
        {
            m_caret = row;
            SelectRange(m_anchor, row);
        }
        else
        {
            Select(row);
        }
    }
    return true;
}

bool CListBox::OnLButtonUp(CPoint&, std::uint8_t)
{
    // Ends the drag started by OnLButtonDown: capture released, auto-scroll timer stopped.
    if (m_dragging)
    {
        m_dragging = false;
        if (CWindowManager* manager = CWindowManager::GetInstance())
        {
            manager->ReleaseMouseCapture(this);
        }
        KillAutoScrollTimer();
        Invalidate(false);
    }
    return true;
}

bool CListBox::OnLButtonDblClk(CPoint&, std::uint8_t)
{
    // A double click only notifies when there is a lead selection.
    if (m_selected >= 0)
    {
        NotifyDoubleClick();
    }
    return true;
}

bool CListBox::OnDeactivate()
{
    // Only the timer stops; the drag flag and mouse capture stay until the button is released.
    KillAutoScrollTimer();
    return true;
}

bool CListBox::OnKeyDown(std::uint32_t key, std::uint8_t modifiers)
{
    if (key == KeyEscape)
    {
        // Only a drag is Escape's business here; otherwise it goes on to the dialog holding the list.
        if (!m_dragging)
        {
            // Returning false passes Escape on to the window's owner.
            return false;
        }
        // The auto-scroll ends with the drag.
        m_dragging = false;
        if (CWindowManager* manager = CWindowManager::GetInstance())
        {
            manager->ReleaseMouseCapture(this);
        }
        KillAutoScrollTimer();
        return true;
    }
    // Every other key is consumed by a disabled list without effect.
    if (IsDisabled())
    {
        return true;
    }
    // With no caret yet, arrow keys start from item 0.
    if (m_caret < 0 && !IsEmpty())
    {
        m_caret = 0;
    }
    switch (key)
    {
    case KeyHome:
        // Home and End select through Select and leave the caret and anchor where they were. On an
        // empty list both only clear the selection.
        Select(0);
        break;
    case KeyEnd:
        Select(GetItemCount() - 1);
        break;
    case KeyUp:
    case KeyDown:
        if (IsEmpty())
        {
            break;
        }
        // The caret stops at both ends: Up from 0 stays at 0.
        m_caret = key == KeyUp ? std::max(m_caret - 1, 0) : std::min(m_caret + 1, GetItemCount() - 1);
        // Shift extends only from an anchor that names an item; otherwise the key acts as without Shift.
        if ((modifiers & CWindowMessage::Shift) != 0 && m_multiSelect && IsValidIndex(m_anchor))
        {
            SelectRange(m_anchor, m_caret);
        }
        else
        {
            m_anchor = m_caret;
            Select(m_caret);
        }
        break;
    default:
        break;
    }
    return true;
}

bool CListBox::OnCharKey(std::uint32_t code, std::uint8_t)
{
    if (!IsDisabled())
    {
        // The caret follows the lead afterwards, which may be -1 when nothing was selected and no
        // item matched.
        SelectByFirstLetter(code);
        m_caret = m_selected;
    }
    return true;
}

} // namespace UILib
