// The test SoC's trace route. It records each call in the call log as
// "route <cpu>/<receiver> <call> <arguments>", answers as its script says,
// counts its connections, asks its device for the receiver "Vanta Trace"
// when it connects, and publishes each status change from a thread of its
// own, as a route's status thread does; its status is the record it last
// published.
//
// It keeps the settings of its receiver's options, as a route does: under
// "Receiver" it builds two options of the receiver ("ETB": the integer
// "Buffer Size" and the string "Mode"; "Vanta Trace": "Port Width" and
// "Capture Mode") and the boolean "Synchronize with target", takes their
// values back into its settings and builds them again when one changed.
// Connecting, starting and the options run under the route's own lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "call_log.h"
#include "trace_route_platform.h"
#include "trace_status.h"

namespace TargetOperations {
class Property;
}

namespace EvxTrace {

class DeviceBase_t;

namespace Trace {
class Receiver_t;
}

namespace TestSoc {

// What the device's routes answer; routes read it at each call, so a test
// may change it at any time.
struct FakeRouteScript {
    // The result of every operation that answers a boolean; on false the
    // error text becomes "<operation> refused".
    bool result = true;
    // Operations refused whatever the result says ("Connect", "Enable"), with
    // the same error text.
    std::set<std::string> refused;
    // Every refresh of the options changes one ("Buffer Size" or "Port
    // Width" goes up by one), so the host's values never settle.
    bool neverConverges = false;
    uint64_t available = 4;
    std::string attributeValue = "26";
    int32_t attributeType = 2;
    // Attribute names the route does not know ("<name> not found").
    std::set<std::string> unknownAttributes;
    // The decode information.
    int32_t dataType = 4;
    int32_t dataFormat = 2;
    std::string decoderName = "Q8xDecoder";
    // The components whose trace modules the route names as its sink (kind
    // 2) and its pin-mapping module (kind 5); none when empty.
    std::string sinkModule;
    std::string pinMappingModule;

    // Sets a field by its key, for tests that load the library by name:
    // "result" ("false" refuses), "refuse" (adds an operation), "available"
    // (samples; sample i holds i), "attribute", "attributeType",
    // "unknownAttribute" (adds a name), "dataType", "dataFormat", "decoder",
    // "modules" ("<sink>,<pin-mapping module>", either may be empty);
    // "reset" restores every default. Other keys are ignored; a number that does
    // not read throws std::logic_error.
    void Set(const std::string& key, const std::string& value);
};

class FakeTraceRoute_t : public TraceRoutePlatform_t {
public:
    FakeTraceRoute_t(DeviceBase_t* device, const std::string& cpuLocalName, const std::string& receiverName,
                     std::shared_ptr<const FakeRouteScript> script, std::shared_ptr<CallLog> calls);
    ~FakeTraceRoute_t() override;

    std::string GetSettingsFileName() override;
    bool GetStatus(TraceStatus_t& status) override;
    bool Connect(std::string& error) override;
    void Disconnect() override;
    bool IsConnected() override;
    bool IsRecording() override;
    std::string GetSourceName() override;
    bool Calibrate(std::string& error) override;
    bool Enable(bool resetBuffer, std::string& error) override;
    bool Disable(std::string& error) override;
    bool Reset(bool option, std::string& error) override;
    std::string GetReceiverType() override;
    bool SetConfiguration(const std::string& configuration, std::string& error) override;
    bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                           std::string& error) override;
    bool SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) override;
    uint64_t DataAvailable() override;
    bool ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                  std::string& error) override;
    bool GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                 std::string& error) override;
    bool UpdateReceiverProperties(TargetOperations::IProperty* receiverProperty) override;
    void GetModules(int32_t kind, std::vector<TraceModule_t*>& modules) override;
    void OnTargetStateChange(const std::string& cpuLocalName, int32_t state) override;

    // The receiver the route got from its device, null before.
    Trace::Receiver_t* Receiver() const { return receiver_; }
    int Connections() const;
    // The values of the receiver's options by name, integers in decimal;
    // empty until the options were first built.
    std::map<std::string, std::string> Settings() const;
    bool SynchronizeWithTarget() const;
    // Reports the status to the device from a thread of the route's own.
    void Publish(int32_t code, const std::string& text);

private:
    void Record(const std::string& call);
    // The script's result; on failure the error text names the operation.
    bool Answer(const char* operation, std::string& error);
    // The options' values from the receiver's property; whether one changed.
    bool ReadOptions(TargetOperations::Property& receiver);
    void BuildOptions(TargetOperations::Property& receiver);
    // The never-converging change.
    void ChangeAnOption();

    DeviceBase_t* const device_;
    const std::string cpuName_;
    const std::string receiverName_;
    const std::shared_ptr<const FakeRouteScript> script_;
    const std::shared_ptr<CallLog> calls_;
    Trace::Receiver_t* receiver_ = nullptr;
    mutable std::mutex lock_;
    int connections_ = 0;
    bool settingsLoaded_ = false;
    std::map<std::string, std::string> settings_;
    bool synchronize_ = true;
    // The last published record; published also with lock_ held.
    std::mutex statusLock_;
    TraceStatus_t status_;
};

}  // namespace TestSoc
}  // namespace EvxTrace
