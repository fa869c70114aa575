// Office text converters on this platform: none are registered and none can be loaded.
#include "platform/Converters.h"

#include "platform/CodePage.h"

#include <cstdlib>

namespace qv {

// Reports no converter keys and no libraries, passes environment variables through and hands out
// the provider in use. SetConverterProvider stores a pointer it does not own, and later
// Converters() calls follow it until it is null again. AnsiToOem works apart from the providers,
// re-encoding text by a fixed pairing of code pages.
std::optional<std::vector<ConverterRegistryEntry>> ConverterProvider::ReadKey(const std::string&)
{
    return std::nullopt;
}

std::string ConverterProvider::EnvironmentVariable(const std::string& name)
{
    const char* value = std::getenv(name.c_str());
    // getenv returns null for an unset variable, which std::string cannot take; unset and empty
    // therefore look alike to the caller.
    return value ? std::string(value) : std::string();
}

std::unique_ptr<ConverterLibrary> ConverterProvider::LoadLibrary(const std::string&) { return nullptr; }

namespace {

ConverterProvider*& CurrentProvider()
{
    static ConverterProvider* provider = nullptr;
    return provider;
}

// The OEM code page of the language an ANSI code page serves.
CodePageId OemCodePageFor(CodePageId ansi)
{
    switch (ansi) {
    case 1250: return 852;
    case 1251: return 866;
    case 1252: return 850;
    case 1253: return 737;
    case 1254: return 857;
    case 1255: return 862;
    case 1256: return 720;
    case 1257: return 775;
    case 874:
    case 932:
    case 936:
    case 949:
    case 950: return ansi;
    default: return 437;
    }
}

} // namespace

ConverterProvider& Converters()
{
    static ConverterProvider platform;
    return CurrentProvider() ? *CurrentProvider() : platform;
}

void SetConverterProvider(ConverterProvider* provider) { CurrentProvider() = provider; }

std::string AnsiToOem(std::string_view text)
{
    const CodePageId oem = OemCodePageFor(AnsiCodePage());
    if (!IsCodePageSupported(oem))
        return std::string(text);
    // Goes through UTF-16: with ANSI page 1250, for example, the result is in 852.
    return Utf16ToCodePage(CodePageToUtf16(text, AnsiCodePage()), oem);
}

}
