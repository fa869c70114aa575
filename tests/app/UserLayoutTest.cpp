// The publication's layout after an edit, as a user gives the commands in the shown main window:
// the lines an edit leaves are those a full format of the document lays out, also where the edit
// renumbers the notes after it, where lists made in tables' cells widen the document, and after
// Replace All in every script, and where a paste restyles the lines after the caret.
#include "UserLayout.h"
#include "platform/Clipboard.h"
#include "platform/FindDialogs.h"
#include "richtext/edit/RVClipboardFormats.h"
#include "richtext/ui/ListGalleryRVFrm.h"
#include "richtext/ui/ListRVFrm.h"
#include "richtext/ui/RVOfficeRadioBtn.h"

#include <QBuffer>
#include <QClipboard>
#include <QListWidget>
#include <QRegularExpression>
#include <QMimeData>

// A numbered item that holds only an endnote, "middle", then "b", a second endnote and " c":
// Backspace right after the first endnote takes it away, and the second one, "ii" before, becomes
// "i" with the width of "i", as a full format lays it out; after Undo and Redo too.
TEST_F(UserLayout, AnEndnoteRenumberedByBackspaceTakesItsNewWidth)
{
    OpenPublication();
    OpenRtf("notes.rtf",
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0"
        "\\leveljc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
        "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\n"
        "\\pard\\ls1\\ilvl0\\fi-360\\li720 {\\chftn{\\footnote\\ftnalt\\pard{\\chftn} first endnote}}\\par\n"
        "\\pard middle\\par\n"
        "\\pard b{\\chftn{\\footnote\\ftnalt\\pard{\\chftn} second endnote}} c\\par}");
    ExpectTheLayoutOfAFullFormat("opened");
    Press(Qt::Key_Home, Qt::ControlModifier);
    Press(Qt::Key_Right);
    Press(Qt::Key_Backspace);
    ExpectTheLayoutOfAFullFormat("deleted");
    Press(Qt::Key_Z, Qt::ControlModifier);
    ExpectTheLayoutOfAFullFormat("undone");
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ExpectTheLayoutOfAFullFormat("redone");
}

namespace {

// Insert Endnote where the caret is (in the editor of a cell when one is open): an endnote whose
// text is its number and " the endnote", as the publication's note command makes it.
void InsertEndnote(TZozaRizaEdit& root)
{
    TCustomZozaRizaEdit& editor = *root.GetInnermostEditor();
    auto note = std::make_unique<TRVEndnoteItemInfo>(&editor.EditData(), editor.GetCurTextStyleNo(), 1, false);
    note->Document->AddItem("", std::make_unique<TRVNoteReferenceItemInfo>(note->Document.get(), 0));
    note->Document->AddText(" the endnote", 0, -1);
    ASSERT_TRUE(editor.InsertItem("", std::move(note)));
    UserWindow::Settle();
}

} // namespace

// An endnote in a table cell takes the number, and the width, that an endnote inserted or pasted
// before the table gives it: "ab", Enter, a table of 1x2, an endnote in its first cell, a click on
// "ab", Home, and the endnote put there.
struct UserLayoutNoteInCell : UserLayout {
    void Recipe(const std::function<void()>& putEndnote)
    {
        OpenPublication();
        Type("ab");
        Press(Qt::Key_Return);
        InsertTable(1, 2);
        InsertEndnote(Editor());
        int left = 0, top = 0;
        ASSERT_TRUE(Editor().GetItemCoords(0, left, top));
        Click(PublicationViewport(),
            QPoint(left + 3 - Editor().HPos(), top + 5 - Editor().VPos() * Editor().GetVSmallStep()));
        Press(Qt::Key_Home);
        putEndnote();
        ExpectTheLayoutOfAFullFormat("renumbered");
        // The cell's endnote shows the second number.
        TRVEditRVData& doc = Editor().EditData();
        TRVTableItemInfo* table = nullptr;
        for (int i = 0; i < doc.GetItemCount() && !table; ++i)
            table = dynamic_cast<TRVTableItemInfo*>(doc.GetItem(i));
        ASSERT_NE(table, nullptr);
        auto* note = dynamic_cast<TRVEndnoteItemInfo*>(table->GetCell(0, 0)->GetRVData()->GetItem(0));
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->Text, "ii");
    }
};

TEST_F(UserLayoutNoteInCell, AnEndnoteInsertedBeforeTheTable)
{
    Recipe([this] { InsertEndnote(Editor()); });
}

TEST_F(UserLayoutNoteInCell, AnEndnotePastedBeforeTheTable)
{
    Recipe([] {
        auto* data = new QMimeData;
        data->setData("text/rtf",
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\chftn{\\footnote\\ftnalt\\pard{\\chftn} pasted}}}");
        QGuiApplication::clipboard()->setMimeData(data);
        Press(Qt::Key_V, Qt::ControlModifier);
    });
}

// A footnote's reference right after a word stays on the word's line, on the screen and in print,
// and so does a full stop typed after it: where the word fits at the line's end and its reference
// (or the full stop) does not, they go to the next line together. Words are pasted with ever more
// "i"s in the first, so that the last word's end passes the line's right edge in small steps, on
// the screen and then on the page, and Insert Footnote puts a note after it.
TEST_F(UserLayout, AFootnoteReferenceStaysWithTheWordBeforeIt)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    OpenPublication();
    TRVEditRVData& data = Editor().EditData();
    bool referenceAtTheEdge = false;
    // 40 words "ab" bring the last word to the screen's right edge, 31 to the page's.
    for (const int fillers : {40, 31}) {
        for (int extra = 0; extra < 20; ++extra) {
            SCOPED_TRACE(std::to_string(fillers) + " words, " + std::to_string(extra) + " more i");
            Press(Qt::Key_Home, Qt::ControlModifier);
            Press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
            Press(Qt::Key_Delete);
            QString words = "i" + QString(extra, QChar('i')) + QString(" ab").repeated(fillers) + " word";
            QApplication::clipboard()->setText(words);
            Press(Qt::Key_V, Qt::ControlModifier);
            // Where the word ends, without its reference.
            const TRVDrawLineInfo& last = *data.DrawItems.GetItem(data.DrawItems.Count() - 1);
            const int wordEnd = last.Left + last.Width;
            const int linesBefore = data.DrawItems.Count();
            // Insert Footnote at the caret, after "word", as the publication's note command does.
            auto note = std::make_unique<TRVFootnoteItemInfo>(&data, Editor().GetCurTextStyleNo(), 1, false);
            note->Document->AddItem("", std::make_unique<TRVNoteReferenceItemInfo>(note->Document.get(), 0));
            note->Document->AddText(" the footnote", 0, -1);
            ASSERT_TRUE(Editor().InsertItem("", std::move(note)));
            Settle();
            const int noteItem = data.GetItemCount() - 1;
            ASSERT_NE(dynamic_cast<TRVFootnoteItemInfo*>(data.GetItem(noteItem)), nullptr);
            const TRVDrawLineInfo& reference = *data.DrawItems.GetItem(data.DrawItems.Count() - 1);
            const TRVDrawLineInfo& word = *data.DrawItems.GetItem(data.DrawItems.Count() - 2);
            ASSERT_EQ(reference.ItemNo, noteItem);
            EXPECT_FALSE(reference.StartsLine()) << "the reference starts a line of its own";
            EXPECT_EQ(reference.Top, word.Top) << "the reference stands on another line than the word";
            ExpectTheLayoutOfAFullFormat("inserted");
            // Where the word ended alone on its line, the reference does not fit after it there.
            const int lineEnd = data.GetLeftMargin() + data.TextWidth;
            if (linesBefore == 1 && wordEnd <= lineEnd && wordEnd + reference.Width > lineEnd)
                referenceAtTheEdge = true;
            // A full stop typed after the reference stays with the two.
            Type(".");
            const TRVDrawLineInfo& stop = *data.DrawItems.GetItem(data.DrawItems.Count() - 1);
            const TRVDrawLineInfo& referenceThen = *data.DrawItems.GetItem(data.DrawItems.Count() - 2);
            const TRVDrawLineInfo& wordThen = *data.DrawItems.GetItem(data.DrawItems.Count() - 3);
            ASSERT_EQ(referenceThen.ItemNo, noteItem);
            EXPECT_FALSE(stop.StartsLine()) << "the full stop starts a line of its own";
            EXPECT_EQ(stop.Top, referenceThen.Top) << "the full stop stands on another line than the reference";
            EXPECT_EQ(referenceThen.Top, wordThen.Top) << "the reference stands on another line than the word";
            ExpectTheLayoutOfAFullFormat("typed after the reference");
            // The page reads the word with its note's number and the full stop.
            ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);
            const QStringList printed = QString::fromStdString(PrintedText({})).split(QRegularExpression("\\s+"));
            EXPECT_TRUE(printed.contains("word1.")) << printed.join(' ').toStdString();
        }
    }
    EXPECT_TRUE(referenceAtTheEdge) << "the word never ended where its reference would not fit";
}

namespace {

// Lists made in the cells of a table that widen the document: the lines whose place depends on
// the document's width (right-aligned, centred, right to left) are laid out for the new width.
struct UserLayoutListsInCells : UserLayout {
    // The item number of the first table of a document; -1 when it has none.
    static int TableNo(TCustomRVData& data)
    {
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (dynamic_cast<TRVTableItemInfo*>(data.GetItem(i)))
                return i;
        return -1;
    }
    // Clicks into the cell of the publication's first table; its editor has the keyboard.
    void ClickCell(int row, int col)
    {
        const int tableNo = TableNo(Editor().EditData());
        ASSERT_GE(tableNo, 0);
        Click(PublicationViewport(), CellCentre(tableNo, row, col));
        ASSERT_NE(Editor().InplaceEditEditor(), nullptr);
    }
    // Bullets and Numbering, the first list of the page the gallery shows, OK.
    void FirstListOfTheGallery()
    {
        WhenModal([](QWidget& dialog) {
            auto& gallery = dynamic_cast<TfrmRVListGallery&>(dialog);
            TRVOfficeRadioGroup* shown = gallery.pc->currentIndex() == TfrmRVListGallery::pgBullets ? gallery.rg1 : gallery.rg2;
            Click(shown->Buttons().at(1));
            Click(gallery.btnOk);
        });
        window.framePublic->rvActionParaList1->trigger();
        Settle();
    }
};

} // namespace

// In an editor 130 px wide: two numbered items "פריט (1) 1,000" and "item «א» 👩‍👩‍👧" and a
// right-to-left one "טקסט עם הערה" (right-aligned); a table of 2x3 inserted after "1,00"; in cell
// (1,1) "item" and Numbering, in cell (1,2) "שלום" and Bullets, in cell (0,0) "řádek dva" and the
// first list of Bullets and Numbering: the cells' lists widen the document, and the right-aligned
// last line stands where a full format puts it.
TEST_F(UserLayoutListsInCells, ListsInCellsThatWidenTheDocumentMoveItsRightAlignedLines)
{
    OpenPublication();
    NarrowPublicationTo(130);
    ClickToolButtonOf(window.framePublic->rvActionParaNumbering1);
    Type(QString::fromUtf8("פריט (1) 1,000"));
    Press(Qt::Key_Return);
    Type(QString::fromUtf8("item «א» 👩‍👩‍👧"));
    Press(Qt::Key_Return);
    Type(QString::fromUtf8("טקסט עם הערה"));
    window.framePublic->rvActionParaRTL1->trigger();
    Settle();
    const int widthBefore = Editor().EditData().DocumentWidth;
    // After "1,00" of the first item: from its start, Right until the caret stands there.
    Press(Qt::Key_Home, Qt::ControlModifier);
    for (int step = 0; step < 20 && !(Editor().GetCurItemNo() == 1 && Editor().GetOffsetInCurItem() == 14); ++step)
        Press(Qt::Key_Right);
    ASSERT_EQ(Editor().GetOffsetInCurItem(), 14) << "the caret does not reach the place after \"1,00\"";
    InsertTable(2, 3);
    ExpectTheLayoutOfAFullFormat("table inserted");
    ClickCell(1, 1);
    Type("item");
    ClickToolButtonOf(window.framePublic->rvActionParaNumbering1);
    ExpectTheLayoutOfAFullFormat("numbered in a cell");
    ClickCell(1, 2);
    Type(QString::fromUtf8("שלום"));
    ClickToolButtonOf(window.framePublic->rvActionParaBullets1);
    ExpectTheLayoutOfAFullFormat("bulleted in a cell");
    ClickCell(0, 0);
    Type(QString::fromUtf8("řádek dva"));
    FirstListOfTheGallery();
    ExpectTheLayoutOfAFullFormat("the first list in a cell");
    EXPECT_GT(Editor().EditData().DocumentWidth, widthBefore) << "the lists widen the document";
    // Out of the cell into the text.
    Click(PublicationViewport(), QPoint(20, 10));
    ExpectTheLayoutOfAFullFormat("out of the cell");
}

// Numbering, Bullets or the first list of Bullets and Numbering given in a cell of a table, or of a
// table nested in a cell, widens the document: the lines after the table whose place depends on
// the document's width (right to left, centred, right-aligned) are laid out where a full format
// puts them, also after Undo and Redo.
TEST_F(UserLayoutListsInCells, ListsInCellsAtEveryDepthMoveTheLinesThatDependOnTheWidth)
{
    auto& frame = *window.framePublic;
    const struct {
        const char* name;
        std::function<void()> command;
    } commands[] = {
        {"Numbering", [&] { ClickToolButtonOf(frame.rvActionParaNumbering1); }},
        {"Bullets", [&] { ClickToolButtonOf(frame.rvActionParaBullets1); }},
        {"the first list", [&] { FirstListOfTheGallery(); }},
    };
    for (const int depth : {1, 2}) {
        for (const auto& command : commands) {
            SCOPED_TRACE(std::string(command.name) + " at depth " + std::to_string(depth));
            // Out of the cells into the text, and a new publication.
            Click(PublicationViewport(), QPoint(20, 10));
            frame.rvActionNew1->trigger();
            Settle();
            window.activateWindow();
            QApplication::setActiveWindow(&window);
            OpenPublication();
            NarrowPublicationTo(130);
            Type("first");
            Press(Qt::Key_Return);
            Press(Qt::Key_Return);
            Type(QString::fromUtf8("טקסט עם הערה"));
            frame.rvActionParaRTL1->trigger();
            Settle();
            Press(Qt::Key_Return);
            Type("centred");
            ClickToolButtonOf(frame.rvActionAlignCenter1);
            Press(Qt::Key_Return);
            Type("right");
            ClickToolButtonOf(frame.rvActionAlignRight1);
            Press(Qt::Key_Home, Qt::ControlModifier);
            Press(Qt::Key_Down);
            if (depth == 2)
                InsertTable(1, 1);
            // A table of three columns wider than the editor, the caret in its first cell.
            InsertTable(1, 3);
            Press(Qt::Key_Tab);
            Type("slovo");
            Press(Qt::Key_Tab);
            Type("slovo");
            Press(Qt::Key_Tab, Qt::ShiftModifier);
            Press(Qt::Key_Tab, Qt::ShiftModifier);
            Type("ab");
            const int widthBefore = Editor().EditData().DocumentWidth;
            command.command();
            ExpectTheLayoutOfAFullFormat("given");
            EXPECT_GT(Editor().EditData().DocumentWidth, widthBefore) << "the command widens the document";
            Press(Qt::Key_Z, Qt::ControlModifier);
            ExpectTheLayoutOfAFullFormat("undone");
            Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            ExpectTheLayoutOfAFullFormat("redone");
        }
    }
}

namespace {

// A picture of 4 x 3 pixels as RTF.
std::string RtfPicture()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "{\\pict\\pngblip\\picw4\\pich3\\picwgoal300\\pichgoal225 " + png.toHex().toStdString() + "}";
}

} // namespace

// Replace All (Match case) lays the paragraphs it changes out as a full format does, where a
// replacement makes a paragraph read in both directions, joins its words into one wider than the
// editor or breaks up the word that held the document's width, in Latin, Czech, Hebrew, Arabic,
// Thai and Devanagari text read either way, in lists, beside pictures, in cells and in a nested
// cell. One Undo gives the document back as it was, one Redo the replaced one, each laid out as a
// full format lays it out.
TEST_F(UserLayout, ReplaceAllLaysOutAsAFullFormatInEveryScript)
{
    // f0 and f1 in code page 1250, f2 in 1255 (Hebrew), f3 in 1256 (Arabic).
    const std::string header = "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\froman\\fcharset238 Times New Roman;}"
                               "{\\f1\\fswiss\\fcharset238 Arial;}{\\f2\\fswiss\\fcharset177 Arial;}"
                               "{\\f3\\fswiss\\fcharset178 Arial;}}"
                               "{\\*\\listtable{\\list\\listtemplateid1\\listsimple{\\listlevel\\levelnfc23\\levelstartat1"
                               "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}\\fi-360\\li720}\\listid1}}"
                               "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\n";
    const std::string picture = RtfPicture();
    // Czech runs in 8-bit text, a bold word among them, a Hebrew word, a list item and a picture
    // with its caption.
    const std::string czech = "\\pard\\plain {\\f0\\fs22 P\\'f8\\'edli\\'9a \\'9elu\\'9dou\\'e8k\\'fd }"
                              "{\\f0\\fs22\\b k\\'f9\\'f2}{\\f0\\fs22  \\'fap\\'ecl \\u1513?\\u1500?\\u1493?\\u1501? "
                              "\\'ef\\'e1belsk\\'e9 \\'f3dy a b\\'ecel p\\'f8es louku k \\'f8ece.}\\par\n"
                              "\\pard\\plain\\ls1\\ilvl0\\fi-360\\li720 {\\f0\\fs22 prvn\\'ed bod }{\\f0\\fs22\\i seznamu}"
                              "{\\f0\\fs22  s h\\'e1\\'e8ky}\\par\n"
                              "\\pard\\plain {\\f0\\fs22 Obr\\'e1zek 1: }" + picture + "{\\f0\\fs22  the model and its caption}\\par\n";
    // Hebrew read right to left, in 8-bit text and in UTF-16, with a Latin word and a number.
    const std::string hebrew = "\\pard\\plain\\rtlpar {\\f2\\fs22\\rtlch \\'f9\\'ec\\'e5\\'ed \\'f2\\'e5\\'ec\\'ed }"
                               "{\\f2\\fs22\\b\\rtlch \\'e6\\'e4 \\'ee\\'f9\\'f4\\'e8}{\\f2\\fs22\\rtlch  \\'f2\\'ed 42 model}\\par\n"
                               "\\pard\\plain\\rtlpar {\\f1\\fs22\\rtlch \\u1492?\\u1502?\\u1493?\\u1491?\\u1500? "
                               "\\u1512?\\u1509? \\u1506?\\u1513?\\u1512? \\u1491?\\u1511?\\u1493?\\u1514?}\\par\n";
    // Arabic read right to left, in 8-bit text and in UTF-16, with digits.
    const std::string arabic = "\\pard\\plain\\rtlpar {\\f3\\fs22\\rtlch \\'e3\\'d1\\'cd\\'c8\\'c7 \\'c8\\'c7\\'e1\\'da\\'c7\\'e1\\'e3 "
                               "2024}\\par\n"
                               "\\pard\\plain\\rtlpar {\\f1\\fs22\\rtlch \\u1610?\\u1593?\\u1605?\\u1604? "
                               "\\u1575?\\u1604?\\u1606?\\u1605?\\u1608?\\u1584?\\u1580? 10 \\u1583?\\u1602?\\u1575?\\u1574?\\u1602?}\\par\n";
    // Thai and Devanagari with their marks, with blanks between their words.
    const std::string thai = "\\pard\\plain {\\f1\\fs22 \\u3585?\\u3657?\\u3635? \\u3607?\\u3637?\\u3656?\\u3588?\\u3619?\\u3633?"
                             "\\u3610? \\u3626?\\u3623?\\u3633?\\u3626?\\u3604?\\u3637?}\\par\n";
    const std::string hindi = "\\pard\\plain {\\f1\\fs22 \\u2344?\\u2350?\\u2360?\\u2381?\\u2340?\\u2375? "
                              "\\u2342?\\u2369?\\u2344?\\u2367?\\u2351?\\u2366? \\u2361?\\u2367?\\u2344?\\u2381?\\u2342?\\u2368?}\\par\n";
    // A table whose first cell holds Hebrew and Latin text and whose second a nested table.
    const std::string cells = "\\pard\\plain {\\f1\\fs22 before the table}\\par\n"
                              "\\trowd\\cellx3000\\cellx6000\\pard\\intbl\\itap1 {\\f1\\fs22 \\u1513?\\u1500?\\u1493?\\u1501? "
                              "world and more words}\\cell\\pard\\intbl\\itap2 {\\f0\\fs22 abc def}\\nestcell"
                              "{\\f0\\fs22\\b ghi} jkl\\nestcell{\\*\\nesttableprops\\trowd\\cellx4500\\cellx6000\\nestrow}"
                              "{\\nonesttables\\par}\\pard\\intbl\\itap1 {\\f0\\fs22 after it}\\cell\\row\\pard after\\par\n";
    struct Case {
        const char* name;
        std::string body;
        int width; // the editor's, or 0 for the window's
        const char* find;
        const char* replacement;
        bool down;
    };
    const Case cases[] = {
        {"Czech by a Hebrew letter", czech, 0, " ", "\u05D0", true},
        {"Czech by a Hebrew letter, searching up", czech, 0, " ", "\u05D0", false},
        {"Czech by a Hebrew letter, narrow", czech, 260, " ", "\u05D0", true},
        {"Czech by a Hebrew letter, narrow, searching up", czech, 260, " ", "\u05D0", false},
        {"Hebrew by a Czech letter", hebrew, 0, " ", "\u00E1", true},
        {"Hebrew by a Czech letter, narrow, searching up", hebrew, 130, " ", "\u00E1", false},
        {"Hebrew by a Latin word", hebrew, 0, " ", "ab", true},
        {"Arabic by a Latin letter", arabic, 0, " ", "x", true},
        {"Arabic by a Hebrew letter, narrow", arabic, 130, " ", "\u05D0", true},
        {"Thai by a Hebrew letter", thai, 0, " ", "\u05D0", true},
        {"Devanagari by a Czech letter", hindi, 0, " ", "\u00E1", true},
        {"Thai and Devanagari by Arabic, narrow", thai + hindi, 100, " ", "\u0639", true},
        // Words joined by the replacement into one wider than the editor: the document widens.
        {"words joined, narrow", "\\pard\\plain {\\f0\\fs22 the words of a line joined into one}\\par\n", 120, " ", "",
            true},
        {"words joined by a Hebrew letter, narrow", czech, 120, " ", "\u05D0", true},
        // The word that held the document's width broken up: the document narrows.
        {"a wide word broken up, narrow",
            "\\pard\\plain {\\f0\\fs22 short}\\par\n\\pard\\plain {\\f0\\fs22 abcdefghxabcdefghxabcdefghxabcdefgh}\\par\n",
            120, "x", " ", true},
        {"cells by a Hebrew letter", cells, 0, " ", "\u05D0", true},
        {"cells by a Czech letter, narrow", cells, 400, " ", "\u00E1", true},
    };
    OpenPublication();
    const int minTextWidth = Editor().MinTextWidth, maxTextWidth = Editor().MaxTextWidth;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (Editor().Modified) {
            dialogs.AnswerNext(qv::mrNo); // the changes are not saved
            ClickToolButtonOf(window.framePublic->rvActionNew1);
        }
        // A narrow editor's lines are as wide as it is.
        if (c.width > 0) {
            Editor().MinTextWidth = Editor().MaxTextWidth = 0;
            Editor().setFixedWidth(c.width);
        } else {
            Editor().MinTextWidth = minTextWidth;
            Editor().MaxTextWidth = maxTextWidth;
            Editor().setMinimumWidth(0);
            Editor().setMaximumWidth(QWIDGETSIZE_MAX);
        }
        Settle();
        Editor().Format();
        OpenRtf("replaced.rtf", QByteArray::fromStdString(header + c.body + "}"));
        ExpectTheLayoutOfAFullFormat("opened");
        const std::string written = Rvf();
        const QString find = QString::fromUtf8(c.find);
        const QString letters = Letters();
        const int matches = int(letters.count(find));
        ASSERT_GT(matches, 0);

        Press(c.down ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier);
        qv::TReplaceDialog& dialog = OpenSearchDialog(window.framePublic->rvActionReplace1);
        dialog.SetFindText(c.find);
        dialog.SetReplaceText(c.replacement);
        dialog.SetMatchCase(true);
        dialog.SetDown(c.down);
        const size_t boxes = dialogs.Boxes().size();
        dialogs.AnswerNext(qv::mrNo); // not on from the other end
        Click(dialog.ReplaceAllButton());
        CloseWithEscape(dialog);
        ASSERT_GT(dialogs.Boxes().size(), boxes);
        // The summary counts every match, and each is replaced.
        EXPECT_EQ(std::atoi(dialogs.Boxes()[boxes].text.c_str()), matches);
        // Out of the cell the last match was replaced in, which its editor shows meanwhile.
        Click(PublicationViewport(), QPoint(20, 10));
        ASSERT_EQ(Editor().InplaceEditEditor(), nullptr);
        EXPECT_EQ(Letters().toStdString(), QString(letters).replace(find, QString::fromUtf8(c.replacement)).toStdString());
        ExpectTheLayoutOfAFullFormat("replaced");
        const std::string replaced = Rvf();

        Press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Rvf(), written);
        ExpectTheLayoutOfAFullFormat("undone");
        Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(Rvf(), replaced);
        ExpectTheLayoutOfAFullFormat("redone");
    }
}

// Word Wrap off; a numbered paragraph of "first rest", Shift+Enter and words wider than the window
// (the widest line of the document, indented as the marker's text): "first" selected (Ctrl+Home,
// Shift+Right five times) or the caret after it (Right five times); Horizontal Line or Insert
// Table 1x1 splits the paragraph, and " rest" and the words go on in a paragraph of their own:
// the document takes the width a full format gives it (over "first", narrower by the marker's
// indent that the words lose), and the line is as wide as the document. Also after Undo and Redo.
TEST_F(UserLayout, ALineOrATableThatSplitsANumberedParagraphTakesItsWidth)
{
    auto& frame = *window.framePublic;
    const struct {
        const char* name;
        std::function<void()> command;
    } commands[] = {
        {"Horizontal Line", [&] {
             frame.rvActionInsertHLine1->trigger();
             Settle();
         }},
        {"Insert Table", [&] { InsertTable(1, 1); }},
    };
    for (const auto& command : commands)
        for (const bool selected : {true, false}) {
            SCOPED_TRACE(std::string(command.name) + (selected ? " over \"first\"" : " after \"first\""));
            Click(PublicationViewport(), QPoint(20, 10));
            frame.rvActionNew1->trigger();
            Settle();
            window.activateWindow();
            QApplication::setActiveWindow(&window);
            OpenPublication();
            // Lines that do not wrap: the paragraph's line is as wide as its text.
            frame.rvActionWordWrap1->trigger();
            Settle();
            ClickToolButtonOf(frame.rvActionParaNumbering1);
            Type("first rest");
            Press(Qt::Key_Return, Qt::ShiftModifier);
            Type(QString("words ").repeated(30));
            Press(Qt::Key_Home, Qt::ControlModifier);
            for (int i = 0; i < 5; ++i)
                Press(Qt::Key_Right, selected ? Qt::ShiftModifier : Qt::NoModifier);
            const int widthBefore = Editor().EditData().DocumentWidth;
            ASSERT_GT(widthBefore, Editor().ClientWidth()) << "the words are not wider than the window";
            command.command();
            ExpectTheLayoutOfAFullFormat("given");
            Press(Qt::Key_Z, Qt::ControlModifier);
            ExpectTheLayoutOfAFullFormat("undone");
            Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            ExpectTheLayoutOfAFullFormat("redone");
        }
}

namespace {

// A table of 1x2 ("a", "b") with thirty lines after it, in the publication or in the cell of a
// table of 1x1 there.
struct UserLayoutEnterBesideCells : UserLayout {
    // The centre of a cell of a table at any depth, where the screen shows it.
    QPoint CentreOf(TRVTableItemInfo& table, int row, int col)
    {
        TCustomRVFormattedData* host = table.FormattedHost();
        const TRVTableCellData* cell = table.GetCell(row, col);
        EXPECT_TRUE(host && cell);
        if (!host || !cell)
            return {};
        int x = 0, y = 0, left = 0, top = 0;
        host->GetOriginEx(x, y);
        host->GetItemCoords(table.GetMyItemNo(), left, top);
        return QPoint(x + left + cell->Left + cell->Width / 2 - Editor().HPos(),
            y + top + cell->BoxTop() + cell->BoxHeight() / 2 - Editor().VPos() * Editor().GetVSmallStep());
    }
    static TRVTableItemInfo* TableIn(TCustomRVData& data)
    {
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i)))
                return table;
        return nullptr;
    }
};

} // namespace

// The two cells of a table selected by a drag, then Shift+Page Down, Shift+Down, Shift+Up or
// Shift+Left, which move the caret away from its place after the table while the cells stay
// selected; Enter, Shift+Enter or Ctrl+Enter breaks the line after the table: the empty line
// stands there, and the lines after it are laid out as a full format lays them out, in the
// publication and in a cell; after Undo and Redo too.
TEST_F(UserLayoutEnterBesideCells, EnterAfterShiftMovedTheCaretBreaksBesideTheSelectedCells)
{
    auto& frame = *window.framePublic;
    const std::pair<const char*, Qt::Key> moves[] = {
        {"Shift+Page Down", Qt::Key_PageDown}, {"Shift+Down", Qt::Key_Down}, {"Shift+Up", Qt::Key_Up},
        {"Shift+Left", Qt::Key_Left}};
    const std::pair<const char*, Qt::KeyboardModifiers> enters[] = {
        {"Enter", Qt::NoModifier}, {"Shift+Enter", Qt::ShiftModifier}, {"Ctrl+Enter", Qt::ControlModifier}};
    for (const bool inCell : {false, true})
        for (const auto& [moveName, move] : moves)
            for (const auto& [enterName, modifiers] : enters) {
                SCOPED_TRACE(std::string(moveName) + ", " + enterName + (inCell ? " in a cell" : ""));
                Click(PublicationViewport(), QPoint(20, 10));
                if (Editor().Modified)
                    dialogs.AnswerNext(qv::mrNo);
                frame.rvActionNew1->trigger();
                Settle();
                window.activateWindow();
                QApplication::setActiveWindow(&window);
                OpenPublication();
                if (inCell)
                    InsertTable(1, 1);
                Type("x");
                Press(Qt::Key_Return);
                for (int i = 0; i < 30; ++i) {
                    Type("line " + QString::number(i));
                    Press(Qt::Key_Return);
                }
                Type("z");
                // To the start of "line 0", where the table goes.
                for (int i = 0; i < 30; ++i)
                    Press(Qt::Key_Up);
                Press(Qt::Key_Home);
                InsertTable(1, 2);
                Type("a");
                Press(Qt::Key_Tab);
                Type("b");
                TCustomRVData* host = &Editor().RVData();
                if (inCell) {
                    ASSERT_NE(TableIn(*host), nullptr);
                    host = TableIn(*host)->GetCell(0, 0)->GetRVData();
                }
                TRVTableItemInfo* table = TableIn(*host);
                ASSERT_NE(table, nullptr);
                const QPoint from = CentreOf(*table, 0, 0), to = CentreOf(*table, 0, 1);
                Mouse(QTest::MousePress, from);
                Mouse(QTest::MouseMove, (from + to) / 2);
                Mouse(QTest::MouseMove, to);
                Mouse(QTest::MouseRelease, to);
                Settle();
                Press(move, Qt::ShiftModifier);
                Press(Qt::Key_Return, modifiers);
                // The empty line stands right after the table.
                const QString letters = LettersOf(Editor().GetInnermostEditor()->RVData());
                EXPECT_TRUE(letters.contains("[a]\n[b]\n\nline 0")) << letters.toStdString();
                ExpectTheLayoutOfAFullFormat("broken");
                Press(Qt::Key_Z, Qt::ControlModifier);
                ExpectTheLayoutOfAFullFormat("undone");
                Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                ExpectTheLayoutOfAFullFormat("redone");
            }
}

namespace {

// Pastes and inserted files whose last paragraph takes over the lines after the caret.
struct UserLayoutPastedTail : UserLayout {
    // Insert File of a file holding these bytes, chosen with the filter entry of its format.
    void InsertFile(const char* name, const std::string& bytes, TrvFileImportFilter format)
    {
        const QString path = PathOf(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(bytes));
        file.close();
        TrvActionInsertFile& insert = *window.framePublic->rvActionInsertFile1;
        std::vector<int> entries;
        BuildImportFilter(insert.Filter, entries, insert.CustomFilter, nullptr);
        const int entry = int(std::find(entries.begin(), entries.end(), int(format)) - entries.begin()) + 1;
        dialogs.ChooseNextFile(path.toStdString(), entry);
        insert.trigger();
        Settle();
    }
    // The paragraph style of the caret's paragraph (in the editor of a cell when one is open)
    // does not wrap its lines.
    bool CaretParagraphDoesNotWrap()
    {
        TCustomZozaRizaEdit& inner = *Editor().GetInnermostEditor();
        TRVEditRVData& data = inner.EditData();
        return Editor().GetStyle()->ParaStyles()[data.GetItemPara(data.GetCaretItemNo())].Options & rvpaoNoWrap;
    }
};

} // namespace

// Word Wrap off or on for "x", Enter, "y", both copied (Shift+Ctrl+Home, Ctrl+C); Enter, Word Wrap
// the other way (in the publication), Numbering, "a", Shift+Enter and words wider than the editor (a
// line of its own that wraps or not); the caret after "a" (Up to it, End). Ctrl+V, Paste Special
// (RVF, RTF or text) or Insert File (RTF, RVF) there: "y" and the words go on in a paragraph of the
// pasted style, which wraps where the caret's did not (the words no longer hold the document's
// width) or does not where it did (they make it wide). The lines are laid out as a full format
// lays them out, in Latin, Arabic, Hebrew, Thai, Devanagari and mixed text; after Undo and Redo
// too.
TEST_F(UserLayoutPastedTail, APasteThatRestylesTheLinesAfterTheCaretLaysThemOut)
{
    auto& frame = *window.framePublic;
    enum Kind { CtrlV, SpecialRvf, SpecialRtf, SpecialText, FileRtf, FileRvf };
    const char* const kinds[] = {"Ctrl+V", "Paste Special RVF", "Paste Special RTF", "Paste Special text",
        "Insert File RTF", "Insert File RVF"};
    const char* const words[] = {"words ", "مرحبا ", "שלום ", "ภาษาไทย ", "नमस्ते ", "漢字かな Žluťoučký "};
    OpenPublication();
    NarrowPublicationTo(300);
    int n = 0;
    for (const Kind kind : {CtrlV, SpecialRvf, SpecialRtf, SpecialText, FileRtf, FileRvf})
        for (const int depth : {0})
            for (const bool targetWraps : {false, true}) {
                const char* const script = words[n++ % std::size(words)];
                SCOPED_TRACE(std::string(kinds[kind]) + " at depth " + std::to_string(depth)
                    + (targetWraps ? " into lines that wrap, " : " into lines that do not wrap, ") + script);
                Click(PublicationViewport(), QPoint(20, 10));
                frame.rvActionNew1->trigger();
                Settle();
                window.activateWindow();
                QApplication::setActiveWindow(&window);
                OpenPublication();
                if (CaretParagraphDoesNotWrap() != targetWraps) {
                    frame.rvActionWordWrap1->trigger();
                    Settle();
                }
                ASSERT_EQ(CaretParagraphDoesNotWrap(), targetWraps);
                Type("x");
                Press(Qt::Key_Return);
                Type("y");
                Press(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
                Press(Qt::Key_C, Qt::ControlModifier);
                const std::optional<std::string> rvf = qv::ClipboardGetFormat(CFRV_RVF);
                const std::optional<std::string> rtf = qv::ClipboardGetFormat(CFRV_RTF);
                ASSERT_TRUE(rvf && rvf->size() > 4 && rtf);
                Press(Qt::Key_End, Qt::ControlModifier);
                Press(Qt::Key_Return);
                for (int d = 0; d < depth; ++d)
                    InsertTable(1, 1);
                if (CaretParagraphDoesNotWrap() == targetWraps) {
                    frame.rvActionWordWrap1->trigger();
                    Settle();
                }
                ASSERT_EQ(CaretParagraphDoesNotWrap(), !targetWraps);
                ClickToolButtonOf(frame.rvActionParaNumbering1);
                Type("a");
                Press(Qt::Key_Return, Qt::ShiftModifier);
                Type(QString::fromUtf8(script).repeated(16));
                TRVEditRVData& inner = Editor().GetInnermostEditor()->EditData();
                for (int up = 0; up < 20 && inner.GetItemTextRaw(inner.GetCaretItemNo()).size() > 2; ++up)
                    Press(Qt::Key_Up);
                Press(Qt::Key_End);
                ASSERT_EQ(inner.GetCaretItemOffset(), inner.GetOffsAfterItem(inner.GetCaretItemNo()));
                if (!targetWraps) {
                    ASSERT_GT(Editor().EditData().DocumentWidth, Editor().ClientWidth())
                        << "the words are not wider than the editor";
                }
                ExpectTheLayoutOfAFullFormat("typed");
                switch (kind) {
                case CtrlV: Press(Qt::Key_V, Qt::ControlModifier); break;
                case SpecialRvf: PasteSpecial(rvpfRVF); break;
                case SpecialRtf: PasteSpecial(rvpfRTF); break;
                case SpecialText: PasteSpecial(rvpfUnicodeText); break;
                case FileRtf: InsertFile("pasted.rtf", *rtf, ffiRTF); break;
                case FileRvf: InsertFile("pasted.rvf", rvf->substr(4), ffiRVF); break;
                }
                ExpectTheLayoutOfAFullFormat("pasted");
                Press(Qt::Key_Z, Qt::ControlModifier);
                ExpectTheLayoutOfAFullFormat("undone");
                Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                ExpectTheLayoutOfAFullFormat("redone");
            }
}
