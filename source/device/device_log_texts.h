// The words of the device's function-exit records.
#pragma once

namespace EvxTrace {

inline const char* SuccessText(bool success)
{
    return success ? "Success" : "Failed";
}

inline const char* TrueText(bool value)
{
    return value ? "True" : "False";
}

}  // namespace EvxTrace
