/*
 * Checks the list dialog when it offers paste formats: each test fills the clipboard, has the
 * dialog build its entries from it and compares captions, format codes and the selected code.
 */
#include "richtext/ui/ListRVFrm.h"

#include "RVALTestSupport.h"
#include "platform/Bitmap.h"
#include "platform/Clipboard.h"
#include "richtext/layout/CRVFData.h"
#include "richtext/ui/BaseRVFrmTestDouble.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

namespace {

class PasteSpecialList : public MessageLanguagesTest {
protected:
    void SetUp() override { ActivateMessageLanguage("Czech"); }
    // The clipboard outlives a test, so it is emptied here to keep one test's content out of the
    // next.
    void TearDown() override
    {
        QApplication::clipboard()->clear();
        MessageLanguagesTest::TearDown();
    }

    std::vector<std::pair<QString, int>> Listed(const TfrmRVList& dialog) const
    {
        std::vector<std::pair<QString, int>> items;
        // The object pointer of an entry carries the format code as a plain integer, not an
        // address, so it must never be dereferenced.
        for (const TRVListItem& item : dialog.CopyListItems(dialog.lst))
            items.emplace_back(item.Text, int(reinterpret_cast<quintptr>(item.Object)));
        return items;
    }

    ScriptedRVDialogs answers;
    ScopedDialogAnswerer use{answers};
};

TEST_F(PasteSpecialList, ListsWhatTheClipboardHoldsInItsOrderWithTheFirstSelected)
{
    {
        qv::ClipboardGuard clipboard;
        clipboard.Clear();
        clipboard.PutBitmap(qv::Bitmap(2, 2));
        // The explicit length of 8 keeps the zero bytes, at which a plain C string would end.
        clipboard.Put(RVClipboardFormat(), std::string("\x04\0\0\0abcd", 8));
        clipboard.Put(qv::RegisterClipboardFormat("Rich Text Format"), "{\\rtf1 x}");
    }
    TfrmRVList dialog;
    dialog.PreparePasteFormats("ZozaRiza");
    using Item = std::pair<QString, int>;
    // The bitmap went onto the clipboard first but is listed last, so the order is the dialog's
    // own.
    const std::vector<Item> expected
        = {{"ZozaRiza", rvpfRVF}, {TfrmRVBase::RVText(440), rvpfRTF}, {TfrmRVBase::RVText(444), rvpfBitmap}};
    EXPECT_EQ(Listed(dialog), expected);
    EXPECT_EQ(dialog.lst->currentRow(), 0);
    EXPECT_EQ(dialog.windowTitle(), TfrmRVBase::RVText(438));
    EXPECT_EQ(dialog.lbl->text(), TfrmRVBase::RVText(439));
    EXPECT_EQ(dialog.HelpContext, 91300);

    // The user picks the bitmap with a double click.
    answers.AnswerNext([&](TfrmRVBase&) {
        dialog.lst->setCurrentRow(2);
        emit dialog.lst->itemDoubleClicked(dialog.lst->item(2));
        // The script itself returns mrNone, so the mrOk below can only come from the double click.
        return qv::mrNone;
    });
    EXPECT_EQ(dialog.ShowModal(), qv::mrOk);
    EXPECT_EQ(dialog.SelectedCode(), rvpfBitmap);
}

TEST_F(PasteSpecialList, TextOffersTextAndUnicodeTextAndNothingLeavesItEmpty)
{
    QApplication::clipboard()->setText("plain");
    TfrmRVList dialog;
    dialog.PreparePasteFormats("ZozaRiza");
    using Item = std::pair<QString, int>;
    const std::vector<Item> expected
        = {{TfrmRVBase::RVText(442), rvpfText}, {TfrmRVBase::RVText(443), rvpfUnicodeText}};
    EXPECT_EQ(Listed(dialog), expected);
    EXPECT_EQ(dialog.SelectedCode(), rvpfText);

    QApplication::clipboard()->clear();
    // Preparing the same dialog again must drop the old entries; with nothing listed, the selected
    // code is 0.
    dialog.PreparePasteFormats("ZozaRiza");
    EXPECT_EQ(dialog.lst->count(), 0);
    EXPECT_EQ(dialog.SelectedCode(), 0);
}

}
