#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EmuTgtLinkTesting.h"
#include "capture_exception.h"
#include "capture_failure.h"
#include "channel_settings.h"
#include "lumen_xmtr_testing.h"
#include "platform/dynamic_library.h"
#include "qx_testing/scoped_environment.h"
#include "transmitter_fixture.h"
#include "transmitter_testing/recording_transmitter.h"
#include "transmitters.h"

namespace {

using namespace QX_KEL::RIVO::CLIENT;
using CaptureTesting::ExpectFailure;
using Lines = std::vector<std::string>;

constexpr const char* kTarget = "Board/Q5x_0";

class TransmitterRegistryTest : public CaptureTesting::TransmitterTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EmuTgtLinkTesting::SimulateProcessor(kTarget, false, true));
        WriteProperties("[Global]\nxmtrType=target\n[Channel 0]\npins=5,0\n");
    }

    Transmitter* Acquire(const char* name, int first = 3, Qx::Kel::Trace::CXmtrBase* xmtr = nullptr)
    {
        return AcquireTransmitter(&frontEnd_, name, xmtr, first, 4, 0, &settings_);
    }

    LumenXmtrTesting::Controls lumen_;
    Qx::Kel::Trace::RivoRcvr::ChannelSettings settings_;
};

std::string NumPins(Transmitter* transmitter)
{
    const char* value = nullptr;
    transmitter->getProperty("numPins", &value);
    return value;
}

TEST_F(TransmitterRegistryTest, ChannelsThatNameOneTransmitterShareIt)
{
    Transmitter* generator = Acquire("fpga");
    EXPECT_NE(dynamic_cast<TransmitterFpga_1*>(generator), nullptr);
    generator->setProperty("numPins", "7");
    EXPECT_EQ(Acquire("fpga"), generator);
    ReleaseTransmitter(generator);
    EXPECT_EQ(NumPins(Acquire("fpga")), "7");
    ReleaseTransmitter(generator);
    ReleaseTransmitter(generator);

    // An unknown transmitter is ignored; the last release made the next
    // acquisition a new transmitter.
    TransmitterBase_1 stranger(&frontEnd_, 0);
    ReleaseTransmitter(&stranger);
    ReleaseTransmitter(nullptr);
    Transmitter* fresh = Acquire("fpga");
    EXPECT_EQ(NumPins(fresh), "");
    Transmitter* external = Acquire("external");
    EXPECT_EQ(dynamic_cast<TransmitterFpga_1*>(external), nullptr);
    EXPECT_NE(dynamic_cast<TransmitterBase_1*>(external), nullptr);
    ReleaseTransmitter(fresh);
    ReleaseTransmitter(external);

    ExpectFailure([&] { Acquire(nullptr); }, Exception::eNULL, "transmitter name");
}

TEST_F(TransmitterRegistryTest, ATargetTransmitterGoesWithItsLastReleaseAndGivesBackWhatItMade)
{
    const int freed = EmuTgtLinkTesting::FreeCount(kTarget);
    Transmitter* transmitter = Acquire(kTarget);
    EXPECT_NE(dynamic_cast<TransmitterLumen_1*>(transmitter), nullptr);
    EXPECT_EQ(Acquire(kTarget, 9), transmitter);
    EXPECT_EQ(lumen_.Live(), 1);
    lumen_.SetTraceType(Qx::Kel::Trace::TRACE_TYPE_PTI);
    transmitter->update();

    ReleaseTransmitter(transmitter);
    EXPECT_EQ(lumen_.Live(), 1);
    EXPECT_EQ(EmuTgtLinkTesting::FreeCount(kTarget), freed);
    ReleaseTransmitter(transmitter);
    EXPECT_EQ(lumen_.Live(), 0);
    EXPECT_EQ(EmuTgtLinkTesting::FreeCount(kTarget), freed + 1);
    // The first number is the port; the open port is released first.
    EXPECT_EQ(lumen_.Log(), (Lines{"CreateXmtr(0, 0)", "GetTraceType(3)", "ReleaseChannel(3)", "DestroyXmtr"}));
}

TEST_F(TransmitterRegistryTest, ATransmitterThatCannotBeMadeLeavesNothingBehind)
{
    const int freed = EmuTgtLinkTesting::FreeCount(kTarget);
    lumen_.RefuseCreate(true);
    ExpectFailure([&] { Acquire(kTarget); }, Exception::eXMTR, "failed to create Transmitter");
    lumen_.RefuseCreate(false);

    // The interface made is destroyed again when the target has no adapter.
    ExpectFailure([&] { Acquire("Board/Nowhere"); }, Exception::eXMTR,
                  "failed to create TgtAccess : check that the debugger is running and connected to the correct tap");
    EXPECT_EQ(lumen_.Live(), 0);
    EXPECT_EQ(lumen_.Log(), (Lines{"CreateXmtr(0, 0)", "DestroyXmtr"}));
    EXPECT_EQ(EmuTgtLinkTesting::FreeCount(kTarget), freed);

    {
        QxTesting::ScopedEnvironment environment;
        environment.Set(Platform::kUnloadableLibrariesVariable, "lumen_xmtr");
        try {
            Acquire(kTarget);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& error) {
            EXPECT_EQ(error.status(), Exception::eXMTR);
            EXPECT_NE(std::string(error.text()).find("lumen_xmtr"), std::string::npos) << error.text();
        }
    }

    // None of them stayed in the registry.
    Transmitter* transmitter = Acquire(kTarget);
    EXPECT_EQ(lumen_.Live(), 1);
    ReleaseTransmitter(transmitter);
    EXPECT_EQ(lumen_.Live(), 0);
}

TEST_F(TransmitterRegistryTest, ASuppliedInterfaceStaysTheCallers)
{
    QxTesting::RecordingTransmitter supplied;
    supplied.SetTraceType(Qx::Kel::Trace::TRACE_TYPE_TPIU);
    const int freed = EmuTgtLinkTesting::FreeCount(kTarget);
    Transmitter* transmitter = Acquire(kTarget, 1, &supplied);
    EXPECT_EQ(lumen_.Live(), 0);
    transmitter->update();
    ReleaseTransmitter(transmitter);
    EXPECT_EQ(supplied.Log(), (Lines{"GetTraceType(1)", "ReleaseChannel(1)"}));
    EXPECT_EQ(EmuTgtLinkTesting::FreeCount(kTarget), freed);
}

}  // namespace
