// The platform factory's decoders and data kinds over the scripted session
// double: which session is asked, which device builds, and when the older
// factory does; and the PipeFactory library with a decoder of the session
// library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EMUCDTesting.h"
#include "channel_server.h"
#include "cortex_config_manager_testing.h"
#include "decoder_test_setup.h"
#include "dsp_stream_decoder_testing.h"
#include "file_channel_driver.h"
#include "pipe_factory.h"
#include "pipe_factory_platform.h"
#include "qx_testing/platform_log_capture.h"
#include "platform/dynamic_library.h"
#include "raised_error.h"
#include "receiver_names.h"
#include "scripted_channel_driver.h"
#include "session_double.h"
#include "trace_decoder.h"
#include "trace_property_value.h"

namespace {

using PipeFactoryTesting::CortexA;
using PipeFactoryTesting::CortexM;
using PipeFactoryTesting::DecoderEnvironment;
using PipeFactoryTesting::Raised;
using PipeFactoryTesting::RaisedBy;
using PipeFactoryTesting::SessionDouble;
using Qx::Kel::Lumen::lumenToolsError;
using Qx::Kel::Trace::CChannelDriver;
using Qx::Kel::Trace::CDeviceConfigManager;
using Qx::Kel::Trace::CFmtrIn;
using Qx::Kel::Trace::CProgramDataSource;
using Qx::Kel::Trace::CpuDescriptor;
using Texts = std::vector<std::string>;

constexpr const char* kLive = nullptr;
constexpr const char* kCortexManager = "CortexDeviceConfigManager";
constexpr const char* kItmReader = "ItmStreamReader";
const char* const kEtb = EvxTrace::Trace::kEtbReceiverName;

CpuDescriptor WithId(CpuDescriptor cpu, std::uint32_t cpuId)
{
    cpu.cpuId = cpuId;
    return cpu;
}

// The lookups of the factory answer the parts of the session decoder made
// last.
void ExpectTheLastDecodersParts(Qx::Kel::Trace::CPipeFactory& factory, CFmtrIn* decoder,
                                const SessionDouble& session)
{
    void* manager = nullptr;
    void* programSource = nullptr;
    session.LastDecoderParts(&manager, &programSource);
    CDeviceConfigManager* foundManager = nullptr;
    CProgramDataSource* foundSource = nullptr;
    factory.LookupDeviceConfigManager(decoder, &foundManager);
    factory.LookupProgramDataSource(decoder, &foundSource);
    EXPECT_EQ(foundManager, manager);
    EXPECT_EQ(foundSource, programSource);
}

// The older factory builds Cortex-M sets (ItmStreamReader, ZelDataSource) for
// the CPUs no supported session device holds.
class SessionDecoderTest : public ::testing::Test {
protected:
    SessionDecoderTest()
    {
        CortexConfigManagerTesting::Reset(kCortexManager);
        CortexConfigManagerTesting::SetProperty(kCortexManager, "ZEL_Protocol", TracePropertyValue::kFlag, 1);
    }

    CFmtrIn* Create(CChannelDriver* driver, CpuDescriptor cpu, const char* outFile, const char* traceFile)
    {
        cpu_ = cpu;
        CFmtrIn* decoder = nullptr;
        factory_->CreateDecoder2(driver, kEtb, &cpu_, outFile, &decoder, traceFile);
        return decoder;
    }

    DecoderEnvironment environment_;
    SessionDouble session_;
    std::unique_ptr<EvxTrace::PipeFactoryPlatform_t> factory_ = std::make_unique<EvxTrace::PipeFactoryPlatform_t>();
    CpuDescriptor cpu_;
    EMUCDTesting::ScriptedChannelDriver live_{"Armv7m3_0"};
    EvxTrace::FileChannelDriver_t saved_;
};

TEST_F(SessionDecoderTest, ASupportedDeviceBuildsTheDecoderAndTheOlderFactoryIsNeverAsked)
{
    session_.AddCpu(kLive, "soc0", "Armv7m3_0");
    CFmtrIn* decoder = Create(&live_, CortexM(), "app.out", "run.tdf");
    ASSERT_NE(dynamic_cast<EvxTrace::TraceDecoder_t*>(decoder), nullptr);
    // A live decoder records no program file on the device.
    EXPECT_EQ(session_.CallLog(),
              (Texts{"ConnectToSession live", "CreateTraceDecoder soc0 ETB Armv7m3_0 app.out run.tdf"}));
    ExpectTheLastDecodersParts(*factory_, decoder, session_);
    factory_->DestroyDecoder(decoder);
    EXPECT_EQ(session_.Calls("Release"), Texts{"Release Armv7m3_0"});
    EXPECT_EQ(session_.LiveDecoders(), 0);

    // A decoder without a place to go is not made.
    const Raised noPlace = RaisedBy([&] { factory_->CreateDecoder2(&live_, kEtb, &cpu_, nullptr, nullptr, nullptr); });
    EXPECT_EQ(noPlace.text, "Null return parameter");
    EXPECT_EQ(noPlace.severity, lumenToolsError::Fatal);
    EXPECT_EQ(session_.Calls("CreateTraceDecoder").size(), 1u);
    EXPECT_EQ(session_.LiveDecoders(), 0);

    // No decoder from the device is a failure with the device's reason.
    session_.SetDecoders(false, false);
    const Raised raised = RaisedBy([&] { Create(&live_, CortexM(), nullptr, nullptr); });
    EXPECT_EQ(raised.text, "Failed to create decoder: No decoder for Armv7m3_0");
    EXPECT_EQ(raised.severity, lumenToolsError::Error);
    EXPECT_FALSE(factory_->HasLegacyFactory());
}

TEST_F(SessionDecoderTest, OtherwiseTheOlderFactoryGetsTheCallersArguments)
{
    enum Script { kNoSession, kUnknownCpu, kUnsupportedDevice };
    const struct {
        const char* name;
        Script script;
        const char* sessionFile;  // the session scripted: nullptr for the live one
        bool savedFile;
        const char* traceFile;
        Texts managerCalls;
    } cases[] = {
        {"no live session", kNoSession, kLive, false, "run.tdf", {"Create Armv7m3_0 1", "LoadConfigurationLive"}},
        {"CPU no device holds", kUnknownCpu, kLive, false, nullptr, {"Create Armv7m3_0 1", "LoadConfigurationLive"}},
        {"unsupported live device", kUnsupportedDevice, kLive, false, nullptr,
         {"Create Armv7m3_0 1", "LoadConfigurationLive"}},
        {"unsupported recorded device", kUnsupportedDevice, "run.tdf", true, "run.tdf",
         {"Create Armv7m3_0 1", "LoadConfiguration run.tdf 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        factory_.reset();  // before the sessions it holds go
        session_.Reset();
        CortexConfigManagerTesting::Reset(kCortexManager);
        CortexConfigManagerTesting::SetProperty(kCortexManager, "ZEL_Protocol", TracePropertyValue::kFlag, 1);
        if (c.script == kUnknownCpu) {
            session_.AddCpu(c.sessionFile, "soc0", "soc0/c0");
        } else if (c.script == kUnsupportedDevice) {
            session_.AddDevice(c.sessionFile, "soc1", false);
            session_.AddCpu(c.sessionFile, "soc1", "Armv7m3_0");
        }
        factory_ = std::make_unique<EvxTrace::PipeFactoryPlatform_t>();
        CChannelDriver* driver = c.savedFile ? static_cast<CChannelDriver*>(&saved_) : &live_;
        CFmtrIn* decoder = Create(driver, CortexM(), nullptr, c.traceFile);
        ASSERT_NE(decoder, nullptr);
        EXPECT_TRUE(factory_->HasLegacyFactory());
        EXPECT_TRUE(session_.Calls("CreateTraceDecoder").empty());
        const DspStreamDecoderReceived received = DspStreamDecoderTesting::Received(kItmReader);
        EXPECT_STREQ(received.cpuName, "Armv7m3_0");
        EXPECT_EQ(received.fromFile, c.savedFile);
        Texts calls = CortexConfigManagerTesting::Calls(kCortexManager);
        calls.resize(std::min(calls.size(), c.managerCalls.size()));
        EXPECT_EQ(calls, c.managerCalls);
        factory_->DestroyDecoder(decoder);
        EXPECT_EQ(CortexConfigManagerTesting::Live(kCortexManager), 0);
    }

    // The program file reaches the older factory as given: an Arm CPU's
    // unreadable file in a saved trace is its error, unchanged.
    factory_.reset();
    session_.Reset();
    session_.AddDevice("run.tdf", "soc1", false);
    session_.AddCpu("run.tdf", "soc1", "Armv8a_0");
    factory_ = std::make_unique<EvxTrace::PipeFactoryPlatform_t>();
    EXPECT_EQ(RaisedBy([&] { Create(&saved_, CortexA(), "missing.out", "run.tdf"); }),
              (Raised{"Pipe Factory", "Cannot read the specified out file for trace decoding.missing.out",
                      lumenToolsError::Error}));
    // The device found records the program file all the same.
    EXPECT_EQ(session_.Calls("SetProgramFile"), Texts{"SetProgramFile soc1 Armv8a_0 missing.out"});
}

TEST_F(SessionDecoderTest, ATraceFileSessionLearnsAnUnknownCpuOnItsFirstDevice)
{
    const struct {
        const char* name;
        bool savedFile;
        bool fileDevices;
        Texts log;
        bool sessionDecoder;
    } cases[] = {
        {"recorded session",
         true,
         true,
         {"ConnectToSession file:run.tdf", "RegisterGlobalComponent file:run.tdf soc0 Armv7m3_0 \"\" 7 0 0 0",
          "SetProgramFile soc0 Armv7m3_0 app.out", "CreateTraceDecoder soc0 ETB Armv7m3_0 app.out run.tdf"},
         true},
        {"recorded session without devices", true, false, {"ConnectToSession file:run.tdf"}, false},
        {"live session", false, true, {"ConnectToSession live"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        factory_.reset();  // before the sessions it holds go
        session_.Reset();
        session_.AddSession("run.tdf");
        session_.AddSession(kLive);
        if (c.fileDevices) {
            for (const char* file : {"run.tdf", kLive}) {
                session_.AddDevice(file, "soc0", true);
                session_.AddDevice(file, "soc1", true);
            }
        }
        factory_ = std::make_unique<EvxTrace::PipeFactoryPlatform_t>();
        CChannelDriver* driver = c.savedFile ? static_cast<CChannelDriver*>(&saved_) : &live_;
        CFmtrIn* decoder = Create(driver, WithId(CortexM(), 7), "app.out", "run.tdf");
        EXPECT_EQ(session_.CallLog(), c.log);
        EXPECT_EQ(dynamic_cast<EvxTrace::TraceDecoder_t*>(decoder) != nullptr, c.sessionDecoder);
        EXPECT_EQ(factory_->HasLegacyFactory(), !c.sessionDecoder);
        factory_->DestroyDecoder(decoder);
    }
}

TEST_F(SessionDecoderTest, SessionsAreCachedUnderLiveSessionOrTheTraceFileName)
{
    for (const char* file : {kLive, "run.tdf", ""}) {
        session_.AddCpu(file, "soc0", "Armv7m3_0");
    }
    CpuDescriptor cpu = CortexM();
    std::vector<CFmtrIn*> decoders;
    for (int round = 0; round < 2; ++round) {
        decoders.push_back(Create(&live_, cpu, nullptr, "run.tdf"));  // a live channel: the live session
        decoders.push_back(Create(&saved_, cpu, nullptr, "run.tdf"));
        CFmtrIn* decoder = nullptr;
        factory_->CreateDecoder(&saved_, kEtb, &cpu, nullptr, &decoder);  // no trace-file name: ""
        decoders.push_back(decoder);
    }
    EXPECT_EQ(session_.Calls("ConnectToSession"),
              (Texts{"ConnectToSession live", "ConnectToSession file:run.tdf", "ConnectToSession file:"}));
    EXPECT_EQ(session_.Calls("CreateTraceDecoder").size(), decoders.size());
    for (CFmtrIn* decoder : decoders) {
        factory_->DestroyDecoder(decoder);
    }

    // A session that cannot be had is not cached: it is asked again.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(factory_->GetTraceDataType(&cpu, kEtb, "gone.tdf"), 2);
    }
    EXPECT_EQ(session_.Calls("ConnectToSession file:gone.tdf").size(), 2u);

    // The factory gives each cached session back as it goes.
    for (const char* file : {kLive, "run.tdf", ""}) {
        EXPECT_EQ(session_.References(file), 1);
    }
    factory_.reset();
    EXPECT_EQ(session_.Calls("DisconnectSession"),
              (Texts{"DisconnectSession file:", "DisconnectSession live", "DisconnectSession file:run.tdf"}));
    for (const char* file : {kLive, "run.tdf", ""}) {
        EXPECT_EQ(session_.References(file), 0);
    }
}

TEST_F(SessionDecoderTest, TheDataKindComesFromTheSupportedDevicesRoute)
{
    const char* const vanta = EvxTrace::Trace::kVantaTraceReceiverName;
    const struct {
        const char* name;
        const char* cpu;
        const char* receiver;
        const char* traceFile;
        std::int32_t kind;
        bool legacy;
    } cases[] = {
        {"route's kind", "soc0/c0", kEtb, nullptr, 4, false},
        {"route without a kind", "soc0/c0", vanta, nullptr, 0, false},
        {"no route to the receiver", "soc0/c0", "SWO Trace", nullptr, 0, false},
        {"CPU learnt by the recorded session", "soc0/c5", kEtb, "run.tdf", 1, false},
        {"unsupported device: the older factory's guess", "Armv7m3_0", kEtb, nullptr, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        factory_.reset();  // before the sessions it holds go
        session_.Reset();
        session_.AddCpu(kLive, "soc0", "soc0/c0");
        session_.AddRoute(kLive, "soc0", "soc0/c0", kEtb, 4, true);
        session_.AddRoute(kLive, "soc0", "soc0/c0", vanta, 0, true);
        session_.AddDevice(kLive, "soc1", false);
        session_.AddCpu(kLive, "soc1", "Armv7m3_0");
        session_.AddRoute("run.tdf", "soc0", "soc0/c5", kEtb, 1, false);
        factory_ = std::make_unique<EvxTrace::PipeFactoryPlatform_t>();
        CpuDescriptor cpu = CortexM();
        cpu.name = c.cpu;
        EXPECT_EQ(factory_->GetTraceDataType(&cpu, c.receiver, c.traceFile), c.kind);
        EXPECT_EQ(factory_->HasLegacyFactory(), c.legacy);
    }

    // Without a CPU record, CPU name or receiver nothing is asked.
    factory_.reset();
    session_.Reset();
    session_.AddCpu(kLive, "soc0", "soc0/c0");
    factory_ = std::make_unique<EvxTrace::PipeFactoryPlatform_t>();
    CpuDescriptor cpu = CortexM();
    CpuDescriptor unnamed = CortexM();
    unnamed.name = nullptr;
    EXPECT_EQ(factory_->GetTraceDataType(nullptr, kEtb, "run.tdf"), 0);
    EXPECT_EQ(factory_->GetTraceDataType(&unnamed, kEtb, nullptr), 0);
    EXPECT_EQ(factory_->GetTraceDataType(&cpu, nullptr, nullptr), 0);
    EXPECT_TRUE(session_.CallLog().empty());
}

TEST_F(SessionDecoderTest, DecodersAndTheChannelServerShareTheOlderFactoryFromTwoThreads)
{
    // Without a live session both the decoders and the channel server's CPUs
    // go to the older factory, made by whichever needs it first.
    const EMUCDTesting::Controls emucd;
    Qx::Kel::Trace::CChannelServer* server = nullptr;
    factory_->CreateChannelServer(&server, false);
    const std::int32_t made = DspStreamDecoderTesting::Received(kItmReader).made;
    constexpr int kRounds = 50;
    std::thread decoders([&] {
        for (int round = 0; round < kRounds; ++round) {
            CpuDescriptor cpu = CortexM();
            CFmtrIn* decoder = nullptr;
            factory_->CreateDecoder(&live_, kEtb, &cpu, nullptr, &decoder);
            factory_->DestroyDecoder(decoder);
        }
    });
    std::thread capture([&] {
        for (int round = 0; round < kRounds; ++round) {
            server->SelectRcvr("Armv7m3_0", 1);
        }
    });
    decoders.join();
    capture.join();
    EXPECT_EQ(emucd.CallCount("CreateChannelServer"), 1);
    EXPECT_EQ(emucd.CallCount("SelectRcvr"), kRounds);
    const DspStreamDecoderReceived received = DspStreamDecoderTesting::Received(kItmReader);
    EXPECT_EQ(received.made - made, kRounds);
    EXPECT_EQ(received.destroyed - made, kRounds);
    factory_->DestroyChannelServer(server, false);
}

// Every record of the platform log that names the operation.
std::vector<std::string> RecordsOf(const std::string& logFile, const std::string& operation)
{
    std::vector<std::string> records;
    for (const std::string& line : QxTesting::ReadLines(logFile)) {
        if (line.find(operation) != std::string::npos) {
            records.push_back(line);
        }
    }
    return records;
}

TEST(SessionDecoderLog, ADataKindWithoutAnAnswerIsLoggedButMissingArgumentsAreNot)
{
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        const DecoderEnvironment environment;
        const SessionDouble session;
        session.AddCpu(kLive, "soc0", "soc0/c0");
        EvxTrace::PipeFactoryPlatform_t factory;
        CpuDescriptor cpu = CortexM();
        cpu.name = "soc0/c0";
        CpuDescriptor unnamed = CortexM();
        unnamed.name = nullptr;
        QxTesting::ChildRequire(factory.GetTraceDataType(nullptr, kEtb, nullptr) == 0 &&
                                    factory.GetTraceDataType(&unnamed, kEtb, nullptr) == 0 &&
                                    factory.GetTraceDataType(&cpu, nullptr, nullptr) == 0,
                                "no kind without the arguments");
        QxTesting::ChildRequire(RecordsOf(logFile, "GetTraceDataType").empty() && session.CallLog().empty(),
                                "nothing logged or asked without the arguments");
        QxTesting::ChildRequire(factory.GetTraceDataType(&cpu, kEtb, nullptr) == 0, "no kind without a route");
        const std::vector<std::string> records = QxTesting::PlatformLogRecords(logFile, {"E"});
        QxTesting::ChildRequire(records == std::vector<std::string>{"E GetTraceDataType|No route from soc0/c0 to ETB."},
                                "the reason logged as an error: " + QxTesting::ReadFile(logFile));
        QxTesting::ChildRequire(!factory.HasLegacyFactory(), "no older factory");
    });
}

// The PipeFactory library, loaded by name, with a decoder that the session
// library (the double, loaded by name as well) made: the factory tells it by
// its dynamic type across the two libraries.
TEST(PipeFactoryLibrary, TellsADecoderOfTheSessionLibraryAsASessionDecoder)
{
    const DecoderEnvironment environment;
    const SessionDouble session;
    session.AddCpu(kLive, "soc0", "Armv7m3_0");
    void* library = Platform::OpenLibrary(Qx::Kel::Trace::kPipeFactoryLibrary);
    const auto create = reinterpret_cast<Qx::Kel::Trace::CreatePipeFactoryFunction>(
        Platform::FindSymbol(library, Qx::Kel::Trace::kCreatePipeFactory));
    const auto destroy = reinterpret_cast<Qx::Kel::Trace::DestroyPipeFactoryFunction>(
        Platform::FindSymbol(library, Qx::Kel::Trace::kDestroyPipeFactory));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(destroy, nullptr);
    Qx::Kel::Trace::CPipeFactory* factory = create();
    ASSERT_NE(factory, nullptr);

    EMUCDTesting::ScriptedChannelDriver driver("Armv7m3_0");
    CpuDescriptor cpu = CortexM();
    CFmtrIn* decoder = nullptr;
    factory->CreateDecoder(&driver, kEtb, &cpu, nullptr, &decoder);
    ASSERT_NE(decoder, nullptr);
    ExpectTheLastDecodersParts(*factory, decoder, session);
    factory->DestroyDecoder(decoder);
    EXPECT_EQ(session.Calls("Release"), Texts{"Release Armv7m3_0"});
    EXPECT_EQ(session.LiveDecoders(), 0);

    // A session decoder without a manager is refused, not handed to the
    // older factory.
    session.SetDecoders(true, false);
    factory->CreateDecoder(&driver, kEtb, &cpu, nullptr, &decoder);
    CDeviceConfigManager* foundManager = nullptr;
    const Raised raised = RaisedBy([&] { factory->LookupDeviceConfigManager(decoder, &foundManager); });
    EXPECT_EQ(raised.text,
              "No Device Config Manager available. Either decoder is not initialized or invalid decoder instance.");
    EXPECT_EQ(raised.severity, lumenToolsError::Fatal);
    factory->DestroyDecoder(decoder);
    EXPECT_EQ(session.LiveDecoders(), 0);

    destroy(factory);
    EXPECT_EQ(session.References(kLive), 0);
    Platform::CloseLibrary(library);
}

}  // namespace
