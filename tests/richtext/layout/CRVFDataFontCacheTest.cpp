// Font metric caches: sub/superscript sizes and raises, the VShift raise, how often each kind
// selects a font, and text styles beyond the style sheet.
#include "RVLayoutTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Fixed metrics of a font that has no outline data (a bitmap font).
class BitmapFontMetrics : public qv::FixedFontMetrics {
public:
    bool GetOutlineTextMetrics(const qv::TFont&, qv::TOutlineTextMetric&) override { return false; }
};

struct Layout {
    explicit Layout(qv::FontMetrics& metrics)
        : style(MakeLayoutStyleSheet())
        , canvas(metrics, 800, 600)
        , doc(style.get(), &canvas)
    {
    }
    std::unique_ptr<TRVStyle> style;
    qv::RecordingCanvas canvas;
    TestFormattedDoc doc;
};

} // namespace

TEST(CRVFDataFontCacheTest, SubAndSuperscriptRaise)
{
    struct RaiseCase {
        const char* name;
        bool outline;
        TRVSubSuperScriptType type;
        int size;
        int vShift;
        int subSuperSize;
        int raise;
    };
    // Arial 10 is 13 pixels high with an ascent of 11; the outline superscript offset is 13 / 3,
    // the subscript offset the descent 2.
    const RaiseCase cases[] = {
        {"outline superscript", true, rvsssSuperScript, 10, 0, 9, 11 - 4},
        {"outline subscript", true, rvsssSubscript, 10, 0, 9, -2},
        {"bitmap superscript", false, rvsssSuperScript, 10, 0, 9, 6},
        {"bitmap subscript", false, rvsssSubscript, 10, 0, 9, -3},
        {"VShift 50 on a 20 pixel font", true, rvsssNormal, 15, 50, 0, 10},
    };
    for (const RaiseCase& c : cases) {
        SCOPED_TRACE(c.name);
        qv::FixedFontMetrics outline(10);
        BitmapFontMetrics bitmap;
        Layout layout(c.outline ? static_cast<qv::FontMetrics&>(outline) : bitmap);
        TFontInfo& font = layout.style->TextStyles()[1];
        font.SubSuperScriptType = c.type;
        font.Size = c.size;
        font.VShift = c.vShift;
        for (bool fast : {true, false}) {
            std::unique_ptr<TRVFontInfoCache> cache;
            if (fast)
                cache = std::make_unique<TRVFontInfoCacheFast>(&layout.doc, false, &layout.canvas, layout.canvas,
                    *layout.style);
            else
                cache = std::make_unique<TRVFontInfoCacheLowResource>(&layout.doc, false, &layout.canvas,
                    layout.canvas, *layout.style);
            const TRVFontInfoCacheItem& item = cache->GetItem(1);
            EXPECT_EQ(item.SubSuperSize, c.subSuperSize);
            EXPECT_EQ(item.Raise, c.raise);
            if (c.subSuperSize) {
                EXPECT_EQ(item.TextMetric.tmHeight, c.subSuperSize);
            }
        }
    }
}

TEST(CRVFDataFontCacheTest, RaisedTextSitsAboveTheBaseline)
{
    qv::FixedFontMetrics metrics(10);
    Layout layout(metrics);
    layout.style->TextStyles()[1].SubSuperScriptType = rvsssSuperScript;
    layout.doc.AddTextA("a", 0, 0);
    layout.doc.AddTextA("x", 1, -1);
    layout.doc.FormatAll();
    // The reduced font (ascent 8) is raised 7: its baseline 7 above the line's at 20.
    EXPECT_EQ(Pieces(layout.doc), (std::vector<std::string>{"|0 1+1 5,9 10x13", "1 1+1 15,5 10x9"}));
}

TEST(CRVFDataFontCacheTest, TheLowResourceCacheSelectsAFontOnlyWhenTheStyleChanges)
{
    struct CountCase {
        TRVOptions options;
        std::vector<int> styles;
        const char* text;
        int selections;
    };
    const CountCase cases[] = {
        {0, {0, 0}, "ab ", 1},
        {0, {0, 1, 0, 1}, "ab ", 4},
        {rvoFastFormatting, {0, 1, 0, 1}, "ab ", 2},
        // One word over four items: the first measures the rest of the word ahead in their
        // styles, and the last of them stays selected for the item after it.
        {0, {0, 1, 0, 1}, "ab", 6},
        {rvoFastFormatting, {0, 1, 0, 1}, "ab", 2},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.text);
        qv::FixedFontMetrics metrics(10);
        Layout layout(metrics);
        int selections = 0;
        layout.style->OnApplyStyle = [&](TRVStyle&, qv::Canvas&, int, bool&) { ++selections; };
        layout.doc.Options = c.options;
        for (size_t i = 0; i < c.styles.size(); ++i)
            layout.doc.AddTextA(c.text, c.styles[i], i == 0 ? 0 : -1);
        layout.doc.FormatAll();
        EXPECT_EQ(selections, c.selections);
    }
}

TEST(CRVFDataFontCacheTest, AStyleBeyondTheStyleSheetIsTheInvalidStyle)
{
    for (TRVOptions options : {TRVOptions(0), rvoFastFormatting}) {
        qv::FixedFontMetrics metrics(10);
        Layout layout(metrics);
        layout.doc.Options = options;
        layout.doc.AddTextA("abc", 0, 0);
        layout.doc.GetItem(0)->StyleNo = 40;
        layout.doc.AddTextA("def", 0, 0);
        layout.doc.GetItem(1)->StyleNo = 41;
        layout.doc.FormatAll();
        EXPECT_EQ(Pieces(layout.doc), (std::vector<std::string>{"|0 1+3 5,5 30x13", "|1 1+3 5,18 30x13"}));
        TRVFontInfoCacheLowResource cache(&layout.doc, false, &layout.canvas, layout.canvas, *layout.style);
        EXPECT_EQ(&cache.GetItem(40), &cache.GetItem(-1));
        EXPECT_EQ(cache.GetItem(40).FontInfo, &layout.style->TextStyles()[40]);
    }
}
