#include "orla_comparators.h"

#include <initializer_list>
#include <utility>
#include <vector>

#include "JobTreeNode.h"
#include "orla_system.h"
#include "orla_trees.h"
#include "uLogManager.h"
#include "uLogger.h"

namespace Orla {

namespace {

using QX_KEL::uLogger;

constexpr int kHaltCpu = eActionHaltCPU;

// DBG_CNTL: the units may halt the core (bit 4); a unit stopped it (bit 9).
constexpr uint32_t kDebugControlHalt = 0x10;
constexpr uint32_t kDebugControlUnitHalted = 0x200;

// A unit's _CNTL as read at a halt: the unit hit.
constexpr uint32_t kControlHit = 0x4;

// DBG_HWBP_<n>_CNTL.
constexpr uint32_t kBreakpointEnable = 0x1;
constexpr uint32_t kBreakpointHalt = 0x2;

// DBG_HWWP_<n>_CNTL.
constexpr uint32_t kWatchpointHalt = 0x1;
constexpr uint32_t kWatchpointEnable = 0x2;
constexpr uint32_t kWatchpointWriteAccess = 0x08;
constexpr uint32_t kWatchpointAnyAccess = 0x10;
constexpr uint32_t kWatchpointData = 0x1000;

struct AccessSizeBits {
    int size;
    uint32_t bits;
};
constexpr AccessSizeBits kWatchpointSizes[] = {{8, 0x20}, {16, 0x40}, {32, 0x60}};

bool IsDataAddressInput(int input)
{
    return input == eInputWriteAddressBus || input == eInputReadAddressBus || input == eInputDataAddressBus;
}

bool IsDataInput(int input)
{
    return input == eInputWriteDataBus || input == eInputReadDataBus || input == eInputDataDataBus;
}

// What both comparator units do with a tree they are offered while free:
// the first HaltCPU action not yet consumed is the unit's to perform
// (actionType), and it is consumed when match covers the tree's condition.
// True when it does: the unit then takes the tree.
template <typename Match>
bool CoversCondition(tree& offered, int& actionType, Match match)
{
    const std::vector<Held<action>> actions = CopiedActions(offered);
    action* halt = nullptr;
    for (const Held<action>& candidate : actions) {
        if (candidate->consumed == 0 && candidate->type == kHaltCpu) {
            halt = candidate.get();
            break;
        }
    }
    actionType = halt != nullptr ? kHaltCpu : 0;
    const Held<node> condition(offered.GetCondition());
    if (!condition || match(*condition) != 0) {
        return false;
    }
    if (halt != nullptr) {
        halt->consumed = 1;
    }
    return true;
}

// The registers in order; the first failure ends the writes.
bool WriteInOrder(OrlaComponent& unit, std::initializer_list<std::pair<std::string, uint32_t>> writes,
                  const char*& error)
{
    for (const auto& [name, value] : writes) {
        if (unit.WriteNamedRegister(name.c_str(), value, error)) {
            return true;
        }
    }
    return false;
}

// Disables the unit and frees it; true, the unit kept, when the write
// failed. Its text is dropped: the caller reports its own.
bool ClearControl(OrlaComponent& unit, const std::string& control)
{
    const char* dropped = nullptr;
    if (unit.WriteNamedRegister(control.c_str(), 0, dropped)) {
        return true;
    }
    unit.Reset();
    return false;
}

// Reads the unit's control register at a halt; a hit is written back as
// read, which acknowledges it.
void ReadBackControl(OrlaComponent& unit, const std::string& control, uint32_t& readBack, const char*& error)
{
    readBack = 0;
    if (!unit.ReadNamedRegister(control.c_str(), readBack, error) && (readBack & kControlHit) != 0) {
        unit.WriteNamedRegister(control.c_str(), readBack, error);
    }
}

// A unit that halts the core for its job lets DBG_CNTL halt it; whether it
// does.
bool EnableHalting(OrlaSystem& system, int actionType)
{
    if (actionType != kHaltCpu) {
        return false;
    }
    system.SetDebugControl(system.GetDebugControl() | kDebugControlHalt);
    return true;
}

bool StoppedTheCore(uint32_t debugControl, uint32_t readBack)
{
    return (debugControl & kDebugControlUnitHalted) != 0 && (readBack & kControlHit) != 0;
}

}  // namespace

Orla_HWBP::Orla_HWBP(int unitNumber, Qx::Kel::Lumen::TgtAccess* targetAdapter, OrlaSystem* owner)
    : OrlaComponent(unitNumber, targetAdapter, owner)
{
}

int Orla_HWBP::MatchCondition(node& condition)
{
    if (condition.IsSatisfied()) {
        return 1;
    }
    if (condition.op == eOperatorEqual && condition.inputKind == eInputProgramAddressBus) {
        address = static_cast<uint32_t>(condition.value);
        addressMask = static_cast<uint32_t>(condition.mask);
        condition.matched = 1;
        return 0;
    }
    for (const Held<node>& child : CopiedChildren(condition)) {
        if (MatchCondition(*child) == 0) {
            return 0;
        }
    }
    return 1;
}

int Orla_HWBP::GetStopCpuJobNumber()
{
    if (state == kUnitFree) {
        return -1;
    }
    return StoppedTheCore(system->GetDebugControl(), controlReadBack) ? job : -1;
}

bool Orla_HWBP::IsPreciseHWBP(int jobNumber)
{
    return job == jobNumber;
}

bool Orla_HWBP::HasPreciseHWBP()
{
    return true;
}

bool Orla_HWBP::ReleaseJob(int jobNumber)
{
    return job == jobNumber && ClearControl(*this, RegisterName("_CNTL"));
}

int Orla_HWBP::Allocate(tree& offered)
{
    if (state == kUnitFree &&
        CoversCondition(offered, actionType, [this](node& condition) { return MatchCondition(condition); })) {
        Take(offered.job);
    }
    return kAllocateLookedAt;
}

bool Orla_HWBP::Program(int jobNumber, const char*& error)
{
    if (!HoldsJob(jobNumber)) {
        return false;
    }
    const uint32_t control = (EnableHalting(*system, actionType) ? kBreakpointHalt : 0) | kBreakpointEnable;
    if (WriteInOrder(*this,
                     {{RegisterName("_CNTL"), control},
                      {RegisterName("_ADDR"), address},
                      {RegisterName("_AMASK"), addressMask}},
                     error)) {
        return true;
    }
    state = kUnitProgrammed;
    return false;
}

void Orla_HWBP::OnHaltRefresh(const char*& error)
{
    if (state != kUnitFree && (system->GetDebugControl() & kDebugControlUnitHalted) != 0) {
        ReadBackControl(*this, RegisterName("_CNTL"), controlReadBack, error);
    }
}

std::string Orla_HWBP::RegisterName(const char* suffix) const
{
    return "DBG_HWBP_" + std::to_string(unit) + suffix;
}

Orla_HWWP::Orla_HWWP(int unitNumber, Qx::Kel::Lumen::TgtAccess* targetAdapter, OrlaSystem* owner)
    : OrlaComponent(unitNumber, targetAdapter, owner)
{
}

int Orla_HWWP::GetStopCpuJobNumber()
{
    if (state == kUnitFree) {
        return -1;
    }
    const uint32_t debugControl = system->GetDebugControl();
    QX_KEL::uLogManager::Instance().PrintLine(uLogger::kMessage, "OrlaApi: Debug Control Status 0x%x", debugControl);
    return StoppedTheCore(debugControl, controlReadBack) ? job : -1;
}

bool Orla_HWWP::ReleaseJob(int jobNumber)
{
    if (job != jobNumber) {
        return false;
    }
    if (actionType == kHaltCpu && system != nullptr) {
        system->SetDebugControl(system->GetDebugControl() & ~kDebugControlHalt);
    }
    return ClearControl(*this, RegisterName("_CNTL"));
}

int Orla_HWWP::Allocate(tree& offered)
{
    if (state != kUnitFree) {
        return kAllocateLookedAt;
    }
    dataQualified = 0;
    accessKind = 0;
    accessSize = 0;
    if (CoversCondition(offered, actionType, [this](node& condition) { return MatchCondition(condition); })) {
        Take(offered.job);
    }
    return kAllocateLookedAt;
}

bool Orla_HWWP::Program(int jobNumber, const char*& error)
{
    if (!HoldsJob(jobNumber)) {
        return false;
    }
    uint32_t control = EnableHalting(*system, actionType) ? kWatchpointHalt : 0;
    if (dataQualified != 0) {
        control |= kWatchpointData;
    }
    for (const AccessSizeBits& size : kWatchpointSizes) {
        if (accessSize == size.size) {
            control |= size.bits;
        }
    }
    if (accessKind == eInputWriteAddressBus) {
        control |= kWatchpointWriteAccess;
    } else if (accessKind == eInputDataAddressBus) {
        control |= kWatchpointAnyAccess;
    }
    control |= kWatchpointEnable;
    if (WriteInOrder(*this,
                     {{RegisterName("_CNTL"), control},
                      {RegisterName("_ADDR"), address},
                      {RegisterName("_AMASK"), addressMask},
                      {RegisterName("_DATA"), data}},
                     error)) {
        return true;
    }
    state = kUnitProgrammed;
    return false;
}

void Orla_HWWP::OnHaltRefresh(const char*& error)
{
    if (state == kUnitFree) {
        return;
    }
    const uint32_t debugControl = system->GetDebugControl();
    QX_KEL::uLogManager::Instance().PrintLine(uLogger::kMessage, "OrlaApi: OnHaltRefresh()- Debug Control Status 0x%x",
                                              debugControl);
    if ((debugControl & kDebugControlUnitHalted) != 0) {
        ReadBackControl(*this, RegisterName("_CNTL"), controlReadBack, error);
    }
}

int Orla_HWWP::MatchCondition(node& condition)
{
    // A node the unit does not cover keeps none of the marks it made on the
    // way: a leaf marked matched that no unit compares would let the job be
    // programmed without it.
    std::vector<node*> marked;
    const int result = Match(condition, marked);
    if (result != 0) {
        for (node* unmarked : marked) {
            unmarked->matched = 0;
        }
    }
    return result;
}

int Orla_HWWP::Match(node& condition, std::vector<node*>& marked)
{
    if (condition.IsSatisfied()) {
        return 1;
    }
    if (condition.op == eOperatorEqual && IsDataAddressInput(condition.inputKind)) {
        address = static_cast<uint32_t>(condition.value);
        addressMask = static_cast<uint32_t>(condition.mask);
        accessSize = condition.accessSize;
        accessKind = condition.inputKind;
        Mark(condition, marked);
        return 0;
    }
    if (condition.op == eOperatorEqual && IsDataInput(condition.inputKind)) {
        data = static_cast<uint32_t>(condition.value);
        Mark(condition, marked);
        return 0;
    }
    const std::vector<Held<node>> children = CopiedChildren(condition);
    for (const Held<node>& child : children) {
        if (Match(*child, marked) != 0) {
            return 1;
        }
    }
    if (condition.op == eOperatorAnd && condition.IsSatisfied()) {
        Mark(condition, marked);
        dataQualified = 1;
        return 0;
    }
    return 1;
}

void Orla_HWWP::Mark(node& covered, std::vector<node*>& marked)
{
    marked.push_back(&covered);
    covered.matched = 1;
}

std::string Orla_HWWP::RegisterName(const char* suffix) const
{
    return "DBG_HWWP_" + std::to_string(unit) + suffix;
}

}  // namespace Orla
