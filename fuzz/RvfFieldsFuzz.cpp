// Fuzz target for the RVF field readers, the hexadecimal decoders and the code-page conversions
// of stored text. The first byte holds the switches (tags as text, quoted tags, code page); the
// rest is a header line or a text body as a document file carries it. Readers must stop at
// the end of the text, decoders must give back what the matching writers wrote.
#include "platform/Exception.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVFMisc.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"

#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

// Calls `read` on the line until it fails, stops consuming or the line ends.
template <class Read>
void ReadAll(std::string_view line, Read read)
{
    std::string_view cursor = line;
    while (!cursor.empty()) {
        const std::size_t before = cursor.size();
        if (!read(cursor))
            break;
        if (cursor.size() > before)
            __builtin_trap(); // a reader never moves backwards
        if (cursor.size() == before)
            break;
    }
}

void FieldReaders(std::string_view line, bool tagsArePChars, bool quotedAllowed)
{
    static const TRVStyle style;
    ReadAll(line, [](std::string_view& cursor) {
        std::string word;
        return RVFReadWord(cursor, word);
    });
    ReadAll(line, [](std::string_view& cursor) {
        int value = 0;
        if (!RVFReadInteger(cursor, value))
            return false;
        const std::string written = std::to_string(value);
        std::string_view again = written;
        int reread = 0;
        if (!RVFReadInteger(again, reread) || reread != value)
            __builtin_trap();
        return true;
    });
    ReadAll(line, [](std::string_view& cursor) {
        std::string text;
        return RVFReadQuotedString(cursor, text);
    });
    ReadAll(line, [=](std::string_view& cursor) {
        TRVTag tag;
        if (!RVFReadTag(cursor, tagsArePChars, quotedAllowed, tag))
            return false;
        // A tag written out reads back as itself (an empty text tag is written as no tag).
        const std::string written = RVFTagToStr(tagsArePChars, tag);
        std::string_view again = written;
        TRVTag reread;
        if (!RVFReadTag(again, tagsArePChars, true, reread))
            __builtin_trap();
        if (tag.Text && tag.Text->empty())
            tag = TRVTag{};
        // A record lies on one line: line breaks in a text tag are encoded, a zero byte becomes a
        // blank (and the bytes that encode line breaks read back as them).
        if (tag.Text)
            tag.Text = RVFDecodeLineBreaks(RVFEncodeLineBreaks(*tag.Text));
        if (!(reread == tag))
            __builtin_trap();
        return true;
    });
    ReadAll(line, [](std::string_view& cursor) {
        int no = 0;
        if (!RVFReadTextStyleNo(&style, cursor, no))
            return false;
        if (no >= 0 && no < style.TextStyles().Count())
            RVFTextStyleNoToStr(&style, true, no);
        return true;
    });
    ReadAll(line, [](std::string_view& cursor) {
        int no = 0;
        // Without a style sheet a quoted name reads as style 0.
        if (!RVFReadParaStyleNo(nullptr, cursor, no))
            return false;
        if (no >= 0 && no < style.ParaStyles().Count())
            RVFParaStyleNoToStr(&style, true, no);
        return true;
    });

    // What the writers quote reads back unchanged, but for zero bytes and the bytes that encode
    // line breaks.
    const std::string quoted = RVFQuote(line);
    std::string_view cursor = quoted;
    std::string text;
    if (!RVFReadQuotedString(cursor, text) || text != RVFDecodeLineBreaks(RVFEncodeLineBreaks(line)) || !cursor.empty()
        || quoted.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        __builtin_trap();
}

void HexDecoders(std::string_view text)
{
    TRVMemoryStream stream;
    const bool complete = RVFHexToStream(text, stream);
    const std::string decoded = RVFHexToString(text);
    if (complete) {
        if (stream.Bytes() != decoded || decoded.size() * 2 != text.size())
            __builtin_trap();
        std::string upper(text);
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (RVFStringToHex(decoded) != upper || RVFStreamToHex(stream) != upper)
            __builtin_trap();
    }
    RVFHexToWide(text);

    // The writers' output decodes back to the input.
    if (RVFHexToString(RVFStringToHex(text)) != text)
        __builtin_trap();
    std::u16string wide;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        wide += static_cast<char16_t>(static_cast<unsigned char>(text[i]) | (static_cast<unsigned char>(text[i + 1]) << 8));
    if (RVFHexToWide(RVFWideToHex(wide)) != wide)
        __builtin_trap();
    if (text.find_first_of(std::string_view("\x01\x02\0", 3)) == std::string_view::npos
        && RVFDecodeLineBreaks(RVFEncodeLineBreaks(text)) != text)
        __builtin_trap();
}

void CodePages(std::string_view text, std::uint8_t switches)
{
    static const TRVCodePage codePages[] = { 1250, 1252, 1251, 1253, 1255, 1256, 65001, 932, 936, 949, 950, 0 };
    const TRVCodePage codePage = codePages[(switches >> 2) % (sizeof codePages / sizeof codePages[0])];
    const TRVRawByteString raw = AnsiToRawUnicode(codePage, text);
    if (raw.size() % 2 != 0)
        __builtin_trap();
    AnsiToUTF8(codePage, text);
    RawUnicodeToAnsi(codePage, raw);
    KeyboardAnsiToRawUnicode(text);
    CharsetToCodePage(text.empty() ? 0 : static_cast<unsigned char>(text[0]));
    // Stored UTF-16 text of any content, the odd byte refused.
    const TRVRawByteString stored(text);
    try {
        std::u16string wide = RawUnicodeToWideString(stored);
        if (WideStringToRawUnicode(wide) != stored)
            __builtin_trap();
        RawUnicodeToAnsi(codePage, stored);
        RawUnicodeToHTML(stored, false);
        RawUnicodeToUTF8HTML(stored, false);
        TRVUnicodeChar* start = wide.data();
        HandleUnicodeBOM(start, static_cast<int>(wide.size()));
        if (start < wide.data() || start > wide.data() + wide.size())
            __builtin_trap();
    } catch (const qv::Exception&) {
        if (stored.size() % 2 == 0)
            __builtin_trap();
    }
}

// A text file of these bytes, classified by its content.
void TextFileKind(std::string_view bytes)
{
    static const std::string path = "/tmp/RvfFieldsFuzz-" + std::to_string(getpid()) + ".txt";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    const int kind = DetectTextFileKind(path);
    std::remove(path.c_str());
    if (kind < 0 || kind > 3)
        __builtin_trap();
    if (bytes.empty() != (kind == 3))
        __builtin_trap();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t switches = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    FieldReaders(text, switches & 1, switches & 2);
    HexDecoders(text);
    CodePages(text, switches);
    if ((switches & 0xC0) == 0xC0)
        TextFileKind(text);
    return 0;
}
