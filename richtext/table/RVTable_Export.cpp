// The table's export: its colours and rows in RTF with the private width keywords, its element in
// the two HTML dialects, its plain text and its RVF extra property; each cell's content is written
// by the cell's own document through the same writers.
#include "richtext/table/RVTable.h"

#include "platform/CodePage.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVFMisc.h"
#include "richtext/core/RVFuncs.h"
#include "richtext/core/RVUni.h"

namespace {

std::string Twips(double twipsPerPixel, double pixels) { return std::to_string(RVRound(pixels * twipsPerPixel)); }

// The least width of a cell in RTF: readers take cell edges a twip apart for one edge.
constexpr int MinRTFCellWidthTwips = 2;

// The layout the RTF rows take their cell boundaries from. A table never laid out is laid out
// for 600 pixels; one in a document that cannot measure (no canvas) gets equal columns.
void EnsureLayout(TRVTableItemInfo& table)
{
    TRVTableItemFormattingInfo& layout = table.FFormattingInfo;
    const int cols = table.ColCount();
    if (layout.Width != 0 && layout.ColStarts.Count() == cols && layout.ColWidths.Count() == cols)
        return;
    TCustomRVFormattedData* host = table.FormattedHost();
    if (host && host->GetFormatCanvas()) {
        table.FormatLayout(layout, 600, nullptr, true, false);
        if (layout.ColStarts.Count() == cols && layout.ColWidths.Count() == cols)
            return;
    }
    layout.Clear();
    const int overhead = (cols - 1) * table.CellHSpacing + 2 * (table.BorderWidth + table.BorderHSpacing)
        + cols * 2 * (table.CellBorderWidth + table.CellHPadding);
    const int content = cols > 0 ? std::max(600 - overhead, cols) / cols : 0;
    int x = table.BorderWidth + table.BorderHSpacing;
    for (int c = 0; c < cols; ++c) {
        layout.ColStarts.Add(x);
        layout.ColWidths.Add(content);
        x += content + 2 * (table.CellBorderWidth + table.CellHPadding) + table.CellHSpacing;
    }
    layout.Width = x - table.CellHSpacing + table.BorderWidth + table.BorderHSpacing;
}

// The border keywords of the four sides (prefix "tr" or "cl"); nothing for a width of 0 or less.
std::string BorderSides(const char* prefix, TRVTableBorderStyle style, int width, qv::TColor color,
    qv::TColor lightColor, const TRVBooleanRect* visible, const TRVColorList& colors, double tpp)
{
    if (width <= 0)
        return {};
    const std::string w = Twips(tpp, width);
    std::string out;
    const char* sides[] = {"l", "t", "r", "b"};
    const bool shown[] = {!visible || visible->Left, !visible || visible->Top, !visible || visible->Right,
        !visible || visible->Bottom};
    for (int side = 0; side < 4; ++side) {
        if (!shown[side])
            continue;
        out += std::string("\\") + prefix + "brdr" + sides[side];
        switch (style) {
        case rvtbRaised: out += "\\brdroutset\\brdrw" + w; break;
        case rvtbLowered: out += "\\brdrinset\\brdrw" + w; break;
        default: {
            const bool leftTop = side < 2;
            const bool light = leftTop ? style == rvtbRaisedColor : style == rvtbLoweredColor;
            out += "\\brdrs\\brdrw" + w + "\\brdrcf"
                + std::to_string(RTFWriter::ColorNumber(colors, light ? lightColor : color));
        }
        }
    }
    return out;
}

void AddBorderColors(TRVColorList& colors, TRVTableBorderStyle style, qv::TColor color, qv::TColor lightColor)
{
    switch (style) {
    case rvtbRaised:
    case rvtbLowered:
        colors.AddUnique(qv::clBtnHighlight);
        colors.AddUnique(qv::clBtnShadow);
        colors.AddUnique(qv::clBtnFace);
        break;
    case rvtbColor: colors.AddUnique(color); break;
    case rvtbRaisedColor:
    case rvtbLoweredColor:
        colors.AddUnique(color);
        colors.AddUnique(lightColor);
        break;
    }
}

const char* VAlignName(TRVCellVAlign align)
{
    switch (align) {
    case rvcTop: return "top";
    case rvcMiddle: return "middle";
    case rvcBottom: return "bottom";
    default: return "";
    }
}

// The item after the table in its document is a table.
bool FollowedByTable(TCustomRVData& rvData, const TRVTableItemInfo& table)
{
    const int itemNo = rvData.GetItemNo(&table);
    return itemNo >= 0 && itemNo + 1 < rvData.GetItemCount()
        && dynamic_cast<TRVTableItemInfo*>(rvData.GetItem(itemNo + 1)) != nullptr;
}

// The document's last paragraph comes right after a table.
bool LastParagraphFollowsTable(TCustomRVData& content)
{
    const int count = content.GetItemCount();
    if (count < 2 || dynamic_cast<TRVTableItemInfo*>(content.GetItem(count - 1)))
        return false;
    const int first = content.GetFirstParaItem(count - 1);
    return first > 0 && dynamic_cast<TRVTableItemInfo*>(content.GetItem(first - 1)) != nullptr;
}

bool PictureCentred(TRVItemBackgroundStyle style) { return style == rvbsStretched || style == rvbsCentered; }

void Join(std::string& css, const std::string& part)
{
    if (part.empty())
        return;
    if (!css.empty())
        css += ' ';
    css += part;
}

std::string MissingSides(const TRVBooleanRect& visible)
{
    std::string css;
    if (!visible.Top)
        Join(css, "border-top: none;");
    if (!visible.Right)
        Join(css, "border-right: none;");
    if (!visible.Bottom)
        Join(css, "border-bottom: none;");
    if (!visible.Left)
        Join(css, "border-left: none;");
    return css;
}

std::string FourColors(const char* property, qv::TColor top, qv::TColor right, qv::TColor bottom, qv::TColor left)
{
    return std::string(property) + ColorToHTMLColor(top, false) + " " + ColorToHTMLColor(right, false) + " "
        + ColorToHTMLColor(bottom, false) + " " + ColorToHTMLColor(left, false) + "; border-style: solid;";
}

// What one HTML write of the table needs beside the table.
struct HTMLWrite {
    TRVTableItemInfo& Table;
    TCustomRVData& Doc;
    TStream& Out;
    const TRVHTMLSaveContext& Context;
    bool UseCSS;
    bool CSS;
    TRVSaveOptions Options;
    int OwnCounter = 0;

    int& Counter() { return Context.ImageCounter ? *Context.ImageCounter : OwnCounter; }

    // The location of a background picture for the page, or "" (none shown, or none saved).
    std::string BackgroundLocation(const TRVBackground* background, qv::TColor color, int itemNo,
        const std::string& fileName, TCustomRVData& rvData)
    {
        if (!background || !background->IsVisible())
            return {};
        if (color == qv::clNone)
            color = Context.CurrentFileColor;
        std::string candidate;
        if (!fileName.empty() && (Options & rvsoUseItemImageFileNames)) {
            candidate = fileName;
            if (!Context.Path.empty() && candidate.rfind(Context.Path, 0) == 0)
                candidate = candidate.substr(Context.Path.size());
        }
        std::string location = candidate;
        if (!rvData.HTMLSaveImage(&rvData, itemNo, Context.Path, color, location)) {
            if (!candidate.empty())
                location = candidate;
            else {
                const TRVGraphic& picture = *background->GetImage();
                location = rvData.SavePicture(std::string_view(picture.ClassName()) == "TJPEGImage" ? 1 : 0,
                    Context.ImagesPrefix, picture, color, Options & rvsoOverrideImages, Counter(), Context.Path);
            }
        }
        return location.empty() ? location : MakeHTMLPath(location, Options, rvData.GetDefaultCodePage());
    }

    std::string Attribute(const std::string& name, const std::string& value, const std::string& def = {}) const
    {
        return TRVTableItemInfo::HTMLAttribute(name, value, def, Options);
    }

    // The border part of a cell's style with colour K and light colour LK.
    std::string CellBorderCSS(qv::TColor k, qv::TColor lk) const
    {
        const TRVTableItemInfo& t = Table;
        std::string css;
        if (!((t.BorderWidth == t.CellBorderWidth && t.BorderWidth <= 1) || (t.CellBorderWidth == 1 && t.BorderWidth > 1)))
            Join(css, "border-width : " + std::to_string(t.CellBorderWidth) + "px;");
        if (t.CellBorderWidth > 0)
            switch (t.CellBorderStyle) {
            case rvtbRaised: Join(css, "border-style: outset;"); break;
            case rvtbLowered: Join(css, "border-style: inset;"); break;
            case rvtbColor: Join(css, "border-color: " + ColorToHTMLColor(k, false) + "; border-style: solid;"); break;
            case rvtbRaisedColor: Join(css, FourColors("border-color : ", lk, k, k, lk)); break;
            case rvtbLoweredColor: Join(css, FourColors("border-color : ", k, lk, lk, k)); break;
            }
        return css;
    }

    std::string TableCSS(int cellSpacing)
    {
        const TRVTableItemInfo& t = Table;
        std::string css;
        if (t.BorderWidth <= 0)
            Join(css, "border-width: 0px;");
        else
            switch (t.BorderStyle) {
            case rvtbLowered: Join(css, "border-style: inset;"); break;
            case rvtbColor:
                if (UseCSS)
                    Join(css, "border-color: " + ColorToHTMLColor(t.BorderColor, false) + "; border-style: solid;");
                break;
            case rvtbRaisedColor:
                Join(css, FourColors("border-color: ", t.BorderLightColor, t.BorderColor, t.BorderColor,
                              t.BorderLightColor));
                break;
            case rvtbLoweredColor:
                Join(css, FourColors("border-color: ", t.BorderColor, t.BorderLightColor, t.BorderLightColor,
                              t.BorderColor));
                break;
            case rvtbRaised: break;
            }
        if (PictureCentred(t.GetBackgroundStyle()))
            Join(css, "background-position: center center; background-repeat: no-repeat;");
        if (UseCSS) {
            const std::string location = BackgroundLocation(t.BackgroundObject.get(), t.Color, Table.GetMyItemNo(),
                t.BackgroundFileName, Doc);
            if (!location.empty())
                Join(css, "background-image: url(" + CSSQuotedString(location) + ");");
        }
        if (t.Color != qv::clNone)
            Join(css, "background-color: " + ColorToHTMLColor(t.Color, false) + ";");
        if (cellSpacing < 0)
            Join(css, "border-collapse: collapse;");
        if (t.BorderWidth > 0)
            Join(css, MissingSides(t.VisibleBorders));
        return css;
    }

    std::string CellCSS(TRVTableCellData& cell, const std::string& defaultBorder)
    {
        const TRVTableItemInfo& t = Table;
        std::string css;
        if (cell.BorderColor == qv::clNone && cell.BorderLightColor == qv::clNone)
            Join(css, defaultBorder);
        else
            Join(css, CellBorderCSS(cell.BorderColor != qv::clNone ? cell.BorderColor : t.CellBorderColor,
                          cell.BorderLightColor != qv::clNone ? cell.BorderLightColor : t.CellBorderLightColor));
        if (cell.BackgroundObject && cell.BackgroundObject->IsVisible()) {
            if (PictureCentred(cell.GetBackgroundStyle()))
                Join(css, "background-position: center center; background-repeat: no-repeat;");
            else if (PictureCentred(t.GetBackgroundStyle()))
                Join(css, "background-position: left top; background-repeat: repeat;");
            if (UseCSS) {
                const std::string location = BackgroundLocation(cell.BackgroundObject.get(),
                    Table.GetEffectiveCellColor(cell), -1, cell.BackgroundImageFileName, cell);
                if (!location.empty())
                    Join(css, "background-image: url(" + CSSQuotedString(location) + ");");
            }
        }
        if (t.CellBorderWidth > 0)
            Join(css, MissingSides(cell.VisibleBorders));
        if (cell.Color != t.Color && cell.Color != qv::clNone)
            Join(css, "background-color: " + ColorToHTMLColor(cell.Color, false) + ";");
        if (UseCSS && (Options & rvsoXHTML)) {
            // CSS lengths need their unit: a bare number would be dropped by every browser.
            auto length = [](TRVHTMLLength value) {
                const std::string text = TRVTableItemInfo::HTMLLengthValue(value, false);
                return value > 0 ? text + "px" : text;
            };
            if (cell.BestWidth != 0)
                Join(css, "width: " + length(cell.BestWidth) + ";");
            if (cell.BestHeight != 0)
                Join(css, "height: " + length(cell.BestHeight) + ";");
        }
        return css;
    }

    static std::string StyleAttribute(const std::string& css)
    {
        return css.empty() ? std::string() : " style=\"" + EscapeHTMLAttribute(css) + "\"";
    }
};

} // namespace

// --- RTF -----------------------------------------------------------------------------------------

void TRVTableItemInfo::FillRTFTables(TRVColorList& colors, TRVIntegerList& listOverrides, TCustomRVData&)
{
    colors.AddUnique(Color);
    AddBorderColors(colors, BorderStyle, BorderColor, BorderLightColor);
    AddBorderColors(colors, CellBorderStyle, CellBorderColor, CellBorderLightColor);
    if (VRuleWidth > 0)
        colors.AddUnique(VRuleColor);
    if (HRuleWidth > 0)
        colors.AddUnique(HRuleColor);
    for (int r = 0; r < RowCount(); ++r) {
        TRVTableRow* row = CellGrid->GetRow(r);
        for (int c = 0; c < row->Count(); ++c)
            if (TRVTableCellData* cell = row->GetCell(c)) {
                colors.AddUnique(cell->Color);
                colors.AddUnique(cell->BorderColor);
                colors.AddUnique(cell->BorderLightColor);
                cell->GetRVData()->MakeRTFTables(colors, listOverrides, false);
            }
    }
}

void TRVTableItemInfo::SaveRTF(TStream& stream, TCustomRVData& rvData, int, const TRVRTFSaveContext& context)
{
    if (CellGrid->IsEmpty())
        return;
    SaveCellsRTF(stream, rvData, context, 0, 0, RowCount(), ColCount(), false);
}

bool TRVTableItemInfo::SaveRTFSelection(TStream& stream, TCustomRVData& rvData, const TRVRTFSaveContext& context)
{
    int top, left, cols, rows;
    if (!(TableState & rvtsCellsSelected) || !GetSelectionRect(false, top, left, cols, rows) || rows < 1 || cols < 1)
        return false;
    SaveCellsRTF(stream, rvData, context, top, left, rows, cols, true);
    return true;
}

void TRVTableItemInfo::SaveCellsRTF(TStream& stream, TCustomRVData& rvData, const TRVRTFSaveContext& context,
    int top, int left, int rowCount, int colCount, bool selectedOnly)
{
    EnsureLayout(*this);
    const double t = context.TwipsPerPixel;
    const int level = context.Level;
    const bool nested = level > 0;
    const TRVColorList& colors = *context.ColorList;
    const std::string itap = std::to_string(level + 1);
    std::string align;
    // An outermost table stands at its paragraph's left indent: its rows begin there.
    int indent = 0;
    if (TRVStyle* style = rvData.GetRVStyle(); style && ParaNo >= 0 && ParaNo < style->ParaStyles().Count()) {
        const TParaInfo& para = style->ParaStyles()[ParaNo];
        align = para.Alignment == rvaRight ? "\\trqr" : para.Alignment == rvaCenter ? "\\trqc" : "";
        // The rows read in the order the table is shown in, its first column at the left,
        // whatever the reading order of its paragraph: other programs set the first column of
        // a right-to-left row at the right. Only rows read right to left keep that order. A
        // table in a paragraph with a reading order of its own says so, and that it stands at
        // the left too, as other programs write it, which keeps readers from taking the order
        // and the side from the text around it.
        const bool directed = RightToLeftRows || para.BiDiMode != rvbdUnspecified;
        if (directed && align.empty())
            align = "\\trql";
        if (RightToLeftRows)
            align += "\\rtlrow";
        else if (directed)
            align += "\\ltrrow";
        if (!nested)
            indent = std::max(0, para.LeftIndent);
    }
    const int rows = top + rowCount;
    const int cols = left + colCount;
    const TRVTableItemFormattingInfo& layout = FFormattingInfo;
    // A rectangle that does not begin at the first column stands at the table's left edge.
    const int shift = left > 0 ? layout.ColStarts[left] - layout.ColStarts[0] : 0;
    // Each column's right edge, the one every row gives the cells ending at it. A column of no
    // width (no padding and cells whose borders run together leave a narrow one nothing) would
    // end where the column before it ends, and readers drop a cell that ends where the one before
    // it ends, or join it to that one, as they do with edges a twip apart: each edge stands
    // two twips right of the edge before it at least, the first of the row's left edge.
    std::vector<std::int64_t> rights(colCount);
    for (std::int64_t edge = RVRound(indent * t), c = left; c < cols; ++c) {
        const double right = layout.ColStarts[c] + layout.ColWidths[c] - shift + indent + CellHSpacing / 2.0;
        edge = std::max<std::int64_t>(RVRound(right * t), edge + MinRTFCellWidthTwips);
        rights[c - left] = edge;
    }
    for (int r = top; r < rows; ++r) {
        TRVTableRow* row = CellGrid->GetRow(r);
        std::string out = "\\trowd" + align + "\\trgaph"
            + Twips(t, ((CellHPadding + CellBorderWidth) * 2 + CellHSpacing) / 2.0) + "\\trleft" + Twips(t, indent) + "\\itap" + itap;
        if (r < HeadingRowCount)
            out += "\\trhdr";
        if (const int best = row->GetBestHeight(); best > 0)
            out += "\\trrh" + Twips(t, best);
        const std::string hPad = Twips(t, CellHPadding), vPad = Twips(t, CellVPadding);
        out += "\\trpaddl" + hPad + "\\trpaddt" + vPad + "\\trpaddr" + hPad + "\\trpaddb" + vPad
            + "\\trpaddfl3\\trpaddft3\\trpaddfr3\\trpaddfb3";
        const std::string hSpace = Twips(t, CellHSpacing / 2.0);
        out += "\\trspdl" + hSpace + "\\trspdr" + hSpace + "\\trspdfl3\\trspdfr3";
        out += "\\trspdt" + Twips(t, (r == top ? BorderVSpacing : CellVSpacing) / 2.0) + "\\trspdft3";
        out += "\\trspdb" + Twips(t, (r == rows - 1 ? BorderVSpacing : CellVSpacing) / 2.0) + "\\trspdfb3";
        if (BestWidth > 0)
            out += "\\trwWidth" + Twips(t, BestWidth + 2 * BorderWidth) + "\\trftsWidth3";
        else if (BestWidth < 0)
            out += "\\trwWidth" + std::to_string(-static_cast<std::int64_t>(BestWidth) * 50) + "\\trftsWidth2";
        else {
            out += "\\trftsWidth1";
            if (Options & rvtoRTFAllowAutofit)
                out += "\\trautofit1";
        }
        if (!(PrintOptions & rvtoRowsSplit))
            out += "\\trkeep\\trkeepfollow";
        // The last row ends the table; a nested table says so only when another table follows it
        // in its cell, which would otherwise read as more rows of it.
        if (r == rows - 1 && (!nested || FollowedByTable(rvData, *this)))
            out += "\\lastrow";
        out += "\\zozarizatbw" + std::to_string(BestWidth);
        // Rows give no spacing between the table's border and its outer cells of their own: our
        // own keyword keeps it, so that the table is laid out as it was when it is read again.
        out += "\\zozarizatbhs" + std::to_string(std::max(BorderHSpacing, -1));
        out += BorderSides("tr", BorderStyle, BorderWidth, BorderColor, BorderLightColor, &VisibleBorders, colors, t);
        std::string extra;
        rvData.SaveRTFExtra(rv_rtfs_RowProps, nullptr, this, r, -1, false, extra);
        out += extra;
        for (int c = left; c < cols; ++c) {
            int mainRow, mainCol;
            TRVTableCellData* cell = CellGrid->GetMainCellChecked(r, c, mainRow, mainCol);
            if (c > mainCol)
                continue;
            const bool here = mainRow == r;
            if (!here)
                out += "\\clvmrg";
            else if (cell->RowSpan > 1)
                out += "\\clvmgf";
            if (here) {
                if (cell->BestWidth > 0)
                    out += (Options & rvtoRTFSaveCellPixelBestWidth)
                        ? "\\clwWidth" + Twips(t, cell->BestWidth) + "\\clftsWidth3"
                        : std::string("\\clwWidth0");
                else if (cell->BestWidth < 0)
                    out += "\\clwWidth" + std::to_string(-static_cast<std::int64_t>(cell->BestWidth) * 50)
                        + "\\clftsWidth2";
                else
                    out += "\\clftsWidth1";
                out += "\\zozarizacbw" + std::to_string(cell->BestWidth) + "\\zozarizacbh"
                    + std::to_string(cell->BestHeight);
            }
            out += BorderSides("cl", CellBorderStyle, CellBorderWidth,
                cell->BorderColor != qv::clNone ? cell->BorderColor : CellBorderColor,
                cell->BorderLightColor != qv::clNone ? cell->BorderLightColor : CellBorderLightColor,
                &cell->VisibleBorders, colors, t);
            const qv::TColor shading = cell->Color != qv::clNone ? cell->Color : Color;
            if (shading != qv::clNone)
                out += "\\clcbpat" + std::to_string(RTFWriter::ColorNumber(colors, shading));
            const TRVCellVAlign valign = cell->GetEffectiveVAlign();
            if (valign == rvcMiddle)
                out += "\\clvertalc";
            else if (valign == rvcBottom)
                out += "\\clvertalb";
            extra.clear();
            rvData.SaveRTFExtra(rv_rtfs_CellProps, nullptr, this, r, c, false, extra);
            out += extra;
            const int last = std::min(mainCol + cell->ColSpan - 1, cols - 1);
            out += "\\cellx" + std::to_string(rights[last - left]);
        }
        // A row of the outermost table is one group: its definition, then its cells. A nested
        // row has its cells first, each a run of paragraphs at its depth, and then its
        // definition with the row's end in a group of their own, where readers look for it.
        if (!nested)
            stream.WriteString("{" + out + "\\pard\\intbl\\itap" + itap + "{");
        for (int c = left; c < cols; ++c) {
            int mainRow, mainCol;
            TRVTableCellData* cell = CellGrid->GetMainCellChecked(r, c, mainRow, mainCol);
            if (c > mainCol)
                continue;
            if (!nested)
                stream.WriteString("{");
            const std::int64_t start = stream.GetPosition();
            const bool written = mainRow == r && (!selectedOnly || IsCellSelected(r, c));
            if (written
                && !cell->GetRVData()->SaveRTFToStream(stream, context.Path, false, level + 1, qv::clNone, nullptr,
                    &context, nullptr, nullptr))
                throw EZozaRizaError("A table cell could not be written");
            // A nested cell that wrote nothing (covered by the cell above, or not selected) is an
            // empty paragraph at the row's depth.
            if (nested && stream.GetPosition() == start)
                stream.WriteString("\\pard\\intbl\\itap" + itap + " ");
            // Our reader takes a bare cell end after a nested table for the end of a cell that ends
            // with the table: a cell whose last paragraph follows a table says that it ends one,
            // so that an empty one comes back.
            if (written && LastParagraphFollowsTable(*cell->GetRVData()))
                stream.WriteString("\\zozarizacellpar");
            stream.WriteString(nested ? "\\nestcell" : "\\cell}");
        }
        if (nested)
            stream.WriteString("{\\*\\nesttableprops" + out + "\\nestrow}{\\nonesttables\\par}");
        else
            stream.WriteString("}\\pard\\intbl\\itap" + itap + "\\row}");
    }
    // What follows a nested table in its cell stands at the cell's depth again.
    if (nested)
        stream.WriteString("\\pard\\intbl\\itap" + std::to_string(level));
    rvData.RTFSkipPar = true;
}

// --- HTML ----------------------------------------------------------------------------------------

std::string TRVTableItemInfo::HTMLLengthValue(TRVHTMLLength length, bool quote)
{
    if (length == 0)
        return {};
    if (length > 0)
        return std::to_string(length);
    const std::string percent = std::to_string(-static_cast<std::int64_t>(length)) + "%";
    return quote ? "\"" + percent + "\"" : percent;
}

std::string TRVTableItemInfo::HTMLAttribute(const std::string& name, const std::string& value, const std::string& def,
    TRVSaveOptions options)
{
    if (value.empty() || value == def)
        return {};
    return " " + name + "=" + GetHTMLStrValue(value, options);
}

void TRVTableItemInfo::SaveToHTML(TStream& stream, TCustomRVData& rvData, int, const std::string&,
    const TRVHTMLSaveContext& context)
{
    const TRVSaveOptions options = context.SaveOptions;
    HTMLWrite w{*this, rvData, stream, context, context.UseCSS,
        context.UseCSS || (options & rvsoForceNonTextCSS), options};
    const std::string defaultBorder = w.CSS ? w.CellBorderCSS(CellBorderColor, CellBorderLightColor) : std::string();
    const TRVSaveOptions cellOptions = (options | rvsoMiddleOnly) & ~(rvsoFirstOnly | rvsoLastOnly);
    const int cellSpacing = RVRound((CellVSpacing + CellHSpacing) / 2.0);

    std::string tag = "<table" + w.Attribute("width", HTMLLengthValue(BestWidth, true));
    tag += " border="
        + GetHTMLIntValue(w.CSS && BorderWidth <= 0 && CellBorderWidth != 0 ? 1 : BorderWidth, options);
    tag += w.Attribute("cellpadding", std::to_string(CellVPadding));
    if (!w.UseCSS)
        switch (BorderStyle) {
        case rvtbColor: tag += w.Attribute("bordercolor", ColorToHTMLColor(BorderColor, true)); break;
        case rvtbRaisedColor:
            tag += w.Attribute("bordercolorlight", ColorToHTMLColor(BorderLightColor, true));
            tag += w.Attribute("bordercolordark", ColorToHTMLColor(BorderColor, true));
            break;
        case rvtbLoweredColor:
            tag += w.Attribute("bordercolorlight", ColorToHTMLColor(BorderColor, true));
            tag += w.Attribute("bordercolordark", ColorToHTMLColor(BorderLightColor, true));
            break;
        default: break;
        }
    tag += w.Attribute("cellspacing", std::to_string(cellSpacing));
    if (!w.UseCSS) {
        tag += w.Attribute("bgcolor", ColorToHTMLColor(Color, true));
        const std::string location
            = w.BackgroundLocation(BackgroundObject.get(), Color, GetMyItemNo(), BackgroundFileName, rvData);
        if (!location.empty())
            tag += " background=\"" + EscapeHTMLAttribute(location) + "\"";
    }
    if (w.CSS)
        tag += HTMLWrite::StyleAttribute(w.TableCSS(cellSpacing));
    RVFWriteLine(stream, tag + ">");

    for (int r = 0; r < RowCount(); ++r) {
        TRVTableRow* row = CellGrid->GetRow(r);
        RVFWriteLine(stream, "<tr" + w.Attribute("valign", VAlignName(row->VAlign)) + ">");
        for (int c = 0; c < ColCount(); ++c) {
            TRVTableCellData* cell = row->GetCell(c);
            if (!cell)
                continue;
            std::string td = "<td" + w.Attribute("colspan", std::to_string(cell->ColSpan), "1")
                + w.Attribute("rowspan", std::to_string(cell->RowSpan), "1");
            if (!(w.UseCSS && (options & rvsoXHTML)))
                td += w.Attribute("width", HTMLLengthValue(cell->BestWidth, true))
                    + w.Attribute("height", HTMLLengthValue(cell->BestHeight, true));
            td += w.Attribute("valign", VAlignName(cell->VAlign));
            if (!w.UseCSS) {
                td += w.Attribute("bgcolor", ColorToHTMLColor(cell->Color, true), ColorToHTMLColor(Color, true));
                const std::string location = w.BackgroundLocation(cell->BackgroundObject.get(),
                    GetEffectiveCellColor(*cell), -1, cell->BackgroundImageFileName, *cell);
                if (!location.empty())
                    td += " background=\"" + EscapeHTMLAttribute(location) + "\"";
            }
            if (w.CSS)
                td += HTMLWrite::StyleAttribute(w.CellCSS(*cell, defaultBorder));
            RVFWrite(stream, td + ">");
            if (!cell->HasData(true))
                RVFWriteLine(stream, "<br" + GetXHTMLTagEnd(options) + ">");
            else {
                TCustomRVData* content = cell->GetRVData();
                const qv::TColor color = GetEffectiveCellColor(*cell);
                bool ok;
                if (w.UseCSS) {
                    qv::TColor fileColor = color;
                    ok = content->SaveHTMLCSSToStream(stream, context.Path, {}, context.ImagesPrefix, {}, {}, {},
                        cellOptions, color, fileColor, w.Counter(), 0, 0, 0, 0, nullptr, context.Bullets);
                } else
                    ok = content->SaveHTMLToStream(stream, context.Path, {}, context.ImagesPrefix, cellOptions, color,
                        w.Counter(), 0, 0, 0, 0, nullptr, context.Bullets);
                if (!ok)
                    throw EZozaRizaError("A table cell could not be written");
            }
            RVFWriteLine(stream, "</td>");
        }
        RVFWriteLine(stream, "</tr>");
    }
    RVFWriteLine(stream, "</table>");
}

// --- plain text ----------------------------------------------------------------------------------

std::string TRVTableItemInfo::AsText(int lineWidth, TCustomRVData* rvData, const std::string&, bool unicode,
    bool textOnly)
{
    return CellsAsText(0, 0, RowCount(), ColCount(), false, lineWidth, rvData, unicode, textOnly);
}

bool TRVTableItemInfo::SelectionAsText(int lineWidth, TCustomRVData* rvData, bool unicode, bool textOnly,
    std::string& text)
{
    int top, left, cols, rows;
    if (!(TableState & rvtsCellsSelected) || !GetSelectionRect(false, top, left, cols, rows) || rows < 1 || cols < 1)
        return false;
    text = CellsAsText(top, left, rows, cols, true, lineWidth, rvData, unicode, textOnly);
    return true;
}

std::string TRVTableItemInfo::CellsAsText(int top, int left, int rows, int cols, bool selectedOnly, int lineWidth,
    TCustomRVData* rvData, bool unicode, bool textOnly)
{
    std::string rowSeparator = TextRowSeparator;
    std::string colSeparator = TextColSeparator;
    if (unicode) {
        TRVStyle* style = rvData ? rvData->GetRVStyle() : nullptr;
        const TRVCodePage codePage = style && style->DefCodePage ? style->DefCodePage : qv::AnsiCodePage();
        rowSeparator = AnsiToRawUnicode(codePage, rowSeparator);
        colSeparator = AnsiToRawUnicode(codePage, colSeparator);
    }
    TRVMemoryStream stream;
    for (int r = top; r < top + rows; ++r) {
        TRVTableRow* row = CellGrid->GetRow(r);
        for (int c = left; c < left + cols; ++c) {
            if (TRVTableCellData* cell = row->GetCell(c); cell && (!selectedOnly || IsCellSelected(r, c)))
                if (!cell->GetRVData()->SaveTextToStream({}, stream, lineWidth, false, textOnly, unicode, false))
                    throw EZozaRizaError("A table cell could not be written");
            if (c < left + cols - 1)
                stream.WriteString(colSeparator);
        }
        stream.WriteString(rowSeparator);
    }
    return std::string(stream.Bytes());
}
