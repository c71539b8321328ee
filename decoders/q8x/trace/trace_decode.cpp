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
            uint32_t cycles = 0;
            try {
                cycles = DecodeShapedPacket(*shaped);
            } catch (decode_error_t error) {
                return error;
            }
            currentPc_ = nextPc_;
            EmitShaped(shaped->shape, cycles);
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

template <typename Record>
inline void TraceDecode_t::ResolveBranches(Record* records)
{
    constexpr bool kMarks = !std::is_const_v<Record>;
    // The packet's branches in record order, the lowest bit first.
    for (uint32_t branches = branchRecords_; branches != 0; branches &= branches - 1) {
        Record& record = records[static_cast<uint32_t>(__builtin_ctz(branches))];
        const uint32_t taken = page_->TakeBranchBit();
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
            nextPc_ = target->address;
            if constexpr (kMarks) {
                record.branchTarget = target->address;
                record.flags |= kCycleBranchTarget;
            }
            page_->AdvancePc();
        } else {
            nextPc_ = record.branchTarget;
        }
    }
}

inline uint32_t TraceDecode_t::DecodeShapedPacket(const PacketRecordCache_t::Packet& packet)
{
    nextPc_ = packet.endAddress;
    recordCount_ = packet.count;
    branchRecords_ = packet.branchRecords;
    ResolveBranches(packet.records.data());
    const uint32_t cycles =
        (streamFlags_ & SyncPage_t::kTimingStreamOn) != 0 ? ReadCycleCount() : packet.shape.cycles;
    ++packetCount_;
    return cycles;
}

inline void TraceDecode_t::EmitShaped(const PackedSample_t& shape, uint32_t cycles) noexcept
{
    const uint32_t sampleNumber = static_cast<uint32_t>(pagePosition_) + static_cast<uint32_t>(bitOffset_ >> 3);
    output_->TakeShaped(shape, sampleNumber, static_cast<uint32_t>(sampleOffset_), cycles);
    ++sampleOffset_;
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
        ResolveBranches(records_.data());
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

void TraceDecode_t::MarkSyncReasons(const PcEventSync_t& sync)
{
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
