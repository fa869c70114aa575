// The script engine's element-only XML tree: attributes, escaping, reading and writing.
#include "script/fs_xml.h"

#include "platform/Exception.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <sstream>

using namespace fs;

TEST(fs_xml, EscapeAndUnescapeAttributeValues)
{
    // The column readBack is what the default form yields after unescaping. It differs from value
    // where the value already held a complete reference; the kept form gives back the value
    // exactly in every row.
    struct Case {
        const char* value;
        const char* escaped;
        const char* kept; // with KeepReferences::Yes
        const char* readBack;
    } cases[] = {
        {"plain", "plain", "plain", "plain"},
        {"a\"b", "a&#34;b", "a&#34;b", "a\"b"},
        {"<x>", "&#60;x&#62;", "&#60;x&#62;", "<x>"},
        {"line\r\nnext", "line&#13;&#10;next", "line&#13;&#10;next", "line\r\nnext"},
        {"a & b", "a & b", "a & b", "a & b"}, // a lone ampersand stays as it is
        {"&", "&", "&", "&"},
        // A reference in the value is written as it stands and reads back as its character,
        // unless it is kept.
        {"&quot;", "&#34;", "&#38;quot;", "\""},
        {"x&quot;quot;", "x&#34;quot;", "x&#38;quot;quot;", "x\"quot;"},
        {"'&#65;'", "'&#65;'", "'&#38;#65;'", "'A'"},
        {"&#", "&#", "&#38;#", "&#"},
    };
    // Unescaping must be a single pass. The kept form of "x&quot;quot;" is "x&#38;quot;quot;"; its
    // "&#38;" becomes an ampersand, and scanning again from there would wrongly turn "&quot;" into
    // a quote.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(EscapeAttribute(c.value), c.escaped);
        EXPECT_EQ(UnescapeAttribute(EscapeAttribute(c.value)), c.readBack);
        EXPECT_EQ(EscapeAttribute(c.value, KeepReferences::Yes), c.kept);
        EXPECT_EQ(UnescapeAttribute(EscapeAttribute(c.value, KeepReferences::Yes)), c.value);
    }
    // Besides numeric references only &quot; is decoded here; &amp; passes through unchanged, so
    // an ampersand has to be written as &#38;.
    EXPECT_EQ(UnescapeAttribute("&#60;&#62;&quot;&amp;"), "<>\"&amp;");
    // 321 is 256 + 65, and 65 is "A".
    EXPECT_EQ(UnescapeAttribute("&#321;"), "A"); // low 8 bits of the code
    EXPECT_EQ(UnescapeAttribute("a&#12"), "a&#12");  // no semicolon: left as it is
    // Once a semicolon closes the reference, the part between must be a number that fits: a
    // letter, nothing at all or too many digits raise an exception.
    EXPECT_THROW(UnescapeAttribute("&#1x;"), qv::Exception);
    EXPECT_THROW(UnescapeAttribute("&#;"), qv::Exception);
    EXPECT_THROW(UnescapeAttribute("&#99999999999;"), qv::Exception);
}

TEST(fs_xml, PropReadsAndWritesAttributesInPlace)
{
    TfsXMLItem item;
    // Text holds the attributes in their escaped, written form; Prop searches it without regard to
    // case and unescapes what it finds.
    item.Text = "text=\"&#60;b&#62;\" pos=\"1:4\"";
    EXPECT_EQ(item.Prop("text"), "<b>");
    EXPECT_EQ(item.Prop("TEXT"), "<b>");
    EXPECT_EQ(item.Prop("pos"), "1:4");
    EXPECT_EQ(item.Prop("os"), ""); // only a whole name after a blank counts
    EXPECT_EQ(item.Prop("missing"), "");

    item.SetProp("Text", "say \"hi\"");
    // The existing attribute is replaced where it stands, so the order is kept, but its name takes
    // the spelling of the latest call.
    EXPECT_EQ(item.Text, "Text=\"say &#34;hi&#34;\" pos=\"1:4\"");
    item.SetProp("extra", "a&b");
    EXPECT_EQ(item.Text, "Text=\"say &#34;hi&#34;\" pos=\"1:4\" extra=\"a&b\"");

    TfsXMLItem empty;
    // The separating blank is added only when needed: none before the first attribute, and no
    // second one after a text that already ends in a blank.
    empty.SetProp("a", "1");
    EXPECT_EQ(empty.Text, "a=\"1\"");
    TfsXMLItem trailing;
    trailing.Text = "a=\"1\" ";
    trailing.SetProp("b", "2");
    EXPECT_EQ(trailing.Text, "a=\"1\" b=\"2\"");
}

TEST(fs_xml, ChildListOwnershipAndMoves)
{
    TfsXMLItem root;
    TfsXMLItem* a = root.Add();
    a->Name = "a";
    TfsXMLItem* b = root.Add();
    b->Name = "b";
    TfsXMLItem* c = a->Add();
    c->Name = "c";
    EXPECT_EQ(c->Root(), &root);
    EXPECT_EQ(root.Find("B"), 1);
    EXPECT_EQ(root.Find("x"), -1);

    // An item has one parent at a time, so adding it elsewhere must first take it out of the old
    // list; otherwise two parents would hold the same child.
    b->AddItem(c); // moved from a to b
    EXPECT_EQ(a->Count(), 0);
    EXPECT_EQ(b->Items(0), c);
    EXPECT_EQ(c->Parent(), b);

    root.AddItem(a); // adding to its own parent again moves it to the end
    EXPECT_EQ(root.Items(0), b);
    EXPECT_EQ(root.Items(1), a);
    root.InsertItem(0, a);
    EXPECT_EQ(root.Items(0), a);

    // The root is an ancestor of c, so this would close a loop that Root() and any walk down the
    // tree could never leave. The count below shows that the refused calls changed nothing.
    EXPECT_THROW(c->AddItem(&root), qv::Exception); // no cycles
    EXPECT_THROW(c->AddItem(c), qv::Exception);
    EXPECT_EQ(root.Count(), 2);

    // Unlike Find, which answers -1, FindItem adds a missing item under the given name. The second
    // call, in other letters, finds that item and adds no other.
    TfsXMLItem* types = root.FindItem("types");
    EXPECT_EQ(root.Count(), 3);
    EXPECT_EQ(types->Name, "types");
    EXPECT_EQ(root.FindItem("TYPES"), types);

    TfsXMLItem copy;
    b->Data = 7;
    // The copy takes Data along with names and children. The order in root is now a, b, types, so
    // index 1 is b with its child c.
    copy.CopyTree(&root);
    ASSERT_EQ(copy.Count(), 3);
    EXPECT_EQ(copy.Items(1)->Data, 7);
    EXPECT_EQ(copy.Items(1)->Items(0)->Name, "c");
    // A null source is allowed and leaves the target empty.
    copy.CopyTree(nullptr);
    EXPECT_EQ(copy.Count(), 0);

    // This removes b and the c below it; neither pointer may be used from here on.
    root.Delete(1);
    EXPECT_EQ(root.Count(), 2);
    root.Clear();
    EXPECT_EQ(root.Count(), 0);
}

TEST(fs_xml, FindComparesEveryLetterWithoutCase)
{
    // Names are Windows-1250 bytes: \xE8 is "č", \xC8 "Č", \x9E "ž", \x8E "Ž", \x9D "ť", \x8D "Ť".
    TfsXMLItem root;
    // The literals are split after \xC8 because a hexadecimal escape takes in every hex digit that
    // follows, and the "a" of "as" is one.
    for (const char* name : {"\xC8" "as", "\x9E" "lu\x9D", "cas"})
        root.Add()->Name = name;
    const struct {
        const char* name;
        int found;
    } cases[] = {
        {"\xE8" "as", 0},
        {"\xC8" "AS", 0},
        {"\x8E" "LU\x8D", 1},
        {"\x9E" "lu\x8D", 1},
        {"CAS", 2},
        {"zlut", -1},
        {"\xE8" "a", -1},
    };
    for (const auto& c : cases) {
        // Accents count: "zlut" does not match the accented name, and a mere beginning of a name
        // is no match either.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(root.Find(c.name), c.found);
    }
    EXPECT_EQ(root.FindItem("\xE8" "as"), root.Items(0));
    // Still three items, so FindItem recognised the accented name in the other case and did not
    // add a duplicate.
    EXPECT_EQ(root.Count(), 3);
}

TEST(fs_xml, LoadsElementsAttributesAndComments)
{
    TfsXMLDocument doc;
    // The comment contains single and double hyphens on purpose: only the full closing mark may
    // end it.
    doc.LoadFromString("<?xml version=\"1.0\"?>\r\n<root a=\"1\">text is lost<!-- a - comment -- here -->"
                       "<child text=\"&#60;\"/><empty/><Other></other></root>");
    TfsXMLItem* root = doc.Root();
    EXPECT_EQ(root->Name, "root");
    EXPECT_EQ(root->Text, "a=\"1\"");
    ASSERT_EQ(root->Count(), 3);
    EXPECT_EQ(root->Items(0)->Name, "child");
    EXPECT_EQ(root->Items(0)->Prop("text"), "<");
    EXPECT_EQ(root->Items(1)->Name, "empty");
    EXPECT_EQ(root->Items(1)->Text, "");
    EXPECT_EQ(root->Items(2)->Name, "Other"); // closing tag differs only in case
    // Saving writes the tree, not the source: the line end after the declaration, the text and the
    // comment are gone, and an element without children takes the short form even if it was read
    // with a closing tag.
    EXPECT_EQ(doc.SaveToString(), "<?xml version=\"1.0\"?><root a=\"1\"><child text=\"&#60;\"/><empty/><Other/></root>");
}

TEST(fs_xml, StreamEndInsideTreeClosesOpenElements)
{
    TfsXMLDocument doc;
    // The closing tag of a is missing, yet this is accepted because the input ends between tags.
    // Ending within a tag is a fault, as the next test shows.
    doc.LoadFromString("<?xml version=\"1.0\"?><a><b/>");
    ASSERT_EQ(doc.Root()->Count(), 1);
    EXPECT_EQ(doc.Root()->Items(0)->Name, "b");
}

TEST(fs_xml, StructuralFaultsRaiseInvalidFileFormat)
{
    const char* bad[] = {
        "<root/>",                                 // no declaration
        "<?xml version=\"1.0\"?><a><b<c/></a>",    // less-than inside a tag
        "<?xml version=\"1.0\"?><a><b",            // tag cut off
        "<?xml version=\"1.0\"?><a></b>",          // closing tag of another name
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        TfsXMLDocument doc;
        try {
            doc.LoadFromString(text);
            ADD_FAILURE() << "no exception";
        } catch (const qv::Exception& e) {
            EXPECT_STREQ(e.what(), "Invalid file format");
        }
    }
    std::string deep = "<?xml version=\"1.0\"?>";
    // The elements are never closed, but that alone would be accepted, so it must be the depth
    // limit that raises the exception.
    for (int i = 0; i < XMLMaxDepth + 10; ++i)
        deep += "<a>";
    TfsXMLDocument doc;
    EXPECT_THROW(doc.LoadFromString(deep), qv::Exception);
}

TEST(fs_xml, StreamIsLeftAfterTheLastCharacterConsumed)
{
    // The text follows the document with no gap, so even one character read too many and not given
    // back would shorten "rest".
    std::istringstream stream("<?xml version=\"1.0\"?><a/>rest");
    TfsXMLDocument doc;
    doc.LoadFromStream(stream);
    std::string rest;
    stream >> rest;
    EXPECT_EQ(rest, "rest");
}

TEST(fs_xml, SaveAndLoadRoundTrip)
{
    TfsXMLDocument doc;
    doc.Root()->Name = "program";
    TfsXMLItem* item = doc.Root()->Add();
    item->Name = "string";
    // SetProp keeps complete references as they stand, so "&#65;" is later read as "A" and
    // "&quot;" as a quote. The value read back at the end therefore differs from the one set here.
    item->SetProp("text", "'&#65; \"q\" <tag> &quot; &#38;'");
    TfsXMLItem* nested = doc.Root()->Add();
    nested->Name = "expr";
    nested->Add()->Name = "op";
    std::string saved = doc.SaveToString();
    EXPECT_EQ(saved.find('\n'), std::string::npos);

    TfsXMLDocument again;
    again.LoadFromString(saved);
    // The saved form is stable: loading and saving it again must not escape anything twice.
    EXPECT_EQ(again.SaveToString(), saved);
    EXPECT_EQ(saved.substr(saved.find("<string")), "<string text=\"'&#65; &#34;q&#34; &#60;tag&#62; &#34; &#38;'\"/><expr><op/></expr></program>");
    EXPECT_EQ(again.Root()->Items(0)->Prop("text"), "'A \"q\" <tag> \" &'");
}

// Trees far deeper than any file may hold (scripts build them item by item) are copied, written
// and freed without recursion; a copy from inside the target's own tree copies it before the
// tree is cleared.
TEST(fs_xml, DeepTreesAreCopiedWrittenAndFreedWithoutRecursion)
{
    // With one call per level, a depth like this would be likely to exhaust the stack.
    constexpr int depth = 200000;
    auto root = std::make_unique<TfsXMLItem>();
    root->Name = "a";
    TfsXMLItem* deepest = root.get();
    for (int i = 0; i < depth; ++i) {
        deepest = deepest->Add();
        deepest->Name = "a";
    }
    EXPECT_EQ(deepest->Root(), root.get());
    TfsXMLDocument doc;
    doc.Root()->CopyTree(root.get());
    const std::string saved = doc.SaveToString();
    // There are depth + 1 items. Each outer one takes 7 characters, "<a>" and "</a>", and the
    // deepest takes 4 as "<a/>".
    EXPECT_EQ(saved.size(), std::string("<?xml version=\"1.0\"?>").size() + depth * 7 + 4);
    // Before the deepest item stand only the opening tags, 3 characters each.
    EXPECT_EQ(saved.find("<a/>"), std::string("<?xml version=\"1.0\"?>").size() + depth * 3) << "the deepest item";
    // Freed here on purpose, while the document lives on, so the steps below also show that the
    // copy does not depend on the original.
    root.reset();
    // The middle of the document's own tree becomes its whole tree.
    TfsXMLItem* middle = doc.Root();
    for (int i = 0; i < depth / 2; ++i)
        middle = middle->Items(0);
    middle->Name = "m";
    middle->Data = 7;
    // The source lies inside the tree being replaced, so clearing the target first would destroy
    // it. After this call middle belongs to the old tree and must not be used.
    doc.Root()->CopyTree(middle);
    EXPECT_EQ(doc.Root()->Name, "m");
    EXPECT_EQ(doc.Root()->Data, 7);
    int below = 0;
    for (const TfsXMLItem* item = doc.Root(); item->Count() > 0; item = item->Items(0))
        ++below;
    // Half of the 200000 levels were walked through above, which leaves 100000 below the new root.
    EXPECT_EQ(below, depth / 2);
}

// Loading stops where the document ends, reading no further than the block it is in, and leaves
// the source just after it.
TEST(fs_xml, ASourceIsReadOnlyUpToTheEndOfTheDocument)
{
    // A source in memory that keeps two figures: Position, which Seek can move back, and
    // Delivered, which only grows and so shows how much was really read.
    class CountingSource : public TfsXMLSource {
    public:
        std::string Bytes;
        std::int64_t Position = 0;
        std::int64_t Delivered = 0;
        std::int64_t Read(char* buffer, std::int64_t count) override
        {
            // The count is cut to what is left, so a read at the end returns 0.
            const std::int64_t n = std::min<std::int64_t>(count, std::int64_t(Bytes.size()) - Position);
            std::copy_n(Bytes.data() + Position, n, buffer);
            Position += n;
            Delivered += n;
            return n;
        }
        std::int64_t Seek(std::int64_t offset, int origin) override
        {
            // Origin 0 counts from the start, 1 from the current position and any other value from
            // the end.
            Position = (origin == 0 ? 0 : origin == 1 ? Position : std::int64_t(Bytes.size())) + offset;
            return Position;
        }
    };
    const std::string document = "<?xml version=\"1.0\"?><a><b/></a>";
    CountingSource source;
    // A megabyte of other bytes follows, so a loader that read to the end would be seen at once in
    // Delivered.
    source.Bytes = document + std::string(1 << 20, 'x');
    TfsXMLDocument doc;
    doc.LoadFromSource(source);
    EXPECT_EQ(doc.Root()->Items(0)->Name, "b");
    // Reading goes by blocks and overshoots the document, so the loader has to seek back by the
    // unused part for this to hold.
    EXPECT_EQ(source.Position, std::int64_t(document.size()));
    EXPECT_LE(source.Delivered, 4096);
}

// File errors name the file and give the system's reason; a pipe is not waited on.
TEST(fs_xml, FileErrorsGiveTheSystemsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const std::string fifo = folder + "/pipe.xml";
    // Opening a pipe for reading normally blocks until a writer comes, and there is none here; a
    // loader that waited would hang the test. It must find no data and report a bad format
    // instead.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        bool save;
        std::string file;
        // The whole message is compared, including the quoted path and the system's wording.
        std::string message;
    };
    const Row rows[] = {
        {false, folder + "/missing.xml", "Cannot open file \"" + folder + "/missing.xml\". No such file or directory"},
        {false, folder, "Cannot open file \"" + folder + "\". Is a directory"},
        {false, fifo, "Invalid file format"},
        {true, folder + "/no/such.xml", "Cannot create file \"" + folder + "/no/such.xml\". No such file or directory"},
        {true, folder, "Cannot create file \"" + folder + "\". Is a directory"},
    };
    TfsXMLDocument doc;
    doc.Root()->Name = "a";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        try {
            if (row.save)
                doc.SaveToFile(row.file);
            else
                doc.LoadFromFile(row.file);
            // Reached only if the call raised nothing, which would otherwise go unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const qv::Exception& e) {
            EXPECT_EQ(std::string(e.what()), row.message);
        }
    }
    doc.Root()->Name = "b";
    doc.SaveToFile(folder + "/saved.xml");
    TfsXMLDocument again;
    again.LoadFromFile(folder + "/saved.xml");
    EXPECT_EQ(again.Root()->Name, "b");
    // The temporary name beside the target must not remain after a successful save.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder + "/saved.xml.tmp~")));
}
