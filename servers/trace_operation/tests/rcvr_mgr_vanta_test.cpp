// The high-end receiver's manager through the trace operations of several
// cores: the rows each core is offered, the host's values, and the checks of
// every requested channel against the receiver's pins and buffer with the way
// back when one is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "capture_server_fixture.h"
#include "channel_options.h"
#include "device_numbers.h"
#include "rcvr_mgr_vanta.h"

namespace TargetOperations {

// What the tests look at inside a manager.
struct RcvrMgrVANTATestAccess {
    // Hands out a mutable reference, so a test can put the manager into a state that the property
    // tree has no row for, such as another transmitter type.
    static Qx::Kel::Trace::VantaRcvr::ChannelOptions& Options(RcvrMgrVANTA& manager) { return manager.options_; }
    // The manager's own mark, kept apart from its entry in the shared state; the tests check both.
    static bool Configured(const RcvrMgrVANTA& manager) { return manager.configured_; }
};

}  // namespace TargetOperations

namespace {

using namespace CaptureServerTesting;
using Qx::Kel::Trace::VantaRcvr::ChannelOptions;
using TargetOperations::IProperty;
using TargetOperations::RcvrMgrVANTA;
using TargetOperations::RcvrMgrVANTATestAccess;

constexpr const char* kVanta = "Vanta Trace";
constexpr const char* kSecondArm = "vell2/Armv8a_1";
// Opened with the Arm family like the other Arm cores; the subfamily passed to Open is what makes
// it a system trace core.
constexpr const char* kSystemTraceCore = "vell2/SystemStm";
constexpr std::uint32_t kArmFamily = EvxTrace::CPU_FAMILY_ARM;
constexpr std::uint32_t kDspFamily = EvxTrace::CPU_FAMILY_DSP;

// The order counts: the names are compared as a sequence, and the stall test inserts its two extra
// rows by position.
const Texts kDspAdvanced = {"Trace program flow", "Trace timing", "Trace memory reads", "Trace memory writes",
                            "Trace realtime interrupts", "Trace time of emulation halts",
                            "Stall CPU to prevent data loss", "Use small frame size"};
const Texts kArmAdvanced = {"Stall CPU to prevent data loss", "Monitor coprocessor register transfers",
                            "Suppress data trace on FIFO full", "Use cycle accurate tracing", "Use small frame size"};

// Gives the form of the core's name used in settings files: vell2/Q9x_0 becomes vell2-Q9x_0.
std::string FileCore(std::string core)
{
    std::replace(core.begin(), core.end(), '/', '-');
    return core;
}

// Fixture for several cores behind one receiver. The managers share one static state holding the
// configured managers, the requested and applied options and the global settings, so it is reset
// around every test.
class VantaManagerTest : public CaptureServerTest {
protected:
    VantaManagerTest()
    {
        RemoveReceiverSettings();
        // Comes before any session is opened, since a manager made later takes its global settings
        // and its neighbours from this state.
        RcvrMgrVANTA::State() = TargetOperations::VantaReceiverState();
        AddLiveSystem({"None", kVanta});
        // The further cores must be known to the pipe factory before a test opens a session on
        // them.
        for (const char* core : {kSecondArm, kSystemTraceCore, "vell2/Armv7r5f_0", "vell2/Armv7r5f_1"}) {
            pipeFactory_.AddCpu(core, "");
        }
        UseDatabase("pin_maps_dsp_tpiu.txt");
        // A receiver of its own, reached over USB or Ethernet.
        environment_.Set("PROBECAPS4_BOARD_NAME", "PYLL-2");
        // The longer error texts with all hints are the default here; tests of the short ones set
        // the variable themselves.
        environment_.Unset("QX_TRACE_EOU_ENH");
    }
    // The sessions are locals of the test body and are gone by now, so no living manager loses its
    // entry through this reset.
    ~VantaManagerTest() override { RcvrMgrVANTA::State() = TargetOperations::VantaReceiverState(); }

    std::unique_ptr<CoreSession> Open(const char* core, std::uint32_t family = kArmFamily, std::uint32_t subfamily = 0)
    {
        return std::make_unique<CoreSession>(pipeFactory_, core, family, subfamily, kVanta);
    }
    std::unique_ptr<CoreSession> OpenDsp() { return Open(kOtherCore, kDspFamily); }

    static std::string SettingsOf(const std::string& core)
    {
        return SettingsFile("TraceCntrl-" + FileCore(core) + "-VANTA.xml");
    }
    static ChannelOptions Written(const std::string& core)
    {
        // Loads the file afresh at each call, so a test sees what the latest Enable wrote and not
        // the manager's memory.
        ChannelOptions options;
        options.Load(SettingsOf(core));
        return options;
    }
    static RcvrMgrVANTA& ManagerOf(const std::string& core)
    {
        // Needs a core whose Enable has succeeded: at() throws for one that is not configured. The
        // reference is good for as long as the session that owns the manager.
        return *RcvrMgrVANTA::State().configuredManagers.at(core);
    }
    // The map yields its keys in ascending order, so expected lists are written that way:
    // vell2/Armv8a_0 before vell2/Q9x_0.
    static Texts Listed(const std::map<std::string, ChannelOptions>& options)
    {
        Texts cores;
        for (const auto& entry : options) {
            cores.push_back(entry.first);
        }
        return cores;
    }
    static Texts ConfiguredCores()
    {
        Texts cores;
        for (const auto& entry : RcvrMgrVANTA::State().configuredManagers) {
            cores.push_back(entry.first);
        }
        return cores;
    }
    // Records the operation's error text on failure and also returns the result, so that a test
    // can stop with ASSERT_TRUE.
    static bool Enable(CoreSession& session)
    {
        const bool enabled = session.operation->Enable(true);
        EXPECT_TRUE(enabled) << session.operation->GetLastError();
        return enabled;
    }
    static std::string Refusal(CoreSession& session)
    {
        EXPECT_FALSE(session.operation->Enable(true));
        const char* error = session.operation->GetLastError();
        // Building a string from a null pointer is undefined, so an operation without an error
        // text gives "".
        return error != nullptr ? error : "";
    }
};

TEST_F(VantaManagerTest, TheRowsEachKindOfCoreIsOffered)
{
    UseDatabase("pin_maps_pti_tpiu.txt");
    const Texts global = {"Connection Type", "USB Port", "Do not use EMU0 for trace", "Do not use EMU1 for trace"};
    const Texts channel = {"Pins", "Synchronize with target", "Buffer size", "Trace Buffer Type"};
    const struct {
        const char* name;
        const char* core;
        std::uint32_t family;
        std::uint32_t subfamily;
        // "" without the group.
        Texts advanced;
    } cases[] = {
        {"system trace", kSystemTraceCore, kArmFamily, EvxTrace::CPU_SUBFAMILY_SYSTRACE, {}},
        {"DSP", kOtherCore, kDspFamily, 0, kDspAdvanced},
        {"Arm", kCore, kArmFamily, 0, kArmAdvanced},
    };
    // The first and third rows share the Arm family; the subfamily alone takes the advanced group
    // away from system trace.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto session = Open(row.core, row.family, row.subfamily);
        IProperty* options = session->Options();
        // The expected names are put together in display order: the global group first, the
        // channel's rows next and the advanced group last, where there is one.
        Texts top = {"Global Settings"};
        top.insert(top.end(), channel.begin(), channel.end());
        if (!row.advanced.empty()) {
            top.push_back("Advanced Options");
        }
        EXPECT_EQ(EvxPropertyKitTesting::SubPropertyNames(options), top);
        EXPECT_EQ(EvxPropertyKitTesting::SubPropertyNames(EvxTrace::FindProperty(options, "Global Settings")), global);
        if (!row.advanced.empty()) {
            EXPECT_EQ(EvxPropertyKitTesting::SubPropertyNames(EvxTrace::FindProperty(options, "Advanced Options")),
                      row.advanced);
        }
        // 1, 2 and 4 data pins, and any count a larger list serves.
        EXPECT_EQ(StringChoiceOf(options, "Pins"), (StringChoice{{"4 pin", "3 pin", "2 pin", "1 pin"}, "1 pin"}));
        // Doubling 64 kB fourteen times gives 1 GB, which fits the fifteen entries; the last one
        // has index 14.
        const StringChoice sizes = StringChoiceOf(options, "Buffer size");
        EXPECT_EQ(sizes.choices.size(), 15u);
        EXPECT_EQ(sizes.choices.front(), "64 kB");
        EXPECT_EQ(sizes.choices.back(), "1 GB") << "never the receiver's whole 2 GB";
        EXPECT_EQ(sizes.value, "64 kB");
        EXPECT_EQ(StringChoiceOf(options, "Connection Type"), (StringChoice{{"USB", "Ethernet"}, "USB"}));
        auto* pins = dynamic_cast<TargetOperations::Property*>(EvxTrace::FindProperty(options, "Pins"));
        EXPECT_STREQ(pins->GetDescription(), "Pins");
    }
}

// The board name alone tells this receiver from the fixture's. Its manager must ignore the shared
// EMU0 setting, since it offers no row with which a user could clear it.
TEST_F(VantaManagerTest, AReceiverBuiltIntoTheProbeHasNoGlobalSettingsAndDisablesNoPin)
{
    UseDatabase("pin_maps_tpiu_1_2.txt");
    environment_.Set("PROBECAPS4_BOARD_NAME", "PYLVANTA-2");
    // As another manager's settings may have left it.
    RcvrMgrVANTA::State().sharedGlobalOptions.noEmu0 = true;
    const auto session = Open(kCore);
    // The list begins with "Pins": the group for connection and EMU pins is missing, while the
    // channel's rows and the advanced group stay.
    EXPECT_EQ(EvxPropertyKitTesting::SubPropertyNames(session->Options()),
              (Texts{"Pins", "Synchronize with target", "Buffer size", "Trace Buffer Type", "Advanced Options"}));
    ASSERT_TRUE(Enable(*session));
    EXPECT_EQ(Written(kCore).pinMap, "0,2") << "EMU0 carries trace";
    // With no global settings to pass on, no path for such a file is recorded either.
    EXPECT_TRUE(RcvrMgrVANTA::State().globalSettingsPath.empty());
}

TEST_F(VantaManagerTest, TheStallRowsFollowTheStallOption)
{
    const auto session = OpenDsp();
    const auto advanced = [&session] {
        return EvxPropertyKitTesting::SubPropertyNames(EvxTrace::FindProperty(session->Options(), "Advanced Options"));
    };
    // The advanced group is looked up first, so the boolean is set inside that group and not
    // searched for from the root.
    Edit(*session->operation, [](IProperty* tree) {
        SetBoolean(EvxTrace::FindProperty(tree, "Advanced Options"), "Stall CPU to prevent data loss", true);
    });
    Texts withStalls = kDspAdvanced;
    // Index 7 lies just behind "Stall CPU to prevent data loss" at index 6, so "Use small frame
    // size" moves from 7 to 9.
    withStalls.insert(withStalls.begin() + 7, {"Stall during DBGM protected code", "Stall during HPI protected code"});
    EXPECT_EQ(advanced(), withStalls);
    // Made as a second edit, because this row exists only after the stall option has been read
    // back as true.
    Edit(*session->operation, [](IProperty* tree) { SetBoolean(tree, "Stall during HPI protected code", true); });
    ASSERT_TRUE(Enable(*session));
    const ChannelOptions written = Written(kOtherCore);
    EXPECT_TRUE(written.stallCpu);
    EXPECT_TRUE(written.stallDuringHpi);
    // Left alone in the tree, so it shows that the two stall rows reach the file separately.
    EXPECT_FALSE(written.stallDuringDbgm);

    // Clearing the stall option must take both dependent rows out again, including the one that
    // was set.
    Edit(*session->operation, [](IProperty* tree) {
        SetBoolean(EvxTrace::FindProperty(tree, "Advanced Options"), "Stall CPU to prevent data loss", false);
    });
    EXPECT_EQ(advanced(), kDspAdvanced);
}

TEST_F(VantaManagerTest, TheHostsValuesReachTheChannelFile)
{
    const auto session = Open(kCore);
    IProperty* options = session->Options();
    // The row and the stored number run in opposite directions: a checked box is frame size 0, a
    // cleared one 1.
    EXPECT_TRUE(EvxTrace::GetBooleanProperty(EvxTrace::FindProperty(options, "Advanced Options"),
                                             "Use small frame size"))
        << "ARM_EXPORT_FRAMESIZE 0";
    // Every value set here differs from the one a fresh tree shows or is checked in the file
    // below, so a value that was not carried over is noticed.
    Edit(*session->operation, [](IProperty* tree) {
        SetString(tree, "Pins", "2 pin");
        SetString(tree, "Buffer size", "1 GB");
        SetString(tree, "Trace Buffer Type", "Circular");
        SetBoolean(tree, "Synchronize with target", false);
        IProperty* advanced = EvxTrace::FindProperty(tree, "Advanced Options");
        SetBoolean(advanced, "Use small frame size", false);
        SetBoolean(advanced, "Use cycle accurate tracing", false);
    });
    ASSERT_TRUE(Enable(*session));
    EXPECT_EQ(CallsFrom("ConfigureChannel"), Texts{"ConfigureChannel vell2/Armv8a_0 " + SettingsOf(kCore)});
    ChannelOptions written = Written(kCore);
    EXPECT_EQ(written.armExportFrameSize, 1);
    EXPECT_FALSE(written.armCycleAccurateTrace);
    // The file holds the position in the list of sizes, not the size: "1 GB" is the fifteenth
    // entry, index 14.
    EXPECT_EQ(written.bufSizeCurrent, 14u);
    EXPECT_FALSE(written.isStopOnFull);
    EXPECT_FALSE(written.isSync);
    EXPECT_EQ(written.xmtrType, "tpiu");
    EXPECT_EQ(written.xmtrVersion, "PinMux_0");
    // No list of exactly two data pins: the four of the larger one.
    EXPECT_EQ(written.pinMap, "7,8,9,10,11");
    // The file tells the pins of the list really taken, not the 2 asked for. The map has five
    // entries for these four data pins, one more than the count.
    EXPECT_EQ(written.numDataPins, 4u);

    // Sets the box back and enables again without disabling first: each Enable must write the
    // channel file anew, so 1 turns into 0.
    Edit(*session->operation, [](IProperty* tree) {
        SetBoolean(EvxTrace::FindProperty(tree, "Advanced Options"), "Use small frame size", true);
    });
    ASSERT_TRUE(Enable(*session));
    EXPECT_EQ(Written(kCore).armExportFrameSize, 0);
}

TEST_F(VantaManagerTest, AddressesAreCheckedBeforeTheyAreTaken)
{
    const auto session = Open(kCore);
    const auto type = [&session](const char* name, const char* text) {
        Edit(*session->operation, [&](IProperty* tree) { SetString(tree, name, text); });
    };
    const auto global = [&session] {
        return EvxPropertyKitTesting::SubPropertyNames(EvxTrace::FindProperty(session->Options(), "Global Settings"));
    };
    // The connection type decides which address row is there: "IP Address" takes the place of "USB
    // Port".
    type("Connection Type", "Ethernet");
    EXPECT_EQ(global(), (Texts{"Connection Type", "IP Address", "Do not use EMU0 for trace",
                               "Do not use EMU1 for trace"}));
    // The rows build on one another and must keep their order. The IP rows need the Ethernet
    // connection made above, and the USB port can be typed only after the row that switches back.
    const struct {
        const char* field;
        const char* typed;
        // The value shown afterwards.
        const char* shown;
        // The error record, or none when taken.
        const char* logged;
    } cases[] = {
        {"IP Address", "10.0.0.1 ", "0.0.0.0", "E Trace Operation VANTA: Invalid IP address"},
        {"IP Address", "vell-host", "0.0.0.0", "E Trace Operation VANTA: Invalid IP address"},
        {"IP Address", "999.1.1.1", "0.0.0.0", "E Trace Operation VANTA: Invalid IP address"},
        {"IP Address", "-1.-1.-1.-1", "0.0.0.0", "E Trace Operation VANTA: Invalid IP address"},
        {"IP Address", "10.0.0.1", "10.0.0.1", nullptr},
        {"Connection Type", "USB", "USB", nullptr},
        {"USB Port", "3x", "0", "E Trace Operation VANTA: Invalid USB port"},
        {"USB Port", "3", "3", nullptr},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.field) + " \"" + row.typed + "\"");
        ConfigManagerTesting::TraceLogCapture log;
        type(row.field, row.typed);
        // A refused text leaves the last accepted value in place: "3x" shows 0, the port before
        // it, and not the 3 it begins with.
        EXPECT_EQ(StringChoiceOf(session->Options(), row.field).value, row.shown);
        // The test for null comes first, so Holds is not called with a null text; for a row that
        // logs nothing both sides are false.
        EXPECT_EQ(row.logged != nullptr && Holds(log.Messages(), row.logged), row.logged != nullptr);
    }
    EXPECT_EQ(global(),
              (Texts{"Connection Type", "USB Port", "Do not use EMU0 for trace", "Do not use EMU1 for trace"}));
    ASSERT_TRUE(Enable(*session));
    // The global file is named for the receiver in place of the core.
    const std::string globalFile = SettingsFile("TraceCntrl-vell2-VantaRcvr-VANTA.xml");
    EXPECT_EQ(RcvrMgrVANTA::State().globalSettingsPath, globalFile);
    const Texts lines = QxTesting::ReadLines(globalFile);
    // The address typed while Ethernet was chosen outlives the switch to USB: both addresses are
    // written, and IS_USB tells which one counts.
    EXPECT_TRUE(Holds(lines, "<ADDR_CURRENT_ETH>10.0.0.1</ADDR_CURRENT_ETH>")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Holds(lines, "<ADDR_CURRENT_USB>3</ADDR_CURRENT_USB>"));
    EXPECT_TRUE(Holds(lines, "<IS_USB>true</IS_USB>"));
}

TEST_F(VantaManagerTest, OnlyTheFileNameOfTheGlobalSettingsIsTheReceiversNotItsFolder)
{
    // The folder carries the core's name on purpose. Replacing that name throughout the path would
    // turn the folder into one that does not exist.
    const std::string folder = SettingsFile("Armv8a_0-settings");
    std::filesystem::create_directories(folder);
    // Set before Open, so that the session's manager works with this folder from the start.
    environment_.Set("QX_TRACE_SETTINGS_DIR", folder);
    const auto session = Open(kCore);
    ASSERT_TRUE(Enable(*session));
    EXPECT_EQ(RcvrMgrVANTA::State().globalSettingsPath, folder + "/TraceCntrl-vell2-VantaRcvr-VANTA.xml");
    EXPECT_TRUE(std::filesystem::exists(folder + "/TraceCntrl-vell2-VantaRcvr-VANTA.xml"));
    // The channel file keeps the core's name and lies beside the global one.
    EXPECT_TRUE(std::filesystem::exists(folder + "/TraceCntrl-vell2-Armv8a_0-VANTA.xml"));
    std::filesystem::remove_all(folder);
}

TEST_F(VantaManagerTest, CoresThatCannotBeTraced)
{
    UseDatabase("pin_maps_pti_tpiu.txt");
    const struct {
        const char* name;
        const char* core;
        std::uint32_t family;
        const char* database;
        const char* failure;
    } cases[] = {
        {"another family", kCore, EvxTrace::CPU_FAMILY_MTB, "pin_maps_pti_tpiu.txt",
         "Could not determine Trace Data Type from CPUInfo."},
        {"no pin maps", kCore, kArmFamily, "pin_maps_none.txt", "This device is not supported by the receiver."},
        {"no trace port", "vell2/Armv7r5f_1", kArmFamily, "pin_maps_pti_tpiu.txt",
         "This receiver does not support tracing this device."},
        {"the clock pin alone", "vell2/Armv7r5f_0", kArmFamily, "pin_maps_pti_tpiu.txt", "Internal pin map error."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The pin maps are read for the core when its session opens, so the database has to be
        // chosen before that.
        UseDatabase(row.database);
        ConfigManagerTesting::TraceLogCapture log;
        // The session opens even for a core that cannot be traced. The same reason then has to
        // show in three places: the receiver's description, the log and the error of a refused
        // Enable.
        const auto session = Open(row.core, row.family);
        auto* receiver = dynamic_cast<TargetOperations::Property*>(session->Options());
        ASSERT_NE(receiver, nullptr);
        EXPECT_STREQ(receiver->GetDescription(), row.failure);
        EXPECT_TRUE(Holds(log.Messages(), std::string("E Trace Operation VANTA: ") + row.failure));
        EXPECT_EQ(Refusal(*session), row.failure);
    }
}

TEST_F(VantaManagerTest, TheReceiversBufferIsSharedByItsChannels)
{
    // Held in an array outside the loop so that both managers stay alive and keep their shares of
    // the buffer when the third core asks.
    std::unique_ptr<CoreSession> sessions[2];
    for (int index = 0; index < 2; ++index) {
        sessions[index] = index == 0 ? Open(kCore) : OpenDsp();
        Edit(*sessions[index]->operation, [](IProperty* tree) { SetString(tree, "Buffer size", "1 GB"); });
        ASSERT_TRUE(Enable(*sessions[index]));
    }
    const auto third = Open(kSecondArm);
    // Two channels of 1 GB fill the receiver's 2 GB, so even the 64 kB that the third core asks
    // for by default does not fit.
    EXPECT_EQ(Refusal(*third), "unable to change the buffer size");
    const Texts two = {kCore, kOtherCore};
    EXPECT_EQ(ConfiguredCores(), two);
    // The refused request must not stay in the shared state, where it would count against later
    // channels.
    EXPECT_EQ(Listed(RcvrMgrVANTA::State().requestedOptions), two);
    EXPECT_EQ(Listed(RcvrMgrVANTA::State().appliedOptions), two);
    EXPECT_TRUE(RcvrMgrVANTATestAccess::Configured(ManagerOf(kCore)));
    EXPECT_TRUE(RcvrMgrVANTATestAccess::Configured(ManagerOf(kOtherCore)));
}

TEST_F(VantaManagerTest, MoreChannelsThanTheReceiverServes)
{
    const std::string hint = "  Setting the receiver to \"None\" for unused channels may help.";
    // The plain pass runs first: the variable is set in the second pass and not cleared within the
    // loop.
    for (const bool enhanced : {false, true}) {
        SCOPED_TRACE(enhanced ? "enhanced errors" : "all hints");
        if (enhanced) {
            environment_.Set("QX_TRACE_EOU_ENH", "1");
        }
        // Chosen again in each pass, because the pass before ends with the other database.
        UseDatabase("pin_maps_dsp_tpiu.txt");
        const auto arm = Open(kCore);
        const auto dsp = OpenDsp();
        ASSERT_TRUE(Enable(*arm));
        ASSERT_TRUE(Enable(*dsp));
        // This core's pin maps offer no DSP trace, and one trace port list.
        UseDatabase("pin_maps_tpiu_1_2.txt");
        const auto third = Open(kSecondArm);
        // Each channel could be traced by itself; it is the three together that are too many,
        // hence the hint about unused channels, which the enhanced texts leave out.
        EXPECT_EQ(Refusal(*third), "This receiver does not support tracing this many channels of this trace type." +
                                       (enhanced ? "" : hint));

        // One channel, of a trace type the device does not have.
        ASSERT_TRUE(dsp->operation->Enable(false));
        // Written straight into the options, since the tree offers no row for the transmitter
        // type. With the DSP disabled a single channel is left, so the refusal blames the type and
        // not the number of channels.
        RcvrMgrVANTATestAccess::Options(ManagerOf(kCore)).xmtrType = "pti";
        EXPECT_EQ(Refusal(*arm), "This receiver does not support this trace type with this device.");
    }
}

TEST_F(VantaManagerTest, ThePinCheckTellsWhichPinsAreMissing)
{
    // Added to the EMU pin errors when enhanced errors are off; the row with them on ends without
    // it.
    const std::string otherDevices =
        "  Setting the receiver to \"None\" for any devices that are not being traced may also help.";
    // The part common to both rows with pins in use. The advice after it depends on whether an EMU
    // pin is disabled and on the enhanced setting.
    const std::string inUse = "Unable to increase the trace pins for this device because one or more of the pins it "
                              "needs are already in use.  Please ensure 1 pins are available for this operation to "
                              "proceed.";
    // In the second row both EMU pins are disabled but the text names EMU1 alone: it reports the
    // pin this core needs, not each one that is switched off.
    const struct {
        const char* name;
        const char* database;
        bool enhanced;
        // The core configured before, with 4 data pins; none for nullptr.
        const char* before;
        const char* core;
        bool noEmu0;
        bool noEmu1;
        std::string error;
    } cases[] = {
        {"EMU0 needed", "pin_maps_tpiu_1_2.txt", false, nullptr, kCore, true, false,
         "Pin EMU0 cannot be disabled because it is needed for tracing Armv8a_0.  Reducing the number of pins used by "
         "this device may help." + otherDevices},
        {"EMU1 needed", "pin_maps_tpiu_1_2.txt", true, nullptr, kSecondArm, true, true,
         "Pin EMU1 cannot be disabled because it is needed for tracing Armv8a_1.  Reducing the number of pins used by "
         "this device may help."},
        {"pins in use", "pin_maps_dsp_tpiu.txt", false, kCore, kSecondArm, false, false,
         inUse + "  Setting the receiver to \"None\" for any devices that are not being traced, or enabling EMU0/EMU1 "
                 "for tracing may help."},
        {"pins in use, EMU0 disabled", "pin_maps_dsp_tpiu.txt", true, kCore, kSecondArm, true, false,
         inUse + "  Pins EMU0 are disabled for tracing.  Enabling one or more of these pins may also help.  Enabling "
                 "EMU0/EMU1 for tracing may help."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The sessions of the row before ended with its scope, so the shared state can be replaced
        // here without a living manager pointing into it.
        RcvrMgrVANTA::State() = TargetOperations::VantaReceiverState();
        RemoveReceiverSettings();
        UseDatabase(row.database);
        if (row.enhanced) {
            environment_.Set("QX_TRACE_EOU_ENH", "1");
        } else {
            environment_.Unset("QX_TRACE_EOU_ENH");
        }
        std::unique_ptr<CoreSession> before;
        if (row.before != nullptr) {
            before = Open(row.before);
            // Four data pins leave too few for the second core, even though it asks for just one.
            Edit(*before->operation, [](IProperty* tree) { SetString(tree, "Pins", "4 pin"); });
            ASSERT_TRUE(Enable(*before));
        }
        const auto session = Open(row.core);
        Edit(*session->operation, [&row](IProperty* tree) {
            // Both booleans are set in every row, also when false, so the row alone decides them
            // and not a value left in the tree.
            SetBoolean(tree, "Do not use EMU0 for trace", row.noEmu0);
            SetBoolean(tree, "Do not use EMU1 for trace", row.noEmu1);
        });
        // The device is named without its processor: vell2/Armv8a_0 appears as Armv8a_0.
        EXPECT_EQ(Refusal(*session), row.error);
        EXPECT_FALSE(RcvrMgrVANTA::State().sharedGlobalOptions.noEmu0) << "the global settings as they were";
        // The refused core gets no entry, and a core configured before keeps its own.
        EXPECT_EQ(ConfiguredCores(), before ? Texts{row.before} : Texts{});
    }
}

// The EMU pins and the USB port belong to the receiver, so a change made through one core must
// move the channels of the others too. Here Arm's edit drives the DSP off EMU1.
TEST_F(VantaManagerTest, AGlobalChangeReconfiguresTheOtherChannels)
{
    auto dsp = OpenDsp();
    ASSERT_TRUE(Enable(*dsp));
    EXPECT_EQ(Written(kOtherCore).pinMap, "1,6");
    // Taken while the entry exists; the manager loses it during Arm's Enable and could not be
    // looked up afterwards.
    RcvrMgrVANTA* dspManager = &ManagerOf(kOtherCore);
    pipeFactory_.QueueChannelEvent(kOtherCore, 6);
    // The event has to be delivered before Arm is enabled, or the expected StopRecording would
    // depend on timing.
    ASSERT_TRUE(pipeFactory_.WaitForDeliveries());
    IProperty* dspRoot = dsp->Trace().FindProperty({"Receiver Settings"});
    dspRoot->AddRef();
    // The extra reference keeps the old root alive. Were it freed, a new tree could be put at the
    // same address and the comparison below would mean nothing.
    const Held<IProperty> heldRoot(dspRoot);

    // Another port of the receiver, and EMU1 kept from trace.
    const auto arm = Open(kCore);
    Edit(*arm->operation, [](IProperty* tree) {
        SetString(tree, "USB Port", "3");
        SetBoolean(tree, "Do not use EMU1 for trace", true);
    });
    ASSERT_TRUE(Enable(*arm));
    // The DSP's channel moves to EMU0: its recording stops first.
    EXPECT_EQ(CallsFrom("StopRecording"),
              (Texts{"StopRecording vell2/Q9x_0", "ConfigureChannel vell2/Armv8a_0 " + SettingsOf(kCore)}));
    // Before, the DSP had "1,6"; with EMU1 kept from trace its request is now "0,2".
    EXPECT_EQ(RcvrMgrVANTA::State().requestedOptions.at(kOtherCore).pinMap, "0,2");
    EXPECT_NE(dsp->Trace().FindProperty({"Receiver Settings"}), heldRoot.get()) << "the DSP's tree is rebuilt";
    // The DSP's channel is not configured again by Arm's Enable: the call log above ends with
    // Arm's ConfigureChannel, and the DSP's mark is cleared.
    EXPECT_FALSE(RcvrMgrVANTATestAccess::Configured(*dspManager));
    const Texts global = QxTesting::ReadLines(SettingsFile("TraceCntrl-vell2-VantaRcvr-VANTA.xml"));
    EXPECT_TRUE(Holds(global, "<NO_EMU1>true</NO_EMU1>")) << ::testing::PrintToString(global);
    EXPECT_TRUE(Holds(global, "<ADDR_CURRENT_USB>3</ADDR_CURRENT_USB>"));

    // The manager that lost its mark leaves no entry behind when it goes.
    dsp.reset();
    // The old pointer is compared as an address and not followed, since its manager was destroyed
    // with the session.
    for (const auto& entry : RcvrMgrVANTA::State().configuredManagers) {
        EXPECT_NE(entry.second, dspManager) << entry.first;
    }
    EXPECT_EQ(ConfiguredCores(), Texts{kCore});
    EXPECT_EQ(Listed(RcvrMgrVANTA::State().requestedOptions), Texts{kCore});
    EXPECT_EQ(Listed(RcvrMgrVANTA::State().appliedOptions), Texts{kCore});
    // Disabled: the core leaves too.
    ASSERT_TRUE(arm->operation->Enable(false));
    EXPECT_EQ(ConfiguredCores(), Texts{});
    EXPECT_EQ(Listed(RcvrMgrVANTA::State().requestedOptions), Texts{});
    EXPECT_EQ(Listed(RcvrMgrVANTA::State().appliedOptions), Texts{});
}

TEST_F(VantaManagerTest, ARefusedChannelPutsTheOthersAndTheGlobalSettingsBack)
{
    const auto dsp = OpenDsp();
    ASSERT_TRUE(Enable(*dsp));
    const auto arm = Open(kCore);
    Edit(*arm->operation, [](IProperty* tree) {
        SetString(tree, "USB Port", "3");
        SetBoolean(tree, "Do not use EMU1 for trace", true);
    });
    // Set after the DSP has been enabled, whose own ConfigureChannel must succeed. The failure
    // then comes late, when Arm's global change has already touched the shared state, so there is
    // something to put back.
    pipeFactory_.SetThrowing("ConfigureChannel");
    EXPECT_EQ(Refusal(*arm), "ConfigureChannel failed");
    const auto& state = RcvrMgrVANTA::State();
    // Arm's change would have moved the DSP to "0,2", as a successful Enable does; after the
    // refusal its earlier map must be back.
    EXPECT_EQ(state.requestedOptions.at(kOtherCore).pinMap, "1,6") << "as it runs";
    EXPECT_FALSE(state.sharedGlobalOptions.noEmu1);
    // The USB port typed for Arm was 3; the shared value returns to the 0 from before.
    EXPECT_EQ(state.sharedGlobalOptions.addrCurrentUsb, "0");
    EXPECT_EQ(ConfiguredCores(), Texts{kOtherCore});
    EXPECT_EQ(Listed(state.requestedOptions), Texts{kOtherCore});
    EXPECT_EQ(Listed(state.appliedOptions), Texts{kOtherCore});
    // The refused values stay shown for the host to change.
    EXPECT_TRUE(EvxTrace::GetBooleanProperty(arm->Options(), "Do not use EMU1 for trace"));
    EXPECT_EQ(StringChoiceOf(arm->Options(), "USB Port").value, "3");
}

// A clone carries the values over but has a manager of its own: it must write the channel file and
// configure the channel without help from the first operation.
TEST_F(VantaManagerTest, AClone)
{
    const auto session = Open(kCore);
    Edit(*session->operation, [](IProperty* tree) { SetString(tree, "Pins", "3 pin"); });
    ASSERT_TRUE(Enable(*session));
    const Held<TargetOperations::IOperation> copy(session->operation->Clone());
    ASSERT_TRUE(copy);
    {
        // Both trees are released at the end of this block, before the copy is enabled.
        const Held<IProperty> first = TreeOf(*session->operation);
        const Held<IProperty> second = TreeOf(*copy);
        EXPECT_TRUE(EvxTrace::ComparePropertyTrees(first.get(), second.get()));
    }
    // Removes what the first operation wrote, so the file read below can only come from the copy.
    std::filesystem::remove(SettingsOf(kCore));
    ASSERT_TRUE(copy->Enable(true)) << copy->GetLastError();
    EXPECT_EQ(Written(kCore).numDataPins, 4u) << "the copy's 3 pins take the 4-pin list";
    const Texts calls = pipeFactory_.CallLog();
    // One call from the first operation and one from the copy, both with the same core and path.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ConfigureChannel vell2/Armv8a_0 " + SettingsOf(kCore)), 2);

    // Without pin maps the copy has no manager.
    UseDatabase("pin_maps_none.txt");
    const Held<TargetOperations::IOperation> second(session->operation->Clone());
    ASSERT_TRUE(second);
    // Clone still returns an operation in this case; the lack of a manager shows when it is
    // enabled.
    EXPECT_FALSE(second->Enable(true));
}

}  // namespace
