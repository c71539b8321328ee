// The device's server of trace operations for one trace source (a CPU or
// another trace-capable component). The device makes a new server for each
// request through Construct and hands it to the caller; the session keeps one
// per trace source. The server holds no operation. Its operations keep a
// plain pointer to it and come back to it for the device's receiver list and
// for the routes of the trace source, which stay the device's: the owner
// deletes every operation before the server, and the server before the
// device.
//
// No lock: the operations of one server are not used concurrently.
#pragma once

#include <cstdint>
#include <string>

#include "device_platform.h"
#include "operation_server_device.h"

namespace EvxTrace {

class DeviceBase_t;
class TraceRoutePlatform_t;

class CaptureOperationServerBase_t : public OperationServerDevice_t {
public:
    // A new server for the trace source, owned by the caller; null when it
    // cannot be made.
    static CaptureOperationServerBase_t* Construct(DeviceBase_t* device, const std::string& traceSource);

    // The device may be null: the server then offers no receivers and no
    // routes.
    CaptureOperationServerBase_t(DeviceBase_t* device, const std::string& traceSource);
    ~CaptureOperationServerBase_t() override;

    CaptureOperationServerBase_t(const CaptureOperationServerBase_t&) = delete;
    CaptureOperationServerBase_t& operator=(const CaptureOperationServerBase_t&) = delete;

    // A new trace operation, or null with the reason in the platform log.
    OperationDevice_t* CreateOperation() override;

    // The receivers the device offers for the trace source, in the device's
    // order; empty without a device.
    IDevicePlatform_t::NameList AvailableReceivers();
    // The device's route from the trace source to the receiver, made on
    // first request; null without a device or when the device cannot make
    // it, with the reason in the error text and the platform log.
    TraceRoutePlatform_t* CreateRoute(const std::string& receiverName, std::string& error);

private:
    DeviceBase_t* const device_;
    const std::string traceSource_;
};

}  // namespace EvxTrace
