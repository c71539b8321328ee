// The in-memory image of one statistics-collector unit: its counters and
// their filters, handed to statistics by use-case identifier (the owner),
// and the settings the statistics put into it, written to the unit's
// registers through the host target's memory write. It knows registers,
// counters, filters and owners, nothing of the statistics themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "performance_probe_database.h"

namespace TargetOperations {
class IHostTarget;
}  // namespace TargetOperations

class RegisterLog;

// One filter of a counter.
struct PPFFilter {
    std::uint32_t initiatorMatch = 0;
    std::uint32_t initiatorMask = 0;
    std::uint32_t responderMatch = 0;
    std::uint32_t responderMask = 0;
    std::uint32_t qualifierMatch = 0;
    std::uint32_t qualifierMask = 0;
    bool read = true;
    bool write = true;
    // 0 not used, 1 initiator filter, 2 responder filter.
    std::uint32_t kind = 0;
    // Which qualifier register pair takes the qualifier words (0 or not 0).
    std::uint32_t bank = 0;
    // The filter's register block.
    std::uint64_t address = 0;
};

// One counter of a unit.
class PPFCounter {
public:
    static constexpr std::uint32_t kFree = 0xFFFFFFFF;

    explicit PPFCounter(std::uint32_t number);

    // Null for an index not below the filter count.
    PPFFilter* GetFilter(std::uint32_t index);
    // The counter free again and every setting back to its start.
    void Clear();
    // The settings back to their start; taken and owner stay.
    void ResetSettings();

    // Writes the counter's settings when owner has taken it (true, nothing
    // written, otherwise); false at the first failed write.
    bool Program(TargetOperations::IHostTarget* target, std::uint16_t page, std::uint32_t owner, RegisterLog* log);
    bool ProgramFilter(TargetOperations::IHostTarget* target, const PPFFilter& filter, std::uint16_t page);
    // Zeroes the counter's registers (its maximum word kept) and clears it.
    bool Release(TargetOperations::IHostTarget* target, std::uint16_t page);
    bool ClearFilter(TargetOperations::IHostTarget* target, const PPFFilter& filter, std::uint16_t page);
    bool WriteRegister(TargetOperations::IHostTarget* target, std::uint32_t value, std::uint64_t address,
                       std::uint16_t page);
    // The address window's first register in the extended layout, else -1.
    std::int64_t AddressWindowBase() const;

    std::uint32_t number;
    bool taken = false;
    std::vector<PPFFilter> filters;
    std::uint32_t mode = 0;
    std::uint32_t selection = 0;
    std::uint32_t minimum = 0;
    std::uint32_t maximum = 0;
    // The watched connected probe's index; 0xFFFFFFFF unset.
    std::uint32_t input = 0xFFFFFFFF;
    std::uint32_t owner = kFree;
    // The enable register (A), the input select (B) and the block of four
    // configuration words (C).
    std::uint64_t enableAddress = 0;
    std::uint64_t inputAddress = 0;
    std::uint64_t configAddress = 0;
    // The log of the programming under way; null outside it.
    RegisterLog* registerLog = nullptr;
    std::uint32_t extendedLayout = 0;
    // The address window; windowLow below 0 when the statistic gives none.
    std::int64_t windowLow = -1;
    std::uint64_t windowHigh = 0;
    bool windowSet = false;
};

class PerformanceProbe {
public:
    // The image of the database's unit; no register access.
    PerformanceProbe(std::uint32_t unit, TargetOperations::IHostTarget* target, PerformanceProbeDatabase& database);
    virtual ~PerformanceProbe() = default;

    // The first counter not taken that has at least that many filters, now
    // the owner's; null when there is none.
    PPFCounter* AllocateCounter(std::uint32_t owner, std::uint32_t filters = 0);
    // Whether a statistic of that pair, needing that many counters with at
    // least that many filters and those selections (0: not checked), fits.
    bool Fits(const ConnectedProbe& pair, std::uint32_t counters, std::uint32_t filters, std::uint32_t request,
              std::uint32_t response);
    // The pair is watched and a free counter has two filters.
    bool CanServe(const ConnectedProbe& pair);
    // The pair's index in the connected-probe list, -1 when it is not there.
    std::int32_t FindConnectedProbe(const ConnectedProbe& pair);
    // The unit's statistic value 0 or 1; 65535 for another index.
    std::uint32_t GetUnitParameter(std::uint32_t index);
    // 8 in the extended layout, else the unit's counters.
    std::uint32_t GetCounterSlotCount();

    // Stops the collector, writes the global registers and the owner's
    // counters and starts it again; true without a write when the owner has
    // no counter, false at the first failed write or without a target. The
    // log is used during the call only.
    bool Enable(std::uint32_t owner, std::uint32_t page, RegisterLog* log);
    // Releases the owner's counters; the last one stops the collector and
    // resets the probe's settings. False when the owner had no counter, and
    // without a target, changing nothing.
    bool Disable(std::uint32_t owner, std::uint32_t page);
    // Frees the owner's counters without register access; how many.
    std::uint32_t ForgetOwner(std::uint32_t owner);
    bool WriteRegister(std::uint32_t value, std::uint64_t address, std::uint16_t page);

    std::string name;
    std::uint32_t unit;
    std::vector<ConnectedProbe> ConnectedProbes;
    std::uint32_t requestEvent = 0;
    std::uint32_t responseEvent = 0;
    std::uint32_t sampleWindow = 65535;
    std::vector<PPFCounter> Counters;
    TargetOperations::IHostTarget* target;
    std::uint64_t base = 0;
    std::uint32_t unitValue[2] = {0, 0};
    bool optionA = false;
    bool optionB = false;
    bool extMode0 = false;
    bool extMode1 = false;
    std::uint32_t extSelect = 0;
    std::uint32_t extValueB = 0;
    std::uint32_t extValueA = 65535;
    std::uint32_t registerShift = 0;
    bool extendedLayout = false;
    RegisterLog* registerLog = nullptr;
    // No master dump id (dumpSkip2) and no slave dump id (dumpSkip1).
    bool dumpSkip2 = true;
    bool dumpSkip1 = true;
    std::uint32_t dumpValue2 = 0;
    std::uint32_t dumpValue1 = 0;
    bool startOption = false;

private:
    bool EnableSequence(TargetOperations::IHostTarget* access, std::uint32_t owner, std::uint16_t page);
    // The probe's target, else the system-profiling SoC's; may be null.
    TargetOperations::IHostTarget* Access() const;
    void ResetSettings();
};
