// The text-style and paragraph actions and the conversion they share.
#include "richtext/ui/ZozaRizaActions_Styles.h"

#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Rtl.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVItem.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/layout/CRVFData.h"
#include "richtext/ui/FontRVFrm.h"
#include "richtext/ui/ParaBrdrRVFrm.h"
#include "richtext/ui/ParaRVFrm.h"
#include "richtext/core/RVUni.h"

#include <QApplication>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

namespace {

// Puts the editor's previous conversion handler back on its chain of cell editors when the
// conversion ends, whichever way it ends.
class TextHandlerScope {
public:
    TextHandlerScope(TCustomZozaRizaEdit& editor, bool para)
        : m_editor(editor)
        , m_para(para)
        , m_previous(para ? editor.OnParaStyleConversion : editor.OnStyleConversion)
    {
    }
    ~TextHandlerScope()
    {
        if (m_para)
            SetParaStyleConversionHandler(m_editor, m_previous);
        else
            SetStyleConversionHandler(m_editor, m_previous);
    }
    TextHandlerScope(const TextHandlerScope&) = delete;
    TextHandlerScope& operator=(const TextHandlerScope&) = delete;

private:
    TCustomZozaRizaEdit& m_editor;
    bool m_para;
    TRVStyleConversionEvent m_previous;
};

// The undo group of a compound command: group mode is switched off again on every path.
class UndoGroupScope {
public:
    UndoGroupScope(TCustomZozaRizaEdit& editor, TRVUndoKind kind)
        : m_editor(editor)
    {
        editor.BeginUndoGroup(kind);
        editor.SetUndoGroupMode(true);
    }
    ~UndoGroupScope() { m_editor.SetUndoGroupMode(false); }
    UndoGroupScope(const UndoGroupScope&) = delete;
    UndoGroupScope& operator=(const UndoGroupScope&) = delete;

private:
    TCustomZozaRizaEdit& m_editor;
};

TCustomZozaRizaEdit& Innermost(TCustomZozaRizaEdit& editor)
{
    TCustomZozaRizaEdit* inner = editor.GetInnermostEditor();
    return inner ? *inner : editor;
}

bool HasPartialSelection(TCustomZozaRizaEdit& editor)
{
    return editor.RVData().PartialSelectedItem != nullptr;
}

}

// ---- the shared conversion ---------------------------------------------------------------------

int RVAStyleForTextCopy(TrvAction* sender, TRVStyle& rvStyle, const TFontInfo& copy, int baseStyle)
{
    TFontInfo offered;
    offered.Assign(copy);
    int result = DoStyleNeeded(sender, &rvStyle, &offered);
    if (result >= 0)
        return result;
    result = rvStyle.TextStyles().FindSuchStyle(baseStyle, copy, RVAllFontInfoProperties);
    if (result >= 0)
        return result;
    TFontInfo& added = rvStyle.TextStyles().Add();
    added.Assign(copy);
    added.SetStandard(false);
    DoAddStyle(sender, &added);
    return rvStyle.TextStyles().Count() - 1;
}

TRVAStyledText RVAStyleForText(TrvAction* sender, TCustomZozaRizaEdit& editor, int styleNo, std::u16string_view text)
{
    TRVStyle* rvStyle = editor.GetStyle();
    if (!rvStyle || styleNo < 0 || styleNo >= rvStyle->TextStyles().Count())
        return {styleNo, false, qv::Utf16ToCodePage(text)};
    const TFontInfo& style = rvStyle->TextStyles()[styleNo];
    if (!style.Unicode) {
        if (std::optional<std::string> ansi = qv::Utf16ToCodePageExact(text, editor.RVData().GetStyleCodePage(styleNo)))
            return {styleNo, false, std::move(*ansi)};
        TFontInfo copy;
        copy.Assign(style);
        copy.Unicode = true;
        copy.SetStandard(false);
        styleNo = RVAStyleForTextCopy(sender, *rvStyle, copy, styleNo);
    }
    return {styleNo, true, std::string()};
}

void RVAInsertDialogText(TrvAction* sender, TCustomZozaRizaEdit& editor, std::u16string_view text, bool caretBefore)
{
    TCustomZozaRizaEdit& inner = Innermost(editor);
    const int previous = inner.GetCurTextStyleNo();
    const TRVAStyledText styled = RVAStyleForText(sender, inner, previous, text);
    if (!styled.Unicode) {
        inner.InsertText(styled.Ansi, caretBefore);
        return;
    }
    inner.SetCurTextStyleNo(styled.StyleNo);
    struct Restore {
        TCustomZozaRizaEdit& editor;
        int styleNo;
        ~Restore() { editor.SetCurTextStyleNo(styleNo); }
    } restore{inner, previous};
    inner.InsertTextW(std::u16string(text), caretBefore);
}

int RVAStyleForParaCopy(TrvAction* sender, TRVStyle& rvStyle, const TParaInfo& copy, int baseStyle)
{
    TParaInfo offered;
    offered.Assign(copy);
    int result = DoStyleNeeded(sender, &rvStyle, &offered);
    if (result >= 0)
        return result;
    result = rvStyle.ParaStyles().FindSuchStyle(baseStyle, copy, RVAllParaInfoProperties);
    if (result >= 0)
        return result;
    TParaInfo& added = rvStyle.ParaStyles().Add();
    added.Assign(copy);
    added.SetStandard(false);
    DoAddStyle(sender, &added);
    return rvStyle.ParaStyles().Count() - 1;
}

namespace {

// One command converts every item of a style the same way: the style it gives a style (for the
// same editor, user value and kind of use) is worked out once, so that the style copies are made,
// offered to OnStyleNeeded and searched for once a style and not once an item. Styles are only
// appended meanwhile, so the answer found first stays the answer.
using ConversionKey = std::tuple<TCustomZozaRizaEdit*, int, int, bool, int>;

TRVStyleConversionEvent Memoized(TRVStyleConversionEvent convert)
{
    auto known = std::make_shared<std::map<ConversionKey, int>>();
    return [convert = std::move(convert), known](TCustomZozaRizaEdit& source, int styleNo, int data,
               bool appliedToText, int& newStyleNo) {
        const ConversionKey key{&source, styleNo, data, appliedToText, newStyleNo};
        auto it = known->find(key);
        if (it == known->end()) {
            int result = newStyleNo;
            convert(source, styleNo, data, appliedToText, result);
            it = known->emplace(key, result).first;
        }
        newStyleNo = it->second;
    };
}

}

void RVAApplyTextStyleConversion(TrvAction* sender, TCustomZozaRizaEdit& editor, int userData,
    const TRVATextStyleModifier& modify)
{
    TextHandlerScope restore(editor, false);
    SetStyleConversionHandler(editor,
        Memoized([sender, modify](TCustomZozaRizaEdit& source, int styleNo, int data, bool appliedToText, int& newStyleNo) {
            TRVStyle* rvStyle = source.GetStyle();
            if (!rvStyle)
                return;
            const TFontInfo& old = rvStyle->TextStyles()[styleNo];
            const TRVProtectOptions blocking = appliedToText ? rvprStyleProtect
                                                             : TRVProtectOptions(rvprStyleProtect | rvprDoNotAutoSwitch);
            if (old.Protection & blocking)
                return;
            TFontInfo copy;
            copy.Assign(old);
            modify(source, copy, styleNo, data);
            newStyleNo = RVAStyleForTextCopy(sender, *rvStyle, copy, styleNo);
        }));
    editor.ApplyStyleConversion(userData);
}

void RVAApplyParaStyleConversion(TrvAction* sender, TCustomZozaRizaEdit& editor, int userData,
    const TRVAParaStyleModifier& modify)
{
    TextHandlerScope restore(editor, true);
    SetParaStyleConversionHandler(editor,
        Memoized([sender, modify](TCustomZozaRizaEdit& source, int styleNo, int data, bool, int& newStyleNo) {
            TRVStyle* rvStyle = source.GetStyle();
            if (!rvStyle)
                return;
            const TParaInfo& old = rvStyle->ParaStyles()[styleNo];
            if (old.Options & rvpaoStyleProtect)
                return;
            TParaInfo copy;
            copy.Assign(old);
            modify(source, copy, styleNo, data);
            newStyleNo = RVAStyleForParaCopy(sender, *rvStyle, copy, styleNo);
        }));
    editor.ApplyParaStyleConversion(userData);
}

// ---- TrvActionTextStyles -----------------------------------------------------------------------

TrvActionTextStyles::TrvActionTextStyles(QObject* owner)
    : TrvAction(owner)
{
}

void TrvActionTextStyles::ApplyTextStyleConversion(TCustomZozaRizaEdit& editor, int userData)
{
    RVAApplyTextStyleConversion(this, editor, userData,
        [this](TCustomZozaRizaEdit& source, TFontInfo& style, int styleNo, int data) {
            ModifyTextStyle(source, style, styleNo, data);
        });
}

void TrvActionTextStyles::ExecuteTarget(QWidget* target)
{
    if (TCustomZozaRizaEdit* editor = ResolveTargetEditor(target))
        ApplyTextStyleConversion(*editor, 0);
}

// ---- checked text styles -----------------------------------------------------------------------

TrvActionCheckedTextStyle::TrvActionCheckedTextStyle(QObject* owner)
    : TrvActionTextStyles(owner)
{
}

void TrvActionCheckedTextStyle::UpdateTarget(QWidget* target)
{
    try {
        TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
        const bool enabled = RVA_ActionsEnabled && !Disabled && editor && editor->GetStyle();
        SetEnabled(enabled);
        if (!enabled) {
            SetChecked(false);
            return;
        }
        TCustomZozaRizaEdit& inner = Innermost(*editor);
        if (HasPartialSelection(inner)) {
            bool flag = true;
            ForEachSelectedItem(&inner.RVData(), &inner, -1, -1, &flag);
            SetChecked(flag);
        } else {
            SetChecked(TestStyle(inner.GetStyle()->TextStyles()[inner.GetCurTextStyleNo()]));
        }
    } catch (const std::exception&) {
        SetEnabled(false);
    }
}

void TrvActionCheckedTextStyle::ProcessItem(TCustomRVData* rvData, int itemNo, TCustomZozaRizaEdit*, void* data)
{
    const int styleNo = rvData->GetItemStyle(itemNo);
    if (styleNo < 0 || !rvData->GetRVStyle())
        return;
    if (!TestStyle(rvData->GetRVStyle()->TextStyles()[styleNo]))
        *static_cast<bool*>(data) = false;
}

bool TrvActionCheckedTextStyle::CanContinueIteration(void* data) { return *static_cast<bool*>(data); }

// ---- font styles -------------------------------------------------------------------------------

TrvActionFontStyle::TrvActionFontStyle(QObject* owner, qv::TFontStyles element)
    : TrvActionCheckedTextStyle(owner)
    , m_element(element)
{
}

void TrvActionFontStyle::ModifyTextStyle(TCustomZozaRizaEdit&, TFontInfo& style, int, int)
{
    if (Checked())
        style.Style &= qv::TFontStyles(~m_element);
    else
        style.Style |= m_element;
}

bool TrvActionFontStyle::MatchesStyle(const TFontInfo&) const { return true; }

bool TrvActionFontStyle::TestStyle(const TFontInfo& style) const
{
    return (style.Style & m_element) && MatchesStyle(style);
}

TrvActionFontBold::TrvActionFontBold(QObject* owner)
    : TrvActionFontStyle(owner, qv::fsBold)
{
    MessageID = 164;
}

TrvActionFontItalic::TrvActionFontItalic(QObject* owner)
    : TrvActionFontStyle(owner, qv::fsItalic)
{
    MessageID = 166;
}

TrvActionFontUnderline::TrvActionFontUnderline(QObject* owner)
    : TrvActionFontStyle(owner, qv::fsUnderline)
{
    MessageID = 168;
}

void TrvActionFontUnderline::ModifyTextStyle(TCustomZozaRizaEdit& editor, TFontInfo& style, int styleNo, int userData)
{
    const bool adding = !Checked();
    TrvActionFontStyle::ModifyTextStyle(editor, style, styleNo, userData);
    if (adding)
        style.UnderlineType = rvutNormal;
}

bool TrvActionFontUnderline::MatchesStyle(const TFontInfo& style) const { return style.UnderlineType == rvutNormal; }

TrvActionFontStrikeout::TrvActionFontStrikeout(QObject* owner)
    : TrvActionFontStyle(owner, qv::fsStrikeOut)
{
    MessageID = 170;
}

TrvActionFontStyleEx::TrvActionFontStyleEx(QObject* owner, TRVFontStyles element)
    : TrvActionCheckedTextStyle(owner)
    , m_element(element)
{
}

void TrvActionFontStyleEx::ModifyTextStyle(TCustomZozaRizaEdit&, TFontInfo& style, int, int)
{
    if (Checked())
        style.StyleEx &= TRVFontStyles(~m_element);
    else
        style.StyleEx |= m_element;
}

bool TrvActionFontStyleEx::TestStyle(const TFontInfo& style) const { return style.StyleEx & m_element; }

TrvActionFontAllCaps::TrvActionFontAllCaps(QObject* owner)
    : TrvActionFontStyleEx(owner, rvfsAllCaps)
{
    MessageID = 180;
}

TrvActionFontOverline::TrvActionFontOverline(QObject* owner)
    : TrvActionFontStyleEx(owner, rvfsOverline)
{
    MessageID = 182;
}

TrvActionTextBiDi::TrvActionTextBiDi(QObject* owner, TRVBiDiMode mode)
    : TrvActionCheckedTextStyle(owner)
    , m_mode(mode)
{
}

void TrvActionTextBiDi::ModifyTextStyle(TCustomZozaRizaEdit&, TFontInfo& style, int, int) { style.BiDiMode = m_mode; }

bool TrvActionTextBiDi::TestStyle(const TFontInfo& style) const { return style.BiDiMode == m_mode; }

TrvActionTextLTR::TrvActionTextLTR(QObject* owner)
    : TrvActionTextBiDi(owner, rvbdLeftToRight)
{
    MessageID = 196;
}

TrvActionTextRTL::TrvActionTextRTL(QObject* owner)
    : TrvActionTextBiDi(owner, rvbdRightToLeft)
{
    MessageID = 198;
}

// ---- size steps --------------------------------------------------------------------------------

namespace {

// The steps are worked out in 64 bits: a size (or a limit or percentage) from a damaged document
// may lie anywhere in the range of an integer, and its step stays within that range.
int SizeInRange(std::int64_t size) { return static_cast<int>(std::clamp<std::int64_t>(size, INT_MIN, INT_MAX)); }

}

TrvActionFontShrinkGrow::TrvActionFontShrinkGrow(QObject* owner)
    : TrvActionTextStyles(owner)
{
}

TrvActionFontGrow::TrvActionFontGrow(QObject* owner)
    : TrvActionFontShrinkGrow(owner)
{
    MessageID = 172;
}

int TrvActionFontGrow::GrownSize(int size) const
{
    std::int64_t n = qv::Round(static_cast<double>(std::int64_t(size) * (100 + std::int64_t(Percent))) / 100.0);
    if (n == size)
        n = size > 0 ? n + 1 : n - 1;
    // A size already beyond MaxSize (the Font dialog takes larger ones) stays as it is.
    if (size > 0 && size > MaxSize)
        return size;
    return SizeInRange(std::min<std::int64_t>(n, MaxSize));
}

void TrvActionFontGrow::ModifyTextStyle(TCustomZozaRizaEdit&, TFontInfo& style, int, int)
{
    style.Size = GrownSize(style.Size);
}

TrvActionFontShrink::TrvActionFontShrink(QObject* owner)
    : TrvActionFontShrinkGrow(owner)
{
    MessageID = 174;
}

int TrvActionFontShrink::ShrunkSize(int size) const
{
    std::int64_t n = qv::Round(static_cast<double>(std::int64_t(size) * (100 - std::int64_t(Percent))) / 100.0);
    if (n == size)
        n = n > 0 ? n - 1 : n + 1;
    // Never below MinSize, and a size already below it stays as it is.
    if (n > 0 && n < MinSize)
        n = std::min<std::int64_t>(MinSize, size);
    if (n == 0)
        n = 1;
    return SizeInRange(n);
}

void TrvActionFontShrink::ModifyTextStyle(TCustomZozaRizaEdit&, TFontInfo& style, int, int)
{
    style.Size = ShrunkSize(style.Size);
}

TrvActionFontGrowOnePoint::TrvActionFontGrowOnePoint(QObject* owner)
    : TrvActionTextStyles(owner)
{
    MessageID = 176;
}

int TrvActionFontGrowOnePoint::GrownSize(int size) const
{
    // The magnitude grows by one up to the limit; one already beyond it stays as it is.
    const std::int64_t limit = std::abs(std::int64_t{MaxSize});
    const std::int64_t wide = size;
    const std::int64_t magnitude = wide > 0 ? wide : -wide;
    const std::int64_t grown = std::max(magnitude, std::min(magnitude + 1, limit));
    return SizeInRange(wide > 0 ? grown : -grown);
}

void TrvActionFontGrowOnePoint::ModifyTextStyle(TCustomZozaRizaEdit&, TFontInfo& style, int, int)
{
    style.Size = GrownSize(style.Size);
}

TrvActionFontShrinkOnePoint::TrvActionFontShrinkOnePoint(QObject* owner)
    : TrvActionTextStyles(owner)
{
    MessageID = 178;
}

int TrvActionFontShrinkOnePoint::ShrunkSize(int size) const
{
    // The magnitude shrinks by one down to the limit; one already below it stays as it is.
    const std::int64_t limit = std::abs(std::int64_t{MinSize});
    const std::int64_t wide = size;
    const std::int64_t magnitude = wide > 0 ? wide : -wide;
    const std::int64_t shrunk = std::min(magnitude, std::max(magnitude - 1, limit));
    return SizeInRange(wide > 0 ? shrunk : -shrunk);
}

void TrvActionFontShrinkOnePoint::ModifyTextStyle(TCustomZozaRizaEdit&, TFontInfo& style, int, int)
{
    style.Size = ShrunkSize(style.Size);
}

// ---- the font dialog ---------------------------------------------------------------------------

TrvActionFonts::TrvActionFonts(QObject* owner)
    : TrvActionTextStyles(owner)
{
    MessageID = 162;
}

void TrvActionFonts::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    if (UserInterface) {
        if (!editor->GetStyle())
            return;
        editor->GetStyle()->TextStyles()[editor->GetCurTextStyleNo()].AssignToFont(m_font);
        std::optional<qv::TFont> chosen = qv::Dialogs().FontDialog(m_font);
        if (!chosen)
            return;
        m_font = *chosen;
    }
    ApplyTextStyleConversion(*editor, 0);
}

void TrvActionFonts::ModifyTextStyle(TCustomZozaRizaEdit&, TFontInfo& style, int, int) { style.AssignFont(m_font); }

// ---- the editor's Font dialog ------------------------------------------------------------------

namespace {
constexpr TRVFontInfoProperties kFontValues = rvfiFontName | rvfiSize | rvfiCharset | rvfiBold | rvfiItalic
    | rvfiUnderline | rvfiStrikeout | rvfiOverline | rvfiAllCaps | rvfiVShift | rvfiColor | rvfiCharScale
    | rvfiCharSpacing | rvfiSubSuperScriptType | rvfiUnderlineType | rvfiUnderlineColor;
}

TrvActionFontEx::TrvActionFontEx(QObject* owner)
    : TrvActionFonts(owner)
    , m_values(std::make_unique<TFontInfo>())
{
}

TrvActionFontEx::~TrvActionFontEx() = default;

void TrvActionFontEx::ProcessItem(TCustomRVData* rvData, int itemNo, TCustomZozaRizaEdit*, void*)
{
    const int styleNo = rvData->GetItemStyle(itemNo);
    if (styleNo < 0 || styleNo == m_lastStyle || !rvData->GetRVStyle())
        return;
    const TFontInfo& style = rvData->GetRVStyle()->TextStyles()[styleNo];
    m_lastStyle = styleNo;
    TFontInfo& v = *m_values;
    if (!m_gathered) {
        m_gathered = true;
        v.Assign(style);
        return;
    }
    auto drop = [this](bool differs, TRVFontInfoProperties bit) {
        if (differs)
            ValidProperties &= ~bit;
    };
    drop(!AnsiSameText(style.FontName, v.FontName), rvfiFontName);
    drop(style.Size != v.Size, rvfiSize);
    drop(style.Charset != v.Charset, rvfiCharset);
    drop(style.Color != v.Color, rvfiColor);
    drop((style.Style & qv::fsBold) != (v.Style & qv::fsBold), rvfiBold);
    drop((style.Style & qv::fsItalic) != (v.Style & qv::fsItalic), rvfiItalic);
    drop((style.Style & qv::fsUnderline) != (v.Style & qv::fsUnderline), rvfiUnderline);
    drop((style.Style & qv::fsStrikeOut) != (v.Style & qv::fsStrikeOut), rvfiStrikeout);
    drop((style.StyleEx & rvfsOverline) != (v.StyleEx & rvfsOverline), rvfiOverline);
    drop((style.StyleEx & rvfsAllCaps) != (v.StyleEx & rvfsAllCaps), rvfiAllCaps);
    drop(style.VShift != v.VShift, rvfiVShift);
    drop(style.CharScale != v.CharScale, rvfiCharScale);
    drop(style.CharSpacing != v.CharSpacing, rvfiCharSpacing);
    drop(style.SubSuperScriptType != v.SubSuperScriptType, rvfiSubSuperScriptType);
    if (style.Style & qv::fsUnderline) {
        drop(style.UnderlineType != v.UnderlineType, rvfiUnderlineType);
        drop(style.UnderlineColor != v.UnderlineColor, rvfiUnderlineColor);
    }
}

bool TrvActionFontEx::CanContinueIteration(void*) { return (ValidProperties & kFontValues) != 0; }

void TrvActionFontEx::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor || !editor->GetStyle())
        return;
    if (UserInterface) {
        TCustomZozaRizaEdit& inner = Innermost(*editor);
        ValidProperties = kFontValues;
        m_lastStyle = -1;
        m_gathered = false;
        int startNo = -1, endNo = -1;
        GetSelectedItemRange(inner, startNo, endNo);
        ForEachSelectedItem(&inner.RVData(), &inner, startNo, endNo, nullptr);
        TfrmRVFont dialog(QApplication::activeWindow());
        dialog.ColorDialog = RVA_ColorDialog;
        dialog.FillFrom(*m_values, ValidProperties);
        std::u16string sample = RawUnicodeToWideString(inner.RVData().GetSelectionText(true));
        const size_t cr = sample.find(u'\r');
        if (cr != std::u16string::npos)
            sample.resize(cr);
        dialog.SampleText = sample;
        if (dialog.ShowModal() != qv::mrOk)
            return;
        ValidProperties = dialog.ReadTo(*m_values) & kFontValues;
    }
    ApplyTextStyleConversion(*editor, 0);
}

void TrvActionFontEx::ModifyTextStyle(TCustomZozaRizaEdit&, TFontInfo& style, int, int)
{
    const TFontInfo& v = *m_values;
    const TRVFontInfoProperties valid = ValidProperties;
    auto setStyle = [&style, &v](qv::TFontStyles element) {
        style.Style = qv::TFontStyles((style.Style & ~element) | (v.Style & element));
    };
    auto setStyleEx = [&style, &v](TRVFontStyles element) {
        style.StyleEx = TRVFontStyles((style.StyleEx & ~element) | (v.StyleEx & element));
    };
    if (valid & rvfiFontName)
        style.FontName = v.FontName;
    if (valid & rvfiSize)
        style.Size = v.Size;
    if (valid & rvfiCharset)
        style.Charset = v.Charset;
    if (valid & rvfiColor)
        style.Color = v.Color;
    if (valid & rvfiBold)
        setStyle(qv::fsBold);
    if (valid & rvfiItalic)
        setStyle(qv::fsItalic);
    if (valid & rvfiUnderline)
        setStyle(qv::fsUnderline);
    if (valid & rvfiStrikeout)
        setStyle(qv::fsStrikeOut);
    if (style.Style & qv::fsUnderline) {
        if (valid & rvfiUnderlineType)
            style.UnderlineType = v.UnderlineType;
        if (valid & rvfiUnderlineColor)
            style.UnderlineColor = v.UnderlineColor;
    }
    if (valid & rvfiOverline)
        setStyleEx(rvfsOverline);
    if (valid & rvfiAllCaps)
        setStyleEx(rvfsAllCaps);
    if (valid & rvfiVShift)
        style.VShift = v.VShift;
    if (valid & rvfiCharScale)
        style.CharScale = v.CharScale;
    if (valid & rvfiCharSpacing)
        style.CharSpacing = v.CharSpacing;
    if (valid & rvfiSubSuperScriptType)
        style.SubSuperScriptType = v.SubSuperScriptType;
}

// ---- TrvActionParaStyles -----------------------------------------------------------------------

TrvActionParaStyles::TrvActionParaStyles(QObject* owner)
    : TrvAction(owner)
{
    MessageID = 84;
}

void TrvActionParaStyles::ApplyParaStyleConversion(TCustomZozaRizaEdit& editor, int userData)
{
    RVAApplyParaStyleConversion(this, editor, userData,
        [this](TCustomZozaRizaEdit& source, TParaInfo& style, int styleNo, int data) {
            ModifyParaStyle(source, style, styleNo, data);
        });
}

void TrvActionParaStyles::ExecuteTarget(QWidget* target)
{
    if (TCustomZozaRizaEdit* editor = ResolveTargetEditor(target))
        ApplyParaStyleConversion(*editor, 0);
}

TrvActionCheckedParaStyle::TrvActionCheckedParaStyle(QObject* owner)
    : TrvActionParaStyles(owner)
{
}

void TrvActionCheckedParaStyle::UpdateTarget(QWidget* target)
{
    SetEnabled(RVA_ActionsEnabled && !Disabled);
    try {
        TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
        if (!editor || !editor->GetStyle())
            return;
        TCustomZozaRizaEdit& inner = Innermost(*editor);
        if (HasPartialSelection(inner)) {
            bool flag = true;
            ForEachSelectedItem(&inner.RVData(), &inner, -1, -1, &flag);
            SetChecked(InvertVisit() ? !flag : flag);
        } else {
            const bool passes = TestStyle(inner.GetStyle()->ParaStyles()[inner.GetCurParaStyleNo()]);
            SetChecked(InvertVisit() ? !passes : passes);
        }
    } catch (const std::exception&) {
        SetEnabled(false);
    }
}

void TrvActionCheckedParaStyle::ProcessItem(TCustomRVData* rvData, int itemNo, TCustomZozaRizaEdit*, void* data)
{
    if (!rvData->GetRVStyle())
        return;
    if (!TestStyle(rvData->GetRVStyle()->ParaStyles()[rvData->GetItemPara(itemNo)]))
        *static_cast<bool*>(data) = false;
}

bool TrvActionCheckedParaStyle::CanContinueIteration(void* data) { return *static_cast<bool*>(data); }

TrvActionWordWrap::TrvActionWordWrap(QObject* owner)
    : TrvActionCheckedParaStyle(owner)
{
    MessageID = 90;
}

// The test is "does not wrap"; the visit and the caret's style both report checked when the
// paragraph (at least one visited paragraph) wraps.
bool TrvActionWordWrap::TestStyle(const TParaInfo& style) const { return style.Options & rvpaoNoWrap; }

void TrvActionWordWrap::ModifyParaStyle(TCustomZozaRizaEdit&, TParaInfo& style, int, int)
{
    if (Checked())
        style.Options |= rvpaoNoWrap;
    else
        style.Options &= TRVParaOptions(~rvpaoNoWrap);
}

TrvActionAlignment::TrvActionAlignment(QObject* owner, TRVAlignment alignment)
    : TrvActionCheckedParaStyle(owner)
    , m_alignment(alignment)
{
}

void TrvActionAlignment::ModifyParaStyle(TCustomZozaRizaEdit&, TParaInfo& style, int, int)
{
    style.Alignment = m_alignment;
}

bool TrvActionAlignment::TestStyle(const TParaInfo& style) const { return style.Alignment == m_alignment; }

TrvActionAlignLeft::TrvActionAlignLeft(QObject* owner)
    : TrvActionAlignment(owner, rvaLeft)
{
    MessageID = 92;
}
TrvActionAlignRight::TrvActionAlignRight(QObject* owner)
    : TrvActionAlignment(owner, rvaRight)
{
    MessageID = 94;
}
TrvActionAlignCenter::TrvActionAlignCenter(QObject* owner)
    : TrvActionAlignment(owner, rvaCenter)
{
    MessageID = 96;
}
TrvActionAlignJustify::TrvActionAlignJustify(QObject* owner)
    : TrvActionAlignment(owner, rvaJustify)
{
    MessageID = 98;
}

TrvActionParaBiDi::TrvActionParaBiDi(QObject* owner, TRVBiDiMode mode)
    : TrvActionCheckedParaStyle(owner)
    , m_mode(mode)
{
}

void TrvActionParaBiDi::ModifyParaStyle(TCustomZozaRizaEdit&, TParaInfo& style, int, int)
{
    if (style.BiDiMode == m_mode)
        return;
    style.BiDiMode = m_mode;
    if (style.Alignment == rvaLeft)
        style.Alignment = rvaRight;
    else if (style.Alignment == rvaRight)
        style.Alignment = rvaLeft;
}

bool TrvActionParaBiDi::TestStyle(const TParaInfo& style) const { return style.BiDiMode == m_mode; }

TrvActionParaLTR::TrvActionParaLTR(QObject* owner)
    : TrvActionParaBiDi(owner, rvbdLeftToRight)
{
    MessageID = 192;
}
TrvActionParaRTL::TrvActionParaRTL(QObject* owner)
    : TrvActionParaBiDi(owner, rvbdRightToLeft)
{
    MessageID = 194;
}

TrvActionLineSpacing::TrvActionLineSpacing(QObject* owner, int spacing)
    : TrvActionCheckedParaStyle(owner)
    , m_spacing(spacing)
{
}

void TrvActionLineSpacing::ModifyParaStyle(TCustomZozaRizaEdit&, TParaInfo& style, int, int)
{
    style.LineSpacing = m_spacing;
    style.LineSpacingType = rvlsPercent;
}

bool TrvActionLineSpacing::TestStyle(const TParaInfo& style) const
{
    return style.LineSpacing == m_spacing && style.LineSpacingType == rvlsPercent;
}

TrvActionLineSpacing100::TrvActionLineSpacing100(QObject* owner)
    : TrvActionLineSpacing(owner, 100)
{
    MessageID = 102;
}
TrvActionLineSpacing150::TrvActionLineSpacing150(QObject* owner)
    : TrvActionLineSpacing(owner, 150)
{
    MessageID = 104;
}
TrvActionLineSpacing200::TrvActionLineSpacing200(QObject* owner)
    : TrvActionLineSpacing(owner, 200)
{
    MessageID = 106;
}

// ---- indents -----------------------------------------------------------------------------------

TrvActionIndent::TrvActionIndent(QObject* owner)
    : TrvActionParaStyles(owner)
{
}

void TrvActionIndent::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    UndoGroupScope group(Innermost(*editor), rvukParaStyle);
    ApplyParaStyleConversion(*editor, 0);
    editor->ChangeListLevels(LevelStep());
}

bool TrvActionIndent::UsesRightIndent(TCustomZozaRizaEdit& editor, const TParaInfo& style)
{
    TRVBiDiMode mode = style.BiDiMode;
    if (mode == rvbdUnspecified)
        mode = Innermost(editor).GetBiDiMode();
    return mode == rvbdRightToLeft;
}

TrvActionIndentInc::TrvActionIndentInc(QObject* owner)
    : TrvActionIndent(owner)
{
    MessageID = 86;
}

void TrvActionIndentInc::ModifyParaStyle(TCustomZozaRizaEdit& editor, TParaInfo& style, int, int)
{
    int& indent = UsesRightIndent(editor, style) ? style.RightIndent : style.LeftIndent;
    indent = std::min(indent + IndentStep, IndentMax);
}

TrvActionIndentDec::TrvActionIndentDec(QObject* owner)
    : TrvActionIndent(owner)
{
    MessageID = 88;
}

void TrvActionIndentDec::ModifyParaStyle(TCustomZozaRizaEdit& editor, TParaInfo& style, int, int)
{
    const bool right = UsesRightIndent(editor, style);
    int& indent = right ? style.RightIndent : style.LeftIndent;
    indent = std::max(indent - IndentStep, 0);
    TCustomZozaRizaEdit& inner = Innermost(editor);
    const int margin = right ? inner.RightMargin : inner.LeftMargin;
    if (margin + indent + style.FirstIndent < 0)
        style.FirstIndent = -margin - indent;
    if (style.Border.Style != rvbNone) {
        const int offset = right ? style.Border.BorderOffsets.Right : style.Border.BorderOffsets.Left;
        indent = std::max(indent, style.Border.GetTotalWidth() + offset - 1);
    }
}

// ---- the Paragraph dialog ----------------------------------------------------------------------

namespace {
constexpr TRVParaInfoProperties kParagraphValues = rvpiFirstIndent | rvpiLeftIndent | rvpiRightIndent
    | rvpiSpaceBefore | rvpiSpaceAfter | rvpiAlignment | rvpiLineSpacing | rvpiKeepLinesTogether | rvpiKeepWithNext
    | rvpiTabs;

// The line spacing as the dialog shows it: a percentage, 100 for a spacing of 0 between lines,
// -1 for any other kind.
int PercentSpacing(const TParaInfo& style)
{
    if (style.LineSpacingType == rvlsPercent)
        return style.LineSpacing;
    if (style.LineSpacingType == rvlsSpaceBetween && style.LineSpacing == 0)
        return 100;
    return -1;
}
}

TrvActionParagraph::TrvActionParagraph(QObject* owner)
    : TrvActionParaStyles(owner)
    , m_values(std::make_unique<TParaInfo>())
    , m_deletedTabs(std::make_unique<TRVIntegerList>())
{
    MessageID = 84;
}

TrvActionParagraph::~TrvActionParagraph() = default;

void TrvActionParagraph::Gather(const TParaInfo& style)
{
    TParaInfo& v = *m_values;
    if (!m_gathered) {
        m_gathered = true;
        v.Alignment = style.Alignment;
        v.FirstIndent = style.FirstIndent;
        v.LeftIndent = style.LeftIndent;
        v.RightIndent = style.RightIndent;
        v.SpaceBefore = style.SpaceBefore;
        v.SpaceAfter = style.SpaceAfter;
        v.Options = style.Options & (rvpaoKeepLinesTogether | rvpaoKeepWithNext);
        const int spacing = PercentSpacing(style);
        if (spacing >= 0) {
            v.LineSpacing = spacing;
            v.LineSpacingType = rvlsPercent;
        } else {
            ValidProperties &= ~rvpiLineSpacing;
        }
        if (ValidProperties & rvpiTabs)
            v.Tabs.Assign(style.Tabs);
        return;
    }
    auto drop = [this](bool differs, TRVParaInfoProperties bit) {
        if (differs)
            ValidProperties &= ~bit;
    };
    drop(style.Alignment != v.Alignment, rvpiAlignment);
    drop(style.FirstIndent != v.FirstIndent, rvpiFirstIndent);
    drop(style.LeftIndent != v.LeftIndent, rvpiLeftIndent);
    drop(style.RightIndent != v.RightIndent, rvpiRightIndent);
    drop(style.SpaceBefore != v.SpaceBefore, rvpiSpaceBefore);
    drop(style.SpaceAfter != v.SpaceAfter, rvpiSpaceAfter);
    drop(PercentSpacing(style) != v.LineSpacing, rvpiLineSpacing);
    drop((style.Options & rvpaoKeepLinesTogether) != (v.Options & rvpaoKeepLinesTogether), rvpiKeepLinesTogether);
    drop((style.Options & rvpaoKeepWithNext) != (v.Options & rvpaoKeepWithNext), rvpiKeepWithNext);
    if ((ValidProperties & rvpiTabs) && v.Tabs.Count() > 0)
        v.Tabs.IntersectWith(style.Tabs);
}

void TrvActionParagraph::ProcessItem(TCustomRVData* rvData, int itemNo, TCustomZozaRizaEdit*, void*)
{
    const int paraNo = rvData->GetItemPara(itemNo);
    if (paraNo == m_lastStyle || !rvData->GetRVStyle())
        return;
    Gather(rvData->GetRVStyle()->ParaStyles()[paraNo]);
    m_lastStyle = paraNo;
}

bool TrvActionParagraph::CanContinueIteration(void*) { return (ValidProperties & kParagraphValues) != 0; }

void TrvActionParagraph::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor || !editor->GetStyle())
        return;
    if (UserInterface) {
        TCustomZozaRizaEdit& inner = Innermost(*editor);
        ValidProperties = kParagraphValues;
        if (editor->GetStyle()->SpacesInTab > 0)
            ValidProperties &= ~rvpiTabs;
        DeleteAllTabs = false;
        m_deletedTabs->Clear();
        m_values->Tabs.Clear();
        m_lastStyle = -1;
        m_gathered = false;
        if (HasPartialSelection(inner) || inner.SelectionExists()) {
            int startNo = -1, endNo = -1;
            GetSelectedItemRange(inner, startNo, endNo);
            ForEachSelectedItem(&inner.RVData(), &inner, startNo, endNo, nullptr);
        } else if (inner.GetCurItemNo() >= 0) {
            ProcessItem(&inner.RVData(), inner.GetCurItemNo(), &inner, nullptr);
        }

        TfrmRVPara dialog(QApplication::activeWindow());
        dialog.SetEditorMargins(editor->LeftMargin, editor->RightMargin);
        dialog.FillFrom(*m_values, ValidProperties);
        if (dialog.ShowModal() != qv::mrOk)
            return;
        TParaInfo read;
        ValidProperties = dialog.ReadTo(read) & kParagraphValues;
        m_values->Assign(read);
        if (ValidProperties & rvpiTabs) {
            if (!dialog.TabsModified) {
                ValidProperties &= ~rvpiTabs;
            } else {
                DeleteAllTabs = dialog.DeleteAllTabs;
                if (!DeleteAllTabs)
                    *m_deletedTabs = dialog.DeletedTabs;
            }
        }
    }
    ApplyParaStyleConversion(*editor, 0);
}

void TrvActionParagraph::ModifyParaStyle(TCustomZozaRizaEdit&, TParaInfo& style, int, int)
{
    const TParaInfo& v = *m_values;
    const TRVParaInfoProperties valid = ValidProperties;
    if (valid & rvpiAlignment)
        style.Alignment = v.Alignment;
    if (valid & rvpiFirstIndent)
        style.FirstIndent = v.FirstIndent;
    if (valid & rvpiLeftIndent)
        style.LeftIndent = v.LeftIndent;
    if (valid & rvpiRightIndent)
        style.RightIndent = v.RightIndent;
    if (valid & rvpiSpaceBefore)
        style.SpaceBefore = v.SpaceBefore;
    if (valid & rvpiSpaceAfter)
        style.SpaceAfter = v.SpaceAfter;
    if (valid & rvpiLineSpacing) {
        style.LineSpacing = v.LineSpacing;
        style.LineSpacingType = rvlsPercent;
    }
    auto setOption = [&style](TRVParaOptions option, bool on) {
        if (on)
            style.Options |= option;
        else
            style.Options &= TRVParaOptions(~option);
    };
    if (valid & rvpiKeepLinesTogether)
        setOption(rvpaoKeepLinesTogether, v.Options & rvpaoKeepLinesTogether);
    if (valid & rvpiKeepWithNext)
        setOption(rvpaoKeepWithNext, v.Options & rvpaoKeepWithNext);
    if (style.Border.Style != rvbNone) {
        const int w = style.Border.GetTotalWidth() - 1;
        const TRVRect& offsets = style.Border.BorderOffsets;
        style.LeftIndent = std::max(style.LeftIndent, offsets.Left + w);
        style.SpaceBefore = std::max(style.SpaceBefore, offsets.Top + w);
        style.RightIndent = std::max(style.RightIndent, offsets.Right + w);
        style.SpaceAfter = std::max(style.SpaceAfter, offsets.Bottom + w);
    }
    if (valid & rvpiTabs) {
        if (DeleteAllTabs)
            style.Tabs.Clear();
        else
            style.Tabs.DeleteList(*m_deletedTabs);
        style.Tabs.AddFrom(v.Tabs);
    }
}

// ---- paragraph border and background -----------------------------------------------------------

namespace {
constexpr TRVParaInfoProperties kBorderValues = rvpiBackground_Color | rvpiBackground_BO_Left | rvpiBackground_BO_Top
    | rvpiBackground_BO_Right | rvpiBackground_BO_Bottom | rvpiBorder_Color | rvpiBorder_Style | rvpiBorder_Width
    | rvpiBorder_InternalWidth | rvpiBorder_BO_Left | rvpiBorder_BO_Top | rvpiBorder_BO_Right | rvpiBorder_BO_Bottom
    | rvpiBorder_Vis_Left | rvpiBorder_Vis_Top | rvpiBorder_Vis_Right | rvpiBorder_Vis_Bottom;
}

TrvActionParaBorder::TrvActionParaBorder(QObject* owner)
    : TrvActionParaStyles(owner)
    , m_border(std::make_unique<TRVBorder>())
    , m_background(std::make_unique<TRVBackgroundRect>())
{
    MessageID = 108;
}

TrvActionParaBorder::~TrvActionParaBorder() = default;

void TrvActionParaBorder::ProcessItem(TCustomRVData* rvData, int itemNo, TCustomZozaRizaEdit*, void*)
{
    const int paraNo = rvData->GetItemPara(itemNo);
    if (paraNo == m_lastStyle || !rvData->GetRVStyle())
        return;
    m_lastStyle = paraNo;
    const TParaInfo& style = rvData->GetRVStyle()->ParaStyles()[paraNo];
    if (!m_gathered) {
        m_gathered = true;
        *m_border = style.Border;
        *m_background = style.Background;
        return;
    }
    const TRVBorder& b = *m_border;
    const TRVBackgroundRect& g = *m_background;
    auto drop = [this](bool differs, TRVParaInfoProperties bit) {
        if (differs)
            ValidProperties &= ~bit;
    };
    drop(style.Background.Color != g.Color, rvpiBackground_Color);
    drop(style.Background.BorderOffsets.Left != g.BorderOffsets.Left, rvpiBackground_BO_Left);
    drop(style.Background.BorderOffsets.Top != g.BorderOffsets.Top, rvpiBackground_BO_Top);
    drop(style.Background.BorderOffsets.Right != g.BorderOffsets.Right, rvpiBackground_BO_Right);
    drop(style.Background.BorderOffsets.Bottom != g.BorderOffsets.Bottom, rvpiBackground_BO_Bottom);
    drop(style.Border.Color != b.Color, rvpiBorder_Color);
    drop(style.Border.Style != b.Style, rvpiBorder_Style);
    drop(style.Border.Width != b.Width, rvpiBorder_Width);
    drop(style.Border.InternalWidth != b.InternalWidth, rvpiBorder_InternalWidth);
    drop(style.Border.BorderOffsets.Left != b.BorderOffsets.Left, rvpiBorder_BO_Left);
    drop(style.Border.BorderOffsets.Top != b.BorderOffsets.Top, rvpiBorder_BO_Top);
    drop(style.Border.BorderOffsets.Right != b.BorderOffsets.Right, rvpiBorder_BO_Right);
    drop(style.Border.BorderOffsets.Bottom != b.BorderOffsets.Bottom, rvpiBorder_BO_Bottom);
    drop(style.Border.VisibleBorders.Left != b.VisibleBorders.Left, rvpiBorder_Vis_Left);
    drop(style.Border.VisibleBorders.Top != b.VisibleBorders.Top, rvpiBorder_Vis_Top);
    drop(style.Border.VisibleBorders.Right != b.VisibleBorders.Right, rvpiBorder_Vis_Right);
    drop(style.Border.VisibleBorders.Bottom != b.VisibleBorders.Bottom, rvpiBorder_Vis_Bottom);
}

bool TrvActionParaBorder::CanContinueIteration(void*) { return (ValidProperties & kBorderValues) != 0; }

void TrvActionParaBorder::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor || !editor->GetStyle())
        return;
    if (UserInterface) {
        TCustomZozaRizaEdit& inner = Innermost(*editor);
        ValidProperties = kBorderValues;
        m_lastStyle = -1;
        m_gathered = false;
        if (HasPartialSelection(inner) || inner.SelectionExists()) {
            int startNo = -1, endNo = -1;
            GetSelectedItemRange(inner, startNo, endNo);
            ForEachSelectedItem(&inner.RVData(), &inner, startNo, endNo, nullptr);
        } else if (inner.GetCurItemNo() >= 0) {
            ProcessItem(&inner.RVData(), inner.GetCurItemNo(), &inner, nullptr);
        }
        TfrmRVParaBrdr dialog(QApplication::activeWindow());
        dialog.ColorDialog = RVA_ColorDialog;
        dialog.FillFrom(*m_border, *m_background, ValidProperties);
        if (dialog.ShowModal() != qv::mrOk)
            return;
        ValidProperties = dialog.ReadTo(*m_border, *m_background) & kBorderValues;
    }
    ApplyParaStyleConversion(*editor, 0);
}

void TrvActionParaBorder::ModifyParaStyle(TCustomZozaRizaEdit&, TParaInfo& style, int, int)
{
    const TRVParaInfoProperties valid = ValidProperties;
    style.Border.AssignValidProperties(*m_border, valid);
    style.Background.AssignValidProperties(*m_background, valid);
    const TRVRect& back = style.Background.BorderOffsets;
    if (style.Border.Style != rvbNone) {
        const int w = style.Border.GetTotalWidth() - 1;
        const TRVRect& offsets = style.Border.BorderOffsets;
        style.LeftIndent = std::max(style.LeftIndent, offsets.Left + w);
        style.SpaceBefore = std::max(style.SpaceBefore, offsets.Top + w);
        style.RightIndent = std::max(style.RightIndent, offsets.Right + w);
        style.SpaceAfter = std::max(style.SpaceAfter, offsets.Bottom + w);
    }
    style.LeftIndent = std::max(style.LeftIndent, back.Left);
    style.SpaceBefore = std::max(style.SpaceBefore, back.Top);
    style.RightIndent = std::max(style.RightIndent, back.Right);
    style.SpaceAfter = std::max(style.SpaceAfter, back.Bottom);
}
