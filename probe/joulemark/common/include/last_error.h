// The library's last failure: one record per module, written by every step
// that fails (the set-up, the probe checks, the managers) and never cleared
// by them, so that a later report may show an earlier failure's text.
#pragma once

#include <cstdint>
#include <string>

namespace Joulemark {

// The result codes of the energy libraries.
constexpr int32_t kBadParameter = -7001;        // an option or argument is invalid
constexpr int32_t kNotOfferedByProbe = -7002;   // the probe kind has no such operation
constexpr int32_t kSetupStepFailed = -7003;     // an object or thread cannot be made, a set-up step failed
constexpr int32_t kDecoderWaitFailed = -7006;   // a decoder thread cannot be waited for

struct LastError {
    int32_t code = 0;
    std::string message;
    // The failing step of the operation that set it; -1 when none did.
    int32_t place = -1;
};

// Stores all three; returns the code.
int32_t SetLastError(int32_t code, const std::string& message, int32_t place);
// Stores the code and the message; the place stays.
int32_t SetLastErrorKeepingPlace(int32_t code, const std::string& message);
void GetLastErrorMessage(std::string& message);
LastError LastErrorRecord();
// Back to code 0, no message, place -1.
void ClearLastError();

}  // namespace Joulemark
