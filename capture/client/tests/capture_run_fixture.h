// What the capture run's tests share: the bytes a probe records, the
// requests of an upload in the stand-in's log, and a bounded wait for a
// run's collection to end.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "front_end_fixture.h"
#include "qx_testing/eventually.h"

namespace CaptureTesting {

// The source bytes from..from + count - 1 of a capture: 0 to 250 repeated,
// a length that no request size divides.
inline std::string CaptureBytes(uint64_t from, uint64_t count)
{
    std::string bytes;
    bytes.reserve(count);
    for (uint64_t offset = from; offset < from + count; ++offset) {
        bytes += static_cast<char>(offset % 251);
    }
    return bytes;
}

inline QX_KEL::RIVO::CLIENT::CaptureStatus StatusOf(QX_KEL::RIVO::CLIENT::FrontEndChannel& channel)
{
    QX_KEL::RIVO::CLIENT::CaptureStatus status{};
    channel.getStatus(status);
    return status;
}

// Whether the run's collection ended within the time.
inline bool CollectionEnds(QX_KEL::RIVO::CLIENT::FrontEndChannel& channel,
                           std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    return QxTesting::Eventually([&] { return StatusOf(channel).collectionDone; }, timeout);
}

// The sizes the log lines request, in order.
inline std::vector<uint32_t> Requests(const std::vector<std::string>& lines)
{
    std::vector<uint32_t> sizes;
    for (const std::string& line : lines) {
        if (line.rfind("request(", 0) == 0) {
            sizes.push_back(static_cast<uint32_t>(std::stoul(line.substr(8))));
        }
    }
    return sizes;
}

}  // namespace CaptureTesting
