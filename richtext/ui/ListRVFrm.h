// A single choice from a list: the Paste Special list of the clipboard formats that can be
// pasted, each with its code.
#pragma once

#include "richtext/ui/BaseRVFrm.h"

#include <string>

class QLabel;
class QListWidget;
class QPushButton;

// The codes of the pasteable formats.
enum TRVPasteFormat { rvpfRVF = 1, rvpfRTF = 2, rvpfText = 3, rvpfUnicodeText = 4, rvpfBitmap = 5, rvpfMetafile = 6 };

class TfrmRVList : public TfrmRVBase {
    Q_OBJECT
public:
    explicit TfrmRVList(QWidget* parent = nullptr);

    QLabel* lbl;
    QListWidget* lst;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // Lists the formats the clipboard holds, in the order RVF (as `rvfFormatTitle`), RTF, text,
    // Unicode text, bitmap, metafile, each with its code, and selects the first. The caller shows
    // the dialog only when the list holds an item.
    void PreparePasteFormats(const QString& rvfFormatTitle);
    // The code of the selected item; 0 when none is selected.
    int SelectedCode() const;

    void Localize() override;
};
