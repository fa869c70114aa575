#include "richtext/ui/ParaListRVFrm.h"

#include "platform/Rtl.h"
#include "platform/Variant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the marker of a level prints from a stored format, with the given counter texts.
std::string MarkerText(const std::string& format, const std::vector<std::string>& counters)
{
    std::vector<qv::Variant> args;
    for (const std::string& counter : counters)
        args.emplace_back(counter);
    return qv::Format(format, std::span<const qv::Variant>(args));
}

TEST(ListFormatDisplay, StoredFormatsShowCountersAsLevelTextsAndKeepEverythingElse)
{
    struct Case {
        const char* format;
        int level;
        const char* display;
    };
    const Case cases[] = {
        {"%0:s.", 0, "<L1>."},
        {"%0:s.%1:s.", 1, "<L1>.<L2>."},
        {"(%2:S)", 2, "(<L3>)"},
        {"%00:s-%1:s", 1, "<L1>-<L2>"},
        // A deeper level has no counter on this level: the marker prints nothing there.
        {"%0:s.%4:s.", 1, "<L1>.."},
        {"%99999999999999999999:s!", 8, "!"},
        {"100%%", 0, "100%"},
        // Other directives and stray percent signs are shown as they stand.
        {"%d%s%", 3, "%d%s%"},
        {"%0:d %-3:s %:s %0s %0:", 3, "%0:d %-3:s %:s %0s %0:"},
        {"%", 0, "%"},
        {"<L1>", 0, "<L1>"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(ListFormatToDisplay(c.format, c.level), c.display);
    }
}

TEST(ListFormatDisplay, TypedTextsAreStoredAsValidFormatsThatPrintThem)
{
    struct Case {
        const char* display;
        int level;
        const char* format;
        const char* printed;  // with the counters "3", "b", "iv"
    };
    const Case cases[] = {
        // The level-2 round trip: both counters with their full stops.
        {"<L1>.<L2>.", 1, "%0:s.%1:s.", "3.b."},
        // The display text of level 5 typed on level 2 stays text.
        {"<L1>.<L5>", 1, "%0:s.<L5>", "3.<L5>"},
        {"<L3>)", 2, "%2:s)", "iv)"},
        // A lone percent sign is stored escaped and printed as typed.
        {"<L1> %", 0, "%0:s %%", "3 %"},
        {"%0:s", 2, "%%0:s", "%0:s"},
        {"<L0><L01><L><L2", 2, "<L0><L01><L><L2", "<L0><L01><L><L2"},
        {"<<L1>>", 0, "<%0:s>", "<3>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        const std::string format = ListDisplayToFormat(c.display, c.level);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(MarkerText(format, {"3", "b", "iv"}), c.printed);
        EXPECT_EQ(ListFormatToDisplay(format, c.level), c.display) << "shown again as typed";
    }
    EXPECT_EQ(ListDisplayToFormat("<L10>.<L9>", 9), "%9:s.%8:s") << "levels past 9 in a document's list";
}

}
