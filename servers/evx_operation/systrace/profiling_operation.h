// The sub-operations of the clock-management (CMGOperation, two instances)
// and power-management (PMGOperation) profiling modules: each switches the
// module's profiling clock on, writes its status, control, sample-window and
// event-filter registers from the job tree, starts it, and publishes a
// "PMI_CMI" use case of the system-trace configuration named after the
// module ("PMI", "CMI0", "CMI1"); the disable stops it and removes the use
// case. The two classes are one implementation over a row of constants
// each (register names, identifier words, texts). One object per module
// code serves every operation that uses that code.
#pragma once

#include <cstdint>
#include <string>

#include "sub_operation.h"

namespace TargetOperations {

// What tells one profiling module from the others.
struct ProfilingModule {
    const char* className;
    // The register log's section.
    const char* section;
    const char* clockEnableName;
    // Names of base + 0x14, 0x24, 0x28, 0x2C and 0x30.
    const char* statusName;
    const char* configurationName;
    const char* filterName;
    const char* controlName;
    const char* windowName;
    // Present: status values 4, 8 and 0xC.
    std::uint32_t statusIds[3];
    // Booleans: control bits 0 and 1.
    std::uint32_t controlIds[2];
    std::uint32_t windowLowId;
    std::uint32_t windowHighId;
    // Booleans: event-filter bits 0 to filterCount - 1.
    std::uint32_t filterFirstId;
    std::uint32_t filterCount;
    // Present: configuration bit 15, else bit 7; 0 for none.
    std::uint32_t configurationBit15Id;
    std::uint32_t configurationBit7Id;
    // ORed into the start word.
    std::uint32_t startBits;
    // The error numbers of a failed clock-enable and start write.
    int clockError;
    int startError;
    // The code IsEnabled answers for; 0: the object's module code.
    std::uint32_t enabledCode;
};

extern const ProfilingModule kClockManagementModule;
extern const ProfilingModule kPowerManagementModule;

class ProfilingOperation : public SubOperation {
public:
    // The database's root tree (a kit exception is the last error, and the
    // set-up goes on), no target, not active, memory page 1, "Base Address"
    // and "Profling ClkCtrl Addr".
    void InitFromPropertyDatabase(std::int32_t database) override;
    // Enable: the clock switched on, the registers written and the module
    // started, then the use case published; false at a failed write (logged,
    // earlier writes kept) or when the use case cannot be recorded (the
    // module stopped again, not active, an error text). Disable: the module
    // stopped and the use case removed; a failed write answers false and
    // keeps both.
    bool Program(bool enable, IProperty* root, std::string& error) override;
    // Active, for the code of this module.
    bool IsEnabled(std::uint32_t moduleCode) override;
    std::string GetRegisterName(std::uint32_t address) override;

protected:
    explicit ProfilingOperation(const ProfilingModule& module) : module_(module) {}
    // The copy is not active: only the original removes its use case.
    ProfilingOperation(const ProfilingOperation& other);
    // Removes the use case while active.
    ~ProfilingOperation() override;

private:
    bool Enable(std::string& error);
    bool Disable();
    // The use case's name and its index in the record ("PMI" 0, "CMI0" 1,
    // "CMI1" 2).
    const char* UseCaseName() const;
    std::uint32_t UseCaseIndex() const;
    bool RecordUseCase(std::uint32_t window);
    void RemoveUseCase();
    bool Write(std::uint32_t address, std::uint32_t value);
    void LogFailure(const char* step);

    const ProfilingModule& module_;
    std::uint32_t clockControl_ = 0;
};

class CMGOperation : public ProfilingOperation {
public:
    CMGOperation() : ProfilingOperation(kClockManagementModule) {}
    CMGOperation(const CMGOperation& other) = default;
    IOperation* Clone() override;

protected:
    ~CMGOperation() override = default;
};

class PMGOperation : public ProfilingOperation {
public:
    PMGOperation() : ProfilingOperation(kPowerManagementModule) {}
    PMGOperation(const PMGOperation& other) = default;
    IOperation* Clone() override;

protected:
    ~PMGOperation() override = default;
};

}  // namespace TargetOperations
