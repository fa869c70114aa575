// Page parameters as RTF page keywords and their lengths in twips.
#include "richtext/layout/RVDocParams.h"

#include "platform/Locale.h"
#include "platform/Variant.h"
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

std::string Rvf(const TRVDocParameters& page)
{
    TRVMemoryStream stream;
    page.SaveDocParametersRVF(stream);
    return StreamText(stream);
}

// Applies each line of RVF text (CR LF ends).
void Read(TRVDocParameters& page, const std::string& text)
{
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        page.ReadDocParameterRVF(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 2;
    }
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
    // Beyond the 32-bit range of RTF numbers the result is clamped; a length that is no finite
    // number is refused.
    TRVDocParameters page;
    EXPECT_EQ(page.UnitsToTwips(1e300), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(page.UnitsToTwips(-1e300), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(page.UnitsToTwips(1491308.0889), std::numeric_limits<std::int32_t>::max()) << "2^31 twips";
    EXPECT_EQ(page.UnitsToTwips(1491308), 2147483520);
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

TEST(RVDocParameters, RvfLinesInTheirOrder)
{
    TRVDocParameters page;
    EXPECT_EQ(Rvf(page), "");
    EXPECT_EQ(page.GetNonDefaultCount(), 0);
    EXPECT_TRUE(page.AreAllValuesDefault());

    // Every field changed: thirteen lines, height before width.
    page.Units = rvuMillimeters;
    page.Orientation = poLandscape;
    page.PageWidth = 297;
    page.PageHeight = 210;
    page.LeftMargin = 2.5;
    page.RightMargin = 10;
    page.TopMargin = 15;
    page.BottomMargin = 25;
    page.HeaderY = 12.7;
    page.FooterY = 5;
    page.ZoomPercent = 75;
    page.ZoomMode = rvzmPageWidth;
    page.MirrorMargins = true;
    const std::string rvf = "Units=2\r\nOrientation=1\r\nPageHeight=210\r\nPageWidth=297\r\nLeftMargin=2.5\r\n"
                            "RightMargin=10\r\nTopMargin=15\r\nBottomMargin=25\r\nHeaderY=12.7\r\nFooterY=5\r\n"
                            "ZoomPercent=75\r\nZoomMode=1\r\nMirrorMargins=1\r\n";
    EXPECT_EQ(Rvf(page), rvf);
    EXPECT_EQ(page.GetNonDefaultCount(), 13);
    TRVDocParameters read;
    Read(read, rvf);
    EXPECT_EQ(Rvf(read), rvf);

    // With a decimal comma in the user's locale the file still has a point, and reads back.
    qv::FormatSettings comma;
    comma.DecimalSeparator = ',';
    qv::ScopedFormatSettings locale(comma);
    EXPECT_EQ(Rvf(page), rvf);
    TRVDocParameters again;
    Read(again, rvf);
    EXPECT_EQ(again.LeftMargin, 2.5);
    EXPECT_EQ(again.HeaderY, 12.7);
}

TEST(RVDocParameters, ReadingLines)
{
    struct Case {
        const char* Line;
        bool Mirror;
        int Zoom;
    };
    const Case cases[] = {{"MirrorMargins=0", false, 100}, {"MirrorMargins=1", true, 100},
        {"MirrorMargins=yes", true, 100}, {"MirrorMargins=", true, 100},
        // Names are compared exactly; unknown names and lines without "=" change nothing.
        {"zoompercent=50", false, 100}, {"Foo=1", false, 100}, {"ZoomPercent 50", false, 100}, {"=50", false, 100},
        {"ZoomPercent=50", false, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Line);
        TRVDocParameters page;
        page.ReadDocParameterRVF(c.Line);
        EXPECT_EQ(page.MirrorMargins, c.Mirror);
        EXPECT_EQ(page.ZoomPercent, c.Zoom);
    }
    // A value that is no number raises the conversion error; earlier lines stay applied. Byte
    // values keep their low byte, and are kept even outside their range.
    TRVDocParameters page;
    page.ReadDocParameterRVF("Units=265");
    EXPECT_EQ(page.Units, 9);
    EXPECT_EQ(page.UnitsToTwips(2), 2880) << "an unknown unit counts as inches";
    EXPECT_THROW(page.ReadDocParameterRVF("LeftMargin=2.5cm"), qv::EConvertError);
    EXPECT_THROW(page.ReadDocParameterRVF("TopMargin=1e999"), qv::EConvertError);
    // A length is always a finite number; how far it may reach is for printing to decide.
    for (const char* line : {"PageWidth=nan", "PageWidth=NaN", "PageHeight=inf", "PageHeight=-Infinity"})
        EXPECT_THROW(page.ReadDocParameterRVF(line), qv::EConvertError) << line;
    page.ReadDocParameterRVF("RightMargin=-1e300");
    EXPECT_EQ(page.RightMargin, -1e300);
    page.RightMargin = 1.25;
    EXPECT_THROW(page.ReadDocParameterRVF("ZoomPercent=99999999999"), qv::EConvertError);
    EXPECT_EQ(page.Units, 9);
    EXPECT_EQ(page.LeftMargin, 1.25);
}

TEST(RVDocParameters, ResetInCurrentUnits)
{
    TRVDocParameters page;
    page.Units = rvuMillimeters;
    page.ZoomPercent = 80;
    page.Orientation = poLandscape;
    page.MirrorMargins = true;
    page.ResetInCurrentUnits();
    EXPECT_NEAR(page.PageWidth, 210, 1e-6);
    EXPECT_NEAR(page.PageHeight, 297, 1e-6);
    EXPECT_DOUBLE_EQ(page.LeftMargin, 31.75);
    EXPECT_DOUBLE_EQ(page.RightMargin, 31.75);
    EXPECT_DOUBLE_EQ(page.TopMargin, 25.4);
    EXPECT_DOUBLE_EQ(page.BottomMargin, 25.4);
    EXPECT_DOUBLE_EQ(page.HeaderY, 12.7);
    EXPECT_EQ(page.ZoomPercent, 80);
    EXPECT_EQ(page.Orientation, poPortrait);
    EXPECT_FALSE(page.MirrorMargins);
    // Units, zoom and the eight lengths differ from the inch defaults.
    EXPECT_EQ(page.GetNonDefaultCount(), 10);
    page.Reset();
    EXPECT_TRUE(page.AreAllValuesDefault());
}
