// The viewer under synthetic mouse events on the offscreen platform: a word drag, a double click
// and the press that follows it, hover over a wrapped hyperlink and a click that jumps.
#include "ShownViewer.h"

#include "platform/DialogsTestDouble.h"
#include "platform/DragDrop.h"
#include "platform/InputState.h"
#include "richtext/layout/RVScroll.h"
#include "richtext/layout/RVThread.h"
#include "richtext/layout/ZozaRiza.h"

#include <QApplication>
#include <QMouseEvent>

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Text style 1 is a link.
struct Viewer : ShownViewer {
    Viewer() { style->TextStyles()[1].Jump = true; }

    void Send(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(at), viewer.viewport()->mapToGlobal(QPointF(at)), button, buttons,
            Qt::NoModifier);
        QApplication::sendEvent(viewer.viewport(), &event);
    }
    void Press(QPoint at) { Send(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    void DragTo(QPoint at) { Send(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    void HoverTo(QPoint at) { Send(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
    void Release(QPoint at) { Send(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
    // The client point of an item position (the middle of the line at that boundary).
    QPoint At(int itemNo, int itemOffs)
    {
        TZozaRizaRVData& data = viewer.RVData();
        int no = 0, offs = 0;
        data.ItemToDrawItem(itemNo, itemOffs, no, offs);
        const TRVDrawLineInfo* piece = data.DrawItems.GetItem(no);
        std::vector<int> extents(static_cast<size_t>(piece->Length));
        int x = piece->Left;
        if (offs > 1) {
            qv::Canvas* canvas = data.GetFormatCanvas();
            style->ApplyStyle(*canvas, data.GetItemStyle(itemNo), rvbdUnspecified, false, nullptr, false);
            x += canvas->TextWidth(data.DrawItems.GetString(no, data).substr(0, static_cast<size_t>(offs - 1)));
        }
        return {x - data.GetHOffs(), piece->Top + piece->Height / 2 - data.GetVOffs()};
    }
    std::vector<int> ItemSelection()
    {
        int s = 0, so = 0, e = 0, eo = 0;
        viewer.RVData().GetSelectionBounds(s, so, e, eo, false);
        return {s, so, e, eo};
    }
};

} // namespace

TEST(ZozaRizaMouseTest, WordDragDoubleClickAndTheFollowingPress)
{
    Viewer v;
    v.viewer.Options |= rvoAllowSelection | rvoDblClickSelectsWord;
    v.viewer.AddText("alpha beta gamma", 0, 0);
    v.viewer.Format();
    // Pressing inside alpha and dragging into beta selects both words whole.
    v.Press(v.At(0, 3) + QPoint(2, 0));
    v.DragTo(v.At(0, 9) + QPoint(2, 0));
    EXPECT_EQ(v.ItemSelection(), (std::vector<int>{0, 1, 0, 11}));
    // Released where the control never heard of it: the next move without the button ends the
    // drag and leaves the selection as the last drag move made it.
    v.HoverTo(v.At(0, 15));
    EXPECT_EQ(v.ItemSelection(), (std::vector<int>{0, 1, 0, 11}));
    EXPECT_FALSE(v.viewer.RVData().StateFlags & rvstSelectingByMouse);

    // A double click selects gamma; the press Qt sends with it does not collapse it.
    std::string clicked;
    v.viewer.OnRVDblClick = [&](TCustomZozaRiza&, const std::string& word, int) { clicked = word; };
    const QPoint gamma = v.At(0, 14);
    v.Press(gamma);
    v.Release(gamma);
    v.Send(QEvent::MouseButtonDblClick, gamma, Qt::LeftButton, Qt::LeftButton);
    v.Release(gamma);
    EXPECT_EQ(clicked, "gamma");
    EXPECT_EQ(v.ItemSelection(), (std::vector<int>{0, 12, 0, 17}));
}

TEST(ZozaRizaMouseTest, ParagraphAndLineModesUnderQtEvents)
{
    Viewer v;
    v.viewer.Options |= rvoAllowSelection;
    v.viewer.AddText("alpha beta", 0, 0);
    v.viewer.AddText("gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho", 0, 0);
    v.viewer.Format();
    TZozaRizaRVData& data = v.viewer.RVData();
    ASSERT_GT(data.DrawItems.Count(), 2) << "the second paragraph wraps";

    // Paragraph mode: characters inside one paragraph, whole paragraphs once the drag crosses.
    v.style->SelectionMode = rvsmParagraph;
    v.Press(v.At(0, 3));
    v.DragTo(v.At(0, 7));
    EXPECT_EQ(v.ItemSelection(), (std::vector<int>{0, 3, 0, 7}));
    v.DragTo(v.At(1, 3));
    EXPECT_EQ(v.ItemSelection(), (std::vector<int>{0, 1, 1, data.GetOffsAfterItem(1)}));
    v.Release(v.At(1, 3));

    // Line mode: the pointer in the left margin shows the line cursor; a press there takes the
    // screen line whole and a drag down adds the next line.
    v.style->SelectionMode = rvsmChar;
    auto lineEnd = [&](int drawItemNo) {
        int first = 0, last = 0, itemNo = 0, itemOffs = 0;
        data.GetLineDrawItems(drawItemNo, first, last);
        data.DrawItemToItem(last, data.GetOffsAfterDrawItem(last), itemNo, itemOffs);
        return std::vector<int>{itemNo, itemOffs};
    };
    const TRVDrawLineInfo& second = *data.DrawItems.GetItem(1);
    const int y1 = second.Top + second.Height / 2 - data.GetVOffs();
    v.HoverTo(QPoint(1, y1));
    EXPECT_EQ(data.DocumentCursor, v.style->LineSelectCursor);
    v.Press(QPoint(1, y1));
    std::vector<int> expected{1, 1};
    const std::vector<int> end1 = lineEnd(1);
    expected.insert(expected.end(), end1.begin(), end1.end());
    EXPECT_EQ(v.ItemSelection(), expected);
    const TRVDrawLineInfo& third = *data.DrawItems.GetItem(2);
    v.DragTo(QPoint(1, third.Top + third.Height / 2 - data.GetVOffs()));
    const std::vector<int> end2 = lineEnd(2);
    EXPECT_EQ(v.ItemSelection(), (std::vector<int>{1, 1, end2[0], end2[1]}));
    EXPECT_NE(end1, end2);
    v.Release(QPoint(1, third.Top + third.Height / 2 - data.GetVOffs()));
}

TEST(ZozaRizaMouseTest, WrappedLinkHoversOnceAndJumpsOnAPlainClick)
{
    Viewer v;
    v.viewer.Options |= rvoAllowSelection;
    v.viewer.AddText("plain", 0, 0);
    v.viewer.AddText(std::string(30, 'w') + " " + std::string(30, 'x'), 1, -1);
    v.viewer.Format();
    TZozaRizaRVData& data = v.viewer.RVData();
    ASSERT_EQ(data.Jumps.Count(), 2) << "the link wraps";
    std::vector<int> hovered, jumped;
    v.viewer.OnRVMouseMove = [&](TCustomZozaRiza&, int id) { hovered.push_back(id); };
    v.viewer.OnJump = [&](TCustomZozaRiza&, int id) { jumped.push_back(id); };
    v.viewer.SetFirstJumpNo(10);
    auto centre = [&](int i) {
        const TRVJumpInfo& jump = *data.Jumps[i];
        return QPoint(jump.Left + jump.Width / 2, jump.Top + jump.Height / 2);
    };
    v.HoverTo(centre(0));
    EXPECT_EQ(data.DocumentCursor, crJump);
    v.HoverTo(centre(1));
    v.HoverTo(QPoint(290, 190));
    EXPECT_EQ(hovered, (std::vector<int>{10, -1}));
    EXPECT_NE(data.DocumentCursor, crJump);

    v.viewer.Options |= rvoDisallowDrag;
    v.Press(centre(1));
    v.Release(centre(1));
    EXPECT_EQ(jumped, (std::vector<int>{10}));
    // Enter on the link that Tab focused reports the same number.
    v.viewer.KeyDown(qv::VK_TAB, 0);
    v.viewer.KeyDown(qv::VK_RETURN, 0);
    EXPECT_EQ(jumped, (std::vector<int>{10, 10}));
}

TEST(ZozaRizaMouseTest, APressInsideTheSelectionDragsOnlyWhenThePointerMovesOn)
{
    Viewer v;
    v.viewer.Options |= rvoAllowSelection;
    v.viewer.AddText("alpha beta", 0, 0);
    v.viewer.Format();
    v.viewer.RVData().SetSelectionBounds(0, 1, 0, 6);
    qv::ScriptedDragRunner runner;
    qv::ScopedDragRunner installed(runner);
    const QPoint inside = v.At(0, 3) + QPoint(2, 0);
    // A press and a release: a click there, no drag.
    v.Press(inside);
    QApplication::processEvents();
    EXPECT_EQ(runner.Runs, 0);
    EXPECT_EQ(v.ItemSelection(), (std::vector<int>{0, 1, 0, 6}));
    v.Release(inside);
    QApplication::processEvents();
    EXPECT_EQ(runner.Runs, 0);
    EXPECT_EQ(v.ItemSelection(), (std::vector<int>{0, 3, 0, 3}));
    EXPECT_FALSE(v.viewer.RVData().StateFlags & rvstDragStarting);

    // Moved on as far as the system's drag distance with the button held: the drag starts, from
    // the press point; the script drops nowhere, so the press ends as a click.
    v.viewer.RVData().SetSelectionBounds(0, 1, 0, 6);
    v.Press(inside);
    v.DragTo(inside + QPoint(qv::DragStartDistance(), 0));
    EXPECT_EQ(v.ItemSelection(), (std::vector<int>{0, 1, 0, 6}));
    QApplication::processEvents();
    EXPECT_EQ(runner.Runs, 1);
    EXPECT_EQ(v.ItemSelection(), (std::vector<int>{0, 3, 0, 3}));
    v.Release(inside);
}

TEST(ZozaRizaMouseTest, LiveSpellingMarksWordsAndEndsWithTheControl)
{
    auto viewer = std::make_unique<Viewer>();
    viewer->viewer.AddText("teh word", 0, 0);
    viewer->viewer.Format();
    viewer->viewer.StartLiveSpelling();
    EXPECT_EQ(viewer->viewer.WordEnumThread(), nullptr) << "no checker, no worker";
    viewer->viewer.OnSpellingCheck = [](TCustomZozaRiza&, const std::string& word, int, bool& misspelled) {
        misspelled = word == "teh";
    };
    viewer->viewer.StartLiveSpelling();
    TRVWordEnumThread* thread = viewer->viewer.WordEnumThread();
    ASSERT_NE(thread, nullptr);
    while (!thread->Suspended())
        QApplication::processEvents();
    int start = 0, length = 0;
    EXPECT_TRUE(viewer->viewer.RVData().GetItem(0)->GetMisspellingAt(2, start, length));
    EXPECT_EQ(std::make_pair(start, length), std::make_pair(1, 3));
    viewer.reset();
}

TEST(ZozaRizaMouseTest, LiveSpellingStartsOverFromTheTopAndEndsBeforeTheItemsGo)
{
    Viewer v;
    v.viewer.AddText("teh word", 0, 0);
    v.viewer.Format();
    std::string wrong = "teh";
    v.viewer.OnSpellingCheck = [&](TCustomZozaRiza&, const std::string& word, int, bool& misspelled) {
        misspelled = word == wrong;
    };
    auto checkedAll = [&] {
        while (!v.viewer.WordEnumThread()->Suspended())
            QApplication::processEvents();
    };
    auto marked = [&](int offset) {
        int start = 0, length = 0;
        return v.viewer.RVData().GetItem(0)->GetMisspellingAt(offset, start, length);
    };
    // Only a root control with a style sheet checks.
    v.viewer.DocFlags &= ~rvflRoot;
    v.viewer.StartLiveSpelling();
    EXPECT_EQ(v.viewer.WordEnumThread(), nullptr);
    v.viewer.DocFlags |= rvflRoot;
    v.viewer.StartLiveSpelling();
    ASSERT_NE(v.viewer.WordEnumThread(), nullptr);
    checkedAll();
    EXPECT_TRUE(marked(2));
    // Started again, the worker forgets its marks and reads the document from its first word.
    wrong = "word";
    v.viewer.StartLiveSpelling();
    checkedAll();
    EXPECT_FALSE(marked(2));
    EXPECT_TRUE(marked(6));
    // Clearing the document ends the worker before the items it reads are freed; so does
    // loading a document, which clears it first.
    v.viewer.Clear();
    EXPECT_EQ(v.viewer.WordEnumThread(), nullptr);
    v.viewer.AddText("teh", 0, 0);
    TRVMemoryStream stream;
    ASSERT_TRUE(v.viewer.SaveRVFToStream(stream, false));
    v.viewer.StartLiveSpelling();
    ASSERT_NE(v.viewer.WordEnumThread(), nullptr);
    stream.SetPosition(0);
    ASSERT_TRUE(v.viewer.LoadRVFFromStream(stream));
    EXPECT_EQ(v.viewer.WordEnumThread(), nullptr);
}

// A handler that fails inside a Qt event is caught by the control, which goes on; the failure
// reaches the observer a test (or a fuzz target) installs, and no other after it is removed.
TEST(ZozaRizaMouseTest, AnExceptionAHandlerRaisesIsCaughtAndReported)
{
    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider useDialogs(dialogs);
    Viewer v;
    v.viewer.AddText("alpha", 0, 0);
    v.viewer.Format();
    v.viewer.OnDblClick = [](TCustomZozaRiza&) { throw std::runtime_error("the handler failed"); };
    std::vector<std::string> caught;
    const TRVCaughtExceptionObserver previous
        = SetCaughtExceptionObserver([&](const std::string& what) { caught.push_back(what); });
    const QPoint at = v.At(0, 2);
    v.Send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    v.Release(at);
    SetCaughtExceptionObserver(previous);
    EXPECT_EQ(caught, std::vector<std::string>{"the handler failed"});
    v.Send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(caught.size(), 1u);
}

// A handler of a mouse command that fails inside a Qt event is caught by the control, which goes
// on; the failure is shown in the application's error box and reaches the observer a test (or a
// fuzz target) installs, and no other after it is removed. A failure while painting goes to the
// observer without a box.
TEST(ZozaRizaMouseTest, AnExceptionAHandlerRaisesIsCaughtShownAndReported)
{
    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider useDialogs(dialogs);
    Viewer v;
    v.viewer.AddText("alpha", 0, 0);
    v.viewer.Format();
    v.viewer.OnDblClick = [](TCustomZozaRiza&) { throw std::runtime_error("the handler failed"); };
    std::vector<std::string> caught;
    const TRVCaughtExceptionObserver previous
        = SetCaughtExceptionObserver([&](const std::string& what) { caught.push_back(what); });
    const QPoint at = v.At(0, 2);
    v.Send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    v.Release(at);
    EXPECT_EQ(caught, std::vector<std::string> {"the handler failed"});
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, "the handler failed");
    EXPECT_EQ(dialogs.Boxes()[0].type, qv::MsgDlgType::Error);

    v.viewer.OnDblClick = nullptr;
    v.viewer.OnPaint = [](TCustomZozaRiza&, qv::Canvas&, bool) { throw std::runtime_error("painting failed"); };
    v.viewer.viewport()->repaint();
    ASSERT_EQ(caught.size(), 2u);
    EXPECT_NE(caught[1].find("painting failed"), std::string::npos);
    EXPECT_EQ(dialogs.Boxes().size(), 1u);
    v.viewer.OnPaint = nullptr;

    SetCaughtExceptionObserver(previous);
    v.viewer.OnDblClick = [](TCustomZozaRiza&) { throw std::runtime_error("the handler failed"); };
    v.Send(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    v.Release(at);
    EXPECT_EQ(caught.size(), 2u);
    EXPECT_EQ(dialogs.Boxes().size(), 2u);
}
