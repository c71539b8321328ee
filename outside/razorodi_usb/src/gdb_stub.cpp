/*
 * Answers unframed GDB requests by reading and writing the debug and flash registers of the
 * simulated part. Answer finds the handler by the start of the request; a monitor command is
 * decoded from hex and goes through the same search in a second table. Handlers start an operation
 * with a register write, then poll a status bit a bounded number of times, so a part that never
 * responds yields an error reply instead of a hang. Breakpoints, halt state and flash contents
 * live in the part alone; the stub itself keeps just the read limit and the clock code between
 * requests.
 */
#include "gdb_stub.h"

#include <cstdio>
#include <iterator>

#include "gdb_frames.h"

namespace RazorodiUsbSim {

namespace {

// The core's debug registers, the breakpoint unit and the flash controller.
constexpr uint32_t kAircr = 0xE000ED0C;
// DHCSR controls and reports the core's state. DCRSR selects a core register and starts its
// transfer, and DCRDR carries the value.
constexpr uint32_t kDhcsr = 0xE000EDF0;
constexpr uint32_t kDcrsr = 0xE000EDF4;
constexpr uint32_t kDcrdr = 0xE000EDF8;
constexpr uint32_t kDemcr = 0xE000EDFC;
constexpr uint32_t kFpCtrl = 0xE0002000;
constexpr uint32_t kFpComp0 = 0xE0002008;
// FMA takes the flash address, FMD the data word, and a write to FMC starts the operation.
constexpr uint32_t kFma = 0x400FD000;
constexpr uint32_t kFmd = 0x400FD004;
constexpr uint32_t kFmc = 0x400FD008;
constexpr uint32_t kFlashProperties = 0x400FDFC0;

// The core ignores a DHCSR write whose upper half lacks this key. On a read the same half holds
// status bits, so a value read back must be masked with kDhcsrControl before the key is added.
constexpr uint32_t kDhcsrKey = 0xA05F0000;
constexpr uint32_t kDebugEnable = 1u << 0;
constexpr uint32_t kHalt = 1u << 1;
constexpr uint32_t kStep = 1u << 2;
constexpr uint32_t kRegisterReady = 1u << 16;
constexpr uint32_t kHalted = 1u << 17;
constexpr uint32_t kResetShown = 1u << 25;
constexpr uint32_t kDhcsrControl = 0xFFFF;
constexpr uint32_t kRegisterWrite = 1u << 16;
constexpr uint32_t kLargestSelector = 0x7F;
// DEMCR: trace enabled and the reset vector caught, as the library's own
// reset writes it; the vector catches VC_CORERESET to VC_HARDERR.
constexpr uint32_t kCatchResetVector = 0x01000001;
constexpr uint32_t kVectorCatches = 0x000007F1;
constexpr uint32_t kAircrKey = 0x05FA0000;
constexpr uint32_t kVectorReset = 1u << 0;
constexpr uint32_t kSystemResetRequest = 1u << 2;
constexpr uint32_t kFlashKey = 0xA4420000;
constexpr uint32_t kProgramWord = 1u << 0;
constexpr uint32_t kErasePage = 1u << 1;
constexpr uint32_t kMassErase = 1u << 2;
// Breakpoint addresses must lie below this, since a comparator word keeps address bits 28 to 2
// only.
constexpr uint32_t kCodeRegionEnd = 0x20000000;

// Bounds of the firmware's own polls, in reads.
constexpr int kDhcsrPolls = 1001;
// A count of reads, not a time: how long it lasts depends on how fast the bus answers.
constexpr int kFlashPolls = 1000;
// The largest read a request may ask for.
constexpr uint32_t kLargestRead = 0x10000;

// E01 stands for a malformed or refused request, E04 for an operation that did not finish, and E07
// for a failed bus access.
const std::string kOk = "OK";
const std::string kError = "E01";
const std::string kTimedOut = "E04";
const std::string kAccessFault = "E07";

// A number of 1 to 8 hex digits, nothing else.
bool ParseHex(const std::string& text, uint32_t& value)
{
    // Eight digits fill 32 bits exactly, so the shift below cannot lose any. On a bad digit the
    // output is left partly built, and callers must not use it.
    if (text.empty() || text.size() > 8) {
        return false;
    }
    value = 0;
    for (const char character : text) {
        const int digit = HexDigit(character);
        if (digit < 0) {
            return false;
        }
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return true;
}

// "<first><separator><second>": the two numbers.
bool ParsePair(const std::string& text, char separator, uint32_t& first, uint32_t& second)
{
    const std::size_t split = text.find(separator);
    return split != std::string::npos && ParseHex(text.substr(0, split), first) &&
           ParseHex(text.substr(split + 1), second);
}

// Pairs of hex digits as the bytes they spell.
bool DecodeHexBytes(const std::string& text, std::string& bytes)
{
    // Empty text is accepted and yields no bytes, so callers that need a fixed count check the
    // size themselves.
    if (text.size() % 2 != 0) {
        return false;
    }
    for (std::size_t index = 0; index < text.size(); index += 2) {
        const int high = HexDigit(text[index]);
        const int low = HexDigit(text[index + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes += static_cast<char>((high << 4) | low);
    }
    return true;
}

// The comparator word of a breakpoint at the address: the halfword chosen
// by address bit 1, the word's address, enabled.
uint32_t ComparatorWord(uint32_t address)
{
    // Address 0x1000 gives 0x40001001 and 0x1002 gives 0x80001001: the same word, told apart by
    // the top two bits. Clearing a breakpoint rebuilds this word to find it, so setting and
    // clearing must share this function.
    return ((address & 2) != 0 ? 0x80000000u : 0x40000000u) | (address & 0x1FFFFFFC) | 1u;
}

}  // namespace

// Matching is case-sensitive, which separates 'x' from 'X' and 'p' from 'P'. The first matching
// row wins, so a start that is the beginning of another must come after it.
const GdbStub::Row GdbStub::kPackets[] = {
    {"qRcmd,", &GdbStub::Monitor, false},
    {"qSupported", &GdbStub::Supported, false},
    {"?", &GdbStub::HaltReason, true},
    {"c", &GdbStub::Continue, false},
    {"S", &GdbStub::Step, false},
    {"x", &GdbStub::ReadMemory, false},
    {"X", &GdbStub::WriteMemory, false},
    {"P", &GdbStub::WriteRegister, false},
    {"p", &GdbStub::ReadRegister, false},
    {"Z1,", &GdbStub::SetBreakpoint, false},
    {"z1,", &GdbStub::ClearBreakpoint, false},
    {"vFlashErase:", &GdbStub::FlashErase, false},
    {"vFlashWrite:", &GdbStub::FlashWrite, false},
};

// The trailing space of "debug clock " is part of the start, so the handler receives the argument
// byte alone.
const GdbStub::Row GdbStub::kMonitorCommands[] = {
    {"debug clock ", &GdbStub::DebugClock, false},
    {"set vectorcatch 0", &GdbStub::VectorCatchOff, true},
    {"debug disable", &GdbStub::DebugDisable, true},
    {"debug creset", &GdbStub::CoreReset, true},
    {"debug sreset", &GdbStub::SystemReset, true},
    {"debug hreset", &GdbStub::PinReset, true},
    // The part held in reset while the firmware recovers it, then let go.
    {"debug unlock", &GdbStub::PinReset, true},
};

std::string GdbStub::Answer(const std::string& request)
{
    return Dispatch(kPackets, std::size(kPackets), request);
}

std::string GdbStub::Dispatch(const Row* rows, std::size_t count, const std::string& request)
{
    for (std::size_t index = 0; index < count; ++index) {
        const std::string start = rows[index].start;
        if (request.compare(0, start.size(), start) == 0) {
            const std::string rest = request.substr(start.size());
            // Extra text after a whole-only start makes the request unknown: "?1" gets the empty
            // reply, not a halt.
            if (rows[index].whole && !rest.empty()) {
                break;
            }
            return (this->*rows[index].handler)(rest);
        }
    }
    // GDB takes an empty reply to mean an unsupported packet. An unknown monitor command has a
    // known packet around it, so it gets an error instead.
    return rows == kMonitorCommands ? kError : "";
}

bool GdbStub::Read(uint32_t address, uint32_t& value) const
{
    // The null check here and in Write lets the register handlers run without a part and report a
    // failure.
    return part_ != nullptr && SimTarget_BusRead(part_, address, 4, &value) == 0;
}

bool GdbStub::Write(uint32_t address, uint32_t value) const
{
    return part_ != nullptr && SimTarget_BusWrite(part_, address, 4, value) == 0;
}

bool GdbStub::AwaitDhcsr(uint32_t bits, bool clear) const
{
    for (int poll = 0; poll < kDhcsrPolls; ++poll) {
        uint32_t dhcsr = 0;
        if (!Read(kDhcsr, dhcsr)) {
            return false;
        }
        // With several bits, waiting for set needs all of them set, and waiting for clear needs
        // all of them clear.
        if (clear ? (dhcsr & bits) == 0 : (dhcsr & bits) == bits) {
            return true;
        }
    }
    return false;
}

std::string GdbStub::Monitor(const std::string& arguments)
{
    // The decoded text may hold unprintable bytes, such as the argument of "debug clock ", so it
    // must be handled by length, not as a C string.
    std::string command;
    if (!DecodeHexBytes(arguments, command)) {
        return kError;
    }
    return Dispatch(kMonitorCommands, std::size(kMonitorCommands), command);
}

std::string GdbStub::Supported(const std::string&)
{
    // The protocol gives this size in hex: 0x828 is 2088 bytes.
    return "PacketSize=828";
}

std::string GdbStub::HaltReason(const std::string&)
{
    // The query also stops a running core, because the reply claims that it is halted. Debug
    // enable goes in the same write, since the halt bit has no effect without it.
    if (!Write(kDhcsr, kDhcsrKey | kDebugEnable | kHalt)) {
        return kAccessFault;
    }
    return AwaitDhcsr(kHalted, false) ? "S00" : kTimedOut;
}

std::string GdbStub::Continue(const std::string&)
{
    uint32_t dhcsr = 0;
    // The other control bits, such as the interrupt mask, are carried over. The step bit must go
    // with the halt bit, or the core would stop again after one instruction.
    if (!Read(kDhcsr, dhcsr) || !Write(kDhcsr, kDhcsrKey | (dhcsr & kDhcsrControl & ~(kHalt | kStep)) | kDebugEnable)) {
        return kAccessFault;
    }
    return kOk;
}

std::string GdbStub::Step(const std::string&)
{
    uint32_t dhcsr = 0;
    // Clearing halt while setting step runs one instruction, after which the core halts by itself;
    // the wait below relies on that.
    if (!Read(kDhcsr, dhcsr) ||
        !Write(kDhcsr, kDhcsrKey | (dhcsr & kDhcsrControl & ~kHalt) | kDebugEnable | kStep)) {
        return kAccessFault;
    }
    return AwaitDhcsr(kHalted, false) ? "S00" : kTimedOut;
}

std::size_t GdbStub::ReadBytes(uint32_t address, uint32_t count, std::string& bytes) const
{
    uint32_t done = 0;
    while (done < count && part_ != nullptr) {
        const uint32_t at = address + done;
        const uint32_t left = count - done;
        // Seven bytes from 0x1001 go as one byte at 0x1001, a halfword at 0x1002 and a word at
        // 0x1004. No access is unaligned or runs past the requested range.
        const uint32_t size = at % 4 == 0 && left >= 4 ? 4 : at % 2 == 0 && left >= 2 ? 2 : 1;
        uint32_t value = 0;
        if (SimTarget_BusRead(part_, at, size, &value) != 0) {
            break;
        }
        for (uint32_t byte = 0; byte < size; ++byte) {
            // Lowest byte first, to match the part's little-endian memory; WriteBytes assembles
            // its values in the same order.
            bytes += static_cast<char>(value >> (8 * byte));
        }
        done += size;
    }
    return done;
}

std::size_t GdbStub::WriteBytes(uint32_t address, const std::string& bytes) const
{
    std::size_t done = 0;
    while (done < bytes.size() && part_ != nullptr) {
        const uint32_t at = address + static_cast<uint32_t>(done);
        const std::size_t left = bytes.size() - done;
        const uint32_t size = at % 4 == 0 && left >= 4 ? 4 : at % 2 == 0 && left >= 2 ? 2 : 1;
        uint32_t value = 0;
        for (uint32_t byte = 0; byte < size; ++byte) {
            value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[done + byte])) << (8 * byte);
        }
        if (SimTarget_BusWrite(part_, at, size, value) != 0) {
            break;
        }
        done += size;
    }
    return done;
}

std::string GdbStub::ReadMemory(const std::string& arguments)
{
    uint32_t address = 0;
    uint32_t count = 0;
    if (!ParsePair(arguments, ',', address, count) || count > kLargestRead) {
        return kError;
    }
    // Checked after the request has parsed, so a malformed read still answers E01 whatever the
    // limit.
    if (readLimit_ != 0 && count > readLimit_) {
        return "E99";
    }
    std::string bytes;
    const bool whole = ReadBytes(address, count, bytes) == count;
    // After a bus error the bytes read so far still follow "E07:", so the host can tell where the
    // fault lies from their number.
    return (whole ? "OK:" : kAccessFault + ":") + bytes;
}

std::string GdbStub::WriteMemory(const std::string& arguments)
{
    // The data is raw and may contain colons itself, so the first colon is the separator and the
    // count must match what follows exactly.
    const std::size_t colon = arguments.find(':');
    uint32_t address = 0;
    uint32_t count = 0;
    if (colon == std::string::npos || !ParsePair(arguments.substr(0, colon), ',', address, count) ||
        arguments.size() - colon - 1 != count) {
        return kError;
    }
    // A failure does not undo the write: the bytes before the faulting access are already in
    // memory.
    return WriteBytes(address, arguments.substr(colon + 1)) == count ? kOk : kAccessFault;
}

std::string GdbStub::WriteRegister(const std::string& arguments)
{
    uint32_t selector = 0;
    std::string bytes;
    const std::size_t equals = arguments.find('=');
    if (equals == std::string::npos || !ParseHex(arguments.substr(0, equals), selector) ||
        selector > kLargestSelector || !DecodeHexBytes(arguments.substr(equals + 1), bytes) || bytes.size() != 4) {
        return kError;
    }
    uint32_t value = 0;
    for (std::size_t byte = 0; byte < 4; ++byte) {
        // The value comes in target byte order: "78563412" means 0x12345678.
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[byte])) << (8 * byte);
    }
    uint32_t dhcsr = 0;
    // Core registers can be transferred only while the core is halted, so a running core is
    // refused before DCRDR or DCRSR is touched.
    if (!Read(kDhcsr, dhcsr) || (dhcsr & kHalted) == 0) {
        return kError;
    }
    // DCRDR must be loaded first, because the write to DCRSR starts the transfer.
    if (!Write(kDcrdr, value) || !Write(kDcrsr, selector | kRegisterWrite)) {
        return kAccessFault;
    }
    return AwaitDhcsr(kRegisterReady, false) ? kOk : kTimedOut;
}

std::string GdbStub::ReadRegister(const std::string& arguments)
{
    uint32_t selector = 0;
    if (!ParseHex(arguments, selector) || selector > kLargestSelector) {
        return kError;
    }
    uint32_t dhcsr = 0;
    if (!Read(kDhcsr, dhcsr) || (dhcsr & kHalted) == 0) {
        return kError;
    }
    if (!Write(kDcrsr, selector)) {
        return kAccessFault;
    }
    uint32_t value = 0;
    // DCRDR holds the register only once the ready bit shows; reading it earlier could return an
    // old value.
    if (!AwaitDhcsr(kRegisterReady, false)) {
        return kTimedOut;
    }
    if (!Read(kDcrdr, value)) {
        return kAccessFault;
    }
    char digits[9];
    // Lowest byte first, as WriteRegister expects it: 0x12345678 is sent as "78563412".
    std::snprintf(digits, sizeof digits, "%02x%02x%02x%02x", value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF,
                  value >> 24);
    return digits;
}

int GdbStub::Comparator(uint32_t value, bool free) const
{
    uint32_t control = 0;
    if (!Read(kFpCtrl, control)) {
        return -1;
    }
    // The part reports its number of code comparators in bits 7 to 4, so the search never goes
    // beyond those it has.
    const uint32_t comparators = (control >> 4) & 0xF;
    for (uint32_t index = 0; index < comparators; ++index) {
        uint32_t comparator = 0;
        if (!Read(kFpComp0 + 4 * index, comparator)) {
            return -1;
        }
        // A free comparator is one with its enable bit clear, and value is then ignored. Otherwise
        // the whole word must match, including the halfword choice.
        if (free ? (comparator & 1) == 0 : comparator == value) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

std::string GdbStub::SetBreakpoint(const std::string& arguments)
{
    uint32_t address = 0;
    // The kind that may follow the address is not needed.
    if (!ParseHex(arguments.substr(0, arguments.find(',')), address) || address >= kCodeRegionEnd) {
        return kError;
    }
    const int comparator = Comparator(0, true);
    if (comparator < 0) {
        return kError;
    }
    return Write(kFpComp0 + 4 * static_cast<uint32_t>(comparator), ComparatorWord(address)) ? kOk : kAccessFault;
}

std::string GdbStub::ClearBreakpoint(const std::string& arguments)
{
    uint32_t address = 0;
    if (!ParseHex(arguments.substr(0, arguments.find(',')), address)) {
        return kError;
    }
    const int comparator = Comparator(ComparatorWord(address), false);
    if (comparator < 0) {
        return kError;
    }
    // Zero clears the enable bit, which makes the comparator free for the next SetBreakpoint.
    return Write(kFpComp0 + 4 * static_cast<uint32_t>(comparator), 0) ? kOk : kAccessFault;
}

bool GdbStub::AwaitFlash(uint32_t reg, uint32_t bit) const
{
    for (int poll = 0; poll < kFlashPolls; ++poll) {
        uint32_t value = 0;
        if (!Read(reg, value)) {
            return false;
        }
        // The controller clears the command bit when the operation ends, so the bit that started
        // it also serves as the busy flag.
        if ((value & bit) == 0) {
            return true;
        }
    }
    return false;
}

std::string GdbStub::FlashErase(const std::string& arguments)
{
    uint32_t address = 0;
    uint32_t length = 0;
    if (!ParsePair(arguments, ',', address, length)) {
        return kError;
    }
    // Address 0 with length 0 is the request to erase the whole flash, so it must be caught before
    // the page loop, which would erase nothing for it.
    if (address == 0 && length == 0) {
        return Write(kFmc, kFlashKey | kMassErase) && AwaitFlash(kFmc, kMassErase) ? kOk : kTimedOut;
    }
    uint32_t properties = 0;
    if (!Read(kFlashProperties, properties)) {
        return kAccessFault;
    }
    // The page size is 1 KB shifted by a three-bit field: a field of 4 gives 16 KB.
    const uint64_t page = 1024u << ((properties >> 16) & 7);
    const uint64_t end = static_cast<uint64_t>(address) + length;
    // Erasing works on whole pages, so data next to the range on its first and last page goes too.
    // With 16 KB pages, 0x4000 bytes from 0x5000 erase the pages at 0x4000 and 0x8000. The 64-bit
    // arithmetic keeps a range that ends at the top of the address space from wrapping.
    for (uint64_t at = address & ~(page - 1); at < end; at += page) {
        if (!Write(kFma, static_cast<uint32_t>(at)) || !Write(kFmc, kFlashKey | kErasePage) ||
            !AwaitFlash(kFmc, kErasePage)) {
            return kTimedOut;
        }
    }
    return kOk;
}

bool GdbStub::ProgramWord(uint32_t address, uint32_t word) const
{
    // Data and address must be in place before the FMC write, which starts programming at once.
    return Write(kFmd, word) && Write(kFma, address) && Write(kFmc, kFlashKey | kProgramWord) &&
           AwaitFlash(kFmc, kProgramWord);
}

std::string GdbStub::FlashWrite(const std::string& arguments)
{
    const std::size_t colon = arguments.find(':');
    uint32_t address = 0;
    if (colon == std::string::npos || !ParseHex(arguments.substr(0, colon), address)) {
        return kError;
    }
    const std::string bytes = arguments.substr(colon + 1);
    // Whole words; a byte outside the data stays as it is, since
    // programming with 1s changes nothing.
    const uint64_t end = static_cast<uint64_t>(address) + bytes.size();
    // Three bytes AA BB CC at 0x1002 become the words 0xBBAAFFFF at 0x1000 and 0xFFFFFFCC at
    // 0x1004.
    for (uint64_t word = address & ~3u; word < end; word += 4) {
        uint32_t value = 0xFFFFFFFF;
        for (uint32_t byte = 0; byte < 4; ++byte) {
            const uint64_t at = word + byte;
            if (at >= address && at < end) {
                const auto data = static_cast<uint8_t>(bytes[static_cast<std::size_t>(at - address)]);
                value = (value & ~(0xFFu << (8 * byte))) | (static_cast<uint32_t>(data) << (8 * byte));
            }
        }
        // Programming stops at the first word that fails; the words before it stay programmed.
        if (!ProgramWord(static_cast<uint32_t>(word), value)) {
            return kTimedOut;
        }
    }
    return kOk;
}

std::string GdbStub::DebugClock(const std::string& arguments)
{
    // The argument is one raw byte from 0 to 4, not a digit: the character '2' is 0x32 and is
    // refused.
    if (arguments.size() != 1 || static_cast<uint8_t>(arguments[0]) > 4) {
        return kError;
    }
    clockCode_ = static_cast<uint8_t>(arguments[0]);
    return kOk;
}

std::string GdbStub::VectorCatchOff(const std::string&)
{
    uint32_t demcr = 0;
    // Read and written back so that the trace enable bit outside the mask survives.
    return Read(kDemcr, demcr) && Write(kDemcr, demcr & ~kVectorCatches) ? kOk : kAccessFault;
}

std::string GdbStub::DebugDisable(const std::string&)
{
    uint32_t dhcsr = 0;
    return Read(kDhcsr, dhcsr) && Write(kDhcsr, kDhcsrKey | (dhcsr & kDhcsrControl & ~kDebugEnable)) ? kOk
                                                                                                    : kAccessFault;
}

std::string GdbStub::ResetThroughAircr(uint32_t request) const
{
    // The catch must be armed before the reset is requested, so that the core stops at the reset
    // vector before it runs any code.
    if (!Write(kDemcr, kCatchResetVector) || !Write(kAircr, kAircrKey | request)) {
        return kAccessFault;
    }
    // The order matters: seeing the bit first proves that the reset took place. Waiting only for
    // it to be clear could succeed before the reset had begun.
    return AwaitDhcsr(kResetShown, false) && AwaitDhcsr(kResetShown, true) ? kOk : kTimedOut;
}

std::string GdbStub::CoreReset(const std::string&)
{
    return ResetThroughAircr(kVectorReset);
}

std::string GdbStub::SystemReset(const std::string&)
{
    // The vector catch halts the core only while debug is enabled, so that is made sure of before
    // the reset.
    if (!Write(kDhcsr, kDhcsrKey | kDebugEnable | kHalt)) {
        return kAccessFault;
    }
    return ResetThroughAircr(kSystemResetRequest);
}

std::string GdbStub::PinReset(const std::string&)
{
    // The pin is driven directly, not through Read or Write, so the null part must be checked
    // here.
    if (part_ == nullptr) {
        return kError;
    }
    // Level 0 holds the part in reset and level 1 lets it go; without the second call it would
    // stay there.
    SimTarget_ResetPin(part_, 0);
    SimTarget_ResetPin(part_, 1);
    return kOk;
}

}  // namespace RazorodiUsbSim
