// The symbol tree: the description of the library's symbols against a golden file, the tree's
// sections, captions and options, and insertion into a syntax memo on double click.
#include "script/fs_iclassesrtti.h"
#include "script/fs_isysrtti.h"
#include "script/fs_synmemo.h"
#include "script/fs_tree.h"
#include "script/fs_xml.h"

#include "platform/QtConvert.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs {
namespace {

// One line per element: indentation, name and attribute text.
void Render(const TfsXMLItem& item, int depth, std::string& out)
{
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ') + item.Name + (item.Text.empty() ? "" : " " + item.Text) + "\n";
    for (int i = 0; i < item.Count(); ++i)
        Render(*item.Items(i), depth + 1, out);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The global unit as the standard library and the class library make it. After a deliberate
// change of either library, run with QV_UPDATE_GOLDEN=1 to write the file again. Other binding
// modules linked into the test program are left out, so the file changes only with these two.
TEST(SymbolTree, DescriptionOfTheGlobalUnitMatchesGoldenFile)
{
    TfsScript unit;
    TfsSysFunctions sys(&unit);
    classes::TFunctions classesModule(&unit);
    TfsXMLDocument doc;
    DumpScriptContents(unit, *doc.Root(), false);
    std::string text;
    Render(*doc.Root(), 0, text);

    std::string path = std::string(QV_TEST_DATA) + "/script/tree/GlobalUnit.txt";
    if (std::getenv("QV_UPDATE_GOLDEN")) {
        std::ofstream(path, std::ios::binary) << text;
        GTEST_SKIP() << "golden file written";
    }
    EXPECT_EQ(text, ReadFile(path));

    // The routines-only description leaves classes, types and variables empty.
    TfsXMLDocument routines;
    DumpScriptContents(unit, *routines.Root(), true);
    EXPECT_GT(routines.Root()->FindItem("Functions")->Count(), 0);
    for (const char* section : {"Classes", "Types", "Variables", "Constants"})
        EXPECT_EQ(routines.Root()->FindItem(section)->Count(), 0) << section;
}

std::vector<std::string> Children(const QTreeWidgetItem* item)
{
    std::vector<std::string> names;
    for (int i = 0; i < item->childCount(); ++i)
        names.push_back(qv::QStringToAnsi(item->child(i)->text(0)));
    return names;
}

std::vector<std::string> Sections(const QTreeWidget& tree)
{
    std::vector<std::string> names;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        names.push_back(qv::QStringToAnsi(tree.topLevelItem(i)->text(0)));
    return names;
}

QTreeWidgetItem* Section(const QTreeWidget& tree, const char* name)
{
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        if (tree.topLevelItem(i)->text(0) == name)
            return tree.topLevelItem(i);
    return nullptr;
}

QTreeWidgetItem* ChildNamed(QTreeWidgetItem* parent, std::string_view text)
{
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (qv::QStringToAnsi(parent->child(i)->text(0)) == text)
            return parent->child(i);
    return nullptr;
}

class SymbolTreePanel : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        RegisterClassesModule();
        FreeGlobalScript(); // made again with the class library
    }
};

TEST_F(SymbolTreePanel, ShowsTheLibrarySectionsWithCaptions)
{
    TfsTree tree;
    QTreeWidget& view = *tree.TreeView();
    EXPECT_EQ(Sections(view), (std::vector<std::string>{"Classes", "Functions", "Types", "Variables"}));

    std::vector<std::string> categories = Children(Section(view, "Functions"));
    for (const char* caption : {"Conversion", "Formatting", "Date/Time", "String routines", "Mathematical", "Other"})
        EXPECT_NE(std::find(categories.begin(), categories.end(), caption), categories.end()) << caption;
    QTreeWidgetItem* conversion = ChildNamed(Section(view, "Functions"), "Conversion");
    ASSERT_NE(conversion, nullptr);
    // A routine leaf shows its declaration without the first word.
    EXPECT_NE(ChildNamed(conversion, "IntToStr(i: Integer): String"), nullptr);

    QTreeWidgetItem* stringList = ChildNamed(Section(view, "Classes"), "TStringList = class(TStrings)");
    ASSERT_NE(stringList, nullptr);
    EXPECT_EQ(Children(stringList), (std::vector<std::string>{"function Find(s: String; var Index: Integer): Boolean", "procedure Sort",
                                        "property Duplicates: TDuplicates", "property Sorted: Boolean"}));
    QTreeWidgetItem* strings = ChildNamed(Section(view, "Classes"), "TStrings = class(TPersistent)");
    ASSERT_NE(strings, nullptr);
    EXPECT_NE(ChildNamed(strings, "index property Strings(p0: Integer): string"), nullptr);

    EXPECT_NE(ChildNamed(Section(view, "Types"), "TDuplicates: (dupAccept,dupError,dupIgnore)"), nullptr);
    // A library constant is nowhere in the tree.
    EXPECT_EQ(ChildNamed(Section(view, "Variables"), "fmCreate: Integer = 65535"), nullptr);
    // Only the sections are open with the default ExpandLevel.
    EXPECT_TRUE(Section(view, "Classes")->isExpanded());
    EXPECT_FALSE(stringList->isExpanded());
}

TEST_F(SymbolTreePanel, ScriptSymbolsOptionsAndRemoval)
{
    TfsTree tree;
    tree.ShowTypes = false;
    tree.ShowClasses = false;
    auto owned = std::make_unique<TfsScript>();
    TfsScript& script = *owned;
    script.DeclareVariable("Counter", "Integer", qv::Variant(0));
    tree.SetScript(&script);
    QTreeWidget& view = *tree.TreeView();
    EXPECT_EQ(Sections(view), (std::vector<std::string>{"Functions", "Variables"}));
    EXPECT_NE(ChildNamed(Section(view, "Variables"), "Counter: Integer"), nullptr);

    // A class with an event lists it as an event member.
    static qv::ClassInfo& bell = qv::Reflection::RegisterClass("TTreeBell", ClassesInfo().Component);
    bell.AddEvent(qv::EventInfo{"OnRing", qv::EventKind::Notify, nullptr, nullptr});
    ASSERT_NE(DeclareReflectedClass(script, bell, "TComponent"), nullptr);
    tree.ShowClasses = true;
    tree.UpdateItems();
    QTreeWidgetItem* bellNode = ChildNamed(Section(view, "Classes"), "TTreeBell = class(TComponent)");
    ASSERT_NE(bellNode, nullptr);
    EXPECT_EQ(Children(bellNode), std::vector<std::string>{"event OnRing"});

    // Destroying the script clears the property; the nodes stay until the next rebuild.
    owned.reset();
    EXPECT_EQ(tree.Script(), nullptr);
    EXPECT_NE(ChildNamed(Section(view, "Variables"), "Counter: Integer"), nullptr);
    tree.UpdateItems();
    EXPECT_EQ(ChildNamed(Section(view, "Variables"), "Counter: Integer"), nullptr);
}

TEST_F(SymbolTreePanel, DoubleClickInsertsALeafIntoTheMemo)
{
    TfsTree tree;
    auto* memo = new TfsSyntaxMemo;
    tree.SetSyntaxMemo(memo);
    int clicks = 0;
    tree.OnDblClick = [&clicks] { ++clicks; };
    QTreeWidget& view = *tree.TreeView();
    QTreeWidgetItem* conversion = ChildNamed(Section(view, "Functions"), "Conversion");
    ASSERT_NE(conversion, nullptr);
    QTreeWidgetItem* leaf = ChildNamed(conversion, "IntToStr(i: Integer): String");
    ASSERT_NE(leaf, nullptr);

    // A node with children inserts nothing; the panel's handler runs in both cases.
    view.setCurrentItem(conversion);
    emit view.itemDoubleClicked(conversion, 0);
    EXPECT_EQ(memo->Lines().Text(), "\r\n"); // an empty memo holds one empty line
    view.setCurrentItem(leaf);
    emit view.itemDoubleClicked(leaf, 0);
    EXPECT_EQ(memo->Lines().Text(), "IntToStr(i: Integer): String\r\n");
    EXPECT_EQ(clicks, 2);

    // A destroyed memo is forgotten.
    delete memo;
    EXPECT_EQ(tree.SyntaxMemo(), nullptr);
    emit view.itemDoubleClicked(leaf, 0);
    EXPECT_EQ(clicks, 3);
}

}
}
