// Takes two pictures of the ruler above a Czech editor, with the ruler's Czech texts: the caret
// in a table cell (the ruler shows the caret row's columns) as TRVRuler_Table.png, and a tab
// stop being dragged (its guide line across the editor) as TRVRuler_TabDrag.png, into the folder
// given as the argument. Run on a real X server.
#include "platform/CodePage.h"
#include "platform/InputState.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/RVALocRuler.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVRuler.h"
#include "richtext/ui/RulerControl.h"
#include "ShotMain.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

namespace {

// Lays a ruler over a rich text editor in one window, brings the pair into two states and saves
// each. main prepares the styles, joins the ruler to the editor with SetZozaRizaEdit and fills the
// document with an indented paragraph, a table and a closing line, as items 0, 1 and 2. For each
// state it moves the caret, reloads the ruler, checks what the ruler now holds and only then calls
// Save. The document's texts go through Czech, which turns UTF-8 into code page 1250.
std::string Czech(const char* utf8) { return qv::Utf8ToCodePage(utf8, 1250); }

bool Save(QWidget& window, const QDir& folder, const char* name)
{
    QApplication::processEvents();
    const QString path = folder.filePath(QString::fromLatin1(name) + ".png");
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    return RunShots(argc, argv, [&](const QDir& folder) {
        InitializeMessageLanguages();
        // Chosen before ApplyRulerTexts runs below, so that the ruler gets its texts in this
        // language.
        ActivateMessageLanguage("Czech");
        TRVStyle style;
        style.TextStyles()[0].FontName = "Times New Roman";
        style.TextStyles()[0].Size = 12;
        style.UseSound = false;
        TParaInfo& indented = style.ParaStyles().Add();
        indented.SetStandard(false);
        indented.FirstIndent = 30;
        indented.LeftIndent = 20;
        indented.RightIndent = 40;
        TRVTabInfo& tab = indented.Tabs.Add();
        tab.SetPosition(250);
        tab.Align = rvtaCenter;
        const int indentedNo = style.ParaStyles().Count() - 1;

        // Declared after the style, so the window and the editor inside it are destroyed before
        // the style the editor points to.
        QWidget window;
        window.resize(760, 300);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto owned = std::make_unique<TRVRuler>();
        // Taken before the ruler is moved into its control, which owns it from then on; the
        // reference is the way to reach it afterwards.
        TRVRuler& ruler = *owned;
        auto* rulerControl = new TRulerControl(std::move(owned), &window);
        rulerControl->setFixedHeight(23);
        auto* editor = new TZozaRizaEdit;
        editor->setParent(&window);
        editor->SetStyle(&style);
        layout->addWidget(rulerControl);
        layout->addWidget(editor);

        ruler.SetFlat(true);
        ruler.SetMarginColor(qv::clBtnShadow);
        ruler.SetOptions(roUseDefaultPrinterWidth | roScaleRelativeToMargin);
        ruler.SetParentBackground(false);
        ruler.SetDefaultTabWidth(1.27);
        ruler.TableEditor().SetBackGroundColor(qv::clBtnShadow);
        ruler.TableEditor().SetForeGroundColor(qv::clBtnHighlight);
        ruler.TableEditor().SetTablePosition(tpAbsolute);
        ApplyRulerTexts(ruler);
        ruler.SetZozaRizaEdit(editor);

        TRVEditRVData& data = editor->EditData();
        editor->AddText(Czech("Publikace o modelu: odstavec s odsazením a zarážkou na střed."), 0, indentedNo);
        auto table = TRVTableItemInfo::CreateWithSize(2, 3, &data);
        // Joins columns 1 and 2 of row 1, which leaves five cells for the five texts below.
        table->CellGrid->MergeCells(1, 1, 2, 1, true, false);
        table->BorderWidth = 1;
        table->CellBorderWidth = 1;
        const char* cells[] = {"Proměnná", "Hodnota", "Jednotka", "Čas", "Průběh výpočtu"};
        int n = 0;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                if (TRVTableCellData* cell = table->GetCell(r, c)) {
                    // The counter n advances only for cells that exist: row 0 takes texts 0 to 2,
                    // cell 1,0 takes text 3 and the merged cell text 4. A change to the merge or
                    // the table size needs a matching change to the list, or n runs past its end.
                    cell->Clear();
                    cell->AddTextA(Czech(cells[n++]), 0, 0);
                }
        TRVTableItemInfo& placed = *table;
        std::string name;
        table->ParaNo = 0;
        table->Inserting(&data, name, false);
        data.AddItem(name, std::move(table));
        placed.Inserted(&data, data.GetItemCount() - 1);
        editor->AddText(Czech("Žluťoučký kůň pod tabulkou."), 0, 0);
        window.show();
        editor->Format();
        QApplication::processEvents();

        bool ok = true;
        // The caret in the merged cell of the second row, in the table's own cell editor.
        data.SetCaretToItem(1, 0);
        if (!placed.OpenCellEditor(-1, 1, 1, false, false, true, false, false)) {
            std::fprintf(stderr, "the cell editor did not open\n");
            return false;
        }
        QApplication::processEvents();
        // The ruler is reloaded by explicit calls after the caret has moved, so the check below
        // sees the state for the table cell.
        ruler.UpdateInset();
        ruler.LoadMargins();
        ruler.LoadFromEditor();
        ruler.LoadParagraph();
        // Three entries are expected, as many as the table has columns, although the caret's row
        // has only two cells.
        if (!ruler.TableEditor().Active() || ruler.TableEditor().Cells().Count() != 3) {
            std::fprintf(stderr, "the ruler does not show the caret row's columns\n");
            return false;
        }
        // A failed save is remembered in ok but does not stop the second picture.
        ok &= Save(window, folder, "TRVRuler_Table");

        // A tab of the indented paragraph dragged to the right.
        placed.DestroyInplaceEditor(true);
        QApplication::processEvents();
        data.SetCaretToItem(0, 0);
        ruler.LoadFromEditor();
        ruler.LoadParagraph();
        rulerControl->repaint();
        // The indented style defines one tab stop; the check also guards the use of entry 0 below.
        if (ruler.Tabs().Count() != 1) {
            std::fprintf(stderr, "the paragraph's tab is not on the ruler\n");
            return false;
        }
        const int x = ruler.Tabs()[0].Left + 3;
        // The mouse calls go straight to the ruler. The picture is saved between the move of 60
        // pixels and the release, while the drag is still on and its guide line shows.
        ruler.MouseDown(RulerLeftButton, 0, x, 12);
        ruler.MouseMove(qv::ssLeft, x + 60, 12);
        ok &= Save(window, folder, "TRVRuler_TabDrag");
        ruler.MouseUp(RulerLeftButton, 0, x + 60, 12);
        return ok;
    });
}
