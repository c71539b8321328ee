// The library's manager (lumenToolsMgrIF): the clients it holds per CPU id,
// and the job events a test fires (LumenTesting.h), delivered one at a time
// on a thread of the stand-in's own as the library delivers its events.
#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "simulated_job_manager.h"

namespace {

using LumenStandIn::State;
using LumenStandIn::TheState;
using Qx::Kel::Lumen::JobMgrIF;
using Qx::Kel::Lumen::LMClientBaseIF;

// The delivery thread, once started; read and written under the state's lock.
std::thread::id deliveryThread;

// Delivers the queued job events for ever. A client no longer held for the
// event's id when its turn comes is skipped.
void DeliverJobEvents()
{
    State& state = TheState();
    std::unique_lock<std::mutex> lock(state.lock);
    for (;;) {
        state.jobEventsChanged.wait(lock, [&state] { return !state.jobEvents.empty(); });
        const LumenStandIn::JobEvent event = state.jobEvents.front();
        state.jobEvents.pop_front();
        const std::vector<LMClientBaseIF*>& held = state.managerClients[event.id];
        if (std::find(held.begin(), held.end(), event.client) != held.end()) {
            state.delivering = event.client;
            // Without the lock: the client calls the library back.
            lock.unlock();
            try {
                event.client->OnJobEvent(static_cast<JobMgrIF::eNotifyType>(event.kind), event.id);
            } catch (...) {
                // The library goes on with the next event.
            }
            lock.lock();
            state.delivering = nullptr;
        }
        state.jobEventsChanged.notify_all();
    }
}

// Starts the delivery thread on the first event; false when it cannot be
// started. The caller holds the state's lock.
bool StartDelivery()
{
    if (deliveryThread != std::thread::id()) {
        return true;
    }
    try {
        std::thread delivery(DeliverJobEvents);
        deliveryThread = delivery.get_id();
        delivery.detach();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

class Manager final : public Qx::Kel::Lumen::lumenToolsMgrIF {
public:
    int AddClient(LMClientBaseIF* client, std::int32_t id) override
    {
        if (client == nullptr) {
            return 0;
        }
        return LumenStandIn::Locked([&](State& state) {
            std::vector<LMClientBaseIF*>& held = state.managerClients[id];
            if (std::find(held.begin(), held.end(), client) == held.end()) {
                held.push_back(client);
            }
            return 0;
        });
    }

    int RemoveClient(LMClientBaseIF* client, std::int32_t id) override
    {
        State& state = TheState();
        std::unique_lock<std::mutex> lock(state.lock);
        std::vector<LMClientBaseIF*>& held = state.managerClients[id];
        const auto listed = std::find(held.begin(), held.end(), client);
        if (listed == held.end()) {
            return -1;
        }
        held.erase(listed);
        // Once this returns the client may be destroyed; a client removing
        // itself from within its own delivery is not waited for.
        if (std::this_thread::get_id() != deliveryThread) {
            state.jobEventsChanged.wait(lock, [&state, client] { return state.delivering != client; });
        }
        return 0;
    }
};

}  // namespace

Qx::Kel::Lumen::lumenToolsMgrIF& LumenStandIn::TheManager()
{
    static Manager& manager = *new Manager;
    return manager;
}

QX_EXPORT_C int LumenTest_FireJobEvent(const char* cpu, int kind)
{
    return LumenStandIn::Locked([&](State& state) {
        const auto found = state.cpus.find(cpu != nullptr ? cpu : "");
        if (found == state.cpus.end() || !StartDelivery()) {
            return -1;
        }
        const std::int32_t id = static_cast<std::int32_t>(found->second);
        const std::vector<LMClientBaseIF*>& held = state.managerClients[id];
        for (LMClientBaseIF* client : held) {
            state.jobEvents.push_back(LumenStandIn::JobEvent{client, id, kind});
        }
        state.jobEventsChanged.notify_all();
        return static_cast<int>(held.size());
    });
}

QX_EXPORT_C bool LumenTest_WaitForJobEvents(int timeoutMs)
{
    State& state = TheState();
    std::unique_lock<std::mutex> lock(state.lock);
    return state.jobEventsChanged.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)), [&state] {
        return state.jobEvents.empty() && state.delivering == nullptr;
    });
}

QX_EXPORT_C int LumenTest_ManagerClientCount(const char* cpu)
{
    return LumenStandIn::Locked([&](State& state) {
        const auto found = state.cpus.find(cpu != nullptr ? cpu : "");
        if (found == state.cpus.end()) {
            return -1;
        }
        const auto held = state.managerClients.find(static_cast<std::int32_t>(found->second));
        return held != state.managerClients.end() ? static_cast<int>(held->second.size()) : 0;
    });
}
