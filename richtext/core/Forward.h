// Forward declarations of the rich-text library, so that headers stay light.
#pragma once

class EZozaRizaError;
class TStream;
class TRVMemoryStream;
class TRVIntegerList;
class TRVColorList;

class TCustomRVInfo;
class TCustomRVInfos;
class TCustomRVFontInfo;
class TFontInfo;
class TFontInfos;
class TRVRect;
class TRVBooleanRect;
class TRVBorder;
class TRVBackgroundRect;
class TRVTabInfo;
class TRVTabInfos;
class TCustomRVParaInfo;
class TParaInfo;
class TParaInfos;
class TRVMarkerFont;
class TRVListLevel;
class TRVListLevelCollection;
class TRVListInfo;
class TRVListInfos;
class TRVSTFontInfo;
class TRVSTParaInfo;
class TRVSTListInfo;
class TRVStyleTemplate;
class TRVStyleTemplateCollection;
class TRVStyle;
class TRVWordPainter;
class TRVWordMisspellPainter;
class TRVWordPainterList;

// The document class; the style sheet only passes it through.
class TCustomRVData;
