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
    form.tbGraphHeight->setText("-3");
    EXPECT_EQ(form.GraphHeight(), -3);
}
