#include "user_road/road_programs.h"

#include <cstdio>
#include <optional>
#include <stdexcept>

#include "EmuTgtLinkTesting.h"
#include "host_testing/arm_loop.h"
#include "qx_testing/temporary_folder.h"

namespace UserRoad {

namespace {

constexpr const char* kStartOfTrace = "Start of trace";
constexpr const char* kEndOfTrace = "End of trace";
constexpr const char* kPcCollectionOn = "PC collection on";
constexpr std::size_t kFindingsKept = 10;
constexpr unsigned kBits = 8;
constexpr std::uint32_t kBlockBytes = 12;

std::string Hex(std::uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

void Keep(Findings& findings, const std::string& finding)
{
    if (findings.size() < kFindingsKept) {
        findings.push_back(finding);
    }
}

Qx::Kel::Lumen::TargetAdapter& AdapterOf(const std::string& processor)
{
    Qx::Kel::Lumen::TargetAdapter* adapter = EmuTgtLinkTesting::Adapter(processor.c_str());
    if (adapter == nullptr) {
        throw std::runtime_error("no adapter for " + processor);
    }
    return *adapter;
}

void WriteWords(Qx::Kel::Lumen::TargetAdapter& adapter, uint16_t page, uint32_t address,
                const std::vector<uint32_t>& words)
{
    if (adapter.WriteMemory(words.data(), address, static_cast<uint32_t>(4 * words.size()), page) != 0) {
        throw std::runtime_error("cannot write the words at " + Hex(address));
    }
}

void SetRegister(Qx::Kel::Lumen::TargetAdapter& adapter, const char* name, uint32_t value)
{
    uint32_t id = 0;
    if (adapter.GetRegisterId(name, &id) != 0 || adapter.WriteRegister(id, value) != 0) {
        throw std::runtime_error(std::string("cannot set ") + name);
    }
}


void Load(const std::string& cpu, const std::string& programFile, uint32_t start, const std::vector<uint32_t>& words,
          uint64_t budget)
{
    Qx::Kel::Lumen::TargetAdapter& adapter = AdapterOf(cpu);
    WriteWords(adapter, 0, start, words);
    SetRegister(adapter, "PC", start);
    if (!EmuTgtLinkTesting::SetInstructionBudget(cpu.c_str(), budget)) {
        throw std::runtime_error("cannot set the instruction budget of " + cpu);
    }
    QxTesting::WriteFile(programFile, HostTesting::ImageOf(start, words));
}

// ---- The bit-test loop --------------------------------------------------

constexpr std::uint32_t Test(unsigned bit) { return BitTestLoop::kStart + 4 + kBlockBytes * bit; }
constexpr std::uint32_t Branch(unsigned bit) { return Test(bit) + 4; }
constexpr std::uint32_t Nop(unsigned bit) { return Test(bit) + 8; }
static_assert(Test(kBits) == BitTestLoop::kBack, "the blocks end at the branch back");

std::vector<uint32_t> BitTestLoopWords()
{
    std::vector<uint32_t> words = {0xE2800001};  // ADD r0, r0, #1
    for (unsigned bit = 0; bit < kBits; ++bit) {
        words.push_back(0xE3100000 | 1u << bit);  // TST r0, #(1 << bit)
        words.push_back(0x0A000000);              // BEQ over the NOP
        words.push_back(0xE320F000);              // NOP
    }
    // B back to the start: the offset counts words from the branch + 8.
    const auto back = static_cast<uint32_t>(
        (static_cast<int32_t>(BitTestLoop::kStart) - static_cast<int32_t>(BitTestLoop::kBack + 8)) / 4);
    words.push_back(0xEA000000 | (back & 0x00FFFFFF));
    return words;
}

// Whether the core may go from one address of the loop to the other.
bool Follows(std::uint64_t from, std::uint64_t to)
{
    if (from == BitTestLoop::kBack) {
        return to == BitTestLoop::kStart;
    }
    if (from == BitTestLoop::kStart) {
        return to == Test(0);
    }
    for (unsigned bit = 0; bit < kBits; ++bit) {
        if (from == Test(bit)) {
            return to == Branch(bit);
        }
        if (from == Branch(bit)) {
            return to == Nop(bit) || to == Test(bit + 1);
        }
        if (from == Nop(bit)) {
            return to == Test(bit + 1);
        }
    }
    return false;
}

// Where the run of the loop from r0 = 0 stands after `count` instructions:
// its last branch's address (the trace shows the instructions up to it) and
// the low byte of r0 then.
struct LoopPoint {
    std::uint64_t lastBranch;
    unsigned round;
};

LoopPoint AfterInstructions(std::uint64_t count)
{
    std::uint64_t lastBranch = 0;
    for (std::uint64_t r0 = 1;; ++r0) {
        const auto round = static_cast<unsigned>(r0 & 0xFF);
        // ADD, a test and a branch per bit, the NOPs of the set bits, B.
        const std::uint64_t length = 2 + 2 * kBits + static_cast<unsigned>(__builtin_popcount(round));
        if (count > length) {
            count -= length;
            lastBranch = BitTestLoop::kBack;
            continue;
        }
        std::uint64_t address = BitTestLoop::kStart;
        for (std::uint64_t step = 1; step <= count; ++step) {
            std::uint64_t next = address + 4;
            for (unsigned bit = 0; bit < kBits; ++bit) {
                if (address == Branch(bit)) {
                    lastBranch = address;
                    next = (round >> bit & 1) == 0 ? Test(bit + 1) : Nop(bit);
                }
            }
            if (address == BitTestLoop::kBack) {
                lastBranch = address;
            }
            address = next;
        }
        return {lastBranch, round};
    }
}

// The ETMv4 stream's first alignment synchronisation in the bytes: its
// offset, its length with the trace information and the address with
// context that follow, and that address; nothing when there is none.
struct Etmv4Sync {
    std::size_t offset;
    std::size_t length;
    std::uint64_t address;
};

bool Etmv4SyncAt(const std::vector<std::uint8_t>& bytes, std::size_t offset, Etmv4Sync& sync)
{
    constexpr std::size_t kAsyncZeros = 11;
    std::size_t at = offset;
    for (; at < offset + kAsyncZeros; ++at) {
        if (at >= bytes.size() || bytes[at] != 0x00) {
            return false;
        }
    }
    if (at >= bytes.size() || bytes[at++] != 0x80 || at >= bytes.size() || bytes[at++] != 0x01) {
        return false;
    }
    // Trace information: the control byte, then a field for each section
    // it names (bits 3:0), each ending at a byte with bit 7 clear.
    if (at >= bytes.size()) {
        return false;
    }
    const std::uint8_t sections = bytes[at++] & 0x0F;
    for (unsigned section = 0; section < 4; ++section) {
        if ((sections >> section & 1) == 0) {
            continue;
        }
        while (at < bytes.size() && (bytes[at] & 0x80) != 0) {
            ++at;
        }
        ++at;
    }
    // The 32-bit address with context: the IS0 address in four bytes, the
    // context byte.
    constexpr std::size_t kAddressWithContext = 6;
    if (at + kAddressWithContext > bytes.size() || bytes[at] != 0x82) {
        return false;
    }
    sync.address = std::uint64_t{bytes[at + 1] & 0x7Fu} << 2 | std::uint64_t{bytes[at + 2] & 0x7Fu} << 9 |
                   std::uint64_t{bytes[at + 3]} << 16 | std::uint64_t{bytes[at + 4]} << 24;
    sync.offset = offset;
    sync.length = at + kAddressWithContext - offset;
    return true;
}

// ---- The vector-DSP loop -----------------------------------------------

const std::vector<uint32_t> kVectorLoopWords = {0x00000D4D, 0x00000024, 0x0000005E, 0x00000024};

// The first bit of the capture at which an alignment sequence starts: two
// 10-bit idle opcodes, then 0x03F, least significant bit first.
std::optional<std::uint64_t> FirstAlignment(const std::vector<std::uint8_t>& bytes)
{
    constexpr unsigned kZeros = 20;
    constexpr unsigned kOnes = 6;
    const auto bit = [&bytes](std::uint64_t at) { return bytes[at / 8] >> (at % 8) & 1; };
    const std::uint64_t bits = std::uint64_t{bytes.size()} * 8;
    std::uint64_t zeros = 0;
    for (std::uint64_t at = 0; at + kOnes + 4 <= bits; ++at) {
        if (bit(at) == 0) {
            ++zeros;
            continue;
        }
        bool alignment = zeros >= kZeros;
        for (unsigned step = 0; alignment && step < kOnes + 4; ++step) {
            alignment = bit(at + step) == (step < kOnes ? 1 : 0);
        }
        if (alignment) {
            return at - kZeros;
        }
        zeros = 0;
    }
    return std::nullopt;
}

// ---- STP version 2 -------------------------------------------------------

// The first ASYNC of the STP stream (21 nibbles 0xF, then 0x0, low nibble
// first; messages start at whole words, so at a byte) and its length with
// the version packet.
std::optional<std::size_t> FirstStpAsync(const std::vector<std::uint8_t>& bytes)
{
    constexpr std::size_t kFullBytes = 10;
    for (std::size_t at = 0; at + kFullBytes < bytes.size(); ++at) {
        std::size_t full = 0;
        while (full < kFullBytes && bytes[at + full] == 0xFF) {
            ++full;
        }
        if (full == kFullBytes && bytes[at + kFullBytes] == 0x0F) {
            return at;
        }
    }
    return std::nullopt;
}

// A message's payload as the default decode unit shows it: a size byte and
// the byte, one item a data packet, in hexadecimal.
std::optional<std::uint32_t> NumberOf(const std::string& data)
{
    constexpr std::size_t kItemDigits = 4;
    if (data.size() != 4 * kItemDigits) {
        return std::nullopt;
    }
    std::uint32_t number = 0;
    for (std::size_t item = 0; item < 4; ++item) {
        if (data.compare(item * kItemDigits, 2, "01") != 0) {
            return std::nullopt;
        }
        number |= static_cast<std::uint32_t>(std::stoul(data.substr(item * kItemDigits + 2, 2), nullptr, 16))
                  << (8 * item);
    }
    return number;
}

}  // namespace

void RowCheck::Find(const std::string& finding)
{
    Keep(findings_, "row " + std::to_string(rows_) + ": " + finding);
}

void RowCheck::Count(const HostTesting::Row& row)
{
    if (ended_) {
        Find("a row after the end of trace: " + row.Line());
    }
    ++rows_;
}

std::optional<std::uint64_t> ProgramRowCheck::Address(const HostTesting::Row& row)
{
    Count(row);
    if (rows_ == 1) {
        addressColumn_ = row.Columns().Find("Program Address");
        statusColumn_ = row.Columns().Find("Trace Status");
    }
    const std::string status = row.Text(statusColumn_);
    const std::optional<std::uint64_t> address = row.Value(addressColumn_);
    if (!address) {
        if (rows_ == 1 && status.find(kStartOfTrace) == 0) {
            started_ = true;
        } else if (status.find(kEndOfTrace) == 0) {
            ended_ = true;
        } else {
            Find("a row without a program address: " + row.Line());
        }
        return std::nullopt;
    }
    // A capture's first synchronisation may say so on its first instruction.
    if (!status.empty() && !(instructions_ == 0 && status.find(firstInstructionStatus_) == 0)) {
        Find("a trace status on an instruction: " + row.Line());
    }
    ++instructions_;
    return address;
}

void BitTestLoop::Load(const std::string& cpu, const std::string& programFile, std::uint64_t budget)
{
    UserRoad::Load(cpu, programFile, kStart, BitTestLoopWords(), budget);
    SetRegister(AdapterOf(cpu), "R0", 0);
}

std::uint64_t BitTestLoop::BranchesIn(std::uint64_t instructions)
{
    // Each round runs 2 + 2 * 8 + its set bits' NOPs instructions and 9
    // branches; the last round's part is left out.
    std::uint64_t branches = 0;
    for (std::uint64_t r0 = 1;; ++r0) {
        const std::uint64_t length = 2 + 2 * kBits + static_cast<unsigned>(__builtin_popcount(r0 & 0xFF));
        if (instructions < length) {
            return branches;
        }
        instructions -= length;
        branches += kBits + 1;
    }
}

BitTestLoop::BitTestLoop(std::uint64_t budget) : ProgramRowCheck(kStartOfTrace), budget_(budget) {}

void BitTestLoop::Visit(const HostTesting::Row& row)
{
    const std::optional<std::uint64_t> address = Address(row);
    if (!address) {
        return;
    }
    if (instructions_ == 1) {
        firstAddress_ = *address;
    } else if (!Follows(lastAddress_, *address)) {
        Find(Hex(*address) + " does not follow " + Hex(lastAddress_));
    }
    lastAddress_ = *address;
    if (*address == kStart) {
        if (round_ >= 0) {
            if (lastRound_ >= 0 && round_ != ((lastRound_ + 1) & 0xFF)) {
                Find("round " + std::to_string(round_) + " after round " + std::to_string(lastRound_));
            }
            lastRound_ = round_;
        }
        round_ = 0;
    }
    for (unsigned bit = 0; bit < kBits; ++bit) {
        if (*address == Nop(bit) && round_ >= 0) {
            round_ |= 1 << bit;
        }
        if (*address == Branch(bit)) {
            ++branches_;
        }
    }
    if (*address == kBack) {
        ++branches_;
    }
}

Findings BitTestLoop::Check(const CaptureView& capture, std::uint64_t syncPeriod) const
{
    Findings findings = findings_;
    Etmv4Sync sync{};
    bool found = false;
    for (std::size_t offset = 0; !found && offset < capture.head.size(); ++offset) {
        found = Etmv4SyncAt(capture.head, offset, sync);
    }
    if (!found) {
        return {"no alignment synchronisation in the capture's first " + std::to_string(capture.head.size()) +
                " bytes"};
    }
    if (sync.offset > syncPeriod + sync.length) {
        Keep(findings, "the first synchronisation at byte " + std::to_string(sync.offset) +
                           ", more than a period into the capture");
    }
    if (instructions_ == 0 || firstAddress_ != sync.address) {
        Keep(findings, "the first row at " + Hex(firstAddress_) + ", the first synchronisation at " +
                           Hex(sync.address));
    }
    if (!ended_) {
        Keep(findings, "no end of trace");
    }
    // The rows run to the last branch of the budget.
    const LoopPoint end = AfterInstructions(budget_);
    if (lastAddress_ != end.lastBranch) {
        Keep(findings, "the last row at " + Hex(lastAddress_) + ", the run's last branch at " + Hex(end.lastBranch));
    }
    if (lastRound_ >= 0 && static_cast<unsigned>((lastRound_ + 1) & 0xFF) != end.round) {
        Keep(findings, "the last whole round " + std::to_string(lastRound_) + ", the run ends in round " +
                           std::to_string(end.round));
    }
    // An atom is a byte: what the window holds after its first
    // synchronisation is its branches, a synchronisation every period and
    // the last word's filling.
    const std::uint64_t after = capture.bytes - sync.offset;
    const std::uint64_t synchronisations = after / syncPeriod + 1;
    const std::uint64_t expected = after - synchronisations * sync.length;
    if (branches_ + sync.length + 4 < expected || branches_ > expected + sync.length) {
        Keep(findings, std::to_string(branches_) + " branches decoded, about " + std::to_string(expected) +
                           " in the capture after its first synchronisation");
    }
    return findings;
}

void VectorLoop::Load(const std::string& cpu, const std::string& programFile, std::uint64_t rounds)
{
    UserRoad::Load(cpu, programFile, kStart, kVectorLoopWords, rounds);
}

VectorLoop::VectorLoop() : ProgramRowCheck(kPcCollectionOn) {}

void VectorLoop::Visit(const HostTesting::Row& row)
{
    const std::optional<std::uint64_t> address = Address(row);
    if (!address) {
        return;
    }
    const std::uint64_t expected = instructions_ % 2 == 1 ? kStart : kBranch;
    if (*address != expected) {
        Find(Hex(*address) + " where the loop is at " + Hex(expected));
    }
    lastAddress_ = *address;
}

Findings VectorLoop::Check(const CaptureView& capture, std::uint64_t syncPeriod) const
{
    Findings findings = findings_;
    const std::optional<std::uint64_t> alignment = FirstAlignment(capture.head);
    if (!alignment) {
        return {"no alignment sequence in the capture's first " + std::to_string(capture.head.size()) + " bytes"};
    }
    // A sync point is an alignment and a PC sync, some 140 bits.
    constexpr std::uint64_t kSyncPointBits = 160;
    if (*alignment > syncPeriod * 8 + kSyncPointBits) {
        Keep(findings, "the first sync point at bit " + std::to_string(*alignment) + ", more than a period in");
    }
    if (!started_ || !ended_) {
        Keep(findings, "no start or no end of trace");
    }
    if (lastAddress_ != kBranch) {
        Keep(findings, "the last row at " + Hex(lastAddress_) + ", not at the branch");
    }
    // Eight rounds a 10-bit branch packet: the bits after the first sync
    // point, but for the sync points of every period, are the rounds'.
    const std::uint64_t bits = capture.bytes * 8 - *alignment;
    const std::uint64_t most = bits * 8 / 10;
    const std::uint64_t least = (bits - (bits / (syncPeriod * 8) + 2) * kSyncPointBits) * 8 / 10;
    if (Rounds() < least || Rounds() > most) {
        Keep(findings, std::to_string(Rounds()) + " rounds decoded, " + std::to_string(least) + " to " +
                           std::to_string(most) + " in the capture after its first sync point");
    }
    return findings;
}

void NumberedMessages::Write(const std::string& soc) const
{
    Qx::Kel::Lumen::TargetAdapter& dap = AdapterOf(soc + "/CsDap_0");
    constexpr uint32_t kStimulusPorts = 0x9DA00000;
    const uint32_t port = kStimulusPorts + kMaster * 0x10000u + kChannel * 0x100u;
    for (std::uint32_t number = 0; number < count_; ++number) {
        for (unsigned byte = 0; byte < 4; ++byte) {
            const std::vector<uint32_t> value = {number >> (8 * byte) & 0xFF};
            WriteWords(dap, 1, port + (byte == 3 ? 0x00 : 0x18), value);
        }
    }
}

void NumberedMessages::Visit(const HostTesting::Row& row)
{
    Count(row);
    if (rows_ == 1) {
        masterColumn_ = row.Columns().Find("Master ID");
        channelColumn_ = row.Columns().Find("Channel");
        dataColumn_ = row.Columns().Find("Data Message");
        statusColumn_ = row.Columns().Find("Trace Status");
    }
    const std::string status = row.Text(statusColumn_);
    if (!status.empty()) {
        // The decode unit's start (bit 14) and end (bits 14 and 15) of trace.
        if (rows_ == 1 && status == "0x0000000000004000") {
            return;
        }
        if (status == "0x000000000000C000") {
            ended_ = true;
            return;
        }
        Find("a trace status: " + row.Line());
        return;
    }
    const std::optional<std::uint32_t> number = NumberOf(row.Text(dataColumn_));
    if (row.Value(masterColumn_) != kMaster || row.Value(channelColumn_) != kChannel || !number) {
        Find("not a message of the master's: " + row.Line());
        return;
    }
    if (messages_++ > 0 && *number != lastNumber_ + 1) {
        Find("message " + std::to_string(*number) + " after message " + std::to_string(lastNumber_));
    }
    lastNumber_ = *number;
}

Findings NumberedMessages::Check(const CaptureView& capture, std::uint64_t syncPeriod) const
{
    Findings findings = findings_;
    const std::optional<std::size_t> async = FirstStpAsync(capture.head);
    if (!async) {
        return {"no ASYNC in the capture's first " + std::to_string(capture.head.size()) + " bytes"};
    }
    // A message is at most 12 bytes; the one the period ends in is sent
    // whole before the next synchronisation.
    constexpr std::size_t kLongestMessage = 16;
    if (*async > syncPeriod + kLongestMessage) {
        Keep(findings, "the first ASYNC at byte " + std::to_string(*async) + ", more than a period in");
    }
    if (!ended_) {
        Keep(findings, "no end of trace");
    }
    if (lastNumber_ != static_cast<std::int64_t>(count_) - 1) {
        Keep(findings, "the last message " + std::to_string(lastNumber_) + " of " + std::to_string(count_));
    }
    // Every message the window holds after its first ASYNC is a row.
    const std::uint64_t after = capture.bytes - *async;
    if (messages_ * kLongestMessage < after) {
        Keep(findings, std::to_string(messages_) + " messages decoded from " + std::to_string(after) + " bytes");
    }
    return findings;
}

std::vector<std::pair<std::string, std::string>> ProgramImages()
{
    return {{"loop.bin", HostTesting::ImageOf(HostTesting::kA32Loop, HostTesting::kA32LoopWords)},
            {"vector_loop.bin", HostTesting::ImageOf(VectorLoop::kStart, kVectorLoopWords)}};
}

}  // namespace UserRoad
