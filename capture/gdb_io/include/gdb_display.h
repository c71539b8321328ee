// The message line of the remote-protocol engines: text built in a string
// stream and handed to the sink when the line is destroyed.
#pragma once

#include <atomic>
#include <sstream>
#include <string>

namespace PYL_GDB_AGENT {

// The module's verbosity; the message level is fixed at it plus 2 on first
// use. The gateway and its proxy leave it at 0.
inline int displayVerbosity = 0;

// Error messages are written at a level of 0 or more, messages about
// unexpected characters above 1, packet traces above 6.
constexpr int kErrorMessageLevel = 0;
constexpr int kPacketTraceLevel = 7;

// Where finished lines go: the module's line sink, set once before any
// message (the GDB agent hands lines to its host); null, as the gateway and
// its proxy keep it, discards them.
using LineSink = void (*)(const std::string& line);
inline std::atomic<LineSink> lineSink{nullptr};

struct Output2Client {
    static void Write(const std::string& line)
    {
        if (const LineSink sink = lineSink.load(std::memory_order_acquire)) {
            sink(line);
        }
    }
};

template <typename Output2Client>
class GdbDisplay {
public:
    GdbDisplay() = default;
    GdbDisplay(const GdbDisplay&) = delete;
    GdbDisplay& operator=(const GdbDisplay&) = delete;
    virtual ~GdbDisplay() { Output2Client::Write(stream_.str()); }

    std::ostringstream& Stream() { return stream_; }

    static int OutputLevel()
    {
        static const int level = displayVerbosity + 2;
        return level;
    }

private:
    std::ostringstream stream_;
};

class CLIENTOut : public GdbDisplay<Output2Client> {};

}  // namespace PYL_GDB_AGENT
