// RVF and plain text under load: documents of 10^3, 10^4 and 10^5 paragraphs (20 bytes of text
// each, 2 MB at the largest size, every tenth paragraph in another style) saved and loaded as
// hexadecimal RVF, binary RVF and plain text. The cost per paragraph is printed for each size, so
// a cost that grows with the document shows. The peer is Qt's QTextDocument on the same text:
// its rich-text serialisation (toHtml/setHtml) against RVF, and toPlainText/setPlainText
// against plain text; the plain-text rows alternate ours and the peer and print medians. The
// target of every row is a ratio (ours / peer) of at most 1.
#include "richtext/core/CRVData.h"
#include "richtext/core/RVStyle.h"

#include <QGuiApplication>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A root document with a style sheet of its own.
class BenchDoc : public TCustomRVData {
public:
    explicit BenchDoc(TRVStyle& style)
        : m_style(style)
    {
    }
    ~BenchDoc() override { Clear(); }
    TRVStyle* GetRVStyle() override { return &m_style; }
    TRVFOptions GetRVFOptions() override { return Options; }
    void SetRVFOptions(TRVFOptions value) override { Options = value; }
    TRVFlags GetFlags() override { return rvflSaveStyles; }
    void SetFlags(TRVFlags) override { }
    TRVFOptions Options = 0;

private:
    TRVStyle& m_style;
};

const std::string Run = "twenty bytes of text";

// The best of three runs, in seconds.
double Time(const std::function<void()>& work)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto from = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - from).count());
    }
    return best;
}

// Ours and the peer run in turn, seven times each; the medians of both, in seconds. Alternating
// keeps a load that comes and goes on a shared machine from falling on one side only.
std::pair<double, double> Paired(const std::function<void()>& ours, const std::function<void()>& peer)
{
    std::vector<double> mine, theirs;
    for (int i = 0; i < 7; ++i) {
        auto from = Clock::now();
        ours();
        mine.push_back(std::chrono::duration<double>(Clock::now() - from).count());
        from = Clock::now();
        peer();
        theirs.push_back(std::chrono::duration<double>(Clock::now() - from).count());
    }
    std::sort(mine.begin(), mine.end());
    std::sort(theirs.begin(), theirs.end());
    return {mine[mine.size() / 2], theirs[theirs.size() / 2]};
}

void Fill(BenchDoc& doc, int paragraphs)
{
    for (int i = 0; i < paragraphs; ++i)
        doc.AddText(Run, i % 10 == 0 ? 1 : 0, i % 10 == 0 ? 1 : 0);
}

void FillPeer(QTextDocument& doc, int paragraphs)
{
    QTextCursor cursor(&doc);
    QTextCharFormat plain, bold;
    bold.setFontWeight(QFont::Bold);
    const QString run = QString::fromStdString(Run);
    for (int i = 0; i < paragraphs; ++i) {
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(run, i % 10 == 0 ? bold : plain);
    }
}

void Row(const char* what, int paragraphs, double ours, double peer)
{
    std::printf("%-22s %7d  ours %8.3f us/par  peer %8.3f us/par  ratio %6.2f  (target <= 1)\n", what,
        paragraphs, ours * 1e6 / paragraphs, peer * 1e6 / paragraphs, ours / peer);
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    TRVStyle style;
    for (int paragraphs : {1000, 10000, 100000}) {
        BenchDoc doc(style);
        Fill(doc, paragraphs);
        QTextDocument peer;
        FillPeer(peer, paragraphs);
        QString html;
        const double peerSave = Time([&] { html = peer.toHtml(); });
        const double peerLoad = Time([&] {
            QTextDocument copy;
            copy.setHtml(html);
        });
        for (TRVFOptions options : {TRVFOptions(rvfoSaveTextStyles | rvfoSaveParaStyles),
                 TRVFOptions(rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoSaveBinary)}) {
            const bool binary = options & rvfoSaveBinary;
            doc.Options = options;
            TRVMemoryStream stream;
            const double save = Time([&] {
                stream.Clear();
                doc.SaveRVFToStream(stream, false, qv::clNone);
            });
            const double load = Time([&] {
                TRVStyle loadStyle;
                BenchDoc copy(loadStyle);
                stream.SetPosition(0);
                qv::TColor color = qv::clNone;
                if (!copy.LoadRVFFromStream(stream, color) || copy.GetItemCount() != paragraphs)
                    std::printf("load failed\n");
            });
            Row(binary ? "save RVF binary" : "save RVF hex", paragraphs, save, peerSave);
            Row(binary ? "load RVF binary" : "load RVF hex", paragraphs, load, peerLoad);
        }
        QString plain;
        TRVMemoryStream text;
        const auto [textSave, peerTextSave] = Paired([&] {
            text.Clear();
            doc.SaveTextToStream("", text, 80, false, false, false, false);
        }, [&] { plain = peer.toPlainText(); });
        const auto [textLoad, peerTextLoad] = Paired([&] {
            BenchDoc copy(style);
            text.SetPosition(0);
            copy.LoadTextFromStream(text, 0, 0, false);
        }, [&] {
            QTextDocument copy;
            copy.setPlainText(plain);
        });
        Row("save plain text", paragraphs, textSave, peerTextSave);
        Row("load plain text", paragraphs, textLoad, peerTextLoad);
    }
    return 0;
}
