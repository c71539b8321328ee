/*
 * Answers a decoder's paged reads from the bound channel driver. SeekReadTraceData turns the seek
 * type into a byte position, ReadChunk fills the chunk buffer from there and decides whether the
 * data ended, and the record writer frames the result in the caller's buffer. deliveredBytes_ is
 * what links one read to the next. A driver must be bound before any read, count, load or save;
 * Init matters to position seeks alone.
 */
#include "serline_data_source.h"

#include <algorithm>
#include <initializer_list>
#include <new>

#include "lumenToolsError.h"
#include "receiver_plugin.h"
#include "uLogManager.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using QX_KEL::uLogger;

constexpr const char* kComponent = "SerlineDataSource";
constexpr std::uint32_t kSampleBytes = 8;
// The stream of L bytes of samples takes L + 15 bytes; the three bytes more
// that a buffer must have keep the data record's closing room.
constexpr std::uint32_t kStreamBytesBeyondSamples = 15;
constexpr std::uint32_t kBufferBytesBeyondSamples = 18;

QX_KEL::uLogManager& Log()
{
    return QX_KEL::uLogManager::Instance();
}

[[noreturn]] void Fail(const char* text)
{
    throw Lumen::lumenToolsError(kComponent, text, Lumen::lumenToolsErrorIF::Error);
}

}  // namespace

SerlineDataSource::SerlineDataSource()
{
    // The nothrow form lets a failed allocation leave as this component's own error instead of
    // std::bad_alloc. The elements are 64-bit words because the driver fills whole samples:
    // 0xE0000 / 8 = 114688 of them.
    chunkBuffer_.reset(new (std::nothrow) std::uint64_t[kChunkBytes / kSampleBytes]);
    if (!chunkBuffer_) {
        Fail("Memory allocation error.");
    }
}

SerlineDataSource::~SerlineDataSource() = default;

void SerlineDataSource::Init(std::uint32_t packetBits, std::uint32_t)
{
    if (Log().Level() >= 2) {
        Log().PrintLine(uLogger::kMessage, "%s: Init PacketSizeInBits = %d", kComponent, static_cast<int>(packetBits));
    }
    packetSizeInBits_ = packetBits;
    if (packetBits != 8) {
        Fail("Init Unsupported data packing size.");
    }
    // Set after the check, so a refused size leaves the 0 of a source without Init, or the 8 of an
    // earlier one.
    packetBits_ = 8;
}

bool SerlineDataSource::GetProperty(const std::string& name, TracePropertyValue& value)
{
    // Only the kind is written; the caller's text and number stay as they were.
    value.kind = 0;
    if (Log().Level() >= 2) {
        Log().PrintLine(uLogger::kMessage, "%s: GetProperty, property %s value is unknown", kComponent, name.c_str());
    }
    return true;
}

void SerlineDataSource::GetRawDataInfo(std::uint32_t* bitSize, std::uint32_t* secondValue, char* name,
                                       char* description, char* thirdText)
{
    for (std::uint32_t* number : {bitSize, secondValue}) {
        if (number != nullptr) {
            *number = 0;
        }
    }
    for (char* text : {name, description, thirdText}) {
        if (text != nullptr) {
            text[0] = '\0';
        }
    }
}

void SerlineDataSource::GetNumSamples(std::uint64_t* count)
{
    // Asked before the pointer is looked at, so an unbound source fails even when count is null.
    const std::uint64_t samples = Driver().GetNumSamples();
    if (count != nullptr) {
        *count = samples;
    }
}

void SerlineDataSource::SetChannelDriver(CChannelDriver* driver)
{
    if (driver == nullptr) {
        Fail("Null Channel driver passed to data source");
    }
    channelDriver_ = driver;
}

void SerlineDataSource::LoadFile(std::string fileName, std::uint64_t value, std::uint32_t fileType)
{
    Driver().LoadFile(fileName, static_cast<std::uint32_t>(value), static_cast<std::int32_t>(fileType));
}

void SerlineDataSource::SaveFile(std::string fileName, std::uint32_t fileType)
{
    Driver().SaveFile(fileName, static_cast<std::int32_t>(fileType));
}

CChannelDriver& SerlineDataSource::Driver() const
{
    if (channelDriver_ == nullptr) {
        Fail("No channel driver bound to data source");
    }
    return *channelDriver_;
}

void SerlineDataSource::SeekReadTraceData(std::uint32_t seekType, std::uint32_t seekValue, std::uint8_t* buffer,
                                          std::uint32_t bufferSize, std::uint32_t* bytesWritten, std::uint32_t,
                                          std::uint32_t)
{
    if (Log().Level() >= 2) {
        Log().PrintLine(uLogger::kMessage, "%s: SeekReadTraceData SeekType=%d SeekVal = %d, BufferSize = %d",
                        kComponent, static_cast<int>(seekType), static_cast<int>(seekValue),
                        static_cast<int>(bufferSize));
    }
    // Needed for the percentage alone, but the call also makes an unbound source fail before any
    // state changes.
    const std::uint64_t samples = Driver().GetNumSamples();
    chunkLength_ = 0;
    readPosition_ = 0;
    switch (seekType) {
        case DataSeekStart:
            readPosition_ = 0;
            deliveredBytes_ = 0;
            break;
        case DataSeekPercentage:
            // The product is formed in 64 bits, since 50 * 2^28 does not fit in 32. Dividing
            // before the step to bytes keeps the position on a whole sample: 50 % of 1000 samples
            // is sample 500, byte 4000.
            readPosition_ = static_cast<std::uint32_t>(std::uint64_t{seekValue} * samples / 100 * kSampleBytes);
            break;
        case DataSeekPosition:
            if (packetBits_ == 0) {
                Fail("Init must be called before a position seek");
            }
            // The seek value counts bits: 640 / 8 is byte 80, which ReadChunk turns into sample
            // 10.
            readPosition_ = seekValue / packetBits_;
            break;
        case DataSeekNext: readPosition_ = deliveredBytes_; break;
        default: Fail("Unsupported SeekReadTraceData seek type.");
    }
    // Refused before the driver is read or the buffer touched. The limit also keeps the unsigned
    // subtraction below from wrapping round.
    if (buffer == nullptr || bufferSize <= kBufferBytesBeyondSamples) {
        Fail("Client buffer is too small for usage.");
    }
    // A 64-byte buffer leaves 46 bytes for samples, of which ReadChunk uses 40, five whole
    // samples.
    ReadChunk(std::min(chunkCapacity_, bufferSize - kBufferBytesBeyondSamples));

    DataRecordWriter writer(buffer, bufferSize, DataElementFormat(DataElementFormat::kBytes));
    const bool written = writer.Data(reinterpret_cast<const std::uint8_t*>(chunkBuffer_.get()), chunkLength_) &&
                         (endOfData_ ? writer.End() : writer.More());
    if (!written) {
        Fail("Client buffer is too small for usage.");
    }
    // The closing zero byte is the last of the 15 bytes beyond the samples.
    buffer[writer.Written()] = 0;
    if (bytesWritten != nullptr) {
        *bytesWritten = chunkLength_ + kStreamBytesBeyondSamples;
    }
    // After the end the count goes back to 0, so a further DataSeekNext starts again at the first
    // sample.
    if (endOfData_) {
        deliveredBytes_ = 0;
    } else {
        deliveredBytes_ += chunkLength_;
    }
}

void SerlineDataSource::ReadChunk(std::uint32_t capacity)
{
    const std::uint32_t requested = capacity / kSampleBytes;
    std::uint32_t got = 0;
    // Used without Driver(), because SeekReadTraceData has already checked the binding.
    channelDriver_->SeekReadTraceData(readPosition_ / kSampleBytes, requested, chunkBuffer_.get(), &got);
    // A driver that claims more than it was asked for filled no more than that.
    got = std::min(got, requested);
    chunkLength_ = got * kSampleBytes;
    bool recording = false;
    try {
        ChannelStatus status;
        channelDriver_->GetChannelStatus(status);
        recording = status.code == ChannelStatus::kRecording;
    } catch (...) {
        // Without a status only the short read tells the end.
    }
    // A short read while recording means that more may come. A full read is not the end even if it
    // took the last sample: the next one gets 0 samples and tells it. A request for 0 samples also
    // counts as full.
    endOfData_ = !recording && got != requested;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
