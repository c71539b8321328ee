// The debugger host's side of the end-to-end tests: EVXOperationServer
// loaded by name, host targets of the processors of the simulated board
// "vell2" (EmuTgtLink simulates it as the SoC vell2: each target describes
// itself with the simulation's processor id and reaches the processor's
// memory through its adapter), the lumen stand-in knowing each target's CPU,
// and the host's edits of an operation's job tree.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "EmuTgtLinkTesting.h"
#include "EvxPropertyKit.h"
#include "LumenTesting.h"
#include "TargetOperationsHost.h"
#include "evx_host_testing/host_edit.h"
#include "evx_host_testing/vell2_target.h"
#include "host_testing/test_target.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/filesystem.h"
#include "platform/held_library.h"
#include "property_tree_helpers.h"
#include "qx_testing/temporary_folder.h"

namespace EvxRoadTesting {

using EvxHostTesting::Vell2Target;
using HostTesting::TestTarget;
using ReferenceCounting::Held;
using TargetOperations::IOperation6;
using TargetOperations::IOperationServer;
using TargetOperations::IProperty;

using GetOperationServerFunction = IOperationServer* (*)(TargetOperations::IHostTarget*, std::uint32_t,
                                                         void (*)(std::uint32_t, TargetOperations::IHostTarget*));

// The date the library reads for its log file's name.
constexpr const char* kClock = "2027-03-05 12:00:00.000";

// The user profile of the whole program, made by the first call: the
// library's first call publishes its trace folders below it, with the trace
// log at level 1 and the date of kClock; nothing else is preset.
inline const std::filesystem::path& RoadProfile()
{
    static const QxTesting::TemporaryFolder profile;
    static const bool ready = [] {
        Platform::SetEnvironmentVariable("USERPROFILE", profile.Path().string());
        Platform::SetEnvironmentVariable("QX_TRACE_LOGGING", "1");
        Platform::SetEnvironmentVariable(Platform::kFreeDiskBytesVariable, "1000000000");
        Platform::SetEnvironmentVariable(Platform::kFixedClockVariable, kClock);
        for (const char* name : {"QX_TRACE_DEBUGCLIENT_PID", "QX_TRACE_LOGGING_DIR", "QX_TRACE_DATA_DIR",
                                 "QX_TRACE_SETTINGS_DIR", "LUMEN_XMLDB", "QX_EVX_CPU_ROLES",
                                 "CHIPIDLOOKUP_DATABASE"}) {
            Platform::UnsetEnvironmentVariable(name);
        }
        return true;
    }();
    static_cast<void>(ready);
    return profile.Path();
}

// The folder the library publishes as QX_TRACE_LOGGING_DIR.
inline std::filesystem::path TraceFolder()
{
    return RoadProfile() / ".QX-trace";
}

// The library as the host loads it, and its export.
class HostLibrary {
public:
    HostLibrary()
        : library_("EVXOperationServer", "EVXOperationServer"),
          getOperationServer_(library_.Bind<GetOperationServerFunction>("GetOperationServer"))
    {
    }

    // A server for the target, the cookie handed back through the target's
    // release callback; null when the export answers none.
    Held<IOperationServer> ServerFor(TestTarget& target, std::uint32_t cookie) const
    {
        return Held<IOperationServer>(getOperationServer_(&target, cookie, &TestTarget::Released));
    }

private:
    const Platform::HeldLibrary library_;
    const GetOperationServerFunction getOperationServer_;
};

// Whether lumen's call log holds the line.
inline bool LumenLogged(const std::string& line)
{
    for (const std::string& logged : LumenTesting::CallLog()) {
        if (logged == line) {
            return true;
        }
    }
    return false;
}

// A new operation of the server as the host holds it: its primary face with
// the maker's reference.
using EvxHostTesting::NewOperation;

// The operation's last error as the host reads it ("" for none).
inline std::string LastError(IOperation6& operation)
{
    const char* text = operation.GetLastError(nullptr);
    return text != nullptr ? text : "";
}

// The operation's one tree with the host's reference.
using EvxHostTesting::TreeOf;

// The host's edit: the operation's tree read, the edit made on it and the
// tree handed back.
using EvxHostTesting::EditTree;

// Sets the first string property of that name; false when there is none.
inline bool SetText(IProperty* root, const char* name, const char* text)
{
    const Held<TargetOperations::IStringProperty> property(CastIString(EvxTrace::FindProperty(root, name)));
    return property && property->SetValue(text);
}

// Sets the first 32-bit location of that name (page 0); false when there is
// none.
inline bool SetLocation(IProperty* root, const char* name, std::uint32_t address)
{
    const Held<TargetOperations::ILocationProperty> property(CastILocation(EvxTrace::FindProperty(root, name)));
    return property && property->SetValue(address, 0);
}

}  // namespace EvxRoadTesting
