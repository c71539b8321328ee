// Drives the trace decode stage in tests: sync pages built from the real
// page and event classes, execute packets from a scripted fetch, and the
// output items read back from the output queue.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "q8x_trace_testing/bounded_pop.h"
#include "trace_decode.h"

namespace q8xtesting {

using Items = std::vector<std::unique_ptr<q8x::DecodeOutput_t>>;

// What the scripted fetch answers and what it was asked.
struct FetchScript {
    struct Call {
        uint64_t address;
        uint32_t vmid;
        uint32_t context;
    };

    std::map<uint64_t, q8x::ExecutePacket> packets;
    std::map<uint64_t, int32_t> statuses;  // a status in place of a packet
    std::set<uint64_t> outOfMemory;        // fetches that throw std::bad_alloc
    std::vector<Call> calls;
};

// Answers from the script; an address the script does not hold is not in
// the image (129).
class ScriptedFetch : public q8x::PacketFetch_t {
public:
    explicit ScriptedFetch(std::shared_ptr<FetchScript> script) : script_(std::move(script)) {}

    int32_t Fetch(uint64_t address, uint32_t vmid, uint32_t context, q8x::ExecutePacket* packet) override
    {
        script_->calls.push_back({address, vmid, context});
        if (script_->outOfMemory.count(address) != 0) {
            throw std::bad_alloc();
        }
        const auto status = script_->statuses.find(address);
        if (status != script_->statuses.end()) {
            return status->second;
        }
        const auto found = script_->packets.find(address);
        if (found == script_->packets.end()) {
            return 129;
        }
        *packet = found->second;
        return 0;
    }

private:
    std::shared_ptr<FetchScript> script_;
};

// One instruction of a scripted packet: its class (EffectKind, 6 load-store),
// data port and branch target.
struct Word {
    int32_t kind = q8x::EffectKind::Sequential;
    int32_t unit = 0;
    uint64_t target = 0;
};

constexpr Word kSequential{q8x::EffectKind::Sequential};
inline Word RelativeBranch(uint64_t target)
{
    return {q8x::EffectKind::BranchRelative, 0, target};
}
constexpr Word kIndirectBranch{q8x::EffectKind::BranchIndirect};
inline Word Load(int32_t port)
{
    return {q8x::EffectKind::Load, port};
}
inline Word Store(int32_t port)
{
    return {q8x::EffectKind::Store, port};
}

// The packet of `words` at `address`, one cycle each.
inline q8x::ExecutePacket Packet(uint64_t address, std::initializer_list<Word> words)
{
    q8x::ExecutePacket packet;
    packet.startAddress = address;
    packet.maxCycles = 1;
    for (const Word& word : words) {
        q8x::InstructionEffect& slot = packet.slots[packet.wordCount];
        slot.kind = word.kind;
        slot.unitNumber = word.unit;
        slot.target = word.target;
        slot.address = address + 4 * packet.wordCount;
        slot.imageAddress = slot.address;
        slot.size = 4;
        slot.word = 0xC0DE0000u + slot.address;
        ++packet.wordCount;
    }
    packet.endAddress = address + 4 * packet.wordCount;
    return packet;
}

// The stream bits "1 0 1" as one branch or timing event, first bit first.
template <typename Event>
std::unique_ptr<Event> Bits(const std::string& bits)
{
    uint8_t value = 0;
    uint32_t count = 0;
    for (const char bit : bits) {
        if (bit == '0' || bit == '1') {
            value = static_cast<uint8_t>(value | (bit - '0') << count++);
        }
    }
    auto event = std::make_unique<Event>(0, 0, 0, value);
    event->count = count;
    return event;
}

struct SyncOptions {
    uint8_t pcKind = q8x::kAddressAbsolute;
    uint8_t reasons = q8x::PcEventSync_t::kNormal;
    bool broadcast = false;
    bool hasGts = false;
    uint64_t gts = 0;
};

inline std::unique_ptr<q8x::PcEventSync_t> PcSync(uint64_t pc, const SyncOptions& options = {})
{
    return std::make_unique<q8x::PcEventSync_t>(0, 0, 0, 0, 1, options.reasons, options.broadcast ? 1 : 0,
                                                options.pcKind, pc, 0, 0, options.hasGts ? 1 : 0, options.gts);
}

// A sync page at `position`, its PC stream on unless said otherwise.
class PageBuilder {
public:
    explicit PageBuilder(uint64_t position = 0, uint8_t streamFlags = q8x::SyncPage_t::kPcStreamOn,
                         uint64_t bitOffset = 0)
        : page_(std::make_unique<q8x::SyncPage_t>(q8x::SyncPage_t::SyncPage, position, bitOffset, 1))
    {
        page_->streamFlags = streamFlags;
    }

    PageBuilder& StartAt(uint64_t pc, const SyncOptions& options = {})
    {
        page_->startPcSync = PcSync(pc, options);
        return *this;
    }
    // The ending PC sync, owned by `owner` (the page only borrows it).
    PageBuilder& EndAt(std::vector<std::unique_ptr<q8x::PcEventSync_t>>& owner, uint8_t pcKind, uint64_t pc)
    {
        owner.push_back(PcSync(pc, {pcKind}));
        page_->endPcSync = owner.back().get();
        return *this;
    }
    PageBuilder& BranchBits(const std::string& bits)
    {
        page_->branchEvents.push_back(Bits<q8x::BranchEventBits_t>(bits));
        return *this;
    }
    PageBuilder& TimingBits(const std::string& bits)
    {
        page_->timingEvents.push_back(Bits<q8x::TimingEventBits_t>(bits));
        return *this;
    }
    PageBuilder& Pc(std::unique_ptr<q8x::PcEvent_t> event)
    {
        page_->pcEvents.push_back(std::move(event));
        return *this;
    }
    PageBuilder& Branch(std::unique_ptr<q8x::BranchEvent_t> event)
    {
        page_->branchEvents.push_back(std::move(event));
        return *this;
    }
    PageBuilder& MemRef(std::unique_ptr<q8x::MemRefEvent_t> event)
    {
        page_->memRefEvents.push_back(std::move(event));
        return *this;
    }
    PageBuilder& Timing(std::unique_ptr<q8x::TimingEvent_t> event)
    {
        page_->timingEvents.push_back(std::move(event));
        return *this;
    }

    std::unique_ptr<q8x::SyncPage_t> Build() { return std::move(page_); }

private:
    std::unique_ptr<q8x::SyncPage_t> page_;
};

// ---- Events -------------------------------------------------------------------

inline std::unique_ptr<q8x::PcEvent_t> BranchAddress(uint64_t address)
{
    return std::make_unique<q8x::PcEventBranchAddr_t>(0, 0, 0, address);
}

inline std::unique_ptr<q8x::PcEvent_t> Exception(uint64_t eventOffset, uint64_t handler)
{
    return std::make_unique<q8x::PcEventException_t>(0, 0, 0, eventOffset, 0, handler);
}

inline std::unique_ptr<q8x::PcEvent_t> PcContext(uint32_t contextId, uint8_t vmid, uint32_t mode)
{
    return std::make_unique<q8x::PcEventCpuAsic_t>(0, 0, 0, 0, 1, contextId, 1, vmid, 1, mode);
}

// A load or store command for the instruction at `pc` (an event offset or an
// address), of `size` bytes at `dataAddress`, without data.
inline std::unique_ptr<q8x::MemRefEventCommand_t> Command(bool load, uint8_t port, uint8_t pcKind, uint64_t pc,
                                                         uint64_t dataAddress, uint32_t size = 8)
{
    return std::make_unique<q8x::MemRefEventCommand_t>(0, 0, 0, load ? 1 : 0, 0, 0, port, pcKind, pc,
                                                       q8x::kAddressAbsolute, dataAddress, size, 0, 0);
}

// The same command with its data joined as the synchroniser joins it.
inline std::unique_ptr<q8x::MemRefEventCommand_t> CommandWithData(bool load, uint8_t port, uint8_t pcKind, uint64_t pc,
                                                                 uint64_t dataAddress, uint64_t data,
                                                                 uint32_t size = 8)
{
    auto command = Command(load, port, pcKind, pc, dataAddress, size);
    command->dataAttached = 1;
    command->memoryLevel = 2;
    command->dataCount = size;
    command->data = data;
    return command;
}

inline std::unique_ptr<q8x::MemRefEventDelivery_t> Delivery(bool load, uint8_t port, uint8_t pcKind, uint64_t pc,
                                                           uint64_t dataAddress, uint64_t data, bool debug = false)
{
    return std::make_unique<q8x::MemRefEventDelivery_t>(0, 0, 0, load ? 1 : 0, debug ? 1 : 0, port, pcKind, pc,
                                                        q8x::kAddressAbsolute, dataAddress, 4, data, 0, 0);
}

// ---- The stage ------------------------------------------------------------------

// The trace decode with a scripted fetch, started; remembers what each walk
// of a page with the PC stream ended with.
class TraceDecodeProbe : public q8x::TraceDecode_t {
public:
    using TraceDecode_t::TraceDecode_t;

    std::vector<q8x::decode_error_t> walkResults;

protected:
    q8x::decode_error_t DecodeFlow() override
    {
        const q8x::decode_error_t result = TraceDecode_t::DecodeFlow();
        walkResults.push_back(result);
        return result;
    }
};

class TraceDecodeStage {
public:
    explicit TraceDecodeStage(int32_t protocolMode = 0, int32_t eventGenerators = 1)
        : script(std::make_shared<FetchScript>()),
          decode(std::make_unique<TraceDecodeProbe>(protocolMode, eventGenerators,
                                                    std::make_unique<ScriptedFetch>(script), &pages, &output))
    {
        decode->Start();
    }

    void Script(const q8x::ExecutePacket& packet) { script->packets[packet.startAddress] = packet; }

    // Hands the pages on, then an end-of-data page; gives the items pushed
    // before its PageDone item.
    Items Decode(std::vector<std::unique_ptr<q8x::SyncPage_t>> batch)
    {
        for (auto& page : batch) {
            pages.Push(std::move(page));
        }
        pages.Push(std::make_unique<q8x::SyncPage_t>(q8x::SyncPage_t::EndOfDataPage, 0, 0, 255));
        Items items;
        for (;;) {
            std::unique_ptr<q8x::DecodeOutput_t> item = PopWithin(output);
            if (item == nullptr) {
                ADD_FAILURE() << "the stage handed nothing on";
                return items;
            }
            if (item->kind == q8x::DecodeOutput_t::PageDone) {
                return items;
            }
            items.push_back(std::move(item));
        }
    }
    Items Decode(std::unique_ptr<q8x::SyncPage_t> page)
    {
        std::vector<std::unique_ptr<q8x::SyncPage_t>> batch;
        batch.push_back(std::move(page));
        return Decode(std::move(batch));
    }

    std::shared_ptr<FetchScript> script;
    std::vector<std::unique_ptr<q8x::PcEventSync_t>> endSyncs;  // borrowed by the pages
    q8x::PipelineQueue_t<q8x::SyncPage_t> pages;
    q8x::PipelineQueue_t<q8x::DecodeOutput_t> output;
    std::unique_ptr<TraceDecodeProbe> decode;
};

// The program address of each item's record 0.
inline std::vector<uint64_t> Addresses(const Items& items)
{
    std::vector<uint64_t> addresses;
    for (const auto& item : items) {
        addresses.push_back(item->records.empty() ? 0 : item->records[0].programAddress);
    }
    return addresses;
}

inline uint64_t Field(const q8x::CycleRecord_t& record, const q8x::CycleStatusField& field)
{
    return field.ValueIn(record.status);
}

}  // namespace q8xtesting
