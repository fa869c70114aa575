// The find and replace dialogs.
#include "platform/FindDialogs.h"

#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qv {

// Builds two modeless search dialogs and turns button clicks into calls to handlers that the owner
// assigns. The constructor of the find dialog lays out a grid, and that of the replace dialog then
// adds its own field and buttons to the same grid, so the two depend on agreed cell positions.
// Each edit of the search text runs the virtual UpdateButtons, which enables the request buttons.
// A click passes the dialog itself to the handler, which reads the text and options back through
// the getters.
TFindDialog::TFindDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Najít"));
    setModal(false);
    auto* layout = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("&Najít:"), this);
    m_find = new QLineEdit(this);
    label->setBuddy(m_find);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_find, 0, 1);
    m_matchCase = new QCheckBox(QStringLiteral("&Rozlišovat velká a malá písmena"), this);
    m_wholeWord = new QCheckBox(QStringLiteral("&Pouze celá slova"), this);
    // Grid row 1 stays empty here: TReplaceDialog puts its replacement field there.
    layout->addWidget(m_wholeWord, 2, 0, 1, 2);
    layout->addWidget(m_matchCase, 3, 0, 1, 2);
    auto* direction = new QGroupBox(QStringLiteral("Směr"), this);
    auto* directionLayout = new QHBoxLayout(direction);
    m_up = new QRadioButton(QStringLiteral("N&ahoru"), direction);
    m_down = new QRadioButton(QStringLiteral("&Dolů"), direction);
    m_down->setChecked(true);
    directionLayout->addWidget(m_up);
    directionLayout->addWidget(m_down);
    layout->addWidget(direction, 4, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    m_findNext = new QPushButton(QStringLiteral("Najít &další"), this);
    m_findNext->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Zrušit"), this);
    buttons->addWidget(m_findNext);
    buttons->addWidget(m_cancel);
    buttons->addStretch();
    // TReplaceDialog looks this column up at cell (0, 2) and casts it to QVBoxLayout, so its place
    // and type must change in both constructors together.
    layout->addLayout(buttons, 0, 2, 5, 1);
    connect(m_find, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    // A search that fails shows its error here; the dialog stays open for the next one.
    connect(m_findNext, &QPushButton::clicked, this, [this] {
        if (OnFind && !m_find->text().isEmpty())
            Guarded([this] { OnFind(*this); });
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // During this constructor the call reaches only TFindDialog's version, even for a replace
    // dialog, whose constructor therefore calls it again.
    UpdateButtons();
}

std::string TFindDialog::FindText() const { return m_find->text().toStdString(); }
void TFindDialog::SetFindText(const std::string& text) { m_find->setText(QString::fromStdString(text)); }
bool TFindDialog::MatchCase() const { return m_matchCase->isChecked(); }
void TFindDialog::SetMatchCase(bool value) { m_matchCase->setChecked(value); }
bool TFindDialog::WholeWord() const { return m_wholeWord->isChecked(); }
void TFindDialog::SetWholeWord(bool value) { m_wholeWord->setChecked(value); }
bool TFindDialog::Down() const { return m_down->isChecked(); }
// The two radio buttons share a parent and exclude each other, so checking one clears the other.
void TFindDialog::SetDown(bool value) { (value ? m_down : m_up)->setChecked(true); }

void TFindDialog::Execute()
{
    show();
    raise();
    activateWindow();
}

void TFindDialog::done(int result)
{
    // The base call hides the dialog first, so OnClose runs with it already hidden.
    QDialog::done(result);
    if (OnClose)
        OnClose(*this);
}

void TFindDialog::UpdateButtons() { m_findNext->setEnabled(!m_find->text().isEmpty()); }

TReplaceDialog::TReplaceDialog(QWidget* parent)
    : TFindDialog(parent)
{
    setWindowTitle(QStringLiteral("Nahradit"));
    auto* layout = static_cast<QGridLayout*>(this->layout());
    auto* label = new QLabel(QStringLiteral("Nahradit &čím:"), this);
    m_replaceWith = new QLineEdit(this);
    label->setBuddy(m_replaceWith);
    layout->addWidget(label, 1, 0);
    layout->addWidget(m_replaceWith, 1, 1);
    // Tab goes from the text to find on to its replacement, as the fields stand.
    setTabOrder(m_find, m_replaceWith);
    m_replace = new QPushButton(QStringLiteral("&Nahradit"), this);
    m_replaceAll = new QPushButton(QStringLiteral("Nahradit &vše"), this);
    auto* buttons = static_cast<QVBoxLayout*>(layout->itemAtPosition(0, 2)->layout());
    // The column holds Find Next at 0 and Cancel at 1; inserting at 1 and then 2 gives Find Next,
    // Replace, Replace All, Cancel.
    buttons->insertWidget(1, m_replace);
    buttons->insertWidget(2, m_replaceAll);
    connect(m_replace, &QPushButton::clicked, this, [this] {
        if (OnReplace && !m_find->text().isEmpty())
            Guarded([this] { OnReplace(*this); });
    });
    connect(m_replaceAll, &QPushButton::clicked, this, [this] {
        if (OnReplaceAll && !m_find->text().isEmpty())
            Guarded([this] { OnReplaceAll(*this); });
    });
    UpdateButtons();
}

std::string TReplaceDialog::ReplaceText() const { return m_replaceWith->text().toStdString(); }
void TReplaceDialog::SetReplaceText(const std::string& text) { m_replaceWith->setText(QString::fromStdString(text)); }

void TReplaceDialog::UpdateButtons()
{
    TFindDialog::UpdateButtons();
    // Null until the constructor has made the button. Testing m_replace covers m_replaceAll too,
    // as no text changes between their creation.
    if (!m_replace)
        return;
    // Only an empty text disables the buttons; a single space counts as something to find.
    const bool any = !m_find->text().isEmpty();
    m_replace->setEnabled(any);
    m_replaceAll->setEnabled(any);
}

}
