// Editor commands on large selections against QTextDocument on the same text: Bold and
// Character Case over 10^3 to 10^5 selected paragraphs (against QTextCursor::mergeCharFormat
// and a per-block case change), and Replace All of 10^3 to 10^4 matches (against a
// QTextDocument::find / insertText loop). Prints both times and their ratio (ours / peer) with the
// target beside it; the cost must grow linearly with the size. Bold and Replace All are timed in
// runs that alternate ours and the peer (the machine may be shared), and the medians are printed.
// Replace All of 16 matches a paragraph and Bullets over the whole text are measured at 10^3 to
// 10^5 paragraphs the same way (against the QTextDocument loop and QTextCursor::createList), and
// so are Undo and Redo of the Bullets. Replace All by a letter the 8-bit text's code page lacks
// is measured at 10^3 to 10^5 paragraphs. Arguments "bold", "case", "replace", "replace-dense", "replace-split" and "bullets"
// run only those measurements.
#include "Ratio.h"
#include "platform/DialogsTestDouble.h"
#include "platform/FindDialogs.h"
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVCharCase.h"
#include "richtext/ui/RVFontCombos.h"
#include "richtext/ui/ZozaRizaActions_Lists.h"
#include "richtext/ui/ZozaRizaActions_Search.h"
#include "richtext/ui/ZozaRizaActions_Styles.h"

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
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Millis(const std::function<void()>& work)
{
    const auto from = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs ours and the peer in turn, `runs` times each; the medians of both. Alternating keeps a
// load that comes and goes on the machine from falling on one side only.
std::pair<double, double> Paired(int runs, const std::function<void()>& ours, const std::function<void()>& peer)
{
    std::vector<double> mine, theirs;
    for (int run = 0; run < runs; ++run) {
        mine.push_back(Millis(ours));
        theirs.push_back(Millis(peer));
    }
    return {Median(mine), Median(theirs)};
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

void Report(const char* what, int size, double ours, double peer, const char* target)
{
    std::printf("%-16s %7d  ours %9.2f ms  peer %9.2f ms  ratio %5.2f  (target %s)\n", what, size, ours, peer,
        ours / peer, target);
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
            auto document = Peer(paragraphs);
            bool heavy = true;
            // Each run turns the selection bold or back to normal: the same work each time.
            const auto [mine, peer] = Paired(9, [&] { bold->Execute(); }, [&] {
                QTextCursor cursor(document.get());
                cursor.select(QTextCursor::Document);
                QTextCharFormat format;
                format.setFontWeight(heavy ? QFont::Bold : QFont::Normal);
                cursor.mergeCharFormat(format);
                heavy = !heavy;
            });
            Report("Bold", count, mine, peer, "<= 1");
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
            Report("Character Case", count, mine, peer, "<= 1");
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
        auto document = Peer(paragraphs);
        // Each run replaces the word of the run before: "cat" by "dog", then "dog" by "cat".
        int oursRun = 0, peerRun = 0;
        bool allReplaced = true;
        const auto [mine, peer] = Paired(5, [&] {
            const bool forth = oursRun++ % 2 == 0;
            replace->Dialog()->SetFindText(forth ? "cat" : "dog");
            replace->Dialog()->SetReplaceText(forth ? "dog" : "cat");
            allReplaced = replace->ReplaceAll() == count && allReplaced;
        }, [&] {
            const bool forth = peerRun++ % 2 == 0;
            int replaced = 0;
            QTextCursor cursor(document.get());
            while (!(cursor = document->find(forth ? "cat" : "dog", cursor)).isNull()) {
                cursor.insertText(forth ? "dog" : "cat");
                ++replaced;
            }
            allReplaced = replaced == count && allReplaced;
        });
        if (!allReplaced)
            std::printf("a run replaced fewer than %d\n", count);
        Report("Replace All", count, mine, peer, "<= 1");
    }
    // A long document with many matches in each paragraph: 16 a paragraph, the size given as
    // paragraphs (10,000 paragraphs, 160,000 matches).
    for (int count : {1000, 10000, 100000}) {
        if (!runs("replace-dense"))
            break;
        std::vector<std::string> paragraphs;
        for (int p = 0; p < count; ++p) {
            std::string text;
            for (int k = 0; k < 16; ++k)
                text += k ? " a cat here" : "the cat";
            paragraphs.push_back(text);
        }
        Ours ours(paragraphs);
        auto* replace = new TrvActionReplace(&ours.owner);
        replace->SetControl(&ours.editor);
        replace->ShowReplaceAllSummary = false;
        replace->Execute();
        auto document = Peer(paragraphs);
        int oursRun = 0, peerRun = 0;
        bool allReplaced = true;
        const auto [mine, peer] = Paired(count >= 100000 ? 1 : 3, [&] {
            const bool forth = oursRun++ % 2 == 0;
            replace->Dialog()->SetFindText(forth ? "cat" : "dog");
            replace->Dialog()->SetReplaceText(forth ? "dog" : "cat");
            allReplaced = replace->ReplaceAll() == 16 * count && allReplaced;
        }, [&] {
            const bool forth = peerRun++ % 2 == 0;
            int replaced = 0;
            QTextCursor cursor(document.get());
            cursor.beginEditBlock();
            QTextCursor found(document.get());
            while (!(found = document->find(forth ? "cat" : "dog", found)).isNull()) {
                found.insertText(forth ? "dog" : "cat");
                ++replaced;
            }
            cursor.endEditBlock();
            allReplaced = replaced == 16 * count && allReplaced;
        });
        if (!allReplaced)
            std::printf("a run replaced fewer than %d\n", 16 * count);
        Report("Replace All 16/p", count, mine, peer, "<= 1");
    }
    // Replace All whose replacement the code page of the 8-bit text lacks ("a" by "α", 31
    // matches a paragraph): each match becomes a run of a Unicode copy of the style, which the
    // editor inserts one by one. A font size box listens to the editor's current style as the
    // publication's does, for it is told at every move of the caret.
    for (int count : {1000, 10000, 100000}) {
        if (!runs("replace-split"))
            break;
        std::vector<std::string> paragraphs;
        for (int p = 0; p < count; ++p) {
            std::string text;
            for (int k = 0; k < 16; ++k)
                text += k ? " a cat here" : "the cat";
            paragraphs.push_back(text);
        }
        Ours ours(paragraphs);
        TRVFontSizeComboBox sizes;
        sizes.setEditable(true);
        ours.editor.OnCurTextStyleChanged = [&sizes, &ours](TCustomZozaRizaEdit&) {
            const TFontInfo& font = ours.style->TextStyles()[ours.editor.EditData().GetActualCurTextStyleNo()];
            sizes.SetFontName(QString::fromStdString(font.FontName));
            sizes.setCurrentText(QString::number(font.Size));
        };
        auto* replace = new TrvActionReplace(&ours.owner);
        replace->SetControl(&ours.editor);
        replace->ShowReplaceAllSummary = false;
        replace->Execute();
        replace->Dialog()->SetFindText("a");
        replace->Dialog()->SetReplaceText("\xCE\xB1");
        auto document = Peer(paragraphs);
        int replacedOurs = 0, replacedPeer = 0;
        const auto [mine, peer] = Paired(1, [&] { replacedOurs = replace->ReplaceAll(); }, [&] {
            QTextCursor cursor(document.get());
            cursor.beginEditBlock();
            QTextCursor found(document.get());
            while (!(found = document->find("a", found)).isNull()) {
                found.insertText(QString::fromUtf8("\xCE\xB1"));
                ++replacedPeer;
            }
            cursor.endEditBlock();
        });
        if (replacedOurs != 31 * count || replacedPeer != 31 * count)
            std::printf("replaced %d and %d, not %d\n", replacedOurs, replacedPeer, 31 * count);
        Report("Replace All α", count, mine, peer, "<= 1");
    }
    // Bullets on and off over every paragraph.
    double bulletsAtTenThousand = 1, undoAtTenThousand = 1, redoAtTenThousand = 1;
    for (int count : {1000, 10000, 100000}) {
        if (!runs("bullets"))
            break;
        const std::vector<std::string> paragraphs = Paragraphs(count, "word");
        Ours ours(paragraphs);
        auto* bullets = new TrvActionParaBullets(&ours.owner);
        bullets->SetControl(&ours.editor);
        ours.editor.SelectAll();
        auto document = Peer(paragraphs);
        bool listed = false;
        if (count >= 100000) {
            // QTextCursor::createList grows with the square of the paragraphs (about 10 s at
            // 10^4): at 10^5 ours is set against ten times its own time at 10^4, which a cost
            // that grows linearly keeps to about 1.
            const double mine = Millis([&] { bullets->Execute(); });
            std::printf("%-16s %7d  ours %9.2f ms  against 10 x 10^4: %s\n", "Bullets", count, mine,
                RatioOf(mine / (10 * bulletsAtTenThousand), 1.5).c_str());
            const double undo = Millis([&] { ours.editor.Undo(); });
            std::printf("%-16s %7d  ours %9.2f ms  against 10 x 10^4: %s\n", "Bullets Undo", count, undo,
                RatioOf(undo / (10 * undoAtTenThousand), 1.5).c_str());
            const double redo = Millis([&] { ours.editor.Redo(); });
            std::printf("%-16s %7d  ours %9.2f ms  against 10 x 10^4: %s\n", "Bullets Redo", count, redo,
                RatioOf(redo / (10 * redoAtTenThousand), 1.5).c_str());
            break;
        }
        const auto [mine, peer] = Paired(3, [&] { bullets->Execute(); }, [&] {
            QTextCursor cursor(document.get());
            cursor.select(QTextCursor::Document);
            if (!listed) {
                cursor.createList(QTextListFormat::ListDisc);
            } else {
                // A block format set anew leaves the list.
                cursor.setBlockFormat(QTextBlockFormat());
            }
            listed = !listed;
        });
        Report("Bullets", count, mine, peer, "<= 1");
        // Bullets once more, then taken back and brought back again, on both sides.
        if (!listed) {
            bullets->Execute();
            QTextCursor cursor(document.get());
            cursor.select(QTextCursor::Document);
            cursor.createList(QTextListFormat::ListDisc);
        }
        const auto [undo, peerUndo] = Paired(1, [&] { ours.editor.Undo(); }, [&] { document->undo(); });
        Report("Bullets Undo", count, undo, peerUndo, "<= 1");
        const auto [redo, peerRedo] = Paired(1, [&] { ours.editor.Redo(); }, [&] { document->redo(); });
        Report("Bullets Redo", count, redo, peerRedo, "<= 1");
        if (count == 10000) {
            bulletsAtTenThousand = mine;
            undoAtTenThousand = undo;
            redoAtTenThousand = redo;
        }
    }
    return 0;
}
