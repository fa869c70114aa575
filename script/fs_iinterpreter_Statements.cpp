// Statements and their execution over the run flags of their script.
#include "script/fs_iinterpreter.h"

#include "platform/Rtl.h"
#include "script/fs_iexpression.h"

namespace fs {

namespace {

// After each pass of a loop body: true when the loop must be left.
bool LeaveLoop(TfsScript& script)
{
    if (script.BreakPending || script.ExitPending)
        return true;
    script.ContinuePending = false;
    CountStep();
    YieldPoint(script);
    // The host may have stopped the run at the yield point.
    return script.ExitPending;
}

} // namespace

TfsStatement::TfsStatement(TfsScript* script, std::string position, std::string unitName)
    : OwnerScript(script)
    , StatementPos(std::move(position))
    , StatementUnit(std::move(unitName))
{
}

TfsStatement::~TfsStatement() = default;

void TfsStatement::ReportLine()
{
    OwnerScript->NotifyLine(StatementUnit, StatementPos);
}

void TfsStatement::ExecuteList()
{
    TfsScript& script = *OwnerScript;
    for (auto& item : m_items) {
        if (script.StopRequested)
            break;
        item->Execute();
        if (script.BreakPending || script.ContinuePending || script.ExitPending)
            break;
    }
}

void TfsStatement::Execute()
{
    ExecuteList();
}

// ---- Assignments ------------------------------------------------------------------------------

TfsAssignmentStmt::~TfsAssignmentStmt() = default;

void TfsAssignmentStmt::BindDirectAccess()
{
    WriteTarget = PathDesignator->DesignatorKind == 1 ? PathDesignator->Target : PathDesignator.get();
    TfsCustomVariable* sole = ValueExpression->SoleOperand();
    ReadSource = sole ? sole : ValueExpression.get();
}

void TfsAssignmentStmt::Execute()
{
    ReportLine();
    if (OwnerScript->StopRequested)
        return;
    CountStep();
    WriteTarget->AssignValue(ReadSource->ReadValue());
}

TfsAssignOpStmt::TfsAssignOpStmt(TfsScript* script, std::string position, std::string unitName, char op)
    : TfsAssignmentStmt(script, std::move(position), std::move(unitName))
    , Operator(op)
{
}

void TfsAssignOpStmt::Execute()
{
    ReportLine();
    if (OwnerScript->StopRequested)
        return;
    CountStep();
    qv::Variant current = WriteTarget->ReadValue();
    qv::Variant operand = ReadSource->ReadValue();
    TfsOpCode code = Operator == '+' ? opPlus : Operator == '-' ? opMinus : Operator == '*' ? opMul : opDivFloat;
    qv::Variant fast;
    if (FastNumericOp(code, current, operand, fast)) {
        WriteTarget->AssignValue(fast);
        return;
    }
    switch (Operator) {
    case '+':
        current = current + operand;
        break;
    case '-':
        current = current - operand;
        break;
    case '*':
        current = current * operand;
        break;
    default:
        current = current / operand;
        break;
    }
    WriteTarget->AssignValue(current);
}

// ---- Calls --------------------------------------------------------------------------------------

TfsCallStmt::~TfsCallStmt() = default;

void TfsCallStmt::Execute()
{
    ReportLine();
    if (OwnerScript->StopRequested)
        return;
    CountStep();
    if (Modifier.empty()) {
        PathDesignator->ResultWanted = false;
        PathDesignator->ReadValue();
        return;
    }
    qv::Variant value = PathDesignator->ReadValue();
    value = Modifier == "-" ? value - qv::Variant(1) : value + qv::Variant(1);
    PathDesignator->AssignValue(value);
}

// ---- Conditions ---------------------------------------------------------------------------------

TfsIfStmt::TfsIfStmt(TfsScript* script, std::string position, std::string unitName)
    : TfsStatement(script, position, unitName)
    , ElseBranch(std::make_unique<TfsStatement>(script, position, unitName))
{
}

TfsIfStmt::~TfsIfStmt() = default;

void TfsIfStmt::Execute()
{
    ReportLine();
    if (OwnerScript->StopRequested)
        return;
    if (ConditionExpr->ReadValue().AsBoolean())
        ExecuteList();
    else
        ElseBranch->Execute();
}

TfsCaseSelector::~TfsCaseSelector() = default;

TfsCaseStmt::TfsCaseStmt(TfsScript* script, std::string position, std::string unitName)
    : TfsStatement(script, position, unitName)
    , ElseBranch(std::make_unique<TfsStatement>(script, position, unitName))
{
}

TfsCaseStmt::~TfsCaseStmt() = default;

void TfsCaseStmt::Execute()
{
    qv::Variant value = ConditionExpr->ReadValue();
    ReportLine();
    if (OwnerScript->StopRequested)
        return;
    for (auto& item : m_items) {
        auto* selector = static_cast<TfsCaseSelector*>(item.get());
        if (selector->SelectorSet->Contains(value)) {
            selector->Execute();
            return;
        }
    }
    ElseBranch->Execute();
}

// ---- Loops --------------------------------------------------------------------------------------

TfsRepeatStmt::~TfsRepeatStmt() = default;

void TfsRepeatStmt::Execute()
{
    ReportLine();
    TfsScript& script = *OwnerScript;
    if (script.StopRequested)
        return;
    for (;;) {
        ExecuteList();
        if (LeaveLoop(script))
            break;
        if (ConditionExpr->ReadValue().AsBoolean() != RepeatWhileTrue)
            break;
    }
    script.BreakPending = false;
}

TfsWhileStmt::~TfsWhileStmt() = default;

void TfsWhileStmt::Execute()
{
    ReportLine();
    TfsScript& script = *OwnerScript;
    if (script.StopRequested)
        return;
    while (ConditionExpr->ReadValue().AsBoolean()) {
        ExecuteList();
        if (LeaveLoop(script))
            break;
    }
    script.BreakPending = false;
}

TfsForStmt::~TfsForStmt() = default;

void TfsForStmt::Execute()
{
    std::int64_t start = StartValue->ReadValue().AsInteger();
    std::int64_t end = EndValue->ReadValue().AsInteger();
    ReportLine();
    TfsScript& script = *OwnerScript;
    if (script.StopRequested)
        return;
    std::int64_t step = Downward ? -1 : 1;
    std::int64_t passes = Downward ? start - end + 1 : end - start + 1;
    std::int64_t counter = start;
    for (std::int64_t i = 0; i < passes; ++i, counter += step) {
        LoopVariable->StoredValue = qv::Variant(static_cast<std::int32_t>(counter));
        ExecuteList();
        if (LeaveLoop(script))
            break;
    }
    script.BreakPending = false;
}

TfsVbForStmt::~TfsVbForStmt() = default;

void TfsVbForStmt::Execute()
{
    qv::Variant start = StartValue->ReadValue();
    qv::Variant end = EndValue->ReadValue();
    qv::Variant step = StepValue ? StepValue->ReadValue() : qv::Variant(1);
    bool descending = step < qv::Variant(0);
    ReportLine();
    TfsScript& script = *OwnerScript;
    if (script.StopRequested)
        return;
    qv::Variant current = start;
    while (descending ? current >= end : current <= end) {
        LoopVariable->StoredValue = current;
        ExecuteList();
        if (LeaveLoop(script))
            break;
        current = current + step;
    }
    script.BreakPending = false;
}

TfsCppForStmt::TfsCppForStmt(TfsScript* script, std::string position, std::string unitName)
    : TfsStatement(script, position, unitName)
    , InitStatements(std::make_unique<TfsStatement>(script, position, unitName))
    , StepStatements(std::make_unique<TfsStatement>(script, position, unitName))
{
}

TfsCppForStmt::~TfsCppForStmt() = default;

void TfsCppForStmt::Execute()
{
    ReportLine();
    TfsScript& script = *OwnerScript;
    if (script.StopRequested)
        return;
    InitStatements->Execute();
    if (script.StopRequested)
        return;
    while (!ConditionExpr || ConditionExpr->ReadValue().AsBoolean()) {
        ExecuteList();
        if (LeaveLoop(script))
            break;
        StepStatements->Execute();
    }
    script.BreakPending = false;
}

// ---- Try ----------------------------------------------------------------------------------------

TfsTryStmt::TfsTryStmt(TfsScript* script, std::string position, std::string unitName)
    : TfsStatement(script, position, unitName)
    , HandlerStatements(std::make_unique<TfsStatement>(script, position, unitName))
{
}

void TfsTryStmt::Execute()
{
    ReportLine();
    TfsScript& script = *OwnerScript;
    if (script.StopRequested)
        return;
    if (CatchesExceptions) {
        std::string className;
        std::string message;
        try {
            ExecuteList();
            return;
        } catch (const EScriptAborted&) {
            throw;
        } catch (const qv::Exception& error) {
            className = qv::RuntimeClassName(error);
            message = error.what();
        }
        script.WriteVariable("ExceptionClassName", qv::Variant(className));
        script.WriteVariable("ExceptionMessage", qv::Variant(message));
        HandlerStatements->Execute();
        return;
    }
    // The finally part runs whole: the pending exit, break and continue of the body wait
    // until it has run.
    auto runFinally = [&] {
        bool exitPending = script.ExitPending;
        bool breakPending = script.BreakPending;
        bool continuePending = script.ContinuePending;
        script.ExitPending = false;
        script.BreakPending = false;
        script.ContinuePending = false;
        HandlerStatements->Execute();
        script.ExitPending = script.ExitPending || exitPending;
        script.BreakPending = script.BreakPending || breakPending;
        script.ContinuePending = script.ContinuePending || continuePending;
    };
    try {
        ExecuteList();
    } catch (...) {
        runFinally();
        throw;
    }
    runFinally();
}

// ---- Jumps --------------------------------------------------------------------------------------

void TfsBreakStmt::Execute()
{
    OwnerScript->BreakPending = true;
}

void TfsContinueStmt::Execute()
{
    OwnerScript->ContinuePending = true;
}

void TfsExitStmt::Execute()
{
    ReportLine();
    OwnerScript->ExitPending = true;
}

TfsWithStmt::~TfsWithStmt() = default;

void TfsWithStmt::Execute()
{
    ExecuteList();
    WithVariable->AssignValue(PathDesignator->ReadValue());
}

}
