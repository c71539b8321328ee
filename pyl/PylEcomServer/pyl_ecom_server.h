// The data-server gateway's server object: it loads one probe data-client
// library, chosen by the interface id, and serves it to one client over the
// remote-protocol link, one packet and one reply at a time, on the thread
// that runs it. Notifications of the data client made while an operation
// runs on that thread go into the reply being built, ahead of its result;
// those made from another thread, or outside an operation, wait under a lock
// and lead the next reply, so that only that thread touches the reply.
//
// The watchdog's timer thread sleeps a polling interval of 5 s before it
// sees that its one registration never runs; destroying the server waits
// for it, so a session shorter than that ends that long after it started.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gdb_io.h"
#include "gdb_packet_buffer.h"
#include "rivo_data_client.h"
#include "uDll.h"
#include "uTimer.h"
#include "vanta_data_client.h"

// Gives the tests of the server object a data client of their own.
class PylEcomServerTestAccess;

class PylEcomServer : public QX_KEL::RIVO::DataClient::Callback,
                      public VANTADATA::DataClient::Callback,
                      public QX_KEL::uTimer::Callable {
public:
    enum class LoopState { kWaitingForCommand, kExit };

    // A row of a command table: the command's text, its code and its
    // handler, which reads the arguments from the payload bytes after the
    // text and appends the reply.
    class PayloadReader;
    using Handler = void (PylEcomServer::*)(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    struct Command {
        const char* text;
        int code;
        Handler handler;
    };

    // Throws std::runtime_error "unknown interface" for an id other than 1
    // or 2.
    PylEcomServer(PYL_GDB_AGENT::IGdbIo* io, int interfaceId, bool watchdogEnabled, uint32_t readSize);
    PylEcomServer(const PylEcomServer&) = delete;
    PylEcomServer& operator=(const PylEcomServer&) = delete;
    ~PylEcomServer() override;

    // 0 when the interface's data client was made, 2 when not (also when one
    // exists already).
    uint32_t LoadDataClient();
    // Gives the data client back and unloads its library; true when the
    // library was unloaded.
    bool UnloadDataClient();

    // The packet loop, until the client detaches or the link ends.
    void Run();
    // One pass: receive, and when a whole packet is there, answer it.
    void ReceiveCommand(PYL_GDB_AGENT::GdbPacketBuffer& receiveBuffer, PYL_GDB_AGENT::GdbPacketBuffer& replyBuffer);
    // Frames and sends the reply: 0, 2 for an internal error, or the link's
    // code.
    uint32_t send_response(PYL_GDB_AGENT::GdbPacketBuffer& replyBuffer);
    // Hands the command at the start of the payload to its handler.
    void Dispatch(PYL_GDB_AGENT::GdbPacketBuffer& receiveBuffer, uint32_t payloadLength,
                  PYL_GDB_AGENT::GdbPacketBuffer& replyBuffer);
    // Makes the scratch buffer hold at least n bytes.
    void EnsureScratch(uint32_t n);

    // The watchdog: ends the loop when no packet came since the last tick.
    void OnWatchdogTick();
    void Tick() override { OnWatchdogTick(); }

    bool Exiting() const { return loopState == LoopState::kExit; }

    // The capture probe's notifications.
    void onData(const unsigned char* bytes, uint32_t length) override;
    void onMessage(int32_t code, const char* first, const char* second) override;
    void onStatus(int32_t value) override;
    // The high-end receiver's notifications.
    void slot1(uint32_t a, uint32_t b, const VANTADATA::DataClient::Callback::Block& block) override;
    void slot2(uint32_t a, uint32_t b, uint32_t c, const char* first, const char* second) override;
    void slot3(uint32_t a, uint32_t b, uint32_t c) override;
    void slot4(const char* first, const char* second) override;

private:
    friend class PylEcomServerTestAccess;

    // A command table, in match order.
    struct CommandTable {
        const Command* rows;
        std::size_t count;
        const Command* begin() const { return rows; }
        const Command* end() const { return rows + count; }
    };
    static const Command kInterface1Commands[17];
    static const Command kInterface2Commands[19];

    // A callback record's fields, as unescaped bytes.
    struct Field {
        const void* bytes;
        uint32_t length;
    };
    // Appends the record to the reply when the loop's thread notifies during
    // an operation, else queues it for the next reply.
    void AddRecord(uint32_t code, std::initializer_list<Field> fields);
    // Puts the queued records at the head of the reply.
    void PutQueuedRecords(PYL_GDB_AGENT::GdbPacketBuffer& replyBuffer);

    // Runs a call of the data client as an operation, whose notifications
    // join the reply.
    template <typename Call>
    void Operate(PYL_GDB_AGENT::GdbPacketBuffer& replyBuffer, Call call);
    // The data client of the interface, the channel "o" kept; a command
    // without one fails with an error reply.
    QX_KEL::RIVO::DataClient& RivoClient();
    VANTADATA::DataClient& VantaClient();
    QX_KEL::RIVO::DataClient::Channel& KeptChannel();

    // The handlers, in the order of the tables.
    void Version(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void KeepAlive(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Connect(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Disconnect(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void ReadRegisters(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void WriteRegisters(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void OpenChannel(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void CloseChannel(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Start(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Status(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Peek(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Stop(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Request(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Cancel(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Flush(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Detach(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void StartNoAckMode(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Slot1Text(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Slot2(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Slot3Records(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Slot4Records(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Slot5Callback(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Slot6(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Slot7(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Slot8(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Slot9(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Slot10(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Slot11(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Slot12(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Slot13Text(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Slot14Byte(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);
    void Slot15(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply);

    // Shared by the commands of both interfaces that take a text or records:
    // they read the length or count and the bytes into the scratch buffer,
    // call with them and answer "OK" (and the records as the call left them).
    template <typename Call>
    void WithText(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply, Call call);
    template <typename Call>
    void WithRecords(PayloadReader& arguments, PYL_GDB_AGENT::GdbPacketBuffer& reply, bool answerRecords, Call call);

    PYL_GDB_AGENT::IGdbIo* io;
    uint32_t readSize;
    std::atomic<LoopState> loopState{LoopState::kWaitingForCommand};
    int interfaceId;
    CommandTable commands;
    PYL_GDB_AGENT::GdbPacketBuffer receiveBuffer;
    PYL_GDB_AGENT::GdbPacketBuffer replyBuffer;
    uint8_t* scratch = nullptr;
    uint32_t scratchCapacity = 0;
    QX_KEL::uDll library;
    QX_KEL::RIVO::DataClient* rivoClient = nullptr;
    QX_KEL::RIVO::DataClient::Channel* channel = nullptr;
    VANTADATA::DataClient* vantaClient = nullptr;
    QX_KEL::uTimer timer;
    std::atomic<bool> packetSeen{false};
    bool watchdogEnabled;

    // The thread that runs the loop and calls the data client.
    const std::thread::id loopThread = std::this_thread::get_id();
    // The reply of the operation that runs on the loop's thread, else null.
    PYL_GDB_AGENT::GdbPacketBuffer* operationReply = nullptr;
    std::mutex queueLock;
    // Records waiting for the next reply, unescaped, without "cb" and "$".
    std::vector<std::string> queuedRecords;
};
