#include "app/unitPublic.h"

#include "app/unitFrameGraph.h"
#include "app/unitGraphSize.h"
#include "app/unitModel.h"
#include "app/zorGraph.h"
#include "platform/Bitmap.h"
#include "platform/Dialogs.h"
#include "platform/DialogsTestDouble.h"
#include "platform/Messages.h"
#include "platform/QtConvert.h"
#include "platform/Rtl.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/layout/PtblRV.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVFontCombos.h"
#include "richtext/ui/RulerControl.h"
#include "richtext/ui/ZozaRizaActions.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

QString Czech(int id)
{
    return qv::ToQString(MessageTextToUnicode(MessageText(static_cast<TRVAMessageID>(id))));
}

// The picture size window without its modal loop: it counts its showings.
class SizeWindow : public TformGraphSize {
public:
    int ShowModal() override
    {
        ++shown;
        return 1;
    }
    int shown = 0;
};

// A frame on a graph workspace of its own, with scripted dialogs and counted beeps.
struct PublicFrame : testing::Test {
    PublicFrame()
    {
        frame.Graphs = &graphs;
        frame.resize(900, 600);
        // The editor formats only once its window exists.
        frame.show();
        frame.rvePublic->Format();
    }

    TzorGraph* AddGraph(const std::string& title)
    {
        TzorGraph* graph = graphs.AddGraph(1);
        graph->SetnazevGrafu(title);
        return graph;
    }

    // The items of the editor's document of that style number.
    std::vector<TCustomRVItemInfo*> ItemsOfStyle(int styleNo)
    {
        std::vector<TCustomRVItemInfo*> items;
        TCustomZozaRizaEdit& editor = *frame.rvePublic;
        for (int i = 0; i < editor.GetItemCount(); ++i)
            if (editor.GetItem(i)->StyleNo == styleNo)
                items.push_back(editor.GetItem(i));
        return items;
    }

    static std::string CellText(TRVTableItemInfo& table, int row, int column)
    {
        TRVTableCellData* cell = table.GetCell(row, column);
        std::string text;
        for (int i = 0; i < cell->GetItemCount(); ++i)
            text += cell->GetItemTextA(i);
        return text;
    }

    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider provider {dialogs};
    int beeps = 0;
    qv::ScopedBeep countBeeps {[this] { ++beeps; }};
    SizeWindow size;
    TframeGraph graphs;
    TframePublic frame;
};

}

TEST_F(PublicFrame, ConstructionInCzech)
{
    EXPECT_EQ(ActiveLanguageName(), "Czech");
    EXPECT_EQ(frame.FontCharset, ActiveLanguageCharset());
    for (const char* name : {"CoolBar1", "ToolBarMain", "ToolBarCellBorders", "ToolBarTable", "ToolBarFormatting",
             "ToolBarFont", "cmbFont", "cmbFontSize", "cbGraph", "btnInsertTable", "btnInsertGraph", "RVRuler1",
             "rvePublic", "RVAControlPanel1", "ColorDialog1", "RVActionList1", "MainMenu1"})
        EXPECT_NE(frame.findChild<QObject*>(name), nullptr) << name;
    EXPECT_EQ(frame.btnInsertTable->toolTip(), QString::fromUtf8("Vložit tabulku dat do textu"));
    EXPECT_EQ(frame.btnInsertGraph->toolTip(), QString::fromUtf8("Vložit graf do textu"));

    // Menu captions from the Czech table; the menu is built but never shown.
    const std::pair<QMenu*, int> menus[] = {{frame.mitFile, 1}, {frame.mitEdit, 2}, {frame.mitFont, 4},
        {frame.mitPara, 5}, {frame.mitFormat, 3}, {frame.mitInsert, 6}, {frame.mitTable, 7}, {frame.mitFontSize, 13},
        {frame.mitFontStyle, 14}, {frame.mitTableSelect, 15}, {frame.mitTableCellBorders, 17},
        {frame.mitTableCellAlign, 16}};
    for (const auto& [menu, id] : menus) {
        EXPECT_FALSE(Czech(id).isEmpty());
        EXPECT_EQ(menu->title(), Czech(id)) << id;
    }
    EXPECT_FALSE(frame.MainMenu1->isVisibleTo(&frame));
    // The actions took their Czech captions.
    EXPECT_EQ(frame.rvActionParaBullets1->text(), Czech(frame.rvActionParaBullets1->MessageID));

    // Stored values of the ruler, the editor, the style sheet, printing and the panel.
    EXPECT_EQ(frame.RVRuler1->height(), 23);
    TCustomRuler& ruler = frame.RVRuler1->Ruler();
    EXPECT_TRUE(ruler.Flat());
    EXPECT_DOUBLE_EQ(ruler.LeftMargin(), 0.1322916666666667);
    EXPECT_DOUBLE_EQ(ruler.RightMargin(), 0.1322916666666667);
    EXPECT_DOUBLE_EQ(ruler.DefaultTabWidth(), 1.27);
    EXPECT_EQ(ruler.TableEditor().TablePosition(), tpAbsolute);
    EXPECT_EQ(frame.rvePublic->MinTextWidth, 784);
    EXPECT_EQ(frame.rvePublic->MaxTextWidth, 784);
    EXPECT_EQ(frame.RVStyle1->TextStyles().Count(), 1);
    EXPECT_EQ(frame.RVStyle1->TextStyles()[0].StyleName(), "Normal");
    EXPECT_EQ(frame.RVStyle1->TextStyles()[0].FontName, "Arial");
    EXPECT_EQ(frame.RVStyle1->ParaStyles()[0].StyleName(), "Left");
    EXPECT_EQ(frame.RVStyle1->HoverColor, qv::clRed);
    EXPECT_EQ(frame.RVStyle1->CheckpointColor, qv::clLime);
    EXPECT_EQ(frame.RVPrint1->GetLeftMarginMM(), 20);
    EXPECT_EQ(frame.RVPrint1->GetBottomMarginMM(), 20);
    EXPECT_TRUE(frame.RVPrint1->ClipMargins);
    EXPECT_EQ(RVA_DialogFontName, "Tahoma");
    EXPECT_EQ(RVA_TableGridStyle, qv::psSolid);
    EXPECT_EQ(RVA_DefaultFileName, "Untitled.rvf");
    EXPECT_EQ(RVA_DefaultFileFormat, ffeCustom);
    EXPECT_EQ(RVA_DefaultCustomFilterIndex, 2);
    EXPECT_EQ(frame.ColorDialog1->CustomColors[0], qv::clWhite);
    EXPECT_EQ(frame.ColorDialog1->CustomColors[14], qv::TColor(0x282828));
    EXPECT_EQ(frame.ColorDialog1->CustomColors[15], qv::clBlack);
}

TEST_F(PublicFrame, FontBoxesFollowTheCaretWithoutApplyingAnything)
{
    TRVStyle& styles = *frame.RVStyle1;
    TFontInfo& big = styles.TextStyles().Add();
    big.FontName = "Courier New";
    big.Size = 14;
    frame.rvePublic->AddText("plain", 0, 0);
    frame.rvePublic->AddText("big", 1, 0);
    frame.rvePublic->Format();
    const int stylesBefore = styles.TextStyles().Count();

    frame.rvePublic->SetCurTextStyleNo(1);
    EXPECT_EQ(frame.cmbFont->currentText(), "Courier New");
    EXPECT_EQ(frame.cmbFontSize->currentText(), "14");
    EXPECT_EQ(frame.cmbFontSize->FontName(), "Courier New");
    EXPECT_FALSE(frame.UpdatingFontBoxes());
    // The update applied nothing: no new style, no undo step, no beep.
    EXPECT_EQ(styles.TextStyles().Count(), stylesBefore);
    EXPECT_EQ(frame.rvePublic->CanUndo(), rvukNone);
    EXPECT_EQ(beeps, 0);
}

TEST_F(PublicFrame, FontBoxesBeepAtWhatTheyCannotApply)
{
    frame.rvePublic->AddText("text", 0, 0);
    frame.rvePublic->Format();
    frame.rvePublic->SelectAll();
    const int stylesBefore = frame.RVStyle1->TextStyles().Count();

    struct Case {
        QComboBox* box;
        const char* text;
    };
    const Case cases[] = {{frame.cmbFont, "No Such Face Anywhere"}, {frame.cmbFontSize, "12pt"},
        {frame.cmbFontSize, ""}};
    int expectedBeeps = 0;
    for (const Case& c : cases) {
        c.box->setCurrentText(c.text);
        // Enter in the box runs its click handler and is used up there.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(c.box->lineEdit(), &enter);
        EXPECT_EQ(beeps, ++expectedBeeps) << c.text;
    }
    EXPECT_EQ(frame.RVStyle1->TextStyles().Count(), stylesBefore);
    EXPECT_EQ(frame.rvePublic->CanUndo(), rvukNone);
}

TEST_F(PublicFrame, FontSizeAloneIsAppliedToTheSelection)
{
    frame.rvePublic->AddText("text", 0, 0);
    frame.rvePublic->Format();
    frame.rvePublic->SelectAll();
    frame.cmbFontSize->setCurrentText("18");
    frame.cmbFontSizeClick();
    EXPECT_EQ(beeps, 0);
    TCustomZozaRizaEdit& editor = *frame.rvePublic;
    const int last = editor.GetItemCount() - 1;
    ASSERT_EQ(editor.RVData().GetItemTextA(last), "text");
    const int styleNo = editor.GetItem(last)->StyleNo;
    ASSERT_GT(styleNo, 0);
    const TFontInfo& applied = frame.RVStyle1->TextStyles()[styleNo];
    EXPECT_EQ(applied.Size, 18);
    EXPECT_EQ(applied.FontName, "Arial") << "only the size changes";
    editor.Undo();
    EXPECT_EQ(editor.GetItem(editor.GetItemCount() - 1)->StyleNo, 0);
}

TEST_F(PublicFrame, EveryGraphOfTheTitleBecomesAPictureAsTheGraphPaintsItself)
{
    TzorGraph* first = AddGraph("Tlak");
    AddGraph("Jiný");
    TzorGraph* second = AddGraph("Tlak");
    first->AddSerie("p");
    first->AddPoint(0, 1, 2);
    first->AddPoint(0, 5, 7);
    second->AddSerie("q");
    frame.cbGraph->addItem(QString::fromUtf8("Tlak"));
    frame.cbGraph->setCurrentIndex(0);

    frame.btnInsertGraph->click();
    EXPECT_EQ(size.shown, 1);
    std::vector<TCustomRVItemInfo*> pictures = ItemsOfStyle(rvsPicture);
    ASSERT_EQ(pictures.size(), 2u);
    // Formatted again with the caret kept after the last picture, where writing goes on.
    EXPECT_EQ(frame.rvePublic->GetCurrentItem(), pictures[1]);

    // The first picture is the graph's own painting at 400 x 300, 24 bits, on the baseline.
    auto* item = static_cast<TRVGraphicItemInfo*>(pictures[0]);
    EXPECT_EQ(item->VAlign, rvvaBaseline);
    ASSERT_STREQ(item->Image->ClassName(), "TBitmap");
    const qv::Bitmap& inserted = static_cast<TRVBitmapGraphic&>(*item->Image).Picture;
    qv::Bitmap expected(400, 300, qv::pf24bit);
    first->PaintTo(expected.GetCanvas(), 400, 300);
    first->Repaint();
    EXPECT_EQ(inserted.Width(), 400);
    EXPECT_EQ(inserted.Height(), 300);
    EXPECT_EQ(inserted.Image(), expected.Image());

    // A size that is not an integer shows the conversion error; the pictures stay.
    size.tbGraphWidth->setText("abc");
    frame.btnInsertGraph->click();
    ASSERT_FALSE(dialogs.Boxes().empty());
    EXPECT_EQ(dialogs.Boxes().back().text, "'abc' is not a valid integer value");
    EXPECT_EQ(ItemsOfStyle(rvsPicture).size(), 2u);
}

TEST_F(PublicFrame, DataTableListsEveryPointAndIsOneUndoStep)
{
    TzorGraph* graph = AddGraph("Graf");
    TSerie& a = graph->AddSerie("a");
    a.VarX = "t";
    a.VarY = "x";
    for (int i = 0; i < 10; ++i)
        graph->AddPoint(0, i, i * 0.5);
    TSerie& b = graph->AddSerie("b");
    b.VarX = "t";
    b.VarY = "y";
    for (int i = 0; i < 4; ++i)
        graph->AddPoint(1, i + 0.25, -i);
    frame.cbGraph->addItem("Graf");
    frame.rvePublic->Format();

    frame.btnInsertTable->click();
    EXPECT_TRUE(dialogs.Boxes().empty()) << "data was written";
    std::vector<TCustomRVItemInfo*> tables = ItemsOfStyle(rvsTable);
    ASSERT_EQ(tables.size(), 1u);
    auto& table = static_cast<TRVTableItemInfo&>(*tables[0]);
    EXPECT_EQ(table.RowCount(), 11);
    EXPECT_EQ(table.ColCount(), 4);
    EXPECT_EQ(table.Color, qv::clNone);
    EXPECT_EQ(table.BorderStyle, rvtbColor);
    EXPECT_EQ(table.CellBorderStyle, rvtbColor);
    EXPECT_EQ(table.BorderWidth, 1);
    EXPECT_GT(table.GetHeight(nullptr), 11 * 10) << "laid out with its rows";
    EXPECT_EQ(CellText(table, 0, 0), "t [a]");
    EXPECT_EQ(CellText(table, 0, 3), "y [b]");
    EXPECT_EQ(table.GetCell(0, 2)->BestWidth, 140);
    EXPECT_EQ(table.GetCell(0, 1)->Color, qv::clSilver);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(CellText(table, i + 1, 0), qv::FloatToStr(i));
        EXPECT_EQ(CellText(table, i + 1, 1), qv::FloatToStr(i * 0.5));
        EXPECT_EQ(table.GetCell(i + 1, 1)->Color, qv::clWhite);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(CellText(table, i + 1, 2), qv::FloatToStr(i + 0.25));
        EXPECT_EQ(CellText(table, i + 1, 3), qv::FloatToStr(-i));
    }
    EXPECT_EQ(CellText(table, 5, 2), "") << "below a shorter series the cells stay empty";

    frame.rvePublic->Undo();
    EXPECT_TRUE(ItemsOfStyle(rvsTable).empty());
    EXPECT_EQ(frame.rvePublic->CanUndo(), rvukNone);
}

TEST_F(PublicFrame, NoDataMessageOnlyWhenNoSeriesHasAPoint)
{
    const std::string noData = "Nejsou k dispozici žádná data";
    struct Case {
        const char* name;
        std::vector<int> points; // per series; empty: the graph has no series
        int tables;
        bool message;
    };
    const Case cases[] = {
        {"one point each", {1, 1}, 1, false},
        {"series without points", {0, 0}, 1, true},
        {"no series", {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TframeGraph workspace;
        TzorGraph* graph = workspace.AddGraph(1);
        graph->SetnazevGrafu("G");
        for (size_t k = 0; k < c.points.size(); ++k) {
            graph->AddSerie("s");
            for (int i = 0; i < c.points[k]; ++i)
                graph->AddPoint(int(k), i, i);
        }
        TframePublic page;
        page.Graphs = &workspace;
        page.cbGraph->addItem("G");
        page.show();
        page.rvePublic->Format();
        const size_t boxes = dialogs.Boxes().size();
        page.btnInsertTable->click();
        std::vector<TRVTableItemInfo*> tables;
        for (int i = 0; i < page.rvePublic->GetItemCount(); ++i)
            if (page.rvePublic->GetItem(i)->StyleNo == rvsTable)
                tables.push_back(static_cast<TRVTableItemInfo*>(page.rvePublic->GetItem(i)));
        ASSERT_EQ(int(tables.size()), c.tables);
        const bool shown = dialogs.Boxes().size() > boxes && dialogs.Boxes().back().text == noData;
        EXPECT_EQ(shown, c.message);
        // A header row and a row per point of the longest series.
        if (!tables.empty()) {
            EXPECT_EQ(tables[0]->RowCount(), 1 + (c.points.empty() ? 0 : c.points[0]));
        }
    }
}

// ---- the main window's hooks ----------------------------------------------------------------

namespace {

struct PublicPage : testing::Test {
    PublicPage() { window.ProcessExit = [this](int code) { exitCodes.push_back(code); }; }

    std::vector<QString> GraphBox() const
    {
        std::vector<QString> items;
        for (int i = 0; i < window.framePublic->cbGraph->count(); ++i)
            items.push_back(window.framePublic->cbGraph->itemText(i));
        return items;
    }

    bool Close()
    {
        QCloseEvent event;
        QApplication::sendEvent(&window, &event);
        return event.isAccepted();
    }

    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider provider {dialogs};
    TformModel window;
    std::vector<int> exitCodes;
};

}

TEST_F(PublicPage, GraphBoxIsRefilledOnTheUsersSwitchAndTheMenuOnly)
{
    TframeGraph& graphs = *window.GraphFrame;
    graphs.Panels()[0]->Graph()->SetnazevGrafu("beta");
    graphs.AddGraph(2)->SetnazevGrafu("Alfa");
    graphs.AddGraph(3)->SetnazevGrafu("gama");
    TzorGraph* hidden = graphs.AddGraph(4);
    hidden->SetnazevGrafu("closed");
    TmyPanel* closed = nullptr;
    for (TmyPanel* panel : graphs.Panels())
        if (panel->Graph() == hidden)
            closed = panel;
    ASSERT_NE(closed, nullptr);
    closed->hide();
    ASSERT_EQ(graphs.Panels().size(), 4u);

    // The program's own page changes leave the box alone.
    window.SetActivePage(2);
    EXPECT_TRUE(GraphBox().empty());

    // The user's switch: visible titles sorted, the first selected, the closed panel freed.
    window.PageControl1->setCurrentIndex(0);
    window.PageControl1->setCurrentIndex(2);
    EXPECT_EQ(GraphBox(), (std::vector<QString>{"Alfa", "beta", "gama"}));
    EXPECT_EQ(window.framePublic->cbGraph->currentIndex(), 0);
    EXPECT_EQ(graphs.Panels().size(), 3u);

    // The menu item refills it as well.
    graphs.AddGraph(1)->SetnazevGrafu("delta");
    window.miShowText->trigger();
    EXPECT_EQ(GraphBox(), (std::vector<QString>{"Alfa", "beta", "delta", "gama"}));

    // A new model replaces the graphs but does not refill the box.
    window.NewModel();
    EXPECT_EQ(GraphBox().size(), 4u);
}

TEST_F(PublicPage, ClosingAsksAboutAModifiedPublicationFirst)
{
    TCustomZozaRizaEdit& editor = *window.framePublic->rvePublic;
    editor.AddText("Publikace", 0, 0);
    editor.Modified = true;

    // Cancel: the program stays open and nothing else is asked.
    dialogs.AnswerNext(qv::mrCancel);
    EXPECT_FALSE(Close());
    EXPECT_TRUE(exitCodes.empty());
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    QString question = Czech(222);
    question.replace("%s", "Untitled.rvf");
    EXPECT_EQ(dialogs.Boxes()[0].text, question.toStdString());
    EXPECT_EQ(dialogs.Boxes()[0].buttons, qv::mbYes | qv::mbNo | qv::mbCancel);
    EXPECT_TRUE(editor.Modified);

    // Yes with the save dialog cancelled keeps it open as well.
    dialogs.AnswerNext(qv::mrYes);
    dialogs.ChooseNextFile(std::nullopt);
    EXPECT_FALSE(Close());
    EXPECT_TRUE(exitCodes.empty());

    // Yes with a file: the publication is written there and the program ends (the model is not
    // modified, so nothing more is asked).
    QTemporaryDir folder;
    const QString path = folder.filePath("publikace.rvf");
    dialogs.AnswerNext(qv::mrYes);
    dialogs.ChooseNextFile(path.toStdString());
    EXPECT_TRUE(Close());
    EXPECT_EQ(exitCodes, (std::vector<int>{0}));
    EXPECT_FALSE(editor.Modified);
    EXPECT_EQ(dialogs.FileRequests().back().options.fileName, "Untitled.rvf");
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_GT(saved.size(), 0);

    // No: the program ends without saving.
    editor.Modified = true;
    dialogs.AnswerNext(qv::mrNo);
    EXPECT_TRUE(Close());
    EXPECT_EQ(exitCodes, (std::vector<int>{0, 0}));
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}
