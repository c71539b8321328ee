// The transmitters of the capture channels: the objects that program the
// sending side of trace export (the pins of the trace clock and data, the
// port width, the export mode, a test pattern and the export-clock
// frequency setting), flush and end trace, read and reset the trace status,
// and hand a channel the checker of the test pattern they programmed.
//
// - TransmitterFpga_1: the capture probe's own pattern generator, programmed
//   by register writes through the probe's data client;
// - TransmitterBase_1 used alone: an external transmitter that needs no
//   programming;
// - TransmitterLumen_1: a target transmitter driven through the transmitter
//   interface CXmtrBase, supplied by the caller or made by the outside
//   library lumen_xmtr, with a target adapter of EmuTgtLink.
//
// Channels that ask for the same transmitter name share one object, counted
// in the process's registry (AcquireTransmitter, ReleaseTransmitter), which
// is used on the front end's thread. Every failure throws Exception
// (capture_exception.h); a transmitter keeps what it did up to the failing
// step.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "front_end.h"
#include "patterns.h"
#include "uDll.h"

namespace Qx {
namespace Kel {
namespace Lumen {
class TargetAdapter;
}  // namespace Lumen
}  // namespace Kel
}  // namespace Qx

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

class PropertyParser_1;

// The transmitter interface; the declaration order is the slot order, after
// Property's setProperty and getProperty.
class Transmitter : public Property {
public:
    virtual ~Transmitter() = default;
    // Applies the property file's "Global" and "Channel <n>" sections; a
    // target transmitter also opens its port.
    virtual void update() = 0;
    // Programs pins, mode, test pattern and frequency for the program
    // ("f0" or "calibration", "a5", "walk", "ramp" or "verification",
    // "lfsr", "none"; null keeps the last one).
    virtual void program(const char* programName, int frequencySetting) = 0;
    virtual void end(bool flag) = 0;
    virtual void flush() = 0;
    virtual void shutdown() = 0;
    // Clears the trace status.
    virtual void reset() = 0;
    // The number of export-clock frequency settings.
    virtual int numFrequencySettings() = 0;
    // Whether trace on the target has triggered.
    virtual bool hasTriggered() = 0;
    // The checker of the last program's pattern; eSEQUENCE "no pattern
    // programmed" when there is none.
    virtual Pattern* getPattern() = 0;
};

// An external transmitter, and the frame of the others: the properties
// "drmXmtr", "pins" (EMU pins, the clock's first), "xmtrType", "numPins"
// and "xmtrMode", read from the property file's sections for its channel.
class TransmitterBase_1 : public Transmitter {
public:
    // The channel number is the front end's number of channels (the
    // transmitter is made for the channel being created). eNULL for a null
    // front end.
    TransmitterBase_1(FrontEnd* frontEnd, int port);
    ~TransmitterBase_1() override;
    TransmitterBase_1(const TransmitterBase_1&) = delete;
    TransmitterBase_1& operator=(const TransmitterBase_1&) = delete;

    // eNULL "property name or storage" for a null argument; eNAME with the
    // name for a property it does not have. "getProperty" answers
    // "drmXmtr", "xmtrType" and "numPins".
    void setProperty(const char* name, const char* value) override;
    void getProperty(const char* name, const char** value) override;
    void update() override;
    void program(const char* programName, int frequencySetting) override;
    void end(bool flag) override;
    void flush() override;
    void shutdown() override;
    void reset() override;
    int numFrequencySettings() override;
    bool hasTriggered() override;
    Pattern* getPattern() override;

protected:
    // The sections' properties applied to this transmitter; drmXmtr "pti"
    // when they give none.
    void applyPropertyFile();
    // Replaces the program name when one is given.
    void takeProgramName(const char* programName);
    // The checker of the stored program for the data pins; none for "none",
    // "ff0" for "f0" on a "trace" export.
    void makePattern();
    // The number of data pins: the pins but the clock's.
    int dataPins() const { return static_cast<int>(pins_.size()) - 1; }

    FrontEnd* const frontEnd_;
    std::vector<int> pins_;
    std::string drmXmtr_;
    std::string xmtrType_;
    std::string programName_;
    std::string numPins_;
    std::string xmtrMode_;
    const int port_;
    const unsigned channelNumber_;
    bool needsUpdate_ = true;
    std::unique_ptr<Pattern> pattern_;
    PropertyParser_1* const propertyFile_;
};

// The capture probe's pattern generator ("fpga"), programmed through the
// front end's data client.
class TransmitterFpga_1 : public TransmitterBase_1 {
public:
    // eNULL when the front end has no data client.
    TransmitterFpga_1(FrontEnd* frontEnd, int port);

    // "ramp", "verification" and "none" send the "ramp1" pattern, "f0" and
    // "calibration" "f0", "a5" "a5"; eVALUE "invalid program for
    // transmitter type" for any other, eVALUE "invalid number of pins" for
    // other than 1, 2 or 4 data pins.
    void program(const char* programName, int frequencySetting) override;
    void shutdown() override;

private:
    DataClient* const dataClient_;
};

// A target transmitter: a transmitter interface on a port.
class TransmitterLumen_1 : public TransmitterBase_1 {
public:
    // Without an interface, makes one through lumen_xmtr's CreateXmtr and
    // takes the target's adapter from EmuTgtLink's NewTgtAccess; both are
    // then given back at destruction. eXMTR when either library or export is
    // missing or makes nothing. The Arm options of the settings are applied
    // for the CPU kind 2.
    TransmitterLumen_1(FrontEnd* frontEnd, const char* targetName, Qx::Kel::Trace::CXmtrBase* xmtr, int port,
                       int cpuKind, const Qx::Kel::Trace::RivoRcvr::ChannelSettings* settings);
    ~TransmitterLumen_1() override;

    // When a property changed since: closes the port, applies the property
    // file, takes drmXmtr from the interface's trace type (1 "pti",
    // 4 "tpiu", 5 "tpiulite"; eXMTR for any other) and opens the port.
    void update() override;
    void program(const char* programName, int frequencySetting) override;
    void end(bool flag) override;
    void flush() override;
    void shutdown() override;
    void reset() override;
    int numFrequencySettings() override;
    // When the trace status has bit 0x40000000 set: flushes first when the
    // transmitter's character asks for it (8), and answers true.
    bool hasTriggered() override;

private:
    void open();
    void close();
    // Gives back what construction made; logs what fails.
    void releaseOwned() noexcept;

    const std::string targetName_;
    Qx::Kel::Trace::CXmtrBase* xmtr_;
    bool ownsXmtr_ = false;
    Qx::Kel::Lumen::TargetAdapter* adapter_ = nullptr;
    bool portOpen_ = false;
    QX_KEL::uDll targetLibrary_;
    QX_KEL::uDll xmtrLibrary_;
    const int cpuKind_;
    const Qx::Kel::Trace::RivoRcvr::ChannelSettings* const settings_;
};

// One entry of the transmitter registry.
struct RefCountedXmtrImpl {
    std::string name;
    std::unique_ptr<Transmitter> transmitter;
    int useCount = 1;
};

// The transmitter of that name, counting one more use; a new one for a name
// not in use: "fpga" the pattern generator on the second number as its
// port, "external" an external transmitter on the second number, any other
// a target transmitter of that target name on the first number with the
// interface, CPU kind and settings. For a name in use the other arguments
// are ignored. eNULL for a null name, eALLOC when it cannot be made.
Transmitter* AcquireTransmitter(FrontEnd* frontEnd, const char* name, Qx::Kel::Trace::CXmtrBase* xmtr, int first,
                                int second, int cpuKind, const Qx::Kel::Trace::RivoRcvr::ChannelSettings* settings);
// Gives one use back; the last destroys the transmitter. A transmitter the
// registry does not hold is ignored.
void ReleaseTransmitter(Transmitter* transmitter);

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
