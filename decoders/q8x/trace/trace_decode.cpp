// The trace decode stage: its thread loop over the sync pages, the walk of a
// page with the PC stream, packet reading and branch resolution, context,
// the marks of a page's first packet, the gap record and the output items.
#include "trace_decode.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "uLogManager.h"

namespace q8x {

namespace {

template <typename Queue>
Queue* Checked(Queue* queue, const char* nullText)
{
    if (queue == nullptr) {
        throw std::runtime_error(nullText);
    }
    return queue;
}

// A line of the trace-side log, when it is on.
void LogLine(const std::string& line)
{
    QX_KEL::uLogManager::Instance().PrintLine(QX_KEL::uLogger::kError, "%s", line.c_str());
}

void SetStatus(CycleRecord_t& record, const CycleStatusField& field, uint64_t value)
{
    record.status = field.With(record.status, value);
}

// The gap reason of the record: 6 for a data error, 5 for lost data or sync.
uint64_t GapReasonCode(uint32_t reason)
{
    switch (reason) {
    case kGapDataError:
        return kGapReasonDataError;
    case kGapDataLoss:
    case kGapSyncLoss:
        return kGapReasonDataLoss;
    default:
        return 0;
    }
}

// What MarkFirstPacket marks on a page's first packet: a change of these
// streams since the page before, and the sync reasons MarkSyncReasons shows
// (all but the normal and the periodic sync). FirstPacketMarked asks the
// same of a page without building the packet's records.
constexpr uint8_t kMarkedStreams = SyncPage_t::kPcStreamOn | SyncPage_t::kTimingStreamOn;
constexpr uint8_t kMarkedSyncReasons = PcEventSync_t::kTrigger | PcEventSync_t::kSecure | PcEventSync_t::kEnterReset |
                                       PcEventSync_t::kExitReset | PcEventSync_t::kHalted | PcEventSync_t::kRestarted;

// The page's branch decisions as a walk that reads no other part of the
// PC stream's branch events takes them: the event of branch bits at the
// read position is held, so that a decision is one look at its bits; any
// other event is left to the page. The page's read position and the
// event's bits move as SyncPage_t::TakeBranchBit moves them.
class HeldBranchBits {
public:
    explicit HeldBranchBits(SyncPage_t& page) : page_(page), bits_(Current(page)) {}

    // As SyncPage_t::HasBranchBit and TakeBranchBit.
    bool HasBranchBit() const { return bits_ != nullptr ? bits_->BitsLeft() > 0 : page_.HasBranchBit(); }
    uint32_t TakeBranchBit()
    {
        if (bits_ == nullptr) {
            const uint32_t bit = page_.TakeBranchBit();
            bits_ = Current(page_);
            return bit;
        }
        const uint32_t bit = page_.TakeBitOf(*bits_);
        if (bits_->BitsLeft() == 0) {
            bits_ = Current(page_);
        }
        return bit;
    }

private:
    static BranchEventBits_t* Current(const SyncPage_t& page)
    {
        return EventAs<BranchEventBits_t>(page.CurrentBranchEvent());
    }

    SyncPage_t& page_;
    BranchEventBits_t* bits_;
};

// Gives the sink the count of the samples written in its room, however the
// walk that writes them ends.
class ShapedRoomUse {
public:
    explicit ShapedRoomUse(DecodeOutputSink_t& sink) : sink_(sink) {}
    ~ShapedRoomUse() { GiveBack(); }
    ShapedRoomUse(const ShapedRoomUse&) = delete;
    ShapedRoomUse& operator=(const ShapedRoomUse&) = delete;

    // The slot of the next sample; new room when the room taken is full.
    PackedSample_t& Next() noexcept
    {
        if (room_.next == room_.end) {
            GiveBack();
            room_ = sink_.ShapedRoom();
            first_ = room_.next;
        }
        return *room_.next++;
    }

private:
    void GiveBack() noexcept
    {
        if (first_ != nullptr) {
            sink_.ShapedWritten(static_cast<std::size_t>(room_.next - first_));
            first_ = nullptr;
        }
    }

    DecodeOutputSink_t& sink_;
    DecodeOutputSink_t::ShapedRoom_t room_;
    PackedSample_t* first_ = nullptr;
};

}  // namespace

void QueueOutput_t::Take(uint32_t kind, const CycleRecord_t* records, uint32_t count)
{
    std::unique_ptr<DecodeOutput_t> item = batch_.Reuse();
    if (!item) {
        item = std::make_unique<DecodeOutput_t>();
    }
    item->kind = kind;
    item->records.assign(records, records + count);
    batch_.Push(std::move(item));
}

void QueueOutput_t::Flush() noexcept
{
    // Items that cannot be handed over (no memory) are dropped.
    batch_.Flush();
}

TraceDecode_t::TraceDecode_t(int32_t protocolMode, int32_t eventGenerators, MemoryAccess_t* memory,
                             PipelineQueue_t<SyncPage_t>* pages, PipelineQueue_t<DecodeOutput_t>* output)
    : TraceDecode_t(protocolMode, eventGenerators, std::make_unique<ImagePacketFetch_t>(memory), pages, output)
{
}

TraceDecode_t::TraceDecode_t(int32_t protocolMode, int32_t eventGenerators, std::unique_ptr<PacketFetch_t> fetch,
                             PipelineQueue_t<SyncPage_t>* pages, PipelineQueue_t<DecodeOutput_t>* output)
    : pages_(Checked(pages, "Null input queue")),
      queueOutput_(std::make_unique<QueueOutput_t>(Checked(output, "Null output queue"))),
      output_(queueOutput_.get()),
      fetch_(std::move(fetch)),
      protocolMode_(protocolMode),
      eventGenerators_(eventGenerators)
{
}

TraceDecode_t::TraceDecode_t(int32_t protocolMode, int32_t eventGenerators, MemoryAccess_t* memory,
                             PipelineQueue_t<SyncPage_t>* pages, DecodeOutputSink_t& output)
    : pages_(Checked(pages, "Null input queue")),
      output_(&output),
      // Only protocol mode 0's timing leaves a packet's records as they were
      // kept but for the cycle count.
      shapedOutput_(protocolMode == 0 && output.TakesShapes()),
      fetch_(std::make_unique<ImagePacketFetch_t>(memory)),
      protocolMode_(protocolMode),
      eventGenerators_(eventGenerators)
{
}

TraceDecode_t::~TraceDecode_t()
{
    if (thread_.joinable()) {
        pages_->Push(std::make_unique<SyncPage_t>(SyncPage_t::EndOfTrace, ~uint64_t{0}, ~uint64_t{0}, 0));
        thread_.join();
    }
}

void TraceDecode_t::Start()
{
    if (thread_.joinable()) {
        thread_.join();
    }
    // The image may have changed between runs.
    packets_.Clear();
    thread_ = std::thread(&TraceDecode_t::Run, this);
}

// ---- Thread loop --------------------------------------------------------------

void TraceDecode_t::Run()
{
    for (;;) {
        // The output made goes on before the stage waits for more pages.
        std::unique_ptr<SyncPage_t> page = pages_->Pop([this] { output_->Flush(); });
        const int32_t kind = page->kind;
        try {
            switch (kind) {
            case SyncPage_t::StartOfTrace:
                PushMark(DecodeOutput_t::TraceStart);
                Reset();
                break;
            case SyncPage_t::SyncPage:
                DecodePage(page.get());
                output_->PageWalked();
                break;
            case SyncPage_t::EndOfDataPage:
                PushMark(DecodeOutput_t::PageDone);
                break;
            case SyncPage_t::EndOfTrace:
                PushMark(DecodeOutput_t::End);
                Reset();
                break;
            default:
                break;
            }
        } catch (const std::exception& failure) {
            // Nothing leaves the thread: the page's decoding ends here, and
            // its timing no longer continues into the next page.
            LogLine(failure.what());
            carriedStall_ = 0;
            carriedStallData_ = 0;
        } catch (...) {
            carriedStall_ = 0;
            carriedStallData_ = 0;
        }
        page_ = nullptr;
        startPcSync_ = nullptr;
        endPcSync_ = nullptr;
        // Back to the synchroniser, which renews it as a new page. A page
        // given back is read no more, so the syncs it borrows from the page
        // after it may be freed first.
        pages_->Recycle(std::move(page));
        if (kind == SyncPage_t::EndOfTrace) {
            output_->Flush();
            return;
        }
    }
}

void TraceDecode_t::Reset()
{
    page_ = nullptr;
    previousStreamFlags_ = 0;
    contextFlags_ = 0;
    vmid_ = 0;
    contextId_ = 0;
    processorMode_ = 0;
    carriedStall_ = 0;
    carriedStallData_ = 0;
}

void TraceDecode_t::DecodePage(SyncPage_t* page)
{
    BeginPage(page);
    const bool walksFlow = page->startPcSync != nullptr && (page->streamFlags & SyncPage_t::kPcStreamOn) != 0;
    const decode_error_t result = walksFlow ? DecodeFlow() : DecodeDataOnly();
    if (result != decode_error_t::None) {
        carriedStall_ = 0;
        carriedStallData_ = 0;
    } else if ((page->streamFlags & SyncPage_t::kTimingStreamOn) != 0) {
        CarryEndOfPageTiming();
    }
    GapRecord();
    previousStreamFlags_ = page->streamFlags;
}

void TraceDecode_t::BeginPage(SyncPage_t* page)
{
    page_ = page;
    pagePosition_ = page->pagePosition;
    bitOffset_ = page->bitOffset;
    sampleOffset_ = 0;
    startPcSync_ = page->startPcSync.get();
    endPcSync_ = page->endPcSync;
    streamFlags_ = page->streamFlags;
    broadcast_ = startPcSync_ != nullptr && startPcSync_->broadcast != 0;
    currentPc_ = 0;
    timeStampPending_ = false;
    contextChanged_ = false;
    packetCount_ = 0;
}

// ---- The walk of a page with the PC stream ------------------------------------

decode_error_t TraceDecode_t::DecodeFlow()
{
    const PcEventSync_t& sync = *startPcSync_;
    if (sync.pcKind == kAddressNone) {
        throw std::runtime_error("Starting PC sync has an invalid PC format");
    }
    timeStampPending_ = sync.hasGts != 0;
    timeStamp_ = sync.gts;
    currentPc_ = sync.pc;
    firstPacketMarked_ = FirstPacketMarked();
    // A debug access or a context record first decodes no packet: the walk
    // stays at the sync's PC.
    nextPc_ = currentPc_;
    for (;;) {
        const MemRefEvent_t* reference = page_ != nullptr ? page_->CurrentMemRefEvent() : nullptr;
        const bool debugAccess = reference != nullptr && IsDebugAccess(*reference);
        if (IsPageDone(debugAccess)) {
            break;
        }
        // Most packets of a loop were read before and carry nothing of their
        // own: their sample is the kept one, without records.
        if (const PacketRecordCache_t::Packet* shaped = debugAccess ? nullptr : ShapedPacket(reference)) {
            const decode_error_t error = WalkShaped(*shaped, reference);
            if (error != decode_error_t::None) {
                return error;
            }
            continue;
        }
        try {
            DecodePacket();
        } catch (decode_error_t error) {
            return error;
        }
        currentPc_ = nextPc_;
        if (recordCount_ > 0) {
            if (sampleOffset_ == 0) {
                MarkFirstPacket();
            }
            MarkPosition();
            Emit(recordCount_);
        }
    }
    return decode_error_t::None;
}

template <typename Record, typename Decisions>
inline uint64_t TraceDecode_t::ResolveBranches(Record* records, uint32_t branches, uint64_t endPc,
                                               Decisions& decisions)
{
    constexpr bool kMarks = !std::is_const_v<Record>;
    uint64_t nextPc = endPc;
    // The packet's branches in record order, the lowest bit first.
    for (; branches != 0; branches &= branches - 1) {
        Record& record = records[static_cast<uint32_t>(__builtin_ctz(branches))];
        const uint32_t taken = decisions.TakeBranchBit();
        if (taken == 0) {
            continue;
        }
        if constexpr (kMarks) {
            SetStatus(record, kStatusBranchTaken, 1);
        }
        if (record.elementKind == kElementIndirectBranch || broadcast_) {
            const auto* target = EventAs<const PcEventBranchAddr_t>(page_->CurrentPcEvent());
            if (target == nullptr) {
                throw decode_error_t::MissingBranchAddress;
            }
            nextPc = target->address;
            if constexpr (kMarks) {
                record.branchTarget = target->address;
                record.flags |= kCycleBranchTarget;
            }
            page_->AdvancePc();
        } else {
            nextPc = record.branchTarget;
        }
    }
    return nextPc;
}

decode_error_t TraceDecode_t::WalkShaped(const PacketRecordCache_t::Packet& first, const MemRefEvent_t* reference)
{
    // Such packets move on neither the memory references nor the page, nor
    // change the context: the current reference, the end sync, the sample
    // number and the context stay as they are. The walk's position is kept
    // in locals, the members set from them at its end.
    SyncPage_t& page = *page_;
    const PcEventSync_t* const endSync = endPcSync_;
    const bool endsAtCount = endSync != nullptr && endSync->pcKind == kAddressEventOffset;
    const uint64_t endValue = endSync != nullptr ? endSync->pc : 0;
    const bool timed = (streamFlags_ & SyncPage_t::kTimingStreamOn) != 0;
    const uint32_t sampleNumber = static_cast<uint32_t>(pagePosition_) + static_cast<uint32_t>(bitOffset_ >> 3);
    const uint32_t vmid = vmid_;
    const uint32_t context = contextId_;
    uint64_t pc = currentPc_;
    uint64_t packetCount = packetCount_;
    uint64_t sampleOffset = sampleOffset_;
    HeldBranchBits decisions(page);
    ShapedRoomUse room(*output_);
    const PacketRecordCache_t::Packet* packet = &first;
    decode_error_t result = decode_error_t::None;
    try {
        do {
            const uint64_t nextPc =
                ResolveBranches(packet->records.data(), packet->branchRecords, packet->endAddress, decisions);
            const uint32_t cycles = timed ? ReadCycleCount() : packet->shape.cycles;
            ++packetCount;
            pc = nextPc;
            PackedSample_t& sample = room.Next();
            // The room's lines come from memory: the one some samples on is
            // asked for ahead of its stores.
            __builtin_prefetch(&sample + 8, 1);
            sample = packet->shape;
            sample.sampleNumber = sampleNumber;
            sample.sampleOffset = static_cast<uint32_t>(sampleOffset);
            sample.cycles = cycles;
            ++sampleOffset;
            // IsPageDone for a packet that is no debug access.
            const bool pageDone = endsAtCount ? packetCount == endValue
                                              : (endSync == nullptr || pc == endValue) && !decisions.HasBranchBit();
            packet = pageDone ? nullptr : ShapedAt(pc, packetCount, reference, page, vmid, context);
        } while (packet != nullptr);
    } catch (decode_error_t error) {
        result = error;
    }
    currentPc_ = pc;
    nextPc_ = pc;
    packetCount_ = packetCount;
    sampleOffset_ = sampleOffset;
    return result;
}

void TraceDecode_t::DecodePacket()
{
    recordCount_ = 0;
    MemRefEvent_t* reference = page_->CurrentMemRefEvent();
    PcEvent_t* pcEvent = page_->CurrentPcEvent();
    if (reference != nullptr && IsDebugAccess(*reference)) {
        // A debug access fills record 0 alone; a packet read fills its own
        // records.
        records_[0] = CycleRecord_t{};
        DebugAccess(*reference);
        page_->AdvanceMemRef();
        return;
    }
    if (const auto* context = EventAs<const PcEventCpuAsic_t>(pcEvent)) {
        ApplyContext(*context);
        page_->AdvancePc();
        return;
    }
    ReadPacket(currentPc_);
    const auto* exception = EventAs<const PcEventException_t>(pcEvent);
    if (exception != nullptr && exception->AtEventOffset(packetCount_)) {
        CycleRecord_t& first = records_[0];
        SetStatus(first, kStatusException, kExceptionTaken);
        first.branchTarget = exception->handler;
        first.flags |= kCycleBranchTarget;
        nextPc_ = exception->handler;
        recordCount_ = 1;
        page_->AdvancePc();
    } else {
        nextPc_ = ResolveBranches(records_.data(), branchRecords_, nextPc_, *page_);
        if (recordCount_ > 0) {
            DecodePacketTiming();
        }
    }
    if (recordCount_ > 0) {
        CycleRecord_t& first = records_[0];
        if (timeStampPending_) {
            first.globalTimeStamp = timeStamp_;
            first.flags |= kCycleGlobalTimeStamp;
            timeStampPending_ = false;
        }
        ContextIntoFirstRecord();
    }
    ++packetCount_;
}

void TraceDecode_t::FetchPacket(uint64_t address)
{
    const int32_t status = fetch_->Fetch(address, vmid_, contextId_, &packet_);
    if (status != 0) {
        LogLine(FetchFailureLine(address, status));
        throw FetchStatusError(status);
    }
    nextPc_ = packet_.endAddress;
    recordCount_ = FillPacketRecords(packet_, &records_);
    branchRecords_ = BranchRecordsOf(records_, recordCount_);
    packets_.Keep(address, vmid_, contextId_, nextPc_, records_, recordCount_, branchRecords_, shapedOutput_);
}

// ---- Context and marks ----------------------------------------------------------

void TraceDecode_t::ApplyContext(const CpuAsicFields& context)
{
    contextId_ = 0;
    vmid_ = 0;
    processorMode_ = 6;
    if (context.hasContext != 0) {
        contextId_ = context.contextId;
        contextFlags_ |= kContextIdKnown;
    }
    if (context.hasVmid != 0) {
        vmid_ = context.vmid;
        contextFlags_ |= kVmidKnown;
    }
    if (context.hasMode != 0) {
        processorMode_ = context.processorMode;
        contextFlags_ |= kProcessorModeKnown;
    }
    contextChanged_ = true;
}

void TraceDecode_t::MarkFirstPacket()
{
    CycleRecord_t& first = records_[0];
    const uint8_t changed = previousStreamFlags_ ^ streamFlags_;
    if ((changed & SyncPage_t::kPcStreamOn) != 0) {
        first.flags |= kCycleStatus;
        SetStatus(first, kStatusPcTrace, kPcTraceOn);
    }
    if ((changed & SyncPage_t::kTimingStreamOn) != 0) {
        first.flags |= kCycleStatus;
        const bool timingOn = (streamFlags_ & SyncPage_t::kTimingStreamOn) != 0;
        const uint64_t timingOnCode = protocolMode_ == 0 ? kTimingOnCycleMode : kTimingOnOtherModes;
        SetStatus(first, kStatusTimingTrace, timingOn ? timingOnCode : kTimingTraceOff);
    }
    MarkSyncReasons(*startPcSync_);
}

bool TraceDecode_t::FirstPacketMarked() const
{
    return ((previousStreamFlags_ ^ streamFlags_) & kMarkedStreams) != 0 ||
           (startPcSync_->reasons & kMarkedSyncReasons) != 0;
}

void TraceDecode_t::MarkSyncReasons(const PcEventSync_t& sync)
{
    if ((sync.reasons & kMarkedSyncReasons) == 0) {
        return;
    }
    CycleRecord_t& first = records_[0];
    const auto mark = [&first](const CycleStatusField& field, uint64_t value) {
        first.flags |= kCycleStatus;
        SetStatus(first, field, value);
    };
    if ((sync.reasons & PcEventSync_t::kTrigger) != 0) {
        mark(kStatusTrigger, 1);
    }
    if ((sync.reasons & PcEventSync_t::kSecure) != 0) {
        mark(kStatusSecureCode, kSecureCode);
    }
    if ((sync.reasons & PcEventSync_t::kEnterReset) != 0) {
        mark(kStatusCpuReset, kCpuResetEntered);
    } else if ((sync.reasons & PcEventSync_t::kExitReset) != 0) {
        mark(kStatusCpuReset, kCpuResetLeft);
    }
    if ((sync.reasons & PcEventSync_t::kHalted) != 0) {
        mark(kStatusHalt, kCpuHalted);
    } else if ((sync.reasons & PcEventSync_t::kRestarted) != 0) {
        mark(kStatusHalt, kCpuRestarted);
    }
}

void TraceDecode_t::RecordError(decode_error_t error)
{
    if (recordCount_ == 0) {
        recordCount_ = 1;
    }
    records_[0].flags |= kCycleStatus;
    SetStatus(records_[0], kStatusDecodeError, static_cast<uint64_t>(error) & 0x3F);
}

// ---- Output -------------------------------------------------------------------------

void TraceDecode_t::GapRecord()
{
    uint8_t streams = 0;
    uint32_t reason = kGapNone;
    uint8_t lostLoads = 0;
    uint8_t lostStores = 0;
    while (const auto* gap = EventAs<const MemRefEventGap_t>(page_->CurrentMemRefEvent())) {
        lostLoads = static_cast<uint8_t>(lostLoads + gap->loads);
        lostStores = static_cast<uint8_t>(lostStores + gap->stores);
        reason = gap->reason;
        streams |= kGapInMemoryReference;
        page_->AdvanceMemRef();
    }
    while (const auto* gap = EventAs<const PcEventGap_t>(page_->CurrentPcEvent())) {
        reason = gap->reason;
        streams |= kGapInPc;
        page_->AdvancePc();
    }
    while (const auto* gap = EventAs<const TimingEventGap_t>(page_->CurrentTimingEvent())) {
        reason = gap->reason;
        streams |= kGapInTiming;
        page_->AdvanceTiming();
    }
    if (streams == 0) {
        return;
    }
    records_[0] = CycleRecord_t{};
    CycleRecord_t& record = records_[0];
    record.flags = kCycleGap;
    SetStatus(record, kStatusGapStreams, streams);
    SetStatus(record, kStatusGapReason, GapReasonCode(reason));
    record.lostReferences = lostLoads * 256u + lostStores;
    MarkPosition();
    Emit(1);
}

void TraceDecode_t::PushMark(uint32_t kind)
{
    try {
        output_->Take(kind, nullptr, 0);
    } catch (const std::bad_alloc&) {
        return;  // the item is dropped
    }
    ++sampleOffset_;
}

}  // namespace q8x
