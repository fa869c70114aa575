// Random editing: seeded runs of typing (8-bit and UTF-16 with surrogate pairs), Backspace and
// Delete with and without Ctrl, Enter, Shift+Enter, deleted selections, multi-line text, text and
// paragraph styles, lists, page breaks, tags and extra properties, some in group mode, and the
// same through Qt key and input-method events (caret keys with Shift and Ctrl, editing keys,
// typed words, composition results, Ctrl+Z followed by Ctrl+Shift+Z), RVF streams, copy and
// paste by keys, text dropped from another program, text files that can and cannot be inserted,
// Enter refused in an empty list item, and a table whose rows and columns are deleted while no
// cell is edited. After every step the caret stands on a valid stop, the layout equals a fresh
// full format, every item continuing a paragraph has the paragraph's style, and an undo action
// the step added changes the document when undone and comes back whole when redone; undoing
// everything gives the first document byte for byte, redoing everything the last.
//
// QV_EDIT_SEED replays one seed; QV_EDIT_STEPS sets the number of steps of the whole run and
// QV_EDIT_EPISODE_STEPS those of one seed (to find the step that breaks a replay); QV_EDIT_VERBOSE
// prints every step and the document after it.
#include "RVEditInput.h"
#include "RVEditKeys.h"

#include "platform/DragDrop.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVItem.h"
#include "richtext/layout/RVDragDrop.h"
#include "richtext/table/RVTable.h"

#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include <gtest/gtest.h>

using namespace edit_keys;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int DefaultSteps = 3000;
#else
constexpr int DefaultSteps = 100000;
#endif
constexpr int StepsPerEpisode = 250;

const char* const Documents[] = {
    "",
    "one two three",
    "ab|1:cd|ef\n#1>second paragraph\n{list 0}|item one\n{list 0}|item two\nend",
    ("2:unicode \xC5\x99\xC3\xA1" "dek|plain\n{hr}\n#2>x|^y"),
    "=page|{tab}|tabbed\n{list 2}|a\n{list 2.1}|b\n\n",
};

const char* const Words[] = {"a", "bc", "def", " ", ", ", "ř", "\xF0\x9D\x84\x9E", "Žluťoučký", "x y"};

// Text files to insert: 8-bit text, UTF-16 text, UTF-16 of an odd length and a missing file.
struct TextFiles {
    TextFiles()
    {
        auto write = [&](const char* name, const std::string& bytes) {
            const std::string path = QDir(dir.path()).filePath(name).toStdString();
            std::ofstream(path, std::ios::binary) << bytes;
            return path;
        };
        Ansi = write("ansi.txt", "file\r\nlines\tx");
        Wide = write("wide.txt", std::string("w\0\n\0z\0", 6));
        Odd = write("odd.txt", std::string("w\0\n", 3));
        Missing = Ansi + ".missing";
    }
    QTemporaryDir dir;
    std::string Ansi, Wide, Odd, Missing;
};

class RandomEditor {
public:
    RandomEditor(EditorFixture& f, unsigned seed)
        : m_f(f)
        , m_random(seed)
    {
    }

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }

    void RandomCaret()
    {
        TRVEditRVData& d = m_f.Data();
        const int item = Pick(d.GetItemCount());
        const int offs = d.GetOffsBeforeItem(item) + Pick(d.GetOffsAfterItem(item) - d.GetOffsBeforeItem(item) + 1);
        d.Deselect(nullptr, false);
        m_f.SetCaret(item, offs);
    }

    void RandomSelection()
    {
        MayReplaceByEqual = true;
        TRVEditRVData& d = m_f.Data();
        const int a = Pick(d.GetItemCount()), b = Pick(d.GetItemCount());
        auto offs = [&](int item) {
            return d.GetOffsBeforeItem(item) + Pick(d.GetOffsAfterItem(item) - d.GetOffsBeforeItem(item) + 1);
        };
        // The draws in a fixed order (arguments are evaluated in an order each compiler
        // chooses): every compiler walks the same documents.
        const int endOffs = offs(b);
        const int startOffs = offs(a);
        m_f.Select(a, startOffs, b, endOffs);
    }

    // One random step; returns its name for the failure message.
    std::string Step()
    {
        TRVEditRVData& d = m_f.Data();
        if (Pick(3) == 0)
            RandomCaret();
        const int kind = Pick(26);
        Current = "kind " + std::to_string(kind) + " at " + m_f.Caret();
        // A stream, a paste, a drop or anything over a selection may put back what it replaced, as
        // one undoable action.
        MayReplaceByEqual = kind == 20 || kind == 21 || kind == 22;
        switch (kind) {
        case 0:
        case 1: {
            const std::string word = Words[Pick(std::size(Words))];
            m_f.editor.SetCurTextStyleNo(Pick(2) ? tsNormal : (Pick(2) ? tsUnicode : tsBold));
            Type(m_f, word);
            return "type " + word;
        }
        case 2: Backspace(m_f, Pick(4) == 0); return "backspace";
        case 3: Delete(m_f, Pick(4) == 0); return "delete";
        case 4: Enter(m_f, false); return "enter";
        case 5: Enter(m_f, true); return "shift+enter";
        case 6: RandomSelection(); Backspace(m_f); return "delete selection";
        case 7: {
            if (Pick(2))
                RandomSelection();
            m_f.editor.InsertText(Pick(2) ? "multi\r\nline\ttext" : "x\fy");
            return "insert text";
        }
        case 8: {
            if (Pick(2))
                RandomSelection();
            m_f.editor.InsertTextW(u"uni\u2028code\U0001D11E");
            return "insert text w";
        }
        case 9: RandomSelection(); m_f.editor.ApplyTextStyle(Pick(tsCount)); return "text style";
        case 10: {
            if (Pick(2))
                RandomSelection();
            m_f.editor.ApplyParaStyle(Pick(3));
            return "para style";
        }
        case 11: {
            if (Pick(2))
                RandomSelection();
            switch (Pick(3)) {
            case 0: {
                const bool restart = Pick(2) == 0;
                const int level = Pick(2);
                m_f.editor.ApplyListStyle(Pick(3), level, 1, restart);
                break;
            }
            case 1: m_f.editor.RemoveLists(); break;
            default: m_f.editor.ChangeListLevels(Pick(2) ? 1 : -1);
            }
            return "lists";
        }
        case 12: m_f.editor.InsertPageBreak(); return "page break";
        case 13: m_f.editor.RemoveCurrentPageBreak(); return "remove page break";
        case 14: {
            const int item = Pick(d.GetItemCount());
            m_f.editor.SetItemTagUndoable(item, TRVTag::FromInt(Pick(5)));
            return "tag";
        }
        case 16: {
            // Caret keys, with Shift selecting and Ctrl by words, paragraphs or scrolling.
            static const int keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home,
                Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown};
            const int key = keys[Pick(std::size(keys))];
            Qt::KeyboardModifiers modifiers;
            if (Pick(2))
                modifiers |= Qt::ShiftModifier;
            if (Pick(3) == 0)
                modifiers |= Qt::ControlModifier;
            edit_input::Key(m_f.editor, key, modifiers);
            return "caret key " + std::to_string(key) + " " + std::to_string(modifiers.toInt());
        }
        case 17: {
            struct Edit {
                int Key;
                Qt::KeyboardModifiers Modifiers;
                const char* Text;
            };
            static const Edit edits[] = {
                {Qt::Key_Backspace, Qt::NoModifier, "\b"},
                {Qt::Key_Backspace, Qt::ControlModifier, "\x7f"},
                {Qt::Key_Delete, Qt::NoModifier, ""},
                {Qt::Key_Delete, Qt::ControlModifier, ""},
                {Qt::Key_Return, Qt::NoModifier, "\r"},
                {Qt::Key_Return, Qt::ShiftModifier, "\r"},
                {Qt::Key_Tab, Qt::NoModifier, "\t"},
                {Qt::Key_Escape, Qt::NoModifier, "\x1b"},
            };
            if (Pick(3) == 0)
                RandomSelection();
            const Edit& e = edits[Pick(std::size(edits))];
            edit_input::Key(m_f.editor, e.Key, e.Modifiers, e.Text);
            return "edit key " + std::to_string(e.Key);
        }
        case 18: {
            if (Pick(3) == 0)
                RandomSelection();
            static const char* const typed[] = {"a", "Žluťoučký kůň", "ж", "x\xF0\x9D\x84\x9Ey", " , "};
            const std::string word = typed[Pick(std::size(typed))];
            if (Pick(4) == 0)
                edit_input::Commit(m_f.editor, word);
            else
                edit_input::Type(m_f.editor, word);
            return "typed " + word;
        }
        case 19: {
            // Ctrl+Z and Ctrl+Shift+Z give the document back as it was.
            const std::string before = m_f.RVF();
            edit_input::Key(m_f.editor, Qt::Key_Z, Qt::ControlModifier);
            edit_input::Key(m_f.editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            EXPECT_EQ(m_f.RVF(), before) << "undo and redo by keys";
            return "undo and redo keys";
        }
        case 20: {
            // A stream of the document's own RVF (a selection or the whole) at the caret.
            if (Pick(2))
                RandomSelection();
            TRVMemoryStream stream;
            m_f.editor.SaveRVFToStream(stream, Pick(2) == 0);
            RandomCaret();
            if (Pick(2))
                RandomSelection();
            stream.SetPosition(0);
            m_f.editor.InsertRVFFromStream(stream);
            return "rvf stream";
        }
        case 21: {
            // Copied and pasted by keys: the library's own format, RTF and text.
            RandomSelection();
            edit_input::Key(m_f.editor, Qt::Key_C, Qt::ControlModifier);
            if (Pick(2))
                RandomCaret();
            else
                RandomSelection();
            edit_input::Key(m_f.editor, Qt::Key_V, Qt::ControlModifier);
            return "copy and paste";
        }
        case 22: {
            // Text of another program dropped at a random place.
            QMimeData mime;
            mime.setText(Pick(2) ? QString::fromUtf8("dropped\ntext") : QString::fromUtf8("\xC5\xBE\xE2\x80\xA8w"));
            qv::MimeDataObject object(mime);
            RandomCaret();
            int no = -1, offs = 0;
            d.ItemToDrawItem(d.GetCaretItemNo(), d.GetCaretItemOffset(), no, offs);
            const TRVDrawLineInfo& piece = *d.DrawItems.GetItem(no);
            const int x = piece.Left + 1 - d.GetHOffs(), y = piece.Top + 1 - d.GetVOffs();
            if (Pick(2))
                RandomSelection();
            TRVDropTarget& target = *m_f.editor.DropTarget();
            int effect = qv::DROPEFFECT_COPY;
            target.DragEnter(object, qv::MK_LBUTTON, x, y, effect);
            effect = qv::DROPEFFECT_COPY;
            target.Drop(object, qv::MK_LBUTTON, x, y, effect);
            return "drop";
        }
        case 23: {
            // A text file over a random selection; one that cannot be read changes nothing.
            if (Pick(2))
                RandomSelection();
            static const TextFiles files;
            const std::string before = m_f.RVF();
            const int actions = d.FUndoList->Count();
            switch (Pick(4)) {
            case 0: EXPECT_TRUE(m_f.editor.InsertTextFromFile(files.Ansi)); return "text file";
            case 1: EXPECT_TRUE(m_f.editor.InsertTextFromFileW(files.Wide)); return "utf-16 file";
            case 2: EXPECT_FALSE(m_f.editor.InsertTextFromFileW(files.Odd)); break;
            default: EXPECT_FALSE(m_f.editor.InsertTextFromFile(files.Missing));
            }
            EXPECT_EQ(m_f.RVF(), before);
            EXPECT_EQ(d.FUndoList->Count(), actions);
            return "unreadable file";
        }
        case 24: {
            // Enter in an empty list item whose marker may not be deleted changes nothing (one with
            // a page break loses the page break first).
            int marker = -1;
            for (int i = 0; i + 1 < d.GetItemCount() && marker < 0; ++i)
                if (d.GetItemStyle(i) == rvsListMarker && !d.GetItem(i)->GetPageBreakBefore() && d.GetItem(i + 1)->IsText()
                    && d.GetItemTextRaw(i + 1).empty() && d.GetItem(i + 1)->GetSameAsPrev()
                    && (i + 2 == d.GetItemCount() || !d.GetItem(i + 2)->GetSameAsPrev()))
                    marker = i;
            if (marker < 0) {
                // An Enter at the end of a list item makes one.
                for (int i = 0; i + 1 < d.GetItemCount() && marker < 0; ++i)
                    if (d.GetItemStyle(i) == rvsListMarker)
                        marker = i;
                if (marker >= 0) {
                    int last = marker + 1;
                    while (last + 1 < d.GetItemCount() && d.GetItem(last + 1)->GetSameAsPrev())
                        ++last;
                    d.Deselect(nullptr, false);
                    m_f.SetCaret(last, d.GetOffsAfterItem(last));
                    Enter(m_f, false);
                }
                return "enter ending a list item";
            }
            d.GetItem(marker)->SetExtraIntProperty(rvepDeleteProtect, 1);
            d.Deselect(nullptr, false);
            m_f.SetCaret(marker + 1, d.GetOffsBeforeItem(marker + 1));
            const std::string before = m_f.RVF();
            const int actions = d.FUndoList->Count();
            Enter(m_f, false);
            EXPECT_EQ(m_f.RVF(), before);
            EXPECT_EQ(d.FUndoList->Count(), actions);
            d.GetItem(marker)->SetExtraIntProperty(rvepDeleteProtect, 0);
            return "refused enter";
        }
        case 25: {
            // Rows or columns of a table deleted while no cell is edited, as the table commands do.
            TRVTableItemInfo* table = nullptr;
            for (int i = 0; i < d.GetItemCount() && !table; ++i)
                table = dynamic_cast<TRVTableItemInfo*>(d.GetItem(i));
            if (!table) {
                const int cols = 2 + Pick(3);
                const int rows = 2 + Pick(3);
                auto made = TRVTableItemInfo::CreateWithSize(rows, cols, &d);
                for (int r = 0; r < made->RowCount(); ++r)
                    for (int c = 0; c < made->ColCount(); ++c) {
                        TRVTableCellData* cell = made->GetCell(r, c);
                        cell->Clear();
                        cell->AddTextA(std::string(1, static_cast<char>('a' + r)) + std::to_string(c), 0, 0);
                    }
                m_f.editor.InsertItem("", std::move(made));
                return "insert table";
            }
            if (!m_f.editor.CanChange())
                return "table refused";
            const bool rows = Pick(2);
            const int count = rows ? table->RowCount() : table->ColCount();
            if (count < 2)
                return "table too small";
            const int first = Pick(count);
            const int n = 1 + Pick(std::max(1, count - first - (first == 0 ? 1 : 0)));
            const int itemNo = table->GetMyItemNo();
            int width = 0;
            m_f.editor.BeginItemModify(itemNo, width);
            if (rows) {
                table->SelectRows(first, n);
                table->DeleteSelectedRows();
            } else {
                table->SelectCols(first, n);
                table->DeleteSelectedCols();
            }
            m_f.editor.EndItemModify(itemNo, width);
            m_f.editor.Change();
            // The caret went into the table; clicked out again.
            int row = -1, col = -1;
            EXPECT_NE(table->GetEditedCell(row, col), nullptr);
            table->DestroyInplaceEditor(true);
            return rows ? "delete rows" : "delete columns";
        }
        default: {
            // Several inserts in group mode.
            m_f.editor.SetUndoGroupMode(true);
            m_f.editor.InsertText("g");
            if (Pick(2))
                m_f.editor.InsertItem("", std::make_unique<TRVBreakItemInfo>(&d));
            m_f.editor.InsertText("h");
            m_f.editor.SetUndoGroupMode(false);
            return "group";
        }
        }
    }

    // The step being made (for an exception's message).
    std::string Current;
    bool MayReplaceByEqual = false;

private:
    EditorFixture& m_f;
    std::mt19937 m_random;
};

// Undo (Redo) and the calls it posts: with a cell editor open, the editor closes first.
void UndoNow(EditorFixture& f, bool redo = false)
{
    const bool deferred = f.editor.GetInplaceEditor() != nullptr;
    if (redo)
        f.editor.Redo();
    else
        f.editor.Undo();
    for (int i = 0; i < (deferred ? 3 : 0); ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n')
            c = '/';
    return text;
}

unsigned EnvUnsigned(const char* name, unsigned fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : fallback;
}

} // namespace

// The seeds are dealt to a few parts, tests of their own, so that a sharded run spreads them.
constexpr int Parts = 4;

class RVEditRandom : public ::testing::TestWithParam<int> {};

TEST_P(RVEditRandom, EveryStepKeepsTheCaretAndLayoutAndUndoesToTheByte)
{
    const unsigned firstSeed = EnvUnsigned("QV_EDIT_SEED", 1);
    const bool oneSeed = std::getenv("QV_EDIT_SEED") != nullptr;
    const int steps = static_cast<int>(EnvUnsigned("QV_EDIT_STEPS", DefaultSteps));
    const int episodes = oneSeed ? 1 : std::max(1, steps / StepsPerEpisode);
    const int stepsPerEpisode = static_cast<int>(EnvUnsigned("QV_EDIT_EPISODE_STEPS", StepsPerEpisode));
    const bool verbose = std::getenv("QV_EDIT_VERBOSE") != nullptr;
    for (int episode = GetParam(); episode < episodes; episode += Parts) {
        const unsigned seed = firstSeed + static_cast<unsigned>(episode);
        SCOPED_TRACE("seed " + std::to_string(seed) + " (replay with QV_EDIT_SEED=" + std::to_string(seed) + ")");
        EditorFixture f;
        // Half the runs type characters outside the code page into a Unicode style.
        if (seed % 2)
            f.style->DefUnicodeStyle = tsUnicode;
        RandomEditor random(f, seed);
        f.Load(Documents[random.Pick(std::size(Documents))]);
        const std::string first = f.RVF();
        for (int step = 0; step < stepsPerEpisode; ++step) {
            if (verbose && step + 1 == stepsPerEpisode) {
                std::FILE* out = std::fopen("/tmp/qv-edit-last.rvf", "wb");
                const std::string rvf = f.RVF();
                std::fwrite(rvf.data(), 1, rvf.size(), out);
                std::fclose(out);
                std::fprintf(stderr, "before the last step: caret %s\n", f.Caret().c_str());
            }
            const std::string beforeStep = f.RVF();
            const int actionsBefore = f.Data().FUndoList->Count();
            std::string name;
            try {
                name = random.Step();
            } catch (const std::exception& error) {
                FAIL() << "step " << step << " (" << random.Current << ") raised: " << error.what();
            }
            if (verbose)
                std::fprintf(stderr, "step %d: %s -> %s (caret %s, styles %d/%d, selection %d:%d-%d:%d)\n", step,
                    name.c_str(), OneLine(f.Dump()).c_str(), f.Caret().c_str(), f.Data().FCurTextStyleNo,
                    f.Data().FCurParaStyleNo, f.Data().SelStartNo, f.Data().SelStartOffs, f.Data().SelEndNo,
                    f.Data().SelEndOffs);
            SCOPED_TRACE("step " + std::to_string(step) + ": " + name);
            TRVEditRVData& d = f.Data();
            ASSERT_TRUE(d.GetItem(0)->IsParaStart()) << "the first item continues nothing";
            ASSERT_GE(d.FCaretDrawItemNo, 0);
            ASSERT_NE(d.CaretStop(), nullptr);
            ASSERT_EQ(d.FCaretStops[static_cast<size_t>(d.FCaretStop)].PieceIndex, d.FCaretDrawItemNo);
            {
                // The numbering list holds exactly the document's markers, in their order.
                std::vector<TRVMarkerItemInfo*> markers;
                for (int i = 0; i < d.GetItemCount(); ++i)
                    if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(d.GetItem(i)))
                        markers.push_back(marker);
                TRVMarkerList* list = d.GetMarkers(false);
                ASSERT_EQ(list ? list->Items : std::vector<TRVMarkerItemInfo*>(), markers) << "numbering list";
            }
            // Every item that continues a paragraph has the paragraph's style (or undoing a later
            // split or join of the paragraph could not give the styles back).
            for (int i = 1; i < d.GetItemCount(); ++i)
                ASSERT_TRUE(d.GetItem(i)->IsParaStart() || d.GetItemPara(i) == d.GetItemPara(i - 1))
                    << "item " << i << " continues a paragraph of another style: " << OneLine(f.Dump());
            const std::string layout = f.Layout();
            d.Format(true, true, true, 0, d.GetFormatCanvas(), false, false, false);
            ASSERT_EQ(f.Layout(), layout);
            // An action the step added does something: undone, the document changes (unless the
            // step replaced content by its equal). Redo takes the step again.
            if (d.FUndoList->Count() > actionsBefore && !(random.MayReplaceByEqual && f.RVF() == beforeStep)) {
                const std::string before = f.RVF();
                UndoNow(f);
                ASSERT_NE(f.RVF(), before) << "an undo step that changes nothing";
                UndoNow(f, true);
                ASSERT_EQ(f.RVF(), before) << "redo gives back another document";
                // Undo and redo lay out what they change as a whole format does.
                const std::string redone = f.Layout();
                d.Format(true, true, true, 0, d.GetFormatCanvas(), false, false, false);
                ASSERT_EQ(f.Layout(), redone) << "layout after redo";
            }
            if (::testing::Test::HasFatalFailure())
                return;
        }
        const std::string last = f.RVF();
        int guard = 0;
        while (f.editor.CanUndo() != rvukNone && ++guard < 100000)
            UndoNow(f);
        ASSERT_EQ(f.RVF(), first);
        guard = 0;
        while (f.editor.CanRedo() != rvukNone && ++guard < 100000)
            UndoNow(f, true);
        ASSERT_EQ(f.RVF(), last);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RVEditRandom, ::testing::Range(0, Parts));
