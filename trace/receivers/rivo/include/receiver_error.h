// The one error the high-speed receiver library throws to its callers: a
// lumenToolsError with the title "error" and severity Error, so that whoever
// loads the receiver catches it as the shared error class. It adds a code
// with a fixed text per code and where the error was raised, turns any
// standard exception (the capture client's above all) into the same form,
// and writes each error it builds into the module's trace log at level 2 or
// more. Thrown and caught by value.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "lumenToolsError.h"
#include "platform/export.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace RivoRcvr {

// The sources an error names in its detail line, "<source>(<line>)".
constexpr const char* kReceiverSource = "RivoRcvr_Receiver";
constexpr const char* kChannelDriverSource = "RivoRcvr_ChannelDriver";
constexpr const char* kUtilitiesSource = "RivoRcvr_Utilities";

class QX_EXPORT Error : public Lumen::lumenToolsError {
public:
    // The codes with a text of their own; any other code reads "operation
    // failed".
    enum Code : int32_t {
        kFailed = 1,
        kAllocation = 2,
        kNullParameter = 3,
        kVariableName = 4,
        kFile = 6,
        kSequence = 7,
        kTargetState = 8,
        kDllLoad = 9,
    };

    // "operation failed", code 1, no detail line; not logged.
    Error();
    // The code's text, then " : " and the message when there is one; the
    // detail line "<source>(<line>)" when there is a source. Logged.
    Error(const char* source, int line, int32_t code, const char* message);
    // A capture-client exception gives its status text [" : " its text] and
    // the detail line "<file>(<line>)", any other exception its what text;
    // the code is 1 either way. Logged.
    explicit Error(const std::exception& exception);
    // Everything but the composed message, which starts empty.
    Error(const Error& other);
    Error& operator=(const Error& other);
    ~Error() override;

    // "RIVO Receiver : error(2) : <error text>[ : <detail lines>]", kept
    // until the next composition or the error's end.
    const char* ComposeMessage();

    int32_t code;

private:
    // The composed message as one error record, when the trace log is at
    // level 2 or more.
    void Log();

    std::string message_;
};

}  // namespace RivoRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
