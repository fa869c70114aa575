// The class library module: scripts using string lists, lists, streams in a temporary folder,
// collections, components and the XML classes; handle errors; reflected properties and events
// bound to script routines.
#include "tests/script/ScriptHost.h"

#include "script/fs_iclassesrtti.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <sstream>

namespace fs {
namespace {

using test::ScriptHost;

// One table row: a program and the text it must produce. The fields are bare pointers, so a text
// that is not a literal has to outlive the table, as roundTrip does in XmlClasses. CheckTable
// compares Expected whole; the loops that cut the output to its length accept a row whose message
// ends in an unknown handle number.
struct ScriptCase {
    const char* Name;
    const char* Program; // PascalScript
    const char* Expected; // printed lines, or ending in "error: <message>"
};

class ClassesRtti : public ::testing::Test {
protected:
    // Runs once before the first fixture object is built, so the host member of each test is
    // constructed with the module already registered.
    static void SetUpTestSuite() { RegisterClassesModule(); }

    // Gives back the output of this one program. The host is shared by all the programs of a test,
    // and the tables rely on nothing from an earlier row appearing in a later result.
    std::string Run(std::string_view program) { return host.Run("PascalScript", program); }

    void CheckTable(std::span<const ScriptCase> cases)
    {
        for (const ScriptCase& c : cases) {
            SCOPED_TRACE(c.Name);
            EXPECT_EQ(Run(c.Program), c.Expected);
        }
    }

    ScriptHost host;
};

// Find on the sorted apple, fig, pear writes 1 for 'fig' and, for the absent 'kiwi', 2: the place
// between fig and pear where it would go. Text ends its last line with \r\n and Print adds \n,
// hence the "\r\n\n" in the expected texts. Setting Values['d'] for an unknown name appends 'd=4',
// here at index 2.
const ScriptCase kStrings[] = {
    {"string list without own constructor, default property, names and values",
        "var S: TStringList; begin S := TStringList.Create; S.Add('b=2'); S.Add('a=1'); S[0] := 'c=3';"
        " Print(S.Count); Print(S.Names[0]); Print(S.Values['a']); S.Values['d'] := '4'; Print(S.CommaText);"
        " Print(S.IndexOfName('d')); Print(S.ClassName); S.Free end.",
        "2\nc\n1\nc=3,a=1,d=4\n2\nTStringList\n"},
    {"sorted list, Find writes back its index, duplicates refused",
        "var S: TStringList; i: Integer; begin S := TStringList.Create; S.CommaText := 'pear,apple,fig';"
        " S.Sorted := True; Print(S.Text); Print(S.Find('fig', i)); Print(i); Print(S.Find('kiwi', i)); Print(i);"
        " S.Duplicates := dupError; S.Add('fig') end.",
        "apple\r\nfig\r\npear\r\n\nTrue\n1\nFalse\n2\nerror: String list does not allow duplicates"},
    {"objects of lines, Move and Delete",
        "var S: TStringList; L: TList; begin S := TStringList.Create; L := TList.Create;"
        " S.AddObject('x', L); S.Insert(0, 'y'); Print(S.IndexOfObject(L)); Print(TList(S.Objects[1]).Count);"
        " S.Move(1, 0); Print(S[0]); S.Delete(0); Print(S.Text) end.",
        "1\n0\nx\ny\r\n\n"},
    {"index outside the list", "var S: TStringList; begin S := TStringList.Create; S.Add('a'); Print(S[1]) end.",
        "error: List index out of bounds (1)"},
    {"negative index write", "var S: TStringList; begin S := TStringList.Create; S[-1] := 'a' end.",
        "error: List index out of bounds (-1)"},
    {"Names out of range", "var S: TStringList; begin S := TStringList.Create; Print(S.Names[0]) end.",
        "error: List index out of bounds (0)"},
    {"a method declared for TStrings on a TStringList and Assign",
        "var A, B: TStringList; begin A := TStringList.Create; B := TStringList.Create; A.Text := 'p'#13#10'q';"
        " B.Assign(A); Print(B.CommaText) end.",
        "p,q\n"},
};

TEST_F(ClassesRtti, StringLists)
{
    CheckTable(kStrings);
}

// Remove returns the index the object had, or -1 when it is not there, so removing A twice gives 0
// and then -1. In the last row freeing O also frees C, which it owns, so the next use of C fails
// although the script never freed it.
const ScriptCase kLists[] = {
    {"add, index, remove",
        "var L: TList; A, B: TObject; begin L := TList.Create; A := TObject.Create; B := TObject.Create;"
        " Print(L.Add(A)); Print(L.Add(B)); Print(L.IndexOf(B)); Print(L.Remove(A)); Print(L.Remove(A));"
        " L.Insert(0, A); Print(L.IndexOf(A)); Print(L.Count); L.Delete(1); Print(L.Count) end.",
        "0\n1\n1\n0\n-1\n0\n2\n1\n"},
    {"list Items out of range", "var L: TList; begin L := TList.Create; L[0] := nil end.", "error: List index out of bounds (0)"},
    {"empty collection",
        "var C: TCollection; begin C := TCollection.Create; Print(C.Count); Print(C[0]) end.",
        "0\nerror: List index out of bounds (0)"},
    {"owned components go with their owner",
        "var O, C: TComponent; begin O := TComponent.Create(nil); C := TComponent.Create(O); C.Name := 'Child';"
        " C.Tag := 7; Print(TComponent(C.Owner).ClassName); Print(C.Name + IntToStr(C.Tag)); O.Free; Print(C.Tag) end.",
        "TComponent\nChild7\nerror: Invalid object reference: "},
};

TEST_F(ClassesRtti, ListsCollectionsComponents)
{
    for (const ScriptCase& c : kLists) {
        SCOPED_TRACE(c.Name);
        // A freed component's handle number depends on the table: compare up to it.
        std::string out = Run(c.Program);
        // substr returns the whole output when it is shorter than Expected, so an output cut short
        // still fails the comparison.
        EXPECT_EQ(out.substr(0, std::strlen(c.Expected)), c.Expected);
    }
}

TEST_F(ClassesRtti, StreamsInTemporaryFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string file = dir.filePath("data.txt").toStdString();
    // Write limits its count to the string: 'ab' with 99 writes 2 bytes and the size goes from 5
    // to 7. Read stops at the end, so asking for 10 gives 5, and CopyFrom with 0 copies all 7
    // bytes. The seek to 5000000000 needs positions wider than 32 bits. The last path goes through
    // a regular file as if it were a folder, which gives the "Not a directory" reason.
    std::string program = "var M: TMemoryStream; F: TFileStream; S: TStringList; B: String; n: Integer;\n"
                          "begin M := TMemoryStream.Create; Print(M.Write('hello', 5)); Print(M.Position); Print(M.Size);\n"
                          " M.Position := 0; n := M.Read(B, 10); Print(n); Print(B);\n"
                          " Print(M.Write('ab', 99)); Print(M.Size);\n"
                          " F := TFileStream.Create('"
        + file + "', fmCreate); M.Position := 0; Print(F.CopyFrom(M, 0)); F.Free;\n"
                 " S := TStringList.Create; S.LoadFromFile('"
        + file + "'); Print(S.Text);\n"
                 " F := TFileStream.Create('"
        + file + "', fmOpenRead); Print(F.Seek(-2, soFromEnd)); n := F.Read(B, 2); Print(B);\n"
                 " Print(F.Seek(StrToInt64('5000000000'), soFromBeginning)); Print(F.Position); F.Free;\n"
                 " F := TFileStream.Create('"
        + file + "/missing', fmOpenRead) end.";
    std::string out = Run(program);
    std::string expected = "5\n5\n5\n5\nhello\n2\n7\n7\nhelloab\r\n\n5\nab\n5000000000\n5000000000\nerror: Cannot open file \"" + file + "/missing\". Not a directory";
    EXPECT_EQ(out, expected);
}

TEST_F(ClassesRtti, XmlClasses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string file = dir.filePath("doc.xml").toStdString();
    // Kept in a named string because the table row stores only its c_str(). Root first holds a, b;
    // InsertItem(0, Root[1]) moves b to the front instead of adding it twice, so the reloaded
    // names print as "ba" and the count stays 2. The stream is rewound between saving and loading.
    const std::string roundTrip = "var D, E: TfsXMLDocument; I: TfsXMLItem; M: TMemoryStream; begin D := TfsXMLDocument.Create;"
                                  " D.Root.Name := 'doc'; I := TfsXMLItem.Create; I.Name := 'a'; D.Root.AddItem(I); D.Root.Add.Name := 'b';"
                                  " D.Root.InsertItem(0, D.Root[1]); M := TMemoryStream.Create; D.SaveToStream(M); M.Position := 0;"
                                  " E := TfsXMLDocument.Create; E.LoadFromStream(M); Print(E.Root[0].Name + E.Root[1].Name);"
                                  " E.SaveToFile('"
        + file + "'); D.LoadFromFile('" + file + "'); Print(D.Root.Count) end.";
    // FindItem creates a missing item and returns the existing one on the second call, so the
    // count stays 1. Find('X') gives 0 for the item named 'x', so names match without regard to
    // case. The last row expects just "error: ", which leaves the wording of that message open.
    const ScriptCase cases[] = {
        {"FindItem appends once, props, parent and root",
            "var R, X: TfsXMLItem; begin R := TfsXMLItem.Create; R.Name := 'root'; X := R.FindItem('x');"
            " Print(R.FindItem('x') = X); Print(R.Count); X.Prop['a'] := 'v'; Print(X.Text); Print(R.Find('X'));"
            " Print(TfsXMLItem(X.Parent).Name); Print(X.Root = R); Print(R[0].Prop['a']); R.Free end.",
            "True\n1\na=\"v\"\n0\nroot\nTrue\nv\n"},
        {"items moved between trees and a document round trip through a stream",
            roundTrip.c_str(),
            "ba\n2\n"},
        {"an item freed with its parent is no longer reachable",
            "var R, X: TfsXMLItem; begin R := TfsXMLItem.Create; X := R.Add; R.Clear; X.Name := 'gone' end.",
            "error: Invalid object reference: "},
        {"a document root cannot be moved", "var D: TfsXMLDocument; R: TfsXMLItem; begin D := TfsXMLDocument.Create;"
                                            " R := TfsXMLItem.Create; R.AddItem(D.Root) end.",
            "error: The root item of a document cannot be moved or freed"},
        {"an item cannot become its own child", "var R: TfsXMLItem; begin R := TfsXMLItem.Create; R.Add.AddItem(R) end.",
            "error: "},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string out = Run(c.Program);
        EXPECT_EQ(out.substr(0, std::strlen(c.Expected)), c.Expected) << out;
    }
}

// A tree built item by item costs the same per item however large it grows (a chain 64,000
// deep), and the items a run leaves outside any tree are freed with their trees when it ends.
TEST_F(ClassesRtti, XmlItemsBuiltOneByOneAndFreedWhenTheRunEnds)
{
    // X steps down one level on each pass, so it ends 64000 levels below R, while L belongs to no
    // tree. Printing an object variable gives its handle number, which lets the test look for all
    // three after the run.
    const std::string out = Run("var R, X, L: TfsXMLItem; i: Integer; begin R := TfsXMLItem.Create; X := R;"
                                " for i := 1 to 64000 do X := X.Add; X.Name := 'deepest'; L := TfsXMLItem.Create;"
                                " Print(R); Print(X); Print(L); Print(TfsXMLItem(X.Root) = R) end.");
    // If the program failed, its error text does not parse as a number, the stream stops and last
    // stays empty, so the assertion below ends the test before any handle is looked up.
    std::istringstream lines(out);
    int root = 0, deepest = 0, lone = 0;
    std::string last;
    lines >> root >> deepest >> lone >> last;
    ASSERT_EQ(last, "True") << out;
    for (const int handle : {root, deepest, lone}) {
        SCOPED_TRACE(handle);
        ASSERT_GT(handle, 0);
        EXPECT_THROW(ObjectTable().Find(handle), qv::Exception) << "the item outlived its run";
    }
    // The same host must still build and read a tree after that cleanup.
    EXPECT_EQ(Run("var R: TfsXMLItem; begin R := TfsXMLItem.Create; R.Add.Name := 'again'; Print(R[0].Name) end."),
        "again\n");
}

// A document loads from a script's stream up to its end and leaves the rest to be read; file
// errors give the system's reason.
TEST_F(ClassesRtti, XmlDocumentsReadOnlyTheirOwnBytesAndNameFileFaults)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    // The declaration takes 21 bytes and the elements 11, so loading must stop at position 32 of
    // the 36 written. The following Read asks for 10 bytes and gets the four of "tail".
    EXPECT_EQ(Run("var D: TfsXMLDocument; M: TMemoryStream; S: String; begin M := TMemoryStream.Create;"
                  " M.Write('<?xml version=\"1.0\"?><a><b/></a>tail', 36); M.Position := 0; D := TfsXMLDocument.Create;"
                  " D.LoadFromStream(M); Print(M.Position); M.Read(S, 10); Print(S); Print(D.Root[0].Name) end."),
        "32\ntail\nb\n");
    struct Row {
        std::string call;
        std::string message;
    };
    const Row rows[] = {
        {"LoadFromFile('" + folder + "/missing.xml')",
            "Cannot open file \"" + folder + "/missing.xml\". No such file or directory"},
        {"LoadFromFile('" + folder + "')", "Cannot open file \"" + folder + "\". Is a directory"},
        {"SaveToFile('" + folder + "/no/such.xml')",
            "Cannot create file \"" + folder + "/no/such.xml\". No such file or directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        EXPECT_EQ(Run("var D: TfsXMLDocument; begin D := TfsXMLDocument.Create; D." + row.call + " end."),
            "error: " + row.message);
    }
}

// Objects made and freed in a loop, run after run, leave the handle table as large as it was;
// the handle of a freed object stays invalid while later objects take new handles.
TEST_F(ClassesRtti, TheHandleTableHoldsOnlyLivingObjects)
{
    // Compared with the count at the start and not with zero, so objects that existed before this
    // test do not matter.
    const std::size_t before = ObjectTable().Count();
    // Each pass frees what it made, but the last tree is left for the end of the run, so both ways
    // of leaving the table are covered. S is printed after its Free, which gives the handle of an
    // object that is already gone.
    const std::string loop = "var S: TStringList; L: TList; R: TfsXMLItem; i: Integer; begin"
                             " for i := 1 to 3000 do begin S := TStringList.Create; L := TList.Create;"
                             " S.AddObject('x', L); L.Free; S.Free; R := TfsXMLItem.Create; R.Add.Add.Name := 'n';"
                             " R.Free end; R := TfsXMLItem.Create; R.Add; Print(S) end.";
    std::vector<std::string> stale;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        std::string out = Run(loop);
        ASSERT_EQ(out.find("error"), std::string::npos) << out;
        stale.push_back(out.substr(0, out.find('\n')));
        EXPECT_EQ(ObjectTable().Count(), before);
    }
    for (const std::string& handle : stale) {
        SCOPED_TRACE(handle);
        // A hundred more lists are made first: if a freed handle were given out again, the cast
        // number could reach a living list and print a count instead of the error.
        EXPECT_EQ(Run("var S: TStringList; i: Integer; begin for i := 1 to 100 do begin S := TStringList.Create; S.Free end;"
                      " Print(TStringList(" + handle + ").Count) end."),
            "error: Invalid object reference: " + handle);
    }
}

// The handle table keeps wrong integers and nil objects from reaching memory.
TEST_F(ClassesRtti, HandleErrors)
{
    // The casts themselves raise nothing here; the messages come when a member is used or an
    // argument is passed. They name the class that the use requires, so reading Count through a
    // TStringList cast reports TStrings.
    const ScriptCase cases[] = {
        {"integer that names no object", "begin Print(TStringList(123456).Count) end.", "error: Invalid object reference: 123456"},
        {"object of the wrong class", "var L: TList; begin L := TList.Create; Print(TStringList(L).Count) end.",
            "error: Object of class TList is not a TStrings"},
        {"wrong class as argument", "var S: TStringList; L: TList; begin S := TStringList.Create; L := TList.Create;"
                                    " S.LoadFromStream(TStream(L)) end.",
            "error: Object of class TList is not a TStream"},
        {"write through nil", "var S: TStringList; begin S.Text := 'a' end.", "error: Object reference is nil"},
        {"reflected write through nil", "var C: TComponent; begin C.Name := 'a' end.", "error: Object reference is nil"},
        {"method through nil", "var S: TStringList; begin S.Add('a') end.", "error: Object reference is nil"},
        {"use after Free", "var S: TStringList; begin S := TStringList.Create; S.Free; S.Add('a') end.",
            "error: Invalid object reference: "},
        {"abstract class", "var S: TStrings; begin S := TStrings.Create end.", "error: Cannot create an instance of an abstract class"},
        {"assign between unrelated classes", "var S: TStringList; C: TCollection; begin S := TStringList.Create;"
                                             " C := TCollection.Create; S.Assign(C) end.",
            "error: Cannot assign a TCollection to a TStringList"},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string out = Run(c.Program);
        EXPECT_EQ(out.substr(0, std::strlen(c.Expected)), c.Expected);
    }
}

TEST_F(ClassesRtti, ReadOnlyMembersRefusedAtCompile)
{
    const char* programs[] = {
        "var S: TStringList; begin S.Count := 1 end.",
        "var M: TMemoryStream; begin M.Size := 1 end.",
        "var C: TComponent; begin C.Owner := nil end.",
        "var S: TStringList; begin S.Names[0] := 'a' end.",
    };
    for (const char* p : programs) {
        SCOPED_TRACE(p);
        // rfind with position 0 looks for a match at the very start only, so this is a "begins
        // with" test that ignores whatever follows in the compiler's message.
        EXPECT_EQ(host.Compile("PascalScript", p).rfind("Left side cannot be assigned to", 0), 0u);
    }
}

// A reflected class of the host with a published property and an event, bound to a routine.
struct Gadget {
    // In the test below the gadget is a local variable and the host a fixture member, so this runs
    // while the host still exists and still has the gadget's address under the name G.
    ~Gadget() { qv::Reflection::ObjectDestroyed(this); }
    int Level = 0;
    qv::EventSlots Events;
};

const qv::ClassInfo& GadgetClass()
{
    // The lambda runs on the first call only, so the class is registered once and later calls
    // return the same reference. The accessors cast the untyped pointer straight to Gadget, so
    // objects given to a script under this class must really be Gadgets.
    static const qv::ClassInfo& cls = [] () -> const qv::ClassInfo& {
        qv::ClassInfo& c = qv::Reflection::RegisterClass("TGadget", ClassesInfo().Object);
        qv::PropertyInfo level;
        level.Name = "Level";
        level.TypeName = "Integer";
        level.Get = [](const void* o) { return qv::Variant(static_cast<const Gadget*>(o)->Level); };
        level.Set = [](void* o, const qv::Variant& v) { static_cast<Gadget*>(o)->Level = v.AsInteger(); };
        c.AddProperty(level);
        c.AddEventSlot("OnKeyPress", qv::EventKind::KeyPress, [](void* o) { return &static_cast<Gadget*>(o)->Events; });
        return c;
    }();
    return cls;
}

TEST_F(ClassesRtti, ReflectedPropertiesAndEvents)
{
    ASSERT_NE(DeclareReflectedClass(host.Library, GadgetClass(), "TObject"), nullptr);
    Gadget gadget;
    host.Library.DeclareObject("G", &gadget, HostClassOf(GadgetClass()));
    // The event is bound by assigning the routine's name as a string. Key takes its parameter by
    // var, so the 'Z' it assigns has to travel back to whoever fires the event.
    std::string program = "procedure Key(Sender: TObject; var Key: String); begin Print(Key); Key := 'Z' end;\n"
                          "begin G.Level := 4; Print(G.Level); G.OnKeyPress := 'Key' end.";
    EXPECT_EQ(Run(program), "4\n");
    EXPECT_EQ(gadget.Level, 4);

    // Fire is called after the run has ended: the handler stays bound to the compiled script. The
    // handler prints the "a" it received, and args[0] then holds the "Z" it wrote.
    std::vector<qv::Variant> args{qv::Variant("a")};
    host.Output.clear();
    EXPECT_TRUE(gadget.Events.Fire("OnKeyPress", {&gadget, &GadgetClass()}, args));
    EXPECT_EQ(host.Output, "a\n");
    EXPECT_EQ(args[0].AsString(), "Z");

    // A name that is no routine, then removing the handler.
    EXPECT_EQ(Run("var x: Integer; begin G.OnKeyPress := 'x' end."), "error: Event handler must be a procedure");
    // Binds the handler again after the program that was refused, so that ClearScript has a live
    // one to remove.
    Run(program);
    EXPECT_TRUE(static_cast<bool>(gadget.Events.Get("OnKeyPress")));
    // Clearing the script frees its adapters: the event must not reach a freed one.
    host.Script.ClearScript();
    EXPECT_FALSE(gadget.Events.Fire("OnKeyPress", {&gadget, &GadgetClass()}, args));
}

TEST_F(ClassesRtti, ModuleOrderAfterStandardLibrary)
{
    // Taken by reference, so the count at the end sees what the second registration did. The
    // module must sit at index 1, directly after the first one, and registering it again must not
    // add it twice.
    auto& modules = LibraryModuleClasses();
    ASSERT_GE(modules.size(), 2u);
    EXPECT_EQ(modules[1], &CreateModule<classes::TFunctions>);
    RegisterClassesModule();
    EXPECT_EQ(std::count(modules.begin(), modules.end(), &CreateModule<classes::TFunctions>), 1);
}

}
}
