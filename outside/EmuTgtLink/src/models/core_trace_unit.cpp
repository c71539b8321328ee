#include "models/core_trace_unit.h"

#include "models/model_registry.h"
#include "simulated_processors.h"

namespace EmuTgtLinkSimulation {

CoreTraceUnit::CoreTraceUnit(const ModelPlacement& placement, uint32_t span) : Model(placement, span) {}

bool CoreTraceUnit::SetValue(const std::string& name, uint64_t value)
{
    if (name == "traceSink") {
        traceSink_ = static_cast<int>(value);
        return true;
    }
    return Model::SetValue(name, value);
}

bool CoreTraceUnit::GetValue(const std::string& name, uint64_t& value)
{
    if (name == "traceSink") {
        value = static_cast<uint64_t>(traceSink_);
        return true;
    }
    return Model::GetValue(name, value);
}

bool CoreTraceUnit::WriteData(const std::string& name, const std::vector<uint8_t>& data)
{
    if (name == "core") {
        core_.assign(data.begin(), data.end());
        return true;
    }
    return Model::WriteData(name, data);
}

bool CoreTraceUnit::ReadData(const std::string& name, std::vector<uint8_t>& data)
{
    if (name == "core") {
        data.assign(core_.begin(), core_.end());
        return true;
    }
    return Model::ReadData(name, data);
}

std::shared_ptr<SimulatedTarget> CoreTraceUnit::Core() const
{
    return core_.empty() ? nullptr : SimulatedProcessors::Instance().FindTarget(core_);
}

void CoreTraceUnit::Send(const std::vector<uint8_t>& bytes)
{
    if (Model* sink = traceSink_ > 0 ? ModelRegistry::Instance().FindLocked(traceSink_) : nullptr) {
        sink->ReceiveTrace(bytes);
    }
}

}  // namespace EmuTgtLinkSimulation
