// The receiver with a variant of an outside library first on the library
// path (the program is built once per variant): a ProbeCaps4 without
// CreateSetupAdapter, an EmuTgtLink without NewTgtAccess.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serline_fixture.h"
#include "serline_receiver_fixture.h"

namespace {

using namespace SerlineTesting;

class SerlineReceiverVariant : public SerlineReceiver {};

#if defined(WITHOUT_PROBE_FACTORY)

TEST_F(SerlineReceiverVariant, AProbeLibraryWithoutItsFactoryLeavesTheProbeUnsupported)
{
    auto receiver = MakeReceiver();
    EXPECT_EQ(Allocate(*receiver), "SWO trace is not supported by this emulator.");
    EXPECT_EQ(ReceiverRecords(),
              std::vector<std::string>{"E SerlineRcvr_Receiver: Unable to find CreateSetupAdapter in ProbeCaps4"});
}

#else

TEST_F(SerlineReceiverVariant, ATargetLibraryWithoutItsFactoryIsAskedAgainAtEachAllocation)
{
    auto receiver = MakeReceiver();
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(Allocate(*receiver), "Cannot get target adapter factory. Bad installation.");
        EXPECT_EQ(receiver->GetNumAttachedCpus(), 0u);
    }
}

#endif

}  // namespace
