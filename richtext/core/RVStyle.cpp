// The style sheet component: default styles, replaceable drawing services, tab positions, CSS.
#include "richtext/core/RVStyle.h"

#include "richtext/core/RVItem.h"

#include "platform/Canvas.h"
#include "platform/Cursors.h"

// Draws text, marks and backgrounds from numbered styles, finds tab positions and writes the
// styles as CSS. The drawing services raise their event first, if it is set, and do the default
// work only while doDefault stays true; DrawTextBack has no default work. Some events do not carry
// the document and item, which the services leave in DrawRVData and DrawItemIndex just before the
// call. Text and paragraph style 0 have a special role in the CSS, as the rules that the other
// styles may be written against. A load runs from BeginLoading to Loaded.
TRVStyle::TRVStyle()
{
    // The hyperlink cursor is the screen's own hand; the line-selection margin's arrow is the
    // program's picture.
    qv::LoadCursorResource(crRVFlipArrow, "RV_FLIPARROW_CURSOR");
    m_textStyles = std::make_unique<TFontInfos>([this] { return std::unique_ptr<TCustomRVInfo>(GetTextStyleClass()); }, this);
    m_paraStyles = std::make_unique<TParaInfos>([this] { return std::unique_ptr<TCustomRVInfo>(GetParaStyleClass()); }, this);
    m_listStyles = std::make_unique<TRVListInfos>([this] { return std::unique_ptr<TCustomRVInfo>(GetListStyleClass()); }, this);
    m_styleTemplates = std::make_unique<TRVStyleTemplateCollection>(this);
    // Virtual calls made during construction stay in this class, so these defaults are made by
    // TRVStyle's own makers; entries added later come from a derived class's makers where it
    // overrides them.
    ResetParaStyles();
    ResetTextStyles();
}

TRVStyle::~TRVStyle()
{
    // Clients are told while the styles and templates still exist, so a callback can still use
    // them as it lets go.
    m_freeNotifier.Notify();
    m_textStyles.reset();
    m_paraStyles.reset();
    m_listStyles.reset();
    m_styleTemplates.reset();
}

void TRVStyle::FreeNotification(const void* client, std::function<void()> freed)
{
    m_freeNotifier.Add(client, std::move(freed));
}

void TRVStyle::RemoveFreeNotification(const void* client) { m_freeNotifier.Remove(client); }

const TRVGraphic& TRVStyle::GetInvalidPicture()
{
    if (!m_invalidPicture)
        m_invalidPicture = RVMakeInvalidPicture();
    // The reference holds until SetInvalidPicture frees or replaces the picture, so callers should
    // not keep it.
    return *m_invalidPicture;
}

void TRVStyle::SetInvalidPicture(const TRVGraphic* picture)
{
    if (!picture)
        m_invalidPicture.reset();
    else if (picture != m_invalidPicture.get())
        m_invalidPicture = picture->Clone();
}

void TRVStyle::ResetTextStyles()
{
    // The old entries are destroyed here, so references to earlier text styles end.
    m_textStyles->Clear();
    struct Default {
        const char* Name;
        qv::TFontStyles Style;
        qv::TColor Color;
        bool Jump;
    };
    // The order fixes the style numbers: "Normal text" is 0 and the two jumps are 4 and 5.
    const Default defaults[] = {{"Normal text", 0, qv::clWindowText, false}, {"Heading", qv::fsBold, qv::clBlue, false},
        {"Subheading", qv::fsBold, qv::clNavy, false}, {"Keywords", qv::fsItalic, qv::clMaroon, false},
        {"Jump 1", qv::fsUnderline, qv::clGreen, true}, {"Jump 2", qv::fsUnderline, qv::clGreen, true}};
    for (const Default& d : defaults) {
        TFontInfo& style = m_textStyles->Add();
        style.SetStyleName(d.Name);
        style.Style = d.Style;
        style.Color = d.Color;
        if (d.Jump) {
            style.Jump = true;
            // The sheet's cursor is copied at this moment; changing JumpCursor later leaves these
            // styles as they are.
            style.JumpCursor = JumpCursor;
        }
    }
}

void TRVStyle::ResetParaStyles()
{
    m_paraStyles->Clear();
    // Style 0 keeps the class defaults, and the centered style after it becomes number 1.
    m_paraStyles->Add();
    TParaInfo& centered = m_paraStyles->Add();
    centered.SetStyleName("Centered");
    centered.Alignment = rvaCenter;
}

void TRVStyle::Loaded()
{
    // The flag falls before the linking, since templates only record their parents' identifiers
    // while it is set.
    m_loading = false;
    m_styleTemplates->UpdateParents();
}

void TRVStyle::NotifyImageListRemoved(const TCustomImageList* imageList) { m_listStyles->RemoveImageList(imageList); }

void TRVStyle::ApplyStyle(qv::Canvas& canvas, int styleNo, TRVBiDiMode defBiDiMode, bool canUseCustomPPI,
    const int* extraScriptHeight, bool ignoreSubSuperScript)
{
    bool doDefault = true;
    if (OnApplyStyle)
        OnApplyStyle(*this, canvas, styleNo, doDefault);
    if (doDefault)
        m_textStyles->Items(styleNo).Apply(canvas, defBiDiMode, canUseCustomPPI, extraScriptHeight,
            ignoreSubSuperScript);
}

void TRVStyle::ApplyStyleColor(qv::Canvas& canvas, int styleNo, TRVTextDrawStates drawState, bool printing,
    TRVColorMode colorMode)
{
    bool doDefault = true;
    if (OnApplyStyleColor)
        OnApplyStyleColor(*this, canvas, styleNo, drawState, doDefault);
    if (doDefault)
        m_textStyles->Items(styleNo).ApplyColor(canvas, *this, drawState, printing, colorMode);
}

void TRVStyle::DrawStyleText(const std::string& s, qv::Canvas& canvas, int itemNo, int offsetInItem, int styleNo,
    TCustomRVData* rvData, int spaceBefore, int left, int top, int width, int height, int /*textWidth*/,
    TRVTextDrawStates drawState, bool printing, bool previewCorrection, TRVColorMode colorMode,
    TRVBiDiMode defBiDiMode, qv::Canvas* refCanvas)
{
    bool doDefault = true;
    if (OnDrawStyleText) {
        // The event does not pass the item, the offset or the document, so the handler reads them
        // from these fields. Without a handler they keep their earlier values.
        DrawItemIndex = itemNo;
        DrawOffsetInItem = offsetInItem;
        DrawRVData = rvData;
        OnDrawStyleText(*this, s, canvas, styleNo, spaceBefore, left, top, width, height, drawState, doDefault);
    }
    if (doDefault)
        m_textStyles->Items(styleNo).Draw(s, canvas, styleNo, spaceBefore, left, top, width, height, *this, drawState,
            printing, previewCorrection, colorMode, defBiDiMode, refCanvas);
}

void TRVStyle::DrawTextBack(qv::Canvas& canvas, int itemNo, int styleNo, TCustomRVData* rvData, int left, int top,
    int width, int height, TRVTextDrawStates drawState)
{
    if (!OnDrawTextBack)
        return;
    DrawItemIndex = itemNo;
    DrawRVData = rvData;
    bool doDefault = true;
    OnDrawTextBack(*this, canvas, styleNo, left, top, width, height, drawState, doDefault);
}

bool TRVStyle::StyleHoverSensitive(int styleNo)
{
    const TFontInfo& style = m_textStyles->Items(styleNo);
    // A style without a hover colour of its own takes the sheet's HoverColor, so setting that one
    // colour makes every text style sensitive here.
    bool sensitive = GetHoverColorByStyle(styleNo) != qv::clNone || style.HoverBackColor != style.BackColor
        || style.HoverUnderlineColor != qv::clNone || style.HoverEffects != 0;
    // The handler receives the computed answer and can turn it either way.
    if (OnStyleHoverSensitive)
        OnStyleHoverSensitive(*this, styleNo, sensitive);
    return sensitive;
}

qv::TColor TRVStyle::GetHoverColorByStyle(int styleNo) { return GetHoverColor(m_textStyles->Items(styleNo).HoverColor); }

void TRVStyle::DrawCheckpoint(qv::Canvas& canvas, int x, int y, int areaLeft, int areaWidth, TCustomRVData* rvData,
    int itemNo, int xShift, bool raiseEvent, void* control)
{
    bool doDefault = true;
    if (OnDrawCheckpoint) {
        DrawRVData = rvData;
        DrawItemIndex = itemNo;
        OnDrawCheckpoint(*this, canvas, x, y, itemNo, xShift, raiseEvent, control, doDefault);
    }
    if (doDefault) {
        canvas.Pen().Width = 1;
        canvas.Pen().Color = raiseEvent ? CheckpointEvColor : CheckpointColor;
        canvas.Brush().Style = qv::bsClear;
        // An itemNo of -1 draws the dotted line without the circle.
        if (itemNo != -1) {
            canvas.Pen().Style = qv::psSolid;
            canvas.Ellipse(x - 2, y - 2, x + 2, y + 2);
        }
        canvas.Pen().Style = qv::psDot;
        // Only the line is moved by xShift: with areaLeft 10, areaWidth 200 and xShift 30 it runs
        // from -20 to 180.
        canvas.MoveTo(areaLeft - xShift, y);
        canvas.LineTo(areaLeft + areaWidth - xShift, y);
    }
    // Reset whether the handler or the default code drew, so that the dotted pen does not carry
    // over into later drawing. Pen colour and width are not restored.
    canvas.Pen().Style = qv::psSolid;
    canvas.Brush().Style = qv::bsClear;
}

void TRVStyle::DrawPageBreak(qv::Canvas& canvas, int y, int xShift, TRVPageBreakType pageBreakType, void* control,
    TCustomRVData* rvData, int itemNo, int areaWidth)
{
    bool doDefault = true;
    if (OnDrawPageBreak) {
        DrawRVData = rvData;
        DrawItemIndex = itemNo;
        OnDrawPageBreak(*this, canvas, y, xShift, pageBreakType, control, doDefault);
    }
    if (doDefault) {
        canvas.Pen().Color = pageBreakType == rvpbPageBreak ? PageBreakColor : SoftPageBreakColor;
        canvas.Pen().Width = 1;
        canvas.Pen().Style = qv::psSolid;
        // Eight pixels are kept for the corner. With areaWidth 400 and xShift 50 the line runs
        // from -50 to 342 and the corner from 342 to 350, the right edge of the visible area.
        const int end = areaWidth - xShift - 8;
        // The brush fills the corner; the line itself uses the pen alone.
        canvas.Brush().Color = qv::clWindow;
        canvas.Brush().Style = qv::bsSolid;
        canvas.MoveTo(-xShift, y);
        canvas.LineTo(end, y);
        // A folded corner at the right end.
        canvas.Polygon(std::vector<qv::TPoint>{{end, y}, {end + 8, y + 8}, {end, y + 8}});
    }
    canvas.Pen().Style = qv::psSolid;
    canvas.Brush().Style = qv::bsClear;
}

void TRVStyle::DrawParaBack(qv::Canvas& canvas, int paraNo, const qv::TRect& rect, bool printing,
    TRVColorMode colorMode)
{
    bool doDefault = true;
    // This event does not set DrawRVData or DrawItemIndex, so a handler has to go by paraNo and
    // rect.
    if (OnDrawParaBack)
        OnDrawParaBack(*this, canvas, paraNo, rect, doDefault);
    if (doDefault)
        m_paraStyles->Items(paraNo).Background.Draw(rect, canvas, printing, colorMode);
}

void TRVStyle::GetNextTab(int paraNo, int x, const TRVScreenAndDevice& sad, int& position, std::string& leader,
    TRVTabAlign& align, TRVBiDiMode defBiDiMode, int leftIndent, int rightIndent)
{
    const TParaInfo& para = m_paraStyles->Items(paraNo);
    // The caller's mode wins; the paragraph's own counts only when the caller gives none.
    const TRVBiDiMode mode = defBiDiMode == rvbdUnspecified ? para.BiDiMode : defBiDiMode;
    const bool rightToLeft = mode == rvbdRightToLeft;
    const int margin = sad.LeftMargin;
    // From here x is measured from the left margin, as the tab stops are; the margin is added back
    // to each result.
    x -= margin;
    int limit = leftIndent;
    if (rightToLeft) {
        // Right to left, x is moved so that the right indent takes the part of the left one, and
        // the last step undoes the move. With left 30 and right 10, x 100 becomes 80, and a stop
        // found at 120 is returned as 140 plus the margin.
        x += rightIndent - leftIndent;
        limit = rightIndent;
    }
    leader.clear();
    align = rvtaLeft;
    bool found = false;
    // The first stop that fits ends the search, which relies on the stops being in ascending
    // order.
    for (int i = 0; i < para.Tabs.Count() && !found; ++i) {
        const TRVTabInfo& tab = para.Tabs[i];
        const int p = ScreenToDeviceX(tab.Position(), &sad);
        // The indent acts as a tab stop of its own, left aligned and without leader, for text that
        // starts before it. With an indent of 50 and stops at 30 and 80, x 20 goes to 30, but x 35
        // goes to 50 and not to 80.
        if (limit > x && p > limit) {
            position = margin + limit;
            found = true;
        } else if (p > x) {
            position = margin + p;
            leader = tab.Leader;
            align = tab.Align;
            found = true;
        }
    }
    if (!found) {
        // No stop is left after x, but the indent still lies ahead and comes before the default
        // tabs.
        if (limit > x) {
            position = margin + limit;
        } else {
            // The width is guarded after converting: a low-resolution device can round it to 0.
            int width = ScreenToDeviceX(DefTabWidth > 0 ? DefTabWidth : 1, &sad);
            if (width <= 0)
                width = 1;
            // Goes to the next multiple of the width, strictly beyond x: with width 48, x 100
            // gives 144, and x 96, already on a multiple, gives 144 too.
            position = ((x + width) / width) * width + margin;
        }
    }
    if (rightToLeft)
        position = position - rightIndent + leftIndent;
}

void TRVStyle::SaveCSSToStream(TStream& stream, TRVCSSOptions options)
{
    const bool noDefaultRules = options & cssNoDefaultRules;
    const bool utf8 = options & cssUTF8;
    auto comment = [&](const TCustomRVInfo& style) -> std::string {
        // Only Standard styles have their name written beside the rule.
        if (!style.Standard())
            return {};
        const std::string name = utf8 ? AnsiToUTF8(DefCodePage, style.StyleName()) : style.StyleName();
        return " /* " + CSSCommentText(name) + " */";
    };
    CSSWriteLine(stream, "/* ========== Text Styles ========== */");
    // Rules take their colour from text style 0, even when cssSkipTextStyle0 leaves out that
    // style's own rule.
    CSSWriteLine(stream, "hr { color: " + ColorToHTMLColor(m_textStyles->Items(0).Color, false) + "}");
    TFontInfos& texts = *m_textStyles;
    // Skipping style 0 does not shift the class names: style 1 is still rvts1.
    for (int i = (options & cssSkipTextStyle0) ? 1 : 0; i < texts.Count(); ++i) {
        const TFontInfo& style = texts[i];
        const std::string c = comment(style);
        const std::string name = std::to_string(i);
        // Style 0 becomes the rule of the whole page only when it is plain text without a
        // background, since a link look or back colour set on body would spread to everything.
        if (i == 0 && !style.Jump && style.BackColor == qv::clNone && !noDefaultRules)
            CSSWriteLine(stream, "body, table" + c);
        else if (style.Jump)
            CSSWriteLine(stream, "a.rvts" + name + ", span.rvts" + name + c);
        else
            CSSWriteLine(stream, "span.rvts" + name + c);
        // With a base only the differences are written, so the rule alone is not the full style.
        // The base is the style's own one when cssBaseStyleDiff asks for it and its number is
        // valid, else style 0 under the same conditions that make it the body rule.
        const TFontInfo* base = nullptr;
        if ((options & cssBaseStyleDiff) && style.BaseStyleNo() >= 0 && style.BaseStyleNo() < texts.Count())
            base = &texts[style.BaseStyleNo()];
        else if (i > 0 && !texts[0].Jump && texts[0].BackColor == qv::clNone && !noDefaultRules)
            base = &texts[0];
        CSSWriteLine(stream, "{");
        style.SaveCSS(stream, base, true, utf8);
        CSSWriteLine(stream, "}");
        const qv::TColor hoverColor = GetHoverColor(style.HoverColor);
        if (style.Jump && (hoverColor != qv::clNone || style.HoverBackColor != qv::clNone || style.HoverEffects != 0)) {
            // A base that is no jump has no hover rule to build on, so each hover property that is
            // set is written. Against a jump base only differences count: red on hover is left out
            // when the base is also red on hover.
            const bool plainBase = !base || !base->Jump;
            std::string rule = "a.rvts" + name + ":hover {";
            if ((plainBase && hoverColor != qv::clNone) || (base && GetHoverColor(base->HoverColor) != hoverColor))
                rule += " color: " + ColorToHTMLColor(hoverColor, false) + ";";
            if ((plainBase && style.HoverBackColor != qv::clNone) || (base && base->HoverBackColor != style.HoverBackColor))
                rule += " background-color: " + ColorToHTMLColor(style.HoverBackColor, false) + ";";
            const bool hoverUnderline = style.HoverEffects & rvheUnderline;
            if ((plainBase && hoverUnderline) || (base && ((base->HoverEffects & rvheUnderline) != 0) != hoverUnderline))
                rule += " text-decoration: " + style.CSSTextDecoration(true) + ";";
            // The underline colour is not compared with the base; it is written whenever the text
            // is underlined at rest or on hover and has a hover underline colour.
            if ((hoverUnderline || (style.Style & qv::fsUnderline)) && style.HoverUnderlineColor != qv::clNone)
                rule += " " + style.CSSUnderlineBorder(true) + ";";
            CSSWriteLine(stream, rule + " }");
        }
    }
    CSSWriteLine(stream, "/* ========== Para Styles ========== */");
    TParaInfos& paras = *m_paraStyles;
    for (int i = 0; i < paras.Count(); ++i) {
        const TParaInfo& style = paras[i];
        const std::string c = comment(style);
        // Unlike text style 0, paragraph style 0 becomes the general rule whatever its properties,
        // unless cssNoDefaultRules is set.
        if (i == 0 && !noDefaultRules)
            CSSWriteLine(stream, "p,ul,ol" + c);
        else
            CSSWriteLine(stream, ".rvps" + std::to_string(i) + c);
        const TParaInfo* base = nullptr;
        if ((options & cssBaseStyleDiff) && style.BaseStyleNo() >= 0 && style.BaseStyleNo() < paras.Count())
            base = &paras[style.BaseStyleNo()];
        else if (i > 0 && !noDefaultRules)
            base = &paras[0];
        CSSWriteLine(stream, "{");
        style.SaveCSS(stream, base, true, options & cssOmitLeftAlign, false);
        CSSWriteLine(stream, "}");
    }
}
