#include "app/unitGraphSize.h"

#include "platform/Exception.h"

#include <QLineEdit>
#include <gtest/gtest.h>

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

TEST(GraphSize, IntegerConversion)
{
    struct Row {
        const char* text;
        bool ok;
        int value;
    } rows[] = {
        {"640", true, 640}, {" 12 ", true, 12}, {"-3", true, -3}, {"$10", true, 16},
        {"", false, 0}, {"12a", false, 0}, {"1 2", false, 0}, {"1.5", false, 0},
        {"99999999999", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        if (row.ok) {
            EXPECT_EQ(StrToIntChecked(row.text), row.value);
        } else {
            try {
                StrToIntChecked(row.text);
                ADD_FAILURE() << "no error";
            } catch (const qv::Exception& e) {
                EXPECT_EQ(std::string(e.what()), std::string("'") + row.text + "' is not a valid integer value");
            }
        }
    }
}
