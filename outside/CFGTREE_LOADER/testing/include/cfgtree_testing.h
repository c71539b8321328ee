// Test helpers over the parser's test-only exports.
#pragma once

#include <gtest/gtest.h>

#include "cfgtree_loader.h"

namespace CfgTreeTesting {

// Fails a test that leaves a parser handle alive. Checked in the destructor,
// after the members of the test's own fixture are gone.
class HandleCheck : public ::testing::Test {
protected:
    ~HandleCheck() override { EXPECT_EQ(CfgTreeTestLiveHandles(), 0) << "a parser handle was not freed"; }
};

// Counts the calls of one parser export from its construction on.
class CallCounter {
public:
    explicit CallCounter(const char* function) : function_(function), start_(CfgTreeTestCallCount(function)) {}

    int32_t Calls() const { return CfgTreeTestCallCount(function_) - start_; }

private:
    const char* function_;
    int32_t start_;
};

}  // namespace CfgTreeTesting
