// A route to the external receiver whose transmitter operations record
// themselves ("EnablePort Core_0", "SetTestMode 0 255", ...) in a log shared
// by the test device's routes and answer as the route's script says. The
// plug-in calls them from its own threads, so the script has its own lock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "call_log.h"
#include "trace_route_vanta.h"

namespace EvxTrace {
namespace VantaTesting {

using TestSoc::CallLog;

struct VantaRouteScript {
    std::string outputName = "TPIU_0";
    // Operations by name ("SetClockStep") that fail with "<operation> failed".
    std::set<std::string> failing;
    std::vector<uint32_t> tracePins = {1, 2, 4};
    std::vector<int32_t> clockAndDataPins = {2, 5, 4, 1, 0};
    // Divide factor of each clock step; a step listed in unreadableSteps
    // cannot be read.
    std::vector<float> divideFactors = {1.0f, 2.0f, 4.0f};
    std::set<uint32_t> unreadableSteps;
    // What GetDspStreamDecoderInfo answers; false fails it.
    bool decoderInfo = true;
    int32_t dataType = 0;
    int32_t dataFormat = 2;
};

class VantaTestRoute_t : public TraceRouteVanta_t {
public:
    VantaTestRoute_t(DeviceBase_t* device, const std::string& cpuLocalName, std::shared_ptr<CallLog> calls);
    ~VantaTestRoute_t() override;

    void Edit(const std::function<void(VantaRouteScript&)>& change);
    // Publishes a record with the sub-code, as a stop reason would; throws
    // std::logic_error while recording, when the status thread publishes.
    void PublishSubCode(int32_t subCode);

    std::string GetOutputName() override;
    bool FlushBuffer() override;
    int32_t StopTraceSource(std::string& error) override;
    bool SetFunctionMode(int32_t mode, std::string& error) override;
    bool SetTestMode(int32_t mode, int32_t pattern, std::string& error) override;
    bool DisablePort(std::string& error) override;
    bool DisablePins(std::string& error) override;
    bool ResetTraceStatus(uint32_t mask, std::string& error) override;
    bool EnablePort(std::string& error) override;
    bool EnablePins(std::string& error) override;
    uint32_t GetNumberOfClockSteps() override;
    bool GetDivideFactor(uint32_t step, float* divideFactor, std::string& error) override;
    bool SetClockStep(uint32_t step, std::string& error) override;
    bool AllocatePin(uint32_t pin, uint32_t usage, uint32_t dataIndex, std::string& error) override;
    bool ReleasePins(std::string& error) override;
    bool SetTriggerCount(uint32_t count, std::string& error) override;
    std::vector<uint32_t> GetTracePins() override;
    bool SetTraceDataOutputWidth(uint64_t width, std::string& error) override;
    bool GetPortWidth(uint64_t& width, std::string& error) override;
    std::vector<int32_t> GetClockAndDataPins() override;
    std::string GetTransmitterType(std::string& version) override;

protected:
    bool _CreateTraceProperties(TargetOperations::IProperty*) override { return true; }
    bool _RefreshTraceProperties(TargetOperations::IProperty*) override { return true; }
    bool _Connect(TraceStatus_t&, std::string&) override { return true; }
    void _Disconnect(TraceStatus_t&) override {}
    bool _Enable(TraceStatus_t&, bool, std::string&) override { return true; }
    bool _Disable(TraceStatus_t&, std::string&) override { return true; }
    bool _Reset(TraceStatus_t&, bool, std::string&) override { return true; }
    bool _SetConfiguration(const std::string&, std::string&) override { return true; }
    bool _SaveConfiguration(const std::string&, std::string&) override { return true; }
    bool _ReadData(uint64_t, uint64_t, uint64_t*, uint64_t& samplesRead, std::string&) override;
    void _CheckRecordingStatus(TraceStatus_t&) override {}
    bool _Calibrate(TraceStatus_t&, std::string&) override { return true; }
    bool _Initialize(std::string&) override { return true; }
    uint64_t _DataAvailable() override { return 0; }
    bool _GetTraceAttribute(const std::string&, std::string&, int32_t&, std::string&) override { return false; }
    bool _SetTraceAttribute(const std::string&, const std::string&, std::string&) override { return false; }
    bool _GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                  std::string& error) override;

private:
    // Records the call; false with "<operation> failed" when scripted to fail.
    bool Answer(const std::string& operation, const std::string& arguments, std::string& error);
    VantaRouteScript Script();

    const std::shared_ptr<CallLog> calls_;
    std::mutex scriptLock_;
    VantaRouteScript script_;
    uint64_t width_ = 0;
};

}  // namespace VantaTesting
}  // namespace EvxTrace
