// The HTML writer in the attribute dialect (font, b, i, align and bgcolor), what both dialects
// share, and the picture files of an export.
#include "richtext/io/RVHTMLWriter.h"

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/CodePage.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVUni.h"
#include "richtext/io/RVHTMLWriter_Internal.h"

#include <climits>
#include <filesystem>
#include <fstream>

namespace HTMLWriter {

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
}

std::string TRVHTMLDocWriter::Page(std::string_view text) const
{
    return UTF8() ? AnsiToUTF8(Doc.GetDefaultCodePage(), text) : std::string(text);
}

std::string TRVHTMLDocWriter::CharsetName() const
{
    if (UTF8())
        return "UTF-8";
    return Style.TextStyles().Count() > 0 ? GetHTMLCharsetName(Style.TextStyles()[0].Charset) : std::string();
}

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

std::string TRVHTMLDocWriter::ExtraHTML(TRVHTMLSaveArea area, bool css)
{
    std::string code;
    Doc.SaveHTMLExtra(area, css, code);
    return code;
}

std::string TRVHTMLDocWriter::ParaExtra(int itemNo, bool css, bool opening)
{
    std::string code;
    Doc.DoSaveParaToHTML(&Doc, itemNo, css, opening, code);
    return code;
}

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
    for (unsigned char c : name)
        if (!(std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == ':'))
            return false;
    return !name.empty();
}

} // namespace

void TRVHTMLDocWriter::WriteCheckpoint(const TRVCPInfo& checkpoint)
{
    if ((Options & rvsoUseCheckpointsNames) && !checkpoint.Name.empty())
        Write("<a name=\"" + Page(EscapeHTMLAttribute(checkpoint.Name)) + "\"></a>");
    else {
        const std::string name = CheckpointPrefix + std::to_string(CheckpointNo);
        Write("<a name="
            + (XHTML() || !PlainName(name) ? "\"" + Page(EscapeHTMLAttribute(name)) + "\"" : name) + "></a>");
    }
    ++CheckpointNo;
}

std::string TRVHTMLDocWriter::HyperlinkTag(int itemNo, const std::string& callerAttributes)
{
    std::string target, extras;
    Doc.WriteHyperlink(Doc.GetItem(itemNo)->JumpIndex + Doc.FirstJumpNo, &Doc, itemNo, rvsfHTML, target, extras);
    const std::string caller = callerAttributes.empty() ? std::string() : " " + callerAttributes;
    const std::string extra = extras.empty() ? std::string() : " " + extras;
    if (!target.empty())
        return Page("<a" + caller + " href=\"" + EscapeHTMLAttribute(target) + "\"" + extra + ">");
    if (!extras.empty())
        return Page("<a" + caller + extra + ">");
    return {};
}

std::string TRVHTMLDocWriter::HintAttribute(const TCustomRVItemInfo& item)
{
    return Page(MakeHintAttribute(1, item.Hint));
}

void TRVHTMLDocWriter::WriteNonTextItem(int itemNo)
{
    std::string exported;
    if (Doc.SaveItemToFile(Context.Path, &Doc, itemNo, rvsfHTML, UTF8(), exported)) {
        Write(UTF8() ? qv::Utf16ToUtf8(RawUnicodeToWideString(exported)) : exported);
        return;
    }
    Doc.GetItem(itemNo)->SaveToHTML(Out, Doc, itemNo, Doc.GetItemTextRaw(itemNo), Context);
}

void TRVHTMLDocWriter::WriteText(int itemNo, int styleNo, bool symbolFont)
{
    const TCustomRVItemInfo* item = Doc.GetItem(itemNo);
    std::string exported;
    if (Doc.SaveItemToFile(Context.Path, &Doc, itemNo, rvsfHTML, UTF8(), exported)) {
        Write(UTF8() ? qv::Utf16ToUtf8(RawUnicodeToWideString(exported)) : exported);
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
    if (symbolFont && !htmlCode)
        Write(item->IsUnicode() ? SymbolCharsToHTMLW(text) : SymbolCharsToHTML(text));
    else if (item->IsUnicode())
        Write(UTF8() ? RawUnicodeToUTF8HTML(text, htmlCode) : RawUnicodeToHTML(text, htmlCode));
    else {
        const std::string escaped = EscapeHTMLText(text, htmlCode);
        Write(UTF8() ? AnsiToUTF8(Doc.GetStyleCodePage(styleNo), escaped) : escaped);
    }
}

void TRVHTMLDocWriter::WriteNotesOfKind(bool css, bool footnotes)
{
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
    const TRVSaveOptions noteOptions = (Options | rvsoMiddleOnly) & ~(rvsoFirstOnly | rvsoLastOnly);
    for (int guard = 0; note; note = next(note), ++guard) {
        if (guard > 1000000)
            throw EZozaRizaError("The notes of the document could not be listed");
        Write("<a name=\"" + note->GetHTMLAnchorName() + "\"></a>");
        bool ok;
        if (css) {
            qv::TColor fileColor = Color;
            ok = note->Document->SaveHTMLCSSToStream(Out, Context.Path, {}, Context.ImagesPrefix, {}, {}, {}, noteOptions,
                Color, fileColor, ImgSaveNo, 0, 0, 0, 0, nullptr, &SavedImages);
        } else
            ok = note->Document->SaveHTMLToStream(Out, Context.Path, {}, Context.ImagesPrefix, noteOptions, Color,
                ImgSaveNo, 0, 0, 0, 0, nullptr, &SavedImages);
        if (!ok)
            throw EZozaRizaError("The text of a note could not be written");
    }
}

void TRVHTMLDocWriter::WriteNotes(bool css)
{
    // Notes belong to the root document; a note's text or a table cell writes none.
    if (Doc.GetAbsoluteRootData() != &Doc)
        return;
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
    {
    }

    void Write()
    {
        TRVStyle& style = W.Style;
        const bool wrap = !(W.Options & rvsoDefault0Style) && style.TextStyles().Count() > 0;
        if (wrap)
            W.WriteLine(W.Page(GetHTMLFontOpenTags(style.TextStyles()[0], style.TextStyles()[0], false, W.Options)));
        const int count = W.Doc.GetItemCount();
        for (int i = 0; i < count; ++i)
            WriteItem(i);
        if (m_listItemOpen) {
            W.WriteLine("</li>");
            W.Write(W.ParaExtra(count, false, false));
        }
        CloseLists();
        if (m_paraOpen) {
            W.WriteLine("</div>");
            W.Write(W.ParaExtra(count, false, false));
        }
        if (wrap)
            W.WriteLine(W.Page(GetHTMLFontCloseTags(style.TextStyles()[0], style.TextStyles()[0], false)));
        if (W.Doc.PendingCheckpoint)
            W.WriteCheckpoint(*W.Doc.PendingCheckpoint);
        W.WriteNotes(false);
    }

private:
    std::string PageBreak(const TCustomRVItemInfo& item) const
    {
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
        if (alignment > 0 && alignment <= 3)
            tag += " align=" + GetHTMLStrValue(alignments[alignment], W.Options);
        if (para.BiDiMode == rvbdLeftToRight)
            tag += " dir=" + GetHTMLStrValue("LTR", W.Options);
        else if (para.BiDiMode == rvbdRightToLeft)
            tag += " dir=" + GetHTMLStrValue("RTL", W.Options);
        return tag + PageBreak(item) + ">";
    }

    void CloseLists()
    {
        if (m_lastMarker)
            m_lastMarker->SaveHTMLListLevelTags(W.Out, m_lastMarker->Level, -1, false, W.Style);
        m_lastMarker = nullptr;
    }

    void OpenParagraph(int itemNo, const TCustomRVItemInfo& item)
    {
        W.Write(W.ParaExtra(itemNo, false, true));
        W.Write(ParagraphTag(item));
        m_paraOpen = true;
    }

    void StartItem(int itemNo, TCustomRVItemInfo& item)
    {
        if (item.GetBR()) {
            W.WriteLine("<br" + GetXHTMLTagEnd(W.Options) + ">");
            return;
        }
        if (m_listItemOpen) {
            W.WriteLine("</li>");
            W.Write(W.ParaExtra(itemNo, false, false));
            m_listItemOpen = false;
        }
        if (m_paraOpen) {
            W.WriteLine("</div>");
            W.Write(W.ParaExtra(itemNo, false, false));
            m_paraOpen = false;
        }
        if (item.StyleNo == rvsListMarker) {
            auto& marker = static_cast<TRVMarkerItemInfo&>(item);
            const TRVListLevel* level = marker.GetLevelInfo(&W.Style);
            if ((W.Options & rvsoMarkersAsText) || !level) {
                OpenParagraph(itemNo, item);
                return;
            }
            marker.SaveHTMLListTransition(W.Out, m_lastMarker, false, W.Style);
            m_lastMarker = &marker;
            W.Write(W.ParaExtra(itemNo, false, true));
            if (level->HasNumbering())
                W.Write("<li value=" + GetHTMLIntValue(marker.Counter, W.Options) + PageBreak(item) + ">");
            else
                W.Write("<li" + PageBreak(item) + ">");
            m_listItemOpen = true;
        } else if (item.StyleNo != rvsBreak) {
            CloseLists();
            OpenParagraph(itemNo, item);
        }
    }

    void WriteItem(int itemNo)
    {
        TCustomRVItemInfo* item = W.Doc.GetItem(itemNo);
        if (!item->GetSameAsPrev())
            StartItem(itemNo, *item);
        if (item->Checkpoint) {
            W.WriteLine("");
            W.WriteCheckpoint(*item->Checkpoint);
        }
        const int styleNo = W.TextStyleOf(itemNo);
        TRVStyle& style = W.Style;
        if (styleNo >= 0 && (style.TextStyles().Count() == 0 || !TRVHTMLDocWriter::WrittenToHTML(style.TextStyles()[styleNo])))
            return;
        std::string link;
        if (item->GetBoolValueEx(2, &style))
            link = W.HyperlinkTag(itemNo, {});
        W.Write(link);
        if (!item->IsText() && styleNo < 0) {
            W.WriteNonTextItem(itemNo);
            if (item->StyleNo == rvsBreak)
                W.WriteLine("");
        } else {
            const std::string title = link.empty() ? W.HintAttribute(*item) : std::string();
            if (!title.empty())
                W.Write("<span " + title + ">");
            const TFontInfo& textStyle = style.TextStyles()[styleNo];
            if (styleNo != 0)
                W.Write(W.Page(GetHTMLFontOpenTags(textStyle, style.TextStyles()[0], true, W.Options)));
            if (item->IsText())
                W.WriteText(itemNo, styleNo, false);
            else
                W.WriteNonTextItem(itemNo);
            if (styleNo != 0)
                W.Write(GetHTMLFontCloseTags(textStyle, style.TextStyles()[0], true));
            if (!title.empty())
                W.Write("</span>");
        }
        if (!link.empty())
            W.Write("</a>");
    }

    TRVHTMLDocWriter& W;
    bool m_paraOpen = false;
    bool m_listItemOpen = false;
    TRVMarkerItemInfo* m_lastMarker = nullptr;
};

std::string FolderOf(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

} // namespace

bool TCustomRVData::SaveHTMLToStream(TStream& stream, const std::string& path, const std::string& title,
    const std::string& imagesPrefix, TRVSaveOptions options, qv::TColor color, int& imgSaveNo, int leftMargin,
    int topMargin, int rightMargin, int bottomMargin, const TRVBackground* background,
    TRVList<TRVHTMLBulletInfo>* savedImages)
{
    if (!GetRVStyle())
        return false;
    TRVList<TRVHTMLBulletInfo> ownImages;
    try {
        TRVXMLCharFilterStream filtered(stream);
        TStream& out = (options & rvsoXHTML) ? static_cast<TStream&>(filtered) : stream;
        TRVHTMLDocWriter w(*this, out, path, imagesPrefix, options, color, imgSaveNo,
            savedImages ? *savedImages : ownImages, false);
        if (!(options & (rvsoMiddleOnly | rvsoLastOnly))) {
            w.WriteXMLDeclaration();
            w.WriteTitle("<html><head>", title);
            w.WriteContentTypeMeta();
            w.Write(w.ExtraHTML(rv_thms_Head, false));
            w.WriteLine("</head>");
            w.Write("<body");
            if (color != qv::clNone)
                w.Write(" bgcolor=" + ColorToHTMLColor(color, true));
            w.Write(HTMLBackgroundAttributes(w, background));
            const std::string bodyAttributes = w.ExtraHTML(rv_thms_BodyAttribute, false);
            if (!bodyAttributes.empty())
                w.Write(" " + bodyAttributes);
            w.WriteLine(" leftmargin=" + GetHTMLIntValue(leftMargin, options) + " topmargin="
                + GetHTMLIntValue(topMargin, options) + " rightmargin=" + GetHTMLIntValue(rightMargin, options)
                + " bottommargin=" + GetHTMLIntValue(bottomMargin, options) + ">");
            w.Write(w.ExtraHTML(rv_thms_Body, false));
        }
        if (!(options & (rvsoFirstOnly | rvsoLastOnly)))
            TRVHTMLAttrBodyWriter(w).Write();
        if (!(options & (rvsoFirstOnly | rvsoMiddleOnly))) {
            w.Write(w.ExtraHTML(rv_thms_End, false));
            w.WriteLine("</body></html>");
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TCustomRVData::SaveHTMLToFile(const std::string& fileName, const std::string& title,
    const std::string& imagesPrefix, TRVSaveOptions options, qv::TColor color, int& imgSaveNo, int leftMargin,
    int topMargin, int rightMargin, int bottomMargin, const TRVBackground* background)
{
    TRVMemoryStream stream;
    const bool ok = SaveHTMLToStream(stream, FolderOf(fileName), title, imagesPrefix, options, color, imgSaveNo,
        leftMargin, topMargin, rightMargin, bottomMargin, background, nullptr);
    return RVHTMLWriteFile(fileName, stream) && ok;
}

// --- picture files -------------------------------------------------------------------------

namespace {

bool IsFullPath(const std::string& prefix)
{
    return prefix.find(':') != std::string::npos || (!prefix.empty() && (prefix[0] == '/' || prefix[0] == '\\'));
}

bool FileBlocks(const std::string& name, bool overwrite)
{
    std::error_code error;
    const auto status = std::filesystem::status(name, error);
    if (error || !std::filesystem::exists(status))
        return false;
    const bool readOnly = (status.permissions() & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
    return !overwrite || readOnly;
}

} // namespace

std::string TCustomRVData::GetNextFileName(const std::string& imagesPrefix, const std::string& path, bool overwrite,
    int& imgSaveNo, const std::string& extension)
{
    std::string folder = path;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const std::string base = IsFullPath(imagesPrefix) ? imagesPrefix : folder + imagesPrefix;
    std::string name;
    do {
        if (imgSaveNo == INT_MAX)
            throw EZozaRizaError("No free name for a picture file");
        ++imgSaveNo;
        name = base + std::to_string(imgSaveNo) + extension;
    } while (FileBlocks(name, overwrite));
    return name;
}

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

std::string TCustomRVData::SavePictureFile(int pictureType, const std::string& imagesPrefix,
    const TRVGraphic& graphic, qv::TColor backColor, bool overwrite, int& imgSaveNo, const std::string& path)
{
    if (graphic.Empty() || graphic.Width() <= 0 || graphic.Height() <= 0)
        return {};
    const bool jpeg = pictureType == 1;
    const std::string fileName = GetNextFileName(imagesPrefix, path, overwrite, imgSaveNo, jpeg ? ".jpg" : ".bmp");
    const size_t prefixSlash = imagesPrefix.find_last_of("/\\");
    const std::string folder = prefixSlash == std::string::npos ? std::string() : imagesPrefix.substr(0, prefixSlash + 1);
    const std::string location = folder + fileName.substr(fileName.find_last_of('/') + 1);
    if (jpeg && std::string_view(graphic.ClassName()) == "TJPEGImage") {
        static_cast<const TRVJpegGraphic&>(graphic).Picture.SaveToFile(fileName);
        return location;
    }
    qv::Bitmap bitmap;
    if (std::string_view(graphic.ClassName()) == "TBitmap")
        bitmap = static_cast<const TRVBitmapGraphic&>(graphic).Picture;
    else {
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

bool RVHTMLWriteFile(const std::string& fileName, const TRVMemoryStream& stream)
{
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char*>(stream.Memory()), static_cast<std::streamsize>(stream.GetSize()));
    out.close();
    return static_cast<bool>(out);
}

// FIXME: the page background comes with the background class of the viewer.
std::string HTMLBackgroundAttributes(TRVHTMLDocWriter&, const TRVBackground*) { return {}; }
std::string HTMLBackgroundCSS(TRVHTMLDocWriter&, const TRVBackground*) { return {}; }
