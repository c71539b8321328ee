#include "unpacker.h"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>

namespace q8x {

namespace {

constexpr uint64_t kOpcodeBits = 10;
constexpr uint16_t kOpcodeMask = 0x3FF;

// The alignment pattern, in stream order: 20 zeros, six ones, four zeros.
// More zeros are accepted where the first one is due, so any run of at least
// 20 zeros leads into it.
constexpr uint64_t kPatternBits = 30;
constexpr uint64_t kFirstOneOfPattern = 20;
constexpr uint64_t kFirstTrailingZero = 26;

uint32_t PatternBit(uint64_t position)
{
    return position >= kFirstOneOfPattern && position < kFirstTrailingZero ? 1 : 0;
}

// One bit of the search for the pattern: the bits matched so far become
// what is matched after `bit`; true when the bit completes the pattern.
bool MatchBit(uint32_t bit, uint64_t& matched)
{
    if (matched == kPatternBits) {
        // The bit after a complete pattern only starts the next search.
        matched = 0;
        return false;
    }
    if (bit != PatternBit(matched)) {
        if (matched != kFirstOneOfPattern) {
            matched = 0;
        }
        return false;
    }
    return ++matched == kPatternBits;
}

// The search over one byte, bit 0 first, for each number of bits matched
// before it: what is matched after it, and the bit (0-7) that completed the
// pattern, kNoCompletion when none did (a byte completes it at most once:
// the pattern is longer than a byte).
constexpr uint8_t kNoCompletion = 0xFF;
struct ByteMatch {
    uint8_t matched;
    uint8_t completedAt;
};
using ByteMatchTable = std::array<std::array<ByteMatch, 256>, kPatternBits + 1>;

const ByteMatchTable& ByteMatches()
{
    static const ByteMatchTable table = [] {
        ByteMatchTable made{};
        for (uint64_t before = 0; before <= kPatternBits; ++before) {
            for (uint32_t byte = 0; byte < 256; ++byte) {
                uint64_t matched = before;
                uint8_t completedAt = kNoCompletion;
                for (uint32_t bit = 0; bit < 8; ++bit) {
                    if (MatchBit((byte >> bit) & 1u, matched)) {
                        completedAt = static_cast<uint8_t>(bit);
                    }
                }
                made[before][byte] = {static_cast<uint8_t>(matched), completedAt};
            }
        }
        return made;
    }();
    return table;
}

}  // namespace

Unpacker_t::Unpacker_t(PipelineQueue_t<TracePage_t>* pages, PipelineQueue_t<OpcodeRecord_t>* opcodes,
                       uint64_t syncFrequency)
    : pages_(pages), opcodes_(opcodes), output_(opcodes), syncFrequency_(syncFrequency)
{
    if (pages_ == nullptr) {
        throw std::runtime_error("Null input queue");
    }
    if (opcodes_ == nullptr) {
        throw std::runtime_error("Null output queue");
    }
}

Unpacker_t::~Unpacker_t()
{
    if (thread_.joinable()) {
        auto stop = std::make_unique<TracePage_t>();
        stop->kind = TracePage_t::End;
        pages_->Push(std::move(stop));
        thread_.join();
    }
}

void Unpacker_t::Start(bool hunt)
{
    if (thread_.joinable()) {
        thread_.join();
    }
    // A run that resumed the previous one's grid and leftover bits would cut
    // a stream that starts elsewhere on the old grid, mixed with old bits.
    bytes_.clear();
    head_ = 0;
    gridStart_ = 0;
    matchState_ = 0;
    hunting_ = hunt;
    thread_ = std::thread(&Unpacker_t::Run, this);
}

void Unpacker_t::Run()
{
    for (;;) {
        // What was cut goes on before the stage waits for more.
        const std::unique_ptr<TracePage_t> page = pages_->Pop([this] { output_.Flush(); });
        try {
            TakePage(*page);
        } catch (...) {
            // A page whose bytes or records cannot be kept (no memory) is
            // cut no further; the stream goes on with the next page.
        }
        if (page->kind == TracePage_t::End) {
            output_.Flush();
            return;
        }
    }
}

void Unpacker_t::TakePage(const TracePage_t& page)
{
    if (page.kind == TracePage_t::Start) {
        PushRecord(OpcodeRecord_t::StartOfData, page.position);
    } else if (page.kind == TracePage_t::Gap) {
        PushRecord(OpcodeRecord_t::DataLoss, page.position);
    }
    const uint64_t byteCount = std::min<uint64_t>(page.length, page.data.size());
    uint64_t taken = 0;
    // Byte by byte while hunting; once the grid is found, the rest is cut in
    // one pass.
    for (; taken < byteCount && hunting_; ++taken) {
        TakeByte(page.position, page.data[taken], page.startBit + 8 * taken);
    }
    if (taken < byteCount) {
        CutBytes(page.position, page.data.data() + taken, byteCount - taken, page.startBit + 8 * taken);
    }
    if (byteCount > 0) {
        PushRecord(OpcodeRecord_t::PageDataEnd, page.position);
    }
    if (page.kind == TracePage_t::End) {
        // The end flushes what is left on the grid, found or not.
        CutOpcodes();
        PushRecord(OpcodeRecord_t::EndOfData, page.position, page.startBit + 8 * byteCount);
    }
}

void Unpacker_t::TakeByte(uint64_t pagePosition, uint8_t byte, uint64_t bitOffset)
{
    if (hunting_ && ByteCount() == kHuntingByteLimit) {
        DropFirstByte();
    }
    // Filled in place: an entry built aside and copied in is read back
    // whole just after its byte was written, which stalls.
    ByteEntry& entry = bytes_.emplace_back();
    entry.pagePosition = pagePosition;
    entry.bitOffset = bitOffset;
    entry.byte = byte;
    const ByteMatch match = ByteMatches()[matchState_][byte];
    matchState_ = match.matched;
    if (match.completedAt != kNoCompletion) {
        PatternFound(match.completedAt);
    }
    if (!hunting_) {
        CutOpcodes();
    }
}

void Unpacker_t::CutBytes(uint64_t pagePosition, const uint8_t* bytes, uint64_t count, uint64_t bitOffset)
{
    // Cutting as it goes keeps fewer bits than an opcode's between bytes, so
    // at most two bytes: they live in a ring of locals meanwhile, and each
    // byte is taken as TakeByte would take it.
    if (ByteCount() > 2) {
        for (uint64_t i = 0; i < count; ++i) {
            TakeByte(pagePosition, bytes[i], bitOffset + 8 * i);
        }
        return;
    }
    constexpr std::size_t kRing = 4;
    ByteEntry kept[kRing]{};
    std::size_t first = 0;
    std::size_t keptCount = ByteCount();
    for (std::size_t k = 0; k < keptCount; ++k) {
        kept[k] = Byte(k);
    }
    const auto at = [&kept, &first](std::size_t k) -> const ByteEntry& { return kept[(first + k) % kRing]; };
    uint64_t grid = gridStart_;
    uint64_t matched = matchState_;
    // Back into the members at the end, and when a record cannot be kept.
    const auto keep = [&] {
        gridStart_ = grid;
        matchState_ = matched;
        bytes_.clear();
        head_ = 0;
        for (std::size_t k = 0; k < keptCount; ++k) {
            bytes_.push_back(at(k));
        }
    };
    const ByteMatchTable& matches = ByteMatches();
    try {
        for (uint64_t i = 0; i < count; ++i) {
            const uint8_t byte = bytes[i];
            kept[(first + keptCount) % kRing] = {pagePosition, bitOffset + 8 * i, byte};
            ++keptCount;
            const ByteMatch match = matches[matched][byte];
            matched = match.matched;
            if (match.completedAt != kNoCompletion) {
                // As PatternFound.
                const uint64_t bitAfterPattern = 8 * (keptCount - 1) + match.completedAt + 1;
                grid += (bitAfterPattern - grid) % kOpcodeBits;
            }
            // As CutOpcodes.
            for (;;) {
                while (grid >= 8 && keptCount > 0) {
                    first = (first + 1) % kRing;
                    --keptCount;
                    grid -= 8;
                }
                if (8 * keptCount < grid + kOpcodeBits) {
                    break;
                }
                uint32_t window = at(0).byte | uint32_t{at(1).byte} << 8;
                if (keptCount > 2) {
                    window |= uint32_t{at(2).byte} << 16;
                }
                const auto opcode = static_cast<uint16_t>((window >> grid) & kOpcodeMask);
                PushRecord(OpcodeRecord_t::Opcode, at(0).pagePosition, at(0).bitOffset + grid, opcode);
                grid += kOpcodeBits;
            }
        }
    } catch (...) {
        keep();
        throw;
    }
    keep();
}

void Unpacker_t::PatternFound(uint32_t bitInByte)
{
    // The bit after the pattern starts an opcode: move the grid forward to
    // it. The 0-9 bits skipped are never cut; while hunting nothing has been
    // cut yet, so every whole group before the pattern still is.
    hunting_ = false;
    const uint64_t bitAfterPattern = 8 * (ByteCount() - 1) + bitInByte + 1;
    gridStart_ += (bitAfterPattern - gridStart_) % kOpcodeBits;
}

void Unpacker_t::CutOpcodes()
{
    for (;;) {
        while (gridStart_ >= 8 && ByteCount() > 0) {
            DropFirstByte();
            gridStart_ -= 8;
        }
        if (8 * ByteCount() < gridStart_ + kOpcodeBits) {
            return;
        }
        // An opcode spans at most three bytes (from bit 7 of the first).
        uint32_t window = Byte(0).byte | uint32_t{Byte(1).byte} << 8;
        if (ByteCount() > 2) {
            window |= uint32_t{Byte(2).byte} << 16;
        }
        const auto opcode = static_cast<uint16_t>((window >> gridStart_) & kOpcodeMask);
        PushRecord(OpcodeRecord_t::Opcode, Byte(0).pagePosition, Byte(0).bitOffset + gridStart_, opcode);
        gridStart_ += kOpcodeBits;
    }
}

void Unpacker_t::PushRecord(uint32_t kind, uint64_t pagePosition, uint64_t bitOffset, uint16_t opcode)
{
    output_.Push(OpcodeRecord_t(kind, pagePosition, bitOffset, opcode));
}


void Unpacker_t::DropFirstByte()
{
    ++head_;
    // Moves the kept bytes to the front once the dropped ones outnumber
    // them, so that each byte is moved about once.
    if (head_ >= 64 && head_ * 2 >= bytes_.size()) {
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
}

}  // namespace q8x
