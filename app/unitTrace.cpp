// The trace window: the lines a model writes with Trace; stays on top.
#include "app/unitTrace.h"

#include "app/FormPlacement.h"
#include "platform/Dialogs.h"
#include "platform/Graphics.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Keeps a window of trace lines that other code reaches through Instance. The constructor
// registers the window here and the destructor withdraws it. The editor's text alone cannot tell
// no line from one empty line, so AddLine and ClearText maintain a flag beside it, which
// HasNoLines and TraceLines take into account.
TformTrace* g_instance = nullptr;

}

TformTrace::TformTrace(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName("formTrace");
    setWindowTitle(QString::fromUtf8(" Trace"));
    setModal(false);
    SetFormFont(*this, "MS Sans Serif");
    resize(385, 294);
    CenterOnScreen(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    tbTrace = new QPlainTextEdit(this);
    tbTrace->setObjectName("tbTrace");
    tbTrace->setMinimumSize(377, 265);
    tbTrace->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tbTrace->setPlainText("tbTrace");
    layout->addWidget(tbTrace, 1);
    btnClose = new QPushButton(QString::fromUtf8("Zavřít"), this);
    btnClose->setObjectName("btnClose");
    btnClose->setToolTip(QString::fromUtf8("Zavřít"));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    // Hiding keeps the window, its lines and the registered pointer alive.
    connect(btnClose, &QPushButton::clicked, this, &QWidget::hide);
    qv::KeepDefaultButtonOnly(*this);
    g_instance = this;
}

TformTrace::~TformTrace()
{
    // A window created later may have taken the place over, and must stay registered when this one
    // goes.
    if (g_instance == this)
        g_instance = nullptr;
}

TformTrace* TformTrace::Instance()
{
    return g_instance;
}

bool TformTrace::HasNoLines() const
{
    return tbTrace->document()->isEmpty() && !m_oneEmptyLine;
}

void TformTrace::ClearText()
{
    tbTrace->clear();
    // A flag left set would put the next line below an empty one.
    m_oneEmptyLine = false;
}

void TformTrace::AddLine(const QString& line)
{
    // An empty memo and a memo holding one empty line look alike to the editor; the flag keeps
    // the empty first line so that the next line goes below it.
    if (m_oneEmptyLine && tbTrace->document()->isEmpty()) {
        QTextCursor cursor(tbTrace->document());
        cursor.movePosition(QTextCursor::End);
        // Appending to an empty document would fill its first block, so a new block is made: ""
        // and then "a" give two lines.
        cursor.insertBlock();
        cursor.insertText(line);
    } else {
        // Must be worked out before the append, while the document still shows whether this is the
        // first line.
        m_oneEmptyLine = line.isEmpty() && tbTrace->document()->isEmpty();
        tbTrace->appendPlainText(line);
        return;
    }
    m_oneEmptyLine = false;
}

QStringList TformTrace::TraceLines() const
{
    // Splitting an empty text gives one empty entry, which is right only when the flag is set.
    if (HasNoLines())
        return {};
    return tbTrace->toPlainText().split('\n');
}
