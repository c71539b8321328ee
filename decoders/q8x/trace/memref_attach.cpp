// The memory-reference stream in the trace decode: loads, stores and
// streaming-engine references joined to the instructions of the packet in
// work, the one-record packets of the debugger's accesses, and the walk of a
// page without the PC stream, one packet per program counter of its memory
// references.
#include "trace_decode.h"

#include <algorithm>

namespace q8x {

namespace {

void MarkReferenceAttached(CycleRecord_t& record)
{
    record.status = kStatusReferenceAttached.With(record.status, 1);
}

// The first of `count` records that `fits`, or null.
template <typename Fits>
CycleRecord_t* FirstFitting(PacketRecords& records, uint32_t count, Fits fits)
{
    const auto end = records.begin() + count;
    const auto found = std::find_if(records.begin(), end, fits);
    return found == end ? nullptr : &*found;
}

}  // namespace

bool IsDebugAccess(const MemRefEvent_t& event)
{
    if (const auto* command = EventAs<const MemRefEventCommand_t>(&event)) {
        return command->debug != 0;
    }
    if (const auto* delivery = EventAs<const MemRefEventDelivery_t>(&event)) {
        return delivery->debug != 0;
    }
    return false;
}

// ---- Attaching references to the packet in work -------------------------------

void TraceDecode_t::AttachMemRef(MemRefEvent_t& event)
{
    switch (event.type) {
    case kEventCommand:
        AttachCommand(dynamic_cast<const MemRefEventCommand_t&>(event));
        break;
    case kEventDelivery:
        AttachDelivery(dynamic_cast<const MemRefEventDelivery_t&>(event));
        break;
    case kEventStreamOpen:
        AttachStreamBuffer(dynamic_cast<const MemRefEventStreamBuffer_t&>(event), kElementEngineOpen);
        break;
    case kEventStreamRestore:
        AttachStreamBuffer(dynamic_cast<const MemRefEventStreamBuffer_t&>(event), kElementEngineRestore);
        break;
    default:
        break;
    }
}

void TraceDecode_t::AttachCommand(const MemRefEventCommand_t& command)
{
    // A store-class instruction takes any command; a load-class one only a
    // load.
    CycleRecord_t* record = FirstFitting(records_, recordCount_, [&command](const CycleRecord_t& candidate) {
        const bool kindFits = (command.load != 0 && (candidate.elementKind & kElementLoad) != 0) ||
                              (candidate.elementKind & kElementStore) != 0;
        return kindFits && (candidate.flags & kCycleAccessType) != 0 && candidate.accessType == command.port;
    });
    if (record == nullptr) {
        throw decode_error_t::UnmatchedMemoryReference;
    }
    record->dataAddress = command.dataAddress;
    record->dataSize = static_cast<uint8_t>(command.size);
    record->flags |= kCycleDataAddress | kCycleDataSize | kCycleAccessType;
    if (command.dataAttached != 0) {
        record->memoryLevel = command.memoryLevel;
        record->flags |= kCycleMemoryLevel;
        MarkReferenceAttached(*record);
        if (command.dataError != 0) {
            record->status = kStatusReferenceDataError.With(record->status, 1);
        } else if ((record->elementKind & kElementLoad) != 0) {
            record->readData = command.data;
            record->flags |= kCycleReadData;
        } else {
            record->writeData = command.data;
            record->flags |= kCycleWriteData;
        }
        record->accessSize = static_cast<uint8_t>(command.dataCount);
        record->flags |= kCycleAccessSize;
    }
    AddTimeStamp(command.hasGts, command.gts);
}

void TraceDecode_t::AttachDelivery(const MemRefEventDelivery_t& delivery)
{
    // The packet in work is the delivery's own: the walk attaches a delivery
    // at its event offset, the data-only step at its program counter.
    const uint8_t kind = delivery.load != 0 ? kElementLoad : kElementStore;
    CycleRecord_t* record = FirstFitting(records_, recordCount_, [&delivery, kind](const CycleRecord_t& candidate) {
        return candidate.elementKind == kind && (candidate.flags & kCycleAccessType) != 0 &&
               candidate.accessType == delivery.port;
    });
    if (record == nullptr) {
        throw decode_error_t::UnmatchedMemoryReference;
    }
    record->dataAddress = delivery.dataAddress;
    record->accessSize = static_cast<uint8_t>(delivery.size);
    record->flags |= kCycleDataAddress | kCycleAccessSize | kCycleAccessType;
    if (delivery.load != 0) {
        record->readData = delivery.data;
        record->dataSize = static_cast<uint8_t>(delivery.size);
        record->flags |= kCycleReadData | kCycleDataSize;
    } else {
        record->writeData = delivery.data;
        record->flags |= kCycleWriteData;
    }
    MarkReferenceAttached(*record);
    AddTimeStamp(delivery.hasGts, delivery.gts);
}

void TraceDecode_t::AttachStreamBuffer(const MemRefEventStreamBuffer_t& buffer, uint8_t elementKind)
{
    CycleRecord_t* record = FirstFitting(records_, recordCount_, [elementKind](const CycleRecord_t& candidate) {
        return candidate.elementKind == elementKind;
    });
    if (record == nullptr) {
        throw decode_error_t::UnmatchedMemoryReference;
    }
    record->dataAddress = buffer.start;
    std::copy(buffer.templateBytes.begin(), buffer.templateBytes.end(), record->engineBlock);
    record->accessSize = kEngineBlockBytes;
    record->flags |= kCycleDataAddress | kCycleAccessSize | kCycleEngineBlock;
    MarkReferenceAttached(*record);
}

void TraceDecode_t::AddTimeStamp(uint8_t hasGts, uint64_t gts)
{
    if (hasGts == 0) {
        return;
    }
    timeStamp_ += gts;
    records_[0].globalTimeStamp = timeStamp_;
    records_[0].flags |= kCycleGlobalTimeStamp;
}

// ---- Accesses of the debugger -----------------------------------------------------

void TraceDecode_t::DebugAccess(const MemRefEvent_t& event)
{
    recordCount_ = 1;
    CycleRecord_t& record = records_[0];
    if (const auto* command = dynamic_cast<const MemRefEventCommand_t*>(&event)) {
        record.dataAddress = command->dataAddress;
        record.accessType = command->port;
        record.dataSize = static_cast<uint8_t>(command->size);
        record.flags |= kCycleDataAddress | kCycleDataSize | kCycleAccessType;
        MarkReferenceAttached(record);
        const bool withData = command->dataAttached != 0 && command->dataError == 0;
        if (command->load != 0) {
            record.elementKind = kElementLoad;
            if (withData) {
                record.readData = command->data;
                record.accessSize = static_cast<uint8_t>(command->size);
                record.memoryLevel = command->memoryLevel;
                record.flags |= kCycleReadData | kCycleAccessSize | kCycleMemoryLevel;
            }
        } else {
            record.elementKind = kElementStore;
            if (withData) {
                record.writeData = command->data;
                record.accessSize = static_cast<uint8_t>(command->size);
                record.flags |= kCycleWriteData | kCycleAccessSize;
            }
        }
    } else if (const auto* delivery = dynamic_cast<const MemRefEventDelivery_t*>(&event)) {
        record.dataAddress = delivery->dataAddress;
        record.accessType = delivery->port;
        record.dataSize = static_cast<uint8_t>(delivery->size);
        record.accessSize = static_cast<uint8_t>(delivery->size);
        record.flags |= kCycleDataAddress | kCycleDataSize | kCycleAccessType | kCycleAccessSize;
        MarkReferenceAttached(record);
        if (delivery->load != 0) {
            record.elementKind = kElementLoad;
            record.readData = delivery->data;
            record.flags |= kCycleReadData;
        } else {
            record.elementKind = kElementStore;
            record.writeData = delivery->data;
            record.flags |= kCycleWriteData;
        }
    }
}

// ---- Pages without the PC stream ----------------------------------------------------

decode_error_t TraceDecode_t::DecodeDataOnly()
{
    decode_error_t result = decode_error_t::None;
    const bool pcStreamStopped = (previousStreamFlags_ & SyncPage_t::kPcStreamOn) != 0;
    if (pcStreamStopped && startPcSync_ != nullptr && startPcSync_->pcKind == kAddressAbsolute &&
        startPcSync_->pc != kNoProgramCounter) {
        try {
            MarkPcStop();
        } catch (decode_error_t error) {
            result = error;
        }
    }
    while (page_->CurrentMemRefEvent() != nullptr && result == decode_error_t::None) {
        try {
            DecodeDataOnlyStep();
        } catch (decode_error_t error) {
            page_->AdvanceMemRef();
            result = error;
        }
        currentPc_ = nextPc_;
        if (recordCount_ > 0) {
            MarkPosition();
            Emit(recordCount_);
        }
    }
    return result;
}

// The packet at the PC where the PC stream stopped, marked as such.
void TraceDecode_t::MarkPcStop()
{
    const PcEventSync_t& sync = *startPcSync_;
    recordCount_ = 0;
    records_.fill(CycleRecord_t{});
    ReadPacket(sync.pc);
    if (recordCount_ == 0) {
        return;
    }
    CycleRecord_t& first = records_[0];
    first.flags |= kCycleStatus;
    const uint8_t timingChanged = (previousStreamFlags_ ^ streamFlags_) & SyncPage_t::kTimingStreamOn;
    if (timingChanged != 0) {
        const bool timingOn = (streamFlags_ & SyncPage_t::kTimingStreamOn) != 0;
        first.status = kStatusTimingTrace.With(first.status, timingOn ? kTimingOnWithoutPcTrace : kTimingTraceOff);
    }
    first.status = kStatusPcTrace.With(first.status, kPcTraceOff);
    MarkSyncReasons(sync);
    timeStamp_ = sync.gts;
    if (sync.hasGts != 0) {
        first.globalTimeStamp = sync.gts;
        first.flags |= kCycleGlobalTimeStamp;
    }
    MarkPosition();
    Emit(recordCount_);
}

void TraceDecode_t::DecodeDataOnlyStep()
{
    MemRefEvent_t* reference = page_->CurrentMemRefEvent();
    if (reference == nullptr) {
        return;
    }
    recordCount_ = 0;
    records_.fill(CycleRecord_t{});
    switch (reference->type) {
    case kEventPeriodicSync:
        page_->AdvanceMemRef();
        return;
    case kEventCpuAsic:
        ApplyContext(dynamic_cast<const MemRefEventAsic_t&>(*reference));
        page_->AdvanceMemRef();
        return;
    case kEventMemRefGap:
        throw decode_error_t::MemoryReferenceGap;
    default:
        break;
    }
    if (IsDebugAccess(*reference)) {
        DebugAccess(*reference);
        page_->AdvanceMemRef();
        return;
    }
    currentPc_ = reference->ProgramCounter();
    ReadPacket(currentPc_);
    do {
        AttachMemRef(*reference);
        page_->AdvanceMemRef();
        reference = page_->CurrentMemRefEvent();
    } while (reference != nullptr && reference->ProgramCounter() == currentPc_);
    if ((streamFlags_ & SyncPage_t::kTimingStreamOn) != 0) {
        CheckStandbyTiming();
    }
}

}  // namespace q8x
