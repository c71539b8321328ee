/*
 * Connects, programs and flushes a serial-wire output unit and hands out the core's trace ids for
 * it. Connecting and disconnecting go to the frame's counted ConnectCell and DisconnectCell; the
 * flush, formatter and prescaler calls then act on the handle that Driver() gives, so a connection
 * has to come first. The id pool belongs to the target itself and works without a connection. The
 * property and settings hooks only write to the platform log.
 */
#include "target_swo.h"

#include <cstring>

#include "brisk_device.h"
#include "device_numbers.h"
#include "id_layouts.h"
#include "platform_log.h"

namespace EvxTrace {
namespace Brisk {

namespace {

// adapter text ending, device text, counted, own adapter first
constexpr SocCommon::CellKind_t kSwoKind = {"for SWO access", "Internal Error: Null device pointer ", true, false};

constexpr uint32_t kFirstAtid = 48;
constexpr const char* kNoAtid = "No free ATID for the serial-wire output unit";

// ACPR is 13 bits wide.
constexpr uint32_t kLargestPrescaler = 8191;
// As the formatter mode this clears EnFTC and EnFCont in FFCR and keeps the other bits: 0x103
// becomes 0x100.
constexpr uint32_t kFormatterBypassed = 0;

std::string Function(const char* operation)
{
    return SocCommon::ClassFunction("EvxTrace::Brisk::TargetSwo_t", operation);
}

}  // namespace

TargetSwo_t::TargetSwo_t(BriskDevice_t* device, const std::string& name)
    : TargetCell_t(device, name, kSwoKind), CellModule_t(name, "SWO"), atids_(kFirstAtid)
{
}

bool TargetSwo_t::ConnectTrace(std::string& error)
{
    PLATFORM_LOG_ENTRY(Function("ConnectTrace").c_str());
    return ConnectCell(error);
}

void TargetSwo_t::DisconnectTrace()
{
    DisconnectCell();
}

void TargetSwo_t::_GetCpuInfo(CpuInfo_t& info)
{
    // The copy stops one byte short of the buffer, whose zero-initialised last byte stays the
    // terminator however long the name is.
    std::strncpy(cpuName_, Name().c_str(), sizeof cpuName_ - 1);
    info = {};
    // The caller gets a pointer into this target, so the name is valid only while the target
    // lives.
    info.name = cpuName_;
    info.family = CPU_FAMILY_ARM;
    info.cpuId = QX_KEL::ProcessorId::kFamily.Put(CPU_FAMILY_ARM);
}

void TargetSwo_t::RefreshTraceProperties(TargetOperations::IProperty*)
{
    PLATFORM_LOG_ENTRY(Function("RefreshTraceProperties").c_str());
}

void TargetSwo_t::AddTraceProperties(TargetOperations::IProperty*)
{
    PLATFORM_LOG_ENTRY(Function("AddTraceProperties").c_str());
}

void TargetSwo_t::SetTraceConfiguration(QX_KEL::uConfig&)
{
    PLATFORM_LOG_ENTRY(Function("SetTraceConfiguration").c_str());
}

void TargetSwo_t::GetTraceConfiguration(QX_KEL::uConfig&)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("GetTraceConfiguration").c_str(), "%s : storing global settings",
                 "TargetSwo_t");
}

bool TargetSwo_t::GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                    std::string& error)
{
    const std::string function = Function("GetTraceAttribute");
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, function.c_str(), "Target Swo: Attribute %s = %s", name.c_str(),
                 value.c_str());
    if (name == "ZEL Source" || name == "ZEL_Protocol") {
        valueType = 0;
        value = "0";
        return true;
    }
    error = "Unknown attribute: " + name;
    PLATFORM_LOG(PLATFORM_LOG_ERROR, function.c_str(), "Error: %s", error.c_str());
    return false;
}

bool TargetSwo_t::SetTraceAttribute(const std::string& name, const std::string&, std::string&)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, Function("SetTraceAttribute").c_str(), "Set the attribute %s.", name.c_str());
    return true;
}

bool TargetSwo_t::AllocateAtid(uint32_t& atid, std::string& error)
{
    // The pool runs dry after 32 ids; an id becomes free again only through ReleaseAtid.
    if (!atids_.Allocate(atid)) {
        error = kNoAtid;
        return false;
    }
    return true;
}

void TargetSwo_t::ReleaseAtid(uint32_t atid)
{
    atids_.Release(atid);
}

bool TargetSwo_t::Flush(std::string& error)
{
    const std::string function = Function("Flush");
    PLATFORM_LOG_ENTRY(function.c_str());
    const int result = SWO_flush(Driver());
    // DriverFailure runs only for a result other than kIpOk and puts the driver's text into error,
    // such as "Bad parameter passed to IP driver" for a missing handle.
    return SocCommon::LogOperationResult(function.c_str(), result == kIpOk || DriverFailure(result, error), error);
}

void TargetSwo_t::DisableFormatter(std::string&)
{
    SWO_set_formatter(Driver(), kFormatterBypassed);
}

bool TargetSwo_t::ConfigurePrescaler(uint32_t prescaler, std::string& error)
{
    const std::string function = Function("ConfigurePrescaler");
    PLATFORM_LOG_ENTRY(function.c_str());
    // The bound is inclusive: 8191 is 0x1FFF, all 13 bits set, while 8192 needs a fourteenth. A
    // refused value never reaches the driver, so ACPR keeps what it held.
    const bool inRange = prescaler <= kLargestPrescaler;
    if (inRange) {
        SWO_set_prescaler(Driver(), prescaler);
    } else {
        error = "Invalid prescaler";
    }
    return SocCommon::LogOperationResult(function.c_str(), inRange, error);
}

}  // namespace Brisk
}  // namespace EvxTrace
