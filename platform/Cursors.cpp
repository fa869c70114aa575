// The screen's cursor table over Qt's cursors, with the pictures read from the resources.
#include "platform/Cursors.h"

#include "platform/QtConvert.h"

#include <QCursor>
#include <QGuiApplication>
#include <QFile>
#include <QPixmap>
#include <QRegularExpression>

#include <map>
#include <mutex>

namespace qv {

namespace {

// Keeps a table from cursor number to picture name and fills in the Qt cursor on first use.
// LoadCursorResource records only the name, and ScreenCursor loads the picture once and hands out
// copies; numbers missing from the table become standard shapes. One mutex guards the table in all
// three functions that reach it.
struct Entry {
    std::string Name;
    bool Loaded = false;
    QCursor Cursor;
};

std::mutex g_mutex;
std::map<TCursor, Entry>& Table()
{
    static std::map<TCursor, Entry> table;
    return table;
}

// The hot spot of an XPM picture: the fifth and sixth numbers of its values string.
QPoint XpmHotSpot(const QByteArray& xpm, const QSize& size)
{
    static const QRegularExpression values(R"re("\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)(?:\s+(\d+)\s+(\d+))?\s*")re");
    const QRegularExpressionMatch match = values.match(QString::fromLatin1(xpm));
    // A values string of "32 32 3 1 5 7" gives the point 5,7; with only four numbers groups 5 and
    // 6 stay empty and a 32 by 32 picture gets 16,16.
    if (match.hasMatch() && match.capturedLength(5) > 0) {
        const int x = match.captured(5).toInt();
        const int y = match.captured(6).toInt();
        if (x >= 0 && y >= 0 && x < size.width() && y < size.height())
            return {x, y};
    }
    return {size.width() / 2, size.height() / 2};
}

QCursor LoadPicture(const std::string& name)
{
    QFile file(QStringLiteral(":/cursors/") + QString::fromStdString(name) + QStringLiteral(".xpm"));
    if (!file.open(QIODevice::ReadOnly))
        return QCursor(Qt::ArrowCursor);
    const QByteArray bytes = file.readAll();
    QPixmap picture;
    if (!picture.loadFromData(bytes, "XPM") || picture.isNull())
        return QCursor(Qt::ArrowCursor);
    const QPoint hot = XpmHotSpot(bytes, picture.size());
    return QCursor(picture, hot.x(), hot.y());
}

}

void LoadCursorResource(TCursor number, std::string_view resourceName)
{
    std::lock_guard lock(g_mutex);
    Entry& entry = Table()[number];
    // Registering the same name again keeps the picture already loaded.
    if (entry.Name == resourceName)
        return;
    entry.Name = std::string(resourceName);
    entry.Loaded = false;
}

std::string CursorResourceName(TCursor number)
{
    std::lock_guard lock(g_mutex);
    const auto found = Table().find(number);
    return found == Table().end() ? std::string() : found->second.Name;
}

QCursor ScreenCursor(TCursor cursor)
{
    std::lock_guard lock(g_mutex);
    const auto found = Table().find(cursor);
    if (found == Table().end())
        return QCursor(ToQtCursorShape(cursor));
    Entry& entry = found->second;
    if (!entry.Loaded) {
        entry.Cursor = LoadPicture(entry.Name);
        // Set after a failed load too, so the arrow is kept and the file is not tried again until
        // another name is registered.
        entry.Loaded = true;
    }
    return entry.Cursor;
}

ScopedWaitCursor::ScopedWaitCursor()
{
    // Qt stacks override cursors, so scopes may nest as long as each one restores its own.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

ScopedWaitCursor::~ScopedWaitCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

}
