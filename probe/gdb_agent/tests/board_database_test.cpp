// The board database read through pyl_scanfast loaded by name: connection
// kinds and ports, devices and parents, the device-type table, Fernlo boards,
// board names, and the variants of the library that lack an export.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "PylScanfastTesting.h"
#include "agent_lines.h"
#include "board_database.h"
#include "platform/dynamic_library.h"
#include "proc_ids.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"
#include "stand_in_support/call_log.h"

namespace {

using namespace PYL_GDB_AGENT;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Writes small board files into a temporary folder, loads them into a BoardDatabase and compares
// its fields, its lookups and the message lines it prints. The call log of pyl_scanfast belongs to
// the process, not to one board, so it is cleared before a test judges it, and the variants
// lacking an export run in a process of their own. kDevices is a device part that several boards
// share, a chain of Router, Dap and Cortex_M. Its text starts with a line break, which ends a
// context line placed before it, and ends with one, so further sections can be appended.
constexpr const char kDevices[] = R"(
[device Vell1/Router]
type = tapsel_c
[device Vell1/Dap]
type = CS_DAP
parent = Vell1/Router
[device Vell1/Cortex_M]
type = cortex_mxx
parent = Vell1/Dap
)";

// The stand-in's call log, its controls bound from the library the board
// database loads by name.
std::vector<std::string> ScanfastCalls()
{
    void* library = Platform::OpenLibrary("pyl_scanfast");
    // decltype only takes the function's type from the header and does not refer to the function
    // itself, so the test needs no link against the library for this.
    const auto copy = reinterpret_cast<decltype(&PylScanfastTest_CallLog)>(
        Platform::FindSymbol(library, "PylScanfastTest_CallLog"));
    return StandInSupport::LogLines(copy);
}

// Loads made by earlier tests in the same process leave their calls in the log, so a test that
// expects an empty log has to call this first.
void ClearScanfastCalls()
{
    void* library = Platform::OpenLibrary("pyl_scanfast");
    reinterpret_cast<decltype(&PylScanfastTest_ClearCallLog)>(
        Platform::FindSymbol(library, "PylScanfastTest_ClearCallLog"))();
}

// Returns the full path as the text that Load takes. A loop that passes the same name again reuses
// one file, so each board has to be loaded before the next is written.
std::string WriteBoard(const QxTesting::TemporaryFolder& folder, const std::string& name, const std::string& text)
{
    const std::string path = (folder.Path() / name).string();
    QxTesting::WriteFile(path, text);
    return path;
}

struct ConnectionCase {
    const char* context;
    // What Load must return. The kind and port are compared even when this is false, so a failed
    // load has to leave NONE and 0.
    bool loads;
    ConnectionKind kind;
    uint32_t port;
};

TEST(BoardDatabase, ConnectionKindsAndPortsComeFromTheContext)
{
    // The rows mix upper and lower case in keys and values, put folders before the file name, and
    // give ports in hexadecimal (0x1F is 31) and decimal (12). The order of the token checks
    // matters for the serdes pair as well: pyl_serdes_iov3 contains pyl_serdes_io, so the longer
    // token has to be tried first or the V3 row would come out as POD_SERDES.
    const ConnectionCase cases[] = {
        {"scanlib.ecom_drvr = C:\\pkg\\PYLHV2U_ecom.dll\nscanlib.ecom_port = 0x1F", true,
         ConnectionKind::ECOM_PYLHV2U, 0x1F},
        {"SCANLIB.ECOM_DRVR = pylhv2e.dll", true, ConnectionKind::ECOM_PYLHV2E, 0},
        // The first token in order decides: pylhv2u before nxx.
        {"scanlib.ecom_drvr = nxx_pylhv2u.dll\nscanlib.ecom_port = 7", true, ConnectionKind::ECOM_PYLHV2U, 7},
        {"scanlib.ecom_drvr = nxx.dll", true, ConnectionKind::ECOM_PYLNXX, 0},
        {"scanlib.ecom_drvr = other.dll", true, ConnectionKind::ECOM_OTHER, 0},
        {"brdk.pod_drvr = pyl_serdes_iov3.dll\nbrdk.pod_port = 12", true, ConnectionKind::POD_SERDES_V3, 12},
        {"brdk.pod_drvr = pyl_serdes_io.dll", true, ConnectionKind::POD_SERDES, 0},
        {"brdk.pod_drvr = C:\\bin\\libpyll_io.dll", true, ConnectionKind::POD_PYLL, 0},
        {"brdk.pod_drvr = anything.dll", true, ConnectionKind::POD_OTHER, 0},
        // The ECOM key wins over the POD key; the POD port is not read then.
        {"brdk.pod_drvr = libpyll_io.dll\nbrdk.pod_port = 3\nscanlib.ecom_drvr = pylhv2e.dll", true,
         ConnectionKind::ECOM_PYLHV2E, 0},
        // A port that is no number leaves 0.
        {"brdk.pod_drvr = libpyll_io.dll\nbrdk.pod_port = fast", true, ConnectionKind::POD_PYLL, 0},
        {"other.key = 1", false, ConnectionKind::NONE, 0},
    };
    // One capture spans all the rows, so the check after the loop also says that a port that is no
    // number, and a context without a connection key, are passed over without a message.
    AgentTesting::CapturedLines lines;
    QxTesting::TemporaryFolder folder;
    for (const ConnectionCase& each : cases) {
        SCOPED_TRACE(each.context);
        // A new database for each row keeps the kind and port of one row from passing for the
        // result of the next.
        BoardDatabase board;
        const std::string path = WriteBoard(folder, "board.dat", std::string("[context]\n") + each.context + kDevices);
        EXPECT_EQ(board.Load(path), each.loads);
        EXPECT_EQ(board.connectionKind, each.kind);
        EXPECT_EQ(board.port, each.port);
    }
    EXPECT_THAT(lines.Lines(), IsEmpty());
}

TEST(BoardDatabase, DevicesKeepTheirIdsAndParents)
{
    QxTesting::TemporaryFolder folder;
    BoardDatabase board;
    // The appended sections follow the three of kDevices. The second Dap replaces the first, so
    // eight sections leave seven devices.
    ASSERT_TRUE(board.Load(WriteBoard(folder, "Vell1.Board.dat",
                                      std::string("[context]\nbrdk.pod_drvr = libpyll_io.dll\n") + kDevices +
                                          "[device Vell1/Cortex_A15]\ntype = CORTEX_AXX\n"
                                          "[device Vell1/a8_core]\ntype = cortex_axx\n"
                                          "[device Vell1/Unnamed]\ntype = Cortex_Axx\n"
                                          "[device Vell1/Etm]\ntype = trace_thing\n"
                                          // The later device of the same name wins.
                                          "[device Vell1/Dap]\ntype = cs_dap_pc\nparent = Vell1/Cortex_M\n")));
    EXPECT_EQ(board.GetProcId("Vell1/Router"), PROC_ID_TAPSEL_C);
    EXPECT_EQ(board.GetProcId("Vell1/Dap"), PROC_ID_CS_DAP_PC);
    // Dap and Cortex_M now name each other as parent and the board still loads. Load therefore
    // accepts a parent that is a known device without requiring that the chain ends, which matters
    // to code that walks up the parents.
    EXPECT_STREQ(board.GetParentName("Vell1/Dap"), "Vell1/Cortex_M");
    EXPECT_EQ(board.GetProcId("Vell1/Cortex_M"), PROC_ID_CORTEX_MXX);
    EXPECT_STREQ(board.GetParentName("Vell1/Cortex_M"), "Vell1/Dap");
    // A device without a parent and a name that is not on the board both give nullptr, so a caller
    // cannot tell the two apart by this lookup.
    EXPECT_EQ(board.GetParentName("Vell1/Router"), nullptr);
    EXPECT_EQ(board.GetParentName("Vell1/None"), nullptr);
    // These three devices have the same type, cortex_axx in differing case, so the device name
    // decides the id: A15 in the first, a8 in the second, and 0 for a name that has neither.
    EXPECT_EQ(board.GetProcId("Vell1/Cortex_A15"), PROC_ID_CORTEX_A15);
    EXPECT_EQ(board.GetProcId("Vell1/a8_core"), PROC_ID_CORTEX_A8);
    EXPECT_EQ(board.GetProcId("Vell1/Unnamed"), 0u);
    // An unknown type gives id 0 but does not drop the device or fail the load; Etm is among the
    // seven counted below.
    EXPECT_EQ(board.GetProcId("Vell1/Etm"), 0u);
    EXPECT_EQ(board.devices.size(), 7u);
    // The devices are ordered by name, not by their place in the file: Cortex_A15 sorts before
    // Cortex_M and Dap, though its section comes after theirs.
    EXPECT_EQ(board.devices.begin()->first, "Vell1/Cortex_A15");
    // The name is put in lower case and loses just the last extension, so Vell1.Board.dat keeps
    // its inner dot.
    EXPECT_EQ(board.boardName, "vell1.board");
}

TEST(BoardDatabase, BoardsThatDoNotLoad)
{
    // Each text has a valid connection key, so the load fails for the stated reason and not for
    // want of a connection. In the last one a well-formed device follows the bad line, which shows
    // that one bad line refuses the whole file.
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"[context]\nbrdk.pod_drvr = libpyll_io.dll\n", "no devices"},
        {"[context]\nbrdk.pod_drvr = libpyll_io.dll\n[device A]\ntype = cs_dap\nparent = Missing\n", "unknown parent"},
        {"[context]\nbrdk.pod_drvr = libpyll_io.dll\nno equals sign\n[device A]\ntype = cs_dap\n", "bad line"},
    };
    QxTesting::TemporaryFolder folder;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.why);
        BoardDatabase board;
        EXPECT_FALSE(board.Load(WriteBoard(folder, "bad.dat", each.text)));
        EXPECT_EQ(board.boardPath, "");
    }
    BoardDatabase missing;
    EXPECT_FALSE(missing.Load((folder.Path() / "absent.dat").string()));
}

TEST(BoardDatabase, FernloBoardIsToldWithoutTheLibrary)
{
    QxTesting::TemporaryFolder folder;
    // This call opens the library itself, so the test cannot show that the library is absent; it
    // shows that Load makes no logged call into it.
    ClearScanfastCalls();
    BoardDatabase board;
    // The marker is found in any case and even behind a comment sign. The context below it is then
    // ignored: port 3 is not taken, and the single device, Fernlo, comes from no section of the
    // file.
    ASSERT_TRUE(board.Load(WriteBoard(folder, "probe.dat", "# FeRnLo probe\n[context]\nbrdk.pod_port = 3\n")));
    EXPECT_TRUE(board.isFernloBoard);
    EXPECT_EQ(board.connectionKind, ConnectionKind::FERNLO);
    EXPECT_EQ(board.port, 0u);
    ASSERT_EQ(board.devices.size(), 1u);
    EXPECT_EQ(board.GetProcId("Fernlo"), PROC_ID_FERNLO);
    EXPECT_THAT(ScanfastCalls(), IsEmpty());
}

TEST(BoardDatabase, BoardNamesDropFoldersAndExtension)
{
    // The extension is cut at the last dot of the whole path before the folders are dropped. For
    // C:\dir.d\board that dot lies in the folder, so C:\dir is left and the name becomes dir.
    const std::map<std::string, std::string> names = {
        {"C:\\boards\\My.Board.dat", "my.board"},
        {"C:\\dir.d\\board", "dir"},
        {"Vell2.DAT", "vell2"},
    };
    QxTesting::TemporaryFolder folder;
    // The path's text is what matters; the Fernlo shortcut reads nothing
    // else, so a file of that literal name stands for it.
    for (const auto& [path, name] : names) {
        SCOPED_TRACE(path);
        // On a POSIX system the colon and backslashes are ordinary characters, so the whole key
        // becomes one file name inside the temporary folder.
        const std::string file = (folder.Path() / path).string();
        QxTesting::WriteFile(file, "fernlo\n");
        BoardDatabase board;
        ASSERT_TRUE(board.Load(file));
        EXPECT_EQ(board.boardName, name);
        EXPECT_EQ(board.boardPath, file);
    }
}

TEST(ProcIds, DriverIdsAndTypeNames)
{
    // The numbers after the family select the id, and several ids can share a name: A9 and A8 stay
    // distinct ids but are both shown as CORTEX_A8.
    const struct {
        uint32_t driverId;
        uint32_t procId;
        const char* name;
    } cases[] = {
        {Ktf::DriverId(kFamilyArm, 14, 5, 3), PROC_ID_CORTEX_MXX, "CORTEX_MXX"},
        {Ktf::DriverId(kFamilyArm, 9, 0, 1), PROC_ID_CORTEX_A9, "CORTEX_A8"},
        {Ktf::DriverId(kFamilyArm, 12, 0, 0), PROC_ID_CORTEX_A8, "CORTEX_A8"},
        {Ktf::DriverId(kFamilyArm, 15, 2, 0), PROC_ID_CORTEX_A15, "CORTEX_A15"},
        {Ktf::DriverId(kFamilyArm, 48, 0, 0), PROC_ID_CS_ADTF, "CS_ADTF"},
        {Ktf::DriverId(kFamilyDebugPort, 0, 0, 0), PROC_ID_CS_DAP_PC, "CS_DAP_PC"},
        {Ktf::DriverId(kFamilyRouter, 2, 1, 0), PROC_ID_TAPSEL_C_EASY, "TAPSEL_C_EASY"},
        {Ktf::DriverId(kFamilyRouter, 3, 0, 7), PROC_ID_TAPSEL_D, "TAPSEL_D"},
        {Ktf::DriverId(kFamilyDsp, 18, 0, 0), PROC_ID_QDSP_Q3PLUS, "QDSP_Q3PLUS"},
        {Ktf::DriverId(kFamilyAccelerator, 9, 0, 0), PROC_ID_YMU, "YMU"},
        {Ktf::DriverId(kFamilyCsChild, 0, 0, 0), PROC_ID_CS_CHILD, "CS_CHILD"},
        {Ktf::DriverId(kFamilyRsc32, 0, 0, 0), PROC_ID_RSC32, "RSC32"},
    };
    AgentTesting::CapturedLines lines;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(ProcIdOfDriverId(each.driverId), each.procId);
        EXPECT_EQ(ProcessorTypeName(each.procId), each.name);
    }
    // This has to come before the unknown ids below, since each of those adds a line to the same
    // capture.
    EXPECT_THAT(lines.Lines(), IsEmpty());
    EXPECT_EQ(ProcIdOfDriverId(Ktf::DriverId(kFamilyRouter, 2, 5, 0)), 0u);
    EXPECT_EQ(ProcessorTypeName(PROC_ID_FERNLO), "UNKNOWN");
    // The line shows the id in hexadecimal and split into its four numbers. For the first, 3
    // shifted left by 22, 2 by 10 and 5 by 3 add up to 0xc00828. A router of 2,1 is known and 2,5
    // is not, so the third number counts too.
    EXPECT_THAT(lines.Lines(), ElementsAre("Unknown device id: 0xc00828 (3,2,5,0)", "Unknown device id: 0x2000000 (8,0,0,0)"));
    EXPECT_TRUE(IsSupportedProcessor(PROC_ID_QDSP_Q5XX));
    EXPECT_FALSE(IsSupportedProcessor(PROC_ID_CS_DAP));
    EXPECT_FALSE(IsSupportedProcessor(0));
}

// A variant of the library without one export, loaded in a fresh process
// before the board database asks for the library by name.
void LoadWithVariant(const std::string& exportName, const std::function<void(const std::string& board)>& check)
{
    QxTesting::InFreshProcess([&] {
        const std::string variant =
            std::string(QX_TESTBIN_DIR) + "/pyl_scanfast_without_" + exportName + "/pyl_scanfast.so";
        // The variant must be in the process before check runs, because check makes the database
        // ask for the name. The checks use ChildRequire, as a gtest failure recorded in another
        // process would not reach this one's result.
        QxTesting::ChildRequire(Platform::OpenLibrary(variant) != nullptr, "variant loads");
        QxTesting::TemporaryFolder folder;
        check(WriteBoard(folder, "board.dat", std::string("[context]\nbrdk.pod_drvr = libpyll_io.dll\n") + kDevices));
    });
}

TEST(BoardDatabase, VariantsWithoutAnExport)
{
    // Without the export that creates a board nothing can be read, so Load fails after this single
    // line.
    LoadWithVariant("JBD_CreateBoard", [](const std::string& path) {
        AgentTesting::CapturedLines lines;
        BoardDatabase board;
        QxTesting::ChildRequire(!board.Load(path), "load fails");
        QxTesting::ChildRequire(lines.Lines() == std::vector<std::string>{"Function JDB_CreateBoard not found in pyl_scanfast.dll"},
                                "the JDB_CreateBoard line");
    });
    LoadWithVariant("JBD_DeleteBoard", [](const std::string& path) {
        AgentTesting::CapturedLines lines;
        BoardDatabase board;
        QxTesting::ChildRequire(board.Load(path), "load works");
        // The lines are read while the board still exists, so the message has to appear by the end
        // of Load and not first when the board is destroyed.
        QxTesting::ChildRequire(lines.Lines() == std::vector<std::string>{"Function JBD_DeleteBoard not found in pyl_scanfast.dll"},
                                "the JBD_DeleteBoard line");
    });
    LoadWithVariant("JBD_GetDeviceLocalParent", [](const std::string& path) {
        AgentTesting::CapturedLines lines;
        BoardDatabase board;
        QxTesting::ChildRequire(board.Load(path), "load works");
        QxTesting::ChildRequire(board.GetParentName("Vell1/Dap") == nullptr, "no parents");
        // The count follows the three devices in kDevices, Router included although it has no
        // parent there. It is taken after GetParentName, so that lookup must add no line of its
        // own.
        QxTesting::ChildRequire(lines.Lines().size() == 3 &&
                                    lines.Lines()[0] == "Function JBD_GetDeviceLocalParent not found in pyl_scanfast.dll",
                                "a line per device");
    });
    LoadWithVariant("JBD_GetContextString", [](const std::string& path) {
        AgentTesting::CapturedLines lines;
        BoardDatabase board;
        QxTesting::ChildRequire(!board.Load(path), "load fails");
        QxTesting::ChildRequire(board.connectionKind == ConnectionKind::NONE, "no connection");
        // A connection can come from the ECOM or the POD key, yet exactly one line is expected for
        // the missing export.
        QxTesting::ChildRequire(lines.Lines() == std::vector<std::string>{"Function JBD_GetContextString not found in pyl_scanfast.dll"},
                                "the JBD_GetContextString line");
    });
}

}  // namespace
