// RTF import settings and the builder that turns the RTF reader's events into items of a document
// and into text, paragraph and list styles of its style sheet.
#pragma once

#include "richtext/core/RVItem.h"
#include "richtext/io/RVRTF.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCustomRVData;
class TRVStyle;
class TRVTableCellData;

enum TRVReaderUnicode { rvruMixed, rvruNoUnicode, rvruOnlyUnicode };
enum TRVReaderStyleMode { rvrsUseSpecified, rvrsUseClosest, rvrsAddIfNeeded };
enum TRVRTFHighlight { rtfhlIgnore, rtfhlFixedColors, rtfhlColorTable };

// The settings a viewer publishes as RTFReadProperties and the builder of one read at a time. Owns
// its reader only during a read; does not own the documents it fills.
class TRVRTFReaderProperties {
public:
    TRVRTFReaderProperties();
    virtual ~TRVRTFReaderProperties();
    TRVRTFReaderProperties(const TRVRTFReaderProperties&) = delete;
    TRVRTFReaderProperties& operator=(const TRVRTFReaderProperties&) = delete;

    // --- settings ---
    TRVReaderUnicode UnicodeMode = rvruNoUnicode;
    TRVReaderStyleMode TextStyleMode = rvrsUseClosest;
    TRVReaderStyleMode ParaStyleMode = rvrsUseClosest;
    bool IgnorePictures = false;
    bool IgnoreTables = false;
    bool IgnoreBookmarks = false;
    bool IgnoreNotes = false;
    bool IgnoreSequences = false;
    bool UseHypertextStyles = false;
    bool SkipHiddenText = true;
    bool AutoHideTableGridLines = false;
    bool LineBreaksAsParagraphs = false;
    bool ReadDocParameters = false;
    bool UseSingleCellPadding = false;
    bool ExtractMetafileBitmaps = true;
    TRVRTFHighlight ConvertHighlight = rtfhlColorTable;
    bool StoreImagesFileNames = false;
    bool BasePathLinks = true;
    int TextStyleNo() const { return m_textStyleNo; }
    int ParaStyleNo() const { return m_paraStyleNo; }
    // Both raise qv::Exception "Value must not be negative" for a negative value.
    void SetTextStyleNo(int value);
    void SetParaStyleNo(int value);

    // The folder of the file being read (or the source address of pasted RTF); set by callers.
    std::string BasePath;
    // Documents that receive the header and footer; none: headers and footers are skipped.
    TCustomRVData* HeaderDocument = nullptr;
    TCustomRVData* FooterDocument = nullptr;
    // Distances of the header and footer from the paper edge in millimetres (-1: none was read).
    int HeaderYMM = -1;
    int FooterYMM = -1;
    // Consulted by the closest-style searches: clear allowed to keep a style from being chosen.
    std::function<void(int styleNo, bool textStyle, bool& allowed)> OnStyleFilter;
    // The host's own making of picture items: given the document being filled, the graphic read
    // (nullptr when none could be; the hook takes it by moving it out, else it is freed), the
    // position, the picture's RTF record (nullptr for a linked picture) and whether the picture
    // stands in a HYPERLINK field, it gives the item and its text; no item inserts nothing. A
    // hyperlink's target then gives the item its tag and style number as for the builder's own
    // pictures. Unset: the builder makes picture items itself.
    std::function<void(TCustomRVData& doc, std::unique_ptr<TRVGraphic>& graphic, TRVRTFPosition position,
        TRVRTFPicture* picture, bool hyperlink, std::string& itemText, std::unique_ptr<TCustomRVItemInfo>& item)>
        OnPicture;

    // The result code of the last read (0 success).
    int ErrorCode = 0;

    // Reads a file onto the end of the document; a result code of the reader (9 for an exception).
    int ReadRTFFile(const std::string& fileName, TCustomRVData* rvData);
    // Inserts RTF at index; index receives the index after the last inserted item (-1 when none).
    int InsertRTFFromStream(TStream& stream, TCustomRVData* rvData, int& index);
    // True after a read that ended because the document refused its first item.
    bool InsertionRefused() const { return m_insertionRefused; }
    void Assign(const TRVRTFReaderProperties& source);

protected:
    // A hook for descendants that translate keywords; nothing here.
    virtual void DoTranslateKeyword(TRVRTFReader& reader, const std::string& keyword, int param, bool hasParam,
        std::string& text, bool& doDefault);

private:
    struct SubData;
    struct ListMaps;
    // What a text run asks of its style, in the units of the style sheet.
    struct TextStyleWish {
        TRVStyle* Sheet = nullptr;
        int StyleCount = 0;
        std::string FontName;
        int Charset = 0;
        int Size = 0;
        qv::TColor Color = 0, BackColor = 0, UnderlineColor = 0;
        qv::TFontStyles FontStyles = 0;
        bool Caps = false;
        int HScale = 100;
        int Spacing = 0;
        int Script = 0; // TRVSubSuperScriptType
        int VShift = 0;
        int UnderlineType = 0; // TRVUnderlineType
        int Protection = 0;    // TRVProtectOptions
        bool Unicode = false;
        bool Hyperlink = false;
        friend bool operator==(const TextStyleWish&, const TextStyleWish&) = default;
    };

    int Read(TCustomRVData* rvData, bool insert, int index, const std::function<int(TRVRTFReader&)>& run);
    void AttachReader(TRVRTFReader& reader);
    void DetachReader();

    // Items
    void AddItem(std::unique_ptr<TCustomRVItemInfo> item, std::string text, TRVRTFPosition position);
    int ParaStyleForPosition(TRVRTFPosition position);
    int PreviousParaNo() const;
    bool DocLastTakesLine(TCustomRVData* doc) const;

    // Handlers
    void NewText(const std::string& text, TRVRTFPosition position);
    void NewUnicodeText(const std::u16string& text, TRVRTFPosition position);
    // A run of 8-bit (ansi) or UTF-16 (wide) text: where the file gives complex-script text
    // formatting of its own (\ab, \ai, \afs), the parts of the run in a complex script and the
    // rest go in as items of their own styles; otherwise the run is one item.
    void AddScriptRuns(const std::string* ansi, const std::u16string* wide, TRVRTFPosition position);
    void AddTextRun(const std::string* ansi, const std::u16string* wide, TRVRTFPosition position);
    // The style of a run that the reader delivers as the rest of the text run before it (a change
    // between 8-bit text and \u characters alone parted them), right after the text item made of
    // that text, in a style that differs from the run's styleNo only in its charset or in Unicode:
    // one Unicode style for both, which the item before takes at once. styleNo itself otherwise.
    int StyleJoiningPreviousRun(int styleNo);
    void NewPicture(TRVRTFPicture* picture, std::unique_ptr<TRVGraphic>& graphic, TRVRTFPosition position,
        const std::string& fileName, bool& inserted);
    void ImportLinkedPicture(const std::string& location, std::unique_ptr<TRVGraphic>& graphic, bool& invalid);
    void NewSeq(TRVRTFPosition position, const std::string& name, TRVRTFSeqType type, bool reset, int startFrom);
    void Note(TRVRTFNoteEventType what, TRVRTFPosition position);
    void HeaderFooter(TRVRTFHeaderFooterType type, bool starting, bool& supported);
    void Table(TRVRTFTableEventKind kind, bool& processed);

    // Tables
    struct TableBuild;
    // The table being filled: the innermost open record when it is a table's; nullptr otherwise.
    TableBuild* CurrentTable() const;
    // Starts a table standing at nesting level `outerLevel` (0 in the document or a note).
    void StartTable(int outerLevel);
    // Adds the table (freed when it has no cells) and, when its last row was not finished, the
    // content read for that row as paragraphs after it.
    void EndTable(bool completed);
    void EndCell();
    void EndRow();
    void MoveRowIntoTable(TableBuild& build);
    void FinishTableProperties(TableBuild& build);
    void SpillScratchRow(TableBuild& build);
    // The paragraph style of a table aligned left (0), right (1) or centred (2), standing at
    // `leftIndent` pixels.
    int TableParaStyle(int alignment, int leftIndent = 0);
    // Paragraph style paraNo with that reading order, found or added (paraNo itself when the
    // styles are not added as needed).
    int DirectionParaStyle(int paraNo, TRVBiDiMode direction);
    // An empty paragraph in the cell text style for a cell that holds nothing.
    void AddEmptyCellParagraph(TRVTableCellData& cell);
    // An empty text item in the current text style, added at `position`, which takes the first
    // pending bookmark.
    void AddBookmarkItem(TRVRTFPosition position);
    // Gives the item the first pending bookmark as its checkpoint.
    void TakePendingBookmark(TCustomRVItemInfo& item);
    // Bookmarks still waiting when the read ends go on empty items at its end.
    void PlacePendingBookmarks();
    void UpdateMarker();
    void EndParsing();

    // Styles
    int FindTextStyle(bool unicode, bool noteReference);
    int FindTextStyleFor(const TextStyleWish& wish);
    // The paragraph style for the reader's current paragraph properties, or for `para`.
    int FindParaStyle();
    int FindParaStyle(TRVRTFParaProperties& para);
    bool StyleAllowed(int index, bool textStyle) const;

    // Hyperlinks
    bool InHyperlink() const;
    void ReadHyperlinkField(std::string& target, std::string& hint) const;

    // Lists
    // True when the paragraph gets a list marker: an old-style one, or a list override that
    // names a list of the list table.
    bool GetsListMarker(const TRVRTFParaProperties& para) const;
    // Adds the paragraph's list marker; true when one was added.
    bool AddMarkerIfNeeded();
    void CompletePendingMarker();
    int OldStyleListStyle(const TRVRTFMarkerProperties& marker);
    void MakeListStyles();

    int m_textStyleNo = 0;
    int m_paraStyleNo = 0;
    bool m_insertionRefused = false;

    // Working state of one read.
    TRVRTFReader* m_reader = nullptr;
    TCustomRVData* m_target = nullptr;
    TCustomRVData* m_curDoc = nullptr;
    TRVStyle* m_style = nullptr;
    bool m_insertMode = false;
    int m_insertIndex = 0;
    int m_lastInserted = -1;
    bool m_firstInsert = true;
    int m_insertedCount = 0;
    double m_factor = 1.0;
    // Bookmarks begun since the last item, in their order; each becomes a checkpoint.
    std::vector<std::string> m_pendingBookmarks;
    TCustomRVData* m_pageBreakDoc = nullptr;
    bool m_pageBreakPending = false;
    int m_lastMarkerIndex = -1;
    TCustomRVData* m_lastMarkerDoc = nullptr;
    // The note reference a \chftn added last, and the document it stands in.
    int m_noteRefIndex = -1;
    TCustomRVData* m_noteRefDoc = nullptr;
    TRVRTFPosition m_hiddenPosition = rtf_ts_ContinuePara;
    std::vector<std::unique_ptr<SubData>> m_subData;
    std::unique_ptr<ListMaps> m_lists;
    std::vector<std::pair<TextStyleWish, int>> m_textStyleCache;
    int m_tableParaStyle = -1;
    // While the content of an unfinished row moves out of its table, paragraphs get no markers.
    bool m_markersSuspended = false;
    // Whether the text being added takes the complex-script formatting, and whether the text
    // added last did (for the rest of a run that comes in two parts).
    bool m_complexRun = false;
    bool m_lastRunComplex = false;
};
