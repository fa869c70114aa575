// Event adapters.
#include "script/fs_ievents.h"

#include "script/fs_iinterpreter.h"

namespace fs {

// Passes events of a host object on to a script routine. Each DoEvent packs its arguments into
// Variants in the order of its signature, and CallRoutine runs the routine and overwrites the same
// vector with the parameter values. Adapters with reference arguments then read their results back
// by position. SourceObject and EventName must stay as bound until destruction, when they serve to
// release the event.
TfsCustomEvent::TfsCustomEvent(int sourceObject, TfsProcVariable* routine)
    : ScriptRoutine(routine)
    , SourceObject(sourceObject)
{
}

TfsCustomEvent::~TfsCustomEvent()
{
    // An exception that leaves a destructor ends the program, so a qv::Exception stops here.
    try {
        const TfsObjectTable::Entry* entry = ObjectTable().Find(SourceObject);
        if (entry && entry->Class)
            entry->Class->ReleaseEvent(entry->Object, EventName, this);
    } catch (const qv::Exception&) {
        // The object is gone already; nothing points at this adapter any more.
    }
}

void TfsCustomEvent::CallRoutine(std::vector<qv::Variant>& args)
{
    TfsProcVariable& routine = *ScriptRoutine;
    // An event raised while the routine still runs does not start it again or overwrite its
    // parameters; args then receives the values of the call in progress.
    if (!routine.CallInProgress) {
        // Counts may differ: a routine with two parameters gets only sender and button of a mouse
        // event.
        for (int i = 0; i < routine.ParamCount() && i < static_cast<int>(args.size()); ++i)
            routine.Param(i)->AssignValue(args[static_cast<std::size_t>(i)]);
        routine.ResultWanted = false;
        routine.ReadValue();
    }
    // Positions beyond the routine's parameters come back as Null, not as the argument passed in.
    for (int i = 0; i < static_cast<int>(args.size()); ++i)
        args[static_cast<std::size_t>(i)] = i < routine.ParamCount() ? routine.Param(i)->StoredValue : qv::Variant::Null();
}

void TfsNotifyEvent::DoEvent(int sender)
{
    std::vector<qv::Variant> args{qv::Variant(sender)};
    CallRoutine(args);
}

void TfsMouseEvent::DoEvent(int sender, int button, int shift, int x, int y)
{
    std::vector<qv::Variant> args{qv::Variant(sender), qv::Variant(button), qv::Variant(shift), qv::Variant(x), qv::Variant(y)};
    CallRoutine(args);
}

void TfsMouseMoveEvent::DoEvent(int sender, int shift, int x, int y)
{
    std::vector<qv::Variant> args{qv::Variant(sender), qv::Variant(shift), qv::Variant(x), qv::Variant(y)};
    CallRoutine(args);
}

void TfsKeyEvent::DoEvent(int sender, std::uint16_t& key, int shift)
{
    std::vector<qv::Variant> args{qv::Variant(sender), qv::Variant(static_cast<int>(key)), qv::Variant(shift)};
    CallRoutine(args);
    // The cast keeps the low 16 bits, so 65537 becomes 1.
    key = static_cast<std::uint16_t>(args[1].AsInteger());
}

void TfsKeyPressEvent::DoEvent(int sender, char& key)
{
    std::vector<qv::Variant> args{qv::Variant(sender), qv::Variant(std::string(1, key))};
    CallRoutine(args);
    std::string text = qv::VarToStr(args[1]);
    // An empty string leaves the key as it was; of a longer one only the first character counts,
    // so "ab" gives 'a'.
    if (!text.empty())
        key = text[0];
}

void TfsCloseEvent::DoEvent(int sender, int& action)
{
    std::vector<qv::Variant> args{qv::Variant(sender), qv::Variant(action)};
    CallRoutine(args);
    action = args[1].AsInteger();
}

void TfsCloseQueryEvent::DoEvent(int sender, bool& canClose)
{
    std::vector<qv::Variant> args{qv::Variant(sender), qv::Variant(canClose)};
    CallRoutine(args);
    canClose = args[1].AsBoolean();
}

void TfsCanResizeEvent::DoEvent(int sender, int& newWidth, int& newHeight, bool& resize)
{
    std::vector<qv::Variant> args{qv::Variant(sender), qv::Variant(newWidth), qv::Variant(newHeight), qv::Variant(resize)};
    CallRoutine(args);
    // Index 0 is the sender, which is not read back.
    newWidth = args[1].AsInteger();
    newHeight = args[2].AsInteger();
    resize = args[3].AsBoolean();
}

}
