#include "channel_client_list.h"

#include <algorithm>
#include <utility>

#include "platform_log.h"

namespace EvxTrace {

namespace {

constexpr const char kDeliveryFunction[] = "EvxTrace::channel_client_list_t::DeliveryLoop";

// Runs one client call; what the client throws stays with that call.
template <typename Call>
void CallClient(Call&& call)
{
    try {
        call();
    } catch (...) {
    }
}

}  // namespace

channel_client_list_t::channel_client_list_t() : deliveryThread_([this] { DeliveryLoop(); }) {}

channel_client_list_t::~channel_client_list_t()
{
    Queue(Event(event_kind::shutdown, {}));
    {
        std::unique_lock<std::mutex> lock(listLock_);
        drained_.wait(lock, [this] { return deliveryEnded_; });
    }
    deliveryThread_.join();
}

void channel_client_list_t::OnChannelEvent(const std::string& cpuName, channel_status_t status)
{
    event_t event = Event(event_kind::channel, cpuName);
    event.status = std::move(status);
    Queue(std::move(event));
}

void channel_client_list_t::OnTraceOperationStart(const std::string& cpuName, int32_t operation,
                                                  const std::string& operationText)
{
    Queue(Event(event_kind::operation_start, cpuName, operation, operationText));
}

void channel_client_list_t::OnTraceOperationProgress(const std::string& cpuName, int32_t operation,
                                                     const std::string& operationText, int32_t percent)
{
    event_t event = Event(event_kind::operation_progress, cpuName, operation, operationText);
    event.progress = percent;
    Queue(std::move(event));
}

void channel_client_list_t::OnTraceOperationEnd(const std::string& cpuName, int32_t operation,
                                                const std::string& operationText)
{
    Queue(Event(event_kind::operation_end, cpuName, operation, operationText));
}

void channel_client_list_t::OnFileLoaded(const std::string& cpuName, const std::string& file,
                                         const std::string& secondText)
{
    event_t event = Event(event_kind::file_loaded, cpuName);
    event.firstFile = file;
    event.secondFile = secondText;
    Queue(std::move(event));
}

void channel_client_list_t::OnTraceSystemShutdown()
{
    Queue(Event(event_kind::shutdown, {}));
}

void channel_client_list_t::RegisterClient(Qx::Kel::Trace::ChannelClient* client)
{
    PLATFORM_LOG_ENTRY("EvxTrace::channel_client_list_t::RegisterClient");
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::channel_client_list_t::RegisterClient",
                 "Register client %p for events", static_cast<void*>(client));
    std::lock_guard<std::mutex> lock(listLock_);
    if (client != nullptr) {
        clients_.push_back(client);
        clients_.erase(std::unique(clients_.begin(), clients_.end()), clients_.end());
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, "EvxTrace::channel_client_list_t::RegisterClient",
                 "%d clients registered", static_cast<int>(clients_.size()));
}

void channel_client_list_t::UnRegisterClient(Qx::Kel::Trace::ChannelClient* client)
{
    PLATFORM_LOG_ENTRY("EvxTrace::channel_client_list_t::UnRegisterClient");
    std::lock_guard<std::mutex> lock(listLock_);
    if (client != nullptr) {
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::channel_client_list_t::UnRegisterClient",
                     "Unregister client %p for events", static_cast<void*>(client));
        clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
    }
    PLATFORM_LOG(PLATFORM_LOG_FUNCTION_EXIT, "EvxTrace::channel_client_list_t::UnRegisterClient",
                 "%d clients registered", static_cast<int>(clients_.size()));
}

channel_client_list_t::event_t channel_client_list_t::Event(event_kind kind, const std::string& cpuName,
                                                             int32_t operation, const std::string& operationText)
{
    event_t event;
    event.kind = kind;
    event.cpuName = cpuName;
    event.operation = operation;
    event.operationText = operationText;
    return event;
}

void channel_client_list_t::Queue(event_t event)
{
    {
        std::lock_guard<std::mutex> lock(queueMutex_);
        queue_.push_back(std::move(event));
    }
    queued_.notify_one();
}

void channel_client_list_t::DeliveryLoop()
{
    for (;;) {
        event_t event;
        {
            std::unique_lock<std::mutex> lock(queueMutex_);
            queued_.wait(lock, [this] { return !queue_.empty(); });
            event = std::move(queue_.front());
            queue_.pop_front();
        }
        if (event.kind == event_kind::shutdown) {
            DeliverShutdown();
            return;
        }
        Deliver(event);
    }
}

void channel_client_list_t::Deliver(const event_t& event)
{
    std::lock_guard<std::mutex> lock(listLock_);
    for (Qx::Kel::Trace::ChannelClient* client : clients_) {
        switch (event.kind) {
        case event_kind::channel:
            PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kDeliveryFunction,
                         "Trace Server:  OnChannelEvent(): CPU=%s': %d(%s), canUpLoadData = %s)",
                         event.cpuName.c_str(), static_cast<int>(event.status.code),
                         Qx::Kel::Trace::ChannelStatusName(event.status.code),
                         event.status.flags[channel_status_t::kDataAvailable] ? "true" : "false");
            CallClient([&] { client->OnChannelEvent(event.cpuName, event.status); });
            break;
        case event_kind::operation_start:
            PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kDeliveryFunction,
                         "Trace Server: OnTraceOperationStart (operation %d - %s) to client %p",
                         static_cast<int>(event.operation), event.operationText.c_str(), static_cast<void*>(client));
            CallClient([&] { client->OnTraceOperationStart(event.cpuName, event.operation, event.operationText); });
            break;
        case event_kind::operation_progress:
            PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kDeliveryFunction,
                         "Trace Server: OnTraceOperationProgress (operation %d - %s ) to client %p",
                         static_cast<int>(event.operation), event.operationText.c_str(), static_cast<void*>(client));
            CallClient([&] {
                client->OnTraceOperationProgress(event.cpuName, event.operation, event.operationText, event.progress);
            });
            break;
        case event_kind::operation_end:
            PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kDeliveryFunction,
                         "Trace Server: OnTraceOperationEnd (operation %d -%s) to client %p",
                         static_cast<int>(event.operation), event.operationText.c_str(), static_cast<void*>(client));
            CallClient([&] { client->OnTraceOperationEnd(event.cpuName, event.operation, event.operationText); });
            break;
        case event_kind::file_loaded:
            PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kDeliveryFunction, "Trace Server: FileLoaded (%s) to client %p",
                         event.firstFile.c_str(), static_cast<void*>(client));
            CallClient([&] { client->OnFileLoaded(event.cpuName, event.firstFile, event.secondFile); });
            break;
        case event_kind::shutdown:
            break;
        }
    }
}

void channel_client_list_t::DeliverShutdown()
{
    std::lock_guard<std::mutex> lock(listLock_);
    while (!clients_.empty()) {
        Qx::Kel::Trace::ChannelClient* client = clients_.front();
        PLATFORM_LOG(PLATFORM_LOG_PLATFORM, kDeliveryFunction, "Trace Server: OnTraceSystemShutdown to client %p",
                     static_cast<void*>(client));
        CallClient([&] { client->OnTraceSystemShutdown(); });
        clients_.erase(clients_.begin());
    }
    deliveryEnded_ = true;
    drained_.notify_all();
}

}  // namespace EvxTrace
