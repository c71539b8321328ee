// The user's road to a trace operation: the live session of the simulated
// vell2 board from the installation's target configuration, as user_road
// connects it, and CaptureOperationServer loaded by name for one of its
// cores, over the installed PipeFactory and receiver database.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HostTarget.h"
#include "TargetOperationsHost.h"
#include "channel_server.h"
#include "host_testing/test_target.h"
#include "pipe_factory.h"
#include "platform/held_library.h"
#include "property_tree_helpers.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "receiver_names.h"
#include "session.h"
#include "session_device.h"
#include "session_manager.h"
#include "session_testing/session_library.h"

namespace {

using ReferenceCounting::Held;
using TargetOperations::IOperationServer;
using Texts = std::vector<std::string>;

constexpr const char* kCore = "vell2/Armv8a_0";

// The installation's files, as a user points at them; the package's own
// folders under a home of the test's.
class Installation : public ::testing::Environment {
public:
    void SetUp() override
    {
        environment_.Set("LUMEN_XMLDB", QX_BIN_DIR "/property_db");
        environment_.Set("HOME", home_.Path().string());
        environment_.Set("WKB_CONNECTION_FILE", QX_BIN_DIR "/targets/vell2.xml");
        for (const char* variable :
             {"USERPROFILE", "QX_TRACE_DATA_DIR", "QX_TRACE_SETTINGS_DIR", "LUMEN_BIN", "TRACE_FORCE_TOS_CPU"}) {
            environment_.Unset(variable);
        }
    }

    const QxTesting::TemporaryFolder& Home() const { return home_; }

private:
    QxTesting::TemporaryFolder home_;
    QxTesting::ScopedEnvironment environment_;
};

auto* const kInstallation = static_cast<Installation*>(::testing::AddGlobalTestEnvironment(new Installation));

// The receivers the installed channel server lists, in its order.
Texts InstalledReceivers()
{
    const Platform::HeldLibrary library(Qx::Kel::Trace::kPipeFactoryLibrary, "PipeFactory");
    Qx::Kel::Trace::CPipeFactory* factory =
        library.Bind<Qx::Kel::Trace::CreatePipeFactoryFunction>(Qx::Kel::Trace::kCreatePipeFactory)();
    Texts receivers;
    Qx::Kel::Trace::CChannelServer* server = nullptr;
    factory->CreateChannelServer(&server, true);
    for (int index = 0; server != nullptr && index < server->GetNumRcvrs(); ++index) {
        std::string name;
        std::string second;
        std::vector<std::string> cpus;
        server->GetRcvrInfo(index, name, second, cpus);
        receivers.push_back(name);
    }
    if (server != nullptr) {
        factory->DestroyChannelServer(server, false);
    }
    library.Bind<Qx::Kel::Trace::DestroyPipeFactoryFunction>(Qx::Kel::Trace::kDestroyPipeFactory)(factory);
    return receivers;
}

TEST(CaptureServerRoad, ATraceOperationOfAVell2Core)
{
    EvxTrace::ISessionManager_t* manager = SessionTesting::BindSessionManager();
    ASSERT_NE(manager, nullptr);
    std::string error;
    EvxTrace::ISession_t* live = manager->ConnectToSession(error);
    ASSERT_NE(live, nullptr) << error;
    auto* device = dynamic_cast<EvxTrace::IDeviceSession_t*>(live->GetDeviceForCpu(kCore, error));
    ASSERT_NE(device, nullptr) << error;
    // The debugger registers the core for trace as it attaches to it.
    device->GetChannelServer()->RegisterCPUForTrace(kCore);

    const Platform::HeldLibrary library("CaptureOperationServer", "CaptureOperationServer");
    const auto getServer =
        library.Bind<IOperationServer* (*)(IOperationServer**, TargetOperations::IHostTarget*,
                                           void (*)(IOperationServer*))>("GetCaptureOperationServer");
    HostTesting::TestTarget target{std::string(kCore)};
    IOperationServer* out = nullptr;
    Held<IOperationServer> server(getServer(&out, &target, nullptr));
    ASSERT_TRUE(server);
    {
        Texts expected;
        for (const std::string& receiver : InstalledReceivers()) {
            if (receiver != EvxTrace::Trace::kNoReceiverName && receiver != EvxTrace::Trace::kTracePodReceiverName) {
                expected.push_back(receiver);
            }
        }
        ASSERT_NE(std::find(expected.begin(), expected.end(), EvxTrace::Trace::kEtbReceiverName), expected.end());

        const Held<TargetOperations::IOperation> operation(server->CreateOperation());
        ASSERT_TRUE(operation);
        TargetOperations::IProperty* tree = nullptr;
        operation->GetProperties(&tree);
        const Held<TargetOperations::IProperty> held(tree);
        const Held<TargetOperations::IStringProperty> receiver{CastIString(EvxTrace::FindProperty(tree, "Receiver"))};
        ASSERT_TRUE(receiver);
        std::vector<const char*> choices(receiver->GetNumAllowedValues());
        receiver->GetAllowedValues(choices.data());
        EXPECT_EQ(Texts(choices.begin(), choices.end()), expected);
        EXPECT_STREQ(receiver->GetValue(), "None") << "nothing saved for the core yet";

        EXPECT_TRUE(operation->Enable(true)) << operation->GetLastError();
        EXPECT_EQ(server->GetNumOperations(), 1u);
        const Texts lines =
            QxTesting::ReadLines(kInstallation->Home().Path() / ".QX-trace" / "settings" / "TraceCntrl.ini");
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::string(kCore) + "=None"), lines.end())
            << ::testing::PrintToString(lines);
        EXPECT_TRUE(operation->Enable(false)) << operation->GetLastError();
    }
    // The server gives its channel server back with its last release.
    server.reset();
    manager->DisconnectSession(live);
    EXPECT_FALSE(manager->HasLiveSession());
}

}  // namespace
