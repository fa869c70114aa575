// The graphics module: colour names, font, pen and brush enumerations, and the classes scripts
// draw with (fonts, pens, brushes, canvases, graphics, pictures, metafiles, bitmaps). Also the
// small object model the graphics and forms bindings share: host objects that know their class
// and are reached from scripts only through checked handles.
#pragma once

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "script/fs_iinterpreter.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fs {

class TfsRttiClass;

// Base of every object the graphics and forms bindings hand to scripts. Registered in the
// engine's object table under its class; the destructor takes it out, so a handle kept by a
// script turns into "Invalid object reference" instead of a stray pointer. Owns the components
// given to it as owner.
class TfsHostObject {
public:
    explicit TfsHostObject(const TfsRttiClass* cls);
    virtual ~TfsHostObject();
    TfsHostObject(const TfsHostObject&) = delete;
    TfsHostObject& operator=(const TfsHostObject&) = delete;

    const TfsRttiClass* Class() const { return m_class; }
    // The handle under which scripts see the object (never 0).
    int Handle();
    // Binds or clears (nullptr) the event `name`; false when the object has no such event.
    virtual bool SetEvent(const std::string& /*name*/, TfsCustomEvent* /*adapter*/) { return false; }
    // Clears the event `name` when it still points at `adapter`.
    virtual void ReleaseEvent(const std::string& /*name*/, TfsCustomEvent* /*adapter*/) { }

    // Component ownership: the owner frees what it owns when it goes; an owned object that is
    // freed first leaves its owner's list.
    void SetOwner(TfsHostObject* owner);
    TfsHostObject* Owner() const { return m_owner; }
    // The owned object named `name` (ignoring case); nullptr when there is none.
    TfsHostObject* FindOwned(std::string_view name) const;
    std::string Name;
    int Tag = 0;
    // Called after a script renamed the object.
    virtual void NameChanged() { }
    // Set for objects that live inside another (a canvas's font, a bitmap's canvas, the
    // application): a script may use them but not free them.
    bool Embedded = false;
    // Set while the object is being destroyed: a Free from a handler of its destruction is
    // ignored.
    bool Destroying = false;

private:
    const TfsRttiClass* m_class;
    TfsHostObject* m_owner = nullptr;
    std::vector<TfsHostObject*> m_owned;
};

// A host class of the graphics and forms bindings: a name, an ancestor and a factory that makes
// a ready instance (the constructor member then only finishes it). A root class's ancestor is a
// class of the class library module; it is linked when a module finds that class declared.
class TfsRttiClass : public TfsHostClass {
public:
    using Factory = TfsHostObject* (*)(const TfsRttiClass*);
    TfsRttiClass(std::string name, const TfsHostClass* parent, Factory factory = nullptr);
    const std::string& ClassName() const override { return m_name; }
    const TfsHostClass* ParentClass() const override { return m_parent; }
    int NewInstance() const override;
    bool SetEvent(void* object, const std::string& name, TfsCustomEvent* adapter) const override;
    void ReleaseEvent(void* object, const std::string& name, TfsCustomEvent* adapter) const override;
    void* OwnedComponent(void* object, std::string_view name, const TfsHostClass*& cls) const override;
    // Makes `parent` the ancestor of a root class (one declared below the class library's).
    void LinkParent(const TfsHostClass* parent) const { m_parent = parent; }

private:
    std::string m_name;
    mutable const TfsHostClass* m_parent;
    Factory m_factory;
};

// The object a handler received, checked: a nil object raises "Cannot use a nil object
// (<member>)", an object that is not of class `cls` (an integer taken as an object) raises
// "Object is not a <class> (<member>)".
TfsHostObject& CheckedObject(void* object, const TfsHostClass* cls, const std::string& member);
template <class T>
T& Checked(void* object, const TfsHostClass* cls, const std::string& member)
{
    TfsHostObject& base = CheckedObject(object, cls, member);
    if (auto* typed = dynamic_cast<T*>(&base))
        return *typed;
    throw qv::Exception("Object is not a " + cls->ClassName() + " (" + member + ")");
}
// Frees an object for a script's Free; raises "Cannot free <class>: it belongs to another
// object" for an embedded one.
void FreeHostObject(TfsHostObject& object);
// The object of a handle passed as an argument, checked against `cls`; nullptr for 0.
template <class T>
T* CheckedArgument(const qv::Variant& value, const TfsHostClass* cls, const std::string& member)
{
    int handle = value.IsNull() || value.IsEmpty() ? 0 : value.AsInteger();
    void* object = ObjectTable().Object(handle);
    return object ? &Checked<T>(object, cls, member) : nullptr;
}

// Declares the component members Name, Tag and Owner on a class whose objects are ours, so that
// the class library's own members of those names, which serve its objects only, are not reached.
void DeclareComponentMembers(TfsClassVariable& cls);

// Declares the class library's root classes (TObject, TPersistent, TComponent) with their
// creating and freeing members into `script` when no module has declared them, and links the
// binding classes to whichever are visible. Idempotent per script.
void LinkClassLibraryRoots(TfsScript& script);

// ---- Graphics objects --------------------------------------------------------------------------

// A font, pen or brush: its settings live either in the object itself or, for the tools of a
// canvas or control, in the owner's state.
class TfsFontObject : public TfsHostObject {
public:
    explicit TfsFontObject(const TfsRttiClass* cls, qv::TFont* target = nullptr);
    qv::TFont& Font() { return *m_target; }
    // Called after a script changed the font (a control applies it to its widget).
    std::function<void()> Changed;

private:
    qv::TFont m_own;
    qv::TFont* m_target;
};

class TfsPenObject : public TfsHostObject {
public:
    explicit TfsPenObject(const TfsRttiClass* cls, qv::TPen* target = nullptr);
    qv::TPen& Pen() { return *m_target; }

private:
    qv::TPen m_own;
    qv::TPen* m_target;
};

class TfsBrushObject : public TfsHostObject {
public:
    explicit TfsBrushObject(const TfsRttiClass* cls, qv::TBrush* target = nullptr);
    qv::TBrush& Brush() { return *m_target; }

private:
    qv::TBrush m_own;
    qv::TBrush* m_target;
};

// A canvas and its font, pen and brush objects. A canvas made by a script has no device: its
// tools can be set, but every drawing call raises "Canvas does not allow drawing". Does not own
// the device canvas.
class TfsCanvasObject : public TfsHostObject {
public:
    explicit TfsCanvasObject(const TfsRttiClass* cls, qv::Canvas* device = nullptr);
    ~TfsCanvasObject() override;
    // The device; raises "Canvas does not allow drawing" when there is none.
    qv::Canvas& Device();
    bool HasDevice() const { return m_device != nullptr; }
    TfsFontObject& FontObject() { return *m_font; }
    TfsPenObject& PenObject() { return *m_pen; }
    TfsBrushObject& BrushObject() { return *m_brush; }

protected:
    // Gives a canvas made without a device its device, with tools of its own (a constructor
    // with arguments finishing the instance, before a script has reached its tools).
    void SetDevice(qv::Canvas* device);

private:
    qv::Canvas* m_device;
    qv::TFont m_font0;
    qv::TPen m_pen0;
    qv::TBrush m_brush0;
    std::unique_ptr<TfsFontObject> m_font;
    std::unique_ptr<TfsPenObject> m_pen;
    std::unique_ptr<TfsBrushObject> m_brush;
};

// A graphic: a bitmap, a JPEG image or a metafile. The abstract operations are those the
// class library's graphic offers.
class TfsGraphicObject : public TfsHostObject {
public:
    using TfsHostObject::TfsHostObject;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetWidth(int width) = 0;
    virtual void SetHeight(int height) = 0;
    // Raises "Cannot open file "%s". %s" for a file that cannot be read and the kind's own
    // message ("Bitmap image is not valid" for bitmaps) for one it cannot read.
    virtual void LoadFromFile(const std::string& path) = 0;
    virtual void SaveToFile(const std::string& path) const = 0;
    // The picture as pixels for drawing; nullptr for kinds drawn as vectors.
    virtual const qv::Bitmap* Pixels() const = 0;
    // Draws a picture kept as vectors stretched into rect; false for kinds drawn from Pixels().
    virtual bool DrawVectors(qv::Canvas&, const qv::TRect&) const { return false; }
};

class TfsBitmapObject : public TfsGraphicObject {
public:
    explicit TfsBitmapObject(const TfsRttiClass* cls);
    ~TfsBitmapObject() override;
    // The size set, also while the other side is still 0 and the bitmap has no pixels.
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }
    void SetWidth(int width) override;
    void SetHeight(int height) override;
    void LoadFromFile(const std::string& path) override;
    void SaveToFile(const std::string& path) const override { m_bitmap.SaveToFile(path); }
    const qv::Bitmap* Pixels() const override { return &m_bitmap; }
    qv::Bitmap& Bitmap() { return m_bitmap; }
    TfsCanvasObject& CanvasObject();

private:
    qv::Bitmap m_bitmap;
    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<TfsCanvasObject> m_canvas;
};

class TfsPictureObject : public TfsHostObject {
public:
    using TfsHostObject::TfsHostObject;
    // Picks the kind by the extension: .bmp a bitmap, .jpg/.jpeg a JPEG image, .wmf/.emf a
    // metafile; any other raises "Unknown picture file extension (.%s)".
    void LoadFromFile(const std::string& path);
    // Raises the same message for an empty picture, which has no kind to save.
    void SaveToFile(const std::string& path) const;
    int Width() const { return m_graphic ? m_graphic->Width() : 0; }
    int Height() const { return m_graphic ? m_graphic->Height() : 0; }

private:
    std::unique_ptr<TfsGraphicObject> m_graphic;
};

// The file's bytes; raises "Cannot open file "%s". %s" when it cannot be read.
std::string ReadPictureFile(const std::string& path);

// The graphics module (unit fs_igraphicsrtti).
namespace graphics {
class TFunctions : public TfsRTTIModule {
public:
    explicit TFunctions(TfsScript* script);
};
// The host classes the module declares, for the forms module and tests.
const TfsRttiClass& FontClass();
const TfsRttiClass& PenClass();
const TfsRttiClass& BrushClass();
const TfsRttiClass& CanvasClass();
const TfsRttiClass& GraphicClass();
const TfsRttiClass& PictureClass();
const TfsRttiClass& BitmapClass();
const TfsRttiClass& MetafileClass();
const TfsRttiClass& JpegClass();
}

// Adds the graphics module to LibraryModuleClasses once, after the class library module (which
// it registers first). The program calls this at start-up (a static library would drop a unit
// that only registers itself); UnregisterGraphicsRtti takes it out again.
void RegisterGraphicsRtti();
void UnregisterGraphicsRtti();

}
