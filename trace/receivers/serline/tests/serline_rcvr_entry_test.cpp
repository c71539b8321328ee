// The receiver library as its callers bind it, in fresh processes: one
// counted receiver per process, and a receiver that cannot be made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "qx_testing/in_child_process.h"
#include "qx_testing/platform_log_capture.h"
#include "qx_testing/scoped_environment.h"
#include "receiver_plugin.h"
#include "receiver_testing/receiver_library.h"
#include "serline_receiver_fixture.h"
#include "uDll.h"

namespace {

using namespace Qx::Kel::Trace;
using QxTesting::ChildRequire;

// Binds the library's create and destroy exports and ends the child process with a message when
// either is missing, so the tests can call both without checking them. It is meant to be
// constructed inside the child, because it reports through ChildRequire.
struct SerlineRcvr : ReceiverTesting::ReceiverLibrary {
    SerlineRcvr() : ReceiverLibrary("SerlineRcvr")
    {
        ChildRequire(create != nullptr && destroy != nullptr, "SerlineRcvr and its exports");
    }
};

// Compares whole lines, so the severity letter and the component prefix have to match as well as
// the message.
int Count(const std::vector<std::string>& lines, const std::string& text)
{
    int count = 0;
    for (const std::string& line : lines) {
        count += line == text ? 1 : 0;
    }
    return count;
}

class SerlineRcvrEntry : public SerlineTesting::SerlineReceiver {};

TEST_F(SerlineRcvrEntry, OneCountedReceiverPerProcess)
{
    QxTesting::InFreshProcess([&] {
        ChildRequire(EmuTgtLinkTesting::SimulateProcessor(SerlineTesting::kCpu, true, true), "the CPU");
        SerlineRcvr rcvr;
        CReceiver* first = rcvr.create();
        ChildRequire(first != nullptr, "receiver");
        ChildRequire(rcvr.create() == first, "the same receiver");
        ChildRequire(first->AllocateChannel(SerlineTesting::kCpu, &transmitter_, 1, 0) != nullptr, "a driver");
        // Two calls to create left two references. Neither the null nor the foreign pointer may
        // use one up: only the destroy of the receiver itself does, which leaves one, so the
        // receiver may still be called below.
        rcvr.destroy(nullptr);
        int foreign = 0;
        rcvr.destroy(reinterpret_cast<CReceiver*>(&foreign));
        rcvr.destroy(first);
        ChildRequire(first->GetNumAttachedCpus() == 1, "one reference left");
        // Taken while one reference remains, so that the destroy record can be placed at the last
        // release and not at an earlier one.
        const std::vector<std::string> before = log_->Messages();
        rcvr.destroy(first);
        rcvr.destroy(first);  // no reference left: nothing
        const std::vector<std::string> messages = log_->Messages();
        ChildRequire(Count(before, "M SerlineRcvr_Receiver: Created SWO receiver") == 1, "made once");
        ChildRequire(Count(messages, "M SerlineRcvr_Receiver: Receiver destroyed") == 1, "destroyed once");
        ChildRequire(Count(before, "M SerlineRcvr_Receiver: Receiver destroyed") == 0, "not before the last");
        // The first receiver had one CPU attached; a count of 0 shows that this one starts afresh.
        CReceiver* next = rcvr.create();
        ChildRequire(next != nullptr && next->GetNumAttachedCpus() == 0, "a new receiver");
        rcvr.destroy(next);
    });
}

// The failure reaches the host's platform log; the library keeps no
// receiver and no count, and the next call tries again.
TEST_F(SerlineRcvrEntry, AReceiverThatCannotBeMadeLeavesNothing)
{
    // The first pass stops the library from loading; the second loads it and has it refuse to
    // create its object.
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
            SerlineRcvr rcvr;
            ChildRequire(rcvr.create() == nullptr, "no receiver");
            const std::string text =
                unloadable ? "Failed to load ChipIdLookup" : "Internal error, failed to create device identifier";
            // Comparing the whole list also proves that the failure is logged once. In the first
            // pass the one record ends in "Failed to load ChipIdLookup."
            const auto records = QxTesting::PlatformLogRecords(logFile, {"E"});
            ChildRequire(records == std::vector<std::string>{"E CreateRcvr|Exception occurred: " + text + "."},
                         QxTesting::ReadFile(logFile));
            // Both causes are lifted while the receiver library stays bound, so the retry meets
            // whatever state the failed call left in it.
            environment.Unset("QX_TEST_UNLOADABLE_LIBRARIES");
            if (refuse != nullptr) {
                refuse(false);
            }
            CReceiver* receiver = rcvr.create();
            ChildRequire(receiver != nullptr, "made at the next call");
            rcvr.destroy(receiver);
            // Had the failed call been counted, this single destroy would leave a reference and
            // the count would be 0.
            ChildRequire(Count(log_->Messages(), "M SerlineRcvr_Receiver: Receiver destroyed") == 1,
                         "the one reference of the successful call");
        });
    }
}

}  // namespace
