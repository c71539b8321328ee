// The host's side of the capture operation server: CaptureOperationServer
// loaded by name and its export called as the debugger calls it, over the
// PipeFactory double, which is found first on the library path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostTarget.h"
#include "TargetOperationsHost.h"
#include "config_manager_testing/pipe_factory_double.h"
#include "config_manager_testing/test_profile.h"
#include "host_testing/test_target.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "platform/held_library.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"

namespace {

using ConfigManagerTesting::PipeFactoryDouble;
using ConfigManagerTesting::TraceLogCapture;
using TargetOperations::IOperationServer;
using Texts = std::vector<std::string>;

using GetCaptureOperationServerFunction = IOperationServer* (*)(IOperationServer**, TargetOperations::IHostTarget*,
                                                                void (*)(IOperationServer*));

constexpr const char* kCore = "vell2/Armv8a_0";
constexpr const char* kOtherCore = "vell2/Q9x_0";

// The library as the host loads it.
class CaptureLibrary {
public:
    CaptureLibrary()
        : library_("CaptureOperationServer", "CaptureOperationServer"),
          export_(library_.Bind<GetCaptureOperationServerFunction>("GetCaptureOperationServer"))
    {
    }

    IOperationServer* Get(IOperationServer** out, TargetOperations::IHostTarget* target,
                          void (*onDestroy)(IOperationServer*) = nullptr) const
    {
        return export_(out, target, onDestroy);
    }

private:
    Platform::HeldLibrary library_;
    GetCaptureOperationServerFunction export_;
};

// What the double's call log held when onDestroy was called.
std::optional<std::size_t> callsAtDestroy;
PipeFactoryDouble* watchedDouble = nullptr;

void RecordDestroy(IOperationServer*)
{
    callsAtDestroy = watchedDouble->CallLog().size();
}

bool Contains(const Texts& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class CaptureServerHost : public ::testing::Test {
protected:
    CaptureServerHost()
    {
        ConfigManagerTesting::TestProfile();
        environment_.Unset("TRACE_FORCE_TOS_CPU");
        AddCores();
    }

    void AddCores() const
    {
        pipeFactory_.AddCpu(kOtherCore, "");
        pipeFactory_.AddCpu(kCore, "");
    }

    PipeFactoryDouble pipeFactory_;
    QxTesting::ScopedEnvironment environment_;
    CaptureLibrary library_;
};

TEST_F(CaptureServerHost, TheExport)
{
    const std::string longCore = "vell2/" + std::string(300, 'C');
    pipeFactory_.AddCpu(longCore.c_str(), "");
    const struct {
        const char* name;
        std::optional<std::string> targetCore;
        std::function<void(PipeFactoryDouble&, QxTesting::ScopedEnvironment&)> arrange;
        bool made;
        // Records the module's log must hold.
        Texts log;
    } cases[] = {
        {"no target and no forced core", std::nullopt, [](auto&, auto&) {}, false,
         {"E Capture Operation Server: If no target adapter is present, core must be specified with "
          "TRACE_FORCE_TOS_CPU",
          "E Capture Operation Server: core \"\" is not traceable"}},
        {"a forced core", std::nullopt,
         [](auto&, QxTesting::ScopedEnvironment& environment) { environment.Set("TRACE_FORCE_TOS_CPU", kOtherCore); },
         true, {"M Capture Operation Server: returning new CaptureOperationServer"}},
        {"a forced core that is not attached", std::nullopt,
         [](auto&, QxTesting::ScopedEnvironment& environment) {
             environment.Set("TRACE_FORCE_TOS_CPU", "vell2/Armv8a_1");
         },
         false, {"E Capture Operation Server: core \"vell2/Armv8a_1\" is not traceable"}},
        {"the target's core", std::string(kCore), [](auto&, auto&) {}, true,
         {"M Capture Operation Server: detected core:  vell2/Armv8a_0"}},
        {"a core name of 306 characters", longCore, [](auto&, auto&) {}, true,
         {"M Capture Operation Server: detected core:  " + longCore}},
        {"a name that differs in case", std::string("vell2/ARMV8A_0"), [](auto&, auto&) {}, false,
         {"E Capture Operation Server: core \"vell2/ARMV8A_0\" is not traceable"}},
        {"a target without descriptor", std::string(), [](auto&, auto&) {}, false,
         {"E Capture Operation Server: core \"\" is not traceable"}},
        {"PipeFactory unloadable", std::string(kCore),
         [](auto&, QxTesting::ScopedEnvironment& environment) {
             environment.Set(Platform::kUnloadableLibrariesVariable, "PipeFactory");
         },
         false,
         {"E Capture Operation Server: failed to load PipeFactory",
          "E Capture Operation Server: Failed to connect to channel server"}},
        {"a null factory", std::string(kCore),
         [](PipeFactoryDouble& pipeFactory, auto&) { pipeFactory.SetNullFactory(true); }, false,
         {"E Capture Operation Server: failed to connect to TraceServer -- please make sure TraceServer is running",
          "E Capture Operation Server: Failed to connect to channel server"}},
        {"CreateChannelServer throwing", std::string(kCore),
         [](PipeFactoryDouble& pipeFactory, auto&) { pipeFactory.SetThrowing("CreateChannelServer"); }, false,
         {"E Capture Operation Server: Exception in creating/connecting Channel Server ",
          "E Capture Operation Server: Failed to connect to channel server"}},
        {"RegisterForEvents throwing", std::string(kCore),
         [](PipeFactoryDouble& pipeFactory, auto&) { pipeFactory.SetThrowing("RegisterForEvents", false); }, false,
         {"E Capture Operation Server: Failed to connect to channel server"}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto environment = std::make_unique<QxTesting::ScopedEnvironment>();
        row.arrange(pipeFactory_, *environment);
        // An empty name stands for a target without descriptor.
        std::optional<HostTesting::TestTarget> target;
        if (row.targetCore) {
            target.emplace(row.targetCore->empty() ? std::nullopt : row.targetCore);
        }
        TraceLogCapture log;
        // The export sets the out place in any case.
        IOperationServer* out = reinterpret_cast<IOperationServer*>(std::uintptr_t{1});
        IOperationServer* server = library_.Get(&out, target ? &*target : nullptr);
        EXPECT_EQ(server != nullptr, row.made);
        EXPECT_EQ(out, server);
        const Texts messages = log.Messages();
        for (const std::string& line : row.log) {
            EXPECT_TRUE(Contains(messages, line)) << line << "\n" << ::testing::PrintToString(messages);
        }
        if (server != nullptr) {
            EXPECT_STREQ(server->GetServerName(), "Trace");
            server->Release();
        }
        EXPECT_FALSE(pipeFactory_.FactoryAlive()) << "the factory is given back";
        EXPECT_EQ(pipeFactory_.ServerUsers(), 0);
        // The double loads again, reset for the next row.
        environment.reset();
        const PipeFactoryDouble fresh;
        AddCores();
        pipeFactory_.AddCpu(longCore.c_str(), "");
    }
}

TEST_F(CaptureServerHost, TwoCallsGiveTwoServersAndPublishTheEnhancedErrors)
{
    environment_.Set("QX_TRACE_EOU_ENH", "0");
    HostTesting::TestTarget target{std::string(kCore)};
    IOperationServer* first = library_.Get(nullptr, &target);
    IOperationServer* second = library_.Get(nullptr, &target);
    ASSERT_TRUE(first != nullptr && second != nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(Platform::GetEnvironmentVariable("QX_TRACE_EOU_ENH"), "1");
    EXPECT_EQ(pipeFactory_.ServerUsers(), 2);
    first->Release();
    EXPECT_TRUE(pipeFactory_.FactoryAlive()) << "the second server keeps its reference";
    second->Release();
    EXPECT_FALSE(pipeFactory_.FactoryAlive());
}

TEST_F(CaptureServerHost, AfterTheShutdownOnlyTheFactoryIsGivenBack)
{
    HostTesting::TestTarget target{std::string(kCore)};
    IOperationServer* server = library_.Get(nullptr, &target, RecordDestroy);
    ASSERT_NE(server, nullptr);
    pipeFactory_.QueueShutdown();
    ASSERT_TRUE(pipeFactory_.WaitForDeliveries());
    watchedDouble = &pipeFactory_;
    callsAtDestroy.reset();
    server->Release();
    ASSERT_TRUE(callsAtDestroy.has_value()) << "onDestroy was called";
    const Texts calls = pipeFactory_.CallLog();
    EXPECT_EQ(Texts(calls.begin() + static_cast<std::ptrdiff_t>(*callsAtDestroy), calls.end()),
              Texts{"DestroyPipeFactory"});
}

TEST(CaptureServerHostInAFreshProcess, APipeFactoryWithoutItsFactoryExport)
{
    QxTesting::ScopedEnvironment environment;
    environment.Set("LD_LIBRARY_PATH", std::string(QX_PIPE_FACTORY_WITHOUT_FACTORY_DIR) + ":" + QX_BIN_DIR);
    QxTesting::InFreshProcess([] {
        ConfigManagerTesting::TestProfile();
        TraceLogCapture log;
        const CaptureLibrary library;
        HostTesting::TestTarget target{std::string(kCore)};
        IOperationServer* out = nullptr;
        QxTesting::ChildRequire(library.Get(&out, &target) == nullptr && out == nullptr, "no server");
        const Texts messages = log.Messages();
        QxTesting::ChildRequire(
            Contains(messages, "E Capture Operation Server: failed to connect to TraceServer -- please make sure "
                               "TraceServer is running") &&
                Contains(messages, "E Capture Operation Server: Failed to connect to channel server"),
            "the missing export is logged");
    });
}

}  // namespace
