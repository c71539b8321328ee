// A fixture that runs the jobs of one DSP core target kind through the job
// entry, over the spying call tables (evx_call_spy.h), with the unit model
// attached to answer the ownership claim of program_job. Each platform's
// tests name the kind:
//
//     struct Q5JobKind {
//         using Fixture = Testing::DspFixture;   // Ready(), Device()
//         using Target = TargetQ5_t;             // (device, name, calls)
//         using Calls = Q5EvxCalls;
//         static constexpr const Q5EvxCalls& kCalls = SocTesting::kSpyQ5Calls;
//         static constexpr const char* kName = Testing::DspFixture::kQ5;
//         // The unit: on that processor's page, at those words.
//         static constexpr const char* kUnitProcessor = Testing::DspFixture::kQ5Processor;
//         static constexpr std::uint16_t kUnitPage = 0;
//         static evx_testing::unit_words UnitWords() { return evx_testing::unit_model::q5_words(); }
//     };
//     using Q5JobTest = SocTesting::DspJobEntryTest<Q5JobKind>;
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "evx_property_kit_testing/kit_test.h"
#include "evx_testing/unit_model.h"
#include "evxt_framework_testing/recording_job_target.h"
#include "soc_testing/evx_call_spy.h"

namespace EvxTrace {
namespace SocTesting {

// The number the driver gives the first job of a handle.
constexpr std::int32_t kFirstJob = 0;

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
        for (const SpiedCall& call : spy.Calls(function)) {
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

    typename Kind::Fixture dsp;
    evx_testing::unit_model unit{Kind::kUnitProcessor, Kind::kUnitPage, Kind::UnitWords()};
    EvxCallLog log;
    EvxCallSpy spy;
    EvxFrameworkTesting::ErrorRecorder errors;
};

}  // namespace SocTesting
}  // namespace EvxTrace
