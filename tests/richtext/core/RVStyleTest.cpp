/*
 * Checks style sheets and the loose styles, borders, tab stops and templates they are built from,
 * by setting a few fields and comparing exact strings, indexes or scores. Most cases make their
 * own sheet on the stack, so a change in one does not reach another. The exception is the random
 * source behind identifiers, which is shared by the process: cases that need known values seed it
 * or replace it first. Later checks in a case often build on objects changed by earlier ones, so
 * the order of statements inside a case matters.
 */
#include "richtext/core/RVStyle.h"

#include "RVTestSupport.h"

#include "platform/Cursors.h"

#include <QCursor>
#include <QPixmap>

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <utility>

namespace {

// Returns the CSS of a text style as an owned string. With a null base the style is written in
// full; with a base the output is limited to what must change, so expectations depend on both
// styles.
std::string Css(const TCustomRVFontInfo& style, const TCustomRVFontInfo* base, bool multiline)
{
    TRVMemoryStream stream;
    style.SaveCSS(stream, base, multiline, false);
    return std::string(stream.Bytes());
}

// Paragraph counterpart of the helper above, with multiline fixed to true: each expected
// declaration therefore ends in "\r\n". The two flags default to false, so a case names them only
// when it tests them.
std::string Css(const TCustomRVParaInfo& style, const TCustomRVParaInfo* base, bool omitLeftAlign = false,
    bool ignoreLeftIndents = false)
{
    TRVMemoryStream stream;
    style.SaveCSS(stream, base, true, omitLeftAlign, ignoreLeftIndents);
    return std::string(stream.Bytes());
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps the "\r\n" pairs of the reference file. In text mode some platforms would
    // turn them into "\n" and the comparison with the generated CSS would fail.
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    // A file that cannot be opened yields an empty string instead of an error, so a wrong path
    // shows up as a failed comparison in the caller.
    text << file.rdbuf();
    return text.str();
}

}

TEST(RVStyle, DefaultStyleSheet)
{
    TRVStyle sheet;
    ASSERT_EQ(sheet.TextStyles().Count(), 6);
    const struct {
        const char* name;
        qv::TFontStyles style;
        qv::TColor color;
        bool jump;
    } expected[] = {{"Normal text", 0, qv::clWindowText, false}, {"Heading", qv::fsBold, 0xFF0000, false},
        {"Subheading", qv::fsBold, 0x800000, false}, {"Keywords", qv::fsItalic, 0x000080, false},
        {"Jump 1", qv::fsUnderline, 0x008000, true}, {"Jump 2", qv::fsUnderline, 0x008000, true}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const TFontInfo& style = sheet.TextStyles()[i];
        EXPECT_EQ(style.StyleName(), expected[i].name);
        EXPECT_EQ(style.Style, expected[i].style);
        EXPECT_EQ(style.Color, expected[i].color);
        EXPECT_EQ(style.Jump, expected[i].jump);
        EXPECT_EQ(style.FontName, "Arial");
        EXPECT_EQ(style.Size, 10);
        EXPECT_EQ(style.JumpCursor, crJump);
    }
    ASSERT_EQ(sheet.ParaStyles().Count(), 2);
    EXPECT_EQ(sheet.ParaStyles()[0].StyleName(), "Paragraph Style");
    EXPECT_EQ(sheet.ParaStyles()[1].StyleName(), "Centered");
    EXPECT_EQ(sheet.ParaStyles()[1].Alignment, rvaCenter);
    EXPECT_EQ(sheet.ListStyles().Count(), 0);
    EXPECT_EQ(sheet.StyleTemplates().Count(), 0);
    EXPECT_EQ(sheet.DefTabWidth, 48);
    EXPECT_EQ(sheet.SelColor, qv::clHighlight);
    EXPECT_EQ(sheet.EndnoteNumbering, rvseqLowerRoman);
}

TEST(RVStyle, InvalidStylesShowTheFault)
{
    TRVStyle sheet;
    TFontInfo& invalid = sheet.TextStyles()[-1];
    // Address comparison: -1 and 6, the first index past the six defaults, lead to one and the
    // same object. Writing through such a reference would therefore change what later bad indexes
    // return.
    EXPECT_EQ(&invalid, &sheet.TextStyles()[6]);
    EXPECT_EQ(invalid.Color, qv::clWhite);
    EXPECT_EQ(invalid.BackColor, qv::clRed);
    EXPECT_EQ(invalid.StyleName(), "Normal text");
    EXPECT_EQ(invalid.Collection(), nullptr);
    sheet.TextStyles()[0].Size = 20; // made once: later changes of style 0 do not reach it
    EXPECT_EQ(sheet.TextStyles()[99].Size, 10);

    const TParaInfo& para = sheet.ParaStyles()[5];
    EXPECT_EQ(para.Alignment, rvaLeft);
    EXPECT_EQ(para.SpaceBefore, 1);
    EXPECT_EQ(para.RightIndent, 1);
    EXPECT_EQ(para.Border.Style, rvbSingle);
    EXPECT_EQ(para.Border.Color, qv::clRed);
    EXPECT_EQ(para.Border.Width, 2);
    EXPECT_EQ(para.Border.BorderOffsets.Left, 1);
}

TEST(RVStyle, DefaultStyleSheetCSS)
{
    TRVStyle sheet;
    TRVMemoryStream stream;
    sheet.SaveCSSToStream(stream, 0);
    // The reference file is compared byte for byte, so an intended change to the CSS writer needs
    // a matching change to that file.
    EXPECT_EQ(std::string(stream.Bytes()), ReadFile(QV_TEST_DATA "/richtext/default-style-sheet.css"));

    TRVMemoryStream all;
    // With style 0 skipped, the heading rule is expected to state font-size 10pt itself, although
    // style 0 has the same size.
    sheet.SaveCSSToStream(all, cssNoDefaultRules | cssSkipTextStyle0);
    const std::string text(all.Bytes());
    EXPECT_EQ(text.find("rvts0"), std::string::npos);
    EXPECT_NE(text.find("span.rvts1 /* Heading */\r\n{\r\n font-size: 10pt;\r\n"), std::string::npos);
    EXPECT_NE(text.find(".rvps0 /* Paragraph Style */\r\n"), std::string::npos);
    EXPECT_NE(text.find(".rvps1 /* Centered */\r\n{\r\n text-align: center;\r\n text-indent: 0px;\r\n"), std::string::npos);
}

TEST(RVStyle, HoverRuleAndComments)
{
    TRVStyle sheet;
    sheet.TextStyles()[4].HoverColor = qv::clRed;
    sheet.TextStyles()[4].HoverEffects = rvheUnderline;
    // Removing the normal underline makes sure that the underline in the hover rule can come only
    // from HoverEffects.
    sheet.TextStyles()[4].Style = 0;
    sheet.TextStyles()[5].SetStandard(false);
    TRVMemoryStream stream;
    sheet.SaveCSSToStream(stream, 0);
    const std::string text(stream.Bytes());
    EXPECT_NE(text.find("a.rvts4:hover { color: #ff0000; text-decoration: underline; }\r\n"), std::string::npos);
    EXPECT_NE(text.find("a.rvts5, span.rvts5\r\n"), std::string::npos);
    // Style 5 is a link too, but its hover settings were left alone, so no hover rule is expected
    // for it.
    EXPECT_EQ(text.find("a.rvts5:hover"), std::string::npos);
}

TEST(RVStyle, TextStyleCSS)
{
    TFontInfo plain;
    // The default colour is clWindowText, a system colour; CSS gets the concrete value #000000. A
    // known font name is followed by its fallback fonts and generic family.
    EXPECT_EQ(Css(plain, nullptr, false),
        " font-size: 10pt; font-family: 'Arial', 'Helvetica', sans-serif; font-style: normal; font-weight: normal;"
        " color: #000000; background-color: transparent; text-decoration: none;");

    TFontInfo dotted;
    dotted.Style = qv::fsUnderline;
    // An underline with a special type is drawn as a bottom border because text-decoration here
    // carries only the plain kind. That is why text-decoration stays "none" although fsUnderline
    // is set.
    dotted.UnderlineType = rvutDotted;
    dotted.UnderlineColor = qv::clRed;
    EXPECT_EQ(Css(dotted, nullptr, false),
        " font-size: 10pt; font-family: 'Arial', 'Helvetica', sans-serif; font-style: normal; font-weight: normal;"
        " color: #000000; background-color: transparent; text-decoration: none;"
        " border-bottom: dotted 1px #ff0000;");

    TFontInfo rich;
    rich.SubSuperScriptType = rvsssSuperScript;
    // For superscript the size is written reduced: 11 comes out as 7pt, together with
    // vertical-align: super.
    rich.Size = 11;
    // The lower case name is found without regard to case and written in its usual spelling, with
    // the monospace fallbacks.
    rich.FontName = "courier new";
    rich.BiDiMode = rvbdRightToLeft;
    rich.CharSpacing = 2;
    rich.StyleEx = rvfsAllCaps | rvfsOverline;
    rich.Style = qv::fsStrikeOut | qv::fsUnderline | qv::fsBold;
    // Thick dashed becomes a 2px dashed border. No UnderlineColor is set, so none is written and
    // the browser uses the text colour; strikeout and overline remain in text-decoration.
    rich.UnderlineType = rvutThickDashed;
    rich.BackColor = qv::clYellow;
    EXPECT_EQ(Css(rich, &plain, true),
        " font-size: 7pt;\r\n direction: rtl;\r\n font-family: 'Courier New', 'Courier', monospace;\r\n"
        " font-weight: bold;\r\n letter-spacing: 2px;\r\n text-transform: uppercase;\r\n"
        " background-color: #ffff00;\r\n vertical-align: super;\r\n text-decoration: line-through overline;\r\n"
        " border-bottom: dashed 2px;\r\n");

    TFontInfo shifted;
    shifted.VShift = -5;
    shifted.StyleEx = rvfsAllCaps;
    TFontInfo overShifted; // a normal style over a shifted base gets an empty value
    EXPECT_EQ(Css(overShifted, &shifted, false), " text-transform: none; vertical-align: ;");

    TFontInfo link;
    // Both styles are without underline, yet "none" is still written for a link: browsers
    // underline anchors by default, so leaving it out would bring the underline back.
    link.Jump = true;
    EXPECT_EQ(Css(link, &plain, false), " text-decoration: none;");

    TFontInfo symbol;
    // Symbol is replaced by fonts with wide Unicode coverage. Only this part of the output is
    // searched for, so other declarations may change without breaking the check.
    symbol.FontName = "Symbol";
    EXPECT_NE(Css(symbol, &plain, false).find(
                  "font-family: 'Arial Unicode MS', 'Lucida Sans Unicode', 'Arial', 'Helvetica', sans-serif;"),
        std::string::npos);
}

TEST(RVStyle, TextStyleRTF)
{
    // The table maps a style number to an RTF font number: entries 0 and 1 hold 0, entry 2 holds
    // 4. The second argument of SaveRTF picks the entry, so style 2 gives \f4.
    TRVIntegerList fontTable = TRVIntegerList::CreateFilled(3, 0);
    fontTable.Put(2, 4);
    TRVColorList colors;
    for (qv::TColor c : {qv::clBlack, qv::clRed, qv::clBlue, qv::clYellow})
        colors.Add(c);

    TFontInfo boldUp;
    boldUp.Size = 12;
    boldUp.Style = qv::fsBold;
    boldUp.VShift = 33;
    TRVMemoryStream s1;
    boldUp.SaveRTF(s1, 0, 15, fontTable, colors);
    EXPECT_EQ(s1.Bytes(), "\\f0\\rtlch\\ab\\afs24\\ltrch\\b\\up8\\fs24");

    TFontInfo all;
    all.Style = qv::fsItalic | qv::fsUnderline | qv::fsStrikeOut;
    all.UnderlineType = rvutThickDashDotDotted;
    all.UnderlineColor = qv::clBlue;
    all.SubSuperScriptType = rvsssSubscript;
    all.VShift = -25; // 25 * 10 / 50 = 5
    all.CharScale = 90;
    // Converted from pixels with the 15 twips per pixel passed to SaveRTF: 2 * 15 = 30, written as
    // \expndtw30.
    all.CharSpacing = 2;
    all.StyleEx = rvfsAllCaps;
    all.BiDiMode = rvbdRightToLeft;
    all.Charset = 204; // outside a collection: the language is written
    all.BackColor = qv::clYellow;
    all.Color = qv::clRed;
    TRVMemoryStream s2;
    all.SaveRTF(s2, 2, 15, fontTable, colors);
    EXPECT_EQ(s2.Bytes(),
        "\\f4\\rtlch\\ai\\afs20\\ltrch\\i\\ulthdashdd\\ulc2\\strike\\sub\\dn5\\charscalex90\\expndtw30\\caps"
        "\\fs20\\rtlch\\lang1049\\chcbpat3\\cf1");

    // Inside a collection whose style 0 has the same charset, no language is written.
    TRVStyle sheet;
    sheet.TextStyles()[0].Charset = 204;
    sheet.TextStyles()[1].Charset = 204;
    TRVMemoryStream s3;
    // The heading colour 0xFF0000 has blue in its high byte, so it is found as entry 2 of the
    // colour list and written as \cf2.
    sheet.TextStyles()[1].SaveRTF(s3, 1, 15, fontTable, colors);
    EXPECT_EQ(s3.Bytes(), "\\f0\\rtlch\\ab\\afs20\\ltrch\\b\\fs20\\cf2");
}

TEST(RVStyle, TextStyleComparisons)
{
    TFontInfo a, b;
    b.HoverColor = qv::clRed;
    // The hover colours differ, but neither style is a link, so the difference does not count.
    // Once both are links, the same difference makes them unequal.
    EXPECT_TRUE(a.IsEqualTo(b, false, false));
    a.Jump = b.Jump = true;
    EXPECT_FALSE(a.IsEqualTo(b, false, false));
    // The mask lists properties to leave out of the comparison, the opposite sense of the mask of
    // FindSuchStyle below.
    EXPECT_TRUE(a.IsEqualExcept(b, rvfiHoverColor));

    TFontInfo lower, upper;
    // Font names are compared without regard to case.
    lower.FontName = "arial";
    EXPECT_TRUE(lower.IsEqualTo(upper, false, false));
    lower.NextStyleNo = 3;
    EXPECT_FALSE(lower.IsEqualTo(upper, false, false));
    // The second argument leaves references to other styles, such as NextStyleNo, out of the
    // comparison. That is useful where the numbers belong to different collections.
    EXPECT_TRUE(lower.IsEqualTo(upper, true, false));
    EXPECT_FALSE(lower.IsEqualExcept(upper, 0));
    EXPECT_TRUE(lower.IsEqualExcept(upper, rvfiNextStyleNo));

    TRVStyle sheet;
    TFontInfo probe;
    probe.Style = qv::fsBold;
    probe.Color = qv::clRed;
    probe.Size = 30;
    // Only the masked properties have to equal the probe, so its red colour and size 30 are
    // ignored. The base index is tried first: 2 is bold and returned at once, while from 0 the
    // search goes on to the first bold style, 1. Adding the size to the mask rules them both out.
    EXPECT_EQ(sheet.TextStyles().FindSuchStyle(2, probe, rvfiBold), 2);
    EXPECT_EQ(sheet.TextStyles().FindSuchStyle(0, probe, rvfiBold), 1);
    EXPECT_EQ(sheet.TextStyles().FindSuchStyle(0, probe, rvfiBold | rvfiSize), -1);
    // A bad base index is compared with the invalid style, which matches here.
    EXPECT_EQ(sheet.TextStyles().FindSuchStyle(-1, probe, rvfiItalic), -1);

    // The new style looks like style 0 except for the charset, so the search from 0 finds it at 6.
    // From 1 it fails, as no style looks like the heading with charset 238; from 6 the base itself
    // qualifies.
    sheet.TextStyles().Add().Charset = 238;
    EXPECT_EQ(sheet.TextStyles().FindStyleWithCharset(0, 238), 6);
    EXPECT_EQ(sheet.TextStyles().FindStyleWithCharset(1, 238), -1);
    EXPECT_EQ(sheet.TextStyles().FindStyleWithCharset(6, 238), 6);
}

TEST(RVStyle, SelectiveAssignment)
{
    TFontInfo target, source;
    source.Style = qv::fsBold | qv::fsItalic;
    source.Size = 20;
    source.Color = qv::clRed;
    source.Unicode = true;
    target.Style = qv::fsUnderline;
    // Bold and italic share one field, so they are copied bit by bit: bold arrives, italic is left
    // out by the mask and the target's own underline survives.
    target.AssignSelectedProperties(source, rvfiBold | rvfiSize | rvfiUnicode);
    EXPECT_EQ(target.Style, qv::fsBold | qv::fsUnderline);
    EXPECT_EQ(target.Size, 20);
    EXPECT_EQ(target.Color, qv::clWindowText);
    // Unicode stays false although rvfiUnicode is in the mask: selective assignment does not carry
    // this property over.
    EXPECT_FALSE(target.Unicode);

    TParaInfo para, paraSource;
    paraSource.LeftIndent = 7;
    paraSource.Options = rvpaoKeepWithNext | rvpaoNoWrap;
    paraSource.Border.Style = rvbDouble;
    paraSource.Tabs.Add().SetPosition(30);
    // Options are merged by flag as well: NoWrap is set in the source but not named in the mask,
    // so only KeepWithNext arrives.
    para.AssignSelectedProperties(paraSource, rvpiLeftIndent | rvpiKeepWithNext | rvpiBorder_Style | rvpiTabs);
    EXPECT_EQ(para.LeftIndent, 7);
    EXPECT_EQ(para.Options, rvpaoKeepWithNext);
    EXPECT_EQ(para.Border.Style, rvbDouble);
    EXPECT_EQ(para.Tabs.Count(), 1);

    TRVListInfo list;
    // Styles of different kinds cannot be assigned to each other; the mismatch raises an exception
    // instead of copying the fields they share.
    EXPECT_THROW(target.Assign(list), qv::Exception);
}

TEST(RVStyle, SimilarityScores)
{
    TFontInfo base, bold, link1, link2;
    bold.Style = qv::fsBold;
    link1.Jump = link2.Jump = true;
    // The cursor is the only difference between the links. Their expected score is 665300 + 10000
    // + 6499 + 40000 = 721799, with 12999 / 2 truncated; it exceeds that of two equal plain styles
    // because link properties add points of their own.
    link2.JumpCursor = 5;
    TFontInfo protectedStyle;
    protectedStyle.Protection = rvprModifyProtect;
    TFontInfo otherCharset;
    otherCharset.Charset = 238;
    TFontInfo big;
    big.Size = 15;
    // The rows hold references, so the styles must be declared before the table and outlive it.
    // The second row shows the cost of a bold mismatch: 665300 - 565300 = 100000. A size of 15
    // against 10 loses 10000 but earns back 6667 for being near.
    const struct {
        const TFontInfo& a;
        const TFontInfo& b;
        int score;
    } cases[] = {{base, base, 665300}, {base, bold, 565300}, {link1, link2, 665300 + 10000 + 12999 / 2 + 80000 / 2},
        {base, protectedStyle, 565300}, {base, otherCharset, 627800}, {base, big, 665300 - 10000 + 6667}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        EXPECT_EQ(c.a.SimilarityValue(c.b), c.score);
    }

    TRVTabInfos none, one;
    one.Add().SetPosition(10);
    EXPECT_EQ(none.SimilarityValue(none), 0);
    // A tab stop without a partner costs 400, while two empty lists neither gain nor lose.
    EXPECT_EQ(one.SimilarityValue(none), -400);
    TRVBorder plainBorder, single;
    // Without a border style no side is drawn, so the four sides are each hidden in both borders:
    // 4 * 20000 = 80000.
    EXPECT_EQ(plainBorder.SimilarityValue(plainBorder), 80000);
    single.Style = rvbSingle;
    single.VisibleBorders.Left = false;
    // three sides visible in one border only, one in neither
    EXPECT_EQ(plainBorder.SimilarityValue(single), -60000 + 20000);
    // (colour bonus 3000 + two widths 1000 each + same style 1000) x 3 sides, the hidden side, offsets
    EXPECT_EQ(single.SimilarityValue(single), 6000 * 3 + 20000 + 3 * 100);

    TParaInfo p1, p2;
    p2.Alignment = rvaCenter;
    // Taking the difference cancels the parts that are equal in both scores and leaves the weight
    // of the alignment alone.
    EXPECT_EQ(p1.SimilarityValue(p1) - p1.SimilarityValue(p2), 50000);
}

TEST(RVStyle, ParagraphStyleCSS)
{
    TParaInfo centered;
    centered.Alignment = rvaCenter;
    EXPECT_EQ(Css(centered, nullptr),
        " text-align: center;\r\n text-indent: 0px;\r\n padding: 0px 0px 0px 0px;\r\n margin: 0px 0px 0px 0px;\r\n");

    TParaInfo left;
    // The third argument drops "text-align: left", for output where left alignment is already the
    // default.
    EXPECT_EQ(Css(left, nullptr, true), " text-indent: 0px;\r\n padding: 0px 0px 0px 0px;\r\n margin: 0px 0px 0px 0px;\r\n");

    TParaInfo shaded;
    shaded.Background.Color = qv::clYellow;
    // The background reaches 5 pixels beyond the text, written as padding. The margins give that
    // space back so the text does not move: 0 - 5 = -5 on three sides and 20 - 5 = 15 on the left.
    shaded.Background.BorderOffsets.SetAll(5);
    shaded.LeftIndent = 20;
    EXPECT_EQ(Css(shaded, &left),
        " background: #ffff00;\r\n padding: 5px 5px 5px 5px;\r\n margin: -5px -5px -5px 15px;\r\n");

    // A percent line height as a number with two decimals, a negative one (which a damaged
    // document may hold) with its sign in front.
    const std::pair<int, const char*> heights[] = {{200, " line-height: 2.00;\r\n"},
        {105, " line-height: 1.05;\r\n"}, {-50, " line-height: -0.50;\r\n"}, {-105, " line-height: -1.05;\r\n"},
        {INT_MIN, " line-height: -21474836.48;\r\n"}};
    for (const auto& [spacing, css] : heights) {
        SCOPED_TRACE(spacing);
        TParaInfo spaced;
        // The spacing type keeps its default, which reads the value as a percentage. INT_MIN tests
        // the sign handling at the limit, since its absolute value does not fit into an int.
        spaced.LineSpacing = spacing;
        EXPECT_EQ(Css(spaced, &left), css);
    }
    TParaInfo doubleSpaced, between;
    doubleSpaced.LineSpacing = 200;
    // Space between lines has no value in line-height, so the 4 does not appear. "normal" is still
    // needed to cancel the 2.00 inherited from the base.
    between.LineSpacingType = rvlsSpaceBetween;
    between.LineSpacing = 4;
    EXPECT_EQ(Css(between, &doubleSpaced), " line-height: normal;\r\n");

    TParaInfo framed;
    framed.Border.Style = rvbDouble;
    framed.Border.Color = qv::clRed;
    framed.Border.BorderOffsets.SetAll(2);
    framed.Border.VisibleBorders.Top = false;
    framed.Options = rvpaoNoWrap | rvpaoKeepWithNext;
    framed.BiDiMode = rvbdLeftToRight;
    framed.SpaceBefore = 10;
    // Offsets of 2 are taken from the margins: 10 - 2 = 8 at the top and 0 - 2 = -2 elsewhere.
    // Because the last argument leaves out the left margin, the shorthand cannot be used and the
    // three other sides are written one by one.
    EXPECT_EQ(Css(framed, &left, false, true),
        " direction: ltr;\r\n white-space: nowrap;\r\n page-break-after: avoid;\r\n border-color: #ff0000;\r\n"
        " border-style: double;\r\n border-width: 3px;\r\n border-top: none;\r\n padding: 2px 2px 2px 2px;\r\n"
        " margin-top: 8px;\r\n margin-right: -2px;\r\n margin-bottom: -2px;\r\n");
    // The opposite direction: what the base sets and the style does not must be reset explicitly,
    // or the base rule would show through.
    EXPECT_EQ(Css(left, &framed), " direction: inherit;\r\n white-space: normal;\r\n page-break-after: auto;\r\n border: none;\r\n"
                                  " padding: 0px 0px 0px 0px;\r\n margin: 0px 0px 0px 0px;\r\n");
}

TEST(RVStyle, ParagraphComparisons)
{
    TParaInfo a, b;
    b.Options = rvpaoWidowOrphanControl;
    EXPECT_FALSE(a.IsEqualTo(b, false, false));
    // Widow and orphan control counts in IsEqualTo but not in IsEqualExcept, even with an empty
    // mask. ReadOnly below counts in both and has to be masked to be ignored.
    EXPECT_TRUE(a.IsEqualExcept(b, 0));
    b.Options = rvpaoReadOnly;
    EXPECT_FALSE(a.IsEqualExcept(b, 0));
    EXPECT_TRUE(a.IsEqualExcept(b, rvpiReadOnly));
    b.Options = 0;
    b.Border.BorderOffsets.Top = 3;
    // Each side of the border offsets has its own bit, so masking the left one does not excuse a
    // difference at the top.
    EXPECT_FALSE(a.IsEqualExcept(b, rvpiBorder_BO_Left));
    EXPECT_TRUE(a.IsEqualExcept(b, rvpiBorder_BO_Top));

    TRVStyle sheet;
    TParaInfo probe;
    probe.Alignment = rvaCenter;
    probe.LeftIndent = 40;
    EXPECT_EQ(sheet.ParaStyles().FindSuchStyle(0, probe, rvpiAlignment), 1);
    EXPECT_EQ(sheet.ParaStyles().FindSuchStyle(0, probe, rvpiAlignment | rvpiLeftIndent), -1);
    EXPECT_TRUE(probe.ExtraLineSpacing() == false);

    // The property set is split in two: the second part holds the bits from 24 upwards, shifted
    // down. Splitting the full set and joining it again must lose nothing.
    EXPECT_EQ(RVParaProperties2(rvpiTabs | rvpiNoWrap), TRVParaInfoProperties2((rvpiTabs | rvpiNoWrap) >> 24));
    EXPECT_EQ(RVParaPropertiesOf(RVParaProperties1(RVAllParaInfoProperties), RVParaProperties2(RVAllParaInfoProperties)),
        RVAllParaInfoProperties);
}

TEST(RVStyle, BordersAndTabStops)
{
    TRVBorder border;
    border.Width = 5;
    // Without a border style the width counts as 0, whatever Width holds.
    EXPECT_EQ(border.GetTotalWidth(), 0);
    // With Width 2 and InternalWidth 3: single 2, double 2 * 2 + 3 = 7, triple 3 * 2 + 2 * 3 = 12,
    // and the two thick styles 3 * 2 + 3 = 9.
    const std::pair<TRVBorderStyle, int> widths[] = {{rvbSingle, 2}, {rvbDouble, 7}, {rvbTriple, 12},
        {rvbThickInside, 9}, {rvbThickOutside, 9}};
    border.Width = 2;
    border.InternalWidth = 3;
    for (const auto& [style, width] : widths) {
        border.Style = style;
        EXPECT_EQ(border.GetTotalWidth(), width) << style;
    }

    TRVTabInfos tabs;
    for (int p : {120, 40, 80})
        tabs.Add().SetPosition(p);
    // The stops were added as 120, 40, 80. SetPosition moves each to its sorted place, which gives
    // 40, 80, 120.
    EXPECT_EQ(tabs[0].Position(), 40);
    EXPECT_EQ(tabs.Find(80), 1);
    EXPECT_EQ(tabs.Find(100), -1);
    EXPECT_EQ(TRVTabInfos().Find(0), -1);

    TRVTabInfos moving;
    moving.Add().SetPosition(40);
    moving.Add().SetPosition(150);
    // Moving 150 to 20 puts this stop in front of the one at 40. After SetPosition an index may
    // thus name another stop.
    moving[1].SetPosition(20);
    EXPECT_EQ(moving[0].Position(), 20);
    EXPECT_EQ(moving[1].Position(), 40);
    moving[0].Leader = "-";
    // The display name shows the leader repeated six times.
    EXPECT_EQ(moving[0].GetDisplayName(), "left at 20 (------)");
    // A new stop starts at 0: set to 0 it still moves before the others.
    moving.Add().SetPosition(0);
    EXPECT_EQ(moving[0].Position(), 0);
    EXPECT_EQ(moving.Find(0), 0);
    EXPECT_EQ(moving.Find(40), 2);

    TRVTabInfos own, other;
    own.Add().SetPosition(40);
    TRVTabInfo& right = own.Add();
    right.SetPosition(80);
    // The reference stays usable after SetPosition has sorted the list. The alignment makes this
    // stop differ from the left-aligned one at 80 in the other list, so the intersection keeps
    // only 40.
    right.Align = rvtaRight;
    other.Add().SetPosition(40);
    other.Add().SetPosition(80);
    own.IntersectWith(other);
    ASSERT_EQ(own.Count(), 1);
    EXPECT_EQ(own[0].Position(), 40);
    // The source holds 40, 80 and 120. The stop at 40 is already present and is not added twice,
    // which leaves three.
    own.AddFrom(tabs);
    EXPECT_EQ(own.Count(), 3);
    TRVIntegerList drop;
    drop.Add(80);
    // A position with no stop is ignored, so only 80 goes and 40 and 120 remain.
    drop.Add(999);
    own.DeleteList(drop);
    EXPECT_EQ(own.Count(), 2);

    // A stop at 0 added to stops beyond it goes first, where Find looks for it.
    TRVTabInfos atZero;
    atZero.Add().SetPosition(0);
    own.AddFrom(atZero);
    ASSERT_EQ(own.Count(), 3);
    EXPECT_EQ(own[0].Position(), 0);
    EXPECT_EQ(own.Find(0), 0);
    EXPECT_EQ(own.Find(120), 2);
}

TEST(RVStyle, LineSelectionCursorHasItsPicture)
{
    TRVStyle sheet;
    EXPECT_EQ(sheet.LineSelectCursor, crRVFlipArrow);
    EXPECT_EQ(qv::CursorResourceName(crRVFlipArrow), "RV_FLIPARROW_CURSOR");
    // Registers the compiled Qt resource explicitly, as needed when it sits in a static library.
    // It has to happen before the cursor is requested, or its picture may not be found.
    Q_INIT_RESOURCE(richtext_cursors);
    // An arrow pointing up and to the right: the hot spot is its tip, near the top and right of
    // the middle.
    const QCursor cursor = qv::ScreenCursor(crRVFlipArrow);
    ASSERT_FALSE(cursor.pixmap().isNull());
    EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));
    EXPECT_LT(cursor.hotSpot().y(), 4);
    EXPECT_GT(cursor.hotSpot().x(), 16);
}

TEST(RVStyle, MergeEqualCollectionsAddsNothing)
{
    TRVStyle target, source;
    TRVIntegerList mapping;
    target.TextStyles().MergeWith(source.TextStyles(), rvs_merge_SmartMerge, mapping, nullptr);
    // Entry i of the mapping is the target index for source style i. The two jump styles look the
    // same, yet 5 maps to 5 and not to 4.
    EXPECT_EQ(mapping.Values(), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(target.TextStyles().Count(), 6);
}

TEST(RVStyle, MergeMapsEqualStylesAndAppendsTheRest)
{
    TRVStyle target, source;
    TFontInfos& incoming = source.TextStyles();
    // This leaves incoming 5, "Jump 2", with existing 4, "Jump 1", as its only equal. The names
    // differ but do not prevent the match, hence the second 4 in the mapping.
    target.TextStyles()[5].Size = 11;
    incoming[2].Assign(target.TextStyles()[5]); // incoming 2 equals existing 5 only
    TFontInfo& fresh = incoming.Add();          // incoming 6 equals nothing
    fresh.Size = 30;
    fresh.NextStyleNo = 6;
    // Both references count in the source's numbering and must be translated on the way: base 2
    // becomes 5 through the mapping, and next style 6, the style itself, becomes the index of the
    // copy, also 6.
    fresh.SetBaseStyleNo(2);
    int added = 0;
    TRVIntegerList mapping;
    // The callback runs for appended styles and not for matched ones, so it is expected exactly
    // once.
    target.TextStyles().MergeWith(incoming, rvs_merge_SmartMerge, mapping, nullptr,
        [&](TCustomRVInfo&) { ++added; });
    EXPECT_EQ(mapping.Values(), (std::vector<std::int32_t>{0, 1, 5, 3, 4, 4, 6}));
    EXPECT_EQ(added, 1);
    const TFontInfo& copy = target.TextStyles()[6];
    EXPECT_EQ(copy.Size, 30);
    EXPECT_FALSE(copy.Standard());
    EXPECT_EQ(copy.NextStyleNo, 6);
    EXPECT_EQ(copy.BaseStyleNo(), 5);
}

TEST(RVStyle, MergeNeverChangesExistingStyles)
{
    TRVStyle target, source;
    // Existing style 1 refers to a next style beyond what the merge has mapped when style 1 is
    // compared; the comparison must leave it as it is.
    target.TextStyles()[1].NextStyleNo = 5;
    source.TextStyles()[1].NextStyleNo = 5;
    TRVIntegerList mapping;
    target.TextStyles().MergeWith(source.TextStyles(), rvs_merge_SmartMerge, mapping, nullptr);
    EXPECT_EQ(target.TextStyles()[1].NextStyleNo, 5);
    EXPECT_EQ(mapping[1], 1);

    TRVStyle paraTarget, paraSource;
    paraTarget.ParaStyles()[0].NextParaNo = 1;
    paraSource.ParaStyles()[0].NextParaNo = 1;
    paraSource.ParaStyles()[1].DefStyleNo = 4;
    paraSource.ParaStyles()[1].LeftIndent = 9;
    // Stands for the result of an earlier merge of text styles. Paragraph styles refer to text
    // styles, so that merge has to come first: here default style 4 becomes 2 in the appended
    // paragraph style.
    TRVIntegerList textMapping = TRVIntegerList::CreateFilled(6, 0);
    textMapping.Put(4, 2);
    paraTarget.ParaStyles().MergeWith(paraSource.ParaStyles(), rvs_merge_SmartMerge, mapping, &textMapping);
    EXPECT_EQ(paraTarget.ParaStyles()[0].NextParaNo, 1);
    // The mapping still held six text entries from the merge above; it is replaced, not extended.
    EXPECT_EQ(mapping.Values(), (std::vector<std::int32_t>{0, 2}));
    EXPECT_EQ(paraTarget.ParaStyles()[2].DefStyleNo, 2);
}

TEST(RVStyle, MergeByMappingAndAppending)
{
    TRVStyle target, source;
    TFontInfo& link = source.TextStyles()[0];
    link.Jump = true; // a hyperlink maps to a hyperlink even when a plain style scores higher
    TRVIntegerList mapping;
    target.TextStyles().MergeWith(source.TextStyles(), rvs_merge_Map, mapping, nullptr);
    EXPECT_EQ(mapping[0], 4);
    EXPECT_EQ(mapping[1], 1);
    // Mapping picks the most similar existing style and adds none, even where nothing is equal.
    EXPECT_EQ(target.TextStyles().Count(), 6);

    TRVStyle empty;
    // With nothing to choose from, each source style maps to -1, so callers must be ready for that
    // value.
    empty.TextStyles().Clear();
    empty.TextStyles().MergeWith(source.TextStyles(), rvs_merge_Map, mapping, nullptr);
    EXPECT_EQ(mapping.Values(), (std::vector<std::int32_t>(6, -1)));

    source.TextStyles()[3].NextStyleNo = 1;
    target.TextStyles().MergeWith(source.TextStyles(), rvs_merge_Append, mapping, nullptr);
    EXPECT_EQ(mapping.Values(), (std::vector<std::int32_t>{6, 7, 8, 9, 10, 11}));
    // Appending shifts references by the six styles already there: source 3 becomes 9 and its next
    // style 1 becomes 7. A base of -1 means no base and is not shifted.
    EXPECT_EQ(target.TextStyles()[9].NextStyleNo, 7);
    EXPECT_EQ(target.TextStyles()[9].BaseStyleNo(), -1);
    EXPECT_FALSE(target.TextStyles()[11].Standard());

    // Appending a collection to itself copies each style once.
    TRVStyle self;
    self.TextStyles().MergeWith(self.TextStyles(), rvs_merge_Append, mapping, nullptr);
    // Source and target grow together here, so the loop must stop at the count from before the
    // first copy: 6 + 6 = 12.
    EXPECT_EQ(self.TextStyles().Count(), 12);
    EXPECT_EQ(mapping.Count(), 6);
}

TEST(RVStyle, MergeKeepsNumberedListsApart)
{
    TRVStyle target, source;
    auto numbered = [](TRVListInfo& list) {
        list.Levels.Add().ListType = rvlstDecimal;
        list.SetLstID(77);
    };
    numbered(target.ListStyles().Add());
    numbered(source.ListStyles().Add());
    numbered(source.ListStyles().Add());
    TRVIntegerList mapping;
    // The three lists are alike, but an existing list is matched only once. The second incoming
    // list gets its own entry; mapping both to 0 would join two separate numberings into one.
    target.ListStyles().MergeWith(source.ListStyles(), rvs_merge_SmartMerge, mapping, nullptr);
    EXPECT_EQ(mapping.Values(), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(target.ListStyles()[1].LstIDValue(), 77);
}

TEST(RVStyle, GetNextTab)
{
    TRVStyle sheet;
    // The first two numbers are the screen resolution, the next two that of the device, and the
    // last an offset for the left edge. Below, 48 * 600 / 96 = 300 shows the scaling and 100 + 48
    // = 148 the offset.
    const TRVScreenAndDevice same{96, 96, 96, 96, 0};
    // A stop must lie strictly beyond x: 47 goes to 48, but 48 goes to 96. A left indent still
    // ahead acts as a stop, so 20 goes to 100. Past the last own stop the default grid counts from
    // 0, so 160 goes to 4 * 48 = 192. A default width of 0 still advances by 1 pixel.
    const struct {
        int x;
        int leftIndent;
        int tabAt; // 0: no tab stop
        int defTabWidth;
        TRVScreenAndDevice sad;
        int expected;
    } cases[] = {
        {0, 0, 0, 48, same, 48},
        {47, 0, 0, 48, same, 48},
        {48, 0, 0, 48, same, 96},
        {20, 100, 150, 48, same, 100},
        {120, 100, 150, 48, same, 150},
        {160, 100, 150, 48, same, 192},
        {0, 0, 0, 0, same, 1},
        {10, 0, 0, 48, TRVScreenAndDevice{96, 96, 600, 600, 0}, 300},
        {110, 0, 0, 48, TRVScreenAndDevice{96, 96, 96, 96, 100}, 148},
        // A device so coarse that the default width converts to 0 pixels: 1 pixel is used.
        {7, 0, 0, 1, TRVScreenAndDevice{96, 96, 40, 40, 0}, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "x=" << c.x << " tab=" << c.tabAt << " def=" << c.defTabWidth);
        TParaInfo& para = sheet.ParaStyles()[0];
        // Each row reuses paragraph style 0, so stops from the row before have to go first.
        para.Tabs.Clear();
        if (c.tabAt) {
            TRVTabInfo& tab = para.Tabs.Add();
            tab.SetPosition(c.tabAt);
            tab.Align = rvtaCenter;
            tab.Leader = ".";
        }
        sheet.DefTabWidth = c.defTabWidth;
        int position = 0;
        // The leader and alignment start with values no row expects, so a call that leaves them
        // unwritten is caught.
        std::string leader = "x";
        TRVTabAlign align = rvtaRight;
        sheet.GetNextTab(0, c.x, c.sad, position, leader, align, rvbdUnspecified, c.leftIndent, 0);
        EXPECT_EQ(position, c.expected);
        // Leader and alignment belong to real tab stops. The left indent and the default grid give
        // an empty leader and left alignment.
        const bool atTab = c.tabAt && position == c.tabAt;
        EXPECT_EQ(leader, atTab ? "." : "");
        EXPECT_EQ(align, atTab ? rvtaCenter : rvtaLeft);
    }

    // Right to left: positions are measured from the right indent and converted back.
    sheet.DefTabWidth = 48;
    sheet.ParaStyles()[0].Tabs.Clear();
    int position = 0;
    std::string leader;
    TRVTabAlign align;
    sheet.GetNextTab(0, 10, same, position, leader, align, rvbdRightToLeft, 20, 30);
    EXPECT_EQ(position, 20); // X = 10 + 30 - 20 = 20 < limit 30: 30 - 30 + 20
}

TEST(RVStyle, ListStyles)
{
    TRVListLevel level;
    EXPECT_EQ(level.ListType, rvlstBullet);
    EXPECT_EQ(level.FormatString, "\xB7");
    EXPECT_EQ(level.FirstIndent, 10);
    EXPECT_EQ(level.StartFrom, 1);
    EXPECT_EQ(level.Options, rvloContinuous | rvloLevelReset);
    // Checked before Font() is called, while the level holds no font of its own. Font() still
    // returns one, which counts as the default marker font.
    EXPECT_EQ(level.FontOrNull(), nullptr);
    EXPECT_TRUE(IsDefaultMarkerFont(level.Font()));
    EXPECT_EQ(level.GetDisplayName(), "bullet 0/0/10");
    // Both codes are absent as long as the format strings have their defaults.
    EXPECT_FALSE(level.FormatStringCode());
    EXPECT_FALSE(level.FormatStringWCode());
    TRVListLevel coded;
    // The code is hexadecimal with two digits per character: 25, 31, 2E give "%1.". The wide form
    // uses four digits per UTF-16 unit, so "2022" is a single character.
    coded.ReadFormatStringCode("25312E");
    coded.ReadFormatStringWCode("2022");
    EXPECT_EQ(coded.FormatString, "%1.");
    EXPECT_EQ(coded.FormatStringW, std::u16string(1, char16_t(0x2022)));
    EXPECT_EQ(coded.FormatStringCode(), "25312E");
    EXPECT_EQ(coded.FormatStringWCode(), "2022");

    TRVListLevelCollection levels;
    levels.Add();
    TRVListLevel& inner = levels.Add();
    inner.ListType = rvlstUpperRoman;
    inner.LeftIndent = 24;
    // The inner level has its text at 24, which leaves room for the marker outside it; the outer
    // level with left indent 0 keeps the marker inside.
    const struct {
        int index;
        bool useCSS;
        const char* html;
    } tags[] = {{0, false, "<ul>"}, {1, false, "<ol type=\"I\">"},
        {1, true, "<ol type=\"I\" style=\"text-indent: 10px; margin-left: 24px; list-style-position: outside;\">"},
        {0, true, "<ul style=\"text-indent: 0px; margin-left: 0px; list-style-position: inside;\">"}};
    for (const auto& t : tags) {
        TRVMemoryStream stream;
        levels.HTMLOpenTag(t.index, stream, t.useCSS);
        EXPECT_EQ(stream.Bytes(), t.html);
    }
    TRVMemoryStream close;
    // Tags are closed from the inside out to match the nesting.
    levels[1].HTMLCloseTag(close);
    levels[0].HTMLCloseTag(close);
    EXPECT_EQ(close.Bytes(), "</ol></ul>");
    // A hanging indent: padding moves the text to 24 and the negative text-indent pulls the first
    // line back to 0 for the marker.
    EXPECT_EQ(levels[1].GetIndentCSS(), "text-indent: -24px; padding-left: 24px; margin-left: 0px;");

    RVSeedRandom(5);
    TRVStyle sheet;
    TRVListInfo& first = sheet.ListStyles().Add();
    first.Levels.Assign(levels);
    // LstIDValue only reads and gives 0 while no identifier exists. GetLstID draws one on first
    // use and keeps it, so this check must come first.
    EXPECT_EQ(first.LstIDValue(), 0);
    const std::int32_t id = first.GetLstID();
    EXPECT_GT(id, 0);
    EXPECT_EQ(first.GetLstID(), id);
    TRVListInfo copy;
    copy.Levels.Assign(levels);
    // The levels are equal, but only one list has an identifier. The third argument leaves
    // identifiers out of the comparison.
    EXPECT_FALSE(copy.IsEqualTo(first, false, false));
    EXPECT_TRUE(copy.IsEqualTo(first, false, true));
    EXPECT_EQ(sheet.ListStyles().FindSuchStyle(copy, false), 0);
    TRVListInfo other;
    other.Levels.Add().ListType = rvlstDecimal;
    EXPECT_EQ(sheet.ListStyles().FindSuchStyle(other, false), -1);
    // With true, a list that is not found is appended and its new index returned; such an entry is
    // not standard.
    EXPECT_EQ(sheet.ListStyles().FindSuchStyle(other, true), 1);
    EXPECT_FALSE(sheet.ListStyles()[1].Standard());
    EXPECT_EQ(sheet.ListStyles().FindStyleWithLevels(levels, "x", false), 0);

    TRVListInfo none;
    // An empty list has no level that breaks the rule, so it counts as all numbered and at the
    // same time as having no numbering.
    EXPECT_TRUE(none.AllNumbered());
    EXPECT_FALSE(none.HasNumbering());
    EXPECT_TRUE(first.HasTextNumbering());
    EXPECT_FALSE(first.AllNumbered());

    // Seeded identifiers repeat.
    RVSeedRandom(42);
    TRVListInfo a;
    const std::int32_t seeded = a.GetLstID();
    RVSeedRandom(42);
    TRVListInfo b;
    EXPECT_EQ(b.GetLstID(), seeded);
}

TEST(RVStyle, StyleTemplateNamesAndDefault)
{
    TRVStyle sheet;
    TRVStyleTemplateCollection& templates = sheet.StyleTemplates();
    templates.Add();
    templates.Add();
    templates.Add();
    EXPECT_EQ(templates[0].Name(), "Style 1");
    EXPECT_EQ(templates[2].Name(), "Style 3");
    templates.Delete(0);
    templates.Delete(0);
    templates.Add();
    // The number follows the highest one in use, not the count: with "Style 3" left over, the next
    // is 4. A number taken from the count could repeat an existing name. After Clear it starts at
    // 1 again.
    EXPECT_EQ(templates[1].Name(), "Style 4");
    templates.Clear();
    templates.Add();
    EXPECT_EQ(templates[0].Name(), "Style 1");

    TRVStyleTemplate& second = templates.Add();
    second.SetName("Normal");
    EXPECT_EQ(templates.NormalStyleTemplate(), &second);
    second.SetName("Plain");
    EXPECT_EQ(templates.NormalStyleTemplate(), nullptr);
    templates[0].SetName("Normal");
    second.SetName("Normal");
    // Two templates now carry the name; the one that received it last is used.
    EXPECT_EQ(templates.NormalStyleTemplate(), &second);

    // The styles inside a template are only carriers of properties. They have no name, standard
    // flag or base style to set, so these setters throw.
    EXPECT_THROW(second.TextStyle.SetStyleName("x"), EZozaRizaError);
    EXPECT_THROW(second.ParaStyle.SetStandard(false), EZozaRizaError);
    EXPECT_THROW(second.ListStyle.SetBaseStyleNo(1), EZozaRizaError);
}

TEST(RVStyle, StyleTemplateIdentifiersStartAtOne)
{
    TRVStyle sheet;
    // The first template uses up 0, 0, 7 and the second 7, 9. There is no spare value: a further
    // draw would call front() on an empty vector.
    std::vector<std::int32_t> draws{0, 0, 7, 7, 9};
    RVSetRandomSource([&](std::int32_t) {
        const std::int32_t value = draws.front();
        draws.erase(draws.begin());
        return value;
    });
    TRVStyleTemplate& a = sheet.StyleTemplates().Add();
    TRVStyleTemplate& b = sheet.StyleTemplates().Add();
    EXPECT_EQ(a.GetId(), 7); // drawn 0s are never handed out
    EXPECT_EQ(b.GetId(), 9); // 7 is taken
    // The installed function refers to a local vector, so it has to be removed before the case
    // ends. Later draws would otherwise use destroyed memory.
    RVSetRandomSource(nullptr);
    EXPECT_EQ(sheet.StyleTemplates().FindById(9), 1);
    EXPECT_EQ(sheet.StyleTemplates().FindById(8), -1);
}

TEST(RVStyle, StyleTemplateParents)
{
    TRVStyle sheet;
    TRVStyleTemplateCollection& templates = sheet.StyleTemplates();
    TRVStyleTemplate& a = templates.Add();
    TRVStyleTemplate& b = templates.Add();
    a.SetParentId(b.GetId());
    EXPECT_EQ(a.Parent(), &b);
    // b is already the parent of a, so this would close a circle. The call throws and leaves b
    // without a parent.
    EXPECT_THROW(b.SetParentId(a.GetId()), EZozaRizaError);
    EXPECT_EQ(b.ParentId(), -1);
    EXPECT_EQ(b.Parent(), nullptr);
    EXPECT_THROW(a.SetParentId(a.GetId()), EZozaRizaError);
    EXPECT_EQ(b.Children().size(), 0u);

    TRVStyleTemplate& parent = templates.Add();
    for (int i = 0; i < 3; ++i)
        templates.Add().SetParentId(parent.GetId());
    EXPECT_EQ(parent.Children().size(), 3u);
    // Removes the parent itself, after which its reference is dangling. The children move down to
    // start at index 2 and must no longer point to it.
    templates.Delete(2);
    for (int i = 2; i < templates.Count(); ++i) {
        EXPECT_EQ(templates[i].Parent(), nullptr);
        EXPECT_EQ(templates[i].ParentId(), -1);
    }

    // While loading, only identifiers are stored; Loaded links them.
    TRVStyle loading;
    loading.BeginLoading();
    TRVStyleTemplate& child = loading.StyleTemplates().Add();
    TRVStyleTemplate& mother = loading.StyleTemplates().Add();
    // While loading, no automatic name is given.
    EXPECT_EQ(child.Name(), "");
    mother.SetIdDirect(50);
    child.SetParentId(50);
    EXPECT_EQ(child.Parent(), nullptr);
    loading.Loaded();
    EXPECT_EQ(child.Parent(), &mother);

    // A cycle in stored identifiers does not hang the application of a template.
    mother.SetIdDirect(60);
    child.SetIdDirect(61);
    mother.ValidTextProperties = rvfiBold;
    mother.TextStyle.Style = qv::fsBold;
    // Loading mode is entered again because a direct SetParentId would reject the cycle, as shown
    // above.
    loading.BeginLoading();
    mother.SetParentId(61);
    child.SetParentId(60);
    loading.Loaded();
    TFontInfo target;
    // The child defines no property of its own, so bold must come from its parent. The walk then
    // leads back to the child and has to stop there.
    child.ApplyToTextStyle(target, nullptr, true);
    EXPECT_EQ(target.Style, qv::fsBold);
}

TEST(RVStyle, ApplyingStyleTemplates)
{
    TRVStyle sheet;
    sheet.TextStyles()[0].Size = 14;
    TRVStyleTemplateCollection& templates = sheet.StyleTemplates();
    TRVStyleTemplate& boldOnly = templates.Add();
    boldOnly.ValidTextProperties = rvfiBold;
    boldOnly.TextStyle.Style = qv::fsBold;

    TFontInfo style;
    style.Size = 30;
    style.Color = qv::clRed;
    // Marks bold as changed although the style is not bold: switching a property off also counts
    // as a change to keep.
    style.ModifiedProperties = rvfiBold | rvfiColor;
    boldOnly.ApplyToTextStyle(style, nullptr, false);
    EXPECT_EQ(style.Style, 0);          // modified by the user: kept
    EXPECT_EQ(style.Color, qv::clRed);  // modified by the user: kept
    EXPECT_EQ(style.Size, 14);          // from text style 0
    EXPECT_EQ(style.StyleTemplateId(), -1);

    // With true, the template overrides user changes, but only in the properties it defines. Bold
    // is taken over and loses its mark; colour is not defined by the template, so both value and
    // mark stay.
    boldOnly.ApplyToTextStyle(style, nullptr, true);
    EXPECT_EQ(style.Style, qv::fsBold);
    EXPECT_EQ(style.ModifiedProperties, rvfiColor);
    EXPECT_EQ(style.StyleTemplateId(), boldOnly.GetId());

    // The chain: the template's own values win over its parent's; the rest comes from "Normal".
    TRVStyleTemplate& normal = templates.Add();
    normal.SetName("Normal");
    normal.ValidTextProperties = rvfiSize | rvfiFontName;
    normal.TextStyle.Size = 9;
    normal.TextStyle.FontName = "Tahoma";
    TRVStyleTemplate& parent = templates.Add();
    // Bold is declared valid here but is off in the style. A bold result below therefore proves
    // that the child's value wins over the parent's.
    parent.ValidTextProperties = rvfiItalic | rvfiBold;
    parent.TextStyle.Style = qv::fsItalic;
    boldOnly.SetParentId(parent.GetId());
    TFontInfo fresh;
    boldOnly.ApplyToTextStyle(fresh, nullptr, true);
    EXPECT_EQ(fresh.Style, qv::fsBold | qv::fsItalic);
    EXPECT_EQ(fresh.Size, 9);
    EXPECT_EQ(fresh.FontName, "Tahoma");

    // Paragraph templates.
    TRVStyleTemplate& indent = templates.Add();
    indent.ValidParaProperties = rvpiLeftIndent | rvpiKeepWithNext;
    indent.ParaStyle.LeftIndent = 30;
    indent.ParaStyle.Options = rvpaoKeepWithNext;
    TParaInfo para;
    para.Alignment = rvaRight;
    para.ModifiedProperties = rvpiLeftIndent;
    // The indent is marked as changed and stays 0, while KeepWithNext is unmarked and is taken
    // from the template.
    indent.ApplyToParaStyle(para, false);
    EXPECT_EQ(para.LeftIndent, 0);
    EXPECT_EQ(para.Options, rvpaoKeepWithNext);
    // The rest comes from "Normal", which defines no paragraph property: nothing else changes.
    EXPECT_EQ(para.Alignment, rvaRight);
    indent.ApplyToParaStyle(para, true);
    EXPECT_EQ(para.LeftIndent, 30);
    EXPECT_EQ(para.ModifiedProperties, 0u);

    TRVStyle copySheet;
    copySheet.StyleTemplates().AssignStyleTemplates(templates, true);
    ASSERT_EQ(copySheet.StyleTemplates().Count(), templates.Count());
    EXPECT_EQ(copySheet.StyleTemplates()[0].GetId(), boldOnly.GetId());
    // Identifiers are kept with true, and parent links lead to the copies in the new sheet, not
    // back to the source.
    EXPECT_EQ(copySheet.StyleTemplates()[0].Parent(), &copySheet.StyleTemplates()[2]);
    EXPECT_EQ(copySheet.StyleTemplates().NormalStyleTemplate(), &copySheet.StyleTemplates()[1]);
    TRVStyle freshIds;
    freshIds.StyleTemplates().Assign(templates);
    // After a plain Assign the parent is checked by position, without relying on the identifiers.
    EXPECT_EQ(freshIds.StyleTemplates()[0].Parent(), &freshIds.StyleTemplates()[2]);
}
