// The Page Setup dialog: the paper orientation, size and source of the current printer, the four
// page margins and mirror margins of a print component, the printed header and footer and the
// number of the first page.
#pragma once

#include "platform/Graphics.h"
#include "richtext/ui/BaseRVFrm.h"

#include <QString>

#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;
class TRVOfficeRadioButton;
class TRVOfficeRadioGroup;
class TRVPrint;
class TRVSpinEdit;

// How a printed header or footer line is aligned between the margins (in the order of the class
// library's alignments: left, right, centre).
enum class TRVHFAlignment { Left, Right, Center };

// A printed page header or footer: its text with the codes of the print actions ("&p", "&P",
// "&d", "&t", "&&"); its font ("Arial", 10 points); its alignment; and whether it is printed on
// the first page too.
struct TRVHFSettings {
    QString Text;
    qv::TFont Font = DefaultFont();
    TRVHFAlignment Alignment = TRVHFAlignment::Center;
    bool PrintOnFirstPage = true;

    static qv::TFont DefaultFont();
};

// What the dialog edits besides the printer; none owned. Print gives the margins (whole
// millimetres) and mirror margins; a null member is neither shown from nor written to.
struct TRVPageSetupTarget {
    TRVPrint* Print = nullptr;
    TRVHFSettings* Header = nullptr;
    TRVHFSettings* Footer = nullptr;
    int* FirstPageNumber = nullptr;
};

class TfrmRVPageSetup : public TfrmRVBase {
    Q_OBJECT
public:
    // The dialog's header and footer fonts start as copies of the target's.
    explicit TfrmRVPageSetup(const TRVPageSetupTarget& target, QWidget* parent = nullptr);
    ~TfrmRVPageSetup() override;

    QTabWidget* pc;
    QWidget* tsPage;
    QWidget* tsHF;
    TRVOfficeRadioGroup* rgOrientation;
    QGroupBox* gbMargins;
    QLabel* lblTop;
    QLabel* lblBottom;
    QLabel* lblLeft;
    QLabel* lblRight;
    TRVSpinEdit* seTop;
    TRVSpinEdit* seBottom;
    TRVSpinEdit* seLeft;
    TRVSpinEdit* seRight;
    QCheckBox* cbMirrorMargins;
    QGroupBox* gbPaper;
    QLabel* lblSize;
    QLabel* lblSource;
    // Each item carries the printer's number of that size or source as its object.
    QComboBox* cmbSize;
    QComboBox* cmbSource;
    QGroupBox* gbHeader;
    QLabel* lblHText;
    QLineEdit* txtHText;
    QCheckBox* cbHOnFirstPage;
    QPushButton* btnHFont;
    TRVOfficeRadioButton* rbHLeft;
    TRVOfficeRadioButton* rbHCenter;
    TRVOfficeRadioButton* rbHRight;
    QGroupBox* gbFooter;
    QLabel* lblFText;
    QLineEdit* txtFText;
    QCheckBox* cbFOnFirstPage;
    QPushButton* btnFFont;
    TRVOfficeRadioButton* rbFLeft;
    TRVOfficeRadioButton* rbFCenter;
    TRVOfficeRadioButton* rbFRight;
    QGroupBox* gbNumbers;
    QLabel* lblStartFrom;
    TRVSpinEdit* seStartFrom;
    QLabel* lblCodes;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // The margin fields show inches (3 decimals, step 0.01, at most 3.937, the 100 mm of the
    // millimetre fields). Called before Init.
    void UseInches();
    bool InchesUsed() const { return m_inches; }
    // Fills every control from the current printer and the target. False, with nothing filled,
    // when there is no current printer (the dialog is then not shown).
    bool Init();
    // Writes every control back: the margins of the fields that are not blank, mirror margins,
    // the printer's orientation, paper size and source, header, footer and first page number.
    // Only after Init returned true and the user chose OK.
    void Apply();

    // The fonts the header and footer get on Apply.
    const qv::TFont& HeaderFont() const { return m_headerFont; }
    const qv::TFont& FooterFont() const { return m_footerFont; }

    // Handlers.
    void btnHFontClick();
    void btnFFontClick();

    void Localize() override;

private:
    void ChooseFont(qv::TFont& font, QLineEdit* edit);

    TRVPageSetupTarget m_target;
    qv::TFont m_headerFont;
    qv::TFont m_footerFont;
    bool m_inches = false;
};

// Millimetres as inches: mm × 5 / 127 (shown with 3 decimals).
double MillimetresToInches(int millimetres);
// Inches as whole millimetres: inches × 127 / 5 rounded, halves to even.
int InchesToMillimetres(double inches);

// The whole page setup of an editor's print settings: makes the dialog (in inches when asked),
// fills it, shows it and writes it back after OK. False when it could not be filled or the user
// cancelled; nothing then changes.
bool ExecutePageSetup(const TRVPageSetupTarget& target, bool inches, QWidget* parent = nullptr);
