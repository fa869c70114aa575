// Shell services on Qt: QDesktopServices for opening, QMimeDatabase for type names.
#include "platform/Shell.h"

#include "platform/Dialogs.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

#include <string>

namespace qv {

namespace {

// Hands targets to the desktop and decides which link targets may go there. OpenLinkTarget runs a
// link through LinkAddress, then IsWebOrMailTarget, and only then ShellOpen; whatever does not
// open ends in a warning box. ShellOpen asks the handler kept in this one static slot first and
// turns to Qt when the slot is empty. RecordingShell fills the slot for its lifetime and puts the
// earlier handler back.
ShellOpenHandler& InstalledHandler()
{
    static ShellOpenHandler handler;
    return handler;
}

} // namespace

ShellOpenHandler SetShellOpenHandler(ShellOpenHandler handler)
{
    // A moved-from std::function has an unspecified state, so the slot must be assigned again
    // right away.
    ShellOpenHandler previous = std::move(InstalledHandler());
    InstalledHandler() = std::move(handler);
    return previous;
}

RecordingShell::RecordingShell()
{
    // The handler holds a pointer to this object, which is why the class cannot be copied and must
    // uninstall it on destruction.
    m_previous = SetShellOpenHandler([this](const std::string& target) {
        Opened.push_back(target);
        return Result;
    });
}

// Restores what the constructor found, so nested recorders must end in the reverse order of their
// creation.
RecordingShell::~RecordingShell() { SetShellOpenHandler(std::move(m_previous)); }

bool ShellOpen(const std::string& target, ShowCommand)
{
    // Comes before the handler test, so an installed handler is not called for an empty target
    // either.
    if (target.empty())
        return false;
    if (InstalledHandler())
        return InstalledHandler()(target);
    QString text = QString::fromStdString(target);
    // A drive path such as C:/a.txt parses with the one-letter scheme "c", hence the length test
    // below.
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
    // Web and file-server addresses name a host.
    return (scheme == "http" || scheme == "https" || scheme == "ftp") && target.compare(colon + 1, 2, "//") == 0
        && colon + 3 < target.size();
}

std::string LinkAddress(const std::string& target)
{
    // A prefix in any case, and a name after it.
    auto startsWith = [&target](const char* prefix) {
        const size_t length = std::char_traits<char>::length(prefix);
        if (target.size() <= length)
            return false;
        for (size_t i = 0; i < length; ++i) {
            const char c = target[i];
            if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != prefix[i])
                return false;
        }
        return true;
    };
    if (startsWith("www."))
        return "http://" + target;
    if (startsWith("ftp."))
        return "ftp://" + target;
    return target;
}

LinkOpenResult OpenLinkTarget(const std::string& target, const std::string& message, const std::string& caption)
{
    LinkOpenResult result = LinkOpenResult::Refused;
    const std::string address = LinkAddress(target);
    if (IsWebOrMailTarget(address))
        result = ShellOpen(address) ? LinkOpenResult::Opened : LinkOpenResult::Failed;
    if (result == LinkOpenResult::Opened)
        return result;
    // Quotes the target as it was given, not the address with the added scheme.
    const std::string text = message.empty() ? "Cannot navigate to \"" + target + "\"" : message;
    if (caption.empty())
        MessageDlg(text, MsgDlgType::Warning, mbOK);
    else
        MessageBox(text, caption, MsgDlgType::Warning, mbOK);
    return result;
}

std::string FileTypeName(const std::string& path)
{
    if (path.empty())
        return {};
    QMimeDatabase database;
    QMimeType type = database.mimeTypeForFile(QString::fromStdString(path));
    // Qt answers an unrecognised file with its default type, application/octet-stream, which is
    // valid but says nothing.
    if (!type.isValid() || type.isDefault())
        return {};
    return type.comment().toStdString();
}

}
