// What the calibration tests share: an open channel on the probe stand-in
// with a transmitter whose settings are export clocks of the stand-in, the
// stand-in's log since a mark, and synthetic sample buffers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "front_end_fixture.h"
#include "patterns.h"

namespace CaptureTesting {

// A transmitter with one setting a clock of the table: program(k) sets the
// stand-in's export clock to entry k, or refuses with eXMTR at refusedSetting.
// Its pattern is "f0" on two data pins (ones density 0.5) unless told; the
// programs "calibration" and "f0" make it "f0", "verification" "ramp0", on
// dataPins pins.
class ClockTableTransmitter : public LoggingTransmitter {
public:
    explicit ClockTableTransmitter(const RivoDataClientTesting::Controls& probe) : probe_(probe) {}

    void program(const char* name, int setting) override
    {
        calls.push_back(std::string("program ") + name + " " + std::to_string(setting));
        if (onProgram) {
            onProgram();
        }
        if (++programs == failingProgram) {
            throw QX_KEL::RIVO::CLIENT::Exception(__FILE__, __LINE__, failingStatus, "program failed");
        }
        if (setting == refusedSetting || setting < 0 || static_cast<std::size_t>(setting) >= clocks.size()) {
            throw QX_KEL::RIVO::CLIENT::Exception(__FILE__, __LINE__, QX_KEL::RIVO::CLIENT::Exception::eXMTR,
                                                  "setting refused");
        }
        probe_.SetExportClock(clocks[static_cast<std::size_t>(setting)]);
        const std::string program = name;
        if (program == "calibration" || program == "f0") {
            pattern = QX_KEL::RIVO::CLIENT::CreatePattern("f0", dataPins);
        } else if (program == "verification") {
            pattern = QX_KEL::RIVO::CLIENT::CreatePattern("ramp0", dataPins);
        }
    }
    int numFrequencySettings() override { return static_cast<int>(clocks.size()); }
    QX_KEL::RIVO::CLIENT::Pattern* getPattern() override { return pattern.get(); }

    std::vector<double> clocks = {100e6};
    int refusedSetting = -1;
    int dataPins = 2;
    // The program call (counted from 1) that fails with failingStatus.
    int failingProgram = 0;
    int failingStatus = QX_KEL::RIVO::CLIENT::Exception::eXMTR;
    int programs = 0;
    // Called at every program, before it acts.
    std::function<void()> onProgram;
    std::unique_ptr<QX_KEL::RIVO::CLIENT::Pattern> pattern = QX_KEL::RIVO::CLIENT::CreatePattern("f0", 2);

private:
    const RivoDataClientTesting::Controls& probe_;
};

class CalibrationTest : public FrontEndTest {
protected:
    // A channel of that many lines (clock and data), applied from a
    // property file and open, its files under "cap" in the folder.
    std::unique_ptr<ChannelUnderTest> OpenChannel(uint32_t lines) { return OpenChannel(lines, &transmitter_); }
    // The same on a transmitter of the process's registry, whose reference
    // the channel takes.
    std::unique_ptr<ChannelUnderTest> OpenChannel(uint32_t lines, QX_KEL::RIVO::CLIENT::Transmitter* transmitter)
    {
        static const char* const kEmuPins[] = {"0", "1", "2", "3", "4", "5", "0", "1"};
        std::string pinMap;
        for (uint32_t line = 0; line < lines; ++line) {
            pinMap += std::string(line == 0 ? "" : ",") + kEmuPins[line];
        }
        const std::string props = folder_ / "rivo.props";
        QxTesting::WriteFile(props, "[Global]\nrivo=usb:1\ndrmXmtr=pti\n[Channel 0]\npinMap=" + pinMap + "\n");
        auto channel = std::make_unique<ChannelUnderTest>(frontEnd_, transmitter);
        channel->setProperty("file", Base().c_str());
        channel->setProperty("propsFile", props.c_str());
        channel->applySettings();
        return channel;
    }

    std::string Base() const { return folder_ / "cap"; }

    // The stand-in's log lines after the first mark ones.
    std::size_t Mark() const { return probe_.AccessLog().size(); }
    std::vector<std::string> Since(std::size_t mark) const
    {
        const std::vector<std::string> log = probe_.AccessLog();
        return std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(std::min(mark, log.size())),
                                        log.end());
    }

    ClockTableTransmitter transmitter_{probe_};
};

// Fills a line's buffer of words with the samples a function of the sample
// position gives (sample s is bit s % 16 of word s / 16).
inline void FillSamples(uint16_t* words, uint32_t wordCount, const std::function<int(uint32_t)>& level)
{
    for (uint32_t word = 0; word < wordCount; ++word) {
        uint16_t value = 0;
        for (uint32_t bit = 0; bit < 16; ++bit) {
            value |= static_cast<uint16_t>((level(word * 16 + bit) & 1) << bit);
        }
        words[word] = value;
    }
}

inline int SampleOf(const uint16_t* words, uint32_t sample)
{
    return words[sample / 16] >> (sample % 16) & 1;
}

}  // namespace CaptureTesting
