// The clipboard with numbered formats and registered private formats, over Qt's clipboard: each
// format is kept as the bytes a program would find in the platform's global block, and maps to a
// MIME type of one QMimeData.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QMimeData;

namespace qv {

class Bitmap;

using ClipFormat = unsigned;

// The standard formats.
constexpr ClipFormat CF_TEXT = 1;
constexpr ClipFormat CF_BITMAP = 2;
constexpr ClipFormat CF_DIB = 8;
constexpr ClipFormat CF_UNICODETEXT = 13;
constexpr ClipFormat CF_ENHMETAFILE = 14;
constexpr ClipFormat CF_HDROP = 15;

// The process-wide number of a format name, the same for names that differ only in ASCII case;
// numbers start at 0xC000. 0 for an empty name.
ClipFormat RegisterClipboardFormat(std::string_view name);
// The registered name of a number; empty for a standard or unknown number.
std::string GetClipboardFormatName(ClipFormat format);
// The MIME type a format travels as: CF_TEXT and CF_UNICODETEXT text/plain, "Rich Text Format"
// text/rtf, "HTML Format" text/html, CF_HDROP and "UniformResourceLocator" text/uri-list, CF_DIB
// and CF_BITMAP Qt's image data (application/x-qt-image), CF_ENHMETAFILE image/x-emf, any other
// registered name application/x-qv-<name in lower case, blanks as hyphens>; empty for an unknown
// number.
std::string MimeTypeOfFormat(ClipFormat format);

// The bytes of a format:
// - CF_TEXT: 8-bit text in the ANSI code page, CF_UNICODETEXT: UTF-16 (little-endian), both
//   ending with a zero character (text is read up to the first zero or the end of the bytes);
// - CF_DIB and CF_BITMAP: a packed device-independent bitmap (header, colours, pixels);
// - CF_HDROP: a file-drop list (a 20-byte header, then zero-terminated UTF-16 names and a zero);
// - "UniformResourceLocator": the address as 8-bit text ending with a zero;
// - any other format: the bytes as they were put.
// Puts a format into data, next to what is there (text/plain holds the last text put; a list of
// files and an address share text/uri-list). Raises qv::Exception, leaving data unchanged, for a
// bitmap or file list that does not read.
void PutFormat(QMimeData& data, ClipFormat format, std::string_view bytes);
// A format from data, converted from what data holds (also data from other programs); nothing
// when data does not offer it.
std::optional<std::string> GetFormat(const QMimeData& data, ClipFormat format);
bool HasFormat(const QMimeData& data, ClipFormat format);
// The formats data offers, in the order of its MIME types (text gives CF_UNICODETEXT, then
// CF_TEXT; an image CF_DIB, then CF_BITMAP), each once.
std::vector<ClipFormat> FormatsOf(const QMimeData& data);

// Packed bitmaps: made from a bitmap (24 or 32 bits per pixel), and read with the BMP reader.
// Reading honours the header's own size, the colour count, bit-field masks and the pixel offset,
// and raises qv::Exception for a header or table that reaches past the bytes.
std::string DibFromBitmap(const Bitmap& bitmap);
Bitmap BitmapFromDib(std::string_view dib);
// The BMP file of a packed bitmap (its 14-byte file header added); raises qv::Exception when the
// header or colour table reaches past the bytes.
std::string BmpFileFromDib(std::string_view dib);

// File-drop lists of UTF-8 paths. Reading takes wide and 8-bit (ANSI) lists, stops at the end of
// the bytes, and raises qv::Exception for a header that does not fit or points outside.
std::string MakeDropFiles(const std::vector<std::string>& paths);
std::vector<std::string> ReadDropFiles(std::string_view bytes);

// The clipboard opened for writing: formats put while it is open are published together, as one
// QMimeData, when it closes (also when it is destroyed while an exception leaves, so that what was
// put stays). Clear drops what the clipboard held; without it, the formats put join the others.
class ClipboardGuard {
public:
    ClipboardGuard();
    ~ClipboardGuard();
    ClipboardGuard(const ClipboardGuard&) = delete;
    ClipboardGuard& operator=(const ClipboardGuard&) = delete;

    void Clear();
    void Put(ClipFormat format, std::string_view bytes);
    void PutBitmap(const Bitmap& bitmap);
    // Publishes; nothing more can be put. Nothing is published when nothing was cleared or put.
    void Close();

private:
    std::unique_ptr<QMimeData> m_data;
    bool m_changed = false;
    bool m_open = true;
};

// Reading the clipboard.
bool ClipboardHasFormat(ClipFormat format);
std::optional<std::string> ClipboardGetFormat(ClipFormat format);
// The clipboard's text in the ANSI code page (characters it lacks become "?"), and text put as
// the clipboard's only content.
std::string ClipboardText();
void SetClipboardText(std::string_view ansi);
// The text of the clipboard (UTF-16), or of the window system's selection that a middle click
// pastes (X11) when `selection` is set; nothing when it holds no text, or when the system has no
// selection.
std::optional<std::u16string> ClipboardUnicodeText(bool selection = false);

}
