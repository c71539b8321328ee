// Per-CPU objects of the test SoC for tests of the session: an operation
// server, its operations, a sync-mode and a step-past-breakpoint object per
// CPU, which record every call in the device's call log and answer what the
// script says. A test SoC device given a script hands these out in place of
// the framework's own.
//
// Script keys (values are texts; unset keys take the default):
//   "enable"          "false": Enable fails                  (succeeds)
//   "caused_halt"     "true": CausedHalt answers true          (false)
//   "precise_address" the 64-bit address IsPrecisePCBreak writes (untouched)
//   "last_error"      GetLastError's text                      ("")
//   "sync_text"       the text of every sync-mode call         ("")
//   "step_text"       the text of both step calls              ("")
//   "no_objects"      the local CPU that has no per-CPU objects
//   "reset"           any value: every key is forgotten
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "call_log.h"

namespace EvxTrace {

class OperationServerDevice_t;
class StepPastBpDevice_t;
class SyncModeDevice_t;

namespace TestSoc {

class CpuObjectScript {
public:
    void Set(const std::string& key, const std::string& value);
    // The value, or the default when the key is unset.
    std::string Get(const std::string& key, const std::string& fallback = "") const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> values_;
};

// New objects for the CPU, owned by the caller; null (with a reason) for
// the script's CPU without objects.
OperationServerDevice_t* MakeScriptedServer(const std::string& kind, const std::string& cpu,
                                            std::shared_ptr<CallLog> calls,
                                            std::shared_ptr<CpuObjectScript> script, std::string& error);
SyncModeDevice_t* MakeScriptedSyncMode(const std::string& cpu, std::shared_ptr<CallLog> calls,
                                       std::shared_ptr<CpuObjectScript> script, std::string& error);
StepPastBpDevice_t* MakeScriptedStepPastBp(const std::string& cpu, std::shared_ptr<CallLog> calls,
                                           std::shared_ptr<CpuObjectScript> script, std::string& error);

}  // namespace TestSoc
}  // namespace EvxTrace
