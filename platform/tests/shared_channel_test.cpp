// The channel of whole messages and the shared memory a process sets up with
// a child it starts.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/message_channel.h"
#include "platform/shared_memory.h"

namespace {

using Platform::MessageChannel;
using Receipt = Platform::MessageChannel::Receipt;

TEST(MessageChannel, EachSendArrivesWholeAndAClosedPeerEndsTheChannel)
{
    auto pair = MessageChannel::CreatePair();
    ASSERT_TRUE(pair.has_value());
    MessageChannel& here = pair->first;
    MessageChannel& there = pair->second;
    ASSERT_TRUE(here.Send("first", 5));
    ASSERT_TRUE(here.Send("second message", 14));
    char buffer[64] = {};
    std::size_t bytes = 0;
    ASSERT_EQ(there.Receive(buffer, sizeof buffer, &bytes), Receipt::kMessage);
    EXPECT_EQ(std::string(buffer, bytes), "first");
    // A message longer than the room is cut to it.
    ASSERT_EQ(there.Receive(buffer, 6, &bytes), Receipt::kMessage);
    EXPECT_EQ(std::string(buffer, bytes), "second");

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(there.Receive(buffer, sizeof buffer, &bytes, std::chrono::milliseconds(50)), Receipt::kTimedOut);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(45));

    // The peer's watch ends once this end is closed; a send to a closed peer
    // fails without a signal.
    std::thread watch([&there] { there.WaitForPeerClose(); });
    here.Close();
    watch.join();
    EXPECT_EQ(there.Receive(buffer, sizeof buffer, &bytes, std::chrono::milliseconds(1000)), Receipt::kClosed);
    struct sigaction before {};
    ::sigaction(SIGPIPE, nullptr, &before);
    EXPECT_EQ(before.sa_handler, SIG_DFL);
    EXPECT_FALSE(there.Send("lost", 4));
    EXPECT_EQ(here.Receive(buffer, sizeof buffer, &bytes), Receipt::kFailed);
}

// A ring ends a wait for a message, but a message that is there comes
// first; rings are taken once.
TEST(MessageChannel, ADoorbellEndsTheWaitForAMessage)
{
    auto pair = MessageChannel::CreatePair();
    ASSERT_TRUE(pair.has_value());
    std::optional<Platform::Doorbell> bell = Platform::Doorbell::Create();
    ASSERT_TRUE(bell.has_value());
    Platform::Doorbell other(::dup(bell->Descriptor()));
    char buffer[16] = {};
    std::size_t bytes = 0;
    EXPECT_EQ(pair->second.Receive(buffer, sizeof buffer, &bytes, std::chrono::milliseconds(20), &*bell),
              Receipt::kTimedOut);
    ASSERT_TRUE(pair->first.Send("news", 4));
    ASSERT_TRUE(other.Ring());
    ASSERT_TRUE(other.Ring());
    EXPECT_EQ(pair->second.Receive(buffer, sizeof buffer, &bytes, std::chrono::milliseconds(1000), &*bell),
              Receipt::kMessage);
    EXPECT_EQ(std::string(buffer, bytes), "news");
    EXPECT_EQ(pair->second.Receive(buffer, sizeof buffer, &bytes, std::chrono::milliseconds(1000), &*bell),
              Receipt::kRung);
    EXPECT_FALSE(bell->TakeRings());
    std::thread ringer([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        other.Ring();
    });
    EXPECT_EQ(pair->second.Receive(buffer, sizeof buffer, &bytes, std::nullopt, &*bell), Receipt::kRung);
    ringer.join();
}

TEST(SharedMemory, AnAdoptedDescriptorMapsTheSameBytes)
{
    std::optional<Platform::SharedMemory> memory = Platform::SharedMemory::Create(8192, "shared_channel_test");
    ASSERT_TRUE(memory.has_value());
    ASSERT_EQ(memory->Size(), 8192u);
    auto* bytes = static_cast<unsigned char*>(memory->Address());
    EXPECT_EQ(bytes[100], 0);
    std::optional<Platform::SharedMemory> other = Platform::SharedMemory::Adopt(::dup(memory->Descriptor()));
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->Size(), 8192u);
    std::memcpy(bytes + 8000, "seen", 4);
    EXPECT_EQ(std::memcmp(static_cast<unsigned char*>(other->Address()) + 8000, "seen", 4), 0);
    EXPECT_FALSE(Platform::SharedMemory::Create(0, "none").has_value());
    EXPECT_FALSE(Platform::SharedMemory::Adopt(-1).has_value());
}

}  // namespace
