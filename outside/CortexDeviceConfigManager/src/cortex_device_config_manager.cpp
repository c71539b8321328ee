// Stand-in for the Arm, Cortex-M and micro-trace-buffer configuration
// managers: records every call it gets and answers GetProperty from the
// values the test controls set. Load and save change nothing and succeed.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "device_config_manager.h"
#include "lumenToolsError.h"
#include "platform/export.h"

namespace {

using Qx::Kel::Lumen::lumenToolsError;
using Qx::Kel::Trace::CChipIdLookup;
using Qx::Kel::Trace::CDeviceConfigManager;

struct TestState {
    std::mutex mutex;
    std::string calls;
    std::string callsCopy;
    std::map<std::string, TracePropertyValue> properties;
    std::int32_t live = 0;
};

TestState& State()
{
    static TestState& state = *new TestState;
    return state;
}

void Record(const std::string& call)
{
    TestState& state = State();
    const std::lock_guard<std::mutex> hold(state.mutex);
    state.calls += call + "\n";
}

class RecordingConfigManager final : public CDeviceConfigManager {
public:
    explicit RecordingConfigManager(std::string cpuName) : cpuName_(std::move(cpuName)) {}

    void SetDeviceConfigEvents(Qx::Kel::Trace::CDeviceConfigEvents*) override {}

    bool GetCpuInfo(std::uint32_t* cpuId, std::uint32_t* siliconRevision, std::string& cpuName) override
    {
        if (cpuId != nullptr) {
            *cpuId = 0;
        }
        if (siliconRevision != nullptr) {
            *siliconRevision = 0;
        }
        cpuName = cpuName_;
        return true;
    }

    bool LoadConfigurationLive() override
    {
        Record("LoadConfigurationLive");
        return true;
    }

    bool LoadConfiguration(const std::string& file, std::int32_t kind) override
    {
        Record("LoadConfiguration " + file + " " + std::to_string(kind));
        return true;
    }

    bool SaveConfiguration(const std::string& file, std::int32_t kind) override
    {
        Record("SaveConfiguration " + file + " " + std::to_string(kind));
        return true;
    }

    bool GetProperty(const std::string& key, TracePropertyValue& value) override
    {
        Record("GetProperty " + key);
        TestState& state = State();
        const std::lock_guard<std::mutex> hold(state.mutex);
        const auto found = state.properties.find(key);
        if (found == state.properties.end()) {
            return false;
        }
        value = found->second;
        return true;
    }

    bool GetOutFile(const std::string&, std::string& path) override
    {
        path.clear();
        return false;
    }

    std::string GetLastError() override { return ""; }

private:
    std::string cpuName_;
};

}  // namespace

QX_EXPORT_C CDeviceConfigManager* CreateDeviceConfigManager(const char* const* cpuRecord, CChipIdLookup* identifier)
{
    const char* seam = std::getenv("CONFIGMANAGER_TEST_CREATE");
    const std::string failure = seam != nullptr ? seam : "";
    if (failure == "null") {
        return nullptr;
    }
    if (failure == "throw") {
        throw lumenToolsError("Config manager test failure", lumenToolsError::Error);
    }
    const std::string cpuName = cpuRecord != nullptr && *cpuRecord != nullptr ? *cpuRecord : "";
    Record("Create " + cpuName + " " + (identifier != nullptr ? "1" : "0"));
    auto* made = new RecordingConfigManager(cpuName);
    TestState& state = State();
    const std::lock_guard<std::mutex> hold(state.mutex);
    ++state.live;
    return made;
}

QX_EXPORT_C void DestroyDeviceConfigManager(CDeviceConfigManager* manager)
{
    if (manager == nullptr) {
        return;
    }
    Record("Destroy");
    delete manager;
    TestState& state = State();
    const std::lock_guard<std::mutex> hold(state.mutex);
    --state.live;
}

// Test control: the calls recorded since the last reset, one a line; valid
// until the next call.
QX_EXPORT_C const char* ConfigManagerTest_Calls()
{
    TestState& state = State();
    const std::lock_guard<std::mutex> hold(state.mutex);
    state.callsCopy = state.calls;
    return state.callsCopy.c_str();
}

// Test control: forgets the calls and the properties.
QX_EXPORT_C void ConfigManagerTest_Reset()
{
    TestState& state = State();
    const std::lock_guard<std::mutex> hold(state.mutex);
    state.calls.clear();
    state.properties.clear();
}

// Test control: the value every manager answers for the key.
QX_EXPORT_C void ConfigManagerTest_SetProperty(const char* key, std::uint32_t kind, std::uint32_t number)
{
    TestState& state = State();
    const std::lock_guard<std::mutex> hold(state.mutex);
    TracePropertyValue value;
    value.kind = kind;
    value.number = number;
    state.properties[key != nullptr ? key : ""] = value;
}

// Test control: managers made and not yet destroyed.
QX_EXPORT_C std::int32_t ConfigManagerTest_Live()
{
    TestState& state = State();
    const std::lock_guard<std::mutex> hold(state.mutex);
    return state.live;
}
