// The base of the border dialogs: four side buttons around a sample, a border colour and a width
// list. Never shown by itself.
#pragma once

#include "richtext/ui/BaseRVFrm.h"

#include <memory>

class QGridLayout;
class QGroupBox;
class QLabel;
class QTabWidget;
class QToolButton;
class TRVColorCombo;
class TRVOwnerDrawComboBox;
class TRVStyle;
class TZozaRiza;

class TfrmRVBorderSides : public TfrmRVBase {
    Q_OBJECT
public:
    ~TfrmRVBorderSides() override;

    QTabWidget* PageControl1;
    QWidget* ts1;
    QWidget* ts2;
    QGroupBox* gbSample;
    TZozaRiza* rv;
    // The side buttons: checked is down (the side shows); autoRaise is the flat (mixed) state.
    QToolButton* btnTop;
    QToolButton* btnBottom;
    QToolButton* btnLeft;
    QToolButton* btnRight;
    QGroupBox* gbSettings;
    QLabel* lblColor;
    TRVColorCombo* cmbColor;
    QLabel* lblWidth;
    // Items "1" to "6": widths 1 to 6.
    TRVOwnerDrawComboBox* cmbWidth;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    // The sample's style sheet: text style 0 "Main Text", paragraph styles 0 "In Table" and
    // 1 "Outside".
    std::unique_ptr<TRVStyle> rvs;

    // A side button is flat while its side is mixed.
    static bool IsFlat(const QToolButton* button);
    static void SetFlat(QToolButton* button, bool flat);

    // Handlers.
    virtual void btnClick(QToolButton* button);
    virtual void cmbColorColorChange();
    // Ctrl+B, L, R, T invert the bottom, left, right or top button and run its click.
    void ToggleSide(QToolButton* button);

    void Localize() override;

protected:
    explicit TfrmRVBorderSides(QWidget* parent);
    // The dialog sees the keys before its controls do (Ctrl+B, L, R, T).
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // True when the key toggled a side.
    bool FormKeyDown(const QKeyEvent& event);
    // The first page: the sample at (0, 0), the settings at (0, 1), row 1 free.
    QGridLayout* m_ts1Grid = nullptr;
    // The settings group: colour in row 0, width in row 1, rows from 2 free.
    QGridLayout* m_settingsGrid = nullptr;
};
