// The forms module: controls, forms, their events and the Application object.
#include "script/fs_iformsrtti.h"

#include "platform/Messages.h"
#include "platform/Reflection.h"
#include "platform/Rtl.h"
#include "script/fs_iclassesrtti.h"
#include "script/fs_ievents.h"

#include <algorithm>
#include <vector>

namespace fs {

namespace {

// The first failure of an event routine since the last TakeEventError. It waits here until the
// script that runs the message loop can raise it.
std::optional<std::string> g_eventError;
// The item lists handed to scripts and the controls they belong to.
std::map<void*, TfsControlObject*> g_itemLists;

// Called before a modal loop or message processing, so that changes a script made to its lists are
// on screen while the user looks at the controls.
void SyncAllItems()
{
    for (auto& [list, control] : g_itemLists)
        control->SyncItems();
}

void ListenForItemLists()
{
    // The static makes the registration happen once, at the first call. When a list object is
    // destroyed elsewhere, its control is told and the entry goes, so neither SyncAllItems nor the
    // control works with a dangling pointer.
    static const int id = qv::Reflection::AddDestroyListener([](void* object) {
        auto it = g_itemLists.find(object);
        if (it != g_itemLists.end()) {
            it->second->ItemListDestroyed();
            g_itemLists.erase(it);
        }
    });
    (void)id;
}
// Forms in a modal loop started by a script, innermost last.
std::vector<qv::FormControl*> g_modalForms;

// Runs after the message loop has returned, when throwing unwinds through the script's call and
// not through GUI code. The error is taken out of storage first, so it is raised once.
void RaiseEventError()
{
    if (std::optional<std::string> error = TakeEventError())
        throw qv::Exception(*error);
}

} // namespace

namespace {

std::vector<std::string> LinesOf(const qv::TStringList& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i)
        lines.push_back(list[i]);
    return lines;
}

// Splits by the same string list class that holds a memo's lines, so that both sides of the
// comparisons in SyncItems are cut in the same way.
std::vector<std::string> LinesOf(const std::string& text)
{
    qv::TStringList list;
    list.SetText(text);
    return LinesOf(list);
}

} // namespace

std::optional<std::string> TakeEventError()
{
    std::optional<std::string> error = std::move(g_eventError);
    // Moving out of an optional leaves it holding a moved-from value, so it has to be emptied
    // explicitly. Without this the next call would report an error again.
    g_eventError.reset();
    return error;
}

// ---- Control objects -----------------------------------------------------------------------------

TfsControlObject::TfsControlObject(const TfsRttiClass* cls, qv::ControlKind kind)
    : TfsHostObject(cls)
    , m_control(kind)
{
    // The way back from a widget to its script object. ReadMember uses it to turn a parent widget
    // into a handle, so it must hold exactly a TfsControlObject pointer.
    m_control.Data = this;
    qv::ControlEvents& ev = m_control.Events;
    // Builds a closure for events that pass just the sender. It keeps the name as a pointer, which
    // suits the string literals used here. The names are in capitals because SetEvent stores its
    // keys through UpperName.
    auto notify = [this](const char* name) {
        return [this, name] { Dispatch<TfsNotifyEvent>(name, [this](TfsNotifyEvent& a) { a.DoEvent(Handle()); }); };
    };
    ev.Click = notify("ONCLICK");
    ev.DblClick = notify("ONDBLCLICK");
    ev.Change = notify("ONCHANGE");
    ev.DropDown = notify("ONDROPDOWN");
    ev.CloseUp = notify("ONCLOSEUP");
    ev.Enter = notify("ONENTER");
    ev.Exit = notify("ONEXIT");
    ev.Resize = notify("ONRESIZE");
    ev.Show = notify("ONSHOW");
    ev.Hide = notify("ONHIDE");
    ev.Activate = notify("ONACTIVATE");
    ev.Deactivate = notify("ONDEACTIVATE");
    ev.Paint = notify("ONPAINT");
    ev.MouseDown = [this](int button, int shift, int x, int y) {
        Dispatch<TfsMouseEvent>("ONMOUSEDOWN", [&](TfsMouseEvent& a) { a.DoEvent(Handle(), button, shift, x, y); });
    };
    ev.MouseUp = [this](int button, int shift, int x, int y) {
        Dispatch<TfsMouseEvent>("ONMOUSEUP", [&](TfsMouseEvent& a) { a.DoEvent(Handle(), button, shift, x, y); });
    };
    ev.MouseMove = [this](int shift, int x, int y) {
        Dispatch<TfsMouseMoveEvent>("ONMOUSEMOVE", [&](TfsMouseMoveEvent& a) { a.DoEvent(Handle(), shift, x, y); });
    };
    ev.KeyDown = [this](std::uint16_t& key, int shift) {
        Dispatch<TfsKeyEvent>("ONKEYDOWN", [&](TfsKeyEvent& a) { a.DoEvent(Handle(), key, shift); });
    };
    ev.KeyUp = [this](std::uint16_t& key, int shift) {
        Dispatch<TfsKeyEvent>("ONKEYUP", [&](TfsKeyEvent& a) { a.DoEvent(Handle(), key, shift); });
    };
    ev.KeyPress = [this](char& key) { Dispatch<TfsKeyPressEvent>("ONKEYPRESS", [&](TfsKeyPressEvent& a) { a.DoEvent(Handle(), key); }); };
    ev.Close = [this](int& action) {
        Dispatch<TfsCloseEvent>("ONCLOSE", [&](TfsCloseEvent& a) { a.DoEvent(Handle(), action); });
        // The action is read after the dispatch, so a value the script's routine put there counts.
        // A modal form is left alone, because the call that runs its loop still needs the object
        // when the loop ends.
        if (action == qv::caFree && !m_control.Modal()) {
            // The form is hidden now and freed once the event that closed it is handled.
            int handle = Handle();
            // The handle is captured instead of the pointer, because the object may be freed
            // before the posted call runs. The table then finds nothing, and the Destroying test
            // prevents a second delete of an object already on its way out.
            m_control.PostRelease([handle] {
                if (auto* object = static_cast<TfsHostObject*>(ObjectTable().Object(handle)); object && !object->Destroying)
                    delete object;
            });
        }
    };
    // Without a routine for the event, Dispatch does nothing and canClose keeps the value the
    // control passed in. The size event below behaves alike.
    ev.CloseQuery = [this](bool& canClose) {
        Dispatch<TfsCloseQueryEvent>("ONCLOSEQUERY", [&](TfsCloseQueryEvent& a) { a.DoEvent(Handle(), canClose); });
    };
    ev.CanResize = [this](int& w, int& h, bool& resize) {
        Dispatch<TfsCanResizeEvent>("ONCANRESIZE", [&](TfsCanResizeEvent& a) { a.DoEvent(Handle(), w, h, resize); });
    };
}

TfsControlObject::~TfsControlObject()
{
    // Set before the script's OnDestroy routine runs, so that a posted release arriving in the
    // meantime does not delete the object again. The routine is called while the control and its
    // adapters still exist.
    Destroying = true;
    Dispatch<TfsNotifyEvent>("ONDESTROY", [this](TfsNotifyEvent& a) { a.DoEvent(Handle()); });
    // The events stay silent while the control goes, and a modal loop waiting for it forgets it.
    m_control.Events = qv::ControlEvents();
    m_adapters.clear();
    // The entry is nulled instead of removed. ShowModal's cleanup pops one entry per running loop,
    // so removing one here would make it pop the entry of an outer loop.
    std::replace(g_modalForms.begin(), g_modalForms.end(), &m_control, static_cast<qv::FormControl*>(nullptr));
    if (m_items) {
        // The entry goes before the list is deleted, so that the destroy listener finds nothing
        // and does not call back into this half-destroyed control. The cast gives the same address
        // that ItemsHandle used as the key.
        g_itemLists.erase(static_cast<TfsClassesObject*>(m_items));
        delete m_items;
    }
}

// Creates the script's string list at the first request, from the caption for a memo and from the
// items for other kinds. From then on the list is a separate copy, which SyncItems keeps in step
// with the widget.
int TfsControlObject::ItemsHandle()
{
    if (!m_items) {
        ListenForItemLists();
        m_items = new TfsStringList();
        if (m_control.Kind() == qv::ControlKind::Memo)
            m_items->List.SetText(m_control.Caption());
        else
            for (const std::string& item : m_control.Items())
                m_items->List.Add(item);
        // The state both sides agree on, needed by SyncItems to tell which of them changed later.
        m_synced = LinesOf(m_items->List);
        // The map compares raw addresses, so the pointer is converted to the base class here just
        // as it is when the entry is erased.
        g_itemLists[static_cast<TfsClassesObject*>(m_items)] = this;
    }
    SyncItems();
    return HandleOf(static_cast<TfsClassesObject*>(m_items), *ClassesInfo().StringList);
}


void TfsControlObject::SyncItems()
{
    if (!m_items)
        return;
    std::vector<std::string> lines = LinesOf(m_items->List);
    // Outside a memo the script's list is the master: the widget's items are replaced when they
    // differ, and nothing flows back.
    if (m_control.Kind() != qv::ControlKind::Memo) {
        if (lines != m_control.Items())
            m_control.SetItems(lines);
        return;
    }
    // A memo can change from both sides. If the list differs from the last agreed lines, it goes
    // to the caption: with "a" agreed and "a", "b" in the list, the caption becomes "a\nb".
    // Otherwise a changed caption goes to the list. When both changed, the script's list wins.
    if (lines != m_synced) {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i)
            text += (i ? "\n" : "") + lines[i];
        m_control.SetCaption(text);
        m_synced = std::move(lines);
    } else if (std::vector<std::string> shown = LinesOf(m_control.Caption()); shown != m_synced) {
        m_items->List.SetText(m_control.Caption());
        // Read back from the list and not taken from the caption, so that the next comparison with
        // the list finds no difference.
        m_synced = LinesOf(m_items->List);
    }
}

// Finds the adapter by event name and runs the call on it. An event without an adapter, or with
// one of another type, is skipped, and arguments passed by reference then keep the values they
// came with.
template <class Adapter, class Call>
void TfsControlObject::Dispatch(const char* event, Call call)
{
    auto it = m_adapters.find(event);
    if (it == m_adapters.end())
        return;
    auto* adapter = dynamic_cast<Adapter*>(it->second);
    if (!adapter)
        return;
    // A failure of the routine must not unwind through the GUI's event handling: it is kept for
    // the script that waits in a modal loop or message processing, and the modal form it waits
    // for closes, so that the script sees the error.
    try {
        call(*adapter);
    } catch (const std::exception& e) {
        // The first failure is kept, as it is likely the cause of those that follow while the form
        // closes.
        if (!g_eventError)
            g_eventError = e.what();
        // The innermost entry can be null when that form was destroyed during its loop.
        if (!g_modalForms.empty() && g_modalForms.back())
            g_modalForms.back()->SetModalResult(qv::mrCancel);
    }
}

// A null adapter removes the routine, another one replaces what was there. The map does not own
// adapters: the destructor clears it without deleting them. The name is not checked, so one that
// the control does not raise is accepted too.
bool TfsControlObject::SetEvent(const std::string& name, TfsCustomEvent* adapter)
{
    std::string key = UpperName(name);
    if (adapter)
        m_adapters[key] = adapter;
    else
        m_adapters.erase(key);
    return true;
}

void TfsControlObject::ReleaseEvent(const std::string& name, TfsCustomEvent* adapter)
{
    auto it = m_adapters.find(UpperName(name));
    // Compares the adapter as well as the name, because a newer adapter may have been set for the
    // same event and must stay.
    if (it != m_adapters.end() && it->second == adapter)
        m_adapters.erase(it);
}

TfsCanvasObject& TfsControlObject::CanvasObject()
{
    // Made at first use and kept, so a script that asks for the canvas repeatedly gets the same
    // object. It draws on the control's own canvas, which lives as long as the control.
    if (!m_canvas) {
        m_canvas = std::make_unique<TfsCanvasObject>(&graphics::CanvasClass(), &m_control.FormCanvas());
        m_canvas->Embedded = true;
    }
    // What the script draws now appears with the form's next painting.
    m_control.Repaint();
    return *m_canvas;
}

TfsFontObject& TfsControlObject::FontObject()
{
    if (!m_fontObject) {
        // The script edits this copy of the control's font. Changed hands the copy back to the
        // control, so code that alters the font object directly has to call it, as WriteMember
        // does.
        m_font = m_control.Font();
        m_fontObject = std::make_unique<TfsFontObject>(&graphics::FontClass(), &m_font);
        m_fontObject->Embedded = true;
        m_fontObject->Changed = [this] { m_control.SetFont(m_font); };
    }
    return *m_fontObject;
}

namespace forms {

namespace {

// ---- Classes -------------------------------------------------------------------------------------

struct ControlClass {
    const char* Name;
    // An ancestor needs an earlier row or must come from the class library, because the loops over
    // the table link each class to what was made before it.
    const char* Ancestor;
    qv::ControlKind Kind;
};

// The bound control classes in declaration order, with the widget each stands on.
constexpr ControlClass ControlClasses[] = {
    {"TControl", "TComponent", qv::ControlKind::Control},
    {"TWinControl", "TControl", qv::ControlKind::Control},
    {"TCustomControl", "TWinControl", qv::ControlKind::Panel},
    {"TGraphicControl", "TControl", qv::ControlKind::Control},
    {"TGroupBox", "TWinControl", qv::ControlKind::GroupBox},
    {"TLabel", "TControl", qv::ControlKind::Label},
    {"TEdit", "TWinControl", qv::ControlKind::Edit},
    {"TMemo", "TWinControl", qv::ControlKind::Memo},
    {"TCustomComboBox", "TWinControl", qv::ControlKind::ComboBox},
    {"TComboBox", "TCustomComboBox", qv::ControlKind::ComboBox},
    {"TButton", "TWinControl", qv::ControlKind::Button},
    {"TCheckBox", "TWinControl", qv::ControlKind::CheckBox},
    {"TRadioButton", "TWinControl", qv::ControlKind::RadioButton},
    {"TCustomListBox", "TWinControl", qv::ControlKind::ListBox},
    {"TListBox", "TCustomListBox", qv::ControlKind::ListBox},
    {"TScrollingWinControl", "TWinControl", qv::ControlKind::ScrollBox},
    {"TScrollBox", "TScrollingWinControl", qv::ControlKind::ScrollBox},
    {"TCustomForm", "TScrollingWinControl", qv::ControlKind::Form},
    {"TForm", "TCustomForm", qv::ControlKind::Form},
};

// Matches the exact class name. A class without a row gets the plain Control widget.
qv::ControlKind KindOf(const TfsRttiClass* cls)
{
    for (const ControlClass& c : ControlClasses)
        if (cls->ClassName() == c.Name)
            return c.Kind;
    return qv::ControlKind::Control;
}

TfsHostObject* MakeControl(const TfsRttiClass* cls) { return new TfsControlObject(cls, KindOf(cls)); }
TfsHostObject* MakePlain(const TfsRttiClass* cls) { return new TfsHostObject(cls); }

// The host classes, made once; index i belongs to ControlClasses[i].
std::vector<std::unique_ptr<TfsRttiClass>>& HostClasses()
{
    // The classes are held through unique_ptr, so the parent pointers taken from this vector stay
    // valid while it grows. A parent is sought among the rows already made. TControl's ancestor
    // TComponent is not there, so TControl starts without a parent and TFunctions links it later.
    static std::vector<std::unique_ptr<TfsRttiClass>> classes = [] {
        std::vector<std::unique_ptr<TfsRttiClass>> made;
        for (const ControlClass& c : ControlClasses) {
            const TfsHostClass* parent = nullptr;
            for (const auto& m : made)
                if (m->ClassName() == c.Ancestor)
                    parent = m.get();
            made.push_back(std::make_unique<TfsRttiClass>(c.Name, parent, &MakeControl));
        }
        return made;
    }();
    return classes;
}

// Returns the one shared instance, which is why the handlers below can tell classes apart by
// address. A misspelled name throws instead of giving a null reference.
const TfsRttiClass& HostClass(const char* name)
{
    for (const auto& c : HostClasses())
        if (c->ClassName() == name)
            return *c;
    throw qv::Exception(std::string("Unknown control class ") + name);
}

const TfsRttiClass& ControlScrollBarClass()
{
    // Made with no parent and no factory function. TFunctions links the parent once the class
    // library's roots are known.
    static const TfsRttiClass c("TControlScrollBar", nullptr);
    return c;
}
const TfsRttiClass& DataModuleClass()
{
    static const TfsRttiClass c("TDataModule", nullptr, &MakePlain);
    return c;
}
const TfsRttiClass& ApplicationClass()
{
    static const TfsRttiClass c("TApplication", nullptr);
    return c;
}

// The program's application object.
TfsHostObject& ApplicationObject()
{
    // One object shared by the scripts of the program. It is created at first use and kept through
    // a plain pointer, so it is not destroyed at exit.
    static TfsHostObject* app = [] {
        auto* a = new TfsHostObject(&ApplicationClass());
        a->Embedded = true;
        a->Name = "Application";
        return a;
    }();
    return *app;
}

qv::FormControl& ControlOf(void* object, const TfsHostClass* cls, const std::string& member)
{
    return Checked<TfsControlObject>(object, cls, member).Control();
}

// A list or combo box with its items brought up to date.
qv::FormControl& ListOf(void* object, const TfsHostClass* cls, const std::string& member)
{
    auto& self = Checked<TfsControlObject>(object, cls, member);
    // Brings the script's list changes to the widget before it is used. After a script adds a
    // third item, ItemIndex := 2 therefore refers to an entry the widget has.
    self.SyncItems();
    return self.Control();
}

// ---- Published properties through reflection -------------------------------------------------

qv::FormControl& Ctl(void* object) { return static_cast<TfsControlObject*>(static_cast<TfsHostObject*>(object))->Control(); }
const qv::FormControl& Ctl(const void* object)
{
    // The pointer must hold the address of a TfsHostObject, so it is cast to that first and then
    // down to the control. There is no check here: DeclareReflected passes an object that went
    // through CheckedObject.
    return static_cast<const TfsControlObject*>(static_cast<const TfsHostObject*>(object))->Control();
}

// Turns a getter and setter pair into a property that works on the widget behind a script object.
// The member pointers are captured by value, so the property does not depend on the caller's
// arguments.
qv::PropertyInfo IntProperty(const char* name, const char* type, int (qv::FormControl::*get)() const, void (qv::FormControl::*set)(int))
{
    qv::PropertyInfo p;
    p.Name = name;
    p.Kind = qv::PropKind::Integer;
    p.TypeName = type;
    p.Get = [get](const void* o) { return qv::Variant((Ctl(o).*get)()); };
    p.Set = [set](void* o, const qv::Variant& v) { (Ctl(o).*set)(v.AsInteger()); };
    return p;
}

qv::PropertyInfo BoolProperty(const char* name, bool (qv::FormControl::*get)() const, void (qv::FormControl::*set)(bool))
{
    qv::PropertyInfo p;
    p.Name = name;
    p.Kind = qv::PropKind::Boolean;
    p.TypeName = "Boolean";
    p.Get = [get](const void* o) { return qv::Variant((Ctl(o).*get)()); };
    p.Set = [set](void* o, const qv::Variant& v) { (Ctl(o).*set)(v.AsBoolean()); };
    return p;
}

qv::PropertyInfo TextProperty(const char* name)
{
    // A memo's lines held by a script reach the text first, and the new text reaches them.
    auto sync = [](const void* o) { const_cast<TfsControlObject*>(static_cast<const TfsControlObject*>(static_cast<const TfsHostObject*>(o)))->SyncItems(); };
    qv::PropertyInfo p;
    p.Name = name;
    p.Kind = qv::PropKind::String;
    p.TypeName = "String";
    p.Get = [sync](const void* o) {
        sync(o);
        return qv::Variant(Ctl(o).Caption());
    };
    p.Set = [sync](void* o, const qv::Variant& v) {
        // The first sync settles pending list changes. Without it, the second one would still see
        // a changed list and write its old lines over the new text. With it, only the caption
        // differs afterwards, so a memo's list takes over the new text.
        sync(o);
        Ctl(o).SetCaption(qv::VarToStr(v));
        sync(o);
    };
    return p;
}

int ColorOf(const qv::FormControl& c) { return c.Color(); }

// The reflected classes of the controls, registered once. Their root hangs below the class
// library's TComponent when that is registered.
const std::vector<const qv::ClassInfo*>& ReflectedClasses()
{
    static std::vector<const qv::ClassInfo*> classes = [] {
        ClassesInfo(); // the class library's classes, TComponent among them, come first
        std::vector<const qv::ClassInfo*> made;
        for (const ControlClass& c : ControlClasses) {
            // The registry supplies parents from the class library, such as TComponent. The loop
            // below prefers a class made in this pass.
            const qv::ClassInfo* parent = qv::Reflection::FindClass(c.Ancestor);
            for (const qv::ClassInfo* m : made)
                if (m->Name() == c.Ancestor)
                    parent = m;
            // A class that is already registered is reused and gets the properties added. The
            // lookup returns a const pointer, hence the cast.
            qv::ClassInfo* info = const_cast<qv::ClassInfo*>(qv::Reflection::FindClass(c.Name));
            if (!info)
                info = &qv::Reflection::RegisterClass(c.Name, parent);
            std::string name = c.Name;
            using F = qv::FormControl;
            // A property is added to the class that introduces it and not repeated for its
            // descendants. TFunctions declares just a class's own properties, and the descendants
            // get them through the script's class hierarchy.
            if (name == "TControl") {
                info->AddProperty(IntProperty("Left", "Integer", &F::Left, &F::SetLeft));
                info->AddProperty(IntProperty("Top", "Integer", &F::Top, &F::SetTop));
                info->AddProperty(IntProperty("Width", "Integer", &F::Width, &F::SetWidth));
                info->AddProperty(IntProperty("Height", "Integer", &F::Height, &F::SetHeight));
                info->AddProperty(BoolProperty("Visible", &F::Visible, &F::SetVisible));
                info->AddProperty(BoolProperty("Enabled", &F::Enabled, &F::SetEnabled));
                qv::PropertyInfo color;
                color.Name = "Color";
                color.Kind = qv::PropKind::Integer;
                color.TypeName = "TColor";
                color.Get = [](const void* o) { return qv::Variant(ColorOf(Ctl(o))); };
                color.Set = [](void* o, const qv::Variant& v) { Ctl(o).SetColor(v.AsInteger()); };
                info->AddProperty(color);
                qv::PropertyInfo hint;
                hint.Name = "Hint";
                hint.Kind = qv::PropKind::String;
                hint.TypeName = "String";
                hint.Get = [](const void* o) { return qv::Variant(Ctl(o).Hint()); };
                hint.Set = [](void* o, const qv::Variant& v) { Ctl(o).SetHint(qv::VarToStr(v)); };
                info->AddProperty(hint);
            } else if (name == "TLabel" || name == "TGroupBox" || name == "TCustomForm") {
                info->AddProperty(TextProperty("Caption"));
            } else if (name == "TButton") {
                info->AddProperty(TextProperty("Caption"));
                // Built by hand because the value is a plain data member of the widget, without
                // the getter and setter that IntProperty takes.
                qv::PropertyInfo modal;
                modal.Name = "ModalResult";
                modal.Kind = qv::PropKind::Integer;
                modal.TypeName = "Integer";
                modal.Get = [](const void* o) { return qv::Variant(Ctl(o).ButtonModalResult); };
                modal.Set = [](void* o, const qv::Variant& v) { Ctl(o).ButtonModalResult = v.AsInteger(); };
                info->AddProperty(modal);
            } else if (name == "TCheckBox" || name == "TRadioButton") {
                info->AddProperty(TextProperty("Caption"));
                info->AddProperty(BoolProperty("Checked", &F::Checked, &F::SetChecked));
            } else if (name == "TEdit" || name == "TMemo" || name == "TCustomComboBox") {
                // TComboBox receives Text from TCustomComboBox. For a memo this is the same text
                // that its Lines show, which is why TextProperty synchronizes around each access.
                info->AddProperty(TextProperty("Text"));
            } else if (name == "TCustomListBox") {
                info->AddProperty(BoolProperty("MultiSelect", &F::MultiSelect, &F::SetMultiSelect));
            }
            made.push_back(info);
        }
        return made;
    }();
    return classes;
}

// ---- Handlers ----------------------------------------------------------------------------------

qv::Variant InvokeMember(void* object, const TfsHostClass* cls, const std::string& name, TfsMethodHelper& m)
{
    // One handler serves the methods of the classes in this module. It picks the branch by the
    // class that declares the member and by the name in capitals. Procedures, and names without a
    // branch, return 0.
    qv::Variant result(0);
    // Create and Free work alike for controls and data modules, so they come before the branches
    // that need a widget. A data module has none and must not reach ControlOf.
    if (cls == &HostClass("TControl") || cls == &DataModuleClass()) {
        if (name == "CREATE") {
            TfsHostObject& self = CheckedObject(object, cls, name);
            self.SetOwner(CheckedArgument<TfsHostObject>(m.ParamValue(0), nullptr, name));
            // The constructor's result is the handle, which is how a script refers to the object
            // from then on.
            return qv::Variant(self.Handle());
        }
        if (name == "FREE") {
            FreeHostObject(CheckedObject(object, cls, name));
            // Returns at once, because the object may be gone and the code below would look it up
            // again.
            return result;
        }
    }
    if (cls == &ApplicationClass() && name == "FREE")
        FreeHostObject(CheckedObject(object, cls, name)); // refused: the program owns it
    if (cls == &HostClass("TControl")) {
        qv::FormControl& c = ControlOf(object, cls, name);
        if (name == "HIDE")
            c.SetVisible(false);
        else if (name == "SHOW")
            c.SetVisible(true);
        else if (name == "SETBOUNDS")
            c.SetBounds(m.ParamValue(0).AsInteger(), m.ParamValue(1).AsInteger(), m.ParamValue(2).AsInteger(), m.ParamValue(3).AsInteger());
    } else if (cls == &HostClass("TWinControl")) {
        if (name == "SETFOCUS")
            ControlOf(object, cls, name).SetFocus();
    } else if (cls == &HostClass("TCustomListBox")) {
        qv::FormControl& c = ListOf(object, cls, name);
        // An indexed property arrives as two method names. Reading passes the index. Writing
        // passes the index first and the new value second.
        if (name == "SELECTED.GET")
            result = qv::Variant(c.Selected(m.ParamValue(0).AsInteger()));
        else if (name == "SELECTED.SET")
            c.SetSelected(m.ParamValue(0).AsInteger(), m.ParamValue(1).AsBoolean());
    } else if (cls == &HostClass("TCustomForm")) {
        auto& self = Checked<TfsControlObject>(object, cls, name);
        qv::FormControl& c = self.Control();
        if (name == "CLOSE") {
            c.Close();
        } else if (name == "HIDE") {
            c.SetVisible(false);
        } else if (name == "SHOW") {
            c.SetVisible(true);
        } else if (name == "SHOWMODAL") {
            // The script stands still in ShowModal, so its list changes have to reach the widgets
            // before the loop starts.
            SyncAllItems();
            // Lets a failing event routine find the form to close. Nested loops stack up, and
            // Dispatch acts on the last entry.
            g_modalForms.push_back(&c);
            // The destructor removes the entry when the block is left, also when ShowModal or
            // RaiseEventError throws. Otherwise a later failure would try to close a form whose
            // loop has ended.
            struct Pop {
                ~Pop() { g_modalForms.pop_back(); }
            } pop;
            result = qv::Variant(c.ShowModal());
            // The modal loop handled the messages; the program's own time starts again.
            RestartYieldClock();
            // An event routine that failed during the loop has had its error stored and the form
            // cancelled. The error is raised here, in place of returning that result to the
            // script.
            RaiseEventError();
        }
    } else if (cls == &ApplicationClass()) {
        // Done for its check alone: the calls below concern the whole program and do not use the
        // object.
        CheckedObject(object, cls, name);
        if (name == "MINIMIZE") {
            qv::ApplicationMinimize();
        } else if (name == "RESTORE") {
            qv::ApplicationRestore();
        } else if (name == "PROCESSMESSAGES") {
            // The same steps as around a modal loop: lists first, then the messages, then the
            // clock and a stored event error.
            SyncAllItems();
            qv::ProcessMessages();
            RestartYieldClock();
            RaiseEventError();
        }
    }
    return result;
}

qv::Variant ReadMember(void* object, const TfsHostClass* cls, const std::string& name)
{
    if (cls == &HostClass("TControl") && name == "FONT")
        return qv::Variant(Checked<TfsControlObject>(object, cls, name).FontObject().Handle());
    if (cls == &HostClass("TControl") && name == "PARENT") {
        // The result is a handle, with 0 for a control that has no parent. The widget's Data leads
        // back to the script object.
        qv::FormControl* parent = ControlOf(object, cls, name).Parent();
        return qv::Variant(parent ? static_cast<TfsControlObject*>(parent->Data)->Handle() : 0);
    }
    // Answered before the general branches, as ItemsHandle synchronizes the list itself. The first
    // read creates the list.
    if ((cls == &HostClass("TCustomComboBox") || cls == &HostClass("TCustomListBox")) && name == "ITEMS")
        return qv::Variant(Checked<TfsControlObject>(object, cls, name).ItemsHandle());
    if (cls == &HostClass("TMemo") && name == "LINES")
        return qv::Variant(Checked<TfsControlObject>(object, cls, name).ItemsHandle());
    if (cls == &HostClass("TCustomComboBox")) {
        qv::FormControl& c = ListOf(object, cls, name);
        if (name == "DROPPEDDOWN")
            return qv::Variant(c.DroppedDown());
        if (name == "ITEMINDEX")
            return qv::Variant(c.ItemIndex());
    } else if (cls == &HostClass("TCustomListBox")) {
        qv::FormControl& c = ListOf(object, cls, name);
        if (name == "ITEMINDEX")
            return qv::Variant(c.ItemIndex());
        if (name == "SELCOUNT")
            return qv::Variant(c.SelCount());
    } else if (cls == &HostClass("TCustomForm")) {
        auto& self = Checked<TfsControlObject>(object, cls, name);
        // Reading Canvas also requests a repaint, since CanvasObject expects the script to draw
        // next.
        if (name == "CANVAS")
            return qv::Variant(self.CanvasObject().Handle());
        if (name == "MODALRESULT")
            return qv::Variant(self.Control().ModalResult());
    } else if (cls == &ApplicationClass()) {
        CheckedObject(object, cls, name);
        if (name == "EXENAME")
            return qv::Variant(qv::ApplicationExeName());
    }
    // The value of a name that no branch knows. A property newly declared with ReadMember
    // therefore needs a branch here, or it reads as 0.
    return qv::Variant(0);
}

void WriteMember(void* object, const TfsHostClass* cls, const std::string& name, const qv::Variant& value)
{
    if (cls == &HostClass("TControl") && name == "FONT") {
        // Assigning a font copies its settings.
        TfsFontObject& font = Checked<TfsControlObject>(object, cls, name).FontObject();
        // When the value holds no font object, nothing is changed. Otherwise the settings are
        // copied into the control's own font copy, and Changed passes them to the widget.
        if (auto* source = CheckedArgument<TfsFontObject>(value, &graphics::FontClass(), name)) {
            font.Font() = source->Font();
            font.Changed();
        }
        return;
    }
    if (cls == &HostClass("TControl") && name == "PARENT") {
        qv::FormControl& c = ControlOf(object, cls, name);
        // Only a TWinControl is accepted as a parent. A value without an object removes the
        // control from its parent.
        auto* parent = CheckedArgument<TfsControlObject>(value, &HostClass("TWinControl"), name);
        c.SetParent(parent ? &parent->Control() : nullptr);
    } else if (((cls == &HostClass("TCustomComboBox") || cls == &HostClass("TCustomListBox")) && name == "ITEMS")
        || (cls == &HostClass("TMemo") && name == "LINES")) {
        // Assigning a string list copies its lines.
        auto& self = Checked<TfsControlObject>(object, cls, name);
        qv::ObjectRef source = NeedObjectArg(value, ClassesInfo().Strings);
        auto* lines = dynamic_cast<TfsStrings*>(static_cast<TfsClassesObject*>(source.Object));
        // Going through the handle makes sure that the control's list exists and is up to date
        // before its lines are replaced.
        auto* items = dynamic_cast<TfsStrings*>(static_cast<TfsClassesObject*>(ObjectTable().Object(self.ItemsHandle())));
        if (lines && items) {
            items->List = lines->List;
            // Shows the new lines at once. Without it they would wait for the next access or
            // message loop.
            self.SyncItems();
        }
    } else if (cls == &HostClass("TCustomComboBox")) {
        // The synchronization in ListOf matters for writing too: an index set right after items
        // were added has to find them in the widget.
        qv::FormControl& c = ListOf(object, cls, name);
        if (name == "DROPPEDDOWN")
            c.SetDroppedDown(value.AsBoolean());
        else if (name == "ITEMINDEX")
            c.SetItemIndex(value.AsInteger());
    } else if (cls == &HostClass("TCustomListBox")) {
        if (name == "ITEMINDEX")
            ListOf(object, cls, name).SetItemIndex(value.AsInteger());
    } else if (cls == &HostClass("TCustomForm")) {
        if (name == "MODALRESULT")
            ControlOf(object, cls, name).SetModalResult(value.AsInteger());
    }
}

// A published property of a reflected class, declared into the script's class: read and
// written through reflection on the checked object.
void DeclareReflected(TfsClassVariable& c, const qv::ClassInfo& info, const qv::PropertyInfo& p)
{
    std::string name = p.Name;
    const qv::ClassInfo* ci = &info;
    // The captured name, in the spelling of the reflected class, goes to reflection. The member
    // name passed in serves the object check.
    TfsHostGetEvent get = [ci, name](void* o, const TfsHostClass* cls, const std::string& member) {
        return ci->GetProperty(&CheckedObject(o, cls, member), name);
    };
    // Stays empty for a read-only property, so that it is declared without a way to write it.
    TfsHostSetEvent set;
    if (!p.IsReadOnly())
        set = [ci, name](void* o, const TfsHostClass* cls, const std::string& member, const qv::Variant& v) {
            ci->SetProperty(&CheckedObject(o, cls, member), name, v);
        };
    c.DeclareProperty(name, p.TypeName, std::move(get), std::move(set));
}

} // namespace

const qv::ClassInfo* ControlClassInfo(const std::string& className)
{
    // The first call registers the reflected classes. The result is null for names outside the
    // control table, such as TDataModule and TApplication, which therefore get no reflected
    // properties.
    for (const qv::ClassInfo* info : ReflectedClasses())
        if (info->Name() == className)
            return info;
    return nullptr;
}

TFunctions::TFunctions(TfsScript* script)
    : TfsRTTIModule(script)
{
    TfsScript& s = *script;
    // Must come first: the lookups of TComponent and TPersistent below use their results without a
    // null test.
    LinkClassLibraryRoots(s);
    const TfsHostClass* component = s.FindClass("TComponent")->HostClass;
    const TfsHostClass* persistent = s.FindClass("TPersistent")->HostClass;
    // Completes the class chain that HostClasses left open at TControl, so that inheritance tests
    // on a control can reach TComponent. The other three classes were made without a parent in the
    // same way.
    HostClass("TControl").LinkParent(component);
    DataModuleClass().LinkParent(component);
    ApplicationClass().LinkParent(component);
    ControlScrollBarClass().LinkParent(persistent);

    auto constants = [&s](std::initializer_list<std::pair<const char*, int>> list) {
        for (auto [name, value] : list)
            s.DeclareConstant(name, "Integer", qv::Variant(value));
    };
    constants({{"mrNone", 0}, {"mrOk", 1}, {"mrCancel", 2}, {"mrAbort", 3}, {"mrRetry", 4}, {"mrIgnore", 5}, {"mrYes", 6},
        {"mrNo", 7}, {"mrAll", 8}, {"mrNoToAll", 9}, {"mrYesToAll", 10}});
    // crSize and crSizeAll are two names for one value, -22.
    constants({{"crDefault", 0}, {"crNone", -1}, {"crArrow", -2}, {"crCross", -3}, {"crIBeam", -4}, {"crSize", -22},
        {"crSizeNESW", -6}, {"crSizeNS", -7}, {"crSizeNWSE", -8}, {"crSizeWE", -9}, {"crUpArrow", -10}, {"crHourGlass", -11},
        {"crDrag", -12}, {"crNoDrop", -13}, {"crHSplit", -14}, {"crVSplit", -15}, {"crMultiDrag", -16}, {"crSQLWait", -17},
        {"crNo", -18}, {"crAppStart", -19}, {"crHelp", -20}, {"crHandPoint", -21}, {"crSizeAll", -22}});
    constants({{"bsNone", 0}, {"bsSingle", 1}, {"bsSizeable", 2}, {"bsDialog", 3}, {"bsToolWindow", 4}, {"bsSizeToolWin", 5}});
    constants({{"VK_RBUTTON", 2}, {"VK_CANCEL", 3}, {"VK_MBUTTON", 4}, {"VK_BACK", 8}, {"VK_TAB", 9}, {"VK_RETURN", 13},
        {"VK_SHIFT", 16}, {"VK_CONTROL", 17}, {"VK_MENU", 18}, {"VK_PAUSE", 19}, {"VK_CAPITAL", 20}, {"VK_ESCAPE", 27},
        {"VK_SPACE", 32}, {"VK_PRIOR", 33}, {"VK_NEXT", 34}, {"VK_END", 35}, {"VK_HOME", 36}, {"VK_LEFT", 37}, {"VK_UP", 38},
        {"VK_RIGHT", 39}, {"VK_DOWN", 40}, {"VK_INSERT", 45}, {"VK_DELETE", 46}, {"VK_HELP", 47}, {"VK_LWIN", 91},
        {"VK_RWIN", 92}, {"VK_APPS", 93}});
    // The numeric keypad codes are consecutive: VK_NUMPAD0 is 96 and VK_NUMPAD9 is 105.
    for (int i = 0; i <= 9; ++i)
        s.DeclareConstant("VK_NUMPAD" + std::to_string(i), "Integer", qv::Variant(96 + i));
    constants({{"VK_MULTIPLY", 106}, {"VK_ADD", 107}, {"VK_SEPARATOR", 108}, {"VK_SUBTRACT", 109}, {"VK_DECIMAL", 110},
        {"VK_DIVIDE", 111}, {"VK_F1", 112}});
    // Continues the function keys from VK_F1 at 112: VK_F3 is 114 and VK_F12 is 123.
    for (int f = 3; f <= 12; ++f)
        s.DeclareConstant("VK_F" + std::to_string(f), "Integer", qv::Variant(111 + f));
    constants({{"VK_NUMLOCK", 144}, {"VK_SCROLL", 145}});
    // These types are plain integers to the script, so their values are declared as integer
    // constants and not as members of an enumeration.
    for (const char* type : {"TFormBorderStyle", "TBorderStyle", "TAlignment", "TLeftRight"})
        s.DeclareType(type, fvtInt);
    constants({{"taLeftJustify", 0}, {"taRightJustify", 1}, {"taCenter", 2}});
    s.DeclareFlagEnum("TShiftState", "ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble");
    s.DeclareFlagEnum("TAnchors", "akLeft, akTop, akRight, akBottom");
    s.DeclareFlagEnum("TBorderIcons", "biSystemMenu, biMinimize, biMaximize, biHelp");
    s.DeclareEnum("TAlign", "alNone, alTop, alBottom, alLeft, alRight, alClient");
    s.DeclareEnum("TMouseButton", "mbLeft, mbRight, mbMiddle");
    s.DeclareEnum("TBevelCut", "bvNone, bvLowered, bvRaised, bvSpace");
    s.DeclareEnum("TTextLayout", "tlTop, tlCenter, tlBottom");
    s.DeclareEnum("TEditCharCase", "ecNormal, ecUpperCase, ecLowerCase");
    s.DeclareEnum("TScrollStyle", "ssNone, ssHorizontal, ssVertical, ssBoth");
    s.DeclareEnum("TComboBoxStyle", "csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable");
    s.DeclareEnum("TCheckBoxState", "cbUnchecked, cbChecked, cbGrayed");
    s.DeclareEnum("TListBoxStyle", "lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable");
    s.DeclareEnum("TWindowState", "wsNormal, wsMinimized, wsMaximized");
    s.DeclareEnum("TFormStyle", "fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop");
    s.DeclareEnum("TPosition", "poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter");
    // The Close event compares the script's action with qv::caFree, so the values here have to
    // agree with the platform's.
    s.DeclareEnum("TCloseAction", "caNone, caHide, caFree, caMinimize");

    auto declare = [&s](const TfsRttiClass& cls, const char* ancestor) {
        // A null result means that the name is already taken in the script. It is reported as an
        // error, because the declarations that follow need the class.
        TfsClassVariable* c = s.DeclareClass(&cls, cls.ClassName(), ancestor);
        if (!c)
            throw qv::Exception("Identifier redeclared: '" + cls.ClassName() + "'");
        // The published properties come from reflection, so one added in ReflectedClasses appears
        // in scripts without a declaration here. The members declared by hand below are those that
        // need a handler of this module.
        if (const qv::ClassInfo* info = ControlClassInfo(cls.ClassName()))
            for (const qv::PropertyInfo& p : info->OwnProperties())
                if (p.Published)
                    DeclareReflected(*c, *info, p);
        return c;
    };
    auto events = [](TfsClassVariable* c, std::initializer_list<const char*> names, auto maker) {
        for (const char* name : names)
            c->DeclareEvent(name, maker);
    };
    ReflectedClasses();
    // Follows the table's order, so an ancestor is declared before the classes that name it.
    for (const ControlClass& cc : ControlClasses) {
        std::string name = cc.Name;
        if (name == "TScrollingWinControl")
            declare(ControlScrollBarClass(), "TPersistent");
        TfsClassVariable* c = declare(HostClass(cc.Name), cc.Ancestor);
        // Members common to the controls are declared once, on TControl. The handlers match them
        // by that class, so moving a declaration to another class means moving its branch in the
        // handlers too.
        if (name == "TControl") {
            c->DeclareConstructor("constructor Create(AOwner: TComponent)", &InvokeMember);
            c->DeclareMethod("procedure Free", &InvokeMember);
            DeclareComponentMembers(*c);
            c->DeclareProperty("Parent", "TWinControl", &ReadMember, &WriteMember);
            c->DeclareProperty("Font", "TFont", &ReadMember, &WriteMember);
            c->DeclareMethod("procedure Hide", &InvokeMember);
            c->DeclareMethod("procedure Show", &InvokeMember);
            c->DeclareMethod("procedure SetBounds(ALeft, ATop, AWidth, AHeight: Integer)", &InvokeMember);
            c->DeclareEvent("OnCanResize", &MakeEventAdapter<TfsCanResizeEvent>);
            events(c, {"OnClick", "OnDblClick"}, &MakeEventAdapter<TfsNotifyEvent>);
            c->DeclareEvent("OnMouseDown", &MakeEventAdapter<TfsMouseEvent>);
            c->DeclareEvent("OnMouseMove", &MakeEventAdapter<TfsMouseMoveEvent>);
            c->DeclareEvent("OnMouseUp", &MakeEventAdapter<TfsMouseEvent>);
            c->DeclareEvent("OnResize", &MakeEventAdapter<TfsNotifyEvent>);
        } else if (name == "TWinControl") {
            c->DeclareMethod("procedure SetFocus", &InvokeMember);
            events(c, {"OnEnter", "OnExit"}, &MakeEventAdapter<TfsNotifyEvent>);
            c->DeclareEvent("OnKeyDown", &MakeEventAdapter<TfsKeyEvent>);
            c->DeclareEvent("OnKeyPress", &MakeEventAdapter<TfsKeyPressEvent>);
            c->DeclareEvent("OnKeyUp", &MakeEventAdapter<TfsKeyEvent>);
        } else if (name == "TCustomComboBox") {
            // A property declared with these handlers needs a matching branch in both of them.
            // Without one, reading gives 0 and writing has no effect.
            c->DeclareProperty("DroppedDown", "Boolean", &ReadMember, &WriteMember);
            c->DeclareProperty("ItemIndex", "Integer", &ReadMember, &WriteMember);
            c->DeclareProperty("Items", "TStrings", &ReadMember, &WriteMember);
            events(c, {"OnChange", "OnDropDown", "OnCloseUp"}, &MakeEventAdapter<TfsNotifyEvent>);
        } else if (name == "TEdit" || name == "TMemo") {
            // The text controls' main event.
            c->DeclareEvent("OnChange", &MakeEventAdapter<TfsNotifyEvent>);
            if (name == "TMemo")
                c->DeclareProperty("Lines", "TStrings", &ReadMember, &WriteMember);
        } else if (name == "TCustomListBox") {
            c->DeclareProperty("ItemIndex", "Integer", &ReadMember, &WriteMember);
            c->DeclareProperty("Items", "TStrings", &ReadMember, &WriteMember);
            // The null setter makes SelCount read-only. It follows from the selection, which a
            // script changes through Selected.
            c->DeclareProperty("SelCount", "Integer", &ReadMember, nullptr);
            // InvokeMember receives the accesses as SELECTED.GET and SELECTED.SET, with the index
            // as the first parameter.
            c->DeclareIndexProperty("Selected", "Integer", false, &InvokeMember, "Boolean");
        } else if (name == "TCustomForm") {
            c->DeclareMethod("procedure Close", &InvokeMember);
            c->DeclareMethod("procedure Hide", &InvokeMember);
            c->DeclareMethod("procedure Show", &InvokeMember);
            c->DeclareMethod("function ShowModal: Integer", &InvokeMember);
            c->DeclareEvent("OnActivate", &MakeEventAdapter<TfsNotifyEvent>);
            c->DeclareEvent("OnClose", &MakeEventAdapter<TfsCloseEvent>);
            c->DeclareEvent("OnCloseQuery", &MakeEventAdapter<TfsCloseQueryEvent>);
            // OnDestroy is raised by the destructor of TfsControlObject, not by the widget.
            // OnDeactivate, OnHide, OnPaint and OnShow come from the widget's events.
            events(c, {"OnCreate", "OnDestroy", "OnDeactivate", "OnHide", "OnPaint", "OnShow"}, &MakeEventAdapter<TfsNotifyEvent>);
            c->DeclareProperty("Canvas", "TCanvas", &ReadMember, nullptr);
            c->DeclareProperty("ModalResult", "Integer", &ReadMember, &WriteMember);
        }
    }
    TfsClassVariable* c = declare(DataModuleClass(), "TComponent");
    c->DeclareConstructor("constructor Create(AOwner: TComponent)", &InvokeMember);
    c->DeclareMethod("procedure Free", &InvokeMember);
    DeclareComponentMembers(*c);
    // No constructor is declared, since scripts use the shared object registered below. Free is
    // declared, but InvokeMember passes it on to be refused.
    c = declare(ApplicationClass(), "TComponent");
    c->DeclareMethod("procedure Free", &InvokeMember);
    DeclareComponentMembers(*c);
    c->DeclareMethod("procedure Minimize", &InvokeMember);
    c->DeclareMethod("procedure ProcessMessages", &InvokeMember);
    c->DeclareMethod("procedure Restore", &InvokeMember);
    c->DeclareProperty("ExeName", "String", &ReadMember, nullptr);
    s.DeclareObject("Application", &ApplicationObject(), &ApplicationClass());
}

} // namespace forms

void RegisterFormsRtti()
{
    // Graphics come first, because the controls' Font and Canvas properties use the types TFont
    // and TCanvas.
    RegisterGraphicsRtti();
    auto& classes = LibraryModuleClasses();
    TfsRTTIModuleClass make = &CreateModule<forms::TFunctions>;
    // The search keeps a repeated call from adding the module twice, which would declare its
    // classes again in the same script.
    if (std::find(classes.begin(), classes.end(), make) == classes.end())
        classes.push_back(make);
}

void UnregisterFormsRtti()
{
    // Takes the modules out in the reverse order of registration, so that the forms module goes
    // before the graphics it uses. Calling this without a registration removes nothing from the
    // list.
    std::erase(LibraryModuleClasses(), &CreateModule<forms::TFunctions>);
    UnregisterGraphicsRtti();
}

}
