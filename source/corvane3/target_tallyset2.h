// The target of a TallySet v2 counter block (DebugCellTallyset2_n): event
// profiling jobs of the host's operations, each on a counter (or a chained
// pair) of the block that it claims, programs and starts, reads back on
// request and releases when the job goes. It also stands on the
// system-trace path as a trace source and module, whose trace operations
// change nothing.
//
// Every job holds one driver connection of its own, taken when the job is
// added and given back when it is removed or its adding fails; ConnectTrace
// and SetAtid take one more while no driver is open. DisconnectTrace leaves
// the driver open.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "job_base.h"
#include "tallyset2.h"
#include "target_cell.h"
#include "trace_faces.h"

namespace EvxTrace {
namespace Corvane3 {

class TargetTallyset2_t final : public TargetCell_t<Tallyset2Handle, tallyset2_open, tallyset2_close>,
                                public JobBase_t,
                                public TraceSource_t,
                                public TraceConfig_t,
                                public CellModule_t {
public:
    // Throws what the device's lookups throw for a component without an
    // entry or a property database.
    TargetTallyset2_t(Corvane3Device_t* device, const std::string& name);
    ~TargetTallyset2_t() override;

    bool IsModifiableWhileRunning() override;
    bool IsModifiableRegardlessOfExecution() override;
    int32_t LoadEvxDatabase() override;
    JobBase_t* GetEvxJobManager() override;
    bool SupportsDebug() override;
    bool SupportsTrace() override;
    bool ConnectTrace(std::string& error) override;
    void DisconnectTrace() override;
    TraceSource_t* GetTraceSource() override;
    TraceModule_t* GetTraceModule() override;
    TraceConfig_t* GetTraceConfig() override;
    void _GetCpuInfo(CpuInfo_t& info) override;

    // One connection more; false with the driver code, or 77 for a component
    // that is no counter block, 79 when the block cannot be reached.
    bool ConnectDriver(int& code);
    // One connection less; the last closes the driver.
    void DisconnectDriver();
    // Whether the driver is open.
    bool IsDriverConnected() const { return Driver() != nullptr; }

    // The job's properties. Each throws std::runtime_error for a property
    // of the wrong kind; the detection type and the counter size also for a
    // missing one, the detection type for an unknown value.
    int getSRAMBank(IProperty* root);
    int getEventDetectionType(IProperty* root);
    int getCounterChainStatus(IProperty* root);

    // Trace source: no trace of its own to start or stop.
    bool GetDecoderInfo(int32_t& decoderType, std::string& decoderName) override;
    std::vector<std::string> AvailableReceivers() override;
    // Connects first while disconnected; the id is kept only when that
    // connection holds.
    void SetAtid(uint32_t atbId) override;
    uint32_t GetAtid() override;
    bool IsStmMaster() override;
    bool EnableTrace(std::string& error) override;
    bool DisableTrace(std::string& error) override;

    // Trace configuration: no settings or attributes of its own.
    void RefreshTraceProperties(IProperty* tree) override;
    void AddTraceProperties(IProperty* root) override;
    void SetTraceConfiguration(QX_KEL::uConfig& settings) override;
    void GetTraceConfiguration(QX_KEL::uConfig& settings) override;
    bool GetTraceAttribute(const std::string& name, std::string& value, int32_t& valueType,
                           std::string& error) override;
    bool SetTraceAttribute(const std::string& name, const std::string& value, std::string& error) override;
    bool LookupCharacteristic(const std::string& cpuName, const std::string& key, std::string& value,
                              std::string& error) override;

protected:
    int32_t _JobRemove(int32_t jobId, JobErrorCallback* callback) override;
    // The job manager's EnsureDriverConnected: one connection per job.
    bool _JobInit(JobErrorCallback* callback) override;
    int32_t _JobGetCounterValue(int32_t jobId, uint64_t* count, uint8_t* overflow,
                                JobErrorCallback* callback) override;
    // Every failure, a property error included, is reported through the
    // callback and gives the job's connection back: -1.
    int32_t _JobProfileEvent(IProperty* root, JobErrorCallback* callback) override;
    int32_t _GetDefaultPcSize() override;

private:
    struct Counter_t {
        int32_t index;
        bool chained;
    };

    // Claims, programs and starts the job's counter: the job id, or -1 after
    // a report.
    int32_t StartCounter(IProperty* root, JobErrorCallback* callback);

    std::map<int32_t, Counter_t> counters_;
    const std::string propertyDatabase_;
    const std::vector<std::string> receivers_{"ETB", "Vanta Trace"};
    uint32_t traceId_ = 0;
    char processorName_[1024] = {};
};

}  // namespace Corvane3
}  // namespace EvxTrace
