// Drag and drop: the drop target's effects, the drag source's formats, refusals and rendering,
// every format through QMimeData and the readers, damaged blocks, the drag loop (a click without
// moving, Escape, a drop), the drop caret and the insertion tests of protected text; RTF that
// LibreOffice wrote, dropped through Qt's drag events.
#include "RVLayoutTestSupport.h"

#include "platform/Bitmap.h"
#include "platform/CodePage.h"
#include "platform/DragDrop.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/io/RVRTFProps.h"
#include "richtext/layout/RVDragDrop.h"

#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <sstream>

#include <gtest/gtest.h>

namespace {

// Stands for both a viewer and an editor: it reports no caret record until a test sets HasCaret,
// after which the document keeps its drop caret in Caret.
class DragDoc : public TestFormattedDoc {
public:
    using TestFormattedDoc::TestFormattedDoc;
    TRVDragDropCaretInfo Caret;
    bool HasCaret = false;
    TRVDragDropCaretInfo* GetDragDropCaretInfo() override { return HasCaret ? &Caret : nullptr; }
};

// The document gets plain pointers to the style sheet and the canvas, and the canvas uses the
// metrics. The members are therefore declared in the order style, metrics, canvas, doc, which
// builds doc last and destroys it first.
struct Layout {
    Layout()
        : style(MakeLayoutStyleSheet())
        , metrics(10)
        , canvas(metrics, 800, 600)
        , doc(style.get(), &canvas)
    {
        // This replaces the whole option set. A test that needs another option adds it with |=, as
        // the drag loop test does with rvoDisallowDrag.
        doc.Options = rvoAllowSelection;
    }
    std::unique_ptr<TRVStyle> style;
    qv::FixedFontMetrics metrics;
    qv::RecordingCanvas canvas;
    DragDoc doc;

    // Appends a 10 x 10 picture item and gives it the bitmap. In positions the item has offset 0
    // before the picture and offset 1 after it, so selecting 0 to 1 selects the whole picture.
    void AddPicture()
    {
        auto picture = MakePicture(&doc, 10, 10);
        picture->Image = std::make_unique<TRVBitmapGraphic>(qv::Bitmap(10, 10));
        doc.AddItem("", std::move(picture));
    }
};

// A control that accepts what it is told and records the calls.
class FakeControl : public TRVOleDropControl {
public:
    // Empty by default, so a control refuses every format until a test fills this list.
    std::vector<qv::ClipFormat> Accepts;
    bool Dragging = false;
    // Returned from OleDrop as it stands, without regard to the allowed effects, so a test can
    // make the control answer with an effect that was not offered.
    int DropResult = qv::DROPEFFECT_COPY;
    // One entry for each enter event, holding the effect as the drop target passed it in. The
    // event leaves the effect unchanged, so the target's own choice is what the test sees.
    std::vector<int> EnterEffects;
    bool OleCanAcceptFormat(qv::ClipFormat format) override
    {
        return std::find(Accepts.begin(), Accepts.end(), format) != Accepts.end();
    }
    void CallOleDragEnterEvent(qv::DataObject&, int, int, int, int, int& effect) override
    {
        EnterEffects.push_back(effect);
    }
    bool OleDragEnter(int, int) override { return true; }
    bool OleDragOver(int, int) override { return true; }
    int OleDrop(qv::DataObject&, bool, int, int, int, int) override { return DropResult; }
    bool IsDragging() override { return Dragging; }
};

// Returns the formats that the object offers, in their order, because the callers compare order as
// well as content.
std::vector<qv::ClipFormat> Listed(qv::DataObject& data)
{
    std::unique_ptr<qv::FormatEnumerator> enumerator;
    EXPECT_EQ(data.EnumFormatEtc(qv::DATADIR_GET, enumerator), qv::S_OK);
    // Ten slots are more than the sources here offer, so Next must run out and answer S_FALSE. Ten
    // or more formats would give S_OK and fail the check instead of being cut off silently.
    qv::FormatEtc items[10];
    unsigned fetched = 0;
    EXPECT_EQ(enumerator->Next(10, items, &fetched), qv::S_FALSE);
    std::vector<qv::ClipFormat> formats;
    for (unsigned i = 0; i < fetched; ++i)
        formats.push_back(items[i].Format);
    return formats;
}

} // namespace

// Drives a TRVDropTarget directly with a key state and a mask of allowed effects, then checks that
// DragEnter and DragOver settle on the same effect.
TEST(RVDragDropTest, EffectsFollowKeysAllowedEffectsAndTheSource)
{
    QMimeData mime;
    mime.setText("x");
    qv::MimeDataObject text(mime);
    // The allowed value is a mask of copy 1, move 2 and link 4. So 7 permits all three, 5 leaves
    // out move, and 4 leaves link as the sole choice.
    struct Case {
        bool accepts;
        bool dragging;
        int keyState;
        int allowed;
        int expected;
    } cases[] = {
        {false, false, qv::MK_LBUTTON, 7, qv::DROPEFFECT_NONE}, // nothing acceptable
        {true, true, qv::MK_LBUTTON, 7, qv::DROPEFFECT_MOVE},   // inside one editor
        {true, true, qv::MK_LBUTTON | qv::MK_CONTROL, 7, qv::DROPEFFECT_COPY},
        {true, true, qv::MK_LBUTTON, 5, qv::DROPEFFECT_COPY},   // move not allowed
        {true, false, qv::MK_LBUTTON, 7, qv::DROPEFFECT_COPY},  // from another program
        {true, false, qv::MK_LBUTTON, 4, qv::DROPEFFECT_LINK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.keyState) + "/" + std::to_string(c.allowed));
        FakeControl control;
        if (c.accepts)
            control.Accepts = {qv::CF_TEXT};
        control.Dragging = c.dragging;
        TRVDropTarget target(control);
        // The effect goes in as the allowed mask and comes out as the chosen effect.
        int effect = c.allowed;
        target.DragEnter(text, c.keyState, 5, 5, effect);
        EXPECT_EQ(effect, c.expected);
        EXPECT_EQ(control.EnterEffects, std::vector<int>{c.expected}); // the event runs also with none
        // DragEnter has overwritten the mask with its answer, so it must be filled in again before
        // DragOver.
        effect = c.allowed;
        target.DragOver(c.keyState, 6, 6, effect);
        EXPECT_EQ(effect, c.expected);
    }
    // A copy answered when only move and link were allowed is reported as link.
    FakeControl control;
    TRVDropTarget target(control);
    // The mask is 2 | 4 = 6 while the control answers copy, 1, which is not in it. The target has
    // to replace that answer with an effect from the mask.
    int effect = qv::DROPEFFECT_MOVE | qv::DROPEFFECT_LINK;
    target.Drop(text, 0, 1, 1, effect);
    EXPECT_EQ(effect, qv::DROPEFFECT_LINK);
}

// Covers the source side without a drag: which formats the selection offers, how the enumerator
// moves, which error each bad request gets, and data fetched before the selection is lost.
TEST(RVDragDropTest, SourceListsItsFormatsAndRefusesOthers)
{
    Layout layout;
    layout.doc.AddTextA("abc", 0, 0);
    layout.AddPicture();
    layout.doc.FormatAll();
    // Text offsets count from 1 and stand before a character, so 1 to 3 selects "ab".
    layout.doc.SetSelectionBounds(0, 1, 0, 3);
    TRVDropSource source(layout.doc);
    const qv::ClipFormat rvf = RVClipboardFormat();
    const qv::ClipFormat rtf = RVRTFClipboardFormat();
    EXPECT_EQ(Listed(source), (std::vector<qv::ClipFormat>{rvf, rtf, qv::CF_TEXT, qv::CF_UNICODETEXT}));
    // The same source object is asked again after the selection changes. The list follows the
    // current selection: a selected picture adds CF_BITMAP at the end.
    layout.doc.SetSelectionBounds(1, 0, 1, 1);
    EXPECT_EQ(Listed(source), (std::vector<qv::ClipFormat>{rvf, rtf, qv::CF_TEXT, qv::CF_UNICODETEXT, qv::CF_BITMAP}));

    // This enumerator has four formats. Skip(3) stops before the last one, so the following
    // Skip(2) runs past the end and gives S_FALSE.
    TRVEnumFormatEtc enumerator(nullptr);
    EXPECT_EQ(enumerator.Skip(3), qv::S_OK);
    // The clone starts at the position of the original, index 3, and keeps its own position
    // afterwards. The original's Skip(2) therefore does not stop the clone from returning
    // CF_UNICODETEXT.
    std::unique_ptr<qv::FormatEnumerator> clone = enumerator.Clone();
    EXPECT_EQ(enumerator.Skip(2), qv::S_FALSE);
    qv::FormatEtc item;
    EXPECT_EQ(clone->Next(1, &item, nullptr), qv::S_OK);
    EXPECT_EQ(item.Format, qv::CF_UNICODETEXT);
    enumerator.Reset();
    EXPECT_EQ(enumerator.Next(1, &item, nullptr), qv::S_OK);
    EXPECT_EQ(item.Format, rvf);

    // Back to plain text, so that the CF_BITMAP request below meets a selection without a picture.
    layout.doc.SetSelectionBounds(0, 1, 0, 3);
    // With here set, the request goes to GetDataHere, which writes into a medium the caller
    // supplies; otherwise GetData fills the medium. The fields of a request are format, aspect,
    // index and medium kind, and the two CF_TEXT rows with spelled-out fields each spoil one of
    // them to get its own error code.
    struct Case {
        qv::FormatEtc request;
        bool here;
        qv::HRESULT expected;
    } cases[] = {
        {qv::RequestFor(3), false, qv::DV_E_FORMATETC}, // a metafile picture has a medium, but is not offered
        {qv::RequestFor(qv::CF_BITMAP), false, qv::DV_E_FORMATETC}, // no picture selected
        {{qv::CF_TEXT, 4, -1, qv::TYMED_HGLOBAL}, false, qv::DV_E_DVASPECT},
        {{qv::CF_TEXT, 1, -1, qv::TYMED_GDI}, false, qv::DV_E_TYMED},
        {qv::RequestFor(qv::CF_UNICODETEXT), false, qv::S_OK},
        {qv::RequestFor(qv::CF_UNICODETEXT), true, qv::DV_E_FORMATETC},
        {qv::RequestFor(qv::CF_TEXT), true, qv::S_OK},
        {qv::RequestFor(rtf), false, qv::S_OK},
        {qv::RequestFor(rtf), true, qv::STG_E_MEDIUMFULL}, // 64 bytes do not hold the RTF header
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.request.Format) + (c.here ? " here" : ""));
        qv::StgMedium medium;
        // GetDataHere has to fit its data into these 64 bytes: "ab" with its zero does, the RTF
        // does not.
        medium.Data.assign(64, 'x');
        EXPECT_EQ(c.here ? source.GetDataHere(c.request, medium) : source.GetData(c.request, medium), c.expected);
    }
    // One byte short: "ab" needs three bytes with its terminating zero.
    qv::StgMedium small;
    small.Data.assign(2, 'x');
    EXPECT_EQ(source.GetDataHere(qv::RequestFor(qv::CF_TEXT), small), qv::STG_E_MEDIUMFULL);
    std::unique_ptr<qv::FormatEnumerator> none;
    // Formats are listed for reading from the source. The set direction is known but not
    // implemented, while 3 is no direction at all, hence the two different errors.
    EXPECT_EQ(source.EnumFormatEtc(qv::DATADIR_SET, none), qv::E_NOTIMPL);
    EXPECT_EQ(source.EnumFormatEtc(3, none), qv::E_INVALIDARG);
    EXPECT_EQ(source.SetData(qv::RequestFor(qv::CF_TEXT), small), qv::E_NOTIMPL);

    // Data fetched in advance is handed out once, whatever the selection is then.
    ASSERT_TRUE(source.FetchOwnData(qv::CF_TEXT));
    // With the selection gone, the data returned below can come only from the block fetched in
    // advance.
    layout.doc.Deselect(nullptr, false);
    qv::StgMedium medium;
    EXPECT_EQ(source.GetData(qv::RequestFor(qv::CF_TEXT), medium), qv::S_OK);
    EXPECT_EQ(medium.Data, std::string("ab\0", 3));
    // The query still succeeds although nothing is selected any more.
    EXPECT_EQ(source.QueryGetData(qv::RequestFor(qv::CF_TEXT)), qv::S_OK);
}

// Sends one selection of mixed 8-bit and Unicode text through QMimeData and reads it back in each
// text format, then does the same for a picture, file names and a web address.
TEST(RVDragDropTest, EveryFormatRoundTripsThroughMimeDataAndTheReaders)
{
    Layout layout;
    // Items in text style 1 hold raw UTF-16 bytes, items in style 0 hold 8-bit text. The document
    // that loads the RVF later needs the same setting.
    layout.style->TextStyles()[1].Unicode = true;
    // "kůň" in Windows-1250, then UTF-16 "日本".
    layout.doc.AddTextA("k\xF9\xF2 ", 0, 0);
    // The bytes are little-endian UTF-16: E5 65 is U+65E5 and 2C 67 is U+672C. Paragraph -1
    // continues the current paragraph, so the text reads back as one line.
    layout.doc.AddTextW(std::string("\xE5\x65\x2C\x67", 4), 1, -1);
    layout.doc.FormatAll();
    // Offsets count characters, not bytes: 3 is the end of the two-character item, although it
    // holds four bytes.
    layout.doc.SetSelectionBounds(0, 1, 1, 3);
    TRVDropSource source(layout.doc);
    std::unique_ptr<QMimeData> mime = qv::MimeDataFromObject(source);
    // Mime data made from a source leads back to that very object, not to a copy.
    EXPECT_EQ(qv::ObjectOfMimeData(*mime), &source);
    EXPECT_EQ(mime->text(), QString::fromUtf8("kůň 日本"));
    qv::MimeDataObject dropped(*mime);

    std::unique_ptr<TRVMemoryStream> rvf = TRVDropTarget::GetAsStream(dropped, RVClipboardFormat());
    ASSERT_TRUE(rvf);
    Layout target;
    target.style->TextStyles()[1].Unicode = true;
    qv::TColor color = qv::clNone;
    ASSERT_TRUE(target.doc.LoadRVFFromStream(*rvf, color));
    ASSERT_EQ(target.doc.GetItemCount(), 2);
    EXPECT_EQ(target.doc.GetItemTextRaw(1), std::string("\xE5\x65\x2C\x67", 4));
    // The 8-bit text cannot hold the two Japanese characters, and each becomes one question mark.
    EXPECT_EQ(TRVDropTarget::GetAsText(dropped, qv::CF_TEXT), "k\xF9\xF2 ??");
    const std::optional<std::string> rtf = TRVDropTarget::GetAsText(dropped, RVRTFClipboardFormat());
    ASSERT_TRUE(rtf);
    EXPECT_EQ(rtf->rfind("{\\rtf1", 0), 0u);
    // The RTF is also present under its usual MIME type, byte for byte the same, so programs that
    // know nothing of the clipboard format name can read it.
    EXPECT_EQ(mime->data("text/rtf").toStdString(), *rtf);
    // Six characters in twelve bytes, without a terminating zero: 6F 01 is U+016F and 48 01 is
    // U+0148.
    EXPECT_EQ(TRVDropTarget::GetAsUnicodeText(dropped),
        std::string("k\0o\x01H\x01 \0\xE5\x65\x2C\x67", 12));
    EXPECT_EQ(TRVDropTarget::GetAsBitmap(dropped, true), nullptr);
    EXPECT_EQ(TRVDropTarget::GetAsFileNames(dropped), std::nullopt);

    // A picture travels as a bitmap; files and an address from another program.
    Layout pictures;
    pictures.AddPicture();
    pictures.doc.FormatAll();
    pictures.doc.SelectAll();
    TRVDropSource pictureSource(pictures.doc);
    std::unique_ptr<QMimeData> pictureMime = qv::MimeDataFromObject(pictureSource);
    qv::MimeDataObject pictureDropped(*pictureMime);
    std::unique_ptr<qv::Bitmap> bitmap = TRVDropTarget::GetAsBitmap(pictureDropped, false);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->Width(), 10);
    QMimeData files;
    // One local file and one web address. The file name reader returns the local path and leaves
    // the address out, while the address format returns the address and not the file.
    files.setUrls({QUrl::fromLocalFile("/tmp/kůň.rvf"), QUrl("https://example.org/")});
    qv::MimeDataObject filesDropped(files);
    EXPECT_EQ(TRVDropTarget::GetAsFileNames(filesDropped), (std::vector<std::string>{"/tmp/kůň.rvf"}));
    EXPECT_EQ(TRVDropTarget::GetAsText(filesDropped, qv::RegisterClipboardFormat("UniformResourceLocator")),
        "https://example.org/");
}

// Feeds the readers blocks whose stated length does not match their size, and text without its
// final zero. The stream must never reach beyond the bytes that are there.
TEST(RVDragDropTest, ReadersStayInsideDamagedBlocks)
{
    const qv::ClipFormat rvf = RVClipboardFormat();
    // An RVF block starts with a four-byte little-endian length, followed by the data. Length 2
    // before "abc" gives "ab"; 7FFFFFFF is cut to the three bytes present. A block of three bytes
    // has no complete length and gives an empty stream, not a null one.
    struct Case {
        qv::ClipFormat format;
        std::string block;
        std::string stream;
    } cases[] = {
        {rvf, std::string("\x03\0\0", 3), ""},                      // shorter than the length field
        {rvf, std::string("\x02\0\0\0abc", 7), "ab"},
        {rvf, std::string("\xFF\xFF\xFF\x7F" "abc", 7), "abc"},     // length beyond the block
        {qv::CF_TEXT, "abc", std::string("abc\0", 4)}, // other formats: the whole block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block.size());
        QMimeData mime;
        qv::PutFormat(mime, c.format, c.block);
        qv::MimeDataObject data(mime);
        std::unique_ptr<TRVMemoryStream> stream = TRVDropTarget::GetAsStream(data, c.format);
        ASSERT_TRUE(stream);
        EXPECT_EQ(std::string(stream->Bytes()), c.stream);
        // The stream is handed over at its start, so a reader can load from it without seeking
        // first.
        EXPECT_EQ(stream->GetPosition(), 0);
    }
    // Text without its terminating zero keeps every character.
    QMimeData mime;
    qv::PutFormat(mime, qv::CF_UNICODETEXT, std::string("a\0b\0", 4));
    qv::MimeDataObject data(mime);
    EXPECT_EQ(TRVDropTarget::GetAsUnicodeText(data), std::string("a\0b\0", 4));
    // A format that the data does not contain gives null, which differs from the empty stream of a
    // damaged block.
    EXPECT_EQ(TRVDropTarget::GetAsStream(data, rvf), nullptr);
}

// Runs StartDragging against a scripted runner in place of real mouse input. Each step is a key
// state and an Escape flag, and the selection before each drag decides what is carried.
TEST(RVDragDropTest, DragLoopClickEscapeAndDrop)
{
    Layout layout;
    layout.doc.AddTextA("alpha beta", 0, 0);
    layout.doc.FormatAll();
    qv::ScriptedDragRunner runner;
    // Installs the scripted runner for the rest of this test.
    qv::ScopedDragRunner installed(runner);

    // Released before the pointer moved: a click at the release point.
    layout.doc.SetSelectionBounds(0, 1, 0, 6);
    // No steps are scripted, so the pointer never moves. Text starts at x = 5 and each character
    // is 10 wide: (85 - 5) / 10 = 8 characters, which is offset 9, and the old selection collapses
    // there.
    EXPECT_EQ(layout.doc.StartDragging(nullptr, 85, 8), qv::DROPEFFECT_NONE);
    EXPECT_EQ(std::vector<int>({layout.doc.SelStartNo, layout.doc.SelStartOffs, layout.doc.SelEndNo,
                  layout.doc.SelEndOffs}),
        (std::vector<int>{0, 9, 0, 9}));
    EXPECT_FALSE(layout.doc.IsDragging());

    // Moved, then Escape: cancelled, the selection stays.
    layout.doc.SetSelectionBounds(0, 1, 0, 6);
    // The first step moves with the button held, which makes this a real drag; the second presses
    // Escape.
    runner.Steps = {{qv::MK_LBUTTON, false}, {qv::MK_LBUTTON, true}};
    EXPECT_EQ(layout.doc.StartDragging(nullptr, 25, 8), qv::DROPEFFECT_NONE);
    EXPECT_TRUE(layout.doc.SelectionExists(false, false));

    // Moved and dropped on a target that reads the text.
    std::string received;
    // The second step has no button down, which is the release that drops.
    runner.Steps = {{qv::MK_LBUTTON, false}, {0, false}};
    // Plays the receiving program: it reads the text while the drag is still running and answers
    // copy if that is allowed.
    runner.Target = [&](qv::DataObject& data, int allowed) {
        received = TRVDropTarget::GetAsText(data, qv::CF_TEXT).value_or("");
        return allowed & qv::DROPEFFECT_COPY;
    };
    EXPECT_EQ(layout.doc.StartDragging(nullptr, 25, 8), qv::DROPEFFECT_COPY);
    EXPECT_EQ(received, "alpha");
    // The click and the cancelled drag went through the runner too, so this is the third run.
    EXPECT_EQ(runner.Runs, 3);
    // A finished drag must leave none of its state flags behind, or the next mouse action would
    // start from a half-finished drag.
    EXPECT_FALSE(layout.doc.StateFlags & (rvstDragMovePending | rvstPointerNotMoved | rvstDragStarting));
    // A disallowed drag does not run.
    layout.doc.Options |= rvoDisallowDrag;
    layout.doc.StartDragging(nullptr, 25, 8);
    // The count stays at 3, which shows that the runner was not even started.
    EXPECT_EQ(runner.Runs, 3);
}

// Places the drop caret by item position and by point, then draws it twice on a bitmap and
// compares the pixels.
TEST(RVDragDropTest, DropCaretStandsAtThePositionAndDrawingItTwiceErasesIt)
{
    Layout layout;
    layout.doc.AddTextA("abc", 0, 0);
    layout.AddPicture();
    layout.doc.FormatAll();
    // Without a caret record (a viewer) nothing is placed.
    layout.doc.SetDragDropCaret(0, 2);
    layout.doc.HasCaret = true;
    // Text starts at x = 5 and each character is 10 wide, so offset 3 is at 5 + 2 * 10 = 25. The
    // end of the text and the start of the picture share x = 35, and the far side of the 10-pixel
    // picture is at 45.
    struct Case {
        int itemNo, itemOffs, x;
    } cases[] = {{0, 1, 5}, {0, 3, 25}, {0, 4, 35}, {1, 0, 35}, {1, 1, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.itemNo) + ":" + std::to_string(c.itemOffs));
        layout.doc.SetDragDropCaret(c.itemNo, c.itemOffs);
        EXPECT_EQ(layout.doc.Caret.RVData, &layout.doc);
        EXPECT_EQ(layout.doc.Caret.X, c.x);
    }
    // From a client point: the position under it.
    layout.doc.SetDragDropCaretAt(24, 8);
    EXPECT_EQ(layout.doc.Caret.ItemOffs, 3);

    qv::Bitmap bitmap(60, 30);
    bitmap.GetCanvas().Brush().Color = qv::clWhite;
    bitmap.GetCanvas().FillRect(qv::TRect{0, 0, 60, 30});
    // A deep copy, so drawing on the bitmap cannot change the picture it is compared with.
    const QImage before = bitmap.Image().copy();
    const qv::TRect drawn = layout.doc.DrawDragDropCaretOn(bitmap.GetCanvas(), false);
    EXPECT_FALSE(drawn.IsEmpty());
    EXPECT_NE(bitmap.Image(), before);
    // The second drawing must restore every pixel, so the caret can be removed without repainting
    // the text under it.
    layout.doc.DrawDragDropCaretOn(bitmap.GetCanvas(), false);
    EXPECT_EQ(bitmap.Image(), before);
}

// Combines protection flags of text styles with a read-only paragraph and checks, border by
// border, where an insertion is allowed.
TEST(RVDragDropTest, ProtectionAndStickingDecideWhereTextMayGo)
{
    Layout layout;
    // Neighbours stick together when both carry the same kind of sticking. "locked" and "stuck"
    // share the second kind, "free" has the first, so the border between "stuck" and "free" stays
    // open.
    layout.style->TextStyles()[1].Protection = rvprModifyProtect | rvprSticking2 | rvprStickToTop;
    layout.style->TextStyles()[2].Protection = rvprSticking2 | rvprStickToBottom;
    layout.style->TextStyles()[0].Protection = rvprSticking;
    layout.style->ParaStyles()[1].Options = rvpaoReadOnly;
    layout.doc.AddTextA("locked", 1, 0);
    layout.doc.AddTextA("stuck", 2, -1);
    layout.doc.AddTextA("free", 0, -1);
    layout.doc.AddTextA("read only", 0, 1);
    layout.doc.FormatAll();
    // Index -1 means the border above the first item; any other index means the border after that
    // item.
    EXPECT_TRUE(layout.doc.IsSticking(-1, true));   // the first item sticks to the top
    EXPECT_TRUE(layout.doc.IsSticking(0, true));    // both have the second sticking
    EXPECT_FALSE(layout.doc.IsSticking(1, true));   // second and first sticking differ
    EXPECT_FALSE(layout.doc.IsSticking(3, true));
    // A border has two addresses, and both must give the same answer: 0:7 is the end of the six
    // letters of "locked" and 1:1 the start of "stuck", both refused; 1:6 and 2:1 are the next
    // border, both allowed.
    struct Case {
        int itemNo, itemOffs;
        bool allowed;
    } cases[] = {
        {0, 1, false}, // before the first item
        {0, 3, false}, // inside modify-protected text
        {0, 7, false}, // between two items that stick together
        {1, 1, false},
        {1, 3, true},
        {1, 6, true},
        {2, 1, true},
        {3, 1, false}, // read-only paragraph everywhere
        {3, 5, false},
        {3, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.itemNo) + ":" + std::to_string(c.itemOffs));
        EXPECT_EQ(layout.doc.CanInsertAt(c.itemNo, c.itemOffs), c.allowed);
    }
    EXPECT_TRUE(layout.doc.IsItemProtected(0, rvprModifyProtect));
    EXPECT_FALSE(layout.doc.IsItemProtected(2, rvprModifyProtect));
}

namespace {

// A document that reads dropped RTF with import settings that keep everything as Unicode text.
class RtfDropDoc : public TestFormattedDoc {
public:
    using TestFormattedDoc::TestFormattedDoc;
    // Belongs to the document and is handed out by pointer, so a test sets the import modes here
    // before the drop.
    TRVRTFReaderProperties Props;
    TRVRTFReaderProperties* GetRTFReadProperties() override { return &Props; }
};

// A control that takes "Rich Text Format" and inserts it at the end of its document.
class RtfDropControl : public FakeControl {
public:
    // Keeps a plain pointer, so the document must outlive the control.
    explicit RtfDropControl(TCustomRVData& document)
        : Document(&document)
    {
        Accepts = {RVRTFClipboardFormat()};
    }
    TCustomRVData* Document;
    // Stays -1 until a drop reaches the import. After that it holds the import's return value,
    // where 0 is success.
    int Result = -1;
    int OleDrop(qv::DataObject& data, bool, int, int, int, int allowed) override
    {
        std::unique_ptr<TRVMemoryStream> stream = TRVDropTarget::GetAsStream(data, RVRTFClipboardFormat());
        if (!stream)
            return qv::DROPEFFECT_NONE;
        // An index equal to the item count appends after the last item.
        int index = Document->GetItemCount();
        Result = Document->GetRTFReadProperties()->InsertRTFFromStream(*stream, Document, index);
        // Copy is reported if the import succeeded and the source allows copying; otherwise the
        // answer is no effect.
        return Result == 0 ? allowed & qv::DROPEFFECT_COPY : qv::DROPEFFECT_NONE;
    }
};

// A file that cannot be opened gives an empty array, so callers assert that the result is not
// empty before using it.
QByteArray ReadFixture(const std::string& name)
{
    QFile file(QString::fromStdString(std::string(QV_TEST_DATA) + "/richtext/rtf/" + name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Takes RTF along the whole path: Qt event, drop target, control, import into the document. The
// resulting text is then compared with LibreOffice's own text export.
TEST(RVDragDropTest, RtfThatLibreOfficeWroteIsDroppedThroughQtEvents)
{
    // lo-czech.rtf is LibreOffice's own RTF (soffice --headless --convert-to rtf, see the
    // fixture folder's README); its text export beside it says what each paragraph holds.
    const QByteArray rtf = ReadFixture("lo-czech.rtf");
    const QByteArray oracle = ReadFixture("oracle/lo-czech.lo.txt");
    ASSERT_FALSE(rtf.isEmpty());
    ASSERT_FALSE(oracle.isEmpty());
    QMimeData mime;
    mime.setData("text/rtf", rtf);

    Layout layout;
    // Shares the style sheet and canvas of the layout but is a separate document; the layout's own
    // document stays empty. Styles added by the import go into the shared sheet.
    RtfDropDoc doc(layout.style.get(), &layout.canvas);
    doc.Props.TextStyleMode = rvrsAddIfNeeded;
    doc.Props.ParaStyleMode = rvrsAddIfNeeded;
    doc.Props.UnicodeMode = rvruOnlyUnicode;
    RtfDropControl control(doc);
    TRVDropTarget target(control);
    // The events follow a real drop: the button is still held at the entry and already released at
    // the drop.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    ASSERT_TRUE(qv::DeliverDropEvent(enter, target));
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::NoButton, Qt::NoModifier);
    ASSERT_TRUE(qv::DeliverDropEvent(drop, target));
    EXPECT_EQ(control.Result, 0);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);

    // Every line of LibreOffice's reading, its list number left out, is a paragraph's text.
    std::string text;
    for (int i = 0; i < doc.GetItemCount(); ++i) {
        // The first item also starts a paragraph, so it is skipped here to avoid a leading line
        // break.
        if (i > 0 && doc.IsParaStart(i))
            text += "\n";
        // Items with a negative style are not text, so their raw string is not part of the
        // paragraph.
        if (doc.GetItemStyle(i) < 0)
            continue;
        const std::string& raw = doc.GetItemTextRaw(i);
        // Unicode items hold UTF-16 and the others Windows-1250 bytes. Both are turned into UTF-8,
        // the encoding of the expected lines.
        text += (doc.GetItem(i)->ItemOptions & rvioUnicode) ? qv::Utf16ToUtf8(RawUnicodeToWideString(raw))
                                                            : qv::CodePageToUtf8(raw, 1250);
    }
    std::istringstream lines(oracle.toStdString());
    std::string line;
    int checked = 0;
    while (std::getline(lines, line)) {
        // Skips indentation and also the three bytes of a UTF-8 byte order mark, which would
        // otherwise stay glued to the first line.
        const size_t start = line.find_first_not_of(" \t\r\xEF\xBB\xBF");
        if (start == std::string::npos)
            continue;
        line = line.substr(start);
        // Removes a one-digit list number, so "1. text" becomes "text"; the document's text
        // gathered above does not contain such numbers.
        if (line.size() > 3 && line[0] >= '1' && line[0] <= '9' && line[1] == '.' && line[2] == ' ')
            line = line.substr(3);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        SCOPED_TRACE(line);
        EXPECT_NE(text.find(line), std::string::npos);
        ++checked;
    }
    // Guards the loop above: if the lines were all skipped as blank, it would pass without
    // comparing anything.
    EXPECT_EQ(checked, 5);

    // Text that the control does not take is refused at the entry and at the drop.
    QMimeData plain;
    plain.setText("kůň");
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &plain, Qt::LeftButton, Qt::NoModifier);
    // The verdict is read from the event itself, since that is what the dragging program gets to
    // see.
    qv::DeliverDropEvent(refused, target);
    EXPECT_FALSE(refused.isAccepted());
    QDropEvent refusedDrop(QPointF(10, 10), Qt::CopyAction, &plain, Qt::NoButton, Qt::NoModifier);
    qv::DeliverDropEvent(refusedDrop, target);
    EXPECT_FALSE(refusedDrop.isAccepted());
}
