// The worker of one connection: takes the connection's received texts out of
// its queue one at a time and hands them to its translator, on a thread of its
// own, and sleeps while the queue is empty. It ends, closes the connection and
// deletes itself once the inbox has given up its share of the queue and
// everything queued is handled.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "json_interface.h"

class CommandSink {
public:
    CommandSink(JSONInterface::SendCallback send, JSONInterface::CloseCallback close,
                std::shared_ptr<JSONInterface::MessageQueue> queue,
                const JSONInterface::Translator::CommandRegistration& registerCommands);
    virtual ~CommandSink();
    CommandSink(const CommandSink&) = delete;
    CommandSink& operator=(const CommandSink&) = delete;

    // The worker thread's body; deletes the sink when it returns.
    virtual void Run();

    // Wakes the worker after a text was queued into an empty queue.
    void Wake();
    // The inbox's going: drops the inbox's share and wakes the worker under
    // the sink's lock, so that the woken worker sees it holds the last share
    // and nothing touches the sink after the worker may have deleted it.
    void ReleaseQueue(std::shared_ptr<JSONInterface::MessageQueue>& share);

private:
    void Serve();
    bool InboxGone() const;
    void WaitForInboxDiscarding();
    void CloseOnce();

    std::mutex lock_;
    std::condition_variable wake_;
    JSONInterface::Translator translator_;
    std::shared_ptr<JSONInterface::MessageQueue> queue_;
    JSONInterface::CloseCallback close_;
    bool closed_ = false;
};
