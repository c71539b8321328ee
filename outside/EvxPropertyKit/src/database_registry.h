// The open property databases of the process, by id, and the tests' refusal
// switches. Safe to use from any thread.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "property_template.h"

namespace EvxPropertyKitDetail {

class DatabaseRegistry {
public:
    static DatabaseRegistry& Instance();

    // Finds, reads and keeps the file; the id of a file already open is
    // answered again. -1 when refused, missing or malformed (see LastError).
    int Open(const std::string& fileName);

    // Null for an unknown id.
    std::shared_ptr<const PropertyDatabase> Find(int id);

    bool IsRootRefused(int id);
    void RefuseDatabase(const std::string& fileName, bool refused);
    void RefuseRoot(int id, bool refused);
    void ClearRefusals();

    // Why the last Open failed; empty after a success.
    std::string LastError();

private:
    // The folder LUMEN_XMLDB names, then property_db beside the kit.
    static std::vector<std::string> SearchFolders();

    std::mutex mutex_;
    std::vector<std::shared_ptr<const PropertyDatabase>> databases_;
    std::set<std::string> refusedNames_;
    std::set<int> refusedRoots_;
    std::string lastError_;
};

}  // namespace EvxPropertyKitDetail
