// Reads a pin-sampled capture one sample at a time: asks the data source for
// buffers of records, interprets them (positions, data, patterns,
// continuations, the end) and hands out one item per step, each with its
// status. Runs only inside its user's calls; the data source is borrowed.
#pragma once

#include <cstdint>
#include <memory>

#include "packet_manager_if.h"

namespace Qx {
namespace Kel {
namespace Trace {

class PacketManager : public PacketManagerIF {
public:
    static constexpr std::uint32_t kRecordBufferBytes = 0x100000;
    // What the data source is offered of the record buffer. The rest lets a
    // record's fixed fields be read after only its head was checked.
    static constexpr std::uint32_t kOfferedBytes = 0x80000;
    static constexpr std::uint32_t kMaxRunValues = 16;
    static constexpr std::uint32_t kMaxPatternItems = 128;
    // Overruns in a row that give PacketStatusOverrunLimit.
    static constexpr std::uint32_t kOverrunLimit = 200;
    // A pattern with more repeats left than this is handed out as one
    // PacketStatusLongPattern.
    static constexpr std::uint64_t kLongPatternRepeats = 20000;

    PacketManager();
    ~PacketManager() override;
    PacketManager(const PacketManager&) = delete;
    PacketManager& operator=(const PacketManager&) = delete;

    // Reads a new buffer (seek types of data_source.h) and moves to its
    // first item.
    void Seek(std::uint32_t seekType, std::uint32_t seekValue) override;
    // The trace position, and the pattern's item count minus its repeats left.
    void GetPosition(std::uint32_t* position, std::uint32_t* second) override;
    void Next() override;
    // For the receiver statuses the payload is the record's leading bytes;
    // for PacketStatusLongPattern it is the pattern record's 32-bit item count
    // followed by the items as stored (a byte each at width code 1, else two).
    // Either stays valid until the next buffer is read.
    void Get(std::uint32_t* status, std::uint32_t* value, std::uint64_t* runLength,
             const std::uint8_t** payload) override;
    void NextAndGet(std::uint32_t* status, std::uint32_t* value, std::uint64_t* runLength,
                    const std::uint8_t** payload) override;
    // Forgets the buffered records; the next Seek starts a new read.
    void Reset() override;

    // Allocates the record buffer (decoder error 5 when it cannot) and binds
    // the data source. Sample bits below 3 read data elements as 16-bit words
    // of four nibbles, below 9 as bytes, else as 16-bit words. The data
    // source's Init answers nothing (it throws on failure), so neither does
    // this: 0.
    std::uint32_t Init(CDataSource* source, std::uint32_t headerBytes, std::uint32_t sampleBits,
                       std::uint32_t atbId) override;
    std::uint32_t SetRunValues(std::uint32_t count, const std::uint32_t* values) override;

    // True when a record ending at the offset fits the offered room.
    // Otherwise counts an overrun: below the limit it reads the next buffer
    // and reports PacketStatusOverrun, at the limit it clears the count and
    // reports PacketStatusOverrunLimit.
    bool CheckRoom(std::uint64_t endOffset);
    // Reads a buffer from the data source and starts interpreting it from
    // its first record.
    void Refill(std::uint32_t seekType, std::uint32_t seekValue);

    std::uint32_t WidthCode() const { return widthCode_; }
    std::uint32_t OverrunCount() const { return overrunCount_; }

private:
    void ClearReadState();
    void MarkBufferEmpty(std::uint32_t from);
    void Skip(std::uint64_t bytes);
    void CountOverrun(bool readNextBuffer);
    // Each returns true when it gave an item (or stopped on the room), false
    // when reading goes on with the next record.
    bool ReadRecord();
    bool ReadDataRecord();
    bool ReadReceiverRecord();
    bool ReadPatternRecord();
    bool ReadUnknownRecord(std::uint8_t type, std::uint32_t length);
    void HandOutElement();
    void HandOutPatternItem();
    bool IsRunValue(std::uint32_t value) const;
    std::uint32_t ElementBytes() const;

    std::unique_ptr<std::uint8_t[]> recordBuffer_;
    std::uint32_t staleEnd_ = 0;  // bytes below this may hold an earlier buffer's records
    std::uint32_t readOffset_ = 0;
    std::uint32_t tracePosition_ = 0;
    std::uint32_t increment_ = 0;
    std::uint32_t nibbleIndex_ = 0;
    std::uint32_t currentValue_ = 0;
    const std::uint8_t* payload_ = nullptr;
    std::uint32_t status_ = PacketStatusEnd;
    std::uint32_t runValueCount_ = 0;
    std::uint32_t runValues_[kMaxRunValues] = {};
    std::uint64_t patternRepeatCount_ = 0;
    std::uint32_t patternItemCount_ = 0;
    std::uint32_t patternItems_[kMaxPatternItems] = {};
    const std::uint8_t* patternRecord_ = nullptr;  // the pattern's item count in the record buffer
    std::uint64_t repeatsLeft_ = 0;
    std::uint32_t patternIndex_ = 0;
    std::uint64_t runLength_ = 0;
    bool patternActive_ = false;
    CDataSource* source_ = nullptr;
    std::uint32_t headerBytes_ = 0;
    std::uint32_t widthCode_ = 0;
    std::uint32_t atbId_ = 0;
    std::uint32_t elementsLeft_ = 0;
    std::uint32_t overrunCount_ = 0;  // overruns in a row: a record read whole clears it
};

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
