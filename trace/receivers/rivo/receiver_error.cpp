/*
 * Builds an error's text and details step by step and logs as the last step, so that the record
 * holds the complete message. The default constructor sets up code 1 without logging, which lets
 * the exception constructor build on it and still write a single record. A copy starts without a
 * composed message and writes no record, so throwing by value does not repeat one.
 */
#include "receiver_error.h"

#include "capture_exception.h"
#include "uLogManager.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace RivoRcvr {

namespace {

constexpr const char* kTitle = "error";
// Inside the class, Error names the class, not the severity.
constexpr Lumen::lumenToolsErrorIF::Severity_Type kSeverity = Lumen::lumenToolsErrorIF::Error;
constexpr int kLogLevel = 2;

// Row n is the text of code n; code 5 and every code outside the table read
// as code 1.
constexpr const char* kCodeTexts[] = {
    "operation failed",           "operation failed",    "memory allocation failed", "null parameter",
    "invalid variable name",      "operation failed",    "invalid file",             "invalid sequence of calls",
    "invalid target state",       "dll load failure",
};

const char* CodeText(int32_t code)
{
    // Code 3 gives "null parameter", while -1 and 10 fall outside the table and read as row 1. The
    // error's code field still keeps the number as passed.
    const bool inTable = code >= 0 && code < static_cast<int32_t>(sizeof kCodeTexts / sizeof kCodeTexts[0]);
    return kCodeTexts[inTable ? code : Error::kFailed];
}

std::string Located(const std::string& source, int line)
{
    return source + "(" + std::to_string(line) + ")";
}

}  // namespace

Error::Error() : lumenToolsError(kTitle, CodeText(kFailed), kSeverity), code(kFailed) {}

Error::Error(const char* source, int line, int32_t code, const char* message)
    : lumenToolsError(kTitle, CodeText(code), kSeverity), code(code)
{
    if (message != nullptr) {
        // Code 9 with the message "ChipIdLookup" gives "dll load failure : ChipIdLookup".
        SetErrorText(std::string(GetErrorText()) + " : " + message);
    }
    if (source != nullptr) {
        AddDetailedInfo(Located(source, line));
    }
    Log();
}

Error::Error(const std::exception& exception) : Error()
{
    // Cast as a pointer, so another exception type gives null and takes the else branch instead of
    // throwing bad_cast.
    if (const auto* client = dynamic_cast<const QX_KEL::RIVO::CLIENT::Exception*>(&exception)) {
        std::string text = client->statusText();
        if (*client->text() != '\0') {
            text += std::string(" : ") + client->text();
        }
        SetErrorText(text);
        AddDetailedInfo(Located(client->file(), client->line()));
    } else {
        SetErrorText(exception.what());
    }
    Log();
}

Error::Error(const Error& other) : lumenToolsError(other), code(other.code) {}

Error& Error::operator=(const Error& other)
{
    lumenToolsError::operator=(other);
    code = other.code;
    // The old composition belongs to the replaced text; a pointer from an earlier ComposeMessage
    // must not be used after this.
    message_.clear();
    return *this;
}

Error::~Error() = default;

const char* Error::ComposeMessage()
{
    // An index past a list's end reads "RIVO Receiver : error(2) : operation failed :
    // RivoRcvr_Utilities(80)".
    message_ = std::string("RIVO Receiver : ") + GetTitle() + "(" + std::to_string(GetSeverity()) + ") : " +
               GetErrorText();
    const char* detail = GetDetailedText();
    if (*detail != '\0') {
        message_ += std::string(" : ") + detail;
    }
    return message_.c_str();
}

void Error::Log()
{
    QX_KEL::uLogManager& manager = QX_KEL::uLogManager::Instance();
    if (manager.Level() >= kLogLevel) {
        // The message goes in as an argument, so a percent sign in it is not taken for a format
        // directive.
        manager.PrintLine(QX_KEL::uLogger::kError, "%s", ComposeMessage());
    }
}

}  // namespace RivoRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx
