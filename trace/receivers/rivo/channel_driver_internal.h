// What the channel driver's and the receiver's sources share: the component
// name their messages begin with, their trace-log records and the handler
// the driver's operations run their work in.
#pragma once

#include <cstdint>
#include <exception>
#include <utility>

#include "front_end.h"
#include "receiver_error.h"
#include "uLogger.h"

namespace Qx {
namespace Kel {
namespace Trace {
namespace RivoRcvr {
namespace DriverInternal {

constexpr const char* kComponent = "RIVO Receiver";

// The channel's status record, read into a cleared one.
inline void ReadStatus(QX_KEL::RIVO::CLIENT::FrontEndChannel* channel, QX_KEL::RIVO::CLIENT::CaptureStatus& status)
{
    status = QX_KEL::RIVO::CLIENT::CaptureStatus{};
    status.errorText = "";
    channel->getStatus(status);
}

// A record of the flags from the log level on.
void Log(int level, int flags, const char* format, ...) __attribute__((format(printf, 3, 4)));
// "RIVO Receiver : <op> <what>" as a message.
void LogStep(const char* op, const char* what);
// A function-entry record of the operation, from level 3, with the source
// word of its file.
void LogEntry(const char* source, int line, const char* function);

// Runs the work: a standard exception is logged (an error record, or the
// flags given) and becomes the receiver's Error; any other exception is
// logged and passed on unchanged.
template <typename Work>
auto Handled(const char* op, Work&& work, int standardFlags = QX_KEL::uLogger::kError)
{
    try {
        return std::forward<Work>(work)();
    } catch (const std::exception& exception) {
        Log(1, standardFlags, "%s : %s std exception : %s", kComponent, op, exception.what());
        throw Error(exception);
    } catch (...) {
        Log(1, QX_KEL::uLogger::kError, "%s : %s unknown exception", kComponent, op);
        throw;
    }
}

}  // namespace DriverInternal
}  // namespace RivoRcvr
}  // namespace Trace
}  // namespace Kel
}  // namespace Qx

// The entry record of the calling operation.
#define QX_RIVO_DRIVER_ENTRY(function) \
    ::Qx::Kel::Trace::RivoRcvr::DriverInternal::LogEntry(::Qx::Kel::Trace::RivoRcvr::kChannelDriverSource, __LINE__, \
                                                         "Qx::Kel::Trace::RivoRcvr::ChannelDriver::" function)
