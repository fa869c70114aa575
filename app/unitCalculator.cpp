// The calculator: evaluates an expression against the compiled model.
#include "app/unitCalculator.h"

#include "app/FormPlacement.h"
#include "app/ModelCodePage.h"
#include "app/unitModel.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"
#include "platform/QtConvert.h"
#include "script/fs_iinterpreter.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <exception>

namespace {

// Set at the end of the constructor, so Instance does not hand out a half-built window. It does
// not own the window.
TformCalculator* g_instance = nullptr;

}

TformCalculator::TformCalculator(QWidget* parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName("formCalculator");
    setWindowTitle(QString::fromUtf8(" Kalkulátor"));
    setModal(true);
    SetFormFont(*this, "Tahoma");
    resize(351, 138);
    CenterOnScreen(*this);

    Label1 = new QLabel(QString::fromUtf8("Výraz"), this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(5, 4, 60, 14);
    ExpressionE = new QLineEdit(this);
    ExpressionE->setObjectName("ExpressionE");
    ExpressionE->setGeometry(5, 20, 317, 21);
    // The expression is compiled as 8-bit text: a character it cannot hold would become "?".
    KeepToModelCodePage(*ExpressionE, ReportRefusedToModel);
    btnVypocet = new QPushButton("=", this);
    btnVypocet->setObjectName("btnVypocet");
    btnVypocet->setGeometry(325, 20, 22, 21);
    Label2 = new QLabel(QString::fromUtf8("Výsledek"), this);
    Label2->setObjectName("Label2");
    Label2->setGeometry(5, 46, 60, 14);
    ResultM = new QPlainTextEdit(this);
    ResultM->setObjectName("ResultM");
    ResultM->setGeometry(5, 63, 341, 69);
    ResultM->setReadOnly(true);

    // The button and Enter both go through EvaluateCommand rather than Evaluate, so that an
    // exception does not leave a Qt slot.
    connect(btnVypocet, &QPushButton::clicked, this, &TformCalculator::EvaluateCommand);
    connect(ExpressionE, &QLineEdit::returnPressed, this, &TformCalculator::EvaluateCommand);
    // Enter evaluates through the expression edit, not through a default button.
    qv::KeepDefaultButtonOnly(*this);

    // Stores the function, not the script it returns, so each evaluation asks for the script that
    // is current at that moment.
    ScriptSource = &TformModel::InstanceScript;
    ShowModal = ShowModalWithoutWaiting;
    g_instance = this;
}

TformCalculator::~TformCalculator()
{
    // A newer window may have registered itself in the meantime, and destroying an older one must
    // not take that entry away.
    if (g_instance == this)
        g_instance = nullptr;
}

TformCalculator* TformCalculator::Instance()
{
    return g_instance;
}

void TformCalculator::Evaluate()
{
    fs::TfsScript* script = ScriptSource ? ScriptSource() : nullptr;
    // Without a script nothing happens: the old result stays and the expression is not selected.
    if (!script)
        return;
    // If this throws, the two lines below are skipped, so the previous result and the selection
    // remain as they were.
    qv::Variant value = script->EvaluateExpression(qv::QStringToAnsi(ExpressionE->text()));
    ResultM->setPlainText(value.IsNull() ? QString() : qv::AnsiToQString(value.AsString()));
    // With the whole expression selected, the next typed character replaces it.
    ExpressionE->selectAll();
}

void TformCalculator::EvaluateCommand()
{
    try {
        Evaluate();
    } catch (const std::exception& error) {
        qv::ShowErrorMessage(error.what());
    }
}

// Prepares the window before ShowModal because a replaced ShowModal need not show it, and then
// showEvent would not run.
int TformCalculator::Execute()
{
    PrepareShow();
    return ShowModal(*this);
}

// Called from Execute and again from showEvent; doing it twice has the same effect as once.
void TformCalculator::PrepareShow()
{
    ExpressionE->selectAll();
    ResultM->clear();
}

// Covers a window shown directly and not through Execute, which therefore also opens with an empty
// result and the focus in the expression.
void TformCalculator::showEvent(QShowEvent* event)
{
    PrepareShow();
    ExpressionE->setFocus();
    QDialog::showEvent(event);
}

void TformCalculator::keyPressEvent(QKeyEvent* event)
{
    // Enter belongs to the expression edit; Esc closes as in every dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The line edit has already reported Enter through returnPressed and then passes the key
        // on to its parent. Accepting it here keeps it from QDialog, which would press a default
        // button with it.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
