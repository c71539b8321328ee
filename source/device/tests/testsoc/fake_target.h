// The test SoC's target: a core or system trace macrocell with every trace
// face, recording each call in the call log as "target <name> <call>".
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "call_log.h"
#include "target_base.h"
#include "trace_faces.h"

namespace EvxTrace {
namespace TestSoc {

struct FakeTargetIdentity {
    uint32_t cpuId = 0;
    uint32_t family = 0;
    uint32_t subfamily = 0;
    uint32_t atbId = 0;
    // Cores write into the system trace macrocell, the macrocell does not.
    bool stmMaster = true;
    // What the trace source offers, in order.
    std::vector<std::string> receivers{"ETB", "Vanta Trace"};
};

class FakeTarget_t : public TargetBase_t, public TraceSource_t, public TraceConfig_t, public TraceModule_t {
public:
    FakeTarget_t(DeviceBase_t* device, const std::string& name, const FakeTargetIdentity& identity,
                 std::shared_ptr<CallLog> calls);
    ~FakeTarget_t() override;

    // TargetBase_t.
    bool SupportsDebug() override;
    bool SupportsTrace() override;
    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;
    TraceSource_t* GetTraceSource() override;
    TraceModule_t* GetTraceModule() override;
    TraceConfig_t* GetTraceConfig() override;
    void _GetCpuInfo(CpuInfo_t& info) override;

    // TraceSource_t.
    bool GetDecoderInfo(int32_t& decoderType, std::string& decoderName) override;
    std::vector<std::string> AvailableReceivers() override;
    void SetAtid(uint32_t atbId) override;
    uint32_t GetAtid() override;
    bool IsStmMaster() override;
    bool EnableTrace(std::string& error) override;
    bool DisableTrace(std::string& error) override;

    // TraceConfig_t.
    void RefreshTraceProperties(TargetOperations::IProperty* tree) override;
    void AddTraceProperties(TargetOperations::IProperty* root) override;
    void SetTraceConfiguration(QX_KEL::uConfig& settings) override;
    void GetTraceConfiguration(QX_KEL::uConfig& settings) override;
    bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                           std::string& error) override;
    bool SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) override;
    bool LookupCharacteristic(const std::string& cpuName, const std::string& key, std::string& value,
                              std::string& error) override;

    // TraceModule_t.
    std::string GetName() override;
    std::string GetTypeName() override;
    std::string GetVersion() override;

private:
    void Record(const std::string& call);

    FakeTargetIdentity identity_;
    std::shared_ptr<CallLog> calls_;
};

}  // namespace TestSoc
}  // namespace EvxTrace
