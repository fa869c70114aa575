// The program's embedded resources through Qt's resource system.
#include "platform/Resource.h"

#include <QFile>
#include <QString>

namespace qv {

// Joins type and name into a resource path and copies that file's whole content into a string the
// caller owns.
std::optional<std::string> ReadProgramResource(const std::string& type, const std::string& name)
{
    // Without a name the path would end at a directory.
    if (name.empty())
        return std::nullopt;
    QString path = QStringLiteral(":/");
    if (!type.empty())
        path += QString::fromStdString(type) + QLatin1Char('/');
    path += QString::fromStdString(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // Passing the size keeps embedded zero bytes of binary data.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}
