/*
 * Builds a modal dialog that describes a font either as a bitmap font (image file, character set,
 * spacing numbers, scaling) or as a system font (face, locale, height, weight, style flags). The
 * constructor stacks one hidden container page per font type, and SetFontType shows the page that
 * the font-type combo box selects. Every field's change callback leads to UpdatePreview, which
 * writes the visible page's values as a "font" XML element, keeps that text as m_description,
 * shows a sample sentence in that font and notifies m_onChanged. The "..." button opens a file
 * picker in this dialog's layer, and its callback writes the chosen path into the bitmap field. OK
 * and Cancel are recognised in OnMessage and end the dialog with a pick or a cancel notification.
 */
#include "ui/controls/FontPicker.h"

#include "foundation/Debug.h"
#include "foundation/PathAliases.h"
#include "foundation/Xml.h"
#include "ui/AlphaBitmapFont.h"
#include "ui/UILibSystem.h"
#include "ui/WindowManager.h"
#include "ui/controls/Button.h"
#include "ui/controls/CheckBox.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/EditControl.h"
#include "ui/controls/FilePicker.h"
#include "ui/controls/Label.h"
#include "ui/controls/ResolveAs.h"
#include "ui/controls/SpinControlNumber.h"

#include <tinyxml.h>

#include <cstdio>

namespace UILib
{

using BaseLib::CString;

namespace
{

// Height in pixels of every one-line caption, field and button in the dialog.
constexpr std::int32_t FieldHeight = 20;

// Names and places a new window and adds it to parent (a dialog adds it to its client area).
template <typename W>
W* AddWindow(CWindow& parent, W* window, const char* name, std::int32_t x, std::int32_t y, std::int32_t width,
             std::int32_t height)
{
    window->SetName(name);
    window->SetSize(width, height);
    window->SetPosition(x, y);
    // The typed pointer is returned so that callers can go on configuring the control and take its
    // handle.
    parent.AddChild(window->GetHandle());
    return window;
}

// A caption in front of a field: 70 × 20 before its text (labels grow to their text), left and
// vertically centred unless centred is asked for.
void AddCaption(CWindow& parent, std::int32_t x, std::int32_t y, const char* text, bool centred = false)
{
    // All captions share the name "__label" and keep no handle, because nothing reads them back.
    auto* label = AddWindow(parent, new CLabel(), "__label", x, y, 70, FieldHeight);
    if (!centred)
    {
        label->SetAlignment(1, 0);
    }
    label->SetText(text);
}

// Turns a check box into the 0 or 1 written to the XML; a handle that no longer resolves counts as
// unchecked.
std::int32_t CheckState(Handle checkBox)
{
    const CCheckBox* box = ResolveAs<CCheckBox>(checkBox);
    return box != nullptr && box->GetState() != 0 ? 1 : 0;
}

// The cast drops the fraction toward zero, so 12.7 gives 12 and -3.9 gives -3; a missing control
// gives 0.
std::int32_t Truncated(Handle spin)
{
    const CSpinControlNumber* control = ResolveAs<CSpinControlNumber>(spin);
    return control != nullptr ? static_cast<std::int32_t>(control->GetValue()) : 0;
}

} // namespace

// "Don't care" always comes first, and each face is added once: {"Arial", "Arial", "Tahoma"} gives
// Don't care, Arial, Tahoma. When GetList returns null, no face is added at all.
void AddFontFaceItems(CComboBox& list, const std::vector<std::string>& faces)
{
    list.AddItem("Don't care");
    const CComboBox::CComboBoxList* items = list.GetList();
    for (const std::string& face : faces)
    {
        const CString text(face.c_str());
        if (items != nullptr && items->FindItem(text) == -1)
        {
            list.AddItem(text);
        }
    }
}

// The controls are laid out in pixels on a 475 × 380 dialog: the type selector at the top, the 455
// × 190 pages below it, then the preview and the buttons.
CFontPicker::CFontPicker()
{
    SetCaption("Font Picker");
    SetSize(475, 380);

    AddCaption(*this, 10, 10, "Font Type:", true);
    auto* fontType = AddWindow(*this, new CComboBox(), "__fonttype", 80, 10, 200, FieldHeight);
    fontType->SetAllowAnyText(false);
    fontType->AddItem("Bitmap Font");
    fontType->AddItem("System Font");
    fontType->SetOnChange(CComboBoxCallback::Bind(this, &CFontPicker::OnFontTypeChanged));
    m_fontTypeList = fontType->GetHandle();

    // There is one container per font type, all at the same place and all hidden; SetFontType
    // makes exactly one of them visible.
    for (Handle& page : m_pages)
    {
        CWindow* window = AddWindow(*this, new CWindow(), "__container", 10, 35, 455, 190);
        window->SetVisible(false);
        page = window->GetHandle();
    }

    CWindow& bitmapPage = *Page(BitmapFont);
    AddCaption(bitmapPage, 10, 10, "Bitmap File:");
    m_bitmap = AddEdit(&bitmapPage, "__bitmap", 80, 10, 260, "")->GetHandle();
    auto* browse = AddWindow(bitmapPage, new CButton(), "__browse", 350, 10, 30, FieldHeight);
    browse->SetText("...");
    browse->SetOnClick(CButtonCallback::Bind(this, &CFontPicker::OnBrowse));
    AddCaption(bitmapPage, 10, 40, "Characters:");
    m_characters =
        AddEdit(&bitmapPage, "__characters", 80, 40, 300, "ABCDEFGHIJKLMNOPQRSTUVWXYZ")->GetHandle();
    AddCaption(bitmapPage, 10, 70, "Space Width:");
    // The arguments are the minimum, maximum, step, decimals and starting value: here 0 to 100 in
    // whole steps, starting at 0.
    m_spaceWidth = AddSpin(&bitmapPage, "__spacewidth", 80, 70, 0.0f, 100.0f, 1.0f, 0, 0.0)->GetHandle();
    AddCaption(bitmapPage, 10, 100, "Baseline:");
    m_baseline = AddSpin(&bitmapPage, "__baseline", 80, 100, 0.0f, 100.0f, 1.0f, 0, 0.0)->GetHandle();
    AddCaption(bitmapPage, 10, 130, "Kerning Bias:");
    m_kerningBias =
        AddSpin(&bitmapPage, "__kerningbias", 80, 130, -100.0f, 100.0f, 1.0f, 0, 0.0)->GetHandle();
    AddCaption(bitmapPage, 10, 160, "Cursivity:");
    m_cursivity = AddSpin(&bitmapPage, "__cursivity", 80, 160, -100.0f, 100.0f, 1.0f, 0, 0.0)->GetHandle();
    AddCaption(bitmapPage, 210, 70, "Scaling:");
    // The scaling runs from 0.01 to 1000 in steps of 0.1 with three decimals, and starts at 1.
    m_scaling = AddSpin(&bitmapPage, "__scaling", 280, 70, 0.01f, 1000.0f, 0.1f, 3, 1.0)->GetHandle();

    CWindow& systemPage = *Page(SystemFont);
    AddCaption(systemPage, 10, 10, "Face Name:");
    auto* faceName = AddWindow(systemPage, new CComboBox(), "__facename", 80, 10, 260, FieldHeight);
    faceName->SetAllowAnyText(false);
    // The face list starts with empty text, so no face shows until the user picks one.
    faceName->SetText(CString());
    // Bound before the names go in: the selection of the first one finds no type chosen yet.
    faceName->SetOnChange(CComboBoxCallback::Bind(this, &CFontPicker::OnListChanged));
    std::vector<std::string> faces;
    // Collects the face names that the list will offer.
    EnumerateFontFaces(faces);
    AddFontFaceItems(*faceName, faces);
    m_faceName = faceName->GetHandle();
    AddCaption(systemPage, 10, 40, "Locale:");
    // The index of the chosen entry, not its text, goes into the description, so reordering these
    // names changes the locale numbers produced.
    m_locale = AddList(&systemPage, "__locale", 40,
                       {"STANDARD", "JAPANESE", "KOREAN", "CHINESE", "RUSSIAN", "THAI", "ARABIC", "HEBREW",
                        "VIETNAMESE"})
                   ->GetHandle();
    AddCaption(systemPage, 10, 70, "Height:");
    // The height runs from 5 to 128 and starts at the minimum of 5.
    m_height = AddSpin(&systemPage, "__heigth", 80, 70, 5.0f, 128.0f, 1.0f, 0, 5.0)->GetHandle();
    AddCaption(systemPage, 10, 100, "Weight:");
    // As with the locale, the weight is written as an index, so DONTCARE is 0 and the order must
    // stay as it is.
    m_weight = AddList(&systemPage, "__weight", 100,
                       {"DONTCARE", "THIN", "EXTRALIGHT", "ULTRALIGHT", "LIGHT", "NORMAL", "REGULAR",
                        "MEDIUM", "SEMIBOLD", "DEMIBOLD", "BOLD", "EXTRABOLD", "ULTRABOLD", "HEAVY", "BLACK"})
                   ->GetHandle();
    // The four flags sit in two columns at x 10 and 160, and each box is 140 wide.
    m_fixedWidth = AddCheckBox(&systemPage, "__fixedwidth", 10, 130, "Fixed Width")->GetHandle();
    m_underline = AddCheckBox(&systemPage, "__underline", 160, 130, "Underline")->GetHandle();
    m_italics = AddCheckBox(&systemPage, "__italics", 10, 160, "Italics")->GetHandle();
    m_strikeOut = AddCheckBox(&systemPage, "__strikeout", 160, 160, "Strike Out")->GetHandle();

    // The preview is centred horizontally and aligned to the top. Word wrap turns off the label's
    // auto-enlarge, and the maximum size holds it to its 455 × 80 box.
    auto* preview = AddWindow(*this, new CLabel(), "__preview", 10, 240, 455, 80);
    preview->SetMaximumSize(BaseLib::CSize(455, 80));
    preview->SetAlignment(0, 1);
    preview->SetWordWrap(true);
    m_preview = preview->GetHandle();

    // The buttons get no click callbacks: OnMessage matches their handles.
    auto* ok = AddWindow(*this, new CButton(), "__okbutton", 315, 330, 70, FieldHeight);
    ok->SetText("OK");
    m_okButton = ok->GetHandle();
    auto* cancel = AddWindow(*this, new CButton(), "__cancelbutton", 395, 330, 70, FieldHeight);
    cancel->SetText("Cancel");
    m_cancelButton = cancel->GetHandle();

    // This selects entry 0, shows the bitmap page and builds the first preview. It does so only
    // because m_fontType still holds another value here, since SetFontType returns early on an
    // unchanged type.
    SetFontType(BitmapFont);
    CreateOwnCanvas();
}

CFontPicker::~CFontPicker()
{
    // The file picker lives in the layer, not in this window: it would call back into a deleted picker.
    if (CFilePicker* filePicker = GetFilePicker())
    {
        // The callback is cleared first, so that removing and destroying the picker below cannot
        // reach OnBitmapFilePicked.
        filePicker->SetCallback(CFilePickerCallback());
        if (CWindowManager* manager = CWindowManager::GetInstance())
        {
            manager->RemoveModalWindow(filePicker);
        }
        filePicker->Destroy();
    }
}

CWindow* CFontPicker::Create()
{
    return new CFontPicker();
}

// Adds a one-line field whose every edit rebuilds the preview through OnEditChanged.
CEditControl* CFontPicker::AddEdit(CWindow* page, const char* name, std::int32_t x, std::int32_t y,
                                   std::int32_t width, const char* text)
{
    auto* edit = AddWindow(*page, new CEditControl(), name, x, y, width, FieldHeight);
    edit->SetText(text);
    edit->SetChangeCallback(CEditControl::CEditCallback::Bind(this, &CFontPicker::OnEditChanged));
    return edit;
}

// Every spin is 60 wide. The callback is bound last, so setting the range, decimals and starting
// value never runs OnSpinChanged.
CSpinControlNumber* CFontPicker::AddSpin(CWindow* page, const char* name, std::int32_t x, std::int32_t y,
                                         float minimum, float maximum, float step, std::int32_t decimals,
                                         double value)
{
    auto* spin = AddWindow(*page, new CSpinControlNumber(), name, x, y, 60, FieldHeight);
    // The limits are single precision: the step of 0.1 is 0.100000001…, which "%g" of the value rounded
    // to single precision hides again.
    spin->SetRange(minimum, maximum, step);
    spin->SetDecimals(decimals);
    spin->SetValue(value);
    spin->SetOnChange(CSpinCallback::Bind(this, &CFontPicker::OnSpinChanged));
    return spin;
}

// Fixed-choice lists all sit at x 80 and are 260 wide. The items go in before the callback is
// bound, so filling the list triggers no preview.
CComboBox* CFontPicker::AddList(CWindow* page, const char* name, std::int32_t y,
                                const std::vector<const char*>& items)
{
    auto* list = AddWindow(*page, new CComboBox(), name, 80, y, 260, FieldHeight);
    list->SetAllowAnyText(false);
    for (const char* item : items)
    {
        list->AddItem(item);
    }
    list->SetOnChange(CComboBoxCallback::Bind(this, &CFontPicker::OnListChanged));
    return list;
}

// The check box's text is set before its callback is bound; later toggles rebuild the preview.
CCheckBox* CFontPicker::AddCheckBox(CWindow* page, const char* name, std::int32_t x, std::int32_t y,
                                    const char* text)
{
    auto* box = AddWindow(*page, new CCheckBox(), name, x, y, 140, FieldHeight);
    box->SetText(text);
    box->SetOnChange(CCheckBoxCallback::Bind(this, &CFontPicker::OnCheckBoxChanged));
    return box;
}

// The type is used as an index into m_pages, so only BitmapFont and SystemFont resolve. Any other
// value, such as the NoType a fresh picker starts with, gives null, which lets SetFontType and the
// constructor pass m_fontType before a type exists.
CWindow* CFontPicker::Page(std::int32_t type) const
{
    return type == SystemFont || type == BitmapFont ? ResolveAs<CWindow>(m_pages[type]) : nullptr;
}

// OK and Cancel clicks end the dialog here and count as handled; every other message goes to the
// dialog base.
bool CFontPicker::OnMessage(const CWindowMessage& message)
{
    if (const DialogButtonClick click = OkOrCancelClick(message, m_okButton, m_cancelButton);
        click != DialogButtonClick::None)
    {
        EndDialog(click == DialogButtonClick::Cancel);
        return true;
    }
    return CDialogWindow::OnMessage(message);
}

void CFontPicker::EndDialog(bool cancelled)
{
    // The target is told "FontPick" or "FontCncl", and m_onClosed gets the cancelled flag.
    NotifyDialogEnded(*this, m_notificationTarget, cancelled ? "FontCncl" : "FontPick", m_onClosed,
                      cancelled);
}

void CFontPicker::NotifyChanged()
{
    // Nothing is sent while events are suppressed or when no listener is set.
    if (!AreEventsSuppressed() && m_onChanged.IsSet())
    {
        m_onChanged(this);
    }
}

// Going from NoType to BitmapFont, for example, selects entry 0, finds no old page to hide, shows
// the bitmap page and builds the preview.
void CFontPicker::SetFontType(std::int32_t type)
{
    if (type == m_fontType)
    {
        return;
    }
    if (CComboBox* list = ResolveAs<CComboBox>(m_fontTypeList))
    {
        // Every type other than BitmapFont selects entry 1, "System Font".
        list->SetSelection(type != BitmapFont ? 1 : 0);
    }
    if (CWindow* page = Page(m_fontType))
    {
        page->SetVisible(false);
    }
    m_fontType = type;
    if (CWindow* page = Page(m_fontType))
    {
        page->SetVisible(true);
    }
    UpdatePreview();
}

CFilePicker* CFontPicker::GetFilePicker() const
{
    // OnBrowse uses this to refuse a second picker while one is open, and the destructor uses it
    // to find the one to tear down.
    return ResolveAs<CFilePicker>(m_filePicker);
}

// Opens at most one file picker at a time, and only when a window manager exists.
void CFontPicker::OnBrowse(CBasicButton*)
{
    CWindowManager* manager = CWindowManager::GetInstance();
    if (manager == nullptr || GetFilePicker() != nullptr)
    {
        return;
    }
    auto* filePicker = new CFilePicker();
    // The handle is kept so that the callback and the destructor can find this picker again.
    m_filePicker = filePicker->GetHandle();
    if (filePicker->GetMode() != CFilePicker::OpenMode)
    {
        filePicker->SetMode(CFilePicker::OpenMode);
    }
    filePicker->SetCallback(CFilePickerCallback::Bind(this, &CFontPicker::OnBitmapFilePicked));
    // The default filters are replaced by an image filter and an "All Files" fallback.
    filePicker->ClearFilters();
    filePicker->AddFilter("Image Files", "*.png; *.gif; *.tga; *.jpg; *.jpeg; *.dds; *.bmp; *.tif; *.tiff");
    filePicker->AddFilter("All Files", "*.*");
    // In the layer first, so that the activation reaches it and the centring has a parent.
    manager->AddToLayer(filePicker, GetLayerIndex());
    manager->PushModalWindow(filePicker);
    manager->ActivateWindow(filePicker->GetHandle(), true);
    filePicker->CenterInParent();
}

// When the user confirms, the path is shortened to an alias path where one applies and put in the
// bitmap field. Whether confirmed or cancelled, the picker then leaves the modal stack and is
// destroyed.
void CFontPicker::OnBitmapFilePicked(CFilePicker* filePicker, bool cancelled)
{
    if (filePicker == nullptr)
    {
        return;
    }
    if (!cancelled)
    {
        const std::string path(static_cast<const char*>(filePicker->GetFileName()));
        const CUILibSystem* system = CUILibSystem::GetInstance();
        const BaseLib::CPathAliases* aliases = system != nullptr ? system->GetPathAliases() : nullptr;
        // An empty result means no alias folder applies. It is also the result when the system or
        // its aliases are missing, and in every such case the path below is used unchanged.
        std::string text = aliases != nullptr ? aliases->MakeAliasPath(path) : std::string();
        if (text.empty())
        {
            // Outside every alias folder: the bitmap factory reads the absolute path as well.
            BaseLib::DebugOutput("CFontPicker: '%s' lies in no alias folder; kept as an absolute path\n",
                                 path.c_str());
            text = path;
        }
        if (CEditControl* bitmap = ResolveAs<CEditControl>(m_bitmap))
        {
            bitmap->SetText(text.c_str());
        }
    }
    if (CWindowManager* manager = CWindowManager::GetInstance())
    {
        manager->RemoveModalWindow(filePicker);
    }
    filePicker->Destroy();
    // The stored handle is cleared only when it names this picker, so that OnBrowse can open a new
    // one.
    if (filePicker->GetHandle() == m_filePicker)
    {
        m_filePicker = 0;
    }
}

void CFontPicker::OnFontTypeChanged(CComboBox* list)
{
    // Entry 0 means a bitmap font; any other entry, or a null list, means a system font.
    SetFontType(list != nullptr && list->GetSelection() == 0 ? BitmapFont : SystemFont);
}

// The edit, spin, list and check box callbacks all rebuild the whole preview, whichever control
// changed.
void CFontPicker::OnEditChanged(CEditControl*)
{
    UpdatePreview();
}

void CFontPicker::OnSpinChanged(CBasicSpinControl*)
{
    UpdatePreview();
}

void CFontPicker::OnListChanged(CComboBox*)
{
    UpdatePreview();
}

void CFontPicker::OnCheckBoxChanged(CCheckBox*)
{
    UpdatePreview();
}

// Only the visible page's fields are written; the hidden page keeps its values but leaves no trace
// in the description. The XML text becomes m_description, the preview label loads it as its font
// and shows a sample in it, and the listener is told last.
void CFontPicker::UpdatePreview()
{
    if (m_fontType == NoType)
    {
        return;
    }
    TiXmlElement font("font");
    if (m_fontType == BitmapFont)
    {
        const CEditControl* bitmap = ResolveAs<CEditControl>(m_bitmap);
        const CEditControl* characters = ResolveAs<CEditControl>(m_characters);
        const CSpinControlNumber* scaling = ResolveAs<CSpinControlNumber>(m_scaling);
        char scalingText[32];
        // The value is rounded to float before "%g", and "%g" keeps six significant digits, so the
        // widest value the spin allows, 999.999, still prints in full.
        std::snprintf(
            scalingText, sizeof(scalingText), "%g",
            static_cast<double>(static_cast<float>(scaling != nullptr ? scaling->GetValue() : 1.0)));
        font.SetAttribute("type", "bitmapfont");
        font.SetAttribute("file", bitmap != nullptr ? static_cast<const char*>(bitmap->GetText()) : "");
        font.SetAttribute("characters",
                          characters != nullptr ? static_cast<const char*>(characters->GetText()) : "");
        // Spacing, baseline, kerning and cursivity are written as whole numbers after truncation.
        font.SetAttribute("spacewidth", Truncated(m_spaceWidth));
        font.SetAttribute("baseline", Truncated(m_baseline));
        font.SetAttribute("kerningbias", Truncated(m_kerningBias));
        font.SetAttribute("cursivity", Truncated(m_cursivity));
        font.SetAttribute("scaling", scalingText);
    }
    else
    {
        const CComboBox* faceName = ResolveAs<CComboBox>(m_faceName);
        const CComboBox* locale = ResolveAs<CComboBox>(m_locale);
        const CComboBox* weight = ResolveAs<CComboBox>(m_weight);
        font.SetAttribute("type", "alphabitmapfont");
        font.SetAttribute("facename",
                          faceName != nullptr ? static_cast<const char*>(faceName->GetText()) : "");
        font.SetAttribute("locale", locale != nullptr ? locale->GetSelection() : 0);
        font.SetAttribute("height", Truncated(m_height));
        font.SetAttribute("weight", weight != nullptr ? weight->GetSelection() : 0);
        font.SetAttribute("underline", CheckState(m_underline));
        font.SetAttribute("strikeout", CheckState(m_strikeOut));
        font.SetAttribute("italic", CheckState(m_italics));
        font.SetAttribute("fixedwidth", CheckState(m_fixedWidth));
    }
    std::string text;
    BaseLib::XmlNodeToString(text, &font);
    // This text is kept as the picker's result.
    m_description = text.c_str();

    if (CLabel* preview = ResolveAs<CLabel>(m_preview))
    {
        // A description that gives no font leaves the label on the theme's font.
        preview->SetFontName(m_description);
        bool hasLowerCase = false;
        if (const BaseLib::CResourcePtr<CFont> shown = preview->GetFont())
        {
            shown->WaitUntilLoaded();
            // A width of zero or less for 'e' counts as a font without lower case. The A–Z default
            // set of the bitmap page is such a font, and it gets the upper-case sentence.
            hasLowerCase = shown->GetCharWidth(u'e') > 0;
        }
        preview->SetText(hasLowerCase ? LowerCaseSentence : UpperCaseSentence);
    }
    // The listener is told only once the description and the preview are current.
    NotifyChanged();
}

} // namespace UILib
