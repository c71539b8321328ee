// The statistics-collector use cases as the unit keeps them, and the result
// a use case computes from the values of one counter group.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Qx {
namespace Kel {
namespace Trace {

// One counter of a use case: its position in a counter group, its name.
struct ScCounter {
    std::uint32_t number = 0;
    std::string name;
};

// One result of a use case. The kind (1 to 10) says how it is computed.
struct ScResult {
    std::string name;
    std::string formula;
    std::string unit;
    std::uint32_t kind = 0;
    // The use case's "ofmask": a tested counter at or above it overflowed.
    std::uint32_t overflowThreshold = 0;
    std::uint32_t reserved = 0;
};

struct ScUseCase {
    std::uint32_t id = 0;
    std::string name;
    std::string probe;
    std::uint32_t sampleWindow = 0;
    bool suppressZero = false;
    std::vector<ScCounter> counters;
    std::vector<ScResult> results;
    // The trace clock (Hz) throughput results are scaled by.
    std::uint32_t clock = 0;
};

enum class ResultOutcome {
    kValue,     // a value row
    kOverflow,  // an overflow row with the tested counter
    kUnable,    // an unable row
    kNoRow,     // nothing at all
};

struct ResultValue {
    ResultOutcome outcome = ResultOutcome::kNoRow;
    std::uint32_t value = 0;
};

// The result at `position` of the use case over a group's values, in
// unsigned 32-bit arithmetic (products and sums wrap, quotients truncate).
ResultValue ComputeResult(const ScUseCase& useCase, std::size_t position, const std::vector<std::uint32_t>& values);

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
