// Fuzz target for long editing sessions. The first bytes choose a small starting document (text in
// several scripts, lists on two levels, pictures, a horizontal line, a page break, notes, a table
// with merged cells), the page width and whether text is measured with the screen's fonts or with
// fixed metrics; every following byte group is one user command sent to a live editor as the
// user's keys and the tool bars' actions reach it: keys with the text the platform gives them,
// selections by keys and by range, the clipboard (RVF, RTF, plain text), formatting, lists,
// insertions, table commands, find and replace, Undo and Redo.
//
// After every command: nothing was thrown; the caret stands on a stop of its own drawing piece;
// in every document the first item starts a paragraph, an item that continues a paragraph has
// its paragraph style, an item that takes a whole line (a horizontal line, a table) shares its
// paragraph with nothing, a list marker starts its paragraph, and the numbering lists hold
// exactly the document's markers and numbered items; every table's grid is sound; the layout
// equals a full format of a copy; the RVF read back saves the same bytes, with and without style
// tables; undoing the command gives the document before it and redoing it the document after it.
// At the end, undoing everything gives the first document, redoing everything the last, and the
// RTF of the last document reads back with the same text. A failed check prints what broke and
// the commands so far, and traps.
//
// QV_SESSION_VERBOSE=1 in the environment prints every command and the document after it.
#include "fuzz/FuzzDocument.h"

#include "platform/Bitmap.h"
#include "platform/Clipboard.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/FontMetrics.h"
#include "platform/QtConvert.h"
#include "platform/QtInput.h"
#include "platform/RecordingCanvas.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVSeqItem.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/edit/RVEditScopes.h"
#include "richtext/io/RVRTFProps.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/ListLevels.h"
#include "richtext/ui/RVCharCase.h"
#include "tests/richtext/layout/RVLayoutTestSupport.h"
#include "tests/support/TypedKeys.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int MaxCommands = 100;

// The input read from the front; past its end every byte is 0.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool AtEnd() const { return m_pos >= m_size; }
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // A number below n (n > 0).
    int Pick(int n) { return n > 0 ? Byte() % n : 0; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Text typed in the scripts the users write in; each word is typed key by key.
const char* const Words[] = {
    "a",
    "Xy",
    " ",
    ", ",
    "word ",
    "\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88",  // Žluťoučký kůň
    "\xD0\xB6\xD1\x83\xD0\xBA ",                                  // жук
    "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1",           // Ελλάδα
    "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",                           // שלום
    "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",                   // مرحبا
    "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87",  // नमस्ते
    "\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2",          // ภาษา
    "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B\xE3\x81\xAA",          // 漢字かな
    "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4",                       // 한국어
    "\xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",          // emoji, a skin tone
    "e\xCC\x81",                                                  // e and a combining acute
};

// What find and replace look for and put in.
const char* const FindTexts[] = {"a", "word", "\xC5\xBDlu", "\xD0\xB6\xD1\x83\xD0\xBA", "e", " ", "Xy"};
const char* const ReplaceTexts[] = {"", "b", "WORD", "\xD1\x84", "\xE6\xBC\xA2", "ab cd"};

std::u16string Utf16(const std::string& utf8) { return qv::Utf8ToUtf16(utf8); }

std::string Utf8Of(TCustomRVData& data, int itemNo)
{
    TCustomRVItemInfo* item = data.GetItem(itemNo);
    const std::string& raw = data.GetItemTextRaw(itemNo);
    if (item->IsUnicode())
        return qv::Utf16ToUtf8(RawUnicodeToWideString(raw));
    return qv::CodePageToUtf8(raw, data.GetStyleCodePage(data.GetActualStyle(*item)));
}

// One line per item, cells and notes indented under their item: for the failure report.
void Dump(TCustomRVData& data, std::string& out, int depth)
{
    if (depth > 8)
        return;
    const std::string indent(static_cast<std::size_t>(depth) * 4, ' ');
    for (int i = 0; i < data.GetItemCount(); ++i) {
        TCustomRVItemInfo* item = data.GetItem(i);
        char head[96];
        std::snprintf(head, sizeof head, "%s%3d %s%s%s style %d para %d ", indent.c_str(), i,
            item->IsParaStart() ? "P" : (item->GetBR() ? "B" : "-"), item->GetPageBreakBefore() ? "=" : " ",
            item->GetBoolValue(0) ? "W" : " ", item->StyleNo, item->ParaNo);
        out += head;
        if (item->StyleNo >= 0)
            out += "\"" + Utf8Of(data, i) + "\"";
        else
            out += item->ClassName();
        if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item))
            out += " list " + std::to_string(marker->ListNo) + "." + std::to_string(marker->Level);
        out += "\n";
        if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item))
            Dump(*note->Document, out, depth + 1);
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item))
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c)) {
                        out += indent + "  cell " + std::to_string(r) + "," + std::to_string(c)
                            + (cell->GetRVData() != cell ? " (edited)" : "") + "\n";
                        Dump(*cell->GetRVData(), out, depth + 1);
                    }
    }
}

// The text of a document, its tables' cells and its notes, one paragraph a line, without empty
// paragraphs: what any reader of the document reads, whatever items, styles and numbering carry
// it (RTF, for one, writes a horizontal line as the border of an empty paragraph).
void CollectText(TCustomRVData& data, std::vector<std::string>& paragraphs, int depth)
{
    if (depth > 16)
        return;
    paragraphs.emplace_back();
    for (int i = 0; i < data.GetItemCount(); ++i) {
        TCustomRVItemInfo* item = data.GetItem(i);
        if (item->IsParaStart())
            paragraphs.emplace_back();
        else if (item->GetBR())
            paragraphs.back() += "\n";
        if (item->StyleNo >= 0)
            paragraphs.back() += Utf8Of(data, i);
        else if (item->StyleNo == rvsTab)
            paragraphs.back() += "\t";
        if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item))
            CollectText(*note->Document, paragraphs, depth + 1);
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item))
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c))
                        CollectText(*cell->GetRVData(), paragraphs, depth + 1);
    }
}

std::string TextOf(TCustomRVData& data)
{
    std::vector<std::string> paragraphs;
    CollectText(data, paragraphs, 0);
    std::string text;
    for (const std::string& paragraph : paragraphs)
        if (!paragraph.empty())
            text += paragraph + "\n";
    return text;
}

// What an input posted, and what that posts in turn, handled until nothing is left, as the event
// loop does before the next input (a cell editor closes before an undo, and undo in a cell opens
// the cell's editor again, through chains of posted calls); a step that keeps posting itself ends
// after a bounded number of rounds.
void Pump()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!dispatcher || !dispatcher->processEvents(QEventLoop::AllEvents))
            break;
    }
}

// An editor as the publication page sets it up, formatting with the screen's fonts or with fixed
// metrics (10 pixels a character); shown, or (a copy for the checks) laid out without painting.
class PageEditor {
public:
    PageEditor(TRVStyle& style, bool fixedMetrics, int textWidth, bool shown)
        : m_metrics(10)
        , m_canvas(m_metrics, 4000, 4000)
    {
        editor.SetStyle(&style);
        if (fixedMetrics)
            editor.OnGetFormatCanvas = [this](TCustomZozaRiza&, qv::Canvas*) -> qv::Canvas* { return &m_canvas; };
        editor.MinTextWidth = textWidth;
        editor.MaxTextWidth = textWidth;
        editor.Options = rvoAllowSelection | rvoShowCheckpoints | rvoShowPageBreaks | rvoTagsArePChars
            | rvoAutoCopyText | rvoAutoCopyUnicodeText | rvoAutoCopyRVF | rvoAutoCopyImage | rvoAutoCopyRTF
            | rvoDblClickSelectsWord | rvoRClickDeselects;
        editor.AcceptDragDropFormats
            = rvddRVF | rvddRTF | rvddText | rvddUnicodeText | rvddBitmap | rvddMetafile | rvddURL | rvddFiles;
        TRVRTFReaderProperties& rtf = editor.RTFReadProperties();
        rtf.UnicodeMode = rvruMixed;
        rtf.TextStyleMode = rvrsAddIfNeeded;
        rtf.ParaStyleMode = rvrsAddIfNeeded;
        editor.RVFOptions = rvfoSavePicturesBody | rvfoSaveControlsBody | rvfoSaveBinary;
        editor.resize(textWidth + 60, 240);
        editor.show();
        // A copy lays out as the editor does, but nobody looks at it.
        if (!shown)
            editor.setUpdatesEnabled(false);
    }

    TZozaRizaEdit editor;

private:
    qv::FixedFontMetrics m_metrics;
    qv::RecordingCanvas m_canvas;
};

// The publication's style sheet as a new page has it: one text and one paragraph style.
std::unique_ptr<TRVStyle> PageStyleSheet()
{
    auto style = std::make_unique<TRVStyle>();
    style->TextStyles()[0].SetStyleName("Normal");
    style->TextStyles()[0].FontName = "Arial";
    while (style->TextStyles().Count() > 1)
        style->TextStyles().Delete(style->TextStyles().Count() - 1);
    while (style->ParaStyles().Count() > 1)
        style->ParaStyles().Delete(style->ParaStyles().Count() - 1);
    style->ParaStyles()[0].SetStyleName("Left");
    style->UseSound = false;
    return style;
}

std::string RVFOf(TCustomZozaRiza& control, bool styleTables)
{
    const TRVFOptions options = control.RVFOptions;
    if (styleTables)
        control.RVFOptions |= rvfoSaveTextStyles | rvfoSaveParaStyles;
    TRVMemoryStream stream;
    const bool saved = control.SaveRVFToStream(stream, false);
    control.RVFOptions = options;
    return saved ? std::string(stream.Bytes()) : std::string("(not saved)");
}

bool LoadRVF(TCustomZozaRiza& control, const std::string& rvf)
{
    TRVMemoryStream stream;
    stream.WriteString(rvf);
    stream.SetPosition(0);
    const bool loaded = control.LoadRVFFromStream(stream);
    control.Format();
    return loaded;
}

// The state of the undo lists down the chain of open cell editors.
struct UndoLevel {
    TCustomZozaRizaEdit* Editor;
    int Undo;
    int Redo;
    const TRVUndoInfos* Top;
};

class Session {
public:
    Session(Input& in, bool verbose)
        : m_in(in)
        , m_verbose(verbose)
    {
        const std::uint8_t setup = in.Byte();
        static const int widths[] = {784, 360, 200, 560};
        m_fixedMetrics = setup & 1;
        m_width = widths[(setup >> 1) & 3];
        m_style = PageStyleSheet();
        m_page = std::make_unique<PageEditor>(*m_style, m_fixedMetrics, m_width, true);
        m_copy = std::make_unique<PageEditor>(*m_style, m_fixedMetrics, m_width, false);
        m_styledStyle = PageStyleSheet();
        m_styledCopy = std::make_unique<PageEditor>(*m_styledStyle, true, m_width, false);
        m_page->editor.activateWindow();
        m_page->editor.setFocus();
    }

    ~Session()
    {
        // The cell editor goes before its table.
        CloseCellEditors();
    }

    TZozaRizaEdit& Root() { return m_page->editor; }
    TCustomZozaRizaEdit& Inner() { return *Root().GetInnermostEditor(); }
    TRVEditRVData& Data() { return Inner().EditData(); }

    void Run()
    {
        Build(m_in.Byte() | (m_in.Byte() << 8));
        const std::string first = RVFOf(Root(), false);
        CheckAll();
        for (int step = 0; step < MaxCommands && !m_in.AtEnd(); ++step) {
            m_step = step;
            const std::string before = RVFOf(Root(), false);
            m_command.clear();
            m_inverse = Inverse::None;
            try {
                Command();
                Pump();
            } catch (const std::exception& error) {
                Fail(std::string("the command raised: ") + error.what());
            }
            m_log.push_back(m_command);
            if (m_verbose) {
                std::string dump;
                Dump(Root().RVData(), dump, 0);
                std::fprintf(stderr, "step %d: %s\n%s", step, m_command.c_str(), dump.c_str());
            }
            CheckAll();
            CheckUndoOfStep(before);
        }
        m_step = -1;
        m_command = "the end of the session";
        // What was undone last is redone first: the last document is the one with everything
        // redone.
        RedoEverything();
        const std::string last = RVFOf(Root(), false);
        for (int guard = 0; Root().CanUndo() != rvukNone; ++guard) {
            if (guard > 100000)
                Fail("Undo never ends");
            UndoOrRedo(false);
        }
        Expect(RVFOf(Root(), false) == first, "undoing everything does not give the first document", first);
        RedoEverything();
        Expect(RVFOf(Root(), false) == last, "redoing everything does not give the last document", last);
        CheckAll();
        CheckRTFReadsBack();
    }

private:
    void RedoEverything()
    {
        for (int guard = 0; Root().CanRedo() != rvukNone; ++guard) {
            if (guard > 100000)
                Fail("Redo never ends");
            UndoOrRedo(true);
        }
    }

    // With a cell editor open, Undo and Redo close it first by a posted call.
    void UndoOrRedo(bool redo)
    {
        const bool posted = Root().InplaceEditEditor() != nullptr;
        redo ? Root().Redo() : Root().Undo();
        if (posted)
            Pump();
    }

    // ---- reporting --------------------------------------------------------------------------------

    [[noreturn]] void Fail(const std::string& what)
    {
        std::fprintf(stderr, "\nediting session fault at step %d (%s): %s\n", m_step, m_command.c_str(), what.c_str());
        std::fprintf(stderr, "setup: %s metrics, text width %d; the commands:\n", m_fixedMetrics ? "fixed" : "screen",
            m_width);
        std::fprintf(stderr, "  %s\n", m_built.c_str());
        for (std::size_t i = 0; i < m_log.size(); ++i)
            std::fprintf(stderr, "  %zu: %s\n", i, m_log[i].c_str());
        std::string dump;
        Dump(Root().RVData(), dump, 0);
        std::fprintf(stderr, "the document:\n%s", dump.c_str());
        __builtin_trap();
    }

    void Expect(bool condition, const std::string& what, const std::string& expectedRVF = std::string())
    {
        if (condition)
            return;
        if (!expectedRVF.empty()) {
            std::string dump;
            PageEditor shown(*m_style, true, m_width, false);
            if (LoadRVF(shown.editor, expectedRVF))
                Dump(shown.editor.RVData(), dump, 0);
            else
                dump = "(does not read: " + std::to_string(expectedRVF.size()) + " bytes)\n";
            std::fprintf(stderr, "the document expected:\n%s", dump.c_str());
        }
        Fail(what);
    }

    void Note(const std::string& text)
    {
        if (!m_command.empty())
            m_command += ", ";
        m_command += text;
    }

    // ---- the starting document --------------------------------------------------------------------

    // A Unicode copy of the current text style (bold when asked), made as the editor makes one.
    int UnicodeStyle(bool bold)
    {
        TFontInfo copy;
        copy.Assign(m_style->TextStyles()[0]);
        copy.Unicode = true;
        if (bold)
            copy.Style |= qv::fsBold;
        return StyleForText(copy, 0);
    }

    void TypeText(const char* utf8) { Inner().InsertTextW(Utf16(utf8)); }

    // The parts chosen by the bits, made with the editor's commands and laid out; nothing to undo.
    void Build(int parts)
    {
        TZozaRizaEdit& editor = Root();
        editor.Clear();
        editor.Format();
        const int plain = UnicodeStyle(false), bold = UnicodeStyle(true);
        editor.SetCurTextStyleNo(plain);
        m_built = "start:";
        auto paragraph = [&] { editor.DoEnter(false); };
        if (parts & 1) {
            m_built += " text";
            TypeText("\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88 \xC3\xBAp\xC4\x9Bl ");
            editor.SetCurTextStyleNo(bold);
            TypeText("d\xC3\xA1" "belsk\xC3\xA9");
            editor.SetCurTextStyleNo(plain);
            TypeText(" \xC3\xB3" "dy.");
            paragraph();
        }
        if (parts & 2) {
            m_built += " scripts";
            TypeText("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1, "
                     "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7");
            paragraph();
            TypeText("\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 \xE0\xB8\xA0\xE0\xB8\xB2"
                     "\xE0\xB8\xA9\xE0\xB8\xB2 \xE6\xBC\xA2\xE5\xAD\x97 \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 "
                     "\xF0\x9F\x98\x80 e\xCC\x81");
            paragraph();
        }
        auto list = [&](bool numbered, const char* first, const char* second, const char* third) {
            const int start = Data().GetItemCount() - 1;
            TypeText(first);
            editor.DoEnter(true);
            TypeText("continued");
            paragraph();
            TypeText(second);
            paragraph();
            TypeText(third);
            TRVEditRVData& data = Data();
            const int end = data.GetItemCount() - 1;
            data.SetSelectionBounds(start, data.GetOffsBeforeItem(start), end, data.GetOffsAfterItem(end));
            editor.ApplyListStyle(ListStyle(numbered), 0, 1, false);
            // The middle item one level down.
            int middle = -1;
            for (int i = Data().GetItemCount() - 1, seen = 0; i >= 0 && middle < 0; --i)
                if (Data().GetItemStyle(i) == rvsListMarker && ++seen == 2)
                    middle = i + 1;
            if (middle > 0) {
                Data().Deselect(nullptr, false);
                Data().SetCaretToItem(middle, Data().GetOffsBeforeItem(middle));
                editor.ChangeListLevels(1);
            }
            TRVEditRVData& after = Data();
            const int last = after.GetItemCount() - 1;
            after.Deselect(nullptr, false);
            after.SetCaretToItem(last, after.GetOffsAfterItem(last));
            paragraph();
            editor.RemoveLists();
        };
        if (parts & 4) {
            m_built += " bullets";
            list(false, "bullet one", "bullet two", "bullet three");
        }
        if (parts & 8) {
            m_built += " numbering";
            list(true, "first", "second", "third");
        }
        if (parts & 0x10) {
            m_built += " pictures";
            TypeText("picture ");
            editor.InsertPicture("", Picture(24, 16), rvvaBaseline);
            TypeText(" between ");
            editor.InsertPicture("", Picture(40, 30), rvvaAbsMiddle);
            paragraph();
        }
        if (parts & 0x20) {
            m_built += " line";
            TypeText("above the line");
            paragraph();
            editor.InsertBreak(1, rvbrsLine, qv::clNone);
            TypeText("below the line");
            paragraph();
        }
        if (parts & 0x40) {
            m_built += " page-break";
            editor.InsertPageBreak();
            TypeText("on a new page");
            paragraph();
        }
        if (parts & 0x80) {
            m_built += " notes";
            TypeText("noted");
            InsertNote(false);
            TypeText(" text and an endnote");
            InsertNote(true);
            TypeText(".");
            paragraph();
        }
        if (parts & 0x100) {
            m_built += " table";
            InsertTable(3, 3, true);
            CloseCellEditors();
            TRVEditRVData& data = Data();
            const int last = data.GetItemCount() - 1;
            data.SetCaretToItem(last, data.GetOffsAfterItem(last));
            TypeText("after the table");
        }
        if (parts & 0x200) {
            m_built += " right-aligned";
            paragraph();
            TypeText("right");
            SetAlignment(rvaRight);
        }
        editor.SetCurTextStyleNo(0);
        editor.Format();
        editor.ClearUndo();
        Data().SetCaretToItem(0, Data().GetOffsBeforeItem(0));
        editor.Modified = false;
        Pump();
    }

    std::unique_ptr<TRVGraphic> Picture(int width, int height)
    {
        qv::Bitmap bitmap(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bitmap.SetPixel(x, y, static_cast<qv::TColor>((x * 8) | ((y * 8) << 8)));
        return std::make_unique<TRVBitmapGraphic>(std::move(bitmap));
    }

    // ---- styles as the tool bars' actions find or add them -----------------------------------------

    int StyleForText(const TFontInfo& copy, int baseStyle)
    {
        const int found = m_style->TextStyles().FindSuchStyle(baseStyle, copy, RVAllFontInfoProperties);
        if (found >= 0)
            return found;
        TFontInfo& added = m_style->TextStyles().Add();
        added.Assign(copy);
        added.SetStandard(false);
        return m_style->TextStyles().Count() - 1;
    }

    int StyleForPara(const TParaInfo& copy, int baseStyle)
    {
        const int found = m_style->ParaStyles().FindSuchStyle(baseStyle, copy, RVAllParaInfoProperties);
        if (found >= 0)
            return found;
        TParaInfo& added = m_style->ParaStyles().Add();
        added.Assign(copy);
        added.SetStandard(false);
        return m_style->ParaStyles().Count() - 1;
    }

    int ListStyle(bool numbered)
    {
        TRVListLevelCollection levels;
        if (numbered)
            FillNumberingLevels(levels);
        else
            FillBulletLevels(levels);
        TRVListInfos& lists = m_style->ListStyles();
        int listNo = lists.FindStyleWithLevels(levels, "2", false);
        if (listNo < 0) {
            TRVListInfo& added = lists.Add();
            added.SetStandard(false);
            added.SetStyleName("2");
            added.OneLevelPreview = true;
            added.Levels.Assign(levels);
            listNo = added.Index();
        }
        return listNo;
    }

    // A style conversion of the selection (or of the style to type in) through the editor's
    // conversion handlers, set down the chain of cell editors as the actions set them: each style
    // met is copied from `styles`, changed by `modify` and found or added by `styleFor`, once.
    template <class Info, class Event, class Styles, class StyleFor>
    void Convert(Event TCustomZozaRizaEdit::*event, const Styles& styles,
        const std::function<void(Info&)>& modify, StyleFor styleFor, const std::function<void()>& apply)
    {
        std::map<int, int> made;
        auto handler = [&](TCustomZozaRizaEdit&, int styleNo, int, bool, int& newStyleNo) {
            auto it = made.find(styleNo);
            if (it == made.end()) {
                Info copy;
                copy.Assign(styles[styleNo]);
                modify(copy);
                it = made.emplace(styleNo, (this->*styleFor)(copy, styleNo)).first;
            }
            newStyleNo = it->second;
        };
        for (TCustomZozaRizaEdit* e = &Root(); e; e = e->InplaceEditEditor())
            e->*event = handler;
        apply();
        for (TCustomZozaRizaEdit* e = &Root(); e; e = e->InplaceEditEditor())
            e->*event = nullptr;
    }

    void ConvertText(const std::function<void(TFontInfo&)>& modify, int userData = 0)
    {
        Convert(&TCustomZozaRizaEdit::OnStyleConversion, m_style->TextStyles(), modify, &Session::StyleForText,
            [&] { Root().ApplyStyleConversion(userData); });
    }

    void ConvertPara(const std::function<void(TParaInfo&)>& modify)
    {
        Convert(&TCustomZozaRizaEdit::OnParaStyleConversion, m_style->ParaStyles(), modify,
            &Session::StyleForPara, [&] { Root().ApplyParaStyleConversion(0); });
    }

    void SetAlignment(TRVAlignment alignment)
    {
        ConvertPara([alignment](TParaInfo& para) { para.Alignment = alignment; });
    }

    // ---- insertions -------------------------------------------------------------------------------

    void InsertNote(bool endnote)
    {
        TCustomZozaRizaEdit& inner = Inner();
        TRVEditRVData& data = inner.EditData();
        const int textStyle = inner.GetCurTextStyleNo();
        std::unique_ptr<TCustomRVNoteItemInfo> note;
        if (endnote)
            note = std::make_unique<TRVEndnoteItemInfo>(&data, textStyle, 1, false);
        else
            note = std::make_unique<TRVFootnoteItemInfo>(&data, textStyle, 1, false);
        note->Document->AddItem("", std::make_unique<TRVNoteReferenceItemInfo>(note->Document.get(), 0));
        note->Document->AddText(endnote ? " the endnote" : " the footnote", 0, -1);
        inner.InsertItem("", std::move(note));
    }

    // Insert Table as the action does it: cells as wide as the text allows, the caret into the
    // first cell.
    void InsertTable(int rows, int cols, bool filled)
    {
        TCustomZozaRizaEdit& editor = Root();
        auto table = TRVTableItemInfo::CreateWithSize(rows, cols, &editor.RVData());
        table->SetBestWidth(0);
        table->SetBorderWidth(1);
        table->SetCellBorderWidth(1);
        table->SetCellPadding(1);
        const int textWidth = Inner().RVData().TextWidth - 10;
        const int cellWidth = (textWidth - (cols - 1) * 2 - 2 * (1 + 2) - 2 * cols) / cols;
        if (cellWidth >= 1)
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c))
                        cell->SetBestWidth(cellWidth);
        if (filled) {
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols; ++c) {
                    TRVTableCellData* cell = table->GetCell(r, c);
                    cell->Clear();
                    cell->AddText(std::string(1, char('a' + r)) + std::to_string(c), 0, 0);
                }
            // The first row's first two cells merged, and the last column's last two rows.
            table->MergeCells(0, 0, 2, 1, true);
            if (rows > 2 && cols > 2)
                table->MergeCells(rows - 2, cols - 1, 1, 2, true);
        }
        TRVTableItemInfo* inserted = table.get();
        if (editor.InsertItem("", std::move(table)))
            inserted->EditCell(0, 0);
    }

    // ---- the chain of cell editors ----------------------------------------------------------------

    std::vector<UndoLevel> Levels()
    {
        std::vector<UndoLevel> levels;
        for (TCustomZozaRizaEdit* e = &Root(); e && levels.size() < 16; e = e->InplaceEditEditor()) {
            TRVEditRVData& data = e->EditData();
            levels.push_back({e, data.FUndoList->Count(), data.FRedoList->Count(), data.FUndoList->Last()});
        }
        return levels;
    }

    void CloseCellEditors()
    {
        TRVEditRVData& data = Root().EditData();
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i))) {
                int row = -1, col = -1;
                if (table->GetEditedCell(row, col))
                    table->DestroyInplaceEditor(true);
            }
        Pump();
    }

    // Where the cell editors stand: each level's table item and cell, to open them again after a
    // check's Undo closed them.
    struct CellPlace {
        int ItemNo, Row, Col;
    };

    std::vector<CellPlace> CellPath()
    {
        std::vector<CellPlace> path;
        TCustomZozaRizaEdit* e = &Root();
        while (TCustomZozaRizaEdit* inner = e->InplaceEditEditor()) {
            TRVEditRVData& data = e->EditData();
            bool found = false;
            for (int i = 0; i < data.GetItemCount() && !found; ++i)
                if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i))) {
                    int row = -1, col = -1;
                    if (table->GetEditedCell(row, col)) {
                        path.push_back({i, row, col});
                        found = true;
                    }
                }
            if (!found)
                break;
            e = inner;
        }
        return path;
    }

    void Reopen(const std::vector<CellPlace>& path)
    {
        for (const CellPlace& place : path) {
            TRVEditRVData& data = Data();
            if (place.ItemNo >= data.GetItemCount())
                return;
            auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(place.ItemNo));
            if (!table || place.Row >= table->RowCount() || place.Col >= table->ColCount()
                || !table->GetCell(place.Row, place.Col))
                return;
            table->EditCell(place.Row, place.Col);
            Pump();
        }
    }

    // ---- keys -------------------------------------------------------------------------------------

    // A key pressed and released in the editor that has the focus, through the handler its widget
    // hands key events to.
    void Key(int key, Qt::KeyboardModifiers modifiers, const QString& text)
    {
        Observe([&] {
            QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
            Inner().KeyInput(qv::VirtualKeyOf(press), qv::ShiftStateOf(modifiers), qv::FromQString(text));
            Pump();
            QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
            Inner().KeyUp(qv::VirtualKeyOf(release), qv::ShiftStateOf(modifiers));
        });
    }

    void Type(const std::string& utf8)
    {
        ForEachTypedKey(utf8, [this](int key, const QString& text) { Key(key, Qt::NoModifier, text); });
    }

    // ---- the commands -----------------------------------------------------------------------------

    void Command()
    {
        switch (m_in.Pick(17)) {
        case 0:
        case 1: {
            const std::string word = Words[m_in.Pick(std::size(Words))];
            Note("type \"" + word + "\"");
            Type(word);
            break;
        }
        case 2: EditKey(); break;
        case 3: CaretKey(); break;
        case 4: Observe([this] { Range(); }); break;
        case 5: Clipboard(); break;
        case 6: Observe([this] { TextFormat(); }); break;
        case 7: Observe([this] { ParaFormat(); }); break;
        case 8: Observe([this] { Lists(); }); break;
        case 9: Observe([this] { Insert(); }); break;
        case 10: Observe([this] { TableCommand(); }); break;
        case 11: Observe([this] { Cells(); }); break;
        case 12: Observe([this] { FindReplace(); }); break;
        case 13: {
            Note("ctrl+z");
            Key(Qt::Key_Z, Qt::ControlModifier, QString(QChar(0x1A)));
            m_inverse = Inverse::Redo;
            break;
        }
        case 14: {
            Note("ctrl+shift+z");
            Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(0x1A)));
            m_inverse = Inverse::Undo;
            break;
        }
        case 15: Observe([this] { CharacterCase(); }); break;
        default: {
            const std::string text = Words[m_in.Pick(std::size(Words))];
            Note("input method \"" + text + "\"");
            Observe([&] {
                Inner().ImeStartComposition();
                Inner().ImeComposition(Utf16(text));
            });
        }
        }
    }

    // Character Case: title case for text without lower-case letters, upper case for text without
    // upper-case ones, lower case for mixed text.
    void CharacterCase()
    {
        bool noLower = true, noUpper = true;
        DetectSelectionCase(Root(), noLower, noUpper);
        if (noLower && noUpper) {
            Note("character case of nothing");
            return;
        }
        const TRVCharCase mode = noLower ? rvccTitleCase : noUpper ? rvccUpperCase : rvccLowerCase;
        Note("character case " + std::to_string(mode));
        ChangeSelectionCase(Root(), mode);
    }

    void EditKey()
    {
        struct Edit {
            const char* Name;
            int Key;
            Qt::KeyboardModifiers Modifiers;
            const char* Text;
        };
        static const Edit edits[] = {
            {"enter", Qt::Key_Return, Qt::NoModifier, "\r"},
            {"shift+enter", Qt::Key_Return, Qt::ShiftModifier, "\r"},
            {"backspace", Qt::Key_Backspace, Qt::NoModifier, "\b"},
            {"ctrl+backspace", Qt::Key_Backspace, Qt::ControlModifier, "\x7f"},
            {"delete", Qt::Key_Delete, Qt::NoModifier, "\x7f"},
            {"ctrl+delete", Qt::Key_Delete, Qt::ControlModifier, "\x7f"},
            {"tab", Qt::Key_Tab, Qt::NoModifier, "\t"},
            {"escape", Qt::Key_Escape, Qt::NoModifier, "\x1b"},
        };
        const Edit& e = edits[m_in.Pick(std::size(edits))];
        Note(e.Name);
        Key(e.Key, e.Modifiers, QString::fromLatin1(e.Text));
    }

    void CaretKey()
    {
        struct Caret {
            const char* Name;
            int Key;
        };
        static const Caret keys[] = {
            {"left", Qt::Key_Left}, {"right", Qt::Key_Right}, {"up", Qt::Key_Up}, {"down", Qt::Key_Down},
            {"home", Qt::Key_Home}, {"end", Qt::Key_End}, {"page up", Qt::Key_PageUp}, {"page down", Qt::Key_PageDown},
        };
        const std::uint8_t b = m_in.Byte();
        const Caret& k = keys[b % std::size(keys)];
        Qt::KeyboardModifiers modifiers;
        std::string name;
        if (b & 0x10) {
            modifiers |= Qt::ShiftModifier;
            name += "shift+";
        }
        if ((b & 0x60) == 0x60) {
            modifiers |= Qt::ControlModifier;
            name += "ctrl+";
        }
        const int times = 1 + ((b >> 7) & 1) * 2;
        Note(name + k.Name + (times > 1 ? " x3" : ""));
        for (int i = 0; i < times; ++i)
            Key(k.Key, modifiers, QString());
    }

    // A place in the editor's document: an item and an offset in it.
    void PickPlace(TRVEditRVData& data, int& itemNo, int& offs)
    {
        const int count = data.GetItemCount();
        itemNo = m_in.Pick(std::max(count, 1));
        const int before = data.GetOffsBeforeItem(itemNo), after = data.GetOffsAfterItem(itemNo);
        offs = before + m_in.Pick(after - before + 1);
    }

    void Range()
    {
        TRVEditRVData& data = Data();
        const int kind = m_in.Pick(4);
        if (kind == 3) {
            Note("select all");
            Inner().SelectAll();
            Inner().Invalidate();
            return;
        }
        int a = 0, aOffs = 0;
        PickPlace(data, a, aOffs);
        if (kind == 0) {
            Note("caret at " + std::to_string(a) + ":" + std::to_string(aOffs));
            data.Deselect(nullptr, false);
            data.SetCaretToItem(a, aOffs);
        } else {
            int b = 0, bOffs = 0;
            PickPlace(data, b, bOffs);
            Note("select " + std::to_string(a) + ":" + std::to_string(aOffs) + "-" + std::to_string(b) + ":"
                + std::to_string(bOffs));
            data.SetSelectionBounds(a, aOffs, b, bOffs);
        }
        Inner().Invalidate();
    }

    void Clipboard()
    {
        switch (m_in.Pick(8)) {
        case 0: Note("ctrl+c"); Key(Qt::Key_C, Qt::ControlModifier, QString(QChar(3))); break;
        case 1: Note("ctrl+x"); Key(Qt::Key_X, Qt::ControlModifier, QString(QChar(0x18))); break;
        case 2: Note("ctrl+v"); Key(Qt::Key_V, Qt::ControlModifier, QString(QChar(0x16))); break;
        case 3: Note("shift+delete"); Key(Qt::Key_Delete, Qt::ShiftModifier, QString(QChar(0x7F))); break;
        case 4: Note("shift+insert"); Key(Qt::Key_Insert, Qt::ShiftModifier, QString()); break;
        case 5: Note("paste special rtf"); Observe([this] { Root().PasteRTF(); }); break;
        case 6: Note("paste special text"); Observe([this] { Root().PasteTextW(); }); break;
        default: Note("paste special rvf"); Observe([this] { Root().PasteRVF(); });
        }
    }

    void TextFormat()
    {
        const std::uint8_t b = m_in.Byte();
        const int current = Inner().GetCurTextStyleNo();
        const TFontInfo& now = m_style->TextStyles()[current];
        switch (b % 8) {
        case 0:
        case 1:
        case 2:
        case 3: {
            static const qv::TFontStyles flags[] = {qv::fsBold, qv::fsItalic, qv::fsUnderline, qv::fsStrikeOut};
            static const char* const names[] = {"bold", "italic", "underline", "strikeout"};
            const qv::TFontStyles flag = flags[b % 4];
            const bool on = !(now.Style & flag);
            Note(std::string(names[b % 4]) + (on ? " on" : " off"));
            ConvertText([flag, on](TFontInfo& f) {
                if (on)
                    f.Style |= flag;
                else
                    f.Style &= qv::TFontStyles(~flag);
            });
            break;
        }
        case 4: {
            static const int sizes[] = {8, 10, 14, 24};
            const int size = sizes[(b >> 3) % 4];
            Note("font size " + std::to_string(size));
            ConvertText([size](TFontInfo& f) { f.Size = size; });
            break;
        }
        case 5: {
            static const char* const faces[] = {"Arial", "Times New Roman", "Courier New", "Tahoma"};
            const std::string face = faces[(b >> 3) % 4];
            Note("font " + face);
            ConvertText([face](TFontInfo& f) { f.FontName = face; });
            break;
        }
        case 6: {
            static const qv::TColor colors[] = {qv::clRed, qv::clBlue, qv::clWindowText, qv::clGreen};
            const qv::TColor color = colors[(b >> 3) % 4];
            Note("text colour " + std::to_string(color));
            ConvertText([color](TFontInfo& f) { f.Color = color; });
            break;
        }
        default: {
            const auto type = static_cast<TRVSubSuperScriptType>((b >> 3) % 3);
            Note("script position " + std::to_string(type));
            ConvertText([type](TFontInfo& f) { f.SubSuperScriptType = type; });
        }
        }
    }

    void ParaFormat()
    {
        const std::uint8_t b = m_in.Byte();
        switch (b % 5) {
        case 0: {
            static const TRVAlignment alignments[] = {rvaLeft, rvaCenter, rvaRight, rvaJustify};
            const TRVAlignment alignment = alignments[(b >> 3) % 4];
            Note("align " + std::to_string(alignment));
            SetAlignment(alignment);
            break;
        }
        case 1:
        case 2: {
            // Increase and Decrease Indent: one group of the paragraphs' indent and the list levels.
            const bool increase = b % 5 == 1;
            Note(increase ? "increase indent" : "decrease indent");
            TCustomZozaRizaEdit& inner = Inner();
            inner.BeginUndoGroup(rvukParaStyle);
            inner.SetUndoGroupMode(true);
            try {
                ConvertPara([increase](TParaInfo& p) {
                    p.LeftIndent = increase ? std::min(p.LeftIndent + 24, 1000) : std::max(p.LeftIndent - 24, 0);
                    if (p.LeftIndent + p.FirstIndent < 0)
                        p.FirstIndent = -p.LeftIndent;
                });
                Root().ChangeListLevels(increase ? 1 : -1);
            } catch (...) {
                inner.SetUndoGroupMode(false);
                throw;
            }
            inner.SetUndoGroupMode(false);
            break;
        }
        case 3: {
            const int space = ((b >> 3) % 3) * 12;
            Note("space before and after " + std::to_string(space));
            ConvertPara([space](TParaInfo& p) {
                p.SpaceBefore = space;
                p.SpaceAfter = space / 2;
            });
            break;
        }
        default: {
            const auto mode = static_cast<TRVBiDiMode>((b >> 3) % 3);
            Note("paragraph direction " + std::to_string(mode));
            ConvertPara([mode](TParaInfo& p) { p.BiDiMode = mode; });
        }
        }
    }

    // The list of the paragraph at the caret of the innermost editor; -1 without a list.
    int CurrentListNo()
    {
        TRVEditRVData& data = Data();
        int listNo = -1, level = 0, startFrom = 1;
        bool useStartFrom = false;
        const int itemNo = Inner().GetCurItemNo();
        if (itemNo < 0 || data.GetListMarker(itemNo, listNo, level, startFrom, useStartFrom) < 0)
            return -1;
        return listNo;
    }

    void Lists()
    {
        const std::uint8_t b = m_in.Byte();
        switch (b % 5) {
        case 0:
        case 1: {
            // The Bullets and Numbering buttons: a list of their levels, or none when the caret's
            // paragraph has that list already.
            const bool numbered = b % 5 == 1;
            const int listNo = ListStyle(numbered);
            if (CurrentListNo() == listNo) {
                Note(numbered ? "numbering off" : "bullets off");
                Root().RemoveLists();
            } else {
                Note(numbered ? "numbering" : "bullets");
                Root().ApplyListStyle(listNo, -1, 1, false);
            }
            break;
        }
        case 2: {
            const int level = (b >> 3) % 3;
            const bool numbered = b & 0x80;
            Note(std::string(numbered ? "numbering" : "bullets") + " at level " + std::to_string(level));
            Root().ApplyListStyle(ListStyle(numbered), level, 1 + ((b >> 5) & 3), (b >> 5) & 1);
            break;
        }
        case 3: {
            const int step = (b & 0x08) ? 1 : -1;
            Note("list level " + std::to_string(step));
            Root().ChangeListLevels(step);
            break;
        }
        default: Note("remove lists"); Root().RemoveLists();
        }
    }

    void Insert()
    {
        const std::uint8_t b = m_in.Byte();
        switch (b % 9) {
        case 0: {
            const int w = 8 + (b >> 4) * 6, h = 8 + ((b >> 4) % 3) * 10;
            Note("insert picture " + std::to_string(w) + "x" + std::to_string(h));
            Root().InsertPicture("", Picture(w, h), static_cast<TRVVAlign>((b >> 4) % 5));
            break;
        }
        case 1: Note("insert horizontal line"); Root().InsertBreak(1, rvbrsLine, qv::clNone); break;
        case 2: Note("insert page break"); Root().InsertPageBreak(); break;
        case 3: Note("remove page break"); Inner().RemoveCurrentPageBreak(); break;
        case 4: Note("insert footnote"); InsertNote(false); break;
        case 5: Note("insert endnote"); InsertNote(true); break;
        case 6: {
            // A link typed into the link dialog: its text in a link style, the target as its tag.
            Note("insert hyperlink");
            TCustomZozaRizaEdit& inner = Inner();
            const int previous = inner.GetCurTextStyleNo();
            TFontInfo copy;
            copy.Assign(m_style->TextStyles()[previous]);
            copy.Jump = true;
            copy.Color = qv::clBlue;
            copy.Style |= qv::fsUnderline;
            copy.Unicode = true;
            copy.NextStyleNo = previous;
            inner.SetCurTextStyleNo(StyleForText(copy, previous));
            inner.InsertTextWithTagW(u"link \u017E", TRVTag::FromText("http://example.org/" + std::to_string(b >> 4)));
            inner.SetCurTextStyleNo(previous);
            break;
        }
        case 7: {
            // The link dialog on a selection: the text becomes (or stops being) a link, the target
            // its tag, as one group.
            const bool link = b & 0x10;
            Note(link ? "make hyperlink" : "remove hyperlink");
            TCustomZozaRizaEdit& inner = Inner();
            inner.BeginUndoGroup(rvukTag);
            inner.SetUndoGroupMode(true);
            try {
                ConvertText(
                    [link](TFontInfo& f) {
                        f.Jump = link;
                        f.Color = link ? qv::clBlue : qv::clWindowText;
                        if (link)
                            f.Style |= qv::fsUnderline;
                        else
                            f.Style &= qv::TFontStyles(~qv::fsUnderline);
                        f.NextStyleNo = -1;
                    },
                    link ? 1 : 0);
                TRVEditRVData& data = inner.EditData();
                int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
                data.GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
                for (int i = std::max(startNo, 0); i <= endNo && i < data.GetItemCount(); ++i)
                    if (data.GetItemStyle(i) >= 0)
                        inner.SetItemTagUndoable(i, TRVTag::FromText(link ? "http://example.org/" : ""));
            } catch (...) {
                inner.SetUndoGroupMode(false);
                throw;
            }
            inner.SetUndoGroupMode(false);
            break;
        }
        default: {
            Note("insert tab");
            Root().InsertTab();
        }
        }
    }

    void TableCommand()
    {
        const std::uint8_t b = m_in.Byte();
        if (b % 4 == 0) {
            const int rows = 1 + (b >> 2) % 4, cols = 1 + (b >> 4) % 3;
            Note("insert table " + std::to_string(rows) + "x" + std::to_string(cols));
            InsertTable(rows, cols, b & 0x80);
            return;
        }
        TCustomZozaRizaEdit* tableEditor = nullptr;
        TRVTableItemInfo* table = nullptr;
        if (!Root().GetCurrentItemOfClass(tableEditor, table)) {
            Note("table command without a table");
            return;
        }
        const int op = m_in.Pick(22);
        static const char* const names[] = {"insert row above", "insert row below", "insert column left",
            "insert column right", "delete rows", "delete columns", "merge cells", "split cells vertically",
            "split cells horizontally", "unmerge cells", "cell top", "cell middle", "cell bottom", "cell borders off",
            "cell borders on", "delete table", "select table", "select rows", "select columns", "select cell",
            "cell colour", "table colour"};
        Note(names[op]);
        TRVChangeCheck change(Root(), TRVChangeAsk::FromOutside);
        if (!change)
            return;
        int topRow = 0, leftCol = 0, colCount = 0, rowCount = 0;
        const bool bounds = table->GetNormalizedSelectionBounds(true, topRow, leftCol, colCount, rowCount);
        auto deleteTable = [&] {
            const int itemNo = table->GetMyItemNo();
            tableEditor->RVData().SetSelectionBounds(itemNo, 0, itemNo, 1);
            tableEditor->DeleteSelection();
        };
        // What the table commands do between the item modification bracket; false when they end
        // in another way.
        auto run = [&]() -> bool {
            switch (op) {
            case 0: if (bounds) table->InsertRowsAbove(1); return bounds;
            case 1: if (bounds) table->InsertRowsBelow(1); return bounds;
            case 2: if (bounds) table->InsertColsLeft(1); return bounds;
            case 3: if (bounds) table->InsertColsRight(1); return bounds;
            case 4:
            case 5: {
                if (!bounds)
                    return false;
                if ((op == 4 ? rowCount == table->RowCount() : colCount == table->ColCount())) {
                    deleteTable();
                    return false;
                }
                tableEditor->BeginUndoGroup(rvukModifyItem);
                TRVUndoGroupScope group(tableEditor->EditData());
                if (op == 4)
                    table->DeleteSelectedRows();
                else
                    table->DeleteSelectedCols();
                table->DeleteEmptyRows();
                table->DeleteEmptyCols();
                return true;
            }
            case 6: {
                if (!table->CanMergeSelectedCells(true))
                    return false;
                tableEditor->BeginUndoGroup(rvukModifyItem);
                TRVUndoGroupScope group(tableEditor->EditData());
                table->MergeSelectedCells(true);
                table->DeleteEmptyRows();
                table->DeleteEmptyCols();
                if (bounds)
                    table->Select(topRow, leftCol, 0, 0);
                return true;
            }
            case 7:
            case 8: {
                if (!bounds)
                    return false;
                tableEditor->BeginUndoGroup(rvukModifyItem);
                TRVUndoGroupScope group(tableEditor->EditData());
                if (op == 7)
                    table->SplitSelectedCellsVertically(2);
                else
                    table->SplitSelectedCellsHorizontally(2);
                table->DeleteEmptyRows();
                table->DeleteEmptyCols();
                return true;
            }
            case 9:
                if (!bounds)
                    return false;
                table->UnmergeSelectedCells(true, true);
                return true;
            case 10:
            case 11:
            case 12:
            case 13:
            case 14:
            case 20: {
                if (!bounds)
                    return false;
                tableEditor->BeginUndoGroup(rvukModifyItem);
                TRVUndoGroupScope group(tableEditor->EditData());
                for (int r = 0; r < table->RowCount(); ++r)
                    for (int c = 0; c < table->ColCount(); ++c) {
                        TRVTableCellData* cell = table->GetCell(r, c);
                        if (!cell || !(table->IsCellSelected(r, c) || cell->GetRVData() != cell))
                            continue;
                        if (op <= 12)
                            table->ChangeCellVAlign(op == 10 ? rvcTop : op == 11 ? rvcMiddle : rvcBottom, r, c);
                        else if (op == 20)
                            table->ChangeCellColor(qv::clYellow, r, c);
                        else
                            table->ChangeCellVisibleBorders(op == 14, op == 14, op == 14, op == 14, r, c);
                    }
                return true;
            }
            case 15: deleteTable(); return false;
            case 16: table->SelectRows(0, table->RowCount()); return false;
            case 17: if (bounds) table->SelectRows(topRow, rowCount); return false;
            case 18: if (bounds) table->SelectCols(leftCol, colCount); return false;
            case 19:
                if (tableEditor->InplaceEditEditor() && bounds)
                    table->Select(topRow, leftCol, 0, 0);
                return false;
            default:
                table->SetColor(table->Color == qv::clAqua ? qv::clNone : qv::clAqua);
                tableEditor->Change();
                tableEditor->Invalidate();
                return false;
            }
        };
        const int itemNo = table->GetMyItemNo();
        int width = 0;
        tableEditor->BeginItemModify(itemNo, width);
        if (run()) {
            tableEditor->EndItemModify(itemNo, width);
            tableEditor->Change();
        }
    }

    // A click into a cell of a table of the innermost document, or out of the cell editors.
    void Cells()
    {
        const std::uint8_t b = m_in.Byte();
        if (b % 3 == 0) {
            Note("click out of the cells");
            CloseCellEditors();
            TRVEditRVData& data = Root().EditData();
            int itemNo = 0, offs = 0;
            PickPlace(data, itemNo, offs);
            data.Deselect(nullptr, false);
            data.SetCaretToItem(itemNo, offs);
            return;
        }
        TRVEditRVData& data = Data();
        std::vector<TRVTableItemInfo*> tables;
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i)))
                tables.push_back(table);
        if (tables.empty()) {
            Note("click into a cell without a table");
            return;
        }
        TRVTableItemInfo* table = tables[static_cast<std::size_t>(m_in.Pick(static_cast<int>(tables.size())))];
        const int row = m_in.Pick(table->RowCount()), col = m_in.Pick(table->ColCount());
        int mainRow = row, mainCol = col;
        if (!table->GetCell(row, col))
            table->CellGrid->GetMainCell(row, col, mainRow, mainCol);
        Note("click into cell " + std::to_string(mainRow) + "," + std::to_string(mainCol));
        table->EditCell(mainRow, mainCol);
        if (b % 3 == 2)
            // Shift+click of another cell selects the cells between.
            table->Select(mainRow, mainCol, m_in.Pick(table->RowCount()) - mainRow, m_in.Pick(table->ColCount()) - mainCol);
    }

    // The editor's search as the find action makes it: 8-bit text when the code page has every
    // character, else UTF-16.
    bool Search(const std::u16string& text, unsigned options)
    {
        TZozaRizaEdit& editor = Root();
        TCustomRVFormattedData& data = editor.RVData();
        if (!editor.InplaceEditEditor() && !editor.SelectionExists()) {
            const int itemNo = editor.GetCurItemNo(), offset = editor.GetOffsetInCurItem();
            const int last = data.GetItemCount() - 1;
            const bool atEdge = itemNo < 0
                || ((options & 2) ? itemNo == last && offset >= data.GetOffsAfterItem(last)
                                  : itemNo == 0 && offset <= data.GetOffsBeforeItem(0));
            if (atEdge)
                return false;
        }
        if (const std::optional<std::string> ansi = qv::Utf16ToCodePageExact(text))
            return editor.SearchText(*ansi, options);
        return editor.EditData().SearchText(options & 2, options & 1, options & 4, false, true, WideStringToRawUnicode(text));
    }

    // The replacement as the replace dialog inserts it, keeping every character.
    void InsertReplacement(const std::u16string& text, bool caretBefore)
    {
        TCustomZozaRizaEdit& inner = Inner();
        const int previous = inner.GetCurTextStyleNo();
        const TFontInfo& style = m_style->TextStyles()[previous];
        if (!style.Unicode) {
            if (const std::optional<std::string> ansi
                = qv::Utf16ToCodePageExact(text, inner.RVData().GetStyleCodePage(previous))) {
                inner.InsertText(*ansi, caretBefore);
                return;
            }
            TFontInfo copy;
            copy.Assign(style);
            copy.Unicode = true;
            inner.SetCurTextStyleNo(StyleForText(copy, previous));
        }
        inner.InsertTextW(text, caretBefore);
        inner.SetCurTextStyleNo(previous);
    }

    bool SelectionIs(const std::u16string& text)
    {
        return RawUnicodeToWideString(Inner().RVData().GetSelectionText(true)) == text;
    }

    void FindReplace()
    {
        const std::uint8_t b = m_in.Byte();
        const std::string find = FindTexts[(b >> 2) % std::size(FindTexts)];
        const std::string replace = ReplaceTexts[(b >> 5) % std::size(ReplaceTexts)];
        const unsigned options = 1u | ((b & 0x80) ? 0u : 2u);
        const bool down = options & 2;
        const std::u16string wideFind = Utf16(find), wideReplace = Utf16(replace);
        switch (b % 3) {
        case 0: Note("find \"" + find + "\""); Search(wideFind, options); break;
        case 1:
            Note("replace \"" + find + "\" by \"" + replace + "\"");
            if (SelectionIs(wideFind))
                InsertReplacement(wideReplace, !down);
            Search(wideFind, options);
            break;
        default: {
            // Replace All from the caret as one undo step.
            Note("replace all \"" + find + "\" by \"" + replace + "\"");
            TRVEditRVData& data = Root().EditData();
            data.BeginUndoAction(rvukInsert, true);
            {
                TRVUndoGroupScope group(data);
                if (SelectionIs(wideFind))
                    InsertReplacement(wideReplace, !down);
                for (int count = 0; count < 20 && Search(wideFind, options); ++count)
                    InsertReplacement(wideReplace, !down);
            }
            data.DeleteEmptyUndoAction();
        }
        }
    }

    // ---- the checks -------------------------------------------------------------------------------

    struct Numbered {
        std::map<const TRVMarkerList*, std::vector<TRVMarkerItemInfo*>> Markers;
        std::map<const TRVSeqList*, std::vector<TRVSeqItemInfo*>> Seqs;
    };

    void CheckDocument(TCustomRVData& data, Numbered& numbered, const std::string& where, int depth)
    {
        if (depth > 16)
            Fail("documents nested too deeply");
        const int count = data.GetItemCount();
        auto at = [&](int i) { return where + " item " + std::to_string(i); };
        if (count > 0 && !data.GetItem(0)->IsParaStart())
            Fail(where + ": the first item continues a paragraph");
        for (int i = 0; i < count; ++i) {
            TCustomRVItemInfo* item = data.GetItem(i);
            if (item->ParaNo < 0 || item->ParaNo >= m_style->ParaStyles().Count())
                Fail(at(i) + " has no such paragraph style");
            if (item->IsText() && data.GetActualStyle(*item) >= m_style->TextStyles().Count())
                Fail(at(i) + " has no such text style");
            if (i > 0 && !item->IsParaStart() && item->ParaNo != data.GetItem(i - 1)->ParaNo)
                Fail(at(i) + " continues a paragraph of another paragraph style");
            if (item->GetBoolValue(0)) {
                if (!item->IsParaStart())
                    Fail(at(i) + " takes a whole line inside a paragraph");
                if (i + 1 < count && !data.GetItem(i + 1)->IsParaStart())
                    Fail(at(i + 1) + " shares the paragraph of an item that takes a whole line");
            }
            if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item)) {
                if (!item->IsParaStart())
                    Fail(at(i) + ": a list marker inside a paragraph");
                numbered.Markers[data.GetMarkers(false)].push_back(marker);
            }
            if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(item))
                numbered.Seqs[data.GetSeqList(false)].push_back(seq);
            if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item)) {
                Numbered own;
                CheckDocument(*note->Document, own, at(i) + " note", depth + 1);
                CheckLists(own, at(i) + " note");
            }
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(item)) {
                std::string fault;
                if (!table->CellGrid->CheckInvariants(&fault))
                    Fail(at(i) + ": " + fault);
                for (int r = 0; r < table->RowCount(); ++r)
                    for (int c = 0; c < table->ColCount(); ++c)
                        if (TRVTableCellData* cell = table->GetCell(r, c)) {
                            TCustomRVData& shown = *cell->GetRVData();
                            const std::string place = at(i) + " cell " + std::to_string(r) + "," + std::to_string(c);
                            if (shown.GetItemCount() == 0)
                                Fail(place + " is empty");
                            CheckDocument(shown, numbered, place, depth + 1);
                        }
            }
        }
    }

    void CheckLists(const Numbered& numbered, const std::string& where)
    {
        for (const auto& [list, found] : numbered.Markers) {
            if (!list)
                Fail(where + ": a list marker outside every list");
            if (list->Items != found)
                Fail(where + ": the marker list does not hold the document's markers in order ("
                    + std::to_string(list->Count()) + " against " + std::to_string(found.size()) + ")");
        }
        for (const auto& [list, found] : numbered.Seqs) {
            if (!list)
                Fail(where + ": a numbered item outside every list");
            if (list->Items.size() != found.size())
                Fail(where + ": the numbering list does not hold the document's numbered items ("
                    + std::to_string(list->Count()) + " against " + std::to_string(found.size()) + ")");
        }
    }

    void CheckCaret()
    {
        TRVEditRVData& data = Data();
        if (data.GetItemCount() == 0)
            return;
        if (data.FCaretDrawItemNo < 0 || data.FCaretDrawItemNo >= data.DrawItems.Count())
            Fail("the caret stands on no drawing piece");
        const TRVCharPos* stop = data.CaretStop();
        if (!stop)
            Fail("the caret has no stop");
        if (stop->PieceIndex != data.FCaretDrawItemNo)
            Fail("the caret's stop belongs to another drawing piece");
        const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(data.FCaretDrawItemNo);
        const bool text = data.GetItem(piece.ItemNo)->IsText();
        if (text ? stop->PieceOffset < 1 || stop->PieceOffset > piece.Length + 1
                 : stop->PieceOffset < 0 || stop->PieceOffset > 1)
            Fail("the caret's stop lies outside its piece");
    }

    // The pieces of an edited document and of its fresh copy, and for their tables those of the
    // cells that no editor shows in the edited one.
    static void Layouts(TCustomRVFormattedData& edited, TCustomRVFormattedData& fresh, std::vector<std::string>& a,
        std::vector<std::string>& b, int depth)
    {
        const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
        for (const std::string& piece : Pieces(edited))
            a.push_back(indent + piece);
        for (const std::string& piece : Pieces(fresh))
            b.push_back(indent + piece);
        a.push_back(indent + "height " + std::to_string(edited.DocumentHeight));
        b.push_back(indent + "height " + std::to_string(fresh.DocumentHeight));
        if (depth > 8)
            return;
        for (int i = 0; i < edited.GetItemCount() && i < fresh.GetItemCount(); ++i) {
            auto* table = dynamic_cast<TRVTableItemInfo*>(edited.GetItem(i));
            auto* copy = dynamic_cast<TRVTableItemInfo*>(fresh.GetItem(i));
            if (!table || !copy || table->RowCount() != copy->RowCount() || table->ColCount() != copy->ColCount())
                continue;
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c) {
                    TRVTableCellData* cell = table->GetCell(r, c);
                    TRVTableCellData* other = copy->GetCell(r, c);
                    if (!cell || !other || cell->GetRVData() != cell)
                        continue;
                    const std::string name = indent + "cell " + std::to_string(r) + "," + std::to_string(c);
                    a.push_back(name);
                    b.push_back(name);
                    Layouts(*cell, *other, a, b, depth + 1);
                }
        }
    }

    // The layout of the document equals a full format of its copy read from its RVF, and the copy
    // saves the same RVF; read with its style tables into a new style sheet, it saves the same RVF
    // with style tables.
    void CheckCopies()
    {
        const std::string rvf = RVFOf(Root(), false);
        TZozaRizaEdit& copy = m_copy->editor;
        copy.Clear();
        if (!LoadRVF(copy, rvf))
            Fail("the document's RVF does not read back");
        CompareLayout();
        RequireSameRVF(copy, rvf, false);
        const std::string styled = RVFOf(Root(), true);
        TZozaRizaEdit& styledCopy = m_styledCopy->editor;
        styledCopy.Clear();
        std::unique_ptr<TRVStyle> sheet = PageStyleSheet();
        styledCopy.SetStyle(sheet.get());
        m_styledStyle = std::move(sheet);
        if (!LoadRVF(styledCopy, styled))
            Fail("the RVF with style tables does not read back");
        RequireSameRVF(styledCopy, styled, true);
    }

    void CompareLayout()
    {
        std::vector<std::string> edited, fresh;
        Layouts(Root().RVData(), m_copy->editor.RVData(), edited, fresh, 0);
        if (edited == fresh)
            return;
        for (std::size_t k = 0; k < std::max(edited.size(), fresh.size()); ++k)
            std::fprintf(stderr, "%-50s %s\n", k < edited.size() ? edited[k].c_str() : "",
                k < fresh.size() ? fresh[k].c_str() : "");
        Fail("the layout differs from a full format of the document (left: edited, right: fresh)");
    }

    void RequireSameRVF(TZozaRizaEdit& copy, const std::string& rvf, bool styleTables)
    {
        const std::string again = RVFOf(copy, styleTables);
        if (again == rvf)
            return;
        std::string dump;
        Dump(copy.RVData(), dump, 0);
        std::fprintf(stderr, "read back (%zu bytes against %zu):\n%s", again.size(), rvf.size(), dump.c_str());
        Fail(std::string("the RVF ") + (styleTables ? "with" : "without")
            + " style tables reads back to a document that saves other bytes");
    }

    // The document holds together and the caret stands on a stop; with copies, the copies are
    // read from the document's RVF again and compared; without, the layout is compared with the
    // copy read last (the document saves the RVF it was read from).
    void CheckAll(bool copies = true)
    {
        Numbered numbered;
        CheckDocument(Root().RVData(), numbered, "the document", 0);
        CheckLists(numbered, "the document");
        CheckCaret();
        if (copies)
            CheckCopies();
        else
            CompareLayout();
    }

    // Which undo list the next Undo reaches: the deepest of the chain that holds an action; -1
    // when none does.
    static int Reached(const std::vector<UndoLevel>& levels)
    {
        for (int i = static_cast<int>(levels.size()) - 1; i >= 0; --i)
            if (levels[static_cast<std::size_t>(i)].Undo > 0)
                return i;
        return -1;
    }

    // One user input (a key, a command of a tool bar) and the undo action it made: when it added
    // an action to the list the next Undo reaches, with the cell editors around unchanged, that
    // action and the document before it are remembered; when it typed on in that action, the
    // document before the character (Undo takes back one character of a run of typing);
    // otherwise nothing is known.
    template <class Work>
    void Observe(Work&& work)
    {
        const std::string before = RVFOf(Root(), false);
        const std::vector<UndoLevel> old = Levels();
        work();
        Pump();
        const std::vector<UndoLevel> now = Levels();
        const int reached = Reached(now);
        const auto r = static_cast<std::size_t>(reached);
        if (m_verbose)
            for (std::size_t i = 0; i < now.size(); ++i)
                std::fprintf(stderr, "  level %zu: undo %d -> %d, redo %d -> %d, top %p -> %p\n", i,
                    i < old.size() ? old[i].Undo : -1, now[i].Undo, i < old.size() ? old[i].Redo : -1, now[i].Redo,
                    i < old.size() ? static_cast<const void*>(old[i].Top) : nullptr, static_cast<const void*>(now[i].Top));
        bool known = reached >= 0 && r < old.size() && old[r].Editor == now[r].Editor;
        for (std::size_t i = r + 1; known && i < old.size(); ++i)
            known = old[i].Undo == 0 && old[i].Redo == 0;
        for (std::size_t i = 0; known && i < r; ++i)
            known = old[i].Undo == now[i].Undo;
        if (known && now[r].Undo == old[r].Undo + 1) {
            m_top = now[r].Top;
            m_topBefore = before;
        } else if (!known || now[r].Undo != old[r].Undo || now[r].Top != old[r].Top) {
            m_top = nullptr;
        } else if (m_top && m_top->IsTyping()) {
            // Undo takes back the last character of a run of typing.
            m_topBefore = before;
        }
    }

    // Undo and Redo after the command: Undo of the action it made (or joined) gives the document
    // before that action and Redo the document after the command; after Ctrl+Z, Redo and Undo
    // give the documents before and after it, and after Ctrl+Shift+Z, Undo and Redo do.
    void CheckUndoOfStep(const std::string& before)
    {
        const std::string after = RVFOf(Root(), false);
        if (after == before)
            return;
        std::string expected;
        if (m_inverse != Inverse::None) {
            expected = before;
        } else {
            const std::vector<UndoLevel> levels = Levels();
            const int reached = Reached(levels);
            if (reached < 0)
                Fail("the command changed the document and left nothing to undo");
            if (!m_top || levels[static_cast<std::size_t>(reached)].Top != m_top)
                return;
            expected = m_topBefore;
        }
        const bool redoFirst = m_inverse == Inverse::Redo;
        const std::vector<CellPlace> path = CellPath();
        redoFirst ? Root().Redo() : Root().Undo();
        Pump();
        Expect(RVFOf(Root(), false) == expected,
            redoFirst ? "Redo after Ctrl+Z does not give the document before it"
                      : "Undo of the command does not give the document before it",
            expected);
        redoFirst ? Root().Undo() : Root().Redo();
        Pump();
        Expect(RVFOf(Root(), false) == after,
            redoFirst ? "Undo after that Redo does not give the document after Ctrl+Z"
                      : "Redo of the command does not give the document after it",
            after);
        Reopen(path);
        if (m_inverse == Inverse::None) {
            const std::vector<UndoLevel> levels = Levels();
            const int reached = Reached(levels);
            m_top = reached >= 0 ? levels[static_cast<std::size_t>(reached)].Top : nullptr;
        } else {
            m_top = nullptr;
        }
        CheckAll(false);
    }

    void CheckRTFReadsBack()
    {
        CloseCellEditors();
        TRVMemoryStream stream;
        if (!Root().SaveRTFToStream(stream, false))
            Fail("the RTF was not saved");
        const std::string rtf(stream.Bytes());
        std::unique_ptr<TRVStyle> own = PageStyleSheet();
        PageEditor copy(*own, true, m_width, false);
        copy.editor.Clear();
        if (!copy.editor.LoadRTF(MemoryFile(rtf)))
            Fail("the RTF does not read back (error " + std::to_string(copy.editor.RTFReadProperties().ErrorCode) + ")");
        copy.editor.Format();
        const std::string read = TextOf(copy.editor.RVData()), written = TextOf(Root().RVData());
        if (read != written) {
            std::string dump;
            Dump(copy.editor.RVData(), dump, 0);
            std::fprintf(stderr, "written:\n%s\nread back:\n%s\nRTF:\n%s\nread:\n%s", written.c_str(), read.c_str(),
                rtf.c_str(), dump.c_str());
            Fail("the RTF reads back with other text");
        }
    }

    Input& m_in;
    bool m_verbose;
    bool m_fixedMetrics = false;
    int m_width = 784;
    std::unique_ptr<TRVStyle> m_style;
    std::unique_ptr<PageEditor> m_page;
    // A copy of the document laid out afresh from its RVF, and one read with style tables into a
    // style sheet of its own.
    std::unique_ptr<PageEditor> m_copy;
    std::unique_ptr<TRVStyle> m_styledStyle;
    std::unique_ptr<PageEditor> m_styledCopy;
    int m_step = -1;
    std::string m_built;
    std::string m_command;
    std::vector<std::string> m_log;
    // The action that the last input made or joined, and the document before it.
    const TRVUndoInfos* m_top = nullptr;
    std::string m_topBefore;
    // The check of Ctrl+Z and Ctrl+Shift+Z: the command reversed by the other.
    enum class Inverse { None, Redo, Undo } m_inverse = Inverse::None;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* application = new QApplication(*argc, *argv);
    (void)application;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    static const bool verbose = std::getenv("QV_SESSION_VERBOSE") != nullptr;
    // Every session starts with an empty clipboard.
    {
        qv::ClipboardGuard clipboard;
        clipboard.Clear();
        clipboard.Close();
    }
    Input in(data, size);
    Session session(in, verbose);
    session.Run();
    return 0;
}
