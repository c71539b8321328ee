/*
 * Loads the platform file into two lists and answers lookups by scanning them from the front.
 * Initialize checks that the file opens, starts a Xerces session and runs a parser whose handler
 * calls back into AddDevice and AddComponent. The lists own their entries, and lookups hand out
 * plain pointers to them. Entries are added while the parse runs, so those added before an error
 * remain even though Initialize then returns false.
 */
#include "platform_database_lib.h"

#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/util/XMLException.hpp>

#include <cstdio>
#include <memory>
#include <optional>

#include "database_handler.h"
#include "platform/export.h"
#include "platform_log.h"
#include "process_singleton.h"
#include "uEnvironment.h"
#include "xml_support.h"

namespace EvxTrace {

namespace {

constexpr const char* kInitialize = "EvxTrace::database_t::Initialize";

// The file's folder is LUMEN_XMLDB when set, else the working directory.
std::string DatabasePath()
{
    // With the variable set to /data/db the result is /data/db/evx_trace_platform.xml; an empty
    // value leaves the bare file name.
    std::string path = QX_KEL::uEnvironment::GetVariable("LUMEN_XMLDB");
    if (!path.empty()) {
        path += "/";
    }
    return path + "evx_trace_platform.xml";
}

bool IsReadable(const std::string& path)
{
    // Opened only as a test, so that an unreadable file gets its own message before any XML work
    // starts.
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return false;
    }
    std::fclose(file);
    return true;
}

void LogUnrecoverable(const std::string& path, const xercesc::XMLException& exception)
{
    PLATFORM_LOG(PLATFORM_LOG_ERROR, kInitialize, "Unrecoverable XML error detected when parsing %s: %s", path.c_str(),
                 Narrow(exception.getMessage()).c_str());
}

}  // namespace

bool database_t::Initialize()
{
    // Only a parse without errors sets loaded_, so a call after a success does not add the entries
    // a second time.
    if (loaded_) {
        return true;
    }
    const std::string path = DatabasePath();
    if (!IsReadable(path)) {
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kInitialize, "Could not open platform database file %s for reading.",
                     path.c_str());
        return false;
    }
    // The optional lets the session start inside a try block and still last until the function
    // returns. Xerces objects must be gone before the library shuts down, so it is declared ahead
    // of the parser.
    std::optional<QX_KEL::XercesSession> session;
    try {
        session.emplace();
    } catch (const xercesc::XMLException& exception) {
        LogUnrecoverable(path, exception);
        return false;
    }

    // The parser keeps only pointers to the handler and the refuser, so both are declared before
    // it and outlive it.
    database_handler_t handler(*this);
    external_entity_refuser_t refuser;
    std::unique_ptr<xercesc::SAXParser> parser;
    try {
        parser = std::make_unique<xercesc::SAXParser>();
        // The file stands alone: no external DTD, no external entity is read.
        parser->setLoadExternalDTD(false);
        parser->setEntityResolver(&refuser);
        parser->setDocumentHandler(&handler);
        parser->setErrorHandler(&handler);
        parser->parse(path.c_str());
        // Errors passed to the handler do not throw, so parse can return normally after a broken
        // document; the count tells the two cases apart.
        if (parser->getErrorCount() == 0) {
            loaded_ = true;
        } else {
            PLATFORM_LOG(PLATFORM_LOG_ERROR, kInitialize, "Recoverable XML error detected when parsing %s: %s",
                         path.c_str(), handler.GetFirstError().c_str());
        }
    } catch (const xercesc::XMLException& exception) {
        LogUnrecoverable(path, exception);
    } catch (...) {
        // Exceptions from the handler also end up here, for example when ReadNumber meets a device
        // ID of "abc".
        PLATFORM_LOG(PLATFORM_LOG_ERROR, kInitialize, "Undefined exception occured when parsing %s", path.c_str());
    }
    parser.reset();
    return loaded_;
}

Database_t::Device_t* database_t::LookupDevice(uint32_t deviceId)
{
    // Entries stand in the order they were added, so where masks overlap the earlier device wins.
    for (const std::unique_ptr<mydevice_t>& device : devices_) {
        if (device->Matches(deviceId)) {
            PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::database_t::LookupDevice",
                         "Device (id=0x%08x) matched to %s, platform is %s", deviceId, device->GetName(),
                         device->GetPlatform());
            // This points to the entry itself, not to its slot in the vector, so it stays valid if
            // the vector grows.
            return device.get();
        }
    }
    PLATFORM_LOG(PLATFORM_LOG_ERROR, "EvxTrace::database_t::LookupDevice", "Device not found in platform database: 0x%08x",
                 deviceId);
    return nullptr;
}

Database_t::Component_t* database_t::LookupComponent(uint32_t componentId)
{
    for (const std::unique_ptr<mycomponent_t>& component : components_) {
        if (component->Matches(componentId)) {
            return component.get();
        }
    }
    // Unlike LookupDevice, a miss here is not logged.
    return nullptr;
}

bool database_t::AddDevice(std::unique_ptr<mydevice_t> device)
{
    // Logged before the move, which leaves device null. Duplicates are not checked for.
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::database_t::AddDevice",
                 "Adding device: name=%s (id=0x%08x,mask=0x%08x,platform=%s)", device->GetName(), device->GetId(),
                 device->GetMask(), device->GetPlatform());
    devices_.push_back(std::move(device));
    return true;
}

bool database_t::AddComponent(std::unique_ptr<mycomponent_t> component)
{
    PLATFORM_LOG(PLATFORM_LOG_PLATFORM, "EvxTrace::database_t::AddComponent",
                 "Adding component: name = %s (family=%d,subfamily=%d,revision=%d,type=%d)", component->GetName(),
                 component->GetFamily(), component->GetSubfamily(), component->GetRevision(), component->GetType());
    components_.push_back(std::move(component));
    return true;
}

}  // namespace EvxTrace

// The process's one database, read on the first call. A failed read is not
// retried: the database then serves what it read.
QX_EXPORT_C EvxTrace::Database_t* EVXT_GetDatabase()
{
    using Singleton = QX_KEL::ProcessSingleton<EvxTrace::database_t>;
    return Singleton::Get("EVXT_GetDatabase", "platform database", Singleton::AfterFailure::kAnswerNull, [] {
        auto database = std::make_unique<EvxTrace::database_t>();
        // The result is not used: after a failed load the object is still handed out, with
        // whatever entries were added.
        database->Initialize();
        // Until this point the unique_ptr owns the database, so an exception out of Initialize
        // would still free it.
        return database.release();
    });
}
