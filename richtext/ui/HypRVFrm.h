// The Insert Hyperlink dialog: the text and the target of a link, and the colours of links
// through the Hyperlink Attributes dialog.
#pragma once

#include "richtext/ui/BaseRVFrm.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TfrmRVHyp : public TfrmRVBase {
    Q_OBJECT
public:
    explicit TfrmRVHyp(QWidget* parent = nullptr);

    QGroupBox* gb;
    QLabel* lblText;
    QLineEdit* txtText;
    QLabel* lblTarget;
    QLineEdit* txtTarget;
    QPushButton* btnHypProp;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // The colours of links, set by the caller before showing and read back after OK; the
    // attributes dialog changes them only when it is closed with OK.
    qv::TColor LinkColor = qv::clNone;
    qv::TColor LinkBackColor = qv::clNone;
    qv::TColor HoverColor = qv::clNone;
    qv::TColor HoverBackColor = qv::clNone;

    // OK is enabled when the text box is disabled (the link goes onto a selection), or when
    // the text is not empty and the target without surrounding blanks and control characters
    // is not empty.
    void UpdateOkButton();
    // Shows the Hyperlink Attributes dialog with the four colours and takes them back on OK.
    void btnHypPropClick();

    void Localize() override;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
};
