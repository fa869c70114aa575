// Editing keys in the number fields of the publication's dialogs and tool bar as a user presses
// them, with the text the platform gives each key: Delete (U+007F) and Backspace delete in the
// font and paragraph dialogs' fields, the font size boxes and the preview's page number; and the
// tab stops the paragraph dialog sets stay in order, one at each position, also at 0.
#include "UserWindow.h"

#include "richtext/core/RVStyle.h"
#include "richtext/ui/FontRVFrm.h"
#include "richtext/ui/ParaRVFrm.h"
#include "richtext/ui/PreviewRVFrm.h"
#include "richtext/ui/RVAPopup.h"
#include "richtext/ui/RVFontCombos.h"
#include "richtext/ui/RVOwnerDraw.h"
#include "richtext/ui/RVSpinEdit.h"
#include "richtext/ui/ZozaRizaActions_Print.h"
#include "richtext/ui/ZozaRizaActions_Styles.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

namespace {

struct UserFieldKeys : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }

    // The text of the field, or of the line edit of an editable box, that has the keyboard.
    static std::string FocusedText()
    {
        QWidget* focused = Focus();
        if (auto* edit = qobject_cast<QLineEdit*>(focused))
            return edit->text().toStdString();
        if (auto* box = qobject_cast<QComboBox*>(focused))
            return box->currentText().toStdString();
        ADD_FAILURE() << "the focus is in no text field: " << (focused ? focused->metaObject()->className() : "none");
        return {};
    }

    // In the field with the keyboard: writes "1234", deletes the "1" with Delete from the start
    // and the "4" with Backspace from the end; the text left.
    static std::string EditNumberWithDeleteAndBackspace()
    {
        Press(Qt::Key_A, Qt::ControlModifier);
        Type("1234");
        Press(Qt::Key_Home);
        Press(Qt::Key_Delete);
        Press(Qt::Key_End);
        Press(Qt::Key_Backspace);
        return FocusedText();
    }

    // Opens the Paragraph dialog from the editor's context menu (a right click into the text)
    // and runs `step` in it.
    void InParagraphDialog(const std::function<void(TfrmRVPara&)>& step)
    {
        WhenModal([&step](QWidget& dialog) { step(dynamic_cast<TfrmRVPara&>(dialog)); });
        Click(PublicationViewport(), QPoint(12, 8), Qt::RightButton);
        TRVAPopupMenu& menu = *window.framePublic->RVAPopupMenu1;
        ASSERT_TRUE(menu.isVisible());
        QAction* paragraph = nullptr;
        for (QAction* item : menu.actions())
            if (item->text() == window.framePublic->rvActionParagraph1->text())
                paragraph = item;
        ASSERT_NE(paragraph, nullptr) << "no Paragraph item in the context menu";
        Click(&menu, menu.actionGeometry(paragraph).center());
    }

    // The rows of the dialog's tab stop list as it shows them.
    static std::vector<std::string> TabRows(TfrmRVPara& dialog)
    {
        std::vector<std::string> rows;
        for (int i = 0; i < dialog.lstTabs->count(); ++i)
            rows.push_back(dialog.lstTabs->item(i)->text().toStdString());
        return rows;
    }

    // Switches the dialog to its page by a click on the page's tab.
    static void ClickTab(QTabWidget* pages, QWidget* page)
    {
        QTabBar* tabs = pages->tabBar();
        Click(tabs, tabs->tabRect(pages->indexOf(page)).center());
        ASSERT_EQ(pages->currentWidget(), page);
    }

    // Types a position into the dialog's tab stop field and presses Set.
    static void SetTab(TfrmRVPara& dialog, const char* position)
    {
        Click(dialog.seTabPos);
        Press(Qt::Key_A, Qt::ControlModifier);
        Type(position);
        Click(dialog.btnSet);
    }
};

TEST_F(UserFieldKeys, DeleteAndBackspaceEditTheNumberFieldsOfTheDialogsAndTheSizeBoxes)
{
    OpenPublication();
    Type("Text");
    TframePublic& frame = *window.framePublic;

    // The Font dialog's size box and its character scale field.
    std::string size, scale;
    WhenModal([&](QWidget& modal) {
        auto& dialog = dynamic_cast<TfrmRVFont&>(modal);
        Click(dialog.cmbSize);
        size = EditNumberWithDeleteAndBackspace();
        ClickTab(dialog.pc, dialog.ts2);
        Click(dialog.seCharScale);
        scale = EditNumberWithDeleteAndBackspace();
        Click(dialog.btnCancel);
    });
    ClickToolButtonOf(frame.rvActionFontEx1);
    EXPECT_EQ(size, "23");
    EXPECT_EQ(scale, "23");

    // The Paragraph dialog's indent.
    std::string indent;
    InParagraphDialog([&](TfrmRVPara& dialog) {
        Click(dialog.seLeftIndent);
        indent = EditNumberWithDeleteAndBackspace();
        Click(dialog.btnCancel);
    });
    EXPECT_EQ(indent, "23");

    // The tool bar's size box.
    Click(frame.cmbFontSize);
    EXPECT_EQ(EditNumberWithDeleteAndBackspace(), "23");

    // The preview's page number.
    std::string page;
    WhenModal([&](QWidget& modal) {
        auto& preview = dynamic_cast<TfrmRVPreview&>(modal);
        Click(preview.txtPageNo);
        page = EditNumberWithDeleteAndBackspace();
        Click(preview.Button1);
    });
    ClickToolButtonOf(frame.rvActionPrintPreview1);
    EXPECT_EQ(page, "23");
}

TEST_F(UserFieldKeys, ATabStopSetAtZeroInTheParagraphDialogStandsFirstOnceAndReachesTheParagraph)
{
    OpenPublication();
    Type("Text");
    std::vector<std::string> afterZero, afterSecondZero;
    InParagraphDialog([&](TfrmRVPara& dialog) {
        ClickTab(dialog.pc, dialog.ts2);
        SetTab(dialog, "10");
        SetTab(dialog, "20");
        SetTab(dialog, "0");
        afterZero = TabRows(dialog);
        // Set at 0 again changes that tab stop, and a third stop between the others goes to its place.
        SetTab(dialog, "0");
        SetTab(dialog, "15");
        afterSecondZero = TabRows(dialog);
        Click(dialog.btnOk);
    });
    EXPECT_EQ(afterZero, (std::vector<std::string> {"0", "10", "20"}));
    EXPECT_EQ(afterSecondZero, (std::vector<std::string> {"0", "10", "15", "20"}));

    const TRVTabInfos& tabs = window.framePublic->RVStyle1->ParaStyles()[Editor().GetCurParaStyleNo()].Tabs;
    std::vector<int> positions;
    for (int i = 0; i < tabs.Count(); ++i)
        positions.push_back(tabs[i].Position());
    EXPECT_EQ(positions, (std::vector<int> {0, 10, 15, 20}));
}

} // namespace
