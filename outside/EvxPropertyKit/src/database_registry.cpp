#include "database_registry.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

#include "EvxPropertyKit.h"
#include "property_db_builder.h"
#include "property_db_reader.h"
#include "uEnvironment.h"

namespace EvxPropertyKitDetail {

namespace {

constexpr const char* kDatabaseFolderVariable = "LUMEN_XMLDB";
constexpr const char* kKitDatabaseFolder = "property_db";

bool IsFile(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// A database that owns no template: the lookups of the given one, over the
// templates of the databases it joins.
std::shared_ptr<PropertyDatabase> JoinedView(const PropertyDatabase& from)
{
    auto view = std::make_shared<PropertyDatabase>();
    view->path = from.path;
    view->root = from.root;
    view->topLevel = from.topLevel;
    view->inFileOrder = from.inFileOrder;
    view->variants = from.variants;
    view->joined = from.joined;
    return view;
}

}  // namespace

DatabaseRegistry& DatabaseRegistry::Instance()
{
    static DatabaseRegistry& registry = *new DatabaseRegistry;
    return registry;
}

std::vector<std::string> DatabaseRegistry::SearchFolders()
{
    std::vector<std::string> folders;
    const std::string named = QX_KEL::uEnvironment::GetVariable(kDatabaseFolderVariable);
    if (!named.empty()) {
        folders.push_back(named);
    }
    Dl_info kit{};
    if (::dladdr(reinterpret_cast<void*>(&CreatePropertyDBByName), &kit) != 0 && kit.dli_fname != nullptr) {
        const std::string kitPath = kit.dli_fname;
        const std::string::size_type slash = kitPath.rfind('/');
        std::string folder = slash == std::string::npos ? std::string(".") : kitPath.substr(0, slash);
        QX_KEL::uEnvironment::AppendPath(folder, kKitDatabaseFolder);
        folders.push_back(folder);
    }
    return folders;
}

int DatabaseRegistry::Open(const std::string& fileName)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return OpenLocked(fileName);
}

int DatabaseRegistry::OpenLocked(const std::string& fileName)
{
    lastError_.clear();
    if (refusedNames_.count(fileName) != 0) {
        lastError_ = fileName + ": refused for a test";
        return -1;
    }
    std::string path;
    for (std::string folder : SearchFolders()) {
        QX_KEL::uEnvironment::AppendPath(folder, fileName.c_str());
        if (IsFile(folder)) {
            path = folder;
            break;
        }
    }
    if (path.empty()) {
        lastError_ = fileName + ": not found";
        return -1;
    }
    for (std::size_t id = 0; id < databases_.size(); ++id) {
        if (databases_[id] && cpuDatabases_.count(static_cast<int>(id)) == 0 && databases_[id]->path == path) {
            return static_cast<int>(id);
        }
    }
    try {
        databases_.push_back(BuildDatabase(ReadXmlFile(path), path));
    } catch (const std::exception& problem) {
        lastError_ = problem.what();
        return -1;
    }
    return static_cast<int>(databases_.size() - 1);
}

std::shared_ptr<const PropertyDatabase> DatabaseRegistry::Find(int id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (id < 0 || static_cast<std::size_t>(id) >= databases_.size()) {
        return nullptr;
    }
    return databases_[static_cast<std::size_t>(id)];
}

int DatabaseRegistry::OpenCpuDatabase(const std::string& fileName)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const int fileId = OpenLocked(fileName);
    if (fileId < 0) {
        return -1;
    }
    const std::shared_ptr<const PropertyDatabase>& file = databases_[static_cast<std::size_t>(fileId)];
    std::shared_ptr<PropertyDatabase> cpu = JoinedView(*file);
    cpu->joined.push_back(file);
    databases_.push_back(std::move(cpu));
    const int id = static_cast<int>(databases_.size() - 1);
    cpuDatabases_.insert(id);
    return id;
}

bool DatabaseRegistry::Attach(const std::string& fileName, int id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (cpuDatabases_.count(id) == 0 || !databases_[static_cast<std::size_t>(id)]) {
        return false;
    }
    const int fileId = OpenLocked(fileName);
    if (fileId < 0) {
        return false;
    }
    const std::shared_ptr<const PropertyDatabase>& file = databases_[static_cast<std::size_t>(fileId)];
    // Properties made before keep the database they were made from.
    std::shared_ptr<PropertyDatabase> joined = JoinedView(*databases_[static_cast<std::size_t>(id)]);
    joined->topLevel.insert(file->topLevel.begin(), file->topLevel.end());
    joined->inFileOrder.insert(joined->inFileOrder.end(), file->inFileOrder.begin(), file->inFileOrder.end());
    joined->variants.insert(file->variants.begin(), file->variants.end());
    joined->joined.push_back(file);
    databases_[static_cast<std::size_t>(id)] = std::move(joined);
    return true;
}

void DatabaseRegistry::Release(int id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (cpuDatabases_.count(id) != 0) {
        databases_[static_cast<std::size_t>(id)].reset();
    }
}

bool DatabaseRegistry::IsRootRefused(int id)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return refusedRoots_.count(id) != 0;
}

void DatabaseRegistry::RefuseDatabase(const std::string& fileName, bool refused)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (refused) {
        refusedNames_.insert(fileName);
    } else {
        refusedNames_.erase(fileName);
    }
}

void DatabaseRegistry::RefuseRoot(int id, bool refused)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (refused) {
        refusedRoots_.insert(id);
    } else {
        refusedRoots_.erase(id);
    }
}

void DatabaseRegistry::ClearRefusals()
{
    std::lock_guard<std::mutex> lock(mutex_);
    refusedNames_.clear();
    refusedRoots_.clear();
}

std::string DatabaseRegistry::LastError()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return lastError_;
}

void DatabaseRegistry::SetLastError(const std::string& error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    lastError_ = error;
}

}  // namespace EvxPropertyKitDetail
