// Editing speed of the rich-text editor's document against QTextEdit with the same text, on real
// fonts (Liberation Serif 12, 784 pixels): a keystroke (character in, paragraph reformatted,
// caret placed; the peer's block laid out) at the top, middle and end of 10^3, 10^4 and 10^5
// paragraphs, which must stay flat; Enter, a Backspace that joins two paragraphs, the undo of a
// keystroke, deleting all of 10^5 paragraphs and undoing it, Enter at the top of a numbered list
// of 10^5 paragraphs; linear caret positions; and the undo bytes held after 10^5 typed characters.
// Then a keystroke of a letter of its own script in the middle of 10^4 paragraphs of every script
// in DejaVu Sans (English, Hebrew, Arabic, mixed text read either way), against QTextEdit and
// against the keystroke in English; `--scripts` runs only that part, `--only NAME` the texts whose
// name starts with NAME.
#include "CountingAllocator.h"
#include "Ratio.h"
#include "ScriptTexts.h"

#include "richtext/core/RVMarker.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/layout/RVLinear.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Width = 784;

std::vector<std::string> Paragraphs(int count)
{
    static const char* words[] = {"the", "editor", "of", "a", "publication", "types", "every", "word", "into", "its",
        "paragraph", "and", "formats", "only", "what", "changed", "model", "graph", "series", "table"};
    std::mt19937 random(7);
    std::vector<std::string> result;
    for (int p = 0; p < count; ++p) {
        std::string text;
        for (int w = 0; w < 12; ++w) {
            if (w)
                text += ' ';
            text += words[random() % (sizeof(words) / sizeof(*words))];
        }
        result.push_back(text);
    }
    return result;
}

// The median time of `repeats` runs of `work`, each `count` steps long, per step in microseconds.
double MedianMicros(int repeats, int count, const std::function<void(int)>& work)
{
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
        const auto from = Clock::now();
        for (int i = 0; i < count; ++i)
            work(i);
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - from).count() / count);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Ours {
    explicit Ours(const std::vector<std::string>& paragraphs, bool numbered = false)
        : style(std::make_unique<TRVStyle>())
    {
        style->TextStyles()[0].FontName = "Times New Roman";
        style->TextStyles()[0].Size = 12;
        style->UseSound = false;
        TRVListLevel& level = style->ListStyles().Add().Levels.Add();
        level.ListType = rvlstDecimal;
        level.FormatString = "%0:s.";
        editor.SetStyle(style.get());
        editor.LeftMargin = editor.RightMargin = 0;
        editor.resize(Width + 40, 600);
        editor.show();
        TRVEditRVData& data = editor.EditData();
        for (const std::string& text : paragraphs) {
            if (numbered) {
                data.AddItem("", std::make_unique<TRVMarkerItemInfo>(&data, 0, 0, 1, false));
                data.AddText(text, 0, -1);
            } else {
                data.AddText(text, 0, 0);
            }
        }
        editor.Format();
    }
    std::unique_ptr<TRVStyle> style;
    TZozaRizaEdit editor;

    TRVEditRVData& Data() { return editor.EditData(); }
    void Key(char ch)
    {
        Data().StateFlags |= rvstTyping;
        const bool allowed = editor.BeforeChange(false);
        Data().StateFlags &= ~rvstTyping;
        if (allowed)
            Data().KeyPress(ch);
    }
};

struct Peer {
    explicit Peer(const std::vector<std::string>& paragraphs)
    {
        edit.resize(Width + 40, 600);
        QFont font("Liberation Serif");
        font.setPixelSize(16);
        edit.document()->setDefaultFont(font);
        edit.document()->setDocumentMargin(0);
        QString text;
        for (const std::string& p : paragraphs) {
            if (!text.isEmpty())
                text += '\n';
            text += QString::fromStdString(p);
        }
        edit.setPlainText(text);
        edit.show();
        edit.document()->documentLayout()->documentSize();
    }
    QTextEdit edit;

    QTextCursor At(int blockNo, int offset)
    {
        QTextCursor cursor(edit.document()->findBlockByNumber(blockNo));
        cursor.setPosition(cursor.block().position() + offset);
        return cursor;
    }
    void Lay(const QTextCursor& cursor) { edit.document()->documentLayout()->blockBoundingRect(cursor.block()); }
};

void Row(const char* what, int paragraphs, const char* where, double ours, double peer)
{
    if (peer > 0)
        std::printf("%-28s %7d %-6s %10.2f us %10.2f us  %s\n", what, paragraphs, where, ours, peer, Ratio(ours, peer).c_str());
    else
        std::printf("%-28s %7d %-6s %10.2f us %13s\n", what, paragraphs, where, ours, "-");
}

// The editor and QTextEdit over paragraphs of one script in DejaVu Sans 16 px, each paragraph
// given the text's reading order; a keystroke types the script's letter.
struct OursScript {
    OursScript(const std::vector<std::u16string>& paragraphs, bench::Direction reading)
        : style(std::make_unique<TRVStyle>())
    {
        style->TextStyles()[0].FontName = "DejaVu Sans";
        style->TextStyles()[0].Size = 12;
        style->TextStyles()[0].Unicode = true;
        style->UseSound = false;
        int paraNo = 0;
        if (reading != bench::Direction::Unspecified) {
            paraNo = style->ParaStyles().Count();
            style->ParaStyles().Add().BiDiMode = reading == bench::Direction::RightToLeft ? rvbdRightToLeft : rvbdLeftToRight;
        }
        editor.SetStyle(style.get());
        editor.LeftMargin = editor.RightMargin = 0;
        editor.resize(Width + 40, 600);
        editor.show();
        TRVEditRVData& data = editor.EditData();
        for (const std::u16string& text : paragraphs)
            data.AddTextW(WideStringToRawUnicode(text), 0, paraNo);
        editor.Format();
    }
    std::unique_ptr<TRVStyle> style;
    TZozaRizaEdit editor;
};

struct PeerScript {
    PeerScript(const std::vector<std::u16string>& paragraphs, bench::Direction reading)
    {
        edit.resize(Width + 40, 600);
        QFont font("DejaVu Sans");
        font.setPixelSize(16);
        edit.document()->setDefaultFont(font);
        edit.document()->setDocumentMargin(0);
        QString text;
        for (const std::u16string& p : paragraphs) {
            if (!text.isEmpty())
                text += '\n';
            text += QString::fromUtf16(p.data(), qsizetype(p.size()));
        }
        edit.setPlainText(text);
        if (reading != bench::Direction::Unspecified) {
            QTextCursor all(edit.document());
            all.select(QTextCursor::Document);
            QTextBlockFormat format;
            format.setLayoutDirection(reading == bench::Direction::RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
            all.mergeBlockFormat(format);
        }
        edit.show();
        edit.document()->documentLayout()->documentSize();
    }
    QTextEdit edit;
};

// The median time of a key in `typed` and in `reference`, typed in turns of `count` keys, so
// that the load of the machine falls on both alike.
void MedianMicrosInTurns(int repeats, int count, const std::function<void(int)>& typed,
    const std::function<void(int)>& reference, double& typedMicros, double& referenceMicros)
{
    std::vector<double> times[2];
    for (int r = 0; r < repeats; ++r) {
        for (int side = 0; side < 2; ++side) {
            const auto from = Clock::now();
            for (int i = 0; i < count; ++i)
                (side == 0 ? typed : reference)(i);
            times[side].push_back(std::chrono::duration<double, std::micro>(Clock::now() - from).count() / count);
        }
    }
    for (std::vector<double>& t : times)
        std::sort(t.begin(), t.end());
    typedMicros = times[0][times[0].size() / 2];
    referenceMicros = times[1][times[1].size() / 2];
}

// Words of each script typed in the middle of 10^4 paragraphs of 40 words; English words are
// typed in turns with each, into another paragraph of the English text each time.
void CompareScripts(const char* only)
{
    std::printf("\n%-28s %13s %13s  %-22s %s\n", "keystroke, 10^4 paras", "ours", "QTextEdit", "ours/peer",
        "ours/English");
    const int count = 10000;
    const bench::ScriptText& englishText = bench::ScriptTexts().front();
    OursScript english(bench::ScriptParagraphs(englishText.Words, count, 40, 7), englishText.Reading);
    int englishItem = count / 2;
    for (const bench::ScriptText& text : bench::ScriptTexts()) {
        if (only && std::strncmp(text.Name, only, std::strlen(only)) != 0)
            continue;
        const std::vector<std::u16string> paragraphs = bench::ScriptParagraphs(text.Words, count, 40, 7);
        OursScript ours(paragraphs, text.Reading);
        PeerScript peer(paragraphs, text.Reading);
        const int itemNo = count / 2;
        ours.editor.EditData().SetCaretToItem(itemNo, 5, false);
        english.editor.EditData().SetCaretToItem(++englishItem, 5, false);
        double o = 0, e = 0;
        MedianMicrosInTurns(
            5, 200, [&](int i) { ours.editor.CharInput(bench::TypedAt(i, text.Letter)); },
            [&](int i) { english.editor.CharInput(bench::TypedAt(i, englishText.Letter)); }, o, e);
        QTextDocument* document = peer.edit.document();
        QTextCursor cursor(document->findBlockByNumber(itemNo));
        cursor.setPosition(cursor.block().position() + 4);
        const double q = MedianMicros(3, 40, [&](int i) {
            cursor.insertText(QString(QChar(bench::TypedAt(i, text.Letter))));
            document->documentLayout()->blockBoundingRect(cursor.block());
        });
        std::printf("%-28s %10.2f us %10.2f us  %-22s %s\n", text.Name, o, q, Ratio(o, q).c_str(),
            RatioOf(o / e, 2).c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // --size N runs only documents of N paragraphs (for a profiler).
    int onlySize = 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--size")
            onlySize = std::atoi(argv[i + 1]);
    const char* only = nullptr;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--only")
            only = argv[i + 1];
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--scripts" || only) {
            CompareScripts(only);
            return 0;
        }
    std::printf("%-28s %7s %-6s %13s %13s  %s\n", "operation", "paras", "where", "ours", "QTextEdit", "ours/peer");
    for (int count : {1000, 10000, 100000}) {
        if (onlySize && count != onlySize)
            continue;
        const std::vector<std::string> paragraphs = Paragraphs(count);
        Ours ours(paragraphs);
        Peer peer(paragraphs);
        // The peer relays out the blocks after an edit, so it gets fewer steps in long documents.
        const int peerSteps = count >= 100000 ? 10 : count >= 10000 ? 40 : 200;
        struct Place {
            const char* name;
            int paragraph;
        };
        for (const Place& place : {Place{"top", 0}, Place{"middle", count / 2}, Place{"end", count - 1}}) {
            const int itemNo = place.paragraph;
            ours.Data().SetCaretToItem(itemNo, 5, false);
            const double o = MedianMicros(5, 200, [&](int) { ours.Key('x'); });
            QTextCursor cursor = peer.At(place.paragraph, 4);
            const double q = MedianMicros(3, peerSteps, [&](int) {
                cursor.insertText("x");
                peer.Lay(cursor);
            });
            Row("keystroke", count, place.name, o, q);
        }
        // Enter in the middle of a paragraph, undone each time.
        {
            const int itemNo = count / 2;
            const double o = MedianMicros(3, 50, [&](int) {
                ours.Data().SetCaretToItem(itemNo, 6, false);
                if (ours.editor.BeforeChange(false) && ours.Data().InsertNewLine(false))
                    ours.Data().Change();
                ours.editor.Undo();
            });
            const double q = MedianMicros(3, std::min(50, peerSteps), [&](int) {
                QTextCursor c = peer.At(itemNo, 5);
                c.insertBlock();
                peer.Lay(c);
                peer.edit.document()->undo();
            });
            Row("Enter + Undo", count, "middle", o, q);
        }
        // Backspace at a paragraph start joins it to the one before; undone each time.
        {
            const int itemNo = count / 2;
            const double o = MedianMicros(3, 50, [&](int) {
                ours.Data().SetCaretToItem(itemNo, 1, false);
                if (ours.editor.BeforeChange(false) && ours.Data().DeleteBackward(false, false, false))
                    ours.Data().Change();
                ours.editor.Undo();
            });
            const double q = MedianMicros(3, std::min(50, peerSteps), [&](int) {
                QTextCursor c = peer.At(itemNo, 0);
                c.deletePreviousChar();
                peer.Lay(c);
                peer.edit.document()->undo();
            });
            Row("Backspace join + Undo", count, "middle", o, q);
        }
        // Linear positions: the caret at the end as a linear position and back.
        {
            ours.Data().SetCaretToItem(count - 1, 3, false);
            const int end = GetLinearLength(ours.editor);
            const double o = MedianMicros(3, 100, [&](int i) {
                SetLinearCaretPos(ours.editor, end - 1 - i);
                (void)GetLinearCaretPos(ours.editor);
            });
            Row("linear caret set + get", count, "end", o, 0);
        }
    }

    if (onlySize)
        return 0;
    // Deleting everything of 10^5 paragraphs and undoing it.
    {
        const std::vector<std::string> paragraphs = Paragraphs(100000);
        Ours ours(paragraphs);
        Peer peer(paragraphs);
        auto from = Clock::now();
        ours.Data().SetSelectionBounds(0, 1, ours.Data().GetItemCount() - 1,
            ours.Data().GetOffsAfterItem(ours.Data().GetItemCount() - 1));
        ours.editor.DeleteSelection();
        const double deleteOurs = std::chrono::duration<double, std::micro>(Clock::now() - from).count();
        from = Clock::now();
        ours.editor.Undo();
        const double undoOurs = std::chrono::duration<double, std::micro>(Clock::now() - from).count();
        from = Clock::now();
        QTextCursor all(peer.edit.document());
        all.select(QTextCursor::Document);
        all.removeSelectedText();
        peer.edit.document()->documentLayout()->documentSize();
        const double deletePeer = std::chrono::duration<double, std::micro>(Clock::now() - from).count();
        from = Clock::now();
        peer.edit.document()->undo();
        peer.edit.document()->documentLayout()->documentSize();
        const double undoPeer = std::chrono::duration<double, std::micro>(Clock::now() - from).count();
        Row("delete all", 100000, "-", deleteOurs, deletePeer);
        Row("undo delete all", 100000, "-", undoOurs, undoPeer);
    }

    // Enter at the top of a numbered list of 10^5 paragraphs.
    {
        const std::vector<std::string> paragraphs = Paragraphs(100000);
        Ours ours(paragraphs, true);
        Peer peer(paragraphs);
        QTextCursor list(peer.edit.document());
        list.select(QTextCursor::Document);
        list.createList(QTextListFormat::ListDecimal);
        peer.edit.document()->documentLayout()->documentSize();
        const double o = MedianMicros(3, 5, [&](int) {
            ours.Data().SetCaretToItem(1, 5, false);
            if (ours.editor.BeforeChange(false) && ours.Data().InsertNewLine(false))
                ours.Data().Change();
            ours.editor.Undo();
        });
        const double q = MedianMicros(3, 5, [&](int) {
            QTextCursor c = peer.At(0, 4);
            c.insertBlock();
            peer.edit.document()->documentLayout()->documentSize();
            peer.edit.document()->undo();
        });
        Row("Enter atop numbered list", 100000, "top", o, q);
    }

    // The undo bytes that 10^5 typed characters leave: one typing record per run.
    {
        const std::vector<std::string> paragraphs = Paragraphs(1000);
        Ours ours(paragraphs);
        ours.Data().SetCaretToItem(500, 5, false);
        const std::int64_t before = g_counter.current;
        for (int i = 0; i < 100000; ++i)
            ours.Key('x');
        const std::int64_t held = g_counter.current - before;
        std::printf("undo and text bytes after 10^5 typed characters: %lld (%.2f a character; the text alone is 1)\n",
            static_cast<long long>(held), static_cast<double>(held) / 100000);
    }
    CompareScripts(nullptr);
    return 0;
}
