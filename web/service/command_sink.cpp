#include "command_sink.h"

#include <chrono>
#include <string>
#include <thread>
#include <utility>

#include "data_marshaller.h"

namespace {

constexpr auto kTestDelay = std::chrono::seconds(5);

}  // namespace

CommandSink::CommandSink(JSONInterface::SendCallback send, JSONInterface::CloseCallback close,
                         std::shared_ptr<JSONInterface::MessageQueue> queue,
                         const JSONInterface::Translator::CommandRegistration& registerCommands)
    : translator_(std::move(send), registerCommands), queue_(std::move(queue)), close_(std::move(close))
{
}

CommandSink::~CommandSink() = default;

void CommandSink::Run()
{
    if (DataMarshaller::GetTestType() == DataMarshaller::DelayThread) {
        std::this_thread::sleep_for(kTestDelay);
    }
    try {
        Serve();
        CloseOnce();
    } catch (...) {
        // A failure outside the translator's own handling (memory ran out
        // while it answered): the connection is closed and takes no further
        // messages. The sink stays until the inbox has gone, which may still
        // post and wake it.
        CloseOnce();
        WaitForInboxDiscarding();
    }
    delete this;
}

void CommandSink::Serve()
{
    std::string text;
    for (;;) {
        while (queue_->Pop(text)) {
            translator_.HandleMessage(text);
        }
        std::unique_lock<std::mutex> lock(lock_);
        wake_.wait(lock, [this] { return !queue_->Empty() || InboxGone(); });
        if (queue_->Empty()) {
            return;
        }
    }
}

bool CommandSink::InboxGone() const
{
    return queue_.use_count() == 1;
}

void CommandSink::WaitForInboxDiscarding()
{
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
        queue_->Clear();
        if (InboxGone()) {
            return;
        }
        wake_.wait(lock);
    }
}

void CommandSink::CloseOnce()
{
    if (!closed_) {
        closed_ = true;
        close_();
    }
}

void CommandSink::Wake()
{
    std::lock_guard<std::mutex> lock(lock_);
    wake_.notify_one();
}

void CommandSink::ReleaseQueue(std::shared_ptr<JSONInterface::MessageQueue>& share)
{
    std::lock_guard<std::mutex> lock(lock_);
    share.reset();
    wake_.notify_one();
}
