// Helpers of the message-table tests: a fixture that leaves the registry as start-up made it.
#pragma once

#include "richtext/ui/RVALocalize.h"

#include <gtest/gtest.h>

// Tests that activate languages or register test tables; afterwards the registry is started
// afresh, so English (US) is active again and test tables are gone.
class MessageLanguagesTest : public testing::Test {
protected:
    void TearDown() override
    {
        FinalizeMessageLanguages();
        InitializeMessageLanguages();
    }
};
