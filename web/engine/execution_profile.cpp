// Execution profiles of traces: a profile processor fed by the reading
// worker instead of the block list, and its counts written as one run into
// the profile database beside the operation's program file.
#include <json/value.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "object_file_info.h"
#include "profile_db.h"
#include "profile_processor.h"
#include "web_lumen_tools.h"
#include "web_operation.h"

namespace {

// Counts executed program addresses while a trace is read and stores the counts as one run in a
// profile database. SetTraceProcessor has to come first: it puts a ProfileProcessor and a row sink
// into the operation, and the reading worker feeds rows through that sink. Once reading is done,
// ComputeExecutionProfile checks the operation's state and hands over to WriteExecutionProfile,
// which sorts the counts and adds the run. The operation holds the state they share: the column
// information, the processor, the sink, the database and the executable's id. Failures leave a
// text in lastError_.
constexpr const char* kExecutionProfile = "executionProfile";

// The program file's path as the profile database is named after it: its
// folder and its file name.
std::string ProfileBase(const ObjectFileInfo& objectFile)
{
    // Without a folder the name stands alone: "a.out" must not become "/a.out", which would point
    // to the root folder.
    if (objectFile.folder.empty()) {
        return objectFile.fileName;
    }
    return objectFile.folder + "/" + objectFile.fileName;
}

}  // namespace

// Checks everything before it changes the operation, so a call that returns -1 leaves an earlier
// processor and sink in place. On success the new processor replaces the earlier one together with
// its counts.
int WebLumenTools::SetTraceProcessor(int handle, const Json::Value& parameters)
{
    WebOperation* const operation = FindTraceOperation(handle);
    if (operation == nullptr) {
        return -1;
    }
    if (!parameters.isObject() || !parameters.isMember("traceProcessor")) {
        lastError_ = "param is not a JSON object or missing member 'processor'";
        return -1;
    }
    const std::string name = parameters["traceProcessor"].asString();
    if (name != kExecutionProfile) {
        lastError_ = "no such trace processor '" + name + "'";
        return -1;
    }
    if (!parameters.isMember("pcColumn")) {
        lastError_ = "param missing pcColumn";
        return -1;
    }
    const int pcColumn = parameters["pcColumn"].asInt();
    // An absent cycleColumn is passed on as -1, an absent computeDelta as false.
    const int cycleColumn = parameters.isMember("cycleColumn") ? parameters["cycleColumn"].asInt() : -1;
    const bool computeDelta = parameters.isMember("computeDelta") && parameters["computeDelta"].asBool();
    if (!operation->columnInfo) {
        lastError_ = "Column information not read";
        return -1;
    }
    // The worker feeds the sink it found at its start: a processor swapped
    // under it would be freed while it counts.
    if (operation->reading.load()) {
        lastError_ = "Trace data is being read";
        return -1;
    }
    std::unique_ptr<ProfileProcessor> processor;
    try {
        processor = std::make_unique<ProfileProcessor>(*operation->columnInfo, static_cast<std::uint32_t>(pcColumn),
                                                       cycleColumn, computeDelta);
    } catch (const std::invalid_argument& failure) {
        lastError_ = failure.what();
        return -1;
    }
    // Taken before the move, which leaves the local pointer null. The sink borrows this pointer
    // while the operation owns the processor, so the two must be replaced or cleared together.
    ProfileProcessor* const sink = processor.get();
    operation->profileProcessor = std::move(processor);
    operation->rowSink = [sink](int rows, unsigned char* data, unsigned char* valid,
                                Qx::Kel::Trace::TracePosition* positions, const std::string& strings) {
        return sink->ProcessRows(rows, data, valid, positions, strings);
    };
    return 0;
}

// Returns FindTrace's own code when there is no trace, -3 without column information and -4 before
// reading is done; otherwise the result of WriteExecutionProfile.
int WebLumenTools::ComputeExecutionProfile(int handle, const std::string& comments, const std::string& settings)
{
    int result = 0;
    WebOperation* const operation = FindTrace(handle, result);
    if (operation == nullptr) {
        return result;
    }
    if (!operation->columnInfo) {
        lastError_ = "Column information not read";
        return -3;
    }
    if (!operation->readDone.load()) {
        lastError_ = "Trace data not read yet";
        return -4;
    }
    return WriteExecutionProfile(*operation, comments, settings);
}

// Does not look at readDone itself: the caller must make sure that the counts no longer change.
int WebLumenTools::WriteExecutionProfile(WebOperation& operation, const std::string& comments,
                                         const std::string& settings)
{
    if (!operation.profileProcessor) {
        lastError_ = "Profile processor has not been set";
        return -1;
    }
    // The database stays with the operation, so a later run skips the opening and the executable
    // look-up.
    if (!operation.profileDb) {
        if (operation.outFileHandle == 0 || operation.objectFile == nullptr) {
            lastError_ = "Coff file not loaded";
            return -1;
        }
        ObjectFileInfo& objectFile = *operation.objectFile;
        const std::string base = ProfileBase(objectFile);
        auto database = std::make_unique<ProfileDB>(base);
        if (!database->GetLastError().empty()) {
            lastError_ = "Could not open profile database: " + database->GetLastError();
            return -1;
        }
        // Handed over only after it opened without error; after a failed opening the member stays
        // null and the next call tries again.
        operation.profileDb = std::move(database);
        ProfileDB& profile = *operation.profileDb;
        std::uint32_t executableId = 0;
        // Looked up by content hash, so a program already in the database keeps its id and its
        // functions and lines are not stored again.
        if (profile.FindExecutable(objectFile.fileHash, executableId)) {
            operation.executableId = static_cast<std::int32_t>(executableId);
        } else if (profile.AddExecutable(base, objectFile.lastWriteTime, objectFile.fileHash, executableId) != 0) {
            lastError_ = "Failed to write executable information to database: " + profile.GetLastError();
        } else {
            operation.executableId = static_cast<std::int32_t>(executableId);
            if (objectFile.StoreInProfile({profile, operation.coreKind, operation.executableId}) != 0) {
                lastError_ = "Failed to write executable information to database: " + profile.GetLastError();
            }
        }
    }

    const ProfileProcessor::CountMap& counts = operation.profileProcessor->Counts();
    std::vector<std::uint64_t> addresses;
    std::vector<std::uint64_t> executions;
    std::vector<std::uint64_t> cycles;
    try {
        // Reserving the full size here keeps the push_backs below from allocating, so running out
        // of memory is met before any part of the run is written.
        addresses.reserve(counts.size());
    } catch (const std::bad_alloc&) {
        lastError_ = "Memory allocation error";
        return -1;
    }
    try {
        executions.reserve(counts.size());
        cycles.reserve(counts.size());
    } catch (const std::bad_alloc&) {
        lastError_ = "Memory allocation error";
        return -2;
    }
    for (const auto& entry : counts) {
        addresses.push_back(entry.first);
    }
    // In address order, so that a run's rows follow the program.
    std::sort(addresses.begin(), addresses.end());
    // Fills both arrays in the sorted order, so that one index means one address in all three.
    // Counts of 0x20: (3, 9) and 0x10: (1, 4) give addresses 0x10, 0x20, executions 1, 3 and
    // cycles 4, 9. The look-up cannot miss, as the addresses came from the same map.
    for (const std::uint64_t address : addresses) {
        const auto& [executionCount, cycleCount] = counts.at(address);
        executions.push_back(executionCount);
        cycles.push_back(cycleCount);
    }

    ProfileDB& profile = *operation.profileDb;
    const int result = profile.AddRun(comments, settings, static_cast<std::int64_t>(std::time(nullptr)),
                                      addresses.data(), executions.data(), cycles.data(),
                                      static_cast<std::uint32_t>(addresses.size()),
                                      static_cast<std::uint32_t>(operation.executableId));
    // A failed write still goes on to the release below, so after either result another run needs
    // SetTraceProcessor and a new reading.
    if (result != 0) {
        lastError_ = "Failed to write profile information to database: " + profile.GetLastError();
    }
    // The processor served one run; the sink bound to it goes with it.
    operation.rowSink = nullptr;
    operation.profileProcessor.reset();
    return result;
}
