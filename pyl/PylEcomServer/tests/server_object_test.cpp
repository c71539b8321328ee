// The server object in-process over a scripted link: the watchdog tick,
// driven by hand, and a data client of the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gdb_io.h"
#include "pyl_ecom_server.h"
#include "scripted_io.h"

class PylEcomServerTestAccess {
public:
    static void UseDataClient(PylEcomServer& server, QX_KEL::RIVO::DataClient* client) { server.rivoClient = client; }
};

namespace {

namespace Gdb = PYL_GDB_AGENT;

using GatewayTesting::ScriptedIo;

// Each step is a packet received (a letter: its payload) or a tick (".");
// the loop state after each step.
TEST(GatewayWatchdog, TickEndsTheLoopAfterAQuietInterval)
{
    struct Case {
        bool watchdogEnabled;
        std::string steps;
        std::string exitingAfter;  // "x" exiting, "-" serving
    };
    const Case cases[] = {
        {true, "~..", "--x"},
        {true, "v.v..", "----x"},
        {false, "~....", "-----"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps + (c.watchdogEnabled ? " with" : " without") + " the watchdog");
        ScriptedIo io;
        PylEcomServer server(&io, 1, c.watchdogEnabled, 65536);
        Gdb::GdbPacketBuffer receive(65537);
        Gdb::GdbPacketBuffer reply(65537);
        std::string states;
        for (char step : c.steps) {
            if (step == '.') {
                server.OnWatchdogTick();
            } else {
                io.incoming = std::string("$") + step + "#00";
                server.ReceiveCommand(receive, reply);
            }
            states += server.Exiting() ? 'x' : '-';
        }
        EXPECT_EQ(states, c.exitingAfter);
    }
}

// A data client that answers a peek with more bytes than it was given room
// for; it writes only the room it was given.
class OverlongPeek : public QX_KEL::RIVO::DataClient, public QX_KEL::RIVO::DataClient::Channel {
public:
    void connect(const char*) override {}
    void disconnect() override {}
    void read(QX_KEL::RIVO::RegisterAccess*, int32_t) override {}
    void write(QX_KEL::RIVO::RegisterAccess*, int32_t) override {}
    QX_KEL::RIVO::DataClient::Channel* openChannel(uint32_t, uint32_t, Callback*) override { return this; }
    void closeChannel(QX_KEL::RIVO::DataClient::Channel*& channel) override { channel = nullptr; }
    void start() override {}
    void status(uint32_t*) override {}
    void peek(uint32_t, uint32_t, void* buffer, uint32_t* length) override
    {
        std::memset(buffer, 'q', *length);
        *length += 100;
    }
    void stop() override {}
    void request(uint32_t) override {}
    void cancel() override {}
    void flush() override {}
};

// A size the data client hands back beyond the buffer is cut to the buffer.
TEST(GatewayServer, PeekAnswersNoMoreThanTheBuffer)
{
    ScriptedIo io;
    PylEcomServer server(&io, 1, true, 65536);
    OverlongPeek client;
    PylEcomServerTestAccess::UseDataClient(server, &client);
    Gdb::GdbPacketBuffer receive(65537);
    Gdb::GdbPacketBuffer reply(65537);
    io.incoming = std::string("$o\x40\0\0\0\0\0\0\0#00", 13);
    server.ReceiveCommand(receive, reply);
    io.incoming = std::string("$p\0\0\0\0\0\0\0\0\x04\0\0\0....#00", 21);
    server.ReceiveCommand(receive, reply);
    EXPECT_EQ(io.written, std::string("$OK#00$OK\x04\0\0\0qqqq#00", 20));
}

// Interface ids other than 1 and 2 make no server.
TEST(GatewayServer, UnknownInterface)
{
    ScriptedIo io;
    EXPECT_THROW(PylEcomServer(&io, 3, true, 65536), std::runtime_error);
}

}  // namespace
