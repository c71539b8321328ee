// The reading face of the pin-sampled system-trace reader: one item at a
// time, each with a status (a sample, a position, the end of data, damage).
// The packet manager and the data flipper both answer it, so the pin decoder
// reads through either.
#pragma once

#include <cstdint>

namespace Qx {
namespace Kel {
namespace Trace {

// The status of the current item. Records of types 2, 6 and 9 are consumed
// while looking for the next item and never give their own status.
enum PacketStatus : std::uint32_t {
    PacketStatusError = 0,          // the data source wrote an error record
    PacketStatusResync = 1,         // a resynchronisation record
    PacketStatusSample = 3,         // a sample: a data element or a pattern item
    PacketStatusReceiver = 4,       // a receiver record; the payload is its leading bytes
    PacketStatusRun = 5,            // the value repeated run-length times
    PacketStatusEnd = 7,            // the end of the data
    PacketStatusReceiverAux = 8,    // as PacketStatusReceiver
    PacketStatusUnknown = 10,       // an unknown record was skipped
    PacketStatusOverrun = 11,       // a record ran past the buffer's room
    PacketStatusOverrunLimit = 12,  // the last of a long series of overruns in a row
    PacketStatusLongPattern = 13,   // a pattern repeated run-length times; the payload is the pattern
};

class PacketManagerDataAccessIF {
public:
    virtual ~PacketManagerDataAccessIF() = default;
    virtual void Seek(std::uint32_t seekType, std::uint32_t seekValue) = 0;
    // The trace position of the current item and a second counter (0 where
    // the reader keeps none).
    virtual void GetPosition(std::uint32_t* position, std::uint32_t* second) = 0;
    virtual void Next() = 0;
    // The current item: its status, value, run length and, for the statuses
    // that carry one, the payload it designates.
    virtual void Get(std::uint32_t* status, std::uint32_t* value, std::uint64_t* runLength,
                     const std::uint8_t** payload) = 0;
    virtual void NextAndGet(std::uint32_t* status, std::uint32_t* value, std::uint64_t* runLength,
                            const std::uint8_t** payload) = 0;
    virtual void Reset() = 0;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
