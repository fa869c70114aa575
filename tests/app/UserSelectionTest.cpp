// Selecting in the publication as a user does, with the keyboard and the mouse together: Shift+click
// extends from wherever the caret or the selection's anchor stands, and a picture selected by the
// keys gives way to the next caret key, through key and mouse events into the shown main window,
// the selection read back as Ctrl+C copies it.
#include "UserWindow.h"

#include "platform/Caret.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVResize.h"
#include "richtext/layout/RVLinear.h"
#include "richtext/ui/ZozaRizaActions_Insert.h"

#include <QClipboard>

namespace {

struct UserSelection : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }
    std::string Text() { return QString::fromStdU16String(GetLinearTextW(Editor(), 0, -1)).toStdString(); }

    // What Ctrl+C puts on the clipboard now; empty when it copies nothing.
    static std::string Copied()
    {
        QApplication::clipboard()->setText(QString());
        Press(Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text().toStdString();
    }
    // Where the caret stands on the screen (in the document area) after Home and `index` steps
    // right on the first line: the boundary before character `index`, as the user sees it.
    QPoint CaretAfter(int index)
    {
        Press(Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            Press(Qt::Key_Right);
        const qv::TRect& caret = qv::Caret::Current().Rect;
        return QPoint(caret.Left, (caret.Top + caret.Bottom) / 2);
    }
    // The middle of the characters first .. last - 1.
    QPoint Middle(int first, int last)
    {
        const QPoint from = CaretAfter(first);
        const QPoint to = CaretAfter(last);
        return QPoint((from.x() + to.x()) / 2, from.y());
    }
};

TEST_F(UserSelection, ShiftClickExtendsFromTheCaretWhereverTheKeysLeftIt)
{
    OpenPublication();
    // Words: "Žluťoučký" 0-9, "kůň" 10-13, "úpěl" 14-18, "Съешь" 20-25, "ещё" 26-29, "этих" 30-34.
    const QString text = QString::fromUtf8("Žluťoučký kůň úpěl, Съешь ещё этих");
    Type(text);
    ASSERT_EQ(Text(), text.toStdString());
    const QPoint kun = Middle(10, 13);
    const QPoint upel = Middle(14, 18);
    const QPoint sjes = Middle(20, 25);
    const QPoint jesce = Middle(26, 29);
    const auto shiftClick = [this](QPoint at) { Click(PublicationViewport(), at, Qt::LeftButton, Qt::ShiftModifier); };

    // The publication selects by words: a Shift+click takes the clicked word whole.
    CaretAfter(10);
    shiftClick(jesce);
    EXPECT_EQ(Copied(), "kůň úpěl, Съешь ещё") << "after the arrow keys";

    Press(Qt::Key_End);
    shiftClick(kun);
    EXPECT_EQ(Copied(), "kůň úpěl, Съешь ещё этих") << "after End";

    Press(Qt::Key_Home);
    shiftClick(upel);
    EXPECT_EQ(Copied(), "Žluťoučký kůň úpěl") << "after Home";

    Press(Qt::Key_End);
    Type("!");
    shiftClick(sjes);
    EXPECT_EQ(Copied(), "Съешь ещё этих!") << "after typing";

    // A selection made by the keys keeps its anchor: Shift+click moves only its other end.
    Press(Qt::Key_Home);
    for (int i = 0; i < 9; ++i)
        Press(Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(Copied(), "Žluťoučký");
    shiftClick(sjes);
    EXPECT_EQ(Copied(), "Žluťoučký kůň úpěl, Съешь") << "after a selection";
    shiftClick(upel);
    EXPECT_EQ(Copied(), "Žluťoučký kůň úpěl") << "after a Shift+click";
    EXPECT_EQ(Text(), text.toStdString() + "!");
}

TEST_F(UserSelection, APictureSelectedByTheKeysLetsEndTypeWhereTheCaretShows)
{
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    const QString path = PathOf("red.png");
    ASSERT_TRUE(red.save(path, "PNG"));
    OpenPublication();
    Type("text ");
    dialogs.ChooseNextFile(path.toStdString());
    ClickToolButtonOf(window.framePublic->rvActionInsertPicture1);
    Press(Qt::Key_End);
    Press(Qt::Key_Left, Qt::ShiftModifier);
    TRVEditRVData& data = Editor().EditData();
    ASSERT_TRUE(data.FResizer) << "the picture is selected with its handles";
    // End leaves the picture: the caret shows after it, and the X goes there.
    Press(Qt::Key_End);
    const qv::Caret::State shown = qv::Caret::Current();
    EXPECT_TRUE(shown.Visible());
    EXPECT_FALSE(data.FResizer);
    Type("X");
    ASSERT_EQ(data.GetItemCount(), 3);
    EXPECT_EQ(data.GetItemTextA(0), "text ");
    EXPECT_EQ(data.GetItemStyle(1), rvsPicture);
    EXPECT_EQ(data.GetItemTextA(2), "X");
    Press(Qt::Key_Left);
    const qv::TRect back = qv::Caret::Current().Rect;
    EXPECT_EQ((std::vector<int>{back.Left, back.Top, back.Right, back.Bottom}),
        (std::vector<int>{shown.Rect.Left, shown.Rect.Top, shown.Rect.Right, shown.Rect.Bottom}));
}

} // namespace
