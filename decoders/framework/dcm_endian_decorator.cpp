#include "dcm_endian_decorator.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr const char* kEndiannessKey = "TargetEndianity";

}  // namespace

DCMWithEndianDecorator::DCMWithEndianDecorator(CDeviceConfigManager* wrapped, const std::uint8_t* byteOrder)
    : wrapped_(wrapped)
{
    if (byteOrder != nullptr) {
        byteOrder_ = *byteOrder;
    }
}

void DCMWithEndianDecorator::SetDeviceConfigEvents(CDeviceConfigEvents* events)
{
    wrapped_->SetDeviceConfigEvents(events);
}

bool DCMWithEndianDecorator::GetCpuInfo(std::uint32_t* cpuId, std::uint32_t* siliconRevision, std::string& cpuName)
{
    return wrapped_->GetCpuInfo(cpuId, siliconRevision, cpuName);
}

bool DCMWithEndianDecorator::LoadConfigurationLive()
{
    return wrapped_->LoadConfigurationLive();
}

bool DCMWithEndianDecorator::LoadConfiguration(const std::string& file, std::int32_t kind)
{
    return wrapped_->LoadConfiguration(file, kind);
}

bool DCMWithEndianDecorator::SaveConfiguration(const std::string& file, std::int32_t kind)
{
    return wrapped_->SaveConfiguration(file, kind);
}

bool DCMWithEndianDecorator::GetProperty(const std::string& key, TracePropertyValue& value)
{
    if (byteOrder_ && key == kEndiannessKey) {
        value.kind = TracePropertyValue::kNumber;
        value.number = *byteOrder_ == 0 ? 1 : 0;
        return true;
    }
    return wrapped_->GetProperty(key, value);
}

bool DCMWithEndianDecorator::GetOutFile(const std::string& cpuName, std::string& path)
{
    return wrapped_->GetOutFile(cpuName, path);
}

std::string DCMWithEndianDecorator::GetLastError()
{
    return wrapped_->GetLastError();
}

bool DCMWithEndianDecorator::SetTraceProperty(const std::string& name, const TracePropertyValue& value)
{
    return wrapped_->SetTraceProperty(name, value);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
