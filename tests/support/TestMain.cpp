// The main of every test executable: GoogleTest with a listener that, after each test (its fixture is
// gone by then), fails the test for every hook, task or listener that outlived it and resets the
// process state, so that the next test in the same process starts as in a fresh one.
#include <gtest/gtest.h>

#include "support/ProcessState.h"

namespace {

class ProcessStateListener : public testing::EmptyTestEventListener {
public:
    void OnTestEnd(const testing::TestInfo&) override { testing_support::FinishTest(); }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Appended after the result printer; GoogleTest calls OnTestEnd in reverse order, so the failure
    // added here is part of the test's printed result.
    testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateListener);
    return RUN_ALL_TESTS();
}
