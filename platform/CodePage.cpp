// Code-page conversion through glibc iconv, one cached descriptor pair per code page.
#include "platform/CodePage.h"

#include <cerrno>
#include <iconv.h>
#include <map>
#include <mutex>

namespace qv {

namespace {

// Stands in for code page 0 wherever Resolve is called, so a change here alters what a later call
// with the default argument produces.
CodePageId g_ansiCodePage = CP_ACP_DEFAULT;

// Most numbers need no entry: 1250 falls to the default and becomes "CP1250". An unknown number
// also gets a name here, and the failure shows only when iconv_open refuses it.
std::string IconvName(CodePageId codePage)
{
    switch (codePage) {
    case CP_UTF8_ID: return "UTF-8";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1361: return "JOHAB";
    case 20127: return "ASCII";
    case 28591: return "ISO-8859-1";
    case 28592: return "ISO-8859-2";
    case 28595: return "ISO-8859-5";
    case 20866: return "KOI8-R";
    case 10000: return "MACINTOSH";
    default: return "CP" + std::to_string(codePage);
    }
}

// Runs before the cache lookup, so while 1250 is active, 0 and 1250 share one descriptor pair.
CodePageId Resolve(CodePageId codePage) { return codePage == 0 ? g_ansiCodePage : codePage; }

// iconv descriptors are not thread-safe; conversions are short, so one lock serves all.
std::mutex g_lock;

// The value -1 is what iconv_open returns on failure, so it doubles as "not open". The struct
// closes nothing itself; the cache owns the handles.
struct Descriptors {
    iconv_t toUtf16 = reinterpret_cast<iconv_t>(-1);
    iconv_t fromUtf16 = reinterpret_cast<iconv_t>(-1);
};

// Closes every descriptor when the program ends, so leak checkers see a clean exit.
struct DescriptorCache : std::map<CodePageId, Descriptors> {
    ~DescriptorCache()
    {
        for (auto& [codePage, d] : *this) {
            if (d.toUtf16 != reinterpret_cast<iconv_t>(-1))
                iconv_close(d.toUtf16);
            if (d.fromUtf16 != reinterpret_cast<iconv_t>(-1))
                iconv_close(d.fromUtf16);
        }
    }
};

// The caller must hold g_lock. Both directions are opened on first use, and a failed pair stays
// cached too, so an unsupported page is not tried again. The returned pointer stays valid because
// std::map does not move its nodes and nothing erases them.
Descriptors* DescriptorsFor(CodePageId codePage)
{
    static DescriptorCache cache;
    auto it = cache.find(codePage);
    if (it == cache.end()) {
        Descriptors d;
        const std::string name = IconvName(codePage);
        // Naming the byte order keeps iconv from writing a byte order mark, which plain "UTF-16"
        // would bring, and lets the output be read as char16_t on a little-endian machine.
        d.toUtf16 = iconv_open("UTF-16LE", name.c_str());
        d.fromUtf16 = iconv_open(name.c_str(), "UTF-16LE");
        it = cache.emplace(codePage, d).first;
    }
    if (it->second.toUtf16 == reinterpret_cast<iconv_t>(-1) || it->second.fromUtf16 == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    return &it->second;
}

}

CodePageId AnsiCodePage() { return g_ansiCodePage; }
// Storing 0 would make Resolve return 0, so 0 restores the default instead.
void SetAnsiCodePage(CodePageId codePage) { g_ansiCodePage = codePage == 0 ? CP_ACP_DEFAULT : codePage; }

bool IsCodePageSupported(CodePageId codePage)
{
    // Even this query needs the lock, since the lookup may open descriptors and insert them into
    // the cache.
    std::lock_guard lock(g_lock);
    return DescriptorsFor(Resolve(codePage)) != nullptr;
}

namespace {

enum class Replace { No, Yes };

// Decodes through `d` (lock held). With Replace::No the first undecodable byte ends the
// conversion with false; otherwise it becomes "?".
bool DecodeWith(Descriptors* d, std::string_view text, std::u16string& result, Replace replace)
{
    // The descriptor is shared between calls, and an earlier conversion may have stopped halfway.
    // This call with null buffers puts it back in its initial state.
    iconv(d->toUtf16, nullptr, nullptr, nullptr, nullptr);
    result.reserve(text.size());
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char16_t buffer[256];
    while (inLeft > 0) {
        char* out = reinterpret_cast<char*>(buffer);
        size_t outLeft = sizeof(buffer);
        size_t rc = iconv(d->toUtf16, &in, &inLeft, &out, &outLeft);
        // Appended before the error check because iconv has already converted the good bytes ahead
        // of a bad one. With "AB" before the fault, outLeft is 508 of 512, so (512 - 508) / 2 = 2
        // units are added.
        result.append(buffer, (sizeof(buffer) - outLeft) / 2);
        if (rc == static_cast<size_t>(-1)) {
            // A full buffer is no error: iconv has advanced in and inLeft, so the next round goes
            // on from there with an empty buffer.
            if (errno == E2BIG)
                continue;
            if (replace == Replace::No)
                return false;
            // An undefined byte, or a lead byte without its trail byte at the end.
            result.push_back(u'?');
            ++in;
            --inLeft;
            iconv(d->toUtf16, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // Converters that combine a letter with the marks after it (1255, 1258) hold the last letter
    // back until they are flushed.
    char* out = reinterpret_cast<char*>(buffer);
    size_t outLeft = sizeof(buffer);
    iconv(d->toUtf16, nullptr, nullptr, &out, &outLeft);
    result.append(buffer, (sizeof(buffer) - outLeft) / 2);
    return true;
}

// Encodes through `d` (lock held). With Replace::No the first character the code page lacks
// ends the conversion with false; otherwise it becomes "?".
bool EncodeWith(Descriptors* d, std::u16string_view text, std::string& result, Replace replace)
{
    iconv(d->fromUtf16, nullptr, nullptr, nullptr, nullptr);
    result.reserve(text.size());
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
    // iconv counts bytes, so each UTF-16 unit counts as two.
    size_t inLeft = text.size() * 2;
    char buffer[512];
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof(buffer);
        size_t rc = iconv(d->fromUtf16, &in, &inLeft, &out, &outLeft);
        result.append(buffer, sizeof(buffer) - outLeft);
        if (rc == static_cast<size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            if (replace == Replace::No)
                return false;
            // A character the code page lacks (a surrogate pair counts as one), or a lone surrogate.
            char16_t c = *reinterpret_cast<char16_t*>(in);
            // On failure iconv leaves in at the start of the offending character. The pair D83D
            // DE00 is skipped as 4 bytes and gives one "?", while a lone D83D skips 2.
            size_t skip = 2;
            // At least 4 bytes must remain before the second unit may be read.
            if (c >= 0xD800 && c < 0xDC00 && inLeft >= 4) {
                char16_t next = *reinterpret_cast<char16_t*>(in + 2);
                if (next >= 0xDC00 && next < 0xE000)
                    skip = 4;
            }
            result.push_back('?');
            in += skip;
            inLeft -= skip;
            iconv(d->fromUtf16, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return true;
}

}

std::u16string CodePageToUtf16(std::string_view text, CodePageId codePage)
{
    std::u16string result;
    if (text.empty())
        return result;
    // Held through the conversion as well as the lookup, because DecodeWith changes the state
    // inside the shared descriptor.
    std::lock_guard lock(g_lock);
    Descriptors* d = DescriptorsFor(Resolve(codePage));
    if (!d) {
        // Unknown code page: keep ASCII, mark the rest.
        for (unsigned char c : text)
            result.push_back(c < 0x80 ? char16_t(c) : u'?');
        return result;
    }
    DecodeWith(d, text, result, Replace::Yes);
    return result;
}

std::string Utf16ToCodePage(std::u16string_view text, CodePageId codePage)
{
    std::string result;
    if (text.empty())
        return result;
    std::lock_guard lock(g_lock);
    Descriptors* d = DescriptorsFor(Resolve(codePage));
    if (!d) {
        for (char16_t c : text)
            result.push_back(c < 0x80 ? char(c) : '?');
        return result;
    }
    EncodeWith(d, text, result, Replace::Yes);
    return result;
}

std::optional<std::string> Utf8ToCodePageExact(std::string_view utf8, CodePageId codePage)
{
    std::u16string wide;
    {
        // The inner block releases the lock before Utf16ToCodePageExact takes it again; std::mutex
        // is not recursive, so holding it across that call would deadlock.
        std::lock_guard lock(g_lock);
        Descriptors* fromUtf8 = DescriptorsFor(CP_UTF8_ID);
        if (!fromUtf8 || !DecodeWith(fromUtf8, utf8, wide, Replace::No))
            return std::nullopt;
    }
    return Utf16ToCodePageExact(wide, codePage);
}

std::optional<std::string> Utf16ToCodePageExact(std::u16string_view text, CodePageId codePage)
{
    std::lock_guard lock(g_lock);
    Descriptors* d = DescriptorsFor(Resolve(codePage));
    std::string result;
    // A partly filled result is dropped on failure. Empty text skips the loop and returns an empty
    // string, not nullopt, provided the code page is supported.
    if (!d || !EncodeWith(d, text, result, Replace::No))
        return std::nullopt;
    return result;
}

std::u16string Utf8ToUtf16(std::string_view utf8) { return CodePageToUtf16(utf8, CP_UTF8_ID); }
std::string Utf16ToUtf8(std::u16string_view text) { return Utf16ToCodePage(text, CP_UTF8_ID); }

std::string Utf8ToCodePage(std::string_view utf8, CodePageId codePage)
{
    // Goes through UTF-16 in two separately locked steps; a "?" put in by the first passes through
    // the second as an ordinary character.
    return Utf16ToCodePage(Utf8ToUtf16(utf8), codePage);
}

std::string CodePageToUtf8(std::string_view text, CodePageId codePage)
{
    return Utf16ToUtf8(CodePageToUtf16(text, codePage));
}

bool IsDBCSLeadByte(unsigned char byte, CodePageId codePage)
{
    // The answer holds only for a byte at the start of a character, since trail bytes can fall in
    // the same ranges. Page 932 leaves out A0 to DF, where its single-byte katakana lie.
    switch (Resolve(codePage)) {
    case 932: return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:
    case 949:
    case 950: return byte >= 0x81 && byte <= 0xFE;
    case 1361: return (byte >= 0x84 && byte <= 0xD3) || (byte >= 0xD8 && byte <= 0xDE) || (byte >= 0xE0 && byte <= 0xF9);
    default: return false;
    }
}

bool IsDBCSCodePage(CodePageId codePage)
{
    // Keep these cases in step with those of IsDBCSLeadByte.
    switch (Resolve(codePage)) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 1361: return true;
    default: return false;
    }
}

}
