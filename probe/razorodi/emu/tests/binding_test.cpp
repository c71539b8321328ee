// The driver's binding of TetherLib: where it looks for the library, and
// what a library that does not load or lacks an entry point gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "host_testing/ktf_driver_host.h"
#include "platform/dynamic_library.h"
#include "qx_testing/in_child_process.h"
#include "vodazi_driver.h"

namespace {

using namespace RazorodiEmu;
using QxTesting::ChildRequire;

TEST(StripPathLevels, CutsTheFileAndTheTwoFoldersAboveIt)
{
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/pkg/base/common/bin/qx_logsink.so", "/pkg/base/"},
        {"/base/common/bin/qx_logsink.so", "/base/"},
        {"base/common/bin/qx_logsink.so", "base/"},
        {"/common/bin/qx_logsink.so", "/"},
        {"/bin/qx_logsink.so", "/"},
        {"a/b/qx_logsink.so", "a/"},
        {"/qx_logsink.so", "/"},
        {"qx_logsink.so", ""},
        {"", ""},
        {"/a/b/c/", "/a/"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(StripPathLevels(row.path), row.expected) << row.path;
    }
}

// The text CreateVodaziDriver throws for the file name.
std::string FailureOf(const std::string& fileName)
{
    try {
        CreateVodaziDriver(fileName);
    } catch (const std::runtime_error& failure) {
        return failure.what();
    }
    return "(no failure)";
}

TEST(PackageBaseFolder, IsTwoLevelsAboveTheLoadedLogger)
{
    QxTesting::InFreshProcess([] {
        HostTesting::PackageLayout layout(QX_BIN_DIR);
        layout.Link("common/bin/dirhelper.so", std::filesystem::path(QX_BIN_DIR) / "dirhelper.so");
        layout.LoadHostLogger();
        ChildRequire(Platform::OpenLibrary(layout.BaseFolder() + "common/bin/dirhelper.so") != nullptr, "dirhelper");
        ChildRequire(ModuleFileOf("qx_logsink") == layout.BaseFolder() + "common/bin/qx_logsink.so",
                     "the logger's path as loaded: " + ModuleFileOf("qx_logsink"));
        ChildRequire(PackageBaseFolder() == layout.BaseFolder(), "base " + PackageBaseFolder());
        ChildRequire(DbgCoreFolder() == layout.BaseFolder() + "DbgCore/", DbgCoreFolder());
        ChildRequire(DriversFolder() == layout.DriversFolder(), DriversFolder());
        const std::string expected = "Error loading " + layout.DriversFolder() + "TetherLib.dll: ";
        const std::string failure = FailureOf("TetherLib.dll");
        ChildRequire(failure.rfind(expected, 0) == 0 && failure.size() > expected.size(), failure);
        ChildRequire(failure.find("TetherLib.so") != std::string::npos, "the loader's message: " + failure);
    });
}

TEST(PackageBaseFolder, IsTwoLevelsAboveTheDirectoryHelperWithoutTheLogger)
{
    QxTesting::InFreshProcess([] {
        HostTesting::PackageLayout layout(QX_BIN_DIR);
        layout.Link("tools/bin/dirhelper.so", std::filesystem::path(QX_BIN_DIR) / "dirhelper.so");
        ChildRequire(Platform::OpenLibrary(layout.BaseFolder() + "tools/bin/dirhelper.so") != nullptr, "dirhelper");
        ChildRequire(PackageBaseFolder() == layout.BaseFolder(), "base " + PackageBaseFolder());
    });
}

TEST(PackageBaseFolder, IsTwoLevelsAboveTheProgramWithNeitherLoaded)
{
    QxTesting::InFreshProcess([] {
        const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
        ChildRequire(HostModulePath() == program, HostModulePath());
        // build/tests/<program>: the folder above the build.
        const std::string expected = std::filesystem::path(program).parent_path().parent_path().parent_path().string() + "/";
        ChildRequire(PackageBaseFolder() == expected, "base " + PackageBaseFolder() + ", not " + expected);
        ChildRequire(DriversFolder() == expected + "DbgCore/drivers/", DriversFolder());
    });
}

TEST(VodaziDriver, RefusesALibraryLackingAnEntryPointNamingTheFirstMissing)
{
    QxTesting::InFreshProcess([] {
        HostTesting::PackageLayout layout(QX_BIN_DIR);
        const std::filesystem::path testbin(QX_TESTBIN_DIR);
        layout.LinkDriverLibrary("without_unlock.so", testbin / "razorodi_tetherlib_without_unlock.so");
        layout.LinkDriverLibrary("nothing.so", std::filesystem::path(QX_BIN_DIR) / "dirhelper.so");
        layout.LinkDriverLibrary("whole.so", testbin / "razorodi_tetherlib_double.so");
        layout.LoadHostLogger();
        ChildRequire(FailureOf("without_unlock.dll") == "Unable to locate entry point for DebugUnlock",
                     FailureOf("without_unlock.dll"));
        ChildRequire(FailureOf("nothing.so") == "Unable to locate entry point for DebugOpen", FailureOf("nothing.so"));
        // A library given back and asked for again binds afresh.
        ChildRequire(FailureOf("without_unlock.dll") == "Unable to locate entry point for DebugUnlock", "again");
        const auto driver = CreateVodaziDriver("whole.so");
        ChildRequire(driver->DebugUnlock(1, 2, 3, 4) == 0, "the double's DebugUnlock");
    });
}

}  // namespace
