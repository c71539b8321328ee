// A stand-in for the DSP configuration-manager library: managers that keep
// the settings of one CPU, record every call, write the "key = value" file on
// SaveConfiguration kind 1, and throw from a call a test names.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>

#include "device_config_manager.h"

namespace {

using Qx::Kel::Trace::CDeviceConfigManager;

struct FakeState {
    std::mutex lock;
    std::string calls;
    std::set<std::string> throwing;
    int liveManagers = 0;
};

FakeState& State()
{
    static FakeState& state = *new FakeState;
    return state;
}

// Records the call and throws when the test asked for it.
void Enter(const std::string& operation, const std::string& record)
{
    FakeState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    state.calls += record + "\n";
    if (state.throwing.count(operation) != 0) {
        throw std::runtime_error(operation + " failed as the test asked");
    }
}

const char* const kNumberKeys[] = {"Trace Mode", "Encoding Mode", "Sync Frequency", "Number of XEG",
                                   "Memory Mode", "CEMU Status"};
const char* const kEventBitKeys[] = {"Event Bit0", "Event Bit1", "Event Bit2", "Event Bit3"};

class FakeDeviceConfigManager : public CDeviceConfigManager {
public:
    explicit FakeDeviceConfigManager(const char* const* cpuName) : cpuName_(cpuName)
    {
        for (const char* key : kNumberKeys) {
            numbers_[key] = 0;
        }
        for (const char* key : kEventBitKeys) {
            texts_[key] = "";
        }
        const std::lock_guard<std::mutex> hold(State().lock);
        ++State().liveManagers;
    }

    ~FakeDeviceConfigManager() override
    {
        const std::lock_guard<std::mutex> hold(State().lock);
        --State().liveManagers;
    }

    // What the job layer does not use answers as a manager without a live
    // system or files would.
    void SetDeviceConfigEvents(Qx::Kel::Trace::CDeviceConfigEvents*) override {}
    bool GetCpuInfo(std::uint32_t* cpuId, std::uint32_t* siliconRevision, std::string& cpuName) override
    {
        *cpuId = 0;
        *siliconRevision = 0;
        cpuName = *cpuName_;
        return true;
    }
    bool LoadConfigurationLive() override { return false; }
    bool LoadConfiguration(const std::string&, std::int32_t) override { return false; }
    bool GetProperty(const std::string&, TracePropertyValue&) override { return false; }
    bool GetOutFile(const std::string&, std::string&) override { return false; }
    std::string GetLastError() override { return errorText_; }

    bool SaveConfiguration(const std::string& file, std::int32_t kind) override
    {
        Enter("SaveConfiguration", "SaveConfiguration " + file + " " + std::to_string(kind) + " for " + *cpuName_);
        if (file.empty()) {
            return false;
        }
        if (kind != 1) {
            errorText_ = "Invalid file type";
            return false;
        }
        const char* folder = std::getenv("QX_TRACE_SETTINGS_DIR");
        const std::string path = std::string(folder != nullptr ? folder : "") + "/" + Sanitised(file);
        std::FILE* out = std::fopen(path.c_str(), "w");
        if (out == nullptr) {
            errorText_ = "Failed to open file";
            return false;
        }
        for (const char* key : kNumberKeys) {
            std::fprintf(out, "%s = %d\n", key, numbers_[key]);
        }
        for (const char* key : kEventBitKeys) {
            std::fprintf(out, "%s = %s\n", key, texts_[key].c_str());
        }
        std::fprintf(out, "%s = %d\n", "ZEL_Protocol", zelProtocol_ ? 1 : 0);
        return std::fclose(out) == 0;
    }

    bool SetTraceProperty(const std::string& name, const TracePropertyValue& value) override
    {
        Enter("SetTraceProperty", "SetTraceProperty " + name + " = " + value.text + " (kind " +
                                      std::to_string(value.kind) + ", number " + std::to_string(value.number) +
                                      ")");
        if (numbers_.count(name) != 0) {
            numbers_[name] = value.number;
        } else if (texts_.count(name) != 0) {
            texts_[name] = value.text;
        } else if (name == "ZEL_Protocol") {
            zelProtocol_ = (value.number & 0xFF) != 0;
        } else {
            errorText_ = "Invalide property name";
            return false;
        }
        return true;
    }

private:
    static std::string Sanitised(std::string name)
    {
        for (char& c : name) {
            c = c == '/' ? '-' : c == ' ' ? '_' : c;
        }
        return name;
    }

    // The creator's pointer to the CPU name, read when the name is needed.
    const char* const* cpuName_;
    std::map<std::string, std::int32_t> numbers_;
    std::map<std::string, std::string> texts_;
    bool zelProtocol_ = false;
    std::string errorText_;
};

}  // namespace

QX_EXPORT_C CDeviceConfigManager* CreateDeviceConfigManager(const char* const* cpuRecord,
                                                             Qx::Kel::Trace::CChipIdLookup*)
{
    if (cpuRecord == nullptr || *cpuRecord == nullptr) {
        return nullptr;
    }
    Enter("CreateDeviceConfigManager", std::string("CreateDeviceConfigManager ") + *cpuRecord);
    return new FakeDeviceConfigManager(cpuRecord);
}

QX_EXPORT_C void DestroyDeviceConfigManager(CDeviceConfigManager* manager)
{
    if (manager == nullptr) {
        return;
    }
    // Gone even when the call then throws, so that a test leaks nothing.
    delete manager;
    Enter("DestroyDeviceConfigManager", "DestroyDeviceConfigManager");
}

QX_EXPORT_C void QxFakeConfigManager_Reset()
{
    FakeState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    state.calls.clear();
    state.throwing.clear();
}

QX_EXPORT_C void QxFakeConfigManager_Throw(const char* operation)
{
    FakeState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    state.throwing.insert(operation);
}

QX_EXPORT_C const char* QxFakeConfigManager_Calls()
{
    FakeState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    return state.calls.c_str();
}

QX_EXPORT_C int QxFakeConfigManager_LiveManagers()
{
    FakeState& state = State();
    const std::lock_guard<std::mutex> hold(state.lock);
    return state.liveManagers;
}
