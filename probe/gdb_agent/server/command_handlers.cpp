// The handlers of the command table: registers, memory, run control,
// breakpoints, queries and monitor commands. Each parses the body after its
// prefix and appends its reply text; the loop frames and sends it.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "server/gdb_rsp_server.h"
#include "system/agent_display.h"

namespace PYL_GDB_AGENT {

namespace {

constexpr std::size_t kLongestNumber = 16;
// No memory packet moves more than this: GDB never asks beyond the packet
// size it was told, and a larger length is refused before any allocation.
constexpr uint64_t kLargestMemoryLength = 1024 * 1024;
// The interrupt check's wait for the client's byte while the target runs.
constexpr int32_t kInterruptMilliseconds = 300;
constexpr uint8_t kInterruptByte = 0x03;
// The adapter's status for a register number outside its map.
constexpr uint32_t kNoSuchRegisterStatus = 2;
constexpr uint32_t kUnsupportedBreakpoint = 3;

int HexValue(char digit)
{
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;
}

// A cursor over a body with the shared parsing rules.
class BodyParser {
public:
    explicit BodyParser(std::string_view body) : body_(body) {}

    // A run of at most 16 hex digits; how many there were.
    std::size_t Number(uint64_t* value)
    {
        *value = 0;
        std::size_t digits = 0;
        while (digits < kLongestNumber && position_ < body_.size() && HexValue(body_[position_]) >= 0) {
            *value = (*value << 4) | static_cast<uint64_t>(HexValue(body_[position_]));
            ++position_;
            ++digits;
        }
        return digits;
    }
    // At least one digit.
    bool Required(uint64_t* value) { return Number(value) > 0; }

    // At most 2n hex digits into a field of n bytes, right-aligned; how
    // many digits there were.
    std::size_t Field(uint8_t* field, std::size_t n)
    {
        std::size_t digits = 0;
        while (digits < 2 * n && position_ + digits < body_.size() && HexValue(body_[position_ + digits]) >= 0) {
            ++digits;
        }
        if (n != 0) {
            std::memset(field, 0, n);
        }
        std::size_t byte = n - (digits + 1) / 2;
        std::size_t at = position_;
        if (digits % 2 == 1) {
            field[byte++] = static_cast<uint8_t>(HexValue(body_[at++]));
        }
        for (; at < position_ + digits; at += 2) {
            field[byte++] = static_cast<uint8_t>(HexValue(body_[at]) << 4 | HexValue(body_[at + 1]));
        }
        position_ += digits;
        return digits;
    }

    bool Separator(char separator)
    {
        if (position_ < body_.size() && body_[position_] == separator) {
            ++position_;
            return true;
        }
        return false;
    }
    bool AtEnd() const { return position_ == body_.size(); }
    std::string_view Rest() const { return body_.substr(position_); }

private:
    std::string_view body_;
    std::size_t position_ = 0;
};

void Malformed(GdbPacketBuffer& reply, const char* prefix)
{
    Show(kErrorLevel, std::string("Bad command format: ") + prefix + "\n");
    reply.PutChar('E');
    reply.PutChar('0');
    reply.PutChar('9');
}

void PutText(GdbPacketBuffer& reply, std::string_view text)
{
    reply.PutBinary(text.data(), static_cast<uint32_t>(text.size()));
}

void PutError16(GdbPacketBuffer& reply)
{
    reply.PutChar('E');
    reply.PutChar('1');
    reply.PutChar('6');
}

void PutMemoryError(GdbPacketBuffer& reply, uint32_t status)
{
    reply.PutChar('E');
    reply.PutHexByte(static_cast<uint8_t>(status));
}

void ShowFailure(const char* call, uint32_t status)
{
    Show(kErrorLevel, std::string("ERROR: ") + call + "backend call returned " + std::to_string(status) + "\n");
}

std::string HexOfNumber(uint64_t value)
{
    std::ostringstream text;
    text << std::hex << value;
    return text.str();
}

void ShowWriteRequest(uint64_t length, const char* kind, uint64_t address)
{
    ShowBuilt(kCapabilityLevel, [&](std::ostream& line) {
        line << "GDB requesting a write of 0x" << HexOfNumber(length) << " bytes of " << kind
             << "starting at address 0x" << HexOfNumber(address) << "\n";
    });
}

}  // namespace

void GdbRspServer::PutStopReply(GdbPacketBuffer& reply, uint32_t signal, const uint8_t* pc)
{
    reply.PutChar('T');
    reply.PutHexByte(static_cast<uint8_t>(signal));
    reply.PutHexByte(static_cast<uint8_t>(pcRegister_));
    reply.PutChar(':');
    const uint32_t size = std::min<uint32_t>(adapter_.GetRegisterSize(pcRegister_), 16);
    reply.PutHexBytes(pc, size);
    reply.PutChar(';');
}

uint32_t GdbRspServer::WritePc(uint64_t address)
{
    uint8_t value[16] = {};
    for (int i = 0; i < 8; ++i) {
        value[i] = static_cast<uint8_t>(address >> (8 * i));
    }
    return adapter_.WriteRegister(pcRegister_, value);
}

void GdbRspServer::CmdReadRegisters(std::string_view body, GdbPacketBuffer& reply)
{
    if (!body.empty()) {
        Malformed(reply, "g");
        return;
    }
    if (adapter_.ReadRegisters(registerValues_.data(), registerValid_.data()) != kAdapterOk) {
        return;
    }
    reply.Reserve(2 * registerBlockSize_);
    for (uint32_t i = 0; i < registerBlockSize_; ++i) {
        if (registerValid_[i] != 0) {
            reply.PutHexByte(registerValues_[i]);
        } else {
            reply.PutChar('x');
            reply.PutChar('x');
        }
    }
}

void GdbRspServer::CmdWriteRegisters(std::string_view body, GdbPacketBuffer& reply)
{
    BodyParser parser(body);
    if (body.size() != 2ULL * registerBlockSize_ ||
        parser.Field(registerValues_.data(), registerBlockSize_) != body.size()) {
        Malformed(reply, "G");
        return;
    }
    if (adapter_.WriteRegisters(registerValues_.data()) == kAdapterOk) {
        PutText(reply, "OK");
    }
}

void GdbRspServer::CmdReadRegister(std::string_view body, GdbPacketBuffer& reply)
{
    BodyParser parser(body);
    uint64_t number = 0;
    if (!parser.Required(&number) || !parser.AtEnd()) {
        Malformed(reply, "p");
        return;
    }
    const uint32_t size = adapter_.GetRegisterSize(static_cast<uint32_t>(number));
    // A number outside the map has no size: refused before any "xx" run.
    if (size == kNoSuchRegister || size > registerValues_.size()) {
        ShowFailure("read_one_register() ", kNoSuchRegisterStatus);
        PutError16(reply);
        return;
    }
    const uint32_t status = adapter_.ReadRegister(static_cast<uint32_t>(number), registerValues_.data());
    if (status != kAdapterOk) {
        ShowFailure("read_one_register() ", status);
        for (uint32_t i = 0; i < size; ++i) {
            reply.PutChar('x');
            reply.PutChar('x');
        }
        return;
    }
    reply.PutHexBytes(registerValues_.data(), size);
}

void GdbRspServer::CmdWriteRegister(std::string_view body, GdbPacketBuffer& reply)
{
    BodyParser parser(body);
    uint64_t number = 0;
    if (!parser.Required(&number) || !parser.Separator('=')) {
        Malformed(reply, "P");
        return;
    }
    const uint32_t size = adapter_.GetRegisterSize(static_cast<uint32_t>(number));
    if (size == kNoSuchRegister || size > registerValues_.size()) {
        ShowFailure("write_one_register() ", kNoSuchRegisterStatus);
        PutError16(reply);
        return;
    }
    if (parser.Field(registerValues_.data(), size) == 0 || !parser.AtEnd()) {
        Malformed(reply, "P");
        return;
    }
    const uint32_t status = adapter_.WriteRegister(static_cast<uint32_t>(number), registerValues_.data());
    if (status != kAdapterOk) {
        ShowFailure("write_one_register() ", status);
        PutError16(reply);
        return;
    }
    PutText(reply, "OK");
}

void GdbRspServer::CmdReadMemory(std::string_view body, GdbPacketBuffer& reply)
{
    BodyParser parser(body);
    uint64_t address = 0;
    uint64_t length = 0;
    if (!parser.Required(&address) || !parser.Separator(',')) {
        Malformed(reply, "m");
        return;
    }
    parser.Number(&length);
    if (!parser.AtEnd()) {
        Malformed(reply, "m");
        return;
    }
    length &= 0xFFFFFFFFULL;
    if (length > kLargestMemoryLength) {
        PutMemoryError(reply, 1);
        return;
    }
    const uint32_t n = static_cast<uint32_t>(length);
    std::vector<uint8_t> bytes((n + 3) & ~3U);
    const uint32_t status = adapter_.ReadMemory(address, bytes.data(), n, 0);
    if (status != kAdapterOk) {
        PutMemoryError(reply, status);
        return;
    }
    reply.PutHexBytes(bytes.data(), n);
}

namespace {

// The "addr,length:" in front of the data of 'M' and 'X'; false, with the
// reply made, when the body is malformed or the length too large.
bool ParseWriteHeader(BodyParser& parser, const char* prefix, GdbPacketBuffer& reply, uint64_t* address,
                      uint32_t* length)
{
    uint64_t asked = 0;
    if (!parser.Required(address) || !parser.Separator(',') || !parser.Required(&asked) || !parser.Separator(':')) {
        Malformed(reply, prefix);
        return false;
    }
    if (asked > kLargestMemoryLength) {
        PutMemoryError(reply, 1);
        return false;
    }
    *length = static_cast<uint32_t>(asked);
    return true;
}

}  // namespace

void GdbRspServer::WriteAndReply(uint64_t address, const std::vector<uint8_t>& bytes, const char* kind,
                                 GdbPacketBuffer& reply)
{
    if (bytes.empty()) {
        PutText(reply, "OK");
        return;
    }
    const uint32_t count = static_cast<uint32_t>(bytes.size());
    ShowWriteRequest(count, kind, address);
    const uint32_t status = adapter_.WriteMemory(address, bytes.data(), count, 0);
    if (status != kAdapterOk) {
        PutMemoryError(reply, status);
        return;
    }
    PutText(reply, "OK");
}

void GdbRspServer::CmdWriteMemory(std::string_view body, GdbPacketBuffer& reply)
{
    BodyParser parser(body);
    uint64_t address = 0;
    uint32_t length = 0;
    if (!ParseWriteHeader(parser, "M", reply, &address, &length)) {
        return;
    }
    std::vector<uint8_t> bytes(length);
    parser.Field(bytes.data(), length);
    if (!parser.AtEnd()) {
        Malformed(reply, "M");
        return;
    }
    WriteAndReply(address, bytes, "data ", reply);
}

void GdbRspServer::CmdWriteBinary(std::string_view body, GdbPacketBuffer& reply)
{
    BodyParser parser(body);
    uint64_t address = 0;
    uint32_t length = 0;
    if (!ParseWriteHeader(parser, "X", reply, &address, &length)) {
        return;
    }
    const std::string_view data = parser.Rest();
    std::vector<uint8_t> bytes;
    bytes.reserve(std::min<std::size_t>(length, data.size()));
    for (std::size_t i = 0; i < data.size() && bytes.size() < length; ++i) {
        if (data[i] == '}' && i + 1 < data.size()) {
            bytes.push_back(static_cast<uint8_t>(data[++i] ^ 0x20));
        } else {
            bytes.push_back(static_cast<uint8_t>(data[i]));
        }
    }
    WriteAndReply(address, bytes, "binary data ", reply);
}

void GdbRspServer::CmdStep(std::string_view body, GdbPacketBuffer& reply)
{
    BodyParser parser(body);
    uint64_t address = 0;
    const bool hasAddress = parser.Number(&address) > 0;
    if (!parser.AtEnd()) {
        Malformed(reply, "s");
        return;
    }
    uint8_t pc[16] = {};
    uint32_t status = hasAddress ? WritePc(address) : kAdapterOk;
    uint32_t state = 0;
    uint32_t signal = 0;
    if (status == kAdapterOk) {
        adapter_.Step();
        status = adapter_.GetState(&state, &signal);
    }
    if (status == kAdapterOk) {
        status = adapter_.ReadRegister(pcRegister_, pc);
    }
    if (status != kAdapterOk) {
        ShowFailure("", status);
        PutError16(reply);
        return;
    }
    PutStopReply(reply, signal, pc);
}

GdbRspServer::Interrupt GdbRspServer::CheckInterrupt()
{
    const uint32_t waited = io_.WaitReadable(kInterruptMilliseconds);
    if (waited == kGdbIoPeerClosed || waited == kGdbIoNotConnected) {
        return Interrupt::ClientLost;
    }
    if (waited != kGdbIoOk) {
        return Interrupt::None;
    }
    uint8_t byte = 0;
    uint32_t count = 0;
    const uint32_t result = io_.Read(&byte, 1, &count);
    if (result == kGdbIoPeerClosed || result == kGdbIoNotConnected) {
        return Interrupt::ClientLost;
    }
    return result == kGdbIoOk && count == 1 && byte == kInterruptByte ? Interrupt::Requested : Interrupt::None;
}

void GdbRspServer::CmdContinue(std::string_view body, GdbPacketBuffer& reply)
{
    BodyParser parser(body);
    uint64_t address = 0;
    const bool hasAddress = parser.Number(&address) > 0;
    if (!parser.AtEnd()) {
        Malformed(reply, "c");
        return;
    }
    if (hasAddress && WritePc(address) != kAdapterOk) {
        return;
    }
    if (adapter_.Continue() != kAdapterOk) {
        return;
    }
    uint32_t state = 0;
    uint32_t signal = 0;
    uint32_t status = adapter_.GetState(&state, &signal);
    while (status == kAdapterOk && state != kStateHalted) {
        const Interrupt interrupt = CheckInterrupt();
        // A client gone, or an owner going away, leaves no one to report a
        // halt to: the target is stopped and the client's service ends.
        if (interrupt == Interrupt::ClientLost || Released()) {
            adapter_.Halt();
            state_ = RspState::CLIENT_DONE;
            return;
        }
        if (interrupt == Interrupt::Requested) {
            adapter_.Halt();
        }
        status = adapter_.GetState(&state, &signal);
    }
    if (status != kAdapterOk) {
        ShowFailure("", status);
        PutError16(reply);
        return;
    }
    uint8_t pc[16] = {};
    adapter_.ReadRegister(pcRegister_, pc);
    PutStopReply(reply, signal, pc);
}

void GdbRspServer::CmdHaltReason(std::string_view body, GdbPacketBuffer& reply)
{
    if (!body.empty()) {
        Malformed(reply, "?");
        return;
    }
    uint32_t state = 0;
    uint32_t signal = 0;
    uint8_t pc[16] = {};
    if (adapter_.GetState(&state, &signal) != kAdapterOk || adapter_.ReadRegister(pcRegister_, pc) != kAdapterOk) {
        PutError16(reply);
        return;
    }
    PutStopReply(reply, signal, pc);
}

namespace {

struct BreakpointRequest {
    uint64_t type = 0;
    uint64_t address = 0;
    uint64_t kind = 0;
};

bool ParseBreakpoint(std::string_view body, BreakpointRequest* request)
{
    BodyParser parser(body);
    return parser.Required(&request->type) && request->type <= 4 && parser.Separator(',') &&
           parser.Required(&request->address) && parser.Separator(',') && parser.Required(&request->kind) &&
           parser.AtEnd();
}

}  // namespace

void GdbRspServer::CmdInsertBreakpoint(std::string_view body, GdbPacketBuffer& reply)
{
    BreakpointRequest request;
    if (!ParseBreakpoint(body, &request)) {
        Malformed(reply, "Z");
        return;
    }
    auto& set = breakpoints_[request.type];
    if (set.count(request.address) != 0) {
        PutText(reply, "OK");
        return;
    }
    const uint32_t status = adapter_.InsertBreakpoint(request.address, static_cast<uint32_t>(request.type),
                                                      static_cast<uint32_t>(request.kind));
    if (status == kAdapterOk) {
        set[request.address] = static_cast<uint32_t>(request.kind);
        PutText(reply, "OK");
    } else if (status != kUnsupportedBreakpoint) {
        ShowFailure("set_breakpoint() ", status);
        PutError16(reply);
    }
}

void GdbRspServer::CmdRemoveBreakpoint(std::string_view body, GdbPacketBuffer& reply)
{
    BreakpointRequest request;
    if (!ParseBreakpoint(body, &request)) {
        Malformed(reply, "z");
        return;
    }
    auto& set = breakpoints_[request.type];
    if (set.count(request.address) == 0) {
        PutText(reply, "OK");
        return;
    }
    const uint32_t status = adapter_.RemoveBreakpoint(request.address, static_cast<uint32_t>(request.type),
                                                      static_cast<uint32_t>(request.kind));
    if (status == kAdapterOk) {
        set.erase(request.address);
        PutText(reply, "OK");
    } else if (status != kUnsupportedBreakpoint) {
        ShowFailure("remove_breakpoint() ", status);
        PutError16(reply);
    }
}

void GdbRspServer::CmdExtendedMode(std::string_view body, GdbPacketBuffer& reply)
{
    if (!body.empty()) {
        Malformed(reply, "!");
        return;
    }
    PutText(reply, "OK");
}

void GdbRspServer::CmdRestart(std::string_view, GdbPacketBuffer&)
{
    adapter_.Restart();
}

void GdbRspServer::CmdEmpty(std::string_view, GdbPacketBuffer&) {}

void GdbRspServer::CmdDetach(std::string_view, GdbPacketBuffer& reply)
{
    PutText(reply, "OK");
    state_ = RspState::CLIENT_DONE;
}

void GdbRspServer::CmdSelectThread(std::string_view, GdbPacketBuffer& reply)
{
    PutText(reply, "OK");
}

void GdbRspServer::CmdStartNoAckMode(std::string_view body, GdbPacketBuffer& reply)
{
    if (!body.empty()) {
        Malformed(reply, "QStartNoAckMode");
        return;
    }
    PutText(reply, "OK");
    ackMode_ = false;
}

void GdbRspServer::CmdQuery(std::string_view body, GdbPacketBuffer& reply)
{
    if (body.substr(0, 9) == "Supported") {
        PutText(reply, "QStartNoAckMode+;PacketSize=" + HexOfNumber(packetSize_));
        return;
    }
    static const struct {
        const char* query;
        const char* answer;
    } kAnswers[] = {
        {"C", "QC0"}, {"Symbol::", "OK"}, {"Attached", "1"}, {"fThreadInfo", "m0"}, {"sThreadInfo", "l"},
    };
    for (const auto& row : kAnswers) {
        if (body == row.query) {
            PutText(reply, row.answer);
            return;
        }
    }
}

void GdbRspServer::CmdMonitor(std::string_view body, GdbPacketBuffer& reply)
{
    const char* answer = nullptr;
    if (body == "7265736574") {
        const uint32_t status = adapter_.Reset();
        if (status != kAdapterOk) {
            ShowFailure("reset() ", status);
            PutError16(reply);
            return;
        }
        answer = "CPU has been reset\n";
    } else if (body == "68616c74") {
        const uint32_t status = adapter_.Halt();
        if (status != kAdapterOk) {
            ShowFailure("halt() ", status);
            PutError16(reply);
            return;
        }
        answer = "CPU has been halted\n";
    } else if (body == "65786974") {
        state_ = RspState::AGENT_EXIT;
        answer = "GDB agent has exited\n";
    } else {
        return;
    }
    reply.PutHexBytes(answer, static_cast<uint32_t>(std::strlen(answer)));
}

}  // namespace PYL_GDB_AGENT
