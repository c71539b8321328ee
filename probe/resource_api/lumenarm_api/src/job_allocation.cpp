// The analysis system's work on jobs: a job's entities offered to the
// resources in phases until each is served, the served settings written,
// released by job number, and the questions the host asks around a run of
// the CPU.
#include <algorithm>
#include <cstddef>

#include "combined_analysis_module.h"
#include "glacis_component.h"
#include "job_error.h"
#include "uLogManager.h"
#include "uLogger.h"

namespace LumenArm {

namespace {

using QX_KEL::uLogger;

constexpr int kFailure = -1;

constexpr const char kNotConvertible[] = "Current EVX does not support this job.";
constexpr const char kNoCycleProfile[] = "This silicon revision does not support CPU cycle profile.";
constexpr const char kNoResource[] = "There is no EVX resource to support this job.";
constexpr const char kTestJobDoesNotFit[] = "Current LUMENUNITs does not support this job.";

// The main phase serves the first three states; an entity of a later state
// ends it.
constexpr int kLastMainPhaseState = 2;
// The Glacis units get at most two passes over each entity.
constexpr int kGlacisPasses = 2;
constexpr uint64_t kLow32Bits = 0xFFFFFFFF;

// The core kinds whose resources answer the counter and timer reads of a
// job.
bool ResourcesCount(int coreKind)
{
    constexpr int kCountingKinds[] = {3, 9, 12, 13, 14, 21};
    return std::find(std::begin(kCountingKinds), std::end(kCountingKinds), coreKind) != std::end(kCountingKinds);
}

bool ConditionTaken(const CARMEntity& entity)
{
    return entity.condition != nullptr && entity.condition->taken;
}

void CollectConditionResources(const CIfCondition& node, std::vector<CARMAnalysisResource*>& into)
{
    into.insert(into.end(), node.resources.begin(), node.resources.end());
    for (const auto& child : node.children) {
        CollectConditionResources(*child, into);
    }
}

// Every resource the entities name: in any node of their condition trees
// and as an action's resource.
void CollectEntityResources(const EntityList& entities, std::vector<CARMAnalysisResource*>& into)
{
    for (const auto& entity : entities) {
        if (entity->condition != nullptr) {
            CollectConditionResources(*entity->condition, into);
        }
        for (const CEntityAction& action : entity->actions) {
            if (action.resource != nullptr) {
                into.push_back(action.resource);
            }
        }
    }
}

// The resources, then the Glacis units, visited in order until the visit
// answers true; whether one did.
template <typename Visit>
bool UntilOneAnswers(ResourceList& resources, ResourceList& glacisUnits, Visit visit)
{
    for (ResourceList* list : {&resources, &glacisUnits}) {
        for (auto& resource : *list) {
            if (visit(*resource)) {
                return true;
            }
        }
    }
    return false;
}

// The value of the job's counter among the counters, of the bits of the
// mask.
bool ReadFromCounters(const std::vector<CCounterTimer*>& counters, int job, int counterId, uint64_t mask,
                      uint64_t& value)
{
    for (CCounterTimer* counter : counters) {
        if (counter->GetJobNumber() == job && counter->GetCounterId() == counterId) {
            value = counter->GetValue() & mask;
            return true;
        }
    }
    return false;
}

bool ReadFromResources(ResourceList& resources, int job, int counterId, uint64_t& value, bool& overflow)
{
    return std::any_of(resources.begin(), resources.end(), [&](const auto& resource) {
        return resource->GetJobNumber() == job &&
               resource->ReadCounterValue(job, counterId, &value, &overflow) == kResultDone;
    });
}

bool ReadFromGlacisUnits(ResourceList& units, int job, int counterId, uint64_t& value, bool& overflow)
{
    for (auto& resource : units) {
        auto* const unit = dynamic_cast<GlacisComponent*>(resource.get());
        int32_t count = 0;
        if (unit != nullptr && unit->ReadUnitCounter(job, counterId, &count, &overflow) == kResultDone) {
            value = static_cast<uint32_t>(count);
            return true;
        }
    }
    return false;
}

// A counter or timer read: the system's counters first where it reads them
// so (their value cut to the mask), then the resources of the job where the
// core kind's resources count and the Glacis counters, these first for a
// timer.
int ReadJobCounter(CCombinedAnalysisModule& system, int job, int counterId, uint64_t mask, bool glacisFirst,
                   uint64_t& value, bool& overflow)
{
    overflow = false;
    if (system.countersFirst && ReadFromCounters(system.counters, job, counterId, mask, value)) {
        return kResultDone;
    }
    const auto fromResources = [&] {
        return ResourcesCount(system.coreKind) && ReadFromResources(system.resources, job, counterId, value, overflow);
    };
    const auto fromGlacisUnits = [&] {
        return ReadFromGlacisUnits(system.glacisUnits, job, counterId, value, overflow);
    };
    const bool read = glacisFirst ? fromGlacisUnits() || fromResources() : fromResources() || fromGlacisUnits();
    return read ? kResultDone : kResultFailed;
}

}  // namespace

int CCombinedAnalysisModule::ProgramJobTree(const JobTreeNode* root, int job, std::vector<int>& blockingJobs,
                                            const char*& error)
{
    SetTestMode(false);
    EntityList entities;
    if (ConvertJobTree(root, entities, job) != kJobTreeConverted) {
        error = kNotConvertible;
        return kFailure;
    }
    for (std::size_t index = 0; index < entities.size(); ++index) {
        entities[index]->DumpEntity(static_cast<int>(index));
    }
    if (ProgramJob(entities, blockingJobs)) {
        return 0;
    }
    error = kNoResource;
    QX_KEL::uLogManager& log = QX_KEL::uLogManager::Instance();
    if (coreKind != kCoreKindArm11) {
        log.PrintLine(uLogger::kMessage, "Arm ProgramLUMENUNIT: Subfamily value mis-match. Current subfamily value is%d .",
                      coreKind);
    } else if (!entities.empty() && !entities.front()->actions.empty() &&
               entities.front()->actions.front().kind == kActionKindInitializeTimer) {
        error = kNoCycleProfile;
    } else {
        log.PrintLine(uLogger::kMessage, "%s", "Arm ProgramLUMENUNIT: ERROR. Cannot count cycle time");
    }
    return kFailure;
}

int CCombinedAnalysisModule::TestJobTree(const JobTreeNode* root, int job, const char*& error)
{
    // Test mode ends with the call, also when it throws.
    struct TestModeScope {
        explicit TestModeScope(CCombinedAnalysisModule& system) : system(system) { system.SetTestMode(true); }
        ~TestModeScope() { system.SetTestMode(false); }
        CCombinedAnalysisModule& system;
    } scope(*this);

    EntityList entities;
    if (ConvertJobTree(root, entities, job) != kJobTreeConverted || !TestJob(entities)) {
        error = kTestJobDoesNotFit;
        return kFailure;
    }
    return 0;
}

void CCombinedAnalysisModule::SetTestMode(bool on)
{
    testMode = on;
}

int CCombinedAnalysisModule::AllocateJob(EntityList& entities, std::vector<int>& blockingJobs, bool useTestUnits)
{
    jobResources_.clear();

    // The Cortex-M phase: entities without a comparison, to every resource.
    if (cortexM) {
        for (const auto& entity : entities) {
            CIfCondition* condition = entity->condition.get();
            if (condition == nullptr || !condition->children.empty()) {
                continue;
            }
            for (auto& resource : resources) {
                if (condition->taken) {
                    break;
                }
                resource->AllocateUnconditional(*entity);
            }
            if (AllActionsTaken(entity->actions)) {
                condition->taken = true;
            }
        }
    }

    // The main phase.
    for (const auto& entity : entities) {
        if (entity->stateNumber > kLastMainPhaseState) {
            break;
        }
        if (entity->condition == nullptr) {
            continue;
        }
        for (auto& resource : resources) {
            if (entity->condition->taken) {
                break;
            }
            resource->Allocate(*entity);
        }
    }

    // The Glacis phase starts every entity afresh, which forgets the
    // resources of the actions; they are recorded first.
    const bool allTaken = std::all_of(entities.begin(), entities.end(),
                                      [](const auto& entity) { return ConditionTaken(*entity); });
    if (!allTaken) {
        CollectEntityResources(entities, jobResources_);
        ResourceList& units = useTestUnits ? glacisTestUnits : glacisUnits;
        for (const auto& entity : entities) {
            entity->ResetAllocation();
            CIfCondition* condition = entity->condition.get();
            for (int pass = 0; pass < kGlacisPasses; ++pass) {
                for (auto& unit : units) {
                    unit->Allocate(*entity);
                    unit->AllocateUnconditional(*entity);
                }
                if (entity->IsFullyAllocated()) {
                    break;
                }
                if (condition != nullptr && AllActionsTaken(entity->actions) && condition->children.empty()) {
                    condition->taken = true;
                }
            }
            if (condition != nullptr && !entity->IsFullyAllocated()) {
                condition->taken = false;
            }
        }
    }
    CollectEntityResources(entities, jobResources_);

    for (const auto& entity : entities) {
        if (entity->condition == nullptr) {
            return kResultFailed;
        }
        if (entity->condition->taken) {
            continue;
        }
        for (const int blocking : entity->condition->blockingJobs) {
            if (blocking != jobNumber &&
                std::find(blockingJobs.begin(), blockingJobs.end(), blocking) == blockingJobs.end()) {
                blockingJobs.push_back(blocking);
            }
        }
        return kResultFailed;
    }
    return kResultDone;
}

bool CCombinedAnalysisModule::ProgramJob(EntityList& entities, std::vector<int>& blockingJobs)
{
    try {
        if (AllocateJob(entities, blockingJobs, false) != kResultDone) {
            UndoAllocation(entities);
            return false;
        }
    } catch (...) {
        UndoAllocation(entities);
        throw;
    }
    // Every resource is asked, not only those serving the job: one with
    // nothing to write answers without touching the hardware.
    const bool failed = UntilOneAnswers(resources, glacisUnits, [this](CARMAnalysisResource& resource) {
        return ProgramBracketed(resource) == kResultFailed;
    });
    if (failed) {
        throw JobError(kTargetAccessFailed);
    }
    return true;
}

int CCombinedAnalysisModule::ProgramBracketed(CARMAnalysisResource& resource)
{
    // The trace macrocell's events program through the register file, whose
    // writes are bracketed by the macrocell's own programming bit.
    if (dynamic_cast<CETMEvent*>(&resource) != nullptr) {
        return resource.ProgramLumenTools();
    }
    target->HostOperation12();
    int result = kResultFailed;
    try {
        result = resource.ProgramLumenTools();
    } catch (...) {
        // The host's bracket is closed whatever the resource did.
        target->HostOperation13();
        throw;
    }
    target->HostOperation13();
    return result;
}

bool CCombinedAnalysisModule::TestJob(EntityList& entities)
{
    std::vector<int> dropped;
    bool fits = false;
    try {
        fits = AllocateJob(entities, dropped, true) == kResultDone;
    } catch (...) {
        UndoAllocation(entities);
        throw;
    }
    UndoAllocation(entities);
    for (auto& unit : glacisTestUnits) {
        if (auto* const glacis = dynamic_cast<GlacisComponent*>(unit.get())) {
            glacis->ResetUnit();
        }
    }
    return fits;
}

void CCombinedAnalysisModule::UndoAllocation(const EntityList& entities)
{
    CollectEntityResources(entities, jobResources_);
    std::sort(jobResources_.begin(), jobResources_.end());
    jobResources_.erase(std::unique(jobResources_.begin(), jobResources_.end()), jobResources_.end());
    for (CARMAnalysisResource* resource : jobResources_) {
        resource->Reset();
    }
    jobResources_.clear();
    // A resource that took a part of the job without naming itself in the
    // entities still carries the job's number.
    for (auto& resource : resources) {
        if (resource->GetJobNumber() == jobNumber) {
            resource->CancelAllocation();
        }
    }
    // A Glacis unit left allocated was allocated for this job (the units
    // are programmed right after a job fits); programming it with a later
    // job would write what this one asked.
    for (ResourceList* units : {&glacisUnits, &glacisTestUnits}) {
        for (auto& unit : *units) {
            if (dynamic_cast<GlacisComponent*>(unit.get()) != nullptr) {
                unit->CancelAllocation();
            }
        }
    }
}

void CCombinedAnalysisModule::ReleaseJob(int job)
{
    UntilOneAnswers(resources, glacisUnits, [job](CARMAnalysisResource& resource) {
        resource.ReleaseLumenTool(job);
        return false;
    });
}

int CCombinedAnalysisModule::PreRun()
{
    QX_KEL::uLogManager::Instance().PrintLine(uLogger::kMessage, "%s", "Start to call prerun one by one");
    UntilOneAnswers(resources, glacisUnits, [](CARMAnalysisResource& resource) {
        resource.PreRun();
        return false;
    });
    return 0;
}

int CCombinedAnalysisModule::GetStopCpuJobNumber()
{
    int stopJob = -1;
    UntilOneAnswers(resources, glacisUnits, [&stopJob](CARMAnalysisResource& resource) {
        const int answer = resource.GetStopCpuJobNumber(0);
        if (stopJob < 0 && answer >= 0) {
            stopJob = answer;
        }
        return false;
    });
    return stopJob;
}

bool CCombinedAnalysisModule::HasPreciseHWBP(bool flag)
{
    return UntilOneAnswers(resources, glacisUnits,
                           [flag](CARMAnalysisResource& resource) { return resource.HasPreciseHWBP(flag); });
}

bool CCombinedAnalysisModule::IsPreciseHWBP(int job)
{
    return UntilOneAnswers(resources, glacisUnits,
                           [job](CARMAnalysisResource& resource) { return resource.IsPreciseHWBP(job); });
}

int CCombinedAnalysisModule::HaltRefresh()
{
    for (CCounterTimer* counter : counters) {
        counter->RefreshValue();
    }
    return 0;
}

int CCombinedAnalysisModule::ReadCounterValue(int job, int counterId, uint64_t& value, bool& overflow)
{
    return ReadJobCounter(*this, job, counterId, kLow32Bits, false, value, overflow);
}

int CCombinedAnalysisModule::ReadTimerValue(int job, int timerId, uint64_t& value, bool& overflow)
{
    return ReadJobCounter(*this, job, timerId, ~uint64_t{0}, true, value, overflow);
}

}  // namespace LumenArm
