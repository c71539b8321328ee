/*
 * Matches halting conditions to breakpoint and watchpoint comparators, builds their control words
 * and creates the comparators that a core reports. Allocate copies a comparison into the
 * comparator's image, and ProgramLumenTools turns that image into two register writes. An AND
 * needs two comparators, taken in separate Allocate calls, which find each other through the
 * resources and ownerUnit of the child conditions. Linking changes the image alone, so it has to
 * be complete before the programming. The discovery functions at the end size the resource list
 * from counts read from the target.
 */
#include "debug_comparators.h"

#include <algorithm>
#include <optional>

#include "cortex_a_counters.h"
#include "uLogManager.h"
#include "uLogger.h"

namespace LumenArm {

using Qx::Kel::Lumen::ArmTargetAdapter;
using Qx::Kel::Lumen::TargetAdapter;

namespace {

// The control words' fields, the same in the ARMv6 and ARMv7 layouts but for
// the watchpoint's address mask, which ARMv6 does not have. A breakpoint's
// bits 22..20 read as the ARMv7 breakpoint type: linked (bit 20) and context
// id (bit 21) give unlinked and linked address or context-id matches.
constexpr uint32_t kEnable = 1u << 0;
constexpr int kPrivilegeShift = 1;   // bits 2..1
constexpr int kLoadStoreShift = 3;   // bits 4..3, watchpoints
constexpr int kByteSelectShift = 5;  // bits 8..5
constexpr int kSecurityShift = 14;   // bits 15..14
constexpr int kLinkShift = 16;       // bits 19..16
constexpr uint32_t kLinking = 1u << 20;
constexpr uint32_t kContextIdMatch = 1u << 21;  // breakpoints
constexpr int kAddressMaskShift = 24;           // bits 28..24
constexpr uint32_t kTwoBits = 0x3;
constexpr uint32_t kFourBits = 0xF;
constexpr uint32_t kFiveBits = 0x1F;

constexpr uint32_t kAllBytes = 0xF;
constexpr uint32_t kUpperHalfword = 0xC;
constexpr uint32_t kLowerHalfword = 0x3;
// A context-id breakpoint matches in every mode.
constexpr uint32_t kAnyPrivilege = 0x3;

// The loads and stores a watchpoint of the input kind stops on.
constexpr uint32_t kLoads = 0x1;
constexpr uint32_t kStores = 0x2;

// The inputCode fields above the input kind.
constexpr int kPrivilegeFieldShift = 16;    // bits 17..16
constexpr int kSecurityFieldShift = 18;     // bits 19..18
constexpr int kAddressMaskFieldShift = 20;  // bits 24..20

const RegisterPairNames kBreakpointRegisters = {"BPWP_BP_ADDR", "BPWP_BP_CNTL", "HWBP"};
const RegisterPairNames kWatchpointRegisters = {"BPWP_WP_ADDR", "BPWP_WP_CNTL", "HWWP"};

// The byte-address select of a comparison of that size at the address: the
// bytes of its word that it covers. Sizes other than 8, 16 and 32 select
// what the caller says.
uint32_t ByteAddressSelect(int size, uint32_t address, uint32_t otherSizes)
{
    switch (size) {
    case 32:
        return kAllBytes;
    case 16:
        // Bit 1 of the address picks the halfword: 0x8002 gives 0xC (bytes 2 and 3), 0x8000 gives
        // 0x3 (bytes 0 and 1).
        return (address & 0x2) != 0 ? kUpperHalfword : kLowerHalfword;
    case 8:
        // One bit for the byte's place in its word: address 0x1003 gives 1 << 3 = 0x8.
        return 1u << (address & 0x3);
    default:
        return otherSizes;
    }
}

bool HasUntakenHaltAction(const std::list<CEntityAction>& actions)
{
    return std::any_of(actions.begin(), actions.end(), [](const CEntityAction& action) {
        return !action.taken && action.kind == kActionKindHaltCPU;
    });
}

}  // namespace

CDebugComparator::CDebugComparator(TargetAdapter* targetAdapter, int n)
    : CDebugComparator(targetAdapter, n, DebugArchitecture::kArmv6)
{
}

CDebugComparator::CDebugComparator(TargetAdapter* targetAdapter, int n, DebugArchitecture architecture)
    : CARMAnalysisResource(targetAdapter), index(n), architecture(architecture)
{
    // Qualified because a virtual call made during construction would not reach a derived class's
    // override in any case.
    CDebugComparator::Reset();
}

bool CDebugComparator::ReleaseLumenTool(int)
{
    return true;
}

int CDebugComparator::ProgramLumenTools()
{
    return kResultNotServed;
}

int CDebugComparator::Allocate(CARMEntity&)
{
    return kResultNotServed;
}

void CDebugComparator::Reset()
{
    state = kStateFree;
    jobNumber = -1;
    inputKind = -1;
    value = 0;
    control = 0;
    linked = false;
    link = -1;
    size = -1;
    privilege = 0;
    security = 0;
    addressMask = 0;
}

int CDebugComparator::GetIndex()
{
    return index;
}

void CDebugComparator::SetLink(int n)
{
    linked = true;
    link = n;
}

int CDebugComparator::AllocateHaltingComparison(CARMEntity& entity, bool withoutActions)
{
    // The Free check also keeps one comparator from serving both sides of an AND: after it has
    // taken the first child it is Allocated, and a second offer of the same entity ends here.
    if (!IsFree() || entity.condition == nullptr) {
        return kResultFailed;
    }
    if (entity.condition->taken) {
        return kResultNotServed;
    }
    // An empty action list is decided by the caller's flag, which breakpoints set and watchpoints
    // do not; any other list needs a halt action.
    const bool halts = entity.actions.empty() ? withoutActions : HasUntakenHaltAction(entity.actions);
    if (!halts) {
        return kResultFailed;
    }
    return AllocateCondition(*entity.condition);
}

int CDebugComparator::AllocateCondition(CIfCondition& condition)
{
    const std::size_t children = condition.children.size();
    // Checked before the operator, so the AND branch below can index children 0 and 1 once a child
    // has been taken.
    if (children != 0 && children != 2) {
        return kResultFailed;
    }
    if (condition.taken) {
        return kResultNotServed;
    }

    if (condition.op == kOperatorWordAnd) {
        // One comparator takes one child; the one that takes the second
        // child completes the pair.
        CIfCondition* ownChild = nullptr;
        // The recursive call stores the child's comparison in this comparator. The loop stops at
        // the first child taken, because a second one would overwrite that image.
        for (const auto& child : condition.children) {
            if (!child->taken && AllocateCondition(*child) == kResultDone) {
                ownChild = child.get();
                break;
            }
        }
        const bool bothTaken = std::all_of(condition.children.begin(), condition.children.end(),
                                           [](const auto& child) { return child->taken; });
        // The first comparator of a pair leaves here, holding its child but not yet linked. The
        // AND stays untaken, so that another comparator can still be offered the remaining child.
        if (ownChild == nullptr || !bothTaken) {
            return kResultNotServed;
        }
        // Linked to the comparator of the other child, which is linked to
        // this one.
        const CIfCondition& otherChild =
            *(condition.children[0].get() == ownChild ? condition.children[1] : condition.children[0]);
        // The first resource of the other child is the comparator that took it. If comparator 2
        // took the address and comparator 5 now takes the context id, comparator 2 is linked to 5
        // here, and 5 is linked to 2 below.
        if (!otherChild.resources.empty()) {
            if (auto* partner = dynamic_cast<CDebugComparator*>(otherChild.resources.front())) {
                partner->SetLink(index);
            }
        }
        condition.taken = true;
        condition.resources.push_back(this);
        // ownerUnit was set to the partner's number when it took its child, in the equality branch
        // below.
        link = otherChild.ownerUnit;
        linked = true;
        return kResultNotServed;
    }

    const uint32_t kind = InputKindOf(condition.inputCode);
    // Nothing has been changed up to this point, so an input that does not fit leaves both the
    // condition and the comparator as they were.
    if (condition.op != kOperatorWordEqual || !ServesInput(kind)) {
        return kResultNotServed;
    }
    condition.resources.push_back(this);
    condition.ownerUnit = index;
    condition.taken = true;
    inputKind = static_cast<int>(kind);
    value = static_cast<uint32_t>(condition.value);
    size = ComparisonSize(condition);
    jobNumber = condition.jobNumber;
    state = kStateAllocated;
    // With 0x53 in the bits from 16 up, privilege is 3 (bits 17..16), security is 0 (bits 19..18)
    // and the address mask is 5 (bits 24..20).
    privilege = static_cast<int>((condition.inputCode >> kPrivilegeFieldShift) & kTwoBits);
    security = static_cast<int>((condition.inputCode >> kSecurityFieldShift) & kTwoBits);
    addressMask = static_cast<int>((condition.inputCode >> kAddressMaskFieldShift) & kFiveBits);
    return kResultDone;
}

bool CDebugComparator::ServesInput(uint32_t)
{
    return false;
}

int CDebugComparator::ComparisonSize(const CIfCondition&)
{
    return 32;
}

int CDebugComparator::WriteRegisterPair(const RegisterPairNames& registers, uint32_t controlWord)
{
    // Decides both behaviours of the lambda below: a checked write reports its failure and is not
    // logged, an unchecked one is logged and counts as written.
    const bool checked = architecture == DebugArchitecture::kArmv6;
    const auto write = [&](const char* stem, const char* role, uint32_t word) {
        const std::optional<uint32_t> id = FindRegister(stem, index);
        if (!id) {
            return true;
        }
        const bool written = targetAdapter->WriteRegister(*id, word) == 0;
        if (!checked) {
            QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kMessage, "ARM A9 %s %d %s Reg: 0x%x",
                                                      registers.logLabel, index, role, word);
        }
        return written || !checked;
    };

    // The address goes in before the control word that carries the enable bit. In the reverse
    // order a comparator that was disabled would start matching on the address left in its
    // register, which a release does not clear.
    control = controlWord;
    if (!write(registers.addressStem, "Address", value)) {
        return kResultFailed;
    }
    control |= kEnable;
    if (!write(registers.controlStem, "Control", control)) {
        return kResultFailed;
    }
    state = kStateProgrammed;
    return kResultDone;
}

bool CDebugComparator::ReleaseRegisterPair(int job, const RegisterPairNames& registers)
{
    if (job != jobNumber) {
        return false;
    }
    // Reset has to come before the write: it clears the control image, and that 0 is what disables
    // the comparator. The number is const and survives the Reset, so the register name can still
    // be built.
    Reset();
    if (const std::optional<uint32_t> id = FindRegister(registers.controlStem, index)) {
        targetAdapter->WriteRegister(*id, control);
    }
    return true;
}

CDebugBreakPoint::CDebugBreakPoint(TargetAdapter* targetAdapter, int n, bool contextCapable)
    : CDebugBreakPoint(targetAdapter, n, contextCapable, DebugArchitecture::kArmv6)
{
}

CDebugBreakPoint::CDebugBreakPoint(TargetAdapter* targetAdapter, int n, bool contextCapable,
                                   DebugArchitecture architecture)
    : CDebugComparator(targetAdapter, n, architecture), contextCapable(contextCapable)
{
}

bool CDebugBreakPoint::ReleaseLumenTool(int jobNumber)
{
    return ReleaseRegisterPair(jobNumber, kBreakpointRegisters);
}

int CDebugBreakPoint::ProgramLumenTools()
{
    // A breakpoint already programmed is not written again, unlike a watchpoint, so a change to
    // its image after that does not reach the registers.
    if (IsFree() || state == kStateProgrammed) {
        return kResultNotServed;
    }
    return WriteRegisterPair(kBreakpointRegisters, ControlWord());
}

int CDebugBreakPoint::Allocate(CARMEntity& entity)
{
    return AllocateHaltingComparison(entity, true);
}

int CDebugBreakPoint::GetStopCpuJobNumber(int)
{
    if (IsFree()) {
        return -1;
    }
    const std::optional<uint32_t> id = FindRegister("PC");
    uint32_t programCounter = 0;
    // An unknown register, a failed read and a different address all give the same answer, so -1
    // does not prove that the breakpoint was not the cause.
    if (!id || targetAdapter->ReadRegister(*id, &programCounter) != 0 || programCounter != value) {
        return -1;
    }
    return jobNumber;
}

bool CDebugBreakPoint::IsPreciseHWBP(int job)
{
    // Reset puts the job at -1, so a free breakpoint answers false for job numbers from 0 up.
    return job == jobNumber;
}

bool CDebugBreakPoint::HasPreciseHWBP(bool flag)
{
    return !flag;
}

bool CDebugBreakPoint::ServesInput(uint32_t kind)
{
    return kind == eInputProgramAddressBus || (kind == kInputContextId && contextCapable);
}

int CDebugBreakPoint::ComparisonSize(const CIfCondition& condition)
{
    // The answer picks the byte select: 16 covers one halfword of the word, 32 all four bytes. It
    // is also asked for a context id, where ControlWord does not use the size.
    try {
        ArmTargetAdapter* arm = ToArmTargetAdapter(targetAdapter, Qx::Kel::Lumen::kArmTargetAdapterInterface);
        return arm != nullptr && arm->IsThumbCode(static_cast<uint32_t>(condition.value)) ? 16 : 32;
    } catch (...) {
        return 32;
    }
}

uint32_t CDebugBreakPoint::ControlWord() const
{
    const uint32_t securityField = (static_cast<uint32_t>(security) & kTwoBits) << kSecurityShift;
    const uint32_t linking = linked ? kLinking : 0;
    // A context-id match takes neither the condition's privilege nor its address mask, and it
    // carries no link number; in a pair the address side names its partner. Unlinked with security
    // 0 the word is 0x2001E6, linked it is 0x3001E6.
    if (inputKind == static_cast<int>(kInputContextId)) {
        return kAnyPrivilege << kPrivilegeShift | kAllBytes << kByteSelectShift | securityField | linking |
               kContextIdMatch;
    }
    const uint32_t linkField = linked ? (static_cast<uint32_t>(link) & kFourBits) << kLinkShift : 0;
    // For 16-bit code at 0x8002 with the other fields 0, the select 0xC gives 0x180. Linked to
    // comparator 5 the word becomes 0x150180, and WriteRegisterPair makes it 0x150181. A size
    // other than 8, 16 or 32 would select no bytes.
    return (static_cast<uint32_t>(privilege) & kTwoBits) << kPrivilegeShift |
           ByteAddressSelect(size, value, 0) << kByteSelectShift | securityField | linkField | linking |
           (static_cast<uint32_t>(addressMask) & kFiveBits) << kAddressMaskShift;
}

A9Breakpoint::A9Breakpoint(TargetAdapter* targetAdapter, int n, bool contextCapable)
    : CDebugBreakPoint(targetAdapter, n, contextCapable, DebugArchitecture::kArmv7)
{
}

CDebugWatchPoint::CDebugWatchPoint(TargetAdapter* targetAdapter, int n)
    : CDebugWatchPoint(targetAdapter, n, DebugArchitecture::kArmv6)
{
}

CDebugWatchPoint::CDebugWatchPoint(TargetAdapter* targetAdapter, int n, DebugArchitecture architecture)
    : CDebugComparator(targetAdapter, n, architecture)
{
}

bool CDebugWatchPoint::ReleaseLumenTool(int jobNumber)
{
    return ReleaseRegisterPair(jobNumber, kWatchpointRegisters);
}

int CDebugWatchPoint::ProgramLumenTools()
{
    if (IsFree()) {
        return kResultNotServed;
    }
    return WriteRegisterPair(kWatchpointRegisters, ControlWord());
}

int CDebugWatchPoint::Allocate(CARMEntity& entity)
{
    return AllocateHaltingComparison(entity, false);
}

bool CDebugWatchPoint::ServesInput(uint32_t kind)
{
    return kind == eInputWriteAddressBus || kind == eInputReadAddressBus || kind == eInputDataAddressBus;
}

int CDebugWatchPoint::ComparisonSize(const CIfCondition& condition)
{
    // Taken without a check; a size other than 8, 16 or 32 makes ControlWord select all four
    // bytes.
    return static_cast<int>(condition.qualifier);
}

uint32_t CDebugWatchPoint::ControlWord() const
{
    // The data address kind keeps both bits and stops on loads and stores alike; the two other
    // kinds narrow it to one.
    uint32_t loadStore = kLoads | kStores;
    if (inputKind == static_cast<int>(eInputReadAddressBus)) {
        loadStore = kLoads;
    } else if (inputKind == static_cast<int>(eInputWriteAddressBus)) {
        loadStore = kStores;
    }
    // A 16-bit write watchpoint at 0x20000002 with privilege 3 gives 0x6 | 0x10 | 0x180 = 0x196,
    // before the enable bit is added.
    uint32_t word = (static_cast<uint32_t>(privilege) & kTwoBits) << kPrivilegeShift |
                    loadStore << kLoadStoreShift | ByteAddressSelect(size, value, kAllBytes) << kByteSelectShift |
                    (static_cast<uint32_t>(security) & kTwoBits) << kSecurityShift;
    if (linked) {
        word |= (static_cast<uint32_t>(link) & kFourBits) << kLinkShift | kLinking;
    }
    if (architecture == DebugArchitecture::kArmv7) {
        word |= (static_cast<uint32_t>(addressMask) & kFiveBits) << kAddressMaskShift;
    }
    return word;
}

A9Watchpoint::A9Watchpoint(TargetAdapter* targetAdapter, int n)
    : CDebugWatchPoint(targetAdapter, n, DebugArchitecture::kArmv7)
{
}

namespace {

// The architecture's limit of breakpoint and of watchpoint comparators.
constexpr uint32_t kMaxComparators = 16;

// ReadComparatorCounts fills this by position, so the order of the members has to stay as it is.
struct ComparatorCounts {
    uint32_t breakpoints = 0;
    uint32_t contextCapable = 0;
    uint32_t watchpoints = 0;
};

// The named register: its value; 0 when the name is not found (a lookup
// answering a negative result); none when it is found but cannot be read.
std::optional<uint32_t> ReadCount(TargetAdapter& adapter, const char* name)
{
    uint32_t id = kNoRegisterId;
    if (adapter.GetRegisterId(name, &id) < 0) {
        return 0;
    }
    uint32_t value = 0;
    if (adapter.ReadRegister(id, &value) != 0) {
        return std::nullopt;
    }
    return value;
}

// The counts of the core kind; none when a register found cannot be read.
std::optional<ComparatorCounts> ReadComparatorCounts(TargetAdapter& adapter, int coreKind)
{
    constexpr int kCountRegisterKind = 12;
    ComparatorCounts counts;
    if (coreKind == kCountRegisterKind) {
        const std::optional<uint32_t> breakpoints = ReadCount(adapter, "BPWP_NUM_BP_AVAILABLE");
        const std::optional<uint32_t> contextCapable =
            breakpoints ? ReadCount(adapter, "BPWP_NUM_BP_WITH_CONTEXT") : std::nullopt;
        const std::optional<uint32_t> watchpoints =
            contextCapable ? ReadCount(adapter, "BPWP_NUM_WP_AVAILABLE") : std::nullopt;
        // Each read above is skipped once an earlier one has failed, and the empty result is
        // passed on, so this one test covers all three.
        if (!watchpoints) {
            return std::nullopt;
        }
        counts = {*breakpoints, *contextCapable, *watchpoints};
    } else {
        // The debug ID register: each field one less than its count. Not
        // found, it gives no comparators.
        uint32_t id = kNoRegisterId;
        if (adapter.GetRegisterId("REG_DIDR", &id) >= 0) {
            uint32_t didr = 0;
            if (adapter.ReadRegister(id, &didr) != 0) {
                return std::nullopt;
            }
            // For example, 0x35100000 gives 5 + 1 = 6 breakpoints, 1 + 1 = 2 of them
            // context-capable, and 3 + 1 = 4 watchpoints.
            counts = {((didr >> 24) & 0xF) + 1, ((didr >> 20) & 0xF) + 1, ((didr >> 28) & 0xF) + 1};
        }
    }
    // A four-bit field plus one cannot exceed 16, so the limit matters for the counts read from
    // the count registers.
    counts.breakpoints = std::min(counts.breakpoints, kMaxComparators);
    counts.contextCapable = std::min(counts.contextCapable, kMaxComparators);
    counts.watchpoints = std::min(counts.watchpoints, kMaxComparators);
    return counts;
}

}  // namespace

void DiscoverCortexAComparators(TargetAdapter* targetAdapter, int coreKind, ResourceList& resources,
                                AnalysisSystemState& state)
{
    if (targetAdapter == nullptr) {
        return;
    }
    // Collected apart from the caller's list, so that an exception halfway through discards
    // everything made so far.
    ResourceList found;
    try {
        const std::optional<ComparatorCounts> counts = ReadComparatorCounts(*targetAdapter, coreKind);
        if (!counts) {
            return;
        }
        for (uint32_t n = 0; n < counts->watchpoints; ++n) {
            found.push_back(std::make_unique<A9Watchpoint>(targetAdapter, static_cast<int>(n)));
        }
        for (uint32_t n = 0; n < counts->breakpoints; ++n) {
            // Counts from the end: with 6 breakpoints and 2 context-capable, n = 3 leaves 3 and is
            // not capable, while n = 4 and n = 5 leave 2 and 1 and are. The difference cannot
            // wrap, since n stays below the count.
            const bool contextCapable = counts->breakpoints - n <= counts->contextCapable;
            found.push_back(std::make_unique<A9Breakpoint>(targetAdapter, static_cast<int>(n), contextCapable));
        }
        CreateCortexACounters(targetAdapter, coreKind, found, state);
    } catch (...) {
        return;
    }
    for (auto& resource : found) {
        resources.push_back(std::move(resource));
    }
}

bool DiscoverArm11Comparators(TargetAdapter* targetAdapter, ResourceList& resources)
{
    if (targetAdapter == nullptr) {
        return false;
    }
    try {
        const std::optional<uint32_t> breakpoints = ReadCount(*targetAdapter, "BPWP_NUM_BP_AVAILABLE");
        if (!breakpoints) {
            return false;
        }
        // A failed read counts as 0 here, so the breakpoints are still made, just without context
        // capability.
        const uint32_t contextCapable = ReadCount(*targetAdapter, "BPWP_NUM_BP_WITH_CONTEXT").value_or(0);
        const uint32_t firstContextCapable = ReadCount(*targetAdapter, "BPWP_FIRST_CONTEXT_BP").value_or(0);
        uint32_t contextCapableMade = 0;
        for (uint32_t n = 0; n < std::min(*breakpoints, kMaxComparators); ++n) {
            // With 6 breakpoints, 2 context-capable and the first at 4, numbers 4 and 5 qualify.
            // In a list that was empty the order becomes 5, 4, 0, 1, 2, 3.
            const bool withContext = n >= firstContextCapable && contextCapableMade < contextCapable;
            auto breakpoint = std::make_unique<CDebugBreakPoint>(targetAdapter, static_cast<int>(n), withContext);
            if (withContext) {
                ++contextCapableMade;
                resources.insert(resources.begin(), std::move(breakpoint));
            } else {
                resources.push_back(std::move(breakpoint));
            }
        }
        const std::optional<uint32_t> watchpoints = ReadCount(*targetAdapter, "BPWP_NUM_WP_AVAILABLE");
        if (!watchpoints) {
            // The breakpoints are already in the caller's list by now and stay there, unlike in
            // the Cortex-A discovery, which adds everything or nothing on a failed read.
            return false;
        }
        for (uint32_t n = 0; n < std::min(*watchpoints, kMaxComparators); ++n) {
            resources.push_back(std::make_unique<CDebugWatchPoint>(targetAdapter, static_cast<int>(n)));
        }
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace LumenArm
