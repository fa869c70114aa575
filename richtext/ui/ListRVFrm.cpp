// The list choice dialog.
#include "richtext/ui/ListRVFrm.h"

#include "platform/Clipboard.h"
#include "richtext/layout/CRVFData.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

// Offers the clipboard's formats in a list and hands back the code of the chosen one.
// PreparePasteFormats fills the list before the dialog is shown, storing each code in its item,
// and SelectedCode reads it back afterwards. The constructor only builds the controls.
TfrmRVList::TfrmRVList(QWidget* parent)
    : TfrmRVBase(parent)
{
    setObjectName("frmRVList");
    lbl = Named(new QLabel(this), "lbl");
    lst = Named(new QListWidget(this), "lst");
    lbl->setBuddy(lst);
    QHBoxLayout* buttons = MakeOkCancelRow(btnOk, btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(lbl);
    main->addWidget(lst, 1);
    main->addLayout(buttons);
    resize(300, 260);
    // A double click on an item closes the dialog just as OK does.
    connect(lst, &QListWidget::itemDoubleClicked, this, [this] { done(qv::mrOk); });
    FormCreate();
}

void TfrmRVList::Localize()
{
    TfrmRVBase::Localize();
    btnOk->setText(RVText(208));
    btnCancel->setText(RVText(209));
}

void TfrmRVList::PreparePasteFormats(const QString& rvfFormatTitle)
{
    lbl->setText(RVText(439));
    setWindowTitle(RVText(438));
    ClearListItems(lst);
    // On this platform metafiles travel as enhanced metafiles.
    const struct {
        qv::ClipFormat format;
        // The RVF entry has no message number, because its caption comes from the caller.
        std::uint16_t message;
        TRVPasteFormat code;
    } formats[] = {
        {RVClipboardFormat(), 0, rvpfRVF},
        {qv::RegisterClipboardFormat("Rich Text Format"), 440, rvpfRTF},
        {qv::CF_TEXT, 442, rvpfText},
        {qv::CF_UNICODETEXT, 443, rvpfUnicodeText},
        {qv::CF_BITMAP, 444, rvpfBitmap},
        {qv::CF_ENHMETAFILE, 445, rvpfMetafile},
    };
    for (const auto& entry : formats) {
        if (!qv::ClipboardHasFormat(entry.format))
            continue;
        // The code travels as a number in the item's object pointer, which must never be
        // dereferenced.
        AddListItem(lst, entry.code == rvpfRVF ? rvfFormatTitle : RVText(entry.message),
            reinterpret_cast<void*>(quintptr(entry.code)));
    }
    if (lst->count() > 0)
        lst->setCurrentRow(0);
    HelpContext = 91300;
}

// Codes start at 1, which leaves 0 free for "no selection".
int TfrmRVList::SelectedCode() const
{
    const int index = lst->currentRow();
    return index < 0 ? 0 : int(reinterpret_cast<quintptr>(GetListItemObject(lst, index)));
}
