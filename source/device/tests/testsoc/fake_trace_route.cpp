#include "fake_trace_route.h"

#include <thread>
#include <utility>

#include "attachable_property.h"
#include "device_base.h"
#include "target_base.h"
#include "property_tree_helpers.h"
#include "trace_option_tables.h"

namespace EvxTrace {
namespace TestSoc {

namespace {

constexpr const char* kReceiverObjectName = "Vanta Trace";

using namespace TargetOperations;
using ReferenceCounting::Held;

// The options each receiver's route builds, in order, with their saved
// values; the first option of each is the one the never-converging mode
// changes.
const struct {
    const char* receiver;
    const char* name;
    int kind;
    const char* savedValue;
} kReceiverOptions[] = {
    {"ETB", "Buffer Size", kIntegerKind, "4096"},
    {"ETB", "Mode", kStringKind, "Circular"},
    {"Vanta Trace", "Port Width", kIntegerKind, "16"},
    {"Vanta Trace", "Capture Mode", kStringKind, "Continuous"},
};

// The option's value as the route keeps it, "" for another kind.
std::string OptionValue(IProperty* option)
{
    if (const Held<IIntegerProperty> number{CastIInteger(option)}) {
        return std::to_string(number->GetValue());
    }
    if (const Held<IStringProperty> text{CastIString(option)}) {
        return text->GetValue();
    }
    return "";
}

// Attaches a new option below the receiver, which then holds its only
// reference.
void AttachOption(Property& receiver, IAttachableProperty* option)
{
    if (option != nullptr) {
        receiver.AttachSubProperty(option);
        option->Release();
    }
}

std::string Flag(bool value)
{
    return value ? "1" : "0";
}

}  // namespace

void FakeRouteScript::Set(const std::string& key, const std::string& value)
{
    if (key == "result") {
        result = value != "false";
    } else if (key == "refuse") {
        refused.insert(value);
    } else if (key == "available") {
        available = std::stoull(value);
    } else if (key == "attribute") {
        attributeValue = value;
    } else if (key == "attributeType") {
        attributeType = std::stoi(value);
    } else if (key == "unknownAttribute") {
        unknownAttributes.insert(value);
    } else if (key == "dataType") {
        dataType = std::stoi(value);
    } else if (key == "dataFormat") {
        dataFormat = std::stoi(value);
    } else if (key == "decoder") {
        decoderName = value;
    } else if (key == "modules") {
        const std::string::size_type comma = value.find(',');
        sinkModule = value.substr(0, comma);
        pinMappingModule = comma == std::string::npos ? "" : value.substr(comma + 1);
    } else if (key == "reset") {
        *this = FakeRouteScript();
    }
}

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
    const bool result = script_->result && script_->refused.count(operation) == 0;
    if (!result) {
        error = std::string(operation) + " refused";
    }
    return result;
}

void FakeTraceRoute_t::Publish(int32_t code, const std::string& text)
{
    TraceStatus_t status;
    status.code = code;
    status.text = text;
    {
        std::lock_guard<std::mutex> lock(statusLock_);
        status_ = status;
    }
    std::thread([&] { device_->NotifyChannelServer(cpuName_, receiverName_, status); }).join();
}

std::string FakeTraceRoute_t::GetSettingsFileName()
{
    Record("GetSettingsFileName");
    return "";
}

bool FakeTraceRoute_t::GetStatus(TraceStatus_t& status)
{
    Record("GetStatus");
    std::lock_guard<std::mutex> lock(statusLock_);
    status = status_;
    return true;
}

bool FakeTraceRoute_t::IsRecording()
{
    Record("IsRecording");
    std::lock_guard<std::mutex> lock(statusLock_);
    return status_.code == TraceStatusCode::Recording;
}

bool FakeTraceRoute_t::Calibrate(std::string& error)
{
    Record("Calibrate");
    return Answer("Calibrate", error);
}

void FakeTraceRoute_t::GetModules(int32_t kind, std::vector<TraceModule_t*>& modules)
{
    Record("GetModules " + std::to_string(kind));
    modules.clear();
    const std::string name = kind == ModuleSink ? script_->sinkModule
                              : kind == ModulePinManager ? script_->pinMappingModule
                                                              : std::string();
    if (name.empty()) {
        return;
    }
    std::string error;
    TargetBase_t* target = device_->GetTarget(name, error);
    if (target != nullptr && target->GetTraceModule() != nullptr) {
        modules.push_back(target->GetTraceModule());
    }
}

bool FakeTraceRoute_t::Connect(std::string& error)
{
    Record("Connect");
    std::lock_guard<std::mutex> lock(lock_);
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
    std::lock_guard<std::mutex> lock(lock_);
    if (connections_ > 0 && --connections_ == 0) {
        Publish(10, "Trace disconnected");
    }
}

bool FakeTraceRoute_t::IsConnected()
{
    Record("IsConnected");
    std::lock_guard<std::mutex> lock(lock_);
    return connections_ > 0;
}

int FakeTraceRoute_t::Connections() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return connections_;
}

std::string FakeTraceRoute_t::GetSourceName()
{
    Record("GetSourceName");
    return cpuName_;
}

bool FakeTraceRoute_t::Enable(bool resetBuffer, std::string& error)
{
    Record("Enable " + Flag(resetBuffer));
    std::lock_guard<std::mutex> lock(lock_);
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
    if (script_->unknownAttributes.count(name) != 0) {
        error = name + " not found";
        return false;
    }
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
    dataType = script_->dataType;
    dataFormat = script_->dataFormat;
    decoderName = script_->decoderName;
    return Answer("GetDspStreamDecoderInfo", error);
}

bool FakeTraceRoute_t::UpdateReceiverProperties(IProperty* receiverProperty)
{
    Record("UpdateReceiverProperties");
    std::lock_guard<std::mutex> lock(lock_);
    auto* receiver = dynamic_cast<Property*>(receiverProperty);
    if (receiver == nullptr) {
        return false;
    }
    if (!settingsLoaded_) {
        for (const auto& option : kReceiverOptions) {
            if (receiverName_ == option.receiver) {
                settings_[option.name] = option.savedValue;
            }
        }
        settingsLoaded_ = true;
    }
    const bool built = receiver->GetNumSubProperties() != 0;
    bool changed = built && ReadOptions(*receiver);
    if (script_->neverConverges) {
        ChangeAnOption();
        changed = true;
    }
    if (!built || changed) {
        receiver->RemoveAllSubProperties();
        BuildOptions(*receiver);
    }
    return script_->result;
}

bool FakeTraceRoute_t::ReadOptions(Property& receiver)
{
    bool changed = false;
    for (const Held<IProperty>& option : SubPropertiesOf(receiver)) {
        const std::string name = option->GetName();
        if (name == SyncWithTargetName) {
            const Held<IBooleanProperty> flag{CastIBoolean(option.get())};
            if (flag && flag->GetValue() != synchronize_) {
                synchronize_ = flag->GetValue();
                changed = true;
            }
            continue;
        }
        const auto setting = settings_.find(name);
        if (setting != settings_.end() && setting->second != OptionValue(option.get())) {
            setting->second = OptionValue(option.get());
            changed = true;
        }
    }
    return changed;
}

void FakeTraceRoute_t::BuildOptions(Property& receiver)
{
    for (const auto& option : kReceiverOptions) {
        if (receiverName_ != option.receiver) {
            continue;
        }
        const std::string& value = settings_[option.name];
        AttachOption(receiver, option.kind == kIntegerKind ? MakeIntegerProperty(option.name, std::stoull(value))
                                                           : MakeStringProperty(option.name, value.c_str()));
    }
    IAttachableProperty* synchronize = MakeBooleanProperty(SyncWithTargetName, synchronize_);
    if (auto* property = dynamic_cast<Property*>(synchronize)) {
        property->SetDescription(SyncWithTargetDescription);
    }
    AttachOption(receiver, synchronize);
}

void FakeTraceRoute_t::ChangeAnOption()
{
    for (const auto& option : kReceiverOptions) {
        if (receiverName_ == option.receiver) {
            settings_[option.name] = std::to_string(std::stoull(settings_[option.name]) + 1);
            return;
        }
    }
}

std::map<std::string, std::string> FakeTraceRoute_t::Settings() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return settings_;
}

bool FakeTraceRoute_t::SynchronizeWithTarget() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return synchronize_;
}

void FakeTraceRoute_t::OnTargetStateChange(const std::string& cpuLocalName, int32_t state)
{
    Record("OnTargetStateChange " + cpuLocalName + " " + std::to_string(state));
}

}  // namespace TestSoc
}  // namespace EvxTrace
