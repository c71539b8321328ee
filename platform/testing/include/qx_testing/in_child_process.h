// Runs a test scenario in a child process, for what exists once per process
// (the platform logger, the platform database): each child loads the
// libraries afresh. What the child reports comes back as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "qx_testing/temporary_folder.h"

namespace QxTesting {

// Inside the child: ends it with the message when the condition is false.
inline void ChildRequire(bool condition, const std::string& what)
{
    if (!condition) {
        std::fprintf(stderr, "child failed: %s\n", what.c_str());
        std::exit(1);
    }
}

// Runs the scenario in a forked child and returns the text it returned. The
// child ends through exit(), so that the sanitizers' exit checks run in it.
inline std::string InChildProcess(const TemporaryFolder& folder, const std::function<std::string()>& scenario)
{
    const std::filesystem::path reportPath = folder.Path() / "child-report.txt";
    std::filesystem::remove(reportPath);
    EXPECT_EXIT(
        {
            WriteFile(reportPath, scenario());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    return ReadFile(reportPath);
}

// Runs the scenario in a new process that runs this test program again, with
// the current test only: unlike a forked child it starts without the
// libraries and per-process state that earlier tests of the program left
// behind. The test runs there from its start, so what it made before the call
// (a temporary folder, say) is made anew; a scenario keeps what it needs to
// itself. It ends the process through ChildRequire on failure; returning is
// success.
inline void InFreshProcess(const std::function<void()>& scenario)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            scenario();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace QxTesting
