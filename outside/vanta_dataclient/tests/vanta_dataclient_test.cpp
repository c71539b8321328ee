// The high-end stand-in in-process: its answers, the four notifications of
// slot 7 in order, and the call log.
#include "vanta_dataclient_testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class RecordingCallback : public VANTADATA::DataClient::Callback {
public:
    void slot1(uint32_t a, uint32_t b, const Block& block) override
    {
        events.push_back("1 " + std::to_string(a) + " " + std::to_string(b) + " " +
                         std::string(reinterpret_cast<const char*>(block.bytes), block.length));
    }
    void slot2(uint32_t a, uint32_t b, uint32_t c, const char* first, const char* second) override
    {
        events.push_back("2 " + std::to_string(a + b + c) + " " + first + second);
    }
    void slot3(uint32_t a, uint32_t b, uint32_t c) override { events.push_back("3 " + std::to_string(a + b + c)); }
    void slot4(const char* first, const char* second) override
    {
        events.push_back(std::string("4 ") + first + second);
    }
    std::vector<std::string> events;
};

TEST(VantaDataClient, AnswersNotificationsAndCalls)
{
    VantaDataClientTesting::Controls controls;
    controls.Reset();
    VANTADATA::DataClient* client = controls.Create();
    ASSERT_NE(client, nullptr);
    RecordingCallback callback;
    uint32_t sum = 0, twice = 0, five = 0;
    client->slot7();
    client->slot5(&callback);
    client->slot6(2, 3, &sum);
    client->slot8(21, &twice);
    client->slot9(1, 2, 3, 4, 5, &five);
    client->slot7();
    EXPECT_EQ(sum, 5u);
    EXPECT_EQ(twice, 42u);
    EXPECT_EQ(five, 15u);
    EXPECT_STREQ(client->slot13(), "vanta");
    EXPECT_EQ(client->slot14(), 0x1FFu);
    EXPECT_EQ(callback.events, (std::vector<std::string>{"1 1 2 abc", "2 6 xy", "3 15", "4 mn"}));
    controls.Destroy(client);
    EXPECT_EQ(controls.Calls(),
              (std::vector<std::string>{"createDataClient()", "clients 1", "slot7()", "slot5()", "slot6(2, 3)",
                                        "slot8(21)", "slot9(1, 2, 3, 4, 5)", "slot7()", "slot13()", "slot14()",
                                        "destroyDataClient()", "clients 0"}));
}

}  // namespace
