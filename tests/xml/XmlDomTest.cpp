// Name table, node operations, typed attributes, path values, text replacement, sorting,
// the node kinds and the two writers.
#include "XmlTestSupport.h"

#include "platform/Locale.h"

#include <algorithm>
#include <cstring>
#include <sstream>

using namespace XmlDom;
using namespace XmlDomTest;

namespace {

// Joins the node names in list order, "a,b,c", with no comma before the first and "" for an empty
// list, so a single string comparison checks the count, the order and the names of the children
// together. Text nodes appear as "#text".
std::string ChildNames(const XmlRef<IXmlNodeList>& children)
{
    std::string out;
    for (int i = 0; i < children->GetLength(); ++i)
        out += (i ? "," : "") + children->Item(i)->GetNodeName();
    return out;
}

// This goes through GetChildNodes, which is more than a look: an element that holds its text as a
// value has it turned into a text child by that call. Ask for the value or its type before using
// this on such an element.
std::string ChildNames(const XmlRef<IXmlNode>& node)
{
    return ChildNames(node->GetChildNodes());
}

// Gives Sort the sign of a byte-wise, case-sensitive comparison; equal names give 0, so duplicates
// such as two "a" nodes end up side by side.
int CompareByName(const XmlRef<IXmlNode>& a, const XmlRef<IXmlNode>& b)
{
    return a->GetNodeName().compare(b->GetNodeName());
}

}

// Ids are handed out in order of first lookup, after five names that a new table already has as 0
// to 4. The order of the calls below therefore matters, since each expected number depends on the
// names asked for before it.
TEST(XmlNameTable, PredefinedNamesAndInterning)
{
    auto table = MakeXmlNameTable();
    const char* predefined[] = { "#text", "#cdata-section", "#comment", "#document", "xml" };
    for (int id = 0; id < 5; ++id) {
        EXPECT_EQ(table->GetNameId(predefined[id]), id);
        EXPECT_EQ(table->GetNameOfId(id), predefined[id]);
    }
    // The empty name has no id and uses none up: the next new name still gets 5.
    EXPECT_EQ(table->GetNameId(""), -1);
    EXPECT_EQ(table->GetNameId("item"), 5);
    EXPECT_EQ(table->GetNameId("item"), 5);
    // Names are case-sensitive, so "Item" is a new name with an id of its own.
    EXPECT_EQ(table->GetNameId("Item"), 6);
    EXPECT_EQ(table->GetNameOfId(-1), "");
    EXPECT_EQ(table->GetNameOfId(99), "");
    // The two failed reverse lookups above added nothing to the table: after "item" as 5 and
    // "Item" as 6, the next name is 7.
    EXPECT_EQ(table->GetNameId("next"), 7);
}

TEST(XmlNameTable, ManyNamesKeepDenseIdsThroughGrowth)
{
    // Names that differ in their last characters only, interned through a tag with very many
    // attributes, as the parser reads them, then looked up again; enough of them for an index
    // of several segments.
    constexpr int count = 70000;
    std::string text = "<r";
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    // A repeated attribute replaces the earlier value in place and adds no entry, so the count
    // asserted below stays 70000 although the tag lists 70001 attributes.
    text += " a7=\"again\"/>";
    auto document = Parse(text);
    auto root = document->GetDocumentElement();
    auto table = document->GetNameTable();
    // The parser has already interned the attribute names in reading order, so this lookup only
    // finds the id of a0; the id of any later name a<i> is then first + i.
    const int first = table->GetNameId("a0");
    ASSERT_EQ(root->GetAttributeCount(), count);
    // A stride of 997 takes 71 samples, from 0 to 69790, spread over the whole id range without
    // checking all 70000 names.
    for (int i = 0; i < count; i += 997) {
        SCOPED_TRACE(i);
        const std::string name = "a" + std::to_string(i);
        EXPECT_EQ(table->GetNameId(name), first + i);
        EXPECT_EQ(table->GetNameOfId(first + i), name);
        EXPECT_EQ(root->GetAttributeNameAt(i), name);
        EXPECT_EQ(root->GetAttribute(name, ""), i == 7 ? "again" : std::to_string(i));
    }
    // A name not seen before gets the id right after the last attribute's, which shows that
    // neither the repeated a7 nor the lookups in the loop used up an id.
    EXPECT_EQ(table->GetNameId("b"), first + count);
}

TEST(XmlNameTable, NamesOfEveryLengthKeepTheirBytes)
{
    // Short names share blocks that grow with the table; a name longer than the next block
    // still fits whole, and very long ones get a block of their own.
    auto table = MakeXmlNameTable();
    std::vector<std::string> names;
    // The fill letter comes from the number of names already stored, and the last byte is "z"
    // throughout: length 1 gives "z", length 2, the fourth name, gives "dz", and length 3, the
    // ninth, gives "iiz". A name cut short or written over by a neighbour would not compare equal.
    for (const std::size_t length : { 1, 600, 3000, 2, 5000, 16384, 16385, 70000, 3 })
        names.push_back(std::string(length - 1, static_cast<char>('a' + names.size())) + "z");
    std::vector<int> ids;
    for (const std::string& name : names)
        ids.push_back(table->GetNameId(name));
    // The checks wait until the whole set is interned. Done right after each insertion, they would
    // miss a later, larger name damaging the bytes or the index entry of an earlier one.
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table->GetNameOfId(ids[i]), names[i]);
        EXPECT_EQ(table->GetNameId(names[i]), ids[i]);
    }
}

TEST(XmlNameTable, LookupsInternNamesAndMovesTranslateThem)
{
    auto document = FreshDocument("root");
    auto root = document->GetDocumentElement();
    EXPECT_EQ(root->GetAttribute("missing", "x"), "x");
    // Asking a table for the id of an unknown name adds the name, so "later" gets the id that
    // follows. A lookup is therefore not free of side effects on the table.
    const int missing = document->GetNameTable()->GetNameId("missing");
    EXPECT_EQ(document->GetNameTable()->GetNameId("later"), missing + 1);

    // A subtree from another table is moved into the new parent's table.
    auto other = FreshDocument();
    // This subtree carries a name on the element, on an attribute and on a child, because the move
    // has to translate the ids in all three places.
    auto stranger = other->CreateElement("zeta");
    stranger->SetAttribute("attr", "v");
    stranger->AppendNewElement("inner");
    root->AppendChild(stranger);
    EXPECT_EQ(stranger->GetNameTable().Get(), document->GetNameTable().Get());
    EXPECT_EQ(stranger->GetNodeName(), "zeta");
    EXPECT_EQ(stranger->GetAttribute("attr", ""), "v");
    EXPECT_EQ(stranger->GetChildNodes()->Item(0)->GetNodeName(), "inner");
    // An id means something only within its own table. If the node kept its old id after the move,
    // the new table would give another name for it or none, so the id itself is compared as well
    // as the name.
    EXPECT_EQ(stranger->GetNodeNameId(), document->GetNameTable()->GetNameId("zeta"));
}

TEST(XmlAttributes, OrderAndRemoval)
{
    // The document is a temporary that is gone after this statement; the element needs no live
    // document to hold and change its attributes.
    auto element = FreshDocument()->CreateElement("e");
    element->SetAttribute("a", "1");
    element->SetAttribute("b", "2");
    element->SetAttribute("c", "3");
    // Setting an existing attribute changes its value where it stands: "b" keeps position 1 and
    // the count stays 3.
    element->SetAttribute("b", "22");
    ASSERT_EQ(element->GetAttributeCount(), 3);
    EXPECT_EQ(element->GetAttributeNameAt(1), "b");
    EXPECT_EQ(element->GetAttribute("b", ""), "22");
    element->RemoveAttributeById(element->GetNameTable()->GetNameId("a"));
    EXPECT_EQ(element->GetAttributeNameAt(0), "b");
    EXPECT_EQ(element->GetAttributeNameAt(1), "c");
    // Positions close up after a removal. Reading past the end gives "" and a negative position
    // gives the id -1, unlike the Item of a child list, which throws for both.
    EXPECT_EQ(element->GetAttributeNameAt(2), "");
    EXPECT_EQ(element->GetAttributeNameIdAt(-1), -1);
    element->RemoveAttribute("nothing");
    EXPECT_EQ(element->GetAttributeCount(), 2);
    EXPECT_FALSE(element->HasAttribute("a"));
    element->RemoveAllAttributes();
    EXPECT_EQ(element->GetAttributeCount(), 0);
    // An absent attribute reports the string type, so the type alone does not tell whether the
    // attribute exists; HasAttribute does.
    EXPECT_EQ(element->GetAttributeType("a"), XML_STRING_TYPE);
}

// An attribute keeps the type it was set with. The getters convert from that type or from text,
// and the default they take stands in for an absent attribute only.
TEST(XmlAttributes, TypedValues)
{
    auto element = FreshDocument()->CreateElement("e");
    element->SetAttributeAsInteger("n", 5);
    EXPECT_EQ(element->GetAttributeType("n"), qv::varInteger);
    // The two ways to read a variant differ: by id the stored value comes back as it is, here an
    // integer, while by name it comes back as text, "5".
    const Variant stored = element->RequireAttributeAsVariantById(element->GetNameTable()->GetNameId("n"));
    EXPECT_EQ(stored.VarType(), qv::varInteger);
    EXPECT_EQ(stored.AsInteger(), 5);
    const Variant asText = element->RequireAttributeAsVariant("n");
    EXPECT_EQ(asText.VarType(), qv::varString);
    EXPECT_EQ(asText.AsString(), "5");

    element->SetAttribute("i", "12");
    element->SetAttribute("t", "True");
    element->SetAttribute("f", "false");
    element->SetAttribute("one", "1");
    EXPECT_EQ(element->GetAttributeAsInteger("i", 0), 12);
    EXPECT_EQ(element->GetAttributeAsInteger("absent", -3), -3);
    EXPECT_TRUE(element->GetAttributeAsBoolean("t", false));
    EXPECT_FALSE(element->GetAttributeAsBoolean("f", true));
    EXPECT_TRUE(element->GetAttributeAsBoolean("one", false));
    EXPECT_TRUE(element->GetAttributeAsBoolean("absent", true));
    element->SetAttributeAsBoolean("b", true);
    EXPECT_EQ(element->GetAttributeType("b"), qv::varBoolean);
    element->SetAttributeAsFloat("x", 0.5);
    EXPECT_EQ(element->GetAttributeType("x"), qv::varDouble);
    EXPECT_EQ(element->GetAttributeAsFloat("x", 0), 0.5);
    // An attribute that is present but unreadable as a number throws; the default 0 is not used to
    // cover it up.
    EXPECT_THROW(element->GetAttributeAsInteger("t", 0), qv::Exception);
}

// Numbers in a document must read the same whatever the user's regional settings are, so both
// spellings are read under a setting with a decimal comma and one with a decimal point.
TEST(XmlAttributes, FloatsReadWithEitherSeparator)
{
    auto element = FreshDocument()->CreateElement("e");
    element->SetAttribute("point", "2.5");
    element->SetAttribute("comma", "2,5");
    element->SetAttribute("word", "many");
    for (const qv::FormatSettings& settings : { qv::CzechFormatSettings(), qv::EnglishUSFormatSettings() }) {
        // Holds the settings for one pass of the loop and puts the former ones back at its end, so
        // the second pass and later tests are not affected by the first.
        qv::ScopedFormatSettings scoped(settings);
        EXPECT_EQ(element->GetAttributeAsFloat("point", 0), 2.5);
        EXPECT_EQ(element->GetAttributeAsFloat("comma", 0), 2.5);
        EXPECT_EQ(element->RequireAttributeAsFloat("comma"), 2.5);
        EXPECT_EQ(element->GetAttributeAsFloat("absent", 7.5), 7.5);
        // The default 0 is ignored here because the attribute exists; its text fails to convert,
        // with the same message under both settings.
        EXPECT_EQ(MessageOf([&] { element->GetAttributeAsFloat("word", 0); }), "'many' is not a valid floating point value");
    }
}

TEST(XmlAttributes, DateTimeAndHex)
{
    auto element = FreshDocument()->CreateElement("e");
    // The whole part counts days and the fraction is the time of day, so .5 is noon. The text set
    // below, with the hour 12, has to read back as this very number.
    element->SetAttributeAsDateTime("d", 45356.5);
    EXPECT_EQ(element->GetAttributeType("d"), qv::varDate);
    EXPECT_EQ(element->GetAttributeAsDateTime("d", 0), 45356.5);
    // The time part is written with dashes where ISO 8601 has colons, and the reader must take it
    // in this form.
    element->SetAttribute("s", "2024-03-05T12-00-00");
    EXPECT_EQ(element->GetAttributeAsDateTime("s", 0), 45356.5);
    EXPECT_EQ(element->GetAttributeAsDateTime("absent", 3), 3);

    // The last argument is the least number of digits, not a limit: 255 in 4 digits is padded to
    // "00FF", while -1 in 2 digits is written in full as the 32-bit pattern "FFFFFFFF", which
    // reads back as -1.
    element->SetAttributeAsHex("h", 255, 4);
    EXPECT_EQ(element->GetAttribute("h", ""), "00FF");
    element->SetAttributeAsHex("neg", -1, 2);
    EXPECT_EQ(element->GetAttribute("neg", ""), "FFFFFFFF");
    EXPECT_EQ(element->GetAttributeAsHex("h", 0), 255);
    EXPECT_EQ(element->GetAttributeAsHex("neg", 0), -1);
    EXPECT_EQ(element->GetAttributeAsHex("absent", 9), 9);
    element->SetAttribute("lower", "ff");
    EXPECT_EQ(element->GetAttributeAsHex("lower", 0), 255);
    element->SetAttribute("bad", "xyz");
    EXPECT_EQ(MessageOf([&] { element->GetAttributeAsHex("bad", 0); }), "'$xyz' is not a valid integer value");
    // Nine hexadecimal digits need more than 32 bits, so the read throws where dropping the top
    // digit would return a wrong number.
    element->SetAttribute("long", "123456789");
    EXPECT_THROW(element->GetAttributeAsHex("long", 0), qv::EConvertError);
}

// A choice is returned as the index of the matching value, compared without regard to case: "slow"
// matches "Slow" at index 1. The default 7 lies outside the list, so it cannot be mistaken for a
// match.
TEST(XmlAttributes, Choices)
{
    auto element = FreshDocument()->CreateElement("speed");
    const std::vector<std::string> values = { "Fast", "Slow" };
    element->SetAttribute("mode", "slow");
    EXPECT_EQ(element->GetAttributeChoice("mode", values, 7), 1);
    EXPECT_EQ(element->RequireAttributeChoice("mode", values), 1);
    EXPECT_EQ(element->GetAttributeChoice("absent", values, 7), 7);
    // This message differs from the one RequireAttribute gives for an absent attribute ("Не
    // задан"), so the two must not be merged.
    EXPECT_EQ(MessageOf([&] { element->RequireAttributeChoice("absent", values); }), Ru("Не найден атрибут \"absent\""));
    element->SetAttribute("mode", "medium");
    // A value outside the list is an error even when a default is given. The message names the
    // attribute and the element and puts each allowed value on its own line.
    EXPECT_EQ(MessageOf([&] { element->GetAttributeChoice("mode", values, 7); }),
        Ru("Неверное значение атрибута \"mode\" элемента \"speed\".\r\nДопустимые значения:\r\nFast\r\nSlow"));
    EXPECT_EQ(MessageOf([&] { element->GetAttributeChoice("mode", {}, 7); }),
        Ru("Неверное значение атрибута \"mode\" элемента \"speed\".\r\nДопустимые значения:\r\n"));
    // Case is ignored beyond ASCII too (Windows-1250 "Č" and "č").
    element->SetAttribute("mode", "\xC8" "ERN\xC1");
    // The literals are split because a hex escape takes as many hex digits as follow it: without
    // the break, the "E" of "ERN" and the "e" of "ern" would be read as part of the escape.
    EXPECT_EQ(element->GetAttributeChoice("mode", { "\xE8" "ern\xE1" }, 7), 0);
}

TEST(XmlAttributes, RequiredAndInvalidNames)
{
    auto element = FreshDocument()->CreateElement("e");
    const std::string notSet = Ru("Не задан атрибут \"x\"");
    EXPECT_EQ(MessageOf([&] { element->RequireAttribute("x"); }), notSet);
    EXPECT_EQ(MessageOf([&] { element->RequireAttributeAsVariant("x"); }), notSet);
    EXPECT_EQ(MessageOf([&] { element->RequireAttributeAsFloat("x"); }), notSet);
    const std::string noName = Ru("Ошибка установки значения атрибута: не задано имя.");
    EXPECT_EQ(MessageOf([&] { element->SetAttribute("", "v"); }), noName);
    // The fresh table has given out only a few ids, so 12345 stands for no name and is refused
    // just as an empty name is.
    EXPECT_EQ(MessageOf([&] { element->SetAttributeById(12345, "v"); }), noName);
    // Both refused calls must fail before they store anything, or a nameless attribute would be
    // left behind.
    EXPECT_EQ(element->GetAttributeCount(), 0);
}

// "loose" is created by the document but is never put into the tree. It shows what the child
// operations do when the node they are pointed at is not a child of this parent.
TEST(XmlNodes, ChildOperations)
{
    auto document = FreshDocument("root");
    auto root = document->GetDocumentElement();
    auto a = root->AppendNewElement("a");
    auto b = root->AppendNewElement("b");
    auto loose = document->CreateElement("x");
    auto c = document->CreateElement("c");
    // The new node comes first and the reference second. A reference that is not a child is no
    // error: the new node goes to the end.
    root->InsertBefore(c, loose);
    EXPECT_EQ(ChildNames(root), "a,b,c");
    root->InsertBefore(document->CreateElement("first"), a);
    EXPECT_EQ(ChildNames(root), "first,a,b,c");
    // With nothing to replace, the call does nothing; in particular it does not append the new
    // node, as InsertBefore would.
    root->ReplaceChild(document->CreateElement("y"), loose);
    EXPECT_EQ(ChildNames(root), "first,a,b,c");
    EXPECT_EQ(root->RemoveChild(loose), -1);
    root->ReplaceChild(document->CreateElement("bb"), b);
    EXPECT_EQ(ChildNames(root), "first,a,bb,c");
    EXPECT_EQ(b->GetParentNode(), nullptr);
    // RemoveChild returns the index the child had, here 1 in "first,a,bb,c", or -1, as above, when
    // the node is not a child.
    EXPECT_EQ(root->RemoveChild(a), 1);
    EXPECT_EQ(a->GetParentNode(), nullptr);
    EXPECT_EQ(c->GetNextSibling(), nullptr);
    EXPECT_EQ(loose->GetNextSibling(), nullptr);
    EXPECT_EQ(root->GetChildNodes()->Item(0)->GetNextSibling()->GetNodeName(), "bb");
    EXPECT_EQ(c->GetOwnerDocument().Get(), document.Get());
    // The owner document is found through the tree and not remembered from creation: "c" has one
    // because it is attached, "loose" has none although the same document made it.
    EXPECT_EQ(loose->GetOwnerDocument(), nullptr);

    const std::string indexError = Ru("Ошибка получения элемента списка: индекс выходит за пределы");
    // Three children are left at this point, so 3 is the first index past the end.
    EXPECT_EQ(MessageOf([&] { root->GetChildNodes()->Item(3); }), indexError);
    EXPECT_EQ(MessageOf([&] { root->GetChildNodes()->Item(-1); }), indexError);
    EXPECT_THROW(root->GetChildNodes()->Insert(loose, 9), qv::Exception);
    EXPECT_THROW(root->GetChildNodes()->Delete(3), qv::Exception);
    // The four calls with a bad index threw and left the list as it was.
    EXPECT_EQ(ChildNames(root), "first,bb,c");
}

TEST(XmlNodes, AppendingMovesNodeFromItsOldParent)
{
    auto document = FreshDocument("root");
    auto root = document->GetDocumentElement();
    auto left = root->AppendNewElement("left");
    auto right = root->AppendNewElement("right");
    auto item = left->AppendNewElement("item");
    left->AppendNewElement("other");
    // A node has one parent at a time, so appending it elsewhere takes it out of its old list
    // first; no copy is made.
    right->AppendChild(item);
    EXPECT_EQ(ChildNames(left), "other");
    EXPECT_EQ(ChildNames(right), "item");
    EXPECT_EQ(item->GetParentNode().Get(), static_cast<IXmlNode*>(right.Get()));

    // Moving within one list.
    root->AppendChild(left);
    EXPECT_EQ(ChildNames(root), "right,left");
    // A move within one list has to look up the place of the reference after the node was taken
    // out, since the removal may shift it.
    root->InsertBefore(left, right);
    EXPECT_EQ(ChildNames(root), "left,right");

    // A node cannot go below itself.
    const std::string refused = Ru("Ошибка вставки узла: узел не может стать потомком самого себя");
    // "item" lies inside "right", which lies inside "root", so each of the three calls would close
    // a ring of parents. The check has to cover distant ancestors, the node itself and insertion
    // through the child list.
    EXPECT_EQ(MessageOf([&] { item->AppendChild(root); }), refused);
    EXPECT_EQ(MessageOf([&] { root->AppendChild(root); }), refused);
    EXPECT_EQ(MessageOf([&] { item->GetChildNodes()->Insert(right, 0); }), refused);
    // A refused move must not have detached the node already, so both lists are compared with
    // their state before the attempts.
    EXPECT_EQ(ChildNames(root), "left,right");
    EXPECT_EQ(ChildNames(right), "item");

    // Lists without owner hold nodes without touching their parents.
    auto found = root->GetChildElementsByName("left");
    ASSERT_EQ(found->GetLength(), 1);
    // A search result only refers to its nodes: clearing it must not detach "left" from "root", as
    // clearing a node's own child list would.
    found->Clear();
    EXPECT_EQ(left->GetParentNode().Get(), static_cast<IXmlNode*>(root.Get()));
}

TEST(XmlNodes, ChildListOutlivesItsNode)
{
    XmlRef<IXmlNodeList> list;
    XmlRef<IXmlNode> child;
    {
        auto element = FreshDocument()->CreateElement("gone");
        // The list is live: it is fetched before "kid" exists and still contains it, which is why
        // its length below is 2.
        list = element->GetChildNodes();
        child = element->AppendNewElement("kid");
    }
    // The link to the parent does not keep the parent alive; it is cleared when the element goes,
    // so the child does not point to a dead node.
    EXPECT_EQ(child->GetParentNode(), nullptr);
    list->Add(FreshDocument()->CreateElement("more"));
    EXPECT_EQ(list->GetLength(), 2);
    // With its element gone, the list behaves as one without owner: it holds added nodes but gives
    // them no parent.
    EXPECT_EQ(list->Item(1)->GetParentNode(), nullptr);
}

TEST(XmlNodes, ChildrenAsReadChangeAndOutliveTheirParentLikeMadeOnes)
{
    // A load stores no children, one child, or several in three forms; each reads, changes and
    // outlives its parent as children that were appended do.
    struct Row {
        const char* text;
        const char* names;
    };
    const Row rows[] = { { "<r/>", "" }, { "<r><a/></r>", "a" }, { "<r><a/><b>t</b><c/></r>", "a,b,c" } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        auto document = Parse(row.text);
        auto root = XmlRef<IXmlNode>(document->GetDocumentElement());
        // This leaves the document it is given in keep-white-space mode, in which the writer adds
        // no line breaks or tabs, so the output can be compared with the source text.
        auto compact = [](const XmlRef<IXmlDocument>& of) {
            of->SetKeepWhiteSpace(true);
            return of->GetXml();
        };
        // The same tree has to survive the binary form: it is written, parsed again and compared
        // as text.
        EXPECT_EQ(compact(Parse(document->GetBinaryForm())), row.text);
        EXPECT_EQ(compact(document), row.text);
        EXPECT_EQ(ChildNames(root->CloneNode(true)), row.names);
        std::string walked;
        // In the rows that have children, the first is "a", so the walk by next sibling reaches
        // the whole list; in the empty row it does not start and leaves "".
        for (auto child = root->FindChildElement("a"); child; child = child->GetNextSibling())
            walked += (walked.empty() ? "" : ",") + child->GetNodeName();
        EXPECT_EQ(walked, row.names);
        EXPECT_EQ(ChildNames(root), row.names);

        // A child taken elsewhere leaves its parent as read; a child list kept outlives it.
        auto other = FreshDocument("other");
        // A second copy is read because the first one loses its child "a" below, while the kept
        // list must still show all the names of the row.
        auto again = Parse(row.text);
        auto keptList = again->GetDocumentElement()->GetChildNodes();
        if (auto first = root->FindChildElement("a")) {
            other->GetDocumentElement()->AppendChild(first);
            EXPECT_EQ(first->GetParentNode().Get(), static_cast<IXmlNode*>(other->GetDocumentElement().Get()));
            // Cuts the leading "a," off the expected names: "a,b,c" becomes "b,c". For "a" alone
            // the minimum gives 1 and the rest is ""; a start of 2 would lie past the end of that
            // string, and substr would throw.
            EXPECT_EQ(ChildNames(root), std::string(row.names).substr(std::min<std::size_t>(2, std::strlen(row.names))));
        }
        // Drops the last reference to the document, so from here on the kept list alone holds the
        // nodes, and they have no parent.
        again = nullptr;
        EXPECT_EQ(ChildNames(keptList), row.names);
        for (int i = 0; i < keptList->GetLength(); ++i)
            EXPECT_EQ(keptList->Item(i)->GetParentNode(), nullptr);

        // The children as read must give way to made ones in each of the three forms, including
        // the row that had none.
        root->RemoveAllChildren();
        root->AppendNewElement("z");
        EXPECT_EQ(compact(document), "<r><z/></r>");
    }
    // Where white space is kept, the empty text between two tags is a node of its own.
    EXPECT_EQ(ChildNames(Parse("<r><a/></r>", true)->GetDocumentElement()), "#text,a,#text");
}

TEST(XmlNodes, NodesHeldInsideAGoingTreeKeepTheirSubtrees)
{
    // A tree that goes is taken apart without recursion: what a caller still holds at any depth
    // (a node, the node of a kept child list, a node whose children were changed) keeps its
    // subtree, its values and its attributes, and has no parent any more.
    std::string text = "<r>";
    // The nesting is 900 elements deep, each numbered by its depth, so that a node found later can
    // be recognized by its "n".
    for (int i = 0; i < 900; ++i)
        text += "<d n=\"" + std::to_string(i) + "\">";
    text += "<leaf a=\"1\"><!--c--><![CDATA[x]]><?pi data?>t</leaf>";
    for (int i = 0; i < 900; ++i)
        text += "</d>";
    text += "<s/><s>text</s></r>";
    XmlRef<IXmlNode> deep, middle, changed;
    XmlRef<IXmlNodeList> kept;
    {
        auto document = Parse(text);
        XmlRef<IXmlNode> node = document->GetDocumentElement();
        // At step k the node is the "d" with n = k; step 900 goes from d 899 to the leaf. The held
        // places are thus 300 (a node), 600 (a list), 750 (a changed node) and the leaf.
        for (int depth = 0; depth <= 900; ++depth) {
            node = node->FindChildElement(depth < 900 ? "d" : "leaf");
            if (depth == 300)
                middle = node;
            if (depth == 600)
                kept = node->GetChildNodes();
            if (depth == 750) {
                changed = node;
                // A value set after the load and a child added to those read are stored by other
                // means than what the parser made, and they must survive the end of the tree as
                // well.
                node->SetAttributeAsFloat("boxed", 2.5);
                node->AppendNewText("more");
            }
        }
        deep = node;
        EXPECT_EQ(deep->GetNodeName(), "leaf");
    }
    // The kept list holds the nodes below it, down to the leaf.
    EXPECT_EQ(deep->GetParentNode()->GetAttribute("n", ""), "899");
    EXPECT_NE(deep->GetXml().find("<leaf a=\"1\"><!--c--><![CDATA[x]]><?pi data?>t</leaf>"), std::string::npos);
    EXPECT_EQ(changed->GetParentNode()->GetAttribute("n", ""), "749");
    // Nothing holds d 299 and the nodes above it, so d 300 is now the top of what is left.
    EXPECT_EQ(middle->GetParentNode(), nullptr);
    EXPECT_EQ(middle->GetAttribute("n", ""), "300");
    int depth = 0;
    for (XmlRef<IXmlNode> node = middle; node->FindChildElement("d"); node = node->FindChildElement("d"))
        ++depth;
    // Below d 300 come d 301 to d 899, which makes 599 steps.
    EXPECT_EQ(depth, 599);
    ASSERT_EQ(kept->GetLength(), 1);
    // The list was taken from d 600, so its only item is d 601.
    EXPECT_EQ(kept->Item(0)->GetAttribute("n", ""), "601");
    EXPECT_EQ(changed->GetAttributeAsFloat("boxed", 0), 2.5);
    EXPECT_EQ(ChildNames(changed), "d,#text");
}

TEST(XmlNodes, ChildLookupsByName)
{
    auto document = FreshDocument("root");
    auto root = document->GetDocumentElement();
    root->AppendNewText("t1");
    root->AppendNewElement("item")->SetText("one");
    root->AppendNewElement("item")->SetText("two");
    root->AppendNewText("t2");
    EXPECT_EQ(root->GetChildElementText("item", "none"), "one");
    EXPECT_EQ(root->GetChildElementText("absent", "none"), "none");
    // Changes the first "item" only; the second keeps "two". For a name without a child, as in the
    // next line, the element is created.
    root->SetChildElementText("item", "uno");
    root->SetChildElementText("fresh", "new");
    EXPECT_EQ(root->FindChildElement("fresh")->GetText(), "new");
    EXPECT_EQ(root->RequireChildElement("item")->GetText(), "uno");
    EXPECT_EQ(MessageOf([&] { root->RequireChildElement("nope"); }), Ru("Ошибка: не найден дочерний элемент \"nope\"."));
    EXPECT_EQ(root->ObtainChildElement("item")->GetText(), "uno");
    // ObtainChildElement returns the first match or appends a new empty element, so unlike
    // FindChildElement it may change the tree.
    EXPECT_EQ(root->ObtainChildElement("made")->GetNodeName(), "made");
    EXPECT_EQ(root->GetChildElementsByName("item")->GetLength(), 2);
    EXPECT_EQ(root->GetChildNodesByNameId(document->GetNameTable()->GetNameId("#text"))->GetLength(), 2);
    const std::string notSupported = Ru("Данная возможность не поддерживается библиотекой XML");
    // These lookups take a plain element name and not a path. A slash, a leading digit or an empty
    // name is refused with an exception, so a caller does not mistake an unsupported query for a
    // search without a match.
    EXPECT_EQ(MessageOf([&] { root->GetChildElementsByName("a/b"); }), notSupported);
    EXPECT_EQ(MessageOf([&] { root->FindChildElement("1x"); }), notSupported);
    EXPECT_EQ(MessageOf([&] { root->FindChildElement(""); }), notSupported);
    // Hyphen, dot, colon and underscore are allowed in a name, so this one is searched for and
    // simply not found.
    EXPECT_EQ(root->FindChildElement("x-y.z:w_"), nullptr);
    // GetText joins the texts of the children with blanks. The empty element "made" adds neither
    // text nor a second blank.
    EXPECT_EQ(root->GetText(), "t1 uno two t2 new"); // empty texts are left out
    root->RemoveAllChildren();
    EXPECT_EQ(root->GetChildNodes()->GetLength(), 0);
}

TEST(XmlNodes, FindByAttributeValue)
{
    auto root = FreshDocument("root")->GetDocumentElement();
    root->AppendNewElement("s")->SetAttribute("n", "abc");
    root->AppendNewElement("s")->SetAttribute("n", "5");
    root->AppendNewElement("t")->SetAttribute("n", "5");
    root->AppendNewElement("s")->SetAttributeAsInteger("n", 5);
    // "abc" cannot be compared with a number: that child is skipped, not an error.
    auto found = root->FindChildElementWithAttribute("s", "n", Variant(5));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->GetAttribute("n", ""), "5");
    // The text "5" and the integer 5 both equal the number 5; the element "t" has the value too
    // but is left out for its name.
    EXPECT_EQ(root->FindChildElementsWithAttribute("s", "n", Variant(5))->GetLength(), 2);
    EXPECT_EQ(root->FindChildElementWithAttribute("s", "n", Variant(6)), nullptr);
}

// Three kinds of path are understood: "@x" is an attribute, "item" a child element and "" the node
// itself. Reading one that is missing gives an empty string; writing creates it and keeps the type
// of the value.
TEST(XmlNodes, PathValues)
{
    auto root = FreshDocument("root")->GetDocumentElement();
    const Variant missing = root->GetPathValue("@x");
    EXPECT_EQ(missing.VarType(), qv::varString);
    EXPECT_EQ(missing.AsString(), "");
    EXPECT_EQ(root->GetPathValue("item").AsString(), "");
    root->SetPathValue("item", Variant(3));
    EXPECT_EQ(root->FindChildElement("item")->GetValueType(), qv::varInteger);
    EXPECT_EQ(root->GetPathValue("item").AsInteger(), 3);
    root->SetPathValue("@x", Variant(2.5));
    EXPECT_EQ(root->GetAttributeType("x"), qv::varDouble);
    root->SetPathValue("", Variant(std::string("own")));
    EXPECT_EQ(root->GetPathValue("").AsString(), "own");
    EXPECT_THROW(root->GetPathValue("a/b"), qv::Exception);
}

TEST(XmlNodes, TextReplacement)
{
    auto root = FreshDocument("root")->GetDocumentElement();
    root->AppendNewText("old");
    root->AppendNewElement("keep");
    root->AppendNewCDataSection("older");
    // The old text and the old CDATA section both go, the element between them stays, and the new
    // sections come after it. A section cannot contain "]]>", so the text is cut inside that mark:
    // "a]" and "]>b".
    root->ReplaceTextWithCDataSections("a]]>b");
    auto children = root->GetChildNodes();
    ASSERT_EQ(children->GetLength(), 3);
    EXPECT_EQ(children->Item(0)->GetNodeName(), "keep");
    EXPECT_EQ(children->Item(1)->GetNodeType(), CDATA_SECTION_NODE);
    EXPECT_EQ(children->Item(1)->GetText(), "a]");
    EXPECT_EQ(children->Item(2)->GetText(), "]>b");
    // GetDirectText puts the pieces together without blanks, so the cut does not show to a reader.
    EXPECT_EQ(root->GetDirectText(), "a]]>b");

    // An element holding its text as a value has that text replaced too.
    auto valued = FreshDocument("v")->GetDocumentElement();
    valued->SetText("before");
    valued->ReplaceTextWithCDataSections("after");
    ASSERT_EQ(valued->GetChildNodes()->GetLength(), 1);
    EXPECT_EQ(valued->GetText(), "after");

    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end: four bytes and the seven of " binary" make 11.
    const std::string bytes("\x00\x01\x02\xFF binary", 11);
    valued->ReplaceTextWithBase64(bytes.data(), static_cast<int>(bytes.size()), 4);
    ASSERT_EQ(valued->GetChildNodes()->GetLength(), 1);
    EXPECT_EQ(valued->GetChildNodes()->Item(0)->GetNodeType(), TEXT_NODE);
    EXPECT_EQ(valued->DecodeBase64Text(), bytes);
}

TEST(XmlNodes, Sorting)
{
    auto root = FreshDocument("root")->GetDocumentElement();
    // Sorting an empty list, and below a list of one, must do nothing and must not call for a pair
    // to compare.
    root->GetChildNodes()->Sort(CompareByName);
    root->AppendNewElement("m");
    root->GetChildNodes()->Sort(CompareByName);
    EXPECT_EQ(ChildNames(root), "m");
    // The seven names join the "m" already there, and "a" comes twice, so the sorted list has
    // eight entries with both duplicates kept.
    for (const char* name : { "d", "a", "k", "b", "z", "c", "a" })
        root->AppendNewElement(name);
    root->GetChildNodes()->Sort(CompareByName);
    EXPECT_EQ(ChildNames(root), "a,a,b,c,d,k,m,z");
}

// An element holds either one typed value or a list of children. Each call below may switch it
// from one form to the other, so their order is part of the test.
TEST(XmlNodes, ElementHoldsValueOrChildren)
{
    auto document = FreshDocument("root");
    auto root = document->GetDocumentElement();
    root->AppendNewElement("x");
    // Setting the text replaces the whole content; the child "x" is gone.
    root->SetText("abc");
    EXPECT_EQ(root->GetChildNodes()->GetLength(), 1); // the value became a text child again
    // Set anew because GetChildNodes above turned the value into a child; the value type is to be
    // checked while the element still holds a value.
    root->SetText("abc");
    EXPECT_EQ(root->GetValueType(), XML_STRING_TYPE);
    EXPECT_EQ(root->GetText(), "abc");
    // The value has to become a text child before the new element is added, or "abc" would be
    // lost; the text therefore comes first.
    root->AppendNewElement("new");
    auto children = root->GetChildNodes();
    ASSERT_EQ(children->GetLength(), 2);
    EXPECT_EQ(children->Item(0)->GetText(), "abc");
    EXPECT_EQ(children->Item(1)->GetNodeName(), "new");

    root->SetValue(Variant::FromDouble(1.5));
    EXPECT_EQ(root->GetValueType(), qv::varDouble);
    EXPECT_EQ(root->GetText(), "1.5");
    EXPECT_EQ(root->GetValue().AsDouble(), 1.5);
    root->SetValue(Variant::Null());
    // Null has a written form of its own and so differs from an empty text.
    EXPECT_EQ(root->GetText(), "{{null}}");
}

TEST(XmlNodes, QueriesAndClones)
{
    auto document = FreshDocument("root");
    auto root = document->GetDocumentElement();
    root->SetAttribute("a", "1");
    root->AppendNewText("t");
    root->AppendNewComment("c");
    auto copy = root->CloneNode(true);
    // The copy stands alone, without the parent of the original; a shallow copy, as below, leaves
    // out the children.
    EXPECT_EQ(copy->GetParentNode(), nullptr);
    EXPECT_EQ(copy->GetXml(), root->GetXml());
    EXPECT_EQ(root->CloneNode(false)->GetChildNodes()->GetLength(), 0);
    EXPECT_TRUE(root->QueryElement());
    EXPECT_FALSE(root->QueryText());
    auto children = root->GetChildNodes();
    EXPECT_TRUE(children->Item(0)->QueryText());
    EXPECT_TRUE(children->Item(1)->QueryComment());
    EXPECT_FALSE(children->Item(1)->QueryCDataSection());

    document->SetKeepWhiteSpace(true);
    auto documentCopy = document->CloneNode(true);
    EXPECT_EQ(documentCopy->GetNodeType(), DOCUMENT_NODE);
    // The copy shares the name table, so ids taken from the original are valid in it.
    EXPECT_EQ(documentCopy->GetNameTable().Get(), document->GetNameTable().Get());
    XmlRef<IXmlDocument> asDocument = documentCopy->GetOwnerDocument();
    // The white-space setting is not copied: it was switched on for the original just above and is
    // off in the copy.
    EXPECT_FALSE(asDocument->GetKeepWhiteSpace());
}

TEST(XmlDocument, MakeAndWriteIndented)
{
    // Without a root name the document stays empty: no declaration, no element and no output.
    auto empty = MakeXmlDocument("", "1.0", "");
    EXPECT_EQ(empty->GetChildNodes()->GetLength(), 0);
    EXPECT_EQ(empty->GetDocumentElement(), nullptr);
    EXPECT_EQ(empty->GetXml(), "");
    EXPECT_EQ(empty->GetNameTable().Get(), DefaultXmlNameTable().Get());

    auto document = MakeXmlDocument("root", "1.0", "");
    auto children = document->GetChildNodes();
    ASSERT_EQ(children->GetLength(), 2);
    EXPECT_EQ(children->Item(0)->GetNodeType(), PROCESSING_INSTRUCTION_NODE);
    // An empty encoding argument makes the declaration say windows-1251.
    EXPECT_EQ(children->Item(0)->GetText(), "version=\"1.0\" encoding=\"windows-1251\"");
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>";
    EXPECT_EQ(document->GetXml(), declaration + "\r\n<root/>");

    auto root = document->GetDocumentElement();
    root->AppendNewElement("e");
    root->AppendNewText("text");
    // The indenting writer puts a line break and one tab per level before an element but nothing
    // before a text, which would change the text. The closing tag gets its own line because the
    // element has an element child.
    EXPECT_EQ(document->GetXml(), declaration + "\r\n<root>\r\n\t<e/>text\r\n</root>");

    root->RemoveAllChildren();
    root->AppendNewText("only");
    EXPECT_EQ(root->GetXml(), "\r\n<root>only</root>");

    root->RemoveAllChildren();
    auto e = root->AppendNewElement("e");
    // The value 5 becomes a text child as soon as "f" is appended, so it is written before "f" and
    // follows the start tag directly.
    e->SetValue(Variant(5));
    e->SetAttributeAsBoolean("b", true);
    e->AppendNewElement("f")->AppendNewElement("g")->SetText("a\r\nb");
    // The text of "g" contains a line break, so its closing tag is put on a line of its own; a
    // one-line text such as "only" above keeps start and end tag together. The boolean is written
    // as 1.
    EXPECT_EQ(root->GetXml(), "\r\n<root>\r\n\t<e b=\"1\">5\r\n\t\t<f>\r\n\t\t\t<g>a\r\nb\r\n\t\t\t</g>\r\n\t\t</f>\r\n\t</e>\r\n</root>");
}

TEST(XmlDocument, WriteCompact)
{
    auto document = MakeXmlDocument("root", "1.0", "utf-8");
    document->SetKeepWhiteSpace(true);
    auto root = document->GetDocumentElement();
    EXPECT_EQ(document->GetXml(), "<?xml version=\"1.0\" encoding=\"utf-8\"?><root/>");
    root->AppendNewElement("t")->SetText("x & y");
    // An element whose only child is an empty text is written in the short form, as one without
    // children.
    root->AppendNewElement("empty")->AppendNewText("");
    root->AppendNewCDataSection("a]]>b");
    root->AppendNewProcessingInstruction("php", "echo");
    root->SetAttribute("q", "\"<>&'");
    // The apostrophe stays as it is because attribute values are written between double quotes;
    // only the double quote, the angle brackets and the ampersand are escaped.
    EXPECT_EQ(root->GetXml(), "<root q=\"&quot;&lt;&gt;&amp;'\"><t>x &amp; y</t><empty/><![CDATA[a]]]><![CDATA[]>b]]><?php echo?></root>");
}

TEST(XmlDocument, CharacterDataTrimmingFollowsTheDocument)
{
    auto document = FreshDocument("root");
    auto comment = document->GetDocumentElement()->AppendNewComment(" note ");
    auto loose = document->CreateComment(" loose ");
    EXPECT_EQ(comment->GetText(), "note");
    // A loose node has no owner document to ask, so its text is trimmed.
    EXPECT_EQ(loose->GetText(), "loose");
    document->SetKeepWhiteSpace(true);
    // The same node now gives its blanks back: the trimming happens on reading and the stored text
    // stays whole, so the setting can be switched at any time.
    EXPECT_EQ(comment->GetText(), " note ");
    EXPECT_EQ(document->GetDocumentElement()->AppendNewCDataSection("\t x \r\n")->GetText(), "\t x \r\n");
}

TEST(XmlDocument, WrittenTextReadsBack)
{
    // Attribute values keep control characters and line breaks; comments and instruction data
    // that would end early are written so that the output parses.
    auto document = FreshDocument("root");
    auto root = document->GetDocumentElement();
    root->SetAttribute("a", "x\r\ny\tz\x01 \"q\" <&>");
    root->AppendNewComment("a--b-");
    root->AppendNewProcessingInstruction("pi", "x ?> y");
    // Cut inside each "]]>", this text gives three sections: "]", "]>]" and "]>".
    root->AppendNewCDataSection("]]>]]>");
    for (const bool keep : { false, true }) {
        SCOPED_TRACE(keep);
        document->SetKeepWhiteSpace(keep);
        auto copy = Parse(document->GetXml(), keep);
        auto copyRoot = copy->GetDocumentElement();
        EXPECT_EQ(copyRoot->GetAttribute("a", ""), "x\r\ny\tz\x01 \"q\" <&>");
        // Comment, instruction and three CDATA sections; kept white space adds an empty text
        // node before each tag.
        auto children = copyRoot->GetChildNodes();
        // With white space kept there are five more empty texts, one before each child, and one
        // before the closing tag of the root: 5 + 5 + 1 = 11.
        ASSERT_EQ(children->GetLength(), keep ? 11 : 5);
        // The n-th written node stands at index n - 1, or at 2n - 1 when an empty text precedes
        // each one: the instruction, second in order, is at 1 or at 3.
        const int step = keep ? 2 : 1;
        EXPECT_EQ(children->Item(step - 1)->GetNodeType(), COMMENT_NODE);
        EXPECT_EQ(children->Item(2 * step - 1)->GetNodeName(), "pi");
        EXPECT_EQ(copyRoot->GetDirectText(), "]]>]]>");
    }
    // Blanks are put between the hyphens and after the last one, and below between "?" and ">".
    // This changes the content, so the loop above compares only the kind of the comment and the
    // name of the instruction, not their texts.
    EXPECT_EQ(root->GetChildNodes()->Item(0)->GetXml(), "<!--a- -b- -->");
    EXPECT_EQ(root->GetChildNodes()->Item(1)->GetXml(), "<?pi x ? > y?>");
}

TEST(XmlDocument, ListsAndStreamsWriteTheirNodes)
{
    auto document = FreshDocument("root");
    document->SetKeepWhiteSpace(true);
    auto root = document->GetDocumentElement();
    root->AppendNewElement("a");
    root->AppendNewText("b");
    // A list writes its nodes one after another without the tag of their parent.
    EXPECT_EQ(root->GetChildNodes()->GetXml(), "<a/>b");
    std::ostringstream stream;
    document->SaveToStream(stream);
    EXPECT_EQ(stream.str(), document->GetXml());
    std::ostringstream nothing;
    FreshDocument()->SaveToStream(nothing);
    EXPECT_EQ(nothing.str(), "");
}

TEST(XmlDocument, StartNewDocumentReplacesContent)
{
    auto document = FreshDocument("first");
    document->GetDocumentElement()->AppendNewElement("x");
    auto root = document->StartNewDocument("", "cp1250", "second");
    // The version is written as given, even when empty, and nothing of the first tree is left.
    EXPECT_EQ(document->GetXml(), "<?xml version=\"\" encoding=\"cp1250\"?>\r\n<second/>");
    EXPECT_EQ(root.Get(), document->GetDocumentElement().Get());
    // On a document too, setting the text replaces the whole content, here the declaration and the
    // root element.
    document->SetText("plain");
    EXPECT_EQ(document->GetChildNodes()->GetLength(), 1);
    EXPECT_EQ(document->GetText(), "plain");
}

TEST(XmlNodes, NodesOutliveTheirDocumentAndItsLoads)
{
    // Nodes, lists and texts read by a load live as long as anything holds one of them: the
    // document going, loading again, or taking the nodes elsewhere leaves them whole.
    XmlRef<IXmlNode> kept;
    XmlRef<IXmlNodeList> keptList;
    XmlRef<IXmlNode> copy;
    auto other = FreshDocument("other");
    {
        auto document = Parse("<r a='1'><e b='two'>text &amp; more</e><!--c--><f>x</f><?pi data?></r>");
        auto root = document->GetDocumentElement();
        kept = root->GetChildNodes()->Item(0);
        keptList = root->GetChildNodes();
        // The copy is taken before "f" is moved away, so it still contains "f" when it is compared
        // below.
        copy = root->CloneNode(true);
        other->GetDocumentElement()->AppendChild(root->GetChildNodes()->Item(2));
        document->LoadFromText("<second/>");
        EXPECT_EQ(ChildNames(document), "second");
        // Of the four children read, "f" went to the other document; the new load does not touch
        // the old list, which keeps the remaining three.
        EXPECT_EQ(keptList->GetLength(), 3);
    }
    EXPECT_EQ(kept->GetAttribute("b", ""), "two");
    EXPECT_EQ(kept->GetText(), "text & more");
    EXPECT_EQ(keptList->Item(1)->GetText(), "c");
    EXPECT_EQ(copy->GetXml(), "\r\n<r a=\"1\">\r\n\t<e b=\"two\">text &amp; more</e><!--c-->\r\n\t<f>x</f><?pi data?>\r\n</r>");
    EXPECT_EQ(other->GetDocumentElement()->GetXml(), "\r\n<other>\r\n\t<f>x</f>\r\n</other>");

    // Changing what was read: values, attributes and children set later live on their own.
    kept->SetAttribute("b", std::string(40, 'y'));
    // The element came from a load, yet it takes a longer value, a typed attribute and a new
    // child, and its old value has to come out as text before "g".
    kept->SetAttributeAsInteger("n", 7);
    kept->AppendNewElement("g")->SetText("made");
    // Takes "e" out of the list and then drops the list, so the element lives by its own handle
    // alone when it is written.
    keptList.Get()->Delete(0);
    keptList = nullptr;
    EXPECT_EQ(kept->GetXml(), "\r\n<e b=\"" + std::string(40, 'y') + "\" n=\"7\">text &amp; more\r\n\t<g>made</g>\r\n</e>");
    auto element = XmlRef<IXmlNode>(copy->GetChildNodes()->Item(0));
    // The element was part of the copy; it outlives it with its attribute whole and its link to
    // the parent cleared.
    copy = nullptr;
    EXPECT_EQ(element->GetAttribute("b", ""), "two");
    EXPECT_EQ(element->GetParentNode(), nullptr);
}

TEST(XmlDocument, TreesAsReadGoWithTheirDocumentWhateverItDid)
{
    // A tree that nothing outside its document ever held goes with the document at once: what
    // the document itself changed in it goes too, and what it made from it lives on (the
    // sanitizer build sees any memory left behind or read after it went).
    const std::string text = "<r a='1'><e>x</e><!--c--></r>";
    // One table serves all the documents below, so it outlives their trees and must go on giving
    // the same id for "e" after they are gone.
    const auto table = MakeXmlNameTable();
    auto read = [&] {
        auto document = MakeXmlDocument("", "1.0", "", table);
        document->LoadFromText(text);
        return document;
    };
    // The result is dropped at once: a tree that is read and released without a single node having
    // been handed out.
    read();
    {
        // An element without children takes a text that lives outside the arena.
        auto document = MakeXmlDocument("", "1.0", "", table);
        document->LoadFromText("<r a='1'/>");
        document->SetChildElementText("r", std::string(40, 'z'));
        EXPECT_EQ(document->GetXml(), "\r\n<r a=\"1\">" + std::string(40, 'z') + "</r>");
    }
    {
        auto document = read();
        // The second load throws away a tree nobody has looked into, and SetText then does the
        // same to its successor.
        document->LoadFromText(text);
        EXPECT_EQ(document->GetChildNodes()->GetLength(), 1);
        document->SetText("plain");
    }
    XmlRef<IXmlNode> copy;
    XmlRef<IXmlNodeList> found;
    {
        auto document = read();
        // The copy and the search result are made from the tree as read and are the only things
        // left after the block; both must stay complete without the document.
        copy = document->CloneNode(true);
        found = document->GetChildElementsByName("r");
    }
    EXPECT_EQ(copy->GetXml(), "\r\n<r a=\"1\">\r\n\t<e>x</e><!--c-->\r\n</r>");
    ASSERT_EQ(found->GetLength(), 1);
    EXPECT_EQ(found->Item(0)->GetAttribute("a", ""), "1");
    EXPECT_EQ(table->GetNameId("e"), read()->GetNameTable()->GetNameId("e"));
}
