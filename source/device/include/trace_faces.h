// The trace faces of a target: what a component that produces trace
// (TraceSource_t), that has trace settings (TraceConfig_t) or that sits on a
// trace path (TraceModule_t) offers. A target class derives from
// TargetBase_t first and from the faces it offers, and hands them out
// through TargetBase_t::GetTraceSource, GetTraceConfig and GetTraceModule.
// The members are declared in slot order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace QX_KEL {
class uConfig;
}

namespace TargetOperations {
class IProperty;
}

namespace EvxTrace {

class TraceSource_t {
public:
    virtual ~TraceSource_t() = default;
    // The decoder library the session loads for this trace and its type
    // (for example 4 with "Q8xDecoder").
    virtual bool GetDecoderInfo(int32_t& decoderType, std::string& decoderName) = 0;
    // The receivers this source can feed ("ETB", "Vanta Trace", ...).
    virtual std::vector<std::string> AvailableReceivers() = 0;
    virtual void SetAtid(uint32_t atbId) = 0;
    virtual uint32_t GetAtid() = 0;
    // Whether the source writes into the system trace macrocell: true for
    // cores, false for the macrocell itself.
    virtual bool IsStmMaster() = 0;
    virtual bool EnableTrace(std::string& error) = 0;
    virtual bool DisableTrace(std::string& error) = 0;
};

class TraceConfig_t {
public:
    virtual ~TraceConfig_t() = default;
    virtual void RefreshTraceProperties(TargetOperations::IProperty* tree) = 0;
    virtual void AddTraceProperties(TargetOperations::IProperty* root) = 0;
    virtual void SetTraceConfiguration(QX_KEL::uConfig& settings) = 0;
    virtual void GetTraceConfiguration(QX_KEL::uConfig& settings) = 0;
    virtual bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                                   std::string& error) = 0;
    virtual bool SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) = 0;
    // The answer of a target that knows no characteristic.
    virtual bool LookupCharacteristic(const std::string& cpuName, const std::string& key, std::string& value,
                                      std::string& error)
    {
        (void)cpuName;
        (void)value;
        error = "Unknown Characteristic: " + key;
        return false;
    }
};

class TraceModule_t {
public:
    // The target's component name.
    virtual std::string GetName() = 0;
    // The module type's text ("ArmV7m", "q9", "STM", ...).
    virtual std::string GetTypeName() = 0;
    virtual std::string GetVersion() = 0;
    virtual ~TraceModule_t() = default;
};

}  // namespace EvxTrace
