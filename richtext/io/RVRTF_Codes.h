// The codes of the RTF keyword table: destination keywords, property handlers and special keywords.
// The keyword table (RVRTF_Keywords.cpp) and the reader (RVRTF*.cpp) must stay in step with it.
#pragma once

// Destination keywords (kind rtf_kwd_Dest).
enum TRVRTFDestKeyword : int {
    // The values come from the position, counted from 0, so a code put in the middle shifts those
    // after it. The reader takes idestObjData only inside an idestObject that it keeps, and skips
    // idestResult once that object was inserted. idestShpPict and idestNonShpPict are a similar
    // pair: the second is read as text only if the first put no picture in.
    idestObject, idestObjData, idestResult, idestShpPict, idestNonShpPict, idestNestTableProps, idestSkip,
    // idestColorTable, idestFontTable and idestStyleSheet empty their table when they begin, so a
    // repeated one replaces what an earlier one gave. idestHeader, idestFooter and idestFootnote
    // are skipped unless the host handles them.
    idestColorTable, idestFontTable, idestFooter, idestFootnote, idestHeader, idestStyleSheet, idestPict,
    // idestFldInst counts only directly inside idestField, and idestPNTextAfter and
    // idestPNTextBefore only directly inside idestPN; elsewhere their content is skipped.
    idestBmkStart, idestField, idestFldInst, idestFldRslt, idestPN, idestPNTextAfter, idestPNTextBefore,
    // These nest as idestListTable, idestList, idestListLevel, then idestLevelText or
    // idestLevelNumbers. The reader checks the parent, and a level outside a list is skipped.
    idestListTable, idestList, idestListName, idestListLevel, idestLevelText, idestLevelNumbers,
    // idestListOverride must stand in idestListOverrideTable and idestLOLevel in
    // idestListOverride. idestListPicture belongs to idestListTable, not to the override table.
    idestListOverrideTable, idestListOverride, idestLOLevel, idestListPicture
};

// Special keywords (kind rtf_kwd_Spec).
enum TRVRTFSpecKeyword : int { ispecBin, ispecHex, ispecSkipDest };

// Property handlers (kind rtf_kwd_Prop). Keywords that share a code differ in their default.
enum TRVRTFPropCode : int {
    // The values start at 0 here as well, so the same number occurs in the three enums. A code has
    // a meaning only together with the keyword's kind.
    ipropBold, ipropItalic, ipropStrike, ipropUnderline, ipropUnderlineType, ipropUnderlineColor, ipropCaps,
    ipropFontSize, ipropLanguage, ipropDefLanguage, ipropTextColor, ipropCharBackColor, ipropHighlight,
    ipropParaBackColor, ipropParaForeColor, ipropParaShading, ipropLeftIndent, ipropRightIndent, ipropFirstIndent,
    ipropPlain, ipropUnicode, ipropUnicodeSkip, ipropCols, ipropSectBreak, ipropPgnX, ipropPgnY, ipropPgnFormat,
    ipropAlignment, ipropPaperWidth, ipropPaperHeight, ipropMarginLeft, ipropMarginRight, ipropMarginTop,
    ipropMarginBottom, ipropHeaderY, ipropFooterY, ipropPageNumberStart, ipropFacingPages, ipropMirrorMargins,
    ipropViewScale, ipropViewZoomKind, ipropLandscape, ipropCell, ipropRow, ipropInTable, ipropItap, ipropPard,
    ipropFtnAlt, ipropChFtn, ipropSectd, ipropCharScaleX, ipropCharSpacing, ipropSubSuper, ipropVShiftUp,
    ipropVShiftDown, ipropFont, ipropAssocFont, ipropSpaceBefore, ipropSpaceAfter, ipropRed, ipropGreen, ipropBlue,
    ipropFontFamily, ipropFontCharset, ipropHidden, ipropStyleNo, ipropCharStyleNo, ipropSectStyleNo, ipropBasedOn,
    ipropNext, ipropAdditive, ipropStyleHidden, ipropDefFont, ipropLineSpacing, ipropLineSpacingMulti,
    ipropBorderStyle, ipropCharBorder, ipropParaBorderSide, ipropBorderWidth, ipropBorderColor, ipropBorderSpace,
    ipropPicW, ipropPicH, ipropPicWGoal, ipropPicHGoal, ipropPicScaleX, ipropPicScaleY, ipropWBMBitsPixel,
    ipropWBMPlanes, ipropWBMWidthBytes, ipropPicType, ipropWMetafile, ipropPicBmp, ipropAnsiCodePage, ipropPage,
    ipropKeep, ipropKeepN, ipropLastRow, ipropTrowd, ipropRowAlign, ipropRowHeader, ipropRowGapH, ipropRowLeft,
    ipropRowHeight, ipropRowPadL, ipropRowPadT, ipropRowPadR, ipropRowPadB, ipropRowPadUnitL, ipropRowPadUnitT,
    ipropRowPadUnitR, ipropRowPadUnitB, ipropRowSpcL, ipropRowSpcT, ipropRowSpcR, ipropRowSpcB, ipropRowSpcUnitL,
    ipropRowSpcUnitT, ipropRowSpcUnitR, ipropRowSpcUnitB, ipropRowWidth, ipropRowWidthUnit, ipropCellVMerge,
    ipropCellHMerge, ipropCellWidth, ipropCellWidthUnit, ipropCellColor, ipropCellForeColor, ipropCellShading,
    ipropCellVAlign, ipropCellX, ipropRowBorderSide, ipropCellBorderSide, ipropNoOverlap, ipropPNSecLvl, ipropPNLevel,
    ipropPNHang, ipropPNNumType, ipropPNBold, ipropPNItalic, ipropPNUnderline, ipropPNStrike, ipropPNColor,
    ipropPNFont, ipropPNFontSize, ipropPNIndent, ipropPNSpacing, ipropPNAlign, ipropPNStart, ipropListId,
    ipropListSimple, ipropLevelStartAt, ipropLevelNumberType, ipropLevelJustify, ipropLevelOld, ipropLevelIndent,
    ipropLevelSpace, ipropLevelFollow, ipropLevelLegal, ipropLevelNoRestart, ipropLOCount, ipropLOStart,
    ipropListOverride, ipropListLevel, ipropTabPos, ipropTabKind, ipropTabLeader, ipropListTab, ipropObjType,
    ipropObjWidth, ipropObjHeight, ipropPixCellWidth, ipropPixCellHeight, ipropPixTableWidth, ipropParaDirection,
    ipropPixBorderInnerWidth, ipropLevelPicture, ipropPageBreakBefore,
    ipropAssocBold, ipropAssocItalic, ipropAssocFontSize, ipropCharDirection, ipropRowDirection,
    ipropCellEndsParagraph, ipropPixBorderHSpacing
};
