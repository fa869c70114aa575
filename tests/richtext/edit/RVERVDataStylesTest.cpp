// Text and paragraph styles applied to the selection on fixed metrics: items split at the
// selection ends and joined back, split protection, tags, stored text switching between 8-bit
// and UTF-16 and its undo, the caret without a selection, items with sub-documents, paragraph
// styles and conversions, and the style-reformat flag after a failing layout.
#include "RVEditFakeItems.h"
#include "RVEditKeys.h"

#include <gtest/gtest.h>

namespace {

// A text style whose items are converted whole (index tsCount).
[[maybe_unused]] constexpr int tsSplitProtected = tsCount;

struct StyleFixture : EditorFixture {
    StyleFixture()
    {
        TFontInfo& split = style->TextStyles().Add();
        split.SetStandard(false);
        split.Protection = rvprStyleSplitProtect;
    }

    // The selection as "anchor-moving" item positions.
    std::string Selection()
    {
        int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
        Data().GetSelectionBounds(startNo, startOffs, endNo, endOffs, false);
        return std::to_string(startNo) + ":" + std::to_string(startOffs) + "-" + std::to_string(endNo) + ":"
            + std::to_string(endOffs);
    }

    // Undo gives back `before` byte for byte and Redo `after`.
    void ExpectUndoRedo(const std::string& before)
    {
        const std::string after = RVF();
        ASSERT_NE(editor.CanUndo(), rvukNone);
        editor.Undo();
        EXPECT_EQ(RVF(), before);
        editor.Redo();
        EXPECT_EQ(RVF(), after);
    }

    // The layout equals a fresh format of the whole document.
    void ExpectFullLayout()
    {
        const std::string layout = Layout();
        Data().Format(true, true, true, 0, Data().GetFormatCanvas(), false, false, false);
        EXPECT_EQ(Layout(), layout);
    }
};

} // namespace

TEST(RVERVDataStyles, SelectedCharactersTakeTheStyleAndNeighboursJoin)
{
    struct Case {
        const char* name;
        const char* document;
        int startItem, startOffs, endItem, endOffs;
        int styleNo;
        const char* expected;
        const char* selection;
    };
    const Case cases[] = {
        {"middle", "abcdefg", 0, 3, 0, 6, tsBold, "ab|1:cde|fg", "1:1-1:4"},
        {"head", "abcdefg", 0, 1, 0, 4, tsBold, "1:abc|defg", "0:1-0:4"},
        {"head keeps the page break", "=abcdefg", 0, 3, 0, 6, tsBold, "=ab|1:cde|fg", "1:1-1:4"},
        {"tail", "abcdefg", 0, 5, 0, 8, tsBold, "abcd|1:efg", "1:1-1:4"},
        {"whole", "abcdefg", 0, 1, 0, 8, tsBold, "1:abcdefg", "0:1-0:8"},
        {"backwards", "abcdefg", 0, 6, 0, 3, tsBold, "ab|1:cde|fg", "1:4-1:1"},
        {"across items", "abc|1:def|ghi", 0, 2, 2, 3, tsBold, "a|1:bcdefgh|i", "1:1-1:8"},
        {"back to plain joins all", "x|1:abc|y", 1, 1, 1, 4, tsNormal, "xabcy", "0:2-0:5"},
        {"across paragraphs", "abc\ndef", 0, 3, 1, 2, tsBold, "ab|1:c\n1:d|ef", "1:1-2:2"},
        {"end touching the next item", "abc|1:def", 0, 2, 1, 1, tsUnicode, "a|2:bc|1:def", "1:1-2:1"},
        {"a tab's text style comes back on undo", "ab|{tab}|cd", 0, 1, 2, 3, tsBold, "1:ab|{tab}|1:cd", "0:1-2:3"},
        {"split protected", "7:abcdefg", 0, 3, 0, 5, tsBold, "1:abcdefg", "0:3-0:5"},
        {"split protected last item", "ab|7:cdef", 0, 2, 1, 3, tsBold, "a|1:bcdef", "1:1-1:4"},
        {"split protected first item", "7:abcd|efgh", 0, 3, 1, 3, tsBold, "1:abcdef|gh", "0:3-0:7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StyleFixture f;
        f.Load(c.document);
        const std::string before = f.RVF();
        f.Select(c.startItem, c.startOffs, c.endItem, c.endOffs);
        f.editor.ApplyTextStyle(c.styleNo);
        EXPECT_EQ(f.Dump(), c.expected);
        EXPECT_EQ(f.Selection(), c.selection);
        EXPECT_EQ(f.editor.CanUndo(), rvukTextStyle);
        f.ExpectFullLayout();
        f.ExpectUndoRedo(before);
        EXPECT_EQ(f.Data().StateFlags & rvstStyleReformat, 0u);
    }
}

TEST(RVERVDataStyles, TagsStayOnSplitPartsUnlessTheOptionClearsThem)
{
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "rvoClearTagOnStyleApp" : "tags kept");
        StyleFixture f;
        if (clear)
            f.editor.EditorOptions |= rvoClearTagOnStyleApp;
        f.Load("abcdefg");
        f.Data().GetItem(0)->Tag = TRVTag::FromInt(5);
        f.Select(0, 3, 0, 6);
        f.editor.ApplyTextStyle(tsBold);
        ASSERT_EQ(f.Dump(), "ab|1:cde|fg");
        EXPECT_EQ(f.Data().GetItemTag(0), TRVTag::FromInt(5));
        EXPECT_EQ(f.Data().GetItemTag(1), clear ? TRVTag{} : TRVTag::FromInt(5));
        EXPECT_EQ(f.Data().GetItemTag(2), TRVTag::FromInt(5));
        // Back to plain: only parts with equal tags join again.
        f.editor.ApplyTextStyle(tsNormal);
        EXPECT_EQ(f.Dump(), clear ? "ab|cde|fg" : "abcdefg");
    }
}

TEST(RVERVDataStyles, StoredTextFollowsTheEncodingAndUndoGivesItBack)
{
    StyleFixture f;
    // Czech text becomes UTF-16 and its middle goes back to 8-bit in Windows-1250.
    f.Load("žluťoučký");
    const std::string eightBit = f.RVF();
    f.Select(0, 1, 0, 10);
    f.editor.ApplyTextStyle(tsUnicodeBold);
    EXPECT_EQ(f.Dump(), "3:žluťoučký");
    EXPECT_TRUE(f.Data().GetItem(0)->IsUnicode());
    EXPECT_EQ(f.Data().GetItemTextRaw(0), WideStringToRawUnicode(u"žluťoučký"));
    f.Select(0, 3, 0, 6);
    f.editor.ApplyTextStyle(tsNormal);
    EXPECT_EQ(f.Dump(), "3:žl|uťo|3:učký");
    EXPECT_FALSE(f.Data().GetItem(1)->IsUnicode());
    EXPECT_EQ(f.Data().GetItemTextRaw(1), "u\x9Do");
    f.editor.Undo();
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), eightBit);

    // A character the code page lacks becomes "?" in 8-bit; undo restores the UTF-16 text.
    f.Load("2:Жaj");
    const std::string unicode = f.RVF();
    f.Select(0, 1, 0, 4);
    f.editor.ApplyTextStyle(tsBold);
    EXPECT_EQ(f.Dump(), "1:?aj");
    f.ExpectUndoRedo(unicode);
}

TEST(RVERVDataStyles, WithoutASelectionOnlyAnEmptyItemTakesTheStyle)
{
    StyleFixture f;
    f.Load("abc");
    f.SetCaret(0, 2);
    f.editor.ApplyTextStyle(tsBold);
    EXPECT_EQ(f.Dump(), "abc");
    EXPECT_EQ(f.editor.GetCurTextStyleNo(), tsBold);
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
    EXPECT_FALSE(f.editor.Modified);

    // An empty item at the caret takes it too, as an undoable change that is told.
    f.Load("abc\n");
    f.SetCaret(1, 1);
    int changes = 0;
    f.editor.OnChange = [&](TCustomZozaRizaEdit&) { ++changes; };
    const std::string before = f.RVF();
    f.editor.ApplyTextStyle(tsUnicode);
    EXPECT_EQ(f.Dump(), "abc\n2:");
    EXPECT_TRUE(f.Data().GetItem(1)->IsUnicode());
    EXPECT_EQ(f.editor.GetCurTextStyleNo(), tsUnicode);
    EXPECT_EQ(f.Caret(), "1:1");
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(f.editor.Modified);
    f.ExpectUndoRedo(before);

    // A style that does not switch the current one back is left for the last ordinary one.
    f.Load("abc");
    f.SetCaret(0, 2);
    f.editor.ApplyTextStyle(tsBold);
    EXPECT_EQ(f.Data().FAutoSwitchTextStyleNo, tsNormal);
    f.editor.ApplyTextStyle(tsNoAutoSwitch);
    EXPECT_EQ(f.Data().FAutoSwitchTextStyleNo, tsBold);
    f.editor.ApplyTextStyle(tsUnicode);
    EXPECT_EQ(f.Data().FAutoSwitchTextStyleNo, tsBold);
}

TEST(RVERVDataStyles, ItemsWithSubDocumentsConvertThemselves)
{
    StyleFixture f;
    f.Load("ab|{pic}|cd\nef|{pic}");
    FakeHolderItem& inside = PutFakeHolder(f, 1);
    FakeHolderItem& after = PutFakeHolder(f, 4);
    // Text styles: the item inside the selection converts itself; one right after the selection's
    // end is left alone.
    f.Select(0, 2, 3, 3);
    f.editor.ApplyTextStyle(tsBold);
    EXPECT_EQ(f.Dump(), "a|1:b|{pic}|1:cd\n1:ef|{pic}");
    EXPECT_EQ(inside.Calls, (std::vector<std::string>{"self 1"}));
    EXPECT_TRUE(after.Calls.empty());

    // Paragraph styles: items wholly inside the selection change the paragraphs of all their
    // sub-documents, with the user value and the kind of the operation.
    inside.Calls.clear();
    f.Select(0, 1, 5, 0);
    f.editor.ApplyParaStyle(psTwo);
    EXPECT_EQ(inside.Calls, (std::vector<std::string>{"sub 2 0 0"}));
    EXPECT_TRUE(after.Calls.empty());
    f.editor.OnParaStyleConversion = [](TCustomZozaRizaEdit&, int styleNo, int, bool, int& result) {
        result = styleNo;
    };
    inside.Calls.clear();
    f.editor.ApplyParaStyleConversion(7);
    EXPECT_EQ(inside.Calls, (std::vector<std::string>{"sub 7 0 2"}));

    // A layout failing inside the reformat leaves no style-reformat flag behind.
    for (const bool paragraph : {false, true}) {
        SCOPED_TRACE(paragraph ? "paragraph style" : "text style");
        f.Load("ab|{pic}");
        FakeHolderItem& failing = PutFakeHolder(f, 1);
        failing.FailLayout = true;
        f.Select(0, 1, 0, 2);
        if (paragraph)
            EXPECT_ANY_THROW(f.editor.ApplyParaStyle(psOne));
        else
            EXPECT_ANY_THROW(f.editor.ApplyTextStyle(tsBold));
        EXPECT_EQ(f.Data().StateFlags & rvstStyleReformat, 0u);
        failing.FailLayout = false;
    }
}

TEST(RVERVDataStyles, ParagraphStylesCoverWholeParagraphs)
{
    StyleFixture f;
    f.Load("ab|1:cd|^ef\ngh\nij");
    const std::string before = f.RVF();
    // A selection inside one paragraph changes all of it.
    f.Select(0, 2, 1, 1);
    f.editor.ApplyParaStyle(psTwo);
    EXPECT_EQ(f.Dump(), "#2>ab|1:cd|^ef\ngh\nij");
    EXPECT_EQ(f.Selection(), "0:2-1:1");
    EXPECT_EQ(f.editor.GetCurParaStyleNo(), psTwo);
    f.ExpectFullLayout();
    f.ExpectUndoRedo(before);

    // Without a selection, the caret's paragraph and the current paragraph style.
    f.Load("ab\ngh\nij");
    f.SetCaret(1, 2);
    f.editor.ApplyParaStyle(psOne);
    EXPECT_EQ(f.Dump(), "ab\n#1>gh\nij");
    EXPECT_EQ(f.editor.GetCurParaStyleNo(), psOne);
    EXPECT_EQ(f.Caret(), "1:2");

    // A conversion over paragraphs of different styles undoes each one's own style.
    f.Load("#1>ab\n#2>cd\nef");
    const std::string mixed = f.RVF();
    f.editor.OnParaStyleConversion = [](TCustomZozaRizaEdit&, int styleNo, int userData, bool, int& result) {
        result = (styleNo + userData) % 3;
    };
    f.Select(0, 1, 2, 3);
    f.editor.ApplyParaStyleConversion(1);
    EXPECT_EQ(f.Dump(), "#2>ab\ncd\n#1>ef");
    f.ExpectUndoRedo(mixed);
}
