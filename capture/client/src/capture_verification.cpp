// Reading a capture file back and checking its words against the test
// pattern that was sent.
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capture_exception.h"
#include "patterns.h"

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

namespace {

// A packet is 256 words of two bytes. In a framed file the first 255 are payload and the last is
// the trailer, whose top five bits give the packet type.
constexpr uint64_t kPacketBytes = 512;
constexpr std::size_t kPacketWords = 256;
constexpr std::size_t kPayloadWords = 255;
constexpr uint16_t kTypeMask = 0xF800;
constexpr uint16_t kDataPacket = 0x0800;
constexpr uint16_t kOtherPacket = 0x1000;
constexpr uint16_t kSyncMarker = 0x0FF0;
// Zero words a sync marker needs before it.
constexpr uint32_t kSyncZeros = 5;
// Words a sync marker accounts for: its zeros, itself and the word after it.
constexpr uint64_t kSyncWords = 7;
// Word errors beyond this number are still counted, but their index and value are no longer kept.
constexpr std::size_t kStoredErrors = 10;
// Listing stops before a further packet or invalid type once this many items
// are listed, and after one more error.
constexpr int kListedItems = 5;
// Packets per read: files are read in blocks of 1 MiB.
constexpr std::size_t kBlockPackets = 2048;

// Words are stored low byte first: bytes 0x34 0x12 give 0x1234 whatever the byte order of the
// host.
uint16_t WordAt(const unsigned char* bytes, std::size_t index)
{
    return static_cast<uint16_t>(bytes[2 * index] | bytes[2 * index + 1] << 8);
}

bool HasKnownType(uint16_t trailer)
{
    const uint16_t type = trailer & kTypeMask;
    return type == kDataPacket || type == kOtherPacket;
}

// The capture file, open for binary reading and closed on every path.
class CaptureFile {
public:
    // Both a null path and a failed open leave file_ null, so the body tests the path first to
    // tell them apart.
    explicit CaptureFile(const char* path) : file_(path != nullptr ? std::fopen(path, "rb") : nullptr)
    {
        if (path == nullptr) {
            throw Exception(__FILE__, __LINE__, Exception::eNULL, nullptr);
        }
        if (file_ == nullptr) {
            throw Exception(__FILE__, __LINE__, Exception::eFILE, "failed to open file for verification");
        }
    }

    // Leaves the position at the end of the file, so SeekTo must come before the next Read.
    uint64_t Size()
    {
        if (::fseeko(file_.get(), 0, SEEK_END) != 0) {
            throw Exception(__FILE__, __LINE__, Exception::eFILE, "failed to seek to end of verification file");
        }
        const off_t size = ::ftello(file_.get());
        if (size < 0) {
            throw Exception(__FILE__, __LINE__, Exception::eFILE, "failed to seek to end of verification file");
        }
        return static_cast<uint64_t>(size);
    }

    // Moves to the offset; false when the file cannot be sought there.
    bool SeekTo(uint64_t offset)
    {
        // An offset too large for off_t turns negative in the cast and is refused here. Seeking
        // beyond the end can succeed, which is why verifyFile compares the offset with the size
        // itself.
        return static_cast<off_t>(offset) >= 0 && ::fseeko(file_.get(), static_cast<off_t>(offset), SEEK_SET) == 0;
    }

    // Reads packets into the buffer; false on a short read.
    bool Read(std::vector<unsigned char>& buffer, std::size_t packets)
    {
        const std::size_t bytes = packets * kPacketBytes;
        buffer.resize(bytes);
        return std::fread(buffer.data(), 1, bytes, file_.get()) == bytes;
    }

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    // When the constructor throws, this member is already built and is destroyed with its file;
    // the closer is not called for a null pointer.
    std::unique_ptr<std::FILE, Closer> file_;
};

// The state of one verification, kept across packets.
class Verification {
public:
    // Only a reference to the pattern is kept, so the pattern must outlive this object.
    explicit Verification(const Pattern& pattern) : pattern_(pattern) {}

    // A raw packet has no trailer, sync markers or idle words: all 256 words, zeros included, are
    // judged against the pattern.
    void RawPacket(const unsigned char* packet)
    {
        for (std::size_t index = 0; index < kPacketWords; ++index) {
            Judge(index, WordAt(packet, index));
            scan_ = Scan::kData;
            zeroRun_ = 0;
        }
    }

    void FramedPayload(const unsigned char* packet, uint16_t trailer)
    {
        for (std::size_t index = 0; index < kPayloadWords; ++index) {
            FramedWord(index, WordAt(packet, index));
        }
        // A zero run goes on into the next data packet only if the trailer's low byte is 0xFF. The
        // scan state is kept either way, so a sync marker in the last payload word still claims
        // the first word of the next data packet.
        if ((trailer & 0xFF) != 0xFF) {
            zeroRun_ = 0;
        }
    }

    // Closes a data packet: one that recorded errors is listed.
    void EndDataPacket(uint32_t number)
    {
        // Must run after each data packet, or its errors would be listed under a later one. The
        // test uses the count and not the stored list, since a packet whose errors came after the
        // storage limit has an empty list.
        if (packetErrors_ != 0) {
            packetsWithErrors_.push_back({number, std::move(storedInPacket_)});
            storedInPacket_.clear();
            packetErrors_ = 0;
        }
    }

    void InvalidPacket(uint32_t number)
    {
        // Dropping numbers once more than ten word errors are counted cannot turn a failure into a
        // pass, because Failed() is already true by then.
        if (totalErrors_ <= kStoredErrors) {
            invalidPackets_.push_back(number);
        }
    }

    bool Failed() const { return totalErrors_ != 0 || !invalidPackets_.empty(); }

    std::string Message() const;

    // Word totals over the whole range. In framed packets a word accepted as part of a sync
    // sequence counts in sync, other zeros in idle, and words compared with the pattern or
    // starting it in checked.
    uint64_t checked = 0;
    uint64_t sync = 0;
    uint64_t idle = 0;

private:
    // What came before the current word: ordinary data, a zero, or a sync marker whose following
    // word is still due.
    enum class Scan { kData, kZeroRun, kAfterSync };

    struct WordError {
        std::size_t index;
        uint16_t word;
    };

    struct PacketErrors {
        uint32_t number;
        std::vector<WordError> errors;
    };

    void FramedWord(std::size_t index, uint16_t word);

    // A true result from check means the word is wrong. The word received becomes the previous one
    // even then, so the next word is judged against what actually arrived.
    void Judge(std::size_t index, uint16_t word)
    {
        if (pattern_.check(previous_, word, valid_)) {
            Record(index, word);
        }
        ++checked;
        previous_ = word;
    }

    // Also called by FramedWord for a bad word after a sync marker, which is an error without any
    // pattern check.
    void Record(std::size_t index, uint16_t word)
    {
        if (totalErrors_ < kStoredErrors) {
            storedInPacket_.push_back({index, word});
        }
        ++totalErrors_;
        ++packetErrors_;
    }

    const Pattern& pattern_;
    Scan scan_ = Scan::kData;
    uint32_t zeroRun_ = 0;
    uint16_t previous_ = 0;
    bool valid_ = false;
    uint64_t totalErrors_ = 0;
    uint64_t packetErrors_ = 0;
    std::vector<WordError> storedInPacket_;
    std::vector<PacketErrors> packetsWithErrors_;
    std::vector<uint32_t> invalidPackets_;
};

// Sorts one payload word into idle, sync or data. Zeros and sync sequences leave previous_ alone,
// so the pattern continues across them: with data 5, some zeros, then 6, the 6 is judged against
// the 5.
void Verification::FramedWord(std::size_t index, uint16_t word)
{
    if (word == 0) {
        // A zero directly after a sync marker is an error, yet it still counts as idle.
        if (scan_ == Scan::kAfterSync) {
            Record(index, 0);
        } else if (scan_ == Scan::kZeroRun) {
            ++zeroRun_;
        } else {
            zeroRun_ = 1;
        }
        ++idle;
        scan_ = Scan::kZeroRun;
        return;
    }
    if (scan_ == Scan::kAfterSync) {
        // A second marker in a row is an error and leaves the state as it is, so the word after it
        // is treated as following a marker too.
        if (word == kSyncMarker) {
            Record(index, word);
        } else {
            // The word after a sync marker belongs to it.
            scan_ = Scan::kData;
            zeroRun_ = 0;
        }
        return;
    }
    // With seven zeros, 0x0FF0 and 0x1234, idle reaches 7 and drops to 2, sync grows by 7 and
    // checked stays the same. After fewer than five zeros the marker value is ordinary data and is
    // judged below.
    if (word == kSyncMarker && scan_ == Scan::kZeroRun && zeroRun_ >= kSyncZeros) {
        scan_ = Scan::kAfterSync;
        sync += kSyncWords;
        // The marker's zeros were counted as idle words.
        if (idle >= kSyncZeros) {
            idle -= kSyncZeros;
        }
        return;
    }
    // previous_ is 0 only until the first data word, as zeros never reach this point. That first
    // word has nothing to be compared with, so it is counted and starts the pattern; a stray
    // marker value is judged even then.
    if (word == kSyncMarker || previous_ != 0) {
        Judge(index, word);
    } else {
        ++checked;
        previous_ = word;
    }
    scan_ = Scan::kData;
    zeroRun_ = 0;
}

// Lists word errors first, as in " : data errors in packet 3, [007]=0x1234", then invalid packets
// if there is room.
std::string Verification::Message() const
{
    std::string message = "failed to verify pattern";
    char item[64];
    int listed = 0;
    for (const PacketErrors& packet : packetsWithErrors_) {
        if (listed >= kListedItems) {
            break;
        }
        std::snprintf(item, sizeof item, " : data errors in packet %d", static_cast<int>(packet.number));
        message += item;
        for (const WordError& error : packet.errors) {
            std::snprintf(item, sizeof item, ", [%03d]=", static_cast<int>(error.index));
            message += item;
            std::snprintf(item, sizeof item, "0x%04x", error.word);
            message += item;
            // The limit is tested after the item is added, so a packet with eight stored errors
            // shows six of them, and no further packet is listed.
            if (++listed > kListedItems) {
                break;
            }
        }
    }
    // Invalid packets share the limit with word errors: after two word errors at most three packet
    // numbers follow.
    for (std::size_t position = 0; position < invalidPackets_.size() && listed < kListedItems; ++position) {
        if (position == 0) {
            message += " : invalid packet types";
        }
        std::snprintf(item, sizeof item, ", %d", static_cast<int>(invalidPackets_[position]));
        message += item;
        ++listed;
    }
    return message;
}

}  // namespace

// Decides by majority: the file is framed when more than half of its packets end in a known type.
// With 9 packets, 8 are examined and half is 4, so 5 typed packets mean framed and 4 mean raw.
// Bytes after the last whole packet are ignored.
bool IsRawCaptureFile(const char* path)
{
    CaptureFile file(path);
    const uint64_t packets = file.Size() / kPacketBytes;
    const uint64_t half = packets / 2;
    // The last packet is not examined; with fewer than two none is.
    const uint64_t examined = packets >= 2 ? packets - 1 : 0;
    if (examined == 0) {
        return true;
    }
    // Size() has left the position at the end of the file.
    if (!file.SeekTo(0)) {
        throw Exception(__FILE__, __LINE__, Exception::eFILE, "failed to seek to start of verification file");
    }
    uint64_t typed = 0;
    std::vector<unsigned char> block;
    for (uint64_t done = 0; done < examined;) {
        const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(kBlockPackets, examined - done));
        if (!file.Read(block, count)) {
            throw Exception(__FILE__, __LINE__, Exception::eFILE, "failed to read next packet of verification file");
        }
        for (std::size_t packet = 0; packet < count; ++packet) {
            typed += HasKnownType(WordAt(block.data() + packet * kPacketBytes, kPacketWords - 1)) ? 1 : 0;
        }
        done += count;
        // Stop as soon as the rest cannot change the answer.
        if (typed > half || typed + (examined - done) <= half) {
            break;
        }
    }
    return typed <= half;
}

// Raw or framed is decided from the whole file, even if only a range is verified. The packet
// counts are updated as packets are read and stay partial after an exception, while the three word
// counts are written only on success.
void Pattern::verifyFile(const char* path, uint32_t firstPacket, uint32_t packetCount, uint32_t& dataPackets,
                         uint32_t& otherPackets, uint64_t& checkedWords, uint64_t& syncWords,
                         uint64_t& idleWords) const
{
    dataPackets = 0;
    otherPackets = 0;
    const bool raw = IsRawCaptureFile(path);
    CaptureFile file(path);
    const uint64_t size = file.Size();
    const uint64_t start = firstPacket * kPacketBytes;
    if (!file.SeekTo(start)) {
        throw Exception(__FILE__, __LINE__, Exception::eFILE, "failed to seek to start of verification file");
    }
    // Without the comparison, a start beyond the end would wrap around to a huge count. A partial
    // packet at the end is not counted: size 1300 and start 512 leave 788 bytes, which is one
    // packet.
    const uint64_t available = start <= size ? (size - start) / kPacketBytes : 0;
    if (packetCount > available) {
        throw Exception(__FILE__, __LINE__, Exception::eVALUE, "invalid verification file size");
    }
    // A packetCount of 0 means everything from firstPacket to the end of the file.
    const uint64_t packets = packetCount != 0 ? packetCount : available;

    Verification verification(*this);
    std::vector<unsigned char> block;
    for (uint64_t done = 0; done < packets;) {
        const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(kBlockPackets, packets - done));
        if (!file.Read(block, count)) {
            throw Exception(__FILE__, __LINE__, Exception::eFILE, "failed to read next packet of verification file");
        }
        for (std::size_t index = 0; index < count; ++index, ++done) {
            const unsigned char* packet = block.data() + index * kPacketBytes;
            // Packet numbers in messages count from the start of the file, not of the range.
            const uint32_t number = static_cast<uint32_t>(firstPacket + done);
            if (raw) {
                verification.RawPacket(packet);
                ++dataPackets;
                verification.EndDataPacket(number);
                continue;
            }
            const uint16_t trailer = WordAt(packet, kPacketWords - 1);
            switch (trailer & kTypeMask) {
            case kDataPacket:
                verification.FramedPayload(packet, trailer);
                ++dataPackets;
                verification.EndDataPacket(number);
                break;
            // Packets of this type do not touch the scan state, so a zero run or sync sequence can
            // span them.
            case kOtherPacket:
                ++otherPackets;
                break;
            default:
                verification.InvalidPacket(number);
                break;
            }
        }
    }
    // Errors are gathered over the whole range before anything is thrown, so one message can name
    // several packets. The temporary string lives until the constructor has copied it.
    if (verification.Failed()) {
        throw Exception(__FILE__, __LINE__, Exception::eVALUE, verification.Message().c_str());
    }
    checkedWords = verification.checked;
    syncWords = verification.sync;
    idleWords = verification.idle;
}

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
