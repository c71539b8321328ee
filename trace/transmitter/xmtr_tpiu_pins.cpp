// The trace pins of the TPIU transmitters: the pin multiplexer gives each
// trace pin its function, and the formatter is started once the pins are
// set. Pins 0 and 1 double as the EMU0 and EMU1 debug pins: when a receiver
// takes either for trace, the port moves to pin map B.
#include <algorithm>

#include "EmuTgtLink.h"
#include "xmtr_tpiu.h"

namespace Qx {
namespace Kel {
namespace Trace {

namespace {

using QX_KEL::uLogger;
using namespace TpiuRegister;

// The control word is written with these two values, in this order, before
// the pins are set.
constexpr uint32_t kPinMuxControlSequence[] = {0x60000000, 0x80000000};
// It is written directly, on this page, whatever the TPIU's page.
constexpr uint16_t kPinMuxControlPage = 1;

// Function codes, in the low byte of a pin's function register.
constexpr uint32_t kNoFunction = 0;
constexpr uint32_t kMapADataCode = 7;
constexpr uint32_t kMapBDataCode = 8;
constexpr uint32_t kPin2ControlCode = 10;
constexpr uint32_t kPin3ControlCode = 9;
constexpr uint32_t kFunctionCodeMask = 0xFF;

}  // namespace

eResult XmtrTPIUTrace::EnablePins(int)
{
    if (pinMuxBase_ != kNoPinMux && ProgramDRM(true) != 0) {
        Fail("TPIU_XMTR: Error Fail to program DRM", "Fail to program DRM");
    }
    formatterControl_ = ReadStep(kFormatterControl, "TPIU_XMTR: Error in EnablePort() 1 - %s");
    // A test pattern leaves the formatter as it is.
    if (patternControl_ != 0) {
        return XMTR_OK;
    }
    formatterControl_ &= ~kStopOnFlush;
    formatterControl_ |= kEnableFormatting | kContinuousFormatting;
    WriteStep(kFormatterControl, formatterControl_, "TPIU_XMTR: Error in EnablePort() 2 - %s");
    WaitForStart();
    return XMTR_OK;
}

int XmtrTPIUTrace::ProgramDRM(bool enable)
{
    if (pinMuxBase_ == kNoPinMux) {
        return 0;
    }
    // The port width minus 1; a 32-bit port does not go through the
    // multiplexer.
    const unsigned widthIndex = portSizeWord_ == 0 ? 32 : static_cast<unsigned>(__builtin_ctz(portSizeWord_));
    if (widthIndex >= 31) {
        return 0;
    }
    for (uint32_t control : kPinMuxControlSequence) {
        if (adapter_ == nullptr ||
            adapter_->WriteMemory(&control, pinMuxBase_ + PinMux::kControl, sizeof control, kPinMuxControlPage) != 0) {
            return 1;
        }
    }

    const bool mapB = emu0Allocated_ || emu1Allocated_;
    LogTransmitterRecord(uLogger::kMessage,
                         mapB ? "TPIU_XMTR: ProgramDRM() using map B" : "TPIU_XMTR: ProgramDRM() using map A");
    const unsigned firstPin = mapB ? 0 : 2;
    const uint32_t dataCode = mapB ? kMapBDataCode : kMapADataCode;
    // The data pins and the two control pins; a wide port is cut at the
    // last pin there is.
    const unsigned lastPin = std::min(firstPin + widthIndex + 2, PinMux::kPinCount - 1);
    const auto functionAddress = [this](unsigned pin) { return pinMuxBase_ + PinMux::kFirstFunction + 4 * pin; };

    // Data pins above the port, left from a wider port before, are freed.
    for (unsigned pin = lastPin + 1; pin < PinMux::kPinCount; ++pin) {
        uint32_t function = 0;
        if (ReadRegister(&function, functionAddress(pin), page_) != 0) {
            return -1;
        }
        function &= kFunctionCodeMask;
        if ((function == kMapADataCode || function == kMapBDataCode) &&
            WriteRegister(kNoFunction, functionAddress(pin), page_) != 0) {
            return -1;
        }
    }
    for (unsigned pin = firstPin; pin <= lastPin; ++pin) {
        uint32_t function = kNoFunction;
        if (enable) {
            function = pin == 2 ? kPin2ControlCode : pin == 3 ? kPin3ControlCode : dataCode;
        }
        if (WriteRegister(function, functionAddress(pin), page_) != 0) {
            return -1;
        }
    }
    return 0;
}

int XmtrTPIUTrace::ReleaseDRM()
{
    if (pinMuxBase_ == kNoPinMux) {
        return 0;
    }
    ProgramDRM(false);
    return WriteRegister(0, pinMuxBase_ + PinMux::kControl, page_) != 0 ? 1 : 0;
}

void XmtrTPIUTrace::MarkEmuPin(int pin, bool allocated)
{
    if (pin == 0) {
        emu0Allocated_ = allocated;
    } else if (pin == 1) {
        emu1Allocated_ = allocated;
    }
}

eResult XmtrTPIUTrace::AllocatePin(int channel, ePinUsage usage, int bit, int pin, _eReceiverType receiver)
{
    MarkEmuPin(pin, true);
    return XmtrDummy::AllocatePin(channel, usage, bit, pin, receiver);
}

eResult XmtrTPIUTrace::ReleasePin(int channel, int pin, _eReceiverType receiver)
{
    MarkEmuPin(pin, false);
    return XmtrDummy::ReleasePin(channel, pin, receiver);
}

eResult XmtrTPIUTrace::ReleaseChannel(int channel)
{
    emu0Allocated_ = false;
    emu1Allocated_ = false;
    return XmtrDummy::ReleaseChannel(channel);
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
