// Writing styles to and reading them from a key/value settings store.
#include "richtext/core/RVStyle.h"

#include "richtext/core/RVFMisc.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVUni.h"

#include <cstdlib>
#include <vector>

namespace {

// Longest run of characters RVWriteLongString puts under one key. Reading does not use the number,
// since RVReadLongString joins pieces of whatever length it finds, so values written with another
// piece size still read back.
constexpr size_t LongStringPiece = 500;

// The key is left out when the value equals def, so the matching load has to pass the same def.
// Change a default on one side alone and a style saved at the old default comes back with the new
// one: a Size of 10 writes nothing and relies on the 10 in LoadFromSettings.
void WriteInt(TRVSettings& s, const std::string& section, const std::string& key, int value, int def)
{
    if (value != def)
        s.WriteInteger(section, key, value);
}

// Follows the rule of WriteInt with "Yes" or "No" as the stored text. Callers pass masked flags
// such as Style & qv::fsBold; the conversion to bool turns a non-zero result into true, so the
// comparison with def works whichever bit the flag uses.
void WriteBool(TRVSettings& s, const std::string& section, const std::string& key, bool value, bool def)
{
    if (value != def)
        s.WriteString(section, key, value ? "Yes" : "No");
}

// The default becomes text first, so a missing key and a stored value go through one comparison.
// "yes" and "YES" both give true; other stored text, such as "1" or "True", gives false even when
// def is true.
bool ReadBool(TRVSettings& s, const std::string& section, const std::string& key, bool def)
{
    return AnsiUpperCase(s.ReadString(section, key, def ? "Yes" : "No")) == "YES";
}

// The sub-key format of a nested object: the parent's format with `name` put in for its %s.
std::string Nested(const std::string& keyFormat, const std::string& name) { return RVSettingsKey(keyFormat, name); }

// The colours the class library writes by name, for reading them back.
bool ColorFromName(const std::string& text, qv::TColor& color)
{
    // Each known colour is formatted and compared with the text, ignoring case, so the spellings
    // accepted here are exactly those ColorToString produces.
    static const qv::TColor named[] = {qv::clBlack, qv::clMaroon, qv::clGreen, qv::clOlive, qv::clNavy, qv::clPurple,
        qv::clTeal, qv::clGray, qv::clSilver, qv::clRed, qv::clLime, qv::clYellow, qv::clBlue, qv::clFuchsia,
        qv::clAqua, qv::clWhite, qv::clMoneyGreen, qv::clSkyBlue, qv::clCream, qv::clMedGray, qv::clNone,
        qv::clDefault};
    for (qv::TColor c : named)
        if (AnsiSameText(qv::ColorToString(c), text)) {
            color = c;
            return true;
        }
    // System colours are matched by name in the same way, built from their indexes 0 to 30, both
    // ends included.
    for (int i = 0; i <= 30; ++i)
        if (AnsiSameText(qv::ColorToString(qv::SystemColor(i)), text)) {
            color = qv::SystemColor(i);
            return true;
        }
    // Hexadecimal form: "$FF" gives 255, while "$FFzz" is refused because end stops at the first
    // z. A lone "$" needs the size test, as strtoul consumes nothing there and leaves end on the
    // terminator, which looks like a full match.
    if (!text.empty() && text[0] == '$') {
        char* end = nullptr;
        const unsigned long value = std::strtoul(text.c_str() + 1, &end, 16);
        if (end && *end == '\0' && text.size() > 1) {
            color = qv::TColor(static_cast<std::uint32_t>(value));
            return true;
        }
        return false;
    }
    // Decimal comes last and must use up the whole text; a minus sign is accepted. When nothing
    // matches, color keeps its old value, which RVStringToFont relies on when it ignores the
    // result.
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (!text.empty() && end && *end == '\0') {
        color = qv::TColor(value);
        return true;
    }
    return false;
}

}

// Looking up with find instead of operator[] keeps a read from creating an empty section. A key
// stored with an empty value returns that empty value; def is for a missing section or key.
std::string TRVMemorySettings::ReadString(const std::string& section, const std::string& key, const std::string& def)
{
    const auto s = m_sections.find(section);
    if (s == m_sections.end())
        return def;
    const auto v = s->second.find(key);
    return v == s->second.end() ? def : v->second;
}

// Creates the section and the key when they are missing and overwrites a value already there.
void TRVMemorySettings::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    m_sections[section][key] = value;
}

int TRVMemorySettings::ReadInteger(const std::string& section, const std::string& key, int def)
{
    const std::string text = ReadString(section, key, "");
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text has to be a number: "12" gives 12, but "12px" gives def. The test for empty
    // text covers a missing key, and is needed because strtol leaves end on the terminator when
    // there is nothing to parse.
    if (text.empty() || !end || *end != '\0')
        return def;
    return static_cast<int>(value);
}

// Numbers are kept as decimal text in the same map as strings, so 100 written here can also be
// fetched by ReadString as "100".
void TRVMemorySettings::WriteInteger(const std::string& section, const std::string& key, int value)
{
    WriteString(section, key, std::to_string(value));
}

// Builds a full key from a format and a property name: "P%s" with "Color" gives "PColor". A format
// without %s simply serves as a prefix.
std::string RVSettingsKey(const std::string& keyFormat, const std::string& name)
{
    const size_t at = keyFormat.find("%s");
    if (at == std::string::npos)
        return keyFormat + name;
    // The first %s alone is replaced, and one inside name survives. Nested depends on this: "P%s"
    // with "Border%s" gives "PBorder%s", which is again a format for the keys of the next level
    // down.
    return keyFormat.substr(0, at) + name + keyFormat.substr(at + 2);
}

// Cuts the value into numbered keys. With 1200 characters and the key "Picture", "Picture_0" and
// "Picture_1" hold 500 each and "Picture_2" holds the last 200.
void RVWriteLongString(TRVSettings& settings, const std::string& section, const std::string& key,
    const std::string& value)
{
    // The test compares where a piece would start with the length, so exactly 500 characters make
    // one piece and not a second, empty one. An empty value writes no key at all and reads back as
    // empty.
    for (size_t piece = 0; piece * LongStringPiece < value.size(); ++piece)
        settings.WriteString(section, key + "_" + std::to_string(piece), value.substr(piece * LongStringPiece, LongStringPiece));
}

// No piece count is stored. Reading goes on from piece 0 until a key is missing or empty, so the
// numbering must have no gap.
std::string RVReadLongString(TRVSettings& settings, const std::string& section, const std::string& key)
{
    std::string result;
    for (size_t piece = 0;; ++piece) {
        const std::string part = settings.ReadString(section, key + "_" + std::to_string(piece), "");
        if (part.empty())
            break;
        result += part;
    }
    return result;
}

// Packs a font into six comma-separated fields: name, height, style letters, pitch, colour,
// charset. A bold italic font may give "Arial,-13,BI,0,clRed,0". RVStringToFont goes by position,
// so the order of the fields is part of the stored format.
std::string RVFontToString(const qv::TFont& font)
{
    std::string styles;
    if (font.Style & qv::fsBold)
        styles += 'B';
    if (font.Style & qv::fsItalic)
        styles += 'I';
    if (font.Style & qv::fsUnderline)
        styles += 'U';
    if (font.Style & qv::fsStrikeOut)
        styles += 'S';
    return font.Name + "," + std::to_string(font.Height) + "," + styles + "," + std::to_string(int(font.Pitch)) + ","
        + qv::ColorToString(font.Color) + "," + std::to_string(font.Charset);
}

// Overwrites just the parts the text supplies. A shorter text leaves the remaining members of font
// as the caller set them, and a field that cannot be parsed does the same for its own member,
// apart from the name and the styles.
void RVStringToFont(const std::string& text, qv::TFont& font)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        // Empty fields are kept, so later ones do not shift: in "Arial,-13,,0" field 2 is empty
        // and the pitch is still field 3. Even an empty text yields one field, which would set an
        // empty font name.
        const size_t comma = text.find(',', start);
        fields.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Stores a value if the whole field is a number and otherwise leaves the target untouched.
    auto number = [](const std::string& field, int& value) {
        char* end = nullptr;
        const long v = std::strtol(field.c_str(), &end, 10);
        if (!field.empty() && end && *end == '\0')
            value = static_cast<int>(v);
    };
    if (fields.size() > 0)
        font.Name = fields[0];
    if (fields.size() > 1)
        number(fields[1], font.Height);
    if (fields.size() > 2) {
        // The style field replaces the old set as a whole, so an empty one clears all the styles.
        // Letters are accepted in either case and unknown ones are skipped.
        font.Style = 0;
        for (char c : fields[2]) {
            switch (c) {
            case 'B': case 'b': font.Style |= qv::fsBold; break;
            case 'I': case 'i': font.Style |= qv::fsItalic; break;
            case 'U': case 'u': font.Style |= qv::fsUnderline; break;
            case 'S': case 's': font.Style |= qv::fsStrikeOut; break;
            default: break;
            }
        }
    }
    if (fields.size() > 3) {
        // The number goes through an int because the helper cannot write into an enumeration, and
        // it is range-checked before the cast. A pitch of 7 would leave font.Pitch as it was.
        int pitch = font.Pitch;
        number(fields[3], pitch);
        if (pitch >= qv::fpDefault && pitch <= qv::fpFixed)
            font.Pitch = qv::TFontPitch(pitch);
    }
    if (fields.size() > 4)
        ColorFromName(fields[4], font.Color);
    if (fields.size() > 5)
        number(fields[5], font.Charset);
}

// ---------------------------------------------------------------------------------------------

void TCustomRVInfo::SaveToSettings(TRVSettings& s, const std::string& section, const std::string& keyFormat) const
{
    // Written even when it equals the usual name, because the fallback on loading differs by kind:
    // "Font Style", "Paragraph Style" or "List Style".
    s.WriteString(section, RVSettingsKey(keyFormat, "StyleName"), m_styleName);
    WriteInt(s, section, RVSettingsKey(keyFormat, "BaseStyleNo"), m_baseStyleNo, -1);
    // This flag is stored as 1 or 0, unlike the "Yes" and "No" of the others, and is loaded with
    // ReadInteger. In the memory store a "No" here would fail to parse and come back as the
    // default 1, that is, true.
    WriteInt(s, section, RVSettingsKey(keyFormat, "Standard"), m_standard ? 1 : 0, 1);
}

void TCustomRVInfo::LoadFromSettings(TRVSettings& s, const std::string& section, const std::string& keyFormat,
    const std::string& defaultName)
{
    m_styleName = s.ReadString(section, RVSettingsKey(keyFormat, "StyleName"), defaultName);
    m_baseStyleNo = s.ReadInteger(section, RVSettingsKey(keyFormat, "BaseStyleNo"), -1);
    m_standard = s.ReadInteger(section, RVSettingsKey(keyFormat, "Standard"), 1) != 0;
}

void TCustomRVFontInfo::SaveToSettings(TRVSettings& s, const std::string& section, const std::string& f) const
{
    TCustomRVInfo::SaveToSettings(s, section, f);
    auto key = [&](const char* name) { return RVSettingsKey(f, name); };
    s.WriteString(section, key("Name"), FontName);
    // Written for both values, since a missing "Jump" key has a meaning of its own in
    // LoadFromSettings: there the caller's defaults apply.
    s.WriteString(section, key("Jump"), Jump ? "Yes" : "No");
    WriteInt(s, section, key("Size"), Size, 10);
    WriteInt(s, section, key("Color"), Color, qv::clWindowText);
    WriteInt(s, section, key("BackColor"), BackColor, qv::clNone);
    WriteInt(s, section, key("HoverBackColor"), HoverBackColor, qv::clNone);
    WriteInt(s, section, key("HoverColor"), HoverColor, qv::clNone);
    WriteBool(s, section, key("HoverUnderline"), HoverEffects & rvheUnderline, false);
    WriteInt(s, section, key("JumpCursor"), JumpCursor, crJump);
    WriteInt(s, section, key("Charset"), Charset, qv::DEFAULT_CHARSET);
    WriteInt(s, section, key("CharScale"), CharScale, 100);
    WriteInt(s, section, key("CharSpacing"), CharSpacing, 0);
    WriteInt(s, section, key("BiDiMode"), BiDiMode, 0);
    WriteBool(s, section, key("Bold"), Style & qv::fsBold, false);
    WriteBool(s, section, key("Underline"), Style & qv::fsUnderline, false);
    WriteBool(s, section, key("StrikeOut"), Style & qv::fsStrikeOut, false);
    WriteBool(s, section, key("Italic"), Style & qv::fsItalic, false);
    WriteBool(s, section, key("Overline"), StyleEx & rvfsOverline, false);
    WriteBool(s, section, key("Caps"), StyleEx & rvfsAllCaps, false);
    // The mask keeps bits 0 to 9, as 0x3FF is 1023, and the load applies the same mask. Changing
    // one means changing the other.
    WriteInt(s, section, key("Protection"), Protection & 0x3FF, 0);
    WriteBool(s, section, key("RTFCode"), Options & rvteoRTFCode, false);
    WriteBool(s, section, key("HTMLCode"), Options & rvteoHTMLCode, false);
    WriteInt(s, section, key("VShift"), VShift, 0);
    WriteInt(s, section, key("Script"), SubSuperScriptType, 0);
    WriteInt(s, section, key("UnderlineType"), UnderlineType, 0);
    WriteInt(s, section, key("UnderlineColor"), UnderlineColor, qv::clNone);
    WriteInt(s, section, key("HoverUnderlineColor"), HoverUnderlineColor, qv::clNone);
}

// Sets the members one after another from the store, so a missing key resets its member to the
// default and does not keep what the object held. defJump and defJumpCursor matter when the
// section has no "Jump" key.
void TCustomRVFontInfo::LoadFromSettings(TRVSettings& s, const std::string& section, const std::string& f,
    bool defJump, TCursor defJumpCursor)
{
    TCustomRVInfo::LoadFromSettings(s, section, f, "Font Style");
    auto key = [&](const char* name) { return RVSettingsKey(f, name); };
    FontName = s.ReadString(section, key("Name"), "Arial");
    // "?" is a marker that saving never writes, so it shows that the key is absent. Jump and its
    // cursor are then taken together from the caller. If the key exists, a missing "JumpCursor"
    // means crJump, the value saving leaves out.
    const std::string jump = s.ReadString(section, key("Jump"), "?");
    if (jump == "?") {
        Jump = defJump;
        JumpCursor = defJumpCursor;
    } else {
        Jump = AnsiUpperCase(jump) == "YES";
        JumpCursor = TCursor(s.ReadInteger(section, key("JumpCursor"), crJump));
    }
    Size = s.ReadInteger(section, key("Size"), 10);
    Color = s.ReadInteger(section, key("Color"), qv::clWindowText);
    BackColor = s.ReadInteger(section, key("BackColor"), qv::clNone);
    HoverBackColor = s.ReadInteger(section, key("HoverBackColor"), qv::clNone);
    HoverColor = s.ReadInteger(section, key("HoverColor"), qv::clNone);
    HoverEffects = ReadBool(s, section, key("HoverUnderline"), false) ? rvheUnderline : 0;
    Charset = s.ReadInteger(section, key("Charset"), qv::DEFAULT_CHARSET);
    CharScale = s.ReadInteger(section, key("CharScale"), 100);
    CharSpacing = s.ReadInteger(section, key("CharSpacing"), 0);
    const int bidi = s.ReadInteger(section, key("BiDiMode"), 0);
    // The number is checked against the ends of the enumeration before the cast, so a stored 50
    // becomes rvbdUnspecified. Script and UnderlineType below are treated in the same way.
    BiDiMode = bidi >= rvbdUnspecified && bidi <= rvbdRightToLeft ? TRVBiDiMode(bidi) : rvbdUnspecified;
    // Cleared first because the flags are then added one by one; without this, bits from before
    // the load would survive.
    Style = 0;
    if (ReadBool(s, section, key("Bold"), false))
        Style |= qv::fsBold;
    if (ReadBool(s, section, key("Underline"), false))
        Style |= qv::fsUnderline;
    if (ReadBool(s, section, key("StrikeOut"), false))
        Style |= qv::fsStrikeOut;
    if (ReadBool(s, section, key("Italic"), false))
        Style |= qv::fsItalic;
    StyleEx = 0;
    if (ReadBool(s, section, key("Overline"), false))
        StyleEx |= rvfsOverline;
    if (ReadBool(s, section, key("Caps"), false))
        StyleEx |= rvfsAllCaps;
    Protection = TRVProtectOptions(s.ReadInteger(section, key("Protection"), 0) & 0x3FF);
    // SaveToSettings never writes this key. When a store has it set to yes, it is translated into
    // two protection flags, added after the mask so that those read from "Protection" stay set.
    if (ReadBool(s, section, key("SingleSymbols"), false))
        Protection |= rvprStyleProtect | rvprDoNotAutoSwitch;
    Options = 0;
    if (ReadBool(s, section, key("RTFCode"), false))
        Options |= rvteoRTFCode;
    if (ReadBool(s, section, key("HTMLCode"), false))
        Options |= rvteoHTMLCode;
    VShift = s.ReadInteger(section, key("VShift"), 0);
    const int script = s.ReadInteger(section, key("Script"), 0);
    SubSuperScriptType = script >= rvsssNormal && script <= rvsssSuperScript ? TRVSubSuperScriptType(script) : rvsssNormal;
    const int underline = s.ReadInteger(section, key("UnderlineType"), 0);
    UnderlineType = underline >= rvutNormal && underline <= rvutThickDashDotDotted ? TRVUnderlineType(underline) : rvutNormal;
    UnderlineColor = s.ReadInteger(section, key("UnderlineColor"), qv::clNone);
    HoverUnderlineColor = s.ReadInteger(section, key("HoverUnderlineColor"), qv::clNone);
}

void TFontInfo::SaveToSettings(TRVSettings& s, const std::string& section, const std::string& f) const
{
    // The shared font properties go first under the same format f, so the keys added here must
    // differ from the ones the base class uses.
    TCustomRVFontInfo::SaveToSettings(s, section, f);
    WriteInt(s, section, RVSettingsKey(f, "NextStyleNo"), NextStyleNo, -1);
    WriteBool(s, section, RVSettingsKey(f, "Unicode"), Unicode, false);
}

void TFontInfo::LoadFromSettings(TRVSettings& s, const std::string& section, const std::string& f, bool defJump,
    TCursor defJumpCursor)
{
    TCustomRVFontInfo::LoadFromSettings(s, section, f, defJump, defJumpCursor);
    NextStyleNo = s.ReadInteger(section, RVSettingsKey(f, "NextStyleNo"), -1);
    Unicode = ReadBool(s, section, RVSettingsKey(f, "Unicode"), false);
}

// ---------------------------------------------------------------------------------------------

void TRVRect::SaveToSettings(TRVSettings& s, const std::string& section, const std::string& f) const
{
    // The names are short because f already carries the path: with "PBorderOffsets%s" this key is
    // "PBorderOffsetsLeft".
    WriteInt(s, section, RVSettingsKey(f, "Left"), Left, 0);
    WriteInt(s, section, RVSettingsKey(f, "Right"), Right, 0);
    WriteInt(s, section, RVSettingsKey(f, "Top"), Top, 0);
    WriteInt(s, section, RVSettingsKey(f, "Bottom"), Bottom, 0);
}

void TRVRect::LoadFromSettings(TRVSettings& s, const std::string& section, const std::string& f)
{
    Left = s.ReadInteger(section, RVSettingsKey(f, "Left"), 0);
    Right = s.ReadInteger(section, RVSettingsKey(f, "Right"), 0);
    Top = s.ReadInteger(section, RVSettingsKey(f, "Top"), 0);
    Bottom = s.ReadInteger(section, RVSettingsKey(f, "Bottom"), 0);
}

void TRVBooleanRect::SaveToSettings(TRVSettings& s, const std::string& section, const std::string& f) const
{
    // Sides default to true here, so a fully visible border writes nothing and a hidden side
    // writes "No".
    WriteBool(s, section, RVSettingsKey(f, "Left"), Left, true);
    WriteBool(s, section, RVSettingsKey(f, "Right"), Right, true);
    WriteBool(s, section, RVSettingsKey(f, "Top"), Top, true);
    WriteBool(s, section, RVSettingsKey(f, "Bottom"), Bottom, true);
}

void TRVBooleanRect::LoadFromSettings(TRVSettings& s, const std::string& section, const std::string& f)
{
    Left = ReadBool(s, section, RVSettingsKey(f, "Left"), true);
    Right = ReadBool(s, section, RVSettingsKey(f, "Right"), true);
    Top = ReadBool(s, section, RVSettingsKey(f, "Top"), true);
    Bottom = ReadBool(s, section, RVSettingsKey(f, "Bottom"), true);
}

void TRVBorder::SaveToSettings(TRVSettings& s, const std::string& section, const std::string& f) const
{
    WriteInt(s, section, RVSettingsKey(f, "Width"), Width, 1);
    WriteInt(s, section, RVSettingsKey(f, "Style"), Style, 0);
    WriteInt(s, section, RVSettingsKey(f, "Color"), Color, qv::clWindowText);
    WriteInt(s, section, RVSettingsKey(f, "InternalWidth"), InternalWidth, 1);
    // Each nested object gets its own name in the format, which keeps its keys apart: both
    // rectangles have a "Left", stored as "OffsetsLeft" and "VisibleLeft" behind the border's
    // prefix.
    BorderOffsets.SaveToSettings(s, section, Nested(f, "Offsets%s"));
    VisibleBorders.SaveToSettings(s, section, Nested(f, "Visible%s"));
}

void TRVBorder::LoadFromSettings(TRVSettings& s, const std::string& section, const std::string& f)
{
    Width = s.ReadInteger(section, RVSettingsKey(f, "Width"), 1);
    const int style = s.ReadInteger(section, RVSettingsKey(f, "Style"), 0);
    // An unknown style number falls back to rvbNone, so a bad value hides the border instead of
    // selecting a style that does not exist.
    Style = style >= rvbNone && style <= rvbThickOutside ? TRVBorderStyle(style) : rvbNone;
    Color = s.ReadInteger(section, RVSettingsKey(f, "Color"), qv::clWindowText);
    InternalWidth = s.ReadInteger(section, RVSettingsKey(f, "InternalWidth"), 1);
    BorderOffsets.LoadFromSettings(s, section, Nested(f, "Offsets%s"));
    VisibleBorders.LoadFromSettings(s, section, Nested(f, "Visible%s"));
}

void TRVBackgroundRect::SaveToSettings(TRVSettings& s, const std::string& section, const std::string& f) const
{
    WriteInt(s, section, RVSettingsKey(f, "Color"), Color, qv::clNone);
    BorderOffsets.SaveToSettings(s, section, Nested(f, "Offsets%s"));
}

void TRVBackgroundRect::LoadFromSettings(TRVSettings& s, const std::string& section, const std::string& f)
{
    Color = s.ReadInteger(section, RVSettingsKey(f, "Color"), qv::clNone);
    BorderOffsets.LoadFromSettings(s, section, Nested(f, "Offsets%s"));
}

void TRVTabInfo::SaveToSettings(TRVSettings& s, const std::string& section, const std::string& f) const
{
    WriteInt(s, section, RVSettingsKey(f, "Pos"), m_position, 0);
    WriteInt(s, section, RVSettingsKey(f, "Align"), Align, 0);
    if (!Leader.empty())
        s.WriteString(section, RVSettingsKey(f, "Leader"), Leader);
}

void TRVTabInfo::LoadFromSettings(TRVSettings& s, const std::string& section, const std::string& f)
{
    // Goes through the setter and not the member, because a collection keeps its tab stops in
    // position order and SetPosition is where a stop finds its place.
    SetPosition(s.ReadInteger(section, RVSettingsKey(f, "Pos"), 0));
    const int align = s.ReadInteger(section, RVSettingsKey(f, "Align"), 0);
    Align = align >= rvtaLeft && align <= rvtaCenter ? TRVTabAlign(align) : rvtaLeft;
    Leader = s.ReadString(section, RVSettingsKey(f, "Leader"), "");
}

void TRVTabInfos::SaveToSettings(TRVSettings& s, const std::string& section, const std::string& f) const
{
    WriteInt(s, section, RVSettingsKey(f, "TabCount"), Count(), 0);
    // RVSettingsKey with an empty name removes the %s, then a new one is added and the index goes
    // after it. With f as "PTab%s", the position of stop 2 gets the key "PTabTabPos2". The load
    // builds the same format.
    const std::string itemFormat = RVSettingsKey(f, "") + "Tab%s";
    for (int i = 0; i < Count(); ++i)
        m_items[i]->SaveToSettings(s, section, itemFormat + std::to_string(i));
}

void TRVTabInfos::LoadFromSettings(TRVSettings& s, const std::string& section, const std::string& f)
{
    // Emptied first so that loading replaces the stops instead of adding to them. A zero or
    // negative count then leaves the collection empty.
    Clear();
    const int count = s.ReadInteger(section, RVSettingsKey(f, "TabCount"), 0);
    const std::string itemFormat = RVSettingsKey(f, "") + "Tab%s";
    // A damaged store cannot make an unbounded number of tab stops.
    for (int i = 0; i < count && i < 10000; ++i)
        Add().LoadFromSettings(s, section, itemFormat + std::to_string(i));
}

void TCustomRVParaInfo::SaveToSettings(TRVSettings& s, const std::string& section, const std::string& f) const
{
    TCustomRVInfo::SaveToSettings(s, section, f);
    auto key = [&](const char* name) { return RVSettingsKey(f, name); };
    WriteInt(s, section, key("SpaceBefore"), SpaceBefore, 0);
    WriteInt(s, section, key("SpaceAfter"), SpaceAfter, 0);
    WriteInt(s, section, key("LeftIndent"), LeftIndent, 0);
    WriteInt(s, section, key("RightIndent"), RightIndent, 0);
    WriteInt(s, section, key("FirstIndent"), FirstIndent, 0);
    WriteInt(s, section, key("LineSpacing"), LineSpacing, 100);
    WriteInt(s, section, key("LSType"), LineSpacingType, 0);
    WriteInt(s, section, key("Alignment"), Alignment, 0);
    WriteInt(s, section, key("BiDiMode"), BiDiMode, 0);
    WriteBool(s, section, key("NoWrap"), Options & rvpaoNoWrap, false);
    WriteBool(s, section, key("ReadOnly"), Options & rvpaoReadOnly, false);
    WriteBool(s, section, key("StyleProtect"), Options & rvpaoStyleProtect, false);
    WriteBool(s, section, key("DoNotWantReturns"), Options & rvpaoDoNotWantReturns, false);
    WriteBool(s, section, key("KeepLinesTogether"), Options & rvpaoKeepLinesTogether, false);
    WriteBool(s, section, key("KeepWithNext"), Options & rvpaoKeepWithNext, false);
    // The three nested objects extend f with their own names. "Tab%s" and the names used inside
    // the collection together make the doubled "Tab" in keys such as "TabTabCount".
    Border.SaveToSettings(s, section, Nested(f, "Border%s"));
    Background.SaveToSettings(s, section, Nested(f, "Background%s"));
    Tabs.SaveToSettings(s, section, Nested(f, "Tab%s"));
}

void TCustomRVParaInfo::LoadFromSettings(TRVSettings& s, const std::string& section, const std::string& f)
{
    TCustomRVInfo::LoadFromSettings(s, section, f, "Paragraph Style");
    auto key = [&](const char* name) { return RVSettingsKey(f, name); };
    SpaceBefore = s.ReadInteger(section, key("SpaceBefore"), 0);
    SpaceAfter = s.ReadInteger(section, key("SpaceAfter"), 0);
    LeftIndent = s.ReadInteger(section, key("LeftIndent"), 0);
    RightIndent = s.ReadInteger(section, key("RightIndent"), 0);
    FirstIndent = s.ReadInteger(section, key("FirstIndent"), 0);
    LineSpacing = s.ReadInteger(section, key("LineSpacing"), 100);
    // Just the value 1 selects rvlsSpaceBetween; any other number counts as percent, which also
    // fits the LineSpacing default of 100.
    LineSpacingType = s.ReadInteger(section, key("LSType"), 0) == 1 ? rvlsSpaceBetween : rvlsPercent;
    const int alignment = s.ReadInteger(section, key("Alignment"), 0);
    Alignment = alignment >= rvaLeft && alignment <= rvaJustify ? TRVAlignment(alignment) : rvaLeft;
    const int bidi = s.ReadInteger(section, key("BiDiMode"), 0);
    BiDiMode = bidi >= rvbdUnspecified && bidi <= rvbdRightToLeft ? TRVBiDiMode(bidi) : rvbdUnspecified;
    Options = 0;
    // Pairs the key names with their flags. The names have to match those in SaveToSettings letter
    // for letter, so a new option needs an entry in both places.
    const std::pair<const char*, TRVParaOptions> options[] = {{"NoWrap", rvpaoNoWrap}, {"ReadOnly", rvpaoReadOnly},
        {"StyleProtect", rvpaoStyleProtect}, {"DoNotWantReturns", rvpaoDoNotWantReturns},
        {"KeepLinesTogether", rvpaoKeepLinesTogether}, {"KeepWithNext", rvpaoKeepWithNext}};
    for (const auto& [name, option] : options)
        if (ReadBool(s, section, key(name), false))
            Options |= option;
    Border.LoadFromSettings(s, section, Nested(f, "Border%s"));
    Background.LoadFromSettings(s, section, Nested(f, "Background%s"));
    Tabs.LoadFromSettings(s, section, Nested(f, "Tab%s"));
}

void TParaInfo::SaveToSettings(TRVSettings& s, const std::string& section, const std::string& f) const
{
    TCustomRVParaInfo::SaveToSettings(s, section, f);
    // -1 is the value left out here and the one assumed on loading, so an absent key and a stored
    // -1 mean the same.
    WriteInt(s, section, RVSettingsKey(f, "NextParaNo"), NextParaNo, -1);
    WriteInt(s, section, RVSettingsKey(f, "DefStyleNo"), DefStyleNo, -1);
}

void TParaInfo::LoadFromSettings(TRVSettings& s, const std::string& section, const std::string& f)
{
    TCustomRVParaInfo::LoadFromSettings(s, section, f);
    NextParaNo = s.ReadInteger(section, RVSettingsKey(f, "NextParaNo"), -1);
    DefStyleNo = s.ReadInteger(section, RVSettingsKey(f, "DefStyleNo"), -1);
}

// ---------------------------------------------------------------------------------------------

void TRVListLevel::SaveToSettings(TRVSettings& s, const std::string& section, const std::string& f) const
{
    auto key = [&](const char* name) { return RVSettingsKey(f, name); };
    WriteInt(s, section, key("ListType"), ListType, 0);
    WriteInt(s, section, key("ImageIndex"), ImageIndex, 0);
    // Written even when empty: the load falls back to a one-character string, so leaving the key
    // out would turn an empty format into that character.
    s.WriteString(section, key("FormatString"), FormatString);
    WriteInt(s, section, key("LeftIndent"), LeftIndent, 0);
    WriteInt(s, section, key("FirstIndent"), FirstIndent, 10);
    WriteInt(s, section, key("MarkerIndent"), MarkerIndent, 0);
    WriteInt(s, section, key("MarkerAlignment"), MarkerAlignment, 0);
    if (m_picture) {
        // A picture that cannot write itself is left out, as one that cannot be read is dropped.
        std::string bytes;
        try {
            bytes = m_picture->SaveToBytes();
        } catch (const std::exception&) {
            bytes.clear();
        }
        // The class name and the data are written together or not at all. Loading needs the class
        // first, to create an object that can read the bytes, and the bytes go out as hex text cut
        // into numbered pieces.
        if (!bytes.empty()) {
            s.WriteString(section, key("GraphicClass"), m_picture->ClassName());
            RVWriteLongString(s, section, key("Picture"), RVFStringToHex(bytes));
        }
    }
    if (m_font)
        s.WriteString(section, key("Font"), RVFontToString(*m_font));
    // Both options default to true, so a level that has them set writes nothing and one that lacks
    // them writes "No".
    WriteBool(s, section, key("Continuous"), Options & rvloContinuous, true);
    WriteBool(s, section, key("LevelReset"), Options & rvloLevelReset, true);
    if (!FormatStringW.empty())
        s.WriteString(section, key("FormatStringW"), RVFStringToHex(WideStringToRawUnicode(FormatStringW)));
}

void TRVListLevel::LoadFromSettings(TRVSettings& s, const std::string& section, const std::string& f)
{
    auto key = [&](const char* name) { return RVSettingsKey(f, name); };
    const int type = s.ReadInteger(section, key("ListType"), 0);
    ListType = type >= rvlstBullet && type <= rvlstUnicodeBullet ? TRVListType(type) : rvlstBullet;
    ImageIndex = s.ReadInteger(section, key("ImageIndex"), 0);
    FormatString = s.ReadString(section, key("FormatString"), std::string(1, char(183)));
    LeftIndent = s.ReadInteger(section, key("LeftIndent"), 0);
    FirstIndent = s.ReadInteger(section, key("FirstIndent"), 10);
    MarkerIndent = s.ReadInteger(section, key("MarkerIndent"), 0);
    const int alignment = s.ReadInteger(section, key("MarkerAlignment"), 0);
    MarkerAlignment = alignment >= rvmaLeft && alignment <= rvmaCenter ? TRVMarkerAlignment(alignment) : rvmaLeft;
    // Dropped before reading, so a level without a usable "GraphicClass" ends up with no picture
    // instead of keeping an earlier one.
    m_picture.reset();
    if (std::unique_ptr<TRVGraphic> graphic = RVCreateGraphic(s.ReadString(section, key("GraphicClass"), ""))) {
        try {
            graphic->LoadFromBytes(RVFHexToString(RVReadLongString(s, section, key("Picture"))));
            // graphic remains the owner and destroys the object when this if statement ends, so
            // SetPicture must take what it needs during the call. An exception from here or from
            // the bytes drops the picture, and the rest of the level still loads.
            SetPicture(graphic.get());
        } catch (const std::exception&) {
            m_picture.reset();
        }
    }
    const std::string font = s.ReadString(section, key("Font"), "");
    // An absent font is a state of its own and is restored as such. Otherwise Font() supplies the
    // object to fill, and fields missing from the text keep the values found there.
    if (font.empty())
        m_font.reset();
    else
        RVStringToFont(font, Font());
    Options = 0;
    if (ReadBool(s, section, key("Continuous"), true))
        Options |= rvloContinuous;
    if (ReadBool(s, section, key("LevelReset"), true))
        Options |= rvloLevelReset;
    const std::string wide = RVFHexToString(s.ReadString(section, key("FormatStringW"), ""));
    // The bytes are taken two at a time as UTF-16 units, so an odd count, say 5, cannot be a whole
    // string and gives an empty one.
    FormatStringW = wide.size() % 2 == 0 ? RawUnicodeToWideString(wide) : std::u16string();
}

void TRVListInfo::SaveToSettings(TRVSettings& s, const std::string& section, const std::string& f) const
{
    TCustomRVInfo::SaveToSettings(s, section, f);
    WriteInt(s, section, RVSettingsKey(f, "LevelsCount"), Levels.Count(), 0);
    WriteBool(s, section, RVSettingsKey(f, "OneLevelPreview"), OneLevelPreview, false);
    WriteInt(s, section, RVSettingsKey(f, "ListId"), EnsuredLstID(), 0);
    // Levels are told apart by the index at the end of the key. With f as "List%s", the type of
    // level 2 is stored as "ListLvlListType2" and the first piece of its picture as
    // "ListLvlPicture2_0".
    const std::string levelFormat = RVSettingsKey(f, "") + "Lvl%s";
    for (int i = 0; i < Levels.Count(); ++i)
        Levels[i].SaveToSettings(s, section, levelFormat + std::to_string(i));
}

void TRVListInfo::LoadFromSettings(TRVSettings& s, const std::string& section, const std::string& f)
{
    TCustomRVInfo::LoadFromSettings(s, section, f, "List Style");
    OneLevelPreview = ReadBool(s, section, RVSettingsKey(f, "OneLevelPreview"), false);
    m_lstID = s.ReadInteger(section, RVSettingsKey(f, "ListId"), 0);
    // The old levels go before the new ones are added, so loading into a used list style does not
    // append to it.
    Levels.Clear();
    const int count = s.ReadInteger(section, RVSettingsKey(f, "LevelsCount"), 0);
    const std::string levelFormat = RVSettingsKey(f, "") + "Lvl%s";
    // A damaged store cannot make an unbounded number of levels.
    for (int i = 0; i < count && i < 1000; ++i)
        Levels.Add().LoadFromSettings(s, section, levelFormat + std::to_string(i));
}
