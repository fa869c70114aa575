// The one caret of the GUI thread and the windows that listen to it.
#include "platform/Caret.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace qv {

namespace {

Caret::State g_state;
std::vector<std::pair<const void*, Caret::Listener>> g_listeners;

void Notify(const Caret::State& before)
{
    const Caret::State after = g_state;
    // A listener may remove itself while it is told; walk a copy of the ones to tell. An owner
    // has one listener at most (SetListener replaces it), so at most the two owners' are told.
    std::array<Caret::Listener, 2> told;
    size_t count = 0;
    for (const auto& [owner, listener] : g_listeners)
        if (listener && (owner == before.Owner || owner == after.Owner) && count < told.size())
            told[count++] = listener;
    for (size_t i = 0; i < count; ++i)
        told[i](before, after);
}

} // namespace

void Caret::Create(const void* owner, int width, int height)
{
    const State before = g_state;
    g_state = State{owner, TRect{0, 0, std::max(1, width), std::max(1, height)}, 0};
    Notify(before);
}

bool Caret::Destroy(const void* owner)
{
    if (!owner || g_state.Owner != owner)
        return false;
    const State before = g_state;
    g_state = State{};
    Notify(before);
    return true;
}

bool Caret::SetPos(const void* owner, int x, int y)
{
    if (!owner || g_state.Owner != owner)
        return false;
    const State before = g_state;
    const int width = g_state.Rect.Right - g_state.Rect.Left;
    const int height = g_state.Rect.Bottom - g_state.Rect.Top;
    g_state.Rect = TRect{x, y, x + width, y + height};
    Notify(before);
    return true;
}

bool Caret::Show(const void* owner)
{
    if (!owner || g_state.Owner != owner)
        return false;
    const State before = g_state;
    ++g_state.ShowCount;
    Notify(before);
    return true;
}

bool Caret::Hide(const void* owner)
{
    if (!owner || g_state.Owner != owner)
        return false;
    const State before = g_state;
    --g_state.ShowCount;
    Notify(before);
    return true;
}

const Caret::State& Caret::Current()
{
    return g_state;
}

void Caret::SetListener(const void* owner, Listener listener)
{
    RemoveListener(owner);
    g_listeners.emplace_back(owner, std::move(listener));
}

void Caret::RemoveListener(const void* owner)
{
    std::erase_if(g_listeners, [owner](const auto& entry) { return entry.first == owner; });
}

}
