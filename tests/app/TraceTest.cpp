#include "app/unitTrace.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(TraceWindow, StartsWithItsOneLineStaysOnTopAndHidesOnClose)
{
    TformTrace trace;
    EXPECT_EQ(TformTrace::Instance(), &trace);
    EXPECT_EQ(trace.windowTitle(), " Trace");
    EXPECT_TRUE(trace.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(trace.isModal());
    EXPECT_EQ(trace.btnClose->toolTip(), QString::fromUtf8("Zavřít"));
    // The initial text counts as a line: the first Trace does not show the window until
    // Compile or Start has emptied it.
    EXPECT_FALSE(trace.HasNoLines());
    EXPECT_EQ(trace.TraceLines(), QStringList {"tbTrace"});
    trace.ClearText();
    EXPECT_TRUE(trace.HasNoLines());
    EXPECT_TRUE(trace.TraceLines().isEmpty());
    trace.AddLine("a");
    trace.AddLine(QString::fromUtf8("ř"));
    EXPECT_EQ(trace.TraceLines(), (QStringList {"a", QString::fromUtf8("ř")}));
    trace.show();
    trace.btnClose->click();
    EXPECT_FALSE(trace.isVisible());
    EXPECT_EQ(trace.TraceLines().size(), 2);
    // An empty first line is a line: it keeps the window from showing again and stays above
    // the next one.
    trace.ClearText();
    trace.AddLine("");
    EXPECT_FALSE(trace.HasNoLines());
    trace.AddLine("b");
    EXPECT_EQ(trace.TraceLines(), (QStringList {"", "b"}));
}

}
