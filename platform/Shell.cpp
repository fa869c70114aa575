// Shell services on Qt: QDesktopServices for opening, QMimeDatabase for type names.
#include "platform/Shell.h"

#include "platform/Dialogs.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

namespace qv {

namespace {

ShellOpenHandler& InstalledHandler()
{
    static ShellOpenHandler handler;
    return handler;
}

} // namespace

ShellOpenHandler SetShellOpenHandler(ShellOpenHandler handler)
{
    ShellOpenHandler previous = std::move(InstalledHandler());
    InstalledHandler() = std::move(handler);
    return previous;
}

RecordingShell::RecordingShell()
{
    m_previous = SetShellOpenHandler([this](const std::string& target) {
        Opened.push_back(target);
        return Result;
    });
}

RecordingShell::~RecordingShell() { SetShellOpenHandler(std::move(m_previous)); }

bool ShellOpen(const std::string& target, ShowCommand)
{
    if (target.empty())
        return false;
    if (InstalledHandler())
        return InstalledHandler()(target);
    QString text = QString::fromStdString(target);
    QUrl url(text, QUrl::StrictMode);
    // A bare path, or a drive-less relative name, is a local file.
    if (!url.isValid() || url.scheme().size() <= 1)
        url = QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
    return QDesktopServices::openUrl(url);
}

bool IsWebOrMailTarget(const std::string& target)
{
    // The scheme: a letter, then letters, digits, "+", "-" or ".", up to the first colon.
    const size_t colon = target.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        const unsigned char ch = static_cast<unsigned char>(target[i]);
        const bool letter = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
        if (!letter && (i == 0 || !((ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.')))
            return false;
        scheme.push_back(static_cast<char>(letter ? (ch | 0x20) : ch));
    }
    if (scheme == "mailto")
        return colon + 1 < target.size();
    // Web addresses name a host.
    return (scheme == "http" || scheme == "https") && target.compare(colon + 1, 2, "//") == 0
        && colon + 3 < target.size();
}

LinkOpenResult OpenLinkTarget(const std::string& target, const std::string& message)
{
    LinkOpenResult result = LinkOpenResult::Refused;
    // A web address typed without its scheme ("www.example.org", as typed addresses become
    // links) is a web page, as the system's browser takes it.
    const bool bareWeb = target.size() > 4 && (target[0] | 0x20) == 'w' && (target[1] | 0x20) == 'w'
        && (target[2] | 0x20) == 'w' && target[3] == '.' && target.find(':') == std::string::npos;
    const std::string address = bareWeb ? "http://" + target : target;
    if (IsWebOrMailTarget(address))
        result = ShellOpen(address) ? LinkOpenResult::Opened : LinkOpenResult::Failed;
    if (result != LinkOpenResult::Opened)
        MessageDlg(message.empty() ? "Cannot navigate to \"" + target + "\"" : message, MsgDlgType::Warning, mbOK);
    return result;
}

std::string FileTypeName(const std::string& path)
{
    if (path.empty())
        return {};
    QMimeDatabase database;
    QMimeType type = database.mimeTypeForFile(QString::fromStdString(path));
    if (!type.isValid() || type.isDefault())
        return {};
    return type.comment().toStdString();
}

}
