// The faces of the capture client's front end that its parts share: Property,
// the face of every object set up by name and value (the front end, its
// channels, the transmitters), which the property file parser applies a
// section to; and the front end as its channels and transmitters use it.
//
// The classes cross library boundaries as tables of virtual operations: the
// declaration order is the slot order, so never reorder, insert or remove an
// operation.
#pragma once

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

class FrontEndChannel;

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
