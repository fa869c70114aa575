// Fuzz target for the RTF and HTML writers: a document read from fuzzed RVF is written as RTF
// and as an XHTML page. The RTF must be one balanced group, the page well-formed XML in UTF-8.
// The first byte holds the switches (bit 0 Unicode fallbacks, 1 RTF style sheet, 2 markers as
// text, 3 inline CSS, 4 the attribute dialect, 5 page parameters written as RTF page keywords),
// with bit 5 then the page parameters' fields (eight lengths as doubles, units, orientation, zoom
// percent as four bytes, zoom mode, mirrored margins: 72 bytes); the rest is the RVF. The RTF
// write fails exactly when a page length is no finite number.
#include "richtext/io/RVRTFWriter.h"
#include "tests/richtext/io/RtfExportDocuments.h"
#include "xml/XmlDom.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace {

// The export document without picture files: pictures are named, not written.
class FuzzDoc : public ExportDoc {
public:
    using ExportDoc::ExportDoc;
    void SaveImage2(const TRVGraphic&, TRVSaveFormat, const std::string&, const std::string& prefix, int& counter,
        std::string& location, bool& doDefault) override
    {
        location = prefix + std::to_string(++counter) + ".bmp";
        doDefault = false;
    }
};

// Braces outside control symbols open and close groups; the RTF is one group from its first
// byte to its last.
bool BalancedGroup(const std::string& rtf)
{
    if (rtf.empty())
        return true;
    if (rtf.compare(0, 6, "{\\rtf1") != 0 || rtf.back() != '}')
        return false;
    long depth = 0;
    for (size_t i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '\\') {
            ++i;
            continue;
        }
        if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0 && i + 1 != rtf.size())
            return false;
        if (depth < 0)
            return false;
    }
    return depth == 0;
}

// What the XML parser lets pass but XML does not allow: control characters, byte sequences
// that are no UTF-8, an attribute twice in one tag.
bool XMLCharactersAndAttributes(const std::string& page)
{
    for (size_t i = 0; i < page.size();) {
        const unsigned char c = static_cast<unsigned char>(page[i]);
        if (c < 32 && c != 9 && c != 10 && c != 13)
            return false;
        size_t length = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
        if (length == 0 || i + length > page.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(page[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    for (size_t open = page.find('<'); open != std::string::npos; open = page.find('<', open + 1)) {
        const size_t close = page.find('>', open);
        if (close == std::string::npos)
            return false;
        std::set<std::string> names;
        const std::string tag = page.substr(open, close - open);
        char quote = 0;
        size_t nameStart = std::string::npos;
        for (size_t i = 1; i < tag.size(); ++i) {
            const char c = tag[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
                continue;
            }
            if (c == '"' || c == '\'')
                quote = c;
            else if (c == ' ')
                nameStart = i + 1;
            else if (c == '=' && nameStart != std::string::npos) {
                std::string name = tag.substr(nameStart, i - nameStart);
                while (!name.empty() && name.back() == ' ')
                    name.pop_back();
                if (!name.empty() && !names.insert(name).second)
                    return false;
                nameStart = std::string::npos;
            }
        }
    }
    return true;
}

// Says what went wrong with which output, then stops.
[[noreturn]] void Fail(const char* what, std::string_view output)
{
    std::fprintf(stderr, "%s:\n%.*s\n", what, static_cast<int>(output.size()), output.data());
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t switches = data[0];
    static FixedLabelMetrics metrics;
    RVScreenPixelsPerInchOverride = 96;
    RVRTFSeedListIdentifiers(1);
    auto style = MakeExportStyleSheet();
    // HTML code is the document's own markup, which no page can vouch for: here it is text.
    style->TextStyles()[8].Options = 0;
    TCustomImageList images(8, 8);
    images.Images.push_back(ExportBitmap(8, 8, qv::clLime));
    FuzzDoc doc(style.get());
    doc.ImageLists[0] = &images;
    doc.RTFOptions = ((switches & 1) ? rvrtfDuplicateUnicode : 0) | ((switches & 2) ? rvrtfSaveStyleSheet : 0);
    std::size_t at = 1;
    bool finitePage = true;
    if (switches & 32) {
        constexpr std::size_t pageBytes = 8 * sizeof(double) + 4 + sizeof(std::int32_t);
        if (size < at + pageBytes)
            return 0;
        auto page = std::make_unique<TRVDocParameters>();
        for (double* length : {&page->PageWidth, &page->PageHeight, &page->LeftMargin, &page->RightMargin,
                 &page->TopMargin, &page->BottomMargin, &page->HeaderY, &page->FooterY}) {
            std::memcpy(length, data + at, sizeof(double));
            at += sizeof(double);
            finitePage = finitePage && std::isfinite(*length);
        }
        page->Units = data[at++];
        page->Orientation = data[at++];
        std::memcpy(&page->ZoomPercent, data + at, sizeof(std::int32_t));
        at += sizeof(std::int32_t);
        page->ZoomMode = data[at++];
        page->MirrorMargins = data[at++] & 1;
        doc.Page = std::move(page);
        doc.RTFOptions |= rvrtfSaveDocParameters;
    }
    TRVMemoryStream rvf;
    rvf.Write(data + at, static_cast<std::int64_t>(size - at));
    rvf.SetPosition(0);
    int index = 0;
    try {
        doc.InsertRVFFromStream(rvf, index);
    } catch (const qv::Exception&) {
        return 0; // bad input is reported, not crashed on
    }

    TRVMemoryStream rtf;
    const bool rtfWritten = doc.SaveRTFToStream(rtf, "", false, 0, qv::clWindow, nullptr, nullptr, nullptr, nullptr);
    if (!finitePage) {
        if (rtfWritten && doc.GetItemCount() > 0)
            Fail("RTF written with a page length that is no number", rtf.Bytes());
        return 0;
    }
    if (!rtfWritten)
        Fail("RTF not written", rtf.Bytes());
    if (!BalancedGroup(std::string(rtf.Bytes())))
        Fail("RTF groups unbalanced", rtf.Bytes());

    TRVSaveOptions options = rvsoXHTML | rvsoUTF8;
    if (switches & 4)
        options |= rvsoMarkersAsText;
    if (switches & 8)
        options |= rvsoInlineCSS;
    TRVMemoryStream html;
    int counter = 0;
    qv::TColor fileColor = qv::clNone;
    const bool written = (switches & 16)
        ? doc.SaveHTMLToStream(html, "", "Fuzz", "img", options, qv::clWhite, counter, 0, 0, 0, 0, nullptr, nullptr)
        : doc.SaveHTMLCSSToStream(html, "", "Fuzz", "img", "", "", "", options, qv::clWhite, fileColor, counter, 0, 0,
              0, 0, nullptr, nullptr);
    const std::string page(html.Bytes());
    if (!written)
        Fail("page not written", page);
    if (!XMLCharactersAndAttributes(page))
        Fail("page with characters or attributes XML refuses", page);
    auto xml = XmlDom::MakeXmlDocument("", "", "", XmlDom::MakeXmlNameTable());
    try {
        xml->LoadFromText(page);
    } catch (const qv::Exception& error) {
        Fail(error.what(), page);
    }
    return 0;
}
