// The cross-trigger sub-operation: one object per process, shared by the
// operations whose job is a cross trigger and by the servers' sync mode. It
// programs the device's cross-trigger units through the first SMP partner
// target: each unit connects its eight trigger inputs and eight trigger
// outputs to four channels through one input gate per input and one output
// gate per output, and is unlocked and its outputs acknowledged first.
//
// The routes come from the booleans ticked in its own job tree, each
// selected boolean's identifier word encoding the route:
// - a channel property "Channel <n>" of the unit-routes kind (0x89000000)
//   holds unit routes 0x8900UPIO (unit U from 1, input I, output O, 4 bits
//   each), or, with the sync-clear module code, clears them;
// - one of the cross-unit kind (0x8A000000) holds routes 0x8A00WOVI (input
//   I of unit V, output O of unit W, units from 0);
// - one of the trigger-groups kind (0x88000000) holds an input group
//   (0x88100000) and an output group (0x88200000) whose items, at any depth,
//   are 0x8801_U_T inputs and 0x8802_U_T outputs (unit U from 0, bits 8-11;
//   trigger T, bits 0-3);
// - the synchronisation routes (0x8A00000F, anywhere in the tree) hold items
//   0x8BBQ_API (units A and B from 1, input I, outputs P and Q), which take
//   channels 0 and 1 from the channel properties.
// An item that names a unit outside the units or a trigger of 8 or more is
// passed over.
//
// The unit registers (offsets from the unit's base): CNTL 0x000, the lock
// word 0x008, INTACK 0x010, APPCLEAR 0x018, the input gates 0x020 + 4t, the
// output gates 0x0A0 + 4t, the unlock key register 0xFB0. The units'
// addresses, pages and lock words come from the module's property database:
// "Total CTI", "Unit Address <n>" (a location and its page) and "Unit Lock
// <n>" (an integer; 0 when missing).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sub_operation.h"

namespace TargetOperations {

// The module code the process-wide instance is registered under.
inline constexpr std::uint32_t CROSS_TRIGGER_MODULE = 0x90001000;
// The module codes of the sync mode: routes set, or cleared.
inline constexpr std::uint32_t SYNC_SET_CODE = 0xA0000000;
inline constexpr std::uint32_t SYNC_CLEAR_CODE = 0xA1000000;

// The identifier words of the channel properties and of their routes.
inline constexpr std::uint32_t kTriggerGroupsChannel = 0x88000000;
inline constexpr std::uint32_t kInputGroup = 0x88100000;
inline constexpr std::uint32_t kOutputGroup = 0x88200000;
inline constexpr std::uint32_t kUnitRoutesChannel = 0x89000000;
inline constexpr std::uint32_t kCrossUnitRoutesChannel = 0x8A000000;
inline constexpr std::uint32_t kSyncRoutes = 0x8A00000F;

// The unit registers' offsets and the unlock key.
struct CrossTriggerRegisters {
    static constexpr std::uint32_t kControl = 0x000;
    static constexpr std::uint32_t kLock = 0x008;
    static constexpr std::uint32_t kAcknowledge = 0x010;
    static constexpr std::uint32_t kApplicationClear = 0x018;
    static constexpr std::uint32_t kInputGates = 0x020;
    static constexpr std::uint32_t kOutputGates = 0x0A0;
    static constexpr std::uint32_t kUnlock = 0xFB0;
    static constexpr std::uint32_t kUnlockKey = 0xC5ACCE55;
    // What the memory-map call is given for a unit.
    static constexpr std::uint32_t kUnitSpan = 0xFFF;
    static constexpr std::uint32_t kTriggers = 8;
};

class CrossTriggerFun : public SubOperation {
public:
    // The operation part for the server, which must be given; the target is
    // the first SMP partner.
    explicit CrossTriggerFun(OperationServer* server);
    CrossTriggerFun(const CrossTriggerFun& other) = default;

    IOperation* Clone() override;

    // The module's tree and units from its database: the root template
    // becomes the tree (a kit exception is the last error, and the rest goes
    // on), the module's base address (or the database's "Base Address")
    // with bit 31 at page 1, then "Total CTI" units, each with its address,
    // page and lock word, logged; a unit without an address is logged and
    // left out, which every later clean-up and programming reports.
    void InitFromPropertyDatabase(std::int32_t database) override;
    // Cleans up, then programs every unit from the own tree (enable) or
    // writes 0 to every unit's CNTL (the gates are kept). The tree given is
    // not used. True when the error stays "".
    bool Program(bool enable, IProperty* root, std::string& error) override;
    // The active flag, for the cross-trigger module's code alone.
    bool IsEnabled(std::uint32_t moduleCode) override;
    // The sync mode's hook: the clean-up, its text dropped.
    void SyncHook() override;
    // "CTI_<unit>_<register>" for an address inside a unit's 4 KB; "Unknown"
    // outside every unit.
    std::string GetRegisterName(std::uint32_t address) override;

    // Unlocks every unit and acknowledges its trigger outputs: "" on
    // success (also without a server or a first SMP partner, when nothing is
    // written), else the reason: "CTI module internal error" when a unit was
    // left out, "Modify memory failed" or "Memory write failed", logged.
    virtual std::string CleanUp();

    std::uint32_t UnitCount() const { return unitCount; }
    const std::vector<std::uint32_t>& UnitAddresses() const { return unitAddresses; }
    const std::vector<std::uint32_t>& UnitPages() const { return unitPages; }
    const std::vector<std::uint32_t>& UnitLocks() const { return unitLocks; }

protected:
    ~CrossTriggerFun() override = default;

private:
    // The routes of channel n into the gates; true when a route was taken.
    bool ProgramChannel(std::uint32_t channel);
    bool AddUnitRoutes(IProperty* channelProperty, std::uint32_t channel);
    bool AddCrossUnitRoutes(IProperty* channelProperty, std::uint32_t channel);
    bool AddGroupInputs(IProperty* channelProperty, std::uint32_t channel);
    bool AddGroupOutputs(IProperty* channelProperty, std::uint32_t channel);
    // The items below the property, at any depth, of that kind (0x88010000
    // inputs, 0x88020000 outputs) into those gates.
    bool AddTriggerItems(IProperty* property, std::uint32_t channel, std::uint32_t kind,
                         std::vector<std::uint32_t>& gates);
    bool AddTriggerInputs(IProperty* property, std::uint32_t channel);
    bool AddTriggerOutputs(IProperty* property, std::uint32_t channel);
    // The synchronisation items on channels base and base + 1.
    bool AddSyncRoutes(IProperty* property, std::uint32_t baseChannel);
    // The property's identifier word when it is a ticked boolean of the kit;
    // 0 otherwise.
    std::uint32_t GetSelectedState(IProperty* property);

    // One register write at the unit's page; false on failure.
    bool WriteUnit(std::uint32_t address, std::uint32_t page, std::uint32_t value, bool cached);
    // The programming of the gates and CNTLs (enable) or of the CNTLs alone;
    // the error as the first failed write leaves it.
    void WriteGates(std::string& error);
    void DisableUnits(std::string& error);
    // The gate index of a unit's trigger; false when either is out of range.
    bool GateIndex(std::uint32_t unit, std::uint32_t trigger, std::size_t& index) const;

    std::uint32_t unitCount = 0;
    std::vector<std::uint32_t> unitAddresses;
    std::vector<std::uint32_t> unitPages;
    // Each unit's lock word, written at kLock.
    std::vector<std::uint32_t> unitLocks;
    // The gates of one enabling, unitCount x 8 each, by unit x 8 + trigger.
    std::vector<std::uint32_t> inputGates;
    std::vector<std::uint32_t> outputGates;
};

}  // namespace TargetOperations
