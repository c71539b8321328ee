// The register-write log: "STM_LOG.txt" in the trace logging folder, appended
// to across openings, and no file at all without a folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "register_log.h"

namespace {

// Points RegisterLog at temporary folders through QX_TRACE_LOGGING_DIR and checks what reaches the
// file. Writes before Open() and after Close() are dropped silently, while a second Open()
// succeeds without starting the file over. The variable has to be set before Open().
TEST(RegisterLog, AppendsToTheFileInTheLoggingFolder)
{
    const QxTesting::TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
    environment.Set("QX_TRACE_LOGGING_DIR", folder.Path().string());
    std::ofstream(folder.Path() / "STM_LOG.txt") << "earlier\n";

    RegisterLog log;
    log.Write("not open %d\n", 0);
    ASSERT_TRUE(log.Open());
    EXPECT_TRUE(log.Open()) << "an open log stays open";
    log.Write("Enable %s write start:\n", "PPF");
    log.Close();
    EXPECT_FALSE(log.IsOpen());
    log.Write("closed\n");
    {
        RegisterLog again;
        ASSERT_TRUE(again.Open());
        // There is no Close() here: leaving the block has to flush and close the file before it is
        // read back.
        again.Write("%s\n\r", "line");
    }
    EXPECT_EQ(QxTesting::ReadFile(folder.Path() / "STM_LOG.txt"), "earlier\nEnable PPF write start:\nline\n\r");
}

TEST(RegisterLog, NoFolderOpensNoFile)
{
    const QxTesting::TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
    // The working directory moves into the empty folder so that a file opened by bare name would
    // land there and be noticed by the last check. It is moved back before the folder is removed.
    const std::filesystem::path working = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    // An empty value and an unset variable must both count as no folder.
    for (const char* value : {static_cast<const char*>(""), static_cast<const char*>(nullptr)}) {
        if (value != nullptr) {
            environment.Set("QX_TRACE_LOGGING_DIR", value);
        } else {
            environment.Unset("QX_TRACE_LOGGING_DIR");
        }
        RegisterLog log;
        EXPECT_FALSE(log.Open());
        EXPECT_FALSE(log.IsOpen());
    }
    environment.Set("QX_TRACE_LOGGING_DIR", (folder.Path() / "missing").string());
    RegisterLog log;
    EXPECT_FALSE(log.Open()) << "a folder that does not exist";
    std::filesystem::current_path(working);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

}  // namespace
