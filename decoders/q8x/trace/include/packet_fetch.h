// How the trace decoder reads the execute packet at a program counter: the
// fetch seam, the default fetch through the instruction tables and the
// program image, and the step from a decoded packet to cycle records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "decode_error.h"
#include "instruction_effect.h"
#include "memory_access.h"
#include "opcode_table.h"
#include "pipeline_records.h"
#include "sample_array.h"

namespace q8x {

// Reads and decodes the execute packet at `address` for the program context
// (vmid, context). Gives 0 with `packet` complete, else a fetch status
// (FetchResult, or 128, 131 and 132 of other fetches).
class PacketFetch_t {
public:
    virtual ~PacketFetch_t() = default;
    virtual int32_t Fetch(uint64_t address, uint32_t vmid, uint32_t context, ExecutePacket* packet) = 0;
};

// The decoder's own fetch: its opcode table and FetchExecutePacket over a
// borrowed program-image reader (the reader may be null: every fetch then
// fails with NotInImage). Building the table may throw std::bad_alloc.
class ImagePacketFetch_t : public PacketFetch_t {
public:
    explicit ImagePacketFetch_t(MemoryAccess_t* reader) : reader_(reader) {}

    int32_t Fetch(uint64_t address, uint32_t vmid, uint32_t context, ExecutePacket* packet) override;

private:
    OpcodeTable table_;
    MemoryAccess_t* reader_;
};

// The decode error a fetch status raises: 128 and 129 a program address not
// in the image, 130 and 131 bad program data, 132 an unknown program
// context, anything else but 0 a bad internal event.
decode_error_t FetchStatusError(int32_t status);

// The reason the trace-side log gives for a failed fetch at `address`:
// "@0x<address>: invalid image - " and the status's text.
std::string FetchFailureLine(uint64_t address, int32_t status);

// The cycle records of one execute packet, one per word.
using PacketRecords = std::array<CycleRecord_t, kMaxPacketWords>;

// Clears `records` and fills one record per word of `packet`: program and
// load address, program data with its length, element kind (with the branch
// target of a relative branch and the data port of a memory access); record 0
// also holds the packet's cycle count and predicate mask. Gives the number of
// records filled.
uint32_t FillPacketRecords(const ExecutePacket& packet, PacketRecords* records);

// The branches among the first `count` records: bit i set when record i is
// an indirect or relative branch.
uint32_t BranchRecordsOf(const PacketRecords& records, uint32_t count);

// The cycle records of the packets a run has read, by address and program
// context, so that a walk round a loop reads and decodes each packet of it
// once: the image does not change while a run lasts. Direct-mapped: a packet
// takes the place of the one whose slot it shares.
class PacketRecordCache_t {
public:
    static constexpr std::size_t kSlots = 256;

    struct Packet {
        uint64_t address = ~uint64_t{0};
        uint32_t vmid = 0;
        uint32_t context = 0;
        uint64_t endAddress = 0;
        std::vector<CycleRecord_t> records;  // as FillPacketRecords gave them
        uint32_t count = 0;                  // of the records
        uint32_t branchRecords = 0;          // BranchRecordsOf the records
        // The sample of the records as kept, at position (0, 0), when it
        // has a cycle count and no wide field: the sample of any read of the
        // packet that changes nothing in them but the position, the cycle
        // count and the branch records' decisions.
        bool shaped = false;
        PackedSample_t shape{};
    };

    // The packet kept for the key, or null.
    const Packet* Find(uint64_t address, uint32_t vmid, uint32_t context) const
    {
        const Packet& slot = slots_[SlotOf(address, context)];
        return slot.address == address && slot.vmid == vmid && slot.context == context ? &slot : nullptr;
    }
    // Keeps the first `count` records of a packet just read, with their
    // sample when `shaped`; nothing is kept when there is no memory for
    // them.
    void Keep(uint64_t address, uint32_t vmid, uint32_t context, uint64_t endAddress, const PacketRecords& records,
              uint32_t count, uint32_t branchRecords, bool shaped) noexcept;
    // Forgets every packet.
    void Clear() noexcept;

private:
    static std::size_t SlotOf(uint64_t address, uint32_t context)
    {
        return static_cast<std::size_t>((address >> 2) ^ context) % kSlots;
    }

    std::array<Packet, kSlots> slots_;
};

}  // namespace q8x
