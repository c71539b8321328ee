// STP version 2 packet decoder: turns a run of nibbles (one per byte, values
// 0 to 15, the most significant nibble of every field first) into packet
// records. Plain functions over a state record and caller-owned arrays: they
// return a status code, allocate nothing while decoding and never throw.
#pragma once

#include <cstdint>
#include <vector>

namespace Qx {
namespace Kel {
namespace Trace {

// Status codes of every function below.
enum StpStatus : int {
    kStpOk = 0,
    kStpBadArguments = 1,  // a null pointer, an empty input or a position past it
    kStpMalformed = 2,  // malformed input or an unknown opcode class
    kStpNoTimestampFormat = 3,  // a timestamp while the format is not 2, 3 or 4
    kStpInvalid = 4,  // invalid opcode or length code, or no synchronisation
    kStpNoMemory = 5,
};

// Timestamp formats a version packet announces.
enum StpTimestampFormat : uint32_t {
    kStpScaledDelta = 2,
    kStpNaturalBinary = 3,
    kStpGray = 4,
};

struct StpDecoderState {
    uint16_t master = 0;
    uint16_t channel = 0;
    uint32_t synchronised = 0;
    // No format until the first version packet: a timestamp before it is
    // status 3, which makes the caller resynchronise, since bits merged into
    // an unknown encoding would give wrong absolute times from then on.
    uint32_t timestampFormat = 0;
    uint64_t lastTimestamp = 0;
    uint8_t deltaScale = 0;  // used by the next format-2 timestamp, then cleared
    // Masters whose Gray-coded timestamps are split at bit 16 (not owned).
    const std::vector<uint16_t>* splitGrayMasters = nullptr;
};

struct StpPacket {
    uint16_t master;
    uint16_t channel;
    uint32_t opcode;  // the last opcode nibble
    uint8_t opcodeClass;  // 1, 2 or 3: the number of opcode nibbles
    uint8_t payloadNibbles;
    uint64_t payload;  // first nibble most significant
    uint64_t timestamp;  // the rebuilt timestamp current at this packet
};

int CreateStpDecoderState(StpDecoderState** state, const std::vector<uint16_t>* splitGrayMasters);
int FreeStpDecoderState(StpDecoderState* state);

// Where a call of DecodeStpPackets stopped.
struct StpDecodeProgress {
    uint32_t packetCount = 0;
    uint32_t position = 0;  // where the next call goes on
    uint32_t phase = 0;  // carried through unchanged
    uint32_t done = 0;  // the run of nibbles is used up
    uint32_t complete = 1;  // 0 when the run ended exactly at the end of the input
};

// Decodes at most maxPackets packets from the nibbles, starting at the
// position. A non-zero resync makes the decoder search for a
// synchronisation pattern first, tolerating extra F nibbles. A packet cut
// by the end of the input is left for the next call: the position then
// points at its start.
int DecodeStpPackets(StpDecoderState* state, const uint8_t* nibbles, uint32_t count, uint32_t position, uint32_t phase,
                     uint32_t maxPackets, int resync, StpPacket* packets, StpDecodeProgress* progress);

// Supporting functions, exposed for their tests.

struct StpAsyncSearch {
    bool found = false;
    bool partial = false;  // the input ended inside a match
    uint32_t position = 0;  // just after the pattern when found
};
// Searches for 21 F nibbles followed by a 0 from the position.
StpAsyncSearch FindStpAsync(const uint8_t* nibbles, uint32_t count, bool tolerant, uint32_t position);

enum StpOpcodeStatus : int {
    kStpOpcodeRead = 0,
    kStpOpcodeSyncAhead = 1,  // F, F: a synchronisation pattern follows
    kStpOpcodeIncomplete = 2,  // the input ended inside the opcode
    kStpOpcodeInvalid = 4,
};
struct StpOpcode {
    uint8_t opcodeClass = 0;
    uint32_t opcode = 0;
    uint32_t position = 0;  // after the opcode; unchanged unless it was read
};
int ReadStpOpcode(const uint8_t* nibbles, uint32_t count, uint32_t position, StpOpcode* opcode);

// A field of at most 16 nibbles, first most significant.
struct StpNibbleField {
    uint8_t nibbles[16] = {};
    uint32_t count = 0;
    uint64_t Value() const;
};

// Reads a timestamp field of the format: two nibbles for formats 0 and 1; a
// length nibble (13 means 14, 14 means 16) and that many nibbles for formats
// 2 to 4. *complete is cleared when the input ends inside the field.
int ReadStpTimestampField(const uint8_t* nibbles, uint32_t count, uint32_t* position, uint32_t format,
                          StpNibbleField* field, bool* complete);

struct StpPayload {
    StpNibbleField payload;
    StpNibbleField timestamp;
    bool hasTimestamp = false;
    bool complete = true;
    uint32_t position = 0;
};
// Reads the payload and the timestamp field of an opcode.
int ReadStpPayload(const uint8_t* nibbles, uint32_t count, uint32_t position, uint32_t opcode, uint8_t opcodeClass,
                   uint32_t timestampFormat, StpPayload* payload);

// Rebuilds the absolute timestamp from the state's last timestamp and the
// field's nibbles in the state's format and delta scale.
int MergeStpTimestamp(const StpDecoderState* state, const StpNibbleField& field, uint64_t* timestamp);

uint64_t BinaryToGray(uint64_t value);
uint64_t GrayToBinary(uint64_t gray);
// 1 when the value has an even number of set bits.
uint32_t EvenParity(uint32_t value);

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
