// The faces of the capture client's front end that its parts share: Property,
// the face of every object set up by name and value (the front end, its
// channels, the transmitters), which the property file parser applies a
// section to; the front end as its channels and transmitters use it; and a
// capture channel as the receiver drives it.
//
// The classes cross library boundaries as tables of virtual operations: the
// declaration order is the slot order, so never reorder, insert or remove an
// operation.
#pragma once

#include <cstdint>

namespace Qx {
namespace Kel {
namespace Trace {
class CXmtrBase;
namespace RivoRcvr {
class ChannelSettings;
}  // namespace RivoRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

namespace QX_KEL {
namespace RIVO {

class DataClient;

namespace CLIENT {

class Property {
public:
    // Sets a property; throws Exception eNAME for a name the object does not
    // know (the property file parser skips those), another status for a value
    // it refuses.
    virtual void setProperty(const char* name, const char* value) = 0;
    // Points value at the property's text, valid until the next call on the
    // object.
    virtual void getProperty(const char* name, const char** value) = 0;

protected:
    // Objects are deleted through the interfaces derived from this one.
    ~Property() = default;
};

class DataClientAccess {
public:
    // The front end's connection to the capture probe.
    virtual DataClient* dataClient() = 0;

protected:
    ~DataClientAccess() = default;
};

// What a capture channel's getStatus reports.
struct CaptureStatus {
    uint32_t bytesReady;     // held by the data server at the last poll
    uint32_t bytesWritten;   // written to the capture file in this run
    int32_t state;           // the channel's state, 1 while it calibrates
    bool collectionDone;     // the run's collection has finished
    bool hasError;
    const char* errorText;   // the run's first error, or an empty text
    double timerClock;       // Hz
    double exportFrequency;  // Hz
    double dataFrequency;    // words per second on each line
    double dataRate;         // bits per second over all data lines
    double progress;         // 1.0 while recording, the progress of a calibration
};

// One capture channel: its settings as properties, applied from the
// property file, its calibration and its capture runs.
class FrontEndChannel : public Property {
public:
    virtual ~FrontEndChannel() = default;
    // Closes the channel, reads the property file again, applies its
    // "Global" and own "Channel <n>" sections to the channel and its
    // transmitter, and opens it.
    virtual void applySettings() = 0;
    virtual void calibrate() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void endTransmission(bool flag) = 0;
    virtual void getStatus(CaptureStatus& status) = 0;
    // An oversampling capture when asked, and the oversampling error status,
    // cleared when asked.
    virtual uint32_t ovs(bool capture, bool clear) = 0;
};

// The process's front end: its capture channels, each with the transmitter
// it acquired by name.
class FrontEnd : public Property, public DataClientAccess {
public:
    virtual ~FrontEnd() = default;
    // A new channel, on the transmitter of that name from the transmitter
    // registry (transmitters.h), which is given the other arguments.
    virtual FrontEndChannel* createChannel(const char* xmtrName, Qx::Kel::Trace::CXmtrBase* xmtr, int first,
                                           int second, int cpuKind,
                                           const Qx::Kel::Trace::RivoRcvr::ChannelSettings* settings) = 0;
    virtual void releaseChannel(FrontEndChannel* channel) = 0;
    // The number of channels made and not released.
    virtual unsigned numChannels() = 0;
    virtual FrontEndChannel* getChannel(unsigned index) = 0;
};

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
