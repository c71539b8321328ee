// The process-wide sub-operations: one shared object per function number,
// a new one each time for the numbers of one operation alone, and their
// release.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "operation_fixture.h"
#include "setup_services.h"

namespace {

using namespace EvxOperationTesting;
using namespace TargetOperations;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the test factory made, in order.
std::vector<TestSubOperation*>& Made()
{
    // Lives for the whole program and holds plain pointers without references. They are good only
    // as long as the cache, the uncached list or a test keeps the objects.
    static std::vector<TestSubOperation*> made;
    return made;
}

SubOperation* TestFactory(std::uint32_t number, IHostTarget*, OperationServer* server)
{
    // One number the factory refuses, so a test can see that a failed making leaves nothing in the
    // cache.
    if (number == 0x80000099) {
        return nullptr;
    }
    Made().push_back(new TestSubOperation(server));
    return Made().back();
}

// Puts the test factory into the process-wide state for each test and empties both lists
// afterwards, since objects left there would be found by the next test.
class SubOperationCache : public OperationTest {
protected:
    void SetUp() override
    {
        OperationTest::SetUp();
        // The pointers of the previous test point at released objects by now, and the counts of
        // this test have to start at none.
        Made().clear();
        ServerSetupState().subOperationFactory = &TestFactory;
    }

    void TearDown() override
    {
        ServerSetupState().subOperationFactory = nullptr;
        // Whatever a test left goes with the cache.
        ServerSetupState().subOperationCache.emplace_back(0, new SubOperation());
        ReleaseSubOperations();
        OperationTest::TearDown();
    }
};

TEST_F(SubOperationCache, ASharedNumberGivesOneObjectAndAnOwnNumberANewOneEachTime)
{
    SubOperation* shared = ObtainSubOperation(0x80000006, nullptr, server_.get());
    ASSERT_NE(shared, nullptr);
    // The second call adds no reference for the caller: the count checked below is still 1. A
    // caller that wants to keep the object has to call AddRef itself.
    EXPECT_EQ(ObtainSubOperation(0x80000006, nullptr, server_.get()), shared);
    EXPECT_EQ(FindSubOperation(0x80000006), shared);
    EXPECT_EQ(shared->GetRegisteredId(), 0x80000006u);
    EXPECT_EQ(References(shared), 1u) << "the cache's reference";

    SubOperation* first = ObtainSubOperation(0xC000000A, nullptr, server_.get());
    SubOperation* second = ObtainSubOperation(0xC000000A, nullptr, server_.get());
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(second->GetRegisteredId(), 0xC000000Au);
    EXPECT_EQ(FindSubOperation(0xC000000A), nullptr) << "never shared";
    EXPECT_THAT(ServerSetupState().uncachedSubOperations, ElementsAre(first, second));
    // Four calls made three objects: one for the shared number and two for the own number.
    EXPECT_EQ(Made().size(), 3u);

    EXPECT_EQ(ObtainSubOperation(0x80000099, nullptr, server_.get()), nullptr) << "the factory makes none";
    EXPECT_EQ(FindSubOperation(0x80000099), nullptr);
    ServerSetupState().subOperationFactory = nullptr;
    // A number not asked for before, so the cache cannot answer in place of the factory.
    EXPECT_EQ(ObtainSubOperation(0x80000007, nullptr, server_.get()), nullptr) << "no factory yet";
}

TEST_F(SubOperationCache, ReleasingGivesEachJobManagerBackAndEmptiesBothLists)
{
    SubOperation* shared = ObtainSubOperation(0x80000006, nullptr, server_.get());
    ObtainSubOperation(0xC000000A, nullptr, server_.get());
    ASSERT_NE(shared, nullptr);
    // Keeps the shared object alive past the release, so that its job manager can be looked at
    // afterwards.
    shared->AddRef();
    // Read after both objects were made, so it includes the one reference each of them holds. Both
    // must be gone after the release, hence the 2.
    const unsigned managerReferences = References(server_->JobManager());
    ReleaseSubOperations();
    EXPECT_EQ(shared->JobManager(), nullptr);
    EXPECT_EQ(References(server_->JobManager()), managerReferences - 2)
        << "the shared one gave its interface back, the uncached one ended";
    EXPECT_THAT(ServerSetupState().subOperationCache, IsEmpty());
    EXPECT_THAT(ServerSetupState().uncachedSubOperations, IsEmpty());
    EXPECT_EQ(shared->Release(), 0u) << "the cache's reference went";
}

TEST_F(SubOperationCache, WithoutSharedOnesNothingIsReleased)
{
    SubOperation* own = ObtainSubOperation(0xC000000A, nullptr, server_.get());
    ASSERT_NE(own, nullptr);
    // The shared cache is empty, so the call returns early. The own object stays in the uncached
    // list with its one reference until TearDown releases it.
    ReleaseSubOperations();
    EXPECT_THAT(ServerSetupState().uncachedSubOperations, ElementsAre(own));
    EXPECT_EQ(References(own), 1u);
}

}  // namespace
