// The consumers of target events and their delivery.
#include "EmuTgtLinkEvents.h"
#include "EmuTgtLinkTesting.h"
#include "event_consumers.h"
#include "receiver_plugin.h"

namespace {

using Qx::Kel::Trace::CTargetStateNotification;
using TargetEventConsumers = EmuTgtLinkSimulation::EventConsumers<CTargetStateNotification>;

}  // namespace

// Registers consumers of target notifications and fires events at them. Every function works on
// the one shared EventConsumers instance, so a consumer has to be added before an event is fired
// to be reached by it.
void AddTargetEventConsumer(CTargetStateNotification* consumer)
{
    try {
        TargetEventConsumers::Instance().Add(consumer);
    } catch (const std::exception&) {
    }
}

void RemoveTargetEventConsumer(CTargetStateNotification* consumer)
{
    TargetEventConsumers::Instance().Remove(consumer);
}

void ClearTargetEventConsumer()
{
    TargetEventConsumers::Instance().Clear();
}

int EmuTgtLinkTest_FireTargetState(const char* cpu, uint32_t state)
{
    // Deliver's result is returned unchanged; the lambda only picks the callback and hands on the
    // caller's cpu pointer without copying the text.
    return TargetEventConsumers::Instance().Deliver(
        [&](CTargetStateNotification& consumer) { consumer.OnTargetStateChange(cpu, state); });
}

int EmuTgtLinkTest_FireProgramLoaded(const char* cpu, const char* file)
{
    return TargetEventConsumers::Instance().Deliver(
        [&](CTargetStateNotification& consumer) { consumer.OnProgramLoaded(cpu, file); });
}
