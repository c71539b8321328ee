// The receiver with a variant of an outside library first on the library
// path (the program is built once per variant): a ProbeCaps4 without
// CreateSetupAdapter, an EmuTgtLink without NewTgtAccess, one without
// FreeTgtAccess.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "platform/dynamic_library.h"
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

#elif defined(WITHOUT_ADAPTER_FREE)

// The variant hands out the simulating library's adapters; the CPU is
// simulated from the processors file, read at the first request, and the
// counts are read from the simulating library, bound by its path only after
// the receiver has bound the variant by name.
TEST_F(SerlineReceiverVariant, ATargetLibraryWithoutFreeTgtAccessKeepsTheAdaptersWithOneRecord)
{
    QxTesting::WriteFile(folder_ / "processors.txt", std::string("arm 1 ") + kCpu + "\n");
    environment_.Set("EMUTGTLINK_PROCESSORS", folder_ / "processors.txt");
    auto receiver = MakeReceiver();
    Qx::Kel::Trace::CChannelDriver* first = receiver->AllocateChannel(kCpu, &transmitter_, 1, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Allocate(*receiver), "");
    receiver->ReleaseChannel(first);
    receiver.reset();
    EXPECT_EQ(ReceiverRecords(), std::vector<std::string>{
                                     "E SerlineRcvr_Receiver: No FreeTgtAccess in EmuTgtLink: target adapters are kept"});
    const auto freeCount = reinterpret_cast<EmuTgtLinkTest_FreeCount_t>(
        Platform::FindSymbol(Platform::OpenLibrary(SIMULATED_EMUTGTLINK), "EmuTgtLinkTest_FreeCount"));
    ASSERT_NE(freeCount, nullptr);
    EXPECT_EQ(freeCount(kCpu), 0);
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
