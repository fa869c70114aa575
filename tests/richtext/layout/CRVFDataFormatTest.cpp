// Format: the width rules, the rerun for a scroll bar, keeping the position and the selection,
// formatting the tail, no re-entry, closing on an exception, and one document on a screen and on
// a 600-dpi device.
#include "RVLayoutTestSupport.h"
#include "richtext/core/RVUni.h"

#include <gtest/gtest.h>

namespace {

struct Layout {
    explicit Layout(int charWidth = 10)
        : style(MakeLayoutStyleSheet())
        , metrics(charWidth)
        , canvas(metrics, 800, 600)
        , doc(style.get(), &canvas)
    {
    }
    std::unique_ptr<TRVStyle> style;
    qv::FixedFontMetrics metrics;
    qv::RecordingCanvas canvas;
    TestFormattedDoc doc;
};

// A picture whose sizing can fail or ask for a format of its document.
class ProbePicture : public TRVGraphicItemInfo {
public:
    using TRVGraphicItemInfo::TRVGraphicItemInfo;
    bool Throw = false;
    bool Reenter = false;
    int AdjustToDocWidth(int docWidth, TRVDrawLineInfo& drawItem, const TRVScreenAndDevice* sad, qv::Canvas& canvas,
        TCustomRVData& rvData, bool printing, int& extra, bool flag1, bool flag2) override
    {
        if (Throw)
            throw EZozaRizaError("cannot size");
        if (Reenter)
            static_cast<TCustomRVFormattedData&>(rvData).Format(false, true, false, 0, &canvas, false, true, false);
        Flags.emplace_back(flag1, flag2);
        return TRVGraphicItemInfo::AdjustToDocWidth(docWidth, drawItem, sad, canvas, rvData, printing, extra, flag1,
            flag2);
    }
    std::vector<std::pair<bool, bool>> Flags;
};

ProbePicture& AddProbe(TestFormattedDoc& doc)
{
    auto probe = std::make_unique<ProbePicture>(&doc);
    probe->ImageWidth = probe->ImageHeight = 10;
    probe->ParaNo = 0;
    ProbePicture& result = *probe;
    doc.AddItem("", std::move(probe));
    return result;
}

// Pieces of a whole format of a copy of the document's items.
std::vector<std::string> FullFormatOfCopy(TestFormattedDoc& doc)
{
    TestFormattedDoc copy(doc.Style, doc.Canvas);
    for (int i = 0; i < doc.GetItemCount(); ++i)
        copy.InsertEntry(i, doc.GetItemTextRaw(i), CloneItem(*doc.GetItem(i), &copy, false));
    copy.ClientWidth = doc.ClientWidth;
    copy.ClientHeight = doc.ClientHeight;
    copy.FormatAll();
    return Pieces(copy);
}

} // namespace

TEST(CRVFDataFormatTest, AnEmptyDocumentIsItsMargins)
{
    for (int ppi : {96, 600}) {
        SCOPED_TRACE(ppi);
        auto style = MakeLayoutStyleSheet();
        qv::RecordingCanvas canvas(800, 600, ppi);
        TestFormattedDoc doc(style.get(), &canvas);
        doc.TopMargin = 7;
        doc.BottomMargin = 9;
        doc.FormatAll();
        EXPECT_EQ(doc.DrawItems.Count(), 0);
        EXPECT_EQ(doc.DocumentHeight, 16);
        EXPECT_EQ(doc.LastFormattedItem, -1);
        EXPECT_EQ(doc.AfterFormats, 1);
    }
}

TEST(CRVFDataFormatTest, WidthRules)
{
    struct WidthCase {
        const char* name;
        int maxTextWidth;
        int minTextWidth;
        TRVOptions options;
        int pictureWidth;
        int documentWidth;
        int textWidth;
    };
    const WidthCase cases[] = {
        {"maximal text width", 300, 0, 0, 0, 790, 300},
        {"client text width", 300, 0, rvoClientTextWidth, 0, 790, 790},
        {"minimal text width", 0, 1000, 0, 0, 1000, 1000},
        {"a picture wider than the client", 0, 0, 0, 1000, 1015, 1015},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout;
        layout.doc.ClientWidth = 800;
        layout.doc.MaxTextWidth = c.maxTextWidth;
        layout.doc.MinTextWidth = c.minTextWidth;
        layout.doc.Options = c.options;
        layout.style->ParaStyles()[1].LeftIndent = 10;
        layout.style->ParaStyles()[1].RightIndent = 5;
        layout.doc.AddTextA(std::string(40, 'a') + " " + std::string(40, 'b'), 0, 0);
        if (c.pictureWidth)
            layout.doc.AddItem("", MakePicture(&layout.doc, c.pictureWidth, 10, 1));
        layout.doc.FormatAll();
        EXPECT_EQ(layout.doc.DocumentWidth, c.documentWidth);
        EXPECT_EQ(layout.doc.TextWidth, c.textWidth);
        EXPECT_EQ(layout.doc.AreaWidth, c.documentWidth + 10);
        // Lines wrap at the text width: a word is cut, moved after the blank, or all fits.
        EXPECT_EQ(layout.doc.DrawItems.GetItem(0)->Length, c.textWidth >= 810 ? 81 : std::min(40, c.textWidth / 10));
    }
}

TEST(CRVFDataFormatTest, AScrollBarThatAppearsGivesOneMoreFormat)
{
    Layout layout;
    layout.doc.ClientWidth = 400;
    layout.doc.ClientHeight = 100;
    layout.doc.ScrollBarSize = 20;
    layout.doc.MinTextWidth = 1000;
    for (int i = 0; i < 3; ++i)
        layout.doc.AddTextA("line", 0, 0);
    layout.doc.FormatAll();
    // The first pass makes the area wider than the client: the client loses its bottom 20
    // pixels to a scroll bar and the document is formatted once more, and no more.
    EXPECT_EQ(layout.doc.Formats, 2);
    EXPECT_EQ(layout.doc.DocumentWidth, 1000);
    EXPECT_EQ(layout.doc.GetHeight(), 80);
    EXPECT_EQ(layout.doc.AfterFormats, 1);

    Layout tall;
    tall.doc.ClientWidth = 200;
    tall.doc.ClientHeight = 30;
    tall.doc.ScrollBarSize = 20;
    for (int i = 0; i < 5; ++i)
        tall.doc.AddTextA("aaaa bbbb cccc", 0, 0);
    tall.doc.FormatAll();
    EXPECT_EQ(tall.doc.Formats, 2);
    EXPECT_EQ(tall.doc.DocumentWidth, 170);
    EXPECT_EQ(Pieces(tall.doc), FullFormatOfCopy(tall.doc));
}

TEST(CRVFDataFormatTest, KeepingThePositionRestoresViewAndSelection)
{
    Layout layout;
    layout.doc.ClientWidth = 200;
    layout.doc.ClientHeight = 50;
    for (int i = 0; i < 20; ++i)
        layout.doc.AddTextA("aaaa bbbb cccc", 0, 0);
    layout.doc.FormatAll();
    layout.doc.VOffs = 100;
    layout.doc.StoreSelectionBounds(3, 5, 2, 4);
    const TRVDrawLineInfo* first = layout.doc.DrawItems.GetItem(0);
    layout.doc.ScrolledTo.clear();
    // Unchanged widths: nothing is laid out again.
    layout.doc.Format(true, false, false, 0, &layout.canvas, false, true, true);
    EXPECT_EQ(layout.doc.DrawItems.GetItem(0), first);
    EXPECT_EQ(layout.doc.ScrolledTo, std::vector<int>{100});
    int startItem, endItem, startOffs, endOffs;
    layout.doc.GetItemSelectionBounds(startItem, endItem, startOffs, endOffs, false);
    EXPECT_EQ(std::make_tuple(startItem, startOffs, endItem, endOffs), std::make_tuple(3, 2, 5, 4));

    // New widths: the item at the top stays at the top, as far below its first line as before.
    const int topItem = layout.doc.DrawItems.ItemNoOf(layout.doc.FindDrawItemByY(100, rvfdiLineBack));
    const int delta = 100 - layout.doc.DrawItems.TopOf(layout.doc.ItemToFirstDrawItem(topItem));
    // Laid out again: the narrower lines take more pieces. (A freed piece's address may come
    // back for a new one, so the pieces' addresses tell nothing here.)
    const int piecesBefore = layout.doc.DrawItems.Count();
    layout.doc.ClientWidth = 100;
    layout.doc.Format(true, false, false, 0, &layout.canvas, false, true, true);
    EXPECT_GT(layout.doc.DrawItems.Count(), piecesBefore);
    EXPECT_EQ(layout.doc.ScrolledTo.back(), layout.doc.DrawItems.TopOf(layout.doc.ItemToFirstDrawItem(topItem)) + delta);
    layout.doc.GetItemSelectionBounds(startItem, endItem, startOffs, endOffs, false);
    EXPECT_EQ(std::make_tuple(startItem, startOffs, endItem, endOffs), std::make_tuple(3, 2, 5, 4));
}

TEST(CRVFDataFormatTest, FormattingTheTailLaysOutOnlyWhatWasAppended)
{
    Layout layout;
    layout.doc.ClientWidth = 200;
    layout.doc.Options = rvoScrollToEnd;
    layout.style->ParaStyles()[0].SpaceAfter = 4;
    layout.doc.AddTextA("first", 0, 0);
    layout.doc.AddTextA("second", 0, 0);
    layout.doc.FormatAll();
    const TRVDrawLineInfo* first = layout.doc.DrawItems.GetItem(0);
    const TRVDrawLineInfo* second = layout.doc.DrawItems.GetItem(1);
    // Nothing appended: nothing to do.
    layout.doc.Format(false, false, false, 0, &layout.canvas, true, true, false);
    EXPECT_EQ(layout.doc.AfterFormats, 1);

    layout.doc.AddTextA("third", 0, 0);
    layout.doc.AddTextA(" and more", 0, -1);
    layout.doc.ScrolledTo.clear();
    layout.doc.Format(false, false, false, 0, &layout.canvas, true, true, false);
    EXPECT_EQ(layout.doc.DrawItems.GetItem(0), first);
    EXPECT_EQ(layout.doc.DrawItems.GetItem(1), second);
    EXPECT_EQ(Pieces(layout.doc), FullFormatOfCopy(layout.doc));
    EXPECT_EQ(layout.doc.ScrolledTo, std::vector<int>{layout.doc.DocumentHeight});
    EXPECT_EQ(layout.doc.LastFormattedItem, 3);

    // An item that continues the last paragraph makes that paragraph again from its start.
    layout.doc.AddTextA(" still the third paragraph", 0, -1);
    layout.doc.Format(false, false, false, 0, &layout.canvas, true, true, false);
    EXPECT_EQ(layout.doc.DrawItems.GetItem(1), second);
    EXPECT_EQ(Pieces(layout.doc), FullFormatOfCopy(layout.doc));
    const int height = layout.doc.DocumentHeight;
    layout.doc.FormatAll();
    EXPECT_EQ(layout.doc.DocumentHeight, height);
}

TEST(CRVFDataFormatTest, AFormatIsNeverReentered)
{
    Layout layout;
    layout.doc.AddTextA("text", 0, 0);
    ProbePicture& probe = AddProbe(layout.doc);
    probe.Reenter = true;
    layout.doc.FormatAll();
    EXPECT_EQ(layout.doc.Formats, 2);
    EXPECT_EQ(layout.doc.AfterFormats, 1);
    EXPECT_EQ(layout.doc.DrawItems.Count(), 2);
    EXPECT_EQ(probe.Flags, (std::vector<std::pair<bool, bool>>{{true, false}}));
}

TEST(CRVFDataFormatTest, AnExceptionStillClosesTheFormat)
{
    Layout layout;
    layout.doc.AddTextA("text", 0, 0);
    ProbePicture& probe = AddProbe(layout.doc);
    probe.Throw = true;
    EXPECT_THROW(layout.doc.FormatAll(), EZozaRizaError);
    EXPECT_FALSE(layout.doc.StateFlags & rvstFormattingInProgress);
    EXPECT_EQ(layout.doc.LastFormattedItem, 1);
    EXPECT_EQ(layout.doc.AfterFormats, 1);
    EXPECT_EQ(layout.doc.Formatted.back(), std::make_tuple(0, 1, false));
    probe.Throw = false;
    layout.doc.FormatAll();
    EXPECT_EQ(layout.doc.DrawItems.Count(), 2);
}

TEST(CRVFDataFormatTest, ClearDropsLayoutSelectionAndItems)
{
    Layout layout;
    layout.doc.AddTextA("text", 0, 0);
    layout.doc.FormatAll();
    layout.doc.StoreSelectionBounds(0, 0, 1, 3);
    layout.doc.Clear();
    EXPECT_EQ(layout.doc.GetItemCount(), 0);
    EXPECT_EQ(layout.doc.DrawItems.Count(), 0);
    EXPECT_EQ(layout.doc.SelStartNo, -1);
    EXPECT_EQ(layout.doc.SelectEvents, 1);
    EXPECT_EQ(layout.doc.DocumentHeight, 10);
    EXPECT_FALSE(layout.doc.StateFlags & rvstClearing);
}

// The same document on the screen and on a 600-dpi device: the same lines, and every length of
// the style sheet and the items converted.
TEST(CRVFDataFormatTest, OneDocumentAt96And600Dpi)
{
    auto build = [](TestFormattedDoc& doc, TRVStyle& style) {
        TParaInfo& indented = style.ParaStyles()[1];
        indented.LeftIndent = 16;
        indented.SpaceBefore = 8;
        doc.AddTextA("first line", 0, 0);
        doc.AddItem("", MakePicture(&doc, 32, 48, -1));
        doc.AddItem("", std::make_unique<TRVBreakItemInfo>(&doc));
        doc.AddTextA("indented", 1, 1);
    };
    auto format = [&](int ppi, TRVFlags extraFlags, std::vector<std::string>& pieces) {
        auto style = MakeLayoutStyleSheet();
        qv::FixedFontMetrics metrics;
        qv::RecordingCanvas canvas(metrics, 4000, 4000, ppi);
        TestFormattedDoc doc(style.get(), &canvas);
        doc.ClientWidth = RVMulDiv(400, ppi, 96);
        doc.Flags |= extraFlags;
        build(doc, *style);
        doc.FormatAll();
        pieces = Pieces(doc);
        return doc.DocumentHeight;
    };
    std::vector<std::string> screen, device, printing;
    EXPECT_EQ(format(96, 0, screen), 91);
    const int height = format(600, 0, device);
    EXPECT_EQ(screen, (std::vector<std::string>{"|0 1+10 5,41 70x13", "1 0+0 75,5 32x48", "|2 0+0 5,54 390x11",
                          "|3 1+8 21,73 56x13"}));
    // Text 83 pixels high; left margin 31, picture 200 x 300 reaching 6 below the baseline, break
    // 2 * 31 + 1 high, indent 100, space before 50; the top and bottom margins stay 5.
    EXPECT_EQ(device, (std::vector<std::string>{"|0 1+10 31,232 420x83", "1 0+0 451,5 200x300",
                          "|2 0+0 31,315 2438x63", "|3 1+8 131,428 336x83"}));
    EXPECT_EQ(height, 428 + 83 + 5);
    // Printing fits characters by their extents and gives the same lines.
    format(600, rvflPrinting, printing);
    EXPECT_EQ(printing, device);
}

TEST(CRVFDataFormatTest, TheFontCacheKindFollowsTheOptionsAndThePlatform)
{
    Layout layout;
    struct KindCase {
        TRVOptions options;
        bool nt;
        bool fast;
    };
    for (const KindCase c : {KindCase{rvoFastFormatting, true, true}, KindCase{rvoFastFormatting, false, false},
             KindCase{0, true, false}}) {
        layout.doc.Options = c.options;
        IsNTPlatform = c.nt;
        TRVFontInfoCache* cache = layout.doc.GetFontCache(layout.canvas, &layout.doc);
        IsNTPlatform = true;
        EXPECT_EQ(dynamic_cast<TRVFontInfoCacheFast*>(cache) != nullptr, c.fast);
        EXPECT_EQ(cache->Owner, &layout.doc);
        layout.doc.ReleaseFontCache(cache);
        EXPECT_EQ(cache, nullptr);
    }
}

TEST(CRVFDataFormatTest, PrintingFitsTextByExtentsAsTheSearchDoes)
{
    for (bool nt : {true, false}) {
        SCOPED_TRACE(nt);
        std::vector<std::string> lines[2];
        for (int printing = 0; printing < 2; ++printing) {
            auto style = MakeLayoutStyleSheet();
            style->TextStyles()[1].Unicode = true;
            qv::FixedFontMetrics metrics;
            qv::RecordingCanvas canvas(metrics, 4000, 4000, 600);
            TestFormattedDoc doc(style.get(), &canvas);
            doc.ClientWidth = 2500;
            doc.Flags |= printing ? rvflPrinting : 0;
            doc.AddTextA("Unicode words that wrap over several lines of the page, cut where a word is too long: "
                         "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz",
                1, 0);
            doc.AddTextA("and 8-bit words that wrap over several lines of the page as well, when not NT", 0, 0);
            IsNTPlatform = nt;
            doc.FormatAll();
            IsNTPlatform = true;
            lines[printing] = Pieces(doc);
        }
        EXPECT_GT(lines[0].size(), 5u);
        EXPECT_EQ(lines[1], lines[0]);
    }
}

TEST(CRVFDataFormatTest, OptionAndStateBitsAreTheControlsOnes)
{
    // The viewer's default options.
    EXPECT_EQ(rvoAllowSelection | rvoScrollToEnd | rvoShowPageBreaks | rvoAutoCopyText | rvoAutoCopyRVF
            | rvoAutoCopyImage | rvoAutoCopyRTF | rvoFormatInvalidate | rvoDblClickSelectsWord | rvoRClickDeselects
            | rvoFastFormatting,
        0x4FD25u);
    EXPECT_EQ(rvoTagsArePChars, 128u);
    EXPECT_EQ(rvoShowItemHints, 1u << 17);
    EXPECT_EQ(rvstClearing | rvstFirstParaContinued | rvstLastParaContinues, 256u + 4194304u + 8388608u);
    // A root without a control answers the questions forwarded to the root itself.
    Layout layout;
    EXPECT_FALSE(layout.doc.AnimationAllowed());
    layout.doc.ResetAnimators();
    EXPECT_EQ(layout.doc.GetFormatCanvas(), &layout.canvas);
}

TEST(CRVFDataFormatTest, CharacterSpacingIsConvertedForTheDevice)
{
    struct SpacingCase {
        int ppi;
        TRVBiDiMode styleMode;
        int width;
    };
    // Three characters 7 pixels wide on the screen and 42 at 600 dpi; 2 pixels of spacing become
    // 13 there, and a style with a reading order of its own has none.
    const SpacingCase cases[] = {{96, rvbdUnspecified, 27}, {600, rvbdUnspecified, 165}, {600, rvbdLeftToRight, 126}};
    for (const SpacingCase& c : cases) {
        SCOPED_TRACE(c.ppi);
        auto style = MakeLayoutStyleSheet();
        style->TextStyles()[1].CharSpacing = 2;
        style->TextStyles()[1].BiDiMode = c.styleMode;
        qv::FixedFontMetrics metrics;
        qv::RecordingCanvas canvas(metrics, 4000, 4000, c.ppi);
        TestFormattedDoc doc(style.get(), &canvas);
        doc.ClientWidth = 1000;
        doc.AddTextA("abc", 1, 0);
        doc.FormatAll();
        EXPECT_EQ(doc.DrawItems.GetItem(0)->Width, c.width);
    }
}
