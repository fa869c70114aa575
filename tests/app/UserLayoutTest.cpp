// The publication's layout after an edit, as a user gives the commands in the shown main window:
// the lines an edit leaves are those a full format of the document lays out, also where the edit
// renumbers the notes after it.
#include "UserWindow.h"
#include "richtext/core/RVLayoutInfo.h"
#include "richtext/core/RVNote.h"

#include <QClipboard>
#include <QRegularExpression>
#include <QFile>
#include <QMimeData>

#include <sstream>

namespace {

struct UserLayout : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }

    // An editor's pieces ("item offs+length left,top widthxheight", a "|" before those that start
    // a line), its document's width and height, and the same for the cells of its tables (with
    // each cell's box), indented by their depth.
    static std::string Layout(TCustomZozaRizaEdit& editor)
    {
        std::ostringstream out;
        TRVEditRVData& data = editor.EditData();
        out << "width " << data.DocumentWidth << " text " << data.TextWidth << '\n';
        Pieces(data, out, "");
        return out.str();
    }
    static void Pieces(TCustomRVFormattedData& data, std::ostringstream& out, const std::string& indent)
    {
        out << indent << "height " << data.DocumentHeight << '\n';
        for (int i = 0; i < data.DrawItems.Count(); ++i) {
            const TRVDrawLineInfo& p = *data.DrawItems.GetItem(i);
            out << indent << (p.StartsLine() ? "|" : "") << p.ItemNo << ' ' << p.Offs << '+' << p.Length << ' '
                << p.Left << ',' << p.Top << ' ' << p.Width << 'x' << p.Height << '\n';
        }
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i)))
                for (int r = 0; r < table->RowCount(); ++r)
                    for (int c = 0; c < table->ColCount(); ++c)
                        if (TRVTableCellData* cell = table->GetCell(r, c)) {
                            out << indent << "cell " << i << ':' << r << ',' << c << ' ' << cell->Left << ','
                                << cell->BoxTop() << ' ' << cell->Width << 'x' << cell->BoxHeight() << '\n';
                            Pieces(*cell, out, indent + "  ");
                        }
    }
    // The layout of a full format of the publication's document: read from its RVF into a new
    // editor set up as the publication's, with a client area of the same size.
    std::string LayoutOfAFullFormat()
    {
        TRVMemoryStream stream;
        const TRVFOptions options = Editor().RVFOptions;
        Editor().RVFOptions = rvfoSavePicturesBody | rvfoSaveControlsBody | rvfoSaveBinary;
        const bool saved = Editor().SaveRVFToStream(stream, false);
        Editor().RVFOptions = options;
        EXPECT_TRUE(saved);
        TZozaRizaEdit copy;
        copy.SetStyle(Editor().GetStyle());
        SetUpPublicationEditor(copy);
        copy.ApplyLayout(*Editor().CreateLayoutInfo());
        copy.resize(Editor().size());
        copy.show();
        stream.SetPosition(0);
        EXPECT_TRUE(copy.LoadRVFFromStream(stream));
        copy.Format();
        // The frames of the two may differ: the copy's client area is made the publication's.
        for (int round = 0; round < 3; ++round) {
            const QSize client(Editor().ClientWidth(), Editor().ClientHeight());
            const QSize own(copy.ClientWidth(), copy.ClientHeight());
            if (client == own)
                break;
            copy.resize(copy.size() + client - own);
            Settle();
        }
        EXPECT_EQ(copy.ClientWidth(), Editor().ClientWidth());
        copy.Format();
        return Layout(copy);
    }
    // The publication is laid out as a full format lays it out.
    void ExpectTheLayoutOfAFullFormat(const char* step)
    {
        SCOPED_TRACE(step);
        const std::string edited = Layout(Editor());
        EXPECT_EQ(edited, LayoutOfAFullFormat());
    }
    void OpenRtf(const char* name, const QByteArray& rtf)
    {
        const QString path = PathOf(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(rtf);
        file.close();
        dialogs.ChooseNextFile(path.toStdString(), OpenEntryOf(ffiRTF));
        ClickToolButtonOf(window.framePublic->rvActionOpen1);
    }
};

}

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
