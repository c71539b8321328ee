// A capture channel's calibration and oversampling registers: the line
// calibration written, read back and checked, the oversampling capture
// through the per-line FIFOs, the error status, switching the clock line and
// the STM decoder off, and the register and sample dumps.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "capture_exception.h"
#include "dump_file.h"
#include "front_end_1.h"
#include "front_end_channel.h"
#include "front_end_log.h"
#include "probe_registers.h"
#include "uLogger.h"

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

namespace {

using namespace ProbeRegisters;

// The limits assertCal enforces. They lie below what the register fields can hold (filter 15,
// debounce 31, delay 255, stretch 7), so the masks in RegisterA and RegisterB cut nothing off an
// accepted value.
constexpr int32_t kMaxFilter = 7;
constexpr int32_t kMaxDebounce = 8;
constexpr int32_t kMaxDelay = 31;
constexpr int32_t kMaxStretch = 5;
// With a pause of 1 ms after each round, readOvs waits at least 100 ms before it gives up.
constexpr uint32_t kFillRounds = 100;
constexpr auto kFillPause = std::chrono::milliseconds(1);
constexpr auto kIdlePause = std::chrono::milliseconds(1);
constexpr uint32_t kIdleTries = 10;
// The oversampling control's sequences; the values are what the hardware
// expects.
constexpr uint32_t kSyncSequence[] = {0x0000, 0x0800, 0x0000};
constexpr uint32_t kTriggerSequence[] = {0x001F, 0x801F, 0x0000};
constexpr uint32_t kClearLineErrors = 0x800F;
constexpr uint32_t kSecondBlockReset = 4;

// The values to the oversampling control in one write.
template <std::size_t N>
void WriteOvsControl(DataClient& client, const uint32_t (&sequence)[N])
{
    // N comes from the array, so a sequence can grow without a separate count. All records go to
    // the same address and differ only in value, which makes their order in the array significant.
    RegisterAccess records[N];
    for (std::size_t index = 0; index < N; ++index) {
        records[index] = {kCaptureAccess, kOvsControl, sequence[index]};
    }
    client.write(records, static_cast<int32_t>(N));
}

// Bit 15 the clock line, bit 14 data line 1, and so on.
uint32_t LineMask(uint32_t lines)
{
    // Three lines give 0x8000 | 0x4000 | 0x2000 = 0xE000, eight give 0xFF00, and none gives 0.
    uint32_t mask = 0;
    for (uint32_t line = 0; line < lines; ++line) {
        mask |= 0x8000u >> line;
    }
    return mask;
}

// The default value serves reads, where the record's value is replaced by what the register holds.
RegisterAccess Capture(uint32_t address, uint32_t value = 0)
{
    return {kCaptureAccess, address, value};
}

// Bit 15 is the enable, bits 8 to 14 the receiver pin, bits 0 to 7 the delay: an enabled line with
// rcvrpin 5 and delay 31 gives 0x851F. readCal takes the same layout apart, so change both
// together.
uint32_t RegisterA(const ProcCal& proc)
{
    return (proc.enable != 0 ? 0x8000u : 0u) | (static_cast<uint32_t>(proc.rcvrpin) & 0x7F) << 8 |
           (static_cast<uint32_t>(proc.delay) & 0xFF);
}

// Filter in bits 12 to 15, stretch in 8 to 11, plateau code in 5 to 7, debounce in 0 to 4. The
// manual defaults (filter 7, stretch 0, plateau 3, debounce 4) give 0x7804.
uint32_t RegisterB(const ProcCal& proc, uint32_t plateauCode)
{
    // Sign and magnitude: bit 11 is set for zero and above, so 2 gives 0xA00 and -2 gives 0x200.
    // The negation is done in 64 bits because the smallest int32_t has no positive counterpart,
    // and writeCal also encodes lines that assertCal has not checked.
    const uint32_t stretchBits = proc.stretch >= 0 ? 0x800u | (static_cast<uint32_t>(proc.stretch) & 7) << 8
                                                   : (static_cast<uint32_t>(-int64_t{proc.stretch}) & 7) << 8;
    return (static_cast<uint32_t>(proc.filter) & 0xF) << 12 | stretchBits |
           (plateauCode & 7) << 5 | (static_cast<uint32_t>(proc.debounce) & 0x1F);
}

// The 51 registers of the register dump, in the dump's order.
std::vector<uint32_t> DumpedRegisters(uint32_t channel)
{
    std::vector<uint32_t> addresses = {0x08000000, 0x08000008, 0x0800000C, 0x0800000E};
    for (uint32_t base : {0x08008030u, 0x08008040u, 0x08008050u}) {
        // The registers of neighbouring channels lie 2 apart: channel 1 reads 0x08008032,
        // 0x08008042 and 0x08008052.
        addresses.push_back(base + 2 * channel);
    }
    // All eight lines are listed even when the channel uses fewer, which keeps the dump's layout
    // the same for every channel.
    for (uint32_t line = 0; line < kMaxLines; ++line) {
        addresses.push_back(CalA(channel, line));
    }
    for (uint32_t line = 0; line < kMaxLines; ++line) {
        addresses.push_back(CalB(channel, line));
    }
    const uint32_t rest[] = {0x08008140, 0x08008142, 0x08008144, 0x08008146, 0x08008148, 0x0800814A, 0x0800814C,
                             0x0800814E, 0x08008150, 0x08008152, 0x08008158, 0x0800815A, 0x0800815C, 0x0800815E,
                             0x08001000, 0x08001002, 0x08001004, 0x08001006, 0x08001008, 0x0800100C, 0x08001010,
                             0x08001012, 0x08001014, 0x08001080, 0x08001082, 0x08001084, 0x08001086, 0x08001088};
    addresses.insert(addresses.end(), std::begin(rest), std::end(rest));
    return addresses;
}

}  // namespace

// The reverse of plateauFromCode for the valid plateaus: 3, 5 and 7 give 0, 1 and 2. Other values
// are mapped to one of these codes, so a plateau of 4 would read back as 7; assertCal keeps such
// values away from the lines in use.
uint32_t FrontEndChannel_1::plateauCode(int32_t plateau)
{
    if (plateau < 4) {
        return 0;
    }
    if (plateau == 4) {
        return 2;
    }
    return plateau < 7 ? 1 : 2;
}

// Checks the settings before anything is written, so an invalid one throws and leaves the
// registers as they were. The register dump that follows goes to the current file name, so file
// must be set before the call.
void FrontEndChannel_1::writeCal(const Cal& cal)
{
    LogEntry("FrontEndChannel_1::writeCal");
    assertCal(cal);
    RegisterAccess records[2 * kMaxLines];
    // Covers all eight lines, not just those in use, so the registers of the others are
    // overwritten too; an entry whose enable is still 0 switches its line off.
    for (uint32_t line = 0; line < kMaxLines; ++line) {
        records[2 * line] = Capture(CalA(channelIndex, line), RegisterA(cal.procs[line]));
        records[2 * line + 1] = Capture(CalB(channelIndex, line), RegisterB(cal.procs[line], plateauCode(cal.procs[line].plateau)));
    }
    frontEnd->dataClient()->write(records, static_cast<int32_t>(std::size(records)));
    logRegs();
}

// Reads two registers for each line in use and decodes them as the reverse of RegisterA and
// RegisterB. Entries beyond the lines in use, and cal.count, stay as they are.
void FrontEndChannel_1::readCal(Cal& cal)
{
    LogEntry("FrontEndChannel_1::readCal");
    std::vector<RegisterAccess> records;
    for (uint32_t line = 0; line < lines; ++line) {
        records.push_back(Capture(CalA(channelIndex, line)));
        records.push_back(Capture(CalB(channelIndex, line)));
    }
    frontEnd->dataClient()->read(records.data(), static_cast<int32_t>(records.size()));
    for (uint32_t line = 0; line < lines; ++line) {
        const uint32_t a = records[2 * line].value;
        const uint32_t b = records[2 * line + 1].value;
        ProcCal& proc = cal.procs[line];
        proc.enable = (a & 0x8000) != 0 ? 1 : 0;
        proc.rcvrpin = static_cast<int32_t>(a >> 8 & 0x7F);
        proc.delay = static_cast<int32_t>(a & 0xFF);
        proc.filter = static_cast<int32_t>(b >> 12 & 0xF);
        const int32_t magnitude = static_cast<int32_t>(b >> 8 & 7);
        // Bit 11 set means positive: 0xA00 gives 2 and 0x200 gives -2. A magnitude of 0 gives 0
        // either way.
        proc.stretch = (b & 0x800) != 0 ? magnitude : -magnitude;
        proc.plateau = plateauFromCode(b >> 5 & 7);
        proc.debounce = static_cast<int32_t>(b & 0x1F);
    }
}

// Throws eCALIBRATE at the first bad setting, which lets autoCal treat it as a failed frequency.
// Only the lines in use are checked.
void FrontEndChannel_1::assertCal(const Cal& cal)
{
    LogEntry("FrontEndChannel_1::assertCal");
    // As an unsigned number a negative value becomes very large (-1 becomes 4294967295), so one
    // comparison rejects negative values, too large ones and kUnset alike.
    const auto above = [](int32_t value, int32_t most) {
        return static_cast<uint32_t>(value) > static_cast<uint32_t>(most);
    };
    for (uint32_t line = 0; line < lines; ++line) {
        const ProcCal& proc = cal.procs[line];
        if (above(proc.filter, kMaxFilter)) {
            Raise(__LINE__, Exception::eCALIBRATE, "invalid filter");
        }
        if (proc.plateau != 3 && proc.plateau != 5 && proc.plateau != 7) {
            Raise(__LINE__, Exception::eCALIBRATE, "invalid plateau");
        }
        if (above(proc.debounce, kMaxDebounce)) {
            Raise(__LINE__, Exception::eCALIBRATE, "invalid debounce");
        }
        if (above(proc.delay, kMaxDelay)) {
            Raise(__LINE__, Exception::eCALIBRATE, "invalid delay");
        }
        // Stretch may be negative, so both ends are compared: -5 to 5 passes.
        if (proc.stretch > kMaxStretch || proc.stretch < -kMaxStretch) {
            Raise(__LINE__, Exception::eCALIBRATE, "invalid stretch");
        }
    }
}

// Settings that are already given win; only unset ones are taken from the defaults. The completed
// settings stay in cal for the caller.
void FrontEndChannel_1::manualCal(Cal& cal)
{
    LogEntry("FrontEndChannel_1::manualCal");
    Cal defaults;
    // Needed before setManualDefaults, which fills only the first count entries; with count 0 the
    // defaults would themselves stay unset.
    defaults.count = lines;
    defaults.setManualDefaults();
    cal.fillUnset(defaults);
    writeCal(cal);
}

void FrontEndChannel_1::sync()
{
    LogEntry("FrontEndChannel_1::sync");
    WriteOvsControl(*frontEnd->dataClient(), kSyncSequence);
}

void FrontEndChannel_1::triggerOvs()
{
    LogEntry("FrontEndChannel_1::triggerOvs");
    WriteOvsControl(*frontEnd->dataClient(), kTriggerSequence);
}

// Empties the FIFOs by reading as many words as each reports, then checks the status again. The
// words read are left in lineAccess and not used as samples.
void FrontEndChannel_1::clearOvs()
{
    LogEntry("FrontEndChannel_1::clearOvs");
    for (uint32_t line = 0; line < lines; ++line) {
        requireLineSamples(line);
        // Every record of a line names the same FIFO address, so a read of n records takes n words
        // from that FIFO.
        std::fill(lineAccess[line].get(), lineAccess[line].get() + wordsPerLine, Capture(OvsFifoData(line)));
    }
    OvsStats stats(lines);
    readOvsStats(stats);
    for (uint32_t line = 0; line < lines; ++line) {
        // At most 511 words wait, and a line holds wordsPerLine records.
        const int32_t waiting = std::min<int32_t>(stats.entries[line].count, static_cast<int32_t>(wordsPerLine));
        if (waiting > 0) {
            frontEnd->dataClient()->read(lineAccess[line].get(), waiting);
        }
    }
    // A word left behind would later be taken by readOvs for the first sample of the new capture,
    // hence the second look.
    readOvsStats(stats);
    if (!stats.allEmpty()) {
        Raise(__LINE__, Exception::eFAIL, "failed to clear ovs fifo");
    }
}

// One status word a line: bit 15 is high, bit 9 is full and bits 0 to 8 are the count, so 0x0203
// means full with a count of 3.
void FrontEndChannel_1::readOvsStats(OvsStats& stats)
{
    LogEntry("FrontEndChannel_1::readOvsStats");
    std::vector<RegisterAccess> records;
    for (uint32_t line = 0; line < lines; ++line) {
        records.push_back(Capture(OvsFifoStatus(line)));
    }
    frontEnd->dataClient()->read(records.data(), static_cast<int32_t>(records.size()));
    stats.count = lines;
    for (uint32_t line = 0; line < lines; ++line) {
        const uint32_t value = records[line].value;
        stats.entries[line].high = (value >> 15 & 1) != 0 ? 1 : 0;
        stats.entries[line].full = (value >> 9 & 1) != 0 ? 1 : 0;
        stats.entries[line].count = static_cast<int32_t>(value & 0x1FF);
    }
}

// Waits until every line's FIFO is full, then moves wordsPerLine words of each into its sample
// buffer. It relies on a trigger having been given; without one it runs out of rounds and raises
// eFAIL.
void FrontEndChannel_1::readOvs()
{
    LogEntry("FrontEndChannel_1::readOvs");
    OvsStats stats(lines);
    for (uint32_t round = 0; round < kFillRounds; ++round) {
        readOvsStats(stats);
        if (stats.allFull()) {
            break;
        }
        std::this_thread::sleep_for(kFillPause);
    }
    // The loop also ends when its rounds are used up, so the last status read decides whether the
    // FIFOs filled.
    if (!stats.allFull()) {
        Raise(__LINE__, Exception::eFAIL, "ovs fifo failed to fill");
    }
    for (uint32_t line = 0; line < lines; ++line) {
        uint16_t* words = requireLineSamples(line);
        RegisterAccess* records = lineAccess[line].get();
        // The drain of clearOvs addressed these; a read on its own needs them too.
        std::fill(records, records + wordsPerLine, Capture(OvsFifoData(line)));
        frontEnd->dataClient()->read(records, static_cast<int32_t>(wordsPerLine));
        for (uint32_t word = 0; word < wordsPerLine; ++word) {
            // A sample word is 16 bits wide, so only the lower half of the 32-bit record is kept.
            words[word] = static_cast<uint16_t>(records[word].value & 0xFFFF);
        }
    }
}

// The order matters: old words are drained first so they cannot mix with new samples, then the
// trigger starts the filling that readOvs waits for. The sample buffers hold the result until the
// next capture.
void FrontEndChannel_1::captureOvs()
{
    LogEntry("FrontEndChannel_1::captureOvs");
    clearOvs();
    triggerOvs();
    readOvs();
}

// Puts bit 15 of the error status into bit 31 and keeps the line errors at their LineMask
// positions. With three lines, a status of 0x8000 and line errors of 0x4001 give 0x80004000: bit 0
// is outside the mask. The mask stays below bit 16, so the two parts cannot overlap.
uint32_t FrontEndChannel_1::readOvsError()
{
    RegisterAccess records[] = {Capture(OvsErrorStatus(channelIndex)), Capture(OvsLineErrors(channelIndex))};
    frontEnd->dataClient()->read(records, static_cast<int32_t>(std::size(records)));
    return (records[0].value >> 15 & 1) << 31 | (records[1].value & LineMask(lines));
}

void FrontEndChannel_1::clearOvsError()
{
    LogEntry("FrontEndChannel_1::clearOvsError");
    RegisterAccess records[] = {Capture(OvsErrorStatus(channelIndex), LineMask(lines)),
                                Capture(OvsLineErrors(channelIndex), kClearLineErrors)};
    frontEnd->dataClient()->write(records, static_cast<int32_t>(std::size(records)));
}

uint32_t FrontEndChannel_1::disableClock()
{
    RegisterAccess record = Capture(CalA(channelIndex, 0));
    frontEnd->dataClient()->read(&record, 1);
    const uint32_t previous = record.value;
    record.value = previous & ~0x8000u;
    frontEnd->dataClient()->write(&record, 1);
    QX_FRONT_END_LOG(uLogger::kMessage, "disabled clock [0x%08x]=0x%04x", record.address, record.value);
    return previous;
}

// Clears bit 0 of the control register, keeping the others, and lets the link go idle before
// looking at the reset flag. If it does not go idle, waitIdle throws and the reset step is not
// reached.
void FrontEndChannel_1::disableStm()
{
    RegisterAccess record = Capture(StmControl(channelIndex));
    frontEnd->dataClient()->read(&record, 1);
    record.value &= ~1u;
    frontEnd->dataClient()->write(&record, 1);
    QX_FRONT_END_LOG(uLogger::kMessage, "disabled [0x%08x]=0x%04x", record.address, record.value);
    waitIdle(kIdleTries);
    resetIfFlagged();
}

// Acts only when bit 1 of the second block's status is set. The reset is a pulse, 4 and then 0,
// sent as two separate writes.
void FrontEndChannel_1::resetIfFlagged()
{
    RegisterAccess status = {kSecondBlockAccess, kSecondBlockStatus, 0};
    frontEnd->dataClient()->read(&status, 1);
    if ((status.value & 2) == 0) {
        return;
    }
    RegisterAccess pulse = {kSecondBlockAccess, kSecondBlockControl, kSecondBlockReset};
    frontEnd->dataClient()->write(&pulse, 1);
    pulse.value = 0;
    frontEnd->dataClient()->write(&pulse, 1);
}

// The first look comes without a pause, so 10 tries sleep 9 times. With 0 tries it raises the
// timeout at once.
void FrontEndChannel_1::waitIdle(uint32_t tries)
{
    for (uint32_t attempt = 0; attempt < tries; ++attempt) {
        if (attempt != 0) {
            std::this_thread::sleep_for(kIdlePause);
        }
        RegisterAccess record = Capture(LinkStatus(channelIndex));
        frontEnd->dataClient()->read(&record, 1);
        // Idle means bit 7 set and bits 0 to 4 clear; bits 5 and 6 are ignored. So 0x80 and 0xE0
        // pass, while 0x81 does not.
        if ((record.value & 0x9F) == 0x80) {
            return;
        }
    }
    Raise(__LINE__, Exception::eFAIL, "timeout waiting for rivo comms to go idle");
}

// Reads the registers in one request and writes one "address=value" line for each in the order of
// DumpedRegisters. The line break comes before each entry, so the file starts with an empty line.
void FrontEndChannel_1::logRegs()
{
    LogEntry("FrontEndChannel_1::logRegs");
    const std::vector<uint32_t> addresses = DumpedRegisters(channelIndex);
    std::vector<RegisterAccess> records;
    for (uint32_t address : addresses) {
        records.push_back(Capture(address));
    }
    frontEnd->dataClient()->read(records.data(), static_cast<int32_t>(records.size()));
    std::string text;
    for (const RegisterAccess& record : records) {
        AppendFormatted(text, "\n0x%08x=", record.address);
        AppendFormatted(text, "0x%04x", record.value);
    }
    DumpFile dump(file + ".reg.txt");
    dump.write(text + "\n");
    dump.close();
}

void FrontEndChannel_1::logOvs(const Cal& cal, const char* suffix)
{
    LogEntry("FrontEndChannel_1::logOvs");
    std::vector<const uint16_t*> samples;
    // The buffers are looked up once here, so the loop over the samples below can index them
    // directly.
    for (uint32_t line = 0; line < lines; ++line) {
        samples.push_back(requireLineSamples(line));
    }
    // A null suffix falls back to ".cap.txt".
    DumpFile dump(file + (suffix != nullptr ? suffix : ".cap.txt"));
    std::string text;
    formatFrequencies(text);
    for (uint32_t line = 0; line < lines; ++line) {
        const ProcCal& proc = cal.procs[line];
        AppendFormatted(text, "P%d : rcvrpin=%d,filter=%d,plateau=%d,debounce=%d,delay=%d,stretch=%d,enable=%d\n",
                        static_cast<int>(line), proc.rcvrpin, proc.filter, proc.plateau, proc.debounce, proc.delay,
                        proc.stretch, proc.enable);
    }
    for (uint32_t line = 0; line < lines; ++line) {
        AppendFormatted(text, "P%d ", static_cast<int>(line));
    }
    text += "Sample\n";
    const uint32_t total = wordsPerLine * bitsPerWord;
    for (uint32_t sample = 0; sample < total; ++sample) {
        for (const uint16_t* words : samples) {
            // Lowest bit first: with 16 bits a word, sample 18 is bit 2 of word 1. The width of
            // three characters keeps the values under the "P0 " headings.
            AppendFormatted(text, "%2d ", words[sample / bitsPerWord] >> (sample % bitsPerWord) & 1);
        }
        AppendFormatted(text, "%4d\n", static_cast<int>(sample));
    }
    dump.write(text);
    dump.close();
}

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
