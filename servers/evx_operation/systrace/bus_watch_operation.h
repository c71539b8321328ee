// The sub-operation of the on-chip bus-traffic monitors ("Bus Watch"): one
// operation's job tree selects one of the device's monitor modules, which it
// claims, programs (qualifier, module control, address filter, masters,
// sliding window, pacing and priority) and publishes as a bus-watch use case
// of the system-trace configuration for the bus-watch decode unit; the
// disable by the job's handle undoes both.
//
// A module serves one job at a time across the process: one process-wide
// table of the handle holding each module (-1 free), sized to the largest
// module count any database gave. Handles come from
// SubOperation::s_nextJobHandle and advance only when a job is fully set up.
// The module layout (register blocks, divide factors, source ids) comes
// from the property database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sub_operation.h"

namespace TargetOperations {

// The module code the factory makes a bus watch for.
inline constexpr std::uint32_t kBusWatchModuleCode = 0xC000000B;

class BusWatchOperation : public SubOperation {
public:
    // Memory page 1 over the system-profiling target, holding no module.
    // The first object made while no module is held anywhere empties the
    // published bus-watch use cases.
    explicit BusWatchOperation(OperationServer* server = nullptr);
    // The copy holds no module: only the original releases what it claimed.
    BusWatchOperation(const BusWatchOperation& other);

    IOperation* Clone() override;

    // The database's root tree (a kit exception is the last error, and the
    // set-up goes on), not active, and the layout: "Base Address", "Total
    // Target", "Devide Factor" and "SID Values" ("^"-separated decimals;
    // default divide factors by module), "Address Interval" and "Offset
    // Setting" ("^"-separated steps from the base: "0" the interval, else a
    // hexadecimal step), else base + k x interval. The owner table grows to
    // "Total Target".
    void InitFromPropertyDatabase(std::int32_t database) override;
    // The base's update of the tree; then, while this object is enabled and
    // another job holds the module the tree selects, the first usage mode's
    // children but that module's selection are flagged.
    void ApplyProperties(IProperty* hostTree, IProperty* root) override;
    // The register's name in the module block holding the address; "Unknown
    // register" for any other address.
    std::string GetRegisterName(std::uint32_t address) override;
    // Enable: the module the tree selects is claimed and programmed, the use
    // case published and the job given the next handle; false when no module
    // is selected (an error text), another job holds it (nothing written), a
    // write fails (logged, earlier writes kept) or the use case cannot be
    // recorded (the module released again, an error text). Disable by the
    // job's handle: the use case removed, the module freed and stopped; false
    // for a handle no module holds.
    bool ProgramJob(bool enable, IProperty* root, std::string& error, std::int32_t& job) override;

    const std::vector<std::uint32_t>& ModuleBases() const { return moduleBases_; }
    const std::vector<std::uint32_t>& DivideFactors() const { return divideFactors_; }
    const std::vector<std::uint32_t>& SidValues() const { return sidValues_; }
    // The module this object claimed last; -1 before any.
    std::int32_t ModuleIndex() const { return moduleIndex_; }
    // The handle holding each module of the process, -1 for a free one;
    // grown to the largest module count, never shrunk. Never destroyed, so
    // that an object released late in the process's exit still finds it.
    static std::vector<std::int32_t>& s_moduleOwners;

protected:
    // Releases the module this object holds (its use case and its disable
    // writes); other jobs' modules stay as they are.
    ~BusWatchOperation() override;

private:
    struct WriteStep;

    // What Enable writes to a module, worked out from the tree.
    struct Settings {
        std::uint32_t mode = 4;
        std::uint32_t qualifier = 0;
        std::uint32_t control = 0;
        std::uint32_t pacing = 0;
        std::uint32_t priority = 0;
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        std::uint32_t addressMask = 0;
        std::uint32_t masters0[4] = {};
        std::uint32_t masters1[4] = {};
        std::uint32_t window = 0;
    };

    bool Enable(std::string& error, std::int32_t& job);
    bool Disable(std::int32_t job);
    // The first module whose selection the tree holds; -1 for none.
    std::int32_t SelectedModule();
    bool HeldByAnotherJob(std::int32_t module) const;
    Settings ReadSettings();
    std::uint32_t ReadQualifier(std::uint32_t mode);
    // The event kinds' module-control bits, pacing and priority.
    void GetModuleControl(Settings& settings);
    // The address filter's control bits, range and the address-mask index.
    void GetAddressFilter(Settings& settings);
    // The module's enable writes in order; false at the first failure
    // (logged).
    bool WriteModule(std::uint32_t base, const Settings& settings);
    // The module's disable writes; false at the first failure (logged).
    bool DisableModule(std::int32_t module);
    // The writes at offsets from the base in order; false at the first
    // failure, logged with its text and the log closed.
    bool WriteSteps(std::uint32_t base, const WriteStep* steps, std::size_t count);
    bool RecordUseCase(std::int32_t module, const Settings& settings, std::uint32_t handle);
    void RemoveUseCase(std::int32_t handle);

    // A property of that identifier word under the parent (the parent
    // itself included).
    bool Present(IProperty* parent, std::uint32_t id) { return FindById(parent, id) != nullptr; }
    // Bits 0 to 2 for the filter's three mask children present and false.
    std::uint32_t GetClearedMask(IProperty* filter);
    // 3, 2 or 1 for the first of the filter's three code children present;
    // else 0.
    std::uint32_t GetTwoBitChoice(IProperty* filter);
    // Index n of the first of the event kind's priority children present;
    // else 0.
    std::uint32_t GetChoiceIndex(IProperty* eventKind);
    // The four words of the masters ticked under the parent; 0 without one.
    void GetMasterMask(std::uint32_t parentId, std::uint32_t words[4]);
    // The text of the string of that identifier word; empty for none.
    std::string GetChildString(IProperty* parent, std::uint32_t id);

    std::vector<std::uint32_t> divideFactors_;
    std::vector<std::uint32_t> moduleBases_;
    std::vector<std::uint32_t> sidValues_;
    std::uint32_t addressInterval_ = 0;
    std::int32_t moduleIndex_ = -1;
};

}  // namespace TargetOperations
