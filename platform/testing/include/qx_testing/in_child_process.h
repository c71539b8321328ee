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

}  // namespace QxTesting
