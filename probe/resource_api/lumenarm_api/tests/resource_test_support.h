// What the tests of the resources and the analysis system share: a
// processor of the test's own on the simulated target, what its access log
// and the trace-side log gained, and job entities built straight in the job
// model.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "arm11_counters.h"
#include "combined_analysis_module.h"
#include "cortex_a_counters.h"
#include "cortex_m_comparators.h"
#include "cortex_m_dwt.h"
#include "cti_emu_ext_counter.h"
#include "cti_module.h"
#include "debug_comparators.h"
#include "embedded_watchpoints.h"
#include "etm_counter.h"
#include "etm_event_kinds.h"
#include "glacis_breakpoints.h"
#include "glacis_counter.h"
#include "itm_sw_msg_trace.h"
#include "job_model.h"
#include "trigger_control.h"
#include "trace_log_testing/trace_log_capture.h"

namespace LumenArmTesting {

using LogTail = EmuTgtLinkTesting::AccessLogTail;

// The records of the trace-side log written since the capture was made, as
// their record letter and message: "E lumenarm_api: ...", "M ARM A9 ...".
inline std::vector<std::string> LoggedRecords(const QxTesting::TraceLogCapture& log)
{
    return log.Records();
}

// A trace macrocell's resource: "ETMTrigger", "ETMStorePC", "ETMStoreData",
// "ETMCounter<n>" with its "ETMEnable<n>" and "ETMReload<n>", and
// "ETMSeq<from><to>" for a sequencer transition; empty for any other.
inline std::string DescribedTraceResource(LumenArm::CARMAnalysisResource& resource)
{
    using namespace LumenArm;
    if (auto* const counter = dynamic_cast<CETMCounter*>(&resource)) {
        return "ETMCounter" + std::to_string(counter->GetUnitNumber());
    }
    if (dynamic_cast<CETMTriggerEvent*>(&resource) != nullptr) {
        return "ETMTrigger";
    }
    if (dynamic_cast<CETMStorePCEvent*>(&resource) != nullptr) {
        return "ETMStorePC";
    }
    if (dynamic_cast<CETMStoreDataEvent*>(&resource) != nullptr) {
        return "ETMStoreData";
    }
    if (auto* const event = dynamic_cast<CETMCounterEvent*>(&resource)) {
        return (dynamic_cast<CETMCounterEnableEvent*>(event) != nullptr ? "ETMEnable" : "ETMReload") +
               std::to_string(event->GetIndex() + 1);
    }
    if (auto* const transition = dynamic_cast<CETMStateTransitionEvent*>(&resource)) {
        return "ETMSeq" + std::to_string(transition->GetFromState()) + std::to_string(transition->GetToState());
    }
    return "";
}

// A Cortex-M core's resource or a run counter as Described names it; empty
// for any other.
inline std::string DescribedCortexMResource(LumenArm::CARMAnalysisResource& resource)
{
    using namespace LumenArm;
    if (auto* const fp = dynamic_cast<M3FP_DebugComparator*>(&resource)) {
        return "FP" + std::to_string(fp->GetIndex());
    }
    if (auto* const dwt = dynamic_cast<M3DWT_DebugComparator*>(&resource)) {
        return "DW" + std::to_string(dwt->GetIndex());
    }
    if (auto* const counter = dynamic_cast<M3DWT_Counter*>(&resource)) {
        return "DC" + std::to_string(counter->GetCounterIndex());
    }
    if (dynamic_cast<M3DWT_Evt_Trace*>(&resource) != nullptr) {
        return "DWTEvt";
    }
    if (dynamic_cast<ITMSwMsgTrace*>(&resource) != nullptr) {
        return "ITM";
    }
    if (dynamic_cast<CTIEmuExtCounter*>(&resource) != nullptr) {
        return "Run";
    }
    return "";
}

// The resources of a list, in order: "B<n>" for a breakpoint comparator
// ("B<n>c" when context-capable), "W<n>" for a watchpoint, each with "v6"
// before it for the ARMv6 classes; "EW<n>" for an embedded watchpoint unit;
// "PMU<n>" for a Cortex-A performance counter (31 the cycle counter),
// "PMN<n>" for an ARM11 one; "Trigger" for the trigger control, "CTI" for
// the cross-trigger interface, "Light" for the Glacis trigger unit of a
// core without one, the trace macrocell's resources as
// DescribedTraceResource; a Cortex-M core's "FP<n>" (breakpoint unit),
// "DW<n>" (DWT comparator), "DC<n>" (DWT counter), "DWTEvt" and "ITM";
// "Run" for an external run counter; "?" for any other resource.
inline std::string Described(const LumenArm::ResourceList& resources)
{
    std::string text;
    for (const auto& resource : resources) {
        text += text.empty() ? "" : " ";
        const std::string traceResource = DescribedTraceResource(*resource);
        if (!traceResource.empty()) {
            text += traceResource;
            continue;
        }
        const std::string cortexM = DescribedCortexMResource(*resource);
        if (!cortexM.empty()) {
            text += cortexM;
            continue;
        }
        auto* const breakpoint = dynamic_cast<LumenArm::CDebugBreakPoint*>(resource.get());
        auto* const watchpoint = dynamic_cast<LumenArm::CDebugWatchPoint*>(resource.get());
        if (breakpoint != nullptr) {
            text += dynamic_cast<LumenArm::A9Breakpoint*>(breakpoint) != nullptr ? "B" : "v6B";
            text += std::to_string(breakpoint->GetIndex()) + (breakpoint->IsContextCapable() ? "c" : "");
        } else if (watchpoint != nullptr) {
            text += dynamic_cast<LumenArm::A9Watchpoint*>(watchpoint) != nullptr ? "W" : "v6W";
            text += std::to_string(watchpoint->GetIndex());
        } else if (auto* const unit = dynamic_cast<LumenArm::CARMWatchPoint*>(resource.get())) {
            text += "EW" + std::to_string(unit->GetPinIndex() - 57);
        } else if (auto* const pmu = dynamic_cast<LumenArm::Cortex_Ax_Counter*>(resource.get())) {
            text += "PMU" + std::to_string(pmu->GetCounterIndex());
        } else if (auto* const pmn = dynamic_cast<LumenArm::CARM11_Counter*>(resource.get())) {
            text += "PMN" + std::to_string(pmn->GetCounterIndex());
        } else if (dynamic_cast<LumenArm::CTriggerControl*>(resource.get()) != nullptr) {
            text += "Trigger";
        } else if (dynamic_cast<LumenArm::CTIModule*>(resource.get()) != nullptr) {
            text += "CTI";
        } else if (dynamic_cast<LumenArm::GlacisLight*>(resource.get()) != nullptr) {
            text += "Light";
        } else {
            text += "?";
        }
    }
    return text;
}

// A "GLAC_VERSION" word: unit identifier (bits 7..0), major version (11..8),
// counters (26..24) and breakpoint comparators (30..28).
constexpr uint32_t GlacisVersionWord(uint32_t identifier, uint32_t major, uint32_t counters, uint32_t breakpoints)
{
    return identifier | major << 8 | counters << 24 | breakpoints << 28;
}

// The Glacis units of a list, in order: "H<n>" for a breakpoint unit, "C<n>"
// for a counter, "T<n>" for a trigger unit, n the unit number.
inline std::string DescribedGlacisUnits(const LumenArm::ResourceList& units)
{
    std::string text;
    for (const auto& resource : units) {
        text += text.empty() ? "" : " ";
        auto* const unit = dynamic_cast<LumenArm::GlacisComponent*>(resource.get());
        if (unit == nullptr) {
            text += "?";
            continue;
        }
        const char* kind = dynamic_cast<LumenArm::GlacisHWBP*>(unit) != nullptr      ? "H"
                           : dynamic_cast<LumenArm::GlacisCounter*>(unit) != nullptr ? "C"
                                                                                     : "T";
        text += kind + std::to_string(unit->GetUnitNumber());
    }
    return text;
}

// An analysis system over an adapter that refuses everything: no
// description, so no core kind and no resources; for the conversion.
struct SystemWithoutCpu {
    EmuTgtLinkTesting::RefusingTargetAdapter adapter;
    LumenArm::CCombinedAnalysisModule system{&adapter, nullptr};
};

// A processor of the test's own, simulated afresh for each test: an Arm one
// unless the test says otherwise.
class SimulatedCpuTest : public ::testing::Test {
protected:
    explicit SimulatedCpuTest(const char* name, bool arm = true) : cpuName(name), arm_(arm) {}

    void SetUp() override
    {
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(cpuName, arm_, true));
        ASSERT_TRUE(EmuTgtLinkTesting::Reset(cpuName));
        cpu = EmuTgtLinkTesting::Adapter(cpuName);
        ASSERT_NE(cpu, nullptr);
    }

    void SetRegister(const char* name, uint64_t value) const
    {
        ASSERT_TRUE(EmuTgtLinkTesting::SetRegister(cpuName, name, value));
    }

    uint64_t RegisterValue(const char* name) const
    {
        uint64_t value = 0;
        EXPECT_TRUE(EmuTgtLinkTesting::GetRegister(cpuName, name, &value));
        return value;
    }

    void InjectFault(int kind, const char* reg, int result = 5, uint64_t which = 0) const
    {
        ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(cpuName, kind, which, reg, result));
    }

    LogTail Tail() const { return LogTail(cpuName); }

    const char* const cpuName;
    Qx::Kel::Lumen::TargetAdapter* cpu = nullptr;

private:
    const bool arm_;
};

// A comparison of the job: the input kind with the fields above it in
// inputCode, the operator word and the value.
inline std::unique_ptr<LumenArm::CIfCondition> Comparison(uint32_t op, uint32_t inputCode, uint64_t value,
                                                          int job = 3)
{
    auto condition = std::make_unique<LumenArm::CIfCondition>();
    condition->op = op;
    condition->inputCode = inputCode;
    condition->value = value;
    condition->jobNumber = job;
    return condition;
}

// An operator over the children.
inline std::unique_ptr<LumenArm::CIfCondition> Operator(uint32_t op,
                                                        std::vector<std::unique_ptr<LumenArm::CIfCondition>> children,
                                                        int job = 3)
{
    auto condition = Comparison(op, 0, 0, job);
    for (auto& child : children) {
        condition->AddChild(std::move(child));
    }
    return condition;
}

// Two children, which an initializer list cannot move.
inline std::vector<std::unique_ptr<LumenArm::CIfCondition>> Pair(std::unique_ptr<LumenArm::CIfCondition> first,
                                                                 std::unique_ptr<LumenArm::CIfCondition> second)
{
    std::vector<std::unique_ptr<LumenArm::CIfCondition>> children;
    children.push_back(std::move(first));
    children.push_back(std::move(second));
    return children;
}

// An entity of the job with the condition (may be null) and an action of
// each kind, none taken.
inline std::unique_ptr<LumenArm::CARMEntity> Entity(std::unique_ptr<LumenArm::CIfCondition> condition,
                                                    std::initializer_list<uint32_t> actionKinds, int job = 3)
{
    auto entity = std::make_unique<LumenArm::CARMEntity>(job, 0);
    entity->condition = std::move(condition);
    for (const uint32_t kind : actionKinds) {
        LumenArm::CEntityAction action;
        action.kind = kind;
        action.jobNumber = job;
        entity->actions.push_back(action);
    }
    return entity;
}

// "IF (no comparison) THEN <kind> of counter id target": the entity that
// initialises a counter.
inline std::unique_ptr<LumenArm::CARMEntity> InitialisingEntity(int target, int job = 3,
                                                                uint32_t kind = LumenArm::kActionKindInitializeCounter)
{
    auto entity = Entity(Comparison(LumenArm::kOperatorWordNone, 0, 0, job), {kind}, job);
    entity->actions.front().targetId = target;
    return entity;
}

// "IF counter target == value THEN <kind>": a Glacis counter's value reached
// (input 201).
inline std::unique_ptr<LumenArm::CARMEntity> CounterValueEntity(int target, uint64_t value, uint32_t kind, int job = 3)
{
    auto condition = Comparison(LumenArm::kOperatorWordEqual, 201, value, job);
    condition->counterRef = target;
    return Entity(std::move(condition), {kind}, job);
}

// "IF input == ... THEN IncrementCounter of counter id target": the entity
// that counts the input.
inline std::unique_ptr<LumenArm::CARMEntity> CountingEntity(int target, int32_t input, int job = 3)
{
    auto entity = Entity(Comparison(LumenArm::kOperatorWordEqual, 0, 0, job), {LumenArm::kActionKindIncrementCounter},
                         job);
    entity->condition->input = input;
    entity->actions.front().targetId = target;
    return entity;
}

}  // namespace LumenArmTesting
