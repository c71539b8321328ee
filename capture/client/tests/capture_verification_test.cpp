#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture_exception.h"
#include "capture_failure.h"
#include "patterns.h"
#include "qx_testing/open_descriptors.h"
#include "qx_testing/temporary_folder.h"

namespace {

using namespace QX_KEL::RIVO::CLIENT;
using CaptureTesting::ExpectFailure;

using Packet = std::vector<uint16_t>;  // 256 words

constexpr uint16_t kRamp0[] = {0x0123, 0x4567, 0x89AB, 0xCDEF};
constexpr uint16_t kDataTrailer = 0x0800;
constexpr uint16_t kOtherTrailer = 0x1000;

// The ramp0 words (4 pins) of a stream, from its word at position on.
struct Ramp {
    std::size_t position = 0;
    uint16_t Next() { return kRamp0[position++ % 4]; }
};

// Stands for the next pattern word in a packet's words.
constexpr uint16_t kNext = 0xEEEE;

// A framed data packet: the prefix, pattern words, the suffix, then the
// trailer.
Packet Framed(Ramp& ramp, const std::vector<uint16_t>& prefix, uint16_t trailer = kDataTrailer,
              const std::vector<uint16_t>& suffix = {})
{
    Packet packet;
    for (uint16_t word : prefix) {
        packet.push_back(word == kNext ? ramp.Next() : word);
    }
    while (packet.size() < 255 - suffix.size()) {
        packet.push_back(ramp.Next());
    }
    packet.insert(packet.end(), suffix.begin(), suffix.end());
    packet.push_back(trailer);
    return packet;
}

// A sync marker (five zeros, 0x0FF0, the word after it) ahead of the pattern.
const std::vector<uint16_t> kSync = {0, 0, 0, 0, 0, 0x0FF0, 0x5A5A};

Packet Raw(Ramp& ramp)
{
    Packet packet;
    while (packet.size() < 256) {
        packet.push_back(ramp.Next());
    }
    return packet;
}

Packet Other()
{
    Packet packet(255, 0xFFFF);
    packet.push_back(kOtherTrailer);
    return packet;
}

std::string Bytes(const std::vector<Packet>& packets)
{
    std::string bytes;
    for (const Packet& packet : packets) {
        for (uint16_t word : packet) {
            bytes += static_cast<char>(word & 0xFF);
            bytes += static_cast<char>(word >> 8);
        }
    }
    return bytes;
}

struct Counts {
    uint32_t data = 0;
    uint32_t other = 0;
    uint64_t checked = 0;
    uint64_t sync = 0;
    uint64_t idle = 0;

    bool operator==(const Counts& o) const
    {
        return data == o.data && other == o.other && checked == o.checked && sync == o.sync && idle == o.idle;
    }
};

std::ostream& operator<<(std::ostream& out, const Counts& c)
{
    return out << "data " << c.data << " other " << c.other << " checked " << c.checked << " sync " << c.sync
               << " idle " << c.idle;
}

class VerificationTest : public ::testing::Test {
protected:
    std::string Write(const std::string& bytes)
    {
        const std::string path = folder_ / ("capture" + std::to_string(files_++) + ".bin");
        QxTesting::WriteFile(path, bytes);
        return path;
    }

    Counts Verify(const std::vector<Packet>& packets, uint32_t first = 0, uint32_t count = 0)
    {
        const std::string path = Write(Bytes(packets));
        Counts counts;
        ramp0_->verifyFile(path.c_str(), first, count, counts.data, counts.other, counts.checked, counts.sync,
                           counts.idle);
        return counts;
    }

    void ExpectVerifyFailure(const std::vector<Packet>& packets, const std::string& message, uint32_t count = 0)
    {
        ExpectFailure([&] { Verify(packets, 0, count); }, Exception::eVALUE, message);
    }

    QxTesting::TemporaryFolder folder_;
    int files_ = 0;
    std::unique_ptr<Pattern> ramp0_ = CreatePattern("ramp0", 4);
};

TEST_F(VerificationTest, TellsRawFromFramedFilesByTheTrailersOfAllButTheLastPacket)
{
    Ramp ramp;
    const Packet raw = Raw(ramp);
    const Packet framed = Framed(ramp, {});
    const Packet odd = Framed(ramp, {}, 0x2000);
    const struct {
        const char* name;
        std::string bytes;
        bool raw;
    } cases[] = {
        {"raw", Bytes({raw, raw, raw, raw}), true},
        {"framed", Bytes({framed, Other(), framed, framed}), false},
        // Half the packets examined count: raw.
        {"half", Bytes({framed, odd, framed, odd}), true},
        // Only the first of two packets is examined.
        {"two", Bytes({framed, framed}), true},
        {"three", Bytes({framed, framed, raw}), false},
        // Fewer than two packets: none is examined.
        {"600 bytes", Bytes({framed}) + std::string(88, '\0'), true},
        {"empty", "", true},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(IsRawCaptureFile(Write(row.bytes).c_str()), row.raw) << row.name;
    }
    ExpectFailure([&] { IsRawCaptureFile((folder_ / "missing.bin").c_str()); }, Exception::eFILE,
                  "failed to open file for verification");
    ExpectFailure([&] { IsRawCaptureFile(nullptr); }, Exception::eNULL, "");
}

TEST_F(VerificationTest, CountsSyncMarkersAndIdleWordsOfFramedPackets)
{
    Ramp ramp;
    // Two data packets, each five zeros, 0x0FF0, one more word and 248
    // pattern words, and one of the other kind.
    const Packet first = Framed(ramp, kSync);
    const Packet second = Framed(ramp, kSync);
    const Counts counts = Verify({first, second, Other()});
    EXPECT_EQ(counts, (Counts{2, 1, 496, 14, 0}));
    EXPECT_EQ(counts.checked + counts.sync + counts.idle, 255u * counts.data);
}

// Two data packets and one of the other kind; the pattern runs on across
// idle words, markers and packets.
TEST_F(VerificationTest, AppliesTheFramedRulesToZeroRunsAndSyncMarkers)
{
    const std::vector<uint16_t> none;
    const struct {
        const char* name;
        std::vector<uint16_t> first;
        uint16_t trailer;
        std::vector<uint16_t> firstSuffix;
        std::vector<uint16_t> second;
        Counts counts;
        std::string error;  // the errors of the message, when it fails
    } cases[] = {
        // The zeros beyond five stay idle.
        {"six zeros", {0, 0, 0, 0, 0, 0, 0x0FF0, 0x5A5A}, kDataTrailer, none, none, {2, 1, 247 + 255, 7, 1}, ""},
        {"short run", {kNext, kNext, 0, 0, 0}, kDataTrailer, none, none, {2, 1, 252 + 255, 0, 3}, ""},
        // A trailer whose low byte is 0xFF lets a run go on into the next
        // packet; any other ends it.
        {"run over the end", none, kDataTrailer | 0xFF, {0, 0, 0}, {0, 0, 0x0FF0, 0x5A5A}, {2, 1, 252 + 251, 7, 0},
         ""},
        {"run ended by the trailer", none, kDataTrailer, {0, 0, 0}, {0, 0, 0x0FF0}, {},
         " : data errors in packet 1, [002]=0x0ff0"},
        {"zero after a marker", none, kDataTrailer, none, {0, 0, 0, 0, 0, 0x0FF0, 0}, {},
         " : data errors in packet 1, [006]=0x0000"},
        {"marker after a marker", none, kDataTrailer, none, {0, 0, 0, 0, 0, 0x0FF0, 0x0FF0, 0x5A5A}, {},
         " : data errors in packet 1, [006]=0x0ff0"},
        // After four zeros 0x0FF0 is a data word, and not one of ramp0.
        {"marker after four zeros", none, kDataTrailer, none, {kNext, 0, 0, 0, 0, 0x0FF0}, {},
         " : data errors in packet 1, [005]=0x0ff0"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        Ramp ramp;
        const Packet first = Framed(ramp, row.first, row.trailer, row.firstSuffix);
        const Packet second = Framed(ramp, row.second);
        if (row.error.empty()) {
            const Counts counts = Verify({first, second, Other()});
            EXPECT_EQ(counts, row.counts);
            EXPECT_EQ(counts.checked + counts.sync + counts.idle, 255u * counts.data);
        } else {
            ExpectVerifyFailure({first, second, Other()}, "failed to verify pattern" + row.error);
        }
    }
}

TEST_F(VerificationTest, ARawFileWhoseFirstWordIsOffThePatternPasses)
{
    // The file starts within the cycle: its first word does not follow the
    // checker's previous word 0.
    Ramp ramp{2};
    const Counts counts = Verify({Raw(ramp), Raw(ramp), Raw(ramp)});
    EXPECT_EQ(counts, (Counts{3, 0, 768, 0, 0}));
}

TEST_F(VerificationTest, ListsTheFirstErrorsOfEachPacketInTheMessage)
{
    Ramp ramp;
    std::vector<Packet> packets = {Raw(ramp), Raw(ramp), Raw(ramp), Raw(ramp)};
    // A wrong word is reported; the word after it only brings the checker
    // back in step.
    for (std::size_t index : {10, 20}) {
        packets[1][index] = 0x0001;
    }
    for (std::size_t index : {3, 30, 40, 50, 60}) {
        packets[3][index] = 0x0002;
    }
    ExpectVerifyFailure(packets,
                        "failed to verify pattern : data errors in packet 1, [010]=0x0001, [020]=0x0001"
                        " : data errors in packet 3, [003]=0x0002, [030]=0x0002, [040]=0x0002, [050]=0x0002");
}

TEST_F(VerificationTest, ListsAtMostFiveItems)
{
    Ramp ramp;
    std::vector<Packet> packets;
    std::string message = "failed to verify pattern";
    for (int packet = 0; packet < 8; ++packet) {
        packets.push_back(Raw(ramp));
        if (packet > 0) {
            packets.back()[50] = 0x0001;
        }
        if (packet > 0 && packet <= 5) {
            message += " : data errors in packet " + std::to_string(packet) + ", [050]=0x0001";
        }
    }
    ExpectVerifyFailure(packets, message);
}

TEST_F(VerificationTest, ListsPacketsOfNoKnownType)
{
    Ramp ramp;
    Ramp elsewhere;
    ExpectVerifyFailure({Framed(ramp, {}), Framed(elsewhere, {}, 0x2000), Framed(ramp, {}),
                         Framed(elsewhere, {}, 0x0000), Framed(ramp, {}), Framed(ramp, {}), Framed(ramp, {})},
                        "failed to verify pattern : invalid packet types, 1, 3");
}

TEST_F(VerificationTest, VerifiesTheCountOfPacketsFromTheFirst)
{
    Ramp ramp;
    std::vector<Packet> packets;
    for (int packet = 0; packet < 4; ++packet) {
        packets.push_back(Raw(ramp));
    }
    packets[3][100] = 0x0001;
    EXPECT_EQ(Verify(packets, 1, 2), (Counts{2, 0, 512, 0, 0}));
    ExpectFailure([&] { Verify(packets, 2, 0); }, Exception::eVALUE,
                  "failed to verify pattern : data errors in packet 3, [100]=0x0001");
    ExpectFailure([&] { Verify(packets, 1, 4); }, Exception::eVALUE, "invalid verification file size");
    // Past the end nothing is left to verify.
    EXPECT_EQ(Verify(packets, 9, 0), (Counts{0, 0, 0, 0, 0}));
}

TEST_F(VerificationTest, ClosesTheFileOnEveryPath)
{
    Ramp ramp;
    Packet broken = Raw(ramp);
    broken[7] = 0x0001;
    const std::string path = Write(Bytes({Raw(ramp), broken}));
    const std::unique_ptr<Pattern> lfsr = CreatePattern("lfsr", 4);
    const std::size_t before = QxTesting::OpenDescriptorCount();
    uint32_t data = 0;
    uint32_t other = 0;
    uint64_t checked = 0;
    uint64_t sync = 0;
    uint64_t idle = 0;
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { ramp0_->verifyFile(path.c_str(), 0, 0, data, other, checked, sync, idle); },
             [&] { ramp0_->verifyFile(path.c_str(), 0, 3, data, other, checked, sync, idle); },
             [&] { lfsr->verifyFile(path.c_str(), 0, 0, data, other, checked, sync, idle); },
         }) {
        EXPECT_THROW(call(), Exception);
    }
    EXPECT_EQ(QxTesting::OpenDescriptorCount(), before);
    EXPECT_EQ(checked, 0u);
}

}  // namespace
