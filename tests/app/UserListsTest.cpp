// Lists in the publication as a user makes them in the shown main window: numbered paragraphs
// around a table with a numbered cell keep their numbers in document order when Increase Indent
// moves them to another level, and after Undo and Redo of it, and after Undo of deleting text around
// the table; notes pasted around a table with a note keep their numbers in document order too,
// and a list in a table of a pasted note is numbered within the note; a list item emptied over a
// selection ending before a table keeps its marker with an empty text, as elsewhere.
#include "UserWindow.h"

#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVSeqItem.h"

#include <QKeySequence>

#include <string>
#include <vector>

namespace {

struct UserLists : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }

    // New, the changes not saved; the box that asked gives the keyboard back to the window.
    void StartAnew()
    {
        dialogs.AnswerNext(qv::mrNo);
        ClickToolButtonOf(window.framePublic->rvActionNew1);
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &window; }));
    }

    // The markers of the publication and of its tables' cells in document order, each as its
    // level and the number it shows.
    std::vector<std::string> Markers()
    {
        std::vector<std::string> shown;
        auto visit = [&](auto& self, TCustomRVData& data) -> void {
            for (int i = 0; i < data.GetItemCount(); ++i) {
                TCustomRVItemInfo* item = data.GetItem(i);
                if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item))
                    shown.push_back(std::to_string(marker->Level) + " " + marker->DisplayString);
                if (auto* table = dynamic_cast<TRVTableItemInfo*>(item))
                    for (int r = 0; r < table->RowCount(); ++r)
                        for (int c = 0; c < table->ColCount(); ++c)
                            if (TRVTableCellData* cell = table->GetCell(r, c))
                                self(self, *cell->GetRVData());
            }
        };
        visit(visit, Editor().RVData());
        return shown;
    }

    // The numbered items (notes) of the publication and of its tables' cells in document order,
    // each as its number.
    std::vector<int> Numbers()
    {
        std::vector<int> shown;
        auto visit = [&](auto& self, TCustomRVData& data) -> void {
            for (int i = 0; i < data.GetItemCount(); ++i) {
                TCustomRVItemInfo* item = data.GetItem(i);
                if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(item))
                    shown.push_back(seq->Counter);
                if (auto* table = dynamic_cast<TRVTableItemInfo*>(item))
                    for (int r = 0; r < table->RowCount(); ++r)
                        for (int c = 0; c < table->ColCount(); ++c)
                            if (TRVTableCellData* cell = table->GetCell(r, c))
                                self(self, *cell->GetRVData());
            }
        };
        visit(visit, Editor().RVData());
        return shown;
    }

    // The numbered items as the numbering list holds them.
    std::vector<int> NumbersListed()
    {
        std::vector<int> listed;
        if (const TRVSeqList* list = Editor().RVData().GetSeqList(false))
            for (const TRVSeqItemInfo* seq : list->Items)
                listed.push_back(seq ? seq->Counter : -1);
        return listed;
    }

    // The markers as the numbering list holds them, in the same form.
    std::vector<std::string> Listed()
    {
        std::vector<std::string> listed;
        if (const TRVMarkerList* list = Editor().RVData().GetMarkers(false))
            for (const TRVMarkerItemInfo* marker : list->Items)
                listed.push_back(marker ? std::to_string(marker->Level) + " " + marker->DisplayString : "none");
        return listed;
    }
};

} // namespace

// "one" and "three" numbered, a table between them whose cell gets a copy of "one" with its
// marker (the same list); from the start to the end selected by keys and Increase Indent: the
// paragraphs of the publication go a level down, the cell's stays, and the numbering list keeps
// the markers in document order, so "three" starts its level again after the cell's item, also
// after Undo and Redo.
TEST_F(UserLists, IncreaseIndentAroundATableWithANumberedCellKeepsTheNumbersInOrder)
{
    OpenPublication();
    ClickToolButtonOf(window.framePublic->rvActionParaNumbering1);
    Type("one");
    Press(Qt::Key_Return);
    Type("three");
    Press(Qt::Key_Up);
    Press(Qt::Key_End);
    InsertTable(1, 1);
    const int tableNo = 2;
    ASSERT_EQ(Editor().GetItemStyle(tableNo), rvsTable);
    // "one" with its marker copied into the cell, where it joins the same list.
    Press(Qt::Key_Home, Qt::ControlModifier);
    Press(Qt::Key_Down, Qt::ShiftModifier);
    Press(Qt::Key_C, Qt::ControlModifier);
    Click(PublicationViewport(), CellCentre(tableNo, 0, 0));
    ASSERT_NE(Editor().InplaceEditEditor(), nullptr);
    Press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(Markers(), (std::vector<std::string> {"0 1.", "0 2.", "0 3."}));

    Press(Qt::Key_Escape);
    Click(PublicationViewport(), QPoint(20, 10));
    ASSERT_EQ(Editor().InplaceEditEditor(), nullptr);
    Press(Qt::Key_Home, Qt::ControlModifier);
    Press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    ClickToolButtonOf(window.framePublic->rvActionIndentInc1);
    // The cell's item at the first level stands between the two at the second, which
    // therefore both show the first number of their level.
    const std::vector<std::string> indented {"1 1.", "0 2.", "1 1."};
    EXPECT_EQ(Markers(), indented);
    EXPECT_EQ(Listed(), indented);

    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Markers(), (std::vector<std::string> {"0 1.", "0 2.", "0 3."}));
    EXPECT_EQ(Listed(), Markers());
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Markers(), indented);
    EXPECT_EQ(Listed(), indented);
}

// "zero", then "one", "three" and "four" numbered, the table between "one" and "three" whose cell
// holds a copy of "one" with its marker; the text from inside "zero" to inside "three" deleted, by
// Delete or by typing over it, then Ctrl+Z: Undo puts the paragraphs and the table back, and the
// numbering list holds the markers in document order again, before "four" (which stayed listed):
// the cell's marker, put back while the markers before it waited to join the list, goes after the
// last marker listed before it, not to the list's end. Also after Redo and a second Undo.
TEST_F(UserLists, UndoOfDeletingAroundATableWithANumberedCellKeepsTheNumbersInOrder)
{
    OpenPublication();
    Type("zero");
    Press(Qt::Key_Return);
    ClickToolButtonOf(window.framePublic->rvActionParaNumbering1);
    Type("one");
    Press(Qt::Key_Return);
    Type("three");
    Press(Qt::Key_Return);
    Type("four");
    Press(Qt::Key_Up);
    Press(Qt::Key_Up);
    Press(Qt::Key_End);
    InsertTable(1, 1);
    const int tableNo = 3;
    ASSERT_EQ(Editor().GetItemStyle(tableNo), rvsTable);
    Press(Qt::Key_Home, Qt::ControlModifier);
    Press(Qt::Key_Down);
    Press(Qt::Key_Down, Qt::ShiftModifier);
    Press(Qt::Key_C, Qt::ControlModifier);
    Click(PublicationViewport(), CellCentre(tableNo, 0, 0));
    ASSERT_NE(Editor().InplaceEditEditor(), nullptr);
    Press(Qt::Key_V, Qt::ControlModifier);
    const std::vector<std::string> numbered {"0 1.", "0 2.", "0 3.", "0 4."};
    ASSERT_EQ(Markers(), numbered);
    ASSERT_EQ(Listed(), numbered);
    Press(Qt::Key_Escape);

    // Each case starts from the document the one before it put back.
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed over" : "deleted");
        Click(PublicationViewport(), QPoint(20, 10));
        ASSERT_EQ(Editor().InplaceEditEditor(), nullptr);
        Press(Qt::Key_Home, Qt::ControlModifier);
        Press(Qt::Key_Right);
        // To the end of "four", then a line up, into "three".
        Press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        Press(Qt::Key_Up, Qt::ShiftModifier);
        if (typed)
            Type("x");
        else
            Press(Qt::Key_Delete);
        ASSERT_EQ(Markers(), (std::vector<std::string> {"0 1."}));
        ASSERT_EQ(Listed(), Markers());

        Press(Qt::Key_Z, Qt::ControlModifier);
        if (typed)
            Press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Markers(), numbered);
        EXPECT_EQ(Listed(), numbered);
        Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(Listed(), Markers());
        Press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Markers(), numbered);
        EXPECT_EQ(Listed(), numbered);
    }
}

// A paragraph with a footnote; before it, pasted from another program, a paragraph with a
// footnote, a table whose cell holds one and a paragraph with one: the notes are numbered 1 to 4
// in document order, and the numbering list holds them so (the cell's note joined the list while
// the pasted note before the table had not yet, and went to the list's end). Also after Undo and
// Redo of the paste.
TEST_F(UserLists, PastingNotesAroundATableWithANoteKeepsThemInOrder)
{
    OpenPublication();
    const std::string head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\plain\\f0\\fs20 ";
    auto note = [](const std::string& text) {
        return "{\\super\\chftn}{\\footnote\\pard\\plain\\f0\\fs20{\\super\\chftn} " + text + "}";
    };
    Type("end");
    CopyRtf(head + note("last") + "}");
    Press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(Numbers(), (std::vector<int> {1}));

    Press(Qt::Key_Home, Qt::ControlModifier);
    CopyRtf(head + "a" + note("first") + "\\par\\trowd\\cellx3000\\pard\\intbl\\plain\\f0\\fs20 c" + note("in the cell")
        + "\\cell\\row\\pard\\plain\\f0\\fs20 b" + note("after the table") + "\\par}");
    Press(Qt::Key_V, Qt::ControlModifier);
    const std::vector<int> inOrder {1, 2, 3, 4};
    EXPECT_EQ(Numbers(), inOrder);
    EXPECT_EQ(NumbersListed(), inOrder);

    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Numbers(), (std::vector<int> {1}));
    EXPECT_EQ(NumbersListed(), Numbers());
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Numbers(), inOrder);
    EXPECT_EQ(NumbersListed(), inOrder);
}

// "one", "two" numbered; then, at the root, in a cell or in a cell of a table in a cell, Ctrl+V
// of a footnote or an endnote whose text holds a table with a numbered or bulleted paragraph in
// a cell (as copied from another document). The note's text numbers its items within itself:
// its cell's item is "1." and the publication's list keeps "1.", "2." and nothing else, after
// the paste, its Undo and its Redo, without an error.
TEST_F(UserLists, AListInATableOfAPastedNoteIsNumberedWithinTheNote)
{
    const std::string head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\plain\\f0\\fs20 ";
    const std::string numbered = "{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}\\fi-360\\li720 ";
    const std::string bulleted = "{\\pntext \\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb \\'b7}}\\fi-360\\li720 ";
    auto note = [&](bool endnote, const std::string& list) {
        return std::string("x{\\super\\chftn}{\\footnote") + (endnote ? "\\ftnalt" : "")
            + "\\pard\\plain\\f0\\fs20{\\super\\chftn} the note\\par"
              "\\trowd\\cellx3000\\cellx6000\\pard\\intbl\\plain\\f0\\fs20 "
            + list + "item\\cell\\pard\\intbl\\plain\\f0\\fs20 b\\cell\\row}}";
    };
    // The markers of the notes' texts (and their tables' cells), each as the number it shows.
    auto noteMarkers = [this] {
        std::vector<std::string> shown;
        auto visit = [&](auto& self, TCustomRVData& data, bool inNote) -> void {
            for (int i = 0; i < data.GetItemCount(); ++i) {
                TCustomRVItemInfo* item = data.GetItem(i);
                if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item); marker && inNote)
                    shown.push_back(marker->DisplayString);
                if (auto* noted = dynamic_cast<TCustomRVNoteItemInfo*>(item); noted && noted->Document)
                    self(self, *noted->Document, true);
                if (auto* table = dynamic_cast<TRVTableItemInfo*>(item))
                    for (int r = 0; r < table->RowCount(); ++r)
                        for (int c = 0; c < table->ColCount(); ++c)
                            if (TRVTableCellData* cell = table->GetCell(r, c))
                                self(self, *cell->GetRVData(), inNote);
            }
        };
        visit(visit, Editor().RVData(), false);
        return shown;
    };
    auto errors = [this] {
        std::vector<std::string> texts;
        for (const auto& box : dialogs.Boxes())
            if (box.type == qv::MsgDlgType::Error)
                texts.push_back(box.text);
        return texts;
    };
    const std::vector<std::string> ours {"0 1.", "0 2."};
    bool first = true;
    for (const int depth : {0, 1, 2})
        for (const bool endnote : {false, true})
            for (const bool bullets : {false, true}) {
                SCOPED_TRACE(std::to_string(depth) + " deep, " + (endnote ? "an endnote" : "a footnote")
                    + (bullets ? ", bullets" : ", numbering"));
                if (!first) {
                    dialogs.AnswerNext(qv::mrNo); // the changes are not saved
                    ClickToolButtonOf(window.framePublic->rvActionNew1);
                    window.activateWindow();
                    QApplication::setActiveWindow(&window);
                    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &window; }));
                }
                first = false;
                OpenPublication();
                ClickToolButtonOf(window.framePublic->rvActionParaNumbering1);
                Type("one");
                Press(Qt::Key_Return);
                Type("two");
                Press(Qt::Key_Return);
                ClickToolButtonOf(window.framePublic->rvActionParaNumbering1);
                for (int level = 0; level < depth; ++level)
                    InsertTable(2, 2);
                ASSERT_EQ(Markers(), ours);
                CopyRtf(head + note(endnote, bullets ? bulleted : numbered) + "}");
                Press(Qt::Key_V, Qt::ControlModifier);
                const std::vector<std::string> inNote {bullets ? "\xC2\xB7" : "1."};
                const std::vector<std::string> noted = noteMarkers();
                ASSERT_EQ(noted.size(), 1u) << "the note's cell holds no list item";
                if (!bullets) {
                    EXPECT_EQ(noted, inNote);
                }
                EXPECT_EQ(Markers(), ours);
                EXPECT_EQ(Listed(), ours);
                Press(Qt::Key_Z, Qt::ControlModifier);
                EXPECT_EQ(errors(), std::vector<std::string>());
                EXPECT_TRUE(noteMarkers().empty());
                EXPECT_EQ(Listed(), ours);
                Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                EXPECT_EQ(errors(), std::vector<std::string>());
                EXPECT_EQ(noteMarkers(), noted);
                EXPECT_EQ(Markers(), ours);
                EXPECT_EQ(Listed(), ours);
                if (HasFailure())
                    return;
            }
}

namespace {

// Where a list marker stands alone in its paragraph, in the publication, its cells (the open
// cell editors' documents as shown) and their notes: "<place> item <n>".
void FindLoneMarkers(TCustomRVData& data, const std::string& where, std::vector<std::string>& found)
{
    const int count = data.GetItemCount();
    for (int i = 0; i < count; ++i) {
        TCustomRVItemInfo* item = data.GetItem(i);
        if (dynamic_cast<TRVMarkerItemInfo*>(item) && (i + 1 >= count || data.GetItem(i + 1)->IsParaStart()))
            found.push_back(where + " item " + std::to_string(i));
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item))
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c))
                        FindLoneMarkers(*cell->GetRVData(), where + " cell", found);
    }
}

} // namespace

// A numbered paragraph before a table, at the top of the publication, in a cell and in a cell of
// a nested table, in several scripts; its text selected from before the table (where Up puts the
// caret out of the table's cell) back to the start after the marker, then Enter, Delete,
// Backspace, Cut or Paste over it, Undo and Redo: after each the document is, but for the table,
// the one the same keys leave over the same text selected from its end with Shift+Home, and no
// list marker stands alone in its paragraph.
TEST_F(UserLists, CommandsOverAListItemBeforeATableLeaveNoMarkerAlone)
{
    struct Case {
        int depth;
        const char* text;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {0, "Latin words", Qt::Key_Return, Qt::NoModifier},
        {0, "كلمات عربية", Qt::Key_Delete, Qt::NoModifier},
        {0, "ภาษาไทย", Qt::Key_Backspace, Qt::NoModifier},
        {0, "हिन्दी शब्द", Qt::Key_X, Qt::ControlModifier},
        {0, "עברית and Latin", Qt::Key_V, Qt::ControlModifier},
        {1, "מילים בעברית", Qt::Key_Return, Qt::NoModifier},
        {1, "Latin words", Qt::Key_Delete, Qt::NoModifier},
        {1, "हिन्दी शब्द", Qt::Key_Backspace, Qt::NoModifier},
        {1, "ภาษาไทย", Qt::Key_X, Qt::ControlModifier},
        {1, "كلمات عربية", Qt::Key_V, Qt::ControlModifier},
        {2, "ภาษาไทย", Qt::Key_Return, Qt::NoModifier},
        {2, "עברית and Latin", Qt::Key_Delete, Qt::NoModifier},
        {2, "كلمات عربية", Qt::Key_Backspace, Qt::NoModifier},
        {2, "Latin words", Qt::Key_X, Qt::ControlModifier},
        {2, "हिन्दी शब्द", Qt::Key_V, Qt::ControlModifier},
    };
    // The items of the document the caret is in, each as its paragraph start, style and text.
    auto shape = [this] {
        TCustomZozaRizaEdit* editor = &Editor();
        while (editor->InplaceEditEditor())
            editor = editor->InplaceEditEditor();
        TCustomRVData& data = editor->RVData();
        std::string out;
        for (int i = 0; i < data.GetItemCount(); ++i)
            out += std::string(data.GetItem(i)->IsParaStart() ? "|" : " ") + std::to_string(data.GetItem(i)->StyleNo)
                + "'" + data.GetItemTextRaw(i) + "'";
        return out;
    };
    bool changed = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("depth ") + std::to_string(c.depth) + ", " + c.text + ", key "
            + QKeySequence(c.key | c.modifiers).toString().toStdString());
        // After the command, after its Undo and after its Redo.
        std::vector<std::string> expected;
        for (const bool fromTable : {false, true}) {
            SCOPED_TRACE(fromTable ? "selected from before the table" : "selected from the text's end");
            if (changed)
                StartAnew();
            changed = true;
            OpenPublication();
            for (int d = 0; d < c.depth; ++d)
                InsertTable(1, 1);
            ClickToolButtonOf(window.framePublic->rvActionParaNumbering1);
            Type(QString::fromUtf8(c.text));
            Press(Qt::Key_Return);
            ClickToolButtonOf(window.framePublic->rvActionParaNumbering1);
            // "after" copied, for the paste.
            Type("after");
            Press(Qt::Key_Home, Qt::ShiftModifier);
            Press(Qt::Key_C, Qt::ControlModifier);
            Press(Qt::Key_Up);
            Press(Qt::Key_End);
            if (fromTable) {
                InsertTable(1, 1);
                Press(Qt::Key_Up);
                Press(Qt::Key_Up, Qt::ShiftModifier);
            } else {
                Press(Qt::Key_Home, Qt::ShiftModifier);
            }
            std::vector<std::string> states;
            for (const auto& [key, modifiers] : {std::pair {c.key, c.modifiers},
                     std::pair {Qt::Key_Z, Qt::KeyboardModifiers(Qt::ControlModifier)},
                     std::pair {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}}) {
                Press(key, modifiers);
                std::vector<std::string> lone;
                FindLoneMarkers(Editor().RVData(), "document", lone);
                EXPECT_EQ(lone, std::vector<std::string> {}) << shape();
                std::string state = shape();
                if (fromTable) {
                    // The table stays where it was, a paragraph of its own: the rest as without it.
                    const std::size_t table = state.find("|-60''|");
                    EXPECT_NE(table, std::string::npos) << state;
                    if (table != std::string::npos)
                        state.erase(table, 6);
                }
                states.push_back(state);
            }
            if (fromTable)
                EXPECT_EQ(states, expected);
            else
                expected = states;
        }
    }
}
