// The program's application object (this test program runs under it, as the program does): an
// error that a handler lets through shows the error box, which cannot come back without end.
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/DialogsTestDouble.h"
#include "platform/Exception.h"

#include <QInputMethodEvent>
#include <QMetaObject>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Error boxes whose modal loop turns the event loop a few rounds before the user closes them with
// OK, as a real box lets timers fire and windows repaint while it is open; `whileOpen` runs in
// each box's loop first.
struct BoxesWithTheirLoop : qv::ScriptedDialogs {
    std::function<void()> whileOpen;
    int MessageDlg(const std::string& text, qv::MsgDlgType type, qv::MsgDlgButtons buttons) override
    {
        const int result = ScriptedDialogs::MessageDlg(text, type, buttons);
        if (whileOpen)
            whileOpen();
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
        return result;
    }
};

// The event loop as it runs between the user's inputs.
void Turn(int rounds)
{
    for (int round = 0; round < rounds; ++round)
        QCoreApplication::processEvents();
}

// A window that fails to paint itself every time.
struct FailingPainter : QWidget {
    void paintEvent(QPaintEvent*) override { throw qv::Exception("Okno nelze vykreslit"); }
};

// A window that refuses every text an input method commits to it.
struct RefusingInput : QWidget {
    RefusingInput() { setAttribute(Qt::WA_InputMethodEnabled); }
    void inputMethodEvent(QInputMethodEvent* event) override
    {
        throw qv::Exception("Text \"" + event->commitString().toStdString() + "\" nelze vložit");
    }
};

struct ApplicationErrors : testing::Test {
    ApplicationErrors() { EXPECT_NE(dynamic_cast<qv::Application*>(QCoreApplication::instance()), nullptr); }
    BoxesWithTheirLoop dialogs;
    qv::ScopedDialogProvider useDialogs {dialogs};
    // A window the user types into and clicks, which fails at nothing.
    QWidget other;
};

}

// A timer whose handler fails at every tick shows one box, not a box after every box; once the
// user acts again (a key), its next failure is shown once more.
TEST_F(ApplicationErrors, AHandlerFailingAtEveryDeliveryShowsOneBoxUntilTheUserActs)
{
    other.show();
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [] { throw qv::Exception("Časovač selhal"); });
    timer.start(0);
    Turn(30);
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, "Časovač selhal");
    EXPECT_EQ(dialogs.Boxes()[0].type, qv::MsgDlgType::Error);

    QTest::keyClick(&other, Qt::Key_A);
    Turn(30);
    EXPECT_EQ(dialogs.Boxes().size(), 2u);
    timer.stop();
}

// The paint of a window that is not the editor fails: one box, and the window's repaints after it
// closes show none until the user clicks.
TEST_F(ApplicationErrors, AWindowThatFailsToPaintShowsOneBoxUntilTheUserActs)
{
    other.show();
    FailingPainter window;
    window.resize(120, 80);
    window.show();
    Turn(5);
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, "Okno nelze vykreslit");
    for (int repaint = 0; repaint < 5; ++repaint) {
        window.update();
        Turn(3);
    }
    EXPECT_EQ(dialogs.Boxes().size(), 1u);

    QTest::mouseClick(&other, Qt::LeftButton);
    window.update();
    Turn(3);
    EXPECT_EQ(dialogs.Boxes().size(), 2u);
    window.hide();
}

// An error raised while a box is open (by a call its loop runs) is shown after that box, not only
// printed; then the program is quiet.
TEST_F(ApplicationErrors, AnErrorRaisedWhileABoxIsOpenIsShownAfterIt)
{
    QObject first, second;
    dialogs.whileOpen = [&] {
        dialogs.whileOpen = nullptr;
        QMetaObject::invokeMethod(&second, [] { throw qv::Exception("Druhá chyba"); }, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(&first, [] { throw qv::Exception("První chyba"); }, Qt::QueuedConnection);
    Turn(10);
    ASSERT_EQ(dialogs.Boxes().size(), 2u);
    EXPECT_EQ(dialogs.Boxes()[0].text, "První chyba");
    EXPECT_EQ(dialogs.Boxes()[1].text, "Druhá chyba");
}

// Text an input method commits is the user's input as a key is: each commit that fails shows its
// box, however many failed before (typing through an input method sends no key presses).
TEST_F(ApplicationErrors, EveryFailedCommitOfAnInputMethodShowsItsBox)
{
    RefusingInput window;
    window.show();
    for (const char* typed : {"ж", "λ", "ж"}) {
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8(typed));
        QApplication::sendEvent(&window, &commit);
        Turn(3);
    }
    ASSERT_EQ(dialogs.Boxes().size(), 3u);
    EXPECT_EQ(dialogs.Boxes()[0].text, "Text \"ж\" nelze vložit");
    EXPECT_EQ(dialogs.Boxes()[1].text, "Text \"λ\" nelze vložit");
    EXPECT_EQ(dialogs.Boxes()[2].text, "Text \"ж\" nelze vložit");
    window.hide();
}
