// The sub-operation behind the system-trace function "Performance Probe": one
// statistic request of the host (a use case of ten, the subsystem to watch,
// its filters, histogram bins, sample window and options, read from the job
// tree of "EVX_PropertyPPF.xml") becomes the settings of one of the device's
// performance probes, is programmed into it, and is published as a use case
// of the system-trace configuration, whose statistics decode unit computes
// and names the values; a disable undoes both.
//
// The probes are process-wide: the first object with a server builds one per
// statistics-collector unit of the device data and empties the published
// statistics; they live while any object does. A statistic's job number is
// its use-case identifier, taken from SubOperation::s_nextJobHandle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "performance_probe.h"
#include "sub_operation.h"

namespace TargetOperations {

class PPFOperation;

// The device's performance probes, one per unit, in the database's order.
extern std::vector<std::unique_ptr<PerformanceProbe>> g_PerformanceProbes;
// The device's DEV_CHAR_STM_SC_MASTER_SHIFT is "true": initiator values are
// given in master ids, four to a filter step.
extern bool g_MasterShift;

// The function's number in the system-trace function table.
inline constexpr std::uint32_t kPerformanceProbeFunction = 0xC000000A;
// The use cases, 0 to kStatisticCount - 1.
inline constexpr std::uint32_t kStatisticCount = 10;

// A statistic's setup: subsystem index and use-case identifier; true when the
// probe's settings are made and the use case is published.
using StatisticSetup = bool (PPFOperation::*)(std::uint32_t subsystem, std::uint32_t id);
// The setups by use case (ppf_statistics.cpp).
extern const StatisticSetup kStatisticSetups[kStatisticCount];

class PPFOperation : public SubOperation {
public:
    // Memory page 1. The first object with a server while no probe exists
    // builds the probes over the system-profiling target, reads the master
    // shift and clears the published statistics.
    explicit PPFOperation(OperationServer* server);
    PPFOperation(const PPFOperation& other);

    IOperation* Clone() override;

    // The database's root tree (a kit exception is the last error, and
    // initialisation goes on), the system-profiling target with a server,
    // not active, and "Base Address" read.
    void InitFromPropertyDatabase(std::int32_t database) override;
    // The host's values into the tree and its sub-properties rebuilt (a kit
    // exception is the last error and ends it); the second filter's group,
    // else 0x8010000F, is flagged available when a probe can give the
    // subsystem a two-filter counter; a clone of the tree becomes the root.
    void ApplyProperties(IProperty* hostTree, IProperty* root) override;
    // The statistic is running.
    bool IsEnabled(std::uint32_t moduleCode) override;
    // The master id of the probe in use while active, else 0xFFFFFFFF.
    std::uint32_t GetFirstMasterId() override;
    // Enable: the tree's use case set up on a probe under the next job
    // handle, which the job receives, every probe programmed and the
    // transmitter told a short sample window. Disable: the job's counters
    // released and its use case removed; false when no probe holds it.
    bool ProgramJob(bool enable, IProperty* root, std::string& error, std::int32_t& job) override;

    // The ten setups (ppf_statistics.cpp), by use case 0 to 9.
    bool SetupAverageBurstLength(std::uint32_t subsystem, std::uint32_t id);
    bool SetupThroughput(std::uint32_t subsystem, std::uint32_t id);
    bool SetupLinkOccupancy(std::uint32_t subsystem, std::uint32_t id);
    bool SetupArbitrationConflicts(std::uint32_t subsystem, std::uint32_t id);
    bool SetupInitiatorBusy(std::uint32_t subsystem, std::uint32_t id);
    bool SetupTransactionUnderflow(std::uint32_t subsystem, std::uint32_t id);
    bool SetupBurstLengthHistogram(std::uint32_t subsystem, std::uint32_t id);
    bool SetupPressureHistogram(std::uint32_t subsystem, std::uint32_t id);
    bool SetupAverageLatency(std::uint32_t subsystem, std::uint32_t id);
    bool SetupLatencyHistogram(std::uint32_t subsystem, std::uint32_t id);

    // The settings of the job tree the setups read.
    // "Subsystem Type"'s choice, else the first subsystem present below it;
    // 0 for none.
    std::uint32_t GetSubsystemIndex();
    // The first probe that fits; -1 for none.
    std::int32_t FindProbe(const ConnectedProbe& pair, std::uint32_t counters, std::uint32_t filters,
                           std::uint32_t request, std::uint32_t response);
    // Filter group i's side, selection and qualifier bits, and the read and
    // write directions; without the group only the directions (kind 0).
    // False for a null filter.
    bool SetFilterFromProperties(PPFFilter* filter, std::uint32_t group);
    void SetQualifierBits(PPFFilter* filter, IProperty* group, bool initiator);
    void SetReadWriteFilter(PPFFilter* filter);
    // Direction 0 a responder filter, 1 an initiator filter, else unused;
    // false for a null filter.
    bool SetFilterKind(PPFFilter* filter, std::int32_t direction);
    bool SetAddressWindow(PPFCounter* counter);
    // Bin b's minimum and maximum into the counter and the outputs; false,
    // nothing changed, without the bin.
    bool SetHistogramBin(PPFCounter* counter, std::uint32_t bin, bool latency, std::uint32_t& minimum,
                         std::uint32_t& maximum);
    std::uint32_t CountHistogramBins(bool latency);
    // 4095 without one.
    std::uint32_t GetSampleWindow();
    bool GetStatisticFlag();
    // 0 request, 1 response, -1 neither.
    std::int32_t GetLinkDirection();
    void SetProbeOptions(std::uint32_t probe);
    // The leaf's state word of a type property of one child per level; 0
    // for null or a level of two children or more.
    std::uint32_t EvaluateTypeProperty(IProperty* type);
    // The subsystem's text; unless bare, then the directions and the filter
    // side's type (with the by-value offset) or "All ...".
    void BuildLabel(std::string& label, bool bare);
    // The transmitter's code of the sample window.
    static std::uint32_t SampleWindowCode(std::uint32_t window);
    bool ReadMasterShift();
    // The use case of that identifier removed from the published ones.
    void RemoveStatistics(std::uint32_t id);

    // The index of the probe the last statistic set up was given.
    std::uint32_t ProbeIndex() const { return probeIndex_; }

    // PPFOperation objects alive in the process.
    static std::uint32_t LiveCount();

protected:
    // The last object alive deletes the probes.
    ~PPFOperation() override;

private:
    // The setups' one skeleton over the catalogue's row of the use case.
    bool RunSetup(std::uint32_t useCase, std::uint32_t subsystem, std::uint32_t id);

    // The first property of the state word below the node (the job tree
    // when null); borrowed, null for none.
    IProperty* FindByState(std::uint32_t state, IProperty* below = nullptr);
    bool IsPresent(std::uint32_t state, IProperty* below = nullptr);
    // The integer of the state word below the node; false for none or
    // another kind.
    bool ReadInteger(std::uint32_t state, IProperty* below, std::uint64_t& value);
    // The smallest state word of the range present below the node.
    bool FirstPresent(IProperty* below, std::uint32_t first, std::uint32_t last, std::uint32_t& state);
    // The state word of the tree's property of that name; 0xFFFFFFFF for
    // none.
    std::uint32_t StateOf(IProperty* tree, const char* name);
    // The probes programmed for the job disabled again, the others' counters
    // forgotten and its use case removed.
    void UndoProgramming(std::uint32_t job, std::size_t failed);
    // The transmitter's sample-window code for the probes' smallest window.
    void ProgramSampleWindow();

    // Beside the module id, which is the module's code the operation finds
    // it by.
    std::uint32_t probeIndex_ = 0;
};

}  // namespace TargetOperations
