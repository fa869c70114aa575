// The calculator and the parameters window on top of a parked model.
#include "app/ModelEditor.h"
#include "app/ModelText.h"
#include "app/unitCalculator.h"
#include "app/unitFrameGraph.h"
#include "app/unitModel.h"
#include "app/unitParameters.h"
#include "app/unitTrace.h"
#include "app/zorGraph.h"

#include "platform/DialogsTestDouble.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "script/fs_iinterpreter.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QApplication>
#include <QTableWidget>

#include "RunTestClock.h"
#include "RunTestModel.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using ModelText::Lines;

// A compiled Pascal model; `whileParked` runs inside the parked run's wait step.
class ParkedModelTest : public ModelRunFixture {
protected:
    // Loads the text, compiles it and hands control to `whileParked` while the script is still
    // alive, so that its variables can be read and written. The checks inside must finish before
    // StopScript, since the run ends after it.
    void WhileParked(const Lines& declarations, const Lines& initial, std::function<void()> whileParked)
    {
        window.cbLang->setCurrentIndex(0);
        window.codeEditor->SetModelLines(ModelLines(declarations, initial, {"Stop();"}));
        window.MarkModelEdited();
        bool ran = false;
        // Posted before CompileModel, because that call does not return while the run is parked;
        // the posted call is delivered by the events handled during the wait.
        qv::PostCall(&window, [&] {
            ran = true;
            whileParked();
            // Without this stop the run would stay parked and CompileModel would not come back.
            window.fsScript1->StopScript();
        });
        window.CompileModel();
        // Tells a finished check from one never reached, for instance when the model does not
        // compile. A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(ran);
        ASSERT_EQ(window.RunDepth(), 0);
    }

    std::string Result() const { return calculator.ResultM->toPlainText().toStdString(); }

    TformCalculator calculator;
    TformParameters parameters;
    TformTrace trace;
};

TEST_F(ParkedModelTest, CalculatorEvaluatesAgainstTheParkedModel)
{
    EXPECT_EQ(calculator.windowTitle(), QString::fromUtf8(" Kalkulátor"));
    WhileParked({"var a: Integer; v: Variant;"}, {"a := 6;"}, [this] {
        struct Case {
            const char* expression;
            const char* result;
        };
        const Case cases[] = {
            {"a * 7", "42"},
            // The evaluation script holds its own module instances.
            {"zorMaxIter", "2147483647"},
            {"GetTime", "0"},
            {"v", ""},
            {"'x' + IntToStr(a)", "x6"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.expression);
            calculator.ExpressionE->setText(c.expression);
            calculator.Evaluate();
            EXPECT_EQ(Result(), c.result);
            // The expression is left selected after each evaluation, so that the next one typed
            // replaces it.
            EXPECT_EQ(calculator.ExpressionE->selectedText(), c.expression);
        }
        // A syntax error comes back as the engine's message, shown like a value.
        calculator.ExpressionE->setText("a +");
        calculator.Evaluate();
        EXPECT_FALSE(Result().empty());
        // The engine's wording is left open; it only has to be a text other than the expression.
        EXPECT_NE(Result(), "a +");
        // Enter in the edit evaluates; a run-time error goes to the error box and the result
        // keeps its text.
        calculator.ExpressionE->setText("a - 1");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(calculator.ExpressionE, &enter);
        EXPECT_EQ(Result(), "5");
        calculator.ExpressionE->setText("a div (a - a)");
        calculator.btnVypocet->click();
        // Still the 5 of `a - 1`, as the division by zero produced no value.
        EXPECT_EQ(Result(), "5");
        // One box in total: the syntax error above opened none.
        EXPECT_EQ(dialogs.Boxes().size(), 1u);
    });
    // Showing empties the result and selects the expression.
    int shown = 0;
    // ShowModal is a replaceable hook, so the state at opening is checked without a modal loop.
    calculator.ShowModal = [&](QDialog&) {
        ++shown;
        EXPECT_EQ(Result(), "");
        EXPECT_EQ(calculator.ExpressionE->selectedText(), calculator.ExpressionE->text());
        return 0;
    };
    calculator.Execute();
    EXPECT_EQ(shown, 1);
}

TEST_F(ParkedModelTest, ParametersReadAndWriteTheModelVariables)
{
    EXPECT_EQ(parameters.windowTitle(), QString::fromUtf8(" Parametry modelu"));
    EXPECT_EQ(parameters.paramListEditor->horizontalHeaderItem(0)->text(), "Parametr");
    WhileParked({"const k = 5;", "var i, j: Integer; b: Boolean; f: Double; s: String; v: Variant;", "procedure P; begin end;"},
        {"i := 1; j := 2; b := True; f := 2.5; s := 'abc';"}, [this] {
            std::vector<std::string> keys;
            for (int row = 0; row < parameters.RowCount(); ++row)
                keys.push_back(parameters.RowKey(row));
            // The script's item order; routines and the iteration counter are left out.
            EXPECT_EQ(keys, (std::vector<std::string>{"b", "f", "i", "j", "k", "s", "v"}));
            // The graph's list starts with a no-variable entry and leaves out the Boolean b and
            // the String s, but keeps the Variant v.
            EXPECT_EQ(window.GraphFrame->VariableNames, (std::vector<std::string>{"--no variable--", "f", "i", "j", "k", "v"}));

            int shown = 0;
            parameters.ShowModal = [&](QDialog&) {
                ++shown;
                std::vector<QString> values;
                for (int row = 0; row < parameters.RowCount(); ++row)
                    values.push_back(parameters.RowValue(row));
                // In key order b, f, i, j, k, s, v; the Variant that was never assigned shows as
                // "-".
                EXPECT_EQ(values, (std::vector<QString>{"True", "2.5", "1", "2", "5", "abc", "-"}));
                // i gets a text that is no number; the rows after it are still written.
                parameters.SetRowValue(2, "x1");
                // Row numbers follow the key order, so 3 is j, 4 is the constant k, 5 is s and 6
                // is v.
                parameters.SetRowValue(3, "42");
                parameters.SetRowValue(4, "9");
                parameters.SetRowValue(5, "new");
                parameters.SetRowValue(6, "7");
                parameters.btnEdit->click();
                return 1;
            };
            parameters.Execute();
            EXPECT_EQ(shown, 1);
            fs::TfsScript& script = *window.fsScript1;
            EXPECT_EQ(script.ReadVariable("i").AsInteger(), 1);
            // The typed text "42" is converted to the variable's own type instead of turning j
            // into a string.
            EXPECT_EQ(script.ReadVariable("j").VarType(), qv::Variant(0).VarType());
            EXPECT_EQ(script.ReadVariable("j").AsInteger(), 42);
            // k is a constant, so the 9 typed in its row has no effect.
            EXPECT_EQ(script.ReadVariable("k").AsInteger(), 5);
            EXPECT_EQ(script.ReadVariable("s").AsString(), "new");
            EXPECT_EQ(script.ReadVariable("v").AsString(), "7");

            // Close writes nothing.
            parameters.ShowModal = [&](QDialog&) {
                parameters.SetRowValue(3, "5");
                parameters.btnClose->click();
                return 0;
            };
            parameters.Execute();
            // This is the 42 from the earlier Edit, not the 5 typed before Close.
            EXPECT_EQ(script.ReadVariable("j").AsInteger(), 42);
        });
    // A change of the model empties the rows.
    window.MarkModelEdited();
    EXPECT_EQ(parameters.RowCount(), 0);
}

}
