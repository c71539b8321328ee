// The maker's own debug unit beside the Arm debug logic of some cores, the
// Glacis unit: bus-event counters, hardware breakpoints and two trigger
// outputs, reached by register name ("GLAC_..."). The application on the
// target uses the same unit, so every unit register this library programs
// is claimed first through the ownership bits at its top:
//     bit 31 enabled for the debugger, bit 30 claimed by the debugger,
//     bit 28 owned by the application (never taken).
//
// GlacisVersion is what "GLAC_VERSION" announces; each analysis system keeps
// its own (AnalysisSystemState), zero until its discovery reads it.
// GlacisComponent is the base of the unit's resources (glacis_counter.h,
// glacis_breakpoints.h).
#pragma once

#include <cstdint>
#include <string>

#include "analysis_resource.h"

namespace LumenArm {

// The ownership bits of a unit control register.
constexpr uint32_t kGlacisEnabled = 1u << 31;
constexpr uint32_t kGlacisClaimed = 1u << 30;
constexpr uint32_t kGlacisOwnedByApplication = 1u << 28;

// Register names exist for four breakpoint comparators, units 2 to 5.
constexpr int kGlacisMaxHwbpUnits = 4;
constexpr int kGlacisFirstHwbpUnit = 2;
constexpr int kGlacisTriggerUnit6 = 6;
constexpr int kGlacisTriggerUnit7 = 7;

// The event-select tables the counters read.
constexpr int kGlacisSingleEventKind = 1;
constexpr int kGlacisPairEventKind = 2;

class GlacisVersion {
public:
    // Fills the record from "GLAC_VERSION": 0 when it is usable (also when
    // the register reads all ones, no unit: nothing recorded), 1 for a null
    // adapter or a failed lookup or read (logged). The counts and the flag
    // only with a non-zero major version.
    int InitialDatabase(Qx::Kel::Lumen::TargetAdapter* adapter);

    int GetCounterCount() const { return counterCount; }
    int GetHwbpCount() const { return hwbpCount; }
    // The Glacis event code at the row and column of the table of that kind
    // (1: the single-event lists, 2: the pair lists), the table chosen by
    // major version 7, else unit identifier 38, else 104; 0 without a table,
    // for another kind and outside the table.
    int GetEventSelect(int kind, unsigned row, unsigned column) const;

    // Not owned: the adapter of the last InitialDatabase.
    Qx::Kel::Lumen::TargetAdapter* targetAdapter = nullptr;
    int majorVersion = 0;
    int unitIdentifier = 0;
    int counterCount = 0;
    int hwbpCount = 0;
    int flag = 0;
};

class GlacisComponent : public CARMAnalysisResource {
public:
    // Looks up "GLAC_DEBUG_CSR"; a name the adapter does not know is logged
    // and the unit is still built.
    GlacisComponent(Qx::Kel::Lumen::TargetAdapter* targetAdapter, int unitNumber, const char* unitName);

    // True, 0 and 0 here; the units replace them.
    bool ReleaseLumenTool(int jobNumber) override;
    int ProgramLumenTools() override;
    int Allocate(CARMEntity& entity) override;
    // A unit's Reset also clears its allocation (ResetUnit).
    void Reset() override;

    // Clears the unit's allocation; nothing here.
    virtual void ResetUnit();
    // Frees every node of the tree that the unit numbered unit took.
    virtual void ReleaseConditions(CIfCondition& condition, int unit);
    // Claims the register for the debugger: refused (false, logged) for a
    // register the application owns; true at once when already claimed;
    // else bit 30 written alone and needed back. Never throws.
    virtual bool ClaimOwner(uint32_t registerId);
    // Writes the value enabled (bit 31 set, bit 30 cleared) and needs bit 31
    // back. Never throws.
    virtual bool EnableUnit(uint32_t registerId, uint32_t value);
    // Writes the value with bits 31 and 30 cleared. Never throws.
    virtual bool ReleaseUnit(uint32_t registerId, uint32_t value);
    // kResultDone with the latched value and overflow bit when the unit
    // counts for the job; kResultNotServed here.
    virtual int ReadUnitCounter(int jobNumber, int index, int32_t* value, bool* overflow);

    int GetUnitNumber() const { return unitNumber; }
    const std::string& GetUnitName() const { return unitName; }

protected:
    // The id of the named register; logged when the adapter does not know
    // it (the id then kNoRegisterId).
    uint32_t LookUpRegister(const char* name);
    // A read or write of a unit register; false when it fails or throws.
    bool ReadUnitRegister(uint32_t registerId, uint32_t& value);
    bool WriteUnitRegister(uint32_t registerId, uint32_t value);
    // Takes the condition for this unit.
    void TakeCondition(CIfCondition& condition) const;
    // A unit's release: not the unit's job, false; else ResetUnit and the
    // control register released.
    bool ReleaseJob(int job, uint32_t controlRegisterId);

    const int unitNumber;
    const std::string unitName;
    uint32_t debugCsrId = kNoRegisterId;
};

// Error and message records of the Glacis units, at log level 1 or more.
void LogGlacisError(const char* text);

}  // namespace LumenArm
