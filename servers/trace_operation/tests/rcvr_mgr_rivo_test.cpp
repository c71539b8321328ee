// The high-speed receiver's manager through its trace operation: which cores
// and devices it serves, its four options, and the channel settings file it
// writes before each configuration of the channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "capture_server_fixture.h"
#include "channel_settings.h"
#include "device_numbers.h"
#include "qx_testing/temporary_folder.h"

namespace {

using namespace CaptureServerTesting;
using Qx::Kel::Trace::RivoRcvr::ChannelSettings;
using TargetOperations::IProperty;

constexpr const char* kRivo = "PYLH V2 Trace";
constexpr const char* kSystemTraceCore = "vell2/SystemStm";
constexpr std::uint32_t kArmFamily = EvxTrace::CPU_FAMILY_ARM;
constexpr std::uint32_t kDspFamily = EvxTrace::CPU_FAMILY_DSP;
constexpr std::uint32_t kSystemTrace = EvxTrace::CPU_SUBFAMILY_SYSTRACE;

// Lists are compared in order, so this is also the order in which the widths must be offered.
const Texts kAllWidths = {"1 pin", "2 pin", "4 pin"};

// Each test starts with no settings files, the receivers "None" and "PYLH V2 Trace", and a device
// database whose pin maps decide which widths a core is offered. A settings file or another
// database has to be in place before Open, because the session chooses the receiver while it is
// built and the manager reads both then. Enable writes the settings file and hands its path to
// ConfigureChannel, so tests check the file and the call log afterwards.
class RivoManagerTest : public CaptureServerTest {
protected:
    RivoManagerTest()
    {
        RemoveReceiverSettings();
        AddLiveSystem({"None", kRivo});
        // Cores beyond the two of AddLiveSystem, used by rows of the table below: the system trace
        // core and three whose pin maps this receiver cannot use.
        for (const char* core : {kSystemTraceCore, "vell2/Armv8a_1", "vell2/Armv7r5f_0", "vell2/Q5x_0"}) {
            pipeFactory_.AddCpu(core, "");
        }
        // The usual database; a row that needs another one replaces it before opening its session.
        UseDatabase("pin_maps_pti_tpiu.txt");
    }

    std::unique_ptr<CoreSession> Open(const char* core = kCore, std::uint32_t family = kArmFamily,
                                      std::uint32_t subfamily = 0)
    {
        return std::make_unique<CoreSession>(pipeFactory_, core, family, subfamily, kRivo);
    }

    // The core's channel settings file, and a fixture of tests/data copied
    // to it.
    static std::string SettingsOf(std::string core)
    {
        std::replace(core.begin(), core.end(), '/', '-');
        // The file carries the manager's tag, not the receiver's display name. The "TraceCntrl-"
        // prefix is what lets RemoveReceiverSettings find it.
        return SettingsFile("TraceCntrl-" + core + "-PYLHV2STM.xml");
    }
    // Takes effect only when called before Open, since the manager loads the file as it is made.
    static void Save(const char* fixture, const char* core = kCore)
    {
        std::filesystem::copy_file(std::string(CAPTURE_SERVER_TEST_DATA) + "/" + fixture, SettingsOf(core),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Reads the file anew at each call, so it shows what the latest write left there.
    static ChannelSettings Written(const char* core = kCore)
    {
        ChannelSettings settings;
        settings.Load(SettingsOf(core));
        return settings;
    }
};

// A served core gets four options and a file naming its transmitter: system trace takes "pti" when
// the database has such a map and "tpiu" otherwise, while Arm and DSP cores get "tpiu" even from a
// database with both. For a core that is not served the receiver stays in the tree without
// options, its description gives the reason, and Enable fails with that same text.
TEST_F(RivoManagerTest, WhichCoresAndDevicesItServes)
{
    const struct {
        const char* name;
        const char* core;
        std::uint32_t family;
        std::uint32_t subfamily;
        const char* database;
        // A settings file saved before, or none.
        const char* saved;
        // The choices follow from the pin maps and the value from the saved file. A saved 4-pin
        // width stays where "4 pin" is offered; with 1- and 2-pin maps alone it falls back to "1
        // pin".
        StringChoice width;
        // The transmitter the written file names.
        const char* transmitter;
        // The receiver's description when no manager is made.
        const char* failure;
    } cases[] = {
        {"system trace, with a pti map", kSystemTraceCore, kArmFamily, kSystemTrace, "pin_maps_pti_tpiu.txt", nullptr,
         {kAllWidths, "1 pin"}, "pti", nullptr},
        {"system trace, without one", kSystemTraceCore, kArmFamily, kSystemTrace, "pin_maps_tpiu_1_2.txt", nullptr,
         {{"1 pin", "2 pin"}, "1 pin"}, "tpiu", nullptr},
        {"Arm", kCore, kArmFamily, 0, "pin_maps_pti_tpiu.txt", nullptr, {kAllWidths, "1 pin"}, "tpiu", nullptr},
        {"DSP", kOtherCore, kDspFamily, 0, "pin_maps_pti_tpiu.txt", nullptr, {kAllWidths, "1 pin"}, "tpiu", nullptr},
        {"a saved 4-pin width kept", kCore, kArmFamily, 0, "pin_maps_pti_tpiu.txt", "rivo_settings_4_pins.xml",
         {kAllWidths, "4 pin"}, "tpiu", nullptr},
        {"a saved 4-pin width on 1- and 2-pin maps", kCore, kArmFamily, 0, "pin_maps_tpiu_1_2.txt",
         "rivo_settings_4_pins.xml", {{"1 pin", "2 pin"}, "1 pin"}, "tpiu", nullptr},
        {"another family", kCore, EvxTrace::CPU_FAMILY_MTB, 0, "pin_maps_pti_tpiu.txt", nullptr, {}, nullptr,
         "Could not determine Trace Data Type from CPUInfo."},
        {"no pin maps", kCore, kArmFamily, 0, "pin_maps_none.txt", nullptr, {}, nullptr,
         "This device is not supported by the receiver."},
        {"a corrupt pin list", kCore, kArmFamily, 0, "pin_maps_corrupt.txt", nullptr, {}, nullptr,
         "Invalid or corrupted trace device database for vell2/Armv8a_0"},
        {"DSP trace maps only", "vell2/Q5x_0", kDspFamily, 0, "pin_maps_pti_tpiu.txt", nullptr, {}, nullptr,
         "This receiver does not support tracing this device."},
        {"3 data pins only", "vell2/Armv8a_1", kArmFamily, 0, "pin_maps_pti_tpiu.txt", nullptr, {}, nullptr,
         "This receiver does not support tracing this device."},
        {"the clock pin alone", "vell2/Armv7r5f_0", kArmFamily, 0, "pin_maps_pti_tpiu.txt", nullptr, {}, nullptr,
         "This receiver does not support tracing this device."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Several rows use the same core, and a successful Enable leaves a file behind, so a saved
        // "4 pin" would otherwise reach the rows after it.
        RemoveReceiverSettings();
        UseDatabase(row.database);
        if (row.saved != nullptr) {
            Save(row.saved, row.core);
        }
        // A refusal is logged while the receiver is being chosen, so the capture has to start
        // before Open.
        ConfigManagerTesting::TraceLogCapture log;
        const auto session = Open(row.core, row.family, row.subfamily);
        ASSERT_TRUE(session->operation);
        // Kept in a named holder because the receiver pointer below is borrowed from this tree and
        // used to the end of the row.
        const Held<IProperty> tree = TreeOf(*session->operation);
        auto* receiver = dynamic_cast<TargetOperations::Property*>(EvxTrace::FindProperty(tree.get(), "Receiver"));
        ASSERT_NE(receiver, nullptr);
        if (row.failure != nullptr) {
            EXPECT_STREQ(receiver->GetDescription(), row.failure);
            EXPECT_EQ(receiver->GetNumSubProperties(), 0u);
            EXPECT_TRUE(Holds(log.Messages(), std::string("E Trace Operation PYLHV2STM: ") + row.failure));
            EXPECT_FALSE(session->operation->Enable(true));
            EXPECT_STREQ(session->operation->GetLastError(), row.failure);
            // The checks below compare the width and the transmitter, which are empty and null in
            // the rows that fail.
            continue;
        }
        EXPECT_STREQ(receiver->GetDescription(), "Selected receiver");
        EXPECT_EQ(EvxPropertyKitTesting::SubPropertyNames(receiver),
                  (Texts{"Port width", "Buffer size", "Trace Buffer Type", "Synchronize with target"}));
        EXPECT_EQ(StringChoiceOf(tree.get(), "Port width"), row.width);
        ASSERT_TRUE(session->operation->Enable(true)) << session->operation->GetLastError();
        EXPECT_EQ(Written(row.core).drmXmtr, row.transmitter);
        // Ties the pin count in the file to the choice shown: "4 pin" has to be stored as 4.
        EXPECT_EQ(std::to_string(Written(row.core).numPins) + " pin", row.width.value);
    }
}

// Follows the four options both ways: from a saved file into the tree, then from edits in the tree
// back to the file through Enable.
TEST_F(RivoManagerTest, TheOptionsOfTheSettingsFile)
{
    Save("rivo_settings_chosen.xml");
    const auto session = Open();
    {
        // The scope releases this tree before the edits; the later check fetches a new one, so
        // that it reads the values the operation kept.
        const Held<IProperty> tree = TreeOf(*session->operation);
        EXPECT_EQ(StringChoiceOf(tree.get(), "Port width"), (StringChoice{kAllWidths, "2 pin"}));
        // Taken from the settings class itself, because the file stores an index into this same
        // table.
        const Texts sizes(std::begin(ChannelSettings::kBufSizeChoices), std::end(ChannelSettings::kBufSizeChoices));
        EXPECT_EQ(StringChoiceOf(tree.get(), "Buffer size"), (StringChoice{sizes, "2 MB"}));
        EXPECT_EQ(StringChoiceOf(tree.get(), "Trace Buffer Type"),
                  (StringChoice{{"Stop-on-full", "Circular"}, "Circular"}));
        EXPECT_FALSE(EvxTrace::GetBooleanProperty(tree.get(), "Synchronize with target"));
        auto* width = dynamic_cast<TargetOperations::Property*>(EvxTrace::FindProperty(tree.get(), "Port width"));
        EXPECT_STREQ(width->GetDescription(), "Port width");
    }

    Edit(*session->operation, [](IProperty* tree) {
        SetString(tree, "Port width", "4 pin");
        SetString(tree, "Buffer size", "64 MB");
        SetString(tree, "Trace Buffer Type", "Stop-on-full");
        SetBoolean(tree, "Synchronize with target", true);
    });
    // A size that is not among the choices keeps the one before.
    Edit(*session->operation, [](IProperty* tree) { SetString(tree, "Buffer size", "3 MB"); });
    {
        const Held<IProperty> tree = TreeOf(*session->operation);
        EXPECT_EQ(StringChoiceOf(tree.get(), "Port width").value, "4 pin");
        // The refused "3 MB" leaves the last accepted size, not the one loaded from the file.
        EXPECT_EQ(StringChoiceOf(tree.get(), "Buffer size").value, "64 MB");
        EXPECT_EQ(StringChoiceOf(tree.get(), "Trace Buffer Type").value, "Stop-on-full");
        EXPECT_TRUE(EvxTrace::GetBooleanProperty(tree.get(), "Synchronize with target"));
    }

    ASSERT_TRUE(session->operation->Enable(true)) << session->operation->GetLastError();
    // The log runs from the first match to its end, so a single line means one configuration and
    // no call after it.
    EXPECT_EQ(CallsFrom("ConfigureChannel"), Texts{"ConfigureChannel vell2/Armv8a_0 " + SettingsOf(kCore)});
    const ChannelSettings written = Written();
    EXPECT_EQ(written.numPins, 4u);
    // The size is stored by its place in the table: "64 MB" is index 8, counted from "256 kB" at
    // 0.
    EXPECT_EQ(written.bufSizeCurrent, 8u);
    EXPECT_TRUE(written.isStopOnFull);
    EXPECT_TRUE(written.isSync);
    // The pin map is the receiver's to choose, the key is never kept; the
    // other library-wide values stay.
    const Texts lines = QxTesting::ReadLines(SettingsOf(kCore));
    // The raw lines show that the element is still written, only empty.
    EXPECT_TRUE(Holds(lines, "\t<pin_map></pin_map>")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(Holds(lines, "\t<drm_key></drm_key>"));
    EXPECT_TRUE(Holds(lines, "\t<drm_type>pylhv2</drm_type>"));
}

// One value out of range discards the whole file, not just that value: index 12 has no entry in
// the size table, so width and synchronization return to their defaults too. Unlike the on-chip
// buffer's manager, this one replaces the unusable file at once, before any Enable.
TEST_F(RivoManagerTest, ABufferSizeIndexBeyondTheChoicesIsAnUnusableFile)
{
    Save("rivo_settings_bufsize_12.xml");
    ConfigManagerTesting::TraceLogCapture log;
    const auto session = Open();
    EXPECT_TRUE(Holds(log.Messages(), "W RIVO Receiver : failed to load settings, overwriting file with defaults : "
                                      "unsupported buffer size index (12)"));
    const ChannelSettings written = Written();
    EXPECT_EQ(written.bufSizeCurrent, 0u);
    EXPECT_EQ(written.numPins, 1u);
    EXPECT_TRUE(written.isSync) << "the defaults";
    const Held<IProperty> tree = TreeOf(*session->operation);
    EXPECT_EQ(StringChoiceOf(tree.get(), "Buffer size").value, "256 kB");
}

// The first Enable of a manager leaves a running recording alone, as that manager has not set up
// the channel. Once it has, a later Enable stops a recording under way before configuring again.
// The count of stops goes 0, 1, stays 1 with no recording running, stays 1 for the copy's first
// Enable and reaches 2 at its second.
TEST_F(RivoManagerTest, ARecordingIsStoppedOnlyByAManagerThatConfiguredTheChannel)
{
    const auto session = Open();
    const auto recording = [this](bool on) {
        // Event 6 reports that a recording began and event 11 that it ended.
        pipeFactory_.QueueChannelEvent(kCore, on ? 6 : 11);
        // Waits for delivery, so that the next Enable sees the new state.
        ASSERT_TRUE(pipeFactory_.WaitForDeliveries());
    };
    const auto stops = [this] {
        const Texts calls = pipeFactory_.CallLog();
        return std::count(calls.begin(), calls.end(), "StopRecording vell2/Armv8a_0");
    };
    recording(true);
    ASSERT_TRUE(session->operation->Enable(true));
    EXPECT_EQ(stops(), 0) << "not configured before";
    ASSERT_TRUE(session->operation->Enable(true));
    // The log starts at the first driver request, which shows that the first Enable made none. The
    // second configures again without any changed option, where the on-chip buffer's manager would
    // skip it.
    EXPECT_EQ(CallsFrom("GetChannelDriver"), (Texts{"GetChannelDriver vell2/Armv8a_0", "StopRecording vell2/Armv8a_0",
                                                   "ConfigureChannel vell2/Armv8a_0 " + SettingsOf(kCore)}));
    recording(false);
    ASSERT_TRUE(session->operation->Enable(true));
    EXPECT_EQ(stops(), 1) << "stopped already";

    // A copy's manager has configured nothing yet.
    recording(true);
    const Held<TargetOperations::IOperation> copy(session->operation->Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(StringChoiceOf(TreeOf(*copy).get(), "Port width"), (StringChoice{kAllWidths, "1 pin"}));
    ASSERT_TRUE(copy->Enable(true)) << copy->GetLastError();
    EXPECT_EQ(stops(), 1);
    // The recording reported above was never ended, so now that the copy has configured the
    // channel, this call has to stop it.
    ASSERT_TRUE(copy->Enable(true));
    EXPECT_EQ(stops(), 2);
}

// Whether the stop or the configuration fails, the operation must show what the channel really
// runs with: the edit to "2 pin" is dropped and "1 pin" comes back. The error text is the
// exception's own only when ConfigureChannel throws a lumen error.
TEST_F(RivoManagerTest, ARefusedConfigurationShowsTheAppliedOptionsAgain)
{
    const struct {
        const char* name;
        std::function<void(ConfigManagerTesting::PipeFactoryDouble&)> arrange;
        const char* error;
    } cases[] = {
        {"the recording cannot be stopped",
         [](ConfigManagerTesting::PipeFactoryDouble& pipeFactory) {
             // The stop is attempted only for a running recording, so one has to be reported
             // before StopRecording is set to throw.
             pipeFactory.QueueChannelEvent(kCore, 6);
             ASSERT_TRUE(pipeFactory.WaitForDeliveries());
             pipeFactory.SetThrowing("StopRecording");
         },
         "could not halt the CPU"},
        {"a lumen error",
         [](ConfigManagerTesting::PipeFactoryDouble& pipeFactory) { pipeFactory.SetThrowing("ConfigureChannel"); },
         "ConfigureChannel failed"},
        {"another exception",
         [](ConfigManagerTesting::PipeFactoryDouble& pipeFactory) {
             pipeFactory.SetThrowing("ConfigureChannel", false);
         },
         "failed to configure channel"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // The throws are set through this double while the session uses the fixture's own, so the
        // rows rely on the two sharing their state.
        ConfigManagerTesting::PipeFactoryDouble pipeFactory;
        AddLiveSystem({"None", kRivo});
        // The settings are written before the channel is configured, so a refused row can leave "2
        // pin" in the file, and the next would then not start from "1 pin".
        RemoveReceiverSettings();
        const auto session = Open();
        // Has to succeed first: it gives the state to return to, and only a manager that has
        // configured the channel stops a recording.
        ASSERT_TRUE(session->operation->Enable(true));
        Edit(*session->operation, [](IProperty* tree) { SetString(tree, "Port width", "2 pin"); });
        row.arrange(pipeFactory);
        EXPECT_FALSE(session->operation->Enable(true));
        EXPECT_STREQ(session->operation->GetLastError(), row.error);
        EXPECT_EQ(StringChoiceOf(TreeOf(*session->operation).get(), "Port width").value, "1 pin") << "as applied";
    }
}

}  // namespace
