// A sink for long streams: counts the notifications of each kind and folds
// every one, its kind and the bits of its arguments, in order into a digest,
// so that two runs compare without keeping millions of lines. The total may
// be read from any thread while the decoder notifies; the rest once it has
// ended.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "data_notifier.h"

namespace JoulemarkTesting {

class CountingNotifier : public Joulemark::IDataNotifierWrapper {
public:
    void OnEnergySample(double time, double voltage, double current, double energy) override;
    void OnPc(double time, uint32_t pc) override;
    void OnPcState(double time, uint32_t pc, uint32_t state) override;
    void OnDigitalWord(double time, uint64_t word) override;
    void OnOverCurrent(uint32_t limit) override;
    void OnBadData() override;
    void Configure(uint32_t technology, uint32_t stateFormat) override;
    void OnTriggerOff(double time) override;

    // Every notification so far, Configure included.
    uint64_t Total() const { return total_.load(std::memory_order_relaxed); }
    uint64_t Digest() const { return digest_; }
    // The count of each kind that came: "OnPcState 9 OnTriggerOff 2".
    std::string Summary() const;

private:
    enum Kind { kEnergySample, kPc, kPcState, kDigitalWord, kOverCurrent, kBadData, kConfigure, kTriggerOff, kKinds };

    template <typename... Values>
    void Fold(Kind kind, Values... values);
    void FoldBytes(const void* bytes, std::size_t count);

    std::atomic<uint64_t> total_{0};
    std::array<uint64_t, kKinds> counts_{};
    uint64_t digest_ = 0xcbf29ce484222325;  // FNV-1a's offset basis
};

}  // namespace JoulemarkTesting
