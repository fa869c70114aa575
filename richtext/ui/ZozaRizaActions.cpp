// The unit-wide settings of the actions with their start values, the control panel that
// publishes them, the application events and the printed page header and footer.
#include "richtext/ui/ZozaRizaActions.h"

#include "platform/Dialogs.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/layout/PtblRV.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/RVALocalize.h"

#include <QtGlobal>

#include <exception>
#include <memory>

// Holds the one set of settings, event handlers and header and footer data that the whole program
// shares. Control panels keep no copies: their accessors go straight to these variables and to the
// object from RVAEvents(), so a change through one panel shows in the others. The Do... functions
// look up the handler at the time of the call and fall back to a neutral result when none is
// assigned.
bool RVA_ActionsEnabled = true;
QPointer<TCustomZozaRizaEdit> RVA_DefaultControl;
QPointer<qv::TColorDialog> RVA_ColorDialog;
TRVPrintLink RVA_RVPrint;
std::string RVA_DialogFontName = "MS Sans Serif";
bool RVA_UseXPThemes = true;
bool RVA_AutoDeleteUnusedStyles = true;
qv::TPenStyle RVA_TableGridStyle = qv::psDot;
std::string RVA_RVFFilter = "ZozaRiza Files (*.rvf)|*.rvf";
std::string RVA_DefaultExt = "rvf";
std::string RVA_RVFormatTitle = "ZozaRiza Format";
// Built once at start-up from the extension, so it must stay below RVA_DefaultExt; changing the
// extension later does not change this name.
std::string RVA_DefaultFileName = "Untitled." + RVA_DefaultExt;
TrvFileSaveFilter RVA_DefaultFileFormat = ffeRVF;
int RVA_DefaultCustomFilterIndex = 1;
int RVA_DefaultMargin = 5;
qv::TColor RVA_DefaultColor = qv::clWindow;
bool RVA_ShowSoftPageBreaks = true;
bool RVA_RVFLocalizable = true;
bool RVA_XMLLocalizable = true;
bool RVA_UseHelpFiles = true;
bool RVA_AddColorNameToHints = true;
TRVASearchScope RVA_SearchScope = rvssAskUser;
int FirstPageNumber = 1;

// m_print is a plain pointer that does not notice the component's destruction. Get() therefore
// trusts it only while m_control is still set, and the two must be assigned together.
TRVPrintLink& TRVPrintLink::operator=(TRVPrint* print)
{
    m_print = print;
    m_control = print ? &print->PrintableRV() : nullptr;
    return *this;
}

// Passing psClear hides a visible grid; later calls then only store their style, because the pen
// style is already psClear.
void SetRVATableGridStyle(qv::TPenStyle style)
{
    RVA_TableGridStyle = style;
    // A hidden grid stays hidden; the grid command shows it in the new style.
    if (TableGridPenStyle != qv::psClear)
        TableGridPenStyle = style;
}

// ---- events ------------------------------------------------------------------------------------

TRVAEvents& RVAEvents()
{
    static TRVAEvents events;
    return events;
}

void DoAddStyle(TrvAction* sender, TCustomRVInfo* styleInfo)
{
    if (const TRVAddStyleEvent& handler = RVAEvents().OnAddStyle)
        handler(sender, styleInfo);
}

void DoMarginsChanged(TrvAction* sender, TCustomZozaRizaEdit* edit)
{
    if (const TRVAEditEvent& handler = RVAEvents().OnMarginsChanged)
        handler(sender, edit);
}

void DoBackgroundChange(TrvAction* sender, TCustomZozaRizaEdit* edit)
{
    if (const TRVAEditEvent& handler = RVAEvents().OnBackgroundChange)
        handler(sender, edit);
}

int DoStyleNeeded(TrvAction* sender, TRVStyle* rvStyle, TCustomRVInfo* styleInfo)
{
    // -1 is also the result when a handler runs but leaves styleNo alone.
    int styleNo = -1;
    if (const TRVStyleNeededEvent& handler = RVAEvents().OnStyleNeeded)
        handler(sender, rvStyle, styleInfo, styleNo);
    return styleNo;
}

bool DoCustomFileOperation(TrvAction* sender, TCustomZozaRizaEdit* edit, const std::string& fileName,
    TRVAFileOperation operation, TrvFileSaveFilter& saveFormat, int& customFilterIndex)
{
    const TRVCustomFileOperationEvent& handler = RVAEvents().OnCustomFileOperation;
    if (!handler)
        return false;
    // The handler works on copies, so whatever it writes before failing or throwing never reaches
    // the caller's format and index.
    TrvFileSaveFilter format = saveFormat;
    int filterIndex = customFilterIndex;
    bool success = false;
    // The callers report a failed operation with their own message; the handler's reason is
    // kept in the log.
    try {
        handler(sender, edit, fileName, operation, format, filterIndex, success);
    } catch (const std::exception& e) {
        qWarning("The custom file operation on \"%s\" failed: %s", fileName.c_str(), e.what());
        return false;
    } catch (...) {
        qWarning("The custom file operation on \"%s\" failed", fileName.c_str());
        return false;
    }
    // For saving, exporting and inserting, the caller's format and index stay as they were even
    // after a success.
    if (success && operation == rvafoOpen) {
        saveFormat = format;
        customFilterIndex = filterIndex;
    }
    return success;
}

// ---- header and footer -------------------------------------------------------------------------

THFInfo::THFInfo()
{
    Font.Name = "Arial";
    Font.SetSize(10);
}

THFInfo& GetHeaderInfo()
{
    static std::unique_ptr<THFInfo> header;
    // The default text is given only at creation, so a text changed or emptied later is not put
    // back by the next call.
    if (!header) {
        header = std::make_unique<THFInfo>();
        header->Text = QStringLiteral("- &p -");
    }
    return *header;
}

THFInfo& GetFooterInfo()
{
    static std::unique_ptr<THFInfo> footer;
    if (!footer)
        footer = std::make_unique<THFInfo>();
    return *footer;
}

// ---- TRVAControlPanel --------------------------------------------------------------------------

TRVAControlPanel::TRVAControlPanel(QObject* owner)
    : QObject(owner)
{
}

TRVAControlPanel::~TRVAControlPanel()
{
    // These three references are shared, so destroying any panel clears them for the remaining
    // panels too. The other settings and the event handlers stay in place.
    RVA_DefaultControl = nullptr;
    RVA_ColorDialog = nullptr;
    RVA_RVPrint = nullptr;
}

void TRVAControlPanel::Loaded()
{
    // Unlike SetRVATableGridStyle, this assigns without testing for psClear, so a hidden grid also
    // takes on the stored style.
    TableGridPenStyle = RVA_TableGridStyle;
}

// The QPointer yields nullptr once the editor has been destroyed, so callers must expect none even
// after a control was set.
TCustomZozaRizaEdit* TRVAControlPanel::DefaultControl() const { return RVA_DefaultControl; }

void TRVAControlPanel::SetDefaultControl(TCustomZozaRizaEdit* value) { RVA_DefaultControl = value; }

qv::TColorDialog* TRVAControlPanel::ColorDialog() const { return RVA_ColorDialog; }

void TRVAControlPanel::SetColorDialog(qv::TColorDialog* value) { RVA_ColorDialog = value; }

// The language is not stored in this unit; reading and setting both go to the active message
// language.
std::string TRVAControlPanel::Language() const { return ActiveLanguageName(); }

void TRVAControlPanel::SetLanguage(const std::string& value) { ActivateMessageLanguage(value); }
