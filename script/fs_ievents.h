// Event adapters: stand in as a host object's event handler and call a script routine with the
// event's arguments.
#pragma once

#include "platform/Variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fs {

class TfsProcVariable;

// Base of the adapters. Owned by the script that bound it; does not own the routine or the
// host object, which it knows by its handle.
class TfsCustomEvent {
public:
    TfsCustomEvent(int sourceObject, TfsProcVariable* routine);
    // Tells the host class that the adapter is gone, so its event no longer reaches it.
    virtual ~TfsCustomEvent();
    TfsCustomEvent(const TfsCustomEvent&) = delete;
    TfsCustomEvent& operator=(const TfsCustomEvent&) = delete;

    // Calls the routine with the arguments (as many as it has parameters) unless it is running
    // already; `args` then holds the routine's parameter values, read whether or not it ran.
    void CallRoutine(std::vector<qv::Variant>& args);

    TfsProcVariable* ScriptRoutine;
    int SourceObject;
    std::string EventName;
};

// The eight event signatures of the GUI class library. Objects travel as handles.
class TfsNotifyEvent : public TfsCustomEvent {
public:
    using TfsCustomEvent::TfsCustomEvent;
    void DoEvent(int sender);
};

class TfsMouseEvent : public TfsCustomEvent {
public:
    using TfsCustomEvent::TfsCustomEvent;
    void DoEvent(int sender, int button, int shift, int x, int y);
};

class TfsMouseMoveEvent : public TfsCustomEvent {
public:
    using TfsCustomEvent::TfsCustomEvent;
    void DoEvent(int sender, int shift, int x, int y);
};

class TfsKeyEvent : public TfsCustomEvent {
public:
    using TfsCustomEvent::TfsCustomEvent;
    void DoEvent(int sender, std::uint16_t& key, int shift);
};

class TfsKeyPressEvent : public TfsCustomEvent {
public:
    using TfsCustomEvent::TfsCustomEvent;
    void DoEvent(int sender, char& key);
};

class TfsCloseEvent : public TfsCustomEvent {
public:
    using TfsCustomEvent::TfsCustomEvent;
    void DoEvent(int sender, int& action);
};

class TfsCloseQueryEvent : public TfsCustomEvent {
public:
    using TfsCustomEvent::TfsCustomEvent;
    void DoEvent(int sender, bool& canClose);
};

class TfsCanResizeEvent : public TfsCustomEvent {
public:
    using TfsCustomEvent::TfsCustomEvent;
    void DoEvent(int sender, int& newWidth, int& newHeight, bool& resize);
};

// Makes an adapter of class `Adapter`; the form TfsClassVariable::DeclareEvent takes.
template <class Adapter>
std::unique_ptr<TfsCustomEvent> MakeEventAdapter(int sourceObject, TfsProcVariable* routine)
{
    return std::make_unique<Adapter>(sourceObject, routine);
}

}
