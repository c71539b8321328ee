/*
 * Keeps the process-wide job manager pointer, fetched on demand from lumen's export, and carries
 * out both ends of a guarded call: choosing the job manager before it and reporting a failure
 * after it. Run, in the header, calls Ready first and Failed from its catch blocks, so both are
 * noexcept and swallow what their string work throws. Once the pointer is forgotten, the next
 * BindJobManager asks the export again.
 */
#include "lumen_binding.h"

#include "uDll.h"
#include "uLogManager.h"

namespace TargetOperations {

namespace {

Qx::Kel::Lumen::JobMgrIF* jobManager = nullptr;

// Never destroyed: nothing unloads the library.
QX_KEL::uDll& LumenLibrary()
{
    static QX_KEL::uDll& library = *new QX_KEL::uDll;
    return library;
}

}  // namespace

void LogJobManagerError(const char* format, const char* text)
{
    QX_KEL::uLogManager& logs = QX_KEL::uLogManager::Instance();
    if (logs.Level() < 1) {
        return;
    }
    // With no current logger the record is dropped.
    if (QX_KEL::uLogger* logger = logs.CurrentLogger()) {
        logger->Print(QX_KEL::uLogger::kError, QX_KEL::uLogger::kTimeOfDay, format, text);
    }
}

Qx::Kel::Lumen::JobMgrIF* BoundJobManager()
{
    return jobManager;
}

Qx::Kel::Lumen::JobMgrIF* BindJobManager()
{
    if (jobManager == nullptr) {
        QX_KEL::uDll& library = LumenLibrary();
        if (!library.FindAndLoad("lumen", -1)) {
            return nullptr;
        }
        const auto getJobManager = library.GetFunction<decltype(&GetlumenToolsJobMgrIF)>("GetlumenToolsJobMgrIF");
        if (getJobManager == nullptr) {
            return nullptr;
        }
        // The export writes straight into the shared pointer; if that is still null afterwards,
        // the next call asks again.
        getJobManager(&jobManager);
    }
    return jobManager;
}

void ResetJobManagerBinding()
{
    jobManager = nullptr;
}

JobManagerCall::JobManagerCall(const char* format, std::string& lastError, const char** error)
    : format_(format), lastError_(&lastError), error_(error)
{
}

JobManagerCall::JobManagerCall(const char* format) : format_(format) {}

JobManagerCall& JobManagerCall::AsJobRequest()
{
    jobRequest_ = true;
    return *this;
}

JobManagerCall& JobManagerCall::WithGenericText()
{
    genericText_ = true;
    return *this;
}

JobManagerCall& JobManagerCall::Through(Qx::Kel::Lumen::JobMgrIF* jobManager)
{
    through_ = true;
    jobManager_ = jobManager;
    return *this;
}

Qx::Kel::Lumen::JobMgrIF* JobManagerCall::Ready() const noexcept
{
    // The flag keeps Through(nullptr) apart from no Through at all: the first means no job
    // manager, the second the bound one.
    Qx::Kel::Lumen::JobMgrIF* manager = through_ ? jobManager_ : jobManager;
    if (manager == nullptr && jobRequest_ && lastError_ != nullptr) {
        try {
            *lastError_ = kNoJobManagerText;
            if (error_ != nullptr) {
                *error_ = lastError_->c_str();
            }
        } catch (...) {
            // Out of memory for a short text: the call fails all the same.
        }
    }
    return manager;
}

void JobManagerCall::Failed(const char* libraryText) const noexcept
{
    const bool ownText = libraryText != nullptr && !genericText_;
    const char* text = ownText ? libraryText : kJobManagerFailureText;
    try {
        if (lastError_ != nullptr) {
            *lastError_ = text;
            // From here on the text is the interface's own copy, so the error out-parameter does
            // not point into the exception, which ends with the catch block.
            text = lastError_->c_str();
        }
        if (error_ != nullptr) {
            *error_ = ownText ? text : kJobManagerFailureText;
        }
        if (format_ != nullptr) {
            LogJobManagerError(format_, text);
        }
    } catch (...) {
        // Out of memory for the text or the record: the call fails all the same.
    }
}

}  // namespace TargetOperations
