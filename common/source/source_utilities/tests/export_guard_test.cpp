#include "export_guard.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "lumenToolsError.h"
#include "qx_testing/platform_log_capture.h"

namespace {

using QxTesting::ChildRequire;

TEST(GuardedExport, AnswersTheBodysResultAndNothingElseWhenItReturns)
{
    int answer = 0;
    EXPECT_EQ(QX_KEL::GuardedExport("Export", -1, [] { return 5; }), 5);
    EXPECT_EQ(QX_KEL::GuardedExport("Export", nullptr, [&answer]() -> int* { return &answer; }), &answer);
    bool ran = false;
    QX_KEL::GuardedExport("Export", [&ran] { ran = true; });
    EXPECT_TRUE(ran);
}

// Every kind of exception ends at the export: its failure value, the
// out-of-memory value for std::bad_alloc, and the reason on the platform
// log under the export's name.
TEST(GuardedExport, WhatTheBodyThrowsBecomesTheFailureValueAndALoggedReason)
{
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        const struct {
            void (*raise)();
            int answer;
            const char* record;
        } cases[] = {
            {[] { throw std::runtime_error("the probe went away"); }, 2,
             "E ExportA|Exception occurred: the probe went away."},
            {[] { throw std::bad_alloc(); }, 7, "E ExportA|Exception occurred: std::bad_alloc."},
            {[] { throw Qx::Kel::Lumen::lumenToolsError("no receiver", Qx::Kel::Lumen::lumenToolsError::Error); }, 2,
             "E ExportA|Exception occurred: no receiver."},
            {[] { throw 42; }, 2, "E ExportA|Unknown exception occurred."},
        };
        std::vector<std::string> expected;
        for (const auto& row : cases) {
            ChildRequire(QX_KEL::GuardedExport("ExportA", 2, 7, [&row]() -> int {
                             row.raise();
                             return 0;
                         }) == row.answer,
                         row.record);
            expected.push_back(row.record);
        }
        ChildRequire(QX_KEL::GuardedExport("ExportB", nullptr, []() -> int* { throw std::bad_alloc(); }) == nullptr,
                     "null without an out-of-memory value of its own");
        expected.push_back("E ExportB|Exception occurred: std::bad_alloc.");
        QX_KEL::GuardedExport("ExportC", [] { throw std::logic_error("nothing to answer"); });
        expected.push_back("E ExportC|Exception occurred: nothing to answer.");
        ChildRequire(QxTesting::PlatformLogRecords(logFile, {"E"}) == expected, QxTesting::ReadFile(logFile));
    });
}

}  // namespace
