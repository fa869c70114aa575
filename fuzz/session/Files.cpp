// The files of the editing sessions.
#include "fuzz/session/Files.h"

#include "platform/Bitmap.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <utility>

namespace session {

namespace {

const ChoosableFiles& Files()
{
    static QTemporaryDir folder;
    static ChoosableFiles files = [] {
        ChoosableFiles made;
        for (const auto& [w, h] : {std::pair {24, 16}, std::pair {60, 44}}) {
            qv::Bitmap bitmap(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    bitmap.SetPixel(x, y, static_cast<qv::TColor>((x * 8) | ((y * 8) << 8)));
            const std::string path = folder.filePath(QString("picture-%1.bmp").arg(w)).toStdString();
            QFile file(QString::fromStdString(path));
            if (file.open(QIODevice::WriteOnly)) {
                const std::string bytes = bitmap.SaveToBytes();
                file.write(bytes.data(), static_cast<qint64>(bytes.size()));
            }
            made.Pictures.push_back(path);
        }
        auto write = [&](const char* name, const std::string& bytes, int filter) {
            const std::string path = folder.filePath(name).toStdString();
            QFile file(QString::fromStdString(path));
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes.data(), static_cast<qint64>(bytes.size()));
            made.Documents.emplace_back(path, filter);
        };
        // Entries of the insert dialog: RVF 1, RTF 2, text found out 3.
        write("inserted.rtf",
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\qc centred {\\b bold}\\par"
            "\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row\\pard "
            "{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}\\fi-360\\li720 item\\par}",
            2);
        write("inserted.txt", "first line\r\nsecond\ttabbed line\r\n\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD", 3);
        // A note with its reference, as the editor writes one; an endnote is marked \ftnalt.
        for (const bool endnote : {false, true}) {
            const std::string name = endnote ? "endnote.rtf" : "footnote.rtf";
            const std::string path = folder.filePath(QString::fromStdString(name)).toStdString();
            QFile file(QString::fromStdString(path));
            const std::string rtf = std::string("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\plain\\f0\\fs20 \\chftn{\\footnote")
                + (endnote ? "\\ftnalt" : "") + "\\uc0 \\pard\\plain\\f0\\fs20 \\chftn  the "
                + (endnote ? "endnote" : "footnote") + "}}";
            if (file.open(QIODevice::WriteOnly))
                file.write(rtf.data(), static_cast<qint64>(rtf.size()));
            made.Notes[endnote ? 1 : 0] = path;
        }
        return made;
    }();
    return files;
}

} // namespace

ChoosableFiles SessionFiles(const std::string& folder)
{
    ChoosableFiles files = Files();
    files.Folder = folder;
    auto copyIn = [&](std::string& path) {
        const QString copy = QString::fromStdString(folder) + '/' + QFileInfo(QString::fromStdString(path)).fileName();
        QFile::copy(QString::fromStdString(path), copy);
        path = copy.toStdString();
    };
    for (auto& [path, filter] : files.Documents)
        copyIn(path);
    // A note's file too: an Open that takes the choice an Insert Footnote left when its dialog
    // did not come opens the note as the document, which Save then writes back.
    for (std::string& note : files.Notes)
        copyIn(note);
    return files;
}

} // namespace session
