// The publication page as a user meets it: the clipboard keys, a table inserted with its dialog
// and filled by Tab, a table inserted into a cell and a cell of a new row coloured in Table
// Properties, each undone and redone, a failed open, an opened document on the screen, a click on
// a selection and a paragraph's own list chosen again in Bullets and Numbering, all through key
// and mouse events into the shown main window.
#include "UserWindow.h"

#include "app/ModelEditor.h"
#include "app/unitFrameGraph.h"
#include "app/zorGraph.h"
#include "platform/Caret.h"
#include "platform/Clipboard.h"
#include "platform/DragDrop.h"
#include "platform/Exception.h"
#include "platform/QtConvert.h"
#include "richtext/edit/RVClipboardFormats.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVUndo.h"
#include "richtext/layout/RVLinear.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/RVAPopup.h"
#include "richtext/ui/InsTableRVFrm.h"
#include "richtext/ui/ColorRVFrm.h"
#include "richtext/ui/FontRVFrm.h"
#include "richtext/ui/ItemPropRVFrm.h"
#include "richtext/ui/RVColorCombo.h"
#include "richtext/ui/RVFontCombos.h"
#include "richtext/ui/ZozaRizaActions_Edit.h"
#include "richtext/ui/ZozaRizaActions_Files.h"
#include "richtext/ui/ZozaRizaActions_Insert.h"
#include "richtext/ui/ZozaRizaActions_Lists.h"
#include "richtext/ui/ZozaRizaActions_Tables.h"

#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

#include <functional>

namespace {

struct UserPublication : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }
    // What the publication holds, as the plain text of its lines ("\r" between them).
    std::string Text() { return QString::fromStdU16String(GetLinearTextW(Editor(), 0, -1)).toStdString(); }
    static std::string Clipboard() { return QApplication::clipboard()->text().toStdString(); }

    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Whether the widget is the publication editor, its document area or a cell editor in it.
    bool InPublication(QWidget* widget)
    {
        for (; widget; widget = widget->parentWidget())
            if (widget == &Editor())
                return true;
        return false;
    }
    // The text of each cell of the publication's first table, row by row (the cell being edited
    // as its editor holds it); empty without a table.
    std::vector<std::string> CellTexts()
    {
        std::vector<std::string> texts;
        for (int i = 0; i < Editor().GetItemCount(); ++i)
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(Editor().GetItem(i))) {
                for (int r = 0; r < table->RowCount(); ++r)
                    for (int c = 0; c < table->ColCount(); ++c) {
                        TCustomRVData* cell = table->GetCell(r, c)->GetRVData();
                        std::string text;
                        for (int j = 0; j < cell->GetItemCount(); ++j)
                            text += cell->GetItemTextA(j);
                        texts.push_back(text);
                    }
                break;
            }
        return texts;
    }
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The publication's table at itemNo, or the one in its cell (row, col) when nested.
    TRVTableItemInfo* TableAt(int itemNo, int row = -1, int col = -1)
    {
        if (itemNo < 0 || itemNo >= Editor().GetItemCount())
            return nullptr;
        auto* table = dynamic_cast<TRVTableItemInfo*>(Editor().GetItem(itemNo));
        if (!table || row < 0)
            return table;
        TCustomRVData* cell = table->GetCell(row, col)->GetRVData();
        return cell->GetItemCount() ? dynamic_cast<TRVTableItemInfo*>(cell->GetItem(0)) : nullptr;
    }
    // Chooses the item of that action in the context menu at the caret.
    void ChooseInContextMenu(QAction* action)
    {
        Press(Qt::Key_Menu);
        TRVAPopupMenu& menu = *window.framePublic->RVAPopupMenu1;
        ASSERT_TRUE(menu.isVisible());
        for (QAction* item : menu.actions())
            if (item->text() == action->text()) {
                Click(&menu, menu.actionGeometry(item).center());
                return;
            }
        menu.close();
        FAIL() << "no item " << action->text().toStdString() << " in the context menu";
    }
    // Opens Bullets and Numbering from the context menu at the caret and confirms the list the
    // gallery shows chosen.
    void ConfirmListInGallery()
    {
        WhenModal([](QWidget& gallery) { Click(gallery.findChild<QPushButton*>("btnOk")); });
        ChooseInContextMenu(window.framePublic->rvActionParaList1);
    }
};

TEST_F(UserPublication, ClipboardKeysCopyCutAndPasteInThePublicationAndTheModelEditor)
{
    OpenPublication();
    Type("Ahoj");
    Press(Qt::Key_Home, Qt::ShiftModifier);
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), "Ahoj");
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(qv::HasFormat(*data, CFRV_RTF)) << data->formats().join(' ').toStdString();
    EXPECT_TRUE(qv::HasFormat(*data, CFRV_RVF)) << data->formats().join(' ').toStdString();

    Press(Qt::Key_End);
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(), "AhojAhoj");

    Press(Qt::Key_Home, Qt::ShiftModifier);
    Press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Text(), "");
    EXPECT_EQ(Clipboard(), "AhojAhoj");
    Press(Qt::Key_V, Qt::ControlModifier);
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Text(), "AhojAhojAhojAhoj");
    // Each key is one step to undo.
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), "AhojAhoj");
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), "");
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), "AhojAhoj");

    // The model editor keeps its own clipboard keys.
    ClickPage(0);
    Click(window.codeEditor->viewport(), QPoint(40, 10));
    Press(Qt::Key_A, Qt::ControlModifier);
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(Clipboard(), window.codeEditor->text().toStdString());
}

TEST_F(UserPublication, TabMovesThroughTheCellsOfATableJustInserted)
{
    OpenPublication();
    Type("Data");
    Press(Qt::Key_Return);
    // The dialog opens with two rows and two columns; its OK button confirms it.
    WhenModal([](QWidget& dialog) { Click(dialog.findChild<QPushButton*>("btnOk")); });
    ClickToolButtonOf(window.framePublic->rvActionInsertTable1);
    // The first cell's editor has the keyboard, as after a click into the cell.
    QWidget* focused = QApplication::focusWidget();
    EXPECT_TRUE(focused && focused->inherits("TRVTableInplaceEdit"))
        << (focused ? focused->metaObject()->className() : "no widget has the focus after the dialog");
    const QString fontName = window.framePublic->cmbFont->currentText();
    Type("a");
    Press(Qt::Key_Tab);
    Type("b");
    Press(Qt::Key_Tab);
    Type("c");
    Press(Qt::Key_Tab);
    Type("d");
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    Type("C");
    Press(Qt::Key_Up);
    Type("A");
    EXPECT_TRUE(InPublication(Focus())) << Focus()->metaObject()->className();
    EXPECT_EQ(window.framePublic->cmbFont->currentText(), fontName);
    // The cells hold what was typed into them, and nothing follows the table.
    EXPECT_EQ(Editor().GetItemCount(), 2);
    EXPECT_EQ(CellTexts(), (std::vector<std::string> {"aA", "b", "cC", "d"}));

    // Another window takes the activation and closes: the main window's keys still reach the
    // cell, and Tab still moves to the start of the next one.
    {
        QWidget other;
        other.show();
        other.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
    }
    QCoreApplication::processEvents();
    Press(Qt::Key_Tab);
    Type("B");
    EXPECT_EQ(CellTexts(), (std::vector<std::string> {"aA", "Bb", "cC", "d"}));
    EXPECT_EQ(window.framePublic->cmbFont->currentText(), fontName);

    // The clipboard keys work in the cells as well.
    Press(Qt::Key_End, Qt::ShiftModifier);
    Press(Qt::Key_C, Qt::ControlModifier);
    Press(Qt::Key_Tab);
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(CellTexts(), (std::vector<std::string> {"aA", "Bb", "bcC", "d"}));
}

TEST_F(UserPublication, ATableInsertedIntoACellIsUndoneAndRedone)
{
    OpenPublication();
    InsertTable(1, 3);
    // The caret is in the first cell: the next table goes into it.
    InsertTable(5, 3);
    TRVTableItemInfo* nested = TableAt(0, 0, 0);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->RowCount() * 10 + nested->ColCount(), 53);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(TableAt(0, 0, 0), nullptr);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(TableAt(0), nullptr);
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_NE(TableAt(0), nullptr);
    EXPECT_EQ(TableAt(0, 0, 0), nullptr);
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    nested = TableAt(0, 0, 0);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->RowCount() * 10 + nested->ColCount(), 53);
    EXPECT_TRUE(InPublication(Focus()));
}

TEST_F(UserPublication, TablePropertiesColourOfACellInANewRowComesBackWithTheRow)
{
    OpenPublication();
    InsertTable(2, 2);
    ClickToolButtonOf(window.framePublic->rvActionTableInsertRowsBelow1);
    TRVTableItemInfo* table = TableAt(0);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->RowCount(), 3);
    // A click into the new row's second cell, then Table Properties: a fill colour for the cell.
    Click(PublicationViewport(), CellCentre(0, 1, 1));
    WhenModal([](QWidget& dialog) {
        auto& properties = dynamic_cast<TfrmRVItemProp&>(dialog);
        QTabBar* tabs = properties.pc->tabBar();
        Click(tabs, tabs->tabRect(properties.pc->indexOf(properties.tsCells)).center());
        properties.cmbCellColor->SetChosenColor(qv::clYellow);
        Click(properties.btnOk);
    });
    ChooseInContextMenu(window.framePublic->rvActionTableProperties1);
    const auto colours = [&] {
        std::string out;
        for (int c = 0; c < 2; ++c)
            out += table->GetCell(1, c)->Color == qv::clYellow ? "yellow " : "none ";
        return out;
    };
    ASSERT_EQ(colours(), "none yellow ");
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(colours(), "none none ");
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(table->RowCount(), 2);
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(table->RowCount(), 3);
    Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(colours(), "none yellow ");
}

// The colour boxes of the dialogs: a click opens the palette over the modal dialog, a click on a
// colour there picks it and closes the palette, and OK applies it.
TEST_F(UserPublication, TheColourPalettesOfTheDialogsTakeTheMouse)
{
    const auto pickYellow = [](TRVColorCombo& box) {
        Click(&box);
        QPointer<TfrmColor> palette = box.PaletteForm();
        ASSERT_TRUE(palette && palette->isVisible()) << "a click on the box opens no palette";
        TRVPaletteButton* yellow = nullptr;
        for (TRVPaletteButton* button : palette->findChildren<TRVPaletteButton*>())
            if (button->Color == qv::clYellow)
                yellow = button;
        ASSERT_NE(yellow, nullptr);
        // Through the window system, as a mouse clicks: a window that a modal dialog blocks
        // never sees the click.
        QTest::mouseClick(palette->windowHandle(), Qt::LeftButton, Qt::NoModifier,
            yellow->mapTo(palette, yellow->rect().center()));
        Settle();
        EXPECT_TRUE(!palette || !palette->isVisible()) << "the palette stays open after a click on a colour";
        EXPECT_EQ(box.ChosenColor(), qv::clYellow);
    };
    OpenPublication();
    InsertTable(1, 1);
    Type("Cell");
    WhenModal([&](QWidget& dialog) {
        auto& properties = dynamic_cast<TfrmRVItemProp&>(dialog);
        QTabBar* tabs = properties.pc->tabBar();
        Click(tabs, tabs->tabRect(properties.pc->indexOf(properties.tsCells)).center());
        pickYellow(*properties.cmbCellColor);
        Click(properties.btnOk);
    });
    ChooseInContextMenu(window.framePublic->rvActionTableProperties1);
    TRVTableItemInfo* table = TableAt(0);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetCell(0, 0)->Color, qv::clYellow);

    // The font dialog's colour, for the word selected in the cell.
    Press(Qt::Key_Home, Qt::ShiftModifier);
    WhenModal([&](QWidget& dialog) {
        auto& font = dynamic_cast<TfrmRVFont&>(dialog);
        pickYellow(*font.cmbColor);
        Click(font.btnOk);
    });
    ChooseInContextMenu(window.framePublic->rvActionFontEx1);
    TCustomZozaRizaEdit* cell = Editor().InplaceEditEditor();
    ASSERT_NE(cell, nullptr);
    const int styleNo = cell->GetCurTextStyleNo();
    EXPECT_EQ(window.framePublic->RVStyle1->TextStyles()[styleNo].Color, qv::clYellow);
}

TEST_F(UserPublication, AnOpenedDocumentIsOnTheScreenAtOnce)
{
    OpenPublication();
    for (const char* line : {"First line of the text", "Second line", "Third line"}) {
        Type(line);
        Press(Qt::Key_Return);
    }
    const QString path = PathOf("shown.rvf");
    dialogs.ChooseNextFile(path.toStdString(), 1);
    ClickToolButtonOf(window.framePublic->rvActionSaveAs1);
    ASSERT_TRUE(QFile::exists(path));
    ClickToolButtonOf(window.framePublic->rvActionNew1);
    const QImage cleared = PublicationOnScreen();
    EXPECT_EQ(cleared, PublicationRepainted()) << "the old text stays on the screen";

    dialogs.ChooseNextFile(path.toStdString(), 1);
    ClickToolButtonOf(window.framePublic->rvActionOpen1);
    const QImage shown = PublicationOnScreen();
    EXPECT_GT(InkPixels(shown), 300) << "the opened text is not on the screen";
    EXPECT_EQ(shown, PublicationRepainted());
}

// A long document opened over one paged far down, and a new one: each shows from its start,
// where the caret is.
TEST_F(UserPublication, OpenedAndNewDocumentsShowFromTheirStartWhereTheCaretIs)
{
    const auto writeLong = [this](const char* name, const char* word) {
        QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
        for (int i = 0; i < 200; ++i)
            rtf += QByteArray(word) + " " + QByteArray::number(i) + "\\par ";
        WriteFile(PathOf(name), rtf + "}");
        return PathOf(name).toStdString();
    };
    const std::string first = writeLong("first.rtf", "First");
    const std::string second = writeLong("second.rtf", "Second");
    OpenPublication();
    QScrollBar& bar = *Editor().verticalScrollBar();
    const auto showsItsStart = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(bar.value(), 0);
        EXPECT_EQ(Editor().VPos(), 0);
        EXPECT_EQ(Editor().GetCurItemNo(), 0);
        EXPECT_EQ(Editor().GetOffsetInCurItem(), Editor().RVData().GetOffsBeforeItem(0));
        // The caret stands on the first line, in the view.
        const qv::TRect& caret = qv::Caret::Current().Rect;
        EXPECT_GE(caret.Top, 0);
        EXPECT_LE(caret.Top, Editor().TopMargin + 2);
    };
    const auto pageDown = [&] {
        for (int i = 0; i < 6; ++i)
            Press(Qt::Key_PageDown);
        ASSERT_GT(bar.value(), 0);
    };
    dialogs.ChooseNextFile(first, OpenEntryOf(ffiRTF));
    ClickToolButtonOf(window.framePublic->rvActionOpen1);
    showsItsStart("the first document opened");
    pageDown();
    dialogs.ChooseNextFile(second, OpenEntryOf(ffiRTF));
    ClickToolButtonOf(window.framePublic->rvActionOpen1);
    ASSERT_EQ(Text().substr(0, 8), "Second 0");
    showsItsStart("the second document opened over the first one paged down");
    pageDown();
    ClickToolButtonOf(window.framePublic->rvActionNew1);
    showsItsStart("a new document");
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

// A publication that ends with the data table of a long series: Ctrl+End shows the caret after
// the table's last row.
TEST_F(UserPublication, CtrlEndShowsTheCaretAfterADataTableThatEndsThePublication)
{
    TzorGraph* graph = window.GraphFrame->Panels().front()->Graph();
    graph->AddSerie("p");
    for (int i = 0; i < 500; ++i)
        graph->AddPoint(0, i, i % 17);
    OpenPublication();
    Type(QString::fromUtf8("Průběh modelu"));
    Press(Qt::Key_Return);
    Click(window.framePublic->btnInsertTable);
    ASSERT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
    Press(Qt::Key_Home, Qt::ControlModifier);
    ASSERT_EQ(Editor().VPos(), 0);

    Press(Qt::Key_End, Qt::ControlModifier);
    const int tableNo = Editor().GetItemCount() - 1;
    auto* table = dynamic_cast<TRVTableItemInfo*>(Editor().GetItem(tableNo));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(Editor().GetCurItemNo(), tableNo);
    // The table's bottom, and the caret's, in the window.
    int left = 0, top = 0;
    Editor().GetItemCoords(tableNo, left, top);
    const int tableBottom = top + table->GetHeight(nullptr) - Editor().VPos() * Editor().GetVSmallStep();
    const int viewHeight = PublicationViewport()->height();
    EXPECT_GT(tableBottom, 0);
    EXPECT_LE(tableBottom, viewHeight);
    const qv::Caret::State& caret = qv::Caret::Current();
    EXPECT_TRUE(caret.Visible());
    EXPECT_GT(caret.Rect.Bottom, 0);
    EXPECT_LE(caret.Rect.Bottom, viewHeight);
    // What is typed there stands in view too, without a jump.
    const int vpos = Editor().VPos();
    Press(Qt::Key_Return);
    Type("Konec");
    EXPECT_LE(std::abs(Editor().VPos() - vpos) * Editor().GetVSmallStep(), viewHeight / 4);
}

// Text files read with the automatic detection of Open and Insert File: UTF-8 as UTF-8 (as
// Linux editors write it, without a byte-order mark), Windows-1250 and the 8-bit entry as 8-bit
// text of the code page.
TEST_F(UserPublication, AutodetectReadsAUtf8TextFileAsUtf8)
{
    const QString czech = QString::fromUtf8("Žluťoučký kůň úpěl ďábelské ódy");
    const QString world = QString::fromUtf8("مرحبا بالعالم، שלום עולם, नमस्ते दुनिया");
    WriteFile(PathOf("utf8.txt"), (czech + "\n" + world).toUtf8());
    WriteFile(PathOf("saved.txt"), (czech + "\n" + world).toUtf8());
    WriteFile(PathOf("bom.txt"), "\xEF\xBB\xBF" + czech.toUtf8());
    WriteFile(PathOf("cp1250.txt"), QByteArray::fromStdString(qv::QStringToAnsi(czech)));
    // Windows-1250 text whose high bytes happen to form one valid UTF-8 pair and one that
    // does not: the whole file decides.
    WriteFile(PathOf("mixed.txt"), QByteArray("\xC3\xA1 a \xE8" "d"));
    const std::string utf8Read = czech.toStdString() + "\r" + world.toStdString();
    struct Case {
        const char* file;
        TrvFileImportFilter entry;
        std::string text;
    };
    const Case cases[] = {
        {"utf8.txt", ffiTextAuto, utf8Read},
        {"bom.txt", ffiTextAuto, czech.toStdString()},
        {"cp1250.txt", ffiTextAuto, czech.toStdString()},
        {"mixed.txt", ffiTextAuto, QString::fromUtf8("Ăˇ a čd").toStdString()},
        {"utf8.txt", ffiTextANSI, qv::AnsiToQString(czech.toUtf8().toStdString()).toStdString()},
    };
    OpenPublication();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(int(c.entry)));
        dialogs.ChooseNextFile(PathOf(c.file).toStdString(), OpenEntryOf(c.entry));
        ClickToolButtonOf(window.framePublic->rvActionOpen1);
        ASSERT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
        const std::string text = Text();
        EXPECT_EQ(c.entry == ffiTextANSI ? text.substr(0, c.text.size()) : text, c.text);
    }

    // Saved again, the UTF-8 file keeps every character: as UTF-16 text.
    dialogs.ChooseNextFile(PathOf("saved.txt").toStdString(), OpenEntryOf(ffiTextAuto));
    ClickToolButtonOf(window.framePublic->rvActionOpen1);
    Type("!");
    dialogs.AnswerNext(qv::mrYes); // plain text keeps no formatting
    ClickToolButtonOf(window.framePublic->rvActionSave1);
    EXPECT_TRUE(dialogs.AllAnswersUsed());
    EXPECT_EQ(ReadFile(PathOf("saved.txt")), QByteArray("\xFF\xFE")
            + QByteArray(reinterpret_cast<const char*>(("!" + czech + "\r\n" + world).utf16()), 2 * (czech.size() + world.size() + 3)));

    // Inserted into a document, likewise at the caret.
    ClickToolButtonOf(window.framePublic->rvActionNew1);
    Type("Text: ");
    TrvActionInsertFile& insert = *window.framePublic->rvActionInsertFile1;
    std::vector<int> entries;
    BuildImportFilter(insert.Filter, entries, insert.CustomFilter, nullptr);
    const int autoEntry = int(std::find(entries.begin(), entries.end(), int(ffiTextAuto)) - entries.begin()) + 1;
    dialogs.ChooseNextFile(PathOf("utf8.txt").toStdString(), autoEntry);
    const size_t boxes = dialogs.Boxes().size();
    insert.trigger();
    Settle();
    EXPECT_EQ(dialogs.Boxes().size(), boxes) << dialogs.Boxes().back().text;
    EXPECT_EQ(Text(), "Text: " + utf8Read);
}

// A publication or an RTF file chosen under a text entry of the Open dialog (the entry it
// remembers from the last time), or a publication under the RTF entry, is read as what it is,
// and saved again so.
TEST_F(UserPublication, ADocumentOpenedUnderATextEntryIsReadAndSavedAsItsOwnFormat)
{
    TframePublic& frame = *window.framePublic;
    OpenPublication();
    ClickToolButtonOf(frame.rvActionFontBold1);
    Type(QString::fromUtf8("Tučně"));
    ClickToolButtonOf(frame.rvActionFontBold1);
    Type(QString::fromUtf8(" a obyčejně"));
    const std::string typed = QString::fromUtf8("Tučně a obyčejně").toStdString();
    // Which of the document's text items are bold, in their order, with their 8-bit text.
    const auto looks = [this] {
        std::vector<std::pair<std::string, bool>> items;
        TCustomRVData& data = Editor().RVData();
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (data.GetItem(i)->IsText())
                items.emplace_back(data.GetItemTextA(i), (data.GetRVStyle()->TextStyles()[data.GetItemStyle(i)].Style & qv::fsBold) != 0);
        return items;
    };
    const auto formatted = [](const std::string& start) {
        return std::vector<std::pair<std::string, bool>> {{start + "Tu\xE8n\xEC", true}, {" a oby\xE8" "ejn\xEC", false}};
    };
    ASSERT_EQ(looks(), formatted(""));

    struct Format {
        const char* file;
        TrvFileExportFilter saved;
        TrvFileImportFilter own;
        const char* start;
        std::vector<TrvFileImportFilter> entries; // those it is opened under
    };
    const Format formats[] = {{"x.rvf", ffeRVF, ffiRVF, "-8 1 ", {ffiTextAuto, ffiTextANSI, ffiTextUnicode, ffiRTF}},
        {"x.rtf", ffeRTF, ffiRTF, "{\\rtf1", {ffiTextAuto, ffiTextANSI, ffiTextUnicode}}};
    for (const Format& format : formats) {
        dialogs.ChooseNextFile(PathOf(format.file).toStdString(), EntryOf(frame.rvActionSaveAs1->Filter, format.saved));
        if (format.saved == ffeRTF)
            dialogs.AnswerNext(qv::mrYes);
        ClickToolButtonOf(frame.rvActionSaveAs1);
    }
    ASSERT_TRUE(dialogs.AllAnswersUsed());
    for (const Format& format : formats) {
        const QString path = PathOf(format.file);
        const std::string original = FileText(path);
        ASSERT_EQ(original.rfind(format.start, 0), 0u) << original.substr(0, 40);
        for (TrvFileImportFilter entry : format.entries) {
            SCOPED_TRACE(std::string(format.file) + " opened under entry " + std::to_string(int(entry)));
            WriteFile(path, QByteArray::fromStdString(original));
            const size_t boxes = dialogs.Boxes().size();
            dialogs.ChooseNextFile(path.toStdString(), OpenEntryOf(entry));
            ClickToolButtonOf(frame.rvActionOpen1);
            EXPECT_EQ(dialogs.Boxes().size(), boxes) << dialogs.Boxes().back().text;
            EXPECT_EQ(Text(), typed);
            EXPECT_EQ(looks(), formatted(""));

            // Saved, after the usual question for RTF: the file keeps its format and the
            // whole document with what was typed.
            Click(PublicationViewport(), QPoint(20, 10));
            Press(Qt::Key_Home, Qt::ControlModifier);
            Type("!");
            if (format.saved == ffeRTF)
                dialogs.AnswerNext(qv::mrYes);
            ClickToolButtonOf(frame.rvActionSave1);
            EXPECT_TRUE(dialogs.AllAnswersUsed());
            const std::string saved = FileText(path);
            EXPECT_EQ(saved.rfind(format.start, 0), 0u) << saved.substr(0, 40);
            dialogs.ChooseNextFile(path.toStdString(), OpenEntryOf(format.own));
            ClickToolButtonOf(frame.rvActionOpen1);
            EXPECT_EQ(looks(), formatted("!"));
        }
    }

    // Inserted under a text entry into a new document, likewise: the formatted text, not the
    // file's bytes.
    TrvActionInsertFile& insert = *frame.rvActionInsertFile1;
    std::vector<int> entries;
    BuildImportFilter(insert.Filter, entries, insert.CustomFilter, nullptr);
    for (const Format& format : formats) {
        SCOPED_TRACE(format.file);
        if (Editor().Modified)
            dialogs.AnswerNext(qv::mrNo);
        ClickToolButtonOf(frame.rvActionNew1);
        const size_t boxes = dialogs.Boxes().size();
        const auto autoEntry = std::find(entries.begin(), entries.end(), int(ffiTextAuto));
        dialogs.ChooseNextFile(PathOf(format.file).toStdString(), int(autoEntry - entries.begin()) + 1);
        insert.trigger();
        Settle();
        EXPECT_EQ(dialogs.Boxes().size(), boxes) << dialogs.Boxes().back().text;
        EXPECT_EQ(looks(), formatted("!"));
    }
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

TEST_F(UserPublication, AHorizontalScrollBarShowsOnlyWhenTheDocumentIsWiderThanTheWindow)
{
    // The program's own window size: the text's fixed width of 784 pixels and the margins are
    // wider than the document area there, before the publication is first shown.
    window.resize(800, 601);
    Settle();
    OpenPublication();
    const QString path = PathOf("short.rtf");
    WriteFile(path, "{\\rtf1\\ansi Kr\\'e1tk\\'fd text\\par}");
    constexpr int kOpenRtf = 2;
    const QScrollBar& bar = *Editor().horizontalScrollBar();
    const auto check = [&](const char* when, bool wider) {
        SCOPED_TRACE(when);
        Settle();
        const int beyond = Editor().GetDocumentWidth() - PublicationViewport()->width();
        EXPECT_EQ(beyond > 0, wider) << "document " << Editor().GetDocumentWidth() << ", window " << PublicationViewport()->width();
        EXPECT_EQ(bar.isVisible(), wider);
        EXPECT_EQ(bar.maximum(), std::max(beyond, 0));
        EXPECT_EQ(Editor().HPos(), 0);
    };
    const auto startNewAndOpen = [&](bool wider) {
        check("shown", wider);
        ClickToolButtonOf(window.framePublic->rvActionNew1);
        check("after New", wider);
        dialogs.ChooseNextFile(path.toStdString(), kOpenRtf);
        ClickToolButtonOf(window.framePublic->rvActionOpen1);
        check("after Open", wider);
    };
    startNewAndOpen(true);
    // A window that holds the text and its margins shows no bar.
    window.resize(1000, 760);
    startNewAndOpen(false);
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

TEST_F(UserPublication, AFailedOpenKeepsTheDocumentAndNamesTheFile)
{
    OpenPublication();
    Type("Dobry den");
    const QString good = PathOf("good.rvf");
    dialogs.ChooseNextFile(good.toStdString(), 1);
    ClickToolButtonOf(window.framePublic->rvActionSaveAs1);
    Type("!");
    const QString bad = PathOf("bad.rtf");
    const QByteArray rtf = "{\\rtf1\\ansi Jiny text\\par}";
    WriteFile(bad, rtf);

    // Opened with the default filter of the editor's own format, the RTF file cannot be read.
    dialogs.AnswerNext(qv::mrNo); // do not save the changes first
    dialogs.ChooseNextFile(bad.toStdString());
    ClickToolButtonOf(window.framePublic->rvActionOpen1);
    ASSERT_FALSE(dialogs.Boxes().empty());
    EXPECT_EQ(dialogs.Boxes().back().type, qv::MsgDlgType::Error);
    EXPECT_NE(dialogs.Boxes().back().text.find(bad.toStdString()), std::string::npos) << dialogs.Boxes().back().text;

    // The document is there, on the screen, with its undo, its name and its changes.
    EXPECT_EQ(Text(), "Dobry den!");
    const QImage shown = PublicationOnScreen();
    EXPECT_GT(InkPixels(shown), 100);
    EXPECT_EQ(shown, PublicationRepainted());
    dialogs.AnswerNext(qv::mrCancel);
    ClickToolButtonOf(window.framePublic->rvActionNew1);
    EXPECT_EQ(dialogs.Boxes().back().text, "Uložit provedené změny do good.rvf?") << dialogs.Boxes().back().text;
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), "Dobry den");
    Type("?");
    // Save writes the document's own file without asking; the unreadable file stays as it was.
    const size_t requests = dialogs.FileRequests().size();
    ClickToolButtonOf(window.framePublic->rvActionSave1);
    EXPECT_EQ(dialogs.FileRequests().size(), requests);
    EXPECT_EQ(ReadFile(bad), rtf);
    EXPECT_TRUE(ReadFile(good).contains("Dobry den?"));
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

TEST_F(UserPublication, AShortClickOnASelectionPlacesTheCaretAndOnlyAMoveDrags)
{
    qv::ScriptedDragRunner drags;
    qv::ScopedDragRunner useDrags {drags};
    OpenPublication();
    Type("jedna dva tri");
    Press(Qt::Key_Home, Qt::ShiftModifier);
    ASSERT_TRUE(Editor().SelectionExists());
    // A tap on the selected text, past its first word.
    const QPoint between(5 + 55, 12);
    Click(PublicationViewport(), between);
    EXPECT_EQ(drags.Runs, 0) << "a click started a drag";
    EXPECT_FALSE(Editor().SelectionExists());
    Type("X");
    const std::string text = Text();
    EXPECT_EQ(text.size(), std::string("jedna dva tri").size() + 1) << text;
    EXPECT_NE(text.find('X'), std::string::npos);
    EXPECT_NE(text.find('X'), text.size() - 1) << "typing did not start at the click: " << text;

    // A press on the selection that moves on with the button held drags it.
    Press(Qt::Key_Home);
    Press(Qt::Key_End, Qt::ShiftModifier);
    ASSERT_TRUE(Editor().SelectionExists());
    const QPoint inside(5 + 30, 12);
    QTest::mousePress(PublicationViewport(), Qt::LeftButton, {}, inside);
    QTest::mouseMove(PublicationViewport(), inside + QPoint(QApplication::startDragDistance() + 5, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(drags.Runs, 1);
    QTest::mouseRelease(PublicationViewport(), Qt::LeftButton, {}, inside);
}

TEST_F(UserPublication, ShiftTabAtTheEndOfAListItemSelectsNothing)
{
    OpenPublication();
    Type(QString::fromUtf8("Úvod: žluťoučký kůň"));
    Press(Qt::Key_Return);
    ClickToolButtonOf(window.framePublic->rvActionParaBullets1);
    Type(QString::fromUtf8("Здравствуйте"));
    Press(Qt::Key_Return);
    Type(QString::fromUtf8("Γειά σας, 你好"));
    const std::string typed = Text();
    const QImage before = PublicationOnScreen();

    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(Editor().SelectionExists());
    // Nothing on the screen is highlighted: the selection colour is a dark blue, which neither
    // the text nor the bullets have.
    const auto highlighted = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                count += qBlue(pixel) > qRed(pixel) + 40 && qBlue(pixel) > qGreen(pixel) + 40;
            }
        return count;
    };
    ASSERT_EQ(highlighted(before), 0);
    EXPECT_EQ(highlighted(PublicationOnScreen()), 0);
    // The next character is typed at the caret and takes nothing with it.
    Type("!");
    EXPECT_EQ(Text(), typed + "!");
}

TEST_F(UserPublication, ChoosingTheListAParagraphHasLeavesTheUndoListAlone)
{
    // A numbered list whose second item stands in a table cell: its number is laid out anew with
    // the whole document after every change of the list.
    const QString path = PathOf("list.rtf");
    WriteFile(path,
        "{\\rtf1{\\fonttbl{\\f0 Arial;}}"
        "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1"
        "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid7}}"
        "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
        "\\pard\\ls1\\li720\\fi-360 jedna\\par"
        "\\trowd\\cellx3000\\pard\\intbl\\ls1\\li720\\fi-360 dva\\cell\\row"
        "\\pard konec\\par}");
    OpenPublication();
    dialogs.ChooseNextFile(path.toStdString(), OpenEntryOf(ffiRTF));
    ClickToolButtonOf(window.framePublic->rvActionOpen1);
    const std::string loaded = Text();
    ASSERT_NE(loaded.find("jedna"), std::string::npos) << loaded;
    // The first paragraph's own list chosen again: no message, the same text, and the undo list
    // as it was, its last action without a further step.
    const auto chooseItsListAgain = [&] {
        const TRVUndoList& undo = *Editor().EditData().FUndoList;
        const std::string text = Text();
        const int actions = undo.Count();
        const size_t records = undo.Last() ? undo.Last()->Records.size() : 0;
        const size_t boxes = dialogs.Boxes().size();
        ConfirmListInGallery();
        EXPECT_EQ(dialogs.Boxes().size(), boxes) << dialogs.Boxes().back().text;
        EXPECT_EQ(Text(), text);
        EXPECT_EQ(undo.Count(), actions);
        EXPECT_EQ(undo.Last() ? undo.Last()->Records.size() : 0, records);
    };
    {
        SCOPED_TRACE("in the document just opened");
        chooseItsListAgain();
        EXPECT_EQ(Editor().CanUndo(), rvukNone);
    }
    Type("X");
    {
        SCOPED_TRACE("after typing in the list");
        chooseItsListAgain();
    }
    Press(Qt::Key_Return);
    {
        SCOPED_TRACE("after a new item of the list");
        chooseItsListAgain();
    }
    // Undo takes back the new item and the typing, to the document as it was opened.
    for (int presses = 0; Editor().CanUndo() != rvukNone && presses < 10; ++presses)
        Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Editor().CanUndo(), rvukNone);
    EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().back().text;
    EXPECT_EQ(Text(), loaded);
}

// A file whose second paragraph starts a new page; the first one made a bulleted item with the
// tool bar. Shift+Down from the start of the item and Delete join the two paragraphs; Ctrl+Z
// gives the page break back with them, so that the document saves as it did before the edit.
TEST_F(UserPublication, UndoOfAJoinGivesThePageBreakBack)
{
    const QString path = PathOf("pages.rtf");
    WriteFile(path, "{\\rtf1 Word\\par\\page paragraph}");
    OpenPublication();
    dialogs.ChooseNextFile(path.toStdString(), OpenEntryOf(ffiRTF));
    ClickToolButtonOf(window.framePublic->rvActionOpen1);
    ASSERT_EQ(Text(), "Word\rparagraph");
    Press(Qt::Key_Home, Qt::ControlModifier);
    ClickToolButtonOf(window.framePublic->rvActionParaBullets1);
    Press(Qt::Key_Home, Qt::ControlModifier);
    const auto saveAs = [&](const char* name) {
        dialogs.ChooseNextFile(PathOf(name).toStdString(), EntryOf(window.framePublic->rvActionSaveAs1->Filter, ffeRVF));
        ClickToolButtonOf(window.framePublic->rvActionSaveAs1);
        return ReadFile(PathOf(name));
    };
    const QByteArray before = saveAs("before.rvf");
    ASSERT_FALSE(before.isEmpty());

    Press(Qt::Key_Down, Qt::ShiftModifier);
    Press(Qt::Key_Delete);
    const std::string joined = Text();
    ASSERT_EQ(joined.find("Word"), std::string::npos) << joined;
    ASSERT_EQ(joined.find('\r'), std::string::npos) << joined;
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(saveAs("undone.rvf"), before);
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

// An error raised while the editor carries out a key or a mouse command (here by the handlers
// that an application may hang on every change, before it or after it, and on a double click) is
// shown in the error box as the program's other errors are; the document, its undo and redo and
// its modified flag stay as they were (what the command did before it failed is taken back), and
// the editor takes the next keys. An Undo that fails so is taken back too, and takes nothing
// else back.
TEST_F(UserPublication, AnErrorInAKeyOrMouseCommandIsShownAndKeepsTheDocument)
{
    OpenPublication();
    Type(QString::fromUtf8("alfa beta שלום"));
    Press(Qt::Key_Left);
    const std::string typed = Text();
    const TRVUndoKind undoBefore = Editor().CanUndo();
    const std::function<void()> commands[] = {
        [] { Type("x"); },
        [] { Type(QString::fromUtf8("ש")); },
        [] { Press(Qt::Key_Return); },
        [] { Press(Qt::Key_Backspace); },
        [] { Press(Qt::Key_Delete, Qt::ControlModifier); },
        [] { Press(Qt::Key_Left, Qt::ShiftModifier); Press(Qt::Key_Delete); },
    };
    const auto fails = [] { throw qv::Exception("\xC3\x9Aprava selhala"); };
    std::size_t shown = 0;
    for (const bool afterTheChange : {false, true}) {
        Editor().Modified = false;
        if (afterTheChange)
            Editor().OnChange = [&](TCustomZozaRizaEdit&) { fails(); };
        else
            Editor().OnChanging = [&](TCustomZozaRizaEdit&, bool&) { fails(); };
        for (const auto& command : commands) {
            SCOPED_TRACE(testing::Message() << (afterTheChange ? "after" : "before") << " the change, command " << shown);
            command();
            ASSERT_EQ(dialogs.Boxes().size(), ++shown);
            EXPECT_EQ(dialogs.Boxes().back().type, qv::MsgDlgType::Error);
            EXPECT_EQ(dialogs.Boxes().back().text, "\xC3\x9Aprava selhala");
            EXPECT_EQ(Text(), typed);
            EXPECT_EQ(Editor().CanUndo(), undoBefore);
            EXPECT_EQ(Editor().CanRedo(), rvukNone);
            EXPECT_FALSE(Editor().Modified);
            EXPECT_TRUE(InPublication(Focus()));
        }
        Editor().OnChanging = nullptr;
        Editor().OnChange = nullptr;
    }

    // Ctrl+Z whose change handler fails had undone the step before it failed: it is taken back
    // as every failed command is, the step done again and still to undo, nothing to redo.
    Press(Qt::Key_Return);
    const std::string entered = Text();
    const TRVUndoKind enterStep = Editor().CanUndo();
    Editor().OnChange = [&](TCustomZozaRizaEdit&) { fails(); };
    Press(Qt::Key_Z, Qt::ControlModifier);
    Editor().OnChange = nullptr;
    ASSERT_EQ(dialogs.Boxes().size(), ++shown);
    EXPECT_EQ(Text(), entered);
    EXPECT_EQ(Editor().CanUndo(), enterStep);
    EXPECT_EQ(Editor().CanRedo(), rvukNone);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(), typed);
    EXPECT_EQ(Editor().CanUndo(), undoBefore);

    // With room for one step only, the failed command's own step pushes the step before it off
    // the list: what it did is taken back all the same.
    const int limit = Editor().GetUndoLimit();
    Editor().SetUndoLimit(1);
    Editor().Modified = false;
    Editor().OnChange = [&](TCustomZozaRizaEdit&) { fails(); };
    Type("y");
    Editor().OnChange = nullptr;
    Editor().SetUndoLimit(limit);
    ASSERT_EQ(dialogs.Boxes().size(), ++shown);
    EXPECT_EQ(Text(), typed);
    EXPECT_FALSE(Editor().Modified);

    Editor().OnDblClick = [](TCustomZozaRiza&) { throw qv::Exception("Poklep selhal"); };
    QTest::mouseDClick(PublicationViewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    Settle();
    ASSERT_EQ(dialogs.Boxes().size(), ++shown);
    EXPECT_EQ(dialogs.Boxes().back().text, "Poklep selhal");
    Editor().OnDblClick = nullptr;

    Press(Qt::Key_End, Qt::ControlModifier);
    Type("x");
    EXPECT_EQ(Text(), typed + "x");
    EXPECT_EQ(dialogs.Boxes().size(), shown);
}

} // namespace
