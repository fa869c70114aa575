// The rich-text document model under load: building a document of 10^5 items and 2 MB of text,
// inserting in its middle, joining 10^5 split text runs, and putting a marker at the top of a
// 5,000-paragraph numbered list. Each is timed at a size and at twice that size, so a cost
// that grows faster than the size shows in the ratio; building and inserting are also timed for
// Qt's QTextDocument on the same text.
#include "richtext/core/CRVData.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVStyle.h"

#include "Ratio.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// A root document with a style sheet of its own.
class BenchDoc : public TCustomRVData {
public:
    explicit BenchDoc(TRVStyle& style)
        : m_style(style)
    {
    }
    // Clear runs here rather than in the base destructor because, once this body ends, virtual
    // calls no longer reach the overrides below, GetRVStyle among them.
    ~BenchDoc() override { Clear(); }
    TRVStyle* GetRVStyle() override { return &m_style; }
    TRVFlags GetFlags() override { return 0; }
    void SetFlags(TRVFlags) override { }

private:
    // Held by reference, so the style sheet must outlive the document.
    TRVStyle& m_style;
};

const std::string Run = "twenty bytes of text";

double Build(TRVStyle& style, int items, std::unique_ptr<BenchDoc>& doc)
{
    // Assigning destroys the document of the previous run before the clock starts, so its teardown
    // is not timed. The last one built stays with the caller for the insert test.
    doc = std::make_unique<BenchDoc>(style);
    const auto from = Clock::now();
    // Style numbers alternate, so neighbouring runs differ in style, and every 50th item opens a
    // paragraph while -1 continues the current one: 100000 items make 2000 paragraphs.
    for (int i = 0; i < items; ++i)
        doc->AddText(Run, i % 2, i % 50 == 0 ? 0 : -1);
    return Seconds(from, Clock::now());
}

// The inserted items stay in the document, so each further call starts from one that is larger by
// `inserts`.
double InsertInMiddle(BenchDoc& doc, int inserts)
{
    const auto from = Clock::now();
    for (int i = 0; i < inserts; ++i) {
        // Taken afresh each time, so the position stays in the middle as the document grows.
        int index = doc.GetItemCount() / 2;
        std::string text = Run;
        std::unique_ptr<TCustomRVItemInfo> item = TextItemClass(&doc);
        item->StyleNo = 0;
        item->ParaNo = 0;
        item->ItemOptions = rvioSameAsPrev;
        doc.InsertRVFItem(index, text, item);
    }
    return Seconds(from, Clock::now());
}

double MergeRuns(TRVStyle& style, int runs)
{
    BenchDoc doc(style);
    // One style and one paragraph throughout, so that all the runs can join into a single item,
    // which is checked after the clock has stopped.
    for (int i = 0; i < runs; ++i)
        doc.AddText(Run, 0, i == 0 ? 0 : -1);
    const auto from = Clock::now();
    doc.MergeAdjacentTextItems(0, doc.GetItemCount() - 1);
    const double seconds = Seconds(from, Clock::now());
    if (doc.GetItemCount() != 1)
        std::printf("merge left %d items\n", doc.GetItemCount());
    return seconds;
}

double MarkerAtTop(TRVStyle& style, int paragraphs)
{
    BenchDoc doc(style);
    for (int i = 0; i < paragraphs; ++i) {
        doc.AddText(Run, 0, 0);
        doc.SetListMarker(doc.GetItemCount() - 1, 0, 0, 1, 0, false);
    }
    // Put straight into the item list, ahead of the first marker, so the document starts with a
    // text that has no marker yet. Only giving it one is timed.
    doc.Items().Entries.insert(doc.Items().Entries.begin(), TRVItemEntry{Run, TextItemClass(&doc)});
    const auto from = Clock::now();
    doc.SetListMarker(0, 0, 0, 1, 0, false);
    const double seconds = Seconds(from, Clock::now());
    const TRVMarkerList* list = doc.GetMarkers(false);
    // The new marker takes number 1 and moves the others up by one, so with 5000 paragraphs the
    // last must read "5001.".
    if (!list || list->Items.back()->DisplayString != std::to_string(paragraphs + 1) + ".")
        std::printf("numbering is wrong\n");
    return seconds;
}

double QtBuildAndInsert(int items, int inserts, double& insertSeconds)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    const QString run = QString::fromLatin1(Run.c_str());
    const auto from = Clock::now();
    for (int i = 0; i < items; ++i) {
        // A new QTextDocument already holds one empty block, so the first run goes into it and
        // blocks change at the same items as in Build.
        if (i % 50 == 0 && i)
            cursor.insertBlock();
        cursor.insertText(run);
    }
    const double build = Seconds(from, Clock::now());
    const auto insertFrom = Clock::now();
    for (int i = 0; i < inserts; ++i) {
        // The build leaves the cursor at the end, and each insert moves the middle, so the
        // position is set before every insert.
        cursor.setPosition(doc.characterCount() / 2);
        cursor.insertText(run);
    }
    insertSeconds = Seconds(insertFrom, Clock::now());
    return build;
}

// The best of three runs, so that a busy machine disturbs the ratio less.
template <class F>
double Best(F run)
{
    // `run` is called three times in all, so whatever it changes outside itself happens three
    // times.
    double best = run();
    for (int i = 0; i < 2; ++i)
        best = std::min(best, run());
    return best;
}

// A cost linear in the size shows about 2x, a quadratic one about 4x; 10 ms against 21 ms prints
// 2.10x.
void Report(const char* what, double small, double large)
{
    std::printf("%-44s %9.2f ms %9.2f ms   x2 size: %.2fx time\n", what, small * 1e3, large * 1e3, large / small);
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the QGuiApplication, which picks its platform plugin when constructed. A
    // platform already set in the environment is kept.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    TRVStyle style;
    // The list and level that MarkerAtTop names by index 0 and 0; the format puts a full stop
    // after the decimal number.
    TRVListLevel& level = style.ListStyles().Add().Levels.Add();
    level.ListType = rvlstDecimal;
    level.FormatString = "%0:s.";

    constexpr int Items = 100000; // 2 MB of text in 20-byte runs
    constexpr int Inserts = 1000;
    std::printf("%-44s %12s %12s\n", "", "n", "2n");
    std::unique_ptr<BenchDoc> small, large;
    const double buildSmall = Best([&] { return Build(style, Items, small); });
    const double buildLarge = Best([&] { return Build(style, 2 * Items, large); });
    Report("build n items (n = 10^5, 2 MB)", buildSmall, buildLarge);
    Report("1000 inserts in the middle", Best([&] { return InsertInMiddle(*small, Inserts); }),
        Best([&] { return InsertInMiddle(*large, Inserts); }));
    Report("merge n split runs", Best([&] { return MergeRuns(style, Items); }),
        Best([&] { return MergeRuns(style, 2 * Items); }));
    Report("marker at the top of a n-paragraph list (5000)", Best([&] { return MarkerAtTop(style, 5000); }),
        Best([&] { return MarkerAtTop(style, 10000); }));

    double qtInsert = 0;
    const double qtBuild = QtBuildAndInsert(Items, Inserts, qtInsert);
    // Timed anew beside the peer, on a document that already holds the 3000 items of the three
    // runs above.
    double ourInsert = InsertInMiddle(*small, Inserts);
    std::printf("peer QTextDocument, n = 10^5: build %.2f ms (ours/peer %s), 1000 inserts %.2f ms (ours/peer %s)\n",
        qtBuild * 1e3, Ratio(buildSmall, qtBuild).c_str(), qtInsert * 1e3, Ratio(ourInsert, qtInsert).c_str());
    return 0;
}
