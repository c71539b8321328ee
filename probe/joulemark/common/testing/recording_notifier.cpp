/*
 * Writes each notification down as one line of text, its name and then its arguments with a space
 * before each, and keeps the lines in order of arrival, so that a test can compare a whole run
 * with a list of strings.
 */
#include "joulemark_testing/recording_notifier.h"

#include <sstream>

namespace JoulemarkTesting {

template <typename... Values>
void RecordingNotifier::Record(const char* name, Values... values)
{
    // A fresh stream writes doubles with the default six significant digits: 1000000.0 becomes
    // 1e+06, 1002.5 stays 1002.5.
    std::ostringstream line;
    line << name;
    ((line << ' ' << values), ...);
    lines_.push_back(line.str());
}

void RecordingNotifier::OnEnergySample(double time, double voltage, double current, double energy)
{
    Record("OnEnergySample", time, voltage, current, energy);
}

void RecordingNotifier::OnPc(double time, uint32_t pc)
{
    Record("OnPc", time, pc);
}

void RecordingNotifier::OnPcState(double time, uint32_t pc, uint32_t state)
{
    Record("OnPcState", time, pc, state);
}

void RecordingNotifier::OnDigitalWord(double time, uint64_t word)
{
    Record("OnDigitalWord", time, word);
}

void RecordingNotifier::OnOverCurrent(uint32_t limit)
{
    Record("OnOverCurrent", limit);
}

void RecordingNotifier::OnBadData()
{
    Record("OnBadData");
}

void RecordingNotifier::Configure(uint32_t technology, uint32_t stateFormat)
{
    Record("Configure", technology, stateFormat);
}

void RecordingNotifier::OnTriggerOff(double time)
{
    Record("OnTriggerOff", time);
}

}  // namespace JoulemarkTesting
