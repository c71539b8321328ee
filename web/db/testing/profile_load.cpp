#include "web_db_testing/profile_load.h"

#include "profile_db.h"

namespace ProfileDbTesting {

namespace {

int AddFiles(ProfileDB& database, std::uint32_t executableId, const std::vector<SourceFile>& files)
{
    for (const SourceFile& file : files) {
        std::uint64_t fileId = 0;
        if (database.AddFile(file.name, file.directory, static_cast<std::int32_t>(executableId), fileId) != 0) {
            return -1;
        }
        for (const Function& function : file.functions) {
            std::uint64_t functionId = 0;
            if (database.AddFunction(fileId, function.name, functionId) != 0) {
                return -1;
            }
            for (const LineRecord& line : function.lines) {
                if (database.AddLineNumber(fileId, functionId, line.line, line.first, line.last + 1) != 0) {
                    return -1;
                }
            }
            for (const std::vector<std::uint64_t>& range : function.ranges) {
                if (database.AddTempInstructions(range.data(), static_cast<std::uint32_t>(range.size()),
                                                 executableId) != 0) {
                    return -1;
                }
            }
        }
    }
    return 0;
}

}  // namespace

int LoadExecutable(ProfileDB& database, std::uint32_t executableId, const std::vector<SourceFile>& files)
{
    if (database.Exec("BEGIN TRANSACTION;") != 0) {
        return -1;
    }
    if (database.Exec("CREATE TEMP TABLE TempInstructions (address UNSIGNED INTEGER, executable INTEGER, UNIQUE "
                      "(address, executable) ON CONFLICT IGNORE)") != 0 ||
        AddFiles(database, executableId, files) != 0 || database.BuildInstructions() != 0 ||
        database.Exec("COMMIT TRANSACTION;") != 0) {
        database.Exec("ROLLBACK TRANSACTION;");
        return -1;
    }
    return 0;
}

}  // namespace ProfileDbTesting
