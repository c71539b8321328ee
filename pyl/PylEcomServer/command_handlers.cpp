// Dispatch and the command handlers. Each handler reads its arguments from
// the payload alone, calls the data client and appends "OK" and its results;
// malformed arguments give the bad-format reply, an exception of the data
// client "err:" and its text.
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "gdb_display.h"
#include "pyl_ecom_server.h"

namespace Gdb = PYL_GDB_AGENT;

namespace {

constexpr uint32_t kProtocolVersion = 1;
constexpr uint32_t kRecordBytes = 12;
constexpr uint8_t kBadFormatError = 9;

// Arguments that are not what the command needs.
struct BadCommandFormat {};

void Append(Gdb::GdbPacketBuffer& reply, const char* text)
{
    for (const char* byte = text; *byte != '\0'; ++byte) {
        if (!reply.PutChar(static_cast<uint8_t>(*byte))) {
            throw std::runtime_error("internal error allocating buffer");
        }
    }
}

void AppendBinary(Gdb::GdbPacketBuffer& reply, const void* bytes, uint32_t n)
{
    if (!reply.PutBinary(bytes, n)) {
        throw std::runtime_error("internal error allocating buffer");
    }
}

void AppendWord(Gdb::GdbPacketBuffer& reply, uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    AppendBinary(reply, bytes, sizeof bytes);
}

void AppendOk(Gdb::GdbPacketBuffer& reply)
{
    Append(reply, "OK");
}

}  // namespace

// The arguments of one command: the payload's bytes after its text, decoded
// as they are read, never past the payload's end.
class PylEcomServer::PayloadReader {
public:
    PayloadReader(Gdb::GdbPacketBuffer& buffer, uint32_t rawBytes) : buffer_(buffer), left_(rawBytes) {}

    // Throws BadCommandFormat when the payload holds fewer.
    void Bytes(void* bytes, uint32_t n)
    {
        uint32_t count = 0;
        left_ -= buffer_.GetBinaryWithin(bytes, n, left_, &count);
        if (count != n) {
            throw BadCommandFormat();
        }
    }
    uint32_t Word()
    {
        uint8_t bytes[4] = {};
        Bytes(bytes, sizeof bytes);
        return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
               static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    }
    // The raw bytes of the payload not read yet; at least as many as the
    // bytes they decode to.
    uint32_t RawLeft() const { return left_; }

private:
    Gdb::GdbPacketBuffer& buffer_;
    uint32_t left_;
};

void PylEcomServer::Dispatch(Gdb::GdbPacketBuffer& receive, uint32_t payloadLength, Gdb::GdbPacketBuffer& reply)
{
    for (const Command& command : commands) {
        const uint32_t textLength = static_cast<uint32_t>(std::strlen(command.text));
        // No text holds a "#", so a match ends inside the payload.
        if (!receive.MatchPrefix(command.text, textLength, true)) {
            continue;
        }
        PayloadReader arguments(receive, payloadLength - textLength);
        try {
            (this->*command.handler)(arguments, reply);
        } catch (const BadCommandFormat&) {
            if (Gdb::CLIENTOut::OutputLevel() >= Gdb::kErrorMessageLevel) {
                Gdb::CLIENTOut().Stream() << "Bad command format: " << command.text;
            }
            reply.PutChar('E');
            reply.PutHexByte(kBadFormatError);
        } catch (const std::exception& error) {
            if (Gdb::CLIENTOut::OutputLevel() >= Gdb::kErrorMessageLevel) {
                Gdb::CLIENTOut().Stream() << "ERROR: " << error.what();
            }
            reply.PutChar('e');
            reply.PutChar('r');
            reply.PutChar('r');
            reply.PutChar(':');
            reply.PutBinary(error.what(), static_cast<uint32_t>(std::strlen(error.what())));
        }
        return;
    }
}

template <typename Call>
void PylEcomServer::Operate(Gdb::GdbPacketBuffer& reply, Call call)
{
    struct Scope {
        explicit Scope(PylEcomServer& server, Gdb::GdbPacketBuffer& reply) : server(server)
        {
            server.operationReply = &reply;
        }
        ~Scope() { server.operationReply = nullptr; }
        PylEcomServer& server;
    } scope(*this, reply);
    call();
}

QX_KEL::RIVO::DataClient& PylEcomServer::RivoClient()
{
    if (rivoClient == nullptr) {
        throw std::runtime_error("no data client");
    }
    return *rivoClient;
}

VANTADATA::DataClient& PylEcomServer::VantaClient()
{
    if (vantaClient == nullptr) {
        throw std::runtime_error("no data client");
    }
    return *vantaClient;
}

QX_KEL::RIVO::DataClient::Channel& PylEcomServer::KeptChannel()
{
    // The proxy never sends a channel command without a channel; another
    // client is told so and served on.
    if (channel == nullptr) {
        throw std::runtime_error("no channel open");
    }
    return *channel;
}

template <typename Call>
void PylEcomServer::WithText(PayloadReader& arguments, Gdb::GdbPacketBuffer& reply, Call call)
{
    const uint32_t length = arguments.Word();
    // Room for the terminator.
    if (length >= scratchCapacity) {
        throw BadCommandFormat();
    }
    arguments.Bytes(scratch, length);
    scratch[length] = 0;
    Operate(reply, [&] { call(reinterpret_cast<const char*>(scratch)); });
    AppendOk(reply);
}

template <typename Call>
void PylEcomServer::WithRecords(PayloadReader& arguments, Gdb::GdbPacketBuffer& reply, bool answerRecords, Call call)
{
    const uint32_t count = arguments.Word();
    // In 64 bits and against the payload present, before any room is made.
    const uint64_t bytes = static_cast<uint64_t>(count) * kRecordBytes;
    if (bytes > arguments.RawLeft()) {
        throw BadCommandFormat();
    }
    EnsureScratch(static_cast<uint32_t>(bytes));
    arguments.Bytes(scratch, static_cast<uint32_t>(bytes));
    Operate(reply, [&] { call(scratch, static_cast<int32_t>(count)); });
    AppendOk(reply);
    if (answerRecords) {
        AppendBinary(reply, scratch, static_cast<uint32_t>(bytes));
    }
}

void PylEcomServer::Version(PayloadReader&, Gdb::GdbPacketBuffer& reply)
{
    AppendOk(reply);
    AppendWord(reply, kProtocolVersion);
}

void PylEcomServer::KeepAlive(PayloadReader&, Gdb::GdbPacketBuffer& reply)
{
    packetSeen = true;
    AppendOk(reply);
}

void PylEcomServer::Connect(PayloadReader& arguments, Gdb::GdbPacketBuffer& reply)
{
    WithText(arguments, reply, [this](const char* url) { RivoClient().connect(url); });
}

void PylEcomServer::Disconnect(PayloadReader&, Gdb::GdbPacketBuffer& reply)
{
    Operate(reply, [this] { RivoClient().disconnect(); });
    AppendOk(reply);
}

void PylEcomServer::ReadRegisters(PayloadReader& arguments, Gdb::GdbPacketBuffer& reply)
{
    WithRecords(arguments, reply, true, [this](uint8_t* records, int32_t count) {
        RivoClient().read(reinterpret_cast<QX_KEL::RIVO::RegisterAccess*>(records), count);
    });
}

void PylEcomServer::WriteRegisters(PayloadReader& arguments, Gdb::GdbPacketBuffer& reply)
{
    WithRecords(arguments, reply, false, [this](uint8_t* records, int32_t count) {
        RivoClient().write(reinterpret_cast<QX_KEL::RIVO::RegisterAccess*>(records), count);
    });
}

void PylEcomServer::OpenChannel(PayloadReader& arguments, Gdb::GdbPacketBuffer& reply)
{
    const uint32_t bufferSize = arguments.Word();
    const uint32_t wrap = arguments.Word();
    Operate(reply, [&] {
        channel = RivoClient().openChannel(bufferSize, wrap, static_cast<QX_KEL::RIVO::DataClient::Callback*>(this));
    });
    AppendOk(reply);
}

void PylEcomServer::CloseChannel(PayloadReader&, Gdb::GdbPacketBuffer& reply)
{
    Operate(reply, [this] { RivoClient().closeChannel(channel); });
    AppendOk(reply);
}

void PylEcomServer::Start(PayloadReader&, Gdb::GdbPacketBuffer& reply)
{
    Operate(reply, [this] { KeptChannel().start(); });
    AppendOk(reply);
}

void PylEcomServer::Status(PayloadReader&, Gdb::GdbPacketBuffer& reply)
{
    // The four bytes the client sends are not read.
    uint32_t bytesReady = 0;
    Operate(reply, [&] { KeptChannel().status(&bytesReady); });
    AppendOk(reply);
    AppendWord(reply, bytesReady);
}

void PylEcomServer::Peek(PayloadReader& arguments, Gdb::GdbPacketBuffer& reply)
{
    const uint32_t first = arguments.Word();
    const uint32_t second = arguments.Word();
    const uint32_t size = arguments.Word();
    // The client sends its buffer after the numbers: a size beyond what
    // follows cannot be the proxy's, and makes no room.
    if (size > arguments.RawLeft()) {
        throw BadCommandFormat();
    }
    EnsureScratch(size);
    uint32_t length = size;
    Operate(reply, [&] { KeptChannel().peek(first, second, scratch, &length); });
    // Never more than the buffer handed over.
    length = std::min(length, size);
    AppendOk(reply);
    AppendWord(reply, length);
    AppendBinary(reply, scratch, length);
}

void PylEcomServer::Stop(PayloadReader&, Gdb::GdbPacketBuffer& reply)
{
    Operate(reply, [this] { KeptChannel().stop(); });
    AppendOk(reply);
}

void PylEcomServer::Request(PayloadReader& arguments, Gdb::GdbPacketBuffer& reply)
{
    const uint32_t bytes = arguments.Word();
    Operate(reply, [&] { KeptChannel().request(bytes); });
    AppendOk(reply);
}

void PylEcomServer::Cancel(PayloadReader&, Gdb::GdbPacketBuffer& reply)
{
    Operate(reply, [this] { KeptChannel().cancel(); });
    AppendOk(reply);
}

void PylEcomServer::Flush(PayloadReader&, Gdb::GdbPacketBuffer& reply)
{
    Operate(reply, [this] { KeptChannel().flush(); });
    AppendOk(reply);
}

void PylEcomServer::Detach(PayloadReader&, Gdb::GdbPacketBuffer& reply)
{
    AppendOk(reply);
    loopState = LoopState::kExit;
}

void PylEcomServer::StartNoAckMode(PayloadReader& arguments, Gdb::GdbPacketBuffer& reply)
{
    // The link runs without acknowledgements from the first packet on.
    if (arguments.RawLeft() != 0) {
        throw BadCommandFormat();
    }
    AppendOk(reply);
}

void PylEcomServer::Slot1Text(PayloadReader& arguments, Gdb::GdbPacketBuffer& reply)
{
    WithText(arguments, reply, [this](const char* text) { VantaClient().slot1(text); });
}

void PylEcomServer::Slot2(PayloadReader&, Gdb::GdbPacketBuffer& reply)
{
    Operate(reply, [this] { VantaClient().slot2(); });
    AppendOk(reply);
}

void PylEcomServer::Slot3Records(PayloadReader& arguments, Gdb::GdbPacketBuffer& reply)
{
    WithRecords(arguments, reply, true, [this](uint8_t* records, int32_t count) {
        VantaClient().slot3(reinterpret_cast<VANTADATA::Record*>(records), count);
    });
}

void PylEcomServer::Slot4Records(PayloadReader& arguments, Gdb::GdbPacketBuffer& reply)
{
    WithRecords(arguments, reply, false, [this](uint8_t* records, int32_t count) {
        VantaClient().slot4(reinterpret_cast<VANTADATA::Record*>(records), count);
    });
}

void PylEcomServer::Slot5Callback(PayloadReader&, Gdb::GdbPacketBuffer& reply)
{
    Operate(reply, [this] { VantaClient().slot5(static_cast<VANTADATA::DataClient::Callback*>(this)); });
    AppendOk(reply);
}

void PylEcomServer::Slot6(PayloadReader& arguments, Gdb::GdbPacketBuffer& reply)
{
    const uint32_t a = arguments.Word();
    const uint32_t b = arguments.Word();
    uint32_t result = 0;
    Operate(reply, [&] { VantaClient().slot6(a, b, &result); });
    AppendOk(reply);
    AppendWord(reply, result);
}

void PylEcomServer::Slot7(PayloadReader&, Gdb::GdbPacketBuffer& reply)
{
    Operate(reply, [this] { VantaClient().slot7(); });
    AppendOk(reply);
}

void PylEcomServer::Slot8(PayloadReader& arguments, Gdb::GdbPacketBuffer& reply)
{
    const uint32_t a = arguments.Word();
    uint32_t result = 0;
    Operate(reply, [&] { VantaClient().slot8(a, &result); });
    AppendOk(reply);
    AppendWord(reply, result);
}

void PylEcomServer::Slot9(PayloadReader& arguments, Gdb::GdbPacketBuffer& reply)
{
    uint32_t values[5] = {};
    for (uint32_t& value : values) {
        value = arguments.Word();
    }
    uint32_t result = 0;
    Operate(reply, [&] { VantaClient().slot9(values[0], values[1], values[2], values[3], values[4], &result); });
    AppendOk(reply);
    AppendWord(reply, result);
}

void PylEcomServer::Slot10(PayloadReader& arguments, Gdb::GdbPacketBuffer& reply)
{
    const uint32_t a = arguments.Word();
    Operate(reply, [&] { VantaClient().slot10(a); });
    AppendOk(reply);
}

void PylEcomServer::Slot11(PayloadReader& arguments, Gdb::GdbPacketBuffer& reply)
{
    const uint32_t a = arguments.Word();
    Operate(reply, [&] { VantaClient().slot11(a); });
    AppendOk(reply);
}

void PylEcomServer::Slot12(PayloadReader& arguments, Gdb::GdbPacketBuffer& reply)
{
    const uint32_t a = arguments.Word();
    Operate(reply, [&] { VantaClient().slot12(a); });
    AppendOk(reply);
}

void PylEcomServer::Slot13Text(PayloadReader&, Gdb::GdbPacketBuffer& reply)
{
    const char* text = nullptr;
    Operate(reply, [&] { text = VantaClient().slot13(); });
    const uint32_t length = text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0;
    AppendOk(reply);
    AppendWord(reply, length);
    AppendBinary(reply, text, length);
}

void PylEcomServer::Slot14Byte(PayloadReader&, Gdb::GdbPacketBuffer& reply)
{
    uint32_t value = 0;
    Operate(reply, [&] { value = VantaClient().slot14(); });
    const uint8_t lowByte = static_cast<uint8_t>(value & 0xFF);
    AppendOk(reply);
    AppendBinary(reply, &lowByte, 1);
}

void PylEcomServer::Slot15(PayloadReader&, Gdb::GdbPacketBuffer& reply)
{
    Operate(reply, [this] { VantaClient().slot15(); });
    AppendOk(reply);
}
