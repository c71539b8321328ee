#include "q8x_sample_manager.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <system_error>

#include "bin_fmtr.h"
#include "data_source.h"
#include "decoder_errors.h"
#include "device_config_manager.h"
#include "program_data_source.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

constexpr int kErrorCorruptData = 25;
constexpr std::uint32_t kPacketBits = 8;
constexpr int kDecoderType = 6;
constexpr std::uint32_t kDecoderTypeKind = 2;

// Status words of the mark samples (receiver status start and end of
// trace).
constexpr std::uint64_t kStartOfTraceStatus = 0x8000000;
constexpr std::uint64_t kEndOfTraceStatus = 0x10000000;

// The configuration's trace mode and encoding mode give the protocol mode of
// the trace.
int ProtocolModeOf(std::uint32_t traceMode, std::uint32_t encodingMode)
{
    constexpr std::uint32_t kCompressedEncoding = 2;
    switch (traceMode) {
    case 2: return encodingMode == kCompressedEncoding ? 5 : 4;
    case 3: return 2;
    case 4: return encodingMode == kCompressedEncoding ? 7 : 6;
    default: return 0;
    }
}

bool IsEndOfTraceMark(const q8x::PackedSample_t& sample)
{
    return sample.present == kSampleTraceStatus && sample.traceStatus == q8x::RecodeStatus(kEndOfTraceStatus) &&
           sample.sampleNumber == 0 && sample.sampleOffset == 0;
}

template <typename Stage, typename... Arguments>
std::unique_ptr<Stage> MakeStage(const char* failure, Arguments&&... arguments)
{
    try {
        return std::make_unique<Stage>(std::forward<Arguments>(arguments)...);
    } catch (...) {
        throw std::runtime_error(failure);
    }
}

}  // namespace

Q8xSampleManager::Q8xSampleManager()
try : raw_(new std::uint8_t[kRawBufferBytes]) {
} catch (const std::bad_alloc&) {
    RaiseDecoderError(kErrorMemory);
}

Q8xSampleManager::~Q8xSampleManager()
{
    Stop();
    DestroyPipeline();
    DrainQueues();
}

void Q8xSampleManager::SetProgramData(DecoderIsaInfo*, CProgramDataSource* programData)
{
    programData_ = dynamic_cast<CProgramDataSourceCoffIF*>(programData);
}

void Q8xSampleManager::Init(CDecodeRouterIF*, CDecodeRouterIF*, CDataSourceBillow* dataSource, CBinFmtr* columnTable,
                            DecoderConfiguration* configuration, CpuInfo* cpuInfo, int)
{
    dataSource_ = dataSource;
    columnTable_ = columnTable;
    configuration_ = configuration;
    cpuInfo_ = cpuInfo;
    if (dataSource_ == nullptr) {
        LogDecoderError("Trace Decoder: Init without a trace data source.");
        RaiseDecoderError(kErrorCorruptData);
    }
    if (cpuInfo_ == nullptr) {
        LogDecoderError("Trace Decoder: Init without CPU information.");
        RaiseDecoderError(kErrorCorruptData);
    }
    if (const std::optional<std::uint32_t> atbId = FindAtbId(*cpuInfo_)) {
        traceId_ = *atbId;
    }
}

void Q8xSampleManager::SetDeviceConfigManager(CDeviceConfigManager* manager)
{
    if (cpuInfo_ == nullptr) {
        LogDecoderError("Trace Decoder: configuration manager set before the CPU information.");
        RaiseDecoderError(kErrorCorruptData);
    }
    if (manager == nullptr) {
        LogDecoderError("Trace Decoder: no configuration manager.");
        RaiseDecoderError(kErrorCorruptData);
    }
    const std::uint8_t* byteOrder = programData_ != nullptr ? programData_->GetEndianness() : nullptr;
    configManager_.reset();
    configManager_ = std::make_unique<DCMWithEndianDecorator>(manager, byteOrder);

    const auto setting = [this](const char* key, auto apply) {
        TracePropertyValue value;
        if (configManager_->GetProperty(key, value)) {
            apply(value.number);
        }
    };
    std::uint32_t traceMode = 0;
    std::uint32_t encodingMode = 0;
    setting("Trace Mode", [&traceMode](std::uint32_t value) { traceMode = value < 5 ? value : 0; });
    setting("Encoding Mode", [&encodingMode](std::uint32_t value) { encodingMode = value < 3 ? value : 0; });
    setting("Sync Frequency", [this](std::uint32_t value) { syncFrequency_ = value; });
    setting("Number of XEG", [this](std::uint32_t value) { eventGenerators_ = value; });
    protocolMode_ = ProtocolModeOf(traceMode, encodingMode);
    dataSource_->Init(kPacketBits, traceId_);
}

bool Q8xSampleManager::GetParameter(const std::string& name, TracePropertyValue& value)
{
    value = TracePropertyValue{0, "NONE", 0};
    if (name != "Decoder_Type") {
        return false;
    }
    value = TracePropertyValue{kDecoderTypeKind, "Decoder_Type", kDecoderType};
    return true;
}

void Q8xSampleManager::Reset()
{
    // Pages still in flight would fill the array anew.
    WaitForPages();
    std::lock_guard<std::mutex> lock(sampleLock_);
    samples_.Clear();
    stopped_ = false;
}

// ---- The pipeline ----------------------------------------------------------

bool Q8xSampleManager::BuildPipeline()
{
    if (traceDecode_) {
        return true;
    }
    if (programData_ == nullptr) {
        LogDecoderError("Trace Decoder: no program data source; the trace cannot be decoded.");
        return false;
    }
    try {
        unpacker_ = MakeStage<q8x::Unpacker_t>("Failed to create unpacker object", &pages_, &opcodes_, syncFrequency_);
        protocolDecode_ = MakeStage<q8x::ProtocolDecode_t>("Failed to create protocol decode object", protocolMode_,
                                                           &opcodes_, &events_);
        synchronize_ = MakeStage<q8x::Synchronize_t>("Failed to create synchronize object", &events_, &syncPages_);
        memoryAccess_ = MakeStage<q8x::MemoryAccessPds_t>("Failed to create memory access object");
        if (!memoryAccess_->AddSource(programData_, 0, 0)) {
            throw std::runtime_error("Failed to create memory access object");
        }
        traceDecode_ = MakeStage<q8x::TraceDecode_t>("Failed to create trace decoder object", protocolMode_,
                                                     static_cast<std::int32_t>(eventGenerators_),
                                                     memoryAccess_.get(), &syncPages_,
                                                     static_cast<q8x::DecodeOutputSink_t&>(*this));
    } catch (const std::runtime_error& failure) {
        LogDecoderError("Trace Decoder: %s", failure.what());
        DestroyPipeline();
        return false;
    }
    return true;
}

void Q8xSampleManager::DestroyPipeline()
{
    // Each stage ends its own thread, if it still has one, as it goes.
    unpacker_.reset();
    protocolDecode_.reset();
    synchronize_.reset();
    traceDecode_.reset();
    memoryAccess_.reset();
}

void Q8xSampleManager::DrainQueues()
{
    const auto drain = [](auto& queue) {
        while (queue.Count() != 0) {
            queue.Pop();
        }
    };
    drain(pages_);
    drain(opcodes_);
    drain(events_);
    drain(syncPages_);
}

void Q8xSampleManager::StartThreads()
{
    unpacker_->Start(true);
    protocolDecode_->Start();
    synchronize_->Start();
    traceDecode_->Start();
}

bool Q8xSampleManager::Start(bool sendStartPage)
{
    stopped_ = false;
    {
        std::lock_guard<std::mutex> lock(sampleLock_);
        samples_.Clear();
        pagesInFlight_ = 0;
        ended_ = false;
        pageYield_ = 0;
        throughCount_ = appendCount_;
        holdsForReader_ = false;
    }
    lastBlockPages_ = 0;
    if (!BuildPipeline()) {
        return false;
    }
    if (!running_) {
        try {
            StartThreads();
        } catch (const std::system_error&) {
            // The stages that run end at the End page.
            LogDecoderError("Trace Decoder: Failed to start a pipeline stage");
            auto end = std::make_unique<q8x::TracePage_t>();
            end->kind = q8x::TracePage_t::End;
            pages_.Push(std::move(end));
            DestroyPipeline();
            DrainQueues();
            return false;
        }
        running_ = true;
    }
    if (sendStartPage) {
        auto start = std::make_unique<q8x::TracePage_t>();
        start->kind = q8x::TracePage_t::Start;
        pages_.Push(std::move(start));
    }
    return true;
}

void Q8xSampleManager::Stop()
{
    stopped_ = true;
    if (running_) {
        {
            // The End must get past a trace decode held for the host.
            std::lock_guard<std::mutex> lock(sampleLock_);
            ReleaseHold();
        }
        auto end = std::make_unique<q8x::TracePage_t>();
        end->position = pagePosition_;
        end->kind = q8x::TracePage_t::End;
        pages_.Push(std::move(end));
        std::unique_lock<std::mutex> lock(sampleLock_);
        appended_.wait(lock, [this] { return ended_; });
        running_ = false;
    }
    DrainQueues();
}

// ---- The trace decode's output, on its thread ------------------------------

namespace {

// Asks for the line of the sample some rows after `slot` to be fetched
// for writing: the array is larger than the cache, and its samples are
// otherwise built on lines that are read from memory store by store. A
// fetch past the room's end is harmless (a prefetch never faults).
void PrefetchAhead(const q8x::PackedSample_t& slot)
{
    __builtin_prefetch(&slot + 8, 1);
}

}  // namespace

void Q8xSampleManager::Take(std::uint32_t kind, const q8x::CycleRecord_t* records, std::uint32_t count)
{
    switch (kind) {
    case q8x::DecodeOutput_t::Samples:
        if (count > 0) {
            const Slot slot = NextSlot();
            PrefetchAhead(slot.sample);
            q8x::BuildSample(records, count, slot.sample, slot.extras);
        }
        break;
    case q8x::DecodeOutput_t::TraceStart: {
        const Slot slot = NextSlot();
        q8x::BuildMark(kStartOfTraceStatus, slot.sample, slot.extras);
        break;
    }
    case q8x::DecodeOutput_t::PageDone:
        Hand(kPageThrough);
        return;
    case q8x::DecodeOutput_t::End: {
        const Slot slot = NextSlot();
        q8x::BuildMark(kEndOfTraceStatus, slot.sample, slot.extras);
        Hand(kRunEnded);
        return;
    }
    default:
        return;
    }
}

q8x::DecodeOutputSink_t::ShapedRoom_t Q8xSampleManager::ShapedRoom() noexcept
{
    // A kept sample carries no wide field: its extras stay unwritten.
    if (roomUsed_ == roomSize_) {
        NewRoom();
        if (room_.samples == nullptr) {
            // The array cannot grow: the sample is written and dropped.
            return {&unplacedSample_, &unplacedSample_ + 1};
        }
    }
    return {room_.samples + roomUsed_, room_.samples + roomSize_};
}

void Q8xSampleManager::ShapedWritten(std::size_t count) noexcept
{
    if (room_.samples != nullptr) {
        roomUsed_ += count;
    }
}

void Q8xSampleManager::Flush() noexcept
{
    Hand(kSamplesOnly);
}

void Q8xSampleManager::PageWalked() noexcept
{
    if (roomUsed_ == roomCounted_) {
        return;
    }
    bool awaited = false;
    {
        std::lock_guard<std::mutex> lock(sampleLock_);
        CountIn();
        awaited = appendCount_ >= awaitedCount_;
    }
    // The reader is woken only once it can be answered.
    if (awaited) {
        appended_.notify_all();
    }
}

void Q8xSampleManager::CountIn() noexcept
{
    samples_.Commit(roomUsed_ - roomCounted_);
    appendCount_ += roomUsed_ - roomCounted_;
    roomCounted_ = roomUsed_;
}

Q8xSampleManager::Slot Q8xSampleManager::NewRoomSlot() noexcept
{
    NewRoom();
    if (room_.samples == nullptr) {
        // The array cannot grow: the sample is built and dropped.
        return {unplacedSample_, unplacedExtras_};
    }
    const std::size_t index = roomUsed_++;
    return {room_.samples[index], room_.extras[index]};
}

void Q8xSampleManager::NewRoom() noexcept
{
    Hand(kSamplesOnly);
    std::unique_lock<std::mutex> lock(sampleLock_);
    // Room that lets handed-out samples go (which moves the indices) or
    // makes the array grow must wait for the rows being formatted, and room
    // that would make it grow, while a block read ahead is in flight, for
    // the host to read on (or to want every page through).
    appended_.wait(lock, [this] {
        return (!formatting_ || samples_.HasRoomInPlace(kGroupSamples)) &&
               (!holdsForReader_ || samples_.Unread() + kGroupSamples <= samples_.Capacity());
    });
    room_ = samples_.Room(kGroupSamples);
    roomSize_ = room_.samples != nullptr ? room_.count : 0;
}

void Q8xSampleManager::Hand(HandKind kind) noexcept
{
    if (room_.samples == nullptr && kind == kSamplesOnly) {
        return;
    }
    bool wake = kind != kSamplesOnly;
    {
        std::lock_guard<std::mutex> lock(sampleLock_);
        CountIn();
        // Samples alone wake the reader only once it can be answered.
        wake = wake || appendCount_ >= awaitedCount_;
        room_ = {};
        roomSize_ = 0;
        roomUsed_ = 0;
        roomCounted_ = 0;
        if (kind == kPageThrough && pagesInFlight_ > 0) {
            --pagesInFlight_;
            pageYield_ = appendCount_ - throughCount_;
            throughCount_ = appendCount_;
        } else if (kind == kRunEnded) {
            pagesInFlight_ = 0;
            ended_ = true;
        }
    }
    if (wake) {
        appended_.notify_all();
    }
}

// ---- Feeding ---------------------------------------------------------------

void Q8xSampleManager::Feed(const std::uint8_t* records, std::uint32_t byteCount)
{
    Send(records, byteCount);
    WaitForPages();
}

void Q8xSampleManager::Send(const std::uint8_t* records, std::uint32_t byteCount)
{
    if (q8x::ReadTraceRecords(records, byteCount, *this) == q8x::TraceRecordsEnd::kEndOfData) {
        Stop();
    }
}

void Q8xSampleManager::WaitForPages()
{
    std::unique_lock<std::mutex> lock(sampleLock_);
    ReleaseHold();
    appended_.wait(lock, [this] { return pagesInFlight_ == 0; });
}

void Q8xSampleManager::ReleaseHold()
{
    if (holdsForReader_) {
        holdsForReader_ = false;
        appended_.notify_all();
    }
}

void Q8xSampleManager::OnPosition(std::uint32_t position)
{
    pagePosition_ = position;
}

void Q8xSampleManager::OnData(const std::uint8_t* bytes, std::uint32_t count)
{
    // Without the output thread no page would ever be acknowledged.
    if (!PipelineRunning()) {
        return;
    }
    std::unique_ptr<q8x::TracePage_t> page;
    try {
        page = std::make_unique<q8x::TracePage_t>();
        page->data.assign(bytes, bytes + count);
    } catch (const std::bad_alloc&) {
        return;
    }
    page->position = pagePosition_;
    page->kind = q8x::TracePage_t::Continue;
    page->length = count;
    {
        std::lock_guard<std::mutex> lock(sampleLock_);
        ++pagesInFlight_;
    }
    ++blockPages_;
    pages_.Push(std::move(page));
}

// ---- Reading ---------------------------------------------------------------

std::uint64_t Q8xSampleManager::OfferSamples(unsigned wanted)
{
    std::unique_lock<std::mutex> lock(sampleLock_);
    const std::uint64_t available = std::min<std::uint64_t>(samples_.Unread(), wanted);
    if (available == 0) {
        return 0;
    }
    // The rows are formatted outside the lock, so that the trace decode's
    // thread goes on building and counting samples in meanwhile; it takes
    // no room that moves the array or its indices until they are formatted.
    // The samples go to the column table packed, as the array keeps them:
    // those up to the array's end, then those that go on at its start.
    const std::uint64_t first = samples_.ReadIndex();
    const std::uint64_t inFirstRun = samples_.InOneRun(first, available);
    const q8x::PackedSample_t* const runs[] = {&samples_.Packed(first), &samples_.Packed(first + inFirstRun)};
    const q8x::SampleExtras_t* const wide[] = {&samples_.Wide(first), &samples_.Wide(first + inFirstRun)};
    const std::uint64_t runCounts[] = {inFirstRun, available - inFirstRun};
    formatting_ = true;
    lock.unlock();
    std::uint64_t taken = 0;
    const auto formatted = [this, &lock, &taken] {
        lock.lock();
        formatting_ = false;
        samples_.Advance(taken);
        lock.unlock();
        appended_.notify_all();
    };
    try {
        for (std::size_t run = 0; run < 2 && runCounts[run] > 0; ++run) {
            std::uint32_t rowsTaken = 0;
            columnTable_->FormatPackedSamples(static_cast<std::uint32_t>(runCounts[run]), runs[run], wide[run],
                                              &rowsTaken);
            taken += rowsTaken;
            // A column table that takes fewer rows has no room left.
            if (rowsTaken < runCounts[run]) {
                break;
            }
        }
    } catch (...) {
        formatted();
        throw;
    }
    formatted();
    return taken;
}

bool Q8xSampleManager::FindSample(const TracePosition& target)
{
    std::unique_lock<std::mutex> lock(sampleLock_);
    const auto inArray = [this, &target] {
        const std::uint64_t count = samples_.Count();
        return count >= 2 && CompareTracePositions(target, samples_.Position(0)) >= 0 &&
               CompareTracePositions(target, samples_.Position(count - 2)) <= 0;
    };
    // The array holds whole blocks once their pages are through: a sample
    // not in it yet may still come.
    if (!inArray()) {
        ReleaseHold();
        appended_.wait(lock, [this] { return pagesInFlight_ == 0; });
    }
    const std::uint64_t count = samples_.Count();
    // The last sample is left out of the range: a seek to it decodes anew.
    if (count < 2 || CompareTracePositions(target, samples_.Position(0)) < 0 ||
        CompareTracePositions(target, samples_.Position(count - 2)) > 0) {
        return false;
    }
    for (std::uint64_t index = 0; index < count; ++index) {
        if (CompareTracePositions(samples_.Position(index), target) == 0) {
            samples_.SetReadIndex(index);
            return true;
        }
    }
    return false;
}

bool Q8xSampleManager::PassSamplesBelow(const TracePosition& target)
{
    std::lock_guard<std::mutex> lock(sampleLock_);
    const std::uint64_t from = samples_.ReadIndex();
    bool reached = false;
    while (samples_.Unread() > 0) {
        const std::uint64_t index = samples_.ReadIndex();
        if (CompareTracePositions(samples_.Position(index), target) >= 0 || IsEndOfTraceMark(samples_.Packed(index))) {
            reached = true;
            break;
        }
        samples_.Advance(1);
    }
    if (samples_.ReadIndex() != from) {
        // A trace decode held for the host may take room now.
        appended_.notify_all();
    }
    return reached;
}

void Q8xSampleManager::SkipSamples(std::uint64_t& count)
{
    std::lock_guard<std::mutex> lock(sampleLock_);
    const std::uint64_t skipped = std::min(count, samples_.Unread());
    samples_.Advance(skipped);
    count -= skipped;
    if (skipped > 0) {
        // A trace decode held for the host may take room now.
        appended_.notify_all();
    }
}

bool Q8xSampleManager::SendNextBlock(std::uint32_t& mode, std::uint32_t& seekValue)
{
    std::uint32_t written = 0;
    dataSource_->SeekReadTraceData(mode, seekValue, raw_.get(), kReadBytes, &written, 0, traceId_);
    mode = DataSeekNext;
    seekValue = 0;
    if (written == 0) {
        return false;
    }
    {
        // The host reads nothing while it sends: a trace decode held for it
        // could stop the stages that take the pages.
        std::lock_guard<std::mutex> lock(sampleLock_);
        ReleaseHold();
    }
    blockPages_ = 0;
    Send(raw_.get(), std::min(written, kReadBytes));
    lastBlockPages_ = blockPages_;
    return true;
}

void Q8xSampleManager::ReadAhead()
{
    if (stopped_ || !PipelineRunning()) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(sampleLock_);
        if (pagesInFlight_ > lastBlockPages_ || pageYield_ == 0) {
            return;
        }
        // A page is taken to give as many samples as the last one through.
        // The next block goes in once the last one is half decoded while the
        // host keeps up with the samples, so that the stages before the
        // trace decode have its first pages ready when the last one ends,
        // and hold no more than half a block ahead; while the host lags, only
        // when the array has room in place for the last block's rest and the
        // whole next block beside the unread samples, so that reading ahead
        // does not make it grow.
        const std::uint64_t sinceThrough = appendCount_ - throughCount_;
        const std::uint64_t inFlight = pagesInFlight_ * pageYield_;
        const std::uint64_t stillToCome = inFlight > sinceThrough ? inFlight - sinceThrough : 0;
        const std::uint64_t nextBlock = std::uint64_t{lastBlockPages_} * pageYield_;
        const std::uint64_t unread = samples_.Unread();
        const bool keepsUp = unread < kReadAheadUnread && 2 * stillToCome <= nextBlock;
        if (!keepsUp && unread + stillToCome + nextBlock + kGroupSamples > samples_.Capacity()) {
            return;
        }
    }
    std::uint32_t mode = DataSeekNext;
    std::uint32_t seekValue = 0;
    if (SendNextBlock(mode, seekValue) && !stopped_) {
        std::lock_guard<std::mutex> lock(sampleLock_);
        holdsForReader_ = true;
    }
}

void Q8xSampleManager::ReadLoop(std::uint32_t mode, std::uint32_t seekValue, unsigned wanted,
                                std::uint64_t skipCount, const TracePosition* passBelow, bool readAhead)
{
    // Rows are served as the pages in flight give them; the next block is
    // read once every page of the last one is through, or, for a reader
    // that pages through many rows at a time, ahead (ReadAhead).
    std::uint64_t seen = 0;
    for (;;) {
        if (skipCount > 0) {
            SkipSamples(skipCount);
        }
        if (skipCount == 0 && passBelow != nullptr && PassSamplesBelow(*passBelow)) {
            passBelow = nullptr;
        }
        if (skipCount == 0 && passBelow == nullptr) {
            wanted -= static_cast<unsigned>(OfferSamples(wanted));
        }
        // Only once the run's first block is read: the blocks after it are
        // read on from there.
        const bool readsAhead = readAhead && mode == DataSeekNext;
        if (wanted == 0) {
            if (readsAhead) {
                ReadAhead();
            }
            return;
        }
        {
            std::unique_lock<std::mutex> lock(sampleLock_);
            if (pagesInFlight_ > 0) {
                if (readsAhead) {
                    lock.unlock();
                    ReadAhead();
                    lock.lock();
                }
                if (appendCount_ == seen && pagesInFlight_ > 0) {
                    // Woken once the rows still wanted (and those to pass
                    // over) are there, a group at most, or the pages are
                    // through.
                    const std::uint64_t awaited = std::min<std::uint64_t>(wanted + skipCount, kGroupSamples);
                    awaitedCount_ = seen + awaited;
                    // The host waits here having read what it could; should
                    // samples it did not take be left, a decode held for it
                    // would wait for them in turn.
                    if (samples_.Unread() > 0) {
                        ReleaseHold();
                    }
                    appended_.wait(lock, [this] { return appendCount_ >= awaitedCount_ || pagesInFlight_ == 0; });
                    awaitedCount_ = kNobodyWaits;
                }
                seen = appendCount_;
                continue;
            }
        }
        if (stopped_ || !PipelineRunning()) {
            return;
        }
        if (!SendNextBlock(mode, seekValue)) {
            // A source that has nothing more to give would be asked forever.
            return;
        }
    }
}

bool Q8xSampleManager::SeekRead(eTraceSeek seekKind, unsigned seekValue, TracePosition position, unsigned count)
{
    std::uint32_t mode = DataSeekStart;
    std::uint32_t sourceValue = 0;
    TracePosition target;
    std::uint64_t skipCount = 0;
    bool searchArray = true;
    bool continues = false;
    bool positionRestart = false;
    switch (seekKind) {
    case eTraceSeekStart: break;
    case eTraceSeekPercentage:
        if (seekValue != 0) {
            mode = DataSeekPercentage;
            sourceValue = seekValue;
            searchArray = false;
        }
        break;
    case eTraceSeekTPos:
        target.sampleNumber = position.sampleNumber;
        target.sampleOffset = position.sampleOffset;
        if (position.sampleNumber == 0) {
            skipCount = position.sampleOffset;
            break;
        }
        {
            std::lock_guard<std::mutex> lock(sampleLock_);
            const std::uint64_t readIndex = samples_.ReadIndex();
            continues = readIndex > 0 && CompareTracePositions(samples_.Position(readIndex - 1), target) == 0;
        }
        mode = DataSeekPosition;
        sourceValue = position.sampleNumber;
        positionRestart = true;
        break;
    case eTraceSeekNextPage: continues = true; break;
    default:
        LogDecoderError("Trace Decoder: SeekRead of kind %d is not supported by the vector-DSP decoder.",
                        static_cast<int>(seekKind));
        RaiseDecoderError(kErrorUnsupportedSeek);
    }
    if (columnTable_ == nullptr || dataSource_ == nullptr) {
        RaiseDecoderError(kErrorNotInitialized);
    }

    unsigned wanted = count;
    const bool readAhead = count >= kReadAheadLeastRows;
    if (continues) {
        wanted -= static_cast<unsigned>(OfferSamples(wanted));
        ReadLoop(DataSeekNext, 0, wanted, 0, nullptr, readAhead);
        return true;
    }
    if (searchArray && FindSample(target)) {
        wanted -= static_cast<unsigned>(OfferSamples(wanted));
        ReadLoop(DataSeekNext, 0, wanted, 0, nullptr, readAhead);
        return true;
    }
    Stop();
    if (!Start(mode == DataSeekStart)) {
        // Start has said why; no page is fed, since none would be taken.
        return true;
    }
    ReadLoop(mode, sourceValue, wanted, skipCount, positionRestart ? &target : nullptr, readAhead);
    return true;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
