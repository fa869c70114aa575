// The publication's tool buttons show the state of the text a user works in: after Cut on a
// range of cells the style and alignment buttons show the emptied cells, and after New the
// cell-border buttons show no table.
#include "UserWindow.h"

#include "richtext/table/RVTable.h"
#include "richtext/ui/ZozaRizaActions_Edit.h"
#include "richtext/ui/ZozaRizaActions_Files.h"
#include "richtext/ui/ZozaRizaActions_Styles.h"
#include "richtext/ui/ZozaRizaActions_Tables.h"

#include <QPushButton>

namespace {

struct UserToolButtons : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }

    // The names of the actions whose visible tool buttons show pressed.
    std::vector<std::string> Pressed(std::initializer_list<QAction*> actions)
    {
        std::vector<std::string> pressed;
        for (QAction* action : actions)
            for (QToolButton* button : window.findChildren<QToolButton*>())
                if (button->defaultAction() == action && button->isVisible() && button->isChecked())
                    pressed.push_back(action->objectName().toStdString());
        return pressed;
    }

    // The text of each cell of the publication's last item, a table, row by row.
    std::vector<std::string> CellTexts()
    {
        std::vector<std::string> texts;
        auto& table = dynamic_cast<TRVTableItemInfo&>(*Editor().GetItem(Editor().GetItemCount() - 1));
        for (int r = 0; r < table.RowCount(); ++r)
            for (int c = 0; c < table.ColCount(); ++c) {
                TCustomRVData* cell = table.GetCell(r, c)->GetRVData();
                std::string text;
                for (int i = 0; i < cell->GetItemCount(); ++i)
                    text += cell->GetItemTextA(i);
                texts.push_back(text);
            }
        return texts;
    }

    // Inserts a table of two rows and two columns with the tool button and its dialog, and writes
    // a, b, c and d into its cells with Tab between them.
    void InsertFilledTable()
    {
        WhenModal([](QWidget& dialog) { Click(dialog.findChild<QPushButton*>("btnOk")); });
        ClickToolButtonOf(window.framePublic->rvActionInsertTable1);
        for (const char* text : {"a", "b", "c", "d"}) {
            if (*text != 'a')
                Press(Qt::Key_Tab);
            Type(text);
        }
    }
};

TEST_F(UserToolButtons, AfterCutOnARangeOfCellsOnlyTheirOwnStyleAndAlignmentShowPressed)
{
    OpenPublication();
    TframePublic& frame = *window.framePublic;
    InsertFilledTable();
    // A drag from the first cell to the last selects the four.
    const int tableNo = Editor().GetItemCount() - 1;
    Drag(PublicationViewport(), CellCentre(tableNo, 0, 0), CellCentre(tableNo, 1, 1));
    auto& table = dynamic_cast<TRVTableItemInfo&>(*Editor().GetItem(tableNo));
    int row = -1, col = -1, cols = 0, rows = 0;
    ASSERT_TRUE(table.GetNormalizedSelectionBounds(true, row, col, cols, rows));
    ASSERT_EQ(cols * rows, 4) << "the drag selects the four cells";

    const std::initializer_list<QAction*> styles = {frame.rvActionFontBold1, frame.rvActionFontItalic1,
        frame.rvActionFontUnderline1, frame.rvActionFontStrikeout1, frame.rvActionFontOverline1,
        frame.rvActionAlignLeft1, frame.rvActionAlignCenter1, frame.rvActionAlignRight1, frame.rvActionAlignJustify1};
    EXPECT_EQ(Pressed(styles), (std::vector<std::string> {"rvActionAlignLeft1"}));
    Press(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(CellTexts(), (std::vector<std::string> {"", "", "", ""}));
    EXPECT_EQ(Pressed(styles), (std::vector<std::string> {"rvActionAlignLeft1"}));

    // The emptied cells are still the selection: Bold reaches them and shows pressed.
    ClickToolButtonOf(frame.rvActionFontBold1);
    EXPECT_EQ(Pressed(styles), (std::vector<std::string> {"rvActionFontBold1", "rvActionAlignLeft1"}));
    // Undone, the cells hold their texts in their own style again, still selected.
    Press(Qt::Key_Z, Qt::ControlModifier);
    Press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(CellTexts(), (std::vector<std::string> {"a", "b", "c", "d"}));
    EXPECT_EQ(Pressed(styles), (std::vector<std::string> {"rvActionAlignLeft1"}));
}

TEST_F(UserToolButtons, AfterNewTheCellBorderButtonsShowNoTable)
{
    OpenPublication();
    TframePublic& frame = *window.framePublic;
    InsertFilledTable();
    const std::initializer_list<QAction*> borders = {frame.rvActionTableCellLeftBorder1,
        frame.rvActionTableCellRightBorder1, frame.rvActionTableCellTopBorder1, frame.rvActionTableCellBottomBorder1,
        frame.rvActionTableCellAllBorders1, frame.rvActionTableCellNoBorders1};
    EXPECT_EQ(Pressed(borders),
        (std::vector<std::string> {"rvActionTableCellLeftBorder1", "rvActionTableCellRightBorder1",
            "rvActionTableCellTopBorder1", "rvActionTableCellBottomBorder1", "rvActionTableCellAllBorders1"}));

    // New without saving the table.
    dialogs.AnswerNext(qv::mrNo);
    ClickToolButtonOf(frame.rvActionNew1);
    ASSERT_EQ(Editor().GetItemCount(), 1);
    EXPECT_EQ(Pressed(borders), std::vector<std::string> {});
}

} // namespace
