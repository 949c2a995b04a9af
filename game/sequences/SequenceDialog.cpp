/*
 * Turns the cut-scene window's continue and skip buttons, its key releases and its left presses
 * into a small request state that the sequence player polls and clears through GetPressed. The
 * constructor finds both buttons by name and binds the callbacks; a missing window or button is
 * traced and that part simply stays inert. Window input goes first to the host's hooks, then
 * OnWindowInput turns it into a continue while continuing is offered, else into a request for
 * faster typing. The destructor unbinds only when the window manager still resolves the kept
 * handle to the same window.
 */
#include "game/sequences/SequenceDialog.h"

#include "foundation/Debug.h"
#include "ui/WindowManager.h"
#include "ui/controls/Button.h"

#include <string>

CSequenceDialog::CSequenceDialog(UILib::CWindow* window) : m_window(window)
{
    // Without a window nothing is bound and the handle stays 0, so the destructor returns at once.
    if (m_window == nullptr)
    {
        BaseLib::DebugOutput("CSequenceDialog: no cut-scene window\n");
        return;
    }
    // The handle is kept so that the destructor can check whether the window still exists before
    // touching it or its buttons.
    m_windowHandle = m_window->GetHandle();
    m_continueButton =
        static_cast<UILib::CButton*>(m_window->FindChildByName("continuebutton", true, "CButton"));
    m_skipButton = static_cast<UILib::CButton*>(m_window->FindChildByName("skipbutton", true, "CButton"));
    if (m_continueButton == nullptr || m_skipButton == nullptr)
    {
        BaseLib::DebugOutput("CSequenceDialog: the window '%s' has no%s%s\n",
                             static_cast<const char*>(m_window->GetName()),
                             m_continueButton == nullptr ? " \"continuebutton\"" : "",
                             m_skipButton == nullptr ? " \"skipbutton\"" : "");
    }
    if (m_continueButton != nullptr)
    {
        m_continueButton->SetOnClick(UILib::CButtonCallback::Bind(this, &CSequenceDialog::OnContinueClick));
    }
    if (m_skipButton != nullptr)
    {
        m_skipButton->SetOnClick(UILib::CButtonCallback::Bind(this, &CSequenceDialog::OnSkipClick));
    }
    m_window->SetOnKeyUp(UILib::CKeyCallback::Bind(this, &CSequenceDialog::OnKeyUp));
    m_window->SetOnLButtonDown(UILib::CMouseCallback::Bind(this, &CSequenceDialog::OnLButtonDown));
}

CSequenceDialog::~CSequenceDialog()
{
    // The callbacks do not keep this object alive: a window that outlives it must not call it.
    UILib::CWindowManager* manager = UILib::CWindowManager::GetInstance();
    // A window that is gone, or a handle that now resolves to some other window, is left alone:
    // the stored pointers must not be used then.
    if (m_window == nullptr || manager == nullptr || manager->Resolve(m_windowHandle) != m_window)
    {
        return;
    }
    m_window->SetOnKeyUp({});
    m_window->SetOnLButtonDown({});
    if (m_continueButton != nullptr)
    {
        m_continueButton->SetOnClick({});
    }
    if (m_skipButton != nullptr)
    {
        m_skipButton->SetOnClick({});
    }
}

void CSequenceDialog::ShowContinue(bool offered)
{
    m_continueOffered = offered;
    if (m_continueButton != nullptr)
    {
        m_continueButton->SetDisabled(!offered);
    }
    // Only offering clears the fast request; withdrawing the offer leaves a pending fast request
    // in place.
    if (offered)
    {
        m_fastRequest = false;
    }
}

bool CSequenceDialog::GetPressed(std::int32_t& pressed, bool& fastRequest)
{
    // Read and clear in one call, so each press and each fast request is reported exactly once.
    pressed = m_pressed;
    fastRequest = m_fastRequest;
    m_pressed = PressedNone;
    m_fastRequest = false;
    return pressed != PressedNone;
}

void CSequenceDialog::OnContinueClick(UILib::CBasicButton*)
{
    // The offer is withdrawn at once, so window input before the next ShowContinue(true) asks for
    // faster typing instead of continuing a second time.
    m_continueOffered = false;
    if (m_continueButton != nullptr)
    {
        m_continueButton->SetDisabled(true);
    }
    m_pressed = PressedContinue;
}

void CSequenceDialog::OnSkipClick(UILib::CBasicButton*)
{
    m_pressed = PressedSkip;
}

void CSequenceDialog::OnKeyUp(UILib::CWindow*, std::uint32_t key, std::uint8_t)
{
    if (m_keyHook && m_keyHook(key))
    {
        return;
    }
    OnWindowInput();
}

void CSequenceDialog::OnLButtonDown(UILib::CWindow*, BaseLib::CPoint& point)
{
    if (m_pressHook && m_pressHook(point))
    {
        return;
    }
    OnWindowInput();
}

void CSequenceDialog::OnWindowInput()
{
    if (m_continueOffered)
    {
        OnContinueClick(nullptr);
    }
    else
    {
        m_fastRequest = true;
    }
}
