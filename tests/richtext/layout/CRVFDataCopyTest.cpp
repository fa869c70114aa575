// Copying the selection: the options matrix, OnCopy alone, the RVF block's length, the selected
// picture, and a viewer's copy shortcut.
#include "RVLayoutTestSupport.h"

#include "platform/Clipboard.h"
#include "platform/InputState.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVStyle.h"
#include "richtext/layout/ZozaRiza.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <gtest/gtest.h>

namespace {

// Stands in for a document with a copy handler. HasOnCopy answers from a switch that the test
// sets, and DoCopy counts a call only while that switch is on, so a call made with no handler
// assigned does not show in Copies.
class CopyDoc : public TestFormattedDoc {
public:
    using TestFormattedDoc::TestFormattedDoc;
    bool OnCopyAssigned = false;
    int Copies = 0;
    bool HasOnCopy() override { return OnCopyAssigned; }
    void DoCopy() override { Copies += OnCopyAssigned ? 1 : 0; }
};

// A formatted document of three items: item 0 is the 8-bit text "abc ", item 1 two UTF-16
// characters and item 2 a 10 by 10 picture. The selections below are given as item number and
// offset, first for the start and then for the end.
struct Layout {
    Layout()
        : style(MakeLayoutStyleSheet())
        , metrics(10)
        , canvas(metrics, 800, 600)
        , doc(style.get(), &canvas)
    {
        style->TextStyles()[1].Unicode = true;
        doc.AddTextA("abc ", 0, 0);
        // The bytes are U+65E5 and U+672C, low byte first, which is why style 1 must be marked
        // Unicode beforehand. Paragraph -1 continues the paragraph of "abc ".
        doc.AddTextW(std::string("\xE5\x65\x2C\x67", 4), 1, -1); // two CJK characters
        auto picture = MakePicture(&doc, 10, 10);
        picture->Image = std::make_unique<TRVBitmapGraphic>(qv::Bitmap(10, 10));
        doc.AddItem("", std::move(picture));
        doc.FormatAll();
    }
    // The order of these members matters: the canvas is built on the metrics and the document on
    // the style and canvas, so each must be constructed before, and destroyed after, what uses it.
    std::unique_ptr<TRVStyle> style;
    qv::FixedFontMetrics metrics;
    qv::RecordingCanvas canvas;
    CopyDoc doc;
};

// The names are sorted so that comparisons do not depend on the order in which the clipboard lists
// them. A clipboard without data gives an empty list.
std::vector<std::string> ClipboardMimeTypes()
{
    std::vector<std::string> types;
    if (const QMimeData* data = QGuiApplication::clipboard()->mimeData())
        for (const QString& type : data->formats())
            types.push_back(type.toStdString());
    std::sort(types.begin(), types.end());
    return types;
}

} // namespace

TEST(CRVFDataCopyTest, OptionsDecideTheFormatsAndWhetherCopyingIsConfigured)
{
    const std::string rvf = "application/x-qv-zozariza-format";
    struct Case {
        TRVOptions options;
        bool onCopy;
        bool configured;
        std::vector<std::string> mime; // empty with untouched: the sentinel text stays
        std::string text;
    } cases[] = {
        {0, false, false, {"text/plain"}, "sentinel"},
        {0, true, true, {}, ""},
        {rvoAutoCopyRVF, false, true, {rvf}, ""},
        {rvoAutoCopyText, false, true, {"text/plain"}, "c ??"},
        {rvoAutoCopyUnicodeText, false, true, {"text/plain"}, "c \xE6\x97\xA5\xE6\x9C\xAC"},
        // Both text options: only the Unicode text, so nothing is lost to the code page.
        {rvoAutoCopyText | rvoAutoCopyUnicodeText, false, true, {"text/plain"}, "c \xE6\x97\xA5\xE6\x9C\xAC"},
        {rvoAutoCopyImage, false, true, {}, ""}, // no picture alone in the selection
        {rvoAutoCopyRTF, false, true, {"text/rtf"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.options) + (c.onCopy ? " OnCopy" : ""));
        Layout layout;
        layout.doc.Options = c.options;
        layout.doc.OnCopyAssigned = c.onCopy;
        // Text offsets count from 1 and name the place before a character. Offset 3 of "abc " to
        // offset 3 of the two-character item is therefore "c " and both ideographs.
        layout.doc.SetSelectionBounds(0, 3, 1, 3);
        // The sentinel tells an untouched clipboard from an emptied one: options 0 without a
        // handler leave it there, while options 0 with a handler end with no format at all.
        qv::SetClipboardText("sentinel");
        EXPECT_EQ(layout.doc.Copy(qv::clNone, nullptr), c.configured);
        EXPECT_EQ(layout.doc.Copies, c.onCopy ? 1 : 0);
        EXPECT_EQ(ClipboardMimeTypes(), c.mime);
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.text);
    }
    // Nothing selected: configured, but the clipboard is left alone.
    Layout layout;
    layout.doc.Options = rvoAutoCopyText;
    qv::SetClipboardText("sentinel");
    EXPECT_TRUE(layout.doc.Copy(qv::clNone, nullptr));
    EXPECT_EQ(qv::ClipboardText(), "sentinel");
}

TEST(CRVFDataCopyTest, RvfBlockStartsWithItsLengthAndReadsBack)
{
    Layout layout;
    layout.doc.Options = rvoAutoCopyRVF | rvoAutoCopyImage;
    layout.doc.SetSelectionBounds(0, 2, 0, 4);
    ASSERT_TRUE(layout.doc.Copy(qv::clNone, nullptr));
    const std::optional<std::string> block = qv::ClipboardGetFormat(RVClipboardFormat());
    ASSERT_TRUE(block);
    // The length is read by index from the first four bytes, so a shorter block has to end the
    // test here.
    ASSERT_GT(block->size(), 4u);
    std::uint32_t length = 0;
    // The lowest byte comes first: 2C 01 00 00 would give 0x2C + 0x100 = 300. Going through
    // unsigned char keeps bytes above 0x7F from being sign-extended into the higher ones.
    for (int i = 0; i < 4; ++i)
        length |= static_cast<std::uint32_t>(static_cast<unsigned char>((*block)[static_cast<size_t>(i)])) << (8 * i);
    EXPECT_EQ(length + 4, block->size());
    TRVMemoryStream stream;
    stream.Write(block->data() + 4, static_cast<std::int64_t>(length));
    // Writing leaves the stream at its end; loading has to start from the beginning.
    stream.Seek(0, 0);
    Layout target;
    // The fixture comes with three items, which would spoil the count of one expected after
    // loading.
    target.doc.Clear();
    qv::TColor color = qv::clNone;
    ASSERT_TRUE(target.doc.LoadRVFFromStream(stream, color));
    ASSERT_EQ(target.doc.GetItemCount(), 1);
    EXPECT_EQ(target.doc.GetItemTextRaw(0), "bc");
    // The image option is on, but this selection holds only text, so no bitmap is offered.
    EXPECT_FALSE(qv::ClipboardHasFormat(qv::CF_DIB));

    // The picture selected with the text edges around it goes as a bitmap too.
    layout.doc.SetSelectionBounds(1, 3, 2, 1);
    // Offset 3 of item 1 lies past its second character and offset 1 of item 2 past the picture,
    // so the selection touches the text without containing any of it.
    ASSERT_TRUE(layout.doc.Copy(qv::clNone, nullptr));
    const std::optional<std::string> dib = qv::ClipboardGetFormat(qv::CF_DIB);
    ASSERT_TRUE(dib);
    EXPECT_EQ(qv::BitmapFromDib(*dib).Width(), 10);
    EXPECT_TRUE(qv::ClipboardHasFormat(RVClipboardFormat()));
}

TEST(CRVFDataCopyTest, RtfIsTheSelectionAsACompleteFile)
{
    Layout layout;
    layout.doc.Options = rvoAutoCopyRTF | rvoAutoCopyUnicodeText;
    layout.doc.SetSelectionBounds(0, 2, 0, 4);
    ASSERT_TRUE(layout.doc.Copy(qv::clYellow, nullptr));
    const std::optional<std::string> rtf = qv::ClipboardGetFormat(RVRTFClipboardFormat());
    ASSERT_TRUE(rtf);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(rtf->rfind("{\\rtf1", 0), 0u) << *rtf;
    EXPECT_EQ(rtf->back(), '}');
    // The selected characters only, and the background colour the control passed.
    EXPECT_NE(rtf->find("bc"), std::string::npos);
    EXPECT_EQ(rtf->find("abc"), std::string::npos);
    EXPECT_NE(rtf->find("\\red255\\green255\\blue0"), std::string::npos);
    EXPECT_EQ(qv::ClipboardText(), "bc");
}

TEST(CRVFDataCopyTest, ViewerCopiesOnItsShortcutAndFiresOnCopyAlone)
{
    auto style = MakeLayoutStyleSheet();
    TZozaRiza viewer;
    viewer.SetStyle(style.get());
    viewer.resize(200, 100);
    viewer.show();
    QApplication::processEvents();
    viewer.AddText("alpha beta", 0, 0);
    viewer.Format();
    viewer.Options = rvoAllowSelection | rvoAutoCopyUnicodeText;
    // In "alpha beta" the "b" is character 7 and offset 11 lies past the last one, which selects
    // "beta".
    viewer.RVData().SetSelectionBounds(0, 7, 0, 11);
    qv::SetClipboardText("sentinel");
    viewer.KeyDown('C', qv::ssCtrl);
    EXPECT_EQ(qv::ClipboardText(), "beta");
    int copies = 0;
    viewer.Options = rvoAllowSelection;
    viewer.OnCopy = [&](TCustomZozaRiza&) { ++copies; };
    // The selection is still "beta", but no format option is on. Having a handler is enough for
    // copying to count as configured, and since the handler puts nothing there, the clipboard ends
    // up empty.
    EXPECT_TRUE(viewer.CopyDefault());
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(qv::ClipboardText(), "");
}
