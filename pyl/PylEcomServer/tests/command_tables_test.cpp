// Every row of both command tables, in one session each: what the gateway
// passes to the data client (the stand-in's log) and what it answers.
#include "gateway_session.h"

namespace {

using GatewayTesting::GatewaySession;
using GatewayTesting::Words;

struct Row {
    const char* name;
    std::string request;
    std::string reply;
    std::vector<std::string> calls;
};

// Each row's reply, and the calls the stand-in logged for it.
class CommandTables : public GatewaySession {
protected:
    void PlayRows(int interfaceId, const std::vector<Row>& rows)
    {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(client.Exchange(row.request), row.reply);
            EXPECT_EQ(NewLogLines(interfaceId), row.calls);
        }
    }
};

// The 17 rows of interface 1 against the probe stand-in; "m" answers the
// records as the read left them, "?" reads none of its four bytes, "p"
// answers the size and the bytes peeked, and "O" gives the kept channel
// back, so that a channel command after it reaches none.
TEST_F(CommandTables, Interface1)
{
    Start(1, "register 1 0x10 0x1234\ncapture_bytes 5 6162636465\n");
    const std::vector<Row> rows = {
        {"v", "v", "OK" + Words({1}), {"createDataClient(1)", "clients 1"}},
        {"~", "~", "OK", {}},
        {"c", "c" + Words({5}) + "usb:1", "OK", {"connect(usb:1)"}},
        {"C", "C", "OK", {"disconnect()"}},
        {"m", "m" + Words({2, 1, 0x10, 0, 2, 0x20, 9}), "OK" + Words({1, 0x10, 0x1234, 2, 0x20, 0}),
         {"read(2)", "read 1 0x00000010 0x00001234", "read 2 0x00000020 0x00000000"}},
        {"M", "M" + Words({1, 2, 0x20, 7}), "OK", {"write(1)", "write 2 0x00000020 0x00000007"}},
        {"o", "o" + Words({4096, 1}), "OK", {"openChannel(4096, 1)"}},
        {"s", "s", "OK", {"start()"}},
        {"?", "?" + Words({0xFFFFFFFF}), "OK" + Words({5}), {"status()"}},
        {"p", "p" + Words({0x41, 2, 3}) + "xyz", "OK" + Words({3}) + "ABC", {"peek(65, 2, 3)"}},
        {"S", "S", "OK", {"stop()"}},
        {"r", "r" + Words({3}), "cb" + Words({7778, 3}) + "abc$OK", {"request(3)"}},
        {"x", "x", "OK", {"cancel()"}},
        {"f", "f", "OK", {"flush()"}},
        {"O", "O", "OK", {"closeChannel()"}},
        {"s after O", "s", "err:no channel open", {}},
        {"QStartNoAckMode", "QStartNoAckMode", "OK", {}},
    };
    PlayRows(1, rows);
    // The data client is destroyed as the reply to "D" goes out.
    EXPECT_EQ(client.Exchange("D"), "OK");
    const QxTesting::ProgramRun& run = Finish();
    EXPECT_EQ(run.output, GatewayTesting::kSessionOutput);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(NewLogLines(1), (std::vector<std::string>{"destroyDataClient()", "clients 0"}));
}

// The 19 rows of interface 2 against the high-end stand-in, with the four
// records its slot 7 notifies ahead of "OK".
TEST_F(CommandTables, Interface2)
{
    Start(2);
    const std::string records = "cb" + Words({7781, 1, 2, 3}) + "abc$" +                      //
                                "cb" + Words({7782, 1, 2, 3, 1}) + "x" + Words({1}) + "y$" +  //
                                "cb" + Words({7783, 4, 5, 6}) + "$" +                         //
                                "cb" + Words({7784, 1}) + "m" + Words({1}) + "n$";
    const std::vector<Row> rows = {
        {"v", "v", "OK" + Words({1}), {"createDataClient()", "clients 1"}},
        {"~", "~", "OK", {}},
        {"c", "c" + Words({3}) + "abc", "OK", {"slot1(abc)"}},
        {"C", "C", "OK", {"slot2()"}},
        {"m", "m" + Words({1, 1, 2, 3}), "OK" + Words({1, 2, 3}), {"slot3(1: 0x00000001 0x00000002 0x00000003)"}},
        {"M", "M" + Words({1, 4, 5, 6}), "OK", {"slot4(1: 0x00000004 0x00000005 0x00000006)"}},
        {"rc", "rc", "OK", {"slot5()"}},
        {"rn", "rn" + Words({2, 3}), "OK" + Words({5}), {"slot6(2, 3)"}},
        {"p", "p", records + "OK", {"slot7()"}},
        {"n", "n" + Words({21}), "OK" + Words({42}), {"slot8(21)"}},
        {"f", "f" + Words({1, 2, 3, 4, 5}), "OK" + Words({15}), {"slot9(1, 2, 3, 4, 5)"}},
        {"F", "F" + Words({7}), "OK", {"slot10(7)"}},
        {"Rn", "Rn" + Words({8}), "OK", {"slot11(8)"}},
        {"l", "l" + Words({9}), "OK", {"slot12(9)"}},
        {"Em", "Em", "OK" + Words({5}) + "vanta", {"slot13()"}},
        {"E?", "E?", "OK\xff", {"slot14()"}},
        {"Ex", "Ex", "OK", {"slot15()"}},
        {"QStartNoAckMode", "QStartNoAckMode", "OK", {}},
    };
    PlayRows(2, rows);
    EXPECT_EQ(client.Exchange("D"), "OK");
    const QxTesting::ProgramRun& run = Finish();
    EXPECT_EQ(run.output, GatewayTesting::kSessionOutput);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(NewLogLines(2), (std::vector<std::string>{"destroyDataClient()", "clients 0"}));
}

}  // namespace
