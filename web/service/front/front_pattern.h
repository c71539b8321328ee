// The shared forms of the front's command members, for the files that
// define them.
#pragma once

#include <boost/thread/lock_guard.hpp>

#include <climits>
#include <mutex>
#include <string>
#include <utility>

#include "event_handler.h"
#include "service_log.h"
#include "web_lumen_tools.h"
#include "web_scope_front.h"

// "WebScope (0x<address>) Calling " + the member's suffix, with its values.
#define QX_FRONT_CALLING(suffix, ...) \
    QX_WEB_SERVICE_LOG(WebServiceLog::kServerCategory, "WebScope (0x%llX) Calling " suffix, Address(), ##__VA_ARGS__)

namespace AsyncInterface {

namespace FrontTexts {
inline constexpr const char* kNoEngine = "Failed WebLumenTools initialization";
inline constexpr const char* kNoBridge = "Event handler not available";
}  // namespace FrontTexts

// What a bridge call answers in place of its result when it caught the
// bridge's exception: the error then has no " - " part.
inline constexpr int kBridgeThrew = INT_MIN;

template <typename Callback, typename... Args>
void WebScope::Answer(const Callback& callback, Args&&... args)
{
    const boost::lock_guard<boost::mutex> hold(frontLock);
    callback(std::forward<Args>(args)...);
}

template <typename Call, typename Succeed>
void WebScope::Standard(const ErrorCallback& error, const std::string& prefix, const Call& call,
                        const Succeed& succeed)
{
    if (EngineMissing(error)) {
        return;
    }
    const boost::lock_guard<boost::mutex> engineHold(engine->EngineLock());
    if (call() != 0) {
        const std::string reason = engine->LastError();
        Answer(error, prefix + reason);
        return;
    }
    const boost::lock_guard<boost::mutex> hold(frontLock);
    succeed();
}

template <typename Call>
void WebScope::WithBridge(const UIntCallback& success, const ErrorCallback& error, const std::string& failure,
                          const Call& call)
{
    if (EngineMissing(error)) {
        return;
    }
    const boost::lock_guard<boost::mutex> engineHold(engine->EngineLock());
    if (eventHandler == nullptr) {
        Answer(error, failure + " - " + FrontTexts::kNoBridge);
        return;
    }
    const int result = call(*eventHandler);
    if (result == kBridgeThrew) {
        Answer(error, failure);
        return;
    }
    if (result != 0) {
        const std::string reason = engine->LastError();
        Answer(error, failure + " - " + reason);
        return;
    }
    Answer(success, 1u);
}

}  // namespace AsyncInterface
