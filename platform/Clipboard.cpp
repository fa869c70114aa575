// Clipboard formats on Qt: a registry of format names, the conversion of each format's bytes to
// and from a MIME type of QMimeData, packed bitmaps and file-drop lists, and the writing guard.
#include "platform/Clipboard.h"

#include "platform/Bitmap.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "platform/QtConvert.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace qv {

namespace {

// Registered numbers count up from here, well above the standard CF_ constants, so an unsigned
// comparison with this value tells the two kinds apart.
constexpr ClipFormat FirstRegistered = 0xC000;
// The type name under which QMimeData lists an image given to setImageData; FormatsOf compares
// against it to recognise such an image.
constexpr const char* ImageMime = "application/x-qt-image";

// A name's index in Names is its number minus FirstRegistered. Names are only appended, not
// removed or reordered, so a number stays valid for the life of the process. Lock must be held for
// each access to Names.
struct Registry {
    std::mutex Lock;
    std::vector<std::string> Names;
};

// The function-local static is built on the first call, so formats can be registered even while
// other global objects are still being initialised, and the language makes that first construction
// thread-safe.
Registry& Formats()
{
    static Registry registry;
    return registry;
}

// Changes only the bytes A to Z and ignores the locale, so other bytes, such as those of UTF-8
// sequences, pass through and the same name gives the same key everywhere.
std::string AsciiLower(std::string_view text)
{
    std::string result(text);
    for (char& ch : result)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return result;
}

// Assembles the value low byte first, whatever the byte order of the machine: 28 00 00 00 (hex)
// gives 40. The casts to unsigned char stop bytes from 0x80 up from being sign-extended into the
// higher bits. There is no bounds check, so the caller must have made sure that at + 3 lies inside
// bytes.
std::uint32_t ReadU32(std::string_view bytes, size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at]))
        | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8
        | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16
        | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

// Same order and casts as ReadU32; the caller guarantees that at + 1 lies inside bytes.
std::uint16_t ReadU16(std::string_view bytes, size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at])
        | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// The counterpart of ReadU32: appends four bytes, low byte first, so 20 becomes 14 00 00 00 (hex).
void WriteU32(std::string& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Registers the name when it is first asked for, so the number depends on the order in which names
// are first used in this process and must not be stored or treated as a constant.
ClipFormat RegisteredNumber(std::string_view name)
{
    return name.empty() ? 0 : RegisterClipboardFormat(name);
}

ClipFormat RtfFormat() { return RegisteredNumber("Rich Text Format"); }
ClipFormat HtmlFormat() { return RegisteredNumber("HTML Format"); }
ClipFormat UrlFormat() { return RegisteredNumber("UniformResourceLocator"); }

// Text up to its first zero character.
std::string_view UpToZero(std::string_view bytes)
{
    // The result is a view into the caller's bytes, so it must not outlive them. Without a zero,
    // the whole input is the text.
    const size_t zero = bytes.find('\0');
    return zero == std::string_view::npos ? bytes : bytes.substr(0, zero);
}

std::u16string WideUpToZero(std::string_view bytes)
{
    std::u16string text;
    // Testing i + 1 keeps ReadU16 inside the data: an odd last byte is dropped, and text without a
    // terminator ends with the bytes.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = ReadU16(bytes, i);
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

// The two zero bytes at the end are part of the result, so "A" gives 41 00 00 00 (hex).
// MakeDropFiles relies on this to separate its names.
std::string WideBytes(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(2 * text.size() + 2);
    for (char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    bytes.append(2, '\0');
    return bytes;
}

// Prefers the image object that Qt holds and falls back to decoding the image/ types in the order
// offered, until one yields an image. A null image means that none could be read, and callers test
// for that.
QImage ImageOf(const QMimeData& data)
{
    if (data.hasImage()) {
        QImage image = qvariant_cast<QImage>(data.imageData());
        if (!image.isNull())
            return image;
    }
    for (const QString& type : data.formats())
        if (type.startsWith("image/") && type != "image/x-emf") {
            QImage image = QImage::fromData(data.data(type));
            if (!image.isNull())
                return image;
        }
    return {};
}

// Lets Qt write a BMP file into memory and cuts off the 14-byte file header, since a packed bitmap
// starts at the info header. The result is empty when nothing beyond that header was written.
std::string DibOfImage(const QImage& image)
{
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB888;
    image.convertToFormat(format).save(&buffer, "BMP");
    if (file.size() <= 14)
        return {};
    return std::string(file.constData() + 14, static_cast<size_t>(file.size() - 14));
}

std::vector<QUrl> UrlsOf(const QMimeData& data)
{
    std::vector<QUrl> urls;
    if (data.hasUrls())
        for (const QUrl& url : data.urls())
            urls.push_back(url);
    return urls;
}

// Replaces the whole URL list, so a caller that wants to keep existing entries must first read
// them with UrlsOf and pass them back in.
void SetUrls(QMimeData& data, const std::vector<QUrl>& urls)
{
    data.setUrls(QList<QUrl>(urls.begin(), urls.end()));
}

} // namespace

// --- names and numbers -------------------------------------------------------------------------------

ClipFormat RegisterClipboardFormat(std::string_view name)
{
    if (name.empty())
        return 0;
    Registry& registry = Formats();
    std::lock_guard<std::mutex> lock(registry.Lock);
    const std::string key = AsciiLower(name);
    for (size_t i = 0; i < registry.Names.size(); ++i)
        if (AsciiLower(registry.Names[i]) == key)
            return FirstRegistered + static_cast<ClipFormat>(i);
    registry.Names.emplace_back(name);
    return FirstRegistered + static_cast<ClipFormat>(registry.Names.size() - 1);
}

std::string GetClipboardFormatName(ClipFormat format)
{
    Registry& registry = Formats();
    std::lock_guard<std::mutex> lock(registry.Lock);
    // The lower bound has to be tested first: the numbers are unsigned, and a smaller format would
    // wrap round in the subtraction.
    if (format < FirstRegistered || format - FirstRegistered >= registry.Names.size())
        return {};
    return registry.Names[format - FirstRegistered];
}

std::string MimeTypeOfFormat(ClipFormat format)
{
    switch (format) {
    case CF_TEXT:
    case CF_UNICODETEXT:
        return "text/plain";
    case CF_DIB:
    case CF_BITMAP:
        return ImageMime;
    case CF_ENHMETAFILE:
        return "image/x-emf";
    case CF_HDROP:
        return "text/uri-list";
    default:
        break;
    }
    // This takes the registry lock, which is not recursive, so MimeTypeOfFormat must not be called
    // while that lock is held.
    const std::string name = GetClipboardFormatName(format);
    if (name.empty())
        return {};
    // The type is built from the lower-case name, so it does not depend on which capitals were
    // registered first: "My Format" becomes application/x-qv-my-format.
    const std::string lower = AsciiLower(name);
    if (lower == "rich text format")
        return "text/rtf";
    if (lower == "html format")
        return "text/html";
    if (lower == "uniformresourcelocator")
        return "text/uri-list";
    std::string mime = "application/x-qv-" + lower;
    std::replace(mime.begin(), mime.end(), ' ', '-');
    return mime;
}

// --- packed bitmaps and file lists -------------------------------------------------------------------------

std::string BmpFileFromDib(std::string_view dib)
{
    // Twelve bytes are the smallest header accepted, and they cover the reads at offsets 0 and 10.
    if (dib.size() < 12)
        throw Exception("Bitmap data is too short");
    const std::uint32_t headerSize = ReadU32(dib, 0);
    std::uint64_t tableBytes = 0;
    if (headerSize == 12) {
        const unsigned bitCount = ReadU16(dib, 10);
        // Colours take three bytes each after a 12-byte header: 8 bits per pixel give 3 << 8 = 768
        // bytes. Above 8 bits no table is counted.
        tableBytes = bitCount <= 8 ? 3ull << bitCount : 0;
    } else if (headerSize >= 40 && headerSize <= dib.size()) {
        const unsigned bitCount = ReadU16(dib, 14);
        const std::uint32_t compression = ReadU32(dib, 16);
        const std::uint32_t colorsUsed = ReadU32(dib, 32);
        // A colour count of zero means the full table for the depth, 256 entries at 8 bits, and no
        // table above 8 bits. The 64-bit type keeps a huge count from wrapping before the check
        // against the size of the data.
        std::uint64_t colors = colorsUsed ? colorsUsed : (bitCount <= 8 ? 1ull << bitCount : 0);
        tableBytes = 4 * colors;
        // Bit-field masks follow a 40-byte header; larger headers hold them inside.
        if (headerSize == 40 && compression == 3)
            tableBytes += 12;
        else if (headerSize == 40 && compression == 6)
            tableBytes += 16;
    } else {
        throw Exception("Bitmap header is damaged");
    }
    // Counted from the start of the packed bitmap. With a 40-byte header, 8 bits and no colour
    // count it is 40 + 1024 = 1064, and the file header then stores 14 + 1064 = 1078.
    const std::uint64_t pixelOffset = static_cast<std::uint64_t>(headerSize) + tableBytes;
    if (pixelOffset > dib.size())
        throw Exception("Bitmap colour table reaches past the data");
    // The file header is 14 bytes: the two letters, the file size, a reserved zero field and the
    // offset of the pixels from the start of the file.
    std::string file = "BM";
    WriteU32(file, static_cast<std::uint32_t>(14 + dib.size()));
    WriteU32(file, 0);
    WriteU32(file, static_cast<std::uint32_t>(14 + pixelOffset));
    file.append(dib);
    return file;
}

Bitmap BitmapFromDib(std::string_view dib)
{
    Bitmap bitmap;
    bitmap.LoadFromBytes(BmpFileFromDib(dib));
    return bitmap;
}

std::string DibFromBitmap(const Bitmap& bitmap)
{
    const std::string file = bitmap.SaveToBytes();
    return file.size() > 14 ? file.substr(14) : std::string();
}

// Writes the 20-byte header, each name with its own zero unit, then one more zero unit that ends
// the list. The single path "/a" gives 20 + 6 + 2 = 28 bytes; no paths give 22, which
// ReadDropFiles reads back as an empty list.
std::string MakeDropFiles(const std::vector<std::string>& paths)
{
    std::string bytes;
    WriteU32(bytes, 20); // offset of the names
    WriteU32(bytes, 0);  // drop point
    WriteU32(bytes, 0);
    WriteU32(bytes, 0);  // not in the client area
    WriteU32(bytes, 1);  // wide names
    for (const std::string& path : paths) {
        const std::u16string name = FromQString(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
        bytes += WideBytes(name);
    }
    bytes.append(2, '\0');
    return bytes;
}

std::vector<std::string> ReadDropFiles(std::string_view bytes)
{
    if (bytes.size() < 20)
        throw Exception("File list is too short");
    const std::uint32_t offset = ReadU32(bytes, 0);
    const bool wide = ReadU32(bytes, 16) != 0;
    // The names may start later than byte 20, so a longer header is accepted. An offset equal to
    // the size passes too and gives an empty list.
    if (offset < 20 || offset > bytes.size())
        throw Exception("File list points outside its data");
    std::vector<std::string> paths;
    std::string_view rest = bytes.substr(offset);
    while (!rest.empty()) {
        QString name;
        if (wide) {
            const std::u16string units = WideUpToZero(rest);
            // An empty name is the zero that closes the list. A single leftover byte also reads as
            // empty here, so the loop ends.
            if (units.empty())
                break;
            name = ToQString(units);
            // Steps over the name and its zero unit, 6 bytes for "/a". The minimum covers a last
            // name that runs to the end of the data without a terminator, where removing more than
            // is left would be undefined.
            rest.remove_prefix(std::min(rest.size(), 2 * units.size() + 2));
        } else {
            const std::string_view ansi = UpToZero(rest);
            if (ansi.empty())
                break;
            name = AnsiToQString(ansi);
            rest.remove_prefix(std::min(rest.size(), ansi.size() + 1));
        }
        paths.push_back(name.toUtf8().toStdString());
    }
    return paths;
}

// --- formats in QMimeData -----------------------------------------------------------------------------------

void PutFormat(QMimeData& data, ClipFormat format, std::string_view bytes)
{
    switch (format) {
    case CF_TEXT:
        data.setText(AnsiToQString(UpToZero(bytes)));
        return;
    case CF_UNICODETEXT:
        data.setText(ToQString(WideUpToZero(bytes)));
        return;
    case CF_DIB:
    case CF_BITMAP:
        // The conversion finishes before setImageData is called, so a bitmap that raises an
        // exception leaves data as it was.
        data.setImageData(QVariant(BitmapFromDib(bytes).Image()));
        return;
    case CF_HDROP: {
        // The new files replace any files already listed, while addresses that are not local files
        // are kept and placed after them. ReadDropFiles runs before SetUrls, so a damaged list
        // changes nothing.
        std::vector<QUrl> urls;
        for (const std::string& path : ReadDropFiles(bytes))
            urls.push_back(QUrl::fromLocalFile(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()))));
        for (const QUrl& url : UrlsOf(data))
            if (!url.isLocalFile())
                urls.push_back(url);
        SetUrls(data, urls);
        return;
    }
    default:
        break;
    }
    // The number of this format is only known at run time, so it cannot be a case label in the
    // switch above.
    if (format == UrlFormat()) {
        std::vector<QUrl> urls = UrlsOf(data);
        const std::string_view text = UpToZero(bytes);
        // The address goes before the first one that is not a local file, because GetFormat
        // returns the first such entry. With a file A and an address B in the list, putting C
        // gives A, C, B, and reading the format then returns C.
        urls.insert(std::find_if(urls.begin(), urls.end(), [](const QUrl& url) { return !url.isLocalFile(); }),
            QUrl::fromEncoded(QByteArray(text.data(), static_cast<qsizetype>(text.size()))));
        SetUrls(data, urls);
        return;
    }
    const std::string mime = MimeTypeOfFormat(format);
    if (mime.empty())
        throw Exception("Unknown clipboard format " + std::to_string(format));
    data.setData(QString::fromStdString(mime), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::optional<std::string> GetFormat(const QMimeData& data, ClipFormat format)
{
    switch (format) {
    case CF_TEXT:
        if (!data.hasText())
            return std::nullopt;
        // Adding the zero gives callers the same terminated form that CF_TEXT has in a global
        // block; PutFormat cuts it off again through UpToZero.
        return QStringToAnsi(data.text()) + '\0';
    case CF_UNICODETEXT:
        if (!data.hasText())
            return std::nullopt;
        return WideBytes(FromQString(data.text()));
    case CF_DIB:
    case CF_BITMAP: {
        const QImage image = ImageOf(data);
        if (image.isNull())
            return std::nullopt;
        return DibOfImage(image);
    }
    case CF_HDROP: {
        std::vector<std::string> paths;
        for (const QUrl& url : UrlsOf(data))
            if (url.isLocalFile())
                paths.push_back(url.toLocalFile().toUtf8().toStdString());
        // A list holding only web addresses counts as not offering files, which matches the answer
        // of HasFormat.
        if (paths.empty())
            return std::nullopt;
        return MakeDropFiles(paths);
    }
    default:
        break;
    }
    if (format == UrlFormat()) {
        for (const QUrl& url : UrlsOf(data))
            if (!url.isLocalFile())
                return url.toEncoded().toStdString() + '\0';
        return std::nullopt;
    }
    // Formats that reach this point are handed over as raw bytes without conversion, including
    // metafiles, RTF and HTML.
    const std::string mime = MimeTypeOfFormat(format);
    if (mime.empty() || !data.hasFormat(QString::fromStdString(mime)))
        return std::nullopt;
    const QByteArray bytes = data.data(QString::fromStdString(mime));
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool HasFormat(const QMimeData& data, ClipFormat format)
{
    switch (format) {
    case CF_TEXT:
    case CF_UNICODETEXT:
        return data.hasText();
    case CF_DIB:
    case CF_BITMAP:
        // The image is actually decoded, so an image type that Qt cannot read is not reported.
        // That makes the test as costly as fetching the picture.
        return !ImageOf(data).isNull();
    case CF_HDROP: {
        const std::vector<QUrl> urls = UrlsOf(data);
        return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
    }
    default:
        break;
    }
    if (format == UrlFormat()) {
        const std::vector<QUrl> urls = UrlsOf(data);
        return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return !url.isLocalFile(); });
    }
    const std::string mime = MimeTypeOfFormat(format);
    return !mime.empty() && data.hasFormat(QString::fromStdString(mime));
}

std::vector<ClipFormat> FormatsOf(const QMimeData& data)
{
    std::vector<ClipFormat> formats;
    // Several MIME types can lead to one format, such as a picture offered as both PNG and BMP, so
    // a format is added only once and keeps its first position. Zero is not a format and is
    // skipped.
    auto add = [&](ClipFormat format) {
        if (format && std::find(formats.begin(), formats.end(), format) == formats.end())
            formats.push_back(format);
    };
    for (const QString& type : data.formats()) {
        const std::string mime = type.toStdString();
        if (mime == "text/plain" || mime.rfind("text/plain;", 0) == 0) {
            add(CF_UNICODETEXT);
            add(CF_TEXT);
        } else if (mime == "text/rtf" || mime == "application/rtf") {
            add(RtfFormat());
        } else if (mime == "text/html") {
            add(HtmlFormat());
        } else if (mime == "text/uri-list") {
            // One URL list can carry files, addresses or both, so each of the two formats is
            // tested on its own.
            if (HasFormat(data, CF_HDROP))
                add(CF_HDROP);
            if (HasFormat(data, UrlFormat()))
                add(UrlFormat());
        } else if (mime == "image/x-emf") {
            add(CF_ENHMETAFILE);
        } else if (mime == ImageMime || mime.rfind("image/", 0) == 0) {
            if (HasFormat(data, CF_DIB)) {
                add(CF_DIB);
                add(CF_BITMAP);
            }
        } else if (mime.rfind("application/x-qv-", 0) == 0) {
            // A private format of this program: the registered name whose MIME type it is.
            Registry& registry = Formats();
            std::vector<std::string> names;
            {
                // The names are copied and the lock released before the loop, because
                // MimeTypeOfFormat locks the same mutex and would deadlock. The indexes of the
                // copy remain right even if another thread registers a name meanwhile, since names
                // are only appended.
                std::lock_guard<std::mutex> lock(registry.Lock);
                names = registry.Names;
            }
            for (size_t i = 0; i < names.size(); ++i)
                if (MimeTypeOfFormat(FirstRegistered + static_cast<ClipFormat>(i)) == mime) {
                    add(FirstRegistered + static_cast<ClipFormat>(i));
                    break;
                }
        }
    }
    return formats;
}

// --- the clipboard -------------------------------------------------------------------------------------------

ClipboardGuard::ClipboardGuard()
    : m_data(std::make_unique<QMimeData>())
{
}

// Publishes what was put if Close has not been called; after an explicit Close this does nothing.
ClipboardGuard::~ClipboardGuard() { Close(); }

void ClipboardGuard::Clear()
{
    // Formats put earlier through this guard are dropped as well. Setting m_changed makes the next
    // Put skip the copying of the current clipboard, and makes Close publish even when nothing
    // follows, which empties the clipboard.
    m_data = std::make_unique<QMimeData>();
    m_changed = true;
}

void ClipboardGuard::Put(ClipFormat format, std::string_view bytes)
{
    if (!m_open)
        throw Exception("Clipboard is not open");
    // Only needed until the first successful Put: after that, m_data already holds the copied
    // formats, and copying again would overwrite what was put.
    if (!m_changed) {
        // Joining what the clipboard holds: start from a copy of its formats.
        if (const QMimeData* current = QGuiApplication::clipboard()->mimeData())
            for (const QString& type : current->formats())
                m_data->setData(type, current->data(type));
    }
    PutFormat(*m_data, format, bytes);
    // Set only once PutFormat has returned. If the first Put raises an exception, Close publishes
    // nothing and the clipboard keeps its content.
    m_changed = true;
}

void ClipboardGuard::PutBitmap(const Bitmap& bitmap) { Put(CF_DIB, DibFromBitmap(bitmap)); }

void ClipboardGuard::Close()
{
    if (!m_open)
        return;
    // Cleared before publishing, so a second Close, including the one from the destructor, returns
    // at once and does not hand over m_data again.
    m_open = false;
    // The clipboard takes ownership of the object, hence release; keeping it in m_data would
    // delete it twice.
    if (m_changed)
        QGuiApplication::clipboard()->setMimeData(m_data.release());
}

bool ClipboardHasFormat(ClipFormat format)
{
    // The returned object belongs to Qt, so it is only read here and not deleted or kept.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && HasFormat(*data, format);
}

std::optional<std::string> ClipboardGetFormat(ClipFormat format)
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return std::nullopt;
    return GetFormat(*data, format);
}

// Unlike ClipboardGetFormat(CF_TEXT), this adds no closing zero and gives an empty string when
// there is no text.
std::string ClipboardText() { return QStringToAnsi(QGuiApplication::clipboard()->text()); }

std::optional<std::u16string> ClipboardUnicodeText(bool selection)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (selection && !clipboard->supportsSelection())
        return std::nullopt;
    const QMimeData* data = clipboard->mimeData(selection ? QClipboard::Selection : QClipboard::Clipboard);
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text().toStdU16String();
}

void SetClipboardText(std::string_view ansi)
{
    ClipboardGuard clipboard;
    // Without Clear, the text would join the formats already on the clipboard. Publishing happens
    // when the guard goes out of scope, and since Put reads CF_TEXT up to the first zero, anything
    // after one is not copied.
    clipboard.Clear();
    clipboard.Put(CF_TEXT, ansi);
}

}
