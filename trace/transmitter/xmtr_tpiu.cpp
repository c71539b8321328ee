// The full TPIU transmitter: register access, the formatter, the channel
// sequences and the settings. Initialize is in xmtr_tpiu_device.cpp, the pin
// multiplexer in xmtr_tpiu_pins.cpp, the reduced variants in
// xmtr_tpiu_light.cpp.
#include "xmtr_tpiu.h"

#include <algorithm>
#include <iterator>

#include "EmuTgtLink.h"
#include "lumenToolsError.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using Qx::Kel::Lumen::lumenToolsError;
using QX_KEL::uLogger;
using namespace TpiuRegister;

constexpr const char* kTitle = "XmtrTPIUTrace";
constexpr const char* kReadFailed = "Memory read failed";
constexpr const char* kWriteFailed = "Memory write failed";
constexpr const char* kDisconnected = "Cannot program trace. Target is disconnected.";
// Register accesses transfer one whole 32-bit word, matching the uint32_t buffers they use.
constexpr uint32_t kAccessBytes = 4;

// Formatter status reads before a wait gives up; back to back, so the time
// out is that of the reads through the adapter.
constexpr int kFormatterPolls = 100;

// The largest period SetSyncPeriod accepts. GetFrameSyncArray reports the same number as its
// count.
constexpr uint32_t kLongestSyncPeriod = 2047;
constexpr uint32_t kOwnershipReleaseTags = 0x1040;

// Offsets from tpiuBase_, used only to name registers in the access records. A register that is
// not listed can still be read and written.
const struct {
    uint32_t offset;
    const char* name;
} kRegisterNames[] = {
    {0x000, "SUPPORTED_PORT_SIZE"}, {0x004, "SET_PORT_SIZE"},     {0x010, "SYNC_PRESCALE"},
    {0x0F0, "PIN_PROTOCOL_REG"},    {0x100, "SUPPORTED_TRIG_MODE"}, {0x104, "TRIG_COUNTER"},
    {0x108, "CNT_MULTIPLIER"},      {0x200, "SUPPORTED_PARTERN"}, {0x204, "PARTERN_CONTROL"},
    {0x208, "PARTERN_CONTER"},      {0x300, "FORMATER_STATUS"},   {0x304, "FORMATER_CONTROL"},
    {0x308, "SYNC_COUNTER"},        {0xFA0, "CLAIM_TAG_SET_REG"}, {0xFA4, "CLAIM_TAG_CLEAR_REG"},
    {0xFB0, "LOCK_CNTL_REG"},       {0xFB4, "LOCK_STAT_REG"},
};

// A test pattern number, and its bit both in the supported patterns and in
// the pattern control word.
const struct {
    int pattern;
    // The number is not the shift: pattern 4 is bit 3, or 0x8, and pattern 0 is bit 2, or 0x4.
    uint32_t bit;
} kTestPatterns[] = {{0, 1u << 2}, {4, 1u << 3}, {1, 1u << 0}};
// Covers the bits of all table rows, so clearing it drops any earlier choice. kPatternContinuous
// lies outside it.
constexpr uint32_t kPatternSelection = 0xF;
constexpr uint32_t kPatternContinuous = 1u << 17;

const unsigned kTimestampPrescales[] = {1, 4, 16, 64};

// Checks of this kind are passed to AskExportsWithMessage to decide which results count as
// failures for one operation.
bool FailsUnlessOkOrNotProvided(eResult result)
{
    return result != XMTR_OK && result != XMTR_NOT_PROVIDED;
}

// The most lenient check: every result other than XMTR_FAILED passes, including XMTR_NOT_PROVIDED.
bool FailsWhenFailed(eResult result)
{
    return result == XMTR_FAILED;
}

}  // namespace

// Each step has its own try block, so one failure does not skip the next, and no exception leaves
// the destructor, which would end the program. The formatter is stopped before formatting is
// switched off, and ownership and the DRM are given up only after these register writes.
XmtrTPIUTrace::~XmtrTPIUTrace()
{
    // Runs with this class's formatter steps for all three transmitters.
    try {
        // Can throw for a failed access, a disconnected target or a formatter that does not stop
        // within the polls.
        StopFlush();
    } catch (...) {
        LogTransmitterRecord(uLogger::kError, "TPIU_XMTR: Exception caught StopFlush");
    }
    try {
        DisableFormatter();
    } catch (...) {
        LogTransmitterRecord(uLogger::kError, "TPIU_XMTR: Exception caught DisableFormatter");
    }
    try {
        // A refused write comes back as a nonzero result and is recorded here, but a disconnected
        // target still throws from CanAccess, so the try block is needed as well.
        if (WriteRegister(kOwnershipReleaseTags, tpiuBase_ + kClaimTagSet, page_) != 0) {
            LogTransmitterRecord(uLogger::kError, "TPIU_XMTR: Error in releasing ownership - %s", kWriteFailed);
        }
    } catch (...) {
        LogTransmitterRecord(uLogger::kError, "TPIU_XMTR: Exception caught release ownership");
    }
    try {
        ReleaseDRM();
    } catch (...) {
        LogTransmitterRecord(uLogger::kError, "TPIU_XMTR: Exception caught release DRM");
    }
}

eResult XmtrTPIUTrace::ReservedTpiuSlot52()
{
    return XMTR_OK;
}

// Tells two cases apart: without an adapter it returns false, which the register functions turn
// into -1, while a disconnected target throws. Their callers must therefore expect both a -1 and
// an exception.
bool XmtrTPIUTrace::CanAccess()
{
    if (adapter_ == nullptr) {
        return false;
    }
    if (!adapter_->IsConnected()) {
        LogTransmitterRecord(uLogger::kError, "XmtrTPIUTrace: %s", kDisconnected);
        throw lumenToolsError(kTitle, kDisconnected, lumenToolsError::Error);
    }
    return true;
}

int XmtrTPIUTrace::ReadRegister(uint32_t* value, uint32_t address, uint16_t page)
{
    // CanAccess has to come first, since the short circuit keeps a null adapter_ from being used.
    if (!CanAccess() || adapter_->ReadMemory(value, address, kAccessBytes, page) != 0) {
        return -1;
    }
    // Recorded only after a successful read, so the logged value really came from the target.
    LogTransmitterRecord(uLogger::kMessage, "XmtrTPIUTrace: TPIU Memory Read: Reg %s, Address= 0x%x, Data= 0x%x\t\t",
                         GetRegisterName(address), address, *value);
    return 0;
}

int XmtrTPIUTrace::WriteRegister(uint32_t value, uint32_t address, uint16_t page)
{
    if (!CanAccess() || adapter_->WriteMemory(&value, address, kAccessBytes, page) != 0) {
        return -1;
    }
    LogTransmitterRecord(uLogger::kMessage, "XmtrTPIUTrace: TPIU Memory Write: Reg %s, Address= 0x%x, Data= 0x%x\t\t",
                         GetRegisterName(address), address, value);
    return 0;
}

const char* XmtrTPIUTrace::GetRegisterName(uint32_t address)
{
    // Takes an absolute address: tpiuBase_ + 0x304 gives 0x304 and the name FORMATER_CONTROL.
    const uint32_t offset = address - tpiuBase_;
    for (const auto& known : kRegisterNames) {
        if (known.offset == offset) {
            return known.name;
        }
    }
    return "Unknown register";
}

void XmtrTPIUTrace::ThrowError(const char* text)
{
    throw lumenToolsError(kTitle, text, lumenToolsError::Internal);
}

void XmtrTPIUTrace::Fail(const char* record, const char* text)
{
    // The record is passed as an argument to "%s", so a percent sign in it is not read as a
    // format.
    LogTransmitterRecord(uLogger::kError, "%s", record);
    ThrowError(text);
    // No transmitter's ThrowError returns.
    __builtin_unreachable();
}

// errorRecord is a format with one %s for the reason. It is used only when the read returns an
// error; a disconnected target throws earlier, without this record.
uint32_t XmtrTPIUTrace::ReadStep(uint32_t offset, const char* errorRecord)
{
    uint32_t value = 0;
    if (ReadRegister(&value, tpiuBase_ + offset, page_) != 0) {
        LogTransmitterRecord(uLogger::kError, errorRecord, kReadFailed);
        ThrowError(kReadFailed);
    }
    return value;
}

// For writes that a sequence cannot do without: the exception keeps the later steps from running
// on a half-programmed port.
void XmtrTPIUTrace::WriteStep(uint32_t offset, uint32_t value, const char* errorRecord)
{
    if (!TryWriteStep(offset, value, errorRecord)) {
        ThrowError(kWriteFailed);
    }
}

// Leaves the decision to the caller, as a refused write is recorded and returned as false. A
// disconnected target throws even here.
bool XmtrTPIUTrace::TryWriteStep(uint32_t offset, uint32_t value, const char* errorRecord)
{
    if (WriteRegister(value, tpiuBase_ + offset, page_) != 0) {
        LogTransmitterRecord(uLogger::kError, errorRecord, kWriteFailed);
        return false;
    }
    return true;
}

// The formatter.

void XmtrTPIUTrace::ForceFlush()
{
    // The register is read first so that its other bits survive the write. The result stays in
    // formatterControl_, from which DisableFormatter later works.
    formatterControl_ = ReadStep(kFormatterControl, "TPIU_XMTR: Error in ForceFlush() 1 - %s");
    formatterControl_ |= kManualFlush;
    WriteStep(kFormatterControl, formatterControl_, "TPIU_XMTR: Error in ForceFlush() 2 - %s");
}

// Stops the test pattern, then drains and stops the formatter. On return it has been seen stopped;
// otherwise an exception was thrown.
void XmtrTPIUTrace::StopFlush()
{
    // Written even if the formatter turns out to be stopped already. Only the register is cleared:
    // patternControl_ keeps the chosen pattern so that ProgramChannel can write it back.
    WriteStep(kPatternControl, 0, "TPIU_XMTR: Error in DisablePattern() - %s");
    if (IsStopped()) {
        return;
    }
    formatterControl_ = ReadStep(kFormatterControl, "TPIU_XMTR: Error in StopFlush() 1 - %s");
    formatterControl_ |= kStopOnFlush;
    // The stop condition is written on its own before the flush is requested, so it is already in
    // force when the flush completes. With the order reversed the flush could end without stopping
    // the formatter, and the wait below would time out.
    WriteStep(kFormatterControl, formatterControl_, "TPIU_XMTR: Error in StopFlush() 2 - %s");
    formatterControl_ |= kManualFlush;
    WriteStep(kFormatterControl, formatterControl_, "TPIU_XMTR: Error in StopFlush() 3 - %s");
    WaitForStop();
}

void XmtrTPIUTrace::DisableFormatter()
{
    // Works on the stored word without reading the register, so the other bits written are those
    // of the last read or change, such as the stop and flush bits left by StopFlush.
    formatterControl_ &= ~(kEnableFormatting | kContinuousFormatting);
    WriteStep(kFormatterControl, formatterControl_, "TPIU_XMTR: Error in DisableFormatter() - %s");
}

bool XmtrTPIUTrace::IsStopped()
{
    return (ReadStep(kFormatterStatus, "TPIU_XMTR: Error in IsStopped() - %s") & kFormatterStopped) != 0;
}

// Returns at the first status read that shows the formatter running and gives up after 100. Each
// poll is a full register read, which can itself throw.
void XmtrTPIUTrace::WaitForStart()
{
    for (int poll = 0; poll < kFormatterPolls; ++poll) {
        if (!IsStopped()) {
            return;
        }
    }
    Fail("TPIU_XMTR: Timeout in WaitForStart()", "Timeout waiting for TPIU formatter to run");
}

void XmtrTPIUTrace::WaitForStop()
{
    for (int poll = 0; poll < kFormatterPolls; ++poll) {
        if (IsStopped()) {
            return;
        }
    }
    Fail("TPIU_XMTR: Timeout in WaitForStop()", "Timeout waiting for TPIU formatter to stop");
}

// The channel sequences.

eResult XmtrTPIUTrace::ProgramChannel(int channel)
{
    // The formatter must be stopped before the port size and pattern change under it. As this also
    // clears the pattern register, the pattern control word has to be written afterwards.
    StopFlush();
    // SetPortWidth, SetTestMode and SetSyncPeriod only store their words in this object; the port
    // registers receive them in this sequence, so a changed setting needs another ProgramChannel.
    WriteStep(kSetPortSize, portSizeWord_, "TPIU_XMTR: Error in ProgramChannel() 2 - %s");
    WriteStep(kPatternControl, patternControl_, "TPIU_XMTR: Error in ProgramChannel() 3 - %s");
    WriteStep(kPatternCounter, patternRepeatCount_, "TPIU_XMTR: Error in ProgramChannel() 4 - %s");
    WriteStep(kSyncCounter, syncCount_, "TPIU_XMTR: Error in ProgramChannel() 5 - %s");
    // The exports follow once the port registers are written, so a register failure keeps them
    // from being programmed.
    AskExports(channel, false, "TPIU_XMTR: Error in ProgramChannel() for channel %d", "Failed to ProgramControl",
               [](CExportBase& exportObject) { return exportObject.ProgramChannel(); });
    return XMTR_OK;
}

eResult XmtrTPIUTrace::EnablePort(int channel)
{
    AskExports(channel, false, "TPIU_XMTR: Error in EnablePort() for  channel %d", "Failed to EnablePort",
               [](CExportBase& exportObject) { return exportObject.EnablePort(); });
    return XMTR_OK;
}

eResult XmtrTPIUTrace::FlushBuffer(int channel)
{
    // The exports are asked before the port is flushed, and the check here treats everything
    // except XMTR_OK as a failure, XMTR_NOT_PROVIDED included.
    AskExportsWithMessage(channel, "TPIU_XMTR: Error in FlushBuffer() for  channel %d", "FlushBuffer failed.",
                          [](eResult result) { return result != XMTR_OK; },
                          [](CExportBase& exportObject, const char** message) {
                              return exportObject.FlushBuffer(message);
                          });
    ForceFlush();
    // Read once to let the flush reach the port; the status is not used.
    ReadStep(kFormatterStatus, "TPIU_XMTR: Error in FlushBuffer() when reading formatter status register- %s");
    return XMTR_OK;
}

eResult XmtrTPIUTrace::ShutdownPort(int channel)
{
    AskExports(channel, false, "TPIU_XMTR: Error in ShutdownPort() for  channel %d", "Failed to ShutdownPort",
               [](CExportBase& exportObject) { return exportObject.ShutdownPort(); });
    // The port stops after its exports have been asked to shut down, so the final flush comes
    // after their part.
    StopFlush();
    // Forgets the chosen pattern, so a later ProgramChannel writes 0 unless SetTestMode has been
    // called again.
    patternControl_ = 0;
    return XMTR_OK;
}

// The settings. A refused value changes nothing.

eResult XmtrTPIUTrace::SetPortWidth(int, int width)
{
    // Widths outside 1 to 32 have no bit in the supported sizes.
    if (width < 1 || width > 32 || (supportedPortSizes_ & (1u << (width - 1))) == 0) {
        LogTransmitterRecord(uLogger::kError, "TPIU_XMTR: Error in SetPortWidth() - %s %d", "Invalid port size", width);
        ThrowError("Invalid port size");
    }
    // The size is kept as a single bit, in the same form as the supported sizes: width 4 gives 0x8
    // and width 32 gives 0x80000000. The range check above keeps the shift within 0 to 31.
    portSizeWord_ = 1u << (width - 1);
    LogTransmitterRecord(uLogger::kMessage, "TPIU_XMTR: SetPortWidth() - width = %d, m_nCurrentPortWidth = 0x%x", width,
                         portSizeWord_);
    return XMTR_OK;
}

eResult XmtrTPIUTrace::SetTestMode(int, _eTraceMode mode, int pattern)
{
    // The end pointer stands for "no such pattern", so it must not be dereferenced before the
    // checks below have ruled it out.
    const auto* selected = std::end(kTestPatterns);
    for (const auto* row = std::begin(kTestPatterns); row != std::end(kTestPatterns); ++row) {
        if (row->pattern == pattern) {
            selected = row;
        }
    }
    // A listed pattern the port does not support is refused in every mode. An unlisted number is
    // refused only in test pattern mode, where its bit would be needed.
    if (selected != std::end(kTestPatterns) && (supportedPatterns_ & selected->bit) == 0) {
        LogTransmitterRecord(uLogger::kError, "TPIU_XMTR: Error in SetTestMode() - %s, %d", "Invalid test pattern number",
                             pattern);
        ThrowError("Invalid test pattern number");
    }
    if (mode == TRACE_MODE_TEST_PATTERN && selected == std::end(kTestPatterns)) {
        ThrowError("Invalid test pattern number");
    }
    patternControl_ &= ~kPatternSelection;
    if (mode == TRACE_MODE_TEST_PATTERN) {
        // Pattern 4 on an empty control word gives 0x8 | 0x20000 = 0x20008.
        patternControl_ |= selected->bit | kPatternContinuous;
    }
    return XMTR_OK;
}

eResult XmtrTPIUTrace::SetFunctionMode(int channel, _eTraceMode mode)
{
    // Turning tracing off only clears the stored pattern control; neither the exports nor the
    // register are touched here. Other modes leave the pattern alone and go to the exports.
    if (mode == TRACE_MODE_NONE) {
        patternControl_ = 0;
        return XMTR_OK;
    }
    AskExportsWithMessage(channel, "TPIU_XMTR: Error in SetFunctionMode() for  channel %d", "SetFunctionMode failed.",
                          FailsUnlessOkOrNotProvided, [mode](CExportBase& exportObject, const char** message) {
                              return exportObject.SetFunctionMode(mode, message);
                          });
    return XMTR_OK;
}

eResult XmtrTPIUTrace::SetSyncPeriod(int channel, unsigned period)
{
    // The limit is inclusive: 2047 passes, 2048 throws, and 0 is accepted too.
    if (period > kLongestSyncPeriod) {
        Fail("TPIU_XMTR: Error in SetSyncPeriod() - Invalid Sync Clock value", "Invalid Sync Clock value");
    }
    // Stored before the exports are asked, so the new period stays even if one of them then fails.
    syncCount_ = period;
    AskExportsWithMessage(channel, "TPIU_XMTR: Error in SetSyncPeriod() for  channel %d", "SetSyncPeriod failed.",
                          FailsWhenFailed, [period](CExportBase& exportObject, const char** message) {
                              return exportObject.SetSyncPeriod(period, message);
                          });
    return XMTR_OK;
}

eResult XmtrTPIUTrace::SetTimestampPrescale(int channel, unsigned prescale)
{
    // Only the listed values match, with no rounding: 16 passes, 8 is refused.
    if (std::find(std::begin(kTimestampPrescales), std::end(kTimestampPrescales), prescale) ==
        std::end(kTimestampPrescales)) {
        Fail("TPIU_XMTR: Error in SetTimestampPrescalae() - Invalid Timestamp Prescalar", "Invalid Timestamp Prescalar");
    }
    timestampPrescale_ = prescale;
    AskExportsWithMessage(channel, "TPIU_XMTR: Error in SetTimestampPrescalae() for  channel %d",
                          "SetTimestampPrescale failed.", FailsWhenFailed,
                          [prescale](CExportBase& exportObject, const char** message) {
                              return exportObject.SetTimestampPrescale(prescale, message);
                          });
    return XMTR_OK;
}

// Answers for the port itself, without asking the exports of the channel.
eResult XmtrTPIUTrace::SetFCKDivideFactorEx(int, int)
{
    return XMTR_NOT_PROVIDED;
}

eResult XmtrTPIUTrace::SetPinProtocol(int, int)
{
    return XMTR_NOT_PROVIDED;
}

// The answers.

eResult XmtrTPIUTrace::GetPortWidth(int, int* width)
{
    *width = static_cast<int>(portSizeWord_);
    return XMTR_OK;
}

eResult XmtrTPIUTrace::GetNumberOfFCKClockSteps(int, int* count)
{
    *count = 1;
    return XMTR_OK;
}

// A null array with a count of 0 says that there is no list of factors to choose from.
eResult XmtrTPIUTrace::GetDivideFactorArray(int, const float** array, int* count)
{
    *array = nullptr;
    *count = 0;
    return XMTR_OK;
}

// The count is the longest sync period and not an array length: the array is null, so a caller
// must not index it by this count.
eResult XmtrTPIUTrace::GetFrameSyncArray(int, const int** array, int* count)
{
    *array = nullptr;
    *count = static_cast<int>(kLongestSyncPeriod);
    return XMTR_OK;
}

eResult XmtrTPIUTrace::GetXmtrCharacter(int, unsigned* character)
{
    // Bit 3: the receiver flushes the port after a trigger.
    *character = 8;
    return XMTR_OK;
}

// The pin count is the position of the highest supported size: 0x0000000F has 28 leading zeros and
// gives 4, 0x8000000F has none and gives 32. Zero is handled apart because __builtin_clz is
// undefined for it; the answer is then 32.
eResult XmtrTPIUTrace::GetTracePinCnt(int, unsigned* count)
{
    *count = supportedPortSizes_ == 0 ? 32 : 32 - static_cast<unsigned>(__builtin_clz(supportedPortSizes_));
    return XMTR_OK;
}

eResult XmtrTPIUTrace::GetTraceType(int, _eTraceType* type)
{
    *type = TRACE_TYPE_TPIU;
    return XMTR_OK;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
