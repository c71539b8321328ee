/*
 * Feeds decoders the bytes of a trace file, one block per call, as data records. BlockOffset turns
 * a seek request into a file offset, and SeekReadTraceData writes the block there, followed by a
 * mark for more data or the end. The last and next offsets carry the reading position from call to
 * call, and Init sets the record format used.
 */
#include "decoder_testing/file_record_source.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace DecoderTesting {

using namespace Qx::Kel::Trace;

// A block size of 0 selects the default, which also keeps the modulo in BlockOffset from dividing
// by zero.
FileRecordSource::FileRecordSource(std::vector<std::uint8_t> bytes, std::uint32_t blockBytes)
    : bytes_(std::move(bytes)), blockBytes_(blockBytes == 0 ? kDefaultBlockBytes : blockBytes)
{
}

std::vector<std::uint8_t> FileRecordSource::ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void FileRecordSource::Init(std::uint32_t packetBits, std::uint32_t traceId)
{
    Record("Init " + std::to_string(packetBits) + " " + std::to_string(traceId));
    format_ = DataElementFormat::ForSampleBits(packetBits);
}

std::uint64_t FileRecordSource::BlockOffset(std::uint32_t seekType, std::uint32_t seekValue) const
{
    const auto blockOf = [this](std::uint64_t offset) { return offset - offset % blockBytes_; };
    switch (seekType) {
    case DataSeekStart: return 0;
    case DataSeekPercentage: {
        // With 1000 bytes and blocks of 256, 50 percent gives 500 and block start 256. 100 percent
        // gives 1000, held to the last byte, 999, and so block start 768.
        const std::uint64_t offset = bytes_.size() * std::min<std::uint32_t>(seekValue, 100) / 100;
        return blockOf(std::min<std::uint64_t>(offset, bytes_.empty() ? 0 : bytes_.size() - 1));
    }
    case DataSeekPosition: return blockOf(seekValue);
    // Steps back from the last block delivered and stays at 0 once there.
    case DataSeekPrevious: return lastOffset_ >= blockBytes_ ? lastOffset_ - blockBytes_ : 0;
    default: return nextOffset_;
    }
}

void FileRecordSource::SeekReadTraceData(std::uint32_t seekType, std::uint32_t seekValue, std::uint8_t* buffer,
                                         std::uint32_t bufferSize, std::uint32_t* bytesWritten, std::uint32_t,
                                         std::uint32_t)
{
    Record("SeekReadTraceData " + std::to_string(seekType) + " " + std::to_string(seekValue));
    *bytesWritten = 0;
    const std::uint64_t offset = BlockOffset(seekType, seekValue);
    DataRecordWriter records(buffer, bufferSize, format_);
    if (offset < bytes_.size()) {
        if (!records.Position(static_cast<std::uint32_t>(offset))) {
            return;
        }
        const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(blockBytes_, bytes_.size() - offset));
        const std::uint32_t taken = records.CaptureData(bytes_.data() + offset, count);
        // Nothing was stored: the reading position stays put and the caller sees 0 bytes written.
        if (taken == 0) {
            return;
        }
        lastOffset_ = offset;
        // Advances by the bytes taken, so the next sequential read continues right after them.
        nextOffset_ = offset + taken;
        if (nextOffset_ < bytes_.size()) {
            records.More();
        } else {
            records.End();
        }
    } else {
        records.End();
    }
    *bytesWritten = records.Written();
}

void FileRecordSource::GetRawDataInfo(std::uint32_t* bitSize, std::uint32_t* secondValue, char* name,
                                      char* description, char* thirdText)
{
    *bitSize = 0;
    *secondValue = 0;
    name[0] = description[0] = thirdText[0] = '\0';
}

}  // namespace DecoderTesting
