/*
 * Tests a numeric spin field at two levels: the plain value rules without a widget, then the edit
 * itself in a shown dialog. The widget tests send key events to one edit and move the focus to a
 * second one, because leaving the field is what turns typed text into a checked value. Values set
 * by code take another path and keep their size until the user changes them. US English settings
 * are in force while numbers are read as text or written.
 */
#include "richtext/ui/RVSpinEdit.h"

#include "RVWidgetTestSupport.h"
#include "platform/Locale.h"

#include <QDialog>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(SpinEdit, RulesClampRoundAndReadText)
{
    TRVSpinValueRules rules; // 0..1000, integers
    struct Case {
        double in;
        double out;
    };
    // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. 1e30 gives 0, not the upper
    // limit as 1500 does.
    for (const Case& c : {Case{1500, 1000}, Case{-3, 0}, Case{2.5, 2}, Case{3.5, 4}, Case{1e30, 0}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(rules.CheckValue(c.in), c.out);
    }
    TRVSpinValueRules open = rules;
    open.MaxValue = 0; // equal limits switch them off
    EXPECT_EQ(open.CheckValue(1500), 1500);
    EXPECT_EQ(open.CheckValue(-7), -7);

    qv::ScopedFormatSettings english(qv::EnglishUSFormatSettings());
    EXPECT_EQ(rules.Parse(" 12 "), 12);
    EXPECT_EQ(rules.Parse("5-"), std::nullopt);
    EXPECT_EQ(rules.Parse("   "), std::nullopt);
    EXPECT_EQ(rules.ValueOf("5-"), 0) << "a text that is no number reads as CheckValue(0)";
    EXPECT_EQ(rules.ValueOf("1500"), 1500) << "reading never clamps";

    TRVSpinValueRules decimals = rules;
    decimals.IntegerValue = false;
    decimals.Digits = 1;
    EXPECT_EQ(decimals.Format(2.24), "2.2");
    EXPECT_EQ(rules.Format(12), "12");

    // Typing: digits, signs and control characters (127 is the Delete key's); the separator only
    // for fractions; nothing printable, no Backspace and no Delete while the editor is disabled.
    struct Key {
        char16_t ch;
        bool integer, fraction, editorOff;
    };
    // The flags are the answers of the integer rules, of the one-decimal rules, and of the integer
    // rules with the editor disabled.
    const Key keys[] = {{u'7', true, true, false}, {u'-', true, true, false}, {u'.', false, true, false},
        {u'a', false, false, false}, {u' ', false, false, false}, {8, true, true, false}, {13, false, false, false},
        {3, true, true, true}, {127, true, true, false}};
    for (const Key& k : keys) {
        SCOPED_TRACE(int(k.ch));
        EXPECT_EQ(rules.IsValidChar(k.ch, true), k.integer);
        EXPECT_EQ(decimals.IsValidChar(k.ch, true), k.fraction);
        EXPECT_EQ(rules.IsValidChar(k.ch, false), k.editorOff);
    }
}

class SpinEditWidget : public testing::Test {
protected:
    // The window owns the layout and both edits as Qt children, so nothing is deleted here. It is
    // shown and made active before setFocus, since the clamping under test depends on focus really
    // changing.
    SpinEditWidget()
    {
        auto* layout = new QVBoxLayout(&window);
        edit = new TRVSpinEdit(&window);
        other = new TRVSpinEdit(&window);
        layout->addWidget(edit);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        edit->setFocus();
    }
    // Declared before the window, so the settings are in force before the edits are built and end
    // only after they are destroyed.
    qv::ScopedFormatSettings english{qv::EnglishUSFormatSettings()};
    QDialog window;
    TRVSpinEdit* edit;
    TRVSpinEdit* other;
};

TEST_F(SpinEditWidget, TypedValuesClampWhenTheFieldIsLeft)
{
    EXPECT_EQ(edit->text(), "0") << "a new spin edit shows 0";
    edit->selectAll();
    TypeText(edit, "1500");
    EXPECT_EQ(edit->Value(), 1500) << "read while focused, never clamped";
    other->setFocus();
    EXPECT_EQ(edit->text(), "1000");

    edit->setFocus();
    edit->selectAll();
    TypeText(edit, "2.5");
    EXPECT_EQ(edit->text(), "25") << "the separator is refused for integers";

    edit->selectAll();
    // Each character is accepted by itself, yet together they are no number and read as
    // CheckValue(0). With the minimum raised to 3, that becomes 3 when the field is left.
    TypeText(edit, "5-");
    EXPECT_EQ(edit->Value(), 0);
    edit->SetMinValue(3);
    other->setFocus();
    EXPECT_EQ(edit->text(), "3") << "a text that is no number is shown as what it reads as";

    edit->setFocus();
    edit->clear();
    other->setFocus();
    EXPECT_TRUE(edit->Indeterminate()) << "a blank field stays blank";
}

TEST_F(SpinEditWidget, FilledInValuesStayAsTheyAreUntilTheUserChangesThem)
{
    edit->SetMaxValue(100);
    // 120 is over the limit and survives losing the focus twice, as nothing was typed. The Up key
    // then takes 121 through the limits, which gives 100.
    edit->SetValue(120);
    other->setFocus();
    edit->setFocus();
    other->setFocus();
    EXPECT_EQ(edit->text(), "120") << "a value the caller filled in is handed back as it is";
    edit->setFocus();
    PressKey(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text(), "100") << "a step is the user's and keeps the limits";
}

TEST_F(SpinEditWidget, StepsKeysWheelAndReadOnly)
{
    edit->SetMaxValue(50);
    edit->SetIncrement(2);
    edit->SetIndeterminate(true);
    PressKey(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text(), "2") << "from blank: CheckValue(0) + Increment";
    // Page Up moves ten increments: 2 + 10 * 2 = 22, then 42, then 62 cut to 50.
    PressKey(edit, Qt::Key_PageUp);
    EXPECT_EQ(edit->text(), "22");
    PressKey(edit, Qt::Key_PageUp);
    PressKey(edit, Qt::Key_PageUp);
    EXPECT_EQ(edit->text(), "50");
    PressKey(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), "48");
    edit->UpDown()->OnDeltaPos(-1);
    EXPECT_EQ(edit->text(), "46");

    edit->setReadOnly(true);
    PressKey(edit, Qt::Key_Up);
    edit->UpDown()->OnDeltaPos(1);
    EXPECT_EQ(edit->text(), "46") << "a read-only edit only beeps";
}

TEST_F(SpinEditWidget, ValuesIndeterminateAndRounding)
{
    edit->SetIntegerValue(false);
    edit->SetDigits(1);
    edit->SetValue(2.24);
    EXPECT_EQ(edit->text(), "2.2");
    edit->SetValue(2.5);
    EXPECT_EQ(edit->GetRoundedValue(), 2);
    edit->SetValue(3.5);
    EXPECT_EQ(edit->GetRoundedValue(), 4);

    edit->SetIndeterminate(true);
    EXPECT_TRUE(edit->Indeterminate());
    EXPECT_EQ(edit->Value(), 0);
    edit->SetIndeterminate(false);
    EXPECT_EQ(edit->text(), "0.0");
}

TEST_F(SpinEditWidget, ButtonsSitInsideTheEdgeAtTheirSize)
{
    edit->resize(80, 30);
    EXPECT_EQ(edit->UpDown()->geometry(), QRect(80 - 15 - 2, 2, 15, 26));
    edit->setLayoutDirection(Qt::RightToLeft);
    EXPECT_EQ(edit->UpDown()->geometry().left(), 2) << "on the left for right-to-left text";
    EXPECT_GE(edit->height(), edit->GetMinHeight());
}

}
