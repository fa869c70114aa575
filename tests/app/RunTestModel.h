// The main window made ready for tests of model runs, and model texts built from their sections.
#pragma once

#include "app/ModelEditor.h"
#include "app/ModelText.h"
#include "app/unitModel.h"

#include "platform/DialogsTestDouble.h"
#include "platform/Messages.h"

#include "RunTestClock.h"

#include <QScrollBar>

#include <gtest/gtest.h>

// Keeps the test process alive when a model asks to exit and runs without a wait per step.
inline void PrepareRunWindow(TformModel& window)
{
    window.ProcessExit = [](int) { };
    window.ScrollBarWait->setValue(0);
}

// The editor lines of a model: each section line followed by that section's lines.
inline ModelText::Lines ModelLines(const ModelText::Lines& declarations, const ModelText::Lines& initial,
    const ModelText::Lines& body)
{
    ModelText::Lines lines {ModelText::SectionLine(0)};
    lines.insert(lines.end(), declarations.begin(), declarations.end());
    lines.push_back(ModelText::SectionLine(1));
    lines.insert(lines.end(), initial.begin(), initial.end());
    lines.push_back(ModelText::SectionLine(2));
    lines.insert(lines.end(), body.begin(), body.end());
    return lines;
}

// The main window of a model run under the test clock and scripted dialogs, made ready in SetUp.
class ModelRunFixture : public ::testing::Test {
protected:
    void SetUp() override { PrepareRunWindow(window); }

    TestClock clock;
    qv::ScopedClock useClock {clock};
    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider useDialogs {dialogs};
    TformModel window;
};
