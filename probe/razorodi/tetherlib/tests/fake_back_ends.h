// Fakes of the kind-0 back end (kind0_port.h) and of the GDB back end
// (gdb_backend.h), linked into the flow tests in place of the library's
// own: every call is logged, and the answers are what the test sets.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace TetherLibTesting {

struct FakeKind0Port {
    // "WriteDP 4 50000000", "ReadDP 4", "TapselConnect 0", "CheckIdentity",
    // "ReadMem 400fe000", "WriteMem e0002000 3", "WriteBlock 20000000 40",
    // "CheckStickyError", "FlashSuspendClear"; hex numbers.
    std::vector<std::string> calls;
    // Each CTRL/STAT read takes the next value; the last one stays.
    std::vector<uint32_t> controlStatus = {0xF0000040};
    std::size_t controlStatusReads = 0;
    // Words read from memory; an address without one reads 0. An address
    // with a sequence takes its next value at each read, the last one
    // staying.
    std::map<uint32_t, uint32_t> memory;
    std::map<uint32_t, std::vector<uint32_t>> readSequences;
    std::map<uint32_t, std::size_t> sequenceReads;
    // The accesses (as logged) that fail with accessFailure.
    std::set<std::string> failing;
    uint32_t accessFailure = 7;
    uint32_t identityStatus = 0;
    // What CheckStickyError finds.
    bool stickyError = false;

    void Reset() { *this = FakeKind0Port{}; }
};

struct FakeGdbBackEnd {
    // "GDBOpen 1000000 0 COM5 1 0", "GDBInit 1 8000000", "GDBClose",
    // "GDBGetDeviceInformation", "GDBHaltCore", "GDBEraseBlock 0 1024", ...:
    // each operation's name and its numbers, decimal.
    std::vector<std::string> calls;
    uint32_t status = 0;

    void Reset() { *this = FakeGdbBackEnd{}; }
};

FakeKind0Port& Kind0Port();
FakeGdbBackEnd& GdbBackEnd();

}  // namespace TetherLibTesting
