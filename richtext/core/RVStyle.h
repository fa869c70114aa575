// The style sheet of the rich-text library: style entries and their collections, text,
// paragraph and list styles, borders, backgrounds, tab stops, style templates and the style
// sheet component with its drawing services, tab positions and CSS output.
#pragma once

#include "platform/Graphics.h"
#include "richtext/core/Forward.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVFuncs.h"
#include "richtext/core/RVUni.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {
class Canvas;
class ClassInfo;
}

class TCustomImageList;
class TRVGraphic;
class TRVListLevelCollection;

// ---------------------------------------------------------------------------------------------
// Enumerations and property sets

enum TRVBiDiMode { rvbdUnspecified, rvbdLeftToRight, rvbdRightToLeft };
enum TRVSubSuperScriptType { rvsssNormal, rvsssSubscript, rvsssSuperScript };
enum TRVUnderlineType {
    rvutNormal, rvutThick, rvutDouble, rvutDotted, rvutThickDotted, rvutDashed, rvutThickDashed,
    rvutLongDashed, rvutThickLongDashed, rvutDashDotted, rvutThickDashDotted, rvutDashDotDotted,
    rvutThickDashDotDotted
};

// Extended font styles (StyleEx).
using TRVFontStyles = std::uint8_t;
constexpr TRVFontStyles rvfsOverline = 1;
constexpr TRVFontStyles rvfsAllCaps = 2;

using TRVHoverEffects = std::uint8_t;
constexpr TRVHoverEffects rvheUnderline = 1;

using TRVTextOptions = std::uint8_t;
constexpr TRVTextOptions rvteoHTMLCode = 1;
constexpr TRVTextOptions rvteoRTFCode = 2;

using TRVProtectOptions = std::uint16_t;
constexpr TRVProtectOptions rvprStyleProtect = 1 << 0;
constexpr TRVProtectOptions rvprStyleSplitProtect = 1 << 1;
constexpr TRVProtectOptions rvprModifyProtect = 1 << 2;
constexpr TRVProtectOptions rvprDeleteProtect = 1 << 3;
constexpr TRVProtectOptions rvprConcateProtect = 1 << 4;
constexpr TRVProtectOptions rvprRVFInsertProtect = 1 << 5;
constexpr TRVProtectOptions rvprDoNotAutoSwitch = 1 << 6;
constexpr TRVProtectOptions rvprParaStartProtect = 1 << 7;
constexpr TRVProtectOptions rvprSticking = 1 << 8;
constexpr TRVProtectOptions rvprSticking2 = 1 << 9;
constexpr TRVProtectOptions rvprSticking3 = 1 << 10;
constexpr TRVProtectOptions rvprStickToTop = 1 << 11;
constexpr TRVProtectOptions rvprStickToBottom = 1 << 12;

// The text properties, one bit each (TRVFontInfoProperties).
using TRVFontInfoProperties = std::uint32_t;
constexpr TRVFontInfoProperties rvfiFontName = 1u << 0;
constexpr TRVFontInfoProperties rvfiSize = 1u << 1;
constexpr TRVFontInfoProperties rvfiCharset = 1u << 2;
constexpr TRVFontInfoProperties rvfiUnicode = 1u << 3;
constexpr TRVFontInfoProperties rvfiBold = 1u << 4;
constexpr TRVFontInfoProperties rvfiItalic = 1u << 5;
constexpr TRVFontInfoProperties rvfiUnderline = 1u << 6;
constexpr TRVFontInfoProperties rvfiStrikeout = 1u << 7;
constexpr TRVFontInfoProperties rvfiOverline = 1u << 8;
constexpr TRVFontInfoProperties rvfiAllCaps = 1u << 9;
constexpr TRVFontInfoProperties rvfiSubSuperScriptType = 1u << 10;
constexpr TRVFontInfoProperties rvfiVShift = 1u << 11;
constexpr TRVFontInfoProperties rvfiColor = 1u << 12;
constexpr TRVFontInfoProperties rvfiBackColor = 1u << 13;
constexpr TRVFontInfoProperties rvfiJump = 1u << 14;
constexpr TRVFontInfoProperties rvfiHoverBackColor = 1u << 15;
constexpr TRVFontInfoProperties rvfiHoverColor = 1u << 16;
constexpr TRVFontInfoProperties rvfiHoverUnderline = 1u << 17;
constexpr TRVFontInfoProperties rvfiJumpCursor = 1u << 18;
constexpr TRVFontInfoProperties rvfiNextStyleNo = 1u << 19;
constexpr TRVFontInfoProperties rvfiProtection = 1u << 20;
constexpr TRVFontInfoProperties rvfiCharScale = 1u << 21;
constexpr TRVFontInfoProperties rvfiBaseStyleNo = 1u << 22;
constexpr TRVFontInfoProperties rvfiBiDiMode = 1u << 23;
constexpr TRVFontInfoProperties rvfiCharSpacing = 1u << 24;
constexpr TRVFontInfoProperties rvfiHTMLCode = 1u << 25;
constexpr TRVFontInfoProperties rvfiRTFCode = 1u << 26;
constexpr TRVFontInfoProperties rvfiUnderlineType = 1u << 27;
constexpr TRVFontInfoProperties rvfiUnderlineColor = 1u << 28;
constexpr TRVFontInfoProperties rvfiHoverUnderlineColor = 1u << 29;
constexpr TRVFontInfoProperties rvfiCustom = 1u << 30;
constexpr TRVFontInfoProperties RVAllFontInfoProperties = 0x7FFFFFFF;

// The paragraph properties, one bit each; the whole set has 36 bits (TRVParaInfoProperties).
// Stored halves: TRVParaInfoProperties1 holds bits 0 to 26, TRVParaInfoProperties2 holds bits
// 24 to 39 of the whole set shifted down by 24 (of which bits 27 to 35 are used).
using TRVParaInfoProperties = std::uint64_t;
using TRVParaInfoProperties1 = std::uint32_t;
using TRVParaInfoProperties2 = std::uint16_t;
constexpr TRVParaInfoProperties rvpiFirstIndent = 1ull << 0;
constexpr TRVParaInfoProperties rvpiLeftIndent = 1ull << 1;
constexpr TRVParaInfoProperties rvpiRightIndent = 1ull << 2;
constexpr TRVParaInfoProperties rvpiSpaceBefore = 1ull << 3;
constexpr TRVParaInfoProperties rvpiSpaceAfter = 1ull << 4;
constexpr TRVParaInfoProperties rvpiAlignment = 1ull << 5;
constexpr TRVParaInfoProperties rvpiNextParaNo = 1ull << 6;
constexpr TRVParaInfoProperties rvpiDefStyleNo = 1ull << 7;
constexpr TRVParaInfoProperties rvpiLineSpacing = 1ull << 8;
constexpr TRVParaInfoProperties rvpiLineSpacingType = 1ull << 9;
constexpr TRVParaInfoProperties rvpiBackground_Color = 1ull << 10;
constexpr TRVParaInfoProperties rvpiBackground_BO_Left = 1ull << 11;
constexpr TRVParaInfoProperties rvpiBackground_BO_Top = 1ull << 12;
constexpr TRVParaInfoProperties rvpiBackground_BO_Right = 1ull << 13;
constexpr TRVParaInfoProperties rvpiBackground_BO_Bottom = 1ull << 14;
constexpr TRVParaInfoProperties rvpiBorder_Color = 1ull << 15;
constexpr TRVParaInfoProperties rvpiBorder_Style = 1ull << 16;
constexpr TRVParaInfoProperties rvpiBorder_Width = 1ull << 17;
constexpr TRVParaInfoProperties rvpiBorder_InternalWidth = 1ull << 18;
constexpr TRVParaInfoProperties rvpiBorder_BO_Left = 1ull << 19;
constexpr TRVParaInfoProperties rvpiBorder_BO_Top = 1ull << 20;
constexpr TRVParaInfoProperties rvpiBorder_BO_Right = 1ull << 21;
constexpr TRVParaInfoProperties rvpiBorder_BO_Bottom = 1ull << 22;
constexpr TRVParaInfoProperties rvpiBorder_Vis_Left = 1ull << 23;
constexpr TRVParaInfoProperties rvpiBorder_Vis_Top = 1ull << 24;
constexpr TRVParaInfoProperties rvpiBorder_Vis_Right = 1ull << 25;
constexpr TRVParaInfoProperties rvpiBorder_Vis_Bottom = 1ull << 26;
constexpr TRVParaInfoProperties rvpiNoWrap = 1ull << 27;
constexpr TRVParaInfoProperties rvpiReadOnly = 1ull << 28;
constexpr TRVParaInfoProperties rvpiStyleProtect = 1ull << 29;
constexpr TRVParaInfoProperties rvpiDoNotWantReturns = 1ull << 30;
constexpr TRVParaInfoProperties rvpiKeepLinesTogether = 1ull << 31;
constexpr TRVParaInfoProperties rvpiKeepWithNext = 1ull << 32;
constexpr TRVParaInfoProperties rvpiTabs = 1ull << 33;
constexpr TRVParaInfoProperties rvpiBiDiMode = 1ull << 34;
constexpr TRVParaInfoProperties rvpiCustom = 1ull << 35;
constexpr TRVParaInfoProperties RVAllParaInfoProperties = (1ull << 36) - 1;
constexpr TRVParaInfoProperties1 RVAllParaInfoProperties1 = (1u << 27) - 1;
constexpr TRVParaInfoProperties2 RVAllParaInfoProperties2 = TRVParaInfoProperties2((RVAllParaInfoProperties >> 24) & ~0x7u);

// Joins and splits the stored halves.
TRVParaInfoProperties RVParaPropertiesOf(TRVParaInfoProperties1 props1, TRVParaInfoProperties2 props2);
TRVParaInfoProperties1 RVParaProperties1(TRVParaInfoProperties props);
TRVParaInfoProperties2 RVParaProperties2(TRVParaInfoProperties props);

enum TRVAlignment { rvaLeft, rvaRight, rvaCenter, rvaJustify };
enum TRVLineSpacingType { rvlsPercent, rvlsSpaceBetween };
using TRVParaOptions = std::uint8_t;
constexpr TRVParaOptions rvpaoNoWrap = 1 << 0;
constexpr TRVParaOptions rvpaoReadOnly = 1 << 1;
constexpr TRVParaOptions rvpaoStyleProtect = 1 << 2;
constexpr TRVParaOptions rvpaoDoNotWantReturns = 1 << 3;
constexpr TRVParaOptions rvpaoKeepLinesTogether = 1 << 4;
constexpr TRVParaOptions rvpaoKeepWithNext = 1 << 5;
constexpr TRVParaOptions rvpaoWidowOrphanControl = 1 << 6;

enum TRVBorderStyle { rvbNone, rvbSingle, rvbDouble, rvbTriple, rvbThickInside, rvbThickOutside };
enum TRVTabAlign { rvtaLeft, rvtaRight, rvtaCenter };

enum TRVListType {
    rvlstBullet, rvlstPicture, rvlstImageList, rvlstDecimal, rvlstLowerAlpha, rvlstUpperAlpha,
    rvlstLowerRoman, rvlstUpperRoman, rvlstImageListCounter, rvlstUnicodeBullet
};
enum TRVMarkerAlignment { rvmaLeft, rvmaRight, rvmaCenter };
using TRVListLevelOptions = std::uint8_t;
constexpr TRVListLevelOptions rvloContinuous = 1 << 0;
constexpr TRVListLevelOptions rvloLevelReset = 1 << 1;
constexpr TRVListLevelOptions rvloLegalStyleNumbering = 1 << 2;

using TRVStyleTemplateId = std::int32_t;
using TRVStyleTemplateName = std::string;
using TCursor = std::int16_t;
constexpr TCursor crJump = 101;
constexpr TCursor crRVFlipArrow = 106;

enum TRVSelectionMode { rvsmChar, rvsmWord, rvsmParagraph };
enum TRVSelectionStyle { rvssItems, rvssLines };
enum TRVFieldHighlightType { rvfhNever, rvfhCurrent, rvfhAlways };
// Of int, so that any number a file gives is a value: a sequence of another type numbers as empty.
enum TRVSeqType : int { rvseqDecimal, rvseqLowerAlpha, rvseqUpperAlpha, rvseqLowerRoman, rvseqUpperRoman };
enum TRVPageBreakType { rvpbSoftPageBreak, rvpbPageBreak };

using TRVTextDrawStates = std::uint8_t;
constexpr TRVTextDrawStates rvtsSelected = 1 << 0;
constexpr TRVTextDrawStates rvtsHover = 1 << 1;
constexpr TRVTextDrawStates rvtsItemStart = 1 << 2;
constexpr TRVTextDrawStates rvtsItemEnd = 1 << 3;
constexpr TRVTextDrawStates rvtsDrawItemStart = 1 << 4;
constexpr TRVTextDrawStates rvtsDrawItemEnd = 1 << 5;
constexpr TRVTextDrawStates rvtsControlFocused = 1 << 6;
constexpr TRVTextDrawStates rvtsSpecialCharacters = 1 << 7;

using TRVCSSOptions = std::uint8_t;
constexpr TRVCSSOptions cssBaseStyleDiff = 1 << 0;
constexpr TRVCSSOptions cssOmitLeftAlign = 1 << 1;
constexpr TRVCSSOptions cssNoDefaultRules = 1 << 2;
constexpr TRVCSSOptions cssUTF8 = 1 << 3;
constexpr TRVCSSOptions cssSkipTextStyle0 = 1 << 4;

// Merge modes of TCustomRVInfos::MergeWith.
enum TRVStyleMergeMode { rvs_merge_SmartMerge, rvs_merge_Map, rvs_merge_Append };

// Library switches: compare style names in comparisons (off); styles added by merging or by the
// list-style searches are not Standard (on).
extern bool RVCompareStyleNames;
extern bool RVResetStandardFlag;

// The source of the random list and template identifiers; tests seed it for reproducible output.
void RVSeedRandom(std::uint32_t seed);
// A random number from 0 to range - 1.
std::int32_t RVRandom(std::int32_t range);
// Replaces the source (given the range, it answers a number from 0 to range - 1); an empty
// function restores the seeded generator.
void RVSetRandomSource(std::function<std::int32_t(std::int32_t)> source);

// ---------------------------------------------------------------------------------------------
// Settings store

// A key/value store in sections, as an INI file keeps them; the styles write themselves into it.
class TRVSettings {
public:
    virtual ~TRVSettings() = default;
    virtual std::string ReadString(const std::string& section, const std::string& key, const std::string& def) = 0;
    virtual void WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;
    virtual int ReadInteger(const std::string& section, const std::string& key, int def) = 0;
    virtual void WriteInteger(const std::string& section, const std::string& key, int value) = 0;
};

// A settings store in memory.
class TRVMemorySettings : public TRVSettings {
public:
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) override;
    void WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    int ReadInteger(const std::string& section, const std::string& key, int def) override;
    void WriteInteger(const std::string& section, const std::string& key, int value) override;
    // The values of a section by key.
    std::map<std::string, std::string>& Section(const std::string& section) { return m_sections[section]; }

private:
    std::map<std::string, std::map<std::string, std::string>> m_sections;
};

// The key of a property: keyFormat with name put in for its %s.
std::string RVSettingsKey(const std::string& keyFormat, const std::string& name);
// Texts in pieces of 500 characters under name_0, name_1 ...; an empty text writes nothing.
void RVWriteLongString(TRVSettings& settings, const std::string& section, const std::string& key,
    const std::string& value);
// The pieces joined up to the first missing or empty one.
std::string RVReadLongString(TRVSettings& settings, const std::string& section, const std::string& key);
// A font as "name,height,styles,pitch,colour,charset"; reading sets the fields present.
std::string RVFontToString(const qv::TFont& font);
void RVStringToFont(const std::string& text, qv::TFont& font);

// ---------------------------------------------------------------------------------------------
// Style entries and collections

// The base of every text, paragraph and list style: four common properties and the comparisons
// that the kinds implement. Owned by its collection (or by whoever made it outside one).
class TCustomRVInfo {
public:
    TCustomRVInfo() = default;
    virtual ~TCustomRVInfo() = default;
    TCustomRVInfo(const TCustomRVInfo&) = delete;
    TCustomRVInfo& operator=(const TCustomRVInfo&) = delete;

    // Copies the properties of a suitable source; raises qv::Exception "Cannot assign a %s to a
    // %s" for an unsuitable one.
    virtual void Assign(const TCustomRVInfo& source);
    virtual const char* ClassName() const { return "TCustomRVInfo"; }
    std::string GetDisplayName() const { return m_styleName; }

    virtual bool IsEqualTo(const TCustomRVInfo& value, bool ignoreReferences, bool ignoreID) const;
    // Equality while merging; mapping translates the incoming collection's indices.
    virtual bool IsEqualMapped(const TCustomRVInfo& value, const TRVIntegerList& mapping) const;
    virtual int SimilarityValue(const TCustomRVInfo& value) const;

    int BaseStyleNo() const { return m_baseStyleNo; }
    const std::string& StyleName() const { return m_styleName; }
    bool Standard() const { return m_standard; }
    TRVStyleTemplateId StyleTemplateId() const { return m_styleTemplateId; }
    virtual void SetBaseStyleNo(int value) { m_baseStyleNo = value; }
    virtual void SetStyleName(const std::string& value) { m_styleName = value; }
    virtual void SetStandard(bool value) { m_standard = value; }
    virtual void SetStyleTemplateId(TRVStyleTemplateId value) { m_styleTemplateId = value; }

    // The common keys: StyleName, BaseStyleNo and Standard.
    void SaveToSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat) const;
    void LoadFromSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat,
        const std::string& defaultName);

    // The collection holding this entry, or nullptr.
    TCustomRVInfos* Collection() const { return m_collection; }
    // Index in the collection; -1 outside one.
    int Index() const;

protected:
    // The base properties, bypassing the setters (copying a template's holder still copies them).
    void AssignBase(const TCustomRVInfo& source);
    [[noreturn]] void AssignError(const TCustomRVInfo& source) const;
    // Compares a reference of this (incoming) style, translated through mapping into the existing
    // numbering, with the existing style's reference. An existing style without a reference
    // matches anything; an incoming one not mapped yet cannot be told apart and counts as equal.
    static bool MappedReferenceEqual(int incoming, int existing, const TRVIntegerList& mapping);

    int m_baseStyleNo = -1;
    std::string m_styleName;
    bool m_standard = true;
    TRVStyleTemplateId m_styleTemplateId = -1;

private:
    friend class TCustomRVInfos;
    TCustomRVInfos* m_collection = nullptr;
};

// A collection of style entries of one kind, with the style sheet as owner.
class TCustomRVInfos {
public:
    using ItemFactory = std::function<std::unique_ptr<TCustomRVInfo>()>;

    TCustomRVInfos(ItemFactory factory, TRVStyle* owner);
    virtual ~TCustomRVInfos();
    TCustomRVInfos(const TCustomRVInfos&) = delete;
    TCustomRVInfos& operator=(const TCustomRVInfos&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    TRVStyle* Owner() const { return m_owner; }
    // The entry at index; raises EListError outside 0 .. Count-1.
    TCustomRVInfo& Entry(int index) const;
    // A new entry of the collection's item class with its defaults, appended.
    TCustomRVInfo& AddEntry();
    void Delete(int index);
    void Clear();
    int IndexOf(const TCustomRVInfo* item) const;
    // A new entry of the item class that belongs to no collection.
    std::unique_ptr<TCustomRVInfo> MakeItem() const { return m_factory(); }

    // Replaces the entries by copies of source's; nothing when source is this collection.
    virtual void Assign(const TCustomRVInfos& source);
    // The style names in order.
    void AssignTo(std::vector<std::string>& names) const;

    // Merges source's styles into this collection; mapping receives, for each style of source,
    // the index here that stands for it. textStyleMapping (may be null) translates the default
    // text styles of paragraph styles; onAddStyle (may be empty) is told of every style added.
    // Never changes the styles already in this collection.
    void MergeWith(const TCustomRVInfos& source, TRVStyleMergeMode mode, TRVIntegerList& mapping,
        const TRVIntegerList* textStyleMapping, const std::function<void(TCustomRVInfo&)>& onAddStyle = {});

protected:
    std::vector<std::unique_ptr<TCustomRVInfo>> m_items;

private:
    ItemFactory m_factory;
    TRVStyle* m_owner;
};

// ---------------------------------------------------------------------------------------------
// Text styles

// The properties of a text style, shared with the style templates.
class TCustomRVFontInfo : public TCustomRVInfo {
public:
    TCustomRVFontInfo();
    const char* ClassName() const override { return "TCustomRVFontInfo"; }

    int Charset = qv::DEFAULT_CHARSET;
    std::string FontName = "Arial";
    int Size = 10;
    qv::TFontStyles Style = 0;
    int VShift = 0;
    qv::TColor Color = qv::clWindowText;
    qv::TColor BackColor = qv::clNone;
    qv::TColor HoverBackColor = qv::clNone;
    qv::TColor HoverColor = qv::clNone;
    TRVHoverEffects HoverEffects = 0;
    TRVFontStyles StyleEx = 0;
    bool Jump = false;
    TCursor JumpCursor = crJump;
    int CharScale = 100;
    int CharSpacing = 0;
    TRVBiDiMode BiDiMode = rvbdUnspecified;
    TRVSubSuperScriptType SubSuperScriptType = rvsssNormal;
    TRVProtectOptions Protection = 0;
    TRVTextOptions Options = 0;
    TRVUnderlineType UnderlineType = rvutNormal;
    qv::TColor UnderlineColor = qv::clNone;
    qv::TColor HoverUnderlineColor = qv::clNone;

    void Assign(const TCustomRVInfo& source) override;
    // From a font: name, size, colour, style and charset.
    void AssignFont(const qv::TFont& font);
    // To a font: name, size, colour, style and charset.
    void AssignToFont(qv::TFont& font) const;
    // Copies exactly the properties in props (Unicode, NextStyleNo, BaseStyleNo and the custom
    // bit are not handled here).
    void AssignSelectedProperties(const TCustomRVFontInfo& source, TRVFontInfoProperties props);
    bool IsEqualTo(const TCustomRVInfo& value, bool ignoreReferences, bool ignoreID) const override;
    // The comparison property by property, skipping the properties in ignoreList.
    virtual bool IsEqualExcept(const TCustomRVFontInfo& value, TRVFontInfoProperties ignoreList) const;
    int SimilarityValue(const TCustomRVInfo& value) const override;

    // CSS declarations of the style; with a base only those that differ from it.
    void SaveCSS(TStream& stream, const TCustomRVFontInfo* base, bool multiline, bool utf8) const;
    // RTF character formatting; fontTable maps text style numbers to font-table indices.
    void SaveRTF(TStream& stream, int styleNo, double twipsPerPixel, const TRVIntegerList& fontTable,
        const TRVColorList& colorList) const;
    // The CSS text-decoration value and underline border (hover: the state under the mouse).
    std::string CSSTextDecoration(bool hover) const;
    std::string CSSUnderlineBorder(bool hover) const;

    // Rendering on a canvas.
    qv::TFont GetLogFont(const qv::Canvas& canvas, bool canUseCustomPPI) const;
    int GetScriptHeight(const qv::Canvas& canvas) const;
    // extraScriptHeight: a precomputed script height (null: computed).
    void Apply(qv::Canvas& canvas, TRVBiDiMode defBiDiMode, bool canUseCustomPPI, const int* extraScriptHeight,
        bool ignoreSubSuperScript) const;
    void ApplyBiDiMode(qv::Canvas& canvas, TRVBiDiMode defBiDiMode) const;
    void ApplyColor(qv::Canvas& canvas, const TRVStyle& rvStyle, TRVTextDrawStates drawState, bool printing,
        TRVColorMode colorMode) const;
    void Draw(const std::string& s, qv::Canvas& canvas, int styleNo, int spaceBefore, int left, int top, int width,
        int height, TRVStyle& rvStyle, TRVTextDrawStates drawState, bool printing, bool previewCorrection,
        TRVColorMode colorMode, TRVBiDiMode defBiDiMode, qv::Canvas* refCanvas) const;
    static void DrawUnderline(qv::Canvas& canvas, TRVUnderlineType underlineType, qv::TColor color, int left,
        int right, int y, int lineWidth);

    virtual void SaveToSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat) const;
    // defJump and defJumpCursor are taken when the "Jump" key is missing.
    virtual void LoadFromSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat,
        bool defJump, TCursor defJumpCursor);

    // The old stream property "SingleSymbols": true adds rvprStyleProtect and rvprDoNotAutoSwitch.
    void ReadSingleSymbols(bool value);

    // True when this style's text is stored as UTF-16 (only TFontInfo can say so).
    virtual bool IsUnicode() const { return false; }

protected:
    void AssignFontProperties(const TCustomRVFontInfo& source);
};

// A text style of the style sheet.
class TFontInfo : public TCustomRVFontInfo {
public:
    const char* ClassName() const override { return "TFontInfo"; }

    int NextStyleNo = -1;
    bool Unicode = false;
    TRVFontInfoProperties ModifiedProperties = 0;

    void Assign(const TCustomRVInfo& source) override;
    bool IsEqualTo(const TCustomRVInfo& value, bool ignoreReferences, bool ignoreID) const override;
    bool IsEqualMapped(const TCustomRVInfo& value, const TRVIntegerList& mapping) const override;
    bool IsEqualExcept(const TCustomRVFontInfo& value, TRVFontInfoProperties ignoreList) const override;
    bool IsUnicode() const override { return Unicode; }
    void SaveToSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat) const override;
    void LoadFromSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat,
        bool defJump, TCursor defJumpCursor) override;
};

// The text styles of a style sheet; a bad index gives the invalid style (white on red).
class TFontInfos : public TCustomRVInfos {
public:
    TFontInfos(ItemFactory factory, TRVStyle* owner);
    ~TFontInfos() override;

    // The style at index, or the invalid style for an index outside 0 .. Count-1.
    TFontInfo& Items(int index);
    TFontInfo& operator[](int index) { return Items(index); }
    const TFontInfo& operator[](int index) const { return const_cast<TFontInfos*>(this)->Items(index); }
    TFontInfo& Add();

    // The index of a style equal to style in the properties of mask: baseStyle first, then
    // every other index from 0; -1 when none.
    int FindSuchStyle(int baseStyle, const TFontInfo& style, TRVFontInfoProperties mask);
    // baseStyle when it has the charset and is not Unicode, else the first other such style equal
    // to it apart from charset and Unicode; -1 when none.
    int FindStyleWithCharset(int baseStyle, int charset);

    // A resolution used instead of the canvas's when allowed; 0 for none.
    int PixelsPerInch = 0;

private:
    std::unique_ptr<TFontInfo> m_invalidItem;
};

// ---------------------------------------------------------------------------------------------
// Borders, backgrounds and tab stops

// Four integers: offsets of a border or background from the text area, in screen pixels.
class TRVRect {
public:
    int Top = 0;
    int Left = 0;
    int Right = 0;
    int Bottom = 0;

    void Assign(const TRVRect& source) { *this = source; }
    void AssignValidProperties(const TRVRect& source, bool validLeft, bool validTop, bool validRight,
        bool validBottom);
    void SetAll(int value) { Top = Left = Right = Bottom = value; }
    void AssignToRect(qv::TRect& r) const { r = qv::TRect{Left, Top, Right, Bottom}; }
    void AssignToRectIfGreater(qv::TRect& r) const;
    void InflateRect(qv::TRect& r) const;
    void InflateRectScaled(qv::TRect& r, const TRVScreenAndDevice& sad) const;
    bool IsEqualTo(const TRVRect& value) const;
    bool IsEqualEx(const TRVRect& value, bool ignoreLeft, bool ignoreTop, bool ignoreRight, bool ignoreBottom) const;
    int SimilarityValue(const TRVRect& value, int weight) const;
    void SaveToSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat) const;
    void LoadFromSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat);
};

// Four flags: the visible sides of a border.
class TRVBooleanRect {
public:
    explicit TRVBooleanRect(bool value = true) { SetAll(value); }
    bool Top = true;
    bool Left = true;
    bool Right = true;
    bool Bottom = true;

    void Assign(const TRVBooleanRect& source) { *this = source; }
    void SetAll(bool value) { Top = Left = Right = Bottom = value; }
    void SetValues(bool left, bool top, bool right, bool bottom);
    void AssignValidProperties(const TRVBooleanRect& source, bool validLeft, bool validTop, bool validRight,
        bool validBottom);
    bool IsEqualTo(const TRVBooleanRect& value) const;
    bool IsEqualToValues(bool left, bool top, bool right, bool bottom) const;
    bool IsAll(bool value) const;
    bool IsEqualEx(const TRVBooleanRect& value, bool ignoreLeft, bool ignoreTop, bool ignoreRight,
        bool ignoreBottom) const;
    void SaveToSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat) const;
    void LoadFromSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat);
};

// The border of a paragraph; owns its visible sides and offsets.
class TRVBorder {
public:
    int Width = 1;
    int InternalWidth = 1;
    qv::TColor Color = qv::clWindowText;
    TRVBorderStyle Style = rvbNone;
    TRVBooleanRect VisibleBorders;
    TRVRect BorderOffsets;

    void Assign(const TRVBorder& source) { *this = source; }
    // On screen: nothing for rvbNone; otherwise grown by the offsets and drawn.
    void Draw(qv::TRect rect, qv::Canvas& canvas) const;
    // When printing: rect in device pixels; widths and offsets converted to device pixels.
    void DrawScaled(qv::TRect rect, qv::Canvas& canvas, const TRVScreenAndDevice& sad, TRVColorMode colorMode) const;
    // The thickness the border takes; 0 for rvbNone.
    int GetTotalWidth() const;
    bool IsEqualTo(const TRVBorder& value) const;
    bool IsEqualEx(const TRVBorder& value, TRVParaInfoProperties ignoreList) const;
    void AssignValidProperties(const TRVBorder& source, TRVParaInfoProperties props);
    int SimilarityValue(const TRVBorder& value) const;
    void SaveToSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat) const;
    void LoadFromSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat);

private:
    void DoDraw(qv::TRect rect, qv::Canvas& canvas, int lineWidth, int gap, int onePixel, TRVColorMode colorMode) const;
};

// The coloured background of a paragraph; owns its offsets.
class TRVBackgroundRect {
public:
    qv::TColor Color = qv::clNone;
    TRVRect BorderOffsets;

    void Assign(const TRVBackgroundRect& source) { *this = source; }
    void InflateRect(qv::TRect& r) const { BorderOffsets.InflateRect(r); }
    void InflateRectScaled(qv::TRect& r, const TRVScreenAndDevice& sad) const { BorderOffsets.InflateRectScaled(r, sad); }
    // Nothing for clNone or the black-and-white modes; fills rect extended by a pixel right and down.
    void Draw(const qv::TRect& rect, qv::Canvas& canvas, bool printing, TRVColorMode colorMode) const;
    bool IsEqualTo(const TRVBackgroundRect& value) const;
    bool IsEqualEx(const TRVBackgroundRect& value, TRVParaInfoProperties ignoreList) const;
    void AssignValidProperties(const TRVBackgroundRect& source, TRVParaInfoProperties props);
    int SimilarityValue(const TRVBackgroundRect& value) const;
    void SaveToSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat) const;
    void LoadFromSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat);
};

// A tab stop; in a collection, changing its position keeps the collection sorted.
class TRVTabInfo {
public:
    TRVTabAlign Align = rvtaLeft;
    std::string Leader;

    int Position() const { return m_position; }
    void SetPosition(int value);
    void Assign(const TRVTabInfo& source);
    // "left at 100", with " (" + the leader six times + ")" for a leader.
    std::string GetDisplayName() const;
    bool IsEqualTo(const TRVTabInfo& value) const;
    int SimilarityValue(const TRVTabInfo& value) const;
    int Index() const;
    TRVTabInfos* Collection() const { return m_collection; }
    void SaveToSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat) const;
    void LoadFromSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat);

private:
    friend class TRVTabInfos;
    int m_position = 0;
    TRVTabInfos* m_collection = nullptr;
};

// The tab stops of a paragraph style, in ascending position order.
class TRVTabInfos {
public:
    TRVTabInfos() = default;
    TRVTabInfos(const TRVTabInfos& other) { Assign(other); }
    TRVTabInfos& operator=(const TRVTabInfos& other)
    {
        Assign(other);
        return *this;
    }

    int Count() const { return static_cast<int>(m_items.size()); }
    TRVTabInfo& Items(int index) const;
    TRVTabInfo& operator[](int index) const { return Items(index); }
    // A new tab stop at the end (setting its position moves it to its place).
    TRVTabInfo& Add();
    void Delete(int index);
    void Clear() { m_items.clear(); }
    void Assign(const TRVTabInfos& source);
    void SortTabs();
    bool IsEqualTo(const TRVTabInfos& value) const;
    // The index of the tab stop at exactly position; -1 for none.
    int Find(int position) const;
    // Keeps only the tab stops that value has equally at the same position.
    void IntersectWith(const TRVTabInfos& value);
    void AddFrom(const TRVTabInfos& value);
    void DeleteList(const TRVIntegerList& positions);
    int SimilarityValue(const TRVTabInfos& value) const;
    int IndexOf(const TRVTabInfo* tab) const;
    void SaveToSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat) const;
    // Clears the collection first.
    void LoadFromSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat);

private:
    std::vector<std::unique_ptr<TRVTabInfo>> m_items;
};

// ---------------------------------------------------------------------------------------------
// Paragraph styles

// The properties of a paragraph style, shared with the style templates.
class TCustomRVParaInfo : public TCustomRVInfo {
public:
    TCustomRVParaInfo();
    const char* ClassName() const override { return "TCustomRVParaInfo"; }

    int FirstIndent = 0;
    int LeftIndent = 0;
    int RightIndent = 0;
    int SpaceBefore = 0;
    int SpaceAfter = 0;
    TRVAlignment Alignment = rvaLeft;
    TRVBorder Border;
    TRVBackgroundRect Background;
    int LineSpacing = 100;
    TRVLineSpacingType LineSpacingType = rvlsPercent;
    TRVParaOptions Options = 0;
    TRVBiDiMode BiDiMode = rvbdUnspecified;
    TRVTabInfos Tabs;

    void Assign(const TCustomRVInfo& source) override;
    bool ExtraLineSpacing() const;
    // Copies the properties in props (NextParaNo, DefStyleNo and the custom bit are not handled).
    void AssignSelectedProperties(const TCustomRVParaInfo& source, TRVParaInfoProperties props);
    bool IsEqualTo(const TCustomRVInfo& value, bool ignoreReferences, bool ignoreID) const override;
    virtual bool IsEqualExcept(const TCustomRVParaInfo& value, TRVParaInfoProperties ignoreList) const;
    int SimilarityValue(const TCustomRVInfo& value) const override;
    void SaveCSS(TStream& stream, const TCustomRVParaInfo* base, bool multiline, bool omitLeftAlign,
        bool ignoreLeftIndents) const;
    virtual void SaveToSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat) const;
    virtual void LoadFromSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat);

protected:
    void AssignParaProperties(const TCustomRVParaInfo& source);
};

// A paragraph style of the style sheet.
class TParaInfo : public TCustomRVParaInfo {
public:
    const char* ClassName() const override { return "TParaInfo"; }

    int NextParaNo = -1;
    int DefStyleNo = -1;
    // The properties changed by the user after a style template was applied (the whole set).
    TRVParaInfoProperties ModifiedProperties = 0;
    TRVParaInfoProperties1 ModifiedProperties1() const { return RVParaProperties1(ModifiedProperties); }
    TRVParaInfoProperties2 ModifiedProperties2() const { return RVParaProperties2(ModifiedProperties); }

    void Assign(const TCustomRVInfo& source) override;
    bool IsEqualTo(const TCustomRVInfo& value, bool ignoreReferences, bool ignoreID) const override;
    bool IsEqualMapped(const TCustomRVInfo& value, const TRVIntegerList& mapping) const override;
    bool IsEqualExcept(const TCustomRVParaInfo& value, TRVParaInfoProperties ignoreList) const override;
    void SaveToSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat) const override;
    void LoadFromSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat) override;
};

// The paragraph styles of a style sheet; a bad index gives the invalid style (red frame).
class TParaInfos : public TCustomRVInfos {
public:
    TParaInfos(ItemFactory factory, TRVStyle* owner);
    ~TParaInfos() override;

    TParaInfo& Items(int index);
    TParaInfo& operator[](int index) { return Items(index); }
    const TParaInfo& operator[](int index) const { return const_cast<TParaInfos*>(this)->Items(index); }
    TParaInfo& Add();
    int FindSuchStyle(int baseStyle, const TParaInfo& style, TRVParaInfoProperties mask);

private:
    std::unique_ptr<TParaInfo> m_invalidItem;
};

// ---------------------------------------------------------------------------------------------
// List styles

// The font of list markers: Arial 8 points.
class TRVMarkerFont : public qv::TFont {
public:
    TRVMarkerFont();
};

// Equal height, style, colour and charset and the same name without regard to case.
bool MarkerFontsEqual(const qv::TFont& a, const qv::TFont& b);
// Size 8, clWindowText, charset 1, no style, Arial.
bool IsDefaultMarkerFont(const qv::TFont& font);

// One level of a list style.
class TRVListLevel {
public:
    TRVListLevel();
    TRVListLevel(const TRVListLevel& other);
    ~TRVListLevel();
    TRVListLevel& operator=(const TRVListLevel& other)
    {
        Assign(other);
        return *this;
    }

    TRVListType ListType = rvlstBullet;
    TRVImageListRef ImageList; // cleared when the list is destroyed
    int ImageIndex = 0;
    std::string FormatString = std::string(1, char(183));
    std::u16string FormatStringW;
    int LeftIndent = 0;
    int FirstIndent = 10;
    int MarkerIndent = 0;
    TRVMarkerAlignment MarkerAlignment = rvmaLeft;
    TRVListLevelOptions Options = rvloContinuous | rvloLevelReset;
    int StartFrom = 1;

    void Assign(const TRVListLevel& source);
    // The marker font, made (Arial 8) on first request.
    TRVMarkerFont& Font();
    const TRVMarkerFont* FontOrNull() const { return m_font.get(); }
    // nullptr frees the font; otherwise the level's font copies it.
    void SetFont(const qv::TFont* font);

    bool UsesFont() const;
    bool HasNumbering() const;
    bool HasTextNumbering() const;
    // The marker picture of rvlstPicture; nullptr when there is none.
    const TRVGraphic* Picture() const { return m_picture.get(); }
    // nullptr or an empty picture frees the level's picture; otherwise the level keeps a copy,
    // made transparent (a bitmap's transparent colour is its bottom-left pixel).
    void SetPicture(const TRVGraphic* picture);
    bool HasPicture() const { return m_picture != nullptr; }
    // The document that resolves image-list tags: the one set on the list style collection
    // holding this level's list style while list styles are read; nullptr when none is reachable.
    TCustomRVData* GetRVData() const;
    std::string GetDisplayName() const;
    bool IsEqualTo(const TRVListLevel& value) const;
    int SimilarityValue(const TRVListLevel& value) const;
    std::string GetIndentCSS() const;
    // previousLeftIndent: the LeftIndent of the level before (0 for the first).
    void HTMLOpenTag(TStream& stream, bool useCSS, int previousLeftIndent) const;
    void HTMLCloseTag(TStream& stream) const;
    void SaveToSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat) const;
    void LoadFromSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat);

    // The extra stream properties: "FormatStringCode" (hexadecimal bytes; nothing for the default
    // middle dot) and "FormatStringWCode" (four hexadecimal digits per unit; nothing when empty).
    std::optional<std::string> FormatStringCode() const;
    void ReadFormatStringCode(std::string_view hex);
    std::optional<std::string> FormatStringWCode() const;
    void ReadFormatStringWCode(std::string_view hex);
    // "ILTag": written only while a document is reachable and the level has an image list, as
    // the list's Tag; read back through the document's image-list request (no document, or a tag
    // it does not know: no image list).
    std::optional<int> ILTag() const;
    void ReadILTag(int tag);
    // The stream form of the "Picture" property: the picture's class name (one byte of length,
    // then the name), then its bytes (a 32-bit little-endian count, then the bytes). Nothing
    // without a picture or when the picture cannot write itself.
    std::optional<std::string> PictureData() const;
    // Reads that form. An unregistered class, damaged picture bytes or truncated or overlong data
    // leave the level without a picture and return false.
    bool ReadPictureData(std::string_view data);

private:
    friend class TRVListLevelCollection;
    std::unique_ptr<TRVMarkerFont> m_font;
    std::unique_ptr<TRVGraphic> m_picture;
    TRVListLevelCollection* m_collection = nullptr; // not owned; not copied by Assign
};

// The levels of a list style.
class TRVListLevelCollection {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    TRVListLevel& Items(int index) const;
    TRVListLevel& operator[](int index) const { return Items(index); }
    TRVListLevel& Add();
    void Delete(int index);
    void Clear() { m_items.clear(); }
    void Assign(const TRVListLevelCollection& source);
    bool IsEqualTo(const TRVListLevelCollection& value) const;
    // The HTML open tag of level index, with the indent of the level before it.
    void HTMLOpenTag(int index, TStream& stream, bool useCSS) const;
    // The list style holding these levels; nullptr for a free collection.
    TRVListInfo* Owner() const { return m_owner; }
    void SetOwner(TRVListInfo* owner) { m_owner = owner; }

private:
    std::vector<std::unique_ptr<TRVListLevel>> m_items;
    TRVListInfo* m_owner = nullptr;
};

// A list style.
class TRVListInfo : public TCustomRVInfo {
public:
    TRVListInfo();
    const char* ClassName() const override { return "TRVListInfo"; }

    TRVListLevelCollection Levels;
    bool OneLevelPreview = false;

    void Assign(const TCustomRVInfo& source) override;
    // The identifier, a random number from 1 to 2^31 - 2 made on first request.
    std::int32_t GetLstID();
    std::int32_t LstIDValue() const { return m_lstID; }
    void SetLstID(std::int32_t value) { m_lstID = value; }
    bool IsEqualTo(const TCustomRVInfo& value, bool ignoreReferences, bool ignoreID) const override;
    bool IsEqualMapped(const TCustomRVInfo& value, const TRVIntegerList& mapping) const override;
    int SimilarityValue(const TCustomRVInfo& value) const override;
    bool HasNumbering() const;
    bool AllNumbered() const;
    bool HasTextNumbering() const;
    void SaveToSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat) const;
    void LoadFromSettings(TRVSettings& settings, const std::string& section, const std::string& keyFormat);

private:
    std::int32_t EnsuredLstID() const;
    mutable std::int32_t m_lstID = 0;
};

// The list styles of a style sheet.
class TRVListInfos : public TCustomRVInfos {
public:
    TRVListInfos(ItemFactory factory, TRVStyle* owner);

    TRVListInfo& Items(int index) const;
    TRVListInfo& operator[](int index) const { return Items(index); }
    TRVListInfo& Add();
    // Writing an entry copies into it.
    void SetItem(int index, const TRVListInfo& value) { Items(index).Assign(value); }
    // The first style equal to style (identifiers ignored), else a copy added when asked; -1.
    int FindSuchStyle(const TRVListInfo& style, bool addIfNotFound);
    int FindStyleWithLevels(const TRVListLevelCollection& levels, const std::string& styleName, bool addIfNotFound);
    void RemoveImageList(const TCustomImageList* imageList);

    // The document that resolves image-list tags while list styles are read; not owned.
    TCustomRVData* RVData = nullptr;
    // Set while a whole collection is replaced, so that copies keep their identifiers.
    bool AllowAssignListID = false;
};

// ---------------------------------------------------------------------------------------------
// Style templates

// The text properties of a style template; the entry properties are not valid here.
class TRVSTFontInfo : public TCustomRVFontInfo {
public:
    const char* ClassName() const override { return "TRVSTFontInfo"; }
    void SetBaseStyleNo(int) override;
    void SetStyleName(const std::string&) override;
    void SetStandard(bool) override;
    void SetStyleTemplateId(TRVStyleTemplateId) override;
};

class TRVSTParaInfo : public TCustomRVParaInfo {
public:
    const char* ClassName() const override { return "TRVSTParaInfo"; }
    void SetBaseStyleNo(int) override;
    void SetStyleName(const std::string&) override;
    void SetStandard(bool) override;
    void SetStyleTemplateId(TRVStyleTemplateId) override;
};

class TRVSTListInfo : public TRVListInfo {
public:
    const char* ClassName() const override { return "TRVSTListInfo"; }
    void SetBaseStyleNo(int) override;
    void SetStyleName(const std::string&) override;
    void SetStandard(bool) override;
    void SetStyleTemplateId(TRVStyleTemplateId) override;
};

// A named set of text and paragraph properties that can inherit from a parent template.
// Owns its three property holders; Parent and Children are links within the collection.
class TRVStyleTemplate {
public:
    explicit TRVStyleTemplate(TRVStyleTemplateCollection* collection);
    ~TRVStyleTemplate();
    TRVStyleTemplate(const TRVStyleTemplate&) = delete;
    TRVStyleTemplate& operator=(const TRVStyleTemplate&) = delete;

    TRVSTFontInfo TextStyle;
    TRVSTParaInfo ParaStyle;
    TRVSTListInfo ListStyle;
    TRVFontInfoProperties ValidTextProperties = 0;
    TRVParaInfoProperties ValidParaProperties = 0;

    void Assign(const TRVStyleTemplate& source);
    std::string GetDisplayName() const { return m_name; }
    const std::string& Name() const { return m_name; }
    void SetName(const std::string& value);
    // The identifier, drawn from 1 to 2^31 - 2 on first request, unique in the collection.
    TRVStyleTemplateId GetId();
    TRVStyleTemplateId IdValue() const { return m_id; }
    // Stores an identifier as read from a stream.
    void SetIdDirect(TRVStyleTemplateId value) { m_id = value; }
    TRVStyleTemplateId ParentId() const { return m_parentId; }
    // Links the parent; raises EZozaRizaError "Circular references are not allowed" (leaving no
    // parent) when the template would become its own ancestor.
    void SetParentId(TRVStyleTemplateId value);
    TRVStyleTemplate* Parent() const { return m_parent; }
    const std::vector<TRVStyleTemplate*>& Children() const { return m_children; }
    TRVStyleTemplateCollection* Collection() const { return m_collection; }
    TRVParaInfoProperties1 ValidParaProperties1() const { return RVParaProperties1(ValidParaProperties); }
    TRVParaInfoProperties2 ValidParaProperties2() const { return RVParaProperties2(ValidParaProperties); }

    void ApplyToTextStyle(TCustomRVFontInfo& textStyle, const TCustomRVParaInfo* paraStyle, bool reset);
    void ApplyToParaStyle(TCustomRVParaInfo& paraStyle, bool reset);

private:
    friend class TRVStyleTemplateCollection;
    bool IsLinked() const;
    void RemoveChild(TRVStyleTemplate* child);
    TRVFontInfoProperties TextChain(TCustomRVFontInfo& textStyle, TRVFontInfoProperties allowed);
    TRVParaInfoProperties ParaChain(TCustomRVParaInfo& paraStyle, TRVParaInfoProperties allowed);

    std::string m_name;
    TRVStyleTemplateId m_id = 0;
    TRVStyleTemplateId m_parentId = -1;
    TRVStyleTemplate* m_parent = nullptr;
    std::vector<TRVStyleTemplate*> m_children;
    TRVStyleTemplateCollection* m_collection;
};

// The style templates of a style sheet.
class TRVStyleTemplateCollection {
public:
    explicit TRVStyleTemplateCollection(TRVStyle* owner);
    ~TRVStyleTemplateCollection();
    TRVStyleTemplateCollection(const TRVStyleTemplateCollection&) = delete;
    TRVStyleTemplateCollection& operator=(const TRVStyleTemplateCollection&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    TRVStyleTemplate& Items(int index) const;
    TRVStyleTemplate& operator[](int index) const { return Items(index); }
    TRVStyleTemplate& Add();
    void Delete(int index);
    void Clear();
    int IndexOf(const TRVStyleTemplate* item) const;
    TRVStyle* Owner() const { return m_owner; }

    void Assign(const TRVStyleTemplateCollection& source) { AssignStyleTemplates(source, false); }
    void AssignStyleTemplates(const TRVStyleTemplateCollection& source, bool copyIds);
    // The index of the template with that identifier; -1 when none.
    int FindById(TRVStyleTemplateId id);
    void ApplyDefaultToTextStyle(TCustomRVFontInfo& textStyle, const TCustomRVParaInfo* paraStyle);
    void ApplyDefaultToParaStyle(TCustomRVParaInfo& paraStyle);
    // Links every template to its parent after loading.
    void UpdateParents();

    TRVStyleTemplate* NormalStyleTemplate() const { return m_normalStyleTemplate; }
    std::string DefStyleName = "Style %d";

private:
    friend class TRVStyleTemplate;
    std::string MakeDefaultName(const TRVStyleTemplate* item);

    std::vector<std::unique_ptr<TRVStyleTemplate>> m_items;
    int m_nameCounter = 0;
    TRVStyleTemplate* m_normalStyleTemplate = nullptr;
    TRVStyle* m_owner;
};

// ---------------------------------------------------------------------------------------------
// The style sheet

// The style sheet component: owns the text, paragraph and list styles and the templates,
// holds the colours and defaults of the controls, draws text and marks through replaceable
// services, finds tab positions and writes CSS. Does not know the documents that use it.
class TRVStyle {
public:
    TRVStyle();
    virtual ~TRVStyle();
    TRVStyle(const TRVStyle&) = delete;
    TRVStyle& operator=(const TRVStyle&) = delete;

    TFontInfos& TextStyles() { return *m_textStyles; }
    const TFontInfos& TextStyles() const { return *m_textStyles; }
    TParaInfos& ParaStyles() { return *m_paraStyles; }
    const TParaInfos& ParaStyles() const { return *m_paraStyles; }
    TRVListInfos& ListStyles() { return *m_listStyles; }
    const TRVListInfos& ListStyles() const { return *m_listStyles; }
    TRVStyleTemplateCollection& StyleTemplates() { return *m_styleTemplates; }
    const TRVStyleTemplateCollection& StyleTemplates() const { return *m_styleTemplates; }
    // Assigning copies; the style sheet's own collection does nothing.
    void SetTextStyles(const TFontInfos& value) { m_textStyles->Assign(value); }
    void SetParaStyles(const TParaInfos& value) { m_paraStyles->Assign(value); }
    void SetListStyles(const TRVListInfos& value) { m_listStyles->Assign(value); }
    void SetStyleTemplates(const TRVStyleTemplateCollection& value) { m_styleTemplates->Assign(value); }

    virtual std::unique_ptr<TFontInfo> GetTextStyleClass() const { return std::make_unique<TFontInfo>(); }
    virtual std::unique_ptr<TParaInfo> GetParaStyleClass() const { return std::make_unique<TParaInfo>(); }
    virtual std::unique_ptr<TRVListInfo> GetListStyleClass() const { return std::make_unique<TRVListInfo>(); }

    int SpacesInTab = 0;
    int DefTabWidth = 48;
    TCursor JumpCursor = crJump;
    TCursor LineSelectCursor = crRVFlipArrow;
    bool FullRedraw = false;
    bool UseSound = true;
    qv::TColor Color = qv::clWindow;
    qv::TColor HoverColor = qv::clNone;
    qv::TColor CurrentItemColor = qv::clNone;
    qv::TColor SelColor = qv::clHighlight;
    qv::TColor SelTextColor = qv::clHighlightText;
    qv::TColor InactiveSelColor = qv::clHighlight;
    qv::TColor InactiveSelTextColor = qv::clHighlightText;
    qv::TColor CheckpointColor = qv::clGreen;
    qv::TColor CheckpointEvColor = qv::clLime;
    qv::TColor PageBreakColor = qv::clBtnShadow;
    qv::TColor SoftPageBreakColor = qv::clBtnFace;
    qv::TColor LiveSpellingColor = qv::clRed;
    TRVSelectionMode SelectionMode = rvsmWord;
    TRVSelectionStyle SelectionStyle = rvssItems;
    qv::TColor FieldHighlightColor = qv::clBtnFace;
    TRVFieldHighlightType FieldHighlightType = rvfhCurrent;
    TRVSeqType FootnoteNumbering = rvseqDecimal;
    TRVSeqType EndnoteNumbering = rvseqLowerRoman;
    bool FootnotePageReset = true;
    int DefUnicodeStyle = -1;
    TRVCodePage DefCodePage = 0;

    // Replaceable services: each handler may clear doDefault to skip the default work.
    std::function<void(TRVStyle& sender, qv::Canvas& canvas, int styleNo, bool& doDefault)> OnApplyStyle;
    std::function<void(TRVStyle& sender, qv::Canvas& canvas, int styleNo, TRVTextDrawStates drawState,
        bool& doDefault)>
        OnApplyStyleColor;
    std::function<void(TRVStyle& sender, const std::string& s, qv::Canvas& canvas, int styleNo, int spaceBefore,
        int left, int top, int width, int height, TRVTextDrawStates drawState, bool& doDefault)>
        OnDrawStyleText;
    std::function<void(TRVStyle& sender, int styleNo, bool& sensitive)> OnStyleHoverSensitive;
    std::function<void(TRVStyle& sender, qv::Canvas& canvas, int styleNo, int left, int top, int width, int height,
        TRVTextDrawStates drawState, bool& doDefault)>
        OnDrawTextBack;
    std::function<void(TRVStyle& sender, qv::Canvas& canvas, int x, int y, int itemNo, int xShift, bool raiseEvent,
        void* control, bool& doDefault)>
        OnDrawCheckpoint;
    std::function<void(TRVStyle& sender, qv::Canvas& canvas, int y, int xShift, TRVPageBreakType pageBreakType,
        void* control, bool& doDefault)>
        OnDrawPageBreak;
    std::function<void(TRVStyle& sender, qv::Canvas& canvas, int paraNo, const qv::TRect& rect, bool& doDefault)>
        OnDrawParaBack;

    // The document and item being drawn when a drawing event is raised; not cleared afterwards.
    TCustomRVData* DrawRVData = nullptr;
    int DrawItemIndex = 0;
    int DrawOffsetInItem = 0;

    void ResetTextStyles();
    void ResetParaStyles();

    void ApplyStyle(qv::Canvas& canvas, int styleNo, TRVBiDiMode defBiDiMode, bool canUseCustomPPI,
        const int* extraScriptHeight, bool ignoreSubSuperScript);
    void ApplyStyleColor(qv::Canvas& canvas, int styleNo, TRVTextDrawStates drawState, bool printing,
        TRVColorMode colorMode);
    // s: the item's text in stored form.
    void DrawStyleText(const std::string& s, qv::Canvas& canvas, int itemNo, int offsetInItem, int styleNo,
        TCustomRVData* rvData, int spaceBefore, int left, int top, int width, int height, int textWidth,
        TRVTextDrawStates drawState, bool printing, bool previewCorrection, TRVColorMode colorMode,
        TRVBiDiMode defBiDiMode, qv::Canvas* refCanvas);
    void DrawTextBack(qv::Canvas& canvas, int itemNo, int styleNo, TCustomRVData* rvData, int left, int top,
        int width, int height, TRVTextDrawStates drawState);
    bool StyleHoverSensitive(int styleNo);
    qv::TColor GetHoverColor(qv::TColor color) const { return color == qv::clNone ? HoverColor : color; }
    qv::TColor GetHoverColorByStyle(int styleNo);

    void DrawCheckpoint(qv::Canvas& canvas, int x, int y, int areaLeft, int areaWidth, TCustomRVData* rvData,
        int itemNo, int xShift, bool raiseEvent, void* control);
    // areaWidth: the visible width of the document (the client width of its control).
    void DrawPageBreak(qv::Canvas& canvas, int y, int xShift, TRVPageBreakType pageBreakType, void* control,
        TCustomRVData* rvData, int itemNo, int areaWidth);
    void DrawParaBack(qv::Canvas& canvas, int paraNo, const qv::TRect& rect, bool printing, TRVColorMode colorMode);

    // Where a tab that starts at x (device pixels) ends; indents in device pixels.
    void GetNextTab(int paraNo, int x, const TRVScreenAndDevice& sad, int& position, std::string& leader,
        TRVTabAlign& align, TRVBiDiMode defBiDiMode, int leftIndent, int rightIndent);

    void SaveCSSToStream(TStream& stream, TRVCSSOptions options);

    // While loading, templates only record their parent identifiers; Loaded links them.
    bool IsLoading() const { return m_loading; }
    void BeginLoading() { m_loading = true; }
    void Loaded();
    // An image list is going away: list levels that refer to it lose it.
    void NotifyImageListRemoved(const TCustomImageList* imageList);

    // The picture drawn in place of one that cannot be read or drawn, made on first request (a
    // 32 x 32 bitmap). Setting nullptr frees it (the next request makes it again); setting the
    // style sheet's own picture does nothing; any other picture is copied.
    const TRVGraphic& GetInvalidPicture();
    void SetInvalidPicture(const TRVGraphic* picture);

    // A control that uses the style sheet is told when it is destroyed, so that it forgets it.
    // One entry per client (registering again replaces the call); a client that goes first
    // removes its entry (removing an unknown client does nothing).
    void FreeNotification(const void* client, std::function<void()> freed);
    void RemoveFreeNotification(const void* client);

private:
    TRVFreeNotifier m_freeNotifier;
    std::unique_ptr<TRVGraphic> m_invalidPicture;
    std::unique_ptr<TFontInfos> m_textStyles;
    std::unique_ptr<TParaInfos> m_paraStyles;
    std::unique_ptr<TRVListInfos> m_listStyles;
    std::unique_ptr<TRVStyleTemplateCollection> m_styleTemplates;
    bool m_loading = false;
};

// The registered class under which component streaming writes and reads a collection of text,
// paragraph or list styles (registering the style classes on first call); nullptr for another
// kind of collection.
const qv::ClassInfo* RVStyleCollectionClass(const TCustomRVInfos& collection);

// Stream writers of CSS and HTML code.
void CSSWrite(TStream& stream, std::string_view s);
void CSSWriteLine(TStream& stream, std::string_view s);
void CSSWriteMaybeLine(TStream& stream, std::string_view s, bool lineBreak);
