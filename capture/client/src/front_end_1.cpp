/*
 * Keeps one counted front end for the whole process: the first acquireFrontEnd makes it, later
 * calls share it, and the release that brings the count to zero deletes it. The front end owns a
 * data client, from a factory set beforehand or else the gateway proxy, and a list of channels.
 * Its settings arrive through setProperty, directly or from the property file by way of the
 * parser. A channel is built around an acquired transmitter, and connect, called when the channel
 * numbered 0 opens, brings up the data client and reads the receiver's clock.
 */
#include "front_end_1.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "capture_exception.h"
#include "data_client_factory.h"
#include "front_end_channel.h"
#include "front_end_log.h"
#include "property_parser.h"
#include "rivo_data_client.h"
#include "rivo_ecom_proxy.h"
#include "transmitters.h"
#include "uEnvironment.h"
#include "uLogger.h"
#include "uString.h"

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

namespace {

constexpr uint32_t kGatewayBasePort = 55760;
constexpr uint32_t kPacketCapacity = 65536;
constexpr uint32_t kClockLowRegister = 0x08000030;
constexpr uint32_t kClockHighRegister = 0x08000032;
constexpr uint32_t kClockRatioRegister = 0x08000034;

// The process's front end with its acquisitions, and the data-client
// factory of the next one. Making and deleting the front end takes the
// factory's lock inside the acquisitions' lock, never the other way round.
// Never destroyed: a host may give the front end back at exit.
struct Process {
    std::mutex acquisitionLock;
    FrontEnd_1* frontEnd = nullptr;
    unsigned acquisitions = 0;
    std::mutex factoryLock;
    DataClientFactory factory;
};

Process& TheProcess()
{
    // Initialising a local static is thread-safe, so threads racing on the first call still get
    // one object.
    static Process& process = *new Process;
    return process;
}

// The data client of a new front end and how to give it back: the test's
// factory when one is set, else the gateway proxy. Null when none is made.
DataClient* MakeDataClient(std::function<void(DataClient*)>& destroy)
{
    // The factory is copied under its lock and called after the lock is let go, so a make function
    // that itself calls SetDataClientFactory does not deadlock.
    DataClientFactory factory;
    {
        Process& process = TheProcess();
        std::lock_guard<std::mutex> hold(process.factoryLock);
        factory = process.factory;
    }
    if (factory.make) {
        // Maker and deleter come from the same copy, so a factory set later does not change how
        // this client is given back.
        destroy = factory.destroy;
        return factory.make();
    }
    destroy = [](DataClient* client) { RivoEcomProxy::Destroy(static_cast<RivoEcomProxy*>(client)); };
    return RivoEcomProxy::Create(kGatewayBasePort, kPacketCapacity);
}

}  // namespace

// Takes effect with the next front end made; an existing one keeps its client and deleter.
void SetDataClientFactory(DataClientFactory factory)
{
    Process& process = TheProcess();
    std::lock_guard<std::mutex> hold(process.factoryLock);
    process.factory = std::move(factory);
}

FrontEnd_1::FrontEnd_1() : parser_(GetPropertyParser())
{
    try {
        dataClient_ = MakeDataClient(destroyDataClient_);
    } catch (...) {
        dataClient_ = nullptr;
    }
    if (dataClient_ == nullptr) {
        // The destructor does not run when a constructor throws, so the parser's use is given back
        // by hand.
        ReleasePropertyParser(parser_);
        Raise(__LINE__, Exception::eDATASERVER, "failed to connect to data server");
    }
}

FrontEnd_1::~FrontEnd_1()
{
    // Channels go first, because closing one still calls the data client.
    for (FrontEndChannel* channel : channels_) {
        delete channel;
    }
    channels_.clear();
    try {
        dataClient_->disconnect();
    } catch (const std::exception& error) {
        QX_FRONT_END_LOG(uLogger::kError, "failed to disconnect from rivo : %s", error.what());
    }
    if (destroyDataClient_) {
        destroyDataClient_(dataClient_);
    }
    try {
        ReleasePropertyParser(parser_);
    } catch (const Exception&) {
        // Only a parser other than the process's is refused, and this one is it.
    }
    // A factory thus serves one front end; the next one uses the proxy unless a factory is set
    // again.
    SetDataClientFactory({});
}

// Names other than these two are ignored without an error.
void FrontEnd_1::setProperty(const char* name, const char* value)
{
    if (name == nullptr || value == nullptr) {
        Raise(__LINE__, Exception::eNULL, "property name or value");
    }
    const std::string property = name;
    if (property == "rivo") {
        url_ = value;
    } else if (property == "propsFile") {
        parser_->readFile(value);
        maxChnls_ = parser_->countSections("Channel");
    }
}

void FrontEnd_1::getProperty(const char* name, const char** value)
{
    if (name == nullptr || value == nullptr) {
        Raise(__LINE__, Exception::eNULL, "property name or value");
    }
    const std::string property = name;
    if (property == "maxChnls") {
        scratch_ = std::to_string(maxChnls_);
        *value = scratch_.c_str();
        return;
    }
    if (property == "rivo") {
        *value = url_.c_str();
        return;
    }
    std::string section;
    // "1:file" gives section "1" and key "file", which is then read from "Channel 1" of the
    // property file.
    std::string key;
    // ":key" names no section.
    if (uString::SplitFirst(name, section, key, ":") != 2 || section.empty()) {
        Raise(__LINE__, Exception::eNAME, name);
    }
    if (parser_->fileName() == nullptr) {
        Raise(__LINE__, Exception::eSEQUENCE, "propsFile not set");
    }
    parser_->setSection(("Channel " + section).c_str());
    parser_->getProperty(key.c_str(), value);
}

DataClient* FrontEnd_1::dataClient()
{
    return dataClient_;
}

FrontEndChannel* FrontEnd_1::createChannel(const char* xmtrName, Qx::Kel::Trace::CXmtrBase* xmtr, int first,
                                           int second, int cpuKind,
                                           const Qx::Kel::Trace::RivoRcvr::ChannelSettings* settings)
{
    Transmitter* transmitter = AcquireTransmitter(this, xmtrName, xmtr, first, second, cpuKind, settings);
    FrontEndChannel_1* channel = nullptr;
    try {
        // Room first: once made, the channel owns the transmitter's reference.
        channels_.reserve(channels_.size() + 1);
        channel = new FrontEndChannel_1(this, transmitter);
    } catch (...) {
        ReleaseTransmitter(transmitter);
        Raise(__LINE__, Exception::eALLOC, "");
    }
    // Listed only after construction, because the constructor takes the current number of channels
    // as the channel's own number. The reserve above keeps push_back from throwing and losing the
    // channel.
    channels_.push_back(channel);
    return channel;
}

void FrontEnd_1::releaseChannel(FrontEndChannel* channel)
{
    if (channel == nullptr) {
        return;
    }
    // The pointer is only compared with the list, so one that this front end does not hold is
    // refused without being dereferenced.
    const auto found = std::find(channels_.begin(), channels_.end(), channel);
    if (found == channels_.end()) {
        Raise(__LINE__, Exception::eFAIL, "failed to release unknown channel");
    }
    channels_.erase(found);
    delete channel;
}

unsigned FrontEnd_1::numChannels()
{
    return static_cast<unsigned>(channels_.size());
}

FrontEndChannel* FrontEnd_1::getChannel(unsigned index)
{
    if (index >= channels_.size()) {
        Raise(__LINE__, Exception::eFAIL, "invalid channel number");
    }
    return channels_[index];
}

void FrontEnd_1::connect()
{
    // Applied before connecting, because the Global section may carry the "rivo" property, the url
    // used below.
    parser_->setSection("Global");
    parser_->applyTo(this);
    QX_FRONT_END_LOG(uLogger::kMessage, "connecting to rivo url %s", url_.c_str());
    const std::string scanLib = uEnvironment::GetVariable("COMMON_SCANLIB");
    if (!scanLib.empty()) {
        QX_FRONT_END_LOG(uLogger::kMessage, "COMMON_SCANLIB is \"%s\"", scanLib.c_str());
    }
    try {
        dataClient_->connect(url_.c_str());
    } catch (const DataClient::Exception& error) {
        Raise(__LINE__, Exception::eDATASERVER, error.what());
    } catch (...) {
        Raise(__LINE__, Exception::eDATASERVER, "failed to connect to rivo");
    }
    RegisterAccess clock[] = {
        {1, kClockHighRegister, 0},
        {1, kClockLowRegister, 0},
        {1, kClockRatioRegister, 0},
    };
    dataClient_->read(clock, 3);
    // Each register gives 16 bits: 0x0BEB high and 0xC200 low make 0x0BEBC200, or 200000000. A
    // ratio word of 0x0A05 gives multiplier 10 and divider 5.
    clockHz_ = static_cast<uint32_t>(clock[0].value << 16 | clock[1].value);
    multiplier_ = (clock[2].value >> 8) & 0xFF;
    divider_ = clock[2].value & 0xFF;
}

FrontEnd_1* acquireFrontEnd()
{
    Process& process = TheProcess();
    std::lock_guard<std::mutex> hold(process.acquisitionLock);
    if (process.frontEnd == nullptr) {
        try {
            process.frontEnd = new FrontEnd_1;
        } catch (const std::bad_alloc&) {
            Raise(__LINE__, Exception::eALLOC, "front end");
        }
    }
    // Counted after the front end exists, so a failed construction leaves the count at zero and
    // the next call tries again.
    ++process.acquisitions;
    return process.frontEnd;
}

void releaseFrontEnd(FrontEnd* frontEnd)
{
    Process& process = TheProcess();
    std::lock_guard<std::mutex> hold(process.acquisitionLock);
    // With nothing acquired a release does nothing, whatever pointer it is given; the pointer is
    // checked only after this.
    if (process.acquisitions == 0) {
        return;
    }
    if (frontEnd != process.frontEnd) {
        Raise(__LINE__, Exception::eFAIL, "invalid frontEnd");
    }
    if (--process.acquisitions == 0) {
        delete process.frontEnd;
        process.frontEnd = nullptr;
    }
}

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
