#include "scripted_cpu_objects.h"

#include <cstdlib>
#include <utility>

#include "operation_device.h"
#include "operation_server_device.h"
#include "step_past_bp_device.h"
#include "sync_mode_device.h"

namespace EvxTrace {
namespace TestSoc {

namespace {

// What every fake shares: where it records and what it answers.
class ScriptedObject {
public:
    ScriptedObject(std::string name, std::shared_ptr<CallLog> calls, std::shared_ptr<CpuObjectScript> script)
        : name_(std::move(name)), calls_(std::move(calls)), script_(std::move(script))
    {
    }

protected:
    void Record(const std::string& call) const { calls_->Record(name_ + " " + call); }
    std::string Script(const std::string& key) const { return script_->Get(key); }
    // The script's text for the key, kept until the next answer.
    const char* Text(const std::string& key)
    {
        text_ = script_->Get(key);
        return text_.c_str();
    }

    std::string name_;
    std::shared_ptr<CallLog> calls_;
    std::shared_ptr<CpuObjectScript> script_;

private:
    std::string text_;
};

class ScriptedOperation_t : public OperationDevice_t, ScriptedObject {
public:
    using ScriptedObject::ScriptedObject;

    ~ScriptedOperation_t() override { Record("deleted"); }

    unsigned GetNumProperties() override { return 0; }
    void GetProperties(TargetOperations::IProperty**) override {}
    void SetProperties(TargetOperations::IProperty**, unsigned count) override
    {
        Record("SetProperties " + std::to_string(count));
    }
    bool IsEqual(TargetOperations::IPropertyDescribed*) override { return false; }
    bool Enable(bool enable) override
    {
        Record(std::string("Enable ") + (enable ? "1" : "0"));
        return Script("enable") != "false";
    }
    bool HaltsTarget() override { return true; }
    OperationDevice_t* Clone() override
    {
        Record("Clone");
        return new ScriptedOperation_t(name_, calls_, script_);
    }
    bool IsStillPresent() override { return true; }
    bool IsCounter() override { return false; }
    bool GetCounter(std::uint64_t*) override { return false; }
    bool SetCounter(std::uint64_t) override { return false; }
    bool HasSkipCount() override { return false; }
    bool CanDetectHalt() override { return true; }
    bool IsModifiableWhileRunning() override { return false; }
    bool IsWatchpoint(bool*, bool*) override { return false; }
    const char* GetLastError(bool* flag) override
    {
        if (flag != nullptr) {
            *flag = !Script("last_error").empty();
        }
        return Text("last_error");
    }
    bool IsModifiableRegardlessOfExecution() override { return false; }
    bool IsPrecisePCBreak(std::uint64_t* address) override
    {
        const std::string precise = Script("precise_address");
        if (precise.empty()) {
            return false;
        }
        if (address != nullptr) {
            *address = std::strtoull(precise.c_str(), nullptr, 0);
        }
        return true;
    }
    bool SetPrecisePCBreak(std::uint64_t address) override
    {
        Record("SetPrecisePCBreak " + std::to_string(address));
        return true;
    }
    bool ChangeToCounter() override { return false; }
    unsigned NumAvailableCounterTypes() override { return 0; }
    void GetAvailableCounterTypes(const char**) override {}
    void SetCounterType(const char*) override {}
    const char* GetCounterType() override { return ""; }
    bool CausedHalt() override { return Script("caused_halt") == "true"; }
};

class ScriptedServer_t : public OperationServerDevice_t, ScriptedObject {
public:
    using ScriptedObject::ScriptedObject;

    ~ScriptedServer_t() override { Record("deleted"); }

    OperationDevice_t* CreateOperation() override
    {
        Record("CreateOperation");
        return new ScriptedOperation_t(name_ + " operation", calls_, script_);
    }
};

class ScriptedSyncMode_t : public SyncModeDevice_t, ScriptedObject {
public:
    using ScriptedObject::ScriptedObject;

    ~ScriptedSyncMode_t() override { Record("deleted"); }

    unsigned int GetChannelCount() override { return 4; }
    unsigned int GetChannel(unsigned int) override { return 1; }
    const char* SetSyncHalt(bool enable, unsigned int group) override
    {
        Record(std::string("SetSyncHalt ") + (enable ? "1 " : "0 ") + std::to_string(group));
        return Text("sync_text");
    }
    bool GetSyncState() override { return false; }
    const char* ConfigureSyncRunRoutes(bool enable) override
    {
        Record(std::string("ConfigureSyncRunRoutes ") + (enable ? "1" : "0"));
        return Text("sync_text");
    }
    const char* ConfigureSyncRun() override
    {
        Record("ConfigureSyncRun");
        return Text("sync_text");
    }
    const char* GetSyncErrorText() override { return Text("sync_text"); }
    const char* DeconfigureSyncRun() override
    {
        Record("DeconfigureSyncRun");
        return Text("sync_text");
    }
};

class ScriptedStepPastBp_t : public StepPastBpDevice_t, ScriptedObject {
public:
    using ScriptedObject::ScriptedObject;

    ~ScriptedStepPastBp_t() override { Record("deleted"); }

    const char* PrepareStepPastBp() override
    {
        Record("PrepareStepPastBp");
        return Text("step_text");
    }
    const char* FinishStepPastBp() override
    {
        Record("FinishStepPastBp");
        return Text("step_text");
    }
};

// Null with the platform's reason for the script's CPU without objects.
template <typename Object>
Object* Make(const std::string& name, const std::string& cpu, const char* refusal,
             std::shared_ptr<CallLog> calls, std::shared_ptr<CpuObjectScript> script, std::string& error)
{
    if (script->Get("no_objects") == cpu) {
        error = refusal;
        return nullptr;
    }
    calls->Record(name + " made");
    return new Object(name, std::move(calls), std::move(script));
}

}  // namespace

void CpuObjectScript::Set(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (key == "reset") {
        values_.clear();
    } else {
        values_[key] = value;
    }
}

std::string CpuObjectScript::Get(const std::string& key, const std::string& fallback) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = values_.find(key);
    return found != values_.end() ? found->second : fallback;
}

OperationServerDevice_t* MakeScriptedServer(const std::string& kind, const std::string& cpu,
                                            std::shared_ptr<CallLog> calls,
                                            std::shared_ptr<CpuObjectScript> script, std::string& error)
{
    return Make<ScriptedServer_t>(kind + " " + cpu, cpu, "Evx Not Supported", std::move(calls), std::move(script),
                                  error);
}

SyncModeDevice_t* MakeScriptedSyncMode(const std::string& cpu, std::shared_ptr<CallLog> calls,
                                       std::shared_ptr<CpuObjectScript> script, std::string& error)
{
    return Make<ScriptedSyncMode_t>("sync " + cpu, cpu, "SyncMode Not Supported", std::move(calls),
                                    std::move(script), error);
}

StepPastBpDevice_t* MakeScriptedStepPastBp(const std::string& cpu, std::shared_ptr<CallLog> calls,
                                           std::shared_ptr<CpuObjectScript> script, std::string& error)
{
    return Make<ScriptedStepPastBp_t>("step " + cpu, cpu, "StepPastBp Not Supported", std::move(calls),
                                      std::move(script), error);
}

}  // namespace TestSoc
}  // namespace EvxTrace
