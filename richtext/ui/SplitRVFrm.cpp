// The Split dialog.
#include "richtext/ui/SplitRVFrm.h"

#include "richtext/ui/RVSpinEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedLayout>
#include <QVBoxLayout>

// Builds a form with two alternative groups of settings, one for splitting into columns and rows
// and one for unmerging, and shows the group whose radio button is checked. Both groups lie on top
// of each other in one stacked layout, and rbClick switches them by visibility alone. The form
// only collects input: the caller reads the public edits and check boxes.
TfrmRVSplit::TfrmRVSplit(QWidget* parent)
    : TfrmRVBase(parent)
{
    setObjectName("frmRVSplit");
    HelpContext = 92000;
    GroupBox1 = Named(new QGroupBox(this), "GroupBox1");
    rbSplit = Named(new QRadioButton(GroupBox1), "rbSplit");
    rbUnmerge = Named(new QRadioButton(GroupBox1), "rbUnmerge");
    rbSplit->setChecked(true);

    // Made without a parent, like panUnmerge below; adding it to the stacked layout makes it a
    // child of the place widget.
    panSplit = Named(new QGroupBox, "panSplit");
    Label1 = Named(new QLabel(panSplit), "Label1");
    seColumns = Named(new TRVSpinEdit(panSplit), "seColumns");
    seColumns->SetMinValue(1);
    seColumns->SetMaxValue(100);
    seColumns->SetValue(2);
    Label2 = Named(new QLabel(panSplit), "Label2");
    seRows = Named(new TRVSpinEdit(panSplit), "seRows");
    seRows->SetMinValue(1);
    seRows->SetMaxValue(500);
    seRows->SetValue(2);
    cbMerge = Named(new QCheckBox(panSplit), "cbMerge");
    Label1->setBuddy(seColumns);
    Label2->setBuddy(seRows);
    auto* splitGrid = new QGridLayout(panSplit);
    splitGrid->addWidget(Label1, 0, 0);
    splitGrid->addWidget(seColumns, 0, 1);
    splitGrid->addWidget(Label2, 1, 0);
    splitGrid->addWidget(seRows, 1, 1);
    splitGrid->addWidget(cbMerge, 2, 0, 1, 2);
    splitGrid->setColumnStretch(0, 1);

    panUnmerge = Named(new QGroupBox, "panUnmerge");
    cbUnmergeCols = Named(new QCheckBox(panUnmerge), "cbUnmergeCols");
    cbUnmergeRows = Named(new QCheckBox(panUnmerge), "cbUnmergeRows");
    cbUnmergeCols->setChecked(true);
    cbUnmergeRows->setChecked(true);
    auto* unmergeBox = new QVBoxLayout(panUnmerge);
    unmergeBox->addWidget(cbUnmergeCols);
    unmergeBox->addWidget(cbUnmergeRows);
    // Keeps the two check boxes at the top when the shared place is taller than they need.
    unmergeBox->addStretch();

    // The two groups share one place and size; the checked radio button decides which one
    // shows.
    auto* place = new QWidget(GroupBox1);
    auto* stack = new QStackedLayout(place);
    // StackAll leaves the visibility of both groups to rbClick; the default mode would show only
    // the layout's own current widget.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(panSplit);
    stack->addWidget(panUnmerge);
    auto* group = new QVBoxLayout(GroupBox1);
    group->addWidget(rbSplit);
    group->addWidget(place);
    group->addWidget(rbUnmerge);

    btnOk = Named(new QPushButton(this), "btnOk");
    btnCancel = Named(new QPushButton(this), "btnCancel");
    SetModalResult(btnOk, 1);
    SetModalResult(btnCancel, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* main = new QVBoxLayout(this);
    main->addWidget(GroupBox1);
    main->addStretch();
    main->addLayout(buttons);
    resize(296, 245);

    // rbSplit was checked before the signals were connected, so the first state has to be applied
    // by hand.
    rbClick();
    // Switching toggles both buttons, so rbClick runs twice per change. That is harmless, since it
    // only reads the current checks, and the last run sees the final state.
    connect(rbSplit, &QRadioButton::toggled, this, &TfrmRVSplit::rbClick);
    connect(rbUnmerge, &QRadioButton::toggled, this, &TfrmRVSplit::rbClick);
    FormCreate();
}

void TfrmRVSplit::rbClick()
{
    // Hiding a group keeps its values: 5 columns entered here are still there after a switch to
    // unmerge and back.
    panSplit->setVisible(rbSplit->isChecked());
    panUnmerge->setVisible(rbUnmerge->isChecked());
}

void TfrmRVSplit::Localize()
{
    TfrmRVBase::Localize();
    btnOk->setText(RVText(208));
    btnCancel->setText(RVText(209));
    setWindowTitle(RVText(583));
    GroupBox1->setTitle(RVTextPadded(584));
    rbSplit->setText(RVText(585));
    rbUnmerge->setText(RVText(586));
    Label1->setText(RVText(587));
    Label2->setText(RVText(588));
    cbMerge->setText(RVText(589));
    cbUnmergeCols->setText(RVText(590));
    cbUnmergeRows->setText(RVText(591));
}
