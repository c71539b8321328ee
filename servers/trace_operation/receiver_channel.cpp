/*
 * Stops recordings and configures channels for the receiver managers, answering with true or
 * false. Exceptions thrown while stopping or configuring end here, so a manager can go on to undo
 * its shared state.
 */
#include "receiver_channel.h"

#include "capture_log.h"
#include "channel_server.h"
#include "lumenToolsError.h"
#include "receiver_plugin.h"
#include "trace_operation.h"

namespace TargetOperations {

using QX_KEL::uLogger;

bool StopCoreRecording(TraceOperation& owner)
{
    try {
        Qx::Kel::Trace::CChannelDriver* driver = owner.GetChannelDriver();
        if (driver == nullptr) {
            return false;
        }
        driver->StopRecording();
        return true;
    } catch (...) {
        // The reason for the failure is neither logged nor stored here; the caller has to supply
        // an error text of its own.
        return false;
    }
}

bool ConfigureCoreChannel(TraceOperation& owner, const char* logPrefix, const std::string& settingsPath)
{
    const std::string core = owner.GetCoreName();
    CaptureLog(uLogger::kMessage, "%s: Configure channel for %s", logPrefix, core.c_str());
    Qx::Kel::Trace::CChannelServer* channelServer = owner.GetChannelServer();
    if (channelServer == nullptr) {
        return false;
    }
    try {
        channelServer->ConfigureChannel(core.c_str(), settingsPath.c_str());
    } catch (const Qx::Kel::Lumen::lumenToolsErrorIF& error) {
        CaptureLog(uLogger::kError, "%s: failed to configure channel", logPrefix);
        // Only this error type carries a text worth passing on; the handler below catches
        // everything else and has to use a fixed one.
        owner.SetError(error.GetErrorText());
        return false;
    } catch (...) {
        CaptureLog(uLogger::kError, "%s: failed to configure channel", logPrefix);
        owner.SetError("failed to configure channel");
        return false;
    }
    CaptureLog(uLogger::kMessage, "%s: channel configured successfully", logPrefix);
    return true;
}

}  // namespace TargetOperations
