#include "statistics_results.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using Values = std::vector<std::uint32_t>;

ResultValue Value(std::uint32_t value)
{
    return {ResultOutcome::kValue, value};
}

ResultValue Unable()
{
    return {ResultOutcome::kUnable, 0};
}

// The value when it is below the result's threshold, else its overflow.
ResultValue Checked(const ScResult& result, std::uint32_t value)
{
    return value >= result.overflowThreshold ? ResultValue{ResultOutcome::kOverflow, value} : Value(value);
}

bool InRange(const ScCounter& counter, const Values& values)
{
    return counter.number < values.size();
}

// The character at a place of the formula; a place outside it counts as the
// character 0.
unsigned char CharacterAt(const std::string& formula, std::size_t place)
{
    return place < formula.size() ? static_cast<unsigned char>(formula[place]) : 0;
}

// The counter position the digit after the formula's first "#" names;
// false when there is no character after it.
bool HashDigit(const std::string& formula, std::uint32_t& position)
{
    const std::size_t hash = formula.find('#');
    if (hash == std::string::npos || hash + 1 >= formula.size()) {
        return false;
    }
    position = static_cast<std::uint32_t>(static_cast<unsigned char>(formula[hash + 1])) - '0';
    return true;
}

// Kinds 1 and 9: the ratio of the first and second counters, its direction
// told by the characters around the formula's first "/": "#1/#0" divides the
// second by the first. A formula without "/" divides the first by the
// second.
ResultValue Ratio(const ScUseCase& useCase, const ScResult& result, const Values& values)
{
    if (useCase.counters.size() < 2) {
        return {};
    }
    if (!InRange(useCase.counters[0], values) || !InRange(useCase.counters[1], values)) {
        return Unable();
    }
    const std::uint32_t first = values[useCase.counters[0].number];
    const std::uint32_t second = values[useCase.counters[1].number];
    if (first >= result.overflowThreshold) {
        return {ResultOutcome::kOverflow, first};
    }
    if (second >= result.overflowThreshold) {
        return {ResultOutcome::kOverflow, second};
    }
    if (first == 0 || second == 0) {
        return Value(0);
    }
    const std::size_t slash = result.formula.find('/');
    if (slash == std::string::npos) {
        return Value(first / second);
    }
    const unsigned char before = slash > 0 ? CharacterAt(result.formula, slash - 1) : 0;
    const unsigned char after = CharacterAt(result.formula, slash + 2);
    return Value(after < before ? second / first : first / second);
}

// Kinds 3 to 6: the first counter in percent of the sample window.
ResultValue WindowPercent(const ScUseCase& useCase, const Values& values, bool remainder)
{
    if (useCase.counters.empty() || !InRange(useCase.counters[0], values) || useCase.sampleWindow == 0) {
        return Unable();
    }
    const std::uint32_t percent = values[useCase.counters[0].number] * 100u / useCase.sampleWindow;
    return Value(remainder ? 100u - percent : percent);
}

// Kind 7: the counter the formula's "#<digit>" names in percent of the sum
// of all the use case's counters.
ResultValue ShareOfSum(const ScUseCase& useCase, const ScResult& result, const Values& values)
{
    if (useCase.counters.empty()) {
        return {};
    }
    std::uint32_t sum = 0;
    for (const ScCounter& counter : useCase.counters) {
        if (!InRange(counter, values)) {
            return Unable();
        }
        sum += values[counter.number];
    }
    std::uint32_t position = 0;
    if (!HashDigit(result.formula, position) || position >= values.size()) {
        return Unable();
    }
    const std::uint32_t value = values[position];
    if (value >= result.overflowThreshold) {
        return {ResultOutcome::kOverflow, value};
    }
    return Value(sum == 0 ? 0 : value * 100u / sum);
}

}  // namespace

ResultValue ComputeResult(const ScUseCase& useCase, std::size_t position, const Values& values)
{
    const ScResult& result = useCase.results[position];
    switch (result.kind) {
    case 1:
    case 9:
        return Ratio(useCase, result, values);
    case 2:
        if (useCase.counters.empty() || !InRange(useCase.counters[0], values)) {
            return Unable();
        }
        return Checked(result, values[useCase.counters[0].number]);
    case 3:
        return WindowPercent(useCase, values, true);
    case 4:
    case 5:
    case 6:
        return WindowPercent(useCase, values, false);
    case 7:
        return ShareOfSum(useCase, result, values);
    case 8: {
        if (useCase.counters.size() < 2 || !InRange(useCase.counters[0], values) ||
            !InRange(useCase.counters[1], values)) {
            return Unable();
        }
        const ScCounter& counter = useCase.counters[position % 2];
        return Checked(result, values[counter.number]);
    }
    case 10: {
        std::uint32_t digit = 0;
        if (!HashDigit(result.formula, digit) || digit >= values.size()) {
            return Unable();
        }
        return Checked(result, values[digit]);
    }
    default:
        return {};
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
