// The receiver library as its callers bind it, in fresh processes: one
// counted receiver per process over the real data-server gateway, which the
// front end starts from the library's folder, the stand-ins it binds and
// gives back, and a receiver that cannot be made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VedraFileChannelDriverTesting.h"
#include "data_source_testing.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/platform_log_capture.h"
#include "receiver_fixture.h"
#include "receiver_plugin.h"
#include "receiver_testing/receiver_library.h"
#include "uDll.h"

namespace RivoReceiverTesting {
namespace {

using namespace Qx::Kel::Trace;
using QxTesting::ChildRequire;

struct RivoRcvr : ReceiverTesting::ReceiverLibrary {
    RivoRcvr() : ReceiverLibrary("RivoRcvr")
    {
        ChildRequire(create != nullptr && destroy != nullptr, "RivoRcvr and its exports");
    }
};

using RivoRcvrEntry = ReceiverTest;

TEST_F(RivoRcvrEntry, OneCountedReceiverPerProcess)
{
    QxTesting::InFreshProcess([&] {
        RivoRcvr rcvr;
        CReceiver* first = rcvr.create();
        ChildRequire(first != nullptr, "receiver");
        ChildRequire(rcvr.create() == first, "the same receiver");
        rcvr.destroy(nullptr);
        int foreign = 0;
        rcvr.destroy(reinterpret_cast<CReceiver*>(&foreign));
        rcvr.destroy(first);
        ChildRequire(first->GetNumChannels() == 1, "one reference left");
        ChildRequire(GatewayLeft() == "a child process", "the gateway runs");
        rcvr.destroy(first);
        ChildRequire(GatewayLeft().empty(), "gateway left: " + GatewayLeft());
        rcvr.destroy(first);  // no reference left: nothing
        CReceiver* next = rcvr.create();
        ChildRequire(next != nullptr && next->GetNumAttachedCpus() == 0, "a new receiver");
        rcvr.destroy(next);
    });
}

// The last reference deletes the drivers, gives the front end back (the
// gateway ends) and destroys the device identifier, the file channel driver
// and the data source.
TEST_F(RivoRcvrEntry, TheLastDestroyGivesEverythingBack)
{
    QxTesting::InFreshProcess([&] {
        const VedraFileChannelDriverTesting::Controls files;
        QX_KEL::uDll chipIds;
        ChildRequire(chipIds.FindAndLoad("ChipIdLookup"), "ChipIdLookup");
        const auto calls = chipIds.GetFunction<const char* (*)()>("ChipIdLookupTest_Calls");
        RivoRcvr rcvr;
        CReceiver* receiver = rcvr.create();
        ChildRequire(receiver != nullptr && receiver->GetFileDataSource() != nullptr, "receiver");
        ChildRequire(receiver->AllocateChannel(kCpu, &transmitter_, 1, 0) != nullptr, "a driver");
        ChildRequire(files.LiveDrivers() == 1 && DataSourceTesting::Made("RivoDataSource") == 1, "made");
        rcvr.destroy(receiver);
        ChildRequire(GatewayLeft().empty(), "gateway left: " + GatewayLeft());
        ChildRequire(files.LiveDrivers() == 0, "the file channel driver is destroyed");
        ChildRequire(DataSourceTesting::Destroyed("RivoDataSource") == 1, "the data source is destroyed");
        const std::string journal = calls();
        ChildRequire(journal.find("DestroyChipIdLookup") != std::string::npos, journal);
    });
}

// The failure reaches the host's platform log; the library keeps no
// receiver, no count and no gateway, and the next call tries again.
TEST_F(RivoRcvrEntry, AReceiverThatCannotBeMadeLeavesNothing)
{
    for (const bool unloadable : {true, false}) {
        SCOPED_TRACE(unloadable ? "ChipIdLookup does not load" : "no device identifier");
        QxTesting::InFreshProcessWithPlatformLog([&](const std::string& logFile) {
            QxTesting::ScopedEnvironment environment;
            QX_KEL::uDll chipIds;
            void (*refuse)(bool) = nullptr;
            if (unloadable) {
                environment.Set("QX_TEST_UNLOADABLE_LIBRARIES", "ChipIdLookup");
            } else {
                ChildRequire(chipIds.FindAndLoad("ChipIdLookup"), "ChipIdLookup");
                refuse = chipIds.GetFunction<void (*)(bool)>("ChipIdLookupTest_RefuseCreate");
                ChildRequire(refuse != nullptr, "refuse seam");
                refuse(true);
            }
            RivoRcvr rcvr;
            ChildRequire(rcvr.create() == nullptr, "no receiver");
            const std::string text = unloadable ? "dll load failure : ChipIdLookup" : "null parameter";
            const auto records = QxTesting::PlatformLogRecords(logFile, {"E"});
            ChildRequire(records == std::vector<std::string>{"E CreateRcvr|Exception occurred: " + text + "."},
                         QxTesting::ReadFile(logFile));
            ChildRequire(GatewayLeft().empty(), "gateway left: " + GatewayLeft());
            environment.Unset("QX_TEST_UNLOADABLE_LIBRARIES");
            if (refuse != nullptr) {
                refuse(false);
            }
            CReceiver* receiver = rcvr.create();
            ChildRequire(receiver != nullptr, "made at the next call");
            rcvr.destroy(receiver);
            ChildRequire(GatewayLeft().empty(), "gateway left: " + GatewayLeft());
        });
    }
}

// A host that ends through exit() while it holds the receiver and a
// channel: the process ends with status 0.
TEST_F(RivoRcvrEntry, AHostThatExitsHoldingTheReceiverEndsWithStatusZero)
{
    QxTesting::InFreshProcess([&] {
        RivoRcvr rcvr;
        CReceiver* receiver = rcvr.create();
        ChildRequire(receiver != nullptr, "receiver");
        ChildRequire(receiver->AllocateChannel(kCpu, &transmitter_, 1, 0) != nullptr, "channel");
    });
}

}  // namespace
}  // namespace RivoReceiverTesting
