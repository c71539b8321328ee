// The exports of joulemarkstandalone. Nothing thrown leaves them: what the
// functions behind them do not turn into their codes answers -1.
#include "export_guard.h"
#include "joulemarkstandalone.h"
#include "usecase_handles.h"

// The -1 handed to the guard is the answer when something is thrown, the same code a refused
// handle gets.
QX_EXPORT_C int joulemark_create(const JoulemarkConfig* config, void** handle)
{
    return QX_KEL::GuardedExport("joulemark_create", -1, [&] { return Joulemark::JoulemarkCreate(config, handle); });
}

QX_EXPORT_C int joulemark_destroy(void* handle)
{
    return QX_KEL::GuardedExport("joulemark_destroy", -1, [&] { return Joulemark::JoulemarkDestroy(handle); });
}

// Blocks the calling thread once the measurement has started, so the stop has to come from another
// thread.
QX_EXPORT_C int joulemark_run(void* handle)
{
    return QX_KEL::GuardedExport("joulemark_run", -1, [&] { return Joulemark::JoulemarkRun(handle); });
}

// Returns only after the run has left its loop, so the caller may wait for about one poll plus the
// clean-up.
QX_EXPORT_C int joulemark_stop(void* handle)
{
    return QX_KEL::GuardedExport("joulemark_stop", -1, [&] { return Joulemark::JoulemarkStop(handle); });
}

QX_EXPORT_C int prodtest_create(const ProdtestConfig* config, void** handle)
{
    return QX_KEL::GuardedExport("prodtest_create", -1, [&] { return Joulemark::ProdtestCreate(config, handle); });
}

QX_EXPORT_C int prodtest_destroy(void* handle)
{
    return QX_KEL::GuardedExport("prodtest_destroy", -1, [&] { return Joulemark::ProdtestDestroy(handle); });
}

// Returns by itself when the tests are through.
QX_EXPORT_C int prodtest_run(void* handle)
{
    return QX_KEL::GuardedExport("prodtest_run", -1, [&] { return Joulemark::ProdtestRun(handle); });
}

// Waits for the remaining tests of a running call instead of cutting them short.
QX_EXPORT_C int prodtest_stop(void* handle)
{
    return QX_KEL::GuardedExport("prodtest_stop", -1, [&] { return Joulemark::ProdtestStop(handle); });
}
