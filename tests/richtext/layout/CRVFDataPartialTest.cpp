// Partial reformatting: the pieces made again after an edit, what moves after them, the repainted
// band, and a seeded run of random edits that must each give exactly a full format's layout.
#include "RVLayoutTestSupport.h"
#include "richtext/core/RVTestSupport.h"
#include "richtext/core/RVUni.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// A document of 10-pixel characters in 13-pixel lines, so positions can be worked out by hand.
// With margins of 5, a client 110 wide leaves 100 pixels, or ten characters, to a line.
struct Layout {
    Layout()
        : style(MakeLayoutStyleSheet())
        , metrics(10)
        , canvas(metrics, 800, 600)
        , doc(style.get(), &canvas)
    {
    }
    // Members are built in this order and destroyed in reverse: the canvas is constructed from the
    // metrics, and the document is given raw pointers to the style and the canvas, so it has to
    // come last.
    std::unique_ptr<TRVStyle> style;
    qv::FixedFontMetrics metrics;
    qv::RecordingCanvas canvas;
    TestFormattedDoc doc;
};

// Starts at the item's first piece and walks on while the next piece belongs to the same item,
// which relies on the pieces of an item being adjacent. The document must be formatted already. An
// item on one line gives its first piece back.
int LastPieceOf(TCustomRVFormattedData& doc, int itemNo)
{
    int piece = doc.ItemToFirstDrawItem(itemNo);
    while (piece + 1 < doc.DrawItems.Count() && doc.DrawItems.ItemNoOf(piece + 1) == itemNo)
        ++piece;
    return piece;
}

// One top per piece, in piece order, so that comparing two results shows both moved pieces and a
// changed number of pieces.
std::vector<int> Tops(TCustomRVFormattedData& doc)
{
    std::vector<int> tops;
    for (int i = 0; i < doc.DrawItems.Count(); ++i)
        tops.push_back(doc.DrawItems.GetItem(i)->Top);
    return tops;
}

} // namespace

// "abcx def" is 80 pixels wide and still fits the 100 available, so the paragraph keeps its single
// line and nothing below it has to move.
TEST(CRVFDataPartialTest, TypingWithinALineRepaintsOnlyItsBand)
{
    Layout layout;
    for (const char* text : {"first", "abc def", "third", "fourth"})
        layout.doc.AddTextA(text, 0, 0);
    layout.doc.ClientWidth = 110;
    layout.doc.FormatAll();
    const std::vector<int> before = Tops(layout.doc);
    const int height = layout.doc.DocumentHeight;
    layout.doc.SetItemTextRaw(1, "abcx def");
    // Rectangles left by the full format are dropped, so that the count below covers the partial
    // reformat alone.
    layout.doc.Invalidated.clear();
    // The first two arguments are piece numbers, not item numbers, and the last is the change in
    // item count. Here each item has one piece, so piece 1 is also item 1.
    layout.doc.ReformatChangedParas(1, 1, true, 0);
    EXPECT_EQ(Tops(layout.doc), before);
    EXPECT_EQ(layout.doc.DocumentHeight, height);
    // A single rectangle means that the paragraphs below were not repainted. The edited line lies
    // under one 13-pixel line and the top margin of 5, so it spans 18 to 31, and the band 8 to 41.
    ASSERT_EQ(layout.doc.Invalidated.size(), 1u);
    // From 10 pixels above the paragraph to 10 below it.
    EXPECT_EQ(layout.doc.Invalidated[0], (qv::TRect{0, 8, 110, 41}));
    EXPECT_EQ(layout.doc.Updates, 1);
    EXPECT_EQ(layout.doc.Formatted.back(), std::make_tuple(1, 1, true));
    EXPECT_EQ(layout.doc.DrawItems.GetItem(1)->Length, 8);
}

// "abc defghijk" needs 120 pixels where 100 are available, so it breaks after "abc " and the
// paragraph grows from one piece to two.
TEST(CRVFDataPartialTest, AWrapThatAddsALineMovesWhatFollows)
{
    Layout layout;
    layout.doc.AddTextA("first", 0, 0);
    layout.doc.AddTextA("abc def", 0, 0);
    layout.doc.AddTextA("third", 0, 0);
    layout.doc.AddTextA("fourth", 0, 0);
    layout.doc.ClientWidth = 110;
    layout.doc.ClientHeight = 60;
    layout.doc.FormatAll();
    const std::vector<int> before = Tops(layout.doc);
    const int height = layout.doc.DocumentHeight;
    layout.doc.SetItemTextRaw(1, "abc defghijk");
    layout.doc.Invalidated.clear();
    layout.doc.ReformatChangedParas(1, 1, false, 0);
    const std::vector<int> after = Tops(layout.doc);
    ASSERT_EQ(after.size(), before.size() + 1);
    // Piece 2 is now the second half of the edited item, so the old pieces 2 and 3 are found at 3
    // and 4, one line of 13 pixels lower.
    EXPECT_EQ(after[3], before[2] + 13);
    EXPECT_EQ(after[4], before[3] + 13);
    EXPECT_EQ(layout.doc.DocumentHeight, height + 13);
    // Since everything below the edit moved, the repaint runs down to the bottom of the client at
    // 60 and stops there, although the document is now 75 high.
    EXPECT_EQ(layout.doc.Invalidated.back().Bottom, 60);
    // The map from items to pieces has to shift too: item 3 began at piece 3 before the wrap.
    EXPECT_EQ(layout.doc.ItemToFirstDrawItem(3), 4);
}

TEST(CRVFDataPartialTest, DeletingAParagraphRenumbersTheItemsAfterIt)
{
    Layout layout;
    for (const char* text : {"one", "two two", "three", "four"})
        layout.doc.AddTextA(text, 0, 0);
    layout.doc.ClientWidth = 110;
    layout.doc.FormatAll();
    // The range is taken before the deletion, while the pieces still match the items. It includes
    // a neighbour on each side of the deleted paragraph, and the -1 passed below tells how far
    // later item numbers drop.
    const int first = layout.doc.ItemToFirstDrawItem(0);
    const int last = LastPieceOf(layout.doc, 2);
    layout.doc.DeleteItems(1, 1);
    layout.doc.ReformatChangedParas(first, last, false, -1);
    // Each string gives the item, the offset and length of its text, the position and the size.
    // "three" has moved up into the line at 18 and carries item number 1 instead of 2.
    EXPECT_EQ(Pieces(layout.doc), (std::vector<std::string>{"|0 1+3 5,5 30x13", "|1 1+5 5,18 50x13",
                                      "|2 1+4 5,31 40x13"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(layout.doc.ItemToFirstDrawItem(i), i);
    // Three lines of 13 and two margins of 5.
    EXPECT_EQ(layout.doc.DocumentHeight, 49);
}

// Ten lines make a document 140 high, scrolled to its end at 100. Deleting seven leaves a height
// of 49, so the old offset lies beyond the document and the view has to move. A band around the
// edit would not be enough then, because the whole picture shifts.
TEST(CRVFDataPartialTest, AReformatThatMovesTheViewRepaintsTheWholeClient)
{
    Layout layout;
    for (int i = 0; i < 10; ++i)
        layout.doc.AddTextA("line", 0, 0);
    layout.doc.ClientWidth = 110;
    layout.doc.ClientHeight = 40;
    layout.doc.FormatAll();
    layout.doc.VOffs = layout.doc.DocumentHeight - 40;
    const int first = layout.doc.ItemToFirstDrawItem(2);
    const int last = LastPieceOf(layout.doc, 9);
    layout.doc.DeleteItems(3, 7);
    layout.doc.Invalidated.clear();
    layout.doc.ReformatChangedParas(first, last, false, -7);
    EXPECT_LT(layout.doc.VOffs, layout.doc.DocumentHeight);
    EXPECT_EQ(layout.doc.Invalidated.back(), (qv::TRect{0, 0, 110, 40}));
}

TEST(CRVFDataPartialTest, AHorizontalLineMarkedAsALineBreakKeepsItsSpacing)
{
    // RVF may mark a horizontal line as a line break; it still takes a line of its own with the
    // spacing around a paragraph, after a partial reformat as after a full format.
    Layout layout;
    // Non-zero spacing is needed for the test to tell anything: with zeros, a line that lost its
    // paragraph spacing would have the same top.
    layout.style->ParaStyles()[0].SpaceBefore = 10;
    layout.style->ParaStyles()[0].SpaceAfter = 5;
    layout.doc.AddTextA("one", 0, 0);
    layout.doc.AddTextA("two", 0, 0);
    auto line = std::make_unique<TRVBreakItemInfo>(&layout.doc, 1, rvbrsLine, qv::clNone);
    line->ParaNo = 0;
    layout.doc.AddItem("", std::move(line));
    layout.doc.GetItem(2)->SetBR(true);
    layout.doc.ClientWidth = 110;
    layout.doc.FormatAll();
    const std::vector<int> before = Tops(layout.doc);
    const int height = layout.doc.DocumentHeight;
    // "twox" still fits on its line, so the reformat may change no top and no height. The range
    // passed covers only this text, with the break item just after it.
    layout.doc.SetItemTextRaw(1, "twox");
    const int piece = layout.doc.ItemToFirstDrawItem(1);
    layout.doc.ReformatChangedParas(piece, piece, false, 0);
    EXPECT_EQ(Tops(layout.doc), before);
    EXPECT_EQ(layout.doc.DocumentHeight, height);
}

// The document has one piece, so a last piece of 5 is past the end and a first piece of -1 is
// before the start. The count checked at the end shows that the refused calls left the layout in
// place.
TEST(CRVFDataPartialTest, ABadRangeIsRefused)
{
    Layout layout;
    layout.doc.AddTextA("text", 0, 0);
    layout.doc.FormatAll();
    EXPECT_THROW(layout.doc.ReformatChangedParas(0, 5, false, 0), EZozaRizaError);
    EXPECT_THROW(layout.doc.ReformatChangedParas(-1, 0, false, 0), EZozaRizaError);
    EXPECT_EQ(layout.doc.DrawItems.Count(), 1);
}

// --- random edits against a full format ------------------------------------------------------------

namespace {

// Styles that exercise every rule of line filling and finishing.
std::unique_ptr<TRVStyle> PropertyStyleSheet()
{
    // The random document draws numbers below 8 for paragraph styles and picks text styles up to
    // 7, so both lists need eight entries. Styles 3 and 6 are the Unicode ones and must stay in
    // step with the table in TextStyle.
    auto style = MakeLayoutStyleSheet(8, 8);
    TFontInfos& text = style->TextStyles();
    text[1].Size = 14;
    text[2].Size = 8;
    text[2].SubSuperScriptType = rvsssSuperScript;
    text[3].Unicode = true;
    text[4].Size = 12;
    text[4].VShift = 20;
    text[4].Jump = true;
    text[5].CharSpacing = 2;
    text[6].Unicode = true;
    text[6].SubSuperScriptType = rvsssSubscript;
    text[6].Jump = true;
    text[7].StyleEx = rvfsAllCaps;
    TParaInfos& para = style->ParaStyles();
    para[0].SpaceBefore = 3;
    para[1].Alignment = rvaRight;
    para[1].SpaceAfter = 4;
    para[1].LineSpacing = 150;
    para[2].Alignment = rvaCenter;
    para[2].FirstIndent = 15;
    para[2].LeftIndent = 10;
    para[3].Alignment = rvaJustify;
    para[3].LineSpacingType = rvlsSpaceBetween;
    para[3].LineSpacing = 3;
    para[3].RightIndent = 20;
    para[3].SpaceBefore = 5;
    para[4].Alignment = rvaJustify;
    para[4].BiDiMode = rvbdRightToLeft;
    para[4].FirstIndent = 10;
    para[5].Options = rvpaoNoWrap;
    para[6].FirstIndent = -10;
    para[6].LeftIndent = 20;
    TRVTabInfo& right = para[6].Tabs.Add();
    right.SetPosition(150);
    right.Align = rvtaRight;
    TRVTabInfo& centre = para[6].Tabs.Add();
    centre.SetPosition(220);
    centre.Align = rvtaCenter;
    para[7].BiDiMode = rvbdRightToLeft;
    para[7].Alignment = rvaRight;
    return style;
}

// Builds a document and edits it from one seeded generator, so a failing seed can be replayed.
// Adding, removing or reordering a draw changes what the later steps of the same seed do.
class RandomDocument {
public:
    RandomDocument(TestFormattedDoc& doc, unsigned seed)
        : m_doc(doc)
        , m_random(seed)
    {
    }

    // Called once a statement at most: compilers evaluate the operands of one expression in
    // orders of their own, and the documents must not depend on the compiler.
    int Next(int n) { return static_cast<int>(m_random() % static_cast<unsigned>(n)); }

    // Makes 1 to 9 characters. Unicode words mix in soft hyphens, combining accents and Hebrew
    // letters, about one in twenty each; an accent drawn for an empty word becomes a Latin letter,
    // so no word starts with one. The 8-bit words hold only a to z, one byte each.
    std::string Word(bool unicode)
    {
        std::u16string word;
        const int length = 1 + Next(9);
        for (int i = 0; i < length; ++i) {
            const int kind = Next(20);
            if (unicode && kind == 0)
                word += u'\u00AD';
            else if (unicode && kind == 1 && !word.empty())
                word += u'\u0301';
            else if (unicode && kind == 2)
                word += static_cast<char16_t>(u'\u05D0' + Next(20));
            else
                word += static_cast<char16_t>(u'a' + Next(26));
        }
        return unicode ? WideStringToRawUnicode(word) : RawUnicodeToAnsi(1250, WideStringToRawUnicode(word));
    }

    // Joins 0 to 5 words with single spaces. No words gives an empty text, so empty text items are
    // part of the test.
    std::string Text(bool unicode)
    {
        std::string text;
        const int words = Next(6);
        for (int i = 0; i < words; ++i) {
            // A space in raw UTF-16 is two bytes, the second of them zero. The length is given
            // because a string built from the literal alone would stop at the zero byte.
            if (i > 0)
                text += unicode ? std::string(" \0", 2) : std::string(" ");
            text += Word(unicode);
        }
        return text;
    }

    // The style must agree with the encoding of the item's bytes. Restyling goes through here too,
    // so an existing text is not given a style of the other kind.
    int TextStyle(bool unicode)
    {
        static const int ansi[] = {0, 1, 2, 4, 5, 7};
        static const int wide[] = {3, 6};
        return unicode ? wide[Next(2)] : ansi[Next(6)];
    }

    // Seven items in ten are text, two are pictures and one is a tab. The text comes back through
    // the last parameter, empty for pictures and tabs, because it is passed to InsertEntry beside
    // the item.
    std::unique_ptr<TCustomRVItemInfo> MakeItem(bool startsPara, int paraNo, std::string& text)
    {
        const int kind = Next(10);
        std::unique_ptr<TCustomRVItemInfo> item;
        if (kind < 7) {
            const bool unicode = Next(3) == 0;
            item = TextItemClass(&m_doc);
            item->StyleNo = TextStyle(unicode);
            if (unicode)
                item->ItemOptions |= rvioUnicode;
            text = Text(unicode);
        } else if (kind < 9) {
            static const TRVVAlign aligns[] = {rvvaBaseline, rvvaBaseline, rvvaMiddle, rvvaAbsTop, rvvaAbsBottom,
                rvvaAbsMiddle};
            const TRVVAlign align = aligns[Next(6)];
            const int height = 5 + Next(40);
            const int width = 5 + Next(60);
            auto picture = MakePicture(&m_doc, width, height, paraNo, align);
            // A third of the pictures are shifted, by -20 to 19, so they can go either way.
            picture->VShift = Next(3) == 0 ? Next(40) - 20 : 0;
            picture->VShiftAbs = Next(2) == 0;
            item = std::move(picture);
            text.clear();
        } else {
            auto tab = std::make_unique<TRVTabItemInfo>(&m_doc);
            tab->TextStyleNo = Next(2);
            item = std::move(tab);
            text.clear();
        }
        item->ParaNo = paraNo;
        item->SetSameAsPrev(!startsPara);
        return item;
    }

    // Makes 3 to 14 paragraphs of 1 to 4 items sharing one paragraph style, with a break before
    // about one in eight, though not before the first. The document therefore starts with at least
    // three items.
    void Build()
    {
        const int paragraphs = 3 + Next(12);
        for (int p = 0; p < paragraphs; ++p) {
            if (p > 0 && Next(8) == 0) {
                auto line = std::make_unique<TRVBreakItemInfo>(&m_doc);
                line->ParaNo = 0;
                m_doc.InsertEntry(m_doc.GetItemCount(), "", std::move(line));
            }
            const int paraNo = Next(8);
            const int items = 1 + Next(4);
            for (int i = 0; i < items; ++i) {
                std::string text;
                auto item = MakeItem(i == 0, paraNo, text);
                // The first item of a paragraph is left out, since it already starts one; a later
                // item begins a new line inside the paragraph.
                if (i > 0 && Next(10) == 0)
                    item->SetBR(true);
                m_doc.InsertEntry(m_doc.GetItemCount(), std::move(text), std::move(item));
            }
        }
    }

    bool FullLine(int itemNo) { return m_doc.GetItem(itemNo)->GetBoolValue(0); }
    // Moves on until the next item starts a paragraph or the document ends, and gives the index of
    // the last item, not one past it.
    int ParaEnd(int itemNo)
    {
        int end = itemNo;
        while (end + 1 < m_doc.GetItemCount() && !m_doc.IsParaStart(end + 1))
            ++end;
        return end;
    }

    // Makes one edit; the old items it touched and the change in item count.
    struct Edit {
        int First;
        int Last;
        int Delta;
        const char* Name;
    };
    // False means that the edit does not suit the item drawn; the document is then unchanged,
    // though the random numbers are used up. The checks therefore stand before the first change in
    // each case.
    bool MakeEdit(Edit& edit)
    {
        const int count = m_doc.GetItemCount();
        const int i = Next(count);
        TCustomRVItemInfo* item = m_doc.GetItem(i);
        switch (Next(9)) {
        case 0:
        case 1: { // typing
            if (!item->IsText())
                return false;
            const bool unicode = item->IsUnicode();
            std::string text = m_doc.GetItemTextRaw(i);
            const int length = GetItemTextLength(text, unicode ? rvItemUnicodeFlag : 0);
            // A quarter of the time a space is typed, otherwise the first character of a random
            // word: two bytes in UTF-16, one in an 8-bit text.
            const std::string typed = Next(4) == 0 ? (unicode ? std::string(" \0", 2) : " ") : Word(unicode).substr(0, unicode ? 2 : 1);
            // Positions count from 1, and length + 1 appends: "abc" can take the character at 1 to
            // 4. An empty text gives position 1.
            InsertItemText(typed, text, 1 + Next(length + 1), unicode ? rvItemUnicodeFlag : 0);
            m_doc.SetItemTextRaw(i, text);
            edit = {i, i, 0, "type"};
            return true;
        }
        case 2: { // deleting characters
            if (!item->IsText())
                return false;
            const unsigned flags = item->IsUnicode() ? rvItemUnicodeFlag : 0;
            std::string text = m_doc.GetItemTextRaw(i);
            const int length = GetItemTextLength(text, flags);
            // An empty text has no position to delete from, and Next(0) below would divide by
            // zero.
            if (length == 0)
                return false;
            const int deleted = 1 + Next(3);
            // The count may reach past the end: 3 characters from position 4 of a 4-character text
            // is a possible draw.
            DeleteItemText(text, 1 + Next(length), deleted, flags);
            m_doc.SetItemTextRaw(i, text);
            edit = {i, i, 0, "delete characters"};
            return true;
        }
        case 3: { // deleting an item
            // The last item is kept, so the document does not become empty and Next(count) above
            // has a valid range.
            if (count < 2)
                return false;
            // The item after it takes over the start of its line (a paragraph start after a
            // full-line item).
            if (!item->GetSameAsPrev() && i + 1 < count && m_doc.GetItem(i + 1)->GetSameAsPrev()) {
                TCustomRVItemInfo* next = m_doc.GetItem(i + 1);
                next->SetSameAsPrev(false);
                next->SetBR(item->GetBR() && !(i > 0 && FullLine(i - 1)));
            }
            // The neighbours are included since they may share a line with the deleted item or
            // come together once it is gone. At the ends the range is clamped: deleting item 4 of
            // 5 gives 3 to 4.
            edit = {std::max(i - 1, 0), std::min(i + 1, count - 1), -1, "delete item"};
            m_doc.DeleteItems(i, 1);
            return true;
        }
        case 4: { // splitting a paragraph
            if (!item->IsText())
                return false;
            const unsigned flags = item->IsUnicode() ? rvItemUnicodeFlag : 0;
            const std::string text = m_doc.GetItemTextRaw(i);
            const int length = GetItemTextLength(text, flags);
            // Both ends are allowed, so either half can be empty. For "abcd" with a cut at 1 the
            // halves are "a" and the 3 characters from position 2, "bcd".
            const int at = Next(length + 1);
            auto second = CloneItem(*item, &m_doc, false);
            second->SetSameAsPrev(false);
            // One split in four only breaks the line and stays in the same paragraph.
            second->SetBR(Next(4) == 0);
            m_doc.SetItemTextRaw(i, CopyItemText(text, 1, at, flags));
            m_doc.InsertEntry(i + 1, CopyItemText(text, at + 1, length - at, flags), std::move(second));
            edit = {i, i, 1, "split"};
            return true;
        }
        case 5: { // joining paragraphs
            // A join needs an item before it, and full-line items cannot share a line with text,
            // so neither side may be one.
            if (i == 0 || !m_doc.IsParaStart(i) || FullLine(i) || FullLine(i - 1))
                return false;
            const int end = ParaEnd(i);
            item->SetSameAsPrev(true);
            // The items of one paragraph carry the same style number, so the joined ones take that
            // of the paragraph before.
            for (int k = i; k <= end; ++k)
                m_doc.GetItem(k)->ParaNo = m_doc.GetItem(i - 1)->ParaNo;
            edit = {i - 1, end, 0, "join"};
            return true;
        }
        case 6: { // restyling text or a paragraph
            if (Next(2) == 0 && item->IsText()) {
                item->StyleNo = TextStyle(item->IsUnicode());
                edit = {i, i, 0, "restyle text"};
                return true;
            }
            // Also reached when text restyling was drawn for an item that is not text. The whole
            // paragraph is changed from its first item on, whichever of its items was drawn.
            const int start = m_doc.GetFirstParaItem(i);
            if (FullLine(start))
                return false;
            const int end = ParaEnd(start);
            const int paraNo = Next(8);
            for (int k = start; k <= end; ++k)
                m_doc.GetItem(k)->ParaNo = paraNo;
            edit = {start, end, 0, "restyle paragraph"};
            return true;
        }
        case 7: { // a picture or a tab
            std::string text;
            // After a full-line item the new one has to start a paragraph, as nothing can continue
            // that line.
            const bool newPara = FullLine(i) || Next(5) == 0;
            auto added = MakeItem(newPara, newPara ? Next(8) : item->ParaNo, text);
            if (added->IsText())
                return false;
            // Otherwise the rest of the split paragraph would continue the new one while carrying
            // a different style number.
            if (newPara && i + 1 < count && m_doc.GetItem(i + 1)->GetSameAsPrev())
                m_doc.GetItem(i + 1)->SetSameAsPrev(false);
            m_doc.InsertEntry(i + 1, text, std::move(added));
            // The old item after the insertion counts as touched only when a new paragraph was
            // inserted, because its start may have changed. With 5 items and i = 2 that gives 2 to
            // 3, or 2 to 2 for an item added within the paragraph.
            edit = {i, std::min(i + 1, count - 1), 1, "insert item"};
            if (edit.Last == i + 1 && !newPara)
                edit.Last = i;
            return true;
        }
        default: { // a break after an item
            auto line = std::make_unique<TRVBreakItemInfo>(&m_doc);
            line->ParaNo = Next(8);
            // The break takes a line of its own, so the text it cuts off has to start a new
            // paragraph after it.
            if (i + 1 < count && m_doc.GetItem(i + 1)->GetSameAsPrev())
                m_doc.GetItem(i + 1)->SetSameAsPrev(false);
            m_doc.InsertEntry(i + 1, "", std::move(line));
            edit = {i, std::min(i + 1, count - 1), 1, "insert break"};
            return true;
        }
        }
    }

private:
    TestFormattedDoc& m_doc;
    std::mt19937 m_random;
};

// A copy of the items of a document, formatted whole.
void FormatCopy(TestFormattedDoc& doc, TestFormattedDoc& copy)
{
    // One copy serves all steps of a seed, so it is emptied first. The items are cloned rather
    // than shared, as each document formats and keeps its own.
    copy.Clear();
    for (int i = 0; i < doc.GetItemCount(); ++i)
        copy.InsertEntry(i, doc.GetItemTextRaw(i), CloneItem(*doc.GetItem(i), &copy, false));
    // Wrapping depends on the client width, so different sizes would make the comparison
    // meaningless.
    copy.ClientWidth = doc.ClientWidth;
    copy.ClientHeight = doc.ClientHeight;
    copy.FormatAll();
}

// Adds the spacing below and the justification space to the piece text, so that a difference in
// either fails and shows in the message.
std::string Describe(TRVDrawLineInfo& p)
{
    return PieceText(p) + " sb" + std::to_string(p.SpacingBelow) + " js" + std::to_string(p.JustifySpace);
}

} // namespace

// Each seed makes up to 40 edits on one document that is not formatted afresh between them unless
// its width changes, so an error left by one partial reformat can also surface in a later step.
TEST(CRVFDataPartialTest, RandomEditsGiveExactlyTheLayoutOfAFullFormat)
{
    auto style = PropertyStyleSheet();
    qv::RecordingCanvas canvas;
    for (unsigned seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TestFormattedDoc doc(style.get(), &canvas);
        TestFormattedDoc copy(style.get(), &canvas);
        doc.ClientWidth = copy.ClientWidth = 300;
        // Both kinds of font cache; flag 8 adds external leading (none in fixed metrics).
        doc.Options = copy.Options = seed % 2 ? rvoFastFormatting : 0;
        RandomDocument random(doc, seed);
        random.Build();
        doc.FormatAll();
        for (int step = 0; step < 40; ++step) {
            RandomDocument::Edit edit{};
            // The pieces of the touched items, before the edit.
            std::vector<int> firstOf(doc.GetItemCount()), lastOf(doc.GetItemCount());
            for (int i = 0; i < doc.GetItemCount(); ++i) {
                firstOf[i] = doc.ItemToFirstDrawItem(i);
                lastOf[i] = LastPieceOf(doc, i);
            }
            if (!random.MakeEdit(edit))
                continue;
            SCOPED_TRACE(std::string(edit.Name) + " at step " + std::to_string(step));
            // As the editor does: a whole format when the document's width changes.
            const int minWidth = doc.CalculateMinDocWidth(0, nullptr, &canvas);
            // The width is the larger of the client less its margins and what the content needs,
            // so an edit to a paragraph that does not wrap can change it. That affects the other
            // paragraphs too, which a partial reformat would leave alone.
            const int width = std::max(doc.ClientWidth - doc.LeftMargin - doc.RightMargin, minWidth);
            try {
                if (width != doc.DocumentWidth)
                    doc.FormatAll();
                else
                    doc.ReformatChangedParas(firstOf[edit.First], lastOf[edit.Last], false, edit.Delta);
            } catch (const std::exception& e) {
                // Caught here so that the seed, the edit and the step are still in the trace when
                // the failure is reported.
                FAIL() << e.what();
            }
            FormatCopy(doc, copy);
            // Checked first, since the loop below uses the same index in both lists.
            ASSERT_EQ(doc.DrawItems.Count(), copy.DrawItems.Count());
            for (int i = 0; i < doc.DrawItems.Count(); ++i)
                ASSERT_EQ(Describe(*doc.DrawItems.GetItem(i)), Describe(*copy.DrawItems.GetItem(i))) << "piece " << i;
            ASSERT_EQ(doc.DocumentHeight, copy.DocumentHeight);
            ASSERT_EQ(doc.DocumentWidth, copy.DocumentWidth);
            ASSERT_EQ(doc.TextWidth, copy.TextWidth);
            for (int i = 0; i < doc.GetItemCount(); ++i)
                ASSERT_EQ(doc.ItemToFirstDrawItem(i), copy.ItemToFirstDrawItem(i)) << "item " << i;
            // Hyperlink areas follow their pieces (their numbers are given again by the hyperlink
            // list of the mouse handling).
            auto areas = [&style](TestFormattedDoc& d) {
                std::vector<std::string> result;
                for (int i = 0; i < d.Jumps.Count(); ++i) {
                    const TRVJumpInfo* jump = d.Jumps[i];
                    // Goes through the stored piece number, so an area whose number was not
                    // shifted with its piece can land on a piece that is no hyperlink. EXPECT is
                    // used because an ASSERT cannot stand in a function that returns a value.
                    TRVDrawLineInfo* piece = d.DrawItems.GetItem(jump->DrawItemNo);
                    EXPECT_TRUE(d.GetItem(piece->ItemNo)->GetBoolValueEx(2, style.get()));
                    result.push_back(std::to_string(jump->DrawItemNo) + " " + std::to_string(jump->Left) + ","
                        + std::to_string(jump->Top));
                }
                // The two documents may list their areas in different orders; sorting compares
                // them as sets with duplicates kept.
                std::sort(result.begin(), result.end());
                return result;
            };
            ASSERT_EQ(areas(doc), areas(copy));
        }
    }
}
