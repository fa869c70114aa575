// Items: registry, options, extra properties, misspelling marks, page splitting, and the kinds
// text, line, tab, picture, bullet, hotspot and control with their RVF, HTML and RTF forms.
#include "richtext/core/CRVData.h"
#include "richtext/core/CtrlImg.h"
#include "richtext/core/RVFMisc.h"
#include "richtext/core/RVItem.h"
#include "richtext/layout/PtRVData.h"
#include "RVDocTestSupport.h"

#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Smallest item class the registry can build: NewInstance returns the same class, and ClassName
// lets a test recognise what the factory made.
class KindA : public TRVNonTextItemInfo {
public:
    using TRVNonTextItemInfo::TRVNonTextItemInfo;
    std::unique_ptr<TCustomRVItemInfo> NewInstance(TCustomRVData* d) const override { return std::make_unique<KindA>(d); }
    const char* ClassName() const override { return "KindA"; }
};

// Gives the registry a second, different factory to refuse for a number that is already taken.
// ClassName is inherited, so an instance of this class also reports "KindA" and cannot be told
// apart from its base by name.
class KindB : public KindA {
public:
    using KindA::KindA;
    std::unique_ptr<TCustomRVItemInfo> NewInstance(TCustomRVData* d) const override { return std::make_unique<KindB>(d); }
};

// Runs the writer on a fresh memory stream and returns all it wrote, so that an expected form can
// be compared with a plain literal.
std::string Save(const std::function<void(TStream&)>& write)
{
    TRVMemoryStream stream;
    write(stream);
    return StreamText(stream);
}

// The item owns the bitmap it is given. Paragraph number, texts and spacing keep their defaults,
// and several expected sizes and HTML attributes below depend on that default spacing.
std::unique_ptr<TRVGraphicItemInfo> PictureItem(TCustomRVData* doc, int width, int height)
{
    return std::make_unique<TRVGraphicItemInfo>(doc, std::make_unique<TRVBitmapGraphic>(qv::Bitmap(width, height)),
        rvvaBaseline);
}

// A control that records what the document does with it.
class FakeControl : public TRVControl {
public:
    // This name is written into the RVF record when control bodies are saved, and it must equal
    // the name passed to RegisterRVControlClass, or the record could not be turned back into a
    // control.
    std::string ClassName() const override { return "TFakeEdit"; }
    int Left() const override { return m_left; }
    int Top() const override { return m_top; }
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    void SetLeft(int v) override { m_left = v; }
    void SetTop(int v) override { m_top = v; }
    void SetWidth(int v) override { m_width = v; }
    void SetHeight(int v) override { m_height = v; }
    bool Visible() const override { return m_visible; }
    void SetVisible(bool v) override { m_visible = v; }
    void* Parent() const override { return m_parent; }
    void SetParent(void* p) override { m_parent = p; }
    // The state is the bare bytes of Body. In a text RVF record they appear as hexadecimal digits,
    // so "body" becomes 626F6479.
    std::string SaveToBytes() const override { return Body; }
    void LoadFromBytes(std::string_view bytes) override { Body = bytes; }
    // Fills the whole area of the control with one colour, which lets a test prove by a single
    // pixel that the control was asked to paint itself.
    void PaintTo(qv::Canvas& canvas, int x, int y) const override
    {
        canvas.Brush().Color = qv::clRed;
        canvas.Brush().Style = qv::bsSolid;
        canvas.FillRect(qv::TRect{x, y, x + m_width, y + m_height});
    }
    std::string Body = "body";

private:
    int m_left = 0, m_top = 0, m_width = 100, m_height = 20;
    bool m_visible = true;
    // Kept as an opaque pointer and handed back unchanged; nothing here dereferences or frees it.
    void* m_parent = nullptr;
};

// The document holds a plain pointer to the style, so the style is declared first: members are
// destroyed in reverse order, and the document is gone before its style.
struct ItemFixture : ::testing::Test {
    std::unique_ptr<TRVStyle> style = MakeStyleSheet();
    TestDoc doc{style.get()};
};

} // namespace

// Registration works on state shared by the whole process, so the number used here stays taken for
// the tests that run later.
TEST(RVItemRegistry, RegisterAndCreate)
{
    RegisterItemKind(-1060, &MakeItemOfClass<KindA>);
    // Registering a number again with the same factory is accepted, which also lets the test run
    // twice in one process. A different factory for the same number throws.
    EXPECT_NO_THROW(RegisterItemKind(-1060, &MakeItemOfClass<KindA>));
    EXPECT_THROW(RegisterItemKind(-1060, &MakeItemOfClass<KindB>), EZozaRizaError);
    // Built-in numbers are refused too, both -5, which has an item class, and -9, which has none
    // and creates nothing below.
    EXPECT_THROW(RegisterItemKind(-5, &MakeItemOfClass<KindA>), EZozaRizaError);
    EXPECT_THROW(RegisterItemKind(-9, &MakeItemOfClass<KindA>), EZozaRizaError);
    auto made = CreateItemOfKind(-1060, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->ClassName(), "KindA");
    EXPECT_EQ(made->StyleNo, -1060);

    // These numbers yield null instead of throwing: the first four have no item class behind them,
    // and -1061 was not registered.
    for (int recordOnly : {-2, -7, -8, -9, -1061})
        EXPECT_EQ(CreateItemOfKind(recordOnly, nullptr), nullptr) << recordOnly;
    // Even the largest int is taken as a text style number, and the item keeps it unchanged. The
    // tab test below relies on the same value to mean the default style of the paragraph.
    auto text = CreateItemOfKind(INT_MAX, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->IsText());
    EXPECT_EQ(text->StyleNo, INT_MAX);
    const struct {
        int styleNo;
        const char* className;
    } builtIn[] = {{-1, "TRVBreakItemInfo"}, {-3, "TRVGraphicItemInfo"}, {-4, "TRVHotspotItemInfo"},
        {-5, "TRVControlItemInfo"}, {-6, "TRVBulletItemInfo"}, {-10, "TRVHotGraphicItemInfo"},
        {-11, "TRVMarkerItemInfo"}, {-12, "TRVTabItemInfo"}, {-200, "TRVLabelItemInfo"}, {-202, "TRVSeqItemInfo"},
        {-203, "TRVFootnoteItemInfo"}, {-204, "TRVEndnoteItemInfo"}, {-205, "TRVNoteReferenceItemInfo"}};
    // StyleNo is checked beside the class name because saving and loading identify a kind by this
    // number; a factory that left it unset would still pass the name check.
    for (const auto& kind : builtIn) {
        auto item = CreateItemOfKind(kind.styleNo, nullptr);
        ASSERT_NE(item, nullptr) << kind.styleNo;
        EXPECT_STREQ(item->ClassName(), kind.className);
        EXPECT_EQ(item->StyleNo, kind.styleNo);
    }
}

TEST(RVItemOptions, OptionBitsExcludeEachOther)
{
    TRVBreakItemInfo line(nullptr);
    line.SetBR(true);
    EXPECT_FALSE(line.GetBR()) << "a whole-line item never starts a line inside a paragraph";
    // The order of these calls matters, since every setter acts on what the previous one left.
    // Page break gives way to same-as-previous, which gives way to line break, which gives way to
    // page break. The last pair is one-sided: setting a page break clears the line break, but
    // setting a line break keeps the page break, so both can be on together when the page break
    // comes first.
    TRVTextItemInfo text(nullptr);
    text.SetPageBreakBefore(true);
    text.SetSameAsPrev(true);
    EXPECT_FALSE(text.GetPageBreakBefore());
    text.SetBR(true);
    EXPECT_FALSE(text.GetSameAsPrev());
    text.SetPageBreakBefore(true);
    EXPECT_FALSE(text.GetBR());
    text.SetBR(true);
    EXPECT_TRUE(text.GetPageBreakBefore()) << "setting the line break leaves the page break";
}

// Contrasts two ways of copying: AssignProperties fills an existing item that may be of another
// class, while CloneItem makes a new item of the same class.
TEST_F(ItemFixture, AssignPropertiesAndClone)
{
    auto picture = PictureItem(&doc, 8, 6);
    picture->ParaNo = 2;
    picture->ItemOptions = rvioBR;
    picture->Hint = "h";
    picture->Alt = "alt";
    picture->ImageWidth = 20;
    picture->Interval = 5;
    picture->Tag = TRVTag::FromInt(9);
    TRVHotGraphicItemInfo hot(&doc);
    // The target is a different class from the source, so its StyleNo must stay rvsHotPicture;
    // taking over the number of the source would make it save as a plain picture.
    hot.AssignProperties(*picture);
    EXPECT_EQ(hot.ParaNo, 2);
    EXPECT_EQ(hot.ItemOptions, rvioBR);
    EXPECT_EQ(hot.Hint, "h");
    EXPECT_EQ(hot.StyleNo, rvsHotPicture);
    EXPECT_EQ(hot.Alt, "alt");
    EXPECT_EQ(hot.ImageWidth, 20);
    EXPECT_EQ(hot.Interval, 0) << "the animation interval is not copied";
    ASSERT_NE(hot.Image, nullptr);
    // The two items must not share one graphic, because each owns its Image and would destroy it.
    EXPECT_NE(hot.Image.get(), picture->Image.get());

    picture->Checkpoint = std::make_unique<TRVCPInfo>();
    picture->Checkpoint->Name = "cp";
    // Unlike the property copy, the clone is checked for its tag and checkpoint. The checkpoint
    // arrives with its name but without a link to a following one, so the clone is not part of any
    // chain.
    auto clone = CloneItem(*picture, &doc, true);
    EXPECT_STREQ(clone->ClassName(), "TRVGraphicItemInfo");
    EXPECT_EQ(clone->Tag.Value, 9);
    ASSERT_NE(clone->Checkpoint, nullptr);
    EXPECT_EQ(clone->Checkpoint->Name, "cp");
    EXPECT_EQ(clone->Checkpoint->NextCheckpoint, nullptr);
}

TEST_F(ItemFixture, ExtraPropertyLines)
{
    TRVBreakItemInfo line(&doc, 1, rvbrsLine, qv::clNone);
    line.Hint = "tip";
    line.Unremovable = true;
    // The count must equal the number of lines written next, because an RVF record header states
    // how many lines follow it; a mismatch would make the reader lose its place.
    EXPECT_EQ(line.GetRVFExtraPropertyCount(), 2);
    EXPECT_EQ(Save([&](TStream& s) { line.SaveRVFExtraProperties(s); }), "hint=tip\r\nunremovable=1\r\n");

    auto picture = PictureItem(&doc, 4, 4);
    // A non-zero start makes it visible that the unreadable number in the first row really stores
    // 0 and does not leave the old width alone.
    picture->ImageWidth = 5;
    const struct {
        const char* line;
        int width;
        const char* hint;
    } cases[] = {
        {"width=abc", 0, ""},
        {"width=12", 12, ""},
        {"hint=a=b", 12, "a=b"},
        {"Hint=zzz", 12, "a=b"},
        {"no equals sign", 12, "a=b"},
        {"spacing=-3", 12, "a=b"},
    };
    // All rows work on the same picture, so a row also shows what it left untouched: the width
    // stays 12 after the second row. The value begins after the first equals sign, so "hint=a=b"
    // gives "a=b". Names are matched with regard to case, so "Hint" changes nothing, and neither
    // does a line without an equals sign.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        picture->ReadRVFExtraProperty(c.line);
        EXPECT_EQ(picture->ImageWidth, c.width);
        EXPECT_EQ(picture->Hint, c.hint);
    }
    EXPECT_EQ(picture->Spacing, 0) << "a negative spacing is stored as 0";
    // An unknown name gives 0, and a different case is enough to make it unknown.
    EXPECT_EQ(ExtraIntPropertyFromName("Width"), 0);
    EXPECT_EQ(ExtraStrPropertyFromName("filename"), rvespImageFileName);

    // A property that the graphic cannot have is refused by the setter and ignored when read from
    // a line. Nothing is stored, so the item would not write it back either.
    TRVGraphicItemInfo metafile(&doc, std::make_unique<TRVMetafileGraphic>(), rvvaBaseline);
    EXPECT_FALSE(metafile.SetExtraIntProperty(rvepTransparent, 1));
    metafile.ReadRVFExtraProperty("transparent=1");
    EXPECT_EQ(metafile.GetRVFExtraPropertyCount(), 0);
}

// A mark is an offset and a length, not the word itself, so each edit has to move it or drop it.
TEST(RVItemMisspellings, MarksFollowTyping)
{
    TestDoc doc;
    TRVTextItemInfo item(&doc);
    const std::string text = "abcdefghijkl";
    // Each row starts from a mark at 5 with length 4, which covers "efgh" as offsets count from 1.
    // An insertion at 3 moves the start to 6, and a deletion at 2 moves it to 4. An insertion at 9
    // touches the end of the word and may extend it, so the mark is dropped, as it is after the
    // deletion at 4.
    const struct {
        const char* what;
        bool insert;
        int offset;
        int expectedStart; // -1: removed
    } cases[] = {
        {"typing before the word", true, 3, 6},
        {"typing just after the word", true, 9, -1},
        {"deleting before the word", false, 2, 4},
        {"deleting inside the word", false, 4, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, marks left by the previous row would be moved along with the new one and
        // spoil the check for null.
        item.ClearMisspellings();
        item.AddMisspelling(5, 4);
        if (c.insert)
            item.UpdateMisspellingsOnInsert(c.offset, text, u'x', &doc);
        else
            item.UpdateMisspellingsOnDelete(c.offset, 1);
        int start = 0, length = 0;
        // Removing the last mark releases the whole list, so null, not an empty list, means that
        // the item has no marks.
        if (c.expectedStart < 0)
            EXPECT_EQ(item.WordPainters, nullptr);
        else {
            ASSERT_TRUE(item.GetMisspellingAt(c.expectedStart, start, length));
            EXPECT_EQ(start, c.expectedStart);
        }
    }
    item.ClearMisspellings();
    item.AddMisspelling(5, 4);
    int start = 0, length = 0;
    // The two queries treat the end differently. The mark covers 5 to 8; GetMisspellingAt also
    // finds it from 9, the position just after the word, while IsMisspelledAt does not.
    EXPECT_TRUE(item.GetMisspellingAt(9, start, length));
    EXPECT_FALSE(item.IsMisspelledAt(9));
    EXPECT_TRUE(item.IsMisspelledAt(8));
    // The text is passed in because the mark holds no letters, and the comparison regards case.
    // The result tells whether something was removed.
    EXPECT_FALSE(item.RemoveMisspellingsOfWord(text, "EFGH"));
    EXPECT_TRUE(item.RemoveMisspellingsOfWord(text, "efgh"));
    EXPECT_EQ(item.WordPainters, nullptr);
}

// Follows the order a split needs: construct the print info, call InitSplit, then SplitAt once per
// page break.
TEST(RVItemSplit, TallPictureSplitsAtPageBreaks)
{
    TRVGraphicItemInfo picture(nullptr, std::make_unique<TRVBitmapGraphic>(qv::Bitmap(10, 1000)), rvvaBaseline);
    // With no spacing the item is exactly as high as its bitmap, so the slices below add up to
    // 1000.
    picture.Spacing = 0;
    picture.MinHeightOnPage = 100;
    const TRVScreenAndDevice sad;
    TRVMultiImagePrintInfo info(&picture);
    int available = 0;
    std::unique_ptr<TRVFootnoteRefList> notes;
    // Splitting before InitSplit is an error and throws; it does not just return false.
    EXPECT_THROW(info.SplitAt(500, sad, false, available, notes, false), EZozaRizaError);
    ASSERT_TRUE(info.InitSplit(sad));
    EXPECT_TRUE(info.CanSplitFirst(500, sad, false, false, false));
    // A refused split returns false and leaves the parts as they were. At 950 the remainder is
    // 1000 - 950 = 50, below the MinHeightOnPage of 100. The count of 2 after the next call shows
    // that nothing was added here.
    EXPECT_FALSE(info.SplitAt(950, sad, false, available, notes, false)) << "the remainder would be 50";
    ASSERT_TRUE(info.SplitAt(500, sad, false, available, notes, false));
    ASSERT_EQ(info.PartsList.Count(), 2);
    // The slices must join without gap or overlap: the first covers 0 to 500 and the second starts
    // where it ends.
    for (int i = 0; i < 2; ++i) {
        auto* part = static_cast<TRVImagePrintPart*>(info.PartsList.Get(i));
        EXPECT_EQ(part->SliceTop, 500 * i);
        EXPECT_EQ(part->SliceHeight, 500);
    }
    // A picture with a minimum height on the page is printed through the splittable info, so the
    // page layout can divide it.
    auto drawItem = picture.CreatePrintingDrawItem(nullptr, sad);
    EXPECT_NE(dynamic_cast<TRVMultiImagePrintInfo*>(drawItem.get()), nullptr);
}

TEST_F(ItemFixture, PictureSizesAndRVF)
{
    auto picture = PictureItem(&doc, 32, 16);
    // One pixel of default spacing on either side is included: 32 + 2 = 34 and 16 + 2 = 18.
    EXPECT_EQ(picture->GetWidth(style.get()), 34);
    EXPECT_EQ(picture->GetHeight(style.get()), 18);
    picture->Alt = "pic";
    picture->ParaNo = 0;
    doc.AddItem("name", std::move(picture));

    // Without the option to save bodies the record holds two lines, the name and the alt text, and
    // its fifth field is 1. The loader then has to ask the application for the picture by name.
    TRVMemoryStream noBody;
    doc.SaveRVFToStream(noBody, false, qv::clNone);
    EXPECT_EQ(StreamText(noBody), "-8 1 3\r\n-3 2 0 0 1 0 0\r\nname\r\nalt=pic\r\n");
    TestDoc reader(style.get());
    noBody.SetPosition(0);
    int index = 0;
    // Loading still reports success, since a picture that is not supplied counts as dropped and
    // not as a damaged stream.
    EXPECT_TRUE(reader.InsertRVFFromStream(noBody, index));
    EXPECT_EQ(reader.PictureRequests, std::vector<std::string>{"name"});
    EXPECT_EQ(reader.GetItemCount(), 0) << "a picture the application did not supply is dropped";

    // Covers both body forms. The fifth header field tells the reader which follows: 0 for text
    // and 2 for binary. The line count is 4: name, class, alt text and body.
    for (TRVFOptions options : {rvfoSavePicturesBody, rvfoSavePicturesBody | rvfoSaveBinary}) {
        SCOPED_TRACE(options);
        doc.RVFOptions = options;
        TRVMemoryStream stream;
        ASSERT_TRUE(doc.SaveRVFToStream(stream, false, qv::clNone));
        const std::string text = StreamText(stream);
        const std::string head = std::string("-8 1 3\r\n-3 4 0 0 ") + ((options & rvfoSaveBinary) ? "2" : "0")
            + " 0 0\r\nname\r\nTBitmap\r\nalt=pic\r\n";
        // Just the start is compared, as the body is the long image data; reading it back below
        // checks the rest.
        EXPECT_EQ(text.substr(0, head.size()), head);
        TestDoc copy(style.get());
        // Writing leaves the position at the end, so the stream must be rewound or the reader
        // would find nothing.
        stream.SetPosition(0);
        int at = 0;
        ASSERT_TRUE(copy.InsertRVFFromStream(stream, at));
        ASSERT_EQ(copy.GetItemCount(), 1);
        auto* read = dynamic_cast<TRVGraphicItemInfo*>(copy.GetItem(0));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetImageWidth(nullptr), 32);
        EXPECT_EQ(read->Alt, "pic");
        EXPECT_EQ(copy.GetItemTextRaw(0), "name");
    }
}

TEST_F(ItemFixture, PictureHTMLEscapesTexts)
{
    auto picture = PictureItem(&doc, 32, 16);
    picture->Alt = "a\"<b";
    picture->Hint = "x&y";
    int counter = 0;
    TRVHTMLSaveContext context;
    // File names are made of the prefix and a counter that the caller owns. It is raised before
    // use, so from 0 the first file is img1, and the second save of the same picture gives img2.
    context.ImagesPrefix = "img";
    context.ImageCounter = &counter;
    EXPECT_EQ(Save([&](TStream& s) { picture->SaveToHTML(s, doc, 0, "", context); }),
        "<img alt=\"a&quot;&lt;b\" hspace=1 vspace=1 title=\"x&amp;y\" src=\"img1.bmp\">");
    // An empty alt is still written as an attribute, while an empty hint leaves out the title and
    // no spacing attributes appear. The XHTML option closes the tag with a slash.
    picture->Alt.clear();
    picture->Hint.clear();
    picture->Spacing = 0;
    context.UseCSS = true;
    context.SaveOptions = rvsoXHTML;
    picture->VAlign = rvvaMiddle;
    EXPECT_EQ(Save([&](TStream& s) { picture->SaveToHTML(s, doc, 0, "", context); }),
        "<img align=\"middle\" alt=\"\" src=\"img2.bmp\" />");
}

TEST(RVItemRTF, PictureWriter)
{
    TRVBitmapGraphic oneRow(qv::Bitmap(5, 1));
    // At 15 twips per pixel the 5 by 1 bitmap gives goals of 75 and 15. The requested width of 10
    // is twice the real one, hence a scale of 200, and the zero height adds no vertical scale.
    const std::string rtf = Save([&](TStream& s) { RVSaveImageToRTF(s, 15, &oneRow, 10, 0, 0); });
    EXPECT_EQ(rtf.rfind("{\\pict\\picscalex200\\dibitmap0\\wbmwidthbytes5\\picw5\\pich1\\picwgoal75\\pichgoal15 ", 0), 0u)
        << rtf;
    EXPECT_EQ(rtf.back(), '}');
    // A null graphic writes nothing at all, not even an empty group.
    EXPECT_EQ(Save([](TStream& s) { RVSaveImageToRTF(s, 15, nullptr, 0, 0, 0); }), "");
    // With two rows the row size is the padded one: 5 pixels of 3 bytes are 15, rounded up to a
    // multiple of 4 gives 16.
    TRVBitmapGraphic twoRows(qv::Bitmap(5, 2));
    EXPECT_NE(Save([&](TStream& s) { RVSaveImageToRTF(s, 15, &twoRows, 0, 0, 0); }).find("\\wbmwidthbytes16"),
        std::string::npos);
}

TEST_F(ItemFixture, BreakForms)
{
    TRVBreakItemInfo line(&doc, 1, rvbrsLine, qv::clNone);
    // The first argument is the wanted number of characters, and 0 still gives one. The character
    // depends on the line width: a width of 1 gives a hyphen, a width of 3 an equals sign.
    EXPECT_EQ(line.AsText(0, &doc, "", false, false), "-");
    TRVBreakItemInfo thick(&doc, 3, rvbrsLine, qv::clRed);
    EXPECT_EQ(thick.AsText(5, &doc, "", false, false), "=====");

    // The colour clNone means that no colour is written, with or without CSS. A real colour goes
    // into a style attribute with CSS and into a color attribute without it.
    TRVHTMLSaveContext context;
    EXPECT_EQ(Save([&](TStream& s) { line.SaveToHTML(s, doc, 0, "", context); }), "<hr noshade size=1>");
    context.UseCSS = true;
    EXPECT_EQ(Save([&](TStream& s) { line.SaveToHTML(s, doc, 0, "", context); }), "<hr noshade size=1>");
    EXPECT_EQ(Save([&](TStream& s) { thick.SaveToHTML(s, doc, 0, "", context); }),
        "<hr noshade size=3 style=\"color : #ff0000\">");
    context.UseCSS = false;
    thick.Hint = "a<b";
    EXPECT_EQ(Save([&](TStream& s) { thick.SaveToHTML(s, doc, 0, "", context); }),
        "<hr noshade size=3 title=\"a&lt;b\" color=\"#ff0000\">");

    TRVColorList colors;
    colors.Add(qv::clBlack);
    TRVIntegerList overrides;
    // The colour table has to be filled before SaveRTF, which writes an index and not the colour.
    // Black is entry 0, so red becomes entry 1 and shows up as brdrcf1.
    thick.FillRTFTables(colors, overrides, doc);
    TRVRTFSaveContext rtf;
    rtf.ColorList = &colors;
    const struct {
        int level;
        const char* expected;
    } levels[] = {
        {0, "\\pard\\plain\\fs6\\brdrb\\brdrs\\brdrw45\\brdrcf1"},
        {1, "\\pard\\intbl\\itap1\\plain\\fs6\\brdrb\\brdrs\\brdrw45\\brdrcf1"},
        {2, "\\pard\\itap2\\plain\\fs6\\brdrb\\brdrs\\brdrw45\\brdrcf1"},
    };
    // The level is the table nesting depth. Level 0 writes no table words, level 1 writes intbl
    // with itap1, and level 2 writes itap2 alone. The border width is 3 times 15, that is 45.
    for (const auto& l : levels) {
        rtf.Level = l.level;
        EXPECT_EQ(Save([&](TStream& s) { thick.SaveRTF(s, doc, 0, rtf); }), l.expected);
    }

    // An empty tail is valid and leaves the defaults in place, so a record without these fields
    // still loads.
    TRVBreakItemInfo read(&doc);
    std::string_view tail;
    ASSERT_TRUE(read.ReadRVFHeaderTail(tail, &doc));
    EXPECT_EQ(read.Color, qv::clNone);
    EXPECT_EQ(read.LineWidth, 1);
    EXPECT_EQ(read.Style, rvbrsLine);
}

TEST_F(ItemFixture, TabStyleHTMLAndPainting)
{
    TRVTabItemInfo tab(&doc);
    // INT_MAX stands for the default text style of the paragraph. If the paragraph sets none, with
    // DefStyleNo at -1, the result falls back to style 0.
    tab.TextStyleNo = INT_MAX;
    tab.ParaNo = 1;
    style->ParaStyles()[1].DefStyleNo = -1;
    EXPECT_EQ(tab.GetActualTextStyleNo(style.get()), 0);
    style->ParaStyles()[1].DefStyleNo = 2;
    EXPECT_EQ(tab.GetActualTextStyleNo(style.get()), 2);

    // Plain and non-breaking spaces alternate, because a browser would collapse a run of plain
    // ones into one.
    TRVHTMLSaveContext context;
    EXPECT_EQ(Save([&](TStream& s) { tab.SaveToHTML(s, doc, 0, "", context); }),
        " &nbsp; &nbsp; &nbsp; &nbsp;");
    // The leader is repeated until it covers the width of the tab: two copies of a two-character
    // leader are needed for 3 spaces. It is escaped like other text.
    style->SpacesInTab = 3;
    tab.Leader = ".<";
    EXPECT_EQ(Save([&](TStream& s) { tab.SaveToHTML(s, doc, 0, "", context); }), ".&lt;.&lt;");
    EXPECT_EQ(Save([&](TStream& s) { tab.SaveRTF(s, doc, 0, {}); }), "\\tab ");
    EXPECT_EQ(tab.AsText(0, &doc, "", false, false), "\t");

    qv::FixedFontMetrics metrics(5);
    qv::RecordingCanvas canvas(metrics, 200, 100);
    TRVDrawLineInfo piece;
    int extra = 0;
    // The width stays 0 here because a tab's width depends on where it stands in the line. The
    // test therefore sets Width itself before painting.
    const int descent = tab.AdjustToDocWidth(600, piece, nullptr, canvas, doc, false, extra, false, false);
    EXPECT_EQ(piece.Width, 0);
    EXPECT_GT(piece.Height, 0);
    EXPECT_EQ(descent, piece.Height / 5);
    piece.Width = 40;
    canvas.Clear();
    tab.Leader = ".";
    tab.Paint(0, 0, canvas, 0, *style, piece);
    // Leader copies at 5, 10 ... 30: one leader width stays empty at each end.
    EXPECT_EQ(canvas.Lines("TextOut").size(), 6u);
}

// Every output path has to cope with a missing list, since the index alone says nothing about a
// picture.
TEST_F(ItemFixture, BulletWithoutImageListIsSafe)
{
    TRVBulletItemInfo bullet(&doc);
    bullet.ImageIndex = 3;
    EXPECT_FALSE(bullet.GetBoolValue(1));
    // With no image the width is just the spacing, one pixel on either side.
    EXPECT_EQ(bullet.GetWidth(style.get()), 2);
    qv::RecordingCanvas canvas;
    TRVDrawLineInfo piece;
    bullet.Paint(0, 0, canvas, rvidsSelected | rvidsCurrent, *style, piece);
    EXPECT_TRUE(canvas.Log().empty());
    qv::Bitmap bitmap(4, 4);
    EXPECT_FALSE(bullet.PrintToBitmap(bitmap, false, doc, piece, -1, rvcmColor));
    TRVHTMLSaveContext context;
    EXPECT_EQ(Save([&](TStream& s) { bullet.SaveToHTML(s, doc, 0, "", context); }), "");
    EXPECT_EQ(Save([&](TStream& s) { bullet.SaveRTF(s, doc, 0, {}); }), "");
    // The list is written as 0 when there is none, while the image index is kept.
    EXPECT_EQ(bullet.GetRVFHeaderTail(&doc), "0 3");
}

TEST_F(ItemFixture, BulletsAndHotspotsThroughRVFAndHTML)
{
    TCustomImageList list(16, 16);
    // RVF stores this number in place of the list, and the reader looks it up in the document's
    // ImageLists. With three images the valid indices are 0 to 2.
    list.Tag = 7;
    list.Images.assign(3, qv::Bitmap(16, 16));
    doc.ImageLists[7] = &list;

    auto hotspot = std::make_unique<TRVHotspotItemInfo>(&doc);
    // With two numbers the hot image takes the same index as the normal one, here 2; a third
    // number sets it separately.
    std::string_view tail = "7 2";
    ASSERT_TRUE(hotspot->ReadRVFHeaderTail(tail, &doc));
    EXPECT_EQ(hotspot->HotImageIndex, 2);
    EXPECT_FALSE(hotspot->GetBoolValueEx(4, style.get()));
    // Index 5 is beyond the three images, so reading fails and leaves a warning.
    tail = "7 5";
    EXPECT_FALSE(hotspot->ReadRVFHeaderTail(tail, &doc));
    EXPECT_TRUE(doc.Warnings & rvfwConvLargeImageIdx);
    // With this option an index that is too large becomes 0 and reading succeeds: the hot index 9
    // turns into 0.
    doc.RVFOptions = rvfoConvLargeImageIdxToZero;
    tail = "7 1 9";
    ASSERT_TRUE(hotspot->ReadRVFHeaderTail(tail, &doc));
    EXPECT_EQ(hotspot->HotImageIndex, 0);
    // Put back so that the option does not affect the saving below.
    doc.RVFOptions = 0;

    auto bullet = std::make_unique<TRVBulletItemInfo>(&doc);
    bullet->ImageList = &list;
    bullet->ImageIndex = 1;
    bullet->Alt = "dot";
    bullet->ParaNo = 0;
    doc.AddItem("b", std::move(bullet));
    TRVMemoryStream stream;
    doc.SaveRVFToStream(stream, false, qv::clNone);
    EXPECT_EQ(StreamText(stream), "-8 1 3\r\n-6 2 0 0 0 0 7 1\r\nb\r\nalt=dot\r\n");
    TestDoc copy(style.get());
    // The stream carries the number 7 and no images, so the reading document needs its own entry
    // for it.
    copy.ImageLists[7] = &list;
    stream.SetPosition(0);
    int index = 0;
    ASSERT_TRUE(copy.InsertRVFFromStream(stream, index));
    ASSERT_EQ(copy.GetItemCount(), 1);
    EXPECT_EQ(static_cast<TRVBulletItemInfo*>(copy.GetItem(0))->Alt, "dot");

    int counter = 0;
    TRVList<TRVHTMLBulletInfo> bullets;
    TRVHTMLSaveContext context;
    context.ImagesPrefix = "b";
    context.ImageCounter = &counter;
    // The list outlives the single calls and remembers which pictures were already written,
    // together with their background. That is how the second call finds b1.bmp again.
    context.Bullets = &bullets;
    const std::string first = Save([&](TStream& s) { copy.GetItem(0)->SaveToHTML(s, copy, 0, "", context); });
    const std::string second = Save([&](TStream& s) { copy.GetItem(0)->SaveToHTML(s, copy, 0, "", context); });
    EXPECT_EQ(first, "<img  alt=\"dot\" hspace=1 vspace=1 src=\"b1.bmp\">");
    EXPECT_EQ(second, first) << "the same picture on the same background shares its file";
    // The background is part of the comparison, so a new page colour forces a second file, and two
    // pictures have been saved in all.
    context.CurrentFileColor = qv::clRed;
    Save([&](TStream& s) { copy.GetItem(0)->SaveToHTML(s, copy, 0, "", context); });
    EXPECT_EQ(copy.SavedPictures.size(), 2u);
}

TEST_F(ItemFixture, HotPicturesAndHotspotsFireTheirJumps)
{
    auto hotPicture = std::make_unique<TRVHotGraphicItemInfo>(
        &doc, std::make_unique<TRVBitmapGraphic>(qv::Bitmap(4, 4)), rvvaBaseline);
    const struct {
        const char* what;
        std::unique_ptr<TCustomRVItemInfo> item;
        bool fires;
    } rows[] = {
        {"hot picture", std::move(hotPicture), true},
        {"hotspot", std::make_unique<TRVHotspotItemInfo>(&doc), true},
        {"picture", PictureItem(&doc, 4, 4), false},
        {"bullet", std::make_unique<TRVBulletItemInfo>(&doc), false},
    };
    // The jump number reported is the document's first number plus the item's index: 10 + 3 = 13.
    doc.FirstJumpNo = 10;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.item->GetBoolValueEx(2, style.get()), row.fires) << "a hyperlink";
        row.item->JumpIndex = 3;
        // The record of jumps is emptied for each row, so a jump fired by the previous item cannot
        // be counted for this one.
        doc.Jumps.clear();
        doc.Formatted = false;
        row.item->Execute(&doc);
        EXPECT_TRUE(doc.Jumps.empty()) << "a document that is not formatted numbers no jumps";
        doc.Formatted = true;
        row.item->Execute(&doc);
        EXPECT_EQ(doc.Jumps, row.fires ? std::vector<int>{13} : std::vector<int>{});
    }
}

TEST_F(ItemFixture, ControlItems)
{
    auto item = std::make_unique<TRVControlItemInfo>(&doc, std::make_unique<FakeControl>(), rvvaBaseline);
    TRVControlItemInfo& control = *item;
    control.PercentWidth = 50;
    qv::RecordingCanvas canvas;
    TRVDrawLineInfo piece;
    int extra = 0;
    const TRVScreenAndDevice sad;
    // Half of 600 is 300 for the item, and the control gets 298 because one pixel of spacing on
    // either side is taken off.
    control.AdjustToDocWidth(600, piece, &sad, canvas, doc, false, extra, false, false);
    EXPECT_EQ(control.Control->Width(), 298);
    EXPECT_EQ(piece.Width, 300);
    EXPECT_TRUE(control.GetBoolValueEx(6, style.get()));

    // A percentage above 100 is not applied: the control keeps its 298 and the item no longer
    // counts as sized by percentage.
    control.PercentWidth = 150;
    EXPECT_EQ(control.GetMinWidth(nullptr, nullptr, &doc), 20);
    EXPECT_EQ(control.AdjustToDocWidth(600, piece, &sad, canvas, doc, false, extra, false, false), 1);
    EXPECT_EQ(control.Control->Width(), 298);
    EXPECT_FALSE(control.GetBoolValueEx(6, style.get()));

    control.PercentWidth = 0;
    // The bitmap starts smaller than the control and has to be resized by the call. The pixel at
    // 50, 10 lies outside the first size, so it proves both the resizing and the painting.
    qv::Bitmap bitmap(10, 10);
    EXPECT_TRUE(control.PrintToBitmap(bitmap, false, doc, piece, -1, rvcmColor));
    EXPECT_EQ(bitmap.Width(), 298);
    EXPECT_EQ(bitmap.GetPixel(50, 10), qv::clRed);

    // A hidden control is not printed. Visibility is written as an extra property when it is off.
    control.ReadRVFExtraProperty("visible=0");
    EXPECT_FALSE(control.Visible);
    EXPECT_FALSE(control.PrintToBitmap(bitmap, false, doc, piece, -1, rvcmColor));
    EXPECT_EQ(Save([&](TStream& s) { control.SaveRVFExtraProperties(s); }), "visible=0\r\n");

    item->ParaNo = 0;
    doc.AddItem("edit1", std::move(item));
    EXPECT_EQ(doc.FindControlItemNo(static_cast<TRVControlItemInfo*>(doc.GetItem(0))->Control.get()), 0);
    TRVMemoryStream stream;
    // Without a body the record keeps just the name and the properties, and the loader asks the
    // application for the control by that name.
    doc.SaveRVFToStream(stream, false, qv::clNone);
    EXPECT_EQ(StreamText(stream), "-8 1 3\r\n-5 2 0 0 1 0 0\r\nedit1\r\nvisible=0\r\n");
    TestDoc reader(style.get());
    stream.SetPosition(0);
    int index = 0;
    reader.InsertRVFFromStream(stream, index);
    EXPECT_EQ(reader.ControlRequests, std::vector<std::string>{"edit1"});

    // Has to come before the body is read, because the loader creates the control from the class
    // name in the record.
    RegisterRVControlClass("TFakeEdit", [] { return std::make_unique<FakeControl>(); });
    doc.RVFOptions = rvfoSaveControlsBody;
    TRVMemoryStream body;
    doc.SaveRVFToStream(body, false, qv::clNone);
    // The four lines are the name, the class, the property and the body as hexadecimal digits of
    // "body".
    EXPECT_EQ(StreamText(body), "-8 1 3\r\n-5 4 0 0 0 0 0\r\nedit1\r\nTFakeEdit\r\nvisible=0\r\n626F6479\r\n");
    TestDoc withBody(style.get());
    body.SetPosition(0);
    index = 0;
    ASSERT_TRUE(withBody.InsertRVFFromStream(body, index));
    ASSERT_EQ(withBody.GetItemCount(), 1);
    auto* read = static_cast<TRVControlItemInfo*>(withBody.GetItem(0));
    EXPECT_EQ(static_cast<FakeControl*>(read->Control.get())->Body, "body");
    EXPECT_FALSE(read->Control->Visible());
}

namespace {

// Draws a recognisable text instead of the picture, so one TextOut in the canvas log shows that
// painting went through the animator. Item is a plain pointer back to the item that owns the
// animator.
class FakeAnimator : public TRVAnimator {
public:
    void Draw(int x, int y, qv::Canvas& canvas) override { canvas.TextOut(x, y, "frame"); }
    void Rebind(TCustomRVData*, TRVGraphicItemInfo* item) override { Item = item; }
    TRVGraphicItemInfo* Item = nullptr;
};

} // namespace

TEST_F(ItemFixture, AnimatorsComeFromTheAnimationLayer)
{
    // The hook is static and thus shared by all pictures. It creates an animator where there is
    // none and keeps an existing one, so repeated updates do not restart it.
    TRVGraphicItemInfo::AnimationHook = [](TRVGraphicItemInfo& item, TCustomRVData&,
                                            std::unique_ptr<TRVAnimator>& animator) {
        if (!animator) {
            auto made = std::make_unique<FakeAnimator>();
            made->Item = &item;
            animator = std::move(made);
        }
    };
    auto picture = PictureItem(&doc, 8, 8);
    picture->UpdateAnimator(&doc);
    EXPECT_EQ(picture->Animator, nullptr) << "the document shows no animations";
    doc.Animate = true;
    picture->UpdateAnimator(&doc);
    ASSERT_NE(picture->Animator, nullptr);
    EXPECT_TRUE(picture->GetBoolValue(8));
    qv::RecordingCanvas canvas;
    TRVDrawLineInfo piece;
    picture->Paint(0, 0, canvas, 0, *style, piece);
    EXPECT_EQ(canvas.Lines("TextOut").size(), 1u);

    auto copy = PictureItem(&doc, 8, 8);
    // The animator moves instead of being copied: the source loses it and Rebind points it at the
    // new item, or it would go on referring to the old one.
    copy->TransferAnimator(*picture, &doc);
    EXPECT_EQ(picture->Animator, nullptr);
    ASSERT_NE(copy->Animator, nullptr);
    EXPECT_EQ(static_cast<FakeAnimator*>(copy->Animator.get())->Item, copy.get());
    // An item kept for undo is not shown, so it gives up its animator.
    copy->MovingToUndoList(0, nullptr, nullptr);
    EXPECT_EQ(copy->Animator, nullptr);
    // Cleared so that later tests in the process do not get the fake animator.
    TRVGraphicItemInfo::AnimationHook = nullptr;
}

TEST_F(ItemFixture, BadPictureAndControlRecordsSetLoadWarnings)
{
    // A body that does not decode still produces an item with a warning, while an unknown class
    // fails the whole load. With the matching ignore option the record is skipped and loading
    // succeeds with no item. The warning is set in every row, ignored or not.
    const struct {
        const char* what;
        const char* rvf;
        TRVFOptions options;
        bool ok;
        int items;
        TRVFWarnings warning;
    } cases[] = {
        {"damaged picture body", "-8 1 3\r\n-3 3 0 0 0 0 0\r\nname\r\nTBitmap\r\n4142\r\n", 0, true, 1,
            rvfwInvalidPicture},
        {"unknown picture class", "-8 1 3\r\n-3 3 0 0 0 0 0\r\nname\r\nTGIFImage\r\n4142\r\n", 0, false, 0,
            rvfwUnknownPicFmt},
        {"unknown picture class ignored", "-8 1 3\r\n-3 3 0 0 0 0 0\r\nname\r\nTGIFImage\r\n4142\r\n",
            rvfoIgnoreUnknownPicFmt, true, 0, rvfwUnknownPicFmt},
        {"unknown control class", "-8 1 3\r\n-5 3 0 0 0 0 0\r\nname\r\nTNoSuchControl\r\n4142\r\n", 0, false, 0,
            rvfwUnknownCtrls},
        {"unknown control class ignored", "-8 1 3\r\n-5 3 0 0 0 0 0\r\nname\r\nTNoSuchControl\r\n4142\r\n",
            rvfoIgnoreUnknownCtrls, true, 0, rvfwUnknownCtrls},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDoc reader(style.get());
        reader.RVFOptions = c.options;
        TRVMemoryStream stream;
        stream.WriteString(c.rvf);
        stream.SetPosition(0);
        int index = 0;
        EXPECT_EQ(reader.InsertRVFFromStream(stream, index), c.ok);
        EXPECT_EQ(reader.GetItemCount(), c.items);
        // Tests the one expected bit, so further warnings do not fail the row.
        EXPECT_TRUE(reader.Warnings & c.warning);
    }
}
