// The value record of one property: what a data source's or a configuration
// manager's GetProperty fills and what SetTraceProperty takes. It crosses
// library boundaries inside those interfaces, so its fields keep this order.
#pragma once

#include <cstdint>
#include <string>

struct TracePropertyValue {
    // The kinds: 0 no value; 2 a number in `number`; 5 a flag in `number`
    // (1 set); 6 the value is the text.
    static constexpr std::uint32_t kNumber = 2;
    static constexpr std::uint32_t kFlag = 5;
    static constexpr std::uint32_t kText = 6;

    std::uint32_t kind = 0;
    std::string text;
    std::uint32_t number = 0;
};
