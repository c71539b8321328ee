// The abstract route to the external receiver: fixed to "Vanta Trace", whose
// name the settings file carries.
#include <gtest/gtest.h>

#include <stdexcept>

#include "route_test_fixture.h"
#include "trace_route_vanta.h"

namespace EvxTrace {
namespace RouteTesting {
namespace {

// The least a concrete route to the receiver must give.
class IdleVantaRoute_t : public TraceRouteVanta_t {
public:
    using TraceRouteVanta_t::TraceRouteVanta_t;
    ~IdleVantaRoute_t() override { DisconnectAll(); }

    std::string GetOutputName() override { return "TPIU"; }
    bool FlushBuffer() override { return true; }
    int32_t StopTraceSource(std::string&) override { return 1; }
    bool SetFunctionMode(int32_t, std::string&) override { return true; }
    bool SetTestMode(int32_t, int32_t, std::string&) override { return true; }
    bool DisablePort(std::string&) override { return true; }
    bool DisablePins(std::string&) override { return true; }
    bool ResetTraceStatus(uint32_t, std::string&) override { return true; }
    bool EnablePort(std::string&) override { return true; }
    bool EnablePins(std::string&) override { return true; }
    uint32_t GetNumberOfClockSteps() override { return 0; }
    bool GetDivideFactor(uint32_t, float*, std::string&) override { return false; }
    bool SetClockStep(uint32_t, std::string&) override { return true; }
    bool AllocatePin(uint32_t, uint32_t, uint32_t, std::string&) override { return true; }
    bool ReleasePins(std::string&) override { return false; }
    bool SetTriggerCount(uint32_t, std::string&) override { return true; }
    std::vector<uint32_t> GetTracePins() override { return {}; }
    bool SetTraceDataOutputWidth(uint64_t, std::string&) override { return true; }
    bool GetPortWidth(uint64_t& width, std::string&) override
    {
        width = 0;
        return true;
    }
    std::vector<int32_t> GetClockAndDataPins() override { return {}; }
    std::string GetTransmitterType(std::string& version) override
    {
        version = "1.0";
        return "tpiu";
    }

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
    bool _ReadData(uint64_t, uint64_t, uint64_t*, uint64_t& samplesRead, std::string&) override
    {
        samplesRead = 0;
        return true;
    }
    void _CheckRecordingStatus(TraceStatus_t&) override {}
    bool _Calibrate(TraceStatus_t&, std::string&) override { return true; }
    bool _Initialize(std::string&) override { return true; }
    uint64_t _DataAvailable() override { return 0; }
    bool _GetTraceAttribute(const std::string&, std::string&, int32_t&, std::string&) override { return false; }
    bool _SetTraceAttribute(const std::string&, const std::string&, std::string&) override { return false; }
    bool _GetDspStreamDecoderInfo(int32_t&, int32_t&, std::string&, std::string&) override { return false; }
};

using VantaRoute = RouteFixture;

TEST_F(VantaRoute, ReceiverAndSettingsFileAreVantaTrace)
{
    IdleVantaRoute_t route(device.get(), "Soc/Core");
    EXPECT_EQ(route.GetReceiverType(), "Vanta Trace");
    EXPECT_EQ(route.GetSettingsFileName(), "/route-settings/TraceCntrl-Soc-Core-Vanta Trace.xml");
}

TEST_F(VantaRoute, NullDeviceIsRefused)
{
    try {
        IdleVantaRoute_t route(nullptr, "Core_0");
        FAIL() << "constructed without a device";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "NULL device");
    }
}

}  // namespace
}  // namespace RouteTesting
}  // namespace EvxTrace
