// Fuzz target for layout. The input is a header of switches, a client width, text and paragraph
// style values, and then RVF item records. The document read from them is formatted, edited
// (typing, deleting, splitting, as the bytes say) and reformatted. Pieces must stay in item order
// with lines going down the page, no coordinate may leave the clamped range, and a partial
// reformat must give the pieces of a whole format of a copy. The result is then painted with
// selections, clip rectangles, scroll positions and soft page breaks drawn from the input.
#include "platform/Exception.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVUni.h"
#include "tests/richtext/core/RVDocTestSupport.h"
#include "tests/richtext/layout/RVLayoutTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::int16_t Short() { return static_cast<std::int16_t>(Byte() | (Byte() << 8)); }
    std::int32_t Long() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Short() & 0xFFFF) | (static_cast<std::uint32_t>(Short()) << 16)); }
    std::string Rest() { return std::string(reinterpret_cast<const char*>(m_data) + m_pos, m_size - m_pos); }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

constexpr int TextStyles = 4;
constexpr int ParaStyles = 4;

void ReadStyles(Bytes& in, TRVStyle& style)
{
    for (int i = 0; i < TextStyles; ++i) {
        TFontInfo& font = style.TextStyles()[i];
        font.Size = in.Short();
        font.VShift = static_cast<std::int8_t>(in.Byte());
        font.CharSpacing = static_cast<std::int8_t>(in.Byte());
        const std::uint8_t bits = in.Byte();
        font.SubSuperScriptType = static_cast<TRVSubSuperScriptType>(bits % 3);
        font.Unicode = bits & 4;
        font.StyleEx = (bits & 8) ? rvfsAllCaps : 0;
        font.BiDiMode = static_cast<TRVBiDiMode>((bits >> 4) % 3);
        font.Jump = bits & 0x40;
    }
    for (int i = 0; i < ParaStyles; ++i) {
        TParaInfo& para = style.ParaStyles()[i];
        para.LeftIndent = in.Short();
        para.RightIndent = in.Short();
        para.FirstIndent = in.Short();
        // Spacing between paragraphs is never negative in a style sheet.
        para.SpaceBefore = static_cast<std::uint16_t>(in.Short());
        para.SpaceAfter = static_cast<std::uint16_t>(in.Short());
        para.LineSpacing = in.Long();
        const std::uint8_t bits = in.Byte();
        para.LineSpacingType = (bits & 1) ? rvlsSpaceBetween : rvlsPercent;
        para.Alignment = static_cast<TRVAlignment>((bits >> 1) % 4);
        para.BiDiMode = static_cast<TRVBiDiMode>((bits >> 3) % 3);
        para.Options = (bits & 0x20) ? rvpaoNoWrap : 0;
        if (bits & 0x40) {
            TRVTabInfo& tab = para.Tabs.Add();
            tab.SetPosition(in.Short());
            tab.Align = static_cast<TRVTabAlign>(in.Byte() % 3);
        }
    }
}

// Stops the run, naming what broke.
void Require(bool condition, const char* what, int piece = -1)
{
    if (condition)
        return;
    std::fprintf(stderr, "layout fault: %s (piece %d)\n", what, piece);
    __builtin_trap();
}

// Pieces in item order, lines going down, everything inside the clamped range.
void CheckPieces(TCustomRVFormattedData& doc)
{
    std::int64_t lineStart = INT64_MIN;
    for (int i = 0; i < doc.DrawItems.Count(); ++i) {
        TRVDrawLineInfo& piece = *doc.DrawItems.GetItem(i);
        for (int value : {piece.Left, piece.Top, piece.Width, piece.Height, piece.SpacingBelow}) {
            if (value < -RVMaxCoord || value > RVMaxCoord)
                std::fprintf(stderr, "%s\n", PieceText(piece).c_str());
            Require(value >= -RVMaxCoord && value <= RVMaxCoord, "coordinate out of range", i);
        }
        Require(piece.ItemNo >= 0 && piece.ItemNo < doc.GetItemCount(), "no such item", i);
        if (i > 0) {
            TRVDrawLineInfo& before = *doc.DrawItems.GetItem(i - 1);
            Require(piece.ItemNo >= before.ItemNo, "items out of order", i);
            Require(piece.ItemNo != before.ItemNo || !doc.GetItem(piece.ItemNo)->IsText() || piece.Offs > before.Offs,
                "text out of order", i);
        }
        if (piece.StartsLine()) {
            const std::int64_t start = static_cast<std::int64_t>(piece.Top) - piece.LineTopOffset;
            // A line placed at the end of the range stays there: the lines after it cannot go
            // further down.
            const bool clamped = piece.Top >= RVMaxCoord;
            if (start < lineStart && !clamped)
                for (int k = 0; k <= i; ++k)
                    std::fprintf(stderr, "%s o%d/%d\n", PieceText(*doc.DrawItems.GetItem(k)).c_str(),
                        doc.DrawItems.GetItem(k)->LineTopOffset, doc.DrawItems.GetItem(k)->LineBottomOffset);
            Require(start >= lineStart || clamped, "line above the one before", i);
            lineStart = start;
        }
    }
    Require(doc.DocumentHeight >= -RVMaxCoord && doc.DocumentHeight <= RVMaxCoord, "height out of range");
}

int LastPieceOf(TCustomRVFormattedData& doc, int itemNo)
{
    int piece = doc.ItemToFirstDrawItem(itemNo);
    while (piece + 1 < doc.DrawItems.Count() && doc.DrawItems.ItemNoOf(piece + 1) == itemNo)
        ++piece;
    return piece;
}

void CompareWithWholeFormat(TestFormattedDoc& doc)
{
    TestFormattedDoc copy(doc.Style, doc.Canvas);
    copy.Options = doc.Options;
    copy.Flags = doc.Flags;
    copy.WordWrap = doc.WordWrap;
    copy.MaxLength = doc.MaxLength;
    copy.ClientWidth = doc.ClientWidth;
    for (int i = 0; i < doc.GetItemCount(); ++i)
        copy.InsertEntry(i, doc.GetItemTextRaw(i), CloneItem(*doc.GetItem(i), &copy, false));
    copy.FormatAll();
    if (Pieces(copy) != Pieces(doc)) {
        const auto a = Pieces(doc), b = Pieces(copy);
        for (size_t k = 0; k < std::max(a.size(), b.size()); ++k)
            std::fprintf(stderr, "%-44s %s\n", k < a.size() ? a[k].c_str() : "", k < b.size() ? b[k].c_str() : "");
        for (int k = 0; k < doc.GetItemCount(); ++k)
            std::fprintf(stderr, "item %d style %d para %d options %d length %d\n", k, doc.GetItem(k)->StyleNo,
                doc.GetItem(k)->ParaNo, doc.GetItem(k)->ItemOptions, doc.GetItemLength(k));
    }
    Require(Pieces(copy) == Pieces(doc), "partial reformat differs from a whole format");
    Require(copy.DocumentHeight == doc.DocumentHeight, "partial reformat's height differs");
}

// Paints the document a few times: selection anchors anywhere on valid piece positions (or none),
// clip rectangles above, inside and below the document, soft page breaks at item positions.
void PaintRounds(TestFormattedDoc& doc, qv::RecordingCanvas& canvas, std::uint32_t seed)
{
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>(seed >> 8);
    };
    const int items = doc.GetItemCount();
    doc.Options |= rvoShowPageBreaks | rvoShowCheckpoints;
    doc.SoftPageBreaks = std::make_unique<TRVSoftPageBreakList>();
    for (int i = 0, item = 0; items > 0 && i < next() % 4; ++i) {
        item = std::min(items - 1, item + next() % 3);
        doc.SoftPageBreaks->Add(std::make_unique<TRVSoftPageBreakInfo>(
            TRVSoftPageBreakInfo{item, next() % 4, (next() & 1) ? -1 : next() % 3}));
    }
    auto anchor = [&](int& piece, int& offs) {
        const int count = doc.DrawItems.Count();
        if (count == 0 || next() % 8 == 0) {
            piece = -1;
            offs = 0;
            return;
        }
        piece = next() % count;
        const TRVDrawLineInfo& p = *doc.DrawItems.GetItem(piece);
        offs = doc.GetItem(p.ItemNo)->IsText() ? 1 + next() % (std::max(p.Length, 0) + 1) : next() % 2;
    };
    const std::int64_t height = std::max(doc.DocumentHeight, 1);
    for (int round = 0; round < 3; ++round) {
        anchor(doc.SelStartNo, doc.SelStartOffs);
        anchor(doc.SelEndNo, doc.SelEndOffs);
        if (doc.SelStartNo < 0 || doc.SelEndNo < 0)
            doc.SelStartNo = doc.SelEndNo = -1;
        doc.StateFlags = (next() % 8 == 0) ? (doc.StateFlags | rvstCompletelySelected) : (doc.StateFlags & ~rvstCompletelySelected);
        doc.VOffs = static_cast<int>(next() % height);
        doc.HOffs = next() % 64;
        const int top = static_cast<int>(next() % (height + 200)) - 100;
        const qv::TRect clip{next() % 64 - 32, top, 200 + next() % 800, top + next() % 700};
        doc.PaintTo(canvas, clip, next() & 1, next() & 1, next() & 1, next() & 1, 0, 0);
        canvas.Clear();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    const std::uint8_t switches = in.Byte();
    const int clientWidth = static_cast<std::uint16_t>(in.Short());
    const int maxLength = in.Byte();
    const std::uint8_t edits[4] = {in.Byte(), in.Byte(), in.Byte(), in.Byte()};

    auto style = MakeLayoutStyleSheet(TextStyles, ParaStyles);
    ReadStyles(in, *style);
    style->SelectionStyle = (switches & 0x20) ? rvssLines : rvssItems;
    qv::FixedFontMetrics metrics;
    qv::RecordingCanvas canvas(metrics, 1000, 1000, (switches & 0x10) ? 600 : 96);
    // Labels (note numbers and the like) measure on fixed metrics as the text does: there are no
    // screen fonts here.
    const FixedLabelMetrics labelMetrics;
    TestFormattedDoc doc(style.get(), &canvas);
    doc.Flags = rvflUseJumps | ((switches & 1) ? rvflTrim : 0) | ((switches & 0x40) ? rvflUseExternalLeading : 0)
        | ((switches & 0x10) ? rvflPrinting : 0);
    doc.Options = ((switches & 2) ? rvoFastFormatting : 0) | ((switches & 0x80) ? rvoShowSpecialCharacters : 0);
    doc.WordWrap = !(switches & 4);
    doc.MaxLength = maxLength;
    doc.ClientWidth = clientWidth;
    IsNTPlatform = !(switches & 8);

    TRVMemoryStream stream;
    const std::string records = in.Rest();
    stream.WriteString(records);
    stream.SetPosition(0);
    int index = 0;
    try {
        doc.InsertRVFFromStream(stream, index);
    } catch (const qv::Exception&) {
        // A bad record keeps the items read before it.
    }
    try {
        doc.FormatAll();
        CheckPieces(doc);
        bool clamped = false;
        for (std::uint8_t edit : edits) {
            const int count = doc.GetItemCount();
            if (count == 0 || doc.DrawItems.Count() == 0)
                break;
            // Once lines were clamped at the end of the range, partial reformats cannot move them
            // as a whole format places them.
            clamped = clamped || doc.DocumentHeight > RVMaxCoord / 4;
            const int itemNo = edit % count;
            TCustomRVItemInfo* item = doc.GetItem(itemNo);
            // The pieces of the item and, for a deletion, of its neighbours.
            const bool deleting = !(item->IsText() && (edit & 0xC0));
            const int first = doc.ItemToFirstDrawItem(deleting ? std::max(itemNo - 1, 0) : itemNo);
            const int last = LastPieceOf(doc, deleting ? std::min(itemNo + 1, count - 1) : itemNo);
            if (first < 0)
                break;
            int delta = 0;
            if (item->IsText() && (edit & 0x80)) {
                // Typing a blank or a letter at the start.
                std::string text = doc.GetItemTextRaw(itemNo);
                const bool unicode = item->IsUnicode();
                const std::string typed = (edit & 0x40) ? " " : "w";
                InsertItemText(unicode ? AnsiToRawUnicode(1250, typed) : typed, text, 1, unicode ? rvItemUnicodeFlag : 0);
                doc.SetItemTextRaw(itemNo, text);
            } else if (item->IsText() && (edit & 0x40)) {
                // Splitting the item into two paragraphs.
                const unsigned flags = item->IsUnicode() ? rvItemUnicodeFlag : 0;
                const std::string text = doc.GetItemTextRaw(itemNo);
                const int length = GetItemTextLength(text, flags);
                auto second = CloneItem(*item, &doc, false);
                second->SetSameAsPrev(false);
                doc.SetItemTextRaw(itemNo, CopyItemText(text, 1, length / 2, flags));
                doc.InsertEntry(itemNo + 1, CopyItemText(text, length / 2 + 1, length, flags), std::move(second));
                delta = 1;
            } else {
                // Deleting a text item; the next takes over the start of its line.
                if (!item->IsText() || count < 2)
                    continue;
                if (!item->GetSameAsPrev() && itemNo + 1 < count && doc.GetItem(itemNo + 1)->GetSameAsPrev()) {
                    TCustomRVItemInfo* next = doc.GetItem(itemNo + 1);
                    next->SetSameAsPrev(false);
                    next->SetBR(item->GetBR() && !(itemNo > 0 && doc.GetItem(itemNo - 1)->GetBoolValue(0)));
                }
                doc.DeleteItems(itemNo, 1);
                delta = -1;
            }
            // As the editor does: a whole format when the document's width changes.
            const int minWidth = doc.CalculateMinDocWidth(0, nullptr, &canvas);
            if (std::max(doc.ClientWidth - doc.LeftMargin - doc.RightMargin, minWidth) != doc.DocumentWidth
                || (switches & 0x10)) {
                doc.FormatAll();
            } else {
                doc.ReformatChangedParas(first, last, false, delta);
                CheckPieces(doc);
                if (!clamped && doc.DocumentHeight <= RVMaxCoord / 4)
                    CompareWithWholeFormat(doc);
            }
            CheckPieces(doc);
        }
        std::uint32_t seed = static_cast<std::uint32_t>(size);
        for (std::size_t i = 0; i < size; i += 7)
            seed = seed * 31 + data[i];
        PaintRounds(doc, canvas, seed);
    } catch (const qv::Exception&) {
        // Text that cannot be converted is refused with a clear error.
    }
    IsNTPlatform = true;
    return 0;
}
