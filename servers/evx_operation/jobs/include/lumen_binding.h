// The binding of lumen's job manager, shared by every job manager interface of
// the process, and the one way the interfaces call it.
//
// The library is loaded once, by its base name "lumen", and stays loaded for
// the life of the process. Its export GetlumenToolsJobMgrIF hands out the job
// manager; the server factory forgets it (ResetJobManagerBinding) before it
// makes each server's interface, which then asks the export again. No lock:
// the host calls the servers one call at a time.
#pragma once

#include <string>

#include "lumen_job_manager.h"

namespace TargetOperations {

// The text of a job-manager failure that is not a lumenToolsError.
inline constexpr const char* kJobManagerFailureText = "Exception error from JobMgr member function call";
// What a job request reports while no job manager is bound.
inline constexpr const char* kNoJobManagerText = "lumen job manager is not available";

// The job manager the interfaces call; null while none is bound.
Qx::Kel::Lumen::JobMgrIF* BoundJobManager();

// The bound job manager; when there is none, asks lumen's export for it
// first, loading the library when it is not loaded yet. Null when the
// library or its export is missing or the export hands out none. Throws
// source_utilities_error when the working directory cannot be read for the
// search's log.
Qx::Kel::Lumen::JobMgrIF* BindJobManager();

// Forgets the bound job manager; the library stays loaded.
void ResetJobManagerBinding();

// The module's error record, when its log level is 1 or more: the format,
// whose one "%s" receives the text, with the time of day.
void LogJobManagerError(const char* format, const char* text);

// One guarded call of the job manager. A lumenToolsError gives its own text,
// any other exception kJobManagerFailureText. The text becomes the
// interface's last error, the error out-parameter (when given) points at it,
// and when the module's log level is 1 or more one error record is written
// with the format, whose one "%s" receives the text (a null format writes
// none). No exception leaves.
// Without a job manager nothing is called and nothing is reported, but for
// a job request, which fails with kNoJobManagerText.
class JobManagerCall {
public:
    JobManagerCall(const char* format, std::string& lastError, const char** error = nullptr);
    // A failure is only logged.
    explicit JobManagerCall(const char* format);

    // Without a job manager the call fails with kNoJobManagerText.
    JobManagerCall& AsJobRequest();
    // Every failure reports kJobManagerFailureText, a lumenToolsError too.
    JobManagerCall& WithGenericText();
    // The call goes to that job manager (null: none), not to the bound one.
    JobManagerCall& Through(Qx::Kel::Lumen::JobMgrIF* jobManager);

    // The call's answer, or the failure value when it failed or could not be
    // made.
    template <typename Result, typename Call>
    Result Run(Result failure, Call&& call) const noexcept
    {
        Qx::Kel::Lumen::JobMgrIF* jobManager = Ready();
        if (jobManager == nullptr) {
            return failure;
        }
        try {
            return call(*jobManager);
        } catch (const Qx::Kel::Lumen::lumenToolsError& error) {
            Failed(error.GetErrorText());
        } catch (...) {
            Failed(nullptr);
        }
        return failure;
    }

    // Whether the call was made and returned.
    template <typename Call>
    bool Run(Call&& call) const noexcept
    {
        return Run(false, [&call](Qx::Kel::Lumen::JobMgrIF& jobManager) {
            call(jobManager);
            return true;
        });
    }

private:
    // The job manager to call; null, after reporting it for a job request,
    // when there is none.
    Qx::Kel::Lumen::JobMgrIF* Ready() const noexcept;
    // The library error's text, or null for another exception.
    void Failed(const char* libraryText) const noexcept;

    const char* format_;
    std::string* lastError_ = nullptr;
    const char** error_ = nullptr;
    bool jobRequest_ = false;
    bool genericText_ = false;
    bool through_ = false;
    Qx::Kel::Lumen::JobMgrIF* jobManager_ = nullptr;
};

}  // namespace TargetOperations
