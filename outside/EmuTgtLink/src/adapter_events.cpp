// The consumers of adapter events and their delivery.
#include "adapter_events.h"

#include "EmuTgtLinkEvents.h"
#include "EmuTgtLinkTesting.h"
#include "event_consumers.h"

namespace {

using Qx::Kel::Lumen::EmuTgtLinkEventListener;
using AdapterEventConsumers = EmuTgtLinkSimulation::EventConsumers<EmuTgtLinkEventListener>;

}  // namespace

namespace EmuTgtLinkSimulation {

void AnnounceAdded(const std::vector<std::string>& processors)
{
    for (const std::string& processor : processors) {
        AdapterEventConsumers::Instance().Deliver(
            [&](EmuTgtLinkEventListener& listener) { listener.OnAdapterAdded(processor.c_str()); });
    }
}

void AnnounceRemoved(const std::string& processor)
{
    AdapterEventConsumers::Instance().Deliver(
        [&](EmuTgtLinkEventListener& listener) { listener.OnAdapterRemoved(processor.c_str()); });
}

}  // namespace EmuTgtLinkSimulation

void AddAdapterEventConsumer(EmuTgtLinkEventListener* listener)
{
    try {
        AdapterEventConsumers::Instance().Add(listener);
    } catch (const std::exception&) {
    }
}

void RemoveAdapterEventConsumer(EmuTgtLinkEventListener* listener)
{
    AdapterEventConsumers::Instance().Remove(listener);
}

void ClearAdapterEventConsumer()
{
    AdapterEventConsumers::Instance().Clear();
}

int EmuTgtLinkTest_AdapterConsumerCount()
{
    return AdapterEventConsumers::Instance().Count();
}
