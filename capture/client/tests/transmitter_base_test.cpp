/*
 * Checks two transmitters that work without lumen_xmtr: the plain one, which keeps properties and
 * otherwise does nothing, and the generator, which programs registers through the front end's data
 * client. Properties come either from setProperty or from update, which reads the sections the
 * fixture has put in the parser. Register writes land in the fixture's recording client, so a test
 * compares whole records or checks that there are none. Pins have to be set before the generator
 * is programmed.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "capture_exception.h"
#include "capture_failure.h"
#include "patterns.h"
#include "transmitter_fixture.h"
#include "transmitters.h"
#include "uString.h"

namespace {

using namespace QX_KEL::RIVO::CLIENT;
using CaptureTesting::ExpectFailure;
using CaptureTesting::TransmitterTest;

// Copies the value into a string, so the result does not depend on the transmitter's storage. The
// property must have a value, since a string cannot be built from a null pointer.
std::string Get(Transmitter& transmitter, const char* name)
{
    const char* value = nullptr;
    transmitter.getProperty(name, &value);
    return value;
}

using BaseTransmitterTest = TransmitterTest;

TEST_F(BaseTransmitterTest, TakesItsPropertiesAndRefusesOthers)
{
    TransmitterBase_1 transmitter(&frontEnd_, 0);
    transmitter.setProperty("drmXmtr", "trace");
    transmitter.setProperty("xmtrType", "external");
    transmitter.setProperty("numPins", "4");
    transmitter.setProperty("xmtrMode", "pause");
    transmitter.setProperty("pins", "0x5,010,2");
    EXPECT_EQ(Get(transmitter, "drmXmtr"), "trace");
    EXPECT_EQ(Get(transmitter, "xmtrType"), "external");
    EXPECT_EQ(Get(transmitter, "numPins"), "4");

    const char* value = nullptr;
    // pins and xmtrMode can be set but not read, and reading them fails with the same code as an
    // unknown name.
    ExpectFailure([&] { transmitter.setProperty("rate", "9"); }, Exception::eNAME, "rate");
    ExpectFailure([&] { transmitter.getProperty("pins", &value); }, Exception::eNAME, "pins");
    ExpectFailure([&] { transmitter.getProperty("xmtrMode", &value); }, Exception::eNAME, "xmtrMode");
    ExpectFailure([&] { transmitter.setProperty(nullptr, "9"); }, Exception::eNULL, "property name or storage");
    ExpectFailure([&] { transmitter.setProperty("pins", nullptr); }, Exception::eNULL, "property name or storage");
    ExpectFailure([&] { transmitter.getProperty("drmXmtr", nullptr); }, Exception::eNULL, "property name or storage");
    ExpectFailure([&] { TransmitterBase_1(nullptr, 0); }, Exception::eNULL, "front end");
}

TEST_F(BaseTransmitterTest, UpdateAppliesTheGlobalSectionThenItsChannels)
{
    // rate is a name that setProperty refuses, yet update passes over it in a section without
    // failing.
    WriteProperties(
        "[Global]\ndrmXmtr=tpiu\nxmtrType=external\nnumPins=2\nrate=9\n"
        "[Channel 0]\nnumPins=1\n"
        "[Channel 1]\nnumPins=4\ndrmXmtr=trace\n");
    // The front end's channel count picks the channel section. With 0 channels, [Channel 0] turns
    // the global numPins 2 into 1 and leaves drmXmtr at tpiu; with 1, [Channel 1] replaces both.
    const struct {
        unsigned channels;
        const char* drmXmtr;
        const char* numPins;
    } cases[] = {{0, "tpiu", "1"}, {1, "trace", "4"}};
    for (const auto& row : cases) {
        frontEnd_.channels = row.channels;
        TransmitterBase_1 transmitter(&frontEnd_, 0);
        transmitter.update();
        EXPECT_EQ(Get(transmitter, "drmXmtr"), row.drmXmtr) << row.channels;
        EXPECT_EQ(Get(transmitter, "xmtrType"), "external") << row.channels;
        EXPECT_EQ(Get(transmitter, "numPins"), row.numPins) << row.channels;
    }

    // Neither section names drmXmtr, so pti is the value it starts with; tpiu from the file read
    // before is gone.
    WriteProperties("[Global]\nnumPins=2\n[Channel 0]\npins=1,2\n");
    frontEnd_.channels = 0;
    TransmitterBase_1 transmitter(&frontEnd_, 0);
    transmitter.update();
    EXPECT_EQ(Get(transmitter, "drmXmtr"), "pti");

    // A pin list that is no list of numbers ends the update.
    WriteProperties("[Global]\nnumPins=2\n[Channel 0]\npins=1,,2\n");
    EXPECT_THROW(transmitter.update(), QX_KEL::uString::error);
}

TEST_F(BaseTransmitterTest, AnExternalTransmitterNeedsNoProgramming)
{
    TransmitterBase_1 transmitter(&frontEnd_, 0);
    transmitter.setProperty("pins", "5,0");
    transmitter.program("ramp", 3);
    transmitter.end(true);
    transmitter.flush();
    transmitter.reset();
    transmitter.shutdown();
    EXPECT_EQ(transmitter.numFrequencySettings(), 1);
    EXPECT_FALSE(transmitter.hasTriggered());
    ExpectFailure([&] { transmitter.getPattern(); }, Exception::eSEQUENCE, "no pattern programmed");
    EXPECT_TRUE(frontEnd_.recordingClient.writes.empty());
}

using Records = std::vector<std::vector<uint32_t>>;

TEST_F(BaseTransmitterTest, TheGeneratorWritesItsPatternAndWidthPerPinCount)
{
    // The first pin is the clock and the rest carry data: 1, 2 or 4 data pins give 0x10, 0x20 or
    // 0x30. For "5,0" the a5 code 0x600 makes 0x610.
    const struct {
        const char* pins;
        uint32_t width;
    } cases[] = {{"5,0", 0x10}, {"5,0,1", 0x20}, {"0x5,0,1,02,3", 0x30}};
    for (const auto& row : cases) {
        TransmitterFpga_1 generator(&frontEnd_, 0);
        frontEnd_.recordingClient.writes.clear();
        EXPECT_EQ(Get(generator, "xmtrType"), "fpga");
        generator.setProperty("pins", row.pins);
        generator.program("a5", 0);
        ASSERT_EQ(frontEnd_.recordingClient.writes.size(), 1u) << row.pins;
        EXPECT_EQ(frontEnd_.recordingClient.writes[0],
                  (Records{{1, 0x08000010, 0x600 | row.width}, {1, 0x0800014C, 0xFF}, {1, 0x08000148, 8}}))
            << row.pins;
    }
}

TEST_F(BaseTransmitterTest, TheGeneratorRefusesWhatItCannotSend)
{
    TransmitterFpga_1 generator(&frontEnd_, 0);
    generator.setProperty("pins", "5,0,1,2");
    ExpectFailure([&] { generator.program("ramp", 0); }, Exception::eVALUE, "invalid number of pins");
    // The three data pins are still set, so this message shows that the program name is checked
    // before the pin count.
    ExpectFailure([&] { generator.program("walk", 0); }, Exception::eVALUE, "invalid program for transmitter type");
    EXPECT_TRUE(frontEnd_.recordingClient.writes.empty());

    // Shutdown writes zero to the register that otherwise takes the pattern and width.
    generator.shutdown();
    EXPECT_EQ(frontEnd_.recordingClient.writes, (std::vector<Records>{{{1, 0x08000010, 0}}}));

    frontEnd_.client = nullptr;
    ExpectFailure([&] { TransmitterFpga_1(&frontEnd_, 0); }, Exception::eNULL, "data client");
}

TEST_F(BaseTransmitterTest, OnATraceExportTheF0ProgramIsCheckedAsFf0)
{
    TransmitterFpga_1 generator(&frontEnd_, 0);
    generator.setProperty("pins", "5,0,1,2,3");
    generator.setProperty("drmXmtr", "trace");
    generator.program("calibration", 0);
    EXPECT_EQ(typeid(*generator.getPattern()), typeid(PatternFF0_1));
    generator.setProperty("drmXmtr", "pti");
    // A null name keeps the calibration program. The checker is chosen anew on each call, so the
    // changed drmXmtr alone turns FF0 into F0.
    generator.program(nullptr, 0);
    EXPECT_EQ(typeid(*generator.getPattern()), typeid(PatternF0_1));
}

}  // namespace
