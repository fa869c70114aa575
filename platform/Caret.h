// The system caret: one per GUI thread, created by the window that has the keyboard focus,
// placed, shown and hidden by it, and destroyed when it loses the focus. The caret only records
// where it stands; the owning window draws it (and makes it blink), told of every change.
#pragma once

#include "platform/Graphics.h"

#include <functional>

namespace qv {

class Caret {
public:
    // The window that owns the caret (nullptr: none), its rectangle in that window's client
    // coordinates and whether it is shown. Hide and show calls nest as the system's do: the
    // caret is visible when shown more often than hidden since its creation.
    struct State {
        const void* Owner = nullptr;
        TRect Rect{};
        int ShowCount = 0;
        bool Visible() const { return Owner && ShowCount > 0; }
    };

    // Makes the caret of owner, width × height, hidden at (0, 0); replaces any other window's
    // caret (whose owner is told, as of every change). Width and height below 1 become 1.
    static void Create(const void* owner, int width, int height);
    // Only the owner's caret is destroyed; false when owner has none.
    static bool Destroy(const void* owner);
    static bool SetPos(const void* owner, int x, int y);
    static bool Show(const void* owner);
    static bool Hide(const void* owner);
    static const State& Current();

    // Called with the old and the new state after every change, so that the windows concerned
    // repaint the caret's old and new rectangles. One listener per owner.
    using Listener = std::function<void(const State& before, const State& after)>;
    static void SetListener(const void* owner, Listener listener);
    static void RemoveListener(const void* owner);

    // While a hold lives, the caret changes at once but its listeners are told when the last
    // hold ends, once: every owner it had meanwhile, with the state from when the hold began and
    // the state then (a long command that moves the caret many times shows only where it ends).
    // Release ends the hold (what a listener raises reaches the caller); a hold that ends
    // without it drops what they raise, as it may end while an exception leaves.
    class NoticesHeld {
    public:
        NoticesHeld();
        ~NoticesHeld();
        NoticesHeld(const NoticesHeld&) = delete;
        NoticesHeld& operator=(const NoticesHeld&) = delete;
        void Release();

    private:
        bool m_released = false;
    };
};

}
