#include "ip_driver_error.h"

#include <string.h>

namespace {

// Indexed by result code.
const char* const kResultCodeTexts[] = {
    /*  0 */ "no error",
    /*  1 */ "Hardware does not match intended software",
    /*  2 */ "Bad parameter passed to IP driver",
    /*  3 */ "Hardware could not be programmed",
    /*  4 */ "Register/memory read failure",
    /*  5 */ "Register/memory write failure",
    /*  6 */ "IP driver not open",
    /*  7 */ "Memory allocation error",
    /*  8 */ "Ownership error",
    /*  9 */ "IP locked",
    /* 10 */ "TCU_CNTL programming error",
    /* 11 */ "ADTF programming error",
    /* 12 */ "Invalid Q5X function mode",
    /* 13 */ "Invalid Q5X test pattern",
    /* 14 */ "Port width exceeds 5-bit capacity",
    /* 15 */ "Invalid programming for chip pin",
    /* 16 */ "Requested trigger count is greater than CSETB RAM depth.",
    /* 17 */ "NULL descriptor pointer passed to an API",
    /* 18 */ "Unable to define precise HWBP",
    /* 19 */ "Unable to define state event",
    /* 20 */ "unable to define signal event",
    /* 21 */ "unable to define counter event",
    /* 22 */ "unable to define bus event",
    /* 23 */ "unable to define expression",
    /* 24 */ "unable to define action",
    /* 25 */ "Missing function parameters, or 0 pointer",
    /* 26 */ "Invalid function parameter/descriptor ID",
    /* 27 */ "Invalid job ID",
    /* 28 */ "Target memory or register access fail",
    /* 29 */ "Invalid handle passed to API",
    /* 30 */ "EVX register write fail",
    /* 31 */ "Unable to claim EVX ownership",
    /* 32 */ "Unable to allocate EVX resource",
    /* 33 */ "ITM port 0 is reserved for string messages, but not data access",
    /* 34 */ "ITM synchonization (SYNC message support) is not implemented",
    /* 35 */ "ITM functionality already configured for use",
    /* 36 */ "Number of requested master enables exceeds limit.",
    /* 37 */ "Requested STM master in not supported by the hardware.",
    /* 38 */ "STM FIFO did not empty on Flush().",
    /* 39 */ "Invalid STM test pattern.",
    /* 40 */ "Invlide STM function mode.",
    /* 41 */ "STM XPORT message is in the wrong format.",
    /* 42 */ "DRM does not support STM programming.",
    /* 43 */ "DRM does not support DSP programming.",
    /* 44 */ "DRM does not support CS programming.",
    /* 45 */ "DRM does not support conccurent use of CS and DSP pins.",
    /* 46 */ "CMI already enabled for module activity.",
    /* 47 */ "CMI already enabled for event capture.",
    /* 48 */ "PMU is not supported.",
    /* 49 */ "PMU counter resource is not available.",
    /* 50 */ "Flush not complete.",
    /* 51 */ "Invalid Resource ID",
    /* 52 */ "PMU resource is not available.",
    /* 53 */ "All resources are in use.",
    /* 54 */ "Internal error: PMU counter resource is invalid.",
    /* 55 */ "DWT resource is not available.",
    /* 56 */ "Requested DWT counter resource unavailable: not implemented",
    /* 57 */ "Requested DWT counter resource unavailable: in use",
    /* 58 */ "DWT trace request incompatible with pre-existing request",
    /* 59 */ "Internal error : DWT RSCTYPE error detected",
    /* 60 */ "DWT : Unable to allocate resources for request.",
    /* 61 */ "FPB resource is not available.",
    /* 62 */ "FPB : All resources are in use.",
    /* 63 */ "Core debug resource is not available.",
    /* 64 */ "Incompatible Core debug detected.",
    /* 65 */ "All resources are in use.",
    /* 66 */ "Internal error: Core debug resource is invalid.",
    /* 67 */ "Trace resource is not available.",
    /* 68 */ "Trace is not supported.",
    /* 69 */ "Internal error: Unhandled ETM error.",
    /* 70 */ "Trace resource is not available.",
    /* 71 */ "Internal error: RSCTYPE is invalid.",
    /* 72 */ "Internal error: RSCID is in use.",
    /* 73 */ "PLL programming issue",
    /* 74 */ "No more TALLYSET2 counter resource available.",
    /* 75 */ "Trouble releasing TALLYSET2 resource.",
    /* 76 */ "Invalid TALLYSET2 counter index.",
    /* 77 */ "Internal Error : Could not find the corresponding TALLYSET2 component in the database.",
    /* 78 */ "Internal Error : Index for the TALLYSET2 component is not valid",
    /* 79 */ "Internal Error:  Could not get target adapter for TALLYSET2",
    /* 80 */ "Internal Error:  Invalid parameter for TALLYSET2 function call",
    /* 81 */ "Invalid CSCTI channel.",
    /* 82 */ "Invalid CSCTI trigger.",
};

const int kResultCodeCount = static_cast<int>(sizeof(kResultCodeTexts) / sizeof(kResultCodeTexts[0]));
const int kBadParameter = 2;

}  // namespace

extern "C" int ip_driver_error_text(int code, char* buffer, size_t capacity)
{
    if (buffer == nullptr || capacity == 0) {
        return kBadParameter;
    }
    const char* text = (code >= 0 && code < kResultCodeCount) ? kResultCodeTexts[code] : "Undefined Error";
    const size_t length = strlen(text);
    if (length < capacity) {
        memcpy(buffer, text, length + 1);
    } else {
        memcpy(buffer, text, capacity - 1);
        buffer[capacity - 1] = '\0';
    }
    return 0;
}
