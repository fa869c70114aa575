// The item resizer: handle places, the dragged frame's minimum size, proportions and centre, and
// in the editor with the mouse: a click gives a picture its handles, a drag resizes it as one
// undoable action with Qt's size cursors, Escape cancels and swallows the release, and an
// embedded control resizes and undoes to its old size; a caret key after a picture selected by
// the keyboard drops its handles and types where the caret shows.
#include "RVEditInput.h"

#include "platform/Bitmap.h"
#include "platform/Caret.h"
#include "platform/InputState.h"
#include "richtext/core/DLines.h"
#include "richtext/core/RVItem.h"
#include "richtext/edit/RVResize.h"

#include <gtest/gtest.h>

using namespace edit_input;

namespace {

// The picture of the notation at itemNo gets a real picture of that size (a picture without one
// cannot be resized) and no spacing; the document is formatted again.
TRVGraphicItemInfo& RealPicture(EditorFixture& f, int itemNo, int width, int height)
{
    auto* picture = static_cast<TRVGraphicItemInfo*>(f.Data().GetItem(itemNo));
    picture->Image = std::make_unique<TRVBitmapGraphic>(qv::Bitmap(width, height));
    picture->ImageWidth = picture->ImageHeight = 0;
    picture->Spacing = 0;
    f.editor.Format();
    return *picture;
}

// A control of a given size that remembers its bounds.
class SizedControl : public TRVControl {
public:
    SizedControl(int width, int height)
        : m_width(width)
        , m_height(height)
    {
    }
    std::string ClassName() const override { return "TSized"; }
    int Left() const override { return m_left; }
    int Top() const override { return m_top; }
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    void SetLeft(int value) override { m_left = value; }
    void SetTop(int value) override { m_top = value; }
    void SetWidth(int value) override { m_width = value; }
    void SetHeight(int value) override { m_height = value; }
    bool Visible() const override { return true; }
    void SetVisible(bool) override { }
    void* Parent() const override { return nullptr; }
    void SetParent(void*) override { }
    std::string SaveToBytes() const override { return {}; }
    void LoadFromBytes(std::string_view) override { }
    void PaintTo(qv::Canvas&, int, int) const override { }

private:
    int m_left = 0;
    int m_top = 0;
    int m_width;
    int m_height;
};

// The client point of a handle's undisplaced place.
QPoint HandleClientPoint(TRVEditRVData& data, int handle)
{
    const TRVItemResizer& r = *data.FResizer;
    const qv::TPoint p = r.HandlePoint(handle);
    return QPoint(r.Piece->Left + p.X - data.GetHOffs(), r.Piece->Top + p.Y - data.GetVOffs());
}

// The client point where a handle is drawn (and hit).
QPoint HandleHitPoint(TRVEditRVData& data, int handle)
{
    const TRVItemResizer& r = *data.FResizer;
    const qv::TPoint p = r.DisplacedHandlePoint(handle);
    return QPoint(r.Piece->Left + p.X - data.GetHOffs(), r.Piece->Top + p.Y - data.GetVOffs());
}

QPoint PieceCentre(TRVEditRVData& data, int itemNo)
{
    const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(data.ItemToFirstDrawItem(itemNo));
    return QPoint(piece.Left + piece.Width / 2 - data.GetHOffs(), piece.Top + piece.Height / 2 - data.GetVOffs());
}

Qt::CursorShape ViewportCursor(EditorFixture& f) { return f.editor.viewport()->cursor().shape(); }

} // namespace

TEST(RVResize, HandlesSitOutsideSmallItemsAndHitWithinThreePixels)
{
    EditorFixture f;
    f.Load("a|{pic}|b");
    RealPicture(f, 1, 10, 10);
    f.Select(1, 0, 1, 1);
    ASSERT_TRUE(f.Data().FResizer);
    TRVItemResizer& r = *f.Data().FResizer;
    EXPECT_EQ(r.DisplacedHandlePoint(0).X, -3);
    EXPECT_EQ(r.DisplacedHandlePoint(2).X, 13);
    // Larger items keep their handles inside.
    RealPicture(f, 1, 40, 20);
    f.Select(1, 0, 1, 1);
    TRVItemResizer& big = *f.Data().FResizer;
    EXPECT_EQ(big.DisplacedHandlePoint(0).X, 3);
    EXPECT_EQ(big.DisplacedHandlePoint(6).Y, 17);
    int handle = -1;
    const QPoint p = HandleHitPoint(f.Data(), 5);
    EXPECT_TRUE(f.Data().ResizerHandleAt(p.x() + 3, p.y() - 3, handle));
    EXPECT_EQ(handle, 5);
    EXPECT_FALSE(f.Data().ResizerHandleAt(p.x() + 4, p.y(), handle));
}

TEST(RVResize, TheFrameKeepsAMinimumProportionsAndTheCentre)
{
    struct Row {
        const char* name;
        int handle;
        int dx, dy;
        int shift;
        qv::TRect expected;
    };
    const Row rows[] = {
        {"right edge dragged past the left stops at 2 pixels", 5, -100, 0, 0, {0, 0, 2, 20}},
        {"a corner keeps the proportions", 2, 20, 0, 0, {0, 0, 60, 30}},
        {"Shift keeps them at a side", 5, 20, 0, qv::ssShift, {0, 0, 60, 30}},
        {"a side alone changes one size", 6, 0, 10, 0, {0, 0, 40, 30}},
        {"Ctrl keeps the centre", 5, 10, 0, qv::ssCtrl, {-10, 0, 50, 20}},
        {"Ctrl and Shift keep both", 6, 0, 10, qv::ssCtrl | qv::ssShift, {-20, -10, 60, 30}},
        {"the top-left corner moves left and top", 0, -20, -10, 0, {-20, -10, 40, 20}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EditorFixture f;
        f.Load("a|{pic}|b");
        RealPicture(f, 1, 40, 20);
        f.Select(1, 0, 1, 1);
        TRVEditRVData& d = f.Data();
        ASSERT_TRUE(d.FResizer);
        const QPoint from = HandleClientPoint(d, row.handle);
        ASSERT_TRUE(d.FResizer->BeginDrag(from.x(), from.y(), d.GetVOffs(), d.GetHOffs()));
        d.FResizer->DragTo(row.shift, from.x() + row.dx, from.y() + row.dy, d.GetVOffs(), d.GetHOffs());
        const qv::TRect& r = d.FResizer->DragRect;
        EXPECT_EQ((std::vector<int>{r.Left, r.Top, r.Right, r.Bottom}),
            (std::vector<int>{row.expected.Left, row.expected.Top, row.expected.Right, row.expected.Bottom}));
    }
}

TEST(RVResize, ClickAndDragResizeAPictureAsOneAction)
{
    EditorFixture f;
    f.Load("ab|{pic}|cd");
    TRVGraphicItemInfo& picture = RealPicture(f, 1, 40, 20);
    Focus(f);
    std::vector<int> resized;
    f.editor.OnItemResize = [&](TCustomZozaRizaEdit& sender, TCustomRVData* rvData, int itemNo, int v1, int v2) {
        EXPECT_EQ(&sender, &f.editor);
        EXPECT_EQ(rvData, &f.Data());
        resized = {itemNo, v1, v2};
    };
    // A click on the picture selects it whole: it gets its handles.
    const QPoint centre = PieceCentre(f.Data(), 1);
    Press(f.editor, centre);
    Release(f.editor, centre);
    ASSERT_TRUE(f.Data().FResizer);
    EXPECT_EQ(f.Data().FResizer->ItemNo, 1);
    const std::string before = f.RVF();
    // Over a handle the cursor shows the direction.
    const QPoint handle = HandleHitPoint(f.Data(), 2);
    HoverTo(f.editor, handle);
    EXPECT_EQ(ViewportCursor(f), Qt::SizeFDiagCursor);
    HoverTo(f.editor, HandleHitPoint(f.Data(), 5));
    EXPECT_EQ(ViewportCursor(f), Qt::SizeHorCursor);
    // The drag shows a dotted frame and a cross.
    Press(f.editor, handle);
    EXPECT_EQ(ViewportCursor(f), Qt::CrossCursor);
    EXPECT_TRUE(f.Data().XorDrawingShown);
    DragTo(f.editor, handle + QPoint(20, 0));
    EXPECT_TRUE(f.Data().XorDrawingShown);
    Release(f.editor, handle + QPoint(20, 0));
    EXPECT_FALSE(f.Data().XorDrawingShown);
    EXPECT_EQ(ViewportCursor(f), Qt::IBeamCursor);
    EXPECT_EQ(picture.ImageWidth, 60);
    EXPECT_EQ(picture.ImageHeight, 30);
    EXPECT_EQ(resized, (std::vector<int>{1, -1, -1}));
    EXPECT_EQ(f.Data().DrawItems.GetItem(f.Data().ItemToFirstDrawItem(1))->Width, 60);
    const std::string after = f.RVF();
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), before);
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
    f.editor.Redo();
    EXPECT_EQ(f.RVF(), after);
}

TEST(RVResize, EscapeCancelsTheDragAndSwallowsTheRelease)
{
    EditorFixture f;
    f.Load("ab|{pic}|cd");
    RealPicture(f, 1, 40, 20);
    Focus(f);
    f.Select(1, 0, 1, 1);
    const std::string before = f.RVF();
    const QPoint handle = HandleHitPoint(f.Data(), 2);
    Press(f.editor, handle);
    DragTo(f.editor, handle + QPoint(30, 30));
    EXPECT_TRUE(Key(f.editor, Qt::Key_Escape, Qt::NoModifier, "\x1b"));
    EXPECT_FALSE(f.Data().XorDrawingShown);
    EXPECT_EQ(ViewportCursor(f), Qt::IBeamCursor);
    Release(f.editor, handle + QPoint(30, 30));
    EXPECT_EQ(f.RVF(), before);
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
    ASSERT_TRUE(f.Data().FResizer);
    EXPECT_FALSE(f.Data().FResizer->Cancelled);
    // Escape with nothing dragged goes on as a key.
    EXPECT_FALSE(f.Data().CancelResize());
}

TEST(RVResize, AControlResizesAndUndoesToItsOldSize)
{
    EditorFixture f;
    f.Load("ab");
    auto control = std::make_unique<SizedControl>(50, 30);
    SizedControl& sized = *control;
    auto item = std::make_unique<TRVControlItemInfo>(&f.Data(), std::move(control), rvvaBaseline);
    item->Resizable = true;
    f.SetCaret(0, 2);
    ASSERT_TRUE(f.editor.InsertItem("", std::move(item)));
    f.editor.ClearUndo();
    Focus(f);
    f.Select(1, 0, 1, 1);
    ASSERT_TRUE(f.Data().FResizer);
    EXPECT_EQ(f.Data().FResizer->HandlePlacement, 1) << "a control's handles sit outside it";
    const QPoint handle = HandleHitPoint(f.Data(), 5);
    Press(f.editor, handle);
    DragTo(f.editor, handle + QPoint(10, 0));
    Release(f.editor, handle + QPoint(10, 0));
    EXPECT_EQ(sized.Width(), 60);
    EXPECT_EQ(sized.Height(), 30);
    EXPECT_NE(f.editor.CanUndo(), rvukNone);
    f.editor.Undo();
    EXPECT_EQ(sized.Width(), 50);
    EXPECT_EQ(sized.Height(), 30);
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
    // The control item check of the plain resize.
    EXPECT_THROW(f.Data().ResizeControl(0, 10, 10, true), EZozaRizaError);
}

TEST(RVResize, ARefusedResizeChangesNothing)
{
    EditorFixture f;
    f.Load("a|{pic}");
    TRVGraphicItemInfo& picture = RealPicture(f, 1, 40, 20);
    f.editor.OnChanging = [](TCustomZozaRizaEdit&, bool& canEdit) { canEdit = false; };
    f.Data().ResizeItem(1, 80, 40);
    EXPECT_EQ(picture.ImageWidth, 0);
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
    EXPECT_FALSE(f.editor.Modified);
}

TEST(RVResize, ACaretKeyAfterASelectedPictureDropsItsHandlesAndTypesWhereTheCaretShows)
{
    // Text and pictures typed and inserted, the caret at the end; keys select a picture (its
    // handles show) and a caret key without Shift leaves it; then "X" is typed and the editor
    // repaints. The caret shows before the X is typed, the X goes where it showed, and Left
    // after the X puts it back there.
    struct Press {
        int key;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    const Press end{Qt::Key_End}, home{Qt::Key_Home}, left{Qt::Key_Left}, right{Qt::Key_Right};
    const Press shiftLeft{Qt::Key_Left, Qt::ShiftModifier}, shiftRight{Qt::Key_Right, Qt::ShiftModifier};
    struct Row {
        const char* name;
        const char* before;
        int pictures;
        const char* after;
        std::vector<Press> keys;
        const char* expected;
    };
    const Row rows[] = {
        {"End", "text ", 1, "", {end, shiftLeft, end}, "text |{pic 0x0}|X"},
        {"Right", "text ", 1, "", {end, shiftLeft, right}, "text |{pic 0x0}|X"},
        {"End after the second of two pictures", "text ", 2, "", {shiftLeft, end}, "text |{pic 0x0}|{pic 0x0}|X"},
        {"Home", "ab", 1, "cd", {left, left, left, shiftRight, home}, "Xab|{pic 0x0}|cd"},
        {"Left", "ab", 1, "cd", {left, left, left, shiftRight, left}, "abX|{pic 0x0}|cd"},
        {"Right before text", "ab", 1, "cd", {left, left, shiftLeft, right}, "ab|{pic 0x0}|Xcd"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EditorFixture f;
        Focus(f);
        Type(f.editor, row.before);
        for (int i = 0; i < row.pictures; ++i)
            ASSERT_TRUE(f.editor.InsertPicture("", std::make_unique<TRVBitmapGraphic>(qv::Bitmap(40, 20)), rvvaBaseline));
        Type(f.editor, row.after);
        for (size_t k = 0; k + 1 < row.keys.size(); ++k)
            Key(f.editor, row.keys[k].key, row.keys[k].modifiers);
        ASSERT_TRUE(f.Data().FResizer) << "the picture is selected with its handles";
        Key(f.editor, row.keys.back().key, row.keys.back().modifiers);
        EXPECT_FALSE(f.Data().FResizer);
        const qv::Caret::State shown = qv::Caret::Current();
        EXPECT_TRUE(shown.Visible());
        Type(f.editor, "X");
        f.editor.repaint();
        EXPECT_EQ(f.Dump(), row.expected);
        Key(f.editor, Qt::Key_Left);
        const qv::TRect back = qv::Caret::Current().Rect;
        EXPECT_EQ((std::vector<int>{back.Left, back.Top, back.Right, back.Bottom}),
            (std::vector<int>{shown.Rect.Left, shown.Rect.Top, shown.Rect.Right, shown.Rect.Bottom}));
    }
}

TEST(RVResize, HandlesGoWithThePiecesTheyStandOn)
{
    // A picture selected whole, then its line laid out again while it stays selected: painting
    // and the mouse reach no piece the reformat freed, and the caret placed anew makes the
    // handles again on the picture's new piece.
    EditorFixture f;
    f.Load("ab|{pic}|cd");
    RealPicture(f, 1, 40, 20);
    Focus(f);
    f.Select(1, 0, 1, 1);
    ASSERT_TRUE(f.Data().FResizer);
    const unsigned before = f.Data().DrawItems.Version();
    f.Data().ReformatAfterEdit(false, 0, 0, f.Data().DrawItems.Count() - 1);
    ASSERT_NE(f.Data().DrawItems.Version(), before);
    f.editor.repaint();
    int handle = -1;
    EXPECT_FALSE(f.Data().ResizerHandleAt(0, 0, handle));
    EXPECT_FALSE(f.Data().FResizer) << "a resizer whose piece may be freed is dropped";
    f.Data().UpdateCaret(false, true, true);
    ASSERT_TRUE(f.Data().FResizer);
    EXPECT_EQ(f.Data().FResizer->Piece, f.Data().DrawItems.GetItem(f.Data().ItemToFirstDrawItem(1)));
}
