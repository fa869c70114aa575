// The print preview window: the pages of a formatted print job one at a time, with zoom, page
// moves, the page setup dialog and a print command that it reports through its modal result.
#pragma once

#include "richtext/ui/BaseRVFrm.h"

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;
class TRVPrintPreview;
class TrvActionPageSetup;

class TfrmRVPreview : public TfrmRVBase {
    Q_OBJECT
public:
    explicit TfrmRVPreview(QWidget* parent = nullptr);
    ~TfrmRVPreview() override;

    // The tool strip along the top, 38 pixels high; its controls stand at fixed places.
    QFrame* Panel1;
    QToolButton* sbPrint;
    QToolButton* sbPageSetup;
    // The zoom box: the seven percentages (texts of this unit, not localised), "Page width"
    // (555) and "Full page" (556).
    QComboBox* cmb1;
    QLabel* Label1;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QLineEdit* txtPageNo;
    QLabel* Label2;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton4;
    QPushButton* Button1;
    TRVPrintPreview* rvpp;
    QAction* actFirst;
    QAction* actPrior;
    QAction* actNext;
    QAction* actLast;
    QAction* actPrint;
    // The window's own page setup action (owned by the window): the page setup dialog on the
    // control panel's print component; its OnChange is rvActionPageSetup1Change.
    TrvActionPageSetup* rvActionPageSetup1;

    // Binds the page setup button to the page setup action, shown without its caption; the
    // action's own OnChange then decides what follows a change. The button shows the action's
    // picture, or the window's own page setup picture when the action has none. nullptr leaves
    // the button as it is.
    void SetPageSetupAction(TrvActionPageSetup* action);

    // The zoom box's text: "Page width" and "Full page" set those modes; a whole number from
    // 10 to 500 (a trailing "%" allowed) a custom zoom; anything else shows message 558 and
    // changes nothing.
    void ApplyZoomText();
    // Enables the four page moves for the page shown, writes "of N" and the page number and
    // moves SpeedButton3 and SpeedButton4 to stand 5 pixels after the label.
    void UpdatePageControls();
    // The typed page number within 1 and the page count (an unreadable one keeps the page).
    void ApplyPageNumber();

    // Handlers. rvActionPageSetup1Change formats the pages again after a confirmed page setup,
    // keeps the page shown within the new page count and updates the page controls.
    void cmb1Exit();
    void rvppZoomChanged();
    void actFirstExecute();
    void actPriorExecute();
    void actNextExecute();
    void actLastExecute();
    void actPrintExecute();
    void rvActionPageSetup1Change();

    void Localize() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int PageCount() const;
    void ShowPageSetupPicture();

    QMetaObject::Connection m_pageSetupChanged;
};
