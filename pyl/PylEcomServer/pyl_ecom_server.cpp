#include "pyl_ecom_server.h"

#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "gdb_display.h"

namespace Gdb = PYL_GDB_AGENT;

namespace {

constexpr uint32_t kInitialScratchBytes = 16384;
constexpr int32_t kReceiveWaitMs = 1000;
// The watchdog as the gateway registers it: a repeat limit of 0 never runs
// the tick, as the proxy's keep-alive is never sent.
constexpr double kWatchdogInterval = 5.0;
constexpr double kWatchdogDelay = 15.0;
constexpr uint32_t kWatchdogRepeats = 0;

constexpr uint32_t kRecordData = 7778;
constexpr uint32_t kRecordMessage = 7779;
constexpr uint32_t kRecordStatus = 7780;
constexpr uint32_t kRecordBlock = 7781;
constexpr uint32_t kRecordFiveFields = 7782;
constexpr uint32_t kRecordThreeNumbers = 7783;
constexpr uint32_t kRecordTwoTexts = 7784;

void Report(const char* text)
{
    if (Gdb::CLIENTOut::OutputLevel() >= Gdb::kErrorMessageLevel) {
        Gdb::CLIENTOut().Stream() << text;
    }
}

// A number of a callback record, little-endian.
struct Number {
    explicit Number(uint32_t value)
        : bytes{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                static_cast<uint8_t>(value >> 24)}
    {
    }
    uint8_t bytes[4];
};

const char* TextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

uint32_t TextLength(const char* text)
{
    return static_cast<uint32_t>(std::strlen(TextOrEmpty(text)));
}

}  // namespace

PylEcomServer::PylEcomServer(Gdb::IGdbIo* io, int interfaceId, bool watchdogEnabled, uint32_t readSize)
    : io(io),
      readSize(readSize),
      interfaceId(interfaceId),
      commands(interfaceId == 1 ? CommandTable{kInterface1Commands, std::size(kInterface1Commands)}
                                : CommandTable{kInterface2Commands, std::size(kInterface2Commands)}),
      receiveBuffer(readSize + 1),
      replyBuffer(readSize + 1),
      watchdogEnabled(watchdogEnabled)
{
    if (interfaceId != 1 && interfaceId != 2) {
        throw std::runtime_error("unknown interface");
    }
    EnsureScratch(kInitialScratchBytes);
}

PylEcomServer::~PylEcomServer()
{
    delete[] scratch;
}

uint32_t PylEcomServer::LoadDataClient()
{
    constexpr uint32_t kLoaded = 0;
    constexpr uint32_t kFailed = 2;
    if (rivoClient != nullptr || vantaClient != nullptr) {
        return kFailed;
    }
    try {
        if (interfaceId == 1) {
            if (!library.FindAndLoad("rivo_dataclient", -1)) {
                return kFailed;
            }
            const auto create = library.GetFunction<QX_KEL::RIVO::DataClient* (*)(int)>("createDataClient");
            rivoClient = create != nullptr ? create(1) : nullptr;
            return rivoClient != nullptr ? kLoaded : kFailed;
        }
        if (!library.FindAndLoad("vanta_dataclient", -1)) {
            return kFailed;
        }
        const auto create = library.GetFunction<VANTADATA::DataClient* (*)()>("createDataClient");
        vantaClient = create != nullptr ? create() : nullptr;
        return vantaClient != nullptr ? kLoaded : kFailed;
    } catch (const std::exception& error) {
        // A working directory that cannot be read, or a library that throws
        // as it makes its client: no data client either way.
        Gdb::CLIENTOut().Stream() << "ERROR: " << error.what();
        return kFailed;
    }
}

bool PylEcomServer::UnloadDataClient()
{
    if (interfaceId == 1 && rivoClient != nullptr) {
        const auto destroy = library.GetFunction<void (*)(QX_KEL::RIVO::DataClient*)>("destroyDataClient");
        if (destroy == nullptr) {
            return false;
        }
        destroy(rivoClient);
        rivoClient = nullptr;
        channel = nullptr;
    } else if (interfaceId == 2 && vantaClient != nullptr) {
        const auto destroy = library.GetFunction<void (*)(VANTADATA::DataClient*)>("destroyDataClient");
        if (destroy == nullptr) {
            return false;
        }
        destroy(vantaClient);
        vantaClient = nullptr;
    }
    return library.IsLoaded() && library.Unload();
}

void PylEcomServer::Run()
{
    packetSeen = true;
    timer.Stop();
    timer.SetInterval(kWatchdogInterval);
    timer.Register(this, kWatchdogDelay, kWatchdogRepeats);
    packetSeen = true;
    timer.Start();
    while (loopState != LoopState::kExit) {
        ReceiveCommand(receiveBuffer, replyBuffer);
    }
}

void PylEcomServer::ReceiveCommand(Gdb::GdbPacketBuffer& receive, Gdb::GdbPacketBuffer& reply)
{
    uint32_t end = 0;
    // A packet that is here already is answered without waiting for more.
    const bool whole = receive.HoldsWholePacket(&end);
    uint32_t count = 0;
    const uint32_t received = receive.Receive(*io, readSize, &count, whole ? 0 : kReceiveWaitMs);
    // Without a peer every read answers at once: the link is over, as when
    // the peer closes it.
    if (received == Gdb::kGdbIoPeerClosed || received == Gdb::kGdbIoNotConnected) {
        loopState = LoopState::kExit;
    }
    if (!receive.HoldsWholePacket(&end)) {
        return;
    }
    uint8_t first = 0;
    receive.PeekChar(0, &first);
    if (first != '$') {
        if (Gdb::CLIENTOut::OutputLevel() > 1) {
            Gdb::CLIENTOut line;
            line.Stream() << "Unexpected character received waiting for command: ";
            if (first >= 32 && first <= 126) {
                line.Stream() << static_cast<char>(first);
            } else {
                line.Stream() << "<0x" << Gdb::HexDigit(first >> 4) << Gdb::HexDigit(first & 0x0F) << ">";
            }
        }
        receive.Discard(1);
        return;
    }
    packetSeen = true;
    reply.Clear();
    reply.PutChar('$');
    receive.Discard(1);
    PutQueuedRecords(reply);
    Dispatch(receive, end - 1, reply);
    send_response(reply);
    if (receive.Find('#', &end)) {
        receive.Discard(end + 3);
    }
}

uint32_t PylEcomServer::send_response(Gdb::GdbPacketBuffer& reply)
{
    constexpr uint32_t kInternalError = 2;
    uint8_t first = 0;
    if (reply.Length() == 0) {
        Report("Internal error.  send_response() called with empty response buffer");
        return kInternalError;
    }
    if (!reply.PeekChar(0, &first) || first != '$') {
        Report("Internal error.  Invalid response type");
        return kInternalError;
    }
    if (!reply.PutChar('#') || !reply.PutHexByte(0)) {
        Report("Internal error.  No room for the end of the response");
        return kInternalError;
    }
    const uint32_t result = reply.Send(*io);
    if (result == Gdb::kGdbIoOk && loopState != LoopState::kExit) {
        loopState = LoopState::kWaitingForCommand;
    }
    return result;
}

void PylEcomServer::EnsureScratch(uint32_t n)
{
    if (n <= scratchCapacity) {
        return;
    }
    delete[] scratch;
    // No capacity without a buffer, so that a failed growth leaves nothing
    // to write into.
    scratch = nullptr;
    scratchCapacity = 0;
    const uint64_t rounded = (static_cast<uint64_t>(n) + 7) & ~static_cast<uint64_t>(7);
    scratch = new (std::nothrow) uint8_t[rounded];
    if (scratch == nullptr) {
        throw std::runtime_error("internal error allocating buffer");
    }
    scratchCapacity = n;
}

void PylEcomServer::OnWatchdogTick()
{
    if (!packetSeen) {
        loopState = LoopState::kExit;
    }
    packetSeen = !watchdogEnabled;
}

void PylEcomServer::onData(const unsigned char* bytes, uint32_t length)
{
    AddRecord(kRecordData, {{Number(length).bytes, 4}, {bytes, length}});
}

void PylEcomServer::onMessage(int32_t code, const char* first, const char* second)
{
    AddRecord(kRecordMessage, {{Number(static_cast<uint32_t>(code)).bytes, 4},
                               {Number(TextLength(first)).bytes, 4},
                               {TextOrEmpty(first), TextLength(first)},
                               {Number(TextLength(second)).bytes, 4},
                               {TextOrEmpty(second), TextLength(second)}});
}

void PylEcomServer::onStatus(int32_t value)
{
    AddRecord(kRecordStatus, {{Number(static_cast<uint32_t>(value)).bytes, 4}});
}

void PylEcomServer::slot1(uint32_t a, uint32_t b, const VANTADATA::DataClient::Callback::Block& block)
{
    AddRecord(kRecordBlock, {{Number(a).bytes, 4},
                             {Number(b).bytes, 4},
                             {Number(block.length).bytes, 4},
                             {block.bytes, block.bytes != nullptr ? block.length : 0}});
}

void PylEcomServer::slot2(uint32_t a, uint32_t b, uint32_t c, const char* first, const char* second)
{
    AddRecord(kRecordFiveFields, {{Number(a).bytes, 4},
                                  {Number(b).bytes, 4},
                                  {Number(c).bytes, 4},
                                  {Number(TextLength(first)).bytes, 4},
                                  {TextOrEmpty(first), TextLength(first)},
                                  {Number(TextLength(second)).bytes, 4},
                                  {TextOrEmpty(second), TextLength(second)}});
}

void PylEcomServer::slot3(uint32_t a, uint32_t b, uint32_t c)
{
    AddRecord(kRecordThreeNumbers, {{Number(a).bytes, 4}, {Number(b).bytes, 4}, {Number(c).bytes, 4}});
}

void PylEcomServer::slot4(const char* first, const char* second)
{
    AddRecord(kRecordTwoTexts, {{Number(TextLength(first)).bytes, 4},
                                {TextOrEmpty(first), TextLength(first)},
                                {Number(TextLength(second)).bytes, 4},
                                {TextOrEmpty(second), TextLength(second)}});
}

void PylEcomServer::AddRecord(uint32_t code, std::initializer_list<Field> fields)
{
    const Number codeBytes(code);
    if (std::this_thread::get_id() == loopThread && operationReply != nullptr) {
        Gdb::GdbPacketBuffer& reply = *operationReply;
        bool appended = reply.PutChar('c') && reply.PutChar('b') && reply.PutBinary(codeBytes.bytes, 4);
        for (const Field& field : fields) {
            appended = appended && reply.PutBinary(field.bytes, field.length);
        }
        if (!(appended && reply.PutChar('$'))) {
            Report("Internal error.  No room for a callback record");
        }
        return;
    }
    try {
        std::string record(reinterpret_cast<const char*>(codeBytes.bytes), 4);
        for (const Field& field : fields) {
            record.append(static_cast<const char*>(field.bytes), field.length);
        }
        std::lock_guard<std::mutex> hold(queueLock);
        queuedRecords.push_back(std::move(record));
    } catch (const std::exception&) {
        // The data client's thread must not see our failure.
        Report("Internal error.  No room for a callback record");
    }
}

void PylEcomServer::PutQueuedRecords(Gdb::GdbPacketBuffer& reply)
{
    std::vector<std::string> records;
    {
        std::lock_guard<std::mutex> hold(queueLock);
        records.swap(queuedRecords);
    }
    for (const std::string& record : records) {
        if (!(reply.PutChar('c') && reply.PutChar('b') &&
              reply.PutBinary(record.data(), static_cast<uint32_t>(record.size())) && reply.PutChar('$'))) {
            Report("Internal error.  No room for a callback record");
        }
    }
}
