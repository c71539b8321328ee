// The browser's road of a trace on the simulated vell2: the service in the
// program (and once through the host's stand-in qx_web_host) with the A32
// loop loaded into vell2/Armv8a_0, a trace operation into the on-chip
// buffer, its capture through the installed PipeFactory.so and
// CoresightDecoder.so, and the engine's reading of it into the trace table.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "channel_server.h"
#include "cpu_descriptor.h"
#include "host_testing/arm_loop.h"
#include "host_testing/host_rows.h"
#include "pipe_factory.h"
#include "qx_testing/temporary_folder.h"
#include "session.h"
#include "session_device.h"
#include "session_manager.h"
#include "trace_road.h"
#include "web_testing/host_process.h"
#include "web_testing/service_session.h"

namespace {

using TraceRoad::Browser;
using TraceRoad::kCore;
using TraceRoad::LoadProgram;
using TraceRoad::TraceTheLoop;

// The rows of a second decoder of the core's on-chip channel, made as the
// user's road makes one: the installation's PipeFactory.so given the
// channel server's driver and CPU record over a second connection to the
// live session.
std::vector<std::string> RowsOfASecondDecoder()
{
    const std::string folder = QX_WEB_TEST_BIN_DIR "/host_install/wkb_base/probe/analysis/bin/";
    const auto getManager = HostTesting::Bound<EvxTrace::EVXT_GetSessionManager_t>(
        (folder + "qx_evxt_session.so").c_str(), "EVXT_GetSessionManager");
    const auto create = HostTesting::Bound<Qx::Kel::Trace::CreatePipeFactoryFunction>(
        (folder + "PipeFactory.so").c_str(), Qx::Kel::Trace::kCreatePipeFactory);
    const auto destroy = HostTesting::Bound<Qx::Kel::Trace::DestroyPipeFactoryFunction>(
        (folder + "PipeFactory.so").c_str(), "DestroyPipeFactory");
    if (getManager == nullptr || create == nullptr || destroy == nullptr) {
        ADD_FAILURE() << "the installation's session library or PipeFactory.so is missing";
        return {};
    }
    EvxTrace::ISessionManager_t* const manager = getManager();
    std::string error;
    EvxTrace::ISession_t* const session = manager->ConnectToSession(error);
    if (session == nullptr) {
        ADD_FAILURE() << error;
        return {};
    }
    std::vector<std::string> rows;
    auto* const device = dynamic_cast<EvxTrace::IDeviceSession_t*>(session->GetDeviceForCpu(kCore, error));
    Qx::Kel::Trace::CChannelServer* const server = device == nullptr ? nullptr : device->GetChannelServer();
    Qx::Kel::Trace::CChannelDriver* driver = nullptr;
    if (server != nullptr) {
        server->GetChannelDriver(kCore, &driver);
    }
    Qx::Kel::Trace::CPipeFactory* const factory = create();
    if (driver != nullptr && factory != nullptr) {
        Qx::Kel::Trace::CpuDescriptor cpu;
        server->GetTracingCpuInfo(kCore, &cpu);
        cpu.name = kCore;
        Qx::Kel::Trace::CFmtrIn* decoder = nullptr;
        factory->CreateDecoder2(driver, "ETB", &cpu, nullptr, &decoder, nullptr);
        if (decoder != nullptr) {
            rows = HostTesting::DecodedRows(*decoder);
            factory->DestroyDecoder(decoder);
        }
    }
    EXPECT_NE(driver, nullptr) << error;
    if (factory != nullptr) {
        destroy(factory);
    }
    manager->DisconnectSession(session);
    return rows;
}

// The loop's rows and the end row.
const unsigned kLoopRows = static_cast<unsigned>(HostTesting::kA32LoopRun.size()) + 1;

class WebTraceRoad : public ::testing::Test {
protected:
    WebTraceRoad()
    {
        QxTesting::WriteFile(image_, HostTesting::ImageOf(HostTesting::kA32Loop, HostTesting::kA32LoopWords));
    }

    QxTesting::TemporaryFolder folder_;
    const std::string image_ = folder_ / "loop.img";
};

TEST_F(WebTraceRoad, TheBrowserTracesALoadedProgramAndTheEngineReadsItsRows)
{
    WebTesting::ServiceSession session(QX_WEB_TEST_BIN_DIR "/targets/vell2.xml", "", {LoadProgram(image_)});
    const auto client = session.Connect();
    Browser browser(*client);
    std::vector<std::string> decoded;
    const std::vector<unsigned> sizes = TraceTheLoop(browser, {{}, [&](unsigned) { decoded = RowsOfASecondDecoder(); }});
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), kLoopRows);
    // The channel the engine read holds the loop's run and the end row.
    EXPECT_EQ(HostTesting::ProgramAddresses(decoded), HostTesting::kA32LoopRun);
    EXPECT_EQ(decoded.size(), kLoopRows);
}

TEST_F(WebTraceRoad, TheSameRoadThroughTheHostsStandIn)
{
    WebTesting::HostProcess host({"--load-program", LoadProgram(image_)});
    WebTesting::WsClient client(host.Port());
    ASSERT_TRUE(client.IsOpen());
    Browser browser(client);
    const std::vector<unsigned> sizes = TraceTheLoop(browser);
    ASSERT_FALSE(sizes.empty());
    EXPECT_EQ(sizes.back(), kLoopRows);
    EXPECT_EQ(host.Stop(SIGTERM), 0);
}

}  // namespace
