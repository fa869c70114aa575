// A typed character through the editor widget, against QTextEdit given the same key events: the
// Qt key event reaches the widget, the character goes in, its paragraph is formatted again, the
// caret is placed and the widget repaints what changed (the pending paint events are processed).
// At the top, the middle and the end of documents of 10^3, 10^4 and 10^5 paragraphs on real fonts
// (Liberation Serif, 16 pixels, 784 pixels wide); the time must stay flat as documents grow.
// Then 1 MB of plain text pasted into the middle of a document against QTextEdit::insertPlainText,
// and a typed letter of its own script in the middle of 10^4 paragraphs of every script in DejaVu
// Sans (English, Hebrew, Arabic, mixed text read either way), against QTextEdit and against the
// same key in English. `--scripts` runs only that part, `--only NAME` the texts whose name starts
// with NAME.
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/edit/RVERVData.h"

#include "Ratio.h"
#include "ScriptTexts.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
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

// One typed character as the window system delivers it, then the paint it asks for; a letter
// outside A..Z comes with its own code as the key, as the window system gives it.
void TypeKey(QWidget& widget, char16_t letter = u'x')
{
    const int key = letter == u'x' ? int(Qt::Key_X) : int(letter);
    const QString text = QString(QChar(letter));
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(&widget, &release);
    QApplication::processEvents();
}

// The median over `repeats` runs of `keys` keys each, per key in microseconds; `place` puts the
// caret before run r.
double MedianMicros(int repeats, int keys, QWidget& widget, const std::function<void(int)>& place,
    char16_t letter = u'x')
{
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
        place(r);
        QApplication::processEvents();
        const auto from = Clock::now();
        for (int i = 0; i < keys; ++i)
            TypeKey(widget, bench::TypedAt(i, letter));
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - from).count() / keys);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void Focus(QWidget& widget)
{
    widget.show();
    widget.activateWindow();
    widget.setFocus();
    QApplication::processEvents();
}

struct Ours {
    explicit Ours(const std::vector<std::string>& paragraphs)
        : style(std::make_unique<TRVStyle>())
    {
        style->TextStyles()[0].FontName = "Times New Roman";
        style->TextStyles()[0].Size = 12;
        style->UseSound = false;
        editor.SetStyle(style.get());
        editor.LeftMargin = editor.RightMargin = 0;
        editor.resize(Width + 40, 600);
        TRVEditRVData& data = editor.EditData();
        for (const std::string& text : paragraphs)
            data.AddText(text, 0, 0);
        Focus(editor);
        editor.Format();
    }
    std::unique_ptr<TRVStyle> style;
    TZozaRizaEdit editor;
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
        Focus(edit);
        edit.document()->documentLayout()->documentSize();
    }
    QTextEdit edit;

    void PlaceCaret(int blockNo, int offset)
    {
        QTextCursor cursor(edit.document()->findBlockByNumber(blockNo));
        cursor.setPosition(cursor.block().position() + offset);
        edit.setTextCursor(cursor);
        edit.ensureCursorVisible();
    }
};

// The editor and QTextEdit over paragraphs of one script in DejaVu Sans 16 px, each paragraph
// given the text's reading order.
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
        TRVEditRVData& data = editor.EditData();
        for (const std::u16string& text : paragraphs)
            data.AddTextW(WideStringToRawUnicode(text), 0, paraNo);
        Focus(editor);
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
        Focus(edit);
        edit.document()->documentLayout()->documentSize();
    }
    QTextEdit edit;

    void PlaceCaret(int blockNo, int offset)
    {
        QTextCursor cursor(edit.document()->findBlockByNumber(blockNo));
        cursor.setPosition(cursor.block().position() + offset);
        edit.setTextCursor(cursor);
        edit.ensureCursorVisible();
    }
};

// Words of each script typed in the middle of 10^4 paragraphs of 40 words; English words are
// typed in turns with each (a run of keys each), so that the load of the machine falls on both
// alike, the English ones into paragraphs not typed into before.
void CompareScripts(bool oursOnly, const char* only)
{
    std::printf("\n%-28s %13s %13s  %-22s %s\n", "typed letter, 10^4 paras", "ours", "QTextEdit", "ours/peer",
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
        std::vector<double> times[2];
        for (int r = 0; r < 5; ++r) {
            ours.editor.EditData().SetCaretToItem(count / 2 + r, 5, true);
            Focus(ours.editor);
            times[0].push_back(MedianMicros(1, 100, ours.editor, [](int) {}, text.Letter));
            english.editor.EditData().SetCaretToItem(++englishItem, 5, true);
            Focus(english.editor);
            times[1].push_back(MedianMicros(1, 100, english.editor, [](int) {}, englishText.Letter));
        }
        for (std::vector<double>& t : times)
            std::sort(t.begin(), t.end());
        const double o = times[0][2], e = times[1][2];
        double q = 1;
        if (!oursOnly) {
            PeerScript peer(paragraphs, text.Reading);
            q = MedianMicros(5, 100, peer.edit, [&](int r) { peer.PlaceCaret(count / 2 + r, 4); }, text.Letter);
        }
        std::printf("%-28s %10.1f us %10.1f us  %-22s %s\n", text.Name, o, q, Ratio(o, q).c_str(),
            RatioOf(o / e, 2).c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // --size N runs only documents of N paragraphs, --ours only our editor (for a profiler).
    int onlySize = 0;
    bool oursOnly = false;
    bool scriptsOnly = false;
    const char* only = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--size" && i + 1 < argc)
            onlySize = std::atoi(argv[i + 1]);
        if (std::string(argv[i]) == "--ours")
            oursOnly = true;
        if (std::string(argv[i]) == "--scripts")
            scriptsOnly = true;
        if (std::string(argv[i]) == "--only" && i + 1 < argc)
            only = argv[i + 1];
    }
    if (scriptsOnly || only) {
        CompareScripts(oursOnly, only);
        return 0;
    }
    std::printf("%-14s %7s %-6s %13s %13s  %s\n", "key event", "paras", "where", "ours", "QTextEdit", "ours/peer");
    double smallest = 0, largest = 0;
    for (int count : {1000, 10000, 100000}) {
        if (onlySize && count != onlySize)
            continue;
        const std::vector<std::string> paragraphs = Paragraphs(count);
        Ours ours(paragraphs);
        Peer peer(paragraphs);
        struct Place {
            const char* name;
            int paragraph;
        };
        double worst = 0;
        for (const Place& place : {Place{"top", 0}, Place{"middle", count / 2}, Place{"end", count - 10}}) {
            // Each run types into a paragraph of its own, so the paragraphs stay of one length.
            const double o = MedianMicros(5, 100, ours.editor, [&](int r) {
                ours.editor.EditData().SetCaretToItem(place.paragraph + r, 5, true);
            });
            const double q = oursOnly
                ? 1
                : MedianMicros(5, 100, peer.edit, [&](int r) { peer.PlaceCaret(place.paragraph + r, 4); });
            std::printf("%-14s %7d %-6s %10.1f us %10.1f us  %s\n", "character", count, place.name, o, q, Ratio(o, q).c_str());
            worst = std::max(worst, o);
        }
        if (count == 1000)
            smallest = worst;
        if (count == 100000)
            largest = worst;
    }
    if (smallest > 0 && largest > 0)
        std::printf("flatness: the slowest key at 10^5 paragraphs takes %.2f times the slowest at 10^3\n",
            largest / smallest);

    // 1 MB of plain text from the clipboard into the middle of 10^3 paragraphs: our Paste (the
    // text read from the clipboard, split into paragraphs, inserted, laid out, the caret placed)
    // against QTextEdit::insertPlainText of the same text.
    if (!onlySize || onlySize == 1000) {
        std::string megabyte;
        for (const std::string& p : Paragraphs(20000)) {
            if (megabyte.size() >= (1 << 20))
                break;
            megabyte += p + "\r\n";
        }
        const std::vector<std::string> paragraphs = Paragraphs(1000);
        std::vector<double> oursTimes, peerTimes;
        for (int r = 0; r < 3; ++r) {
            Ours ours(paragraphs);
            QApplication::clipboard()->setText(QString::fromStdString(megabyte));
            ours.editor.EditData().SetCaretToItem(500, 5, true);
            QApplication::processEvents();
            auto from = Clock::now();
            ours.editor.Paste();
            QApplication::processEvents();
            oursTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - from).count());
            if (r == 0)
                std::printf("(the paste made %d paragraphs of the text's %d)\n",
                    ours.editor.EditData().GetItemCount() - 1000 + 1,
                    static_cast<int>(std::count(megabyte.begin(), megabyte.end(), '\n')));
            if (oursOnly)
                continue;
            Peer peer(paragraphs);
            peer.PlaceCaret(500, 4);
            const QString text = QString::fromStdString(megabyte);
            from = Clock::now();
            peer.edit.insertPlainText(text);
            peer.edit.document()->documentLayout()->documentSize();
            QApplication::processEvents();
            peerTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - from).count());
        }
        std::sort(oursTimes.begin(), oursTimes.end());
        std::sort(peerTimes.begin(), peerTimes.end());
        const double o = oursTimes[1];
        const double q = oursOnly ? 1 : peerTimes[1];
        std::printf("%-14s %7d %-6s %10.1f ms %10.1f ms  %s\n", "paste 1 MB", 1000, "middle", o, q, Ratio(o, q).c_str());
    }
    if (!onlySize)
        CompareScripts(oursOnly, nullptr);
    return 0;
}
