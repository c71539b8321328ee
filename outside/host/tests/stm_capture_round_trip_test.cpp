// The host captures vell2's system trace from end to end: it loads
// qx_evxt_session by name, connects to a board whose TAP reports vell2's id,
// starts SystemStm's trace into its trace buffer router on the simulated
// target (stm_router_path.h), has software masters write messages through
// the STM, reads the rows of the route's decoder (SysStreamDecoder over the
// data source of the router's format), saves the capture with that decoder
// into a trace data file, and reads the same rows again from the saved file
// through the file's session.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "channel_server.h"
#include "cpu_descriptor.h"
#include "file_channel_driver.h"
#include "host_testing/host_rows.h"
#include "host_testing/vell2_board.h"
#include "lumenToolsError.h"
#include "qx_testing/temporary_folder.h"
#include "receiver_plugin.h"
#include "session.h"
#include "session_device.h"
#include "session_manager.h"
#include "session_testing/platform_database.h"
#include "session_testing/session_library.h"
#include "session_testing/trace_header_writer.h"
#include "trace_decoder.h"
#include "trace_route.h"
#include "trace_testing/journal_client.h"

namespace {

using namespace SessionTesting;
using HostTesting::Heard;

const auto* const kDatabase =
    ::testing::AddGlobalTestEnvironment(new PlatformDatabase(QX_HOST_TEST_DATA "/evx_trace_platform.xml"));

constexpr const char* kCpu = HostTesting::Vell2Board::kSystemStm;
constexpr const char* kEtb = "ETB";

struct Written {
    std::uint8_t master;
    std::uint16_t channel;
    std::vector<std::uint8_t> payload;
};

const std::vector<Written> kMessages = {
    {0x41, 1, {0x12, 0x34}},
    {0x41, 2, {0xAB}},
    {0x52, 7, {0x01, 0x02, 0x03, 0x04}},
    {0x41, 1, {0xFE, 0xED}},
};

// The default unit's row of a message: its master, the payload as the
// message's items (a size byte and the byte, one item a data packet), its
// channel.
std::string RowOf(const Written& message)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%02x", message.master);
    std::string row = std::string("Master ID=") + text + " | Data Message=";
    for (const std::uint8_t byte : message.payload) {
        std::snprintf(text, sizeof(text), "01%02X", byte);
        row += text;
    }
    std::snprintf(text, sizeof(text), "%02x", message.channel);
    return row + " | Channel=" + text;
}

// The host on the vell2 board, with the session manager bound; the STM's
// path into its router is the board's.
class Vell2StmCapture : public ::testing::Test {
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

TEST_F(Vell2StmCapture, TheMessagesWrittenAreTheRowsLiveAndFromTheSavedFile)
{
    const QxTesting::TemporaryFolder files;
    const std::string tdf = files / "system_trace.tdf";

    EvxTrace::ISession_t* live = manager->ConnectToSession(error);
    ASSERT_NE(live, nullptr) << error;
    auto* liveDevice = dynamic_cast<EvxTrace::IDeviceSession_t*>(live->GetDeviceForCpu(kCpu, error));
    ASSERT_NE(liveDevice, nullptr) << error;
    Qx::Kel::Trace::CChannelServer* server = liveDevice->GetChannelServer();
    ASSERT_NE(server, nullptr);
    TraceTesting::Journal journal;
    TraceTesting::JournalClient client{"host", journal};
    server->RegisterForEvents(&client);
    server->SelectRcvr(kCpu, kEtbIndex);
    Qx::Kel::Trace::CChannelDriver* driver = nullptr;
    server->GetChannelDriver(kCpu, &driver);
    ASSERT_NE(driver, nullptr);
    EXPECT_FALSE(board.StmPath().Stm().Message(0x41, 1, {0x99})) << "nothing leaves the STM before its trace is on";
    driver->StartRecording(true);
    ASSERT_TRUE(Heard(journal, std::string("host: channel ") + kCpu + " 6 "))
        << "the client hears Recording:\n" << journal.Text();
    for (const Written& message : kMessages) {
        ASSERT_TRUE(board.StmPath().Stm().Message(message.master, message.channel, message.payload));
    }
    driver->StopRecording();
    ASSERT_GT(driver->GetNumSamples(), 0u);

    Qx::Kel::Trace::CpuDescriptor cpu;
    server->GetTracingCpuInfo(kCpu, &cpu);
    cpu.name = kCpu;
    EvxTrace::TraceRoute_t* route = liveDevice->GetTraceRoute(kCpu, kEtb, error);
    ASSERT_NE(route, nullptr) << error;
    EvxTrace::TraceDecoder_t* decoder = route->CreateTraceDecoder(driver, cpu, "", nullptr, error);
    ASSERT_NE(decoder, nullptr) << error;
    const std::vector<std::string> liveRows = HostTesting::DecodedRows(*decoder);

    // What the rows show of each message: its master, its channel and its
    // payload, between the start and the end of the trace.
    ASSERT_EQ(liveRows.size(), kMessages.size() + 2) << ::testing::PrintToString(liveRows);
    EXPECT_EQ(liveRows.front(), "Trace Status=0x0000000000004000");
    EXPECT_EQ(liveRows.back(), "Trace Status=0x000000000000C000");
    for (std::size_t index = 0; index < kMessages.size(); ++index) {
        EXPECT_EQ(liveRows[index + 1], RowOf(kMessages[index])) << index;
    }

    QxTesting::WriteFile(tdf, TraceDataFileWithHeader(CaptureHeader(cpu, kCpu, kEtb, "")));
    try {
        decoder->SaveFile(tdf, 0);
    } catch (const Qx::Kel::Lumen::lumenToolsError& failure) {
        FAIL() << failure.GetErrorText();
    }
    decoder->Release();
    server->UnRegister(&client);
    manager->DisconnectSession(live);

    // The file's session, its decoder over the saved samples.
    EvxTrace::ISession_t* recorded = manager->ConnectToSession(tdf, error);
    ASSERT_NE(recorded, nullptr) << error;
    auto* device = dynamic_cast<EvxTrace::IDeviceSession_t*>(recorded->GetDeviceForCpu(kCpu, error));
    ASSERT_NE(device, nullptr) << error;
    EvxTrace::FileChannelDriver_t fileDriver;
    EvxTrace::TraceDecoder_t* fileDecoder = device->CreateTraceDecoder(&fileDriver, kEtb, cpu, "", nullptr, error);
    ASSERT_NE(fileDecoder, nullptr) << error;
    try {
        fileDecoder->LoadFile(tdf, 0, 0);
        EXPECT_EQ(HostTesting::DecodedRows(*fileDecoder), liveRows);
    } catch (const Qx::Kel::Lumen::lumenToolsError& failure) {
        ADD_FAILURE() << failure.GetErrorText();
    }
    fileDecoder->Release();
    manager->DisconnectSession(recorded);
}

}  // namespace
