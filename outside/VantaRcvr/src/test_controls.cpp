// The VantaRcvrTest_ controls of VantaRcvrTesting.h.
#include <string>

#include "VantaRcvrTesting.h"
#include "simulation.h"
#include "vanta_receiver.h"

using VantaRcvrSimulation::Simulation;

namespace {

// What a control hands back as text, kept per thread until its next call.
const char* Keep(std::string text)
{
    // Each thread has one string for all controls that return text, so a configuration fetched
    // after the call log replaces the log text on that thread.
    thread_local std::string kept;
    kept = std::move(text);
    return kept.c_str();
}

// A null text brings back the default calls, while an empty text sets a script that makes no
// calls. A text that does not parse leaves the earlier script in place.
bool SetScript(const char* text, void (Simulation::*set)(std::optional<VantaRcvrSimulation::CallScript>))
{
    if (text == nullptr) {
        (Simulation::Instance().*set)(std::nullopt);
        return true;
    }
    std::optional<VantaRcvrSimulation::CallScript> script = VantaRcvrSimulation::ParseCallScript(text);
    if (!script) {
        return false;
    }
    (Simulation::Instance().*set)(std::move(script));
    return true;
}

// Null when no receiver exists, when the name is null or when no channel has that name.
VantaRcvrSimulation::ChannelDriver* DriverOf(const char* cpuName)
{
    VantaRcvrSimulation::Receiver* receiver = VantaRcvrSimulation::CurrentReceiver();
    return receiver != nullptr && cpuName != nullptr ? receiver->FindDriver(cpuName) : nullptr;
}

}  // namespace

QX_EXPORT_C void VantaRcvrTest_Reset()
{
    Simulation::Instance().Reset();
}

QX_EXPORT_C void VantaRcvrTest_SetStatus(int32_t code, const char* text, uint32_t flags)
{
    Simulation::Instance().SetStatus({code, text != nullptr ? text : "", flags}, true);
}

// Adds behind the statuses already waiting, whereas SetStatus drops those first.
QX_EXPORT_C void VantaRcvrTest_QueueStatus(int32_t code, const char* text, uint32_t flags)
{
    Simulation::Instance().SetStatus({code, text != nullptr ? text : "", flags}, false);
}

QX_EXPORT_C void VantaRcvrTest_SetSamples(const uint64_t* samples, uint32_t count)
{
    // The samples are copied, so the caller may free its array afterwards. A null pointer clears
    // them whatever the count.
    Simulation::Instance().SetSamples(samples != nullptr ? std::vector<uint64_t>(samples, samples + count)
                                                         : std::vector<uint64_t>());
}

QX_EXPORT_C bool VantaRcvrTest_SetStartCalls(const char* script)
{
    return SetScript(script, &Simulation::SetStartCalls);
}

QX_EXPORT_C bool VantaRcvrTest_SetStopCalls(const char* script)
{
    return SetScript(script, &Simulation::SetStopCalls);
}

QX_EXPORT_C bool VantaRcvrTest_RunCalls(const char* cpuName, const char* script)
{
    VantaRcvrSimulation::ChannelDriver* driver = DriverOf(cpuName);
    std::optional<VantaRcvrSimulation::CallScript> calls = VantaRcvrSimulation::ParseCallScript(script);
    // A null script parses as an empty one, so it has to be refused separately here.
    if (driver == nullptr || script == nullptr || !calls) {
        return false;
    }
    // Goes straight to the driver's script runner, so the channel's state stays as it is and only
    // the transmitter calls are logged.
    driver->RunCalls(std::move(*calls));
    return true;
}

QX_EXPORT_C void VantaRcvrTest_SetOwnThread(bool ownThread)
{
    Simulation::Instance().SetOwnThread(ownThread);
}

QX_EXPORT_C void VantaRcvrTest_WaitIdle()
{
    Simulation::Instance().WaitIdle();
}

QX_EXPORT_C bool VantaRcvrTest_InjectFault(const char* operation, int kind)
{
    // The range check relies on the fault kinds being numbered from none up to other exception.
    // The operation name is not checked, so a misspelt one is accepted and never triggers.
    if (operation == nullptr || kind < kVantaRcvrFaultNone || kind > kVantaRcvrFaultOtherException) {
        return false;
    }
    Simulation::Instance().SetFault(operation, kind);
    return true;
}

QX_EXPORT_C const char* VantaRcvrTest_CallLog()
{
    return Keep(Simulation::Instance().LogText());
}

QX_EXPORT_C const char* VantaRcvrTest_Configuration(const char* cpuName)
{
    VantaRcvrSimulation::ChannelDriver* driver = DriverOf(cpuName);
    if (driver == nullptr) {
        return nullptr;
    }
    std::string text = driver->Configuration();
    // Null stands both for an unknown CPU and for a channel whose settings are empty or not yet
    // set.
    return text.empty() ? nullptr : Keep(std::move(text));
}

QX_EXPORT_C uint32_t VantaRcvrTest_ReceiverCount()
{
    return VantaRcvrSimulation::ReceiverCount();
}

QX_EXPORT_C uint32_t VantaRcvrTest_LateCalls()
{
    return Simulation::Instance().LateCalls();
}
