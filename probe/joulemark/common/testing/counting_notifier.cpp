/*
 * Reduces a stream of decoder notifications to counts and one digest. Each callback passes its
 * kind and arguments to Fold, which feeds their bytes to FoldBytes and then raises the kind's
 * count and the total. The digest carries over from call to call, which makes it depend on the
 * order of the notifications.
 */
#include "joulemark_testing/counting_notifier.h"

#include <sstream>

namespace JoulemarkTesting {

namespace {

constexpr uint64_t kFnvPrime = 0x100000001b3;
// Indexed by Kind, so the names must keep the enumeration's order.
constexpr const char* kKindNames[] = {"OnEnergySample", "OnPc",      "OnPcState", "OnDigitalWord",
                                      "OnOverCurrent",  "OnBadData", "Configure", "OnTriggerOff"};

}  // namespace

void CountingNotifier::FoldBytes(const void* bytes, std::size_t count)
{
    for (std::size_t index = 0; index < count; ++index) {
        digest_ = (digest_ ^ static_cast<const uint8_t*>(bytes)[index]) * kFnvPrime;
    }
}

template <typename... Values>
void CountingNotifier::Fold(Kind kind, Values... values)
{
    // The kind goes in as one byte ahead of the arguments, so OnBadData, which has none, still
    // feeds the digest.
    const uint8_t kindByte = static_cast<uint8_t>(kind);
    FoldBytes(&kindByte, 1);
    (FoldBytes(&values, sizeof values), ...);
    ++counts_[kind];
    total_.fetch_add(1, std::memory_order_relaxed);
}

void CountingNotifier::OnEnergySample(double time, double voltage, double current, double energy)
{
    Fold(kEnergySample, time, voltage, current, energy);
}

void CountingNotifier::OnPc(double time, uint32_t pc)
{
    Fold(kPc, time, pc);
}

void CountingNotifier::OnPcState(double time, uint32_t pc, uint32_t state)
{
    Fold(kPcState, time, pc, state);
}

void CountingNotifier::OnDigitalWord(double time, uint64_t word)
{
    Fold(kDigitalWord, time, word);
}

void CountingNotifier::OnOverCurrent(uint32_t limit)
{
    Fold(kOverCurrent, limit);
}

void CountingNotifier::OnBadData()
{
    Fold(kBadData);
}

void CountingNotifier::Configure(uint32_t technology, uint32_t stateFormat)
{
    Fold(kConfigure, technology, stateFormat);
}

void CountingNotifier::OnTriggerOff(double time)
{
    Fold(kTriggerOff, time);
}

std::string CountingNotifier::Summary() const
{
    std::ostringstream summary;
    for (std::size_t kind = 0; kind < kKinds; ++kind) {
        if (counts_[kind] != 0) {
            // tellp() is 0 until the first entry is written, so blanks fall only between entries.
            summary << (summary.tellp() > 0 ? " " : "") << kKindNames[kind] << ' ' << counts_[kind];
        }
    }
    return summary.str();
}

}  // namespace JoulemarkTesting
