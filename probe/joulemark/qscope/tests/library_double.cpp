// A joulemarkstandalone that records what the console asks of it, one line a
// call, for the console's tests (library_double.h). A measurement with a
// duration runs until it is stopped; any other use case ends at once. A
// measurement whose output file is "refused.csv" is refused with a null
// handle, as the library refuses a set-up.
#include <condition_variable>
#include <mutex>
#include <string>

#include "joulemarkstandalone.h"
#include "library_double.h"

namespace {

// What the void* handles point to. waitsForStop is fixed at creation; stopped is written and read
// under lock, as run and stop may come from different threads.
struct Usecase {
    bool waitsForStop = false;
    bool stopped = false;
};

// Guards calls, copied and the stopped flag of every use case.
std::mutex lock;
std::condition_variable stopSignal;
std::string calls;
std::string copied;

// Takes the lock itself, and a std::mutex cannot be locked twice by one thread, so callers record
// before they take it.
void Record(const std::string& line)
{
    std::lock_guard<std::mutex> hold(lock);
    calls += line + "\n";
}

int Run(const char* name, void* handle)
{
    Record(name);
    Usecase& usecase = *static_cast<Usecase*>(handle);
    std::unique_lock<std::mutex> hold(lock);
    // Returns at once for a duration of 0; for 300 it sleeps until stopped is set. The wait
    // releases the lock, so Stop can get in, and a stop that came before the run still counts
    // because the flag stays set.
    stopSignal.wait(hold, [&] { return !usecase.waitsForStop || usecase.stopped; });
    return 0;
}

int Stop(const char* name, void* handle)
{
    Record(name);
    std::lock_guard<std::mutex> hold(lock);
    static_cast<Usecase*>(handle)->stopped = true;
    // All handles share one condition variable, so all waiters are woken and each looks at its own
    // flag.
    stopSignal.notify_all();
    return 0;
}

// The handle is gone afterwards, so the run on it must have returned first.
int Destroy(const char* name, void* handle)
{
    Record(name);
    delete static_cast<Usecase*>(handle);
    return 0;
}

}  // namespace

QX_EXPORT_C int joulemark_create(const JoulemarkConfig* config, void** handle)
{
    Record("joulemark_create sampfreq=" + std::to_string(config->samplingFrequency) + " output=" +
           config->outputFile + " maxoutsize=" + std::to_string(config->maxOutputSize) +
           " duration=" + std::to_string(config->duration) + " format=" + config->format + " device=" +
           config->device + " config=" + config->configFile + " range=" + config->range + " mode=" +
           config->traceMode + " trig=" + std::to_string(config->trigger) +
           " saveall=" + std::to_string(config->saveAll));
    // Comes after the recording, so a refused measurement still leaves its create line.
    if (config->outputFile == "refused.csv") {
        *handle = nullptr;
        return -1;
    }
    *handle = new Usecase{config->duration != 0};
    return 0;
}

QX_EXPORT_C int joulemark_run(void* handle)
{
    return Run("joulemark_run", handle);
}

QX_EXPORT_C int joulemark_stop(void* handle)
{
    return Stop("joulemark_stop", handle);
}

QX_EXPORT_C int joulemark_destroy(void* handle)
{
    return Destroy("joulemark_destroy", handle);
}

QX_EXPORT_C int prodtest_create(const ProdtestConfig* config, void** handle)
{
    Record("prodtest_create input=" + config->inputFile + " config=" + config->configFile +
           " device=" + config->device);
    *handle = new Usecase;
    return 0;
}

QX_EXPORT_C int prodtest_run(void* handle)
{
    return Run("prodtest_run", handle);
}

QX_EXPORT_C int prodtest_stop(void* handle)
{
    return Stop("prodtest_stop", handle);
}

QX_EXPORT_C int prodtest_destroy(void* handle)
{
    return Destroy("prodtest_destroy", handle);
}

// Hands out a copy, so that calls recorded later do not disturb the text the caller is reading.
QX_EXPORT_C const char* QscopeDouble_Calls()
{
    std::lock_guard<std::mutex> hold(lock);
    copied = calls;
    return copied.c_str();
}

// Leaves copied alone: a text handed out earlier survives the reset.
QX_EXPORT_C void QscopeDouble_Reset()
{
    std::lock_guard<std::mutex> hold(lock);
    calls.clear();
}
