// The publication's font box as a user meets it: each installed family once, by its own name, in
// alphabetical order; a family that several foundries provide, picked by that name, measures and
// draws in its own face.
#include "UserWindow.h"

#include "platform/QtConvert.h"
#include "platform/Rtl.h"
#include "richtext/core/RVStyle.h"
#include "richtext/ui/RVFontCombos.h"

#include <QFontDatabase>

namespace {

struct UserFontBox : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }

    // The width of the text's first piece and the publication as painted, once the text style
    // of the first item names `face`.
    std::pair<int, QImage> LookIn(const std::string& face)
    {
        TFontInfo& style = window.framePublic->RVStyle1->TextStyles()[Editor().GetItem(0)->StyleNo];
        style.FontName = face;
        Editor().Format();
        return {Editor().RVData().DrawItems.GetItem(0)->Width, PublicationRepainted()};
    }
};

TEST_F(UserFontBox, FamiliesAreListedOnceByTheirOwnNamesAndDrawInTheirFace)
{
    // A family of several foundries, which Qt lists once for each ("C059 [urw]", "C059 [UKWN]";
    // fonts-urw-base35 has several such families).
    QString plain;
    for (const QString& family : QFontDatabase::families())
        if (family.contains(" [") && (plain.isEmpty() || family.startsWith("C059 [")))
            plain = family.left(family.indexOf(" ["));
    ASSERT_FALSE(plain.isEmpty()) << "no family of several foundries is installed";
    QStringList foundries;
    for (const QString& family : QFontDatabase::families())
        if (family.startsWith(plain + " ["))
            foundries << family;

    OpenPublication();
    TRVFontComboBox& box = *window.framePublic->cmbFont;
    ASSERT_GT(box.count(), 1);
    for (int i = 0; i < box.count(); ++i) {
        const std::string item = qv::QStringToAnsi(box.itemText(i));
        EXPECT_EQ(item.find('['), std::string::npos) << item;
        // Ascending without duplicates (which compare equal, whatever their case).
        if (i > 0) {
            EXPECT_LT(qv::AnsiCompareText(qv::QStringToAnsi(box.itemText(i - 1)), item), 0) << item;
        }
    }
    EXPECT_NE(box.findText(plain, Qt::MatchFixedString), -1);

    // The user writes a line, selects it and picks the family by typing its name into the box.
    Type(QString::fromUtf8("Příliš žluťoučký kůň"));
    Press(Qt::Key_Home, Qt::ShiftModifier);
    Click(&box);
    Press(Qt::Key_A, Qt::ControlModifier);
    Type(plain);
    Press(Qt::Key_Return);
    EXPECT_EQ(box.currentText(), plain);
    EXPECT_EQ(window.framePublic->cmbFontSize->count(), 16) << "a scalable face has the standard sizes";
    ASSERT_EQ(Editor().GetItemCount(), 1);
    const std::string chosen
        = window.framePublic->RVStyle1->TextStyles()[Editor().GetItem(0)->StyleNo].FontName;
    ASSERT_EQ(chosen, qv::QStringToAnsi(plain));
    Press(Qt::Key_End);

    // The text is measured and drawn as in the family's face of one of its foundries, and not
    // as in the face that stands in for one that is not installed.
    const std::pair<int, QImage> look = LookIn(chosen);
    EXPECT_GT(InkPixels(look.second), 100) << "the text is not on the screen";
    bool sameAsAFoundry = false;
    for (const QString& foundry : foundries)
        sameAsAFoundry = sameAsAFoundry || LookIn(qv::QStringToAnsi(foundry)) == look;
    EXPECT_TRUE(sameAsAFoundry) << foundries.join(", ").toStdString();
    EXPECT_NE(LookIn("No Such Face Installed").second, look.second);
}

} // namespace
