#include "pipe_factory_channel_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EMUCDTesting.h"
#include "decoder_test_setup.h"

namespace {

using PipeFactoryTesting::DecoderEnvironment;
using Qx::Kel::Trace::CChannelServer;
using Texts = std::vector<std::string>;

// Without a live session every CPU goes to the legacy server, which EMUCD's
// stand-in makes and records.
class PipeFactoryChannelServerTest : public ::testing::Test {
protected:
    CChannelServer* Create(bool nonCreateMode)
    {
        CChannelServer* server = nullptr;
        factory_.CreateChannelServer(&server, nonCreateMode);
        return server;
    }

    DecoderEnvironment environment_;
    EMUCDTesting::Controls emucd_;
    EvxTrace::PipeFactoryPlatform_t factory_;
};

TEST_F(PipeFactoryChannelServerTest, OneServerIsCountedAndRetiredAtItsLastRelease)
{
    EXPECT_EQ(Create(true), nullptr);  // nobody created it yet
    CChannelServer* first = Create(false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Create(true), first);
    factory_.DestroyChannelServer(first, false);
    auto* server = static_cast<EvxTrace::PipeFactoryPlatform_t::channel_server_t*>(first);
    EXPECT_TRUE(server->connected());
    first->SelectRcvr("core0", 1);  // makes the legacy server
    factory_.DestroyChannelServer(first, false);
    EXPECT_FALSE(server->connected());
    EXPECT_EQ(emucd_.CallCount("DestroyChannelServer"), 1);

    // Non-create mode finds none now; create mode makes a new, connected one
    // while the old pointer answers as disconnected.
    EXPECT_EQ(Create(true), nullptr);
    CChannelServer* second = Create(false);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(static_cast<EvxTrace::PipeFactoryPlatform_t::channel_server_t*>(second)->connected());
    emucd_.AddReceiver("ETB", "core0");
    const int selects = emucd_.CallCount("SelectRcvr");
    first->SelectRcvr("core0", 1);
    EXPECT_EQ(emucd_.CallCount("SelectRcvr"), selects);
    EXPECT_EQ(first->GetNumRcvrs(), 0);
    factory_.DestroyChannelServer(first, false);  // a retired server is ignored
    EXPECT_TRUE(static_cast<EvxTrace::PipeFactoryPlatform_t::channel_server_t*>(second)->connected());
    factory_.DestroyChannelServer(second, false);
}

TEST_F(PipeFactoryChannelServerTest, AForcedDestroyDisconnectsAtOnce)
{
    CChannelServer* server = Create(false);
    Create(true);
    server->RegisterCPUForTrace("core0");
    factory_.DestroyChannelServer(server, true);
    EXPECT_FALSE(static_cast<EvxTrace::PipeFactoryPlatform_t::channel_server_t*>(server)->connected());
    EXPECT_EQ(emucd_.CallCount("DestroyChannelServer"), 1);
    EXPECT_EQ(Create(true), nullptr);
}

TEST_F(PipeFactoryChannelServerTest, WithoutASessionTheLegacyServerAnswers)
{
    CChannelServer* server = Create(false);
    // Only a need makes the legacy server.
    server->NotifyAllServers();
    server->UnRegister(nullptr);
    EXPECT_EQ(emucd_.CallCount("CreateChannelServer"), 0);

    emucd_.AddReceiver("ETB", "core0");
    emucd_.AddReceiver("Vanta Trace", "");
    EXPECT_EQ(server->GetNumRcvrs(), 2);
    EXPECT_EQ(emucd_.CallCount("CreateChannelServer"), 1);
    server->SelectRcvr("core0", 1);
    EXPECT_EQ(emucd_.CallCount("SelectRcvr"), 1);

    emucd_.AddCpu("core0", 0, 0);
    Texts cpus = {"kept"};
    server->GetTracingCpus(cpus);
    EXPECT_EQ(cpus, (Texts{"kept", "core0"}));

    // The receiver list needs a session with devices: the list is only
    // cleared.
    std::string name = "as given";
    std::string second;
    Texts attached = {"stale"};
    server->GetRcvrInfo(0, name, second, attached);
    EXPECT_EQ(name, "as given");
    EXPECT_TRUE(attached.empty());

    server->RegisterForEvents(nullptr);
    EXPECT_EQ(emucd_.CallCount("RegisterForEvents"), 1);
    server->UnRegister(nullptr);
    EXPECT_EQ(emucd_.CallCount("UnRegister"), 1);
    server->NotifyAllServers();
    EXPECT_EQ(emucd_.CallCount("NotifyAllServers"), 1);
    factory_.DestroyChannelServer(server, false);
}

TEST_F(PipeFactoryChannelServerTest, NoLegacyServerMeansNoReceivers)
{
    emucd_.SetServerError(true);
    CChannelServer* server = Create(false);
    EXPECT_EQ(server->GetNumRcvrs(), 0);
    server->SelectRcvr("core0", 1);  // nothing to forward to
    // Every need tries again, until one is made.
    emucd_.SetServerError(false);
    emucd_.AddReceiver("ETB", "core0");
    EXPECT_EQ(server->GetNumRcvrs(), 1);
    EXPECT_EQ(emucd_.CallCount("CreateChannelServer"), 3);
    factory_.DestroyChannelServer(server, true);
}

TEST(PipeFactoryChannelServerArguments, ANullResultPlaceIsRefused)
{
    const DecoderEnvironment environment;
    EvxTrace::PipeFactoryPlatform_t factory;
    try {
        factory.CreateChannelServer(nullptr, false);
        ADD_FAILURE() << "nothing raised";
    } catch (Qx::Kel::Lumen::lumenToolsError& error) {
        EXPECT_STREQ(error.GetErrorText(), "Null return parameter");
        EXPECT_EQ(error.GetSeverity(), Qx::Kel::Lumen::lumenToolsError::Fatal);
    }
}

}  // namespace
