/*
 * Serves Cortex-M data watchpoints with the DWT comparators and code breakpoints with the FPB
 * comparators. The two Create functions read how many comparators the core has and append one
 * resource for each. Allocate then matches an entity's condition and keeps what the registers will
 * need, ProgramLumenTools turns that into register words, and ReleaseLumenTool clears the
 * comparator's own control word. A condition on both an address and a data value takes two DWT
 * comparators, which find each other through the unit number that TakeCondition leaves in the
 * condition.
 */
#include "cortex_m_comparators.h"

#include <algorithm>
#include <optional>

#include "cortex_m_dwt.h"
#include "job_error.h"
#include "uLogManager.h"
#include "uLogger.h"

namespace LumenArm {

using Qx::Kel::Lumen::TargetAdapter;
using QX_KEL::uLogger;

namespace {

// The DWT's input kinds: write and read addresses and data values, and a
// data address of either access.
constexpr uint32_t kWriteAddress = 6;
constexpr uint32_t kWriteData = 7;
constexpr uint32_t kReadAddress = 8;
constexpr uint32_t kReadData = 9;
constexpr uint32_t kDataAddress = 10;

// "DWT_FUNCTION<n>": FUNCTION (bits 3..0) with EMITRANGE (bit 5),
// DATAVMATCH, DATAVSIZE (bits 11..10) and DATAVADDR0 (bits 15..12).
constexpr uint32_t kFunctionWatchWrite = 6;
constexpr uint32_t kFunctionWatchRead = 5;
constexpr uint32_t kFunctionWatchAccess = 7;
// FUNCTION 2 together with the EMITRANGE bit, 0x20.
constexpr uint32_t kFunctionDataTrace = 0x22;
constexpr uint32_t kFunctionEtmSignal = 8;
constexpr uint32_t kDataValueMatch = 1u << 8;
constexpr int kDataSizeShift = 10;
constexpr int kDataAddressShift = 12;

constexpr int kAddressMaskFieldShift = 20;  // bits 24..20 of inputCode

// "FP_COMP<n>": ENABLE, COMP (bits 28..2), REPLACE (bits 31..30); "FP_CTRL":
// ENABLE and KEY.
constexpr uint32_t kFpEnable = 1u << 0;
constexpr uint32_t kFpAddressMask = 0x1FFFFFFC;
constexpr uint32_t kReplaceBoth = 3u << 30;
constexpr uint32_t kReplaceUpper = 2u << 30;
constexpr uint32_t kReplaceLower = 1u << 30;
// The FPB ignores a write to its control register unless the KEY bit is 1, so both bits are
// written together.
constexpr uint32_t kFpControlEnable = 3;

bool IsAddressInput(uint32_t kind)
{
    return kind == kWriteAddress || kind == kReadAddress || kind == kDataAddress;
}

bool IsDwtAction(const CEntityAction& action)
{
    return action.kind == kActionKindHaltCPU || action.kind == kActionKindDwtDataTrace ||
           action.kind == kActionKindDwtEtmSignal;
}

void TakeCondition(CIfCondition& condition, CARMAnalysisResource* resource, int index)
{
    condition.resources.push_back(resource);
    // For a child of an AND, this number is how the comparator that completes the AND learns which
    // unit holds the address.
    condition.ownerUnit = index;
    condition.taken = true;
}

// Writes the word to the register when the adapter knows its name; false
// only when a known register's write fails.
bool WriteIfKnown(TargetAdapter& adapter, std::optional<uint32_t> id, uint32_t word)
{
    return !id || adapter.WriteRegister(*id, word) == 0;
}

// The value of the discovery's count register; none, with the error record,
// when it is not found or cannot be read.
std::optional<uint32_t> ReadCountRegister(TargetAdapter* adapter, const char* name, const char* readFailure)
{
    QX_KEL::uLogManager& log = QX_KEL::uLogManager::Instance();
    uint32_t id = kNoRegisterId;
    if (adapter == nullptr || adapter->GetRegisterId(name, &id) != 0) {
        LogRegisterLookupFailure(name);
        return std::nullopt;
    }
    uint32_t value = 0;
    if (adapter->ReadRegister(id, &value) != 0) {
        log.PrintLine(uLogger::kError, "%s", readFailure);
        return std::nullopt;
    }
    return value;
}

}  // namespace

M3DWT_DebugComparator::M3DWT_DebugComparator(TargetAdapter* targetAdapter, int n) : CDebugComparator(targetAdapter, n)
{
}

void M3DWT_DebugComparator::Reset()
{
    state = kStateFree;
    jobNumber = -1;
}

int M3DWT_DebugComparator::Allocate(CARMEntity& entity)
{
    if (!IsFree()) {
        return kResultFailed;
    }
    // Cleared so that an entity without actions does not inherit the kind of an earlier job; with
    // 0, FunctionWord keeps the plain watch function.
    actionKind = 0;
    if (entity.condition == nullptr) {
        return kResultFailed;
    }
    if (entity.condition->taken) {
        return kResultNotServed;
    }
    if (!entity.actions.empty()) {
        // The first action not yet taken that the DWT can carry out decides the function word; an
        // entity whose actions include none is refused before its condition is touched.
        const auto served = std::find_if(entity.actions.begin(), entity.actions.end(), [](const CEntityAction& action) {
            return !action.taken && IsDwtAction(action);
        });
        if (served == entity.actions.end()) {
            return kResultFailed;
        }
        actionKind = served->kind;
    }
    return MatchCondition(*entity.condition);
}

// Takes one equality, or completes an AND of two. For "address and written value", comparator 0
// takes the address child and, no longer Free, leaves the value child. Comparator 1 then takes the
// value child, finds both children taken, links itself to comparator 0 and takes the AND. The
// order of the two children does not matter, as comparator 0 refuses data values.
int M3DWT_DebugComparator::MatchCondition(CIfCondition& condition)
{
    const std::size_t children = condition.children.size();
    if (children == 1 || children > 2) {
        return kResultFailed;
    }
    if (condition.taken) {
        return kResultNotServed;
    }
    mask = 0;
    if (condition.op == kOperatorWordAnd) {
        for (const auto& child : condition.children) {
            // The results are ignored because a child may have been taken by an earlier
            // comparator; the taken flags checked next cover both cases.
            MatchCondition(*child);
        }
        const bool allTaken = std::all_of(condition.children.begin(), condition.children.end(),
                                          [](const auto& child) { return child->taken; });
        if (!allTaken) {
            return kResultNotServed;
        }
        const auto kind = static_cast<uint32_t>(inputKind);
        if (kind == kWriteData || kind == kReadData || kind == kDataAddress) {
            for (const auto& child : condition.children) {
                if (IsAddressInput(InputKindOf(child->inputCode))) {
                    link = child->ownerUnit;
                    linked = link >= 0;
                    // The branch that takes a data value sets no size, so the width of the value
                    // comparison comes from the address child.
                    size = static_cast<int>(child->dataSize);
                    break;
                }
            }
        }
        TakeCondition(condition, this, index);
        jobNumber = condition.jobNumber;
        state = kStateAllocated;
        // Whether the AND is served is told by its taken flag.
        return kResultNotServed;
    }
    if (condition.op != kOperatorWordEqual || !IsFree()) {
        return kResultNotServed;
    }
    // A link left from an earlier job would otherwise make FunctionWord build a data value match.
    link = -1;
    linked = false;
    const uint32_t code = InputKindOf(condition.inputCode);
    if (IsAddressInput(code)) {
        TakeCondition(condition, this, index);
        inputKind = static_cast<int>(code);
        value = static_cast<uint32_t>(condition.value);
        size = static_cast<int>(condition.dataSize);
        jobNumber = condition.jobNumber;
        state = kStateAllocated;
        // The field is the number of low address bits the DWT ignores: a field of 2 matches any
        // address within an aligned block of 4 bytes.
        addressMask = static_cast<int>((condition.inputCode >> kAddressMaskFieldShift) & 0x1F);
        return kResultDone;
    }
    // Data values are accepted by comparator 1 alone, so a core reporting a single comparator
    // cannot serve them.
    if ((code == kWriteData || code == kReadData) && index == 1) {
        TakeCondition(condition, this, index);
        inputKind = static_cast<int>(code);
        value = static_cast<uint32_t>(condition.value);
        jobNumber = condition.jobNumber;
        state = kStateAllocated;
        return kResultDone;
    }
    return kResultNotServed;
}

uint32_t M3DWT_DebugComparator::FunctionWord() const
{
    uint32_t function = 0;
    const auto kind = static_cast<uint32_t>(inputKind);
    if (kind == kWriteAddress || kind == kWriteData) {
        function = kFunctionWatchWrite;
    } else if (kind == kReadAddress || kind == kReadData) {
        function = kFunctionWatchRead;
    } else if (kind == kDataAddress) {
        function = kFunctionWatchAccess;
    }
    if (actionKind == kActionKindDwtEtmSignal) {
        // The low two bits keep the direction: read 5 becomes 9, write 6 becomes 10 and access 7
        // becomes 11.
        function = (function & 0x3) + kFunctionEtmSignal;
    } else if (actionKind == kActionKindDwtDataTrace) {
        // Data trace replaces the watch function altogether, so the direction of the access is not
        // kept.
        function = kFunctionDataTrace;
    }
    // A 16-bit written value linked to comparator 0 gives 6, plus 0x100 for the match and 0x400
    // for the size: 0x506.
    if (link >= 0) {
        function |= kDataValueMatch | (static_cast<uint32_t>(link) & 0xF) << kDataAddressShift;
    }
    const uint32_t dataSize = size == 32 ? 2 : size == 16 ? 1 : 0;
    return function | dataSize << kDataSizeShift;
}

int M3DWT_DebugComparator::ProgramLumenTools()
{
    if (state != kStateAllocated) {
        return kResultNotServed;
    }
    control = FunctionWord();
    uint32_t comparand = value;
    // For a value match narrower than a word, the DWT expects the value repeated across the whole
    // comparand: the byte 0xAB becomes 0xABABABAB and the halfword 0x1234 becomes 0x12341234.
    if (link >= 0 && size == 8) {
        const uint32_t halfword = (value & 0xFF) | (value & 0xFF) << 8;
        comparand = halfword | halfword << 16;
    } else if (link >= 0 && size == 16) {
        comparand = (value & 0xFFFF) | (value & 0xFFFF) << 16;
    }
    value = comparand;
    const auto kind = static_cast<uint32_t>(inputKind);
    mask = kind == kWriteAddress || kind == kReadAddress ? static_cast<uint32_t>(addressMask) : 0;

    const std::optional<uint32_t> vectorCatch = FindRegister("REG_VECTOR_CATCH");
    if (!vectorCatch) {
        LogRegisterLookupFailure("REG_VECTOR_CATCH");
        return kResultFailed;
    }
    // The DWT works only while the core's trace enable is on, so this precedes the comparator's
    // registers; if it fails, none of them is written and the comparator stays Allocated.
    if (!EnableDwtTrace(*targetAdapter, *vectorCatch,
                        "lumenarm_api: TARGET_ACCESS_ERR in M3DWT_Counter::ProgramLumenTools()")) {
        return kResultFailed;
    }
    // A register whose name the adapter does not know is passed over, whereas the first failed
    // write ends the sequence and leaves the comparator Allocated.
    if (!WriteIfKnown(*targetAdapter, FindRegister("DWT_COMP", index), value) ||
        !WriteIfKnown(*targetAdapter, FindRegister("DWT_FUNCTION", index), control) ||
        !WriteIfKnown(*targetAdapter, FindRegister("DWT_MASK", index), mask)) {
        return kResultFailed;
    }
    state = kStateProgrammed;
    return kResultDone;
}

bool M3DWT_DebugComparator::ReleaseLumenTool(int job)
{
    if (job != jobNumber) {
        return false;
    }
    Reset();
    // A function of 0 disables the comparator, so the comparand and mask may keep their old
    // values. The release answers true whether or not this write succeeds.
    WriteIfKnown(*targetAdapter, FindRegister("DWT_FUNCTION", index), 0);
    return true;
}

M3FP_DebugComparator::M3FP_DebugComparator(TargetAdapter* targetAdapter, int n, int codeComparators)
    : CDebugBreakPoint(targetAdapter, n, false), codeComparators(codeComparators)
{
}

void M3FP_DebugComparator::Reset()
{
    state = kStateFree;
    jobNumber = -1;
}

// Serves a single equality on the program address, under a halt action or no action at all.
// Conditions with children are refused outright, since a code breakpoint has nothing to combine.
int M3FP_DebugComparator::Allocate(CARMEntity& entity)
{
    CIfCondition* root = entity.condition.get();
    if (!IsFree() || root == nullptr) {
        return kResultFailed;
    }
    if (root->taken) {
        return kResultNotServed;
    }
    const bool halts = std::any_of(entity.actions.begin(), entity.actions.end(), [](const CEntityAction& action) {
        return !action.taken && action.kind == kActionKindHaltCPU;
    });
    if (!entity.actions.empty() && !halts) {
        return kResultFailed;
    }
    if (!root->children.empty()) {
        return kResultFailed;
    }
    if (root->op != kOperatorWordEqual || InputKindOf(root->inputCode) != eInputProgramAddressBus ||
        index >= codeComparators) {
        return kResultNotServed;
    }
    TakeCondition(*root, this, index);
    inputKind = static_cast<int>(eInputProgramAddressBus);
    value = static_cast<uint32_t>(root->value);
    // The condition's own value is tested, so that bits lost in the 32-bit copy still count. The
    // throw comes before the job and state are set, which leaves the comparator Free.
    if (root->value > kHighestFpbAddress) {
        throw JobError(kAddressOutOfRange);
    }
    size = ComparisonSize(*root);
    jobNumber = root->jobNumber;
    state = kStateAllocated;
    return kResultDone;
}

// The comparator matches whole words, so bit 1 of the address picks the halfword to break on. A
// 16-bit breakpoint at 0x08001236 gives 0x88001235, one at 0x08001234 gives 0x48001235, and a
// 32-bit one there covers both halves with 0xC8001235.
uint32_t M3FP_DebugComparator::ComparatorWord() const
{
    const uint32_t replace = size == 32 ? kReplaceBoth : (value & 0x2) != 0 ? kReplaceUpper : kReplaceLower;
    return replace | (value & kFpAddressMask) | kFpEnable;
}

int M3FP_DebugComparator::ProgramLumenTools()
{
    if (state != kStateAllocated) {
        return kResultNotServed;
    }
    if (!WriteIfKnown(*targetAdapter, FindRegister("FP_COMP", index), ComparatorWord()) ||
        !WriteIfKnown(*targetAdapter, FindRegister("FP_CTRL"), kFpControlEnable)) {
        return kResultFailed;
    }
    state = kStateProgrammed;
    return kResultDone;
}

bool M3FP_DebugComparator::ReleaseLumenTool(int job)
{
    if (job != jobNumber) {
        return false;
    }
    Reset();
    // Only this comparator is cleared; the unit's control stays enabled because other comparators
    // may still hold breakpoints.
    WriteIfKnown(*targetAdapter, FindRegister("FP_COMP", index), 0);
    return true;
}

int CreateFPComparators(TargetAdapter* targetAdapter, ResourceList& resources)
{
    const std::optional<uint32_t> control = ReadCountRegister(
        targetAdapter, "FP_CTRL", "lumenarm_api: TARGET_ACCESS_ERR in CreateFPComparators::ProgramLumenTools()");
    if (!control) {
        return -1;
    }
    // The count is split over bits 7..4 and 14..12: 0x260 gives 6, and 0x1020 gives 2 + 16 = 18.
    // Bits 11..8 count the literal comparators, which are not used here.
    const int count = static_cast<int>((*control >> 4 & 0xF) | (*control >> 12 & 0x7) << 4);
    for (int n = 0; n < count; ++n) {
        resources.push_back(std::make_unique<M3FP_DebugComparator>(targetAdapter, n, count));
    }
    return 0;
}

int CreateDWTComparators(TargetAdapter* targetAdapter, ResourceList& resources)
{
    const std::optional<uint32_t> control = ReadCountRegister(
        targetAdapter, "DWT_CTRL", "lumenarm_api: TARGET_ACCESS_ERR in CreateDWTComparators::ProgramLumenTools()");
    if (!control) {
        return -1;
    }
    // The top four bits hold the count, so 0x40000000 gives comparators 0 to 3. They are appended
    // in ascending order, which lets comparator 0 take an address before comparator 1 is offered
    // the data value.
    for (int n = 0; n < static_cast<int>(*control >> 28); ++n) {
        resources.push_back(std::make_unique<M3DWT_DebugComparator>(targetAdapter, n));
    }
    return 0;
}

}  // namespace LumenArm
