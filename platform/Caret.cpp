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
// Notices held back: how deep, the state when the first hold began and the owners since.
int g_held = 0;
Caret::State g_heldFrom;
std::vector<const void*> g_heldOwners;

void RememberOwner(const void* owner)
{
    if (owner && std::find(g_heldOwners.begin(), g_heldOwners.end(), owner) == g_heldOwners.end())
        g_heldOwners.push_back(owner);
}

void Notify(const Caret::State& before)
{
    if (g_held > 0) {
        RememberOwner(before.Owner);
        RememberOwner(g_state.Owner);
        return;
    }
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

Caret::NoticesHeld::NoticesHeld()
{
    if (g_held++ == 0) {
        g_heldFrom = g_state;
        g_heldOwners.clear();
    }
}

Caret::NoticesHeld::~NoticesHeld()
{
    try {
        Release();
    } catch (...) {
    }
}

void Caret::NoticesHeld::Release()
{
    if (std::exchange(m_released, true) || --g_held > 0 || g_heldOwners.empty())
        return;
    const State before = g_heldFrom, after = g_state;
    RememberOwner(before.Owner);
    RememberOwner(after.Owner);
    const std::vector<const void*> owners = std::exchange(g_heldOwners, {});
    // A listener may remove itself (or another) while it is told; walk a copy.
    std::vector<Listener> told;
    for (const auto& [owner, listener] : g_listeners)
        if (listener && std::find(owners.begin(), owners.end(), owner) != owners.end())
            told.push_back(listener);
    for (const Listener& listener : told)
        listener(before, after);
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
