// List markers: numbering with resets and legal numbering, hostile format strings, geometry,
// plain text, RTF and the marker list's binary form.
#include "richtext/core/RVMarker.h"
#include "richtext/io/RVRTFWriter.h"
#include "RVDocTestSupport.h"

#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

namespace {

// One level as the tests write it, in the order type, format, options. In a format, %0:s stands
// for the number of level 0 and %1:s for that of level 1.
struct LevelSpec {
    TRVListType type;
    const char* format;
    TRVListLevelOptions options;
};

// A style sheet whose list style 0 has the given levels.
std::unique_ptr<TRVStyle> ListSheet(std::initializer_list<LevelSpec> levels)
{
    auto style = MakeStyleSheet();
    TRVListInfo& list = style->ListStyles().Add();
    for (const LevelSpec& spec : levels) {
        TRVListLevel& level = list.Levels.Add();
        level.ListType = spec.type;
        level.FormatString = spec.format;
        level.Options = spec.options;
        // With all indents at zero, a measured width comes from the marker's text alone, unless a
        // test sets FirstIndent afterwards.
        level.LeftIndent = level.FirstIndent = level.MarkerIndent = 0;
    }
    return style;
}

// One marker as the tests write it. The defaults make {0} a level-0 marker that counts on from
// those before it, while {0, true, 10} restarts the numbering at 10.
struct MarkerSpec {
    int level;
    bool reset = false;
    int startFrom = 1;
};

// Markers of list 0 numbered in one pass; their display strings.
std::vector<std::string> Number(const TRVStyle& style, std::initializer_list<MarkerSpec> specs)
{
    // This vector owns the markers; the marker list holds plain pointers to them. It is declared
    // first so that it outlives the list.
    std::vector<std::unique_ptr<TRVMarkerItemInfo>> markers;
    TRVMarkerList list;
    for (const MarkerSpec& spec : specs) {
        markers.push_back(std::make_unique<TRVMarkerItemInfo>(nullptr, 0, spec.level, spec.startFrom, spec.reset));
        // A null predecessor puts the marker at the front, which is needed just for the first one,
        // when the list is still empty.
        InsertMarkerAfter(list, markers.back().get(), list.Count() ? list.Items.back() : nullptr);
    }
    // The markers were made without a document, so the style sheet has to be handed in. Starting
    // at index 0 numbers the whole list.
    RenumberMarkers(list, 0, &style);
    std::vector<std::string> result;
    for (auto& marker : markers)
        result.push_back(marker->DisplayString);
    // The one-marker path gives the same texts as the renumbering pass.
    for (int i = 0; i < list.Count(); ++i) {
        // The text is saved first because the update overwrites it. The update relies on the
        // counters left by the full pass.
        const std::string before = list[i]->DisplayString;
        list[i]->UpdateDisplayString(&style, list, i);
        EXPECT_EQ(list[i]->DisplayString, before) << i;
    }
    // Markers numbered one by one as they are appended (the walk back from the last marker)
    // get the counters and texts of the full pass.
    std::vector<std::unique_ptr<TRVMarkerItemInfo>> appended;
    TRVMarkerList built;
    for (const MarkerSpec& spec : specs) {
        appended.push_back(std::make_unique<TRVMarkerItemInfo>(nullptr, 0, spec.level, spec.startFrom, spec.reset));
        InsertMarkerAfter(built, appended.back().get(), built.Count() ? built.Items.back() : nullptr);
        // Just the marker appended last is numbered, from the counters of those before it. For
        // three plain markers the calls start at 0, 1 and 2, and the last must arrive at 3 without
        // a full pass.
        RenumberMarkers(built, built.Count() - 1, &style);
    }
    for (size_t i = 0; i < markers.size(); ++i) {
        EXPECT_EQ(appended[i]->Counter, markers[i]->Counter) << i;
        EXPECT_EQ(appended[i]->DisplayString, result[i]) << i;
    }
    return result;
}

using Strings = std::vector<std::string>;

} // namespace

TEST(RVMarkerNumbering, CountersResetsAndLevels)
{
    const auto decimal = ListSheet({{rvlstDecimal, "%0:s.", rvloContinuous | rvloLevelReset}});
    // The fourth marker restarts at 10 and the fifth counts on from there, not from the 3 before
    // the restart.
    EXPECT_EQ(Number(*decimal, {{0}, {0}, {0}, {0, true, 10}, {0}}), (Strings{"1.", "2.", "3.", "10.", "11."}));

    // The markers run through levels 0, 1, 1, 0, 1. Without rvloLevelReset the level-1 markers get
    // 1, 2 and then 3, as the level-0 marker between them does not touch their counter. With the
    // option on level 1, the last one starts again at 1.
    const auto keep = ListSheet({{rvlstDecimal, "%0:s.", 0}, {rvlstDecimal, "%1:s.", 0}});
    EXPECT_EQ(Number(*keep, {{0}, {1}, {1}, {0}, {1}}).back(), "3.") << "level 1 keeps counting across its parents";
    const auto reset = ListSheet({{rvlstDecimal, "%0:s.", 0}, {rvlstDecimal, "%1:s.", rvloLevelReset}});
    EXPECT_EQ(Number(*reset, {{0}, {1}, {1}, {0}, {1}}).back(), "1.");

    const auto twoLevel = ListSheet({{rvlstDecimal, "%0:s.", rvloLevelReset}, {rvlstDecimal, "%0:s.%1:s.", rvloLevelReset}});
    EXPECT_EQ(Number(*twoLevel, {{1}, {1}, {0}}), (Strings{"1.1.", "1.2.", "2."}))
        << "a list that begins at level 1 shows level 0's start; the level-0 marker after it counts on";

    // Legal numbering shows the numbers of the parent levels as decimals whatever their own type:
    // the third level-0 marker reads "III.", yet its first child reads "3.1.". Without the option
    // the child keeps the Roman form, "III.2." for the second.
    const auto legal = ListSheet({{rvlstUpperRoman, "%0:s.", rvloLevelReset},
        {rvlstDecimal, "%0:s.%1:s.", rvloLevelReset | rvloLegalStyleNumbering}});
    EXPECT_EQ(Number(*legal, {{0}, {0}, {0}, {1}, {1}}), (Strings{"I.", "II.", "III.", "3.1.", "3.2."}));
    const auto notLegal = ListSheet({{rvlstUpperRoman, "%0:s.", rvloLevelReset}, {rvlstDecimal, "%0:s.%1:s.", rvloLevelReset}});
    EXPECT_EQ(Number(*notLegal, {{0}, {0}, {0}, {1}, {1}}).back(), "III.2.");
}

TEST(RVMarkerNumbering, FormatStringsFromDocumentsAreNeverTrusted)
{
    // A numbered format with a placeholder other than a plain one for an existing level is given
    // up as a whole, and the bare number remains: "%d." gives "1" without the dot. A level number
    // of 100000 in a list with one level still gives a number. Bullets have no number to insert: a
    // lone "%d" is shown as it stands, while "%s" in front of the bullet character is dropped.
    const struct {
        TRVListType type;
        const char* format;
        int level;
        const char* expected;
    } cases[] = {
        {rvlstDecimal, "%d.", 0, "1"},
        {rvlstLowerRoman, "%s%s%s%n", 0, "i"},
        {rvlstDecimal, "%300:s", 0, "1"},
        {rvlstDecimal, "%0:s-%0:*.*s", 0, "1"},
        {rvlstDecimal, "%0:s", 100000, "1"},
        {rvlstBullet, "%d", 0, "%d"},
        {rvlstBullet, "%s\xB7", 0, "\xB7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        const auto style = ListSheet({{c.type, c.format, rvloLevelReset}});
        EXPECT_EQ(Number(*style, {{c.level}}), Strings{c.expected});
    }
}

TEST(RVMarkerNumbering, NumberTexts)
{
    // Letters go on after z with two-letter forms, so 27 is AA and 28 is ab. Zero has no Roman
    // numeral and becomes a question mark, while in letters it becomes an empty text. An image
    // list counter is written as a decimal, and a bullet has no number text.
    const struct {
        int counter;
        TRVListType type;
        const char* text;
    } cases[] = {{14, rvlstUpperRoman, "XIV"}, {0, rvlstUpperRoman, "?"}, {28, rvlstLowerAlpha, "ab"},
        {27, rvlstUpperAlpha, "AA"}, {0, rvlstLowerAlpha, ""}, {9, rvlstLowerRoman, "ix"}, {7, rvlstDecimal, "7"},
        {7, rvlstImageListCounter, "7"}, {7, rvlstBullet, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(MarkerNumberToText(c.counter, c.type), c.text) << c.counter << " " << c.type;
}

TEST(RVMarkerList, BinaryForm)
{
    TRVMarkerItemInfo a(nullptr, 0, 1, 5, true), b(nullptr, 2, 0, 1, false);
    // Nothing renumbers this list, so the counters are set by hand to have values that can be
    // recognised after reading.
    a.Counter = 5;
    b.Counter = 3;
    TRVMarkerList list;
    list.Items = {&a, &b};
    TRVMemoryStream stream;
    SaveMarkerListToStream(list, stream, 2, true);
    // The stream begins with a four-byte size, 0x2A or 42, which does not count itself: 4 + 42 =
    // 46. Those 42 bytes are a zero field, the marker count of 2 and 17 bytes for each marker.
    ASSERT_EQ(stream.GetSize(), 46);
    const std::string bytes(stream.Bytes());
    EXPECT_EQ(bytes.substr(0, 12), std::string("\x2A\0\0\0\0\0\0\0\x02\0\0\0", 12));

    TRVMarkerList read;
    // Loading creates the markers here and puts plain pointers to them into the list, so this
    // vector must live as long as the lists read into it.
    std::vector<std::unique_ptr<TRVMarkerItemInfo>> owned;
    // Reading starts at the current position, which the save left at the end.
    stream.SetPosition(0);
    ASSERT_TRUE(LoadMarkerListFromStream(read, owned, stream, nullptr, true));
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read[0]->Level, 1);
    EXPECT_EQ(read[0]->StartFrom, 5);
    EXPECT_TRUE(read[0]->Reset);
    EXPECT_EQ(read[1]->ListNo, 2);
    EXPECT_EQ(read[1]->Counter, 3);
    // Reading ends exactly behind the marker list, so whatever follows in a stream can be read
    // next.
    EXPECT_EQ(stream.GetPosition(), 46);

    TRVMemoryStream hex;
    // The last argument is the number of markers to write. The list has two, but one is asked for
    // and one comes back.
    SaveMarkerListAsHexLine(list, hex, 1);
    std::string line(hex.Bytes());
    // The written line ends with two line-break characters, which the hexadecimal reader is not
    // given.
    line.resize(line.size() - 2);
    TRVMarkerList fromHex;
    ASSERT_TRUE(LoadMarkerListFromHex(fromHex, owned, line, nullptr));
    EXPECT_EQ(fromHex.Count(), 1);

    // The binary reader takes the data without its size prefix. The first sample promises two
    // markers, which need 34 bytes, but has 12 left after the count. The next two hold the counts
    // -1 and 2147483647 with no markers behind them, and the last is four bytes long, too short to
    // hold a count at all.
    const std::string bad[] = {bytes.substr(4, 20), std::string("\0\0\0\0\xFF\xFF\xFF\xFF", 8),
        std::string("\0\0\0\0\xFF\xFF\xFF\x7F", 8), "0000"};
    for (const std::string& data : bad) {
        TRVMarkerList none;
        // A refused read must leave no trace: neither half-read markers in the owner nor pointers
        // to them in the list.
        const size_t before = owned.size();
        EXPECT_FALSE(LoadMarkerListFromBinary(none, owned, data, nullptr));
        EXPECT_EQ(owned.size(), before);
        EXPECT_EQ(none.Count(), 0);
    }
    EXPECT_FALSE(LoadMarkerListFromHex(fromHex, owned, "0G", nullptr));
}

TEST(RVMarkerGeometry, AlignmentAndGap)
{
    // A left-aligned marker is as wide as the larger of its text and the gap: 10 against 24 gives
    // 24. A right-aligned one starts its whole text to the left, so "abc" has offset -30 and width
    // 30 + 20 = 50. A centered one starts half its width to the left, rounded up: 7 gives -4. In
    // each case the minimum width is the width plus the offset, such as 50 - 30 = 20.
    const struct {
        TRVMarkerAlignment align;
        int charWidth;
        const char* text;
        int gap;
        int width;
        int offset;
        int minWidth;
    } cases[] = {
        {rvmaCenter, 7, "x", 0, 7, -4, 3},
        {rvmaLeft, 7, "x", 0, 7, 0, 7},
        {rvmaLeft, 10, "x", 24, 24, 0, 24},
        {rvmaRight, 10, "abc", 20, 50, -30, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.align);
        auto style = ListSheet({{rvlstDecimal, "%0:s.", 0}});
        TRVListLevel& level = style->ListStyles()[0].Levels[0];
        level.MarkerAlignment = c.align;
        level.FirstIndent = c.gap;
        TestDoc doc(style.get());
        TRVMarkerItemInfo marker(&doc, 0, 0, 1, false);
        // The marker is in no marker list and is not numbered, so the text to measure is set
        // directly.
        marker.DisplayString = c.text;
        qv::FixedFontMetrics metrics(c.charWidth);
        qv::RecordingCanvas canvas(metrics, 100, 100);
        const auto m = marker.MeasureMarker(canvas, &doc, nullptr);
        EXPECT_EQ(m.Width, c.width);
        EXPECT_EQ(m.Offset, c.offset);
        EXPECT_EQ(marker.GetMinWidth(nullptr, &canvas, &doc), c.minWidth);
        TRVDrawLineInfo piece;
        int extra = 0;
        // This formatting step stores the measured values in the marker; CachedWidth and
        // GetDescent are read after it.
        marker.AdjustToDocWidth(600, piece, nullptr, canvas, doc, false, extra, false, false);
        EXPECT_EQ(marker.CachedWidth, c.width);
        // For a marker GetDescent hands back the horizontal offset, which may be negative, and not
        // a distance below the baseline.
        EXPECT_EQ(marker.GetDescent(), c.offset);
    }
}

TEST(RVMarkerItem, WithoutListOrLevelShowsNothing)
{
    auto style = ListSheet({{rvlstDecimal, "%0:s.", 0}});
    TestDoc doc(style.get());
    // No list, no level, and a list number beyond the single style of the sheet.
    for (auto [listNo, level] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{5, 0}}) {
        TRVMarkerItemInfo marker(&doc, listNo, level, 1, true);
        // A text is set so that the empty results below come from the missing list or level and
        // not from an empty marker.
        marker.DisplayString = "x";
        qv::RecordingCanvas canvas;
        const auto m = marker.MeasureMarker(canvas, &doc, nullptr);
        EXPECT_EQ(m.Width, 0);
        EXPECT_EQ(m.Height, 0);
        TRVDrawLineInfo piece;
        marker.Paint(0, 0, canvas, 0, *style, piece);
        EXPECT_TRUE(canvas.Log().empty());
        TRVColorList colors;
        TRVIntegerList overrides = TRVIntegerList::CreateFilled(1, 0);
        marker.FillRTFTables(colors, overrides, doc);
        // The marker asks for a reset, which for a valid list adds an override; here the count
        // must stay at zero.
        EXPECT_EQ(overrides[0], 0);
        EXPECT_EQ(marker.AsText(0, &doc, "", false, false), "");
    }
}

TEST(RVMarkerItem, TextRTFAndRVF)
{
    auto style = ListSheet({{rvlstDecimal, "%0:s.", 0}, {rvlstBullet, "\xB7", 0}});
    TestDoc doc(style.get());
    TRVMarkerItemInfo marker(&doc, 0, 0, 1, true);
    marker.DisplayString = "1.";
    EXPECT_EQ(marker.AsText(0, &doc, "", false, false), "1. ");
    TRVMarkerItemInfo bullet(&doc, 0, 1, 1, false);
    bullet.DisplayString = "\xB7";
    qv::TFont symbol;
    // The font name is written in capitals and is still recognised as the symbol font. A character
    // of that font means nothing in plain text, so the bullet is written as an asterisk.
    symbol.Name = "SYMBOL";
    style->ListStyles()[0].Levels[1].SetFont(&symbol);
    EXPECT_EQ(bullet.AsText(0, &doc, "", false, false), "* ");

    TRVColorList colors;
    TRVIntegerList overrides = TRVIntegerList::CreateFilled(1, 0);
    marker.FillRTFTables(colors, overrides, doc);
    // The marker restarts its numbering, and each restart needs a list override of its own in the
    // RTF tables.
    EXPECT_EQ(overrides[0], 1);
    // These lists have one entry for each list style. With both offsets at 1, the marker refers to
    // override 2 and writes \\ls2.
    TRVIntegerList base = TRVIntegerList::CreateFilled(1, 1);
    TRVIntegerList running = TRVIntegerList::CreateFilled(1, 1);
    TRVRTFFontTable fonts;
    fonts.AddUnique("Times New Roman", 1);
    fonts.AddUnique("arial", 1);
    TRVRTFSaveContext context;
    context.ListOverrideOffsets1 = &base;
    context.ListOverrideOffsets2 = &running;
    context.FontTable = &fonts;
    TRVMemoryStream rtf;
    marker.SaveRTF(rtf, doc, 0, context);
    // The marker's font is looked up in the table made before the body, never added to it.
    EXPECT_EQ(StreamText(rtf), "{\\listtext\\pard\\plain\\f1\\fs16 1.\\tab}\\ls2\\ilvl0 ");
    EXPECT_EQ(fonts.Count(), 2);

    // The fields are list, level, start value and reset flag.
    EXPECT_EQ(marker.GetRVFHeaderTail(&doc), "0 0 1 1");
    TRVMarkerItemInfo read(&doc);
    std::string_view tail = "3 2 7 0";
    ASSERT_TRUE(read.ReadRVFHeaderTail(tail, &doc));
    EXPECT_EQ(read.ListNo, 3);
    EXPECT_EQ(read.StartFrom, 7);
    EXPECT_FALSE(read.Reset);
    // A field that is not a number makes the whole tail invalid.
    tail = "3 2 x 0";
    EXPECT_FALSE(read.ReadRVFHeaderTail(tail, &doc));
}

TEST(RVMarkerDocument, InsertingAMarkerRenumbersTheRest)
{
    auto style = ListSheet({{rvlstDecimal, "%0:s.", rvloLevelReset}});
    TestDoc doc(style.get());
    for (int i = 0; i < 4; ++i)
        doc.AddText("p" + std::to_string(i), 0, 0);
    // Each marker inserted moves the texts behind it by one, so the position is counted from the
    // end. For i = 1 it is 4 - 1 - 2 = 1, the text p1; for i = 2 there are five items and it is 5
    // - 1 - 1 = 3, the text p2.
    for (int i = 1; i < 4; ++i)
        doc.SetListMarker(doc.GetItemCount() - 1 - (3 - i), 0, 0, 1, 0, false);
    auto display = [&] {
        Strings texts;
        for (TRVMarkerItemInfo* marker : doc.GetMarkers(false)->Items)
            texts.push_back(marker->DisplayString);
        return texts;
    };
    EXPECT_EQ(display(), (Strings{"1.", "2.", "3."}));
    doc.SetListMarker(0, 0, 0, 1, 0, false);
    EXPECT_EQ(display(), (Strings{"1.", "2.", "3.", "4."}));
    // Removes the new marker together with its text p0, after which the remaining three must count
    // from 1 again.
    doc.DeleteItems(0, 2);
    EXPECT_EQ(display(), (Strings{"1.", "2.", "3."}));
}

TEST(RVMarkerItem, RVFRecordAndHTMLListStructure)
{
    auto style = ListSheet({{rvlstDecimal, "%0:s.", 0}, {rvlstBullet, "\xB7", 0}});
    TRVListLevel& second = style->ListStyles().Add().Levels.Add();
    second.ListType = rvlstDecimal;
    TestDoc doc(style.get());
    auto marker = std::make_unique<TRVMarkerItemInfo>(&doc, 0, 1, 5, true);
    marker->NoHTMLImageSize = true;
    marker->ParaNo = 0;
    doc.AddItem("", std::move(marker));
    TRVMemoryStream stream;
    doc.SaveRVFToStream(stream, false, qv::clNone);
    // The last four numbers of the marker's header are its list 0, level 1, start value 5 and
    // reset flag 1. The flag against HTML image sizes travels as a property line of its own.
    EXPECT_EQ(StreamText(stream), "-8 1 3\r\n-11 1 0 0 0 0 0 1 5 1\r\nnohtmlsize=1\r\n");
    TestDoc copy(style.get());
    stream.SetPosition(0);
    int index = 0;
    ASSERT_TRUE(copy.InsertRVFFromStream(stream, index));
    EXPECT_EQ(copy.GetMarkers(false)->Count(), 1) << "a marker read from RVF joins the marker list";

    TRVMarkerItemInfo b(&doc, 0, 1, 1, false), c(&doc, 0, 0, 1, false), d(&doc, 1, 0, 1, false);
    auto html = [&](TRVMarkerItemInfo& m, TRVMarkerItemInfo* previous) {
        TRVMemoryStream s;
        m.SaveHTMLListTransition(s, previous, false, *style);
        return StreamText(s);
    };
    // Without a previous marker, a marker at level 1 has to open level 0 as well: ol for the
    // decimal level, then ul for the bullet level.
    EXPECT_EQ(html(b, nullptr), "<ol><ul>\r\n");
    // Going up a level within the same list closes the inner list and leaves the outer one open.
    EXPECT_EQ(html(c, &b), "</ul>\r\n");
    // Another list style at the same level must not continue the open list, so that one is closed
    // and a new one begun.
    EXPECT_EQ(html(d, &c), "</ol>\r\n<ol>\r\n");
    EXPECT_EQ(html(c, &c), "");
}

TEST(RVMarkerDocument, DeletingAMarkerRenumbersItsOwnList)
{
    auto style = ListSheet({{rvlstDecimal, "%0:s.", rvloLevelReset}});
    TRVListLevel& other = style->ListStyles().Add().Levels.Add();
    other.ListType = rvlstDecimal;
    other.FormatString = "%0:s)";
    TestDoc doc(style.get());
    // The second marker belongs to another list, so after the deletion below the first marker left
    // is not one of list 0.
    const int lists[] = {0, 1, 0, 0};
    for (int listNo : lists) {
        doc.AddText("p", 0, 0);
        doc.SetListMarker(doc.GetItemCount() - 1, listNo, 0, 1, 0, false);
    }
    // The pointer stays valid across the deletion because the item it points to is not among those
    // deleted.
    auto* last = doc.GetMarkers(false)->Items.back();
    EXPECT_EQ(last->DisplayString, "3.");
    doc.DeleteItems(0, 2);
    EXPECT_EQ(last->DisplayString, "2.") << "the list of the deleted marker is renumbered, not the next one's";
}

TEST(RVMarkerItem, MarkersAsTextInHTML)
{
    auto style = ListSheet({{rvlstBullet, "\x6C", 0}, {rvlstDecimal, "%0:s.", 0}});
    TestDoc doc(style.get());
    qv::TFont wingdings;
    wingdings.Name = "Wingdings";
    style->ListStyles()[0].Levels[0].SetFont(&wingdings);
    TRVMarkerItemInfo bullet(&doc, 0, 0, 1, false), number(&doc, 0, 1, 1, false);
    bullet.DisplayString = "\x6C\xA8\xFF";
    number.DisplayString = "<1>";
    TRVHTMLSaveContext context;
    // The context is captured by reference, so the option set further down takes effect in later
    // calls.
    auto html = [&](TRVMarkerItemInfo& marker) {
        TRVMemoryStream stream;
        marker.SaveToHTML(stream, doc, 0, "", context);
        return StreamText(stream);
    };
    EXPECT_EQ(html(bullet), "") << "without the option the list tags stand for the markers";
    context.SaveOptions = rvsoMarkersAsText;
    const std::string text = html(bullet);
    // Characters of the Wingdings font are turned into Unicode ones, so they can be read without
    // that font: 0x6C becomes a black circle, and 0xA8 and 0xFF both become a white square.
    EXPECT_NE(text.find("&#9679;&#9633;&#9633;"), std::string::npos) << text;
    EXPECT_NE(html(number).find("&lt;1&gt;"), std::string::npos);
}
