#include "command_queue.h"

#include <cstdio>

namespace qscope {

namespace {

// How long a wait on a use case's thread lasts where no time limit applies:
// how soon a use case that ended by itself, or by Ctrl+C, is noticed.
constexpr unsigned kNoLimitWaitMilliseconds = 100;
// A thread just started is running within this; the start waits in steps
// of it rather than spinning.
constexpr unsigned kStartWaitMilliseconds = 1;

CommandStatus StatusOfResult(int32_t result)
{
    switch (result) {
    case 0:
        return ENDED_ZERO;
    case 1:
        return ENDED_ONE;
    default:
        return ENDED_OTHER;
    }
}

// Waits, on the entry's thread, until its status is no longer the one given.
void WaitWhileStatus(const command_data_t& entry, CommandStatus status, unsigned stepMilliseconds)
{
    while (entry.runnable->Status() == status && !entry.thread->Wait(stepMilliseconds)) {
    }
}

}  // namespace

command_runnable::command_runnable(std::unique_ptr<qscope_command> command) : command_(std::move(command)) {}

command_runnable::~command_runnable()
{
    QX_KEL::uMutexLock hold(lock_);
    command_.reset();
}

void command_runnable::Run()
{
    status_ = RUNNING;
    const int32_t result = command_->Run();
    status_ = StatusOfResult(result);
    // A stop in progress on another thread completes before the thread ends.
    QX_KEL::uMutexLock hold(lock_);
}

int32_t command_runnable::Stop()
{
    QX_KEL::uMutexLock hold(lock_);
    return command_->Stop();
}

command_data_t::command_data_t(std::string name, std::unique_ptr<qscope_command> command, int32_t timeLimit,
                               std::size_t stackSize)
    : name(std::move(name)),
      timeLimit(timeLimit),
      runnable(std::make_unique<command_runnable>(std::move(command))),
      thread(std::make_unique<QX_KEL::uThread>(runnable.get(), 0, stackSize))
{
}

command_queue::command_queue(std::size_t threadStackSize) : threadStackSize_(threadStackSize) {}

command_queue::~command_queue()
{
    RemoveAll();
}

void command_queue::Enqueue(const std::string& name, std::unique_ptr<qscope_command> command, int32_t timeLimit)
{
    auto entry = std::make_unique<command_data_t>(name, std::move(command), timeLimit, threadStackSize_);
    std::lock_guard<std::mutex> hold(lock_);
    entries_.emplace(nextSequence_, std::move(entry));
    ++nextSequence_;
}

void command_queue::StartAll()
{
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& [sequence, entry] : entries_) {
        if (entry->runnable->Status() != NOT_STARTED) {
            continue;
        }
        if (!entry->thread->Start()) {
            entry->runnable->MarkNotStarted();
            std::fprintf(stderr, "Could not start %s\n", entry->name.c_str());
            continue;
        }
        WaitWhileStatus(*entry, NOT_STARTED, kStartWaitMilliseconds);
    }
}

void command_queue::WaitAll()
{
    // The time since the start as the waits count it: each wait adds the
    // remaining time it was given, however soon it ended.
    uint64_t elapsed = 0;
    for (;;) {
        const command_data_t* soonest = nullptr;
        uint64_t soonestRemaining = 0;
        const command_data_t* firstRunning = nullptr;
        for (const auto& [sequence, entry] : entries_) {
            if (entry->runnable->Status() != RUNNING) {
                continue;
            }
            if (entry->timeLimit > 0 && static_cast<uint64_t>(entry->timeLimit) <= elapsed) {
                std::printf("Stopping %s after %llums\n", entry->name.c_str(),
                            static_cast<unsigned long long>(elapsed));
                std::fflush(stdout);
                entry->runnable->Stop();
                WaitWhileStatus(*entry, RUNNING, kNoLimitWaitMilliseconds);
                continue;
            }
            if (firstRunning == nullptr) {
                firstRunning = entry.get();
            }
            if (entry->timeLimit > 0) {
                const uint64_t remaining = static_cast<uint64_t>(entry->timeLimit) - elapsed;
                if (soonest == nullptr || remaining < soonestRemaining) {
                    soonest = entry.get();
                    soonestRemaining = remaining;
                }
            }
        }
        if (soonest != nullptr) {
            // A limit is a signed 32-bit number: its remaining time is always
            // short of the wait without limit.
            soonest->thread->Wait(static_cast<unsigned>(soonestRemaining));
            elapsed += soonestRemaining;
        } else if (firstRunning != nullptr) {
            firstRunning->thread->Wait(kNoLimitWaitMilliseconds);
        } else {
            break;
        }
    }
    RemoveAll();
}

void command_queue::StopRunning()
{
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& [sequence, entry] : entries_) {
        if (entry->runnable->Status() == RUNNING) {
            entry->runnable->Stop();
        }
    }
}

std::size_t command_queue::Size() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return entries_.size();
}

void command_queue::RemoveAll()
{
    std::lock_guard<std::mutex> hold(lock_);
    // In sequence order, as they were queued (a map's clear has no order).
    while (!entries_.empty()) {
        entries_.erase(entries_.begin());
    }
}

}  // namespace qscope
