// The web trace service's start when WebScope.so is loaded: the test setting
// is read first, then the server thread is started. A failure to start it is
// logged; it must not end the host that loads the library.
#include <exception>

#include "data_marshaller.h"
#include "service_log.h"
#include "web_scope_init.h"

namespace {

const bool kStartedAtLoad = [] {
    DataMarshaller::ReadTestType();
    try {
        WebScopeInit::getInstance();
    } catch (const std::exception& failure) {
        QX_WEB_SERVICE_LOG(WebServiceLog::kServerCategory, "Failed to start server thread: %s", failure.what());
    }
    return true;
}();

}  // namespace
