// The pipe factory as a host meets it on the live system: PipeFactory loaded
// by name over the real session library, whose live session is a target
// configuration of the test SoC (qx_evxt_testsoc, scripted by the tests).
// The factory's channel server traces the SoC's DSP core, the route answers
// the trace data kinds, the session builds the decoders, a capture saved
// through one factory reads back sample for sample through a later factory's
// file channel driver and its decoder, and every session ends with the
// factory that held it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "channel_server.h"
#include "cpu_descriptor.h"
#include "data_record_stream.h"
#include "data_source.h"
#include "device_numbers.h"
#include "dsp_stream_decoder_testing.h"
#include "fmtr_in.h"
#include "lumenToolsError.h"
#include "pipe_factory.h"
#include "platform/dynamic_library.h"
#include "qx_testing/temporary_folder.h"
#include "receiver_plugin.h"
#include "session_manager.h"
#include "session_testing/installed_receivers.h"
#include "session_testing/platform_database.h"
#include "session_testing/session_library.h"
#include "session_testing/target_configuration.h"
#include "session_testing/trace_header_writer.h"
#include "test_soc_controls.h"
#include "trace_testing/journal_client.h"

namespace {

using namespace SessionTesting;
using Qx::Kel::Trace::CChannelDriver;
using Qx::Kel::Trace::CChannelServer;
using Qx::Kel::Trace::CDeviceConfigManager;
using Qx::Kel::Trace::CFmtrIn;
using Qx::Kel::Trace::CPipeFactory;
using Qx::Kel::Trace::CProgramDataSource;
using Qx::Kel::Trace::CpuDescriptor;

const auto* const kDatabase = ::testing::AddGlobalTestEnvironment(new PlatformDatabase());

// The test SoC's DSP core; its route's sample i holds i.
constexpr std::uint32_t kDspCoreId = 0x05000000;
constexpr const char* kCpu = "soc/dsp0";
constexpr const char* kReceiver = "ETB";
constexpr std::uint32_t kCapturedSamples = 40;

template <typename Function>
Function Bind(const char* library, const char* name)
{
    return reinterpret_cast<Function>(Platform::FindSymbol(Platform::OpenLibrary(library), name));
}

// What a capture saved: its samples and the CPU record the channel server
// gave for it.
struct Capture {
    std::vector<std::uint64_t> samples;
    CpuDescriptor cpu;
};

// Every sample of the driver, read in pieces of the given size.
std::vector<std::uint64_t> ReadInPieces(CChannelDriver& driver, std::uint32_t piece)
{
    std::vector<std::uint64_t> samples;
    const std::uint32_t total = driver.GetNumSamples();
    for (std::uint32_t first = 0; first < total; first += piece) {
        std::vector<std::uint64_t> buffer(piece);
        std::uint32_t read = 0;
        driver.SeekReadTraceData(first, piece, buffer.data(), &read);
        samples.insert(samples.end(), buffer.begin(), buffer.begin() + read);
    }
    return samples;
}

// The samples of the first data record a data source gives from the start
// of its trace.
std::vector<std::uint64_t> ReadFromStart(Qx::Kel::Trace::CDataSourceBillow& source)
{
    std::vector<std::uint8_t> buffer(16 + 8 * kCapturedSamples);
    std::uint32_t written = 0;
    source.SeekReadTraceData(Qx::Kel::Trace::DataSeekStart, 0, buffer.data(),
                             static_cast<std::uint32_t>(buffer.size()), &written, 0, 0);
    Qx::Kel::Trace::DataRecordReader records(
        buffer.data(), written, Qx::Kel::Trace::DataElementFormat(Qx::Kel::Trace::DataElementFormat::kBytes));
    Qx::Kel::Trace::DataRecord record;
    if (records.Next(record) != Qx::Kel::Trace::DataRecordReader::kRecord ||
        record.type != Qx::Kel::Trace::DataRecordData) {
        return {};
    }
    std::vector<std::uint64_t> samples(record.count / 8);
    std::memcpy(samples.data(), record.elements, samples.size() * 8);
    return samples;
}

class PipeFactorySession : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(TestSocTesting::Script("reset", ""));
        TestSocTesting::Script("decoder", "DspStreamDecoder");
        ASSERT_TRUE(SimulateTap("soc/tap", {{"TAPSEL_TAPID", kTestSocIdA}}));
        create_ = Bind<Qx::Kel::Trace::CreatePipeFactoryFunction>(Qx::Kel::Trace::kPipeFactoryLibrary,
                                                                  Qx::Kel::Trace::kCreatePipeFactory);
        destroy_ = Bind<Qx::Kel::Trace::DestroyPipeFactoryFunction>(Qx::Kel::Trace::kPipeFactoryLibrary,
                                                                    Qx::Kel::Trace::kDestroyPipeFactory);
        ASSERT_NE(create_, nullptr) << Platform::LastLibraryErrorText();
        ASSERT_NE(destroy_, nullptr);
        manager_ = BindSessionManager();
        ASSERT_NE(manager_, nullptr);
    }

    // The channel server's record of the CPU it traces, named as the host
    // names it.
    static CpuDescriptor TracedCpu(CChannelServer& server)
    {
        CpuDescriptor cpu;
        server.GetTracingCpuInfo(kCpu, &cpu);
        cpu.name = kCpu;
        return cpu;
    }

    // Traces the CPU through a factory of its own, reads what the route
    // recorded and saves it with a header of the CPU, the way the debugger
    // saves a capture; the factory is gone afterwards.
    void SaveCapture(const std::string& path, Capture& capture)
    {
        CPipeFactory* factory = create_();
        ASSERT_NE(factory, nullptr);
        CChannelServer* server = nullptr;
        factory->CreateChannelServer(&server, false);
        ASSERT_NE(server, nullptr);
        server->SelectRcvr(kCpu, kEtbIndex);
        capture.cpu = TracedCpu(*server);
        CChannelDriver* live = nullptr;
        server->GetChannelDriver(kCpu, &live);
        ASSERT_NE(live, nullptr);
        TestSocTesting::Script("available", std::to_string(kCapturedSamples));
        capture.samples = ReadInPieces(*live, kCapturedSamples);
        ASSERT_EQ(capture.samples.size(), kCapturedSamples);

        CFmtrIn* decoder = nullptr;
        factory->CreateDecoder2(live, kReceiver, &capture.cpu, "prog.out", &decoder, nullptr);
        ASSERT_NE(decoder, nullptr);
        QxTesting::WriteFile(path, TraceDataFileWithHeader(CaptureHeader(capture.cpu, kCpu, kReceiver, "prog.out")));
        decoder->SaveFile(path, 0);
        factory->DestroyDecoder(decoder);
        factory->DestroyChannelServer(server, false);
        destroy_(factory);
    }

    // Later, with the target gone: a new factory and a file channel driver
    // of its own.
    void FileAlone(CPipeFactory*& factory, CChannelDriver*& driver)
    {
        ASSERT_TRUE(TestSocTesting::Script("reset", ""));
        TestSocTesting::Script("decoder", "DspStreamDecoder");
        factory = create_();
        ASSERT_NE(factory, nullptr);
        factory->CreateFileChannelDriver(&driver);
        ASSERT_NE(driver, nullptr);
    }

    const InstalledReceivers receivers_;
    const TargetConfiguration configuration_{
        {Board{"soc", {{"tap", kTapProcessorId, ""}, {"dsp0", kDspCoreId, "tap"}}}}};
    Qx::Kel::Trace::CreatePipeFactoryFunction create_ = nullptr;
    Qx::Kel::Trace::DestroyPipeFactoryFunction destroy_ = nullptr;
    EvxTrace::ISessionManager_t* manager_ = nullptr;
};

TEST_F(PipeFactorySession, TheLiveSessionTracesTheCpuAnswersItsRouteAndBuildsItsDecoderUntilTheFactoryGoes)
{
    CPipeFactory* factory = create_();
    ASSERT_NE(factory, nullptr);
    CChannelServer* server = nullptr;
    factory->CreateChannelServer(&server, false);
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(manager_->HasLiveSession());
    EXPECT_EQ(server->GetNumRcvrs(), kReceiverCount);
    TraceTesting::Journal journal;
    TraceTesting::JournalClient first{"first", journal};
    server->RegisterForEvents(&first);
    server->SelectRcvr(kCpu, kEtbIndex);
    std::vector<std::string> tracing{"earlier"};
    server->GetTracingCpus(tracing);
    EXPECT_EQ(tracing, (std::vector<std::string>{"earlier", kCpu})) << "appended after the caller's";
    CpuDescriptor cpu = TracedCpu(*server);
    EXPECT_EQ(cpu.family, EvxTrace::CPU_FAMILY_DSP) << "the session's record of the CPU";

    // The route's data type decides, not the CPU's family (a DSP core).
    const struct {
        const char* dataType;
        bool stm, itm, arm, dsp;
    } kinds[] = {
        {"1", true, false, false, false},
        {"2", false, true, false, false},
        {"4", false, false, false, true},
        {"6", false, false, true, false},
    };
    for (const auto& row : kinds) {
        SCOPED_TRACE(row.dataType);
        TestSocTesting::Script("dataType", row.dataType);
        EXPECT_EQ(factory->IsStmTrace(&cpu, kReceiver, nullptr), row.stm);
        EXPECT_EQ(factory->IsItmTrace(&cpu, kReceiver, nullptr), row.itm);
        EXPECT_EQ(factory->IsArmTrace(&cpu, kReceiver, nullptr), row.arm);
        EXPECT_EQ(factory->IsDspTrace(&cpu, kReceiver, nullptr), row.dsp);
    }
    TestSocTesting::Script("dataType", "4");

    // The session's decoder of the live channel, told apart by the factory
    // although the session library made it.
    CChannelDriver* live = nullptr;
    server->GetChannelDriver(kCpu, &live);
    ASSERT_NE(live, nullptr);
    CFmtrIn* decoder = nullptr;
    factory->CreateDecoder2(live, kReceiver, &cpu, "prog.out", &decoder, nullptr);
    ASSERT_NE(decoder, nullptr);
    const DspStreamDecoderReceived received = DspStreamDecoderTesting::Received();
    EXPECT_FALSE(received.fromFile);
    CDeviceConfigManager* configManager = nullptr;
    factory->LookupDeviceConfigManager(decoder, &configManager);
    EXPECT_NE(configManager, nullptr);
    EXPECT_EQ(configManager, received.configManager);
    CProgramDataSource* program = nullptr;
    factory->LookupProgramDataSource(decoder, &program);
    EXPECT_NE(program, nullptr);
    EXPECT_EQ(program, received.programDataSource);
    factory->DestroyDecoder(decoder);
    EXPECT_EQ(DspStreamDecoderTesting::Received().destroyed, received.destroyed + 1);

    // The last release leaves the session that the factory keeps for its
    // decoders able to trace: the next capture's channel server traces the
    // CPU again, and the clients of the first hear no more of it.
    factory->DestroyChannelServer(server, false);
    EXPECT_TRUE(manager_->HasLiveSession());
    CChannelServer* next = nullptr;
    factory->CreateChannelServer(&next, false);
    ASSERT_NE(next, nullptr);
    TraceTesting::JournalClient second{"second", journal};
    next->RegisterForEvents(&second);
    next->SelectRcvr(kCpu, kEtbIndex);
    tracing.clear();
    next->GetTracingCpus(tracing);
    EXPECT_EQ(tracing, std::vector<std::string>{kCpu});
    CChannelDriver* again = nullptr;
    next->GetChannelDriver(kCpu, &again);
    EXPECT_NE(again, nullptr);

    // With the factory the session goes, and the channel server's clients
    // hear the trace system shut down.
    destroy_(factory);
    EXPECT_FALSE(manager_->HasLiveSession());
    const std::vector<std::string> heard = journal.Calls();
    EXPECT_THAT(heard, ::testing::Contains("second: shutdown"));
    EXPECT_THAT(heard, ::testing::Not(::testing::Contains("first: shutdown")));
}

TEST_F(PipeFactorySession, ASavedCaptureReadsBackSampleForSampleThroughAFileChannelDriverAndItsDecoder)
{
    const QxTesting::TemporaryFolder folder;
    const std::string tdf = folder / "capture.tdf";
    Capture capture;
    ASSERT_NO_FATAL_FAILURE(SaveCapture(tdf, capture));
    ASSERT_FALSE(manager_->HasLiveSession());

    CPipeFactory* factory = nullptr;
    CChannelDriver* driver = nullptr;
    ASSERT_NO_FATAL_FAILURE(FileAlone(factory, driver));
    driver->LoadFile(tdf, 0, 0);
    ASSERT_EQ(driver->GetNumSamples(), kCapturedSamples);
    EXPECT_EQ(ReadInPieces(*driver, 7), capture.samples) << "pieces that end mid-capture and past it";
    EXPECT_EQ(ReadInPieces(*driver, kCapturedSamples), capture.samples);

    // The file's session builds the decoder over the driver; its data
    // source reads the saved samples through it.
    CFmtrIn* decoder = nullptr;
    factory->CreateDecoder2(driver, kReceiver, &capture.cpu, "", &decoder, tdf.c_str());
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(manager_->GetTdfSessions(), std::vector<std::string>{tdf});
    EXPECT_FALSE(manager_->HasLiveSession());
    const DspStreamDecoderReceived received = DspStreamDecoderTesting::Received();
    EXPECT_TRUE(received.fromFile);
    ASSERT_NE(received.dataSource, nullptr);
    auto* source = static_cast<Qx::Kel::Trace::CDataSourceBillow*>(const_cast<void*>(received.dataSource));
    EXPECT_EQ(ReadFromStart(*source), capture.samples);
    CDeviceConfigManager* configManager = nullptr;
    factory->LookupDeviceConfigManager(decoder, &configManager);
    EXPECT_EQ(configManager, received.configManager);
    EXPECT_TRUE(factory->IsDspTrace(&capture.cpu, kReceiver, tdf.c_str())) << "the recorded route";

    // A CPU the file does not name joins the file's first device and is
    // answered by that device's route (the older factory would call a
    // record without a family DSP trace).
    TestSocTesting::Script("dataType", "2");
    CpuDescriptor unnamed;
    unnamed.name = "dsp1";
    unnamed.cpuId = kDspCoreId;
    EXPECT_TRUE(factory->IsItmTrace(&unnamed, kReceiver, tdf.c_str()));

    factory->DestroyDecoder(decoder);
    EXPECT_EQ(DspStreamDecoderTesting::Received().destroyed, received.destroyed + 1);
    factory->DestroyFileChannelDriver(driver);
    EXPECT_EQ(manager_->GetTdfSessions(), std::vector<std::string>{tdf}) << "kept by the factory";
    destroy_(factory);
    EXPECT_TRUE(manager_->GetTdfSessions().empty());
    EXPECT_FALSE(manager_->HasLiveSession());
}

// The error text of what the call raised; "" when it raised nothing.
template <typename Call>
std::string RaisedText(Call&& call)
{
    try {
        call();
    } catch (const Qx::Kel::Lumen::lumenToolsErrorIF& error) {
        return error.GetErrorText();
    }
    return "";
}

// A trace data file its session cannot read: the older factory is asked
// for the decoder all the same, and when it fails too the caller learns the
// session's reason, not only the older factory's.
TEST_F(PipeFactorySession, ATraceFileItsSessionCannotReadFailsWithTheSessionsReason)
{
    const QxTesting::TemporaryFolder folder;
    const std::string tdf = folder / "corrupt.tdf";
    QxTesting::WriteFile(tdf, "TDF2 and nothing a session reads");
    std::string reason;
    ASSERT_EQ(manager_->ConnectToSession(tdf, reason), nullptr);
    ASSERT_FALSE(reason.empty());

    CPipeFactory* factory = nullptr;
    CChannelDriver* driver = nullptr;
    ASSERT_NO_FATAL_FAILURE(FileAlone(factory, driver));
    CpuDescriptor cpu;
    cpu.name = kCpu;
    cpu.cpuId = kDspCoreId;
    cpu.family = EvxTrace::CPU_FAMILY_DSP;
    CFmtrIn* decoder = nullptr;
    EXPECT_EQ(RaisedText([&] { factory->CreateDecoder2(driver, kReceiver, &cpu, "", &decoder, tdf.c_str()); }),
              "Failed to create decoder: " + reason);
    EXPECT_EQ(decoder, nullptr);
    factory->DestroyFileChannelDriver(driver);
    destroy_(factory);
}

// A capture whose header is whole but whose "BinTraceData" section is not:
// the decoder is made, its LoadFile fails, and reading rows answers that
// failure again.
TEST_F(PipeFactorySession, ReadsAfterACaptureFailedToLoadAnswerTheLoadsFailure)
{
    const QxTesting::TemporaryFolder folder;
    const std::string tdf = folder / "capture.tdf";
    Capture capture;
    ASSERT_NO_FATAL_FAILURE(SaveCapture(tdf, capture));
    std::string bytes = QxTesting::ReadFile(tdf);
    const std::string::size_type section = bytes.find("BinTraceData");
    ASSERT_NE(section, std::string::npos);
    bytes[section + 11] = 'X';
    QxTesting::WriteFile(tdf, bytes);

    CPipeFactory* factory = nullptr;
    CChannelDriver* driver = nullptr;
    ASSERT_NO_FATAL_FAILURE(FileAlone(factory, driver));
    CFmtrIn* decoder = nullptr;
    factory->CreateDecoder2(driver, kReceiver, &capture.cpu, "", &decoder, tdf.c_str());
    ASSERT_NE(decoder, nullptr);
    const std::string failure = RaisedText([&] { decoder->LoadFile(tdf, 0, 0); });
    EXPECT_NE(failure.find("BinTraceData section cannot be located in the file."), std::string::npos) << failure;
    unsigned returned = 0;
    std::string text;
    EXPECT_EQ(RaisedText([&] {
                  decoder->SeekRead(Qx::Kel::Trace::eTraceSeekStart, 0, nullptr, 10, &returned, nullptr, nullptr,
                                    nullptr, text);
              }),
              failure);
    factory->DestroyDecoder(decoder);
    factory->DestroyFileChannelDriver(driver);
    destroy_(factory);
}

}  // namespace
