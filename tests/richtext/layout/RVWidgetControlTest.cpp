// Form controls embedded in a viewer: live widgets in the viewport at their pieces, tags that keep
// far-away controls in range while scrolling, component-stream bodies, RVF records and painting.
#include "ShownViewer.h"

#include "platform/Bitmap.h"
#include "richtext/core/RVClasses.h"
#include "richtext/layout/RVWidgetControl.h"
#include "richtext/layout/ZozaRiza.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

// A shown viewer that can also append live edit controls, each as a paragraph of its own. AddEdit
// does not lay the document out, so a test calls Format before it looks at pieces or widget
// positions.
struct Host : ShownViewer {
    TRVWidgetControl& AddEdit(const std::string& text)
    {
        auto control = std::make_unique<TRVWidgetControl>(qv::ControlKind::Edit);
        // The reference is taken before the pointer is moved into the item. Moving a unique_ptr
        // leaves the control where it is, so the returned reference holds for as long as the item
        // stays in the document.
        TRVWidgetControl& edit = *control;
        edit.Control().SetBounds(0, 0, 80, 22);
        edit.Control().SetCaption(text);
        auto item = std::make_unique<TRVControlItemInfo>(&viewer.RVData(), std::move(control), rvvaBaseline);
        item->ParaNo = 0;
        // Without extra space around the control, its widget can be compared directly with the
        // left and top of its piece.
        item->Spacing = 0;
        viewer.AddItem("", std::move(item));
        return edit;
    }
};

} // namespace

TEST(RVWidgetControlTest, WidgetSitsInTheViewportAtItsPiece)
{
    Host host;
    host.viewer.AddText("before", 0, 0);
    TRVWidgetControl& edit = host.AddEdit("typed");
    host.viewer.Format();
    ASSERT_EQ(edit.Widget()->parentWidget(), host.viewer.viewport());
    // Piece 0 is the text "before", so piece 1 is the control. The view is not scrolled, so
    // document and viewport coordinates agree.
    const TRVDrawLineInfo* piece = host.viewer.RVData().DrawItems.GetItem(1);
    EXPECT_EQ(edit.Widget()->geometry(), QRect(piece->Left, piece->Top, 80, 22));
    EXPECT_TRUE(edit.Widget()->isVisible());
    EXPECT_TRUE(edit.TabStop());
    EXPECT_EQ(edit.ClassName(), "TEdit");
}

TEST(RVWidgetControlTest, FarControlsKeepTheirTopInTheTag)
{
    Host host;
    host.viewer.AddItem("", MakePicture(&host.viewer.RVData(), 10, 49995, 0));
    TRVWidgetControl& edit = host.AddEdit("far");
    host.viewer.Format();
    // 50,000 pixels below the view: the widget waits at the clamp, the tag knows where it is.
    QWidget& widget = *edit.Widget();
    EXPECT_EQ(TRVScroller::ChildTag(widget), 50000);
    EXPECT_EQ(widget.y(), 10000);
    host.viewer.ScrollTo(45000);
    // 50,000 - 45,000 = 5,000, which is under the clamp, so tag and widget agree again. Moving the
    // widget by the scroll distance alone would have put it at 10,000 - 45,000 = -35,000.
    EXPECT_EQ(TRVScroller::ChildTag(widget), 5000);
    EXPECT_EQ(widget.y(), 5000);
    host.viewer.ScrollTo(0);
    EXPECT_EQ(widget.y(), 10000);
}

TEST(RVWidgetControlTest, BodyStreamsRoundTripAndBadDataChangesNothing)
{
    TRVWidgetControl box(qv::ControlKind::ComboBox);
    box.Control().SetBounds(3, 4, 90, 24);
    box.Control().SetItems({"one", "two"});
    box.Control().Name = "choice";
    const std::string body = box.SaveToBytes();
    ASSERT_EQ(body.substr(0, 4), "TPF0");

    TRVWidgetControl copy(qv::ControlKind::ComboBox);
    copy.LoadFromBytes(body);
    EXPECT_EQ(copy.Control().Name, "choice");
    EXPECT_EQ(copy.Control().Items(), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(copy.Width(), 90);
    EXPECT_EQ(copy.Left(), 3);

    TRVWidgetControl other(qv::ControlKind::Edit);
    other.Control().SetCaption("kept");
    // In order: nothing, a cut signature, a wrong signature, a combo box's body offered to an
    // edit, that body without its last three bytes, and a body of the right class that ends after
    // the property name Left, before its value.
    const std::string bad[] = {"", "TPF", "XXXX", body, body.substr(0, body.size() - 3), "TPF0\x05TEdit\x01n\x04Left"};
    for (std::size_t i = 0; i < std::size(bad); ++i) {
        EXPECT_THROW(other.LoadFromBytes(bad[i]), qv::Exception) << i;
        // The caption is checked after each failure, so a load that throws has to leave the
        // control as it was, even when the header was readable.
        EXPECT_EQ(other.Control().Caption(), "kept");
    }
}

TEST(RVWidgetControlTest, RvfControlRecordsMakeLiveWidgets)
{
    Host source;
    source.AddEdit("in a file");
    TRVMemoryStream stream;
    ASSERT_TRUE(source.viewer.SaveRVFToStream(stream, false));

    Host target;
    // Writing left the position at the end of the stream; without the rewind the reader would
    // start there and find no records.
    stream.Seek(0, 0);
    ASSERT_TRUE(target.viewer.LoadRVFFromStream(stream));
    target.viewer.Format();
    auto* item = dynamic_cast<TRVControlItemInfo*>(target.viewer.GetItem(0));
    ASSERT_NE(item, nullptr);
    auto* edit = dynamic_cast<TRVWidgetControl*>(item->Control.get());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Control().Caption(), "in a file");
    EXPECT_EQ(edit->Widget()->parentWidget(), target.viewer.viewport());
}

TEST(RVWidgetControlTest, PaintsItsLookByGrab)
{
    TRVWidgetControl button(qv::ControlKind::Button);
    button.Control().SetBounds(0, 0, 40, 20);
    button.Control().SetCaption("OK");
    qv::Bitmap out(60, 30);
    out.Fill(qv::clFuchsia);
    button.PaintTo(out.GetCanvas(), 10, 5);
    // The button covers x 10 to 49 and y 5 to 24. Pixel (5, 5) lies left of it and keeps the fill,
    // while (30, 15) is its centre and has to be painted over.
    EXPECT_EQ(out.GetPixel(5, 5), qv::clFuchsia);
    EXPECT_NE(out.GetPixel(30, 15), qv::clFuchsia);
}

TEST(RVWidgetControlTest, TabInAnEmbeddedControlContinuesWithTheNextItem)
{
    auto style = MakeLayoutStyleSheet();
    style->TextStyles()[1].Jump = true;
    QWidget window;
    // The window owns the viewer and deletes it. The style sheet is declared before the window, so
    // it is destroyed after the viewer that points to it.
    auto* viewer = new TZozaRiza(&window);
    viewer->SetStyle(style.get());
    viewer->setGeometry(0, 0, 300, 150);
    auto control = std::make_unique<TRVWidgetControl>(qv::ControlKind::Edit);
    TRVWidgetControl& edit = *control;
    edit.Control().SetBounds(0, 0, 80, 22);
    auto item = std::make_unique<TRVControlItemInfo>(&viewer->RVData(), std::move(control), rvvaBaseline);
    item->ParaNo = 0;
    viewer->AddText("a link", 1, 0);
    viewer->AddItem("", std::move(item));
    viewer->AddText("the next link", 1, 0);
    window.resize(320, 200);
    window.show();
    // Qt reports a focus widget only for the active window, so the window is activated and its
    // events are run before the focus is set.
    window.activateWindow();
    QApplication::processEvents();
    viewer->Format();
    edit.Widget()->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), edit.Widget());
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(edit.Widget(), &tab);
    EXPECT_EQ(QApplication::focusWidget(), viewer);
    // The items are link 0, control 1 and link 2. Tab leaves the control forwards to 2, and the
    // Backtab below goes back to 0; both times the viewer itself takes the keyboard focus.
    EXPECT_EQ(viewer->RVData().FocusedItem, 2);
    // Shift+Tab from the control goes back to the link before it.
    edit.Widget()->setFocus();
    QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QApplication::sendEvent(edit.Widget(), &backtab);
    EXPECT_EQ(QApplication::focusWidget(), viewer);
    EXPECT_EQ(viewer->RVData().FocusedItem, 0);
}
