// The consumers of one kind of the library's events and their delivery on
// the library's event thread. A consumer added twice is held twice; removing
// it removes every entry. The list's lock is held through a delivery, so that
// a removal from another thread waits for a delivery in progress; the event
// thread itself may add and remove consumers from within an event, and a
// consumer it removes there hears nothing more of that event.
#pragma once

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace EmuTgtLinkSimulation {

template <typename Consumer>
class EventConsumers {
public:
    // Never destroyed: consumers may go at exit.
    static EventConsumers& Instance()
    {
        static EventConsumers& consumers = *new EventConsumers;
        return consumers;
    }

    void Add(Consumer* consumer)
    {
        if (consumer == nullptr) {
            return;
        }
        const std::lock_guard<std::recursive_mutex> hold(mutex_);
        list_.push_back(consumer);
    }

    void Remove(Consumer* consumer)
    {
        const std::lock_guard<std::recursive_mutex> hold(mutex_);
        list_.erase(std::remove(list_.begin(), list_.end(), consumer), list_.end());
    }

    void Clear()
    {
        const std::lock_guard<std::recursive_mutex> hold(mutex_);
        list_.clear();
    }

    int Count()
    {
        const std::lock_guard<std::recursive_mutex> hold(mutex_);
        return static_cast<int>(list_.size());
    }

    // Calls the event on every entry, on a thread of its own, and waits for
    // it: the number of entries reached, -1 when no thread could be started.
    template <typename Event>
    int Deliver(const Event& event)
    {
        int reached = 0;
        try {
            std::thread delivery([&] {
                const std::lock_guard<std::recursive_mutex> hold(mutex_);
                const std::vector<Consumer*> entries = list_;
                for (Consumer* consumer : entries) {
                    if (std::find(list_.begin(), list_.end(), consumer) != list_.end()) {
                        event(*consumer);
                        ++reached;
                    }
                }
            });
            delivery.join();
        } catch (const std::exception&) {
            return -1;
        }
        return reached;
    }

private:
    EventConsumers() = default;

    std::recursive_mutex mutex_;
    std::vector<Consumer*> list_;
};

}  // namespace EmuTgtLinkSimulation
