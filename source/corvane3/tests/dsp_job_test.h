// What the tests of the DSP core targets' counting and core-trace jobs
// share: the facts of the two core kinds, and a fixture that runs jobs of
// one kind through the job entry over the spying call tables
// (evx_call_spy.h), with the unit model attached to answer the ownership
// claim of program_job.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "corvane3_testing/dsp_fixture.h"
#include "evx_property_kit_testing/kit_test.h"
#include "evx_testing/unit_model.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "soc_testing/evx_call_spy.h"

namespace EvxTrace {
namespace Corvane3 {

// The number the driver gives the first job of a handle.
constexpr std::int32_t kFirstJob = 0;

struct Q5JobKind {
    using Target = TargetQ5_t;
    using Calls = Q5EvxCalls;
    static constexpr const Q5EvxCalls& kCalls = Testing::kSpyQ5Calls;
    static constexpr const char* kName = Testing::DspFixture::kQ5;
    static constexpr const char* kDatabase = "EVXT_property_cvn3_q5.xml";
    static constexpr std::int32_t kErrorBase = 20000;
    // The start action of counter 0, the first the driver hands out.
    static constexpr std::int64_t kStartCounter0 = 39;
    static constexpr std::int32_t kCycleCounterMode = 2;
    // The unit on the core's own page 0.
    static constexpr const char* kUnitProcessor = Testing::DspFixture::kQ5Processor;
    static constexpr std::uint16_t kUnitPage = 0;
    static evx_testing::unit_words UnitWords() { return evx_testing::unit_model::q5_words(); }
};

struct Q9JobKind {
    using Target = TargetQ9_t;
    using Calls = Q9EvxCalls;
    static constexpr const Q9EvxCalls& kCalls = Testing::kSpyQ9Calls;
    static constexpr const char* kName = Testing::DspFixture::kQ9;
    static constexpr const char* kDatabase = "EVXT_property_cvn3_q9.xml";
    static constexpr std::int32_t kErrorBase = 21000;
    static constexpr std::int64_t kStartCounter0 = 43;
    static constexpr std::int32_t kCycleCounterMode = 1;
    // The unit block, through the debug access port on page 1.
    static constexpr const char* kUnitProcessor = Testing::DspFixture::kDapProcessor;
    static constexpr std::uint16_t kUnitPage = 1;
    static evx_testing::unit_words UnitWords() { return evx_testing::unit_model::q9_words(0x91401000); }
};

template <typename Kind>
class DspJobEntryTest : public EvxPropertyKitTesting::KitTest {
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        ASSERT_TRUE(dsp.Ready() && unit.attached());
    }

    // The target keeps a reference to its call table, which must outlive it.
    std::unique_ptr<typename Kind::Target> MakeTarget(const typename Kind::Calls& calls = Kind::kCalls)
    {
        return std::make_unique<typename Kind::Target>(&dsp.Device(), Kind::kName, calls);
    }
    std::int32_t Run(JobBase_t& target, TargetOperations::IProperty* job)
    {
        return target.AddJob(job, nullptr, false, 0, errors.Callback());
    }
    // One argument (counted after the handle) of every call of the
    // function so far: the action numbers of define_action are argument 1.
    std::vector<std::int64_t> Arguments(const std::string& function, std::size_t argument) const
    {
        std::vector<std::int64_t> values;
        for (const Testing::SpiedCall& call : spy.Calls(function)) {
            values.push_back(call.Value(argument));
        }
        return values;
    }
    std::vector<std::int64_t> Actions() const { return Arguments("define_action", 1); }
    std::vector<std::int64_t> Operations() const { return Arguments("define_expr", 1); }
    std::vector<std::int64_t> RemovedJobs() const { return Arguments("remove_job", 0); }
    // Forgets the calls and reports so far, and what the log should fail.
    void Forget()
    {
        log.Clear();
        log.Fail("", 0);
        spy.Clear();
        errors.Clear();
    }

    Testing::DspFixture dsp;
    evx_testing::unit_model unit{Kind::kUnitProcessor, Kind::kUnitPage, Kind::UnitWords()};
    Testing::EvxCallLog log;
    Testing::EvxCallSpy spy;
    EvxFrameworkTesting::ErrorRecorder errors;
};

}  // namespace Corvane3
}  // namespace EvxTrace
