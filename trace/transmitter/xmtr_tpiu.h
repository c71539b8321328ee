// The TPIU transmitters: they program the device's trace port interface unit
// (its port size, formatter, test patterns and clock prescaler) and the trace
// pin multiplexer through the target adapter, so that trace leaves the chip on
// the pins the receiver listens to. Each class derives from the previous one,
// and every operation a class does not give keeps the dispatch of XmtrDummy:
//
//   XmtrTPIUTrace        the full TPIU; stops and starts the formatter and
//                        waits for it (CreateXmtr: type not 0 or 2, mode not 0)
//   XmtrTPIUTrace_light  the reduced TPIU: parallel pin protocol, port size and
//                        prescaler, no formatter waits (type not 0 or 2, mode 0)
//   XmtrTPIUTrace_swo    serial-wire output: pin protocol and prescaler, the
//                        formatter off (type 2)
//
// The virtual operations added below continue the slot order of XmtrDummy;
// never reorder them. For this folder and its tests only.
#pragma once

#include <cstdint>
#include <string>

#include "xmtr_dummy.h"
#include "xmtr_log.h"

namespace Qx {
namespace Kel {
namespace Trace {

// The TPIU registers, as offsets from its base.
namespace TpiuRegister {
constexpr uint32_t kSupportedPortSize = 0x000;
constexpr uint32_t kSetPortSize = 0x004;
constexpr uint32_t kSyncPrescale = 0x010;
constexpr uint32_t kPinProtocol = 0x0F0;
constexpr uint32_t kSupportedTrigMode = 0x100;
constexpr uint32_t kSupportedPattern = 0x200;
constexpr uint32_t kPatternControl = 0x204;
constexpr uint32_t kPatternCounter = 0x208;
constexpr uint32_t kFormatterStatus = 0x300;
constexpr uint32_t kFormatterControl = 0x304;
constexpr uint32_t kSyncCounter = 0x308;
constexpr uint32_t kExternalControl = 0x404;
constexpr uint32_t kClaimTagSet = 0xFA0;
constexpr uint32_t kLockControl = 0xFB0;

constexpr uint32_t kLockKey = 0xC5ACCE55;
// FORMATER_STATUS
constexpr uint32_t kFormatterStopped = 1u << 1;
// FORMATER_CONTROL
constexpr uint32_t kEnableFormatting = 1u << 0;
constexpr uint32_t kContinuousFormatting = 1u << 1;
constexpr uint32_t kManualFlush = 1u << 6;
constexpr uint32_t kStopOnFlush = 1u << 12;
}  // namespace TpiuRegister

// The trace pin multiplexer, as offsets from its base.
namespace PinMux {
constexpr uint32_t kControl = 0x50;
constexpr uint32_t kFirstFunction = 0x80;  // one word per pin, 0 to 31
constexpr uint32_t kPinCount = 32;
}  // namespace PinMux

class XmtrTPIUTrace : public XmtrDummy {
public:
    XmtrTPIUTrace() = default;
    // Stops the formatter, switches it off, gives up the claim and releases
    // the pins; each failure is logged and none escapes.
    ~XmtrTPIUTrace() override;

    eResult Initialize(Qx::Kel::Lumen::TargetAdapter* target) override;
    eResult ReleaseChannel(int channel) override;
    eResult ProgramChannel(int channel) override;
    eResult EnablePort(int channel) override;
    eResult FlushBuffer(int channel) override;
    eResult ShutdownPort(int channel) override;
    eResult SetTestMode(int channel, _eTraceMode mode, int pattern) override;
    eResult SetFCKDivideFactorEx(int channel, int value) override;
    eResult SetSyncPeriod(int channel, unsigned period) override;
    eResult GetPortWidth(int channel, int* width) override;
    eResult GetNumberOfFCKClockSteps(int channel, int* count) override;
    eResult AllocatePin(int channel, ePinUsage usage, int bit, int pin, _eReceiverType receiver) override;
    eResult ReleasePin(int channel, int pin, _eReceiverType receiver) override;
    eResult SetPortWidth(int channel, int width) override;
    eResult SetFunctionMode(int channel, _eTraceMode mode) override;
    eResult GetDivideFactorArray(int channel, const float** array, int* count) override;
    eResult GetFrameSyncArray(int channel, const int** array, int* count) override;
    eResult GetXmtrCharacter(int channel, unsigned* character) override;
    eResult GetTracePinCnt(int channel, unsigned* count) override;
    eResult GetTraceType(int channel, _eTraceType* type) override;
    eResult SetPinProtocol(int channel, int protocol) override;
    eResult SetTimestampPrescale(int channel, unsigned prescale) override;
    eResult EnablePins(int channel) override;

    // Slot 52: no effect.
    virtual eResult ReservedTpiuSlot52();
    // One 32-bit access through the adapter at the address and page: 0, or
    // -1 without an adapter or when the adapter fails. A disconnected target
    // throws (severity Error).
    virtual int ReadRegister(uint32_t* value, uint32_t address, uint16_t page);
    virtual int WriteRegister(uint32_t value, uint32_t address, uint16_t page);
    // The name the access log gives the TPIU register at the address.
    virtual const char* GetRegisterName(uint32_t address);
    // Throws the text with the transmitter's title, severity Internal.
    [[noreturn]] virtual void ThrowError(const char* text);
    virtual void ForceFlush();
    // Stops any test pattern and, when the formatter runs, flushes it with
    // stop-on-flush and waits until it stops.
    virtual void StopFlush();
    virtual void DisableFormatter();
    virtual bool IsStopped();
    virtual void WaitForStart();
    virtual void WaitForStop();
    // Sets the trace pins of the port (enable) or clears them: 0 on success,
    // 1 when the multiplexer's control word cannot be written, -1 when a pin
    // register access fails. Nothing to do without a multiplexer or for a
    // 32-bit port.
    virtual int ProgramDRM(bool enable);
    // Clears the pins and the control word: 1 when the control word cannot
    // be written, else 0.
    virtual int ReleaseDRM();

protected:
    static constexpr uint32_t kNoPinMux = 0xFFFFFFFF;

    // One TPIU register access of a step. A failure logs the step's error
    // record (a format taking "Memory read failed" or "Memory write failed")
    // and throws that text.
    uint32_t ReadStep(uint32_t offset, const char* errorRecord);
    void WriteStep(uint32_t offset, uint32_t value, const char* errorRecord);
    // As WriteStep, but a failure only logs and answers false.
    bool TryWriteStep(uint32_t offset, uint32_t value, const char* errorRecord);
    // Logs the error record and throws the text.
    [[noreturn]] void Fail(const char* record, const char* text);

    // Asks the exports of the channel, all or only the first, in order; a
    // result other than 0 logs the record (a format taking the channel) and
    // throws the failure text.
    template <typename Operation>
    void AskExports(int channel, bool firstOnly, const char* channelRecord, const char* failure,
                    Operation operation);
    // Asks every export with a fresh message pointer; a result that fails
    // logs the record and throws the export's message, or the fallback text
    // when it left none.
    template <typename Operation, typename Fails>
    void AskExportsWithMessage(int channel, const char* channelRecord, const char* fallback, Fails fails,
                               Operation operation);

    Qx::Kel::Lumen::TargetAdapter* adapter_ = nullptr;
    uint32_t tpiuBase_ = 0xE0040000;
    uint16_t page_ = 1;
    uint32_t supportedPortSizes_ = 0;  // bit n: width n + 1
    uint32_t supportedTriggerModes_ = 0;
    uint32_t supportedPatterns_ = 0;
    uint32_t portSizeWord_ = 8;  // bit (width - 1)
    uint32_t patternRepeatCount_ = 0;
    uint32_t patternControl_ = 0x20001;  // bits 0 to 3 the pattern, bit 17 continuous
    uint32_t formatterControl_ = 0;
    uint32_t prescaler_ = 0;
    uint32_t syncCount_ = 0x400;
    uint32_t timestampPrescale_ = 1;
    uint32_t pinMuxBase_ = kNoPinMux;
    bool emu0Allocated_ = false;
    bool emu1Allocated_ = false;
    uint32_t externalControl_ = 0;

private:
    // False without an adapter; a disconnected target throws.
    bool CanAccess();
    // The pin multiplexer, TPIU base, page and external control of the
    // target from the device identifier; what it does not give stays.
    void ReadDeviceData(const char* targetName);
    // Pins 0 and 1 are the EMU0 and EMU1 pins.
    void MarkEmuPin(int pin, bool allocated);
};

class XmtrTPIUTrace_light : public XmtrTPIUTrace {
public:
    XmtrTPIUTrace_light() { prescaler_ = 8; }

    eResult ProgramChannel(int channel) override;
    eResult EnablePort(int channel) override;
    eResult ShutdownPort(int channel) override;
    eResult SetTestMode(int channel, _eTraceMode mode, int pattern) override;
    eResult SetFCKDivideFactorEx(int channel, int value) override;
    eResult SetSyncPeriod(int channel, unsigned period) override;
    eResult GetNumberOfFCKClockSteps(int channel, int* count) override;
    eResult SetPortWidth(int channel, int width) override;
    eResult GetFrameSyncArray(int channel, const int** array, int* count) override;
    eResult GetTraceType(int channel, _eTraceType* type) override;

    void DisableFormatter() override {}
    void WaitForStart() override {}
    void WaitForStop() override {}

    // Slot 65: no effect.
    virtual eResult ReservedTpiuSlot65();
};

class XmtrTPIUTrace_swo : public XmtrTPIUTrace_light {
public:
    XmtrTPIUTrace_swo() { page_ = 0; }

    eResult ProgramChannel(int channel) override;
    eResult EnablePort(int channel) override;
    eResult GetTraceType(int channel, _eTraceType* type) override;
    eResult SetPinProtocol(int channel, int protocol) override;

protected:
    int pinProtocol_ = 2;  // 1 or 2
};

template <typename Operation>
void XmtrTPIUTrace::AskExports(int channel, bool firstOnly, const char* channelRecord, const char* failure,
                               Operation operation)
{
    unsigned cursor = 0;
    while (CExportBase* exportObject = NextExport(channel, &cursor)) {
        if (operation(*exportObject) != XMTR_OK) {
            LogTransmitterRecord(QX_KEL::uLogger::kError, channelRecord, channel);
            ThrowError(failure);
        }
        if (firstOnly) {
            return;
        }
    }
}

template <typename Operation, typename Fails>
void XmtrTPIUTrace::AskExportsWithMessage(int channel, const char* channelRecord, const char* fallback, Fails fails,
                                          Operation operation)
{
    unsigned cursor = 0;
    while (CExportBase* exportObject = NextExport(channel, &cursor)) {
        const char* message = nullptr;
        if (fails(operation(*exportObject, &message))) {
            LogTransmitterRecord(QX_KEL::uLogger::kError, channelRecord, channel);
            ThrowError(message != nullptr ? message : fallback);
        }
    }
}

}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
