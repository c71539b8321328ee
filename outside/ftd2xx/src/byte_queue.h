// The bytes a channel has for FT_Read, taken from the front.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace Ftd2xxSim {

// Up to count of the queue's bytes into the buffer: the number given.
inline std::size_t TakeBytes(std::deque<uint8_t>& queue, uint8_t* buffer, std::size_t count)
{
    const std::size_t given = std::min(count, queue.size());
    std::copy_n(queue.begin(), given, buffer);
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(given));
    return given;
}

}  // namespace Ftd2xxSim
