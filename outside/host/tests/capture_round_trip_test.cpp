// The host captures trace of a vell2 DSP core from end to end: it loads
// qx_evxt_session by name, connects to a board whose TAP reports vell2's id,
// records Q5x_0's trace into its trace buffer router on the simulated target
// (vell2_board.h), saves the capture with its decoder into a trace data
// file, and opens that file again as a session that answers from what was
// saved.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ImageFetchTesting.h"
#include "TdfFile.h"
#include "channel_server.h"
#include "chip_id_lookup.h"
#include "config_sections.h"
#include "corvane3_ids.h"
#include "cpu_descriptor.h"
#include "device_id_section.h"
#include "dsp_stream_decoder_testing.h"
#include "host_testing/vell2_board.h"
#include "program_data_source.h"
#include "qx_testing/temporary_folder.h"
#include "receiver_plugin.h"
#include "session.h"
#include "session_device.h"
#include "session_manager.h"
#include "session_testing/installed_receivers.h"
#include "session_testing/platform_database.h"
#include "session_testing/session_library.h"
#include "session_testing/trace_header_writer.h"
#include "trace_decoder.h"
#include "trace_header.h"
#include "trace_route.h"
#include "trace_testing/journal_client.h"

namespace {

using namespace SessionTesting;
using EvxTrace::Corvane3::kVell2DeviceId;

const auto* const kDatabase =
    ::testing::AddGlobalTestEnvironment(new PlatformDatabase(QX_HOST_TEST_DATA "/evx_trace_platform.xml"));

constexpr const char* kBoard = HostTesting::Vell2Board::kName;
constexpr const char* kCpu = HostTesting::Vell2Board::kQ5x;
constexpr const char* kEtb = "ETB";
constexpr const char* kProgram = "prog.out";
constexpr uint32_t kSectionVersion = 1;

// The words the router captures, two to a sample, the first low.
const std::vector<uint32_t> kCapturedWords = {0x11111111, 0x22222222, 0x33333333, 0x44444444,
                                              0x55555555, 0x66666666, 0x77777777, 0x88888888};

std::vector<uint64_t> SamplesOf(const std::vector<uint32_t>& words)
{
    std::vector<uint64_t> samples;
    for (std::size_t index = 0; index + 1 < words.size(); index += 2) {
        samples.push_back((uint64_t{words[index + 1]} << 32) | words[index]);
    }
    return samples;
}

std::string BytesOf(const std::vector<uint64_t>& samples)
{
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(uint64_t));
}

// The bytes of the file's "BinTraceData" section.
std::string SavedTraceBytes(const std::string& tdf)
{
    uint32_t size = 0;
    TdfFile::GetSectionSize(tdf.c_str(), "BinTraceData", kSectionVersion, size);
    std::string bytes(size, '\0');
    uint32_t read = 0;
    TdfFile::ReadSectionData(tdf.c_str(), "BinTraceData", kSectionVersion, bytes.data(), size, read);
    bytes.resize(read);
    return bytes;
}

// A channel driver of the test that serves the samples of a saved trace
// file's "BinTraceData" section; it records nothing and has no attributes.
class SavedSamplesDriver : public Qx::Kel::Trace::CChannelDriver {
public:
    SavedSamplesDriver(std::string cpuName, const std::string& tdf) : cpuName_(std::move(cpuName))
    {
        const std::string bytes = SavedTraceBytes(tdf);
        samples_.resize(bytes.size() / sizeof(uint64_t));
        std::memcpy(samples_.data(), bytes.data(), samples_.size() * sizeof(uint64_t));
    }

    void GetAttribute(const char* name, Qx::Kel::Trace::TraceAttribute& attribute) override
    {
        attribute.name = name;
        attribute.type = 0;
        attribute.value = "";
    }
    bool GetUserConfiguration() override { return false; }
    void SetConfiguration(const char*) override {}
    void StartRecording(uint8_t) override {}
    void StopRecording() override {}
    void ResumeRecording() override {}
    void SaveFile(std::string, int32_t) override {}
    void LoadFile(std::string, uint32_t, int32_t) override {}
    void SeekReadTraceData(uint32_t firstSample, uint32_t sampleCount, uint64_t* buffer,
                           uint32_t* samplesRead) override
    {
        uint32_t read = 0;
        for (uint64_t index = firstSample; buffer != nullptr && read < sampleCount && index < samples_.size();
             ++index) {
            buffer[read++] = samples_[index];
        }
        if (samplesRead != nullptr) {
            *samplesRead = read;
        }
    }
    uint32_t GetNumSamples() override { return static_cast<uint32_t>(samples_.size()); }
    const char* CpuName() override { return cpuName_.c_str(); }
    void GetChannelStatus(Qx::Kel::Trace::ChannelStatus& status) override { status = {}; }
    std::string GetTODStamp(int32_t, uintptr_t) override { return std::string(); }

private:
    std::string cpuName_;
    std::vector<uint64_t> samples_;
};

using HostTesting::Heard;

// The host on the vell2 board, with the session manager bound.
class Vell2Capture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(board.Ready());
        manager = BindSessionManager();
        ASSERT_NE(manager, nullptr);
    }

    HostTesting::Vell2Board board;
    EvxTrace::ISessionManager_t* manager = nullptr;
    std::string error;
};

TEST_F(Vell2Capture, ACaptureSavedWithItsDecoderOpensAgainAsAFileSession)
{
    const QxTesting::TemporaryFolder files;
    const std::string tdf = files / "capture.tdf";

    // Live: the core's trace into its router through the channel server.
    EvxTrace::ISession_t* live = manager->ConnectToSession(error);
    ASSERT_NE(live, nullptr) << error;
    auto* liveDevice = dynamic_cast<EvxTrace::IDeviceSession_t*>(live->GetDeviceForCpu(kCpu, error));
    ASSERT_NE(liveDevice, nullptr) << error;
    EXPECT_EQ(liveDevice->GetName(), kBoard);
    EXPECT_EQ(liveDevice->GetDeviceId(), kVell2DeviceId);
    EXPECT_TRUE(liveDevice->IsLive());
    liveDevice->SetProgramFile(kCpu, kProgram);

    Qx::Kel::Trace::CChannelServer* server = liveDevice->GetChannelServer();
    ASSERT_NE(server, nullptr);
    TraceTesting::Journal journal;
    TraceTesting::JournalClient client{"host", journal};
    server->RegisterForEvents(&client);
    server->SelectRcvr(kCpu, kEtbIndex);
    Qx::Kel::Trace::CChannelDriver* driver = nullptr;
    server->GetChannelDriver(kCpu, &driver);
    ASSERT_NE(driver, nullptr);
    driver->StartRecording(true);
    EXPECT_TRUE(Heard(journal, std::string("host: channel ") + kCpu + " 6 "))
        << "the client hears Recording:\n" << journal.Text();
    board.Q5Path().Router().Capture(kCapturedWords);
    driver->StopRecording();
    const std::vector<uint64_t> captured = SamplesOf(kCapturedWords);
    std::vector<uint64_t> samples(captured.size() + 2, 0xBAD);
    uint32_t read = 0;
    driver->SeekReadTraceData(0, static_cast<uint32_t>(samples.size()), samples.data(), &read);
    samples.resize(read);
    EXPECT_EQ(samples, captured);

    // The route's decoder, over the channel and the CPU as the channel
    // server records it, resolves the program from the image and the target.
    Qx::Kel::Trace::CpuDescriptor cpu;
    server->GetTracingCpuInfo(kCpu, &cpu);
    cpu.name = kCpu;
    EvxTrace::TraceRoute_t* route = liveDevice->GetTraceRoute(kCpu, kEtb, error);
    ASSERT_NE(route, nullptr) << error;
    EvxTrace::TraceDecoder_t* decoder = route->CreateTraceDecoder(driver, cpu, kProgram, nullptr, error);
    ASSERT_NE(decoder, nullptr) << error;
    EXPECT_EQ(ImageFetchTesting::LiveResolveOption(), static_cast<int>(Qx::Kel::Trace::ResolveFromImageAndTarget));
    EXPECT_THAT(ImageFetchTesting::LiveFileNames(), ::testing::Contains(kProgram));

    // What the live session answers, for the file's session to give back.
    std::string traceMode;
    int32_t traceModeType = 0;
    ASSERT_TRUE(liveDevice->GetTraceAttribute(kCpu, kEtb, "Trace Mode", traceMode, traceModeType, error)) << error;
    Qx::Kel::Trace::ChipIdEntry* liveEntry = liveDevice->GetChipIdLookup()->FindEntry(kCpu);
    ASSERT_NE(liveEntry, nullptr);
    const std::string atbId = liveEntry->GetCharacteristic("DEV_CHAR_ATB_ID");
    EXPECT_FALSE(atbId.empty());

    // A new trace data file: the header of the CPU, then the decoder's save.
    QxTesting::WriteFile(tdf, TraceDataFileWithHeader(CaptureHeader(cpu, kCpu, kEtb, kProgram)));
    decoder->SaveFile(tdf, 0);
    decoder->Release();
    server->UnRegister(&client);
    manager->DisconnectSession(live);
    EXPECT_FALSE(manager->HasLiveSession());

    // The file's session: the recorded device and CPU, no target.
    EvxTrace::ISession_t* recorded = manager->ConnectToSession(tdf, error);
    ASSERT_NE(recorded, nullptr) << error;
    ASSERT_EQ(recorded->GetNumDevices(), 1);
    auto* device = dynamic_cast<EvxTrace::IDeviceSession_t*>(recorded->GetDeviceForCpu(kCpu, error));
    ASSERT_NE(device, nullptr) << error;
    EXPECT_EQ(device->GetName(), kBoard);
    EXPECT_EQ(device->GetDeviceId(), kVell2DeviceId);
    EXPECT_FALSE(device->IsLive());
    EXPECT_EQ(recorded->GetEvxOperationServer(kCpu, error), nullptr);
    EXPECT_EQ(recorded->GetCaptureOperationServer(kCpu, error), nullptr);
    EXPECT_EQ(recorded->GetSyncMode(kCpu, error), nullptr);
    EXPECT_EQ(recorded->GetStepPastBp(kCpu, error), nullptr);
    EXPECT_EQ(device->GetProgramFile(kCpu), kProgram);
    std::string value;
    int32_t type = 0;
    ASSERT_TRUE(device->GetTraceAttribute(kCpu, kEtb, "Trace Mode", value, type, error)) << error;
    EXPECT_EQ(value, traceMode);
    Qx::Kel::Trace::ChipIdEntry* entry = device->GetChipIdLookup()->FindEntry(kCpu);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetCharacteristic("DEV_CHAR_ATB_ID"), atbId);

    // A decoder over the file's samples resolves the program from the image
    // only.
    SavedSamplesDriver fileDriver(kCpu, tdf);
    EvxTrace::TraceDecoder_t* fileDecoder = device->CreateTraceDecoder(&fileDriver, kEtb, cpu, "", nullptr, error);
    ASSERT_NE(fileDecoder, nullptr) << error;
    EXPECT_TRUE(DspStreamDecoderTesting::Received().fromFile);
    EXPECT_EQ(ImageFetchTesting::LiveResolveOption(), static_cast<int>(Qx::Kel::Trace::ResolveFromImage));
    EXPECT_THAT(ImageFetchTesting::LiveFileNames(), ::testing::Contains(kProgram));
    fileDecoder->Release();
    manager->DisconnectSession(recorded);
    EXPECT_TRUE(manager->GetTdfSessions().empty());

    // The sections as saved.
    using namespace EvxTrace::ConfigFile;
    DeviceIdRecord_t devices;
    ASSERT_TRUE(ChipIdLookup_t(tdf, kFormattedCompressed).Load(devices, error)) << error;
    ASSERT_EQ(devices.devices.size(), 1u);
    EXPECT_EQ(devices.devices.front().deviceName, kBoard);
    EXPECT_EQ(devices.devices.front().deviceId, kVell2DeviceId);
    std::vector<std::string> processors;
    for (const ProcessorEntry_t& processor : devices.processors) {
        processors.push_back(processor.processorName);
    }
    EXPECT_THAT(processors, ::testing::Contains(kCpu));
    TraceDecodeInfo_t decode;
    ASSERT_TRUE(TraceDecode_t(tdf, kFormattedCompressed).Load(decode, error)) << error;
    EXPECT_EQ(decode.decoderName, "DspStreamDecoder");
    EXPECT_EQ(decode.dataType, 4);
    EXPECT_EQ(decode.dataFormat, 2);
    EXPECT_EQ(decode.atbId, std::stoul(atbId, nullptr, 16));
    DeviceConfigSettings_t settings;
    ASSERT_TRUE(DeviceConfig_t(tdf, kFormattedCompressed, kDspConfig).Load(settings, error)) << error;
    EXPECT_EQ(settings.at("Trace Mode"), traceMode);
    EXPECT_EQ(SavedTraceBytes(tdf), BytesOf(captured));
}

}  // namespace
