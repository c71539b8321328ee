// The use cases of one input line, each on a thread of its own: queued by
// the use-case commands, started one after the other, waited for with their
// time limits, stopped on Ctrl+C and destroyed once all have ended.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "uMutex.h"
#include "uThread.h"

namespace qscope {

// One use case: a measurement or a production test.
class qscope_command {
public:
    virtual ~qscope_command() = default;
    // Runs the use case on the calling thread; returns when it has ended.
    virtual int32_t Run() = 0;
    // Asks a running use case to end, from another thread.
    virtual int32_t Stop() = 0;
};

enum CommandStatus : uint32_t {
    NOT_STARTED = 0,
    ENDED_ZERO = 1,   // Run gave 0
    ENDED_ONE = 2,    // Run gave 1
    ENDED_OTHER = 3,  // Run gave anything else, or its thread could not start
    RUNNING = 4,
};

// The body of a use case's thread. Stop is always called under the
// runnable's lock, and the thread takes that lock once more as it ends, so a
// stop in progress completes before the thread is gone.
class command_runnable : public QX_KEL::uRunnable {
public:
    explicit command_runnable(std::unique_ptr<qscope_command> command);
    // Destroys the command under the lock.
    ~command_runnable() override;

    void Run() override;

    CommandStatus Status() const { return status_; }
    // For a thread that could not start: the use case counts as ended.
    void MarkNotStarted() { status_ = ENDED_OTHER; }
    // The command's Stop under the lock.
    int32_t Stop();

private:
    std::unique_ptr<qscope_command> command_;
    std::atomic<CommandStatus> status_{NOT_STARTED};
    QX_KEL::uMutex lock_;
};

class command_data_t {
public:
    command_data_t(std::string name, std::unique_ptr<qscope_command> command, int32_t timeLimit,
                   std::size_t stackSize);
    // The thread goes first (its object joins the ended thread), then the
    // runnable with the command: the members' order.
    virtual ~command_data_t() = default;

    const std::string name;
    const int32_t timeLimit;  // ms; 0 or less: none
    const std::unique_ptr<command_runnable> runnable;
    const std::unique_ptr<QX_KEL::uThread> thread;
};

class command_queue {
public:
    // The use cases' threads get the system's default stack, or that many
    // bytes (a test asks for a stack that no thread can have).
    explicit command_queue(std::size_t threadStackSize = 0);
    virtual ~command_queue();

    command_queue(const command_queue&) = delete;
    command_queue& operator=(const command_queue&) = delete;

    // Files the use case under the next sequence number, not started.
    void Enqueue(const std::string& name, std::unique_ptr<qscope_command> command, int32_t timeLimit);
    // Starts each entry not started yet, in sequence order, each once the
    // one before is running. A thread that cannot start is told on standard
    // error and its entry counts as ended.
    void StartAll();
    // Waits until no entry runs, stopping each whose time limit has passed,
    // then destroys every entry.
    void WaitAll();
    // Ctrl+C: stops every running entry. Never one being destroyed.
    void StopRunning();

    std::size_t Size() const;

private:
    void RemoveAll();

    const std::size_t threadStackSize_;
    std::map<uint32_t, std::unique_ptr<command_data_t>> entries_;
    uint32_t nextSequence_ = 1;
    // Held by Enqueue, StartAll, the removal and StopRunning, so that Ctrl+C
    // never walks the entries while they change.
    mutable std::mutex lock_;
};

}  // namespace qscope
