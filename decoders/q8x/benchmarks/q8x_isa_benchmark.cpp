// The cost of the vector-DSP instruction tables as the trace decoder pays it:
// building one opcode table (once per decoder), and fetching execute packets
// of 1-16 words through the program-image reader.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "execute_packet_fetch.h"
#include "opcode_table.h"

namespace {

using q8x::OpcodeTable;
using q8x::WordClass;

constexpr uint64_t kImageBase = 0x80000000;
constexpr std::size_t kPackets = 4096;

void BM_BuildOpcodeTable(benchmark::State& state)
{
    for (auto _ : state) {
        OpcodeTable table;
        benchmark::DoNotOptimize(&table);
    }
}
BENCHMARK(BM_BuildOpcodeTable)->Unit(benchmark::kMillisecond);

// The program image, answered from memory as the decoder's reader answers
// from the program's sections.
class ImageReader : public q8x::MemoryAccess_t {
public:
    explicit ImageReader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    bool Read(uint64_t address, uint32_t, uint32_t, uint32_t size, uint64_t* imageLocation, uint64_t* byteCount,
              uint8_t* buffer) override
    {
        if (address < kImageBase || address - kImageBase >= bytes_.size()) {
            return false;
        }
        const uint64_t offset = address - kImageBase;
        const uint64_t available = std::min<uint64_t>(size, bytes_.size() - offset);
        std::memcpy(buffer, bytes_.data() + offset, available);
        *imageLocation = offset;
        *byteCount = available;
        return true;
    }

private:
    std::vector<uint8_t> bytes_;
};

// Valid words of every class: one word for each row that some word finds,
// the extension words, and whether the word may stand before others in a
// packet (bit 0 set) or end it (bit 0 clear).
struct WordPool {
    std::vector<uint32_t> inner;
    std::vector<uint32_t> last;
};

WordPool MakeWordPool(const OpcodeTable& table)
{
    std::map<std::pair<int, int32_t>, uint32_t> wordOfRow;
    for (uint32_t n = 0; n < (1u << 21); ++n) {
        const uint32_t word = (n & 0x3FFF) | ((n >> 14) & 0x3F) << 20 | ((n >> 20) & 1) << 27;
        const WordClass found = table.ClassifyWord(word);
        if (found.kind == WordClass::Kind::Found) {
            wordOfRow.emplace(std::make_pair(found.position, found.key), word);
        }
    }
    WordPool pool = {{0x00000017, 0x0000001F, 0x0000001D, 0x0000005D}, {}};
    for (const auto& [row, word] : wordOfRow) {
        // Bit 0 takes part in no rule but that of the branches, which end a packet.
        for (const uint32_t candidate : {word | 1u, word & ~1u}) {
            const WordClass found = table.ClassifyWord(candidate);
            if (found.kind != WordClass::Kind::Invalid) {
                (candidate & 1 ? pool.inner : pool.last).push_back(candidate);
            }
        }
    }
    return pool;
}

// Packets of 1, 2, ... 16 words in turn, words drawn from the pool, laid out
// one after the other in the image; the addresses of the packets.
struct PacketImage {
    std::vector<uint8_t> bytes;
    std::vector<uint64_t> addresses;
    std::size_t words = 0;
};

PacketImage MakePacketImage()
{
    const OpcodeTable table;
    const WordPool pool = MakeWordPool(table);
    std::mt19937 random(8);
    const auto draw = [&random](const std::vector<uint32_t>& words) {
        return words[std::uniform_int_distribution<std::size_t>(0, words.size() - 1)(random)];
    };
    PacketImage image;
    for (std::size_t packet = 0; packet < kPackets; ++packet) {
        image.addresses.push_back(kImageBase + image.bytes.size());
        const std::size_t length = packet % q8x::kMaxPacketWords + 1;
        for (std::size_t index = 0; index < length; ++index) {
            const uint32_t word = index + 1 < length ? draw(pool.inner) : draw(pool.last);
            for (int shift = 0; shift < 32; shift += 8) {
                image.bytes.push_back(static_cast<uint8_t>(word >> shift));
            }
        }
        image.words += length;
    }
    return image;
}

void BM_FetchExecutePacket(benchmark::State& state)
{
    static const PacketImage image = MakePacketImage();
    ImageReader reader(image.bytes);
    OpcodeTable table;
    q8x::ExecutePacket packet;
    std::size_t next = 0;
    for (auto _ : state) {
        const int32_t result = q8x::FetchExecutePacket(table, &reader, 0, 0, image.addresses[next], &packet);
        if (result != q8x::FetchResult::Decoded) {
            state.SkipWithError("a packet of the image did not decode");
            break;
        }
        benchmark::DoNotOptimize(packet);
        next = next + 1 == image.addresses.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["words/packet"] = static_cast<double>(image.words) / image.addresses.size();
}
BENCHMARK(BM_FetchExecutePacket);

}  // namespace
