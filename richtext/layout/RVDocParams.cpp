// Page parameters, their RVF lines and their RTF page keywords.
#include "richtext/layout/RVDocParams.h"

#include "platform/Rtl.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVFMisc.h"
#include "richtext/core/RVFuncs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Holds the page defaults and converts page settings to and from text lines, and to RTF keywords.
// One table of the real-valued fields drives resetting in the current unit, counting, saving and
// reading, so these agree on names and defaults. Lengths are plain numbers in whatever Units says;
// changing Units alone converts nothing. RVF lines carry the numbers as they stand, while RTF
// output passes each length through UnitsToTwips.
constexpr double DefPageWidth = 8.2677165354;
// In inches, these are A4 upright: 8.2677165354 x 25.4 is 210 mm and 11.692913386 x 25.4 is 297
// mm.
constexpr double DefPageHeight = 11.692913386;
constexpr double DefLeftMargin = 1.25;
constexpr double DefRightMargin = 1.25;
constexpr double DefTopMargin = 1.0;
constexpr double DefBottomMargin = 1.0;
constexpr double DefHeaderY = 0.5;
constexpr double DefFooterY = 0.5;

// The tolerance is far below the spacing of doubles near these defaults, so this amounts to exact
// equality. A NaN compares false and therefore counts as changed.
bool AtDefault(double value, double def) { return std::fabs(value - def) <= 1e-20; }

// The reals in their order of writing (height before width), with their defaults.
struct RealField {
    const char* Name;
    double TRVDocParameters::*Field;
    double Default;
};
// A new real needs a row here for the loops below, and also a line in Reset, which assigns each
// field by itself.
constexpr RealField RealFields[] = {{"PageHeight", &TRVDocParameters::PageHeight, DefPageHeight},
    {"PageWidth", &TRVDocParameters::PageWidth, DefPageWidth},
    {"LeftMargin", &TRVDocParameters::LeftMargin, DefLeftMargin},
    {"RightMargin", &TRVDocParameters::RightMargin, DefRightMargin},
    {"TopMargin", &TRVDocParameters::TopMargin, DefTopMargin},
    {"BottomMargin", &TRVDocParameters::BottomMargin, DefBottomMargin},
    {"HeaderY", &TRVDocParameters::HeaderY, DefHeaderY}, {"FooterY", &TRVDocParameters::FooterY, DefFooterY}};

} // namespace

void TRVDocParameters::Reset()
{
    PageWidth = DefPageWidth;
    PageHeight = DefPageHeight;
    LeftMargin = DefLeftMargin;
    RightMargin = DefRightMargin;
    TopMargin = DefTopMargin;
    BottomMargin = DefBottomMargin;
    HeaderY = DefHeaderY;
    FooterY = DefFooterY;
    Units = rvuInches;
    Orientation = poPortrait;
    ZoomPercent = 100;
    ZoomMode = rvzmCustom;
    MirrorMargins = false;
}

void TRVDocParameters::ResetInCurrentUnits()
{
    // Units and the zoom settings stay as they are; only the lengths are scaled. In centimetres a
    // margin of 1.25 becomes 1.25 x 2.54 = 3.175.
    const double k = UnitsPerInch(Units);
    Orientation = poPortrait;
    MirrorMargins = false;
    for (const RealField& f : RealFields)
        this->*f.Field = f.Default * k;
}

int TRVDocParameters::GetNonDefaultCount() const
{
    // Each true comparison adds 1. The conditions must match those of SaveDocParametersRVF, so
    // that the count equals the number of lines it writes. After ResetInCurrentUnits in
    // centimetres with zoom at its defaults, that is 9: the unit and eight lengths.
    int count = (Units != rvuInches) + (Orientation != poPortrait) + (ZoomPercent != 100) + (ZoomMode != rvzmCustom)
        + MirrorMargins;
    for (const RealField& f : RealFields)
        count += !AtDefault(this->*f.Field, f.Default);
    return count;
}

void TRVDocParameters::SaveDocParametersRVF(TStream& stream) const
{
    if (Units != rvuInches)
        RVFWriteLine(stream, "Units=" + std::to_string(Units));
    if (Orientation != poPortrait)
        RVFWriteLine(stream, "Orientation=" + std::to_string(Orientation));
    // Compared as a bare number, whatever the unit. A field left out must already hold its default
    // when the lines are read back, so reading relies on a Reset beforehand. The decimal separator
    // is fixed as a point.
    for (const RealField& f : RealFields)
        if (!AtDefault(this->*f.Field, f.Default))
            RVFWriteLine(stream, std::string(f.Name) + "=" + qv::FloatToStr(this->*f.Field, '.'));
    if (ZoomPercent != 100)
        RVFWriteLine(stream, "ZoomPercent=" + std::to_string(ZoomPercent));
    if (ZoomMode != rvzmCustom)
        RVFWriteLine(stream, "ZoomMode=" + std::to_string(ZoomMode));
    if (MirrorMargins)
        RVFWriteLine(stream, "MirrorMargins=1");
}

void TRVDocParameters::ReadDocParameterRVF(std::string_view line)
{
    const size_t eq = line.find('=');
    // A line without an equals sign is ignored, and so is an unknown name further down; fields not
    // named keep their values.
    if (eq == std::string_view::npos)
        return;
    const std::string_view name = line.substr(0, eq);
    const std::string_view value = line.substr(eq + 1);
    if (name == "Units")
        Units = static_cast<std::uint8_t>(qv::StrToInt(value));
    else if (name == "Orientation")
        Orientation = static_cast<std::uint8_t>(qv::StrToInt(value));
    else if (name == "ZoomPercent")
        ZoomPercent = qv::StrToInt(value);
    else if (name == "ZoomMode")
        ZoomMode = static_cast<std::uint8_t>(qv::StrToInt(value));
    else if (name == "MirrorMargins")
        MirrorMargins = value != "0";
    else
        for (const RealField& f : RealFields)
            if (name == f.Name) {
                this->*f.Field = qv::StrToFloat(value);
                return;
            }
}

void TRVDocParameters::SaveDocParametersRTF(TStream& stream) const
{
    // Throws for a length that is not finite, which ends the method before anything reaches the
    // stream.
    auto twips = [this](double value) { return std::to_string(UnitsToTwips(value)); };
    // Built whole before writing, so that a refused length leaves the stream as it was.
    std::string keywords;
    if (Orientation == poLandscape)
        keywords += "\\landscape";
    // These six are written even at their defaults; the default page in inches gives \paperw11906
    // and \paperh16838, and its side margins 1800 each.
    keywords += "\\paperw" + twips(PageWidth) + "\\paperh" + twips(PageHeight) + "\\margl" + twips(LeftMargin)
        + "\\margr" + twips(RightMargin) + "\\margt" + twips(TopMargin) + "\\margb" + twips(BottomMargin);
    if (!AtDefault(HeaderY, DefHeaderY))
        keywords += "\\headery" + twips(HeaderY);
    if (!AtDefault(FooterY, DefFooterY))
        keywords += "\\footery" + twips(FooterY);
    keywords += "\\viewscale" + std::to_string(ZoomPercent);
    switch (ZoomMode) {
    case rvzmFullPage: keywords += "\\viewzk1"; break;
    case rvzmPageWidth: keywords += "\\viewzk2"; break;
    case rvzmCustom: keywords += "\\viewzk0"; break;
    // A zoom mode outside the three known values, which a file can bring in, writes no keyword.
    default: break;
    }
    if (MirrorMargins)
        keywords += "\\margmirror";
    RVFWrite(stream, keywords);
    RVFWriteLine(stream, "");
}

double TRVDocParameters::UnitsPerInch(std::uint8_t units)
{
    switch (units) {
    case rvuCentimeters: return 2.54;
    case rvuMillimeters: return 25.4;
    case rvuPicas: return 6;
    case rvuPixels: return GetScreenPixelsPerInch();
    case rvuPoints: return 72;
    // Covers inches as well as any byte that is not a known unit. The result for pixels depends on
    // the screen, so the same pixel length can give different twips on another display.
    default: return 1;
    }
}

std::int64_t TRVDocParameters::UnitsToTwips(double value) const
{
    if (!std::isfinite(value))
        throw EZozaRizaError("A page length is not a finite number");
    // An inch is 1440 twips, so 2.54 cm gives 2.54 x 1440 / 2.54 = 1440. A finite value can still
    // overflow to infinity here, as 1e308 does; the limits below catch that.
    const double twips = value * 1440 / UnitsPerInch(Units);
    // A length read from a file may be of any size; RTF numbers are 32-bit, so a longer one is
    // written at the end of that range (llrint beyond it, or of a NaN from a zero unit, would be
    // undefined).
    if (std::isnan(twips))
        throw EZozaRizaError("A page length is not a finite number");
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    if (twips >= highest)
        return std::numeric_limits<std::int32_t>::max();
    if (twips <= lowest)
        return std::numeric_limits<std::int32_t>::min();
    // Rounds to the nearest twip, with halves going to the even number in the default rounding
    // mode.
    return std::llrint(twips);
}

double TRVDocParameters::TwipsToUnits(std::int64_t twips) const
{
    // Undoes UnitsToTwips except for its rounding: 1440 twips are 25.4 mm, but the default page
    // width, written as 11906, comes back as about 8.26806 inches and no longer equals its
    // default.
    return UnitsPerInch(Units) * static_cast<double>(twips) / 1440;
}
