// What the web trace engine tells its notification clients (the host event
// bridge of each connection): a trace table's size while a trace is read,
// and a target's event. Called on the engine's worker threads and on the
// threads of the host's libraries, under the engine's clients lock; a client
// does not add or remove clients from within a notification.
#pragma once

#include <string>

class WebLumenToolsNotificationIF {
public:
    // The rows of the trace of that handle read so far; isFinal once the
    // reading has ended; gaps the number of gaps in the trace.
    virtual void OnTraceTableSize(unsigned handle, unsigned size, bool isFinal, unsigned gaps) = 0;
    virtual void OnTargetEvent(const std::string& target, const std::string& eventName,
                               const std::string& description) = 0;

protected:
    // Clients belong to those who register them.
    ~WebLumenToolsNotificationIF() = default;
};
