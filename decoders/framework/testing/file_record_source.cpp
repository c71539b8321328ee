#include "decoder_testing/file_record_source.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace DecoderTesting {

namespace {

using namespace Qx::Kel::Trace;

constexpr std::uint32_t kHeadBytes = 5;
constexpr std::uint32_t kPositionRecordBytes = kHeadBytes + 8;
constexpr std::uint32_t kDataRecordExtraBytes = kHeadBytes + 8;  // head, byte count and trailer
constexpr std::uint32_t kEndRecordBytes = 1;

void PutWord(std::uint8_t*& at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) *at++ = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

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
}

std::uint64_t FileRecordSource::BlockOffset(std::uint32_t seekType, std::uint32_t seekValue) const
{
    const auto blockOf = [this](std::uint64_t offset) { return offset - offset % blockBytes_; };
    switch (seekType) {
    case DataSeekStart: return 0;
    case DataSeekPercentage: {
        const std::uint64_t offset = bytes_.size() * std::min<std::uint32_t>(seekValue, 100) / 100;
        return blockOf(std::min<std::uint64_t>(offset, bytes_.empty() ? 0 : bytes_.size() - 1));
    }
    case DataSeekPosition: return blockOf(seekValue);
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
    std::uint8_t* at = buffer;
    if (offset >= bytes_.size()) {
        if (bufferSize >= kEndRecordBytes) {
            *at++ = DataRecordEnd;
        }
        *bytesWritten = static_cast<std::uint32_t>(at - buffer);
        return;
    }
    const std::uint32_t overhead = kPositionRecordBytes + kDataRecordExtraBytes + kEndRecordBytes;
    if (bufferSize <= overhead) {
        return;
    }
    const auto count = static_cast<std::uint32_t>(
        std::min<std::uint64_t>({blockBytes_, bufferSize - overhead, bytes_.size() - offset}));
    *at++ = DataRecordPosition;
    PutWord(at, 8);
    PutWord(at, static_cast<std::uint32_t>(offset));
    PutWord(at, 0);
    *at++ = DataRecordData;
    PutWord(at, count + 8);
    PutWord(at, count);
    std::memcpy(at, bytes_.data() + offset, count);
    at += count;
    PutWord(at, 0);
    lastOffset_ = offset;
    nextOffset_ = offset + count;
    *at++ = nextOffset_ >= bytes_.size() ? DataRecordEnd : DataRecordMore;
    *bytesWritten = static_cast<std::uint32_t>(at - buffer);
}

void FileRecordSource::GetRawDataInfo(std::uint32_t* bitSize, std::uint32_t* secondValue, char* name,
                                      char* description, char* thirdText)
{
    *bitSize = 0;
    *secondValue = 0;
    name[0] = description[0] = thirdText[0] = '\0';
}

}  // namespace DecoderTesting
