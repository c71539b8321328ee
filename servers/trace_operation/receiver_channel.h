// What the receiver managers share when they configure their core's channel:
// stopping a recording under way, and the channel server's configuration of
// the channel from the core's receiver settings file.
#pragma once

#include <string>

namespace TargetOperations {

class TraceOperation;

// Stops the recording of the owner's core through its channel driver; false
// when the core has no channel driver or stopping it throws.
bool StopCoreRecording(TraceOperation& owner);

// Has the channel server configure the owner's core's channel from the file,
// logged with the manager's prefix ("<prefix>: Configure channel for <core>",
// then "<prefix>: channel configured successfully"). A refusal logs the error
// record "<prefix>: failed to configure channel" and sets the owner's error to
// the refusal's text (the error object's, else "failed to configure channel");
// the answer is then false, as it is without a channel server (whose absence
// the owner's error tells).
bool ConfigureCoreChannel(TraceOperation& owner, const char* logPrefix, const std::string& settingsPath);

}  // namespace TargetOperations
