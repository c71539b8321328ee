#include "web_scope_event_handler.h"

#include "platform/thread.h"
#include "uLogManager.h"
#include "uLogger.h"
#include "web_lumen_tools_notification.h"

namespace {

// The name a channel status code is passed on under; null for the codes the
// browser does not follow.
const char* ChannelEventName(int code)
{
    switch (code) {
    case Qx::Kel::Trace::traceChannelRecording:
        return "traceChannelRecording";
    case Qx::Kel::Trace::traceChannelReading:
        return "traceChannelReading";
    case Qx::Kel::Trace::traceChannelStoppedFull:
        return "traceChannelStoppedFull";
    case Qx::Kel::Trace::traceChannelStoppedTrigger:
        return "traceChannelStoppedTrigger";
    case Qx::Kel::Trace::traceChannelStoppedError:
        return "traceChannelStoppedError";
    case Qx::Kel::Trace::traceChannelStoppedUserRequest:
        return "traceChannelStoppedUserRequest";
    case Qx::Kel::Trace::traceChannelStoppedTraceTrigger:
        return "traceChannelStoppedTraceTrigger";
    default:
        return nullptr;
    }
}

// The trace log's logger when its level is at least `level`, else null.
QX_KEL::uLogger* LoggerAt(int level)
{
    QX_KEL::uLogManager& manager = QX_KEL::uLogManager::Instance();
    return manager.Level() >= level ? manager.CurrentLogger() : nullptr;
}

long ThisThread()
{
    return static_cast<long>(Platform::CurrentThreadId());
}

// Gives the handler's lock back however the scope is left.
class HeldHandler {
public:
    explicit HeldHandler(WebScopeEventHandler& handler) : handler_(handler) { handler_.Lock(); }
    ~HeldHandler() { handler_.Unlock(); }
    HeldHandler(const HeldHandler&) = delete;
    HeldHandler& operator=(const HeldHandler&) = delete;

private:
    WebScopeEventHandler& handler_;
};

}  // namespace

WebScopeEventHandler::WebScopeEventHandler(WebLumenToolsNotificationIF* sink) : sink_(sink) {}

WebScopeEventHandler::~WebScopeEventHandler() = default;

void WebScopeEventHandler::Lock()
{
    if (QX_KEL::uLogger* logger = LoggerAt(1)) {
        logger->Print(QX_KEL::uLogger::kMessage, QX_KEL::uLogger::kTimeOfDay,
                      "CTRACE: WebScopeEventHandler::Lock(): Thread %ld attempting to lock...", ThisThread());
    }
    lock_.Lock();
    if (QX_KEL::uLogger* logger = LoggerAt(1)) {
        logger->Print(QX_KEL::uLogger::kMessage, QX_KEL::uLogger::kTimeOfDay,
                      "CTRACE: WebScopeEventHandler::Lock(): Lock obtained by thread %ld.",
                      static_cast<long>(lock_.GetOwner()));
    }
}

void WebScopeEventHandler::Unlock()
{
    const long owner = static_cast<long>(lock_.GetOwner());
    if (QX_KEL::uLogger* logger = LoggerAt(1)) {
        logger->Print(QX_KEL::uLogger::kMessage, QX_KEL::uLogger::kTimeOfDay,
                      "CTRACE: WebScopeEventHandler::Unlock(): Thread %ld is trying to remove lock owned by thread "
                      "%ld ... ",
                      ThisThread(), owner);
    }
    const bool released = lock_.Unlock();
    if (QX_KEL::uLogger* logger = LoggerAt(1)) {
        if (released) {
            logger->Print(QX_KEL::uLogger::kMessage, QX_KEL::uLogger::kTimeOfDay,
                          "CTRACE: WebScopeEventHandler::Unlock(): Thread %ld successfully removed lock.",
                          ThisThread());
        } else {
            logger->Print(QX_KEL::uLogger::kError, QX_KEL::uLogger::kTimeOfDay,
                          "CTRACE: WebScopeEventHandler::Unlock(): Thread %ld FAILED to remove lock owned by thread "
                          "%ld ... ",
                          ThisThread(), owner);
        }
    }
}

void WebScopeEventHandler::OnChannelEvent(const std::string& cpu, EvxTrace::channel_status_t status)
{
    if (QX_KEL::uLogger* logger = LoggerAt(1)) {
        logger->Print(QX_KEL::uLogger::kMessage, QX_KEL::uLogger::kTimeOfDay,
                      "CTRACE: Entering OnChannelEvent() for CPU '%s': %s", cpu.c_str(), status.text.c_str());
    }
    const HeldHandler held(*this);
    const char* const name = ChannelEventName(status.code);
    if (name != nullptr && sink_ != nullptr) {
        sink_->OnTargetEvent(cpu, name, status.text);
    }
}

void WebScopeEventHandler::OnTraceOperationStart(const std::string& cpu, int32_t operation, const std::string& text)
{
    if (QX_KEL::uLogger* logger = LoggerAt(3)) {
        logger->Message("OnTraceOperationStart %s %u %s", cpu.c_str(), static_cast<unsigned>(operation),
                        text.c_str());
    }
}

void WebScopeEventHandler::OnTraceOperationProgress(const std::string& cpu, int32_t operation,
                                                    const std::string& text, int32_t progress)
{
    if (QX_KEL::uLogger* logger = LoggerAt(3)) {
        logger->Message("OnTraceOperationProgress %s %u %s %d", cpu.c_str(), static_cast<unsigned>(operation),
                        text.c_str(), static_cast<int>(progress));
    }
}

void WebScopeEventHandler::OnTraceOperationEnd(const std::string& cpu, int32_t operation, const std::string& text)
{
    if (QX_KEL::uLogger* logger = LoggerAt(3)) {
        logger->Message("OnTraceOperationEnd %s %u %s", cpu.c_str(), static_cast<unsigned>(operation),
                        text.c_str());
    }
}

void WebScopeEventHandler::OnFileLoaded(const std::string& cpu, const std::string& file,
                                        const std::string& secondText)
{
    if (QX_KEL::uLogger* logger = LoggerAt(1)) {
        logger->Print(QX_KEL::uLogger::kMessage, QX_KEL::uLogger::kTimeOfDay,
                      "CTRACE: Entering OnFileLoaded() for CPU '%s': %s, %s", cpu.c_str(), file.c_str(),
                      secondText.c_str());
    }
    const HeldHandler held(*this);
}

void WebScopeEventHandler::RequestFile(const std::string& text, std::int32_t /*reason*/, std::string& path)
{
    const HeldHandler held(*this);
    configText_ = text;
    path = configText_;
}

std::string WebScopeEventHandler::ConfigText()
{
    const HeldHandler held(*this);
    return configText_;
}
