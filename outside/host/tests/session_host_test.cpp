// The host opens the live session: it loads qx_evxt_session by name, binds
// EVXT_GetSessionManager and lists the devices of a two-board target
// configuration with the ids their TAPs report, drives an operation of a
// CPU whose device the test platform library serves, and traces that CPU
// through the device's channel server, and decodes and saves what the CPU's
// route recorded.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ImageFetchTesting.h"
#include "ReferenceCounting.h"
#include "TdfFile.h"
#include "TargetOperationsHost.h"
#include "channel_server.h"
#include "config_sections.h"
#include "device_id_section.h"
#include "trace_header.h"
#include "dsp_stream_decoder_testing.h"
#include "platform/dynamic_library.h"
#include "qx_testing/temporary_folder.h"
#include "receiver_plugin.h"
#include "session.h"
#include "session_device.h"
#include "session_manager.h"
#include "session_testing/installed_receivers.h"
#include "session_testing/platform_database.h"
#include "session_testing/session_library.h"
#include "session_testing/target_configuration.h"
#include "session_testing/trace_header_writer.h"
#include "test_soc_controls.h"
#include "trace_decoder.h"
#include "trace_route.h"
#include "trace_testing/journal_client.h"

namespace {

using namespace SessionTesting;

// Registered during static initialization, so the platform database is set up before the first
// test body. googletest owns the object and deletes it, so nothing here may.
const auto* const kDatabase = ::testing::AddGlobalTestEnvironment(new PlatformDatabase());

// This test binds the library by hand, from opening it to calling the export. The other tests take
// the shorter way through BindSessionManager.
TEST(HostSession, ListsTheDevicesOfTheLiveSessionWithTheirIds)
{
    // The ids are simulated before the session connects. The two boards report theirs through
    // different registers, TAPSEL_TAPID behind the router and DEVICE_ID on the plain TAP, so both
    // ways of reading an id are covered.
    ASSERT_TRUE(SimulateTap("main_board/jtag_router", {{"TAPSEL_TAPID", 0x2B80002F}}));
    ASSERT_TRUE(SimulateTap("aux_board/soc_tap", {{"DEVICE_ID", 0x0C302001}}));
    TargetConfiguration configuration({BoardWithTaps("main_board", {"jtag_router"}, kRouterProcessorId),
                                       BoardWithTaps("aux_board", {"soc_tap"})});

    Platform::LibraryHandle library = Platform::OpenLibrary("qx_evxt_session");
    ASSERT_NE(library, nullptr) << Platform::LastLibraryErrorText();
    // The cast alone gives the symbol its signature. The compiler cannot check it against the
    // export, so EVXT_GetSessionManager_t has to match what the library defines.
    const auto getSessionManager =
        reinterpret_cast<EvxTrace::EVXT_GetSessionManager_t>(Platform::FindSymbol(library, "EVXT_GetSessionManager"));
    ASSERT_NE(getSessionManager, nullptr);
    EvxTrace::ISessionManager_t* manager = getSessionManager();
    ASSERT_NE(manager, nullptr);

    std::string error;
    EvxTrace::ISession_t* session = manager->ConnectToSession(error);
    ASSERT_NE(session, nullptr) << error;
    // The count is asserted before the listing, because the array below has exactly two slots and
    // devices[1] is used later.
    ASSERT_EQ(session->GetNumDevices(), 2);
    EvxTrace::IDevice_t* devices[2] = {};
    session->GetDevices(devices, 2);
    std::vector<std::pair<std::string, uint32_t>> listed;
    for (EvxTrace::IDevice_t* device : devices) {
        ASSERT_NE(device, nullptr);
        listed.emplace_back(device->GetName(), device->GetDeviceId());
    }
    // The expected order is aux_board first, although the configuration names main_board first.
    // The index in the next check depends on this order.
    EXPECT_EQ(listed, (std::vector<std::pair<std::string, uint32_t>>{{"aux_board", 0x0C302001},
                                                                     {"main_board", 0x2B80002F}}));
    // Pointers are compared, not names: the lookup by CPU must return the very device object that
    // the listing returned.
    EXPECT_EQ(session->GetDeviceForCpu("main_board/jtag_router_core", error), devices[1]);

    // The manager is shared by the tests of this process, so each test disconnects what it
    // connected and leaves no live session to the next.
    manager->DisconnectSession(session);
    EXPECT_FALSE(manager->HasLiveSession());
}

// Two boards set the cases apart: one whose id the test platform library serves, and one with an
// id nobody serves, which must still be listed as a device.
TEST(HostSession, EnablesAnOperationOnACpuOfASupportedDevice)
{
    constexpr uint32_t kArmCoreId = 0x41000400;
    ASSERT_TRUE(SimulateTap("soc/tap", {{"TAPSEL_TAPID", kTestSocIdA}}));
    ASSERT_TRUE(SimulateTap("other/tap", {{"TAPSEL_TAPID", 0x12345678}}));
    // The third field of cpu0 names "tap", which ties the CPU to the TAP that reports kTestSocIdA.
    // That id decides which device serves the CPU.
    TargetConfiguration configuration(
        {Board{"soc", {{"tap", kTapProcessorId, ""}, {"cpu0", kArmCoreId, "tap"}}}, BoardWithTaps("other", {"tap"})});
    EvxTrace::ISessionManager_t* manager = BindSessionManager();
    ASSERT_NE(manager, nullptr);
    std::string error;
    EvxTrace::ISession_t* session = manager->ConnectToSession(error);
    ASSERT_NE(session, nullptr) << error;

    {
        // The block ends before DisconnectSession, so both counted references are dropped while
        // the session still exists. The operation, declared second, goes before its server.
        ReferenceCounting::Held<TargetOperations::IOperationServer> server(
            session->GetEvxOperationServer("soc/cpu0", error));
        ASSERT_NE(server, nullptr) << error;
        ReferenceCounting::Held<TargetOperations::IOperation> operation(server->CreateOperation());
        ASSERT_NE(operation, nullptr);
        EXPECT_TRUE(operation->Enable(true));
        // GetOperations is given no capacity, so the count is asserted first to be sure that the
        // one-slot array is enough.
        ASSERT_EQ(server->GetNumOperations(), 1u);
        TargetOperations::IOperation* listed[1] = {};
        server->GetOperations(listed);
        EXPECT_EQ(listed[0], operation.get());
        // The listing hands out a reference of its own in a raw pointer, which has to be released
        // by hand. The Held object above releases only the one from CreateOperation.
        listed[0]->Release();
    }

    EvxTrace::IDevice_t* other = session->GetDevice("other", error);
    ASSERT_NE(other, nullptr) << error;
    EXPECT_EQ(other->GetName(), "other");
    EXPECT_EQ(other->GetDeviceId(), 0x12345678u);
    // A null server is the expected answer here, not a failure: the device is known by name and
    // id, but no platform library supports it.
    EXPECT_EQ(session->GetEvxOperationServer("other/tap_core", error), nullptr) << "an unknown id serves nothing";

    manager->DisconnectSession(session);
    EXPECT_FALSE(manager->HasLiveSession());
}

// The test acts as the target, publishing statuses and scripting samples, and as the host,
// reading, saving and listening. The journal at the end ties both sides together.
TEST(HostSession, TracesACpuThroughTheChannelServerOfItsDevice)
{
    constexpr uint32_t kArmCoreId = 0x41000400;
    const InstalledReceivers receivers;
    ASSERT_TRUE(TestSocTesting::Script("reset", ""));
    ASSERT_TRUE(SimulateTap("soc/tap", {{"TAPSEL_TAPID", kTestSocIdA}}));
    TargetConfiguration configuration({Board{"soc", {{"tap", kTapProcessorId, ""}, {"cpu0", kArmCoreId, "tap"}}}});
    EvxTrace::ISessionManager_t* manager = BindSessionManager();
    ASSERT_NE(manager, nullptr);
    std::string error;
    EvxTrace::ISession_t* session = manager->ConnectToSession(error);
    ASSERT_NE(session, nullptr) << error;
    // The session keeps a raw pointer to the client, and the client writes to the journal. Both
    // must therefore outlive DisconnectSession, which still sends the shutdown notice.
    TraceTesting::Journal journal;
    TraceTesting::JournalClient client{"host", journal};
    session->RegisterForTraceEvents(&client);

    // The channel server is reached through IDeviceSession_t, not the IDevice_t that GetDevice
    // returns. A missing device and a failed cast both end as null at the assertion.
    auto* device = dynamic_cast<EvxTrace::IDeviceSession_t*>(session->GetDevice("soc", error));
    ASSERT_NE(device, nullptr) << error;
    Qx::Kel::Trace::CChannelServer* server = device->GetChannelServer();
    ASSERT_NE(server, nullptr);
    ASSERT_EQ(server->GetNumRcvrs(), kReceiverCount);
    // The receiver is selected before the driver is asked for, since the driver is looked up by
    // CPU name alone and nothing in that call names a receiver.
    server->SelectRcvr("soc/cpu0", kEtbIndex);

    // The route sets up, then records, as its status thread reports it.
    EvxTrace::TraceStatus_t status;
    status.code = 4;
    status.text = "Configuring Trace";
    // Both statuses carry the same code and text. The journal below shows a single start for them
    // and a progress entry for 60 only, none for 30.
    for (const int32_t progress : {30, 60}) {
        status.progress = progress;
        ASSERT_TRUE(TestSocTesting::PublishStatus("soc", "ArmCore_0", "ETB", status));
    }
    // The new code closes the setup: the journal shows its end before the recording state. The
    // trailing space of the text must survive, as the expected entry has it too.
    status.code = 8;
    status.text = "Recording trace data ";
    status.progress = -1;
    ASSERT_TRUE(TestSocTesting::PublishStatus("soc", "ArmCore_0", "ETB", status));

    Qx::Kel::Trace::CChannelDriver* driver = nullptr;
    server->GetChannelDriver("soc/cpu0", &driver);
    ASSERT_NE(driver, nullptr);
    TestSocTesting::Script("available", "20");
    std::vector<uint64_t> samples(20);
    uint32_t read = 0;
    driver->SeekReadTraceData(0, 20, samples.data(), &read);
    // This assertion is fatal because a short read would leave zeros in the tail of samples and
    // make the comparison below misleading.
    ASSERT_EQ(read, 20u);
    std::vector<uint64_t> expected(20);
    for (uint64_t index = 0; index < expected.size(); ++index) {
        expected[index] = index;
    }
    EXPECT_EQ(samples, expected) << "sample i of the test SoC's route holds i";

    const QxTesting::TemporaryFolder folder;
    driver->SaveFile(folder / "trace.bin", 2);
    const std::string bytes = QxTesting::ReadFile(folder / "trace.bin");
    // The file is the bare samples in the host's byte order, with no header: 20 samples of 8 bytes
    // make 160 bytes.
    EXPECT_EQ(bytes, std::string(reinterpret_cast<const char*>(expected.data()), expected.size() * sizeof(uint64_t)));

    // The journal is checked only after the disconnect, since its last expected entry, the
    // shutdown, is sent by it. The match is exact, so an additional notification fails the test.
    manager->DisconnectSession(session);
    EXPECT_THAT(journal.Calls(),
                ::testing::ElementsAre("host: channel soc/cpu0 20 Tracing CPU Added",
                                       "host: start soc/cpu0 1 Configuring Trace",
                                       "host: channel soc/cpu0 3 Configuring Trace",
                                       "host: progress soc/cpu0 1 Configuring Trace 60",
                                       "host: end soc/cpu0 1 Configuring Trace",
                                       "host: channel soc/cpu0 6 Recording trace data ", "host: shutdown"));
}

// This test covers the path from a route to its decoder: what the decoder is handed when it is
// created, then which sections its save leaves in the file.
TEST(HostSession, DecodesAndSavesWhatARouteRecorded)
{
    constexpr uint32_t kArmCoreId = 0x41000400;
    const InstalledReceivers receivers;
    // The reset has to come before the other Script calls. Run after them, it would drop the
    // decoder name set on the next line.
    ASSERT_TRUE(TestSocTesting::Script("reset", ""));
    TestSocTesting::Script("decoder", "DspStreamDecoder");
    ASSERT_TRUE(SimulateTap("soc/tap", {{"TAPSEL_TAPID", kTestSocIdA}}));
    TargetConfiguration configuration({Board{"soc", {{"tap", kTapProcessorId, ""}, {"cpu0", kArmCoreId, "tap"}}}});
    EvxTrace::ISessionManager_t* manager = BindSessionManager();
    ASSERT_NE(manager, nullptr);
    std::string error;
    EvxTrace::ISession_t* session = manager->ConnectToSession(error);
    ASSERT_NE(session, nullptr) << error;
    auto* device = dynamic_cast<EvxTrace::IDeviceSession_t*>(session->GetDevice("soc", error));
    ASSERT_NE(device, nullptr) << error;
    Qx::Kel::Trace::CChannelServer* server = device->GetChannelServer();
    ASSERT_NE(server, nullptr);
    server->SelectRcvr("soc/cpu0", kEtbIndex);
    Qx::Kel::Trace::CChannelDriver* driver = nullptr;
    server->GetChannelDriver("soc/cpu0", &driver);
    ASSERT_NE(driver, nullptr);

    EvxTrace::IDevice_t::RouteList routes;
    device->GetTraceRoutesForCpu("soc/cpu0", routes);
    ASSERT_FALSE(routes.empty());
    // The driver was fetched with the ETB selected, so the route that creates the decoder must be
    // the ETB's as well.
    ASSERT_EQ(routes.front()->GetReceiverType(), "ETB");
    EvxTrace::CpuInfo_t cpu;
    // Only the name is filled in. The checks below expect the decoder to receive the platform's
    // cpuId, so the rest of the description is completed on the way.
    cpu.name = "soc/cpu0";
    EvxTrace::TraceDecoder_t* decoder = routes.front()->CreateTraceDecoder(driver, cpu, "", nullptr, error);
    ASSERT_NE(decoder, nullptr) << error;

    const DspStreamDecoderReceived received = DspStreamDecoderTesting::Received();
    EvxTrace::CpuInfo_t platformCpu;
    ASSERT_TRUE(device->GetCpuInfo("soc/cpu0", platformCpu, error)) << error;
    EXPECT_EQ(received.cpuId, platformCpu.cpuId);
    EXPECT_NE(received.dataSource, nullptr);
    // Two null pointers would also compare equal, so the check that follows makes sure a program
    // source really exists.
    EXPECT_EQ(received.programDataSource, decoder->GetProgramDataSource());
    EXPECT_NE(received.programDataSource, nullptr);
    EXPECT_EQ(received.chipIdLookup, device->GetChipIdLookup());
    EXPECT_EQ(received.configManager, decoder->GetDeviceConfigManager());

    const QxTesting::TemporaryFolder folder;
    const std::string tdf = folder / "trace.tdf";
    TdfFile::Create(tdf.c_str());
    decoder->SaveFile(tdf, 0);
    // Sections are looked up by name and version, and EVXCONFIG is the one at version 2. The size
    // starts at 0, so a lookup that finds nothing and stores nothing fails the check.
    for (const auto& [name, version] : {std::make_pair("DEVID", 1u), std::make_pair("QXDecode", 1u),
                                        std::make_pair("EVXCONFIG", 2u), std::make_pair("BinTraceData", 1u)}) {
        uint32_t size = 0;
        TdfFile::GetSectionSize(tdf.c_str(), name, version, size);
        EXPECT_GT(size, 0u) << name;
    }
    // The decoder works on the session's driver and device, so it is released before the session
    // ends.
    decoder->Release();
    manager->DisconnectSession(session);
}

// The test has two halves, a live capture saved to a file and a session over that file. The
// scripted "Trace Mode" is 3 in the first and 9 in the second, which shows where each later answer
// comes from.
TEST(HostSession, ReopensASavedCaptureAsAFileSessionThatAnswersFromTheFile)
{
    // The test SoC's DSP core: its CPU family is the DSP family, so the
    // capture keeps its settings in "EVXCONFIG".
    constexpr uint32_t kDspCoreId = 0x05000000;
    const std::string cpuName = "soc/dsp0";
    const InstalledReceivers receivers;
    ASSERT_TRUE(TestSocTesting::Script("reset", ""));
    TestSocTesting::Script("decoder", "DspStreamDecoder");
    TestSocTesting::Script("attribute", "3");
    ASSERT_TRUE(SimulateTap("soc/tap", {{"TAPSEL_TAPID", kTestSocIdA}}));
    TargetConfiguration configuration({Board{"soc", {{"tap", kTapProcessorId, ""}, {"dsp0", kDspCoreId, "tap"}}}});
    EvxTrace::ISessionManager_t* manager = BindSessionManager();
    ASSERT_NE(manager, nullptr);
    std::string error;

    // Capture on the live session and save it with a header of the CPU.
    EvxTrace::ISession_t* live = manager->ConnectToSession(error);
    ASSERT_NE(live, nullptr) << error;
    auto* liveDevice = dynamic_cast<EvxTrace::IDeviceSession_t*>(live->GetDeviceForCpu(cpuName, error));
    ASSERT_NE(liveDevice, nullptr) << error;
    liveDevice->SetProgramFile(cpuName, "prog.out");
    Qx::Kel::Trace::CChannelServer* server = liveDevice->GetChannelServer();
    ASSERT_NE(server, nullptr);
    server->SelectRcvr(cpuName.c_str(), kEtbIndex);
    Qx::Kel::Trace::CChannelDriver* driver = nullptr;
    server->GetChannelDriver(cpuName.c_str(), &driver);
    ASSERT_NE(driver, nullptr);
    TestSocTesting::Script("available", "8");
    EvxTrace::CpuInfo_t cpu;
    ASSERT_TRUE(liveDevice->GetCpuInfo(cpuName, cpu, error)) << error;
    // The name is a raw pointer into cpuName, which must outlive cpu. Because cpuName belongs to
    // the test, cpu can still be used for the file's decoder after the live session is gone.
    cpu.name = cpuName.c_str();
    EvxTrace::TraceDecoder_t* decoder =
        liveDevice->CreateTraceDecoder(driver, "ETB", cpu, "prog.out", nullptr, error);
    ASSERT_NE(decoder, nullptr) << error;

    const QxTesting::TemporaryFolder folder;
    const std::string tdf = folder / "capture.tdf";
    // The file with its header is laid down first and SaveFile then adds the decoder's sections.
    // In the opposite order, writing the file would replace what had been saved.
    QxTesting::WriteFile(tdf, TraceDataFileWithHeader(CaptureHeader(cpu, cpuName, "ETB", "prog.out")));
    decoder->SaveFile(tdf, 0);
    decoder->Release();
    // With the live session closed before the file is opened, the answers checked below cannot
    // come from it.
    manager->DisconnectSession(live);

    // The file's session: the recorded device and CPU, no target.
    ASSERT_TRUE(TestSocTesting::Script("reset", ""));
    TestSocTesting::Script("decoder", "DspStreamDecoder");
    // The platform now answers 9 while the file holds 3, so a setting wrongly taken from the
    // platform would be noticed.
    TestSocTesting::Script("attribute", "9");
    EvxTrace::ISession_t* recorded = manager->ConnectToSession(tdf, error);
    ASSERT_NE(recorded, nullptr) << error;
    EXPECT_EQ(manager->GetTdfSessions(), std::vector<std::string>{tdf});
    ASSERT_EQ(recorded->GetNumDevices(), 1);
    auto* device = dynamic_cast<EvxTrace::IDeviceSession_t*>(recorded->GetDeviceForCpu(cpuName, error));
    ASSERT_NE(device, nullptr) << error;
    EXPECT_EQ(device->GetName(), "soc");
    EXPECT_EQ(device->GetDeviceId(), kTestSocIdA);
    EXPECT_FALSE(device->IsLive());
    // A file session has no target behind it, so null is the right answer for both the operation
    // server and the sync mode.
    EXPECT_EQ(recorded->GetEvxOperationServer(cpuName, error), nullptr);
    EXPECT_EQ(recorded->GetSyncMode(cpuName, error), nullptr);
    EXPECT_EQ(device->GetProgramFile(cpuName), "prog.out");
    std::string value;
    int32_t type = 0;
    ASSERT_TRUE(device->GetTraceAttribute(cpuName, "ETB", "Trace Mode", value, type, error)) << error;
    EXPECT_EQ(value, "3") << "the recorded setting, not the platform's";
    // The capture was made with the ETB, so the file has no setting for this receiver type and the
    // platform's 9 is returned.
    ASSERT_TRUE(device->GetTraceAttribute(cpuName, "Vanta Trace", "Trace Mode", value, type, error)) << error;
    EXPECT_EQ(value, "9");

    // A decoder over the file resolves the program from its image only.
    Qx::Kel::Trace::CChannelServer* fileServer = device->GetChannelServer();
    ASSERT_NE(fileServer, nullptr);
    fileServer->SelectRcvr(cpuName.c_str(), kEtbIndex);
    Qx::Kel::Trace::CChannelDriver* fileDriver = nullptr;
    fileServer->GetChannelDriver(cpuName.c_str(), &fileDriver);
    ASSERT_NE(fileDriver, nullptr);
    EvxTrace::TraceDecoder_t* fileDecoder = device->CreateTraceDecoder(fileDriver, "ETB", cpu, "", nullptr, error);
    ASSERT_NE(fileDecoder, nullptr) << error;
    // Received() now describes the decoder just created, not the one of the live capture, which
    // was released earlier.
    EXPECT_TRUE(DspStreamDecoderTesting::Received().fromFile);
    EXPECT_EQ(ImageFetchTesting::LiveResolveOption(), static_cast<int>(Qx::Kel::Trace::ResolveFromImage));
    EXPECT_THAT(ImageFetchTesting::LiveFileNames(), ::testing::Contains("prog.out"));
    fileDecoder->Release();

    // The sections as saved.
    using namespace EvxTrace::ConfigFile;
    DeviceIdRecord_t devices;
    // From here on the sections are loaded straight from the file, without the session, so the
    // saved content itself is checked.
    ASSERT_TRUE(ChipIdLookup_t(tdf, kFormattedCompressed).Load(devices, error)) << error;
    ASSERT_EQ(devices.devices.size(), 1u);
    EXPECT_EQ(devices.devices.front().deviceName, "soc");
    EXPECT_EQ(devices.devices.front().deviceId, kTestSocIdA);
    std::vector<std::string> processors;
    for (const ProcessorEntry_t& processor : devices.processors) {
        processors.push_back(processor.processorName);
    }
    // The TAP is recorded as a processor along with the DSP. The order is not that of the
    // configuration, which declares the TAP first.
    EXPECT_THAT(processors, ::testing::ElementsAre("soc/dsp0", "soc/tap"));
    TraceDecodeInfo_t decode;
    ASSERT_TRUE(TraceDecode_t(tdf, kFormattedCompressed).Load(decode, error)) << error;
    EXPECT_EQ(decode.decoderName, "DspStreamDecoder");
    EXPECT_EQ(decode.dataType, 4);
    EXPECT_EQ(decode.dataFormat, 2);
    DeviceConfigSettings_t settings;
    ASSERT_TRUE(DeviceConfig_t(tdf, kFormattedCompressed, kDspConfig).Load(settings, error)) << error;
    EXPECT_EQ(settings.at("Trace Mode"), "3");

    // Disconnecting also takes the file off the manager's list of open files, which held exactly
    // this path.
    manager->DisconnectSession(recorded);
    EXPECT_TRUE(manager->GetTdfSessions().empty());
}

}  // namespace
