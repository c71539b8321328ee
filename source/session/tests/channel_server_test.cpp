/*
 * Tests how route statuses become channel statuses, and how a channel server without a device
 * turns them into client events. The conversion functions are called directly with hand-made
 * statuses. For the events, a journal client is registered, statuses and CPU registrations are fed
 * in, and the client's calls are compared as text lines. Events are queued, so the journal is read
 * only after the server was destroyed, which delivers the rest and ends with the shutdown. The
 * last test does the same from several threads while clients register and unregister.
 */
#include "device_channel_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "trace_testing/journal_client.h"

namespace {

using EvxTrace::TraceStatus_t;
using namespace Qx::Kel::Trace;

// The text carries the code, as in "route 4", so a journal line shows which status it came from.
// Fields not set here keep the defaults of TraceStatus_t.
TraceStatus_t RouteStatus(int32_t code, int32_t subCode = 0)
{
    TraceStatus_t status;
    status.code = code;
    status.subCode = subCode;
    status.text = "route " + std::to_string(code);
    return status;
}

// The sub code matters in this table for code 7 alone, where it gives the reason for the stop: 2
// is the user's request, 3 a trigger, 6 a full buffer. Only codes 4 and 6 (operation 1) and 9
// (operation 3) belong to an operation; 0 means none. Several codes share a channel code, so a
// channel status does not tell the route code.
TEST(ChannelStatusConversion, RouteCodesGiveTheChannelCodeAndTraceOperation)
{
    struct Case {
        int32_t code;
        int32_t subCode;
        int32_t channelCode;
        int32_t operation;
    };
    const Case cases[] = {
        {0, 0, traceChannelNone, 0},
        {1, 0, traceChannelCPUAdded, 0},
        {2, 0, traceChannelRemoved, 0},
        {3, 0, traceChannelInitialized, 0},
        {4, 0, traceChannelInitializing, 1},
        {5, 0, traceChannelInitialized, 0},
        {6, 0, traceChannelInitializing, 1},
        {7, 2, traceChannelStoppedUserRequest, 0},
        {7, 3, traceChannelStoppedTrigger, 0},
        {7, 6, traceChannelStoppedFull, 0},
        {7, 0, traceChannelStoppedTraceTrigger, 0},
        {8, 0, traceChannelRecording, 0},
        {9, 0, traceChannelReading, 3},
        {10, 0, traceChannelNone, 0},
        {11, 0, traceChannelNone, 0},
        {12, 0, traceChannelError, 0},
    };
    for (const Case& each : cases) {
        const TraceStatus_t route = RouteStatus(each.code, each.subCode);
        const EvxTrace::channel_status_t channel = EvxTrace::convert_status(route);
        EXPECT_EQ(channel.code, each.channelCode) << each.code << "/" << each.subCode;
        EXPECT_EQ(channel.text, route.text);
        EXPECT_EQ(EvxTrace::operation_of_status(route), each.operation) << each.code;
    }
}

// Flag 0 is the inverse of calibrationRequired. Flags 3 and 4 go with canStop and dataAvailable,
// flags 1 and 2 with canStart and idle.
TEST(ChannelStatusConversion, FlagsFollowTheRouteFlags)
{
    TraceStatus_t route = RouteStatus(8);
    // Nothing set calibrationRequired here, so this also relies on it being true by default.
    EXPECT_FALSE(EvxTrace::convert_status(route).flags[0]) << "calibration required means not configured";

    route.calibrationRequired = false;
    route.canStop = true;
    route.dataAvailable = true;
    const EvxTrace::channel_status_t channel = EvxTrace::convert_status(route);
    EXPECT_TRUE(channel.flags[0]);
    EXPECT_FALSE(channel.flags[1]);
    EXPECT_FALSE(channel.flags[2]);
    EXPECT_TRUE(channel.flags[3]);
    EXPECT_TRUE(channel.flags[4]);

    route.canStop = false;
    route.dataAvailable = false;
    route.canStart = true;
    route.idle = true;
    const EvxTrace::channel_status_t idle = EvxTrace::convert_status(route);
    EXPECT_TRUE(idle.flags[1]);
    EXPECT_TRUE(idle.flags[2]);
    EXPECT_FALSE(idle.flags[3]);
    EXPECT_FALSE(idle.flags[4]);
}

// The comparison is exact, letter case included, so changing a display name breaks this test.
TEST(ChannelStatusNames, EveryCodeHasItsDisplayNameAndOthersAreUndefined)
{
    EXPECT_STREQ(ChannelStatusName(traceChannelNone), "None");
    EXPECT_STREQ(ChannelStatusName(traceChannelShowConfig), "ShowCOnfig");
    EXPECT_STREQ(ChannelStatusName(traceChannelError), "Channel Error");
    EXPECT_STREQ(ChannelStatusName(traceChannelCPUAdded), "CPU Added");
    // One above traceChannelCPUAdded, which is 20 in the journal lines below.
    EXPECT_STREQ(ChannelStatusName(21), "Undefined");
    EXPECT_STREQ(ChannelStatusName(-1), "Undefined");
}

// A server of no device, for what it does without one: the tracing CPUs
// and the events of route status changes. Destroying it delivers every
// queued event.
class ChannelServerEvents : public ::testing::Test {
protected:
    using Lines = std::vector<std::string>;

    ChannelServerEvents() : server_(std::make_unique<EvxTrace::DeviceSupported_t::channel_server_t>(nullptr))
    {
        server_->RegisterForEvents(&client_);
    }

    // Ends the server before reading, so no event is still under way and the last line is the
    // shutdown. A test calls it once, at its end, because server_ is null afterwards.
    Lines Heard()
    {
        server_.reset();
        return journal_.Calls();
    }

    // The order of these members matters: they are destroyed in reverse, so the server goes first
    // and can still deliver its events to a live client, and the client to a live journal.
    TraceTesting::Journal journal_;
    TraceTesting::JournalClient client_{"X", journal_};
    std::unique_ptr<EvxTrace::DeviceSupported_t::channel_server_t> server_;
};

// The first status begins operation 1 and gives a start and a channel event; its progress of 10
// gets no event of its own. The next two differ in progress alone and give just "progress" lines,
// with 60 and 90 at the end. The number after the CPU is the operation in start, progress and end
// lines, and the channel code in channel lines.
TEST_F(ChannelServerEvents, AChangeOfProgressAloneGivesProgressEventsOnly)
{
    TraceStatus_t status = RouteStatus(4);
    status.progress = 10;
    server_->OnTraceStatusChange("Q5x_0", "ETB", status);
    status.progress = 60;
    server_->OnTraceStatusChange("Q5x_0", "ETB", status);
    status.progress = 90;
    server_->OnTraceStatusChange("Q5x_0", "ETB", status);

    EXPECT_EQ(Heard(), (Lines{"X: start Q5x_0 1 route 4", "X: channel Q5x_0 3 route 4",
                              "X: progress Q5x_0 1 route 4 60", "X: progress Q5x_0 1 route 4 90", "X: shutdown"}));
}

// Going from code 4 to code 9 changes the operation from 1 to 3. The end event carries the old
// status's text, "route 4", and comes before the start with "route 9". Code 8 has no operation, so
// the other route gives only a channel event.
TEST_F(ChannelServerEvents, SettingUpThenReadingEndsOneOperationBeforeTheNextStarts)
{
    server_->OnTraceStatusChange("Q5x_0", "ETB", RouteStatus(4));
    server_->OnTraceStatusChange("Q5x_0", "ETB", RouteStatus(9));
    // Another route of the CPU has a previous status of its own.
    server_->OnTraceStatusChange("Q5x_0", "Vanta Trace", RouteStatus(8));
    // An unchanged status is no news.
    server_->OnTraceStatusChange("Q5x_0", "Vanta Trace", RouteStatus(8));

    EXPECT_EQ(Heard(), (Lines{"X: start Q5x_0 1 route 4", "X: channel Q5x_0 3 route 4", "X: end Q5x_0 1 route 4",
                              "X: start Q5x_0 3 route 9", "X: channel Q5x_0 7 route 9",
                              "X: channel Q5x_0 6 route 8", "X: shutdown"}));
}

TEST_F(ChannelServerEvents, TracingCpusAreListedOnceAndEveryAdditionIsHeard)
{
    server_->RegisterCPUForTrace("Q5x_0");
    server_->RegisterCPUForTrace("Armv8a_0");
    server_->RegisterCPUForTrace("Q5x_0");
    // The old entry shows that the list is replaced and not appended to.
    std::vector<std::string> cpus{"stale"};
    server_->GetTracingCpus(cpus);
    EXPECT_EQ(cpus, (std::vector<std::string>{"Q5x_0", "Armv8a_0"}));

    EvxTrace::channel_status_t removed;
    removed.code = traceChannelRemoved;
    removed.text = "gone";
    // Q9x_0 was never registered: its event still reaches the client, but the list stays as it
    // was.
    server_->OnChannelEvent("Q9x_0", removed);
    server_->GetAttachedCores(cpus);
    EXPECT_EQ(cpus, (std::vector<std::string>{"Q5x_0", "Armv8a_0"})) << "an unlisted CPU changes nothing";
    // One removal is enough although Q5x_0 was registered twice, because the second registration
    // added no entry.
    server_->OnChannelEvent("Q5x_0", removed);
    server_->GetTracingCpus(cpus);
    EXPECT_EQ(cpus, (std::vector<std::string>{"Armv8a_0"}));

    EXPECT_EQ(Heard(), (Lines{"X: channel Q5x_0 20 Tracing CPU Added", "X: channel Armv8a_0 20 Tracing CPU Added",
                              "X: channel Q5x_0 20 Tracing CPU Added", "X: channel Q9x_0 13 gone",
                              "X: channel Q5x_0 13 gone", "X: shutdown"}));
}

// Route status threads publish while clients come and go: nothing races,
// every client present hears whole events, and the server ends in bounded
// time. Run under ThreadSanitizer as well.
TEST(ChannelServerConcurrency, StatusesPublishedWhileClientsRegisterAndUnregister)
{
    const auto started = std::chrono::steady_clock::now();
    // The journal and the clients are declared outside the block below, so they outlive the
    // server, whose destructor still calls the registered client.
    TraceTesting::Journal journal;
    std::vector<std::unique_ptr<TraceTesting::JournalClient>> clients;
    for (int index = 0; index < 4; ++index) {
        clients.push_back(std::make_unique<TraceTesting::JournalClient>("C" + std::to_string(index), journal));
    }
    {
        EvxTrace::DeviceSupported_t::channel_server_t server(nullptr);
        constexpr int kRoutes = 4;
        constexpr int kSteps = 2000;
        std::atomic<int> finished{0};
        std::vector<std::thread> routes;
        for (int route = 0; route < kRoutes; ++route) {
            routes.emplace_back([&, route] {
                // Each thread has a CPU of its own, and so a previous status that no other thread
                // changes.
                const std::string cpu = "cpu" + std::to_string(route);
                for (int step = 0; step < kSteps; ++step) {
                    // Alternating between 4 and 8 makes every step a real change, which keeps
                    // start and end events coming as well: 2000 steps on each of 4 threads.
                    TraceStatus_t status = RouteStatus(step % 2 == 0 ? 4 : 8);
                    status.progress = step % 100;
                    server.OnTraceStatusChange(cpu, "ETB", status);
                    // Steps 0, 50 and so on up to 1950 register the CPU, 40 times per thread,
                    // while the main thread reads the list.
                    if (step % 50 == 0) {
                        server.RegisterCPUForTrace(cpu.c_str());
                    }
                }
                ++finished;
            });
        }
        // Clients come and go for as long as a route thread still publishes. Each pass unregisters
        // all it registered, so no client is left when the loop ends.
        while (finished < kRoutes) {
            for (const auto& client : clients) {
                server.RegisterForEvents(client.get());
            }
            std::vector<std::string> cpus;
            server.GetTracingCpus(cpus);
            for (const auto& client : clients) {
                server.UnRegister(client.get());
            }
        }
        // The counter only tells that the loops are done. The threads refer to the server and must
        // be joined before it is destroyed.
        for (std::thread& route : routes) {
            route.join();
        }
        // With the other clients unregistered, C0 alone is there for the shutdown when the block
        // ends.
        server.RegisterForEvents(clients.front().get());
    }
    const std::vector<std::string> heard = journal.Calls();
    // Fatal, because back() below needs at least one line.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), "C0: shutdown") << "the client still registered hears the shutdown last";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

}  // namespace
