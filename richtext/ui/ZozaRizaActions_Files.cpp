// The file and export actions.
#include "richtext/ui/ZozaRizaActions_Files.h"

#include "platform/Canvas.h"
#include "platform/CodePage.h"
#include "platform/Cursors.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/Rtl.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVPictureFile.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/edit/RVUndo.h"
#include "richtext/io/RVOfficeCnv.h"
#include "richtext/layout/RVBack.h"
#include "richtext/layout/RVDocParams.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/ZozaRizaActions_Print.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <random>

namespace {

// The text comes back as UTF-8, the encoding toStdString produces, and is joined with file names
// and filter entries in that form.
std::string Message(std::uint32_t id) { return MessageTextQ(id).toStdString(); }

// The document format's entry comes either from the message table or from RVA_RVFFilter, which is
// why the entry tables below carry message 0 for it.
std::string DocumentFormatEntry() { return RVA_RVFLocalizable ? Message(230) : RVA_RVFFilter; }

// Puts a bar between entries but none at the ends: "A|*.a" and then "B|*.b" give "A|*.a|B|*.b". An
// empty entry is skipped, as a stray bar would shift the pairs after it.
void Append(std::string& filter, const std::string& entry)
{
    if (entry.empty())
        return;
    if (!filter.empty())
        filter += '|';
    filter += entry;
}

// The entries of a custom filter: one per pair of description and masks.
int CustomEntryCount(const std::string& customFilter)
{
    // "A|*.a|B|*.b" has three bars, and (3 + 1) / 2 gives its two entries. One bar more at the end
    // still gives two, because the division rounds down.
    return (CountChar('|', QString::fromStdString(customFilter)) + 1) / 2;
}

// Custom entries go into the index list as -1, -2 and so on, which keeps them apart from the
// format values; the Decode functions below turn them back.
void AppendCustom(std::string& filter, std::vector<int>& indexList, const std::string& customFilter)
{
    if (customFilter.empty())
        return;
    Append(filter, customFilter);
    // Counting starts at 1 because zero has no negative and would be read as a format value.
    for (int i = 1; i <= CustomEntryCount(customFilter); ++i)
        indexList.push_back(-i);
}

std::string FileNameOnly(const std::string& path) { return QFileInfo(QString::fromStdString(path)).fileName().toStdString(); }

// Drops just the last suffix: "docs/report.v2.rtf" gives "docs/report.v2". QFileInfo reports "."
// as the folder of a bare name, so that case returns the base name alone, while "./a.rtf" keeps
// its "./".
std::string WithoutExtension(const std::string& path)
{
    const QFileInfo info(QString::fromStdString(path));
    const QString base = info.completeBaseName();
    const QString dir = info.path();
    return (dir == "." && !QString::fromStdString(path).contains('/') ? base : dir + '/' + base).toStdString();
}

bool HasFolder(const std::string& path) { return path.find('/') != std::string::npos; }

// Message id with the file name (without folder) for "%s".
std::string MessageWithFile(std::uint32_t id, const std::string& fileName)
{
    return MessageTextQ(id).replace("%s", QString::fromStdString(FileNameOnly(fileName))).toStdString();
}

// The message, and after it the reason when one is known.
void ShowFileError(std::uint32_t id, const std::string& reason = std::string())
{
    qv::MessageBox(reason.empty() ? Message(id) : Message(id) + "\r\r" + reason, Message(226), qv::MsgDlgType::Error,
        qv::mbOK);
}

// A document just read, or made new, shows from its start, where its caret is: the view of the
// document before it does not carry over.
void ShowFromStart(TCustomZozaRizaEdit& editor)
{
    editor.SetVPos(0, false);
    editor.SetHPos(0);
    editor.Invalidate();
}

// The editor's document as it stands before a file is read into it, given back whole when the
// reading fails: its items (kept as RVF, with their pictures and controls), the style sheet's
// text, paragraph and list styles, colour, background, layout, selection, current styles, undo
// and redo lists, modified flag and scroll position. The items come back at the same positions
// with the same style numbers, so that the kept undo and redo records still fit them.
class TKeptDocument {
public:
    // Closes an open cell editor first (its items and actions go back to the table); raises
    // when the document cannot be kept, before anything is changed.
    explicit TKeptDocument(TCustomZozaRizaEdit& editor)
        : m_editor(editor)
    {
        // This has to come before the save, so that the stream also holds what was typed into the
        // open cell.
        editor.DestroyInplaceEditor();
        {
            // Pictures and controls are written into the stream with their contents, as the editor
            // is cleared afterwards and could not supply them again. The editor's own options
            // return at the end of the block, also when the save throws.
            TRVScopedValue<TRVFOptions> options(editor.RVFOptions,
                rvfoSavePicturesBody | rvfoSaveControlsBody | rvfoSaveBinary | rvfoSaveDocProperties);
            // Nothing has been swapped at this point, so the document still has its own undo and
            // redo lists when the exception leaves the constructor.
            if (!editor.SaveRVFToStream(m_items, false))
                throw qv::Exception("The document cannot be kept while a file is opened");
        }
        // Without a style sheet the three collections stay null, and Restore tests for that before
        // copying back.
        if (TRVStyle* style = editor.GetStyle()) {
            // The factory makes items of the class the style sheet itself uses, so that properties
            // of a derived style class have somewhere to go in the copy. It holds a plain pointer
            // to the style sheet, which must therefore outlive this object.
            m_textStyles = std::make_unique<TFontInfos>(
                [style] { return std::unique_ptr<TCustomRVInfo>(style->GetTextStyleClass()); }, style);
            m_paraStyles = std::make_unique<TParaInfos>(
                [style] { return std::unique_ptr<TCustomRVInfo>(style->GetParaStyleClass()); }, style);
            m_listStyles = std::make_unique<TRVListInfos>(
                [style] { return std::unique_ptr<TCustomRVInfo>(style->GetListStyleClass()); }, style);
            CopyStyles(*style, *m_textStyles, *m_paraStyles, *m_listStyles);
        }
        m_color = editor.GetColor();
        m_backgroundStyle = editor.GetBackgroundStyle();
        // A copy is needed because ResetDocument takes the picture away from the editor before the
        // file is read.
        if (const TRVGraphic* picture = editor.GetBackgroundBitmap())
            m_backgroundPicture = picture->Clone();
        // The order is left, right, top, bottom; Restore reads the array by the same positions.
        m_margins = {editor.LeftMargin, editor.RightMargin, editor.TopMargin, editor.BottomMargin};
        m_minTextWidth = editor.MinTextWidth;
        m_maxTextWidth = editor.MaxTextWidth;
        m_biDiMode = editor.GetBiDiMode();
        TRVEditRVData& data = editor.EditData();
        // Elements 0 and 2 are item numbers, 1 and 3 the offsets within those items. Without a
        // selection the caret gives the bounds.
        data.GetSelectionOrCaretBounds(m_selection[0], m_selection[1], m_selection[2], m_selection[3], false);
        m_curTextStyleNo = editor.GetRawCurTextStyleNo();
        m_curParaStyleNo = editor.GetCurParaStyleNo();
        m_modified = editor.Modified;
        m_vPos = editor.VPos();
        m_hPos = editor.HPos();
        // The reading gets fresh lists; the kept ones wait outside the document.
        m_undoList = std::make_unique<TRVUndoList>(data.FUndoList->RVData);
        // The fresh lists take over the limits, so that undo is bounded in the same way while the
        // file is read.
        m_undoList->Limit = data.FUndoList->Limit;
        m_redoList = std::make_unique<TRVRedoList>(data.FRedoList->RVData);
        m_redoList->Limit = data.FRedoList->Limit;
        // Both new lists are complete before the first swap, so a failure while making them leaves
        // the document's lists where they were. If Restore is not called, the old lists die with
        // this object.
        std::swap(m_undoList, data.FUndoList);
        std::swap(m_redoList, data.FRedoList);
    }

    // Replaces whatever the failed reading left in the editor by the kept document and shows it.
    void Restore()
    {
        TCustomZozaRizaEdit& editor = m_editor;
        editor.Clear();
        // The styles go back before the items are loaded, because the items refer to them by
        // number.
        if (TRVStyle* style = editor.GetStyle(); style && m_textStyles)
            CopyStyles(*m_textStyles, *m_paraStyles, *m_listStyles, *style);
        // Saving left the stream at its end, so it is rewound before it is read.
        m_items.Seek(0, 0);
        {
            // The kept RVF has no style tables, layout or background: its items keep their numbers.
            TRVScopedValue<TRVFOptions> options(editor.RVFOptions, rvfoLoadDocProperties);
            editor.LoadRVFFromStream(m_items);
        }
        editor.SetColor(m_color);
        editor.SetBackgroundBitmap(m_backgroundPicture.get());
        editor.SetBackgroundStyle(m_backgroundStyle);
        editor.LeftMargin = m_margins[0];
        editor.RightMargin = m_margins[1];
        editor.TopMargin = m_margins[2];
        editor.BottomMargin = m_margins[3];
        editor.MinTextWidth = m_minTextWidth;
        editor.MaxTextWidth = m_maxTextWidth;
        editor.SetBiDiMode(m_biDiMode);
        TRVEditRVData& data = editor.EditData();
        // This comes after the load, so whatever the failed reading and the load above recorded
        // goes away with the temporary lists. The members are empty afterwards, which means that
        // Restore can run just once.
        data.FUndoList = std::move(m_undoList);
        data.FRedoList = std::move(m_redoList);
        // The layout is rebuilt before the selection and the scroll position are set, since both
        // refer to laid-out content.
        editor.Format();
        const int count = data.GetItemCount();
        // The initial item number -1 and any number past the restored items are skipped, so the
        // selection is set just on items that exist.
        if (m_selection[0] >= 0 && m_selection[0] < count && m_selection[2] >= 0 && m_selection[2] < count)
            data.SetSelectionBounds(m_selection[0], m_selection[1], m_selection[2], m_selection[3]);
        // The current styles are set after the selection, so that moving the caret does not
        // replace the kept ones.
        editor.SetCurParaStyleNo(m_curParaStyleNo);
        editor.SetCurTextStyleNo(m_curTextStyleNo);
        editor.SetVPos(m_vPos, false);
        editor.SetHPos(m_hPos);
        // Set after the steps that change the document, so that the kept flag is the one that
        // remains.
        editor.Modified = m_modified;
        editor.Invalidate();
    }

private:
    static void CopyStyles(const TRVStyle& from, TFontInfos& text, TParaInfos& para, TRVListInfos& lists)
    {
        text.Assign(from.TextStyles());
        para.Assign(from.ParaStyles());
        // The flag sits on the receiving collection and lets the copies keep the list IDs of their
        // sources; it returns to its old value when the function ends.
        TRVScopedValue<bool> keepIds(lists.AllowAssignListID, true);
        lists.Assign(from.ListStyles());
    }
    // The way back, from the kept collections to the style sheet; here the style sheet's own list
    // collection receives the IDs and so carries the flag.
    static void CopyStyles(const TFontInfos& text, const TParaInfos& para, const TRVListInfos& lists, TRVStyle& to)
    {
        to.TextStyles().Assign(text);
        to.ParaStyles().Assign(para);
        TRVScopedValue<bool> keepIds(to.ListStyles().AllowAssignListID, true);
        to.ListStyles().Assign(lists);
    }

    // A plain reference: the editor has to outlive this object, which OpenFile keeps as a local
    // variable.
    TCustomZozaRizaEdit& m_editor;
    TRVMemoryStream m_items;
    std::unique_ptr<TFontInfos> m_textStyles;
    std::unique_ptr<TParaInfos> m_paraStyles;
    std::unique_ptr<TRVListInfos> m_listStyles;
    qv::TColor m_color = qv::clNone;
    TBackgroundStyle m_backgroundStyle = bsNoBitmap;
    std::unique_ptr<TRVGraphic> m_backgroundPicture;
    std::array<int, 4> m_margins {};
    int m_minTextWidth = 0;
    int m_maxTextWidth = 0;
    TRVBiDiMode m_biDiMode = rvbdUnspecified;
    std::array<int, 4> m_selection {-1, 0, -1, 0};
    int m_curTextStyleNo = 0;
    int m_curParaStyleNo = 0;
    bool m_modified = false;
    int m_vPos = 0;
    int m_hPos = 0;
    // Between construction and Restore these own the document's real undo history, while the
    // editor works with the temporary lists.
    std::unique_ptr<TRVUndoList> m_undoList;
    std::unique_ptr<TRVRedoList> m_redoList;
};

// Writes the document in one of the formats saving and exporting share. Raises EFCreateError
// with the reason when it was not written.
void WriteDocument(TCustomZozaRizaEdit& editor, const std::string& fileName, TrvFileSaveFilter format)
{
    // The callback writes to the name it is given, not to fileName, and reports by its result
    // whether that worked.
    qv::ReplaceFile(fileName, [&editor, format](const std::string& temporary) {
        switch (format) {
        case ffeRVF:
            return editor.SaveRVF(temporary, false);
        case ffeRTF: {
            // A document without its own page names the page it is printed on, so that other
            // programs give its text the width printing gives it (and a new table takes).
            TRVDocParameters printed;
            // When no printer page can be named, a null page goes to the editor and the RTF is
            // written without this substitute.
            const bool named = PrinterPageOf(editor, printed);
            editor.SetRTFPage(named ? &printed : nullptr);
            // Declared after the page record and so destroyed before it: the editor lets go of the
            // pointer while the record still exists, also when SaveRTF throws.
            struct Forget {
                TCustomZozaRizaEdit& Editor;
                ~Forget() { Editor.SetRTFPage(nullptr); }
            } forget {editor};
            return editor.SaveRTF(temporary, false);
        }
        case ffeTextANSI:
            return editor.SaveText(temporary, 80);
        case ffeTextUnicode:
            return editor.SaveTextW(temporary, 80);
        // Custom formats are sent to DoCustomFileOperation by the callers, so a format that
        // arrives here has no writer and counts as not written.
        default:
            return false;
        }
    });
}

// One generator for the whole program, seeded on first use. It lives in a function so that
// SeedImageFolderNumbers and MakeImageFolder share the same state.
std::mt19937& FolderNumbers()
{
    static std::mt19937 numbers{std::random_device{}()};
    return numbers;
}

}

// ---- filters -----------------------------------------------------------------------------------

std::string BuildImportFilter(TrvFileImportFilterSet formats, std::vector<int>& indexList,
    const std::string& customFilter, TRVOfficeConverter* converter)
{
    std::string filter;
    // The list must match the filter entry by entry, so it starts empty. With RVF, RTF and two
    // custom entries it becomes ffiRVF, ffiRTF, -1, -2, and the third line of the dialog then
    // stands for custom entry 1.
    indexList.clear();
    struct Entry {
        TrvFileImportFilter format;
        std::uint32_t message;
    };
    // The order of this table is the order in the dialog. Message 0 marks the document format,
    // whose text DocumentFormatEntry supplies.
    static const Entry entries[] = {{ffiRVF, 0}, {ffiRTF, 231}, {ffiTextAuto, 235}, {ffiTextANSI, 233},
        {ffiTextUnicode, 234}};
    for (const Entry& entry : entries) {
        // A format outside the set is left out of both the filter and the list, which keeps the
        // two in step.
        if (!(formats & RVAFormatBit(entry.format)))
            continue;
        Append(filter, entry.message ? Message(entry.message) : DocumentFormatEntry());
        indexList.push_back(entry.format);
    }
    if (formats & RVAFormatBit(ffiCustom))
        AppendCustom(filter, indexList, customFilter);
    // Converter entries have to stay last. They are not entered in indexList, and the decoder
    // knows them by an index past its end.
    if (converter && (formats & RVAFormatBit(ffiOfficeConverters)))
        Append(filter, converter->GetImportFilter());
    return filter;
}

// Works like BuildImportFilter with the export formats, and its list is read back by
// DecodeExportFilterIndex.
std::string BuildExportFilter(TrvFileExportFilterSet formats, std::vector<int>& indexList,
    const std::string& customFilter, TRVOfficeConverter* converter)
{
    std::string filter;
    indexList.clear();
    struct Entry {
        TrvFileExportFilter format;
        std::uint32_t message;
    };
    // A format added here needs a branch in TrvActionExport::ExportFile as well, or choosing it
    // ends as a file that was not saved.
    static const Entry entries[] = {{ffeRVF, 0}, {ffeRTF, 231}, {ffeTextANSI, 233}, {ffeTextUnicode, 234},
        {ffeHTMLCSS, 237}, {ffeHTML, 238}};
    for (const Entry& entry : entries) {
        if (!(formats & RVAFormatBit(entry.format)))
            continue;
        Append(filter, entry.message ? Message(entry.message) : DocumentFormatEntry());
        indexList.push_back(entry.format);
    }
    if (formats & RVAFormatBit(ffeCustom))
        AppendCustom(filter, indexList, customFilter);
    // As on import, the converter's entries go last and without list entries; ExportFile hands
    // their position back to the same converter.
    if (converter && (formats & RVAFormatBit(ffeOfficeConverters)))
        Append(filter, converter->GetExportFilter());
    return filter;
}

// Expects an index counted from 0, so callers subtract 1 from the dialog's number. The custom
// index it returns counts from 1 for custom entries and from 0 for converter entries.
void DecodeImportFilterIndex(const std::vector<int>& indexList, int index, TrvFileImportFilter& format,
    int& customFilterIndex)
{
    // With a list of four, index 5 is the converter's entry 1. The cast to int matters: compared
    // as unsigned, an index of -1 would look huge and be taken for a converter entry.
    if (index >= int(indexList.size())) {
        format = ffiOfficeConverters;
        // No custom entry was identified by a negative index, so the next branch reports custom
        // index 0 for it; a list value of -2 gives 2.
        customFilterIndex = index - int(indexList.size());
    } else if (index < 0 || indexList[size_t(index)] < 0) {
        format = ffiCustom;
        customFilterIndex = index < 0 ? 0 : -indexList[size_t(index)];
    } else {
        format = TrvFileImportFilter(indexList[size_t(index)]);
        customFilterIndex = 0;
    }
}

// The export twin of the function above. With the list ffeRVF, ffeRTF, -1, index 1 is RTF, index 2
// is custom entry 1 and index 3 is the converter's entry 0.
void DecodeExportFilterIndex(const std::vector<int>& indexList, int index, TrvFileExportFilter& format,
    int& customFilterIndex)
{
    if (index >= int(indexList.size())) {
        format = ffeOfficeConverters;
        customFilterIndex = index - int(indexList.size());
    } else if (index < 0 || indexList[size_t(index)] < 0) {
        format = ffeCustom;
        customFilterIndex = index < 0 ? 0 : -indexList[size_t(index)];
    } else {
        format = TrvFileExportFilter(indexList[size_t(index)]);
        customFilterIndex = 0;
    }
}

// ---- files -------------------------------------------------------------------------------------

bool IsDirectory(const std::string& path) { return QFileInfo(QString::fromStdString(path)).isDir(); }

// Goes by the first bytes and not by the file name. An empty result covers a file that cannot be
// opened as well as one of another kind; OpenFile then stays with the chosen format.
std::optional<TrvFileImportFilter> DocumentFormatOfFile(const std::string& fileName)
{
    QFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A shorter file gives a shorter array, and the tests below work within its size.
    const QByteArray head = file.read(24);
    if (head.startsWith("{\\rtf"))
        return ffiRTF;
    // The version record "-8 1 <sub-version>" on a line of its own.
    if (head.startsWith("-8 1 ")) {
        // Scanning starts behind the five characters already matched. For "-8 1 3" and a line end,
        // the digit moves the position from 5 to 6, where the line end is found. Plain text such
        // as "-8 1 x" stops at 5 and is not taken for a document.
        qsizetype at = 5;
        while (at < head.size() && head[at] >= '0' && head[at] <= '9')
            ++at;
        if (at > 5 && head.mid(at, 2) == "\r\n")
            return ffiRVF;
    }
    return std::nullopt;
}

// A fixed seed makes the numbers in substitute folder names repeatable.
void SeedImageFolderNumbers(unsigned seed) { FolderNumbers().seed(seed); }

// Returns the folder's name without its path. The name stays empty when no folder is wanted or it
// cannot be made, and created is true just when this call made the folder.
void MakeImageFolder(const std::string& fileName, bool create, bool& created, std::string& folder)
{
    created = false;
    folder.clear();
    if (!create)
        return;
    const QFileInfo info(QString::fromStdString(fileName));
    // For "/docs/page.v1.html" this gives "/docs/page.v1.files".
    const QString base = info.absolutePath() + '/' + info.completeBaseName() + ".files";
    QString candidate = base;
    // A folder that is already there is used again, with created left false, so that the export
    // does not remove a folder it did not make.
    if (!QFileInfo(candidate).isDir()) {
        if (QFileInfo::exists(candidate)) {
            // A plain file occupies the name, so a number is added. The upper bound of 1073741822
            // leaves a 32-bit counter ample room to count on. If 17 is drawn and "page.files17"
            // exists, "page.files18" is tried next.
            std::uniform_int_distribution<std::uint32_t> pick(0, (1u << 30) - 2);
            std::uint32_t number = pick(FolderNumbers());
            while (QFileInfo::exists(base + QString::number(number)))
                ++number;
            candidate = base + QString::number(number);
        }
        created = QDir().mkdir(candidate);
        if (!created)
            return;
    }
    // The bare name is returned because it becomes part of the image prefix, which is relative to
    // the page.
    folder = QFileInfo(candidate).fileName().toStdString();
}

// ---- New ---------------------------------------------------------------------------------------

TrvActionNew::TrvActionNew(QObject* owner)
    : TrvAction(owner)
{
    MessageID = 18;
}

TrvActionSave& TrvActionNew::FindSaveAction()
{
    // An action assigned by the application wins; otherwise one is looked for under the same
    // parent. New and Open cannot work without it, as it keeps the record of each editor's file.
    TrvActionSave* save = ActionSave ? ActionSave.data() : FindComponentOfClass<TrvActionSave>(parent());
    if (!save)
        throw qv::Exception("TrvActionSave object is not assigned!");
    return *save;
}

// Resets settings, not content: both callers clear the editor first. OpenFile calls it too, so
// OnNew is raised for an opened file as well, before that file is read.
void TrvActionNew::ResetDocument(TCustomZozaRizaEdit& editor)
{
    editor.SetColor(RVA_DefaultColor);
    editor.LeftMargin = editor.RightMargin = editor.TopMargin = editor.BottomMargin = RVA_DefaultMargin;
    editor.SetBackgroundBitmap(nullptr);
    editor.SetBackgroundStyle(bsNoBitmap);
    editor.SetCurTextStyleNo(0);
    editor.SetCurParaStyleNo(0);
    // Document properties and page parameters are reset just for editors that store them with the
    // document.
    if (editor.RVFOptions & rvfoSaveDocProperties) {
        editor.DocProperties().Clear();
        editor.DocParameters().ResetInCurrentUnits();
    }
    // Raised after the defaults are in place, so that a handler can replace them.
    if (OnNew)
        OnNew(*this);
}

void TrvActionNew::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    TrvActionSave& save = FindSaveAction();
    // An editor not yet known gets a record without a file of its own. QueryCloseDocument needs
    // one: without a record, answering Yes could not save and would stop the action.
    if (save.FindDocumentInfo(editor) < 0)
        save.SetDocumentInfo(*editor, RVA_DefaultFileName, RVA_DefaultFileFormat, RVA_DefaultCustomFilterIndex, false,
            false, false, false);
    // Nothing has been cleared yet, so a cancelled question or a failed save leaves the document
    // as it was.
    if (!save.QueryCloseDocument(*editor))
        return;
    editor->Clear();
    ResetDocument(*editor);
    DoMarginsChanged(this, editor);
    editor->Format();
    ShowFromStart(*editor);
    // The old content is gone by now, so styles used by it alone count as unused.
    if (RVA_AutoDeleteUnusedStyles)
        editor->RVData().DeleteUnusedStyles(true, true, true);
    // The undo records belong to the old document and would no longer fit. The modified flag
    // follows, since the steps above may have set it.
    editor->ClearUndo();
    editor->Modified = false;
    // Set a second time because saving during the question may have given the record a file name,
    // which the new document must not inherit.
    save.SetDocumentInfo(*editor, RVA_DefaultFileName, RVA_DefaultFileFormat, RVA_DefaultCustomFilterIndex, false,
        false, false, false);
    editor->DoCurTextStyleChanged();
    editor->DoCurParaStyleChanged();
}

// ---- Open --------------------------------------------------------------------------------------

TrvActionOpen::TrvActionOpen(QObject* owner)
    : TrvActionNew(owner)
{
    MessageID = 20;
}

// Asks about the current document before it shows the dialog, then leaves the reading to OpenFile,
// which asks nothing itself.
void TrvActionOpen::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    TrvActionSave& save = FindSaveAction();
    if (save.FindDocumentInfo(editor) < 0)
        save.SetDocumentInfo(*editor, RVA_DefaultFileName, RVA_DefaultFileFormat, RVA_DefaultCustomFilterIndex, false,
            false, false, false);
    if (!save.QueryCloseDocument(*editor))
        return;
    std::vector<int> indexList;
    qv::FileDialogOptions options;
    // No converter is passed, so the filter has no converter entries.
    options.filter = BuildImportFilter(Filter & RVAAllOpenFormats, indexList, CustomFilter, nullptr);
    options.defaultExt = RVA_DefaultExt;
    options.title = DialogTitle.empty() ? DialogTitleFromCaption(MessageTextQ(20)).toStdString() : DialogTitle;
    options.filterIndex = m_filterIndex;
    options.initialDir = InitialDir;
    // The dialog writes into a local variable, so a cancelled dialog leaves the remembered filter
    // as it was.
    int chosen = m_filterIndex;
    options.chosenFilterIndex = &chosen;
    std::optional<std::string> fileName = qv::PromptForFileName(qv::FileDialogKind::Open, options);
    if (!fileName)
        return;
    // The window is repainted before the reading starts, which may take a while.
    RepaintActiveForm();
    TrvFileImportFilter format = ffiRVF;
    int customFilterIndex = 0;
    // The dialog counts its filters from 1, the list from 0.
    DecodeImportFilterIndex(indexList, chosen - 1, format, customFilterIndex);
    m_filterIndex = chosen;
    OpenFile(*editor, *fileName, customFilterIndex, format);
}

// Can be called without the dialog, but it replaces the document without asking; a caller that
// wants the question calls QueryCloseDocument first, as ExecuteTarget does. The editor's record is
// updated before OnOpenFile is raised.
void TrvActionOpen::OpenFile(TCustomZozaRizaEdit& editor, const std::string& fileName, int customFilterIndex,
    TrvFileOpenFilter format)
{
    TrvActionSave& save = FindSaveAction();
    // The document's record takes the format the file was read as and the custom index the
    // custom handler reports; OnOpenFile hears the format and index the caller chose.
    const TrvFileOpenFilter chosenFormat = format;
    const int chosenCustomFilterIndex = customFilterIndex;
    bool loaded = false;
    TrvFileSaveFilter saveFormat = ffeRVF;
    // Declared outside the block, because the decision to restore falls after the block has ended.
    std::optional<TKeptDocument> kept;
    {
        // The block ends before the error message is shown, so the message does not appear under a
        // wait cursor.
        qv::ScopedWaitCursor hourglass;
        // A document that cannot be kept (its RVF cannot be written) is replaced all the same,
        // as the user agreed: a file that then cannot be read leaves what was read of it.
        try {
            // If the constructor throws, the optional stays empty, and the failure branch below
            // tells the two cases apart by that.
            kept.emplace(editor);
        } catch (const std::exception& e) {
            qWarning("The document cannot be kept while \"%s\" is opened: %s", fileName.c_str(), e.what());
        }
        editor.Clear();
        // The defaults are set before the reading, so that settings found in the file replace them
        // and not the other way round.
        ResetDocument(editor);
        // Pictures that the file refers to are loaded through this handler, which stays in place
        // for all readers below.
        TRVImportPictureScope pictures(editor);
        // A document file or an RTF file is read as what it is under a text entry, and a
        // document file under the RTF entry: read as text and saved again under the same name,
        // the document would be lost. (The document format's own reader takes nothing else.)
        if (format == ffiTextAuto || format == ffiTextANSI || format == ffiTextUnicode || format == ffiRTF)
            format = DocumentFormatOfFile(fileName).value_or(format);
        // Text files of this system are mostly UTF-8: under automatic detection, one that is
        // valid UTF-8 beyond ASCII is read so, and is saved again as UTF-16, which keeps every
        // character of it.
        std::optional<std::u16string> utf8Text;
        // Runs after the test of the first bytes, which may already have turned automatic
        // detection into RTF or the document format. An explicit choice of ANSI text does not come
        // here and is read as chosen.
        if (format == ffiTextAuto) {
            format = DetectTextFileKind(fileName) == 1 ? ffiTextUnicode : ffiTextANSI;
            if (format == ffiTextANSI)
                utf8Text = ReadUtf8TextFile(fileName);
        }
        try {
            switch (format) {
            case ffiRVF:
                loaded = editor.LoadRVF(fileName);
                saveFormat = ffeRVF;
                break;
            case ffiRTF:
                loaded = editor.LoadRTF(fileName);
                saveFormat = ffeRTF;
                break;
            case ffiTextANSI:
                // The text has already been read and converted, so it is loaded from memory as raw
                // UTF-16 and not read again through LoadText.
                if (utf8Text) {
                    TRVBytesStream text(WideStringToRawUnicode(*utf8Text));
                    loaded = editor.RVData().LoadUnicodeTextFromStream(text, editor.GetCurTextStyleNo(),
                        editor.GetCurParaStyleNo(), false);
                    saveFormat = ffeTextUnicode;
                    break;
                }
                loaded = editor.LoadText(fileName, editor.GetCurTextStyleNo(), editor.GetCurParaStyleNo(), false);
                saveFormat = ffeTextANSI;
                break;
            case ffiTextUnicode:
                loaded = editor.LoadTextW(fileName, editor.GetCurTextStyleNo(), editor.GetCurParaStyleNo(), false);
                saveFormat = ffeTextUnicode;
                break;
            case ffiCustom:
                // Set before the call, unlike in the other cases, so that a value the call puts
                // there is not overwritten.
                saveFormat = ffeCustom;
                loaded = DoCustomFileOperation(this, &editor, fileName, rvafoOpen, saveFormat, customFilterIndex);
                break;
            // A format without a reader here, such as the office converters, counts as a file that
            // could not be read.
            default:
                loaded = false;
                break;
            }
        } catch (...) {
            // Whatever a reader throws, the file is one that could not be read.
            loaded = false;
        }
    }
    if (!loaded) {
        // A file that cannot be read changes nothing: the editor shows the document it held, under
        // its own name, as modified as it was, with its undo; the message names the file. Without
        // a kept document it shows what was read, modified and under no file name, so that the
        // next Save overwrites neither the file nor the document's own file.
        if (kept) {
            // Restore formats the document itself, which is why Format is called in the other
            // branch alone. The margins have changed twice by then, so they are announced in both.
            kept->Restore();
            DoMarginsChanged(this, &editor);
        } else {
            editor.ClearUndo();
            editor.Modified = true;
            save.SetDocumentInfo(editor, RVA_DefaultFileName, RVA_DefaultFileFormat, RVA_DefaultCustomFilterIndex,
                false, false, false, false);
            DoMarginsChanged(this, &editor);
            editor.Format();
        }
        // Either branch may leave other current styles than before, so listeners are told before
        // the message stops the program's flow.
        editor.DoCurTextStyleChanged();
        editor.DoCurParaStyleChanged();
        qv::MessageBox(fileName + "\r\r" + Message(227), Message(226), qv::MsgDlgType::Error, qv::mbOK);
        return;
    }
    // The old items and undo lists are released here; from this point there is no way back to the
    // former document.
    kept.reset();
    editor.ClearUndo();
    // The record is now defined, so the next Save writes to this file. The warning mark is
    // cleared, so a format that loses content is asked about again.
    save.SetDocumentInfo(editor, fileName, saveFormat, customFilterIndex, true, false, false, false);
    // Reading a file marks the document as changed, which it is not in relation to that file.
    editor.Modified = false;
    DoMarginsChanged(this, &editor);
    editor.Format();
    ShowFromStart(editor);
    if (RVA_AutoDeleteUnusedStyles)
        editor.RVData().DeleteUnusedStyles(true, true, true);
    // Raised for a successful opening alone, when the record, the layout and the scroll position
    // are already in place.
    if (OnOpenFile)
        OnOpenFile(*this, editor, fileName, chosenFormat, chosenCustomFilterIndex);
    editor.DoCurTextStyleChanged();
    editor.DoCurParaStyleChanged();
}

// ---- Save --------------------------------------------------------------------------------------

TrvActionSave::TrvActionSave(QObject* owner)
    : TrvAction(owner)
{
    MessageID = 22;
}

TrvActionSave::~TrvActionSave() = default;

// Returns -1 for a null editor or one without a record. The index holds until a record is removed,
// which happens when an editor is destroyed, so it should not be stored.
int TrvActionSave::FindDocumentInfo(const TCustomZozaRizaEdit* editor) const
{
    for (size_t i = 0; i < m_documents.size(); ++i)
        if (editor && m_documents[i]->Editor == editor)
            return int(i);
    return -1;
}

TrvActionSaveAs& TrvActionSave::FindSaveAsAction()
{
    TrvActionSaveAs* saveAs = ActionSaveAs ? ActionSaveAs.data() : FindComponentOfClass<TrvActionSaveAs>(parent());
    if (!saveAs)
        throw qv::Exception("TrvActionSaveAs object is not assigned!");
    return *saveAs;
}

// Finds or creates the editor's record, overwrites all of it and then either saves or announces
// the change. With defined false the name is just a proposal, and saving goes through Save As.
void TrvActionSave::SetDocumentInfo(TCustomZozaRizaEdit& editor, const std::string& fileName,
    TrvFileSaveFilter format, int customFilterIndex, bool defined, bool saveNow, bool skipWarning, bool markWarned)
{
    int index = FindDocumentInfo(&editor);
    if (index < 0) {
        // Records are held by pointer so that their addresses stay the same when the vector grows;
        // the handler below and SaveDocument rely on that.
        auto record = std::make_unique<TrvaDocumentInfo>();
        record->Editor = &editor;
        m_documents.push_back(std::move(record));
        index = int(m_documents.size()) - 1;
        // The record goes with its editor. The editor is half destroyed when it says so (its guard
        // still names it, as what is left of it is a plain widget): the record is found by itself.
        const TrvaDocumentInfo* added = m_documents.back().get();
        // Naming this action as the context ends the connection when the action itself is
        // destroyed, so the handler does not run on a dead object.
        connect(&editor, &QObject::destroyed, this, [this, added](QObject*) {
            std::erase_if(m_documents, [added](const std::unique_ptr<TrvaDocumentInfo>& r) { return r.get() == added; });
        });
    }
    TrvaDocumentInfo& record = *m_documents[size_t(index)];
    record.FileName = fileName;
    record.FileFormat = format;
    record.CustomFilterIndex = customFilterIndex;
    record.Defined = defined;
    record.LostFormatWarned = markWarned;
    // The accepted format is kept with the mark, so that the acceptance covers this format and no
    // other.
    if (markWarned) {
        record.WarnedFileFormat = format;
        record.WarnedCustomFilterIndex = customFilterIndex;
    }
    // SaveDocument announces the change itself once it has tried to write, so it is announced here
    // just when nothing is saved.
    if (saveNow)
        SaveDocument(index, skipWarning);
    else
        DocumentFileChanged(index);
}

void TrvActionSave::DocumentFileChanged(int index)
{
    TrvaDocumentInfo& record = *m_documents[size_t(index)];
    // The last argument is the reverse of Defined: true tells the handler that the document has no
    // file yet.
    if (OnDocumentFileChange && record.Editor)
        OnDocumentFileChange(*this, *record.Editor, record.FileName, record.FileFormat, !record.Defined);
}

// True means that the document may be replaced. An unmodified one is let go without a question.
bool TrvActionSave::QueryCloseDocument(TCustomZozaRizaEdit& editor)
{
    const int index = FindDocumentInfo(&editor);
    if (!editor.Modified)
        return true;
    const std::string fileName = index >= 0 ? m_documents[size_t(index)]->FileName : RVA_DefaultFileName;
    switch (qv::MessageBox(MessageWithFile(222, fileName), Message(223), qv::MsgDlgType::Confirmation,
        qv::mbYes | qv::mbNo | qv::mbCancel)) {
    case qv::mrYes:
        // A failed or cancelled save counts as a refusal, so that the caller does not throw the
        // unsaved text away.
        return index >= 0 && SaveDocument(index, false);
    case qv::mrNo:
        return true;
    default:
        return false;
    }
}

// Returns whether saving may go on, and sets asked when the user was really questioned, so that
// the caller can store the answer. An index of -1 leaves earlier acceptances out of account.
bool TrvActionSave::AcceptLostFormat(int index, const std::string& fileName, TrvFileSaveFilter format,
    int customFilterIndex, bool& asked)
{
    asked = false;
    if (!(LostFormatWarning & RVAFormatBit(format)))
        return true;
    TrvaDocumentInfo* record = index >= 0 ? m_documents[size_t(index)].get() : nullptr;
    // The custom index is compared for custom formats alone. After accepting custom entry 1,
    // saving as entry 2 asks again, while RTF accepted once is not asked about again for this
    // record.
    if (record && record->LostFormatWarned && record->WarnedFileFormat == format
        && (format != ffeCustom || record->WarnedCustomFilterIndex == customFilterIndex))
        return true;
    asked = true;
    return qv::MessageBox(MessageWithFile(224, fileName), Message(223), qv::MsgDlgType::Confirmation,
               qv::mbYes | qv::mbNo)
        == qv::mrYes;
}

bool TrvActionSave::SaveDocument(int index, bool skipWarning)
{
    TrvaDocumentInfo* record = m_documents[size_t(index)].get();
    if (!record->Editor)
        return false;
    TCustomZozaRizaEdit& editor = *record->Editor;
    // Save As fills in the record and calls back into this method with Defined set, so the
    // recursion ends there.
    if (!record->Defined) {
        FindSaveAsAction().ExecuteTarget(&editor);
        // The record is looked up anew, as the list may have changed meanwhile. Save As returns no
        // result, so success is read from the state: a cancelled dialog leaves Defined false, a
        // failed save leaves Modified set.
        const int again = FindDocumentInfo(&editor);
        return again >= 0 && m_documents[size_t(again)]->Defined && !editor.Modified;
    }
    if (!skipWarning) {
        bool asked = false;
        if (!AcceptLostFormat(index, record->FileName, record->FileFormat, record->CustomFilterIndex, asked))
            return false;
        // Just an acceptance gets this far. A refusal has returned above without a trace, so the
        // next Save asks again.
        if (asked) {
            record->LostFormatWarned = true;
            record->WarnedFileFormat = record->FileFormat;
            record->WarnedCustomFilterIndex = record->CustomFilterIndex;
        }
    }
    bool saved = false;
    std::string reason;
    {
        qv::ScopedWaitCursor hourglass;
        // Raised before anything is written, for custom and built-in formats alike.
        if (OnSaving)
            OnSaving(*this, editor, record->FileName, record->FileFormat, record->CustomFilterIndex);
        if (record->FileFormat == ffeCustom) {
            // Local copies are passed, so the call cannot change the format or index in the
            // record.
            TrvFileSaveFilter format = record->FileFormat;
            int customFilterIndex = record->CustomFilterIndex;
            saved = DoCustomFileOperation(this, &editor, record->FileName, rvafoSave, format, customFilterIndex);
        } else {
            try {
                WriteDocument(editor, record->FileName, record->FileFormat);
                saved = true;
            } catch (const std::exception& error) {
                reason = error.what();
            }
        }
    }
    // After a failure Defined is cleared, so the next Save opens Save As instead of trying the
    // same file again. Modified stays set, and the document still counts as unsaved.
    if (saved)
        editor.Modified = false;
    else
        record->Defined = false;
    if (!saved)
        ShowFileError(229, reason);
    // Called after a failure too, because Defined has changed and a window title may depend on it.
    DocumentFileChanged(index);
    return saved;
}

// An editor with a record goes through SaveDocument, which itself turns to Save As when no file is
// defined; one without a record goes to Save As directly.
void TrvActionSave::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    const int index = FindDocumentInfo(editor);
    if (index >= 0)
        SaveDocument(index, false);
    else
        FindSaveAsAction().ExecuteTarget(target);
}

// ---- Save As -----------------------------------------------------------------------------------

TrvActionCustomIO::TrvActionCustomIO(QObject* owner)
    : TrvAction(owner)
{
}

TrvActionCustomFileIO::TrvActionCustomFileIO(QObject* owner)
    : TrvActionCustomIO(owner)
{
}

TrvActionSaveAs::TrvActionSaveAs(QObject* owner)
    : TrvActionCustomFileIO(owner)
{
    MessageID = 24;
}

void TrvActionSaveAs::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    TrvActionSave* save = ActionSave ? ActionSave.data() : FindComponentOfClass<TrvActionSave>(parent());
    if (!save)
        throw qv::Exception("TrvActionSave object is not assigned!");
    // The index is -1 for an editor not recorded yet. The dialog then opens without a proposed
    // name or format, and SetDocumentInfo creates the record at the end.
    const int index = save->FindDocumentInfo(editor);
    std::vector<int> indexList;
    qv::FileDialogOptions options;
    options.filter = BuildExportFilter(Filter & RVAAllSaveFormats, indexList, CustomFilter, nullptr);
    options.defaultExt = RVA_DefaultExt;
    options.title = DialogTitle.empty() ? DialogTitleFromCaption(MessageTextQ(24)).toStdString() : DialogTitle;
    if (index >= 0) {
        const TrvaDocumentInfo& record = save->DocumentInfo(index);
        options.fileName = WithoutExtension(record.FileName);
        // Uses the same coding as the index list, so a custom index of 2 is looked for as -2.
        // Found at position 3, it preselects filter 4; if it is not found, the dialog's default
        // filter stays.
        const int wanted = record.FileFormat == ffeCustom ? -record.CustomFilterIndex : int(record.FileFormat);
        for (size_t i = 0; i < indexList.size(); ++i)
            if (indexList[i] == wanted)
                options.filterIndex = int(i) + 1;
    }
    // A proposed name with a folder already says where the dialog opens, so InitialDir is used
    // just for a bare or empty name.
    if (!HasFolder(options.fileName))
        options.initialDir = InitialDir;
    int chosen = options.filterIndex;
    options.chosenFilterIndex = &chosen;
    std::optional<std::string> fileName = qv::PromptForFileName(qv::FileDialogKind::Save, options);
    if (!fileName)
        return;
    RepaintActiveForm();
    TrvFileExportFilter format = ffeRVF;
    int customFilterIndex = 0;
    DecodeExportFilterIndex(indexList, chosen - 1, format, customFilterIndex);
    // Relies on the order of the enum: the values after ffeCustom are export formats, which a
    // document cannot be saved in.
    if (format > ffeCustom)
        return;
    bool asked = false;
    // Passing -1 makes the question come up even if this document was warned before, since the
    // user has just chosen a format anew. Refusing leaves the old record untouched.
    if (!save->AcceptLostFormat(-1, *fileName, format, customFilterIndex, asked))
        return;
    // The warning is skipped in the save that follows because it was dealt with above, and asked
    // is handed on so that later saves in this format remember it.
    save->SetDocumentInfo(*editor, *fileName, format, customFilterIndex, true, true, true, asked);
}

// ---- Export ------------------------------------------------------------------------------------

TrvActionExport::TrvActionExport(QObject* owner)
    : TrvActionCustomFileIO(owner)
{
    MessageID = 26;
}

// Writes a copy: neither the editor's file record nor its modified flag is changed. Name and
// filter are remembered in this action instead.
void TrvActionExport::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    // Made before the dialog, which lists its entries, and kept until ExportFile returns, because
    // the chosen index counts within this converter's own list.
    std::unique_ptr<TRVOfficeConverter> converter;
    if (Filter & RVAFormatBit(ffeOfficeConverters)) {
        converter = std::make_unique<TRVOfficeConverter>();
        converter->ExcludeHTMLExportConverter = true;
        converter->ExtensionsInFilter = true;
    }
    std::vector<int> indexList;
    qv::FileDialogOptions options;
    options.filter = BuildExportFilter(Filter, indexList, CustomFilter, converter.get());
    options.defaultExt = RVA_DefaultExt;
    options.title = DialogTitle.empty() ? DialogTitleFromCaption(MessageTextQ(26)).toStdString() : DialogTitle;
    options.filterIndex = m_filterIndex;
    options.fileName = m_fileName.empty() ? std::string() : WithoutExtension(m_fileName);
    // InitialDir serves until a name is remembered; after that the name brings its folder with it.
    if (m_fileName.empty())
        options.initialDir = InitialDir;
    int chosen = m_filterIndex;
    options.chosenFilterIndex = &chosen;
    std::optional<std::string> fileName = qv::PromptForFileName(qv::FileDialogKind::Save, options);
    if (!fileName)
        return;
    RepaintActiveForm();
    // The filter is remembered whatever becomes of the export, the file name below just after a
    // successful one and with AutoUpdateFileName set.
    m_filterIndex = chosen;
    TrvFileExportFilter format = ffeRVF;
    int customFilterIndex = 0;
    DecodeExportFilterIndex(indexList, chosen - 1, format, customFilterIndex);
    if (ExportFile(*editor, *fileName, converter.get(), customFilterIndex, format) && AutoUpdateFileName)
        m_fileName = *fileName;
}

// Returns whether the file was written and shows the error itself. The converter may be null; the
// converter format then fails without a reason in the message.
bool TrvActionExport::ExportFile(TCustomZozaRizaEdit& editor, const std::string& fileName,
    TRVOfficeConverter* converter, int customFilterIndex, TrvFileExportFilter format)
{
    // The page's title is 8-bit text of the document; a file name is UTF-8.
    const std::string title = FileTitle.empty()
        ? qv::Utf8ToCodePage(FileNameOnly(fileName), editor.RVData().GetDefaultCodePage())
        : FileTitle;
    bool saved = false;
    std::string reason;
    {
        qv::ScopedWaitCursor hourglass;
        try {
            switch (format) {
            case ffeRVF:
            case ffeRTF:
            case ffeTextANSI:
            case ffeTextUnicode:
                // WriteDocument throws when it fails, so the next line is reached after success
                // alone.
                WriteDocument(editor, fileName, format);
                saved = true;
                break;
            case ffeCustom: {
                TrvFileSaveFilter saveFormat = ffeCustom;
                saved = DoCustomFileOperation(this, &editor, fileName, rvafoExport, saveFormat, customFilterIndex);
                break;
            }
            case ffeOfficeConverters:
                if (converter) {
                    // The index is counted from 0 within the converter's entries, as
                    // DecodeExportFilterIndex returns it.
                    qv::ReplaceFile(fileName, [&](const std::string& temporary) {
                        return converter->ExportDocumentToFile(temporary, editor.RVData(), customFilterIndex);
                    });
                    saved = true;
                }
                break;
            case ffeHTMLCSS:
            case ffeHTML: {
                bool created = false;
                std::string folder;
                MakeImageFolder(fileName, CreateDirectoryForHTMLImages, created, folder);
                std::string prefix = folder;
                // For "/docs/page.html" and the image prefix "img" the result is "page.files/img".
                // Without a folder it is just "img", and no slash is put in front.
                if (!prefix.empty() && prefix.back() != '/')
                    prefix += '/';
                prefix += ImagePrefix;
                // While saving, ImagePrefix holds the whole prefix.
                struct RestorePrefix {
                    std::string& prefix;
                    std::string saved;
                    // The first member refers to ImagePrefix and the second holds a copy taken
                    // before the change below, so the old value returns on success and on an
                    // exception alike.
                    ~RestorePrefix() { prefix = saved; }
                } restore{ImagePrefix, ImagePrefix};
                ImagePrefix = prefix;
                // Only an empty folder goes: rmdir never removes what was written into it.
                struct RemoveEmptyFolder {
                    bool created;
                    const std::string& fileName;
                    const std::string& folder;
                    // Runs after the writing has ended, whether it succeeded or threw, so a page
                    // without pictures leaves no empty folder behind. A folder that was there
                    // before is not touched.
                    ~RemoveEmptyFolder()
                    {
                        if (created)
                            QDir(QFileInfo(QString::fromStdString(fileName)).absolutePath())
                                .rmdir(QString::fromStdString(folder));
                    }
                } removeEmpty{created, fileName, folder};
                qv::ReplaceFile(fileName, [&](const std::string& temporary) {
                    if (format == ffeHTMLCSS)
                        return editor.SaveHTMLEx(temporary, title, prefix, "", "", "", SaveOptions);
                    return editor.SaveHTML(temporary, title, prefix, SaveOptions);
                });
                saved = true;
                break;
            }
            }
        } catch (const std::exception& error) {
            // An exception from any of the branches ends here and becomes the second part of the
            // message shown below.
            saved = false;
            reason = error.what();
        }
    }
    if (!saved)
        ShowFileError(229, reason);
    return saved;
}

// ---- pictures a document refers to ---------------------------------------------------------------

namespace {

// The invalid-picture image for a picture of that size: white, the image at (1, 1) in a white
// frame, a grey frame round it all; a copy of the image when no size (or no sane size) is asked.
std::unique_ptr<TRVGraphic> InvalidPictureOfSize(TRVStyle* style, int width, int height)
{
    // Owns the image made when there is no style sheet. It has to be declared before the reference
    // below, which may point into it until the function returns.
    std::unique_ptr<TRVGraphic> made;
    const TRVGraphic& image = style ? style->GetInvalidPicture() : *(made = RVMakeInvalidPicture());
    constexpr int largest = 10000;
    // A size of 10000 is still drawn; 10001 on either side, zero or a negative size gives the
    // plain image, so that a damaged size in a file does not lead to a huge bitmap.
    if (width <= 0 || height <= 0 || width > largest || height > largest)
        return image.Clone();
    auto picture = std::make_unique<TRVBitmapGraphic>(qv::Bitmap(width, height));
    qv::Canvas& canvas = picture->Picture.GetCanvas();
    canvas.Brush() = qv::TBrush{qv::clWhite, qv::bsSolid};
    canvas.FillRect(qv::TRect{0, 0, width, height});
    canvas.Pen() = qv::TPen{qv::clWhite, qv::psSolid, 1, qv::pmCopy};
    // With a clear brush Rectangle draws its outline and leaves the inside alone.
    canvas.Brush().Style = qv::bsClear;
    // The frame is two pixels larger than the image in each direction, one for each side: an image
    // of 16 by 16 gets a frame of 18 by 18.
    canvas.Rectangle(0, 0, image.Width() + 2, image.Height() + 2);
    image.Draw(canvas, qv::TRect{1, 1, 1 + image.Width(), 1 + image.Height()});
    canvas.Pen() = qv::TPen{qv::RGB(128, 128, 128), qv::psSolid, 1, qv::pmCopy};
    // Set again after the image is drawn, so the result does not depend on the brush Draw leaves
    // behind. A solid brush here would paint over the image.
    canvas.Brush().Style = qv::bsClear;
    canvas.Rectangle(0, 0, width, height);
    return picture;
}

}

void LoadImportedPicture(TCustomZozaRiza& sender, const std::string& location, int width, int height,
    std::unique_ptr<TRVGraphic>& graphic)
{
    // The graphic is filled in either case, with the picture found or with the substitute below,
    // so the importer has something to insert.
    graphic = LoadPictureLocation(location);
    if (graphic)
        return;
    // Tells the owner of the document that at least one picture was replaced by the substitute.
    sender.ImportedPictureInvalid = true;
    graphic = InvalidPictureOfSize(sender.GetStyle(), width, height);
}

TRVImportPictureScope::TRVImportPictureScope(TCustomZozaRizaEdit& editor)
{
    TCustomZozaRizaEdit* current = &editor;
    // Follows the chain of open cell editors, a table cell within a table cell, since the paste
    // may end up in the innermost one. The depth limit ends the walk even if the chain does not.
    for (int depth = 0; current && depth <= RVMaxNestingDepth; ++depth, current = current->InplaceEditEditor())
        if (!current->OnImportPicture) {
            // An editor with a handler of its own keeps it and is not recorded. For the same
            // reason a scope opened inside another one installs nothing on the editors already
            // served, and the outer scope's handler stays until that scope ends.
            current->OnImportPicture = LoadImportedPicture;
            m_installed.emplace_back(current);
        }
}

TRVImportPictureScope::~TRVImportPictureScope()
{
    // The guarded pointers turn null when an editor is destroyed, as a cell editor can be during
    // the paste or load, so just the surviving ones are reset.
    for (const QPointer<TCustomZozaRizaEdit>& editor : m_installed)
        if (editor)
            editor->OnImportPicture = nullptr;
}
