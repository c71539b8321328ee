// The debugger host's stand-in qx_web_host (build/bin) as a child process of
// a test: started with arguments and extra environment, its port read from
// the line it prints, stopped by a signal, its exit status collected. Every
// wait is bounded; a child still running when the object goes is killed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace WebTesting {

class HostProcess {
public:
    // Starts the program and waits, at most the time, for its first line
    // ("ws://127.0.0.1:<port>/"); throws when it does not start or prints
    // something else.
    explicit HostProcess(const std::vector<std::string>& arguments = {},
                         const std::map<std::string, std::string>& environment = {},
                         std::chrono::milliseconds startTimeout = std::chrono::seconds(15));
    ~HostProcess();
    HostProcess(const HostProcess&) = delete;
    HostProcess& operator=(const HostProcess&) = delete;

    // The first line, without its line feed.
    const std::string& FirstLine() const { return firstLine_; }
    uint16_t Port() const { return port_; }

    // Sends the signal and waits, at most the time, for the child to end:
    // its exit status, 128 + the signal that ended it, or -1 when it is still
    // running (it is then killed).
    int Stop(int signal, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    static std::string ProgramPath();

private:
    pid_t pid_ = -1;
    int output_ = -1;
    std::string firstLine_;
    uint16_t port_ = 0;
};

}  // namespace WebTesting
