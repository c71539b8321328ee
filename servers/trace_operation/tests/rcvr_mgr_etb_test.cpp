// The on-chip buffer's manager through its trace operation: the options file
// it writes and reads (the receiver's own), the options it shows for Arm and
// DSP cores and those that depend on others, and the configuration of the
// channel from the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "capture_server_fixture.h"
#include "device_numbers.h"
#include "etb_options.h"
#include "rcvr_mgr_etb.h"

namespace {

using namespace CaptureServerTesting;
using TargetOperations::IProperty;
using TargetOperations::RcvrMgrETB;

constexpr const char* kEtb = "ETB";
constexpr std::uint32_t kArmFamily = EvxTrace::CPU_FAMILY_ARM;
constexpr std::uint32_t kDspFamily = EvxTrace::CPU_FAMILY_DSP;
// The hundred numbers from family * 100 to family * 100 + 99 count as Arm cores, so family * 100 +
// 1 lies inside the range.
constexpr std::uint32_t kArmCpuId = kArmFamily * 100 + 1;
// Lies outside the Arm family's hundred, so a core with this id gets the DSP options.
constexpr std::uint32_t kDspCpuId = 100;

// The file the manager writes without one: every option of the table, in
// the table's order, with its default.
const Texts kDefaultEntries = {
    "ETBTYPE=Auto",
    "ENABLETARGETSYNCHRONIZATION=1",
    "CIRCULARBUFFER=Circular buffer",
    "MEMETB_ADDRESS=auto or hex address or x.x.x.x",
    "MEMETB_SIZE=auto or buffer size or CPU id",
    "DSP_STALLCPU=0",
    "DSP_DBGMHPISTALLS=0",
    "DSP_ENABLEPC=1",
    "DSP_ENABLEREAD=1",
    "DSP_ENABLETIME=1",
    "DSP_ENABLEWRITE=1",
    "DSP_TRACERTI=0",
    "DSP_TRACEEMUHALTS=0",
    "DSP_EXPORTFRAMESIZE=Low",
    "ARM_TRACECOLLECTION=Before",
    "ARM_STALLCPU=0",
    "ARM_MONITORCPRT=0",
    "ARM_NODATATRACEONFIFOFULL=0",
    "ARM_CYCLEACCURATETRACE=1",
    "ARM_EXPORTFRAMESIZE=Low",
};

// Turns a null error text into an empty string, because building a std::string from a null pointer
// is undefined.
std::string LastError(TargetOperations::IOperation& operation)
{
    const char* text = operation.GetLastError();
    return text != nullptr ? text : "";
}

// Each test starts with no receiver settings files and a live system that offers "None" and "ETB".
// A session chooses "ETB" as it is built, which makes the manager and loads or writes the core's
// options file. Tests then edit the operation's tree, call Enable, and compare the tree, the file
// and the double's call log.
class EtbManagerTest : public CaptureServerTest {
protected:
    EtbManagerTest()
    {
        // The settings folder belongs to the whole test program, so a file left by an earlier test
        // would be loaded in place of the defaults.
        RemoveReceiverSettings();
        AddLiveSystem({"None", kEtb});
    }

    // The session lives on the heap because its server was given the address of the target inside
    // it, which must not move.
    std::unique_ptr<CoreSession> Open(const char* core = kCore, std::uint32_t family = kArmFamily,
                                      std::uint32_t cpuId = kArmCpuId)
    {
        // The cpu id has to be in place before the session is built, since the CoreSession
        // constructor already chooses the receiver and so makes the manager.
        pipeFactory_.SetCpuInfo(core, cpuId, 0);
        return std::make_unique<CoreSession>(pipeFactory_, core, family, 0, kEtb);
    }
    std::unique_ptr<CoreSession> OpenDsp() { return Open(kOtherCore, kDspFamily, kDspCpuId); }

    static std::string SettingsOf(std::string core = kCore)
    {
        // A slash would split the file name into folders: "vell2/Armv8a_0" gives
        // "TraceCntrl-vell2-Armv8a_0-ETB.xml".
        std::replace(core.begin(), core.end(), '/', '-');
        return SettingsFile("TraceCntrl-" + core + "-ETB.xml");
    }
};

// The default file is the same for both kinds of core, with the DSP_ and ARM_ entries side by
// side, while the tree shows just the options of the core's own kind. That is why both rows share
// kDefaultEntries but differ in the names below "Advanced".
TEST_F(EtbManagerTest, WithoutAFileTheDefaultsAreWrittenAndTheCoresOptionsShown)
{
    const struct {
        const char* name;
        bool arm;
        Texts advanced;
    } cases[] = {
        {"Arm", true, {"Trigger Position", "Tracing Options", "Trace Export Options"}},
        {"DSP", false, {"Minimize Data Loss", "Global Data Stream", "Halt Collection Options", "Data Export"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        RemoveReceiverSettings();
        const auto session = row.arm ? Open() : OpenDsp();
        ASSERT_TRUE(session->operation);
        const std::string file = SettingsOf(row.arm ? kCore : kOtherCore);
        // Nothing has been enabled yet: choosing the receiver is enough to create the file.
        EXPECT_EQ(OptionFileEntries(file), kDefaultEntries) << "written at once";
        EXPECT_TRUE(WellFormed(file));

        // An empty path names the "Receiver" node itself, so these are its top-level groups.
        EXPECT_EQ(session->NamesAt({}), (Texts{"ETB Selection", "Sample Configuration", "Advanced"}));
        EXPECT_EQ(StringChoiceOf(session->Option({"ETB Selection", "ETB Type"}), "ETB Type"),
                  (StringChoice{{"Auto", "Remote-Memory"}, "Auto"}));
        // The address and size are shown only for a buffer in remote memory.
        EXPECT_EQ(session->NamesAt({"Sample Configuration"}), (Texts{"Synchronize with target", "Buffer Type"}));
        EXPECT_TRUE(EvxTrace::GetBooleanProperty(session->Option({"Sample Configuration", "Synchronize with target"}),
                                                 "Synchronize with target"));
        IProperty* bufferType = session->Option({"Sample Configuration", "Buffer Type"});
        EXPECT_EQ(StringChoiceOf(bufferType, "Buffer Type"), (StringChoice{{"Circular buffer"}, "Circular buffer"}));
        auto* withheld = dynamic_cast<TargetOperations::Property*>(bufferType);
        ASSERT_NE(withheld, nullptr);
        EXPECT_FALSE(withheld->GetFlag()) << "a choice is withheld";
        EXPECT_STREQ(withheld->GetDescription(), "Trace Buffer Type");
        EXPECT_EQ(session->NamesAt({"Advanced"}), row.advanced);
        if (row.arm) {
            EXPECT_EQ(session->NamesAt({"Advanced", "Tracing Options"}),
                      (Texts{"Stall CPU", "Monitor CPRT", "Suppress Data Trace on FIFO Full",
                             "Cycle Accurate Tracing"}));
        } else {
            // "Stall during DBGM/HPI" is absent because it depends on "Stall CPU", which is off by
            // default (DSP_STALLCPU=0).
            EXPECT_EQ(session->NamesAt({"Advanced", "Minimize Data Loss"}), Texts{"Stall CPU"});
            EXPECT_EQ(session->NamesAt({"Advanced", "Halt Collection Options"}),
                      (Texts{"Real-Time Interrupts", "Emulation Halt Time"}));
        }
    }
}

// The rows take both ends of the range, family * 100 and family * 100 + 99, then numbers outside
// it: one with a digit too few, the first number of the next family, and the DSP id. The check is
// static, so it needs neither a session nor the fixture.
TEST(EtbManagerCoreId, TheArmFamilysHundredNumbersAreArmCores)
{
    const struct {
        std::uint32_t cpuId;
        bool arm;
    } cases[] = {
        {kArmFamily * 100 + 12, true}, {kArmFamily * 100, true},         {kArmFamily * 100 + 99, true},
        {kArmFamily * 10, false},      {(kArmFamily + 1) * 100, false}, {kDspCpuId, false},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(RcvrMgrETB::IsArmCoreId(row.cpuId), row.arm) << row.cpuId;
    }
}

// The manager remembers what it last applied and skips the channel when nothing differs. The count
// of ConfigureChannel calls goes 1 after the first Enable, stays 1 after an unchanged second,
// becomes 2 after an edit and 3 after a copy is enabled.
TEST_F(EtbManagerTest, EnablingTwiceWithoutAChangeConfiguresOnce)
{
    const auto session = Open();
    const auto configures = [this] {
        const Texts calls = pipeFactory_.CallLog();
        // The whole log line is matched, path included, so a configuration from another file would
        // not be counted.
        return std::count(calls.begin(), calls.end(), "ConfigureChannel vell2/Armv8a_0 " + SettingsOf());
    };
    ASSERT_TRUE(session->operation->Enable(true)) << session->operation->GetLastError();
    // Started after the first Enable, so the message looked for below can come only from the
    // second.
    ConfigManagerTesting::TraceLogCapture log;
    // A recording under way is stopped first all the same.
    pipeFactory_.QueueChannelEvent(kCore, 6);
    // The event must have arrived before Enable runs, or the manager would see no recording and
    // stop nothing.
    ASSERT_TRUE(pipeFactory_.WaitForDeliveries());
    ASSERT_TRUE(session->operation->Enable(true)) << session->operation->GetLastError();
    EXPECT_EQ(configures(), 1);
    // The log is cut from the first driver request to its end, so these two lines also prove that
    // no ConfigureChannel followed the stop.
    EXPECT_EQ(CallsFrom("GetChannelDriver"),
              (Texts{"GetChannelDriver vell2/Armv8a_0", "StopRecording vell2/Armv8a_0"}));
    EXPECT_TRUE(Holds(log.Messages(), "M Trace Operation ETB: channel is already configured with these settings"));

    Edit(*session->operation, [](IProperty* tree) { SetString(tree, "Trace collection wrt Trigger", "About"); });
    ASSERT_TRUE(session->operation->Enable(true)) << session->operation->GetLastError();
    EXPECT_EQ(configures(), 2) << "a changed option";
    EXPECT_TRUE(Holds(OptionFileEntries(SettingsOf()), "ARM_TRACECOLLECTION=About"));

    // A copy's manager has configured nothing yet.
    const Held<TargetOperations::IOperation> copy(session->operation->Clone());
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->Enable(true)) << copy->GetLastError();
    // The copy configures although its options equal those already applied: that memory belongs to
    // a manager, not to the channel or the file.
    EXPECT_EQ(configures(), 3);
    EXPECT_EQ(StringChoiceOf(TreeOf(*copy).get(), "Trace collection wrt Trigger").value, "About");
}

// A dependent option leaves the tree when the option it hangs on is turned off, but its value
// stays with the manager and in the file. Here "Stall during DBGM/HPI" is set, hidden by turning
// "Stall CPU" off, written as 1 all the same, and found still true once "Stall CPU" is back on.
TEST_F(EtbManagerTest, OptionsThatDependOnOthersAppearAndVanishKeepingTheirValues)
{
    const auto session = OpenDsp();
    const Texts stallGroup{"Advanced", "Minimize Data Loss"};
    Edit(*session->operation, [](IProperty* tree) { SetBoolean(tree, "Stall CPU", true); });
    EXPECT_EQ(session->NamesAt(stallGroup), (Texts{"Stall CPU", "Stall during DBGM/HPI"}));
    // This needs its own edit: the option enters the tree only after the edit before it was handed
    // back, and SetBoolean fails on a name it cannot find.
    Edit(*session->operation, [](IProperty* tree) { SetBoolean(tree, "Stall during DBGM/HPI", true); });
    Edit(*session->operation, [](IProperty* tree) { SetBoolean(tree, "Stall CPU", false); });
    EXPECT_EQ(session->NamesAt(stallGroup), Texts{"Stall CPU"});
    ASSERT_TRUE(session->operation->Enable(true)) << session->operation->GetLastError();
    const Texts written = OptionFileEntries(SettingsOf(kOtherCore));
    EXPECT_TRUE(Holds(written, "DSP_STALLCPU=0"));
    EXPECT_TRUE(Holds(written, "DSP_DBGMHPISTALLS=1")) << "kept while hidden";
    Edit(*session->operation, [](IProperty* tree) { SetBoolean(tree, "Stall CPU", true); });
    // The temporary tree holds its reference until the end of the full expression, so the borrowed
    // pointer is valid during the look-up.
    EXPECT_TRUE(EvxTrace::GetBooleanProperty(TreeOf(*session->operation).get(), "Stall during DBGM/HPI"));

    Edit(*session->operation, [](IProperty* tree) { SetString(tree, "ETB Type", "Remote-Memory"); });
    EXPECT_EQ(session->NamesAt({"Sample Configuration"}),
              (Texts{"Synchronize with target", "Buffer Type", "Buffer/IP Address", "Buffer Size/Core ID"}));
    // An empty list of choices means free text. The value has to be compared too, because
    // StringChoiceOf also returns no choices for a property that is missing.
    EXPECT_EQ(StringChoiceOf(session->Option({"Sample Configuration", "Buffer Size/Core ID"}), "Buffer Size/Core ID"),
              (StringChoice{{}, "auto or buffer size or CPU id"}));
    Edit(*session->operation, [](IProperty* tree) {
        SetString(tree, "Buffer/IP Address", "10.0.0.5");
        SetString(tree, "Buffer Size/Core ID", "0x4000");
    });
    ASSERT_TRUE(session->operation->Enable(true)) << session->operation->GetLastError();
    const Texts remote = OptionFileEntries(SettingsOf(kOtherCore));
    for (const char* entry : {"ETBTYPE=Remote-Memory", "MEMETB_ADDRESS=10.0.0.5", "MEMETB_SIZE=0x4000"}) {
        EXPECT_TRUE(Holds(remote, entry)) << entry;
    }
}

// An unusable file is handled unlike a missing one: the defaults apply in the tree, but the file
// is neither replaced nor deleted, so a user's file survives. The log has to name the file and
// warn that the error will come back.
TEST_F(EtbManagerTest, AFileThatCannotBeReadLeavesTheDefaultsAndTheFile)
{
    for (const char* fixture : {"etb_options_not_xml.xml", "etb_options_swo_receiver.xml"}) {
        SCOPED_TRACE(fixture);
        const std::string source = std::string(CAPTURE_SERVER_TEST_DATA) + "/" + fixture;
        // Copied before the session opens, since that is when the file is loaded. Overwriting is
        // needed in the second pass, where the first fixture is still in place.
        std::filesystem::copy_file(source, SettingsOf(), std::filesystem::copy_options::overwrite_existing);
        // The capture must begin before Open, which is where the load errors are logged.
        ConfigManagerTesting::TraceLogCapture log;
        const auto session = Open();
        const Texts messages = log.Messages();
        EXPECT_TRUE(Holds(messages, "E Trace Operation ETB: error occurred while loading options from " +
                                        SettingsOf() + "; using default settings"));
        EXPECT_TRUE(Holds(messages, "E Trace Operation ETB: the settings file was NOT deleted, so this problem will "
                                    "continue to occur until the issue with the settings file is resolved"));
        EXPECT_EQ(QxTesting::ReadFile(SettingsOf()), QxTesting::ReadFile(source)) << "untouched";
        EXPECT_EQ(StringChoiceOf(TreeOf(*session->operation).get(), "ETB Type").value, "Auto");
    }
}

// Each row applies the defaults, edits one option, then makes the second Enable fail at a
// different step. Whatever the step, the tree must go back to the applied value. The file is
// written before ConfigureChannel is called, so after a refusal by the channel it already holds
// the new value and differs from the tree.
TEST_F(EtbManagerTest, AFailedConfigurationShowsTheAppliedOptionsWhileTheFileHoldsTheNewOnes)
{
    const struct {
        const char* name;
        std::function<void(ConfigManagerTesting::PipeFactoryDouble&)> arrange;
        const char* error;
        // The file holds the edited value.
        bool written;
    } cases[] = {
        {"a lumen error",
         [](ConfigManagerTesting::PipeFactoryDouble& pipeFactory) { pipeFactory.SetThrowing("ConfigureChannel"); },
         "ConfigureChannel failed", true},
        {"another exception",
         [](ConfigManagerTesting::PipeFactoryDouble& pipeFactory) {
             // With false the double throws something other than a lumen error, and the manager
             // reports its own text instead of the exception's.
             pipeFactory.SetThrowing("ConfigureChannel", false);
         },
         "failed to configure channel", true},
        {"the recording cannot be stopped",
         [](ConfigManagerTesting::PipeFactoryDouble& pipeFactory) {
             // Without a recording under way StopRecording would not be called, and the throw set
             // below would never happen.
             pipeFactory.QueueChannelEvent(kCore, 6);
             ASSERT_TRUE(pipeFactory.WaitForDeliveries());
             pipeFactory.SetThrowing("StopRecording");
         },
         "could not halt the CPU", false},
        {"the file cannot be written",
         [](ConfigManagerTesting::PipeFactoryDouble&) {
             std::filesystem::remove(SettingsOf());
             // A folder under the file's name makes opening it for writing fail. The file from the
             // first Enable has to go first, as a folder cannot be created over it.
             std::filesystem::create_directory(SettingsOf());
         },
         nullptr, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The row is arranged through this double while AddLiveSystem and Open go through the
        // fixture's own, so the test relies on both acting on the same state. The cores and
        // receivers are added again for it.
        ConfigManagerTesting::PipeFactoryDouble pipeFactory;
        AddLiveSystem({"None", kEtb});
        std::filesystem::remove_all(SettingsOf());
        const auto session = Open();
        // Sets the applied state to fall back to: synchronization on, the default.
        ASSERT_TRUE(session->operation->Enable(true));
        Edit(*session->operation, [](IProperty* tree) { SetBoolean(tree, "Synchronize with target", false); });
        // Arranged only now, so that the failure hits the second Enable and not the one that sets
        // the applied state.
        row.arrange(pipeFactory);
        EXPECT_FALSE(session->operation->Enable(true));
        // A null error stands for the write failure, whose text contains the settings path and is
        // put together here.
        const std::string error = row.error != nullptr
                                      ? row.error
                                      : "could not write receiver configuration file \"" + SettingsOf() + "\"";
        EXPECT_EQ(LastError(*session->operation), error);
        EXPECT_TRUE(EvxTrace::GetBooleanProperty(TreeOf(*session->operation).get(), "Synchronize with target"))
            << "as applied";
        // Rows with false leave the file unexamined; in the last one a folder stands in its place.
        if (row.written) {
            EXPECT_TRUE(Holds(OptionFileEntries(SettingsOf()), "ENABLETARGETSYNCHRONIZATION=0"));
        }
        // Removes the folder of the last row as well as a plain file, so nothing is left for the
        // next row or test.
        std::filesystem::remove_all(SettingsOf());
    }
}

}  // namespace
