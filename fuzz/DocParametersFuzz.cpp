// Fuzz target for the page parameters stored in documents. The first byte holds the switches:
// bit 0 a decimal comma in the user's locale. The rest is RVF page-parameter lines (ended by LF or
// CR LF) applied one by one: a line either raises the conversion error or stores its value. Then
// both writers run: the RVF lines, one per field not at its default, read back to the same
// values; the RTF page keywords carry numbers within the 32-bit range of RTF.
#include "platform/Locale.h"
#include "platform/Variant.h"
#include "richtext/core/RVClasses.h"
#include "richtext/layout/RVDocParams.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

bool SameReal(double a, double b) { return a == b || std::fabs(a - b) <= 1e-13 * std::fabs(a); }

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    qv::FormatSettings settings;
    if (data[0] & 1)
        settings.DecimalSeparator = ',';
    qv::ScopedFormatSettings locale(settings);
    TRVDocParameters page;
    for (std::string_view line : Lines(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1))) {
        try {
            page.ReadDocParameterRVF(line);
        } catch (const qv::EConvertError&) {
            // The line's value was no number; the others stay.
        }
    }

    TRVMemoryStream rvf;
    page.SaveDocParametersRVF(rvf);
    const std::string written(rvf.Bytes());
    const std::vector<std::string_view> lines = Lines(written);
    if (static_cast<int>(lines.size()) != page.GetNonDefaultCount())
        __builtin_trap();
    TRVDocParameters back;
    for (std::string_view line : lines)
        back.ReadDocParameterRVF(line);
    if (back.Units != page.Units || back.Orientation != page.Orientation || back.ZoomPercent != page.ZoomPercent
        || back.ZoomMode != page.ZoomMode || back.MirrorMargins != page.MirrorMargins
        || !SameReal(back.PageWidth, page.PageWidth) || !SameReal(back.PageHeight, page.PageHeight)
        || !SameReal(back.LeftMargin, page.LeftMargin) || !SameReal(back.RightMargin, page.RightMargin)
        || !SameReal(back.TopMargin, page.TopMargin) || !SameReal(back.BottomMargin, page.BottomMargin)
        || !SameReal(back.HeaderY, page.HeaderY) || !SameReal(back.FooterY, page.FooterY))
        __builtin_trap();

    // Lengths read from lines are finite, so the RTF writer never refuses them.
    TRVMemoryStream rtf;
    page.SaveDocParametersRTF(rtf);
    const std::string keywords(rtf.Bytes());
    for (size_t i = 0; i < keywords.size();) {
        if (keywords[i] != '-' && (keywords[i] < '0' || keywords[i] > '9')) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        while (end < keywords.size() && keywords[end] >= '0' && keywords[end] <= '9')
            ++end;
        const std::string number = keywords.substr(i, end - i);
        if (number != "-" && (number.size() > 11 || std::stoll(number) > std::numeric_limits<std::int32_t>::max()
                                 || std::stoll(number) < std::numeric_limits<std::int32_t>::min()))
            __builtin_trap();
        i = end;
    }
    return 0;
}
