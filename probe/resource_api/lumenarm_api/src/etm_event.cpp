/*
 * Turns the condition of a job's entity into values for the trace macrocell's event, comparator
 * and filter registers. Allocate claims the event register, lists the registers the event may
 * touch as entries, and walks the condition tree to fill them in; ProgramLumenTools later writes
 * the entries marked pending. That list is the state the methods share, and ReleaseEntries uses it
 * to give the claims back. Each served part of a condition yields a resource number, and
 * ServeCondition packs up to two of them into one event value.
 */
#include "etm_event.h"

#include <array>
#include <optional>
#include <utility>

#include "etm_counter.h"
#include "uLogManager.h"
#include "uLogger.h"

namespace LumenArm {

using QX_KEL::uLogger;

namespace {

constexpr std::size_t kEntryNameCharacters = 255;

// Address access types of the comparators' access registers, bits 2..0,
// and the sizes, bits 4..3.
constexpr uint32_t kAccessInstruction = 1;
constexpr uint32_t kAccessLoad = 5;
constexpr uint32_t kAccessStore = 6;
constexpr uint32_t kSizeWord = 0x18;
constexpr uint32_t kSizeHalfword = 0x08;
constexpr uint32_t kSizeByte = 0;

// ETMTECR1: exclude (bit 24) and the start/stop block's enable (bit 25).
constexpr uint32_t kEnableRegionExclude = 1u << 24;
constexpr uint32_t kEnableRegionStartStop = 1u << 25;
// ETMVDCR3: exclude only.
constexpr uint32_t kViewDataExcludeOnly = 0x10000;
// Bits 7..0 of the enable region and of ETMVDCR3 name comparator pairs.
constexpr int kPairBits = 8;
constexpr int kStopAddressShift = 15;

constexpr const char* kNotSupportedDataValue =
    "In ARM ETM Event Query. Data comparison with value. This is not Corrently supported";

uint32_t BaseOperator(uint32_t op)
{
    return op & ~kOperatorWordNot;
}

bool IsNegated(const CIfCondition& node)
{
    return (node.op & kOperatorWordNot) != 0;
}

bool IsComparison(uint32_t op)
{
    const uint32_t base = BaseOperator(op);
    return base == kOperatorWordEqual || base == kOperatorWordGreaterOrEqual || base == kOperatorWordLess ||
           base == kOperatorWordLessOrEqual;
}

// The size of an instruction address comparison: word (ARM code) unless
// the qualifier says 16 bits (Thumb code).
uint32_t InstructionSize(const CIfCondition& node)
{
    // With the instruction access type this makes 0x19 for word and 0x09 for halfword; a qualifier
    // of 0 counts as 32 bits.
    return node.qualifier == 32 || node.qualifier == 0 ? kSizeWord : kSizeHalfword;
}

// The size of a data access; none for a size the comparators do not have.
std::optional<uint32_t> DataSize(uint32_t bits)
{
    switch (bits) {
    case 0:
    case 32:
        return kSizeWord;
    case 16:
        return kSizeHalfword;
    case 8:
        return kSizeByte;
    default:
        return std::nullopt;
    }
}

// The access type of a data address input: a store for the write address
// bus, a load for the read address bus.
std::optional<uint32_t> DataAccess(uint32_t inputKind)
{
    if (inputKind == eInputWriteAddressBus) {
        return kAccessStore;
    }
    if (inputKind == eInputReadAddressBus) {
        return kAccessLoad;
    }
    return std::nullopt;
}

uint32_t PairBit(int pair)
{
    // Pair 1 is bit 0 and pair 8 is bit 7 (0x80). A higher pair gives 0, which sets nothing when
    // combined into a register value.
    return pair <= kPairBits ? 1u << (pair - 1) : 0;
}

// The event function of a condition, and whether its two children change
// places so that the one negated becomes resource A. A negated root over
// two children is the other operator over the children negated in turn.
struct Function {
    uint32_t bits;
    bool swap;
};

// For A AND NOT B this returns kEtmFunctionNotAAndB with swap set, so B is served first and
// becomes resource A. For NOT (A AND B) the operator turns into OR and both children count as
// negated, giving kEtmFunctionNotAOrNotB with no swap.
Function ChooseFunction(const CIfCondition& root)
{
    const bool rootNegated = IsNegated(root);
    if (root.children.empty()) {
        return {rootNegated ? kEtmFunctionNotA : kEtmFunctionA, false};
    }
    if (root.children.size() == 1) {
        // Two negations cancel, hence the inequality. The function still combines two resources:
        // for an entity with a state, ServeCondition supplies the sequencer state as resource B.
        const bool negated = rootNegated != IsNegated(*root.children[0]);
        return {negated ? kEtmFunctionNotAAndB : kEtmFunctionAAndB, false};
    }
    uint32_t op = BaseOperator(root.op);
    bool first = IsNegated(*root.children[0]);
    bool second = IsNegated(*root.children[1]);
    if (rootNegated) {
        op = op == kOperatorWordAnd ? kOperatorWordOr : op == kOperatorWordOr ? kOperatorWordAnd : op;
        first = !first;
        second = !second;
    }
    if (op != kOperatorWordAnd && op != kOperatorWordOr) {
        return {kEtmFunctionA, false};
    }
    const bool conjunction = op == kOperatorWordAnd;
    if (first && second) {
        return {conjunction ? kEtmFunctionNotAAndNotB : kEtmFunctionNotAOrNotB, false};
    }
    if (first || second) {
        return {conjunction ? kEtmFunctionNotAAndB : kEtmFunctionNotAOrB, second};
    }
    return {conjunction ? kEtmFunctionAAndB : kEtmFunctionAOrB, false};
}

bool IsCounterValue(const CIfCondition& node)
{
    // The whole operator word is compared, so a negated equality does not count as a counter
    // comparison.
    return node.inputParam == eInputParamCounterValue && node.op == kOperatorWordEqual;
}

bool IsRange(const CIfCondition& node)
{
    return BaseOperator(node.op) == kOperatorWordRange;
}

bool IsSingleProgramAddress(const CIfCondition& node)
{
    // Only the equality bits are tested, so unlike in IsCounterValue a negated equality passes
    // too.
    return node.inputParam == eInputParamAddress && InputKindOf(node.inputCode) == eInputProgramAddressBus &&
           (node.op & kOperatorWordEqual) != 0;
}

bool IsDataAddressPair(const CIfCondition& node, const CIfCondition& root)
{
    if (BaseOperator(node.op) != kOperatorWordAnd || root.children.size() != 2 || node.children.size() != 2) {
        return false;
    }
    for (const auto& child : node.children) {
        if (!IsComparison(child->op) || child->inputParam != eInputParamData) {
            return false;
        }
    }
    return true;
}

bool IsSingleDataAddress(const CIfCondition& node)
{
    return node.inputParam == eInputParamData && DataAccess(InputKindOf(node.inputCode)) && !IsRange(node);
}

}  // namespace

// One allocation: the entity, the action it serves, and the resources of
// the parts served so far.
struct CETMEvent::Attempt {
    const CARMEntity& entity;
    const CEntityAction& action;
    const CIfCondition& root;
    int parts = 1;
    int served = 0;
    std::array<uint32_t, 2> resources{};

    // At most two calls fit the array. ServeCondition keeps to this by ending the walk once served
    // reaches parts, which is 1 or 2.
    void Serve(uint32_t resource) { resources[static_cast<std::size_t>(served++)] = resource; }
};

CETMEvent::CETMEvent(CETMRegFile* registerFile, Qx::Kel::Lumen::TargetAdapter* target,
                     const EtmCounterList* etmCounters, Kind kind)
    : CARMAnalysisResource(target),
      registerFile(registerFile),
      actionKind(kind.actionKind),
      registerName(std::move(kind.registerName)),
      etmCounters(etmCounters),
      extraBits(kind.extraBits),
      targetCode(kind.targetCode)
{
}

bool CETMEvent::ReleaseLumenTool(int job)
{
    if (job != jobNumber) {
        return true;
    }
    // Freed first so that ProgramLumenTools takes its clearing branch instead of writing the
    // entries again.
    state = kStateFree;
    ProgramLumenTools();
    ForgetTraceCounts();
    jobNumber = -1;
    return true;
}

int CETMEvent::ProgramLumenTools()
{
    // A reservation comes from an entity without actions and holds no registers, so dropping it
    // touches none.
    if (state == kStateReserved) {
        state = kStateFree;
        jobNumber = -1;
        return kResultDone;
    }
    if (state == kStateProgrammed || state == kStateAllocated) {
        for (const auto& entry : entries) {
            if (entry->pending && !registerFile->WriteNamed(entry->name.c_str(), entry->value, this)) {
                ReleaseEntries();
                return kResultFailed;
            }
        }
        state = kStateProgrammed;
        return kResultDone;
    }
    // Only what the event wrote is cleared: the shared registers it never
    // wrote hold what other events programmed.
    for (const auto& entry : entries) {
        if (entry->pending) {
            registerFile->ClearNamed(entry->name.c_str(), this, entry->value);
        }
    }
    ReleaseEntries();
    state = kStateFree;
    return kResultDone;
}

int CETMEvent::Allocate(CARMEntity& entity)
{
    if (state != kStateFree || entity.condition == nullptr) {
        return kResultFailed;
    }
    CIfCondition& condition = *entity.condition;
    // A condition already taken is reported as success, but this event stays free and claims
    // nothing.
    if (condition.taken) {
        return kResultDone;
    }
    if (entity.actions.empty()) {
        condition.taken = true;
        jobNumber = condition.jobNumber;
        state = kStateReserved;
        return kResultDone;
    }
    CEntityAction* action = FindAction(entity);
    // The action is looked up first, so the event register is claimed only when there is work for
    // it. The claim has to precede AddFixedEntries, which lists that register for writing and
    // release.
    if (action == nullptr || !registerFile->ClaimNamed(registerName.c_str(), this)) {
        ReleaseEntries();
        return kResultFailed;
    }
    AddFixedEntries();
    // One part may have been served, claimed and counted before a later one fails, so the
    // comparators and the trace counts are both handed back.
    if (!ServeCondition(entity, *action)) {
        ReleaseEntries();
        ForgetTraceCounts();
        return kResultFailed;
    }
    Bind(condition, entity.actions, *action);
    return kResultDone;
}

void CETMEvent::Reset()
{
    state = kStateFree;
    jobNumber = -1;
    ReleaseEntries();
    ForgetTraceCounts();
}

bool CETMEvent::MatchesAction(const CEntityAction& action, const CIfCondition&)
{
    return action.kind == actionKind;
}

void CETMEvent::ReleaseEntries()
{
    for (const auto& entry : entries) {
        registerFile->ReleaseNamed(entry->name.c_str(), this);
    }
    // The pointers below aim into these entries, so they must be dropped together with the list.
    entries.clear();
    eventEntry = nullptr;
    controlEntry = nullptr;
    enableRegionEntry = nullptr;
    enableControl2Entry = nullptr;
    startStopEntry = nullptr;
    viewDataEntry1 = nullptr;
    viewDataEntry2 = nullptr;
    viewDataEntry3 = nullptr;
}

RegisterEntry* CETMEvent::AddEntry(const std::string& name, uint32_t value, bool pending)
{
    // Each entry is a heap object of its own, so the returned pointer stays valid while the list
    // grows; the named entry pointers rely on this. The pending flag decides whether
    // ProgramLumenTools writes the entry.
    auto entry = std::make_unique<RegisterEntry>();
    entry->name = name.substr(0, kEntryNameCharacters);
    entry->value = value;
    entry->pending = pending;
    entries.push_back(std::move(entry));
    return entries.back().get();
}

// A pair is two neighbouring comparators: pair 3 uses comparator 5 for the lower address and 6 for
// the upper. Both get the same access type, and each address keeps its low 32 bits.
void CETMEvent::AddPairEntries(int pair, uint64_t lower, uint64_t upper, uint32_t access)
{
    AddEntry(registerFile->ComparatorValueName(2 * pair - 1), static_cast<uint32_t>(lower), true);
    AddEntry(registerFile->ComparatorAccessName(2 * pair - 1), access, true);
    AddEntry(registerFile->ComparatorValueName(2 * pair), static_cast<uint32_t>(upper), true);
    AddEntry(registerFile->ComparatorAccessName(2 * pair), access, true);
}

// Only the event register starts as pending. The others are listed without a claim and get written
// once a Serve method or CountNode marks them. On a PTM the second enable control and the
// view-data pointers stay null, which is why ServeAlways tests for one.
void CETMEvent::AddFixedEntries()
{
    eventEntry = AddEntry(registerName, 0, true);
    controlEntry = AddEntry(registerFile->ControlName(), 0, false);
    QX_KEL::uLogManager& log = QX_KEL::uLogManager::Instance();
    if (registerFile->IsPtm()) {
        enableRegionEntry = AddEntry("REG_PTM_TRACE_CNTRL", 0, false);
        startStopEntry = AddEntry("REG_PTM_TRACE_SS_CNTRL", 0, false);
        log.PrintLine(uLogger::kMessage, "%s", "Done with configuring data view control registers for PTM");
        return;
    }
    enableRegionEntry = AddEntry("ETM_TRACE_ENBL_RGN", 0, false);
    enableControl2Entry = AddEntry("ETM_TRACE_ENABLE_CTL2", 0, false);
    startStopEntry = AddEntry("ETM_START_STOP", 0, false);
    viewDataEntry1 = AddEntry("ETM_VIEW_DATA_CTL1", 0, false);
    viewDataEntry2 = AddEntry("ETM_VIEW_DATA_CTL2", 0, false);
    viewDataEntry3 = AddEntry("ETM_VIEW_DATA_CTL3", 0, false);
    log.PrintLine(uLogger::kMessage, "%s", "Done with configuring data view control registers ETM");
}

CEntityAction* CETMEvent::FindAction(CARMEntity& entity)
{
    for (CEntityAction& action : entity.actions) {
        if (!action.taken && MatchesAction(action, *entity.condition)) {
            return &action;
        }
    }
    return nullptr;
}

bool CETMEvent::ServeCondition(CARMEntity& entity, const CEntityAction& action)
{
    const CIfCondition& root = *entity.condition;
    // An event value has room for two resources, so a third child cannot be expressed.
    if (root.children.size() > 2) {
        return false;
    }
    Attempt attempt{entity, action, root};
    std::optional<uint32_t> resourceB;
    // An entity tied to a state needs the second resource for the sequencer state, so it must have
    // exactly one child condition.
    if (entity.stateNumber >= 0) {
        if (root.children.size() != 1) {
            return false;
        }
        resourceB = EtmSequencerState(entity.stateNumber);
    }
    const Function function = ChooseFunction(root);
    attempt.parts = root.children.size() == 2 ? 2 : 1;
    eventEntry->value |= function.bits;

    std::vector<const CIfCondition*> nodes{&root};
    for (const auto& child : root.children) {
        nodes.push_back(child.get());
    }
    if (function.swap) {
        std::swap(nodes[1], nodes[2]);
    }
    for (const CIfCondition* node : nodes) {
        if (attempt.served == attempt.parts) {
            break;
        }
        // A counter comparison ends the walk whether or not a counter is found, and adds nothing
        // to the trace counts. The check after the loop decides the outcome.
        if (IsCounterValue(*node)) {
            ServeCounterValue(*node, attempt);
            break;
        }
        if (ServeNode(*node, attempt) == NodeOutcome::kWalkEnds) {
            break;
        }
        // Nodes left open come here as well as served ones.
        CountNode(*node, attempt);
    }
    if (attempt.served != attempt.parts) {
        return false;
    }
    // Resource A starts at bit 0 and resource B at bit 7: A = 1 and B = 2 give 0x101, to which the
    // function and the kind's own bits are added. A sequencer state takes the place of the second
    // served resource.
    eventEntry->value |= attempt.resources[0] | resourceB.value_or(attempt.resources[1]) << 7 | extraBits;
    return true;
}

// kWalkEnds stops the walk, while kOpen lets it go on to the next node, as from an AND to its
// children. A data address pair that cannot be served is left open; a failed range or single
// address ends the walk.
CETMEvent::NodeOutcome CETMEvent::ServeNode(const CIfCondition& node, Attempt& attempt)
{
    if (IsRange(node)) {
        return ServeRange(node, attempt) ? NodeOutcome::kServed : NodeOutcome::kWalkEnds;
    }
    if (IsSingleProgramAddress(node)) {
        return ServeSingleProgramAddress(node, attempt) ? NodeOutcome::kServed : NodeOutcome::kWalkEnds;
    }
    if (IsDataAddressPair(node, attempt.root)) {
        return ServeDataAddressPair(node, attempt) ? NodeOutcome::kServed : NodeOutcome::kOpen;
    }
    // Tested before the single data address, whose check lets kOperatorWordNone through and would
    // claim a comparator for a condition that compares nothing.
    if (attempt.parts == 1 && node.op == kOperatorWordNone) {
        ServeAlways(attempt);
        return NodeOutcome::kServed;
    }
    if (IsSingleDataAddress(node)) {
        return ServeSingleDataAddress(node, attempt) ? NodeOutcome::kServed : NodeOutcome::kWalkEnds;
    }
    return NodeOutcome::kOpen;
}

// The comparison is turned round: a test for 500 gives the counter a reload value of 500 and makes
// the event watch for the counter at zero. The counter must have taken its id in its own Allocate
// before this runs, and must be programmed afterwards for the new value to reach its register.
bool CETMEvent::ServeCounterValue(const CIfCondition& node, Attempt& attempt)
{
    if (etmCounters == nullptr) {
        return false;
    }
    for (CETMCounter* counter : *etmCounters) {
        if (counter->GetCounterId() == node.counterRef) {
            counter->SetReloadValue(static_cast<uint16_t>(node.value));
            attempt.Serve(EtmCounterAtZero(counter->GetUnitNumber()));
            return true;
        }
    }
    return false;
}

bool CETMEvent::ServeRange(const CIfCondition& node, Attempt& attempt)
{
    const bool data = node.inputParam == eInputParamData;
    // A data range is kept in the view-data entries, which AddFixedEntries does not create for a
    // PTM.
    if (data && registerFile->IsPtm()) {
        return false;
    }
    const uint32_t inputKind = InputKindOf(node.inputCode);
    // A program range under a store-data event takes no comparator: view data is set to exclude
    // with no pair named, and the part is served as always.
    if (inputKind == eInputProgramAddressBus && IsStoreDataEvent()) {
        controlEntry->pending = true;
        viewDataEntry3->value = kViewDataExcludeOnly;
        viewDataEntry3->pending = true;
        attempt.Serve(kEtmEventAlways);
        return true;
    }
    uint32_t access = 0;
    const bool program = node.inputParam == eInputParamAddress && inputKind == eInputProgramAddressBus;
    if (program) {
        access = kAccessInstruction | InstructionSize(node);
    } else if (data && DataAccess(inputKind) && DataSize(node.dataSize)) {
        // A 32-bit load gives 5 | 0x18 = 0x1D, an 8-bit store 6 | 0 = 0x06.
        access = *DataAccess(inputKind) | *DataSize(node.dataSize);
    } else {
        return false;
    }
    const int pair = ClaimComparatorPair();
    if (pair == 0) {
        return false;
    }
    AddPairEntries(pair, node.value, node.upperValue, access);
    if (program) {
        // The enable region does the filtering, so the event resource stays at always. Pair 2
        // alone gives 0x00000002 to include the range, or 0x01000002 to leave it out when the
        // entity's first action is DontStore.
        enableRegionEntry->value |= PairBit(pair);
        const bool dontStore =
            !attempt.entity.actions.empty() && attempt.entity.actions.front().kind == kActionKindDontStore;
        enableRegionEntry->value = dontStore ? enableRegionEntry->value | kEnableRegionExclude
                                             : enableRegionEntry->value & ~kEnableRegionExclude;
        enableRegionEntry->pending = true;
    } else {
        viewDataEntry3->value |= PairBit(pair);
        viewDataEntry3->pending = true;
    }
    attempt.Serve(kEtmEventAlways);
    return true;
}

bool CETMEvent::ServeSingleProgramAddress(const CIfCondition& node, Attempt& attempt)
{
    const uint32_t kind = attempt.action.kind;
    if (IsStoreDataEvent() && kind == kActionKindStartTrace) {
        controlEntry->pending = true;
        viewDataEntry3->value = kViewDataExcludeOnly;
        viewDataEntry3->pending = true;
    }
    const int n = ClaimSingleComparator();
    if (n == 0) {
        return false;
    }
    AddEntry(registerFile->ComparatorValueName(n), static_cast<uint32_t>(node.value), true);
    AddEntry(registerFile->ComparatorAccessName(n), kAccessInstruction | InstructionSize(node), true);
    // Comparator 3 sets bit 2 (0x4) as a start address and bit 18 (0x40000) as a stop address.
    if (kind == kActionKindStartTrace || kind == kActionKindEndTrace) {
        // A start or stop address of the start/stop block, which enables the
        // trace; the event itself is always.
        startStopEntry->value |= 1u << (kind == kActionKindStartTrace ? n - 1 : n + kStopAddressShift);
        startStopEntry->pending = true;
        // These two bits make 0x03000000. With no pair named, exclude leaves no address out, so
        // the start/stop block alone gates the trace.
        enableRegionEntry->value |= kEnableRegionExclude | kEnableRegionStartStop;
        enableRegionEntry->pending = true;
        attempt.Serve(kEtmEventAlways);
    } else {
        attempt.Serve(EtmSingleComparator(n));
    }
    return true;
}

bool CETMEvent::ServeDataAddressPair(const CIfCondition& node, Attempt& attempt)
{
    const CIfCondition& first = *node.children[0];
    const CIfCondition& second = *node.children[1];
    const uint32_t firstKind = InputKindOf(first.inputCode);
    const uint32_t secondKind = InputKindOf(second.inputCode);
    const auto isPair = [firstKind, secondKind](uint32_t a, uint32_t b) {
        return (firstKind == a && secondKind == b) || (firstKind == b && secondKind == a);
    };
    if (isPair(eInputReadAddressBus, eInputReadDataBus) || isPair(eInputWriteAddressBus, eInputWriteDataBus)) {
        QX_KEL::uLogManager::Instance().PrintLine(uLogger::kMessage, "%s", kNotSupportedDataValue);
        return false;
    }
    const bool bothEnds = firstKind == secondKind && DataAccess(firstKind);
    if (!bothEnds || registerFile->IsPtm() || !DataSize(first.dataSize)) {
        return false;
    }
    const uint32_t access = *DataAccess(firstKind) | *DataSize(first.dataSize);
    const int pair = ClaimComparatorPair();
    if (pair == 0) {
        return false;
    }
    // The children are used in the order they stand: the first gives the lower address and the
    // size, the second the upper address.
    AddPairEntries(pair, first.value, second.value, access);
    viewDataEntry3->value |= PairBit(pair);
    viewDataEntry3->pending = true;
    // Unlike in ServeRange, the event depends on the pair itself and not on always.
    attempt.Serve(EtmRangeComparatorPair(pair));
    return true;
}

void CETMEvent::ServeAlways(Attempt& attempt)
{
    enableRegionEntry->value = kEnableRegionExclude;
    enableRegionEntry->pending = true;
    controlEntry->pending = true;
    if (IsStoreDataEvent() && viewDataEntry3 != nullptr) {
        viewDataEntry3->value = kViewDataExcludeOnly;
        viewDataEntry3->pending = true;
    }
    attempt.Serve(kEtmEventAlways);
}

bool CETMEvent::ServeSingleDataAddress(const CIfCondition& node, Attempt& attempt)
{
    const std::optional<uint32_t> size = DataSize(node.dataSize);
    if (registerFile->IsPtm() || !size) {
        return false;
    }
    const int n = ClaimSingleComparator();
    if (n == 0) {
        return false;
    }
    AddEntry(registerFile->ComparatorValueName(n), static_cast<uint32_t>(node.value), true);
    AddEntry(registerFile->ComparatorAccessName(n), *DataAccess(InputKindOf(node.inputCode)) | *size, true);
    // Comparator 4 is bit 3 (0x8).
    viewDataEntry1->value |= 1u << (n - 1);
    viewDataEntry1->pending = true;
    attempt.Serve(kEtmEventAlways);
    return true;
}

// A node can count twice: a program address under a store-data event adds one instruction and one
// data trace event. Each count goes to this event and to the register file, so that
// ForgetTraceCounts can take back exactly this event's share.
void CETMEvent::CountNode(const CIfCondition& node, const Attempt& attempt)
{
    if (attempt.action.testMode) {
        return;
    }
    if (node.inputParam == eInputParamAddress || IsStorePcEvent()) {
        ++instructionTraceCount;
        registerFile->AddInstructionTraceEvents(1);
    }
    if (node.inputParam == eInputParamData || IsStoreDataEvent()) {
        ++dataTraceCount;
        registerFile->AddDataTraceEvents(1);
        enableRegionEntry->pending = true;
        controlEntry->pending = true;
    }
}

int CETMEvent::ClaimSingleComparator()
{
    for (int n = 1; n <= 2 * registerFile->GetAddressComparatorPairs(); ++n) {
        const std::string value = registerFile->ComparatorValueName(n);
        if (!registerFile->ClaimNamed(value.c_str(), this)) {
            continue;
        }
        // Value and access register are claimed as a unit; if the access register is refused, the
        // value register goes back before the next comparator is tried.
        if (registerFile->ClaimNamed(registerFile->ComparatorAccessName(n).c_str(), this)) {
            return n;
        }
        registerFile->ReleaseNamed(value.c_str(), this);
    }
    return 0;
}

int CETMEvent::ClaimComparatorPair()
{
    for (int pair = 1; pair <= registerFile->GetAddressComparatorPairs(); ++pair) {
        const std::array<std::string, 4> names = {
            registerFile->ComparatorValueName(2 * pair - 1), registerFile->ComparatorAccessName(2 * pair - 1),
            registerFile->ComparatorValueName(2 * pair), registerFile->ComparatorAccessName(2 * pair)};
        std::size_t claimed = 0;
        // Stops at the first refusal, so claimed is also the number of leading names to give back.
        // If the second register of pair 1 is refused, the first is returned and pair 2,
        // comparators 3 and 4, is tried.
        while (claimed < names.size() && registerFile->ClaimNamed(names[claimed].c_str(), this)) {
            ++claimed;
        }
        if (claimed == names.size()) {
            return pair;
        }
        for (std::size_t index = 0; index < claimed; ++index) {
            registerFile->ReleaseNamed(names[index].c_str(), this);
        }
    }
    return 0;
}

void CETMEvent::ForgetTraceCounts()
{
    registerFile->RemoveDataTraceEvents(dataTraceCount);
    registerFile->RemoveInstructionTraceEvents(instructionTraceCount);
    // Zeroed so that a second call, such as Reset after ReleaseLumenTool, subtracts nothing more.
    dataTraceCount = 0;
    instructionTraceCount = 0;
}

}  // namespace LumenArm
