/*
 * Builds an error message from a status number, a source position and optional text, and keeps the
 * parts for later queries. The constructor picks a table row by status and composes the message
 * once, so what() only hands out a stored string and cannot fail. The status name and text are
 * looked up again through the same function and so agree with the message. The pointers returned
 * for the message, file and text belong to strings inside the object and last no longer than it
 * does.
 */
#include "capture_exception.h"

#include <iterator>

namespace QX_KEL {
namespace RIVO {
namespace CLIENT {

namespace {

struct StatusRow {
    const char* name;
    const char* text;
};

// Row n is status n; row 0 stands for every status outside the table. The
// transmitter's name keeps its trailing colon, unlike the others: messages
// that readers already match stay as they are.
constexpr StatusRow kStatusRows[] = {
    {"UNKNOWN", "unknown status"},
    {"eFAIL", "operation failed"},
    {"eVER", "incompatible version requested"},
    {"eALLOC", "memory allocation failed"},
    {"eNULL", "null parameter"},
    {"eNAME", "invalid variable name"},
    {"eVALUE", "invalid variable value"},
    {"eFILE", "invalid file"},
    {"eTYPE", "invalid type"},
    {"eSEQUENCE", "invalid sequence of calls"},
    {"eCONFIG", "invalid configuration"},
    {"eXMTR:", "transmitter failure"},
    {"eCALIBRATE", "failed to calibrate channel"},
    {"eOVS", "over sampling error"},
    {"eDATASERVER", "data server failure"},
    {"eTARGET", "invalid target state"},
    {"eLOAD", "dll load failure"},
};

// Zero, negative and too large numbers fall back to row 0, so any int may be passed: 16 gives
// eLOAD, 17 gives UNKNOWN.
const StatusRow& RowOf(int status)
{
    const bool known = status > 0 && status < static_cast<int>(std::size(kStatusRows));
    return kStatusRows[known ? status : 0];
}

}  // namespace

Exception::Exception(const char* file, int line, int status, const char* text)
    : status_(status), text_(text != nullptr ? text : ""), file_(file != nullptr ? file : ""), line_(line)
{
    const StatusRow& row = RowOf(status);
    // The number printed is the one passed in, even for the fallback row: status 7 with text
    // "a.txt" gives "eFILE(7) : invalid file : a.txt", status 99 without text gives "UNKNOWN(99) :
    // unknown status".
    message_ = std::string(row.name) + "(" + std::to_string(status) + ") : " + row.text;
    if (!text_.empty()) {
        message_ += " : " + text_;
    }
}

Exception::~Exception() = default;

const char* Exception::what() const noexcept
{
    return message_.c_str();
}

int Exception::status() const
{
    return status_;
}

const char* Exception::statusName() const
{
    return RowOf(status_).name;
}

const char* Exception::statusText() const
{
    return RowOf(status_).text;
}

const char* Exception::file() const
{
    return file_.c_str();
}

int Exception::line() const
{
    return line_;
}

const char* Exception::text() const
{
    return text_.c_str();
}

}  // namespace CLIENT
}  // namespace RIVO
}  // namespace QX_KEL
