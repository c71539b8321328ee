// What the job tests of the second generation's DSP core target share: the
// target with the hooks the framework calls open to them, its kind for the
// job-entry fixture (soc_testing/dsp_job_entry_test.h) on the DSP fixture,
// and the jobs they build.
#pragma once

#include <cstdint>
#include <string>

#include "core_target_access.h"
#include "corvane2_testing/dsp_fixture.h"
#include "evx_testing/unit_model.h"
#include "evxt_framework_testing/job_trees.h"
#include "soc_testing/dsp_job_entry_test.h"
#include "target_q5x.h"

namespace EvxTrace {
namespace Corvane2 {

using SocTesting::kFirstJob;

class JobTestQ5_t : public TargetQ5_t {
public:
    using TargetQ5_t::TargetQ5_t;
    using TargetQ5_t::_GetWhatJobCausedHalt;
    using TargetQ5_t::_HasPreciseBP;
    using TargetQ5_t::_JobGetCounterValue;
};

struct Q5xJobKind {
    using Fixture = Testing::DspFixture;
    using Target = JobTestQ5_t;
    using Calls = SocCommon::Q5EvxCalls;
    static constexpr const Calls& kCalls = SocTesting::kSpyQ5Calls;
    static constexpr const char* kName = Testing::DspFixture::kQ5;
    // The unit on the core's own page 0.
    static constexpr const char* kUnitProcessor = Testing::DspFixture::kQ5Processor;
    static constexpr std::uint16_t kUnitPage = 0;
    static evx_testing::unit_words UnitWords() { return evx_testing::unit_model::q5_words(); }
};

using Q5xJobTest = SocTesting::DspJobEntryTest<Q5xJobKind>;

// The report of a failed driver call: the target adds no error-number base.
inline std::string DriverReport(const char* text, std::int32_t code)
{
    std::string driverText;
    SocCommon::GetDriverErrorText(code, driverText);
    return std::string(text) + ": " + driverText + "[" + std::to_string(code) + "]";
}

// A job of that kind at one address.
inline EvxFrameworkTesting::Held<TargetOperations::IProperty> JobAt(const char* kind, std::uint64_t address)
{
    auto job = EvxFrameworkTesting::NewJob(kind);
    EvxFrameworkTesting::AddLocation(job.get(), "Location", address);
    return job;
}

// A job of that kind over the range.
inline EvxFrameworkTesting::Held<TargetOperations::IProperty> JobOver(const char* kind, std::uint64_t start,
                                                                     std::uint64_t end)
{
    auto job = EvxFrameworkTesting::NewJob(kind);
    EvxFrameworkTesting::AddLocation(job.get(), "Start Location", start);
    EvxFrameworkTesting::AddLocation(job.get(), "End Location", end);
    return job;
}

}  // namespace Corvane2
}  // namespace EvxTrace
