// Operations: the table of records, their creation through the live
// session's operation servers, their property trees, enabling, release and
// the end of their traces, and the operations of one front instance.
#include "web_operation.h"

#include <json/value.h>

#include <exception>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

#include "ReferenceCounting.h"
#include "TargetOperationsHost.h"
#include "held_session.h"
#include "out_file_registry.h"
#include "profile_db.h"
#include "profile_processor.h"
#include "session.h"
#include "trace_app.h"
#include "web_disasm.h"
#include "web_lumen_tools.h"

namespace {

using TargetOperations::IOperation;
using TargetOperations::IOperation6;
using TargetOperations::IOperationServer;
using TargetOperations::IProperty;

constexpr const char* kInvalidHandle = "Invalid operation handle";
constexpr const char* kNoSessionLibrary = "Cannot get devices, qx_evxt_setup_manager not available";
constexpr const char* kNullOperation = "Null operation";

// Whether the file opens for reading.
bool Opens(const std::string& path)
{
    return std::ifstream(path).is_open();
}

std::string CannotOpenTraceDataFile(const std::string& path)
{
    return "Cannot open tdf file '" + path + "'";
}

// The trees built from a command's descriptions, released however the
// command ends; null entries stay null.
class BuiltTrees {
public:
    BuiltTrees() = default;
    ~BuiltTrees()
    {
        for (IProperty* tree : trees_) {
            WebLumenTools::ReleasePropertyTree(tree);
        }
    }
    BuiltTrees(const BuiltTrees&) = delete;
    BuiltTrees& operator=(const BuiltTrees&) = delete;

    void Add(IProperty* tree) { trees_.push_back(tree); }
    IProperty** Data() { return trees_.data(); }
    int Count() const { return static_cast<int>(trees_.size()); }

private:
    std::vector<IProperty*> trees_;
};

// The core kinds of the CPU types the engine tells apart, by the type's
// name: the values of the platform's EvxTrace::ComponentType_t, whose
// header belongs to the framework; 0 for any other.
std::uint32_t CoreKindOf(const std::string& type)
{
    static const std::map<std::string, std::uint32_t> kinds = {{"Armv7m", 7}, {"Armv7r", 8}, {"Armv7a", 9},
                                                               {"Armv8a", 10}, {"Armv8m", 11}, {"Q8x", 12},
                                                               {"Q5x", 13}};
    const auto found = kinds.find(type);
    return found != kinds.end() ? found->second : 0u;
}

}  // namespace

int WebLumenTools::CreateOperation(int creator, const std::string& name, int& handle, std::uint32_t kind)
{
    if (kind == WebOperation::kTraceDataFile) {
        // The file is only reported; the browser may save a trace into it.
        if (!Opens(name)) {
            lastError_ = CannotOpenTraceDataFile(name);
        }
        handle = WebOperation::CreateHandle();
        WebOperation& record = *WebOperation::FindHandle(handle);
        record.kind = kind;
        record.filePath = name;
        record.creator = creator;
        return 0;
    }

    if (!hasSessionLibrary_) {
        lastError_ = kNoSessionLibrary;
        return -2;
    }
    EvxTrace::ISessionManager_t* const manager = SessionManager();
    if (manager == nullptr) {
        lastError_ = "Failed to obtain session manager: " + name;
        return -2;
    }
    std::string error;
    EvxTrace::ISession_t* const connected = manager->ConnectToSession(error);
    if (connected == nullptr) {
        lastError_ = "Failed to obtain session: " + name;
        return -3;
    }
    const HeldSession session(*manager, connected);
    IOperationServer* const server = GetOperationServer(*session, name, kind, error);
    if (server == nullptr) {
        lastError_ = "Failed to obtain operation server: " + name;
        return -4;
    }
    IOperation* const made = server->CreateOperation();
    if (made == nullptr) {
        lastError_ = "Failed to obtain operation from operation server";
        return -5;
    }
    auto* const operation = dynamic_cast<IOperation6*>(made);
    if (operation == nullptr) {
        // Nobody else holds it: kept, it would never be released.
        made->Release();
        lastError_ = "Failed to cast operation from operation server";
        return -6;
    }
    handle = WebOperation::CreateHandle();
    WebOperation& record = *WebOperation::FindHandle(handle);
    record.kind = kind;
    record.name = name;
    record.hostOperation = operation;
    record.creator = creator;
    if (kind == WebOperation::kTrace) {
        AttachDisassembler(record);
    }
    return 0;
}

void WebLumenTools::AttachDisassembler(WebOperation& record) const
{
    // The component types are keyed by the CPUs' global names; a name with
    // a prefix before its first "/" names the component after it.
    std::string type = ComponentTypeName(record.name);
    const std::size_t slash = record.name.find('/');
    if (type.empty() && slash != std::string::npos) {
        type = ComponentTypeName(record.name.substr(slash + 1));
    }
    if (type.empty()) {
        return;
    }
    record.coreKind = CoreKindOf(type);
    try {
        record.disassembler = std::make_shared<WebDisasm>(baseFolder_, type);
    } catch (...) {
        // A CPU without a usable disassembler is traced all the same.
        record.disassembler.reset();
    }
}

IOperationServer* WebLumenTools::GetOperationServer(EvxTrace::ISession_t& session, const std::string& name,
                                                    std::uint32_t kind, std::string& error)
{
    const bool eventTriggering = kind == WebOperation::kEventTriggering;
    if (!eventTriggering && kind != WebOperation::kTrace) {
        return nullptr;
    }
    auto& cache = eventTriggering ? eventTriggeringServers_ : captureServers_;
    const auto cached = cache.find(name);
    if (cached != cache.end()) {
        return cached->second;
    }
    IOperationServer* const server = eventTriggering ? session.GetEvxOperationServer(name, error)
                                                     : session.GetCaptureOperationServer(name, error);
    if (server != nullptr) {
        cache.emplace(name, server);
    }
    return server;
}

void WebLumenTools::ReleaseOperationServers()
{
    for (auto* cache : {&eventTriggeringServers_, &captureServers_}) {
        for (const auto& [name, server] : *cache) {
            try {
                server->Release();
            } catch (...) {
                // The other servers are given back all the same.
            }
        }
        cache->clear();
    }
}

int WebLumenTools::GetProperties(int handle, Json::Value& properties)
{
    WebOperation* const operation = WebOperation::FindHandle(handle);
    if (operation == nullptr) {
        lastError_ = kInvalidHandle;
        return -2;
    }
    if (operation->kind == WebOperation::kTraceDataFile) {
        properties = Json::Value(Json::objectValue);
        return 0;
    }
    if (!hasSessionLibrary_) {
        lastError_ = kNoSessionLibrary;
        return -1;
    }
    // Released by ReleaseOperation while its trace lives on.
    if (operation->hostOperation == nullptr) {
        lastError_ = kNullOperation;
        return -1;
    }
    const unsigned count = operation->hostOperation->GetNumProperties();
    if (count == 0) {
        return 0;
    }
    std::vector<IProperty*> fetched(count, nullptr);
    operation->hostOperation->GetProperties(fetched.data());
    std::vector<ReferenceCounting::Held<IProperty>> trees(fetched.begin(), fetched.end());
    properties = Json::Value(Json::arrayValue);
    for (Json::ArrayIndex index = 0; index < count; ++index) {
        PropertyToJson(trees[index].get(), properties[index]);
        trees[index].reset();
    }
    return 0;
}

int WebLumenTools::SetProperties(int handle, const Json::Value& descriptions)
{
    WebOperation* const operation = WebOperation::FindHandle(handle);
    if (operation == nullptr) {
        lastError_ = kInvalidHandle;
        return -1;
    }
    if (!descriptions.isArray() || descriptions.empty()) {
        lastError_ = "Invalid configuration JSON structure - top level is not array or size == 0";
        return -6;
    }
    if (operation->kind == WebOperation::kTraceDataFile) {
        return 0;
    }
    if (!hasSessionLibrary_) {
        lastError_ = kNoSessionLibrary;
        return -1;
    }
    if (operation->hostOperation == nullptr) {
        lastError_ = kNullOperation;
        return -1;
    }
    EvxTrace::ISessionManager_t* const manager = SessionManager();
    if (manager == nullptr) {
        lastError_ = "Unable to obtain session manager";
        return -3;
    }
    std::string error;
    EvxTrace::ISession_t* const connected = manager->ConnectToSession(error);
    if (connected == nullptr) {
        lastError_ = "Unable to obtain session";
        return -4;
    }
    const HeldSession session(*manager, connected);
    IOperationServer* const server = GetOperationServer(*session, operation->name, operation->kind, error);
    if (server == nullptr) {
        lastError_ = "Unable to obtain operation server";
        return -5;
    }
    return HandTreesToOperation(*operation, *server, descriptions);
}

int WebLumenTools::HandTreesToOperation(WebOperation& operation, IOperationServer& server,
                                        const Json::Value& descriptions)
{
    BuiltTrees trees;
    try {
        for (const Json::Value& description : descriptions) {
            trees.Add(JsonToProperty(&server, description));
        }
    } catch (const WebLumenToolsException& failure) {
        lastError_ = failure.what();
        return -7;
    } catch (...) {
        lastError_ = "Internal error occured during SetProperties";
        return -7;
    }
    try {
        operation.hostOperation->SetProperties(trees.Data(), trees.Count());
    } catch (...) {
        lastError_ = "An internal error occurred during SetProperties";
        return -7;
    }
    return 0;
}

int WebLumenTools::SetEnableOperation(int handle, bool enable)
{
    WebOperation* const operation = WebOperation::FindHandle(handle);
    if (operation == nullptr) {
        lastError_ = kInvalidHandle;
        return -1;
    }
    if (operation->kind == WebOperation::kTraceDataFile) {
        if (!Opens(operation->filePath)) {
            lastError_ = CannotOpenTraceDataFile(operation->filePath);
            return -1;
        }
        return 0;
    }
    if (operation->hostOperation == nullptr) {
        lastError_ = kNullOperation;
        return -1;
    }
    if (!operation->hostOperation->Enable(enable)) {
        lastError_ = "Enable operation failed";
        return -1;
    }
    return 0;
}

void WebLumenTools::ReleaseHostOperation(WebOperation& operation)
{
    IOperation6* const host = std::exchange(operation.hostOperation, nullptr);
    if (host == nullptr) {
        return;
    }
    bool failed = false;
    try {
        host->Enable(false);
    } catch (...) {
        failed = true;
    }
    // Released even when the disable failed, which would otherwise keep it
    // for ever.
    try {
        host->Release();
    } catch (...) {
        failed = true;
    }
    if (failed) {
        lastError_ = "Error during release of operation";
    }
}

int WebLumenTools::ReleaseOperation(int handle)
{
    WebOperation* const operation = WebOperation::FindHandle(handle);
    if (operation == nullptr) {
        lastError_ = kInvalidHandle;
        return -1;
    }
    if (operation->kind == WebOperation::kTraceDataFile) {
        return 0;
    }
    ReleaseHostOperation(*operation);
    if (operation->traceIndex < 0) {
        WebOperation::ReleaseHandle(handle);
    }
    return 0;
}

int WebLumenTools::DestroyTrace(int handle)
{
    WebOperation* const operation = FindTraceOperation(handle);
    if (operation == nullptr) {
        return -1;
    }
    if (operation->traceIndex < 0) {
        lastError_ = "Trace App not found";
        return -2;
    }
    // A reading worker holds the record through FindShared and stops at the
    // flag: the handle goes at once, the record once the worker lets go.
    operation->cancelRequested.store(true);
    ReleaseHostOperation(*operation);
    operation->objectFile = nullptr;
    if (operation->outFileHandle != 0) {
        OutFileRegistry::Instance().ReleaseOutFileHandle(operation->outFileHandle);
        operation->outFileHandle = 0;
    }
    // The slot goes now; the instance with the record, on the thread that
    // lets go of it last.
    CTraceApp::DestroyInstance(operation->traceIndex);
    operation->traceIndex = -1;
    WebOperation::ReleaseHandle(handle);
    return 0;
}

void WebLumenTools::ForEachOperationHandle(const std::function<void(int)>& callback)
{
    for (int handle = WebOperation::NextHandle(-1); handle >= 0;) {
        const int next = WebOperation::NextHandle(handle);
        callback(handle);
        // The next handle is the one found before the call, or the first
        // after it when the callback released that one too.
        handle = next < 0 ? -1 : WebOperation::NextHandle(next - 1);
    }
}

void WebLumenTools::EndOperation(int handle)
{
    const WebOperation* const operation = WebOperation::FindHandle(handle);
    if (operation == nullptr) {
        return;
    }
    const bool hasTrace = operation->traceIndex >= 0;
    if (operation->hostOperation != nullptr) {
        ReleaseOperation(handle);
    }
    if (hasTrace) {
        DestroyTrace(handle);
    }
}

void WebLumenTools::Shutdown(int creator)
{
    ForEachOperationHandle([this, creator](int handle) {
        const WebOperation* const operation = WebOperation::FindHandle(handle);
        if (operation != nullptr && operation->creator == creator) {
            EndOperation(handle);
        }
    });
}

void WebLumenTools::ReleaseOperations()
{
    ForEachOperationHandle([this](int handle) { EndOperation(handle); });
    ForEachOperationHandle([this](int handle) {
        const WebOperation* const operation = WebOperation::FindHandle(handle);
        if (operation != nullptr && operation->kind != WebOperation::kTraceDataFile && operation->traceIndex < 0) {
            ReleaseOperation(handle);
        }
    });
}
