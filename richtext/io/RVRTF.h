// The RTF reader: the keyword table, the tokeniser with its group stack, the formatting records of
// each group, the document-wide tables (fonts, colours, style sheet, lists) and the events through
// which a builder receives text, pictures, fields, notes and table boundaries.
#pragma once

#include "platform/Graphics.h"
#include "richtext/core/Forward.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TRVGraphic;
class TRVBytesStream;

// Result codes of every read and of every step inside it.
constexpr int rtf_ec_OK = 0;
constexpr int rtf_ec_StackUnderflow = 1;  // a closing brace without an open group
constexpr int rtf_ec_StackOverflow = 2;   // a group could not be opened (nested too deep)
constexpr int rtf_ec_UnmatchedBrace = 3;  // input ended with groups still open
constexpr int rtf_ec_InvalidHex = 4;      // a non-hexadecimal character after \'
constexpr int rtf_ec_BadTable = 5;        // unknown keyword kind, special keyword or reset code
constexpr int rtf_ec_Assertion = 6;       // invalid parser state; a document without import settings
constexpr int rtf_ec_EndOfFile = 7;       // input ended right after a backslash
constexpr int rtf_ec_FileOpenError = 8;
constexpr int rtf_ec_Exception = 9;
constexpr int rtf_ec_InvalidPicture = 10; // a picture inside a picture, or bad object data
constexpr int rtf_ec_Aborted = 11;        // an event handler raised an exception

// How deep groups may nest; a deeper "{" ends the read with rtf_ec_StackOverflow.
constexpr int RTFMaxGroupDepth = 1000;
// The most entries a font, colour, style-sheet, list or list-override table takes; further
// entries are skipped (real documents have a few hundred at most).
constexpr int RTFMaxTableEntries = 4096;

enum TRVRTFPosition { rtf_ts_ContinuePara, rtf_ts_NewLine, rtf_ts_NewPara };
enum TRVRTFProgressStage { rvprtfprStarting, rvprtfprRunning, rvprtfprEnding };
enum TRVRTFNoteEventType { rtf_ne_Character, rtf_ne_Start, rtf_ne_EndNote, rtf_ne_End };
enum TRVRTFHeaderFooterType { rtf_hf_MainText, rtf_hf_Header, rtf_hf_Footer };
enum TRVRTFTableEventKind { rvf_tbl_TableStart, rvf_tbl_TableEnd, rvf_tbl_TableForcedEnd, rvf_tbl_RowEnd, rvf_tbl_CellEnd };
enum TRVRTFHighlightConvert { rtf_hl_Ignore, rtf_hl_FixedColors, rtf_hl_ColorTable };
enum TRVRTFSeqType { rtf_seqDecimal, rtf_seqLowerAlpha, rtf_seqUpperAlpha, rtf_seqLowerRoman, rtf_seqUpperRoman };

// ---------------------------------------------------------------------------------------------
// The keyword table

enum TRVRTFKeywordKind : std::uint8_t { rtf_kwd_Char, rtf_kwd_WideChar, rtf_kwd_Dest, rtf_kwd_Prop, rtf_kwd_Spec };
enum TRVRTFAffect : std::uint8_t { rtf_af_None, rtf_af_CharProp, rtf_af_ParaProp };

struct TRVRTFsymbol {
    const char* Keyword;
    std::int32_t DefParam;
    bool UseDefParam;
    TRVRTFKeywordKind Kind;
    std::int32_t Code;
    TRVRTFAffect Affect;
};

// The 381 keywords, sorted by byte order once per process; the index of a keyword (case-sensitive)
// or -1 when it is not in the table.
int RTFKeywordCount();
const TRVRTFsymbol& RTFKeyword(int index);
int FindRTFKeyword(std::string_view keyword);

// ---------------------------------------------------------------------------------------------
// Field instructions

// The instruction trimmed, without a leading backslash.
std::string RTFFieldInstruction(const std::string& code);
// The first argument after the field name: the first word after a blank that does not begin with a
// backslash, up to the next blank, or a quoted text without its quotes; doubled backslashes become
// single. With beforeSwitches an argument must come before any switch. `end` receives the index
// after the argument; empty when there is none.
std::string RTFFieldArgument(const std::string& text, size_t& end, bool beforeSwitches);
// A relative name joined to the base path with "/" (none added after a trailing separator); a
// name with ":" or a leading "/" or "\\" is absolute and returned as it is.
std::string RTFJoinBasePath(const std::string& basePath, std::string name);

// ---------------------------------------------------------------------------------------------
// Formatting records of a group

constexpr int RTFNoTabPosition = -1000;

struct TRVRTFCharProperties {
    bool Hidden = false;
    int Size = 12;
    qv::TColor Color = qv::clWindowText;
    qv::TColor BackColor = qv::clNone;
    qv::TColor UnderlineColor = qv::clNone;
    // Index into the font table; -1 for the default font (\deff), looked up when text is output
    // so that text before the font table and after \plain takes the font the table names.
    int FontIndex = -1;
    qv::TFontStyles FontStyles = 0;
    std::uint8_t StyleEx = 0; // bit 0: all capitals
    int HScale = 100;
    int SScriptType = 0; // 0 normal, 1 subscript, 2 superscript
    int VShiftPt = 0;    // half-points, positive up
    int CharSpacingTw = 0;
    int Language = 0;
    std::string FontNameOverride;
    std::uint8_t UnderlineType = 0;
    // The run's direction: \rtlch (true) or \ltrch (false), whichever came last.
    bool RightToLeft = false;
    // The associated formatting of complex-script text (\ab, \ai, \afs): bold and italic in
    // AssocFontStyles where AssocGiven has their bits, the size where AssocSizeGiven.
    qv::TFontStyles AssocFontStyles = 0;
    qv::TFontStyles AssocGiven = 0;
    int AssocSize = 12;
    bool AssocSizeGiven = false;

    void Reset(int defLanguage);
    // The font styles and size of complex-script text: the associated ones where the file gives
    // them, else the run's own.
    qv::TFontStyles ComplexFontStyles() const { return (FontStyles & ~AssocGiven) | (AssocFontStyles & AssocGiven); }
    int ComplexSize() const { return AssocSizeGiven ? AssocSize : Size; }
    // Whether complex-script text of the run looks other than the rest of it.
    bool ComplexDiffers() const { return ComplexFontStyles() != FontStyles || ComplexSize() != Size; }
};

struct TRVRTFBorderSide {
    std::uint8_t BorderType = 0;
    int Width = 0;
    qv::TColor Color = qv::clNone;
    int Space = 0;
};

// Four sides (left, top, right, bottom), each made on first use.
struct TRVRTFParaBorder {
    std::array<std::optional<TRVRTFBorderSide>, 4> Sides;
    TRVRTFBorderSide& GetSide(int side);
    void Reset();
    // True when some side has a style.
    bool HasStyle() const;
    std::uint8_t StyleOf(int side) const { return Sides[side] ? Sides[side]->BorderType : 0; }
};

struct TRVRTFTab {
    int Position = 0;
    std::uint8_t Kind = 0;   // 0 left, 1 right, 2 centre, 3 decimal
    std::uint8_t Leader = 0; // 0 none, 1 dots, 2 middle dots, 3 hyphens, 4 underline, 5 equal signs
    bool IsListTab = false;
};

// Marker properties shared by \pn records and list levels.
struct TRVRTFCustomMarkerProperties {
    // 0 none, 1 decimal, 2 lower letters, 3 upper letters, 4 lower roman, 5 upper roman, 6 bullet,
    // 7 no number (a list level that shows its level text only)
    int NumberType = 0;
    int FontIndex = -1;
    int Indent = 0;
    int Spacing = 0;
    int Start = 0;
    qv::TFontStyles FontStyles = 0;
    qv::TColor Color = qv::clWindowText;
    int Alignment = 0; // 0 left, 1 right, 2 centre
    std::uint8_t FixedProperties = 0; // bit 0 font, 1 size, 2 colour, 3 bold, 4 italic, 5 underline, 6 strike-out
    int FontSize = 12;
};

constexpr std::uint8_t rtfmp_FontIndex = 1 << 0;
constexpr std::uint8_t rtfmp_Size = 1 << 1;
constexpr std::uint8_t rtfmp_Color = 1 << 2;
constexpr std::uint8_t rtfmp_Bold = 1 << 3;
constexpr std::uint8_t rtfmp_Italic = 1 << 4;
constexpr std::uint8_t rtfmp_Underline = 1 << 5;
constexpr std::uint8_t rtfmp_StrikeOut = 1 << 6;

// The \pn marker of a paragraph.
struct TRVRTFMarkerProperties : TRVRTFCustomMarkerProperties {
    int Level = 0; // 1-9 numbered, 10 body, 11 bullet
    std::string TextAfter;
    std::string TextBefore;
    bool Hanging = false;
};

struct TRVRTFParaProperties {
    int LeftIndent = 0;
    int RightIndent = 0;
    int FirstIndent = 0;
    int ListTabPosition = RTFNoTabPosition;
    int SpaceBefore = 0;
    int SpaceAfter = 0;
    int Alignment = 0; // 0 left, 1 right, 2 centre, 3 justify
    // \rtlpar; \ltrpar, the default, clears it.
    bool RightToLeft = false;
    // \zozarizaltrpar, which our writer puts after the \ltrpar of a paragraph set to read left to
    // right: the order is the paragraph's own, not the default that other programs write as
    // \ltrpar on every paragraph. \ltrpar and \rtlpar clear it.
    bool LeftToRight = false;
    std::optional<TRVRTFParaBorder> Border;
    // \zozarizabrdriw, which our writer puts after a border of two or three lines: the width in
    // pixels between its lines, which the RTF border kinds give only roughly; -1 when not given.
    int PixBorderInnerWidth = -1;
    std::optional<TRVRTFMarkerProperties> Marker;
    int CurBorderSide = 0;
    int LineSpacing = 240;
    int LineSpacingMulti = 1;
    qv::TColor Color = qv::clNone;
    int NestingLevel = 1;
    bool InTable = false;
    int Shading = 0;
    qv::TColor ForeColor = 0;
    int ListOverrideIndex = -1;
    int ListLevel = 0;
    bool KeepLinesTogether = false;
    bool KeepWithNext = false;
    bool NoOverlap = false;
    std::optional<std::vector<TRVRTFTab>> Tabs;
    bool TabsFinished = false;

    void Reset();
    const TRVRTFParaBorder* GetBorder() const { return Border ? &*Border : nullptr; }
    // The tabs without the pending last one (empty when none).
    int TabCount() const { return Tabs ? static_cast<int>(Tabs->size()) : 0; }
};

struct TRVRTFSectionProperties {
    int ColumnCount = 1;
    int SectionBreakType = 4;
    int PageNumberXTw = 720;
    int PageNumberYTw = 720;
    int PageNumberFormat = 0;
    // The default markers of \pnseclvl 1..11 (index 0..10), made on first use.
    std::optional<std::vector<TRVRTFMarkerProperties>> DefMarkerPropsList;

    void Reset();
};

struct TRVRTFDocProperties {
    int PaperWidthTw = 12240;
    int PaperHeightTw = 15480;
    // Whether the file gave \paperw and \paperh; without them a document gets the default paper.
    bool PaperWidthGiven = false;
    bool PaperHeightGiven = false;
    int LeftMarginTw = 1800;
    int TopMarginTw = 1440;
    int RightMarginTw = 1800;
    int BottomMarginTw = 1440;
    int PageNumberStart = 1;
    bool FacingPages = false;
    bool MirrorMargins = false;
    bool Landscape = false;
    int ViewScale = 100;
    int ZoomKind = 0;
};

struct TRVRTFCellProperties {
    int HMerge = 0; // 0 none, 1 first, 2 merged into previous
    int VMerge = 0;
    bool BestWidthIsPercent = false;
    int BestWidth = 0;
    qv::TColor Color = qv::clNone;
    int VAlign = 0; // 0 top, 1 bottom, 2 centre
    TRVRTFParaBorder Border;
    int CurBorderSide = 0;
    int RightBoundary = 0;
    qv::TColor ForeColor = 0;
    int Shading = 0;
    int BestHeight = 0;
};

struct TRVRTFRowProperties {
    bool BestWidthIsPercent = false;
    bool LastRow = false;
    // \trql 0, \trqr 1, \trqc 2; -1 when the row gives none.
    int Align = -1;
    int GapH = 0;
    int Left = 0;
    int Height = 0;
    int BestWidth = 0;
    TRVRTFParaBorder Border;
    int CurBorderSide = 0;
    std::vector<TRVRTFCellProperties> Cells{TRVRTFCellProperties()};
    bool ShadingPending = true;
    bool LastCellPending = true;
    bool UseSizesInPixels = false;
    bool Heading = false;
    std::array<int, 4> Padding{};
    std::array<int, 4> Spacing{};
    std::array<bool, 4> PaddingInTwips{};
    std::array<bool, 4> SpacingInTwips{};
    // The row's reading order as a TRVBiDiMode: right to left for \rtlrow, left to right for
    // \ltrrow, unspecified (0) when the row gives neither.
    int Direction = 0;
    // The spacing in pixels between the table's border and its outer cells at the left and the
    // right (\zozarizatbhs, which our own rows write); -2 when the row gives none.
    int BorderHSpacing = -2;

    // The cell that receives cell keywords; a fresh one after the row's cells were finished.
    TRVRTFCellProperties& LastCell()
    {
        if (Cells.empty())
            Cells.emplace_back();
        return Cells.back();
    }
};

struct TRVRTFFont {
    int Number = 0;
    std::string Name;
    int Family = 0;
    int Charset = 1;
};

struct TRVRTFStyleSheetEntry {
    TRVRTFParaProperties ParaProps;
    TRVRTFCharProperties CharProps;
    bool Additive = false;
    bool Hidden = false;
    int Number = 0;
    int StyleType = 1; // 0 character, 1 paragraph, 2 section
    int BasedOn = -1;  // index in the style sheet, -1 none
    int Next = -1;     // index in the style sheet; the entry itself when not given
    std::string Name;
};

struct TRVRTFListLevel97 : TRVRTFCustomMarkerProperties {
    bool OldStyle = false;
    bool Legal = false;
    bool NoRestart = false;
    std::string Text;
    std::string Numbers;
    std::u16string TextW;
    int Follow = 0;
    int LeftIndent = 0;
    int FirstIndent = RTFNoTabPosition;
    int TabPosition = RTFNoTabPosition;
    // \levelpicture: the level's bullet is this picture of the list table's \listpicture; -1
    // for none.
    int PictureIndex = -1;
    bool FontSizeDefined = false;
    // Builder flags: the indents and the font were taken from a paragraph once.
    bool IndentsUpdated = false;
    bool FontUpdated = false;

    TRVRTFListLevel97() { Start = 1; }
};

struct TRVRTFList97 {
    std::vector<TRVRTFListLevel97> Levels;
    int Id = 0;
    bool Simple = false;
    std::string Name;
};

struct TRVRTFListOverrideLevel97 {
    bool UseStart = false;
    int Start = 1;
};

struct TRVRTFListOverride97 {
    std::vector<TRVRTFListOverrideLevel97> Levels;
    int ListIndex = -1;
    int Number = 0;
    int OverrideCount = 0;
};

// A picture being read and, when delivered, its properties.
struct TRVRTFPicture {
    TRVRTFPicture();
    ~TRVRTFPicture();
    int PicType = 0; // 0 EMF, 1 PNG, 2 JPEG, 3 PICT, 4 OS/2 metafile, 5 WMF, 6 DIB, 7 DDB
    int MappingMode = 0;
    int PicW = 0;
    int PicH = 0;
    int PicWGoalTw = 0;
    int PicHGoalTw = 0;
    int PicScaleX = 100;
    int PicScaleY = 100;
    int WBMWidthBytes = 0;
    int WBMBitsPixel = 1;
    int WBMPlanes = 1;
    bool PicBmp = false;
    bool ShpPict = false;
    // The picture's bytes: a string's worth, not a memory stream's 256 KB block, as a document
    // may hold thousands of pictures.
    std::unique_ptr<TRVBytesStream> Data;
    // Pixel sizes computed while loading; 0 when not known.
    int SuggestedWidth = 0;
    int SuggestedHeight = 0;
};

struct TRVRTFObject {
    TRVRTFObject();
    ~TRVRTFObject();
    int ObjType = 0;
    std::unique_ptr<TRVBytesStream> Data;
    int Width = 0;
    int Height = 0;
};

// Internal destinations of a group.
enum TRVRTFDestination : std::uint8_t {
    rdsNorm, rdsSkip, rdsFontTable, rdsStyleSheet, rdsColorTable, rdsStyleSheetEntry, rdsPict, rdsShpPict,
    rdsObject, rdsObjData, rdsBmkStart, rdsField, rdsFldInst, rdsPN, rdsPNTextAfter, rdsPNTextBefore,
    rdsPNSecLvl, rdsListTable, rdsList, rdsListLevel, rdsListOverrideTable, rdsListOverride, rdsLOLevel,
    rdsListName, rdsLevelText, rdsLevelNumbers, rdsListPicture
};

enum TRVRTFParserState : std::uint8_t { rpsNorm, rpsBin, rpsHex };

// Text of a destination that names something (a field instruction, a bookmark) as read. Its text
// is 8-bit, with each \u character in the code page (a "?" where the code page lacks it); its
// first characters, up to the last \u character, are also kept in UTF-16, where such characters
// stay what they are.
struct TRVRTFMixedText {
    std::string Text;
    std::u16string Unicode; // Text[0, UnicodeUpTo) in UTF-16
    size_t UnicodeUpTo = 0;
};

// The state of one group; copied on "{" and restored at "}".
struct TRVRTFReaderState {
    int DefLanguage = 0;
    TRVRTFCharProperties CharProps;
    TRVRTFParaProperties ParaProps;
    TRVRTFSectionProperties SectProps;
    TRVRTFDocProperties DocProps;
    std::shared_ptr<TRVRTFRowProperties> RowProps; // copied on write
    bool InNote = false;
    std::uint8_t BorderTarget = 1; // 0 character (ignored), 1 paragraph, 2 row, 3 cell
    TRVRTFDestination Destination = rdsNorm;
    TRVRTFParserState ParserState = rpsNorm;
    TRVRTFMixedText FieldCode;
    bool SkipFieldResult = false;
    std::uint8_t HFType = 0; // 0 main text, 1 header, 2 footer
    // Inside the list table's pictures (\listpicture): a picture goes there, not into the text.
    bool InListPicture = false;

    // The row record, made (or unshared) for writing.
    TRVRTFRowProperties& MutableRow();
};

// ---------------------------------------------------------------------------------------------
// The reader

// Reads RTF from a stream and raises events; knows nothing of the document receiving them. Owns its
// tables and group states; does not own the stream or the handlers' objects.
class TRVRTFReader {
public:
    TRVRTFReader();
    ~TRVRTFReader();
    TRVRTFReader(const TRVRTFReader&) = delete;
    TRVRTFReader& operator=(const TRVRTFReader&) = delete;

    // A result code; rtf_ec_FileOpenError when the file cannot be opened.
    int ReadFromFile(const std::string& fileName);
    // Reads from the stream's position; any exception inside gives rtf_ec_Exception.
    int ReadFromStream(TStream& stream);

    // --- settings ---
    unsigned DefCodePage = 0;
    TRVRTFHighlightConvert ConvertHighlight = rtf_hl_FixedColors;
    bool ExtractMetafileBitmaps = true;
    int PixelsPerInch = 0; // 0: the screen's
    std::string BasePath;
    // Set by the builder: a tab is delivered as a run of its own.
    bool TabAsSeparateChar = false;

    // --- events ---
    std::function<void(TRVRTFReader&, const std::string& text, TRVRTFPosition)> OnNewText;
    std::function<void(TRVRTFReader&, const std::u16string& text, TRVRTFPosition)> OnNewUnicodeText;
    // The handler takes `graphic` (moves it out) when it sets inserted.
    std::function<void(TRVRTFReader&, TRVRTFPicture* picture, std::unique_ptr<TRVGraphic>& graphic,
        TRVRTFPosition, const std::string& fileName, bool& inserted)>
        OnNewPicture;
    std::function<void(TRVRTFReader&, const std::string& location, std::unique_ptr<TRVGraphic>& graphic,
        bool& invalid)>
        OnImportPicture;
    std::function<void(TRVRTFReader&, TRVRTFObject&, TRVRTFPosition, bool& inserted)> OnNewObject;
    std::function<void(TRVRTFReader&, TRVRTFPosition, const std::string& seqName, TRVRTFSeqType, bool reset,
        int startFrom)>
        OnNewSeq;
    std::function<void(TRVRTFReader&, TRVRTFNoteEventType, TRVRTFPosition)> OnNote;
    std::function<void(TRVRTFReader&, TRVRTFHeaderFooterType, bool starting, bool& supported)> OnHeaderFooter;
    std::function<void(TRVRTFReader&, TRVRTFTableEventKind, bool& processed)> OnTable;
    std::function<void(TRVRTFReader&)> OnUpdateMarker;
    std::function<void(TRVRTFReader&)> OnRequiredPageBreak;
    // The name in the 8-bit form of a link's target (core/LinkTarget.h), as a HYPERLINK field's
    // \l switch names it.
    std::function<void(TRVRTFReader&, const std::string& name)> OnBookmarkStart;
    std::function<void(TRVRTFReader&)> OnEndParsing;
    std::function<void(TRVRTFReader&, TRVRTFProgressStage, int percentDone)> OnProgress;
    std::function<void(TRVRTFReader&, const std::string& keyword, int param, bool hasParam, std::string& text,
        bool& doDefault)>
        OnTranslateKeyword;

    // --- what the builder reads while handling an event ---
    TRVRTFReaderState& State() { return m_state; }
    const TRVRTFReaderState& State() const { return m_state; }
    const std::vector<TRVRTFFont>& Fonts() const { return m_fonts; }
    const std::vector<qv::TColor>& Colors() const { return m_colors; }
    const std::vector<TRVRTFStyleSheetEntry>& StyleSheet() const { return m_styleSheet; }
    std::vector<TRVRTFList97>& ListTable() { return m_listTable; }
    const std::vector<TRVRTFListOverride97>& ListOverrideTable() const { return m_listOverrideTable; }
    // The pictures of the list table's \listpicture, in order (null where one made no picture).
    const std::vector<std::unique_ptr<TRVGraphic>>& ListPictures() const { return m_listPictures; }
    int HeaderYTw() const { return m_headerYTw; }
    int FooterYTw() const { return m_footerYTw; }
    unsigned CodePage() const { return m_codePage; }
    int TableLevel() const { return m_tableLevel; }
    // The paragraph properties last in force at table nesting level `level` (0 outside tables)
    // where a \pard or a \trowd of the text was read: at the start of a table at the level
    // above, those written before its first row or, for a nested table, before its first cell,
    // where a writer puts the formatting of the paragraph that holds the table. nullptr when
    // neither was read at that level.
    const TRVRTFParaProperties* TableParagraph(int level) const;
    int GroupDepth() const { return m_depth; }
    // True while the text being delivered follows the text delivered before it with nothing
    // between them but the change from 8-bit text to \u characters or back: one run of text in the
    // file, delivered in two parts only because its characters come in two forms.
    bool TextContinuesRun() const { return m_textContinuesRun; }
    // The current field instruction (the state's).
    const std::string& FieldCode() const { return m_state.FieldCode.Text; }
    // The current field instruction in UTF-16, with the characters that came as \u whether or not
    // the code page has them.
    std::u16string FieldCodeW() const;
    // The current font; nullptr when the font table has neither it nor the default font.
    const TRVRTFFont* CurrentFont() const;
    // A font index of the character properties with -1 (the default font) looked up: the index of
    // the default font, -1 when the table lacks it.
    int ResolvedFontIndex(int index) const;
    // The charset of the current font, 1 without one.
    int CurrentCharset() const;
    // The code page of the current font's 8-bit text as it is delivered: that of its charset; the
    // document's (\ansicpg) for a font without a charset (DEFAULT_CHARSET, one unknown) and for
    // text without a font; 1252 for charsets 254 and 77, whose text is delivered in it; 0 (the
    // ANSI code page) for a symbol font, whose bytes are no characters of a code page.
    unsigned TextCodePage() const;
    // The code page of the 8-bit texts of a list level or a \pn marker (its level text, its text
    // before and after the number): that of its font's charset; the document's (\ansicpg, \pc)
    // for a font without a charset and without a font; 1252 for a symbol font, whose bytes are
    // single glyphs.
    unsigned MarkerTextCodePage(const TRVRTFCustomMarkerProperties& marker) const;

    void FinishParagraph(TRVRTFParaProperties& props);
    void FinishRow(TRVRTFRowProperties& row);
    // 8-bit text in a code page to UTF-16, "?" per byte when nothing converts.
    static std::u16string AnsiToWide(std::string_view text, unsigned codePage);
    // UTF-16 to 8-bit text in the current code page ("?" for what it lacks).
    std::string WideToAnsi(std::u16string_view text) const;

private:
    // Keeps the paragraph properties in force for TableParagraph at their nesting level.
    void KeepTableParagraph();
    // Input: the next byte, or -1 when the input is at its end (the stream's position has reached
    // the size it had when reading began). The byte in the buffer is taken inline.
    int ReadByte()
    {
        if (!m_pushedBack && m_bufferPos < m_bufferLength)
            return m_lastChar = static_cast<unsigned char>(m_buffer[m_bufferPos++]);
        return ReadByteSlow();
    }
    int ReadByteSlow();
    void PushBack() { m_pushedBack = true; }
    // Appends the plain text bytes that follow in the buffer to the pending text.
    void TakeTextRun();
    void ReportProgress(TRVRTFProgressStage stage, int percent);

    void ResetReader();
    int ParseRtf();
    int ParseKeyword();
    int TranslateKeyword(std::string_view keyword, int param, bool hasParam);
    int ParseChar(unsigned char ch);
    int ParseWideChar(char16_t ch);
    int ReadPictureData(unsigned char first);
    int Finish();

    // State
    int PushState();
    int PopState();
    int ApplyProperty(int code, int param);
    int ApplyDestinationProperty(int code, int param, bool& handled);
    int ResetProperties(int code);
    int ChangeDestination(int code, int param);
    int EndDestination(TRVRTFDestination dest, TRVRTFReaderState& outer);
    // The index of the font with this number, -1 when the table has none.
    int IndexOfFontNumber(int number) const;
    // The index of the font with this number, else of the default font; -1 when neither is in the
    // table.
    int FontIndexOf(int number) const;
    TRVRTFBorderSide* CurrentBorderSide();
    qv::TColor ColorAt(int index, qv::TColor fallback, bool* found = nullptr) const;
    TRVRTFMarkerProperties* CurrentMarkerTarget();
    TRVRTFCustomMarkerProperties* CurrentLevelTarget();
    TRVRTFTab& LastTab(TRVRTFParaProperties& props);

    // Text and events
    int OutputText(TRVRTFPosition breakPos);
    int FlushAndSync(bool allowClosing);
    int SyncTableLevels(bool allowClosing);
    int RaiseTable(TRVRTFTableEventKind kind, bool& processed);
    // Raises OnRequiredPageBreak for a \page that waits for the content after it.
    int RaiseWaitingPageBreak();
    void UpdateMarker();
    int DoUnicode(int param);
    // Appends a \u character to the text unless it holds `limit` bytes; the bytes before it are
    // in the code page.
    void AddWideChar(TRVRTFMixedText& text, char16_t ch, size_t limit, unsigned codePage) const;
    // The text in UTF-16, its bytes in the code page.
    std::u16string WideTextOf(const TRVRTFMixedText& text, unsigned codePage) const;
    // Gives the level being read its text, cut to the number of characters its first byte
    // counts (a double-byte character counts once).
    void FinishLevelText();
    int AddFontNameChar(unsigned char ch);

    // Fields and pictures
    int FieldInstructionEnd();
    int LoadPicture(std::unique_ptr<TRVGraphic>& graphic);
    // Ends a picture of the list table's \listpicture: it joins the list pictures.
    int EndListPicture();
    int DeliverPicture(TRVRTFPicture* picture, std::unique_ptr<TRVGraphic>& graphic, const std::string& fileName,
        bool& inserted);
    int OfferLinkedPicture(const std::string& instructionForHyperlink);
    bool LoadLinkedPicture(const std::string& name, std::unique_ptr<TRVGraphic>& graphic, bool& invalid);

    TStream* m_stream = nullptr;
    std::int64_t m_streamSize = 0;
    std::string m_buffer;
    int m_bufferLength = 0;
    int m_bufferPos = 0;
    int m_lastChar = 0;
    bool m_pushedBack = false;
    bool m_progress = false;
    int m_depth = 0;
    std::vector<TRVRTFReaderState> m_saved;
    TRVRTFReaderState m_state;
    int m_ucSkip = 1;
    int m_skipCount = 0;
    int m_binBytes = 0;
    int m_lastParam = 0;
    bool m_ignorable = false;
    unsigned char m_hexAcc = 0;
    bool m_hexHigh = true;

    std::vector<TRVRTFFont> m_fonts;
    std::vector<qv::TColor> m_colors;
    std::vector<TRVRTFStyleSheetEntry> m_styleSheet;
    std::vector<TRVRTFList97> m_listTable;
    std::vector<TRVRTFListOverride97> m_listOverrideTable;
    std::vector<std::unique_ptr<TRVGraphic>> m_listPictures;

    std::string m_pendingText;
    std::u16string m_pendingTextW;
    TRVRTFPosition m_position = rtf_ts_NewPara;
    // The position is a break that a \par or \line made (not the start of a cell or a table):
    // the paragraph or line after it is there even when \cell ends it empty.
    bool m_breakMade = false;
    // The pending text began where the text before it was delivered for a change of form.
    bool m_textContinuesRun = false;
    // A \page that stood alone where its paragraph or line began waits for the content after it:
    // the empty paragraph (or line) that a \par then ends comes before the break, as other readers
    // take it, and the break goes to what follows.
    bool m_pageBreakWaiting = false;
    bool m_forceFlush = false;
    // \zozarizacellpar, which our writer puts before the \cell that ends a paragraph after a
    // nested table: that \cell ends a paragraph there, also an empty one (a bare \cell after a
    // nested table ends the cell with the table).
    bool m_cellEndsParagraph = false;
    // Per table nesting level, the paragraph properties in force at the last \pard or \trowd of
    // the text read there (TableParagraph).
    std::vector<std::optional<TRVRTFParaProperties>> m_tableParagraphs;
    // Those of the text a note stands in, set aside while the note is read: the note's
    // paragraphs are not the formatting of the tables around it, and its own tables take theirs
    // from the note alone.
    std::vector<std::optional<TRVRTFParaProperties>> m_tableParagraphsOutsideNote;
    unsigned m_codePage = 0;
    std::unique_ptr<TRVRTFPicture> m_picture;
    std::unique_ptr<TRVRTFObject> m_object;
    std::optional<TRVRTFMarkerProperties> m_marker;
    int m_pnSecLevel = 0;
    int m_tableLevel = 0;
    bool m_pictureInserted = false;
    bool m_objectInserted = false;
    // Fields that groups do not restore.
    int m_headerYTw = 720;
    int m_footerYTw = 720;
    TRVRTFMixedText m_bookmarkName;
    // The text of the list level being read, which takes it when the level ends (its font, which
    // tells the code page, may come after it).
    TRVRTFMixedText m_levelText;
    bool m_fieldPictureInserted = false;
    std::unique_ptr<TRVGraphic> m_fieldPicture;
    std::string m_fieldPictureName;
    int m_defFontNumber = 0;
    // The index of the font numbered m_defFontNumber, -1 when the table has none.
    int m_defFontIndex = -1;
};
