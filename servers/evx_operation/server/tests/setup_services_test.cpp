// The set-up services a server's creation uses on their own: the local log
// file and the property file of a function.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "server_fixture.h"

namespace {

using TargetOperations::OpenLocalLogFile;
using TargetOperations::ServerSetupState;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The files of the folder, by name.
std::vector<std::string> Files(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives its entries in no set order, so the sort is what lets tests
    // compare against fixed lists. Subfolders are listed as well as files.
    std::sort(names.begin(), names.end());
    return names;
}

// The rows share one process-wide log path, so their order matters: the four unusable names come
// first and must leave the path empty, or "a/b" would open nothing.
TEST(LocalLogFile, TheDeviceNameIsOneComponentOfThePath)
{
    const QxTesting::TraceLogCapture log;
    const QxTesting::TemporaryFolder folder;
    const std::filesystem::path logs = folder.Path() / "logs";
    // With "a" already there, a name "a/b" used as a path could put a file inside it, which the
    // emptiness check after the loop would catch.
    std::filesystem::create_directories(logs / "a");
    QxTesting::ScopedEnvironment environment;
    environment.Set("QX_TRACE_LOGGING_DIR", logs.string());

    const struct {
        const char* name;
        std::vector<std::string> files;
    } rows[] = {
        {"..", {"a"}},
        {".", {"a"}},
        {"", {"a"}},
        {nullptr, {"a"}},
        {"a/b", {"a", "a-b-KEB_local_log.txt"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name != nullptr ? row.name : "null");
        OpenLocalLogFile(row.name);
        EXPECT_EQ(Files(logs), row.files);
    }
    EXPECT_THAT(Files(logs / "a"), IsEmpty());
    EXPECT_EQ(ServerSetupState().localLogPath, (logs / "a-b-KEB_local_log.txt").string());
    OpenLocalLogFile("..\\c");
    EXPECT_EQ(Files(logs).size(), 2u) << "one local log a process";

    // Clearing the recorded path is what allows a second log. In "..\\c" just the separator is
    // replaced, giving "..-c": leading dots are harmless once the name is a single component.
    ServerSetupState().localLogPath.clear();
    OpenLocalLogFile("..\\c");
    EXPECT_EQ(Files(logs), (std::vector<std::string>{"..-c-KEB_local_log.txt", "a", "a-b-KEB_local_log.txt"}));
}

TEST(LocalLogFile, NoFolderOrNoLogMakesNoFile)
{
    const QxTesting::TemporaryFolder folder;
    QxTesting::ScopedEnvironment environment;
    environment.Set("QX_TRACE_LOGGING_DIR", folder.Path().string());
    OpenLocalLogFile("cpu") ;
    EXPECT_THAT(Files(folder.Path()), IsEmpty()) << "the module log is off";

    const QxTesting::TraceLogCapture log;
    environment.Set("QX_TRACE_LOGGING_DIR", "");
    OpenLocalLogFile("cpu");
    EXPECT_TRUE(ServerSetupState().localLogPath.empty());
}

TEST(FunctionTable, ThePropertyFileOfTheFirstRecordOfTheNumber)
{
    std::vector<TargetOperations::FunctionRecord>& table = ServerSetupState().functionTable;
    // Number 0x80000001 appears twice, first with an empty file name. The lookup stops at that
    // first match and answers null, not "second.xml".
    table = {{0x80000001, "", "OCP Event Detection", "", 0},
             {0x80000001, "second.xml", "OCP Event Detection", "", 0},
             {0x80000000, "OCPType_test.xml", "Functions", "", 0}};
    EXPECT_STREQ(TargetOperations::GetFunctionPropertyFile(0x80000000), "OCPType_test.xml");
    EXPECT_EQ(TargetOperations::GetFunctionPropertyFile(0x80000001), nullptr) << "the first record has none";
    // An unknown number gives the same null as a record without a file, so a caller can't tell the
    // two apart.
    EXPECT_EQ(TargetOperations::GetFunctionPropertyFile(0x80000002), nullptr);
    EXPECT_FALSE(TargetOperations::SelectFunctionTable()) << "no system-profiling target";
}

}  // namespace
