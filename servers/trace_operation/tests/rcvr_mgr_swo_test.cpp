// The serial-wire manager through its trace operation: the probe it finds in
// the board file ProbeCaps4 names, the firmware version the swo_dataclient
// stand-in tells, the COM ports it offers, and the options file (the
// receiver's own) it writes at every read-back of the host's values.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "capture_server_fixture.h"
#include "device_numbers.h"
#include "platform/dynamic_library.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/serial_ports.h"
#include "serline_channel_options.h"
#include "swo_dataclient_testing.h"

namespace {

using namespace CaptureServerTesting;
using Qx::Kel::Trace::SerlineRcvr::ChannelOptions;
using Qx::Kel::Trace::SerlineRcvr::ChannelOptionsHandler;
using TargetOperations::IProperty;

// The live system's receiver list and the opened session both use this text, so the session picks
// a receiver the list really offers.
constexpr const char* kSwo = "SWO Trace";
constexpr const char* kFirmware = "firmware 2.0.1.3";

// Starts each test from the same ground: no receiver settings on disk, a known firmware version
// for the data client and no board file. A test adds what it needs before it calls Open, because
// the manager does its probe search while the session is made.
class SwoManagerTest : public CaptureServerTest {
protected:
    SwoManagerTest()
    {
        RemoveReceiverSettings();
        AddLiveSystem({"None", kSwo});
        environment_.Set("SWO_DATACLIENT_FIRMWARE", kFirmware);
        environment_.Unset("PROBECAPS4_BOARD_FILE");
    }

    std::unique_ptr<CoreSession> Open()
    {
        return std::make_unique<CoreSession>(pipeFactory_, kCore, EvxTrace::CPU_FAMILY_ARM, 0, kSwo);
    }

    void UseBoardFile(const char* fixture)
    {
        // The variable goes into the fixture's own environment object, so the choice lasts beyond
        // this call, and in a loop beyond the current row, until it is set or unset again.
        environment_.Set("PROBECAPS4_BOARD_FILE", std::string(CAPTURE_SERVER_TEST_DATA) + "/" + fixture);
    }

    static std::string SettingsOf()
    {
        // The core's slash would name a folder, so it becomes a dash: vell2/Armv8a_0 gives
        // TraceCntrl-vell2-Armv8a_0-SWO.xml.
        std::string core = kCore;
        std::replace(core.begin(), core.end(), '/', '-');
        return SettingsFile("TraceCntrl-" + core + "-SWO.xml");
    }

    // The options of the written file, as the receiver reads them.
    static std::vector<ChannelOptions> Written()
    {
        ChannelOptionsHandler handler;
        return handler.GetOptions(SettingsOf(), 2);
    }
    // The firmware version is the first option of the file. With at() an empty or missing list
    // ends in an exception instead of a read past the end.
    static std::string WrittenFirmware() { return Written().at(0).value; }

    // No serial port of the machine's own: only those a test lists.
    QxTesting::ScopedSerialPortList noPorts_{{}};
};

TEST_F(SwoManagerTest, TheProbeAndItsFirmwareFromTheBoardFile)
{
    // One port of each probe family: the probe kind selects which are offered.
    const QxTesting::ScopedSerialPortList ports({
        {1, "PYLNxx User CDC Serial Port (COM4)", "sim:"},
        {2, "PYLL Class Auxiliary Data Port (COM7)", "sim:"},
    });
    const SwoDataClientTesting::Controls dataClient;
    // Six letters and 93 more make 99 characters, the length of driver name that the request is
    // expected to carry. The number beside it is expected as 0.
    const std::string longDriver = "pylnxx" + std::string(93, 'a');
    // An expected probe of "None 2" goes with both COM ports and an unknown firmware version; a
    // recognised probe narrows the list to the port of its own family.
    const struct {
        const char* name;
        const char* boardFile;
        bool withoutProbeCaps4;
        const char* probe;
        Texts comPorts;
        // The data client's request, none when the version is "unknown".
        std::string request;
    } cases[] = {
        {"an indented ECOM driver of the PYLNxx family", "swo_board_pylnxx.dat", false, "PYLNxx 0", {"4"},
         "pylnxx_ecom 16"},
        {"the PYLL probe's pod driver", "swo_board_pyll.dat", false, "PYLL 1", {"7"}, "pyll_pod 3"},
        {"the driver on the first line", "swo_board_first_line.dat", false, "None 2", {"4", "7"}, ""},
        {"the driver not indented", "swo_board_unindented.dat", false, "None 2", {"4", "7"}, ""},
        {"the last of two lines", "swo_board_two_lines.dat", false, "PYLNxx 0", {"4"}, "pylnxx_ecom 10"},
        {"values beyond their bounds", "swo_board_long_values.dat", false, "PYLNxx 0", {"4"}, longDriver + " 0"},
        {"no board file", nullptr, false, "None 2", {"4", "7"}, ""},
        {"no ProbeCaps4", "swo_board_pylnxx.dat", true, "None 2", {"4", "7"}, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Without this the file of the row before would still be there, and WrittenFirmware could
        // read a version that this row did not produce.
        RemoveReceiverSettings();
        // Lives for one row, so that the unloadable ProbeCaps4 set below does not reach the rows
        // after it.
        QxTesting::ScopedEnvironment environment;
        if (row.boardFile != nullptr) {
            UseBoardFile(row.boardFile);
        } else {
            // The row before has set a board file in the fixture's environment, which outlasts the
            // row, so having none means unsetting it.
            environment_.Unset("PROBECAPS4_BOARD_FILE");
        }
        if (row.withoutProbeCaps4) {
            environment.Set(Platform::kUnloadableLibrariesVariable, "ProbeCaps4");
        }
        // The capture has to exist before Open, since the probe and firmware records are logged
        // while the session is being made.
        ConfigManagerTesting::TraceLogCapture log;
        const auto session = Open();
        ASSERT_TRUE(session->operation);
        EXPECT_TRUE(Holds(log.Messages(), std::string("M Trace Operation SWO: Debug Probe ") + row.probe))
            << ::testing::PrintToString(log.Messages());
        // The first port offered is also the one chosen: with {"4", "7"} the value is "4".
        EXPECT_EQ(StringChoiceOf(session->Option({"UART Options", "COM Port"}), "COM Port"),
                  (StringChoice{row.comPorts, row.comPorts.front()}));
        if (row.request.empty()) {
            EXPECT_EQ(WrittenFirmware(), "unknown");
        } else {
            EXPECT_EQ(WrittenFirmware(), kFirmware);
            EXPECT_EQ(dataClient.LastRequest(), row.request);
            EXPECT_TRUE(Holds(log.Messages(), std::string("E Trace Operation SWO: Firmware version = ") + kFirmware));
        }
    }
}

// A data client library that loads but lacks its create function must cost no more than the
// version: the operation is still made, and the file says "unknown".
TEST_F(SwoManagerTest, ADataClientWithoutItsFactoryLeavesTheFirmwareUnknown)
{
    // The dynamic loader takes LD_LIBRARY_PATH at process start and searches its folders in order.
    // The folder of the library without the factory therefore comes first, and the check needs a
    // fresh process.
    QxTesting::ScopedEnvironment environment;
    environment.Set("LD_LIBRARY_PATH", std::string(QX_SWO_DATACLIENT_WITHOUT_CREATE_DIR) + ":" +
                                           QX_PIPE_FACTORY_DOUBLE_DIR + ":" + QX_BIN_DIR);
    QxTesting::InFreshProcess([this] {
        UseBoardFile("swo_board_pylnxx.dat");
        const auto session = Open();
        QxTesting::ChildRequire(session->operation != nullptr, "an operation");
        QxTesting::ChildRequire(WrittenFirmware() == "unknown", "the firmware unknown");
    });
}

TEST_F(SwoManagerTest, AFileWithoutTheEightOptionsGivesTheDefaultsAndStaysUntilWritten)
{
    const std::string source = std::string(CAPTURE_SERVER_TEST_DATA) + "/swo_options_seven.xml";
    // copy_file throws when the target exists, so this relies on the constructor having removed
    // the receiver settings.
    std::filesystem::copy_file(source, SettingsOf());
    // The receiver saved for the core: the operation is made with its
    // manager, and nothing is read back yet.
    QxTesting::WriteFile(SettingsFile("TraceCntrl.ini"), "[RECEIVERS]\nvell2/Armv8a_0=SWO Trace\n");
    const auto server = MakeServer();
    const auto operation = MakeOperation(*server);
    ASSERT_TRUE(operation);
    // A file of seven options is not taken in part: the tree shows the defaults, 4 for the
    // resolution and Auto for the prescaler.
    EXPECT_EQ(StringChoiceOf(TreeOf(*operation).get(), "Resolution"), (StringChoice{{"1", "4", "16", "64"}, "4"}));
    EXPECT_EQ(StringChoiceOf(TreeOf(*operation).get(), "Prescalar").value, "Auto");
    // Compared before the first Edit, because an edit reads the values back and so writes the
    // file.
    EXPECT_EQ(QxTesting::ReadFile(SettingsOf()), QxTesting::ReadFile(source)) << "untouched";
    Edit(*operation, [](IProperty* tree) { SetString(tree, "Resolution", "1"); });
    EXPECT_EQ(Written().size(), 8u) << "the next write holds all eight";
    EXPECT_TRUE(Holds(OptionFileEntries(SettingsOf()), "TSPRESCALAR=1"));
}

TEST_F(SwoManagerTest, EveryReadBackWritesTheFileTheReceiverReads)
{
    const QxTesting::ScopedSerialPortList ports({
        {1, "PYLNxx User CDC Serial Port (COM12)", "sim:"},
        {2, "PYLNxx Serial Port (COM3)", "sim:"},
    });
    const auto session = Open();
    // The ports are ordered as numbers, not as listed and not as text: COM12 is listed first and
    // "12" sorts before "3" as text, yet 3 leads and is the default.
    EXPECT_EQ(StringChoiceOf(session->Option({"UART Options", "COM Port"}), "COM Port"),
              (StringChoice{{"3", "12"}, "3"}));
    EXPECT_EQ(session->NamesAt({"SWO Selection"}), (Texts{"Encoding Type", "Prescalar"}))
        << "the firmware version is never shown, the prescaler's value not while it is automatic";
    EXPECT_EQ(session->NamesAt({"UART Options"}), (Texts{"Clock frequency", "COM Port"}));

    // This needs an edit of its own: the row for the prescaler's value appears once Manual has
    // been read back, and the next edit sets that row.
    Edit(*session->operation, [](IProperty* tree) { SetString(tree, "Prescalar", "Manual"); });
    EXPECT_EQ(session->NamesAt({"SWO Selection"}), (Texts{"Encoding Type", "Prescalar", ""}));
    // The row has an empty name and starts with a prompt as its value, so it is looked up by ""
    // here and below.
    EXPECT_EQ(StringChoiceOf(session->Option({"SWO Selection", ""}), "").value, "Prescalar value");
    Edit(*session->operation, [](IProperty* tree) {
        SetString(tree, "", "12");
        SetString(tree, "COM Port", "12");
        SetString(tree, "Resolution", "64");
    });

    // The file, as the receiver reads it, holds what the tree shows.
    const struct {
        // Pairs the key in the file with the path in the tree; the last part of the path is also
        // the property's name.
        const char* key;
        Texts path;
    } shown[] = {
        {"ENCTYPE", {"SWO Selection", "Encoding Type"}}, {"PRESCALAR", {"SWO Selection", "Prescalar"}},
        {"PRESCALARVAL", {"SWO Selection", ""}},          {"CLKFREQ", {"UART Options", "Clock frequency"}},
        {"COMPORT", {"UART Options", "COM Port"}},        {"TSPRESCALAR", {"Timestamping", "Resolution"}},
    };
    const std::vector<ChannelOptions> written = Written();
    ASSERT_EQ(written.size(), 8u);
    for (const auto& row : shown) {
        // Found by key, so the check does not depend on the order in which the options are
        // written.
        const auto option = std::find_if(written.begin(), written.end(),
                                         [&](const ChannelOptions& entry) { return entry.key == row.key; });
        ASSERT_NE(option, written.end()) << row.key;
        EXPECT_EQ(option->value, StringChoiceOf(session->Option(row.path), row.path.back().c_str()).value) << row.key;
    }
    EXPECT_TRUE(Holds(OptionFileEntries(SettingsOf()), "PRESCALARVAL=12"));
    EXPECT_TRUE(WellFormed(SettingsOf()));

    ASSERT_TRUE(session->operation->Enable(true)) << session->operation->GetLastError();
    // The channel is given the path of the file, not the values, so the file must be complete
    // before Enable gets here.
    EXPECT_EQ(CallsFrom("ConfigureChannel"), Texts{"ConfigureChannel vell2/Armv8a_0 " + SettingsOf()});
}

}  // namespace
