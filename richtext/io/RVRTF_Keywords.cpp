// The RTF keyword table and its lookup: 391 rows, sorted by byte order once per process and
// searched by binary search, so that unknown words (and words in another case) are not found.
#include "richtext/io/RVRTF.h"
#include "richtext/io/RVRTF_Codes.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// The short constants keep the table rows narrow, and the unnamed namespace keeps such common
// names out of the rest of the program. A row of kind C carries its result in the code column as a
// character number: par, sect and both raw line-end bytes give 10, line gives 13 and tab gives 9,
// so several words may share one result.
constexpr TRVRTFKeywordKind C = rtf_kwd_Char;
// A row of kind W holds two forms of one character. For ldblquote the default column is 0x201C and
// the code column is 147. The three spaces emspace, enspace and qmspace have different code points
// but share the fallback 32, so their widths are lost in the 8-bit form.
constexpr TRVRTFKeywordKind W = rtf_kwd_WideChar;
// A row of kind D names a destination in the code column and leaves the default at 0. Many words
// share idestSkip, as author and footerf do. Such a row is not the same as no row: the lookup
// returns an index for it, while a word without a row gives -1.
constexpr TRVRTFKeywordKind D = rtf_kwd_Dest;
// Rows of kind P often share one property code and differ in the default column, which then says
// which variant the word selects. For example ql, qr, qc and qj all name ipropAlignment, with 0,
// 1, 2 and 3. Such rows set the use-default column to true, whereas a word like fs has false and
// 24 as its default.
constexpr TRVRTFKeywordKind P = rtf_kwd_Prop;
// Kind S is for the three words that are neither plain characters, destinations nor properties:
// bin, the quote sign and the star. Their default column is 0, so the ispec code alone tells them
// apart.
constexpr TRVRTFKeywordKind S = rtf_kwd_Spec;
// The rows of kinds C, W, D and S all use N. Among property rows it depends on the word, so a new
// property row needs its affect value chosen deliberately.
constexpr TRVRTFAffect N = rtf_af_None;
// The affect value goes with the row and not with the section heading above it: deflang stands
// among the character words with N, while its neighbour lang has CH and cbpat has PA.
constexpr TRVRTFAffect CH = rtf_af_CharProp;
// Used, for instance, by the indents, alignments, borders and tab words. Only rows of kind P carry
// CH or PA.
constexpr TRVRTFAffect PA = rtf_af_ParaProp;

// keyword, default, use default, kind, code, affect
TRVRTFsymbol g_keywords[] = {
    // characters
    {"par", 0, false, C, 10, N}, {"sect", 0, false, C, 10, N}, {"\n", 0, false, C, 10, N},
    {"\r", 0, false, C, 10, N}, {"line", 0, false, C, 13, N}, {"tab", 0, false, C, 9, N},
    {"~", 0, false, C, 160, N}, {"bullet", 0, false, C, 149, N}, {"{", 0, false, C, 123, N},
    {"}", 0, false, C, 125, N}, {"\\", 0, false, C, 92, N},
    // characters with a Unicode form (default: the code point; code: the 8-bit fallback)
    {"ldblquote", 0x201C, false, W, 147, N}, {"rdblquote", 0x201D, false, W, 148, N},
    {"lquote", 0x2018, false, W, 145, N}, {"rquote", 0x2019, false, W, 146, N},
    {"endash", 0x2013, false, W, 150, N}, {"emdash", 0x2014, false, W, 151, N},
    {"emspace", 0x2003, false, W, 32, N}, {"enspace", 0x2002, false, W, 32, N},
    {"qmspace", 0x2005, false, W, 32, N}, {"-", 0xAD, false, W, 173, N},
    // special
    {"bin", 0, false, S, ispecBin, N}, {"'", 0, false, S, ispecHex, N}, {"*", 0, false, S, ispecSkipDest, N},
    // destinations
    {"object", 0, false, D, idestObject, N}, {"objdata", 0, false, D, idestObjData, N},
    {"result", 0, false, D, idestResult, N}, {"shppict", 0, false, D, idestShpPict, N},
    {"nonshppict", 0, false, D, idestNonShpPict, N}, {"nesttableprops", 0, false, D, idestNestTableProps, N},
    {"nonesttables", 0, false, D, idestSkip, N}, {"author", 0, false, D, idestSkip, N},
    {"buptim", 0, false, D, idestSkip, N}, {"colortbl", 0, false, D, idestColorTable, N},
    {"comment", 0, false, D, idestSkip, N}, {"creatim", 0, false, D, idestSkip, N},
    {"doccomm", 0, false, D, idestSkip, N}, {"fonttbl", 0, false, D, idestFontTable, N},
    {"footer", 0, false, D, idestFooter, N}, {"footerf", 0, false, D, idestSkip, N},
    {"footerl", 0, false, D, idestSkip, N}, {"footerr", 0, false, D, idestSkip, N},
    {"footnote", 0, false, D, idestFootnote, N}, {"ftncn", 0, false, D, idestSkip, N},
    {"ftnsep", 0, false, D, idestSkip, N}, {"ftnsepc", 0, false, D, idestSkip, N},
    {"header", 0, false, D, idestHeader, N}, {"headerf", 0, false, D, idestSkip, N},
    {"headerl", 0, false, D, idestSkip, N}, {"headerr", 0, false, D, idestSkip, N},
    {"info", 0, false, D, idestSkip, N}, {"keywords", 0, false, D, idestSkip, N},
    {"operator", 0, false, D, idestSkip, N}, {"printim", 0, false, D, idestSkip, N},
    {"private1", 0, false, D, idestSkip, N}, {"revtim", 0, false, D, idestSkip, N},
    {"rxe", 0, false, D, idestSkip, N}, {"stylesheet", 0, false, D, idestStyleSheet, N},
    {"subject", 0, false, D, idestSkip, N}, {"tc", 0, false, D, idestSkip, N}, {"title", 0, false, D, idestSkip, N},
    {"txe", 0, false, D, idestSkip, N}, {"xe", 0, false, D, idestSkip, N}, {"pict", 0, false, D, idestPict, N},
    {"bkmkstart", 0, false, D, idestBmkStart, N}, {"field", 0, false, D, idestField, N},
    {"fldinst", 0, false, D, idestFldInst, N}, {"fldrslt", 0, false, D, idestFldRslt, N},
    {"pntext", 0, false, D, idestSkip, N}, {"pn", 0, false, D, idestPN, N},
    {"pntxta", 0, false, D, idestPNTextAfter, N}, {"pntxtb", 0, false, D, idestPNTextBefore, N},
    {"listtext", 0, false, D, idestSkip, N}, {"listtable", 0, false, D, idestListTable, N},
    {"listpicture", 0, false, D, idestListPicture, N}, {"levelpicture", 0, false, P, ipropLevelPicture, N},
    {"list", 0, false, D, idestList, N}, {"listname", 0, false, D, idestListName, N},
    {"listlevel", 0, false, D, idestListLevel, N}, {"leveltext", 0, false, D, idestLevelText, N},
    {"levelnumbers", 0, false, D, idestLevelNumbers, N},
    {"listoverridetable", 0, false, D, idestListOverrideTable, N},
    {"listoverride", 0, false, D, idestListOverride, N}, {"lfolevel", 0, false, D, idestLOLevel, N},
    // properties: objects
    {"objemb", 0, true, P, ipropObjType, N}, {"objlink", 1, true, P, ipropObjType, N},
    {"objautlink", 2, true, P, ipropObjType, N}, {"objsub", 3, true, P, ipropObjType, N},
    {"objpub", 4, true, P, ipropObjType, N}, {"objicemb", 5, true, P, ipropObjType, N},
    {"objhtml", 6, true, P, ipropObjType, N}, {"objocx", 7, true, P, ipropObjType, N},
    {"objh", 0, false, P, ipropObjHeight, N}, {"objw", 0, false, P, ipropObjWidth, N},
    // characters
    {"b", 1, false, P, ipropBold, CH}, {"ulc", 0, false, P, ipropUnderlineColor, CH},
    {"ul", 1, false, P, ipropUnderline, CH}, {"ulnone", 0, true, P, ipropUnderline, CH},
    {"uld", 3, false, P, ipropUnderlineType, CH}, {"uldash", 5, false, P, ipropUnderlineType, CH},
    {"uldashd", 9, false, P, ipropUnderlineType, CH}, {"uldashdd", 11, false, P, ipropUnderlineType, CH},
    {"uldb", 2, false, P, ipropUnderlineType, CH}, {"ulldash", 7, false, P, ipropUnderlineType, CH},
    {"ulth", 1, false, P, ipropUnderlineType, CH}, {"ulthd", 4, false, P, ipropUnderlineType, CH},
    {"ulthdash", 6, false, P, ipropUnderlineType, CH}, {"ulthdashd", 10, false, P, ipropUnderlineType, CH},
    {"ulthdashdd", 12, false, P, ipropUnderlineType, CH}, {"ulthldash", 8, false, P, ipropUnderlineType, CH},
    {"i", 1, false, P, ipropItalic, CH}, {"strike", 1, false, P, ipropStrike, CH},
    {"fs", 24, false, P, ipropFontSize, CH}, {"lang", 0, false, P, ipropLanguage, CH},
    {"deflang", 0, false, P, ipropDefLanguage, N}, {"cf", 0, false, P, ipropTextColor, CH},
    {"chcbpat", 0, false, P, ipropCharBackColor, CH}, {"cbpat", 0, false, P, ipropParaBackColor, PA},
    {"cfpat", 0, false, P, ipropParaForeColor, PA}, {"shading", 0, false, P, ipropParaShading, PA},
    {"li", 0, false, P, ipropLeftIndent, PA}, {"ri", 0, false, P, ipropRightIndent, PA},
    {"fi", 0, false, P, ipropFirstIndent, PA}, {"plain", 0, false, P, ipropPlain, CH},
    {"u", 0, false, P, ipropUnicode, N}, {"uc", 1, false, P, ipropUnicodeSkip, N},
    // sections
    {"cols", 1, false, P, ipropCols, N}, {"sbknone", 0, true, P, ipropSectBreak, N},
    {"sbkcol", 1, true, P, ipropSectBreak, N}, {"sbkeven", 2, true, P, ipropSectBreak, N},
    {"sbkodd", 3, true, P, ipropSectBreak, N}, {"sbkpage", 4, true, P, ipropSectBreak, N},
    {"pgnx", 0, false, P, ipropPgnX, N}, {"pgny", 0, false, P, ipropPgnY, N},
    {"pgndec", 0, true, P, ipropPgnFormat, N}, {"pgnucrm", 1, true, P, ipropPgnFormat, N},
    {"pgnlcrm", 2, true, P, ipropPgnFormat, N}, {"pgnucltr", 3, true, P, ipropPgnFormat, N},
    {"pgnlcltr", 4, true, P, ipropPgnFormat, N},
    // paragraphs
    {"qc", 2, true, P, ipropAlignment, PA}, {"ql", 0, true, P, ipropAlignment, PA},
    {"qr", 1, true, P, ipropAlignment, PA}, {"qj", 3, true, P, ipropAlignment, PA},
    {"ltrpar", 0, true, P, ipropParaDirection, PA}, {"rtlpar", 1, true, P, ipropParaDirection, PA},
    // document
    {"paperw", 12240, false, P, ipropPaperWidth, N}, {"paperh", 15480, false, P, ipropPaperHeight, N},
    {"margl", 1800, false, P, ipropMarginLeft, N}, {"margr", 1800, false, P, ipropMarginRight, N},
    {"margt", 1440, false, P, ipropMarginTop, N}, {"margb", 1440, false, P, ipropMarginBottom, N},
    {"headery", 720, false, P, ipropHeaderY, N}, {"footery", 720, false, P, ipropFooterY, N},
    {"pgnstart", 1, false, P, ipropPageNumberStart, N}, {"facingp", 1, true, P, ipropFacingPages, N},
    {"margmirror", 1, true, P, ipropMirrorMargins, N}, {"viewscale", 100, false, P, ipropViewScale, N},
    {"viewzk", 0, false, P, ipropViewZoomKind, N}, {"landscape", 1, true, P, ipropLandscape, N},
    // tables and notes
    {"cell", 0, true, P, ipropCell, N}, {"row", 0, true, P, ipropRow, N}, {"nestcell", 1, true, P, ipropCell, N},
    {"nestrow", 1, true, P, ipropRow, N}, {"intbl", 1, true, P, ipropInTable, N},
    {"itap", 1, false, P, ipropItap, N}, {"pard", 0, false, P, ipropPard, PA},
    {"ftnalt", 0, false, P, ipropFtnAlt, N}, {"chftn", 0, false, P, ipropChFtn, N},
    {"sectd", 0, false, P, ipropSectd, N},
    // more character formatting
    {"charscalex", 100, false, P, ipropCharScaleX, CH}, {"expndtw", 0, false, P, ipropCharSpacing, CH},
    {"caps", 1, false, P, ipropCaps, CH}, {"sub", 1, true, P, ipropSubSuper, CH},
    {"super", 2, true, P, ipropSubSuper, CH}, {"nosupersub", 0, true, P, ipropSubSuper, CH},
    {"up", 6, false, P, ipropVShiftUp, CH}, {"dn", 6, false, P, ipropVShiftDown, CH},
    {"f", 0, false, P, ipropFont, CH}, {"af", 0, false, P, ipropAssocFont, CH},
    {"sb", 0, false, P, ipropSpaceBefore, PA}, {"sa", 0, false, P, ipropSpaceAfter, PA},
    // colour and font tables
    {"red", 0, false, P, ipropRed, N}, {"green", 0, false, P, ipropGreen, N}, {"blue", 0, false, P, ipropBlue, N},
    {"fnil", 0, true, P, ipropFontFamily, N}, {"froman", 1, true, P, ipropFontFamily, N},
    {"fswiss", 2, true, P, ipropFontFamily, N}, {"fmodern", 3, true, P, ipropFontFamily, N},
    {"fscript", 4, true, P, ipropFontFamily, N}, {"fdecor", 5, true, P, ipropFontFamily, N},
    {"ftech", 6, true, P, ipropFontFamily, N}, {"fbidi", 7, true, P, ipropFontFamily, N},
    {"fcharset", 0, false, P, ipropFontCharset, CH}, {"v", 1, false, P, ipropHidden, CH},
    // style sheet
    {"s", 0, false, P, ipropStyleNo, N}, {"cs", 0, false, P, ipropCharStyleNo, N},
    {"ds", 0, false, P, ipropSectStyleNo, N}, {"sbasedon", 0, false, P, ipropBasedOn, N},
    {"snext", 0, false, P, ipropNext, N}, {"additive", 1, true, P, ipropAdditive, N},
    {"shidden", 1, true, P, ipropStyleHidden, N}, {"deff", 0, false, P, ipropDefFont, N},
    {"sl", 240, false, P, ipropLineSpacing, PA}, {"slmult", 1, false, P, ipropLineSpacingMulti, PA},
    // borders
    {"brdrnone", 0, true, P, ipropBorderStyle, PA}, {"brdrs", 1, true, P, ipropBorderStyle, PA},
    {"brdrth", 2, true, P, ipropBorderStyle, PA}, {"brdrsh", 3, true, P, ipropBorderStyle, PA},
    {"brdrdb", 4, true, P, ipropBorderStyle, PA}, {"brdrdot", 5, true, P, ipropBorderStyle, PA},
    {"brdrdash", 6, true, P, ipropBorderStyle, PA}, {"brdrhair", 7, true, P, ipropBorderStyle, PA},
    {"brdrdashsm", 8, true, P, ipropBorderStyle, PA}, {"brdrdashd", 9, true, P, ipropBorderStyle, PA},
    {"brdrdashdd", 10, true, P, ipropBorderStyle, PA}, {"brdrtriple", 11, true, P, ipropBorderStyle, PA},
    {"brdrtnthsg", 12, true, P, ipropBorderStyle, PA}, {"brdrthtnsg", 13, true, P, ipropBorderStyle, PA},
    {"brdrtnthtnsg", 14, true, P, ipropBorderStyle, PA}, {"brdrtnthmg", 15, true, P, ipropBorderStyle, PA},
    {"brdrthtnmg", 16, true, P, ipropBorderStyle, PA}, {"brdrtnthtnmg", 17, true, P, ipropBorderStyle, PA},
    {"brdrtnthlg", 18, true, P, ipropBorderStyle, PA}, {"brdrthtnlg", 19, true, P, ipropBorderStyle, PA},
    {"brdrtnthtnlg", 20, true, P, ipropBorderStyle, PA}, {"brdrwavy", 21, true, P, ipropBorderStyle, PA},
    {"brdrwavydb", 22, true, P, ipropBorderStyle, PA}, {"brdrdashdotstr", 23, true, P, ipropBorderStyle, PA},
    {"brdremboss", 24, true, P, ipropBorderStyle, PA}, {"brdrengrave", 24, true, P, ipropBorderStyle, PA},
    {"brdrinset", 26, true, P, ipropBorderStyle, PA}, {"brdroutset", 27, true, P, ipropBorderStyle, PA},
    {"chbrdr", 0, false, P, ipropCharBorder, PA}, {"brdrl", 0, true, P, ipropParaBorderSide, PA},
    {"brdrt", 1, true, P, ipropParaBorderSide, PA}, {"brdrr", 2, true, P, ipropParaBorderSide, PA},
    {"brdrb", 3, true, P, ipropParaBorderSide, PA}, {"brdrw", 1, false, P, ipropBorderWidth, PA},
    {"brdrcf", 0, false, P, ipropBorderColor, PA}, {"brsp", 0, false, P, ipropBorderSpace, PA},
    // pictures
    {"picw", 0, false, P, ipropPicW, N}, {"pich", 0, false, P, ipropPicH, N},
    {"picwgoal", 0, false, P, ipropPicWGoal, N}, {"pichgoal", 0, false, P, ipropPicHGoal, N},
    {"picscalex", 100, false, P, ipropPicScaleX, N}, {"picscaley", 100, false, P, ipropPicScaleY, N},
    {"wbmbitspixel", 1, false, P, ipropWBMBitsPixel, N}, {"wbmplanes", 1, false, P, ipropWBMPlanes, N},
    {"wbmwidthbytes", 0, false, P, ipropWBMWidthBytes, N}, {"emfblip", 0, true, P, ipropPicType, N},
    {"pngblip", 1, true, P, ipropPicType, N}, {"jpegblip", 2, true, P, ipropPicType, N},
    {"macpict", 3, true, P, ipropPicType, N}, {"pmmetafile", 4, true, P, ipropPicType, N},
    {"dibitmap", 6, true, P, ipropPicType, N}, {"wbitmap", 7, true, P, ipropPicType, N},
    {"wmetafile", 1, false, P, ipropWMetafile, N}, {"picbmp", 1, false, P, ipropPicBmp, N},
    {"ansicpg", 0, false, P, ipropAnsiCodePage, N}, {"page", 0, false, P, ipropPage, N},
    {"pagebb", 1, true, P, ipropPageBreakBefore, N},
    // the character sets of files that name no ANSI code page: IBM PC (437), its multilingual
    // form (850) and the Macintosh (Mac OS Roman)
    {"pc", 437, true, P, ipropAnsiCodePage, N}, {"pca", 850, true, P, ipropAnsiCodePage, N},
    {"mac", 10000, true, P, ipropAnsiCodePage, N},
    {"keep", 1, true, P, ipropKeep, PA}, {"keepn", 1, true, P, ipropKeepN, PA},
    // rows and cells
    {"lastrow", 1, true, P, ipropLastRow, N}, {"trowd", 0, false, P, ipropTrowd, N},
    {"trql", 0, true, P, ipropRowAlign, N}, {"trqr", 1, true, P, ipropRowAlign, N},
    {"trqc", 2, true, P, ipropRowAlign, N}, {"trhdr", 1, false, P, ipropRowHeader, N},
    {"trgaph", 0, false, P, ipropRowGapH, N}, {"trleft", 0, false, P, ipropRowLeft, N},
    {"trrh", 0, false, P, ipropRowHeight, N}, {"trpaddl", 0, false, P, ipropRowPadL, N},
    {"trpaddr", 0, false, P, ipropRowPadR, N}, {"trpaddt", 0, false, P, ipropRowPadT, N},
    {"trpaddb", 0, false, P, ipropRowPadB, N}, {"trpaddfl", 0, false, P, ipropRowPadUnitL, N},
    {"trpaddfr", 0, false, P, ipropRowPadUnitR, N}, {"trpaddft", 0, false, P, ipropRowPadUnitT, N},
    {"trpaddfb", 0, false, P, ipropRowPadUnitB, N}, {"trspdl", 0, false, P, ipropRowSpcL, N},
    {"trspdr", 0, false, P, ipropRowSpcR, N}, {"trspdt", 0, false, P, ipropRowSpcT, N},
    {"trspdb", 0, false, P, ipropRowSpcB, N}, {"trspdfl", 0, false, P, ipropRowSpcUnitL, N},
    {"trspdfr", 0, false, P, ipropRowSpcUnitR, N}, {"trspdft", 0, false, P, ipropRowSpcUnitT, N},
    {"trspdfb", 0, false, P, ipropRowSpcUnitB, N}, {"trwWidth", 0, false, P, ipropRowWidth, N},
    {"trftsWidth", 0, false, P, ipropRowWidthUnit, N}, {"clvmrg", 2, true, P, ipropCellVMerge, N},
    {"clvmgf", 1, true, P, ipropCellVMerge, N}, {"clmrg", 2, true, P, ipropCellHMerge, N},
    {"clmgf", 1, true, P, ipropCellHMerge, N}, {"clwWidth", 0, false, P, ipropCellWidth, N},
    {"clftsWidth", 0, false, P, ipropCellWidthUnit, N}, {"clcbpat", 0, false, P, ipropCellColor, N},
    {"clcbpatraw", 0, false, P, ipropCellColor, N}, {"clcfpat", 0, false, P, ipropCellForeColor, N},
    {"clshdng", 0, false, P, ipropCellShading, N}, {"clvertalt", 0, true, P, ipropCellVAlign, N},
    {"clvertalc", 2, true, P, ipropCellVAlign, N}, {"clvertalb", 1, true, P, ipropCellVAlign, N},
    {"cellx", 0, false, P, ipropCellX, N}, {"trbrdrl", 0, true, P, ipropRowBorderSide, PA},
    {"trbrdrt", 1, true, P, ipropRowBorderSide, PA}, {"trbrdrr", 2, true, P, ipropRowBorderSide, PA},
    {"trbrdrb", 3, true, P, ipropRowBorderSide, PA}, {"clbrdrl", 0, true, P, ipropCellBorderSide, PA},
    {"clbrdrt", 1, true, P, ipropCellBorderSide, PA}, {"clbrdrr", 2, true, P, ipropCellBorderSide, PA},
    {"clbrdrb", 3, true, P, ipropCellBorderSide, PA}, {"absnoovrlp", 0, false, P, ipropNoOverlap, PA},
    {"highlight", 0, false, P, ipropHighlight, CH},
    // paragraph numbering
    {"pnseclvl", 1, false, P, ipropPNSecLvl, N}, {"pnlvl", 1, false, P, ipropPNLevel, N},
    {"pnlvlblt", 11, true, P, ipropPNLevel, N}, {"pnlvlbody", 10, true, P, ipropPNLevel, N},
    {"pnhang", 1, false, P, ipropPNHang, N}, {"pndec", 1, true, P, ipropPNNumType, N},
    {"pnucltr", 3, true, P, ipropPNNumType, N}, {"pnucrm", 5, true, P, ipropPNNumType, N},
    {"pnlcltr", 2, true, P, ipropPNNumType, N}, {"pnlcrm", 4, true, P, ipropPNNumType, N},
    {"pnuldash", 1, false, P, ipropPNUnderline, N}, {"pnuldashd", 1, false, P, ipropPNUnderline, N},
    {"pnuldashdd", 1, false, P, ipropPNUnderline, N}, {"pnulhair", 1, false, P, ipropPNUnderline, N},
    {"pnulth", 1, false, P, ipropPNUnderline, N}, {"pnulwave", 1, false, P, ipropPNUnderline, N},
    {"pnul", 1, false, P, ipropPNUnderline, N}, {"pnuld", 1, false, P, ipropPNUnderline, N},
    {"pnuldb", 1, false, P, ipropPNUnderline, N}, {"pnulw", 1, false, P, ipropPNUnderline, N},
    {"pnulnone", 0, true, P, ipropPNUnderline, N}, {"pnb", 1, false, P, ipropPNBold, N},
    {"pni", 1, false, P, ipropPNItalic, N}, {"pnstrike", 1, false, P, ipropPNStrike, N},
    {"pncf", 0, false, P, ipropPNColor, N}, {"pnf", 0, false, P, ipropPNFont, N},
    {"pnfs", 0, false, P, ipropPNFontSize, N}, {"pnindent", 0, false, P, ipropPNIndent, N},
    {"pnsp", 0, false, P, ipropPNSpacing, N}, {"pnqc", 2, true, P, ipropPNAlign, N},
    {"pnql", 0, true, P, ipropPNAlign, N}, {"pnqr", 1, true, P, ipropPNAlign, N},
    {"pnstart", 1, false, P, ipropPNStart, N}, {"pnuld", 1, false, P, ipropPNUnderline, N},
    // list tables
    {"listid", 0, false, P, ipropListId, N}, {"listsimple", 1, false, P, ipropListSimple, N},
    {"levelstartat", 1, false, P, ipropLevelStartAt, N}, {"levelnfc", 0, false, P, ipropLevelNumberType, N},
    {"leveljc", 0, false, P, ipropLevelJustify, N}, {"levelold", 1, false, P, ipropLevelOld, N},
    {"levelindent", 0, false, P, ipropLevelIndent, N}, {"levelspace", 0, false, P, ipropLevelSpace, N},
    {"levelfollow", 0, false, P, ipropLevelFollow, N}, {"levellegal", 1, false, P, ipropLevelLegal, N},
    {"levelnorestart", 1, false, P, ipropLevelNoRestart, N}, {"listoverridecount", 0, false, P, ipropLOCount, N},
    {"listoverridestartat", 1, false, P, ipropLOStart, N}, {"ls", 1, false, P, ipropListOverride, PA},
    {"ilvl", 1, false, P, ipropListLevel, PA},
    // tabs
    {"tx", 0, false, P, ipropTabPos, PA}, {"tqr", 1, true, P, ipropTabKind, PA},
    {"tqc", 2, true, P, ipropTabKind, PA}, {"tqdec", 3, true, P, ipropTabKind, PA},
    {"tldot", 1, true, P, ipropTabLeader, PA}, {"tlhyph", 3, true, P, ipropTabLeader, PA},
    {"tlul", 4, true, P, ipropTabLeader, PA}, {"tlth", 4, true, P, ipropTabLeader, PA},
    {"tleq", 5, true, P, ipropTabLeader, PA}, {"tlmdot", 2, true, P, ipropTabLeader, PA},
    {"jclisttab", 0, false, P, ipropListTab, PA},
    // pixel sizes written by this library
    {"zozarizacbw", 0, false, P, ipropPixCellWidth, N}, {"zozarizacbh", 0, false, P, ipropPixCellHeight, N},
    {"zozarizatbw", 0, false, P, ipropPixTableWidth, N}, {"zozarizatbhs", 0, false, P, ipropPixBorderHSpacing, N}, {"zozarizaltrpar", 2, true, P, ipropParaDirection, PA},
    {"zozarizabrdriw", 0, false, P, ipropPixBorderInnerWidth, PA},
    // complex-script formatting, the direction of runs and of table rows
    {"ab", 1, false, P, ipropAssocBold, CH}, {"ai", 1, false, P, ipropAssocItalic, CH},
    {"afs", 24, false, P, ipropAssocFontSize, CH}, {"ltrch", 0, true, P, ipropCharDirection, CH},
    {"rtlch", 1, true, P, ipropCharDirection, CH}, {"ltrrow", 0, true, P, ipropRowDirection, N},
    {"rtlrow", 1, true, P, ipropRowDirection, N},
    {"zozarizacellpar", 0, false, P, ipropCellEndsParagraph, N},
};

// Taken from the array itself, so the sizes and loops below follow the table. The cast gives an
// int because row indices are passed around as int, with -1 for no row.
constexpr int KeywordCount = static_cast<int>(std::size(g_keywords));
// Adding or dropping a row stops the build until this number is changed too, which catches a row
// lost by accident during an edit. It counts rows and not distinct words: pnuld has two rows, and
// both are included.
static_assert(KeywordCount == 391, "the RTF keyword table has 391 rows");

// The keywords in table order once sorted, with their lengths, and for each first byte the range
// of rows that begin with it, so that the binary search runs over a few rows.
std::string_view g_names[KeywordCount];
// Entry c is the number of rows whose first byte is below c, so the rows for byte c run from
// g_rangeStart[c] up to, but not including, g_rangeStart[c + 1]. Equal neighbours mean that no row
// begins with that byte. There are 257 entries because byte 255 also needs an entry after it.
int g_rangeStart[257];

// Must run before anything reads the rows by index, the names or the ranges. It reorders
// g_keywords in place, which is why that array is not const, and a position in the list as written
// above therefore says nothing about a row's index. The three steps depend on each other: the
// names are taken from the sorted rows, and the ranges are counted from the names.
void EnsureKeywordsSorted()
{
    // Being static, the flag is shared by all calls, and the lambda needs no captures because the
    // arrays it fills have static storage too.
    static std::once_flag sorted;
    // If several threads arrive first together, one does the work and the others wait until it has
    // finished, after which they see the filled arrays. Later calls only check the flag. Nothing
    // writes to the arrays after this point, so the lookups can read them without a lock.
    std::call_once(sorted, [] {
        // strcmp compares bytes as unsigned values and puts a word before any longer word that
        // starts with it, so par comes before pard. The comparison in FindRTFKeyword must keep
        // exactly this order, or the binary search would miss rows. The stable sort leaves equal
        // words, such as the two pnuld rows, in the order in which they are written.
        std::stable_sort(std::begin(g_keywords), std::end(g_keywords),
            [](const TRVRTFsymbol& a, const TRVRTFsymbol& b) { return std::strcmp(a.Keyword, b.Keyword) < 0; });
        // Has to follow the sort, so that g_names[i] and g_keywords[i] describe the same row. An
        // index found in one array is used directly in the other.
        for (int i = 0; i < KeywordCount; ++i)
            g_names[i] = g_keywords[i].Keyword;
        // Kept outside the loop so that it only moves forward: the whole range table is built in
        // one pass over the rows, not one pass for each byte value.
        int row = 0;
        // Runs to 256 inclusive. No byte reaches that value, so the last round moves row past
        // whatever is left and stores 391 as the end of the last range.
        for (int c = 0; c <= 256; ++c) {
            // The bound is tested first, so that g_names is not read past its end. The cast
            // matters where char is signed, since bytes above 127 would otherwise compare as
            // negative. Reading byte 0 requires that no keyword in the table is empty.
            while (row < KeywordCount && static_cast<unsigned char>(g_names[row][0]) < c)
                ++row;
            // Here row is the first row whose first byte is c or more. The sorted table starts
            // with the line feed (10) and the carriage return (13), so entry 10 is 0, entries 11
            // to 13 are 1 and entry 14 is 2.
            g_rangeStart[c] = row;
        }
    });
}

}

// Needs no sorting, as the count is fixed at compile time. It is the exclusive upper limit for the
// index of RTFKeyword, so a caller can walk the table from 0 to the count less one.
int RTFKeywordCount() { return KeywordCount; }

// The index is a position in the sorted table, normally one returned by FindRTFKeyword, and it is
// not checked: the caller must sort out -1 first and stay below RTFKeywordCount. The reference
// stays valid for the life of the process, because the table is static and its rows do not move
// again.
const TRVRTFsymbol& RTFKeyword(int index)
{
    // Needed here as well as in the lookup, since a caller may walk the table by index without
    // having searched for a word before.
    EnsureKeywordsSorted();
    return g_keywords[index];
}

// Returns the row's index for RTFKeyword, or -1. The whole text must match a row: keys have no
// leading backslash, and a number after the word must already be cut off, so fs is found and fs24
// is not. The text need not end in a zero byte, because only its stated length is read.
int FindRTFKeyword(std::string_view keyword)
{
    // Must come before g_rangeStart is read. Until the table is prepared all its entries are 0,
    // every range would look empty and every word would be reported as unknown.
    EnsureKeywordsSorted();
    // An empty view has no first byte, so it has to be turned away before keyword[0] is read.
    if (keyword.empty())
        return -1;
    // Used as an array index below; without the cast, a byte above 127 could become a negative
    // index where char is signed.
    const unsigned char first = static_cast<unsigned char>(keyword[0]);
    // A byte that starts no row gives begin equal to end. No row starts with a capital letter, so
    // Par leaves an empty range and the search ends at once with -1.
    const auto begin = std::begin(g_names) + g_rangeStart[first];
    // The sum is computed as int, so byte 255 leads to entry 256 and does not wrap round to 0.
    const auto end = std::begin(g_names) + g_rangeStart[first + 1];
    // Byte order; the rows of the range share the first byte.
    const auto less = [](std::string_view row, std::string_view key) {
        // Limits the comparison to the bytes that both texts have. Neither view is read beyond its
        // own length.
        const size_t n = std::min(row.size(), key.size());
        // Starts at 1 because byte 0 is known to be equal for every row in the range. This makes
        // the comparison valid only inside such a range, not over the whole table.
        for (size_t i = 1; i < n; ++i)
            if (row[i] != key[i])
                return static_cast<unsigned char>(row[i]) < static_cast<unsigned char>(key[i]);
        // Reached when one text begins with the other, or when they are equal. The shorter one
        // comes first, as in the sort, and equal texts give false, as a strict ordering requires.
        return row.size() < key.size();
    };
    // Finds the first row that is not below the keyword, which is not yet a match. Where a word
    // has two rows, this is the earlier one.
    const auto it = std::lower_bound(begin, end, keyword, less);
    // The end test comes first, since end may lie past the array or on a row with another first
    // byte. The size test is a cheap rejection: for fs24 the search stops at fscript, 7 bytes
    // against 4. With equal sizes the reversed comparison decides: qd stops at qj and is below it,
    // so the result is -1. If neither is below the other, they are equal.
    if (it == end || it->size() != keyword.size() || less(keyword, *it))
        return -1;
    // Measured from the start of g_names and not from begin, because callers need the index in the
    // whole table, not the position within the range.
    return static_cast<int>(it - std::begin(g_names));
}
