// The editor's actions: their two base classes, how an action finds its editor, enables itself,
// takes its caption from the message table and visits the selected items; the routines the
// commands share; the unit-wide settings with the control panel that publishes them, the
// application events, and the printed page header and footer. Split over
// ZozaRizaActions_Framework.cpp (the classes and the visit), ZozaRizaActions_Routines.cpp
// (shared routines and samples) and ZozaRizaActions.cpp (settings, panel, events, header and
// footer). The command families have a header and source of their own beside this one:
// ZozaRizaActions_Files (new, open, save, export), _Edit (clipboard, undo, character case),
// _Print, _Search, _Insert, _Styles (text and paragraph styles), _Document, _Tables, _Hyperlink,
// _Colors and _Lists.
#pragma once

#include "platform/Actions.h"
#include "platform/Graphics.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

class TCustomRVData;
class TCustomRVInfo;
class TCustomRVItemInfo;
class TCustomZozaRiza;
class TCustomZozaRizaEdit;
class TRVPrint;
class TRVStyle;
class TRVTableItemInfo;
class QWidget;
namespace qv {
class Canvas;
class TColorDialog;
}

// ---- enumerations ------------------------------------------------------------------------------

// Where Find and Replace start and whether they wrap.
enum TRVASearchScope : std::uint8_t { rvssFromCursor, rvssAskUser, rvssGlobal };
// The formats of export; the formats of saving are ffeRVF .. ffeCustom (TrvFileSaveFilter).
enum TrvFileExportFilter : std::uint8_t {
    ffeRVF, ffeRTF, ffeTextANSI, ffeTextUnicode, ffeCustom, ffeHTMLCSS, ffeHTML, ffeOfficeConverters
};
using TrvFileSaveFilter = TrvFileExportFilter;
// The file operation a custom format handler is asked for.
enum TRVAFileOperation : std::uint8_t { rvafoOpen, rvafoSave, rvafoExport, rvafoInsert };
// The alignment of a printed header or footer.
enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

// ---- the action classes ------------------------------------------------------------------------

// The base of every editor command: a message id for its caption and hint, and a switch that
// keeps it disabled.
class TrvCustomAction : public qv::TAction {
    Q_OBJECT
public:
    explicit TrvCustomAction(QObject* owner);

    // The caption's message id (the hint is the next one); 0 for none. Each command class sets
    // its own in its constructor.
    std::uint16_t MessageID = 0;
    // A disabled action is never enabled, whatever its target.
    bool Disabled = false;

    // Caption := the text of MessageID and Hint := the text of MessageID + 1 from the active
    // message table, decoded in its code page; nothing with id 0.
    virtual void ApplyMessageCaption();
};

// An editor command that works on an editor: its own Control, else the control panel's
// DefaultControl, else the focused control, climbing out of table cell editors.
class TrvAction : public TrvCustomAction {
    Q_OBJECT
public:
    explicit TrvAction(QObject* owner);

    // The editor the action works on; none by default. Forgotten when the editor is destroyed.
    TCustomZozaRizaEdit* Control() const;
    void SetControl(TCustomZozaRizaEdit* editor);

    // True when the candidate (Control, else DefaultControl, else target) is an editor; with
    // Control or DefaultControl set every target is handled.
    bool HandlesTarget(QWidget* target) override;
    // Enabled := ActionsEnabled and not Disabled.
    void UpdateTarget(QWidget* target) override;

    // The editor to work on: the candidate as HandlesTarget chooses it, out of in-place cell
    // editors (repeatedly, for tables nested in cells) to the editor that shows the table.
    // nullptr without a candidate; raises qv::EInvalidCast "Invalid class typecast" when the
    // candidate is no editor.
    virtual TCustomZozaRizaEdit* ResolveTargetEditor(QWidget* target);
    // Called for each item a visit reaches; nothing here.
    virtual void ProcessItem(TCustomRVData* rvData, int itemNo, TCustomZozaRizaEdit* editor, void* data);
    // Asked before each item and after each cell; false stops the visit. True here.
    virtual bool CanContinueIteration(void* data);

    // Visits items of rvData from startItemNo to endItemNo (none when end < start), each after
    // the items of its sub-documents (cells), calling ProcessItem. When rvData has a partially
    // selected table, its selected cells are visited instead, from the first cell of the
    // selection in the table's cell order, and the range is ignored; the table itself is not
    // passed on. data is handed to ProcessItem and CanContinueIteration unchanged. Raises
    // EZozaRizaError "Documents are nested too deeply" beyond the nesting limit.
    void ForEachSelectedItem(TCustomRVData* rvData, TCustomZozaRizaEdit* editor, int startItemNo, int endItemNo,
        void* data);

private:
    // The candidate before the climb; nullptr when there is none.
    QWidget* Candidate(QWidget* target) const;
    void VisitItems(TCustomRVData* rvData, TCustomZozaRizaEdit* editor, int startItemNo, int endItemNo, void* data,
        int depth);

    QPointer<TCustomZozaRizaEdit> m_control;
};

// ---- shared routines ---------------------------------------------------------------------------

// The name shown for a colour: "Transparent" (245) for clNone; "Auto" (246) for the window,
// window text and button face colours; the active name of the first of the 40 standard colours
// equal to it; else "RGB(r,g,b)" of the colour resolved to RGB.
QString ColorDisplayName(qv::TColor color);
// An item of a line-width list: the rectangle in the window colour and a solid horizontal line
// of the colour, width + 1 pixels wide, through its vertical middle from 3 pixels left of the
// rectangle to 3 pixels right of it, clipped to the rectangle; a selected item gets a 2-pixel
// inside frame in the highlight colour. The canvas's clip is restored afterwards.
void DrawLineSample(qv::Canvas& canvas, const qv::TRect& rect, int width, qv::TColor color, bool selected);
// An item of a border-width list: the rectangle in the window colour (with the frame of a
// selected item), then, 4 pixels inside it, count + 1 nested one-pixel rectangles with the left
// and top edges in topLeftColor and the right and bottom edges in bottomRightColor; stops when
// nothing is left of the rectangle.
void DrawBorderSample(
    qv::Canvas& canvas, qv::TRect rect, int count, qv::TColor topLeftColor, qv::TColor bottomRightColor, bool selected);
// The first object owned by owner (in the owner's order) of the class or a subclass; nullptr
// when none (or no owner).
QObject* FindComponentOfClass(const QObject* owner, const QMetaObject& componentClass);
template <class T>
T* FindComponentOfClass(const QObject* owner)
{
    return static_cast<T*>(FindComponentOfClass(owner, T::staticMetaObject));
}
// The conversion events of the text (paragraph) styles of the editor and of the in-place
// editors open inside it, down the chain, all get the handler.
using TRVStyleConversionEvent = std::function<void(TCustomZozaRizaEdit& sender, int styleNo, int userData,
    bool appliedToText, int& newStyleNo)>;
void SetStyleConversionHandler(TCustomZozaRizaEdit& editor, const TRVStyleConversionEvent& handler);
void SetParaStyleConversionHandler(TCustomZozaRizaEdit& editor, const TRVStyleConversionEvent& handler);
// Asks for a whole number with the Integer dialog; true with value set when the user confirmed
// with OK, false with value unchanged otherwise.
bool InputInteger(const QString& caption, const QString& prompt, int& value);
// Whether a cell inside the table's selected rectangle (the edited cell when nothing is
// selected) spans more than one row (column); false without a selection.
bool SelectionHasRowSpan(TRVTableItemInfo& table);
bool SelectionHasColSpan(TRVTableItemInfo& table);
// The number of occurrences of ch in text.
int CountChar(QChar ch, const QString& text);
// The first and last item of the selection, or of the caret, in the viewer's top-level
// document, start first. A selection that starts at the end of an item leaves that item out,
// one that ends at the start of an item leaves that one out; an empty selection gives the
// caret's item twice. -1, -1 for a viewer with nothing selected.
void GetSelectedItemRange(TCustomZozaRiza& viewer, int& startItemNo, int& endItemNo);
// The item when GetSelectedItemRange gives one item; nullptr otherwise.
TCustomRVItemInfo* GetSingleSelectedItem(TCustomZozaRiza& viewer);
// True, with color set, when every selected cell of the table (a cell that merged cells
// cover is not one) has the same background colour; false when they differ or none is selected.
bool GetSelectedCellsColor(TRVTableItemInfo& table, qv::TColor& color);
// Sets the background colour of every selected cell and of the cell edited in place, row by
// row, as one undoable step of the editor whose document holds the table (kind 13, modify
// item), then reports the change. Raises EZozaRizaError when the table is not an item of that
// document.
void SetSelectedCellsColor(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, qv::TColor color);
// Invalidates every viewer among the widget and its descendants, children first.
void InvalidateZozaRizas(QWidget* control);
// The same for every top-level window.
void InvalidateAllZozaRizas();
// The text of a message of the active table as widgets show it (decoded in the table's code
// page); the empty text for an id outside the table.
QString MessageTextQ(std::uint32_t id);
// Repaints the active window at once, so that the area a closed file dialog covered is redrawn
// before a long load or save; nothing without an active window.
void RepaintActiveForm();
// The caption without "&" and, when longer than 2 characters, without a trailing "...".
QString DialogTitleFromCaption(const QString& caption);

// ---- the unit-wide settings (published by TRVAControlPanel) ------------------------------------

// A print component reference that becomes none when the component is destroyed.
class TRVPrintLink {
public:
    TRVPrintLink& operator=(TRVPrint* print);
    TRVPrint* Get() const { return m_control ? m_print : nullptr; }
    operator TRVPrint*() const { return Get(); }

private:
    TRVPrint* m_print = nullptr;
    // The component's printing control, destroyed with it.
    QPointer<QWidget> m_control;
};

extern bool RVA_ActionsEnabled;                             // true
extern QPointer<TCustomZozaRizaEdit> RVA_DefaultControl;    // none
extern QPointer<qv::TColorDialog> RVA_ColorDialog;          // none: a temporary one is made
extern TRVPrintLink RVA_RVPrint;                            // none
extern std::string RVA_DialogFontName;                      // "MS Sans Serif"
extern bool RVA_UseXPThemes;                                // true
extern bool RVA_AutoDeleteUnusedStyles;                     // true
extern qv::TPenStyle RVA_TableGridStyle;                    // psDot
extern std::string RVA_RVFFilter;                           // "ZozaRiza Files (*.rvf)|*.rvf"
extern std::string RVA_DefaultExt;                          // "rvf"
extern std::string RVA_RVFormatTitle;                       // "ZozaRiza Format"
extern std::string RVA_DefaultFileName;                     // "Untitled.rvf"
extern TrvFileSaveFilter RVA_DefaultFileFormat;             // ffeRVF
extern int RVA_DefaultCustomFilterIndex;                    // 1
extern int RVA_DefaultMargin;                               // 5
extern qv::TColor RVA_DefaultColor;                         // clWindow
extern bool RVA_ShowSoftPageBreaks;                         // true
extern bool RVA_RVFLocalizable;                             // true
extern bool RVA_XMLLocalizable;                             // true
extern bool RVA_UseHelpFiles;                               // true
extern bool RVA_AddColorNameToHints;                        // true
extern TRVASearchScope RVA_SearchScope;                     // rvssAskUser
// The number of the first printed page (1 at start).
extern int FirstPageNumber;

// Stores the grid style and puts it into the tables' grid pen style unless the grid is hidden
// (psClear) now.
void SetRVATableGridStyle(qv::TPenStyle style);

// ---- application events ------------------------------------------------------------------------

using TRVAddStyleEvent = std::function<void(TrvAction* sender, TCustomRVInfo* styleInfo)>;
using TRVStyleNeededEvent = std::function<void(TrvAction* sender, TRVStyle* rvStyle, TCustomRVInfo* styleInfo,
    int& styleNo)>;
using TRVAEditEvent = std::function<void(TrvAction* sender, TCustomZozaRizaEdit* edit)>;
using TRVCustomFileOperationEvent = std::function<void(TrvAction* sender, TCustomZozaRizaEdit* edit,
    const std::string& fileName, TRVAFileOperation operation, TrvFileSaveFilter& saveFormat, int& customFilterIndex,
    bool& success)>;
using TRVADownloadEvent = std::function<void(TrvAction* sender, const std::string& source)>;

// The application's handlers of the actions' events; one object for the program (RVAEvents()).
class TRVAEvents {
public:
    TRVAddStyleEvent OnAddStyle;
    TRVStyleNeededEvent OnStyleNeeded;
    TRVAEditEvent OnMarginsChanged;
    TRVCustomFileOperationEvent OnCustomFileOperation;
    // Nothing raises it.
    TRVADownloadEvent OnDownload;
    TRVAEditEvent OnBackgroundChange;
};
TRVAEvents& RVAEvents();

// Raise the events when a handler is assigned.
void DoAddStyle(TrvAction* sender, TCustomRVInfo* styleInfo);
void DoMarginsChanged(TrvAction* sender, TCustomZozaRizaEdit* edit);
void DoBackgroundChange(TrvAction* sender, TCustomZozaRizaEdit* edit);
// The style number the handler leaves, starting from -1; -1 without a handler.
int DoStyleNeeded(TrvAction* sender, TRVStyle* rvStyle, TCustomRVInfo* styleInfo);
// Asks the handler to perform a file operation in a custom format: the result is its Success;
// false without a handler. Only a successful open hands the handler's format and custom index
// back to the caller. A handler's exception fails the operation; its text is logged.
bool DoCustomFileOperation(TrvAction* sender, TCustomZozaRizaEdit* edit, const std::string& fileName,
    TRVAFileOperation operation, TrvFileSaveFilter& saveFormat, int& customFilterIndex);

// ---- the printed header and footer -------------------------------------------------------------

// The settings of the printed page header or footer.
class THFInfo {
public:
    THFInfo();
    // With the page codes of printing ("&p" the page number and so on).
    QString Text;
    qv::TFont Font; // "Arial", 10 points
    TAlignment Alignment = taCenter;
    bool PrintOnFirstPage = true;
};
// The header (above the text), made on first use with the Text "- &p -"; the same object for
// the rest of the run.
THFInfo& GetHeaderInfo();
// The footer (below the text), made on first use with an empty Text.
THFInfo& GetFooterInfo();

// Applies the message captions (ApplyMessageCaption) to every action the owner owns, in the
// owner's order.
void ApplyCaptionsToActions(QObject* owner);

// ---- the control panel -------------------------------------------------------------------------

// A component that publishes the unit-wide settings: every property reads and writes the
// unit-wide value, so all panels share them and the last one set wins.
class TRVAControlPanel : public QObject {
    Q_OBJECT
public:
    explicit TRVAControlPanel(QObject* owner = nullptr);
    // Sets DefaultControl, ColorDialog and RVPrint to none.
    ~TRVAControlPanel() override;

    // After the form's values were set: the tables' grid pen style becomes TableGridStyle.
    void Loaded();

    bool ActionsEnabled() const { return RVA_ActionsEnabled; }
    void SetActionsEnabled(bool value) { RVA_ActionsEnabled = value; }
    TCustomZozaRizaEdit* DefaultControl() const;
    void SetDefaultControl(TCustomZozaRizaEdit* value);
    qv::TColorDialog* ColorDialog() const;
    void SetColorDialog(qv::TColorDialog* value);
    TRVPrint* RVPrint() const { return RVA_RVPrint.Get(); }
    void SetRVPrint(TRVPrint* value) { RVA_RVPrint = value; }
    std::string DialogFontName() const { return RVA_DialogFontName; }
    void SetDialogFontName(const std::string& value) { RVA_DialogFontName = value; }
    bool UseXPThemes() const { return RVA_UseXPThemes; }
    void SetUseXPThemes(bool value) { RVA_UseXPThemes = value; }
    bool AutoDeleteUnusedStyles() const { return RVA_AutoDeleteUnusedStyles; }
    void SetAutoDeleteUnusedStyles(bool value) { RVA_AutoDeleteUnusedStyles = value; }
    qv::TPenStyle TableGridStyle() const { return RVA_TableGridStyle; }
    void SetTableGridStyle(qv::TPenStyle value) { SetRVATableGridStyle(value); }
    std::string RVFFilter() const { return RVA_RVFFilter; }
    void SetRVFFilter(const std::string& value) { RVA_RVFFilter = value; }
    std::string DefaultExt() const { return RVA_DefaultExt; }
    void SetDefaultExt(const std::string& value) { RVA_DefaultExt = value; }
    std::string RVFormatTitle() const { return RVA_RVFormatTitle; }
    void SetRVFormatTitle(const std::string& value) { RVA_RVFormatTitle = value; }
    std::string DefaultFileName() const { return RVA_DefaultFileName; }
    void SetDefaultFileName(const std::string& value) { RVA_DefaultFileName = value; }
    TrvFileSaveFilter DefaultFileFormat() const { return RVA_DefaultFileFormat; }
    void SetDefaultFileFormat(TrvFileSaveFilter value) { RVA_DefaultFileFormat = value; }
    int DefaultCustomFilterIndex() const { return RVA_DefaultCustomFilterIndex; }
    void SetDefaultCustomFilterIndex(int value) { RVA_DefaultCustomFilterIndex = value; }
    int DefaultMargin() const { return RVA_DefaultMargin; }
    void SetDefaultMargin(int value) { RVA_DefaultMargin = value; }
    qv::TColor DefaultColor() const { return RVA_DefaultColor; }
    void SetDefaultColor(qv::TColor value) { RVA_DefaultColor = value; }
    bool ShowSoftPageBreaks() const { return RVA_ShowSoftPageBreaks; }
    void SetShowSoftPageBreaks(bool value) { RVA_ShowSoftPageBreaks = value; }
    bool RVFLocalizable() const { return RVA_RVFLocalizable; }
    void SetRVFLocalizable(bool value) { RVA_RVFLocalizable = value; }
    bool XMLLocalizable() const { return RVA_XMLLocalizable; }
    void SetXMLLocalizable(bool value) { RVA_XMLLocalizable = value; }
    bool UseHelpFiles() const { return RVA_UseHelpFiles; }
    void SetUseHelpFiles(bool value) { RVA_UseHelpFiles = value; }
    bool AddColorNameToHints() const { return RVA_AddColorNameToHints; }
    void SetAddColorNameToHints(bool value) { RVA_AddColorNameToHints = value; }
    TRVASearchScope SearchScope() const { return RVA_SearchScope; }
    void SetSearchScope(TRVASearchScope value) { RVA_SearchScope = value; }
    // The active language's name; setting activates the language (raises "Invalid language: "
    // and the name for one that is not registered, changing nothing).
    std::string Language() const;
    void SetLanguage(const std::string& value);

    // The six events of RVAEvents().
    TRVStyleNeededEvent OnStyleNeeded() const { return RVAEvents().OnStyleNeeded; }
    void SetOnStyleNeeded(TRVStyleNeededEvent handler) { RVAEvents().OnStyleNeeded = std::move(handler); }
    TRVAddStyleEvent OnAddStyle() const { return RVAEvents().OnAddStyle; }
    void SetOnAddStyle(TRVAddStyleEvent handler) { RVAEvents().OnAddStyle = std::move(handler); }
    TRVAEditEvent OnMarginsChanged() const { return RVAEvents().OnMarginsChanged; }
    void SetOnMarginsChanged(TRVAEditEvent handler) { RVAEvents().OnMarginsChanged = std::move(handler); }
    TRVCustomFileOperationEvent OnCustomFileOperation() const { return RVAEvents().OnCustomFileOperation; }
    void SetOnCustomFileOperation(TRVCustomFileOperationEvent handler)
    {
        RVAEvents().OnCustomFileOperation = std::move(handler);
    }
    TRVADownloadEvent OnDownload() const { return RVAEvents().OnDownload; }
    void SetOnDownload(TRVADownloadEvent handler) { RVAEvents().OnDownload = std::move(handler); }
    TRVAEditEvent OnBackgroundChange() const { return RVAEvents().OnBackgroundChange; }
    void SetOnBackgroundChange(TRVAEditEvent handler) { RVAEvents().OnBackgroundChange = std::move(handler); }
};
#include "ZozaRizaActions_Lists.h"
