/*
 * Drives the channel client list with clients that journal or count what they hear. Events are
 * queued by the calling thread and delivered on the list's own thread, so a test must end delivery
 * before it reads the journal or the count. ShutDown does that by queuing the shutdown and then
 * destroying the list. Clients are registered by address and live on the test's stack, so they are
 * declared before the list and outlive it.
 */
#include "channel_client_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "qx_testing/platform_log_capture.h"
#include "trace_testing/journal_client.h"

namespace {

using EvxTrace::channel_client_list_t;
using EvxTrace::channel_status_t;
using TraceTesting::Journal;
using TraceTesting::JournalClient;
using Lines = std::vector<std::string>;

// Only the data-available flag is set here; the other flags keep what the default construction
// gives them.
channel_status_t Status(int32_t code, const std::string& text, bool canUpLoadData = false)
{
    channel_status_t status;
    status.code = code;
    status.text = text;
    status.flags[channel_status_t::kDataAvailable] = canUpLoadData;
    return status;
}

// Queues the shutdown and destroys the list, which waits for the delivery
// thread: afterwards the journal holds every delivery.
void ShutDown(std::unique_ptr<channel_client_list_t>& list)
{
    list->OnTraceSystemShutdown();
    list.reset();
}

// Six notifications, the shutdown included, to two clients give twelve lines. X comes before Y
// within a notification because it registered first, and no later event starts before both have
// heard the current one.
TEST(ChannelClientList, EveryEventReachesTheClientsInQueueAndListOrder)
{
    Journal journal;
    JournalClient x("X", journal), y("Y", journal);
    auto list = std::make_unique<channel_client_list_t>();
    list->RegisterClient(&x);
    list->RegisterClient(&y);

    list->OnChannelEvent("Q5x_0", Status(6, "Recording"));
    list->OnTraceOperationStart("Q5x_0", 3, "Reading");
    list->OnTraceOperationProgress("Q5x_0", 3, "Reading", 40);
    list->OnTraceOperationEnd("Q5x_0", 3, "Reading");
    list->OnFileLoaded("Q5x_1", "/proj/app.out", "/proj");
    ShutDown(list);

    EXPECT_EQ(journal.Calls(), (Lines{"X: channel Q5x_0 6 Recording", "Y: channel Q5x_0 6 Recording",
                                     "X: start Q5x_0 3 Reading", "Y: start Q5x_0 3 Reading",
                                     "X: progress Q5x_0 3 Reading 40", "Y: progress Q5x_0 3 Reading 40",
                                     "X: end Q5x_0 3 Reading", "Y: end Q5x_0 3 Reading",
                                     "X: file Q5x_1 /proj/app.out /proj", "Y: file Q5x_1 /proj/app.out /proj",
                                     "X: shutdown", "Y: shutdown"}));
}

// X journals a call before it throws, so its later lines prove that it stays registered after a
// failure. Y's line after each of X's proves that the exception ends neither the round nor the
// delivery thread.
TEST(ChannelClientList, AThrowingClientKeepsHearingAndDoesNotStopTheOthers)
{
    Journal journal;
    JournalClient x("X", journal, true), y("Y", journal);
    auto list = std::make_unique<channel_client_list_t>();
    list->RegisterClient(&x);
    list->RegisterClient(&y);

    list->OnChannelEvent("Armv8a_0", Status(15, "Channel Error"));
    list->OnTraceOperationEnd("Armv8a_0", 1, "Initializing");
    ShutDown(list);

    EXPECT_EQ(journal.Calls(),
              (Lines{"X: channel Armv8a_0 15 Channel Error", "Y: channel Armv8a_0 15 Channel Error",
                     "X: end Armv8a_0 1 Initializing", "Y: end Armv8a_0 1 Initializing", "X: shutdown",
                     "Y: shutdown"}));
}

// A registration is dropped only when the last entry is the same client. X, Y, X therefore keeps
// three entries and X hears one event twice, while a single unregistration takes out both of its
// entries.
TEST(ChannelClientList, RegistrationCollapsesOnlyAdjacentEntriesAndUnregisteringRemovesAll)
{
    struct Case {
        const char* name;
        std::vector<std::string> steps;  // "+X" registers, "-X" unregisters, "+0" / "-0" null
        Lines heard;                     // who hears one event, in order
    };
    const Case cases[] = {
        {"twice in a row", {"+X", "+X"}, {"X"}},
        {"X, Y, X", {"+X", "+Y", "+X"}, {"X", "Y", "X"}},
        {"X, Y, X, then X unregistered", {"+X", "+Y", "+X", "-X"}, {"Y"}},
        {"null changes nothing", {"+X", "+0", "-0"}, {"X"}},
        {"an unregistered client", {"+X", "-Y"}, {"X"}},
    };
    for (const Case& each : cases) {
        Journal journal;
        JournalClient x("X", journal), y("Y", journal);
        auto list = std::make_unique<channel_client_list_t>();
        for (const std::string& step : each.steps) {
            // The second character picks the client; "0" matches neither name and gives null,
            // which both calls must accept.
            Qx::Kel::Trace::ChannelClient* client = step[1] == 'X' ? &x : step[1] == 'Y' ? &y : nullptr;
            if (step[0] == '+') {
                list->RegisterClient(client);
            } else {
                list->UnRegisterClient(client);
            }
        }
        // One event is enough: a client's number of entries in the list shows as its number of
        // "start" lines.
        list->OnTraceOperationStart("cpu", 2, "op");
        list->OnTraceSystemShutdown();
        list.reset();

        Lines heard;
        for (const std::string& line : journal.Calls()) {
            // The shutdown is journaled as well, so only "start" lines are counted. Names have one
            // letter, so the first character of "X: start cpu 2 op" is the client.
            if (line.find("start") != std::string::npos) {
                heard.push_back(line.substr(0, 1));
            }
        }
        EXPECT_EQ(heard, each.heard) << each.name;
    }
}

// Here the shutdown is awaited through a promise and not by destroying the list, because the list
// must still exist afterwards to show that it takes calls without delivering them.
TEST(ChannelClientList, ShutdownReachesEachClientOnceEmptiesTheListAndEndsDelivery)
{
    Journal journal;
    JournalClient x("X", journal), y("Y", journal);
    std::promise<void> heardShutdown;
    // Registered last, so when it signals, X and Y have already heard the shutdown. It journals
    // before it signals, so its own line is there too once the wait ends.
    struct LastClient : JournalClient {
        LastClient(Journal& journal, std::promise<void>& done) : JournalClient("Z", journal), done_(done) {}
        void OnTraceSystemShutdown() override
        {
            JournalClient::OnTraceSystemShutdown();
            done_.set_value();
        }
        std::promise<void>& done_;
    } z(journal, heardShutdown);

    auto list = std::make_unique<channel_client_list_t>();
    list->RegisterClient(&x);
    list->RegisterClient(&y);
    list->RegisterClient(&z);
    list->OnTraceSystemShutdown();
    // Queued behind the shutdown, so it must reach nobody; the final journal has no "channel"
    // line.
    list->OnChannelEvent("cpu", Status(6, "Recording"));
    // The limit turns a lost shutdown into a failed test instead of one that hangs.
    ASSERT_EQ(heardShutdown.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

    // The list is empty and nothing is delivered any more; destroying it
    // does not wait for a thread that has ended.
    list->RegisterClient(&x);
    // X has just been registered again, so a list that still delivered would add a "start" line to
    // the journal.
    list->OnTraceOperationStart("cpu", 1, "late");
    list.reset();
    EXPECT_EQ(journal.Calls(), (Lines{"X: shutdown", "Y: shutdown", "Z: shutdown"}));
}

// Nobody calls OnTraceSystemShutdown here: the destructor alone has to tell the clients and end
// the thread. The inner scope makes it finish before the journal is read.
TEST(ChannelClientList, DestroyingAListShutsItsClientsDownAndEndsItsThread)
{
    // An idle list with no clients.
    { channel_client_list_t idle; }

    Journal journal;
    JournalClient x("X", journal);
    {
        channel_client_list_t list;
        list.RegisterClient(&x);
    }
    EXPECT_EQ(journal.Calls(), (Lines{"X: shutdown"}));
}

// Four threads queue 500 events each, 2000 in total, while the test's own thread registers and
// unregisters a second client 200 times. Which events the visitor hears depends on timing, so the
// count is checked against bounds and not against one value.
TEST(ChannelClientList, ProducersOnManyThreadsWhileClientsComeAndGo)
{
    std::atomic<int> heard{0};
    // Counts channel events only, so the shutdown at the end does not raise the total. Both
    // clients share one counter.
    struct CountingClient : Qx::Kel::Trace::ChannelClient {
        explicit CountingClient(std::atomic<int>& count) : count_(count) {}
        void OnChannelEvent(const std::string&, channel_status_t) override { ++count_; }
        std::atomic<int>& count_;
    };
    CountingClient steady(heard), visitor(heard);
    auto list = std::make_unique<channel_client_list_t>();
    list->RegisterClient(&steady);

    constexpr int kProducers = 4;
    constexpr int kEventsEach = 500;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&list, p] {
            for (int i = 0; i < kEventsEach; ++i) {
                list->OnChannelEvent("cpu" + std::to_string(p), Status(8, "Recording"));
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        list->RegisterClient(&visitor);
        list->UnRegisterClient(&visitor);
    }
    // Producers must be done before the shutdown is queued: an event behind it would be lost, and
    // the steady client would miss the lower bound of 2000.
    for (std::thread& producer : producers) {
        producer.join();
    }
    ShutDown(list);

    // The steady client heard every event; the visitor some of them.
    EXPECT_GE(heard.load(), kProducers * kEventsEach);
    // The visitor is unregistered before it registers again, so it has at most one entry and adds
    // at most 2000, which makes 4000 the upper bound.
    EXPECT_LE(heard.load(), 2 * kProducers * kEventsEach);
}

// Checks the exact wording of the log lines, uneven spacing and brackets included, so a change to
// a message has to be made here as well.
TEST(ChannelClientList, DeliveriesAndRegistrationsAreLogged)
{
    QxTesting::InFreshProcessWithPlatformLog([](const std::string& logFile) {
        Journal journal;
        JournalClient x("X", journal);
        auto list = std::make_unique<channel_client_list_t>();
        list->RegisterClient(&x);
        list->RegisterClient(nullptr);
        // The log names the status from its code, not from its text: 21 with the text "odd" is
        // expected as "Undefined", and 20 with "Tracing CPU Added" as "CPU Added". The third
        // argument is what appears as canUpLoadData.
        list->OnChannelEvent("Q5x_0", Status(21, "odd", true));
        list->OnChannelEvent("Q5x_0", Status(20, "Tracing CPU Added"));
        list->OnTraceOperationStart("Q5x_0", 1, "Initializing");
        list->OnTraceOperationProgress("Q5x_0", 1, "Initializing", 50);
        list->OnTraceOperationEnd("Q5x_0", 1, "Initializing");
        list->OnFileLoaded("Q5x_0", "/proj/app.out", "/proj");
        // Deliveries are logged on the list's thread, so the list is destroyed before the log is
        // searched.
        ShutDown(list);

        char client[32];
        // The log identifies a client by its address, so the expected lines are built from the
        // address of x in the form "%p" gives.
        std::snprintf(client, sizeof client, "%p", static_cast<void*>(&x));
        const std::string id = client;
        for (const std::string& message :
             {"Register client " + id + " for events", std::string("1 clients registered"),
              std::string("Trace Server:  OnChannelEvent(): CPU=Q5x_0': 21(Undefined), canUpLoadData = true)"),
              std::string("Trace Server:  OnChannelEvent(): CPU=Q5x_0': 20(CPU Added), canUpLoadData = false)"),
              "Trace Server: OnTraceOperationStart (operation 1 - Initializing) to client " + id,
              "Trace Server: OnTraceOperationProgress (operation 1 - Initializing ) to client " + id,
              "Trace Server: OnTraceOperationEnd (operation 1 -Initializing) to client " + id,
              "Trace Server: FileLoaded (/proj/app.out) to client " + id,
              "Trace Server: OnTraceSystemShutdown to client " + id}) {
            QxTesting::ChildRequire(QxTesting::LogShows(logFile, message), "logged: " + message);
        }
    });
}

}  // namespace
