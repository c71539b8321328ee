// The target of one DSP core (Q5) of the second-generation SoC: the shared
// DSP core target over the core's detail record (Q5xCoreDetail_t), without
// an error-number base, with the property database
// "EVXT_property_cvn2_q5.xml". A trace or cross-trigger connection that
// cannot open still answers true; what needs the path then answers "Q5
// Trace not connected" (the cross-trigger lines: false).
//
// The core's routes drive its trace transmitter through the operations
// below: the port starts 1 pin wide, and the core hands the transmitter its
// own table of 27 trace pins at every enable, in which the routes set and
// clear the pins a receiver allocates. In the on-chip buffer modes the
// transmitter takes its built-in pins instead.
#pragma once

#include <cstdint>
#include <string>

#include "dsp_evx_calls.h"
#include "q5_core_target.h"

namespace EvxTrace {
namespace Corvane2 {

class Corvane2Device_t;

class TargetQ5_t : public SocCommon::Q5CoreTarget_t {
public:
    // Throws std::runtime_error for a null device or a component without a
    // DSP core detail record.
    TargetQ5_t(Corvane2Device_t* device, const std::string& name,
               const SocCommon::Q5EvxCalls& calls = SocCommon::kQ5EvxExports);

    // The TR_SYNC value of the next enable; always true.
    bool SetTraceEnableFlag(std::int32_t value, std::string& error);
    // A route mode 1 to 9 and a test pattern 0 to 3, or 255 for none, for
    // the next enable ("Unknown or unsupported mode", "Unsupported pattern";
    // false with the text untouched when the transmitter refuses).
    bool SetTransmitterMode(std::int32_t mode, std::int32_t pattern, std::string& error);
    // 2 to 20 pins for the next enable; any other width "Invalid port size".
    bool SetTransmitterPortWidth(std::uint64_t width, std::string& error);
    // The receiver's connection context: accepted, nothing kept.
    bool SetTransmitterContext(void* first, void* second);
    // The trace pin (0 to 21) carries, from the next enable, a clock (kind
    // 2) or data bit 0 to 19 (kind 3; a higher bit changes nothing), or
    // nothing (any other kind). False for a pin the core does not have.
    bool SetPinFunction(std::int32_t pin, std::int32_t kind, std::uint32_t dataBit);
    // The trace pin carries nothing from the next enable.
    void ClearPinFunction(std::int32_t pin);
    // "dsp", with the version "1.0": how the receiver names the transmitter.
    std::string GetTransmitterName(std::string& version);

protected:
    // Logs its entry, then answers as every DSP core target does.
    bool _HasPreciseBP(TargetOperations::IProperty* root, JobErrorCallback* callback) override;

private:
    // The pin-manager slot of a trace pin's entry, or -1.
    static std::int32_t SlotOfPin(std::int32_t pin);
};

}  // namespace Corvane2
}  // namespace EvxTrace
