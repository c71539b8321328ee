#include "fake_target.h"

#include <utility>

namespace EvxTrace {
namespace TestSoc {

FakeTarget_t::FakeTarget_t(DeviceBase_t* device, const std::string& name, const FakeTargetIdentity& identity,
                           std::shared_ptr<CallLog> calls)
    : TargetBase_t(device, name), identity_(identity), calls_(std::move(calls))
{
    Record("created");
}

FakeTarget_t::~FakeTarget_t()
{
    Record("destroyed");
}

void FakeTarget_t::Record(const std::string& call)
{
    calls_->Record("target " + Name() + " " + call);
}

bool FakeTarget_t::SupportsDebug()
{
    Record("SupportsDebug");
    return true;
}

bool FakeTarget_t::SupportsTrace()
{
    Record("SupportsTrace");
    return true;
}

bool FakeTarget_t::ConnectTrace(std::string&)
{
    Record("ConnectTrace");
    return true;
}

void FakeTarget_t::DisconnectTrace()
{
    Record("DisconnectTrace");
}

TraceSource_t* FakeTarget_t::GetTraceSource()
{
    Record("GetTraceSource");
    return this;
}

TraceModule_t* FakeTarget_t::GetTraceModule()
{
    Record("GetTraceModule");
    return this;
}

TraceConfig_t* FakeTarget_t::GetTraceConfig()
{
    Record("GetTraceConfig");
    return this;
}

void FakeTarget_t::_GetCpuInfo(CpuInfo_t& info)
{
    Record("_GetCpuInfo");
    info.name = Name().c_str();
    info.cpuId = identity_.cpuId;
    info.family = identity_.family;
    info.subfamily = identity_.subfamily;
}

bool FakeTarget_t::GetDecoderInfo(int32_t& decoderType, std::string& decoderName)
{
    Record("GetDecoderInfo");
    decoderType = 4;
    decoderName = "Q8xDecoder";
    return true;
}

std::vector<std::string> FakeTarget_t::AvailableReceivers()
{
    Record("AvailableReceivers");
    return identity_.receivers;
}

void FakeTarget_t::SetAtid(uint32_t atbId)
{
    Record("SetAtid " + std::to_string(atbId));
    identity_.atbId = atbId;
}

uint32_t FakeTarget_t::GetAtid()
{
    Record("GetAtid");
    return identity_.atbId;
}

bool FakeTarget_t::IsStmMaster()
{
    Record("IsStmMaster");
    return identity_.stmMaster;
}

bool FakeTarget_t::EnableTrace(std::string&)
{
    Record("EnableTrace");
    return true;
}

bool FakeTarget_t::DisableTrace(std::string&)
{
    Record("DisableTrace");
    return true;
}

void FakeTarget_t::RefreshTraceProperties(TargetOperations::IProperty*)
{
    Record("RefreshTraceProperties");
}

void FakeTarget_t::AddTraceProperties(TargetOperations::IProperty*)
{
    Record("AddTraceProperties");
}

void FakeTarget_t::SetTraceConfiguration(QX_KEL::uConfig&)
{
    Record("SetTraceConfiguration");
}

void FakeTarget_t::GetTraceConfiguration(QX_KEL::uConfig&)
{
    Record("GetTraceConfiguration");
}

bool FakeTarget_t::GetTraceAttribute(const std::string& name, std::string&, int32_t&, std::string& error)
{
    Record("GetTraceAttribute " + name);
    error = "Unknown Attribute " + name;
    return false;
}

bool FakeTarget_t::SetTraceAttribute(const std::string& name, const std::string& value, std::string& error)
{
    Record("SetTraceAttribute " + name + "=" + value);
    error = "Unknown Attribute " + name;
    return false;
}

bool FakeTarget_t::LookupCharacteristic(const std::string& cpuName, const std::string& key, std::string& value,
                                        std::string& error)
{
    Record("LookupCharacteristic " + cpuName + " " + key);
    return TraceConfig_t::LookupCharacteristic(cpuName, key, value, error);
}

std::string FakeTarget_t::GetName()
{
    Record("GetName");
    return Name();
}

std::string FakeTarget_t::GetTypeName()
{
    Record("GetTypeName");
    return identity_.stmMaster ? "core" : "STM";
}

std::string FakeTarget_t::GetVersion()
{
    Record("GetVersion");
    return "1.0";
}

}  // namespace TestSoc
}  // namespace EvxTrace
