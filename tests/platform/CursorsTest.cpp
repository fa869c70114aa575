// The screen's cursor table: registered pictures replace numbers, standard numbers keep their
// shapes, and a picture that cannot be read falls back to the arrow.
#include "platform/Cursors.h"

#include <QCursor>

#include <gtest/gtest.h>

TEST(CursorsTest, RegisteredNamesStandardShapesAndMissingPictures)
{
    EXPECT_EQ(qv::CursorResourceName(31001), "");
    EXPECT_EQ(qv::ScreenCursor(qv::crHSplit).shape(), Qt::SplitHCursor);
    EXPECT_EQ(qv::ScreenCursor(31001).shape(), Qt::ArrowCursor);
    // No such picture among the resources: the number shows the arrow, it does not fail.
    qv::LoadCursorResource(31001, "NO_SUCH_CURSOR");
    EXPECT_EQ(qv::CursorResourceName(31001), "NO_SUCH_CURSOR");
    EXPECT_EQ(qv::ScreenCursor(31001).shape(), Qt::ArrowCursor);
    // Registering again replaces the name.
    qv::LoadCursorResource(31001, "OTHER_CURSOR");
    EXPECT_EQ(qv::CursorResourceName(31001), "OTHER_CURSOR");
}
