// The analysis system of one vision-accelerator CPU: the debug units its
// debug logic announces in DBG_CAP and its emulation trigger unit, found once
// at construction, and the operations the API's entry points forward to it.
// It turns a host job tree into trees (orla_conversion.cpp), offers each to
// its units, claims the debug logic (DBG_OWN) and programs the units, takes
// jobs out of the hardware again, refreshes the units after a halt and
// answers which job stopped the core.
//
// DBG_CNTL is cached (GetDebugControl): loaded at the start of programming,
// release and the halt refresh, changed by the units and written back at the
// end of programming and release. The system-level registers go through the
// first unit's named access, with its error texts and records.
//
// One thread at a time calls into a system; it takes no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "EmuTgtLink.h"
#include "JobTreeNode.h"
#include "orla_component.h"
#include "orla_trees.h"

namespace Orla {

// What ProgramJob answers.
constexpr int kProgramDone = 0;
constexpr int kProgramFailed = 2;

class OrlaSystem {
public:
    // Reads DBG_CAP through the adapter (the host's, not owned, may be null)
    // and makes its breakpoint units, then its watchpoint units, then the
    // trigger unit; none when there is no adapter or DBG_CAP cannot be read.
    OrlaSystem(int systemId, Qx::Kel::Lumen::TgtAccess* targetAdapter);
    OrlaSystem(const OrlaSystem&) = delete;
    OrlaSystem& operator=(const OrlaSystem&) = delete;
    virtual ~OrlaSystem();

    // Converts the job's tree, fits every tree onto the units and programs
    // them: kProgramDone with error null, or kProgramFailed with its text.
    // The units forget a job that failed.
    virtual int ProgramJob(int jobNumber, const JobTreeNode* root, const char*& error);
    // Clears the hardware of every unit that holds the job and frees it;
    // true when a register access failed.
    virtual bool ReleaseJob(int jobNumber);
    // After a halt of the accelerator's control core: DBG_CNTL and every
    // unit's state read back. A failing access leaves its text in error.
    virtual void HaltRefresh(const char*& error);
    // From the state the last HaltRefresh read: the job whose unit stopped
    // the core, else -1.
    virtual int GetStopCpuJobNumber();
    // True at the first unit that counted for the job; no unit counts.
    virtual bool ReadCounterValue(int jobNumber, int counter, const char*& error);
    virtual bool IsPreciseHWBP(int jobNumber);
    // With the flag 0: whether the system has a breakpoint unit; false for
    // any other flag.
    virtual bool HasPreciseHWBP(uint8_t flag);

    // The job-tree conversion (orla_conversion.cpp): each step true when it
    // failed, which only happens when an object cannot be made. A node kind
    // or an operator the walk does not know is not reported.
    //
    // The job root's own action chain, its IF chain and what follows it (an
    // IF chain, then the chain of states), appended to trees in walk order.
    virtual bool ConvertJobTree(int jobNumber, const JobTreeNode* root, TreeList& trees);
    // An action chain of its own: one tree without condition.
    virtual bool ConvertActionList(const JobTreeNode* chain, int jobNumber, TreeList& trees);
    // An IF (or a state, whose IF chain is its sub) and the ELSE-IFs after
    // it: a tree each, with its actions and condition; none for an IF
    // without condition.
    virtual bool ConvertIfChain(const JobTreeNode* first, int jobNumber, TreeList& trees);
    // The actions into current (made when null), which is left to the
    // caller; an InitializeCounter driven by an event closes current into
    // trees and adds a counting tree.
    virtual bool ConvertActions(const JobTreeNode* chain, int jobNumber, std::unique_ptr<tree>& current,
                                TreeList& trees);
    // A comparison leaf, into an empty slot or as a child of the slot's node.
    virtual bool ConvertInput(const JobTreeNode& comparison, int jobNumber, Held<node>& slot);
    // An operator node over its operands, merged into the slot's node when
    // that has the same operator.
    virtual bool ConvertExpression(const JobTreeNode& expression, int jobNumber, Held<node>& slot);
    // Whether the operator makes a leaf ("==").
    virtual bool IsInputOperator(uint32_t op);
    virtual void DeleteTrees(TreeList& trees);

    virtual int GetId();
    virtual uint32_t GetDebugControl();
    virtual void SetDebugControl(uint32_t value);
    // Offers the tree to every unit in order: kAllocateLookedAt, or
    // kAllocateError at the first unit that failed.
    virtual int AllocateTree(tree& offered);
    // Claims the debug logic and programs every unit for the job; true on
    // failure, with the unit's text (none when another debugger holds the
    // logic). A failure disables again the units it had written.
    virtual bool ProgramHardware(int jobNumber, const char*& error);

private:
    // Releases the job from each of the first count units that holds it (a
    // comparator's control register written 0, a trigger channel's bits
    // cleared with its last job); their texts are dropped and the caller's
    // text kept.
    void DisableUnits(int jobNumber, std::size_t count);

    // Breakpoint units, then watchpoint units, then the trigger unit: the
    // order in which they are offered a tree, so that the trigger unit sees
    // what the comparator units covered. The first carries the system-level
    // accesses.
    std::vector<std::unique_ptr<OrlaComponent>> components;
    const int id;
    // The cached DBG_CNTL.
    uint32_t debugControl = 0;
};

}  // namespace Orla
