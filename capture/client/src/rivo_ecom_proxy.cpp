#include "rivo_ecom_proxy.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <thread>

#include "uEnvironment.h"
#include "uLogManager.h"
#include "uLogger.h"

using QX_KEL::uLogger;
using QX_KEL::uLogManager;
namespace uEnvironment = QX_KEL::uEnvironment;
namespace Gdb = PYL_GDB_AGENT;

namespace {

constexpr const char* kSourceWord = "..\\..\\pyl\\PylEcomServer\\RivoEcomProxy";
constexpr const char* kServerProgram = "pyl_ecom_server.exe";
constexpr const char* kLoopback = "127.0.0.1";
constexpr uint32_t kPortsTried = 8;
constexpr uint32_t kProtocolVersion = 1;
constexpr uint32_t kRecordData = 7778;
constexpr uint32_t kRecordMessage = 7779;
constexpr uint32_t kRecordStatus = 7780;
constexpr uint32_t kRegisterAccessBytes = 12;
constexpr int32_t kReplyWaitMs = 1000;
// A gateway takes a moment to listen: the connect is tried again while it
// runs, for so long.
constexpr std::chrono::milliseconds kConnectRetry{100};
constexpr std::chrono::milliseconds kConnectWait{5000};
constexpr double kTimerInterval = 1.0;
constexpr double kKeepAliveDelay = 5.0;
// A repeat count of 0: the timer never calls the keep-alive, as the
// gateway's own watchdog never runs.
constexpr uint32_t kKeepAliveRepeats = 0;

void LogFunction(const char* name)
{
    uLogManager& log = uLogManager::Instance();
    if (log.Level() >= 3) {
        log.PrintLine(uLogger::kFunction, "%s %s", kSourceWord, name);
    }
}

void AppendWord(std::string& bytes, uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8) {
        bytes += static_cast<char>((word >> shift) & 0xFF);
    }
}

uint32_t WordAt(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

std::string Words(std::initializer_list<uint32_t> words)
{
    std::string bytes;
    for (uint32_t word : words) {
        AppendWord(bytes, word);
    }
    return bytes;
}

}  // namespace

RivoEcomProxy* RivoEcomProxy::Create(uint32_t basePort, uint32_t chunkSize)
{
    try {
        return new RivoEcomProxy(basePort, chunkSize);
    } catch (...) {
        return nullptr;
    }
}

void RivoEcomProxy::Destroy(RivoEcomProxy* proxy)
{
    delete proxy;
}

RivoEcomProxy::RivoEcomProxy(uint32_t basePort, uint32_t chunkSize)
    : txBuffer(chunkSize + 1), rxBuffer(chunkSize + 1), readChunk(chunkSize)
{
    LogFunction("RivoEcomProxy::RivoEcomProxy");
    uLogManager& log = uLogManager::Instance();
    try {
        // The gateway starts in this folder and is looked for there first;
        // this process's working directory stays as it is.
        const std::string scanLib = uEnvironment::GetVariable("COMMON_SCANLIB");
        if (!scanLib.empty()) {
            log.PrintLine(uLogger::kMessage, "PylEcomProxy: changing directory to %s", scanLib.c_str());
        }
        uint32_t version = 0;
        bool started = false;
        for (uint32_t candidate = basePort; candidate < basePort + kPortsTried && !started; ++candidate) {
            port = candidate;
            started = StartServerOn(scanLib, &version);
        }
        if (!started) {
            log.PrintLine(uLogger::kError, "PylEcomProxy: failed to start server");
            throw std::runtime_error("failed to start server");
        }
        log.PrintLine(uLogger::kError, "PylEcomProxy: server version is %u", version);
        if (version != kProtocolVersion) {
            throw std::runtime_error("ecom version mismatch");
        }
        timer.SetInterval(kTimerInterval);
        timer.Register(this, kKeepAliveDelay, kKeepAliveRepeats);
        timer.Start();
    } catch (...) {
        timer.Stop();
        if (io) {
            io->Disconnect();
            io.reset();
        }
        EndServer();
        throw;
    }
}

RivoEcomProxy::~RivoEcomProxy()
{
    LogFunction("RivoEcomProxy::~RivoEcomProxy");
    timer.Stop();
    if (io) {
        // The gateway ends on "D"; its reply is not awaited.
        txBuffer.Clear();
        if (txBuffer.PutChar('$') && txBuffer.PutChar('D') && txBuffer.PutChar('#') && txBuffer.PutHexByte(0)) {
            txBuffer.Send(*io);
        }
        io->Disconnect();
        io.reset();
    }
    EndServer();
}

bool RivoEcomProxy::StartServerOn(const std::string& workingDirectory, uint32_t* version)
{
    uLogManager& log = uLogManager::Instance();
    const std::string arguments = "1 " + std::to_string(port);
    log.PrintLine(uLogger::kMessage, "PylEcomProxy: starting server : %s %s", kServerProgram, arguments.c_str());
    serverPid = uEnvironment::StartProcess(kServerProgram, arguments.c_str(), true,
                                           workingDirectory.empty() ? nullptr : workingDirectory.c_str());
    if (serverPid == 0) {
        return false;
    }
    log.PrintLine(uLogger::kMessage, "PylEcomProxy: server started, pid=%d, port=%d", static_cast<int>(serverPid),
                  static_cast<int>(port));
    io.reset(new Gdb::GdbTcpipIo(static_cast<int32_t>(port)));
    // Only our own gateway counts: one that ended (its port was taken) leaves
    // whatever listens there to someone else.
    bool connected = false;
    const auto deadline = std::chrono::steady_clock::now() + kConnectWait;
    while (!connected && uEnvironment::FindProcess(kServerProgram, serverPid) != 0 &&
           std::chrono::steady_clock::now() < deadline) {
        connected = io->Connect(kLoopback) == Gdb::kGdbIoOk;
        if (!connected) {
            std::this_thread::sleep_for(kConnectRetry);
        }
    }
    if (connected) {
        try {
            *version = CheckVersion();
            return true;
        } catch (const std::exception&) {
            log.PrintLine(uLogger::kError, "PylEcomProxy: version check failed");
        }
    } else {
        log.PrintLine(uLogger::kError, "PylEcomProxy: failed to connect to server");
    }
    io->Disconnect();
    io.reset();
    EndServer();
    return false;
}

uint32_t RivoEcomProxy::CheckVersion()
{
    uint32_t version = 0;
    Exchange('v', "", [this, &version] { ExpectWord(&version); });
    return version;
}

void RivoEcomProxy::EndServer()
{
    if (serverPid != 0) {
        uEnvironment::TerminateProcessById(serverPid);
        serverPid = 0;
    }
}

void RivoEcomProxy::Exchange(char command, const std::string& arguments, const std::function<void()>& readData)
{
    QX_KEL::uMutexLock hold(lock);
    if (!io) {
        throw std::runtime_error("disconnected from server");
    }
    // A callback that calls the proxy again runs inside the outer exchange,
    // whose reply is received in full but not yet parsed: its rest waits
    // aside until the inner exchange is done.
    std::string outerReply;
    const bool nested = exchangeDepth > 0;
    if (nested) {
        uint8_t byte = 0;
        for (uint32_t index = 0; rxBuffer.PeekChar(index, &byte); ++index) {
            outerReply += static_cast<char>(byte);
        }
        rxBuffer.Clear();
    }
    const auto restore = [this, nested, &outerReply] {
        --exchangeDepth;
        if (nested) {
            rxBuffer.Clear();
            for (char byte : outerReply) {
                rxBuffer.PutChar(static_cast<uint8_t>(byte));
            }
        }
    };
    ++exchangeDepth;
    try {
        SendRequest(command, arguments);
        ReceiveReply();
        ParseReply(readData);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void RivoEcomProxy::SendRequest(char command, const std::string& arguments)
{
    txBuffer.Clear();
    if (!txBuffer.PutChar('$') || !txBuffer.PutChar(static_cast<uint8_t>(command)) ||
        !txBuffer.PutBinary(arguments.data(), static_cast<uint32_t>(arguments.size())) || !txBuffer.PutChar('#') ||
        !txBuffer.PutHexByte(0)) {
        throw std::bad_alloc();
    }
    const uint32_t result = txBuffer.Send(*io);
    if (result == Gdb::kGdbIoPeerClosed) {
        uLogManager::Instance().PrintLine(uLogger::kError, "PylEcomProxy: disconnected from server");
        throw std::runtime_error("disconnected from server");
    }
    if (result != Gdb::kGdbIoOk) {
        uLogManager::Instance().PrintLine(uLogger::kError, "PylEcomProxy: failed to write to server");
        throw std::runtime_error("failed to write to server");
    }
}

void RivoEcomProxy::ReceiveReply()
{
    // The bytes looked at already hold no "#": each receive is searched once.
    uint32_t searched = 0;
    for (;;) {
        uint32_t end = 0;
        const bool found = rxBuffer.FindIn('#', searched, rxBuffer.Length(), &end);
        if (found && rxBuffer.Length() >= end + 3) {
            return;
        }
        searched = found ? end : rxBuffer.Length();
        uint32_t count = 0;
        const uint32_t result = rxBuffer.Receive(*io, readChunk, &count, kReplyWaitMs);
        if (result != Gdb::kGdbIoOk && result != Gdb::kGdbIoTimeout) {
            uLogManager::Instance().PrintLine(uLogger::kError, "PylEcomProxy: disconnected from server");
            throw std::runtime_error("disconnected from server");
        }
    }
}

void RivoEcomProxy::ParseReply(const std::function<void()>& readData)
{
    errorText.str("");
    errorText.clear();
    try {
        while (rxBuffer.MatchPrefix("$cb", 3, true) && HandleCallbackRecord()) {
        }
        if (rxBuffer.MatchPrefix("$OK", 3, true)) {
            if (errorText.tellp() == 0 && readData) {
                readData();
            }
        } else if (rxBuffer.MatchPrefix("$E", 2, true)) {
            errorText << "internal rsp error";
        } else if (rxBuffer.MatchPrefix("$err", 4, true)) {
            std::string text;
            uint8_t byte = 0;
            while (rxBuffer.PeekChar(0, &byte) && byte != '#') {
                rxBuffer.GetChar(&byte);
                text += static_cast<char>(byte);
            }
            errorText << (text.empty() ? "internal rsp exception" : text);
        } else {
            errorText << "invalid rsp response";
        }
        uint8_t next = 0;
        if (errorText.tellp() == 0 && (!rxBuffer.PeekChar(0, &next) || next != '#')) {
            errorText << "invald rsp final response";
        }
    } catch (...) {
        DropReply();
        throw;
    }
    DropReply();
    if (errorText.tellp() != 0) {
        throw std::runtime_error(errorText.str());
    }
}

void RivoEcomProxy::DropReply()
{
    // Up to and including the "#" and its two characters, so that the next
    // reply is parsed from its own "$".
    uint32_t end = 0;
    rxBuffer.Discard(rxBuffer.Find('#', &end) ? end + 3 : rxBuffer.Length());
}

bool RivoEcomProxy::HandleCallbackRecord()
{
    uint32_t code = 0;
    bool complete = callback != nullptr && ReadWord(&code);
    if (complete && code == kRecordData) {
        uint32_t length = 0;
        complete = ReadWord(&length) && length <= FieldBytesLeft();
        if (complete) {
            Reserve(callbackBuffers[0], length);
            complete = ReadData(callbackBuffers[0].bytes.get(), length);
        }
        if (complete) {
            callback->onData(callbackBuffers[0].bytes.get(), length);
        }
    } else if (complete && code == kRecordMessage) {
        uint32_t value = 0;
        complete = ReadWord(&value);
        for (CallbackBuffer& text : callbackBuffers) {
            uint32_t length = 0;
            complete = complete && ReadWord(&length) && length <= FieldBytesLeft();
            if (complete) {
                Reserve(text, length + 1);
                complete = ReadData(text.bytes.get(), length);
            }
            if (complete) {
                text.bytes[length] = 0;
            }
        }
        if (complete) {
            callback->onMessage(static_cast<int32_t>(value), reinterpret_cast<const char*>(callbackBuffers[0].bytes.get()),
                                reinterpret_cast<const char*>(callbackBuffers[1].bytes.get()));
        }
    } else if (complete && code == kRecordStatus) {
        uint32_t value = 0;
        complete = ReadWord(&value);
        if (complete) {
            callback->onStatus(static_cast<int32_t>(value));
        }
    } else {
        complete = false;
    }
    if (!complete) {
        errorText << "invalid rsp callback response";
        // The rest of the record is skipped; the body follows at its "$".
        rxBuffer.Discard(FieldBytesLeft());
    }
    return complete;
}

uint32_t RivoEcomProxy::FieldBytesLeft() const
{
    // Fields and reply data are escaped: a plain "$" starts the next part
    // and a plain "#" ends the reply.
    // The "#" is looked for only before the "$": a long reply's "#" is far
    // behind each of its records.
    uint32_t dollar = 0;
    uint32_t hash = 0;
    const uint32_t toDollar = rxBuffer.Find('$', &dollar) ? dollar : rxBuffer.Length();
    return rxBuffer.FindIn('#', 0, toDollar, &hash) ? hash : toDollar;
}

bool RivoEcomProxy::ReadData(void* storage, uint32_t n)
{
    uint32_t count = 0;
    rxBuffer.GetBinaryWithin(storage, n, FieldBytesLeft(), &count);
    return count == n;
}

bool RivoEcomProxy::ReadWord(uint32_t* word)
{
    uint8_t bytes[4] = {};
    if (!ReadData(bytes, sizeof bytes)) {
        return false;
    }
    *word = WordAt(bytes);
    return true;
}

void RivoEcomProxy::ExpectWord(uint32_t* word)
{
    if (!ReadWord(word)) {
        errorText << "invalid rsp response data";
    }
}

void RivoEcomProxy::Reserve(CallbackBuffer& buffer, uint32_t needed)
{
    if (buffer.size >= needed) {
        return;
    }
    const uint64_t rounded = (static_cast<uint64_t>(needed) + 7) & ~static_cast<uint64_t>(7);
    buffer.bytes.reset();
    buffer.size = 0;
    buffer.bytes.reset(new (std::nothrow) uint8_t[rounded]);
    if (!buffer.bytes) {
        throw std::runtime_error("internal error allocating buffer");
    }
    buffer.size = static_cast<uint32_t>(rounded);
}

void RivoEcomProxy::connect(const char* url)
{
    LogFunction("RivoEcomProxy::connect");
    const std::string text = url != nullptr ? url : "";
    std::string arguments = Words({static_cast<uint32_t>(text.size())});
    arguments += text;
    Exchange('c', arguments);
}

void RivoEcomProxy::disconnect()
{
    LogFunction("RivoEcomProxy::disconnect");
    Exchange('C', "");
}

namespace {

std::string RecordBytes(const QX_KEL::RIVO::RegisterAccess* records, int32_t count)
{
    std::string bytes = Words({static_cast<uint32_t>(count)});
    for (int32_t index = 0; index < count; ++index) {
        AppendWord(bytes, records[index].access);
        AppendWord(bytes, records[index].address);
        AppendWord(bytes, records[index].value);
    }
    return bytes;
}

}  // namespace

void RivoEcomProxy::read(QX_KEL::RIVO::RegisterAccess* records, int32_t count)
{
    LogFunction("RivoEcomProxy::read");
    Exchange('m', RecordBytes(records, count), [this, records, count] {
        // All records in one decode: the reply's end is looked for once, not
        // once a record.
        const uint32_t wanted = count > 0 ? static_cast<uint32_t>(count) * kRegisterAccessBytes : 0;
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[wanted + 1]);
        uint32_t decoded = 0;
        rxBuffer.GetBinaryWithin(bytes.get(), wanted, FieldBytesLeft(), &decoded);
        const int32_t complete = static_cast<int32_t>(decoded / kRegisterAccessBytes);
        for (int32_t index = 0; index < complete; ++index) {
            const uint8_t* record = bytes.get() + index * kRegisterAccessBytes;
            records[index].access = WordAt(record);
            records[index].address = WordAt(record + 4);
            records[index].value = WordAt(record + 8);
        }
        if (complete < count) {
            errorText << "invalid rsp response data";
        }
    });
}

void RivoEcomProxy::write(QX_KEL::RIVO::RegisterAccess* records, int32_t count)
{
    LogFunction("RivoEcomProxy::write");
    Exchange('M', RecordBytes(records, count));
}

QX_KEL::RIVO::DataClient::Channel* RivoEcomProxy::openChannel(uint32_t bufferSize, uint32_t wrap,
                                                              QX_KEL::RIVO::DataClient::Callback* channelCallback)
{
    LogFunction("RivoEcomProxy::openChannel");
    QX_KEL::uMutexLock hold(lock);
    if (callback != nullptr) {
        throw std::runtime_error("internal channel open error");
    }
    // Registered first, so that records of the reply reach it.
    callback = channelCallback;
    Exchange('o', Words({bufferSize, wrap}));
    return this;
}

void RivoEcomProxy::closeChannel(QX_KEL::RIVO::DataClient::Channel*&)
{
    LogFunction("RivoEcomProxy::closeChannel");
    QX_KEL::uMutexLock hold(lock);
    if (callback != nullptr) {
        Exchange('O', "");
        callback = nullptr;
    }
}

void RivoEcomProxy::start()
{
    LogFunction("RivoEcomProxy::start");
    Exchange('s', "");
}

void RivoEcomProxy::status(uint32_t* bytesReady)
{
    LogFunction("RivoEcomProxy::status");
    Exchange('?', Words({*bytesReady}), [this, bytesReady] { ExpectWord(bytesReady); });
}

void RivoEcomProxy::peek(uint32_t first, uint32_t second, void* buffer, uint32_t* length)
{
    LogFunction("RivoEcomProxy::peek");
    std::string arguments = Words({first, second, *length});
    if (*length != 0) {
        arguments.append(static_cast<const char*>(buffer), *length);
    }
    uint32_t copied = 0;
    Exchange('p', arguments, [this, buffer, length, &copied] {
        uint32_t announced = 0;
        if (!ReadWord(&announced)) {
            errorText << "invalid rsp response data";
            return;
        }
        // Never more than the caller's buffer holds; the rest is read past.
        copied = std::min(announced, *length);
        bool complete = ReadData(buffer, copied);
        uint8_t scratch[256];
        for (uint32_t left = announced - copied; complete && left != 0;) {
            const uint32_t piece = std::min<uint32_t>(left, sizeof scratch);
            complete = ReadData(scratch, piece);
            left -= piece;
        }
        if (!complete) {
            errorText << "invalid rsp response data";
        }
    });
    *length = copied;
}

void RivoEcomProxy::stop()
{
    LogFunction("RivoEcomProxy::stop");
    Exchange('S', "");
}

void RivoEcomProxy::request(uint32_t bytes)
{
    LogFunction("RivoEcomProxy::request");
    Exchange('r', Words({bytes}));
}

void RivoEcomProxy::cancel()
{
    LogFunction("RivoEcomProxy::cancel");
    Exchange('x', "");
}

void RivoEcomProxy::flush()
{
    LogFunction("RivoEcomProxy::flush");
    Exchange('f', "");
}

void RivoEcomProxy::Tick()
{
    LogFunction("RivoEcomProxy::KeepAlive");
    try {
        Exchange('~', "");
    } catch (...) {
    }
}
