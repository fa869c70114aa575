// The files of an editing session read back.
#include "fuzz/session/ReadBack.h"

#include "fuzz/FuzzDocument.h"
#include "fuzz/session/PageEditor.h"
#include "fuzz/session/Reading.h"
#include "platform/Graphics.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/io/RVRTFProps.h"
#include "richtext/table/RVTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace session {

namespace {

std::string FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// What a program prints on its standard output and error; the exit code is -1 when it did not
// run to its end.
struct Run {
    int ExitCode = -1;
    std::string Out, Error;
};

Run RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.ExitCode = process.exitCode();
    run.Out = process.readAllStandardOutput().toStdString();
    run.Error = process.readAllStandardError().toStdString();
    return run;
}

// Whether a face of this machine draws the character: one that none does prints as a missing
// glyph, which reads as no character at all.
bool SomeFaceDraws(char32_t c)
{
    static std::map<char32_t, bool> known;
    const auto found = known.find(c);
    if (found != known.end())
        return found->second;
    const Run run = RunProgram("fc-list", {QString(":charset=%1").arg(static_cast<unsigned>(c), 0, 16), "family"});
    return known[c] = run.ExitCode == 0 && !run.Out.empty();
}

// The characters a reader finds in the text: compatibility forms as their letters (a printed
// ligature or an Arabic letter's presentation form reads as its letters), case folded (capitals
// of a style print the letters in upper case), without white space, format and control
// characters and variation selectors, which print nothing.
std::u32string ReadableCharacters(const QString& text)
{
    std::u32string out;
    for (const char32_t c : text.normalized(QString::NormalizationForm_KC).toCaseFolded().toUcs4()) {
        const QChar::Category category = QChar::category(c);
        if (QChar::isSpace(c) || category == QChar::Other_Format || category == QChar::Other_Control
            || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF))
            continue;
        out += c;
    }
    return out;
}

// The text of the document and of its tables' cells, not of its notes, in the faces that print
// the characters they hold (a symbol face prints other ones), from paragraphs that wrap (a line
// that does not may run off the printed page).
void PrintableText(TCustomRVData& data, TRVStyle& style, QString& out, int depth)
{
    if (depth > 16)
        return;
    for (int i = 0; i < data.GetItemCount(); ++i) {
        TCustomRVItemInfo* item = data.GetItem(i);
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item)) {
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c))
                        PrintableText(*cell->GetRVData(), style, out, depth + 1);
            continue;
        }
        // Items of a line run on: a mark may stand in the item after its letter's.
        if (item->IsParaStart() || item->GetBR())
            out += ' ';
        if (item->StyleNo < 0 || (style.ParaStyles()[item->ParaNo].Options & rvpaoNoWrap))
            continue;
        const TFontInfo& font = style.TextStyles()[data.GetActualStyle(*item)];
        if (font.Charset == qv::SYMBOL_CHARSET)
            continue;
        out += QString::fromStdU16String(WideOf(data, i));
    }
}

} // namespace

FolderFiles FilesIn(const std::string& folder)
{
    FolderFiles files;
    for (const QFileInfo& file : QDir(QString::fromStdString(folder)).entryInfoList(QDir::Files, QDir::Name))
        files[file.fileName().toStdString()] = FileBytes(file.absoluteFilePath());
    return files;
}

ReadBack::ReadBack(CopyMaker makeCopy, Failure fail)
    : m_makeCopy(std::move(makeCopy))
    , m_fail(std::move(fail))
{
}

void ReadBack::Fail(const std::string& what)
{
    m_fail(what);
    __builtin_trap();
}

void ReadBack::CheckRTF(TZozaRizaEdit& document, TRVStyle& style)
{
    TRVMemoryStream stream;
    if (!document.SaveRTFToStream(stream, false))
        Fail("the RTF was not saved");
    const std::string rtf(stream.Bytes());
    TZozaRizaEdit& copy = m_makeCopy();
    if (!copy.LoadRTF(MemoryFile(rtf)))
        Fail("the RTF does not read back (error " + std::to_string(copy.RTFReadProperties().ErrorCode) + ")");
    copy.Format();
    SameParagraphs(document, style, copy, *copy.GetStyle(), rtf);
}

void ReadBack::SameParagraphs(
    TZozaRizaEdit& written, TRVStyle& writtenStyle, TZozaRizaEdit& read, TRVStyle& readStyle, const std::string& rtf)
{
    std::vector<std::string> wrote, readBack;
    CollectParagraphs(written.RVData(), writtenStyle, wrote, "", 0);
    CollectParagraphs(read.RVData(), readStyle, readBack, "", 0);
    // RTF has no document that ends with a table: the paragraph that the reader puts after it
    // is no change.
    TCustomRVData& data = written.RVData();
    if (data.GetItemCount() > 0 && dynamic_cast<TRVTableItemInfo*>(data.GetItem(data.GetItemCount() - 1))
        && readBack.size() == wrote.size() + 1 && readBack.back().rfind("\"\" ", 0) == 0)
        readBack.pop_back();
    if (readBack == wrote)
        return;
    for (std::size_t k = 0; k < std::max(wrote.size(), readBack.size()); ++k) {
        const std::string w = k < wrote.size() ? wrote[k] : "(none)", r = k < readBack.size() ? readBack[k] : "(none)";
        if (w == r)
            std::fprintf(stderr, "  %s\n", w.c_str());
        else
            std::fprintf(stderr, "- %s\n+ %s\n", w.c_str(), r.c_str());
    }
    std::fprintf(stderr, "RTF:\n%s\n", rtf.c_str());
    Fail("the RTF reads back with other paragraphs (-: written, +: read)");
}

void ReadBack::CheckFiles(const std::string& folder, const FolderFiles& before, TZozaRizaEdit& document,
    TRVStyle& style, bool everyPagePrinted)
{
    for (const auto& [name, bytes] : FilesIn(folder)) {
        const auto earlier = before.find(name);
        if (earlier != before.end() && earlier->second == bytes)
            continue;
        const std::string path = folder + "/" + name;
        const QString suffix = QFileInfo(QString::fromStdString(name)).suffix().toLower();
        if (suffix == "rvf")
            CheckRVFFile(path, bytes, document);
        else if (suffix == "rtf" && RTF)
            CheckRTFFile(path, bytes, document, style);
        else if (suffix == "txt")
            CheckTextFile(path, bytes, document);
        else if (suffix == "htm" || suffix == "html")
            CheckHtmlFile(path);
        else if (suffix == "pdf")
            CheckPdfFile(path, document, everyPagePrinted);
    }
}

void ReadBack::CheckRVFFile(const std::string& path, const std::string& bytes, TZozaRizaEdit& document)
{
    TZozaRizaEdit& copy = m_makeCopy();
    if (!copy.LoadRVF(path))
        Fail("the RVF file " + path + " does not read back");
    copy.Format();
    TRVMemoryStream again;
    if (!copy.SaveRVFToStream(again, false) || std::string(again.Bytes()) != bytes)
        Fail("the RVF file " + path + " read back saves other bytes");
    if (RVFOf(copy, true) != RVFOf(document, true)) {
        std::string dump;
        Dump(copy.RVData(), dump, 0);
        std::fprintf(stderr, "read back:\n%s", dump.c_str());
        Fail("the RVF file " + path + " reads back to another document than the one saved");
    }
}

void ReadBack::CheckRTFFile(const std::string& path, const std::string& bytes, TZozaRizaEdit& document, TRVStyle& style)
{
    TZozaRizaEdit& copy = m_makeCopy();
    if (!copy.LoadRTF(path))
        Fail("the RTF file " + path + " does not read back");
    copy.Format();
    SameParagraphs(document, style, copy, *copy.GetStyle(), bytes);
}

void ReadBack::CheckTextFile(const std::string& path, const std::string& bytes, TZozaRizaEdit& document)
{
    const bool unicode = DetectTextFileKind(path) == 1;
    // UTF-16 shown as UTF-8.
    auto shown = [unicode](const std::string& text) {
        return unicode
            ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text.data()), text.size() / 2).toStdString()
            : text;
    };
    const std::string expected = PlainTextOf(document.RVData(), unicode, true);
    if (bytes != expected) {
        const std::size_t at = static_cast<std::size_t>(
            std::mismatch(expected.begin(), expected.end(), bytes.begin(), bytes.end()).first - expected.begin());
        std::fprintf(stderr, "the document's text:\n%s\nthe file:\n%s\n", shown(expected).c_str(), shown(bytes).c_str());
        Fail("the text file " + path + " does not hold the document's text (from byte " + std::to_string(at) + " of "
            + std::to_string(expected.size()) + ", against " + std::to_string(bytes.size()) + ")");
    }
    TZozaRizaEdit& copy = m_makeCopy();
    const bool loaded = unicode ? copy.LoadTextW(path, 0, 0, false) : copy.LoadText(path, 0, 0, false);
    if (!loaded)
        Fail("the text file " + path + " does not read back");
    copy.Format();
    // Saved again as Save As saves text, byte order mark included, into memory.
    TRVMemoryStream again;
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    if (!copy.RVData().SaveTextToStream(folder, again, 80, false, false, unicode, unicode))
        Fail("the text read back from " + path + " cannot be saved");
    const std::string written(again.Bytes());
    // UTF-16 text makes no empty paragraph of the empty line after a last line end, as 8-bit text
    // does: a document that ends with an empty paragraph reads back without it.
    static const std::string lineEnd("\r\0\n\0", 4);
    const bool lastLineEndDropped = unicode && bytes.size() >= lineEnd.size()
        && bytes.compare(bytes.size() - lineEnd.size(), lineEnd.size(), lineEnd) == 0
        && written == bytes.substr(0, bytes.size() - lineEnd.size());
    if (written != bytes && !lastLineEndDropped) {
        // Where the two first differ.
        const std::size_t at = static_cast<std::size_t>(
            std::mismatch(bytes.begin(), bytes.end(), written.begin(), written.end()).first - bytes.begin());
        std::fprintf(stderr, "saved:\n%s\nread back and saved again:\n%s\n", shown(bytes).c_str(),
            shown(written).c_str());
        Fail("the text file " + path + " read back saves another text (from byte " + std::to_string(at) + " of "
            + std::to_string(bytes.size()) + ", against " + std::to_string(written.size()) + ")");
    }
}

void ReadBack::CheckHtmlFile(const std::string& path)
{
    const Run lint = RunProgram("xmllint", {"--html", "--noout", QString::fromStdString(path)});
    if (lint.ExitCode != 0 || !lint.Error.empty()) {
        std::fprintf(stderr, "the page:\n%s\n", FileBytes(QString::fromStdString(path)).c_str());
        Fail("xmllint complains of the HTML page " + path + " (exit code " + std::to_string(lint.ExitCode) + "): "
            + lint.Error);
    }
}

void ReadBack::CheckPdfFile(const std::string& path, TZozaRizaEdit& document, bool everyPagePrinted)
{
    const Run text = RunProgram("pdftotext", {"-enc", "UTF-8", QString::fromStdString(path), "-"});
    if (text.ExitCode != 0)
        Fail("pdftotext cannot read the printed PDF " + path + ": " + text.Error);
    if (!everyPagePrinted)
        return;
    QString expected;
    PrintableText(document.RVData(), *document.GetStyle(), expected, 0);
    std::map<char32_t, int> missing;
    for (const char32_t c : ReadableCharacters(expected))
        ++missing[c];
    for (const char32_t c : ReadableCharacters(QString::fromStdString(text.Out)))
        if (const auto found = missing.find(c); found != missing.end() && --found->second == 0)
            missing.erase(found);
    std::erase_if(missing, [](const auto& entry) { return !SomeFaceDraws(entry.first); });
    if (missing.empty())
        return;
    // Each missing character apart, so that a mark is not shown on the one before it.
    std::u32string lost;
    for (const auto& [c, count] : missing) {
        if (!lost.empty())
            lost += U' ';
        lost += c;
    }
    std::fprintf(stderr, "printed:\n%s\n", text.Out.c_str());
    Fail("the printed PDF lacks characters of the document: \"" + QString::fromStdU32String(lost).toStdString() + "\"");
}

} // namespace session
