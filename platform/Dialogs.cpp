// Message boxes and file dialogs on Qt, and the provider switch that tests use.
#include "platform/Dialogs.h"
#include "platform/DialogsTestDouble.h"

#include "platform/Exception.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace qv {

namespace {

struct ButtonMap {
    MsgDlgButton button;
    QMessageBox::StandardButton qt;
    int result;
};

// ORDER: the order in which the buttons stand in a box.
constexpr ButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
    {mbAll, QMessageBox::YesAll, mrAll},
    {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
    {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
};

QString Caption(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning:
        return QString::fromUtf8("Varování");
    case MsgDlgType::Error:
        return QString::fromUtf8("Chyba");
    case MsgDlgType::Information:
        return QString::fromUtf8("Informace");
    case MsgDlgType::Confirmation:
        return QString::fromUtf8("Potvrzení");
    case MsgDlgType::Custom:
        break;
    }
    return QApplication::applicationName();
}

QMessageBox::Icon BoxIcon(MsgDlgType type)
{
    switch (type) {
    case MsgDlgType::Warning:
        return QMessageBox::Warning;
    case MsgDlgType::Error:
        return QMessageBox::Critical;
    case MsgDlgType::Information:
        return QMessageBox::Information;
    case MsgDlgType::Confirmation:
        return QMessageBox::Question;
    case MsgDlgType::Custom:
        break;
    }
    return QMessageBox::NoIcon;
}

// The escape answer of a box: Cancel, else No, else OK, else Cancel as a plain result.
int EscapeResult(MsgDlgButtons buttons)
{
    if (buttons & mbCancel)
        return mrCancel;
    if (buttons & mbNo)
        return mrNo;
    if (buttons & mbOK)
        return mrOk;
    return mrCancel;
}

class QtDialogs : public DialogProvider {
public:
    int MessageDlg(const std::string& text, MsgDlgType type, MsgDlgButtons buttons) override
    {
        if ((buttons & (mbYes | mbNo | mbOK | mbCancel | mbAbort | mbRetry | mbIgnore | mbAll | mbNoToAll | mbYesToAll)) == 0)
            buttons = mbOK;
        QMessageBox box(BoxIcon(type), Caption(type), QString::fromStdString(text), QMessageBox::NoButton,
            QApplication::activeWindow());
        QAbstractButton* escape = nullptr;
        int escapeResult = EscapeResult(buttons);
        for (const ButtonMap& entry : kButtons) {
            if (!(buttons & entry.button))
                continue;
            QPushButton* button = box.addButton(entry.qt);
            if (entry.result == escapeResult)
                escape = button;
        }
        if (escape)
            box.setEscapeButton(escape);
        box.exec();
        QAbstractButton* clicked = box.clickedButton();
        if (!clicked)
            return escapeResult;
        QMessageBox::StandardButton chosen = box.standardButton(clicked);
        for (const ButtonMap& entry : kButtons) {
            if (entry.qt == chosen)
                return entry.result;
        }
        return escapeResult;
    }

    std::optional<std::string> FileDialog(FileDialogKind kind, const FileDialogOptions& options) override
    {
        QFileDialog dialog(QApplication::activeWindow(), QString::fromStdString(options.title));
        dialog.setAcceptMode(kind == FileDialogKind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(kind == FileDialogKind::Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        QStringList filters = QString::fromStdString(QtNameFilters(options.filter)).split(";;", Qt::SkipEmptyParts);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            int index = options.filterIndex - 1;
            if (index >= 0 && index < filters.size())
                dialog.selectNameFilter(filters[index]);
        }
        std::string ext = options.defaultExt;
        while (!ext.empty() && (ext.front() == '*' || ext.front() == '.'))
            ext.erase(ext.begin());
        if (!ext.empty())
            dialog.setDefaultSuffix(QString::fromStdString(ext));
        if (!options.initialDir.empty())
            dialog.setDirectory(QDir(QString::fromStdString(options.initialDir)).absolutePath());
        if (!options.fileName.empty())
            dialog.selectFile(QString::fromStdString(options.fileName));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().first().toStdString();
    }
};

QtDialogs g_qtDialogs;
DialogProvider* g_provider = &g_qtDialogs;

}

DialogProvider& Dialogs()
{
    return *g_provider;
}

ScopedDialogProvider::ScopedDialogProvider(DialogProvider& provider)
    : m_previous(g_provider)
{
    g_provider = &provider;
}

ScopedDialogProvider::~ScopedDialogProvider()
{
    g_provider = m_previous;
}

int MessageDlg(const std::string& text, MsgDlgType type, MsgDlgButtons buttons)
{
    return Dialogs().MessageDlg(text, type, buttons);
}

void ShowMessage(const std::string& text)
{
    Dialogs().MessageDlg(text, MsgDlgType::Custom, mbOK);
}

void ShowErrorMessage(const std::string& text)
{
    Dialogs().MessageDlg(text, MsgDlgType::Error, mbOK);
}

std::optional<std::string> PromptForFileName(FileDialogKind kind, const FileDialogOptions& options)
{
    return Dialogs().FileDialog(kind, options);
}

std::string QtNameFilters(const std::string& filter)
{
    std::string result;
    size_t start = 0;
    while (start < filter.size()) {
        size_t bar = filter.find('|', start);
        if (bar == std::string::npos)
            break;
        std::string description = filter.substr(start, bar - start);
        size_t end = filter.find('|', bar + 1);
        std::string patterns = filter.substr(bar + 1, end == std::string::npos ? std::string::npos : end - bar - 1);
        for (char& c : patterns) {
            if (c == ';')
                c = ' ';
        }
        if (!result.empty())
            result += ";;";
        result += description + " (" + patterns + ")";
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return result;
}

int ScriptedDialogs::MessageDlg(const std::string& text, MsgDlgType type, MsgDlgButtons buttons)
{
    m_boxes.push_back({text, type, buttons});
    if ((buttons & ~static_cast<MsgDlgButtons>(mbOK)) == 0)
        return mrOk;
    if (m_answers.empty())
        throw Exception("Unexpected message box: " + text);
    int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

std::optional<std::string> ScriptedDialogs::FileDialog(FileDialogKind kind, const FileDialogOptions& options)
{
    m_fileRequests.push_back({kind, options});
    if (m_files.empty())
        throw Exception("Unexpected file dialog");
    std::optional<std::string> path = m_files.front();
    m_files.pop_front();
    return path;
}

}
