// The stand-in for the capture probe's data-client library: createDataClient
// and destroyDataClient over clients and channels of the simulated probe,
// and the controls of rivo_dataclient_testing.h. No exception leaves an
// export; the clients' operations throw as the library's do.
#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "rivo_dataclient_testing.h"
#include "simulated_probe.h"

namespace {

using QX_KEL::RIVO::DataClient;
using QX_KEL::RIVO::RegisterAccess;
using RivoSim::Operation;
using RivoSim::SimulatedProbe;

// Joins the numbers as the log writes a call's arguments: {4096, 1} gives "4096, 1". The text is
// still empty at the first number, which therefore gets no separator.
std::string Numbers(std::initializer_list<uint32_t> numbers)
{
    std::string text;
    for (uint32_t number : numbers) {
        text += (text.empty() ? "" : ", ") + std::to_string(number);
    }
    return text;
}

// A data channel: its capture buffer's size and mode, and the callback its
// reports go to.
class SimChannel : public DataClient::Channel {
public:
    // The callback is borrowed: the channel never deletes it. It may be null, since the probe
    // tests it before each use.
    SimChannel(uint32_t bufferSize, bool wrap, DataClient::Callback* callback)
        : bufferSize_(bufferSize), wrap_(wrap), callback_(callback)
    {
    }

    void start() override
    {
        // The Operation is a named local so that it lasts to the end of the method. Its destructor
        // starts the thread notifications armed for this call, here once the recording has begun.
        Operation call("start", "start()");
        SimulatedProbe::Instance().StartRecording(bufferSize_, wrap_);
    }
    void status(uint32_t* bytesReady) override
    {
        Operation call("status", "status()");
        // A null pointer still makes a logged status() call; just the answer is left out.
        if (bytesReady != nullptr) {
            *bytesReady = SimulatedProbe::Instance().BytesReady();
        }
    }
    // Gives a ramp instead of captured bytes: the byte at index i is (first + i) modulo 256, so
    // first 254 and length 4 give 254, 255, 0, 1. The second number goes no further than the log,
    // and *length is left as it came.
    void peek(uint32_t first, uint32_t second, void* buffer, uint32_t* length) override
    {
        Operation call("peek", "peek(" + Numbers({first, second, length != nullptr ? *length : 0}) + ")");
        // Tested after the call is logged; the log line writes a null length as 0.
        if (buffer == nullptr || length == nullptr) {
            return;
        }
        unsigned char* bytes = static_cast<unsigned char*>(buffer);
        for (uint32_t index = 0; index < *length; ++index) {
            bytes[index] = static_cast<unsigned char>((first + index) & 0xFF);
        }
    }
    void stop() override
    {
        Operation call("stop", "stop()");
        SimulatedProbe::Instance().StopRecording();
    }
    // Delivers on the caller's thread, before request() returns, and to this channel's own
    // callback even when another channel was opened later. Fewer bytes arrive when the capture has
    // no more to give.
    void request(uint32_t bytes) override
    {
        Operation call("request", "request(" + std::to_string(bytes) + ")");
        SimulatedProbe::Instance().Deliver(bytes, callback_);
    }
    void cancel() override { Operation call("cancel", "cancel()"); }
    void flush() override { Operation call("flush", "flush()"); }

    DataClient::Callback* Callback() const { return callback_; }

private:
    const uint32_t bufferSize_;
    const bool wrap_;
    DataClient::Callback* const callback_;
};

// Owns its channels: the bare pointers that openChannel() hands out stay valid until
// closeChannel() or the end of the client.
class SimDataClient : public DataClient {
public:
    ~SimDataClient() override
    {
        // ForgetCallback() joins the running notification threads, so that none of them still uses
        // a callback when the client is gone.
        for (const std::unique_ptr<SimChannel>& channel : channels_) {
            SimulatedProbe::Instance().ForgetCallback(channel->Callback());
        }
    }

    void connect(const char* url) override
    {
        // A std::string cannot be built from null, so a null url is logged as "connect()".
        const std::string text = url != nullptr ? url : "";
        Operation call("connect", "connect(" + text + ")");
        url_ = text;
    }
    void disconnect() override
    {
        Operation call("disconnect", "disconnect()");
        url_.clear();
    }
    void read(RegisterAccess* records, int32_t count) override
    {
        Operation call("read", "read(" + std::to_string(count) + ")");
        SimulatedProbe::Instance().Read(records, count);
    }
    void write(RegisterAccess* records, int32_t count) override
    {
        Operation call("write", "write(" + std::to_string(count) + ")");
        SimulatedProbe::Instance().Write(records, count);
    }
    Channel* openChannel(uint32_t bufferSize, uint32_t wrap, Callback* callback) override
    {
        Operation call("openChannel", "openChannel(" + Numbers({bufferSize, wrap}) + ")");
        channels_.push_back(std::make_unique<SimChannel>(bufferSize, wrap != 0, callback));
        // The probe keeps one current callback, that of the channel opened last. It is set before
        // the Operation ends, so a thread notification armed for openChannel already goes to the
        // new channel.
        SimulatedProbe::Instance().SetCallback(callback);
        return channels_.back().get();
    }
    // Looks the channel up by address alone. A null, foreign or already closed channel is logged
    // and otherwise ignored, and the caller's pointer then keeps its value.
    void closeChannel(Channel*& channel) override
    {
        Operation call("closeChannel", "closeChannel()");
        const auto found = std::find_if(channels_.begin(), channels_.end(),
                                        [channel](const std::unique_ptr<SimChannel>& open) { return open.get() == channel; });
        if (found == channels_.end()) {
            return;
        }
        // A closed channel records no more.
        SimulatedProbe::Instance().StopRecording();
        // Has to come before the erase, which destroys the channel that Callback() is read from.
        SimulatedProbe::Instance().ForgetCallback((*found)->Callback());
        channels_.erase(found);
        channel = nullptr;
    }

private:
    std::string url_;
    // Held by pointer, so that a channel's address stays the same when the vector grows.
    std::vector<std::unique_ptr<SimChannel>> channels_;
};

// The clients made and not yet destroyed, by the pointer handed out: a
// pointer given back is compared, never cast, since it may be no client.
struct Clients {
    std::mutex mutex;
    std::set<DataClient*> live;
};

Clients& TheClients()
{
    // Allocated and never freed, so that a client destroyed while the process ends still finds the
    // mutex and the set.
    static Clients& clients = *new Clients;
    return clients;
}

// Called with the clients' mutex held, so the counts are logged in the order of the changes. The
// probe's mutex is taken inside it; keep that order.
void LogClients(std::size_t count)
{
    SimulatedProbe::Instance().Log("clients " + std::to_string(count));
}

// Runs a control's body; what it throws (memory that ran out) gives the
// failure value.
template <typename Result, typename Body>
Result Guarded(Result failed, Body body)
{
    // Result is deduced from the failure value: false makes it bool and "" makes it const char*.
    // The controls that return nothing give back true just to fit this shape.
    try {
        return body();
    } catch (const std::exception&) {
        return failed;
    }
}

}  // namespace

// Gives a client for kind 1. Another kind, a scenario that cannot be applied and a fault armed for
// this operation all end in null.
QX_EXPORT_C DataClient* createDataClient(int kind)
{
    try {
        // Comes before the Operation, so that a fault or notification the scenario arms for
        // createDataClient already acts on this call.
        if (!RivoSim::ApplyScenario()) {
            return nullptr;
        }
        // Declared before the lock and so destroyed after it: notification threads start when the
        // clients' mutex is free again.
        const Operation call("createDataClient", "createDataClient(" + std::to_string(kind) + ")");
        if (kind != 1) {
            return nullptr;
        }
        auto client = std::make_unique<SimDataClient>();
        Clients& clients = TheClients();
        std::lock_guard<std::mutex> lock(clients.mutex);
        clients.live.insert(client.get());
        LogClients(clients.live.size());
        return client.release();
    } catch (const std::exception&) {
        return nullptr;
    }
}

// Takes any pointer value. One that is null, unknown or already destroyed is not in the set, and
// the call ends after its log line.
QX_EXPORT_C void destroyDataClient(DataClient* client)
{
    try {
        // Logged directly and not through an Operation: this name is not among the operations, so
        // no fault or notification can be armed for it.
        SimulatedProbe::Instance().Log("destroyDataClient()");
        Clients& clients = TheClients();
        std::lock_guard<std::mutex> lock(clients.mutex);
        const auto found = clients.live.find(client);
        if (found == clients.live.end()) {
            return;
        }
        // Deletes through the base class, whose destructor is virtual. The client's destructor
        // joins notification threads while the clients' mutex is held.
        delete *found;
        clients.live.erase(found);
        LogClients(clients.live.size());
    } catch (const std::exception&) {
    }
}

// Clients, channels and the current callback outlive a reset; registers, armed faults, armed
// notifications and the kept log do not.
QX_EXPORT_C void rivo_sim_Reset()
{
    Guarded(false, [] {
        SimulatedProbe::Instance().Reset();
        return true;
    });
}

// Only the low 8 bits of multiplier and divider are stored: 0x115 becomes 0x15.
QX_EXPORT_C void rivo_sim_SetClock(uint32_t hz, uint32_t multiplier, uint32_t divider)
{
    Guarded(false, [=] {
        SimulatedProbe::Instance().SetClock(hz, multiplier, divider);
        return true;
    });
}

// Stores the value without telling the probe's model, unlike a client's write. A later read
// returns it only where the model has no answer of its own.
QX_EXPORT_C void rivo_sim_SetRegister(uint32_t access, uint32_t address, uint32_t value)
{
    Guarded(false, [=] {
        SimulatedProbe::Instance().SetRegister(access, address, value);
        return true;
    });
}

// The text returned stays valid until the next call, which overwrites it.
QX_EXPORT_C const char* rivo_sim_AccessLog()
{
    // Never freed, so the pointer given out also survives the end of static objects.
    static std::string& text = *new std::string;
    static std::mutex mutex;
    return Guarded("", [] {
        std::lock_guard<std::mutex> lock(mutex);
        text = SimulatedProbe::Instance().LogText();
        return text.c_str();
    });
}

// The bytes are copied before the call returns. Null bytes give an empty pattern whatever the
// length, and ready is passed on separately from it.
QX_EXPORT_C void rivo_sim_SetCaptureBytes(const unsigned char* bytes, uint32_t length, uint64_t ready)
{
    Guarded(false, [=] {
        SimulatedProbe::Instance().SetCaptureBytes(bytes, length, ready);
        return true;
    });
}

// The fault strikes at each call of the operation until a null text clears it or the probe is
// reset. An unknown operation gives false.
QX_EXPORT_C bool rivo_sim_Fail(const char* operation, const char* text)
{
    return Guarded(false, [=] { return operation != nullptr && SimulatedProbe::Instance().Fail(operation, text); });
}

QX_EXPORT_C bool rivo_sim_FailAs(const char* operation, const char* kind, const char* text)
{
    return Guarded(false, [=] {
        if (operation == nullptr || kind == nullptr) {
            return false;
        }
        const std::string kindName = kind;
        // The kind must be spelled exactly so; otherwise nothing is armed and a fault set earlier
        // stays.
        if (kindName != "runtime_error" && kindName != "DataClient::Exception") {
            return false;
        }
        return SimulatedProbe::Instance().Fail(operation, text,
                                               kindName == "runtime_error" ? RivoSim::Fault::kRuntimeError
                                                                           : RivoSim::Fault::kDataClientException);
    });
}

// Arms one notification for the next call of the operation. The value is the status, the message's
// code or the data's length, by kind; the two texts count for a message only.
QX_EXPORT_C bool rivo_sim_Notify(const char* operation, bool fromThread, const char* kind, int32_t value,
                                 const char* first, const char* second)
{
    return Guarded(false, [=] {
        // The name is tested here because Arm() stores what it is given, and an unknown name would
        // never be matched.
        if (operation == nullptr || kind == nullptr || !RivoSim::IsOperation(operation)) {
            return false;
        }
        RivoSim::Notification notification;
        notification.operation = operation;
        notification.fromThread = fromThread;
        notification.value = value;
        if (std::string(kind) == "message") {
            notification.kind = RivoSim::Notification::kMessage;
            notification.first = first != nullptr ? first : "";
            notification.second = second != nullptr ? second : "";
        } else if (std::string(kind) == "data") {
            notification.kind = RivoSim::Notification::kData;
        } else if (std::string(kind) != "status") {
            // Reached by unknown kinds only. For "status" the notification keeps the kind it was
            // constructed with.
            return false;
        }
        SimulatedProbe::Instance().Arm(notification);
        return true;
    });
}

QX_EXPORT_C void rivo_sim_SetCaptureRate(double bytesPerSecond)
{
    Guarded(false, [=] {
        SimulatedProbe::Instance().SetCaptureRate(bytesPerSecond);
        return true;
    });
}

QX_EXPORT_C void rivo_sim_SetSilentUpload(bool silent)
{
    Guarded(false, [=] {
        SimulatedProbe::Instance().SetSilentUpload(silent);
        return true;
    });
}

// Takes effect at the next start of a recording; two zeros leave the registers as they are then.
QX_EXPORT_C void rivo_sim_SetRecordingErrors(uint32_t errorStatus, uint32_t lineErrors)
{
    Guarded(false, [=] {
        SimulatedProbe::Instance().SetRecordingErrors(errorStatus, lineErrors);
        return true;
    });
}

QX_EXPORT_C void rivo_sim_SetExportClock(double hz)
{
    Guarded(false, [=] {
        SimulatedProbe::Instance().SetExportClock(hz);
        return true;
    });
}

QX_EXPORT_C void rivo_sim_SetFrequencyJitter(double percent)
{
    Guarded(false, [=] {
        SimulatedProbe::Instance().SetJitter(percent);
        return true;
    });
}

QX_EXPORT_C bool rivo_sim_SetLineSignal(uint32_t line, int32_t skew, int32_t stretch)
{
    return Guarded(false, [=] {
        // The probe's setter does no range test of its own, so the line is tested here; lines
        // count from 0.
        if (line >= RivoSim::ProbeModel::kLines) {
            return false;
        }
        SimulatedProbe::Instance().SetLineSignal(line, skew, stretch);
        return true;
    });
}

QX_EXPORT_C bool rivo_sim_SetDataBits(uint32_t line, const char* bits)
{
    return Guarded(false, [=] {
        std::vector<uint8_t> written;
        // Null bits are treated as empty text.
        if (line >= RivoSim::ProbeModel::kLines || !RivoSim::BitsWritten(bits != nullptr ? bits : "", written)) {
            return false;
        }
        SimulatedProbe::Instance().SetDataBits(line, std::move(written));
        return true;
    });
}

QX_EXPORT_C bool rivo_sim_SetOvsFault(uint32_t line, const char* fault)
{
    return Guarded(false, [=] {
        RivoSim::ProbeModel::FifoFault named = RivoSim::ProbeModel::FifoFault::kNone;
        if (line >= RivoSim::ProbeModel::kLines || fault == nullptr || !RivoSim::FifoFaultNamed(fault, named)) {
            return false;
        }
        SimulatedProbe::Instance().SetFifoFault(line, named);
        return true;
    });
}

// Sets the pattern for the next count recordings; a count of 0 ends it. The name is tested first
// because the probe takes it as a std::string.
QX_EXPORT_C bool rivo_sim_SetTargetPattern(const char* name, uint32_t pins, uint32_t count)
{
    return Guarded(false,
                   [=] { return name != nullptr && SimulatedProbe::Instance().SetTargetPattern(name, pins, count); });
}

// Applies to the next recording of a pattern and is spent by it.
QX_EXPORT_C bool rivo_sim_SetVerificationFault(const char* fault, uint32_t packet)
{
    return Guarded(false, [=] {
        RivoSim::VerificationFault armed;
        if (fault == nullptr || !RivoSim::VerificationFaultNamed(fault, armed.kind)) {
            return false;
        }
        armed.packet = packet;
        SimulatedProbe::Instance().SetVerificationFault(armed);
        return true;
    });
}
