// The C API of the core debug-resource libraries: lumenarm_api for the Arm
// CPUs, OrlaApi for the vision accelerator. The debugger host's
// event-triggering framework binds the entries by name and calls them per
// CPU, one thread at a time: it creates an analysis system under a system id
// of its own choosing over the CPU's target adapter, programs job trees onto
// the CPU's debug resources job by job, asks for their state after the CPU
// halts, releases the jobs and at last the system.
//
// lumenarm_api exports every entry but the six marked OrlaApi only; OrlaApi
// exports every entry but BreakpointSizeIsRequired.
//
// Every entry that can fail answers -1 (or false, or all 64 bits set for the
// reads) and stores in its error argument a pointer to a text the library
// owns; the caller never frees it and reads it before the next call. Which
// entries write the error text, and when, is each library's own. The host
// owns the target adapter (kept alive while the system lives), the device
// database (read while the system is built), the job trees (read during the
// call) and the blocking-jobs list (appended to in place, on one runtime
// heap with the library).
#pragma once

#include <cstdint>
#include <vector>

#include "EmuTgtLink.h"
#include "JobTreeNode.h"
#include "chip_id_lookup.h"
#include "platform/export.h"

// 0, or -1: the CPU cannot be served (a simulator, a core whose advanced
// mode is off, a target that cannot be reached).
QX_EXPORT_C int CreateSystem(int systemId, Qx::Kel::Lumen::TargetAdapter* target,
                             Qx::Kel::Trace::CChipIdLookup* devices, char** error);
// Destroys the id's system; 0 always. The second argument is not read.
QX_EXPORT_C int ReleaseSystem(int systemId, void* unused);
// Fits the job tree onto the system's resources and programs them: 0, or -1
// with the reason; the jobs holding resources the job needed are appended
// to blockingJobs.
QX_EXPORT_C int ProgramLUMENUNIT(const JobTreeNode* root, int systemId, int jobNumber,
                                 std::vector<int>* blockingJobs, char** error);
// Whether the job would fit, with nothing programmed or left allocated.
QX_EXPORT_C int ProgramLUMENUNITInTestMode(const JobTreeNode* root, int systemId, int jobNumber, char** error);
QX_EXPORT_C int ReleaseLumenTools(int systemId, int jobNumber, char** error);
// Before the CPU runs.
QX_EXPORT_C int LumenToolsPreRun(int systemId, char** error);
// After a halt: the job's counter or timer, its overflow flag in *overflow.
QX_EXPORT_C uint64_t ReadCounterValue(int systemId, int jobNumber, int counterIndex, bool* overflow, char** error);
QX_EXPORT_C uint64_t ReadTimerValue(int systemId, int jobNumber, int timerIndex, bool* overflow, char** error);
QX_EXPORT_C bool HasPreciseHWBP(int systemId, bool flag, char** error);
QX_EXPORT_C bool IsPreciseHWBP(int systemId, int jobNumber, char** error);
// After a halt: the job that stopped the CPU, or -1.
QX_EXPORT_C int GetStopCpuJobNumber(int systemId, char** error);
// After a halt: the resources refresh what they hold.
QX_EXPORT_C int DSPHaltRefresh(int systemId, char** error);
QX_EXPORT_C int GetCurrentState(int systemId, int state, char** error);
QX_EXPORT_C int ResetSystem(int systemId, char** error);
QX_EXPORT_C int UpdateMemoryMap(int systemId, char** error);
// lumenarm_api only: whether the host must give breakpoint sizes.
QX_EXPORT_C int BreakpointSizeIsRequired(int systemId, int* required, char** error);

// OrlaApi only.
QX_EXPORT_C int EnableAllLumenTools(int systemId, char** error);
QX_EXPORT_C int DisableAllLumenTools(int systemId, char** error);
QX_EXPORT_C int DisableLumenTools(int systemId, int jobNumber, int first, int second, char** error);
QX_EXPORT_C int ProgramLUMENUNITInDetectMode(const JobTreeNode* root, int systemId, int jobNumber, char** error);
QX_EXPORT_C int CanAccessWhileRunning(int systemId, char** error);
QX_EXPORT_C int CanAccessRegardlessOfExecution(int systemId, char** error);

// The entries' types, for a host that binds them by name.
using CreateSystemFunction = decltype(&CreateSystem);
using ReleaseSystemFunction = decltype(&ReleaseSystem);
using ProgramLUMENUNITFunction = decltype(&ProgramLUMENUNIT);
using ProgramLUMENUNITInTestModeFunction = decltype(&ProgramLUMENUNITInTestMode);
using ReleaseLumenToolsFunction = decltype(&ReleaseLumenTools);
using LumenToolsPreRunFunction = decltype(&LumenToolsPreRun);
using ReadCounterValueFunction = decltype(&ReadCounterValue);
using ReadTimerValueFunction = decltype(&ReadTimerValue);
using HasPreciseHWBPFunction = decltype(&HasPreciseHWBP);
using IsPreciseHWBPFunction = decltype(&IsPreciseHWBP);
using GetStopCpuJobNumberFunction = decltype(&GetStopCpuJobNumber);
using DSPHaltRefreshFunction = decltype(&DSPHaltRefresh);
using GetCurrentStateFunction = decltype(&GetCurrentState);
using ResetSystemFunction = decltype(&ResetSystem);
using UpdateMemoryMapFunction = decltype(&UpdateMemoryMap);
using BreakpointSizeIsRequiredFunction = decltype(&BreakpointSizeIsRequired);
using EnableAllLumenToolsFunction = decltype(&EnableAllLumenTools);
using DisableAllLumenToolsFunction = decltype(&DisableAllLumenTools);
using DisableLumenToolsFunction = decltype(&DisableLumenTools);
using ProgramLUMENUNITInDetectModeFunction = decltype(&ProgramLUMENUNITInDetectMode);
using CanAccessWhileRunningFunction = decltype(&CanAccessWhileRunning);
using CanAccessRegardlessOfExecutionFunction = decltype(&CanAccessRegardlessOfExecution);
