// The program builder: turns the intermediate form into symbols, statements, expressions and
// designators, and raises the semantic compile messages at their positions.
#include "script/fs_iinterpreter.h"

#include "platform/Rtl.h"
#include "script/fs_iconst.h"
#include "script/fs_idisp.h"
#include "script/fs_iexpression.h"
#include "script/fs_iilparser.h"
#include "script/fs_xml.h"

#include <typeinfo>
#include <unordered_map>
#include <utility>

namespace fs {

namespace {

// Deepest nesting of intermediate elements the builder follows (units from OnGetILUnit
// included); the parser's own limit keeps parsed programs well below it.
constexpr int BuilderMaxDepth = 2500;
// Most elements an array declaration may hold.
constexpr std::int64_t MaxArrayElements = 1 << 24;

// Element names and operator words are compared in this lower-case form, so their letter case in
// the intermediate form does not matter.
std::string Lower(std::string_view text)
{
    return qv::LowerCase(text);
}

std::string Quoted(const std::string& name)
{
    return "'" + name + "'";
}

// The living object of a class that a value names as its reference; nullptr for Null, 0, a
// value that is no integer and an integer that names no object.
const TfsObjectTable::Entry* ObjectOf(const qv::Variant& value)
{
    try {
        const TfsObjectTable::Entry* entry = value.IsOrdinal() ? ObjectTable().Find(value.AsInteger()) : nullptr;
        // An entry without a Class counts as no object, because callers go straight through
        // entry->Class for the class name or an owned component.
        return entry && entry->Class ? entry : nullptr;
    } catch (const qv::Exception&) {
        return nullptr;
    }
}

// One walk over an intermediate tree. Its methods recurse into each other and share the depth
// count, the stack of open with statements and the current position. Errors leave as qv::Exception
// while ErrorPosition and UnitName stay at the place that raised them, which is where
// IntermediateToProgram reads them.
class Builder {
public:
    // The parser may be null, as for a deferred path; type aliases of the grammar and the source
    // text of expressions are then not looked up.
    Builder(TfsILParser* parser, TfsScript* program, bool needDeclare)
        : m_parser(parser)
        , m_program(program)
        , m_needDeclare(needDeclare)
    {
    }

    void BuildBlock(TfsXMLItem* element, TfsScript& script);
    std::unique_ptr<TfsDesignator> BuildDesignator(const TfsXMLItem* element, TfsScript& script, int mode);
    // Raises "Undeclared identifier" for the first name the program declared by using it and
    // then only ever looked into: nothing can give it a value to look into.
    void CheckImplicitNames();

    // Set for a path built at its first use: a Variant on it that still holds nothing raises
    // instead of deferring the path again. Applies to the next BuildDesignator only.
    bool AtFirstUse = false;

    // The last position seen in the walk. Methods that move on to a type or an argument set it
    // back where a later message must point elsewhere.
    std::string ErrorPosition;
    // The unit whose elements are being built. BuildExpression copies source text for an
    // expression only while this is empty.
    std::string UnitName;

private:
    // Counts calls, not source levels: a compound statement inside another costs two, one in
    // BuildStatement and one in BuildStatementList, so about 1250 of them nested reach 2500. The
    // destructor gives the unit back on a return and on an exception.
    struct DepthGuard {
        explicit DepthGuard(Builder& b)
            : builder(b)
        {
            if (++builder.m_depth > BuilderMaxDepth)
                throw qv::Exception(ParserNestingTooDeep);
        }
        ~DepthGuard() { --builder.m_depth; }
        Builder& builder;
    };

    // The name and the pointer are both kept so that ResolveThroughWith can tell whether the
    // script being built holds this very variable under that name.
    struct WithEntry {
        std::string Name;
        TfsVariable* Hidden;
    };

    [[noreturn]] void Fail(const std::string& message) { throw qv::Exception(message); }
    void SetPos(const TfsXMLItem* item)
    {
        // An element without a position leaves the previous one in place, so a message still
        // points to the nearest known spot.
        std::string pos = item->Prop("pos");
        if (!pos.empty())
            ErrorPosition = pos;
    }

    void DeclareRoutines(TfsXMLItem* element, TfsScript& script);
    void DeclareRoutine(TfsXMLItem* element, TfsScript& script, bool isFunction);
    void BuildParameters(TfsXMLItem* element, TfsProcVariable& routine);
    void BuildStatement(TfsXMLItem* element, TfsScript& script, TfsStatement& list);
    void BuildStatementList(TfsXMLItem* element, TfsScript& script, TfsStatement& list);
    void BuildAssignment(const TfsXMLItem* designator, const TfsXMLItem* modifier, const TfsXMLItem* expression, const std::string& pos,
        TfsScript& script, TfsStatement& list);
    void BuildVar(TfsXMLItem* element, TfsScript& script, TfsStatement& list);
    void BuildConst(TfsXMLItem* element, TfsScript& script);
    void BuildWith(TfsXMLItem* element, TfsScript& script, TfsStatement& list);
    void BuildUses(TfsXMLItem* element, TfsScript& script, TfsStatement& list);
    TfsCustomVariable* LoopVariable(const TfsXMLItem* ident, TfsScript& script);
    std::unique_ptr<TfsExpression> BuildExpression(const TfsXMLItem* element, TfsScript& script);
    void AddToExpression(const TfsXMLItem* element, TfsExpression& expr, TfsScript& script);
    std::unique_ptr<TfsSetExpression> BuildSetConstructor(const TfsXMLItem* element, TfsScript& script);
    std::unique_ptr<TfsCustomVariable> CreateVariable(const TfsXMLItem* element, TfsScript& script, bool byReference, bool asParam,
        TfsStatement* list, const std::string& name);
    TfsVarType ResolveTypeName(std::string& name, TfsScript& script);
    void CheckAssignCompatible(const TfsCustomVariable& target, const TfsCustomVariable& value, TfsScript& script);
    // How a designator uses the name it starts with: as a whole value, or only to look into it
    // (a member or an index follows).
    enum class NameUse { Whole, LookedInto };
    TfsCustomVariable* FindOrDeclareVariable(const std::string& name, TfsScript& script, NameUse use = NameUse::Whole);
    TfsClassVariable* FindClassOrFail(const std::string& name, TfsScript& script);
    void CheckNotRedeclared(const std::string& name, TfsScript& script);
    std::unique_ptr<TfsDesignator> PlainDesignator(TfsCustomVariable* symbol, TfsScript& script);
    // 0 not resolved, 1 resolved, 2 deferred.
    int ResolveThroughWith(TfsDesignator& d, const std::string& name, const TfsXMLItem* element, TfsScript& script);
    void LateBoundSteps(TfsDesignator& d, const TfsXMLItem* element, int from, TfsScript& script);
    void CheckArguments(TfsDesignator& d, TfsScript& script);
    TfsCustomVariable* OwnedComponent(TfsCustomVariable& owner, const std::string& name, TfsScript& script);

    // A name declared by its first use in a language without required declarations.
    struct ImplicitName {
        TfsCustomVariable* Variable;
        std::string Position; // of the first use that looked into it, empty while none did
        std::string Unit;
        bool Whole;           // used as a whole value somewhere
    };

    TfsILParser* m_parser;
    TfsScript* m_program;
    bool m_needDeclare;
    // Root of the block being built; its "types" table is searched for type aliases before that of
    // the grammar.
    TfsXMLItem* m_programRoot = nullptr;
    // Open with statements, innermost at the back; searched from the back so that the innermost
    // one wins.
    std::vector<WithEntry> m_withList;
    int m_depth = 0;
    // Kept in order of first use, so the check at the end reports the earliest name. The map below
    // gives a variable's index in this vector.
    std::vector<ImplicitName> m_implicit;
    std::unordered_map<const TfsCustomVariable*, std::size_t> m_implicitIndex;
};

// ---- Blocks and declarations ------------------------------------------------------------------

void Builder::BuildBlock(TfsXMLItem* element, TfsScript& script)
{
    DepthGuard depth(*this);
    TfsXMLItem* savedRoot = m_programRoot;
    m_programRoot = element;
    // Puts the outer root back on an exception as well as on a return; routine bodies and units
    // come through here while an outer block is still open.
    struct Restore {
        TfsXMLItem*& root;
        TfsXMLItem* saved;
        ~Restore() { root = saved; }
    } restore{m_programRoot, savedRoot};
    // Two passes: the routine headers are declared first, so a statement can call a routine whose
    // text comes later in the block. The bodies are built in the second pass, when BuildStatement
    // meets the same elements again.
    DeclareRoutines(element, script);
    BuildStatementList(element, script, script.RootStatements());
}

// Descends into compound statements but not into routines. A routine nested in another is declared
// when BuildBlock runs on the outer body, and so lands in that body's script.
void Builder::DeclareRoutines(TfsXMLItem* element, TfsScript& script)
{
    DepthGuard depth(*this);
    for (int i = 0; i < element->Count(); ++i) {
        TfsXMLItem* child = element->Items(i);
        std::string name = Lower(child->Name);
        if (name == "compoundstmt")
            DeclareRoutines(child, script);
        else if (name == "procedure")
            DeclareRoutine(child, script, false);
        else if (name == "function")
            DeclareRoutine(child, script, true);
    }
}

// Declares the header without the body. A procedure carries its name as the first child, while a
// function has "type" and "name" children that are found by name, in either order.
void Builder::DeclareRoutine(TfsXMLItem* element, TfsScript& script, bool isFunction)
{
    std::string name;
    std::string typeName;
    TfsVarType type = fvtVariant;
    if (!isFunction) {
        if (element->Count() == 0)
            return;
        SetPos(element->Items(0));
        name = element->Items(0)->Prop("text");
    } else {
        for (int i = 0; i < element->Count(); ++i) {
            TfsXMLItem* child = element->Items(i);
            std::string childName = Lower(child->Name);
            if (childName == "type") {
                SetPos(child);
                typeName = child->Prop("text");
                type = ResolveTypeName(typeName, script);
            } else if (childName == "name") {
                SetPos(child);
                name = child->Prop("text");
            }
        }
        // ResolveTypeName may have replaced typeName by the target of an alias, so the type is
        // read again as written. A function written with "void" becomes a routine without a
        // result.
        std::string plain = element->Find("type") >= 0 ? element->Items(element->Find("type"))->Prop("text") : std::string();
        if (qv::SameText(plain, "void"))
            isFunction = false;
        // The type may have been visited last, so the position goes back to the name before the
        // redeclaration check can raise.
        int nameIndex = element->Find("name");
        if (nameIndex >= 0)
            SetPos(element->Items(nameIndex));
    }
    CheckNotRedeclared(name, script);
    auto* routine = new TfsProcVariable(name, isFunction, &script, isFunction ? typeName : std::string(), isFunction ? type : fvtVariant);
    routine->DeclaredAt = element->Prop("pos");
    routine->DeclaredInUnit = UnitName;
    // The routine is registered before its parameters are built. Those go into its own BodyScript
    // and are checked for duplicates there, so a parameter may share its name with a symbol of
    // this script.
    script.AddItem(name, routine);
    BuildParameters(element, *routine);
}

// Two markers select passing by reference. "varparams" applies to the whole next "var" group,
// "varparam" inside a group to the next name alone. With the children varparam, a, b in one group,
// a is by reference and b by value.
void Builder::BuildParameters(TfsXMLItem* element, TfsProcVariable& routine)
{
    int index = element->Find("parameters");
    if (index < 0)
        return;
    TfsXMLItem* parameters = element->Items(index);
    bool groupByReference = false;
    for (int i = 0; i < parameters->Count(); ++i) {
        TfsXMLItem* group = parameters->Items(i);
        std::string groupName = Lower(group->Name);
        if (groupName == "varparams") {
            groupByReference = true;
            continue;
        }
        if (groupName != "var")
            continue;
        bool nameByReference = false;
        for (int j = 0; j < group->Count(); ++j) {
            TfsXMLItem* child = group->Items(j);
            std::string childName = Lower(child->Name);
            if (childName == "varparam") {
                nameByReference = true;
            } else if (childName == "ident") {
                SetPos(child);
                std::string name = child->Prop("text");
                CheckNotRedeclared(name, routine.BodyScript());
                std::unique_ptr<TfsCustomVariable> made
                    = CreateVariable(group, routine.BodyScript(), groupByReference || nameByReference, true, nullptr, name);
                // The cast holds because asParam is true in the call above, and CreateVariable
                // then makes a TfsParamItem.
                std::unique_ptr<TfsParamItem> param(static_cast<TfsParamItem*>(made.release()));
                // StoredValue is the evaluated default, or the type's initial value when none is
                // written. CheckArguments later passes DefaultValue for an argument the call
                // leaves out.
                param->DefaultValue = param->StoredValue;
                routine.AddRoutineParam(std::move(param));
                nameByReference = false;
            }
        }
        groupByReference = false;
    }
}

// ---- Statements ---------------------------------------------------------------------------------

void Builder::BuildStatementList(TfsXMLItem* element, TfsScript& script, TfsStatement& list)
{
    DepthGuard depth(*this);
    for (int i = 0; i < element->Count(); ++i)
        BuildStatement(element->Items(i), script, list);
}

// Chooses the statement by the element's name. An unknown name adds nothing, and most kinds return
// quietly when the children they need are absent. Nested statements go into the statement they
// belong to, which is itself a list, or into one of its branch lists.
void Builder::BuildStatement(TfsXMLItem* element, TfsScript& script, TfsStatement& list)
{
    DepthGuard depth(*this);
    std::string name = Lower(element->Name);
    std::string pos = element->Prop("pos");
    SetPos(element);
    auto child = [&](int i) { return element->Items(i); };
    int count = element->Count();

    if (name == "assignstmt") {
        if (count < 2)
            return;
        // The children are the target, an optional "modificator" and the value, so the value is
        // child 2 with a modifier and child 1 without.
        bool modified = Lower(child(1)->Name) == "modificator";
        if (modified && count < 3)
            return;
        BuildAssignment(child(0), modified ? child(1) : nullptr, modified ? child(2) : child(1), pos, script, list);
    } else if (name == "callstmt") {
        if (count < 1)
            return;
        auto stmt = std::make_unique<TfsCallStmt>(&script, pos, UnitName);
        TfsCallStmt* call = stmt.get();
        // The list takes the statement before its parts are built. Moving the unique_ptr leaves
        // the object where it is, so the raw pointer stays valid for filling it in; the other
        // branches work the same way.
        list.Add(std::move(stmt));
        call->PathDesignator = BuildDesignator(child(0), script, 0);
        if (count > 1) {
            // A second child makes the call modify what the path names, so a read-only path is
            // refused just as on the left of an assignment.
            call->Modifier = child(1)->Prop("text");
            if (call->PathDesignator->ReadOnly)
                Fail(SLeftCantAssigned);
        }
    } else if (name == "ifstmt") {
        if (count < 1)
            return;
        auto stmt = std::make_unique<TfsIfStmt>(&script, pos, UnitName);
        TfsIfStmt* s = stmt.get();
        list.Add(std::move(stmt));
        s->ConditionExpr = BuildExpression(child(0), script);
        for (int i = 1; i < count; ++i) {
            std::string n = Lower(child(i)->Name);
            if (n == "thenstmt")
                BuildStatementList(child(i), script, *s);
            else if (n == "elsestmt")
                BuildStatementList(child(i), script, *s->ElseBranch);
        }
    } else if (name == "casestmt") {
        if (count < 1)
            return;
        auto stmt = std::make_unique<TfsCaseStmt>(&script, pos, UnitName);
        TfsCaseStmt* s = stmt.get();
        list.Add(std::move(stmt));
        s->ConditionExpr = BuildExpression(child(0), script);
        for (int i = 1; i < count; ++i) {
            TfsXMLItem* c = child(i);
            // A selector needs exactly two children, the set and the statement. Any other child is
            // taken as the else part if it is the last one and is skipped otherwise.
            if (Lower(c->Name) == "caseselector" && c->Count() == 2) {
                SetPos(c);
                auto selector = std::make_unique<TfsCaseSelector>(&script, c->Prop("pos"), UnitName);
                TfsCaseSelector* sel = selector.get();
                s->Add(std::move(selector));
                sel->SelectorSet = BuildSetConstructor(c->Items(0), script);
                BuildStatement(c->Items(1), script, *sel);
            } else if (i == count - 1) {
                BuildStatement(c, script, *s->ElseBranch);
            }
        }
    } else if (name == "forstmt" || name == "vbforstmt") {
        if (count < 3)
            return;
        bool vb = name == "vbforstmt";
        TfsCustomVariable* variable = LoopVariable(child(0), script);
        if (!vb) {
            auto stmt = std::make_unique<TfsForStmt>(&script, pos, UnitName);
            TfsForStmt* s = stmt.get();
            list.Add(std::move(stmt));
            s->LoopVariable = variable;
            s->StartValue = BuildExpression(child(1), script);
            CheckAssignCompatible(*variable, *s->StartValue, script);
            // Without "downto" the end value is child 2 and the body child 3. With it child 2 is
            // merely the marker, so the end value is child 3 and the body child 4.
            int endIndex = 2;
            if (Lower(child(2)->Name) == "downto") {
                s->Downward = true;
                endIndex = 3;
            }
            if (endIndex >= count)
                return;
            s->EndValue = BuildExpression(child(endIndex), script);
            CheckAssignCompatible(*variable, *s->EndValue, script);
            if (endIndex + 1 < count)
                BuildStatement(child(endIndex + 1), script, *s);
        } else {
            auto stmt = std::make_unique<TfsVbForStmt>(&script, pos, UnitName);
            TfsVbForStmt* s = stmt.get();
            list.Add(std::move(stmt));
            s->LoopVariable = variable;
            s->StartValue = BuildExpression(child(1), script);
            CheckAssignCompatible(*variable, *s->StartValue, script);
            s->EndValue = BuildExpression(child(2), script);
            CheckAssignCompatible(*variable, *s->EndValue, script);
            int body = 3;
            // The step is optional and known by its element name. With an "expr" as child 3 the
            // body is child 4; with any other element there, that element is the body and
            // StepValue stays unset.
            if (count > 3 && Lower(child(3)->Name) == "expr") {
                s->StepValue = BuildExpression(child(3), script);
                CheckAssignCompatible(*variable, *s->StepValue, script);
                body = 4;
            }
            if (body < count)
                BuildStatement(child(body), script, *s);
        }
    } else if (name == "cppforstmt") {
        auto stmt = std::make_unique<TfsCppForStmt>(&script, pos, UnitName);
        TfsCppForStmt* s = stmt.get();
        list.Add(std::move(stmt));
        if (count > 0)
            BuildStatement(child(0), script, *s->InitStatements);
        // The four parts are taken by place: start, condition, step, body. If the second is not an
        // "expr", ConditionExpr stays unset while the later parts keep their places.
        if (count > 1 && Lower(child(1)->Name) == "expr")
            s->ConditionExpr = BuildExpression(child(1), script);
        if (count > 2)
            BuildStatement(child(2), script, *s->StepStatements);
        if (count > 3)
            BuildStatement(child(3), script, *s);
    } else if (name == "whilestmt") {
        if (count < 1)
            return;
        auto stmt = std::make_unique<TfsWhileStmt>(&script, pos, UnitName);
        TfsWhileStmt* s = stmt.get();
        list.Add(std::move(stmt));
        s->ConditionExpr = BuildExpression(child(0), script);
        if (count > 1)
            BuildStatement(child(1), script, *s);
    } else if (name == "repeatstmt") {
        if (count < 1)
            return;
        auto stmt = std::make_unique<TfsRepeatStmt>(&script, pos, UnitName);
        TfsRepeatStmt* s = stmt.get();
        list.Add(std::move(stmt));
        // The condition comes last, unless an "inverse" marker follows it. For the children s1,
        // s2, expr, inverse the count is 4, so the condition is child 2 and the body is children 0
        // and 1.
        int condition = count - 1;
        if (Lower(child(count - 1)->Name) == "inverse") {
            s->RepeatWhileTrue = true;
            condition = count - 2;
        }
        if (condition < 0)
            return;
        for (int i = 0; i < condition; ++i)
            BuildStatement(child(i), script, *s);
        s->ConditionExpr = BuildExpression(child(condition), script);
    } else if (name == "trystmt") {
        auto stmt = std::make_unique<TfsTryStmt>(&script, pos, UnitName);
        TfsTryStmt* s = stmt.get();
        list.Add(std::move(stmt));
        for (int i = 0; i < count; ++i) {
            std::string n = Lower(child(i)->Name);
            if (n == "exceptstmt") {
                // Except and finally parts share HandlerStatements; this flag tells them apart.
                s->CatchesExceptions = true;
                BuildStatementList(child(i), script, *s->HandlerStatements);
            } else if (n == "finallystmt") {
                BuildStatementList(child(i), script, *s->HandlerStatements);
            } else {
                BuildStatement(child(i), script, *s);
            }
        }
    } else if (name == "break") {
        list.Add(std::make_unique<TfsBreakStmt>(&script, pos, UnitName));
    } else if (name == "continue") {
        list.Add(std::make_unique<TfsContinueStmt>(&script, pos, UnitName));
    } else if (name == "exit") {
        list.Add(std::make_unique<TfsExitStmt>(&script, pos, UnitName));
    } else if (name == "return") {
        if (count == 1) {
            // Returning a value is built as an assignment to "Result" followed by an exit, so it
            // gets the same type check as a written assignment. The tree made here is local to
            // this block; a designator that defers its path keeps a copy, not a pointer into it.
            TfsXMLItem result;
            result.Name = "dsgn";
            TfsXMLItem* node = result.Add();
            node->Name = "node";
            node->SetProp("text", "Result");
            node->SetProp("pos", child(0)->Prop("pos"));
            BuildAssignment(&result, nullptr, child(0), pos, script, list);
        }
        list.Add(std::make_unique<TfsExitStmt>(&script, pos, UnitName));
    } else if (name == "with") {
        BuildWith(element, script, list);
    } else if (name == "delete") {
        if (count < 1)
            return;
        auto stmt = std::make_unique<TfsCallStmt>(&script, pos, UnitName);
        TfsCallStmt* call = stmt.get();
        list.Add(std::move(stmt));
        // Mode 2 appends a call of Free to the path, so a delete runs as an ordinary call
        // statement.
        call->PathDesignator = BuildDesignator(child(0), script, 2);
    } else if (name == "compoundstmt") {
        BuildStatementList(element, script, list);
    } else if (name == "uses") {
        BuildUses(element, script, list);
    } else if (name == "var") {
        BuildVar(element, script, list);
    } else if (name == "const") {
        BuildConst(element, script);
    } else if (name == "procedure" || name == "function") {
        // The header already exists from DeclareRoutines; this step finds that symbol and builds
        // the body into its BodyScript.
        int nameIndex = name == "procedure" ? 0 : element->Find("name");
        if (nameIndex < 0 || nameIndex >= count)
            return;
        SetPos(child(nameIndex));
        std::string routineName = child(nameIndex)->Prop("text");
        auto* routine = dynamic_cast<TfsProcVariable*>(script.FindLocalSymbol(routineName));
        if (!routine)
            routine = dynamic_cast<TfsProcVariable*>(FindOrDeclareVariable(routineName, script));
        if (!routine)
            return;
        // The body has its own script and must not look names up through the with statements
        // around its declaration. The list is cleared explicitly because a moved-from vector has
        // no specified content. An exception ends the whole build, so the restore below needs no
        // guard.
        std::vector<WithEntry> savedWith = std::move(m_withList);
        m_withList.clear();
        BuildBlock(element, routine->BodyScript());
        m_withList = std::move(savedWith);
    }
}

void Builder::BuildAssignment(const TfsXMLItem* designator, const TfsXMLItem* modifier, const TfsXMLItem* expression,
    const std::string& pos, TfsScript& script, TfsStatement& list)
{
    // The target is built and tested for read-only before the value, so an error on the left side
    // is reported ahead of one on the right.
    std::unique_ptr<TfsDesignator> d = BuildDesignator(designator, script, 0);
    if (d->ReadOnly)
        Fail(SLeftCantAssigned);
    std::unique_ptr<TfsExpression> e = BuildExpression(expression, script);
    CheckAssignCompatible(*d, *e, script);
    std::string op = modifier ? modifier->Prop("text") : std::string(" ");
    // With no written modifier the expression is asked whether it can become one on the same
    // target. The first character of the answer picks the statement class: * + - / give
    // TfsAssignOpStmt, a blank or empty text gives a plain assignment.
    if (!modifier)
        op = e->FoldIntoModifier(*d);
    std::unique_ptr<TfsAssignmentStmt> stmt;
    char c = op.empty() ? ' ' : op[0];
    if (c == '*' || c == '+' || c == '-' || c == '/')
        stmt = std::make_unique<TfsAssignOpStmt>(&script, pos, UnitName, c);
    else
        stmt = std::make_unique<TfsAssignmentStmt>(&script, pos, UnitName);
    stmt->PathDesignator = std::move(d);
    stmt->ValueExpression = std::move(e);
    // Called once both the path and the value are in place.
    stmt->BindDirectAccess();
    list.Add(std::move(stmt));
}

// Accepts a writable plain variable of integer, float or Variant type and rejects string
// variables, constants and parameters. Where declarations are not required, an unknown name is
// created as a Variant and so passes.
TfsCustomVariable* Builder::LoopVariable(const TfsXMLItem* ident, TfsScript& script)
{
    SetPos(ident);
    TfsCustomVariable* variable = FindOrDeclareVariable(ident->Prop("text"), script);
    auto* v = dynamic_cast<TfsVariable*>(variable);
    if (!v || dynamic_cast<TfsStringVariable*>(v) || v->ReadOnly
        || !(v->DeclaredType == fvtInt || v->DeclaredType == fvtFloat || v->DeclaredType == fvtVariant))
        Fail(SForError);
    return v;
}

void Builder::BuildVar(TfsXMLItem* element, TfsScript& script, TfsStatement& list)
{
    for (int i = 0; i < element->Count(); ++i) {
        TfsXMLItem* child = element->Items(i);
        if (Lower(child->Name) != "ident")
            continue;
        SetPos(child);
        std::string name = child->Prop("text");
        CheckNotRedeclared(name, script);
        std::unique_ptr<TfsCustomVariable> v = CreateVariable(element, script, false, false, &list, name);
        // Added after CreateVariable has built the initial value, so the name is not yet a local
        // symbol inside its own initialiser. Names earlier in the same declaration already are.
        script.AddItem(name, std::move(v));
    }
}

void Builder::BuildConst(TfsXMLItem* element, TfsScript& script)
{
    if (element->Count() < 2)
        return;
    SetPos(element->Items(0));
    std::string name = element->Items(0)->Prop("text");
    CheckNotRedeclared(name, script);
    std::unique_ptr<TfsExpression> e = BuildExpression(element->Items(1), script);
    // The expression is evaluated here, during the build, and the symbol holds the result; no
    // statement is added to the list for a constant.
    qv::Variant value = e->ReadValue();
    auto owned = std::make_unique<TfsVariable>(name, e->DeclaredType, e->DeclaredTypeName);
    TfsVariable* v = owned.get();
    v->AssignValue(value);
    // LoopVariable refuses a variable marked this way.
    v->ReadOnly = true;
    v->DeclaredAt = element->Items(0)->Prop("pos");
    v->DeclaredInUnit = UnitName;
    script.AddItem(name, owned.release());
}

void Builder::BuildWith(TfsXMLItem* element, TfsScript& script, TfsStatement& list)
{
    int count = element->Count();
    if (count == 0)
        return;
    std::size_t pushed = 0;
    // The last child is the body and the ones before it are the objects. Each object is on the
    // list before the next is built, so in "with a, b" the name b is looked up in a first.
    for (int i = 0; i + 1 < count; ++i) {
        TfsXMLItem* child = element->Items(i);
        if (Lower(child->Name) != "dsgn")
            continue;
        std::unique_ptr<TfsDesignator> d = BuildDesignator(child, script, 0);
        if (d->DeclaredType != fvtClass && d->DeclaredType != fvtVariant)
            Fail(SClassRequired);
        std::string hiddenName;
        // Hidden variables stay in the script after their statement ends, so a second with in the
        // same script gets _WithList_1. Names on the open list are avoided too, because entries of
        // another script may be on it.
        for (int n = 0;; ++n) {
            hiddenName = "_WithList_" + std::to_string(n);
            bool used = script.FindLocalSymbol(hiddenName) != nullptr;
            for (const WithEntry& w : m_withList)
                used = used || qv::SameText(w.Name, hiddenName);
            if (!used)
                break;
        }
        // The type is read from the path before the path moves into the statement below.
        auto* hidden = new TfsVariable(hiddenName, d->DeclaredType, d->DeclaredTypeName);
        script.AddItem(hiddenName, hidden);
        auto stmt = std::make_unique<TfsWithStmt>(&script, element->Prop("pos"), UnitName);
        stmt->WithVariable = hidden;
        stmt->PathDesignator = std::move(d);
        list.Add(std::move(stmt));
        m_withList.push_back(WithEntry{hiddenName, hidden});
        ++pushed;
    }
    // Takes off as many entries as this statement pushed, however the body ends, so the
    // surrounding with statements stay open.
    struct Pop {
        std::vector<WithEntry>& list;
        std::size_t count;
        ~Pop() { list.resize(list.size() >= count ? list.size() - count : 0); }
    } pop{m_withList, pushed};
    BuildStatement(element->Items(count - 1), script, list);
}

void Builder::BuildUses(TfsXMLItem* element, TfsScript& script, TfsStatement& list)
{
    (void)list;
    // A unit is built into the same script as the code that uses it. Symbols and statements made
    // meanwhile carry the unit's name.
    std::string saved = UnitName;
    UnitName = element->Prop("unit");
    std::string ilText;
    // The callback may supply the unit as intermediate text. If it leaves the text empty, or none
    // is set, the blocks already inside the element are built instead.
    if (m_program->OnGetILUnit)
        m_program->OnGetILUnit(*m_program, UnitName, ilText);
    if (!ilText.empty()) {
        // The document lives until the end of this branch. Paths deferred inside the unit hold
        // their own copies of the elements, so nothing needs it later.
        TfsXMLDocument document;
        document.LoadFromString(ilText);
        BuildBlock(document.Root(), script);
    } else {
        for (int i = 0; i < element->Count(); ++i)
            BuildBlock(element->Items(i), script);
    }
    // Reached on success alone: after an exception UnitName still names the unit, and
    // IntermediateToProgram reports it with the position.
    UnitName = saved;
}

// ---- Variables ----------------------------------------------------------------------------------

std::unique_ptr<TfsCustomVariable> Builder::CreateVariable(const TfsXMLItem* element, TfsScript& script, bool byReference, bool asParam,
    TfsStatement* list, const std::string& name)
{
    // Callers have just set the position to the name; it is saved because visiting the type,
    // bounds and initial value moves it.
    std::string declaredAt = ErrorPosition;
    std::string typeName = "Variant";
    bool typeFirst = false;
    // typeFirst records that the type stands before the names. It decides below whether an array
    // or initial value belongs to one name or to the whole list.
    for (int i = 0; i < element->Count(); ++i) {
        TfsXMLItem* child = element->Items(i);
        if (Lower(child->Name) == "type") {
            SetPos(child);
            typeName = child->Prop("text");
            typeFirst = i == 0;
            break;
        }
    }
    TfsVarType type = ResolveTypeName(typeName, script);
    qv::Variant initial;
    // Initial value by type. Types not listed, Variant among them, start as Null, which
    // BuildDesignator takes as "nothing to look into yet" and answers by deferring the path.
    switch (type) {
    case fvtBool:
        initial = qv::Variant(false);
        break;
    case fvtChar:
    case fvtString:
        initial = qv::Variant(std::string());
        break;
    case fvtInt:
    case fvtFloat:
    case fvtClass:
        initial = qv::Variant(0);
        break;
    default:
        initial = qv::Variant::Null();
        break;
    }

    const TfsXMLItem* arrayItem = nullptr;
    const TfsXMLItem* initItem = nullptr;
    int start = -1;
    // The element may declare several names, so the search for array and initial value starts just
    // after the one being created.
    for (int i = 0; i < element->Count(); ++i)
        if (element->Items(i)->Prop("text") == name && Lower(element->Items(i)->Name) == "ident") {
            start = i;
            break;
        }
    for (int i = start + 1; start >= 0 && i < element->Count(); ++i) {
        TfsXMLItem* child = element->Items(i);
        std::string childName = Lower(child->Name);
        // With the type first, as in type, a, init, b, the scan for a stops at b and the scan for
        // b finds no init. With the type last, as in a, b, type, init, the scan runs past b and
        // both names get the value.
        if (typeFirst && childName == "ident")
            break;
        if (childName == "array")
            arrayItem = child;
        else if (childName == "init")
            initItem = child;
    }

    std::unique_ptr<TfsArrayHelper> helper;
    if (arrayItem) {
        // Bounds are evaluated now, so they must have their values at build time.
        std::vector<qv::VarArrayBound> bounds;
        std::int64_t total = 1;
        for (int i = 0; i < arrayItem->Count(); ++i) {
            TfsXMLItem* dim = arrayItem->Items(i);
            if (Lower(dim->Name) != "dim")
                continue;
            SetPos(dim);
            std::vector<int> values;
            const TfsXMLItem* previous = nullptr;
            for (int j = 0; j < dim->Count(); ++j) {
                const TfsXMLItem* expr = dim->Items(j);
                if (Lower(expr->Name) != "expr")
                    continue;
                // The grammars try "low..high" before a single bound and keep the bound that
                // the failed try wrote: the same expression twice is one bound.
                if (previous && previous->Text == expr->Text)
                    continue;
                previous = expr;
                values.push_back(BuildExpression(expr, script)->ReadValue().AsInteger());
            }
            // Two values are the low and high bound, so 1 and 10 give 1..10. A single value is a
            // count from zero, so 10 gives 0..9.
            if (values.size() >= 2)
                bounds.push_back(qv::VarArrayBound{values[0], values[1]});
            else if (values.size() == 1)
                bounds.push_back(qv::VarArrayBound{0, values[0] - 1});
        }
        // An array without any bound gets one element, at index 0.
        if (bounds.empty())
            bounds.push_back(qv::VarArrayBound{0, 0});
        for (const qv::VarArrayBound& b : bounds) {
            // Counted in 64 bits: 1..100 by 1..200 gives 20000. The limit is tested after each
            // factor, so total is at most 2^24 before the next multiplication by at most 2^32 and
            // cannot overflow. A reversed range counts as 0 elements. More than three dimensions
            // raise the same error.
            std::int64_t n = static_cast<std::int64_t>(b.High) - b.Low + 1;
            total *= n < 0 ? 0 : n;
            if (total > MaxArrayElements || bounds.size() > 3)
                throw qv::EVariantArrayCreateError(qv::variant_internal::kArrayCreate);
        }
        // The elements are Variants whatever type was declared. The declared element type goes to
        // the helper, and the symbol's own type becomes fvtArray.
        initial = qv::Variant::CreateArray(std::span<const qv::VarArrayBound>(bounds), qv::varVariant);
        helper = std::make_unique<TfsArrayHelper>(std::string(), typeName, type, static_cast<int>(bounds.size()));
        type = fvtArray;
    }

    std::unique_ptr<TfsCustomVariable> symbol;
    if (asParam) {
        // The presence of an initial value is passed on here; without one the parameter holds the
        // plain initial value of its type.
        symbol = std::make_unique<TfsParamItem>(name, type, typeName, initItem != nullptr, byReference);
        symbol->StoredValue = initial;
    } else {
        TfsVariable* v = type == fvtChar || type == fvtString ? new TfsStringVariable(name, type, typeName) : new TfsVariable(name, type, typeName);
        symbol.reset(v);
        v->AssignValue(initial);
    }
    if (initItem && !list && initItem->Count() > 0) {
        // A parameter's default value, evaluated once now.
        TfsVariable temp(std::string(), type, typeName);
        std::unique_ptr<TfsExpression> e = BuildExpression(initItem->Items(0), script);
        symbol->StoredValue = e->ReadValue();
        CheckAssignCompatible(temp, *e, script);
    }
    if (helper) {
        // BuildDesignator takes Target as the symbol of an index step on this array. The script
        // receives the helper without a name.
        symbol->Target = helper.get();
        script.AddItem(std::string(), helper.release());
    }
    symbol->DeclaredAt = declaredAt;
    symbol->DeclaredInUnit = UnitName;
    symbol->ValueHook = m_program->OnGetVarValue;
    // With a statement list the initial value becomes an assignment at this point of the program,
    // so it is evaluated when the statement runs. A parameter has no list, and its default was
    // evaluated above.
    if (initItem && list && initItem->Count() > 0) {
        auto stmt = std::make_unique<TfsAssignmentStmt>(&script, element->Prop("pos"), UnitName);
        // The path keeps a bare pointer to the symbol. That stays valid when the caller moves the
        // unique_ptr into the script, because the object itself does not move.
        stmt->PathDesignator = PlainDesignator(symbol.get(), script);
        stmt->ValueExpression = BuildExpression(initItem->Items(0), script);
        CheckAssignCompatible(*symbol, *stmt->ValueExpression, script);
        stmt->BindDirectAccess();
        list->Add(std::move(stmt));
    }
    return symbol;
}

std::unique_ptr<TfsDesignator> Builder::PlainDesignator(TfsCustomVariable* symbol, TfsScript& script)
{
    auto d = std::make_unique<TfsDesignator>(&script);
    d->AddStep().StepSymbol = symbol;
    d->SettleKind();
    return d;
}

// Replaces name by its alias target in place, so callers go on with the resolved name. An alias is
// followed one step per table, not chased through a chain.
TfsVarType Builder::ResolveTypeName(std::string& name, TfsScript& script)
{
    auto alias = [&](TfsXMLItem* root) {
        if (!root)
            return false;
        int types = root->Find("types");
        if (types < 0)
            return false;
        TfsXMLItem* list = root->Items(types);
        int index = list->Find(name);
        if (index < 0)
            return false;
        name = list->Items(index)->Prop("type");
        return true;
    };
    // The block's own table comes first, and the grammar's is asked if that had no entry.
    if (!alias(m_programRoot) && m_parser)
        alias(m_parser->GrammarRoot());
    TfsVarType type = TypeOfName(name, script);
    // A class type counts only if the script can find that class; otherwise the name is reported
    // as an unknown type.
    if (type == fvtClass && !script.FindClass(name))
        Fail(SUnknownType + Quoted(name));
    return type;
}

void Builder::CheckAssignCompatible(const TfsCustomVariable& target, const TfsCustomVariable& value, TfsScript& script)
{
    if (!CanAssign(TfsTypeRecord(target.DeclaredType, target.DeclaredTypeName), TfsTypeRecord(value.DeclaredType, value.DeclaredTypeName), script))
        Fail(std::string(SIncompatibleTypes) + ": " + Quoted(target.DisplayTypeName()) + ", " + Quoted(value.DisplayTypeName()));
}

TfsCustomVariable* Builder::FindOrDeclareVariable(const std::string& name, TfsScript& script, NameUse use)
{
    if (TfsCustomVariable* found = script.FindSymbol(name)) {
        // Any use as a whole value clears the name of suspicion for CheckImplicitNames, even if it
        // comes after the uses that looked into it. The map is empty where declarations are
        // required, so the lookup is skipped there.
        if (use == NameUse::Whole && !m_implicitIndex.empty()) {
            auto it = m_implicitIndex.find(found);
            if (it != m_implicitIndex.end())
                m_implicit[it->second].Whole = true;
        }
        return found;
    }
    if (m_needDeclare)
        Fail(SIdUndeclared + Quoted(name));
    auto* v = new TfsVariable(name, fvtVariant, std::string());
    v->ValueHook = m_program->OnGetVarValue;
    // Added to the program and not to the current script, so a name first used inside a routine is
    // shared by the whole program.
    m_program->AddItem(name, v);
    // The size before the push below is the index the new record will have.
    m_implicitIndex.emplace(v, m_implicit.size());
    if (use == NameUse::Whole)
        m_implicit.push_back(ImplicitName{v, std::string(), std::string(), true});
    else
        m_implicit.push_back(ImplicitName{v, ErrorPosition, UnitName, false});
    return v;
}

void Builder::CheckImplicitNames()
{
    // Runs after the whole tree is built, because a later statement may still use the name as a
    // whole. A program that has just "x.y" is refused, while one that also assigns to x passes.
    for (const ImplicitName& name : m_implicit) {
        if (name.Whole || name.Position.empty())
            continue;
        // Moves the reported place from the end of the walk back to the first use, and to the unit
        // it was in.
        ErrorPosition = name.Position;
        UnitName = name.Unit;
        Fail(SIdUndeclared + Quoted(name.Variable->SymbolName));
    }
}

TfsClassVariable* Builder::FindClassOrFail(const std::string& name, TfsScript& script)
{
    if (TfsClassVariable* cls = script.FindClass(name))
        return cls;
    Fail(SUnknownType + Quoted(name));
}

void Builder::CheckNotRedeclared(const std::string& name, TfsScript& script)
{
    // Looks at this script alone, so a routine may declare a name that also exists outside it.
    if (script.FindLocalSymbol(name))
        Fail(SIdRedeclared + Quoted(name));
}

// ---- Expressions ----------------------------------------------------------------------------------

std::unique_ptr<TfsExpression> Builder::BuildExpression(const TfsXMLItem* element, TfsScript& script)
{
    DepthGuard depth(*this);
    auto expr = std::make_unique<TfsExpression>(&script);
    AddToExpression(element, *expr, script);
    // The lexer's source is used just outside units and with a parser present, as the element's
    // positions are offsets into that text.
    if (m_parser && UnitName.empty()) {
        TfsParser& lexer = m_parser->Lexer();
        std::string p0 = element->Prop("pos");
        std::string p1 = element->Prop("pos1");
        if (!p0.empty() && !p1.empty()) {
            try {
                int a = lexer.OffsetOfPoint(PositionToPoint(p0));
                int b = lexer.OffsetOfPoint(PositionToPoint(p1));
                // Offsets count from 1 and b lies just past the end: a = 5 and b = 8 take three
                // characters, the fifth to the seventh. Positions that do not fit the source leave
                // SourceText empty.
                if (a >= 1 && b >= a && b - 1 <= lexer.Size())
                    expr->SourceText = lexer.Source().substr(static_cast<std::size_t>(a - 1), static_cast<std::size_t>(b - a));
            } catch (const qv::Exception&) {
                expr->SourceText.clear();
            }
        }
    }
    // A non-empty answer is the position of the types that do not fit, more exact than where the
    // walk stopped.
    std::string bad = expr->CloseExpression();
    if (!bad.empty()) {
        ErrorPosition = bad;
        Fail(SIncompatibleTypes);
    }
    return expr;
}

// Feeds operands and operators to the expression in source order. Nested "expr" elements are
// pushed into the same expression rather than built separately, so any grouping comes from the
// bracket operators.
void Builder::AddToExpression(const TfsXMLItem* element, TfsExpression& expr, TfsScript& script)
{
    DepthGuard depth(*this);
    int count = element->Count();
    for (int i = 0; i < count; ++i) {
        TfsXMLItem* child = element->Items(i);
        SetPos(child);
        // Overwritten for each child, so it ends at the last one visited; CheckArguments uses it
        // to place a type mismatch of an argument.
        expr.DeclaredAt = ErrorPosition;
        std::string name = Lower(child->Name);
        if (name == "op") {
            std::string text = Lower(child->Prop("text"));
            // An operator that ends an element has no right operand there and is dropped. A
            // closing bracket is kept because it completes its group.
            if (text != ")" && i == count - 1)
                continue;
            expr.PushOperator(text);
        } else if (name == "number" || name == "string") {
            expr.PushConstant(LiteralToVariant(child->Prop("text")));
        } else if (name == "dsgn") {
            expr.PushDesignator(BuildDesignator(child, script, 0));
        } else if (name == "set") {
            expr.PushSet(BuildSetConstructor(child, script));
        } else if (name == "new") {
            // Mode 1 takes the path as a class name and adds the call of Create.
            if (child->Count() > 0)
                expr.PushDesignator(BuildDesignator(child->Items(0), script, 1));
        } else if (name == "expr") {
            AddToExpression(child, expr, script);
        }
    }
}

// A null item marks a range between its neighbours: the children expr 5, range, expr 9 become 5,
// null, 9. Case selectors are built here as well as sets inside expressions.
std::unique_ptr<TfsSetExpression> Builder::BuildSetConstructor(const TfsXMLItem* element, TfsScript& script)
{
    auto set = std::make_unique<TfsSetExpression>();
    for (int i = 0; i < element->Count(); ++i) {
        TfsXMLItem* child = element->Items(i);
        std::string name = Lower(child->Name);
        if (name == "expr")
            set->AddItem(BuildExpression(child, script));
        else if (name == "range")
            set->AddItem(nullptr);
    }
    return set;
}

// ---- Designators ----------------------------------------------------------------------------------

int Builder::ResolveThroughWith(TfsDesignator& d, const std::string& name, const TfsXMLItem* element, TfsScript& script)
{
    for (auto it = m_withList.rbegin(); it != m_withList.rend(); ++it) {
        TfsVariable* hidden = it->Hidden;
        // A with variable that is not local to the script being built cannot be reached from here,
        // so its entry is passed over.
        if (script.FindLocalSymbol(it->Name) != hidden)
            continue;
        if (hidden->DeclaredType == fvtVariant) {
            // The class of a Variant is not known yet, so a name that exists as an ordinary symbol
            // is taken as that symbol. The search ends here without trying the outer with
            // statements.
            if (script.FindSymbol(name))
                return 0;
            d.Step(0).StepSymbol = hidden;
            d.SettleKind();
            d.DesignatorKind = 0; // resolved at its first use, through the general path
            d.Target = nullptr;
            // The deferred path is the original one with the hidden variable in front: Caption
            // inside a with becomes _WithList_0, Caption. BuildDeferredDesignator then finds the
            // hidden variable by name and needs no with list.
            auto source = std::make_unique<TfsXMLItem>();
            source->CopyTree(element);
            auto node = std::make_unique<TfsXMLItem>();
            node->Name = "node";
            node->SetProp("text", it->Name);
            node->SetProp("pos", d.Step(0).StepPosition);
            source->InsertItem(0, node.release());
            d.DeferredSource = std::move(source);
            return 2;
        }
        TfsClassVariable* cls = FindClassOrFail(hidden->DeclaredTypeName, script);
        if (TfsCustomVariable* member = cls->Find(name)) {
            // The member becomes step 1 and the hidden variable goes in front as step 0, both at
            // the position of the written name.
            auto step = std::make_unique<TfsDesignatorItem>();
            step->StepSymbol = hidden;
            step->StepPosition = d.Step(0).StepPosition;
            d.InsertStep(0, std::move(step));
            d.Step(1).StepSymbol = member;
            return 1;
        }
    }
    return 0;
}

// Turns the rest of a path into calls by name, with no type known. For Cells[1, 2].Value one
// helper named Cells gets two arguments and a second, named Value, gets none.
void Builder::LateBoundSteps(TfsDesignator& d, const TfsXMLItem* element, int from, TfsScript& script)
{
    TfsOLEHelper* last = nullptr;
    for (int i = from; i < element->Count(); ++i) {
        TfsXMLItem* child = element->Items(i);
        SetPos(child);
        std::string name = Lower(child->Name);
        if (name == "node") {
            std::string text = child->Prop("text");
            // A bracket makes no step of its own; the expressions after it go to the helper before
            // it.
            if (text == "[")
                continue;
            auto* helper = new TfsOLEHelper(text);
            script.AddItem(std::string(), helper);
            TfsDesignatorItem& step = d.AddStep();
            step.StepSymbol = helper;
            step.StepPosition = ErrorPosition;
            last = helper;
        } else if (name == "expr" && last) {
            d.Step(d.StepCount() - 1).Args.push_back(BuildExpression(child, script));
            // One Variant parameter is declared per argument, so the counts agree when
            // CheckArguments runs over the path.
            last->AddParam(std::make_unique<TfsParamItem>(std::string(), fvtVariant, std::string(), false, false));
        }
    }
}

// Walks the path from left to right: a "node" adds a step found through the type of the step
// before it, an "expr" adds an argument to the last step. Mode 0 takes the path as written, 1
// inserts Create after the class name, 2 appends Free at the end.
std::unique_ptr<TfsDesignator> Builder::BuildDesignator(const TfsXMLItem* element, TfsScript& script, int mode)
{
    DepthGuard depth(*this);
    // Read and cleared at once, so paths inside the arguments and indexes of this one defer as
    // usual.
    const bool atFirstUse = std::exchange(AtFirstUse, false);
    auto d = std::make_unique<TfsDesignator>(&script);
    int count = element->Count();
    for (int i = 0; i < count; ++i) {
        const TfsXMLItem* child = element->Items(i);
        SetPos(child);
        std::string childName = Lower(child->Name);
        if (childName == "node") {
            std::string text = child->Prop("text");
            if (d->StepCount() == 0) {
                TfsDesignatorItem& step = d->AddStep();
                step.StepPosition = ErrorPosition;
                // Open with statements come before ordinary symbols. A result of 2 means the whole
                // path was copied for later, so the walk ends and no arguments are checked now.
                int with = ResolveThroughWith(*d, text, element, script);
                if (with == 2)
                    return d;
                if (with == 0) {
                    // A later node, a member or a "[", means the name is just looked into: x and
                    // x(1) are whole uses, x.y and x[1] are not.
                    bool lookedInto = false;
                    for (int k = i + 1; k < count && !lookedInto; ++k)
                        lookedInto = Lower(element->Items(k)->Name) == "node";
                    d->Step(0).StepSymbol = FindOrDeclareVariable(text, script, lookedInto ? NameUse::LookedInto : NameUse::Whole);
                }
                // Create is placed before any arguments are read, so in a creation with (1) the 1
                // goes to Create and not to the class name.
                if (mode == 1) {
                    auto* cls = dynamic_cast<TfsClassVariable*>(d->Step(d->StepCount() - 1).StepSymbol);
                    if (!cls)
                        Fail(SClassRequired);
                    TfsCustomVariable* create = cls->Find("Create");
                    if (!create)
                        Fail(SIdUndeclared + Quoted("Create"));
                    TfsDesignatorItem& next = d->AddStep();
                    next.StepSymbol = create;
                    next.StepPosition = ErrorPosition;
                }
                continue;
            }
            TfsDesignatorItem& previous = d->Step(d->StepCount() - 1);
            TfsCustomVariable* p = previous.StepSymbol;
            auto* method = dynamic_cast<TfsMethodHelper*>(p);
            // An indexed property must be followed by "[", which adds no step: in Items[3] the 3
            // becomes an argument of Items itself. The position goes back to the property so that
            // a missing index is reported there.
            if (method && method->Indexed && !previous.TookIndex) {
                previous.TookIndex = true;
                ErrorPosition = previous.StepPosition;
                if (text != "[")
                    Fail(SIndexRequired);
                continue;
            }
            TfsVarType t = p->DeclaredType;
            std::string typeName = p->DeclaredTypeName;
            TfsDesignatorItem& step = d->AddStep();
            step.StepPosition = ErrorPosition;
            if (t == fvtVariant) {
                qv::Variant value = qv::Variant::Null();
                // A variable or parameter is read for its current value. Other symbols, such as
                // methods, are not read during the build and leave value Null, so a path through
                // their Variant result is deferred.
                if (dynamic_cast<TfsVariable*>(p) || dynamic_cast<TfsParamItem*>(p))
                    value = p->RawValue();
                if (value.IsNull() || value.IsEmpty()) {
                    if (atFirstUse) {
                        // Still nothing to look into: the errors that indexing the value or
                        // calling a member of it late-bound would raise.
                        if (text == "[")
                            throw qv::EVariantInvalidArgError(qv::variant_internal::kNotArray);
                        if (value.IsNull())
                            qv::variant_internal::ThrowCastError(qv::varNull, qv::varDispatch);
                        throw qv::EVariantTypeCastError(qv::variant_internal::kInvalidTypeCast);
                    }
                    // The step just added has no symbol, so it goes before the kind is settled.
                    // The kind and target are then overwritten, and the copy of the whole element
                    // is what gets resolved later.
                    d->RemoveLastStep();
                    d->SettleKind();
                    d->DesignatorKind = 0; // resolved at its first use, through the general path
                    d->Target = nullptr;
                    auto source = std::make_unique<TfsXMLItem>();
                    source->CopyTree(element);
                    d->DeferredSource = std::move(source);
                    return d;
                }
                if (value.IsString()) {
                    t = fvtString;
                } else if (value.VarType() == qv::varDispatch) {
                    d->RemoveLastStep();
                    // The value calls its members by name, so the rest of the path, from this
                    // element on, is handed over and this loop ends.
                    LateBoundSteps(*d, element, i, script);
                    d->SettleKind();
                    CheckArguments(*d, script);
                    return d;
                } else if (value.IsArray()) {
                    if (text != "[")
                        Fail(SIndexRequired);
                    // The index expressions that follow become arguments of this step.
                    step.StepSymbol = FindOrDeclareVariable("__ArrayHelper", script);
                    step.TookIndex = true;
                    continue;
                } else {
                    // Taken as an object reference; a number that names no object is reported
                    // as an unknown member rather than followed.
                    const TfsObjectTable::Entry* entry = ObjectOf(value);
                    if (!entry)
                        Fail(SIdUndeclared + Quoted(text));
                    // The class comes from the object the value names now, since a Variant
                    // declares none.
                    typeName = entry->Class->ClassName();
                    t = fvtClass;
                }
            }
            if (t == fvtString) {
                // Also reached for a Variant that holds a string. A string can be indexed but has
                // no members.
                if (text != "[")
                    Fail(SStringError);
                step.StepSymbol = FindOrDeclareVariable("__StringHelper", script);
                step.TookIndex = true;
            } else if (t == fvtClass) {
                TfsClassVariable* cls = FindClassOrFail(typeName, script);
                if (text == "[") {
                    // The bracket is consumed by this step, so the indexed-property test must not
                    // ask for a second one.
                    step.TookIndex = true;
                    if (!cls->DefaultProperty)
                        Fail(qv::Format(SClassError, {qv::Variant(typeName)}));
                    step.StepSymbol = cls->DefaultProperty;
                } else {
                    step.StepSymbol = cls->Find(text);
                    // A name that is no member may still be a component owned by the object, if
                    // the owner's value can be read at this time.
                    if (!step.StepSymbol)
                        step.StepSymbol = OwnedComponent(*p, text, script);
                }
                if (!step.StepSymbol)
                    Fail(SIdUndeclared + Quoted(text));
            } else if (t == fvtArray) {
                // CreateVariable sets Target for a declared array; without it there is nothing to
                // index with.
                if (!p->Target)
                    Fail(SArrayRequired);
                step.StepSymbol = p->Target;
                step.TookIndex = true;
            } else {
                Fail(SArrayRequired);
            }
        } else if (childName == "expr") {
            if (d->StepCount() == 0)
                continue;
            d->Step(d->StepCount() - 1).Args.push_back(BuildExpression(child, script));
        } else if (childName == "addr") {
            // The element must be the marker and one name, nothing else. The path becomes a
            // read-only string holding that name, and the loop stops because the name is already
            // used up.
            if (count != 2)
                Fail(SVarRequired);
            const TfsXMLItem* target = element->Items(1);
            SetPos(target);
            auto* text = new TfsStringVariable(std::string(), fvtString, std::string());
            text->Text = target->Prop("text");
            text->ReadOnly = true;
            script.AddItem(std::string(), text);
            TfsDesignatorItem& step = d->AddStep();
            step.StepSymbol = text;
            step.StepPosition = ErrorPosition;
            break;
        }
    }
    if (d->StepCount() == 0)
        Fail(SVarRequired);
    {
        TfsDesignatorItem& last = d->Step(d->StepCount() - 1);
        auto* method = dynamic_cast<TfsMethodHelper*>(last.StepSymbol);
        // The walk tests an indexed property when the next node arrives, so a path that ends on
        // one has to be tested here.
        if (method && method->Indexed && !last.TookIndex) {
            ErrorPosition = last.StepPosition;
            Fail(SIndexRequired);
        }
    }
    if (mode == 2) {
        TfsVarType t = d->Step(d->StepCount() - 1).StepSymbol->DeclaredType;
        if (t != fvtClass && t != fvtVariant)
            Fail(SClassRequired);
        // Free is taken from TObject and not from the declared class, so deleting through a
        // Variant works the same way.
        TfsCustomVariable* destroy = FindClassOrFail("TObject", script)->Find("Free");
        if (!destroy)
            Fail(SIdUndeclared + Quoted("Free"));
        TfsDesignatorItem& step = d->AddStep();
        step.StepSymbol = destroy;
        step.StepPosition = ErrorPosition;
    }
    d->SettleKind();
    CheckArguments(*d, script);
    return d;
}

TfsCustomVariable* Builder::OwnedComponent(TfsCustomVariable& owner, const std::string& name, TfsScript& script)
{
    // Only symbols that simply hold their value are read here: a variable, a parameter, or an
    // owned component found earlier on the same path.
    bool holdsValue = dynamic_cast<TfsVariable*>(&owner) || dynamic_cast<TfsParamItem*>(&owner)
        || typeid(owner) == typeid(TfsCustomVariable);
    // An owner that would have to be called to get its value yields no entry, and the name is then
    // reported as undeclared.
    const TfsObjectTable::Entry* entry = holdsValue ? ObjectOf(owner.RawValue()) : nullptr;
    if (!entry)
        return nullptr;
    const TfsHostClass* cls = nullptr;
    void* component = entry->Class->OwnedComponent(entry->Object, name, cls);
    if (!component || !cls)
        return nullptr;
    // Registering gives the component an integer handle, the form in which ObjectOf reads an
    // object reference.
    int handle = ObjectTable().Register(component, cls);
    // Made as exactly TfsCustomVariable, which the typeid test above accepts, so the next name on
    // the path can be a component owned by this one.
    auto* symbol = new TfsCustomVariable(std::string(), fvtClass, ObjectTable().Find(handle)->Class->ClassName());
    symbol->StoredValue = qv::Variant(handle);
    symbol->ReadOnly = true;
    script.AddItem(std::string(), symbol);
    return symbol;
}

// Completes and checks the arguments step by step. With three parameters, one of them required, a
// call with one argument passes the count tests, gets two defaults appended, and then all three
// are checked by type.
void Builder::CheckArguments(TfsDesignator& d, TfsScript& script)
{
    for (int i = 0; i < d.StepCount(); ++i) {
        TfsDesignatorItem& step = d.Step(i);
        TfsCustomVariable* s = step.StepSymbol;
        // A step that is itself a designator is skipped.
        if (!s || dynamic_cast<TfsDesignator*>(s))
            continue;
        ErrorPosition = step.StepPosition;
        int args = static_cast<int>(step.Args.size());
        if (args < s->RequiredParamCount())
            Fail(SNotEnoughParams);
        if (args > s->ParamCount())
            Fail(STooManyParams);
        for (int p = args; p < s->ParamCount(); ++p) {
            auto e = std::make_unique<TfsExpression>(&script);
            e->PushConstant(s->Param(p)->DefaultValue);
            e->CloseExpression();
            step.Args.push_back(std::move(e));
        }
        for (int p = 0; p < s->ParamCount(); ++p) {
            TfsExpression& arg = *step.Args[static_cast<std::size_t>(p)];
            // An argument with no position of its own is reported at the last position set, that
            // of the step or of an earlier argument.
            if (!arg.DeclaredAt.empty())
                ErrorPosition = arg.DeclaredAt;
            CheckAssignCompatible(*s->Param(p), arg, script);
        }
    }
}

} // namespace

// Builds the parsed program in place. A qv::Exception does not reach the caller: its message,
// position and unit are stored in the program.
void IntermediateToProgram(TfsILParser& parser)
{
    TfsScript* program = parser.Program();
    program->ErrorUnitName.clear();
    Builder builder(&parser, program, parser.NeedDeclareVars());
    try {
        builder.BuildBlock(parser.Intermediate().Root(), *program);
        // Must follow the full build, once each use of an implicit name has been seen.
        builder.CheckImplicitNames();
        program->ErrorPosition.clear();
    } catch (const qv::Exception& error) {
        program->ErrorMessage = error.what();
        program->ErrorPosition = builder.ErrorPosition;
        program->ErrorUnitName = builder.UnitName;
    }
}

// Resolves a path copied by BuildDesignator or ResolveThroughWith when its value is first needed.
// Errors go to the caller as exceptions.
std::unique_ptr<TfsDesignator> BuildDeferredDesignator(const TfsXMLItem& source, TfsScript& script)
{
    // Declarations are required here whatever the language, so an unknown name raises and is not
    // created while the program runs.
    Builder builder(nullptr, &script, true);
    builder.AtFirstUse = true;
    return builder.BuildDesignator(&source, script, 0);
}

}
