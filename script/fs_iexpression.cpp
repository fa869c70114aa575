// Expression trees: building by operator precedence, the type check and evaluation.
#include "script/fs_iexpression.h"

#include "platform/Rtl.h"
#include "script/fs_icode.h"
#include "script/fs_iconst.h"

#include <cstdint>

namespace fs {

namespace {

// ORDER OPCODE: one row per operator text, with its code and priority.
struct OperatorRow {
    // MakeOperatorNode compares this with upper-cased input, so a word operator must stand here in
    // capitals to be found.
    const char* Text;
    TfsOpCode Code;
    // A smaller number binds tighter. An open bracket (6) and the root wrapper (7) rank above the
    // binary operators (2 to 4), which is what stops the climb in PushOperator.
    int Priority;
};
constexpr OperatorRow kOperators[] = {
    {" ", opNone, 7}, {">", opGreat, 4}, {"<", opLess, 4}, {"<=", opLessEq, 4}, {">=", opGreatEq, 4},
    {"<>", opNonEq, 4}, {"=", opEq, 4}, {"+", opPlus, 3}, {"STRCAT", opPlus, 3}, {"-", opMinus, 3},
    {"OR", opOr, 3}, {"XOR", opXor, 3}, {"*", opMul, 2}, {"/", opDivFloat, 2}, {"DIV", opDivInt, 2},
    {"MOD", opMod, 2}, {"AND", opAnd, 2}, {"SHL", opShl, 2}, {"SHR", opShr, 2}, {"(", opLeftBracket, 6},
    {")", opRightBracket, 5}, {"NOT", opNot, 1}, {"UNMINUS", opUnMinus, 1}, {"IN", opIn, 4}, {"IS", opIs, 4},
};

// Takes the first row with the code. "+" and "STRCAT" share opPlus, so their priorities have to be
// equal. A code without a row would get 0, the level of an operand.
int PriorityOf(TfsOpCode code)
{
    for (const OperatorRow& row : kOperators)
        if (row.Code == code)
            return row.Priority;
    return 0;
}

// Null, like the other kinds not listed, counts as fvtInt. The designator and set nodes start from
// a Null and therefore set their own type afterwards.
TfsVarType TypeOfValue(const qv::Variant& value)
{
    switch (value.VarType()) {
    case qv::varBoolean:
        return fvtBool;
    case qv::varSingle:
    case qv::varDouble:
    case qv::varCurrency:
        return fvtFloat;
    case qv::varString:
    case qv::varOleStr:
        return fvtString;
    default:
        return fvtInt;
    }
}

// Relies on the enum's order: the six comparisons run from opGreat to opEq without a gap. opIn and
// opIs lie outside and are tested separately.
bool IsComparison(TfsOpCode code)
{
    return code >= opGreat && code <= opEq;
}

} // namespace

// ---- Nodes ----------------------------------------------------------------------------------

TfsExpressionNode::TfsExpressionNode()
    : TfsCustomVariable(std::string(), fvtVariant, std::string())
{
}

// Frees the subtree recursively, so code that moves a child elsewhere must clear the link first,
// as CloseExpression and the ")" branch of PushOperator do.
TfsExpressionNode::~TfsExpressionNode()
{
    delete LeftNode;
    delete RightNode;
}

// Fills the left place, then the right. With both taken the node is not adopted and stays the
// caller's. A null node leaves the place empty, as happens for "()".
void TfsExpressionNode::AddChild(TfsExpressionNode* node)
{
    if (!LeftNode)
        LeftNode = node;
    else if (!RightNode)
        RightNode = node;
    else
        return;
    if (node)
        node->ParentNode = this;
}

// Unlinks without deleting and leaves the node's ParentNode as it was. The freed place lets the
// next AddChild put a replacement there.
void TfsExpressionNode::RemoveChild(TfsExpressionNode* node)
{
    if (LeftNode == node)
        LeftNode = nullptr;
    if (RightNode == node)
        RightNode = nullptr;
}

TfsOperandNode::TfsOperandNode(const qv::Variant& value)
{
    StoredValue = value;
    DeclaredType = TypeOfValue(value);
}

TfsDesignatorNode::TfsDesignatorNode(std::unique_ptr<TfsDesignator> designator)
    : TfsOperandNode(qv::Variant::Null())
    , NodeDesignator(std::move(designator))
{
    // Kind 1 is read straight from its Target, other kinds through the designator. ValueSource is
    // borrowed: the node owns the designator, not the Target.
    ValueSource = NodeDesignator->DesignatorKind == 1 ? NodeDesignator->Target : NodeDesignator.get();
    DeclaredType = NodeDesignator->DeclaredType;
    DeclaredTypeName = NodeDesignator->DeclaredTypeName;
}

TfsSetNode::TfsSetNode(std::unique_ptr<TfsSetExpression> set)
    : TfsOperandNode(qv::Variant::Null())
    , SetConstructor(std::move(set))
{
    DeclaredType = fvtVariant;
}

TfsSetNode::~TfsSetNode() = default;

qv::Variant TfsSetNode::ReadValue()
{
    return SetConstructor->ReadValue();
}

TfsOperatorNode::TfsOperatorNode(TfsOpCode code, bool strCat)
    : OpCode(code)
    , StrCat(strCat)
{
}

int TfsOperatorNode::BindingLevel() const
{
    return PriorityOf(OpCode);
}

std::unique_ptr<TfsOperatorNode> MakeOperatorNode(std::string_view text)
{
    std::string upper = qv::UpperCase(text);
    for (const OperatorRow& row : kOperators)
        if (upper == row.Text)
            return std::make_unique<TfsOperatorNode>(row.Code, upper == "STRCAT");
    return nullptr;
}

bool FastNumericOp(TfsOpCode op, const qv::Variant& left, const qv::Variant& right, qv::Variant& result)
{
    // 32-bit integers and doubles, the values of nearly every model expression, are combined
    // without the general variant machinery; whatever could fail is left to it.
    return code::NumericOp(op, left, right, result);
}

qv::Variant TfsOperatorNode::ReadValue()
{
    switch (OpCode) {
    case opNone:
    case opLeftBracket:
    case opRightBracket:
        return LeftNode ? LeftNode->ReadValue() : qv::Variant::Null();
    case opNot:
        return qv::Variant::Not(LeftNode->ReadValue());
    case opUnMinus:
        return -LeftNode->ReadValue();
    case opOr:
        // CheckTypes sets ShortCircuit when both sides are boolean. "False or X" then yields X,
        // while "True or X" yields True without running X. A left value that is not boolean at run
        // time is returned as it is.
        if (ShortCircuit) {
            qv::Variant left = LeftNode->ReadValue();
            if (left.IsBoolean() && !left.AsBoolean())
                return RightNode->ReadValue();
            return left;
        }
        break;
    case opAnd:
        if (ShortCircuit) {
            qv::Variant left = LeftNode->ReadValue();
            if (left.IsBoolean() && left.AsBoolean())
                return RightNode->ReadValue();
            return left;
        }
        break;
    case opIn: {
        qv::Variant value = LeftNode->ReadValue();
        // A set constructor is tested item by item, which stops at the first match and builds no
        // array. Another right operand has to give the array form.
        if (auto* set = dynamic_cast<TfsSetNode*>(RightNode))
            return qv::Variant(set->SetConstructor->Contains(value));
        return qv::Variant(InArraySet(value, RightNode->ReadValue()));
    }
    case opIs: {
        qv::Variant value = LeftNode->ReadValue();
        // The right side of "is" is not evaluated: the class comes from the symbol of its first
        // step. Null and empty left values become handle 0, and a handle without a table entry
        // gives False instead of an error.
        auto* node = dynamic_cast<TfsDesignatorNode*>(RightNode);
        if (!node || node->NodeDesignator->StepCount() == 0)
            return qv::Variant(false);
        auto* cls = dynamic_cast<TfsClassVariable*>(node->NodeDesignator->Step(0).StepSymbol);
        int handle = value.IsNull() || value.IsEmpty() ? 0 : value.AsInteger();
        const TfsObjectTable::Entry* entry = ObjectTable().Find(handle);
        if (!cls || !entry || !entry->Class)
            return qv::Variant(false);
        return qv::Variant(entry->Class->InheritsFrom(cls->HostClass));
    }
    default:
        break;
    }
    // Separate statements fix the order, left before right. As arguments of one call the order
    // would be unspecified, which matters when operands have side effects.
    qv::Variant left = LeftNode->ReadValue();
    qv::Variant right = RightNode->ReadValue();
    return OperatorValue(OpCode, StrCat, left, right);
}

qv::Variant OperatorValue(TfsOpCode OpCode, bool StrCat, const qv::Variant& left, const qv::Variant& right)
{
    qv::Variant fast;
    if (!StrCat && FastNumericOp(OpCode, left, right, fast))
        return fast;
    switch (OpCode) {
    case opGreat:
        return qv::Variant(left > right);
    case opLess:
        return qv::Variant(left < right);
    case opLessEq:
        return qv::Variant(left <= right);
    case opGreatEq:
        return qv::Variant(left >= right);
    case opNonEq:
        return qv::Variant(left != right);
    case opEq:
        return qv::Variant(left == right);
    case opPlus:
        // "ab" joined with 1 gives "ab1". With a left value of another kind, STRCAT goes on to the
        // general addition.
        if (StrCat && left.VarType() == qv::varString)
            return qv::Variant(left.AsString() + qv::VarToStr(right));
        return left + right;
    case opMinus:
        return left - right;
    case opOr:
        return qv::Variant::Or(left, right);
    case opXor:
        return qv::Variant::Xor(left, right);
    case opMul:
        return left * right;
    case opDivFloat:
        return left / right;
    case opDivInt:
        return qv::Variant::IntDiv(left, right);
    case opMod:
        return qv::Variant::Mod(left, right);
    case opAnd:
        return qv::Variant::And(left, right);
    case opShl:
        return qv::Variant::Shl(left, right);
    case opShr:
        return qv::Variant::Shr(left, right);
    default:
        return qv::Variant::Null();
    }
}

// ---- Sets -----------------------------------------------------------------------------------

TfsSetExpression::TfsSetExpression()
    : TfsCustomVariable(std::string(), fvtVariant, std::string())
{
}

TfsSetExpression::~TfsSetExpression() = default;

qv::Variant TfsSetExpression::ReadValue()
{
    // [1, 3..5] is held as the items 1, 3, null, 5 and gives the array 1, 3, Null, 5. An empty set
    // gets the bounds 0 to -1.
    qv::Variant result = qv::Variant::CreateArray({qv::VarArrayBound{0, Count() - 1}}, qv::varVariant);
    for (int i = 0; i < Count(); ++i) {
        TfsExpression* item = m_items[static_cast<std::size_t>(i)].get();
        result.ArrayPut(i, item ? item->ReadValue() : qv::Variant::Null());
    }
    return result;
}

bool TfsSetExpression::Contains(const qv::Variant& value)
{
    int count = Count();
    for (int i = 0; i < count; ++i) {
        TfsExpression* item = m_items[static_cast<std::size_t>(i)].get();
        if (!item)
            continue;
        // An item followed by a null and another item is the low end of a range. For 1, 3, null, 5
        // and the value 4, index 1 tests 3 to 5. After a miss, i += 2 and the loop's own step move
        // past the high end.
        if (i + 2 < count && !m_items[static_cast<std::size_t>(i) + 1] && m_items[static_cast<std::size_t>(i) + 2]) {
            if (value >= item->ReadValue() && value <= m_items[static_cast<std::size_t>(i) + 2]->ReadValue())
                return true;
            i += 2;
            continue;
        }
        if (value == item->ReadValue())
            return true;
    }
    return false;
}

bool InArraySet(const qv::Variant& value, const qv::Variant& set)
{
    int high = set.ArrayHighBound(1);
    for (int i = 0; i <= high; ++i) {
        qv::Variant element = set.ArrayGet(i);
        if (value == element)
            return true;
        // The same range test on values: i < high - 1 ensures that element i + 2 exists. In 1, 3,
        // Null, 5 the high bound is 3, so index 1 is the last that can open a range.
        if (i < high - 1 && set.ArrayGet(i + 1).IsNull()) {
            if (value >= element && value <= set.ArrayGet(i + 2))
                return true;
            i += 2;
        }
    }
    return false;
}

// ---- Expression -----------------------------------------------------------------------------

TfsExpression::TfsExpression(TfsScript* script)
    : TfsCustomVariable(std::string(), fvtVariant, std::string())
    , OwnerScript(script)
{
    // The wrapper's priority 7 is above that of the other nodes, so there is a parent to insert
    // under while the tree is being built. CloseExpression removes it.
    RootNode = new TfsOperatorNode(opNone, false);
    CurrentNode = RootNode;
}

TfsExpression::~TfsExpression()
{
    delete RootNode;
}

code::ExprCode& TfsExpression::Code()
{
    // The push methods, CloseExpression and FoldIntoModifier drop the code when they change the
    // tree, so a reference returned here lasts only until then.
    if (!m_code)
        m_code = code::CompileExpression(*this);
    return *m_code;
}

qv::Variant TfsExpression::ReadValue()
{
    qv::Variant scratch;
    // Run either fills scratch and returns its address or points to a value held elsewhere.
    // Telling them apart lets scratch be returned without a copy.
    const qv::Variant* value = Code().Root->Run(scratch);
    if (value == &scratch)
        return scratch;
    return *value;
}

void TfsExpression::AssignValue(const qv::Variant& value)
{
    if (ReadOnly)
        return;
    if (auto* node = dynamic_cast<TfsDesignatorNode*>(RootNode))
        node->NodeDesignator->AssignValue(value);
}

void TfsExpression::CountNode()
{
    // The 4001st node throws. The count is not lowered when a bracket node is spliced out or an
    // operand is dropped.
    if (++m_nodeCount > ExpressionMaxNodes)
        throw qv::Exception(SExpressionTooComplex);
}

void TfsExpression::PushOperand(TfsExpressionNode* node)
{
    m_code.reset();
    // The method takes ownership of the raw pointer. The guard frees the node if CountNode throws,
    // and lets go once that can no longer happen.
    std::unique_ptr<TfsExpressionNode> guard(node);
    CountNode();
    guard.release();
    node->DeclaredAt = DeclaredAt;
    if (CurrentNode->LeftNode && CurrentNode->RightNode) {
        delete node; // no place for a second operand in a row
        return;
    }
    CurrentNode->AddChild(node);
    CurrentNode = node;
}

void TfsExpression::PushConstant(const qv::Variant& value)
{
    PushOperand(new TfsOperandNode(value));
}

void TfsExpression::PushDesignator(std::unique_ptr<TfsDesignator> designator)
{
    PushOperand(new TfsDesignatorNode(std::move(designator)));
}

void TfsExpression::PushSet(std::unique_ptr<TfsSetExpression> set)
{
    PushOperand(new TfsSetNode(std::move(set)));
}

void TfsExpression::PushOperator(std::string_view text)
{
    std::unique_ptr<TfsOperatorNode> made = MakeOperatorNode(text);
    if (!made)
        return;
    m_code.reset();
    // The three texts left out here are counted in PushOperand, so counting them now would count
    // them twice. They are compared in lower case as passed, unlike the table lookup.
    if (text != "(" && text != "unminus" && text != "not")
        CountNode();
    made->DeclaredAt = DeclaredAt;
    made->OwnerScript = OwnerScript;
    TfsOperatorNode* node = made.release();
    if (text == "(" || text == "unminus" || text == "not") {
        PushOperand(node);
        return;
    }
    if (node->OpCode == opRightBracket) {
        TfsExpressionNode* b = CurrentNode;
        // Climbs to the nearest node above level 5, which is the open bracket or the root wrapper.
        // The wrapper has no parent, and that is how an unmatched ")" shows.
        while (b && b->BindingLevel() <= 5)
            b = b->ParentNode;
        delete node;
        if (!b || !b->ParentNode)
            return; // an unmatched ")" is left out
        TfsExpressionNode* parent = b->ParentNode;
        TfsExpressionNode* inner = b->LeftNode;
        parent->RemoveChild(b);
        // The bracket must let go of its content before it is deleted, or the content would be
        // freed with it.
        b->LeftNode = nullptr;
        parent->AddChild(inner);
        delete b;
        // The group becomes the current node. The next operator starts its climb at the group's
        // parent, so in (a + b) * c the "*" takes the whole sum as its left operand, although "+"
        // binds more loosely.
        CurrentNode = inner ? inner : parent;
        return;
    }
    if (CurrentNode == RootNode) {
        RootNode->AddChild(node);
        CurrentNode = node;
        return;
    }
    TfsExpressionNode* c = CurrentNode;
    TfsExpressionNode* lower;
    TfsExpressionNode* upper;
    // Right after an open bracket the operator goes inside it and has no left operand. Otherwise
    // the current node is the first candidate for its left side.
    if (c->BindingLevel() != 6) {
        lower = c;
        upper = c->ParentNode;
    } else {
        lower = nullptr;
        upper = c;
    }
    int priority = node->BindingLevel();
    // Equal priorities climb too, which makes operators left-associative: in a - b - c the second
    // "-" (3 >= 3) takes a - b. In a + b * c the "*" stops at once (2 < 3) and takes just b.
    while (upper && priority >= upper->BindingLevel()) {
        lower = upper;
        upper = upper->ParentNode;
    }
    if (!upper) { // cannot happen below the root wrapper (priority 7); kept safe
        delete node;
        return;
    }
    // The old child has to leave first, because AddChild ignores a node when both places are
    // taken.
    upper->RemoveChild(lower);
    upper->AddChild(node);
    if (lower)
        node->AddChild(lower);
    CurrentNode = node;
}

// Works bottom-up: children first, then the operator's own type from theirs. An absent child
// counts as fvtVariant, which is what a unary operator has on its right.
TfsTypeRecord TfsExpression::CheckTypes(TfsExpressionNode* node, std::string& errorPosition)
{
    if (!node)
        return TfsTypeRecord(fvtVariant, "");
    auto* op = dynamic_cast<TfsOperatorNode*>(node);
    if (!op)
        return TfsTypeRecord(node->DeclaredType, node->DeclaredTypeName);
    TfsTypeRecord left = CheckTypes(node->LeftNode, errorPosition);
    TfsTypeRecord right = CheckTypes(node->RightNode, errorPosition);
    if (!node->LeftNode && !node->RightNode && op->OpCode == opNone)
        return left;
    if (left.Type == fvtBool && right.Type == fvtBool)
        op->ShortCircuit = true;
    bool ok = TypesCompatible(left, right, *OwnerScript);
    if (op->OpCode == opIs && left.Type == fvtClass && right.Type == fvtClass)
        ok = true;
    TfsOpCode code = op->OpCode;
    if (ok) {
        // The left type decides which operators are allowed: texts can be compared and added but
        // not subtracted, booleans have no order. Numbers and variants accept the rest.
        switch (left.Type) {
        case fvtBool:
            ok = code == opNonEq || code == opEq || code == opOr || code == opXor || code == opAnd || code == opNot
                || code == opNone || code == opLeftBracket;
            break;
        case fvtChar:
        case fvtString:
            ok = IsComparison(code) || code == opPlus || code == opIn || code == opNone || code == opLeftBracket;
            break;
        case fvtClass:
        case fvtArray:
            ok = code == opNonEq || code == opEq || code == opNone || code == opLeftBracket || code == opIs;
            break;
        default:
            break;
        }
    }
    TfsTypeRecord result = left;
    if (ok) {
        // Later tests override earlier ones: an integer less than a float is first typed fvtFloat,
        // then fvtBool. Dividing two integers with "/" gives fvtFloat.
        if ((left.Type == fvtInt && right.Type == fvtFloat) || (left.Type == fvtFloat && right.Type == fvtInt))
            result = TfsTypeRecord(fvtFloat, "");
        if (code == opDivFloat && left.Type == fvtInt && right.Type == fvtInt)
            result = TfsTypeRecord(fvtFloat, "");
        if (IsComparison(code) || code == opIn || code == opIs)
            result = TfsTypeRecord(fvtBool, "");
    } else if (errorPosition.empty()) {
        // The first failure in bottom-up, left-to-right order is kept, so the innermost faulty
        // node is reported rather than those above it.
        errorPosition = node->DeclaredAt;
    }
    node->DeclaredType = result.Type;
    node->DeclaredTypeName = result.TypeName;
    return result;
}

// To be called once, after the last push: it replaces the root by its left child, which is right
// only while the root is the wrapper.
std::string TfsExpression::CloseExpression()
{
    m_code.reset();
    TfsExpressionNode* wrapper = RootNode;
    RootNode = wrapper->LeftNode;
    wrapper->LeftNode = nullptr;
    delete wrapper;
    if (!RootNode)
        RootNode = new TfsOperandNode(qv::Variant::Null());
    RootNode->ParentNode = nullptr;
    CurrentNode = RootNode;
    std::string errorPosition;
    TfsTypeRecord type = CheckTypes(RootNode, errorPosition);
    DeclaredType = type.Type;
    DeclaredTypeName = type.TypeName;
    auto* node = dynamic_cast<TfsDesignatorNode*>(RootNode);
    // Writable only when the whole expression is one designator that is itself writable.
    // AssignValue silently ignores the write otherwise.
    ReadOnly = !(node && !node->NodeDesignator->ReadOnly);
    return errorPosition;
}

TfsCustomVariable* TfsExpression::SoleOperand() const
{
    if (auto* node = dynamic_cast<TfsDesignatorNode*>(RootNode))
        return node->ValueSource;
    if (dynamic_cast<TfsOperatorNode*>(RootNode))
        return nullptr;
    return RootNode;
}

std::string TfsExpression::FoldIntoModifier(TfsDesignator& target)
{
    auto* op = dynamic_cast<TfsOperatorNode*>(RootNode);
    // String concatenation keeps its own node: folding it into an add-assignment would turn
    // "text" & 1 into a numeric addition.
    if (target.DesignatorKind != 1 || !op || op->StrCat)
        return " ";
    TfsOpCode code = op->OpCode;
    if (code != opPlus && code != opMinus && code != opMul && code != opDivFloat)
        return " ";
    auto sameVariable = [&](TfsExpressionNode* node) {
        auto* d = dynamic_cast<TfsDesignatorNode*>(node);
        return d && d->NodeDesignator->DesignatorKind == 1 && d->NodeDesignator->Target == target.Target;
    };
    const char* modifier = code == opPlus ? "+" : code == opMinus ? "-" : code == opMul ? "*" : "/";
    TfsExpressionNode* keep = nullptr;
    if (sameVariable(op->LeftNode)) {
        // X := X - 2 keeps 2 and returns "-". With X on the right, only "+" and "*" qualify, as 2
        // - X is not X - 2, and texts and variants are excluded because joining depends on the
        // order.
        keep = op->RightNode;
    } else if (sameVariable(op->RightNode) && (code == opPlus || code == opMul) && target.Target->DeclaredType != fvtString
        && target.Target->DeclaredType != fvtVariant) {
        keep = op->LeftNode;
    } else {
        return " ";
    }
    m_code.reset();
    // The kept side must be detached before the operator is deleted, since that frees the other
    // side, the designator of X, along with it.
    op->RemoveChild(keep);
    keep->ParentNode = nullptr;
    delete op;
    RootNode = keep;
    CurrentNode = keep;
    return modifier;
}

}
