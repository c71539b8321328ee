// An event resource of the CPU's trace macrocell: one event register (the
// trigger, trace-enable or view-data event, a counter's enable or reload
// event, a sequencer transition) serving one job entity.
//
// Allocating it translates the entity's condition into the macrocell's
// resources (single address comparators, address range comparator pairs,
// counters at zero, sequencer states, always), combines at most two of them
// with the event function, and collects every register value to write in a
// list of register entries; programming writes the list through the
// register file, releasing clears and frees it. The event encoding is the
// ETM architecture's: resource A in bits 6..0, B in 13..7, the function in
// 16..14.
//
// The kinds of event (etm_event_kinds.h) give the event register, the
// action kind they serve and their matching rule.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis_resource.h"
#include "etm_register_file.h"

namespace LumenArm {

class CETMCounter;

// The analysis system's ETM counters, which the events refer to.
using EtmCounterList = std::vector<CETMCounter*>;

// Resources of the event encoding.
constexpr uint32_t EtmSingleComparator(int n)
{
    return static_cast<uint32_t>(n - 1);
}
constexpr uint32_t EtmRangeComparatorPair(int p)
{
    return 0x10 + static_cast<uint32_t>(p - 1);
}
constexpr uint32_t EtmCounterAtZero(int n)
{
    return 0x40 + static_cast<uint32_t>(n - 1);
}
constexpr uint32_t EtmSequencerState(int s)
{
    return 0x50 + static_cast<uint32_t>(s);
}

// Functions of the event encoding, in place.
constexpr uint32_t kEtmFunctionA = 0x0000;
constexpr uint32_t kEtmFunctionNotA = 0x4000;
constexpr uint32_t kEtmFunctionAAndB = 0x8000;
constexpr uint32_t kEtmFunctionNotAAndB = 0xC000;
constexpr uint32_t kEtmFunctionNotAAndNotB = 0x10000;
constexpr uint32_t kEtmFunctionAOrB = 0x14000;
constexpr uint32_t kEtmFunctionNotAOrB = 0x18000;
constexpr uint32_t kEtmFunctionNotAOrNotB = 0x1C000;

// The action kinds the events serve.
constexpr uint32_t kActionKindEndTrace = kActionKindBase + eActionEndTrace;
constexpr uint32_t kActionKindStoreSample = kActionKindBase + eActionStoreSample;
constexpr uint32_t kActionKindDontStore = kActionKindBase + eActionDontStore;
constexpr uint32_t kActionKindTriggerTransmitter = kActionKindBase + eActionTriggerTransmitter;

// The host's target codes of the store-PC and store-data events.
constexpr uint32_t kStorePcTargetCode = 60;
constexpr uint32_t kStoreDataTargetCode = 69;

// One register value to write when the event is programmed (pending), and
// to clear, as a mask, and release when it is freed.
struct RegisterEntry {
    // The name as the register file knows it, at most 255 characters.
    std::string name;
    uint32_t value = 0;
    bool pending = false;
};

class CETMEvent : public CARMAnalysisResource {
public:
    // What a kind of event fixes.
    struct Kind {
        // The event register.
        std::string registerName;
        uint32_t actionKind;
        // Compared with an action's targetCode (0: none).
        uint32_t targetCode;
        // ORed into the event register's value.
        uint32_t extraBits;
    };

    // The register file is the analysis system's and outlives the event, as
    // the counters' list does.
    CETMEvent(CETMRegFile* registerFile, Qx::Kel::Lumen::TargetAdapter* target, const EtmCounterList* etmCounters,
              Kind kind);

    // For the event's job: freed, its registers cleared and released, the
    // register file's trace counts taken back. True always.
    bool ReleaseLumenTool(int jobNumber) override;
    // Reserved: free again. Allocated or programmed: the pending entries
    // written (a failed write releases every entry: kResultFailed).
    // Otherwise every entry cleared and released. kResultDone.
    int ProgramLumenTools() override;
    // kResultDone when the entity is served (or there is nothing to do),
    // else kResultFailed with nothing claimed.
    int Allocate(CARMEntity& entity) override;
    // Free, no job, no entries, the trace counts taken back.
    void Reset() override;

    // Whether the event can serve the action: of its action kind.
    virtual bool MatchesAction(const CEntityAction& action, const CIfCondition& condition);

    // Every entry's register released, the list emptied.
    void ReleaseEntries();

    const std::vector<std::unique_ptr<RegisterEntry>>& Entries() const { return entries; }
    const std::string& GetRegisterName() const { return registerName; }
    uint32_t GetTargetCode() const { return targetCode; }
    int GetDataTraceCount() const { return dataTraceCount; }
    int GetInstructionTraceCount() const { return instructionTraceCount; }

protected:
    CETMRegFile* const registerFile;

private:
    struct Attempt;
    enum class NodeOutcome { kServed, kOpen, kWalkEnds };

    RegisterEntry* AddEntry(const std::string& name, uint32_t value, bool pending);
    void AddFixedEntries();
    // The entries of comparator pair p: its two comparators' values and the
    // access of both.
    void AddPairEntries(int pair, uint64_t lower, uint64_t upper, uint32_t access);
    CEntityAction* FindAction(CARMEntity& entity);
    bool ServeCondition(CARMEntity& entity, const CEntityAction& action);
    NodeOutcome ServeNode(const CIfCondition& node, Attempt& attempt);
    bool ServeCounterValue(const CIfCondition& node, Attempt& attempt);
    bool ServeRange(const CIfCondition& node, Attempt& attempt);
    bool ServeSingleProgramAddress(const CIfCondition& node, Attempt& attempt);
    bool ServeDataAddressPair(const CIfCondition& node, Attempt& attempt);
    void ServeAlways(Attempt& attempt);
    bool ServeSingleDataAddress(const CIfCondition& node, Attempt& attempt);
    void CountNode(const CIfCondition& node, const Attempt& attempt);
    // The first single comparator n whose value and access registers both
    // were free, claimed; 0 for none.
    int ClaimSingleComparator();
    // The same for a comparator pair p, its four registers claimed.
    int ClaimComparatorPair();
    void ForgetTraceCounts();
    bool IsStorePcEvent() const { return targetCode == kStorePcTargetCode; }
    bool IsStoreDataEvent() const { return targetCode == kStoreDataTargetCode; }

    RegisterEntry* eventEntry = nullptr;
    RegisterEntry* controlEntry = nullptr;
    RegisterEntry* enableRegionEntry = nullptr;
    // ETM only, as the view-data entries.
    RegisterEntry* enableControl2Entry = nullptr;
    RegisterEntry* startStopEntry = nullptr;
    RegisterEntry* viewDataEntry1 = nullptr;
    RegisterEntry* viewDataEntry2 = nullptr;
    RegisterEntry* viewDataEntry3 = nullptr;
    std::vector<std::unique_ptr<RegisterEntry>> entries;
    const uint32_t actionKind;
    const std::string registerName;
    const EtmCounterList* const etmCounters;
    const uint32_t extraBits;
    const uint32_t targetCode;
    int dataTraceCount = 0;
    int instructionTraceCount = 0;
};

}  // namespace LumenArm
