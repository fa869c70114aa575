// Character direction classes of UTF-16 and 8-bit text.
#include "platform/CharType.h"

#include <gtest/gtest.h>

using qv::TCharDirection;

TEST(CharTypeTest, DirectionsOfCharacters)
{
    struct Case {
        char32_t ch;
        TCharDirection direction;
    };
    const Case cases[] = {
        {U'a', TCharDirection::LeftToRight},
        {U'\u010D', TCharDirection::LeftToRight},
        {U'\u05D0', TCharDirection::RightToLeft},
        {U'\u0627', TCharDirection::RightToLeft},
        {U'1', TCharDirection::Other},
        {U' ', TCharDirection::Other},
        {U'.', TCharDirection::Other},
        {U'\U0001D400', TCharDirection::LeftToRight},
        {char32_t(0xD800), TCharDirection::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.ch));
        EXPECT_EQ(qv::CharDirection(c.ch), c.direction);
    }
}

TEST(CharTypeTest, FirstAndLastCharactersOfText)
{
    EXPECT_EQ(qv::FirstCharDirectionW(u"\u05D0bc"), TCharDirection::RightToLeft);
    EXPECT_EQ(qv::LastCharDirectionW(u"\u05D0bc"), TCharDirection::LeftToRight);
    EXPECT_EQ(qv::LastCharDirectionW(u"a\U0001D400"), TCharDirection::LeftToRight);
    EXPECT_EQ(qv::FirstCharDirectionW(u""), TCharDirection::Other);
    // 8-bit text in its code page: Hebrew alef in 1255, a Czech letter in 1250.
    EXPECT_EQ(qv::FirstCharDirectionA("\xE0" "1", 1255), TCharDirection::RightToLeft);
    EXPECT_EQ(qv::LastCharDirectionA("\xE0" "1", 1255), TCharDirection::Other);
    EXPECT_EQ(qv::FirstCharDirectionA("\xE8", 1250), TCharDirection::LeftToRight);
    EXPECT_EQ(qv::LastCharDirectionA("", 1250), TCharDirection::Other);
    // A double-byte character counts as one.
    EXPECT_EQ(qv::LastCharDirectionA("a\x82\xA0", 932), TCharDirection::LeftToRight);
}
