// The graph setup dialog: graph settings, adding series and editing or deleting a series.
#pragma once

#include "platform/Graphics.h"

#include <QComboBox>
#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class TzorGraph;

namespace qv {
class Canvas;
}

// A drop-down list whose items, and the closed box, are drawn through the platform canvas by
// DrawItem(canvas, rectangle, index, selected).
class TOwnerDrawComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TOwnerDrawComboBox(QWidget* parent = nullptr);
    std::function<void(qv::Canvas& canvas, const qv::TRect& rect, int index, bool selected)> DrawItem;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The dialog's owner-drawn items, each on a canvas in the item's rectangle (filled first).
void DrawLineStyleItem(qv::Canvas& canvas, const qv::TRect& rect, int index);
void DrawPointStyleItem(qv::Canvas& canvas, const qv::TRect& rect, int index);
// A series item: its name in its colour, a sample of its line and its marker.
void DrawSerieItem(qv::Canvas& canvas, const qv::TRect& rect, const std::string& name, qv::TColor color,
    int lineStyle, int pointStyle);

// The standard colour list of the colour pickers; index 0 is black.
const std::vector<std::pair<qv::TColor, const char*>>& StandardColors();

// One modal tool window with three pages (tabs hidden). The workspace owns the instance,
// prepares the page it needs and shows it.
class TformSetupGraph : public QDialog {
    Q_OBJECT
public:
    explicit TformSetupGraph(QWidget* parent = nullptr);

    // The graph the dialog works on.
    TzorGraph* TargetGraph = nullptr;
    // Called for every change the dialog applies to a graph.
    std::function<void()> OnModelModified;

    // Page preparation (the workspace also sets caption and size). Variable names are ANSI.
    void PrepareGraphPage(TzorGraph* graph, const std::vector<std::string>& variables);
    void PrepareAddPage(TzorGraph* graph, const std::vector<std::string>& variables);
    void PrepareEditPage(TzorGraph* graph, const std::vector<std::string>& variables);
    // Loads the series chosen in cbSeriesEdit into the edit page.
    void LoadSelectedSerie();

    // Confirm handlers of the three pages and the delete handler. A number that does not
    // convert throws qv::Exception with the conversion error (the dialog stays open).
    void aGeneralExecute();
    void aAddGraphExecute();
    void aEditGraphExecute();
    void aDeleteSerieExecute();

    // Selects the colour in a picker, adding it as an item when it is not a standard colour.
    static void SelectColor(QComboBox* picker, qv::TColor color);
    static qv::TColor SelectedColor(const QComboBox* picker);

    QTabWidget* PageControl1;
    QWidget* tsGraph;
    QWidget* tsAddSerie;
    QWidget* tsEditSerie;

    QLineEdit* nadpisGraf;
    QCheckBox* graphLegenda;
    QCheckBox* chbCrosshair;
    QLineEdit* popisOsaX;
    QLineEdit* xmin;
    QLineEdit* xmax;
    QCheckBox* eOsaX;
    QCheckBox* linkaOsaX;
    QCheckBox* graphGridX;
    QLineEdit* popisOsaY;
    QLineEdit* ymin;
    QLineEdit* ymax;
    QCheckBox* eOsaY;
    QCheckBox* linkaOsaY;
    QCheckBox* graphGridY;

    QComboBox* cbOsaXAdd;
    QListWidget* cbOsaYAdd;
    QLineEdit* tbPopisGrafAdd;
    TOwnerDrawComboBox* cbColorAdd;
    TOwnerDrawComboBox* cbLineAdd;
    TOwnerDrawComboBox* cbPointAdd;
    QCheckBox* cbLockAdd;

    TOwnerDrawComboBox* cbSeriesEdit;
    QComboBox* cbOsaXEdit;
    QComboBox* cbOsaYEdit;
    QLineEdit* tbPopisGrafEdit;
    TOwnerDrawComboBox* cbColorEdit;
    TOwnerDrawComboBox* cbLineEdit;
    TOwnerDrawComboBox* cbPointEdit;
    QCheckBox* cbLockEdit;

    QAction* aClose;
    QAction* aGeneral;
    QAction* aAddGraph;
    QAction* aEditGraph;
    QAction* aDeleteSerie;

private:
    void Guarded(const std::function<void()>& command);
    void MarkModified();
    // Shows the page; the window's least size becomes that page's alone, so the size the
    // workspace gives each page holds.
    void ShowPage(QWidget* page);
    int FindSelectedSerie() const;
};
