// The host's side of the capture operation server: CaptureOperationServer
// loaded by name and its export called as the debugger calls it, over the
// PipeFactory double, which is found first on the library path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostTarget.h"
#include "TargetOperationsHost.h"
#include "channel_options.h"
#include "channel_settings.h"
#include "config_manager_testing/pipe_factory_double.h"
#include "config_manager_testing/test_profile.h"
#include "device_numbers.h"
#include "host_testing/test_target.h"
#include "platform/dynamic_library.h"
#include "platform/environment.h"
#include "platform/held_library.h"
#include "property_tree_helpers.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"

namespace {

using ConfigManagerTesting::PipeFactoryDouble;
using ConfigManagerTesting::TraceLogCapture;
using ReferenceCounting::Held;
using TargetOperations::IOperation;
using TargetOperations::IProperty;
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

// A receiver chosen for a core through its server's operation, as the host
// edits the tree and hands it back; the operation goes before its server.
struct ChosenReceiver {
    ChosenReceiver(const CaptureLibrary& library, const char* core, const char* receiver)
        : target(std::string(core)), server(library.Get(nullptr, &target))
    {
        if (server) {
            operation.reset(server->CreateOperation());
        }
        if (operation) {
            Edit([receiver](IProperty* tree) { SetText(tree, "Receiver", receiver); });
        }
    }

    void Edit(const std::function<void(IProperty*)>& edit) const
    {
        IProperty* tree = nullptr;
        operation->GetProperties(&tree);
        const Held<IProperty> held(tree);
        edit(tree);
        operation->SetProperties(&tree, 1);
    }
    Texts Choices(const char* name) const
    {
        IProperty* tree = nullptr;
        operation->GetProperties(&tree);
        const Held<IProperty> held(tree);
        const Held<TargetOperations::IStringProperty> view{CastIString(EvxTrace::FindProperty(tree, name))};
        std::vector<const char*> choices(view ? view->GetNumAllowedValues() : 0);
        if (!choices.empty()) {
            view->GetAllowedValues(choices.data());
        }
        return Texts(choices.begin(), choices.end());
    }
    static void SetText(IProperty* tree, const char* name, const char* value)
    {
        const Held<TargetOperations::IStringProperty> view{CastIString(EvxTrace::FindProperty(tree, name))};
        ASSERT_TRUE(view) << name;
        view->SetValue(value);
    }

    HostTesting::TestTarget target;
    Held<IOperationServer> server;
    Held<IOperation> operation;
};

class CaptureServerReceivers : public CaptureServerHost {
protected:
    CaptureServerReceivers()
    {
        for (const char* receiver : {"None", "PYLH V2 Trace", "Vanta Trace"}) {
            pipeFactory_.AddReceiver(receiver);
        }
        pipeFactory_.SetCpuFamily(kCore, EvxTrace::CPU_FAMILY_ARM, 0);
        pipeFactory_.SetCpuFamily(kOtherCore, EvxTrace::CPU_FAMILY_DSP, 0);
        environment_.Set("PROBECAPS4_BOARD_NAME", "PYLL-2");
        for (const char* file : {"PYLHV2STM", "VANTA"}) {
            for (const char* core : {kCore, kOtherCore}) {
                std::filesystem::remove(SettingsFile(core, file));
            }
        }
    }

    // A device database of the server's tests for the ChipIdLookup stand-in.
    void UseDatabase(const char* name)
    {
        environment_.Set("CHIPIDLOOKUP_DATABASE", std::string(QX_CAPTURE_SERVER_TEST_DATA) + "/" + name);
    }

    // The core's receiver settings file in the folder the export publishes.
    static std::string SettingsFile(std::string core, const char* token)
    {
        std::replace(core.begin(), core.end(), '/', '-');
        return (ConfigManagerTesting::TestProfile() / ".QX-trace" / "settings" /
                ("TraceCntrl-" + core + "-" + token + ".xml"))
            .string();
    }
};

TEST_F(CaptureServerReceivers, TheHighSpeedReceiverOffersTheDevicesWidthsAndWritesItsFile)
{
    UseDatabase("pin_maps_tpiu_1_2.txt");
    const ChosenReceiver chosen(library_, kCore, "PYLH V2 Trace");
    ASSERT_TRUE(chosen.operation);
    EXPECT_EQ(chosen.Choices("Port width"), (Texts{"1 pin", "2 pin"}));
    chosen.Edit([](IProperty* tree) {
        ChosenReceiver::SetText(tree, "Port width", "2 pin");
        ChosenReceiver::SetText(tree, "Buffer size", "8 MB");
        ChosenReceiver::SetText(tree, "Trace Buffer Type", "Circular");
    });
    ASSERT_TRUE(chosen.operation->Enable(true)) << chosen.operation->GetLastError();
    Qx::Kel::Trace::RivoRcvr::ChannelSettings written;
    written.Load(SettingsFile(kCore, "PYLHV2STM"));
    EXPECT_EQ(written.numPins, 2u);
    EXPECT_EQ(written.bufSizeChoices.at(written.bufSizeCurrent), "8 MB");
    EXPECT_FALSE(written.isStopOnFull);
    EXPECT_EQ(written.drmXmtr, "tpiu");
    EXPECT_EQ(written.pinMap, "");
}

TEST_F(CaptureServerReceivers, TheHighEndReceiverConfiguresTheChannelsOfTwoCores)
{
    UseDatabase("pin_maps_dsp_tpiu.txt");
    const struct {
        const char* core;
        const char* pinMap;
        const char* transmitter;
    } cases[] = {
        {kCore, "7,8", "tpiu"},
        {kOtherCore, "1,6", "dsp"},
    };
    std::vector<std::unique_ptr<ChosenReceiver>> chosen;
    for (const auto& row : cases) {
        chosen.push_back(std::make_unique<ChosenReceiver>(library_, row.core, "Vanta Trace"));
        ASSERT_TRUE(chosen.back()->operation) << row.core;
        ASSERT_TRUE(chosen.back()->operation->Enable(true)) << chosen.back()->operation->GetLastError();
    }
    for (const auto& row : cases) {
        SCOPED_TRACE(row.core);
        Qx::Kel::Trace::VantaRcvr::ChannelOptions written;
        written.Load(SettingsFile(row.core, "VANTA"));
        EXPECT_EQ(written.pinMap, row.pinMap);
        EXPECT_EQ(written.numDataPins, 1u);
        EXPECT_EQ(written.xmtrType, row.transmitter);
    }
    Texts configured;
    for (const std::string& call : pipeFactory_.CallLog()) {
        if (call.rfind("ConfigureChannel", 0) == 0) {
            configured.push_back(call);
        }
    }
    EXPECT_EQ(configured, (Texts{"ConfigureChannel vell2/Armv8a_0 " + SettingsFile(kCore, "VANTA"),
                                 "ConfigureChannel vell2/Q9x_0 " + SettingsFile(kOtherCore, "VANTA")}));
}

}  // namespace
