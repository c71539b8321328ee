// Targets: their adapters' connections through the engine, and the host
// event bridge's switches of target, pre-run and trace-table-size events.
#include <exception>
#include <string>

#include "front_pattern.h"

namespace AsyncInterface {

void WebScope::IsTargetConnected(const std::string& cpu, const BoolCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("IsTargetConnected(%s)", cpu.c_str());
    if (EngineMissing(error)) {
        return;
    }
    const boost::lock_guard<boost::mutex> engineHold(engine->EngineLock());
    Qx::Kel::Lumen::TargetAdapter* const adapter = engine->GetTargetAdapter(cpu);
    if (adapter == nullptr) {
        engine->ReportMissingTargetAdapter(cpu);
        Answer(error, "IsTargetConnected failed: " + cpu);
        return;
    }
    const bool connected = adapter->IsConnected();
    Answer(success, connected);
}

void WebScope::ConnectTarget(const std::string& cpu, const UIntCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("ConnectTarget(%s)", cpu.c_str());
    Standard(
        error, "ConnectTarget failed: ", [&] { return engine->ConnectTarget(cpu); }, [&] { success(1u); });
}

void WebScope::DisconnectTarget(const std::string& cpu, const UIntCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("DisconnectTarget(%s)", cpu.c_str());
    Standard(
        error, "DisconnectTarget failed: ", [&] { return engine->DisconnectTarget(cpu); }, [&] { success(1u); });
}

void WebScope::EnableTargetEvents(const std::string& cpu, const UIntCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("EnableTargetEvents(%s)", cpu.c_str());
    const std::string failure = "Failed to enable target event for: " + cpu;
    // The one switch that turns whatever its bridge call throws (lumen's
    // client refusing) into its own error.
    WithBridge(success, error, failure, [&](EventHandler& bridge) {
        try {
            return bridge.EnableTargetEvents(cpu);
        } catch (...) {
            return kBridgeThrew;
        }
    });
}

void WebScope::DisableTargetEvents(const std::string& cpu, const UIntCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("DisableTargetEvents(%s)", cpu.c_str());
    WithBridge(success, error, "Failed to disable target event for: " + cpu,
               [&](EventHandler& bridge) { return bridge.DisableTargetEvents(cpu); });
}

void WebScope::EnableTargetPreRunEvent(const std::string& cpu, const UIntCallback& success,
                                       const ErrorCallback& error)
{
    QX_FRONT_CALLING("EnableTargetPreRunEvent(%s)", cpu.c_str());
    WithBridge(success, error, "Failed to enable target pre run event for: " + cpu,
               [&](EventHandler& bridge) { return bridge.EnableTargetPreRunEvent(cpu); });
}

void WebScope::DisableTargetPreRunEvent(const std::string& cpu, const UIntCallback& success,
                                        const ErrorCallback& error)
{
    QX_FRONT_CALLING("DisableTargetPreRunEvent(%s)", cpu.c_str());
    WithBridge(success, error, "Failed to disable target pre run event for: " + cpu,
               [&](EventHandler& bridge) { return bridge.DisableTargetPreRunEvent(cpu); });
}

void WebScope::EnableTraceTableSizeEvent(std::uint32_t handle, const UIntCallback& success,
                                         const ErrorCallback& error)
{
    QX_FRONT_CALLING("EnableTraceTableSizeEvent(%u)", handle);
    WithBridge(success, error, "Failed to enable trace table size event",
               [&](EventHandler& bridge) { return bridge.EnableTraceTableSizeEvent(handle); });
}

void WebScope::DisableTraceTableSizeEvent(std::uint32_t handle, const UIntCallback& success,
                                          const ErrorCallback& error)
{
    QX_FRONT_CALLING("DisableTraceTableSizeEvent(%u)", handle);
    WithBridge(success, error, "Failed to disable trace table size event",
               [&](EventHandler& bridge) { return bridge.DisableTraceTableSizeEvent(handle); });
}

void WebScope::PreRunComplete(const UIntCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("PreRunComplete()");
    if (EngineMissing(error)) {
        return;
    }
    const boost::lock_guard<boost::mutex> engineHold(engine->EngineLock());
    // Without the bridge (after Shutdown) there is no pre-run to complete.
    if (eventHandler == nullptr || eventHandler->PreRunComplete() != 0) {
        Answer(error, "RunSetup did not complete");
        return;
    }
    Answer(success, 1u);
}

void WebScope::SetPreRunTimeout(std::uint32_t milliseconds, const UIntCallback& success, const ErrorCallback& error)
{
    QX_FRONT_CALLING("SetPreRunTimeout(%u msec)", milliseconds);
    if (EngineMissing(error)) {
        return;
    }
    const boost::lock_guard<boost::mutex> engineHold(engine->EngineLock());
    if (eventHandler == nullptr) {
        Answer(error, FrontTexts::kNoBridge);
        return;
    }
    eventHandler->SetPreRunTimeout(milliseconds);
    Answer(success, 1u);
}

}  // namespace AsyncInterface
