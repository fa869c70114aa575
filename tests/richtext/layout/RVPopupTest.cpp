// The smart pop-up button's settings: defaults, a shown button repainted and given the hint,
// copying, what is stored with a form, and the editor's property made on first use; the button
// itself beside the caret's item (placed, painted, clicked, its shortcut, freed), and the
// context menu asked for from the keyboard.
#include "richtext/edit/RVEditInput.h"
#include "richtext/edit/RVEditTestSupport.h"

#include "platform/ComponentStream.h"
#include "platform/InputState.h"
#include "platform/Reflection.h"
#include "richtext/layout/RVPopup.h"

#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

class FakeButton : public TRVSmartPopupButtonView {
public:
    int Repaints = 0;
    std::string Hint;
    void Invalidate() override { ++Repaints; }
    void SetHint(const std::string& hint) override { Hint = hint; }
};

// The published properties a form stores, by name.
std::string Stored(TRVSmartPopupProperties& properties)
{
    std::string out;
    const qv::ClassInfo& c = TRVSmartPopupProperties::Class();
    for (const qv::PropertyInfo* p : c.PublishedProperties())
        if (p->IsStored(&properties))
            out += (out.empty() ? "" : " ") + p->Name;
    return out;
}

} // namespace

TEST(RVPopup, DefaultsAndTheShownButton)
{
    TRVSmartPopupProperties p;
    EXPECT_EQ(p.ImageIndex(), 0);
    EXPECT_EQ(p.Color(), qv::clWindow);
    EXPECT_EQ(p.HoverColor(), qv::clInfoBk);
    EXPECT_EQ(p.LineColor(), qv::clHighlight);
    EXPECT_EQ(p.HoverLineColor(), qv::clInfoText);
    EXPECT_EQ(p.ShortCut, 0x6028);
    EXPECT_EQ(p.ButtonType, rvsptDropDown);
    EXPECT_EQ(p.Position, rvsppBottomRight);
    // Without a button nothing else happens.
    p.SetColor(qv::clRed);
    EXPECT_EQ(p.Color(), qv::clRed);

    FakeButton button;
    p.Button = &button;
    p.SetColor(qv::clBlue);
    p.SetHoverColor(qv::clBlue);
    p.SetLineColor(qv::clBlue);
    p.SetHoverLineColor(qv::clBlue);
    p.SetImageIndex(3);
    EXPECT_EQ(button.Repaints, 5);
    p.SetHint("Možnosti");
    EXPECT_EQ(button.Hint, "Možnosti");
}

TEST(RVPopup, CopiesAndStoresOnlyAHintThatIsNotEmpty)
{
    TRVSmartPopupProperties source;
    source.SetColor(qv::clRed);
    source.ShortCut = 0x4041;
    source.ButtonType = rvsptSimple;
    source.Position = rvsppTopLeft;
    source.SetHint("tip");
    FakeButton button;
    source.Button = &button;
    TRVSmartPopupProperties copy;
    copy.Assign(source);
    EXPECT_EQ(copy.Color(), qv::clRed);
    EXPECT_EQ(copy.ShortCut, 0x4041);
    EXPECT_EQ(copy.ButtonType, rvsptSimple);
    EXPECT_EQ(copy.Position, rvsppTopLeft);
    EXPECT_EQ(copy.Hint(), "tip");
    EXPECT_EQ(copy.Button, nullptr);

    TRVSmartPopupProperties plain;
    EXPECT_EQ(Stored(plain), "");
    plain.SetHint("x");
    plain.Position = rvsppTopRight;
    EXPECT_EQ(Stored(plain), "Hint Position");
    // Written and read back through a component stream.
    std::string bytes;
    qv::ComponentWriter writer(bytes);
    writer.WriteProperties(qv::ObjectRef{&copy, &TRVSmartPopupProperties::Class()});
    writer.WriteListEnd();
    TRVSmartPopupProperties read;
    qv::ComponentReader reader(bytes);
    reader.ReadProperties(qv::ObjectRef{&read, &TRVSmartPopupProperties::Class()});
    EXPECT_EQ(read.Color(), qv::clRed);
    EXPECT_EQ(read.Hint(), "tip");
    EXPECT_EQ(read.ButtonType, rvsptSimple);
    EXPECT_EQ(read.ShortCut, 0x4041);
}

TEST(RVPopup, TheEditorMakesItsSettingsOnFirstUse)
{
    EditorFixture f;
    EXPECT_FALSE(f.editor.HasSmartPopupProperties());
    f.editor.SmartPopupProperties().SetHint("a");
    EXPECT_TRUE(f.editor.HasSmartPopupProperties());
    TRVSmartPopupProperties other;
    other.SetHint("b");
    f.editor.SetSmartPopupProperties(&other);
    EXPECT_EQ(f.editor.SmartPopupProperties().Hint(), "b");
    EXPECT_NE(&f.editor.SmartPopupProperties(), &other);
    f.editor.SetSmartPopupProperties(nullptr);
    EXPECT_FALSE(f.editor.HasSmartPopupProperties());
}

namespace {

// The button's place expected for a position, from the end piece of the caret's item.
QPoint Expected(TRVSmartPopupPosition position, const TRVDrawLineInfo& piece, QSize button, int vShift)
{
    switch (position) {
    case rvsppTopLeft: return {piece.Left - button.width(), piece.Top + vShift - button.height()};
    case rvsppTopRight: return {piece.Left + piece.Width, piece.Top + vShift - button.height()};
    case rvsppBottomRight: return {piece.Left + piece.Width, piece.Top + vShift + piece.Height};
    case rvsppBottomLeft: return {piece.Left - button.width(), piece.Top + vShift + piece.Height};
    }
    return {};
}

// A left click as the window system sends it.
void Click(QWidget* widget)
{
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const QPointF at(3, 3);
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

QRgb PixelRgb(qv::TColor color) { return qRgb(qv::GetRValue(color), qv::GetGValue(color), qv::GetBValue(color)); }

} // namespace

TEST(RVPopup, TheButtonBesideTheCaretsItemOpensItsMenuByMouseAndByShortcut)
{
    EditorFixture f;
    edit_input::Focus(f);
    std::string lines = "abc";
    for (int i = 0; i < 60; ++i)
        lines += "\nline";
    f.Load(lines);
    f.SetCaret(0, 2);
    TRVSmartPopupProperties& settings = f.editor.SmartPopupProperties();
    settings.SetColor(qv::clYellow);
    settings.SetHoverColor(qv::clAqua);
    settings.SetLineColor(qv::clBlue);
    ASSERT_TRUE(f.editor.ShowSmartPopupButton());
    QPointer<TRVSmartPopupButton> button = f.editor.RVData().SmartPopupButton.data();
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(settings.Button, button.data());

    // Beside the end of the item, at each of the four positions.
    const TRVDrawLineInfo& piece = *f.Data().DrawItems.GetItem(0);
    for (const TRVSmartPopupPosition position : {rvsppTopLeft, rvsppTopRight, rvsppBottomLeft, rvsppBottomRight}) {
        SCOPED_TRACE(int(position));
        settings.Position = position;
        f.editor.SetSmartPopupTarget();
        EXPECT_EQ(button->pos(), Expected(position, piece, button->size(), 0));
    }
    // Scrolling moves it with the text.
    const QPoint shown = button->pos();
    f.editor.ScrollToVPos(3);
    EXPECT_EQ(button->pos(), shown - QPoint(0, 3 * f.editor.GetVSmallStep()));
    f.editor.ScrollToVPos(0);

    // The settings' colours, the hover colours while the mouse is over it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_FALSE(button->Hovered());
    EXPECT_EQ(button->grab().toImage().pixel(3, 3), PixelRgb(qv::clYellow));
    EXPECT_EQ(button->grab().toImage().pixel(0, 0), PixelRgb(qv::clBlue));
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(button, &enter);
    EXPECT_TRUE(button->Hovered());
    EXPECT_EQ(button->grab().toImage().pixel(3, 3), PixelRgb(qv::clAqua));
    QApplication::sendEvent(button, &leave);

    // A click and Ctrl+Shift+Down show the menu under the button.
    QMenu menu;
    menu.addAction("Možnost");
    settings.Menu = &menu;
    Click(button);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.pos(), button->mapToGlobal(QPoint(0, button->height())));
    menu.hide();
    EXPECT_TRUE(edit_input::Key(f.editor, Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
    EXPECT_EQ(f.Caret(), "0:2");

    // The dialog and simple kinds ask the application; another shortcut is honoured.
    int clicks = 0;
    f.editor.OnSmartPopupClick = [&](TCustomZozaRiza& sender, QWidget* clicked) {
        ++clicks;
        EXPECT_EQ(&sender, &f.editor);
        EXPECT_EQ(clicked, button.data());
    };
    settings.ButtonType = rvsptShowDialog;
    Click(button);
    settings.ButtonType = rvsptSimple;
    settings.ShortCut = RVShortCutOf('M', qv::ssCtrl);
    edit_input::Key(f.editor, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(menu.isVisible());

    // The caret moving takes it along; the end of a line keeps it inside the client area.
    f.SetCaret(1, 3);
    const TRVDrawLineInfo& second = *f.Data().DrawItems.GetItem(1);
    EXPECT_EQ(button->y(), second.Top + second.Height);
    // A line just short of the client width: a button after its end would stand beyond it.
    f.Load(std::string(static_cast<size_t>((f.editor.ClientWidth() - 10) / 10), 'w'));
    EXPECT_FALSE(button);
    f.SetCaret(0, 1);
    ASSERT_TRUE(f.editor.ShowSmartPopupButton());
    button = f.editor.RVData().SmartPopupButton.data();
    const TRVDrawLineInfo& line = *f.Data().DrawItems.GetItem(0);
    ASSERT_GT(line.Left + line.Width + button->width(), f.editor.ClientWidth());
    EXPECT_EQ(button->x() + button->width(), std::max(f.editor.AreaWidth(), f.editor.ClientWidth()));

    // Every change frees it, and so does clearing the document.
    edit_input::Type(f.editor, "x");
    EXPECT_FALSE(button);
    ASSERT_TRUE(f.editor.ShowSmartPopupButton());
    button = f.editor.RVData().SmartPopupButton.data();
    f.editor.Clear();
    EXPECT_FALSE(button);
    EXPECT_EQ(settings.Button, nullptr);
}

TEST(RVPopup, TheMenuKeyAndShiftF10OpenTheContextMenuAtTheCaret)
{
    EditorFixture f;
    edit_input::Focus(f);
    f.Load("first line\nsecond");
    QMenu menu;
    menu.addAction("Kopírovat");
    f.editor.PopupMenu = &menu;
    f.SetCaret(1, 4);
    const qv::TRect caret = f.editor.CaretClientRect();
    const QPoint atCaret = f.editor.viewport()->mapToGlobal(QPoint(caret.Left, caret.Bottom));
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()},
             std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(edit_input::Key(f.editor, key, modifiers));
        EXPECT_TRUE(menu.isVisible());
        EXPECT_EQ(menu.pos(), atCaret);
        menu.hide();
    }
    // F10 alone is not the menu's key; without a style sheet no menu opens.
    edit_input::Key(f.editor, Qt::Key_F10);
    EXPECT_FALSE(menu.isVisible());
    f.editor.SetStyle(nullptr);
    edit_input::Key(f.editor, Qt::Key_Menu);
    EXPECT_FALSE(menu.isVisible());
}

TEST(RVPopup, AnImageListThatGoesIsForgottenAndTheButtonPaintsWithoutIt)
{
    EditorFixture f;
    f.Load("abc");
    f.SetCaret(0, 2);
    TRVSmartPopupProperties& settings = f.editor.SmartPopupProperties();
    settings.SetColor(qv::clYellow);
    settings.SetHoverColor(qv::clYellow);
    auto images = std::make_unique<TCustomImageList>(8, 8);
    qv::Bitmap red(8, 8);
    red.Fill(qv::clRed);
    images->Images.push_back(red);
    settings.SetImageList(images.get());
    {
        // Other settings that refer to the list and go first are not told of its end later.
        TRVSmartPopupProperties copy;
        copy.Assign(settings);
        EXPECT_EQ(copy.ImageList(), images.get());
        auto other = std::make_unique<TRVSmartPopupProperties>();
        other->SetImageList(images.get());
    }
    ASSERT_TRUE(f.editor.ShowSmartPopupButton());
    QPointer<TRVSmartPopupButton> button = f.editor.RVData().SmartPopupButton.data();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->grab().toImage().pixel(4, 4), PixelRgb(qv::clRed)) << "the list's picture";

    images.reset();
    EXPECT_EQ(settings.ImageList(), nullptr);
    EXPECT_EQ(button->grab().toImage().pixel(4, 4), PixelRgb(qv::clYellow)) << "painted without the list";
    // A list set afterwards is shown again; the end of a copy of it is not its end.
    TCustomImageList later(8, 8);
    later.Images.push_back(red);
    settings.SetImageList(&later);
    {
        TCustomImageList copied(later);
        TCustomImageList assigned(1, 1);
        assigned = later;
    }
    EXPECT_EQ(settings.ImageList(), &later);
    EXPECT_EQ(button->grab().toImage().pixel(4, 4), PixelRgb(qv::clRed));
    settings.SetImageList(nullptr);
}
