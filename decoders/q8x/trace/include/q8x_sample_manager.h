// The sample manager of the vector-DSP decoder library: turns the raw trace
// of the data source into the rows of the host's reads. It runs the
// decoding pipeline (unpacker, protocol decode, synchroniser and trace
// decode, each on its own thread); the trace decode's thread builds one
// sample per decoded execute packet and appends them to the sample array in
// groups. Reads are answered
// from the array; when it does not hold what is asked, the pipeline starts
// over and the data source's pages are fed through it. A read answers as
// soon as the array holds its rows: the rest of the pages in flight go on
// decoding meanwhile, and the next block is asked of the data source once
// every page of the last one is through, or, for a reader that pages
// through many rows at a time, while the last one is still decoded.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "dcm_endian_decorator.h"
#include "memory_access_pds.h"
#include "pipeline_queue.h"
#include "pipeline_records.h"
#include "protocol_decode.h"
#include "sample_array.h"
#include "sample_manager.h"
#include "sync_page.h"
#include "synchronize.h"
#include "trace_decode.h"
#include "trace_events.h"
#include "trace_records.h"
#include "unpacker.h"

namespace Qx {
namespace Kel {
namespace Trace {

class CDataSource;
class CProgramDataSourceCoffIF;

class Q8xSampleManager : public Decoder, private q8x::TraceRecordSink, private q8x::DecodeOutputSink_t {
public:
    static constexpr std::uint32_t kRawBufferBytes = 0x20000;
    static constexpr std::uint32_t kReadBytes = 0x10000;  // asked of the data source per read

    // Raises decoder error 5 when the buffers cannot be had.
    Q8xSampleManager();
    ~Q8xSampleManager() override;
    Q8xSampleManager(const Q8xSampleManager&) = delete;
    Q8xSampleManager& operator=(const Q8xSampleManager&) = delete;

    void SetProgramData(DecoderIsaInfo* isaInfo, CProgramDataSource* programData) override;
    // Wraps the manager, reads the decoder's settings and initialises the
    // data source for 8-bit packets of the trace id. Decoder error 25 for a
    // null manager or before Init.
    void SetDeviceConfigManager(CDeviceConfigManager* manager) override;
    // Decoder error 25 for a null data source or CPU information.
    void Init(CDecodeRouterIF* decodeRouter, CDecodeRouterIF* preprocessRouter, CDataSourceBillow* dataSource,
              CBinFmtr* columnTable, DecoderConfiguration* configuration, CpuInfo* cpuInfo,
              int sampleBytes) override;
    void Preprocess(std::uint64_t*, std::uint64_t*) override {}
    CFileCompanion* GetFileCompanion() override { return nullptr; }
    // Reading starts over; the pipeline is left as it is.
    void Reset() override;
    // Start, Percentage, TPos and NextPage; the others raise decoder error 4.
    bool SeekRead(eTraceSeek seekKind, unsigned seekValue, TracePosition position, unsigned count) override;
    void GetInfoText(std::string&) override {}
    bool GetParameter(const std::string& name, TracePropertyValue& value) override;
    CDecodeRouterIF* GetDecodeRouter() override { return nullptr; }

    // Empties the sample array and runs the pipeline, built on first use,
    // with a Start page first when asked. False, after a log line, when it
    // cannot run: no program data source, or a stage or thread that cannot
    // be made.
    bool Start(bool sendStartPage);
    // Sends an End through the pipeline and waits until it has passed every
    // stage; leftover queue items are freed.
    void Stop();
    // Feeds the records of one data-source read and waits until every page
    // of it is through the pipeline; an end-of-data record stops the
    // pipeline.
    void Feed(const std::uint8_t* records, std::uint32_t byteCount);

    // What the settings and the CPU's description gave.
    int ProtocolMode() const { return protocolMode_; }
    std::uint64_t SyncFrequency() const { return syncFrequency_; }
    std::uint32_t EventGeneratorCount() const { return eventGenerators_; }
    std::uint32_t TraceId() const { return traceId_; }
    const DCMWithEndianDecorator* ConfigManager() const { return configManager_.get(); }
    // The stages, once built.
    const q8x::Unpacker_t* Unpacker() const { return unpacker_.get(); }
    const q8x::TraceDecode_t* TraceDecoder() const { return traceDecode_.get(); }
    bool PipelineRunning() const { return running_; }
    // The samples, for tests: call only while no page is in the pipeline.
    const q8x::SampleArray_t& Samples() const { return samples_; }

private:
    void OnPosition(std::uint32_t position) override;
    void OnData(const std::uint8_t* bytes, std::uint32_t count) override;

    bool BuildPipeline();
    void DestroyPipeline();
    void StartThreads();
    void DrainQueues();

    // The trace decode's output, on its thread: samples are built in room
    // at the end of the array taken under the lock, up to kGroupSamples at
    // a time, and counted in under the lock after each sync page
    // (PageWalked), and the room given up (Hand) when it is full, at a data
    // page's end, at the end of a run and before the stage waits. The host's
    // thread reads only samples counted in, and empties the array only
    // while no room is taken.
    void Take(std::uint32_t kind, const q8x::CycleRecord_t* records, std::uint32_t count) override;
    void Flush() noexcept override;
    void PageWalked() noexcept override;
    bool TakesShapes() const override { return true; }
    ShapedRoom_t ShapedRoom() noexcept override;
    void ShapedWritten(std::size_t count) noexcept override;
    // The slot of the next sample: the room's next one, else new room.
    struct Slot {
        q8x::PackedSample_t& sample;
        q8x::SampleExtras_t& extras;
    };
    Slot NextSlot() noexcept
    {
        if (roomUsed_ < roomSize_) {
            const std::size_t index = roomUsed_++;
            return {room_.samples[index], room_.extras[index]};
        }
        return NewRoomSlot();
    }
    Slot NewRoomSlot() noexcept;
    // Gives up the room and takes new room; none when the array cannot grow.
    void NewRoom() noexcept;
    void CountIn() noexcept;
    enum HandKind { kSamplesOnly, kPageThrough, kRunEnded };
    void Hand(HandKind kind) noexcept;

    // Sends the pages of one read into the pipeline without waiting for
    // them; an end-of-data record stops the pipeline.
    void Send(const std::uint8_t* records, std::uint32_t byteCount);
    // Reads the next block of the data source in `mode` and sends it; the
    // mode becomes "next block". False when the source gave nothing.
    bool SendNextBlock(std::uint32_t& mode, std::uint32_t& seekValue);
    // A reader that pages through many rows at a time gets the next block
    // read and sent ahead, while the rows before it are still decoded and
    // read, so that the stages go on from one block to the next without
    // running dry: once every block but the last is through the pipeline,
    // and the last is half decoded while fewer than kReadAheadUnread
    // samples wait for the host, or the array has room in place for all
    // the blocks are expected to give. Reads of fewer than
    // kReadAheadLeastRows rows read a block only when a row they want
    // needs it.
    void ReadAhead();
    static constexpr unsigned kReadAheadLeastRows = 256;
    static constexpr std::uint64_t kReadAheadUnread = 8192;
    // Waits until every page sent is through the pipeline.
    void WaitForPages();
    // Under the lock: lets a trace decode held for the host take room that
    // makes the array grow.
    void ReleaseHold();

    // The sample array under the lock the output thread appends with.
    std::uint64_t OfferSamples(unsigned wanted);
    bool FindSample(const TracePosition& target);
    bool PassSamplesBelow(const TracePosition& target);
    void SkipSamples(std::uint64_t& count);
    void ReadLoop(std::uint32_t mode, std::uint32_t seekValue, unsigned wanted, std::uint64_t skipCount,
                  const TracePosition* passBelow, bool readAhead);

    CProgramDataSourceCoffIF* programData_ = nullptr;
    CDataSource* dataSource_ = nullptr;
    std::unique_ptr<DCMWithEndianDecorator> configManager_;
    CBinFmtr* columnTable_ = nullptr;
    CpuInfo* cpuInfo_ = nullptr;
    DecoderConfiguration* configuration_ = nullptr;  // kept, not read
    std::uint32_t traceId_ = 0;
    std::unique_ptr<std::uint8_t[]> raw_;
    bool stopped_ = false;
    std::uint32_t pagePosition_ = 0;

    q8x::PipelineQueue_t<q8x::TracePage_t> pages_;
    q8x::PipelineQueue_t<q8x::OpcodeRecord_t> opcodes_;
    q8x::PipelineQueue_t<q8x::TraceEvent_t> events_;
    q8x::PipelineQueue_t<q8x::SyncPage_t> syncPages_;

    std::uint64_t syncFrequency_ = q8x::Unpacker_t::kDefaultSyncFrequency;
    int protocolMode_ = 0;
    std::uint32_t eventGenerators_ = 0;
    // The memory access outlives the trace decode, which borrows it.
    std::unique_ptr<q8x::MemoryAccessPds_t> memoryAccess_;
    std::unique_ptr<q8x::Unpacker_t> unpacker_;
    std::unique_ptr<q8x::ProtocolDecode_t> protocolDecode_;
    std::unique_ptr<q8x::Synchronize_t> synchronize_;
    std::unique_ptr<q8x::TraceDecode_t> traceDecode_;
    bool running_ = false;  // the stages run until an End has passed them

    // The room the trace decode's thread fills, and how much it has filled.
    static constexpr std::size_t kGroupSamples = 1024;
    q8x::SampleRoom_t room_;
    std::size_t roomSize_ = 0;
    std::size_t roomUsed_ = 0;
    std::size_t roomCounted_ = 0;
    q8x::PackedSample_t unplacedSample_;
    q8x::SampleExtras_t unplacedExtras_;

    // The array and the pages in flight: the trace decode's thread appends
    // and counts the pages through under this lock and signals `appended_`;
    // the host's thread waits on it for rows, for the pages or for the end.
    std::mutex sampleLock_;
    std::condition_variable appended_;
    std::uint64_t appendCount_ = 0;  // samples counted in since the start
    // The appendCount_ the host's thread waits for; kNobodyWaits when none.
    static constexpr std::uint64_t kNobodyWaits = ~std::uint64_t{0};
    std::uint64_t awaitedCount_ = kNobodyWaits;
    std::uint32_t pagesInFlight_ = 0;
    // The samples the last page through gave, and appendCount_ when it went
    // through: what the read ahead expects of a page.
    std::uint64_t pageYield_ = 0;
    std::uint64_t throughCount_ = 0;
    // Set once a block read ahead is sent: the trace decode then takes no
    // room that makes the array grow, and waits for the host to read on, so
    // that it runs at most an array ahead of the host. Released
    // (ReleaseHold, under the lock) whenever the host sends a block or waits
    // for every page to be through.
    bool holdsForReader_ = false;
    // The host's thread's own: the pages the block being sent has sent, and
    // those the last block sent.
    std::uint32_t blockPages_ = 0;
    std::uint32_t lastBlockPages_ = 0;
    bool ended_ = false;  // the End has passed every stage
    // The host's thread formats rows of the array outside the lock; no room
    // that moves the array is taken meanwhile.
    bool formatting_ = false;
    q8x::SampleArray_t samples_;
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
