/*
 * Checks the owning, integer and colour lists, two streams, the similarity scores used for
 * comparing values and colours, and the state of the theme entry points. Tests build their own
 * lists and streams, and ownership is observed through a counter that objects raise and lower. The
 * memory stream is first pinned to fixed results, then serves as the reference for the bytes
 * stream, so a change in its behaviour affects both tests. Out-of-range positions and oversized
 * requests are checked along with what they must leave unchanged.
 */
#include "richtext/core/RVClasses.h"

#include "richtext/core/RVMapWht.h"
#include "richtext/core/RVXPTheme.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Raises the caller's counter while it lives. A copy would skip the increment but still run the
// decrement, so objects are held only through unique_ptr.
struct Counted {
    explicit Counted(int& alive)
        : Alive(alive)
    {
        ++Alive;
    }
    ~Counted() { --Alive; }
    int& Alive;
    int Key = 0;
};

}

TEST(RVClasses, OwningListFreesWhatItHolds)
{
    int alive = 0;
    {
        TRVList<Counted> list;
        list.Add(std::make_unique<Counted>(alive));
        // A null entry is legal and takes up an index: after the first object is taken out,
        // Count() is still 2, and Clear must get past the null.
        list.Add(nullptr);
        list.Add(std::make_unique<Counted>(alive));
        EXPECT_EQ(alive, 2);
        // Ownership passes to the caller, so the counter stays at 2. The object dies at the end of
        // this block, which brings the final count to 0.
        std::unique_ptr<Counted> taken = list.DeleteWithoutFree(0);
        EXPECT_EQ(alive, 2);
        EXPECT_EQ(list.Count(), 2);
        list.Clear();
        EXPECT_EQ(list.Count(), 0);
        EXPECT_EQ(alive, 1); // only the taken object lives
        list.Add(std::make_unique<Counted>(alive));
        list.Delete(0);
        EXPECT_EQ(alive, 1);
        EXPECT_THROW(list.Delete(0), EListError);
    }
    EXPECT_EQ(alive, 0);
}

TEST(RVClasses, FindSorted)
{
    int alive = 0;
    TRVList<Counted> list;
    // Keys are added in ascending order, as the sorted search requires.
    for (int key : {10, 20, 30, 40}) {
        list.Add(std::make_unique<Counted>(alive));
        list[list.Count() - 1]->Key = key;
    }
    // Negative means the entry lies before the wanted key, positive after it. Plain subtraction is
    // enough because keys this small cannot overflow.
    const std::function<int(const Counted*, const int&)> compare = [](const Counted* c, const int& key) {
        return c->Key - key;
    };
    // A missing key gives -1 wherever it would belong: between entries (25), before the first (5)
    // or after the last (50).
    const std::pair<int, int> cases[] = {{10, 0}, {30, 2}, {40, 3}, {25, -1}, {5, -1}, {50, -1}};
    for (const auto& [key, index] : cases)
        EXPECT_EQ(list.FindSorted(key, compare), index) << key;
}

TEST(RVClasses, IntegerAndColorLists)
{
    TRVIntegerList list;
    list.Add(3);
    list.Add(5);
    // The result is the index of the value, whether found or just appended. Both calls return 1,
    // so the count and the contents are what tell the two cases apart.
    EXPECT_EQ(list.AddUnique(5), 1);
    EXPECT_EQ(list.Count(), 2);
    TRVIntegerList single;
    single.Add(3);
    EXPECT_EQ(single.AddUnique(5), 1);
    EXPECT_EQ(single.Values(), (std::vector<std::int32_t>{3, 5}));

    TRVIntegerList filled = TRVIntegerList::CreateFilled(3, 7);
    EXPECT_EQ(filled.Values(), (std::vector<std::int32_t>{7, 7, 7}));
    // Assigning replaces the contents, so the list shrinks from three entries to two.
    filled.AssignList(list);
    EXPECT_EQ(filled, list);

    TRVIntegerList extremes;
    // Comparing by subtraction would overflow on these values, for example INT32_MAX - (-5), and
    // could give a wrong order.
    for (std::int32_t v : {INT32_MAX, -5, INT32_MIN, 0})
        extremes.Add(v);
    extremes.Sort();
    EXPECT_EQ(extremes.Values(), (std::vector<std::int32_t>{INT32_MIN, -5, 0, INT32_MAX}));

    TRVColorList colors;
    // clNone is not stored at all, and a repeated colour is stored once.
    colors.AddUnique(qv::clNone);
    EXPECT_EQ(colors.Count(), 0);
    colors.AddUnique(qv::clRed);
    colors.AddUnique(qv::clRed);
    EXPECT_EQ(colors.Count(), 1);
}

TEST(RVClasses, MemoryStreamGrowsInSteps)
{
    TRVMemoryStream stream;
    stream.WriteString("x");
    EXPECT_EQ(stream.GetSize(), 1);
    // One byte already reserves 256 KiB, so small streams need no further allocation.
    EXPECT_EQ(stream.Capacity(), 262144);

    TRVMemoryStream s2;
    s2.Seek(20, 0);
    // Seeking past the end does not grow the stream. Setting the size to 10 pulls the position
    // back from 20 to 10, and origin 2 then counts from the end: 10 + 5 = 15.
    s2.SetSize(10);
    EXPECT_EQ(s2.GetPosition(), 10);
    EXPECT_EQ(s2.Seek(5, 2), 15);
    char buffer[4];
    EXPECT_EQ(s2.Read(buffer, 4), 0);
    EXPECT_EQ(s2.Write("z", 1), 1);
    EXPECT_EQ(s2.GetSize(), 16);
    // The write at 15 fills bytes 10 to 14 with zeros. The length 6 is given explicitly because
    // the zeros would otherwise end the literal.
    EXPECT_EQ(s2.Bytes().substr(10), std::string("\0\0\0\0\0z", 6));
    // Reads and writes of nothing may come without a buffer; a write past the end still fills the gap.
    s2.Seek(2, 0);
    EXPECT_EQ(s2.Read(nullptr, 0), 0);
    s2.Seek(18, 0);
    EXPECT_EQ(s2.Write(nullptr, 0), 0);
    EXPECT_EQ(s2.GetSize(), 18);

    // Many small writes reallocate a few times only: capacity grows by at least half.
    TRVMemoryStream big;
    const std::string chunk(1000, 'a');
    std::int64_t reallocations = 0, capacity = 0;
    for (int i = 0; i < 20000; ++i) {
        big.WriteString(chunk);
        if (big.Capacity() != capacity) {
            ++reallocations;
            capacity = big.Capacity();
        }
    }
    EXPECT_EQ(big.GetSize(), 20000000);
    // Growing by half from 262144 passes 20,000,000 after about a dozen reallocations; fixed steps
    // of that size would take 77.
    EXPECT_LT(reallocations, 20);

    // Origin 1 is relative to the current position, 1 after the first write, so this lands on 0.
    EXPECT_EQ(stream.Seek(-1, 1), 0);
    EXPECT_EQ(stream.Read(buffer, -1), 0);
    stream.Seek(-3, 0);
    // A position before the start is accepted by Seek, but the write then stores nothing and
    // returns 0 instead of throwing.
    EXPECT_EQ(stream.Write("a", 1), 0);
    stream.Clear();
    EXPECT_EQ(stream.Capacity(), 0);
    EXPECT_EQ(stream.GetSize(), 0);
}

TEST(RVClasses, ABytesStreamReadsAndWritesAsTheMemoryStreamDoes)
{
    // The same steps on both streams give the same results, positions and bytes.
    TRVMemoryStream memory;
    TRVBytesStream bytes;
    // Runs one action on both streams and compares result, position and bytes. The streams keep
    // their state between steps, so the order matters: each step starts where the last one ended.
    const auto step = [&](const char* what, const std::function<std::int64_t(TStream&)>& run) {
        SCOPED_TRACE(what);
        EXPECT_EQ(run(bytes), run(memory));
        EXPECT_EQ(bytes.GetPosition(), memory.GetPosition());
        EXPECT_EQ(bytes.Bytes(), memory.Bytes());
    };
    char buffer[8] = {};
    step("write", [](TStream& s) { return s.Write("abcdef", 6); });
    step("seek past the end", [](TStream& s) { return s.Seek(3, 2); });
    step("write after a gap", [](TStream& s) { return s.Write("z", 1); });
    step("write of nothing after a gap", [](TStream& s) {
        s.Seek(12, 0);
        return s.Write(nullptr, 0);
    });
    step("read from the start", [&](TStream& s) {
        s.Seek(1, 0);
        return s.Read(buffer, 4);
    });
    step("overwrite", [](TStream& s) { return s.Write("XY", 2); });
    step("read past the end", [&](TStream& s) {
        s.Seek(20, 0);
        return s.Read(buffer, 4);
    });
    // The position is 20 here, so shrinking must also pull it back to 5. The next step grows the
    // stream to 7 without moving it.
    step("shrink below the position", [](TStream& s) { s.SetSize(5); return s.GetSize(); });
    step("grow with zeros", [](TStream& s) { s.SetSize(7); return s.GetSize(); });
    step("write before the start", [&](TStream& s) {
        s.Seek(-3, 0);
        return s.Write("a", 1);
    });
    step("read before the start", [&](TStream& s) { return s.Read(buffer, 1); });
    step("negative counts", [&](TStream& s) {
        s.Seek(0, 0);
        return s.Write("a", -1) + s.Read(buffer, -1);
    });
    // The cast comes before the shift because 1 << 40 does not fit a 32-bit int.
    EXPECT_THROW(bytes.SetSize(std::int64_t(1) << 40), EStreamError);
    bytes.Seek(std::int64_t(1) << 40, 0);
    // The seek itself succeeds and the write throws. The size is still 7 afterwards, so neither
    // failure changed the contents.
    EXPECT_THROW(bytes.Write("x", 1), EStreamError);
    EXPECT_EQ(bytes.GetSize(), 7);
}

TEST(RVClasses, MemoryStreamRefusesWhatItCannotHold)
{
    TRVMemoryStream stream;
    stream.WriteString("abc");
    stream.Seek(std::int64_t(1) << 40, 0);
    EXPECT_THROW(stream.Write("x", 1), EStreamError);
    // The failed write must not leave a partly filled gap: size and bytes are those from before
    // it.
    EXPECT_EQ(stream.GetSize(), 3);
    EXPECT_EQ(stream.Bytes(), "abc");
}

TEST(RVMapWht, SimilarityWeight)
{
    // The expected values fit weight * (1 - |a - b| / |a|), with 1 as the divisor when a is 0. So
    // 0 against 3 with weight 8 gives 8 * (1 - 3) = -16, and 4 against 5 with weight 10 gives 7.5,
    // expected as 8. The result can be negative, and a alone sets the scale.
    const struct {
        int a, b, weight, expected;
    } cases[] = {{10, 10, 7, 7}, {10, 15, 10, 5}, {10, 5, 10, 5}, {0, 0, 8, 8}, {0, 1, 8, 0}, {0, 3, 8, -16},
        {4, 5, 10, 8}, {8, 9, 4, 4}, {-10, -5, 10, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "," << c.b << "," << c.weight);
        EXPECT_EQ(SimilarityWeight(c.a, c.b, c.weight), c.expected);
    }
}

TEST(RVMapWht, ColorDifference)
{
    // With the arguments 10 and 4, equal colours score 4, black against white -3 * 10, and two
    // clNone 3 * 10 + 4 = 34. A single clNone scores 0, so it is handled apart from real colours.
    const struct {
        qv::TColor c1, c2;
        int expected;
    } cases[] = {{qv::clBlack, qv::clWhite, -30}, {qv::clRed, qv::clRed, 4}, {qv::clNone, qv::clNone, 34},
        {qv::clNone, qv::clRed, 0}, {qv::clBlack, qv::clBlack, 4},
        {qv::clWindowText, qv::clBlack, 4}}; // system colours are resolved
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.c1 << " " << c.c2);
        EXPECT_EQ(ColorDifference(c.c1, c.c2, 10, 4), c.expected);
    }
}

TEST(RVXPTheme, VisualStylesAreNotPresent)
{
    // Initialising must leave the entry points null, so callers have to test for presence before
    // calling through them.
    InitThemeLibrary();
    EXPECT_FALSE(RVThemeLibraryPresent());
    EXPECT_EQ(RVThemeEntryPoints.OpenThemeData, nullptr);
    EXPECT_EQ(RVThemeEntryPoints.DrawThemeBackground, nullptr);
    // Flags are translated separately and can be combined. Exact equality also shows that no bit
    // is set for an option that was not given.
    EXPECT_EQ(FindOptionsToSearchOptions(frDown | frWholeWord), unsigned(rvseoDown | rvseoWholeWord));
    EXPECT_EQ(FindOptionsToSearchOptions(frMatchCase), unsigned(rvseoMatchCase));
}
