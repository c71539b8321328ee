// The user's road, as a host drives it with the installation alone: the
// target configuration of a simulated SoC from build/bin/targets and the
// platform database from build/bin/property_db; the session, the platform
// library, the decoders and PipeFactory loaded by name. For one CPU a case
// loads a program onto the core (or writes messages through the STM's
// stimulus ports), selects the on-chip buffer, records, stops, reads the
// decoder's rows, saves them as a trace data file, disconnects, and reads the
// same rows from the saved file through PipeFactory's file channel driver and
// its decoder.
//
// The one piece the package does not write yet is the trace data file's
// "TraceQX" header, which the tests' header writer makes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "EmuTgtLink.h"
#include "TargetOperationsHost.h"
#include "arm_loop.h"
#include "channel_server.h"
#include "cpu_descriptor.h"
#include "fmtr_in.h"
#include "host_testing/host_rows.h"
#include "host_testing/installation.h"
#include "lumenToolsError.h"
#include "pipe_factory.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "session.h"
#include "session_device.h"
#include "session_manager.h"
#include "session_testing/session_library.h"
#include "session_testing/trace_header_writer.h"

namespace {

using HostTesting::Adapter;
using HostTesting::Bound;
using HostTesting::ImageOf;
using HostTesting::kA32LoopRun;
using HostTesting::ProgramAddresses;
using HostTesting::SetRegister;
using HostTesting::WriteWords;

constexpr const char* kEtb = "ETB";

const auto* const kInstallation = ::testing::AddGlobalTestEnvironment(new HostTesting::Installation(QX_BIN_DIR));

// One CPU's road on one SoC.
struct Road {
    const char* soc;
    const char* cpu;
    // Makes the trace while the CPU records: loads a program and sets the
    // core going before the recording starts, or writes messages during it.
    std::function<void(const std::string& cpu, const std::string& folder)> beforeRecording;
    std::function<void(const std::string& cpu)> whileRecording;
    // The program file the decoder reads, if any.
    std::string programFile;
    // Whether the core's event triggering is enabled before the recording.
    bool withOperation = false;
};

// What the channel driver recorded, its samples' bytes in order: the raw
// capture the tools read (decoder_rows).
std::string CapturedBytes(Qx::Kel::Trace::CChannelDriver& driver)
{
    std::vector<uint64_t> samples(driver.GetNumSamples());
    uint32_t read = 0;
    driver.SeekReadTraceData(0, static_cast<uint32_t>(samples.size()), samples.data(), &read);
    return std::string(reinterpret_cast<const char*>(samples.data()), read * sizeof(uint64_t));
}

// Where the road leaves its files (the program, the raw capture, the trace
// data file): the folder QX_USER_ROAD_FOLDER names, made when missing and
// kept, else a temporary one.
std::string FilesFolder(const QxTesting::TemporaryFolder& temporary)
{
    const std::optional<std::string> kept = Platform::GetEnvironmentVariable("QX_USER_ROAD_FOLDER");
    if (!kept || kept->empty()) {
        return temporary.Path().string();
    }
    std::filesystem::create_directories(*kept);
    return *kept;
}

class UserRoad {
public:
    // The rows live and from the saved file.
    struct Result {
        std::vector<std::string> live;
        std::vector<std::string> saved;
    };

    static Result Run(Road road)
    {
        Result result;
        const QxTesting::TemporaryFolder temporary;
        const std::string folder = FilesFolder(temporary);
        QxTesting::ScopedEnvironment environment;
        environment.Set("WKB_CONNECTION_FILE", std::string(QX_BIN_DIR "/targets/") + road.soc + ".xml");
        const std::string cpuName = std::string(road.soc) + "/" + road.cpu;
        const std::string stem = folder + "/" + road.soc + "_" + road.cpu;
        const std::string tdf = stem + ".tdf";
        if (!road.programFile.empty()) {
            road.programFile = folder + "/" + road.programFile;
        }

        EvxTrace::ISessionManager_t* manager = SessionTesting::BindSessionManager();
        EXPECT_NE(manager, nullptr);
        if (manager == nullptr) {
            return result;
        }
        std::string error;
        EvxTrace::ISession_t* live = manager->ConnectToSession(error);
        EXPECT_NE(live, nullptr) << error;
        if (live == nullptr) {
            return result;
        }
        auto* device = dynamic_cast<EvxTrace::IDeviceSession_t*>(live->GetDeviceForCpu(cpuName, error));
        EXPECT_NE(device, nullptr) << error;
        if (road.beforeRecording) {
            road.beforeRecording(cpuName, folder);
        }
        TargetOperations::IOperationServer* operations = nullptr;
        TargetOperations::IOperation* operation = nullptr;
        if (road.withOperation) {
            // The core's event triggering, enabled as the debugger enables it.
            operations = live->GetEvxOperationServer(cpuName, error);
            EXPECT_NE(operations, nullptr) << error;
            operation = operations != nullptr ? operations->CreateOperation() : nullptr;
            EXPECT_TRUE(operation != nullptr && operation->Enable(true));
        }
        if (!road.programFile.empty()) {
            device->SetProgramFile(cpuName, road.programFile);
        }

        // The CPU's trace into the on-chip buffer through the channel server.
        Qx::Kel::Trace::CChannelServer* server = device->GetChannelServer();
        int etb = -1;
        for (int index = 0; index < server->GetNumRcvrs(); ++index) {
            std::string name, second;
            std::vector<std::string> cpus;
            server->GetRcvrInfo(index, name, second, cpus);
            etb = name == kEtb ? index : etb;
        }
        EXPECT_GE(etb, 0) << "the installation offers the on-chip buffer";
        Qx::Kel::Trace::CChannelDriver* driver = nullptr;
        try {
            server->SelectRcvr(cpuName.c_str(), static_cast<uint32_t>(etb));
            server->GetChannelDriver(cpuName.c_str(), &driver);
            EXPECT_NE(driver, nullptr);
            if (driver != nullptr) {
                driver->StartRecording(true);
                if (road.whileRecording) {
                    road.whileRecording(cpuName);
                }
                driver->StopRecording();
                EXPECT_GT(driver->GetNumSamples(), 0u) << "something was recorded";
                QxTesting::WriteFile(stem + ".bin", CapturedBytes(*driver));
            }
        } catch (const Qx::Kel::Lumen::lumenToolsError& failure) {
            ADD_FAILURE() << "recording: " << failure.GetErrorText();
            driver = nullptr;
        }
        if (driver == nullptr) {
            manager->DisconnectSession(live);
            return result;
        }

        // The rows live, then the capture saved with its decoder.
        Qx::Kel::Trace::CpuDescriptor cpu;
        server->GetTracingCpuInfo(cpuName.c_str(), &cpu);
        cpu.name = cpuName.c_str();
        const auto createPipeFactory = Bound<Qx::Kel::Trace::CreatePipeFactoryFunction>(
            Qx::Kel::Trace::kPipeFactoryLibrary, Qx::Kel::Trace::kCreatePipeFactory);
        const auto destroyPipeFactory = Bound<Qx::Kel::Trace::DestroyPipeFactoryFunction>(
            Qx::Kel::Trace::kPipeFactoryLibrary, "DestroyPipeFactory");
        EXPECT_TRUE(createPipeFactory != nullptr && destroyPipeFactory != nullptr);
        Qx::Kel::Trace::CPipeFactory* factory = createPipeFactory != nullptr ? createPipeFactory() : nullptr;
        EXPECT_NE(factory, nullptr);
        if (factory == nullptr) {
            manager->DisconnectSession(live);
            return result;
        }
        try {
            Qx::Kel::Trace::CFmtrIn* decoder = nullptr;
            factory->CreateDecoder2(driver, kEtb, &cpu, nullptr, &decoder, nullptr);
            result.live = HostTesting::DecodedRows(*decoder);
            QxTesting::WriteFile(tdf, SessionTesting::TraceDataFileWithHeader(
                                          SessionTesting::CaptureHeader(cpu, cpuName, kEtb, road.programFile)));
            decoder->SaveFile(tdf, Qx::Kel::Trace::kTraceFileFormattedCompressed);
            factory->DestroyDecoder(decoder);
        } catch (const Qx::Kel::Lumen::lumenToolsError& failure) {
            ADD_FAILURE() << "live: " << failure.GetErrorText();
        }
        if (operation != nullptr) {
            operation->Enable(false);
            operation->Release();
        }
        if (operations != nullptr) {
            operations->Release();
        }
        manager->DisconnectSession(live);

        // The saved file, through the factory's file channel driver.
        try {
            Qx::Kel::Trace::CChannelDriver* fileDriver = nullptr;
            factory->CreateFileChannelDriver(&fileDriver);
            fileDriver->LoadFile(tdf, 0, Qx::Kel::Trace::kTraceFileFormattedCompressed);
            Qx::Kel::Trace::CFmtrIn* decoder = nullptr;
            factory->CreateDecoder2(fileDriver, kEtb, &cpu, nullptr, &decoder, tdf.c_str());
            decoder->LoadFile(tdf, 0, Qx::Kel::Trace::kTraceFileFormattedCompressed);
            result.saved = HostTesting::DecodedRows(*decoder);
            factory->DestroyDecoder(decoder);
            factory->DestroyFileChannelDriver(fileDriver);
        } catch (const Qx::Kel::Lumen::lumenToolsError& failure) {
            ADD_FAILURE() << "saved: " << failure.GetErrorText();
        }
        destroyPipeFactory(factory);
        return result;
    }
};

// The core is stopped with the program loaded at the loop and r0 clear, as a
// debugger leaves it; its trace runs it.
Road ArmLoop(const char* soc, const char* core)
{
    Road road{soc, core, nullptr, nullptr, "loop.bin"};
    road.beforeRecording = [](const std::string& cpu, const std::string& folder) {
        HostTesting::LoadA32Loop(cpu, folder + "/loop.bin");
    };
    return road;
}

void ExpectArmLoop(const UserRoad::Result& rows)
{
    ASSERT_FALSE(rows.live.empty());
    EXPECT_NE(rows.live.front().find("Trace Status=Start of trace"), std::string::npos) << rows.live.front();
    EXPECT_EQ(rows.live.back(), "Trace Status=End of trace | Trace Status Flag=00");
    EXPECT_EQ(ProgramAddresses(rows.live), kA32LoopRun);
    EXPECT_EQ(rows.saved, rows.live) << "the saved file gives the rows it was saved with";
}

// Messages that masters write through the STM's stimulus ports, which on the
// simulated SoCs lie at 0x9DA00000 on the debug access port's page 1: master
// m's port c at + m * 0x10000 + c * 0x100, a byte written at + 0x18 adds to
// the message, one at + 0x00 ends it.
struct Message {
    uint8_t master;
    uint16_t channel;
    std::vector<uint8_t> payload;
};

const std::vector<Message> kMessages = {
    {0x41, 1, {0x12, 0x34}},
    {0x41, 2, {0xAB}},
    {0x52, 7, {0x01, 0x02, 0x03, 0x04}},
    {0x41, 1, {0xFE, 0xED}},
};

Road SystemTraceMessages(const char* soc)
{
    Road road{soc, "SystemStm", nullptr, nullptr, ""};
    road.whileRecording = [soc](const std::string&) {
        Qx::Kel::Lumen::TargetAdapter* dap = Adapter(std::string(soc) + "/CsDap_0");
        ASSERT_NE(dap, nullptr);
        constexpr uint32_t kStimulusPorts = 0x9DA00000;
        for (const Message& message : kMessages) {
            const uint32_t port = kStimulusPorts + message.master * 0x10000u + message.channel * 0x100u;
            for (std::size_t index = 0; index < message.payload.size(); ++index) {
                const bool last = index + 1 == message.payload.size();
                ASSERT_TRUE(WriteWords(*dap, 1, port + (last ? 0x00 : 0x18), {message.payload[index]}));
            }
        }
    };
    return road;
}

// The default decode unit's row of a message: its master, the payload as
// the message's items (a size byte and the byte, one item a data packet),
// its channel.
std::string RowOf(const Message& message)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%02x", message.master);
    std::string row = std::string("Master ID=") + text + " | Data Message=";
    for (const uint8_t byte : message.payload) {
        std::snprintf(text, sizeof(text), "01%02X", byte);
        row += text;
    }
    std::snprintf(text, sizeof(text), "%02x", message.channel);
    return row + " | Channel=" + text;
}

TEST(user_road, vell2_SystemStm)
{
    const UserRoad::Result rows = UserRoad::Run(SystemTraceMessages("vell2"));
    ASSERT_EQ(rows.live.size(), kMessages.size() + 2) << ::testing::PrintToString(rows.live);
    EXPECT_EQ(rows.live.front(), "Trace Status=0x0000000000004000");
    EXPECT_EQ(rows.live.back(), "Trace Status=0x000000000000C000");
    for (std::size_t index = 0; index < kMessages.size(); ++index) {
        EXPECT_EQ(rows.live[index + 1], RowOf(kMessages[index])) << index;
    }
    EXPECT_EQ(rows.saved, rows.live) << "the saved file gives the rows it was saved with";
}

// The vector-DSP loop: a load through D1 beside a vector instruction, a
// relative branch back to it, and a vector instruction after the loop.
constexpr uint32_t kVectorLoop = 0x1000;
constexpr uint32_t kVectorLoopBranch = 0x1008;
const std::vector<uint32_t> kVectorLoopWords = {0x00000D4D, 0x00000024, 0x0000005E, 0x00000024};

Road VectorDspLoop(const char* soc, const char* core)
{
    Road road{soc, core, nullptr, nullptr, "vector_loop.bin", true};
    road.beforeRecording = [](const std::string& cpu, const std::string& folder) {
        Qx::Kel::Lumen::TargetAdapter* adapter = Adapter(cpu);
        ASSERT_NE(adapter, nullptr);
        ASSERT_TRUE(WriteWords(*adapter, 0, kVectorLoop, kVectorLoopWords));
        ASSERT_TRUE(SetRegister(*adapter, "PC", kVectorLoop));
        QxTesting::WriteFile(folder + "/vector_loop.bin", ImageOf(kVectorLoop, kVectorLoopWords));
    };
    return road;
}

TEST(user_road, vell2_Q9x_0)
{
    const UserRoad::Result rows = UserRoad::Run(VectorDspLoop("vell2", "Q9x_0"));
    ASSERT_FALSE(rows.live.empty());
    EXPECT_EQ(rows.live.front(), "Trace Status=Start of trace | Trace Status Flag=00");
    EXPECT_EQ(rows.live.back(), "Trace Status=End of trace | Trace Status Flag=00");
    // The core goes round its loop: the load with its vector partner, then
    // the branch back, each round.
    const std::vector<uint64_t> addresses = ProgramAddresses(rows.live);
    ASSERT_GE(addresses.size(), 16u);
    for (std::size_t index = 0; index < addresses.size(); ++index) {
        EXPECT_EQ(addresses[index], index % 2 == 0 ? kVectorLoop : kVectorLoopBranch) << index;
    }
    EXPECT_EQ(rows.saved, rows.live) << "the saved file gives the rows it was saved with";
}

TEST(user_road, vell2_Armv8a_0)
{
    ExpectArmLoop(UserRoad::Run(ArmLoop("vell2", "Armv8a_0")));
}

TEST(user_road, vell1_Armv8a_0)
{
    ExpectArmLoop(UserRoad::Run(ArmLoop("vell1", "Armv8a_0")));
}

TEST(user_road, vell3_Armv8a_1)
{
    ExpectArmLoop(UserRoad::Run(ArmLoop("vell3", "Armv8a_1")));
}

}  // namespace
