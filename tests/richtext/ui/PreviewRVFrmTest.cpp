/*
 * Drives the print preview window through its controls and checks what the window, its page
 * display and its message boxes show afterwards. The fixture lays out a job with a known number of
 * pages, opens the window on it and has helpers that type into the zoom box and the page edit, so
 * a test calls Open before using them. Message boxes are recorded by a scripted provider, and
 * modal dialogs are answered by callbacks queued before the call that shows them. Tests that run
 * the page setup point RVA_RVPrint at the fixture's job and clear it on leaving.
 */
#include "richtext/ui/PreviewRVFrm.h"

#include "RVALTestSupport.h"
#include "RVWidgetTestSupport.h"
#include "platform/DialogsTestDouble.h"
#include "richtext/layout/RVPP.h"
#include "richtext/layout/RVPrintTestSupport.h"
#include "richtext/ui/BaseRVFrmTestDouble.h"
#include "richtext/ui/RVSpinEdit.h"
#include "richtext/ui/ZozaRizaActions_Print.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QIcon>
#include <QPixmap>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// A window showing a job of `pages` pages of ten lines each, opened as the preview action opens it.
class PreviewWindow : public MessageLanguagesTest {
protected:
    // Returns void because ASSERT_EQ leaves the function with a plain return. The page count is
    // asserted before the window is built, since the page numbers in the tests rely on it.
    void Open(int pages)
    {
        ActivateMessageLanguage("Czech");
        fixture = std::make_unique<PrintFixture>();
        fixture->AddLines(pages * 10);
        ASSERT_EQ(fixture->Print->FormatPages(), pages);
        window = std::make_unique<TfrmRVPreview>();
        window->show();
        window->rvpp->SetRVPrint(fixture->Print.get());
        window->actFirst->trigger();
    }
    void TypeZoom(const QString& text)
    {
        // Setting the text alone commits nothing; the Return key sent to the line edit makes the
        // window read the zoom.
        window->cmb1->setEditText(text);
        PressKey(window->cmb1->lineEdit(), Qt::Key_Return);
    }
    void TypePage(const QString& text)
    {
        // The old number is cleared first, so that the typed digits do not join it. The trailing
        // '\r' is the Return that commits the page.
        window->txtPageNo->clear();
        TypeText(window->txtPageNo, text + '\r');
    }

    // The window holds a raw pointer to the fixture's print component. Members are destroyed in
    // reverse order, so declaring the fixture first keeps the component alive until the window is
    // gone.
    std::unique_ptr<PrintFixture> fixture;
    std::unique_ptr<TfrmRVPreview> window;
    // Must stand before useBoxes, which refers to it and has to be destroyed first.
    qv::ScriptedDialogs boxes;
    qv::ScopedDialogProvider useBoxes{boxes};
};

TEST_F(PreviewWindow, ZoomTexts)
{
    Open(3);
    struct Row {
        const char* typed;
        int zoom; // 0: refused with message 558
    };
    // 10 and 500 are the accepted limits, 9 and 501 their refused neighbours. Spaces around the
    // number and a missing percent sign are accepted. The English words "full page" are refused
    // while Czech is active.
    const Row rows[] = {{" 75% ", 75}, {"75%", 75}, {"80", 80}, {"10", 10}, {"500%", 500}, {"9", 0}, {"501", 0},
        {"0", 0}, {"", 0}, {"abc", 0}, {"full page", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        // Starts each row from 100, a value that no accepted row expects, so an accepted text has
        // to change the zoom and a refused one has to leave it at 100.
        window->rvpp->SetCustomZoom(100);
        const std::size_t boxesBefore = boxes.Boxes().size();
        TypeZoom(QString::fromLatin1(row.typed));
        if (row.zoom) {
            EXPECT_EQ(window->rvpp->GetZoomPercent(), row.zoom);
            EXPECT_EQ(window->rvpp->GetZoomMode(), rvzmCustom);
            EXPECT_EQ(boxes.Boxes().size(), boxesBefore);
        } else {
            EXPECT_EQ(window->rvpp->GetZoomPercent(), 100);
            // Asserted rather than expected, because the lines below read the last recorded box.
            // The list grows over the rows, hence the comparison with the count taken before
            // typing.
            ASSERT_EQ(boxes.Boxes().size(), boxesBefore + 1);
            EXPECT_EQ(qv::Utf8ToQString(boxes.Boxes().back().text), TfrmRVBase::RVText(558));
            EXPECT_EQ(qv::Utf8ToQString(boxes.Boxes().back().caption), TfrmRVBase::RVText(554));
            EXPECT_EQ(window->cmb1->currentText(), QString::fromLatin1(row.typed)) << "the typed text stays";
        }
    }
    window->rvpp->SetCustomZoom(100);
    // The mode is chosen by typing its message in the active language; the box then replaces the
    // words with the percentage worked out for the page.
    TypeZoom(TfrmRVBase::RVText(556));
    EXPECT_EQ(window->rvpp->GetZoomMode(), rvzmFullPage);
    EXPECT_EQ(window->cmb1->currentText(), QString::number(window->rvpp->GetZoomPercent()) + "%")
        << "the box shows the computed percentage";
    EXPECT_EQ(window->cmb1->itemText(3), "75%") << "percentages are not localised";
    EXPECT_EQ(window->cmb1->itemText(8), TfrmRVBase::RVText(556));
}

TEST_F(PreviewWindow, PageNumbersAreClampedAndMoveTheControls)
{
    Open(12);
    EXPECT_FALSE(window->actFirst->isEnabled());
    EXPECT_TRUE(window->actLast->isEnabled());
    EXPECT_EQ(window->txtPageNo->text(), "1");
    // Past the last page: 40 is clamped to 12, and the edit is rewritten to show the page really
    // reached.
    TypePage("40");
    EXPECT_EQ(window->rvpp->GetPageNo(), 12);
    EXPECT_EQ(window->txtPageNo->text(), "12");
    EXPECT_FALSE(window->actNext->isEnabled());
    EXPECT_FALSE(window->actLast->isEnabled());
    EXPECT_TRUE(window->actPrior->isEnabled());
    TypePage("0");
    EXPECT_EQ(window->rvpp->GetPageNo(), 1);
    EXPECT_FALSE(window->actFirst->isEnabled() || window->actPrior->isEnabled());
    TypePage("");
    EXPECT_EQ(window->rvpp->GetPageNo(), 1) << "an empty edit keeps the page";
    window->actNext->trigger();
    EXPECT_EQ(window->rvpp->GetPageNo(), 2);

    window->txtPageNo->clear();
    TypeText(window->txtPageNo, "7a\b\b5");
    EXPECT_EQ(window->txtPageNo->text(), "5") << "letters are refused, backspace works";

    EXPECT_EQ(window->Label2->text(), TfrmRVBase::RVText(559).replace("%d", "12"));
    const int gap = window->SpeedButton4->x() - window->SpeedButton3->x();
    // The button stands 5 pixels right of the label, so its place follows the width of the
    // translated text and of the page count in it.
    EXPECT_EQ(window->SpeedButton3->x(), window->Label2->x() + window->Label2->width() + 5);
    EXPECT_EQ(window->SpeedButton4->x() - window->SpeedButton3->x(), gap);
}

// The only page is both the first and the last, so there is nowhere to move in either direction.
TEST_F(PreviewWindow, OnePageJobDisablesAllMoves)
{
    Open(1);
    for (QAction* action : {window->actFirst, window->actPrior, window->actNext, window->actLast})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
}

TEST_F(PreviewWindow, PrintClosesWithOK)
{
    Open(2);
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer use(answers);
    // The answer is queued before ShowModal, which returns only when the window has closed. Its
    // mrNone decides nothing: the result comes from what was pressed, mrOk for actPrint and
    // mrCancel for Button1.
    answers.AnswerNext([](TfrmRVBase& dialog) {
        static_cast<TfrmRVPreview&>(dialog).actPrint->trigger();
        return qv::mrNone;
    });
    window->hide();
    EXPECT_EQ(window->ShowModal(), qv::mrOk);
    answers.AnswerNext([](TfrmRVBase& dialog) {
        static_cast<TfrmRVPreview&>(dialog).Button1->click();
        return qv::mrNone;
    });
    window->hide();
    EXPECT_EQ(window->ShowModal(), qv::mrCancel);
}

TEST_F(PreviewWindow, PageSetupChangeFormatsAgainAndKeepsThePageInRange)
{
    Open(6);
    // The page setup action edits the control panel's print component, here the one shown.
    RVA_RVPrint = fixture->Print.get();
    struct Unset {
        // Runs also when an ASSERT leaves the test early. Without it the global would keep
        // pointing at a print component that is destroyed with the fixture.
        ~Unset() { RVA_RVPrint = nullptr; }
    } unset;
    window->actLast->trigger();
    EXPECT_EQ(window->rvpp->GetPageNo(), 6);
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer use(answers);
    answers.AnswerNext([this](TfrmRVBase& dialog) {
        // A sheet three times as tall holds three times the lines.
        fixture->Printer.Paper.cy = 3000;
        return PressOK(dialog);
    });
    window->sbPageSetup->click();
    ASSERT_EQ(answers.Shown(), std::vector<std::string>{"TfrmRVPageSetup"});
    // The job has 60 lines. At 10 a page they filled 6 pages, at 30 a page they fill 2, so the
    // page shown, 6, is brought back to 2.
    EXPECT_EQ(fixture->Print->GetPagesCount(), 2);
    EXPECT_EQ(window->rvpp->GetPageNo(), 2);
    EXPECT_EQ(window->txtPageNo->text(), "2");
    EXPECT_EQ(window->Label2->text(), TfrmRVBase::RVText(559).replace("%d", "2"));
    EXPECT_FALSE(window->actNext->isEnabled());
    EXPECT_EQ(window->sbPageSetup->text(), QString()) << "the button shows no caption";
    EXPECT_EQ(window->rvActionPageSetup1->text(), TfrmRVBase::RVText(34));
    EXPECT_EQ(window->rvActionPageSetup1->Hint(), TfrmRVBase::RVText(35));

    // Cancelled, nothing follows.
    answers.AnswerNext([this](TfrmRVBase&) {
        // The sheet is made short again, which would give 6 pages if the window formatted now. The
        // count staying at 2 shows that a cancelled dialog starts no formatting.
        fixture->Printer.Paper.cy = 1000;
        return qv::mrCancel;
    });
    window->sbPageSetup->click();
    EXPECT_EQ(fixture->Print->GetPagesCount(), 2);
}

TEST_F(PreviewWindow, AnotherPageSetupActionDecidesWhatFollowsAChange)
{
    Open(6);
    RVA_RVPrint = fixture->Print.get();
    struct Unset {
        ~Unset() { RVA_RVPrint = nullptr; }
    } unset;
    // Declared before its child action, so the action is destroyed first and takes itself off the
    // parent. In the other order the parent would delete an object on the stack.
    QObject owner;
    TrvActionPageSetup other(&owner);
    other.ApplyMessageCaption();
    int changes = 0;
    other.OnChange = [&changes](TrvActionPageSetup&) { ++changes; };
    window->SetPageSetupAction(&other);
    EXPECT_EQ(window->sbPageSetup->defaultAction(), &other);
    EXPECT_EQ(window->sbPageSetup->text(), QString());

    ScriptedRVDialogs answers;
    ScopedDialogAnswerer use(answers);
    answers.AnswerNext([this](TfrmRVBase& dialog) {
        fixture->Printer.Paper.cy = 3000;
        return PressOK(dialog);
    });
    window->sbPageSetup->click();
    ASSERT_EQ(answers.Shown(), std::vector<std::string>{"TfrmRVPageSetup"});
    EXPECT_EQ(changes, 1);
    // With the taller sheet a new formatting would give 2 pages, so 6 shows that the window left
    // the job alone. With an action set from outside, following up the change is left to its
    // OnChange.
    EXPECT_EQ(fixture->Print->GetPagesCount(), 6) << "the window does not format the pages by itself";
    EXPECT_EQ(window->sbPageSetup->text(), QString());
}


// The page setup button shows a picture whichever action it is bound to: the action's own, or the
// window's page setup picture for an action that has none, also after the action changes.
TEST_F(PreviewWindow, ThePageSetupButtonAlwaysShowsAPicture)
{
    Open(1);
    // Both sides are converted to one format because QImage's comparison also depends on the
    // format. The pixmap is asked for in the normal mode, so a disabled button does not yield a
    // greyed picture.
    const auto shown = [this] { return window->sbPageSetup->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); };
    const QImage own = shown();
    ASSERT_FALSE(own.isNull());
    ASSERT_NE(own.pixel(4, 4), own.pixel(0, 0)) << "the window's own picture is drawn";
    QObject owner;
    TrvActionPageSetup bare(&owner);
    TrvActionPageSetup pictured(&owner);
    QPixmap red(16, 16);
    red.fill(Qt::red);
    pictured.setIcon(QIcon(red));
    // The action without a picture comes twice: the second time shows that the window's own
    // picture returns after another action's icon has been on the button.
    const struct {
        TrvActionPageSetup* action;
        QImage expected;
    } rows[] = {{&bare, own}, {&pictured, red.toImage().convertToFormat(QImage::Format_ARGB32)}, {&bare, own}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.action == &bare ? "an action without a picture" : "an action with its own picture");
        window->SetPageSetupAction(row.action);
        EXPECT_TRUE(shown() == row.expected);
        for (const bool enabled : {false, true}) {
            // A change of the action makes a tool button take over the action's properties again,
            // its icon included, which could wipe the window's picture from the button.
            row.action->setEnabled(enabled);
            EXPECT_TRUE(shown() == row.expected) << "after the action was " << (enabled ? "enabled" : "disabled");
        }
    }
}

}
