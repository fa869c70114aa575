// The system caret: notices held back while a long command moves it.
#include "platform/Caret.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>
#include <vector>

using namespace qv;

namespace {

// What an owner knows from its notices: whether it shows the caret, and where.
struct Seen {
    bool shows = false;
    TRect rect{};
    int notices = 0;
    bool operator==(const Seen& other) const { return shows == other.shows && rect == other.rect; }
};

struct Step {
    int op, owner, a, b;
};

// Runs the steps with three listening owners, holding the notices back or not; what each owner
// saw and the caret at the end.
std::pair<std::array<Seen, 3>, Caret::State> RunSteps(const std::vector<Step>& steps, bool held)
{
    static const std::array<int, 3> owners{};
    std::array<Seen, 3> seen{};
    for (int o = 0; o < 3; ++o)
        Caret::SetListener(&owners[o], [&seen, o](const Caret::State&, const Caret::State& after) {
            seen[o].shows = after.Owner == &owners[o] && after.Visible();
            seen[o].rect = after.Owner == &owners[o] ? after.Rect : TRect{};
            ++seen[o].notices;
        });
    Caret::Create(&owners[0], 1, 10);
    Caret::Show(&owners[0]);
    for (Seen& s : seen)
        s.notices = 0;
    {
        std::optional<Caret::NoticesHeld> hold;
        if (held)
            hold.emplace();
        for (const Step& s : steps) {
            const void* owner = &owners[s.owner];
            switch (s.op) {
            case 0: Caret::Create(owner, 1, s.a); break;
            case 1: Caret::Destroy(owner); break;
            case 2: Caret::SetPos(owner, s.a, s.b); break;
            case 3: Caret::Show(owner); break;
            default: Caret::Hide(owner); break;
            }
        }
    }
    const std::pair<std::array<Seen, 3>, Caret::State> result{seen, Caret::Current()};
    for (const int& owner : owners) {
        Caret::RemoveListener(&owner);
        Caret::Destroy(&owner);
    }
    return result;
}

} // namespace

// Held notices leave every owner knowing what it knows when told of each change, and tell each
// owner once at most.
TEST(Caret, HeldNoticesEndAsNoticesToldAtEveryChange)
{
    std::mt19937 random(45);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        std::vector<Step> steps;
        const int count = int(random() % 10);
        for (int i = 0; i < count; ++i)
            steps.push_back(Step{int(random() % 5), int(random() % 3), int(random() % 40), int(random() % 40)});
        const auto [told, toldEnd] = RunSteps(steps, false);
        const auto [held, heldEnd] = RunSteps(steps, true);
        EXPECT_EQ(heldEnd.Owner == nullptr, toldEnd.Owner == nullptr);
        EXPECT_EQ(heldEnd.Rect, toldEnd.Rect);
        EXPECT_EQ(heldEnd.ShowCount, toldEnd.ShowCount);
        for (int o = 0; o < 3; ++o) {
            // An owner never told keeps what it saw before the steps.
            const Seen expected = told[o].notices > 0 ? told[o] : Seen{o == 0, o == 0 ? TRect{0, 0, 1, 10} : TRect{}};
            const Seen& got = held[o].notices > 0 ? held[o] : Seen{o == 0, o == 0 ? TRect{0, 0, 1, 10} : TRect{}};
            EXPECT_TRUE(got == expected) << o;
            EXPECT_LE(held[o].notices, 1);
        }
    }
}
