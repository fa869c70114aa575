// The HTML writer in the attribute dialect (font, b, i, align and bgcolor), what both dialects
// share, and the picture files of an export.
#include "richtext/io/RVHTMLWriter.h"

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/CodePage.h"
#include "platform/Shell.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVUni.h"
#include "richtext/layout/RVBack.h"
#include "richtext/io/RVHTMLWriter_Internal.h"

#include <climits>
#include <filesystem>
#include <fstream>

namespace HTMLWriter {

namespace {

// The anchors of the page being written on this thread; nullptr between pages.
thread_local TRVHTMLPageAnchors* CurrentPageAnchors = nullptr;

} // namespace

// Prepares one page or one nested piece of it. The context repeats the settings because items are
// given it when they write themselves.
TRVHTMLDocWriter::TRVHTMLDocWriter(TCustomRVData& rvData, TStream& stream, const std::string& path,
    const std::string& imagesPrefix, TRVSaveOptions options, qv::TColor color, int& imgSaveNo,
    TRVList<TRVHTMLBulletInfo>& savedImages, bool css)
    : Doc(rvData)
    , Out(stream)
    , Style(*rvData.GetRVStyle())
    , Options(options)
    , Color(color)
    , ImgSaveNo(imgSaveNo)
    , SavedImages(savedImages)
{
    Context.Path = path;
    Context.ImagesPrefix = imagesPrefix;
    Context.ImageCounter = &imgSaveNo;
    Context.CurrentFileColor = color;
    Context.SaveOptions = options;
    Context.UseCSS = css;
    Context.Bullets = &savedImages;
    // PageCodePage reads Style and Options, which the initialiser list has set by now.
    Context.PageCodePage = PageCodePage();
    // The first writer on a thread owns the anchor numbering. Writers created while it lives, such
    // as those for notes, share its counter, so numbered anchors do not repeat within a page.
    if (!CurrentPageAnchors)
        CurrentPageAnchors = &m_ownAnchors;
    m_anchors = CurrentPageAnchors;
}

// The owner alone clears the pointer, which would otherwise refer to a destroyed member; the next
// page then starts its own numbering.
TRVHTMLDocWriter::~TRVHTMLDocWriter()
{
    if (CurrentPageAnchors == &m_ownAnchors)
        CurrentPageAnchors = nullptr;
}

void TRVHTMLDocWriter::SetCheckpointPrefix(const std::string& prefix)
{
    // The prefix belongs to the whole page, so a nested writer's request to change it has no
    // effect.
    if (m_anchors == &m_ownAnchors)
        m_ownAnchors.Prefix = prefix;
}

std::string TRVHTMLDocWriter::Page(std::string_view text) const
{
    // Takes text in the document's default code page. Text in another code page, such as that of
    // an 8-bit text style, goes through Context.PageText directly.
    return Context.PageText(Doc.GetDefaultCodePage(), text);
}

std::string TRVHTMLDocWriter::PageCSS(std::string_view css) const
{
    return Context.PageText(Doc.GetDefaultCodePage(), css, true);
}

namespace {

// A page in this character set can name it, but PageCodePage still keeps its text to ASCII.
constexpr int OEMCharset = 255;

// The character set whose name the page's charset is: text style 0's, the one of the ANSI code
// page for the default character set; -1 when no charset name says it.
int PageCharset(const TRVStyle& style)
{
    // Without text styles there is nothing to take a character set from.
    if (style.TextStyles().Count() == 0)
        return -1;
    const int charset = style.TextStyles()[0].Charset;
    if (charset != qv::DEFAULT_CHARSET)
        return GetHTMLCharsetName(charset).empty() ? -1 : charset;
    // The default character set is the system's ANSI code page: the page says which it is, so
    // that its 8-bit text is not read in another one.
    static const int known[] = {0, 128, 129, 130, 134, 136, 161, 162, 163, 177, 178, 186, 204, 222, 238};
    // The first character set in the list whose code page equals the system's ANSI one is used. If
    // none matches, the page names no charset and its text is kept to ASCII.
    for (int candidate : known)
        if (CharsetToCodePage(candidate) == static_cast<TRVCodePage>(qv::AnsiCodePage()))
            return candidate;
    return -1;
}

} // namespace

// Returns an empty string when the page cannot name its charset; the XML declaration and the meta
// tag then leave it out. It has to agree with PageCodePage, which decides how the text is actually
// encoded.
std::string TRVHTMLDocWriter::CharsetName() const
{
    if (UTF8())
        return "UTF-8";
    const int charset = PageCharset(Style);
    return charset < 0 ? std::string() : GetHTMLCharsetName(charset);
}

TRVCodePage TRVHTMLDocWriter::PageCodePage() const
{
    if (UTF8())
        return rvHTMLPageUTF8;
    // A page that names no charset, or ASCII, keeps its text to ASCII.
    const int charset = PageCharset(Style);
    return charset < 0 || charset == OEMCharset ? rvHTMLPageASCII : CharsetToCodePage(charset);
}

// An XML declaration must be the very first thing in a document, so this is called before any
// other output of the page.
void TRVHTMLDocWriter::WriteXMLDeclaration()
{
    if (!XHTML())
        return;
    Write("<?xml version=\"1.0\"");
    const std::string charset = CharsetName();
    if (!charset.empty())
        Write(" encoding=\"" + charset + "\"");
    WriteLine("?>");
}

// The title is escaped first and converted to the page's encoding afterwards. The markup in before
// is written as it stands.
void TRVHTMLDocWriter::WriteTitle(std::string_view before, const std::string& title)
{
    WriteLine(std::string(before) + "<title>" + Page(EscapeHTMLText(title, false)) + "</title>");
}

void TRVHTMLDocWriter::WriteContentTypeMeta()
{
    const std::string charset = CharsetName();
    if (!charset.empty())
        WriteLine("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset + "\""
            + GetXHTMLTagEnd(Options) + ">");
}

// Puts text into the page without the cleaning a TRVPageStream does in Write. When Out is another
// kind of stream there is no cleaning to pass by.
void TRVHTMLDocWriter::WriteRaw(std::string_view text)
{
    if (auto* page = dynamic_cast<TRVPageStream*>(&Out))
        page->WriteRaw(text);
    else
        Out.WriteString(text);
}

// Asks the document for extra markup at one place of the page. Callers write the result raw, and
// an empty string adds nothing.
std::string TRVHTMLDocWriter::ExtraHTML(TRVHTMLSaveArea area, bool css)
{
    std::string code;
    Doc.SaveHTMLExtra(area, css, code);
    return code;
}

// Asks for the markup around a paragraph, with opening true before its tag and false after its
// end. At the end of the body the item number is the item count, one past the last item, so
// handlers must not use it as an index unchecked.
std::string TRVHTMLDocWriter::ParaExtra(int itemNo, bool css, bool opening)
{
    std::string code;
    Doc.DoSaveParaToHTML(&Doc, itemNo, css, opening, code);
    return code;
}

// Returns the number of the text style an item is written with, negative for a non-text item that
// has none. A number past the last style becomes 0, so callers still have to check that there is a
// style at all.
int TRVHTMLDocWriter::TextStyleOf(int itemNo) const
{
    const TCustomRVItemInfo* item = Doc.GetItem(itemNo);
    int styleNo = item->IsText() ? Doc.GetActualStyle(*item) : item->GetAssociatedTextStyleNo();
    if (styleNo >= Style.TextStyles().Count())
        styleNo = 0;
    return styleNo;
}

namespace {

// A name that may stand unquoted in an HTML 4 attribute.
bool PlainName(std::string_view name)
{
    // The loop accepts an empty name, which the return value then refuses, since an attribute
    // value without quotes cannot be empty.
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == ':'))
            return false;
    return !name.empty();
}

} // namespace

std::string TRVHTMLDocWriter::AnchorName(std::string_view name) const
{
    // Names change in XHTML with CSS alone; in other pages they go out as they are. Anchors and
    // the links to them both pass through here, so that they keep matching.
    if (!XHTML() || !Context.UseCSS)
        return std::string(name);
    // The DTD the page declares takes an anchor's name as a name token: letters, digits and
    // ". - _ :".
    const unsigned codePage = Doc.GetDefaultCodePage();
    // The replacement works on UTF-16, so a character of two bytes in the code page becomes one
    // underscore and is not cut in half. "my place" becomes "my_place".
    std::u16string token = qv::CodePageToUtf16(name, codePage);
    for (char16_t& c : token)
        if (!(IsCharAlphaNumericW(c) || c == u'.' || c == u'-' || c == u'_' || c == u':'))
            c = u'_';
    return qv::Utf16ToCodePage(token, codePage);
}

// Writes an empty anchor, named after the checkpoint when the options ask for it and it has a
// name, and by prefix and number otherwise.
void TRVHTMLDocWriter::WriteCheckpoint(const TRVCPInfo& checkpoint)
{
    if ((Options & rvsoUseCheckpointsNames) && !checkpoint.Name.empty())
        Write("<a name=\"" + Page(EscapeHTMLAttribute(AnchorName(checkpoint.Name))) + "\"></a>");
    else {
        // With the prefix "p" and the counter at 4 the name is p4: written as name=p4 in HTML and
        // as name="p4" in XHTML.
        const std::string name = AnchorName(m_anchors->Prefix + std::to_string(m_anchors->Next));
        Write("<a name="
            + (XHTML() || !PlainName(name) ? "\"" + Page(EscapeHTMLAttribute(name)) + "\"" : name) + "></a>");
    }
    // Named checkpoints advance the counter too, so the number in a name is the checkpoint's place
    // on the page whichever way the others are named.
    ++m_anchors->Next;
}

// Builds the opening tag of an item's link, or an empty string when the item gets none. The caller
// must write the closing tag just when the result is not empty.
std::string TRVHTMLDocWriter::HyperlinkTag(int itemNo, const std::string& callerAttributes)
{
    std::string target, extras;
    // The document supplies the target and further attributes; the item's own link number is
    // shifted by the document's first one.
    Doc.WriteHyperlink(Doc.GetItem(itemNo)->JumpIndex + Doc.FirstJumpNo, &Doc, itemNo, rvsfHTML, target, extras);
    // A web address typed without its scheme would be a file beside the page.
    target = qv::LinkAddress(target);
    // A link to a named anchor of the page names it as the anchor is named.
    if ((Options & rvsoUseCheckpointsNames) && target.size() > 1 && target[0] == '#')
        target = "#" + AnchorName(std::string_view(target).substr(1));
    const std::string caller = callerAttributes.empty() ? std::string() : " " + callerAttributes;
    const std::string extra = extras.empty() ? std::string() : " " + extras;
    if (!target.empty())
        return Page("<a" + caller + " href=\"" + EscapeHTMLAttribute(target) + "\"" + extra + ">");
    // Attributes without a target still make a tag, since a handler may have put the whole link
    // into them. The caller's own attributes alone do not.
    if (!extras.empty())
        return Page("<a" + caller + extra + ">");
    return {};
}

std::string TRVHTMLDocWriter::HintAttribute(const TCustomRVItemInfo& item)
{
    return Page(MakeHintAttribute(1, item.Hint));
}

// Writes an item that is not text. The document may export it in its own way; otherwise the item
// writes itself into the same stream with the shared context.
void TRVHTMLDocWriter::WriteNonTextItem(int itemNo)
{
    std::string exported;
    if (Doc.SaveItemToFile(Context.Path, &Doc, itemNo, rvsfHTML, UTF8(), exported)) {
        // For a UTF-8 page the exported code arrives as raw UTF-16 bytes and is converted first.
        // It is HTML already, so it goes out raw.
        WriteRaw(UTF8() ? qv::Utf16ToUtf8(RawUnicodeToWideString(exported)) : exported);
        return;
    }
    Doc.GetItem(itemNo)->SaveToHTML(Out, Doc, itemNo, Doc.GetItemTextRaw(itemNo), Context);
}

// Writes the characters of one text item, without its font tags, which the callers put around it.
void TRVHTMLDocWriter::WriteText(int itemNo, int styleNo, bool symbolFont)
{
    const TCustomRVItemInfo* item = Doc.GetItem(itemNo);
    std::string exported;
    if (Doc.SaveItemToFile(Context.Path, &Doc, itemNo, rvsfHTML, UTF8(), exported)) {
        WriteRaw(UTF8() ? qv::Utf16ToUtf8(RawUnicodeToWideString(exported)) : exported);
        return;
    }
    const std::string& text = Doc.GetItemTextRaw(itemNo);
    if (text.empty()) {
        // An empty line keeps its height.
        if (Doc.IsFromNewLine(itemNo) && (itemNo + 1 == Doc.GetItemCount() || Doc.IsParaStart(itemNo + 1)))
            Write("<br" + GetXHTMLTagEnd(Options) + ">");
        return;
    }
    const bool htmlCode = Style.TextStyles()[styleNo].Options & rvteoHTMLCode;
    std::string html;
    // Characters of a symbol font are mapped to characters the page can show. HTML code is
    // excluded because its letters are markup.
    if (symbolFont && !htmlCode)
        html = item->IsUnicode() ? SymbolCharsToHTMLW(text) : SymbolCharsToHTML(text);
    else if (item->IsUnicode())
        html = UTF8() ? RawUnicodeToUTF8HTML(text, htmlCode) : RawUnicodeToHTML(text, htmlCode);
    else {
        // 8-bit text is in the code page of its own style, which can differ from the document's
        // default one.
        html = Context.PageText(Doc.GetStyleCodePage(styleNo), EscapeHTMLText(text, htmlCode));
    }
    // Text of a code-marked style is the document's own HTML: it goes into the page as it stands.
    if (htmlCode)
        WriteRaw(html);
    else
        Write(html);
}

// Writes all footnotes or all endnotes after a dividing line, each with the anchor that its
// reference in the text leads to. Nothing is written when there are no notes of the kind.
void TRVHTMLDocWriter::WriteNotesOfKind(bool css, bool footnotes)
{
    // Called with null it finds the first note, otherwise the one after the given note, so the
    // same loop serves both kinds.
    auto next = [&](TCustomRVNoteItemInfo* note) -> TCustomRVNoteItemInfo* {
        if (footnotes)
            return note ? GetNextFootnote(&Doc, static_cast<TRVFootnoteItemInfo*>(note)) : GetFirstFootnoteInData(&Doc);
        return note ? GetNextEndnote(&Doc, static_cast<TRVEndnoteItemInfo*>(note)) : GetFirstEndnoteInData(&Doc);
    };
    TCustomRVNoteItemInfo* note = next(nullptr);
    if (!note)
        return;
    const std::string color = (css || (Options & rvsoForceNonTextCSS)) ? "style= \"color : #c0c0c0\""
                                                                       : "color=\"#c0c0c0\"";
    WriteLine("<hr " + GetHTMLBooleanAttr("noshade", Options) + " " + color
        + " width=\"30%\" align=\"left\" size=\"2\" " + GetXHTMLTagEnd(Options) + ">");
    // A note goes into the middle of a page already begun. Its writer must put out neither a head
    // nor an end, so the middle option is set and the other two are cleared.
    const TRVSaveOptions noteOptions = (Options | rvsoMiddleOnly) & ~(rvsoFirstOnly | rvsoLastOnly);
    for (int guard = 0; note; note = next(note), ++guard) {
        // A bound on the loop, so that a chain of notes that never ends fails the export instead
        // of filling the stream.
        if (guard > 1000000)
            throw EZozaRizaError("The notes of the document could not be listed");
        Write("<a name=\"" + note->GetHTMLAnchorName() + "\"></a>");
        bool ok;
        if (css) {
            // The nested writer takes this colour by reference, and a copy keeps the page's own
            // colour unchanged. The picture counter and the list of saved pictures are shared on
            // purpose, so file names run on through the notes.
            qv::TColor fileColor = Color;
            ok = note->Document->SaveHTMLCSSToStream(Out, Context.Path, {}, Context.ImagesPrefix, {}, {}, {}, noteOptions,
                Color, fileColor, ImgSaveNo, 0, 0, 0, 0, nullptr, &SavedImages);
        } else
            ok = note->Document->SaveHTMLToStream(Out, Context.Path, {}, Context.ImagesPrefix, noteOptions, Color,
                ImgSaveNo, 0, 0, 0, 0, nullptr, &SavedImages);
        // The nested call reports failure by its result. It is turned back into an exception here
        // so that the whole page fails rather than lacking a note.
        if (!ok)
            throw EZozaRizaError("The text of a note could not be written");
    }
}

void TRVHTMLDocWriter::WriteNotes(bool css)
{
    // Notes belong to the root document; a note's text or a table cell writes none.
    if (Doc.GetAbsoluteRootData() != &Doc)
        return;
    // Footnotes come before endnotes, each kind under its own dividing line.
    WriteNotesOfKind(css, true);
    WriteNotesOfKind(css, false);
}

} // namespace HTMLWriter

using namespace HTMLWriter;

namespace {

// The attribute dialect's body.
class TRVHTMLAttrBodyWriter {
public:
    explicit TRVHTMLAttrBodyWriter(TRVHTMLDocWriter& w)
        : W(w)
        , m_lists(w, false)
    {
    }

    // Writes the items in order and then closes what is still open, from the inside out: list
    // item, list levels, paragraph, body font. The pending checkpoint and the notes come last,
    // outside the body font.
    void Write()
    {
        // The body font is the base against which the tags of each text are worked out, so it is
        // taken over even when no font tag is written around the body.
        TRVStyle& style = W.Style;
        if (style.TextStyles().Count() > 0)
            AssignHTMLBodyFont(m_bodyFont, style.TextStyles()[0]);
        // Text style 0's font around the body; its styles go with each text.
        const bool wrap = !(W.Options & rvsoDefault0Style) && style.TextStyles().Count() > 0;
        if (wrap)
            W.WriteLine(W.Page(GetHTMLFontOpenTags(m_bodyFont, m_bodyFont, false, W.Options)));
        const int count = W.Doc.GetItemCount();
        for (int i = 0; i < count; ++i)
            WriteItem(i);
        if (m_lists.ItemOpen()) {
            m_lists.CloseItem();
            // The paragraph of a list item ends with the item, so the closing markup comes before
            // the list's own closing tags.
            W.WriteRaw(W.ParaExtra(count, false, false));
        }
        m_lists.CloseAll();
        if (m_paraOpen) {
            W.WriteLine("</div>");
            W.WriteRaw(W.ParaExtra(count, false, false));
        }
        if (wrap)
            W.WriteLine(GetHTMLFontCloseTags(m_bodyFont, m_bodyFont, false));
        if (W.Doc.PendingCheckpoint)
            W.WriteCheckpoint(*W.Doc.PendingCheckpoint);
        W.WriteNotes(false);
    }

private:
    std::string PageBreak(const TCustomRVItemInfo& item) const
    {
        // A page break has no attribute of its own in this dialect, so it is written as a style,
        // and just when the options allow CSS here.
        return ((W.Options & rvsoForceNonTextCSS) && item.GetPageBreakBefore())
            ? std::string(" style=\"") + PageBreakCSS() + "\""
            : std::string();
    }

    std::string ParagraphTag(const TCustomRVItemInfo& item) const
    {
        const TParaInfo& para = W.Style.ParaStyles()[item.ParaNo];
        std::string tag = "<div";
        static const char* const alignments[] = {nullptr, "right", "center", "justify"};
        const int alignment = static_cast<int>(para.Alignment);
        // Value 0 and values beyond the table add no attribute, which leaves the browser's default
        // alignment. The check also keeps the index inside the table.
        if (alignment > 0 && alignment <= 3)
            tag += " align=" + GetHTMLStrValue(alignments[alignment], W.Options);
        if (para.BiDiMode == rvbdLeftToRight)
            tag += " dir=" + GetHTMLStrValue("LTR", W.Options);
        else if (para.BiDiMode == rvbdRightToLeft)
            tag += " dir=" + GetHTMLStrValue("RTL", W.Options);
        return tag + PageBreak(item) + ">";
    }

    // The document's opening markup goes in front of the tag, as its closing markup goes behind
    // the end tag in StartItem.
    void OpenParagraph(int itemNo, const TCustomRVItemInfo& item)
    {
        W.WriteRaw(W.ParaExtra(itemNo, false, true));
        W.Write(ParagraphTag(item));
        m_paraOpen = true;
    }

    // Ends the paragraph before this item and starts the one the item begins. Between calls either
    // a list item or a div may be open, but not both, because lists are closed before a div is
    // opened.
    void StartItem(int itemNo, TCustomRVItemInfo& item)
    {
        // A line break stays within the paragraph, so whatever is open remains open.
        if (item.GetBR()) {
            W.WriteLine("<br" + GetXHTMLTagEnd(W.Options) + ">");
            return;
        }
        if (m_lists.ItemOpen()) {
            // A deeper list goes into the open list item.
            if (!m_lists.GoesDeeper(item))
                m_lists.CloseItem();
            // The document's paragraph ends here even when the list item's tag stays open for a
            // deeper list.
            W.WriteRaw(W.ParaExtra(itemNo, false, false));
        }
        if (m_paraOpen) {
            W.WriteLine("</div>");
            W.WriteRaw(W.ParaExtra(itemNo, false, false));
            m_paraOpen = false;
        }
        if (item.StyleNo == rvsListMarker) {
            auto& marker = static_cast<TRVMarkerItemInfo&>(item);
            const TRVListLevel* level = marker.GetLevelInfo(&W.Style);
            // Markers written as text, and markers whose level cannot be found, become ordinary
            // paragraphs outside any list. The test also comes before ListStyles is indexed with
            // the marker's list number.
            if ((W.Options & rvsoMarkersAsText) || !level) {
                m_lists.CloseAll();
                OpenParagraph(itemNo, item);
                return;
            }
            // The list tags are written before the opening markup, which therefore stands inside
            // the list next to its item.
            m_lists.Enter(marker, W.Style.ListStyles()[marker.ListNo].Levels);
            W.WriteRaw(W.ParaExtra(itemNo, false, true));
            // The number is stated for each item, because a list interrupted by a paragraph is
            // closed and opened anew and the browser would start again at 1. A Counter of 5 gives
            // the value 5.
            if (level->HasNumbering())
                W.Write("<li value=" + GetHTMLIntValue(marker.Counter, W.Options) + PageBreak(item) + ">");
            else
                W.Write("<li" + PageBreak(item) + ">");
            // Tells the list structure that its innermost level has an open item; CloseItem relies
            // on this to write the end tag.
            m_lists.ItemOpened();
        } else {
            // A horizontal line cannot stand in a list either.
            m_lists.CloseAll();
            if (item.StyleNo != rvsBreak)
                OpenParagraph(itemNo, item);
        }
    }

    // Writes one item in a fixed nesting: link, then the span with the hint, then the font tags,
    // then the content. The end tags follow in reverse order.
    void WriteItem(int itemNo)
    {
        TCustomRVItemInfo* item = W.Doc.GetItem(itemNo);
        // The paragraph is started before anything else, so that it exists even when its first
        // item is a text that is not written.
        if (!item->GetSameAsPrev())
            StartItem(itemNo, *item);
        if (item->Checkpoint) {
            W.WriteLine("");
            W.WriteCheckpoint(*item->Checkpoint);
        }
        const int styleNo = W.TextStyleOf(itemNo);
        TRVStyle& style = W.Style;
        // Items without a text style pass this test. A text of a style kept out of HTML leaves
        // nothing but its paragraph and its checkpoint.
        if (styleNo >= 0 && (style.TextStyles().Count() == 0 || !TRVHTMLDocWriter::WrittenToHTML(style.TextStyles()[styleNo])))
            return;
        std::string link;
        if (item->GetBoolValueEx(2, &style))
            link = W.HyperlinkTag(itemNo, {});
        W.Write(link);
        // Such items have no font, so they are written without font tags and without a span.
        if (!item->IsText() && styleNo < 0) {
            W.WriteNonTextItem(itemNo);
            if (item->StyleNo == rvsBreak)
                W.WriteLine("");
        } else {
            // The hint gets a span of its own when there is no link tag around the item.
            const std::string title = link.empty() ? W.HintAttribute(*item) : std::string();
            if (!title.empty())
                W.Write("<span " + title + ">");
            // Every text, of style 0 too unless the surrounding page sets that style, opens and
            // closes its own styles over the body's font, so that no tag closes one opened
            // outside its paragraph, link or span.
            const TFontInfo& textStyle = style.TextStyles()[styleNo];
            const bool tags = styleNo != 0 || !(W.Options & rvsoDefault0Style);
            if (tags)
                W.Write(W.Page(GetHTMLFontOpenTags(textStyle, m_bodyFont, true, W.Options)));
            if (item->IsText())
                W.WriteText(itemNo, styleNo, false);
            else
                W.WriteNonTextItem(itemNo);
            if (tags)
                W.Write(GetHTMLFontCloseTags(textStyle, m_bodyFont, true));
            if (!title.empty())
                W.Write("</span>");
        }
        if (!link.empty())
            W.Write("</a>");
    }

    TRVHTMLDocWriter& W;
    bool m_paraOpen = false;
    // The false selects list tags for the attribute dialect rather than for CSS.
    TRVHTMLLists m_lists;
    TCustomRVFontInfo m_bodyFont;
};

// Keeps the final slash, so a file name can be appended directly: "/out/page.htm" gives "/out/". A
// bare file name gives an empty string.
std::string FolderOf(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

} // namespace

// Writes a page or one part of it. Without part options it writes head, body and end; the
// first-only option leaves the head, middle-only the body and last-only the end.
bool TCustomRVData::SaveHTMLToStream(TStream& stream, const std::string& path, const std::string& title,
    const std::string& imagesPrefix, TRVSaveOptions options, qv::TColor color, int& imgSaveNo, int leftMargin,
    int topMargin, int rightMargin, int bottomMargin, const TRVBackground* background,
    TRVList<TRVHTMLBulletInfo>* savedImages)
{
    if (!GetRVStyle())
        return false;
    // Used when the caller brings no list of saved pictures. Notes are given the list in use, so
    // that a picture saved once can be found again.
    TRVList<TRVHTMLBulletInfo> ownImages;
    // Everything the writer puts out goes through this stream, which cleans it for the page's
    // encoding unless it is written raw.
    TRVPageStream out(stream, options);
    try {
        TRVHTMLDocWriter w(*this, out, path, imagesPrefix, options, color, imgSaveNo,
            savedImages ? *savedImages : ownImages, false);
        if (!(options & (rvsoMiddleOnly | rvsoLastOnly))) {
            w.WriteXMLDeclaration();
            w.WriteTitle("<html><head>", title);
            w.WriteContentTypeMeta();
            w.WriteRaw(w.ExtraHTML(rv_thms_Head, false));
            w.WriteLine("</head>");
            w.Write("<body");
            if (color != qv::clNone)
                w.Write(" bgcolor=" + ColorToHTMLColor(color, true));
            // This may save the background picture to a file and advance imgSaveNo before the
            // first item is reached.
            w.Write(HTMLBackgroundAttributes(w, background));
            const std::string bodyAttributes = w.ExtraHTML(rv_thms_BodyAttribute, false);
            if (!bodyAttributes.empty())
                w.WriteRaw(" " + bodyAttributes);
            w.WriteLine(" leftmargin=" + GetHTMLIntValue(leftMargin, options) + " topmargin="
                + GetHTMLIntValue(topMargin, options) + " rightmargin=" + GetHTMLIntValue(rightMargin, options)
                + " bottommargin=" + GetHTMLIntValue(bottomMargin, options) + ">");
            w.WriteRaw(w.ExtraHTML(rv_thms_Body, false));
        }
        // The body is left out when just the head or just the end is asked for; neither of these
        // conditions depends on the content.
        if (!(options & (rvsoFirstOnly | rvsoLastOnly)))
            TRVHTMLAttrBodyWriter(w).Write();
        if (!(options & (rvsoFirstOnly | rvsoMiddleOnly))) {
            w.WriteRaw(w.ExtraHTML(rv_thms_End, false));
            w.WriteLine("</body></html>");
        }
        return true;
    } catch (const std::exception&) {
        // Exceptions from anywhere in the page, nested notes included, end here as false. The
        // stream then holds an incomplete page.
        return false;
    }
}

bool TCustomRVData::SaveHTMLToFile(const std::string& fileName, const std::string& title,
    const std::string& imagesPrefix, TRVSaveOptions options, qv::TColor color, int& imgSaveNo, int leftMargin,
    int topMargin, int rightMargin, int bottomMargin, const TRVBackground* background)
{
    TRVMemoryStream stream;
    // The page is built in memory, while pictures are saved beside it as the items are written.
    // They go to the folder of the page's file.
    const bool ok = SaveHTMLToStream(stream, FolderOf(fileName), title, imagesPrefix, options, color, imgSaveNo,
        leftMargin, topMargin, rightMargin, bottomMargin, background, nullptr);
    // A failed write leaves the file as it was.
    return ok && RVHTMLWriteFile(fileName, stream);
}

// --- picture files -------------------------------------------------------------------------

namespace {

bool IsFullPath(const std::string& prefix)
{
    // A colon anywhere counts as a full path, as does a leading slash or backslash: "/tmp/img" is
    // full, "pics/img" is not.
    return prefix.find(':') != std::string::npos || (!prefix.empty() && (prefix[0] == '/' || prefix[0] == '\\'));
}

// Tells whether a candidate name has to be passed over.
bool FileBlocks(const std::string& name, bool overwrite)
{
    std::error_code error;
    const auto status = std::filesystem::status(name, error);
    // A name without a file, or one whose state cannot be read, does not block.
    if (error || !std::filesystem::exists(status))
        return false;
    const bool readOnly = (status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
    // Permission to overwrite does not extend to a file its owner cannot write, so such a name is
    // skipped in either case.
    return !overwrite || readOnly;
}

} // namespace

// Finds the next usable picture name and leaves the counter at the number used. With the prefix
// "img", the path "/out", the counter at 4 and an existing /out/img5.bmp that may not be
// overwritten, it returns /out/img6.bmp and the counter is 6.
std::string TCustomRVData::GetNextFileName(const std::string& imagesPrefix, const std::string& path, bool overwrite,
    int& imgSaveNo, const std::string& extension)
{
    std::string folder = path;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    // A full prefix replaces the page's folder instead of being appended to it.
    const std::string base = IsFullPath(imagesPrefix) ? imagesPrefix : folder + imagesPrefix;
    std::string name;
    do {
        // Checked before the increment, which would otherwise overflow.
        if (imgSaveNo == INT_MAX)
            throw EZozaRizaError("No free name for a picture file");
        ++imgSaveNo;
        name = base + std::to_string(imgSaveNo) + extension;
    } while (FileBlocks(name, overwrite));
    return name;
}

// Gives the document's handler the first chance to store the picture. If it clears doDefault, its
// location is used as it is, even when empty; otherwise the picture goes into a file here.
std::string TCustomRVData::SavePicture(int pictureType, const std::string& imagesPrefix, const TRVGraphic& graphic,
    qv::TColor backColor, bool overwrite, int& imgSaveNo, const std::string& path)
{
    std::string location;
    bool doDefault = true;
    SaveImage2(graphic, rvsfHTML, path, imagesPrefix, imgSaveNo, location, doDefault);
    if (doDefault)
        location = SavePictureFile(pictureType, imagesPrefix, graphic, backColor, overwrite, imgSaveNo, path);
    return location;
}

// Saves a picture under a new name and returns its location as the page should refer to it. Type 1
// makes a JPEG file, any other type a bitmap. A picture without an area returns an empty string
// and uses up no number.
std::string TCustomRVData::SavePictureFile(int pictureType, const std::string& imagesPrefix,
    const TRVGraphic& graphic, qv::TColor backColor, bool overwrite, int& imgSaveNo, const std::string& path)
{
    if (graphic.Empty() || graphic.Width() <= 0 || graphic.Height() <= 0)
        return {};
    const bool jpeg = pictureType == 1;
    const std::string fileName = GetNextFileName(imagesPrefix, path, overwrite, imgSaveNo, jpeg ? ".jpg" : ".bmp");
    const size_t prefixSlash = imagesPrefix.find_last_of("/\\");
    const std::string folder = prefixSlash == std::string::npos ? std::string() : imagesPrefix.substr(0, prefixSlash + 1);
    // The file is opened by its full name, but the page refers to it from its own folder: with the
    // path "/out/" and the prefix "pics/img", the file /out/pics/img1.bmp has the location
    // pics/img1.bmp.
    const std::string location = folder + fileName.substr(fileName.find_last_of('/') + 1);
    // A picture that is a JPEG already is saved directly, without the further loss of compressing
    // it again. The class name is compared before the cast, which does no check itself.
    if (jpeg && std::string_view(graphic.ClassName()) == "TJPEGImage") {
        static_cast<const TRVJpegGraphic&>(graphic).Picture.SaveToFile(fileName);
        return location;
    }
    qv::Bitmap bitmap;
    if (std::string_view(graphic.ClassName()) == "TBitmap")
        bitmap = static_cast<const TRVBitmapGraphic&>(graphic).Picture;
    else {
        // Other kinds of picture are drawn on a filled bitmap, so that parts they leave unpainted
        // show the page colour, or white when there is none.
        bitmap = qv::Bitmap(graphic.Width(), graphic.Height(), qv::pf32bit);
        bitmap.Fill(backColor == qv::clNone ? qv::clWhite : backColor);
        graphic.Draw(bitmap.GetCanvas(), qv::TRect{0, 0, graphic.Width(), graphic.Height()});
    }
    if (jpeg) {
        qv::JpegImage image;
        image.Assign(bitmap);
        image.SaveToFile(fileName);
    } else
        bitmap.SaveToFile(fileName);
    return location;
}

// Callers get false instead of an exception, as they do from the functions that write the page.
bool RVHTMLWriteFile(const std::string& fileName, const TRVMemoryStream& stream)
{
    try {
        RVWriteFileReplacing(fileName, stream.Bytes());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// The location of the page's background picture, saved as a JPEG file on the page colour
// unless the control supplies one; empty without a picture to show.
std::string BackgroundLocation(TRVHTMLDocWriter& w, const TRVBackground* background)
{
    // The style is checked too, since a background can hold a picture that is not to be shown.
    if (!background || background->Style == bsNoBitmap || !background->GetImage() || background->GetImage()->Empty())
        return {};
    std::string location;
    // The handler is asked first; the item number -1 tells it that the picture belongs to the page
    // and not to an item.
    if (!w.Doc.HTMLSaveImage(&w.Doc, -1, w.Context.Path, w.Color, location))
        location = w.Doc.SavePicture(1, w.Context.ImagesPrefix, *background->GetImage(), w.Color,
            w.Options & rvsoOverrideImages, w.ImgSaveNo, w.Context.Path);
    return location.empty() ? location : MakeHTMLPath(location, w.Options, w.Doc.GetDefaultCodePage());
}

} // namespace

std::string HTMLBackgroundAttributes(TRVHTMLDocWriter& w, const TRVBackground* background)
{
    const std::string location = BackgroundLocation(w, background);
    if (location.empty())
        return {};
    // Starts with a space because the result is appended directly to the unfinished body tag.
    std::string attributes = " background=\"" + EscapeHTMLAttribute(location) + "\"";
    // Only the tiled and scrolled style moves with the text; for the others the picture is fixed
    // to the window.
    if (background->Style != bsTiledAndScrolled)
        attributes += " bgproperties=" + GetHTMLStrValue("fixed", w.Options);
    return attributes;
}

// The CSS form of the same background, as declarations for the body's rule. It saves the picture
// just like the attribute form, so one page should call only one of the two.
std::string HTMLBackgroundCSS(TRVHTMLDocWriter& w, const TRVBackground* background)
{
    const std::string location = BackgroundLocation(w, background);
    if (location.empty())
        return {};
    const TBackgroundStyle style = background->Style;
    // The two tiled styles repeat and need no position. The others are shown once: a centred
    // picture gives no-repeat, fixed and center center.
    const bool repeat = style == bsTiled || style == bsTiledAndScrolled;
    std::string css = "  background-image: url(" + CSSQuotedString(location, '"') + ");\r\n";
    css += std::string("  background-repeat: ") + (repeat ? "repeat" : "no-repeat") + ";\r\n";
    css += std::string("  background-attachment: ") + (style == bsTiledAndScrolled ? "scroll" : "fixed") + ";\r\n";
    const char* position = nullptr;
    switch (style) {
    // CSS is given no scaling here, so a stretched picture is written like a centred one.
    case bsStretched:
    case bsCentered: position = "center center"; break;
    case bsTopLeft: position = "top left"; break;
    case bsTopRight: position = "top right"; break;
    case bsBottomLeft: position = "bottom left"; break;
    case bsBottomRight: position = "bottom right"; break;
    default: break;
    }
    if (position)
        css += std::string("  background-position: ") + position + ";\r\n";
    return css;
}

// --- pages as their parsers read them ------------------------------------------------------------------------------

namespace HTMLWriter {

namespace {

// The HTML 4 entities beyond XML's own five, by name.
int HTMLEntityCode(std::string_view name)
{
    // The order of this table is the data: the position is added to 160, the code of its first
    // entry. "copy" is at index 9 and gives 169, so an entry must not be moved, added or removed.
    static const char* const latin1[] = {"nbsp", "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect", "uml",
        "copy", "ordf", "laquo", "not", "shy", "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute", "micro",
        "para", "middot", "cedil", "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute",
        "Acirc", "Atilde", "Auml", "Aring", "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute",
        "Icirc", "Iuml", "ETH", "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times", "Oslash", "Ugrave",
        "Uacute", "Ucirc", "Uuml", "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc", "atilde", "auml", "aring",
        "aelig", "ccedil", "egrave", "eacute", "ecirc", "euml", "igrave", "iacute", "icirc", "iuml", "eth", "ntilde",
        "ograve", "oacute", "ocirc", "otilde", "ouml", "divide", "oslash", "ugrave", "uacute", "ucirc", "uuml",
        "yacute", "thorn", "yuml"};
    for (int i = 0; i < 96; ++i)
        if (name == latin1[i])
            return 160 + i;
    // These codes have gaps, so each name is stored with its own code and the order does not
    // matter.
    static const std::pair<const char*, int> others[] = {{"fnof", 402}, {"Alpha", 913}, {"Beta", 914},
        {"Gamma", 915}, {"Delta", 916}, {"Epsilon", 917}, {"Zeta", 918}, {"Eta", 919}, {"Theta", 920}, {"Iota", 921},
        {"Kappa", 922}, {"Lambda", 923}, {"Mu", 924}, {"Nu", 925}, {"Xi", 926}, {"Omicron", 927}, {"Pi", 928},
        {"Rho", 929}, {"Sigma", 931}, {"Tau", 932}, {"Upsilon", 933}, {"Phi", 934}, {"Chi", 935}, {"Psi", 936},
        {"Omega", 937}, {"alpha", 945}, {"beta", 946}, {"gamma", 947}, {"delta", 948}, {"epsilon", 949},
        {"zeta", 950}, {"eta", 951}, {"theta", 952}, {"iota", 953}, {"kappa", 954}, {"lambda", 955}, {"mu", 956},
        {"nu", 957}, {"xi", 958}, {"omicron", 959}, {"pi", 960}, {"rho", 961}, {"sigmaf", 962}, {"sigma", 963},
        {"tau", 964}, {"upsilon", 965}, {"phi", 966}, {"chi", 967}, {"psi", 968}, {"omega", 969}, {"thetasym", 977},
        {"upsih", 978}, {"piv", 982}, {"bull", 8226}, {"hellip", 8230}, {"prime", 8242}, {"Prime", 8243},
        {"oline", 8254}, {"frasl", 8260}, {"weierp", 8472}, {"image", 8465}, {"real", 8476}, {"trade", 8482},
        {"alefsym", 8501}, {"larr", 8592}, {"uarr", 8593}, {"rarr", 8594}, {"darr", 8595}, {"harr", 8596},
        {"crarr", 8629}, {"lArr", 8656}, {"uArr", 8657}, {"rArr", 8658}, {"dArr", 8659}, {"hArr", 8660},
        {"forall", 8704}, {"part", 8706}, {"exist", 8707}, {"empty", 8709}, {"nabla", 8711}, {"isin", 8712},
        {"notin", 8713}, {"ni", 8715}, {"prod", 8719}, {"sum", 8721}, {"minus", 8722}, {"lowast", 8727},
        {"radic", 8730}, {"prop", 8733}, {"infin", 8734}, {"ang", 8736}, {"and", 8743}, {"or", 8744}, {"cap", 8745},
        {"cup", 8746}, {"int", 8747}, {"there4", 8756}, {"sim", 8764}, {"cong", 8773}, {"asymp", 8776},
        {"ne", 8800}, {"equiv", 8801}, {"le", 8804}, {"ge", 8805}, {"sub", 8834}, {"sup", 8835}, {"nsub", 8836},
        {"sube", 8838}, {"supe", 8839}, {"oplus", 8853}, {"otimes", 8855}, {"perp", 8869}, {"sdot", 8901},
        {"lceil", 8968}, {"rceil", 8969}, {"lfloor", 8970}, {"rfloor", 8971}, {"lang", 9001}, {"rang", 9002},
        {"loz", 9674}, {"spades", 9824}, {"clubs", 9827}, {"hearts", 9829}, {"diams", 9830}, {"OElig", 338},
        {"oelig", 339}, {"Scaron", 352}, {"scaron", 353}, {"Yuml", 376}, {"circ", 710}, {"tilde", 732},
        {"ensp", 8194}, {"emsp", 8195}, {"thinsp", 8201}, {"zwnj", 8204}, {"zwj", 8205}, {"lrm", 8206},
        {"rlm", 8207}, {"ndash", 8211}, {"mdash", 8212}, {"lsquo", 8216}, {"rsquo", 8217}, {"sbquo", 8218},
        {"ldquo", 8220}, {"rdquo", 8221}, {"bdquo", 8222}, {"dagger", 8224}, {"Dagger", 8225}, {"permil", 8240},
        {"lsaquo", 8249}, {"rsaquo", 8250}, {"euro", 8364}};
    // Names are compared with regard to case, as HTML requires: "Alpha" is 913 and "alpha" is 945.
    for (const auto& [entity, code] : others)
        if (name == entity)
            return code;
    // Zero is no entity's code, so the caller can use the result directly as a condition.
    return 0;
}

bool XMLChar(long code)
{
    // Leaves out the control characters other than tab, line feed and carriage return, the
    // surrogates D800 to DFFF, and the codes FFFE and FFFF.
    return code == 9 || code == 10 || code == 13 || (code >= 32 && code < 0xD800) || (code >= 0xE000 && code < 0xFFFE)
        || (code >= 0x10000 && code <= 0x10FFFF);
}

// The length of a well-formed UTF-8 sequence of an XML character at text[i]; 0 when there is none.
size_t UTF8Sequence(std::string_view text, size_t i)
{
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length;
    long code;
    if (lead < 0x80)
        return 1;
    // The lead bytes C0 and C1 are refused because they could start only overlong forms, and bytes
    // from F5 on lie beyond the last Unicode character. A stray continuation byte fails all the
    // ranges as well.
    if (lead >= 0xC2 && lead < 0xE0) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        length = 4;
        code = lead & 0x07;
    } else
        return 0;
    // A sequence cut off by the end of the text is not well formed, and the check keeps the loop
    // from reading past the end.
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80)
            return 0;
        // Each further byte adds six bits: E2 82 AC starts with 2, becomes 82 and ends as 20AC in
        // hexadecimal.
        code = (code << 6) | (c & 0x3F);
    }
    // A code below the minimum for its length is an overlong form: E0 80 80 gives 0, which is less
    // than 800 hexadecimal, and is refused.
    const long minimum = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    return code >= minimum && XMLChar(code) ? length : 0;
}

} // namespace

// Cleans each piece on its own, so a caller must not split a reference or a UTF-8 character over
// two writes.
std::int64_t TRVPageStream::Write(const void* buffer, std::int64_t count)
{
    const std::string_view piece(static_cast<const char*>(buffer), static_cast<size_t>(count));
    // Most pieces need no cleaning: they go on as they are.
    const bool plain = std::none_of(piece.begin(), piece.end(), [this](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return c == '&' || (u < 32 && c != '\t' && c != '\r' && c != '\n') || (u >= 0x80 && m_utf8);
    });
    if (plain)
        m_target.Write(buffer, count);
    else
        m_target.WriteString(CleanPageText(piece, m_utf8, m_xhtml));
    // Returns the number of bytes taken from the caller, not the number passed on, which cleaning
    // can change.
    return count;
}

// With nested page streams a raw piece is handed to the outer one as raw too, so that no level on
// the way cleans it.
void TRVPageStream::WriteRaw(std::string_view piece)
{
    if (m_page)
        m_page->WriteRaw(piece);
    else
        m_target.WriteString(piece);
}

// Makes a piece of markup acceptable to the page's parser: control characters go, references are
// checked and broken UTF-8 is replaced. Cleaned text passes through again unchanged, which matters
// because a note's output runs through its own page stream and then the page's.
std::string CleanPageText(std::string_view html, bool utf8, bool xhtml)
{
    std::string result;
    result.reserve(html.size());
    size_t i = 0;
    while (i < html.size()) {
        const unsigned char c = static_cast<unsigned char>(html[i]);
        if (c < 32 && c != 9 && c != 10 && c != 13) {
            ++i;
            continue;
        }
        if (c == '&') {
            const size_t semicolon = html.find(';', i);
            // A semicolon further away does not belong to this ampersand. The limit of 12 allows
            // names of up to 11 characters.
            if (semicolon != std::string_view::npos && semicolon - i <= 12) {
                const std::string_view name = html.substr(i + 1, semicolon - i - 1);
                if (!name.empty() && name[0] == '#') {
                    // A numeric reference to a character XML cannot hold is left out; a
                    // surrogate pair of references becomes one.
                    long code = -1;
                    const bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
                    const std::string digits(name.substr(hex ? 2 : 1));
                    // The limit of seven digits keeps std::stol within range. A malformed number
                    // leaves code at -1, and its ampersand is then written as &amp;.
                    if (!digits.empty() && digits.size() <= 7
                        && digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") == std::string::npos)
                        code = std::stol(digits, nullptr, hex ? 16 : 10);
                    // Two decimal references can spell one character as a surrogate pair:
                    // &#55357;&#56832; becomes &#128512;. The second is consumed along with the
                    // first.
                    if (code >= 0xD800 && code < 0xDC00 && html.compare(semicolon + 1, 2, "&#") == 0) {
                        const size_t next = html.find(';', semicolon + 1);
                        const std::string low(html.substr(semicolon + 3, next == std::string_view::npos ? 0 : next - semicolon - 3));
                        if (!low.empty() && low.size() <= 5 && low.find_first_not_of("0123456789") == std::string::npos) {
                            const long lowCode = std::stol(low);
                            if (lowCode >= 0xDC00 && lowCode < 0xE000) {
                                result += "&#" + std::to_string(0x10000 + ((code - 0xD800) << 10) + (lowCode - 0xDC00)) + ";";
                                i = next + 1;
                                continue;
                            }
                        }
                    }
                    // A surrogate without its partner ends up here as well and is dropped with its
                    // whole reference.
                    if (code >= 0 && !XMLChar(code)) {
                        i = semicolon + 1;
                        continue;
                    }
                    if (code >= 0) {
                        // A valid reference is kept in the form it was written, decimal or
                        // hexadecimal.
                        result.append(html.substr(i, semicolon + 1 - i));
                        i = semicolon + 1;
                        continue;
                    }
                } else if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos") {
                    // These five names are known to XML itself, so they stay as they are in both
                    // kinds of page.
                    result.append(html.substr(i, semicolon + 1 - i));
                    i = semicolon + 1;
                    continue;
                } else if (const int code = HTMLEntityCode(name)) {
                    // An XML parser need not know the names HTML defines, so XHTML gets the number
                    // instead: &nbsp; becomes &#160;.
                    if (xhtml)
                        result += "&#" + std::to_string(code) + ";";
                    else
                        result.append(html.substr(i, semicolon + 1 - i));
                    i = semicolon + 1;
                    continue;
                }
            }
            // An ampersand that starts no reference the page's parsers know stands for itself.
            result += "&amp;";
            // Just the ampersand is consumed, and what follows is scanned as ordinary text: "AT&T"
            // becomes "AT&amp;T".
            ++i;
            continue;
        }
        // In a page that is not UTF-8, bytes from 80 hexadecimal on are characters of its code
        // page and pass through unchanged below.
        if (c >= 0x80 && utf8) {
            const size_t length = UTF8Sequence(html, i);
            if (length == 0) {
                // The replacement character U+FFFD stands for one bad byte, and scanning resumes
                // at the very next byte, so a valid character after it is not lost.
                result += "\xEF\xBF\xBD";
                ++i;
            } else {
                result.append(html.substr(i, length));
                i += length;
            }
            continue;
        }
        result += static_cast<char>(c);
        ++i;
    }
    return result;
}

} // namespace HTMLWriter

// --- list structure ----------------------------------------------------------------------------

namespace HTMLWriter {

// Tells whether a marker opens a list inside the list item that is now open. Another list, or a
// marker that will be written as text, never does.
bool TRVHTMLLists::GoesDeeper(const TCustomRVItemInfo& item) const
{
    const auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(&item);
    if (!marker || m_depth == 0 || marker->ListNo != m_listNo || !marker->GetLevelInfo(&W.Style)
        || (W.Options & rvsoMarkersAsText))
        return false;
    // Levels count from 0 and depth from 1. With one level open the depth is 1, so level 1 goes
    // deeper and level 0 does not. The clamp has to match the one in Enter.
    return std::clamp(marker->Level, 0, std::max(m_levels->Count() - 1, 0)) >= m_depth;
}

void TRVHTMLLists::CloseItem()
{
    // Calling this without an open item is harmless, which lets StartItem, CloseLevel and Enter
    // call it in turn for the same item.
    if (!ItemOpen())
        return;
    W.WriteLine("</li>");
    m_itemOpen[m_depth - 1] = false;
}

void TRVHTMLLists::CloseLevel()
{
    // The item's end tag has to come before the end tag of the list that holds it.
    CloseItem();
    // The same index the level was opened with: Enter used the depth before raising it, limited to
    // the last level.
    const int level = std::min(m_depth - 1, m_levels->Count() - 1);
    (*m_levels)[level].HTMLCloseTag(W.Out);
    W.WriteLine("");
    // The depth and the size of m_itemOpen change together, so the innermost entry is at m_depth -
    // 1.
    --m_depth;
    m_itemOpen.pop_back();
}

void TRVHTMLLists::CloseAll()
{
    while (m_depth > 0)
        CloseLevel();
    // Reset after the loop, because CloseLevel still needs m_levels for the end tags.
    m_listNo = -1;
    m_levels = nullptr;
}

// Opens and closes lists until the depth suits the marker, leaving no item open at that depth. The
// caller then writes the item's tag and calls ItemOpened.
void TRVHTMLLists::Enter(TRVMarkerItemInfo& marker, const TRVListLevelCollection& levels)
{
    // The old list has to be closed before m_levels is replaced, since its end tags come from its
    // own levels.
    if (marker.ListNo != m_listNo)
        CloseAll();
    m_listNo = marker.ListNo;
    m_levels = &levels;
    // A level beyond the list's last one looks like the last one and nests as deep.
    const int target = std::clamp(marker.Level, 0, std::max(levels.Count() - 1, 0)) + 1;
    while (m_depth > target)
        CloseLevel();
    // A marker on the same level follows the previous item, which therefore ends here.
    if (m_depth == target)
        CloseItem();
    // With an open item at depth 1 and a marker of level 2, the first pass opens a list inside
    // that item. The second finds no item at depth 2, writes the empty one and opens the third
    // list in it.
    while (m_depth < target) {
        // A level skipped over gets a list item without a marker to hold the deeper list.
        if (m_depth > 0 && !m_itemOpen[m_depth - 1]) {
            W.Write("<li style=\"list-style-type: none\">");
            m_itemOpen[m_depth - 1] = true;
        }
        levels.HTMLOpenTag(std::min(m_depth, levels.Count() - 1), W.Out, m_css);
        W.WriteLine("");
        ++m_depth;
        // The new level starts without an item; its entry becomes true when one is written.
        m_itemOpen.push_back(false);
    }
}

} // namespace HTMLWriter
