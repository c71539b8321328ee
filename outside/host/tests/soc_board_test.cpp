// A host connects the live session with nothing but the installation: the
// target configuration of a simulated SoC from build/bin/targets, the
// platform database from build/bin/property_db. The configuration alone makes
// the target-access simulation that SoC; the session finds its device and
// the trace routes of its CPUs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "channel_server.h"
#include "host_testing/installation.h"
#include "lumenToolsError.h"
#include "qx_testing/scoped_environment.h"
#include "session.h"
#include "session_device.h"
#include "session_manager.h"
#include "session_testing/session_library.h"
#include "trace_route.h"

namespace {

const auto* const kInstallation = ::testing::AddGlobalTestEnvironment(new HostTesting::Installation(QX_BIN_DIR));

// The receivers of the CPU's routes, in the device's order.
std::vector<std::string> Receivers(EvxTrace::IDevice_t& device, const std::string& cpu)
{
    EvxTrace::IDevice_t::RouteList routes;
    device.GetTraceRoutesForCpu(cpu, routes);
    std::vector<std::string> receivers;
    for (EvxTrace::TraceRoute_t* route : routes) {
        receivers.push_back(route->GetReceiverType());
    }
    return receivers;
}

TEST(SocBoard, EachShippedConfigurationConnectsToItsSocsDevice)
{
    const std::vector<std::string> both = {"ETB", "Vanta Trace"};
    const struct {
        const char* soc;
        uint32_t deviceId;
        // CPUs and the receivers of their routes.
        std::vector<std::pair<const char*, std::vector<std::string>>> cpus;
    } socs[] = {
        {"vell1",
         0x0C301001,
         {{"Armv8a_0", both}, {"Armv8a_3", both}, {"Armv7r5f_1", both}, {"Armv7m3_0", both}, {"SystemStm", both}}},
        {"vell2",
         0x0C302001,
         {{"Armv8a_0", both}, {"Q5x_1", both}, {"Q9x_0", both}, {"Armv7r5f_5", both}, {"SystemStm", both}}},
        // vell3's data sends its Cortex-R and Cortex-M cores and its STM to
        // routers it lacks (README.md).
        {"vell3", 0x0C303001, {{"Armv8a_0", both}, {"Armv8a_1", both}, {"Armv7r5f_0", {}}, {"SystemStm", {}}}},
    };
    EvxTrace::ISessionManager_t* manager = SessionTesting::BindSessionManager();
    ASSERT_NE(manager, nullptr);
    for (const auto& soc : socs) {
        SCOPED_TRACE(soc.soc);
        QxTesting::ScopedEnvironment environment;
        environment.Set("WKB_CONNECTION_FILE", std::string(QX_BIN_DIR "/targets/") + soc.soc + ".xml");
        std::string error;
        EvxTrace::ISession_t* session = manager->ConnectToSession(error);
        ASSERT_NE(session, nullptr) << error;
        for (const auto& [cpu, receivers] : soc.cpus) {
            const std::string name = std::string(soc.soc) + "/" + cpu;
            EvxTrace::IDevice_t* device = session->GetDeviceForCpu(name, error);
            ASSERT_NE(device, nullptr) << name << ": " << error;
            EXPECT_EQ(device->GetDeviceId(), soc.deviceId);
            EXPECT_EQ(Receivers(*device, name), receivers) << name;
        }
        manager->DisconnectSession(session);
    }
}

// Each core of vell2 records into its on-chip buffer through the channel
// server, its trace units and cells answering as their drivers expect. (The
// vector-DSP core's trace needs its event triggering enabled first, which
// user_road does.)
TEST(SocBoard, TheCoresOfVell2RecordIntoTheOnChipBuffer)
{
    EvxTrace::ISessionManager_t* manager = SessionTesting::BindSessionManager();
    ASSERT_NE(manager, nullptr);
    QxTesting::ScopedEnvironment environment;
    environment.Set("WKB_CONNECTION_FILE", QX_BIN_DIR "/targets/vell2.xml");
    std::string error;
    EvxTrace::ISession_t* session = manager->ConnectToSession(error);
    ASSERT_NE(session, nullptr) << error;
    for (const char* cpu : {"Armv8a_1", "Q5x_0", "Q5x_1", "Armv7r5f_2", "Armv7m3_0", "SystemStm"}) {
        const std::string name = std::string("vell2/") + cpu;
        auto* device = dynamic_cast<EvxTrace::IDeviceSession_t*>(session->GetDeviceForCpu(name, error));
        ASSERT_NE(device, nullptr) << error;
        Qx::Kel::Trace::CChannelServer* server = device->GetChannelServer();
        try {
            // The installation's receiver database lists "ETB" first.
            server->SelectRcvr(name.c_str(), 0);
            Qx::Kel::Trace::CChannelDriver* driver = nullptr;
            server->GetChannelDriver(name.c_str(), &driver);
            ASSERT_NE(driver, nullptr) << name;
            driver->StartRecording(true);
            driver->StopRecording();
        } catch (const Qx::Kel::Lumen::lumenToolsError& failure) {
            ADD_FAILURE() << name << ": " << failure.GetErrorText();
        }
    }
    manager->DisconnectSession(session);
}

}  // namespace
