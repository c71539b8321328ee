// The process's capture front end: the connection to the capture probe's
// data server (the gateway proxy, which starts the data-server gateway on
// loopback), the process's property-file parser and the capture channels,
// each on a transmitter from the transmitter registry.
//
// Properties: "rivo" (the address the data client connects to, "0" at
// first), "propsFile" (the property file the parser reads; the number of
// its sections naming "Channel" becomes "maxChnls"); "maxChnls", "rivo"
// and "<n>:<key>", the key of section "Channel <n>", are read back.
// Every failure throws Exception (capture_exception.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "front_end.h"

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

class PropertyParser_1;

class FrontEnd_1 : public FrontEnd {
public:
    // eDATASERVER "failed to connect to data server" when no data client
    // could be made.
    FrontEnd_1();
    // Deletes the channels, disconnects and gives back the data client.
    ~FrontEnd_1() override;
    FrontEnd_1(const FrontEnd_1&) = delete;
    FrontEnd_1& operator=(const FrontEnd_1&) = delete;

    void setProperty(const char* name, const char* value) override;
    void getProperty(const char* name, const char** value) override;
    DataClient* dataClient() override;
    // A channel on the transmitter that AcquireTransmitter gives for the
    // arguments; eALLOC, with the transmitter given back, when the channel
    // cannot be made.
    FrontEndChannel* createChannel(const char* xmtrName, Qx::Kel::Trace::CXmtrBase* xmtr, int first, int second,
                                   int cpuKind, const Qx::Kel::Trace::RivoRcvr::ChannelSettings* settings) override;
    // Deletes a channel of this front end; null is ignored, eFAIL for
    // another pointer.
    void releaseChannel(FrontEndChannel* channel) override;
    unsigned numChannels() override;
    // eFAIL "invalid channel number" past the last channel.
    FrontEndChannel* getChannel(unsigned index) override;

    // Applies the property file's "Global" section to the front end,
    // connects the data client to "rivo" and reads the probe's reference
    // clock, multiplier and divider.
    void connect();

    // The probe's reference clock in Hz, its multiplier and divider: the
    // receiver samples at 4 * clockHz * multiplier / divider per second.
    double clockHz() const { return clockHz_; }
    double multiplier() const { return multiplier_; }
    double divider() const { return divider_; }

private:
    uint32_t maxChnls_ = 1;
    DataClient* dataClient_ = nullptr;
    std::function<void(DataClient*)> destroyDataClient_;
    std::string scratch_;
    std::string url_ = "0";
    std::vector<FrontEndChannel*> channels_;
    PropertyParser_1* parser_ = nullptr;
    double clockHz_ = 50000000.0;
    double multiplier_ = 21.0;
    double divider_ = 3.0;
};

// The process's front end, made by the first call; each call counts one
// acquisition. eDATASERVER when it cannot be made (nothing is counted).
FrontEnd_1* acquireFrontEnd();
// Gives one acquisition back; the last deletes the front end. Nothing while
// none is counted; eFAIL "invalid frontEnd" for another front end.
void releaseFrontEnd(FrontEnd* frontEnd);

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
