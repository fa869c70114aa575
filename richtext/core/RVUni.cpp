// Text helpers of the rich-text library: stored item text (8-bit or raw UTF-16), code-page
// conversions, line-break classes, display preparation, HTML text and text-file detection.
#include "richtext/core/RVUni.h"

#include "platform/CodePage.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVStyle.h"

#include <algorithm>
#include <array>
#include <bit>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <locale.h>
#include <wctype.h>

// Works on item text held as raw bytes, either 8-bit in some code page or UTF-16 with the low byte
// first; the rvItemUnicodeFlag bit tells which. Position functions turn character numbers into
// byte ranges, and conversions between pages go through UTF-16, which the HTML writers and the
// display preparation also use. Line breaking looks up a class for each code unit and then a pair
// table. Case mapping prefers a UTF-8 locale that is made once and shared, and falls back to the
// program's current one.
bool WideApiAvailable = true;
bool IsNTPlatform = true;
// A bit mask; the bit with value 8 makes PrepareTextForDisplay show soft hyphens when the caller
// asks for special characters.
std::uint8_t RVVisibleSpecialCharacters = 0x0F;

namespace {

// Decides the width of a character in item text: 2 bytes with the flag, 1 byte without.
bool IsUnicode(unsigned flags) { return (flags & rvItemUnicodeFlag) != 0; }

// Both ends belong to the range. GetLineBreakClass finds ranges by binary search, so they must be
// sorted by first and must not overlap.
struct LineBreakRange {
    char16_t first;
    char16_t last;
    TRVLineBreakClass cls;
};

// Code units with a class other than AL, in ascending order.
constexpr LineBreakRange LineBreakRanges[] = {
    {0x0000, 0x0008, rvlbCM}, {0x0009, 0x0009, rvlbBA}, {0x000B, 0x000B, rvlbCM}, {0x000E, 0x001F, rvlbCM},
    {0x0021, 0x0021, rvlbEX}, {0x0022, 0x0022, rvlbQU}, {0x0024, 0x0024, rvlbGL}, {0x0025, 0x0025, rvlbPO},
    {0x0027, 0x0027, rvlbQU}, {0x0028, 0x0028, rvlbOP}, {0x0029, 0x0029, rvlbCL}, {0x002B, 0x002B, rvlbPR},
    {0x002C, 0x002C, rvlbIS}, {0x002D, 0x002D, rvlbHY}, {0x002E, 0x002E, rvlbIS}, {0x002F, 0x002F, rvlbSY},
    {0x0030, 0x0039, rvlbNU}, {0x003A, 0x003B, rvlbIS}, {0x003F, 0x003F, rvlbEX}, {0x005B, 0x005B, rvlbOP},
    {0x005C, 0x005C, rvlbPR}, {0x005D, 0x005D, rvlbCL}, {0x007B, 0x007B, rvlbOP}, {0x007C, 0x007C, rvlbBA},
    {0x007D, 0x007D, rvlbCL}, {0x007F, 0x009F, rvlbCM}, {0x00A0, 0x00A0, rvlbGL}, {0x00A2, 0x00A2, rvlbPO},
    {0x00A3, 0x00A5, rvlbPR}, {0x00AB, 0x00AB, rvlbQU}, {0x00AD, 0x00AD, rvlbBA}, {0x00B0, 0x00B0, rvlbPO},
    {0x00B1, 0x00B1, rvlbPR}, {0x00B4, 0x00B4, rvlbBB}, {0x00BB, 0x00BB, rvlbQU}, {0x02C8, 0x02C8, rvlbBB},
    {0x02CC, 0x02CC, rvlbBB}, {0x0300, 0x034F, rvlbCM}, {0x0360, 0x036F, rvlbCM}, {0x0483, 0x0486, rvlbCM},
    {0x0488, 0x0489, rvlbCM}, {0x0589, 0x0589, rvlbIS}, {0x058A, 0x058A, rvlbBA}, {0x0591, 0x05A1, rvlbCM},
    {0x05A3, 0x05B9, rvlbCM}, {0x05BB, 0x05BD, rvlbCM}, {0x05BF, 0x05BF, rvlbCM}, {0x05C1, 0x05C2, rvlbCM},
    {0x05C4, 0x05C4, rvlbCM}, {0x064B, 0x0655, rvlbCM}, {0x0660, 0x0669, rvlbNU}, {0x0670, 0x0670, rvlbCM},
    {0x06D6, 0x06E4, rvlbCM}, {0x06E7, 0x06E8, rvlbCM}, {0x06EA, 0x06ED, rvlbCM}, {0x06F0, 0x06F9, rvlbNU},
    {0x070F, 0x070F, rvlbCM}, {0x0711, 0x0711, rvlbCM}, {0x0730, 0x074A, rvlbCM}, {0x07A6, 0x07B0, rvlbCM},
    {0x0901, 0x0903, rvlbCM}, {0x093C, 0x093C, rvlbCM}, {0x093E, 0x094D, rvlbCM}, {0x0951, 0x0954, rvlbCM},
    {0x0962, 0x0963, rvlbCM}, {0x0966, 0x096F, rvlbNU}, {0x0981, 0x0983, rvlbCM}, {0x09BC, 0x09BC, rvlbCM},
    {0x09BE, 0x09C4, rvlbCM}, {0x09C7, 0x09C8, rvlbCM}, {0x09CB, 0x09CD, rvlbCM}, {0x09D7, 0x09D7, rvlbCM},
    {0x09E2, 0x09E3, rvlbCM}, {0x09E6, 0x09EF, rvlbNU}, {0x09F2, 0x09F3, rvlbPR}, {0x0A02, 0x0A02, rvlbCM},
    {0x0A3C, 0x0A3C, rvlbCM}, {0x0A3E, 0x0A42, rvlbCM}, {0x0A47, 0x0A48, rvlbCM}, {0x0A4B, 0x0A4D, rvlbCM},
    {0x0A66, 0x0A6F, rvlbNU}, {0x0A70, 0x0A71, rvlbCM}, {0x0A81, 0x0A83, rvlbCM}, {0x0ABC, 0x0ABC, rvlbCM},
    {0x0ABE, 0x0AC5, rvlbCM}, {0x0AC7, 0x0AC9, rvlbCM}, {0x0ACB, 0x0ACD, rvlbCM}, {0x0AE6, 0x0AEF, rvlbNU},
    {0x0B01, 0x0B03, rvlbCM}, {0x0B3C, 0x0B3C, rvlbCM}, {0x0B3E, 0x0B43, rvlbCM}, {0x0B47, 0x0B48, rvlbCM},
    {0x0B4B, 0x0B4D, rvlbCM}, {0x0B56, 0x0B57, rvlbCM}, {0x0B66, 0x0B6F, rvlbNU}, {0x0B82, 0x0B82, rvlbCM},
    {0x0BBE, 0x0BC2, rvlbCM}, {0x0BC6, 0x0BC8, rvlbCM}, {0x0BCA, 0x0BCD, rvlbCM}, {0x0BD7, 0x0BD7, rvlbCM},
    {0x0BE7, 0x0BEF, rvlbNU}, {0x0C01, 0x0C03, rvlbCM}, {0x0C3E, 0x0C44, rvlbCM}, {0x0C46, 0x0C48, rvlbCM},
    {0x0C4A, 0x0C4D, rvlbCM}, {0x0C55, 0x0C56, rvlbCM}, {0x0C66, 0x0C6F, rvlbNU}, {0x0C82, 0x0C83, rvlbCM},
    {0x0CBE, 0x0CC4, rvlbCM}, {0x0CC6, 0x0CC8, rvlbCM}, {0x0CCA, 0x0CCD, rvlbCM}, {0x0CD5, 0x0CD6, rvlbCM},
    {0x0CE6, 0x0CEF, rvlbNU}, {0x0D02, 0x0D03, rvlbCM}, {0x0D3E, 0x0D43, rvlbCM}, {0x0D46, 0x0D48, rvlbCM},
    {0x0D4A, 0x0D4D, rvlbCM}, {0x0D57, 0x0D57, rvlbCM}, {0x0D66, 0x0D6F, rvlbNU}, {0x0D82, 0x0D83, rvlbCM},
    {0x0DCA, 0x0DCA, rvlbCM}, {0x0DCF, 0x0DD4, rvlbCM}, {0x0DD6, 0x0DD6, rvlbCM}, {0x0DD8, 0x0DDF, rvlbCM},
    {0x0DF2, 0x0DF3, rvlbCM}, {0x0E31, 0x0E31, rvlbCM}, {0x0E34, 0x0E3A, rvlbCM}, {0x0E3F, 0x0E3F, rvlbPR},
    {0x0E47, 0x0E4E, rvlbCM}, {0x0E50, 0x0E59, rvlbNU}, {0x0E5A, 0x0E5B, rvlbNS}, {0x0EB1, 0x0EB1, rvlbCM},
    {0x0EB4, 0x0EB9, rvlbCM}, {0x0EBB, 0x0EBC, rvlbCM}, {0x0EC8, 0x0ECD, rvlbCM}, {0x0ED0, 0x0ED9, rvlbNU},
    {0x0F0B, 0x0F0B, rvlbBA}, {0x0F0C, 0x0F0C, rvlbGL}, {0x0F18, 0x0F19, rvlbCM}, {0x0F20, 0x0F29, rvlbNU},
    {0x0F35, 0x0F35, rvlbCM}, {0x0F37, 0x0F37, rvlbCM}, {0x0F39, 0x0F39, rvlbCM}, {0x0F3A, 0x0F3A, rvlbOP},
    {0x0F3B, 0x0F3B, rvlbCL}, {0x0F3C, 0x0F3C, rvlbOP}, {0x0F3D, 0x0F3D, rvlbCL}, {0x0F3E, 0x0F3F, rvlbCM},
    {0x0F71, 0x0F84, rvlbCM}, {0x0F86, 0x0F87, rvlbCM}, {0x0F90, 0x0F97, rvlbCM}, {0x0F99, 0x0FBC, rvlbCM},
    {0x0FC6, 0x0FC6, rvlbCM}, {0x102C, 0x1032, rvlbCM}, {0x1036, 0x1039, rvlbCM}, {0x1040, 0x1049, rvlbNU},
    {0x1056, 0x1059, rvlbCM}, {0x1100, 0x1159, rvlbID}, {0x115F, 0x115F, rvlbID}, {0x1160, 0x11A2, rvlbCM},
    {0x11A8, 0x11F9, rvlbCM}, {0x1361, 0x1361, rvlbBA}, {0x1369, 0x1371, rvlbNU}, {0x1680, 0x1680, rvlbBA},
    {0x169B, 0x169B, rvlbOP}, {0x169C, 0x169C, rvlbCL}, {0x1712, 0x1714, rvlbCM}, {0x1732, 0x1734, rvlbCM},
    {0x1752, 0x1753, rvlbCM}, {0x1772, 0x1773, rvlbCM}, {0x17B4, 0x17D3, rvlbCM}, {0x17D4, 0x17D4, rvlbNS},
    {0x17D5, 0x17D5, rvlbBA}, {0x17D6, 0x17DA, rvlbNS}, {0x17DB, 0x17DB, rvlbPR}, {0x17E0, 0x17E9, rvlbNU},
    {0x1806, 0x1806, rvlbBB}, {0x180B, 0x180E, rvlbCM}, {0x1810, 0x1819, rvlbNU}, {0x18A9, 0x18A9, rvlbCM},
    {0x2000, 0x2006, rvlbBA}, {0x2007, 0x2007, rvlbGL}, {0x2008, 0x200A, rvlbBA}, {0x200B, 0x200B, rvlbZW},
    {0x200C, 0x200F, rvlbCM}, {0x2010, 0x2010, rvlbBA}, {0x2011, 0x2011, rvlbGL}, {0x2012, 0x2013, rvlbBA},
    {0x2014, 0x2014, rvlbB2}, {0x2018, 0x2019, rvlbQU}, {0x201A, 0x201A, rvlbOP}, {0x201B, 0x201D, rvlbQU},
    {0x201E, 0x201E, rvlbOP}, {0x201F, 0x201F, rvlbQU}, {0x2024, 0x2026, rvlbIN}, {0x2027, 0x2027, rvlbBA},
    {0x202A, 0x202E, rvlbCM}, {0x202F, 0x202F, rvlbGL}, {0x2030, 0x2037, rvlbPO}, {0x2039, 0x203A, rvlbQU},
    {0x203C, 0x203C, rvlbNS}, {0x2044, 0x2044, rvlbNS}, {0x2045, 0x2045, rvlbOP}, {0x2046, 0x2046, rvlbCL},
    {0x205F, 0x205F, rvlbBA}, {0x2060, 0x2060, rvlbGL}, {0x206A, 0x206F, rvlbCM}, {0x207D, 0x207D, rvlbOP},
    {0x207E, 0x207E, rvlbCL}, {0x208D, 0x208D, rvlbOP}, {0x208E, 0x208E, rvlbCL}, {0x20A0, 0x20A6, rvlbPR},
    {0x20A7, 0x20A7, rvlbPO}, {0x20A8, 0x20B1, rvlbPR}, {0x20D0, 0x20EA, rvlbCM}, {0x2103, 0x2103, rvlbPO},
    {0x2109, 0x2109, rvlbPO}, {0x2116, 0x2116, rvlbPR}, {0x2126, 0x2126, rvlbPO}, {0x2212, 0x2213, rvlbPR},
    {0x2329, 0x2329, rvlbOP}, {0x232A, 0x232A, rvlbCL}, {0x23B4, 0x23B4, rvlbOP}, {0x23B5, 0x23B5, rvlbCL},
    {0x23B6, 0x23B6, rvlbQU}, {0x275B, 0x275E, rvlbQU}, {0x2762, 0x2763, rvlbEX}, {0x2768, 0x2768, rvlbOP},
    {0x2769, 0x2769, rvlbCL}, {0x276A, 0x276A, rvlbOP}, {0x276B, 0x276B, rvlbCL}, {0x276C, 0x276C, rvlbOP},
    {0x276D, 0x276D, rvlbCL}, {0x276E, 0x276E, rvlbOP}, {0x276F, 0x276F, rvlbCL}, {0x2770, 0x2770, rvlbOP},
    {0x2771, 0x2771, rvlbCL}, {0x2772, 0x2772, rvlbOP}, {0x2773, 0x2773, rvlbCL}, {0x2774, 0x2774, rvlbOP},
    {0x2775, 0x2775, rvlbCL}, {0x27E6, 0x27E6, rvlbOP}, {0x27E7, 0x27E7, rvlbCL}, {0x27E8, 0x27E8, rvlbOP},
    {0x27E9, 0x27E9, rvlbCL}, {0x27EA, 0x27EA, rvlbOP}, {0x27EB, 0x27EB, rvlbCL}, {0x2983, 0x2983, rvlbOP},
    {0x2984, 0x2984, rvlbCL}, {0x2985, 0x2985, rvlbOP}, {0x2986, 0x2986, rvlbCL}, {0x2987, 0x2987, rvlbOP},
    {0x2988, 0x2988, rvlbCL}, {0x2989, 0x2989, rvlbOP}, {0x298A, 0x298A, rvlbCL}, {0x298B, 0x298B, rvlbOP},
    {0x298C, 0x298C, rvlbCL}, {0x298D, 0x298D, rvlbOP}, {0x298E, 0x298E, rvlbCL}, {0x298F, 0x298F, rvlbOP},
    {0x2990, 0x2990, rvlbCL}, {0x2991, 0x2991, rvlbOP}, {0x2992, 0x2992, rvlbCL}, {0x2993, 0x2993, rvlbOP},
    {0x2994, 0x2994, rvlbCL}, {0x2995, 0x2995, rvlbOP}, {0x2996, 0x2996, rvlbCL}, {0x2997, 0x2997, rvlbOP},
    {0x2998, 0x2998, rvlbCL}, {0x29D8, 0x29D8, rvlbOP}, {0x29D9, 0x29D9, rvlbCL}, {0x29DA, 0x29DA, rvlbOP},
    {0x29DB, 0x29DB, rvlbCL}, {0x29FC, 0x29FC, rvlbOP}, {0x29FD, 0x29FD, rvlbCL}, {0x2E80, 0x2E99, rvlbID},
    {0x2E9B, 0x2EF3, rvlbID}, {0x2F00, 0x2FD5, rvlbID}, {0x2FF0, 0x2FFB, rvlbID}, {0x3000, 0x3000, rvlbID},
    {0x3001, 0x3002, rvlbCL}, {0x3003, 0x3004, rvlbID}, {0x3005, 0x3005, rvlbNS}, {0x3006, 0x3007, rvlbID},
    {0x3008, 0x3008, rvlbOP}, {0x3009, 0x3009, rvlbCL}, {0x300A, 0x300A, rvlbOP}, {0x300B, 0x300B, rvlbCL},
    {0x300C, 0x300C, rvlbOP}, {0x300D, 0x300D, rvlbCL}, {0x300E, 0x300E, rvlbOP}, {0x300F, 0x300F, rvlbCL},
    {0x3010, 0x3010, rvlbOP}, {0x3011, 0x3011, rvlbCL}, {0x3012, 0x3013, rvlbID}, {0x3014, 0x3014, rvlbOP},
    {0x3015, 0x3015, rvlbCL}, {0x3016, 0x3016, rvlbOP}, {0x3017, 0x3017, rvlbCL}, {0x3018, 0x3018, rvlbOP},
    {0x3019, 0x3019, rvlbCL}, {0x301A, 0x301A, rvlbOP}, {0x301B, 0x301B, rvlbCL}, {0x301C, 0x301C, rvlbNS},
    {0x301D, 0x301D, rvlbOP}, {0x301E, 0x301F, rvlbCL}, {0x3020, 0x3029, rvlbID}, {0x302A, 0x302F, rvlbCM},
    {0x3030, 0x303A, rvlbID}, {0x303B, 0x303C, rvlbNS}, {0x303D, 0x303F, rvlbID}, {0x3041, 0x3041, rvlbNS},
    {0x3042, 0x3042, rvlbID}, {0x3043, 0x3043, rvlbNS}, {0x3044, 0x3044, rvlbID}, {0x3045, 0x3045, rvlbNS},
    {0x3046, 0x3046, rvlbID}, {0x3047, 0x3047, rvlbNS}, {0x3048, 0x3048, rvlbID}, {0x3049, 0x3049, rvlbNS},
    {0x304A, 0x3062, rvlbID}, {0x3063, 0x3063, rvlbNS}, {0x3064, 0x3082, rvlbID}, {0x3083, 0x3083, rvlbNS},
    {0x3084, 0x3084, rvlbID}, {0x3085, 0x3085, rvlbNS}, {0x3086, 0x3086, rvlbID}, {0x3087, 0x3087, rvlbNS},
    {0x3088, 0x308D, rvlbID}, {0x308E, 0x308E, rvlbNS}, {0x308F, 0x3094, rvlbID}, {0x3095, 0x3096, rvlbNS},
    {0x3099, 0x309A, rvlbCM}, {0x309B, 0x309E, rvlbNS}, {0x309F, 0x309F, rvlbID}, {0x30A0, 0x30A1, rvlbNS},
    {0x30A2, 0x30A2, rvlbID}, {0x30A3, 0x30A3, rvlbNS}, {0x30A4, 0x30A4, rvlbID}, {0x30A5, 0x30A5, rvlbNS},
    {0x30A6, 0x30A6, rvlbID}, {0x30A7, 0x30A7, rvlbNS}, {0x30A8, 0x30A8, rvlbID}, {0x30A9, 0x30A9, rvlbNS},
    {0x30AA, 0x30C2, rvlbID}, {0x30C3, 0x30C3, rvlbNS}, {0x30C4, 0x30E2, rvlbID}, {0x30E3, 0x30E3, rvlbNS},
    {0x30E4, 0x30E4, rvlbID}, {0x30E5, 0x30E5, rvlbNS}, {0x30E6, 0x30E6, rvlbID}, {0x30E7, 0x30E7, rvlbNS},
    {0x30E8, 0x30ED, rvlbID}, {0x30EE, 0x30EE, rvlbNS}, {0x30EF, 0x30F4, rvlbID}, {0x30F5, 0x30F6, rvlbNS},
    {0x30F7, 0x30FA, rvlbID}, {0x30FB, 0x30FB, rvlbNS}, {0x30FC, 0x30FC, rvlbID}, {0x30FD, 0x30FD, rvlbNS},
    {0x30FE, 0x30FF, rvlbID}, {0x3105, 0x312C, rvlbID}, {0x3131, 0x318E, rvlbID}, {0x3190, 0x31B7, rvlbID},
    {0x31F0, 0x31FF, rvlbNS}, {0x3200, 0x321C, rvlbID}, {0x3220, 0x3243, rvlbID}, {0x3251, 0x327B, rvlbID},
    {0x327F, 0x32CB, rvlbID}, {0x32D0, 0x32FE, rvlbID}, {0x3300, 0x3376, rvlbID}, {0x337B, 0x33DD, rvlbID},
    {0x33E0, 0x33FE, rvlbID}, {0x3400, 0x4DB5, rvlbID}, {0x4E00, 0x9FA5, rvlbID}, {0xA000, 0xA48C, rvlbID},
    {0xA490, 0xA4C6, rvlbID}, {0xAC00, 0xD7A3, rvlbID}, {0xF900, 0xFA2D, rvlbID}, {0xFA30, 0xFA6A, rvlbID},
    {0xFB1E, 0xFB1E, rvlbCM}, {0xFD3E, 0xFD3E, rvlbOP}, {0xFD3F, 0xFD3F, rvlbCL}, {0xFDFC, 0xFDFC, rvlbPO},
    {0xFE00, 0xFE0F, rvlbCM}, {0xFE20, 0xFE23, rvlbCM}, {0xFE30, 0xFE34, rvlbID}, {0xFE35, 0xFE35, rvlbOP},
    {0xFE36, 0xFE36, rvlbCL}, {0xFE37, 0xFE37, rvlbOP}, {0xFE38, 0xFE38, rvlbCL}, {0xFE39, 0xFE39, rvlbOP},
    {0xFE3A, 0xFE3A, rvlbCL}, {0xFE3B, 0xFE3B, rvlbOP}, {0xFE3C, 0xFE3C, rvlbCL}, {0xFE3D, 0xFE3D, rvlbOP},
    {0xFE3E, 0xFE3E, rvlbCL}, {0xFE3F, 0xFE3F, rvlbOP}, {0xFE40, 0xFE40, rvlbCL}, {0xFE41, 0xFE41, rvlbOP},
    {0xFE42, 0xFE42, rvlbCL}, {0xFE43, 0xFE43, rvlbOP}, {0xFE44, 0xFE44, rvlbCL}, {0xFE45, 0xFE46, rvlbID},
    {0xFE49, 0xFE4F, rvlbID}, {0xFE50, 0xFE50, rvlbCL}, {0xFE51, 0xFE51, rvlbID}, {0xFE52, 0xFE52, rvlbCL},
    {0xFE54, 0xFE55, rvlbNS}, {0xFE56, 0xFE57, rvlbEX}, {0xFE58, 0xFE58, rvlbID}, {0xFE59, 0xFE59, rvlbOP},
    {0xFE5A, 0xFE5A, rvlbCL}, {0xFE5B, 0xFE5B, rvlbOP}, {0xFE5C, 0xFE5C, rvlbCL}, {0xFE5D, 0xFE5D, rvlbOP},
    {0xFE5E, 0xFE5E, rvlbCL}, {0xFE5F, 0xFE66, rvlbID}, {0xFE68, 0xFE68, rvlbID}, {0xFE69, 0xFE69, rvlbPR},
    {0xFE6A, 0xFE6A, rvlbPO}, {0xFE6B, 0xFE6B, rvlbID}, {0xFEFF, 0xFEFF, rvlbGL}, {0xFF01, 0xFF01, rvlbEX},
    {0xFF02, 0xFF03, rvlbID}, {0xFF04, 0xFF04, rvlbPR}, {0xFF05, 0xFF05, rvlbPO}, {0xFF06, 0xFF07, rvlbID},
    {0xFF08, 0xFF08, rvlbOP}, {0xFF09, 0xFF09, rvlbCL}, {0xFF0A, 0xFF0B, rvlbID}, {0xFF0C, 0xFF0C, rvlbCL},
    {0xFF0D, 0xFF0D, rvlbID}, {0xFF0E, 0xFF0E, rvlbCL}, {0xFF0F, 0xFF19, rvlbID}, {0xFF1A, 0xFF1B, rvlbNS},
    {0xFF1C, 0xFF1E, rvlbID}, {0xFF1F, 0xFF1F, rvlbEX}, {0xFF20, 0xFF3A, rvlbID}, {0xFF3B, 0xFF3B, rvlbOP},
    {0xFF3C, 0xFF3C, rvlbID}, {0xFF3D, 0xFF3D, rvlbCL}, {0xFF3E, 0xFF5A, rvlbID}, {0xFF5B, 0xFF5B, rvlbOP},
    {0xFF5C, 0xFF5C, rvlbID}, {0xFF5D, 0xFF5D, rvlbCL}, {0xFF5E, 0xFF5E, rvlbID}, {0xFF5F, 0xFF5F, rvlbOP},
    {0xFF60, 0xFF61, rvlbCL}, {0xFF62, 0xFF62, rvlbOP}, {0xFF63, 0xFF64, rvlbCL}, {0xFF65, 0xFF65, rvlbNS},
    {0xFF67, 0xFF70, rvlbNS}, {0xFF9E, 0xFF9F, rvlbNS}, {0xFFE0, 0xFFE0, rvlbPO}, {0xFFE1, 0xFFE1, rvlbPR},
    {0xFFE2, 0xFFE4, rvlbID}, {0xFFE5, 0xFFE6, rvlbPR}, {0xFFF9, 0xFFFB, rvlbCM},
};

constexpr char16_t ZeroWidthSpace = 0x200B;
constexpr char16_t ZeroWidthJoiner = 0x200D;
constexpr char16_t WordJoiner = 0x2060;
constexpr char16_t SoftHyphen = 0x00AD;

// The soft hyphen is not included: PrepareTextForDisplay deals with it first, by turning it into a
// zero-width space or a visible sign.
bool IsZeroWidth(char16_t c) { return c == ZeroWidthSpace || c == ZeroWidthJoiner || c == WordJoiner; }

// Made on the first call and kept for the life of the program, so case mapping does not depend on
// the locale the program has set. The result is null where the system lacks C.UTF-8, and callers
// must check it.
locale_t Utf8Locale()
{
    static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

char16_t ToUpper(char16_t c)
{
    // Half of a surrogate pair is not a character, and mapping it alone could break the pair, so
    // characters beyond the basic plane keep their case.
    if (c >= 0xD800 && c < 0xE000)
        return c;
    locale_t locale = Utf8Locale();
    const wint_t upper = locale ? towupper_l(c, locale) : std::towupper(c);
    // A capital that does not fit in one UTF-16 unit is dropped in favour of the original, which
    // keeps the text's length unchanged.
    return upper <= 0xFFFF ? char16_t(upper) : c;
}

// Follows the same rules as ToUpper for surrogates, for a missing locale and for results that do
// not fit.
char16_t ToLower(char16_t c)
{
    if (c >= 0xD800 && c < 0xE000)
        return c;
    locale_t locale = Utf8Locale();
    const wint_t lower = locale ? towlower_l(c, locale) : std::towlower(c);
    return lower <= 0xFFFF ? char16_t(lower) : c;
}

}

// The row is the class before a position and the column the class after it, in the same order,
// which must match the numeric values of TRVLineBreakClass. 0 allows a break, 1 allows it where
// blanks stand between the two, 2 forbids it. NU before AL is 1, so "1a" holds together while "1
// a" may break; ID before ID is 0, so a line may break between two ideographs.
const std::uint8_t LineBreakPairTable[20][20] = {
    /* OP */ {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1},
    /* CL */ {0, 2, 1, 1, 2, 2, 2, 2, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1},
    /* QU */ {2, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1},
    /* GL */ {1, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1},
    /* NS */ {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1},
    /* EX */ {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1},
    /* SY */ {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 2, 1},
    /* IS */ {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 2, 1},
    /* PR */ {1, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 2, 1},
    /* PO */ {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1},
    /* NU */ {0, 2, 1, 1, 1, 2, 2, 2, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 2, 1},
    /* AL */ {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 2, 1},
    /* ID */ {0, 2, 1, 1, 1, 2, 2, 2, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 2, 1},
    /* IN */ {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 2, 1},
    /* HY */ {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1},
    /* BA */ {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1},
    /* BB */ {1, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1},
    /* B2 */ {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 2, 1},
    /* ZW */ {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1},
    /* CM */ {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 2, 1},
};

// Raw UTF-16 must have two bytes for each unit; an odd length means 8-bit text was passed or a
// unit was cut, and throws.
void CheckUnicodeByteLength(size_t byteLength)
{
    if (byteLength % 2 != 0)
        throw EZozaRizaError("Can't perform Unicode operation");
}

// Counts UTF-16 units, not visible characters: a surrogate pair counts as 2.
int GetItemTextLength(const TRVRawByteString& text, unsigned flags)
{
    return static_cast<int>(IsUnicode(flags) ? text.size() / 2 : text.size());
}

namespace {

// The byte range of `count` characters from 1-based `from`, clipped to the text.
void ByteRange(const TRVRawByteString& text, int from, int count, unsigned flags, size_t& start, size_t& length)
{
    // The arithmetic is done in long long, so a caller may pass a very large count to mean "up to
    // the end" without overflow.
    const int unit = IsUnicode(flags) ? 2 : 1;
    const long long chars = static_cast<long long>(text.size()) / unit;
    long long first = std::max<long long>(from, 1) - 1;
    // The end is counted from the unclipped start, so characters asked for before the text use up
    // part of the count: from 0 with count 3 covers positions 0, 1 and 2, which leaves the first
    // two characters.
    long long last = static_cast<long long>(from) - 1 + count;
    // Has to come before the clamp, which needs its lower bound to be no greater than its upper
    // one. A negative count ends up as an empty range.
    first = std::min(first, chars);
    last = std::clamp(last, first, chars);
    start = static_cast<size_t>(first * unit);
    length = static_cast<size_t>((last - first) * unit);
}

}

TRVRawByteString CopyItemText(const TRVRawByteString& text, int from, int count, unsigned flags)
{
    return TRVRawByteString(ItemTextPart(text, from, count, flags));
}

// The view points into text, so it holds until the text is changed or destroyed; CopyItemText
// makes a copy for longer use.
std::string_view ItemTextPart(const TRVRawByteString& text, int from, int count, unsigned flags)
{
    size_t start, length;
    ByteRange(text, from, count, flags, start, length);
    return std::string_view(text).substr(start, length);
}

// Positions past the end delete nothing, because ByteRange has clipped them to the text's length
// and an empty range.
void DeleteItemText(TRVRawByteString& text, int from, int count, unsigned flags)
{
    size_t start, length;
    ByteRange(text, from, count, flags, start, length);
    text.erase(start, length);
}

// Position 1 inserts before the first character, and a position past the end appends. Both texts
// must have the same encoding, since the bytes are inserted without conversion.
void InsertItemText(const TRVRawByteString& inserted, TRVRawByteString& text, int position, unsigned flags)
{
    const int unit = IsUnicode(flags) ? 2 : 1;
    const long long chars = static_cast<long long>(text.size()) / unit;
    const long long at = std::clamp<long long>(static_cast<long long>(position) - 1, 0, chars);
    text.insert(static_cast<size_t>(at * unit), inserted);
}

bool IsSpaceAt(const TRVRawByteString& text, int position, unsigned flags)
{
    // Positions outside the text answer false, so callers can test the neighbours of the first and
    // last characters without checks of their own.
    if (position < 1 || position > GetItemTextLength(text, flags))
        return false;
    // The high byte has to be zero as well: U+0120 also has the low byte 0x20 but is a letter. A
    // no-break space does not count as a space here.
    if (IsUnicode(flags))
        return text[(position - 1) * 2] == ' ' && text[(position - 1) * 2 + 1] == 0;
    return text[position - 1] == ' ';
}

// A page the system does not support is replaced by page 0, the ANSI page. If that is missing too,
// each byte becomes a question mark, so the number of characters is kept though their meaning is
// lost.
TRVRawByteString AnsiToRawUnicode(TRVCodePage codePage, std::string_view text)
{
    if (text.empty())
        return {};
    if (codePage != 0 && !qv::IsCodePageSupported(codePage))
        codePage = 0;
    std::u16string wide;
    if (qv::IsCodePageSupported(codePage))
        wide = qv::CodePageToUtf16(text, codePage);
    else
        wide.assign(text.size(), u'?');
    return WideStringToRawUnicode(wide);
}

// The reverse of AnsiToRawUnicode, with the same fallback to page 0. Text with an odd number of
// bytes throws in RawUnicodeToWideString before the page is looked at.
std::string RawUnicodeToAnsi(TRVCodePage codePage, const TRVRawByteString& text)
{
    if (text.empty())
        return {};
    const std::u16string wide = RawUnicodeToWideString(text);
    if (codePage != 0 && !qv::IsCodePageSupported(codePage))
        codePage = 0;
    // One question mark for each UTF-16 unit, so a surrogate pair gives two.
    if (!qv::IsCodePageSupported(codePage))
        return std::string(wide.size(), '?');
    return qv::Utf16ToCodePage(wide, codePage);
}

// Goes by way of UTF-16, and so inherits the fallbacks of AnsiToRawUnicode for unsupported pages.
std::string AnsiToUTF8(TRVCodePage codePage, std::string_view text)
{
    if (text.empty())
        return {};
    return qv::Utf16ToUtf8(RawUnicodeToWideString(AnsiToRawUnicode(codePage, text)));
}

TRVRawByteString KeyboardAnsiToRawUnicode(std::string_view text)
{
    return AnsiToRawUnicode(GetKeyboardCodePage(), text);
}

// The strict form, which throws on an odd byte count; the range functions below ignore an odd last
// byte.
std::u16string RawUnicodeToWideString(const TRVRawByteString& text)
{
    CheckUnicodeByteLength(text.size());
    return RawUnicodeRangeToWideString(text, 0, text.size() / 2);
}

std::u16string RawUnicodeRangeToWideString(const TRVRawByteString& text, size_t start, size_t count)
{
    std::u16string wide;
    AppendRawUnicodeRange(wide, text, start, count);
    return wide;
}

// Appends to wide so that a caller can gather several pieces in one buffer. Here start is 0-based
// and counted in units, unlike the 1-based positions of the item text functions, and a range
// beyond the text is cut short.
void AppendRawUnicodeRange(std::u16string& wide, const TRVRawByteString& text, size_t start, size_t count)
{
    const size_t units = text.size() / 2;
    start = std::min(start, units);
    // Subtracting from units cannot go below zero, because start has been limited on the line
    // before.
    count = std::min(count, units - start);
    const size_t at = wide.size();
    wide.resize(at + count);
    const char* bytes = text.data() + 2 * start;
    if constexpr (std::endian::native == std::endian::little) {
        // The stored bytes are the units as this machine holds them.
        std::memcpy(wide.data() + at, bytes, 2 * count);
    } else {
        // Assembles the units by hand where the machine keeps the high byte first: the bytes 0x41
        // 0x04 give 0x0441. The casts to unsigned stop a byte of 0x80 or more from spreading its
        // sign bit into the high half.
        for (size_t i = 0; i < count; ++i)
            wide[at + i] = char16_t(std::uint8_t(bytes[2 * i]) | (std::uint8_t(bytes[2 * i + 1]) << 8));
    }
}

// Stores the low byte first on all machines, so saved text reads back the same everywhere; this is
// the layout AppendRawUnicodeRange expects.
TRVRawByteString WideStringToRawUnicode(std::u16string_view text)
{
    TRVRawByteString raw(text.size() * 2, '\0');
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(raw.data(), text.data(), raw.size());
    } else {
        for (size_t i = 0; i < text.size(); ++i) {
            raw[2 * i] = char(text[i] & 0xFF);
            raw[2 * i + 1] = char(text[i] >> 8);
        }
    }
    return raw;
}

bool CanConvertToCodePage(TRVCodePage, const TRVRawByteString&) { return false; }

// Converts to the page and back and compares: a character the page lacks comes back as something
// else, usually a question mark, and makes the texts differ. A real question mark in the text
// passes.
bool CodePageHolds(TRVCodePage codePage, const TRVRawByteString& rawUnicode)
{
    return AnsiToRawUnicode(codePage, RawUnicodeToAnsi(codePage, rawUnicode)) == rawUnicode;
}

// Skips a byte order mark and, if the mark reads reversed, swaps the bytes of the text in place,
// so the buffer must be writable. The caller's pointer moves but count does not, so the caller has
// to reckon with one unit fewer after a mark. Text without a mark is left alone.
void HandleUnicodeBOM(TRVUnicodeChar*& text, int count)
{
    if (count <= 0 || !text)
        return;
    if (text[0] == 0xFEFF) {
        ++text;
    } else if (text[0] == 0xFFFE) {
        ++text;
        // Covers count - 1 units because text already points past the mark. A unit read as 0x4100
        // becomes 0x0041, the letter A.
        for (int i = 0; i < count - 1; ++i)
            text[i] = char16_t((text[i] >> 8) | (text[i] << 8));
    }
}

namespace {

// Charsets and the code pages of their 8-bit text. For a code page named twice the first
// charset is its own: 1252 is ANSI_CHARSET's, 254 (the PC-8 charset of RTF) is read as 1252.
constexpr struct {
    int Charset;
    TRVCodePage CodePage;
} CharsetCodePages[] = {
    {0, 1252}, {254, 1252}, {77, 2}, {128, 932}, {129, 949}, {130, 1361}, {134, 936}, {136, 950}, {161, 1253},
    {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874}, {238, 1250},
    {255, 1},
};

}

// Charsets outside the table, DEFAULT_CHARSET among them, give 0, which the conversions read as
// the ANSI page.
TRVCodePage CharsetToCodePage(int charset)
{
    for (const auto& entry : CharsetCodePages)
        if (entry.Charset == charset)
            return entry.CodePage;
    return 0;
}

int CodePageToCharset(TRVCodePage codePage)
{
    // Entries whose page is 1 or 2 work in one direction only and are skipped here. Since the
    // first match wins, 1252 gives charset 0 and not 254, and a page that is not found gives -1.
    for (const auto& entry : CharsetCodePages)
        if (entry.CodePage == codePage && codePage > 2)
            return entry.Charset;
    return -1;
}

// Gives the language number that SaveRTF writes after \lang: charset 204 gives 1049. Zero tells
// the caller to write none, for charsets shared by many languages, and a charset not listed gets
// the neutral 1024.
int CharsetToLanguage(int charset)
{
    switch (charset) {
    case 128: return 1041;
    case 129: return 1042;
    case 130: return 2066;
    case 134: return 2052;
    case 136: return 1028;
    case 161: return 1032;
    case 162: return 1055;
    case 163: return 1066;
    case 177: return 1037;
    case 204: return 1049;
    case 222: return 1054;
    case 0: case 1: case 178: case 186: case 238: return 0;
    default: return 1024;
    }
}

// Puts the default sublanguage, 1 shifted left by 10 bits, on a primary language: 9 becomes 9 |
// 1024 = 1033, American English.
unsigned MakeDefaultLcid(unsigned primaryLanguage) { return (primaryLanguage & 0xFFFF) | 1024; }

TRVCodePage GetKeyboardCodePage()
{
    // The keyboard types in the user's ANSI code page.
    return qv::AnsiCodePage();
}

// Derives the language from the ANSI code page and not from an active keyboard layout. A page used
// by several languages can name just one of them, and pages not listed, 1252 among them, give
// 0x0409.
unsigned GetKeyboardLanguageId()
{
    switch (qv::AnsiCodePage()) {
    case 1250: return 0x0405;
    case 1251: return 0x0419;
    case 1253: return 0x0408;
    case 1254: return 0x041F;
    case 1255: return 0x040D;
    case 1256: return 0x0401;
    case 1257: return 0x0426;
    case 932: return 0x0411;
    case 936: return 0x0804;
    case 949: return 0x0412;
    case 950: return 0x0404;
    default: return 0x0409;
    }
}

// Guesses how a text file is encoded from its size and first bytes: 0 for 8-bit text, 1 for
// UTF-16, 2 when the bytes do not settle it, 3 for an empty file and 4 when it cannot be read.
// UTF-8 is not told apart here; ReadUtf8TextFile tests for it.
int DetectTextFileKind(const std::string& fileName)
{
    // The overload with an error code does not throw, so a missing file or a forbidden folder
    // simply gives 4.
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error))
        return 4;
    std::ifstream file(fileName, std::ios::binary);
    if (!file)
        return 4;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0)
        return 4;
    if (size == 0)
        return 3;
    // UTF-16 takes two bytes for each unit, so an odd size rules it out.
    if (size % 2 != 0)
        return 0;
    file.seekg(0);
    unsigned char head[2];
    if (!file.read(reinterpret_cast<char*>(head), 2))
        return 4;
    // Both byte orders of the mark count as UTF-16; HandleUnicodeBOM later sorts out which one it
    // was.
    const unsigned mark = head[0] | (head[1] << 8);
    if (mark == 0xFEFF || mark == 0xFFFE)
        return 1;
    char rest[500];
    // Looks at no more than 500 bytes after the two already read. A two-byte file leaves nothing
    // to read, which counts as success and ends in 2.
    const std::streamsize wanted = std::min<std::streamoff>(500, size - 2);
    if (!file.read(rest, wanted))
        return 4;
    // Plain 8-bit text does not normally hold zero bytes, while UTF-16 text with Latin letters or
    // blanks has one in nearly each unit.
    return std::memchr(rest, 0, static_cast<size_t>(wanted)) ? 1 : 2;
}

// Decodes strictly and gives nothing at the first malformed sequence, so text in an 8-bit code
// page is hardly ever taken for UTF-8. Pure ASCII without a mark also gives nothing, because it
// reads the same in either encoding and the caller can treat it as 8-bit text.
std::optional<std::u16string> DecodeUtf8Text(std::string_view bytes)
{
    bool beyondAscii = false;
    // A mark at the start settles the matter, so even plain ASCII after it is accepted as UTF-8.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
        beyondAscii = true;
    }
    std::u16string text;
    // Enough for any input, since no sequence yields more UTF-16 units than it has bytes.
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            // A zero character would end the text early for code that works with terminated
            // strings, so it becomes a question mark.
            text.push_back(lead == 0 ? u'?' : char16_t(lead));
            ++i;
            continue;
        }
        beyondAscii = true;
        size_t length = 0;
        char32_t code = 0;
        char32_t least = 0;
        // Leads 0xC0 and 0xC1 are left out, since they could start nothing but overlong forms.
        // least is the smallest code that needs this length and is checked after the sequence has
        // been read.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, code = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, code = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, code = lead & 0x07, least = 0x10000;
        } else {
            return std::nullopt;
        }
        // Checked before the loop, so a sequence cut off by the end of the text is refused and not
        // read past it.
        if (bytes.size() - i < length)
            return std::nullopt;
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            code = (code << 6) | (next & 0x3F);
        }
        // Refuses overlong forms, codes above the Unicode range and encoded surrogates. The bytes
        // E0 80 AF come to 0x2F, below the 0x800 that three bytes require, and are refused.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        // Splits a code beyond the basic plane into a surrogate pair: 0x1F600 less 0x10000 is
        // 0xF600, whose upper bits 0x3D give 0xD83D and lower bits 0x200 give 0xDE00.
        if (code >= 0x10000) {
            text.push_back(char16_t(0xD800 + ((code - 0x10000) >> 10)));
            text.push_back(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        } else {
            text.push_back(char16_t(code));
        }
        i += length;
    }
    if (!beyondAscii)
        return std::nullopt;
    return text;
}

// A file that cannot be read gives the same answer as one that is not UTF-8, so the caller cannot
// tell the two apart from the result.
std::optional<std::u16string> ReadUtf8TextFile(const std::string& fileName)
{
    std::string bytes;
    try {
        bytes = RVReadFileBytes(fileName);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return DecodeUtf8Text(bytes);
}

// Searches exactly count units and does not stop at a zero, so it suits text without a terminator.
const TRVUnicodeChar* FindWideChar(const TRVUnicodeChar* text, TRVUnicodeChar ch, int count)
{
    for (int i = 0; i < count; ++i)
        if (text[i] == ch)
            return text + i;
    return nullptr;
}

// Both strings must end in a zero. Null or empty arguments find nothing, unlike the standard
// search, which finds an empty string at the start.
const TRVUnicodeChar* StrPosW(const TRVUnicodeChar* text, const TRVUnicodeChar* sub)
{
    if (!text || !sub || !*text || !*sub)
        return nullptr;
    const std::u16string_view s(text), t(sub);
    if (t.size() > s.size())
        return nullptr;
    const size_t at = s.find(t);
    return at == std::u16string_view::npos ? nullptr : text + at;
}

int GetLineBreakClass(TRVUnicodeChar ch)
{
    const LineBreakRange* begin = std::begin(LineBreakRanges);
    const LineBreakRange* end = std::end(LineBreakRanges);
    // Finds the first range that starts after the character, so the one before it is the sole
    // candidate. For "1" (0x31) that is 0x30 to 0x39, which holds it and gives NU; for "A" (0x41)
    // it is 0x3F, which ends too early, and the answer is AL.
    const LineBreakRange* it = std::upper_bound(begin, end, ch,
        [](char16_t c, const LineBreakRange& r) { return c < r.first; });
    if (it == begin)
        return rvlbAL;
    --it;
    return ch <= it->last ? it->cls : rvlbAL;
}

// Searches backwards from index, the first character that no longer fits, and returns the index of
// the last character that stays on the line, or -1 if the text cannot be broken before it. In "ab
// cd" with index 4, "cd" holds together, the blank allows a break after "b", and the result is 2,
// the blank itself.
int FindLineBreakBefore(const TRVUnicodeChar* text, int index, bool skipBlank)
{
    if (!text || index < 0)
        return -1;
    // With skipBlank a blank at index does not count as the start of the next line, and the search
    // begins one character earlier.
    if (text[index] == u' ' && skipBlank) {
        if (index <= 1)
            return -1;
        --index;
    }
    int after = GetLineBreakClass(text[index]);
    for (int i = index - 1; i >= 0; --i) {
        // Blanks have no row in the table. Skipping them leaves after as the class of the nearest
        // character to the right that is not a blank, which is the one the table needs.
        if (text[i] == u' ')
            continue;
        const int before = GetLineBreakClass(text[i]);
        int entry = LineBreakPairTable[before][after];
        // Entry 1 asks for a blank between the two characters; without one the break is forbidden,
        // just as with entry 2.
        if (entry == 1 && text[i + 1] != u' ')
            entry = 2;
        if (entry < 2) {
            // Blanks after the break stay with the line before it, so that the next line starts
            // with a visible character. The run stops short of index.
            int last = i;
            while (last + 1 <= index - 1 && text[last + 1] == u' ')
                ++last;
            return last;
        }
        after = before;
    }
    return -1;
}

// Makes the text that is drawn from the text that is stored: capitals first, then soft hyphens,
// then the removal of zero-width characters. 8-bit text gets just the capitals. Without
// removeZeroWidth the Unicode result has as many units as the source, so positions in the two
// agree.
TRVRawByteString PrepareTextForDisplay(const TRVRawByteString& text, const TFontInfo& style, bool keepLast,
    bool removeZeroWidth, bool showSpecial, TRVCodePage codePage)
{
    TRVRawByteString result = text;
    // Unicode text is left in its own case when WideApiAvailable is off.
    if (style.StyleEx & rvfsAllCaps) {
        // 8-bit text is upper-cased in its own code page: its bytes read in another one stand
        // for other characters, whose capitals are yet others (a lone lead byte of Shift-JIS
        // taken for "ř" of Windows-1250 would turn into the byte of a katakana).
        if (!style.Unicode)
            result = CodePageUpperCase(result, codePage);
        else if (WideApiAvailable)
            result = WideStringToRawUnicode(WideUpperCase(RawUnicodeToWideString(result)));
    }
    if (!style.Unicode)
        return result;
    std::u16string wide = RawUnicodeToWideString(result);
    const bool showSoftHyphens = showSpecial && (RVVisibleSpecialCharacters & 8) != 0;
    size_t count = wide.size();
    // Leaves the last character out of the replacement, so a soft hyphen at the end of the piece,
    // where a word was divided, stays in the text to be drawn. When soft hyphens are shown, the
    // last one is replaced like the others.
    if (keepLast && !showSoftHyphens && count > 0)
        --count;
    // A shown soft hyphen becomes the sign U+00AC; a hidden one becomes a zero-width space, which
    // takes up no room but keeps the count of units.
    for (size_t i = 0; i < count; ++i)
        if (wide[i] == SoftHyphen)
            wide[i] = showSoftHyphens ? char16_t(0x00AC) : ZeroWidthSpace;
    // Comes after the replacement, so hidden soft hyphens go too. The text gets shorter here, and
    // positions no longer match those of the stored text.
    if (removeZeroWidth)
        std::erase_if(wide, IsZeroWidth);
    return WideStringToRawUnicode(wide);
}

namespace {

// The character at text[i]; a surrogate pair is one character beyond the basic plane, and i is
// left on its second half.
unsigned CharacterAt(const std::u16string& text, size_t& i)
{
    const char16_t c = text[i];
    // Both halves must be present and in the right order: 0xD83D and 0xDE00 give 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600. A half on its own is returned as it stands, and i does not move.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
        return 0x10000 + ((c - 0xD800u) << 10) + (text[++i] - 0xDC00u);
    return c;
}

// The code page a conversion uses for this one.
TRVCodePage UsedCodePage(TRVCodePage codePage)
{
    return codePage == 0 || !qv::IsCodePageSupported(codePage) ? qv::AnsiCodePage() : codePage;
}

} // namespace

// Brings HTML or CSS text from one code page to that of the page. A UTF-8 page gets a plain
// conversion; otherwise, when the pages differ, characters beyond ASCII are written as numbers,
// which read the same in any page. The byte 0xE9 of 1252 becomes "&#233;" in HTML and "\E9 " in
// CSS.
std::string AnsiHTMLToPage(TRVCodePage codePage, std::string_view html, TRVCodePage pageCodePage, bool css)
{
    if (pageCodePage == rvHTMLPageUTF8)
        return AnsiToUTF8(codePage, html);
    const bool ascii = std::all_of(html.begin(), html.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // The pages are compared as they are really used, so 0 and the number of the ANSI page count
    // as the same and the text passes unchanged.
    if (ascii || UsedCodePage(codePage) == UsedCodePage(pageCodePage))
        return std::string(html);
    const std::u16string wide = RawUnicodeToWideString(AnsiToRawUnicode(codePage, html));
    std::string result;
    result.reserve(html.size() * 2);
    for (size_t i = 0; i < wide.size(); ++i) {
        const unsigned c = CharacterAt(wide, i);
        if (c < 0x80)
            result += static_cast<char>(c);
        else if (css) {
            // A CSS escape ends at the blank after its digits, which it takes in.
            char escape[12];
            std::snprintf(escape, sizeof escape, "\\%X ", c);
            result += escape;
        } else
            result += "&#" + std::to_string(c) + ";";
    }
    return result;
}

// Writes pure ASCII, whatever the page's encoding: other characters become numeric references.
// With isHTMLCode the ASCII part passes through as markup, without escaping and without care for
// blanks.
std::string RawUnicodeToHTML(const TRVRawByteString& text, bool isHTMLCode)
{
    const std::u16string wide = RawUnicodeToWideString(text);
    std::string result;
    // Starts as true so that a blank at the very beginning is written as "&nbsp;"; browsers drop
    // an ordinary one there.
    bool blankBefore = true;
    for (size_t i = 0; i < wide.size(); ++i) {
        const char16_t c = wide[i];
        if (c < 128) {
            if (isHTMLCode) {
                result += char(c);
                blankBefore = false;
            } else if (c == u' ') {
                // Browsers fold a run of blanks into one, so ordinary and no-break blanks
                // alternate: three blanks between "a" and "b" give "a &nbsp; b", which still shows
                // three and can wrap. A blank at the end is written as "&nbsp;" because it could
                // be dropped as well.
                if (i + 1 == wide.size() || blankBefore) {
                    result += "&nbsp;";
                    blankBefore = false;
                } else {
                    result += ' ';
                    blankBefore = true;
                }
            } else {
                switch (c) {
                case u'&': result += "&amp;"; break;
                case u'<': result += "&lt;"; break;
                case u'>': result += "&gt;"; break;
                default: result += char(c); break;
                }
                blankBefore = false;
            }
        } else if (c == 0x00A0) {
            result += "&nbsp;";
        } else {
            // A character beyond the basic plane is one reference, not one for each half.
            result += "&#" + std::to_string(CharacterAt(wide, i)) + ";";
            blankBefore = false;
        }
    }
    return result;
}

// Escapes markup and treats blanks as RawUnicodeToHTML does, but keeps other characters as UTF-8
// in place of references. HTML code is converted as a whole without escaping.
std::string RawUnicodeToUTF8HTML(const TRVRawByteString& text, bool isHTMLCode)
{
    const std::u16string wide = RawUnicodeToWideString(text);
    if (isHTMLCode)
        return qv::Utf16ToUtf8(wide);
    std::string result;
    bool blankBefore = true;
    for (size_t i = 0; i < wide.size(); ++i) {
        const char16_t c = wide[i];
        if (c == u' ') {
            if (i + 1 == wide.size() || blankBefore) {
                result += "&nbsp;";
                blankBefore = false;
            } else {
                result += ' ';
                blankBefore = true;
            }
            continue;
        }
        switch (c) {
        case u'&': result += "&amp;"; break;
        case u'<': result += "&lt;"; break;
        case u'>': result += "&gt;"; break;
        case 0x00A0: result += "&nbsp;"; break;
        default: {
            // A surrogate pair is written as one UTF-8 character.
            size_t n = 1;
            if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000)
                n = 2;
            result += qv::Utf16ToUtf8(std::u16string_view(wide).substr(i, n));
            // Steps over the second half of a pair; the loop itself adds the remaining one.
            i += n - 1;
            break;
        }
        }
        blankBefore = false;
    }
    return result;
}

// Maps unit by unit, so the result has the length of the source and positions stay valid. Capitals
// that take more than one letter are therefore not produced.
std::u16string WideUpperCase(std::u16string_view text)
{
    std::u16string result(text);
    for (char16_t& c : result)
        c = ToUpper(c);
    return result;
}

namespace {

// Maps the case of ANSI text through Unicode. A letter whose other case the code page lacks stays
// as it was.
// The ASCII characters of a case mapping, looked up in place of asking the C library for each
// character; nullptr where the mapping could change while the program runs (no C.UTF-8 locale).
const std::array<char16_t, 0x80>* AsciiCaseTable(char16_t (*mapChar)(char16_t))
{
    // The table is used for the two mappings of this unit and when they go through the fixed UTF-8
    // locale; a mapping through the program's locale could change between calls and must not be
    // remembered.
    if (!Utf8Locale() || (mapChar != ToUpper && mapChar != ToLower))
        return nullptr;
    auto make = [](char16_t (*map)(char16_t)) {
        std::array<char16_t, 0x80> table{};
        for (char16_t c = 0; c < 0x80; ++c)
            table[c] = map(c);
        return table;
    };
    // Both tables are built together on the first call and then just read.
    static const std::array<char16_t, 0x80> upper = make(ToUpper), lower = make(ToLower);
    return mapChar == ToUpper ? &upper : &lower;
}

std::string AnsiMapCase(std::string_view text, char16_t (*mapChar)(char16_t))
{
    // Text of ASCII letters only (the common case of searches and case changes) maps the same
    // without the round trip through the code page.
    std::string ascii(text);
    bool plain = true;
    const std::array<char16_t, 0x80>* table = AsciiCaseTable(mapChar);
    for (char& c : ascii) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // A byte beyond ASCII is given the value 0x80, which fails the test below just as a
        // mapping that leaves ASCII does; either one sends the whole text down the slower path.
        const char16_t mapped = byte < 0x80 ? (table ? (*table)[byte] : mapChar(char16_t(byte))) : 0x80;
        if (mapped >= 0x80) {
            plain = false;
            break;
        }
        c = static_cast<char>(mapped);
    }
    if (plain)
        return ascii;
    // Page 0 is the ANSI page of the system. The conversion starts again from text, since ascii
    // may already be partly mapped.
    std::u16string wide = qv::CodePageToUtf16(text, 0);
    for (char16_t& c : wide)
        c = mapChar(c);
    std::string result = qv::Utf16ToCodePage(wide, 0);
    // The result must match the source byte for byte in position; if the sizes differ, the
    // unchanged text is returned. AnsiSameText depends on this when it compares lengths first.
    if (result.size() != text.size())
        return std::string(text);
    // A question mark that was not in the source marks a letter whose other case the page lacks,
    // so the original byte is put back.
    for (size_t i = 0; i < result.size(); ++i)
        if (result[i] == '?' && text[i] != '?')
            result[i] = text[i];
    return result;
}

} // namespace

std::string AnsiUpperCase(std::string_view text) { return AnsiMapCase(text, ToUpper); }

std::string AnsiLowerCase(std::string_view text) { return AnsiMapCase(text, ToLower); }

// Works character by character, so one that cannot be mapped does not affect the others, and
// replaces bytes with the same number of bytes, so the length and positions stay as they were.
std::string CodePageUpperCase(std::string_view text, TRVCodePage codePage)
{
    const TRVCodePage page = UsedCodePage(codePage);
    const bool doubleByte = qv::IsDBCSCodePage(page);
    const std::array<char16_t, 0x80>* ascii = AsciiCaseTable(ToUpper);
    std::string result(text);
    for (size_t i = 0; i < result.size();) {
        const unsigned char byte = static_cast<unsigned char>(result[i]);
        // In double-byte pages the two bytes are taken together, because the second may have the
        // value of an ASCII letter: in Shift-JIS it can be 0x61, and mapping it as "a" would give
        // another character. A lead byte at the end of the text has no partner and is treated
        // alone.
        const size_t length = doubleByte && i + 1 < result.size() && qv::IsDBCSLeadByte(byte, page) ? 2 : 1;
        if (length == 1 && byte < 0x80) {
            const char16_t upper = ascii ? (*ascii)[byte] : ToUpper(char16_t(byte));
            // A capital outside ASCII would not fit the single byte, so the letter then stays as
            // it is.
            if (upper < 0x80)
                result[i] = static_cast<char>(upper);
            ++i;
            continue;
        }
        // A byte the page does not decode reads as "?", which is ASCII and stands for no byte
        // here beyond it.
        const std::u16string character = qv::CodePageToUtf16(text.substr(i, length), page);
        if (character.size() == 1 && character[0] != u'?') {
            const char16_t upper = ToUpper(character[0]);
            // The capital is taken over if the page holds it exactly and in as many bytes as the
            // original; otherwise the letter keeps its case.
            if (upper != character[0])
                if (const auto bytes = qv::Utf16ToCodePageExact(std::u16string_view(&upper, 1), page);
                    bytes && bytes->size() == length)
                    result.replace(i, length, *bytes);
        }
        i += length;
    }
    return result;
}

// Case mapping keeps the length, so texts of different sizes cannot be equal and are refused at
// once. The exact comparison comes next because it spares the mapping for names written the same
// way.
bool AnsiSameText(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    return a == b || AnsiUpperCase(a) == AnsiUpperCase(b);
}

bool IsCharAlphaNumericW(char16_t c)
{
    // Half of a surrogate pair is not a letter by itself, so letters beyond the basic plane answer
    // false.
    if (c >= 0xD800 && c < 0xE000)
        return false;
    locale_t locale = Utf8Locale();
    // Without the UTF-8 locale the answer depends on the locale the program has set.
    return locale ? iswalnum_l(c, locale) != 0 : std::iswalnum(c) != 0;
}
