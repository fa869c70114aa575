// The HTML writer in the CSS dialect: HTML 4.01 Transitional or XHTML 1.0 Transitional pages whose
// formatting is carried by the style sheet's classes, an external style file or inline styles.
#include "richtext/io/RVHTMLWriter.h"

#include "richtext/core/RVMarker.h"
#include "richtext/core/RVUni.h"
#include "richtext/io/RVHTMLWriter_Internal.h"

using namespace HTMLWriter;

namespace {

// Runs a writer that needs a stream against a memory stream and returns the bytes it wrote, so the
// SaveCSS methods can be used where a string is needed, such as in an attribute.
std::string StreamedCSS(const std::function<void(TStream&)>& write)
{
    TRVMemoryStream stream;
    write(stream);
    return std::string(stream.Bytes());
}

// The CSS dialect's body.
class TRVHTMLCSSBodyWriter {
public:
    explicit TRVHTMLCSSBodyWriter(TRVHTMLDocWriter& w)
        : W(w)
        , m_lists(w, true)
    {
    }

    // Items go first and in order, since each one decides from the open paragraph, list and span
    // what to close or open. The last paragraph and all lists are closed before the pending
    // checkpoint and the notes, which would otherwise land inside them.
    void Write()
    {
        const int count = W.Doc.GetItemCount();
        for (int i = 0; i < count; ++i)
            WriteItem(i);
        CloseParagraph(count, nullptr);
        if (W.Doc.PendingCheckpoint)
            W.WriteCheckpoint(*W.Doc.PendingCheckpoint);
        W.WriteNotes(true);
    }

private:
    bool Inline() const { return W.Options & rvsoInlineCSS; }

    // The class or inline style of text style N.
    std::string TextStyleAttribute(int styleNo) const
    {
        // Inline mode spells out the style's declarations. Otherwise only a class name is written,
        // such as rvts3 for style 3, which depends on rules in the page or in the external file.
        if (Inline()) {
            const TFontInfo& style = W.Style.TextStyles()[styleNo];
            return "style=\"" + W.Page(StreamedCSS([&](TStream& s) { style.SaveCSS(s, nullptr, false, false); })) + "\"";
        }
        return "class=" + GetHTMLStrValue("rvts" + std::to_string(styleNo), W.Options);
    }

    // List items and markers written as text pass true for ignoreLeftIndents, as their indent
    // comes from the list level and would be added twice.
    std::string InlineParaCSS(const TParaInfo& para, bool ignoreLeftIndents) const
    {
        return StreamedCSS([&](TStream& s) { para.SaveCSS(s, nullptr, false, false, ignoreLeftIndents); });
    }

    // The class of an item's paragraph: none in inline mode, nor for paragraph style 0 while
    // the default rules style it.
    std::string ParaClass(const TCustomRVItemInfo& item) const
    {
        if (Inline() || (item.ParaNo <= 0 && !(W.Options & rvsoNoDefCSSStyle)))
            return {};
        return "class=" + GetHTMLStrValue("rvps" + std::to_string(item.ParaNo), W.Options);
    }

    // The declarations of an item's paragraph: its style's in inline mode, the page break.
    std::string ParaCSS(const TCustomRVItemInfo& item, bool ignoreLeftIndents) const
    {
        // The page break belongs to the item and not to its style, so it goes into the style
        // attribute even when a class carries the rest.
        std::string css = Inline() ? InlineParaCSS(W.Style.ParaStyles()[item.ParaNo], ignoreLeftIndents)
                                   : std::string();
        if (item.GetPageBreakBefore())
            AppendWithBlank(css, PageBreakCSS());
        return css;
    }

    // A class and one style attribute joined by a blank; empty when both are.
    static std::string Attributes(const std::string& classAttribute, const std::string& css)
    {
        // A tag may hold just one style attribute, so callers collect all declarations in css
        // first. With "class=rvps2" and the page break the result is: class=rvps2
        // style="page-break-before: always;".
        std::string attributes = classAttribute;
        if (!css.empty())
            AppendWithBlank(attributes, "style=\"" + css + "\"");
        return attributes;
    }

    // Ends the paragraph before itemNo (item: the item starting the next one, nullptr at the end).
    void CloseParagraph(int itemNo, const TCustomRVItemInfo* item)
    {
        // An open list item counts as the paragraph here; m_para stays None while one is open.
        // CloseItem ends the item but leaves its list open, so that the next marker can continue
        // it.
        if (m_lists.ItemOpen()) {
            // A deeper list goes into the open list item.
            if (!item || !m_lists.GoesDeeper(*item))
                m_lists.CloseItem();
            W.WriteRaw(W.ParaExtra(itemNo, true, false));
            if (!item)
                m_lists.CloseAll();
            return;
        }
        if (!item)
            m_lists.CloseAll();
        // None means that nothing was opened: the start of the document, or a preceding horizontal
        // line. Neither a closing tag nor the closing extra HTML is due then.
        if (m_para == Para::None)
            return;
        if (m_para == Para::P)
            W.WriteLine("</p>");
        else {
            // The inner div was opened last, so it has to be closed first.
            if (m_innerDiv)
                W.Write("</div>");
            W.WriteLine("</div>");
        }
        W.WriteRaw(W.ParaExtra(itemNo, true, false));
        m_para = Para::None;
        m_innerDiv = false;
    }

    // Closes the previous paragraph and opens the next in one of four forms: a "<p>" for a marker
    // written as text, a "<li>" for a list marker, nothing for a horizontal line, and a "<p>" or
    // "<div>" for the rest. A marker without level information falls through to the last form.
    void StartParagraph(int itemNo, TCustomRVItemInfo& item)
    {
        CloseParagraph(itemNo, &item);
        const TParaInfo& para = W.Style.ParaStyles()[item.ParaNo];
        // Items read the colour behind them from the context, so it must be set before any item of
        // the paragraph is written. A paragraph without a background of its own shows the page
        // colour.
        W.Context.CurrentFileColor = para.Background.Color != qv::clNone ? para.Background.Color : W.Color;
        auto* marker = item.StyleNo == rvsListMarker ? static_cast<TRVMarkerItemInfo*>(&item) : nullptr;
        const TRVListLevel* level = marker ? marker->GetLevelInfo(&W.Style) : nullptr;
        if (level && (W.Options & rvsoMarkersAsText)) {
            W.WriteRaw(W.ParaExtra(itemNo, true, true));
            std::string css = level->GetIndentCSS();
            if (item.GetPageBreakBefore())
                AppendWithBlank(css, PageBreakCSS());
            // These are cases in which ParaClass gives no class, so the paragraph's declarations
            // are written out, without left indents, next to the level's indent. In the other
            // branch the class stays, and the indent in the style attribute takes precedence over
            // the class's rules.
            if ((item.ParaNo == 0 && !(W.Options & rvsoNoDefCSSStyle)) || Inline())
                W.Write("<p style=\"" + InlineParaCSS(para, true) + " " + css + "\">");
            else
                W.Write("<p " + Attributes(ParaClass(item), css) + ">");
            m_para = Para::P;
            return;
        }
        if (level) {
            // Must come before the extra HTML and the "<li>": it closes and opens levels until an
            // item of this marker's level can follow, and ItemOpened below needs at least one open
            // level.
            m_lists.Enter(*marker, W.Style.ListStyles()[marker->ListNo].Levels);
            W.WriteRaw(W.ParaExtra(itemNo, true, true));
            // The value attribute carries the document's own counter, so numbering goes on
            // correctly when an ordinary paragraph between two items closed the list and a new one
            // was opened.
            std::string tag = level->HasNumbering() ? "<li value=" + GetHTMLIntValue(marker->Counter, W.Options)
                                                    : std::string("<li");
            // The list item's own style joins the paragraph's in one attribute.
            std::string css = ParaCSS(item, true);
            // The marker returns a whole attribute, so the leading 8 characters and the closing
            // quote are cut off. From a 19-character ' style="color: red"' the 10 characters
            // "color: red" remain. Text of another form, or with nothing after the lead, adds
            // nothing.
            std::string itemStyle = marker->GetHTMLListItemStyle(W.Doc, itemNo, W.Context);
            const std::string lead = " style=\"";
            if (itemStyle.size() > lead.size() && itemStyle.compare(0, lead.size(), lead) == 0)
                AppendWithSeparator(css, itemStyle.substr(lead.size(), itemStyle.size() - lead.size() - 1), "; ");
            const std::string attributes = Attributes(ParaClass(item), css);
            if (!attributes.empty())
                tag += " " + attributes;
            W.Write(tag + ">");
            // From here on ItemOpen is true, which is what makes CloseParagraph write the "</li>"
            // later.
            m_lists.ItemOpened();
            return;
        }
        // A horizontal line cannot stand in a list either.
        m_lists.CloseAll();
        // The line item writes its own tag and may not stand inside a "<p>", so no paragraph is
        // opened and m_para stays None.
        if (item.StyleNo == rvsBreak)
            return;
        W.WriteRaw(W.ParaExtra(itemNo, true, true));
        const std::string attributes = Attributes(ParaClass(item), ParaCSS(item, false));
        const std::string spaced = attributes.empty() ? std::string() : " " + attributes;
        // The item chooses the tag. A "<p>" is ended by block markup inside it, while a "<div>"
        // can hold such markup.
        if (item.GetBoolValue(11)) {
            W.Write("<div" + spaced + ">");
            m_para = Para::Div;
            // In HTML the align attribute also moves blocks such as tables, which text-align in a
            // style leaves in place. It is written for right and centred paragraphs only, and
            // m_innerDiv remembers the extra closing tag.
            if (!W.XHTML() && (para.Alignment == rvaRight || para.Alignment == rvaCenter)) {
                W.Write(std::string("<div align=") + (para.Alignment == rvaRight ? "right" : "center") + ">");
                m_innerDiv = true;
            }
        } else {
            W.Write("<p" + spaced + ">");
            m_para = Para::P;
        }
    }

    // Plain text in style 0 needs no span while the default rules are in use. Without them, or in
    // inline mode, nothing else would give the text its look, so the span is opened for style 0
    // too.
    bool OpensSpan(int styleNo) const
    {
        const TFontInfo& style = W.Style.TextStyles()[styleNo];
        return styleNo != 0 || style.Jump || style.BackColor != qv::clNone
            || (W.Options & (rvsoNoDefCSSStyle | rvsoInlineCSS));
    }

    // The text style the next item continues with, or -1 when it does not continue the paragraph.
    int NextContinuingStyle(int itemNo) const
    {
        // An item that starts a paragraph or follows a line break gives -1 as well, so a span is
        // closed before the "</p>" or "<br>" and tags stay properly nested.
        if (itemNo + 1 >= W.Doc.GetItemCount() || !W.Doc.GetItem(itemNo + 1)->GetSameAsPrev())
            return -1;
        return W.TextStyleOf(itemNo + 1);
    }

    void WriteItem(int itemNo)
    {
        TCustomRVItemInfo* item = W.Doc.GetItem(itemNo);
        if (!item->GetSameAsPrev()) {
            // Closing a paragraph or list item already ends the line. Only when nothing is open,
            // or when a "<br>" keeps the paragraph open, does the line end have to be written
            // here.
            const bool open = m_para != Para::None || m_lists.ItemOpen();
            if (!open || item->GetBR())
                W.WriteLine("");
            if (item->GetBR())
                W.Write("<br" + GetXHTMLTagEnd(W.Options) + ">");
            else
                StartParagraph(itemNo, *item);
        }
        // Written after the paragraph's opening tag and before the item, so the anchor lies inside
        // the paragraph and a jump to it shows the item.
        if (item->Checkpoint)
            W.WriteCheckpoint(*item->Checkpoint);
        const int styleNo = W.TextStyleOf(itemNo);
        TRVStyle& rvStyle = W.Style;
        const bool jump = item->GetBoolValueEx(2, &rvStyle);
        // An item without an associated text style gets no span or hint here, just the link around
        // its own HTML. The "</a>" is written only if an opening tag was, since HyperlinkTag may
        // return an empty string.
        if (!item->IsText() && styleNo < 0) {
            const std::string link = jump ? W.HyperlinkTag(itemNo, {}) : std::string();
            W.Write(link);
            W.WriteNonTextItem(itemNo);
            if (!link.empty())
                W.Write("</a>");
            return;
        }
        // The count is tested first because an empty style sheet has no entry to index. Text
        // marked as RTF code and not as HTML code is left out of the page.
        if (rvStyle.TextStyles().Count() == 0 || !TRVHTMLDocWriter::WrittenToHTML(rvStyle.TextStyles()[styleNo]))
            return;
        const TFontInfo& style = rvStyle.TextStyles()[styleNo];
        const bool symbol = AnsiSameText(style.FontName, "Symbol");
        auto content = [&] {
            if (item->IsText())
                W.WriteText(itemNo, styleNo, symbol);
            else
                W.WriteNonTextItem(itemNo);
        };
        // The link tag takes the text style's class or inline style itself, so no span is needed
        // around it.
        if (jump) {
            const std::string link = W.HyperlinkTag(itemNo, TextStyleAttribute(styleNo));
            W.Write(link);
            content();
            if (!link.empty())
                W.Write("</a>");
            return;
        }
        // Neighbouring items of one style share a span. For styles 3, 3, 5 in a paragraph, the
        // first item opens a span, the second reuses it and closes it because 5 follows, and the
        // third opens its own.
        if (m_spanStyle != styleNo && OpensSpan(styleNo)) {
            W.Write("<span " + TextStyleAttribute(styleNo) + ">");
            m_spanStyle = styleNo;
        }
        // The hint gets a span of its own inside the style's, because the style's span may cover
        // several items while the hint belongs to this one.
        const std::string title = W.HintAttribute(*item);
        if (!title.empty())
            W.Write("<span " + title + ">");
        content();
        if (!title.empty())
            W.Write("</span>");
        // The test on -1 keeps text without a span from writing a stray closing tag. m_spanStyle
        // is reset so that the next item opens a new span when it needs one.
        if (m_spanStyle >= 0 && (NextContinuingStyle(itemNo) != m_spanStyle || style.Jump)) {
            W.Write("</span>");
            m_spanStyle = -1;
        }
    }

    enum class Para { None, P, Div };
    TRVHTMLDocWriter& W;
    // The open paragraph outside lists; list items are tracked by m_lists instead.
    Para m_para = Para::None;
    bool m_innerDiv = false;
    // The text style of the open span, or -1 when none is open.
    int m_spanStyle = -1;
    TRVHTMLLists m_lists;
};

} // namespace

// Writes the head, the body and the end of the page, or just one of them when rvsoFirstOnly,
// rvsoMiddleOnly or rvsoLastOnly is set, so a page can be put together by several calls on one
// stream. On false the stream may already hold part of the page.
bool TCustomRVData::SaveHTMLCSSToStream(TStream& stream, const std::string& path, const std::string& title,
    const std::string& imagesPrefix, const std::string& extraStyles, const std::string& externalCSS,
    const std::string& cpPrefix, TRVSaveOptions options, qv::TColor color, qv::TColor& currentFileColor,
    int& imgSaveNo, int leftMargin, int topMargin, int rightMargin, int bottomMargin,
    const TRVBackground* background, TRVList<TRVHTMLBulletInfo>* savedImages)
{
    TRVStyle* rvStyle = GetRVStyle();
    if (!rvStyle)
        return false;
    // Set before anything is written, so that a call without the body part still returns the page
    // colour.
    currentFileColor = color;
    // Used when the caller gives no list; what it collects is then forgotten at the end of this
    // call.
    TRVList<TRVHTMLBulletInfo> ownImages;
    TRVPageStream out(stream, options);
    try {
        TRVHTMLDocWriter w(*this, out, path, imagesPrefix, options, color, imgSaveNo,
            savedImages ? *savedImages : ownImages, true);
        // Needed before the body is written, as numbered anchors take the prefix when they are
        // written. An empty prefix keeps the default one.
        if (!cpPrefix.empty())
            w.SetCheckpointPrefix(cpPrefix);
        const bool xhtml = options & rvsoXHTML;
        const bool inlineCSS = options & rvsoInlineCSS;
        if (!(options & (rvsoMiddleOnly | rvsoLastOnly))) {
            if (xhtml) {
                w.WriteXMLDeclaration();
                // The page keeps what browsers show of the numbered items, pictures, lines and
                // anchors (li value, ol type, img align, hspace and vspace, hr noshade and size,
                // a name, anchors between paragraphs): markup of the transitional DTD.
                w.WriteLine("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">");
                w.WriteLine("<html xmlns=\"http://www.w3.org/1999/xhtml\">");
            } else {
                w.WriteLine("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
                w.Write("<html>");
            }
            w.WriteTitle("<head>", title);
            w.WriteContentTypeMeta();
            w.WriteLine("<meta http-equiv=\"Content-Style-Type\" content=\"text/css\"" + GetXHTMLTagEnd(options) + ">");
            w.Write("<style type=\"text/css\">");
            // In HTML the rules stand in a comment, which hides them from browsers without style
            // sheets. An XML parser would drop them as a real comment, so XHTML pages go without
            // it, here and at the closing mark.
            w.WriteLine(xhtml ? "" : "<!--");
            w.WriteLine("body {");
            // CSS wants top, right, bottom, left, while the parameters start with left. Left 10,
            // top 20, right 30 and bottom 40 give "margin: 20px 30px 40px 10px;".
            w.WriteLine("  margin: " + std::to_string(topMargin) + "px " + std::to_string(rightMargin) + "px "
                + std::to_string(bottomMargin) + "px " + std::to_string(leftMargin) + "px;");
            if (color != qv::clNone)
                w.WriteLine("  background-color: " + ColorToHTMLColor(color, false) + ";");
            w.Write(HTMLBackgroundCSS(w, background));
            w.WriteLine("}");
            // The style sheet's rules are written into the page only when neither an external file
            // nor inline styles carry them.
            if (externalCSS.empty() && !inlineCSS) {
                TRVCSSOptions cssOptions = 0;
                if (options & rvsoNoDefCSSStyle)
                    cssOptions |= cssNoDefaultRules;
                if (options & rvsoDefault0Style)
                    cssOptions |= cssSkipTextStyle0;
                // Names of fonts and styles in the default code page, as the page holds them.
                w.Write(w.PageCSS(StreamedCSS([&](TStream& s) { rvStyle->SaveCSSToStream(s, cssOptions); })));
            }
            // Placed after the style sheet's rules, so that at equal specificity the caller's
            // rules win.
            if (!extraStyles.empty()) {
                w.WriteRaw(w.PageCSS(extraStyles));
                w.WriteLine("");
            }
            if (!xhtml)
                w.Write("-->");
            w.WriteLine("</style>");
            // The link follows the style element, so at equal specificity the external file's
            // rules win over those above. Inline mode ignores the external file.
            if (!externalCSS.empty() && !inlineCSS)
                w.WriteLine("<link type=\"text/css\" href=\"" + w.Page(EscapeHTMLAttribute(externalCSS))
                    + "\" rel=\"stylesheet\"" + GetXHTMLTagEnd(options) + ">");
            w.WriteRaw(w.ExtraHTML(rv_thms_Head, true));
            w.WriteLine("</head>");
            w.Write("<body");
            const std::string bodyAttributes = w.ExtraHTML(rv_thms_BodyAttribute, true);
            if (!bodyAttributes.empty())
                w.WriteRaw(" " + bodyAttributes);
            w.WriteLine(">");
            w.WriteRaw(w.ExtraHTML(rv_thms_Body, true));
        }
        if (!(options & (rvsoFirstOnly | rvsoLastOnly))) {
            TRVHTMLCSSBodyWriter(w).Write();
            // Hands back the colour behind the last paragraph written.
            currentFileColor = w.Context.CurrentFileColor;
        }
        if (!(options & (rvsoFirstOnly | rvsoMiddleOnly))) {
            w.WriteLine("");
            w.WriteRaw(w.ExtraHTML(rv_thms_End, true));
            w.WriteLine("</body></html>");
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Builds the whole page in memory first and touches the file only after that succeeded.
bool TCustomRVData::SaveHTMLCSSToFile(const std::string& fileName, const std::string& title,
    const std::string& imagesPrefix, const std::string& extraStyles, const std::string& externalCSS,
    const std::string& cpPrefix, TRVSaveOptions options, qv::TColor color, qv::TColor& currentFileColor,
    int& imgSaveNo, int leftMargin, int topMargin, int rightMargin, int bottomMargin, const TRVBackground* background)
{
    TRVMemoryStream stream;
    const size_t slash = fileName.find_last_of('/');
    // The path keeps its final slash: "out/page.html" gives "out/", and a bare "page.html" gives
    // an empty path.
    const std::string path = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    const bool ok = SaveHTMLCSSToStream(stream, path, title, imagesPrefix, extraStyles, externalCSS, cpPrefix, options,
        color, currentFileColor, imgSaveNo, leftMargin, topMargin, rightMargin, bottomMargin, background, nullptr);
    // A failed write leaves the file as it was.
    return ok && RVHTMLWriteFile(fileName, stream);
}
