// The Paragraph dialog: alignment, left, right and first-line indents, space before and after,
// line spacing, tab stops and the two pagination flags, with a live sample. Lengths are pixels;
// the sample draws them at half size.
#pragma once

#include "richtext/ui/BaseRVFrm.h"

#include "richtext/core/RVClasses.h"
#include "richtext/core/RVStyle.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class TRVOfficeRadioButton;
class TRVOfficeRadioGroup;
class TRVOwnerDrawListBox;
class TRVRadioGroup;
class TRVSpinEdit;
class TZozaRiza;

// The ten properties the dialog edits, as paragraph property bits.
constexpr TRVParaInfoProperties RVParagraphDialogProperties = rvpiFirstIndent | rvpiLeftIndent | rvpiRightIndent
    | rvpiSpaceBefore | rvpiSpaceAfter | rvpiAlignment | rvpiLineSpacing | rvpiKeepLinesTogether | rvpiKeepWithNext
    | rvpiTabs;

class TfrmRVPara : public TfrmRVBase {
    Q_OBJECT
public:
    explicit TfrmRVPara(QWidget* parent = nullptr);
    ~TfrmRVPara() override;

    QTabWidget* pc;
    QWidget* ts1;
    QWidget* ts2;
    QWidget* ts3;
    // Item n is alignment n (left, right, centre, justify).
    TRVOfficeRadioGroup* gbAlignment;
    QGroupBox* gbIndents;
    QLabel* lblLeft;
    TRVSpinEdit* seLeftIndent;
    QLabel* lblRight;
    TRVSpinEdit* seRightIndent;
    QLabel* lblFirstLine;
    TRVSpinEdit* seFirstLineIndent;
    TRVOfficeRadioButton* rbPositive;
    TRVOfficeRadioButton* rbNegative;
    QGroupBox* gbSpacing;
    QLabel* lblBefore;
    TRVSpinEdit* seSpaceBefore;
    QLabel* lblAfter;
    TRVSpinEdit* seSpaceAfter;
    QLabel* lblLineSpacing;
    // 0 single, 1 one and a half lines, 2 double, 3 multiple.
    QComboBox* cmbLineSpacing;
    QLabel* lblBy;
    TRVSpinEdit* seLineSpacingValue;
    QGroupBox* gbSample;
    TZozaRiza* rv;
    QLabel* lblTabPos;
    TRVSpinEdit* seTabPos;
    TRVOwnerDrawListBox* lstTabs;
    // 0 left, 1 right, 2 centre.
    TRVOfficeRadioGroup* rgTabAlign;
    // 0 none, then ".", "-", "_" and the middle dot, each as the fifth character of its item.
    TRVRadioGroup* rgLeader;
    QPushButton* btnSet;
    QPushButton* btnDelete;
    QPushButton* btnDeleteAll;
    QLabel* lblDelTabs;
    QLabel* lblDelTabList;
    QGroupBox* gbPagination;
    QCheckBox* cbKeepWithNext;
    QCheckBox* cbKeepLinesTogether;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // The sample's style sheet; only paragraph style 1 "Main" follows the dialog.
    std::unique_ptr<TRVStyle> rvs;
    // The edited tab stops.
    TRVTabInfos Tabs;
    // The positions to delete from every selected paragraph, ascending, each once.
    TRVIntegerList DeletedTabs;
    // The user chose to delete all tab stops.
    bool DeleteAllTabs = false;
    // The user pressed Set, Delete or Delete all.
    bool TabsModified = false;

    // Copies the tab stops into Tabs and lists them.
    void SetTabs(const TRVTabInfos& tabs);
    void HideTabsPage();
    // The editor's margins: the least left and right indents are their negatives, and the
    // sample's margins half of them (toward zero).
    void SetEditorMargins(int leftMargin, int rightMargin);

    // Fills the controls as the paragraph action does: each property whose bit is in `valid`
    // shows its value from `para`, every other stays mixed; without rvpiTabs the tabs page is
    // hidden. A line spacing that is no percentage (other than a spacing of 0) shows mixed.
    void FillFrom(const TCustomRVParaInfo& para, TRVParaInfoProperties valid);
    // Writes the properties that are not mixed into `para` and returns their bits; with
    // rvpiTabs `para.Tabs` holds the tab stops to add (DeleteAllTabs and DeletedTabs say what
    // to remove first).
    TRVParaInfoProperties ReadTo(TCustomRVParaInfo& para) const;

    // Handlers.
    void UpdateSample();
    void seFirstLineIndentChange();
    void seLeftIndentChange();
    void rbFLClick();
    void cmbLineSpacingClick();
    void seLineSpacingValueChange();
    void FillTabList(int index);
    void lstTabsClick();
    void seTabPosChange();
    void btnSetClick();
    void btnDeleteClick();
    void btnDeleteAllClick();
    void UpdateDeletedTabsLabel();
    void lstTabsDrawItem(qv::Canvas& canvas, int index, const qv::TRect& rect, bool selected) const;

    void Localize() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int MinLeft() const;
    // The rounded value of a spin edit; 0 when blank.
    static int Rounded(const TRVSpinEdit* edit);

    bool m_adjustingIndents = false;
    bool m_settingTabPos = false;
};
