// The kit's CPU databases: a CPU's property database by its id, named by the
// table cpu_databases.txt, the files attached to it (also those of the
// device's cross-trigger and XTM descriptions), and its release. Each call
// goes into the tests' journal first, where a test may make it throw.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "EvxPropertyKit.h"
#include "call_journal.h"
#include "database_registry.h"
#include "uEnvironment.h"

using EvxPropertyKitDetail::DatabaseRegistry;
using EvxPropertyKitDetail::Journal;

namespace {

constexpr const char* kCpuTableFile = "cpu_databases.txt";

struct CpuTableLine {
    std::string file;
    std::string entityName;
};

// The line of the id in the first table found in the search folders; none,
// with the reason, when the table is missing or has no good line for it. A
// line that is no "<cpu id> <file> <entity name>" is passed over.
std::optional<CpuTableLine> FindCpuLine(int cpuId, std::string& reason)
{
    for (std::string path : DatabaseRegistry::SearchFolders()) {
        QX_KEL::uEnvironment::AppendPath(path, kCpuTableFile);
        std::ifstream table(path);
        if (!table) {
            continue;
        }
        std::string text;
        while (std::getline(table, text)) {
            std::istringstream words(text);
            std::string id;
            CpuTableLine line;
            if (!(words >> id) || id[0] == '#' || !(words >> line.file)) {
                continue;
            }
            std::getline(words >> std::ws, line.entityName);
            line.entityName.erase(line.entityName.find_last_not_of(" \t\r") + 1);
            char* end = nullptr;
            const long number = std::strtol(id.c_str(), &end, 0);
            if (*end == '\0' && number == cpuId && !line.entityName.empty()) {
                return line;
            }
        }
        reason = path + ": no database for CPU " + std::to_string(cpuId);
        return std::nullopt;
    }
    reason = std::string(kCpuTableFile) + ": not found";
    return std::nullopt;
}

}  // namespace

int CreatePropertyDB(int cpuId, char* entityName, int size, bool* flag, int version)
{
    Journal("CreatePropertyDB", "CreatePropertyDB(" + std::to_string(cpuId) + ", " + std::to_string(size) + ", " +
                                    std::to_string(version) + ")");
    if (flag != nullptr) {
        *flag = false;
    }
    if (entityName != nullptr && size > 0) {
        *entityName = '\0';
    }
    try {
        std::string reason;
        const std::optional<CpuTableLine> line = FindCpuLine(cpuId, reason);
        if (!line) {
            DatabaseRegistry::Instance().SetLastError(reason);
            return -1;
        }
        const int database = DatabaseRegistry::Instance().OpenCpuDatabase(line->file);
        if (database >= 0 && entityName != nullptr && size > 0) {
            const std::size_t length = std::min(line->entityName.size(), static_cast<std::size_t>(size - 1));
            std::memcpy(entityName, line->entityName.data(), length);
            entityName[length] = '\0';
        }
        return database;
    } catch (...) {
        return -1;
    }
}

void ReleasePropertyDB(int databaseId)
{
    Journal("ReleasePropertyDB", "ReleasePropertyDB(" + std::to_string(databaseId) + ")");
    DatabaseRegistry::Instance().Release(databaseId);
}

namespace {

std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}

// The file's templates join the CPU database; false, with nothing changed,
// when they cannot.
bool AttachFile(const std::string& file, int databaseId)
{
    try {
        return !file.empty() && DatabaseRegistry::Instance().Attach(file, databaseId);
    } catch (...) {
        return false;
    }
}

}  // namespace

bool AttachPropertyDB(const char* fileName, int databaseId)
{
    const std::string file = Text(fileName);
    Journal("AttachPropertyDB", "AttachPropertyDB(" + file + ", " + std::to_string(databaseId) + ")");
    return AttachFile(file, databaseId);
}

bool UpdateDBForCTI(const char* fileName, int databaseId)
{
    const std::string file = Text(fileName);
    Journal("UpdateDBForCTI", "UpdateDBForCTI(" + file + ", " + std::to_string(databaseId) + ")");
    return AttachFile(file, databaseId);
}

bool UpdateDBForCTI_XTRIG(const char* fileName, const char* functionName, const char* kind, int databaseId)
{
    const std::string file = Text(fileName);
    Journal("UpdateDBForCTI_XTRIG", "UpdateDBForCTI_XTRIG(" + file + ", " + Text(functionName) + ", " + Text(kind) +
                                        ", " + std::to_string(databaseId) + ")");
    return AttachFile(file, databaseId);
}

bool UpdateDBForCTIEx(const char* functionName, unsigned functionNumber, int databaseId)
{
    char number[16];
    std::snprintf(number, sizeof number, "0x%X", functionNumber);
    Journal("UpdateDBForCTIEx",
            "UpdateDBForCTIEx(" + Text(functionName) + ", " + number + ", " + std::to_string(databaseId) + ")");
    return false;
}

bool UpdateAllDBsForXTM(const char* fileName, int databaseId)
{
    const std::string file = Text(fileName);
    Journal("UpdateAllDBsForXTM", "UpdateAllDBsForXTM(" + file + ", " + std::to_string(databaseId) + ")");
    return AttachFile(file, databaseId);
}
