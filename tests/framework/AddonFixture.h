// The framework's test add-ons under the shared add-on fixture (AddonTest.h): TestModule as it is,
// and ProbeModule with its probe state reset and at hand.
#pragma once

#include "AddonTest.h"
#include "ProbeState.h"

class TestModuleTest : public AddonTest {
protected:
    TestModuleTest()
        : AddonTest(ADDON_PATH_TestModule)
    { }
};

class ProbeTest : public AddonTest {
protected:
    ProbeTest()
        : AddonTest(ADDON_PATH_ProbeModule)
    { }

    void SetUp() override
    {
        AddonTest::SetUp();
        if (HasFatalFailure())
            return;
        auto* stateOf = lib->Find<probe_state_function>("probe_state");
        auto* reset = lib->Find<probe_reset_function>("probe_reset");
        ASSERT_NE(stateOf, nullptr);
        ASSERT_NE(reset, nullptr);
        reset();
        state = stateOf();
    }

    ProbeState* state = nullptr;
};
