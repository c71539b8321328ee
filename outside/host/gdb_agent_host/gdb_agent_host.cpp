// A debugger host's use of the GDB agent, as a program: loads gdb_agent_pyl by
// base name, configures it from a board file, prints every agent line at
// once, starts the servers and waits until none runs or SIGINT or SIGTERM
// comes, then stops and releases the agent.
//
//   gdb_agent_host --board <file> --device <name> --port <base> [--level <n>]
//
// Exit 0 after a run, 1 when the configuration failed, 2 for a bad command
// line or an agent that cannot be loaded or created.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "GdbAgentHost.h"
#include "platform/dynamic_library.h"

namespace {

constexpr const char* kProgram = "gdb_agent_host";
constexpr uint32_t kPollMilliseconds = 100;

struct Options {
    std::string board;
    std::string device;
    uint32_t port = 0;
    int32_t level = 0;
};

// The agent's lines, from the main thread and every server thread.
class PrintedOutput final : public HostOutput {
public:
    void Output(const char* line) override
    {
        std::lock_guard<std::mutex> hold(lock_);
        const std::size_t length = std::strlen(line);
        std::fwrite(line, 1, length, stdout);
        if (length == 0 || line[length - 1] != '\n') {
            std::fputc('\n', stdout);
        }
        std::fflush(stdout);
    }

private:
    std::mutex lock_;
};

void Say(const std::string& text)
{
    std::printf("%s: %s\n", kProgram, text.c_str());
    std::fflush(stdout);
}

std::optional<uint64_t> Number(const char* text, uint64_t largest)
{
    if (text == nullptr || *text == '\0' || *text == '-') {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || value > largest) {
        return std::nullopt;
    }
    return value;
}

std::optional<Options> ParseOptions(int argc, char** argv)
{
    Options options;
    bool havePort = false;
    for (int index = 1; index < argc; index += 2) {
        const std::string option = argv[index];
        const char* value = index + 1 < argc ? argv[index + 1] : nullptr;
        if (value == nullptr) {
            return std::nullopt;
        }
        if (option == "--board") {
            options.board = value;
        } else if (option == "--device") {
            options.device = value;
        } else if (option == "--port") {
            const std::optional<uint64_t> port = Number(value, 65535);
            if (!port || *port == 0) {
                return std::nullopt;
            }
            options.port = static_cast<uint32_t>(*port);
            havePort = true;
        } else if (option == "--level") {
            const std::optional<uint64_t> level = Number(value, 7);
            if (!level) {
                return std::nullopt;
            }
            options.level = static_cast<int32_t>(*level);
        } else {
            return std::nullopt;
        }
    }
    if (options.board.empty() || options.device.empty() || !havePort) {
        return std::nullopt;
    }
    return options;
}

std::atomic<bool> signalled{false};

void* WaitForSignal(void* signals)
{
    int received = 0;
    sigwait(static_cast<sigset_t*>(signals), &received);
    signalled = true;
    return nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        std::printf("usage: %s --board <file> --device <name> --port <base> [--level <n>]\n", kProgram);
        return 2;
    }
    Platform::LibraryHandle agent = Platform::OpenLibrary("gdb_agent_pyl");
    const auto create =
        agent != nullptr ? reinterpret_cast<GdbAgentCreate_t>(Platform::FindSymbol(agent, "Create")) : nullptr;
    if (create == nullptr) {
        Say("cannot load gdb_agent_pyl: " + Platform::LastLibraryErrorText());
        return 2;
    }
    // The signals go to the waiting thread only, blocked before any server
    // thread exists so that every thread inherits the mask.
    static sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::string error;
    PYL_GDB_AGENT::GdbAgentSystemImpl* system = create(error);
    if (system == nullptr) {
        Say("Create failed: " + error);
        return 2;
    }
    static PrintedOutput output;
    // The agent changes the working directory while it configures itself: a
    // relative board path is taken from where the program was started.
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(options->board, ignored);
    const std::string board = absolute.empty() ? options->board : absolute.string();
    if (!system->Configure(board, options->device, options->port, &output, options->level)) {
        system->Release();
        Say("configuration failed");
        return 1;
    }
    const std::vector<std::string> names = system->GetServerNames();
    Say("configured " + std::to_string(names.size()) + " servers");
    for (const std::string& name : names) {
        Say(name + " port " + std::to_string(system->GetServerPort(name)));
    }
    pthread_t waiter;
    const bool waiting = pthread_create(&waiter, nullptr, &WaitForSignal, &signals) == 0;
    system->StartAllServers();
    while (!signalled && system->CountRunningServers(kPollMilliseconds) > 0) {
    }
    if (waiting) {
        if (!signalled) {
            pthread_kill(waiter, SIGTERM);
        }
        pthread_join(waiter, nullptr);
    }
    system->StopAllServers();
    system->Release();
    Say("stopped");
    return 0;
}
