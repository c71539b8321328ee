// Run with an EmuTgtLink that lacks NewTgtAccess first on the library path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture_exception.h"
#include "capture_failure.h"
#include "lumen_xmtr_testing.h"
#include "transmitter_fixture.h"
#include "transmitters.h"

namespace {

using namespace QX_KEL::RIVO::CLIENT;

using TargetAdapterTest = CaptureTesting::TransmitterTest;

TEST_F(TargetAdapterTest, ATargetLibraryWithoutNewTgtAccessMakesNoTransmitter)
{
    LumenXmtrTesting::Controls lumen;
    CaptureTesting::ExpectFailure([&] { TransmitterLumen_1(&frontEnd_, "Board/Q5x_0", nullptr, 0, 0, nullptr); },
                                  Exception::eXMTR, "failed to look up NewTgtAccess");
    EXPECT_EQ(lumen.Live(), 0);
    // The transmitter interface is made before NewTgtAccess is looked up. The constructor that
    // throws at the lookup has to destroy the interface itself, because C++ runs no destructor for
    // an object whose constructor did not finish.
    EXPECT_EQ(lumen.Log(), (std::vector<std::string>{"CreateXmtr(0, 0)", "DestroyXmtr"}));
}

}  // namespace
