// The GDB remote serial protocol with one connected client: framing,
// acknowledgements, checksums, the command table and the handlers, serving
// the client from one target adapter. All-stop, one thread, no target
// description; whatever it does not know gets the empty reply.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "gdb_adapter.h"
#include "gdb_io.h"
#include "gdb_packet_buffer.h"

namespace PYL_GDB_AGENT {

enum class RspState : uint32_t {
    // A reply went out in acknowledge mode; the next byte should be "+".
    WAIT_ACK = 0,
    WAIT_COMMAND = 2,
    // The client detached or its connection is gone.
    CLIENT_DONE = 3,
    // The client asked the agent to end.
    AGENT_EXIT = 4,
};

class GdbRspServer {
public:
    // The packet size of a register block: 16384, or twice the block plus 4
    // when that is larger.
    static uint32_t PacketSizeFor(uint32_t registerBlockSize);

    // The release flag, when given, ends the server at its next pass (and a
    // running target is halted first); it lets an owner that goes away end a
    // served client.
    GdbRspServer(IGdbIo& io, GdbAdapter& adapter, const std::atomic<bool>* release = nullptr);
    GdbRspServer(const GdbRspServer&) = delete;
    GdbRspServer& operator=(const GdbRspServer&) = delete;
    virtual ~GdbRspServer() = default;

    // Serves the client until it leaves, detaches or ends the agent; true
    // for the last.
    bool Run();

    RspState state() const { return state_; }
    uint32_t packetSize() const { return packetSize_; }

    // A handler gets the body after its prefix and appends its reply text
    // behind the "$" of the reply buffer.
    using Handler = void (GdbRspServer::*)(std::string_view body, GdbPacketBuffer& reply);
    struct Command {
        const char* prefix;
        uint32_t code;
        Handler handler;
    };

private:
    static const Command kCommands[];
    static const std::size_t kCommandCount;

    void WaitForAck(GdbPacketBuffer& received, GdbPacketBuffer& reply);
    void HandleCommand(GdbPacketBuffer& received, GdbPacketBuffer& reply);
    void Dispatch(std::string_view body, GdbPacketBuffer& reply);
    // A received failure: a closed or lost peer ends the client.
    void NoteReceiveFailure(uint32_t result);
    void SendByte(char byte);

    // The table's handlers (command_handlers.cpp).
    void CmdReadRegisters(std::string_view body, GdbPacketBuffer& reply);
    void CmdWriteRegisters(std::string_view body, GdbPacketBuffer& reply);
    void CmdReadMemory(std::string_view body, GdbPacketBuffer& reply);
    void CmdWriteMemory(std::string_view body, GdbPacketBuffer& reply);
    void CmdWriteBinary(std::string_view body, GdbPacketBuffer& reply);
    void CmdStep(std::string_view body, GdbPacketBuffer& reply);
    void CmdContinue(std::string_view body, GdbPacketBuffer& reply);
    void CmdHaltReason(std::string_view body, GdbPacketBuffer& reply);
    void CmdInsertBreakpoint(std::string_view body, GdbPacketBuffer& reply);
    void CmdRemoveBreakpoint(std::string_view body, GdbPacketBuffer& reply);
    void CmdReadRegister(std::string_view body, GdbPacketBuffer& reply);
    void CmdWriteRegister(std::string_view body, GdbPacketBuffer& reply);
    void CmdExtendedMode(std::string_view body, GdbPacketBuffer& reply);
    void CmdRestart(std::string_view body, GdbPacketBuffer& reply);
    void CmdEmpty(std::string_view body, GdbPacketBuffer& reply);
    void CmdMonitor(std::string_view body, GdbPacketBuffer& reply);
    void CmdQuery(std::string_view body, GdbPacketBuffer& reply);
    void CmdDetach(std::string_view body, GdbPacketBuffer& reply);
    void CmdStartNoAckMode(std::string_view body, GdbPacketBuffer& reply);
    void CmdSelectThread(std::string_view body, GdbPacketBuffer& reply);

    // What an interrupt check saw while the target runs.
    enum class Interrupt { None, Requested, ClientLost };
    Interrupt CheckInterrupt();
    // "T", the signal, the PC's number, ":", the PC's bytes, ";".
    void PutStopReply(GdbPacketBuffer& reply, uint32_t signal, const uint8_t* pc);
    // The write of 'M' or 'X' and its reply ("OK" without a call for no bytes).
    void WriteAndReply(uint64_t address, const std::vector<uint8_t>& bytes, const char* kind, GdbPacketBuffer& reply);
    // Writes the PC from a "s"/"c" address; the adapter's status.
    uint32_t WritePc(uint64_t address);
    bool Released() const { return release_ != nullptr && release_->load(); }

    IGdbIo& io_;
    GdbAdapter& adapter_;
    const std::atomic<bool>* release_;
    uint32_t packetSize_;
    bool ackMode_ = true;
    uint32_t pcRegister_;
    uint32_t registerBlockSize_;
    std::vector<uint8_t> registerValues_;
    std::vector<uint8_t> registerValid_;
    RspState state_ = RspState::WAIT_ACK;
    std::map<uint64_t, uint32_t> breakpoints_[5];
};

}  // namespace PYL_GDB_AGENT
