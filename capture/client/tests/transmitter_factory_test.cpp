// Run with a lumen_xmtr that lacks CreateXmtr first on the library path.
#include <gtest/gtest.h>

#include "capture_exception.h"
#include "capture_failure.h"
#include "transmitter_fixture.h"
#include "transmitters.h"

namespace {

using namespace QX_KEL::RIVO::CLIENT;

using TransmitterFactoryTest = CaptureTesting::TransmitterTest;

TEST_F(TransmitterFactoryTest, ATransmitterLibraryWithoutCreateXmtrMakesNoTransmitter)
{
    CaptureTesting::ExpectFailure([&] { TransmitterLumen_1(&frontEnd_, "Board/Q5x_0", nullptr, 0, 0, nullptr); },
                                  Exception::eXMTR, "failed to look up CreateXmtr");
}

}  // namespace
