// Processes that a test names by their ids, as a debug client's id in the
// environment, say: one that runs while the object lives, and one that has
// ended.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace QxTesting {

// A `sleep` of 30 seconds, killed and reaped when the object goes.
class RunningProcess {
public:
    RunningProcess() : id_(::fork())
    {
        if (id_ < 0) {
            throw std::runtime_error("no process can be started");
        }
        if (id_ == 0) {
            ::execlp("sleep", "sleep", "30", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~RunningProcess()
    {
        ::kill(id_, SIGKILL);
        ::waitpid(id_, nullptr, 0);
    }
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;

    pid_t Id() const { return id_; }

private:
    const pid_t id_;
};

// The id of a child that ended and was reaped: no process has it now (the
// system hands an id out again only after all others).
inline pid_t EndedProcessId()
{
    const pid_t ended = ::fork();
    if (ended < 0) {
        throw std::runtime_error("no process can be started");
    }
    if (ended == 0) {
        ::_exit(0);
    }
    ::waitpid(ended, nullptr, 0);
    return ended;
}

}  // namespace QxTesting
