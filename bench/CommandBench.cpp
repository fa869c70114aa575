// Editor commands on large selections against QTextDocument on the same text: Bold and
// Character Case over 10^3 to 10^5 selected paragraphs (against QTextCursor::mergeCharFormat
// and a per-block case change), and Replace All of 10^3 to 10^4 matches (against a
// QTextDocument::find / insertText loop). Prints both times and their ratio ours / peer; the cost must grow
// linearly with the size; Bold is timed as the best of five runs. Arguments "bold", "case" and "replace" run only those measurements.
#include "platform/DialogsTestDouble.h"
#include "platform/FindDialogs.h"
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVCharCase.h"
#include "richtext/ui/ZozaRizaActions_Search.h"
#include "richtext/ui/ZozaRizaActions_Styles.h"

#include "Ratio.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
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

// The best of five runs: a single run of a few milliseconds is mostly page faults and caches.
double Best(const std::function<void()>& work)
{
    double best = Millis(work);
    for (int run = 1; run < 5; ++run)
        best = std::min(best, Millis(work));
    return best;
}

std::vector<std::string> Paragraphs(int count, const char* word)
{
    std::vector<std::string> result;
    for (int p = 0; p < count; ++p)
        result.push_back(std::string("the ") + word + " of a document, " + word + " and more text here");
    return result;
}

struct Ours {
    explicit Ours(const std::vector<std::string>& paragraphs)
        : style(std::make_unique<TRVStyle>())
    {
        style->UseSound = false;
        editor.SetStyle(style.get());
        editor.resize(824, 600);
        editor.show();
        TRVEditRVData& data = editor.EditData();
        for (const std::string& text : paragraphs)
            data.AddText(text, 0, 0);
        editor.Format();
        data.SetCaretToItem(0, 1, false);
        QApplication::processEvents();
    }
    std::unique_ptr<TRVStyle> style;
    TZozaRizaEdit editor;
    QObject owner;
};

std::unique_ptr<QTextDocument> Peer(const std::vector<std::string>& paragraphs)
{
    QString text;
    for (const std::string& p : paragraphs) {
        if (!text.isEmpty())
            text += '\n';
        text += QString::fromStdString(p);
    }
    auto document = std::make_unique<QTextDocument>();
    document->setPlainText(text);
    return document;
}

void Report(const char* what, int size, double ours, double peer)
{
    std::printf("%-16s %7d  ours %9.1f ms  peer %9.1f ms  ours/peer %s\n", what, size, ours, peer, Ratio(ours, peer).c_str());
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

    {
        // Fonts and code-page tables are loaded once a run: not by the first measurement.
        Ours warm(Paragraphs(10, "word"));
        auto* bold = new TrvActionFontBold(&warm.owner);
        bold->SetControl(&warm.editor);
        warm.editor.SelectAll();
        bold->Execute();
        ChangeSelectionCase(warm.editor, rvccUpperCase);
    }
    for (int count : {1000, 10000, 100000}) {
        const std::vector<std::string> paragraphs = Paragraphs(count, "word");
        if (runs("bold")) {
            Ours ours(paragraphs);
            auto* bold = new TrvActionFontBold(&ours.owner);
            bold->SetControl(&ours.editor);
            ours.editor.SelectAll();
            // Each run turns the selection bold or back to normal: the same work each time.
            const double mine = Best([&] { bold->Execute(); });
            auto document = Peer(paragraphs);
            bool heavy = true;
            const double peer = Best([&] {
                QTextCursor cursor(document.get());
                cursor.select(QTextCursor::Document);
                QTextCharFormat format;
                format.setFontWeight(heavy ? QFont::Bold : QFont::Normal);
                cursor.mergeCharFormat(format);
                heavy = !heavy;
            });
            Report("Bold", count, mine, peer);
        }
        if (runs("case")) {
            Ours ours(paragraphs);
            ours.editor.SelectAll();
            const double mine = Millis([&] { ChangeSelectionCase(ours.editor, rvccUpperCase); });
            auto document = Peer(paragraphs);
            const double peer = Millis([&] {
                QTextCursor cursor(document.get());
                cursor.beginEditBlock();
                for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
                    cursor.setPosition(block.position());
                    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
                    cursor.insertText(block.text().toUpper());
                }
                cursor.endEditBlock();
            });
            Report("Character Case", count, mine, peer);
        }
    }

    RVA_SearchScope = rvssGlobal;
    for (int count : {1000, 10000}) {
        if (!runs("replace"))
            break;
        // Two matches a paragraph.
        const std::vector<std::string> paragraphs = Paragraphs(count / 2, "cat");
        Ours ours(paragraphs);
        auto* replace = new TrvActionReplace(&ours.owner);
        replace->SetControl(&ours.editor);
        replace->ShowReplaceAllSummary = false;
        replace->Execute();
        replace->Dialog()->SetFindText("cat");
        replace->Dialog()->SetReplaceText("dog");
        int replaced = 0;
        const double mine = Millis([&] { replaced = replace->ReplaceAll(); });
        auto document = Peer(paragraphs);
        int peerReplaced = 0;
        const double peer = Millis([&] {
            QTextCursor cursor(document.get());
            while (!(cursor = document->find("cat", cursor)).isNull()) {
                cursor.insertText("dog");
                ++peerReplaced;
            }
        });
        if (replaced != count || peerReplaced != count)
            std::printf("replaced %d and %d of %d\n", replaced, peerReplaced, count);
        Report("Replace All", count, mine, peer);
    }
    return 0;
}
