/*
 * Checks the window that asks for the size of an exported picture. The two edits hold free text;
 * GraphWidth and GraphHeight convert it at the moment they are called and throw qv::Exception for
 * a bad value, while the OK button shows the problem in a message box and keeps the window open.
 * The last test sends mouse events to OK, with scripted dialogs in place to catch the messages.
 */
#include "app/unitGraphSize.h"

#include "platform/DialogsTestDouble.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// A left click of the user's in the middle of the button.
void Click(QPushButton& button)
{
    const QPointF middle = button.rect().center();
    // A Qt button reports a click only on release, after a press inside it, so both events are
    // sent.
    QMouseEvent press(QEvent::MouseButtonPress, middle, button.mapToGlobal(middle), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &press);
    // On release the left button caused the event but is no longer held, hence NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, middle, button.mapToGlobal(middle), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&button, &release);
}

}

TEST(GraphSize, StartsAt400By300AndKeepsTypedTexts)
{
    TformGraphSize form;
    EXPECT_EQ(TformGraphSize::Instance(), &form);
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8(" Rozměr"));
    EXPECT_EQ(form.size(), QSize(215, 52));
    EXPECT_EQ(form.GraphWidth(), 400);
    EXPECT_EQ(form.GraphHeight(), 300);
    form.tbGraphWidth->setText("800");
    form.show();
    form.hide();
    form.show();
    EXPECT_EQ(form.GraphWidth(), 800);
    EXPECT_EQ(form.findChild<QLineEdit*>("tbGraphHeight"), form.tbGraphHeight);
}

TEST(GraphSize, SizesAreReadAsIntegers)
{
    TformGraphSize form;
    form.tbGraphHeight->setText("12a");
    try {
        form.GraphHeight();
        ADD_FAILURE() << "no error";
    } catch (const qv::Exception& e) {
        EXPECT_EQ(std::string(e.what()), "'12a' is not a valid integer value");
    }
    for (const char* text : {"0", "-3"}) {
        form.tbGraphHeight->setText(text);
        try {
            form.GraphHeight();
            ADD_FAILURE() << "no error for " << text;
        } catch (const qv::Exception& e) {
            EXPECT_EQ(std::string(e.what()), "Rozměr obrázku musí být větší než 0.");
        }
    }
}

TEST(GraphSize, OkRefusesASizeOfZeroOrBelowWithAMessage)
{
    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider useDialogs {dialogs};
    TformGraphSize form;
    form.tbGraphWidth->setText("0");
    // open() returns at once, unlike exec(), so the test can go on to click while the window is
    // up.
    form.open();
    Click(*form.btnOK);
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, "Rozměr obrázku musí být větší než 0.");
    // The refused text is selected, ready to be typed over.
    EXPECT_TRUE(form.tbGraphWidth->hasSelectedText());

    form.tbGraphWidth->setText("640");
    form.tbGraphHeight->setText("-1");
    Click(*form.btnOK);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(dialogs.Boxes().size(), 2u);

    form.tbGraphHeight->setText("480");
    Click(*form.btnOK);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.GraphWidth(), 640);
    EXPECT_EQ(form.GraphHeight(), 480);
    // Still the two refusals: accepting 640 x 480 shows no message.
    EXPECT_EQ(dialogs.Boxes().size(), 2u);
}
