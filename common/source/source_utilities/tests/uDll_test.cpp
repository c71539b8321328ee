#include "uDll.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "dll_load.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "uEnvironment.h"
#include "uLogManager.h"

namespace {

using QX_KEL::uDll;
using QxTesting::ReadFile;
using QxTesting::ScopedEnvironment;
using QxTesting::TemporaryFolder;

std::string ModulePath(const uDll& library)
{
    std::string path;
    return library.GetModulePath(path);
}

TEST(uDll, BaseNameWithOrWithoutDllLoadsTheSameModule)
{
    uDll withExtension;
    uDll bare;
    ASSERT_TRUE(withExtension.FindAndLoad("qx_test_mod.dll")) << withExtension.GetErrorText();
    ASSERT_TRUE(bare.FindAndLoad("qx_test_mod")) << bare.GetErrorText();
    EXPECT_EQ(withExtension.GetErrorText(), "");
    const std::string path = ModulePath(bare);
    EXPECT_EQ(ModulePath(withExtension), path);
    EXPECT_NE(path.find("/testbin/qx_test_mod.so"), std::string::npos) << path;

    std::string appended = "module: ";
    EXPECT_EQ(bare.GetModulePath(appended), "module: " + path);
    uDll empty;
    appended = "none";
    EXPECT_EQ(empty.GetModulePath(appended), "none");
}

TEST(uDll, SecondFindAndLoadKeepsTheFirstModule)
{
    uDll library;
    ASSERT_TRUE(library.FindAndLoad("qx_test_mod"));
    const std::string path = ModulePath(library);
    EXPECT_TRUE(library.FindAndLoad("qx_test_module_state_a"));
    EXPECT_EQ(ModulePath(library), path);
    EXPECT_TRUE(library.Load("qx_no_such_module"));
    EXPECT_TRUE(library.Unload());
    EXPECT_FALSE(library.Unload());
    EXPECT_FALSE(library.IsLoaded());
}

TEST(uDll, PlatformNameAndDllExtension)
{
    const struct {
        const char* name;
        bool hasDll;
        const char* platformName;
    } cases[] = {
        {".dll", false, ".dll.dll"},         {"x.dll", true, "x.dll"},     {"x.dll.bak", true, "x.dll.bak"},
        {"FOO.DLL", false, "FOO.DLL.dll"},   {"qx_test_mod", false, "qx_test_mod.dll"},
        {"", false, ".dll"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(uDll::HasDllExtension(row.name), row.hasDll) << row.name;
        std::string name = "pre:";
        EXPECT_EQ(uDll::GetPlatformName(row.name, name), std::string("pre:") + row.platformName) << row.name;
    }
    EXPECT_FALSE(uDll::HasDllExtension(nullptr));
    std::string name = "kept";
    EXPECT_EQ(uDll::GetPlatformName(nullptr, name), "kept");
}

TEST(uDll, FailuresGiveFalseOrNullWithTheErrorText)
{
    uDll library;
    EXPECT_FALSE(library.FindAndLoad(nullptr));
    EXPECT_FALSE(library.FindAndLoad("qx_no_such_module.dll"));
    EXPECT_EQ(library.GetErrorText(), "failed to load qx_no_such_module with error code 126");
    // Upper case keeps its extension: the loader is asked for FOO.DLL.
    EXPECT_FALSE(library.FindAndLoad("FOO.DLL"));
    EXPECT_EQ(library.GetErrorText(), "failed to load FOO.DLL with error code 126");
    EXPECT_EQ(library.GetSymbol("GetLogger"), nullptr);
    EXPECT_EQ(library.GetErrorText(), "failed to load FOO.DLL with error code 126") << "nothing loaded: unchanged";
    EXPECT_FALSE(library.Load(""));
    EXPECT_FALSE(library.OpenLibrary(nullptr));

    ASSERT_TRUE(library.FindAndLoad("qx_test_mod"));
    EXPECT_EQ(library.GetErrorText(), "");
    EXPECT_EQ(library.GetSymbol("GetLogger"), nullptr);
    EXPECT_EQ(library.GetErrorText(), "GetLastError() returned 127");
    auto underscored = reinterpret_cast<int (*)()>(library.GetSymbol("_GetLogger"));
    ASSERT_NE(underscored, nullptr);
    EXPECT_EQ(library.GetErrorText(), "");
    EXPECT_EQ(underscored(), 42);
}

TEST(uDll, LoadTakesTheNameAsItIs)
{
    uDll library("qx_test_mod", -1);
    EXPECT_TRUE(library.Load());
    EXPECT_TRUE(library.IsLoaded());
    uDll upper;
    EXPECT_FALSE(upper.Load("qx_no_such_module.dll"));
    EXPECT_EQ(upper.GetErrorText(), "failed to load qx_no_such_module.dll with error code 126");
}

TEST(DllSymbol, FindsTheUnderscoredExport)
{
    void* module = dll_load("qx_test_mod.dll");
    ASSERT_NE(module, nullptr);
    auto getLogger = reinterpret_cast<int (*)()>(dll_symbol(module, "GetLogger"));
    ASSERT_NE(getLogger, nullptr);
    EXPECT_EQ(getLogger(), 42);
    EXPECT_EQ(dll_symbol(module, "Absent"), nullptr);
    EXPECT_EQ(dll_load(nullptr), nullptr);
}

// Whether the log has a message line (record letter M) stamped with the time
// of day whose message starts with the text.
bool HasStampedMessage(const std::string& log, const std::string& text)
{
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        int hour = -1;
        int minute = -1;
        int second = -1;
        int millisecond = -1;
        int messageStart = 0;
        if (std::sscanf(line.c_str(), "M     %2d:%2d:%2d:%3d | %n", &hour, &minute, &second, &millisecond,
                        &messageStart) == 4 &&
            messageStart == 21 && line.compare(21, text.size(), text) == 0) {
            return true;
        }
    }
    return false;
}

// Runs in a child process, since the module's log manager takes its level
// once: makes the module's log at the level, then binds by name.
void LoadWithTraceLog(const std::string& profile, const char* level)
{
    ScopedEnvironment environment;
    environment.Set("USERPROFILE", profile);
    environment.Set("QX_TRACE_LOGGING", level);
    environment.Set("QX_TRACE_LOGGING_DIR", profile);
    environment.Set("PATH", "/usr/bin:/bin");
    QX_KEL::uLogManager::Instance().CreateLog("trace.txt", "QX_TRACE_LOGGING", "QX_TRACE_LOGGING_DIR", true);
    uDll found;
    uDll missing;
    const bool loaded = found.FindAndLoad("qx_test_mod.dll", 3) && !missing.FindAndLoad("qx_no_such_module");
    std::exit(loaded ? 0 : 1);
}

TEST(uDllTraceLog, SearchContextIsLogged)
{
    const struct {
        const char* level;
        bool functionEntry;  // level 3 or more
        bool loaderText;     // level 2 or more
    } cases[] = {{"1", false, false}, {"6", true, true}};
    for (const auto& row : cases) {
        TemporaryFolder profile;
        EXPECT_EXIT(LoadWithTraceLog(profile.Path().string(), row.level), testing::ExitedWithCode(0), "");
        const std::string log = ReadFile(profile / "trace.txt");
        std::string workingDirectory;
        for (const std::string& line : {
                 std::string("uDll:  request to load \"qx_test_mod.dll\" in mode 3\n"),
                 std::string("uDll:  GetPlatformName returned \"qx_test_mod.dll\"\n"),
                 "uDll:  Working Directory is: \"" + QX_KEL::uEnvironment::GetWorkingDirectory(workingDirectory) +
                     "\"\n",
                 std::string("uDll:  PATH=/usr/bin:/bin\n"),
                 std::string("uDll:  GetPlatformName returned \"qx_no_such_module.dll\"\n"),
                 std::string("uDll: failed to load qx_no_such_module with error code 126\n"),
             }) {
            EXPECT_NE(log.find("| " + line), std::string::npos) << row.level << ": " << line << log;
        }
        EXPECT_EQ(log.find("  F    common/source/source_utilities/uDll.cpp #") != std::string::npos,
                  row.functionEntry)
            << row.level << ": " << log;
        EXPECT_EQ(log.find("uDll:  loader reported: qx_no_such_module.so: cannot open shared object file") !=
                      std::string::npos,
                  row.loaderText)
            << row.level << ": " << log;
        EXPECT_TRUE(HasStampedMessage(log, "uDll:  request to load ")) << log;
    }
}

}  // namespace
