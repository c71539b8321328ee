#include "last_error.h"

#include <mutex>

namespace Joulemark {

namespace {

// The record is read and written from the caller's threads and the
// pipeline's; the lock keeps each record whole.
struct Guarded {
    std::mutex lock;
    LastError record;
};

Guarded& Module()
{
    static Guarded& guarded = *new Guarded;
    return guarded;
}

}  // namespace

int32_t SetLastError(int32_t code, const std::string& message, int32_t place)
{
    Guarded& module = Module();
    std::lock_guard<std::mutex> hold(module.lock);
    module.record = LastError{code, message, place};
    return code;
}

int32_t SetLastErrorKeepingPlace(int32_t code, const std::string& message)
{
    Guarded& module = Module();
    std::lock_guard<std::mutex> hold(module.lock);
    module.record.code = code;
    module.record.message = message;
    return code;
}

void GetLastErrorMessage(std::string& message)
{
    Guarded& module = Module();
    std::lock_guard<std::mutex> hold(module.lock);
    message = module.record.message;
}

LastError LastErrorRecord()
{
    Guarded& module = Module();
    std::lock_guard<std::mutex> hold(module.lock);
    return module.record;
}

void ClearLastError()
{
    Guarded& module = Module();
    std::lock_guard<std::mutex> hold(module.lock);
    module.record = LastError{};
}

}  // namespace Joulemark
