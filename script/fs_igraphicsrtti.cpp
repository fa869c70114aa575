// The graphics module and the host-object model shared with the forms module.
#include "script/fs_igraphicsrtti.h"

#include "platform/Metafile.h"
#include "platform/MetafileCanvas.h"
#include "platform/Reflection.h"
#include "platform/Rtl.h"
#include "script/fs_iclassesrtti.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs {

namespace {

// Run-time messages of the graphics bindings.
constexpr const char* SNilObject = "Cannot use a nil object (%s)";
constexpr const char* SNoCanvasHandle = "Canvas does not allow drawing";
constexpr const char* SUnknownExtension = "Unknown picture file extension (.%s)";
constexpr const char* SInvalidBitmap = "Bitmap image is not valid";
constexpr const char* SFOpenError = "Cannot open file \"%s\". %s";

// The extension of a file name without its dot; empty when it has none.
std::string Extension(const std::string& path)
{
    // The search stops at the last dot or slash, whichever comes later, so a dot in a folder name
    // does not count. "a.b/pic" stops at the slash and gives an empty string, while "a.b/pic.BMP"
    // gives "BMP" with its case kept. Callers that compare the result must fold the case
    // themselves.
    std::size_t dot = path.find_last_of("./");
    return dot == std::string::npos || path[dot] != '.' ? std::string() : path.substr(dot + 1);
}

// The bits of a set value: a set constructor arrives as an array of its elements, which are
// the flag values themselves (1, 2, 4, ...).
int SetBits(const qv::Variant& value)
{
    // A plain number passes straight through, so a script may assign either a set or the combined
    // value.
    if (!value.IsArray())
        return value.AsInteger();
    // For the set [fsBold, fsUnderline] the elements are 1 and 4 and the result is 5. An element
    // listed twice changes nothing because the bits are or-ed rather than added, and an empty
    // array leaves 0.
    int bits = 0;
    for (int i = value.ArrayLowBound(1); i <= value.ArrayHighBound(1); ++i)
        bits |= value.ArrayGet(i).AsInteger();
    return bits;
}

// Parameters are counted from 0 in the order of the declared signature, so the indexes used in
// InvokeMember must follow the declaration strings in TFunctions.
int IntArg(TfsMethodHelper& m, int index) { return m.ParamValue(index).AsInteger(); }
std::string TextArg(TfsMethodHelper& m, int index) { return qv::VarToStr(m.ParamValue(index)); }

} // namespace

// ---- Host objects and classes ------------------------------------------------------------------

TfsHostObject::TfsHostObject(const TfsRttiClass* cls)
    : m_class(cls)
{
}

// Takes the owned components down with their owner, so a script that frees an owner must not use
// the handles of its children afterwards.
TfsHostObject::~TfsHostObject()
{
    // Owned components go first (each leaves this list as it goes), then the handle.
    while (!m_owned.empty()) {
        // The list is read afresh on each round instead of being iterated, since deleting a child
        // may remove further entries. The child leaves the list and loses its owner before the
        // delete, so its own SetOwner(nullptr) returns at once and does not search this
        // half-destroyed object.
        TfsHostObject* child = m_owned.back();
        m_owned.pop_back();
        child->m_owner = nullptr;
        delete child;
    }
    // Leaves the owner's list, otherwise the owner would later delete this object a second time.
    SetOwner(nullptr);
    // Ends the handle. Handle() registered the same TfsHostObject address, so the table entry is
    // found by this pointer even when the object was created as a derived class.
    ObjectTable().Unregister(this);
    qv::Reflection::ObjectDestroyed(this);
}

int TfsHostObject::Handle()
{
    // The address stored is that of the TfsHostObject part. CheckedObject casts the void pointer
    // straight back to TfsHostObject, so a pointer to some other base must not be registered here.
    return ObjectTable().Register(static_cast<void*>(this), m_class);
}

// Keeps both directions of the link in step: an object with an owner stands exactly once in that
// owner's list, and one without an owner stands in none. Passing null only detaches it, which is
// how the destructor uses it.
void TfsHostObject::SetOwner(TfsHostObject* owner)
{
    // Setting the same owner again must not move the object to the end of the list, as FindOwned
    // depends on that order.
    if (m_owner == owner)
        return;
    if (m_owner)
        std::erase(m_owner->m_owned, this);
    m_owner = owner;
    if (m_owner)
        m_owner->m_owned.push_back(this);
}

TfsHostObject* TfsHostObject::FindOwned(std::string_view name) const
{
    // Names are compared without regard to case and need not be unique. With two components of the
    // same name, the one that was added first is returned.
    for (TfsHostObject* owned : m_owned)
        if (qv::SameText(owned->Name, name))
            return owned;
    return nullptr;
}

TfsRttiClass::TfsRttiClass(std::string name, const TfsHostClass* parent, Factory factory)
    : m_name(std::move(name))
    , m_parent(parent)
    , m_factory(factory)
{
}

// Gives the found component together with its actual class. The cls argument is written only on
// success, so a caller must look at the returned pointer before using it.
void* TfsRttiClass::OwnedComponent(void* object, std::string_view name, const TfsHostClass*& cls) const
{
    TfsHostObject* owned = object ? static_cast<TfsHostObject*>(object)->FindOwned(name) : nullptr;
    if (!owned)
        return nullptr;
    cls = owned->Class();
    return owned;
}

// Creates the object before the script's constructor call runs, so the Create branches of the
// invoke handlers receive a finished instance and return its handle. A class without a factory
// gives 0, which reaches InvokeMember as a null object.
int TfsRttiClass::NewInstance() const
{
    if (!m_factory)
        return 0;
    return m_factory(this)->Handle();
}

// False means that the event was not bound, either because there is no object or because the
// object itself refuses the name.
bool TfsRttiClass::SetEvent(void* object, const std::string& name, TfsCustomEvent* adapter) const
{
    return object && static_cast<TfsHostObject*>(object)->SetEvent(name, adapter);
}

void TfsRttiClass::ReleaseEvent(void* object, const std::string& name, TfsCustomEvent* adapter) const
{
    if (object)
        static_cast<TfsHostObject*>(object)->ReleaseEvent(name, adapter);
}

// Turns the untyped pointer from a script into a host object. A null pointer raises the nil
// message with the member's name, and an object of an unrelated class raises the "not a" message.
// With a null cls any host object is accepted.
TfsHostObject& CheckedObject(void* object, const TfsHostClass* cls, const std::string& member)
{
    if (!object)
        throw qv::Exception(qv::Format(SNilObject, {qv::Variant(member)}));
    // The object came out of the object table: its entry says which class it was registered as,
    // and only objects of our own classes are TfsHostObjects.
    const TfsObjectTable::Entry* entry = ObjectTable().Find(ObjectTable().Register(object, nullptr));
    // The cast gives null when the entry holds no class or a class of another module. It must come
    // before the static_cast below, which has no check of its own and would misread a foreign
    // object.
    auto* own = entry ? dynamic_cast<const TfsRttiClass*>(entry->Class) : nullptr;
    if (!own || (cls && !own->InheritsFrom(cls)))
        throw qv::Exception("Object is not a " + (cls ? cls->ClassName() : std::string("host object")) + " (" + member + ")");
    return *static_cast<TfsHostObject*>(object);
}

// The route by which a script's Free destroys an object. The reference is dangling on return, so
// callers must not touch the object again.
void FreeHostObject(TfsHostObject& object)
{
    // Embedded objects are held by a unique_ptr in their owner, for example the font of a canvas.
    // Deleting one here would make the owner delete it again.
    if (object.Embedded)
        throw qv::Exception("Cannot free " + object.Class()->ClassName() + ": it belongs to another object");
    // An object already being destroyed is left alone, so a Free that arrives during its
    // destruction does not start a second one.
    if (!object.Destroying)
        delete &object;
}

// ---- Class library roots -----------------------------------------------------------------------

namespace {

TfsHostObject* MakePlainObject(const TfsRttiClass* cls) { return new TfsHostObject(cls); }

// Stand-ins for the class library's root classes in a script that has none declared.
const TfsRttiClass& FallbackObjectClass()
{
    // The handlers recognise a class by its address, as in cls == &FallbackComponentClass(), so
    // there must be a single object per class. A function-local static ensures that and also
    // builds the parent first, whatever the order of calls.
    static const TfsRttiClass c("TObject", nullptr, &MakePlainObject);
    return c;
}
const TfsRttiClass& FallbackPersistentClass()
{
    static const TfsRttiClass c("TPersistent", &FallbackObjectClass(), &MakePlainObject);
    return c;
}
const TfsRttiClass& FallbackComponentClass()
{
    static const TfsRttiClass c("TComponent", &FallbackPersistentClass(), &MakePlainObject);
    return c;
}

// Serves the members of the fallback roots. The cls argument is the class that declares the
// member, which can be an ancestor of the object's own class, and name arrives in upper case.
qv::Variant FallbackInvoke(void* object, const TfsHostClass* cls, const std::string& name, TfsMethodHelper& m)
{
    TfsHostObject& self = CheckedObject(object, cls, name);
    if (name == "CREATE") {
        // Only the TComponent constructor is declared with a parameter, so the owner is read for
        // that class alone. The TObject constructor has no parameter 0 to read.
        if (cls == &FallbackComponentClass())
            self.SetOwner(CheckedArgument<TfsHostObject>(m.ParamValue(0), &FallbackComponentClass(), name));
        return qv::Variant(self.Handle());
    }
    if (name == "FREE")
        FreeHostObject(self);
    else if (name == "CLASSNAME")
        return qv::Variant(self.Class()->ClassName());
    // Procedures answer 0 as well, since a handler has to return some value.
    return qv::Variant(0);
}

} // namespace

// Fills in whichever root classes the script lacks, so it can be called when the class library is
// present, partly present or absent. A second call on the same script finds the three names and
// declares nothing.
void LinkClassLibraryRoots(TfsScript& script)
{
    // The roots are handled from the top down, since TPersistent names TObject as its ancestor and
    // TComponent names TPersistent.
    if (!script.FindClass("TObject")) {
        TfsClassVariable* c = script.DeclareClass(&FallbackObjectClass(), "TObject", "");
        c->DeclareConstructor("constructor Create", &FallbackInvoke);
        c->DeclareMethod("procedure Free", &FallbackInvoke);
        c->DeclareMethod("function ClassName: String", &FallbackInvoke);
    }
    if (!script.FindClass("TPersistent"))
        script.DeclareClass(&FallbackPersistentClass(), "TPersistent", "TObject");
    if (!script.FindClass("TComponent")) {
        TfsClassVariable* c = script.DeclareClass(&FallbackComponentClass(), "TComponent", "TPersistent");
        c->DeclareConstructor("constructor Create(AOwner: TComponent)", &FallbackInvoke);
        DeclareComponentMembers(*c);
    }
}

// Shared by every module that declares a TComponent, so the members behave alike there. The
// lambdas go through CheckedObject, so a nil or foreign object raises an error instead of being
// read.
void DeclareComponentMembers(TfsClassVariable& c)
{
    c.DeclareProperty("Name", "String",
        [](void* o, const TfsHostClass* cls, const std::string& n) { return qv::Variant(CheckedObject(o, cls, n).Name); },
        [](void* o, const TfsHostClass* cls, const std::string& n, const qv::Variant& v) {
            TfsHostObject& object = CheckedObject(o, cls, n);
            object.Name = qv::VarToStr(v);
            // Must follow the assignment, because an override copies the new Name; a form control
            // passes it on to its platform control this way.
            object.NameChanged();
        });
    c.DeclareProperty("Tag", "Integer",
        [](void* o, const TfsHostClass* cls, const std::string& n) { return qv::Variant(CheckedObject(o, cls, n).Tag); },
        [](void* o, const TfsHostClass* cls, const std::string& n, const qv::Variant& v) { CheckedObject(o, cls, n).Tag = v.AsInteger(); });
    // Reads as 0, the script's nil, when there is no owner. The null setter makes the property
    // read-only, so the owner is settled by the constructor and not by assignment.
    c.DeclareProperty("Owner", "TComponent", [](void* o, const TfsHostClass* cls, const std::string& n) {
        TfsHostObject* owner = CheckedObject(o, cls, n).Owner();
        return qv::Variant(owner ? owner->Handle() : 0);
    }, nullptr);
}

// ---- Graphics objects ----------------------------------------------------------------------------

TfsFontObject::TfsFontObject(const TfsRttiClass* cls, qv::TFont* target)
    : TfsHostObject(cls)
    , m_target(target ? target : &m_own)
{
}

TfsPenObject::TfsPenObject(const TfsRttiClass* cls, qv::TPen* target)
    : TfsHostObject(cls)
    , m_target(target ? target : &m_own)
{
}

TfsBrushObject::TfsBrushObject(const TfsRttiClass* cls, qv::TBrush* target)
    : TfsHostObject(cls)
    , m_target(target ? target : &m_own)
{
}

// The three tool objects are views on the device's font, pen and brush. Without a device they
// point to the canvas's own m_font0, m_pen0 and m_brush0, so a script can still read and set them.
TfsCanvasObject::TfsCanvasObject(const TfsRttiClass* cls, qv::Canvas* device)
    : TfsHostObject(cls)
    , m_device(device)
    , m_font(std::make_unique<TfsFontObject>(&graphics::FontClass(), device ? &device->Font() : &m_font0))
    , m_pen(std::make_unique<TfsPenObject>(&graphics::PenClass(), device ? &device->Pen() : &m_pen0))
    , m_brush(std::make_unique<TfsBrushObject>(&graphics::BrushClass(), device ? &device->Brush() : &m_brush0))
{
    // The canvas owns its tools, so a script's Canvas.Font.Free is refused by FreeHostObject.
    m_font->Embedded = m_pen->Embedded = m_brush->Embedded = true;
}

TfsCanvasObject::~TfsCanvasObject() = default;

// Replaces the tool objects instead of redirecting them. Handles a script took from the earlier
// tools end with them, and settings made there are not carried over: the new tools show what the
// new device holds. The device must stay alive for as long as it is set here.
void TfsCanvasObject::SetDevice(qv::Canvas* device)
{
    m_device = device;
    m_font = std::make_unique<TfsFontObject>(&graphics::FontClass(), device ? &device->Font() : &m_font0);
    m_pen = std::make_unique<TfsPenObject>(&graphics::PenClass(), device ? &device->Pen() : &m_pen0);
    m_brush = std::make_unique<TfsBrushObject>(&graphics::BrushClass(), device ? &device->Brush() : &m_brush0);
    m_font->Embedded = m_pen->Embedded = m_brush->Embedded = true;
}

qv::Canvas& TfsCanvasObject::Device()
{
    // A canvas made by a plain TCanvas.Create has no device, so drawing on it raises this error
    // while its tools remain usable.
    if (!m_device)
        throw qv::Exception(SNoCanvasHandle);
    return *m_device;
}

// Reads the whole file into memory in binary mode, so no byte is translated on the way. An empty
// file yields an empty string, and it is left to the image decoder to accept or reject that.
std::string ReadPictureFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The reason is taken from errno directly after the failed open, before another library call
    // can overwrite it.
    if (!in)
        throw qv::Exception(qv::Format(SFOpenError, {qv::Variant(path), qv::Variant(std::string(std::strerror(errno)))}));
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TfsBitmapObject::TfsBitmapObject(const TfsRttiClass* cls)
    : TfsGraphicObject(cls)
{
}

TfsBitmapObject::~TfsBitmapObject() = default;

void TfsBitmapObject::LoadFromFile(const std::string& path)
{
    // Reading stays outside the try block so that a file that cannot be opened keeps its own
    // message. Only a failure of the decoder is replaced by the "not valid" text.
    std::string bytes = ReadPictureFile(path);
    try {
        m_bitmap.LoadFromBytes(bytes);
    } catch (const qv::Exception&) {
        throw qv::Exception(SInvalidBitmap);
    }
    // The stored size follows the picture only after a successful load; a rejected file leaves
    // both values as they were.
    m_width = m_bitmap.Width();
    m_height = m_bitmap.Height();
}

// The requested width is remembered apart from the bitmap, so the two dimensions can be set one
// after the other. Width := 100 on a new 0 by 0 bitmap calls SetSize(100, 0), and Height := 50
// then calls SetSize(100, 50). A negative width is stored as 0.
void TfsBitmapObject::SetWidth(int width)
{
    m_bitmap.SetSize(width, m_height);
    m_width = std::max(width, 0);
}

void TfsBitmapObject::SetHeight(int height)
{
    // Passes the remembered width along, so setting the height does not lose a width set before
    // it.
    m_bitmap.SetSize(m_width, height);
    m_height = std::max(height, 0);
}

// Made on first use and kept, so repeated reads of the property give the same object. It draws on
// the bitmap's own canvas, and marking it embedded leaves its lifetime to the bitmap.
TfsCanvasObject& TfsBitmapObject::CanvasObject()
{
    if (!m_canvas)
    {
        m_canvas = std::make_unique<TfsCanvasObject>(&graphics::CanvasClass(), &m_bitmap.GetCanvas());
        m_canvas->Embedded = true;
    }
    return *m_canvas;
}

namespace {

// The graphic a picture holds for a JPEG file. It decodes once while loading and keeps both forms:
// the compressed image supplies the size and the saved file, the decoded pixels are what a canvas
// draws.
class TfsJpegObject : public TfsGraphicObject {
public:
    using TfsGraphicObject::TfsGraphicObject;
    int Width() const override { return m_jpeg.Width(); }
    int Height() const override { return m_jpeg.Height(); }
    // A JPEG image keeps the size of its compressed picture.
    void SetWidth(int) override { }
    void SetHeight(int) override { }
    void LoadFromFile(const std::string& path) override
    {
        // The pixels are decoded only after the compressed data was accepted, so a rejected file
        // does not reach this second step.
        m_jpeg.LoadFromBytes(ReadPictureFile(path));
        m_pixels = m_jpeg.ToBitmap();
    }
    void SaveToFile(const std::string& path) const override { m_jpeg.SaveToFile(path); }
    // The pointer is non-null even before a load, when the bitmap is still empty. Callers
    // therefore test Empty() as well as the pointer.
    const qv::Bitmap* Pixels() const override { return &m_pixels; }

private:
    qv::JpegImage m_jpeg;
    qv::Bitmap m_pixels;
};

class TfsMetafileCanvasObject;

// A graphic made of drawing records instead of pixels. It knows the canvases recording into it,
// and they know it, so either side can be freed first.
class TfsMetafileObject : public TfsGraphicObject {
public:
    using TfsGraphicObject::TfsGraphicObject;
    ~TfsMetafileObject() override;
    int Width() const override { return m_metafile.Width; }
    int Height() const override { return m_metafile.Height; }
    // Changes only the stated size and leaves the records as they are. Draw uses this size for its
    // target rectangle. Negative values become 0.
    void SetWidth(int width) override { m_metafile.Width = std::max(width, 0); }
    void SetHeight(int height) override { m_metafile.Height = std::max(height, 0); }
    void LoadFromFile(const std::string& path) override { m_metafile.LoadFromBytes(ReadPictureFile(path)); }
    void SaveToFile(const std::string& path) const override { m_metafile.SaveToFile(path); }
    // There are no pixels to fall back on, and DrawVectors answers true, so the canvas code does
    // not look for them.
    const qv::Bitmap* Pixels() const override { return nullptr; }
    // Records the drawing libraries refuse draw nothing.
    bool DrawVectors(qv::Canvas& canvas, const qv::TRect& rect) const override
    {
        m_metafile.Draw(canvas, rect);
        return true;
    }
    qv::Metafile& Metafile() { return m_metafile; }
    // The canvases recording into this metafile; each takes itself out when it goes.
    std::vector<TfsMetafileCanvasObject*> Recorders;

private:
    qv::Metafile m_metafile;
};

// A metafile canvas: records what a script draws on it into its metafile, which takes the
// drawing when the canvas is freed. Canvases on one metafile record side by side, and the last
// one freed leaves its drawing; a metafile freed first leaves its canvases recording for no one.
class TfsMetafileCanvasObject : public TfsCanvasObject {
public:
    using TfsCanvasObject::TfsCanvasObject;
    // The recording is finished here, in the derived destructor, while m_recording still exists.
    // This is the moment the metafile receives the drawing.
    ~TfsMetafileCanvasObject() override { Close(); }
    // Starts recording into the metafile; a recording already under way ends first.
    void Open(TfsMetafileObject& metafile)
    {
        // The old recording has to be finished and delisted before m_recording and m_metafile are
        // overwritten, since Close works on both of them.
        Close();
        m_recording = std::make_unique<qv::MetafileCanvas>(metafile.Metafile());
        m_metafile = &metafile;
        metafile.Recorders.push_back(this);
        // Comes last because the tools are rebuilt on the new recording; until then they refer to
        // the previous device.
        SetDevice(m_recording.get());
    }
    void MetafileGone()
    {
        // Detaching keeps a later Finish from writing into the destroyed metafile. The recording
        // itself stays, so the canvas still has a device to draw on. It cannot be null here,
        // because only Open puts a canvas into Recorders, after creating it.
        m_recording->Detach();
        // Without this, Close would later remove itself from the Recorders list of an object that
        // no longer exists.
        m_metafile = nullptr;
    }

private:
    void Close()
    {
        // Leaves the list first, so the metafile's destructor can no longer reach this canvas. A
        // null metafile means it was never opened, was already closed, or the metafile has gone.
        if (m_metafile)
            std::erase(m_metafile->Recorders, this);
        m_metafile = nullptr;
        if (m_recording)
            m_recording->Finish();
    }

    // Not owned. Non-null exactly while this canvas stands in the metafile's Recorders list.
    TfsMetafileObject* m_metafile = nullptr;
    std::unique_ptr<qv::MetafileCanvas> m_recording;
};

// Defined down here because it needs the full definition of the canvas class. The body runs before
// the members are destroyed, so the recorders are detached while the metafile still exists.
TfsMetafileObject::~TfsMetafileObject()
{
    // Walks a copy, so the loop does not depend on what a recorder does to the list.
    for (TfsMetafileCanvasObject* recorder : std::vector<TfsMetafileCanvasObject*>(Recorders))
        recorder->MetafileGone();
}

} // namespace

// The file name's extension alone chooses the kind of graphic, not the contents. "Photo.JPG" is
// folded to "jpg" and makes a JPEG object; a name without an extension raises the
// unknown-extension error with nothing after the dot.
void TfsPictureObject::LoadFromFile(const std::string& path)
{
    std::string ext = qv::LowerCase(Extension(path));
    std::unique_ptr<TfsGraphicObject> graphic;
    if (ext == "bmp")
        graphic = std::make_unique<TfsBitmapObject>(&graphics::BitmapClass());
    else if (ext == "jpg" || ext == "jpeg")
        graphic = std::make_unique<TfsJpegObject>(&graphics::JpegClass());
    else if (ext == "wmf" || ext == "emf")
        graphic = std::make_unique<TfsMetafileObject>(&graphics::MetafileClass());
    else
        throw qv::Exception(qv::Format(SUnknownExtension, {qv::Variant(ext)}));
    // The new graphic is loaded before it replaces the old one. If the file is missing or
    // rejected, the exception leaves the picture showing what it held before.
    graphic->LoadFromFile(path);
    m_graphic = std::move(graphic);
}

void TfsPictureObject::SaveToFile(const std::string& path) const
{
    // The extension is used here only for the message. With a graphic loaded, the path goes to
    // that graphic, which writes the file itself.
    if (!m_graphic) {
        throw qv::Exception(qv::Format(SUnknownExtension, {qv::Variant(Extension(path))}));
    }
    m_graphic->SaveToFile(path);
}

// ---- Classes -------------------------------------------------------------------------------------

namespace graphics {

namespace {

// Passing cls on lets the object report the class it was created through, and Handle() registers
// it under that class.
template <class T>
TfsHostObject* Make(const TfsRttiClass* cls) { return new T(cls); }

} // namespace

// Root classes start below the fallback TPersistent; LinkClassLibraryRoots links them to the
// TPersistent a script actually sees.
const TfsRttiClass& FontClass()
{
    static const TfsRttiClass c("TFont", &FallbackPersistentClass(), &Make<TfsFontObject>);
    return c;
}
const TfsRttiClass& PenClass()
{
    static const TfsRttiClass c("TPen", &FallbackPersistentClass(), &Make<TfsPenObject>);
    return c;
}
const TfsRttiClass& BrushClass()
{
    static const TfsRttiClass c("TBrush", &FallbackPersistentClass(), &Make<TfsBrushObject>);
    return c;
}
const TfsRttiClass& CanvasClass()
{
    static const TfsRttiClass c("TCanvas", &FallbackPersistentClass(), [](const TfsRttiClass* cls) -> TfsHostObject* { return new TfsCanvasObject(cls); });
    return c;
}
const TfsRttiClass& GraphicClass()
{
    // Without a factory NewInstance gives 0, so TGraphic.Create is refused in InvokeMember, while
    // its descendants with factories can use the constructor declared here.
    static const TfsRttiClass c("TGraphic", &FallbackPersistentClass());
    return c;
}
const TfsRttiClass& PictureClass()
{
    static const TfsRttiClass c("TPicture", &FallbackPersistentClass(), &Make<TfsPictureObject>);
    return c;
}
const TfsRttiClass& MetafileClass()
{
    static const TfsRttiClass c("TMetafile", &GraphicClass(), &Make<TfsMetafileObject>);
    return c;
}
const TfsRttiClass& MetafileCanvasClass()
{
    // Makes a canvas that has no device yet. The declared constructor then opens the recording on
    // the metafile it is given.
    static const TfsRttiClass c("TMetafileCanvas", &CanvasClass(), [](const TfsRttiClass* cls) -> TfsHostObject* { return new TfsMetafileCanvasObject(cls); });
    return c;
}
const TfsRttiClass& BitmapClass()
{
    static const TfsRttiClass c("TBitmap", &GraphicClass(), &Make<TfsBitmapObject>);
    return c;
}
// The kind of graphic a picture makes for a JPEG file; not declared to scripts.
const TfsRttiClass& JpegClass()
{
    // Has no factory: a picture constructs the object directly. The class still matters, because
    // its parent lets the type checks accept the object as a TGraphic.
    static const TfsRttiClass c("TJPEGImage", &GraphicClass());
    return c;
}

namespace {

struct ColorName {
    const char* Name;
    qv::TColor Value;
};

// The class library's colour name table, in its order.
constexpr ColorName ColorNames[] = {
    {"clBlack", qv::clBlack}, {"clMaroon", qv::clMaroon}, {"clGreen", qv::clGreen}, {"clOlive", qv::clOlive},
    {"clNavy", qv::clNavy}, {"clPurple", qv::clPurple}, {"clTeal", qv::clTeal}, {"clGray", qv::clGray},
    {"clSilver", qv::clSilver}, {"clRed", qv::clRed}, {"clLime", qv::clLime}, {"clYellow", qv::clYellow},
    {"clBlue", qv::clBlue}, {"clFuchsia", qv::clFuchsia}, {"clAqua", qv::clAqua}, {"clWhite", qv::clWhite},
    {"clMoneyGreen", qv::clMoneyGreen}, {"clSkyBlue", qv::clSkyBlue}, {"clCream", qv::clCream}, {"clMedGray", qv::clMedGray},
    {"clActiveBorder", qv::clActiveBorder}, {"clActiveCaption", qv::clActiveCaption}, {"clAppWorkSpace", qv::clAppWorkSpace},
    {"clBackground", qv::clBackground}, {"clBtnFace", qv::clBtnFace}, {"clBtnHighlight", qv::clBtnHighlight},
    {"clBtnShadow", qv::clBtnShadow}, {"clBtnText", qv::clBtnText}, {"clCaptionText", qv::clCaptionText},
    {"clDefault", qv::clDefault}, {"clGradientActiveCaption", qv::clGradientActiveCaption},
    {"clGradientInactiveCaption", qv::clGradientInactiveCaption}, {"clGrayText", qv::clGrayText},
    {"clHighlight", qv::clHighlight}, {"clHighlightText", qv::clHighlightText}, {"clHotLight", qv::clHotLight},
    {"clInactiveBorder", qv::clInactiveBorder}, {"clInactiveCaption", qv::clInactiveCaption},
    {"clInactiveCaptionText", qv::clInactiveCaptionText}, {"clInfoBk", qv::clInfoBk}, {"clInfoText", qv::clInfoText},
    {"clMenu", qv::clMenu}, {"clMenuBar", qv::clMenuBar}, {"clMenuHighlight", qv::clMenuHighlight},
    {"clMenuText", qv::clMenuText}, {"clNone", qv::clNone}, {"clScrollBar", qv::clScrollBar},
    {"cl3DDkShadow", qv::cl3DDkShadow}, {"cl3DLight", qv::cl3DLight}, {"clWindow", qv::clWindow},
    {"clWindowFrame", qv::clWindowFrame}, {"clWindowText", qv::clWindowText},
};
// Guards the table's length: adding or dropping an entry stops the build until this number is
// changed as well.
static_assert(std::size(ColorNames) == 52);

void DeclareColorConstant(TfsScript& script, const char* name)
{
    // The name is matched with its exact case, and a name outside the table declares nothing. The
    // value is converted to int, the type scripts see for it.
    for (const ColorName& c : ColorNames)
        if (std::strcmp(c.Name, name) == 0)
            script.DeclareConstant(name, "Integer", qv::Variant(static_cast<int>(c.Value)));
}

// Runs constructors, methods and the Pixels property for the graphics classes. The cls argument is
// the class that declared the member, not the object's own: TBitmap.Create arrives with TGraphic
// here, and Free on a metafile canvas arrives with TCanvas. A new member therefore belongs in the
// branch of its declaring class.
qv::Variant InvokeMember(void* object, const TfsHostClass* cls, const std::string& name, TfsMethodHelper& m)
{
    qv::Variant result(0);
    // A class that makes no instances of its own (TGraphic) arrives without one.
    if (name == "CREATE" && !object)
        throw qv::Exception("Cannot create an instance of " + (cls ? cls->ClassName() : std::string("?")));
    // These classes share a constructor without parameters, so there is nothing left to do but
    // return the handle. TCanvas is kept apart because its drawing methods need a device.
    if (cls == &FontClass() || cls == &PenClass() || cls == &BrushClass() || cls == &GraphicClass() || cls == &PictureClass()) {
        if (name == "CREATE")
            return qv::Variant(CheckedObject(object, cls, name).Handle());
        if (name == "FREE") {
            FreeHostObject(CheckedObject(object, cls, name));
            return result;
        }
    }
    if (cls == &CanvasClass()) {
        auto& self = Checked<TfsCanvasObject>(object, cls, name);
        if (name == "CREATE")
            return qv::Variant(self.Handle());
        // Free has to be settled before Device() is asked for, as a canvas without a device would
        // otherwise raise an error and could not be freed. For a metafile canvas the virtual
        // destructor also ends the recording.
        if (name == "FREE") {
            FreeHostObject(self);
            return result;
        }
        qv::Canvas& canvas = self.Device();
        if (name == "DRAW") {
            auto* graphic = CheckedArgument<TfsGraphicObject>(m.ParamValue(2), &GraphicClass(), name);
            // The graphic is drawn at its own size: one of 30 by 40 at (10, 20) fills the
            // rectangle from (10, 20) to (40, 60). DrawVectors is tried first, and only when it
            // answers false are the pixels used, provided there are some.
            const int x = IntArg(m, 0), y = IntArg(m, 1);
            if (graphic && !graphic->DrawVectors(canvas, qv::Rect(x, y, x + graphic->Width(), y + graphic->Height()))
                && graphic->Pixels() && !graphic->Pixels()->Empty())
                canvas.Draw(x, y, *graphic->Pixels());
        } else if (name == "ELLIPSE") {
            canvas.Ellipse(IntArg(m, 0), IntArg(m, 1), IntArg(m, 2), IntArg(m, 3));
        } else if (name == "LINETO") {
            canvas.LineTo(IntArg(m, 0), IntArg(m, 1));
        } else if (name == "MOVETO") {
            canvas.MoveTo(IntArg(m, 0), IntArg(m, 1));
        } else if (name == "RECTANGLE") {
            canvas.Rectangle(IntArg(m, 0), IntArg(m, 1), IntArg(m, 2), IntArg(m, 3));
        } else if (name == "ROUNDRECT") {
            canvas.RoundRect(IntArg(m, 0), IntArg(m, 1), IntArg(m, 2), IntArg(m, 3), IntArg(m, 4), IntArg(m, 5));
        } else if (name == "STRETCHDRAW") {
            // The rectangle takes parameters 0 to 3, so the graphic is number 4 here, while in
            // Draw it is number 2.
            auto* graphic = CheckedArgument<TfsGraphicObject>(m.ParamValue(4), &GraphicClass(), name);
            const qv::TRect rect = qv::Rect(IntArg(m, 0), IntArg(m, 1), IntArg(m, 2), IntArg(m, 3));
            if (graphic && !graphic->DrawVectors(canvas, rect) && graphic->Pixels() && !graphic->Pixels()->Empty())
                canvas.StretchDraw(rect, *graphic->Pixels());
        } else if (name == "TEXTHEIGHT") {
            result = qv::Variant(canvas.TextHeight(TextArg(m, 0)));
        } else if (name == "TEXTOUT") {
            canvas.TextOut(IntArg(m, 0), IntArg(m, 1), TextArg(m, 2));
        } else if (name == "TEXTWIDTH") {
            result = qv::Variant(canvas.TextWidth(TextArg(m, 0)));
        } else if (name == "PIXELS.GET") {
            // The indexed property arrives as two calls. Both have the coordinates in parameters 0
            // and 1, and the setter finds the new colour after them in parameter 2.
            result = qv::Variant(static_cast<int>(canvas.GetPixel(IntArg(m, 0), IntArg(m, 1))));
        } else if (name == "PIXELS.SET") {
            canvas.SetPixel(IntArg(m, 0), IntArg(m, 1), m.ParamValue(2).AsInteger());
        }
        return result;
    }
    // Only the constructor belongs to this class; drawing and Free are declared on TCanvas and
    // were handled above.
    if (cls == &MetafileCanvasClass() && name == "CREATE") {
        auto& self = Checked<TfsMetafileCanvasObject>(object, cls, name);
        // The reference device names a device context; the only one here is the screen, which
        // every recording is made for. A failed constructor takes its instance with it.
        try {
            // Stays inside the try block because a parameter of the wrong class raises an
            // exception too, and the instance made by the factory must not survive that.
            auto* metafile = CheckedArgument<TfsMetafileObject>(m.ParamValue(0), &MetafileClass(), name);
            if (!metafile)
                throw qv::Exception(qv::Format(SNilObject, {qv::Variant(name)}));
            self.Open(*metafile);
        } catch (...) {
            // The script has not received a handle at this point, so nobody else could free the
            // instance.
            delete &self;
            throw;
        }
        return qv::Variant(self.Handle());
    }
    // The calls are virtual, so one declaration on TGraphic serves bitmaps and metafiles, each
    // with its own file format.
    if (cls == &GraphicClass()) {
        auto& self = Checked<TfsGraphicObject>(object, cls, name);
        if (name == "LOADFROMFILE")
            self.LoadFromFile(TextArg(m, 0));
        else if (name == "SAVETOFILE")
            self.SaveToFile(TextArg(m, 0));
    } else if (cls == &PictureClass()) {
        auto& self = Checked<TfsPictureObject>(object, cls, name);
        if (name == "LOADFROMFILE")
            self.LoadFromFile(TextArg(m, 0));
        else if (name == "SAVETOFILE")
            self.SaveToFile(TextArg(m, 0));
    }
    return result;
}

// Reads the declared properties, with cls again being the class that declares them. Enumerations
// and colours are returned as plain integers. A name without a branch reads as 0.
qv::Variant ReadMember(void* object, const TfsHostClass* cls, const std::string& name)
{
    if (cls == &FontClass()) {
        qv::TFont& f = Checked<TfsFontObject>(object, cls, name).Font();
        if (name == "NAME")
            return qv::Variant(f.Name);
        if (name == "SIZE")
            return qv::Variant(f.GetSize());
        if (name == "HEIGHT")
            return qv::Variant(f.Height);
        if (name == "COLOR")
            return qv::Variant(static_cast<int>(f.Color));
        if (name == "STYLE")
            return qv::Variant(static_cast<int>(f.Style));
        if (name == "CHARSET")
            return qv::Variant(f.Charset);
        if (name == "PITCH")
            return qv::Variant(static_cast<int>(f.Pitch));
    } else if (cls == &PenClass()) {
        qv::TPen& p = Checked<TfsPenObject>(object, cls, name).Pen();
        if (name == "COLOR")
            return qv::Variant(static_cast<int>(p.Color));
        if (name == "MODE")
            return qv::Variant(static_cast<int>(p.Mode));
        if (name == "STYLE")
            return qv::Variant(static_cast<int>(p.Style));
        if (name == "WIDTH")
            return qv::Variant(p.Width);
    } else if (cls == &BrushClass()) {
        qv::TBrush& b = Checked<TfsBrushObject>(object, cls, name).Brush();
        if (name == "COLOR")
            return qv::Variant(static_cast<int>(b.Color));
        if (name == "STYLE")
            return qv::Variant(static_cast<int>(b.Style));
    } else if (cls == &CanvasClass()) {
        // The tools are returned as handles to the canvas's own objects rather than copies, so
        // Canvas.Pen.Width := 2 changes the pen of the device behind the canvas.
        auto& self = Checked<TfsCanvasObject>(object, cls, name);
        if (name == "BRUSH")
            return qv::Variant(self.BrushObject().Handle());
        if (name == "FONT")
            return qv::Variant(self.FontObject().Handle());
        if (name == "PEN")
            return qv::Variant(self.PenObject().Handle());
    } else if (cls == &GraphicClass()) {
        auto& self = Checked<TfsGraphicObject>(object, cls, name);
        if (name == "HEIGHT")
            return qv::Variant(self.Height());
        if (name == "WIDTH")
            return qv::Variant(self.Width());
    } else if (cls == &PictureClass()) {
        auto& self = Checked<TfsPictureObject>(object, cls, name);
        if (name == "HEIGHT")
            return qv::Variant(self.Height());
        if (name == "WIDTH")
            return qv::Variant(self.Width());
    } else if (cls == &BitmapClass()) {
        if (name == "CANVAS")
            return qv::Variant(Checked<TfsBitmapObject>(object, cls, name).CanvasObject().Handle());
    }
    return qv::Variant(0);
}

// The counterpart of ReadMember. Numbers from a script are brought into range before they are cast
// to an enumeration, since the cast itself accepts values that the platform type does not have.
void WriteMember(void* object, const TfsHostClass* cls, const std::string& name, const qv::Variant& value)
{
    if (cls == &FontClass()) {
        auto& self = Checked<TfsFontObject>(object, cls, name);
        qv::TFont& f = self.Font();
        // Reports the change from its destructor, so the callback runs after whichever branch
        // below has stored the value and sees the new setting. It runs on every way out of this
        // block, including a failed conversion. A font without a callback is skipped.
        struct Notify {
            TfsFontObject& Font;
            ~Notify()
            {
                if (Font.Changed)
                    Font.Changed();
            }
        } notify{self};
        // Style keeps the four flag bits, 1 + 2 + 4 + 8 = 15. Charset keeps the low byte, so 300
        // becomes 44. Pitch is limited to the three declared values, so 7 becomes 2, fpFixed.
        if (name == "NAME")
            f.Name = qv::VarToStr(value);
        else if (name == "SIZE")
            f.SetSize(value.AsInteger());
        else if (name == "HEIGHT")
            f.Height = value.AsInteger();
        else if (name == "COLOR")
            f.Color = value.AsInteger();
        else if (name == "STYLE")
            f.Style = static_cast<qv::TFontStyles>(SetBits(value) & 15);
        else if (name == "CHARSET")
            f.Charset = value.AsInteger() & 255;
        else if (name == "PITCH")
            f.Pitch = static_cast<qv::TFontPitch>(std::clamp(value.AsInteger(), 0, 2));
    } else if (cls == &PenClass()) {
        qv::TPen& p = Checked<TfsPenObject>(object, cls, name).Pen();
        // The limits match the enumerations declared in TFunctions: sixteen modes give 0 to 15 and
        // seven styles give 0 to 6. A longer list there needs a higher limit here. A negative
        // width becomes 0.
        if (name == "COLOR")
            p.Color = value.AsInteger();
        else if (name == "MODE")
            p.Mode = static_cast<qv::TPenMode>(std::clamp(value.AsInteger(), 0, 15));
        else if (name == "STYLE")
            p.Style = static_cast<qv::TPenStyle>(std::clamp(value.AsInteger(), 0, 6));
        else if (name == "WIDTH")
            p.Width = std::max(value.AsInteger(), 0);
    } else if (cls == &BrushClass()) {
        qv::TBrush& b = Checked<TfsBrushObject>(object, cls, name).Brush();
        // Eight brush styles are declared, hence the range 0 to 7; a style of 9 is stored as 7,
        // bsDiagCross.
        if (name == "COLOR")
            b.Color = value.AsInteger();
        else if (name == "STYLE")
            b.Style = static_cast<qv::TBrushStyle>(std::clamp(value.AsInteger(), 0, 7));
    } else if (cls == &CanvasClass()) {
        // Assigning a tool copies its settings, as the class library's Assign does.
        auto& self = Checked<TfsCanvasObject>(object, cls, name);
        // The settings are copied into the canvas's own tool, so the object the script assigned
        // stays independent and may be freed afterwards. When the value yields no object, the tool
        // keeps its settings.
        if (name == "BRUSH") {
            if (auto* b = CheckedArgument<TfsBrushObject>(value, &BrushClass(), name))
                self.BrushObject().Brush() = b->Brush();
        } else if (name == "FONT") {
            if (auto* f = CheckedArgument<TfsFontObject>(value, &FontClass(), name))
                self.FontObject().Font() = f->Font();
        } else if (name == "PEN") {
            if (auto* p = CheckedArgument<TfsPenObject>(value, &PenClass(), name))
                self.PenObject().Pen() = p->Pen();
        }
    } else if (cls == &GraphicClass()) {
        // The setters are virtual: a bitmap resizes its pixels, a metafile changes only its stated
        // size, and a JPEG ignores the call.
        auto& self = Checked<TfsGraphicObject>(object, cls, name);
        if (name == "HEIGHT")
            self.SetHeight(value.AsInteger());
        else if (name == "WIDTH")
            self.SetWidth(value.AsInteger());
    }
}

} // namespace

// Declares the graphics names in one script. The constants and enumerations come first, then the
// classes, with each ancestor declared before its descendants.
TFunctions::TFunctions(TfsScript* script)
    : TfsRTTIModule(script)
{
    TfsScript& s = *script;
    // Has to come first: the next line uses the result of FindClass without a test, and this call
    // sees to it that TPersistent exists.
    LinkClassLibraryRoots(s);
    const TfsHostClass* persistent = s.FindClass("TPersistent")->HostClass;
    // Only the classes directly below TPersistent are linked. TMetafile, TBitmap, TJPEGImage and
    // TMetafileCanvas reach it through TGraphic or TCanvas.
    for (const TfsRttiClass* root : {&FontClass(), &PenClass(), &BrushClass(), &CanvasClass(), &GraphicClass(), &PictureClass()})
        root->LinkParent(persistent);

    for (const ColorName& c : ColorNames)
        DeclareColorConstant(s, c.Name);
    // A flag enumeration numbers its names 1, 2, 4 and 8, which is what SetBits combines, so bold
    // with italic is 3.
    s.DeclareFlagEnum("TFontStyles", "fsBold, fsItalic, fsUnderline, fsStrikeout");
    // In the plain enumerations a name's position is its value, and WriteMember casts that number
    // straight to the platform type. The order here must therefore stay equal to the order there.
    s.DeclareEnum("TFontPitch", "fpDefault, fpVariable, fpFixed");
    s.DeclareEnum("TPenStyle", "psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame");
    s.DeclareEnum("TPenMode", "pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen, "
                              "pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor");
    s.DeclareEnum("TBrushStyle", "bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross");

    // Declares a class under its own name. A null result is turned into an exception, so the calls
    // below can use the pointer unchecked.
    auto declare = [&s](const TfsRttiClass& cls, const char* ancestor) {
        TfsClassVariable* c = s.DeclareClass(&cls, cls.ClassName(), ancestor);
        if (!c)
            throw qv::Exception("Identifier redeclared: '" + cls.ClassName() + "'");
        return c;
    };
    // Routes a property to the shared read and write functions, which tell the members apart by
    // class and name. A read-only property gets an empty setter.
    auto property = [](TfsClassVariable* c, const char* name, const char* type, bool writable = true) {
        c->DeclareProperty(name, type, &ReadMember, writable ? TfsHostSetEvent(&WriteMember) : TfsHostSetEvent());
    };

    TfsClassVariable* c = declare(FontClass(), "TPersistent");
    c->DeclareConstructor("constructor Create", &InvokeMember);
    c->DeclareMethod("procedure Free", &InvokeMember);
    // The first entry spells out std::pair so that the type of the list can be deduced from it;
    // the entries in bare braces then convert to that type.
    for (auto [name, type] : {std::pair{"Charset", "Integer"}, {"Color", "TColor"}, {"Height", "Integer"}, {"Name", "String"},
             {"Pitch", "TFontPitch"}, {"Size", "Integer"}, {"Style", "TFontStyles"}})
        property(c, name, type);

    c = declare(PenClass(), "TPersistent");
    c->DeclareConstructor("constructor Create", &InvokeMember);
    c->DeclareMethod("procedure Free", &InvokeMember);
    for (auto [name, type] : {std::pair{"Color", "TColor"}, {"Mode", "TPenMode"}, {"Style", "TPenStyle"}, {"Width", "Integer"}})
        property(c, name, type);

    c = declare(BrushClass(), "TPersistent");
    c->DeclareConstructor("constructor Create", &InvokeMember);
    c->DeclareMethod("procedure Free", &InvokeMember);
    property(c, "Color", "TColor");
    property(c, "Style", "TBrushStyle");

    c = declare(CanvasClass(), "TPersistent");
    c->DeclareConstructor("constructor Create", &InvokeMember);
    c->DeclareMethod("procedure Free", &InvokeMember);
    c->DeclareMethod("procedure Draw(X, Y: Integer; Graphic: TGraphic)", &InvokeMember);
    c->DeclareMethod("procedure Ellipse(X1, Y1, X2, Y2: Integer)", &InvokeMember);
    c->DeclareMethod("procedure LineTo(X, Y: Integer)", &InvokeMember);
    c->DeclareMethod("procedure MoveTo(X, Y: Integer)", &InvokeMember);
    c->DeclareMethod("procedure Rectangle(X1, Y1, X2, Y2: Integer)", &InvokeMember);
    c->DeclareMethod("procedure RoundRect(X1, Y1, X2, Y2, X3, Y3: Integer)", &InvokeMember);
    c->DeclareMethod("procedure StretchDraw(X1, Y1, X2, Y2: Integer; Graphic: TGraphic)", &InvokeMember);
    c->DeclareMethod("function TextHeight(const Text: string): Integer", &InvokeMember);
    c->DeclareMethod("procedure TextOut(X, Y: Integer; const Text: string)", &InvokeMember);
    c->DeclareMethod("function TextWidth(const Text: string): Integer", &InvokeMember);
    // Reaches InvokeMember as PIXELS.GET and PIXELS.SET, not ReadMember and WriteMember, because
    // the two indexes have to be passed as parameters.
    c->DeclareIndexProperty("Pixels", "Integer, Integer", false, &InvokeMember, "TColor");
    property(c, "Brush", "TBrush");
    property(c, "Font", "TFont");
    property(c, "Pen", "TPen");

    c = declare(GraphicClass(), "TPersistent");
    // Declared for the descendants' sake: TBitmap and TMetafile inherit this constructor along
    // with Free and the file methods.
    c->DeclareConstructor("constructor Create", &InvokeMember);
    c->DeclareMethod("procedure Free", &InvokeMember);
    c->DeclareMethod("procedure LoadFromFile(const Filename: string)", &InvokeMember);
    c->DeclareMethod("procedure SaveToFile(const Filename: string)", &InvokeMember);
    property(c, "Height", "Integer");
    property(c, "Width", "Integer");

    c = declare(PictureClass(), "TPersistent");
    c->DeclareConstructor("constructor Create", &InvokeMember);
    c->DeclareMethod("procedure Free", &InvokeMember);
    c->DeclareMethod("procedure LoadFromFile(const Filename: string)", &InvokeMember);
    c->DeclareMethod("procedure SaveToFile(const Filename: string)", &InvokeMember);
    // The size comes from the loaded graphic and cannot be assigned, so WriteMember has no branch
    // for pictures.
    property(c, "Height", "Integer", false);
    property(c, "Width", "Integer", false);

    // Adds no members of its own; what a script can do with a metafile comes from TGraphic.
    declare(MetafileClass(), "TGraphic");
    c = declare(MetafileCanvasClass(), "TCanvas");
    // Replaces the constructor inherited from TCanvas, as a recording needs its metafile from the
    // start. InvokeMember does not read the second parameter.
    c->DeclareConstructor("constructor Create(AMetafile: TMetafile; ReferenceDevice: Integer)", &InvokeMember);

    c = declare(BitmapClass(), "TGraphic");
    // Read-only, because the canvas belongs to the bitmap. A script draws through it but cannot
    // exchange it.
    property(c, "Canvas", "TCanvas", false);
}

} // namespace graphics

void RegisterGraphicsRtti()
{
    // The class library is registered first, so it stands in the list ahead of this module, whose
    // classes build on its roots.
    RegisterClassesModule();
    auto& classes = LibraryModuleClasses();
    TfsRTTIModuleClass make = &CreateModule<graphics::TFunctions>;
    // The address of the CreateModule instance identifies the module, so a repeated call finds it
    // and does not add it twice.
    if (std::find(classes.begin(), classes.end(), make) == classes.end())
        classes.push_back(make);
}

void UnregisterGraphicsRtti()
{
    // Takes out this module alone; the class library registered along with it stays in the list.
    // Calling this when the module is absent does nothing.
    std::erase(LibraryModuleClasses(), &CreateModule<graphics::TFunctions>);
}

}
