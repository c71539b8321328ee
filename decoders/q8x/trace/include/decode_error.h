// The numbered faults of vector-DSP trace decoding. A value is thrown by
// value where the fault is found and recorded in the status word of the
// packet it spoils (bits 31-36).
#pragma once

#include <cstdint>

namespace q8x {

enum class decode_error_t : uint32_t {
    None = 0,
    BadTraceData = 1,
    ProgramAddressNotInImage = 2,
    BadProgramData = 3,
    UnknownProgramContext = 4,
    MissingBranchBits = 5,
    MissingBranchAddress = 6,
    MissingTimingBits = 7,
    UnusedBranchAddress = 8,
    UnusedException = 9,
    UnusedBranchBits = 10,
    UnusedTimingBits = 11,
    UnusedMemoryReference = 12,
    UnusedEngineReference = 13,
    TimingGap = 14,
    MemoryReferenceGap = 15,
    PcGap = 16,
    StreamGap = 17,
    StreamsNotSynchronized = 18,
    InvalidExceptionAddress = 19,
    InvalidBranchAddress = 20,
    BadCpuAsicFormat = 21,
    StartingSyncMissing = 22,
    EndingSyncMissing = 23,
    ExecutePacketError = 24,
    OutOfOrderBranchAddress = 25,
    UnmatchedMemoryReference = 26,
    UnmatchedEngineReference = 27,
    TraceIntoSecureCode = 28,
    MissingEventData = 29,
    BadEventData = 30,
    MissingEventTiming = 31,
    BadEventTiming = 32,
    InvalidStandbyTiming = 33,
    BadInternalEvent = 34,
};

// The text of a value; empty for None and for a value outside the table.
const char* DecodeErrorText(decode_error_t error);

}  // namespace q8x
