// The Cell Spacing dialog.
#include "richtext/ui/SpacingRVFrm.h"

#include "richtext/ui/RVSpinEdit.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

// Adapts the inherited four-sides form to table spacing: it adds a heading over each pair of
// columns in m_sidesGrid, a sunken line between the pairs, and limits of -1 to 30 on the four
// edits. The base is built with ByDerived, and FormCreate is called here at the end, once the
// added widgets exist.
TfrmRVSpacing::TfrmRVSpacing(QWidget* parent)
    : TfrmRVFourSides(parent, TRVFormCreation::ByDerived)
{
    setObjectName("frmRVSpacing");
    HelpContext = 91900;
    Label5 = Named(new QLabel(gb), "Label5");
    Label6 = Named(new QLabel(gb), "Label6");
    for (QLabel* heading : {Label5, Label6}) {
        heading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        heading->setWordWrap(true);
    }
    Bevel1 = Named(new QFrame(gb), "Bevel1");
    Bevel1->setFrameShape(QFrame::VLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    m_sidesGrid->addWidget(Label5, 0, 0, 1, 2);
    m_sidesGrid->addWidget(Bevel1, 0, 2, 3, 1, Qt::AlignHCenter);
    m_sidesGrid->addWidget(Label6, 0, 3, 1, 2);
    for (TRVSpinEdit* edit : {seTop, seBottom, seLeft, seRight}) {
        edit->SetMinValue(-1);
        edit->SetMaxValue(30);
    }
    resize(393, 190);
    FormCreate();
}

void TfrmRVSpacing::Localize()
{
    TfrmRVFourSides::Localize();
    setWindowTitle(RVText(564));
    gb->setTitle(RVTextPadded(565));
    Label5->setText(RVText(566));
    Label6->setText(RVText(567));
    // The text ids run crosswise within each pair: top takes 569 and bottom 568, left takes 571
    // and right 570.
    lblTop->setText(RVText(569));
    lblBottom->setText(RVText(568));
    lblLeft->setText(RVText(571));
    lblRight->setText(RVText(570));
}
