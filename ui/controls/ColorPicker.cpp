/*
 * Runs a modal colour chooser that keeps one current colour in m_colour and shows it four ways: a
 * 256×256 square, a 20-pixel strip, a grey alpha ramp and seven numeric fields (H, S, B, R, G, B,
 * A) next to a swatch. The selected radio row sets m_mode, the strip's component, and
 * m_squareX/m_squareY, the square's two axes. Picking in a bitmap or editing a field updates
 * m_colour, then rebuilds the bitmaps that depend on it and rewrites every field through
 * RefreshFields. RefreshFields also reports the change to the owner. OK and Cancel end the dialog
 * with a result code.
 */
#include "ui/controls/ColorPicker.h"

#include "ui/Panel.h"
#include "ui/WindowManager.h"
#include "ui/controls/Button.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/EditControl.h"
#include "ui/controls/HsvColor.h"
#include "ui/controls/Label.h"
#include "ui/controls/ResolveAs.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace UILib
{

using BaseLib::CColor;
using BaseLib::CPoint;
using BaseLib::CString;

namespace
{

// Side of the square in pixels; each bitmap row and column maps one-to-one onto a channel value
// from 0 to 255.
constexpr std::int32_t SquareSide = 256;
constexpr std::int32_t StripWidth = 20;
constexpr std::int32_t CrossCursor = 7;

// Places a new child of the picker (its client area).
template <typename W>
W* AddChildWindow(CColorPicker& picker, W* window, const char* name, std::int32_t x, std::int32_t y,
                  std::int32_t width, std::int32_t height)
{
    window->SetName(name);
    window->SetSize(width, height);
    window->SetPosition(x, y);
    picker.AddChild(window->GetHandle());
    return window;
}

// Channel 3 red, 4 green, 5 blue of the word set to value.
CColor WithChannel(CColor colour, std::int32_t component, std::uint32_t value)
{
    // Any component other than Red or Green takes shift 0, the blue byte.
    const std::uint32_t shift = component == CColorPicker::Red     ? 16u
                                : component == CColorPicker::Green ? 8u
                                                                   : 0u;
    // Clears the channel's byte and ORs in the new one; the alpha and the other channels stay as
    // they are. Example: 0xFF102030 with Green and 0x80 gives 0xFF108030.
    return CColor::FromArgb((colour.argb & ~(0xFFu << shift)) | (value & 0xFFu) << shift);
}

// The colour's hue, saturation and value as 0 … 1, in component order.
std::array<float, 3> UnitHsv(CColor colour)
{
    const CHsvColor hsv = ColorToHsv(colour);
    // Saturation and value arrive as 0 … 100 and hue as degrees, so all three are divided down to
    // 0 … 1 for the bitmap loops.
    return {hsv.hue / 360.0f, static_cast<float>(hsv.saturation) / 100.0f,
            static_cast<float>(hsv.value) / 100.0f};
}

CColor FromUnitHsv(const std::array<float, 3>& hsv)
{
    return HsvToColor(UnitHsvaToHsv(hsv[0], hsv[1], hsv[2], 1.0f));
}

bool IsRgb(std::int32_t component)
{
    // Relies on the component order: the three HSV rows come first, so every row from Red on
    // counts as a channel of the ARGB word.
    return component >= CColorPicker::Red;
}

} // namespace

CColorPicker::CColorPicker()
{
    SetCaption("Color Picker");
    SetSize(475, 305);
    // The square and both strips are fixed-size bitmaps built once here; later code only rewrites
    // their pixels.
    m_square = CBitmap(SquareSide, SquareSide, true);
    m_strip = CBitmap(StripWidth, SquareSide, true);
    m_alpha = CBitmap(StripWidth, SquareSide, true);

    auto* ok = AddChildWindow(*this, new CButton(), "__okbutton", 395, 10, 70, 20);
    ok->SetText("OK");
    m_okButton = ok->GetHandle();
    auto* cancel = AddChildWindow(*this, new CButton(), "__cancelbutton", 395, 40, 70, 20);
    cancel->SetText("Cancel");
    m_cancelButton = cancel->GetHandle();
    m_swatch = AddChildWindow(*this, new CPanel(), "__colorpanel", 335, 10, 50, 50)->GetHandle();
    // Only the handles are kept; every later use resolves them again and checks for null.
    m_squareArea = AddPickArea("__bigpicker", m_square, 10, 10, &CColorPicker::OnSquarePicked)->GetHandle();
    m_stripArea = AddPickArea("__smallpicker", m_strip, 275, 10, &CColorPicker::OnStripPicked)->GetHandle();
    m_alphaArea = AddPickArea("__alphapicker", m_alpha, 305, 10, &CColorPicker::OnAlphaPicked)->GetHandle();

    // Shared buffer for the generated child names, rewritten before each use.
    char name[32];
    for (std::int32_t i = 0; i < RowCount; ++i)
    {
        const std::int32_t y = 70 + 25 * i;
        std::snprintf(name, sizeof(name), "__radio%d", i);
        auto* radio = AddChildWindow(*this, new CRadioButton(), name, 335, y, 50, 20);
        radio->SetOnChange(CRadioButtonCallback::Bind(this, &CColorPicker::OnModeChanged));
        m_rows[i].radio = radio->GetHandle();

        std::snprintf(name, sizeof(name), "__edit%d", i);
        auto* edit = AddChildWindow(*this, new CEditControl(), name, 385, y, 40, 20);
        edit->SetMaximumSize(BaseLib::CSize(40, 20));
        // Digits only and at most three of them, so a field holds 0 … 999; FieldValue keeps just
        // the low byte.
        edit->SetPermittedChars("0123456789");
        edit->SetTextLimit(3);
        // HSV rows 0 … 2, RGB rows up to AlphaRow, and the alpha row each get their own change
        // handler.
        void (CColorPicker::*onEdited)(CEditControl*) = i < Red        ? &CColorPicker::OnHsvEdited
                                                        : i < AlphaRow ? &CColorPicker::OnRgbEdited
                                                                       : &CColorPicker::OnAlphaEdited;
        edit->SetChangeCallback(CEditControl::CEditCallback::Bind(this, onEdited));
        m_rows[i].edit = edit->GetHandle();

        std::snprintf(name, sizeof(name), "__unitlabel%d", i);
        auto* unit = AddChildWindow(*this, new CLabel(), name, 425, y, 20, 20);
        // The RGB and alpha rows keep this empty unit text; only the HSV rows get a unit below.
        unit->SetText(CString());
        m_rows[i].unitLabel = unit->GetHandle();
    }

    // Its change callback sets the mode and builds the square and the strip.
    ResolveAs<CRadioButton>(m_rows[0].radio)->SetSelected(true);

    static const char* const radioTexts[RowCount] = {"H:", "S:", "B:", "R:", "G:", "B:", "A:"};
    for (std::int32_t i = 0; i < RowCount; ++i)
    {
        ResolveAs<CRadioButton>(m_rows[i].radio)->SetText(radioTexts[i]);
    }
    // The degree sign, U+00B0 in UTF-8.
    ResolveAs<CLabel>(m_rows[0].unitLabel)->SetText("\xC2\xB0");
    ResolveAs<CLabel>(m_rows[1].unitLabel)->SetText("%");
    ResolveAs<CLabel>(m_rows[2].unitLabel)->SetText("%");

    // Alpha has no strip mode: a plain label stands in for its radio button.
    CRadioButton* alphaRadio = ResolveAs<CRadioButton>(m_rows[AlphaRow].radio);
    // Disabled as well as hidden, so it can never become the selected row and set an alpha mode,
    // which OnModeChanged has no axes for.
    alphaRadio->SetDisabled(true);
    alphaRadio->SetVisible(false);
    auto* alphaLabel = AddChildWindow(*this, new CLabel(), "__label", 358, 70 + 25 * AlphaRow, 20, 20);
    alphaLabel->SetText("A:");

    // Fills the fields and swatch from the initial colour; the alpha ramp does not depend on the
    // colour, so it is built only here.
    RefreshFields();
    BuildAlphaBitmap();
    CreateOwnCanvas();
}

CColorPicker::~CColorPicker() = default;

CWindow* CColorPicker::Create()
{
    return new CColorPicker();
}

CColorPicker::CPickArea* CColorPicker::AddPickArea(const char* name, const CBitmap& bitmap, std::int32_t x,
                                                   std::int32_t y,
                                                   void (CColorPicker::*handler)(CPickArea*, const CPoint&))
{
    CPickArea* area = CPickArea::Create();
    area->SetName(name);
    area->SetBitmap(bitmap);
    area->SetSize(bitmap.GetWidth(), bitmap.GetHeight());
    // The area grows by its frame so that the bitmap lies inside it, where picks are measured from.
    area->ApplyVisualization();
    area->SetPosition(x, y);
    area->SetCursorType(CrossCursor);
    area->SetCallback(CPickCallback::Bind(this, handler));
    AddChild(area->GetHandle());
    return area;
}

bool CColorPicker::OnMessage(const CWindowMessage& message)
{
    if (const DialogButtonClick click = OkOrCancelClick(message, m_okButton, m_cancelButton);
        click != DialogButtonClick::None)
    {
        // Cancel is passed as true, OK as false.
        EndDialog(click == DialogButtonClick::Cancel);
        return true;
    }
    return CDialogWindow::OnMessage(message);
}

void CColorPicker::EndDialog(bool cancelled)
{
    // "ColrCncl" and "ColrPick" are the result codes the notification target receives.
    NotifyDialogEnded(*this, m_notificationTarget, cancelled ? "ColrCncl" : "ColrPick", m_onClosed,
                      cancelled);
}

void CColorPicker::NotifyChanged()
{
    // No callback is made while events are suppressed or when none has been set.
    if (!AreEventsSuppressed() && m_onChanged.IsSet())
    {
        m_onChanged(this);
    }
}

void CColorPicker::SetColor(CColor colour)
{
    // Both colour bitmaps are rebuilt because either of them can show the new colour's remaining
    // component; the alpha ramp never changes.
    m_colour = colour;
    BuildSquareBitmap();
    BuildStripBitmap();
    RefreshFields();
}

CEditControl* CColorPicker::Edit(std::int32_t row) const
{
    return ResolveAs<CEditControl>(m_rows[row].edit);
}

std::uint8_t CColorPicker::FieldValue(std::int32_t row) const
{
    const CEditControl* edit = Edit(row);
    if (edit == nullptr)
    {
        // A missing edit control reads as zero.
        return 0;
    }
    const CString text = edit->GetText();
    // Only the low byte is kept, so an empty text gives 0 and "300" gives 300 & 0xFF = 44.
    return static_cast<std::uint8_t>(std::strtol(text, nullptr, 10) & 0xFF);
}

void CColorPicker::RefreshFields()
{
    if (CPanel* swatch = ResolveAs<CPanel>(m_swatch); swatch != nullptr && swatch->GetColor() != m_colour)
    {
        swatch->SetColor(m_colour);
    }
    const CHsvColor hsv = ColorToHsv(m_colour);
    const std::int32_t values[RowCount] = {static_cast<std::int32_t>(hsv.hue),
                                           hsv.saturation,
                                           hsv.value,
                                           m_colour.GetRed(),
                                           m_colour.GetGreen(),
                                           m_colour.GetBlue(),
                                           m_colour.GetAlpha()};
    char text[16];
    for (std::int32_t i = 0; i < RowCount; ++i)
    {
        // A changed text fires the field's callback, which may refresh again; that ends once every text
        // already holds its value.
        if (CEditControl* edit = Edit(i))
        {
            std::snprintf(text, sizeof(text), "%d", values[i]);
            edit->SetText(text);
        }
    }
    // Every refresh reports the current colour to the owner, whatever triggered it.
    NotifyChanged();
}

void CColorPicker::BuildSquareBitmap()
{
    CColor* pixels = m_square.GetWritablePixels();
    if (pixels == nullptr)
    {
        return;
    }
    // In RGB mode each pixel is m_colour with the two axis channels replaced; the strip's channel
    // keeps its current value.
    if (IsRgb(m_mode))
    {
        for (std::int32_t row = 0; row < SquareSide; ++row)
        {
            // Rows run top to bottom, so row 0 holds the axis value 255 and row 255 holds 0.
            const CColor rowColour = WithChannel(m_colour, m_squareY, static_cast<std::uint32_t>(255 - row));
            for (std::int32_t column = 0; column < SquareSide; ++column)
            {
                *pixels++ = WithChannel(rowColour, m_squareX, static_cast<std::uint32_t>(column));
            }
        }
    }
    else
    {
        // The component not on either axis keeps the current colour's value for the whole square.
        std::array<float, 3> hsv = UnitHsv(m_colour);
        for (std::int32_t row = 0; row < SquareSide; ++row)
        {
            // Row 0 maps to 1.0 and row 255 to 0.0, so the top of the square is the axis maximum.
            hsv[m_squareY] = static_cast<float>(255 - row) / 255.0f;
            for (std::int32_t column = 0; column < SquareSide; ++column)
            {
                hsv[m_squareX] = static_cast<float>(column) / 255.0f;
                *pixels++ = FromUnitHsv(hsv);
            }
        }
    }
    if (CPickArea* area = ResolveAs<CPickArea>(m_squareArea))
    {
        // The area is handed the bitmap again after every rebuild.
        area->SetBitmap(m_square);
    }
}

void CColorPicker::BuildStripBitmap()
{
    CColor* pixels = m_strip.GetWritablePixels();
    if (pixels == nullptr)
    {
        return;
    }
    std::array<float, 3> hsv = UnitHsv(m_colour);
    // A hue strip is drawn at full saturation and value, so it shows pure hues whatever the
    // current colour is.
    if (m_mode == Hue)
    {
        hsv[Saturation] = 1.0f;
        hsv[Value] = 1.0f;
    }
    for (std::int32_t row = 0; row < SquareSide; ++row)
    {
        // k runs from 255 at the top row down to 0 at the bottom row, matching the square's
        // vertical axis.
        const std::int32_t k = 255 - row;
        CColor colour;
        if (IsRgb(m_mode))
        {
            colour = WithChannel(m_colour, m_mode, static_cast<std::uint32_t>(k));
        }
        else
        {
            hsv[m_mode] = static_cast<float>(k) / 255.0f;
            colour = FromUnitHsv(hsv);
        }
        // Every pixel of a row has the same colour, which is why a strip pick may read any column.
        std::fill(pixels, pixels + StripWidth, colour);
        pixels += StripWidth;
    }
    if (CPickArea* area = ResolveAs<CPickArea>(m_stripArea))
    {
        area->SetBitmap(m_strip);
    }
}

void CColorPicker::BuildAlphaBitmap()
{
    CColor* pixels = m_alpha.GetWritablePixels();
    if (pixels == nullptr)
    {
        return;
    }
    for (std::int32_t row = 0; row < SquareSide; ++row)
    {
        // Grey level equals the row, so row 0 at the top is black and the bottom row is white;
        // OnAlphaPicked reads this value back as the alpha.
        std::fill(pixels, pixels + StripWidth, CColor(row, row, row, 255));
        pixels += StripWidth;
    }
    if (CPickArea* area = ResolveAs<CPickArea>(m_alphaArea))
    {
        area->SetBitmap(m_alpha);
    }
}

void CColorPicker::OnSquarePicked(CPickArea*, const CPoint& point)
{
    // Pixels are row-major, SquareSide per row, so the picked point indexes the bitmap directly.
    m_colour = m_square.GetPixels()[point.y * SquareSide + point.x];
    RefreshFields();
    // The square already shows the picked colour, so only the strip, which depends on the other
    // components, is rebuilt.
    BuildStripBitmap();
}

void CColorPicker::OnStripPicked(CPickArea*, const CPoint& point)
{
    m_colour = m_strip.GetPixels()[point.y * StripWidth + point.x];
    RefreshFields();
    BuildSquareBitmap();
}

void CColorPicker::OnAlphaPicked(CPickArea*, const CPoint& point)
{
    // Reads column 0's red byte, which equals the row; a pick at y 100 sets the alpha to 100.
    m_colour.SetAlpha(m_alpha.GetPixels()[point.y * StripWidth].GetRed());
    RefreshFields();
}

void CColorPicker::OnModeChanged(CRadioButton* radio)
{
    // The deselected button of the group also reports a change; only the newly selected one sets
    // the mode.
    if (radio == nullptr || !radio->GetSelected())
    {
        return;
    }
    // The strip's component, then the square's horizontal and vertical ones, by row.
    static const std::int32_t axes[6][3] = {{Hue, Saturation, Value}, {Saturation, Hue, Value},
                                            {Value, Hue, Saturation}, {Red, Green, Blue},
                                            {Green, Red, Blue},       {Blue, Red, Green}};
    // Only the six colour rows have a mode; the alpha row never matches here.
    for (std::int32_t row = 0; row < 6; ++row)
    {
        if (m_rows[row].radio == radio->GetHandle())
        {
            m_mode = axes[row][0];
            m_squareX = axes[row][1];
            m_squareY = axes[row][2];
        }
    }
    // Both bitmaps change, since the mode decides what each of them plots.
    BuildSquareBitmap();
    BuildStripBitmap();
}

void CColorPicker::OnRgbEdited(CEditControl* edit)
{
    // All three fields are read, since the new colour is built from them together.
    const std::uint8_t red = FieldValue(Red);
    const std::uint8_t green = FieldValue(Green);
    const std::uint8_t blue = FieldValue(Blue);
    const Handle sender = edit != nullptr ? edit->GetHandle() : 0;
    // Only the field that fired counts, and only when it differs from the current colour; the
    // texts RefreshFields writes back fire this handler again with matching values and stop here.
    const bool changed = (sender == m_rows[Red].edit && red != m_colour.GetRed()) ||
                         (sender == m_rows[Green].edit && green != m_colour.GetGreen()) ||
                         (sender == m_rows[Blue].edit && blue != m_colour.GetBlue());
    if (!changed)
    {
        return;
    }
    // The alpha is carried over from the current colour; it has its own field.
    m_colour = CColor(red, green, blue, m_colour.GetAlpha());
    BuildSquareBitmap();
    BuildStripBitmap();
    RefreshFields();
}

void CColorPicker::OnAlphaEdited(CEditControl*)
{
    // No comparison is made before refreshing; the alpha field text is rewritten with the value
    // just read.
    m_colour.SetAlpha(FieldValue(AlphaRow));
    RefreshFields();
}

void CColorPicker::OnHsvEdited(CEditControl*)
{
    // The colour stays unchanged; the refresh writes the HSV fields again from the current colour.
    RefreshFields();
}

} // namespace UILib
