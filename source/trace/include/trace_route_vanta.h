// The abstract route to the external "Vanta Trace" receiver: the route base
// fixed to that receiver, plus the transmitter operations through which the
// receiver's transmitter connection steers the port, pins, test patterns and
// export clock while the receiver plug-in calibrates and captures. Every
// route step and transmitter operation is left to the concrete routes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "trace_route_base.h"

namespace EvxTrace {

class TraceRouteVanta_t : public TraceRouteBase_t {
public:
    // Throws std::runtime_error "NULL device" without a device.
    TraceRouteVanta_t(DeviceBase_t* owningDevice, const std::string& cpuLocalName);
    ~TraceRouteVanta_t() override;

    // The transmitter operations, in slot order. Results are true on success;
    // a failure leaves its text in error.

    // Component name of the trace port; the receiver keys its transmitter
    // connections by it.
    virtual std::string GetOutputName() = 0;
    virtual bool FlushBuffer() = 0;
    // Stops the source's trace without touching the port.
    virtual int32_t StopTraceSource(std::string& error) = 0;
    virtual bool SetFunctionMode(int32_t mode, std::string& error) = 0;
    virtual bool SetTestMode(int32_t mode, int32_t pattern, std::string& error) = 0;
    virtual bool DisablePort(std::string& error) = 0;
    virtual bool DisablePins(std::string& error) = 0;
    virtual bool ResetTraceStatus(uint32_t mask, std::string& error) = 0;
    virtual bool EnablePort(std::string& error) = 0;
    virtual bool EnablePins(std::string& error) = 0;
    // The export clock's steps and their divide factors.
    virtual uint32_t GetNumberOfClockSteps() = 0;
    virtual bool GetDivideFactor(uint32_t step, float* divideFactor, std::string& error) = 0;
    virtual bool SetClockStep(uint32_t step, std::string& error) = 0;
    virtual bool AllocatePin(uint32_t pin, uint32_t usage, uint32_t dataIndex, std::string& error) = 0;
    virtual bool ReleasePins(std::string& error) = 0;
    virtual bool SetTriggerCount(uint32_t count, std::string& error) = 0;
    // The port widths (data pin counts) the SoC offers, ascending.
    virtual std::vector<uint32_t> GetTracePins() = 0;
    virtual bool SetTraceDataOutputWidth(uint64_t width, std::string& error) = 0;
    virtual bool GetPortWidth(uint64_t& width, std::string& error) = 0;
    // The clock pin, then the data pins highest first.
    virtual std::vector<int32_t> GetClockAndDataPins() = 0;
    // The transmitter's type, with its version in version.
    virtual std::string GetTransmitterType(std::string& version) = 0;
};

}  // namespace EvxTrace
