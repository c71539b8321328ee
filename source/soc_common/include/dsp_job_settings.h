// What a DSP core target (of either SoC generation) reads from a job's
// property tree before it asks the event-triggering driver for the job: one
// record per core kind, the readers that fill it, the trigger-kind
// predicates, and the store of the event categories that event-trace jobs
// name.
//
// Every reader takes the target's job manager (its property accessors), the
// tree and the record, and leaves what the tree does not name as it was.
// Property names and texts are compared exactly, case included.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "event_codes.h"
#include "job_base.h"

namespace EvxTrace {
namespace SocCommon {

// The event bits an event-trace job selects, by index 0 to 3 ("Event 1" to
// "Event 4"): each with its name and packed event codes.
using CategoryMap_t = std::map<std::int32_t, EventBitSelection>;

// The DSP core's record; the initializers are the cleared values.
struct Q5JobSettings_t {
    std::uint32_t startLocation = 0;
    std::uint32_t endLocation = 0;
    std::uint32_t firstLocation = 0;
    std::uint32_t secondLocation = 0;
    std::int32_t skipCount = 0;
    std::int32_t cycleCount = 0;
    // The reload value of a counter, set by the job hooks.
    std::int32_t counterValue = -1;
    // Bit 0 8-bit to bit 3 64-bit accesses.
    std::uint32_t accessWidths = 0;
    bool readAccess = false;
    bool writeAccess = false;
    bool withData = false;
    std::uint64_t dataValue = 0;
    std::uint64_t dataMask = 0;
    // 0 to 3: 8, 16, 32, 64 bits.
    std::int32_t dataSize = 2;
    bool haltCpu = false;
    bool generateInterrupt = false;
    bool triggerOut0 = false;
    bool triggerOut1 = false;
    bool traceProgramAddress = false;
    bool traceStamp = false;
    bool traceReadAddress = false;
    bool traceReadData = false;
    bool traceWriteAddress = false;
    bool traceWriteData = false;
    bool tracePcWithData = false;
    bool traceAllData = false;
    bool eventTrace = false;
    std::vector<std::uint32_t> eventList;
    CategoryMap_t categoryMap;
    std::int32_t encodingModeCode = 0;
    std::int32_t traceModeCode = 0;
};

// The vector-DSP core's record: 64-bit locations and no chained pair, seven
// access widths, the data size in bits, the context fields and the
// streaming-buffer trace flag.
struct Q9JobSettings_t {
    std::uint64_t startLocation = 0;
    std::uint64_t endLocation = 0;
    std::int32_t skipCount = 0;
    std::int32_t cycleCount = 0;
    std::int32_t counterValue = -1;
    // Bit 0 8-bit to bit 6 512-bit accesses.
    std::uint32_t accessWidths = 0;
    bool readAccess = false;
    bool writeAccess = false;
    bool withData = false;
    std::uint64_t dataValue = 0;
    std::uint64_t dataMask = 0;
    // In bits: 8, 16, 32 or 64.
    std::int32_t dataSize = 0;
    bool haltCpu = false;
    bool generateInterrupt = false;
    bool triggerOut0 = false;
    bool triggerOut1 = false;
    bool debugContext = false;
    std::int32_t contextValue = 0;
    std::int32_t contextMask = 0;
    bool vmidEnabled = false;
    std::int32_t vmidValue = 0;
    std::int32_t vmidMask = 0;
    bool processorModes = false;
    bool guestUser = false;
    bool guestSupervisor = false;
    bool rootUser = false;
    bool rootSupervisor = false;
    bool secureUser = false;
    bool secureSupervisor = false;
    bool traceProgramAddress = false;
    bool traceStamp = false;
    bool traceStreamingBuffer = false;
    bool traceReadAddress = false;
    bool traceReadData = false;
    bool traceWriteAddress = false;
    bool traceWriteData = false;
    bool tracePcWithData = false;
    bool traceAllData = false;
    bool eventTrace = false;
    std::vector<std::uint32_t> eventList;
    CategoryMap_t categoryMap;
    std::int32_t encodingModeCode = 0;
    std::int32_t traceModeCode = 0;
};

using TargetOperations::IProperty;

void ClearJobSettings(Q5JobSettings_t& settings);
void ClearJobSettings(Q9JobSettings_t& settings);

// "Skip Count" and "Cycle Count", each kept to 32 bits.
void ReadCountSettings(JobBase_t& jobs, IProperty* tree, Q5JobSettings_t& settings);
void ReadCountSettings(JobBase_t& jobs, IProperty* tree, Q9JobSettings_t& settings);
// Without "Action Type" the job halts the CPU; else "Halt CPU", "Generate
// Interrupt" and, with "Generate Output Trigger", output 1 for exactly
// "EVX_TRIGOUT_1" and output 0 for any other "Output Trigger".
void ReadActionSettings(JobBase_t& jobs, IProperty* tree, Q5JobSettings_t& settings);
void ReadActionSettings(JobBase_t& jobs, IProperty* tree, Q9JobSettings_t& settings);
// "Location" for both ends, else "Start Location" with "End Location"; then
// "Memory" "Read" or "Write" (the vector DSP also "Any", both).
void ReadLocationSettings(JobBase_t& jobs, IProperty* tree, Q5JobSettings_t& settings);
void ReadLocationSettings(JobBase_t& jobs, IProperty* tree, Q9JobSettings_t& settings);
// "First Location" and "Second Location".
void ReadChainedLocations(JobBase_t& jobs, IProperty* tree, Q5JobSettings_t& settings);
// "With Data" "Yes", "Data Value", "Data Mask" and "Data Size" (an unknown
// size is the widest).
void ReadDataSettings(JobBase_t& jobs, IProperty* tree, Q5JobSettings_t& settings);
void ReadDataSettings(JobBase_t& jobs, IProperty* tree, Q9JobSettings_t& settings);
// Every width without an "Access Width" group, else the ticked members.
void ReadAccessWidth(JobBase_t& jobs, IProperty* tree, Q5JobSettings_t& settings);
void ReadAccessWidth(JobBase_t& jobs, IProperty* tree, Q9JobSettings_t& settings);
void ReadTraceSettings(JobBase_t& jobs, IProperty* tree, Q5JobSettings_t& settings);
void ReadTraceSettings(JobBase_t& jobs, IProperty* tree, Q9JobSettings_t& settings);
// The packed codes the "Event Category" selects.
void ReadEventCategories(JobBase_t& jobs, IProperty* tree, Q5JobSettings_t& settings);
void ReadEventCategories(JobBase_t& jobs, IProperty* tree, Q9JobSettings_t& settings);
// For "Trace Type" "Event": the event bits "Event 1" to "Event 4" that
// select something.
void ReadEventTraceSettings(JobBase_t& jobs, IProperty* tree, Q5JobSettings_t& settings);
void ReadEventTraceSettings(JobBase_t& jobs, IProperty* tree, Q9JobSettings_t& settings);
void ReadContextSettings(JobBase_t& jobs, IProperty* tree, Q9JobSettings_t& settings);

// Halts the CPU and does nothing else.
bool IsHaltOnlyAction(const Q5JobSettings_t& settings);
bool IsHaltOnlyAction(const Q9JobSettings_t& settings);

// The trigger kinds, by "Trigger Type"; without one, by "Actions".
bool IsPcTrigger(JobBase_t& jobs, IProperty* tree);
bool IsDataTrigger(JobBase_t& jobs, IProperty* tree);
bool IsEventTrigger(JobBase_t& jobs, IProperty* tree);

// The event-bit names of the programmed event-trace jobs and the summary of
// the last one stored, which the trace attributes read.
class EventCategoryStore_t {
public:
    // The job's entries replace those of the same index it had; then the
    // union is rebuilt.
    void Store(std::int32_t job, const CategoryMap_t& categories, std::int32_t traceMode,
               std::int32_t encodingMode);
    // Forgets a removed job's names; the summary stays.
    void Erase(std::int32_t job);
    // The union by index; of several jobs on one index the highest job
    // number wins.
    void Refresh();

    const std::map<std::int32_t, std::string>& EventCategories() const { return eventCategories_; }
    std::int32_t TraceMode() const { return traceMode_; }
    std::int32_t EncodingMode() const { return encodingMode_; }
    std::int32_t CategoryCount() const { return categoryCount_; }

private:
    std::map<std::int32_t, std::map<std::int32_t, std::string>> jobCategories_;
    std::map<std::int32_t, std::string> eventCategories_;
    std::int32_t traceMode_ = 0;
    std::int32_t encodingMode_ = 0;
    std::int32_t categoryCount_ = 0;
};

}  // namespace SocCommon

// The third-generation platform's code names them as before; the readers
// are found by their records.
namespace Corvane3 {
using SocCommon::CategoryMap_t;
using SocCommon::EventCategoryStore_t;
using SocCommon::IsDataTrigger;
using SocCommon::IsEventTrigger;
using SocCommon::IsPcTrigger;
using SocCommon::Q5JobSettings_t;
using SocCommon::Q9JobSettings_t;
}  // namespace Corvane3

}  // namespace EvxTrace
