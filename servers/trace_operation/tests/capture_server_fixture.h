// The fixture of the capture operation server's tests: the PipeFactory double
// (found first on the library path) with the cores and receivers a test adds,
// the test program's own profile folder and trace-side log, a server made
// directly, a receiver-manager double whose script a test sets, and the
// sessions of further cores with the device database of tests/data.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture_operation_server.h"
#include "config_manager_testing/pipe_factory_double.h"
#include "config_manager_testing/test_profile.h"
#include "evx_property_kit_testing/kit_test.h"
#include "host_testing/test_target.h"
#include "lumenToolsError.h"
#include "property_tree_helpers.h"
#include "qx_testing/run_program.h"
#include "qx_testing/scoped_environment.h"
#include "qx_testing/temporary_folder.h"
#include "trace_operation.h"
#include "trace_receiver_manager.h"

namespace CaptureServerTesting {

using ReferenceCounting::Held;
using Texts = std::vector<std::string>;

constexpr const char* kCore = "vell2/Armv8a_0";
constexpr const char* kOtherCore = "vell2/Q9x_0";

// The host's copy of the operation's tree, edited and handed back.
inline void Edit(TargetOperations::IOperation& operation, const std::function<void(TargetOperations::IProperty*)>& edit)
{
    TargetOperations::IProperty* tree = nullptr;
    operation.GetProperties(&tree);
    const Held<TargetOperations::IProperty> held(tree);
    edit(tree);
    operation.SetProperties(&tree, 1);
}

inline void SetString(TargetOperations::IProperty* tree, const char* name, const char* value)
{
    const Held<TargetOperations::IStringProperty> view{::CastIString(EvxTrace::FindProperty(tree, name))};
    ASSERT_TRUE(view) << name;
    view->SetValue(value);
}

inline void SetBoolean(TargetOperations::IProperty* tree, const char* name, bool value)
{
    ASSERT_TRUE(EvxTrace::SetBooleanValue(EvxTrace::FindProperty(tree, name), value)) << name;
}

// The choices of a string property and its value.
struct StringChoice {
    Texts choices;
    std::string value;
    bool operator==(const StringChoice& other) const { return choices == other.choices && value == other.value; }
};

inline std::ostream& operator<<(std::ostream& stream, const StringChoice& choice)
{
    return stream << ::testing::PrintToString(choice.choices) << " \"" << choice.value << "\"";
}

inline StringChoice StringChoiceOf(TargetOperations::IProperty* tree, const char* name)
{
    const Held<TargetOperations::IStringProperty> view{::CastIString(EvxTrace::FindProperty(tree, name))};
    if (!view) {
        return {};
    }
    std::vector<const char*> choices(view->GetNumAllowedValues());
    if (!choices.empty()) {
        view->GetAllowedValues(choices.data());
    }
    return {Texts(choices.begin(), choices.end()), view->GetValue()};
}

// The operation's tree as the host reads it, for the look-ups of the kit's
// helpers.
inline Held<TargetOperations::IProperty> TreeOf(TargetOperations::IOperation& operation)
{
    TargetOperations::IProperty* tree = nullptr;
    operation.GetProperties(&tree);
    return Held<TargetOperations::IProperty>(tree);
}

// What the manager double does, and what was asked of it.
struct ManagerScript {
    // Making the manager throws: a lumen error with this text, or another
    // exception when the text is empty.
    std::optional<std::string> makeFails;
    bool configureAnswer = true;
    // Each refresh turns its boolean option over.
    bool flipOnRefresh = false;
    int made = 0;
    int refreshes = 0;
    int configures = 0;
    int unconfigures = 0;
    int clones = 0;
};

// Builds, below the receiver node, an option of each kind and a group with
// one child, through the owner's property server; keeps them as they are at
// later refreshes (the host's values come in through the operation's import).
class ManagerDouble : public TargetOperations::TraceReceiverManager {
public:
    ManagerDouble(TargetOperations::TraceOperation& owner, ManagerScript& script) : owner_(owner), script_(script)
    {
        ++script_.made;
    }

    void RefreshProperties(TargetOperations::IProperty* node) override
    {
        ++script_.refreshes;
        auto* parent = dynamic_cast<TargetOperations::IAttachableProperty*>(node);
        if (parent == nullptr) {
            return;
        }
        TargetOperations::CaptureOperationServer* server = owner_.GetPropertyServer();
        if (node->GetNumSubProperties() == 0) {
            Attach(*parent, server->CreateBooleanProperty("Stall CPU", false));
            Attach(*parent, server->CreateIntegerProperty("Buffer Size", 4096));
            Attach(*parent, server->CreateStringProperty("Trace Mode", "Continuous"));
            Attach(*parent, server->CreateLocationProperty("Buffer Base", 0x1000, 0));
            TargetOperations::IAttachableProperty* pins = server->CreateProperty("Pins");
            Attach(*pins, server->CreateIntegerProperty("Pin Count", 4));
            Attach(*parent, pins);
        } else if (script_.flipOnRefresh) {
            TargetOperations::IProperty* stall = owner_.FindProperty({"Receiver Settings", "Receiver", "Stall CPU"});
            const Held<TargetOperations::IBooleanProperty> value{::CastIBoolean(stall)};
            value->SetValue(!value->GetValue());
        }
    }
    bool ConfigureReceiver() override
    {
        ++script_.configures;
        return script_.configureAnswer;
    }
    bool UnconfigureReceiver() override
    {
        ++script_.unconfigures;
        return true;
    }
    TraceReceiverManager* Clone(TargetOperations::TraceOperation* newOwner) override
    {
        ++script_.clones;
        return new ManagerDouble(*newOwner, script_);
    }

private:
    // The parent keeps the only reference.
    static void Attach(TargetOperations::IAttachableProperty& parent, TargetOperations::IAttachableProperty* made)
    {
        parent.AttachSubProperty(made);
        made->Release();
    }

    TargetOperations::TraceOperation& owner_;
    ManagerScript& script_;
};

// The double serves the on-chip buffer's receiver while it lives.
class ScopedManagerDouble {
public:
    explicit ScopedManagerDouble(ManagerScript& script, const char* receiver = "ETB")
        : hook_(receiver,
                [&script](TargetOperations::TraceOperation& owner) -> TargetOperations::TraceReceiverManager* {
                    if (script.makeFails) {
                        if (script.makeFails->empty()) {
                            throw std::runtime_error("no manager");
                        }
                        throw Qx::Kel::Lumen::lumenToolsError(*script.makeFails,
                                                              Qx::Kel::Lumen::lumenToolsError::Error);
                    }
                    return new ManagerDouble(owner, script);
                },
                "An error occurred initializing ETB receiver settings", "Trace Operation ETB")
    {
    }

private:
    TargetOperations::ScopedReceiverManagerForTest hook_;
};

class CaptureServerTest : public EvxPropertyKitTesting::KitTest {
protected:
    CaptureServerTest()
    {
        ConfigManagerTesting::TestProfile();
        environment_.Set("QX_TRACE_SETTINGS_DIR", SettingsFolder());
        environment_.Unset("TRACE_FORCE_TOS_CPU");
        std::filesystem::remove(SettingsFolder() + "/TraceCntrl.ini");
    }

    static std::string SettingsFolder()
    {
        return (ConfigManagerTesting::TestProfile() / ".QX-trace" / "settings").string();
    }

    // The double's cores and receivers: the core and another, "None", "ETB"
    // and the trace pod.
    void AddLiveSystem(const Texts& receivers = {"None", "ETB", "PYLH Trace Pod"})
    {
        pipeFactory_.AddCpu(kOtherCore, "");
        pipeFactory_.AddCpu(kCore, "");
        for (const std::string& receiver : receivers) {
            pipeFactory_.AddReceiver(receiver.c_str());
        }
    }

    // The device database of the ChipIdLookup stand-in: a file of tests/data.
    void UseDatabase(const std::string& name)
    {
        environment_.Set("CHIPIDLOOKUP_DATABASE", std::string(CAPTURE_SERVER_TEST_DATA) + "/" + name);
    }

    // The receiver settings files of every core, gone.
    static void RemoveReceiverSettings()
    {
        for (const auto& entry : std::filesystem::directory_iterator(SettingsFolder())) {
            if (entry.path().filename().string().rfind("TraceCntrl-", 0) == 0) {
                std::filesystem::remove(entry.path());
            }
        }
    }

    static std::string SettingsFile(const std::string& fileName) { return SettingsFolder() + "/" + fileName; }

    // A server of the core, through the test target, as the export makes it.
    Held<TargetOperations::CaptureOperationServer> MakeServer(TargetOperations::IHostTarget* target = nullptr)
    {
        if (target == nullptr) {
            target = &target_;
        }
        return Held<TargetOperations::CaptureOperationServer>(
            new TargetOperations::CaptureOperationServer(target, nullptr));
    }

    static Held<TargetOperations::IOperation> MakeOperation(TargetOperations::CaptureOperationServer& server)
    {
        return Held<TargetOperations::IOperation>(server.CreateOperation());
    }

    // The double's call log from the first line that starts with the text.
    Texts CallsFrom(const std::string& first) const
    {
        const Texts calls = pipeFactory_.CallLog();
        for (std::size_t index = 0; index < calls.size(); ++index) {
            if (calls[index].rfind(first, 0) == 0) {
                return Texts(calls.begin() + static_cast<std::ptrdiff_t>(index), calls.end());
            }
        }
        return {};
    }

    ConfigManagerTesting::PipeFactoryDouble pipeFactory_;
    QxTesting::ScopedEnvironment environment_;
    HostTesting::TestTarget target_{std::string(kCore)};
};

// A core of the live system with its family and subfamily, its own target
// and server, and an operation with the receiver chosen. The operation goes
// before its server.
struct CoreSession {
    CoreSession(ConfigManagerTesting::PipeFactoryDouble& pipeFactory, const char* core, std::uint32_t family,
                std::uint32_t subfamily, const char* receiver)
        : target(std::string(core))
    {
        pipeFactory.SetCpuFamily(core, family, subfamily);
        server.reset(new TargetOperations::CaptureOperationServer(&target, nullptr));
        operation.reset(server->CreateOperation());
        if (operation) {
            Edit(*operation, [receiver](TargetOperations::IProperty* tree) { SetString(tree, "Receiver", receiver); });
        }
    }
    TargetOperations::TraceOperation& Trace() { return dynamic_cast<TargetOperations::TraceOperation&>(*operation); }
    // The options below the "Receiver" property.
    TargetOperations::IProperty* Options()
    {
        return Trace().FindProperty({"Receiver Settings", "Receiver"});
    }
    // The option at the path of names below the "Receiver" property; null
    // when a level has no match. Borrowed from the tree.
    TargetOperations::IProperty* Option(const Texts& path)
    {
        Texts full{"Receiver Settings", "Receiver"};
        full.insert(full.end(), path.begin(), path.end());
        return Trace().FindProperty(full);
    }
    // The names below that path, in order; none when it is absent.
    Texts NamesAt(const Texts& path)
    {
        TargetOperations::IProperty* node = Option(path);
        return node != nullptr ? EvxPropertyKitTesting::SubPropertyNames(node) : Texts{};
    }

    HostTesting::TestTarget target;
    Held<TargetOperations::CaptureOperationServer> server;
    Held<TargetOperations::IOperation> operation;
};

inline bool Holds(const Texts& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The options of a receiver options file, "<key>=<value>" each, in the
// file's order; VERSION and RCVRNAME are no options.
inline Texts OptionFileEntries(const std::string& path)
{
    Texts entries;
    for (const std::string& line : QxTesting::ReadLines(path)) {
        const std::size_t open = line.find("\t<");
        const std::size_t close = line.find('>');
        const std::size_t end = line.rfind("</");
        if (open != 0 || close == std::string::npos || end == std::string::npos || end < close) {
            continue;
        }
        const std::string key = line.substr(2, close - 2);
        if (key.rfind("VERSION", 0) != 0 && key != "RCVRNAME") {
            entries.push_back(key + "=" + line.substr(close + 1, end - close - 1));
        }
    }
    return entries;
}

// Whether xmllint finds the file well-formed.
inline bool WellFormed(const std::string& path)
{
    return QxTesting::RunProgram(std::string(XMLLINT) + " --noout --nonet '" + path + "'").exitStatus == 0;
}

// The value of the operation's receiver choice, and its choices.
inline std::string ReceiverValue(TargetOperations::IOperation& operation)
{
    TargetOperations::IProperty* tree = nullptr;
    operation.GetProperties(&tree);
    const Held<TargetOperations::IProperty> held(tree);
    return EvxTrace::GetStringProperty(tree, "Receiver");
}

}  // namespace CaptureServerTesting
