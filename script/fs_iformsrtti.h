// The forms module: modal results, cursors, border styles, virtual-key codes, alignment and
// control enumerations, the control and form classes over the platform's form controls, their
// events served by the event adapters, and the Application object.
#pragma once

#include "platform/FormControls.h"
#include "script/fs_igraphicsrtti.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv {
class ClassInfo;
}

namespace fs {

class TfsStringList;

// A control or form handed to scripts. Owns its platform control; its events call the script
// routines bound to them through their adapters, looked up at each call, so an adapter that is
// released is never reached.
class TfsControlObject : public TfsHostObject {
public:
    TfsControlObject(const TfsRttiClass* cls, qv::ControlKind kind);
    ~TfsControlObject() override;
    qv::FormControl& Control() { return m_control; }
    const qv::FormControl& Control() const { return m_control; }
    bool SetEvent(const std::string& name, TfsCustomEvent* adapter) override;
    void ReleaseEvent(const std::string& name, TfsCustomEvent* adapter) override;
    void NameChanged() override { m_control.Name = Name; }
    // The form's canvas object (forms only).
    TfsCanvasObject& CanvasObject();
    // The control's font; what a script sets in it goes to the widget.
    TfsFontObject& FontObject();
    // The items of a list or combo box, or the lines of a memo, as a string list of the class
    // library (made on first use, owned by the control unless a script frees it). Its lines
    // reach the widget before any index operation, text access and message processing; a memo
    // whose text the user changed since then gives its lines to the list.
    int ItemsHandle();
    void SyncItems();
    void ItemListDestroyed() { m_items = nullptr; }

private:
    template <class Adapter, class Call>
    void Dispatch(const char* event, Call call);

    qv::FormControl m_control;
    std::map<std::string, TfsCustomEvent*> m_adapters; // upper-case event name -> adapter
    std::unique_ptr<TfsCanvasObject> m_canvas;
    qv::TFont m_font;
    std::unique_ptr<TfsFontObject> m_fontObject;
    TfsStringList* m_items = nullptr;
    std::vector<std::string> m_synced; // the memo lines both sides held at the last sync
};

// A failure raised by a script routine while it handled a control's event inside the message
// loop: kept until the modal loop or message processing that ran the event returns, and then
// raised to the script there. Takes it (empty when none).
std::optional<std::string> TakeEventError();

namespace forms {
class TFunctions : public TfsRTTIModule {
public:
    explicit TFunctions(TfsScript* script);
};
// The reflected class of a bound control class ("TButton"); nullptr for an unknown name.
const qv::ClassInfo* ControlClassInfo(const std::string& className);
}

// Adds the forms module to LibraryModuleClasses once, after the graphics module (registering
// that too). The program calls this at start-up; UnregisterFormsRtti takes both out again.
void RegisterFormsRtti();
void UnregisterFormsRtti();

}
