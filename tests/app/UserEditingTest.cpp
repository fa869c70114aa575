// Editing the publication as a user does in the shown main window: text typed over a word at a
// line's wrap, or put there by Replace All, lands between the blanks around it, and the caret
// steps over those blanks one at a time; the Paragraph dialog's indents widen the document as a
// full format does, also where they reach into tables' cells; a command that changes nothing
// (Object Properties or Table Properties confirmed as it was, Insert File of an empty document,
// a deletion over a selected empty list item, any key or command over an empty place) leaves no
// step to undo, and a properties dialog or a cell command that finds the cells as it
// would make them leaves nothing to save either; after an Insert
// File that fails, the tool buttons and what is typed follow the paragraph the caret went to.
#include "UserWindow.h"

#include "richtext/core/DLines.h"
#include "richtext/core/RVUni.h"
#include "richtext/ui/ColorRVFrm.h"
#include "richtext/ui/FontRVFrm.h"
#include "richtext/ui/ItemPropRVFrm.h"
#include "richtext/ui/ParaRVFrm.h"
#include "richtext/ui/ZozaRizaActions_Tables.h"

#include <QCheckBox>
#include <QInputMethodEvent>
#include <QScrollBar>

#include <string>
#include <utility>
#include <vector>

namespace {

struct UserEditing : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }
    TCustomRVFormattedData& Data() { return Editor().RVData(); }

    // The text of the item of the document (the publication's by default), UTF-8.
    std::string ItemText(int itemNo, TCustomRVFormattedData* data = nullptr)
    {
        TCustomRVFormattedData& d = data ? *data : Data();
        return d.GetItem(itemNo)->IsUnicode()
            ? QString::fromStdU16String(RawUnicodeToWideString(d.GetItemTextRaw(itemNo))).toStdString()
            : d.GetItemTextA(itemNo);
    }
    // The first paragraph of the document (the publication's by default), its items' text one
    // after the other.
    std::string FirstParagraph(TCustomRVFormattedData* data = nullptr)
    {
        TCustomRVFormattedData& d = data ? *data : Data();
        std::string text;
        for (int i = 0; i < d.GetItemCount() && (i == 0 || !d.IsParaStart(i)); ++i)
            text += ItemText(i, &d);
        return text;
    }
    // The text shown on each line of the document (the publication's by default), its blanks at
    // a wrap left out.
    std::vector<std::string> Lines(TCustomRVFormattedData* data = nullptr)
    {
        TCustomRVFormattedData& d = data ? *data : Data();
        std::vector<std::string> lines;
        int top = -1;
        for (int i = 0; i < d.DrawItems.Count(); ++i) {
            const TRVDrawLineInfo& piece = *d.DrawItems.GetItem(i);
            if (lines.empty() || piece.Top != top)
                lines.emplace_back();
            top = piece.Top;
            const QString item = QString::fromStdString(ItemText(piece.ItemNo, &d));
            lines.back() += item.mid(piece.Offs - 1, piece.Length).trimmed().toStdString();
        }
        return lines;
    }
    // A point on the character at the 1-based offset of the item, in the publication's document
    // area.
    QPoint OnCharacter(int itemNo, int offs)
    {
        for (int i = 0; i < Data().DrawItems.Count(); ++i) {
            const TRVDrawLineInfo& piece = *Data().DrawItems.GetItem(i);
            if (piece.ItemNo != itemNo || offs < piece.Offs || offs >= piece.Offs + piece.Length)
                continue;
            const int x = piece.Left + piece.Width * (2 * (offs - piece.Offs) + 1) / (2 * piece.Length);
            return QPoint(x - Editor().HPos(), piece.Top + piece.Height / 2 - Editor().VPos() * Editor().GetVSmallStep());
        }
        ADD_FAILURE() << "no piece shows offset " << offs << " of item " << itemNo;
        return {};
    }
    // The publication as RVF, which holds every property.
    std::string Rvf()
    {
        TRVMemoryStream stream;
        Editor().SaveRVFToStream(stream, false);
        return std::string(stream.Bytes());
    }
    // The caret's offset in the publication's first item.
    int CaretOffset()
    {
        EXPECT_EQ(Editor().EditData().GetCaretItemNo(), 0);
        return Editor().EditData().GetCaretItemOffset();
    }
    // The document saved with Save As (its tool button), as RVF: nothing is left to save.
    void SaveAs()
    {
        TrvActionSaveAs& saveAs = *window.framePublic->rvActionSaveAs1;
        // A new file each time: no question about replacing one.
        const QString path = PathOf("saved.rvf");
        QFile::remove(path);
        dialogs.ChooseNextFile(path.toStdString(), EntryOf(saveAs.Filter, ffeRVF));
        ClickToolButtonOf(&saveAs);
        ASSERT_FALSE(Editor().Modified);
    }
    // The document just saved, the properties dialog of the command confirmed with OK without a
    // change: the document stays as it was, no step is added to undo and there is still nothing
    // to save (closing the window or New asks nothing).
    void ConfirmPropertiesUnchanged(QAction* command)
    {
        SCOPED_TRACE(command->text().toStdString());
        SaveAs();
        const std::string before = Rvf();
        const int steps = Editor().EditData().FUndoList->Count();
        WhenModal([](QWidget& dialog) { Click(dynamic_cast<TfrmRVItemProp&>(dialog).btnOk); });
        command->trigger();
        Settle();
        EXPECT_EQ(Rvf(), before);
        EXPECT_EQ(Editor().EditData().FUndoList->Count(), steps);
        EXPECT_FALSE(Editor().Modified) << "an unchanged OK marks the document modified";
    }
    // Ticks a check box of the search dialog by its label.
    static void Tick(QWidget& dialog, const QString& label)
    {
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
            if (box->text() == label) {
                Click(box);
                ASSERT_TRUE(box->isChecked());
                return;
            }
        FAIL() << "no check box " << label.toStdString();
    }
};

} // namespace

// A picture and a horizontal line clicked, Object Properties, OK without a change: the document
// stays as it was and unmodified, and no step is added to undo.
TEST_F(UserEditing, ObjectPropertiesConfirmedUnchangedAddsNoStep)
{
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    const QString path = PathOf("red.png");
    ASSERT_TRUE(red.save(path, "PNG"));
    for (const bool picture : {true, false}) {
        SCOPED_TRACE(picture ? "picture" : "line");
        if (!picture) {
            // Saved and not changed since: New asks nothing.
            ClickToolButtonOf(window.framePublic->rvActionNew1);
            ASSERT_TRUE(dialogs.Boxes().empty());
        }
        OpenPublication();
        Type("text");
        if (picture) {
            dialogs.ChooseNextFile(path.toStdString());
            ClickToolButtonOf(window.framePublic->rvActionInsertPicture1);
        } else {
            window.framePublic->rvActionInsertHLine1->trigger();
            Settle();
        }
        int itemNo = -1;
        for (int i = 0; i < Data().GetItemCount(); ++i)
            if (Data().GetItemStyle(i) == (picture ? rvsPicture : rvsBreak))
                itemNo = i;
        ASSERT_GE(itemNo, 0);
        const int piece = Data().ItemToFirstDrawItem(itemNo);
        const TRVDrawLineInfo& shown = *Data().DrawItems.GetItem(piece);
        Click(PublicationViewport(), QPoint(shown.Left + shown.Width / 2 - Editor().HPos(),
            shown.Top + shown.Height / 2 - Editor().VPos() * Editor().GetVSmallStep()));
        ConfirmPropertiesUnchanged(window.framePublic->rvActionItemProperties1);
    }
}

// In an editor 100 pixels wide "ipsum labore word eiusmod" wraps after "labore" and after
// "word", "ipsum labore x eiusmod" after "labore": "word" double-clicked and typed over, or "x"
// replaced by Replace All (whole words, case matched), keeps one blank on each side.
TEST_F(UserEditing, TextOverAWordBetweenTwoWrapsKeepsTheBlanksAroundIt)
{
    struct Case {
        const char* name;
        const char* word;
        const char* replacement;
        bool replaceAll;
        std::vector<std::string> lines;
    };
    for (const Case& c : {Case {"typed", "word", "new", false, {"ipsum labore", "word", "eiusmod"}},
             Case {"Replace All", "x", "א", true, {"ipsum labore", "x eiusmod"}}}) {
        SCOPED_TRACE(c.name);
        if (c.replaceAll) {
            dialogs.AnswerNext(qv::mrNo); // the changes are not saved
            ClickToolButtonOf(window.framePublic->rvActionNew1);
        }
        OpenPublication();
        NarrowPublicationTo(100);
        Type(QString("ipsum labore %1 eiusmod").arg(c.word));
        ASSERT_EQ(Lines(), c.lines);
        if (c.replaceAll) {
            Press(Qt::Key_Home, Qt::ControlModifier);
            auto& dialog = OpenSearchDialog(window.framePublic->rvActionReplace1);
            Type(c.word);
            Press(Qt::Key_Tab);
            Press(Qt::Key_A, Qt::ControlModifier);
            Type(QString::fromUtf8(c.replacement));
            Tick(dialog, QStringLiteral("&Rozlišovat velká a malá písmena"));
            Tick(dialog, QStringLiteral("&Pouze celá slova"));
            // From the start there is nothing more to go on to from the other end.
            dialogs.AnswerNext(qv::mrNo);
            Click(dialog.ReplaceAllButton());
            CloseWithEscape(dialog);
        } else {
            const QPoint on = OnCharacter(0, 15);
            QTest::mouseDClick(PublicationViewport(), Qt::LeftButton, Qt::NoModifier, on);
            Settle();
            Type(c.replacement);
        }
        EXPECT_EQ(FirstParagraph(), std::string("ipsum labore ") + c.replacement + " eiusmod");
        // Laid out as a full format lays it out.
        const std::vector<std::string> lines = Lines();
        Editor().Format();
        EXPECT_EQ(lines, Lines());
    }
}

// "word" of "ipsum labore word eiusmod" (wrapped after "labore" and after "word" in an editor 100
// pixels wide) double-clicked and deleted: the caret stands between the two blanks left, Left and
// Right step over one character at a time around it, and text typed there goes between them.
TEST_F(UserEditing, CaretStepsOverTheBlanksOfADeletedWordOneAtATime)
{
    OpenPublication();
    NarrowPublicationTo(100);
    Type("ipsum labore word eiusmod");
    ASSERT_EQ(Lines(), (std::vector<std::string> {"ipsum labore", "word", "eiusmod"}));
    QTest::mouseDClick(PublicationViewport(), Qt::LeftButton, Qt::NoModifier, OnCharacter(0, 15));
    Settle();
    Press(Qt::Key_Delete);
    ASSERT_EQ(FirstParagraph(), "ipsum labore  eiusmod");
    EXPECT_EQ(CaretOffset(), 14);
    // Each key press and the offset it leaves the caret at.
    const std::vector<std::pair<Qt::Key, int>> steps {{Qt::Key_Right, 15}, {Qt::Key_Right, 16},
        {Qt::Key_Left, 15}, {Qt::Key_Left, 14}, {Qt::Key_Left, 13}, {Qt::Key_Left, 12}, {Qt::Key_Right, 13},
        {Qt::Key_Right, 14}};
    for (const auto& [key, offset] : steps) {
        Press(key);
        EXPECT_EQ(CaretOffset(), offset) << (key == Qt::Key_Left ? "Left" : "Right") << " to " << offset;
    }
    Type("new");
    EXPECT_EQ(FirstParagraph(), "ipsum labore new eiusmod");
}

// Paragraphs and tables selected together get a right indent of 36 in the Paragraph dialog: the
// indent goes to the table's paragraph and to the paragraphs in its cells, and the document grows
// as wide as a full format makes it, so that the horizontal scroll bar reaches its right end. A
// table whose own indent still fits the page and whose cells' indents do not is the case that
// shows it.
TEST_F(UserEditing, ParagraphIndentsInTablesWidenTheDocument)
{
    for (const int pictureWidth : {736, 760}) {
        SCOPED_TRACE(pictureWidth);
        if (pictureWidth != 736) {
            dialogs.AnswerNext(qv::mrNo); // the changes are not saved
            ClickToolButtonOf(window.framePublic->rvActionNew1);
        }
        OpenPublication();
        Editor().setFixedWidth(300);
        Settle();
        Type("first");
        Press(Qt::Key_Return);
        InsertTable(1, 1);
        QImage red(pictureWidth, 20, QImage::Format_RGB32);
        red.fill(qRgb(255, 0, 0));
        const QString path = PathOf("red.png");
        ASSERT_TRUE(red.save(path, "PNG"));
        dialogs.ChooseNextFile(path.toStdString());
        ClickToolButtonOf(window.framePublic->rvActionInsertPicture1);
        Press(Qt::Key_End, Qt::ControlModifier);
        Type("second");
        Press(Qt::Key_Return);
        InsertTable(1, 2);
        Type("cell");
        Press(Qt::Key_End, Qt::ControlModifier);
        Type("third");
        Press(Qt::Key_Home, Qt::ControlModifier);
        Press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        WhenModal([](QWidget& dialog) {
            auto& paragraph = dynamic_cast<TfrmRVPara&>(dialog);
            Click(paragraph.seRightIndent);
            Press(Qt::Key_A, Qt::ControlModifier);
            Type("36");
            Click(paragraph.GetOKButton());
        });
        window.framePublic->rvActionParagraph1->trigger();
        Settle();
        const int width = Data().DocumentWidth;
        const int scrollRange = Editor().horizontalScrollBar()->maximum();
        Editor().Format();
        Settle();
        EXPECT_EQ(width, Data().DocumentWidth);
        EXPECT_EQ(scrollRange, Editor().horizontalScrollBar()->maximum());
        EXPECT_GT(Data().DocumentWidth, 784) << "the indents widen the document past the page";
        // Undone, the document is as narrow as before.
        Press(Qt::Key_Z, Qt::ControlModifier);
        const int undoneWidth = Data().DocumentWidth;
        Editor().Format();
        Settle();
        EXPECT_EQ(undoneWidth, Data().DocumentWidth);
    }
}

// A table with the caret after it, Object Properties, and Table Properties from a cell, OK
// without a change: the document stays as it was and unmodified, and no step is added to undo;
// a width typed into the dialog is one step and leaves the document to be saved.
TEST_F(UserEditing, TablePropertiesConfirmedUnchangedAddNoStep)
{
    OpenPublication();
    Type("text");
    Press(Qt::Key_Return);
    InsertTable(2, 2);
    // A click below the table puts the caret after it, in the publication itself.
    Click(PublicationViewport(), QPoint(20, PublicationViewport()->height() - 10));
    ASSERT_EQ(Editor().InplaceEditEditor(), nullptr);
    ASSERT_EQ(Editor().GetCurItemStyle(), rvsTable);
    const std::string before = Rvf();
    const int steps = Editor().EditData().FUndoList->Count();
    ConfirmPropertiesUnchanged(window.framePublic->rvActionItemProperties1);
    // Likewise Table Properties from a cell.
    const int tableNo = Editor().GetCurItemNo();
    Click(PublicationViewport(), CellCentre(tableNo, 0, 0));
    ASSERT_NE(Editor().InplaceEditEditor(), nullptr);
    ConfirmPropertiesUnchanged(window.framePublic->rvActionTableProperties1);
    EXPECT_EQ(Rvf(), before);
    EXPECT_EQ(Editor().EditData().FUndoList->Count(), steps);
    EXPECT_EQ(Editor().InplaceEditEditor()->EditData().FUndoList->Count(), 0);

    Click(PublicationViewport(), QPoint(20, PublicationViewport()->height() - 10));
    ASSERT_EQ(Editor().GetCurItemStyle(), rvsTable);
    WhenModal([](QWidget& dialog) {
        auto& properties = dynamic_cast<TfrmRVItemProp&>(dialog);
        Click(properties.seCellPadding);
        Press(Qt::Key_A, Qt::ControlModifier);
        Type("9");
        Click(properties.btnOk);
    });
    window.framePublic->rvActionItemProperties1->trigger();
    Settle();
    EXPECT_NE(Rvf(), before);
    EXPECT_EQ(Editor().EditData().FUndoList->Count(), steps + 1);
    EXPECT_TRUE(Editor().Modified);
}

// A cell's vertical alignment chosen as the cell has it, and No Borders on cells without
// borders: the document stays as it was, with no step to undo and nothing to save. The same
// command on cells it changes still does both.
TEST_F(UserEditing, CellCommandsThatFindTheCellsAsTheyWouldMakeThemLeaveNothingToSave)
{
    OpenPublication();
    InsertTable(2, 2);
    const int tableNo = 0;
    ASSERT_EQ(Editor().GetItemStyle(tableNo), rvsTable);
    Click(PublicationViewport(), CellCentre(tableNo, 0, 0));
    ASSERT_NE(Editor().InplaceEditEditor(), nullptr);
    for (QAction* command : std::initializer_list<QAction*> {window.framePublic->rvActionTableCellVAlignDefault1,
             window.framePublic->rvActionTableCellVAlignTop1, window.framePublic->rvActionTableCellNoBorders1}) {
        SCOPED_TRACE(command->text().toStdString());
        const bool changes = command != window.framePublic->rvActionTableCellVAlignDefault1;
        for (const bool again : {false, true}) {
            SaveAs();
            const std::string before = Rvf();
            const int steps = Editor().EditData().FUndoList->Count();
            command->trigger();
            Settle();
            const bool changed = changes && !again;
            EXPECT_EQ(Rvf() != before, changed) << (again ? "again" : "first");
            EXPECT_EQ(Editor().EditData().FUndoList->Count(), steps + (changed ? 1 : 0)) << (again ? "again" : "first");
            EXPECT_EQ(Editor().Modified, changed) << (again ? "again" : "first");
        }
    }
}

// Insert File with the document the editor writes for an empty page (one empty paragraph), as
// RTF, as its own format and as text: the document stays as it was and no step is added to
// undo, wherever the caret is in the paragraph. A file with text still adds exactly one step.
TEST_F(UserEditing, InsertingAFileOfAnEmptyDocumentAddsNoStep)
{
    OpenPublication();
    const std::string rtf = PathOf("empty.rtf").toStdString(), rvf = PathOf("empty.rvf").toStdString(),
                      text = PathOf("empty.txt").toStdString();
    ASSERT_TRUE(Editor().SaveRTF(rtf, false));
    ASSERT_TRUE(Editor().SaveRVF(rvf, false));
    ASSERT_TRUE(Editor().SaveText(text, 80));
    TrvActionInsertFile& insert = *window.framePublic->rvActionInsertFile1;
    std::vector<int> entries;
    BuildImportFilter(insert.Filter, entries, insert.CustomFilter, nullptr);
    auto entryOf = [&](TrvFileImportFilter format) {
        return int(std::find(entries.begin(), entries.end(), int(format)) - entries.begin()) + 1;
    };
    Type("text");
    const struct {
        const std::string& path;
        TrvFileImportFilter format;
    } files[] = {{rtf, ffiRTF}, {rvf, ffiRVF}, {text, ffiTextAuto}};
    for (const auto& file : files)
        for (const Qt::Key place : {Qt::Key_End, Qt::Key_Home, Qt::Key_Left}) {
            SCOPED_TRACE(file.path + " at key " + std::to_string(int(place)));
            Press(place);
            const std::string before = Rvf();
            const int steps = Editor().EditData().FUndoList->Count();
            dialogs.ChooseNextFile(file.path, entryOf(file.format));
            insert.trigger();
            Settle();
            EXPECT_EQ(Rvf(), before);
            EXPECT_EQ(Editor().EditData().FUndoList->Count(), steps);
        }
    const std::string words = PathOf("words.txt").toStdString();
    {
        QFile file(QString::fromStdString(words));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("more ");
    }
    Press(Qt::Key_Home);
    const int steps = Editor().EditData().FUndoList->Count();
    dialogs.ChooseNextFile(words, entryOf(ffiTextAuto));
    insert.trigger();
    Settle();
    EXPECT_EQ(FirstParagraph(), "more text");
    EXPECT_EQ(Editor().EditData().FUndoList->Count(), steps + 1);
}

// An empty numbered item first, a centred paragraph after it with the caret, then Insert File of
// a file that cannot be read: the error box, and the caret goes to the document's start. The
// tool buttons show the paragraph the caret is in now, and a letter typed there joins the
// numbered item in its paragraph style, not in the centred one the caret left.
TEST_F(UserEditing, AfterAFailedInsertFileTypingGoesOnInTheCaretsParagraph)
{
    OpenPublication();
    ClickToolButtonOf(window.framePublic->rvActionParaNumbering1);
    Type("x");
    Press(Qt::Key_Return);
    ClickToolButtonOf(window.framePublic->rvActionParaNumbering1);
    Type("centred");
    ClickToolButtonOf(window.framePublic->rvActionAlignCenter1);
    Press(Qt::Key_Home, Qt::ControlModifier);
    Press(Qt::Key_End);
    Press(Qt::Key_Backspace);
    Press(Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(Data().GetItemStyle(0), rvsListMarker);
    ASSERT_TRUE(Data().GetItemTextA(1).empty());
    ASSERT_TRUE(window.framePublic->rvActionAlignCenter1->isChecked());

    const std::string broken = PathOf("broken.rvf").toStdString();
    {
        QFile file(QString::fromStdString(broken));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("-8 1 2\nno document\n");
    }
    TrvActionInsertFile& insert = *window.framePublic->rvActionInsertFile1;
    std::vector<int> entries;
    BuildImportFilter(insert.Filter, entries, insert.CustomFilter, nullptr);
    const int entry = int(std::find(entries.begin(), entries.end(), int(ffiRVF)) - entries.begin()) + 1;
    const std::size_t boxes = dialogs.Boxes().size();
    dialogs.ChooseNextFile(broken, entry);
    insert.trigger();
    Settle();
    ASSERT_EQ(dialogs.Boxes().size(), boxes + 1) << "no error box for the file";
    ASSERT_EQ(Editor().EditData().GetCaretItemNo(), 1);
    EXPECT_TRUE(window.framePublic->rvActionAlignLeft1->isChecked());
    EXPECT_FALSE(window.framePublic->rvActionAlignCenter1->isChecked());

    Type("w");
    ASSERT_EQ(Data().GetItemTextA(1), "w");
    EXPECT_FALSE(Data().IsParaStart(1));
    EXPECT_EQ(Data().GetItem(1)->ParaNo, Data().GetItem(0)->ParaNo);
    EXPECT_TRUE(window.framePublic->rvActionAlignLeft1->isChecked());
    EXPECT_FALSE(window.framePublic->rvActionAlignCenter1->isChecked());
}

// A paragraph of Hebrew, Arabic, Hebrew and Latin or Latin alone, read in the direction its
// letters give or right to left, typed into an editor (or a table's cell) so narrow that it wraps
// after a word: the word double-clicked or selected with the keys (End, then Ctrl+Shift+Left) and
// typed over, or deleted and typed again, or replaced through the Replace dialog, keeps one blank
// on each side, and the lines stay as a full format lays them out. An editor 60 pixels wide has a
// text 34 pixels wide beside its scroll bar, which wraps "עולם שלום עולם" at every word; one 80
// pixels wide a text 54 pixels wide.
TEST_F(UserEditing, TextOverTheLastWordBeforeAWrapKeepsTheBlanksAroundIt)
{
    struct Text {
        const char* name;
        const char* text;
        // The width of the editor (its text is 26 pixels narrower), or of a table whose cell's
        // text is as wide as that.
        int width;
        // The word typed over, by its place in the text (UTF-16 units).
        int at, length;
        std::vector<std::string> lines;
    };
    const Text texts[] = {
        {"Hebrew wrapped at each word", "עולם שלום עולם", 60, 5, 4, {"עולם", "שלום", "עולם"}},
        {"Hebrew wrapped after the word", "עולם שלום עולם", 92, 5, 4, {"עולם שלום", "עולם"}},
        {"Hebrew and Latin in one word", "שלוםdef word word", 80, 8, 4, {"שלוםdef", "word", "word"}},
        {"Latin after Hebrew", "שלום word word", 60, 5, 4, {"שלום", "word", "word"}},
        {"Arabic", "سلام عليكم جميعا", 60, 5, 5, {"سلام", "عليكم", "جميعا"}},
        {"Arabic wrapped after the word", "سلام عليكم جميعا", 92, 5, 5, {"سلام عليكم", "جميعا"}},
        {"Latin", "lorem ipsum dolor", 100, 6, 5, {"lorem ipsum", "dolor"}},
    };
    enum class Way { DoubleClick, Keys, Delete, Replace, ReplaceAll };
    const std::pair<Way, const char*> ways[] = {{Way::DoubleClick, "double-clicked and typed over"},
        {Way::Keys, "selected with the keys and typed over"}, {Way::Delete, "double-clicked, deleted, typed"},
        {Way::Replace, "Replace"}, {Way::ReplaceAll, "Replace All"}};
    OpenPublication();
    for (const bool inCell : {false, true}) {
        SCOPED_TRACE(inCell ? "in a cell" : "at the root");
        for (const bool rightToLeft : {false, true}) {
            SCOPED_TRACE(rightToLeft ? "paragraph read right to left" : "paragraph read as its letters go");
            for (const Text& t : texts) {
                SCOPED_TRACE(t.name);
                const QString text = QString::fromUtf8(t.text);
                const QString word = text.mid(t.at, t.length);
                for (const auto& [way, wayName] : ways) {
                    SCOPED_TRACE(wayName);
                    if (Editor().Modified)
                        dialogs.AnswerNext(qv::mrNo); // the changes are not saved
                    ClickToolButtonOf(window.framePublic->rvActionNew1);
                    OpenPublication();
                    if (inCell) {
                        NarrowPublicationTo(400);
                        InsertTable(1, 1, t.width - 16);
                        ASSERT_NE(Editor().GetInplaceEditor(), nullptr);
                    } else {
                        NarrowPublicationTo(t.width);
                        ASSERT_EQ(Data().TextWidth, t.width - 26);
                    }
                    if (rightToLeft) {
                        window.framePublic->rvActionParaRTL1->trigger();
                        Settle();
                    }
                    Type(text);
                    auto* editor =
                        inCell ? dynamic_cast<TCustomZozaRizaEdit*>(Editor().GetInplaceEditor()) : &Editor();
                    ASSERT_NE(editor, nullptr);
                    TCustomRVFormattedData& data = editor->RVData();
                    ASSERT_EQ(Lines(&data), t.lines);
                    // The line of the word, and a point on its middle character.
                    int line = 0;
                    QPoint middle;
                    for (int i = 0, top = -1; i < data.DrawItems.Count(); ++i) {
                        const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(i);
                        if (i > 0 && piece.Top != top)
                            ++line;
                        top = piece.Top;
                        const int offs = t.at + t.length / 2 + 1;
                        if (offs >= piece.Offs && offs < piece.Offs + piece.Length) {
                            // Read right to left, the piece's first character stands at its right end.
                            const int along = piece.Width * (2 * (offs - piece.Offs) + 1) / (2 * piece.Length);
                            const bool reversed = piece.BiDiLevel != RVNoBiDiLevel && piece.BiDiLevel % 2 != 0;
                            const int x = reversed ? piece.Left + piece.Width - along : piece.Left + along;
                            middle = QPoint(x - editor->HPos(),
                                piece.Top + piece.Height / 2 - editor->VPos() * editor->GetVSmallStep());
                            break;
                        }
                    }
                    switch (way) {
                    case Way::DoubleClick:
                    case Way::Delete:
                        QTest::mouseDClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
                        Settle();
                        ASSERT_EQ(QString::fromStdU16String(editor->GetSelTextW()).toStdString(), word.toStdString());
                        if (way == Way::Delete) {
                            Press(Qt::Key_Delete);
                            // Between the blanks the word stood between.
                            EXPECT_EQ(editor->EditData().GetCaretItemNo(), 0);
                            EXPECT_EQ(editor->EditData().GetCaretItemOffset(), t.at + 1);
                        }
                        Type("x");
                        break;
                    case Way::Keys:
                        // From the end of the text, up to the word's line, to its end, and back
                        // over the word.
                        for (int k = int(t.lines.size()) - 1; k > line; --k)
                            Press(Qt::Key_Up);
                        Press(Qt::Key_End);
                        Press(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
                        ASSERT_EQ(QString::fromStdU16String(editor->GetSelTextW()).toStdString(), word.toStdString());
                        Type("x");
                        break;
                    case Way::Replace:
                    case Way::ReplaceAll: {
                        // From the start of the text.
                        for (size_t k = 1; k < t.lines.size(); ++k)
                            Press(Qt::Key_Up);
                        Press(Qt::Key_Home);
                        auto& dialog = OpenSearchDialog(window.framePublic->rvActionReplace1);
                        Type(word);
                        Press(Qt::Key_Tab);
                        Press(Qt::Key_A, Qt::ControlModifier);
                        Type("x");
                        // The dialog keeps its options from the case before.
                        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
                            if (box->text() == QStringLiteral("&Pouze celá slova") && !box->isChecked())
                                Click(box);
                        // Past the last match the search offers to go on from the other end (not
                        // in a cell): not taken.
                        if (way == Way::Replace) {
                            // The first click finds the word, the second replaces it and finds
                            // the next.
                            Click(dialog.ReplaceButton());
                            if (!inCell && text.split(' ').count(word) == 1)
                                dialogs.AnswerNext(qv::mrNo);
                            Click(dialog.ReplaceButton());
                        } else {
                            if (!inCell)
                                dialogs.AnswerNext(qv::mrNo);
                            Click(dialog.ReplaceAllButton());
                        }
                        CloseWithEscape(dialog);
                        break;
                    }
                    }
                    EXPECT_TRUE(dialogs.AllAnswersUsed());
                    QString expected = text;
                    expected.replace(t.at, t.length, "x");
                    // Replace All replaces every match.
                    if (way == Way::ReplaceAll) {
                        QStringList words = text.split(' ');
                        for (QString& w : words)
                            if (w == word)
                                w = "x";
                        expected = words.join(' ');
                    }
                    // The cell's editor may have closed: the cell's own document then.
                    editor = inCell ? dynamic_cast<TCustomZozaRizaEdit*>(Editor().GetInplaceEditor()) : &Editor();
                    TRVTableItemInfo* table = nullptr;
                    for (int i = 0; i < Data().GetItemCount() && !table; ++i)
                        table = dynamic_cast<TRVTableItemInfo*>(Data().GetItem(i));
                    ASSERT_TRUE(editor || table);
                    TCustomRVFormattedData& after = editor
                        ? editor->RVData()
                        : dynamic_cast<TCustomRVFormattedData&>(*table->GetCell(0, 0)->GetRVData());
                    EXPECT_EQ(FirstParagraph(&after), expected.toStdString());
                    // Laid out as a full format lays it out.
                    const std::vector<std::string> lines = Lines(&after);
                    if (editor)
                        editor->Format();
                    else
                        Editor().Format();
                    EXPECT_EQ(Lines(&after), lines);
                }
            }
        }
    }
}

// In a new document Bullets, Select All, then Delete (or Ctrl+Delete): the empty list item keeps
// its bullet, the document stays as it was and no step is added to undo, so Ctrl+Z takes back
// the Bullets.
TEST_F(UserEditing, BulletsSelectAllDeleteInANewDocumentAddsNoStep)
{
    OpenPublication();
    for (const bool ctrl : {false, true}) {
        SCOPED_TRACE(ctrl ? "Ctrl+Delete" : "Delete");
        if (Editor().Modified)
            dialogs.AnswerNext(qv::mrNo); // the bullet is not saved
        ClickToolButtonOf(window.framePublic->rvActionNew1);
        ClickToolButtonOf(window.framePublic->rvActionParaBullets1);
        window.framePublic->rvActionSelectAll1->trigger();
        Settle();
        const std::string bulleted = Rvf();
        ASSERT_EQ(Data().GetItemStyle(0), rvsListMarker);
        const int steps = Editor().EditData().FUndoList->Count();
        Press(Qt::Key_Delete, ctrl ? Qt::ControlModifier : Qt::NoModifier);
        EXPECT_EQ(Rvf(), bulleted);
        EXPECT_EQ(Editor().EditData().FUndoList->Count(), steps);
        Press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Data().GetItemCount(), 1);
        EXPECT_NE(Data().GetItemStyle(0), rvsListMarker) << "Ctrl+Z does not take back the Bullets";
        EXPECT_FALSE(window.framePublic->rvActionUndo1->isEnabled());
    }
}

// Every key and tool bar or menu command that finds nothing to change, at every place where
// there is nothing to change (an empty document, list item, cell and nested cell, and each of
// them selected; a selection from the end of a line to the start of the next one where a word
// wraps, in several scripts, in the document, a cell and a nested cell; one from the end of a
// table to the start of the paragraph after it): the document stays as it was and no editor
// has a step more to undo (the Undo command stays disabled in a new document). So do the size
// steps at the largest or smallest size or beyond it, an input method's composition given up,
// Undo followed by Redo, and over a word selected whole or a cell's text selected to its end,
// the font, size, alignment and paragraph it already has. Commands that do change the place
// (Delete in an empty list item takes its bullet away, Bold or a text colour styles the empty
// item at the caret or the selected characters, Cut takes them away) add one step.
TEST_F(UserEditing, CommandsThatFindNothingToChangeAddNoStep)
{
    OpenPublication();
    TframePublic& f = *window.framePublic;
    auto selectAll = [&] {
        f.rvActionSelectAll1->trigger();
        Settle();
    };
    auto inCell = [&] {
        InsertTable(2, 2);
        Click(PublicationViewport(), CellCentre(0, 0, 0));
        ASSERT_NE(Editor().InplaceEditEditor(), nullptr);
    };
    auto inNestedCell = [&] {
        inCell();
        InsertTable(1, 2);
        ASSERT_NE(Editor().InplaceEditEditor(), nullptr);
        ASSERT_NE(Editor().InplaceEditEditor()->InplaceEditEditor(), nullptr);
    };
    auto bullets = [&] { ClickToolButtonOf(f.rvActionParaBullets1); };
    // The innermost editor's document.
    auto inner = [&]() -> TRVEditRVData& {
        TCustomZozaRizaEdit* editor = &Editor();
        while (editor->InplaceEditEditor())
            editor = editor->InplaceEditEditor();
        return editor->EditData();
    };
    // A word longer than a line typed, the caret at the end of its first line, Shift+Right: the
    // selection runs to the start of the next line, which is the same place of the word.
    auto wrapSelected = [&](const char* word) {
        return [&, word] {
            NarrowPublicationTo(150);
            Type(QString::fromUtf8(word));
            // Up from the last line to the first one.
            TRVEditRVData& data = inner();
            for (int i = 1; i < data.DrawItems.Count(); ++i)
                if (data.DrawItems.GetItem(i)->Top != data.DrawItems.GetItem(i - 1)->Top)
                    Press(Qt::Key_Up);
            Press(Qt::Key_End);
            Press(Qt::Key_Right, Qt::ShiftModifier);
            ASSERT_TRUE(data.SelectionExists(false, false)) << "Shift+Right selects nothing";
            int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
            data.GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
            ASSERT_EQ(std::pair(startNo, startOffs), std::pair(endNo, endOffs)) << "the selection holds characters";
            ASSERT_GT(startOffs, 1);
            ASSERT_LT(startOffs, data.GetItemLength(startNo) + 1);
        };
    };
    const char* latin = "Nejneobhospodařovávatelnějšími";
    const char* hebrew = "אנציקלופדיהאנציקלופדיה";
    const char* thai = "ภาษาไทยภาษาไทยภาษาไทยภาษาไทย";
    struct Place {
        const char* name;
        std::function<void()> make;
        // The place is an empty list item: Delete and Backspace take its marker away.
        bool listItem;
        // A text style applied there changes the document: the caret is in an empty text item
        // with nothing selected, or characters are selected.
        bool restyled = true;
        // Characters are selected: deleting or cutting takes them away.
        bool selectsText = false;
    };
    // Text typed and selected: with Select All in the document, Shift+Home in a cell.
    auto typeAndSelect = [&](const char* text) {
        Type(QString::fromUtf8(text));
        if (Editor().InplaceEditEditor())
            Press(Qt::Key_Home, Qt::ShiftModifier);
        else
            selectAll();
        ASSERT_TRUE(inner().SelectionExists(false, false));
    };
    const Place places[] = {
        {"an empty document", [] {}, false},
        {"an empty document selected", selectAll, false},
        {"an empty list item", bullets, true},
        {"an empty list item selected", [&] { bullets(); selectAll(); }, false, false},
        {"an empty numbered item selected", [&] { ClickToolButtonOf(f.rvActionParaNumbering1); selectAll(); }, false,
            false},
        {"an empty right-to-left list item selected", [&] {
             f.rvActionParaRTL1->trigger();
             Settle();
             bullets();
             selectAll();
         }, false, false},
        {"an empty cell", inCell, false},
        {"an empty list item in a cell", [&] { inCell(); bullets(); }, true},
        {"an empty cell selected", [&] { inCell(); Press(Qt::Key_A, Qt::ControlModifier); }, false},
        {"a nested empty cell", inNestedCell, false},
        {"a nested empty cell selected", [&] { inNestedCell(); Press(Qt::Key_A, Qt::ControlModifier); }, false},
        {"a word selected whole", [&] { typeAndSelect("word"); }, false, true, true},
        {"a right-to-left word selected whole", [&] { typeAndSelect("שלום"); }, false, true, true},
        {"a cell's text selected to its end", [&] { inCell(); typeAndSelect("ภาษา"); }, false, true, true},
        {"a nested cell's text selected to its end", [&] { inNestedCell(); typeAndSelect("नमस्ते"); }, false, true,
            true},
        {"the end of a table to the paragraph after it selected", [&] {
             Type("above");
             Press(Qt::Key_Return);
             Type("below");
             Press(Qt::Key_Up);
             Press(Qt::Key_End);
             InsertTable(1, 2);
             Type("cell");
             // A click into the paragraph after the table, Home, then Shift+Left to the table's end.
             const int below = Data().GetItemCount() - 1;
             int left = 0, top = 0;
             Editor().GetItemCoords(below, left, top);
             Click(PublicationViewport(),
                 QPoint(left + 3 - Editor().HPos(), top + 5 - Editor().VPos() * Editor().GetVSmallStep()));
             ASSERT_EQ(Editor().InplaceEditEditor(), nullptr);
             Press(Qt::Key_Home);
             Press(Qt::Key_Left, Qt::ShiftModifier);
             int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
             Data().GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
             ASSERT_EQ(std::pair(startNo, startOffs), std::pair(below - 1, Data().GetOffsAfterItem(below - 1)));
             ASSERT_EQ(std::pair(endNo, endOffs), std::pair(below, Data().GetOffsBeforeItem(below)));
         }, false, false},
        // The last places: they narrow the document (the places made after them stay narrow).
        {"a wrap in a Latin word selected", wrapSelected(latin), false, false},
        {"a wrap in a Hebrew word selected", wrapSelected(hebrew), false, false},
        {"a wrap in a Thai word selected", wrapSelected(thai), false, false},
        {"a wrap in a Latin word in a cell selected", [&] { inCell(); wrapSelected(latin)(); }, false, false},
        {"a wrap in a Hebrew word in a nested cell selected", [&] { inNestedCell(); wrapSelected(hebrew)(); }, false,
            false},
    };
    // A dialog confirmed with OK as it opened; nothing when the command is disabled or opens none.
    auto ok = [&](QAction* action) {
        return [this, action] {
            if (!action->isEnabled())
                return;
            const auto timers = window.findChildren<QTimer*>(Qt::FindDirectChildrenOnly).size();
            WhenModal([](QWidget& dialog) {
                if (auto* button = dialog.findChild<QPushButton*>("btnOk"))
                    Click(button);
            });
            action->trigger();
            Settle();
            // No dialog opened (Object Properties without an object): the wait for one ends.
            if (const auto left = window.findChildren<QTimer*>(Qt::FindDirectChildrenOnly); left.size() > timers)
                delete left.back();
        };
    };
    // Types the text that a box shows into it again and confirms it.
    auto retype = [](QComboBox* box) {
        return [box] {
            const QString shown = box->currentText();
            Click(box);
            Press(Qt::Key_A, Qt::ControlModifier);
            Type(shown);
            Press(Qt::Key_Return);
        };
    };
    // The size box set to a size, as typed into it.
    auto sizeBox = [&](const char* size) {
        return [&f, size] {
            Click(f.cmbFontSize);
            Press(Qt::Key_A, Qt::ControlModifier);
            Type(size);
            Press(Qt::Key_Return);
            Settle();
        };
    };
    // The Font dialog's size set beyond the largest the size box and the size steps give.
    auto hugeFont = [&] {
        WhenModal([](QWidget& modal) {
            auto& dialog = dynamic_cast<TfrmRVFont&>(modal);
            Click(dialog.cmbSize);
            Press(Qt::Key_A, Qt::ControlModifier);
            Type("999");
            Click(dialog.btnOk);
        });
        ClickToolButtonOf(f.rvActionFontEx1);
    };
    // An input method composes text in several scripts, each given up before it is committed.
    auto composeAndCancel = [] {
        for (const char* text : {"漢字", "שלום", "สวัสดี", "नमस्ते"}) {
            QInputMethodEvent preedit(QString::fromUtf8(text), {});
            QApplication::sendEvent(Focus(), &preedit);
            Settle();
            QInputMethodEvent cancel;
            QApplication::sendEvent(Focus(), &cancel);
            Settle();
        }
    };
    // Picks a colour of the palette for the text.
    auto textColour = [&] {
        ClickToolButtonOf(f.rvActionFontColor1);
        TfrmColor* palette = f.rvActionFontColor1->Palette();
        ASSERT_NE(palette, nullptr);
        ASSERT_GT(palette->Buttons().size(), 10u);
        Click(palette->Buttons()[10]);
        window.activateWindow();
        QApplication::setActiveWindow(&window);
    };
    struct Command {
        const char* name;
        std::function<void()> run;
        // Deletes at the caret: in an empty list item it takes the marker away.
        bool deletes;
        // Makes the place one where the command has nothing to change (before the document is
        // taken as it was).
        std::function<void()> prepare = {};
        // Applies a text style: the empty text item at the caret, or the selected characters,
        // take it; the style sheet gets the style for the text typed next even where nothing
        // takes it, so the document is compared without its style sheet.
        bool restyles = false;
        // Takes the selected characters away.
        bool cuts = false;
        // Closes the innermost cell's editor: what was edited in it becomes one step of the
        // editor around it.
        bool closesCells = false;
    };
    // Switches a text style with its tool button or, without one, the menu.
    auto toggle = [&](QAction* action) {
        return [this, action] {
            bool clicked = false;
            for (QToolButton* button : window.findChildren<QToolButton*>())
                if (button->defaultAction() == action && button->isVisible()) {
                    Click(button);
                    clicked = true;
                    break;
                }
            if (!clicked) {
                action->trigger();
                Settle();
            }
        };
    };
    const Command commands[] = {
        {"Delete", [] { Press(Qt::Key_Delete); }, true},
        {"Ctrl+Delete", [] { Press(Qt::Key_Delete, Qt::ControlModifier); }, true},
        {"Backspace", [] { Press(Qt::Key_Backspace); }, true},
        {"Ctrl+Backspace", [] { Press(Qt::Key_Backspace, Qt::ControlModifier); }, true},
        {"Ctrl+X", [] { Press(Qt::Key_X, Qt::ControlModifier); }, false, {}, false, true},
        {"Shift+Delete", [] { Press(Qt::Key_Delete, Qt::ShiftModifier); }, true},
        {"Cut", [&] {
             if (f.rvActionCut1->isEnabled())
                 ClickToolButtonOf(f.rvActionCut1);
         }, false, {}, false, true},
        {"the alignment button shown pressed", [&] {
             for (QAction* align : std::initializer_list<QAction*> {f.rvActionAlignLeft1, f.rvActionAlignCenter1,
                      f.rvActionAlignRight1, f.rvActionAlignJustify1})
                 if (align->isChecked()) {
                     ClickToolButtonOf(align);
                     return;
                 }
             ADD_FAILURE() << "no alignment button is pressed";
         }, false},
        {"Decrease Indent", [&] { ClickToolButtonOf(f.rvActionIndentDec1); }, false},
        {"the font box", retype(f.cmbFont), false},
        {"the size box", retype(f.cmbFontSize), false},
        {"Paragraph, OK", ok(f.rvActionParagraph1), false},
        {"Paragraph Borders, OK", ok(f.rvActionParaBorder1), false},
        {"Font, OK", ok(f.rvActionFonts1), false},
        {"Bullets and Numbering, OK", ok(f.rvActionParaList1), false},
        {"Fill Colour, OK", ok(f.rvActionFillColor1), false},
        {"Table Properties, OK", ok(f.rvActionTableProperties1), false, {}, false, false, true},
        {"Object Properties, OK", ok(f.rvActionItemProperties1), false},
        {"Grow Font at the largest size", [&] {
             // The size steps of ten percent are in the Font menu only.
             f.rvActionFontGrow1->trigger();
             Settle();
         }, false, sizeBox("100")},
        {"Grow Font One Point at the largest size", [&] { ClickToolButtonOf(f.rvActionFontGrowOnePoint1); }, false,
            sizeBox("100")},
        {"Grow Font beyond the largest size", [&] {
             f.rvActionFontGrow1->trigger();
             Settle();
         }, false, hugeFont},
        {"Grow Font One Point beyond the largest size", [&] { ClickToolButtonOf(f.rvActionFontGrowOnePoint1); },
            false, hugeFont},
        {"Shrink Font at the smallest size", [&] {
             f.rvActionFontShrink1->trigger();
             Settle();
         }, false, sizeBox("1")},
        {"Shrink Font One Point at the smallest size", [&] { ClickToolButtonOf(f.rvActionFontShrinkOnePoint1); },
            false, sizeBox("1")},
        {"an input method composing, cancelled", composeAndCancel, false},
        {"Bold", toggle(f.rvActionFontBold1), false, {}, true},
        {"Italic", toggle(f.rvActionFontItalic1), false, {}, true},
        {"Underline", toggle(f.rvActionFontUnderline1), false, {}, true},
        {"Strikeout", toggle(f.rvActionFontStrikeout1), false, {}, true},
        {"All Capitals", toggle(f.rvActionFontAllCaps1), false, {}, true},
        {"Text Colour", textColour, false, {}, true},
        {"Ctrl+Z, Ctrl+Shift+Z", [] {
             Press(Qt::Key_Z, Qt::ControlModifier);
             Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
         }, false},
        {"Undo, Redo", [&] {
             if (f.rvActionUndo1->isEnabled())
                 ClickToolButtonOf(f.rvActionUndo1);
             if (f.rvActionRedo1->isEnabled())
                 ClickToolButtonOf(f.rvActionRedo1);
         }, false},
    };
    auto steps = [&] {
        int n = 0;
        for (TCustomZozaRizaEdit* editor = &Editor(); editor; editor = editor->InplaceEditEditor())
            n += editor->EditData().FUndoList->Count();
        return n;
    };
    for (const Place& place : places)
        for (const Command& command : commands) {
            SCOPED_TRACE(std::string(command.name) + " in " + place.name);
            if (Editor().Modified)
                dialogs.AnswerNext(qv::mrNo);
            ClickToolButtonOf(f.rvActionNew1);
            Click(PublicationViewport(), QPoint(20, 10));
            place.make();
            if (command.prepare)
                command.prepare();
            // The publication's RVF, without its style sheet for a command that applies a text
            // style.
            auto document = [&] {
                const TRVFOptions options = Editor().RVFOptions;
                if (command.restyles)
                    Editor().RVFOptions = options & ~(rvfoSaveTextStyles | rvfoSaveParaStyles);
                const std::string rvf = Rvf();
                Editor().RVFOptions = options;
                return rvf;
            };
            const std::string before = document();
            int stepsBefore = steps();
            // The steps of the innermost cell's editor, which a command that closes it makes one.
            if (TCustomZozaRizaEdit* cell = Editor().InplaceEditEditor(); cell && command.closesCells) {
                while (cell->InplaceEditEditor())
                    cell = cell->InplaceEditEditor();
                if (const int cellSteps = cell->EditData().FUndoList->Count(); cellSteps > 1)
                    stepsBefore -= cellSteps - 1;
            }
            command.run();
            if ((place.listItem && command.deletes) || (place.restyled && command.restyles)
                || (place.selectsText && (command.deletes || command.cuts))) {
                EXPECT_NE(document(), before);
                EXPECT_EQ(steps(), stepsBefore + 1);
                continue;
            }
            EXPECT_EQ(document(), before);
            EXPECT_EQ(steps(), stepsBefore);
            EXPECT_EQ(f.rvActionUndo1->isEnabled(), stepsBefore > 0);
        }
}


