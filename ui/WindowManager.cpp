/*
 * Keeps a single active manager of the window system: it owns the handle table of every window,
 * the layers of root windows, focus, mouse capture, modal windows, hover state, timers and the
 * list of windows that paint into canvases of their own. Platform messages enter through
 * TranslateInput, become CWindowMessage values and go through FindTarget and SendMessage to
 * Dispatch, which passes them up the parent chain until a window handles them. Update runs once
 * per frame: it fires due timers, delivers posted messages, steps animations, shows tooltips and
 * deletes queued windows. PaintLayers redraws dirty rectangles into the window canvases, and
 * CompositeLayers tells each canvas what later canvases hide and then renders them in painting
 * order.
 */
#include "ui/WindowManager.h"

#include "foundation/Debug.h"
#include "foundation/TypeTag.h"
#include "platform/os/Clipboard.h"
#include "platform/os/Cursor.h"
#include "platform/os/KeyState.h"
#include "platform/os/Window.h"
#include "ui/Canvas.h"
#include "ui/Clock.h"
#include "ui/DrawContext.h"
#include "ui/Window.h"

#include <algorithm>

namespace UILib
{

// The constructor sets this and the destructor clears it only if it still points to that manager,
// so a newer manager stays reachable after an older one is destroyed.
CWindowManager* CWindowManager::s_instance = nullptr;

namespace
{

// Process-wide setting, outside any manager: every new manager copies it in its constructor, so it
// also covers managers created later.
bool systemCursorsEnabled = true;

} // namespace

// Stores the setting first and then passes it to the current manager when one exists; with no
// manager the stored value still reaches the next one built.
void SetSystemCursorsEnabled(bool enabled)
{
    systemCursorsEnabled = enabled;
    if (CWindowManager* manager = CWindowManager::GetInstance())
    {
        manager->SetSystemCursorsEnabled(enabled);
    }
}

bool AreSystemCursorsEnabled()
{
    return systemCursorsEnabled;
}

// m_lastMouseInputTime starts at the creation time, so UpdateTooltip waits its full delay before
// showing the first tooltip.
CWindowManager::CWindowManager()
    : m_defaultVisualizationId(BaseLib::MakeTypeTag("STND")), m_lastMouseInputTime(GetTime()),
      m_systemCursors(systemCursorsEnabled)
{
    s_instance = this;
}

// Shutdown returns at once if it has already run, so an earlier explicit call and this one
// together do the work only once.
CWindowManager::~CWindowManager()
{
    Shutdown();
    if (s_instance == this)
    {
        s_instance = nullptr;
    }
}

// Other methods read a null result as a window that is gone, and resolve again after any call that
// can run message handlers.
CWindow* CWindowManager::Resolve(Handle handle) const
{
    return static_cast<CWindow*>(m_windows.Resolve(handle));
}

Handle CWindowManager::RegisterWindow(CWindow* window)
{
    return m_windows.Create(window);
}

// Drops every reference the manager holds to the window (capture, modal, layer slot, timers,
// focus) before its handle is released, so later lookups by that handle find nothing.
void CWindowManager::UnregisterWindow(CWindow* window)
{
    m_captureStack.Remove(window);
    m_modalStack.Remove(window);
    const std::int32_t layer = FindLayerOf(window);
    if (layer >= 0)
    {
        // The slot is emptied rather than erased so the indices of the other layers stay the same;
        // only empty slots at the end are trimmed, e.g. with roots [r0, r1] removing r1 leaves
        // [r0], while removing r0 leaves [empty, r1].
        m_layers[static_cast<std::size_t>(layer)] = Layer{};
        while (!m_layers.empty() && m_layers.back().root == nullptr)
        {
            m_layers.pop_back();
        }
    }
    // Timers are found by owner handle, so this must run while the handle is still valid, before
    // the Release below.
    KillTimersOf(window->GetHandle());
    if (m_focus != 0 && m_focus == window->GetHandle())
    {
        m_focus = 0;
    }
    m_windows.Release(window->GetHandle());
}

// Returns the handle's position in the queue; a window queued twice keeps its first entry and the
// same index is returned, so it is deleted only once.
std::size_t CWindowManager::QueueForDeletion(CWindow* window)
{
    const Handle handle = window->GetHandle();
    const std::ptrdiff_t existing = m_pendingDeletions.Find(handle);
    if (existing >= 0)
    {
        return static_cast<std::size_t>(existing);
    }
    return m_pendingDeletions.Append(handle);
}

// The queue is read again after each deletion, so windows queued by a Delete call in this loop are
// also deleted in the same call.
void CWindowManager::DeleteReleasedWindows()
{
    while (!m_pendingDeletions.IsEmpty())
    {
        const Handle handle = m_pendingDeletions[0];
        // The last entry moves into slot 0 and the back is popped, an O(1) removal; windows are
        // therefore not deleted in the order they were queued.
        m_pendingDeletions[0] = m_pendingDeletions.Back();
        m_pendingDeletions.PopBack();
        if (CWindow* window = Resolve(handle))
        {
            window->Delete();
        }
    }
}

// The first empty slot left by UnregisterWindow is reused before the list grows, and the index
// returned is the one GetLayerRoot and AddToLayer accept.
std::int32_t CWindowManager::AddLayer(CWindow* root)
{
    root->SetFlag(CWindow::FlagLayerRoot, true);
    for (std::size_t i = 0; i < m_layers.size(); ++i)
    {
        if (m_layers[i].root == nullptr)
        {
            m_layers[i] = Layer{};
            m_layers[i].root = root;
            return static_cast<std::int32_t>(i);
        }
    }
    m_layers.push_back(Layer{});
    m_layers.back().root = root;
    return static_cast<std::int32_t>(m_layers.size() - 1);
}

CWindow* CWindowManager::GetLayerRoot(std::int32_t index) const
{
    if (index < 0 || index >= GetLayerCount())
    {
        return nullptr;
    }
    return m_layers[static_cast<std::size_t>(index)].root;
}

// A window joins a layer by becoming a child of the layer's root; it fails on a bad index, an
// empty slot or a null window.
bool CWindowManager::AddToLayer(CWindow* window, std::int32_t index)
{
    CWindow* root = GetLayerRoot(index);
    if (root == nullptr || window == nullptr)
    {
        return false;
    }
    root->AddChild(window->GetHandle());
    return true;
}

// Empty slots are skipped, so a null root never matches an empty slot and gives -1.
std::int32_t CWindowManager::FindLayerOf(const CWindow* root) const
{
    for (std::size_t i = 0; i < m_layers.size(); ++i)
    {
        if (m_layers[i].root != nullptr && m_layers[i].root == root)
        {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// Layers are tested in index order and the first hit wins, so a window in layer 0 takes a point
// ahead of any window in a later layer.
CWindow* CWindowManager::WindowFromPoint(const BaseLib::CPoint& point) const
{
    for (const Layer& layer : m_layers)
    {
        if (layer.root != nullptr)
        {
            if (CWindow* hit = layer.root->WindowFromPoint(point, true))
            {
                return hit;
            }
        }
    }
    return nullptr;
}

// Clears the layer's cached painting order, which GetLayerPaintingOrder rebuilds on its next call;
// windows with a negative layer index are ignored.
void CWindowManager::InvalidateLayerOrder(CWindow* window)
{
    if (window == nullptr)
    {
        return;
    }
    const std::int32_t layer = window->GetLayerIndex();
    if (layer >= 0)
    {
        m_layers[static_cast<std::size_t>(layer)].orderValid = false;
    }
}

// Keeps the list in step with HasOwnCanvas: the window is removed when it has no canvas and added
// once when it has one, so calling this repeatedly never makes a duplicate.
void CWindowManager::RegisterOwnCanvas(CWindow* window)
{
    auto found = std::find(m_ownCanvasWindows.begin(), m_ownCanvasWindows.end(), window);
    if (!window->HasOwnCanvas())
    {
        if (found != m_ownCanvasWindows.end())
        {
            m_ownCanvasWindows.erase(found);
        }
    }
    else if (found == m_ownCanvasWindows.end())
    {
        m_ownCanvasWindows.push_back(window);
    }
}

// Returns null when no canvas factory has been set.
CCanvas* CWindowManager::CreateCanvas(std::int32_t width, std::int32_t height) const
{
    return m_canvasFactory ? m_canvasFactory(width, height) : nullptr;
}

// Timers fire first, so messages they post and windows they destroy are handled by the passes
// after them in the same frame; deletion comes last so no pass meets a window deleted mid-frame.
void CWindowManager::Update()
{
    ProcessTimers();
    UpdateWindowAnimations();
    UpdateTooltip();
    DeleteReleasedWindows();
}

// Runs only once. It drops all own canvases, deletes every layer root, runs one Update so queued
// deletions happen, and then reports any windows still registered before clearing all state.
void CWindowManager::Shutdown()
{
    if (m_shutDown)
    {
        return;
    }
    m_shutDown = true;

    // Loops over a copy, so the loop is unaffected if RemoveOwnCanvas changes m_ownCanvasWindows.
    const std::vector<CWindow*> ownCanvases = m_ownCanvasWindows;
    for (CWindow* window : ownCanvases)
    {
        if (window->HasOwnCanvas())
        {
            window->RemoveOwnCanvas();
        }
    }

    // Deleting a root empties its slot and drops trailing ones: collect the handles first.
    std::vector<Handle> roots;
    for (const Layer& layer : m_layers)
    {
        if (layer.root != nullptr)
        {
            roots.push_back(layer.root->GetHandle());
        }
    }
    for (Handle handle : roots)
    {
        if (CWindow* root = Resolve(handle))
        {
            root->Delete();
        }
    }

    // The Update below runs timers and tooltips with no layers, so a tooltip created now finds no
    // layer and is destroyed in the same update.
    m_layers.clear();
    Update();

    // Live windows are the table's entries minus its free slots; e.g. 10 entries with 7 free means
    // 3 windows outlived their roots.
    const std::int32_t remaining = static_cast<std::int32_t>(m_windows.GetEntryCount()) -
                                   static_cast<std::int32_t>(m_windows.GetFreeCount());
    if (remaining != 0)
    {
        BaseLib::DebugOutput("WindowMgr: Error: %d windows still present at shutdown", remaining);
    }

    ClearTimers();
    m_modalStack.Clear();
    m_captureStack.Clear();
    std::vector<Layer>().swap(m_layers);
    std::vector<CWindow*>().swap(m_ownCanvasWindows);
    m_pendingDeletions.Clear();
    m_focus = 0;
    m_mouseOver = 0;
    m_hover.clear();
    m_tooltip = 0;
    m_windows.Clear();
}

// Input translation

namespace
{

// The one place the window system reads key state.
std::uint8_t ReadHeldModifiers()
{
    // A negative key state marks a held key; the three bits combine, so Shift and Control held
    // together give Shift | Control.
    return static_cast<std::uint8_t>(
        (Platform::GetKeyState(Platform::VK_SHIFT) < 0 ? CWindowMessage::Shift : 0) |
        (Platform::GetKeyState(Platform::VK_CONTROL) < 0 ? CWindowMessage::Control : 0) |
        (Platform::GetKeyState(Platform::VK_MENU) < 0 ? CWindowMessage::Alt : 0));
}

// Shared by all managers in the process; TranslateInput reads modifiers only through this pointer.
CWindowManager::ModifierReader modifierReader = &ReadHeldModifiers;

// The window system's key codes of "sKeyDown".
std::uint32_t MapKeyCode(std::uint32_t key)
{
    // Only keys named here or in the two ranges below are remapped; any other key code is returned
    // unchanged.
    switch (key)
    {
    case Platform::VK_BACK:
        return 257;
    case Platform::VK_TAB:
        return 258;
    case Platform::VK_RETURN:
        return 260;
    case Platform::VK_PAUSE:
        return 264;
    case Platform::VK_CAPITAL:
        return 265;
    case Platform::VK_ESCAPE:
        return 266;
    case 42:
        return 277; // Print
    case Platform::VK_SNAPSHOT:
        return 279;
    case Platform::VK_INSERT:
        return 280;
    case Platform::VK_DELETE:
        return 281;
    default:
        break;
    }
    // Consecutive keys map to consecutive codes: VK_PRIOR gives 268, VK_PRIOR + 2 gives 270,
    // VK_DOWN gives 275.
    if (key >= Platform::VK_PRIOR && key <= Platform::VK_DOWN)
    {
        return key - Platform::VK_PRIOR + 268; // Page Up 268 ... Down 275
    }
    // The range runs from the numeric pad through F1 + 11 (F12), and each key keeps its offset:
    // VK_NUMPAD0 + 3 becomes VK_NUMPAD0 + 193.
    if (key >= Platform::VK_NUMPAD0 && key <= Platform::VK_F1 + 11)
    {
        return key + 190; // numeric pad, 106-111 and F1-F12
    }
    return key;
}

// Casting to a signed 16-bit value keeps negative coordinates, e.g. a low word of 0xFFFF gives -1
// rather than 65535, which happens when the mouse is left or above the host while captured.
std::int32_t SignedLow(std::uintptr_t value)
{
    return static_cast<std::int16_t>(Platform::LowWord(value));
}

std::int32_t SignedHigh(std::uintptr_t value)
{
    return static_cast<std::int16_t>(Platform::HighWord(value));
}

// One row per mouse button message the window system knows: the platform message, the
// CWindowMessage code sent for it and what to do with the platform capture.
struct ButtonMessage
{
    std::uint32_t message;
    const char* code;
    int capture; // 1 take the platform's capture, -1 release it
};

// Presses take the platform capture so the host keeps getting mouse messages while a button is
// held outside it, and releases give it back; double clicks leave it alone.
constexpr ButtonMessage buttonMessages[] = {
    {Platform::WM_LBUTTONDOWN, "MLBDwn", 1},   {Platform::WM_RBUTTONDOWN, "MRBDwn", 1},
    {Platform::WM_MBUTTONDOWN, "MMBDwn", 1},   {Platform::WM_LBUTTONUP, "MLBUp", -1},
    {Platform::WM_RBUTTONUP, "MRBUp", -1},     {Platform::WM_MBUTTONUP, "MMBUp", -1},
    {Platform::WM_LBUTTONDBLCLK, "MLBDbl", 0}, {Platform::WM_RBUTTONDBLCLK, "MRBDbl", 0}};

} // namespace

// Passing null restores the default reader, so the pointer is never left null.
void CWindowManager::SetModifierReader(ModifierReader reader)
{
    modifierReader = reader != nullptr ? reader : &ReadHeldModifiers;
}

// Returns true only for middle-button double clicks and messages this table does not translate;
// every other case returns false, whether the message was sent or dropped. Modifiers are read
// once, before translation.
bool CWindowManager::TranslateInput(Platform::WindowHandle host, std::uint32_t message,
                                    Platform::MessageFirst first, Platform::MessageSecond second)
{
    const std::uint8_t modifiers = modifierReader();
    CWindowMessage translated;
    switch (message)
    {
    case Platform::WM_KEYDOWN:
    case Platform::WM_SYSKEYDOWN:
        // Key down uses MapKeyCode while key up below passes the raw key, so the two messages
        // carry different codes for keys that MapKeyCode remaps.
        translated = CWindowMessage("sKeyDown", CWindowMessage::Input,
                                    MapKeyCode(static_cast<std::uint32_t>(first)), modifiers);
        break;
    case Platform::WM_KEYUP:
    case Platform::WM_SYSKEYUP:
        translated =
            CWindowMessage("sKeyUp", CWindowMessage::Input, static_cast<std::uint32_t>(first), modifiers);
        break;
    case Platform::WM_CHAR:
        // Characters typed with no modifier, Shift alone, or Control and Alt together are sent;
        // any other combination is dropped and returns false.
        if (modifiers != 0 && modifiers != CWindowMessage::Shift &&
            modifiers != (CWindowMessage::Control | CWindowMessage::Alt))
        {
            return false;
        }
        translated = CWindowMessage("sCharKey", CWindowMessage::Input, static_cast<std::uint32_t>(first), 0);
        break;
    case Platform::WM_MOUSEMOVE: {
        const BaseLib::CPoint point(SignedLow(static_cast<std::uintptr_t>(second)),
                                    SignedHigh(static_cast<std::uintptr_t>(second)));
        // Repeated moves to the same point are dropped; m_lastMousePosition is updated in
        // Dispatch, and only for moves handled there.
        if (point == m_lastMousePosition)
        {
            return false;
        }
        translated = CWindowMessage("MMove", CWindowMessage::Positional | CWindowMessage::Input,
                                    CWindowMessage::PackPoint(point.x, point.y), modifiers);
        break;
    }
    case Platform::WM_MBUTTONDBLCLK:
        return true;
    case Platform::WM_MOUSEWHEEL:
        // The position stays packed as it came in the data field, while the high word of the first
        // parameter goes into bits 16 and up of the modifier field, above the modifier bits.
        translated = CWindowMessage(
            "MWheel", CWindowMessage::Positional | CWindowMessage::Input, static_cast<std::uint32_t>(second),
            modifiers | (static_cast<std::uint32_t>(Platform::HighWord(first)) << 16));
        break;
    default: {
        const ButtonMessage* button = nullptr;
        // The loop does not stop at a match, so the last matching row would win; each message
        // appears once in the table.
        for (const ButtonMessage& candidate : buttonMessages)
        {
            if (candidate.message == message)
            {
                button = &candidate;
            }
        }
        if (button == nullptr)
        {
            return true;
        }
        translated = CWindowMessage(button->code, CWindowMessage::Positional | CWindowMessage::Input,
                                    static_cast<std::uint32_t>(second), modifiers);
        if (button->capture > 0)
        {
            Platform::SetCapture(host);
        }
        else if (button->capture < 0)
        {
            Platform::ReleaseCapture();
        }
        break;
    }
    }
    // FindTarget picks the receiver by position or focus; SendMessage may then redirect positional
    // messages to the mouse capture.
    SendMessage(translated, FindTarget(translated));
    return false;
}

// Routing

Handle CWindowManager::FindTarget(const CWindowMessage& message) const
{
    // Keys, characters and wheel turns go to the focused window; other positional messages go to
    // the window under the point, or to handle 0 when nothing is hit or a modal window blocks the
    // hit.
    if (!message.IsPositional() || message.Is("MWheel"))
    {
        return m_focus;
    }
    CWindow* hit = WindowFromPoint(BaseLib::CPoint(message.GetX(), message.GetY()));
    if (hit == nullptr)
    {
        return 0;
    }
    const CWindow* modal = GetTopModalWindow();
    // A hit outside the top modal window's subtree is refused unless that window is exempt from
    // modal blocking.
    if (modal != nullptr && hit != modal && !hit->IsDescendantOf(modal->GetHandle()) &&
        !hit->IsExemptFromModal())
    {
        return 0;
    }
    return hit->GetHandle();
}

// While a window holds the mouse capture, every positional message goes to it, even when the hit
// test found another window.
void CWindowManager::SendMessage(const CWindowMessage& message, Handle handle)
{
    const CWindow* capture = GetMouseCapture();
    if (capture != nullptr && capture->GetHandle() != handle && message.IsPositional())
    {
        handle = capture->GetHandle();
    }
    Dispatch(handle, message);
}

// Same capture redirect as SendMessage, but the message is queued on the window; the queue is
// emptied in UpdateWindowAnimations during the next Update.
void CWindowManager::PostMessage(Handle handle, const CWindowMessage& message)
{
    const CWindow* capture = GetMouseCapture();
    if (capture != nullptr && capture->GetHandle() != handle && message.IsPositional())
    {
        handle = capture->GetHandle();
    }
    if (CWindow* window = Resolve(handle))
    {
        window->QueueMessage(message);
    }
}

// Messages for handles that do not resolve are dropped before any side effect.
void CWindowManager::Dispatch(Handle handle, const CWindowMessage& message)
{
    if (Resolve(handle) == nullptr)
    {
        return;
    }
    // A left press raises the window and tries to focus it before the window itself sees the
    // press.
    if (message.Is("MLBDwn"))
    {
        ActivateWindow(handle, true);
    }
    if (message.IsPositional())
    {
        m_lastMouseInputTime = GetTime();
        if (message.Is("MMove"))
        {
            if (GetMouseCapture() == nullptr)
            {
                // The cursor comes from the nearest window up the parent chain whose cursor type
                // is nonzero, and is 1 (the first cursorTypes entry) when none sets one. Cursor
                // and hover stay frozen during capture.
                std::int32_t cursor = 1;
                for (const CWindow* window = Resolve(handle); window != nullptr; window = window->GetParent())
                {
                    if (window->GetCursorType() != 0)
                    {
                        cursor = window->GetCursorType();
                        break;
                    }
                }
                SetCursorType(cursor);
                UpdateMouseOver(handle);
            }
            m_lastMousePosition = BaseLib::CPoint(message.GetX(), message.GetY());
        }
    }
    // Every step resolves the handle again: a handler may delete its window or an ancestor.
    for (Handle current = handle; current != 0;)
    {
        // Bubbling stops when a window handles the message, when the window is gone after its
        // handler, or at the top modal window, so messages never leave a modal subtree through its
        // parents.
        CWindow* window = Resolve(current);
        if (window == nullptr || window->OnMessage(message))
        {
            return;
        }
        window = Resolve(current);
        if (window == nullptr || window == GetTopModalWindow())
        {
            return;
        }
        current = window->GetParentHandle();
    }
}

// Removing before appending keeps each window in the stack once and puts it on top, even when it
// already held capture.
void CWindowManager::SetMouseCapture(CWindow* window)
{
    m_captureStack.Remove(window);
    m_captureStack.Append(window);
}

void CWindowManager::ReleaseMouseCapture(CWindow* window)
{
    m_captureStack.Remove(window);
}

// Same as SetMouseCapture: a window pushed again moves to the top instead of being added twice.
void CWindowManager::PushModalWindow(CWindow* window)
{
    m_modalStack.Remove(window);
    m_modalStack.Append(window);
}

void CWindowManager::RemoveModalWindow(CWindow* window)
{
    m_modalStack.Remove(window);
}

// Focus and activation

namespace
{

// The handles of the window's ancestors with the inherited-activation bit, nearest first.
std::vector<Handle> ActivationAncestors(const CWindow* window)
{
    // Starts from the parent, so the window's own flag is not included; a null window gives an
    // empty list.
    std::vector<Handle> result;
    for (const CWindow* ancestor = window != nullptr ? window->GetParent() : nullptr; ancestor != nullptr;
         ancestor = ancestor->GetParent())
    {
        if ((ancestor->GetFlags() & CWindow::FlagInheritedActivation) != 0)
        {
            result.push_back(ancestor->GetHandle());
        }
    }
    return result;
}

bool Contains(const std::vector<Handle>& handles, Handle handle)
{
    return std::find(handles.begin(), handles.end(), handle) != handles.end();
}

} // namespace

// Raises the window and each ancestor among its siblings, then optionally moves focus and sends
// the activation messages; activating the window that already has focus does nothing.
void CWindowManager::ActivateWindow(Handle handle, bool takeFocus)
{
    CWindow* window = Resolve(handle);
    if (window == nullptr || handle == m_focus)
    {
        return;
    }
    // A window is refused when its parent contains the modal window but the window itself is
    // neither the modal window nor inside it, and is not exempt.
    if (const CWindow* modal = GetTopModalWindow())
    {
        const Handle parent = window->GetParentHandle();
        if (parent != 0 && modal->IsDescendantOf(parent) && window != modal &&
            !window->IsDescendantOf(modal->GetHandle()) && !window->IsExemptFromModal())
        {
            return;
        }
    }

    // Walks up to the root, raising each level among its siblings, so a deep window comes to the
    // front of every enclosing window.
    for (CWindow* current = window; current != nullptr;)
    {
        CWindow* parent = current->GetParent();
        if (parent == nullptr)
        {
            break;
        }
        CHandleArray& siblings = parent->m_children;
        // A control's own parts ("__" names, such as a button's face) keep their place under the windows
        // a layout adds to the control: raising the face would hide the button's own text label.
        const std::ptrdiff_t index = current->IsInternalChild() ? -1 : siblings.Find(current->GetHandle());
        if (index >= 0)
        {
            // Scans from the top sibling down and moves the window to the highest slot not held by
            // an always-on-top sibling; e.g. [A, B, C, D] with D on top and B activated becomes
            // [A, C, B, D]. If every sibling above is on top, nothing moves.
            for (std::size_t i = siblings.GetCount(); i > static_cast<std::size_t>(index) + 1; --i)
            {
                const CWindow* sibling = Resolve(siblings[i - 1]);
                if (sibling == nullptr || !sibling->IsAlwaysOnTop())
                {
                    siblings.Move(static_cast<std::size_t>(index), i - 1);
                    if (current->IsVisible())
                    {
                        current->Invalidate(false);
                    }
                    break;
                }
            }
        }
        current = parent;
    }

    // Both ancestor lists are taken before any message goes out, so handlers that change the tree
    // cannot change which windows are told.
    if (takeFocus && window->CanTakeFocus() && handle != m_focus)
    {
        const Handle oldFocus = m_focus;
        const std::vector<Handle> newAncestors = ActivationAncestors(window);
        const std::vector<Handle> oldAncestors = ActivationAncestors(Resolve(oldFocus));
        m_focus = handle;
        // The new window hears WndAct before the old one hears WndDeact, and only ancestors in one
        // list but not the other get WndActI or WndDactI, so an ancestor shared by both focus
        // windows hears nothing.
        SendMessage(CWindowMessage("WndAct"), handle);
        if (oldFocus != 0)
        {
            SendMessage(CWindowMessage("WndDeact"), oldFocus);
        }
        for (Handle ancestor : newAncestors)
        {
            if (!Contains(oldAncestors, ancestor))
            {
                SendMessage(CWindowMessage("WndActI"), ancestor);
            }
        }
        for (Handle ancestor : oldAncestors)
        {
            if (!Contains(newAncestors, ancestor))
            {
                SendMessage(CWindowMessage("WndDactI"), ancestor);
            }
        }
    }
    // Raising can put a different window under the pointer, so hover is checked again at the last
    // mouse position, and the layer's cached painting order is cleared.
    UpdateMouseOverAtLastPosition();
    InvalidateLayerOrder(Resolve(handle));
}

// Ancestors are collected before WndDeact is sent, and each of them gets WndDactI.
void CWindowManager::KillFocus()
{
    const Handle oldFocus = m_focus;
    CWindow* window = Resolve(oldFocus);
    if (window == nullptr)
    {
        m_focus = 0;
        return;
    }
    const std::vector<Handle> ancestors = ActivationAncestors(window);
    SendMessage(CWindowMessage("WndDeact"), oldFocus);
    for (Handle ancestor : ancestors)
    {
        SendMessage(CWindowMessage("WndDactI"), ancestor);
    }
    // Focus is cleared only if no handler moved it elsewhere while the deactivation messages were
    // sent.
    if (m_focus == oldFocus)
    {
        m_focus = 0;
    }
}

// Mouse over

void CWindowManager::UpdateMouseOver(Handle handle)
{
    // Sends MLeave to every hovered window that does not contain the new window and MEnter to each
    // window on its parent chain that has FlagEnterLeave and is not yet hovered, innermost first.
    // Moving within a hovered subtree sends nothing to its ancestors.
    if (handle == m_mouseOver)
    {
        return;
    }
    const CWindow* entered = Resolve(handle);
    // Iterates a copy because MLeave handlers can change m_hover; windows already deleted are
    // dropped silently without MLeave.
    const std::vector<Handle> hovered(m_hover.begin(), m_hover.end());
    for (Handle h : hovered)
    {
        if (Resolve(h) == nullptr)
        {
            m_hover.erase(h);
            continue;
        }
        entered = Resolve(handle);
        if (entered != nullptr && entered->IsDescendantOf(h))
        {
            continue;
        }
        m_hover.erase(h);
        SendMessage(CWindowMessage("MLeave"), h);
    }
    // The chain is collected as handles before any MEnter goes out, and each is resolved again
    // because an earlier MEnter handler may delete it.
    std::vector<Handle> chain;
    for (const CWindow* window = Resolve(handle); window != nullptr; window = window->GetParent())
    {
        chain.push_back(window->GetHandle());
    }
    for (Handle h : chain)
    {
        const CWindow* window = Resolve(h);
        if (window != nullptr && m_hover.count(h) == 0 && (window->GetFlags() & CWindow::FlagEnterLeave) != 0)
        {
            m_hover.insert(h);
            SendMessage(CWindowMessage("MEnter"), h);
        }
    }
    m_mouseOver = handle;
    if (const CWindow* window = Resolve(handle))
    {
        SetCursorType(window->GetCursorType());
    }
}

void CWindowManager::UpdateMouseOverAtLastPosition()
{
    const CWindow* window = WindowFromPoint(m_lastMousePosition);
    UpdateMouseOver(window != nullptr ? window->GetHandle() : 0);
}

// Per-frame passes

void CWindowManager::UpdateWindowAnimations()
{
    // The first call only sets the start time, so its elapsed time is 0 and animations do not
    // jump.
    const double now = GetTime();
    if (!m_animationTimeValid)
    {
        m_previousAnimationTime = now;
        m_animationTimeValid = true;
    }
    const float elapsed = static_cast<float>(now - m_previousAnimationTime);
    // Runs over every table entry, free ones included; those resolve to null and are skipped. Each
    // window's posted messages are handled before its animations step, and it is resolved again in
    // between because a message may delete it.
    for (std::uint32_t index = 0; index < m_windows.GetEntryCount(); ++index)
    {
        const Handle handle = m_windows.HandleAt(index);
        CWindow* window = Resolve(handle);
        if (window != nullptr && window->HasPostedMessages())
        {
            window->ProcessPostedMessages();
        }
        window = Resolve(handle);
        if (window != nullptr && window->GetAnimations() != nullptr)
        {
            window->GetAnimations()->Update(elapsed);
        }
    }
    m_previousAnimationTime = now;
}

// The setter is optional: without it a tooltip is still created but gets no text from here.
void CWindowManager::SetTooltipCreator(TooltipCreator creator, TooltipTextSetter setText)
{
    m_tooltipCreator = std::move(creator);
    m_tooltipTextSetter = std::move(setText);
}

// Creates at most one tooltip at a time, and only once the mouse has been still for 1.0 time units
// since the last positional input; the old tooltip must be gone first.
void CWindowManager::UpdateTooltip()
{
    if (!m_tooltipCreator || Resolve(m_tooltip) != nullptr || GetTime() < m_lastMouseInputTime + 1.0)
    {
        return;
    }
    // The owner is the nearest window at or above the point with tooltip text, so a child with no
    // text shows its parent's tooltip.
    CWindow* owner = WindowFromPoint(m_lastMousePosition);
    while (owner != nullptr && owner->GetTooltipText().GetLength() == 0)
    {
        owner = owner->GetParent();
    }
    if (owner == nullptr)
    {
        return;
    }
    const Handle ownerHandle = owner->GetHandle();
    const BaseLib::CString text = owner->GetTooltipText();
    const std::int32_t layer = owner->GetLayerIndex();
    CWindow* tooltip = m_tooltipCreator(ownerHandle);
    if (tooltip == nullptr)
    {
        return;
    }
    // Places the tooltip so its bottom edge sits on the mouse position, e.g. at y 300 with height
    // 20 its top is at 280.
    tooltip->SetPosition(m_lastMousePosition.x, m_lastMousePosition.y - tooltip->GetSize().cy);
    if (m_tooltipTextSetter)
    {
        m_tooltipTextSetter(tooltip, text);
    }
    m_tooltip = tooltip->GetHandle();
    if (!AddToLayer(tooltip, layer))
    {
        tooltip->Destroy(); // no layer to show it in: deleted at the end of this update
    }
}

// Cursors

namespace
{

// Each cursor type maps to one platform cursor; the number a window uses is its 1-based index in
// cursorTypes.
struct CursorType
{
    const char* name;
    std::uint32_t systemCursor;
};

constexpr CursorType cursorTypes[] = {
    {"CT_Arrow", Platform::IDC_ARROW},       {"CT_SizeNS", Platform::IDC_SIZENS},
    {"CT_SizeWE", Platform::IDC_SIZEWE},     {"CT_SizeNWSE", Platform::IDC_SIZENWSE},
    {"CT_SizeNESW", Platform::IDC_SIZENESW}, {"CT_Wait", Platform::IDC_WAIT},
    {"CT_Cross", Platform::IDC_ARROW},       {"CT_No", Platform::IDC_NO},
    {"CT_IBeam", Platform::IDC_IBEAM},       {"CT_AppStarting", Platform::IDC_APPSTARTING},
    {"CT_Hand", Platform::IDC_HAND},         {"CT_Help", Platform::IDC_HELP},
    {"CT_UpArrow", Platform::IDC_UPARROW}};

} // namespace

// Only types 1 to 13 are shown, and nothing happens while system cursors are off; m_cursorName
// keeps the last type that was actually applied.
void CWindowManager::SetCursorType(std::int32_t type)
{
    if (!m_systemCursors || type < 1 || type > static_cast<std::int32_t>(std::size(cursorTypes)))
    {
        return;
    }
    const CursorType& entry = cursorTypes[type - 1];
    Platform::SetCursor(Platform::LoadCursorA(nullptr, entry.systemCursor));
    m_cursorName = entry.name;
}

// Clipboard

bool CWindowManager::OpenClipboard()
{
    // SetClipboardText empties and closes the clipboard without opening it, so callers open it
    // here first.
    return Platform::OpenClipboard();
}

// Empty text leaves the clipboard empty and returns true; only a failed write returns false. The
// clipboard is closed either way.
bool CWindowManager::SetClipboardText(const BaseLib::CString& text)
{
    Platform::EmptyClipboard();
    bool written = true;
    if (text.GetLength() != 0)
    {
        written = Platform::SetClipboardText(static_cast<const char*>(text));
    }
    Platform::CloseClipboard();
    return written;
}

// Opens and closes the clipboard by itself, returning an empty string when it cannot be opened.
BaseLib::CString CWindowManager::GetClipboardText()
{
    if (!Platform::OpenClipboard())
    {
        return BaseLib::CString();
    }
    const std::string text = Platform::GetClipboardText();
    Platform::CloseClipboard();
    return BaseLib::CString(text.c_str());
}

// Timers

namespace
{

// The heap order: a record that is not due later sorts ahead.
struct DueLater
{
    // With this comparison the standard heap keeps the earliest due time at the front, a min-heap
    // on due.
    template <typename Record> bool operator()(const Record* a, const Record* b) const
    {
        return a->due > b->due;
    }
};

} // namespace

void CWindowManager::PushDue(TimerRecord* record)
{
    m_dueQueue.push_back(record);
    std::push_heap(m_dueQueue.begin(), m_dueQueue.end(), DueLater());
}

// Rebuilds the heap after removing an entry from its middle, which is linear in the number of
// timers. The record is also taken off the deferred list, so a timer changed or killed inside a
// timer pass is not queued again at its end.
void CWindowManager::RemoveDue(TimerRecord* record)
{
    auto found = std::find(m_dueQueue.begin(), m_dueQueue.end(), record);
    if (found != m_dueQueue.end())
    {
        m_dueQueue.erase(found);
        std::make_heap(m_dueQueue.begin(), m_dueQueue.end(), DueLater());
    }
    m_deferredTimers.erase(std::remove(m_deferredTimers.begin(), m_deferredTimers.end(), record),
                           m_deferredTimers.end());
}

// Intervals are in milliseconds and stored in seconds, e.g. 250 becomes 0.25; a one-shot timer
// stores period -1. A timer set inside a timer pass is marked with that pass so it cannot fire
// during it.
Handle CWindowManager::SetTimer(Handle owner, std::uint32_t milliseconds, bool repeat)
{
    const double interval = milliseconds / 1000.0;
    auto* record = new TimerRecord{owner, 0, GetTime() + interval, repeat ? interval : -1.0,
                                   m_inTimerPass ? m_timerPass : 0};
    record->timer = m_timers.Create(record);
    if (record->timer == 0)
    {
        delete record;
        return 0;
    }
    PushDue(record);
    return record->timer;
}

// Resets both the next due time and the period from now; a one-shot timer given an interval
// becomes periodic.
bool CWindowManager::SetTimerInterval(Handle timer, std::uint32_t milliseconds)
{
    auto* record = static_cast<TimerRecord*>(m_timers.Resolve(timer));
    if (record == nullptr)
    {
        return false;
    }
    RemoveDue(record);
    const double interval = milliseconds / 1000.0;
    record->due = GetTime() + interval;
    record->period = interval;
    record->armedInPass = m_inTimerPass ? m_timerPass : 0;
    PushDue(record);
    return true;
}

// Removes the record from the queues before releasing the handle and freeing it, so no queue keeps
// a pointer to freed memory.
bool CWindowManager::KillTimer(Handle timer)
{
    auto* record = static_cast<TimerRecord*>(m_timers.Resolve(timer));
    if (record == nullptr)
    {
        return false;
    }
    RemoveDue(record);
    m_timers.Release(timer);
    delete record;
    return true;
}

// Fires every timer due at the time read on entry and sends each a Timer message with its handle
// as data, then, only in the outermost pass, re-queues the timers that handlers set during it.
void CWindowManager::ProcessTimers()
{
    const double now = GetTime();
    ++m_timerPass;
    // 0 means a timer not armed in any pass, so the counter skips 0 when it wraps.
    if (m_timerPass == 0)
    {
        m_timerPass = 1;
    }
    // A handler can run Update again and re-enter here; only the outermost call re-queues deferred
    // timers and clears the flag.
    const bool outerPass = !m_inTimerPass;
    m_inTimerPass = true;
    // A timer fires when its due time is not later than now; a record is popped before its message
    // goes out, so a handler can kill or reset it safely.
    while (!m_dueQueue.empty() && !(m_dueQueue.front()->due > now))
    {
        std::pop_heap(m_dueQueue.begin(), m_dueQueue.end(), DueLater());
        TimerRecord* record = m_dueQueue.back();
        m_dueQueue.pop_back();
        if (record->armedInPass == m_timerPass)
        {
            // Set by a handler of this pass: with the clock standing still it would fire again at once.
            m_deferredTimers.push_back(record);
            continue;
        }
        const Handle owner = record->owner;
        const Handle timer = record->timer;
        // Periodic timers are rescheduled from now, not from their old due time, so a late frame
        // fires each once: period 0.1, due 1.0, now 1.35 gives one message and a next due time of
        // 1.45.
        if (record->period > 0.0)
        {
            record->due = now + record->period;
            record->armedInPass = 0;
            PushDue(record);
        }
        else
        {
            m_timers.Release(timer);
            delete record;
        }
        // Owner and handle were copied first because a one-shot record has already been freed
        // here.
        SendMessage(CWindowMessage("Timer", CWindowMessage::Input, timer), owner);
    }
    if (outerPass)
    {
        for (TimerRecord* record : m_deferredTimers)
        {
            record->armedInPass = 0;
            PushDue(record);
        }
        m_deferredTimers.clear();
        m_inTimerPass = false;
    }
}

// Collects the handles first because KillTimer releases table entries while the loop would still
// be reading them.
void CWindowManager::KillTimersOf(Handle owner)
{
    std::vector<Handle> owned;
    for (std::uint32_t index = 0; index < m_timers.GetEntryCount(); ++index)
    {
        const Handle timer = m_timers.HandleAt(index);
        const auto* record = static_cast<const TimerRecord*>(m_timers.Resolve(timer));
        if (record != nullptr && record->owner == owner)
        {
            owned.push_back(timer);
        }
    }
    for (Handle timer : owned)
    {
        KillTimer(timer);
    }
}

// Free entries resolve to null, and deleting null does nothing; the queues are cleared with the
// table, so no pointer to a freed record is left.
void CWindowManager::ClearTimers()
{
    for (std::uint32_t index = 0; index < m_timers.GetEntryCount(); ++index)
    {
        delete static_cast<TimerRecord*>(m_timers.Resolve(m_timers.HandleAt(index)));
    }
    m_timers.Clear();
    std::vector<TimerRecord*>().swap(m_dueQueue);
    m_deferredTimers.clear();
}

// The paint pass and the layer composition

using BaseLib::CPoint;
using BaseLib::CRect;

// Repaints only the dirty rectangles of each own-canvas window, inside BeginDraw and EndDraw;
// windows with no canvas or nothing dirty are skipped.
void CWindowManager::PaintLayers()
{
    std::vector<Handle> windows;
    for (CWindow* window : m_ownCanvasWindows)
    {
        windows.push_back(window->GetHandle());
    }
    // Handles are copied and resolved again because painting may delete windows or change the
    // own-canvas list.
    for (Handle handle : windows)
    {
        CWindow* window = Resolve(handle);
        CCanvas* canvas = window != nullptr ? window->GetCanvas(false) : nullptr;
        if (canvas == nullptr)
        {
            continue;
        }
        BaseLib::CRectList rects;
        rects.Append(canvas->GetDirtyRects());
        rects.MergeAdjacent();
        if (rects.GetCount() == 0)
        {
            continue;
        }
        canvas->BeginDraw();
        CDrawContext context(canvas);
        context.SetOrigin(0, 0);
        PaintWindowRects(window, context, rects);
        canvas->EndDraw(true);
    }
}

// The stack holds rectangles in the window's canvas coordinates. Each rectangle is split among the
// children from the top one down; the window paints only the parts no opaque child covers, then
// each child paints what it received, bottom first. Children with canvases of their own are left
// out.
void CWindowManager::PaintWindowRects(CWindow* window, CDrawContext& context, BaseLib::CRectList& stack)
{
    const Handle self = window->GetHandle();
    std::vector<Handle> children;
    for (std::size_t i = 0; i < window->m_children.GetCount(); ++i)
    {
        children.push_back(window->m_children[i]);
    }
    std::vector<BaseLib::CRectList> lists(children.size());
    BaseLib::CRectList own;
    BaseLib::CRect rect;
    // Pieces pushed back by an opaque child are popped again and tested against every child, so
    // they reach the children below it.
    while (stack.PopBack(rect))
    {
        bool covered = false;
        // The last child is topmost, so children are tested from the end; a transparent child
        // takes its share while the rectangle stays open for lower children and for the window
        // itself.
        for (std::size_t i = children.size(); i > 0 && !covered; --i)
        {
            const CWindow* child = Resolve(children[i - 1]);
            if (child == nullptr || !child->IsVisible() || child->HasOwnCanvas())
            {
                continue;
            }
            const CPoint at = child->GetPositionInCanvas();
            const CRect area = child->GetClientRect();
            const CRect childRect(area.left + at.x, area.top + at.y, area.right + at.x, area.bottom + at.y);
            const CRect shared = rect.Intersection(childRect);
            if (shared.IsEmpty())
            {
                continue;
            }
            lists[i - 1].AddRect(shared);
            if (!child->IsTransparent())
            {
                // What the opaque child leaves of rect goes back on the stack for the children below.
                BaseLib::ForEachPieceOutside(rect, shared,
                                             [&stack](const CRect& part) { stack.PushBack(part); });
                covered = true;
            }
        }
        // Example: rect (0,0,100,100) with an opaque child over (10,10,50,50) gives the child that
        // square, and the pieces around it come back to the stack for the window and lower
        // children.
        if (!covered && !rect.IsEmpty())
        {
            own.AddRect(rect);
        }
    }

    // The window paints once for each rectangle it keeps, each with its own clip.
    const CPoint origin = window->GetPositionInCanvas();
    for (std::uint32_t i = 0; i < own.GetCount(); ++i)
    {
        CDrawContext clipped(context.GetCanvas());
        clipped.SetOrigin(origin.x, origin.y);
        clipped.SetClipRect(own[i].left, own[i].top, own[i].right, own[i].bottom);
        window->Paint(clipped);
        // Stops once the window is gone, so neither the rest of its rectangles nor its children
        // are painted.
        if (Resolve(self) != window)
        {
            return; // deleted by its own paint
        }
    }
    // Each child gets a context whose origin is its place in the canvas, and its list index
    // matches its position in the copied child list.
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        CWindow* child = Resolve(children[i]);
        if (child == nullptr || lists[i].GetCount() == 0)
        {
            continue;
        }
        CDrawContext moved(context.GetCanvas());
        const CPoint at = child->GetPositionInCanvas();
        moved.SetOrigin(at.x, at.y);
        PaintWindowRects(child, moved, lists[i]);
    }
}

// Returns the own-canvas windows of a layer in painting order, parents before children and
// siblings bottom first; an empty list for a bad index or empty slot.
std::vector<CWindow*> CWindowManager::GetLayerPaintingOrder(std::int32_t index)
{
    std::vector<CWindow*> result;
    if (index < 0 || index >= GetLayerCount() || m_layers[static_cast<std::size_t>(index)].root == nullptr)
    {
        return result;
    }
    Layer& layer = m_layers[static_cast<std::size_t>(index)];
    // The order is rebuilt only after InvalidateLayerOrder; the cache holds handles, so deleted
    // windows drop out at the resolve below.
    if (!layer.orderValid)
    {
        layer.ownCanvasWindows.clear();
        // Depth first from the root, children bottom first.
        std::vector<CWindow*> pending{layer.root};
        while (!pending.empty())
        {
            CWindow* window = pending.back();
            pending.pop_back();
            if (window->HasOwnCanvas())
            {
                layer.ownCanvasWindows.push_back(window->GetHandle());
            }
            // Children are pushed last first so the first child is popped first, giving a
            // pre-order walk in sibling order.
            for (std::size_t i = window->m_children.GetCount(); i > 0; --i)
            {
                if (CWindow* child = Resolve(window->m_children[i - 1]))
                {
                    pending.push_back(child);
                }
            }
        }
        layer.orderValid = true;
    }
    for (Handle handle : layer.ownCanvasWindows)
    {
        if (CWindow* window = Resolve(handle))
        {
            result.push_back(window);
        }
    }
    return result;
}

// A negative index composites every layer, in index order.
void CWindowManager::CompositeLayers(std::int32_t index)
{
    if (index < 0)
    {
        for (std::int32_t i = 0; i < GetLayerCount(); ++i)
        {
            CompositeLayers(i);
        }
        return;
    }
    // m_composited is scratch storage kept between calls and grown when needed; only its first
    // count entries belong to this call.
    std::size_t count = 0;
    for (CWindow* window : GetLayerPaintingOrder(index))
    {
        CCanvas* canvas = window->GetCanvas(false);
        if (canvas == nullptr || !canvas->GetShow() || !window->IsVisible())
        {
            continue;
        }
        // Hidden canvases and invisible windows take no entry, so they neither hide nor render
        // anything.
        if (m_composited.size() <= count)
        {
            m_composited.emplace_back();
        }
        Composited& entry = m_composited[count++];
        entry.window = window;
        entry.canvas = canvas;
        // The canvas covers the window from its own origin, so the window's visible part is given in
        // the window's own coordinates. (Moving it by the parent's place in the parent's canvas would
        // cut a window inside an offset parent without a canvas of its own.)
        entry.clipped = window->GetParent() != nullptr;
        entry.clip = entry.clipped ? window->GetVisibleClientRect() : CRect();
        entry.covered.Clear();
        // In painting order an ancestor has stepped its animations, and so placed its children, before
        // they tell what they cover; a child of one that still moves tells nothing.
        entry.still = canvas->AddCoveredScreenRects(entry.clipped ? &entry.clip : nullptr, entry.covered);
        // A canvas counts as still only if every earlier entry that is its ancestor is still too;
        // a canvas that is not still reports no covered area.
        for (std::size_t i = 0; i + 1 < count && entry.still; ++i)
        {
            entry.still =
                m_composited[i].still || !window->IsDescendantOf(m_composited[i].window->GetHandle());
        }
        if (!entry.still)
        {
            entry.covered.Clear();
        }
    }
    // Walks from the last entry back, so each canvas learns the area covered by all canvases drawn
    // after it: with entries A, B, C, C gets nothing, B gets C's area and A gets the union of B's
    // and C's.
    m_hiddenByLater.Clear();
    for (std::size_t i = count; i > 0; --i)
    {
        Composited& entry = m_composited[i - 1];
        entry.canvas->SetHiddenScreenRects(m_hiddenByLater);
        for (std::uint32_t r = 0; r < entry.covered.GetCount(); ++r)
        {
            m_hiddenByLater.AddRect(entry.covered[r]);
        }
        m_hiddenByLater.MergeAdjacent();
    }
    // Renders from first to last so later canvases land on top of earlier ones, which matches the
    // hidden areas handed out above.
    for (std::size_t i = 0; i < count; ++i)
    {
        const Composited& entry = m_composited[i];
        entry.canvas->Render(entry.clipped ? const_cast<CRect*>(&entry.clip) : nullptr);
    }
}

} // namespace UILib
