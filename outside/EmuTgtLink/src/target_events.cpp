// The consumers of target events and their delivery.
#include <algorithm>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "EmuTgtLinkEvents.h"
#include "EmuTgtLinkTesting.h"
#include "receiver_plugin.h"

namespace {

using Qx::Kel::Trace::CTargetStateNotification;

struct Consumers {
    // Held through every delivery, so that clearing waits for one that runs.
    std::mutex mutex;
    std::vector<CTargetStateNotification*> list;
};

Consumers& EventConsumers()
{
    static Consumers& consumers = *new Consumers;
    return consumers;
}

// Delivers the event to every consumer on a new thread and waits for it.
int Deliver(const std::function<void(CTargetStateNotification&)>& event)
{
    int reached = 0;
    try {
        std::thread delivery([&] {
            std::lock_guard<std::mutex> lock(EventConsumers().mutex);
            for (CTargetStateNotification* consumer : EventConsumers().list) {
                event(*consumer);
                ++reached;
            }
        });
        delivery.join();
    } catch (const std::exception&) {
        return -1;
    }
    return reached;
}

}  // namespace

void AddTargetEventConsumer(CTargetStateNotification* consumer)
{
    if (consumer == nullptr) {
        return;
    }
    try {
        std::lock_guard<std::mutex> lock(EventConsumers().mutex);
        EventConsumers().list.push_back(consumer);
    } catch (const std::exception&) {
    }
}

void ClearTargetEventConsumer()
{
    std::lock_guard<std::mutex> lock(EventConsumers().mutex);
    EventConsumers().list.clear();
}

int EmuTgtLinkTest_FireTargetState(const char* cpu, uint32_t state)
{
    return Deliver([&](CTargetStateNotification& consumer) { consumer.OnTargetStateChange(cpu, state); });
}

int EmuTgtLinkTest_FireProgramLoaded(const char* cpu, const char* file)
{
    return Deliver([&](CTargetStateNotification& consumer) { consumer.OnProgramLoaded(cpu, file); });
}
