/*
 * Feeds whole command lines to the console through Process and compares the captured output, the
 * connection state and the calls the library double recorded. The Commands fixture writes the
 * board and connection files the lines name, and sets the console back before and after a test,
 * because the console's state outlives a single test. Tests that need a library not yet loaded, or
 * that turn logging on, run their body in a fresh process and check with ChildRequire instead of
 * the EXPECT macros. Environment variables and the working directory are changed through scoped
 * objects, so they return to their old values when the test body ends.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console.h"
#include "joulemark_library.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "platform/filesystem.h"
#include "qscope_testing.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"

namespace {

using QscopeTesting::JoulemarkCreated;
using QscopeTesting::Process;

// Compared to the letter, closing blank line included. The usage line also stands, written out
// again, in the "no config" case of ConnectFailures, so a change of wording has to be made in
// both.
constexpr const char* kConnectHelp =
    "Connect to the target.\n"
    "usage: connect --device <device name> [--config <config file>] <pyl|hosted>\n\n";
// One context key and one sim key: the conversion turns the element's name into a section and its
// key and value into a "key = value" line. ConnectThroughAConnectionFile looks for these very
// values in the converted file.
constexpr const char* kConnection =
    "<?xml version=\"1.0\"?>\n"
    "<connection>\n"
    "  <context key=\"BRDK.POD_DRVR\" value=\"pyll_io.so\"/>\n"
    "  <sim key=\"hardware\" value=\"40\"/>\n"
    "</connection>\n";

// The working directory for the life of the object.
class WorkingDirectory {
public:
    // The old directory is read in the initializer list, hence before the body moves away from it.
    explicit WorkingDirectory(const std::filesystem::path& path) : previous_(*Platform::CurrentDirectory())
    {
        Platform::ChangeDirectory(path.string());
    }
    // As a local of the test body this runs before the fixture's members are destroyed, so the
    // process has left folder_ by the time that folder goes.
    ~WorkingDirectory() { Platform::ChangeDirectory(previous_); }

private:
    const std::string previous_;
};

// Uses EXPECT rather than ASSERT, so one wrong field does not hide the other two. After a
// disconnect the expected state is two empty strings and false.
void ExpectConnection(const std::string& configPath, const std::string& deviceName, bool connected)
{
    const qscope::ConnectionState& connection = qscope::Console().connection;
    EXPECT_EQ(connection.configPath, configPath);
    EXPECT_EQ(connection.deviceName, deviceName);
    EXPECT_EQ(connection.connected, connected);
}

// Members are constructed before the constructor's body runs, so folder_ exists when the files are
// written into it, and they are destroyed only after the destructor's body has reset the console.
class Commands : public testing::Test {
protected:
    Commands()
    {
        // Without this a connection or quit request left by an earlier test in the same process
        // would still be there.
        QscopeTesting::ResetConsole();
        QxTesting::WriteFile(folder_ / "board.dat", "[context]\n");
        // The same content as board.dat, so only the extension can account for a different
        // outcome.
        QxTesting::WriteFile(folder_ / "board.txt", "[context]\n");
        QxTesting::WriteFile(folder_ / "board.wkbxml", kConnection);
        // Well-formed XML whose root has the wrong name: the conversion fails on the root, not on
        // the syntax.
        QxTesting::WriteFile(folder_ / "other_root.wkbxml", "<board/>\n");
    }
    ~Commands() override { QscopeTesting::ResetConsole(); }

    // The result goes into the command line and is also expected back in configPath, so these
    // tests require connect to keep the path as it was typed.
    std::string Path(const std::string& name) const { return folder_ / name; }

    QxTesting::TemporaryFolder folder_;
    // Its constructor clears the recorded calls, so a test never sees those of the test before it.
    QscopeTesting::LibraryDouble library_;
};

// A board file needs no conversion: the converter is never loaded (it
// cannot be, here), and the device is "unused" unless named.
TEST_F(Commands, ConnectToABoardFile)
{
    QxTesting::ScopedEnvironment environment;
    environment.Set(Platform::kUnloadableLibrariesVariable, "wkbxmlsetup");
    // Compared with its value beforehand and not with zero, since other tests in this process may
    // have had loads refused already.
    const int refusedBefore = Platform::RefusedLoadCount();
    const QscopeTesting::Output output = Process({"connect --config " + Path("board.dat") + " pyl"});
    EXPECT_EQ(output.out, "");
    EXPECT_EQ(output.errors, "");
    ExpectConnection(Path("board.dat"), "unused", true);
    // A refused load raises the count, so an unchanged count shows that the converter was not even
    // asked for.
    EXPECT_EQ(Platform::RefusedLoadCount(), refusedBefore);

    // Connecting again without a disconnect replaces the device name; the short options and the
    // other target word are covered on the way.
    Process({"connect -d fernhi -c " + Path("board.dat") + " hosted"});
    ExpectConnection(Path("board.dat"), "fernhi", true);
}

// A connection file becomes jm_board.dat in the working directory, on which
// the use cases then run; PATH gains the probe package's folders.
TEST_F(Commands, ConnectThroughAConnectionFile)
{
    QxTesting::ScopedEnvironment environment;
    // A known start value makes the extended PATH predictable to the letter below.
    environment.Set("PATH", "/usr/bin");
    // The converted file is written under a bare name, so it lands in the temporary folder and not
    // where the tests were started.
    WorkingDirectory workingDirectory(folder_.Path());
    const QscopeTesting::Output output =
        Process({"connect -d fernhi --config " + Path("board.wkbxml") + " pyl", "prodtest -i tests.txt"});
    EXPECT_EQ(output.errors, "");
    // The state now holds the converted file's relative name, which leads to the file only while
    // the working directory stays the same.
    ExpectConnection("jm_board.dat", "fernhi", true);
    const std::string board = QxTesting::ReadFile(folder_.Path() / "jm_board.dat");
    EXPECT_NE(board.find("BRDK.POD_DRVR = pyll_io.so\n"), std::string::npos) << board;
    // The line end between the two parts ties the key to its section: hardware must come directly
    // below [sim].
    EXPECT_NE(board.find("[sim]\nhardware = 40\n"), std::string::npos) << board;
    // The command line gave only the input file; the config and device come from the connection.
    // No prodtest_stop appears, as the run ends by itself.
    EXPECT_EQ(library_.Calls(), (std::vector<std::string>{"prodtest_create input=tests.txt config=jm_board.dat "
                                                          "device=fernhi",
                                                          "prodtest_run", "prodtest_destroy"}));
    const std::string path = *Platform::GetEnvironmentVariable("PATH");
    // 27 is the length of ":../../../../common/scanlib". Here it is found at 31, after "/usr/bin"
    // (8) and ":../../../../common/bin" (23), so the first 58 characters are compared and folders
    // added later are ignored. If it is not found, npos + 27 wraps round to 26 and the shorter
    // text fails the comparison.
    EXPECT_EQ(path.substr(0, path.find(":../../../../common/scanlib") + 27),
              "/usr/bin:../../../../common/bin:../../../../common/scanlib");
}

// What connect says when it cannot connect as asked, and the state it
// leaves: a failed conversion stays connected to the unconverted file, a
// file that cannot be opened keeps the connection there was.
TEST_F(Commands, ConnectFailures)
{
    // There is no column for the device: no case names one, so "unused" is expected throughout.
    struct Case {
        const char* what;
        std::string line;
        std::string out;
        std::string errors;  // its start
        std::string configPath;
        bool connected;
    };
    // Where board.dat is expected, the connection made before the case has survived; another path
    // means the case replaced it. With no config, connect reports the missing option and still
    // tries to open a file with an empty name, hence the second error line. With -h the --config
    // beside it has no effect.
    const Case cases[] = {
        {"another extension", "connect --config " + Path("board.txt") + " pyl", "",
         "Incorrect connection file " + Path("board.txt") + ". Must be a .dat or .wkbxml.\n", Path("board.txt"),
         true},
        {"a conversion that fails", "connect --config " + Path("other_root.wkbxml") + " pyl", "",
         "wkbxmlsetup: " + Path("other_root.wkbxml") + ": the root is <board>, not <connection>\n"
         "Could not convert WKBXML to Board Config file.\n",
         Path("other_root.wkbxml"), true},
        {"a file that cannot be opened", "connect --config " + Path("missing.dat") + " pyl", "",
         "Could not open file " + Path("missing.dat") + "\n", Path("board.dat"), true},
        {"no config", "connect pyl", "usage: connect --device <device name> [--config <config file>] <pyl|hosted>\n\n",
         "connect: missing option -c|--config=<config file>\nCould not open file \n", Path("board.dat"), true},
        {"help", "connect -h --config " + Path("board.txt"), kConnectHelp, "", Path("board.dat"), true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        QscopeTesting::ResetConsole();
        // Gives the case a connection to keep or lose; without it "kept" could not be told from
        // "never connected".
        Process({"connect --config " + Path("board.dat") + " pyl"});
        const QscopeTesting::Output output = Process({test.line});
        EXPECT_EQ(output.out, test.out);
        EXPECT_EQ(output.errors, test.errors);
        ExpectConnection(test.configPath, "unused", test.connected);
    }
}

// A surplus word makes disconnect print its usage and leave the connection alone. The plain
// command clears the path and the device as well as the flag, and a use case is then refused.
TEST_F(Commands, DisconnectTakesNoArguments)
{
    Process({"connect -d fernhi --config " + Path("board.dat") + " pyl"});
    QscopeTesting::Output output = Process({"disconnect now"});
    EXPECT_EQ(output.out, "Usage: disconnect\n");
    ExpectConnection(Path("board.dat"), "fernhi", true);
    output = Process({"disconnect", "joulemark -o a.csv jm"});
    EXPECT_EQ(output.errors, "Session must be connected before running use case\n");
    ExpectConnection("", "", false);
}

// Each option reaches the measurement's record; the duration is also the
// queue's time limit.
TEST_F(Commands, JoulemarkOptions)
{
    Process({"connect --config " + Path("board.dat") + " pyl"});
    library_.Reset();
    QscopeTesting::Output output = Process({"joulemark -o a.csv jm"});
    EXPECT_EQ(output.out, "");
    // Only the mandatory output and mode were given, so this line shows the defaults, such as 2000
    // for the sampling rate and 1024 for the output size.
    EXPECT_EQ(library_.Calls(), (std::vector<std::string>{JoulemarkCreated("a.csv", Path("board.dat")),
                                                          "joulemark_run", "joulemark_destroy"}));
    // Otherwise the second comparison would also find the three calls of the first run.
    library_.Reset();
    // The values differ from the defaults, so an option that got lost on its way would show in the
    // record. Short and long forms are mixed.
    output = Process({"joulemark -s 4000 --maxoutsize 10 -D 300 -f gnuplot -r hi -t --saveall --output b.csv jm+"});
    EXPECT_EQ(output.out, "Stopping joulemark after 300ms\n");
    EXPECT_EQ(output.errors, "");
    // With a duration the double's run blocks until it is stopped, so joulemark_stop between run
    // and destroy shows that the 300 ms limit, and not the library, ended it.
    EXPECT_EQ(library_.Calls(),
              (std::vector<std::string>{"joulemark_create sampfreq=4000 output=b.csv maxoutsize=10 duration=300 "
                                        "format=gnuplot device=unused config=" +
                                            Path("board.dat") + " range=hi mode=jm+ trig=1 saveall=1",
                                        "joulemark_run", "joulemark_stop", "joulemark_destroy"}));
}

// Later input lines go to the command log, the log command's own line not;
// a second log file is refused and the first stays in use.
TEST_F(Commands, LogEchoesLaterLines)
{
    const std::string log = Path("commands.log");
    const std::string other = Path("other.log");
    // ResetConsole does not touch loggingOn, so a log opened in this process would stay on for the
    // tests that follow.
    QxTesting::InFreshProcess([&] {
        QscopeTesting::ResetConsole();
        QscopeTesting::Output output = Process({"log -h"});
        QxTesting::ChildRequire(output.out == "Enable logging.\nusage: log -cmd <logfile>\n\n", output.out);
        QxTesting::ChildRequire(!qscope::Console().loggingOn, "help opens no log");
        // The quit inside the third line only sets a flag; Process goes on to the remaining lines
        // regardless.
        output = Process({"log --cmd " + log, "help quit", "Help; quit", "log -c " + other, "after"});
        QxTesting::ChildRequire(output.errors == "Unknown command: Help\nCould not open file " + other +
                                                     "\nUnknown command: after\n",
                                output.errors);
        QxTesting::ChildRequire(qscope::Console().loggingOn, "logging on");
        // The fresh process has a temporary folder of its own: the files are
        // read where it wrote them.
        const std::string logged = QxTesting::ReadFile(log);
        // Lines are logged as typed, before they are split: "Help; quit" is one entry though it
        // holds two commands. Unknown commands and the refused log command are logged too.
        QxTesting::ChildRequire(logged == "help quit\nHelp; quit\nlog -c " + other + "\nafter\n", logged);
        QxTesting::ChildRequire(!std::filesystem::exists(other), "the second log file is not made");
    });
}

// argtable2 that does not load fails the command that needs it and is
// tried again on the next.
TEST_F(Commands, ArgtableBindingIsRetried)
{
    const std::string board = Path("board.dat");
    // Earlier tests in this process may have loaded argtable2 already, and then its failure could
    // not be brought about.
    QxTesting::InFreshProcess([&] {
        QscopeTesting::ResetConsole();
        QxTesting::ScopedEnvironment environment;
        environment.Set(Platform::kUnloadableLibrariesVariable, "argtable2");
        QscopeTesting::Output output = Process({"connect --config " + board + " pyl"});
        // The expected text has no line end, unlike the messages for the other two libraries.
        QxTesting::ChildRequire(output.errors == "Failed to load argtable2.dll", output.errors);
        QxTesting::ChildRequire(!qscope::Console().connection.connected, "not connected");
        // Lifts the refusal while the scoped object is still alive, so that the very same line can
        // be tried again.
        environment.Unset(Platform::kUnloadableLibrariesVariable);
        output = Process({"connect --config " + board + " pyl"});
        QxTesting::ChildRequire(output.errors.empty(), output.errors);
        QxTesting::ChildRequire(qscope::Console().connection.connected, "connected");
    });
}

// The energy library is tried from two folders beside the program and by
// its name; none loading fails the command, and the next one tries again.
// The converter is tried again after a failed load as well.
TEST_F(Commands, LibraryBindingsAreRetried)
{
    const std::string board = Path("board.dat");
    const std::string connection = Path("board.wkbxml");
    const std::string folder = folder_.Path().string();
    QxTesting::InFreshProcess([&] {
        QscopeTesting::ResetConsole();
        WorkingDirectory workingDirectory(folder);
        QxTesting::ScopedEnvironment environment;
        // The variable takes several names, separated by commas.
        environment.Set(Platform::kUnloadableLibrariesVariable, "joulemarkstandalone,wkbxmlsetup");
        const int refusedBefore = Platform::RefusedLoadCount();
        QscopeTesting::Output output = Process({"connect --config " + connection + " pyl"});
        QxTesting::ChildRequire(output.errors == "Unable to load wkbxmlsetup.dll\n", output.errors);
        QxTesting::ChildRequire(qscope::Console().connection.configPath == connection, "the unconverted file");
        QxTesting::ChildRequire(qscope::Console().connection.connected, "connected");
        // board.dat needs no converter, so the one error expected here comes from the energy
        // library alone.
        output = Process({"connect --config " + board + " pyl", "joulemark -o a.csv jm"});
        QxTesting::ChildRequire(output.errors == "Unable to load joulemarkstandalone.dll\n", output.errors);
        // 1 for the converter plus 3 for the places the energy library is tried from; connecting
        // to board.dat adds none.
        QxTesting::ChildRequire(Platform::RefusedLoadCount() == refusedBefore + 4, "one converter, three energy loads");
        environment.Unset(Platform::kUnloadableLibrariesVariable);
        // Its constructor calls into joulemarkstandalone, so it has to come after the refusal is
        // lifted.
        QscopeTesting::LibraryDouble library;
        output = Process({"connect --config " + connection + " pyl", "joulemark -o a.csv jm"});
        QxTesting::ChildRequire(output.errors.empty(), output.errors);
        QxTesting::ChildRequire(library.Calls() == std::vector<std::string>{JoulemarkCreated("a.csv", "jm_board.dat"),
                                                                            "joulemark_run", "joulemark_destroy"},
                                "the measurement on the converted board");
    });
}

TEST_F(Commands, EnergyLibraryIsLookedForBesideTheProgram)
{
    const std::string program = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    // The order is part of what is checked, and the paths are compared as text: the ".." stays
    // unresolved.
    EXPECT_EQ(qscope::JoulemarkLibrary::LoadAttempts(),
              (std::vector<std::string>{program + "/../joulemarkstandalone.dll",
                                        program + "/joulemark/joulemarkstandalone.dll", "joulemarkstandalone.dll"}));
}

}  // namespace
