// The clients registered with a channel server, and the delivery of channel
// events to them. The list is itself a channel client: a producer's call only
// queues the event and returns, and the list's own delivery thread then calls
// the same operation on every registered client, in queue order, one event at
// a time, under the list lock.
//
// Lock order with the channel server: status lock, tracing lock, then the
// queue's mutex. The list lock is never held together with the queue's
// mutex, so a producer never waits for a client. A client must not register
// or unregister from inside a callback, and the list must not be destroyed
// from its own delivery thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "channel_server.h"

namespace EvxTrace {

class channel_client_list_t : public Qx::Kel::Trace::ChannelClient {
public:
    channel_client_list_t();
    // Delivers the shutdown to every client still registered and waits for
    // the delivery thread; events still queued are dropped.
    ~channel_client_list_t() override;
    channel_client_list_t(const channel_client_list_t&) = delete;
    channel_client_list_t& operator=(const channel_client_list_t&) = delete;

    // Queue the event for every client.
    void OnChannelEvent(const std::string& cpuName, channel_status_t status) override;
    void OnTraceOperationStart(const std::string& cpuName, int32_t operation, const std::string& operationText) override;
    void OnTraceOperationProgress(const std::string& cpuName, int32_t operation, const std::string& operationText,
                                  int32_t percent) override;
    void OnTraceOperationEnd(const std::string& cpuName, int32_t operation, const std::string& operationText) override;
    void OnFileLoaded(const std::string& cpuName, const std::string& file, const std::string& secondText) override;
    // Queues the shutdown: each client then hears it once and leaves the
    // list, and the delivery thread ends.
    void OnTraceSystemShutdown() override;

    // Appends the client; registering the client that is already last has
    // no effect. A null client changes nothing.
    void RegisterClient(Qx::Kel::Trace::ChannelClient* client);
    // Removes every entry of the client.
    void UnRegisterClient(Qx::Kel::Trace::ChannelClient* client);

private:
    enum class event_kind { channel = 1, operation_start, operation_progress, operation_end, file_loaded, shutdown };

    struct event_t {
        event_kind kind = event_kind::shutdown;
        std::string cpuName;
        channel_status_t status;
        int32_t operation = 0;
        std::string operationText;
        int32_t progress = 0;
        std::string firstFile;
        std::string secondFile;
    };

    static event_t Event(event_kind kind, const std::string& cpuName, int32_t operation = 0,
                         const std::string& operationText = {});
    void Queue(event_t event);
    void DeliveryLoop();
    void Deliver(const event_t& event);
    void DeliverShutdown();

    std::vector<Qx::Kel::Trace::ChannelClient*> clients_;
    std::mutex listLock_;
    std::condition_variable drained_;
    bool deliveryEnded_ = false;

    std::deque<event_t> queue_;
    std::mutex queueMutex_;
    std::condition_variable queued_;

    std::thread deliveryThread_;
};

}  // namespace EvxTrace
