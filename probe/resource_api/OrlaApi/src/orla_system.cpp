/*
 * Fits a job onto the debug units found at construction, writes it to the hardware and takes it
 * out again. ProgramJob converts the host's tree, offers each result to the units through
 * AllocateTree and calls ProgramHardware only when every tree came back satisfied. Programming and
 * release both load DBG_CNTL into debugControl first, let the units work on that copy and write it
 * back last, so the order of these steps matters. With no units, the register accesses are
 * skipped.
 */
#include "orla_system.h"

#include "orla_comparators.h"
#include "orla_emu.h"
#include "orla_error_text.h"
#include "orla_messages.h"

namespace Orla {

namespace {

constexpr const char* kCapabilities = "DBG_CAP";
constexpr const char* kOwnership = "DBG_OWN";
constexpr const char* kDebugControl = "DBG_CNTL";

// DBG_CAP: the number of breakpoint units in bits 11..8, of watchpoint units
// in bits 15..12.
constexpr uint32_t kBreakpointCountShift = 8;
constexpr uint32_t kWatchpointCountShift = 12;
constexpr uint32_t kUnitCountBits = 0xF;

// DBG_OWN: bits 2..1 hold 2 while another debugger owns the logic; 1 claims
// it.
constexpr uint32_t kOwnerBits = 0x6;
constexpr uint32_t kOwnedElsewhere = 0x4;
constexpr uint32_t kClaim = 0x1;

constexpr const char* kConversionFailed = "Converting EVX job tree failed.";
constexpr const char* kNoTree = "Invalid EVX job tree.";
constexpr const char* kProgrammingFailed = "Programming HW failed.";

}  // namespace

// With DBG_CAP 0x2100, the shift by 8 leaves 0x21, whose low four bits give 1 breakpoint unit, and
// the shift by 12 leaves 2 watchpoint units; the trigger unit makes four components.
OrlaSystem::OrlaSystem(int systemId, Qx::Kel::Lumen::TgtAccess* targetAdapter) : id(systemId)
{
    uint32_t capabilitiesId = 0;
    uint32_t capabilities = 0;
    // The order guards each step: a null adapter is not called, and the id is used only after its
    // lookup answered 0.
    if (targetAdapter == nullptr || targetAdapter->GetRegisterId(kCapabilities, &capabilitiesId) != 0 ||
        targetAdapter->ReadRegister(capabilitiesId, &capabilities) != 0) {
        return;
    }
    const uint32_t breakpoints = (capabilities >> kBreakpointCountShift) & kUnitCountBits;
    const uint32_t watchpoints = (capabilities >> kWatchpointCountShift) & kUnitCountBits;
    for (uint32_t unit = 0; unit < breakpoints; ++unit) {
        components.push_back(std::make_unique<Orla_HWBP>(static_cast<int>(unit), targetAdapter, this));
    }
    for (uint32_t unit = 0; unit < watchpoints; ++unit) {
        components.push_back(std::make_unique<Orla_HWWP>(static_cast<int>(unit), targetAdapter, this));
    }
    // Added even when both counts are 0, so the list is empty only after the early return above.
    components.push_back(std::make_unique<Orla_EMU>(0, targetAdapter, this));
}

OrlaSystem::~OrlaSystem() = default;

int OrlaSystem::ProgramJob(int jobNumber, const JobTreeNode* root, const char*& error)
{
    // Cleared first, because the tests for a null error further down decide whether a step has
    // already left its own text.
    error = nullptr;
    TreeList trees;
    int result = kProgramFailed;
    try {
        // A null root skips the conversion and leaves the list empty, so it ends with the same
        // text as a root that yields no tree.
        if (root != nullptr && ConvertJobTree(jobNumber, root, trees)) {
            error = kConversionFailed;
        } else if (trees.empty()) {
            error = kNoTree;
        } else {
            bool placed = true;
            // The trees of one job compete for the same units. The first one left unsatisfied ends
            // the loop, and the units that already took earlier trees are freed by ForgetJob
            // below.
            for (const std::unique_ptr<tree>& offered : trees) {
                AllocateTree(*offered);
                if (!offered->IsSatisfied()) {
                    placed = false;
                    break;
                }
            }
            // ProgramHardware answers true on failure. It may fail without a text, as when another
            // debugger owns the logic, and then the general one is filled in.
            if (placed && !ProgramHardware(jobNumber, error)) {
                result = kProgramDone;
            } else if (placed && error == nullptr) {
                error = kProgrammingFailed;
            }
            if (result != kProgramDone) {
                for (const std::unique_ptr<OrlaComponent>& component : components) {
                    component->ForgetJob(jobNumber);
                }
            }
        }
    } catch (...) {
        // An adapter that threw, or memory that ran out: the units forget the
        // job as for any failure, and the trees go with the list.
        for (const std::unique_ptr<OrlaComponent>& component : components) {
            component->ForgetJob(jobNumber);
        }
        throw;
    }
    DeleteTrees(trees);
    // Still null here only when a tree could not be placed; the other failures have set their text
    // by now.
    if (result != kProgramDone && error == nullptr) {
        error = Message(kMessageNoResources);
    }
    return result;
}

bool OrlaSystem::ReleaseJob(int jobNumber)
{
    const char* dropped = nullptr;
    // When this read fails nothing is released: writing back a stale copy later could undo bits
    // set in the register since the last load.
    if (!components.empty() && components.front()->ReadNamedRegister(kDebugControl, debugControl, dropped)) {
        return true;
    }
    bool failed = false;
    for (const std::unique_ptr<OrlaComponent>& component : components) {
        // The call stands left of the || so that it runs for every unit; the other way round, one
        // failure would skip the units after it.
        failed = component->ReleaseJob(jobNumber) || failed;
    }
    // Written even after a unit failed, so that what the other units changed in the cached value
    // still reaches the hardware.
    if (!components.empty() && components.front()->WriteNamedRegister(kDebugControl, debugControl, dropped)) {
        failed = true;
    }
    return failed;
}

void OrlaSystem::HaltRefresh(const char*& error)
{
    if (!components.empty() && components.front()->ReadNamedRegister(kDebugControl, debugControl, error)) {
        return;
    }
    // OnHaltRefresh returns nothing, so error is the only sign of a failing unit and has to start
    // out null.
    error = nullptr;
    for (const std::unique_ptr<OrlaComponent>& component : components) {
        component->OnHaltRefresh(error);
    }
}

int OrlaSystem::GetStopCpuJobNumber()
{
    for (const std::unique_ptr<OrlaComponent>& component : components) {
        const int job = component->GetStopCpuJobNumber();
        // Job 0 is a valid answer, hence >= 0. When several units stopped the core, the first in
        // component order wins.
        if (job >= 0) {
            return job;
        }
    }
    return -1;
}

bool OrlaSystem::ReadCounterValue(int jobNumber, int counter, const char*& error)
{
    for (const std::unique_ptr<OrlaComponent>& component : components) {
        try {
            if (component->ReadCounterValue(jobNumber, counter, error)) {
                return true;
            }
        } catch (...) {
            // A unit that throws does not end the search; the units after it are still asked.
            error = "Read Counter Value failed";
        }
    }
    return false;
}

bool OrlaSystem::IsPreciseHWBP(int jobNumber)
{
    for (const std::unique_ptr<OrlaComponent>& component : components) {
        if (component->IsPreciseHWBP(jobNumber)) {
            return true;
        }
    }
    return false;
}

bool OrlaSystem::HasPreciseHWBP(uint8_t flag)
{
    if (flag != 0) {
        return false;
    }
    for (const std::unique_ptr<OrlaComponent>& component : components) {
        if (component->HasPreciseHWBP()) {
            return true;
        }
    }
    return false;
}

bool OrlaSystem::IsInputOperator(uint32_t op)
{
    return op == eOperatorEqual;
}

void OrlaSystem::DeleteTrees(TreeList& trees)
{
    trees.clear();
}

int OrlaSystem::GetId()
{
    return id;
}

uint32_t OrlaSystem::GetDebugControl()
{
    return debugControl;
}

void OrlaSystem::SetDebugControl(uint32_t value)
{
    debugControl = value;
}

int OrlaSystem::AllocateTree(tree& offered)
{
    // The loop goes on after a unit has taken something, since one tree can need several: a
    // comparator for its condition and the trigger unit for a pin action.
    for (const std::unique_ptr<OrlaComponent>& component : components) {
        if (component->Allocate(offered) == kAllocateError) {
            return kAllocateError;
        }
    }
    return kAllocateLookedAt;
}

bool OrlaSystem::ProgramHardware(int jobNumber, const char*& error)
{
    if (!components.empty()) {
        OrlaComponent& first = *components.front();
        uint32_t owner = 0;
        if (first.ReadNamedRegister(kDebugControl, debugControl, error) ||
            first.ReadNamedRegister(kOwnership, owner, error)) {
            return true;
        }
        // An owner value of 0x5 masks to 0x4 and is refused, while 0x3 masks to 0x2 and goes on to
        // the claim. The refusal happens before any unit is written.
        if ((owner & kOwnerBits) == kOwnedElsewhere) {
            return true;
        }
        if (first.WriteNamedRegister(kOwnership, kClaim, error)) {
            return true;
        }
    }
    for (std::size_t index = 0; index < components.size(); ++index) {
        if (components[index]->Program(jobNumber, error)) {
            // index + 1 includes the unit that failed, which may have been written in part: a
            // failure at index 1 releases units 0 and 1.
            DisableUnits(jobNumber, index + 1);
            return true;
        }
    }
    // Comes after the units because Program may change the cached value. By now every unit is
    // written, so a failure here releases them all.
    if (!components.empty() && components.front()->WriteNamedRegister(kDebugControl, debugControl, error)) {
        DisableUnits(jobNumber, components.size());
        return true;
    }
    return false;
}

void OrlaSystem::DisableUnits(int jobNumber, std::size_t count)
{
    // Units left armed for a job that is forgotten would fire and never be
    // released. DBG_CNTL is not written: the next load reads it afresh.
    const KeptErrorText kept;
    for (std::size_t index = 0; index < count; ++index) {
        components[index]->ReleaseJob(jobNumber);
    }
}

}  // namespace Orla
