// The picture size window.
#include "app/unitGraphSize.h"

#include "app/FormPlacement.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/QtConvert.h"
#include "platform/Rtl.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Lets the user enter a picture width and height and hands them over as integers above zero. The
// constructor registers the window in g_instance, which Instance returns and the destructor
// clears. btnOKClick refuses a zero or negative number while the window is open but lets other
// text through; GraphWidth and GraphHeight then parse the edits again through ReadSize, which
// throws in both cases, so a caller must expect an exception.
TformGraphSize* g_instance = nullptr;

const char kSizeNotPositive[] = "Rozměr obrázku musí být větší než 0.";

int ReadSize(const QLineEdit& edit)
{
    const int size = qv::StrToInt(qv::QStringToAnsi(edit.text()));
    if (size <= 0)
        throw qv::Exception(kSizeNotPositive);
    return size;
}

}

TformGraphSize::TformGraphSize(QWidget* parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName("formGraphSize");
    setWindowTitle(QString::fromUtf8(" Rozměr"));
    setModal(true);
    setFixedSize(215, 52);

    Label1 = new QLabel(QString::fromUtf8("Graf šířka"), this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(8, 4, 70, 14);
    Label2 = new QLabel(QString::fromUtf8("Graf výška"), this);
    Label2->setObjectName("Label2");
    Label2->setGeometry(80, 4, 70, 14);

    tbGraphWidth = new QLineEdit("400", this);
    tbGraphWidth->setObjectName("tbGraphWidth");
    tbGraphWidth->setGeometry(8, 20, 65, 22);
    tbGraphHeight = new QLineEdit("300", this);
    tbGraphHeight->setObjectName("tbGraphHeight");
    tbGraphHeight->setGeometry(80, 20, 65, 22);

    btnOK = new QPushButton("OK", this);
    btnOK->setObjectName("btnOK");
    btnOK->setGeometry(152, 18, 55, 25);
    connect(btnOK, &QPushButton::clicked, this, &TformGraphSize::btnOKClick);
    qv::KeepDefaultButtonOnly(*this);

    CenterOnScreen(*this);
    g_instance = this;
}

TformGraphSize::~TformGraphSize()
{
    // A window created later has replaced the pointer and must keep its entry when an older one
    // goes.
    if (g_instance == this)
        g_instance = nullptr;
}

TformGraphSize* TformGraphSize::Instance()
{
    return g_instance;
}

int TformGraphSize::ShowModal()
{
    // The result is QDialog::Accepted after OK and QDialog::Rejected after the close box.
    return exec();
}

int TformGraphSize::GraphWidth() const
{
    return ReadSize(*tbGraphWidth);
}

int TformGraphSize::GraphHeight() const
{
    return ReadSize(*tbGraphHeight);
}

void TformGraphSize::btnOKClick()
{
    // A text that is no integer is left to the caller that reads it, which reports it.
    for (QLineEdit* edit : {tbGraphWidth, tbGraphHeight}) {
        std::int32_t size = 0;
        // With "0" and "-5" the loop stops at the width; "abc" and "300" both pass, as a failed
        // conversion skips the second test.
        if (qv::TryStrToInt(qv::QStringToAnsi(edit->text()), size) && size <= 0) {
            qv::ShowMessage(kSizeNotPositive);
            edit->setFocus();
            edit->selectAll();
            return;
        }
    }
    accept();
}
