// A connection's inbox and worker: messages handled one at a time in the
// order they were posted, the queue drained when the inbox goes, the close
// callback called once, and the translator released after it.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "data_marshaller.h"
#include "json_interface.h"
#include "qx_testing/eventually.h"

namespace {

using JSONInterface::Inbox;
using JSONInterface::MessageKind;
using JSONInterface::Translator;

// Holds the "slow" command until the test opens it.
class Gate {
public:
    void Pass()
    {
        std::unique_lock<std::mutex> lock(lock_);
        reached_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    bool WaitReached()
    {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [this] { return reached_; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(lock_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool open_ = false;
};

// What the connection saw: the texts sent, the closes, and whether the
// translator's kept objects were still there at the first close.
struct Connection {
    std::mutex lock;
    std::vector<std::string> sent;
    std::atomic<int> closes{0};
    std::atomic<bool> translatorGone{false};
    std::atomic<bool> translatorGoneAtClose{false};

    std::vector<std::string> Sent()
    {
        std::lock_guard<std::mutex> guard(lock);
        return sent;
    }
};

// Marks its connection when the translator that keeps it is released.
struct ReleaseProbe {
    explicit ReleaseProbe(Connection& connection) : connection(connection) {}
    ~ReleaseProbe() { connection.translatorGone = true; }
    Connection& connection;
};

std::unique_ptr<Inbox> MakeInbox(Connection& connection, Gate& gate, bool failingSend = false)
{
    return std::make_unique<Inbox>(
        [&connection, failingSend](const std::string& text) {
            if (failingSend) {
                throw std::runtime_error("connection broke");
            }
            std::lock_guard<std::mutex> guard(connection.lock);
            connection.sent.push_back(text);
        },
        [&connection] {
            connection.translatorGoneAtClose = connection.translatorGone.load();
            ++connection.closes;
        },
        [&connection, &gate](Translator& translator) {
            Translator* const target = &translator;
            translator.Keep(std::make_shared<ReleaseProbe>(connection));
            translator.CommandSlot("slow") = [&gate, target](const Json::Value& request) {
                gate.Pass();
                target->Writer().Send(MessageKind::Response, DataMarshaller::ToUInt(request["id"]), "slow");
            };
            translator.CommandSlot("echo") = [target](const Json::Value& request) {
                target->Writer().Send(MessageKind::Response, DataMarshaller::ToUInt(request["id"]), request["data"]);
            };
        });
}

const std::vector<std::string> kInOrder{
    R"({"data":"slow","response":1})",
    R"({"data":"a","response":2})",
    R"({"data":"b","response":3})",
    R"({"data":"c","response":4})",
};

// One inbox whose first message is held in its handler while three more
// are posted behind it.
class InboxBehindASlowHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        inbox = MakeInbox(connection, gate);
        inbox->Post(R"({"command":"slow","id":1})");
        ASSERT_TRUE(gate.WaitReached());
        inbox->Post(R"({"command":"echo","id":2,"data":"a"})");
        inbox->Post(R"({"command":"echo","id":3,"data":"b"})");
        inbox->Post(R"({"command":"echo","id":4,"data":"c"})");
    }

    // The worker is done with the connection and the gate before they go.
    void TearDown() override
    {
        gate.Open();
        inbox.reset();
        EXPECT_TRUE(QxTesting::Eventually([&] { return connection.translatorGone.load(); }));
    }

    Connection connection;
    Gate gate;
    std::unique_ptr<Inbox> inbox;
};

TEST_F(InboxBehindASlowHandler, HandlesTheOthersAfterItInTheirOrder)
{
    EXPECT_TRUE(connection.Sent().empty());
    gate.Open();
    EXPECT_TRUE(QxTesting::Eventually([&] { return connection.Sent().size() == kInOrder.size(); }));
    EXPECT_EQ(connection.Sent(), kInOrder);
    EXPECT_EQ(connection.closes, 0);

    inbox->Post(R"({"command":"echo","id":5,"data":"d"})");
    EXPECT_TRUE(QxTesting::Eventually([&] { return connection.Sent().size() == kInOrder.size() + 1; }));
}

TEST_F(InboxBehindASlowHandler, GoingDrainsTheQueueThenClosesOnceAndReleasesTheTranslator)
{
    inbox.reset();
    EXPECT_EQ(connection.closes, 0);
    gate.Open();
    EXPECT_TRUE(QxTesting::Eventually([&] { return connection.translatorGone.load(); }));
    EXPECT_EQ(connection.Sent(), kInOrder);
    EXPECT_EQ(connection.closes, 1);
    EXPECT_FALSE(connection.translatorGoneAtClose);
}

TEST(Inbox, AnIdleWorkerEndsAsSoonAsItsInboxGoes)
{
    Connection idle;
    Gate unused;
    auto idleInbox = MakeInbox(idle, unused);
    idleInbox.reset();
    EXPECT_TRUE(QxTesting::Eventually([&] { return idle.translatorGone.load(); }));
    EXPECT_EQ(idle.closes, 1);
}

TEST(Inbox, AFailureOutsideTheTranslatorClosesTheConnectionAndEndsWithTheInbox)
{
    Connection connection;
    Gate gate;
    gate.Open();
    auto inbox = MakeInbox(connection, gate, /*failingSend=*/true);
    inbox->Post(R"({"command":"echo","id":2,"data":"a"})");
    EXPECT_TRUE(QxTesting::Eventually([&] { return connection.closes == 1; }));
    // Later messages are dropped; the worker stays until the inbox goes.
    inbox->Post(R"({"command":"echo","id":3,"data":"b"})");
    EXPECT_FALSE(connection.translatorGone);
    inbox.reset();
    EXPECT_TRUE(QxTesting::Eventually([&] { return connection.translatorGone.load(); }));
    EXPECT_EQ(connection.closes, 1);
}

}  // namespace
