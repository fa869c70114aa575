/*
 * Checks what the dialogs inherit from their base class, using a small form that holds the usual
 * controls. The first tests cover the accessors, which take a plain widget and work out its class
 * at run time. The next ones create forms under different languages, fonts and theme settings,
 * which are shared globals read at creation and so must be set beforehand. The last ones run
 * ShowModal against queued answers, including what Escape and Enter do.
 */
#include "richtext/ui/BaseRVFrm.h"

#include "RVALTestSupport.h"
#include "RVWidgetTestSupport.h"
#include "platform/Locale.h"
#include "platform/Rtl.h"
#include "richtext/ui/BaseRVFrmTestDouble.h"
#include "richtext/ui/FourSidesRVFrm.h"
#include "richtext/ui/HypPropRVFrm.h"
#include "richtext/ui/InsTableRVFrm.h"
#include "richtext/ui/IntegerRVFrm.h"
#include "richtext/ui/ListRVFrm.h"
#include "richtext/ui/ParaListRVFrm.h"
#include "richtext/ui/RVColorCombo.h"
#include "richtext/ui/RVColorGrid.h"
#include "richtext/ui/RVOfficeRadioBtn.h"
#include "richtext/ui/RVSpinEdit.h"
#include "richtext/ui/SplitRVFrm.h"
#include "richtext/ui/TableBrdrRVFrm.h"
#include "richtext/ui/ZozaRizaActions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A dialog with one control of every kind the accessors know.
class TfrmTest : public TfrmRVBase {
    Q_OBJECT
public:
    TfrmTest()
    {
        auto* main = new QVBoxLayout(this);
        // The braced list is evaluated from left to right, so the members are assigned and the
        // controls enter the layout in the order written. Being children of the form, they are
        // deleted with it.
        for (QWidget* w : std::initializer_list<QWidget*>{label = new QLabel("left", this),
                 centred = new QLabel("centre", this), edit = new QLineEdit(this), check = new QCheckBox(this),
                 radio = new QRadioButton(this), combo = new QComboBox(this), list = new QListWidget(this),
                 group = new TRVOfficeRadioGroup(this), pages = new QTabWidget(this), colorCombo = new TRVColorCombo(this),
                 grid = new TRVColorGridControl(this), spin = new TRVSpinEdit(this)})
            main->addWidget(w);
        // A second label with centred text lets the mirroring test tell labels that switch sides
        // from labels that must stay as they are.
        centred->setAlignment(Qt::AlignCenter);
        // The pages start without a parent; addTab hands them to the tab widget, which then owns
        // them.
        page1 = new QWidget;
        page2 = new QWidget;
        pages->addTab(page1, "one");
        pages->addTab(page2, "two");
        auto* buttons = new QHBoxLayout;
        btnOk = new QPushButton("OK", this);
        btnCancel = new QPushButton("Cancel", this);
        SetModalResult(btnOk, 1);
        SetModalResult(btnCancel, 2);
        // The stretch pushes the buttons to the trailing edge, with Cancel after OK. The mirroring
        // and help tests compare their positions.
        buttons->addStretch();
        buttons->addWidget(btnOk);
        buttons->addWidget(btnCancel);
        main->addLayout(buttons);
        // Has to come last: it applies the font, captions, text direction and help button to
        // controls that must already exist.
        FormCreate();
    }
    QLabel* label;
    QLabel* centred;
    QLineEdit* edit;
    QCheckBox* check;
    QRadioButton* radio;
    QComboBox* combo;
    QListWidget* list;
    TRVOfficeRadioGroup* group;
    QTabWidget* pages;
    QWidget* page1;
    QWidget* page2;
    TRVColorCombo* colorCombo;
    TRVColorGridControl* grid;
    TRVSpinEdit* spin;
    QPushButton* btnOk;
    QPushButton* btnCancel;
};

// Each call pairs an accessor with a control of the wrong class, for example a radio button passed
// as a check box. The accessor must throw rather than return a default or do nothing.
TEST(BaseForm, AccessorsRefuseControlsOfAnotherClass)
{
    TfrmTest form;
    const std::function<void()> calls[] = {
        [&] { form.GetCheckBoxChecked(form.radio); },
        [&] { form.SetRadioButtonChecked(form.check, true); },
        [&] { form.GetCheckBoxState(form.edit); },
        [&] { form.GetListItemIndex(form.edit); },
        [&] { form.AddListItem(form.label, "x", nullptr); },
        [&] { form.GetActivePageIndex(form.list); },
        [&] { form.HideTabSheet(form.edit); },
        [&] { form.SetEditText(form.check, "x"); },
        [&] { form.GetEditSelStart(form.label); },
    };
    for (size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(i);
        // A plain try block is used because the message is checked as well as the type.
        // ADD_FAILURE is reached only when the call did not throw, and the traced index tells
        // which call that was.
        try {
            calls[i]();
            ADD_FAILURE() << "no exception";
        } catch (const qv::EInvalidCast& e) {
            EXPECT_STREQ(e.what(), "Invalid class typecast");
        }
    }
}

TEST(BaseForm, AccessorsReadAndSetTheStandardControls)
{
    TfrmTest form;
    form.SetEditText(form.label, "Počet řádků:");
    EXPECT_EQ(form.GetEditText(form.label), "Počet řádků:") << "labels take their text as edits do";
    form.SetEditText(form.edit, "abcdef");
    // Start 2 and length 3 select "cde" in "abcdef". Replacing it with "X" gives "abXf" and leaves
    // the caret behind the new text, at 3.
    form.SetEditSelStart(form.edit, 2);
    form.SetEditSelLength(form.edit, 3);
    form.SetEditSelText(form.edit, "X");
    EXPECT_EQ(form.GetEditText(form.edit), "abXf");
    EXPECT_EQ(form.GetEditSelStart(form.edit), 3);

    // The grayed state is a third one, and reading it as a yes or no gives no.
    form.SetCheckBoxState(form.check, cbGrayed);
    EXPECT_EQ(form.GetCheckBoxState(form.check), cbGrayed);
    EXPECT_FALSE(form.GetCheckBoxChecked(form.check));
    form.SetCheckBoxChecked(form.check, true);
    EXPECT_EQ(form.GetCheckBoxState(form.check), cbChecked);
    form.SetRadioButtonChecked(form.radio, true);
    form.SetRadioButtonChecked(form.radio, false);
    EXPECT_FALSE(form.GetRadioButtonChecked(form.radio));

    // Only the addresses matter, so the values stay unset. Item 1 gets the address of element 2,
    // so returning an object by the wrong index would show.
    int objects[3];
    // The combo box, list box and radio group must behave alike: index -1 while empty, 0 and 1 for
    // the added items, and an exception for index 2, which lies past the end.
    for (QWidget* control : std::initializer_list<QWidget*>{form.combo, form.list, form.group}) {
        SCOPED_TRACE(control->metaObject()->className());
        EXPECT_EQ(form.GetListItemIndex(control), -1);
        EXPECT_EQ(form.AddListItem(control, "a", &objects[0]), 0);
        EXPECT_EQ(form.AddListItem(control, "b", &objects[2]), 1);
        form.SetListItemIndex(control, 1);
        EXPECT_EQ(form.GetListItemIndex(control), 1);
        EXPECT_EQ(form.GetListItemObject(control, 1), &objects[2]);
        // The copy has to carry the objects along with the texts, not the texts alone.
        const std::vector<TRVListItem> copy = form.CopyListItems(control);
        ASSERT_EQ(copy.size(), 2u);
        EXPECT_EQ(copy[0].Text, "a");
        EXPECT_EQ(copy[0].Object, &objects[0]);
        EXPECT_THROW(form.GetListItemObject(control, 2), qv::EStringListError);
        form.ClearListItems(control);
        EXPECT_EQ(form.GetListItemCount(control), 0);
    }

    form.SetActivePage(form.pages, form.page2);
    EXPECT_EQ(form.GetActivePageIndex(form.pages), 1);
    EXPECT_EQ(form.GetActivePage(form.pages), form.page2);
    EXPECT_TRUE(form.GetTabSheetVisible(form.page1));
    form.HideTabSheet(form.page1);
    EXPECT_FALSE(form.GetTabSheetVisible(form.page1));
    form.SetFormCaption("Titulek");
    EXPECT_EQ(form.windowTitle(), "Titulek");
}

// Restores the shared dialog settings.
class DialogSettings : public MessageLanguagesTest {
protected:
    // The font name and theme flag are globals, so without this reset a changed value would leak
    // into the tests that run later. The base class cleans up last.
    void TearDown() override
    {
        RVA_DialogFontName = "MS Sans Serif";
        RVA_UseXPThemes = true;
        MessageLanguagesTest::TearDown();
    }
    // Registers and activates a copy of the English table under another charset.
    void ActivateCopy(const char* name, std::uint8_t charset, qv::CodePageId codePage, const std::string& helpFile)
    {
        // Copies the English messages, so the new language differs only in charset, code page and
        // help file. A second call in the same test overwrites the same table.
        for (const TRVALanguageInfo& info : MessageLanguageRegistry()) {
            if (info.Name == "English (US)")
                table = *info.Messages;
        }
        table.CodePage = codePage;
        RegisterMessageLanguage(name, charset, &table, helpFile);
        ActivateMessageLanguage(name);
    }
    // Registered by address, so it is a member that outlives ActivateCopy instead of a local
    // variable.
    TRVAMessageTable table;
};

// The language is active before the form is created, since the form takes its charset and captions
// at that moment. The later parts change one global at a time and create a new form to see its
// effect.
TEST_F(DialogSettings, CreationTakesCharsetFontAndCaptionsOfTheActiveLanguage)
{
    ActivateMessageLanguage("Czech");
    TfrmTest czech;
    EXPECT_EQ(czech.Font.Charset, qv::EASTEUROPE_CHARSET);
    EXPECT_EQ(czech.Font.Name, "MS Sans Serif");
    EXPECT_EQ(czech.colorCombo->AutoCaption(), TfrmRVBase::RVText(246));
    // Guards against the English caption passing unnoticed if the Czech text were missing.
    EXPECT_NE(czech.colorCombo->AutoCaption(), "Auto");
    EXPECT_EQ(czech.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(czech.findChild<QPushButton*>("btnHelp"), nullptr) << "no language has a help file";

    RVA_DialogFontName = "Tahoma";
    EXPECT_EQ(TfrmTest().Font.Name, "Tahoma") << "Tahoma stands on an installed family";
    RVA_DialogFontName = "Small Fonts";
    EXPECT_EQ(TfrmTest().Font.Name, "MS Sans Serif") << "a face not installed is not applied";

    RVA_UseXPThemes = false;
    TfrmTest plain;
    // The flag has to reach the child controls, not only the form.
    EXPECT_FALSE(plain.colorCombo->UseXPThemes());
    EXPECT_FALSE(plain.grid->Grid().Flat());
}

// The same form is built twice under a Hebrew table. In the first block the dialog turns the left
// label to the right itself; in the second, under a Hebrew locale, it leaves the alignment at
// left.
TEST_F(DialogSettings, HebrewAndArabicTablesMirrorTheDialog)
{
    ActivateCopy("Hebrew (test)", qv::HEBREW_CHARSET, 1255, "");
    {
        TfrmTest form;
        EXPECT_EQ(form.layoutDirection(), Qt::RightToLeft);
        // AlignAbsolute keeps Qt from mirroring the alignment a second time in a right-to-left
        // form. The mask includes that flag, so the comparison covers it.
        EXPECT_EQ(form.label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight | Qt::AlignAbsolute);
        EXPECT_EQ(form.centred->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter) << "centred labels stay";
        // The positions mean something only after the layout has run, hence the size and the show
        // before they are read.
        form.resize(300, 600);
        form.show();
        // Together the two checks say that Cancel stands left of OK, but less than 200 pixels
        // away.
        EXPECT_GT(form.btnCancel->x(), form.btnOk->x() - 200);
        EXPECT_LT(form.btnCancel->x(), form.btnOk->x()) << "the button row is mirrored";
    }
    {
        qv::FormatSettings hebrew = qv::EnglishUSFormatSettings();
        hebrew.CollationLocale = "he-IL";
        // The changed settings last until the end of this block, so the Farsi form below is
        // created under the previous ones.
        qv::ScopedFormatSettings middleEast(hebrew);
        TfrmTest form;
        EXPECT_EQ(form.layoutDirection(), Qt::RightToLeft);
        EXPECT_EQ(form.label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft)
            << "a Middle-East system mirrors alignments itself";
    }
    ActivateMessageLanguage("Farsi");
    EXPECT_EQ(TfrmTest().layoutDirection(), Qt::RightToLeft);
}

TEST_F(DialogSettings, HelpFileAddsHelpAfterCancel)
{
    ActivateCopy("Helpful", 0, 1252, "guide.hlp");
    TfrmTest form;
    QPushButton* help = form.findChild<QPushButton*>("btnHelp");
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->text(), "Help");
    // The language gives a bare file name, and the form puts a folder in front of it.
    EXPECT_TRUE(form.HelpFile.endsWith("/guide.hlp"));
    form.resize(400, 600);
    form.show();
    EXPECT_LT(form.btnOk->x(), form.btnCancel->x());
    EXPECT_LT(form.btnCancel->x(), help->x()) << "OK, Cancel, Help";
    // If OK stood at 100 and Cancel at 190, Help would have to stand at 280.
    EXPECT_EQ(help->x() - form.btnCancel->x(), form.btnCancel->x() - form.btnOk->x()) << "at the same spacing";
}

// Three answers are queued for four calls. The first two close the dialog with OK and Cancel, the
// third leaves it open, and the fourth call finds the queue empty. The last two must throw instead
// of waiting for a user who is not there.
TEST(BaseForm, ShowModalIsAnsweredByTheTestAnswerer)
{
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer use(answers);
    TfrmTest form;
    answers.AnswerNext([](TfrmRVBase& dialog) {
        EXPECT_TRUE(dialog.isVisible()) << "the dialog is shown while it is answered";
        return PressOK(dialog);
    });
    // Escape has already closed the dialog, so mrNone here means that the answer adds no result of
    // its own and the dialog's Cancel counts.
    answers.AnswerNext([](TfrmRVBase& dialog) {
        PressKey(&dialog, Qt::Key_Escape);
        return qv::mrNone;
    });
    answers.AnswerNext([](TfrmRVBase&) { return qv::mrNone; });
    EXPECT_EQ(form.ShowModal(), qv::mrOk);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.ShowModal(), qv::mrCancel) << "Escape answers Cancel";
    EXPECT_THROW(form.ShowModal(), qv::Exception) << "a dialog left open fails the test";
    EXPECT_FALSE(form.isVisible());
    EXPECT_THROW(form.ShowModal(), qv::Exception) << "an unexpected dialog fails the test";
    // The two calls that threw are recorded too, so the list has four entries.
    EXPECT_EQ(answers.Shown(), std::vector<std::string>(4, "TfrmTest"));
}

TEST_F(DialogSettings, EnterPressesADefaultButtonOnlyWhereTheDialogHasOne)
{
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer use(answers);
    struct Case {
        const char* name;
        std::function<std::unique_ptr<TfrmRVBase>()> make;
        bool okIsDefault;
    };
    // Factories are stored instead of dialogs, so each one is created only when its turn comes.
    // The flag says whether Enter must act as OK.
    const Case cases[] = {
        {"insert table", [] { return std::make_unique<TfrmInsTable>(); }, false},
        {"integer", [] { return std::make_unique<TfrmInteger>(); }, false},
        {"split", [] { return std::make_unique<TfrmRVSplit>(); }, false},
        {"table borders", [] { return std::make_unique<TfrmRVTableBrdr>(); }, false},
        {"hyperlink attributes", [] { return std::make_unique<TfrmRVHypProp>(); }, false},
        {"customize list", [] { return std::make_unique<TfrmRVParaList>(); }, false},
        {"padding", [] { return std::make_unique<TfrmRVFourSides>(); }, true},
        {"list", [] { return std::make_unique<TfrmRVList>(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TfrmRVBase> dialog = c.make();
        answers.AnswerNext([](TfrmRVBase& shown) {
            QApplication::setActiveWindow(&shown);
            PressKey(&shown, Qt::Key_Return);
            // A dialog that Enter has closed is hidden, and its own result stands. One that is
            // still visible is cancelled here, so the padding dialog gives mrOk and the insert
            // table dialog gives mrCancel.
            return shown.isVisible() ? qv::mrCancel : qv::mrNone;
        });
        EXPECT_EQ(dialog->ShowModal(), c.okIsDefault ? qv::mrOk : qv::mrCancel);
    }
}

}

#include "BaseRVFrmTest.moc"
