// The trace pin multiplexer of device DRM_DAP (plain memory at kPinMuxBase,
// page 1) as the TPIU transmitters program it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tpiu_fixture.h"

namespace {

using namespace TpiuTesting;
using namespace Qx::Kel::Trace;

// Starts each test with a full transmitter that has already found the multiplexer through the
// device database. The tests put values into pin words behind its back, call EnablePins or
// ReleaseDRM, and compare the pin words and the logged accesses afterwards.
class TpiuPins : public TpiuTest {
protected:
    void SetUp() override
    {
        TpiuTest::SetUp();
        AttachModel();
        NameTarget("DRM_DAP");
        // The device must be named before this, because Initialize looks up the multiplexer base
        // by device name.
        transmitter_ = Initialized<Full>();
        ASSERT_EQ(transmitter_->pinMuxBase_, kPinMuxBase);
        // Log lines up to here belong to the set-up. PinMuxAccesses starts at this index, and a
        // test may move it forward.
        accessMark_ = EmuTgtLinkTesting::AccessLogLines(kTarget).size();
    }

    // The destructor still accesses the target, so it runs here, before the fixture object itself
    // is taken apart.
    void TearDown() override { transmitter_.reset(); }

    // A failed poke marks the test as failed but leaves only this helper; the calling test goes
    // on.
    void Preset(unsigned pin, uint32_t function)
    {
        ASSERT_TRUE(EmuTgtLinkTesting::Poke(kTarget, kDefaultPage, PinFunctionAddress(pin), function));
    }

    // Both ends are included: Pins(0, 7) gives eight values.
    std::vector<uint32_t> Pins(unsigned first, unsigned last) const
    {
        std::vector<uint32_t> functions;
        for (unsigned pin = first; pin <= last; ++pin) {
            functions.push_back(PinFunction(pin));
        }
        return functions;
    }

    // The adapter's accesses to the multiplexer since the set-up.
    std::vector<std::string> PinMuxAccesses() const
    {
        std::vector<std::string> accesses;
        const std::vector<std::string> lines = EmuTgtLinkTesting::AccessLogLines(kTarget);
        for (std::size_t line = accessMark_; line < lines.size(); ++line) {
            // The address is cut after 0x4a002, so this matches the whole range 0x4a002000 to
            // 0x4a002fff, pin words and control word alike.
            if (lines[line].find("address=0x4a002") != std::string::npos) {
                accesses.push_back(lines[line]);
            }
        }
        return accesses;
    }

    std::unique_ptr<Full> transmitter_;
    std::size_t accessMark_ = 0;
};

TEST_F(TpiuPins, MapAPutsTheControlPinsOn2And3AndClearsStaleDataPins)
{
    // Pins 8, 9, 20 and 31 hold a data function, 7 or 8, and must be cleared. The 0x107 on pin 20
    // shows that the whole word is not compared: the bits above do not hide the 7.
    Preset(8, 7);
    Preset(9, 8);
    Preset(20, 0x107);
    Preset(30, 9);
    Preset(31, 8);
    EXPECT_EQ(transmitter_->EnablePins(kChannel), XMTR_OK);
    // The port is 4 bits wide by default, so the data pins are 4 to 7, right above the control
    // pins.
    EXPECT_EQ(Pins(0, 7), (std::vector<uint32_t>{0, 0, 10, 9, 7, 7, 7, 7}));
    EXPECT_EQ(Pins(8, 9), (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(PinFunction(20), 0u);
    EXPECT_EQ(PinFunction(30), 9u);  // not a data pin
    EXPECT_EQ(PinFunction(31), 0u);
    const std::vector<std::string> accesses = PinMuxAccesses();
    ASSERT_GE(accesses.size(), 2u);
    // The control word is written twice before any pin, first 0x60000000, then 0x80000000.
    EXPECT_EQ(accesses[0], "WriteMemory page=1 address=0x4a002050 length=4 data=0x60000000 result=0");
    EXPECT_EQ(accesses[1], "WriteMemory page=1 address=0x4a002050 length=4 data=0x80000000 result=0");
    EXPECT_EQ(Records().front(), "M TPIU_XMTR: ProgramDRM() using map A");

    // A narrower port after a wider one frees the pins above it.
    transmitter_->SetPortWidth(kChannel, 8);
    transmitter_->EnablePins(kChannel);
    // Eight data pins from pin 4 on reach pin 11. Going back to width 4 must clear 8 to 11 again.
    EXPECT_EQ(Pins(8, 11), (std::vector<uint32_t>{7, 7, 7, 7}));
    transmitter_->SetPortWidth(kChannel, 4);
    transmitter_->EnablePins(kChannel);
    EXPECT_EQ(Pins(2, 11), (std::vector<uint32_t>{10, 9, 7, 7, 7, 7, 0, 0, 0, 0}));
}

TEST_F(TpiuPins, AnEmuPinSelectsMapBUntilItIsReleased)
{
    EXPECT_EQ(transmitter_->AllocatePin(kChannel, PIN_USAGE_TPIU_CLOCK, 0, 0, RECEIVER_TYPE_ON_CHIP), XMTR_OK);
    EXPECT_TRUE(transmitter_->emu0Allocated_);
    Mark();
    EXPECT_EQ(transmitter_->EnablePins(kChannel), XMTR_OK);
    // Map B uses function 8 for data and fills pins 0 and 1 before going on at 4, so a 4-bit port
    // takes 0, 1, 4 and 5. The control pins stay on 2 and 3.
    EXPECT_EQ(Pins(0, 6), (std::vector<uint32_t>{8, 8, 10, 9, 8, 8, 0}));
    EXPECT_EQ(Records().front(), "M TPIU_XMTR: ProgramDRM() using map B");

    EXPECT_EQ(transmitter_->ReleasePin(kChannel, 0, RECEIVER_TYPE_ON_CHIP), XMTR_OK);
    EXPECT_FALSE(transmitter_->emu0Allocated_);
    transmitter_->AllocatePin(kChannel, PIN_USAGE_TPIU_DATA, 1, 1, RECEIVER_TYPE_ON_CHIP);
    EXPECT_TRUE(transmitter_->emu1Allocated_);
    transmitter_->AllocatePin(kChannel, PIN_USAGE_TPIU_DATA, 2, 0, RECEIVER_TYPE_ON_CHIP);
    // Releasing the channel drops both flags at once, where ReleasePin names a single pin.
    EXPECT_EQ(transmitter_->ReleaseChannel(kChannel), XMTR_OK);
    EXPECT_FALSE(transmitter_->emu0Allocated_ || transmitter_->emu1Allocated_);
}

TEST_F(TpiuPins, NoPinAbove31AndNoneForA32BitPort)
{
    const uint32_t sentinel = 0x5A5A5A5A;
    ASSERT_TRUE(EmuTgtLinkTesting::Poke(kTarget, kDefaultPage, PinFunctionAddress(32), sentinel));
    // From pin 4 on, 31 data pins would end at pin 34; programming has to stop at 31.
    transmitter_->SetPortWidth(kChannel, 31);
    EXPECT_EQ(transmitter_->EnablePins(kChannel), XMTR_OK);
    EXPECT_EQ(PinFunction(31), 7u);
    EXPECT_EQ(PinFunction(32), sentinel);
    // The sentinel alone would miss a read, or a write of the value already there, so the log is
    // searched too.
    for (const std::string& access : PinMuxAccesses()) {
        EXPECT_EQ(access.find("address=0x4a002100"), std::string::npos) << access;
    }

    transmitter_->AllocatePin(kChannel, PIN_USAGE_TPIU_CLOCK, 0, 0, RECEIVER_TYPE_ON_CHIP);
    EXPECT_EQ(transmitter_->EnablePins(kChannel), XMTR_OK);
    // In map B two data pins lie below the control pins and the other 29 start at pin 4, which
    // would put the last one on pin 32. It is left out as well.
    EXPECT_EQ(Pins(29, 32), (std::vector<uint32_t>{8, 8, 8, sentinel}));

    // The mark moves forward because the list below is compared as a whole and must not contain
    // the accesses of the 31-bit port.
    accessMark_ = EmuTgtLinkTesting::AccessLogLines(kTarget).size();
    transmitter_->SetPortWidth(kChannel, 32);
    EXPECT_EQ(transmitter_->EnablePins(kChannel), XMTR_OK);
    EXPECT_EQ(transmitter_->ReleaseDRM(), 0);
    // Only the release's control word.
    EXPECT_EQ(PinMuxAccesses(),
              std::vector<std::string>{"WriteMemory page=1 address=0x4a002050 length=4 data=0x0 result=0"});
}

TEST_F(TpiuPins, ReleaseClearsThePinsAndTheControlWord)
{
    transmitter_->EnablePins(kChannel);
    Mark();
    EXPECT_EQ(transmitter_->ReleaseDRM(), 0);
    EXPECT_EQ(Pins(0, 8), (std::vector<uint32_t>(9, 0)));
    // Starts at 1 so that the zero expected below can only come from the peek.
    uint32_t control = 1;
    ASSERT_TRUE(EmuTgtLinkTesting::Peek(kTarget, kDefaultPage, kPinMuxControl, &control));
    EXPECT_EQ(control, 0u);
    // The control word is cleared last, after the pins.
    EXPECT_EQ(Accesses().back(), "W Unknown register 0x4a002050 0x0");
}

TEST_F(TpiuPins, AFailedControlWordFailsEnablePins)
{
    // This one fault is met by all three calls below. ProgramDRM and ReleaseDRM answer 1, while
    // EnablePins turns the failure into a record and an exception.
    ASSERT_TRUE(EmuTgtLinkTesting::InjectFault(kTarget, kEmuTgtLinkFaultAddress, kPinMuxControl, nullptr, 1));
    EXPECT_EQ(transmitter_->ProgramDRM(true), 1);
    Mark();
    const Outcome outcome = Attempt([&] { return transmitter_->EnablePins(kChannel); });
    EXPECT_EQ(outcome.thrown, "Fail to program DRM");
    EXPECT_EQ(Records(), std::vector<std::string>{"E TPIU_XMTR: Error Fail to program DRM"});
    EXPECT_EQ(transmitter_->ReleaseDRM(), 1);
}

}  // namespace
