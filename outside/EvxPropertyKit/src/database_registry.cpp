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
        if (databases_[id]->path == path) {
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

}  // namespace EvxPropertyKitDetail
