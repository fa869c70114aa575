// The characters a model can hold, and line edits that take no others.
#include "app/ModelCodePage.h"

#include "app/unitModel.h"

#include "platform/Clipboard.h"
#include "platform/CodePage.h"
#include "platform/Messages.h"
#include "platform/QtConvert.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

#include <optional>
#include <string>
#include <utility>

namespace {

// Keeps the characters the model's code page lacks out of one line edit: its event filter
// takes the keys, the paste key and an input method's text, its validator whatever reaches the
// text another way. Owned by the edit.
class ModelCodePageFilter : public QValidator {
public:
    ModelCodePageFilter(QLineEdit& edit, std::function<void(const QString&)> refused)
        : QValidator(&edit)
        , m_edit(edit)
        , m_refused(std::move(refused))
    {
        edit.installEventFilter(this);
    }

    // Whatever reached the text by another way (the context menu's paste, a drop, the
    // selection pasted with the middle button) loses the characters the code page lacks.
    State validate(QString& input, int& position) const override
    {
        QString refused;
        const QString before = input.left(position);
        const QString kept = KeptInModelCodePage(input, refused);
        if (refused.isEmpty())
            return Acceptable;
        QString ignored;
        position = int(KeptInModelCodePage(before, ignored).size());
        input = kept;
        Report(refused);
        return Acceptable;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_edit || m_edit.isReadOnly())
            return false;
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Paste)) {
                const std::optional<std::u16string> text = qv::ClipboardUnicodeText();
                return text && InsertKept(QString::fromStdU16String(*text));
            }
            if (!key->text().isEmpty() && key->text().at(0).unicode() >= 0x20)
                return InsertKept(key->text());
        } else if (event->type() == QEvent::InputMethod) {
            auto* input = static_cast<QInputMethodEvent*>(event);
            QString refused;
            const QString kept = KeptInModelCodePage(input->commitString(), refused);
            if (!refused.isEmpty()) {
                Report(refused);
                if (kept.isEmpty() && m_edit.hasSelectedText() && input->preeditString().isEmpty()) {
                    // Nothing to commit: the composition ends and the selection stays.
                    return true;
                }
                input->setCommitString(kept, input->replacementStart(), input->replacementLength());
            }
        }
        return false;
    }

private:
    // Puts in the kept part of text that holds refused characters, in place of the selection;
    // false (the edit handles the event itself) when it holds none.
    bool InsertKept(const QString& text) const
    {
        QString refused;
        const QString kept = KeptInModelCodePage(text, refused);
        if (refused.isEmpty())
            return false;
        Report(refused);
        if (!kept.isEmpty())
            m_edit.insert(kept);
        return true;
    }

    void Report(const QString& refused) const
    {
        qv::Beep();
        if (m_refused)
            m_refused(refused);
    }

    QLineEdit& m_edit;
    std::function<void(const QString&)> m_refused;
};

}

QString KeptInModelCodePage(const QString& text, QString& refused)
{
    if (qv::Utf16ToCodePageExact(qv::FromQString(text)))
        return text;
    QString kept;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        const QString character = text.mid(i, units);
        if (qv::Utf16ToCodePageExact(qv::FromQString(character)))
            kept += character;
        else
            refused += character;
        i += units - 1;
    }
    return kept;
}

void KeepToModelCodePage(QLineEdit& edit, std::function<void(const QString& refused)> refused)
{
    edit.setValidator(new ModelCodePageFilter(edit, std::move(refused)));
}

void ReportRefusedToModel(const QString& refused)
{
    if (TformModel* model = TformModel::Instance())
        model->ReportCharactersRefused(refused);
}
