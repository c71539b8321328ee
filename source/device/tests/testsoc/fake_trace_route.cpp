#include "fake_trace_route.h"

#include <thread>
#include <utility>

#include "device_base.h"

namespace EvxTrace {
namespace TestSoc {

namespace {

constexpr const char* kReceiverObjectName = "Vanta Trace";

std::string Flag(bool value)
{
    return value ? "1" : "0";
}

}  // namespace

FakeTraceRoute_t::FakeTraceRoute_t(DeviceBase_t* device, const std::string& cpuLocalName,
                                   const std::string& receiverName, std::shared_ptr<const FakeRouteScript> script,
                                   std::shared_ptr<CallLog> calls)
    : device_(device),
      cpuName_(cpuLocalName),
      receiverName_(receiverName),
      script_(std::move(script)),
      calls_(std::move(calls))
{
    Record("created");
}

FakeTraceRoute_t::~FakeTraceRoute_t()
{
    Record("destroyed");
    device_->OnTraceRouteDestroyed(cpuName_, receiverName_);
}

void FakeTraceRoute_t::Record(const std::string& call)
{
    calls_->Record("route " + cpuName_ + "/" + receiverName_ + " " + call);
}

bool FakeTraceRoute_t::Answer(const char* operation, std::string& error)
{
    if (!script_->result) {
        error = std::string(operation) + " refused";
    }
    return script_->result;
}

void FakeTraceRoute_t::Publish(int32_t code, const std::string& text)
{
    TraceStatus_t status;
    status.code = code;
    status.text = text;
    std::thread([&] { device_->NotifyChannelServer(cpuName_, receiverName_, status); }).join();
}

bool FakeTraceRoute_t::Connect(std::string& error)
{
    Record("Connect");
    if (connections_ > 0) {
        ++connections_;
        return true;
    }
    if (receiverName_ == kReceiverObjectName && receiver_ == nullptr) {
        receiver_ = device_->GetReceiver(receiverName_, cpuName_, error);
        if (receiver_ == nullptr) {
            return false;
        }
    }
    if (!Answer("Connect", error)) {
        return false;
    }
    ++connections_;
    Publish(1, "Tracing CPU Added");
    return true;
}

void FakeTraceRoute_t::Disconnect()
{
    Record("Disconnect");
    if (connections_ > 0 && --connections_ == 0) {
        Publish(10, "Trace disconnected");
    }
}

bool FakeTraceRoute_t::IsConnected()
{
    Record("IsConnected");
    return connections_ > 0;
}

std::string FakeTraceRoute_t::GetSourceName()
{
    Record("GetSourceName");
    return cpuName_;
}

bool FakeTraceRoute_t::Enable(bool resetBuffer, std::string& error)
{
    Record("Enable " + Flag(resetBuffer));
    const bool result = Answer("Enable", error);
    if (result) {
        Publish(8, "Recording trace data ");
    }
    return result;
}

bool FakeTraceRoute_t::Disable(std::string& error)
{
    Record("Disable");
    const bool result = Answer("Disable", error);
    if (result) {
        Publish(7, "Stopped due to user request");
    }
    return result;
}

bool FakeTraceRoute_t::Reset(bool option, std::string& error)
{
    Record("Reset " + Flag(option));
    return Answer("Reset", error);
}

std::string FakeTraceRoute_t::GetReceiverType()
{
    Record("GetReceiverType");
    return receiverName_;
}

bool FakeTraceRoute_t::SetConfiguration(const std::string& configuration, std::string& error)
{
    Record("SetConfiguration " + configuration);
    return Answer("SetConfiguration", error);
}

bool FakeTraceRoute_t::GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                         std::string& error)
{
    Record("GetTraceAttribute " + name + " " + std::to_string(valueType));
    value = script_->attributeValue;
    valueType = script_->attributeType;
    return Answer("GetTraceAttribute", error);
}

bool FakeTraceRoute_t::SetTraceAttribute(const std::string& name, const std::string& value, std::string& error)
{
    Record("SetTraceAttribute " + name + "=" + value);
    return Answer("SetTraceAttribute", error);
}

uint64_t FakeTraceRoute_t::DataAvailable()
{
    Record("DataAvailable");
    return script_->available;
}

bool FakeTraceRoute_t::ReadData(uint64_t firstSample, uint64_t sampleCount, uint64_t* buffer, uint64_t& samplesRead,
                                std::string& error)
{
    Record("ReadData " + std::to_string(firstSample) + " " + std::to_string(sampleCount));
    samplesRead = 0;
    if (!Answer("ReadData", error)) {
        return false;
    }
    // Sample i holds its own number, so a reader sees where it read from.
    for (uint64_t index = 0; index < sampleCount && firstSample + index < script_->available; ++index) {
        buffer[index] = firstSample + index;
        ++samplesRead;
    }
    return true;
}

bool FakeTraceRoute_t::GetDspStreamDecoderInfo(int32_t& dataType, int32_t& dataFormat, std::string& decoderName,
                                               std::string& error)
{
    Record("GetDspStreamDecoderInfo");
    dataType = 4;
    dataFormat = 2;
    decoderName = "Q8xDecoder";
    return Answer("GetDspStreamDecoderInfo", error);
}

bool FakeTraceRoute_t::UpdateReceiverProperties(TargetOperations::IProperty*)
{
    Record("UpdateReceiverProperties");
    return script_->result;
}

void FakeTraceRoute_t::OnTargetStateChange(const std::string& cpuLocalName, int32_t state)
{
    Record("OnTargetStateChange " + cpuLocalName + " " + std::to_string(state));
}

}  // namespace TestSoc
}  // namespace EvxTrace
