// Replace All and Bullets in the publication frame on a long styled document, as a user meets
// them: an RTF file of 10^3, 10^4 and 10^5 paragraphs, each of runs in several faces, weights,
// slants and colours and in Czech, Russian, Greek, Hebrew, Arabic and Chinese, is opened in the
// publication; Replace All runs from the Replace dialog's button (with its summary and its
// question whether to go on from the start) and Bullets over the whole text from the frame's
// action. At 10^4 paragraphs the text holds 160,991 matches: Replace All of them must take at
// most 10 s. The peer is QTextDocument given the same runs and formats: a find / insertText
// loop in one edit block and QTextCursor::createList. Both must grow linearly with the
// paragraphs: at 10^5, where createList takes minutes, ours is set against ten times its own
// time at 10^4. Arguments "replace" and "bullets" run only those measurements.
#include "Ratio.h"
#include "app/unitPublic.h"
#include "platform/DialogsTestDouble.h"
#include "platform/FindDialogs.h"
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/ZozaRizaActions_Files.h"
#include "richtext/ui/ZozaRizaActions_Lists.h"
#include "richtext/ui/ZozaRizaActions_Search.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Millis(const std::function<void()>& work)
{
    const auto from = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// One run of a paragraph: its text (UTF-8) and its look.
struct Run {
    const char* Text;
    int Font; // 0 Times New Roman, 1 Arial, 2 a face for Chinese
    bool Bold;
    bool Italic;
    bool Underline;
    int Color; // 0 automatic, 1 red, 2 blue
};

// A paragraph of nine runs with 16 matches of "cat"; one paragraph in about ten gets one more
// (at the end), 991 of every 10,000.
const Run kRuns[] = {
    {"Příliš žluťoučký kůň: the cat sat, a cat ran; ", 0, false, false, false, 0},
    {"cat and cat ", 0, true, false, false, 0},
    {"Кошка и cat, кот cat ", 1, false, true, false, 0},
    {"γάτα cat, cat ", 0, false, false, false, 2},
    {"חתול cat ", 1, false, false, true, 0},
    {"cat ", 1, true, false, false, 1},
    {"猫 cat 猫 cat ", 2, false, false, false, 0},
    {"قطة cat ", 1, false, true, false, 0},
    {"cat cat cat", 0, false, false, false, 0},
};
constexpr int kMatchesPerParagraph = 16;

bool HasExtraMatch(int paragraph) { return (paragraph * 991) % 10000 < 991; }

int MatchesIn(int paragraphs)
{
    int matches = 0;
    for (int p = 0; p < paragraphs; ++p)
        matches += kMatchesPerParagraph + (HasExtraMatch(p) ? 1 : 0);
    return matches;
}

// The text as RTF: letters beyond ASCII as \u with a "?" for readers without Unicode.
std::string RtfText(const char* utf8)
{
    std::string out;
    for (const QChar c : QString::fromUtf8(utf8)) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}')
            out += std::string("\\") + char(u);
        else if (u < 0x80)
            out += char(u);
        else
            out += "\\u" + std::to_string(int(std::int16_t(u))) + "?";
    }
    return out;
}

std::string Rtf(int paragraphs)
{
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1250\\deff0"
                      "{\\fonttbl{\\f0\\froman\\fcharset238 Times New Roman;}{\\f1\\fswiss\\fcharset238 Arial;}"
                      "{\\f2\\fnil\\fcharset134 Noto Sans CJK SC;}}"
                      "{\\colortbl;\\red200\\green0\\blue0;\\red0\\green0\\blue200;}\n";
    for (int p = 0; p < paragraphs; ++p) {
        rtf += "\\pard\\plain ";
        for (const Run& run : kRuns) {
            rtf += "{\\f" + std::to_string(run.Font) + "\\fs22";
            if (run.Bold)
                rtf += "\\b";
            if (run.Italic)
                rtf += "\\i";
            if (run.Underline)
                rtf += "\\ul";
            if (run.Color)
                rtf += "\\cf" + std::to_string(run.Color);
            rtf += " " + RtfText(run.Text) + "}";
        }
        if (HasExtraMatch(p))
            rtf += "{\\f0\\fs22  cat}";
        rtf += "\\par\n";
    }
    rtf += "}";
    return rtf;
}

// The same runs in a QTextDocument.
std::unique_ptr<QTextDocument> Peer(int paragraphs)
{
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    cursor.beginEditBlock();
    const char* faces[] = {"Times New Roman", "Arial", "Noto Sans CJK SC"};
    const QColor colors[] = {QColor(), QColor(200, 0, 0), QColor(0, 0, 200)};
    for (int p = 0; p < paragraphs; ++p) {
        if (p > 0)
            cursor.insertBlock();
        for (const Run& run : kRuns) {
            QTextCharFormat format;
            format.setFontFamilies({QString::fromLatin1(faces[run.Font])});
            format.setFontPointSize(11);
            format.setFontWeight(run.Bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(run.Italic);
            format.setFontUnderline(run.Underline);
            if (run.Color)
                format.setForeground(colors[run.Color]);
            cursor.insertText(QString::fromUtf8(run.Text), format);
        }
        if (HasExtraMatch(p))
            cursor.insertText(" cat", QTextCharFormat());
    }
    cursor.endEditBlock();
    return document;
}

// The publication frame with the document opened from its RTF file.
struct Publication {
    Publication(const QString& path)
    {
        frame.RVStyle1->UseSound = false;
        frame.resize(1000, 760);
        frame.show();
        frame.rvePublic->setFocus();
        QApplication::processEvents();
        frame.rvActionOpen1->OpenFile(*frame.rvePublic, path.toStdString(), 0, ffiRTF);
        QApplication::processEvents();
    }
    TZozaRizaEdit& Editor() { return *frame.rvePublic; }
    void CaretToStart()
    {
        TRVEditRVData& data = Editor().EditData();
        data.SetSelectionBounds(0, data.GetOffsBeforeItem(0), 0, data.GetOffsBeforeItem(0));
    }
    TframePublic frame;
};

// The number the summary of Replace All shows, alone or before its question whether to go on
// from the start ("160991 řetězců nahrazeno.").
int Replaced(const qv::ScriptedDialogs& dialogs)
{
    return dialogs.Boxes().empty() ? -1 : std::atoi(dialogs.Boxes().back().text.c_str());
}

void Report(const char* what, int size, double ours, double peer, const char* target)
{
    std::printf("%-16s %7d  ours %9.2f ms  peer %9.2f ms  ratio %5.2f  (target %s)\n", what, size, ours, peer,
        ours / peer, target);
}

void AgainstTenTimes(const char* what, int size, double ours, double atTenThousand)
{
    std::printf("%-16s %7d  ours %9.2f ms  against 10 x 10^4: %s\n", what, size, ours,
        RatioOf(ours / (10 * atTenThousand), 1.5).c_str());
}

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    InitializeMessageLanguages();
    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider useDialogs(dialogs);
    std::vector<std::string> wanted(argv + 1, argv + argc);
    auto runs = [&wanted](const char* name) {
        return wanted.empty() || std::find(wanted.begin(), wanted.end(), name) != wanted.end();
    };
    QTemporaryDir folder;
    double replaceAtTenThousand = 1, bulletsAtTenThousand = 1;
    for (int count : {1000, 10000, 100000}) {
        const QString path = folder.filePath(QString("document-%1.rtf").arg(count));
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::fromStdString(Rtf(count))) < 0) {
                std::printf("cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
        const int matches = MatchesIn(count);
        if (runs("replace")) {
            Publication ours(path);
            TrvActionReplace& replace = *ours.frame.rvActionReplace1;
            replace.ExecuteTarget(ours.frame.rvePublic);
            qv::TReplaceDialog& dialog = *replace.Dialog();
            auto document = Peer(count);
            // Each run replaces the word of the run before: "cat" by "dog", then "dog" by "cat".
            // Ours from the start of the text, answering No to going on from the start.
            std::vector<double> mine, theirs;
            bool allReplaced = true;
            for (int run = 0; run < (count >= 100000 ? 1 : 3); ++run) {
                const bool forth = run % 2 == 0;
                dialog.SetFindText(forth ? "cat" : "dog");
                dialog.SetReplaceText(forth ? "dog" : "cat");
                ours.CaretToStart();
                dialogs.AnswerNext(qv::mrNo);
                mine.push_back(Millis([&] { dialog.ReplaceAllButton()->click(); }));
                allReplaced = allReplaced && Replaced(dialogs) == matches && dialogs.AllAnswersUsed();
                int replaced = 0;
                theirs.push_back(Millis([&] {
                    QTextCursor cursor(document.get());
                    cursor.beginEditBlock();
                    QTextCursor found(document.get());
                    while (!(found = document->find(forth ? "cat" : "dog", found)).isNull()) {
                        found.insertText(forth ? "dog" : "cat");
                        ++replaced;
                    }
                    cursor.endEditBlock();
                }));
                allReplaced = allReplaced && replaced == matches;
            }
            if (!allReplaced)
                std::printf("a run replaced other than %d\n", matches);
            std::sort(mine.begin(), mine.end());
            std::sort(theirs.begin(), theirs.end());
            const double median = mine[mine.size() / 2];
            Report("Replace All", count, median, theirs[theirs.size() / 2], "<= 1");
            std::printf("%-16s %7d  %d replacements in %.2f s (target <= 10 s at 10^4)\n", "", count, matches,
                median / 1000);
            if (count == 10000)
                replaceAtTenThousand = median;
            if (count == 100000)
                AgainstTenTimes("Replace All", count, median, replaceAtTenThousand);
        }
        if (runs("bullets")) {
            Publication ours(path);
            TrvActionParaBullets& bullets = *ours.frame.rvActionParaBullets1;
            ours.Editor().SelectAll();
            bullets.SetControl(ours.frame.rvePublic);
            const double mine = Millis([&] { bullets.Execute(); });
            if (count >= 100000) {
                AgainstTenTimes("Bullets", count, mine, bulletsAtTenThousand);
                continue;
            }
            auto document = Peer(count);
            const double peer = Millis([&] {
                QTextCursor cursor(document.get());
                cursor.select(QTextCursor::Document);
                cursor.createList(QTextListFormat::ListDisc);
            });
            Report("Bullets", count, mine, peer, "<= 1");
            if (count == 10000)
                bulletsAtTenThousand = mine;
        }
    }
    return 0;
}
