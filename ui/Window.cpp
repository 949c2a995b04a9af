/*
 * Implements the base window of the UI tree. Each window registers with the window manager for a
 * handle, and parent and child links are kept as handles that are resolved through the manager on
 * every use, so a deleted window simply stops resolving. Visibility, disabling and modal exemption
 * are pushed down the tree as the flags change. Dirty areas and canvas placement go to the nearest
 * window up the chain that has its own canvas, and windows with their own canvas are linked as
 * child canvases of that ancestor's canvas. The file-scope property descriptions drive XML layout
 * loading and saving as well as animation tracks. Messages reach overridable handlers through
 * OnMessage, and queued input that no handler takes is passed on to the parent.
 */
#include "ui/Window.h"

#include "foundation/Debug.h"
#include "foundation/PropertyDescription.h"
#include "ui/Canvas.h"
#include "ui/Visualization.h"
#include "ui/WindowFactory.h"
#include "ui/WindowManager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace UILib
{

namespace
{

using BaseLib::CPoint;
using BaseLib::CRect;
using BaseLib::CSize;
using BaseLib::CString;

// Returns null before the manager exists and after it is gone, so every caller here checks the
// result before using it.
CWindowManager* Manager()
{
    return CWindowManager::GetInstance();
}

// Null for an unknown or stale handle and when there is no manager, so a handle kept after its
// window was deleted is harmless to look up.
CWindow* ResolveWindow(Handle handle)
{
    CWindowManager* manager = Manager();
    return manager != nullptr ? manager->Resolve(handle) : nullptr;
}

// The strict overlap rule: rectangles that do not overlap give (0, 0, 0, 0).
CRect IntersectStrict(const CRect& a, const CRect& b)
{
    // Rectangles that only touch fail this test. For example, (0,0,10,10) and (10,0,20,10) give
    // the empty rectangle rather than a zero-width strip.
    if (!(a.left < b.right && a.right > b.left && a.top < b.bottom && a.bottom > b.top))
    {
        return CRect();
    }
    return CRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom));
}

// A sum kept within the integer range: a window may be placed as far out as the integers reach.
std::int32_t Shift(std::int32_t value, std::int32_t by)
{
    // The sum is done in 64 bits so it cannot overflow. For example, value 2147483640 plus 10
    // clamps to 2147483647 instead of wrapping to a negative coordinate.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{value} + by,
                                                              std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Moves all four edges by the same amount through Shift, so an edge that would leave the integer
// range stops at the limit instead of wrapping.
CRect Offset(const CRect& rect, const CPoint& by)
{
    return CRect(Shift(rect.left, by.x), Shift(rect.top, by.y), Shift(rect.right, by.x),
                 Shift(rect.bottom, by.y));
}

// The window's properties. "Tab Order" is described but not listed.
const BaseLib::CPropertyDescriptionString<CWindow, CString> s_name("Name", "Name of the Window", CString(),
                                                                   &CWindow::SetName, &CWindow::GetName);
// Each description binds a property name to a setter and getter. GetProperties lists them, and
// LoadXml, SaveXml and the animation tracks reach the window's state only through that list.
const BaseLib::CPropertyDescriptionString<CWindow, CString>
    s_tooltipText("Tooltip Text",
                  "Text that appears as a tooltip;\nleave empty to disable tooltips for this window",
                  CString(), &CWindow::SetTooltipText, &CWindow::GetTooltipText);
// Default 100×100, allowed from 1×1 up to 10000×10000.
const BaseLib::CPropertyDescriptionScalar<CWindow, CSize> s_size("Size", "Size of the window, in pixels",
                                                                 CSize(100, 100), CSize(1, 1),
                                                                 CSize(10000, 10000), &CWindow::SetSizeValue,
                                                                 &CWindow::GetSize);
// Relative to the parent: default (100, 100), allowed from -10000 to 10000 on each axis.
const BaseLib::CPropertyDescriptionScalar<CWindow, CPoint>
    s_position("Position", "Position of the window,\nin pixels relative to parent window", CPoint(100, 100),
               CPoint(-10000, -10000), CPoint(10000, 10000), &CWindow::SetPositionValue,
               &CWindow::GetPosition);
// Tab order may be any value from 0 to the largest 32-bit signed integer.
const BaseLib::CPropertyDescriptionScalar<CWindow, std::int32_t>
    s_tabOrder("Tab Order", "Activation order when hitting tab key", 0, 0, 2147483647, &CWindow::SetTabOrder,
               &CWindow::GetTabOrder);
const BaseLib::CPropertyDescriptionBool<CWindow>
    s_disabled("Disabled", "Window is disabled and\ncan not be interacted with", false, &CWindow::SetDisabled,
               &CWindow::GetDisabled);
const BaseLib::CPropertyDescriptionBool<CWindow> s_visible("Visible",
                                                           "Whether this window is\nvisible or not", true,
                                                           &CWindow::SetVisible, &CWindow::GetVisible);
const BaseLib::CPropertyDescriptionBool<CWindow>
    s_transparent("Transparent", "Forces windows hidden\nby this window to draw\nthemselves nevertheless",
                  false, &CWindow::SetTransparent, &CWindow::IsTransparent);
const BaseLib::CPropertyDescriptionBool<CWindow> s_alwaysOnTop("Always On Top",
                                                               "Window cannot be hidden\nby other windows",
                                                               false, &CWindow::SetAlwaysOnTop,
                                                               &CWindow::IsAlwaysOnTop);
const BaseLib::CPropertyDescriptionBool<CWindow> s_writeAlpha(
    "Write Alpha",
    "Forces window to write\nown color + alpha channel to screen\nrather than to blend with\nwindow beneath",
    false, &CWindow::SetWriteAlpha, &CWindow::GetWriteAlpha);
const BaseLib::CPropertyDescriptionBool<CWindow> s_notHitable("Not Hitable",
                                                              "Excluded from mouse hit testing.", false,
                                                              &CWindow::SetNotHitable,
                                                              &CWindow::IsNotHitable);
// Its setter creates or removes the canvas, and when the canvas exists its properties are added
// after these in GetProperties.
const BaseLib::CPropertyDescriptionBool<CWindow>
    s_ownCanvas("Own Canvas", "Give window an own rendering canvas (e.g. a texture)", false,
                &CWindow::SetOwnCanvas, &CWindow::HasOwnCanvas);

} // namespace

// Without a manager the window gets no handle and keeps its default visualization id, so lookups
// by handle will not find it.
CWindow::CWindow()
{
    if (CWindowManager* manager = Manager())
    {
        m_handle = manager->RegisterWindow(this);
        m_visualizationId = manager->GetDefaultVisualizationId();
    }
}

// Teardown order matters: the window leaves its parent while its handle still resolves, and it
// unregisters from the manager last so that each earlier step can still resolve this window.
CWindow::~CWindow()
{
    // Done before anything else so the parent's child list and canvas links drop this window while
    // it is still whole.
    if (CWindow* parent = GetParent())
    {
        parent->RemoveChild(m_handle);
    }
    RemoveOwnCanvas();
    DeleteAnimations();
    // The handle leaves the list before the child is touched, and the child's parent is cleared,
    // so the child's own destructor finds no parent and does not call back into this
    // half-destroyed window.
    while (!m_children.IsEmpty())
    {
        const Handle handle = m_children[0];
        m_children.RemoveAt(0);
        if (CWindow* child = ResolveWindow(handle))
        {
            child->SetParent(0);
            child->Delete();
        }
    }
    if (CWindowManager* manager = Manager())
    {
        manager->UnregisterWindow(this);
    }
}

// The base class factory. It returns an unparented window that is already registered with the
// manager.
CWindow* CWindow::Create()
{
    return new CWindow();
}

// Deferred deletion: the window is hidden at once, and the manager frees it later. Delete, by
// contrast, frees it right away.
void CWindow::Destroy()
{
    SetVisible(false);
    if (CWindowManager* manager = Manager())
    {
        manager->QueueForDeletion(this);
    }
}

// Immediate deletion, which runs the destructor's full teardown. Do not use the window, or
// anything that resolves to it, after this call.
void CWindow::Delete()
{
    delete this;
}

CWindow* CWindow::GetParent() const
{
    return ResolveWindow(m_parent);
}

// Sets or clears the given bits of m_flags and leaves the other bits unchanged.
void CWindow::SetFlag(std::uint8_t flag, bool set)
{
    m_flags = set ? static_cast<std::uint8_t>(m_flags | flag) : static_cast<std::uint8_t>(m_flags & ~flag);
}

// Windows named with a leading "__" count as internal. SaveXml writes their properties only
// indirectly, through non-internal descendants.
bool CWindow::IsInternalChild() const
{
    return m_name.GetLength() >= 2 && static_cast<const char*>(m_name)[0] == '_' &&
           static_cast<const char*>(m_name)[1] == '_';
}

void CWindow::SetTooltipText(const CString& text)
{
    if (text != m_tooltipText)
    {
        m_tooltipText = text;
    }
}

// Tree

bool CWindow::AddChild(Handle childHandle)
{
    // Adding the same child twice is refused, so each handle appears at most once in the list.
    if (m_children.Find(childHandle) >= 0)
    {
        return false;
    }
    CWindow* child = ResolveWindow(childHandle);
    if (child == nullptr)
    {
        return false;
    }
    // IsDescendantOf walks this window's parents, so this check catches a child that is already
    // above this window in the tree.
    if (child == this || IsDescendantOf(childHandle))
    {
        // The tree would become a cycle: every walk up the parents would loop.
        BaseLib::DebugOutput("CWindow: Error: window %u cannot become a child of its own descendant %u\n",
                             childHandle, m_handle);
        return false;
    }
    // A window has at most one parent, so it is first taken from its old parent, which also
    // detaches its canvases there.
    child->RemoveFromParent();

    // The child goes in before the trailing run of always-on-top siblings. For example, with [A,
    // B(top), C(top)] the scan stops at A, place is 1, and the list becomes [A, new, B, C]. The
    // scan also stops at a handle that no longer resolves.
    std::size_t place = m_children.GetCount();
    while (place > 0)
    {
        const CWindow* sibling = ResolveWindow(m_children[place - 1]);
        if (sibling == nullptr || !sibling->IsAlwaysOnTop())
        {
            break;
        }
        --place;
    }
    const std::size_t appended = m_children.Append(childHandle);
    m_children.Move(appended, place);

    // The child takes on the parent's current disabled and visible state before it is linked, so
    // its subtree is consistent from the start.
    child->SetDisabledByParent(IsDisabled());
    child->SetVisibleByParent(IsVisible());
    // Exemption is only ever passed on here, never taken away: adding a child to a non-exempt
    // parent leaves an exempt child exempt.
    if (IsExemptFromModal())
    {
        child->SetExemptFromModal(true);
    }
    child->SetParent(m_handle);
    if (child->IsVisible())
    {
        child->Invalidate(false);
    }
    // Canvases in the child's subtree must join the nearest own canvas at or above this window.
    // Removing a canvas first keeps it from being listed twice, and placing it again accounts for
    // the new offsets.
    if (child->HasOwnCanvasInTree())
    {
        if (CWindowManager* manager = Manager())
        {
            manager->InvalidateLayerOrder(this);
        }
        if (CCanvas* canvas = GetCanvas(true))
        {
            const auto attach = [canvas](CWindow& window) {
                canvas->RemoveChildCanvas(window.m_ownCanvas);
                canvas->AddChildCanvas(window.m_ownCanvas);
                window.PlaceOwnCanvas();
            };
            if (child->m_ownCanvas != nullptr)
            {
                attach(*child);
            }
            else
            {
                child->ForEachNearestOwnCanvasBelow(attach);
            }
        }
    }
    // The tree under the pointer may have changed, so the manager recomputes which window the
    // mouse is over.
    if (CWindowManager* manager = Manager())
    {
        manager->UpdateMouseOverAtLastPosition();
    }
    return true;
}

void CWindow::RemoveChild(Handle childHandle)
{
    // Also works when the handle is not in the list, or when it no longer resolves: only the steps
    // that apply are done.
    CWindow* child = ResolveWindow(childHandle);
    const std::ptrdiff_t index = m_children.Find(childHandle);
    // A child with its own canvas draws into that canvas, so invalidating it would not clear
    // anything on this window's canvas.
    if (child != nullptr && !child->HasOwnCanvas() && child->IsVisible())
    {
        child->Invalidate(false);
    }
    if (child != nullptr && child->HasOwnCanvasInTree())
    {
        if (CWindowManager* manager = Manager())
        {
            manager->InvalidateLayerOrder(this);
        }
        if (CCanvas* canvas = GetCanvas(true))
        {
            const auto detach = [canvas](CWindow& window) { canvas->RemoveChildCanvas(window.m_ownCanvas); };
            if (child->m_ownCanvas != nullptr)
            {
                detach(*child);
            }
            else
            {
                child->ForEachNearestOwnCanvasBelow(detach);
            }
        }
    }
    // The handle is removed after the canvases are detached, and the parent is cleared last,
    // because detaching looks up the canvas through this window's chain.
    if (index >= 0)
    {
        m_children.RemoveAt(static_cast<std::size_t>(index));
    }
    if (child != nullptr)
    {
        child->SetParent(0);
    }
}

void CWindow::RemoveFromParent()
{
    if (CWindow* parent = GetParent())
    {
        parent->RemoveChild(m_handle);
    }
}

// Runs depth first over the whole subtree. Each descendant is told about the change and moves its
// own canvas, because its position inside the ancestor canvas may have changed.
void CWindow::NotifyDescendantsOfAncestorChange()
{
    for (std::size_t i = 0; i < m_children.GetCount(); ++i)
    {
        if (CWindow* child = ResolveWindow(m_children[i]))
        {
            child->OnAncestorChanged();
            child->PlaceOwnCanvas();
            child->NotifyDescendantsOfAncestorChange();
        }
    }
}

// Stores the handle before the notifications, so handlers see the new parent. Zero means no
// parent.
void CWindow::SetParent(Handle parent)
{
    m_parent = parent;
    OnParentChanged();
    NotifyDescendantsOfAncestorChange();
}

// Zero is never an ancestor. The walk stops at the first parent that does not resolve.
bool CWindow::IsDescendantOf(Handle ancestor) const
{
    if (ancestor == 0)
    {
        return false;
    }
    for (const CWindow* window = GetParent(); window != nullptr; window = window->GetParent())
    {
        if (window->m_handle == ancestor)
        {
            return true;
        }
    }
    return false;
}

// Returns this window itself when it has no parent.
CWindow* CWindow::GetTopLevelWindow()
{
    CWindow* window = this;
    while (CWindow* parent = window->GetParent())
    {
        window = parent;
    }
    return window;
}

// Returns -1 unless the top-level window is flagged as a layer root and a manager exists.
// Otherwise the manager looks up the layer.
std::int32_t CWindow::GetLayerIndex()
{
    const CWindow* top = GetTopLevelWindow();
    CWindowManager* manager = Manager();
    if ((top->m_flags & FlagLayerRoot) == 0 || manager == nullptr)
    {
        return -1;
    }
    return manager->FindLayerOf(top);
}

// Also true when focus is on any descendant. The search is depth first through the children. A
// focus handle of 0 never matches.
bool CWindow::HasFocus() const
{
    CWindowManager* manager = Manager();
    if (manager != nullptr && manager->GetFocus() != 0 && manager->GetFocus() == m_handle)
    {
        return true;
    }
    for (std::size_t i = 0; i < m_children.GetCount(); ++i)
    {
        const CWindow* child = ResolveWindow(m_children[i]);
        if (child != nullptr && child->HasFocus())
        {
            return true;
        }
    }
    return false;
}

// Sets or clears the flag on the whole subtree, unlike AddChild, which only ever passes it on.
void CWindow::SetExemptFromModal(bool exempt)
{
    SetFlag(FlagExemptFromModal, exempt);
    for (std::size_t i = 0; i < m_children.GetCount(); ++i)
    {
        if (CWindow* child = ResolveWindow(m_children[i]))
        {
            child->SetExemptFromModal(exempt);
        }
    }
}

// Changing the flag never moves the window in its parent's list directly. The manager's
// ActivateWindow does the reordering.
void CWindow::SetAlwaysOnTop(bool onTop)
{
    if (onTop == m_alwaysOnTop)
    {
        return;
    }
    m_alwaysOnTop = onTop;
    CWindowManager* manager = Manager();
    if (manager == nullptr)
    {
        return;
    }
    // Turning the flag off re-activates every other always-on-top sibling in list order, so they
    // end up ahead of this window again.
    if (onTop)
    {
        manager->ActivateWindow(m_handle, false);
        return;
    }
    if (CWindow* parent = GetParent())
    {
        // Walk a copy: activation reorders the parent's list.
        const CHandleArray siblings = parent->m_children;
        for (std::size_t i = 0; i < siblings.GetCount(); ++i)
        {
            CWindow* sibling = ResolveWindow(siblings[i]);
            if (sibling != nullptr && sibling != this && sibling->IsAlwaysOnTop())
            {
                manager->ActivateWindow(siblings[i], false);
            }
        }
    }
}

// Only a real change sets the flag and repaints.
void CWindow::SetWriteAlpha(bool writeAlpha)
{
    if (writeAlpha != GetWriteAlpha())
    {
        SetFlag(FlagWriteAlpha, writeAlpha);
        Invalidate(false);
    }
}

// The change notice is sent at once to this same window, and OnMessage answers it with
// ApplyVisualization. With events suppressed that step is skipped, but the window is still
// repainted.
void CWindow::SetVisualization(std::uint32_t id)
{
    m_visualizationId = id;
    if (!AreEventsSuppressed())
    {
        if (CWindowManager* manager = Manager())
        {
            manager->SendMessage(CWindowMessage("sWVisChg"), m_handle);
        }
    }
    Invalidate(false);
}

// Depth-first search for a window with its own canvas, this window included. AddChild and
// RemoveChild use it to decide whether canvas links must change.
bool CWindow::HasOwnCanvasInTree() const
{
    if (HasOwnCanvas())
    {
        return true;
    }
    for (std::size_t i = 0; i < m_children.GetCount(); ++i)
    {
        const CWindow* child = ResolveWindow(m_children[i]);
        if (child != nullptr && child->HasOwnCanvasInTree())
        {
            return true;
        }
    }
    return false;
}

// Repaints even when the value does not change.
void CWindow::SetTransparent(bool transparent)
{
    m_transparent = transparent;
    Invalidate(false);
}

// Visibility and disabling

void CWindow::SetVisible(bool visible)
{
    // Nothing happens when the flag already has this value, so the mouse-over update runs only on
    // real changes.
    if (visible == m_visible)
    {
        return;
    }
    m_visible = visible;
    OnVisibleChanged();
    if (CWindowManager* manager = Manager())
    {
        manager->UpdateMouseOverAtLastPosition();
    }
}

// The flag set by the parent is kept apart from the window's own flag, so showing a parent
// restores only those children that were not hidden themselves.
void CWindow::SetVisibleByParent(bool visible)
{
    if (visible != m_visibleByParent)
    {
        m_visibleByParent = visible;
        OnVisibleChanged();
    }
}

// Invalidates with force, so the area is redrawn even when the window has just become hidden and
// its old pixels must go.
void CWindow::OnVisibleChanged()
{
    Invalidate(true);
    for (std::size_t i = 0; i < m_children.GetCount(); ++i)
    {
        if (CWindow* child = ResolveWindow(m_children[i]))
        {
            // Children receive this window's overall IsVisible result, which chains the effect
            // down the tree one level at a time.
            child->SetVisibleByParent(IsVisible());
        }
    }
    CWindowManager* manager = Manager();
    // A window that has been hidden or shown while holding focus loses it. Focus on a descendant
    // is not checked here.
    if (manager != nullptr && manager->GetFocus() != 0 && manager->GetFocus() == m_handle)
    {
        manager->KillFocus();
    }
}

void CWindow::SetDisabled(bool disabled)
{
    if (disabled != m_disabled)
    {
        m_disabled = disabled;
        OnDisabledChanged();
    }
}

void CWindow::SetDisabledByParent(bool disabled)
{
    if (disabled != m_disabledByParent)
    {
        m_disabledByParent = disabled;
        OnDisabledChanged();
    }
}

// Invalidates only when the window is visible, then passes the result down to the children, as for
// visibility.
void CWindow::OnDisabledChanged()
{
    if (IsVisible())
    {
        Invalidate(false);
    }
    for (std::size_t i = 0; i < m_children.GetCount(); ++i)
    {
        if (CWindow* child = ResolveWindow(m_children[i]))
        {
            child->SetDisabledByParent(IsDisabled());
        }
    }
    CWindowManager* manager = Manager();
    // Focus is moved only when this window's own flag is set, not when the parent disabled it. It
    // goes to the nearest ancestor that is not disabled, or to handle 0 when every ancestor is
    // disabled.
    if (m_disabled && manager != nullptr && manager->GetFocus() != 0 && manager->GetFocus() == m_handle)
    {
        Handle target = 0;
        for (const CWindow* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
        {
            if (!ancestor->IsDisabled())
            {
                target = ancestor->m_handle;
                break;
            }
        }
        manager->ActivateWindow(target, true);
    }
}

// Sizing and moving

void CWindow::SetSize(std::int32_t width, std::int32_t height)
{
    // The minimum is applied before the maximum, so the maximum wins when they conflict. For
    // example, with a minimum width of 50, a maximum of 40 and a request of 30, the width goes 30
    // → 50 → 40. A negative maximum means no limit.
    width = std::max(width, m_minWidth);
    height = std::max(height, m_minHeight);
    if (m_maxWidth >= 0)
    {
        width = std::min(width, m_maxWidth);
    }
    if (m_maxHeight >= 0)
    {
        height = std::min(height, m_maxHeight);
    }
    if (width == m_width && height == m_height)
    {
        return;
    }
    // The old area is invalidated before the change and the new area after it, so both a shrink
    // and a growth are fully repainted.
    if (IsVisible())
    {
        Invalidate(false);
    }
    m_width = width;
    m_height = height;
    if (m_ownCanvas != nullptr)
    {
        m_ownCanvas->Resize(width, height);
    }
    if (IsVisible())
    {
        Invalidate(false);
    }
    SendSizeMessages();
}

// Sends three kinds of message, in order: "sWSize" to this window, "sChWSize" to the parent, and
// "PWndSize" to each child. Any handler may delete this window, so the window is checked again
// after each send.
void CWindow::SendSizeMessages()
{
    CWindowManager* manager = Manager();
    if (manager == nullptr)
    {
        return;
    }
    const Handle self = m_handle;
    if (!AreEventsSuppressed())
    {
        manager->SendMessage(CWindowMessage("sWSize"), self);
    }
    // A handler may have deleted this window: go on only while it resolves.
    if (manager->Resolve(self) != this)
    {
        return;
    }
    if (m_parent != 0 && !AreEventsSuppressed())
    {
        manager->SendMessage(CWindowMessage("sChWSize", 0, 0, self), m_parent);
    }
    // A copy, because a child's handler may change this window's child list during the loop.
    const CHandleArray children = m_children;
    for (std::size_t i = 0; i < children.GetCount(); ++i)
    {
        if (manager->Resolve(self) != this || AreEventsSuppressed())
        {
            return;
        }
        manager->SendMessage(CWindowMessage("PWndSize", 0, 0, self), children[i]);
    }
}

// Can only grow an axis. For example, with a current size of 80×20 and a request of 50×40,
// SetSize(80, 40) is called.
void CWindow::EnsureMinimumSize(const CSize& size)
{
    SetSize(std::max(m_width, size.cx), std::max(m_height, size.cy));
}

// Can only shrink an axis, and a negative value leaves that axis unchanged.
void CWindow::LimitSize(const CSize& size)
{
    SetSize(size.cx < 0 ? m_width : std::min(m_width, size.cx),
            size.cy < 0 ? m_height : std::min(m_height, size.cy));
}

// Takes the furthest right and bottom edges of the children, measured in this window's
// coordinates. For example, a child at (10, 5) of size 30×40 needs 40×45. Through
// EnsureMinimumSize the window never shrinks, even when fromZero is set.
void CWindow::FitToContent(bool fromZero)
{
    CSize needed = fromZero ? CSize(0, 0) : GetSize();
    for (std::size_t i = 0; i < m_children.GetCount(); ++i)
    {
        if (const CWindow* child = ResolveWindow(m_children[i]))
        {
            needed.cx = std::max(needed.cx, child->m_x + child->m_width);
            needed.cy = std::max(needed.cy, child->m_y + child->m_height);
        }
    }
    EnsureMinimumSize(needed);
}

// The minimum can only rise on each axis, and the current size is then grown to meet it.
void CWindow::SetMinimumSize(const CSize& size)
{
    m_minWidth = std::max(m_minWidth, size.cx);
    m_minHeight = std::max(m_minHeight, size.cy);
    EnsureMinimumSize(CSize(m_minWidth, m_minHeight));
}

// The maximum can only fall. A negative input is ignored on that axis, while a non-negative input
// always replaces "no limit". The current size is then shrunk to fit.
void CWindow::SetMaximumSize(const CSize& size)
{
    if (size.cx >= 0 && (m_maxWidth < 0 || m_maxWidth > size.cx))
    {
        m_maxWidth = size.cx;
    }
    if (size.cy >= 0 && (m_maxHeight < 0 || m_maxHeight > size.cy))
    {
        m_maxHeight = size.cy;
    }
    LimitSize(CSize(m_maxWidth, m_maxHeight));
}

void CWindow::SetPosition(std::int32_t x, std::int32_t y)
{
    if (x == m_x && y == m_y)
    {
        return;
    }
    // A window with its own canvas is drawn separately, so only the canvas moves and nothing is
    // invalidated on the canvas above.
    if (HasOwnCanvas())
    {
        m_x = x;
        m_y = y;
        PlaceOwnCanvas();
        return;
    }
    if (IsVisible())
    {
        Invalidate(false);
    }
    m_x = x;
    m_y = y;
    if (IsVisible())
    {
        Invalidate(false);
    }
    // Nested own canvases below this window hold positions that include this window's offset, so
    // each one is placed again.
    ForEachNearestOwnCanvasBelow([](CWindow& window) { window.PlaceOwnCanvas(); });
}

// Integer halves. For example, a parent 101 wide and a window 50 wide give x = 25. A window larger
// than its parent gets a negative position. Nothing happens without a parent.
void CWindow::CenterInParent()
{
    if (const CWindow* parent = GetParent())
    {
        SetPosition((parent->m_width - m_width) / 2, (parent->m_height - m_height) / 2);
    }
}

// Only layer roots are affected. Other windows keep their cursor type.
void CWindow::ResetCursorForLayerRoot()
{
    if ((m_flags & FlagLayerRoot) != 0)
    {
        m_cursorType = 1;
    }
}

// Adds up positions through the chain of resolvable parents, ignoring any canvas transform.
// ScreenToClient uses it only when no canvas applies.
CPoint CWindow::GetScreenPosition() const
{
    CPoint position(m_x, m_y);
    for (const CWindow* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        position.x += ancestor->m_x;
        position.y += ancestor->m_y;
    }
    return position;
}

// Clips one ancestor at a time, each in that ancestor's own client coordinates, then moves into
// the next ancestor's coordinates. For example, a client rect (0,0,50,50) at (10,10), inside a
// parent with client rect (0,0,40,40) at (100,100), gives (10,10,60,60), clipped to (10,10,40,40),
// then moved to (110,110,140,140).
CRect CWindow::GetVisibleScreenRect() const
{
    CRect rect = Offset(GetClientRect(), CPoint(m_x, m_y));
    for (const CWindow* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        rect = Offset(IntersectStrict(rect, ancestor->GetClientRect()), CPoint(ancestor->m_x, ancestor->m_y));
    }
    return rect;
}

// Gives the same clipping as GetVisibleScreenRect, but stays in this window's client coordinates:
// each ancestor's client rect is moved back by the accumulated offset instead of moving the result
// forward.
CRect CWindow::GetVisibleClientRect() const
{
    CRect rect = GetClientRect();
    CPoint offset(m_x, m_y); // this window's origin in the current ancestor's client coordinates
    for (const CWindow* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        rect = IntersectStrict(rect, Offset(ancestor->GetClientRect(), CPoint(-offset.x, -offset.y)));
        offset.x += ancestor->m_x;
        offset.y += ancestor->m_y;
    }
    return rect;
}

// True when any descendant is not internal. SaveXml uses it to decide whether an internal window
// must still be written to hold its descendants.
bool CWindow::HasNonInternalDescendant() const
{
    for (std::size_t i = m_children.GetCount(); i > 0; --i)
    {
        const CWindow* child = ResolveWindow(m_children[i - 1]);
        if (child != nullptr && (!child->IsInternalChild() || child->HasNonInternalDescendant()))
        {
            return true;
        }
    }
    return false;
}

void CWindow::Activate()
{
    if (CWindowManager* manager = Manager())
    {
        manager->ActivateWindow(m_handle, true);
    }
}

// Looks at all direct children before any grandchildren, then searches each child's subtree in
// turn. The first name match decides the result: a match of the wrong class gives null without
// searching further. A null or empty expectedClass accepts any class.
CWindow* CWindow::FindChildByName(const CString& name, bool recursive, const char* expectedClass)
{
    for (std::size_t i = 0; i < m_children.GetCount(); ++i)
    {
        CWindow* child = ResolveWindow(m_children[i]);
        if (child == nullptr || !(child->m_name == name))
        {
            continue;
        }
        if (expectedClass != nullptr && expectedClass[0] != '\0' &&
            std::string(expectedClass) != child->GetClassName())
        {
            BaseLib::DebugOutput(
                "Error: found window '%s', but is is of type '%s' and not of expected type '%s'",
                static_cast<const char*>(name), child->GetClassName(), expectedClass);
            return nullptr;
        }
        return child;
    }
    if (recursive)
    {
        for (std::size_t i = 0; i < m_children.GetCount(); ++i)
        {
            if (CWindow* child = ResolveWindow(m_children[i]))
            {
                if (CWindow* found = child->FindChildByName(name, true, expectedClass))
                {
                    return found;
                }
            }
        }
    }
    return nullptr;
}

// Hit testing

CPoint CWindow::ScreenToClient(const CPoint& screenPoint) const
{
    // A window with its own canvas uses that canvas's transform; otherwise the nearest canvas at
    // or above the parent is used. The plain sum of positions applies only when there is no canvas
    // at all.
    const CWindow* parent = GetParent();
    const CCanvas* canvas = m_ownCanvas != nullptr ? m_ownCanvas
                            : parent != nullptr    ? parent->GetCanvas(true)
                                                   : nullptr;
    if (canvas != nullptr)
    {
        const CPoint mapped = canvas->TransformPoint(screenPoint.x, screenPoint.y);
        const CPoint offset = GetPositionInCanvas();
        return CPoint(mapped.x - offset.x, mapped.y - offset.y);
    }
    const CPoint origin = GetScreenPosition();
    return CPoint(screenPoint.x - origin.x, screenPoint.y - origin.y);
}

// Hidden and not-hitable windows stop the search, together with their whole subtree.
CWindow* CWindow::WindowFromPoint(const CPoint& screenPoint, bool recursive)
{
    if (!IsVisible() || IsNotHitable())
    {
        return nullptr;
    }
    const CPoint client = ScreenToClient(screenPoint);
    const CRect rect = GetClientRect();
    // Half-open test: the right and bottom edges are outside.
    if (!(rect.left <= client.x && client.x < rect.right && rect.top <= client.y && client.y < rect.bottom))
    {
        return nullptr;
    }
    if (!recursive)
    {
        return this;
    }
    // Children are tried last to first, the order in which always-on-top children sit at the end.
    // The deepest window hit is returned, and this window itself when no child is hit.
    for (std::size_t i = m_children.GetCount(); i > 0; --i)
    {
        if (CWindow* child = ResolveWindow(m_children[i - 1]))
        {
            if (CWindow* hit = child->WindowFromPoint(screenPoint, true))
            {
                return hit;
            }
        }
    }
    return this;
}

// Properties and layout files

void CWindow::GetProperties(CPropertyList& list)
{
    // The order here sets the order of the saved properties, and LoadXml takes the first
    // description whose name matches.
    list.emplace_back(this, &s_name);
    list.emplace_back(this, &s_tooltipText);
    list.emplace_back(this, &s_size);
    list.emplace_back(this, &s_position);
    list.emplace_back(this, &s_disabled);
    list.emplace_back(this, &s_visible);
    list.emplace_back(this, &s_transparent);
    list.emplace_back(this, &s_alwaysOnTop);
    list.emplace_back(this, &s_writeAlpha);
    list.emplace_back(this, &s_notHitable);
    list.emplace_back(this, &s_ownCanvas);
    if (m_ownCanvas != nullptr)
    {
        m_ownCanvas->GetProperties(list);
    }
}

// Reads the layout element's children in document order. A property element missing a name or
// value ends the load with false; properties applied before it stay set and animations are not
// read. An unknown property name is logged and skipped.
bool CWindow::LoadXml(const TiXmlElement* element)
{
    bool sawAnimation = false;
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
    {
        const std::string tag = child->Value();
        if (tag == "property")
        {
            const char* name = child->Attribute("name");
            const char* value = child->Attribute("value");
            if (name == nullptr || value == nullptr)
            {
                BaseLib::DebugOutput(
                    "CWindow: Error: %s: a \"property\" without \"%s\" ends the properties of %s\n",
                    DescribeLayoutPlace(child).c_str(), name == nullptr ? "name" : "value", GetClassName());
                return false;
            }
            // The list is rebuilt for each property element, because setting an earlier property,
            // such as "Own Canvas", can change which properties exist.
            CPropertyList properties;
            GetProperties(properties);
            bool found = false;
            for (const BaseLib::CGenericProperty& property : properties)
            {
                if (property.GetDescription()->GetName() == name)
                {
                    property.SetFromString(value);
                    // The value is applied as read either way; a text not in the kind's written form
                    // tells the author what was taken instead.
                    if (!property.GetDescription()->ReadsWhole(value))
                    {
                        std::string taken;
                        property.GetAsString(taken);
                        BaseLib::DebugOutput(
                            "CWindow: Warning: %s: %s '%s', property \"%s\": \"%s\" is not read whole, "
                            "\"%s\" taken\n",
                            DescribeLayoutPlace(child).c_str(), GetClassName(),
                            static_cast<const char*>(m_name), name, value, taken.c_str());
                    }
                    found = true;
                    break;
                }
            }
            if (!found)
            {
                BaseLib::DebugOutput("CWindow: Error: %s: %s has no property \"%s\"\n",
                                     DescribeLayoutPlace(child).c_str(), GetClassName(), name);
            }
        }
        else if (tag == "animation")
        {
            sawAnimation = true;
        }
    }
    // Animations are read once, after all properties, so their tracks bind to the final property
    // list, including any canvas properties.
    if (sawAnimation)
    {
        LoadAnimationsXml(element);
    }
    return true;
}

// An internal window is written only when recursing and some descendant is not internal. It is
// then written with just its type and name as a holder for those descendants.
void CWindow::SaveXml(TiXmlNode* parent, bool recursive)
{
    const bool internal = IsInternalChild();
    if (internal && !(recursive && HasNonInternalDescendant()))
    {
        return;
    }
    auto* element = new TiXmlElement("window");
    parent->LinkEndChild(element);
    element->SetAttribute("type", GetClassName());
    if (internal)
    {
        element->SetAttribute("name", static_cast<const char*>(m_name));
    }
    else
    {
        CPropertyList properties;
        GetProperties(properties);
        for (const BaseLib::CGenericProperty& property : properties)
        {
            // Read-only properties are skipped, because LoadXml could not set them back.
            if (property.GetDescription()->IsReadOnly())
            {
                continue;
            }
            std::string value;
            property.GetAsString(value);
            auto* entry = new TiXmlElement("property");
            entry->SetAttribute("name", property.GetDescription()->GetName());
            entry->SetAttribute("value", value);
            element->LinkEndChild(entry);
        }
        SaveAnimationsXml(element);
    }
    if (recursive)
    {
        // A copy, so the loop runs over the children as they were when saving began.
        const CHandleArray children = m_children;
        for (std::size_t i = 0; i < children.GetCount(); ++i)
        {
            if (CWindow* child = ResolveWindow(children[i]))
            {
                child->SaveXml(element, true);
            }
        }
    }
}

// Messages

bool CWindow::OnMessage(const CWindowMessage& message)
{
    // Mouse messages carry screen coordinates, which are turned into client coordinates before
    // dispatch. A positional code missing from the table returns false and is not handled.
    if (message.IsPositional())
    {
        CPoint point = ScreenToClient(CPoint(message.GetX(), message.GetY()));
        const std::uint8_t modifiers = message.GetModifiers();
        using MouseHandler = bool (CWindow::*)(CPoint&, std::uint8_t);
        static const std::pair<const char*, MouseHandler> mouseHandlers[] = {
            {"MMove", &CWindow::OnMouseMove},      {"MLBDwn", &CWindow::OnLButtonDown},
            {"MLBUp", &CWindow::OnLButtonUp},      {"MLBDbl", &CWindow::OnLButtonDblClk},
            {"MRBDwn", &CWindow::OnRButtonDown},   {"MRBUp", &CWindow::OnRButtonUp},
            {"MRBDbl", &CWindow::OnRButtonDblClk}, {"MMBDwn", &CWindow::OnMButtonDown},
            {"MMBUp", &CWindow::OnMButtonUp},      {"MMBDbl", &CWindow::OnMButtonDblClk}};
        for (const auto& [code, handler] : mouseHandlers)
        {
            if (message.Is(code))
            {
                return (this->*handler)(point, modifiers);
            }
        }
        return false;
    }
    const std::uint8_t modifiers = message.GetModifiers();
    if (message.Is("sCharKey"))
    {
        return OnCharKey(message.first, modifiers);
    }
    if (message.Is("sKeyDown"))
    {
        return OnKeyDown(message.first, modifiers);
    }
    if (message.Is("sKeyUp"))
    {
        return OnKeyUp(message.first, modifiers);
    }
    if (message.Is("WndAct"))
    {
        return OnActivate();
    }
    if (message.Is("WndDeact"))
    {
        return OnDeactivate();
    }
    if (message.Is("WndActI"))
    {
        return OnOtherActivated();
    }
    if (message.Is("WndDactI"))
    {
        return OnOtherDeactivated();
    }
    if (message.Is("sWSize"))
    {
        return OnSize();
    }
    // Accepted without action, so a child's size notice stops at the parent.
    if (message.Is("sChWSize"))
    {
        return true;
    }
    if (message.Is("sWVisChg"))
    {
        return ApplyVisualization();
    }
    if (message.Is("Timer"))
    {
        return OnTimer(message.first);
    }
    return false;
}

// The default answer logs the timer and still reports it as handled, so ProcessPostedMessages does
// not pass it to the parent.
bool CWindow::OnTimer(Handle timer)
{
    BaseLib::DebugOutput("CWindow: Warning: unhandled timer 0x%08x in window '%s'\n", timer,
                         static_cast<const char*>(m_name));
    return true;
}

bool CWindow::OnCharKey(std::uint32_t, std::uint8_t)
{
    return false;
}

// True only when the callback actually ran. An unset callback, or suppressed events, leaves the
// message unhandled so it can go on to the parent.
bool CWindow::FireMouse(const CMouseCallback& callback, CPoint& point)
{
    if (!callback.IsSet() || AreEventsSuppressed())
    {
        return false;
    }
    callback(this, point);
    return true;
}

bool CWindow::FireKey(const CKeyCallback& callback, std::uint32_t key, std::uint8_t modifiers)
{
    if (!callback.IsSet() || AreEventsSuppressed())
    {
        return false;
    }
    callback(this, key, modifiers);
    return true;
}

bool CWindow::OnKeyDown(std::uint32_t key, std::uint8_t modifiers)
{
    return FireKey(m_onKeyDown, key, modifiers);
}
bool CWindow::OnKeyUp(std::uint32_t key, std::uint8_t modifiers)
{
    return FireKey(m_onKeyUp, key, modifiers);
}
bool CWindow::OnMouseMove(CPoint& point, std::uint8_t)
{
    return FireMouse(m_onMouseMove, point);
}
bool CWindow::OnLButtonDown(CPoint& point, std::uint8_t)
{
    return FireMouse(m_onLButtonDown, point);
}
bool CWindow::OnRButtonDown(CPoint& point, std::uint8_t)
{
    return FireMouse(m_onRButtonDown, point);
}
bool CWindow::OnMButtonDown(CPoint& point, std::uint8_t)
{
    return FireMouse(m_onMButtonDown, point);
}
bool CWindow::OnLButtonUp(CPoint& point, std::uint8_t)
{
    return FireMouse(m_onLButtonUp, point);
}
bool CWindow::OnRButtonUp(CPoint& point, std::uint8_t)
{
    return FireMouse(m_onRButtonUp, point);
}
bool CWindow::OnMButtonUp(CPoint& point, std::uint8_t)
{
    return FireMouse(m_onMButtonUp, point);
}
bool CWindow::OnLButtonDblClk(CPoint& point, std::uint8_t)
{
    return FireMouse(m_onLButtonDblClk, point);
}
bool CWindow::OnRButtonDblClk(CPoint& point, std::uint8_t)
{
    return FireMouse(m_onRButtonDblClk, point);
}
bool CWindow::OnMButtonDblClk(CPoint& point, std::uint8_t)
{
    return FireMouse(m_onMButtonDblClk, point);
}

// Dropped silently while events are suppressed or when there is no manager. SendNotification
// follows the same rule.
void CWindow::PostNotification(Handle handle, const CWindowMessage& message)
{
    CWindowManager* manager = Manager();
    if (!AreEventsSuppressed() && manager != nullptr)
    {
        manager->PostMessage(handle, message);
    }
}

void CWindow::SendNotification(const CWindowMessage& message, Handle handle)
{
    CWindowManager* manager = Manager();
    if (!AreEventsSuppressed() && manager != nullptr)
    {
        manager->SendMessage(message, handle);
    }
}

// Works through at most the number of messages queued at the start, so messages posted during
// handling wait for the next call.
void CWindow::ProcessPostedMessages()
{
    CWindowManager* manager = Manager();
    if (manager == nullptr)
    {
        return;
    }
    const CWindow* modal = manager->GetTopModalWindow();
    const Handle self = m_handle;
    std::size_t count = m_postedMessages.size();
    while (count-- > 0 && !m_postedMessages.empty())
    {
        const CWindowMessage message = m_postedMessages.front();
        m_postedMessages.pop_front();
        const bool handled = OnMessage(message);
        if (manager->Resolve(self) != this)
        {
            return; // deleted by the handler, with the rest of its queue
        }
        // Unhandled input goes on to the parent, except from the top modal window, which keeps its
        // input from reaching windows behind it.
        if (!handled && m_parent != 0 && message.IsInput() && this != modal && !AreEventsSuppressed())
        {
            manager->SendMessage(message, m_parent);
            if (manager->Resolve(self) != this)
            {
                return;
            }
        }
    }
}

// Returns 0 when there is no manager, and no timer is made.
Handle CWindow::SetTimer(std::uint32_t milliseconds, bool repeat)
{
    CWindowManager* manager = Manager();
    return manager != nullptr ? manager->SetTimer(m_handle, milliseconds, repeat) : 0;
}

bool CWindow::KillTimer(Handle timer)
{
    CWindowManager* manager = Manager();
    return manager != nullptr && manager->KillTimer(timer);
}

// Painting and the own canvas

void CWindow::Paint(CDrawContext& context)
{
    // Fills the client rect with fill style 0 of the window's theme. Without a registry or theme,
    // nothing is drawn.
    CVisualizationRegistry* registry = CVisualizationRegistry::GetInstance();
    CVisualization* visualization =
        registry != nullptr ? registry->GetVisualization(m_visualizationId) : nullptr;
    if (visualization != nullptr)
    {
        visualization->FillBackground(context, GetClientRect(), 0);
    }
}

// When no theme is found, the old transparency flag is kept. Always reports the message as
// handled.
bool CWindow::ApplyVisualization()
{
    CVisualizationRegistry* registry = CVisualizationRegistry::GetInstance();
    if (CVisualization* visualization =
            registry != nullptr ? registry->GetVisualization(m_visualizationId) : nullptr)
    {
        m_transparentByVisualization = visualization->GetMetrics().transparentWindows != 0;
    }
    Invalidate(false);
    return true;
}

// The rectangle is in this window's client coordinates. It is moved outward until it reaches the
// nearest own canvas. For example, (0,0,10,10) in a window at (5,5) whose parent owns a canvas
// becomes the dirty area (5,5,15,15). When there is no such canvas, nothing is recorded.
void CWindow::InvalidateRect(const CRect& rect, bool force)
{
    if (!IsVisible() && !force)
    {
        return;
    }
    if (m_ownCanvas != nullptr)
    {
        m_ownCanvas->AddDirtyRect(rect);
        return;
    }
    CRect moved = Offset(rect, CPoint(m_x, m_y));
    for (const CWindow* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        if (ancestor->m_ownCanvas != nullptr)
        {
            ancestor->m_ownCanvas->AddDirtyRect(moved);
            return;
        }
        moved = Offset(moved, CPoint(ancestor->m_x, ancestor->m_y));
    }
}

// The search starts at the parent, so a window's own canvas is never returned here.
CWindow* CWindow::OwnCanvasAncestor() const
{
    for (CWindow* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        if (ancestor->m_ownCanvas != nullptr)
        {
            return ancestor;
        }
    }
    return nullptr;
}

// With searchAncestors false, this returns only the window's own canvas, which may be null.
CCanvas* CWindow::GetCanvas(bool searchAncestors) const
{
    if (m_ownCanvas != nullptr || !searchAncestors)
    {
        return m_ownCanvas;
    }
    const CWindow* ancestor = OwnCanvasAncestor();
    return ancestor != nullptr ? ancestor->m_ownCanvas : nullptr;
}

// The offset of this window's origin from the origin of the canvas it draws into. A window with
// its own canvas, or one without a parent, gives (0,0).
CPoint CWindow::GetPositionInCanvas() const
{
    const CWindow* parent = GetParent();
    if (m_ownCanvas != nullptr || parent == nullptr)
    {
        return CPoint(0, 0);
    }
    const CPoint offset = parent->GetPositionInCanvas();
    return CPoint(offset.x + m_x, offset.y + m_y);
}

// The canvas's position is the window's offset inside the canvas its parent draws into. For a
// top-level window it is the window's own position.
void CWindow::PlaceOwnCanvas()
{
    if (m_ownCanvas == nullptr)
    {
        return;
    }
    CPoint place(m_x, m_y);
    if (const CWindow* parent = GetParent())
    {
        const CPoint offset = parent->GetPositionInCanvas();
        place = CPoint(offset.x + m_x, offset.y + m_y);
    }
    m_ownCanvas->SetPosition(place.x, place.y);
}

// Visits the nearest own canvases below this window, depth first. It does not descend past a
// window that has one, because that window's canvas already holds the canvases below it.
template <typename F> void CWindow::ForEachNearestOwnCanvasBelow(F f)
{
    for (std::size_t i = 0; i < m_children.GetCount(); ++i)
    {
        if (CWindow* child = ResolveWindow(m_children[i]))
        {
            if (child->m_ownCanvas != nullptr)
            {
                f(*child);
            }
            else
            {
                child->ForEachNearestOwnCanvasBelow(f);
            }
        }
    }
}

// Rebuilds the child list from nothing, so it can be called after any change to the tree without
// duplicating entries.
void CWindow::AttachChildCanvases()
{
    if (m_ownCanvas == nullptr)
    {
        return;
    }
    while (!m_ownCanvas->GetChildCanvases().empty())
    {
        m_ownCanvas->RemoveChildCanvas(m_ownCanvas->GetChildCanvases().back());
    }
    // Breadth first: windows without an own canvas pass their children on.
    std::deque<Handle> queue(m_children.GetCount());
    for (std::size_t i = 0; i < m_children.GetCount(); ++i)
    {
        queue[i] = m_children[i];
    }
    while (!queue.empty())
    {
        CWindow* window = ResolveWindow(queue.front());
        queue.pop_front();
        if (window == nullptr)
        {
            continue;
        }
        if (window->m_ownCanvas != nullptr)
        {
            m_ownCanvas->AddChildCanvas(window->m_ownCanvas);
            window->PlaceOwnCanvas();
            continue;
        }
        for (std::size_t i = 0; i < window->m_children.GetCount(); ++i)
        {
            queue.push_back(window->m_children[i]);
        }
    }
}

// The setter behind the "Own Canvas" property: true creates a canvas of the current size, false
// removes it.
void CWindow::SetOwnCanvas(bool own)
{
    if (own)
    {
        CreateOwnCanvas();
    }
    else
    {
        RemoveOwnCanvas();
    }
}

// Does nothing when a canvas exists or there is no manager. It also does nothing when the manager
// makes no canvas.
void CWindow::CreateOwnCanvas()
{
    CWindowManager* manager = Manager();
    if (m_ownCanvas != nullptr || manager == nullptr)
    {
        return;
    }
    if (CCanvas* canvas = manager->CreateCanvas(m_width, m_height))
    {
        SetCanvas(canvas);
    }
}

void CWindow::RemoveOwnCanvas()
{
    if (m_ownCanvas != nullptr)
    {
        SetCanvas(nullptr);
    }
}

// Ownership: a replaced or removed canvas is destroyed here, and the window owns the new one until
// it is replaced again.
void CWindow::SetCanvas(CCanvas* canvas)
{
    if (canvas == m_ownCanvas)
    {
        return;
    }
    const bool had = m_ownCanvas != nullptr;
    if (!had)
    {
        Invalidate(false); // the pixels on the canvas above are about to be covered
    }
    else
    {
        // Out of the canvas above first, so no child list ever holds a destroyed canvas.
        if (CWindow* ancestor = OwnCanvasAncestor())
        {
            ancestor->m_ownCanvas->RemoveChildCanvas(m_ownCanvas);
        }
        m_ownCanvas->Destroy();
    }
    m_ownCanvas = canvas;
    Invalidate(false);
    // The manager is told only when the window gains or loses a canvas. Swapping one canvas for
    // another does not notify it.
    CWindowManager* manager = Manager();
    if (had != (canvas != nullptr) && manager != nullptr)
    {
        manager->RegisterOwnCanvas(this);
        manager->InvalidateLayerOrder(this);
    }
    if (canvas != nullptr)
    {
        AttachChildCanvases();
        PlaceOwnCanvas();
    }
    // The ancestor rebuilds its list so that it picks up the new canvas, or, after a removal,
    // takes back the nested canvases that were under this window.
    if (CWindow* ancestor = OwnCanvasAncestor())
    {
        ancestor->AttachChildCanvases();
    }
    // A window with a canvas always gets an animation set with the fade animations. Properties
    // change with the canvas, so existing tracks are bound again.
    if (canvas != nullptr)
    {
        EnsureAnimations();
        BuildFades();
    }
    if (m_animations != nullptr)
    {
        RebindAnimations();
    }
}

// Needs m_animations to exist: SetCanvas creates it first. For each of "Transparency" and
// "Visible", the first property with that name in the list is used.
void CWindow::BuildFades()
{
    CPropertyList list;
    GetProperties(list);
    const BaseLib::CGenericProperty* transparency = nullptr;
    const BaseLib::CGenericProperty* visible = nullptr;
    for (const BaseLib::CGenericProperty& property : list)
    {
        const std::string& name = property.GetDescription()->GetName();
        if (name == "Transparency" && transparency == nullptr)
        {
            transparency = &property;
        }
        else if (name == "Visible" && visible == nullptr)
        {
            visible = &property;
        }
    }
    CWindowAnimation* fadeIn = m_animations->GetOrCreateAnimation("fadein");
    CWindowAnimation* fadeOut = m_animations->GetOrCreateAnimation("fadeout");
    // Fade in runs transparency from 0 to 1 and fade out from 1 to 0. A missing property simply
    // gets no keys.
    if (transparency != nullptr)
    {
        m_animations->AddKey(*fadeIn, 0.0f, *transparency, "0.0");
        m_animations->AddKey(*fadeIn, 1.0f, *transparency, "1.0");
        m_animations->AddKey(*fadeOut, 0.0f, *transparency, "1.0");
        m_animations->AddKey(*fadeOut, 1.0f, *transparency, "0.0");
    }
    // Visible turns on at the start of both fades and off only at the end of fade out, so the
    // window stays shown while it fades.
    if (visible != nullptr)
    {
        m_animations->AddKey(*fadeIn, 0.0f, *visible, "true");
        m_animations->AddKey(*fadeOut, 0.0f, *visible, "true");
        m_animations->AddKey(*fadeOut, 1.0f, *visible, "false");
    }
}

// Binds the animation tracks to the current property list. SetCanvas calls it after the list
// changes.
void CWindow::RebindAnimations()
{
    if (m_animations != nullptr)
    {
        CPropertyList list;
        GetProperties(list);
        m_animations->BindTracks(list);
    }
}

// Animations

CWindowAnimationSet& CWindow::EnsureAnimations()
{
    // Created on first need and owned by the window.
    if (m_animations == nullptr)
    {
        m_animations = std::make_unique<CWindowAnimationSet>();
    }
    return *m_animations;
}

// Each window plays its own animation set. Windows without a set are skipped, and when recursive
// the children are still visited.
void CWindow::PlayAnimation(const std::string& name, bool recursive, float speed, bool reverse)
{
    if (m_animations != nullptr)
    {
        m_animations->Play(name, speed, reverse);
    }
    if (recursive)
    {
        for (std::size_t i = 0; i < m_children.GetCount(); ++i)
        {
            if (CWindow* child = ResolveWindow(m_children[i]))
            {
                child->PlayAnimation(name, true, speed, reverse);
            }
        }
    }
}

// Windows without an animation of this name are left unchanged.
void CWindow::SetAnimationTime(const std::string& name, float time, bool recursive)
{
    if (m_animations != nullptr)
    {
        if (CWindowAnimation* animation = m_animations->FindAnimation(name))
        {
            animation->SetTime(time);
        }
    }
    if (recursive)
    {
        for (std::size_t i = 0; i < m_children.GetCount(); ++i)
        {
            if (CWindow* child = ResolveWindow(m_children[i]))
            {
                child->SetAnimationTime(name, time, true);
            }
        }
    }
}

// Depth-first search of the subtree. True as soon as any window is playing the named animation.
bool CWindow::IsAnimationPlaying(const std::string& name, bool recursive) const
{
    if (m_animations != nullptr && m_animations->IsPlaying(name))
    {
        return true;
    }
    if (recursive)
    {
        for (std::size_t i = 0; i < m_children.GetCount(); ++i)
        {
            const CWindow* child = ResolveWindow(m_children[i]);
            if (child != nullptr && child->IsAnimationPlaying(name, true))
            {
                return true;
            }
        }
    }
    return false;
}

bool CWindow::IsAnyAnimationPlaying(bool recursive) const
{
    if (m_animations != nullptr && m_animations->IsAnyPlaying())
    {
        return true;
    }
    if (recursive)
    {
        for (std::size_t i = 0; i < m_children.GetCount(); ++i)
        {
            const CWindow* child = ResolveWindow(m_children[i]);
            if (child != nullptr && child->IsAnyAnimationPlaying(true))
            {
                return true;
            }
        }
    }
    return false;
}

// Binds the tracks it reads to the current property list, so it must run after properties that
// change that list.
void CWindow::LoadAnimationsXml(const TiXmlElement* element)
{
    CPropertyList properties;
    GetProperties(properties);
    EnsureAnimations().ReadXml(element, properties);
}

void CWindow::SaveAnimationsXml(TiXmlElement* element)
{
    if (m_animations != nullptr)
    {
        m_animations->WriteXml(element);
    }
}

} // namespace UILib
