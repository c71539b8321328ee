// What the tests of the DSP core targets' counting and core-trace jobs
// share: the facts of the two core kinds, for the fixture that runs jobs of
// one kind through the job entry (soc_testing/dsp_job_entry_test.h).
#pragma once

#include <cstdint>

#include "corvane3_testing/dsp_fixture.h"
#include "evx_testing/unit_model.h"
#include "soc_testing/dsp_job_entry_test.h"

namespace EvxTrace {
namespace Corvane3 {

using SocTesting::kFirstJob;

struct Q5JobKind {
    using Fixture = Testing::DspFixture;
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
    using Fixture = Testing::DspFixture;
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
using DspJobEntryTest = SocTesting::DspJobEntryTest<Kind>;

}  // namespace Corvane3
}  // namespace EvxTrace
