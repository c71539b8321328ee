// The reduced TPIU transmitters: XmtrTPIUTrace_light drives the parallel
// port (pin protocol 0, port size, prescaler) without formatter waits, and
// XmtrTPIUTrace_swo the serial-wire output (its pin protocol and prescaler,
// the formatter off). Both ask only the first export of a channel.
#include <iterator>

#include "xmtr_tpiu.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using QX_KEL::uLogger;
using namespace TpiuRegister;

constexpr uint32_t kParallelPortProtocol = 0;
// SET_PORT_SIZE reads back only the low four bits of what was written.
constexpr uint32_t kPortSizeReadBackMask = 0xF;
// The widths the port can take; any other width gives this word.
const int kPortWidths[] = {1, 2, 3, 4};
constexpr uint32_t kOtherWidthWord = 16;
constexpr int kLargestDivisionStep = 8190;

}  // namespace

eResult XmtrTPIUTrace_light::ReservedTpiuSlot65()
{
    return XMTR_OK;
}

// Exports are asked first, so a refusal throws before any TPIU register is touched; a channel
// without exports goes straight on to the registers. Failures end in two ways: the unlock, the
// read-back and its comparison throw, while the other register writes log and return
// XMTR_FAILED_SILENT.
eResult XmtrTPIUTrace_light::ProgramChannel(int channel)
{
    AskExports(channel, true, "TPIU_XMTR: Error in ProgramChannel() for  channel %d", "Failed to program port",
               [](CExportBase& exportObject) { return exportObject.ProgramChannel(); });
    WriteStep(kLockControl, kLockKey, "TPIU_XMTR: Error 0 in ProgramChannel() - %s");
    // The || stops at the first failed write, so the port size is not written when the pin
    // protocol was refused.
    if (!TryWriteStep(kPinProtocol, kParallelPortProtocol, "TRACE_XMTR: Error in ProgramChannel() 1 - %s") ||
        !TryWriteStep(kSetPortSize, portSizeWord_, "TRACE_XMTR: Error in ProgramChannel() 2 - %s")) {
        return XMTR_FAILED_SILENT;
    }
    const uint32_t readBack = ReadStep(kSetPortSize, "TPIU_XMTR: Error in ProgramChannel() 3 - %s");
    // Only the read-back is masked, so a word above 15 can never match. Width 4 gives word 8 and
    // can pass; width 5 gives word 16, and the comparison throws before the prescaler is written.
    if ((readBack & kPortSizeReadBackMask) != portSizeWord_) {
        Fail("TPIU_XMTR: Error in ProgramChannel() 4 - Read verification failed", "Read verification failed");
    }
    if (!TryWriteStep(kSyncPrescale, prescaler_, "TRACE_XMTR: Error in ProgramChannel() 6 - %s")) {
        return XMTR_FAILED_SILENT;
    }
    return XMTR_OK;
}

eResult XmtrTPIUTrace_light::EnablePort(int channel)
{
    // The fresh read replaces the cached word, which ShutdownPort later writes back with the flush
    // bit added.
    formatterControl_ = ReadStep(kFormatterControl, "TPIU_XMTR: Error in EnablePort() 1 - %s");
    // Kept for the next write of the control register, not written here.
    if (page_ == 0) {
        formatterControl_ |= kEnableFormatting;
    }
    AskExports(channel, true, "TPIU_XMTR: Error in EnablePort() for  channel %d", "Failed to enable port",
               [](CExportBase& exportObject) { return exportObject.EnablePort(); });
    return XMTR_OK;
}

eResult XmtrTPIUTrace_light::ShutdownPort(int channel)
{
    AskExports(channel, true, "TPIU_XMTR: Error in ShutdownPort() for  channel %d", "Failed to shut down port",
               [](CExportBase& exportObject) { return exportObject.ShutdownPort(); });
    // The flush bit goes out with the cached control bits, then leaves the cache so that a later
    // write does not request another flush. The second write clears the whole register, while the
    // cache keeps its other bits until EnablePort reads the register again.
    formatterControl_ |= kManualFlush;
    WriteStep(kFormatterControl, formatterControl_, "TPIU_XMTR: Error in FlushBuffer() - %s");
    formatterControl_ &= ~kManualFlush;
    if (!TryWriteStep(kFormatterControl, 0, "TRACE_XMTR: Error in ProgramChannel() 8 - %s")) {
        return XMTR_FAILED_SILENT;
    }
    return XMTR_OK;
}

// Refused without touching the stored pattern state.
eResult XmtrTPIUTrace_light::SetTestMode(int, _eTraceMode, int)
{
    return XMTR_NOT_SUPPORTED;
}

eResult XmtrTPIUTrace_light::SetSyncPeriod(int, unsigned)
{
    return XMTR_NOT_SUPPORTED;
}

eResult XmtrTPIUTrace_light::SetFCKDivideFactorEx(int, int value)
{
    if (value > kLargestDivisionStep) {
        LogTransmitterRecord(uLogger::kError, "TRACE_XMTR: Error in SetFCKDivideFactorEx() - %s %d",
                             "Invalid division step", value);
        return XMTR_FAILED_SILENT;
    }
    // Only stored here; the register gets the value at the next ProgramChannel.
    prescaler_ = static_cast<uint32_t>(value);
    return XMTR_OK;
}

// Counts the steps from 0 to 8190, hence 8191.
eResult XmtrTPIUTrace_light::GetNumberOfFCKClockSteps(int, int* count)
{
    *count = kLargestDivisionStep + 1;
    return XMTR_OK;
}

eResult XmtrTPIUTrace_light::SetPortWidth(int, int width)
{
    // Preset for a width that the loop does not find. Width 3 sits at index 2 and gives 1 << 2 =
    // 4. An unlisted width still returns XMTR_OK here and shows up only when ProgramChannel
    // verifies the port size.
    portSizeWord_ = kOtherWidthWord;
    for (std::size_t index = 0; index < std::size(kPortWidths); ++index) {
        if (kPortWidths[index] == width) {
            portSizeWord_ = 1u << index;
        }
    }
    LogTransmitterRecord(uLogger::kMessage, "TPIU_XMTR: SetPortWidth() - width = %d", width);
    return XMTR_OK;
}

eResult XmtrTPIUTrace_light::GetFrameSyncArray(int, const int** array, int* count)
{
    *array = nullptr;
    *count = 0;
    // The null array is paired with a count of 0, so callers must go by the count before reading
    // an entry.
    return XMTR_OK;
}

eResult XmtrTPIUTrace_light::GetTraceType(int, _eTraceType* type)
{
    *type = TRACE_TYPE_TPIU_LITE;
    return XMTR_OK;
}

// Unlike the parallel port, this writes no port size, so a width set through the inherited
// SetPortWidth has no effect on the registers here.
eResult XmtrTPIUTrace_swo::ProgramChannel(int channel)
{
    AskExports(channel, true, "TPIU_XMTR: Error in ProgramChannel() for  channel %d", "Failed to program port",
               [](CExportBase& exportObject) { return exportObject.ProgramChannel(); });
    WriteStep(kLockControl, kLockKey, "TPIU_XMTR: Error 0 in ProgramChannel() - %s");
    // SetPinProtocol already filters its input, but the field is protected and a derived class
    // could set it directly.
    if (pinProtocol_ != 1 && pinProtocol_ != 2) {
        Fail("TRACE_XMTR: Error in ProgramChannel() 0 - Invalid pin protocol", "Invalid pin protocol");
    }
    if (!TryWriteStep(kPinProtocol, static_cast<uint32_t>(pinProtocol_), "TRACE_XMTR: Error in ProgramChannel() 1 - %s") ||
        !TryWriteStep(kSyncPrescale, prescaler_, "TRACE_XMTR: Error in ProgramChannel() 6 - %s")) {
        return XMTR_FAILED_SILENT;
    }
    return XMTR_OK;
}

eResult XmtrTPIUTrace_swo::EnablePort(int channel)
{
    // The value is dropped; a failed read still throws before the formatter is changed or an
    // export is enabled.
    ReadStep(kFormatterControl, "TPIU_XMTR: Error in EnablePort() 1 - %s");
    // Serial-wire output runs without the formatter.
    formatterControl_ = 0;
    WriteStep(kFormatterControl, formatterControl_, "TPIU_XMTR: Error in EnablePort() 2 - %s");
    AskExports(channel, true, "TPIU_XMTR: Error in EnablePort() for  channel %d", "Failed to enable port",
               [](CExportBase& exportObject) { return exportObject.EnablePort(); });
    return XMTR_OK;
}

eResult XmtrTPIUTrace_swo::GetTraceType(int, _eTraceType* type)
{
    *type = TRACE_TYPE_TPIU_SWO;
    return XMTR_OK;
}

eResult XmtrTPIUTrace_swo::SetPinProtocol(int, int protocol)
{
    // A refused protocol leaves the previous one in force, initially 2. An accepted one reaches
    // the register at the next ProgramChannel.
    if (protocol != 1 && protocol != 2) {
        LogTransmitterRecord(uLogger::kError, "TRACE_XMTR: Error in SetPinProtocol() - %s %d", "Invalid pin protocol",
                             protocol);
        return XMTR_FAILED_SILENT;
    }
    pinProtocol_ = protocol;
    return XMTR_OK;
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
