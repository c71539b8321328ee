// The pins a route to the external receiver allocated for the receiver, in
// allocation order, until the receiver releases them. The receiver plug-in
// calls the route's transmitter operations from its own threads, without
// the route mutex, so the list keeps a lock of its own.
#pragma once

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "pin_manager.h"

namespace EvxTrace {
namespace Corvane2 {

// The clock and data pins the receiver's pin map follows: the data
// function's pin list of the selected pin-out, the clock first, in the
// order of the SoC's pin-out text.
inline std::vector<int32_t> PinOrder(PinManager_t& pins, uint32_t dataFunction)
{
    std::vector<int32_t> order;
    for (uint32_t pin : pins.GetPinsForFunction(dataFunction)) {
        order.push_back(static_cast<int32_t>(pin));
    }
    return order;
}

class ReceiverPinList_t {
public:
    void Add(uint32_t pin)
    {
        const std::lock_guard<std::mutex> hold(lock_);
        pins_.push_back(pin);
    }

    // The pins, in allocation order; the list is empty afterwards.
    std::vector<uint32_t> TakeAll()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        return std::exchange(pins_, {});
    }

private:
    std::mutex lock_;
    std::vector<uint32_t> pins_;
};

}  // namespace Corvane2
}  // namespace EvxTrace
