/*
 * Binds the pipe factory library's create and destroy functions by name and checks how they count
 * references to the one factory they share. Creating again while it lives hands out the same
 * pointer, and it is deleted once the releases match the creations. That deletion shows only
 * indirectly: the tests give the factory a legacy channel server and watch EMUCD's count of
 * DestroyChannelServer calls go up.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "EMUCDTesting.h"
#include "channel_server.h"
#include "decoder_test_setup.h"
#include "pipe_factory.h"
#include "platform/dynamic_library.h"

namespace {

using Qx::Kel::Trace::CChannelServer;
using Qx::Kel::Trace::CPipeFactory;

// The library as its users bind it: by name.
class PipeFactoryExportTest : public ::testing::Test {
protected:
    PipeFactoryExportTest()
    {
        void* library = Platform::OpenLibrary(Qx::Kel::Trace::kPipeFactoryLibrary);
        create_ = reinterpret_cast<Qx::Kel::Trace::CreatePipeFactoryFunction>(
            Platform::FindSymbol(library, Qx::Kel::Trace::kCreatePipeFactory));
        destroy_ = reinterpret_cast<Qx::Kel::Trace::DestroyPipeFactoryFunction>(
            Platform::FindSymbol(library, Qx::Kel::Trace::kDestroyPipeFactory));
    }

    void SetUp() override
    {
        // Fatal assertions can't stand in a constructor, so the pointers bound there are checked
        // here, before a test body calls through them.
        ASSERT_NE(create_, nullptr);
        ASSERT_NE(destroy_, nullptr);
    }

    // Without a live session the factory's channel server makes EMUCD's
    // legacy server on first need; deleting the factory destroys it, which
    // the stand-in records.
    static void GiveLegacyServer(CPipeFactory* factory)
    {
        CChannelServer* server = nullptr;
        factory->CreateChannelServer(&server, false);
        server->SelectRcvr("core0", 1);
    }

    // A factory that never went through GiveLegacyServer is deleted without being counted here.
    int FactoriesDeleted() const { return emucd_.CallCount("DestroyChannelServer"); }

    PipeFactoryTesting::DecoderEnvironment environment_;
    EMUCDTesting::Controls emucd_;
    Qx::Kel::Trace::CreatePipeFactoryFunction create_ = nullptr;
    Qx::Kel::Trace::DestroyPipeFactoryFunction destroy_ = nullptr;
};

TEST_F(PipeFactoryExportTest, OneFactoryLivesUntilItsLastRelease)
{
    CPipeFactory* first = create_();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(create_(), first);
    GiveLegacyServer(first);

    CPipeFactory foreign;
    const struct {
        const char* name;
        CPipeFactory* released;
        int deleted;
    } steps[] = {
        {"null is ignored", nullptr, 0},
        {"a foreign factory is ignored", &foreign, 0},
        {"the first release keeps it", first, 0},
        {"the second deletes it", first, 1},
        {"a stale pointer is ignored", first, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        destroy_(step.released);
        EXPECT_EQ(FactoriesDeleted(), step.deleted);
    }

    // A new factory after that, counted afresh.
    CPipeFactory* again = create_();
    ASSERT_NE(again, nullptr);
    GiveLegacyServer(again);
    destroy_(again);
    EXPECT_EQ(FactoriesDeleted(), 2);
}

TEST_F(PipeFactoryExportTest, ThreadsCreatingAndDestroyingEndAtNone)
{
    // Each round pairs one create with one release, so the count is back at zero after the joins
    // however the rounds interleave. One reference too many would keep the factory below alive
    // past its release, and the final count would be 0 instead of 1.
    auto churn = [this] {
        for (int round = 0; round < 200; ++round) {
            destroy_(create_());
        }
    };
    std::thread one(churn);
    std::thread two(churn);
    one.join();
    two.join();

    CPipeFactory* factory = create_();
    GiveLegacyServer(factory);
    destroy_(factory);
    EXPECT_EQ(FactoriesDeleted(), 1);
}

}  // namespace
