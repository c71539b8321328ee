// The bases of every debug resource that an Arm CPU's analysis system can
// program for a job: a comparator, a counter, a trigger unit, a cross-trigger
// interface, ... The analysis system owns one object per hardware resource
// and drives it only through the virtual operations of CARMAnalysisResource,
// declared in the order the system relies on: it offers each job entity
// (Allocate, AllocateUnconditional), writes what was taken
// (ProgramLumenTools), asks after a halt which job stopped the CPU, reads
// counters and releases a job's resources by its number.
//
// A resource reaches the target only through the host's adapter, by register
// name (GetRegisterId, then ReadRegister or WriteRegister by id), and takes
// no lock: one thread at a time calls into an analysis system.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "EmuTgtLink.h"
#include "job_model.h"

namespace LumenArm {

// The id of a register that no lookup gave.
constexpr uint32_t kNoRegisterId = 0xFFFFFFFF;

// What ProgramLumenTools, Allocate, AllocateUnconditional and
// ReadCounterValue answer. Whether an entity is served is told by the taken
// flags of its condition and actions, not by the code: a resource may take a
// condition and still answer kResultNotServed.
constexpr int kResultDone = 0;
// Nothing to do, or the entity is not for this resource; the caller goes on
// with the next resource.
constexpr int kResultNotServed = 2;
// A target access failed, or the resource cannot serve the entity.
constexpr int kResultFailed = 9;

// Resource states.
constexpr int kStateFree = 0;
// Settings written to the hardware.
constexpr int kStateProgrammed = 1;
// Bound to a job entity, not yet written.
constexpr int kStateAllocated = 2;
// A performance counter programmed and started.
constexpr int kStateCounting = 3;
// Bound to an entity without actions; programming frees it again.
constexpr int kStateReserved = 4;

class CARMAnalysisResource {
public:
    // The adapter is the host's, not owned, and outlives the resource. No
    // hardware is touched.
    explicit CARMAnalysisResource(Qx::Kel::Lumen::TargetAdapter* targetAdapter);
    CARMAnalysisResource(const CARMAnalysisResource&) = delete;
    CARMAnalysisResource& operator=(const CARMAnalysisResource&) = delete;

    // When the resource serves the job: frees it and clears its hardware;
    // true when it did (some resources answer true in any case).
    virtual bool ReleaseLumenTool(int jobNumber) = 0;
    virtual ~CARMAnalysisResource() = default;
    // Writes the allocated settings into the hardware.
    virtual int ProgramLumenTools() = 0;
    // Tries to serve the entity's condition and one of its actions.
    virtual int Allocate(CARMEntity& entity) = 0;
    // Frees the resource: state Free. Subclasses also forget the job and
    // clear their register image.
    virtual void Reset();
    // Undoes an allocation that was not written: Reset when IsAllocated.
    virtual void CancelAllocation();
    // Keeps and puts back a copy of the register image around a trial
    // allocation; nothing here.
    virtual void SaveState();
    virtual void RestoreState();
    // After a halt: the job whose event stopped the CPU, else -1; counters
    // latch their value here. The argument is not used. -1 here.
    virtual int GetStopCpuJobNumber(int unused);
    // kResultDone with the latched value and overflow flag when the resource
    // counts for the job; kResultFailed here.
    virtual int ReadCounterValue(int jobNumber, int counterIndex, uint64_t* value, bool* overflow);
    // Whether the resource is the job's precise hardware breakpoint; false
    // here.
    virtual bool IsPreciseHWBP(int jobNumber);
    // Whether the resource can give a precise hardware breakpoint, with the
    // host's flag passed through; false here.
    virtual bool HasPreciseHWBP(bool flag);
    // Before the target runs; nothing here.
    virtual void PreRun();
    // The first allocation pass, of entities whose condition has no
    // children; kResultDone here.
    virtual int AllocateUnconditional(CARMEntity& entity);
    // The Arm face of the adapter for kind 0 (kArmTargetAdapterInterface):
    // the adapter itself when it is one, else what its GetExtension gives.
    // Null for a null adapter or another kind, without asking the adapter.
    virtual Qx::Kel::Lumen::ArmTargetAdapter* ToArmTargetAdapter(Qx::Kel::Lumen::TargetAdapter* adapter, int kind);
    virtual bool IsFree();
    // Allocated or Reserved.
    virtual bool IsAllocated();
    virtual bool IsCounting();
    // Claims the action of the list for the condition's job. A resource that
    // is not free adds its own job to the condition's blocking jobs (again
    // when it is there already), puts its saved image back and answers
    // false, leaving the action and the condition as they are. Otherwise the
    // action is taken by this resource, the condition too when that was its
    // last untaken action, and the resource is the condition's, Allocated.
    virtual bool Bind(CIfCondition& condition, std::list<CEntityAction>& actions, CEntityAction& action);
    // 0 for a little-endian target, anything else for a big-endian one, from
    // the host's "REG_ENDIAN": -1 while the name is not found (asked again
    // at the next call); read once, an unreadable register counting 1.
    virtual int GetEndianness();

    int GetJobNumber() const { return jobNumber; }
    int GetState() const { return state; }

protected:
    // The id of the named register (of the stem with the number appended,
    // "%s%d") when the adapter's lookup answers a result that is not
    // negative; none for a null adapter.
    std::optional<uint32_t> FindRegister(const char* name);
    std::optional<uint32_t> FindRegister(const char* stem, int number);

    Qx::Kel::Lumen::TargetAdapter* const targetAdapter;
    int state = kStateFree;
    // The job of the entity served; -1 for none.
    int jobNumber = -1;
    // The value of "REG_ENDIAN"; -1 until read.
    int endianness = -1;
};

// The error record of a register name the adapter does not know:
// "lumenarm_api: Get Register ID failed for the name: <name>".
void LogRegisterLookupFailure(const char* name);

// The resources of one analysis system, in allocation and programming
// order.
using ResourceList = std::vector<std::unique_ptr<CARMAnalysisResource>>;

// The base of the counters whose value the analysis system reads by job
// number and counter id, and refreshes at a halt.
class CCounterTimer : public CARMAnalysisResource {
public:
    // unitNumber numbers the hardware counter as the subclass does.
    CCounterTimer(Qx::Kel::Lumen::TargetAdapter* targetAdapter, int unitNumber);

    // No counter id, value 0.
    virtual void ResetCounter();
    // The value last read from the hardware.
    virtual uint64_t GetValue();
    // Reads the counter into the value; nothing here.
    virtual void RefreshValue();
    virtual int GetUnitNumber();

    int GetCounterId() const { return counterId; }

protected:
    // The counter id (the action's targetId) of the job's counting actions;
    // -1 until allocated.
    int counterId = -1;
    int unitNumber;
    uint64_t value = 0;
};

}  // namespace LumenArm
