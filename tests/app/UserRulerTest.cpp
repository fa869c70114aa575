// The ruler above the publication as a user meets it: it follows the caret out of a table whose
// cells were selected, through clicks and drags in the shown main window.
#include "UserWindow.h"

#include "platform/Rtl.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/RVRuler.h"
#include "richtext/ui/RulerControl.h"
#include "richtext/ui/ZozaRizaActions_Tables.h"

#include <QPushButton>

namespace {

struct UserRuler : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }
    TRVRuler& Ruler() { return window.framePublic->Ruler(); }
    QWidget& RulerWidget() { return *window.framePublic->RVRuler1; }
    QImage RulerOnScreen() { return RulerWidget().grab().toImage(); }

    // The tool buttons of the "Cell Borders" bar, as the window shows them.
    std::vector<QToolButton*> CellBorderButtons()
    {
        TframePublic& frame = *window.framePublic;
        const QAction* actions[] = {frame.rvActionTableCellLeftBorder1, frame.rvActionTableCellRightBorder1,
            frame.rvActionTableCellTopBorder1, frame.rvActionTableCellBottomBorder1, frame.rvActionTableCellAllBorders1,
            frame.rvActionTableCellNoBorders1};
        std::vector<QToolButton*> buttons;
        for (QToolButton* button : window.findChildren<QToolButton*>())
            if (std::find(std::begin(actions), std::end(actions), button->defaultAction()) != std::end(actions)
                && button->isVisible())
                buttons.push_back(button);
        return buttons;
    }
};

// After cells of a table are selected by a drag, a click into the indented paragraph above it
// shows that paragraph on the ruler, with no table columns, and its indent marks move that
// paragraph's indents by as much as they are dragged. The table item stands in the paragraph's
// style, so the click changes no paragraph style.
TEST_F(UserRuler, AClickFromSelectedCellsIntoAParagraphShowsTheParagraph)
{
    OpenPublication();
    Type(QString::fromUtf8("Odstavec nad tabulkou"));
    const TRVRuler& ruler = Ruler();
    const int step = int(qv::Round(ruler.PixelsPerUnit())); // 1 cm
    const auto dragLeftIndentBox = [&] {
        const QPoint box(ruler.IndentLeft(itBoth) + 4, ruler.IndentTop(itBoth) + 3);
        Drag(&RulerWidget(), box, box + QPoint(step, 0));
    };
    const auto leftIndent = [this] {
        return Editor().GetStyle()->ParaStyles()[Editor().RVData().GetItemPara(0)].LeftIndent;
    };
    dragLeftIndentBox();
    ASSERT_EQ(leftIndent(), step);
    const QImage paragraph = RulerOnScreen();

    Press(Qt::Key_Return);
    WhenModal([](QWidget& dialog) { Click(dialog.findChild<QPushButton*>("btnOk")); });
    ClickToolButtonOf(window.framePublic->rvActionInsertTable1);
    Type("a");
    Press(Qt::Key_Tab);
    Type("b");
    ASSERT_EQ(Editor().GetItemCount(), 2);
    ASSERT_FALSE(RulerOnScreen() == paragraph) << "the ruler shows the table's columns";

    QWidget* viewport = PublicationViewport();
    Drag(viewport, CellCentre(1, 0, 0), CellCentre(1, 1, 1));
    auto& table = static_cast<TRVTableItemInfo&>(*Editor().GetItem(1));
    int top = -1, left = -1, cols = 0, rows = 0;
    ASSERT_TRUE(table.GetNormalizedSelectionBounds(true, top, left, cols, rows));
    ASSERT_EQ(cols * rows, 4) << "the drag selects the four cells";
    const std::vector<QToolButton*> borders = CellBorderButtons();
    ASSERT_EQ(borders.size(), 6u);
    ASSERT_TRUE(borders.front()->isEnabled()) << "the selected cells' borders can be set";

    Click(viewport, QPoint(80, 10));
    ASSERT_EQ(Editor().GetCurItemNo(), 0);
    EXPECT_TRUE(RulerOnScreen() == paragraph) << "the ruler does not show the paragraph";
    for (QToolButton* button : CellBorderButtons())
        EXPECT_FALSE(button->isEnabled()) << button->defaultAction()->objectName().toStdString();

    dragLeftIndentBox();
    EXPECT_EQ(leftIndent(), 2 * step);
    EXPECT_EQ(Editor().GetStyle()->ParaStyles()[Editor().RVData().GetItemPara(0)].FirstIndent, 0);
}

}
