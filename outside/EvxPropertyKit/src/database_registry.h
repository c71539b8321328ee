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

    // Null for an unknown or released id.
    std::shared_ptr<const PropertyDatabase> Find(int id);

    // A CPU's database: a new id over the templates of the file's database
    // (opened as by Open), so that what is attached to it joins it alone. -1
    // as Open answers it.
    int OpenCpuDatabase(const std::string& fileName);
    // The file's templates join the CPU's database, after its own: a
    // top-level template or variant of a name it has already stays its own.
    // False for an id that is no CPU database or a file Open refuses.
    bool Attach(const std::string& fileName, int id);
    // Forgets a CPU's database; other ids are left alone. Properties made
    // from it keep their templates.
    void Release(int id);

    bool IsRootRefused(int id);
    void RefuseDatabase(const std::string& fileName, bool refused);
    void RefuseRoot(int id, bool refused);
    void ClearRefusals();

    // Why the last Open failed; empty after a success.
    std::string LastError();
    void SetLastError(const std::string& error);

    // The folder LUMEN_XMLDB names, then property_db beside the kit.
    static std::vector<std::string> SearchFolders();

private:
    int OpenLocked(const std::string& fileName);

    std::mutex mutex_;
    // Indexed by id; a released CPU database leaves a null entry.
    std::vector<std::shared_ptr<const PropertyDatabase>> databases_;
    std::set<int> cpuDatabases_;
    std::set<std::string> refusedNames_;
    std::set<int> refusedRoots_;
    std::string lastError_;
};

}  // namespace EvxPropertyKitDetail
