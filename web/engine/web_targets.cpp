// The target adapters of the debug session's CPUs: found, connected and
// disconnected by CPU name.
#include "web_lumen_tools.h"

namespace {

using Qx::Kel::Lumen::TargetAdapter;

// GetCpuName's buffer.
constexpr int kCpuNameSize = 256;

}  // namespace

TargetAdapter* WebLumenTools::GetTargetAdapter(const std::string& cpu)
{
    return FindTargetAdapter(targetAccess_, cpu);
}

TargetAdapter* WebLumenTools::FindTargetAdapter(const TargetAccessEntries& lookup, const std::string& cpu)
{
    if (lookup.newTgtAccess == nullptr) {
        return nullptr;
    }
    TargetAdapter* adapter = nullptr;
    lookup.newTgtAccess(cpu.c_str(), &adapter);
    if (adapter != nullptr || lookup.getNumCpu == nullptr || lookup.getCpuName == nullptr ||
        lookup.getNumCpu() <= 0) {
        return adapter;
    }
    // A CPU the session's list does not reach may be known to another CPU's
    // adapter.
    char firstCpu[kCpuNameSize] = {};
    lookup.getCpuName(0, firstCpu, kCpuNameSize);
    TargetAdapter* firstAdapter = nullptr;
    lookup.newTgtAccess(firstCpu, &firstAdapter);
    if (firstAdapter == nullptr) {
        return nullptr;
    }
    try {
        return firstAdapter->AdapterOf(cpu.c_str());
    } catch (...) {
        return nullptr;
    }
}

int WebLumenTools::ConnectTarget(const std::string& cpu)
{
    return CallAdapter(cpu, &TargetAdapter::Connect, "Connect call failed for: ");
}

int WebLumenTools::DisconnectTarget(const std::string& cpu)
{
    return CallAdapter(cpu, &TargetAdapter::Disconnect, "Disconnect call failed for: ");
}

int WebLumenTools::CallAdapter(const std::string& cpu, int (TargetAdapter::*call)(), const std::string& failureText)
{
    TargetAdapter* const adapter = GetTargetAdapter(cpu);
    if (adapter == nullptr) {
        return ReportMissingTargetAdapter(cpu);
    }
    int result = -1;
    try {
        result = (adapter->*call)();
    } catch (...) {
        // An adapter that throws has refused the call.
    }
    if (result != 0) {
        lastError_ = failureText + cpu;
        return -1;
    }
    return 0;
}

int WebLumenTools::ReportMissingTargetAdapter(const std::string& cpu)
{
    lastError_ = "Failed to obtain target adapter for: " + cpu;
    return -1;
}
