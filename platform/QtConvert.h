// Small inline conversions between Qt and platform types, and the one pair of helpers that
// carries widget texts between ANSI and QString.
#pragma once

#include "platform/CodePage.h"
#include "platform/Graphics.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <algorithm>
#include <string>
#include <string_view>

namespace qv {

inline QPoint ToQPoint(TPoint p) { return QPoint(p.X, p.Y); }
inline TPoint FromQPoint(const QPoint& p) { return TPoint{p.x(), p.y()}; }
inline QSize ToQSize(TSize s) { return QSize(s.cx, s.cy); }
inline TSize FromQSize(const QSize& s) { return TSize{s.width(), s.height()}; }

// TRect excludes its right and bottom edges; QRect's right() and bottom() are inside.
inline QRect ToQRect(const TRect& r) { return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top); }
inline TRect FromQRect(const QRect& r) { return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

// The colour resolved through ColorToRGB (system colours from the fixed table).
inline QColor ToQColor(TColor color)
{
    TColor rgb = ColorToRGB(color);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}
inline TColor FromQColor(const QColor& color) { return RGB(color.red(), color.green(), color.blue()); }
// 0xAARRGGBB with full alpha, as QImage::Format_RGB32 keeps pixels.
inline unsigned ToQRgb(TColor color)
{
    TColor rgb = ColorToRGB(color);
    return 0xFF000000u | (unsigned(GetRValue(rgb)) << 16) | (unsigned(GetGValue(rgb)) << 8) | unsigned(GetBValue(rgb));
}
inline TColor FromQRgb(unsigned rgb) { return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

inline QString ToQString(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}
inline std::u16string FromQString(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}
// UTF-8 texts for people (captions, hints, messages) at the Qt boundary.
inline QString Utf8ToQString(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }
inline std::string QStringToUtf8(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// The widget text pair: 8-bit text to and from QString through CodePage, in the active ANSI code
// page or in the code page of the data it belongs to (a font's charset); characters the code page
// lacks become "?".
inline QString AnsiToQString(std::string_view ansi, CodePageId codePage = 0)
{
    return ToQString(CodePageToUtf16(ansi, codePage));
}
inline std::string QStringToAnsi(const QString& text, CodePageId codePage = 0)
{
    return Utf16ToCodePage(FromQString(text), codePage);
}

}

namespace qv {

// The Qt shape of a standard cursor; the arrow for crDefault and for any cursor that is not a
// standard one.
inline Qt::CursorShape ToQtCursorShape(TCursor cursor)
{
    switch (cursor) {
    case crNone: return Qt::BlankCursor;
    case crCross: return Qt::CrossCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crSizeNESW: return Qt::SizeBDiagCursor;
    case crSizeNS: return Qt::SizeVerCursor;
    case crSizeNWSE: return Qt::SizeFDiagCursor;
    case crSizeWE: return Qt::SizeHorCursor;
    case crUpArrow: return Qt::UpArrowCursor;
    case crHourGlass:
    case crSQLWait: return Qt::WaitCursor;
    case crDrag: return Qt::DragMoveCursor;
    case crMultiDrag: return Qt::DragCopyCursor;
    case crNoDrop:
    case crNo: return Qt::ForbiddenCursor;
    case crHSplit: return Qt::SplitHCursor;
    case crVSplit: return Qt::SplitVCursor;
    case crAppStart: return Qt::BusyCursor;
    case crHelp: return Qt::WhatsThisCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crSizeAll: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
    }
}

// The Qt font that shows a TFont on screen: the Linux family standing for its face
// (MapFaceName), its height as the pixel size, its styles.
inline QFont ToQFont(const TFont& font)
{
    QFont result(AnsiToQString(MapFaceName(font.Name)));
    result.setPixelSize(std::max(1, font.Height < 0 ? -font.Height : font.Height));
    result.setBold(font.IsBold());
    result.setItalic(font.IsItalic());
    result.setUnderline(font.Style & fsUnderline);
    result.setStrikeOut(font.Style & fsStrikeOut);
    return result;
}

// The TFont that a Qt font stands for: its family as the face, its pixel size (or its point
// size at the screen's resolution) as the character height, its styles.
inline TFont FromQFont(const QFont& font)
{
    TFont result;
    result.Name = QStringToAnsi(font.family());
    const int pixels = font.pixelSize() > 0 ? font.pixelSize()
                                            : int(font.pointSizeF() * ScreenPixelsPerInch / 72.0 + 0.5);
    result.Height = -std::max(1, pixels);
    result.Style = TFontStyles((font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0)
        | (font.underline() ? fsUnderline : 0) | (font.strikeOut() ? fsStrikeOut : 0));
    return result;
}

}
