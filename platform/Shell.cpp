// Shell services on Qt: QDesktopServices for opening, QMimeDatabase for type names.
#include "platform/Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

namespace qv {

bool ShellOpen(const std::string& target, ShowCommand)
{
    if (target.empty())
        return false;
    QString text = QString::fromStdString(target);
    QUrl url(text, QUrl::StrictMode);
    // A bare path, or a drive-less relative name, is a local file.
    if (!url.isValid() || url.scheme().size() <= 1)
        url = QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
    return QDesktopServices::openUrl(url);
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
