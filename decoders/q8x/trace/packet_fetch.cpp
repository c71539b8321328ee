/*
 * Gets the instruction words at an address and turns them into one cycle record for each word. A
 * failed fetch leaves a status, which is mapped to a decode error or to a line of text. A fetched
 * packet goes through FillPacketRecords, whose records BranchRecordsOf condenses into a bit mask;
 * PacketRecordCache_t::Keep takes records, count and mask together, so they have to come from the
 * same packet. In the cache an all-ones address marks a slot that holds nothing.
 */
#include "packet_fetch.h"

#include <cinttypes>
#include <cstdio>
#include <new>

#include "execute_packet_fetch.h"

namespace q8x {

// The callee takes vmid and context before the address, the reverse of the order here.
int32_t ImagePacketFetch_t::Fetch(uint64_t address, uint32_t vmid, uint32_t context, ExecutePacket* packet)
{
    return FetchExecutePacket(table_, reader_, vmid, context, address, packet);
}

// A status with no case here becomes BadInternalEvent, so a new one needs its own case before
// callers can tell it apart.
decode_error_t FetchStatusError(int32_t status)
{
    switch (status) {
    case 0:
        return decode_error_t::None;
    case 128:
    case FetchResult::NotInImage:
        return decode_error_t::ProgramAddressNotInImage;
    case FetchResult::InvalidPacket:
    case 131:
        return decode_error_t::BadProgramData;
    case 132:
        return decode_error_t::UnknownProgramContext;
    default:
        return decode_error_t::BadInternalEvent;
    }
}

// Whatever does not map to ProgramAddressNotInImage gets the opcode text, an unknown context and
// even status 0 included, so this is for fetches that failed.
std::string FetchFailureLine(uint64_t address, int32_t status)
{
    // The longest text is 3 + 16 + 18 = 37 characters and a terminator, so 48 bytes hold it uncut.
    char head[48];
    std::snprintf(head, sizeof head, "@0x%" PRIx64 ": invalid image - ", address);
    const bool notInImage = FetchStatusError(status) == decode_error_t::ProgramAddressNotInImage;
    return std::string(head) + (notInImage ? "PC not found in image" : "Pc does not map to a recognized opcode");
}

namespace {

// Instruction class of a word that both loads and stores.
constexpr int32_t kLoadStoreClass = 6;

// The element kind of an instruction class; 0 (sequential) for any class
// that neither branches nor touches memory or a streaming engine.
uint8_t ElementKindOf(int32_t kind)
{
    switch (kind) {
    case EffectKind::BranchIndirect:
        return kElementIndirectBranch;
    case EffectKind::BranchRelative:
        return kElementRelativeBranch;
    case EffectKind::Store:
        return kElementStore;
    case EffectKind::Load:
        return kElementLoad;
    case kLoadStoreClass:
        return kElementLoadStore;
    case EffectKind::StreamOpen:
        return kElementEngineOpen;
    case EffectKind::StreamRestore:
        return kElementEngineRestore;
    default:
        return kElementSequential;
    }
}

}  // namespace

// Clears the whole array first, so records past the returned count are default ones and not
// leftovers of an earlier packet. A word count above kMaxPacketWords is cut to that limit.
uint32_t FillPacketRecords(const ExecutePacket& packet, PacketRecords* records)
{
    const uint32_t count = packet.wordCount <= kMaxPacketWords ? packet.wordCount : kMaxPacketWords;
    records->fill(CycleRecord_t{});
    for (uint32_t i = 0; i < count; ++i) {
        const InstructionEffect& slot = packet.slots[i];
        CycleRecord_t& record = (*records)[i];
        record.flags = kCycleProgramAddress | kCycleLoadAddress | kCycleProgramData;
        record.programAddress = slot.address;
        record.loadAddress = slot.imageAddress;
        record.programData = slot.word;
        record.programDataLength = static_cast<uint8_t>(slot.size);
        record.elementKind = ElementKindOf(slot.kind);
        if (record.elementKind != kElementSequential)
            record.flags |= kCycleElementKind;
        if (record.elementKind == kElementRelativeBranch) {
            record.branchTarget = slot.target;
            record.flags |= kCycleBranchTarget;
        }
        // Tested by bits: an element kind that shares a bit with kElementLoadStore counts as a
        // memory access. For units other than 1 and 2 the access type stays unset and unflagged.
        const bool memoryAccess = (record.elementKind & kElementLoadStore) != 0;
        if (memoryAccess && (slot.unitNumber == 1 || slot.unitNumber == 2)) {
            record.accessType = static_cast<uint8_t>(slot.unitNumber);
            record.flags |= kCycleAccessType;
        }
    }
    // Cycles and condition mask belong to the packet as a whole, so the first record alone carries
    // them; a sum over the records then counts the packet once.
    if (count > 0) {
        (*records)[0].cycleCount = packet.maxCycles;
        (*records)[0].flags |= kCycleCycleCount;
        (*records)[0].predicateMask = packet.conditionMask;
    }
    return count;
}

// Bit i stands for records[i]: branches in records 0 and 3 give 0x9.
uint32_t BranchRecordsOf(const PacketRecords& records, uint32_t count)
{
    static_assert(kMaxPacketWords <= 32, "a bit for each record of a packet");
    uint32_t branches = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t kind = records[i].elementKind;
        if (kind == kElementIndirectBranch || kind == kElementRelativeBranch) {
            branches |= uint32_t{1} << i;
        }
    }
    return branches;
}

void PacketRecordCache_t::Keep(uint64_t address, uint32_t vmid, uint32_t context, uint64_t endAddress,
                               const PacketRecords& records, uint32_t count, uint32_t branchRecords,
                               bool shaped) noexcept
{
    Packet& slot = slots_[SlotOf(address, context)];
    // Marked empty before the records change, so that running out of memory below cannot leave the
    // old address in front of other contents.
    slot.address = ~uint64_t{0};
    try {
        slot.records.assign(records.begin(), records.begin() + count);
    } catch (const std::bad_alloc&) {
        return;
    }
    slot.address = address;
    slot.count = count;
    slot.vmid = vmid;
    slot.context = context;
    slot.endAddress = endAddress;
    slot.branchRecords = branchRecords;
    slot.shaped = false;
    // The extras are a local that is dropped here, so a shape is usable later only if none of its
    // values went there. It must also have a cycle count.
    if (shaped && count > 0) {
        SampleExtras_t extras;
        BuildSample(records.data(), count, slot.shape, extras);
        const uint32_t present = slot.shape.present;
        slot.shaped = (present & kSampleExtrasValues) == 0 && (present & Qx::Kel::Trace::kSampleCycles) != 0;
    }
}

// Resetting the addresses is enough to empty the cache; the records themselves are left in place
// until Keep overwrites them.
void PacketRecordCache_t::Clear() noexcept
{
    for (Packet& slot : slots_) {
        slot.address = ~uint64_t{0};
    }
}

}  // namespace q8x
