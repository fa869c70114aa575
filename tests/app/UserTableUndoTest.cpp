// Undo and redo around table cells in the publication, as a user gives the commands in the shown
// main window: a split in a table nested three deep followed by a Replace All, text dragged out
// of a nested cell (two and three deep) into the table around it, Replace All started in a cell,
// a merge that took in a table pasted into a cell, a numbered item dragged into the next cell, a
// footnote pasted into a table three deep after a chain of structural changes, a table pasted
// before a line break. Each command is one undo step, whose undo gives back the document before
// it and whose redo the document after it, and nothing typed before the command goes with it; a
// command that fails (Replace All, a drag) is taken back whole.
#include "UserWindow.h"

#include "platform/Caret.h"
#include "platform/DragDrop.h"
#include "platform/Exception.h"
#include "platform/FindDialogs.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVUni.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/ListRVFrm.h"
#include "richtext/ui/RVSpinEdit.h"
#include "richtext/ui/SplitRVFrm.h"
#include "richtext/ui/ZozaRizaActions_Search.h"
#include "richtext/ui/ZozaRizaActions_Tables.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>

#include <memory>
#include <vector>

namespace {

// A state of the publication: its RVF, which holds every property (two states are the same when
// it is), and for the reader of a failure its text, a table written as its rows in brackets
// ("/" between rows, "|" between cells).
struct PublicationState {
    std::string Text;
    std::string Rvf;
    bool operator==(const PublicationState& other) const { return Rvf == other.Rvf; }
};

void PrintTo(const PublicationState& document, std::ostream* out)
{
    *out << testing::PrintToString(document.Text) << " (" << document.Rvf.size() << " bytes of RVF)";
}

std::string PublicationText(TCustomRVData& data)
{
    std::string text;
    for (int i = 0; i < data.GetItemCount(); ++i) {
        if (i > 0 && data.IsParaStart(i))
            text += '\n';
        TCustomRVItemInfo* item = data.GetItem(i);
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item)) {
            text += '[';
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c) {
                    text += c > 0 ? "|" : r > 0 ? "/" : "";
                    if (TRVTableCellData* cell = table->GetCell(r, c))
                        text += PublicationText(*cell->GetRVData());
                }
            text += ']';
        } else if (item->IsText()) {
            text += item->IsUnicode() ? QString::fromStdU16String(RawUnicodeToWideString(data.GetItemTextRaw(i))).toStdString()
                                      : data.GetItemTextA(i);
        } else {
            text += std::string("{") + item->ClassName() + "}";
        }
    }
    return text;
}

// The list numbers of the document as they are drawn, in document order (a table's cells row by
// row, a cell being edited as its editor holds it).
void CollectNumbers(TCustomRVData& data, std::vector<std::string>& numbers)
{
    for (int i = 0; i < data.GetItemCount(); ++i) {
        TCustomRVItemInfo* item = data.GetItem(i);
        if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item))
            numbers.push_back(marker->DisplayString);
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item))
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c))
                        CollectNumbers(*cell->GetRVData(), numbers);
    }
}

struct UserTableUndo : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }
    // The item number of the publication's first table; -1 when there is none.
    int FirstTable()
    {
        for (int i = 0; i < Editor().RVData().GetItemCount(); ++i)
            if (dynamic_cast<TRVTableItemInfo*>(Editor().GetItem(i)))
                return i;
        return -1;
    }
    // A click into a cell of the publication's table at itemNo.
    void ClickCell(int itemNo, int row, int col)
    {
        Mouse(QTest::MousePress, CellCentre(itemNo, row, col));
        Mouse(QTest::MouseRelease, CellCentre(itemNo, row, col));
        Settle();
    }
    std::vector<std::string> Numbers()
    {
        std::vector<std::string> numbers;
        CollectNumbers(Editor().RVData(), numbers);
        return numbers;
    }
    // The texts of the error boxes shown.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> texts;
        for (const auto& box : dialogs.Boxes())
            if (box.type == qv::MsgDlgType::Error)
                texts.push_back(box.text);
        return texts;
    }
    // The publication now (a cell being edited as its editor holds it).
    PublicationState Now()
    {
        TRVMemoryStream stream;
        Editor().SaveRVFToStream(stream, false);
        return {PublicationText(Editor().RVData()), std::string(stream.Bytes())};
    }
    // Replace All through the replace dialog its tool button opens; the dialog is closed with
    // Esc afterwards and the main window has the keyboard again.
    void ReplaceAll(const QString& find, const QString& replacement)
    {
        auto& dialog = OpenSearchDialog(window.framePublic->rvActionReplace1);
        Type(find);
        Press(Qt::Key_Tab);
        Press(Qt::Key_A, Qt::ControlModifier);
        Type(replacement);
        // Not going on from the other end.
        dialogs.AnswerNext(qv::mrNo);
        Click(dialog.ReplaceAllButton());
        CloseWithEscape(dialog);
    }
    // A drag with the left button from one point of the publication's document area to another,
    // through the middle of the way (across cells it selects them).
    void DragAcross(QPoint from, QPoint to)
    {
        Mouse(QTest::MousePress, from);
        Mouse(QTest::MouseMove, (from + to) / 2);
        Mouse(QTest::MouseMove, to);
        Mouse(QTest::MouseRelease, to);
        Settle();
    }
    // Drags the selection of the editor that has the keyboard (a cell's, nested or not) with the
    // mouse, from the point `from` of the publication's document area on it to `into`, where it
    // is dropped: the drag runs as the window system runs it, in the source's mouse move, and the
    // drop goes to the widget under the mouse there (the editor of a cell open there, else the
    // publication's).
    void DragSelection(QPoint from, QPoint into)
    {
        qv::ScriptedDragRunner drags;
        qv::ScopedDragRunner useDrags {drags};
        drags.Steps = {{qv::MK_LBUTTON, false}};
        drags.Target = [&](qv::DataObject& data, int allowed) {
            const std::unique_ptr<QMimeData> mime = qv::MimeDataFromObject(data);
            const auto actions = static_cast<Qt::DropActions>(qv::QtDropActionsOf(allowed));
            const QPoint global = PublicationViewport()->mapToGlobal(into);
            QWidget* target = window.childAt(window.mapFromGlobal(global));
            EXPECT_NE(target, nullptr);
            if (!target)
                return qv::DROPEFFECT_NONE;
            const QPoint at = target->mapFromGlobal(global);
            QDragEnterEvent enter(at, actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            QDragMoveEvent move(at, actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &move);
            QDropEvent drop(QPointF(at), actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
            return drop.isAccepted() ? qv::EffectOfQtDropAction(drop.dropAction()) : qv::DROPEFFECT_NONE;
        };
        Mouse(QTest::MousePress, from);
        Mouse(QTest::MouseMove, from + QPoint(QApplication::startDragDistance() + 5, 0));
        Mouse(QTest::MouseRelease, from);
        EXPECT_EQ(drags.Runs, 1);
    }
    // A point on the selected character next to the caret of the editor that has the keyboard,
    // in the publication's document area: the one after the caret (a selection made leftwards),
    // or with `before` the one before it.
    QPoint BesideCaret(bool before = false)
    {
        auto* editor = dynamic_cast<TCustomZozaRizaEdit*>(Focus());
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return {};
        const qv::TRect& caret = qv::Caret::Current().Rect;
        return editor->viewport()->mapTo(
            PublicationViewport(), QPoint(caret.Left + (before ? -2 : 2), (caret.Top + caret.Bottom) / 2));
    }
    // The first table of a document; nullptr when it has none.
    static TRVTableItemInfo* TableIn(TCustomRVData& data)
    {
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i)))
                return table;
        return nullptr;
    }
    // The first footnote or endnote of a document, its tables' cells included; nullptr when it
    // has none.
    static TCustomRVNoteItemInfo* NoteIn(TCustomRVData& data)
    {
        for (int i = 0; i < data.GetItemCount(); ++i) {
            if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(data.GetItem(i)))
                return note;
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i)))
                for (int r = 0; r < table->RowCount(); ++r)
                    for (int c = 0; c < table->ColCount(); ++c)
                        if (TRVTableCellData* cell = table->GetCell(r, c))
                            if (TCustomRVNoteItemInfo* note = NoteIn(*cell->GetRVData()))
                                return note;
        }
        return nullptr;
    }
    // The centre of a cell of a table at any depth, where the screen shows it (in the coordinates
    // of PublicationViewport): the table stands in its document (a cell, or the editor open on
    // one), which stands at its origin in the publication.
    QPoint CentreOf(TRVTableItemInfo& table, int row, int col)
    {
        TCustomRVFormattedData* host = table.FormattedHost();
        const TRVTableCellData* cell = table.GetCell(row, col);
        EXPECT_TRUE(host && cell) << "no cell " << row << "," << col;
        if (!host || !cell)
            return {};
        int x = 0, y = 0, left = 0, top = 0;
        host->GetOriginEx(x, y);
        host->GetItemCoords(table.GetMyItemNo(), left, top);
        return QPoint(x + left + cell->Left + cell->Width / 2 - Editor().HPos(),
            y + top + cell->BoxTop() + cell->BoxHeight() / 2 - Editor().VPos() * Editor().GetVSmallStep());
    }
    // A click at a point of the publication's document area.
    void ClickAt(QPoint at)
    {
        Mouse(QTest::MousePress, at);
        Mouse(QTest::MouseRelease, at);
        Settle();
    }
    // The publication's RVF without its style sheet: the styles a paste adds stay there when the
    // paste is undone, while the items keep naming the styles they use.
    std::string Body()
    {
        TRVMemoryStream stream;
        const TRVFOptions options = Editor().RVFOptions;
        Editor().RVFOptions = options & ~(rvfoSaveTextStyles | rvfoSaveParaStyles);
        Editor().SaveRVFToStream(stream, false);
        Editor().RVFOptions = options;
        return std::string(stream.Bytes());
    }
    // The publication's RVF read into a new editor of its own style sheet and saved again: the
    // same RVF when the document reads back whole.
    std::string ReadBack(const std::string& rvf)
    {
        const std::unique_ptr<TRVStyle> style = NewPublicationStyleSheet();
        TZozaRizaEdit copy;
        copy.SetStyle(style.get());
        SetUpPublicationEditor(copy);
        copy.resize(Editor().size());
        TRVMemoryStream stream;
        stream.Write(rvf.data(), std::int64_t(rvf.size()));
        stream.SetPosition(0);
        EXPECT_TRUE(copy.LoadRVFFromStream(stream));
        copy.Format();
        TRVMemoryStream again;
        copy.SaveRVFToStream(again, false);
        return std::string(again.Bytes());
    }
    // Paste Special, as the Edit menu gives it, with RTF clicked in its list of formats.
    void PasteRtf()
    {
        WhenModal([](QWidget& dialog) {
            auto& formats = dynamic_cast<TfrmRVList&>(dialog);
            for (int row = 0; row < formats.lst->count() && formats.SelectedCode() != rvpfRTF; ++row)
                Click(formats.lst->viewport(), formats.lst->visualItemRect(formats.lst->item(row)).center());
            EXPECT_EQ(formats.SelectedCode(), rvpfRTF);
            Click(formats.btnOk);
        });
        window.framePublic->rvActionPasteSpecial1->trigger();
        Settle();
    }
};

} // namespace

// A cell of a table nested in a cell: "abc" typed, "b" dragged with the mouse into a cell of the
// table around. One Ctrl+Z brings "b" back and leaves "abc", typed before the drag; one
// Ctrl+Shift+Z moves it again.
TEST_F(UserTableUndo, TextDraggedOutOfANestedCellComesBackAloneWithOneUndo)
{
    OpenPublication();
    Type("top");
    Press(Qt::Key_Return);
    InsertTable(2, 2);
    Mouse(QTest::MousePress, CellCentre(1, 1, 1));
    Mouse(QTest::MouseRelease, CellCentre(1, 1, 1));
    InsertTable(1, 2);
    Type("abc");
    const PublicationState typed = Now();
    Press(Qt::Key_Left);
    Press(Qt::Key_Left, Qt::ShiftModifier);
    QWidget* nested = Focus();
    ASSERT_TRUE(nested && nested->inherits("TRVTableInplaceEdit"));
    // Just right of the caret, which stands before "b": on the selected letter.
    DragSelection(BesideCaret(), CellCentre(1, 0, 0));
    const PublicationState dropped = Now();
    ASSERT_EQ(dropped.Text, "top\n[b|/|[ac|]]");

    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Now(), typed);
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Now(), dropped);
}

// Three tables, each in the cell of the one before; "ab" typed into the innermost, its cell
// split into two columns, then Replace All of a text that is nowhere: nothing to undo for it.
// Ctrl+Z takes back the split, Ctrl+Shift+Z makes it again, and the typing is taken back after
// it, the tables staying.
TEST_F(UserTableUndo, AReplaceAllThatFindsNothingLeavesTheSplitOfANestedCellItsOwnStep)
{
    OpenPublication();
    for (int depth = 0; depth < 3; ++depth)
        InsertTable(1, 1);
    const PublicationState empty = Now();
    Type("ab");
    const PublicationState typed = Now();
    WhenModal([](QWidget& dialog) {
        auto& split = dynamic_cast<TfrmRVSplit&>(dialog);
        Click(split.seRows);
        Press(Qt::Key_A, Qt::ControlModifier);
        Type("1");
        Click(split.btnOk);
    });
    ClickToolButtonOf(window.framePublic->rvActionTableSplitCells1);
    const PublicationState split = Now();
    ASSERT_NE(split, typed);
    ReplaceAll("zz", "y");
    EXPECT_EQ(Now(), split);

    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Now(), typed);
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Now(), split);
    for (int step = 0; step < 3; ++step)
        Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Now(), empty);
}

// Replace All started in a numbered cell, through the cell and a long paragraph after the table:
// the undo of the cell's replacement renumbers the list and lays out the whole publication while
// the step is undone, and the lines of the paragraph after it are fewer then. The step is undone,
// redone and undone again, and the next Ctrl+Z takes back the numbering before it.
TEST_F(UserTableUndo, ReplaceAllStartedInACellIsUndoneRedoneAndUndoneAgain)
{
    OpenPublication();
    Type("one two");
    Press(Qt::Key_Return);
    for (int i = 0; i < 4; ++i)
        Type("a b c d e f g h i j k l m n o p q r s t u v w x y z ");
    Press(Qt::Key_Home, Qt::ControlModifier);
    Press(Qt::Key_End);
    Press(Qt::Key_Return);
    InsertTable(1, 2);
    Type("word ");
    const PublicationState typed = Now();
    ClickToolButtonOf(window.framePublic->rvActionParaNumbering1);
    Press(Qt::Key_Left);
    Press(Qt::Key_Left);
    const PublicationState before = Now();
    ReplaceAll(" ", "WORD");
    const PublicationState after = Now();
    ASSERT_NE(after, before);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Now(), before);
        Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(Now(), after);
    }
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Now(), before);
    // The list style the numbering added stays in the style sheet.
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Now().Text, typed.Text);
}

// Cells cut and pasted as RTF into another cell (a table of 2 x 1 lands in it), a row inserted
// above that cell, and the cells from the new row down merged, by Merge Cells or by Split Cells
// merging them first: the pasted table moves into the merged cell. Each Ctrl+Z gives back the
// document before its step, painted, each Ctrl+Shift+Z the one after it; undone again, a new edit
// drops the steps undone with the row they hold, and the table is painted in its cell.
TEST_F(UserTableUndo, UndoingAMergeGivesAPastedTableItsCellBack)
{
    struct Case {
        const char* name;
        bool split;
    };
    for (const Case& c : {Case {"Merge Cells", false}, Case {"Split Cells merging first", true}}) {
        SCOPED_TRACE(c.name);
        if (c.split) {
            dialogs.AnswerNext(qv::mrNo); // the changes are not saved
            ClickToolButtonOf(window.framePublic->rvActionNew1);
        }
        OpenPublication();
        Type("end");
        Press(Qt::Key_Home);
        InsertTable(4, 2);
        DragAcross(CellCentre(0, 2, 1), CellCentre(0, 3, 1));
        Press(Qt::Key_X, Qt::ControlModifier);
        Mouse(QTest::MousePress, CellCentre(0, 1, 0));
        Mouse(QTest::MouseRelease, CellCentre(0, 1, 0));
        PasteRtf();
        std::vector<PublicationState> states {Now()};
        ASSERT_EQ(states[0].Text, "[|/[/]\n|/|/|]\nend");
        ClickToolButtonOf(window.framePublic->rvActionTableInsertRowsAbove1);
        states.push_back(Now());
        DragAcross(CellCentre(0, 1, 0), CellCentre(0, 3, 1));
        if (c.split) {
            WhenModal([](QWidget& dialog) {
                auto& split = dynamic_cast<TfrmRVSplit&>(dialog);
                Click(split.cbMerge);
                ASSERT_TRUE(split.cbMerge->isChecked());
                Click(split.btnOk);
            });
            ClickToolButtonOf(window.framePublic->rvActionTableSplitCells1);
        } else {
            ClickToolButtonOf(window.framePublic->rvActionTableMergeCells1);
        }
        states.push_back(Now());
        ASSERT_NE(states[2], states[1]);

        for (size_t step = states.size() - 1; step > 0; --step) {
            Press(Qt::Key_Z, Qt::ControlModifier);
            PublicationRepainted();
            EXPECT_EQ(Now(), states[step - 1]);
        }
        for (size_t step = 1; step < states.size(); ++step) {
            Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            PublicationRepainted();
            EXPECT_EQ(Now(), states[step]);
        }
        Press(Qt::Key_Z, Qt::ControlModifier);
        Press(Qt::Key_Z, Qt::ControlModifier);
        Press(Qt::Key_End, Qt::ControlModifier);
        Type("s");
        PublicationRepainted();
        EXPECT_EQ(Now().Text, "[|/[/]\n|/|/|]\nends");
    }
}

// A table three deep: a 1x3 table in cell (1,1) of a 4x2 table holds "של" and a 2x2 table, whose
// first cell holds "nx𝄞y"; "nx" is dragged with the mouse into cell (1,1) of the outer table, before
// the table there. One Ctrl+Z gives the text back to its cell, and Ctrl+Z after Ctrl+Z takes
// everything back to the empty publication without an error.
TEST_F(UserTableUndo, TextDraggedOutOfATableThreeDeepIsUndoneToTheStart)
{
    OpenPublication();
    const PublicationState empty = Now();
    InsertTable(4, 2);
    const int outer = FirstTable();
    ASSERT_GE(outer, 0);
    ClickCell(outer, 1, 0);
    Press(Qt::Key_Tab);
    InsertTable(1, 3);
    Type(QString::fromUtf8("של"));
    InsertTable(2, 2);
    Type("n");
    Type(QString::fromUtf8("x𝄞y"));
    const PublicationState typed = Now();
    Press(Qt::Key_Home);
    Press(Qt::Key_Right);
    Press(Qt::Key_Right);
    Press(Qt::Key_Left, Qt::ShiftModifier);
    Press(Qt::Key_Left, Qt::ShiftModifier);
    // Into cell (1,1) of the outer table, before the table in it: at the cell's bottom left.
    auto& table = dynamic_cast<TRVTableItemInfo&>(*Editor().GetItem(outer));
    const TRVTableCellData& cell = *table.GetCell(1, 1);
    const QPoint into = CellCentre(outer, 1, 1) + QPoint(3 - cell.Width / 2, cell.BoxHeight() / 2 - 3);
    DragSelection(BesideCaret(), into);
    const PublicationState dropped = Now();
    ASSERT_EQ(dropped.Text.substr(0, 7), "[|/|nx\n") << dropped.Text;

    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Now(), typed);
    for (int presses = 0; presses < 40 && Editor().CanUndo() != rvukNone; ++presses)
        Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Errors(), std::vector<std::string>());
    EXPECT_EQ(Editor().CanUndo(), rvukNone);
    // The styles the text and the tables added stay in the style sheet.
    EXPECT_EQ(Now().Text, empty.Text);
}

// A numbered item of a cell dragged with the mouse into the next cell: its number and those of
// the list around it stay in document order through Ctrl+Z and Ctrl+Shift+Z.
TEST_F(UserTableUndo, NumbersFollowTheDocumentAfterADragIsUndoneAndRedone)
{
    OpenPublication();
    InsertTable(2, 4);
    const int table = FirstTable();
    ASSERT_GE(table, 0);
    // Into cell (0,2) by keys: a press soon after a click that opened a cell is a double click.
    Press(Qt::Key_Tab);
    Press(Qt::Key_Tab);
    Type("three");
    Press(Qt::Key_Return);
    Type("t");
    Press(Qt::Key_Up, Qt::ShiftModifier);
    ClickToolButtonOf(window.framePublic->rvActionParaNumbering1);
    // "t" selected from its start.
    Press(Qt::Key_Right);
    Press(Qt::Key_Down);
    Press(Qt::Key_Home);
    Press(Qt::Key_Right, Qt::ShiftModifier);
    DragSelection(BesideCaret(true), CellCentre(table, 0, 3));
    const PublicationState dropped = Now();
    const std::vector<std::string> numbers = Numbers();
    ASSERT_EQ(numbers.size(), 3u) << dropped.Text;
    EXPECT_EQ(numbers, (std::vector<std::string> {"1.", "2.", "3."}));

    Press(Qt::Key_Z, Qt::ControlModifier);
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Now(), dropped);
    EXPECT_EQ(Numbers(), numbers);
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

// Replace All started in a table cell fails at its second match, in the next cell, after it
// replaced the first: the document, its undo and redo are as before the command, Ctrl+Shift+Z
// puts nothing of it back, and Ctrl+Z goes on with the typing before it.
TEST_F(UserTableUndo, AReplaceAllThatFailsInACellIsTakenBackWhole)
{
    OpenPublication();
    Type("alfa");
    Press(Qt::Key_Return);
    InsertTable(1, 2);
    const int table = FirstTable();
    ASSERT_GE(table, 0);
    ClickCell(table, 0, 1);
    Type("alfa");
    ClickCell(table, 0, 0);
    Type(QString::fromUtf8("alfa ألفا"));
    Press(Qt::Key_Home);
    const PublicationState before = Now();
    int replacing = 0;
    window.framePublic->rvActionReplace1->OnReplacing = [&](TrvActionReplace&, TCustomZozaRizaEdit&, const std::string&) {
        if (++replacing == 2)
            throw qv::Exception("Nahrazení selhalo");
    };
    ReplaceAll("alfa", "beta");
    window.framePublic->rvActionReplace1->OnReplacing = nullptr;
    ASSERT_EQ(replacing, 2);
    EXPECT_EQ(Errors(), std::vector<std::string> {"Nahrazení selhalo"});
    EXPECT_EQ(Now(), before);
    // The typing in the cell before the command is still to undo (handed to the document around
    // the table when the command began).
    EXPECT_NE(Editor().CanUndo(), rvukNone);
    EXPECT_EQ(Editor().CanRedo(), rvukNone);

    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Now(), before);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(Now(), before);
    EXPECT_EQ(Now().Text.find(QString::fromUtf8("ألفا").toStdString()), std::string::npos) << Now().Text;
    EXPECT_EQ(Errors().size(), 1u);
}

// A letter dragged out of a nested cell into the table around it, while the handler an
// application hangs on every change fails: the error is shown, the letter stays in its cell, the
// undo history is the one before the drag, with nothing to redo, and Ctrl+Z takes back the typing.
TEST_F(UserTableUndo, ADragThatFailsAfterItChangedTheDocumentIsTakenBack)
{
    OpenPublication();
    Type("top");
    Press(Qt::Key_Return);
    InsertTable(2, 2);
    ClickCell(1, 1, 1);
    InsertTable(1, 2);
    Type("abc");
    const PublicationState typed = Now();
    Press(Qt::Key_Left);
    Press(Qt::Key_Left, Qt::ShiftModifier);
    Editor().OnChange = [](TCustomZozaRizaEdit&) { throw qv::Exception("Změna selhala"); };
    DragSelection(BesideCaret(), CellCentre(1, 0, 0));
    Editor().OnChange = nullptr;
    EXPECT_EQ(Errors(), std::vector<std::string> {"Změna selhala"});
    EXPECT_EQ(Now(), typed);
    // The typing before the drag is still to undo (handed to the document around the tables when
    // the drop began).
    EXPECT_NE(Editor().CanUndo(), rvukNone);
    EXPECT_EQ(Editor().CanRedo(), rvukNone);

    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(Now().Text, typed.Text);
    EXPECT_EQ(Errors().size(), 1u);
}

// Enter with the two cells of a table selected: the new paragraph after the table takes the
// caret and the selection goes, so a letter typed next lands there, and Ctrl+Z takes back the
// letter and then the paragraph.
TEST_F(UserTableUndo, EnterWithCellsSelectedTypesIntoTheNewParagraph)
{
    OpenPublication();
    InsertTable(1, 2);
    const int table = FirstTable();
    ASSERT_GE(table, 0);
    const PublicationState inserted = Now();
    DragAcross(CellCentre(table, 0, 0), CellCentre(table, 0, 1));
    Press(Qt::Key_Return);
    Type("Z");
    EXPECT_EQ(Now().Text, inserted.Text + "\nZ");
    Press(Qt::Key_Z, Qt::ControlModifier);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Now().Text, inserted.Text);
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

// Delete over every cell of a 3 x 3 table with text in a few of them empties them as one step;
// Delete over the emptied cells again changes nothing and adds no step, so Ctrl+Z gives the
// text back.
TEST_F(UserTableUndo, DeleteOverEmptiedCellsAddsNoStep)
{
    OpenPublication();
    InsertTable(3, 3);
    const int table = FirstTable();
    ASSERT_GE(table, 0);
    Type("a");
    Press(Qt::Key_Tab);
    Type("b");
    ClickCell(table, 2, 1);
    Type("c");
    const PublicationState typed = Now();
    DragAcross(CellCentre(table, 0, 0), CellCentre(table, 2, 2));
    Press(Qt::Key_Delete);
    const PublicationState emptied = Now();
    ASSERT_NE(emptied, typed);
    const int steps = Editor().EditData().FUndoList->Count();
    DragAcross(CellCentre(table, 0, 0), CellCentre(table, 2, 2));
    Press(Qt::Key_Delete);
    EXPECT_EQ(Now(), emptied);
    EXPECT_EQ(Editor().EditData().FUndoList->Count(), steps);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Now(), typed);
}

// A long document opened from RTF: 300 paragraphs in many scripts, each with "alfa" 30 times, and
// a table of 300 rows, wider than the page, whose last cell holds the last "alfa". Replace All
// "alfa" by "a" over the whole document (case matched) ends in that cell, its editor open, and
// makes the paragraphs before the table shorter by a line each. The dialog closed, Ctrl+Z takes
// the replacements back without an error, with the caret on a piece of the document, and
// Ctrl+Shift+Z makes them again.
TEST_F(UserTableUndo, ReplaceAllEndingInACellOfALongDocumentIsUndoneWithoutAnError)
{
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n";
    const char* scripts[] = {"\\u381?lu\\u357?ou\\u269?k\\u253? k\\u367?\\u328?", "\\u917?\\u955?\\u955?\\u940?\\u948?\\u945?",
        "\\u1513?\\u1500?\\u1493?\\u1501?", "\\u1605?\\u1585?\\u1581?\\u1576?\\u1575?", "\\u3616?\\u3634?\\u3625?\\u3634?",
        "\\u26085?\\u26412?\\u35486?"};
    for (int i = 0; i < 300; ++i) {
        rtf += std::string("\\pard ") + scripts[i % 6];
        for (int word = 0; word < 30; ++word)
            rtf += " alfa";
        rtf += std::string(" ") + scripts[(i + 1) % 6] + "\\par\n";
    }
    // Cells of 8000 twips: the table is wider than the page, and the document as wide as it.
    for (int row = 0; row < 300; ++row)
        rtf += std::string("\\trowd\\cellx8000\\cellx16000\\pard\\intbl beta\\cell\\pard\\intbl ")
            + (row == 299 ? "alfa" : "gama") + "\\cell\\row\n";
    rtf += "\\pard\\par}";
    QFile file(PathOf("long.rtf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(rtf.data(), qint64(rtf.size()));
    file.close();
    OpenPublication();
    dialogs.ChooseNextFile(PathOf("long.rtf").toStdString(), OpenEntryOf(ffiRTF));
    ClickToolButtonOf(window.framePublic->rvActionOpen1);
    ASSERT_EQ(Errors(), std::vector<std::string>());
    const PublicationState opened = Now();

    auto& dialog = OpenSearchDialog(window.framePublic->rvActionReplace1);
    Type("alfa");
    Press(Qt::Key_Tab);
    Press(Qt::Key_A, Qt::ControlModifier);
    Type("a");
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
        if (box->text() == QStringLiteral("&Rozlišovat velká a malá písmena"))
            Click(box);
    Click(dialog.ReplaceAllButton());
    CloseWithEscape(dialog);
    const PublicationState replaced = Now();
    ASSERT_EQ(replaced.Text.find("alfa"), std::string::npos);
    ASSERT_TRUE(Focus() && Focus()->inherits("TRVTableInplaceEdit"));

    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Errors(), std::vector<std::string>());
    EXPECT_EQ(Now(), opened);
    TRVEditRVData& data = Editor().EditData();
    const TRVCharPos* stop = data.CaretStop();
    ASSERT_NE(stop, nullptr);
    EXPECT_LT(stop->PieceIndex, data.DrawItems.Count());
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Now(), replaced);
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

// A 1x1 table 300 pixels wide, in its cell a 1x1 table 40 % wide, in that cell a 2x2 table (the
// caret in its first cell); Enter, "xyz" typed, selected and dragged with the mouse into the
// outermost cell, right of the middle table, where the outer cell's open editor takes the drop.
// Ctrl+Z gives "xyz" back to its cell and leaves nothing where it was dropped; Ctrl+Shift+Z moves
// it again.
TEST_F(UserTableUndo, TextDraggedOutOfTablesOfSetWidthsIntoTheOutermostCellComesBack)
{
    OpenPublication();
    InsertTable(1, 1, 300);
    const int outer = FirstTable();
    ASSERT_GE(outer, 0);
    InsertTable(1, 1, -40);
    InsertTable(2, 2);
    Press(Qt::Key_Return);
    Type("xyz");
    const PublicationState typed = Now();
    ASSERT_EQ(typed.Text, "[[[\nxyz|/|]]]");
    Press(Qt::Key_Home, Qt::ShiftModifier);
    // Right of the middle table, which takes 40 % of the cell from its left.
    const TRVTableCellData& cell = *dynamic_cast<TRVTableItemInfo&>(*Editor().GetItem(outer)).GetCell(0, 0);
    DragSelection(BesideCaret(), CellCentre(outer, 0, 0) + QPoint(cell.Width / 2 - 10, 0));
    const PublicationState dropped = Now();
    ASSERT_EQ(dropped.Text, "[[[\n|/|]]\nxyz]");

    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Now(), typed);
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Now(), dropped);
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

// A table pasted as RTF holds a narrower table in its second cell; a click beside that table and
// Tab add a row, whose cells Split Cells merges and splits into three by three; the nested table
// deleted, the columns across the cell spanning two of them deleted, the three cells left under
// the first copied and pasted into the last of them (a 3x1 table there), those cells merged, two
// cells of the pasted table centred, a bullet set in one of them and a 3x3 table of 300 pixels
// inserted there, and a footnote that holds a table pasted as RTF into its first cell. With the
// caret back in the empty paragraph at the end of the publication, Ctrl+Z takes back the
// footnote and Ctrl+Shift+Z pastes it again, without an error, and the document reads back
// whole. Other readings of the steps: the drag to merge starts on the pasted table (and selects
// its cells), the lower two cells are centred, or centred vertically, and the bullet and the new
// table go into the empty paragraph above the pasted table.
TEST_F(UserTableUndo, AFootnotePastedThreeTablesDeepIsUndoneAndRedoneFromTheRootParagraph)
{
    // Where the bullet and the new table go: into the first of the centred cells, or into the
    // empty paragraph above the pasted table in the merged cell.
    enum Place { CentredCell, AboveThePastedTable };
    struct Reading {
        const char* name;
        bool mergeFromPasted;
        int firstCentred;
        bool vertically;
        Place place;
    };
    const Reading readings[] = {
        {"as written", false, 0, false, CentredCell},
        {"the merge dragged from the pasted table", true, 0, false, CentredCell},
        {"the lower two cells centred", false, 1, false, CentredCell},
        {"the cells centred vertically", false, 0, true, CentredCell},
        {"the bullet above the pasted table", false, 0, false, AboveThePastedTable},
    };
    bool first = true;
    for (const Reading& reading : readings) {
        SCOPED_TRACE(reading.name);
        if (!first) {
            dialogs.AnswerNext(qv::mrNo); // the changes are not saved
            ClickToolButtonOf(window.framePublic->rvActionNew1);
        }
        first = false;
        OpenPublication();
        Type("x");
        Press(Qt::Key_Return);
        CopyRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\trowd\\cellx3000\\cellx6000\\pard\\intbl\\itap1 \\cell"
                "\\pard\\intbl\\itap2 \\nestcell\\nestcell{\\*\\nesttableprops\\trowd\\cellx600\\cellx1200\\nestrow}"
                "{\\nonesttables\\par}\\pard\\intbl\\itap1 \\cell\\row\\pard\\par}");
        Press(Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(Now().Text, "x\n[|[|]]\n");
        auto outer = [this]() -> TRVTableItemInfo& { return *TableIn(Editor().RVData()); };

        // Into the second cell, right of the table there.
        ClickAt(CentreOf(outer(), 0, 1));
        Press(Qt::Key_Tab);
        ASSERT_EQ(Now().Text, "x\n[|[|]/|]\n");
        DragAcross(CentreOf(outer(), 1, 1), CentreOf(outer(), 1, 0));
        WhenModal([](QWidget& dialog) {
            auto& split = dynamic_cast<TfrmRVSplit&>(dialog);
            Click(split.cbMerge);
            EXPECT_TRUE(split.cbMerge->isChecked());
            for (TRVSpinEdit* field : {split.seColumns, split.seRows}) {
                Click(field);
                Press(Qt::Key_A, Qt::ControlModifier);
                Type("3");
            }
            Click(split.btnOk);
        });
        ClickToolButtonOf(window.framePublic->rvActionTableSplitCells1);
        ASSERT_EQ(Now().Text, "x\n[||[|]/||/||/||]\n");
        ClickAt(CentreOf(outer(), 0, 0));
        Press(Qt::Key_Tab);
        ClickToolButtonOf(window.framePublic->rvActionTableDeleteTable1);
        ASSERT_EQ(Now().Text, "x\n[||/||/||/||]\n");
        // Cell (0,0) spans the first two columns.
        DragAcross(CentreOf(outer(), 1, 0), CentreOf(outer(), 1, 1));
        ClickToolButtonOf(window.framePublic->rvActionTableDeleteCols1);
        ASSERT_EQ(Now().Text, "x\n[///]\n");
        DragAcross(CentreOf(outer(), 3, 0), CentreOf(outer(), 1, 0));
        Press(Qt::Key_C, Qt::ControlModifier);
        ClickAt(CentreOf(outer(), 3, 0));
        Press(Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(Now().Text, "x\n[///[//]]\n");
        // The pasted table fills its cell: a drag from there starts in it.
        if (reading.mergeFromPasted)
            DragAcross(CentreOf(outer(), 3, 0), CentreOf(outer(), 1, 0));
        else
            DragAcross(CentreOf(outer(), 1, 0), CentreOf(outer(), 3, 0));
        ClickToolButtonOf(window.framePublic->rvActionTableMergeCells1);
        TRVTableItemInfo* pasted = nullptr;
        for (int row = 0; row < outer().RowCount() && !pasted; ++row)
            if (TRVTableCellData* cell = outer().GetCell(row, 0))
                pasted = TableIn(*cell->GetRVData());
        ASSERT_NE(pasted, nullptr);
        ASSERT_EQ(pasted->RowCount(), 3);
        const int centred = reading.firstCentred;
        DragAcross(CentreOf(*pasted, centred, 0), CentreOf(*pasted, centred + 1, 0));
        if (reading.vertically) {
            // From the Table menu's cell alignment, which no tool button shows.
            QAction* middle = window.framePublic->rvActionTableCellVAlignMiddle1;
            ASSERT_TRUE(middle->isEnabled());
            middle->trigger();
            Settle();
        } else {
            ClickToolButtonOf(window.framePublic->rvActionAlignCenter1);
        }
        if (reading.place == CentredCell) {
            ClickAt(CentreOf(*pasted, centred, 0));
            Press(Qt::Key_End, Qt::ShiftModifier);
        } else {
            int row = 0;
            while (!outer().GetCell(row, 0) || !TableIn(*outer().GetCell(row, 0)->GetRVData()))
                ++row;
            const TRVTableCellData& merged = *outer().GetCell(row, 0);
            ClickAt(CentreOf(outer(), row, 0) - QPoint(0, merged.BoxHeight() / 2 - 5));
            Press(Qt::Key_End, Qt::ShiftModifier);
        }
        ClickToolButtonOf(window.framePublic->rvActionParaBullets1);
        InsertTable(3, 3, 300);
        const PublicationState inserted = Now();
        ASSERT_NE(inserted.Text.find("{TRVMarkerItemInfo}\n[||/||/||]"), std::string::npos) << inserted.Text;
        const std::string insertedBody = Body();

        CopyRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\chftn{\\footnote\\pard\\chftn "
                "\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row}}");
        Press(Qt::Key_V, Qt::ControlModifier);
        const PublicationState pastedNote = Now();
        ASSERT_NE(pastedNote.Text.find("[{TRVFootnoteItemInfo}||/||/||]"), std::string::npos) << pastedNote.Text;
        {
            TCustomRVNoteItemInfo* note = NoteIn(Editor().RVData());
            ASSERT_TRUE(note && note->Document);
            EXPECT_NE(TableIn(*note->Document), nullptr) << "the footnote holds no table";
        }
        // At the end of the empty paragraph after the table.
        TRVEditRVData& root = Editor().EditData();
        int left = 0, top = 0;
        ASSERT_TRUE(root.GetItemCoords(root.GetItemCount() - 1, left, top));
        ClickAt(QPoint(PublicationViewport()->width() - 30, top + 4 - Editor().VPos() * Editor().GetVSmallStep()));
        ASSERT_EQ(Focus(), static_cast<QWidget*>(&Editor()));
        ASSERT_EQ(Now(), pastedNote);

        Press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Errors(), std::vector<std::string>());
        EXPECT_EQ(Now().Text, inserted.Text);
        EXPECT_TRUE(Body() == insertedBody) << "Ctrl+Z does not give back the document before the paste";
        Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(Errors(), std::vector<std::string>());
        const PublicationState redone = Now();
        EXPECT_EQ(redone, pastedNote);
        EXPECT_TRUE(ReadBack(redone.Rvf) == redone.Rvf) << "the document does not read back whole";
        if (HasFailure())
            return;
    }
}

// A line and a 2x3 table with a footnote in a cell after it, copied; then an empty paragraph whose
// next line, after a line break, holds text (Enter at the end of a line that has a line break
// after it), at the root and in a cell; the copy pasted there by Shift+Insert, Ctrl+V, Paste
// Special (RTF) or a drop. The text after the table starts a paragraph of its own (a line break
// there would leave it in the table's paragraph, which nothing shares with a table), and Ctrl+Z
// gives back the document before the paste, Ctrl+Shift+Z the one after it. The same holds for a
// copy that ends with a horizontal line.
TEST_F(UserTableUndo, ATablePastedBeforeALineBreakLeavesTheTextAfterItInAParagraphOfItsOwn)
{
    OpenPublication();
    // What Ctrl+C put on the clipboard, to be put there again.
    auto copied = [] {
        auto kept = std::make_shared<QMimeData>();
        const QMimeData* now = QGuiApplication::clipboard()->mimeData();
        for (const QString& format : now->formats())
            kept->setData(format, now->data(format));
        return kept;
    };
    // A line of text and the table after it, the last thing in the publication, all copied.
    Type("b");
    Press(Qt::Key_Return);
    InsertTable(2, 3);
    ASSERT_NE(Editor().InplaceEditEditor(), nullptr);
    Type("a");
    CopyRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\chftn{\\footnote\\pard\\chftn  the footnote}}");
    Press(Qt::Key_V, Qt::ControlModifier);
    ASSERT_NE(NoteIn(Editor().RVData()), nullptr);
    window.framePublic->rvActionSelectAll1->trigger();
    Settle();
    Press(Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(PublicationText(Editor().RVData()), "b\n[a{TRVFootnoteItemInfo}||/||]");
    const std::shared_ptr<QMimeData> table = copied();
    // The same with a horizontal line in place of the table.
    dialogs.AnswerNext(qv::mrNo);
    ClickToolButtonOf(window.framePublic->rvActionNew1);
    Click(PublicationViewport(), QPoint(20, 10));
    Type("b");
    window.framePublic->rvActionInsertHLine1->trigger();
    Settle();
    window.framePublic->rvActionSelectAll1->trigger();
    Settle();
    Press(Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(PublicationText(Editor().RVData()), "b\n{TRVBreakItemInfo}");
    const std::shared_ptr<QMimeData> line = copied();

    enum Paste { ShiftInsert, CtrlV, PasteSpecialRtf, Drop };
    const struct {
        Paste paste;
        bool inCell;
        const char* text;
        bool ofLine = false;
    } cases[] = {
        {ShiftInsert, false, "ภาษ"},
        {ShiftInsert, true, "שלום"},
        {CtrlV, false, "مرحبا"},
        {CtrlV, true, "ภาษ"},
        {PasteSpecialRtf, false, "word"},
        {PasteSpecialRtf, true, "ภาษ"},
        {Drop, false, "ภาษ"},
        {Drop, true, "हिन्दी"},
        {ShiftInsert, false, "ภาษ", true},
        {CtrlV, true, "word", true},
    };
    const char* const names[] = {"Shift+Insert", "Ctrl+V", "Paste Special (RTF)", "a drop"};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(names[c.paste]) + (c.ofLine ? " of a line" : " of a table")
            + (c.inCell ? " in a cell, " : " at the root, ") + c.text);
        {
            // The clipboard takes the copy it is given.
            auto* put = new QMimeData;
            const std::shared_ptr<QMimeData>& kept = c.ofLine ? line : table;
            for (const QString& format : kept->formats())
                put->setData(format, kept->data(format));
            QGuiApplication::clipboard()->setMimeData(put);
        }
        if (Editor().Modified)
            dialogs.AnswerNext(qv::mrNo);
        ClickToolButtonOf(window.framePublic->rvActionNew1);
        Click(PublicationViewport(), QPoint(20, 10));
        Type("x");
        if (c.inCell) {
            Press(Qt::Key_Return);
            InsertTable(1, 1);
            ASSERT_NE(Editor().InplaceEditEditor(), nullptr);
            Type("x");
        }
        // "x", a line break and the text; Enter after "x" leaves an empty paragraph whose next
        // line holds the text.
        Press(Qt::Key_Return, Qt::ShiftModifier);
        Type(QString::fromUtf8(c.text));
        Press(Qt::Key_Up);
        Press(Qt::Key_End);
        Press(Qt::Key_Return);
        TCustomZozaRizaEdit& place = Editor().InplaceEditEditor() ? *Editor().InplaceEditEditor() : Editor();
        TRVEditRVData& data = place.EditData();
        const int caretNo = data.GetCaretItemNo();
        ASSERT_TRUE(data.GetItem(caretNo)->IsText() && data.GetItemTextRaw(caretNo).empty());
        ASSERT_TRUE(data.IsParaStart(caretNo));
        ASSERT_LT(caretNo + 1, data.GetItemCount());
        ASSERT_TRUE(data.GetItem(caretNo + 1)->GetBR());
        // (A line break shows nothing in the text.)
        ASSERT_EQ(PublicationText(data), std::string("x\n") + c.text);
        const PublicationState before = Now();
        const std::string beforeBody = Body();

        switch (c.paste) {
        case ShiftInsert: Press(Qt::Key_Insert, Qt::ShiftModifier); break;
        case CtrlV: Press(Qt::Key_V, Qt::ControlModifier); break;
        case PasteSpecialRtf: PasteRtf(); break;
        case Drop: {
            // Dropped from another window where the caret stands.
            const qv::TRect& caret = qv::Caret::Current().Rect;
            QWidget* area = Focus();
            if (auto* editor = qobject_cast<QAbstractScrollArea*>(area))
                area = editor->viewport();
            const QPoint at(caret.Left + 1, (caret.Top + caret.Bottom) / 2);
            QMimeData mime;
            const QMimeData* onClipboard = QGuiApplication::clipboard()->mimeData();
            for (const QString& format : onClipboard->formats())
                mime.setData(format, onClipboard->data(format));
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(area, &enter);
            QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(area, &move);
            QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(area, &drop);
            EXPECT_TRUE(drop.isAccepted());
            Settle();
            break;
        }
        }
        TCustomZozaRizaEdit& pastedIn = Editor().InplaceEditEditor() ? *Editor().InplaceEditEditor() : Editor();
        TCustomRVData& pasted = pastedIn.RVData();
        int wholeLines = 0;
        for (int i = 0; i + 1 < pasted.GetItemCount(); ++i) {
            if (!pasted.GetItem(i)->GetBoolValue(0))
                continue;
            ++wholeLines;
            EXPECT_TRUE(pasted.IsParaStart(i + 1) && !pasted.GetItem(i + 1)->GetBR())
                << "item " << i + 1 << " after the table or line shares its paragraph: " << PublicationText(pasted);
        }
        EXPECT_EQ(wholeLines, 1) << PublicationText(pasted);
        const std::string text = PublicationText(pasted);
        EXPECT_NE(text.find(c.ofLine ? "{TRVBreakItemInfo}\n" : "]\n"), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.size() - std::string(c.text).size()), c.text) << text;
        EXPECT_EQ(Errors(), std::vector<std::string>());
        const PublicationState after = Now();
        ASSERT_NE(after, before);
        // The styles the paste added stay with the document.
        Press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Now().Text, before.Text);
        EXPECT_TRUE(Body() == beforeBody) << "Ctrl+Z does not give back the document before the paste";
        Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(Now(), after);
        EXPECT_EQ(Errors(), std::vector<std::string>());
    }
}
