/*
 * Shows a boxed picture with a child text label that types text out a few characters at a time.
 * SetText only queues the text; each Update moves the characters owed by the clock into the label
 * and plays at most one tick sound. WrapText and WrapPages prepare text beforehand by turning the
 * label's line starts into newlines and page breaks. LayoutText places the label for each style
 * and runs again on every resize and orientation change. Paint draws a picture wider than the box
 * as its left part plus its kept right edge.
 */
#include "game/sequences/DialogBox.h"

#include "foundation/Random.h"
#include "foundation/Utf8.h"
#include "game/sequences/TextPages.h"
#include "sound/SoundDevice.h"
#include "sound/SoundDeviceRegistry.h"
#include "sound/Voice.h"
#include "ui/DrawContext.h"
#include "ui/FontFactory.h"
#include "ui/TextLines.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace
{

// Style 0 has three pictures (orientation 2, 3, any other), style 1 has two (orientation 2 or any
// other), and every other style has one.
const char* BoxPicture(std::int32_t style, std::int32_t orientation)
{
    switch (style)
    {
    case 0:
        return orientation == 2
                   ? "mapscreen_seq_textbox1.png"
                   : (orientation == 3 ? "mapscreen_seq_textbox2.png" : "mapscreen_seq_textbox3.png");
    case 1:
        return orientation == 2 ? "ingame_seq_textbox.png" : "ingame_seq_textbox2.png";
    default:
        return "mapscreen_seq_textbox_extro.png";
    }
}

bool IsBlank(char c)
{
    // The blanks that wrapping may turn into a newline and that never play a tick.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The tutorial box's text label within its picture: its place and size in a box as wide as the picture,
// and the width of the picture's right edge, which a narrower box keeps. A narrower box takes the
// difference off the margins beside its text first, down to kTutorialTextInset (the frame and its shading
// end 26 pixels in), the left one only as far as kTutorialMarkedLeft in the picture with the mark at its
// left (orientation 2), and only then off its text's width.
constexpr std::int32_t kTutorialTextLeft = 48;
constexpr std::int32_t kTutorialTextTop = 23;
constexpr std::int32_t kTutorialTextWidth = 731;
constexpr std::int32_t kTutorialTextHeight = 110;
constexpr std::int32_t kTutorialRightEdge = 48;
constexpr std::int32_t kTutorialTextInset = 30;
constexpr std::int32_t kTutorialMarkedLeft = 48;

} // namespace

// Glyph order passed to the bitmap font for styles 0 and 1; CharacterSetB, for the white font of
// style 2, is the same order without its last character.
const char* const CDialogBox::CharacterSetA =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890!\"?$%&/()=+-_,.;:><'ÉÇÑÁÚÍÌ¡¿ÄÖÜÓÀÂÈÊËÎÏÔÙÛŸÆ»«ŒÒ";
const char* const CDialogBox::CharacterSetB =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890!\"?$%&/()=+-_,.;:><'ÉÇÑÁÚÍÌ¡¿ÄÖÜÓÀÂÈÊËÎÏÔÙÛŸÆ»«Œ";

CDialogBox::CDialogBox(std::int32_t style) : m_style(style)
{
    SetAlwaysOnTop(true);
    m_textLabel = new UILib::CLabel();
    m_textLabel->SetText("");
    m_textLabel->SetWordWrap(false);
    m_textLabel->SetAlignment(1, 1);
    AddChild(m_textLabel->GetHandle());

    // The first picture of each style is its default variant's (style 0 and 2 as orientation 0, style 1
    // the one of orientation 2).
    SetBitmapFile(BoxPicture(style, style == 1 ? 2 : 0));
    SetBackground(false);
    SetWriteAlpha(true);
    SizeToContent(true);
    SetOwnCanvas(true);
    const BaseLib::CSize size = GetSize();
    if (style == 0)
    {
        // Style 0 is centred in 512 pixels and style 1 in 1024, both with the box's bottom at 374;
        // style 2 keeps its default position.
        SetPosition((512 - size.cx) / 2, 374 - size.cy);
    }
    else if (style == 1)
    {
        SetPosition((1024 - size.cx) / 2, 374 - size.cy);
    }
    // The label is laid out only after SizeToContent has given the box its picture's size, because
    // the tutorial layout reads that size.
    LayoutText();

    m_textLabel->SetBackground(false);
    const bool white = style == 2;
    m_textLabel->SetFont(UILib::CreateBitmapFont(
        UILib::CFontFactory::GetCurrent(), white ? "fonts/adventure17_white.png" : "fonts/adventure17.png",
        white ? CharacterSetB : CharacterSetA, 15, 0, -6, -3, 1.0f));
    // The box is built hidden; its owner shows it.
    SetVisible(false);
}

bool CDialogBox::OnSize()
{
    const bool handled = UILib::CLabel::OnSize();
    LayoutText();
    return handled;
}

void CDialogBox::Paint(UILib::CDrawContext& context)
{
    const UILib::CBitmap& picture = GetBitmap();
    const BaseLib::CSize size = GetSize();
    // A box as wide as its picture, or wider, paints as a plain label.
    if (!picture.IsValid() || size.cx >= picture.GetWidth())
    {
        UILib::CLabel::Paint(context);
        return;
    }
    // The picture's left part up to the right edge's width from the box's end, then its right edge.
    const std::int32_t edge = std::min(kTutorialRightEdge, size.cx);
    const bool blend = !GetWriteAlpha();
    // The box writes alpha, so it is first cleared to fully transparent, and areas no section
    // covers stay see-through.
    context.FillRect(GetClientRect(), BaseLib::CColor::FromArgb(0x00FFFFFFu));
    context.DrawBitmapSection(BaseLib::CRect(0, 0, size.cx - edge, size.cy), BaseLib::CPoint(0, 0), picture,
                              blend);
    // The negative source offset lines the picture's right end up with the box's right end, so the
    // frame's edge survives the cut.
    context.DrawBitmapSection(BaseLib::CRect(size.cx - edge, 0, size.cx, size.cy),
                              BaseLib::CPoint(size.cx - picture.GetWidth(), 0), picture, blend);
    PaintText(context);
}

void CDialogBox::LayoutText()
{
    if (m_textLabel == nullptr)
    {
        return;
    }
    switch (m_style)
    {
    case 0:
        // Style 0 uses one fixed text area whatever its orientation.
        m_textLabel->SetPosition(14, 20);
        m_textLabel->SetSize(474, 90);
        break;
    case 1: {
        // Example with a picture 860 wide and a box 800 wide: narrower 60 and rightMargin 81. At
        // orientation 0, left = max(30, 48-30) = 30 and right = max(30, 81-42) = 39, so the text
        // stays 731 wide. At orientation 2, left stays 48 and right is max(30, 21) = 30, so the
        // text shrinks to 722.
        const std::int32_t narrower = std::max(GetBitmap().GetWidth() - GetSize().cx, 0);
        const std::int32_t rightMargin = GetBitmap().GetWidth() - kTutorialTextLeft - kTutorialTextWidth;
        const std::int32_t leftInset = m_orientation == 2 ? kTutorialMarkedLeft : kTutorialTextInset;
        const std::int32_t left =
            std::max(std::min(leftInset, kTutorialTextLeft), kTutorialTextLeft - (narrower + 1) / 2);
        const std::int32_t right = std::max(std::min(kTutorialTextInset, rightMargin),
                                            rightMargin - (narrower - (kTutorialTextLeft - left)));
        m_textLabel->SetPosition(left, kTutorialTextTop);
        m_textLabel->SetSize(std::max(GetBitmap().GetWidth() - narrower - left - right, 1),
                             kTutorialTextHeight);
        break;
    }
    default:
        // The style 2 text sits near the top at orientation 2 and near the bottom otherwise.
        m_textLabel->SetPosition(40, m_orientation == 2 ? 20 : 276);
        m_textLabel->SetSize(472, 108);
        break;
    }
}

void CDialogBox::SetCharacterDelay(float seconds)
{
    // A negative delay would type backwards for ever, a tiny or undefined one owe more characters than
    // any integer holds.
    if (!std::isfinite(seconds) || seconds < 0.0f)
    {
        seconds = 0.0f;
    }
    m_characterDelay = seconds;
    m_currentDelay = seconds;
}

void CDialogBox::SetFastForward(bool fast)
{
    if (fast)
    {
        // Turning fast forward off changes nothing; the normal delay returns only through Clear or
        // SetCharacterDelay.
        m_currentDelay = m_characterDelay * 0.1f;
    }
}

void CDialogBox::SetOrientation(std::int32_t variant)
{
    m_orientation = variant;
    // Style 2 has a single picture, so only its text position follows the variant.
    if (m_style == 0 || m_style == 1)
    {
        SetBitmapFile(BoxPicture(m_style, variant));
    }
    LayoutText();
}

void CDialogBox::Clear()
{
    // Text still pending stays queued and keeps typing after the label is emptied.
    m_textLabel->SetText("");
    m_clock = 0.0f;
    m_currentDelay = m_characterDelay;
}

void CDialogBox::SetText(const std::string& text)
{
    // The text is not shown at once; Update appends it to the label bit by bit.
    m_pending = text;
}

void CDialogBox::WrapText(std::string& text) const
{
    UILib::CTextLines lines;
    lines.Layout(BaseLib::CString(text.c_str()), m_textLabel->GetSize().cx, m_textLabel->GetFont().Get(),
                 true);
    for (std::int32_t line = lines.GetLineCount() - 1; line >= 1; --line)
    {
        const std::int32_t start = lines.GetLineStart(line);
        if (start <= 0 || static_cast<std::size_t>(start) > text.size())
        {
            continue;
        }
        char& before = text[static_cast<std::size_t>(start) - 1];
        // A blank before the break becomes the newline, which keeps the length; otherwise a
        // newline is inserted, as for a word cut mid-way.
        if (IsBlank(before))
        {
            before = '\n';
        }
        else
        {
            text.insert(static_cast<std::size_t>(start), 1, '\n');
        }
    }
}

void CDialogBox::WrapPages(std::string& text, std::size_t linesPerPage) const
{
    UILib::CFont* font = m_textLabel->GetFont().Get();
    const std::int32_t width = m_textLabel->GetSize().cx;
    // BreakIntoPages measures each candidate page with the label's current width and font, the
    // same as WrapText.
    const LineStarts layout = [&](std::string_view part) {
        UILib::CTextLines lines;
        lines.Layout(BaseLib::CString(std::string(part).c_str()), width, font, true);
        std::vector<std::size_t> starts;
        for (std::int32_t line = 0; line < lines.GetLineCount(); ++line)
        {
            starts.push_back(static_cast<std::size_t>(lines.GetLineStart(line)));
        }
        return starts;
    };
    std::string paged;
    // Each page is wrapped on its own and pages are joined with kPageBreak, so a break never sits
    // at the start or end.
    for (std::string& page : BreakIntoPages(text, linesPerPage, layout))
    {
        WrapText(page);
        if (!paged.empty())
        {
            paged += kPageBreak;
        }
        paged += page;
    }
    text = paged;
}

void CDialogBox::Update(float dt)
{
    // At most one tick plays per Update, however many characters it takes.
    m_tickPlayed = false;
    if (m_pending.empty())
    {
        m_clock = 0.0f;
        return;
    }
    std::size_t taken = 0;
    // A zero delay shows everything pending in one step and plays no tick.
    if (m_currentDelay == 0.0f)
    {
        taken = m_pending.size();
    }
    else
    {
        // The clock counts characters owed. For example, with a delay of 0.05 and dt 0.12 the
        // clock reaches 2.4, two characters are taken and 0.4 carries over.
        m_clock += dt / m_currentDelay;
        // Limited to what is pending while still a float: a huge clock never becomes an integer.
        const float owed = std::min(m_clock, static_cast<float>(m_pending.size()));
        // Written as a negation so that a NaN clock also takes nothing.
        if (!(owed >= 1.0f))
        {
            return;
        }
        const auto count = static_cast<std::size_t>(owed);
        m_clock -= static_cast<float>(count);
        // The count is in characters, not bytes: a multi-byte UTF-8 sequence is taken whole as one
        // character.
        for (std::size_t i = 0; i < count && taken < m_pending.size(); ++i)
        {
            // A sequence cut by the end of the text is taken as far as the text goes.
            const std::size_t length =
                std::min(static_cast<std::size_t>(BaseLib::Utf8SequenceLength(&m_pending[taken])),
                         m_pending.size() - taken);
            // A multi-byte character is passed as '?', which is not blank, so it still ticks.
            PlayTick(length == 1 ? m_pending[taken] : '?');
            taken += length;
        }
    }
    m_textLabel->SetText(m_textLabel->GetText() + BaseLib::CString(m_pending.substr(0, taken).c_str()));
    m_pending.erase(0, taken);
    if (m_pending.empty())
    {
        m_clock = 0.0f;
    }
}

void CDialogBox::PlayTick(char c)
{
    // Style 2 never ticks.
    if (m_style == 2 || IsBlank(c) || m_tickPlayed)
    {
        return;
    }
    SoundLib::CSoundDeviceRegistry* registry = SoundLib::CSoundDeviceRegistry::GetExistingInstance();
    SoundLib::CSoundDevice* device = registry != nullptr ? registry->GetDevice(0) : nullptr;
    if (device != nullptr)
    {
        const int index = device->PlayOneShot("sound>tick.wav", 100.0f, 0.0f, false);
        if (index >= 0)
        {
            if (SoundLib::CVoice* voice = device->GetVoice(index))
            {
                // Each tick gets a random volume from 80 to 99.
                voice->SetVolume(static_cast<float>(80 + BaseLib::Random() % 20));
            }
        }
    }
    // The flag is set even without a device, so no further tick is tried in this Update.
    m_tickPlayed = true;
}
