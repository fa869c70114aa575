// The four shipped grammars and the grammar registry.
#include "script/fs_ibasic.h"
#include "script/fs_icpp.h"
#include "script/fs_ijs.h"
#include "script/fs_ipascal.h"
#include "script/fs_itools.h"
#include "script/fs_xml.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <set>

using namespace fs;

namespace {

// The exact names under which the grammars are registered; each is also compared with the text
// attribute of its grammar's root element.
const char* const Languages[] = {"PascalScript", "C++Script", "BasicScript", "JScript"};

// Element names with a built-in meaning in a grammar. A name outside this set is taken as a
// reference to a rule, so a new built-in element must be added here or the check reports it as
// undefined.
const std::set<std::string> Vocabulary = {"char", "keyword", "ident", "string", "number", "frstring", "eol", "sequence", "switch", "optionalswitch", "optional", "loop", "optionalloop"};

// Walks one rule and everything below it, checking that each referenced rule is a child of the
// root and that each err attribute names an entry with a text. The count also includes the rule's
// own element, because its name isn't in the vocabulary either.
void CheckElement(const TfsXMLItem& element, TfsXMLItem& root, TfsXMLItem& errors, int& references)
{
    std::string name = element.Name;
    if (!Vocabulary.count(name)) {
        EXPECT_GE(root.Find(name), 0) << "rule '" << name << "' is referenced but not defined";
        ++references;
    }
    // Most checks on errors depend on this attribute; an element without one gives an empty string
    // and is passed over.
    std::string err = element.Prop("err");
    if (!err.empty()) {
        int index = errors.Find(err);
        EXPECT_GE(index, 0) << err << " has no entry";
        // EXPECT_GE doesn't stop the function, so this keeps a failed lookup from being used as an
        // index.
        if (index >= 0) {
            EXPECT_FALSE(errors.Items(index)->Prop("text").empty()) << err << " has no text";
        }
    }
    for (int i = 0; i < element.Count(); ++i)
        CheckElement(*element.Items(i), root, errors, references);
}

} // namespace

TEST(fs_ilanguages, EveryReferencedRuleAndErrorExists)
{
    for (const char* language : Languages) {
        SCOPED_TRACE(language);
        TfsXMLDocument grammar;
        grammar.LoadFromString(FindGrammar(language));
        TfsXMLItem* root = grammar.Root();
        EXPECT_EQ(root->Name, "language");
        EXPECT_EQ(root->Prop("text"), language);
        ASSERT_GE(root->Find("parser"), 0);
        ASSERT_GE(root->Find("types"), 0);
        ASSERT_GE(root->Find("empty"), 0);
        ASSERT_GE(root->Find("program"), 0);
        TfsXMLItem* errors = root->FindItem("parser")->FindItem("errors");
        int references = 0;
        for (int i = 0; i < root->Count(); ++i) {
            TfsXMLItem* rule = root->Items(i);
            // These two hold keywords, messages and type aliases instead of rules; walking them
            // would report names such as int as undefined rules.
            if (rule->Name == "parser" || rule->Name == "types")
                continue;
            CheckElement(*rule, *root, *errors, references);
        }
        // Shows that the walk really went through a grammar, as an almost empty one would pass
        // every check above.
        EXPECT_GT(references, 50);
    }
}

// Pins counts and sample texts per language. Adding a keyword, a type alias or a message to a
// grammar means changing its row here.
TEST(fs_ilanguages, KeywordsTypesAndMessagesOfEachLanguage)
{
    struct Case {
        const char* language;
        int keywords;
        // Each alias is written as name=type with a space after it, the last one too, so the
        // string in a row must end in a space unless it is empty.
        const char* types; // alias=type, ...
        const char* err3;
        const char* err10;
        int errorCount;
    } cases[] = {
        {"PascalScript", 40, "", "Statement expected", "'BEGIN' expected", 20},
        {"C++Script", 19, "int=integer long=integer void=integer bool=boolean float=extended ", "Statement expected", "'{' expected", 18},
        {"BasicScript", 40, "decimal=extended ", "End of line expected", "'TO' expected", 28},
        {"JScript", 22, "", "Statement expected", "'{' expected", 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        TfsXMLDocument grammar;
        grammar.LoadFromString(FindGrammar(c.language));
        TfsXMLItem* parser = grammar.Root()->FindItem("parser");
        EXPECT_EQ(parser->FindItem("keywords")->Count(), c.keywords);
        TfsXMLItem* errors = parser->FindItem("errors");
        EXPECT_EQ(errors->Count(), c.errorCount);
        // The same number may carry different texts: err3 is about a statement in three of the
        // languages but about the line end in BasicScript.
        EXPECT_EQ(errors->FindItem("err3")->Prop("text"), c.err3);
        EXPECT_EQ(errors->FindItem("err10")->Prop("text"), c.err10);
        EXPECT_EQ(errors->FindItem("err20")->Prop("text"), "'>' expected");
        // Prop gives the decoded character, while Text keeps the attribute as written, so the >
        // appears there as a numeric reference.
        EXPECT_NE(errors->FindItem("err20")->Text.find("&#62;"), std::string::npos);
        // Built in the order of the grammar, so the comparison covers the order of the aliases as
        // well as their content.
        std::string types;
        TfsXMLItem* typesItem = grammar.Root()->FindItem("types");
        for (int i = 0; i < typesItem->Count(); ++i)
            types += typesItem->Items(i)->Name + "=" + typesItem->Items(i)->Prop("type") + " ";
        EXPECT_EQ(types, c.types);
    }
}

TEST(fs_ilanguages, RegistryFindsNamesIgnoringCase)
{
    TfsGrammarRegistry& registry = GrammarRegistry();
    // At least four, since AddGrammar can put further entries behind the shipped ones; the indexes
    // 0 to 3 checked below belong to the latter.
    ASSERT_GE(registry.Count(), 4);
    EXPECT_EQ(registry.Name(0), "JScript");
    EXPECT_EQ(registry.Name(1), "BasicScript");
    EXPECT_EQ(registry.Name(2), "C++Script");
    EXPECT_EQ(registry.Name(3), "PascalScript");
    // Compares addresses, so both spellings must lead to the same stored text and not just to
    // equal copies.
    EXPECT_EQ(&FindGrammar("pascalscript"), &FindGrammar("PascalScript"));
    try {
        FindGrammar("Cobol");
        ADD_FAILURE() << "no exception";
    } catch (const qv::Exception& e) {
        EXPECT_STREQ(e.what(), "Language 'Cobol' not found");
    }

    // A registry of its own, so the entries added here don't reach the shared one.
    TfsGrammarRegistry own;
    own.AddGrammar("Test", "one");
    own.AddGrammar("TEST", "two"); // replaces the text of the first entry
    EXPECT_EQ(own.Count(), 1);
    // The first spelling stays as the name although the text was replaced through another.
    EXPECT_EQ(own.Name(0), "Test");
    EXPECT_EQ(own.FindGrammar("test"), "two");

    TfsPascal pascal;
    TfsCPP cpp;
    TfsBasic basic;
    TfsJScript js;
    EXPECT_EQ(GrammarRegistry().Count(), registry.Count());
}
