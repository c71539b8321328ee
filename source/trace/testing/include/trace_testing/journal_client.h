// A channel client that writes every call it hears to a call log, for tests
// of channel event delivery.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "call_log.h"
#include "channel_server.h"

namespace TraceTesting {

using Journal = EvxTrace::TestSoc::CallLog;

// Writes each call to the journal under its name; a throwing client throws
// after writing.
class JournalClient : public Qx::Kel::Trace::ChannelClient {
public:
    JournalClient(std::string name, Journal& journal, bool throws = false)
        : name_(std::move(name)), journal_(journal), throws_(throws)
    {
    }

    void OnChannelEvent(const std::string& cpu, EvxTrace::channel_status_t status) override
    {
        Heard("channel " + cpu + " " + std::to_string(status.code) + " " + status.text);
    }
    void OnTraceOperationStart(const std::string& cpu, int32_t operation, const std::string& text) override
    {
        Heard("start " + cpu + " " + std::to_string(operation) + " " + text);
    }
    void OnTraceOperationProgress(const std::string& cpu, int32_t operation, const std::string& text,
                                  int32_t percent) override
    {
        Heard("progress " + cpu + " " + std::to_string(operation) + " " + text + " " + std::to_string(percent));
    }
    void OnTraceOperationEnd(const std::string& cpu, int32_t operation, const std::string& text) override
    {
        Heard("end " + cpu + " " + std::to_string(operation) + " " + text);
    }
    void OnFileLoaded(const std::string& cpu, const std::string& file, const std::string& folder) override
    {
        Heard("file " + cpu + " " + file + " " + folder);
    }
    void OnTraceSystemShutdown() override { Heard("shutdown"); }

private:
    void Heard(const std::string& what)
    {
        journal_.Record(name_ + ": " + what);
        if (throws_) {
            throw std::runtime_error("client failure");
        }
    }

    std::string name_;
    Journal& journal_;
    bool throws_;
};

}  // namespace TraceTesting
