/*
 * Passes requests for trace operations, receivers and routes on to the device, always for the
 * trace source fixed at construction. CreateOperation gives a new operation a pointer to this
 * server, through which it reaches the other calls. Failures end in a null pointer, and the text
 * of a failed operation or route goes to the platform log.
 */
#include "capture_operation_server_base.h"

#include "device_base.h"
#include "operation_side.h"
#include "platform_log.h"
#include "trace_operation.h"

namespace EvxTrace {

CaptureOperationServerBase_t* CaptureOperationServerBase_t::Construct(DeviceBase_t* device,
                                                                      const std::string& traceSource)
{
    // A failed allocation and a throwing constructor both end here as null, so the caller has to
    // test the pointer and learns no reason.
    try {
        return new CaptureOperationServerBase_t(device, traceSource);
    } catch (...) {
        return nullptr;
    }
}

OperationServerDevice_t* CreateCaptureOperationServer(DeviceBase_t* device, const std::string& cpuName)
{
    return CaptureOperationServerBase_t::Construct(device, cpuName);
}

CaptureOperationServerBase_t::CaptureOperationServerBase_t(DeviceBase_t* device, const std::string& traceSource)
    : device_(device), traceSource_(traceSource)
{
}

CaptureOperationServerBase_t::~CaptureOperationServerBase_t() = default;

OperationDevice_t* CaptureOperationServerBase_t::CreateOperation()
{
    std::string error;
    OperationTrace_t* operation = OperationTrace_t::Construct(this, error);
    if (operation == nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::CaptureOperationServerBase_t::CreateOperation", "%s",
                     error.c_str());
    }
    return operation;
}

IDevicePlatform_t::NameList CaptureOperationServerBase_t::AvailableReceivers()
{
    return device_ != nullptr ? device_->AvailableReceivers(traceSource_) : IDevicePlatform_t::NameList();
}

TraceRoutePlatform_t* CaptureOperationServerBase_t::CreateRoute(const std::string& receiverName, std::string& error)
{
    // This exit leaves the error text untouched and logs nothing; only a refusal by the device is
    // logged below.
    if (device_ == nullptr) {
        return nullptr;
    }
    TraceRoutePlatform_t* route = device_->GetTraceRoute(traceSource_, receiverName, error);
    if (route == nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::CaptureOperationServerBase_t::CreateRoute", "%s", error.c_str());
    }
    return route;
}

}  // namespace EvxTrace
