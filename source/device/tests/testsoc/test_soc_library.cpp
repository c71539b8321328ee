// The test platform library qx_evxt_testsoc: hands out test SoC devices the
// way a platform library does, with scripted per-CPU objects, and its call
// log and script to the test that loaded it.
#include <exception>
#include <memory>
#include <string>

#include "call_log.h"
#include "export_guard.h"
#include "platform/export.h"
#include "platform_log.h"
#include "test_soc_platform.h"

namespace {

using EvxTrace::TestSoc::CallLog;
using EvxTrace::TestSoc::TestSocPlatform_t;

std::shared_ptr<CallLog> ModuleCallLog()
{
    static const auto& calls = *new std::shared_ptr<CallLog>(std::make_shared<CallLog>());
    return calls;
}

// One script for every device of the module.
std::shared_ptr<EvxTrace::TestSoc::CpuObjectScript> ModuleScript()
{
    static const auto& script = *new std::shared_ptr<EvxTrace::TestSoc::CpuObjectScript>(
        std::make_shared<EvxTrace::TestSoc::CpuObjectScript>());
    return script;
}

// One route script for every device of the module.
std::shared_ptr<EvxTrace::TestSoc::FakeRouteScript> ModuleRouteScript()
{
    static const auto& script = *new std::shared_ptr<EvxTrace::TestSoc::FakeRouteScript>(
        std::make_shared<EvxTrace::TestSoc::FakeRouteScript>());
    return script;
}

}  // namespace

QX_EXPORT_C EvxTrace::IDevicePlatform_t* GetDevice(const std::string& deviceName, int deviceId)
{
    return QX_KEL::GuardedExport("GetDevice", nullptr, [&]() -> EvxTrace::IDevicePlatform_t* {
        platform_log_bind();
        static TestSocPlatform_t& platform =
            *new TestSocPlatform_t(ModuleCallLog(), ModuleScript(), ModuleRouteScript());
        return platform.GetDevice(deviceName, deviceId);
    });
}

// Every call the module's fakes received so far, one a line. Valid until
// the next call.
QX_EXPORT_C const char* TestSoc_CallLog()
{
    static std::string& text = *new std::string;
    text = ModuleCallLog()->Text();
    return text.c_str();
}

// Sets a key of the per-CPU objects' script (scripted_cpu_objects.h) and
// of the routes' script (FakeRouteScript::Set); "reset" resets both and
// empties the call log, since the library stays loaded from one test to the
// next. A number that does not read leaves the routes' script as it was.
QX_EXPORT_C void TestSoc_Script(const char* key, const char* value)
{
    if (key == nullptr) {
        return;
    }
    const std::string text = value != nullptr ? value : "";
    if (std::string(key) == "reset") {
        ModuleCallLog()->Clear();
    }
    ModuleScript()->Set(key, text);
    try {
        ModuleRouteScript()->Set(key, text);
    } catch (const std::exception&) {
    }
}

// Publishes a whole status record of the named device's route (the CPU by
// its local name), from a thread of the library's own, as a route's status
// thread does; false when no such device lives or the record is null.
QX_EXPORT_C bool TestSoc_PublishStatus(const char* deviceName, const char* cpuLocalName, const char* receiverName,
                                       const EvxTrace::TraceStatus_t* status)
{
    if (deviceName == nullptr || cpuLocalName == nullptr || receiverName == nullptr || status == nullptr) {
        return false;
    }
    return EvxTrace::TestSoc::TestSocDevice_t::PublishStatus(deviceName, cpuLocalName, receiverName, *status);
}
