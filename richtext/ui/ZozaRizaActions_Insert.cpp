// The insert actions.
#include "richtext/ui/ZozaRizaActions_Insert.h"

#include "platform/Dialogs.h"
#include "richtext/core/RVPictureFile.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/io/RVOfficeCnv.h"
#include "richtext/layout/CRVFData.h"
#include "richtext/ui/InsSymbolRVFrm.h"
#include "richtext/ui/ZozaRizaActions_Styles.h"

#include <QApplication>

// Shared by the insert actions here. They need an editor and, in its innermost open cell editor,
// no selected cells, since an insertion needs a single place.
void RVAUpdateInsertAction(TrvAction& action, QWidget* target)
{
    if (!RVA_ActionsEnabled || action.Disabled) {
        action.SetEnabled(false);
        return;
    }
    try {
        TCustomZozaRizaEdit* editor = action.ResolveTargetEditor(target);
        TCustomZozaRizaEdit* inner = editor ? editor->GetInnermostEditor() : nullptr;
        // Looks at the innermost editor because that is where the caret is while a table cell is
        // being edited.
        action.SetEnabled(inner && !inner->RVData().PartialSelectedItem);
    } catch (const std::exception&) {
        action.SetEnabled(false);
    }
}

// ---- file --------------------------------------------------------------------------------------

TrvActionInsertFile::TrvActionInsertFile(QObject* owner)
    : TrvActionCustomFileIO(owner)
{
    MessageID = 56;
}

void TrvActionInsertFile::UpdateTarget(QWidget* target) { RVAUpdateInsertAction(*this, target); }

// Asks for a file, works out the format from the chosen filter entry and hands both to InsertFile.
// The filter entry is remembered once a file is chosen, even if the insertion then fails.
void TrvActionInsertFile::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    // Created only when the filter offers office formats and null otherwise. It has to live until
    // InsertFile is done, because the chosen entry refers to its converters.
    std::unique_ptr<TRVOfficeConverter> converter;
    if (Filter & RVAFormatBit(ffiOfficeConverters)) {
        converter = std::make_unique<TRVOfficeConverter>();
        converter->ExtensionsInFilter = true;
    }
    std::vector<int> indexList;
    qv::FileDialogOptions options;
    // Fills indexList along with the filter text; the list is needed below to turn the chosen
    // entry back into a format.
    options.filter = BuildImportFilter(Filter, indexList, CustomFilter, converter.get());
    options.defaultExt = RVA_DefaultExt;
    options.title = DialogTitle.empty() ? DialogTitleFromCaption(MessageTextQ(56)).toStdString() : DialogTitle;
    options.filterIndex = m_filterIndex;
    options.fileName = m_fileName;
    // A remembered file name already leads to its folder, so the initial folder is used only
    // without one.
    if (m_fileName.empty())
        options.initialDir = InitialDir;
    // The dialog writes its choice here and not into the member, so cancelling keeps the earlier
    // filter entry.
    int chosen = m_filterIndex;
    options.chosenFilterIndex = &chosen;
    std::optional<std::string> fileName = qv::PromptForFileName(qv::FileDialogKind::Open, options);
    if (!fileName)
        return;
    RepaintActiveForm();
    m_filterIndex = chosen;
    TrvFileImportFilter format = ffiRVF;
    int customFilterIndex = 0;
    // The dialog counts filter entries from 1 and the list from 0, so entry 1 is looked up at
    // index 0.
    DecodeImportFilterIndex(indexList, chosen - 1, format, customFilterIndex);
    // A file that failed is not offered again as the default name, and a successful one only when
    // AutoUpdateFileName is on.
    if (InsertFile(*editor, *fileName, format, customFilterIndex, converter.get()) && AutoUpdateFileName)
        m_fileName = *fileName;
}

// Settles the real format first, then inserts, then reports a failure to the user. Exceptions from
// the insertion end up as false, like an ordinary failure, so callers need only the result.
bool TrvActionInsertFile::InsertFile(TCustomZozaRizaEdit& editor, const std::string& fileName,
    TrvFileImportFilter format, int customFilterIndex, TRVOfficeConverter* converter)
{
    bool inserted = false;
    {
        // The inner block ends before any message is shown, so the wait cursor is gone by the time
        // the user has to answer.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        struct RestoreCursor {
            ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
        } restoreCursor;
        TRVImportPictureScope pictures(editor);
        // A document file or an RTF file goes in as what it is, never as its bytes in text.
        if (format == ffiTextAuto || format == ffiTextANSI || format == ffiTextUnicode || format == ffiRTF)
            format = DocumentFormatOfFile(fileName).value_or(format);
        // Under automatic detection a file that is valid UTF-8 beyond ASCII is read as UTF-8.
        std::optional<std::u16string> utf8Text;
        // Runs after the check for document files, so it sees only what is still to be detected.
        // Kind 1 is read as UTF-16 text; the other kinds count as ANSI and may still turn out to
        // be UTF-8.
        if (format == ffiTextAuto) {
            format = DetectTextFileKind(fileName) == 1 ? ffiTextUnicode : ffiTextANSI;
            if (format == ffiTextANSI)
                utf8Text = ReadUtf8TextFile(fileName);
        }
        try {
            switch (format) {
            case ffiRVF:
                inserted = editor.InsertRVFFromFile(fileName);
                break;
            case ffiRTF:
                inserted = editor.InsertRTFFromFile(fileName);
                break;
            case ffiTextANSI:
                // Set only under automatic detection. When the user picks the ANSI entry the file
                // is read as ANSI even if it would be valid UTF-8.
                if (utf8Text) {
                    editor.InsertTextW(*utf8Text);
                    inserted = true;
                    break;
                }
                inserted = editor.InsertTextFromFile(fileName);
                break;
            case ffiTextUnicode:
                inserted = editor.InsertTextFromFileW(fileName);
                break;
            case ffiCustom: {
                TrvFileSaveFilter customFormat = ffeCustom;
                inserted = DoCustomFileOperation(this, &editor, fileName, rvafoInsert, customFormat, customFilterIndex);
                break;
            }
            case ffiOfficeConverters:
                // The converter turns the file into RTF in its own stream, which is then inserted
                // like any RTF. For this format customFilterIndex selects the converter. The
                // stream has to be rewound, or reading would start where the writing ended.
                if (converter && converter->ImportFileToRTF(fileName, customFilterIndex)) {
                    converter->Stream.SetPosition(0);
                    inserted = editor.InsertRTFFromStream(converter->Stream);
                }
                break;
            // A format without a case leaves the result false and so leads to the error message.
            default:
                break;
            }
        } catch (const std::exception&) {
            inserted = false;
        }
    }
    if (!inserted) {
        // A partly read file is shown as it now stands in the document. The format puts the
        // caret at the document's start, which gives the current styles too: those of the place
        // it left would style what is typed there next. (A cell editor left open keeps its own.)
        if (!editor.InplaceEditEditor())
            editor.EditData().StateFlags |= rvstTakeCurStylesFromCaret;
        editor.Format();
        qv::MessageBox(MessageTextQ(227).toStdString(), MessageTextQ(226).toStdString(), qv::MsgDlgType::Error,
            qv::mbOK);
    }
    return inserted;
}

// ---- picture -----------------------------------------------------------------------------------

TrvActionInsertPicture::TrvActionInsertPicture(QObject* owner)
    : TrvActionCustomIO(owner)
{
    MessageID = 58;
}

void TrvActionInsertPicture::UpdateTarget(QWidget* target) { RVAUpdateInsertAction(*this, target); }

// The picture goes into the innermost open editor, so that a cell being edited receives it.
void TrvActionInsertPicture::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    qv::FileDialogOptions options;
    options.filter = Filter.empty() ? qv::GraphicFileFilter() : Filter;
    options.title = DialogTitle.empty() ? DialogTitleFromCaption(MessageTextQ(58)).toStdString() : DialogTitle;
    options.defaultExt = DefaultExt;
    options.filterIndex = m_filterIndex;
    options.fileName = m_fileName;
    if (m_fileName.empty())
        options.initialDir = InitialDir;
    // Separate from the member so that a cancelled dialog leaves the remembered entry unchanged.
    int chosen = m_filterIndex;
    options.chosenFilterIndex = &chosen;
    std::optional<std::string> fileName = qv::PromptForFileName(qv::FileDialogKind::OpenPicture, options);
    if (!fileName)
        return;
    m_filterIndex = chosen;
    RepaintActiveForm();
    InsertPictureFile(*editor->GetInnermostEditor(), *fileName);
    // Remembered whether or not the picture could be inserted, so the next dialog starts from the
    // same file.
    m_fileName = *fileName;
}

// Loads first and touches the document only afterwards, so an unreadable file leaves it unchanged
// and the user gets a message.
bool TrvActionInsertPicture::InsertPictureFile(TCustomZozaRizaEdit& editor, const std::string& fileName)
{
    std::unique_ptr<TRVGraphic> graphic = LoadLocalPictureFile(fileName);
    if (!graphic) {
        qv::MessageBox(MessageTextQ(228).toStdString(), MessageTextQ(226).toStdString(), qv::MsgDlgType::Warning,
            qv::mbOK);
        return false;
    }
    // Storing the file name is a second change after the insertion. The group makes one undo take
    // back both; without a name to store there is a single change and no group is needed.
    if (StoreFileName) {
        editor.BeginUndoGroup(rvukInsert);
        editor.SetUndoGroupMode(true);
    }
    // Ends the group when the function is left, also by an exception, and only if one was begun.
    struct EndGroup {
        TCustomZozaRizaEdit& editor;
        bool on;
        ~EndGroup()
        {
            if (on)
                editor.SetUndoGroupMode(false);
        }
    } endGroup{editor, StoreFileName};
    // The graphic is moved into the call and must not be used here afterwards. The item name stays
    // empty unless file names are wanted there.
    const bool inserted = editor.InsertPicture(StoreFileNameInItemName ? fileName : std::string(), std::move(graphic),
        VAlign);
    // The property goes to the current item, which right after a successful insertion is the new
    // picture. After a failed one it would be some other item, hence the test.
    if (inserted && StoreFileName)
        editor.SetCurrentItemExtraStrProperty(3, fileName, true);
    return inserted;
}

// ---- horizontal line ---------------------------------------------------------------------------

TrvActionInsertHLine::TrvActionInsertHLine(QObject* owner)
    : TrvAction(owner)
{
    MessageID = 60;
}

void TrvActionInsertHLine::UpdateTarget(QWidget* target) { RVAUpdateInsertAction(*this, target); }

void TrvActionInsertHLine::ExecuteTarget(QWidget* target)
{
    // Only the low eight bits of Width are passed on: 5 stays 5, but 300 would arrive as 44, so
    // Width has to stay between 0 and 255.
    if (TCustomZozaRizaEdit* editor = ResolveTargetEditor(target))
        editor->InsertBreak(Width & 0xFF, TRVBreakStyle(0), Color);
}

// ---- symbol ------------------------------------------------------------------------------------

TrvActionInsertSymbol::TrvActionInsertSymbol(QObject* owner)
    : TrvAction(owner)
{
    MessageID = 64;
}

void TrvActionInsertSymbol::UpdateTarget(QWidget* target) { RVAUpdateInsertAction(*this, target); }

// The choice is stored before the target is resolved, so it comes up again next time even if no
// editor was there to take the symbol.
void TrvActionInsertSymbol::ExecuteTarget(QWidget* target)
{
    TfrmRVInsertSymbol dialog(QApplication::activeWindow());
    // The two flags offer Unicode and single-byte symbols. rvisSingleByte turns the first off,
    // rvisUnicode the second, and other values leave both on.
    dialog.SetOptions(SymbolType != rvisSingleByte, SymbolType != rvisUnicode, DisplayUnicodeBlocks);
    // Before the first accepted choice there is nothing to restore, and the dialog keeps its own
    // start values.
    if (m_chosen)
        dialog.Init(m_code, m_fontName, m_charset);
    if (dialog.ShowModal() != qv::mrOk)
        return;
    dialog.GetResult(m_code, m_fontName, m_charset);
    m_chosen = true;
    if (TCustomZozaRizaEdit* editor = ResolveTargetEditor(target))
        InsertSymbol(*editor, m_code, m_fontName, m_charset);
}

// Inserts one character in a text style made for it: a copy of the current style with the symbol's
// font and charset, so size and colour follow the surrounding text.
void TrvActionInsertSymbol::InsertSymbol(TCustomZozaRizaEdit& editor, std::uint16_t code, const std::string& fontName,
    std::uint8_t charset)
{
    TRVStyle* rvStyle = editor.GetStyle();
    if (!rvStyle)
        return;
    const int previous = editor.GetCurTextStyleNo();
    TFontInfo copy;
    copy.Assign(rvStyle->TextStyles()[previous]);
    copy.FontName = fontName;
    copy.Charset = charset;
    // Decides which of the two insertions below is used, so style and text agree on the encoding.
    copy.Unicode = charset == 1 || AlwaysInsertUnicode;
    copy.Protection |= rvprDoNotAutoSwitch;
    copy.SetStandard(false);
    const int styleNo = RVAStyleForTextCopy(this, *rvStyle, copy, previous);
    // Inserted text takes the current style, so the switch must come before the insertion. The
    // guard then returns to the earlier style, and typing continues in the old font.
    editor.SetCurTextStyleNo(styleNo);
    struct Restore {
        TCustomZozaRizaEdit& editor;
        int styleNo;
        ~Restore() { editor.SetCurTextStyleNo(styleNo); }
    } restore{editor, previous};
    // A Unicode style gets the code as one UTF-16 unit. Otherwise only the low byte goes in:
    // 0xF0B7 becomes 0xB7, to be read in the style's charset.
    if (copy.Unicode)
        editor.InsertTextW(std::u16string(1, char16_t(code)));
    else
        editor.InsertText(std::string(1, char(code & 0xFF)));
}
