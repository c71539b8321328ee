// The statistics-collector units of the device's interconnect, as the
// performance probes need them: per unit its name, base address, counters
// and their filter counts, the connected probes it can watch, the addresses
// of each counter's and filter's registers, two per-unit statistic values,
// the register layout and the master and slave dump ids. The units come from
// the "MOD_SC" module of the device data (ChipIdLookup); the addresses from
// one of four bodies, one per SoC family, which the device characteristic
// DEV_CHAR_PPFMODULENUM chooses. Built whole by its constructor, read, then
// dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qx {
namespace Kel {
namespace Trace {
class ChipIdEntry;
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

namespace TargetOperations {
class IHostTarget;
}  // namespace TargetOperations

// The non-empty pieces of the text between the delimiters, in order.
std::vector<std::string> SplitText(const std::string& text, char delimiter);

// An observation point a unit can watch: a statistic asks for {k, 0}.
struct ConnectedProbe {
    std::uint32_t id = 0;
    std::uint32_t type = 0;

    bool operator==(const ConnectedProbe& other) const { return id == other.id && type == other.type; }
};

// One unit of the device data.
struct PPFUnitRecord {
    std::string name;
    // One entry per counter: the number of its filters.
    std::vector<std::uint32_t> filterCounts;
    std::vector<ConnectedProbe> connectedProbes;
    std::uint32_t baseAddress = 0;
    bool noMasterDumpId = true;
    bool noSlaveDumpId = true;
    std::uint32_t masterDumpId = 0;
    std::uint32_t slaveDumpId = 0;
};

// The built-in register tables of the SoC families that have them.
namespace PerformanceProbeTables {

// A counter's register addresses; 0 where the unit has none.
struct CounterAddresses {
    std::uint32_t enable;
    std::uint32_t input;
    std::uint32_t configuration;
    std::uint32_t filter[2];
};

enum class Family { kVell5, kGhyll, kScree };

// The row of the unit's counter; null outside the family's table.
const CounterAddresses* Row(Family family, std::uint32_t u, std::uint32_t c);
// The unit's statistic value k.
std::uint32_t UnitParameter(Family family, std::uint32_t u, std::uint32_t k);

}  // namespace PerformanceProbeTables

// The face of the four bodies. Unit u, counter c, filter f; the address
// queries answer 0 for an index out of range.
class PerformanceProbeDatabaseBodyIF {
public:
    virtual ~PerformanceProbeDatabaseBodyIF() = default;
    virtual std::uint32_t GetNumUnits() = 0;
    // Null for a unit out of range.
    virtual const char* GetUnitName(std::uint32_t u) = 0;
    virtual std::uint32_t GetNumCounters(std::uint32_t u) = 0;
    virtual std::uint32_t GetNumConnectedProbes(std::uint32_t u) = 0;
    virtual std::uint32_t GetNumFilters(std::uint32_t u, std::uint32_t c) = 0;
    // Both outputs 0xFFFFFFFF, then the probe's id and type when u and i are
    // in range.
    virtual void GetConnectedProbe(std::uint32_t u, std::uint32_t i, std::uint32_t* id, std::uint32_t* type) = 0;
    virtual std::uint64_t GetBaseAddress(std::uint32_t u) = 0;
    virtual std::uint64_t GetCounterEnableAddress(std::uint32_t u, std::uint32_t c) = 0;
    virtual std::uint64_t GetCounterInputAddress(std::uint32_t u, std::uint32_t c) = 0;
    // The counter's block of four configuration words.
    virtual std::uint64_t GetCounterConfigAddress(std::uint32_t u, std::uint32_t c) = 0;
    virtual std::uint64_t GetFilterAddress(std::uint32_t u, std::uint32_t c, std::uint32_t f) = 0;
    // Statistic value k (0 or 1) of the unit.
    virtual std::uint32_t GetUnitParameter(std::uint32_t u, std::uint32_t k) = 0;
    // The offset of the units' upper global registers.
    virtual std::uint32_t GetRegisterShift() { return 0; }
    virtual bool HasExtendedLayout() { return false; }
    virtual bool NoMasterDumpId(std::uint32_t) { return true; }
    virtual std::uint32_t GetMasterDumpId(std::uint32_t) { return 0; }
    virtual bool NoSlaveDumpId(std::uint32_t) { return true; }
    virtual std::uint32_t GetSlaveDumpId(std::uint32_t) { return 0; }
};

// The units of the device data, with the address tables of the first SoC
// family; the base of the other bodies, which share its units (two of them
// with tables of their own).
class VELL5Database : public PerformanceProbeDatabaseBodyIF {
public:
    // No units without a device or its "MOD_SC" module, or when its lists
    // disagree in length (logged). The target is not used.
    VELL5Database(TargetOperations::IHostTarget* target, Qx::Kel::Trace::ChipIdEntry* device);

    std::uint32_t GetNumUnits() override;
    const char* GetUnitName(std::uint32_t u) override;
    std::uint32_t GetNumCounters(std::uint32_t u) override;
    std::uint32_t GetNumConnectedProbes(std::uint32_t u) override;
    std::uint32_t GetNumFilters(std::uint32_t u, std::uint32_t c) override;
    void GetConnectedProbe(std::uint32_t u, std::uint32_t i, std::uint32_t* id, std::uint32_t* type) override;
    std::uint64_t GetBaseAddress(std::uint32_t u) override;
    std::uint64_t GetCounterEnableAddress(std::uint32_t u, std::uint32_t c) override;
    std::uint64_t GetCounterInputAddress(std::uint32_t u, std::uint32_t c) override;
    std::uint64_t GetCounterConfigAddress(std::uint32_t u, std::uint32_t c) override;
    std::uint64_t GetFilterAddress(std::uint32_t u, std::uint32_t c, std::uint32_t f) override;
    std::uint32_t GetUnitParameter(std::uint32_t u, std::uint32_t k) override;
    bool NoMasterDumpId(std::uint32_t u) override;
    std::uint32_t GetMasterDumpId(std::uint32_t u) override;
    bool NoSlaveDumpId(std::uint32_t u) override;
    std::uint32_t GetSlaveDumpId(std::uint32_t u) override;

protected:
    // The same units over the family's tables.
    VELL5Database(TargetOperations::IHostTarget* target, Qx::Kel::Trace::ChipIdEntry* device,
                  PerformanceProbeTables::Family family);

    // Whether the unit, its counter and (when given) the counter's filter
    // are in the device data.
    bool HasCounter(std::uint32_t u, std::uint32_t c) const;
    bool HasFilter(std::uint32_t u, std::uint32_t c, std::uint32_t f) const;

    std::vector<PPFUnitRecord> units;

private:
    PerformanceProbeTables::Family family;
};

class GhyllDatabase : public VELL5Database {
public:
    GhyllDatabase(TargetOperations::IHostTarget* target, Qx::Kel::Trace::ChipIdEntry* device)
        : VELL5Database(target, device, PerformanceProbeTables::Family::kGhyll)
    {
    }
};

class ScreeDatabase : public VELL5Database {
public:
    ScreeDatabase(TargetOperations::IHostTarget* target, Qx::Kel::Trace::ChipIdEntry* device)
        : VELL5Database(target, device, PerformanceProbeTables::Family::kScree)
    {
    }
};

// Addresses computed from each unit's base, in the extended layout.
class VELL6Database : public VELL5Database {
public:
    using VELL5Database::VELL5Database;

    std::uint64_t GetCounterEnableAddress(std::uint32_t u, std::uint32_t c) override;
    std::uint64_t GetCounterInputAddress(std::uint32_t u, std::uint32_t c) override;
    std::uint64_t GetCounterConfigAddress(std::uint32_t u, std::uint32_t c) override;
    std::uint64_t GetFilterAddress(std::uint32_t u, std::uint32_t c, std::uint32_t f) override;
    std::uint32_t GetUnitParameter(std::uint32_t u, std::uint32_t k) override;
    std::uint32_t GetRegisterShift() override { return 4; }
    bool HasExtendedLayout() override { return true; }
};

// What the users hold: the body of the target's device. Without a body (the
// target's identification query threw) every query answers 0, false or null
// and GetConnectedProbe leaves its outputs.
class PerformanceProbeDatabase {
public:
    explicit PerformanceProbeDatabase(TargetOperations::IHostTarget* target);
    PerformanceProbeDatabase(const PerformanceProbeDatabase&) = delete;
    PerformanceProbeDatabase& operator=(const PerformanceProbeDatabase&) = delete;
    virtual ~PerformanceProbeDatabase() = default;

    std::uint32_t GetNumUnits();
    const char* GetUnitName(std::uint32_t u);
    std::uint32_t GetNumCounters(std::uint32_t u);
    std::uint32_t GetNumConnectedProbes(std::uint32_t u);
    std::uint32_t GetNumFilters(std::uint32_t u, std::uint32_t c);
    void GetConnectedProbe(std::uint32_t u, std::uint32_t i, std::uint32_t* id, std::uint32_t* type);
    std::uint64_t GetBaseAddress(std::uint32_t u);
    std::uint64_t GetCounterEnableAddress(std::uint32_t u, std::uint32_t c);
    std::uint64_t GetCounterInputAddress(std::uint32_t u, std::uint32_t c);
    std::uint64_t GetCounterConfigAddress(std::uint32_t u, std::uint32_t c);
    std::uint64_t GetFilterAddress(std::uint32_t u, std::uint32_t c, std::uint32_t f);
    std::uint32_t GetUnitParameter(std::uint32_t u, std::uint32_t k);
    std::uint32_t GetRegisterShift();
    bool HasExtendedLayout();
    bool NoMasterDumpId(std::uint32_t u);
    std::uint32_t GetMasterDumpId(std::uint32_t u);
    bool NoSlaveDumpId(std::uint32_t u);
    std::uint32_t GetSlaveDumpId(std::uint32_t u);

private:
    std::unique_ptr<PerformanceProbeDatabaseBodyIF> body;
};
