// The receiver library as its callers see it: bound by base name, one
// counted receiver per process, its channels and the device identifier
// library it loads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lumenToolsError.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/scoped_environment.h"
#include "receiver_plugin.h"
#include "receiver_testing/receiver_library.h"
#include "uDll.h"

namespace {

using namespace Qx::Kel::Trace;
using QxTesting::ChildRequire;

// Binds the library by its base name and offers create and destroy as pointers, which the tests
// check for null before they call them.
struct OnchipRcvr : ReceiverTesting::ReceiverLibrary {
    OnchipRcvr() : ReceiverLibrary("OnchipRcvr") {}
};

TEST(OnchipRcvrTest, OneCountedReceiverPerProcess)
{
    OnchipRcvr rcvr;
    ASSERT_NE(rcvr.create, nullptr);
    ASSERT_NE(rcvr.destroy, nullptr);
    CReceiver* first = rcvr.create();
    ASSERT_NE(first, nullptr);
    // The second create returns the same object but counts a second reference, so two destroys are
    // needed to let it go.
    EXPECT_EQ(rcvr.create(), first);
    // Neither null nor a pointer the library did not hand out may use up a reference. If one did,
    // the first real destroy below would already release the receiver and the channel count could
    // not be read.
    rcvr.destroy(nullptr);
    int foreign = 0;
    rcvr.destroy(reinterpret_cast<CReceiver*>(&foreign));
    rcvr.destroy(first);
    EXPECT_EQ(first->GetNumChannels(), 1000u) << "one reference left";
    rcvr.destroy(first);
    rcvr.destroy(first);  // after the last reference: nothing
    // Creating again after the count reached zero must work and give a receiver with no attached
    // processors.
    CReceiver* next = rcvr.create();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetNumAttachedCpus(), 0u);
    rcvr.destroy(next);
}

TEST(OnchipRcvrTest, ChannelsAndTheirNames)
{
    OnchipRcvr rcvr;
    ASSERT_NE(rcvr.create, nullptr);
    CReceiver* receiver = rcvr.create();
    ASSERT_NE(receiver, nullptr);
    // The name is 40 characters longer than a name buffer, so the copy made by GetAttachedCpuNames
    // has to be cut.
    const std::string longName(kReceiverCpuNameSize + 40, 'q');
    CChannelDriver* first = receiver->AllocateChannel("Board/Q5x_0", nullptr, 1, 0);
    ASSERT_NE(receiver->AllocateChannel(longName.c_str(), nullptr, 2, 0), nullptr);
    // This channel shares the first one's name, which shows that duplicates are accepted and lets
    // the lookup prove which of them it returns.
    CChannelDriver* third = receiver->AllocateChannel("Board/Q5x_0", nullptr, 3, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(receiver->GetChannelDriverForCpuName("Board/Q5x_0"), first) << "the first of a name";
    // The lookup is case-sensitive.
    EXPECT_EQ(receiver->GetChannelDriverForCpuName("board/q5x_0"), nullptr);
    // Releasing the first channel makes the lookup fall through to the third, which has the same
    // name. Releasing null changes nothing.
    receiver->ReleaseChannel(first);
    receiver->ReleaseChannel(nullptr);
    EXPECT_EQ(receiver->GetNextAvailableChannelNum(), 4u) << "the counter only grows";
    EXPECT_EQ(receiver->GetChannelDriverForCpuName("Board/Q5x_0"), third);

    // With a null array the call only reports the count: three channels allocated less one
    // released is two.
    EXPECT_EQ(receiver->GetAttachedCpuNames(nullptr), 2u);
    // Filling the buffers with 'x' makes a missing terminator visible, since the string read back
    // would then run on past the expected text.
    std::vector<std::vector<char>> buffers(2, std::vector<char>(kReceiverCpuNameSize, 'x'));
    char* names[] = {buffers[0].data(), buffers[1].data()};
    EXPECT_EQ(receiver->GetAttachedCpuNames(names), 2u);
    EXPECT_EQ(std::string(names[0]), longName.substr(0, kReceiverCpuNameSize - 1)) << "cut and terminated";
    EXPECT_STREQ(names[1], "Board/Q5x_0");

    EXPECT_EQ(receiver->GetTotalNumPins(0), 0u);
    EXPECT_EQ(receiver->GetFileDataSource(), nullptr);
    try {
        receiver->GetDataSourceForCpuName("Board/Q5x_0");
        // Reached only when nothing was thrown; without it a call that returned normally would
        // pass unnoticed.
        ADD_FAILURE() << "no data source";
    } catch (Qx::Kel::Lumen::lumenToolsErrorIF& error) {
        EXPECT_STREQ(error.GetErrorText(), "Cannot get data source.");
        EXPECT_STREQ(error.GetTitle(), "Trace Receiver");
        EXPECT_EQ(error.GetSeverity(), Qx::Kel::Lumen::lumenToolsErrorIF::Information);
    }
    try {
        receiver->AllocateChannel(nullptr, nullptr, 4, 0);
        ADD_FAILURE() << "null name";
    } catch (Qx::Kel::Lumen::lumenToolsErrorIF& error) {
        EXPECT_STREQ(error.GetErrorText(), "Invalid CPU name at CETBReceiver::AllocateChannel.");
    }
    // The refused null name did not use up a channel number, so the counter still stands at 4.
    EXPECT_EQ(receiver->GetNextAvailableChannelNum(), 4u);
    rcvr.destroy(receiver);
}

// A host that ends through exit() while it still holds the receiver and a
// channel: the library's process-wide receiver is never destroyed, so the
// process must end with status 0.
TEST(OnchipRcvrTest, AHostThatExitsHoldingTheReceiverEndsWithStatusZero)
{
    // A separate process is needed because the exit status itself is the result. The lambda
    // returns without calling destroy, so the reference and the channel are still held when the
    // process ends.
    QxTesting::InFreshProcess([] {
        OnchipRcvr rcvr;
        ChildRequire(rcvr.create != nullptr, "bound");
        CReceiver* receiver = rcvr.create();
        ChildRequire(receiver != nullptr, "receiver");
        ChildRequire(receiver->AllocateChannel("Board/Q5x_0", nullptr, 1, 0) != nullptr, "channel");
    });
}

// The identifier library missing, or making no object: the receiver and its
// channels are made, the channel's initialisation fails.
TEST(OnchipRcvrTest, WithoutTheDeviceIdentifier)
{
    // Each case gets its own process, so that neither the environment setting nor the refusal
    // switched on in the library reaches the other case or later tests.
    for (const bool unloadable : {true, false}) {
        SCOPED_TRACE(unloadable ? "library missing" : "no object");
        QxTesting::InFreshProcess([&] {
            QxTesting::ScopedEnvironment environment;
            QX_KEL::uDll chipIds;
            if (unloadable) {
                // The variable has to be set before the receiver library is bound and loads the
                // identifier library.
                environment.Set("QX_TEST_UNLOADABLE_LIBRARIES", "ChipIdLookup");
            } else {
                // The identifier library is loaded here first to reach its test switch, and
                // chipIds keeps it loaded while the receiver runs. Creation has to be refused
                // before the receiver asks for its object.
                ChildRequire(chipIds.FindAndLoad("ChipIdLookup"), "ChipIdLookup");
                const auto refuse = chipIds.GetFunction<void (*)(bool)>("ChipIdLookupTest_RefuseCreate");
                ChildRequire(refuse != nullptr, "refuse seam");
                refuse(true);
            }
            OnchipRcvr rcvr;
            ChildRequire(rcvr.create != nullptr, "bound");
            CReceiver* receiver = rcvr.create();
            ChildRequire(receiver != nullptr, "receiver");
            CChannelDriver* channel = receiver->AllocateChannel("Board/Q5x_0", nullptr, 1, 0);
            ChildRequire(channel != nullptr, "channel");
            // The text stays empty when SetConfiguration does not throw, so the search below fails
            // in that case too.
            std::string text;
            try {
                // Creating the receiver and the channel succeeds in both cases; the missing
                // identifier shows only here, with the same message for both causes.
                channel->SetConfiguration("");
            } catch (Qx::Kel::Lumen::lumenToolsErrorIF& error) {
                text = error.GetErrorText();
            }
            ChildRequire(text.find("Read device ID did not match") != std::string::npos, text);
            rcvr.destroy(receiver);
        });
    }
}

}  // namespace
