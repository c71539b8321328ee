// A host that ends while it still holds what the package handed it: the live
// session, an enabled operation of a core, a pipe factory with its channel
// server, the session of a trace data file. Each case runs in a new process
// on the vell2 board that ends through exit(), so that the statics of every
// module it loaded are destroyed, the session manager among them with its
// sessions still connected; the process must end with status 0.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "TargetOperationsHost.h"
#include "channel_server.h"
#include "corvane3_ids.h"
#include "device_id_section.h"
#include "host_testing/vell2_board.h"
#include "pipe_factory.h"
#include "platform/dynamic_library.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/temporary_folder.h"
#include "receiver_plugin.h"
#include "session.h"
#include "session_manager.h"
#include "session_testing/installed_receivers.h"
#include "session_testing/platform_database.h"
#include "session_testing/session_library.h"
#include "session_testing/trace_header_writer.h"
#include "trace_header.h"

namespace {

using HostTesting::Vell2Board;
using QxTesting::ChildRequire;

const auto* const kDatabase = ::testing::AddGlobalTestEnvironment(
    new SessionTesting::PlatformDatabase(QX_HOST_TEST_DATA "/evx_trace_platform.xml"));

EvxTrace::ISessionManager_t& Manager()
{
    EvxTrace::ISessionManager_t* manager = SessionTesting::BindSessionManager();
    ChildRequire(manager != nullptr, "the session manager is bound");
    return *manager;
}

EvxTrace::ISession_t& LiveSession()
{
    std::string error;
    EvxTrace::ISession_t* session = Manager().ConnectToSession(error);
    ChildRequire(session != nullptr, "the live session connects: " + error);
    return *session;
}

// The live session with the board's device made.
void HoldLiveSession(const char* cpu)
{
    std::string error;
    ChildRequire(LiveSession().GetDeviceForCpu(cpu, error) != nullptr, "the device of the CPU: " + error);
}

// An operation of the CPU's event-triggering server, enabled and held with
// its server until the process ends, as a host keeps them.
void HoldEnabledOperation(const char* cpu)
{
    std::string error;
    static TargetOperations::IOperationServer* server = nullptr;
    server = LiveSession().GetEvxOperationServer(cpu, error);
    ChildRequire(server != nullptr, "the operation server: " + error);
    static TargetOperations::IOperation* operation = nullptr;
    operation = server->CreateOperation();
    ChildRequire(operation != nullptr && operation->Enable(true), "the operation is enabled");
}

// PipeFactory loaded by name, its factory and channel server, with the
// board's router selected for the CPU and the CPU's channel driver taken.
void HoldPipeFactory(const char* cpu)
{
    const auto create = reinterpret_cast<Qx::Kel::Trace::CreatePipeFactoryFunction>(Platform::FindSymbol(
        Platform::OpenLibrary(Qx::Kel::Trace::kPipeFactoryLibrary), Qx::Kel::Trace::kCreatePipeFactory));
    ChildRequire(create != nullptr, "PipeFactory loads: " + Platform::LastLibraryErrorText());
    Qx::Kel::Trace::CPipeFactory* factory = create();
    ChildRequire(factory != nullptr, "a factory is made");
    Qx::Kel::Trace::CChannelServer* server = nullptr;
    factory->CreateChannelServer(&server, false);
    ChildRequire(server != nullptr, "its channel server is made");
    server->SelectRcvr(cpu, SessionTesting::kEtbIndex);
    Qx::Kel::Trace::CChannelDriver* driver = nullptr;
    server->GetChannelDriver(cpu, &driver);
    ChildRequire(driver != nullptr, "the CPU's channel driver");
}

// The session of a trace data file that recorded the CPU's trace on the
// board, with the recorded device made.
void HoldTraceFileSession(const char* cpu)
{
    using namespace EvxTrace::Corvane3;
    // Kept, like the board, until after the session manager is gone.
    static const QxTesting::TemporaryFolder folder;
    const std::string tdf = folder / "capture.tdf";
    SessionTesting::TraceHeaderContent header;
    header.version = 20;
    header.receiverName = "ETB";
    header.cpuName = cpu;
    header.cpuId = kQ5xCpuId;
    header.cpuFamily = kQ5xFamily;
    header.cpuSubfamily = kQ5xSubfamily;
    header.programFile = "prog.out";
    QxTesting::WriteFile(tdf, SessionTesting::TraceDataFileWithHeader(header));
    EvxTrace::ConfigFile::DeviceIdRecord_t devices;
    devices.devices = {{Vell2Board::kName, kVell2DeviceId}};
    devices.processors = {{cpu, Vell2Board::kName, "tap", kQ5xProcessorId, 0, 0, ""}};
    std::string error;
    ChildRequire(EvxTrace::ConfigFile::ChipIdLookup_t(tdf, EvxTrace::ConfigFile::kFormattedCompressed)
                     .Save(devices, error),
                 "the devices are recorded: " + error);

    EvxTrace::ISession_t* session = Manager().ConnectToSession(tdf, error);
    ChildRequire(session != nullptr, "the file's session connects: " + error);
    ChildRequire(session->GetDeviceForCpu(cpu, error) != nullptr, "the recorded device: " + error);
}

struct HeldAtExit {
    const char* name;
    void (*hold)(const char* cpu);
    const char* cpu;
};

void PrintTo(const HeldAtExit& held, std::ostream* out)
{
    *out << held.name;
}

class HostExit : public ::testing::TestWithParam<HeldAtExit> {};

TEST_P(HostExit, EndsWithStatusZero)
{
    const HeldAtExit& held = GetParam();
    QxTesting::InFreshProcess([&] {
        // Made before the session library is loaded, so destroyed after the
        // session manager: the target stays as the host left it.
        static const Vell2Board board;
        ChildRequire(board.Ready(), "the board is simulated");
        held.hold(held.cpu);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Holding, HostExit,
    ::testing::Values(HeldAtExit{"LiveSession", &HoldLiveSession, Vell2Board::kQ5x},
                      HeldAtExit{"EnabledOperationOnQ5x", &HoldEnabledOperation, Vell2Board::kQ5x},
                      HeldAtExit{"EnabledOperationOnQ9x", &HoldEnabledOperation, Vell2Board::kQ9x},
                      HeldAtExit{"EnabledOperationOnArmv8a", &HoldEnabledOperation, Vell2Board::kArmv8a},
                      HeldAtExit{"PipeFactoryTracingArmv8a", &HoldPipeFactory, Vell2Board::kArmv8a},
                      HeldAtExit{"PipeFactoryTracingQ5x", &HoldPipeFactory, Vell2Board::kQ5x},
                      HeldAtExit{"TraceFileSession", &HoldTraceFileSession, Vell2Board::kQ5x}),
    [](const ::testing::TestParamInfo<HeldAtExit>& info) { return std::string(info.param.name); });

}  // namespace
