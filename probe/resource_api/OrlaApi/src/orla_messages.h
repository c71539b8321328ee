// The vision accelerator API's messages by error code: the texts its entry
// points hand the host through their error argument. They are constants that
// stay valid while the library is loaded; the host never frees them.
#pragma once

namespace Orla {

enum MessageCode {
    kMessageNoError = 0,
    kMessageInvalidCpuId = 1,
    kMessageRegisterAccessFailed = 2,
    kMessageNoUnitsForTask = 3,
    kMessageInternalFailure = 4,
    kMessageInvalidJobId = 5,
    kMessageInvalidCounterId = 6,
    kMessageReleaseFailed = 7,
    kMessageTreeError = 8,
    kMessagePreProcessFailed = 9,
    kMessageFeasibilityFailed = 10,
    kMessageUnitNotFound = 11,
    kMessageSimulator = 12,
    kMessageInvalidCpuType = 13,
    kMessageIoAccessFailed = 14,
    kMessageRevisionUnsupported = 15,
    kMessageNoResources = 16,
    kMessageHardwareAccessFailed = 17,
    kMessageUnknownError = 18,
    kMessageNoRegisterId = 19,
};

constexpr int kMessageCount = 20;

// The text of the code; "Unknown error" for a code outside the table.
const char* Message(int code);

}  // namespace Orla
