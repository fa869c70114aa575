// The formatting actions: the text-style family (font, bold, italic, underline, strikeout, all
// capitals, overline, text direction, size steps) and the paragraph family (word wrap,
// alignment, direction, indents, line spacing, the Paragraph and Paragraph Border dialogs).
// Neither edits a style in place: each converts free-standing copies of the styles in use and
// takes an equal style of the style sheet or appends the copy.
#pragma once

#include "richtext/ui/ZozaRizaActions.h"

#include "richtext/core/RVStyle.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TFontInfo;
class TParaInfo;

// ---- the shared conversion ---------------------------------------------------------------------

// Changes a free-standing copy of text (paragraph) style styleNo for a conversion.
using TRVATextStyleModifier = std::function<void(TCustomZozaRizaEdit& editor, TFontInfo& style, int styleNo,
    int userData)>;
using TRVAParaStyleModifier = std::function<void(TCustomZozaRizaEdit& editor, TParaInfo& style, int styleNo,
    int userData)>;

// The style number that stands for a changed copy: the control panel's OnStyleNeeded when it
// gives one, else an existing style equal in every property (baseStyle tried first), else the
// copy appended with Standard off (OnAddStyle raised for it).
int RVAStyleForTextCopy(TrvAction* sender, TRVStyle& rvStyle, const TFontInfo& copy, int baseStyle);
int RVAStyleForParaCopy(TrvAction* sender, TRVStyle& rvStyle, const TParaInfo& copy, int baseStyle);

// Text the user wrote in a dialog, in the form a text style of the editor holds it without
// losing a character.
struct TRVAStyledText {
    int StyleNo;
    // UTF-16 in a Unicode style; else Ansi holds the text in the style's code page.
    bool Unicode;
    std::string Ansi;
};
// From text style styleNo: that style with the 8-bit text when it is no Unicode style and its code
// page has every character; otherwise a Unicode style: styleNo itself when it is one, else its
// copy with Unicode on (RVAStyleForTextCopy).
TRVAStyledText RVAStyleForText(TrvAction* sender, TCustomZozaRizaEdit& editor, int styleNo, std::u16string_view text);
// Inserts text the user wrote in a dialog at the caret of the (innermost) editor in place of its
// selection, as one undoable insertion in the current text style, or in its Unicode copy when
// that style cannot hold every character (the current style staying what it was); with
// caretBefore the caret ends before the text.
void RVAInsertDialogText(TrvAction* sender, TCustomZozaRizaEdit& editor, std::u16string_view text, bool caretBefore);

// Runs the editor's text-style conversion with userData: each text style the selection (and the
// typing style) uses is copied, changed by modify and replaced by RVAStyleForTextCopy; styles
// protected by rvprStyleProtect (and, as typing style, by rvprDoNotAutoSwitch) keep their
// numbers. The handler is set on the editor and the cell editors open in it and the editor's
// previous handler is put back on that chain afterwards, also when the conversion raises.
void RVAApplyTextStyleConversion(TrvAction* sender, TCustomZozaRizaEdit& editor, int userData,
    const TRVATextStyleModifier& modify);
// The same for paragraph styles; protected ones (rvpaoStyleProtect) keep their numbers.
void RVAApplyParaStyleConversion(TrvAction* sender, TCustomZozaRizaEdit& editor, int userData,
    const TRVAParaStyleModifier& modify);

// ---- text styles -------------------------------------------------------------------------------

// The base of every action that changes text styles of the selection.
class TrvActionTextStyles : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionTextStyles(QObject* owner);

    // The conversion with ModifyTextStyle (see RVAApplyTextStyleConversion).
    void ApplyTextStyleConversion(TCustomZozaRizaEdit& editor, int userData);
    // Changes the copy of text style styleNo.
    virtual void ModifyTextStyle(TCustomZozaRizaEdit& editor, TFontInfo& style, int styleNo, int userData) = 0;

protected:
    // The conversion on the target editor with user value 0.
    void ExecuteTarget(QWidget* target) override;
};

// The base of the actions whose checked state tests each text style: checked when the caret's
// text style passes, or, while cells of a table are selected, every text item in them does.
class TrvActionCheckedTextStyle : public TrvActionTextStyles {
    Q_OBJECT
public:
    explicit TrvActionCheckedTextStyle(QObject* owner);
    // Enabled while actions are on, this one is not disabled and the editor has a style sheet;
    // unchecked when disabled. An exception disables the action.
    void UpdateTarget(QWidget* target) override;

protected:
    virtual bool TestStyle(const TFontInfo& style) const = 0;
    void ProcessItem(TCustomRVData* rvData, int itemNo, TCustomZozaRizaEdit* editor, void* data) override;
    bool CanContinueIteration(void* data) override;
};

// Switches one font style: a checked action removes it from every selected style, an unchecked
// one adds it.
class TrvActionFontStyle : public TrvActionCheckedTextStyle {
    Q_OBJECT
public:
    TrvActionFontStyle(QObject* owner, qv::TFontStyles element);
    qv::TFontStyles FontStyle() const { return m_element; }
    void ModifyTextStyle(TCustomZozaRizaEdit& editor, TFontInfo& style, int styleNo, int userData) override;

protected:
    // An extra condition of the checked state; true here.
    virtual bool MatchesStyle(const TFontInfo& style) const;
    bool TestStyle(const TFontInfo& style) const override;

private:
    qv::TFontStyles m_element;
};

class TrvActionFontBold : public TrvActionFontStyle {
    Q_OBJECT
public:
    explicit TrvActionFontBold(QObject* owner);
};
class TrvActionFontItalic : public TrvActionFontStyle {
    Q_OBJECT
public:
    explicit TrvActionFontItalic(QObject* owner);
};
// Switching underline on also makes it a normal underline; checked only for normal underlines.
class TrvActionFontUnderline : public TrvActionFontStyle {
    Q_OBJECT
public:
    explicit TrvActionFontUnderline(QObject* owner);
    void ModifyTextStyle(TCustomZozaRizaEdit& editor, TFontInfo& style, int styleNo, int userData) override;

protected:
    bool MatchesStyle(const TFontInfo& style) const override;
};
class TrvActionFontStrikeout : public TrvActionFontStyle {
    Q_OBJECT
public:
    explicit TrvActionFontStrikeout(QObject* owner);
};

// Switches one extended style (overline, all capitals).
class TrvActionFontStyleEx : public TrvActionCheckedTextStyle {
    Q_OBJECT
public:
    TrvActionFontStyleEx(QObject* owner, TRVFontStyles element);
    void ModifyTextStyle(TCustomZozaRizaEdit& editor, TFontInfo& style, int styleNo, int userData) override;

protected:
    bool TestStyle(const TFontInfo& style) const override;

private:
    TRVFontStyles m_element;
};
class TrvActionFontAllCaps : public TrvActionFontStyleEx {
    Q_OBJECT
public:
    explicit TrvActionFontAllCaps(QObject* owner);
};
class TrvActionFontOverline : public TrvActionFontStyleEx {
    Q_OBJECT
public:
    explicit TrvActionFontOverline(QObject* owner);
};

// Sets the text direction.
class TrvActionTextBiDi : public TrvActionCheckedTextStyle {
    Q_OBJECT
public:
    TrvActionTextBiDi(QObject* owner, TRVBiDiMode mode);
    void ModifyTextStyle(TCustomZozaRizaEdit& editor, TFontInfo& style, int styleNo, int userData) override;

protected:
    bool TestStyle(const TFontInfo& style) const override;

private:
    TRVBiDiMode m_mode;
};
class TrvActionTextLTR : public TrvActionTextBiDi {
    Q_OBJECT
public:
    explicit TrvActionTextLTR(QObject* owner);
};
class TrvActionTextRTL : public TrvActionTextBiDi {
    Q_OBJECT
public:
    explicit TrvActionTextRTL(QObject* owner);
};

// Grows or shrinks sizes by Percent (10 by default), rounding halves to even.
class TrvActionFontShrinkGrow : public TrvActionTextStyles {
    Q_OBJECT
public:
    explicit TrvActionFontShrinkGrow(QObject* owner);
    int Percent = 10;
};
// The size times (100 + Percent) / 100; at least one point more (one less for sizes of 0 or
// below), at most MaxSize.
class TrvActionFontGrow : public TrvActionFontShrinkGrow {
    Q_OBJECT
public:
    explicit TrvActionFontGrow(QObject* owner);
    int MaxSize = 100;
    void ModifyTextStyle(TCustomZozaRizaEdit& editor, TFontInfo& style, int styleNo, int userData) override;
    // The grown size.
    int GrownSize(int size) const;
};
// The size times (100 - Percent) / 100; at least one point less, never below MinSize nor 1.
class TrvActionFontShrink : public TrvActionFontShrinkGrow {
    Q_OBJECT
public:
    explicit TrvActionFontShrink(QObject* owner);
    int MinSize = 1;
    void ModifyTextStyle(TCustomZozaRizaEdit& editor, TFontInfo& style, int styleNo, int userData) override;
    int ShrunkSize(int size) const;
};
// One point more, at most |MaxSize| (sizes of 0 or below are negated magnitudes).
class TrvActionFontGrowOnePoint : public TrvActionTextStyles {
    Q_OBJECT
public:
    explicit TrvActionFontGrowOnePoint(QObject* owner);
    int MaxSize = 100;
    void ModifyTextStyle(TCustomZozaRizaEdit& editor, TFontInfo& style, int styleNo, int userData) override;
    int GrownSize(int size) const;
};
// One point less, at least |MinSize|.
class TrvActionFontShrinkOnePoint : public TrvActionTextStyles {
    Q_OBJECT
public:
    explicit TrvActionFontShrinkOnePoint(QObject* owner);
    int MinSize = 1;
    void ModifyTextStyle(TCustomZozaRizaEdit& editor, TFontInfo& style, int styleNo, int userData) override;
    int ShrunkSize(int size) const;
};

// "&Font...": the font dialog fills from the current text style; its face, size, character set,
// colour and font styles are applied to every selected style. Without UserInterface the font
// the action holds is applied.
class TrvActionFonts : public TrvActionTextStyles {
    Q_OBJECT
public:
    explicit TrvActionFonts(QObject* owner);
    bool UserInterface = true;
    qv::TFont& Font() { return m_font; }
    void ModifyTextStyle(TCustomZozaRizaEdit& editor, TFontInfo& style, int styleNo, int userData) override;

protected:
    void ExecuteTarget(QWidget* target) override;

private:
    qv::TFont m_font;
};

// "&Font..." with the editor's own Font dialog: the sixteen character properties common to the
// selected text fill it; those the user leaves set are applied. Without UserInterface the
// values held are applied.
class TrvActionFontEx : public TrvActionFonts {
    Q_OBJECT
public:
    explicit TrvActionFontEx(QObject* owner);
    ~TrvActionFontEx() override;
    // The values to apply: those of Values whose bits are in ValidProperties (face, size,
    // character set, bold, italic, underline, strikeout, overline, all capitals, vertical shift,
    // colour, scale, spacing, sub/superscript, underline type and colour).
    TFontInfo& Values() { return *m_values; }
    TRVFontInfoProperties ValidProperties = 0;
    void ModifyTextStyle(TCustomZozaRizaEdit& editor, TFontInfo& style, int styleNo, int userData) override;

protected:
    void ExecuteTarget(QWidget* target) override;
    void ProcessItem(TCustomRVData* rvData, int itemNo, TCustomZozaRizaEdit* editor, void* data) override;
    bool CanContinueIteration(void* data) override;

private:
    std::unique_ptr<TFontInfo> m_values;
    int m_lastStyle = -1;
    bool m_gathered = false;
};

// ---- paragraph styles --------------------------------------------------------------------------

// The base of every action that changes paragraph styles of the selected paragraphs.
class TrvActionParaStyles : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionParaStyles(QObject* owner);

    // The conversion with ModifyParaStyle (see RVAApplyParaStyleConversion).
    void ApplyParaStyleConversion(TCustomZozaRizaEdit& editor, int userData);
    virtual void ModifyParaStyle(TCustomZozaRizaEdit& editor, TParaInfo& style, int styleNo, int userData) = 0;

protected:
    void ExecuteTarget(QWidget* target) override;
};

// The base of the paragraph actions checked by a test of the caret's paragraph style, or, while
// cells of a table are selected, of every visited paragraph.
class TrvActionCheckedParaStyle : public TrvActionParaStyles {
    Q_OBJECT
public:
    explicit TrvActionCheckedParaStyle(QObject* owner);
    // Enabled while actions are on and this one is not disabled; an exception disables it (the
    // checked state is then left as it was).
    void UpdateTarget(QWidget* target) override;

protected:
    virtual bool TestStyle(const TParaInfo& style) const = 0;
    // Whether the result of the visit over selected cells is inverted (word wrap).
    virtual bool InvertVisit() const { return false; }
    void ProcessItem(TCustomRVData* rvData, int itemNo, TCustomZozaRizaEdit* editor, void* data) override;
    bool CanContinueIteration(void* data) override;
};

// Checked while the paragraph wraps; executing a checked action stops wrapping.
class TrvActionWordWrap : public TrvActionCheckedParaStyle {
    Q_OBJECT
public:
    explicit TrvActionWordWrap(QObject* owner);
    void ModifyParaStyle(TCustomZozaRizaEdit& editor, TParaInfo& style, int styleNo, int userData) override;

protected:
    // The test is "does not wrap", inverted for the checked state.
    bool TestStyle(const TParaInfo& style) const override;
    bool InvertVisit() const override { return true; }
};

class TrvActionAlignment : public TrvActionCheckedParaStyle {
    Q_OBJECT
public:
    TrvActionAlignment(QObject* owner, TRVAlignment alignment);
    void ModifyParaStyle(TCustomZozaRizaEdit& editor, TParaInfo& style, int styleNo, int userData) override;

protected:
    bool TestStyle(const TParaInfo& style) const override;

private:
    TRVAlignment m_alignment;
};
class TrvActionAlignLeft : public TrvActionAlignment {
    Q_OBJECT
public:
    explicit TrvActionAlignLeft(QObject* owner);
};
class TrvActionAlignRight : public TrvActionAlignment {
    Q_OBJECT
public:
    explicit TrvActionAlignRight(QObject* owner);
};
class TrvActionAlignCenter : public TrvActionAlignment {
    Q_OBJECT
public:
    explicit TrvActionAlignCenter(QObject* owner);
};
class TrvActionAlignJustify : public TrvActionAlignment {
    Q_OBJECT
public:
    explicit TrvActionAlignJustify(QObject* owner);
};

// Sets the paragraph direction; a paragraph that changes direction swaps left and right
// alignment.
class TrvActionParaBiDi : public TrvActionCheckedParaStyle {
    Q_OBJECT
public:
    TrvActionParaBiDi(QObject* owner, TRVBiDiMode mode);
    void ModifyParaStyle(TCustomZozaRizaEdit& editor, TParaInfo& style, int styleNo, int userData) override;

protected:
    bool TestStyle(const TParaInfo& style) const override;

private:
    TRVBiDiMode m_mode;
};
class TrvActionParaLTR : public TrvActionParaBiDi {
    Q_OBJECT
public:
    explicit TrvActionParaLTR(QObject* owner);
};
class TrvActionParaRTL : public TrvActionParaBiDi {
    Q_OBJECT
public:
    explicit TrvActionParaRTL(QObject* owner);
};

// Line spacing in percent.
class TrvActionLineSpacing : public TrvActionCheckedParaStyle {
    Q_OBJECT
public:
    TrvActionLineSpacing(QObject* owner, int spacing);
    void ModifyParaStyle(TCustomZozaRizaEdit& editor, TParaInfo& style, int styleNo, int userData) override;

protected:
    bool TestStyle(const TParaInfo& style) const override;

private:
    int m_spacing;
};
class TrvActionLineSpacing100 : public TrvActionLineSpacing {
    Q_OBJECT
public:
    explicit TrvActionLineSpacing100(QObject* owner);
};
class TrvActionLineSpacing150 : public TrvActionLineSpacing {
    Q_OBJECT
public:
    explicit TrvActionLineSpacing150(QObject* owner);
};
class TrvActionLineSpacing200 : public TrvActionLineSpacing {
    Q_OBJECT
public:
    explicit TrvActionLineSpacing200(QObject* owner);
};

// Moves the indent on the paragraph's reading side (the right one for right-to-left paragraphs)
// by IndentStep pixels and list paragraphs by one level, as one undoable step.
class TrvActionIndent : public TrvActionParaStyles {
    Q_OBJECT
public:
    explicit TrvActionIndent(QObject* owner);
    int IndentStep = 24;

protected:
    void ExecuteTarget(QWidget* target) override;
    // The list level step (+1 or -1).
    virtual int LevelStep() const = 0;
    // Whether the paragraph's right indent is the one to move.
    static bool UsesRightIndent(TCustomZozaRizaEdit& editor, const TParaInfo& style);
};
// indent + IndentStep, at most IndentMax.
class TrvActionIndentInc : public TrvActionIndent {
    Q_OBJECT
public:
    explicit TrvActionIndentInc(QObject* owner);
    int IndentMax = 200;
    void ModifyParaStyle(TCustomZozaRizaEdit& editor, TParaInfo& style, int styleNo, int userData) override;

protected:
    int LevelStep() const override { return 1; }
};
// indent - IndentStep, at least 0, the first line kept inside the editor's margin and the text
// kept clear of the paragraph's border.
class TrvActionIndentDec : public TrvActionIndent {
    Q_OBJECT
public:
    explicit TrvActionIndentDec(QObject* owner);
    void ModifyParaStyle(TCustomZozaRizaEdit& editor, TParaInfo& style, int styleNo, int userData) override;

protected:
    int LevelStep() const override { return -1; }
};

// "&Paragraph...": the Paragraph dialog filled with the values common to the selected
// paragraphs; on OK the values the user left set are applied. Without UserInterface the values
// held are applied.
class TrvActionParagraph : public TrvActionParaStyles {
    Q_OBJECT
public:
    explicit TrvActionParagraph(QObject* owner);
    ~TrvActionParagraph() override;
    bool UserInterface = true;

    // The values to apply: those of Values whose bits are in ValidProperties (first, left and
    // right indent, space before and after, alignment, line spacing in percent, keep lines
    // together, keep with next, tabs). While the dialog is filled a bit means the value is
    // common to the selected paragraphs.
    TParaInfo& Values() { return *m_values; }
    TRVParaInfoProperties ValidProperties = 0;
    // Tab changes: with rvpiTabs, all tab stops or those at DeletedTabs are removed first, then
    // the tab stops of Values are added.
    bool DeleteAllTabs = false;
    TRVIntegerList& DeletedTabs() { return *m_deletedTabs; }

    void ModifyParaStyle(TCustomZozaRizaEdit& editor, TParaInfo& style, int styleNo, int userData) override;

protected:
    void ExecuteTarget(QWidget* target) override;
    void ProcessItem(TCustomRVData* rvData, int itemNo, TCustomZozaRizaEdit* editor, void* data) override;
    bool CanContinueIteration(void* data) override;

private:
    // Collects the values of a paragraph style into the common values.
    void Gather(const TParaInfo& style);

    std::unique_ptr<TParaInfo> m_values;
    std::unique_ptr<TRVIntegerList> m_deletedTabs;
    int m_lastStyle = -1;
    bool m_gathered = false;
};

// "Paragraph &Borders and Background...": the border and background dialog filled with the
// values common to the selected paragraphs; those the user leaves set are applied, and the
// indents and spaces make room for the border and the background. Without UserInterface the
// values held are applied.
class TrvActionParaBorder : public TrvActionParaStyles {
    Q_OBJECT
public:
    explicit TrvActionParaBorder(QObject* owner);
    ~TrvActionParaBorder() override;
    bool UserInterface = true;
    TRVBorder& Border() { return *m_border; }
    TRVBackgroundRect& Background() { return *m_background; }
    // The border and background values to apply (rvpiBorder_... and rvpiBackground_... bits).
    TRVParaInfoProperties ValidProperties = 0;
    void ModifyParaStyle(TCustomZozaRizaEdit& editor, TParaInfo& style, int styleNo, int userData) override;

protected:
    void ExecuteTarget(QWidget* target) override;
    void ProcessItem(TCustomRVData* rvData, int itemNo, TCustomZozaRizaEdit* editor, void* data) override;
    bool CanContinueIteration(void* data) override;

private:
    std::unique_ptr<TRVBorder> m_border;
    std::unique_ptr<TRVBackgroundRect> m_background;
    int m_lastStyle = -1;
    bool m_gathered = false;
};
