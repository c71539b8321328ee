// The last stage of the vector-DSP decoding pipeline: takes the sync pages of
// the synchroniser and rebuilds what the core executed. From the program
// counter of a page's starting PC sync it reads execute packets from the
// program image, takes one decision per branch from the page's branch bits,
// register-branch targets, exceptions and context changes from its PC events,
// and attaches cycle counts and memory references. Each decoded execute
// packet goes to the output (a queue, in batches, or a sink) as one item with
// one cycle record per instruction; to a sink that takes them, a packet read
// before that carries nothing of its own goes as the sample kept with it.
// Pages without the PC stream are decoded from their memory-reference stream
// alone. Runs on a thread of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <thread>

#include "decode_error.h"
#include "memory_access.h"
#include "packet_fetch.h"
#include "pipeline_queue.h"
#include "pipeline_records.h"
#include "sync_page.h"
#include "trace_events.h"

namespace q8x {

// Whether a memory-reference event is an access of the debugger: a command
// or delivery with its debug flag set.
bool IsDebugAccess(const MemRefEvent_t& event);

// Where the trace decode hands its output, in order, on the stage's thread:
// the records of each decoded execute packet, and the marks.
class DecodeOutputSink_t {
public:
    // One output item: the `count` records of one packet (kind
    // DecodeOutput_t::Samples), or a mark without records. std::bad_alloc
    // drops the item.
    virtual void Take(uint32_t kind, const CycleRecord_t* records, uint32_t count) = 0;
    // Hands on what was taken: called before the stage waits for more pages
    // and at the end of a run.
    virtual void Flush() noexcept = 0;
    // Called after the walk of each sync page: a sink that holds its output
    // longer may hand on what a waiting reader asked for.
    virtual void PageWalked() noexcept {}
    // Whether the sink takes the samples of packets read before written in
    // its own room (ShapedRoom), without their records; asked once, when the
    // stage is made.
    virtual bool TakesShapes() const { return false; }
    // Room for the samples of packets read before, next in order after what
    // the sink has taken: at least one sample, from `next` up to `end`. The
    // walk writes each such sample there as the packet's kept sample (at
    // position (0, 0), no wide field) with its sample number, offset and
    // cycle count, and says how many it wrote (ShapedWritten) before it asks
    // the sink for anything else. Only the packets whose records the walk
    // would change in nothing else come this way. The room is memory the
    // cache does not hold: the writer asks for lines ahead of it.
    struct ShapedRoom_t {
        PackedSample_t* next = nullptr;
        PackedSample_t* end = nullptr;
    };
    virtual ShapedRoom_t ShapedRoom() noexcept { return {}; }
    virtual void ShapedWritten(std::size_t /*count*/) noexcept {}

protected:
    ~DecodeOutputSink_t() = default;
};

// The output as DecodeOutput_t items into a queue, in batches; the items the
// consumer gives back are filled anew.
class QueueOutput_t final : public DecodeOutputSink_t {
public:
    explicit QueueOutput_t(PipelineQueue_t<DecodeOutput_t>* queue) : batch_(queue) {}

    void Take(uint32_t kind, const CycleRecord_t* records, uint32_t count) override;
    void Flush() noexcept override;

private:
    PipelineBatch_t<DecodeOutput_t> batch_;
};

class TraceDecode_t {
public:
    // Bits of the context flags: which parts of the program context a
    // context record has given since the start of trace.
    static constexpr uint32_t kContextIdKnown = kCycleContextId;
    static constexpr uint32_t kVmidKnown = kCycleVmid;
    static constexpr uint32_t kProcessorModeKnown = kCycleProcessorMode;

    // Reads packets through its own opcode table (built here; std::bad_alloc
    // ends the construction) and the borrowed program-image reader `memory`.
    // Borrows both queues; a null queue throws std::runtime_error.
    // `protocolMode` is 0, 2, 4, 5, 6 or 7, `eventGenerators` 1 to 4.
    TraceDecode_t(int32_t protocolMode, int32_t eventGenerators, MemoryAccess_t* memory,
                  PipelineQueue_t<SyncPage_t>* pages, PipelineQueue_t<DecodeOutput_t>* output);
    // The same, reading packets through `fetch`.
    TraceDecode_t(int32_t protocolMode, int32_t eventGenerators, std::unique_ptr<PacketFetch_t> fetch,
                  PipelineQueue_t<SyncPage_t>* pages, PipelineQueue_t<DecodeOutput_t>* output);
    // The first form, handing the output to the borrowed `output` rather
    // than to a queue.
    TraceDecode_t(int32_t protocolMode, int32_t eventGenerators, MemoryAccess_t* memory,
                  PipelineQueue_t<SyncPage_t>* pages, DecodeOutputSink_t& output);
    // Stops a run in progress with an end-of-trace page of its own and waits
    // for it.
    virtual ~TraceDecode_t();

    TraceDecode_t(const TraceDecode_t&) = delete;
    TraceDecode_t& operator=(const TraceDecode_t&) = delete;

    // Starts a run, which lasts until an end-of-trace page has been handled;
    // waits for the previous run to end first.
    void Start();

    int32_t ProtocolMode() const { return protocolMode_; }
    int32_t EventGenerators() const { return eventGenerators_; }

protected:
    // The walk of a page with the PC stream: packets from the starting PC
    // sync until the page's end condition or the first decode error, whose
    // value it gives (None at a clean end).
    virtual decode_error_t DecodeFlow();
    // Decodes the packet at the current PC into the records, or a debug
    // access or a context record; throws decode_error_t.
    virtual void DecodePacket();
    virtual void BeginPage(SyncPage_t* page);
    // The events of the event generators (protocol modes 6 and 7), for 4 to
    // 1 generators: true with `events` set when the packet reports any.
    virtual bool DecodeEvents4(uint8_t* events);
    virtual bool DecodeEvents3(uint8_t* events);
    virtual bool DecodeEvents2(uint8_t* events);
    virtual bool DecodeEvents1(uint8_t* events);

private:
    void Run();
    void Reset();
    void DecodePage(SyncPage_t* page);
    // Inline, as the few below: the walk runs them for every packet.
    // `debugAccess`: whether the page's current memory reference is a debug
    // access, which is decoded before the page can end.
    bool IsPageDone(bool debugAccess) const
    {
        if (page_ == nullptr) {
            return true;
        }
        if (debugAccess) {
            return false;
        }
        if (endPcSync_ == nullptr) {
            return !page_->HasBranchBit();
        }
        if (endPcSync_->pcKind == kAddressEventOffset) {
            return packetCount_ == endPcSync_->pc;
        }
        return currentPc_ == endPcSync_->pc && !page_->HasBranchBit();
    }

    // Packets and records. A packet read before is copied from the records
    // kept of it, inline; another is fetched and kept.
    void ReadPacket(uint64_t pc)
    {
        if (pc == kNoProgramCounter) {
            throw decode_error_t::ProgramAddressNotInImage;
        }
        const uint64_t address = pc & ~uint64_t{3};
        const PacketRecordCache_t::Packet* known = packets_.Find(address, vmid_, contextId_);
        if (known == nullptr) {
            FetchPacket(address);
            return;
        }
        // Only the packet's own records are read from here on: those after
        // them may hold an earlier packet's.
        nextPc_ = known->endAddress;
        recordCount_ = known->count;
        branchRecords_ = known->branchRecords;
        // A record at a time: a packet has a few, and a copy of a fixed size
        // is a run of vector moves rather than a call.
        const CycleRecord_t* const kept = known->records.data();
        for (uint32_t i = 0; i < recordCount_; ++i) {
            records_[i] = kept[i];
        }
    }
    void FetchPacket(uint64_t address);
    // The packet at the current PC when the walk may hand it on as its kept
    // sample (ShapedRoom): kept with its sample, and nothing of this packet
    // (a debug access, a context record, an exception, a memory reference,
    // a time stamp, a context change, marks of the page's first packet) would
    // change its records but the branch decisions, the position and the
    // cycle count. Null otherwise, and always for a sink that takes records.
    // `reference` is the page's current memory reference, not a debug access.
    const PacketRecordCache_t::Packet* ShapedPacket(const MemRefEvent_t* reference) const
    {
        if (!shapedOutput_ || (sampleOffset_ == 0 && firstPacketMarked_) || timeStampPending_ || contextChanged_) {
            return nullptr;
        }
        return ShapedAt(currentPc_, packetCount_, reference, *page_, vmid_, contextId_);
    }
    // The tests of ShapedPacket that a walk of such packets may change the
    // answer to, for the packet at `pc` after `packetCount` packets: its
    // event offset, the page's current PC event, the packet kept for the PC
    // in the context (`vmid`, `context`).
    const PacketRecordCache_t::Packet* ShapedAt(uint64_t pc, uint64_t packetCount, const MemRefEvent_t* reference,
                                                const SyncPage_t& page, uint32_t vmid, uint32_t context) const
    {
        if (pc == kNoProgramCounter) {
            return nullptr;
        }
        if (reference != nullptr && reference->HasEventOffset(packetCount)) {
            return nullptr;
        }
        const PcEvent_t* pcEvent = page.CurrentPcEvent();
        if (pcEvent != nullptr && (pcEvent->type == kEventCpuAsic || pcEvent->AtEventOffset(packetCount))) {
            return nullptr;
        }
        const PacketRecordCache_t::Packet* known = packets_.Find(pc & ~uint64_t{3}, vmid, context);
        return known != nullptr && known->shaped ? known : nullptr;
    }
    // Walks from `first`, a ShapedPacket, on through the packets after it
    // while each is one and the page goes on: their branch decisions and
    // cycle counts alone, each packet's sample written in the sink's room.
    // Gives the decode error that stopped it, else None.
    decode_error_t WalkShaped(const PacketRecordCache_t::Packet& first, const MemRefEvent_t* reference);
    // Takes the branch decisions of the packet's branches among `records`
    // (the records of bit mask `branches`) from `decisions` (the page, or a
    // walk's hold of its branch bits); records that may be written (the
    // packet's own) are marked with them. Gives the PC after the packet,
    // `endPc` when no branch is taken.
    template <typename Record, typename Decisions>
    uint64_t ResolveBranches(Record* records, uint32_t branches, uint64_t endPc, Decisions& decisions);
    void ApplyContext(const CpuAsicFields& context);
    void ContextIntoFirstRecord()
    {
        CycleRecord_t& first = records_[0];
        first.flags |= contextFlags_;
        first.contextId = contextId_;
        first.vmid = vmid_;
        first.processorMode = processorMode_;
        if (contextChanged_) {
            first.flags |= kCycleStatus;
            first.status = kStatusContextChanged.With(first.status, 1);
            contextChanged_ = false;
        }
    }
    void MarkPosition()
    {
        CycleRecord_t& first = records_[0];
        first.pagePosition = pagePosition_;
        first.bitOffset = bitOffset_;
        first.sampleOffset = static_cast<uint32_t>(sampleOffset_);
    }
    void MarkFirstPacket();
    // Whether MarkFirstPacket marks anything on the page being walked.
    bool FirstPacketMarked() const;
    void MarkSyncReasons(const PcEventSync_t& sync);
    void RecordError(decode_error_t error);
    void GapRecord();
    void Emit(uint32_t count)
    {
        try {
            output_->Take(DecodeOutput_t::Samples, records_.data(), count);
        } catch (const std::bad_alloc&) {
            return;  // the item is dropped
        }
        ++sampleOffset_;
    }
    void PushMark(uint32_t kind);

    // Timing (trace_timing.cpp).
    // A stall of stall decoding: its cycles, the generators that caused it
    // and whether the packet reports it.
    struct Stall {
        uint64_t count = 0;
        uint8_t data = 0;
        bool reported = false;
    };

    void DecodePacketTiming();
    void DecodeCycleTiming();
    // Protocol mode 0: the timing bits of one packet's cycle count, with the
    // stall carried into it; throws decode_error_t for incomplete bits.
    uint32_t ReadCycleCount();
    void DecodePredicates();
    void DecodeStallTiming();
    Stall DecodeStall();
    uint8_t TwoBitStallData();
    uint8_t UnaryStallData();
    void DecodeGeneratorEvents();
    uint32_t ReadEventCount();
    bool CountedEvents(uint8_t* events, uint32_t largestSet);
    void CarryEndOfPageTiming();
    void CheckStandbyTiming();

    // Memory references (memref_attach.cpp).
    decode_error_t DecodeDataOnly();
    void DecodeDataOnlyStep();
    void MarkPcStop();
    void AttachMemRef(MemRefEvent_t& event);
    void AttachCommand(const MemRefEventCommand_t& command);
    void AttachDelivery(const MemRefEventDelivery_t& delivery);
    void AttachStreamBuffer(const MemRefEventStreamBuffer_t& buffer, uint8_t elementKind);
    void AddTimeStamp(uint8_t hasGts, uint64_t gts);
    void DebugAccess(const MemRefEvent_t& event);

    PipelineQueue_t<SyncPage_t>* pages_;
    std::unique_ptr<QueueOutput_t> queueOutput_;  // when the output goes to a queue
    DecodeOutputSink_t* output_;
    bool shapedOutput_ = false;  // kept samples go to the sink (protocol mode 0)
    std::unique_ptr<PacketFetch_t> fetch_;
    const int32_t protocolMode_;
    const int32_t eventGenerators_;

    SyncPage_t* page_ = nullptr;
    uint8_t previousStreamFlags_ = 0;
    uint8_t streamFlags_ = 0;
    uint64_t carriedStall_ = 0;
    uint8_t carriedStallData_ = 0;
    bool timeStampPending_ = false;
    uint64_t timeStamp_ = 0;
    uint32_t contextFlags_ = 0;
    uint32_t vmid_ = 0;
    uint32_t contextId_ = 0;
    uint32_t processorMode_ = 6;
    bool contextChanged_ = false;
    const PcEventSync_t* startPcSync_ = nullptr;
    const PcEventSync_t* endPcSync_ = nullptr;
    bool firstPacketMarked_ = true;  // FirstPacketMarked, of the page being walked
    uint32_t recordCount_ = 0;
    uint32_t branchRecords_ = 0;  // BranchRecordsOf the packet read last into records_
    uint64_t currentPc_ = kNoProgramCounter;
    uint64_t nextPc_ = kNoProgramCounter;
    bool broadcast_ = false;
    PacketRecords records_{};
    PacketRecordCache_t packets_;  // of the current run
    ExecutePacket packet_{};
    uint64_t pagePosition_ = 0;
    uint64_t bitOffset_ = 0;
    uint64_t sampleOffset_ = 0;
    uint64_t packetCount_ = 0;

    std::thread thread_;
};

}  // namespace q8x
