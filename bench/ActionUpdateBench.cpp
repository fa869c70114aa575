// One idle update of 100 editor actions, the way the command families enable and check
// themselves (plain, no multi-cell selection, font style checked from the current text style,
// alignment checked from the current paragraph, undo available), on an editor of 10^3, 10^4 and
// 10^5 paragraphs with the caret in the middle, against 100 QActions updated from a QTextEdit's
// cursor. The update must cost the same whatever the document's size.
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/ZozaRizaActions.h"

#include "Ratio.h"

#include <QAction>
#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Builds the text both editors get. Each paragraph is 12 words from the list joined by single
// spaces, so even the shortest has 23 characters and offset 5 lies inside it.
std::vector<std::string> Paragraphs(int count)
{
    static const char* words[] = {"the", "editor", "of", "a", "publication", "types", "every", "word", "into", "its",
        "paragraph", "and", "formats", "only", "what", "changed", "model", "graph", "series", "table"};
    // The fixed seed gives the same paragraphs on every run, so timings of different runs compare
    // the same text.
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

// The median time of `repeats` runs of `count` calls, per call in microseconds.
double MedianMicros(int repeats, int count, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
        const auto from = Clock::now();
        for (int i = 0; i < count; ++i)
            work();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - from).count() / count);
    }
    std::sort(times.begin(), times.end());
    // With 7 repeats this is index 3 of the sorted times, so a single slow run does not shift the
    // result. At least one repeat is needed, since an empty list has no element to return.
    return times[times.size() / 2];
}

// The test an action makes after the base update. Only FontStyle and Alignment use the value
// stored with the rule: a style bit for the first, an alignment number for the second.
enum class Rule { Plain, NoCellSelection, FontStyle, Alignment, Undo };

// A command's update rule on the editor it resolves.
class BenchAction : public TrvAction {
public:
    BenchAction(QObject* owner, Rule rule, int value)
        : TrvAction(owner)
        , m_rule(rule)
        , m_value(value)
    {
    }
    void UpdateTarget(QWidget* target) override
    {
        // The base update runs first because its enabled state decides whether the rule is
        // evaluated at all; a plain action ends here.
        TrvAction::UpdateTarget(target);
        if (!Enabled() || m_rule == Rule::Plain)
            return;
        TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
        // Looked up for every rule that is not plain, though only the cell selection test uses it,
        // so its cost is part of 60 of the 100 updates.
        TCustomZozaRizaEdit* inner = editor->GetInnermostEditor();
        switch (m_rule) {
        case Rule::NoCellSelection: SetEnabled(!inner->EditData().PartialSelectedItem); break;
        case Rule::FontStyle:
            SetChecked(editor->GetStyle()->TextStyles()[editor->GetCurTextStyleNo()].Style & m_value);
            break;
        case Rule::Alignment:
            SetChecked(editor->GetStyle()->ParaStyles()[editor->GetCurParaStyleNo()].Alignment == m_value);
            break;
        case Rule::Undo: SetEnabled(editor->CanUndo() != rvukNone); break;
        case Rule::Plain: break;
        }
    }

private:
    Rule m_rule;
    int m_value;
};

// The 100 actions' rules: 40 plain, 20 without cell selection, 20 font styles, 10 alignments,
// 10 undo-like.
std::vector<std::pair<Rule, int>> Rules()
{
    std::vector<std::pair<Rule, int>> rules;
    for (int i = 0; i < 40; ++i)
        rules.push_back({Rule::Plain, 0});
    for (int i = 0; i < 20; ++i)
        rules.push_back({Rule::NoCellSelection, 0});
    // The values cycle through the bits 1, 2, 4 and 8, five actions each.
    for (int i = 0; i < 20; ++i)
        rules.push_back({Rule::FontStyle, 1 << (i % 4)});
    // The values cycle through 0 to 3; with ten actions, 0 and 1 occur three times, 2 and 3 twice.
    for (int i = 0; i < 10; ++i)
        rules.push_back({Rule::Alignment, i % 4});
    for (int i = 0; i < 10; ++i)
        rules.push_back({Rule::Undo, 0});
    return rules;
}

// The measured side: one editor with its style and the 100 actions. Members are destroyed in
// reverse order, so the owner goes first and the style outlives the editor that points to it.
struct Ours {
    explicit Ours(const std::vector<std::string>& paragraphs)
        : style(std::make_unique<TRVStyle>())
    {
        style->UseSound = false;
        editor.SetStyle(style.get());
        editor.resize(824, 600);
        editor.show();
        editor.activateWindow();
        TRVEditRVData& data = editor.EditData();
        for (const std::string& text : paragraphs)
            data.AddText(text, 0, 0);
        editor.Format();
        // The caret goes to the middle item, for example item 500 of 1000.
        data.SetCaretToItem(int(paragraphs.size() / 2), 5, false);
        editor.setFocus();
        // Handles the pending show, activation and focus events now, so that they do not fall into
        // the measured time.
        QApplication::processEvents();
        for (const auto& [rule, value] : Rules())
            new BenchAction(&owner, rule, value);
    }
    std::unique_ptr<TRVStyle> style;
    TZozaRizaEdit editor;
    QObject owner;
};

// The comparison side: a QTextEdit of the same size and text with 100 plain QActions, updated by
// an explicit loop.
struct Peer {
    explicit Peer(const std::vector<std::string>& paragraphs)
    {
        edit.resize(824, 600);
        QString text;
        for (const std::string& p : paragraphs) {
            // The separator goes only between paragraphs, so block n of the document is paragraph
            // n and the block lookup below finds the middle one.
            if (!text.isEmpty())
                text += '\n';
            text += QString::fromStdString(p);
        }
        edit.setPlainText(text);
        QTextCursor cursor(edit.document()->findBlockByNumber(int(paragraphs.size() / 2)));
        cursor.setPosition(cursor.block().position() + 5);
        edit.setTextCursor(cursor);
        for (const auto& [rule, value] : Rules())
            actions.push_back({new QAction(&owner), rule, value});
        // A QAction needs to be checkable to carry a check state, so the two rules that check are
        // prepared here, outside the timing.
        for (auto& a : actions)
            if (a.rule == Rule::FontStyle || a.rule == Rule::Alignment)
                a.action->setCheckable(true);
    }
    // The same rules asked of the QTextEdit's cursor.
    void Update()
    {
        for (auto& a : actions) {
            // Fetched anew for each action, as each BenchAction resolves its editor itself; one
            // cursor shared by the loop would make this side cheaper.
            const QTextCursor cursor = edit.textCursor();
            switch (a.rule) {
            case Rule::Plain: a.action->setEnabled(true); break;
            case Rule::NoCellSelection: a.action->setEnabled(!cursor.currentTable()); break;
            case Rule::FontStyle: {
                // The style bits map to 1 bold, 2 italic, 4 underline and 8 strike-out.
                const QTextCharFormat format = cursor.charFormat();
                const bool on = a.value == 1 ? format.fontWeight() > QFont::Normal
                    : a.value == 2           ? format.fontItalic()
                    : a.value == 4           ? format.fontUnderline()
                                             : format.fontStrikeOut();
                a.action->setChecked(on);
                break;
            }
            case Rule::Alignment:
                // Qt's horizontal alignments are the flags 1, 2, 4 and 8, so the numbers 0 to 3
                // become left, right, centre and justify by shifting.
                a.action->setChecked(int(cursor.blockFormat().alignment()) == (1 << a.value));
                break;
            case Rule::Undo: a.action->setEnabled(edit.document()->isUndoAvailable()); break;
            }
        }
    }
    struct Entry {
        QAction* action;
        Rule rule;
        int value;
    };
    QTextEdit edit;
    QObject owner;
    std::vector<Entry> actions;
};

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Without buffering each row appears as soon as its size is measured; the largest document can
    // take a while.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    InitializeMessageLanguages();
    std::printf("%-34s %7s %11s %11s  %s\n", "idle update of 100 actions", "paras", "ours (us)", "QTextEdit", "ours/peer");
    double first = 0;
    double last = 0;
    for (int count : {1000, 10000, 100000}) {
        const std::vector<std::string> paragraphs = Paragraphs(count);
        // Lives for one pass only, so the actions of one size are gone before the next size
        // registers its own 100.
        Ours ours(paragraphs);
        if (qv::UpdateActions() != 100)
            std::printf("warning: not every action was updated\n");
        // Warm caches before measuring.
        MedianMicros(1, 1000, [] { qv::UpdateActions(); });
        // One call updates all 100 actions, so the figure is microseconds per whole idle update:
        // the median of 7 runs of 200 calls.
        const double o = MedianMicros(7, 200, [] { qv::UpdateActions(); });
        Peer peer(paragraphs);
        MedianMicros(1, 1000, [&] { peer.Update(); });
        const double q = MedianMicros(7, 200, [&] { peer.Update(); });
        std::printf("%-34s %7d %11.2f %11.2f  %s\n", "", count, o, q, Ratio(o, q).c_str());
        if (count == 1000)
            first = o;
        last = o;
    }
    // A ratio near 1 means the cost does not grow with the document; 12 us at 10^3 and 15 us at
    // 10^5 would print 1.25. The figures are only printed and do not affect the exit code.
    std::printf("ours at 10^5 / ours at 10^3: %.2f\n", last / first);
    return 0;
}
