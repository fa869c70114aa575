// Page parameters as RTF page keywords and their lengths in twips.
#include "richtext/layout/RVDocParams.h"

#include "richtext/core/RVClasses.h"
#include "richtext/core/RVDocTestSupport.h"
#include "richtext/core/RVFuncs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

std::string Rtf(const TRVDocParameters& page)
{
    TRVMemoryStream stream;
    page.SaveDocParametersRTF(stream);
    return StreamText(stream);
}

} // namespace

TEST(RVDocParameters, TwipsOfEachUnit)
{
    struct Case {
        std::uint8_t Units;
        double Value;
        std::int64_t Twips;
    };
    RVScreenPixelsPerInchOverride = 96;
    const Case cases[] = {{rvuInches, 1, 1440}, {rvuMillimeters, 25.4, 1440}, {rvuPoints, 72, 1440},
        {rvuCentimeters, 2.54, 1440}, {rvuPicas, 6, 1440}, {rvuPixels, 96, 1440}, {9, 1, 1440},
        {rvuInches, 8.2677165354, 11906}, {rvuInches, -1, -1440}};
    for (const Case& c : cases) {
        TRVDocParameters page;
        page.Units = c.Units;
        EXPECT_EQ(page.UnitsToTwips(c.Value), c.Twips) << int(c.Units) << " " << c.Value;
    }
    // Halves go to the even neighbour (a pixel is a twip at 1440 pixels per inch).
    RVScreenPixelsPerInchOverride = 1440;
    TRVDocParameters pixels;
    pixels.Units = rvuPixels;
    EXPECT_EQ(pixels.UnitsToTwips(0.5), 0);
    EXPECT_EQ(pixels.UnitsToTwips(1.5), 2);
    EXPECT_EQ(pixels.UnitsToTwips(2.5), 2);
    RVScreenPixelsPerInchOverride = 0;
    // Beyond the 64-bit range the result is clamped; a length that is no finite number is refused.
    TRVDocParameters page;
    EXPECT_EQ(page.UnitsToTwips(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(page.UnitsToTwips(-1e300), std::numeric_limits<std::int64_t>::min());
    EXPECT_THROW(page.UnitsToTwips(std::nan("")), EZozaRizaError);
    EXPECT_THROW(page.UnitsToTwips(HUGE_VAL), EZozaRizaError);
}

TEST(RVDocParameters, RtfPageKeywords)
{
    // All defaults: one line.
    TRVDocParameters page;
    EXPECT_EQ(Rtf(page), "\\paperw11906\\paperh16838\\margl1800\\margr1800\\margt1440\\margb1440\\viewscale100\\viewzk0\r\n");
    // A landscape page in millimetres, header and footer moved, mirrored, zoomed to full page.
    page.Units = rvuMillimeters;
    page.Orientation = poLandscape;
    page.PageWidth = 297;
    page.PageHeight = 210;
    page.LeftMargin = 20;
    page.RightMargin = 10;
    page.TopMargin = 15;
    page.BottomMargin = 25;
    page.HeaderY = 12.7;
    page.FooterY = 5;
    page.ZoomPercent = 75;
    page.ZoomMode = rvzmFullPage;
    page.MirrorMargins = true;
    EXPECT_EQ(Rtf(page), "\\landscape\\paperw16838\\paperh11906\\margl1134\\margr567\\margt850\\margb1417"
                         "\\headery720\\footery283\\viewscale75\\viewzk1\\margmirror\r\n");
    // The header distance alone at its default leaves out "\headery" only; the zoom modes.
    TRVDocParameters footer;
    footer.FooterY = 1;
    footer.ZoomMode = rvzmPageWidth;
    EXPECT_EQ(Rtf(footer), "\\paperw11906\\paperh16838\\margl1800\\margr1800\\margt1440\\margb1440\\footery1440"
                           "\\viewscale100\\viewzk2\r\n");
    footer.ZoomMode = 7;
    EXPECT_EQ(Rtf(footer).find("\\viewzk"), std::string::npos);
}

TEST(RVDocParameters, RtfLengthsStayWithinTheirRange)
{
    // RTF numbers are 32-bit: a huge page is written at the ends of that range.
    TRVDocParameters page;
    page.PageWidth = 1e12;
    page.LeftMargin = -1e12;
    const std::string rtf = Rtf(page);
    EXPECT_EQ(rtf.rfind("\\paperw2147483647\\paperh16838\\margl-2147483648\\margr1800", 0), 0u) << rtf;
    // A length that is no finite number is refused and nothing is written.
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        TRVDocParameters refused;
        refused.FooterY = bad;
        TRVMemoryStream stream;
        EXPECT_THROW(refused.SaveDocParametersRTF(stream), EZozaRizaError);
        EXPECT_EQ(stream.GetSize(), 0);
    }
}
