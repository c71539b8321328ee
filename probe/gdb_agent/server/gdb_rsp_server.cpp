#include "server/gdb_rsp_server.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>

#include "system/agent_display.h"

namespace PYL_GDB_AGENT {

namespace {

constexpr uint32_t kDefaultPacketSize = 16384;
// Each wait for the client's bytes.
constexpr int32_t kReceiveMilliseconds = 100;

// A byte outside a packet as its line shows it: the character, else
// "<0x" + its value in lower-case hex + ">".
std::string ShownByte(uint8_t byte)
{
    if (byte >= 32 && byte <= 126) {
        return std::string(1, static_cast<char>(byte));
    }
    std::ostringstream shown;
    shown << "<0x" << std::hex << static_cast<unsigned>(byte) << ">";
    return shown.str();
}

}  // namespace

uint32_t GdbRspServer::PacketSizeFor(uint32_t registerBlockSize)
{
    const uint64_t needed = 2ULL * registerBlockSize + 4;
    return needed > kDefaultPacketSize ? static_cast<uint32_t>(needed) : kDefaultPacketSize;
}

GdbRspServer::GdbRspServer(IGdbIo& io, GdbAdapter& adapter, const std::atomic<bool>* release)
    : io_(io),
      adapter_(adapter),
      release_(release),
      packetSize_(PacketSizeFor(adapter.GetRegisterBlockSize())),
      pcRegister_(adapter.GetPcRegister()),
      registerBlockSize_(adapter.GetRegisterBlockSize()),
      registerValues_(registerBlockSize_),
      registerValid_(registerBlockSize_)
{
}

bool GdbRspServer::Run()
{
    GdbPacketBuffer received(packetSize_ + 16);
    GdbPacketBuffer reply(packetSize_ + 16);
    while (state_ != RspState::CLIENT_DONE && state_ != RspState::AGENT_EXIT) {
        if (Released()) {
            state_ = RspState::CLIENT_DONE;
            break;
        }
        if (state_ == RspState::WAIT_ACK) {
            WaitForAck(received, reply);
        } else {
            HandleCommand(received, reply);
        }
    }
    return state_ == RspState::AGENT_EXIT;
}

void GdbRspServer::NoteReceiveFailure(uint32_t result)
{
    // A stream that reports no peer at all is as gone as a closed one; going
    // on would poll it without waiting.
    if (result == kGdbIoPeerClosed || result == kGdbIoNotConnected) {
        state_ = RspState::CLIENT_DONE;
    }
}

void GdbRspServer::SendByte(char byte)
{
    uint32_t written = 0;
    io_.Write(&byte, 1, &written);
    Show(kPacketTraceLevel, std::string("<<<< ") + byte + "\n");
}

void GdbRspServer::WaitForAck(GdbPacketBuffer& received, GdbPacketBuffer& reply)
{
    if (received.Length() == 0) {
        uint32_t count = 0;
        const uint32_t result = received.Receive(io_, packetSize_, &count, kReceiveMilliseconds);
        if (result != kGdbIoOk) {
            NoteReceiveFailure(result);
            return;
        }
        if (received.Length() == 0) {
            return;
        }
    }
    uint8_t byte = 0;
    received.PeekChar(0, &byte);
    if (byte == '$') {
        // A packet instead of the acknowledgement is dropped whole; until its
        // end has come, the pass waits for more of it (the bytes kept would
        // otherwise be looked at again without waiting, for ever).
        uint32_t end = 0;
        if (received.HoldsWholePacket(&end)) {
            received.Discard(end + 3);
        } else if (received.Length() >= packetSize_) {
            received.Clear();
        } else {
            uint32_t count = 0;
            const uint32_t result =
                received.Receive(io_, packetSize_ - received.Length(), &count, kReceiveMilliseconds);
            if (result != kGdbIoOk) {
                NoteReceiveFailure(result);
            }
        }
        return;
    }
    received.GetChar(&byte);
    if (byte == '+') {
        state_ = RspState::WAIT_COMMAND;
    } else if (byte == '-') {
        // The last reply is still in its buffer: sent again unchanged.
        reply.Send(io_);
    } else {
        Show(kProgressLevel, "Unexpected character received waiting for ack: " + ShownByte(byte) + "\n");
    }
}

void GdbRspServer::HandleCommand(GdbPacketBuffer& received, GdbPacketBuffer& reply)
{
    if (received.Length() == 0) {
        uint32_t count = 0;
        const uint32_t result = received.Receive(io_, packetSize_, &count, kReceiveMilliseconds);
        if (result != kGdbIoOk || received.Length() == 0) {
            NoteReceiveFailure(result);
            adapter_.EndFlashWrite();
            return;
        }
    }
    uint8_t first = 0;
    received.PeekChar(0, &first);
    if (first != '$') {
        received.GetChar(&first);
        if (first != '-') {
            Show(kProgressLevel, "Unexpected character received waiting for command: " + ShownByte(first) + "\n");
        }
        return;
    }
    uint32_t end = 0;
    while (!received.HoldsWholePacket(&end)) {
        if (received.Length() >= packetSize_) {
            received.Clear();
            Show(kProgressLevel, "Command exceeds maximum size\n");
            return;
        }
        uint32_t count = 0;
        const uint32_t result =
            received.Receive(io_, packetSize_ - received.Length(), &count, kReceiveMilliseconds);
        if (result != kGdbIoOk) {
            NoteReceiveFailure(result);
            Show(kProgressLevel, "Partial command received, timed out waiting for the rest\n");
            return;
        }
    }
    // The body lies between the "$" at 0 and the "#" at end.
    const uint32_t length = end - 1;
    if (ackMode_) {
        const uint8_t sum = received.Checksum(1, length);
        uint8_t high = 0;
        uint8_t low = 0;
        received.PeekChar(end + 1, &high);
        received.PeekChar(end + 2, &low);
        if (high != static_cast<uint8_t>(HexDigit(sum >> 4)) || low != static_cast<uint8_t>(HexDigit(sum & 0x0F))) {
            SendByte('-');
            received.Discard(end + 3);
            return;
        }
        SendByte('+');
    }
    std::string body(length, '\0');
    for (uint32_t i = 0; i < length; ++i) {
        uint8_t byte = 0;
        received.PeekChar(1 + i, &byte);
        body[i] = static_cast<char>(byte);
    }
    received.Discard(end + 3);

    reply.Clear();
    reply.PutChar('$');
    const bool replyAcknowledged = ackMode_;
    Dispatch(body, reply);
    const uint8_t sum = replyAcknowledged ? reply.Checksum(1, reply.Length() - 1) : 0;
    reply.PutChar('#');
    reply.PutHexByte(sum);
    reply.Send(io_);
    if (replyAcknowledged && state_ == RspState::WAIT_COMMAND) {
        state_ = RspState::WAIT_ACK;
    }
}

void GdbRspServer::Dispatch(std::string_view body, GdbPacketBuffer& reply)
{
    const Command* matched = nullptr;
    for (std::size_t row = 0; row < kCommandCount && matched == nullptr; ++row) {
        const std::string_view prefix = kCommands[row].prefix;
        if (body.substr(0, prefix.size()) == prefix) {
            matched = &kCommands[row];
            body.remove_prefix(prefix.size());
        }
    }
    // Consecutive memory writes stay in one flash write phase; any other
    // packet closes it first.
    if (matched == nullptr || (matched->code != 3 && matched->code != 4)) {
        adapter_.EndFlashWrite();
    }
    if (matched != nullptr) {
        (this->*(matched->handler))(body, reply);
    }
}

}  // namespace PYL_GDB_AGENT
