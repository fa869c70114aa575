// The page set-up that travels with a document: paper size, orientation, margins, header and
// footer positions, zoom and mirrored margins in one unit, with its RVF lines.
#pragma once

#include "richtext/core/Forward.h"

#include <cstdint>
#include <string_view>

enum TRVUnits : std::uint8_t { rvuInches, rvuCentimeters, rvuMillimeters, rvuPicas, rvuPixels, rvuPoints };
enum TPrinterOrientation : std::uint8_t { poPortrait, poLandscape };
enum TRVZoomMode : std::uint8_t { rvzmFullPage, rvzmPageWidth, rvzmCustom };

// The page parameters of a document; stores and converts values only.
class TRVDocParameters {
public:
    TRVDocParameters() { Reset(); }

    double PageWidth;
    double PageHeight;
    double LeftMargin;
    double RightMargin;
    double TopMargin;
    double BottomMargin;
    double HeaderY;
    double FooterY;
    std::uint8_t Units;
    std::uint8_t Orientation;
    std::int32_t ZoomPercent;
    std::uint8_t ZoomMode;
    bool MirrorMargins;

    // Every field to its default (inches, A4 portrait, margins 1.25/1.25/1/1, header and footer
    // at 0.5, zoom 100 per cent custom, no mirrored margins).
    void Reset();
    // The defaults of the lengths in the current Units; Units and zoom kept.
    void ResetInCurrentUnits();
    void Assign(const TRVDocParameters& source) { *this = source; }
    bool AreAllValuesDefault() const { return GetNonDefaultCount() == 0; }
    // The number of fields not at their default, 0 to 13: the lines SaveDocParametersRVF writes.
    int GetNonDefaultCount() const;
    // One "name=value" line (CR LF) per field not at its default; reals with "." whatever the
    // locale.
    void SaveDocParametersRVF(TStream& stream) const;
    // Applies one such line; a line without "=" or with an unknown name changes nothing. A value
    // that is no number raises the runtime's EConvertError (earlier lines stay applied).
    void ReadDocParameterRVF(std::string_view line);
    // The RTF page keywords on one line (CR LF): "\landscape" when landscape, paper size and
    // the four margins always, "\headery" and "\footery" when not at their default, the zoom
    // and its mode, "\margmirror" when mirrored; lengths in twips (UnitsToTwips). A length that
    // is not a finite number raises EZozaRizaError and nothing is written.
    void SaveDocParametersRTF(TStream& stream) const;
    // Units per inch of a unit (any unknown unit counts as inches).
    static double UnitsPerInch(std::uint8_t units);
    // Rounded to the nearest integer, halves to the even one; a result beyond the 32-bit range of
    // RTF numbers is clamped to it, and a value that is not a finite number raises EZozaRizaError.
    std::int64_t UnitsToTwips(double value) const;
    double TwipsToUnits(std::int64_t twips) const;
};
