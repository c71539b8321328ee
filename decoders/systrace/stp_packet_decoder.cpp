/*
 * Turns nibbles, stored one per byte, into packets. DecodeStpPackets drives the rest: it finds the
 * synchronisation run, reads an opcode and its fields, applies the opcode's effect and merges the
 * timestamp. Master, channel, timestamp format, delta scale and last timestamp stay in
 * StpDecoderState between calls, so the parts of one stream must be decoded in order with the same
 * state. One table per opcode class gives field lengths and effects. Opcodes that only change the
 * state yield no packet.
 */
#include "stp_packet_decoder.h"

#include <algorithm>
#include <new>

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

// What reading an opcode does to the decoder's state and whether it keeps
// its packet slot.
enum class StpEffect : uint8_t {
    kPacket,
    kSetMasterLow,  // master's low byte, channel := 0; no packet
    kMasterError,  // channel := 0; packet
    kSetChannelLow,  // no packet
    kSetMaster,  // 16-bit master, channel := 0; no packet
    kGlobalError,  // master := 0, channel := 0; packet
    kSetChannel,  // 16-bit channel; no packet
    kVersion,  // master, channel := 0, timestamp format := payload; no packet
    kDeltaScale,  // delta scale := first payload nibble; no packet
    kFrequency,  // consumed; no packet
    kNotAnOpcode,  // prefix, synchronisation or invalid: never read as an opcode
};

// kFixed takes its count from the table. kVariable reads a length nibble and takes one nibble more
// than it says. kCoded reads two nibbles, the second of which selects the field's layout as a
// timestamp format does. kNone is refused with kStpInvalid.
enum class StpLength : uint8_t { kFixed, kVariable, kCoded, kNone };

// payloadNibbles matters only for kFixed; the other lengths come from the stream. A timestamp,
// where there is one, follows the payload.
struct StpOpcodeEntry {
    StpLength length;
    uint8_t hasTimestamp;
    uint8_t payloadNibbles;
    StpEffect effect;
};

using L = StpLength;
using E = StpEffect;

// clang-format off
const StpOpcodeEntry kClass1[16] = {
    {L::kFixed, 0, 0, E::kPacket},  // 0 null
    {L::kFixed, 0, 2, E::kSetMasterLow},  // 1
    {L::kFixed, 0, 2, E::kMasterError},  // 2
    {L::kFixed, 0, 2, E::kSetChannelLow},  // 3
    {L::kFixed, 0, 2, E::kPacket},  // 4..7 data
    {L::kFixed, 0, 4, E::kPacket},
    {L::kFixed, 0, 8, E::kPacket},
    {L::kFixed, 0, 16, E::kPacket},
    {L::kFixed, 1, 2, E::kPacket},  // 8..11 data with timestamp
    {L::kFixed, 1, 4, E::kPacket},
    {L::kFixed, 1, 8, E::kPacket},
    {L::kFixed, 1, 16, E::kPacket},
    {L::kFixed, 0, 1, E::kPacket},  // 12
    {L::kFixed, 1, 1, E::kPacket},  // 13
    {L::kFixed, 1, 0, E::kPacket},  // 14 timestamp only
    {L::kNone, 0, 0, E::kNotAnOpcode},  // 15 prefix
};

// Reached through one 0xF prefix. The data groups stand the other way round than in class 1: here
// 4 to 7 carry the timestamp and 8 to 11 do not.
const StpOpcodeEntry kClass2[16] = {
    {L::kNone, 0, 0, E::kNotAnOpcode},  // 0 prefix
    {L::kFixed, 0, 4, E::kSetMaster},  // 1
    {L::kFixed, 0, 2, E::kGlobalError},  // 2
    {L::kFixed, 0, 4, E::kSetChannel},  // 3
    {L::kFixed, 1, 2, E::kPacket},  // 4..7 data with timestamp
    {L::kFixed, 1, 4, E::kPacket},
    {L::kFixed, 1, 8, E::kPacket},
    {L::kFixed, 1, 16, E::kPacket},
    {L::kFixed, 0, 2, E::kPacket},  // 8..11 data
    {L::kFixed, 0, 4, E::kPacket},
    {L::kFixed, 0, 8, E::kPacket},
    {L::kFixed, 0, 16, E::kPacket},
    // 12 and 13 are the 4-bit data packets: 12 carries a timestamp, 13 a
    // marker only, as in every other class-2 data pair (F4..F7 / F8..FB).
    {L::kFixed, 1, 1, E::kPacket},  // 12
    {L::kFixed, 0, 1, E::kPacket},  // 13
    {L::kNone, 0, 0, E::kNotAnOpcode},  // 14 invalid
    {L::kNone, 0, 0, E::kNotAnOpcode},  // 15 synchronisation
};

// Reached through the prefix 0xF, 0x0. ReadStpOpcode refuses 12 to 15 itself; their entries keep
// the table full for any opcode up to 15.
const StpOpcodeEntry kClass3[16] = {
    {L::kFixed, 0, 1, E::kVersion},  // 0
    {L::kFixed, 1, 0, E::kPacket},  // 1 timestamp only
    {L::kVariable, 0, 0, E::kDeltaScale},  // 2
    {L::kVariable, 1, 0, E::kPacket},  // 3
    {L::kCoded, 0, 0, E::kPacket},  // 4
    {L::kCoded, 1, 0, E::kPacket},  // 5
    {L::kFixed, 0, 2, E::kPacket},  // 6
    {L::kFixed, 1, 2, E::kPacket},  // 7
    {L::kFixed, 0, 8, E::kFrequency},  // 8
    {L::kFixed, 1, 8, E::kFrequency},  // 9
    {L::kFixed, 0, 2, E::kPacket},  // 10
    {L::kFixed, 1, 2, E::kPacket},  // 11
    {L::kNone, 0, 0, E::kNotAnOpcode},  // 12..15 invalid
    {L::kNone, 0, 0, E::kNotAnOpcode},
    {L::kNone, 0, 0, E::kNotAnOpcode},
    {L::kNone, 0, 0, E::kNotAnOpcode},
};
// clang-format on

const StpOpcodeEntry* OpcodeTable(uint8_t opcodeClass)
{
    switch (opcodeClass) {
        case 1: return kClass1;
        case 2: return kClass2;
        case 3: return kClass3;
        default: return nullptr;
    }
}

constexpr uint32_t kAsyncFNibbles = 21;

// Two nibbles give 0xFF. Sixteen need a case of their own, as shifting a 64-bit value by 64 is
// undefined.
uint64_t LowBitsMask(uint32_t nibbleCount)
{
    return nibbleCount >= 16 ? ~0ull : (1ull << (4 * nibbleCount)) - 1;
}

// Copies count nibbles into the field; false when the input ends first.
bool ReadNibbles(const uint8_t* nibbles, uint32_t count, uint32_t* position, uint32_t wanted, StpNibbleField* field)
{
    field->count = 0;
    // The position must not lie beyond count, or the unsigned difference would wrap. A cut field
    // uses up the input and stays empty instead of half filled.
    if (count - *position < wanted) {
        *position = count;
        return false;
    }
    std::copy(nibbles + *position, nibbles + *position + wanted, field->nibbles);
    field->count = wanted;
    *position += wanted;
    return true;
}

bool IsSplitGrayMaster(const StpDecoderState* state)
{
    const std::vector<uint16_t>* masters = state->splitGrayMasters;
    return masters && std::find(masters->begin(), masters->end(), state->master) != masters->end();
}

// The field replaces low nibbles of the last time's Gray code, not of the time itself. Last time
// 0x14 has code 0x1E; one nibble of 3 makes that 0x13, which converts back to 0x1D.
uint64_t MergeGray(const StpDecoderState* state, uint32_t nibbleCount, uint64_t value)
{
    const uint64_t last = state->lastTimestamp;
    const uint64_t mask = LowBitsMask(nibbleCount);
    if (!IsSplitGrayMaster(state)) return GrayToBinary((BinaryToGray(last) & ~mask) | value);
    // Split masters count the low 16 bits and the rest as two Gray codes.
    uint64_t high = BinaryToGray(last & ~0xFFFFull);
    uint64_t low = BinaryToGray(last & 0xFFFFull);
    // Up to four nibbles lie wholly in the low code, so the high one keeps the last time's bits.
    if (nibbleCount <= 4) {
        low = (low & ~mask) | value;
    } else {
        low = (low & ~mask) | (value & 0xFFFFull);
        high = (high & ~mask) | (value & ~0xFFFFull);
    }
    // Balances the parity of the high code so that its binary value has its
    // low 16 bits clear.
    if (!EvenParity(static_cast<uint32_t>(high >> 16))) high |= 0x8000ull;
    // Five nibbles of 0x10000 after time 0 give the high code 0x10000. The parity bit makes it
    // 0x18000, which converts to 0x10000; without that bit it would be 0x1FFFF and spill into the
    // low half.
    return GrayToBinary(high) | GrayToBinary(low);
}

}  // namespace

// The first nibble is the most significant: 1, 2, 3 give 0x123. An empty field gives 0.
uint64_t StpNibbleField::Value() const
{
    uint64_t value = 0;
    for (uint32_t i = 0; i < count; ++i) value = (value << 4) | (nibbles[i] & 0xF);
    return value;
}

// The master list is kept by pointer, not copied, so it must outlive the use of the state. A
// failed allocation leaves the caller's pointer null.
int CreateStpDecoderState(StpDecoderState** state, const std::vector<uint16_t>* splitGrayMasters)
{
    if (!state) return kStpBadArguments;
    *state = new (std::nothrow) StpDecoderState;
    if (!*state) return kStpNoMemory;
    (*state)->splitGrayMasters = splitGrayMasters;
    return kStpOk;
}

int FreeStpDecoderState(StpDecoderState* state)
{
    if (!state) return kStpBadArguments;
    *state = StpDecoderState{};
    delete state;
    return kStpOk;
}

uint64_t BinaryToGray(uint64_t value)
{
    return value ^ (value >> 1);
}

// Each bit becomes the exclusive or of itself and all higher bits; doubling the shift does this
// for 64 bits in six steps. Gray 6 becomes 5, then 4, and stays there.
uint64_t GrayToBinary(uint64_t gray)
{
    for (uint32_t shift = 1; shift < 64; shift <<= 1) gray ^= gray >> shift;
    return gray;
}

uint32_t EvenParity(uint32_t value)
{
    return (__builtin_popcount(value) & 1u) ? 0u : 1u;
}

// Looks for exactly 21 nibbles of 0xF closed by a 0 and gives the position after that 0. The
// tolerant search skips foreign nibbles and accepts a longer run. The strict one passes over zeros
// only and stops at the nibble that breaks the pattern.
StpAsyncSearch FindStpAsync(const uint8_t* nibbles, uint32_t count, bool tolerant, uint32_t position)
{
    StpAsyncSearch search;
    uint32_t matched = 0;
    for (; position < count; ++position) {
        const uint8_t nibble = nibbles[position];
        if (matched < kAsyncFNibbles && nibble == 0xF) {
            ++matched;
        } else if (matched == kAsyncFNibbles && nibble == 0) {
            search.found = true;
            search.position = position + 1;
            return search;
        } else if (tolerant && matched == kAsyncFNibbles && nibble == 0xF) {
            // extra F nibbles before the closing 0
        } else if (!tolerant && nibble != 0) {
            search.position = position;
            return search;
        } else {
            matched = 0;
        }
    }
    search.partial = matched > 0;
    search.position = position;
    return search;
}

// The nibble 3 alone is class 1, F3 is class 2 and F03 is class 3, each with opcode 3. The
// position moves past the opcode only when one was read; with any other result it stays at the
// start.
int ReadStpOpcode(const uint8_t* nibbles, uint32_t count, uint32_t position, StpOpcode* opcode)
{
    opcode->opcodeClass = 0;
    opcode->position = position;
    int state = 0;
    for (uint32_t at = position; at < count; ++at) {
        const uint8_t nibble = nibbles[at];
        if (state == 0) {
            // A null in the last place is not skipped but read as class 1 opcode 0, which uses up
            // an input that ends in nulls.
            if (nibble == 0 && at + 1 < count) continue;  // nulls between packets
            if (nibble == 0xF) {
                state = 1;
                continue;
            }
            opcode->opcodeClass = 1;
        } else if (state == 1) {
            if (nibble == 0) {
                state = 2;
                continue;
            }
            // A second 0xF can only belong to a synchronisation run. Nothing is consumed, so the
            // search that follows sees the run from its first nibble.
            if (nibble == 0xF) return kStpOpcodeSyncAhead;
            if (nibble == 0xE) return kStpOpcodeInvalid;
            opcode->opcodeClass = 2;
        } else {
            if (nibble >= 12) return kStpOpcodeInvalid;
            opcode->opcodeClass = 3;
        }
        opcode->opcode = nibble;
        opcode->position = at + 1;
        return kStpOpcodeRead;
    }
    return kStpOpcodeIncomplete;
}

// Formats 0 and 1 have two nibbles; 2 to 4 begin with a length nibble. The complete flag is only
// ever lowered here, so the caller must have it true beforehand.
int ReadStpTimestampField(const uint8_t* nibbles, uint32_t count, uint32_t* position, uint32_t format,
                          StpNibbleField* field, bool* complete)
{
    field->count = 0;
    uint32_t length = 0;
    if (format <= 1) {
        length = 2;
    } else if (format <= 4) {
        if (*position >= count) {
            *complete = false;
            return kStpOk;
        }
        // Codes 0 to 12 are the length itself, 13 means 14 nibbles and 14 means 16. Lengths 13 and
        // 15 cannot arise, and MergeStpTimestamp refuses them.
        length = nibbles[(*position)++];
        if (length == 15) return kStpInvalid;
        if (length == 13)
            length = 14;
        else if (length == 14)
            length = 16;
    } else {
        return kStpMalformed;
    }
    if (!ReadNibbles(nibbles, count, position, length, field)) *complete = false;
    return kStpOk;
}

// Input that ends inside a field is no error: the result is kStpOk with complete false, and the
// packet has to be read again from its start with more nibbles.
int ReadStpPayload(const uint8_t* nibbles, uint32_t count, uint32_t position, uint32_t opcode, uint8_t opcodeClass,
                   uint32_t timestampFormat, StpPayload* payload)
{
    *payload = StpPayload{};
    payload->position = position;
    const StpOpcodeEntry* table = OpcodeTable(opcodeClass);
    if (!table || opcode > 15) return kStpMalformed;
    const StpOpcodeEntry& entry = table[opcode];
    uint32_t at = position;
    switch (entry.length) {
        case L::kNone: return kStpInvalid;
        case L::kFixed:
            payload->complete = ReadNibbles(nibbles, count, &at, entry.payloadNibbles, &payload->payload);
            break;
        case L::kVariable:
        case L::kCoded: {
            if (opcodeClass != 3) return kStpInvalid;
            if (at >= count) {
                payload->complete = false;
                break;
            }
            const uint32_t lengthNibble = nibbles[at++];
            if (entry.length == L::kVariable) {
                // Length nibble 0 means one payload nibble, 15 means sixteen.
                payload->complete = ReadNibbles(nibbles, count, &at, lengthNibble + 1, &payload->payload);
                break;
            }
            if (at >= count) {
                payload->complete = false;
                break;
            }
            const uint32_t coding = nibbles[at++];
            const int status =
                ReadStpTimestampField(nibbles, count, &at, coding, &payload->payload, &payload->complete);
            if (status != kStpOk) return status;
            break;
        }
    }
    if (payload->complete && entry.hasTimestamp) {
        payload->hasTimestamp = true;
        const int status =
            ReadStpTimestampField(nibbles, count, &at, timestampFormat, &payload->timestamp, &payload->complete);
        if (status != kStpOk) return status;
    }
    payload->position = at;
    return kStpOk;
}

int MergeStpTimestamp(const StpDecoderState* state, const StpNibbleField& field, uint64_t* timestamp)
{
    const uint32_t format = state->timestampFormat;
    if (format < kStpScaledDelta || format > kStpGray) return kStpNoTimestampFormat;
    const uint32_t n = field.count;
    if (n > 16 || n == 13 || n == 15) return kStpMalformed;
    const uint64_t value = field.Value();
    const uint64_t last = state->lastTimestamp;
    switch (format) {
        // Only the low digits are replaced: last time 0x12345 and the two nibbles 0x67 give
        // 0x12367.
        case kStpNaturalBinary: *timestamp = (last & ~LowBitsMask(n)) | value; break;
        case kStpScaledDelta: {
            const uint32_t scale = state->deltaScale;
            if (scale == 15 && value == 0xFF) {
                *timestamp = last << 31;
                break;
            }
            // Scale 0 gives factor 1, scales 1 to 6 give 2 to 64, and from 7 on the factors are
            // 256, 1024 and so on, times four each. Value 0 already means one step: scale 2 and
            // value 3 add 4 * 4 = 16.
            uint64_t factor = 1;
            if (scale >= 1 && scale <= 6)
                factor = 1ull << scale;
            else if (scale >= 7)
                factor = 1ull << (2 * (scale - 3));
            *timestamp = last + factor * (value + 1);
            break;
        }
        default: *timestamp = MergeGray(state, n, value); break;
    }
    return kStpOk;
}

namespace {

// Applies an opcode's effect on the state; false when the packet keeps no slot.
bool ApplyStpEffect(StpDecoderState* state, StpEffect effect, const StpNibbleField& payload)
{
    const uint64_t value = payload.Value();
    switch (effect) {
        case E::kPacket: return true;
        case E::kSetMasterLow:
            // The high byte stays: master 0x1234 and payload 0x56 give 0x1256. Setting a master
            // also returns to channel 0, so a channel opcode has to come after it.
            state->master = static_cast<uint16_t>((state->master & 0xFF00u) | (value & 0xFFu));
            state->channel = 0;
            return false;
        case E::kMasterError: state->channel = 0; return true;
        case E::kSetChannelLow:
            state->channel = static_cast<uint16_t>((state->channel & 0xFF00u) | (value & 0xFFu));
            return false;
        case E::kSetMaster:
            state->master = static_cast<uint16_t>(value);
            state->channel = 0;
            return false;
        case E::kGlobalError:
            state->master = 0;
            state->channel = 0;
            return true;
        case E::kSetChannel: state->channel = static_cast<uint16_t>(value); return false;
        case E::kVersion:
            state->master = 0;
            state->channel = 0;
            // Holds for the timestamps that follow, until another version packet. The last
            // timestamp is not reset.
            state->timestampFormat = static_cast<uint32_t>(value);
            return false;
        case E::kDeltaScale: state->deltaScale = payload.count ? payload.nibbles[0] : 0; return false;
        case E::kFrequency:
        case E::kNotAnOpcode: return false;
    }
    return false;
}

}  // namespace

// Decodes until the packet array is full, the input runs out or an error occurs;
// progress->position tells where the next call has to go on. With maxPackets 0 nothing is read and
// the result is kStpOk.
int DecodeStpPackets(StpDecoderState* state, const uint8_t* nibbles, uint32_t count, uint32_t position, uint32_t phase,
                     uint32_t maxPackets, int resync, StpPacket* packets, StpDecodeProgress* progress)
{
    if (!state || !nibbles || !packets || !progress || count == 0 || position > count) return kStpBadArguments;
    *progress = StpDecodeProgress{};
    progress->phase = phase;
    // Without resync the given position is taken for a packet boundary, whatever the state held
    // before.
    state->synchronised = resync ? 0 : 1;
    bool tolerant = resync != 0;
    uint64_t timestamp = state->lastTimestamp;
    int status = kStpOk;
    // The position moves only past whole packets, so a round that stops on an
    // error or a cut packet leaves it at that packet's start for the next call.

    while (!progress->done && progress->packetCount < maxPackets) {
        if (!state->synchronised) {
            const StpAsyncSearch search = FindStpAsync(nibbles, count, tolerant, position);
            if (!search.found) {
                // The position stays where the search began, so a run cut by the end of the input
                // is searched again as a whole.
                if (search.partial) progress->done = 1;
                if (!search.partial || tolerant) status = kStpInvalid;
                break;
            }
            // Only the first search of a resync call may skip foreign nibbles; later ones in the
            // same call are strict.
            tolerant = false;
            state->synchronised = 1;
            position = search.position;
            continue;
        }
        if (position >= count) {
            progress->done = 1;
            progress->complete = 0;
            break;
        }
        StpOpcode opcode;
        const int opcodeStatus = ReadStpOpcode(nibbles, count, position, &opcode);
        if (opcodeStatus == kStpOpcodeSyncAhead) {
            state->synchronised = 0;
            continue;
        }
        if (opcodeStatus == kStpOpcodeIncomplete) {
            progress->done = 1;
            break;
        }
        if (opcodeStatus != kStpOpcodeRead) {
            status = opcodeStatus;
            break;
        }
        // The slot is filled before it is known whether the packet keeps it. If not, the next
        // packet overwrites it, so entries from packetCount on carry no result.
        StpPacket& packet = packets[progress->packetCount];
        // Taken before the opcode's effect: a master-error packet shows the channel in force until
        // then, although the state goes to channel 0.
        packet.master = state->master;
        packet.channel = state->channel;
        packet.opcodeClass = opcode.opcodeClass;
        packet.opcode = opcode.opcode;
        StpPayload fields;
        status = ReadStpPayload(nibbles, count, opcode.position, opcode.opcode, opcode.opcodeClass,
                                state->timestampFormat, &fields);
        if (status != kStpOk || !fields.complete) {
            if (status == kStpOk) progress->done = 1;
            break;
        }
        packet.payloadNibbles = static_cast<uint8_t>(fields.payload.count);
        packet.payload = fields.payload.Value();
        const StpOpcodeEntry* table = OpcodeTable(opcode.opcodeClass);
        if (!table) {
            status = kStpMalformed;
            break;
        }
        // No table entry both changes the state and carries a timestamp, so a merge that fails
        // below leaves master, channel, format and scale as they were. A new entry should keep to
        // this.
        const bool keepsSlot = ApplyStpEffect(state, table[opcode.opcode].effect, fields.payload);
        if (fields.hasTimestamp) {
            status = MergeStpTimestamp(state, fields.timestamp, &timestamp);
            if (status != kStpOk) {
                break;
            }
            // A delta scale serves the next timestamp only, whatever that one's format.
            state->deltaScale = 0;
        }
        // Without a timestamp of its own, a packet repeats the last one.
        state->lastTimestamp = timestamp;
        packet.timestamp = timestamp;
        position = fields.position;
        if (keepsSlot) ++progress->packetCount;
    }
    progress->position = position;
    return status;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
