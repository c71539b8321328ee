// The lumen environment a connect prepares, each case in a fresh process
// whose library path finds lumen.so first in a folder of the test's own,
// beside that folder's "pathinfo.ini": the variables, PATH and the report;
// the second set-up; a folder without the file; a lumen without one of its
// entry points. The fresh process also shows the breakpoint table's detail
// lines at level 3.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "adapter_fixtures.h"
#include "agent_lines.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"

namespace {

using namespace AdapterTesting;
using QxTesting::ChildRequire;

constexpr const char kFolderVariable[] = "QX_TEST_LUMEN_FOLDER";

// The folder with the link to lumen.so and, when given, its "pathinfo.ini",
// put first on the library path of the fresh process. The fresh process runs
// the test again from its start and finds the folder its loader searches
// through the variable the first run set.
class LumenFolder {
public:
    explicit LumenFolder(const std::optional<std::string>& pathInfo, const std::string& library = kBin + "lumen.so")
    {
        if (const char* inherited = std::getenv(kFolderVariable)) {
            path_ = inherited;
            return;
        }
        owned_.emplace();
        path_ = owned_->Path().string();
        std::filesystem::create_symlink(library, owned_->Path() / "lumen.so");
        if (pathInfo) {
            QxTesting::WriteFile(owned_->Path() / "pathinfo.ini", *pathInfo);
        }
        environment_.Set(kFolderVariable, path_);
        environment_.Set("LD_LIBRARY_PATH", path_ + ":" + Platform::GetEnvironmentVariable("LD_LIBRARY_PATH").value_or(""));
    }
    const std::string& path() const { return path_; }

private:
    QxTesting::ScopedEnvironment environment_;
    std::optional<QxTesting::TemporaryFolder> owned_;
    std::string path_;
};

// The chain board's core, connected at level 3 with its lines captured.
struct ConnectedAtLevelThree {
    ConnectedAtLevelThree() : board(LoadBoard(root)), adapter("Core", &board, "VELL1")
    {
        ChildRequire(adapter.Connect() == kAdapterOk, "connects");
    }
    LinkedPackage root;
    BoardDatabase board;
    AgentTesting::CapturedLines lines;
    GdbKtfAdapter adapter;
};

bool Shows(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(KtfAdapterLumenEnvironment, FromTheLibrarysFolderAndItsPathInfo)
{
    const LumenFolder folder(std::string("[lumen]\nLUMEN_BIN=.\n# a comment\n[tools]\nX=lib\n"));
    QxTesting::InFreshProcess([&] {
        displayVerbosity = 1;  // level 3
        const std::string at = folder.path() + "/";
        const std::string oldPath = Platform::GetEnvironmentVariable("PATH").value_or("");
        ConnectedAtLevelThree connected;
        GdbKtfAdapter& adapter = connected.adapter;
        AgentTesting::CapturedLines& lines = connected.lines;
        const std::string path = at + "../../../common/bin:" + at + "../../../DbgCore/bin:" + at + "ofs:" + oldPath +
                                 ":" + at + ".:" + at + "lib";
        std::vector<std::string> shown = lines.Lines();
        ChildRequire(Shows(shown, "lumenBinDir" + folder.path()), "the folder: " + testing::PrintToString(shown));
        ChildRequire(Shows(shown, "Setting up environment ... \nLUMEN_BIN=" + at + ".\nX=" + at + "lib\n" + path + "\n"),
                     "the report: " + testing::PrintToString(shown));
        ChildRequire(Platform::GetEnvironmentVariable("LUMEN_BIN") == at + ".", "LUMEN_BIN");
        ChildRequire(Platform::GetEnvironmentVariable("X") == at + "lib", "X");
        ChildRequire(Platform::GetEnvironmentVariable("PATH") == path, "PATH");
        ChildRequire(Shows(shown, "Using lumen hardware breakpoint support."), "lumen in use");

        lines.Clear();
        adapter.InsertBreakpoint(0x120, 1, 2);
        adapter.InsertBreakpoint(0x120, 1, 2);
        adapter.RemoveBreakpoint(0x120, 1, 2);
        adapter.RemoveBreakpoint(0x120, 1, 2);
        shown = lines.Lines();
        const std::vector<std::string> expected = {
            "Attempting to set hardware breakpoint at address=0x120.",
            "New lumen hardware breakpoint set at address=0x120.  Job id = 1.",
            "Attempting to set hardware breakpoint at address=0x120.",
            "Hardware breakpoint already set at address=0x120.",
            "clear_hwbp( 120) called",
            "clear_hwbp: found bp",
            "clear_hwbp: reference count: 2",
            "clear_hwbp( 120) called",
            "clear_hwbp: found bp",
            "clear_hwbp: reference count: 1",
            "calling KillJob(1)",
        };
        ChildRequire(shown == expected, "the breakpoint lines: " + testing::PrintToString(shown));

        lines.Clear();
        adapter.Disconnect();
        ChildRequire(adapter.Connect() == kAdapterOk, "connects again");
        ChildRequire(Shows(lines.Lines(), "Reusing environment from previous session."), "the second set-up");
        ChildRequire(Platform::GetEnvironmentVariable("PATH") == path, "PATH written back as it was");
    });
}

TEST(KtfAdapterLumenEnvironment, AFolderWithoutPathInfo)
{
    const LumenFolder folder(std::nullopt);
    QxTesting::InFreshProcess([&] {
        displayVerbosity = 1;
        const std::string oldPath = Platform::GetEnvironmentVariable("PATH").value_or("");
        ConnectedAtLevelThree connected;
        const std::string error = "failed to open \"" + folder.path() + "/pathinfo.ini\" for reading";
        const std::vector<std::string> shown = connected.lines.Lines();
        ChildRequire(Shows(shown, "Exception in SetEnvironment : " + error + ". "),
                     "the exception: " + testing::PrintToString(shown));
        ChildRequire(Shows(shown, "runtime error while setting up lumen : " + error), "the report");
        ChildRequire(Platform::GetEnvironmentVariable("PATH") == oldPath, "PATH unchanged");
        ChildRequire(!Platform::GetEnvironmentVariable("LUMEN_BIN"), "LUMEN_BIN not set");
        ChildRequire(Shows(shown, "Using lumen hardware breakpoint support."), "lumen still found by name");
    });
}

TEST(KtfAdapterLumenEnvironment, ALumenWithoutTheDatabaseManagersEntryPoint)
{
    const LumenFolder folder(std::string("[lumen]\nLUMEN_BIN=.\n"),
                             std::string(QX_TESTBIN_DIR) + "/lumen_without_dbmgr/lumen.so");
    QxTesting::InFreshProcess([&] {
        displayVerbosity = 1;
        ConnectedAtLevelThree connected;
        const std::vector<std::string> shown = connected.lines.Lines();
        ChildRequire(Shows(shown, "Cannot find symbol GetlumenToolsMgrIFEx in lumen.dll."),
                     "the missing entry point: " + testing::PrintToString(shown));
        ChildRequire(!connected.adapter.usesLumenBreakpoints(), "lumen not used");
        ChildRequire(Shows(shown, "Using driver hardware breakpoint support."), "the driver's breakpoints");
    });
}

}  // namespace
