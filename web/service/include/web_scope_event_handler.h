// The web trace service's listener on the trace side: the channel client of
// the process's channel server and the configuration-event handler of every
// decoder's device configuration manager. The channel states the browser
// follows (recording, reading and the five ways of stopping) become target
// events of the sink; everything else is only logged to the trace log.
//
// One instance per process, made by the trace application when it sets trace
// up and never destroyed. Its lock serialises the channel events, the loaded
// files and the configuration texts, so that at most one target event is
// being handed to the sink at a time; the lock is given back on every way
// out, exceptions of the sink included (the channel server catches those).
#pragma once

#include <string>

#include "channel_server.h"
#include "device_config_manager.h"
#include "uMutex.h"

class WebLumenToolsNotificationIF;

class WebScopeEventHandler : public Qx::Kel::Trace::ChannelClient, public Qx::Kel::Trace::CDeviceConfigEvents {
public:
    // The sink (not owned) may be null: the events are then only logged.
    explicit WebScopeEventHandler(WebLumenToolsNotificationIF* sink);
    ~WebScopeEventHandler() override;
    WebScopeEventHandler(const WebScopeEventHandler&) = delete;
    WebScopeEventHandler& operator=(const WebScopeEventHandler&) = delete;

    // The status codes 6 to 11 and 17 go to the sink as "traceChannel..."
    // events of the CPU, with the status text as description.
    void OnChannelEvent(const std::string& cpu, EvxTrace::channel_status_t status) override;
    // One log line each, at trace log level 3 and above.
    void OnTraceOperationStart(const std::string& cpu, int32_t operation, const std::string& text) override;
    void OnTraceOperationProgress(const std::string& cpu, int32_t operation, const std::string& text,
                                  int32_t progress) override;
    void OnTraceOperationEnd(const std::string& cpu, int32_t operation, const std::string& text) override;
    void OnFileLoaded(const std::string& cpu, const std::string& file, const std::string& secondText) override;
    // Nothing: the handler lives on.
    void OnTraceSystemShutdown() override {}

    // A manager's request for a file: the text is kept and echoed as the
    // path.
    void RequestFile(const std::string& text, std::int32_t reason, std::string& path) override;
    void OnConfigText(const std::string& text, std::int32_t reason, std::string& result)
    {
        RequestFile(text, reason, result);
    }

    // The last text RequestFile was given.
    std::string ConfigText();

    // Take and give back the handler's lock, with log lines; Unlock by a
    // thread that does not hold it logs "FAILED" and changes nothing.
    void Lock();
    void Unlock();

private:
    std::string configText_;
    QX_KEL::uMutex lock_;
    WebLumenToolsNotificationIF* sink_;
};
