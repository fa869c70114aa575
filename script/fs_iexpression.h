// Expressions: operator-precedence trees of operand and operator nodes over Variants, their
// type check, set constructors and the X := X op E assignment shortcut.
#pragma once

#include "script/fs_iinterpreter.h"

#include <memory>
#include <string>
#include <vector>

namespace fs {

class TfsSetExpression;
namespace code {
class ExprCode;
}

// ORDER OPCODE: the codes below and the operator table in fs_iexpression.cpp stay in step.
enum TfsOpCode : std::uint8_t {
    opNone = 0, opGreat, opLess, opLessEq, opGreatEq, opNonEq, opEq, opPlus, opMinus, opOr, opXor,
    opMul, opDivFloat, opDivInt, opMod, opAnd, opShl, opShr, opLeftBracket, opRightBracket, opNot,
    opUnMinus, opIn, opIs,
};

// A node of an expression tree. Owns its two children.
class TfsExpressionNode : public TfsCustomVariable {
public:
    TfsExpressionNode();
    ~TfsExpressionNode() override;
    // The node's priority: 0 operands, 1 unary, 2 to 4 binary levels, 5 ")", 6 "(", 7 root.
    virtual int BindingLevel() const { return 0; }
    void AddChild(TfsExpressionNode* node);
    void RemoveChild(TfsExpressionNode* node);
    TfsExpressionNode* LeftNode = nullptr;
    TfsExpressionNode* RightNode = nullptr;
    TfsExpressionNode* ParentNode = nullptr;
};

// A constant.
class TfsOperandNode : public TfsExpressionNode {
public:
    explicit TfsOperandNode(const qv::Variant& value);
};

// A name path inside an expression.
class TfsDesignatorNode : public TfsOperandNode {
public:
    explicit TfsDesignatorNode(std::unique_ptr<TfsDesignator> designator);
    qv::Variant ReadValue() override { return ValueSource->ReadValue(); }
    std::unique_ptr<TfsDesignator> NodeDesignator;
    TfsCustomVariable* ValueSource;
};

// A set constructor inside an expression.
class TfsSetNode : public TfsOperandNode {
public:
    explicit TfsSetNode(std::unique_ptr<TfsSetExpression> set);
    ~TfsSetNode() override;
    qv::Variant ReadValue() override;
    std::unique_ptr<TfsSetExpression> SetConstructor;
};

// An operator; one node class evaluates every operator by its code.
class TfsOperatorNode : public TfsExpressionNode {
public:
    TfsOperatorNode(TfsOpCode code, bool strCat);
    int BindingLevel() const override;
    qv::Variant ReadValue() override;
    TfsOpCode OpCode;
    bool StrCat;
    bool ShortCircuit = false;
    TfsScript* OwnerScript = nullptr;
};
// The operation `code` on two 32-bit integers or doubles, with the results of the variant
// operations; false when the general variant operation must decide (other kinds, division by
// zero, results that are not finite).
bool FastNumericOp(TfsOpCode code, const qv::Variant& left, const qv::Variant& right, qv::Variant& result);
// A binary operator on two values, as its node evaluates it once both operands are known
// (short-circuit "and"/"or", "in" and "is" excepted); "STRCAT" joins texts when the left
// value is an 8-bit text.
qv::Variant OperatorValue(TfsOpCode code, bool strCat, const qv::Variant& left, const qv::Variant& right);

// The operator node of a text (case-insensitive: ">", "STRCAT", "div", "unminus", ...);
// nullptr for any other text.
std::unique_ptr<TfsOperatorNode> MakeOperatorNode(std::string_view text);

// A set constructor [a, b..c]: element expressions, a null entry marking a range.
class TfsSetExpression : public TfsCustomVariable {
public:
    TfsSetExpression();
    ~TfsSetExpression() override;
    // A Variant array of the element values, Null for each range mark.
    qv::Variant ReadValue() override;
    // True when `value` is an element or lies in a range.
    bool Contains(const qv::Variant& value);
    void AddItem(std::unique_ptr<TfsExpression> item) { m_items.push_back(std::move(item)); }
    int Count() const { return static_cast<int>(m_items.size()); }

private:
    std::vector<std::unique_ptr<TfsExpression>> m_items;
};

// Membership of a value in the array form of a set (Null elements mark ranges).
bool InArraySet(const qv::Variant& value, const qv::Variant& set);

// Most nodes one expression may hold: the tree is walked recursively, so its size bounds the
// stack that checking, evaluating and freeing it take.
constexpr int ExpressionMaxNodes = 4000;

// One expression. Built by the program builder in source order, then closed; compiled at its
// first evaluation into code it owns (fs_icode.h), which evaluates it from then on.
class TfsExpression : public TfsCustomVariable {
public:
    explicit TfsExpression(TfsScript* script);
    ~TfsExpression() override;
    qv::Variant ReadValue() override;
    // Writes through the root designator when the expression is a single writable path.
    void AssignValue(const qv::Variant& value) override;

    void PushConstant(const qv::Variant& value);
    void PushDesignator(std::unique_ptr<TfsDesignator> designator);
    void PushSet(std::unique_ptr<TfsSetExpression> set);
    void PushOperator(std::string_view text);
    // Removes the root wrapper and type-checks; the position of the first ill-typed node, or
    // the empty text.
    std::string CloseExpression();
    // The root's value source for a designator root, the root for another operand; nullptr
    // for an operator root.
    TfsCustomVariable* SoleOperand() const;
    // The assignment shortcut: "+", "-", "*" or "/" when X := X op E (or E + X, E * X) was
    // folded into E; " " when not.
    std::string FoldIntoModifier(TfsDesignator& target);
    // The compiled code, made now when there is none yet.
    code::ExprCode& Code();

    TfsExpressionNode* CurrentNode;
    TfsExpressionNode* RootNode;
    TfsScript* OwnerScript;
    std::string SourceText;

private:
    void PushOperand(TfsExpressionNode* node);
    void CountNode();
    int m_nodeCount = 0;
    std::unique_ptr<code::ExprCode> m_code;
    TfsTypeRecord CheckTypes(TfsExpressionNode* node, std::string& errorPosition);
};

}
