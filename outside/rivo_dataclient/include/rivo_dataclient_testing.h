// The capture-probe stand-in rivo_dataclient: its product entry points and
// the controls tests drive it with, in-process through
// RivoDataClientTesting::Controls or, inside the data-server gateway, through
// the scenario file that RIVO_SIM_SCENARIO names (README.md beside this
// folder lists its lines and the access log's).
//
// The simulated probe is one per process: every client createDataClient
// makes shares its registers, capture buffer, faults and access log. The
// controls are safe from any thread.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/held_library.h"
#include "rivo_data_client.h"

// The product entry points, as the gateway binds them (the data client of
// the high-end receiver has a createDataClient of its own type, so they are
// not declared here): createDataClient(1) gives a new client, reading the
// scenario file first; any other kind, a scenario file with a bad line and a
// client made to fail give null. destroyDataClient takes back a client with
// its open channels; null and pointers the library did not make are ignored.
using rivo_createDataClient_t = QX_KEL::RIVO::DataClient* (*)(int);
using rivo_destroyDataClient_t = void (*)(QX_KEL::RIVO::DataClient*);

// Forgets the registers, the capture hardware's signals and faults, the
// capture buffer, the faults, the pending notifications and the access log
// (its file keeps what it has); the clock registers go back to their
// defaults and the link status registers to idle.
QX_EXPORT_C void rivo_sim_Reset();
using rivo_sim_Reset_t = void (*)();
// The probe's reference clock in Hz, its multiplier and divider, in its
// clock registers: 0x08000030 the clock's low half, 0x08000032 its high
// half, 0x08000034 multiplier << 8 | divider (each 8 bits). At first, and
// after rivo_sim_Reset, 50 MHz, 21 and 3 (0xF080, 0x02FA, 0x1503).
QX_EXPORT_C void rivo_sim_SetClock(uint32_t hz, uint32_t multiplier, uint32_t divider);
using rivo_sim_SetClock_t = void (*)(uint32_t, uint32_t, uint32_t);
// The value a register of that access kind and address holds.
QX_EXPORT_C void rivo_sim_SetRegister(uint32_t access, uint32_t address, uint32_t value);
using rivo_sim_SetRegister_t = void (*)(uint32_t, uint32_t, uint32_t);
// The access log, one line an entry, each ended by a line feed; valid until
// the next control.
QX_EXPORT_C const char* rivo_sim_AccessLog();
using rivo_sim_AccessLog_t = const char* (*)();
// The bytes a recording takes: the given bytes repeated (zeros for none),
// `ready` of them in all. Until a channel starts, the capture buffer holds
// them at once: `status` answers the bytes still ready, `request` delivers
// them. Without them (after rivo_sim_Reset) a recording takes the stream of
// the probe model's data lines.
QX_EXPORT_C void rivo_sim_SetCaptureBytes(const unsigned char* bytes, uint32_t length, uint64_t ready);
using rivo_sim_SetCaptureBytes_t = void (*)(const unsigned char*, uint32_t, uint64_t);
// The bytes per second a recording fills the capture buffer with; 0 fills
// it at once.
QX_EXPORT_C void rivo_sim_SetCaptureRate(double bytesPerSecond);
using rivo_sim_SetCaptureRate_t = void (*)(double);
// After a recording's stop, `status` keeps answering the bytes ready but
// `request` delivers none.
QX_EXPORT_C void rivo_sim_SetSilentUpload(bool silent);
using rivo_sim_SetSilentUpload_t = void (*)(bool);
// The error status (0x08008010) and line errors (0x08008020) of channel 0
// that each recording sets as it starts; both 0: none.
QX_EXPORT_C void rivo_sim_SetRecordingErrors(uint32_t errorStatus, uint32_t lineErrors);
using rivo_sim_SetRecordingErrors_t = void (*)(uint32_t, uint32_t);
// From now on the named operation ("connect", "start", ...) throws
// std::runtime_error with the text after logging its call; a null text ends
// that. "createDataClient" makes createDataClient answer null. False for a
// name that is no operation.
QX_EXPORT_C bool rivo_sim_Fail(const char* operation, const char* text);
using rivo_sim_Fail_t = bool (*)(const char*, const char*);
// As rivo_sim_Fail, throwing the kind named: "runtime_error" or
// "DataClient::Exception" (QX_KEL::RIVO::DataClient::Exception). False for
// another kind.
QX_EXPORT_C bool rivo_sim_FailAs(const char* operation, const char* kind, const char* text);
using rivo_sim_FailAs_t = bool (*)(const char*, const char*, const char*);
// The next call of the named operation notifies the open channel's callback:
// kind "status" calls onStatus(value), "message" onMessage(value, first,
// second), "data" onData of value zero bytes. Made on the caller's thread
// while the operation runs, or, with fromThread, on a thread of the stand-in
// once the operation has returned, outside any operation. False for an
// unknown operation or kind.
QX_EXPORT_C bool rivo_sim_Notify(const char* operation, bool fromThread, const char* kind, int32_t value,
                                 const char* first, const char* second);
using rivo_sim_Notify_t = bool (*)(const char*, bool, const char*, int32_t, const char*, const char*);

// The capture hardware (README.md, "The probe model"). The export clock in
// Hz, a square wave on line 0; 0 leaves every line constant.
QX_EXPORT_C void rivo_sim_SetExportClock(double hz);
using rivo_sim_SetExportClock_t = void (*)(double);
// Each read of a frequency count is off by the percentage, up and down in
// turn; 0 for none.
QX_EXPORT_C void rivo_sim_SetFrequencyJitter(double percent);
using rivo_sim_SetFrequencyJitter_t = void (*)(double);
// A line (0 to 7) arrives skew samples late and its high level lasts stretch
// samples longer (shorter when negative). False for another line.
QX_EXPORT_C bool rivo_sim_SetLineSignal(uint32_t line, int32_t skew, int32_t stretch);
using rivo_sim_SetLineSignal_t = bool (*)(uint32_t, int32_t, int32_t);
// The bits ('0' and '1', one a clock edge, repeated) a data line carries
// while the generator is off; null or empty: the pseudo-random stream. False
// for another line or character.
QX_EXPORT_C bool rivo_sim_SetDataBits(uint32_t line, const char* bits);
using rivo_sim_SetDataBits_t = bool (*)(uint32_t, const char*);
// A fault of a line's oversampling FIFO: "none", "never_fills", "stuck".
// False for another line or name.
QX_EXPORT_C bool rivo_sim_SetOvsFault(uint32_t line, const char* fault);
using rivo_sim_SetOvsFault_t = bool (*)(uint32_t, const char*);
// While a pattern source is set a recording takes framed 512-byte packets of
// the pattern instead of its bytes (README.md, "Verification captures"):
// the on-board generator programmed, or, for the next count recordings, the
// pattern a target-side transmitter sends ("f0", "a5", "ramp0", "ramp1" on
// 1, 2 or 4 pins). False for another pattern or pin count.
QX_EXPORT_C bool rivo_sim_SetTargetPattern(const char* name, uint32_t pins, uint32_t count);
using rivo_sim_SetTargetPattern_t = bool (*)(const char*, uint32_t, uint32_t);
// The fault of the next recording of pattern packets: "none", "corrupt_word"
// (one word of the packet given), "idle" (every payload word zero),
// "no_data" (nothing recorded). False for another name.
QX_EXPORT_C bool rivo_sim_SetVerificationFault(const char* fault, uint32_t packet);
using rivo_sim_SetVerificationFault_t = bool (*)(const char*, uint32_t);

namespace RivoDataClientTesting {

// The entry points and controls bound by name, with the library held open
// meanwhile. Throws when the library or an export is missing.
class Controls {
public:
    Controls() : library_("rivo_dataclient", "rivo_dataclient") {}

    QX_KEL::RIVO::DataClient* Create(int kind = 1) const
    {
        return library_.Bind<rivo_createDataClient_t>("createDataClient")(kind);
    }
    void Destroy(QX_KEL::RIVO::DataClient* client) const
    {
        library_.Bind<rivo_destroyDataClient_t>("destroyDataClient")(client);
    }
    void Reset() const { library_.Bind<rivo_sim_Reset_t>("rivo_sim_Reset")(); }
    void SetClock(uint32_t hz, uint32_t multiplier, uint32_t divider) const
    {
        library_.Bind<rivo_sim_SetClock_t>("rivo_sim_SetClock")(hz, multiplier, divider);
    }
    void SetRegister(uint32_t access, uint32_t address, uint32_t value) const
    {
        library_.Bind<rivo_sim_SetRegister_t>("rivo_sim_SetRegister")(access, address, value);
    }
    std::vector<std::string> AccessLog() const
    {
        std::vector<std::string> lines;
        std::istringstream text(library_.Bind<rivo_sim_AccessLog_t>("rivo_sim_AccessLog")());
        for (std::string line; std::getline(text, line);) {
            lines.push_back(line);
        }
        return lines;
    }
    void SetCaptureBytes(const std::string& bytes, uint64_t ready) const
    {
        library_.Bind<rivo_sim_SetCaptureBytes_t>("rivo_sim_SetCaptureBytes")(
            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), ready);
    }
    void SetCaptureRate(double bytesPerSecond) const
    {
        library_.Bind<rivo_sim_SetCaptureRate_t>("rivo_sim_SetCaptureRate")(bytesPerSecond);
    }
    void SetSilentUpload(bool silent) const
    {
        library_.Bind<rivo_sim_SetSilentUpload_t>("rivo_sim_SetSilentUpload")(silent);
    }
    void SetRecordingErrors(uint32_t errorStatus, uint32_t lineErrors) const
    {
        library_.Bind<rivo_sim_SetRecordingErrors_t>("rivo_sim_SetRecordingErrors")(errorStatus, lineErrors);
    }
    bool Fail(const char* operation, const char* text) const
    {
        return library_.Bind<rivo_sim_Fail_t>("rivo_sim_Fail")(operation, text);
    }
    bool FailAs(const char* operation, const char* kind, const char* text) const
    {
        return library_.Bind<rivo_sim_FailAs_t>("rivo_sim_FailAs")(operation, kind, text);
    }
    bool Notify(const char* operation, bool fromThread, const char* kind, int32_t value, const char* first = "",
                const char* second = "") const
    {
        return library_.Bind<rivo_sim_Notify_t>("rivo_sim_Notify")(operation, fromThread, kind, value, first,
                                                                    second);
    }

    void SetExportClock(double hz) const
    {
        library_.Bind<rivo_sim_SetExportClock_t>("rivo_sim_SetExportClock")(hz);
    }
    void SetFrequencyJitter(double percent) const
    {
        library_.Bind<rivo_sim_SetFrequencyJitter_t>("rivo_sim_SetFrequencyJitter")(percent);
    }
    bool SetLineSignal(uint32_t line, int32_t skew, int32_t stretch) const
    {
        return library_.Bind<rivo_sim_SetLineSignal_t>("rivo_sim_SetLineSignal")(line, skew, stretch);
    }
    bool SetDataBits(uint32_t line, const char* bits) const
    {
        return library_.Bind<rivo_sim_SetDataBits_t>("rivo_sim_SetDataBits")(line, bits);
    }
    bool SetOvsFault(uint32_t line, const char* fault) const
    {
        return library_.Bind<rivo_sim_SetOvsFault_t>("rivo_sim_SetOvsFault")(line, fault);
    }

    bool SetTargetPattern(const char* name, uint32_t pins, uint32_t count = 1) const
    {
        return library_.Bind<rivo_sim_SetTargetPattern_t>("rivo_sim_SetTargetPattern")(name, pins, count);
    }
    bool SetVerificationFault(const char* fault, uint32_t packet = 0) const
    {
        return library_.Bind<rivo_sim_SetVerificationFault_t>("rivo_sim_SetVerificationFault")(fault, packet);
    }

private:
    Platform::HeldLibrary library_;
};

}  // namespace RivoDataClientTesting
