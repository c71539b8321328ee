// The high-end receiver's global settings file and the probe check over the
// ProbeCaps4 stand-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config_manager_testing/test_profile.h"
#include "platform/dynamic_library.h"
#include "probe_caps4_testing.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "vanta_global_options.h"

namespace {

using ConfigManagerTesting::TraceLogCapture;
using Qx::Kel::Trace::VantaRcvr::CheckProbeConnection;
using Qx::Kel::Trace::VantaRcvr::GlobalOptions;
using Texts = std::vector<std::string>;

const std::string kHeader[] = {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                               "<!-- This file defines the PYL Vanta Trace receiver global settings. -->"};

bool Holds(const Texts& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class VantaGlobalOptions : public ::testing::Test {
protected:
    VantaGlobalOptions() { ConfigManagerTesting::TestProfile(); }

    // A fixture of tests/data as the file of this test.
    std::string Copy(const char* fixture) const
    {
        std::filesystem::copy_file(std::string(CAPTURE_SERVER_TEST_DATA) + "/" + fixture, path_);
        return path_;
    }

    const QxTesting::TemporaryFolder folder_;
    const std::string path_ = (folder_.Path() / "TraceCntrl-vell2-VantaRcvr-VANTA.xml").string();
};

TEST_F(VantaGlobalOptions, ADamagedFileIsRewrittenWithTheDefaultsAndTheEmuFlagsRead)
{
    const struct {
        const char* fixture;
        std::string warning;
        bool noEmu0;
        bool noEmu1;
    } cases[] = {
        {"vanta_global_without_use_custom.xml",
         "W VantaRcvr : failed to load global settings, overwriting file with defaults : failed to retrieve "
         "configuration variable named \"USE_CUSTOM\"",
         true, true},
        {"vanta_global_is_usb_yes.xml",
         "W VantaRcvr : failed to load global settings, overwriting file with defaults : unable to convert \"yes\" "
         "to boolean",
         false, true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.fixture);
        std::filesystem::remove(path_);
        Copy(row.fixture);
        TraceLogCapture log;
        GlobalOptions options;
        options.Load(path_);
        EXPECT_TRUE(Holds(log.Messages(), row.warning)) << ::testing::PrintToString(log.Messages());
        GlobalOptions expected;
        expected.noEmu0 = row.noEmu0;
        expected.noEmu1 = row.noEmu1;
        EXPECT_FALSE(options.IsDifferent(expected));
        EXPECT_EQ(options.addrCurrentEth, "0.0.0.0");
        EXPECT_EQ(options.addrCurrentUsb, "0");
        EXPECT_TRUE(options.addrHistoryEth.empty() && options.addrHistoryUsb.empty());
        EXPECT_EQ(std::make_pair(options.noEmu0, options.noEmu1), std::make_pair(row.noEmu0, row.noEmu1));

        const Texts lines = QxTesting::ReadLines(path_);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], kHeader[0]);
        EXPECT_EQ(lines[1], kHeader[1]);
        TraceLogCapture again;
        GlobalOptions reread;
        reread.Load(path_);
        EXPECT_EQ(again.Messages(), Texts{"M VantaRcvr : loading global settings to " + path_}) << "now it loads";
        EXPECT_EQ(std::make_pair(reread.noEmu0, reread.noEmu1), std::make_pair(row.noEmu0, row.noEmu1));
        EXPECT_TRUE(reread.isUsb);
    }
}

TEST_F(VantaGlobalOptions, TheAddressOfTheOtherConnectionDoesNotCount)
{
    GlobalOptions first;
    GlobalOptions second;
    second.addrCurrentEth = "10.0.0.1";
    second.addrHistoryEth = {"10.0.0.1"};
    second.noEmu0 = true;
    for (const bool usb : {false, true}) {
        first.isUsb = usb;
        second.isUsb = usb;
        EXPECT_EQ(first.IsDifferent(second), !usb) << "USB " << usb;
    }
    GlobalOptions copy = second;
    EXPECT_EQ(copy.addrHistoryEth, second.addrHistoryEth);
    EXPECT_TRUE(copy.noEmu0);
    copy.SetDefaults();
    EXPECT_TRUE(copy.noEmu0) << "the EMU flags outlast the defaults";
    EXPECT_EQ(copy.addrCurrentEth, "0.0.0.0");
}

TEST_F(VantaGlobalOptions, StoredValuesComeBackAndTheFileKeepsWhatElseItHolds)
{
    Copy("vanta_global_in_a_section.xml");
    GlobalOptions options;
    options.Load(path_);
    EXPECT_EQ(options.addrHistoryUsb, (Texts{"5", "3"})) << "read from any section";
    EXPECT_TRUE(options.noEmu1);

    options.isUsb = false;
    options.addrCurrentEth = "10.0.0.1";
    options.addrHistoryEth = {"10.0.0.1", "10.0.0.7"};
    options.addrHistoryUsb = {"5", "3", "12"};
    options.useCustom = true;
    options.customPath = "/opt/vanta/custom";
    options.drmProg = "progB";
    options.Store(path_);

    GlobalOptions reread;
    reread.Load(path_);
    EXPECT_FALSE(reread.IsDifferent(options));
    EXPECT_EQ(reread.addrHistoryEth, options.addrHistoryEth);
    EXPECT_EQ(reread.addrHistoryUsb, options.addrHistoryUsb);
    EXPECT_EQ(reread.addrCurrentUsb, "5");
    const Texts lines = QxTesting::ReadLines(path_);
    EXPECT_EQ(lines, (Texts{kHeader[0], kHeader[1], "<RECEIVER-SETUP>", "\t<SERIAL>PV-0042</SERIAL>",
                            "\t<NO_EMU0>false</NO_EMU0>", "\t<NO_EMU1>true</NO_EMU1>", "\t<DRM_PROG>progB</DRM_PROG>",
                            "\t<IS_USB>false</IS_USB>", "\t<ADDR_CURRENT_USB>5</ADDR_CURRENT_USB>",
                            "\t<ADDR_CURRENT_ETH>10.0.0.1</ADDR_CURRENT_ETH>",
                            "\t<ADDR_HISTORY_USB>5,3,12</ADDR_HISTORY_USB>",
                            "\t<ADDR_HISTORY_ETH>10.0.0.1,10.0.0.7</ADDR_HISTORY_ETH>",
                            "\t<USE_CUSTOM>true</USE_CUSTOM>", "\t<CUSTOM_PATH>/opt/vanta/custom</CUSTOM_PATH>",
                            "</RECEIVER-SETUP>"}));

    TraceLogCapture log;
    options.Store((folder_.Path() / "no-such-folder" / "global.xml").string());
    EXPECT_EQ(log.Messages().size(), 2u);
    EXPECT_EQ(log.Messages().back().rfind("W VantaRcvr : error storing global settings : failed to ", 0), 0u)
        << log.Messages().back();
}

// The probe check: loaded, made, initialised, asked, given back; the
// ProbeCaps4 stand-in's variant without CreateSetupAdapter comes first on the
// library path of a fresh run of the program.
TEST(VantaProbeCheck, TellsABoardWithoutTheReceiverBuiltIn)
{
    ConfigManagerTesting::TestProfile();
    {
        QxTesting::ScopedEnvironment environment;
        environment.Set("LD_LIBRARY_PATH", std::string(QX_PROBECAPS4_WITHOUT_FACTORY_DIR) + ":" + QX_BIN_DIR);
        QxTesting::InFreshProcess([] {
            ConfigManagerTesting::TestProfile();
            TraceLogCapture log;
            QxTesting::ChildRequire(!CheckProbeConnection(), "no connection settings");
            QxTesting::ChildRequire(log.Messages() == Texts{"E VantaRcvr: Unable to find CreateSetupAdapter in "
                                                            "ProbeCaps4"},
                                    "the missing export is logged");
        });
    }
    const struct {
        const char* name;
        std::function<void(const ProbeCaps4Testing::Controls&, QxTesting::ScopedEnvironment&)> arrange;
        bool separate;
        std::string logged;
    } cases[] = {
        {"no ProbeCaps4",
         [](auto&, QxTesting::ScopedEnvironment& environment) {
             environment.Set(Platform::kUnloadableLibrariesVariable, "ProbeCaps4");
         },
         false, "E VantaRcvr: Unable to find and load ProbeCaps4"},
        {"no adapter", [](const auto& controls, auto&) { controls.SetFault(ProbeCaps4Testing::kCreateAnswersNull); },
         false, "E VantaRcvr: CreateSetupAdapter returned null in ProbeCaps4"},
        {"not initialised", [](const auto& controls, auto&) { controls.SetFault(ProbeCaps4Testing::kInitializeFails); },
         false, "E VantaRcvr: Unable to initialize ProbeCaps4 : probe not initialised"},
        {"the board name throws",
         [](const auto& controls, auto&) { controls.SetFault(ProbeCaps4Testing::kBoardNameThrows); }, false,
         "E VantaRcvr: exception using ProbeCaps4"},
        {"the receiver built in",
         [](auto&, QxTesting::ScopedEnvironment& environment) {
             environment.Set("PROBECAPS4_BOARD_NAME", "PYLVANTA-2 Trace Probe");
         },
         false, "M VantaRcvr: ProbeCaps4 GetBoardName returned PYLVANTA-2 Trace Probe"},
        {"another board",
         [](auto&, QxTesting::ScopedEnvironment& environment) { environment.Set("PROBECAPS4_BOARD_NAME", "PYLL-2"); },
         true, "M VantaRcvr: ProbeCaps4 GetBoardName returned PYLL-2"},
    };
    const ProbeCaps4Testing::Controls controls;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        QxTesting::ScopedEnvironment environment;
        row.arrange(controls, environment);
        const int made = controls.Made();
        const int destroyed = controls.Destroyed();
        TraceLogCapture log;
        EXPECT_EQ(CheckProbeConnection(), row.separate);
        EXPECT_TRUE(Holds(log.Messages(), row.logged)) << ::testing::PrintToString(log.Messages());
        EXPECT_EQ(controls.Made() - made, controls.Destroyed() - destroyed) << "every adapter made is given back";
        controls.SetFault(ProbeCaps4Testing::kNoFault);
    }
}

}  // namespace
