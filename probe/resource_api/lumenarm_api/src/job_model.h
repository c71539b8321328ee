// The job model a job tree is converted into (job_tree_conversion.cpp) for
// the length of one programming call: entities, each bound to one state,
// with the actions to fire and the condition tree that fires them. The
// resources read and mark it while they allocate (taken, resource, unit
// numbers, blocking jobs).
//
// Kinds and operator words: an action's kind is 0x10000 + the host's action
// code (kActionKind...); a condition's operator word is a bit set of equal
// (0x10000), greater (0x20000) and less (0x40000), AND (0x80000) or OR
// (0x100000), bit 31 negating it (kOperatorWord...); 0 is no condition.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "JobTreeNode.h"

namespace LumenArm {

class CARMAnalysisResource;

constexpr uint32_t kActionKindBase = 0x10000;
constexpr uint32_t kActionKindGoToState = kActionKindBase + eActionGoToState;
constexpr uint32_t kActionKindIncrementCounter = kActionKindBase + eActionIncrementCounter;
constexpr uint32_t kActionKindInitializeCounter = kActionKindBase + eActionInitializeCounter;
constexpr uint32_t kActionKindInitializeTimer = kActionKindBase + eActionInitializeTimer;
constexpr uint32_t kActionKindHaltCPU = kActionKindBase + eActionHaltCPU;
constexpr uint32_t kActionKindEnableGlobalBreakpoints = kActionKindBase + eActionEnableGlobalBreakpoints;
constexpr uint32_t kActionKindStartCounter = kActionKindBase + eActionStartCounter;
constexpr uint32_t kActionKindStopCounter = kActionKindBase + eActionStopCounter;
constexpr uint32_t kActionKindDrivePin0 = kActionKindBase + eActionDrivePin0;
constexpr uint32_t kActionKindRTOSInterrupt = kActionKindBase + eActionRTOSInterrupt;
constexpr uint32_t kActionKindStartTrace = kActionKindBase + eActionStartTrace;
// An InitializeCounter of a 64-bit counter.
constexpr uint32_t kActionKindInitializeCounter64 = 0x10035;
// A GoToState to state 1, the first.
constexpr uint32_t kActionKindGoToFirstState = 0x10038;

constexpr uint32_t kOperatorWordNone = 0;
constexpr uint32_t kOperatorWordEqual = 0x10000;
constexpr uint32_t kOperatorWordGreater = 0x20000;
constexpr uint32_t kOperatorWordLess = 0x40000;
constexpr uint32_t kOperatorWordLessOrEqual = kOperatorWordLess | kOperatorWordEqual;
constexpr uint32_t kOperatorWordGreaterOrEqual = kOperatorWordGreater | kOperatorWordEqual;
constexpr uint32_t kOperatorWordRange = kOperatorWordGreaterOrEqual | kOperatorWordLess;
constexpr uint32_t kOperatorWordAnd = 0x80000;
constexpr uint32_t kOperatorWordOr = 0x100000;
constexpr uint32_t kOperatorWordNot = 0x80000000;
// The operator word of no operator known.
constexpr uint32_t kOperatorWordUnknown = 0xFFFFFFFF;

// The operator word of the host's operator (JobTreeOperator);
// kOperatorWordUnknown for any other value.
uint32_t OperatorWord(uint32_t op);
// The name of an operator word ("==", "!<=", "AND", ...); null for a word
// that is none of the host's operators, negated or not.
const char* OperatorWordName(uint32_t word);

// A comparison's inputCode holds the input kind in bits 15..0 (the host's
// JobTreeInput, or one of the Arm cores' own kinds) and, above them, fields
// that the resource serving the kind reads.
constexpr uint32_t InputKindOf(uint32_t inputCode)
{
    return inputCode & 0xFFFF;
}
// The Arm cores' input kind of a comparison with the context id.
constexpr uint32_t kInputContextId = 114;

// rangePair bit of the AND node a RANGE was split into.
constexpr uint32_t kRangePairBit = 1;

// One action for one resource code.
struct CEntityAction {
    uint32_t targetCode = 0;
    uint32_t eventCode = 0;
    uint32_t pinIndex = 0;
    uint32_t value32 = 0;
    uint8_t option = 0;
    // kActionKindBase + the host's action code, or one of the special kinds.
    uint32_t kind = 0;
    uint64_t reloadValue = 0;
    uint64_t initialValue = 0;
    int32_t targetId = -1;
    // A GoToState to another state than the first: the state after the
    // entity's, and the state it goes to.
    int32_t nextState = -1;
    int32_t targetState = -1;
    // Set by the resource that serves the action, which is not owned.
    bool taken = false;
    CARMAnalysisResource* resource = nullptr;
    // The resource's unit number or event select.
    int32_t resourceValue = 0;
    uint32_t param = 0;
    int32_t jobNumber = -1;
    // The analysis system's test mode when the action was made.
    bool testMode = false;
    uint32_t counterWidth = 0;
};

// Whether every action of the list is taken (true for none).
bool AllActionsTaken(const std::list<CEntityAction>& actions);

// One node of a condition tree: a comparison, an operator over its children
// or, with operator word 0, no condition.
class CIfCondition {
public:
    CIfCondition() = default;
    // A copy of every field, its children copied in turn (each child's
    // parent the copy).
    CIfCondition(const CIfCondition& other);
    CIfCondition& operator=(const CIfCondition&) = delete;
    ~CIfCondition() = default;

    // A new node with the scalar fields, hasMask set with the source's mask,
    // the resources listed and a clone of each child (their parent the new
    // node); no parent, no blocking jobs.
    std::unique_ptr<CIfCondition> Clone() const;
    // Appends a copy of each child of from, its parent this node; the
    // number appended.
    int MergeChildren(const CIfCondition& from);
    // Makes the child this node's last one.
    CIfCondition& AddChild(std::unique_ptr<CIfCondition> child);
    // taken false and ownerUnit -1, for the node and all below it.
    void ClearAllocation();

    // Not owned.
    CIfCondition* parent = nullptr;
    // The operands of AND and OR, and of a split RANGE.
    std::vector<std::unique_ptr<CIfCondition>> children;
    // The input the dump names; set only on a counting entity's condition.
    int32_t input = -1;
    uint32_t op = kOperatorWordUnknown;
    // The comparand, or the lower bound.
    uint64_t value = UINT64_MAX;
    // The upper bound of a RANGE that is not split.
    uint64_t upperValue = 0;
    // The unit of the resource that took the node.
    int32_t ownerUnit = -1;
    bool inputSet = false;
    int32_t jobNumber = -1;
    // The counter or timer a counter or timer value is compared with.
    int32_t counterRef = -1;
    // kRangePairBit on the AND node made of a RANGE.
    uint32_t rangePair = 0;
    // The low byte of the data value an address comparison is paired with.
    uint8_t dataByte = 0;
    uint64_t mask = 0;
    bool hasMask = false;
    // Access size in bits.
    uint32_t dataSize = 0;
    bool taken = false;
    // The resources serving the node, not owned.
    std::vector<CARMAnalysisResource*> resources;
    // The jobs holding resources this node could use.
    std::vector<int> blockingJobs;
    // The condition of a counting entity, made by the conversion.
    bool synthesised = false;
    uint32_t qualifier = 0;
    uint32_t inputCode = 0;
    uint32_t inputParam = 0;
    uint32_t counterWidth = 0;
    uint32_t counterTarget = 0;

private:
    // The fields that are neither links nor lists.
    void CopyScalars(const CIfCondition& other);
};

// One IF of a job, or one action chain, bound to one state.
class CARMEntity {
public:
    CARMEntity(int jobNumber, int stateNumber) : stateNumber(stateNumber), jobNumber(jobNumber) {}
    CARMEntity(const CARMEntity&) = delete;
    CARMEntity& operator=(const CARMEntity&) = delete;

    // The condition is taken or absent, and every action is taken.
    bool IsFullyAllocated() const;
    // The condition's allocation cleared; each action: not taken, no
    // resource, resourceValue 0.
    void ResetAllocation();
    // Writes the entity, the index-th of its list, to the module's trace-side
    // log while the log level is above 0 (entity_dump.cpp).
    void DumpEntity(int index) const;

    // A list keeps the actions where they were made: resources point at
    // them.
    std::list<CEntityAction> actions;
    // Counted from 0; -1 for none.
    int stateNumber;
    // The host's job number; -1 for a state's placeholder.
    int jobNumber;
    // May be null.
    std::unique_ptr<CIfCondition> condition;
};

// The entities of one conversion, in the order they were made.
using EntityList = std::vector<std::unique_ptr<CARMEntity>>;

}  // namespace LumenArm
