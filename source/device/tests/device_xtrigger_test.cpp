/*
 * Checks how a device builds its trigger manager on request, keeps it, and updates its channels
 * from the infrastructure targets that exist by then. Targets are made by name and can be given a
 * scripted fault, so a failed build can be followed by a good one on the same device. Further
 * tests cover the filter on route records, the answer about CTI channel 3 and the log of manager
 * creation.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "device_base.h"
#include "test_soc_fixture.h"
#include "xtrig_manager.h"
#include "xtrig_test_fixture.h"

namespace EvxTrace {
namespace TestSoc {
namespace {

using DeviceXtrigger = XtrigFixture;

TEST_F(DeviceXtrigger, OneManagerIsKeptAndRefreshedAtEveryRequest)
{
    std::string error;
    XTriggerManager_t* manager = device->GetXTriggerManager(error);
    ASSERT_NE(manager, nullptr) << error;
    EXPECT_TRUE(manager->Channels().empty()) << "no infrastructure made yet";

    // A target's channels show up at the request that follows its creation: Q5x_0 brings 2 and
    // Cti_2 four more, which makes 6, while the manager pointer stays the same.
    Target("Q5x_0");
    EXPECT_EQ(device->GetXTriggerManager(error), manager);
    EXPECT_EQ(manager->Channels().size(), 2u);
    Target("Cti_2");
    EXPECT_EQ(device->GetXTriggerManager(error), manager);
    EXPECT_EQ(manager->Channels().size(), 6u);
    EXPECT_EQ(error, "");
}

TEST_F(DeviceXtrigger, AManagerThatCannotBeMadeIsAskedForAgain)
{
    Infra("Cti_1")->Script().countException = "CTI unreadable";
    std::string error;
    EXPECT_EQ(device->GetXTriggerManager(error), nullptr);
    EXPECT_EQ(error, "Failed to create XtrigManager: CTI unreadable");

    // Lifting the fault is the one change to the device between the two requests, so the success
    // below shows that the failed attempt was not kept.
    Infra("Cti_1")->Script().countException.clear();
    error.clear();
    XTriggerManager_t* manager = device->GetXTriggerManager(error);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->Channels().size(), 4u);
    EXPECT_EQ(error, "");
}

TEST_F(DeviceXtrigger, TheRouteTableKeepsTheRecordsTheManagerActsOn)
{
    // Packs the fields into a tuple so that one comparison covers a whole record.
    const auto fields = [](const XTriggerRoute_t& route) {
        return std::make_tuple(route.direction, route.function, route.source, route.infraType, route.infraComponent,
                               route.triggerIndex, route.spare);
    };
    // A leftover record to be replaced: appending would give a size of 21 and shift the others by
    // one.
    std::vector<XTriggerRoute_t> routes = {{9, 9, 9, 9, 9, 9, 9}};
    device->GetXTriggerRoutes(routes);
    const std::vector<XTriggerRoute_t>& given = XtrigTestRoutes();
    ASSERT_EQ(routes.size(), 20u) << "replaced, without the records of functions 13, 14 (events) and 20";
    for (std::size_t index = 0; index < routes.size(); ++index) {
        EXPECT_EQ(fields(routes[index]), fields(given[index])) << index;
    }

    // The four records to keep come first, so results can be compared index by index. Direction 1
    // keeps functions 14 and 19 but drops 13 and 20; direction 0 keeps 12 and -1 but drops 13;
    // direction 2 is dropped.
    const std::vector<XTriggerRoute_t> edges = {
        {1, 14, 1, 1, 1, 0, 0}, {1, 19, 1, 1, 1, 0, 0}, {0, 12, 1, 1, 1, 0, 0}, {0, -1, 1, 1, 1, 0, 0},
        {1, 13, 1, 1, 1, 0, 0}, {1, 20, 1, 1, 1, 0, 0}, {0, 13, 1, 1, 1, 0, 0}, {2, 0, 1, 1, 1, 0, 0},
    };
    UseDevice(XtrigTestComponents(), edges);
    device->GetXTriggerRoutes(routes);
    ASSERT_EQ(routes.size(), 4u);
    for (std::size_t index = 0; index < routes.size(); ++index) {
        EXPECT_EQ(fields(routes[index]), fields(edges[index])) << index;
    }
}

TEST_F(DeviceXtrigger, OnlyADeviceThatSaysSoReservesCtiChannel3)
{
    EXPECT_TRUE(device->IsCtiChannel3Reserved());
    const auto testSocCalls = std::make_shared<CallLog>();
    TestSocPlatform_t platform(testSocCalls);
    TestSocDevice_t testSoc("TestSoc", &platform, 1, testSocCalls);
    EXPECT_FALSE(testSoc.IsCtiChannel3Reserved());
}

TEST(DeviceXtriggerLog, ManagerCreationIsLogged)
{
    InFreshProcessWithPlatformLog([](const std::string& logFile) {
        const auto calls = std::make_shared<CallLog>();
        XtrigTestDevice_t device(calls);
        std::string error;
        auto* cti = dynamic_cast<FakeInfraTarget_t*>(device.GetTarget("Cti_0", error));
        QxTesting::ChildRequire(cti != nullptr, "the CTI is made");
        cti->Script().countException = "CTI unreadable";
        QxTesting::ChildRequire(device.GetXTriggerManager(error) == nullptr, "no manager");
        cti->Script().countException.clear();
        QxTesting::ChildRequire(device.GetXTriggerManager(error) != nullptr, "a manager");
        // The first text belongs to the failed request, the one with 4 to the channels of Cti_0
        // once its fault is cleared.
        for (const char* message : {"Failed to create XtrigManager: CTI unreadable", "4 unique channels added.",
                                    "0 unique channels added."}) {
            QxTesting::ChildRequire(LogShows(logFile, message), std::string("the log shows ") + message);
        }
    });
}

}  // namespace
}  // namespace TestSoc
}  // namespace EvxTrace
