// The colour actions.
#include "richtext/ui/ZozaRizaActions_Colors.h"

#include "platform/Dialogs.h"
#include "richtext/core/RVItem.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/ui/ColorRVFrm.h"
#include "richtext/ui/RVALocalize.h"

#include <QWidget>

#include <algorithm>

// ---- TrvActionCustomColor ----------------------------------------------------------------------

TrvActionCustomColor::TrvActionCustomColor(QObject* owner)
    : TrvAction(owner)
{
}

// Clearing OnDestroy matters because the handler captures this: a palette that outlives the action
// would otherwise call PaletteClosed on freed memory.
TrvActionCustomColor::~TrvActionCustomColor()
{
    // The palette must not call back into a destroyed action.
    if (m_palette)
        m_palette->OnDestroy = nullptr;
}

TfrmColor* TrvActionCustomColor::Palette() const { return m_palette.data(); }

void TrvActionCustomColor::SetColor(qv::TColor value)
{
    // An unchanged colour returns early, so caption and hint are rebuilt only on a real change.
    if (m_color == value)
        return;
    m_color = value;
    if (RVA_AddColorNameToHints)
        ApplyMessageCaption();
}

// A MessageID of 0 means no text is assigned, and caption and hint stay as they are. Otherwise
// MessageID gives the caption and MessageID + 1 the hint, so both texts must sit next to each
// other in the message table.
void TrvActionCustomColor::ApplyMessageCaption()
{
    if (MessageID == 0)
        return;
    SetCaption(MessageTextQ(MessageID));
    const QString hint = MessageTextQ(MessageID + 1);
    if (!RVA_AddColorNameToHints || UserInterface != rvacNone) {
        SetHint(hint);
        return;
    }
    // The colour name goes before the bar, so only the short part changes: a hint "Fill|Fills the
    // text" with a colour shown as Red becomes "Fill (Red)|Fills the text".
    SetHint(ShortHint(hint) + " (" + ColorDisplayName(m_color) + ")|" + LongHint(hint));
}

// Each interface mode ends in ApplyColor, but at a different time: at once for rvacNone, after the
// modal dialog for rvacColorDialog, and later from PaletteClosed for rvacAdvanced, where this
// method returns while the palette is still open.
void TrvActionCustomColor::ExecuteTarget(QWidget* target)
{
    if (m_palette) {
        m_palette->close();
        return;
    }
    switch (UserInterface) {
    case rvacNone:
        if (TCustomZozaRizaEdit* editor = ResolveTargetEditor(target))
            ApplyColor(*editor, 0);
        return;
    case rvacColorDialog: {
        TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
        if (!editor)
            return;
        const qv::TColor current = GetCurrentColor(*editor);
        qv::TColorDialog temporary;
        // The shared dialog is used when one is set; the local one serves for this call only.
        qv::TColorDialog& dialog = RVA_ColorDialog ? *RVA_ColorDialog : temporary;
        // clNone is no real colour that the dialog could start on, so yellow, RGB(255, 255, 0),
        // takes its place.
        dialog.Color = current == qv::clNone ? qv::RGB(255, 255, 0) : current;
        if (OnShowColorPicker)
            OnShowColorPicker(*this);
        // The destructor raises OnHideColorPicker on every way out of this case, including Cancel
        // and an exception, and after ApplyColor has run. Each show event that returns normally is
        // thus paired with a hide event.
        struct Hide {
            TrvActionCustomColor& action;
            ~Hide()
            {
                if (action.OnHideColorPicker)
                    action.OnHideColorPicker(action);
            }
        } hide{*this};
        if (dialog.Execute()) {
            m_color = dialog.Color;
            if (RVA_AddColorNameToHints)
                ApplyMessageCaption();
            // The editor is resolved again because the modal dialog runs an event loop, during
            // which the first one may have been destroyed or replaced.
            if (TCustomZozaRizaEdit* again = ResolveTargetEditor(target))
                ApplyColor(*again, 0);
        }
        return;
    }
    case rvacAdvanced: {
        TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
        if (!editor)
            return;
        // Kept for PaletteClosed, which runs after this method has returned. As a QPointer it
        // turns null if the editor is destroyed in the meantime.
        m_paletteEditor = editor;
        const qv::TColor current = GetCurrentColor(*editor);
        auto* palette = new TfrmColor(editor->window());
        m_palette = palette;
        // Must be connected before the palette pops up, since this callback is the way the choice
        // gets back to the action.
        palette->OnDestroy = [this](TfrmColor& closing) { PaletteClosed(closing); };
        palette->Init(AutoColor, RVA_ColorDialog, current, false, qv::clNone);
        if (OnShowColorPicker)
            OnShowColorPicker(*this);
        // An action fired by something other than a widget, such as a menu entry, has no rectangle
        // to align with, so the palette opens at the cursor.
        auto* button = qobject_cast<QWidget*>(ActionComponent());
        if (button)
            palette->PopupAtRect(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()));
        else
            palette->PopupAtCursor();
        return;
    }
    }
}

void TrvActionCustomColor::PaletteClosed(TfrmColor& palette)
{
    // The editor may have gone while the palette was open: then nothing is applied.
    if (palette.Chosen) {
        // The colour is stored before ApplyColor, which takes no colour argument and reads it
        // through Color().
        m_color = palette.ChosenColor;
        if (RVA_AddColorNameToHints)
            ApplyMessageCaption();
        if (m_paletteEditor)
            ApplyColor(*m_paletteEditor, 0);
    }
    // Cleared before the event, so that an OnHideColorPicker handler sees Palette() as nullptr and
    // may execute the action again without merely closing the old palette.
    m_palette = nullptr;
    if (OnHideColorPicker)
        OnHideColorPicker(*this);
    m_paletteEditor = nullptr;
}

// ---- text colours ------------------------------------------------------------------------------

TrvActionFontCustomColor::TrvActionFontCustomColor(QObject* owner)
    : TrvActionCustomColor(owner)
{
}

// Only the field to change is left to the derived class: the conversion hands each style to the
// lambda, and SetStyleColor writes Color() into it.
void TrvActionFontCustomColor::ApplyColor(TCustomZozaRizaEdit& editor, int userData)
{
    RVAApplyTextStyleConversion(this, editor, userData,
        [this](TCustomZozaRizaEdit&, TFontInfo& style, int, int) { SetStyleColor(style); });
}

TrvActionFontColor::TrvActionFontColor(QObject* owner)
    : TrvActionFontCustomColor(owner)
{
    // Set before SetColor, which may build the caption and would skip it while MessageID is still
    // 0.
    MessageID = 184;
    SetColor(qv::clWindowText);
    AutoColor = qv::clWindowText;
}

void TrvActionFontColor::SetStyleColor(TFontInfo& style) { style.Color = Color(); }

qv::TColor TrvActionFontColor::GetCurrentColor(TCustomZozaRizaEdit& editor)
{
    TCustomZozaRizaEdit& inner = *editor.GetInnermostEditor();
    return inner.GetStyle() ? inner.GetStyle()->TextStyles()[inner.GetCurTextStyleNo()].Color : qv::clNone;
}

TrvActionFontBackColor::TrvActionFontBackColor(QObject* owner)
    : TrvActionFontCustomColor(owner)
{
    MessageID = 186;
}

void TrvActionFontBackColor::SetStyleColor(TFontInfo& style)
{
    // The comparison has to come before BackColor is overwritten. With both backgrounds white and
    // a new colour of red, both turn red; with a yellow hover background, the hover stays yellow.
    // Text that is no link keeps its hover colour.
    if (style.Jump && style.BackColor == style.HoverBackColor)
        style.HoverBackColor = Color();
    style.BackColor = Color();
}

qv::TColor TrvActionFontBackColor::GetCurrentColor(TCustomZozaRizaEdit& editor)
{
    TCustomZozaRizaEdit& inner = *editor.GetInnermostEditor();
    // Without a style there is no table to look in, and clNone is returned.
    return inner.GetStyle() ? inner.GetStyle()->TextStyles()[inner.GetCurTextStyleNo()].BackColor : qv::clNone;
}

// ---- paragraph colours -------------------------------------------------------------------------

TrvActionParaCustomColor::TrvActionParaCustomColor(QObject* owner)
    : TrvActionCustomColor(owner)
{
}

void TrvActionParaCustomColor::ApplyColor(TCustomZozaRizaEdit& editor, int userData)
{
    RVAApplyParaStyleConversion(this, editor, userData,
        [this](TCustomZozaRizaEdit&, TParaInfo& style, int, int) { SetStyleColor(style); });
}

TrvActionParaColor::TrvActionParaColor(QObject* owner)
    : TrvActionParaCustomColor(owner)
{
    MessageID = 100;
}

void TrvActionParaColor::SetStyleColor(TParaInfo& style) { style.Background.Color = Color(); }

qv::TColor TrvActionParaColor::GetCurrentColor(TCustomZozaRizaEdit& editor)
{
    TCustomZozaRizaEdit& inner = *editor.GetInnermostEditor();
    return inner.GetStyle() ? inner.GetStyle()->ParaStyles()[inner.GetCurParaStyleNo()].Background.Color
                            : qv::clNone;
}

// All four sides take the padding until SetSides narrows them.
TrvActionParaColorAndPadding::TrvActionParaColorAndPadding(QObject* owner)
    : TrvActionParaColor(owner)
    , m_sides(true)
{
}

// On a chosen side the border offset is set to the padding exactly, while the indent or spacing is
// only raised to it. With a padding of 10, an indent of 5 becomes 10 and one of 20 stays 20. Sides
// not chosen keep both values.
void TrvActionParaColorAndPadding::SetStyleColor(TParaInfo& style)
{
    style.Background.Color = Color();
    TRVRect& offsets = style.Background.BorderOffsets;
    if (m_sides.Left) {
        offsets.Left = m_padding.Left;
        style.LeftIndent = std::max(style.LeftIndent, m_padding.Left);
    }
    if (m_sides.Right) {
        offsets.Right = m_padding.Right;
        style.RightIndent = std::max(style.RightIndent, m_padding.Right);
    }
    if (m_sides.Top) {
        offsets.Top = m_padding.Top;
        style.SpaceBefore = std::max(style.SpaceBefore, m_padding.Top);
    }
    if (m_sides.Bottom) {
        offsets.Bottom = m_padding.Bottom;
        style.SpaceAfter = std::max(style.SpaceAfter, m_padding.Bottom);
    }
}

// ---- the document colour -----------------------------------------------------------------------

TrvActionColor::TrvActionColor(QObject* owner)
    : TrvActionCustomColor(owner)
{
    MessageID = 72;
    SetColor(qv::clWindow);
    AutoColor = qv::clWindow;
}

void TrvActionColor::ApplyColor(TCustomZozaRizaEdit& editor, int)
{
    editor.SetColor(Color());
    // The colour counts as a document change only if it is saved with the document; otherwise it
    // is a matter of display and Modified is left alone.
    if (editor.RVFOptions & rvfoSaveBack)
        editor.Modified = true;
    editor.Invalidate();
    DoBackgroundChange(this, &editor);
}

qv::TColor TrvActionColor::GetCurrentColor(TCustomZozaRizaEdit& editor)
{
    // An editor colour of clNone means that the style's colour applies, so that one is reported if
    // a style is present.
    if (editor.GetColor() == qv::clNone && editor.GetStyle())
        return editor.GetStyle()->Color;
    return editor.GetColor();
}
