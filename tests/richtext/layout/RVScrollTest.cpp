// The scrolling surface under an editor: scroll notices held back during a long command.
#include "richtext/edit/RVEditTestSupport.h"
#include "richtext/layout/RVScroll.h"

#include "platform/Caret.h"

#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// What a user sees of the view and its caret after a run of scrolls.
struct ViewState {
    int vPos = 0, hPos = 0, vBar = 0, hBar = 0;
    std::string caret;
    bool caretOwned = false;
    qv::TRect caretRect;
    int caretShown = 0;
    QImage picture;
    int vNotices = 0, hNotices = 0;
};

enum class Op { ShowRectangle, Caret, VPos, HPos };

struct Step {
    Op op;
    int a, b, c, d;
};

// Runs the steps on a fresh editor over a document taller and wider than its view, holding the
// scroll notices back or not. Every scroll repaints (a scroll without is followed by the
// caller's own painting).
ViewState RunSteps(const std::vector<Step>& steps, bool held)
{
    EditorFixture f(200, 150);
    std::string document;
    for (int line = 0; line < 60; ++line)
        document += (line ? "\n" : "") + std::string(line % 7 == 3 ? "{pic 600x20}" : "line of some words ")
            + std::to_string(line);
    f.Load(document);
    f.editor.setFocus();
    ViewState state;
    f.editor.OnVScrolled = [&state](TRVScroller&) { ++state.vNotices; };
    f.editor.OnHScrolled = [&state](TRVScroller&) { ++state.hNotices; };
    {
        std::optional<TRVScrollNoticesHeld> hold;
        if (held)
            hold.emplace(f.editor);
        for (const Step& s : steps) {
            switch (s.op) {
            case Op::ShowRectangle: f.Data().ShowRectangle(s.a, s.b, s.c, s.d); break;
            case Op::Caret: f.SetCaret(s.a % f.Data().GetItemCount(), 1); break;
            case Op::VPos: f.editor.SetVPos(s.a, true); break;
            case Op::HPos: f.editor.SetHPos(s.a); break;
            }
        }
    }
    state.vPos = f.editor.VPos();
    state.hPos = f.editor.HPos();
    state.vBar = f.editor.verticalScrollBar()->value();
    state.hBar = f.editor.horizontalScrollBar()->value();
    state.caret = f.Caret();
    const qv::Caret::State& caret = qv::Caret::Current();
    state.caretOwned = caret.Owner == &f.editor;
    state.caretRect = caret.Rect;
    state.caretShown = caret.ShowCount;
    QApplication::processEvents();
    state.picture = f.editor.Picture();
    return state;
}

} // namespace

// A run of scrolls made while the notices are held ends as the same run told at every step: the
// same positions, bars, caret and picture; the view is told once of each direction it moved in.
TEST(RVScrollTest, HeldScrollNoticesEndWhereToldOnesDo)
{
    std::mt19937 random(45);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        std::vector<Step> steps;
        const int count = 1 + int(random() % 12);
        for (int i = 0; i < count; ++i) {
            const auto op = static_cast<Op>(random() % 4);
            steps.push_back(Step{op, int(random() % 1400) - 50, int(random() % 1400) - 50, int(random() % 300),
                int(random() % 200)});
        }
        const ViewState told = RunSteps(steps, false);
        const ViewState held = RunSteps(steps, true);
        EXPECT_EQ(held.vPos, told.vPos);
        EXPECT_EQ(held.hPos, told.hPos);
        EXPECT_EQ(held.vBar, told.vBar);
        EXPECT_EQ(held.hBar, told.hBar);
        EXPECT_EQ(held.caret, told.caret);
        EXPECT_EQ(held.caretOwned, told.caretOwned);
        EXPECT_EQ(held.caretRect, told.caretRect);
        EXPECT_EQ(held.caretShown, told.caretShown);
        EXPECT_TRUE(held.picture == told.picture);
        EXPECT_EQ(held.vNotices, told.vNotices > 0 ? 1 : 0);
        EXPECT_EQ(held.hNotices, told.hNotices > 0 ? 1 : 0);
    }
}
