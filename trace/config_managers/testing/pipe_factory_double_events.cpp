// The PipeFactory double's channel events (config_manager_testing/
// pipe_factory_double.h): the channel server's client list and the events and
// shutdowns a test queues, delivered on the double's own thread.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "channel_server.h"
#include "config_manager_testing/pipe_factory_double.h"
#include "pipe_factory_double_state.h"

namespace {

using Qx::Kel::Trace::ChannelClient;

// The channel events and shutdowns a test queues, delivered on the double's
// own thread one at a time. A delivery holds the client list's lock while it
// calls the clients, and UnRegister takes the same lock, as the session's
// client list does: a client that unregisters waits for a delivery under way.
// A client registers into a waiting list, which the delivery thread moves into
// the client list before each delivery, so that a client may register while
// it holds a lock of its own that its event handler takes. The factory
// state's lock is never held while a client is called.
struct Delivery {
    bool shutdown = false;
    std::string cpu;
    std::int32_t status = 0;
};

class Deliveries {
public:
    void Register(ChannelClient* client)
    {
        const std::lock_guard<std::mutex> hold(queueLock_);
        registering_.push_back(client);
        for (const Delivery& delivery : onRegister_) {
            QueueHeld(delivery);
        }
        onRegister_.clear();
    }

    void Unregister(ChannelClient* client)
    {
        const std::lock_guard<std::mutex> hold(clientLock_);
        clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
        const std::lock_guard<std::mutex> holdQueue(queueLock_);
        registering_.erase(std::remove(registering_.begin(), registering_.end(), client), registering_.end());
    }

    void Queue(const Delivery& delivery)
    {
        const std::lock_guard<std::mutex> hold(queueLock_);
        QueueHeld(delivery);
    }

    void QueueOnRegister(const Delivery& delivery)
    {
        const std::lock_guard<std::mutex> hold(queueLock_);
        onRegister_.push_back(delivery);
    }

    bool WaitForDeliveries()
    {
        std::unique_lock<std::mutex> hold(queueLock_);
        return changed_.wait_for(hold, std::chrono::seconds(5), [this] { return queue_.empty() && !busy_; });
    }

    void Reset()
    {
        const std::lock_guard<std::mutex> hold(clientLock_);
        clients_.clear();
        const std::lock_guard<std::mutex> holdQueue(queueLock_);
        registering_.clear();
        queue_.clear();
        onRegister_.clear();
    }

private:
    // Under the queue's lock.
    void QueueHeld(const Delivery& delivery)
    {
        if (!started_) {
            // One thread, for the life of the process, as the state.
            std::thread([this] { Run(); }).detach();
            started_ = true;
        }
        queue_.push_back(delivery);
        changed_.notify_all();
    }

    void Run()
    {
        for (;;) {
            Delivery delivery;
            {
                std::unique_lock<std::mutex> hold(queueLock_);
                changed_.wait(hold, [this] { return !queue_.empty(); });
                delivery = queue_.front();
                queue_.pop_front();
                busy_ = true;
            }
            {
                const std::lock_guard<std::mutex> hold(clientLock_);
                {
                    const std::lock_guard<std::mutex> holdQueue(queueLock_);
                    clients_.insert(clients_.end(), registering_.begin(), registering_.end());
                    registering_.clear();
                }
                for (ChannelClient* client : clients_) {
                    if (delivery.shutdown) {
                        client->OnTraceSystemShutdown();
                    } else {
                        EvxTrace::channel_status_t status;
                        status.code = delivery.status;
                        status.text = Qx::Kel::Trace::ChannelStatusName(delivery.status);
                        client->OnChannelEvent(delivery.cpu, status);
                    }
                }
                if (delivery.shutdown) {
                    clients_.clear();
                }
            }
            const std::lock_guard<std::mutex> hold(queueLock_);
            busy_ = false;
            changed_.notify_all();
        }
    }

    std::mutex clientLock_;
    std::vector<ChannelClient*> clients_;
    // Guards what follows; never held while a client is called.
    std::mutex queueLock_;
    std::vector<ChannelClient*> registering_;
    std::condition_variable changed_;
    std::deque<Delivery> queue_;
    std::vector<Delivery> onRegister_;
    bool busy_ = false;
    bool started_ = false;
};

Deliveries& TheDeliveries()
{
    static Deliveries& deliveries = *new Deliveries;
    return deliveries;
}

}  // namespace

namespace PipeFactoryDoubleInternal {

void RegisterClient(ChannelClient* client)
{
    TheDeliveries().Register(client);
}

void UnregisterClient(ChannelClient* client)
{
    TheDeliveries().Unregister(client);
}

void ResetDeliveries()
{
    TheDeliveries().Reset();
}

}  // namespace PipeFactoryDoubleInternal

QX_EXPORT_C void PipeFactoryDouble_QueueChannelEvent(const char* cpu, std::int32_t status)
{
    TheDeliveries().Queue(Delivery{false, cpu, status});
}

QX_EXPORT_C void PipeFactoryDouble_QueueShutdown()
{
    TheDeliveries().Queue(Delivery{true, "", 0});
}

QX_EXPORT_C void PipeFactoryDouble_QueueEventOnRegister(const char* cpu, std::int32_t status)
{
    TheDeliveries().QueueOnRegister(Delivery{false, cpu, status});
}

QX_EXPORT_C bool PipeFactoryDouble_WaitForDeliveries()
{
    return TheDeliveries().WaitForDeliveries();
}
