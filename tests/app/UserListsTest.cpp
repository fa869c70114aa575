// Lists in the publication as a user makes them in the shown main window: numbered paragraphs
// around a table with a numbered cell keep their numbers in document order when Increase Indent
// moves them to another level, and after Undo and Redo of it.
#include "UserWindow.h"

#include "richtext/core/RVMarker.h"

#include <string>
#include <vector>

namespace {

struct UserLists : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }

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
