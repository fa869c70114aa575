// Statements: the builder's statement objects. What they do when they run is compiled from
// them (fs_icode.cpp) at their first execution.
#include "script/fs_iinterpreter.h"

#include "script/fs_icode.h"
#include "script/fs_iexpression.h"

namespace fs {

// Holds the tree of statements and runs each one through code compiled on demand. Compiled code is
// stamped with the script's CodeEpoch and reused while the two numbers match. Add and Clear raise
// that number, so changing one statement makes the code of every statement in the same script
// stale. The constructors of branching and looping statements create their child blocks up front,
// ready to be filled.
TfsStatement::TfsStatement(TfsScript* script, std::string position, std::string unitName)
    : OwnerScript(script)
    , StatementPos(std::move(position))
    , StatementUnit(std::move(unitName))
{
}

TfsStatement::~TfsStatement() = default;

void TfsStatement::ReportLine()
{
    // Skips the notification altogether when no handler is assigned.
    if (TfsRunLineHandler::AnyAssigned())
        OwnerScript->NotifyLine(StatementUnit, StatementPos);
}

void TfsStatement::Add(std::unique_ptr<TfsStatement> statement)
{
    ++OwnerScript->CodeEpoch;
    m_items.push_back(std::move(statement));
}

void TfsStatement::Clear()
{
    // The entry pointers refer into m_code, so they are cleared before it is released.
    ++OwnerScript->CodeEpoch;
    m_entryCode = nullptr;
    m_entry = nullptr;
    m_code.reset();
    m_items.clear();
}

void TfsStatement::CompileAndExecute()
{
    // Code compiled at epoch 5 is reused until an Add makes it 6; the next run then compiles
    // again. If compiling raises, the old code and its stamp stay, so the next run tries again.
    if (!m_code || m_code->Epoch != OwnerScript->CodeEpoch) {
        std::unique_ptr<code::StmtCode> code = code::CompileStatement(*this);
        code->Epoch = OwnerScript->CodeEpoch;
        // The replaced code is kept, not freed, so a run of it still in progress further up the
        // call stack keeps valid nodes.
        code->Previous = std::move(m_code);
        m_code = std::move(code);
        m_entryCode = m_code->Root;
        m_entry = m_entryCode->Exec;
        m_entryEpoch = m_code->Epoch;
    }
    m_code->Root->Run();
}

TfsAssignmentStmt::~TfsAssignmentStmt() = default;

// Needs the path's kind settled beforehand. Kind 1 writes straight to the variable; other kinds go
// through the path. Both results are plain pointers to objects owned elsewhere.
void TfsAssignmentStmt::BindDirectAccess()
{
    WriteTarget = PathDesignator->DesignatorKind == 1 ? PathDesignator->Target : PathDesignator.get();
    // When there is no sole operand, as in b + 1, the whole expression is read instead.
    TfsCustomVariable* sole = ValueExpression->SoleOperand();
    ReadSource = sole ? sole : ValueExpression.get();
}

TfsAssignOpStmt::TfsAssignOpStmt(TfsScript* script, std::string position, std::string unitName, char op)
    : TfsAssignmentStmt(script, std::move(position), std::move(unitName))
    , Operator(op)
{
}

TfsCallStmt::~TfsCallStmt() = default;

// The else block always exists, empty if nothing is added. Position and unit name are copied, not
// moved, because both the base and the block need them.
TfsIfStmt::TfsIfStmt(TfsScript* script, std::string position, std::string unitName)
    : TfsStatement(script, position, unitName)
    , ElseBranch(std::make_unique<TfsStatement>(script, position, unitName))
{
}

TfsIfStmt::~TfsIfStmt() = default;

TfsCaseSelector::~TfsCaseSelector() = default;

TfsCaseStmt::TfsCaseStmt(TfsScript* script, std::string position, std::string unitName)
    : TfsStatement(script, position, unitName)
    , ElseBranch(std::make_unique<TfsStatement>(script, position, unitName))
{
}

TfsCaseStmt::~TfsCaseStmt() = default;

TfsRepeatStmt::~TfsRepeatStmt() = default;

TfsWhileStmt::~TfsWhileStmt() = default;

TfsForStmt::~TfsForStmt() = default;

TfsVbForStmt::~TfsVbForStmt() = default;

// The init and step blocks carry the loop's own position, so lines reported for them point at the
// loop statement.
TfsCppForStmt::TfsCppForStmt(TfsScript* script, std::string position, std::string unitName)
    : TfsStatement(script, position, unitName)
    , InitStatements(std::make_unique<TfsStatement>(script, position, unitName))
    , StepStatements(std::make_unique<TfsStatement>(script, position, unitName))
{
}

TfsCppForStmt::~TfsCppForStmt() = default;

TfsTryStmt::TfsTryStmt(TfsScript* script, std::string position, std::string unitName)
    : TfsStatement(script, position, unitName)
    , HandlerStatements(std::make_unique<TfsStatement>(script, position, unitName))
{
}

TfsWithStmt::~TfsWithStmt() = default;

}
