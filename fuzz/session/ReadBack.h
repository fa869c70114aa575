// What a session's saved files read back to, as their readers see them: RTF and RVF opened
// again give the document that was saved, text read again saves the same text, an HTML page is
// one that xmllint reads without a complaint, and a printed PDF reads as the document's text
// (see PrintedText.h).
#pragma once

#include <functional>
#include <map>
#include <string>

class TRVMarkerItemInfo;
class TRVPrint;
class TRVStyle;
class TZozaRizaEdit;

namespace session {

struct PrintedPiece;

// Adds the text the list marker prints to the piece of its paragraph: as it shows always, or as
// it may lack when the marker stands off the page.
void AddMarker(const TRVMarkerItemInfo& marker, const TRVStyle& style, PrintedPiece& piece, bool offPage);

// The files of a folder (not those of its subfolders) by name, with their bytes.
using FolderFiles = std::map<std::string, std::string>;
FolderFiles FilesIn(const std::string& folder);

class ReadBack {
public:
    using Failure = std::function<void(const std::string& what)>;
    // An editor set up as the session's, laid out without painting, emptied and put on a new
    // page style sheet of its own; the same one may be given each time.
    using CopyMaker = std::function<TZozaRizaEdit&()>;
    ReadBack(CopyMaker makeCopy, Failure fail);

    // Whether RTF files are read back (a campaign may pass over them while the known faults of
    // our RTF are being mended).
    bool RTF = true;
    // The print component that prints the session's pages, whose margins tell whether the
    // header and the footer have room on the sheet; none: they have.
    const TRVPrint* Print = nullptr;

    // The document saved as RTF (into memory) and opened again has the same paragraphs with the
    // same properties.
    void CheckRTF(TZozaRizaEdit& document, TRVStyle& style);
    // Every file of the folder that is not in `before` as it is now, read back: an RVF file
    // opened again is the document (its items and styles) and saves the same bytes again; an RTF
    // file opened again has the document's paragraphs; a text file holds the document's text as
    // its items give it (see PlainTextOf) and read again saves the same text (UTF-16 text
    // without an empty last line); an HTML page passes xmllint; a PDF reads with pdftotext and, when it holds every
    // page, reads as what the document prints (ComparePrinted).
    void CheckFiles(const std::string& folder, const FolderFiles& before, TZozaRizaEdit& document, TRVStyle& style,
        bool everyPagePrinted);

private:
    [[noreturn]] void Fail(const std::string& what);
    void SameParagraphs(TZozaRizaEdit& written, TRVStyle& writtenStyle, TZozaRizaEdit& read, TRVStyle& readStyle,
        const std::string& rtf);
    void CheckRVFFile(const std::string& path, const std::string& bytes, TZozaRizaEdit& document);
    void CheckRTFFile(const std::string& path, const std::string& bytes, TZozaRizaEdit& document, TRVStyle& style);
    void CheckTextFile(const std::string& path, const std::string& bytes, TZozaRizaEdit& document);
    void CheckHtmlFile(const std::string& path);
    void CheckPdfFile(const std::string& path, TZozaRizaEdit& document, bool everyPagePrinted);

    CopyMaker m_makeCopy;
    Failure m_fail;
};

} // namespace session
