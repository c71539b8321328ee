// A sink that records every notification as one line: the operation's name
// and its arguments as a stream writes them by default, blank-separated
// ("OnEnergySample 5 3300 1200 5", "OnPc 7.5 496", "Configure 1 0").
#pragma once

#include <string>
#include <vector>

#include "data_notifier.h"

namespace JoulemarkTesting {

class RecordingNotifier : public Joulemark::IDataNotifierWrapper {
public:
    void OnEnergySample(double time, double voltage, double current, double energy) override;
    void OnPc(double time, uint32_t pc) override;
    void OnPcState(double time, uint32_t pc, uint32_t state) override;
    void OnDigitalWord(double time, uint64_t word) override;
    void OnOverCurrent(uint32_t limit) override;
    void OnBadData() override;
    void Configure(uint32_t technology, uint32_t stateFormat) override;
    void OnTriggerOff(double time) override;

    const std::vector<std::string>& Lines() const { return lines_; }

private:
    template <typename... Values>
    void Record(const char* name, Values... values);

    std::vector<std::string> lines_;
};

}  // namespace JoulemarkTesting
