// The library's exports.
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLink.h"
#include "EmuTgtLinkTesting.h"
#include "adapter_events.h"
#include "models/model_registry.h"
#include "simulated_processors.h"

using EmuTgtLinkSimulation::SimulatedProcessors;
using EmuTgtLinkSimulation::SimulatedTarget;

namespace {

// What the control function answers: the action's answer on the simulated
// processor of that name, or failed for a processor that is not simulated.
// No exception leaves the library.
template <typename Answer, typename Action>
Answer OnProcessor(const char* globalName, Answer failed, Action&& action)
{
    // A null name gets the failure answer here, before any lookup sees it, so the functions below
    // need no check of their own for it.
    if (globalName == nullptr) {
        return failed;
    }
    try {
        // The shared pointer is held until the action returns, so the target stays alive while the
        // action works on it.
        const auto target = SimulatedProcessors::Instance().FindTarget(globalName);
        // The type of `failed` fixes Answer, and the action's result is converted to it. Callers
        // therefore spell the type out where a bare literal would give another one, as with
        // int64_t{-1} or the cast null pointer of EmuTgtLinkTest_AccessLog.
        return target != nullptr ? action(*target) : failed;
    } catch (const std::exception&) {
        return failed;
    }
}

}  // namespace

// Answers 0 with the adapter stored, or -1 with `*adapter` left as it was. NewTargetAdapter is an
// alias of this symbol, so a change here changes both exports.
int NewTgtAccess(const char* cpu, Qx::Kel::Lumen::TargetAdapter** adapter)
{
    if (cpu == nullptr || adapter == nullptr) {
        return -1;
    }
    try {
        SimulatedProcessors& processors = SimulatedProcessors::Instance();
        Qx::Kel::Lumen::TargetAdapter* found = processors.Find(cpu);
        const std::shared_ptr<SimulatedTarget> target = processors.FindTarget(cpu);
        // The adapter and the simulated target are looked up separately. An adapter without a
        // target is still handed out; one whose target has the only-through-adapters feature is
        // refused although it was found.
        if (found == nullptr || (target != nullptr && target->HasFeature(kEmuTgtLinkFeatureOnlyThroughAdapters))) {
            return -1;
        }
        *adapter = found;
        return 0;
    } catch (const std::exception&) {
        return -1;
    }
}

// Destroys nothing: the call is only counted on the target the adapter belongs to, and an adapter
// without a target is passed over.
void FreeTgtAccess(Qx::Kel::Lumen::TargetAdapter* adapter)
{
    if (adapter == nullptr) {
        return;
    }
    try {
        if (const auto target = SimulatedProcessors::Instance().TargetOf(adapter)) {
            target->CountFree();
        }
    } catch (const std::exception&) {
        // Nothing was counted; the adapter stays the library's either way.
    }
}

// One function under both names.
int NewTargetAdapter(const char* name, Qx::Kel::Lumen::TargetAdapter** adapter) __attribute__((alias("NewTgtAccess")));

int GetNumCpu()
{
    try {
        // The names are fetched anew on each call, here and in GetCpuName, so an index is good
        // only while the set of processors stays the same. A failure answers 0, which reads like
        // an empty list.
        return static_cast<int>(SimulatedProcessors::Instance().CpuNames().size());
    } catch (const std::exception&) {
        return 0;
    }
}

int GetCpuName(int index, char* buffer, int size)
{
    // At least one byte is needed for the terminator, so a size of 0 or less is refused before
    // anything is written.
    if (buffer == nullptr || size < 1) {
        return -1;
    }
    // Emptied before the lookup, so that an index out of range or an exception leaves the caller
    // an empty string instead of old bytes.
    buffer[0] = '\0';
    try {
        const std::vector<std::string> names = SimulatedProcessors::Instance().CpuNames();
        if (index < 0 || static_cast<std::size_t>(index) >= names.size()) {
            return -1;
        }
        const std::string& name = names[static_cast<std::size_t>(index)];
        // One byte is kept for the terminator: a name of 10 characters and a size of 5 copy
        // min(10, 4) = 4 characters and put the zero at buffer[4]. A name cut short still answers
        // 0.
        const std::size_t copied = std::min(name.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(buffer, name.data(), copied);
        buffer[copied] = '\0';
        return 0;
    } catch (const std::exception&) {
        return -1;
    }
}

bool EmuTgtLinkTest_SimulateProcessor(const char* globalName, bool arm, bool state)
{
    if (globalName == nullptr || *globalName == '\0') {
        return false;
    }
    try {
        // Simulate's answer decides only whether the addition is announced; the caller gets true
        // either way. The announcement comes after it, so that a consumer which looks the
        // processor up on hearing of it does so after the change.
        if (SimulatedProcessors::Instance().Simulate(globalName, arm, state)) {
            EmuTgtLinkSimulation::AnnounceAdded({globalName});
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool EmuTgtLinkTest_RemoveProcessor(const char* globalName)
{
    if (globalName == nullptr) {
        return false;
    }
    try {
        // Only a removal that took place is announced, and only once it is done. An exception from
        // the announcement answers false although the processor is already gone.
        if (!SimulatedProcessors::Instance().Remove(globalName)) {
            return false;
        }
        EmuTgtLinkSimulation::AnnounceRemoved(globalName);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int EmuTgtLinkTest_FreeCount(const char* globalName)
{
    // -1 stands for a processor that is not simulated, so that it differs from a count of 0.
    return OnProcessor(globalName, -1, [](SimulatedTarget& target) { return target.FreeCount(); });
}

bool EmuTgtLinkTest_SetProcessorInfo(const char* globalName, uint32_t idWord, uint32_t number,
                                     const char* processorName)
{
    // Capturing by reference is sound here and in the functions below, because OnProcessor runs
    // the action before it returns and keeps no copy of it.
    return OnProcessor(globalName, false, [&](SimulatedTarget& target) {
        target.SetDescription(idWord, number, processorName);
        return true;
    });
}

bool EmuTgtLinkTest_SetDebugPort(const char* globalName, const char* debugPortName)
{
    return OnProcessor(globalName, false, [&](SimulatedTarget& target) {
        // A null name becomes an empty string, whereas EmuTgtLinkTest_SetProcessorInfo hands its
        // name on as given.
        target.SetDebugPort(debugPortName != nullptr ? debugPortName : "");
        return true;
    });
}

bool EmuTgtLinkTest_SetFeature(const char* globalName, int feature, bool on)
{
    // The target's own answer is passed on, so false means either an unknown processor or a
    // feature the target did not accept.
    return OnProcessor(globalName, false, [&](SimulatedTarget& target) { return target.SetFeature(feature, on); });
}

bool EmuTgtLinkTest_AddThumbRange(const char* globalName, uint32_t first, uint32_t last)
{
    return OnProcessor(globalName, false, [&](SimulatedTarget& target) {
        target.AddThumbRange(first, last);
        return true;
    });
}

bool EmuTgtLinkTest_Poke(const char* globalName, uint16_t page, uint64_t address, uint32_t value)
{
    // A program that a trace unit's core is to run has to be placed in page 0, as TraceCoreRun
    // fetches its instructions from there.
    return OnProcessor(globalName, false, [&](SimulatedTarget& target) {
        target.Poke(page, address, value);
        return true;
    });
}

bool EmuTgtLinkTest_Peek(const char* globalName, uint16_t page, uint64_t address, uint32_t* value)
{
    // The pointer is tested first, and `*value` is written only once the processor is found; on
    // failure it keeps what it held.
    return value != nullptr && OnProcessor(globalName, false, [&](SimulatedTarget& target) {
               *value = target.Peek(page, address);
               return true;
           });
}

bool EmuTgtLinkTest_SetRegister(const char* globalName, const char* reg, uint64_t value)
{
    // A traced run starts from the registers named "PC" and "R0" to "R12" and uses the low 32 bits
    // of each.
    return reg != nullptr && OnProcessor(globalName, false, [&](SimulatedTarget& target) {
               target.SetRegister(reg, value);
               return true;
           });
}

bool EmuTgtLinkTest_GetRegister(const char* globalName, const char* reg, uint64_t* value)
{
    return reg != nullptr && value != nullptr && OnProcessor(globalName, false, [&](SimulatedTarget& target) {
               *value = target.GetRegister(reg);
               return true;
           });
}

bool EmuTgtLinkTest_SetInstructionBudget(const char* globalName, uint64_t budget)
{
    // TraceCoreRun takes a budget of 0 as the default budget, not as a run of no instructions. A
    // branch to itself ends the run earlier.
    return OnProcessor(globalName, false, [&](SimulatedTarget& target) {
        target.SetInstructionBudget(budget);
        return true;
    });
}

bool EmuTgtLinkTest_InjectFault(const char* globalName, int kind, uint64_t which, const char* reg, int result)
{
    return OnProcessor(globalName, false,
                       [&](SimulatedTarget& target) { return target.InjectFault(kind, which, reg, result); });
}

bool EmuTgtLinkTest_QueueReads(const char* globalName, uint16_t page, uint64_t address, const uint32_t* values,
                               uint32_t count)
{
    // Null values are accepted only together with a count of 0.
    return (values != nullptr || count == 0) && OnProcessor(globalName, false, [&](SimulatedTarget& target) {
               target.QueueReads(page, address, values, count);
               return true;
           });
}

int EmuTgtLinkTest_AddHook(const char* globalName, uint16_t page, uint64_t first, uint64_t last,
                           EmuTgtLinkTest_MemoryHook_t read, EmuTgtLinkTest_MemoryHook_t write, void* context)
{
    // The id answered is the one EmuTgtLinkTest_RemoveHook takes; -1 is the answer for an unknown
    // processor.
    return OnProcessor(globalName, -1, [&](SimulatedTarget& target) {
        return target.AddHook(page, first, last, read, write, context);
    });
}

int EmuTgtLinkTest_AddRegisterHook(const char* globalName, const char* reg, EmuTgtLinkTest_RegisterHook_t read,
                                   EmuTgtLinkTest_RegisterHook_t write, void* context)
{
    if (reg == nullptr) {
        return -1;
    }
    return OnProcessor(globalName, -1,
                       [&](SimulatedTarget& target) { return target.AddRegisterHook(reg, read, write, context); });
}

bool EmuTgtLinkTest_RemoveHook(const char* globalName, int hookId)
{
    return OnProcessor(globalName, false, [&](SimulatedTarget& target) { return target.RemoveHook(hookId); });
}

const char* EmuTgtLinkTest_AccessLog(const char* globalName)
{
    return OnProcessor(globalName, static_cast<const char*>(nullptr),
                       [](SimulatedTarget& target) { return target.AccessLog(); });
}

int64_t EmuTgtLinkTest_AccessLogCalls(const char* globalName)
{
    // The count is made signed so that -1 can stand for failure, apart from a log with no calls
    // yet.
    return OnProcessor(globalName, int64_t{-1},
                       [](SimulatedTarget& target) { return static_cast<int64_t>(target.AccessLogCalls()); });
}

bool EmuTgtLinkTest_Reset(const char* globalName)
{
    return OnProcessor(globalName, false, [](SimulatedTarget& target) {
        // The target is reset before its models are taken out of the registry. Models left there
        // would stay registered without the hooks they work through, so a caller has to place its
        // models again after a reset.
        target.Reset();
        // The reset dropped the models' hooks.
        EmuTgtLinkSimulation::ModelRegistry::Instance().RemoveAllOn(target);
        return true;
    });
}
