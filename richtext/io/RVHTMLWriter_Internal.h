// What the two HTML dialects share: the writer's settings, text conversion, checkpoint anchors,
// hyperlink tags, item content, the notes section and the head lines both write.
#pragma once

#include "richtext/core/CRVData.h"

#include <string>
#include <string_view>
#include <vector>

class TCustomRVNoteItemInfo;

namespace HTMLWriter {

class TRVHTMLDocWriter;

// The HTML lists open at a point of the page. A deeper level opens inside the list item of the
// level above it, so that the page nests as HTML parsers expect.
class TRVHTMLLists {
public:
    TRVHTMLLists(TRVHTMLDocWriter& writer, bool css)
        : W(writer)
        , m_css(css)
    {
    }
    bool ItemOpen() const { return m_depth > 0 && m_itemOpen[m_depth - 1]; }
    // Whether a paragraph starting with this item goes into a deeper level of the open list; the
    // open list item then stays open around it.
    bool GoesDeeper(const TCustomRVItemInfo& item) const;
    // "</li>" and a line end for the open list item.
    void CloseItem();
    // Closes and opens list levels so that a list item of the marker can follow.
    void Enter(TRVMarkerItemInfo& marker, const TRVListLevelCollection& levels);
    // The caller wrote the marker's "<li...>".
    void ItemOpened() { m_itemOpen[m_depth - 1] = true; }
    void CloseAll();

private:
    void CloseLevel();
    TRVHTMLDocWriter& W;
    bool m_css;
    int m_listNo = -1;
    int m_depth = 0;
    std::vector<bool> m_itemOpen;
    const TRVListLevelCollection* m_levels = nullptr;
};

// The numbered anchors of one page: the documents written into it (table cells, notes) number
// theirs on from the page's counter, with the page's prefix, so that no two anchors of the page
// share a name.
struct TRVHTMLPageAnchors {
    std::string Prefix = "ZozaRizaCheckpoint";
    int Next = 0;
};

// One document's export: the caller's settings and the state both dialects keep.
class TRVHTMLDocWriter {
public:
    TRVHTMLDocWriter(TCustomRVData& rvData, TStream& stream, const std::string& path, const std::string& imagesPrefix,
        TRVSaveOptions options, qv::TColor color, int& imgSaveNo, TRVList<TRVHTMLBulletInfo>& savedImages, bool css);
    ~TRVHTMLDocWriter();
    TRVHTMLDocWriter(const TRVHTMLDocWriter&) = delete;
    TRVHTMLDocWriter& operator=(const TRVHTMLDocWriter&) = delete;

    TCustomRVData& Doc;
    TStream& Out;
    TRVStyle& Style;
    TRVSaveOptions Options;
    qv::TColor Color;
    int& ImgSaveNo;
    TRVList<TRVHTMLBulletInfo>& SavedImages;
    // The items' view of the export; CurrentFileColor follows the paragraph in the CSS dialect.
    TRVHTMLSaveContext Context;
    // The prefix of the page's numbered checkpoint anchors; set by the page's own writer only
    // (the documents written into the page use the page's).
    void SetCheckpointPrefix(const std::string& prefix);

    bool XHTML() const { return Options & rvsoXHTML; }
    bool UTF8() const { return Options & rvsoUTF8; }
    void Write(std::string_view text) { Out.WriteString(text); }
    // Raw HTML that the document or the program gives (code-marked text, the extra HTML, the
    // control's item export): written as it stands, past the page's cleaning.
    void WriteRaw(std::string_view text);
    void WriteLine(std::string_view text)
    {
        Out.WriteString(text);
        Out.WriteString("\r\n");
    }
    // 8-bit HTML of the style sheet's default code page as the page holds it: in UTF-8 on a
    // UTF-8 page, with character references for what the page's code page is not.
    std::string Page(std::string_view text) const;
    // The same for CSS in the page's style element, with CSS escapes.
    std::string PageCSS(std::string_view css) const;
    // The charset of the page: "UTF-8", or that of text style 0 (empty when it has none).
    std::string CharsetName() const;
    // The code page the page is read in.
    TRVCodePage PageCodePage() const;
    // The XML declaration (XHTML only) and "<title>" + the escaped title + "</title>" after
    // the given opening text.
    void WriteXMLDeclaration();
    void WriteTitle(std::string_view before, const std::string& title);
    void WriteContentTypeMeta();
    std::string ExtraHTML(TRVHTMLSaveArea area, bool css);
    std::string ParaExtra(int itemNo, bool css, bool opening);

    // The name of an anchor as the page holds it: on an XHTML page of the CSS dialect, which
    // declares a DTD, a name token (each character but letters, digits and ". - _ :" an
    // underscore); on other pages the name itself.
    std::string AnchorName(std::string_view name) const;
    // The anchor of a checkpoint: its escaped name, or the prefix and the anchor counter.
    void WriteCheckpoint(const TRVCPInfo& checkpoint);
    // The opening tag of a hyperlink item, or empty when it has neither target nor attributes;
    // callerAttributes (a class) go first.
    std::string HyperlinkTag(int itemNo, const std::string& callerAttributes);
    // The title attribute of an item's hint; empty without one.
    std::string HintAttribute(const TCustomRVItemInfo& item);
    // A non-text item's HTML: the control's export, else the item's own.
    void WriteNonTextItem(int itemNo);
    // A text item's HTML; symbolFont sends its characters through the Symbol entities.
    void WriteText(int itemNo, int styleNo, bool symbolFont);
    // The footnotes and then the endnotes of a root document, each kind after a grey rule.
    void WriteNotes(bool css);

    static bool WrittenToHTML(const TCustomRVFontInfo& style)
    {
        return (style.Options & rvteoHTMLCode) || !(style.Options & rvteoRTFCode);
    }
    // The text style of a text item (its actual style) or of a non-text item (its associated
    // style, -1 for none); styles beyond the style sheet count as 0.
    int TextStyleOf(int itemNo) const;

private:
    void WriteNotesOfKind(bool css, bool footnotes);
    TRVHTMLPageAnchors m_ownAnchors;
    // The page's anchors: this writer's own when it writes the page, else those of the writer
    // of the page it writes into.
    TRVHTMLPageAnchors* m_anchors;
};

// A page as its parsers read it: characters neither HTML nor XML can hold (control characters,
// lone surrogates) are left out, an ampersand that starts no reference stands for itself, and
// on a UTF-8 page a byte sequence that is no UTF-8 becomes U+FFFD. An XHTML page, which XML
// reads without the DTD, gets numeric references in place of HTML entity names.
std::string CleanPageText(std::string_view html, bool utf8, bool xhtml);

// The stream a page is written through: each piece written goes on through CleanPageText. The
// writers and the items write whole tokens at a time (an entity, a UTF-8 character, a numeric
// reference never spans two pieces), so cleaning piece by piece cleans the page. Does not own
// its target, which may be the page stream of the page a document is written into.
class TRVPageStream : public TStream {
public:
    TRVPageStream(TStream& target, TRVSaveOptions options)
        : m_target(target)
        , m_page(dynamic_cast<TRVPageStream*>(&target))
        , m_utf8(options & rvsoUTF8)
        , m_xhtml(options & rvsoXHTML)
    {
    }
    // Writes the piece to the page as it stands, not cleaned here nor by an enclosing page stream.
    void WriteRaw(std::string_view piece);
    std::int64_t Read(void* buffer, std::int64_t count) override { return m_target.Read(buffer, count); }
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override { return m_target.Seek(offset, origin); }
    std::int64_t GetSize() const override { return m_target.GetSize(); }
    void SetSize(std::int64_t newSize) override { m_target.SetSize(newSize); }

private:
    TStream& m_target;
    TRVPageStream* m_page;
    bool m_utf8;
    bool m_xhtml;
};

// Attributes for a page-break before an item.
inline const char* PageBreakCSS() { return "page-break-before: always;"; }

} // namespace HTMLWriter
